// The anisotropic sampler's steps for one footprint, inline: for the
// sampler's own entries and for the colour pass's common road, which takes
// them in its loop instead of through a call. See aniso_sampling.h.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/cpu_features.h"
#include "pyramid/overhang.h"
#include "pyramid/pixels.h"
#include "pyramid/pyramid.h"
#include "pyramid/sampling.h"
#include "records/vort.h"
#include "render/aniso_sampling.h"

namespace aniso_steps {

constexpr float kPointFootprint = 1e-10f;
constexpr float kMinorFloor = 0.5f;
constexpr float kLevelSnap = 1.0f / 64.0f;
constexpr float kSurelyBelowSnap = 1.01f;  // a minor axis whose log2 is under kLevelSnap by far
static_assert(kSurelyBelowSnap < 1.0109f, "2^(1/64) is 1.010889");
constexpr float kCentreSnap = 1.0f / 256.0f;
constexpr float kSingleSampleRatio = 1.25f;
constexpr float kTwoSampleRatio = 1.5f;
constexpr int kDefaultLargestSampleCount = 20;

inline float WrapHalf(float d) { return d > 0.5f ? d - 1.0f : (d < -0.5f ? d + 1.0f : d); }
inline bool Large(float d) { return !(std::fabs(d) <= 0.5f); }

// The top level whose pixels exist: every level once the mipmaps are made.
inline int64_t UsableTopLevel(const PyramidDescriptor* pyr) {
    return pyr->mipmapState == kMipmapAll ? std::max<int64_t>(pyr->topLevel, 0) : 0;
}

// BilinearLevel0 where the position and its four pixels lie inside the
// picture and off the pixel centres on both axes, read straight from the
// tile; false (nothing written) otherwise.
inline bool Level0Inside(const PyramidDescriptor* pyr, float u, float v, float out[4]) {
    if (!(u >= 0.0f && u <= 1.0f && v >= 0.0f && v < 1.0f)) return false;
    const float X = u * pyr->unitScaleX[0] - 0.5f, Y = v * pyr->unitScaleY[0] - 0.5f;
    if (!(X >= 0.0f && Y >= 0.0f && X < 1e9f && Y < 1e9f)) return false;
    // Truncation is the floor here, and exact.
    const int64_t i = int64_t(X), j = int64_t(Y);
    const float fx = X - float(i), fy = Y - float(j);
    if (fx < kCentreSnap || fx > 1.0f - kCentreSnap || fy < kCentreSnap || fy > 1.0f - kCentreSnap) return false;
    return bilinear_colour8_block(pyr, 0, i, j, fx, fy, out);
}

// A point footprint or a sample at a given level: the overhang rule may move
// the position and raise the level.
void PlainSample(const PyramidDescriptor* pyr, float level, float u, float v, float out[4]);

// The filtered sample at level L above 0 and the next at fraction f, as a
// unit colour: the pyramid's kernel.
[[gnu::always_inline]] inline void SmallerLevelsSample(const PyramidDescriptor* pyr, int64_t L, float f, float u,
                                                       float v, float out[4]) {
    // Only a cube face's levels may still be pending: the test in line, the
    // call (which tests again) where it may have work.
    if (pyr->cubeFaces) pyr_want_smaller_levels(pyr);
    const float scale = pyr->invFullScale;  // read once: out may lie anywhere
    get_borked(pyr, L, f, u, v, out);
    for (int k = 0; k < 4; ++k) out[k] *= scale;
}

// Level 1's kernel sample mixed into out, level 0's colour, at fraction f:
// out + f (level 1 - out), the four components side by side where the
// processor has lanes for them (the same steps in each).
[[gnu::always_inline]] inline void MixInLevelOne(const PyramidDescriptor* pyr, float f, float u, float v,
                                                 float out[4]) {
    if (pyr->cubeFaces) pyr_want_smaller_levels(pyr);
    const float scale = pyr->invFullScale;
    float next[4];
    get_borked(pyr, 1, 0.0f, u, v, next);
#if defined(__SSE2__)
    const __m128 here = _mm_loadu_ps(out), there = _mm_mul_ps(_mm_loadu_ps(next), _mm_set1_ps(scale));
    _mm_storeu_ps(out, _mm_add_ps(here, _mm_mul_ps(_mm_set1_ps(f), _mm_sub_ps(there, here))));
#else
    for (int k = 0; k < 4; ++k) out[k] += f * (next[k] * scale - out[k]);
#endif
}

#if defined(__SSE2__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define VORNESK_LEVEL0_LANES 1
#if defined(VORNESK_WIDE_LANES)
// Level0Colour8::Block in 256-bit lanes: the left pixels of the block's two
// rows side by side in one register and the right ones in another, so that
// one step blends both rows across; each lane takes the scalar steps of
// bilinear_colour8_lanes, so the bits are the same.
[[gnu::target("avx2")]] inline __m128 BlendBlockWide(const Level0Blocks& b, int64_t i, int64_t j, float fx, float fy) {
    const MemTile& tile = b.tiles[(i >> kTileShift) + (j >> kTileShift) * b.tilesPerRow];
    const uint8_t* p = static_cast<const uint8_t*>(tile.pixels) + pyr_index_in_tile(i, j) * 4;
    const __m128i rows = _mm_unpacklo_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + kTileSide * 4)));
    const __m256 scale = _mm256_set1_ps(b.scale);
    const __m256 left = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(rows)), scale);
    const __m256 right = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_srli_si128(rows, 8))), scale);
    const __m256 across = _mm256_add_ps(left, _mm256_mul_ps(_mm256_set1_ps(fx), _mm256_sub_ps(right, left)));
    const __m128 top = _mm256_castps256_ps128(across), bottom = _mm256_extractf128_ps(across, 1);
    return _mm_add_ps(top, _mm_mul_ps(_mm_set1_ps(fy), _mm_sub_ps(bottom, top)));
}
#endif

// Level 0 of an 8-bit colour pyramid as Level0Inside reads it, from the
// blocks OpenLevel0Blocks found. Read gives Level0Inside's colour with its
// lanes in byte order (alpha, blue, green, red), or false where
// Level0Inside gives false.
struct Level0Colour8 {
    const Level0Blocks& b;

    [[gnu::always_inline]] bool Read(float u, float v, __m128* lanes) const {
        if (!(u >= 0.0f && u <= 1.0f && v >= 0.0f && v < 1.0f)) return false;
        const float X = u * b.scaleX - 0.5f, Y = v * b.scaleY - 0.5f;
        if (!(X >= 0.0f && Y >= 0.0f && X < 1e9f && Y < 1e9f)) return false;
        const int64_t i = int64_t(X), j = int64_t(Y);
        const float fx = X - float(i), fy = Y - float(j);
        if (fx < kCentreSnap || fx > 1.0f - kCentreSnap || fy < kCentreSnap || fy > 1.0f - kCentreSnap) return false;
        // The 2 x 2 block inside the level and inside one tile.
        if (i + 1 > b.maxX || (i & (kTileSide - 1)) > kTileSide - 2 || j + 1 > b.maxY ||
            (j & (kTileSide - 1)) > kTileSide - 2)
            return false;
        *lanes = Block(i, j, fx, fy);
        return true;
    }

    // The blend of the block from pixel (i, j), checked to be inside one tile.
    [[gnu::always_inline]] __m128 Block(int64_t i, int64_t j, float fx, float fy) const {
        const MemTile& tile = b.tiles[(i >> kTileShift) + (j >> kTileShift) * b.tilesPerRow];
        const uint8_t* p = static_cast<const uint8_t*>(tile.pixels) + pyr_index_in_tile(i, j) * 4;
        return bilinear_colour8_lanes(p, b.scale, fx, fy);
    }

    // Read's steps up to the block for four taps side by side, taps first ..
    // first + 3 of the line (u, v) + (i - half) (stepU, stepV), each lane the
    // scalar steps: bit t of the answer is set when Read takes tap first + t,
    // whose block and fractions are then in is, js, fxs, fys (its position in
    // us, vs either way).
    [[gnu::always_inline]] int Taps(int first, float half, float u, float v, float stepU, float stepV, int32_t is[4],
                                    int32_t js[4], float fxs[4], float fys[4], float us[4], float vs[4]) const {
        const __m128 k = _mm_sub_ps(_mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(first), _mm_setr_epi32(0, 1, 2, 3))),
                                    _mm_set1_ps(half));
        const __m128 su = _mm_add_ps(_mm_set1_ps(u), _mm_mul_ps(k, _mm_set1_ps(stepU)));
        const __m128 sv = _mm_add_ps(_mm_set1_ps(v), _mm_mul_ps(k, _mm_set1_ps(stepV)));
        _mm_storeu_ps(us, su);
        _mm_storeu_ps(vs, sv);
        const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), half1 = _mm_set1_ps(0.5f);
        __m128 ok = _mm_and_ps(_mm_and_ps(_mm_cmpge_ps(su, zero), _mm_cmple_ps(su, one)),
                               _mm_and_ps(_mm_cmpge_ps(sv, zero), _mm_cmplt_ps(sv, one)));
        const __m128 X = _mm_sub_ps(_mm_mul_ps(su, _mm_set1_ps(b.scaleX)), half1);
        const __m128 Y = _mm_sub_ps(_mm_mul_ps(sv, _mm_set1_ps(b.scaleY)), half1);
        const __m128 far = _mm_set1_ps(1e9f);
        ok = _mm_and_ps(ok, _mm_and_ps(_mm_and_ps(_mm_cmpge_ps(X, zero), _mm_cmpge_ps(Y, zero)),
                                       _mm_and_ps(_mm_cmplt_ps(X, far), _mm_cmplt_ps(Y, far))));
        // Out of range lanes convert to anything: their bits are cleared.
        const __m128i i = _mm_cvttps_epi32(X), j = _mm_cvttps_epi32(Y);
        const __m128 fx = _mm_sub_ps(X, _mm_cvtepi32_ps(i)), fy = _mm_sub_ps(Y, _mm_cvtepi32_ps(j));
        const __m128 low = _mm_set1_ps(kCentreSnap), high = _mm_set1_ps(1.0f - kCentreSnap);
        ok = _mm_and_ps(ok, _mm_and_ps(_mm_and_ps(_mm_cmpnlt_ps(fx, low), _mm_cmpngt_ps(fx, high)),
                                       _mm_and_ps(_mm_cmpnlt_ps(fy, low), _mm_cmpngt_ps(fy, high))));
        // The block inside the level (i + 1 <= maxX) and inside one tile.
        const __m128i last = _mm_set1_epi32(kTileSide - 1);
        const __m128i iIn = _mm_and_si128(i, last), jIn = _mm_and_si128(j, last);
        const __m128i inside =
            _mm_andnot_si128(_mm_or_si128(_mm_cmpeq_epi32(iIn, last), _mm_cmpeq_epi32(jIn, last)),
                             _mm_and_si128(_mm_cmpgt_epi32(_mm_set1_epi32(int32_t(b.maxX)), i),
                                           _mm_cmpgt_epi32(_mm_set1_epi32(int32_t(b.maxY)), j)));
        ok = _mm_and_ps(ok, _mm_castsi128_ps(inside));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(is), i);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(js), j);
        _mm_storeu_ps(fxs, fx);
        _mm_storeu_ps(fys, fy);
        return _mm_movemask_ps(ok);
    }
};

inline __m128 ToLanes(const float c[4]) { return _mm_setr_ps(c[3], c[2], c[1], c[0]); }
inline void FromLanes(__m128 lanes, float out[4]) {
    _mm_storeu_ps(out, _mm_shuffle_ps(lanes, lanes, _MM_SHUFFLE(0, 1, 2, 3)));
}
#endif

// OverhangizePDs, inline in the sampler that asks it of every footprint,
// with level 0's width W and height H.
[[gnu::always_inline]] inline bool FitFootprint(float pd[4], int64_t overhangMode, float W, float H) {
    bool tooLarge = false;
    switch (overhangMode) {
        case kOverhangClear: case kOverhangMirrorBlur: case kOverhangClamp:
            tooLarge = Large(pd[0]) || Large(pd[1]) || Large(pd[2]) || Large(pd[3]);
            break;
        case kOverhangWrapSides: case kOverhangOverThePole:
            pd[0] = WrapHalf(pd[0]);
            pd[2] = WrapHalf(pd[2]);
            tooLarge = Large(pd[1]) || Large(pd[3]);
            break;
        case kOverhangWrapBoth:
            for (int k = 0; k < 4; ++k) pd[k] = WrapHalf(pd[k]);
            break;
        default: break;
    }
    pd[0] *= W;
    pd[2] *= W;
    pd[1] *= H;
    pd[3] *= H;
    return tooLarge;
}

// The square root of x >= 0, correctly rounded as std::sqrt's, in line: the
// compiler may leave std::sqrt to the library, for its error report on a
// negative x, in a loop as long as the colour pass's.
inline double SquareRoot(double x) {
#if defined(__SSE2__)
    return _mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(x)));
#else
    return std::sqrt(x);
#endif
}

// MajorAxisDirection, inline in the sampler.
[[gnu::always_inline]] inline void MajorAxisOf(float Ka, float Kb, float Kc, float* sinTheta, float* cosTheta) {
    const double D = double(Ka - Kc), B = double(Kb);
    const double hyp = std::sqrt(D * D + B * B);
    if (!(hyp > 0.0) || !std::isfinite(hyp)) {
        // No direction (a round footprint) or none that is finite: the
        // angle's own functions.
        const float theta = 0.5f * std::atan2(Kb, Ka - Kc);
        *sinTheta = std::sin(theta);
        *cosTheta = std::cos(theta);
        return;
    }
    // Twice the angle has cosine D / hyp and sine B / hyp; the half angle
    // lies in [-pi/2, pi/2], so its cosine is not negative and its sine
    // takes B's sign. The larger of the two comes from the half-angle
    // formula without cancellation, the other from sin 2t = 2 sin t cos t.
    if (D >= 0.0) {
        const double c = SquareRoot(0.5 * (1.0 + D / hyp));
        *cosTheta = float(c);
        *sinTheta = float(B / (2.0 * hyp * c));
    } else {
        const double s = SquareRoot(0.5 * (1.0 - D / hyp));
        *sinTheta = float(std::copysign(s, B));
        *cosTheta = float(std::fabs(B) / (2.0 * hyp * s));
    }
}

#if VORNESK_LEVEL0_LANES
// Level 1's kernel sample mixed into level 0's colour `here` (lanes in byte
// order) at fraction f: MixInLevelOne's steps, read straight from level 1's
// tiles where the sampler has them (Wide, in a caller compiled for 256-bit
// lanes), else through the general sample.
// The last step, level 1's colour `next` in pyramid scale.
[[gnu::always_inline]] inline __m128 MixedWithLevelOne(const FootprintSampler& f, float fraction, __m128 here,
                                                       __m128 next) {
    const __m128 there = _mm_mul_ps(next, _mm_set1_ps(f.level0.scale));
    return _mm_add_ps(here, _mm_mul_ps(_mm_set1_ps(fraction), _mm_sub_ps(there, here)));
}
template <bool Wide>
[[gnu::always_inline]] inline __m128 WithLevelOne(const FootprintSampler& f, float fraction, float u, float v,
                                                  __m128 here) {
#if defined(VORNESK_WIDE_LANES)
    if constexpr (Wide) {
        __m128 next;
        if (f.level1Ready && pyr_wide::KernelLevel8Sample(f.level1, u, v, &next))
            return MixedWithLevelOne(f, fraction, here, next);
    }
#endif
    float out[4];
    FromLanes(here, out);
    MixInLevelOne(f.pyr, fraction, u, v, out);
    return ToLanes(out);
}
#endif

// get_sharpened_color in line for a position inside the picture (where the
// overhang rule leaves it) at a level above 0: the same steps without its
// calls, which a footprint of a map much smaller than its picture takes for
// each of its taps; anywhere else the call itself.
[[gnu::always_inline]] inline void SharpenedColour(const PyramidDescriptor* pyr, int64_t level, float out[4],
                                                  float fraction, float u, float v, float flag) {
    const int64_t top = UsableTopLevel(pyr);
    const float lv = std::clamp(float(level) + fraction, 0.0f, float(top));
    const int64_t L = int64_t(lv);
    if (!(L >= 1 && u >= 0.0f && u <= 1.0f && v >= 0.0f && v < 1.0f)) {
        get_sharpened_color(pyr, level, out, fraction, u, v, flag);
        return;
    }
    SmallerLevelsSample(pyr, L, L >= top ? 0.0f : lv - float(L), u, v, out);
}

// A footprint's ellipse in level-0 pixels: its quadratic form (fitted to
// the overhang rule) and, where worked out beforehand (known), the rest of
// what the sampler takes from it alone: the axes (scaled by the flag), the
// level (log2 of the minor axis where it is not below the snap), the
// ratio of the axes, and, where it takes more than one sample, the
// direction and the taps along the major axis for the largest sample count
// it was worked out with.
struct FootprintShape {
    bool point;  // a point, sampled at level 0 (then nothing else is set)
    float Ka, Kb, Kc;
    bool tooLarge;
    bool known;
    bool belowSnap;
    float major, minor, level, R;
    float sinTheta, cosTheta;
    int n;
    float stepU, stepV, half;
};

// The largest number of taps along the major axis the context allows.
inline int LargestSampleCount(const vort* hints) {
    return hints && hints->largestSampleCount > 1 ? hints->largestSampleCount : kDefaultLargestSampleCount;
}

// Whether footprint pd (as the sampler is handed it) is a point.
[[gnu::always_inline]] inline bool PointFootprint(const float pd[4]) {
    return pd[0] * pd[0] + pd[1] * pd[1] + pd[2] * pd[2] + pd[3] * pd[3] < kPointFootprint;
}

// The quadratic form of footprint pd (fitted and scaled in place); the rest
// left for later.
[[gnu::always_inline]] inline FootprintShape FootprintForm(const FootprintSampler& f, float pd[4]) {
    FootprintShape s;
    s.tooLarge = FitFootprint(pd, f.pyr->overhangMode, f.width, f.height);
    const float dudx = pd[0], dvdx = pd[1], dudy = pd[2], dvdy = pd[3];
    s.Ka = dvdx * dvdx + dvdy * dvdy;
    s.Kb = -2.0f * (dudx * dvdx + dudy * dvdy);
    s.Kc = dudx * dudx + dudy * dudy;
    s.sinTheta = s.cosTheta = 0.0f;
    s.known = false;
    return s;
}

// The axes, the level and their ratio from the quadratic form.
[[gnu::always_inline]] inline void FootprintAxes(const FootprintSampler& f, FootprintShape* s) {
    const float Ka = s->Ka, Kb = s->Kb, Kc = s->Kc;
    // The ellipse's axes are the square roots of the two eigenvalues of the
    // quadratic form, taken directly: dividing by its determinant first
    // (floored near zero) would give a thin footprint a major axis of
    // hundreds of pixels.
    const float r = std::sqrt((Ka - Kc) * (Ka - Kc) + Kb * Kb);
    float major = std::sqrt(std::max(0.5f * (Ka + Kc + r), 0.0f));
    float minor = std::sqrt(std::max(0.5f * (Ka + Kc - r), 0.0f));
    major *= f.shrink;
    minor = std::max(f.shrink * minor, kMinorFloor);
    // Up to a minor axis of 1.01 the level, log2(minor) at most 0.0144,
    // stays under the snap whatever its last bits: the sample is level 0's,
    // and the logarithm is worked out only if the hint is read.
    s->belowSnap = minor <= kSurelyBelowSnap;
    s->level = s->belowSnap ? 0.0f : std::log2(minor);
    s->major = major;
    s->minor = minor;
    s->R = major / minor;
}

// The taps along the major axis (its direction already in s): how many, the
// step between them in unit coordinates and half their span in steps.
[[gnu::always_inline]] inline void FootprintSteps(const FootprintSampler& f, int largest, FootprintShape* s) {
    const float R = s->R;
    int n;
    float w;
    if (R < kTwoSampleRatio) {
        n = 2;
        w = (R - kSingleSampleRatio) * 4.0f;
    } else {
        // The ratio rounded, at most the largest count: a ratio past int's
        // range (a needle) takes the largest count too.
        n = R + 0.5f < float(largest) ? std::max(int(R + 0.5f), 2) : largest;
        w = 1.0f;
    }
    const float len = w * s->major / float(n - 1);
    s->n = n;
    s->stepU = -s->sinTheta * len / f.width;
    s->stepV = s->cosTheta * len / f.height;
    s->half = float(n - 1) * 0.5f;
}

// All of a footprint's shape, one footprint at a time.
inline FootprintShape FootprintShapeOf(const FootprintSampler& f, float pd[4], int largest) {
    const bool point = PointFootprint(pd);
    FootprintShape s = FootprintForm(f, pd);
    s.point = point;
    MajorAxisOf(s.Ka, s.Kb, s.Kc, &s.sinTheta, &s.cosTheta);
    FootprintAxes(f, &s);
    FootprintSteps(f, largest, &s);
    s.known = true;
    return s;
}

// The shapes of four footprints side by side, lane k footprint k's; the
// flags' bit k footprint k's.
struct FourShapes {
    alignas(16) float Ka[4], Kb[4], Kc[4], major[4], minor[4], level[4], R[4];
    alignas(16) float sinTheta[4], cosTheta[4], stepU[4], stepV[4], half[4];
    alignas(16) int32_t n[4];
    int point, tooLarge, known, belowSnap;
};

[[gnu::always_inline]] inline FootprintShape ShapeInLane(const FourShapes& s, int k) {
    FootprintShape one;
    one.point = s.point >> k & 1;
    one.Ka = s.Ka[k], one.Kb = s.Kb[k], one.Kc = s.Kc[k];
    one.tooLarge = s.tooLarge >> k & 1;
    one.known = s.known >> k & 1;
    one.belowSnap = s.belowSnap >> k & 1;
    one.major = s.major[k], one.minor = s.minor[k], one.level = s.level[k], one.R = s.R[k];
    one.sinTheta = s.sinTheta[k], one.cosTheta = s.cosTheta[k];
    one.n = s.n[k];
    one.stepU = s.stepU[k], one.stepV = s.stepV[k], one.half = s.half[k];
    return one;
}

#if defined(VORNESK_WIDE_LANES)
// FootprintShapeOf of four footprints side by side in 256-bit lanes (for a
// processor that has them), each lane the same IEEE operations in the same
// order, so the same bits. A footprint that takes more than one sample
// without a direction of its own (a round one past the overhang rule's
// fit) is left unknown but for its quadratic form: the sampler works the
// rest out alone.
void FootprintShapesOfFour(const FootprintSampler& f, const float pd[4][4], int largest, FourShapes* shapes);
// The same with the footprints' components side by side, lane k footprint k's.
[[gnu::target("avx2")]] void FootprintShapesOfLanes(const FootprintSampler& f, __m128 dudx, __m128 dvdx, __m128 dudy,
                                                    __m128 dvdy, int largest, FourShapes* shapes);

// WrapHalf, lane by lane.
[[gnu::target("avx2")]] inline __m128 WrapHalfLanes(__m128 d) {
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 below = _mm_blendv_ps(d, _mm_add_ps(d, one), _mm_cmplt_ps(d, _mm_set1_ps(-0.5f)));
    return _mm_blendv_ps(below, _mm_sub_ps(d, one), _mm_cmpgt_ps(d, _mm_set1_ps(0.5f)));
}
#endif

// The anisotropic sampler with what it reads of the pyramid and the flag
// taken beforehand; Wide (in a caller compiled for 256-bit lanes): its taps'
// blocks blended in them. ready: the shape of a complete footprint worked
// out beforehand in lane `lane` (FootprintShapesOfFour's, for the context's
// largest sample count; pd is not read), or null.
template <bool Wide>
[[gnu::always_inline]] inline int SampleFootprintCode(const FootprintSampler& f, float pd[4], int code, float out[4],
                                                     vort* hints, float u, float v,
                                                     const FourShapes* ready = nullptr, int lane = 0) {
    const PyramidDescriptor* pyr = f.pyr;
    const float flag = f.flag;
    if (code == kFootprintNoLeft) pd[0] = pd[2], pd[1] = pd[3];
    if (code == kFootprintNoUpper) pd[2] = pd[0], pd[3] = pd[1];

    if (ready ? ready->point >> lane & 1 : PointFootprint(pd)) {
        PlainSample(pyr, 0.0f, u, v, out);
        return 1;
    }
    if (code == kFootprintNeither || (hints && hints->stateSamplerFlag)) {
        const float level = hints ? ResolvedLevelHint(hints) : 0.0f;
        PlainSample(pyr, level, u, v, out);
        if (hints) hints->levelHint = 0.0f;
        return 1;
    }

    FootprintShape s = ready ? ShapeInLane(*ready, lane) : FootprintForm(f, pd);
#if VORNESK_LEVEL0_LANES
    // A footprint whose axes' squares sum to at most about two pixels takes
    // one sample as a rule: its level-0 read at the centre starts before the
    // axes are worked out, side by side with them.
    const Level0Colour8 fast{f.level0};
    __m128 centre = _mm_setzero_ps();
    const bool early = s.Ka + s.Kc <= 2.25f && f.blocks;
    const bool centreRead = early && fast.Read(u, v, &centre);
#endif
    // A larger footprint takes more than one sample as a rule: the direction
    // of its major axis, a long chain of roots and divisions, starts now,
    // side by side with the axes' lengths, instead of after them.
    const bool directionEarly = !(s.Ka + s.Kc <= 2.25f);
    if (!s.known) {
        if (directionEarly) MajorAxisOf(s.Ka, s.Kb, s.Kc, &s.sinTheta, &s.cosTheta);
        FootprintAxes(f, &s);
    }
    const float major = s.major, minor = s.minor, level = s.level;
    const bool belowSnap = s.belowSnap;
    if (hints) {
        hints->levelHintDeferred = belowSnap;
        if (belowSnap) hints->levelHintMinor = minor;
        else hints->levelHint = level;
    }

    // The last level that exists, not one past it. A footprint a hair wider
    // than one pixel (rounding in the positions) stays at level 0 rather
    // than mixing in a trace of the next level.
    const float L = belowSnap || level < kLevelSnap ? 0.0f : std::min(level, float(UsableTopLevel(pyr)));
    const int64_t Li = int64_t(L);
    const float fraction = L - float(Li);

    const float R = s.R;
    // At level 0 without a blend every sample is BilinearLevel0's.
    const bool level0 = Li == 0 && fraction == 0.0f && flag != -1.0f;
#if VORNESK_LEVEL0_LANES
    const bool lanes = level0 && f.blocks;
    // Between levels 0 and 1 a sample whose level-0 block lies in one tile
    // reads it from there and mixes level 1 into it.
    const bool level0AndOne = Li == 0 && fraction > 0.0f && flag != -1.0f && f.blocks && UsableTopLevel(pyr) >= 1;
#endif
    if (!(R >= kSingleSampleRatio) || s.tooLarge || (major <= 1.0f && minor <= 1.0f)) {
#if VORNESK_LEVEL0_LANES
        // The block at the centre, the one read early where it was.
        if ((lanes || level0AndOne) && (early ? centreRead : fast.Read(u, v, &centre))) {
            FromLanes(level0AndOne ? WithLevelOne<Wide>(f, fraction, u, v, centre) : centre, out);
            return 1;
        }
#endif
        if (!(level0 && Level0Inside(pyr, u, v, out))) SharpenedColour(pyr, Li, out, fraction, u, v, flag);
        return 1;
    }
    if (!s.known) {
        // The major axis lies across the direction in which the ellipse's
        // quadratic form grows fastest: half the angle of (Kb, Ka - Kc),
        // turned a quarter.
        if (!directionEarly) MajorAxisOf(s.Ka, s.Kb, s.Kc, &s.sinTheta, &s.cosTheta);
        FootprintSteps(f, LargestSampleCount(hints), &s);
    }
    const int n = s.n;
    const float stepU = s.stepU, stepV = s.stepV, half = s.half;
#if VORNESK_LEVEL0_LANES
    if (lanes || level0AndOne) {
        // The same sums, the channels side by side in byte order; between
        // levels 0 and 1 each tap's level-0 block with level 1 mixed in.
        __m128 sum = _mm_setzero_ps();
        for (int first = 0; first < n; first += 4) {
            int32_t is[4], js[4];
            float fxs[4], fys[4], us[4], vs[4];
            const int inside = fast.Taps(first, half, u, v, stepU, stepV, is, js, fxs, fys, us, vs);
            const int count = std::min(4, n - first);
            // Level 1's samples of these taps, worked out side by side where
            // they can be (bit t for tap first + t).
            __m128 next[4];
            int nextRead = 0;
#if defined(VORNESK_WIDE_LANES)
            if constexpr (Wide)
                if (level0AndOne && f.level1Ready)
                    nextRead = pyr_wide::KernelLevel8SampleFour(f.level1, _mm_loadu_ps(us), _mm_loadu_ps(vs),
                                                                inside & ((1 << count) - 1), next);
#endif
            for (int t = 0; t < count; ++t) {
                __m128 c;
                if (inside >> t & 1) {
#if defined(VORNESK_WIDE_LANES)
                    if constexpr (Wide) c = BlendBlockWide(f.level0, is[t], js[t], fxs[t], fys[t]);
                    else
#endif
                        c = fast.Block(is[t], js[t], fxs[t], fys[t]);
                    if (nextRead >> t & 1) c = MixedWithLevelOne(f, fraction, c, next[t]);
                    else if (level0AndOne) c = WithLevelOne<false>(f, fraction, us[t], vs[t], c);
                } else {
                    float g[4];
                    get_sharpened_color(pyr, Li, g, fraction, us[t], vs[t], flag);
                    c = ToLanes(g);
                }
                sum = _mm_add_ps(sum, c);
            }
        }
        FromLanes(_mm_mul_ps(sum, _mm_set1_ps(1.0f / float(n))), out);
        return n;
    }
#endif
    float sum[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < n; ++i) {
        float c[4];
        const float k = float(i) - half;
        const float su = u + k * stepU, sv = v + k * stepV;
        if (!(level0 && Level0Inside(pyr, su, sv, c))) SharpenedColour(pyr, Li, c, fraction, su, sv, flag);
        for (int j = 0; j < 4; ++j) sum[j] += c[j];
    }
    const float inv = 1.0f / float(n);
    for (int j = 0; j < 4; ++j) out[j] = sum[j] * inv;
    return n;
}

}  // namespace aniso_steps
