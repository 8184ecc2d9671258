/*
 * Moves pixels between pyramid levels and Qt images, and works on grey float pyramids. Level 0 of
 * a colour, grey or float pyramid is copied into a malloc'ed ARGB chunk with the last row first,
 * and a QImage wraps that chunk and frees it. The other way, a QImage is painted onto a scratch
 * context and written row by row into a pyramid level, with premultiplied colour undone. Every
 * entry checks its pyramid with LevelOfKind first, so a null, tileless, empty or wrong-kind
 * pyramid gives a no-op, false, zero or a null result.
 */
#include "ui/cg_pyramid.h"

#include <QPainter>
#include <QtCore/qendian.h>
#include <QtCore/qfloat16.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host_access/FilterBigDocument.h"
#include "platform/appkit/math_happy.h"
#include "pyramid/pixels.h"
#include "pyramid/pyramid.h"

namespace {

// True only for a tiled pyramid of the given kind, with a level inside both topLevel and
// kPyramidLevels, that is at least one pixel each way.
bool LevelOfKind(const PyramidDescriptor* pyr, int64_t level, int64_t kind) {
    return pyr && pyr->tiles && !pyr->noTiles && pyr->kind == kind && level >= 0 && level <= pyr->topLevel &&
           level < kPyramidLevels && pyr->height[level] >= 1 && pyr->width[level] >= 1;
}

// Calls put(x, y, outputIndex) for every pixel, the pyramid's last row first.
template <typename Put>
void LastRowFirst(const PyramidDescriptor* pyr, int64_t level, Put put) {
    // n counts up from the pyramid's last row. With w=2 and h=3, pyramid row 2 fills indices 0 and
    // 1, and row 0 fills 4 and 5.
    const int64_t w = pyr->width[level], h = pyr->height[level];
    int64_t n = 0;
    for (int64_t i = 0; i < h; ++i)
        for (int64_t x = 0; x < w; ++x) put(x, h - 1 - i, n++);
}

// Scales to 0..255, clamps, then truncates. 0.999 gives 254.745, stored as 254; negatives give 0;
// 1.5 gives 255.
uint8_t GreyByte(float v) { return uint8_t(std::trunc(std::clamp(v * 255.0f, 0.0f, 255.0f))); }

template <typename Grey>
PyramidDescriptor* GreyColourPyr(const PyramidDescriptor* pyr, Grey grey) {
    if (!LevelOfKind(pyr, 0, kPyrGreyFloat)) return nullptr;
    const int64_t w = pyr->width[0], h = pyr->height[0];
    PyramidDescriptor* out = AllocateDynamicPyramid(w, h, kPyrColour8, 0, 0, GetBufferProcs());
    if (!out) return nullptr;
    const float full = full_scale_from_kind(kPyrColour8);
    for (int64_t y = 0; y < h; ++y)
        for (int64_t x = 0; x < w; ++x) {
            // The caller's mapping is clamped to 0..1 and then scaled to the colour kind's full
            // scale. Alpha is always full scale, so the result is opaque grey.
            const int64_t g = int64_t(std::clamp(grey(get_pyramid_sample_point_float(x, y, pyr, 0)), 0.0f, 1.0f) * full);
            set_pyramid_sample_pointColor(x, y, out, 0, g, g, g, int64_t(full));
        }
    // Only level 0 is written here, and the state says so.
    out->mipmapState = kMipmapLevel0;
    return out;
}

void MyProviderReleaseMallocedData(void* data) {
    if (data) std::free(data);
}

// A malloc'ed ARGB chunk of level 0 made by fill, turned into ARGB words in
// the machine's order, and a picture over it that frees it.
template <typename Fill>
QImage ImageOverChunk(const PyramidDescriptor* pyr, uint8_t** buffer, Fill fill) {
    const int64_t w = pyr->width[0], h = pyr->height[0];
    auto* chunk = static_cast<uint8_t*>(std::malloc(size_t(w) * size_t(h) * 4));
    // The caller sees the chunk pointer before the fill. It is null if malloc fails or the image
    // cannot be built.
    if (buffer) *buffer = chunk;
    if (!chunk) return QImage();
    fill(chunk);
    for (int64_t i = 0; i < w * h; ++i) {
        quint32 word;
        std::memcpy(&word, chunk + 4 * i, 4);
        // The fill writes the bytes A, R, G, B in that order. Reading them as a big-endian word
        // gives 0xAARRGGBB. Storing that word in machine order gives the per-pixel word that
        // Format_ARGB32 expects on either byte order.
        word = qFromBigEndian(word);
        std::memcpy(chunk + 4 * i, &word, 4);
    }
    // The QImage uses the chunk in place. The cleanup function frees it when the last copy of the
    // image goes away, so the pointer in *buffer lives only as long as the image does.
    QImage image(chunk, int(w), int(h), int(w * 4), QImage::Format_ARGB32, MyProviderReleaseMallocedData, chunk);
    // A null image never calls its cleanup function, so the chunk is freed here.
    if (image.isNull()) {
        std::free(chunk);
        if (buffer) *buffer = nullptr;
    }
    return image;
}

}  // namespace

void CopyPyr4ToARGBMemchunk(const PyramidDescriptor* pyr, int64_t level, uint8_t* out) {
    if (!out || !LevelOfKind(pyr, level, kPyrColour8)) return;
    LastRowFirst(pyr, level, [&](int64_t x, int64_t y, int64_t n) {
        const uint32_t word = get_pyramid_sample_point4_raw(x, y, pyr, level);  // c0 in the top byte, alpha low
        uint8_t* p = out + 4 * n;
        // The raw word holds c0 in its top byte and alpha in its low byte, and alpha is written
        // first. For example, 0x11223344 becomes the bytes 44 11 22 33.
        p[0] = uint8_t(word), p[1] = uint8_t(word >> 24), p[2] = uint8_t(word >> 16), p[3] = uint8_t(word >> 8);
    });
}

void CopyPyr1ToGreyMemchunk(const PyramidDescriptor* pyr, int64_t level, uint8_t* out) {
    if (!out || !LevelOfKind(pyr, level, kPyrGrey8)) return;
    LastRowFirst(pyr, level, [&](int64_t x, int64_t y, int64_t n) {
        const uint8_t g = get_pyramid_sample_point1(x, y, pyr, level);
        uint8_t* p = out + 4 * n;
        // Opaque alpha followed by the grey value three times, the same byte layout as the colour
        // copy.
        p[0] = 255, p[1] = p[2] = p[3] = g;
    });
}

void CopyPyrFloatToGreyMemchunk(const PyramidDescriptor* pyr, int64_t level, uint8_t* out) {
    if (!out || !LevelOfKind(pyr, level, kPyrGreyFloat)) return;
    LastRowFirst(pyr, level, [&](int64_t x, int64_t y, int64_t n) {
        const uint8_t g = GreyByte(get_pyramid_sample_point_float(x, y, pyr, level));
        uint8_t* p = out + 4 * n;
        p[0] = 255, p[1] = p[2] = p[3] = g;
    });
}

void CopyPyrFloatToFloat16Memchunk(const PyramidDescriptor* pyr, int64_t level, uint16_t* out) {
    if (!out || !LevelOfKind(pyr, level, kPyrGreyFloat)) return;
    LastRowFirst(pyr, level, [&](int64_t x, int64_t y, int64_t n) {
        // The output is one 16-bit half float per pixel, indexed by n directly rather than 4n.
        const qfloat16 half(get_pyramid_sample_point_float(x, y, pyr, level));
        std::memcpy(out + n, &half, sizeof half);
    });
}

bool PyrMinMax::getMinAndMaxFromFloatPyr(const PyramidDescriptor* pyr, float* low, float* high) {
    if (!LevelOfKind(pyr, 0, kPyrGreyFloat)) return false;
    // Seeding with the first sample gives the true extremes even when every value is negative.
    float lo = get_pyramid_sample_point_float(0, 0, pyr, 0), hi = lo;
    for (int64_t y = 0; y < pyr->height[0]; ++y)
        for (int64_t x = 0; x < pyr->width[0]; ++x) {
            const float v = get_pyramid_sample_point_float(x, y, pyr, 0);
            lo = std::min(lo, v), hi = std::max(hi, v);
        }
    if (low) *low = lo;
    if (high) *high = hi;
    return true;
}

bool getMinAndMaxFromFloatPyr(const PyramidDescriptor* pyr, float* low, float* high) {
    return PyrMinMax::getMinAndMaxFromFloatPyr(pyr, low, high);
}

void PyrMinMax::FitFloatsIntoUnityRange(PyramidDescriptor* pyr) {
    float lo = 0.0f, hi = 0.0f;
    if (!getMinAndMaxFromFloatPyr(pyr, &lo, &hi)) return;
    // A flat pyramid uses a range of 1 and so maps every sample to 0. With lo=2 and hi=6, a 4
    // becomes 0.5.
    const float range = hi - lo == 0.0f ? 1.0f : hi - lo;
    for (int64_t y = 0; y < pyr->height[0]; ++y)
        for (int64_t x = 0; x < pyr->width[0]; ++x)
            set_pyramid_sample_point_float(x, y, pyr, 0, (get_pyramid_sample_point_float(x, y, pyr, 0) - lo) / range);
}

// Each level-0 sample gets its own draw from RandomRangeFloatFrom_to(0, amplitude) added to it.
void PyrMinMax::addWhiteNoiseTo(PyramidDescriptor* pyr, float amplitude) {
    if (!LevelOfKind(pyr, 0, kPyrGreyFloat)) return;
    for (int64_t y = 0; y < pyr->height[0]; ++y)
        for (int64_t x = 0; x < pyr->width[0]; ++x)
            set_pyramid_sample_point_float(
                x, y, pyr, 0,
                get_pyramid_sample_point_float(x, y, pyr, 0) + float(MathHappy::RandomRangeFloatFrom_to(0.0, amplitude)));
}

PyramidDescriptor* PyrMinMax::createContrastNormalizedColorPyrFromFloatPyr(const PyramidDescriptor* pyr) {
    float lo = 0.0f, hi = 0.0f;
    if (!getMinAndMaxFromFloatPyr(pyr, &lo, &hi)) return nullptr;
    // Same mapping as FitFloatsIntoUnityRange, but the source is left untouched and a new colour
    // pyramid is returned.
    const float range = hi - lo == 0.0f ? 1.0f : hi - lo;
    return GreyColourPyr(pyr, [lo, range](float v) { return (v - lo) / range; });
}

PyramidDescriptor* PyrMinMax::createContrastStretchedColorPyrFromFloatPyr(const PyramidDescriptor* pyr) {
    // A fixed divisor in place of the measured range. 0..25 spans the output, 12.5 lands near half
    // scale, and anything above 25 saturates after the clamp.
    return GreyColourPyr(pyr, [](float v) { return v / 25.0f; });
}

QImage CreateARGBBitmapContextOfDimensions(int64_t width, int64_t height, bool colour) {
    QImage context;
    // The width limit keeps the 4-byte-per-pixel line length within an int.
    if (width > 0 && height > 0 && width <= INT32_MAX / 4 && height <= INT32_MAX)
        context = QImage(int(width), int(height), colour ? QImage::Format_ARGB32_Premultiplied : QImage::Format_Grayscale8);
    if (context.isNull()) {
        std::fprintf(stderr, "Context not created!\n");
        return context;
    }
    // Zero is transparent black in ARGB and black in grey.
    context.fill(0);
    return context;
}

QImage CreateARGBBitmapContext(const QImage& image, bool colour) {
    return CreateARGBBitmapContextOfDimensions(image.width(), image.height(), colour);
}

QImage CGImageCreateFromPyr_and_allocate_memory(const PyramidDescriptor* pyr, uint8_t** buffer) {
    if (buffer) *buffer = nullptr;
    if (!LevelOfKind(pyr, 0, kPyrColour8)) return QImage();
    return ImageOverChunk(pyr, buffer, [pyr](uint8_t* chunk) { CopyPyr4ToARGBMemchunk(pyr, 0, chunk); });
}

QImage CGImageCreateFromPyr_and_allocate_memory_iphone(const PyramidDescriptor* pyr, bool interpolate) {
    QImage image;
    if (LevelOfKind(pyr, 0, kPyrColour8))
        image = ImageOverChunk(pyr, nullptr, [pyr](uint8_t* chunk) { CopyPyr4ToARGBMemchunk(pyr, 0, chunk); });
    else if (LevelOfKind(pyr, 0, kPyrGrey8))
        image = ImageOverChunk(pyr, nullptr, [pyr](uint8_t* chunk) { CopyPyr1ToGreyMemchunk(pyr, 0, chunk); });
    else if (LevelOfKind(pyr, 0, kPyrGreyFloat))
        image = ImageOverChunk(pyr, nullptr, [pyr](uint8_t* chunk) { CopyPyrFloatToGreyMemchunk(pyr, 0, chunk); });
    // The interpolation choice travels with the image as the text key "interpolate".
    if (!image.isNull()) image.setText("interpolate", interpolate ? "1" : "0");
    return image;
}

int64_t CopyCGImageRefIntoPyrLevel(const QImage& image, PyramidDescriptor* pyr, int64_t level, int64_t flip) {
    // The kind is not checked here; the grey-or-colour path is chosen below.
    if (image.isNull() || !pyr || !pyr->tiles || level < 0 || level > pyr->topLevel || level >= kPyramidLevels)
        return 0;
    const int64_t w = pyr->width[level], h = pyr->height[level];
    const bool colour = pyr->kind == kPyrColour8 || pyr->kind == kPyrColour16 || pyr->kind == kPyrColourFloat;
    // The picture drawn over the whole context, nearest pixel; a grey
    // context has no alpha, so the picture lies over its black.
    QImage context = CreateARGBBitmapContextOfDimensions(w, h, true);
    if (context.isNull()) return 0;
    // An opaque black background means transparent parts of the image come out black once the
    // context turns grey.
    if (!colour) context.fill(Qt::black);
    {
        QPainter painter(&context);
        // The image is scaled to the level's size, whatever its own size is.
        painter.drawImage(QRect(0, 0, int(w), int(h)), image);
    }
    if (!colour) context = context.convertToFormat(QImage::Format_Grayscale8);
    for (int64_t y = 0; y < h; ++y) {
        // When flip is nonzero, context row y goes to pyramid row h-1-y.
        const int64_t ty = flip ? h - 1 - y : y;
        const uchar* line = context.constScanLine(int(y));
        for (int64_t x = 0; x < w; ++x) {
            if (!colour) {
                const uint8_t g = line[x];
                if (pyr->kind == kPyrGrey8) set_pyramid_sample_point1(x, ty, pyr, level, g);
                else if (pyr->kind == kPyrGreyFloat) set_pyramid_sample_point_float(x, ty, pyr, level, g * 0.0039215684f);
                else set_intcoord_unitary_grey(x, ty, pyr, level, g / 255.0f);
                continue;
            }
            // Context pixels are premultiplied; SetUnpremultipliedUnitColour undoes that.
            const QRgb p = reinterpret_cast<const QRgb*>(line)[x];
            float c[4] = {float(qRed(p)) / 255.0f, float(qGreen(p)) / 255.0f, float(qBlue(p)) / 255.0f,
                          float(qAlpha(p)) / 255.0f};
            SetUnpremultipliedUnitColour(x, ty, pyr, level, c);
        }
    }
    return 1;
}

int64_t CopyCGImageRefIntoPyr(const QImage& image, PyramidDescriptor* pyr, int64_t flip) {
    return CopyCGImageRefIntoPyrLevel(image, pyr, 0, flip);
}

void SetUnpremultipliedUnitColour(int64_t x, int64_t y, PyramidDescriptor* pyr, int64_t level, float c[4]) {
    // Divides only for partial alpha, capped at 1 to absorb rounding. A colour of 0.25 with alpha
    // 0.5 becomes 0.5. Fully transparent and fully opaque pixels pass through unchanged.
    if (c[3] > 0.0f && c[3] < 1.0f)
        for (int i = 0; i < 3; ++i) c[i] = std::min(c[i] / c[3], 1.0f);
    set_intcoord_unitary_color(x, y, pyr, level, c);
}

PyrPicture PyrPictureOf(const QImage& image) {
    // Only the image's address is kept, so the QImage must outlive the PyrPicture. The callback
    // copies it into whatever level it is asked for.
    return {&image, image.width(), image.height(), [](const void* picture, PyramidDescriptor* pyr, int64_t level, int64_t flip) {
                return CopyCGImageRefIntoPyrLevel(*static_cast<const QImage*>(picture), pyr, level, flip);
            }};
}
