#include "projections/stereographic.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <utility>
#include <random>

#include "tests/projections/proj_check.h"

namespace {

void RandomUnit(std::mt19937& rng, double p[3]) {
    std::normal_distribution<double> n;
    double m;
    do {
        p[0] = n(rng);
        p[1] = n(rng);
        p[2] = n(rng);
        m = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    } while (m < 1e-3);
    for (int i = 0; i < 3; ++i) p[i] /= m;
}

TEST(Stereographic, ForwardAndInverseAreInverses) {
    std::mt19937 rng(3);
    for (int k = 0; k < 100; ++k) {
        double p[3], w[2], q[3];
        RandomUnit(rng, p);
        if (p[2] < -0.99) continue;
        ASSERT_EQ(StereographicForward_NiceD(p, w), 0);
        // Textbook: the projection from (0, 0, -1) onto z = 0 scaled by 2,
        // here negated: w = -(x, y)/(1 + z).
        EXPECT_NEAR(w[0], -p[0] / (1 + p[2]), 1e-12);
        StereoIntersect_NiceD(q, w[0], w[1]);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(q[i], p[i], 1e-12);
        double r[3];
        // The ray form reads its plane at z = 1 (twice the scale).
        StereoIntersectD(r, 2 * w[0], 2 * w[1]);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(r[i], p[i], 1e-12);
        float f[3];
        StereoIntersectCore(f, static_cast<float>(2 * w[0]), static_cast<float>(2 * w[1]), -1.0f);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(f[i], p[i], 1e-5);
    }
    const double pole[3] = {0, 0, -1};
    double w[2] = {5, 5};
    EXPECT_EQ(StereographicForward_NiceD(pole, w), 1);
    EXPECT_EQ(w[0], 0.0);
    EXPECT_EQ(w[1], 0.0);
}

TEST(Stereographic, CoreRayLandsOnTheSphere) {
    for (double h : {-0.5, 0.0, 0.5}) {
        double o[3];
        StereoIntersectCoreD(o, 0.3, -0.7, h);
        EXPECT_NEAR(o[0] * o[0] + o[1] * o[1] + o[2] * o[2], 1.0, 1e-12);
        // On the ray from (0, 0, h) through (-X, -Y, 1 - h), ahead of h.
        EXPECT_NEAR(o[0] / -0.3, (o[2] - h) / (1 - h), 1e-12);
        EXPECT_GT(o[2], h);
    }
    // From the centre the ray is the gnomonic one: the unit (-X, -Y, 1).
    for (auto [X, Y] : {std::pair{0.3, -0.7}, std::pair{-2.0, 1.5}, std::pair{0.0, 0.0}}) {
        double o[3];
        StereoIntersectCoreD(o, X, Y, 0.0);
        const double m = std::sqrt(X * X + Y * Y + 1);
        EXPECT_NEAR(o[0], -X / m, 1e-15);
        EXPECT_NEAR(o[1], -Y / m, 1e-15);
        EXPECT_NEAR(o[2], 1 / m, 1e-15);
    }
}

TEST(SegmentSubstitution, UnitPowerIsTheIdentityEverywhere) {
    std::mt19937 rng(5);
    for (int k = 0; k < 100; ++k) {
        double p[3], q[3];
        RandomUnit(rng, p);
        for (int i = 0; i < 3; ++i) q[i] = p[i];
        unsigned char out = 0;
        SubstituteSphereSegment_NiceD(q, &out, 1.0, 0.0);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(q[i], p[i], 1e-12);
        EXPECT_EQ(out, 0);
    }
    for (double y : {1.0, -1.0}) {
        double pole[3] = {0, y, 0};
        unsigned char out = 0;
        SubstituteSphereSegment_NiceD(pole, &out, 2.0, 0.0);
        EXPECT_EQ(pole[1], y);
    }
}

TEST(SegmentSubstitution, HalvingThenDoublingRoundTripsAndMarksTheOutside) {
    std::mt19937 rng(9);
    for (int k = 0; k < 100; ++k) {
        double p[3], q[3];
        RandomUnit(rng, p);
        for (int i = 0; i < 3; ++i) q[i] = p[i];
        unsigned char out = 0;
        SubstituteSphereSegmentD(q, &out, 2.0);  // whole sphere into a half
        EXPECT_EQ(out, 0);
        EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2], 1.0, 1e-12);
        EXPECT_GE(q[2], -1e-12);  // the half about +z
        SubstituteSphereSegmentD(q, &out, 0.5);  // and back
        EXPECT_EQ(out, 0);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(q[i], p[i], 1e-9);
    }
    double back[3] = {0.1, 0.2, -0.9746794};
    unsigned char out = 0;
    SubstituteSphereSegmentD(back, &out, 0.5);
    EXPECT_EQ(out, 1);
    // The north variant works about the z pole.
    double n[3] = {0.6, 0.0, 0.8}, m[3] = {0.6, 0.0, 0.8};
    out = 0;
    SubstituteSphereSegment_northD(n, &out, 1.0);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(n[i], m[i], 1e-12);
}

TEST(Lagrange, ForwardAndInverseAreInverses) {
    std::mt19937 rng(11);
    for (int k = 0; k < 50; ++k) {
        double p[3], w[2], q[3];
        RandomUnit(rng, p);
        LagrangeForward_AvantGarde(p, w, 2.0);
        EXPECT_LE(std::hypot(w[0], w[1]), 1.0 + 1e-12);  // the whole sphere in the disc
        unsigned char out = 0;
        LagrangeInverse_AvantGarde(&out, q, 1, w[0], w[1], 2.0);
        EXPECT_EQ(out, 0);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(q[i], p[i], 1e-9);
    }
}

// The substitution by its angles: seen from the y pole of the point's own
// hemisphere, at angle c from that pole and turned by theta = atan2(-x, z)
// about it, the point goes to angle 2 atan(tan(c/2)^(1/n)) and turn theta/n,
// in the same hemisphere.
void SubstitutedByAngles(const double p[3], double n, double out[3]) {
    const double c = std::acos(std::fabs(p[1])), th = std::atan2(-p[0], p[2]);
    const double c2 = 2 * std::atan(std::pow(std::tan(c / 2), 1 / n)), th2 = th / n;
    out[0] = -std::sin(c2) * std::sin(th2);
    out[1] = std::copysign(std::cos(c2), p[1]);
    out[2] = std::sin(c2) * std::cos(th2);
}

TEST(SegmentSubstitution, PowerOfTheTurnAndOfTheHalfAngleTangent) {
    std::mt19937 rng(21);
    for (double n : {2.0, 3.0, 4.0 / 3.0, 0.75, 0.5}) {
        int inside = 0;
        for (int k = 0; k < 200; ++k) {
            double p[3], q[3], want[3];
            RandomUnit(rng, p);
            const double th = std::atan2(-p[0], p[2]);
            for (int i = 0; i < 3; ++i) q[i] = p[i];
            unsigned char out = 0;
            SubstituteSphereSegment_NiceD(q, &out, n, 0.0);
            // Outside when the turn divided by n leaves the half turn.
            EXPECT_EQ(out, std::fabs(th / n) > M_PI ? 1 : 0) << n << " " << th;
            if (out) continue;
            ++inside;
            SubstitutedByAngles(p, n, want);
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(q[i], want[i], 1e-9) << n << " " << k;
            // The same about the z pole: carried to the y pole and back.
            double r[3] = {p[0], p[1], p[2]}, carried[3] = {p[0], -p[2], p[1]}, w[3];
            unsigned char outNorth = 0;
            SubstituteSphereSegment_northD(r, &outNorth, n);
            SubstitutedByAngles(carried, n, w);
            const double back[3] = {w[0], w[2], -w[1]};
            if (std::fabs(std::atan2(-carried[0], carried[2]) / n) > M_PI) continue;
            EXPECT_EQ(outNorth, 0);
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(r[i], back[i], 1e-9) << n << " " << k;
        }
        EXPECT_GT(inside, 60) << n;
    }
    // The middle of the lune (no x) is inside, the meridian opposite it
    // (the lune's seam) outside, whichever pole is nearer.
    for (double y : {0.6, -0.6, 0.0}) {
        double middle[3] = {0.0, y, std::sqrt(1 - y * y)}, seam[3] = {0.0, y, -std::sqrt(1 - y * y)};
        unsigned char a = 0, b = 0;
        SubstituteSphereSegment_NiceD(middle, &a, 0.5, 0.0);
        SubstituteSphereSegment_NiceD(seam, &b, 0.5, 0.0);
        EXPECT_EQ(a, 0) << y;
        EXPECT_EQ(b, 1) << y;
        EXPECT_NEAR(middle[2], std::sqrt(1 - middle[1] * middle[1]), 1e-12);  // stays on the middle meridian
        EXPECT_EQ(middle[0], 0.0);
    }
    // The z poles stay under the z-pole form.
    for (double z : {1.0, -1.0}) {
        double pole[3] = {0, 0, z};
        unsigned char out = 0;
        SubstituteSphereSegment_northD(pole, &out, 2.0);
        EXPECT_NEAR(pole[2], z, 1e-15);
        EXPECT_NEAR(std::hypot(pole[0], pole[1]), 0.0, 1e-15);
    }
}

// Lagrange's maps of order W as PROJ has them: our plane is PROJ's halved,
// with y downward.
TEST(Lagrange, ForwardAndInverseAgainstProj) {
    for (double n : {2.0, 4.0 / 3.0, 3.0}) {
        char definition[64];
        std::snprintf(definition, sizeof definition, "+proj=lagrng +R=1 +W=%.17g", n);
        ProjForward lagrange(definition);
        ASSERT_TRUE(lagrange.ok());
        for (double lon = -175; lon <= 175; lon += 25)
            for (double lat = -85; lat <= 85; lat += 17) {
                const double lam = lon * M_PI / 180, phi = lat * M_PI / 180;
                double x, y, p[3], w[2];
                ASSERT_TRUE(lagrange(lam, phi, &x, &y));
                DirectionOfLonLatD(lam, phi, p);
                LagrangeForward_AvantGarde(p, w, n);
                EXPECT_NEAR(w[0], x / 2, 1e-9) << n << " " << lon << " " << lat;
                EXPECT_NEAR(w[1], -y / 2, 1e-9) << n << " " << lon << " " << lat;
                double q[3];
                float f[3];
                unsigned char out = 0, outF = 0;
                LagrangeInverse_AvantGarde(&out, q, 1, x / 2, -y / 2, n);
                LagrangeInverse(&outF, f, 1, x / 2, -y / 2, n);
                EXPECT_EQ(out, 0);
                EXPECT_EQ(outF, 0);
                for (int i = 0; i < 3; ++i) {
                    EXPECT_NEAR(q[i], p[i], 1e-9) << n << " " << lon << " " << lat;
                    EXPECT_EQ(f[i], static_cast<float>(q[i]));
                }
            }
    }
    // Beyond the disc the inverse falls outside the lune: kept when asked,
    // cleared otherwise.
    double q[3];
    unsigned char out = 0;
    LagrangeInverse_AvantGarde(&out, q, 1, -1.2, 0.0, 2.0);
    EXPECT_EQ(out, 1);
    LagrangeInverse_AvantGarde(&out, q, 0, -1.2, 0.0, 2.0);
    EXPECT_EQ(out, 0);
}

TEST(DiscMoves, AutomorphismKeepsTheSphereAndInverts) {
    std::mt19937 rng(13);
    for (int k = 0; k < 50; ++k) {
        double p[3], q[3];
        RandomUnit(rng, p);
        for (int i = 0; i < 3; ++i) q[i] = p[i];
        automorphicDisk_prettily_on_sphere(q, 0.0);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(q[i], p[i]);
        automorphicDisk_prettily_on_sphere(q, 0.3);
        EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2], 1.0, 1e-12);
        EXPECT_EQ(std::signbit(q[2]), std::signbit(p[2]));
        automorphicDisk_prettily_on_sphere(q, -0.3);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(q[i], p[i], 1e-9);
    }
    // The move runs along the y axis: the centre moves in y only, the y poles
    // stay, and the move commutes with turns about the y axis (the axis the
    // segment substitution opens its lunes about), so a shifted floret keeps
    // its n-fold turn.
    double c[3] = {0, 0, 1};
    automorphicDisk_prettily_on_sphere(c, 0.5);
    EXPECT_NEAR(c[0], 0.0, 1e-15);
    EXPECT_NE(c[1], 0.0);
    EXPECT_NEAR(std::fabs(std::atan2(c[1], c[2])), 2 * std::atan(0.5), 1e-12);  // 0.5 off in the disc from the far pole
    for (double sign : {1.0, -1.0}) {
        double pole[3] = {0, sign, 0};
        automorphicDisk_prettily_on_sphere(pole, 0.3);
        EXPECT_NEAR(pole[0], 0.0, 1e-12);
        EXPECT_NEAR(pole[1], sign, 1e-12);
        EXPECT_NEAR(pole[2], 0.0, 1e-12);
    }
    for (int k = 0; k < 20; ++k) {
        double p[3], q[3];
        RandomUnit(rng, p);
        const double t = 0.1 + 0.3 * k, ct = std::cos(t), st = std::sin(t);
        // Turn about y then move, against move then turn.
        double a[3] = {p[0] * ct + p[2] * st, p[1], -p[0] * st + p[2] * ct};
        automorphicDisk_prettily_on_sphere(a, -0.15);
        for (int i = 0; i < 3; ++i) q[i] = p[i];
        automorphicDisk_prettily_on_sphere(q, -0.15);
        const double b[3] = {q[0] * ct + q[2] * st, q[1], -q[0] * st + q[2] * ct};
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 1e-12) << k;
    }
    // A shifted segment substitution is the plain one followed by the move.
    double a[3] = {0.36, 0.48, 0.8}, b[3] = {0.36, 0.48, 0.8};
    unsigned char out = 0;
    SubstituteSphereSegment_NiceD(a, &out, 2.0, 0.25);
    SubstituteSphereSegment_NiceD(b, &out, 2.0, 0.0);
    automorphicDisk_prettily_on_sphere(b, 0.25);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 1e-12);
}

TEST(DiscMoves, ParabolicMoveAndCircleInversion) {
    // The centre's plane point (0, 0) moves to (-0.5, 0): (2 (-0.5), 0, 1 -
    // 0.25) / 1.25 by hand.
    double p[3] = {0, 0, 1};
    parabolic_mobius_on_sphere(p, 0.5, 0.0);
    EXPECT_NEAR(p[0], -0.8, 1e-15);
    EXPECT_NEAR(p[1], 0.0, 1e-15);
    EXPECT_NEAR(p[2], 0.6, 1e-15);
    // Moves add: by (a1, b1) then (a2, b2) is by their sum.
    std::mt19937 rng(17);
    for (int k = 0; k < 50; ++k) {
        double a[3], b[3];
        RandomUnit(rng, a);
        if (a[2] < -0.95) continue;
        for (int i = 0; i < 3; ++i) b[i] = a[i];
        parabolic_mobius_on_sphere(a, 0.3, -0.2);
        parabolic_mobius_on_sphere(a, -0.1, 0.45);
        parabolic_mobius_on_sphere(b, 0.2, 0.25);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 1e-9) << k;
    }
    double s[3] = {0, 0, -1};
    parabolic_mobius_on_sphere(s, 1, 1);
    EXPECT_EQ(s[2], -1.0);
    double x, y;
    circleInverse(1.0 + 2.0 * std::cos(0.4), 2.0 + 2.0 * std::sin(0.4), 1, 2, 2, &x, &y);
    EXPECT_NEAR(x, 1.0 + 2.0 * std::cos(0.4), 1e-12);
    EXPECT_NEAR(y, 2.0 + 2.0 * std::sin(0.4), 1e-12);
    double x2, y2;
    circleInverse(1.5, 2.5, 1, 2, 2, &x, &y);
    circleInverse(x, y, 1, 2, 2, &x2, &y2);
    EXPECT_NEAR(x2, 1.5, 1e-12);
    EXPECT_NEAR(y2, 2.5, 1e-12);
    circleInverse(1, 2, 1, 2, 2, &x, &y);
    EXPECT_TRUE(std::isinf(x));
}

TEST(SmallTurns, PlaneTurnsAndZagTumbles) {
    double p[2] = {1, 0};
    SpinIt(p, M_PI / 2);
    EXPECT_NEAR(p[0], 0, 1e-15);
    EXPECT_NEAR(p[1], 1, 1e-15);
    double q[3] = {0.2, 1, 0};
    LatitudeIt(q, M_PI / 2);
    EXPECT_EQ(q[0], 0.2);
    EXPECT_NEAR(q[1], 0, 1e-15);
    EXPECT_NEAR(q[2], -1, 1e-15);
    for (auto f : {ExtraTumbleForZigzag, ExtraTumbleForMonozag}) {
        float r[3] = {0.36f, 0.48f, 0.8f};
        f(r);
        EXPECT_NEAR(r[0] * r[0] + r[1] * r[1] + r[2] * r[2], 1.0, 1e-6);
    }
    float z[3] = {1, 0, 0};
    ExtraTumbleForZigzag(z);
    EXPECT_NEAR(z[0], 0.8191520443547706, 1e-7);
    EXPECT_NEAR(z[1], 0.5735764362571041, 1e-7);
    // Each tumble is the turn by -45 degrees about x and then by 35 (zigzag)
    // or 30 (monozag) degrees about z, as rotation matrices.
    const double d = M_PI / 180;
    for (auto [f, deg] : {std::pair{&ExtraTumbleForZigzag, 35.0}, std::pair{&ExtraTumbleForMonozag, 30.0}})
        for (const auto& v : {std::array<double, 3>{0.36, 0.48, 0.8}, std::array<double, 3>{0, 0, 1},
                              std::array<double, 3>{-0.6, 0.0, -0.8}}) {
            const double y1 = v[1] * std::cos(-45 * d) - v[2] * std::sin(-45 * d);
            const double z1 = v[1] * std::sin(-45 * d) + v[2] * std::cos(-45 * d);
            const double want[3] = {v[0] * std::cos(deg * d) - y1 * std::sin(deg * d),
                                    v[0] * std::sin(deg * d) + y1 * std::cos(deg * d), z1};
            float r[3] = {float(v[0]), float(v[1]), float(v[2])};
            f(r);
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(r[i], want[i], 2e-7) << deg << " " << i;
        }
    // The second entry turns (y, z) about x like the first.
    for (double a : {0.3, -2.0}) {
        double u[3] = {0.36, 0.48, 0.8}, w[3] = {0.36, 0.48, 0.8};
        LongitudeIt(u, a);
        EXPECT_EQ(u[0], 0.36);
        EXPECT_NEAR(u[1], 0.48 * std::cos(a) + 0.8 * std::sin(a), 1e-15);
        EXPECT_NEAR(u[2], 0.8 * std::cos(a) - 0.48 * std::sin(a), 1e-15);
        LatitudeIt(w, a);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(u[i], w[i]);
    }
}

TEST(Stereographic, TriplexFormAndMultiviewModes) {
    for (double X : {-2.0, -0.3, 0.0, 0.7, 5.0})
        for (double Y : {-1.0, 0.0, 0.4}) {
            double d[3];
            StereoIntersect_NiceD(d, X, Y);
            const triplex t = StereoIntersect_triplex(X, Y);
            EXPECT_EQ(t.x, d[0]);
            EXPECT_EQ(t.y, d[1]);
            EXPECT_EQ(t.z, d[2]);
        }
    for (long m = 70; m <= 85; ++m) EXPECT_EQ(IsMultiview(m), m >= 75 && m <= 79) << m;
}

TEST(NearestVertex, TetrahedronAndOctahedron) {
    const float top[3] = {0, 0, 1}, v0[3] = {0.94280905f, 0, -0.33333334f};
    EXPECT_EQ(NearestTetrahedronVertex(top), 3);
    EXPECT_EQ(NearestTetrahedronVertex(v0), 0);
    // Each vertex is nearest to itself and to directions close to it; a tie
    // (the centre) keeps the first.
    const float tv[4][3] = {{0.94280905f, 0.0f, -1.0f / 3.0f},
                            {-0.47140452f, 0.8164966f, -1.0f / 3.0f},
                            {-0.47140452f, -0.8164966f, -1.0f / 3.0f},
                            {0.0f, 0.0f, 1.0f}};
    for (int i = 0; i < 4; ++i) {
        const float near[3] = {tv[i][0] + 0.3f, tv[i][1] - 0.2f, tv[i][2] + 0.1f};
        EXPECT_EQ(NearestTetrahedronVertex(tv[i]), i);
        EXPECT_EQ(NearestTetrahedronVertex(near), i);
    }
    const float none[3] = {0, 0, 0};
    EXPECT_EQ(NearestTetrahedronVertex(none), 0);
    const float a[3] = {1, 1, 1}, b[3] = {-1, -1, -1}, c[3] = {1, -1, 1}, tie[3] = {0, 0, 0};
    EXPECT_EQ(NearestOctahedronVertex(a), 7);
    EXPECT_EQ(NearestOctahedronVertex(b), 0);
    EXPECT_EQ(NearestOctahedronVertex(c), 5);
    EXPECT_EQ(NearestOctahedronVertex(tie), 0);
}

}  // namespace
