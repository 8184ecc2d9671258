/*
 * Holds the out-of-line colour helpers: a mix in square-root space, pulling over-bright colours
 * back into range, and interpolated reads from byte, 32-bit and circular tables in 15-bit fixed
 * point. The integer corralling wrappers scale to floats, reuse the float routine and truncate the
 * result back.
 */
#include "pyramid/colour_mixing.h"

#include <cmath>

namespace {

// Luma weights of the excess light; they sum to 1.
constexpr float kExcessRed = 0.3f, kExcessGreen = 0.59f, kExcessBlue = 0.11f;
constexpr float kInv255 = 0.003921568627451f;
constexpr int64_t kOrientEntries = 360;

float Root(float c) { return c > 0.0f ? std::sqrt(c) : 0.0f; }

int64_t TruncateToInt(float v) {
    if (!(v > 0.0f)) return 0;
    // NaN and non-positive values give 0. 9.0e18 sits below the int64 limit, so anything at or
    // above it saturates instead of overflowing the cast.
    if (v >= 9.0e18f) return INT64_MAX;
    return static_cast<int64_t>(v);
}

}  // namespace

void AGetsSquareRGBLerpBC(float R[4], const float X[4], const float Y[4], float t) {
    for (int k = 0; k < 3; ++k) {
        // Mixing square roots and then squaring: X = 0, Y = 1, t = 0.5 gives 0.25, not 0.5.
        const float x = Root(X[k]), y = Root(Y[k]);
        const float m = x + t * (y - x);
        R[k] = m * m;
    }
}

void CorralBrightness(float rgb[3]) {
    for (int k = 0; k < 3; ++k)
        if (!(rgb[k] > 0.0f)) rgb[k] = 0.0f;
    float M = rgb[0];
    if (rgb[1] > M) M = rgb[1];
    if (rgb[2] > M) M = rgb[2];
    if (!(M > 1.0f)) return;
    auto over = [](float c) { return c > 1.0f ? c - 1.0f : 0.0f; };
    const float e = kExcessRed * over(rgb[0]) + kExcessGreen * over(rgb[1]) + kExcessBlue * over(rgb[2]);
    // Worked example: (2, 1, 0.5) has M = 2 and only red over 1, so e = 0.3 and w = 0.6. Scaled to
    // (1, 0.5, 0.25) and moved toward white by w, it becomes (1, 0.8, 0.7).
    float w = 2.0f * e;
    if (w > 1.0f) w = 1.0f;
    for (int k = 0; k < 3; ++k) {
        const float c = rgb[k] / M;
        rgb[k] = c + w * (1.0f - c);
    }
}

void CorralBrightnessMAXIMUM(int64_t* r, int64_t* g, int64_t* b, float outScale, float inScale) {
    float c[3] = {static_cast<float>(*r) * inScale, static_cast<float>(*g) * inScale, static_cast<float>(*b) * inScale};
    CorralBrightness(c);
    *r = TruncateToInt(c[0] * outScale);
    *g = TruncateToInt(c[1] * outScale);
    *b = TruncateToInt(c[2] * outScale);
}

void CorralBrightness255(int64_t* r, int64_t* g, int64_t* b) { CorralBrightnessMAXIMUM(r, g, b, 255.0f, kInv255); }

int64_t Magicterp(const uint8_t* table, int64_t value, int64_t channel, int64_t interleaved) {
    if (value < 0) value = 0;
    if (value > 32768) value = 32768;
    // At value 32768 the index is 256, so k and k2 both land on 255 and f is 0. A value of 300
    // gives k = 2, k2 = 3 and f = 44, weighting the two entries 84 and 44.
    const int64_t k = (value >> 7) < 255 ? (value >> 7) : 255;
    const int64_t k2 = ((value >> 7) < 254 ? (value >> 7) : 254) + 1;
    const int64_t f = value & 127;
    channel &= 3;
    auto at = [&](int64_t i) -> int64_t { return interleaved ? table[i * 4 + channel] : table[channel * 256 + i]; };
    return ((128 - f) * at(k) + f * at(k2)) & 0xFFFF;
}

int64_t Magicterp_longs(const int32_t* table, int64_t value) {
    const int64_t k = ((value > 0 ? value : 0) >> 7) & 511;
    const int64_t f = value > 0 ? (value & 127) : 0;
    const int64_t r = (128 - f) * table[k < 255 ? k : 255] + f * table[(k < 254 ? k : 254) + 1];
    return r < 0 ? 0 : r;
}

int64_t Magicterp_orient(const uint8_t* table, int64_t value, int64_t, int64_t direct) {
    // Values are taken round the circle, so neither end reads past the table.
    auto wrap = [](int64_t i) { return ((i % kOrientEntries) + kOrientEntries) % kOrientEntries; };
    if (direct) return table[wrap(value)];
    const int64_t k = wrap(value >> 7);
    const int64_t f = value & 127;
    return (128 - f) * table[k] + f * table[wrap(k + 1)];
}
