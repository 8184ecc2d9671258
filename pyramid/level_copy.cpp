/*
 * Moves pixels between pyramids of any pixel kind and size: whole-level copies, scales, rectangle
 * copies, rotations and pans. Per-pixel transfers go through CopyPixelInKind, which copies raw
 * bytes when the kinds match and converts through four-float unit colour otherwise. Both scalers
 * share the ScaleRectangle walk, which samples A between levels and writes B's level 0 only. B's
 * smaller levels are only rebuilt afterwards, through RebuildSmallerLevels or RebuildLinearLevels,
 * which also set B's mipmapState. Every entry point first checks that the levels involved have
 * pixels and returns quietly otherwise.
 */
#include "pyramid/level_copy.h"

#include <cmath>
#include <cstring>

#include "pyramid/mipmap.h"
#include "pyramid/level_rects.h"
#include "pyramid/pixels.h"
#include "pyramid/sampling.h"

namespace {

bool IsColourKind(int64_t kind) { return kind == kPyrColour8 || kind == kPyrColour16 || kind == kPyrColourFloat; }

// Zero-width, zero-height and inverted rectangles all count as empty.
bool IsEmpty(const VRect& r) { return r.bottom <= r.top || r.right <= r.left; }

// Computed in 64 bits so far-apart edges do not overflow.
int64_t Width(const VRect& r) { return int64_t{r.right} - r.left; }
int64_t Height(const VRect& r) { return int64_t{r.bottom} - r.top; }

// NaN fails v > lo and becomes lo.
float Clamp(float v, float lo, float hi) { return v > lo ? (v < hi ? v : hi) : lo; }

// Pixel (sx, sy) of level Ls of src (edge rule applied) into pixel (dx, dy)
// of level Ld of dst, in dst's kind; same kinds are copied byte for byte.
void CopyPixelInKind(const PyramidDescriptor* src, int64_t Ls, int64_t sx, int64_t sy, PyramidDescriptor* dst,
                     int64_t Ld, int64_t dx, int64_t dy) {
    const int64_t bpp = dst->bytesPerPixel;
    // Destination pixels outside B's writable area are skipped, not clipped.
    if (!pyr_writable(dst, Ld, dx, dy, 1)) return;
    // Byte copy only when kind, pixel size and source access all match. The edge rule is applied
    // to the source position before its address is taken.
    if (src->kind == dst->kind && src->bytesPerPixel == bpp && pyr_accessible(src, Ls, bpp)) {
        pyr_apply_edge_rule(src, Ls, sx, sy);
        std::memcpy(pyr_pixel_address(dst, Ld, dx, dy, bpp), pyr_pixel_address(src, Ls, sx, sy, bpp),
                    static_cast<size_t>(bpp));
        return;
    }
    // Otherwise the pixel goes through four-float unit colour, which converts between kinds.
    float c[4];
    get_intcoord_unitary_color(sx, sy, src, Ls, c);
    set_intcoord_unitary_color(dx, dy, dst, Ld, c);
}

VRect WholeLevel0(const PyramidDescriptor* pyr) { return GetBoundingVRectOfPyrLevel(pyr, 0); }

// Level of detail of a size ratio, limited to 0..top.
void LevelOfDetail(const PyramidDescriptor* a, double ratio, float bias, int64_t* level, float* fraction) {
    // Ratio 4 with bias 0.5 gives lod 1.5, so level 1 with fraction 0.5. Ratios below 1, and NaN,
    // give 0.
    double lod = std::log2(ratio) - bias;
    const double top = static_cast<double>(a->topLevel);
    if (!(lod > 0.0)) lod = 0.0;
    if (lod > top) lod = top;
    *level = static_cast<int64_t>(lod);
    *fraction = static_cast<float>(lod - static_cast<double>(*level));
}

// After a scale or copy into level 0: the smaller levels, unless B keeps none.
void RebuildSmallerLevels(PyramidDescriptor* b) {
    // Edge mode -1 keeps only level 0, so only that level is marked valid.
    if (b->edgeMode == -1) {
        b->mipmapState = kMipmapLevel0;
        return;
    }
    paint_mipmap_of_pyramid(b);
}

// After a linear scale or copy into level 0: B wraps both ways and its
// smaller levels are the linear reduction's, which only float grey has.
void RebuildLinearLevels(PyramidDescriptor* b) {
    paint_mipmap_of_pyramid_linear(b);
    // The linear reduction runs for every kind, but only float grey is then marked as having all
    // levels.
    b->mipmapState = b->kind == kPyrGreyFloat ? kMipmapAll : kMipmapLevel0;
}

// The walk of the scalers: each pixel of rb (inside B's level 0) takes the
// sample of A at the centre of the matching part of ra, at the level of
// detail of the width ratio; false when there is nothing to scale.
template <class Sampler>
bool ScaleRectangle(const PyramidDescriptor* a, PyramidDescriptor* b, VRect ra, VRect rb, float bias,
                    Sampler sample) {
    if (!LevelHasPixels(a, 0) || !LevelHasPixels(b, 0) || IsEmpty(ra) || IsEmpty(rb)) return false;
    int64_t L;
    float f;
    // Only the width ratio picks the level of detail. The height ratio is used solely to place
    // samples.
    const double sx = static_cast<double>(Width(ra)) / static_cast<double>(Width(rb));
    const double sy = static_cast<double>(Height(ra)) / static_cast<double>(Height(rb));
    LevelOfDetail(a, sx, bias, &L, &f);
    // Positions below come from the unclipped rb, so clipping to B's level 0 cuts pixels without
    // shifting the mapping.
    const VRect target = ClipRectToLevel(b, 0, rb);
    for (int64_t y = target.top; y < target.bottom; ++y)
        for (int64_t x = target.left; x < target.right; ++x) {
            // The centre of the matching span of ra. With sx = 4, the first pixel samples ra.left
            // + 2, then it is turned into unit coordinates by invInteriorWidth.
            const double ax = ra.left + (static_cast<double>(x - rb.left) + 0.5) * sx;
            const double ay = ra.top + (static_cast<double>(y - rb.top) + 0.5) * sy;
            float c[4];
            sample(L, f, static_cast<float>(ax * a->invInteriorWidth[0]), static_cast<float>(ay * a->invInteriorHeight[0]), c);
            set_intcoord_unitary_color(x, y, b, 0, c);
        }
    return true;
}

}  // namespace

// ----------------------------------------------------------- level copies

void CopyLevelToLevel(const PyramidDescriptor* a, PyramidDescriptor* b, int64_t level) {
    // Copying a pyramid onto itself does nothing. The level is then capped at the lower of the two
    // top levels.
    if (!a || !b || level < 0 || !a->tiles || !b->tiles || a == b) return;
    if (level > a->topLevel) level = a->topLevel;
    if (level > b->topLevel) level = b->topLevel;
    // Only with identical layouts does tile i cover the same pixels in both pyramids, which is
    // what makes a tile-wise memcpy possible.
    const bool sameLayout = a->kind == b->kind && a->width[0] == b->width[0] && a->height[0] == b->height[0] &&
                            a->bytesPerPixel == b->bytesPerPixel && a->topLevel == b->topLevel &&
                            a->totalBytes == b->totalBytes && a->bordered == b->bordered;
    if (!sameLayout) {
        CopyLevelToLevelSlowly(a, b, level, level);
        return;
    }
    // Tiles of the level run from firstTile to lastTile, bounded by both tile counts. A tile whose
    // byte size differs or that lacks pixels is skipped.
    for (int64_t i = a->firstTile[level]; i <= a->lastTile[level] && i < a->tileCount && i < b->tileCount; ++i) {
        const int64_t n = BytesInTile(a, i);
        if (n != BytesInTile(b, i) || !a->tiles[i].pixels || !b->tiles[i].pixels) continue;
        std::memcpy(b->tiles[i].pixels, a->tiles[i].pixels, static_cast<size_t>(n));
    }
}

void CopyLevelToLevelSlowly(const PyramidDescriptor* a, PyramidDescriptor* b, int64_t levelA, int64_t levelB) {
    if (!LevelHasPixels(a, levelA) || !LevelHasPixels(b, levelB) || a == b) return;
    // Only the overlap is written. Pixels of B beyond A's extent keep their values.
    const int64_t w = a->width[levelA] < b->width[levelB] ? a->width[levelA] : b->width[levelB];
    const int64_t h = a->height[levelA] < b->height[levelB] ? a->height[levelA] : b->height[levelB];
    const bool colourA = IsColourKind(a->kind), colourB = IsColourKind(b->kind);
    for (int64_t y = 0; y < h; ++y)
        for (int64_t x = 0; x < w; ++x) {
            // Matching kinds, or two colour kinds, go through CopyPixelInKind. Mixed grey and
            // colour convert explicitly.
            if (a->kind == b->kind || (colourA && colourB)) {
                CopyPixelInKind(a, levelA, x, y, b, levelB, x, y);
            } else if (colourA) {
                float c[4];
                get_intcoord_unitary_color(x, y, a, levelA, c);
                set_intcoord_unitary_grey(x, y, b, levelB, 0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2]);
            } else if (colourB) {
                const float g = get_intcoord_unitary_grey(x, y, a, levelA);
                const float c[4] = {g, g, g, 1.0f};
                set_intcoord_unitary_color(x, y, b, levelB, c);
            } else {
                set_intcoord_unitary_grey(x, y, b, levelB, get_intcoord_unitary_grey(x, y, a, levelA));
            }
        }
}

// ---------------------------------------------------------------- scaling

void GetCompression(const PyramidDescriptor* a, const PyramidDescriptor* b, int64_t* level, float* fraction,
                    float bias) {
    *level = 0;
    *fraction = 0.0f;
    // Outputs stay at 0 when a pyramid is missing or B's width would divide by zero.
    if (!a || !b || b->width[0] < 1) return;
    LevelOfDetail(a, static_cast<double>(a->width[0]) / static_cast<double>(b->width[0]), bias, level, fraction);
}

void ScalePyrNicely_TargetAlways4(const PyramidDescriptor* a, PyramidDescriptor* b, VRect ra, VRect rb, float bias) {
    const bool floats = b->kind == kPyrGreyFloat || b->kind == kPyrColourFloat;
    // Float kinds keep colour up to 65535, the others 0..1; alpha is always held to 0..1.
    const float colourMax = floats ? 65535.0f : 1.0f;
    const bool scaled = ScaleRectangle(a, b, ra, rb, bias, [&](int64_t L, float f, float u, float v, float c[4]) {
        get_unitarycoord_unitary_color(a, L, f, u, v, c);
        for (int k = 0; k < 3; ++k) c[k] = Clamp(c[k], 0.0f, colourMax);
        c[3] = Clamp(c[3], 0.0f, 1.0f);
    });
    // Nothing is rebuilt when ScaleRectangle had nothing to scale.
    if (scaled) RebuildSmallerLevels(b);
}

void ScalePyrNicely_linear(const PyramidDescriptor* a, PyramidDescriptor* b, VRect ra, VRect rb) {
    const bool scaled = ScaleRectangle(a, b, ra, rb, 0.0f, [&](int64_t L, float f, float u, float v, float c[4]) {
        linear_get_borked(a, L, f, u, v, c);
    });
    if (scaled) RebuildLinearLevels(b);
}

void CopyOrScalePyrToPyr(const PyramidDescriptor* a, PyramidDescriptor* b) {
    if (!LevelHasPixels(a, 0) || !LevelHasPixels(b, 0)) return;
    // Equal level-0 sizes copy level 0 and then rebuild. Otherwise all of A's level 0 is scaled
    // onto all of B's with bias 0.5.
    if (PyramidsAreSimilarSizeAtLevel0(a, b)) {
        CopyLevelToLevel(a, b, 0);
        RebuildSmallerLevels(b);
        return;
    }
    ScalePyrNicely_TargetAlways4(a, b, WholeLevel0(a), WholeLevel0(b), 0.5f);
}

void CopyOrScalePyrToPyr_linear(const PyramidDescriptor* a, PyramidDescriptor* b) {
    if (!LevelHasPixels(a, 0) || !LevelHasPixels(b, 0)) return;
    if (PyramidsAreSimilarSizeAtLevel0(a, b)) {
        CopyLevelToLevel(a, b, 0);
        RebuildLinearLevels(b);
        return;
    }
    ScalePyrNicely_linear(a, b, WholeLevel0(a), WholeLevel0(b));
}

void ScalePyrAToBCheaply(const PyramidDescriptor* a, int64_t levelA, PyramidDescriptor* b, int64_t levelB,
                         int64_t rebuild) {
    if (!LevelHasPixels(a, levelA) || !LevelHasPixels(b, levelB)) return;
    const double unitX = 1.0 / static_cast<double>(b->width[levelB]);
    const double unitY = 1.0 / static_cast<double>(b->height[levelB]);
    for (int64_t y = 0; y < b->height[levelB]; ++y)
        for (int64_t x = 0; x < b->width[levelB]; ++x) {
            // Nearest pixel: B's pixel centre in unit terms, mapped through unitScaleX and pulled
            // back half a pixel, then clamped to A's last index. For example, width 100 and x = 0
            // give u = 0.005.
            const float u = static_cast<float>((static_cast<double>(x) + 0.5) * unitX);
            const float v = static_cast<float>((static_cast<double>(y) + 0.5) * unitY);
            const int64_t sx = pyr_float_to_clamped_index(u * a->unitScaleX[levelA] - 0.5f, a->maxX[levelA]);
            const int64_t sy = pyr_float_to_clamped_index(v * a->unitScaleY[levelA] - 0.5f, a->maxY[levelA]);
            CopyPixelInKind(a, levelA, sx, sy, b, levelB, x, y);
        }
    // The state is lowered first, so without a rebuild (rebuild 0 or edge mode -1) B claims only
    // level 0.
    b->mipmapState = kMipmapLevel0;
    if (rebuild && b->edgeMode != -1) paint_mipmap_of_pyramid(b);
}

// -------------------------------------------------------- rectangle copies

void CopyPartOfAtoB_4(const PyramidDescriptor* a, VRect rect, PyramidDescriptor* b, int64_t dx, int64_t dy,
                      int64_t level) {
    // Both pyramids must have four bytes per pixel. The destination offset uses the unclipped
    // rect.left and rect.top, so clipped pixels keep their places.
    if (!LevelHasPixels(a, level) || !LevelHasPixels(b, level) || a->bytesPerPixel != 4 || b->bytesPerPixel != 4) return;
    const VRect r = ClipRectToLevel(a, level, rect);
    for (int64_t y = r.top; y < r.bottom; ++y)
        for (int64_t x = r.left; x < r.right; ++x)
            set_pyramid_sample_point4_raw(dx + x - rect.left, dy + y - rect.top, b, level,
                                          get_pyramid_sample_point4_raw(x, y, a, level));
}

void CopyPartOfAtoB(const PyramidDescriptor* a, VRect rect, PyramidDescriptor* b, int64_t dx, int64_t dy,
                    int64_t level) {
    if (!LevelHasPixels(a, level) || !LevelHasPixels(b, level)) return;
    // rect is clipped to A's level only; writes past B are dropped in CopyPixelInKind.
    const VRect r = ClipRectToLevel(a, level, rect);
    for (int64_t y = r.top; y < r.bottom; ++y)
        for (int64_t x = r.left; x < r.right; ++x)
            CopyPixelInKind(a, level, x, y, b, level, dx + x - rect.left, dy + y - rect.top);
}

void CopyPartOfAtoBSpun(const PyramidDescriptor* a, VRect rect, PyramidDescriptor* b, int64_t dx, int64_t dy,
                        int64_t level, float cosine, float sine) {
    if (!LevelHasPixels(a, level) || !LevelHasPixels(b, level) || IsEmpty(rect)) return;
    // Every pixel of rect is visited unclipped. Only pixels B cannot take are skipped, and A is
    // sampled at fraction 0 of the given level.
    for (int64_t j = 0; j < Height(rect); ++j)
        for (int64_t i = 0; i < Width(rect); ++i) {
            if (!pyr_writable(b, level, dx + i, dy + j, 1)) continue;
            // Unit positions centred on 0, turned by (cos, sin) and moved back. At 90° (cos 0, sin
            // 1), the point (0.75, 0.5) samples (0.5, 0.75).
            const float u = PixelToUnitX(a, level, static_cast<float>(rect.left + i)) - 0.5f;
            const float v = PixelToUnitY(a, level, static_cast<float>(rect.top + j)) - 0.5f;
            float c[4];
            get_unitarycoord_unitary_color(a, level, 0.0f, u * cosine - v * sine + 0.5f,
                                           u * sine + v * cosine + 0.5f, c);
            set_intcoord_unitary_color(dx + i, dy + j, b, level, c);
        }
}

void CopyPartOfAtoBSpun2(const PyramidDescriptor* a, PyramidDescriptor* b, VRect rect, int64_t level, float cosine,
                         float sine) {
    if (!LevelHasPixels(a, 0) || !LevelHasPixels(b, level)) return;
    int64_t L;
    float f;
    // The level of detail comes from A's level-0 width against B's level width, with bias 0.2.
    LevelOfDetail(a, static_cast<double>(a->width[0]) / static_cast<double>(b->width[level]), 0.2f, &L, &f);
    const VRect r = ClipRectToLevel(b, level, rect);
    for (int64_t y = r.top; y < r.bottom; ++y)
        for (int64_t x = r.left; x < r.right; ++x) {
            const float u = PixelToUnitX(b, level, static_cast<float>(x)) - 0.5f;
            const float v = PixelToUnitY(b, level, static_cast<float>(y)) - 0.5f;
            float c[4];
            get_unitarycoord_unitary_color(a, L, f, u * cosine - v * sine + 0.5f, u * sine + v * cosine + 0.5f, c);
            // All four channels, colour included, are held to 0..1.
            for (float& k : c) k = Clamp(k, 0.0f, 1.0f);
            set_intcoord_unitary_color(x, y, b, level, c);
        }
}

void FillAWithBPanned(PyramidDescriptor* a, const PyramidDescriptor* b, int64_t dx, int64_t dy) {
    if (!LevelHasPixels(a, 0) || !LevelHasPixels(b, 0)) return;
    // Source indices wrap modulo B's size, so B repeats. With bw = 100 and dx = 30, x = 80 reads
    // column 10.
    const int64_t bw = b->width[0], bh = b->height[0];
    for (int64_t y = 0; y < a->height[0]; ++y)
        for (int64_t x = 0; x < a->width[0]; ++x)
            CopyPixelInKind(b, 0, (x + dx) % bw, (y + dy) % bh, a, 0, x, y);
}
