#include "projections/forward_maps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tests/projections/proj_check.h"

namespace {

TEST(LazyTables, FilledOnceByTheFirstUse) {
    InverseTables t;
    MarkInverseTablesUnbuilt(&t);
    EXPECT_EQ(Molltheta(t.mollweide, 0.0f), 0.0f);
    EXPECT_NE(t.mollweide[0], kLazyTableUnbuilt);
    t.mollweide[5] = 42.0f;  // a second call reads, never refills
    Molltheta(t.mollweide, 0.1f);
    EXPECT_EQ(t.mollweide[5], 42.0f);
    // The ellipsoid table has room for its total: filling all 401 slots
    // leaves the Mollweide table's mark alone.
    InverseTables u;
    MarkInverseTablesUnbuilt(&u);
    for (int i = 0; i < kEllipsoidTableSize; ++i) u.ellipsoid[i] = 1.0f;
    EXPECT_EQ(u.mollweide[0], kLazyTableUnbuilt);
}

TEST(LazyTables, MollweideAngleSolvesItsEquation) {
    InverseTables t;
    MarkInverseTablesUnbuilt(&t);
    for (float phi = -1.5f; phi <= 1.5f; phi += 0.1f) {
        const double th = 2.0 * Molltheta(t.mollweide, phi);
        EXPECT_NEAR(th + std::sin(th), M_PI * std::sin(phi), 2e-3) << phi;
    }
    // At the pole the table reads half-way between entries 199 and 200.
    const float pole = Molltheta(t.mollweide, static_cast<float>(M_PI / 2));
    EXPECT_NEAR(pole, 0.5f * (t.mollweide[199] + t.mollweide[200]), 1e-6);
    EXPECT_NEAR(pole, M_PI / 2, 0.05);  // the square-root pinch of the pole
}

TEST(Robinson, ForwardAndInverseAreInverses) {
    float table[kLazyTableSize];
    table[0] = kLazyTableUnbuilt;
    for (float L = -0.95f; L <= 0.95f; L += 0.05f) {
        float x = 0.7f, y = L;
        unsigned char out = 0;
        RobinsonForward(&x, &y, &out);
        EXPECT_EQ(out, 0);
        float xi = x, yi = y / 2.0f;  // the inverse takes half heights
        RobinsonInverse(&xi, &yi, &out, table);
        EXPECT_EQ(out, 0);
        EXPECT_NEAR(yi, L, 2e-3) << L;
        EXPECT_NEAR(xi, -0.7f, 2e-3) << L;
    }
    float x = 0.1f, y = 0.6f;
    unsigned char out = 0;
    RobinsonInverse(&x, &y, &out, table);
    EXPECT_EQ(out, 1);
    float fx = 0.5f, fy = 1.2f;
    out = 0;
    RobinsonForward(&fx, &fy, &out);
    EXPECT_EQ(out, 1);
}

TEST(ForwardMaps, KnownValues) {
    double x, y;
    WinkelTripelForward(0, 0, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    vandergrinten1forward(1.2, 0, &x, &y);
    EXPECT_EQ(x, 1.2);
    EXPECT_EQ(y, 0);
    vandergrinten1forward(0, 0.7, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_NEAR(y, M_PI * std::tan(std::asin(2 * 0.7 / M_PI) / 2), 1e-12);
    eckert4forward(M_PI, 0, &x, &y);
    EXPECT_NEAR(x, 2.6530008563540046, 1e-6);
    eckert4forward(0, M_PI / 2, &x, &y);
    EXPECT_NEAR(y, 1.3265004281770023, 1e-9);
    EXPECT_NEAR(qev_asinh(0.5), std::asinh(0.5), 1e-15);
    EXPECT_EQ(sign(-3), -1);
    EXPECT_EQ(sign(2.5), 1);
    EXPECT_EQ(sign(0), 0);
    EXPECT_EQ(tc_signOf(0), 0);
    EXPECT_EQ(tc_signOf(-1e-300), -1);
    EXPECT_EQ(tc_signOf(7), 1);
    EXPECT_EQ(rootfindForEckert(2.0), M_PI / 2);
}

// The forward maps against PROJ on the unit sphere, over the whole globe in
// both hemispheres; Eckert IV reads its auxiliary angle from a fitted
// polynomial where PROJ solves for it.
TEST(ForwardMaps, AgainstProj) {
    const struct {
        const char* proj;
        void (*forward)(double, double, double*, double*);
        double tol;
    } cases[] = {
        {"+proj=vandg", vandergrinten1forward, 1e-9},
        {"+proj=wintri", WinkelTripelForward, 1e-9},
        {"+proj=eck4", eckert4forward, 1e-4},
    };
    for (const auto& k : cases) {
        ProjForward proj(std::string(k.proj) + " +R=1 +over");
        ASSERT_TRUE(proj.ok()) << k.proj;
        for (double lon = -180; lon <= 180; lon += 12.5)
            for (double lat = -89.5; lat <= 89.5; lat += 7.9) {
                const double lam = lon * M_PI / 180, phi = lat * M_PI / 180;
                double x, y, wx, wy;
                ASSERT_TRUE(proj(lam, phi, &wx, &wy)) << k.proj;
                k.forward(lam, phi, &x, &y);
                EXPECT_NEAR(x, wx, k.tol) << k.proj << " " << lon << " " << lat;
                EXPECT_NEAR(y, wy, k.tol) << k.proj << " " << lon << " " << lat;
            }
    }
    // Eckert IV's auxiliary angle solves theta + sin theta cos theta +
    // 2 sin theta = (2 + pi/2) sin phi to the fit's accuracy.
    for (double phi = -1.55; phi <= 1.56; phi += 0.05) {
        const double t = rootfindForEckert(phi);
        EXPECT_NEAR(t + std::sin(t) * std::cos(t) + 2 * std::sin(t), (2 + M_PI / 2) * std::sin(phi), 1e-4) << phi;
    }
}

// Robinson's table as PROJ holds it: the map height and the parallel's
// length at each 5 degree parallel, which PROJ scales by 1.3523 and 0.8487.
// RobinsonForward reads them there; the inverse goes back to the parallel.
TEST(Robinson, TableIsPublishedRobinsonAsProjHasIt) {
    ProjForward robin("+proj=robin +R=1");
    ASSERT_TRUE(robin.ok());
    float table[kLazyTableSize];
    table[0] = kLazyTableUnbuilt;
    for (int i = 0; i <= 18; ++i) {
        double x, y;
        ASSERT_TRUE(robin(M_PI, 5.0 * i * M_PI / 180, &x, &y));
        EXPECT_NEAR(RobinsonXScaleByLatitude[i], x / (0.8487 * M_PI), 1e-6) << i;
        EXPECT_NEAR(RobinsonLatitudeByMapY[i], y / 1.3523, 1e-6) << i;
        for (float sign : {1.0f, -1.0f}) {
            float fx = -0.75f, fy = sign * static_cast<float>(i) / 18.0f;
            unsigned char out = 0;
            RobinsonForward(&fx, &fy, &out);
            EXPECT_EQ(out, 0);
            EXPECT_NEAR(fx, -0.75 * x / (0.8487 * M_PI), 1e-6) << i;
            EXPECT_NEAR(fy, sign * y / 1.3523, 1e-6) << i;
            if (i == 18) continue;  // the pole line: every parallel fraction above the last step
            EXPECT_NEAR(solveRobY(std::fabs(fy)), i / 18.0, 2e-6) << i;
            float ix = fx, iy = fy / 2;
            RobinsonInverse(&ix, &iy, &out, table);
            EXPECT_EQ(out, 0);
            EXPECT_NEAR(iy, sign * i / 18.0, 1e-3) << i;
            EXPECT_NEAR(ix, 0.75, 1e-3) << i;
        }
    }
}

TEST(ForwardMaps, StrebeIsSmoothAndOdd) {
    double x0, y0, x1, y1;
    for (double lam = -3.0; lam <= 3.0; lam += 0.5)
        for (double phi = -1.5; phi <= 1.5; phi += 0.25) {
            strebe1995forward(lam, phi, &x0, &y0);
            strebe1995forward(lam + 1e-6, phi + 1e-6, &x1, &y1);
            EXPECT_TRUE(std::isfinite(x0) && std::isfinite(y0));
            EXPECT_LT(std::hypot(x1 - x0, y1 - y0), 1e-4);
            strebe1995forward(-lam, -phi, &x1, &y1);
            // Odd up to the fitted polynomial's constant term.
            EXPECT_NEAR(x1, -x0, 1e-4);
            EXPECT_NEAR(y1, -y0, 1e-4);
        }
}

// Strebe 1995 built independently: PROJ's Eckert IV (solved exactly where
// ours reads a fitted polynomial), stretched by 1.35 across and squashed by
// it down, read back through the textbook inverse of Mollweide, then the
// textbook Hammer of that longitude and latitude, squashed by 1.35 across
// and stretched by it down. The frame's half-width and half-height are the
// map's widest and tallest.
TEST(ForwardMaps, StrebeIsEckertThroughMollweideToHammer) {
    ProjForward eckert("+proj=eck4 +R=1 +over");
    ASSERT_TRUE(eckert.ok());
    auto strebe = [&](double lam, double phi, double* x, double* y) {
        double ex, ey;
        ASSERT_TRUE(eckert(lam, phi, &ex, &ey));
        const double mx = 1.35 * ex, my = ey / 1.35;
        const double th = std::asin(my / std::sqrt(2.0));
        const double lm = M_PI * mx / (2 * std::sqrt(2.0) * std::cos(th));
        const double pm = std::asin((2 * th + std::sin(2 * th)) / M_PI);
        const double d = std::sqrt(1 + std::cos(pm) * std::cos(lm / 2));
        *x = 2 * std::sqrt(2.0) * std::cos(pm) * std::sin(lm / 2) / d / 1.35;
        *y = std::sqrt(2.0) * std::sin(pm) / d * 1.35;
    };
    double worst = 0;
    for (double lonD = -180; lonD <= 180; lonD += 15)
        for (double latD = -90; latD <= 90; latD += 7.5) {
            const double lam = lonD * M_PI / 180, phi = latD * M_PI / 180;
            double x, y, wx, wy;
            strebe1995forward(lam, phi, &x, &y);
            strebe(lam, phi, &wx, &wy);
            EXPECT_NEAR(x, wx, 5e-5) << lonD << " " << latD;
            EXPECT_NEAR(y, wy, 5e-5) << lonD << " " << latD;
            worst = std::max({worst, std::fabs(x - wx), std::fabs(y - wy)});
        }
    std::printf("Strebe 1995: at most %.2g from the chain through PROJ's Eckert IV\n", worst);
    // The map is widest on the equator and tallest on its outer meridian,
    // a little short of the poles.
    double x, y, tallest = 0;
    strebe(M_PI, 0, &x, &y);
    EXPECT_NEAR(x, 2.484446397593003, 5e-5);
    for (double latD = 60; latD <= 90; latD += 0.01) {
        strebe(M_PI, latD * M_PI / 180, &x, &y);
        tallest = std::max(tallest, y);
    }
    EXPECT_NEAR(tallest, 1.564091933, 5e-5);
}

}  // namespace
