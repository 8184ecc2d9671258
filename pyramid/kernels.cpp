/*
 * Builds the five-tap, 128-phase resampling tables that each pyramid carries, and turns a sample's
 * footprint into a pyramid level. A kernel is made by computing float taps per phase, either
 * Lanczos-2 averaged over sub-positions or a clamped Gaussian. StoreKernelPhase then writes each
 * phase into every float, integer and packed table of sincType. The level choosers measure
 * neighbour distances the short way round a wrapping picture and take log2 of the footprint.
 * DetermineCheapBlur keeps its last answer in a CheapBlurMemo.
 */
#include "pyramid/kernels.h"

#include <cmath>
#include <cstdint>

#include "pyramid/pyramid.h"

namespace {

constexpr double kPi = 3.141592653;
constexpr int kSubPositions = 20;

double Lanczos2(double x) {
    // At x == 0 the formula would be 0/0, so the limit 1 is returned. The negated range test also
    // sends NaN to 0.
    if (x == 0.0) return 1.0;
    if (!(x > -2.0 && x < 2.0)) return 0.0;
    const double a = kPi * x;
    const double b = a * 0.5;
    return (std::sin(a) / a) * (std::sin(b) / b);
}

// p / 128 - 2: phase 0 gives -2.0, phase 127 gives -1.0078125.
float PhaseBase(int p) { return static_cast<float>(p * 0.0078125 - 2.0); }

}  // namespace

void StoreKernelPhase(sincType* k, int p, const float w[kKernelTaps]) {
    int64_t sum2048 = 0, sum32768 = 0;
    for (int tap = 0; tap < kKernelTaps; ++tap) {
        // Tables are tap-major: all phases of tap 0 come first, then those of tap 1.
        const int idx = tap * kKernelPhases + p;
        k->weights[idx] = w[tap];
        k->weightsCopy[idx] = w[tap];
        if (tap < kKernelTaps - 1) {
            k->weights2048[idx] = static_cast<int64_t>(w[tap] * 2048.0f);
            k->weights32768[idx] = static_cast<int64_t>(w[tap] * 32768.0f);
            sum2048 += k->weights2048[idx];
            sum32768 += k->weights32768[idx];
        }
    }
    // The last integer tap takes whatever the four truncated taps left, so each phase sums to
    // exactly 2048 (32768).
    const int last = (kKernelTaps - 1) * kKernelPhases + p;
    k->weights2048[last] = 2048 - sum2048;
    k->weights32768[last] = 32768 - sum32768;

    sincType::PairedTaps& paired = k->paired2048[p];
    int64_t t[kKernelTaps + 1];
    int64_t magnitude = 0;
    paired.wide = 0;
    for (int j = 0; j < kKernelTaps; ++j) {
        // Paired taps run in reverse order: t[0] is tap 4.
        t[j] = k->weights2048[(kKernelTaps - 1 - j) * kKernelPhases + p];
        paired.taps[j] = static_cast<double>(t[j]);
        if (t[j] < INT16_MIN || t[j] > INT16_MAX) paired.wide = 1;
        magnitude += t[j] < 0 ? -t[j] : t[j];
    }
    paired.small = magnitude <= kSmallTapSum;
    for (int j = 0; j < 4 * kKernelTaps; ++j) paired.across[j] = paired.small ? static_cast<int32_t>(t[j / 4]) : 0;
    k->allPhasesSmall = 1;
    // This is recomputed over all phases on every call, so it only reflects the whole kernel once
    // the last phase has been stored.
    for (int q = 0; q < kKernelPhases; ++q) k->allPhasesSmall &= k->paired2048[q].small;
    // The zero pad gives the third pair (t[4], 0). Each pair holds two taps cut to 16 bits, low
    // then high.
    t[kKernelTaps] = 0;
    for (int j = 0; j < 3; ++j)
        paired.pairs[j] = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(t[2 * j])) |
                                               (static_cast<uint32_t>(static_cast<uint16_t>(t[2 * j + 1])) << 16));
}

void initGaussianPyrTable_sinc(sincType* kernel) {
    if (!kernel) return;
    // Every pyramid starts with this table: it is worked out once and copied.
    static const sincType table = [] {
        sincType k{};
        for (int p = 0; p < kKernelPhases; ++p) {
            const float t = PhaseBase(p);
            float S[kKernelTaps] = {0, 0, 0, 0, 0};
            for (int j = 0; j < kSubPositions; ++j) {
                // Twenty sub-positions step back from t by j/21, and every tap offset is summed at
                // each of them.
                const float s = static_cast<float>(static_cast<double>(t) + j / -21.0);
                for (int tap = 0; tap < kKernelTaps; ++tap)
                    S[tap] = static_cast<float>(static_cast<double>(S[tap]) + Lanczos2(static_cast<double>(s) + tap));
            }
            const float inv = 1.0f / (S[0] + S[1] + S[2] + S[3] + S[4]);
            float w[kKernelTaps];
            for (int tap = 0; tap < 4; ++tap) w[tap] = inv * S[tap];
            // The last weight is the remainder, so the five float weights sum to 1 despite
            // rounding.
            w[4] = 1.0f - (w[3] + (w[2] + (w[0] + w[1])));
            StoreKernelPhase(&k, p, w);
        }
        return k;
    }();
    *kernel = table;
}

void initGaussianPyrTable(sincType* kernel) { initGaussianPyrTable_sinc(kernel); }

void initGaussianPyrTable_gauss(sincType* kernel) {
    if (!kernel) return;
    for (int p = 0; p < kKernelPhases; ++p) {
        const float x = PhaseBase(p) - 0.5f;
        float g[kKernelTaps];
        for (int k = 0; k < kKernelTaps; ++k) {
            float c = x + static_cast<float>(k);
            // Clamping to ±2 makes exp2f give the subtracted constant there, so taps at or beyond
            // distance 2 weigh zero.
            c = c < -2.0f ? -2.0f : (c > 2.0f ? 2.0f : c);
            g[k] = exp2f(-4.0f * c * c) - 1.5258789e-05f;
        }
        const float inv = 1.0f / (g[0] + g[1] + g[2] + g[3] + g[4]);
        float w[kKernelTaps];
        for (int k = 0; k < 4; ++k) w[k] = g[k] * inv;
        w[4] = 1.0f - (w[0] + w[1] + w[2] + w[3]);
        StoreKernelPhase(kernel, p, w);
    }
}

void initGaussianPyrTable_switchable(sincType* kernel, int64_t kernelKind) {
    if (kernelKind == kKernelSinc) initGaussianPyrTable_sinc(kernel);
    else if (kernelKind == kKernelGauss) initGaussianPyrTable_gauss(kernel);
}

namespace {

// The footprint in level-0 pixels: the mean over both neighbours of the larger
// of the x and y distances, each taken the shorter way round the picture.
float FootprintPixels(const PyramidDescriptor* pyr, float ax, float ay, float bx, float by, float cx,
                      float cy) {
    auto extent = [&](float nx, float ny) {
        float dx = std::fabs(cx - nx), dy = std::fabs(cy - ny);
        // Unit distances over half a picture are taken the other way round. For example, cx 0.95
        // and nx 0.05 give 0.1, which is 100 px at width 1000.
        if (dx > 0.5f) dx = 1.0f - dx;
        if (dy > 0.5f) dy = 1.0f - dy;
        const float mx = dx * static_cast<float>(pyr->width[0]);
        const float my = dy * static_cast<float>(pyr->height[0]);
        return mx > my ? mx : my;
    };
    return (extent(ax, ay) + extent(bx, by)) * 0.5f;
}

float LevelFromFootprint(const PyramidDescriptor* pyr, float f) {
    // Footprints of at most one pixel, and NaN, select level 0. Otherwise log2 is capped at the
    // top level.
    if (!(f > 1.0f)) return 0.0f;
    const float level = std::log2(f);
    const float top = static_cast<float>(pyr->topLevel);
    return level < top ? level : top;
}

}  // namespace

int64_t DetermineCheapBlur(const PyramidDescriptor* pyr, CheapBlurMemo* memo, float ax, float ay,
                           float bx, float by, float cx, float cy, float sharpen) {
    // When no neighbour is known, or reuse is set, the memo answers. It is truncated, and anything
    // outside (0, 64) gives 0.
    if (ax == -1.0f || memo->reuse == 1) {
        const float l = memo->level;
        return (l > 0.0f && l < 64.0f) ? static_cast<int64_t>(l) : 0;
    }
    const float f = FootprintPixels(pyr, ax, ay, bx, by, cx, cy);
    if (!(f > 1.0f)) {
        memo->level = 0.0f;
        return 0;
    }
    // Sharpen shrinks the footprint: 1 halves it. integerLog2 reads the float exponent, so f = 10
    // gives level 3 at sharpen 0 and level 2 at sharpen 1.
    const float v = (1.0f - sharpen * 0.5f) * f;
    int64_t level = v >= 1.0f ? integerLog2(v) : 0;
    if (level > pyr->cheapTopLevel) level = pyr->cheapTopLevel;
    if (level < 0) level = 0;
    memo->level = static_cast<float>(level);
    return level;
}

float DetermineCheapBlurFloat(const PyramidDescriptor* pyr, float ax, float ay, float bx, float by,
                              float cx, float cy) {
    if (ax == -1.0f) return 0.0f;
    return LevelFromFootprint(pyr, FootprintPixels(pyr, ax, ay, bx, by, cx, cy));
}

float DetermineCheapBlurFloat2(const float* footprint, const PyramidDescriptor* pyr) {
    // The larger extent of each pair is taken, then the two are averaged.
    const float ma = footprint[6] > footprint[7] ? footprint[6] : footprint[7];
    const float mb = footprint[8] > footprint[9] ? footprint[8] : footprint[9];
    return LevelFromFootprint(pyr, (ma + mb) * 0.5f);
}

int64_t RoundUpToPowerOfTwo(int64_t n) {
    int64_t p = 1;
    while (p < n && p < (int64_t{1} << 62)) p <<= 1;
    return p;
}

float log2approximation(float f) {
    if (!(f > 1.0f)) return 0.0f;
    const uint32_t bits = float_bits(f);
    // The 23 mantissa bits scaled into [0, 1); E is the biased exponent. For example, f = 2 gives
    // m = 0 and E = 128, so -0.1 + 0 + 1.1 = 1.0.
    const float m = static_cast<float>(bits & 0x7FFFFF) * 1.1920929e-7f;
    const float E = static_cast<float>((bits >> 23) & 255);
    return -0.4f * (m - 0.5f) * (m - 0.5f) + m + (E - 126.9f);
}

float log2_for_small_integer_inputs(int64_t n) {
    if (n <= 1) return 0.0f;
    return std::log2(static_cast<float>(n));
}

uint8_t make8from32f_for_little_previews(float f) {
    if (!(f > 0.0f)) return 0;
    if (f > 65535.0f) f = 65535.0f;
    // The square root lifts dark values: 0.25 becomes 0.5, which is 127. Inputs of 1 and above
    // give 255.
    const float v = std::sqrt(f) * 255.0f;
    return v >= 255.0f ? 255 : static_cast<uint8_t>(v);
}
