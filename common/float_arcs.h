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
#include <immintrin.h>
#endif

// The two arcs for several arguments at once, each lane a float widened to
// double, in GCC's vector types (two lanes, or four in a function built for
// AVX): lane by lane the very steps of Atan2Float and AcosFloat, so the
// answers are the same floats. The arctangent's lanes must be finite; the
// caller answers the others with Atan2Float.
typedef double Doubles2 __attribute__((vector_size(16)));
typedef double Doubles4 __attribute__((vector_size(32)));

namespace float_arcs_detail {

// The lanes' floats, ints and comparison masks beside their doubles.
template <class D>
struct Lanes;
template <>
struct Lanes<Doubles2> {
    typedef float Floats __attribute__((vector_size(8)));
    typedef int Ints __attribute__((vector_size(8)));
    typedef long long Mask __attribute__((vector_size(16)));
    static constexpr int kCount = 2;
};
template <>
struct Lanes<Doubles4> {
    typedef float Floats __attribute__((vector_size(16)));
    typedef int Ints __attribute__((vector_size(16)));
    typedef long long Mask __attribute__((vector_size(32)));
    static constexpr int kCount = 4;
};
constexpr long long kSignBit = static_cast<long long>(1ULL << 63);

template <class D>
[[gnu::always_inline]] inline void Magnitude(const D& v, D& out) {
    out = reinterpret_cast<D>(reinterpret_cast<typename Lanes<D>::Mask>(v) & ~kSignBit);
}
[[gnu::always_inline]] inline void SquareRoot(const Doubles2& v, Doubles2& out) {
#if defined(__SSE2__)
    out = _mm_sqrt_pd(v);
#else
    for (int l = 0; l < 2; ++l) out[l] = std::sqrt(v[l]);
#endif
}
// In halves, so that no step asks for more than the build's own instructions.
[[gnu::always_inline]] inline void SquareRoot(const Doubles4& v, Doubles4& out) {
    Doubles2 low, high;
    SquareRoot(__builtin_shufflevector(v, v, 0, 1), low);
    SquareRoot(__builtin_shufflevector(v, v, 2, 3), high);
    out = __builtin_shufflevector(low, high, 0, 1, 2, 3);
}

template <class D>
[[gnu::always_inline]] inline void AsinPolynomialLanes(const D& z, D& out) {
    const D z2 = z * z, z4 = z2 * z2;
    const D a = (0.16666666666666652 + 0.07500000000019877 * z) + (0.04464285710413024 + 0.030381947339250415 * z) * z2;
    const D b = (0.022372048266018 + 0.01735525089334115 * z) + (0.013929737679537387 + 0.01187496679464554 * z) * z2;
    const D d = (0.007805115151616822 + 0.016029880120186135 * z) + (-0.010740631259977818 + 0.028163713713486988 * z) * z2;
    out = a + (b + d * z4) * z4;
}

}  // namespace float_arcs_detail

#if defined(__x86_64__)
// Whether the processor has AVX2, for the functions built for four lanes.
inline bool FourDoubleLanes() {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}
#endif

template <class D>
[[gnu::always_inline]] inline void Atan2FloatLanes(const D& y, const D& x,
                                                   typename float_arcs_detail::Lanes<D>::Floats& out) {
    using namespace float_arcs_detail;
    using Mask = typename Lanes<D>::Mask;
    using Ints = typename Lanes<D>::Ints;
    D ax, ay;
    Magnitude(x, ax);
    Magnitude(y, ay);
    const D zero = {};
    const D big = ax > ay ? ax : ay, small = ax > ay ? ay : ax;
    // AtanOfUnit, with 0 in the lanes of the origin (its quotient is 0 / 0).
    const Mask some = big > zero;
    const D a = some ? small / big : zero;
    const Ints k = __builtin_convertvector(a * 8.0 + 0.5, Ints);
    const D b = __builtin_convertvector(k, D) * 0.125;
    const D t = (a - b) / (1.0 + a * b), t2 = t * t;
    D base;
    for (int l = 0; l < Lanes<D>::kCount; ++l) base[l] = kEighths.at[k[l]];
    D r = base + t * (1.0 + t2 * (-1.0 / 3.0 + t2 * (1.0 / 5.0 + t2 * (-1.0 / 7.0 + t2 * (1.0 / 9.0)))));
    r = some ? r : zero;
    r = ay > ax ? 0.5 * kPiD - r : r;
    r = reinterpret_cast<Mask>(x) < 0 ? kPiD - r : r;
    const Mask signOfY = reinterpret_cast<Mask>(y) & kSignBit;
    out = __builtin_convertvector(reinterpret_cast<D>(reinterpret_cast<Mask>(r) | signOfY), typename Lanes<D>::Floats);
}

template <class D>
[[gnu::always_inline]] inline void AcosFloatLanes(const D& d, typename float_arcs_detail::Lanes<D>::Floats& out) {
    using namespace float_arcs_detail;
    D ad;
    Magnitude(d, ad);
    const typename Lanes<D>::Mask nearZero = ad <= 0.5;
    // Each lane's own z, so that the polynomial is worked out once.
    const D z = nearZero ? d * d : (1.0 - ad) * 0.5;
    D p, w;
    AsinPolynomialLanes(z, p);
    SquareRoot(z, w);
    const D middle = 0.5 * kPiD - (d + d * z * p);
    const D half = w + w * z * p;
    const D pole = d > 0.0 ? 2.0 * half : kPiD - 2.0 * half;
    out = __builtin_convertvector(nearZero ? middle : pole, typename Lanes<D>::Floats);
}
