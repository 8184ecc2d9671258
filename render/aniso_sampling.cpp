#include "render/aniso_sampling.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/cpu_features.h"
#include "records/vort.h"
#include "pyramid/overhang.h"
#include "pyramid/pixels.h"
#include "pyramid/pyramid.h"
#include "pyramid/sampling.h"
#include "records/data.h"
#include "records/plugin_globals.h"
#include "records/work_area.h"
#include "render/aniso_sampling_steps.h"

using namespace aniso_steps;

namespace {

inline void Transparent(float out[4]) { out[0] = out[1] = out[2] = out[3] = 0.0f; }

// Bilinear at level 0. A position within 1/256 pixel of a pixel's centre
// along an axis takes that pixel's value on that axis exactly: unit
// positions in single precision miss the centres by some 1e-5 pixel, which
// at 16 bits over a sharp edge is a level or two. Corners beyond the picture
// go through the pyramid's own wrapped sampler and its overhang rule.
void BilinearLevel0(const PyramidDescriptor* pyr, float u, float v, float out[4]) {
    const float X = u * pyr->unitScaleX[0] - 0.5f, Y = v * pyr->unitScaleY[0] - 0.5f;
    if (!(std::fabs(X) < 1e9f) || !(std::fabs(Y) < 1e9f)) {
        get_unit_ramped_wrapped_pyramid_sample_point(pyr, 0, u, v, out);
        return;
    }
    float fx = X - std::floor(X), fy = Y - std::floor(Y);
    const bool snapX = fx < kCentreSnap || fx > 1.0f - kCentreSnap;
    const bool snapY = fy < kCentreSnap || fy > 1.0f - kCentreSnap;
    if (!snapX && !snapY) {
        get_unit_ramped_wrapped_pyramid_sample_point(pyr, 0, u, v, out);
        return;
    }
    int64_t i = int64_t(std::floor(X)), j = int64_t(std::floor(Y));
    if (fx < kCentreSnap) fx = 0.0f;
    else if (fx > 1.0f - kCentreSnap) fx = 0.0f, ++i;
    if (fy < kCentreSnap) fy = 0.0f;
    else if (fy > 1.0f - kCentreSnap) fy = 0.0f, ++j;
    const int64_t i1 = fx > 0.0f ? i + 1 : i, j1 = fy > 0.0f ? j + 1 : j;
    if (i < 0 || j < 0 || i1 >= pyr->width[0] || j1 >= pyr->height[0]) {
        get_unit_ramped_wrapped_pyramid_sample_point(pyr, 0, u, v, out);
        return;
    }
    // An 8-bit block inside one tile, straight from it: the same blends, a
    // fraction of 0 leaving its pixel's value as it is.
    if (bilinear_colour8_block(pyr, 0, i, j, fx, fy, out)) return;
    float c[4][4];
    get_intcoord_unitary_color(i, j, pyr, 0, c[0]);
    if (fx == 0.0f && fy == 0.0f) {
        std::memcpy(out, c[0], sizeof(c[0]));
        return;
    }
    get_intcoord_unitary_color(i1, j, pyr, 0, c[1]);
    get_intcoord_unitary_color(i, j1, pyr, 0, c[2]);
    get_intcoord_unitary_color(i1, j1, pyr, 0, c[3]);
    for (int k = 0; k < 4; ++k) {
        const float top = c[0][k] + fx * (c[1][k] - c[0][k]);
        const float bottom = c[2][k] + fx * (c[3][k] - c[2][k]);
        out[k] = top + fy * (bottom - top);
    }
}


// Level 0 of an 8-bit colour pyramid whose 2 x 2 blocks the sampler reads
// straight from its tiles; false when the pyramid is not one that
// bilinear_colour8_block reads.
bool OpenLevel0Blocks(const PyramidDescriptor* pyr, Level0Blocks* b) {
    if (pyr->kind != kPyrColour8 || pyr->bytesPerPixel != 4 || !pyr_accessible(pyr, 0, 4)) return false;
    b->tiles = pyr->tiles + pyr->firstTile[0];
    b->tilesPerRow = pyr->tilesPerRow[0];
    b->maxX = pyr->maxX[0];
    b->maxY = pyr->maxY[0];
    b->scaleX = pyr->unitScaleX[0];
    b->scaleY = pyr->unitScaleY[0];
    b->scale = pyr->invFullScale;
    // Taps checks its indices in 32 bits.
    return b->maxX < (int64_t(1) << 30) && b->maxY < (int64_t(1) << 30);
}


// The filtered sample between level L and the next at fraction f, as a unit
// colour. Without minification (level 0) the sample is bilinear, so a
// position at a pixel's centre gives that pixel exactly and a render at the
// input's own scale reproduces it; smaller levels use the pyramid's kernel.
void FilteredSample(const PyramidDescriptor* pyr, int64_t L, float f, float u, float v, float out[4]) {
    if (L > 0) {
        SmallerLevelsSample(pyr, L, f, u, v, out);
        return;
    }
    if (!Level0Inside(pyr, u, v, out)) BilinearLevel0(pyr, u, v, out);
    if (f > 0.0f) MixInLevelOne(pyr, f, u, v, out);
}

inline void NearestTexel(const PyramidDescriptor* pyr, int64_t L, float u, float v, float out[4]) {
    const int64_t x = std::clamp<int64_t>(int64_t(u * float(pyr->width[L]) - 0.5f), 0, pyr->width[L] - 1);
    const int64_t y = std::clamp<int64_t>(int64_t(v * float(pyr->height[L]) - 0.5f), 0, pyr->height[L] - 1);
    get_intcoord_unitary_color(x, y, pyr, L, out);
}



}  // namespace

void aniso_steps::PlainSample(const PyramidDescriptor* pyr, float level, float u, float v, float out[4]) {
    const int64_t rule = OverhangizeCoordinates2016(&u, &v, &level, pyr->overhangMode, pyr);
    if ((rule & kOverhangMoved) && (rule & kOverhangTransparent)) {
        Transparent(out);
        return;
    }
    level = std::clamp(level, 0.0f, float(UsableTopLevel(pyr)));
    const int64_t L = int64_t(level);
    float f = level - float(L);
    if (L >= UsableTopLevel(pyr)) f = 0.0f;
    FilteredSample(pyr, L, f, u, v, out);
}

bool OverhangizePDs(float pd[4], const PyramidDescriptor* pyr) {
    return FitFootprint(pd, pyr->overhangMode, float(pyr->width[0]), float(pyr->height[0]));
}

void PrepareFootprintSampler(FootprintSampler* f, const PyramidDescriptor* pyr, float flag) {
    f->pyr = pyr;
    f->flag = flag;
    f->shrink = 1.0f - 0.5f * std::max(flag, 0.0f);
    f->width = float(pyr->width[0]);
    f->height = float(pyr->height[0]);
    f->blocks = OpenLevel0Blocks(pyr, &f->level0);
    f->wide = ProcessorHasWideLanes();
}

void get_sharpened_color(const PyramidDescriptor* pyr, int64_t level, float out[4], float fraction, float u, float v,
                         float flag) {
    float lv = float(level) + fraction;
    const int64_t rule = OverhangizeCoordinates2016(&u, &v, &lv, pyr->overhangMode, pyr);
    if ((rule & kOverhangMoved) && (rule & kOverhangTransparent)) {
        Transparent(out);
        return;
    }
    const int64_t top = UsableTopLevel(pyr);
    lv = std::clamp(lv, 0.0f, float(top));
    const int64_t L = int64_t(lv);
    if (flag == -1.0f && L == 0) {
        NearestTexel(pyr, 0, u, v, out);
        return;
    }
    const float f = L >= top ? 0.0f : lv - float(L);
    FilteredSample(pyr, L, f, u, v, out);
}

void FillDitherThresholds(uint8_t table[256]) {
    // Doubling step: each quadrant of the larger matrix is 4 M plus 0, 2, 3, 1
    // (top left, top right, bottom left, bottom right).
    uint8_t m[kDitherSide][kDitherSide] = {{0}};
    for (int n = 1; n < kDitherSide; n *= 2)
        for (int y = n - 1; y >= 0; --y)
            for (int x = n - 1; x >= 0; --x) {
                const uint8_t b = uint8_t(4 * m[y][x]);
                m[y][x] = b;
                m[y][x + n] = uint8_t(b + 2);
                m[y + n][x] = uint8_t(b + 3);
                m[y + n][x + n] = uint8_t(b + 1);
            }
    std::memcpy(table, m, 256);
}

void MajorAxisDirection(float Ka, float Kb, float Kc, float* sinTheta, float* cosTheta) {
    MajorAxisOf(Ka, Kb, Kc, sinTheta, cosTheta);
}

float ResolvedLevelHint(vort* hints) {
    if (hints->levelHintDeferred) {
        hints->levelHint = std::log2(hints->levelHintMinor);
        hints->levelHintDeferred = 0;
    }
    return hints->levelHint;
}

namespace {

#if defined(VORNESK_WIDE_LANES)
// The same steps for a processor with 256-bit lanes, which does them in
// fewer instructions: the same IEEE operations in the same order.
[[gnu::target("avx2")]] int SampleFootprintWide(const FootprintSampler& f, float pd[4], float out[4], vort* hints,
                                                float u, float v) {
    return SampleFootprintCode<true>(f, pd, kFootprintComplete, out, hints, u, v);
}
#endif

[[gnu::noinline]] int SampleFootprintNarrow(const FootprintSampler& f, float pd[4], float out[4], vort* hints, float u,
                                            float v) {
    return SampleFootprintCode<false>(f, pd, kFootprintComplete, out, hints, u, v);
}

}  // namespace

int SampleAnisotropicallyColorCore_unitary(float pd[4], int code, const PyramidDescriptor* pyr, float out[4],
                                           vort* hints, float u, float v, float flag) {
    FootprintSampler f;
    PrepareFootprintSampler(&f, pyr, flag);
    return SampleFootprintCode<false>(f, pd, code, out, hints, u, v);
}

int SampleFootprint(const FootprintSampler& f, float pd[4], float out[4], vort* hints, float u, float v) {
#if defined(VORNESK_WIDE_LANES)
    if (f.wide) return SampleFootprintWide(f, pd, out, hints, u, v);
#endif
    return SampleFootprintNarrow(f, pd, out, hints, u, v);
}

namespace {

int FootprintFrom(float pd[4], float ul, float vl, float ut, float vt, float uc, float vc) {
    const bool noLeft = ul == -1.0f, noUpper = ut == -1.0f;
    pd[0] = uc - ul;
    pd[1] = vc - vl;
    pd[2] = uc - ut;
    pd[3] = vc - vt;
    if (noLeft && !noUpper) pd[0] = pd[2], pd[1] = pd[3];
    if (noUpper && !noLeft) pd[2] = pd[0], pd[3] = pd[1];
    return (noLeft ? kFootprintNoLeft : 0) | (noUpper ? kFootprintNoUpper : 0);
}

}  // namespace

int SampleAnisotropicallyColor_Centered_unitary(const PyramidDescriptor* pyr, float out[4], vort* hints, float flag,
                                                float ul, float vl, float ut, float vt, float uc, float vc, float u,
                                                float v) {
    float pd[4];
    const int code = FootprintFrom(pd, ul, vl, ut, vt, uc, vc);
    return SampleAnisotropicallyColorCore_unitary(pd, code, pyr, out, hints, u, v, flag);
}

void SampleUglyColorCore_core(float pd[4], int code, const PyramidDescriptor* pyr, float out[4], vort* hints, float u,
                              float v) {
    float level = 0.0f;
    const int64_t rule = OverhangizeCoordinates2016(&u, &v, &level, pyr->overhangMode, pyr);
    if ((rule & kOverhangMoved) && (rule & kOverhangTransparent)) {
        Transparent(out);
        return;
    }
    if (code == kFootprintNeither || (hints && hints->stateSamplerFlag)) {
        level = hints ? ResolvedLevelHint(hints) : 0.0f;
    } else {
        OverhangizePDs(pd, pyr);
        const float x = 0.5f * (std::max(std::fabs(pd[0]), std::fabs(pd[1])) + std::max(std::fabs(pd[2]), std::fabs(pd[3])));
        level = x <= 1.0f ? 0.0f : std::log2(x);
    }
    const int64_t L = int64_t(std::clamp(level, 0.0f, float(UsableTopLevel(pyr))));
    if (L > 0) pyr_want_smaller_levels(pyr);
    NearestTexel(pyr, L, u, v, out);
}

void SampleUglyColor_Centered_unitary(const PyramidDescriptor* pyr, float out[4], vort* hints, float ul, float vl,
                                      float ut, float vt, float uc, float vc, float u, float v) {
    float pd[4];
    const int code = FootprintFrom(pd, ul, vl, ut, vt, uc, vc);
    SampleUglyColorCore_core(pd, code, pyr, out, hints, u, v);
}
