/*
 * Checks the fcomplex library against std::complex<double>, which serves as the reference
 * throughout. S and F convert between the two types, and ExpectNear compares both parts with a
 * tolerance scaled by the size of the expected value. Elementary and inverse functions are sampled
 * on a grid off the axes, and arithmetic and powers on seeded random points. Branch choices, zero
 * and overflow cases, n-th roots, the disc and half-plane maps, the fused product and the small
 * helpers are pinned to exact values.
 */
#include "common/complex.h"

#include <gtest/gtest.h>

#include <complex>
#include <functional>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

using stdc = std::complex<double>;
constexpr double pi = std::numbers::pi;

stdc S(fcomplex z) { return {z.re, z.im}; }
fcomplex F(stdc z) { return {z.real(), z.imag()}; }

void ExpectNear(fcomplex got, fcomplex want, double tol, const std::string& what) {
    // The tolerance is absolute when |want| ≤ 1 and relative above that. For example, want = 200
    // with tol 1e-12 allows 2e-10 in each part.
    const double scale = std::max(1.0, std::abs(S(want)));
    EXPECT_NEAR(got.re, want.re, tol * scale) << what;
    EXPECT_NEAR(got.im, want.im, tol * scale) << what;
}

// Points in all four quadrants that keep clear of every branch cut (they all
// lie on the axes) and of the poles of tan, cot, sec and csc.
std::vector<fcomplex> SamplePoints() {
    std::vector<fcomplex> pts;
    // These give 64 points; the smallest part, 0.15, keeps every point off both axes.
    const double vals[] = {-2.7, -1.3, -0.6, -0.15, 0.15, 0.6, 1.3, 2.7};
    for (double x : vals)
        for (double y : vals) pts.push_back({x, y});
    return pts;
}

struct Unary {
    const char* name;
    std::function<fcomplex(fcomplex)> ours;
    std::function<stdc(stdc)> reference;
};

TEST(Complex, ElementaryFunctionsAgreeWithStdComplexAwayFromCuts) {
    const stdc one(1.0, 0.0);
    // std::complex has no cot, sec, csc, csch, sech or arccsch, so their references are built as
    // reciprocals of the functions it does have.
    const std::vector<Unary> table = {
        {"Cinv", Cinv, [&](stdc z) { return one / z; }},
        {"Csquare", Csquare, [](stdc z) { return z * z; }},
        {"Ccube", Ccube, [](stdc z) { return z * z * z; }},
        {"Csqrt", Csqrt, [](stdc z) { return std::sqrt(z); }},
        {"Clog", Clog, [](stdc z) { return std::log(z); }},
        {"Cexp", Cexp, [](stdc z) { return std::exp(z); }},
        {"Csin", Csin, [](stdc z) { return std::sin(z); }},
        {"Ccos", Ccos, [](stdc z) { return std::cos(z); }},
        {"Ctan", Ctan, [](stdc z) { return std::tan(z); }},
        {"Ccot", Ccot, [&](stdc z) { return one / std::tan(z); }},
        {"Csec", Csec, [&](stdc z) { return one / std::cos(z); }},
        {"Ccsc", Ccsc, [&](stdc z) { return one / std::sin(z); }},
        {"Csinh", Csinh, [](stdc z) { return std::sinh(z); }},
        {"Ccosh", Ccosh, [](stdc z) { return std::cosh(z); }},
        {"Ctanh", Ctanh, [](stdc z) { return std::tanh(z); }},
        {"Ccsch", Ccsch, [&](stdc z) { return one / std::sinh(z); }},
        {"Csech", Csech, [&](stdc z) { return one / std::cosh(z); }},
        {"Carcsin", Carcsin, [](stdc z) { return std::asin(z); }},
        {"Carccos", Carccos, [](stdc z) { return std::acos(z); }},
        {"CArcSinh", CArcSinh, [](stdc z) { return std::asinh(z); }},
        {"CArcCosh", CArcCosh, [](stdc z) { return std::acosh(z); }},
        {"CarcTanh", CarcTanh, [](stdc z) { return std::atanh(z); }},
        {"CArcCsch", CArcCsch, [&](stdc z) { return std::asinh(one / z); }},
    };
    for (const Unary& f : table)
        for (fcomplex z : SamplePoints())
            ExpectNear(f.ours(z), F(f.reference(S(z))), 1e-12,
                       std::string(f.name) + " at " + std::to_string(z.re) + "," +
                           std::to_string(z.im));
}

TEST(Complex, ArithmeticAndPowersAgreeWithStdComplex) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> d(-3.0, 3.0);
    for (int i = 0; i < 200; ++i) {
        const fcomplex z{d(rng), d(rng)}, w{d(rng), d(rng)};
        const double p = d(rng);
        ExpectNear(Cmul(z, w), F(S(z) * S(w)), 1e-14, "Cmul");
        ExpectNear(Cdiv(z, w), F(S(z) / S(w)), 1e-13, "Cdiv");
        ExpectNear(Cmulthree(z, w, z), F(S(z) * S(w) * S(z)), 1e-13, "Cmulthree");
        ExpectNear(Cpow(z, p), F(std::pow(S(z), p)), 1e-11, "Cpow");
        ExpectNear(CpowC(z, w), F(std::pow(S(z), S(w))), 1e-11, "CpowC");
        EXPECT_NEAR(Cabs(z), std::abs(S(z)), 1e-14);
        EXPECT_NEAR(Cmag(z), std::abs(S(z)), 1e-14);
        EXPECT_DOUBLE_EQ(atan2C(z), std::arg(S(z)));
        EXPECT_EQ(Crealpart(z), S(z).real());
        // i(x + iy) = -y + ix, so the real part of Ctimesi(z) is -Im z.
        EXPECT_EQ(Crealpart(Ctimesi(z)), -S(z).imag());
        EXPECT_EQ(S(Conjg(z)), std::conj(S(z)));
        EXPECT_EQ(S(Cnegative(z)), -S(z));
        // exp(log z) = z, and the principal root squared gives z back.
        ExpectNear(Cexp(Clog(z)), z, 1e-14, "exp log");
        ExpectNear(Csquare(Csqrt(z)), z, 1e-14, "sqrt squared");
        EXPECT_GE(Csqrt(z).re, 0.0);
    }
}

TEST(Complex, PrincipalBranchChoices) {
    // The negative real axis: +i*sqrt|x| for either sign of zero (std::sqrt
    // gives -2i for -4 - 0i; the projections rely on the upper root).
    ExpectNear(Csqrt({-4.0, 0.0}), {0.0, 2.0}, 0, "sqrt(-4)");
    ExpectNear(Csqrt({-4.0, -0.0}), {0.0, 2.0}, 0, "sqrt(-4 - 0i)");
    ExpectNear(Csqrt({0.0, 0.0}), {0.0, 0.0}, 0, "sqrt(0)");
    // (1 - 2i)² = 1 - 4i - 4 = -3 - 4i, so the root in the lower half-plane is expected here.
    ExpectNear(Csqrt({-3.0, -4.0}), {1.0, -2.0}, 1e-15, "sqrt(-3-4i)");
    // Squaring parts of 1e-300 underflows to 0, so this checks the root of a tiny argument against
    // the reference.
    ExpectNear(Csqrt({1e-300, 1e-300}), F(std::sqrt(stdc(1e-300, 1e-300))), 1e-15, "tiny sqrt");
    // Unlike Csqrt, Clog follows the sign of zero: pi for +0 and -pi for -0.
    EXPECT_DOUBLE_EQ(Clog({-1.0, 0.0}).im, pi);
    EXPECT_DOUBLE_EQ(Clog({-1.0, -0.0}).im, -pi);

    ExpectNear(CArcSinh({0, 0}), {0, 0}, 1e-16, "asinh 0");
    ExpectNear(CArcCosh({1, 0}), {0, 0}, 1e-16, "acosh 1");
    ExpectNear(CarcTanh({0, 0}), {0, 0}, 1e-16, "atanh 0");
    ExpectNear(Carcsin({0.5, 0}), {pi / 6, 0}, 1e-15, "asin 0.5");
}

TEST(Complex, ZeroAndDegenerateArguments) {
    // Zero to any power tried, including 0 and negative ones, gives 0, where pow would give 1 or
    // infinity.
    for (double p : {2.0, 0.5, 0.0, -1.0, -2.5}) {
        EXPECT_EQ(Cpow({0, 0}, p), (fcomplex{0, 0})) << p;
        EXPECT_EQ(CpowC({0, 0}, {p, 1.0}), (fcomplex{0, 0})) << p;
    }
    const fcomplex q = Cdiv({1, 1}, {0, 0});
    EXPECT_FALSE(std::isfinite(q.re) && std::isfinite(q.im));
    // Equal endpoints give (1, 0) instead of NaN. From (1, 1) to (4, 5) the step is (3, 4), which
    // has length 5.
    EXPECT_EQ(CNormalizedVectorFromTo({2, 3}, {2, 3}), (fcomplex{1, 0}));
    ExpectNear(CNormalizedVectorFromTo({1, 1}, {4, 5}), {0.6, 0.8}, 1e-15, "unit");
    EXPECT_TRUE(std::isnan(Cnormalize({0, 0}).re));
    // Cabs keeps clear of overflow where the plain modulus does not.
    EXPECT_DOUBLE_EQ(Cabs({3e300, 4e300}), 5e300);
    EXPECT_TRUE(std::isinf(Cmag({3e300, 4e300})));
    EXPECT_EQ(Cabs({0, -2}), 2.0);
    EXPECT_EQ(Cabs({-2, 0}), 2.0);
}

TEST(Complex, NthRoots) {
    fcomplex r[8];
    // CNthRoot(n, out, z) writes n roots. The square roots of -1 come out as i first and -i
    // second.
    CNthRoot(2, r, {-1, 0});
    ExpectNear(r[0], {0, 1}, 1e-15, "sqrt -1 first");
    ExpectNear(r[1], {0, -1}, 1e-15, "sqrt -1 second");

    CNthRoot(2, r, {-1, 1});
    // -1 + i has modulus √2 and argument 3pi/4. The roots have modulus 2^(1/4) and arguments 3pi/8
    // and 3pi/8 + pi = 11pi/8, so the principal root comes first and the rest step by 2pi/n.
    const double m = std::pow(2.0, 0.25);
    ExpectNear(r[0], Cscale(Cspun(3 * pi / 8), m), 1e-15, "first root of -1+i");
    ExpectNear(r[1], Cscale(Cspun(11 * pi / 8), m), 1e-15, "second root of -1+i");

    CNthRoot(3, r, {0, 8});
    // 8i has modulus 8 and argument pi/2. Its first cube root is 2(cos pi/6, sin pi/6) = (√3, 1).
    ExpectNear(r[0], {std::sqrt(3.0), 1.0}, 1e-15, "cube root of 8i");

    // Every root raised to n gives z back, and the roots are distinct.
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> d(-5.0, 5.0);
    for (int n = 1; n <= 7; ++n) {
        const fcomplex z{d(rng), d(rng)};
        CNthRoot(n, r, z);
        for (int k = 0; k < n; ++k) {
            fcomplex p = Cone();
            for (int j = 0; j < n; ++j) p = Cmul(p, r[k]);
            ExpectNear(p, z, 1e-12, "root^n");
            // Roots must be more than 1e-3 apart, so no root is repeated.
            for (int j = 0; j < k; ++j) EXPECT_GT(Cdist(r[j], r[k]), 1e-3);
        }
    }

    // Nothing is written for n < 1.
    r[0] = {42, 42};
    CNthRoot(0, r, {1, 0});
    CNthRoot(-3, r, {1, 0});
    EXPECT_EQ(r[0], (fcomplex{42, 42}));
}

TEST(Complex, DiscAndHalfPlaneMapsInvertEachOther) {
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    for (int i = 0; i < 200; ++i) {
        fcomplex a{d(rng), d(rng)}, z{d(rng), d(rng)};
        // Points with modulus 0.95 or more are skipped, which keeps both points away from the unit
        // circle.
        if (Cmag(a) >= 0.95 || Cmag(z) >= 0.95) continue;
        // automorphicDisk(z, a) sends a to the centre and automorphicDiskInverse sends the centre
        // back to a. Each round trip must return z, and the image must stay inside the disc.
        ExpectNear(automorphicDisk(a, a), {0, 0}, 1e-15, "a to 0");
        ExpectNear(automorphicDiskInverse({0, 0}, a), a, 1e-15, "0 to a");
        ExpectNear(automorphicDiskInverse(automorphicDisk(z, a), a), z, 1e-13, "disc round trip");
        ExpectNear(automorphicDisk(automorphicDiskInverse(z, a), a), z, 1e-13, "disc round trip 2");
        EXPECT_LT(Cmag(automorphicDisk(z, a)), 1.0);

        // unit_circle_to_halfplane maps the disc into the upper half-plane and
        // halfplane_to_unit_circle undoes it. The upper test point keeps Im ≥ 0.01 so it is
        // strictly inside the half-plane.
        const fcomplex h = unit_circle_to_halfplane(z);
        EXPECT_GT(h.im, 0.0);
        EXPECT_GT(unit_circle_to_halfplane_PROPER(z).im, 0.0);
        ExpectNear(halfplane_to_unit_circle(h), z, 1e-13, "disc-half-disc");
        const fcomplex up{3 * d(rng), std::fabs(3 * d(rng)) + 0.01};
        ExpectNear(unit_circle_to_halfplane(halfplane_to_unit_circle(up)), up, 1e-11, "half-disc-half");
        // The "proper" map is the Cayley inverse composed with z -> -z.
        ExpectNear(unit_circle_to_halfplane_PROPER(z), unit_circle_to_halfplane(Cnegative(z)), 1e-13,
                   "proper");
    }
    ExpectNear(halfplane_to_unit_circle({0, 1}), {0, 0}, 0, "i to centre");
}

// The imaginary part of a product is (x + y)(a + b) - (xa + yb) with the
// first product unrounded. For z = 1 + ti and w = 1 - ti with t = 3·2^-30
// both sums are exact and (x + y)(a + b) = 1 - t²; xa + yb = 1 - t² rounds to
// 1, so one fused multiply-add leaves -t² = -9·2^-60, where the product
// rounded on its own would leave 0.
TEST(Complex, ProductImaginaryPartIsOneFusedStep) {
    const double t = 3.0 * std::ldexp(1.0, -30);
    EXPECT_EQ(Cmul({1.0, t}, {1.0, -t}).im, -9.0 * std::ldexp(1.0, -60));
    EXPECT_EQ(Cmul({1.0, t}, {1.0, -t}).re, 1.0);  // 1 + t² rounds to 1
}

TEST(Complex, TurnsAndSmallHelpers) {
    const fcomplex z{2, 1};
    // Cspin90degrees turns clockwise, (x, y) → (y, -x). Ctimesi turns anticlockwise, (x, y) → (-y,
    // x).
    EXPECT_EQ(Cspin90degrees(z), (fcomplex{1, -2}));  // clockwise
    EXPECT_EQ(Ctimesi(z), (fcomplex{-1, 2}));         // anticlockwise
    ExpectNear(Ctimesi(z), Cmul({0, 1}, z), 0, "i*z");
    // The spin matrix turns by -theta.
    const double th = 0.7;
    // The spin matrix for th equals multiplication by e^(-i th).
    ExpectNear(LeftMultiplyMV(SpinMat2FromRadians(th), z), Cmul(Cspun(-th), z), 1e-15, "spin");
    // The four values are taken column by column: (1, 0) picks out (1, 2) and (0, 1) picks out (3,
    // 4).
    ExpectNear(LeftMultiplyMV({1, 2, 3, 4}, {1, 0}), {1, 2}, 0, "first column");
    ExpectNear(LeftMultiplyMV({1, 2, 3, 4}, {0, 1}), {3, 4}, 0, "second column");

    // Floor and fractional part work on each part separately. The fractional part is x - floor x,
    // so -0.25 gives 0.75.
    EXPECT_EQ(Cfloor({-0.5, 1.5}), (fcomplex{-1, 1}));
    EXPECT_EQ(Cfract({-0.25, 1.5}), (fcomplex{0.75, 0.5}));
    EXPECT_EQ(Csign({-3, 0}), (fcomplex{-1, 0}));
    // Cmix interpolates linearly: a quarter of the way from (0, 0) to (2, 4) is (0.5, 1).
    EXPECT_EQ(Cmix({0, 0}, {2, 4}, 0.25), (fcomplex{0.5, 1}));
    EXPECT_EQ(Ccross_product({1, 0}, {0, 1}), 1.0);
    EXPECT_EQ(Cdot_product({1, 2}, {3, 4}), 11.0);
    // The arguments are (x1, y1, x2, y2): from (1, 1) to (4, 5) the distance is 5.
    EXPECT_EQ(Cdistance(1, 1, 4, 5), 5.0);
    EXPECT_EQ(Cmagcrude({-3, 2}), 3.0);
    EXPECT_EQ(Csquare_component({-3, 2}), (fcomplex{9, 4}));
    EXPECT_EQ(Caddthree({1, 2}, {3, 4}, {5, 6}), (fcomplex{9, 12}));
    EXPECT_EQ(Csubthree({1, 2}, {3, 4}, {5, 6}), (fcomplex{-7, -8}));
    double s, c;
    get_sincos(0.3, &s, &c);
    EXPECT_DOUBLE_EQ(s, std::sin(0.3));
    EXPECT_DOUBLE_EQ(c, std::cos(0.3));

    double v3[3] = {7, 8, 9};
    // The z component is dropped going to fcomplex and set to 0 coming back.
    EXPECT_EQ(CFromVECTOR3D(v3), (fcomplex{7, 8}));
    VECTOR3DfromCGPoint(v3, CGPointFromComplex({1, 2}));
    EXPECT_EQ(v3[0], 1.0);
    EXPECT_EQ(v3[1], 2.0);
    EXPECT_EQ(v3[2], 0.0);
    EXPECT_EQ(ComplexFromCGPoint(CGPointFromVECTOR3D(v3)), (fcomplex{1, 2}));
}

}  // namespace
