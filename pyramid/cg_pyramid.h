// Core Graphics images drawn into pyramid levels. An image reaches this layer
// as a plain view of its pixels: the window system's image types are turned
// into it above (ui/), so the pyramid needs none of them.
#pragma once

#include <cstdint>

struct PyramidDescriptor;

// Rows of 8-bit red, green, blue and alpha (straight, not premultiplied),
// the top row first, bytesPerRow apart. An image with no pixels, a size
// below 1 or rows shorter than a row of pixels draws nothing.
struct PyrImageRGBA8 {
    int64_t width;
    int64_t height;
    int64_t bytesPerRow;
    const uint8_t* pixels;
};

// True when the image has pixels to draw.
bool PyrImageIsDrawable(const PyrImageRGBA8* image);

// Draws the image stretched over level `level` (nearest pixel when the sizes
// differ) and writes every pixel in the pyramid's kind: kinds 3 and 4 the
// four components × full scale, truncated; kind 9 four floats; grey kinds
// the image's grey (0.3 R + 0.59 G + 0.11 B). Rows go bottom-up when flip is
// non-zero. Returns 1 when drawn; 0 for an image without pixels, a null
// pyramid, a pyramid without tiles or a level it does not have, writing
// nothing.
int64_t CopyCGImageRefIntoPyrLevel(const PyrImageRGBA8* image, PyramidDescriptor* pyr, int64_t level, int64_t flip);
int64_t CopyCGImageRefIntoPyr(const PyrImageRGBA8* image, PyramidDescriptor* pyr, int64_t flip);
