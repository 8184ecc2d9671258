// Single-precision arctangent and arccosine for the per-sample roads,
// worked out in double and rounded once: the float nearest to the true
// angle (the C library's atan2f and acosf miss it by a unit in the last
// place for about one argument in six and one in twelve), without a call.
// The arctangent takes about half the time of atan2f, the arccosine about
// acosf's. A change of the last bit moves a sampling position by less than
// a millionth of a pixel.
#pragma once

#include <cmath>

#include "common/angles.h"

namespace float_arcs_detail {

// atan(k / 8) for k = 0..8, worked out once when the program starts.
struct EighthArctangents {
    double at[9];
    EighthArctangents() {
        for (int k = 0; k <= 8; ++k) at[k] = std::atan(k / 8.0);
    }
};
inline const EighthArctangents kEighths;

// atan(a) for a in [0, 1]: atan(b) of the nearest eighth b, plus the
// arctangent of what is left, (a - b) / (1 + ab), at most 1/16, by its
// series to the ninth power (the tenth term is below 5e-15).
inline double AtanOfUnit(double a) {
    const int k = int(a * 8.0 + 0.5);
    const double b = k * 0.125;
    const double t = (a - b) / (1.0 + a * b), t2 = t * t;
    return kEighths.at[k] + t * (1.0 + t2 * (-1.0 / 3.0 + t2 * (1.0 / 5.0 + t2 * (-1.0 / 7.0 + t2 * (1.0 / 9.0)))));
}

}  // namespace float_arcs_detail

// atan2(y, x) in (-pi, pi], with atan2f's signed zeros (+-pi for y = +-0 and
// a negative x or -0) and NaN for a NaN argument.
inline float Atan2Float(float y, float x) {
    if (!std::isfinite(x) || !std::isfinite(y)) return std::atan2(y, x);
    const double ax = std::fabs(double(x)), ay = std::fabs(double(y));
    const double big = ax > ay ? ax : ay, small = ax > ay ? ay : ax;
    double r = big > 0.0 ? float_arcs_detail::AtanOfUnit(small / big) : 0.0;
    if (ay > ax) r = 0.5 * kPiD - r;
    if (std::signbit(x)) r = kPiD - r;
    return static_cast<float>(std::copysign(r, double(y)));
}

// acos(x) in [0, pi], NaN outside [-1, 1]: pi/2 - asin(x) near 0, and
// 2 asin(sqrt((1 - |x|) / 2)) (or pi less it) nearer the poles, both from
// the arcsine polynomial of angles.h.
inline float AcosFloat(float x) {
    const double d = x, ad = std::fabs(d);
    double r;
    if (ad <= 0.5) {
        const double z = d * d;
        r = 0.5 * kPiD - (d + d * z * AsinPolynomial(z));
    } else {
        const double z = (1.0 - ad) * 0.5, w = std::sqrt(z);  // NaN beyond 1
        const double half = w + w * z * AsinPolynomial(z);
        r = d > 0.0 ? 2.0 * half : kPiD - 2.0 * half;
    }
    return static_cast<float>(r);
}

#if defined(__SSE2__)
#include <emmintrin.h>

// The two arcs for two arguments at once, each lane a float widened to
// double: lane by lane the very steps of Atan2Float and AcosFloat, so the
// answers are the same floats (in the low two lanes). The arctangent's
// lanes must be finite; the caller answers the others with Atan2Float.
namespace float_arcs_detail {

inline __m128d SelectPair(__m128d mask, __m128d yes, __m128d no) {
    return _mm_or_pd(_mm_and_pd(mask, yes), _mm_andnot_pd(mask, no));
}

}  // namespace float_arcs_detail

inline __m128 Atan2FloatPair(__m128d y, __m128d x) {
    using namespace float_arcs_detail;
    const __m128d sign = _mm_set1_pd(-0.0), zero = _mm_setzero_pd();
    const __m128d ax = _mm_andnot_pd(sign, x), ay = _mm_andnot_pd(sign, y);
    const __m128d xBigger = _mm_cmpgt_pd(ax, ay);
    const __m128d big = SelectPair(xBigger, ax, ay), small = SelectPair(xBigger, ay, ax);
    const __m128d some = _mm_cmpgt_pd(big, zero);
    // AtanOfUnit, with 0 in the lanes of the origin (its quotient is 0 / 0).
    const __m128d a = _mm_and_pd(some, _mm_div_pd(small, big));
    const __m128i k = _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(a, _mm_set1_pd(8.0)), _mm_set1_pd(0.5)));
    const __m128d b = _mm_mul_pd(_mm_cvtepi32_pd(k), _mm_set1_pd(0.125));
    const __m128d t = _mm_div_pd(_mm_sub_pd(a, b), _mm_add_pd(_mm_set1_pd(1.0), _mm_mul_pd(a, b)));
    const __m128d t2 = _mm_mul_pd(t, t);
    __m128d s = _mm_add_pd(_mm_set1_pd(-1.0 / 7.0), _mm_mul_pd(t2, _mm_set1_pd(1.0 / 9.0)));
    s = _mm_add_pd(_mm_set1_pd(1.0 / 5.0), _mm_mul_pd(t2, s));
    s = _mm_add_pd(_mm_set1_pd(-1.0 / 3.0), _mm_mul_pd(t2, s));
    s = _mm_add_pd(_mm_set1_pd(1.0), _mm_mul_pd(t2, s));
    const __m128d base = _mm_set_pd(kEighths.at[_mm_cvtsi128_si32(_mm_shuffle_epi32(k, 1))],
                                    kEighths.at[_mm_cvtsi128_si32(k)]);
    __m128d r = _mm_and_pd(some, _mm_add_pd(base, _mm_mul_pd(t, s)));
    r = SelectPair(_mm_cmpgt_pd(ay, ax), _mm_sub_pd(_mm_set1_pd(0.5 * kPiD), r), r);
    // The sign bit of x over each whole lane.
    const __m128d westward =
        _mm_castsi128_pd(_mm_shuffle_epi32(_mm_srai_epi32(_mm_castpd_si128(x), 31), _MM_SHUFFLE(3, 3, 1, 1)));
    r = SelectPair(westward, _mm_sub_pd(_mm_set1_pd(kPiD), r), r);
    return _mm_cvtpd_ps(_mm_or_pd(_mm_andnot_pd(sign, r), _mm_and_pd(sign, y)));
}

inline __m128d AsinPolynomialPair(__m128d z) {
    const auto c = [](double v) { return _mm_set1_pd(v); };
    const auto linear = [&](double c0, double c1) { return _mm_add_pd(c(c0), _mm_mul_pd(c(c1), z)); };
    const __m128d z2 = _mm_mul_pd(z, z), z4 = _mm_mul_pd(z2, z2);
    const __m128d a = _mm_add_pd(linear(0.16666666666666652, 0.07500000000019877),
                                 _mm_mul_pd(linear(0.04464285710413024, 0.030381947339250415), z2));
    const __m128d b = _mm_add_pd(linear(0.022372048266018, 0.01735525089334115),
                                 _mm_mul_pd(linear(0.013929737679537387, 0.01187496679464554), z2));
    const __m128d d = _mm_add_pd(linear(0.007805115151616822, 0.016029880120186135),
                                 _mm_mul_pd(linear(-0.010740631259977818, 0.028163713713486988), z2));
    return _mm_add_pd(a, _mm_mul_pd(_mm_add_pd(b, _mm_mul_pd(d, z4)), z4));
}

inline __m128 AcosFloatPair(__m128d d) {
    using namespace float_arcs_detail;
    const __m128d ad = _mm_andnot_pd(_mm_set1_pd(-0.0), d), one = _mm_set1_pd(1.0);
    const __m128d nearZero = _mm_cmple_pd(ad, _mm_set1_pd(0.5));
    // Each lane's own z, so that the polynomial is worked out once.
    const __m128d z = SelectPair(nearZero, _mm_mul_pd(d, d), _mm_mul_pd(_mm_sub_pd(one, ad), _mm_set1_pd(0.5)));
    const __m128d p = AsinPolynomialPair(z);
    const __m128d middle = _mm_sub_pd(_mm_set1_pd(0.5 * kPiD), _mm_add_pd(d, _mm_mul_pd(_mm_mul_pd(d, z), p)));
    const __m128d w = _mm_sqrt_pd(z);
    const __m128d twice = _mm_mul_pd(_mm_set1_pd(2.0), _mm_add_pd(w, _mm_mul_pd(_mm_mul_pd(w, z), p)));
    const __m128d pole = SelectPair(_mm_cmpgt_pd(d, _mm_setzero_pd()), twice, _mm_sub_pd(_mm_set1_pd(kPiD), twice));
    return _mm_cvtpd_ps(SelectPair(nearZero, middle, pole));
}
#endif
