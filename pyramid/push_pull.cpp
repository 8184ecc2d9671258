/*
 * Fills transparent pixels of a pyramid with colour taken from opaque ones. CongealLevel closes
 * small holes inside a level from alpha-weighted 4-neighbour averages, then snaps every alpha to 0
 * or 1. PushPaintLevelAbove rebuilds level + 1 as alpha-weighted 2 x 2 averages. PullPaintLevel
 * gives each pixel still at or below the hole alpha the colour sampled from level + 1 at the same
 * unit position. paint_pushpull_of_pyramid_above runs congeal and push upward and then pull
 * downward, so each pull reads a level that is already filled.
 */
#include "pyramid/push_pull.h"

#include "pyramid/level_rects.h"
#include "pyramid/pixels.h"
#include "pyramid/sampling.h"

namespace {

// Alpha alone, in the kind's own width, so that the colour of a pixel that
// is only made opaque or transparent is not converted at all.
void SetUnitAlpha(int64_t x, int64_t y, PyramidDescriptor* pyr, int64_t L, float a) {
    // Only the alpha component changes; the colour components go back in their stored width,
    // untouched by any unitary conversion. For the integer kinds any a above 0 becomes full alpha
    // (255, or the 16-bit full scale 32768), so a fractional a survives only in the float kind.
    switch (pyr->kind) {
        case kPyrColour8: alpha_set_pyramid_sample_point4(x, y, pyr, L, a > 0.0f ? 255 : 0); return;
        case kPyrColour16: {
            uint16_t v[4];
            pyr_read_components(x, y, pyr, L, v);
            v[3] = a > 0.0f ? 32768 : 0;
            pyr_write_components(x, y, pyr, L, v);
            return;
        }
        case kPyrColourFloat: {
            float v[4];
            pyr_read_components(x, y, pyr, L, v);
            v[3] = a;
            pyr_write_components(x, y, pyr, L, v);
            return;
        }
        default: return;   // grey kinds have no alpha: they read as opaque
    }
}

// Row by row; a stop asked ends the level before its next row.
template <class F>
void ForEachPixel(const PyramidDescriptor* pyr, int64_t L, bool (*stop)(), F f) {
    for (int64_t y = 0; y < pyr->height[L] && !(stop && stop()); ++y)
        for (int64_t x = 0; x < pyr->width[L]; ++x) f(x, y);
}

// Alpha of a pixel as the fill sees it: tiny alphas are none.
inline float FillAlpha(float a) { return a < kPushPullZeroAlpha ? 0.0f : a; }

}  // namespace

void CongealLevel(PyramidDescriptor* pyr, int64_t level, int64_t passes, bool (*stop)()) {
    if (passes < 1 || !LevelHasPixels(pyr, level) || pyr->width[level] < 1 || pyr->height[level] < 1) return;
    ForEachPixel(pyr, level, stop, [&](int64_t x, int64_t y) {
        float c[4];
        get_intcoord_unitary_color(x, y, pyr, level, c);
        // Alphas strictly between 0 and kPushPullZeroAlpha are cleared first, so the passes below
        // treat these near-transparent pixels as holes and overwrite their colour.
        if (c[3] < kPushPullZeroAlpha && c[3] != 0.0f) SetUnitAlpha(x, y, pyr, level, 0.0f);
    });
    static const int64_t kNeighbours[4][2] = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}};
    for (int64_t pass = 0; pass < passes; ++pass)
        for (int64_t k = 0; k < 2; ++k)
            for (int64_t y = 0; y < pyr->height[level] && !(stop && stop()); ++y)
                for (int64_t x = (y + k) & 1; x < pyr->width[level]; x += 2) {
                    float c[4];
                    get_intcoord_unitary_color(x, y, pyr, level, c);
                    if (c[3] != 0.0f) continue;
                    float sum[3] = {0.0f, 0.0f, 0.0f}, W = 0.0f;
                    for (const auto& n : kNeighbours) {
                        float m[4];
                        get_intcoord_unitary_color(x + n[0], y + n[1], pyr, level, m);
                        for (int i = 0; i < 3; ++i) sum[i] += m[3] * m[i];
                        W += m[3];
                    }
                    // The negated test also leaves the pixel a hole when the total is NaN.
                    // Example: one neighbour at alpha 0.03 gives W = 0.03, below 2/63 (about
                    // 0.0317), so the pixel waits for a later pass; one opaque neighbour fills it
                    // with that neighbour's colour.
                    if (!(W > kPushPullEnoughAlpha)) continue;
                    const float filled[4] = {sum[0] / W, sum[1] / W, sum[2] / W, 1.0f};
                    set_intcoord_unitary_color(x, y, pyr, level, filled);
                }
    ForEachPixel(pyr, level, stop, [&](int64_t x, int64_t y) {
        float c[4];
        get_intcoord_unitary_color(x, y, pyr, level, c);
        // Afterwards every alpha read back is 0 or 1: holes stay 0, and every other pixel becomes
        // fully opaque with its colour unchanged.
        const float a = c[3] == 0.0f ? 0.0f : 1.0f;
        if (c[3] != a) SetUnitAlpha(x, y, pyr, level, a);
    });
}

void PushPaintLevelAbove(PyramidDescriptor* pyr, int64_t level, bool (*stop)()) {
    if (!LevelHasPixels(pyr, level) || level + 1 > pyr->topLevel) return;
    const int64_t up = level + 1;
    ForEachPixel(pyr, up, stop, [&](int64_t x, int64_t y) {
        float sum[3] = {0.0f, 0.0f, 0.0f}, W = 0.0f;
        for (int64_t q = 0; q < 4; ++q) {
            float c[4];
            get_intcoord_unitary_color(2 * x + (q & 1), 2 * y + (q >> 1), pyr, level, c);
            const float a = FillAlpha(c[3]);
            for (int i = 0; i < 3; ++i) sum[i] += a * c[i];
            W += a;
        }
        // Example: an opaque red (1, 0, 0) and an opaque white (1, 1, 1) over two holes give W = 2
        // and (1, 0.5, 0.5) at alpha 1. Four holes give black at alpha 0, which the pull later
        // fills.
        const float out[4] = {W > 0.0f ? sum[0] / W : 0.0f, W > 0.0f ? sum[1] / W : 0.0f,
                              W > 0.0f ? sum[2] / W : 0.0f, W > 0.0f ? 1.0f : 0.0f};
        set_intcoord_unitary_color(x, y, pyr, up, out);
    });
}

void PullPaintLevel(PyramidDescriptor* pyr, int64_t level, bool (*stop)()) {
    if (!LevelHasPixels(pyr, level) || level + 1 > pyr->topLevel) return;
    const int64_t up = level + 1;
    const bool unitKind = pyr->kind == kPyrGrey8 || pyr->kind == kPyrGrey16 || pyr->kind == kPyrColour8 ||
                          pyr->kind == kPyrColour16;
    const float colourMax = unitKind ? 1.0f : 65535.0f;
    ForEachPixel(pyr, level, stop, [&](int64_t x, int64_t y) {
        float c[4];
        get_intcoord_unitary_color(x, y, pyr, level, c);
        // Pixels above 0.02 alpha keep their colour and are only made opaque; all others are
        // replaced, even those whose small alpha the push ignored.
        if (c[3] > kPushPullHoleAlpha) {
            if (c[3] != 1.0f) SetUnitAlpha(x, y, pyr, level, 1.0f);
            return;
        }
        // Level + 1 is read directly, also when it is the top level, which
        // the blending samplers never reach, at the place of this pixel's
        // centre.
        const float u = PixelToUnitX(pyr, level, static_cast<float>(x));
        const float v = PixelToUnitY(pyr, level, static_cast<float>(y));
        float s[4];
        gauss_pyramid_sampleColor(pyr, up, UnitToPixelX(pyr, up, u), UnitToPixelY(pyr, up, v), s);
        float out[4];
        for (int i = 0; i < 3; ++i) {
            // The sample is scaled by invFullScale and clamped to 0..colourMax; for example, k =
            // -0.2 becomes 0, and k = 1.3 becomes 1 on an integer kind.
            const float k = s[i] * pyr->invFullScale;
            out[i] = k > 0.0f ? (k < colourMax ? k : colourMax) : 0.0f;
        }
        out[3] = 1.0f;
        set_intcoord_unitary_color(x, y, pyr, level, out);
    });
}

bool paint_pushpull_of_pyramid_above(PyramidDescriptor* pyr, int64_t passes, bool (*stop)()) {
    if (!pyr || !pyr->tiles || pyr->topLevel < 1) return true;
    const auto stopped = [stop] { return stop && stop(); };
    for (int64_t L = 0; L < pyr->topLevel; ++L) {
        CongealLevel(pyr, L, passes, stop);
        if (stopped()) return false;
        PushPaintLevelAbove(pyr, L, stop);
        if (stopped()) return false;
    }
    // The downward order is needed because level L pulls from L + 1, which the previous iteration
    // has already filled.
    for (int64_t L = pyr->topLevel - 1; L >= 0; --L) {
        PullPaintLevel(pyr, L, stop);
        if (stopped()) return false;
    }
    return true;
}
