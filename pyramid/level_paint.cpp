/*
 * Paints, fills and converts pyramid levels, either by writing tile memory directly or by visiting
 * a level's pixels through the per-pixel getters and setters. FillWholeTiles writes every element
 * of every tile of a level. ForEachPixelOfLevel calls a callback for each pixel inside the level's
 * width and height. Most entry points first check LevelHasPixels and then the kind or
 * bytesPerPixel, and return without writing when either check fails. Lines are rows of
 * anti-aliased dots one pixel apart, and triangles turn unit-coordinate corners into three such
 * lines on level 0.
 */
#include "pyramid/level_paint.h"

#include <cmath>
#include <initializer_list>
#include <cstdlib>

#include "pyramid/level_rects.h"
#include "pyramid/pixels.h"
#include "pyramid/wu_pixel.h"

namespace {

// Every pixel of every tile of level L (edge tiles whole) set to value; only
// for pyramids whose pixels are exactly sizeof(T) wide.
template <class T>
void FillWholeTiles(PyramidDescriptor* pyr, int64_t L, T value) {
    // The byte-width test keeps a uint32_t fill out of 1-, 2- or 8-byte pyramids, so a raw fill
    // always matches the element size it writes.
    if (!LevelHasPixels(pyr, L) || pyr->bytesPerPixel != static_cast<int64_t>(sizeof(T))) return;
    // Walks tiles firstTile..lastTile of the level; the tileCount bound also stops the loop if
    // lastTile runs past the tile array.
    for (int64_t i = pyr->firstTile[L]; i <= pyr->lastTile[L] && i < pyr->tileCount; ++i) {
        const MemTile& t = pyr->tiles[i];
        // Tiles with no memory or no rows are skipped rather than written.
        if (!t.pixels || t.rows < 1) continue;
        T* p = static_cast<T*>(t.pixels);
        // Writes rows × kTileSide elements per tile, covering the full tile width, so columns and
        // rows of edge tiles beyond the level's size are filled too.
        for (int64_t k = 0, n = t.rows * kTileSide; k < n; ++k) p[k] = value;
    }
}

// Rows in order from y = 0, x fastest within each row; a zero width or height makes no calls.
template <class F>
void ForEachPixelOfLevel(const PyramidDescriptor* pyr, int64_t L, F f) {
    for (int64_t y = 0; y < pyr->height[L]; ++y)
        for (int64_t x = 0; x < pyr->width[L]; ++x) f(x, y);
}

// Scale of the test patterns: 8-bit kinds take bytes, others 15-bit values.
int64_t PatternScale(const PyramidDescriptor* pyr) {
    // A byte pattern value of 255 becomes 255 × 128 = 32640 on the wider kinds.
    return pyr->kind == kPyrGrey8 || pyr->kind == kPyrColour8 ? 1 : 128;
}

// v below lo gives lo and v above hi gives hi; for example ClampIndex(9, 0, 4) is 4.
int64_t ClampIndex(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

// ------------------------------------------------------------------ stripes

namespace {

// Writes pixel(x, y) along the part of a row (horizontal) or column of level
// 0 between from and to (inclusive) that lies inside the level, for pyramids
// whose pixels are `bytes` wide.
template <class Write>
void PaintStripe(PyramidDescriptor* pyr, int64_t bytes, bool horizontal, int64_t at, int64_t from, int64_t to,
                 Write pixel) {
    // The byte-width check keeps a 4-byte word out of an 8-byte pyramid and the reverse.
    if (!LevelHasPixels(pyr, 0) || pyr->bytesPerPixel != bytes) return;
    // The across axis holds the stripe's fixed coordinate and the along axis is the one walked;
    // for a horizontal stripe that is y fixed and x walked.
    const int64_t acrossMax = horizontal ? pyr->maxY[0] : pyr->maxX[0];
    const int64_t alongMax = horizontal ? pyr->maxX[0] : pyr->maxY[0];
    // A stripe whose fixed coordinate lies outside level 0 writes nothing at all.
    if (at < 0 || at > acrossMax) return;
    // The range is cut at both ends: from = -5, to = 10 with alongMax 7 writes 0..7, and from > to
    // writes nothing.
    for (int64_t i = from < 0 ? 0 : from; i <= to && i <= alongMax; ++i) horizontal ? pixel(i, at) : pixel(at, i);
}

}  // namespace

// The raw 4-byte word goes unchanged into each pixel of row y between x0 and x1.
void PaintHStripe(int64_t y, int64_t x0, int64_t x1, uint32_t word, PyramidDescriptor* pyr) {
    PaintStripe(pyr, 4, true, y, x0, x1, [&](int64_t x, int64_t yy) { set_pyramid_sample_point4_raw(x, yy, pyr, 0, word); });
}

// For 8-byte pyramids, the same four 16-bit components go into each pixel of the row.
void PaintHStripe64(int64_t y, int64_t x0, int64_t x1, uint16_t c0, uint16_t c1, uint16_t c2, uint16_t c3,
                    PyramidDescriptor* pyr) {
    PaintStripe(pyr, 8, true, y, x0, x1,
                [&](int64_t x, int64_t yy) { set_pyramid_sample_point64bit(x, yy, pyr, 0, c0, c1, c2, c3); });
}

void PaintVStripe(int64_t x, int64_t y0, int64_t y1, uint32_t word, PyramidDescriptor* pyr) {
    PaintStripe(pyr, 4, false, x, y0, y1, [&](int64_t xx, int64_t y) { set_pyramid_sample_point4_raw(xx, y, pyr, 0, word); });
}

void PaintVStripe64(int64_t x, int64_t y0, int64_t y1, uint16_t c0, uint16_t c1, uint16_t c2, uint16_t c3,
                    PyramidDescriptor* pyr) {
    PaintStripe(pyr, 8, false, x, y0, y1,
                [&](int64_t xx, int64_t y) { set_pyramid_sample_point64bit(xx, y, pyr, 0, c0, c1, c2, c3); });
}

// Packs the components once and stores count copies; the caller must give room for count words,
// and count ≤ 0 stores none.
void SetChunk(int64_t c0, int64_t c1, int64_t c2, int64_t c3, uint32_t* destination, int64_t count) {
    const uint32_t w = pack_pyramid_word4(c0, c1, c2, c3);
    for (int64_t i = 0; i < count; ++i) destination[i] = w;
}

void SetChunkFloat(float value, float* destination, int64_t count) {
    for (int64_t i = 0; i < count; ++i) destination[i] = value;
}

// ------------------------------------------------------------- solid fills

void PaintLevelSolidColor(PyramidDescriptor* pyr, int64_t level, int64_t c0, int64_t c1, int64_t c2, int64_t c3) {
    if (!LevelHasPixels(pyr, level)) return;
    // Only 8-bit colour takes the whole-tile path; every other kind is set pixel by pixel inside
    // the level's bounds.
    if (pyr->kind == kPyrColour8) {
        FillWholeTiles<uint32_t>(pyr, level, pack_pyramid_word4(c0, c1, c2, c3));
        return;
    }
    ForEachPixelOfLevel(pyr, level, [&](int64_t x, int64_t y) { set_pyramid_sample_pointColor(x, y, pyr, level, c0, c1, c2, c3); });
}

void PaintLevelSolidColor_32bit_color(PyramidDescriptor* pyr, int64_t level, int64_t c0, int64_t c1, int64_t c2,
                                      int64_t c3) {
    if (!LevelHasPixels(pyr, level)) return;
    // Any 4-byte kind gets the packed word, not only 8-bit colour, so the packing applies whatever
    // the kind's component layout.
    if (pyr->bytesPerPixel == 4) FillWholeTiles<uint32_t>(pyr, level, pack_pyramid_word4(c0, c1, c2, c3));
    else PaintLevelSolidColor(pyr, level, c0, c1, c2, c3);
}

void PaintLevelSolidColor1(PyramidDescriptor* pyr, int64_t level, uint8_t value) {
    // Null is checked here before the kind is read; FillWholeTiles then checks the level and the
    // byte width.
    if (!pyr || pyr->kind != kPyrGrey8) return;
    FillWholeTiles<uint8_t>(pyr, level, value);
}

void PaintLevelSolidColor2(PyramidDescriptor* pyr, int64_t level, uint16_t value) {
    // Any pyramid with 2-byte pixels is accepted, whatever its kind.
    if (!LevelHasPixels(pyr, level) || pyr->bytesPerPixel != 2) return;
    ForEachPixelOfLevel(pyr, level, [&](int64_t x, int64_t y) { set_pyramid_sample_point16bit(x, y, pyr, level, value); });
}

void PaintLevelSolidGreyF(PyramidDescriptor* pyr, int64_t level, float value) {
    if (!pyr || pyr->kind != kPyrGreyFloat) return;
    // With topLevel 5, level 9 becomes 4 and -2 becomes 0; with topLevel 0 every level becomes 0.
    level = ClampIndex(level, 0, pyr->topLevel >= 1 ? pyr->topLevel - 1 : 0);
    if (!LevelHasPixels(pyr, level)) return;
    ForEachPixelOfLevel(pyr, level, [&](int64_t x, int64_t y) { set_pyramid_sample_point_float(x, y, pyr, level, value); });
}

// ------------------------------------------------------------ test patterns

void PaintTestPattern(PyramidDescriptor* pyr) {
    if (!LevelHasPixels(pyr, 0)) return;
    const int64_t s = PatternScale(pyr);
    ForEachPixelOfLevel(pyr, 0, [&](int64_t x, int64_t y) {
        // x XOR y makes the pattern; for example x = 3, y = 5 gives v = 6, so c0 = 6, c1 = 91, c2
        // = 176.
        const int64_t v = x ^ y;
        const int64_t c0 = v & 255, c1 = (v + 85) & 255, c2 = (v + 170) & 255;
        if (pyr->kind == kPyrColourFloat) {
            // Float kinds get the bytes divided by 255, so each value lies in 0..1.
            set_pyramid_sample_point128bit_floats(x, y, pyr, 0, c0 / 255.0f, c1 / 255.0f, c2 / 255.0f, c2 / 255.0f);
        } else if (pyr->kind == kPyrGreyFloat) {
            set_pyramid_sample_point_float(x, y, pyr, 0, c0 / 255.0f);
        } else {
            // Integer kinds get the bytes times the pattern scale, with alpha 255 × s: 255 for
            // 8-bit kinds and 32640 for the others.
            set_pyramid_sample_pointColor(x, y, pyr, 0, c0 * s, c1 * s, c2 * s, 255 * s);
        }
    });
}

void PaintTestPatternWeirdo(PyramidDescriptor* pyr, int64_t level) {
    if (!LevelHasPixels(pyr, level)) return;
    const int64_t s = PatternScale(pyr);
    ForEachPixelOfLevel(pyr, level, [&](int64_t x, int64_t y) {
        // The first and third components stay in 0..63 and the second in 0..255, all before
        // scaling.
        set_pyramid_sample_pointColor(x, y, pyr, level, ((x ^ y) & 63) * s, ((x + y + 128) & 255) * s,
                                      (((x ^ y) + 42) & 63) * s, 255 * s);
    });
}

void PaintTestPatternGrayStripes(PyramidDescriptor* pyr, int64_t level) {
    if (!LevelHasPixels(pyr, level)) return;
    ForEachPixelOfLevel(pyr, level, [&](int64_t x, int64_t y) {
        // Bit 3 of x + y makes diagonal bands 8 pixels wide: a sum of 0..7 is light, 8..15 dark,
        // 16..23 light again.
        const bool dark = ((x + y) & 8) != 0;
        switch (pyr->kind) {
            case kPyrColour8: set_pyramid_sample_point4_raw(x, y, pyr, level, dark ? 0xEEEEEEFFu : 0xFFFFFFFFu); break;
            case kPyrGrey8: set_pyramid_sample_point1(x, y, pyr, level, dark ? 0xEE : 0xFF); break;
            default: {
                // 30464 / 32768 is about 0.93, close to the 0xEE / 0xFF shade used by the 8-bit
                // kinds.
                const float g = dark ? 30464.0f / 32768.0f : 1.0f;
                const float c[4] = {g, g, g, 1.0f};
                set_intcoord_unitary_color(x, y, pyr, level, c);
            }
        }
    });
}

void PaintTestPatternIntoAlpha(PyramidDescriptor* pyr, int64_t level) {
    if (!LevelHasPixels(pyr, level)) return;
    const int64_t s = PatternScale(pyr);
    ForEachPixelOfLevel(pyr, level, [&](int64_t x, int64_t y) {
        // Alpha comes from random() and is not multiplied by s, so it stays in 0..255 on every
        // kind and changes from call to call.
        set_pyramid_sample_pointColor(x, y, pyr, level, (x & 255) * s, (y & 255) * s, ((x + y) & 255) * s,
                                      random() & 255);
    });
}

void PaintTestPattern1(PyramidDescriptor* pyr) {
    if (!LevelHasPixels(pyr, 0) || pyr->bytesPerPixel != 1) return;
    ForEachPixelOfLevel(pyr, 0, [&](int64_t x, int64_t y) { set_pyramid_sample_point1(x, y, pyr, 0, (x ^ y) & 255); });
}

void PaintTestPattern2(PyramidDescriptor* pyr) {
    if (!LevelHasPixels(pyr, 0) || pyr->bytesPerPixel != 2) return;
    // The byte value is stored in a 16-bit pixel without scaling, so the pattern covers only
    // 0..255.
    ForEachPixelOfLevel(pyr, 0, [&](int64_t x, int64_t y) { set_pyramid_sample_point16bit(x, y, pyr, 0, (x ^ y) & 255); });
}

void PaintGridPattern1(PyramidDescriptor* pyr) {
    if (!LevelHasPixels(pyr, 0) || pyr->bytesPerPixel != 1) return;
    ForEachPixelOfLevel(pyr, 0, [&](int64_t x, int64_t y) {
        // Pixels with x or y equal to 127, 255, 383 and so on get 1 and all others get 0, which
        // draws a grid with a 128-pixel pitch.
        set_pyramid_sample_point1(x, y, pyr, 0, ((x & 127) == 127 || (y & 127) == 127) ? 1 : 0);
    });
}

void PaintTestPatternGrey(PyramidDescriptor* pyr) {
    if (!LevelHasPixels(pyr, 0)) return;
    // Only grey kinds take a unit grey; any other kind is left unchanged.
    if (pyr->kind != kPyrGrey8 && pyr->kind != kPyrGrey16 && pyr->kind != kPyrSingle16 && pyr->kind != kPyrGreyFloat)
        return;
    ForEachPixelOfLevel(pyr, 0, [&](int64_t x, int64_t y) {
        set_intcoord_unitary_grey(x, y, pyr, 0, static_cast<float>((x ^ y) & 255) / 255.0f);
    });
}

// ------------------------------------------------------------------ lines

void PaintLineColor(PyramidDescriptor* pyr, int64_t level, const float colour[4], float x0, float y0, float x1,
                    float y1) {
    // Differences are taken in double so that large float coordinates lose no precision in the
    // length.
    const double dx = static_cast<double>(x1) - x0, dy = static_cast<double>(y1) - y0;
    const double length = std::sqrt(dx * dx + dy * dy);
    // NaN and huge lengths fail this test too.
    if (!(length <= static_cast<double>(kMaxLineSteps + 1))) return;
    // Truncation sets the dot count: a length of 10.7 gives n = 10, so 11 dots at steps 0..10,
    // with the last dot 0.7 pixel short of the end.
    const int64_t n = static_cast<int64_t>(length);
    // A length from 40001.0 up to 40001 still passes the test above but truncates to 40001, which
    // this check rejects.
    if (n > kMaxLineSteps) return;
    // A zero-length line draws a single dot at (x0, y0) and never divides by zero.
    const double ux = n > 0 ? dx / length : 0.0, uy = n > 0 ? dy / length : 0.0;
    for (int64_t i = 0; i <= n; ++i)
        PaintColorWuPixel(pyr, level, colour, static_cast<float>(x0 + ux * i), static_cast<float>(y0 + uy * i));
}

void PaintTriangleColor(PyramidDescriptor* pyr, const float colour[4], float x0, float y0, float x1, float y1,
                        float x2, float y2) {
    if (!LevelHasPixels(pyr, 0)) return;
    // Unit corners become level-0 pixels: on an 800 × 600 level, (0.5, 0.25) becomes (400, 150).
    const float w = static_cast<float>(pyr->width[0]), h = static_cast<float>(pyr->height[0]);
    // Each corner ends one edge and starts the next, so dots are painted twice at the corners.
    PaintLineColor(pyr, 0, colour, x0 * w, y0 * h, x1 * w, y1 * h);
    PaintLineColor(pyr, 0, colour, x1 * w, y1 * h, x2 * w, y2 * h);
    PaintLineColor(pyr, 0, colour, x2 * w, y2 * h, x0 * w, y0 * h);
}

void PaintTriangle(PyramidDescriptor* pyr, float x0, float y0, float x1, float y1, float x2, float y2) {
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    PaintTriangleColor(pyr, red, x0, y0, x1, y1, x2, y2);
}

// ------------------------------------------------------------- conversions

void ClampFloatPyrToUnity(PyramidDescriptor* pyr) {
    if (!LevelHasPixels(pyr, 0) || pyr->kind != kPyrGreyFloat) return;
    ForEachPixelOfLevel(pyr, 0, [&](int64_t x, int64_t y) {
        const float v = get_pyramid_sample_point_float(x, y, pyr, 0);
        // Values at or below 0, and NaN (every comparison with it fails), become 0; values of 1 or
        // more become 1.
        set_pyramid_sample_point_float(x, y, pyr, 0, v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f);
    });
}

void ConvertLongPyrToFloatPyr(PyramidDescriptor* pyr, int64_t level, float scale) {
    if (!LevelHasPixels(pyr, level) || pyr->bytesPerPixel != 4) return;
    ForEachPixelOfLevel(pyr, level, [&](int64_t x, int64_t y) {
        // The cast makes the 32-bit value signed, so 0xFFFFFFFF becomes -1 before it is scaled.
        const int32_t v = static_cast<int32_t>(get_pyramid_sample_point_grey32_as_long(x, y, pyr, level));
        // Each pixel is read once and then written in place before the walk moves on.
        set_pyramid_sample_point_float(x, y, pyr, level, static_cast<float>(v) * scale);
    });
}

void PaintBrightness32to16(const PyramidDescriptor* source, PyramidDescriptor* destination) {
    if (!LevelHasPixels(source, 0) || !LevelHasPixels(destination, 0)) return;
    // The destination may be of any kind, as long as its pixels are 2 bytes wide.
    if (source->kind != kPyrColour8 || destination->bytesPerPixel != 2) return;
    // Shapes must match at level 0 and in level count, because the loop below writes each level at
    // the source's own coordinates.
    if (source->width[0] != destination->width[0] || source->height[0] != destination->height[0] ||
        source->topLevel != destination->topLevel)
        return;
    for (int64_t L = 0; L <= source->topLevel; ++L)
        ForEachPixelOfLevel(source, L, [&](int64_t x, int64_t y) {
            int64_t c[4];
            get_pyramid_sample_point4(x, y, source, L, &c[0], &c[1], &c[2], &c[3]);
            // White (255, 255, 255) gives 255 + 510 + 255 = 1020.
            set_pyramid_sample_point16bit(x, y, destination, L, c[0] + 2 * c[1] + c[2]);
        });
}

void PaintBrightnessColortoFloatOr128bit(const PyramidDescriptor* source, PyramidDescriptor* destination,
                                         int64_t level, VRect rect) {
    if (!LevelHasPixels(source, level) || !LevelHasPixels(destination, level)) return;
    if (source->kind != kPyrColour8 && source->kind != kPyrColour16 && source->kind != kPyrColourFloat) return;
    if (destination->kind != kPyrGreyFloat && destination->kind != kPyrColourFloat) return;
    // Luma weights 0.31, 0.588 and 0.092 as they stand: they add up to 0.99,
    // so white gives 0.99.
    const float scale = source->kind == kPyrColourFloat ? 1.0f : source->invFullScale;
    // The top-left corner is limited to 0, and the loop below takes the smaller bottom and right
    // of the two pyramids.
    const int64_t top = rect.top > 0 ? rect.top : 0, left = rect.left > 0 ? rect.left : 0;
    int64_t bottom = rect.bottom, right = rect.right;
    for (const PyramidDescriptor* p : {source, static_cast<const PyramidDescriptor*>(destination)}) {
        if (bottom > p->height[level]) bottom = p->height[level];
        if (right > p->width[level]) right = p->width[level];
    }
    for (int64_t y = top; y < bottom; ++y)
        for (int64_t x = left; x < right; ++x) {
            float c[4];
            if (source->kind == kPyrColourFloat) {
                get_pyramid_sample_point128bit_floats(x, y, source, level, c);
            } else {
                int64_t k[4];
                get_pyramid_sample_pointColorcall(x, y, source, level, &k[0], &k[1], &k[2], &k[3]);
                // Only three components are read; alpha has no part in the luma.
                for (int i = 0; i < 3; ++i) c[i] = static_cast<float>(k[i]);
            }
            const float Y = (0.31f * c[0] + 0.588f * c[1] + 0.092f * c[2]) * scale;
            if (destination->kind == kPyrGreyFloat) set_pyramid_sample_point_float(x, y, destination, level, Y);
            else set_pyramid_sample_point128bit_floats(x, y, destination, level, Y, Y, Y, 1.0f);
        }
}

void GetAverageColorOfLevel(const PyramidDescriptor* pyr, int64_t level, int64_t* c0, int64_t* c1, int64_t* c2,
                            int64_t* c3) {
    if (!pyr) return;
    const int64_t k = pyr->kind;
    if (k != kPyrGrey8 && k != kPyrColour8 && k != kPyrGrey16 && k != kPyrColour16) return;
    // A level without pixels sets all four outputs to zero rather than leaving them as they were.
    if (!LevelHasPixels(pyr, level) || pyr->width[level] < 1 || pyr->height[level] < 1) {
        *c0 = *c1 = *c2 = *c3 = 0;
        return;
    }
    // Each row's mean first, truncated (16-bit kinds on the 8-bit scale, a
    // row's sum divided by width x 128), then the mean of the row means; the
    // row means are kept here, not in the level.
    const bool wide = k == kPyrGrey16 || k == kPyrColour16;
    // For a 16-bit level 100 pixels wide the divisor is 12800: a row at 32768 sums to 3,276,800,
    // and 3,276,800 / 12800 = 256.
    const int64_t rowDivisor = pyr->width[level] * (wide ? 128 : 1);
    int64_t column[4] = {0, 0, 0, 0};
    for (int64_t y = 0; y < pyr->height[level]; ++y) {
        int64_t row[4] = {0, 0, 0, 0};
        for (int64_t x = 0; x < pyr->width[level]; ++x) {
            int64_t c[4];
            if (k == kPyrColour8 || k == kPyrColour16) {
                get_pyramid_sample_pointColorcall(x, y, pyr, level, &c[0], &c[1], &c[2], &c[3]);
            } else {
                c[0] = c[1] = c[2] = get_pyramid_sample_pointGray(x, y, pyr, level);
                // Grey kinds report full alpha in their own scale: 255 for 8-bit and 32768 for
                // 16-bit.
                c[3] = k == kPyrGrey8 ? 255 : 32768;
            }
            for (int i = 0; i < 4; ++i) row[i] += c[i];
        }
        for (int i = 0; i < 4; ++i) column[i] += row[i] / rowDivisor;
    }
    const int64_t h = pyr->height[level];
    int64_t* out[4] = {c0, c1, c2, c3};
    // Continuing the 16-bit example, h rows of 256 sum to 256h, and 256h × 128 / h gives back
    // 32768; 8-bit kinds are divided by h only.
    for (int i = 0; i < 4; ++i) *out[i] = wide ? column[i] * 128 / h : column[i] / h;
}
