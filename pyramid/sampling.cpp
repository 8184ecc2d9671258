#include "pyramid/sampling.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "platform/cpu_features.h"
#include "pyramid/kernels.h"
#include "pyramid/overhang.h"
#include "pyramid/pixels.h"

namespace {

// ------------------------------------------------------------ safe positions

// Float to integer index: anything beyond +-2^40 (or NaN) is far outside every
// level, and the readers' edge rules bring such indices in anyway.
inline int64_t TruncIndex(float X) {
    constexpr float kFar = 1099511627776.0f;  // 2^40
    if (!(X > -kFar)) return X != X ? 0 : -static_cast<int64_t>(kFar);
    if (X > kFar) return static_cast<int64_t>(kFar);
    return static_cast<int64_t>(X);
}

// Integer part: trunc(X) from 0 up, -trunc(1 - X) below.
inline int64_t IntegerPart(float X) { return X >= 0.0f ? TruncIndex(X) : -TruncIndex(1.0f - X); }

// The fraction left over after IntegerPart or trunc; 0 where the position was
// not a usable number.
inline float SafeFraction(float X, int64_t i) {
    const float f = X - static_cast<float>(i);
    return (f >= -1.0f && f <= 1.0f) ? f : 0.0f;
}

// The pixel whose centre is nearest to pixel position X; a unit position
// inside the picture (u = 1 included) always gives a pixel of the level.
inline int64_t NearestPixel(float X, float u, int64_t maxIndex) {
    const int64_t i = TruncIndex(std::floor(X + 0.5f));
    if (!(u >= 0.0f && u <= 1.0f)) return i;
    return i < 0 ? 0 : (i > maxIndex ? maxIndex : i);
}

inline float ClampFraction(float f) { return f > 0.0f ? (f < 1.0f ? f : 1.0f) : 0.0f; }

// Levels L and L + 1 both exist (when the pyramid has two levels at all).
inline int64_t BlendLevel(const PyramidDescriptor* pyr, int64_t L) {
    // Nearly always below the top level already, and so left as it is.
    if (__builtin_expect(L >= 0 && L < pyr->topLevel, 1)) return L;
    const int64_t top = pyr->topLevel >= 1 ? pyr->topLevel - 1 : 0;
    return L < 0 ? 0 : (L > top ? top : L);
}

inline int64_t ExistingLevel(const PyramidDescriptor* pyr, int64_t L) {
    const int64_t top = pyr->topLevel >= 0 ? pyr->topLevel : 0;
    return L < 0 ? 0 : (L > top ? top : L);
}

// ----------------------------------------------------------- 5 x 5 windows

// A kernel position along one axis of n pixels, brought into [-0.5, n - 0.5]:
// wrapped when the edge rule wraps that axis, else clamped. NaN goes to -0.5.
// The wrap's period is the picture's width at the level (the unit scale), not
// the level's: a level whose size was rounded up is wider than the picture,
// and only the picture's period makes u = 1 sample as u = 0 does.
__attribute__((always_inline)) inline float KernelAxis(float X, int64_t n, float period, bool wrap) {
    const float hi = static_cast<float>(n) - 0.5f;
    const float top = wrap ? period - 0.5f : hi;
    if (X >= -0.5f && X < top) return X;
    if (wrap && std::isfinite(X) && period > 0.0f) {
        const float t = X + 0.5f;
        X = t - period * std::floor(t / period) - 0.5f;
    }
    return X > -0.5f ? (X < hi ? X : hi) : -0.5f;
}

struct Window5 {
    bool fast;  // all 25 pixels in one tile, read straight from it
    int64_t cols[5];
    int64_t rows[5];
    int px, py;
};

inline void Wrap5(int64_t i, int64_t n, int64_t out[5]) {
    const int64_t r = i % n;
    for (int j = 0; j < 5; ++j) {
        int64_t c = r - 2 + j;
        if (c < 0) c += n;
        else if (c >= n) c -= n;
        out[j] = c;
    }
}

__attribute__((always_inline)) inline Window5 MakeWindow(const PyramidDescriptor* pyr, int64_t L, float X, float Y) {
    Window5 w;
    const int64_t em = pyr->edgeMode;
    const bool wrapX = em == 1 || em == 2, wrapY = em == 1;
    X = KernelAxis(X, pyr->width[L], pyr->unitScaleX[L], wrapX);
    Y = KernelAxis(Y, pyr->height[L], pyr->unitScaleY[L], wrapY);
    const int64_t ix = static_cast<int64_t>(X + 0.5f), iy = static_cast<int64_t>(Y + 0.5f);
    w.px = pyr_kernel_phase(X + 0.5f - static_cast<float>(ix));
    w.py = pyr_kernel_phase(Y + 0.5f - static_cast<float>(iy));
    w.cols[0] = ix - 2;
    w.rows[0] = iy - 2;
    w.fast = pyr_block_in_one_tile<5>(pyr, L, ix - 2, iy - 2);
    if (w.fast) return w;
    if (wrapX) Wrap5(ix, pyr->width[L], w.cols);
    else for (int j = 0; j < 5; ++j) w.cols[j] = ix - 2 + j;
    if (wrapY) Wrap5(iy, pyr->height[L], w.rows);
    else for (int j = 0; j < 5; ++j) w.rows[j] = iy - 2 + j;
    return w;
}

template <class P>
inline void Fetch5x5(const PyramidDescriptor* pyr, int64_t L, const Window5& w, P (&pix)[25]) {
    if (w.fast) pyr_fetch_block_from_tile<5>(pyr, L, w.cols[0], w.rows[0], pix);
    else pyr_fetch_block_with_edge_rule<5>(pyr, L, w.cols, w.rows, pix);
}

// Column ix - 2 + j takes tap 4 - j, converted to the arithmetic type T.
template <class T, class W>
inline void Taps(const W* table, int phase, T out[5]) {
    for (int j = 0; j < 5; ++j) out[j] = static_cast<T>(table[(4 - j) * kKernelPhases + phase]);
}

using Shorts4 = PyrShorts4;
using Floats4 = PyrFloats4;

// The weighted 5 x 5 sums of N components: each row in RowT, the rows
// combined in ColT. With the integer weights (2048 or 32768 to a phase) the
// 8-bit kinds' row sums stay below 2^24 and so are exact in float, and the
// 16-bit kinds are exact in double: the results equal 64-bit integer sums
// while the arithmetic stays in vector registers. `truncateRows` divides each
// row by 32768, truncating toward zero, before the vertical pass.
template <int N, class RowT, class ColT, class P, class Comp>
inline void KernelSums(const P (&pix)[25], const RowT wx[5], const ColT wy[5], ColT acc[N], Comp comp,
                       bool truncateRows) {
    for (int k = 0; k < N; ++k) acc[k] = 0;
    for (int r = 0; r < 5; ++r) {
        RowT row[N] = {};
        for (int c = 0; c < 5; ++c)
            for (int k = 0; k < N; ++k) row[k] += wx[c] * static_cast<RowT>(comp(pix[r * 5 + c], k));
        for (int k = 0; k < N; ++k) {
            ColT v = static_cast<ColT>(row[k]);
            if (truncateRows) v = std::trunc(v * static_cast<ColT>(1.0 / 32768.0));
            acc[k] += wy[r] * v;
        }
    }
}

// Four components at once, in GCC/Clang vector types: the four-component
// kinds run their kernels lane-parallel.
typedef float V4f __attribute__((vector_size(16)));
typedef double V4d __attribute__((vector_size(32)));
typedef int32_t V4i __attribute__((vector_size(16)));

// A packed word split into lanes without leaving the vector registers: lane j
// holds the byte at bits 8j..8j+7 still in place (so times 2^(8j)), and the
// top byte is biased by -128 so the masked word converts as a signed integer.
// Every value stays exact in float; PackedResult undoes the scale and bias.
inline void Unpack(uint32_t p, V4f& out) {
    const V4i word = V4i{0, 0, 0, 0} + static_cast<int32_t>(p);
    const V4i masks = {0xFF, 0xFF00, 0xFF0000, static_cast<int32_t>(0xFF000000u)};
    const V4i bias = {0, 0, 0, static_cast<int32_t>(0x80000000u)};
    out = __builtin_convertvector((word & masks) ^ bias, V4f);
}
// Component k (0 the top byte) of a packed word's weighted sum, from the lane
// sums of Unpack; `weightTotal` is the sum of all weights applied.
inline double PackedResult(const V4d& acc, int k, double weightTotal) {
    const int lane = 3 - k;
    const double v = acc[lane] / static_cast<double>(1u << (8 * lane));
    return lane == 3 ? v + 128.0 * weightTotal : v;
}
inline void Unpack(const Shorts4& p, V4d& out) {
    const V4i v = {p.c[0], p.c[1], p.c[2], p.c[3]};
    out = __builtin_convertvector(v, V4d);
}
inline void Unpack(const Floats4& p, V4f& out) { std::memcpy(&out, p.c, sizeof out); }

// KernelSums for four components: rows in RowV (V4f, or V4d for 16-bit),
// rows combined in double.
template <class RowV, class P, class Lane>
inline void KernelSums4(const P (&pix)[25], const Lane wx[5], const double wy[5], bool truncateRows, V4d& acc) {
    acc = V4d{0, 0, 0, 0};
    for (int r = 0; r < 5; ++r) {
        RowV row = {0, 0, 0, 0};
        for (int c = 0; c < 5; ++c) {
            RowV p;
            Unpack(pix[r * 5 + c], p);
            row += wx[c] * p;
        }
        V4d v = __builtin_convertvector(row, V4d);
        if (truncateRows) {
            v *= 1.0 / 32768.0;
            for (int k = 0; k < 4; ++k) v[k] = std::trunc(v[k]);
        }
        acc += wy[r] * v;
    }
}

// A four-component kernel member: the window fetched and summed.
template <class RowV, class P, class W>
inline bool RunKernel4(const PyramidDescriptor* pyr, int64_t L, float X, float Y, const W* table, V4d& acc,
                       bool truncateRows = false) {
    using Lane = std::remove_cv_t<std::remove_reference_t<decltype(RowV{}[0])>>;
    if (!pyr_accessible(pyr, L, sizeof(P))) return false;
    const Window5 w = MakeWindow(pyr, L, X, Y);
    P pix[25];
    Fetch5x5(pyr, L, w, pix);
    Lane wx[5];
    double wy[5];
    Taps(table, w.px, wx);
    Taps(table, w.py, wy);
    KernelSums4<RowV>(pix, wx, wy, truncateRows, acc);
    return true;
}

// One kernel member: P the stored pixel, N components, weights from `table`
// (integer or float), sums left in acc. False when the level cannot be read.
template <int N, class RowT, class ColT, class P, class W, class Comp>
inline bool RunKernel(const PyramidDescriptor* pyr, int64_t L, float X, float Y, const W* table, ColT acc[N],
                      Comp comp, bool truncateRows = false) {
    if (!pyr_accessible(pyr, L, sizeof(P))) return false;
    const Window5 w = MakeWindow(pyr, L, X, Y);
    P pix[25];
    Fetch5x5(pyr, L, w, pix);
    RowT wx[5];
    ColT wy[5];
    Taps(table, w.px, wx);
    Taps(table, w.py, wy);
    KernelSums<N, RowT, ColT>(pix, wx, wy, acc, comp, truncateRows);
    return true;
}

inline void Zero4(float out[4]) { out[0] = out[1] = out[2] = out[3] = 0.0f; }
inline void Zero4(int64_t out[4]) { out[0] = out[1] = out[2] = out[3] = 0; }
inline void Grey4(float g, float alpha, float out[4]) { out[0] = out[1] = out[2] = g, out[3] = alpha; }

// A kernel sample of level L at the unit position, blended towards L + 1.
template <int N, class Sample>
inline void BlendLevels(const PyramidDescriptor* pyr, int64_t L, float f, float u, float v, float out[N],
                        Sample sample) {
    L = BlendLevel(pyr, L);
    f = ClampFraction(f);
    sample(L, UnitToPixelX(pyr, L, u), UnitToPixelY(pyr, L, v), out);
    if (f != 0.0f) {
        float b[N];
        sample(L + 1, UnitToPixelX(pyr, L + 1, u), UnitToPixelY(pyr, L + 1, v), b);
        for (int k = 0; k < N; ++k) out[k] += f * (b[k] - out[k]);
    }
}

// Four unit colours blended bilinearly: c[0] top left, c[1] top right,
// c[2] bottom left, c[3] bottom right.
inline void Bilinear(const float c[4][4], float fx, float fy, float out[4]) {
    for (int k = 0; k < 4; ++k) {
        const float top = c[0][k] + fx * (c[1][k] - c[0][k]);
        const float bottom = c[2][k] + fx * (c[3][k] - c[2][k]);
        out[k] = top + fy * (bottom - top);
    }
}

inline bool IsFloatKind(int64_t kind) { return kind == kPyrGreyFloat || kind == kPyrColourFloat; }

}  // namespace

// ===================================================================== kernels

namespace {

#if defined(__SSE2__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// gauss_pyramid_sample4's colour for a window of packed 8-bit pixels inside
// one tile, read straight from the tile: down the columns first, two rows at
// a time, their bytes side by side in 16-bit lanes against the two rows'
// weights (each column's sum at most 255 times the absolute weights, far
// below 2^31), then across the five columns in double. Every sum is a whole
// number far below 2^53, so the colour is the general path's to the bit.
// False when a vertical weight does not fit 16 bits.
//
// Rows 2 pair and 2 pair + 1 of such a window (none past the fifth): the
// first four pixels' bytes of each row, and the fifth pixels' bytes side by
// side.
struct WindowRowPair {
    __m128i a, b, fifth;
};
constexpr int64_t kRowBytes = kTileSide * 4;  // from a row of a tile to the next
__attribute__((always_inline)) inline WindowRowPair ReadRowPair(const uint8_t* row, int pair) {
    const bool second = pair < 2;
    WindowRowPair r;
    r.a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
    r.b = second ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + kRowBytes)) : _mm_setzero_si128();
    int32_t fifthA, fifthB = 0;
    std::memcpy(&fifthA, row + 16, 4);
    if (second) std::memcpy(&fifthB, row + kRowBytes + 16, 4);
    r.fifth = _mm_unpacklo_epi8(_mm_cvtsi32_si128(fifthA), _mm_cvtsi32_si128(fifthB));
    return r;
}

inline bool Colour8InTile(const PyramidDescriptor* pyr, int64_t L, const Window5& w, float out[4]) {
    if (pyr->kernel.paired2048[w.py].wide) return false;
    const sincType::PairedTaps& wy = pyr->kernel.paired2048[w.py];
    const double* wx = pyr->kernel.paired2048[w.px].taps;
    const __m128i zero = _mm_setzero_si128();
    const uint8_t* row = pyr_pixel_address(pyr, L, w.cols[0], w.rows[0], 4);
    // Column c's four components (in byte order) summed down the window.
    __m128i columns[5] = {zero, zero, zero, zero, zero};
    for (int pair = 0; pair < 3; ++pair, row += 2 * kRowBytes) {
        const WindowRowPair rows = ReadRowPair(row, pair);
        const __m128i weights = _mm_set1_epi32(wy.pairs[pair]);
        const __m128i first2 = _mm_unpacklo_epi8(rows.a, rows.b), next2 = _mm_unpackhi_epi8(rows.a, rows.b);
        auto add = [&](int c, __m128i bytePairs) {
            columns[c] = _mm_add_epi32(columns[c], _mm_madd_epi16(_mm_unpacklo_epi8(bytePairs, zero), weights));
        };
        add(0, first2);
        add(1, _mm_unpackhi_epi64(first2, first2));
        add(2, next2);
        add(3, _mm_unpackhi_epi64(next2, next2));
        add(4, rows.fifth);
    }
    __m128d low = _mm_setzero_pd(), high = _mm_setzero_pd();
    for (int c = 0; c < 5; ++c) {
        const __m128d x = _mm_set1_pd(wx[c]);
        low = _mm_add_pd(low, _mm_mul_pd(x, _mm_cvtepi32_pd(columns[c])));
        high = _mm_add_pd(high, _mm_mul_pd(x, _mm_cvtepi32_pd(_mm_unpackhi_epi64(columns[c], columns[c]))));
    }
    const __m128d scale = _mm_set1_pd(1.0 / 4194304.0);
    // Lanes in byte order (alpha, blue, green, red) to components in order.
    const __m128 lanes = _mm_movelh_ps(_mm_cvtpd_ps(_mm_mul_pd(low, scale)), _mm_cvtpd_ps(_mm_mul_pd(high, scale)));
    _mm_storeu_ps(out, _mm_shuffle_ps(lanes, lanes, _MM_SHUFFLE(0, 1, 2, 3)));
    return true;
}
#endif

}  // namespace

namespace {

// gauss_pyramid_sample4 for a window that is not read straight from one tile.
__attribute__((noinline)) void Colour8Kernel(const PyramidDescriptor* pyr, int64_t L, float X, float Y,
                                             float out[4]) {
    V4d acc;
    if (!RunKernel4<V4f, uint32_t>(pyr, L, X, Y, pyr->kernel.weights2048, acc)) {
        Zero4(out);
        return;
    }
    for (int k = 0; k < 4; ++k) out[k] = static_cast<float>(PackedResult(acc, k, 4194304.0) * (1.0 / 4194304.0));
}

// gauss_pyramid_sample4, inlined into the level blend: most windows lie
// inside one tile.
__attribute__((always_inline)) inline void Colour8Sample(const PyramidDescriptor* pyr, int64_t L, float X, float Y,
                                                         float out[4]) {
#if defined(__SSE2__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if (pyr_accessible(pyr, L, sizeof(uint32_t))) {
        const Window5 w = MakeWindow(pyr, L, X, Y);
        if (w.fast && Colour8InTile(pyr, L, w, out)) return;
    }
#endif
    Colour8Kernel(pyr, L, X, Y, out);
}

#if defined(VORNESK_WIDE_LANES) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
using pyr_wide::Colour8WindowWide;
using pyr_wide::InComponentOrder;
using pyr_wide::KernelIsSmall;

// Colour8WindowWide with the phases across (px) and down (py).
template <int64_t Stride, bool ComponentOrder = true>
[[gnu::target("avx2")]] __attribute__((always_inline)) inline __m128 Colour8WindowWide(const PyramidDescriptor* pyr,
                                                                                       int px, int py,
                                                                                       const uint8_t* row) {
    return Colour8WindowWide<Stride, ComponentOrder>(pyr->kernel.paired2048[px], pyr->kernel.paired2048[py], row);
}

// Colour8Kernel's colour in a vector.
__attribute__((noinline)) __m128 Colour8KernelLanes(const PyramidDescriptor* pyr, int64_t L, float X, float Y) {
    float out[4];
    Colour8Kernel(pyr, L, X, Y, out);
    return _mm_loadu_ps(out);
}

// Colour8SampleWide's window where it is not read straight from one tile:
// inside the level across a seam of its tiles, each row's pixels gathered
// from the tiles on either side; else as Colour8Kernel reads it.
[[gnu::target("avx2")]] __attribute__((noinline)) __m128 Colour8OffTileWide(const PyramidDescriptor* pyr, int64_t L,
                                                                            float X, float Y) {
    const Window5 w = MakeWindow(pyr, L, X, Y);
    const int64_t x0 = w.cols[0], y0 = w.rows[0];
    if (KernelIsSmall(pyr) && x0 >= 0 && y0 >= 0 && x0 + 4 <= pyr->maxX[L] && y0 + 4 <= pyr->maxY[L]) {
        constexpr int64_t kGathered = 32;  // bytes from a gathered row to the next
        alignas(16) uint8_t rows[5 * kGathered];
        // Columns before `left` from the tile of x0, the others from the next.
        const int64_t left = std::min<int64_t>(5, kTileSide - (x0 & (kTileSide - 1)));
        for (int r = 0; r < 5; ++r) {
            const uint8_t* here = pyr_pixel_address(pyr, L, x0, y0 + r, 4);
            const uint8_t* next = left < 5 ? pyr_pixel_address(pyr, L, x0 + left, y0 + r, 4) - left * 4 : here;
            for (int c = 0; c < 5; ++c) std::memcpy(rows + r * kGathered + c * 4, (c < left ? here : next) + c * 4, 4);
        }
        return Colour8WindowWide<kGathered>(pyr, w.px, w.py, rows);
    }
    // The code there is in the older encoding, which the processor slows
    // down while the upper halves of the lanes hold anything.
    _mm256_zeroupper();
    return Colour8KernelLanes(pyr, L, X, Y);
}

[[gnu::target("avx2")]] __attribute__((always_inline)) inline __m128 Colour8SampleWide(const PyramidDescriptor* pyr,
                                                                                       int64_t L, float X, float Y) {
    if (!pyr_accessible(pyr, L, sizeof(uint32_t))) {
        _mm256_zeroupper();
        return Colour8KernelLanes(pyr, L, X, Y);
    }
    const Window5 w = MakeWindow(pyr, L, X, Y);
    if (w.fast && KernelIsSmall(pyr))
        return Colour8WindowWide<kRowBytes>(pyr, w.px, w.py, pyr_pixel_address(pyr, L, w.cols[0], w.rows[0], 4));
    return Colour8OffTileWide(pyr, L, X, Y);
}

// C in every 32-bit lane, read from memory, where the compiler would build
// it in three steps.
template <int32_t C>
[[gnu::target("avx2")]] __attribute__((always_inline)) inline __m128i Lanes32() {
    static const int32_t k = C;
    return _mm_castps_si128(_mm_broadcast_ss(reinterpret_cast<const float*>(&k)));
}

// The blend of levels L and L + 1 when each window lies inside one tile, no
// position is brought in by the edge rule and the kernel is small
// (KernelIsSmall): the positions (x and y at either level) go through MakeWindow's
// steps side by side in one vector, which takes the same IEEE steps as each
// of them alone, so the windows, the phases and the colour are the same.
// False, having done nothing, for any other blend. (A sample of one level is
// done sooner by Colour8SampleWide: with a single window the vector's steps
// take longer to reach its pixels than the scalar ones do.)
[[gnu::target("avx2")]] __attribute__((always_inline)) inline bool BlendInTiles(const PyramidDescriptor* pyr, int64_t L,
                                                                                float f, float u, float v,
                                                                                __m128& colour) {
    if (!pyr->tiles || pyr->bytesPerPixel < 4 || L < 0 || L + 1 > pyr->topLevel || L + 1 >= kPyramidLevels ||
        !KernelIsSmall(pyr))
        return false;
    // Lanes: x at L, y at L, x at L + 1, y there. The levels' last columns
    // and rows go in 32-bit lanes, each below 2^31.
    const __m128 scale =
        _mm_unpacklo_ps(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&pyr->unitScaleX[L]))),
                        _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&pyr->unitScaleY[L]))));
    const __m128i maxX = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&pyr->maxX[L]));
    const __m128i maxY = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&pyr->maxY[L]));
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 X = _mm_sub_ps(_mm_mul_ps(_mm_setr_ps(u, v, u, v), scale), half);
    // A wrapped axis keeps a position below the picture's period less half a
    // pixel; on any other axis a window inside the level implies the position
    // is inside it too.
    // The wrapped lanes by edge rule -1 (clamped, no smaller levels) to 2;
    // any other rule clamps.
    alignas(16) static constexpr int32_t kWrapped[4][4] = {
        {0, 0, 0, 0}, {0, 0, 0, 0}, {-1, -1, -1, -1}, {-1, 0, -1, 0}};
    const uint64_t rule = static_cast<uint64_t>(pyr->edgeMode) + 1;
    const __m128 top = _mm_blendv_ps(_mm_set1_ps(__builtin_inff()), _mm_sub_ps(scale, half),
                                     _mm_load_ps(reinterpret_cast<const float*>(kWrapped[rule < 4 ? rule : 0])));
    const __m128 S = _mm_add_ps(X, half);
    const __m128i centre = _mm_cvttps_epi32(S);
    const __m128i phase = _mm_max_epi32(
        _mm_min_epi32(_mm_cvttps_epi32(_mm_mul_ps(_mm_sub_ps(S, _mm_cvtepi32_ps(centre)), _mm_set1_ps(float(kKernelPhases)))),
                      Lanes32<kKernelPhases - 1>()),
        _mm_setzero_si128());
    alignas(16) static constexpr int32_t kHighHalves[4] = {int32_t(0x80000000u), -1, int32_t(0x80000000u), -1};
    if (!_mm_testz_si128(_mm_or_si128(maxX, maxY), _mm_load_si128(reinterpret_cast<const __m128i*>(kHighHalves))))
        return false;
    const __m128i last = _mm_blend_epi32(maxX, _mm_slli_epi64(maxY, 32), 0b1010);
    // The window's first column or row, inside the level and in one tile.
    const __m128i first = _mm_sub_epi32(centre, Lanes32<2>());
    const __m128i outside = _mm_or_si128(
        _mm_or_si128(_mm_cmpgt_epi32(_mm_setzero_si128(), first),
                     _mm_cmpgt_epi32(first, _mm_sub_epi32(last, Lanes32<4>()))),
        _mm_cmpgt_epi32(_mm_and_si128(first, Lanes32<kTileSide - 1>()), Lanes32<kTileSide - 5>()));
    if (_mm_movemask_ps(_mm_or_ps(_mm_castsi128_ps(outside), _mm_cmpnlt_ps(X, top))) != 0) return false;
    // Each phase's taps: its bytes into the table.
    alignas(16) int32_t ph[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(ph),
                    _mm_mullo_epi32(phase, _mm_set1_epi32(static_cast<int32_t>(sizeof(sincType::PairedTaps)))));
    const auto taps = [pyr](int32_t bytes) -> const sincType::PairedTaps& {
        return *reinterpret_cast<const sincType::PairedTaps*>(reinterpret_cast<const char*>(pyr->kernel.paired2048) + bytes);
    };
    // Each window's tile (the level's first, plus the tile column, plus the
    // tile row times the tiles in a row) and the bytes from the tile's start
    // to the window's, as pyr_pixel_address finds them, both windows at once.
    const __m128i perRow = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&pyr->tilesPerRow[L]));
    const __m128i firstTile = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&pyr->firstTile[L]));
    // Tile columns and rows; each tile row times its level's tiles in a row
    // (small whole numbers, multiplied in the low halves of 64-bit lanes).
    const __m128i tileXY = _mm_srli_epi32(first, kTileShift);
    const __m128i tiles = _mm_add_epi32(_mm_add_epi32(tileXY, _mm_mul_epu32(_mm_srli_epi64(tileXY, 32), perRow)), firstTile);
    const __m128i bytes = _mm_sllv_epi32(_mm_and_si128(first, Lanes32<kTileSide - 1>()),
                                         _mm_setr_epi32(2, 2 + kTileShift, 2, 2 + kTileShift));
    // The tile at L, the one at L + 1 (lanes 0 and 2 of tiles), then the
    // bytes in each.
    alignas(16) int32_t at[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(at),
                    _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(tiles), _mm_castsi128_ps(_mm_hadd_epi32(bytes, bytes)),
                                                    _MM_SHUFFLE(1, 0, 2, 0))));
    // The blend takes each lane alone, so the lanes are put in order after it.
    const __m128 a = Colour8WindowWide<kRowBytes, false>(taps(ph[0]), taps(ph[1]),
                                                         static_cast<const uint8_t*>(pyr->tiles[at[0]].pixels) + at[2]);
    const __m128 b = Colour8WindowWide<kRowBytes, false>(taps(ph[2]), taps(ph[3]),
                                                         static_cast<const uint8_t*>(pyr->tiles[at[1]].pixels) + at[3]);
    colour = InComponentOrder(_mm_add_ps(a, _mm_mul_ps(_mm_set1_ps(f), _mm_sub_ps(b, a))));
    return true;
}

// BlendColour8Wide for the blends BlendInTiles leaves, L and f already
// brought into range.
[[gnu::target("avx2")]] __attribute__((noinline)) void BlendColour8WideAnywhere(const PyramidDescriptor* pyr,
                                                                                int64_t L, float f, float u, float v,
                                                                                float out[4]) {
    __m128 a = Colour8SampleWide(pyr, L, UnitToPixelX(pyr, L, u), UnitToPixelY(pyr, L, v));
    if (f != 0.0f) {
        const __m128 b = Colour8SampleWide(pyr, L + 1, UnitToPixelX(pyr, L + 1, u), UnitToPixelY(pyr, L + 1, v));
        a = _mm_add_ps(a, _mm_mul_ps(_mm_set1_ps(f), _mm_sub_ps(b, a)));
    }
    _mm_storeu_ps(out, a);
}

// The record KernelLevel8Sample reads of level L, L already in range.
__attribute__((always_inline)) inline KernelLevel8 KernelLevel8Of(const PyramidDescriptor* pyr, int64_t L) {
    KernelLevel8 k;
    k.tiles = pyr->tiles + pyr->firstTile[L];
    k.phases = pyr->kernel.paired2048;
    k.tilesPerRow = pyr->tilesPerRow[L];
    k.maxX = pyr->maxX[L];
    k.maxY = pyr->maxY[L];
    k.lastX0 = static_cast<int32_t>(k.maxX - 4);
    k.lastY0 = static_cast<int32_t>(k.maxY - 4);
    k.scaleX = pyr->unitScaleX[L];
    k.scaleY = pyr->unitScaleY[L];
    // A wrapped axis is left to the general sample from the picture's period
    // less half a pixel on (a clamped one reads no window past the level).
    const int64_t em = pyr->edgeMode;
    k.endX = em == 1 || em == 2 ? pyr->unitScaleX[L] - 0.5f : __builtin_inff();
    k.endY = em == 1 ? pyr->unitScaleY[L] - 0.5f : __builtin_inff();
    return k;
}

// Colour8SampleWide of level L at a unit position when its window lies
// inside one tile and the kernel is small; false, having done nothing,
// otherwise. It calls nothing.
[[gnu::target("avx2")]] __attribute__((always_inline)) inline bool OneLevelInTile(const PyramidDescriptor* pyr,
                                                                                  int64_t L, float u, float v,
                                                                                  __m128& colour) {
    if (!pyr_accessible(pyr, L, sizeof(uint32_t)) || !KernelIsSmall(pyr)) return false;
    __m128 lanes;
    if (!pyr_wide::KernelLevel8Sample(KernelLevel8Of(pyr, L), u, v, &lanes)) return false;
    colour = InComponentOrder(lanes);
    return true;
}

// BlendColour8Wide at a fraction of 0: the sample of level L alone. It
// takes the blend's arguments (f unused), so the blend passes straight on;
// GCC is told to keep them as they are rather than drop the unused one,
// which would move the others between registers at every call.
#if defined(__clang__)
#define VORNESK_KEEP_ARGUMENTS
#else
#define VORNESK_KEEP_ARGUMENTS __attribute__((noipa))
#endif
[[gnu::target("avx2")]] __attribute__((noinline)) VORNESK_KEEP_ARGUMENTS void OneLevelWide(const PyramidDescriptor* pyr, int64_t L, float,
                                                                    float u, float v, float out[4]) {
    __m128 colour;
    if (OneLevelInTile(pyr, L, u, v, colour)) {
        _mm_storeu_ps(out, colour);
        return;
    }
    BlendColour8WideAnywhere(pyr, L, 0.0f, u, v, out);
}

// The level blend of BlendLevels with the kernel in 256-bit lanes: each
// lane takes the same steps as a component there. The common blends of two
// levels, and samples of one, call nothing, so they need no frame.
[[gnu::target("avx2")]] __attribute__((noinline)) void BlendColour8Wide(const PyramidDescriptor* pyr, int64_t L,
                                                                        float f, float u, float v, float out[4]) {
    L = BlendLevel(pyr, L);
    f = ClampFraction(f);
    if (f == 0.0f) {
        OneLevelWide(pyr, L, f, u, v, out);
        return;
    }
    __m128 colour;
    if (BlendInTiles(pyr, L, f, u, v, colour)) {
        _mm_storeu_ps(out, colour);
        return;
    }
    BlendColour8WideAnywhere(pyr, L, f, u, v, out);
}
#endif

}  // namespace

void gauss_pyramid_sample4(const PyramidDescriptor* pyr, int64_t L, float X, float Y, float out[4]) {
    Colour8Sample(pyr, L, X, Y, out);
}

float gauss_pyramid_sample1(const PyramidDescriptor* pyr, int64_t L, float X, float Y) {
    double acc[1];
    if (!RunKernel<1, float, double, uint8_t>(pyr, L, X, Y, pyr->kernel.weights2048, acc,
                                              [](uint8_t p, int) { return p; }))
        return 0.0f;
    return static_cast<float>(acc[0] * (1.0 / 4194304.0));
}

float gauss_pyramid_sample1_call(const PyramidDescriptor* pyr, int64_t L, float X, float Y) {
    return gauss_pyramid_sample1(pyr, L, X, Y);
}

float gauss_pyramid_sample16bitgray(const PyramidDescriptor* pyr, int64_t L, float X, float Y) {
    double acc[1];
    if (!RunKernel<1, double, double, uint16_t>(pyr, L, X, Y, pyr->kernel.weights32768, acc,
                                                [](uint16_t p, int) { return p; }))
        return 0.0f;
    return static_cast<float>(acc[0] * (1.0 / 1073741824.0));
}

void gauss_pyramid_sample64bit(const PyramidDescriptor* pyr, int64_t L, float X, float Y, float out[4]) {
    V4d acc;
    // Each row's sum is brought back to the component scale before the
    // vertical pass.
    if (!RunKernel4<V4d, Shorts4>(pyr, L, X, Y, pyr->kernel.weights32768, acc, true)) {
        Zero4(out);
        return;
    }
    for (int k = 0; k < 4; ++k) out[k] = static_cast<float>(acc[k] * (1.0 / 32768.0));
}

float gauss_pyramid_sample32bitgray(const PyramidDescriptor* pyr, int64_t L, float X, float Y) {
    float acc[1];
    if (!RunKernel<1, float, float, float>(pyr, L, X, Y, pyr->kernel.weightsCopy, acc, [](float p, int) { return p; }))
        return 0.0f;
    return acc[0];
}

void gauss_pyramid_sample128bit(const PyramidDescriptor* pyr, int64_t L, float X, float Y, float out[4]) {
    V4d acc;
    if (!RunKernel4<V4f, Floats4>(pyr, L, X, Y, pyr->kernel.weightsCopy, acc)) {
        Zero4(out);
        return;
    }
    for (int k = 0; k < 4; ++k) out[k] = static_cast<float>(acc[k]);
}

void gauss_pyramid_sampleColor(const PyramidDescriptor* pyr, int64_t L, float X, float Y, float out[4]) {
    switch (pyr->kind) {
        case kPyrColour8: gauss_pyramid_sample4(pyr, L, X, Y, out); return;
        case kPyrColour16: gauss_pyramid_sample64bit(pyr, L, X, Y, out); return;
        case kPyrColourFloat: gauss_pyramid_sample128bit(pyr, L, X, Y, out); return;
        case kPyrGrey8: Grey4(gauss_pyramid_sample1(pyr, L, X, Y), 255.0f, out); return;
        case kPyrGrey16: Grey4(gauss_pyramid_sample16bitgray(pyr, L, X, Y), 32768.0f, out); return;
        case kPyrGreyFloat: Grey4(gauss_pyramid_sample32bitgray(pyr, L, X, Y), 1.0f, out); return;
        default: Zero4(out);
    }
}

// ================================================================ level blend

namespace {

// Apart from the dispatch below, so that the callers of the wide blend pass
// straight through to it.
__attribute__((noinline)) void BlendColour8(const PyramidDescriptor* pyr, int64_t L, float f, float u, float v,
                                            float out[4]) {
    BlendLevels<4>(pyr, L, f, u, v, out,
                   [pyr](int64_t l, float X, float Y, float* o) { Colour8Sample(pyr, l, X, Y, o); });
}

}  // namespace

#if defined(VORNESK_WIDE_LANES) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
namespace {

// Which blend the processor takes: 0 until asked, then 1 for the one in
// 256-bit lanes, 2 for the other. Kept here, so that the common sample only
// reads it and passes straight on, with no call to keep its arguments
// across.
std::atomic<int> gBlendColour8Road{0};

__attribute__((noinline)) void BlendColour8FirstTime(const PyramidDescriptor* pyr, int64_t L, float f, float u,
                                                     float v, float out[4]) {
    const bool wide = ProcessorHasWideLanes();
    gBlendColour8Road.store(wide ? 1 : 2, std::memory_order_relaxed);
    if (wide) BlendColour8Wide(pyr, L, f, u, v, out);
    else BlendColour8(pyr, L, f, u, v, out);
}

}  // namespace
#endif

void blurred_unit_gauss_pyramid_sample4(const PyramidDescriptor* pyr, int64_t L, float f, float u, float v,
                                        float out[4]) {
#if defined(VORNESK_WIDE_LANES) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    switch (gBlendColour8Road.load(std::memory_order_relaxed)) {
        case 1:
            // A fraction of 0 (or below, or not a number) samples level L
            // alone: straight to that road, as the blend would pass it on.
            if (!(f > 0.0f)) OneLevelWide(pyr, BlendLevel(pyr, L), f, u, v, out);
            else BlendColour8Wide(pyr, L, f, u, v, out);
            return;
        case 2: BlendColour8(pyr, L, f, u, v, out); return;
        default: BlendColour8FirstTime(pyr, L, f, u, v, out); return;
    }
#else
    BlendColour8(pyr, L, f, u, v, out);
#endif
}

void blurred_unit_gauss_pyramid_sample4call(const PyramidDescriptor* pyr, int64_t L, float f, float u, float v,
                                            float out[4]) {
    blurred_unit_gauss_pyramid_sample4(pyr, L, f, u, v, out);
}

namespace {

// The level blend of a one-component kernel member.
template <float (*Member)(const PyramidDescriptor*, int64_t, float, float)>
float BlendGrey(const PyramidDescriptor* pyr, int64_t L, float f, float u, float v) {
    float g[1];
    BlendLevels<1>(pyr, L, f, u, v, g, [pyr](int64_t l, float X, float Y, float* o) { o[0] = Member(pyr, l, X, Y); });
    return g[0];
}

}  // namespace

float blurred_unit_gauss_pyramid_sample1(const PyramidDescriptor* pyr, int64_t L, float f, float u, float v) {
    return BlendGrey<gauss_pyramid_sample1>(pyr, L, f, u, v);
}

float blurred_unit_gauss_pyramid_sample16bitgray(const PyramidDescriptor* pyr, int64_t L, float f, float u,
                                                 float v) {
    return BlendGrey<gauss_pyramid_sample16bitgray>(pyr, L, f, u, v);
}

float blurred_unit_gauss_pyramid_sample32bitgray(const PyramidDescriptor* pyr, int64_t L, float f, float u,
                                                 float v) {
    return BlendGrey<gauss_pyramid_sample32bitgray>(pyr, L, f, u, v);
}

namespace {

// get_borked for every kind but 8-bit colour, apart so that the 8-bit path
// does not set up the frame the 16-bit and float kernels' vectors need.
__attribute__((noinline)) void BorkedOtherKinds(const PyramidDescriptor* pyr, int64_t L, float f, float u, float v,
                                                float out[4]) {
    switch (pyr->kind) {
        case kPyrGrey8: Grey4(blurred_unit_gauss_pyramid_sample1(pyr, L, f, u, v), 255.0f, out); return;
        case kPyrGrey16: Grey4(blurred_unit_gauss_pyramid_sample16bitgray(pyr, L, f, u, v), 32768.0f, out); return;
        case kPyrGreyFloat: Grey4(blurred_unit_gauss_pyramid_sample32bitgray(pyr, L, f, u, v), 1.0f, out); return;
        case kPyrColour16:
            BlendLevels<4>(pyr, L, f, u, v, out,
                           [pyr](int64_t l, float X, float Y, float* o) { gauss_pyramid_sample64bit(pyr, l, X, Y, o); });
            return;
        case kPyrColourFloat:
            BlendLevels<4>(pyr, L, f, u, v, out,
                           [pyr](int64_t l, float X, float Y, float* o) { gauss_pyramid_sample128bit(pyr, l, X, Y, o); });
            return;
        default: out[0] = out[1] = out[2] = out[3] = 0.5f;
    }
}

}  // namespace

void get_borked(const PyramidDescriptor* pyr, int64_t L, float f, float u, float v, float out[4]) {
    // 8-bit colour, the kind nearly every picture is read as, first.
    if (pyr->kind == kPyrColour8) blurred_unit_gauss_pyramid_sample4(pyr, L, f, u, v, out);
    else BorkedOtherKinds(pyr, L, f, u, v, out);
}

bool PrepareKernelLevel8(const PyramidDescriptor* pyr, int64_t L, KernelLevel8* k) {
#if defined(VORNESK_WIDE_LANES) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // get_borked's road for such a sample: the one in 256-bit lanes, the
    // level as the blend brings it in, a window in one tile read straight.
    L = BlendLevel(pyr, L);
    if (pyr->kind != kPyrColour8 || !ProcessorHasWideLanes() || !pyr_accessible(pyr, L, sizeof(uint32_t)) ||
        !KernelIsSmall(pyr) || pyr->maxX[L] >= (int64_t(1) << 30) || pyr->maxY[L] >= (int64_t(1) << 30))
        return false;
    *k = KernelLevel8Of(pyr, L);
    return true;
#else
    (void)pyr, (void)L, (void)k;
    return false;
#endif
}

void get_unitarycoord_unitary_color(const PyramidDescriptor* pyr, int64_t L, float f, float u, float v,
                                    float out[4]) {
    get_borked(pyr, L, f, u, v, out);
    for (int k = 0; k < 4; ++k) out[k] *= pyr->invFullScale;
}

void get_intandfractioncoord_unitary_color(const PyramidDescriptor* pyr, int64_t L, float f, float X, float Y,
                                           float out[4]) {
    const int64_t l = ExistingLevel(pyr, L);
    get_unitarycoord_unitary_color(pyr, L, f, PixelToUnitX(pyr, l, X), PixelToUnitY(pyr, l, Y), out);
}

// =================================================== bilinear, unit colours

void get_unit_ramped_wrapped_pyramid_sample_point(const PyramidDescriptor* pyr, int64_t L, float u, float v,
                                                  float out[4]) {
    L = ExistingLevel(pyr, L);
    float level = static_cast<float>(L);  // a raised level is not applied here
    const int64_t mode = pyr->overhangMode;
    OverhangizeCoordinates2016(&u, &v, &level, mode, pyr);
    float X = UnitToPixelX(pyr, L, u), Y = UnitToPixelY(pyr, L, v);
    // A level whose size was rounded up ends in columns (rows) past the
    // picture, which the reduction filled with what lies across the seam: a
    // position within half a pixel of the left (top) edge of a wrapping
    // picture is read there, one picture width on, so that u = 0 and u = 1
    // give the same sample even where the width is not a whole number of
    // pixels.
    if (X < 0.0f && OverhangWrapsAcross(mode) && pyr->unitScaleX[L] < static_cast<float>(pyr->width[L]))
        X += pyr->unitScaleX[L];
    if (Y < 0.0f && OverhangWrapsDown(mode) && pyr->unitScaleY[L] < static_cast<float>(pyr->height[L]))
        Y += pyr->unitScaleY[L];
    // The pixels on either side of the position: within half a pixel of the
    // left or top edge the first of them lies beyond the picture (a fraction
    // taken from a truncated index would be negative and extrapolate), and
    // the overhang rule finds it, e.g. across the seam of a panorama, so that
    // u = 0 and u = 1 sample alike.
    const int64_t i0 = TruncIndex(std::floor(X)), j0 = TruncIndex(std::floor(Y));
    // The other corners are the next column and row in pixel terms (adding a
    // pixel's width to u could round past a column and skip it); a corner
    // beyond the level goes through the overhang rule, from its pixel's
    // centre, to the pixel nearest to where the rule puts it. A cube face
    // reads such a corner from the face across its edge.
    int64_t xi[4], yi[4];
    for (int k = 0; k < 4; ++k) {
        const int64_t i = i0 + (k & 1), j = j0 + (k >> 1);
        if (!PointIsOutsideOfPyrLevel(i, j, pyr, L) || pyr->cubeFaces) {
            xi[k] = i, yi[k] = j;
            continue;
        }
        float cu = PixelToUnitX(pyr, L, static_cast<float>(i)), cv = PixelToUnitY(pyr, L, static_cast<float>(j));
        level = static_cast<float>(L);
        OverhangizeCoordinates2016(&cu, &cv, &level, mode, pyr);
        xi[k] = NearestPixel(UnitToPixelX(pyr, L, cu), cu, pyr->maxX[L]);
        yi[k] = NearestPixel(UnitToPixelY(pyr, L, cv), cv, pyr->maxY[L]);
    }
    float c[4][4];
    // Usually the corners are a 2 x 2 block inside one tile: read it straight.
    const bool block = xi[1] == xi[0] + 1 && xi[2] == xi[0] && xi[3] == xi[1] && yi[1] == yi[0] &&
                       yi[2] == yi[0] + 1 && yi[3] == yi[2];
    pyr_dispatch_kind(pyr->kind, [&](auto kind) {
        constexpr int64_t K = decltype(kind)::value;
        using P = typename PyrStored<K>::type;
        if constexpr (!std::is_same_v<P, PyrNoPixel>) {
            if (block && pyr_accessible(pyr, L, sizeof(P)) && pyr_block_in_one_tile<2>(pyr, L, xi[0], yi[0])) {
                P pix[4];
                pyr_fetch_block_from_tile<2>(pyr, L, xi[0], yi[0], pix);
                for (int i = 0; i < 4; ++i) pyr_unit_from_stored<K>(pix[i], pyr->invFullScale, c[i]);
                return;
            }
        }
        for (int i = 0; i < 4; ++i) pyr_unit_colour<K>(xi[i], yi[i], pyr, L, c[i]);
    });
    Bilinear(c, SafeFraction(X, i0), SafeFraction(Y, j0), out);
}

namespace {

constexpr int kGridMax = 6;

// One axis of a sample grid: for each position its two corner indices (the
// next pixel on, as the wrapped sampler forms it) as offsets from the
// smallest, and its fraction; every pixel of the span is read once. False
// when a corner lies outside the picture (the overhang rule would move it)
// or the positions spread too far apart for one block.
struct GridAxis {
    int64_t first;  // the smallest index
    int span;       // indices first .. first + span - 1
    int offset[kGridMax];
    float fraction[kGridMax];
};

inline bool MakeGridAxis(const float* t, int n, float scale, int64_t size, bool closedTop, GridAxis& a) {
    int64_t index[kGridMax];
    int64_t low = 0, high = 0;
    for (int i = 0; i < n; ++i) {
        const float c0 = t[i];
        if (!(c0 >= 0.0f && (closedTop ? c0 <= 1.0f : c0 < 1.0f))) return false;
        const float X = c0 * scale - 0.5f;
        const int64_t i0 = TruncIndex(std::floor(X));
        // Either pixel beyond the picture: the overhang rule must find it.
        if (i0 < 0 || i0 + 1 >= size) return false;
        index[i] = i0;
        a.fraction[i] = SafeFraction(X, i0);
        if (i == 0 || i0 < low) low = i0;
        if (i == 0 || i0 > high) high = i0;
    }
    if (high + 1 - low >= 2 * kGridMax) return false;
    a.first = low;
    a.span = int(high + 2 - low);
    for (int i = 0; i < n; ++i) a.offset[i] = int(index[i] - low);
    return true;
}

}  // namespace

void get_unit_ramped_wrapped_samples_on_grid(const PyramidDescriptor* pyr, int64_t L, const float* us, int nu,
                                             const float* vs, int nv, float (*out)[4]) {
    L = ExistingLevel(pyr, L);
    GridAxis ax, ay;
    if (nu > kGridMax || nv > kGridMax ||
        !MakeGridAxis(us, nu, pyr->unitScaleX[L], pyr->width[L], true, ax) ||
        !MakeGridAxis(vs, nv, pyr->unitScaleY[L], pyr->height[L], false, ay)) {
        for (int j = 0; j < nv; ++j)
            for (int i = 0; i < nu; ++i) get_unit_ramped_wrapped_pyramid_sample_point(pyr, L, us[i], vs[j], out[j * nu + i]);
        return;
    }
    // Every corner is inside: the overhang rule leaves them all alone, and
    // the block of pixels is read straight from its tile when it lies in one.
    float colours[2 * kGridMax][2 * kGridMax][4];
    pyr_dispatch_kind(pyr->kind, [&](auto kind) {
        constexpr int64_t K = decltype(kind)::value;
        using P = typename PyrStored<K>::type;
        if constexpr (!std::is_same_v<P, PyrNoPixel>) {
            const int64_t x0 = ax.first, y0 = ay.first;
            if (pyr_accessible(pyr, L, sizeof(P)) && (x0 & (kTileSide - 1)) + ax.span <= kTileSide &&
                (y0 & (kTileSide - 1)) + ay.span <= kTileSide) {
                const uint8_t* base = pyr_pixel_address(pyr, L, x0, y0, pyr->bytesPerPixel);
                const int64_t stride = kTileSide * pyr->bytesPerPixel;
                for (int b = 0; b < ay.span; ++b) {
                    const uint8_t* row = base + b * stride;
                    for (int a = 0; a < ax.span; ++a) {
                        P pixel;
                        std::memcpy(&pixel, row + a * pyr->bytesPerPixel, sizeof pixel);
                        pyr_unit_from_stored<K>(pixel, pyr->invFullScale, colours[b][a]);
                    }
                }
                return;
            }
        }
        for (int b = 0; b < ay.span; ++b)
            for (int a = 0; a < ax.span; ++a) pyr_unit_colour<K>(ax.first + a, ay.first + b, pyr, L, colours[b][a]);
    });
    for (int j = 0; j < nv; ++j) {
        const int top = ay.offset[j];
        for (int i = 0; i < nu; ++i) {
            const int left = ax.offset[i];
            const float fx = ax.fraction[i], fy = ay.fraction[j];
            // The four components side by side: each lane does the scalar
            // bilinear steps, so the results are the same to the bit.
            V4f c0, c1, c2, c3;
            std::memcpy(&c0, colours[top][left], sizeof c0);
            std::memcpy(&c1, colours[top][left + 1], sizeof c1);
            std::memcpy(&c2, colours[top + 1][left], sizeof c2);
            std::memcpy(&c3, colours[top + 1][left + 1], sizeof c3);
            const V4f upper = c0 + fx * (c1 - c0);
            const V4f lower = c2 + fx * (c3 - c2);
            const V4f o = upper + fy * (lower - upper);
            std::memcpy(out[j * nu + i], &o, sizeof o);
        }
    }
}

void get_cont_ramped_wrapped_pyramid_sample_point(const PyramidDescriptor* pyr, int64_t L, float X, float Y,
                                                  float out[4]) {
    L = ExistingLevel(pyr, L);
    // The pixels on either side, also left of pixel 0 (the edge rule finds
    // them): a truncated index would leave a negative fraction there.
    const int64_t i = TruncIndex(std::floor(X)), j = TruncIndex(std::floor(Y));
    float c[4][4];
    get_intcoord_unitary_color(i, j, pyr, L, c[0]);
    get_intcoord_unitary_color(i + 1, j, pyr, L, c[1]);
    get_intcoord_unitary_color(i, j + 1, pyr, L, c[2]);
    get_intcoord_unitary_color(i + 1, j + 1, pyr, L, c[3]);
    Bilinear(c, SafeFraction(X, i), SafeFraction(Y, j), out);
}

void get_unit_ramped_pyramid_sample_point(const PyramidDescriptor* pyr, int64_t L, float u, float v,
                                          float out[4]) {
    L = ExistingLevel(pyr, L);
    get_cont_ramped_wrapped_pyramid_sample_point(pyr, L, UnitToPixelX(pyr, L, u), UnitToPixelY(pyr, L, v), out);
}

void linear_get_borked(const PyramidDescriptor* pyr, int64_t L, float f, float u, float v, float out[4]) {
    L = BlendLevel(pyr, L);
    f = ClampFraction(f);
    float b[4];
    get_unit_ramped_wrapped_pyramid_sample_point(pyr, L, u, v, out);
    get_unit_ramped_wrapped_pyramid_sample_point(pyr, L + 1, u, v, b);
    for (int k = 0; k < 4; ++k) out[k] += f * (b[k] - out[k]);
}

void linear_get_unitarycoord_unitary_color(const PyramidDescriptor* pyr, int64_t L, float f, float u, float v,
                                           float out[4]) {
    linear_get_borked(pyr, L, f, u, v, out);
}

// ====================================== bilinear on integer components

namespace {

// The integer components of pixels (i, j), (i + 1, j), (i, j + 1) and
// (i + 1, j + 1) through the kind's reader; false for the float kinds.
inline bool ReadIntegerQuad(int64_t i, int64_t j, const PyramidDescriptor* pyr, int64_t L, int64_t c[4][4]) {
    if (IsFloatKind(pyr->kind)) return false;
    for (int q = 0; q < 4; ++q) {
        c[q][3] = 0;
        get_pyramid_sample_pointColorcall(i + (q & 1), j + (q >> 1), pyr, L, &c[q][0], &c[q][1], &c[q][2], &c[q][3]);
    }
    return true;
}

}  // namespace

void get_ramped_pyramid_sample_pointColor(const PyramidDescriptor* pyr, int64_t L, float X, float Y,
                                          int64_t out[4]) {
    L = ExistingLevel(pyr, L);
    const int64_t i = IntegerPart(X), j = IntegerPart(Y);
    const float fx = SafeFraction(X, i), fy = SafeFraction(Y, j);
    int64_t c[4][4];
    if (!ReadIntegerQuad(i, j, pyr, L, c)) {
        Zero4(out);
        return;
    }
    for (int k = 0; k < 4; ++k) {
        const float top = static_cast<float>(c[0][k]) + fx * static_cast<float>(c[1][k] - c[0][k]);
        const float bottom = static_cast<float>(c[2][k]) + fx * static_cast<float>(c[3][k] - c[2][k]);
        out[k] = static_cast<int64_t>(top + fy * (bottom - top));
    }
}

void get_unit_ramped_pyramid_sample_point4(const PyramidDescriptor* pyr, int64_t L, float u, float v,
                                           int64_t out[4]) {
    L = ExistingLevel(pyr, L);
    get_ramped_pyramid_sample_pointColor(pyr, L, UnitToPixelX(pyr, L, u), UnitToPixelY(pyr, L, v), out);
}

void blurred_unit_ramped_pyramid_sampleColor(const PyramidDescriptor* pyr, int64_t L, float f, float u, float v,
                                             int64_t out[4]) {
    L = BlendLevel(pyr, L);
    f = ClampFraction(f);
    get_unit_ramped_pyramid_sample_point4(pyr, L, u, v, out);
    if (f != 0.0f) {
        int64_t b[4];
        get_unit_ramped_pyramid_sample_point4(pyr, L + 1, u, v, b);
        for (int k = 0; k < 4; ++k)
            out[k] = static_cast<int64_t>(static_cast<float>(out[k]) + f * static_cast<float>(b[k] - out[k]));
    }
}

void get_ramped_pyramid_sample_pointColor32768(const PyramidDescriptor* pyr, int64_t L, int64_t X, int64_t Y,
                                               int64_t out[4]) {
    L = ExistingLevel(pyr, L);
    constexpr int64_t kFar = int64_t{1} << 55;
    X = X < -kFar ? -kFar : (X > kFar ? kFar : X);
    Y = Y < -kFar ? -kFar : (Y > kFar ? kFar : Y);
    const int64_t i = X >= 0 ? X >> 15 : -((-X) >> 15) - 1;
    const int64_t j = Y >= 0 ? Y >> 15 : -((-Y) >> 15) - 1;
    const int64_t fx = X - i * 32768, fy = Y - j * 32768;
    int64_t c[4][4];
    if (!ReadIntegerQuad(i, j, pyr, L, c)) {
        Zero4(out);
        return;
    }
    for (int k = 0; k < 4; ++k) {
        const int64_t top = ((32768 - fx) * c[0][k] + fx * c[1][k]) >> 15;
        const int64_t bottom = ((32768 - fx) * c[2][k] + fx * c[3][k]) >> 15;
        out[k] = ((32768 - fy) * top + fy * bottom) >> 15;
    }
}

void get_ramped_pyramid_sample_pointColor_floats(const PyramidDescriptor* pyr, int64_t L, float X, float Y,
                                                 float out[4]) {
    if (pyr->kind != kPyrColourFloat || !pyr_accessible(pyr, L, 16)) {
        Zero4(out);
        return;
    }
    const int64_t xi = IntegerPart(X), yj = IntegerPart(Y);
    const float fx = SafeFraction(X, xi), fy = SafeFraction(Y, yj);
    const int64_t i0 = pyr_clamp_index(xi, pyr->maxX[L]);
    const int64_t i1 = pyr_clamp_index((xi > -1 ? xi : -1) + 1, pyr->maxX[L]);
    const int64_t j0 = pyr_clamp_index(yj, pyr->maxY[L]);
    const int64_t j1 = pyr_clamp_index((yj > -1 ? yj : -1) + 1, pyr->maxY[L]);
    float c[4][4];
    std::memcpy(c[0], pyr_pixel_address(pyr, L, i0, j0, 16), 16);
    std::memcpy(c[1], pyr_pixel_address(pyr, L, i1, j0, 16), 16);
    std::memcpy(c[2], pyr_pixel_address(pyr, L, i0, j1, 16), 16);
    std::memcpy(c[3], pyr_pixel_address(pyr, L, i1, j1, 16), 16);
    Bilinear(c, fx, fy, out);
}

float get_ramped_pyramid_sample_point_float(const PyramidDescriptor* pyr, int64_t L, float X, float Y) {
    L = ExistingLevel(pyr, L);
    const int64_t i = IntegerPart(X), j = IntegerPart(Y);
    const float fx = SafeFraction(X, i), fy = SafeFraction(Y, j);
    const float c00 = get_pyramid_sample_point_float(i, j, pyr, L);
    const float c10 = get_pyramid_sample_point_float(i + 1, j, pyr, L);
    const float c01 = get_pyramid_sample_point_float(i, j + 1, pyr, L);
    const float c11 = get_pyramid_sample_point_float(i + 1, j + 1, pyr, L);
    const float top = c00 + fx * (c10 - c00), bottom = c01 + fx * (c11 - c01);
    return top + fy * (bottom - top);
}

// ============================================================= nearest pixel

void get_unit_pyramid_sample_pointColor(const PyramidDescriptor* pyr, int64_t L, float u, float v,
                                        int64_t out[4]) {
    L = ExistingLevel(pyr, L);
    const int64_t x = TruncIndex(UnitToPixelX(pyr, L, u)), y = TruncIndex(UnitToPixelY(pyr, L, v));
    if (pyr->kind == kPyrGreyFloat) {
        out[0] = out[1] = out[2] = get_pyramid_sample_point_grey32_as_long(x, y, pyr, L);
        out[3] = float_bits(1.0f);
        return;
    }
    get_pyramid_sample_pointColorcall(x, y, pyr, L, &out[0], &out[1], &out[2], &out[3]);
}

void get_overhanging_color(const PyramidDescriptor* pyr, float level, int64_t overhangMode, float u, float v,
                           float out[4]) {
    if (OverhangizeCoordinates2016(&u, &v, &level, overhangMode, pyr) & kOverhangTransparent) {
        Zero4(out);
        return;
    }
    const int64_t L = ExistingLevel(pyr, TruncIndex(level));
    get_intcoord_unitary_color(TruncIndex(UnitToPixelX(pyr, L, u)), TruncIndex(UnitToPixelY(pyr, L, v)), pyr, L,
                               out);
    for (int k = 0; k < 4; ++k) out[k] *= pyr->fullScale;
}

// =========================================================== half resolution

namespace {

inline uint32_t AverageWords(uint32_t a, uint32_t b) {
    uint32_t r = 0;
    for (int s = 0; s < 32; s += 8) r |= ((((a >> s) & 255) + ((b >> s) & 255)) >> 1) << s;
    return r;
}

// The base pixel and, for odd coordinates, its right and lower neighbours
// (given by `right` and `below`), averaged rows first.
template <class T, class Read, class Avg>
inline T HalfLinear(int64_t x, int64_t y, int64_t i1, int64_t j1, Read read, Avg avg) {
    const int64_t i = x >> 1, j = y >> 1;
    const bool ox = x & 1, oy = y & 1;
    T top = read(i, j);
    if (ox) top = avg(top, read(i1, j));
    if (!oy) return top;
    T bottom = read(i, j1);
    if (ox) bottom = avg(bottom, read(i1, j1));
    return avg(top, bottom);
}

inline int64_t WrapNext(int64_t i, int64_t n) {
    const int64_t r = (i + 1) % n;
    return r < 0 ? r + n : r;
}

}  // namespace

uint32_t linear_pyramid_sample_point4(const PyramidDescriptor* pyr, int64_t L, int64_t x, int64_t y) {
    return HalfLinear<uint32_t>(
        x, y, (x >> 1) + 1, (y >> 1) + 1,
        [&](int64_t i, int64_t j) { return get_pyramid_sample_point4_raw(i, j, pyr, L); }, AverageWords);
}

uint32_t linear_wrapped_pyramid_sample_point4(const PyramidDescriptor* pyr, int64_t L, int64_t x, int64_t y) {
    L = ExistingLevel(pyr, L);
    return HalfLinear<uint32_t>(
        x, y, WrapNext(x >> 1, pyr->width[L]), WrapNext(y >> 1, pyr->height[L]),
        [&](int64_t i, int64_t j) { return get_pyramid_sample_point4_raw(i, j, pyr, L); }, AverageWords);
}

uint8_t linear_wrapped_pyramid_sample_point1(const PyramidDescriptor* pyr, int64_t L, int64_t x, int64_t y) {
    L = ExistingLevel(pyr, L);
    return HalfLinear<uint8_t>(
        x, y, WrapNext(x >> 1, pyr->width[L]), WrapNext(y >> 1, pyr->height[L]),
        [&](int64_t i, int64_t j) { return get_pyramid_sample_point1(i, j, pyr, L); },
        [](uint8_t a, uint8_t b) { return static_cast<uint8_t>((a + b) >> 1); });
}

namespace {

// Taps along one axis: an even coordinate takes c-1, c, c+1 with 1, 16, 1;
// an odd one c, c+1 with 1, 1.
inline int HalfGaussTaps(int64_t coord, int64_t idx[3], int64_t w[3]) {
    const int64_t c = coord >> 1;
    if (coord & 1) {
        idx[0] = c, idx[1] = c + 1;
        w[0] = w[1] = 1;
        return 2;
    }
    idx[0] = c - 1, idx[1] = c, idx[2] = c + 1;
    w[0] = 1, w[1] = 16, w[2] = 1;
    return 3;
}

// Weighted sum of N components over the HalfGauss taps, divided by the weight
// total (324, 36 or 4) truncating toward zero; float kinds average in float
// and answer the float's bits.
template <int N, class Read>
inline void HalfGauss(int64_t x, int64_t y, bool floats, int64_t out[N], Read read) {
    int64_t ix[3], wx[3], iy[3], wy[3];
    const int nx = HalfGaussTaps(x, ix, wx), ny = HalfGaussTaps(y, iy, wy);
    int64_t total = 0, isum[N] = {};
    double fsum[N] = {};
    for (int r = 0; r < ny; ++r)
        for (int c = 0; c < nx; ++c) {
            int64_t v[N];
            read(ix[c], iy[r], v);
            const int64_t w = wx[c] * wy[r];
            total += w;
            for (int k = 0; k < N; ++k) {
                if (floats) {
                    float f;
                    const uint32_t bits = static_cast<uint32_t>(v[k]);
                    std::memcpy(&f, &bits, 4);
                    fsum[k] += static_cast<double>(w) * f;
                } else {
                    isum[k] += w * v[k];
                }
            }
        }
    for (int k = 0; k < N; ++k) {
        if (floats) {
            const float f = static_cast<float>(fsum[k] / static_cast<double>(total));
            out[k] = float_bits(f);
        } else {
            out[k] = isum[k] / total;
        }
    }
}

}  // namespace

void get_HalfGauss_pyramid_sample_pointColor(const PyramidDescriptor* pyr, int64_t L, int64_t x, int64_t y,
                                             int64_t out[4]) {
    HalfGauss<4>(x, y, pyr->kind == kPyrColourFloat, out, [&](int64_t i, int64_t j, int64_t* c) {
        get_pyramid_sample_pointColorcall(i, j, pyr, L, &c[0], &c[1], &c[2], &c[3]);
    });
}

int64_t get_HalfGauss_pyramid_sample_pointGray(const PyramidDescriptor* pyr, int64_t L, int64_t x, int64_t y) {
    int64_t out[1];
    HalfGauss<1>(x, y, pyr->kind == kPyrGreyFloat, out,
                 [&](int64_t i, int64_t j, int64_t* c) { c[0] = get_pyramid_sample_pointGray(i, j, pyr, L); });
    return out[0];
}

// ============================================================ raw 32-bit words

uint32_t get_pyramid_sample_point_longint(int64_t x, int64_t y, const PyramidDescriptor* pyr, int64_t L) {
    return pyr_read_clamped<uint32_t>(x, y, pyr, L);
}

void set_pyramid_sample_point_longint(int64_t x, int64_t y, PyramidDescriptor* pyr, int64_t L, uint32_t word) {
    if (!pyr_writable(pyr, L, x, y, 4)) return;
    pyr_store<uint32_t>(pyr_pixel_address(pyr, L, x, y, 4), word);
}

uint32_t get_pyramid_sample_point_longint_unclamped(int64_t x, int64_t y, const PyramidDescriptor* pyr, int64_t L) {
    return pyr_load<uint32_t>(pyr_pixel_address(pyr, L, x, y, 4));
}

void set_pyramid_sample_point_longint_unclamped(int64_t x, int64_t y, PyramidDescriptor* pyr, int64_t L,
                                                uint32_t word) {
    pyr_store<uint32_t>(pyr_pixel_address(pyr, L, x, y, 4), word);
}

float get_pyramid_sample_point_float_unclamped(int64_t x, int64_t y, const PyramidDescriptor* pyr, int64_t L) {
    return pyr_load<float>(pyr_pixel_address(pyr, L, x, y, 4));
}

void set_pyramid_sample_point_float_unclamped(int64_t x, int64_t y, PyramidDescriptor* pyr, int64_t L, float f) {
    pyr_store<float>(pyr_pixel_address(pyr, L, x, y, 4), f);
}

void get_pyramid_sample_point4call(int64_t x, int64_t y, const PyramidDescriptor* pyr, int64_t L, int64_t* c0,
                                   int64_t* c1, int64_t* c2, int64_t* c3) {
    get_pyramid_sample_point4(x, y, pyr, L, c0, c1, c2, c3);
}
