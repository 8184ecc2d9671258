/*
 * Connects a pyramid's level 0 to the row-based JPEG codec. PyramidRows is the encoder's row
 * source: it reads pixels at an offset held in a PyramidRowSource and lays partly transparent
 * pixels onto white. PyramidRowSink is the decoder's sink: it stores each row according to the
 * pyramid's kind. WritePyrToJFIF and CompressJPEG check the pyramid, gather their metadata
 * arguments into a JPEGMetadata and hand the whole level, or a rectangle of it, to the codec.
 * DecompressJPEG decodes straight into level 0, with the pyramid itself as the sink's context.
 */
#include "files/jpeg_pyramid.h"

#include <algorithm>
#include <cmath>

#include "platform/host/host_types.h"
#include "pyramid/pixels.h"
#include "pyramid/pyramid.h"

namespace {

// Encoder context: encoded row y, column x is read from level 0 at (left + x, top + y).
struct PyramidRowSource {
    const PyramidDescriptor* pyr;
    int64_t left, top;
};

// A unit component as a byte, floor(c x 255); the small allowance keeps a
// value that float arithmetic left a hair under a whole level on that level.
inline uint8_t UnitToByte(float c) {
    // A NaN fails the comparison, so it becomes 0 rather than reaching the conversion.
    if (!(c > 0.0f)) return 0;  // also NaN
    if (c >= 1.0f) return 255;
    // For example, c = 0.5 gives floor(127.5001) = 127, and a c that float arithmetic left at
    // 50.99999/255 still gives 51.
    return uint8_t(std::floor(c * 255.0f + 1e-4f));
}

// JPEG has no transparency: what is transparent lies on white.
void PyramidRows(void* context, long y, long width, uint8_t* rgb) {
    const auto* s = static_cast<const PyramidRowSource*>(context);
    const int64_t py = s->top + y;
    // Packed words carry red in the top byte and alpha in the low byte. Opaque pixels pass through
    // unchanged, and the rest are flattened and rounded with lround.
    if (s->pyr->kind == kPyrColour8) {
        for (long x = 0; x < width; ++x) {
            const uint32_t w = get_pyramid_sample_point4_raw(s->left + x, py, s->pyr, 0);
            const uint32_t alpha = w & 255;
            for (int k = 0; k < 3; ++k) {
                // k = 0, 1, 2 shifts by 24, 16, 8 to get red, green and blue.
                const uint32_t c = (w >> (24 - 8 * k)) & 255;
                rgb[x * 3 + k] = alpha == 255 ? uint8_t(c)
                                              : uint8_t(std::lround(255.0 * FlattenedOnWhite(c / 255.0, alpha / 255.0)));
            }
        }
        return;
    }
    for (long x = 0; x < width; ++x) {
        float c[4];
        get_intcoord_unitary_color(s->left + x, py, s->pyr, 0, c);
        // Alpha and the flattened components are clamped to 0..1. Opaque components rely on
        // UnitToByte's own limits.
        const double alpha = std::clamp(double(c[3]), 0.0, 1.0);
        for (int k = 0; k < 3; ++k)
            rgb[x * 3 + k] = alpha >= 1.0 ? UnitToByte(c[k]) : UnitToByte(float(FlattenedOnWhite(std::clamp(double(c[k]), 0.0, 1.0), alpha)));
    }
}

bool PyramidRowSink(void* context, long y, long width, int components, const uint8_t* row) {
    auto* pyr = static_cast<PyramidDescriptor*>(context);
    const int64_t h = pyr->height[0];
    // Returning false tells the decoder that rows past the level's height are not wanted.
    if (y >= h) return false;
    // Columns beyond the level's width are dropped: n = min(width, level width).
    const long n = width < pyr->width[0] ? width : long(pyr->width[0]);
    switch (pyr->kind) {
        case kPyrColour8:
            for (long x = 0; x < n; ++x)
                set_pyramid_sample_point4_raw(x, y, pyr, 0, PackedRGBAFromJPEGPixel(row, x, components));
            break;
        case kPyrGrey8:
            for (long x = 0; x < n; ++x)
                set_pyramid_sample_point1(x, y, pyr, 0, GreyFromJPEGPixel(row, x, components));
            break;
        default:
            for (long x = 0; x < n; ++x) {
                const uint8_t* p = row + x * components;
                // A one-component row repeats its grey byte in all three channels, with alpha 1.
                const float c[4] = {p[0] / 255.0f, p[components >= 3 ? 1 : 0] / 255.0f,
                                    p[components >= 3 ? 2 : 0] / 255.0f, 1.0f};
                set_intcoord_unitary_color(x, y, pyr, 0, c);
            }
            break;
    }
    // Returns false after the last level row, so a level of height 100 stops the decoder after row
    // 99.
    return y + 1 < h;
}

// Returns 0 when usable, so callers can test the result directly as a missing-pyramid code.
int CheckPyramid(const PyramidDescriptor* pyr) {
    if (!pyr) return kJPEGNoPyramid;
    if (!pyr->tiles) return kJPEGNoTiles;
    return kJPEGOK;
}

}  // namespace

int WritePyrToJFIF(const PyramidDescriptor* pyr, int fd, bool previewHeader, long quality,
                   size_t iccSize, const uint8_t* icc, TIPTCThing* iptc, TEXIFThing* exif,
                   bool (*stop)()) {
    if (const int missing = CheckPyramid(pyr)) return missing;
    // Only the file writer needs the host buffer procedures; CompressJPEG does not check them.
    if (!pyr->bufferProcs) return kJPEGNoBufferProcs;
    PyramidRowSource source{pyr, 0, 0};
    const JPEGMetadata metadata{iccSize, icc, iptc, exif};
    return WriteJPEGRowsToFile(long(pyr->width[0]), long(pyr->height[0]), PyramidRows, &source, fd,
                               previewHeader, quality, metadata, nullptr, stop);
}

int CompressJPEG(const PyramidDescriptor* pyr, const VRect& rect, uint8_t* output, size_t capacity,
                 long quality, bool linearQuality, size_t* encodedLength, size_t iccSize,
                 const uint8_t* icc, TIPTCThing* iptc, TEXIFThing* exif) {
    // Zeroed first, so every failure leaves the length at 0.
    if (encodedLength) *encodedLength = 0;
    if (const int missing = CheckPyramid(pyr)) return missing;
    PyramidRowSource source{pyr, rect.left, rect.top};
    JPEGOutput out;
    out.bytes = output;
    // A null buffer gets capacity 0; the fixed destination then refuses the first chunk, and the
    // call answers kJPEGLibraryError.
    out.capacity = output ? capacity : 0;
    const JPEGMetadata metadata{iccSize, icc, iptc, exif};
    const int result = CompressJPEGRows(long(rect.right) - rect.left, long(rect.bottom) - rect.top,
                                        PyramidRows, &source, &out, quality, linearQuality, metadata);
    // The delivered count is reported only on success.
    if (encodedLength && result == kJPEGOK) *encodedLength = out.delivered;
    return result;
}

int DecompressJPEG(PyramidDescriptor* pyr, void*, const uint8_t* data, size_t size) {
    if (const int missing = CheckPyramid(pyr)) return missing;
    return DecompressJPEGRows(data, size, PyramidRowSink, pyr);
}
