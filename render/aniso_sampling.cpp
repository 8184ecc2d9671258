/*
 * Samples the input pyramid for output pixels in three ways: filtered samples between two levels,
 * cheap nearest-texel or dithered samples, and anisotropic averages along a footprint's major
 * axis. PlainSample and get_sharpened_color first apply the overhang rule and clamp the level to
 * UsableTopLevel. They then go through FilteredSample, which blends bilinearly at level 0 (the
 * tile fast path first, then BilinearLevel0) and mixes in level 1, or uses the pyramid's kernel
 * above level 0. A FootprintSampler is prepared once per pyramid and flag, and SampleFootprint
 * passes it to the wide or narrow instantiation of SampleFootprintCode depending on the processor.
 * FootprintShapesOfLanes works out four footprints' shapes side by side with the same operations
 * as the scalar steps.
 */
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

// Transparent black, the result wherever the overhang rule moved the position under a transparent
// rule.
inline void Transparent(float out[4]) { out[0] = out[1] = out[2] = out[3] = 0.0f; }

// Bilinear at level 0. A position within 1/256 pixel of a pixel's centre
// along an axis takes that pixel's value on that axis exactly: unit
// positions in single precision miss the centres by some 1e-5 pixel, which
// at 16 bits over a sharp edge is a level or two. Corners beyond the picture
// go through the pyramid's own wrapped sampler and its overhang rule.
void BilinearLevel0(const PyramidDescriptor* pyr, float u, float v, float out[4]) {
    // Subtracting 0.5 puts pixel centres at whole numbers: with a scale of 4, u = 0.375 gives X =
    // 1.0, the centre of pixel 1.
    const float X = u * pyr->unitScaleX[0] - 0.5f, Y = v * pyr->unitScaleY[0] - 0.5f;
    // NaN fails both comparisons, so non-finite and huge positions leave here, which keeps the
    // int64 conversions below in range.
    if (!(std::fabs(X) < 1e9f) || !(std::fabs(Y) < 1e9f)) {
        get_unit_ramped_wrapped_pyramid_sample_point(pyr, 0, u, v, out);
        return;
    }
    float fx = X - std::floor(X), fy = Y - std::floor(Y);
    const bool snapX = fx < kCentreSnap || fx > 1.0f - kCentreSnap;
    const bool snapY = fy < kCentreSnap || fy > 1.0f - kCentreSnap;
    // Off-centre on both axes, the wrapped sampler's ordinary blend is already what is wanted.
    if (!snapX && !snapY) {
        get_unit_ramped_wrapped_pyramid_sample_point(pyr, 0, u, v, out);
        return;
    }
    // Example: X = 2.998 gives fx = 0.998 > 1 - 1/256, so fx becomes 0 and i becomes 3, and the
    // value on that axis is exactly pixel 3's.
    int64_t i = int64_t(std::floor(X)), j = int64_t(std::floor(Y));
    if (fx < kCentreSnap) fx = 0.0f;
    else if (fx > 1.0f - kCentreSnap) fx = 0.0f, ++i;
    if (fy < kCentreSnap) fy = 0.0f;
    else if (fy > 1.0f - kCentreSnap) fy = 0.0f, ++j;
    // A snapped axis needs no second pixel, so only the pixels actually blended must lie inside
    // the level.
    const int64_t i1 = fx > 0.0f ? i + 1 : i, j1 = fy > 0.0f ? j + 1 : j;
    // If any pixel the blend needs is outside level 0, the wrapped sampler applies the overhang
    // rule instead.
    if (i < 0 || j < 0 || i1 >= pyr->width[0] || j1 >= pyr->height[0]) {
        get_unit_ramped_wrapped_pyramid_sample_point(pyr, 0, u, v, out);
        return;
    }
    // An 8-bit block inside one tile, straight from it: the same blends, a
    // fraction of 0 leaving its pixel's value as it is.
    if (bilinear_colour8_block(pyr, 0, i, j, fx, fy, out)) return;
    float c[4][4];
    get_intcoord_unitary_color(i, j, pyr, 0, c[0]);
    // Both axes snapped: the single pixel is copied, with no blend arithmetic to round it.
    if (fx == 0.0f && fy == 0.0f) {
        std::memcpy(out, c[0], sizeof(c[0]));
        return;
    }
    get_intcoord_unitary_color(i1, j, pyr, 0, c[1]);
    get_intcoord_unitary_color(i, j1, pyr, 0, c[2]);
    get_intcoord_unitary_color(i1, j1, pyr, 0, c[3]);
    // Blends across, then down; a fraction of 0 leaves the left or top value unchanged, since 0
    // times a finite difference adds nothing.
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
    // Only 4-byte 8-bit colour pyramids whose level 0 is accessible qualify.
    if (pyr->kind != kPyrColour8 || pyr->bytesPerPixel != 4 || !pyr_accessible(pyr, 0, 4)) return false;
    // Copies level 0's tile table, bounds and scales into b, which Level0Colour8 reads for each
    // tap.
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
    // Above level 0, the kernel sample handles both the level and the blend to the next one.
    if (L > 0) {
        SmallerLevelsSample(pyr, L, f, u, v, out);
        return;
    }
    // Level0Inside writes nothing when it returns false, so BilinearLevel0 then fills out from
    // scratch.
    if (!Level0Inside(pyr, u, v, out)) BilinearLevel0(pyr, u, v, out);
    // A positive fraction blends level 1's kernel sample into the level-0 colour.
    if (f > 0.0f) MixInLevelOne(pyr, f, u, v, out);
}

inline void NearestTexel(const PyramidDescriptor* pyr, int64_t L, float u, float v, float out[4]) {
    // Clamped to the level's edges, so a position outside the picture reads a border texel.
    const int64_t x = std::clamp<int64_t>(int64_t(u * float(pyr->width[L]) - 0.5f), 0, pyr->width[L] - 1);
    const int64_t y = std::clamp<int64_t>(int64_t(v * float(pyr->height[L]) - 0.5f), 0, pyr->height[L] - 1);
    get_intcoord_unitary_color(x, y, pyr, L, out);
}



}  // namespace

void aniso_steps::PlainSample(const PyramidDescriptor* pyr, float level, float u, float v, float out[4]) {
    // The rule may move u and v and may change the level.
    const int64_t rule = OverhangizeCoordinates2016(&u, &v, &level, pyr->overhangMode, pyr);
    if ((rule & kOverhangMoved) && (rule & kOverhangTransparent)) {
        Transparent(out);
        return;
    }
    // Example: with a top level of 3, level 5.7 clamps to 3, giving L = 3 and f = 0; level 2.25
    // gives L = 2 and f = 0.25.
    level = std::clamp(level, 0.0f, float(UsableTopLevel(pyr)));
    const int64_t L = int64_t(level);
    float f = level - float(L);
    // At the top level there is no next level to blend with, so the fraction is dropped.
    if (L >= UsableTopLevel(pyr)) f = 0.0f;
    FilteredSample(pyr, L, f, u, v, out);
}

bool OverhangizePDs(float pd[4], const PyramidDescriptor* pyr) {
    // Returns FitFootprint's too-large flag; pd comes back in level-0 pixels.
    return FitFootprint(pd, pyr->overhangMode, float(pyr->width[0]), float(pyr->height[0]));
}

namespace {

// All the sampler reads but level 1's kernel record, which only the sampler
// in 256-bit lanes reads: for a sampler prepared for each footprint.
void PrepareNarrowFootprintSampler(FootprintSampler* f, const PyramidDescriptor* pyr, float flag) {
    f->pyr = pyr;
    f->flag = flag;
    // Example: flag 1 gives 0.5, and flag 0 or -1 gives 1, because negative flags are treated as
    // 0.
    f->shrink = 1.0f - 0.5f * std::max(flag, 0.0f);
    f->width = float(pyr->width[0]);
    f->height = float(pyr->height[0]);
    f->blocks = OpenLevel0Blocks(pyr, &f->level0);
    // Chosen once here; SampleFootprint branches on it for every footprint.
    f->wide = ProcessorHasWideLanes();
    // The narrow preparation never reads level 1's tiles, so samplers built only by it always take
    // the general level-1 sample.
    f->level1Ready = false;
}

}  // namespace

void PrepareFootprintSampler(FootprintSampler* f, const PyramidDescriptor* pyr, float flag) {
    PrepareNarrowFootprintSampler(f, pyr, flag);
    // Level 1 is read from its tiles only for a pyramid without cube faces and only when
    // PrepareKernelLevel8 succeeds.
    f->level1Ready = !pyr->cubeFaces && PrepareKernelLevel8(pyr, 1, &f->level1);
}

void get_sharpened_color(const PyramidDescriptor* pyr, int64_t level, float out[4], float fraction, float u, float v,
                         float flag) {
    // The level and fraction are combined so the overhang rule can adjust the level before it is
    // split again.
    float lv = float(level) + fraction;
    const int64_t rule = OverhangizeCoordinates2016(&u, &v, &lv, pyr->overhangMode, pyr);
    if ((rule & kOverhangMoved) && (rule & kOverhangTransparent)) {
        Transparent(out);
        return;
    }
    const int64_t top = UsableTopLevel(pyr);
    lv = std::clamp(lv, 0.0f, float(top));
    const int64_t L = int64_t(lv);
    // Flag -1 at level 0 reads the nearest texel at the position the overhang rule left.
    if (flag == -1.0f && L == 0) {
        NearestTexel(pyr, 0, u, v, out);
        return;
    }
    // Drops the fraction at the top level, as PlainSample does.
    const float f = L >= top ? 0.0f : lv - float(L);
    FilteredSample(pyr, L, f, u, v, out);
}

void FillDitherThresholds(uint8_t table[256]) {
    // Doubling step: each quadrant of the larger matrix is 4 M plus 0, 2, 3, 1
    // (top left, top right, bottom left, bottom right).
    uint8_t m[kDitherSide][kDitherSide] = {{0}};
    // n takes the values 1, 2, 4 and 8: four doublings from the 1 x 1 zero to 16 x 16. After n = 1
    // the corner is 0 2 / 3 1; after n = 2 the first row starts 0 8 2 10. The last doubling gives
    // at most 4 * 63 + 3 = 255, so the values fit in uint8_t.
    for (int n = 1; n < kDitherSide; n *= 2)
        for (int y = n - 1; y >= 0; --y)
            for (int x = n - 1; x >= 0; --x) {
                const uint8_t b = uint8_t(4 * m[y][x]);
                m[y][x] = b;
                m[y][x + n] = uint8_t(b + 2);
                m[y + n][x] = uint8_t(b + 3);
                m[y + n][x + n] = uint8_t(b + 1);
            }
    // The matrix is row-major, so entry (row, column) ends up at row * 16 + column.
    std::memcpy(table, m, 256);
}

const uint8_t* DitherThresholds() {
    // Uses the work area's table only when gData's storage carries the work-area magic; otherwise
    // a function-local static, built once on first use.
    if (gData && gData->storage && gData->storage->magic == kWorkAreaMagic) return gData->storage->ditherThresholds;
    static const struct Own {
        uint8_t t[256];
        Own() { FillDitherThresholds(t); }
    } own;
    return own.t;
}

void get_inexpensive_color(const PyramidDescriptor* pyr, int64_t level, float out[4], int64_t row, float fraction,
                           float u, float v, float flag) {
    const int64_t top = UsableTopLevel(pyr);
    if (flag == -1.0f && level == 0) {
        NearestTexel(pyr, 0, u, v, out);
        return;
    }
    const float x = u * float(pyr->width[0]);
    // The input column at level 0; a non-finite or huge x takes column 0.
    const int64_t column = std::fabs(x) < 1e9f ? int64_t(std::floor(x)) : 0;
    // kDitherSide is a power of two, so the masks wrap row and column into the 16 x 16 tile,
    // negatives included.
    const uint8_t threshold = DitherThresholds()[(row & (kDitherSide - 1)) * kDitherSide + (column & (kDitherSide - 1))];
    // Example: fraction 0.3 against threshold 51 (0.2) takes level + 1, and against 128 (about
    // 0.502) keeps level, so across the tile about 30% of pixels read the next level.
    const int64_t L = std::clamp<int64_t>(fraction > float(threshold) / 255.0f ? level + 1 : level, 0, top);
    // Asked before any read above level 0.
    if (L > 0) pyr_want_smaller_levels(pyr);
    get_unit_ramped_wrapped_pyramid_sample_point(pyr, L, u, v, out);
}

void MajorAxisDirection(float Ka, float Kb, float Kc, float* sinTheta, float* cosTheta) {
    MajorAxisOf(Ka, Kb, Kc, sinTheta, cosTheta);
}

float ResolvedLevelHint(vort* hints) {
    // The anisotropic sampler stored only the minor axis; its logarithm is computed on the first
    // read and the flag cleared, so later reads return it directly.
    if (hints->levelHintDeferred) {
        hints->levelHint = std::log2(hints->levelHintMinor);
        hints->levelHintDeferred = 0;
    }
    return hints->levelHint;
}

#if defined(VORNESK_WIDE_LANES)
namespace {

// Large, lane by lane.
[[gnu::target("avx2")]] inline __m128 LargeLanes(__m128 d) {
    // Clearing the sign bit gives |d|; the not-less-or-equal compare is also true for NaN,
    // matching Large's !(|d| <= 0.5).
    return _mm_cmpnle_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), d), _mm_set1_ps(0.5f));
}

}  // namespace

[[gnu::target("avx2")]] void aniso_steps::FootprintShapesOfFour(const FootprintSampler& f, const float pd[4][4],
                                                                int largest, FourShapes* shapes) {
    __m128 dudx = _mm_loadu_ps(pd[0]), dvdx = _mm_loadu_ps(pd[1]), dudy = _mm_loadu_ps(pd[2]),
           dvdy = _mm_loadu_ps(pd[3]);
    // Each row of pd is one footprint; after the transpose each register holds one component of
    // all four footprints.
    _MM_TRANSPOSE4_PS(dudx, dvdx, dudy, dvdy);
    FootprintShapesOfLanes(f, dudx, dvdx, dudy, dvdy, largest, shapes);
}

// FootprintForm, MajorAxisOf, FootprintAxes and FootprintSteps, the
// footprints across the lanes.
[[gnu::target("avx2")]] void aniso_steps::FootprintShapesOfLanes(const FootprintSampler& f, __m128 dudx, __m128 dvdx,
                                                                 __m128 dudy, __m128 dvdy, int largest,
                                                                 FourShapes* shapes) {
    // PointFootprint.
    const __m128 sumSquares = _mm_add_ps(
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(dudx, dudx), _mm_mul_ps(dvdx, dvdx)), _mm_mul_ps(dudy, dudy)),
        _mm_mul_ps(dvdy, dvdy));
    shapes->point = _mm_movemask_ps(_mm_cmplt_ps(sumSquares, _mm_set1_ps(kPointFootprint)));
    // FitFootprint.
    __m128 large = _mm_setzero_ps();
    // FitFootprint's cases, lane by lane; the too-large lanes are gathered as a mask.
    switch (f.pyr->overhangMode) {
        case kOverhangClear: case kOverhangMirrorBlur: case kOverhangClamp:
            large = _mm_or_ps(_mm_or_ps(LargeLanes(dudx), LargeLanes(dvdx)), _mm_or_ps(LargeLanes(dudy), LargeLanes(dvdy)));
            break;
        case kOverhangWrapSides: case kOverhangOverThePole:
            dudx = WrapHalfLanes(dudx);
            dudy = WrapHalfLanes(dudy);
            large = _mm_or_ps(LargeLanes(dvdx), LargeLanes(dvdy));
            break;
        case kOverhangWrapBoth:
            dudx = WrapHalfLanes(dudx);
            dvdx = WrapHalfLanes(dvdx);
            dudy = WrapHalfLanes(dudy);
            dvdy = WrapHalfLanes(dvdy);
            break;
        default: break;
    }
    const __m128 W = _mm_set1_ps(f.width), H = _mm_set1_ps(f.height);
    dudx = _mm_mul_ps(dudx, W);
    dudy = _mm_mul_ps(dudy, W);
    dvdx = _mm_mul_ps(dvdx, H);
    dvdy = _mm_mul_ps(dvdy, H);
    // The quadratic form as in FootprintForm, with the same operations in the same order.
    const __m128 Ka = _mm_add_ps(_mm_mul_ps(dvdx, dvdx), _mm_mul_ps(dvdy, dvdy));
    const __m128 Kb =
        _mm_mul_ps(_mm_set1_ps(-2.0f), _mm_add_ps(_mm_mul_ps(dudx, dvdx), _mm_mul_ps(dudy, dvdy)));
    const __m128 Kc = _mm_add_ps(_mm_mul_ps(dudx, dudx), _mm_mul_ps(dudy, dudy));

    // FootprintAxes.
    const __m128 diff = _mm_sub_ps(Ka, Kc);
    const __m128 zero = _mm_setzero_ps(), halfOf = _mm_set1_ps(0.5f), shrink = _mm_set1_ps(f.shrink);
    const __m128 r = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(diff, diff), _mm_mul_ps(Kb, Kb)));
    const __m128 sum = _mm_add_ps(Ka, Kc);
    // FootprintAxes' eigenvalue roots, floored at 0, scaled by shrink, with the minor axis floored
    // at kMinorFloor.
    const __m128 major = _mm_mul_ps(_mm_sqrt_ps(_mm_max_ps(zero, _mm_mul_ps(halfOf, _mm_add_ps(sum, r)))), shrink);
    const __m128 minor = _mm_max_ps(_mm_set1_ps(kMinorFloor),
                                    _mm_mul_ps(shrink, _mm_sqrt_ps(_mm_max_ps(zero, _mm_mul_ps(halfOf, _mm_sub_ps(sum, r))))));
    const __m128 belowSnap = _mm_cmple_ps(minor, _mm_set1_ps(kSurelyBelowSnap));
    const __m128 R = _mm_div_ps(major, minor);
    _mm_store_ps(shapes->Ka, Ka), _mm_store_ps(shapes->Kb, Kb), _mm_store_ps(shapes->Kc, Kc);
    _mm_store_ps(shapes->major, major), _mm_store_ps(shapes->minor, minor), _mm_store_ps(shapes->R, R);
    shapes->tooLarge = _mm_movemask_ps(large);
    shapes->belowSnap = _mm_movemask_ps(belowSnap);
    // The footprints that take more than one sample, the sampler's test.
    const __m128 one = _mm_set1_ps(1.0f);
    // A lane takes taps unless R < 1.25 (or is NaN, which the not-greater-or-equal compare
    // catches), it is too large, or both axes are at most 1. Example: R = 3 with a major axis of 3
    // sets its bit.
    const int taps = ~_mm_movemask_ps(_mm_or_ps(
                         _mm_or_ps(_mm_cmpnge_ps(R, _mm_set1_ps(kSingleSampleRatio)), large),
                         _mm_and_ps(_mm_cmple_ps(major, one), _mm_cmple_ps(minor, one)))) & 15;
    // All lanes start known; below, only tap-taking lanes without a direction are cleared.
    shapes->known = 15;
    if (taps) {
        // MajorAxisOf in double.
        const __m256d D = _mm256_cvtps_pd(diff), B = _mm256_cvtps_pd(Kb);
        const __m256d hyp = _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(D, D), _mm256_mul_pd(B, B)));
        // No direction: hyp is zero or NaN (the unordered compare is true then) or infinite; such
        // lanes are left to the scalar MajorAxisOf and its atan2.
        const __m256d noDirection = _mm256_or_pd(_mm256_cmp_pd(hyp, _mm256_setzero_pd(), _CMP_NGT_UQ),
                                                 _mm256_cmp_pd(hyp, _mm256_set1_pd(HUGE_VAL), _CMP_NLT_UQ));
        const __m256d q = _mm256_div_pd(D, hyp), whole = _mm256_set1_pd(1.0);
        // Per lane, chooses between MajorAxisOf's two branches on D >= 0.
        const __m256d cosineLarger = _mm256_cmp_pd(D, _mm256_setzero_pd(), _CMP_GE_OQ);
        const __m256d signBit = _mm256_set1_pd(-0.0);
        const __m256d larger = _mm256_sqrt_pd(_mm256_mul_pd(
            _mm256_set1_pd(0.5), _mm256_blendv_pd(_mm256_sub_pd(whole, q), _mm256_add_pd(whole, q), cosineLarger)));
        // The numerator is B when D >= 0 (the sine takes B's sign from it) and |B| otherwise (the
        // cosine is never negative).
        const __m256d over = _mm256_blendv_pd(_mm256_andnot_pd(signBit, B), B, cosineLarger);
        const __m256d smaller = _mm256_div_pd(over, _mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(2.0), hyp), larger));
        // copysign(larger, B), the sine in the D < 0 branch.
        const __m256d signedLarger = _mm256_or_pd(_mm256_andnot_pd(signBit, larger), _mm256_and_pd(signBit, B));
        const __m128 sinTheta = _mm256_cvtpd_ps(_mm256_blendv_pd(signedLarger, smaller, cosineLarger));
        const __m128 cosTheta = _mm256_cvtpd_ps(_mm256_blendv_pd(smaller, larger, cosineLarger));

        // FootprintSteps.
        const __m128 two = _mm_cmplt_ps(R, _mm_set1_ps(kTwoSampleRatio));
        const __m128 rounded = _mm_add_ps(R, halfOf);
        const __m128i many = _mm_castps_si128(
            _mm_blendv_ps(_mm_castsi128_ps(_mm_set1_epi32(largest)),
                          _mm_castsi128_ps(_mm_max_epi32(_mm_cvttps_epi32(rounded), _mm_set1_epi32(2))),
                          _mm_cmplt_ps(rounded, _mm_set1_ps(float(largest)))));
        const __m128i n =
            _mm_castps_si128(_mm_blendv_ps(_mm_castsi128_ps(many), _mm_castsi128_ps(_mm_set1_epi32(2)), two));
        const __m128 w =
            _mm_blendv_ps(one, _mm_mul_ps(_mm_sub_ps(R, _mm_set1_ps(kSingleSampleRatio)), _mm_set1_ps(4.0f)), two);
        const __m128 gaps = _mm_cvtepi32_ps(_mm_sub_epi32(n, _mm_set1_epi32(1)));
        const __m128 len = _mm_div_ps(_mm_mul_ps(w, major), gaps);
        _mm_store_ps(shapes->sinTheta, sinTheta), _mm_store_ps(shapes->cosTheta, cosTheta);
        // As in FootprintSteps: a step of -sin along u and cos along v, each turned into unit
        // coordinates.
        _mm_store_ps(shapes->stepU, _mm_div_ps(_mm_mul_ps(_mm_xor_ps(sinTheta, _mm_set1_ps(-0.0f)), len), W));
        _mm_store_ps(shapes->stepV, _mm_div_ps(_mm_mul_ps(cosTheta, len), H));
        _mm_store_ps(shapes->half, _mm_mul_ps(gaps, halfOf));
        _mm_store_si128(reinterpret_cast<__m128i*>(shapes->n), n);
        // Tap-taking lanes without a direction become unknown, so the sampler works out their
        // shape alone.
        shapes->known = ~(_mm256_movemask_pd(noDirection) & taps) & 15;
    }
    // Lanes below the snap get level 0 and skip the logarithm.
    for (int k = 0; k < 4; ++k)
        shapes->level[k] = shapes->belowSnap >> k & 1 ? 0.0f : std::log2(shapes->minor[k]);
}
#endif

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
    // Prepared on every call, so level1Ready is false and level 1 is never read straight from its
    // tiles here.
    FootprintSampler f;
    PrepareNarrowFootprintSampler(&f, pyr, flag);
    return SampleFootprintCode<false>(f, pd, code, out, hints, u, v);
}

int SampleFootprint(const FootprintSampler& f, float pd[4], float out[4], vort* hints, float u, float v) {
#if defined(VORNESK_WIDE_LANES)
    // The wide code is taken only when it was built in and the processor reported wide lanes at
    // preparation.
    if (f.wide) return SampleFootprintWide(f, pd, out, hints, u, v);
#endif
    return SampleFootprintNarrow(f, pd, out, hints, u, v);
}

namespace {

int FootprintFrom(float pd[4], float ul, float vl, float ut, float vt, float uc, float vc) {
    // Only the u coordinates are checked against the -1 marker.
    const bool noLeft = ul == -1.0f, noUpper = ut == -1.0f;
    pd[0] = uc - ul;
    pd[1] = vc - vl;
    pd[2] = uc - ut;
    pd[3] = vc - vt;
    // A single missing neighbour borrows the other's differences, e.g. ul = -1 copies pd[2..3]
    // into pd[0..1] and returns 1. With both missing, code 3 sends the sampler to the level hint
    // instead of the footprint.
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
    // No neighbours, or the sampler flag set: the level comes from the context's hint, or 0
    // without hints.
    if (code == kFootprintNeither || (hints && hints->stateSamplerFlag)) {
        level = hints ? ResolvedLevelHint(hints) : 0.0f;
    } else {
        OverhangizePDs(pd, pyr);
        // Example: pd (4, 1, 2, 3) in pixels gives x = 0.5 * (4 + 3) = 3.5, so the level is about
        // 1.81 and the texel comes from level 1.
        const float x = 0.5f * (std::max(std::fabs(pd[0]), std::fabs(pd[1])) + std::max(std::fabs(pd[2]), std::fabs(pd[3])));
        level = x <= 1.0f ? 0.0f : std::log2(x);
    }
    // Truncating the clamped level picks the finer of the two levels.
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

float SegmentsIntersectionABparameter(const float A[2], const float B[2], const float C[2], const float D[2]) {
    // The cross product of the two directions; when it is near zero the lines are taken as
    // parallel.
    const float den = (B[0] - A[0]) * (D[1] - C[1]) - (D[0] - C[0]) * (B[1] - A[1]);
    if (den > -0.00001f && den < 0.00001f) return 0.5f;
    // Returns t with A + t (B - A) on line CD, unclamped. Example: A (0, 0), B (2, 0), C (1, -1),
    // D (1, 1) gives den 4 and numerator 2, so t = 0.5, the point (1, 0).
    return ((A[1] - C[1]) * (D[0] - C[0]) - (D[1] - C[1]) * (A[0] - C[0])) / den;
}
