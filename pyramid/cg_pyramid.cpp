/*
 * Resamples an 8-bit RGBA image onto one pyramid level. For each level pixel it takes the image
 * pixel under that pixel's centre and writes it through the setter for the pyramid's kind. The
 * checks in the first line run first, so a bad image, pyramid or level writes nothing.
 */
#include "pyramid/cg_pyramid.h"

#include "pyramid/pixels.h"

bool PyrImageIsDrawable(const PyrImageRGBA8* image) {
    // Dividing bytesPerRow by 4 checks that each row's stride holds at least width four-byte
    // pixels, so every column read below stays inside its row.
    return image && image->pixels && image->width >= 1 && image->height >= 1 && image->bytesPerRow / 4 >= image->width;
}

int64_t CopyCGImageRefIntoPyrLevel(const PyrImageRGBA8* image, PyramidDescriptor* pyr, int64_t level, int64_t flip) {
    if (!PyrImageIsDrawable(image) || !pyr || !pyr->tiles || level < 0 || level > pyr->topLevel) return 0;
    const int64_t iw = image->width, ih = image->height;
    const int64_t w = pyr->width[level], h = pyr->height[level];
    for (int64_t y = 0; y < h; ++y) {
        // Maps the centre of level row y into the image: with h = 2 and ih = 5, rows 0 and 1 read
        // image rows 1 and 3.
        const int64_t sy = (2 * y + 1) * ih / (2 * h);
        const int64_t ty = flip ? h - 1 - y : y;
        for (int64_t x = 0; x < w; ++x) {
            const uint8_t* p = image->pixels + sy * image->bytesPerRow + (2 * x + 1) * iw / (2 * w) * 4;
            switch (pyr->kind) {
                case kPyrColour8: set_pyramid_sample_point4(x, ty, pyr, level, p[0], p[1], p[2], p[3]); break;
                case kPyrColour16:
                    set_pyramid_sample_point64bit(x, ty, pyr, level, p[0] * 32768 / 255, p[1] * 32768 / 255,
                                                  p[2] * 32768 / 255, p[3] * 32768 / 255);
                    break;
                case kPyrColourFloat:
                    set_pyramid_sample_point128bit_floats(x, ty, pyr, level, p[0] / 255.0f, p[1] / 255.0f,
                                                          p[2] / 255.0f, p[3] / 255.0f);
                    break;
                default: {
                    // The +50 makes the division by 100 round to nearest; white gives (25500 + 50)
                    // / 100 = 255.
                    const int64_t g = (30 * p[0] + 59 * p[1] + 11 * p[2] + 50) / 100;
                    if (pyr->kind == kPyrGrey8) set_pyramid_sample_point1(x, ty, pyr, level, g);
                    else if (pyr->kind == kPyrGreyFloat) set_pyramid_sample_point_float(x, ty, pyr, level, g * 0.0039215684f);
                    else set_intcoord_unitary_grey(x, ty, pyr, level, g / 255.0f);
                }
            }
        }
    }
    return 1;
}

int64_t CopyCGImageRefIntoPyr(const PyrImageRGBA8* image, PyramidDescriptor* pyr, int64_t flip) {
    return CopyCGImageRefIntoPyrLevel(image, pyr, 0, flip);
}
