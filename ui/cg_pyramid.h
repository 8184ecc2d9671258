// Level images of a pyramid as memory chunks in the byte orders Core
// Graphics takes, pictures (QImage, this system's Core Graphics image) made
// from pyramids and drawn into them, bitmap contexts (a QImage to draw into),
// and PyrMinMax, the utilities of float (kind 5) pyramids. Chunks are rows of
// pixels packed one after another, the pyramid's last row first (a picture
// made of one stands upside down against the pyramid: draw it back flipped).
// Main thread.
#pragma once

#include <QImage>
#include <cstdint>

#include "pyramid/image_fill.h"

struct PyramidDescriptor;

// Each writes width x height pixels of the level into out, and nothing for
// a null or unallocated pyramid, another kind, a level the pyramid does not
// have or a level less than a row high.
// Kind 3: 4 bytes a pixel, alpha, red, green, blue.
void CopyPyr4ToARGBMemchunk(const PyramidDescriptor* pyr, int64_t level, uint8_t* out);
// Kind 0: 255, g, g, g.
void CopyPyr1ToGreyMemchunk(const PyramidDescriptor* pyr, int64_t level, uint8_t* out);
// Kind 5: 255, then g = trunc(clamp(v × 255, 0, 255)) three times.
void CopyPyrFloatToGreyMemchunk(const PyramidDescriptor* pyr, int64_t level, uint8_t* out);
// Kind 5: one IEEE half-precision float of v a pixel (native byte order).
void CopyPyrFloatToFloat16Memchunk(const PyramidDescriptor* pyr, int64_t level, uint16_t* out);

// ---- PyrMinMax: level 0 of a kind-5 pyramid ----
struct PyrMinMax {
    // The smallest and largest sample; false (and nothing written) for another pyramid.
    static bool getMinAndMaxFromFloatPyr(const PyramidDescriptor* pyr, float* low, float* high);
    // Every sample v ← (v − min) / (max − min), a range of 0 taken as 1.
    static void FitFloatsIntoUnityRange(PyramidDescriptor* pyr);
    // Every sample plus a uniform random value over 0 .. amplitude in steps of 0.0001.
    static void addWhiteNoiseTo(PyramidDescriptor* pyr, float amplitude);
    // New kind-3 pyramids of the same size (free with DisposeDynamicPyramid),
    // grey (v − min) / range (range 0 → 1), or v / 25, alpha 1; null when the
    // pyramid is not a float pyramid or memory runs out.
    static PyramidDescriptor* createContrastNormalizedColorPyrFromFloatPyr(const PyramidDescriptor* pyr);
    static PyramidDescriptor* createContrastStretchedColorPyrFromFloatPyr(const PyramidDescriptor* pyr);
};
// The shims of code outside the dialog.
bool getMinAndMaxFromFloatPyr(const PyramidDescriptor* pyr, float* low, float* high);
inline int64_t stashNormalizedCName() { return 0; }

// ---- pictures and bitmap contexts ----
// A bitmap context of the size: colour (premultiplied alpha first) or grey,
// 8 bits a component, transparent black (or black); a null image, with
// "Context not created!" on standard error, when it cannot be made.
QImage CreateARGBBitmapContextOfDimensions(int64_t width, int64_t height, bool colour);
QImage CreateARGBBitmapContext(const QImage& image, bool colour);
// Kind 3 only (else null): a picture of level 0 over a new buffer of its
// ARGB chunk, returned through buffer; the buffer holds the chunk's pixels
// as 32-bit ARGB words in the machine's order (as the picture reads them)
// and is freed with the picture's last copy.
QImage CGImageCreateFromPyr_and_allocate_memory(const PyramidDescriptor* pyr, uint8_t** buffer);
// Kinds 0, 3 and 5 (else null): an ARGB picture of level 0 from the
// matching 4-byte chunk. interpolate asks for smooth drawing where the
// picture is scaled (kept with the picture as its "interpolate" text).
QImage CGImageCreateFromPyr_and_allocate_memory_iphone(const PyramidDescriptor* pyr, bool interpolate);
// Draws the picture stretched over level `level` (in a bitmap context of
// the level's size, colour for kinds 3, 4 and 9, grey otherwise) and writes
// every pixel: colour kinds unpremultiplied, kinds 3 and 4 as components ×
// full scale truncated, kind 9 as floats; grey kinds the context's grey
// (kind 5 as grey / 255). Rows go bottom-up when flip is non-zero. Returns
// 1 when drawn; 0 for a null picture, pyramid, tiles or level, writing nothing.
int64_t CopyCGImageRefIntoPyrLevel(const QImage& image, PyramidDescriptor* pyr, int64_t level, int64_t flip);
int64_t CopyCGImageRefIntoPyr(const QImage& image, PyramidDescriptor* pyr, int64_t flip);
// The picture as the pyramid layer takes it (StretchCGImageRefIntoPyr),
// drawn by CopyCGImageRefIntoPyrLevel; it refers to image, which must outlive it.
PyrPicture PyrPictureOf(const QImage& image);
// A premultiplied unit colour (red, green, blue, alpha) at (x, y) of the
// level with straight alpha: the colour divided by an alpha strictly between
// 0 and 1 (held to 1), then stored by the pyramid's kind as
// set_intcoord_unitary_color does (integer kinds truncated).
void SetUnpremultipliedUnitColour(int64_t x, int64_t y, PyramidDescriptor* pyr, int64_t level, float c[4]);
