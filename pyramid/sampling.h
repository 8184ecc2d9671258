// Filtered sampling of a pyramid at real positions: the 5 x 5 kernel with a
// blend between two levels, bilinear samplers (one of them wrapping every
// corner through the overhang rule), nearest-pixel and half-resolution reads.
//
// Positions come in three forms: unit positions (0..1 across the picture at
// every level), pixel positions X = u * unitScaleX[L] - 0.5 of one level (pixel
// centres at whole numbers), and 17.15 fixed-point pixel positions. Every
// sampler accepts any float (NaN and huge values included): positions are
// wrapped or clamped in floating point before they become indices.
//
// Colour results are four components in order; "pyramid scale" means 0..255,
// 0..32768 or 0..1 by kind, "unit" means divided by the full scale.
#pragma once

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/cpu_features.h"
#include "pyramid/pixels.h"
#include "pyramid/pyramid.h"

// ---- 5 x 5 kernel at a pixel position of level L (pyramid scale) ----
void gauss_pyramid_sample4(const PyramidDescriptor* pyr, int64_t L, float X, float Y, float out[4]);
float gauss_pyramid_sample1(const PyramidDescriptor* pyr, int64_t L, float X, float Y);
float gauss_pyramid_sample1_call(const PyramidDescriptor* pyr, int64_t L, float X, float Y);
float gauss_pyramid_sample16bitgray(const PyramidDescriptor* pyr, int64_t L, float X, float Y);
void gauss_pyramid_sample64bit(const PyramidDescriptor* pyr, int64_t L, float X, float Y, float out[4]);
float gauss_pyramid_sample32bitgray(const PyramidDescriptor* pyr, int64_t L, float X, float Y);
void gauss_pyramid_sample128bit(const PyramidDescriptor* pyr, int64_t L, float X, float Y, float out[4]);
// By kind: 3, 4, 9 as above; grey kinds give (g, g, g, full scale); others zeros.
void gauss_pyramid_sampleColor(const PyramidDescriptor* pyr, int64_t L, float X, float Y, float out[4]);

// ---- kernel sample of level L blended towards L + 1 by f, unit position ----
// The level is clamped to 0..topLevel-1; f = 0 never touches L + 1.
void get_borked(const PyramidDescriptor* pyr, int64_t L, float f, float u, float v, float out[4]);
void get_unitarycoord_unitary_color(const PyramidDescriptor* pyr, int64_t L, float f, float u, float v,
                                    float out[4]);
void get_intandfractioncoord_unitary_color(const PyramidDescriptor* pyr, int64_t L, float f, float X, float Y,
                                           float out[4]);
void blurred_unit_gauss_pyramid_sample4(const PyramidDescriptor* pyr, int64_t L, float f, float u, float v,
                                        float out[4]);
void blurred_unit_gauss_pyramid_sample4call(const PyramidDescriptor* pyr, int64_t L, float f, float u, float v,
                                            float out[4]);
float blurred_unit_gauss_pyramid_sample1(const PyramidDescriptor* pyr, int64_t L, float f, float u, float v);
float blurred_unit_gauss_pyramid_sample16bitgray(const PyramidDescriptor* pyr, int64_t L, float f, float u,
                                                 float v);
float blurred_unit_gauss_pyramid_sample32bitgray(const PyramidDescriptor* pyr, int64_t L, float f, float u,
                                                 float v);

// ---- level L's kernel sample straight from its tiles (8-bit colour) ----
// What get_borked(pyr, L, 0, u, v) reads of the pyramid where the 5 x 5
// window lies inside one tile, taken once for the many samples a tile of
// the output asks of the same level: none of it changes while the pyramid
// is read.
struct KernelLevel8 {
    const MemTile* tiles;                // the level's first tile
    const sincType::PairedTaps* phases;  // the kernel's
    int64_t tilesPerRow, maxX, maxY;
    float scaleX, scaleY;                // unit positions to the level's pixels
    float endX, endY;                    // from here on a wrapped axis wraps: get_borked's
    int32_t lastX0, lastY0;              // the last first column and row of a window inside
};
// False (k unset) where get_borked does not read level L's windows so for
// this pyramid on this processor: not 8-bit colour, a kernel whose sums
// need more than 32 bits, no 256-bit lanes; or a level of 2^30 pixels
// across or down. L is brought into range as get_borked brings it.
bool PrepareKernelLevel8(const PyramidDescriptor* pyr, int64_t L, KernelLevel8* k);

// ---- bilinear, unit colours ----
// Every corner goes through the pyramid's overhang rule, so a sample across
// the seam of a panorama or over a pole blends both sides.
void get_unit_ramped_wrapped_pyramid_sample_point(const PyramidDescriptor* pyr, int64_t L, float u, float v,
                                                  float out[4]);
// The wrapped bilinear sample at every grid position (us[i], vs[j]), i < nu,
// j < nv (at most 6 each), into out[j * nu + i]: the values of
// get_unit_ramped_wrapped_pyramid_sample_point, with shared pixels read once.
void get_unit_ramped_wrapped_samples_on_grid(const PyramidDescriptor* pyr, int64_t L, const float* us, int nu,
                                             const float* vs, int nv, float (*out)[4]);
// The same sample for the common case, taken straight from the tile: the
// blend of the 2 x 2 block from pixel (i0, j0) of level L by fractions
// (fx, fy) of a unit position inside the picture (u in 0..1, v in 0..1 short
// of 1). False, with nothing written, when the block is not inside the level
// and in one tile or the pyramid is not 8-bit colour.
inline bool bilinear_colour8_block(const PyramidDescriptor* pyr, int64_t L, int64_t i0, int64_t j0, float fx, float fy,
                                   float out[4]);
#if defined(__SSE2__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// The blend of bilinear_colour8_block from the block's first pixel p (its
// second row kTileSide pixels on) and the scale s of a byte, with the lanes
// in byte order: alpha, blue, green, red.
inline __m128 bilinear_colour8_lanes(const uint8_t* p, float s, float fx, float fy);
#endif
void get_unit_ramped_pyramid_sample_point(const PyramidDescriptor* pyr, int64_t L, float u, float v,
                                          float out[4]);
void get_cont_ramped_wrapped_pyramid_sample_point(const PyramidDescriptor* pyr, int64_t L, float X, float Y,
                                                  float out[4]);
// Bilinear at L and L + 1 (always read), blended by f.
void linear_get_borked(const PyramidDescriptor* pyr, int64_t L, float f, float u, float v, float out[4]);
void linear_get_unitarycoord_unitary_color(const PyramidDescriptor* pyr, int64_t L, float f, float u, float v,
                                           float out[4]);

// ---- bilinear on integer components (integer kinds; float kinds give zeros) ----
void get_ramped_pyramid_sample_pointColor(const PyramidDescriptor* pyr, int64_t L, float X, float Y,
                                          int64_t out[4]);
void get_unit_ramped_pyramid_sample_point4(const PyramidDescriptor* pyr, int64_t L, float u, float v,
                                           int64_t out[4]);
void blurred_unit_ramped_pyramid_sampleColor(const PyramidDescriptor* pyr, int64_t L, float f, float u, float v,
                                             int64_t out[4]);
// 17.15 fixed-point pixel position.
void get_ramped_pyramid_sample_pointColor32768(const PyramidDescriptor* pyr, int64_t L, int64_t X, int64_t Y,
                                               int64_t out[4]);
// Kind 9 only, read straight from the tiles with the indices clamped.
void get_ramped_pyramid_sample_pointColor_floats(const PyramidDescriptor* pyr, int64_t L, float X, float Y,
                                                 float out[4]);
// Float grey, the edge rule applied by the reader.
float get_ramped_pyramid_sample_point_float(const PyramidDescriptor* pyr, int64_t L, float X, float Y);

// ---- nearest pixel ----
// Integer components, or float bit patterns for kinds 5 and 9.
void get_unit_pyramid_sample_pointColor(const PyramidDescriptor* pyr, int64_t L, float u, float v,
                                        int64_t out[4]);
// The overhang rule, then the nearest pixel of level trunc(level), pyramid
// scale; zeros when the rule answers transparent.
void get_overhanging_color(const PyramidDescriptor* pyr, float level, int64_t overhangMode, float u, float v,
                           float out[4]);

// ---- half resolution: (x, y) addresses the point (x / 2, y / 2) of level L ----
uint32_t linear_pyramid_sample_point4(const PyramidDescriptor* pyr, int64_t L, int64_t x, int64_t y);
uint32_t linear_wrapped_pyramid_sample_point4(const PyramidDescriptor* pyr, int64_t L, int64_t x, int64_t y);
uint8_t linear_wrapped_pyramid_sample_point1(const PyramidDescriptor* pyr, int64_t L, int64_t x, int64_t y);
void get_HalfGauss_pyramid_sample_pointColor(const PyramidDescriptor* pyr, int64_t L, int64_t x, int64_t y,
                                             int64_t out[4]);
int64_t get_HalfGauss_pyramid_sample_pointGray(const PyramidDescriptor* pyr, int64_t L, int64_t x, int64_t y);

// ---- raw 32-bit words ----
uint32_t get_pyramid_sample_point_longint(int64_t x, int64_t y, const PyramidDescriptor* pyr, int64_t L);
void set_pyramid_sample_point_longint(int64_t x, int64_t y, PyramidDescriptor* pyr, int64_t L, uint32_t word);
// No test at all: the caller passes indices inside an existing level.
uint32_t get_pyramid_sample_point_longint_unclamped(int64_t x, int64_t y, const PyramidDescriptor* pyr, int64_t L);
void set_pyramid_sample_point_longint_unclamped(int64_t x, int64_t y, PyramidDescriptor* pyr, int64_t L,
                                                uint32_t word);
float get_pyramid_sample_point_float_unclamped(int64_t x, int64_t y, const PyramidDescriptor* pyr, int64_t L);
void set_pyramid_sample_point_float_unclamped(int64_t x, int64_t y, PyramidDescriptor* pyr, int64_t L, float f);
void get_pyramid_sample_point4call(int64_t x, int64_t y, const PyramidDescriptor* pyr, int64_t L, int64_t* c0,
                                   int64_t* c1, int64_t* c2, int64_t* c3);

// ---- inline definitions ----

// The kernel's phase for the fraction of a pixel past a window's centre.
__attribute__((always_inline)) inline int pyr_kernel_phase(float frac) {
    const int p = static_cast<int>(frac * static_cast<float>(kKernelPhases));
    // Nearly always in range already: one test for both ends.
    if (__builtin_expect(static_cast<unsigned>(p) <= kKernelPhases - 1, 1)) return p;
    return p < 0 ? 0 : kKernelPhases - 1;
}

#if defined(VORNESK_WIDE_LANES) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
namespace pyr_wide {

// Lanes in byte order (alpha, blue, green, red) to components in order.
[[gnu::target("avx2")]] inline __m128 InComponentOrder(__m128 lanes) {
    return _mm_shuffle_ps(lanes, lanes, _MM_SHUFFLE(0, 1, 2, 3));
}

// The four bytes at p in every 32-bit lane: a single load, where a load
// beside zeros may take a shuffle as well.
[[gnu::target("avx2")]] __attribute__((always_inline)) inline __m128i PixelInEveryLane(const uint8_t* p) {
    return _mm_castps_si128(_mm_broadcast_ss(reinterpret_cast<const float*>(p)));
}

// Every phase of the kernel is small: any window's sums fit 32-bit integers.
inline bool KernelIsSmall(const PyramidDescriptor* pyr) { return pyr->kernel.allPhasesSmall != 0; }

// The 8-bit kernel sample of a window in 256-bit lanes, for a kernel whose
// phases are all small (KernelIsSmall), the window's first row at `row` and
// the next ones Stride bytes apart: two columns at a time down the rows,
// then across the columns four components at a time, all in 32-bit
// integers. Every sum is the exact
// whole number, and converting it to float rounds it once as the general
// path's double does, so the colour is the same to the bit.
// Lanes in byte order (alpha, blue, green, red) unless ComponentOrder.
template <int64_t Stride, bool ComponentOrder = true>
[[gnu::target("avx2")]] __attribute__((always_inline)) inline __m128 Colour8WindowWide(
    const sincType::PairedTaps& across, const sincType::PairedTaps& wy, const uint8_t* row) {
    const int32_t* wx = across.across;
    const __m128i zero = _mm_setzero_si128();
    // Columns 0 and 1, 2 and 3 (one in each half), and 4, summed down.
    __m256i first = _mm256_setzero_si256(), second = _mm256_setzero_si256();
    __m128i fifth = zero;
    for (int pair = 0; pair < 2; ++pair, row += 2 * Stride) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + Stride));
        const __m128i fifthPixels = _mm_unpacklo_epi8(PixelInEveryLane(row + 16), PixelInEveryLane(row + Stride + 16));
        const __m256i weights = _mm256_set1_epi32(wy.pairs[pair]);
        first = _mm256_add_epi32(first, _mm256_madd_epi16(_mm256_cvtepu8_epi16(_mm_unpacklo_epi8(a, b)), weights));
        second = _mm256_add_epi32(second, _mm256_madd_epi16(_mm256_cvtepu8_epi16(_mm_unpackhi_epi8(a, b)), weights));
        fifth = _mm_add_epi32(fifth, _mm_madd_epi16(_mm_cvtepu8_epi16(fifthPixels), _mm256_castsi256_si128(weights)));
    }
    {
        // The fifth row alone: each byte widened beside a zero, against its
        // tap beside a zero.
        const __m256i weights = _mm256_set1_epi32(wy.pairs[2]);
        first = _mm256_add_epi32(
            first, _mm256_madd_epi16(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row))), weights));
        second = _mm256_add_epi32(
            second, _mm256_madd_epi16(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + 8))), weights));
        fifth = _mm_add_epi32(fifth, _mm_madd_epi16(_mm_cvtepu8_epi32(_mm_loadu_si32(row + 16)), _mm256_castsi256_si128(weights)));
    }
    const __m256i pairs = _mm256_add_epi32(
        _mm256_mullo_epi32(first, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(wx))),
        _mm256_mullo_epi32(second, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(wx + 8))));
    const __m128i sum = _mm_add_epi32(
        _mm_add_epi32(_mm256_castsi256_si128(pairs), _mm256_extracti128_si256(pairs, 1)),
        _mm_mullo_epi32(fifth, _mm_loadu_si128(reinterpret_cast<const __m128i*>(wx + 16))));
    const __m128 lanes = _mm_mul_ps(_mm_cvtepi32_ps(sum), _mm_set1_ps(1.0f / 4194304.0f));
    return ComponentOrder ? InComponentOrder(lanes) : lanes;
}

// get_borked(pyr, L, 0, u, v) for the level k was prepared with, in
// pyramid scale with the lanes in byte order (alpha, blue, green, red),
// where its window lies inside one tile and no wrap moves the position:
// the same steps, so the same bits. False, having done nothing, elsewhere.
[[gnu::target("avx2")]] inline bool KernelLevel8Sample(const KernelLevel8& k, float u, float v, __m128* colour) {
    const float X = u * k.scaleX - 0.5f, Y = v * k.scaleY - 0.5f;
    if (!(X < k.endX) || !(Y < k.endY)) return false;
    // Truncated as the general window is; a position far out or not a
    // number gives the least integer, and so no window.
    const int64_t ix = _mm_cvttss_si64(_mm_set_ss(X + 0.5f)), iy = _mm_cvttss_si64(_mm_set_ss(Y + 0.5f));
    if (ix < 2 || iy < 2) return false;
    const int64_t x0 = ix - 2, y0 = iy - 2;
    if (x0 + 4 > k.maxX || (x0 & (kTileSide - 1)) > kTileSide - 5 || y0 + 4 > k.maxY ||
        (y0 & (kTileSide - 1)) > kTileSide - 5)
        return false;
    const MemTile& tile = k.tiles[(x0 >> kTileShift) + (y0 >> kTileShift) * k.tilesPerRow];
    const uint8_t* row = static_cast<const uint8_t*>(tile.pixels) + pyr_index_in_tile(x0, y0) * 4;
    *colour = Colour8WindowWide<kTileSide * 4, false>(k.phases[pyr_kernel_phase(X + 0.5f - static_cast<float>(ix))],
                                                      k.phases[pyr_kernel_phase(Y + 0.5f - static_cast<float>(iy))], row);
    return true;
}

// pyr_kernel_phase lane by lane for the fractions S - i.
[[gnu::target("avx2")]] __attribute__((always_inline)) inline __m128i KernelPhases(__m128 S, __m128i i) {
    const __m128i p =
        _mm_cvttps_epi32(_mm_mul_ps(_mm_sub_ps(S, _mm_cvtepi32_ps(i)), _mm_set1_ps(static_cast<float>(kKernelPhases))));
    return _mm_max_epi32(_mm_min_epi32(p, _mm_set1_epi32(kKernelPhases - 1)), _mm_setzero_si128());
}

// KernelLevel8Sample of up to four positions, lanes t of us and vs for the
// bits t of `wanted`, the steps up to each window side by side in lanes
// (the same IEEE steps, and in 32 bits the same windows, as the level's
// pixels number below 2^30): bit t of the answer is set where position t's
// colour is in colours[t], lanes in byte order; the others are left to the
// general sample.
[[gnu::target("avx2")]] inline int KernelLevel8SampleFour(const KernelLevel8& k, __m128 us, __m128 vs, int wanted,
                                                         __m128 colours[4]) {
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 X = _mm_sub_ps(_mm_mul_ps(us, _mm_set1_ps(k.scaleX)), half);
    const __m128 Y = _mm_sub_ps(_mm_mul_ps(vs, _mm_set1_ps(k.scaleY)), half);
    const __m128 unwrapped = _mm_and_ps(_mm_cmplt_ps(X, _mm_set1_ps(k.endX)), _mm_cmplt_ps(Y, _mm_set1_ps(k.endY)));
    const __m128 SX = _mm_add_ps(X, half), SY = _mm_add_ps(Y, half);
    // A position far out or not a number truncates to the least integer,
    // whose window's first column wraps past the last one.
    const __m128i ix = _mm_cvttps_epi32(SX), iy = _mm_cvttps_epi32(SY);
    const __m128i two = _mm_set1_epi32(2), zero = _mm_setzero_si128(), last = _mm_set1_epi32(kTileSide - 1);
    const __m128i x0 = _mm_sub_epi32(ix, two), y0 = _mm_sub_epi32(iy, two);
    const __m128i xIn = _mm_and_si128(x0, last), yIn = _mm_and_si128(y0, last);
    // Outside the level, or across a seam of its tiles.
    const __m128i tileEdge = _mm_set1_epi32(kTileSide - 5);
    const __m128i outside = _mm_or_si128(
        _mm_or_si128(_mm_or_si128(_mm_cmpgt_epi32(zero, x0), _mm_cmpgt_epi32(x0, _mm_set1_epi32(k.lastX0))),
                     _mm_or_si128(_mm_cmpgt_epi32(zero, y0), _mm_cmpgt_epi32(y0, _mm_set1_epi32(k.lastY0)))),
        _mm_or_si128(_mm_cmpgt_epi32(xIn, tileEdge), _mm_cmpgt_epi32(yIn, tileEdge)));
    const int ok = _mm_movemask_ps(_mm_andnot_ps(_mm_castsi128_ps(outside), unwrapped)) & wanted;
    if (!ok) return 0;
    alignas(16) int32_t px[4], py[4], tile[4], at[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(px), KernelPhases(SX, ix));
    _mm_store_si128(reinterpret_cast<__m128i*>(py), KernelPhases(SY, iy));
    _mm_store_si128(reinterpret_cast<__m128i*>(tile),
                    _mm_add_epi32(_mm_srli_epi32(x0, kTileShift),
                                  _mm_mullo_epi32(_mm_srli_epi32(y0, kTileShift),
                                                  _mm_set1_epi32(static_cast<int32_t>(k.tilesPerRow)))));
    _mm_store_si128(reinterpret_cast<__m128i*>(at), _mm_or_si128(_mm_slli_epi32(yIn, kTileShift + 2), _mm_slli_epi32(xIn, 2)));
    for (int m = ok; m; m &= m - 1) {
        const int t = __builtin_ctz(static_cast<unsigned>(m));
        const uint8_t* row = static_cast<const uint8_t*>(k.tiles[tile[t]].pixels) + at[t];
        colours[t] = Colour8WindowWide<kTileSide * 4, false>(k.phases[px[t]], k.phases[py[t]], row);
    }
    return ok;
}

}  // namespace pyr_wide
#endif


#if defined(__SSE2__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
__attribute__((always_inline)) inline __m128 bilinear_colour8_lanes(const uint8_t* p, float s, float fx, float fy) {
    // The four channels side by side: each lane does the scalar steps of the
    // wrapped sampler (a byte times the scale, then the two blends), so the
    // results are the same to the bit.
    const __m128i bytes = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                                             _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + kTileSide * 4)));
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_unpacklo_epi8(bytes, zero), high = _mm_unpackhi_epi8(bytes, zero);
    const __m128 scale = _mm_set1_ps(s);
    const __m128 c0 = _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(low, zero)), scale);
    const __m128 c1 = _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(low, zero)), scale);
    const __m128 c2 = _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(high, zero)), scale);
    const __m128 c3 = _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(high, zero)), scale);
    const __m128 vx = _mm_set1_ps(fx), vy = _mm_set1_ps(fy);
    const __m128 top = _mm_add_ps(c0, _mm_mul_ps(vx, _mm_sub_ps(c1, c0)));
    const __m128 bottom = _mm_add_ps(c2, _mm_mul_ps(vx, _mm_sub_ps(c3, c2)));
    return _mm_add_ps(top, _mm_mul_ps(vy, _mm_sub_ps(bottom, top)));
}
#endif

inline bool bilinear_colour8_block(const PyramidDescriptor* pyr, int64_t L, int64_t i0, int64_t j0, float fx, float fy,
                                   float out[4]) {
    if (pyr->kind != kPyrColour8 || pyr->bytesPerPixel != 4 || !pyr_accessible(pyr, L, 4) ||
        !pyr_block_in_one_tile<2>(pyr, L, i0, j0))
        return false;
    const uint8_t* p = pyr_pixel_address(pyr, L, i0, j0, 4);
    const float s = pyr->invFullScale;
#if defined(__SSE2__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    const __m128 mixed = bilinear_colour8_lanes(p, s, fx, fy);
    _mm_storeu_ps(out, _mm_shuffle_ps(mixed, mixed, _MM_SHUFFLE(0, 1, 2, 3)));
    return true;
#else
    typedef float V4f __attribute__((vector_size(16)));
    uint32_t w[4];
    std::memcpy(w, p, 8);
    std::memcpy(w + 2, p + kTileSide * 4, 8);
    V4f c[4];
    for (int k = 0; k < 4; ++k)
        c[k] = V4f{static_cast<float>(w[k] >> 24), static_cast<float>((w[k] >> 16) & 255),
                   static_cast<float>((w[k] >> 8) & 255), static_cast<float>(w[k] & 255)} * s;
    const V4f top = c[0] + fx * (c[1] - c[0]);
    const V4f bottom = c[2] + fx * (c[3] - c[2]);
    const V4f o = top + fy * (bottom - top);
    std::memcpy(out, &o, sizeof o);
    return true;
#endif
}
