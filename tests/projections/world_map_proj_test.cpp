// The flat world maps, the lens discs and the power maps against PROJ: PROJ
// puts a place of the unit sphere on its plane, the plane point is scaled
// into the map's own framed plane (x to the right, y downward), and the map
// must show that place there.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <functional>
#include <string>

#include "records/TransformationReply.h"
#include "projections/forward_maps.h"
#include "projections/lens_views.h"
#include "projections/power_maps.h"
#include "projections/world_map_projections.h"
#include "tests/projections/proj_check.h"
#include "tests/projections/road_fixture.h"

namespace {

// One map: its PROJ definition and the call that reads PROJ's plane point
// (x east, y north, R = 1).
struct ProjCase {
    const char* name;
    std::string definition;
    std::function<void(double x, double y, float* out, unsigned char* outside)> map;
    double maxLatD, maxLonD;
    double tolerance;
    double latStepD = 0;  // 0: twelve steps up to maxLatD
};

void CheckAgainstProj(const ProjCase& c) {
    SCOPED_TRACE(c.name);
    ProjForward proj(c.definition);
    ASSERT_TRUE(proj.ok()) << c.definition;
    int compared = 0, failures = 0;
    double worst = 0;
    const double latStep = c.latStepD > 0 ? c.latStepD : c.maxLatD / 12;
    for (double latD = -c.maxLatD; latD <= c.maxLatD + 1e-9; latD += latStep)
        for (double lonD = -c.maxLonD; lonD <= c.maxLonD + 1e-9; lonD += c.maxLonD / 14) {
            const double lon = lonD * M_PI / 180, lat = latD * M_PI / 180;
            double x, y;
            if (!proj(lon, lat, &x, &y)) continue;
            float got[3] = {9, 9, 9}, want[3];
            unsigned char outside = 1;
            c.map(x, y, got, &outside);
            DirectionOfLonLat(lon, lat, want);
            const double off = outside ? M_PI : AngleBetween(got, want);
            worst = std::max(worst, off);
            ++compared;
            if (!(off <= c.tolerance) && ++failures < 4)
                ADD_FAILURE() << "lon " << lonD << " lat " << latD << " outside " << int(outside) << " off by "
                              << off;
        }
    EXPECT_EQ(failures, 0);
    EXPECT_GT(compared, 250);
    std::printf("%-28s %4d places, at most %.2g radians from PROJ's\n", c.name, compared, worst);
}

TEST(WorldMapProj, SingleMapsShowPROJsPlaces) {
    static InverseTables tables;
    MarkInverseTablesUnbuilt(&tables);
    const double twoPi = 2 * M_PI;
    // Eckert IV's plane is PROJ's over 4π times its x scale; Robinson's x
    // is π times the parallel's length (PROJ's 0.8487 each), its y half
    // the pole's height (PROJ's 1.3523); the vertical perspective's plane
    // lies through the sphere's centre, not on the near point as PROJ's.
    const double eckert = 4 * M_PI * kEckert4X;
    const double fov = 60.0, f = fov / 100, h = 1.01 + 5 * std::pow(f, 4), w = std::sqrt(h * h - 1) / h;
    const double perspective = w * h / (h - 1);
    char nsper[96];
    std::snprintf(nsper, sizeof nsper, "+proj=nsper +R=1 +h=%.17g", h - 1);
    // The flyover looks down from height H through the plane scaled by k,
    // which it passes through the centre as well.
    const double flyoverFov = 90.0, g = (flyoverFov / 180) * (flyoverFov / 180), H = 0.1 + 5 * g,
                 k = 0.05 + 0.95 * g, flyover = H / ((H - 1) * k);
    char flyoverDefinition[96];
    std::snprintf(flyoverDefinition, sizeof flyoverDefinition, "+proj=nsper +R=1 +h=%.17g", H - 1);
    const ProjCase cases[] = {
        {"Mollweide", "+proj=moll +R=1",
         [](double x, double y, float* o, unsigned char* m) { TotalMollweide(o, m, nullptr, x, -y, -M_PI, M_PI, 0); },
         89, 179, 1e-5},
        {"Hammer", "+proj=hammer +R=1",
         [](double x, double y, float* o, unsigned char* m) { DoHammer(m, o, x, -y); }, 89, 179, 1e-5},
        {"sinusoidal", "+proj=sinu +R=1",
         [&](double x, double y, float* o, unsigned char* m) {
             TotalSinusoidal(o, m, x / twoPi, -y / twoPi, -M_PI, M_PI, 0);
         },
         89, 179, 1e-5},
        {"Eckert IV", "+proj=eck4 +R=1",
         [&](double x, double y, float* o, unsigned char* m) { TotalEckert4(o, m, x / eckert, -y / eckert); }, 89,
         179, 1e-5},
        // PROJ joins the table's entries by cubic pieces, the map by
        // straight ones: they meet on every fifth degree of latitude, where
        // the inverse table's 400 steps in height round the corner between
        // two pieces by up to 0.05 degrees (8e-4 radians at 85 degrees).
        {"Robinson on the table's rows", "+proj=robin +R=1",
         [&](double x, double y, float* o, unsigned char* m) {
             TotalRobinson(o, m, tables.ellipsoid, x / (0.8487 * M_PI), -y / (2 * 1.3523), -M_PI, M_PI, 0);
         },
         85, 179, 1e-3, 5},
        {"Bonne 45", "+proj=bonne +lat_1=45 +R=1",
         [](double x, double y, float* o, unsigned char* m) { TotalBonne(o, m, x / 2, -y / 2); }, 89, 179, 1e-5},
        {"north polar disc", "+proj=aeqd +lat_0=90 +R=1",
         [&](double x, double y, float* o, unsigned char* m) { TotalCardioid(o, m, x / twoPi, -y / twoPi); }, 89,
         179, 2e-6},
        {"Lambert azimuthal", "+proj=laea +R=1",
         [](double x, double y, float* o, unsigned char* m) {
             TransformationReply r = MakeTemplateReply();
             DoLambertAzimuthal(m, o, &r, x / 4, -y / 4);
         },
         89, 179, 2e-6},
        {"vertical perspective", nsper,
         [&](double x, double y, float* o, unsigned char* m) {
             TransformationReply r = MakeTemplateReply();
             TotalVerticalPerspective(o, m, &r, perspective * x, -perspective * y, fov);
         },
         60, 60, 2e-6},
        {"flyover", flyoverDefinition,
         [&](double x, double y, float* o, unsigned char* m) {
             TransformationReply r = MakeTemplateReply();
             TotalTangent(o, m, &r, flyover * x, -flyover * y, flyoverFov);
         },
         45, 45, 2e-6},
    };
    for (const ProjCase& c : cases) CheckAgainstProj(c);

    // The flyover's reply: the normal is the direction, the viewing vector
    // the ray's (X, -Y) of its unit vector.
    TransformationReply r = MakeTemplateReply();
    float p[3];
    unsigned char miss = 1;
    const double x = 0.2, y = -0.3;
    TotalTangent(p, &miss, &r, x, y, flyoverFov);
    ASSERT_EQ(miss, 0);
    const double len = std::sqrt(k * k * (x * x + y * y) + H * H);
    float normal[3], vx, vy;
    GetReplyShading(&r, normal, &vx, &vy);
    EXPECT_FLOAT_EQ(vx, float(k * x / len));
    EXPECT_FLOAT_EQ(vy, float(-k * y / len));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(normal[i], p[i]);
    EXPECT_EQ(r.place, kPlaceNoRegion);
}

// The power maps square or cube the plane before a Mercator or a
// stereographic map: the place PROJ puts at P is shown at the root of P
// (half the square's, or the cube's), scaled by the lens factor.
TEST(WorldMapProj, PowerMapsShowPROJsPlacesAtTheRoots) {
    for (float f : {0.8f, 1.3f})
        for (long mode = 65; mode <= 68; ++mode) {
            const bool mercator = mode >= 67, square = mode == 65 || mode == 67;
            const auto root = [square](std::complex<double> P) {
                return square ? std::sqrt(2.0 * P) : std::pow(P, 1.0 / 3.0);
            };
            ProjCase c{mercator ? "Mercator power" : "stereographic power",
                       mercator ? "+proj=merc +R=1" : "+proj=stere +lat_0=0 +R=1",
                       [&](double x, double y, float* o, unsigned char* m) {
                           // Mercator: the power times f² is the plane over
                           // 2π, south down; stereographic: 5f times the
                           // power is the plane, south down.
                           const std::complex<double> P =
                               mercator ? std::complex<double>(x, -y) / (2 * M_PI * f * f)
                                        : std::complex<double>(x, -y) / (5.0 * f);
                           const std::complex<double> z = root(P);
                           *m = 0;
                           DoMercAndHyper(o, mode, float(z.real()), float(z.imag()), f);
                       },
                       mercator ? 80.0 : 75.0, mercator ? 179.0 : 120.0, mercator ? 2e-5 : 1e-5};
            SCOPED_TRACE(testing::Message() << "mode " << mode << " f " << f);
            CheckAgainstProj(c);
        }
}

// The stereographic multiples: the output plane, scaled by f²/2, raised to
// the power 2 or 3 (1 for the plain view) is the stereographic plane about
// the view's centre, halved (PROJ's radius is 2 tan(c/2)), east to the right
// and north up. The power is taken about the output's downward axis, which
// it keeps, so that the view stays symmetric left to right: with z the
// scaled plane point (north up), the stereographic point is (i z)^k / i.
TEST(WorldMapProj, StereographicMultiplesArePowersOfPROJsPlane) {
    ProjForward stere("+proj=stere +lat_0=0 +R=1");
    ASSERT_TRUE(stere.ok());
    for (int power : {1, 2, 3})
        for (float f : {0.7f, 1.6f}) {
            double worst = 0;
            for (double x = -0.9; x <= 0.91; x += 0.15)
                for (double y = -0.6; y <= 0.61; y += 0.15) {
                    float p[3];
                    unsigned char outside = 1;
                    DoStereoMulti(&outside, p, x, y, 1.0 / power, f);
                    ASSERT_EQ(outside, 0);
                    const double d[3] = {p[0], p[1], p[2]};
                    double lon, lat, X, Y;
                    LonLatOf(d, &lon, &lat);
                    const std::complex<double> i(0.0, 1.0);
                    const std::complex<double> z =
                        std::pow(i * std::complex<double>(x, -y) * (0.5 * f * f), power) / i;
                    if (std::abs(z) > 30) continue;  // near the antipode a float direction says little
                    ASSERT_TRUE(stere(lon, lat, &X, &Y));
                    const double off = std::abs(std::complex<double>(X, Y) / 2.0 - z) / (1 + std::norm(z));
                    worst = std::max(worst, off);
                    EXPECT_LT(off, 2e-6) << power << " " << f << " " << x << " " << y;
                }
            std::printf("stereographic to the power %d, f %.1f: at most %.2g from PROJ's\n", power, f, worst);
        }
}

}  // namespace
