/*
 * Converts between pyramids and Qt images, and loads images and data from the application's
 * resources. NSImageFromPyr makes an RGBA or grey image of level 0's size and fills it through
 * Copy_pyr_to_NSBitmapImageRep, which reads each level-0 pixel as unit floats and premultiplies
 * it. The reverse copy stores unpremultiplied colour and marks level 0 as the only valid level.
 * BuildPreviewFromNSBitmapImageRep therefore paints the mipmap before copying or scaling the
 * result into the preview pyramid.
 */
#include "ui/pyramid_images.h"

#include <QFile>
#include <algorithm>
#include <cmath>

#include "files/export_entry.h"
#include "platform/appkit/bitmap.h"
#include "pyramid/level_copy.h"
#include "pyramid/mipmap.h"
#include "pyramid/pixels.h"
#include "pyramid/pyramid.h"
#include "ui/cg_pyramid.h"
#include "records/data.h"
#include "records/plugin_globals.h"

namespace {

// A pyramid is usable only with tiles and at least one level; a null pointer gives false.
bool Allocated(const PyramidDescriptor* pyr) { return pyr && pyr->tiles && pyr->topLevel >= 0; }

bool ColourKind(int64_t kind) { return kind == kPyrColour8 || kind == kPyrColour16 || kind == kPyrColourFloat; }

}  // namespace

QImage NSImageFromPyr(const PyramidDescriptor* pyr) {
    if (!Allocated(pyr)) return QImage();
    const int w = int(pyr->width[0]), h = int(pyr->height[0]);
    // Bits per component come from the kind, capped at 16: a kind of 4 bytes per component gives
    // 32, stored as 16.
    const int bits = std::min<int>(8 * int(bytes_per_component_from_kind(pyr->kind)), 16);
    QImage rep = ColourKind(pyr->kind) ? NSBitmapImageRep_makeRGBA(w, h, bits) : NSBitmapImageRep_makeGrey(w, h, bits);
    Copy_pyr_to_NSBitmapImageRep(pyr, &rep);
    return rep;
}

void Copy_pyr_to_NSBitmapImageRep(const PyramidDescriptor* pyr, QImage* rep) {
    if (!Allocated(pyr) || !rep || rep->isNull()) return;
    // Only the overlap of the two sizes is copied; the rest of a larger image keeps its pixels.
    const int w = std::min<int>(int(pyr->width[0]), rep->width());
    const int h = std::min<int>(int(pyr->height[0]), rep->height());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float c[4];
            get_intcoord_unitary_color(x, y, pyr, 0, c);
            // Grey kinds copy their first channel into green and blue and are taken as opaque.
            if (!ColourKind(pyr->kind)) c[1] = c[2] = c[0], c[3] = 1.0f;
            // Premultiplies: colour 0.8 at alpha 0.5 is stored as 0.4.
            for (int i = 0; i < 3; ++i) c[i] *= c[3];
            NSBitmapImageRep_setStored(rep, x, y, c);
        }
}

void Copy_NSBitmapImageRep_to_pyr(const QImage& rep, PyramidDescriptor* pyr) {
    if (!Allocated(pyr) || rep.isNull()) return;
    const int w = std::min<int>(int(pyr->width[0]), rep.width());
    const int h = std::min<int>(int(pyr->height[0]), rep.height());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float c[4];
            NSBitmapImageRep_getStored(rep, x, y, c);
            SetUnpremultipliedUnitColour(x, y, pyr, 0, c);
        }
    // Only level 0 holds the new pixels, so coarser levels must be painted again before use.
    pyr->mipmapState = kMipmapLevel0;
}

void BuildPreviewFromNSImage(const QImage& image) {
    if (image.isNull()) return;
    BuildPreviewFromNSBitmapImageRep(image);
}

void BuildPreviewFromNSBitmapImageRep(const QImage& rep) {
    if (rep.isNull()) return;
    PyramidDescriptor pyr{};
    InitPyramidProcs(&pyr, gFilterRecord ? gFilterRecord->bufferProcs : nullptr);
    // The pyramid is always 8-bit colour, whatever the image's format. If allocation fails nothing
    // is copied, and the pyramid is disposed either way.
    if (TryToAllocatePyramid_2006(&pyr, rep.width(), rep.height(), kPyrColour8, 0, 0)) {
        Copy_NSBitmapImageRep_to_pyr(rep, &pyr);
        paint_mipmap_of_pyramid(&pyr);
        // Skipped when no preview pyramid has tiles.
        if (gData && gData->previewPyramid.tiles) CopyOrScalePyrToPyr(&pyr, &gData->previewPyramid);
    }
    DisposePyramidData(&pyr);
}

int writePyrToDesktop(const PyramidDescriptor* pyr, const char* name) {
    // A null or empty name falls back to "slapdash".
    return FileZerp_writePyr_toDesktopUsingName(pyr, name && *name ? name : "slapdash");
}

QByteArray getFromPluginANamedChunkOfData(const QString& name, const QString& type) {
    Q_INIT_RESOURCE(resources);
    // The type, when given, becomes the extension. An unreadable file gives an empty array, which
    // QImage::fromData turns into a null image.
    QFile file(":/pano/" + name + (type.isEmpty() ? QString() : "." + type));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QImage getFromPluginANamedImage(const QString& name, const QString& type) {
    return QImage::fromData(getFromPluginANamedChunkOfData(name, type));
}
