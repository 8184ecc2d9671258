// Lens, panorama, panel and disc-layout views through the dispatcher: every
// inside direction is a unit vector, the conformal views are conformal and
// the Lambert disc equal-area (numerical Jacobians), the edge cases of each
// family, the Panini view against its textbook formula and the multiview
// cells against PROJ's gnomonic projection.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <complex>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "polyhedra/polyhedron.h"
#include "projections/disc_layouts.h"
#include "projections/dispatcher.h"
#include "projections/gores.h"
#include "projections/lens_views.h"
#include "projections/panel_layouts.h"
#include "projections/panorama_views.h"
#include "projections/view_steps.h"
#include "tests/projections/proj_check.h"
#include "tests/projections/road_fixture.h"

namespace {

struct ViewSample {
    double d[3];
    unsigned char miss;
    long panel;
    int32_t place;
    int64_t face;
};

// A context for the views: aspect 1, so the centred and box planes both run
// -0.5..0.5 across the frame; lens of 90°.
struct ViewRig : RoadRig {
    MirrorTable mirrors{};
    explicit ViewRig(long mode, float fov = 90.0f) : RoadRig(mode, 1, 1.0f) {
        vort& c = *context;
        c.fieldOfView = fov;
        c.lensWidth = float(2.0 * std::tan(double(fov) * M_PI / 360.0));
        c.halfLensWidth = float(2.0 * std::tan(double(fov) * M_PI / 720.0));
        c.goreCount = mode == 37 ? 24.0f : (mode == 1044 ? 18.0f : (mode == 63 ? 8.0f : 12.0f));
        c.shapeFactor = 1.3f;
        if (mode == 73) binary_search_for_parameter_from_distance(c.ellipsoidTable, 0, 0.0f, c.shapeFactor);
        if (mode == 74) binary_search_for_parameter_from_distance(c.ellipsoidTable, 1, 0.0f, c.shapeFactor);
        JitterMirrorTable(&mirrors, 21);
        c.mirrorTable = &mirrors;
    }
    ViewSample at(double u, double v) {
        float p[3] = {0.0f, 0.0f, 1.0f};
        ViewSample s{};
        long region = -1;
        fcomplex plane{0.0, 0.0};
        TransformationReply r = MakeTemplateReply();
        TransformationReply* rp = &r;
        renderhinttype* h = &hints;
        vort* c = context.get();
        h->placeOverride = -1;
        handle_non_poly_projections(h, p, c, region, s.miss, plane, rp, float(u), float(v));
        for (int i = 0; i < 3; ++i) s.d[i] = p[i];
        s.panel = region;
        s.place = r.place;
        s.face = h->placeOverride;
        return s;
    }
};

constexpr long kBuiltModes[] = {2,  3,  4,  15, 16, 17, 18, 19, 20, 22, 23,  24,  36,  37,  38,  39,  40,  43,
                                48, 49, 50, 52, 53, 56, 57, 58, 59, 61, 63,  69,  73,  74,  82,  84,  85,  88,
                                89, 120, 135, 136, 159, 160, 171, 255, 297, 298, 899, 900, 1044, 100335};

TEST(Views, EveryInsideDirectionIsAUnitVector) {
    // Modes that see a direction everywhere in the frame.
    const std::vector<long> neverOutside = {15, 16, 17, 24, 52, 56, 57, 58, 82, 85, 135, 136, 297, 298, 899, 100335};
    for (long mode : kBuiltModes) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        ViewRig rig(mode);
        const bool always = std::find(neverOutside.begin(), neverOutside.end(), mode) != neverOutside.end();
        int inside = 0, total = 0;
        for (int j = 0; j <= 150; ++j)
            for (int i = 0; i <= 150; ++i) {
                const double u = -0.02 + 1.04 * i / 150.0, v = -0.02 + 1.04 * j / 150.0;
                const ViewSample s = rig.at(u, v);
                ++total;
                if (s.miss) {
                    EXPECT_FALSE(always) << u << " " << v;
                    continue;
                }
                ++inside;
                if (s.place == -21) continue;  // a region colour, no direction
                const double n = std::sqrt(s.d[0] * s.d[0] + s.d[1] * s.d[1] + s.d[2] * s.d[2]);
                ASSERT_TRUE(std::isfinite(n)) << u << " " << v;
                ASSERT_NEAR(n, 1.0, 2e-5) << u << " " << v;
            }
        EXPECT_GT(inside, total / 20) << "hardly anything inside the frame";
    }
}

// Numerical Jacobian of the view at (u, v): the derivatives of the direction
// along u and v. False where the view is not smooth there (a seam, a panel
// border, the rim): the central differences at h and 2h disagree.
bool Jacobian(ViewRig& rig, double u, double v, double du[3], double dv[3]) {
    constexpr double h = 1e-3;
    double e[4][3], e2[4][3];
    const double offsets[4][2] = {{h, 0}, {-h, 0}, {0, h}, {0, -h}};
    const ViewSample c = rig.at(u, v);
    if (c.miss) return false;
    for (int k = 0; k < 4; ++k) {
        const ViewSample a = rig.at(u + offsets[k][0], v + offsets[k][1]);
        const ViewSample b = rig.at(u + 2 * offsets[k][0], v + 2 * offsets[k][1]);
        if (a.miss || b.miss || a.place != c.place || b.place != c.place) return false;
        for (int i = 0; i < 3; ++i) e[k][i] = a.d[i], e2[k][i] = b.d[i];
    }
    double worst = 0.0, scale = 0.0;
    for (int i = 0; i < 3; ++i) {
        du[i] = (e[0][i] - e[1][i]) / (2 * h);
        dv[i] = (e[2][i] - e[3][i]) / (2 * h);
        const double du2 = (e2[0][i] - e2[1][i]) / (4 * h), dv2 = (e2[2][i] - e2[3][i]) / (4 * h);
        worst = std::max({worst, std::fabs(du2 - du[i]), std::fabs(dv2 - dv[i])});
        scale = std::max({scale, std::fabs(du[i]), std::fabs(dv[i])});
    }
    return worst <= 0.01 * scale + 1e-4;
}

double Length(const double a[3]) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }

TEST(Views, ConformalViewsKeepAnglesAndTheLambertDiscKeepsAreas) {
    for (long mode : {16L, 69L, 84L, 89L, 120L, 135L, 136L, 297L, 298L, 100335L, 900L}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        ViewRig rig(mode);
        if (mode == 120 || mode == 69 || mode == 84 || mode == 89) rig.context->inverseScale = 2.0;
        int checked = 0;
        for (int j = 1; j < 40; ++j)
            for (int i = 1; i < 40; ++i) {
                const double u = i / 40.0, v = j / 40.0;
                double du[3], dv[3];
                if (!Jacobian(rig, u, v, du, dv)) continue;
                const double a = Length(du), b = Length(dv);
                if (a < 1e-3 || b < 1e-3 || a > 1e3) continue;  // near a pole of the map
                ++checked;
                if (mode == 900) {
                    const double n[3] = {du[1] * dv[2] - du[2] * dv[1], du[2] * dv[0] - du[0] * dv[2],
                                         du[0] * dv[1] - du[1] * dv[0]};
                    EXPECT_NEAR(Length(n), 16.0, 0.032) << u << " " << v;
                } else {
                    EXPECT_NEAR(a / b, 1.0, 2e-3) << u << " " << v;
                    EXPECT_NEAR((du[0] * dv[0] + du[1] * dv[1] + du[2] * dv[2]) / (a * b), 0.0, 2e-3) << u << " " << v;
                }
            }
        EXPECT_GT(checked, 300);
    }
}

TEST(Views, LensEdgeCases) {
    ViewRig ball(2), lambert(900), zn(171), hyper(15), quasar(24);
    // Mirror ball: the rim is inside and sees -z; beyond it nothing.
    ViewSample s = ball.at(1.0, 0.5);
    EXPECT_EQ(s.miss, 0);
    EXPECT_NEAR(s.d[2], -1.0, 1e-6);
    EXPECT_EQ(ball.at(1.001, 0.5).miss, 1);
    EXPECT_NEAR(ball.at(0.5, 0.5).d[2], 1.0, 1e-7);
    // Lambert: the rim at radius 0.5 of the box, the antipode of the centre.
    s = lambert.at(0.5, 0.0);
    EXPECT_EQ(s.miss, 0);
    EXPECT_NEAR(s.d[2], -1.0, 1e-6);
    EXPECT_EQ(lambert.at(0.5, -0.001).miss, 1);
    EXPECT_EQ(lambert.at(0.86, 0.86).miss, 1);
    // Zenith and nadir in their 0.5-high band (frame 2:1): x = 0 belongs to
    // the zenith panel, y = ±0.25 is inside; the panels' centres look up and
    // down.
    ViewRig zenith(171);
    zenith.context->aspect = 0.5f;
    struct ZCase {
        double u, v;
        unsigned char miss;
        long panel;
        double dy;  // NaN: not checked
    } zcases[] = {{0.25, 0.5, 0, 1, 1.0}, {0.75, 0.5, 0, 2, -1.0}, {0.5, 0.5, 0, 1, NAN},
                  {0.25, 0.0, 0, 1, NAN}, {0.25, 1.0, 0, 1, NAN},  {0.25, 1.01, 1, -1, NAN},
                  {1.01, 0.5, 1, -1, NAN}};
    for (const ZCase& k : zcases) {
        const ViewSample z = zenith.at(k.u, k.v);
        EXPECT_EQ(z.miss, k.miss) << k.u << " " << k.v;
        EXPECT_EQ(z.panel, k.panel) << k.u << " " << k.v;
        if (k.miss) {
            EXPECT_EQ(z.place, kPlaceNoDirection);
        }
        if (!std::isnan(k.dy)) {
            EXPECT_NEAR(z.d[1], k.dy, 1e-6);
        }
    }
    // Hyperbolic and quasar: the centre looks along +z.
    EXPECT_NEAR(hyper.at(0.5, 0.5).d[2], 1.0, 1e-6);
    EXPECT_NEAR(quasar.at(0.5, 0.5).d[2], 1.0, 1e-6);
}

// The mirror ball seen from far away: the ray hitting the ball at radius r
// of its disc meets a surface tilted by asin r and leaves turned by twice
// that from the view axis, away from the centre. The disc's radius is the
// framing's: 2 S from the centre (cx, 0) of the frame.
TEST(Views, MirrorBallReflectsOffTheBall) {
    ViewRig ball(2);
    const vort& c = *ball.context;
    int checked = 0;
    for (double u = 0.02; u < 1.0; u += 0.06)
        for (double v = 0.02; v < 1.0; v += 0.06) {
            const double X = 2 * c.inverseScale * ((u - 0.5) - c.planeCentreX);
            const double Y = 2 * c.inverseScale * (v - 0.5) * c.aspect, r = std::hypot(X, Y);
            const ViewSample s = ball.at(u, v);
            ASSERT_EQ(s.miss, r > 1.0 ? 1 : 0) << u << " " << v;
            if (r > 1.0 || r == 0.0) continue;
            const double turn = 2 * std::asin(r);
            EXPECT_NEAR(s.d[2], std::cos(turn), 2e-6) << u << " " << v;
            EXPECT_NEAR(s.d[0], -X / r * std::sin(turn), 2e-6) << u << " " << v;
            EXPECT_NEAR(s.d[1], -Y / r * std::sin(turn), 2e-6) << u << " " << v;
            ++checked;
        }
    EXPECT_GT(checked, 150);
}

// The rectilinear lens against PROJ's gnomonic map about the view's centre:
// the narrower side of the frame spans the lens factor f, the wider side f
// times the ratio, and a lens shift slides the plane up without tilting it
// (the centre of the frame still looks at a point of the same plane).
TEST(Views, RectilinearIsPROJsGnomonic) {
    ProjForward gnom("+proj=gnom +R=1 +lat_0=0 +lon_0=0");
    ASSERT_TRUE(gnom.ok());
    const float f = float(2 * std::tan(100 * M_PI / 360));
    for (float a : {0.5f, 1.0f, 1.6f})
        for (float shift : {0.0f, 0.15f})
            for (double u = 0.0; u <= 1.0; u += 0.125)
                for (double v = 0.0; v <= 1.0; v += 0.125) {
                    float p[3];
                    DoGnomonic(p, float(u), float(v), f, shift, a);
                    const double d[3] = {p[0], p[1], p[2]};
                    EXPECT_NEAR(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), 1.0, 1e-6);
                    double lon, lat, x, y;
                    LonLatOf(d, &lon, &lat);
                    ASSERT_TRUE(gnom(lon, lat, &x, &y));
                    const double across = a <= 1 ? (u - 0.5) * f / a : (u - 0.5) * f;
                    const double up = a <= 1 ? (0.5 + shift - v) * f : (0.5 + shift - v) * f * a;
                    EXPECT_NEAR(x, across, 2e-5) << a << " " << shift << " " << u << " " << v;
                    EXPECT_NEAR(y, up, 2e-5) << a << " " << shift << " " << u << " " << v;
                }
}

TEST(Views, PanoramaEdgeCases) {
    // Omnimax: the disc is flattened below its centre.
    ViewRig omni(43);
    double X = 0.0, Y = 0.6;  // inside the unit disc, outside the ellipse
    EXPECT_EQ(omni.at(0.5 + X / 2, 0.5 + Y / 2 + 0.135).miss, 1);
    EXPECT_EQ(omni.at(0.5, 0.5 + 0.135 + 0.2).miss, 0);
    EXPECT_EQ(omni.at(0.5 + 0.45, 0.5 + 0.135 - 0.05).miss, 0);
    (void)X;
    // Goggles: a stretched longitude beyond 0..1 is outside.
    ViewRig goggles(23);
    EXPECT_EQ(goggles.at(0.5, 0.5).miss, 0);
    EXPECT_EQ(goggles.at(0.02, 0.5).miss, 1);
    // unFish on its vertical centre line: h = 0 and k = sin(3yg)/3.
    ViewRig unfish(88);
    const double g = unfish.context->halfLensWidth;
    for (double y : {-0.2, 0.1, 0.25}) {
        float e[3];
        EquiStep(e, 0.5f, float(0.5 + std::sin(3 * y * g) / 3));
        const ViewSample s = unfish.at(0.5, 0.5 + y);
        ASSERT_EQ(s.miss, 0);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(s.d[i], e[i], 1e-6);
    }
    ViewRig wideFish(88, 300.0f);
    const double gw = wideFish.context->halfLensWidth;
    const double yOut = 0.51 * M_PI / (3 * gw), yIn = 0.49 * M_PI / (3 * gw);
    EXPECT_EQ(wideFish.at(0.5, 0.5 + yOut).miss, 1);
    EXPECT_EQ(wideFish.at(0.5, 0.5 + yIn).miss, 0);
    // Up and down: v = 0.5 is the lower half (-9); above and below: the upper
    // half (-9), its lower half -7.
    ViewRig ud(298), ab(297);
    EXPECT_EQ(ud.at(0.5, 0.5).place, -9);
    EXPECT_EQ(ud.at(0.5, 0.49).place, kPlaceNoRegion);
    EXPECT_EQ(ab.at(0.5, 0.5).place, -9);
    EXPECT_EQ(ab.at(0.5, 0.51).place, kPlaceNoRegion);
    // Semicircle: on or below the line y = 0.5 nothing.
    ViewRig semi(120);
    semi.context->inverseScale = 2.0;  // frame of x ±1, y ±0.5 at aspect 0.5
    semi.context->aspect = 0.5f;
    EXPECT_EQ(semi.at(0.5, 1.0).miss, 1);
    EXPECT_EQ(semi.at(0.3, 1.2).miss, 1);
    EXPECT_EQ(semi.at(0.5, 0.9).miss, 0);
    // Triptych: t = 1/3 and 2/3 belong to the middle panel, whose centre
    // looks along +z; the side panels look 120° away.
    ViewRig trip(57);
    trip.context->lensWidth = 1.0f;  // t = u
    const ViewSample mid = trip.at(0.5, 0.5), left = trip.at(1.0 / 6, 0.5), right = trip.at(5.0 / 6, 0.5);
    EXPECT_NEAR(mid.d[2], 1.0, 1e-6);
    EXPECT_NEAR(left.d[2], -0.5, 1e-5);
    EXPECT_NEAR(right.d[2], -0.5, 1e-5);
    EXPECT_NEAR(left.d[0], -right.d[0], 1e-5);
    for (double t : {1.0 / 3, 2.0 / 3}) {
        const ViewSample b = trip.at(t, 0.5);
        EXPECT_NEAR(std::atan(std::fabs(b.d[0] / b.d[2])), M_PI / 3, 1e-4) << "60° off the middle panel's axis";
        EXPECT_GT(b.d[2], 0.0);
    }
    // Three cylinders: the centre is inside whatever the tests say.
    ViewRig three(160);
    EXPECT_EQ(three.at(0.5, 0.5).miss, 0);
}

TEST(Views, PaniniFollowsTheTextbookFormula) {
    // Panini with d = 1: a direction of longitude λ on the cylinder and
    // elevation φ lands at (2 tan(λ/2), 2 tan φ / (1 + cos λ)) of the plane
    // that the lens factor scales.
    ViewRig panini(255, 120.0f);
    const double f = panini.context->lensWidth;
    for (double u = 0.05; u < 1.0; u += 0.1)
        for (double v = 0.05; v < 1.0; v += 0.1) {
            const ViewSample s = panini.at(u, v);
            ASSERT_EQ(s.miss, 0);
            const double lambda = std::atan2(s.d[0], s.d[2]);
            const double tanPhi = -s.d[1] / std::hypot(s.d[0], s.d[2]);
            EXPECT_NEAR(2 * std::tan(lambda / 2), -(u - 0.5) * f, 1e-5);
            EXPECT_NEAR(2 * tanPhi / (1 + std::cos(lambda)), (v - 0.5) * f, 1e-5);
        }
}

// The orthographic hemisphere against PROJ's orthographic map of the unit
// sphere: the box position is half the map's, its y downwards. Beyond the
// rim of radius 0.5 nothing, the third component left as it was.
TEST(Views, OrthosphereIsPROJsOrthographic) {
    ProjForward ortho("+proj=ortho +R=1 +lat_0=0 +lon_0=0");
    ASSERT_TRUE(ortho.ok());
    int checked = 0;
    for (double latD = -85; latD <= 85; latD += 10)
        for (double lonD = -85; lonD <= 85; lonD += 10) {
            const double lon = lonD * M_PI / 180, lat = latD * M_PI / 180;
            double x, y;
            ASSERT_TRUE(ortho(lon, lat, &x, &y));
            float d[3] = {7, 7, 7};
            unsigned char outside = 1;
            TransformationReply reply{};
            DoOrthosphere(&outside, d, &reply, x / 2, -y / 2);
            ASSERT_EQ(outside, 0) << lonD << " " << latD;
            double want[3];
            DirectionOfLonLatD(lon, lat, want);
            // The depth is the square root of a single-precision difference:
            // its square is as good as the other two, itself not near the rim.
            EXPECT_NEAR(d[0], want[0], 2e-7) << lonD << " " << latD;
            EXPECT_NEAR(d[1], want[1], 2e-7) << lonD << " " << latD;
            EXPECT_NEAR(double(d[2]) * d[2], want[2] * want[2], 4e-7) << lonD << " " << latD;
            for (int k = 0; k < 3; ++k) EXPECT_EQ(reply.surfaceNormal[k], d[k]);
            ++checked;
        }
    EXPECT_EQ(checked, 18 * 18);
    struct Rim {
        double X, Y;
        unsigned char outside;
    } rims[] = {{0.5, 0.0, 0}, {0.0, -0.5, 0}, {0.3, -0.3, 0}, {0.5001, 0.0, 1}, {0.36, 0.36, 1}};
    for (const Rim& r : rims) {
        float d[3] = {7, 7, 7};
        unsigned char outside = 2;
        TransformationReply reply{};
        DoOrthosphere(&outside, d, &reply, r.X, r.Y);
        EXPECT_EQ(outside, r.outside) << r.X << " " << r.Y;
        EXPECT_FLOAT_EQ(d[0], float(-2 * r.X));
        EXPECT_FLOAT_EQ(d[1], float(-2 * r.Y));
        if (r.outside)
            EXPECT_EQ(d[2], 7.0f);
        else
            EXPECT_NEAR(d[2], std::sqrt(std::fmax(1 - 4 * r.X * r.X - 4 * r.Y * r.Y, 0.0)), 1e-6);
    }
}

TEST(Views, GoreEdgeCases) {
    // Between two gores nothing; gores count from 1; "gores 6 of 12" keeps
    // gores 3 to 8 and "gores 3 of 12" gores 5 to 7, half a gore shifted.
    ViewRig twelve(36);
    const ViewSample first = twelve.at(1.0 / 24, 0.5);
    EXPECT_EQ(first.miss, 0);
    EXPECT_EQ(first.place, 1);
    EXPECT_EQ(first.panel, 1);
    EXPECT_EQ(twelve.at(1.0 / 12 - 0.001, 0.2).miss, 1);  // the gap near the poles
    EXPECT_EQ(twelve.at(23.0 / 24, 0.5).place, 12);
    // The middle row: A = 0 gives 5e-5, just south of the equator.
    EXPECT_NEAR(PolyconicLatitude(0.1, 0.0), 5e-5, 0.0);
    ViewRig six(53), three(61);
    std::vector<int> sixGores, threeGores;
    for (int i = 0; i < 200; ++i) {
        const double u = (i + 0.5) / 200;
        const ViewSample a = six.at(u, 0.5), b = three.at(u, 0.5);
        if (!a.miss && (sixGores.empty() || sixGores.back() != a.place)) sixGores.push_back(a.place);
        if (!b.miss && (threeGores.empty() || threeGores.back() != b.place)) threeGores.push_back(b.place);
    }
    EXPECT_EQ(sixGores, (std::vector<int>{4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(threeGores, (std::vector<int>{6, 7, 8}));
    // Near the poles Newton's step may find no latitude: outside, never NaN.
    ViewRig many(37);
    for (double v = 0.0; v <= 0.02; v += 0.0005)
        for (double u = 0.0; u <= 1.0; u += 0.01) {
            const ViewSample s = many.at(u, v);
            if (!s.miss) {
                ASSERT_TRUE(std::isfinite(s.d[0] + s.d[1] + s.d[2]));
            }
        }
}

TEST(Views, DiscLayoutEdgeCases) {
    // Stars: rho = 0.4 is the hub (any angle inside), rho = 1 outside.
    ViewRig star(48);
    const double y0 = 0.096;  // the star's centre, (2y - 0.192 = 0)
    for (double a : {0.3, 1.0, 2.0}) {
        const double x = 0.2 * std::sin(a), y = y0 + 0.2 * std::cos(a);
        EXPECT_EQ(star.at(0.5 + x, 0.5 + y).miss, 0) << a;
    }
    EXPECT_EQ(star.at(0.5, 0.5 + y0 - 0.5).miss, 1);    // the tip of arm 0, rho = 1
    EXPECT_EQ(star.at(0.5, 0.5 + y0 - 0.49).miss, 0);   // just inside it
    EXPECT_EQ(star.at(0.5 + 0.24, 0.5 + y0 - 0.3).miss, 1);  // between two arms
    // Annulus: θ = 0 nothing at all, θ = 180 the full disc.
    ViewRig closed(59, 0.0f), open(59, 180.0f);
    for (double r : {0.0, 0.2, 0.45}) {
        EXPECT_EQ(closed.at(0.5 + r, 0.5).miss, 1);
        EXPECT_EQ(open.at(0.5 + r, 0.5).miss, 0);
    }
    // Loop: beyond the inner circle inside, with the region colour -21.
    ViewRig loop(39);
    const ViewSample inner = loop.at(0.5, 0.5 - 0.25);  // the circle X² + Y² + Y < 0
    EXPECT_EQ(inner.miss, 0);
    EXPECT_EQ(inner.place, -21);
    EXPECT_EQ(loop.at(0.5 + 0.3, 0.5 - 0.2).place, kPlaceNoRegion);
    EXPECT_EQ(loop.at(0.99, 0.99).miss, 1);
    // Polar (azimuthal equidistant): the rim sees -z.
    ViewRig polar(3);
    EXPECT_NEAR(polar.at(1.0, 0.5).d[2], -1.0, 1e-6);
}

TEST(Views, KaleidoscopeFollowsItsSeed) {
    MirrorTable fresh{}, again{}, other{};
    EXPECT_EQ(fresh.drawn, 0);
    JitterMirrorTable(&fresh, 21);  // a cleared table is drawn
    EXPECT_EQ(fresh.drawn, 1);
    bool anyNonZero = false;
    for (int i = 0; i < kMirrorCount; ++i)
        for (int k = 0; k < 2; ++k) {
            anyNonZero |= fresh.a[i][k] != 0.0;
            EXPECT_GE(fresh.a[i][k], -6.4);
            EXPECT_LE(fresh.b[i][k], 6.3875);
        }
    EXPECT_TRUE(anyNonZero);
    JitterMirrorTable(&again, 21);
    JitterMirrorTable(&other, 22);
    EXPECT_EQ(std::memcmp(fresh.a, again.a, sizeof fresh.a), 0);
    EXPECT_EQ(std::memcmp(fresh.b, again.b, sizeof fresh.b), 0);
    EXPECT_NE(std::memcmp(fresh.a, other.a, sizeof fresh.a), 0);
    // Drawn for 22, back to 21: the first kaleidoscope again.
    JitterMirrorTable(&other, 21);
    EXPECT_EQ(std::memcmp(fresh.a, other.a, sizeof fresh.a), 0);
    // Every coordinate is (k - 512) / 80 for a ten-bit k.
    for (int i = 0; i < kMirrorCount; ++i)
        for (const double c : {fresh.a[i][0], fresh.a[i][1], fresh.b[i][0], fresh.b[i][1]}) {
            const double k = c * 80.0 + 512.0;
            EXPECT_EQ(k, std::round(k)) << i;
            EXPECT_GE(k, 0.0);
            EXPECT_LE(k, 1023.0);
        }
    // One mirror along the x axis from (0, 0) to (1, 0): a point below it
    // (its reflecting side) is folded to the point above, which stays; both
    // read the tenth of their position, (0.05, 0.2).
    MirrorTable one{};
    one.drawn = 1;
    one.b[0][0] = 1.0;
    for (const double y : {-2.0, 2.0}) {
        float q[3], e[3];
        unsigned char outside = 1;
        TransformationReply reply = MakeTemplateReply();
        DoMirrors(q, &outside, &reply, &one, 0.5, y);
        EquiStep(e, 0.05f, 0.2f);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(q[i], e[i], 1e-6f) << y;
        EXPECT_EQ(outside, 0);
        EXPECT_EQ(reply.place, kPlaceNoRegion);
    }
    // A mirror whose ends coincide reflects nothing (no 0/0).
    MirrorTable degenerate{};
    degenerate.drawn = 1;
    float p[3];
    unsigned char miss = 1;
    TransformationReply r = MakeTemplateReply();
    DoMirrors(p, &miss, &r, &degenerate, 1.5, -2.0);
    EXPECT_EQ(miss, 0);
    float e[3];
    EquiStep(e, 0.15f, -0.2f);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(p[i], e[i]);
}

// The multiview cells on a cube's record: each cell is a rectilinear view
// centred on its face; PROJ's gnomonic projection about that face's centre
// sees a square grid of the field of view.
TEST(Views, MultiviewCellsAreGnomonicAboutTheirFaces) {
    auto cube = std::make_unique<polyhedron>();
    const triplex normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    cube->faceCount3D = 5;  // one cell of the 3 x 2 grid stays empty
    for (int k = 0; k < 6; ++k) cube->face3D[k].normal = normals[k];
    ViewRig rig(75);
    vort* c = rig.context.get();
    c->viewColumns = 3;
    c->viewRows = 2;
    const double f = c->lensWidth;
    auto sample = [&](double X, double Y, ViewSample* s) {
        float p[3] = {0, 0, 1};
        TransformationReply r = MakeTemplateReply();
        DoMultiviews(c, cube.get(), &s->miss, p, &s->panel, &r, X, Y);
        for (int i = 0; i < 3; ++i) s->d[i] = p[i];
        s->place = r.place;
    };
    for (int cell = 0; cell < 5; ++cell) {
        SCOPED_TRACE(testing::Message() << "cell " << cell);
        const int i = cell / 2, j = cell % 2;
        const double cx = i + 0.5 - 1.5, cy = j + 0.5 - 1.0;
        ViewSample centre{};
        sample(cx, cy, &centre);
        ASSERT_EQ(centre.miss, 0);
        EXPECT_EQ(centre.panel, cell);
        EXPECT_EQ(centre.place, cell);
        const triplex& n = normals[cell];
        EXPECT_NEAR(centre.d[0], n.x, 1e-6);
        EXPECT_NEAR(centre.d[1], n.y, 1e-6);
        EXPECT_NEAR(centre.d[2], n.z, 1e-6);
        double lon0, lat0;
        LonLatOf(centre.d, &lon0, &lat0);
        char def[160];
        std::snprintf(def, sizeof def, "+proj=gnom +R=1 +lat_0=%.17g +lon_0=%.17g", lat0 * 180 / M_PI,
                      lon0 * 180 / M_PI);
        ProjForward gnom(def);
        ASSERT_TRUE(gnom.ok());
        // The cell's offsets (a, 0), (0, a), (a, a) become plane vectors of
        // length f·a at right angles, and the diagonal is their sum.
        const double a = 0.3;
        double P[3][2];
        const double offsets[3][2] = {{a, 0}, {0, a}, {a, a}};
        for (int k = 0; k < 3; ++k) {
            ViewSample s{};
            sample(cx + offsets[k][0], cy + offsets[k][1], &s);
            ASSERT_EQ(s.miss, 0);
            double lon, lat;
            LonLatOf(s.d, &lon, &lat);
            ASSERT_TRUE(gnom(lon, lat, &P[k][0], &P[k][1]));
        }
        EXPECT_NEAR(std::hypot(P[0][0], P[0][1]), f * a, 1e-5);
        EXPECT_NEAR(std::hypot(P[1][0], P[1][1]), f * a, 1e-5);
        EXPECT_NEAR(P[0][0] * P[1][0] + P[0][1] * P[1][1], 0.0, 1e-5);
        EXPECT_NEAR(P[2][0], P[0][0] + P[1][0], 1e-5);
        EXPECT_NEAR(P[2][1], P[0][1] + P[1][1], 1e-5);
    }
    // Cell borders belong to the cell to the right or below; the outer frame
    // and the cell beyond the last face are outside.
    ViewSample s{};
    sample(-0.5, -0.25, &s);
    EXPECT_EQ(s.panel, 2);
    sample(-1.0, 0.0, &s);
    EXPECT_EQ(s.panel, 1);
    sample(-1.5, -0.5, &s);
    EXPECT_EQ(s.miss, 1);
    sample(1.5, 0.5, &s);
    EXPECT_EQ(s.miss, 1);
    sample(1.0, 0.5, &s);  // cell 5: the solid has five faces
    EXPECT_EQ(s.miss, 1);
    EXPECT_EQ(s.panel, -1);
}

// The panorama lenses and the rows of panels against their formulas, worked
// here in double precision from the framed position (x, y) = (S((u - 0.5) -
// cx), S(v - 0.5)a), the box position or the raw one, of a frame that is
// neither square nor centred: the polar step R(p, q, V)
// looks at the angle πV from +z with the azimuth of -(p, q), the
// equirectangular step E(U, V) at longitude 2π(U - 1/2) and latitude
// -π(V - 1/2), the lift L the inverse stereographic projection. Each case
// answers false where its lens sees nothing.
namespace lens {

using Dir = std::array<double, 3>;

Dir Polar(double p, double q, double V) {
    const double r = std::hypot(p, q), s = std::fabs(std::sin(M_PI * V));
    return {-p / r * s, -q / r * s, std::cos(M_PI * V)};
}
Dir Equi(double U, double V) {
    const double y = -std::sin(M_PI * (V - 0.5)), c = std::sqrt(1.0 - y * y);
    return {std::sin(2 * M_PI * (U - 0.5)) * c, y, std::cos(2 * M_PI * (U - 0.5)) * c};
}
Dir Lift(double X, double Y) {
    const double s = X * X + Y * Y;
    return {-2 * X / (1 + s), -2 * Y / (1 + s), (1 - s) / (1 + s)};
}
Dir Unit(Dir d) {
    const double m = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    return {d[0] / m, d[1] / m, d[2] / m};
}

struct Frame {
    double S, cx, a, f, g, fov, cy = 0.0, H = 1.0;
    double x(double u) const { return S * ((u - 0.5) - cx); }
    double y(double v) const { return S * (v - 0.5) * a; }
    // The box plane.
    double Xb(double u) const { return (u - 0.5) * S + cx; }
    double Yb(double v) const { return (v - 0.5) * H * S + cy; }
    // The rectilinear ray of the raw position (a <= 1 here).
    Dir Ray(double u, double v, double qSign) const { return Unit({-(u - 0.5) / a * f, qSign * (v - 0.5) * f, 1.0}); }
    double HyperbolicFraction(double u, double v) const { return 1 - 1 / (1 + 2 * f * std::hypot(x(u), y(v))); }
};

bool Hyperbolic(const Frame& F, double u, double v, Dir* d, int32_t*) {
    *d = Polar(F.x(u), F.y(v), F.HyperbolicFraction(u, v));
    return true;
}
bool Quasar(const Frame& F, double u, double v, Dir* d, int32_t*) {
    *d = Polar(F.x(u), F.y(v), std::pow(2 * std::hypot(F.x(u), F.y(v)), 0.25));
    return true;
}
bool Omnimax(const Frame& F, double u, double v, Dir* d, int32_t*) {
    const double X = 2 * F.x(u), Y = 2 * (F.y(v) - 0.135), rho = std::hypot(X, Y);
    if (rho > 1 || (Y > 0 && (Y / 0.46) * (Y / 0.46) + X * X > 1)) return false;
    *d = Polar(F.x(u), F.y(v) - 0.135, (1.411269 * rho - 0.094389 * std::pow(rho, 3) + 0.25674 * std::pow(rho, 5)) * 2 / M_PI);
    return true;
}
bool Goggles(const Frame& F, double u, double v, Dir* d, int32_t*) {
    const double x = F.x(u), Y = 2 * F.y(v) / 1.4;
    const Dir D = Polar(x, Y, 1 - 1 / (1 + 2.7 * std::hypot(2 * x, 2 * Y)));
    const double U = ((std::atan2(D[0], D[2]) + M_PI) / (2 * M_PI) - 0.5) * 1.4 + 0.5;
    if (U < 0 || U > 1) return false;
    *d = Equi(U, std::acos(D[1]) / M_PI);
    return true;
}
bool Oculus(const Frame& F, double u, double v, Dir* d, int32_t*) {
    const double gamma = std::acos(F.Ray(u, v, +1)[2]) / M_PI, h = F.HyperbolicFraction(u, v);
    *d = Polar(F.x(u), F.y(v), gamma + std::hypot(u - 0.5, v - 0.5) * (h - gamma));
    return true;
}
bool Swoop(const Frame& F, double u, double v, Dir* d, int32_t*) {
    const Dir H = Polar(F.x(u), F.y(v), F.HyperbolicFraction(u, v)), G = F.Ray(u, v, -1);
    const double w = 4 * (u - 0.5) * (u - 0.5);
    *d = Unit({G[0] + w * (H[0] - G[0]), G[1] + w * (H[1] - G[1]), G[2] + w * (H[2] - G[2])});
    return true;
}
bool UnFish(const Frame& F, double u, double v, Dir* d, int32_t*) {
    const double t = F.x(u) * F.g, phi = 3 * F.y(v) * F.g;
    if (std::fabs(phi) > M_PI / 2) return false;
    double k = std::sin(phi) / 3, h = 0;
    if (t != 0) k *= std::atan(2.1 * t) / (2.1 * t), h = t / 2 * std::atan(1.55 * t) / (1.55 * t);
    if (std::fabs(h) > 0.5 || std::fabs(k) > 0.5) return false;
    *d = Equi(0.5 - h, 0.5 + k);
    return true;
}
bool Wetch(const Frame& F, double u, double v, Dir* d, int32_t*) {
    const double yf = F.y(v) * F.f;
    if (std::fabs(yf) > 0.5) return false;
    const double X = 2 * (u - 0.5), e = 1 - 1 / (1 + F.f * std::fabs(X));
    *d = Equi(X < 0 ? 0.5 + e / (3 * F.a) : 0.5 - e / (3 * F.a), 0.5 + yf);
    return true;
}
bool UpAndDown(const Frame& F, double u, double v, Dir* d, int32_t* place) {
    const double k = 0.5 * F.f * F.f, Px = k * F.x(u), Py = k * F.y(v), s = Px * Px + Py * Py;
    const double w = 2 * Py / (1 + s), z = (1 - s) / (1 + s), d0 = -2 * Px / (1 + s);
    *d = v < 0.5 ? Dir{d0, -z, -w} : Dir{d0, z, w};
    *place = v < 0.5 ? -7 : -9;
    return true;
}
bool AboveAndBelow(const Frame& F, double u, double v, Dir* d, int32_t* place) {
    const bool lower = v > 0.5;
    const double k = 0.5 * F.f * F.f * F.S;
    const double X = k * ((u - 0.5) - F.cx), Y = k * (v - (lower ? 0.75 : 0.25)) * F.a, s = X * X + Y * Y;
    const double w = 2 * Y / (1 + s), z = (1 - s) / (1 + s), b = (lower ? 0.5 : -0.5) * F.fov * M_PI / 180;
    *d = {-2 * X / (1 + s), z * std::sin(b) - w * std::cos(b), z * std::cos(b) + w * std::sin(b)};
    *place = lower ? -7 : -9;
    return true;
}
bool Logarithmic(const Frame& F, double u, double v, Dir* d, int32_t*) {
    const std::complex<double> P = std::exp(0.5 * F.f * F.f * std::complex<double>(F.x(u), F.y(v)));
    *d = Lift(P.real(), P.imag());
    return true;
}
bool ZenithNadir(const Frame& F, double u, double v, Dir* d, int32_t* place) {
    const double x = F.x(u), y = F.y(v);
    if (y < -0.25 || y > 0.25 || x < -0.5 || x > 0.5) return false;
    const bool zenith = x <= 0;
    const double X = zenith ? -4 * (x + 0.25) : -4 * (x - 0.25), Y = -4 * y, n = 1 / std::sqrt(X * X + Y * Y + 1);
    *d = zenith ? Dir{X * n, n, -Y * n} : Dir{X * n, -n, Y * n};
    *place = zenith ? 1 : 2;
    return true;
}

// The panel layouts of the same frame.
bool Cylindrical(const Frame& F, double u, double v, Dir* d, int32_t*) {
    const double k = std::min(F.a, 1.0), psi = 2 * M_PI * k * F.Xb(u);
    *d = Unit({-std::sin(psi), -8 * k * F.Yb(v), std::cos(psi)});
    return true;
}
// A row of panels: n of them, each 1/n of the width wide and `degrees` of
// view; the ones beside the middle (triptych) or the first (tetraptych)
// turned about the vertical axis by their place in the row.
Dir Panel(const Frame& F, double u, double v, int k, double centre, double scale, double turns) {
    const double t = (u - 0.5) * F.f + 0.5, w = (v - 0.5) * F.f * F.a;
    const Dir d = Unit({-scale * (t - centre), -scale * w, 1.0});
    if (k == 0) return d;
    return Equi((std::atan2(d[0], d[2]) + M_PI) / (2 * M_PI) - turns, std::acos(d[1]) / M_PI);
}
bool Triptych(const Frame& F, double u, double v, Dir* d, int32_t*) {
    const double t = (u - 0.5) * F.f + 0.5;
    const int k = t < 1.0 / 3 ? -1 : (t > 2.0 / 3 ? 1 : 0);
    // A third of the width spans 120°: 6 tan 60° = 6√3.
    *d = Panel(F, u, v, k, 0.5 + k / 3.0, 6 * std::sqrt(3.0), k / 3.0);
    return true;
}
bool Tetraptych(const Frame& F, double u, double v, Dir* d, int32_t*) {
    const double t = (u - 0.5) * F.f + 0.5;
    const int k = t > 0.75 ? 3 : (t > 0.5 ? 2 : (t > 0.25 ? 1 : 0));
    // A quarter of the width spans 90°: 8 tan 45° = 8.
    *d = Panel(F, u, v, k, 0.25 * k + 0.125, 8.0, k / 4.0);
    return true;
}

}  // namespace lens

TEST(Views, PanoramaLensesAndPanelRowsFollowTheirFormulas) {
    using Expect = bool (*)(const lens::Frame&, double, double, lens::Dir*, int32_t*);
    const struct {
        long mode;
        Expect expect;
    } cases[] = {{15, lens::Hyperbolic}, {24, lens::Quasar},   {43, lens::Omnimax},     {23, lens::Goggles},
                 {56, lens::Oculus},     {52, lens::Swoop},    {88, lens::UnFish},      {18, lens::Wetch},
                 {298, lens::UpAndDown}, {297, lens::AboveAndBelow}, {100335, lens::Logarithmic},
                 {171, lens::ZenithNadir}, {17, lens::Cylindrical}, {57, lens::Triptych},
                 {58, lens::Tetraptych}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << k.mode);
        ViewRig rig(k.mode, 100.0f);
        vort& c = *rig.context;
        c.aspect = 0.75f;
        c.inverseScale = 1.3;
        c.planeCentreX = 0.05;
        c.planeCentreY = -0.03;
        c.boxHeight = 0.75;
        const lens::Frame F{c.inverseScale,          c.planeCentreX,       double(c.aspect), double(c.lensWidth),
                            double(c.halfLensWidth), double(c.fieldOfView), c.planeCentreY,  c.boxHeight};
        int inside = 0, outside = 0;
        for (int j = 0; j <= 40; ++j)
            for (int i = 0; i <= 40; ++i) {
                // Off the frame's middle lines, where the polar step's azimuth
                // and the halves' choice are not defined.
                const double u = (i + 0.25) / 40.0, v = (j + 0.375) / 40.0;
                lens::Dir want{};
                int32_t place = kPlaceNoRegion;
                const bool in = k.expect(F, u, v, &want, &place);
                const ViewSample s = rig.at(u, v);
                if (!in) {
                    EXPECT_EQ(s.miss, 1) << u << " " << v;
                    ++outside;
                    continue;
                }
                ++inside;
                ASSERT_EQ(s.miss, 0) << u << " " << v;
                // Next to a pole of the view axis the lenses take sin(πV) as
                // the single-precision root of 1 - cos²(πV): good to 1e-3 there.
                const double tolerance = std::fabs(want[2]) > 0.9999 ? 1e-3 : 2e-5;
                for (int e = 0; e < 3; ++e)
                    EXPECT_NEAR(s.d[e], want[e], tolerance) << u << " " << v << " component " << e;
                if (k.mode == 298 || k.mode == 297 || k.mode == 171) {
                    EXPECT_EQ(s.place, place) << u << " " << v;
                }
            }
        EXPECT_GT(inside, 100);
        if (k.mode == 43 || k.mode == 23 || k.mode == 18 || k.mode == 171) {
            EXPECT_GT(outside, 20) << "the lens's edge is not in the frame";
        }
    }
}

}  // namespace

namespace {

// The crossed cylinders read back: a sample on a cylinder lies where that
// cylinder's map puts it, so its direction gives back the box position. Two
// cylinders, turned an eighth: undone, face 1 is (-sin a, -b, cos a) and face
// 2 (-a, -sin b, cos b) up to length, with (a, b) the position turned by
// -45°. Three cylinders: face 1 is (-sin X, -Y, cos X); face 2 is (-X, -sin Y,
// cos Y), or (X - π, -sin Y, -cos Y) past the half turn; face 3 is (-cos Y,
// -sin Y, π/2 - X) or (cos Y, -sin Y, π/2 + X), all up to length.
TEST(Views, CrossedCylindersGiveBackTheirPosition) {
    const double c = 0.7071067812908092, s = 0.7071067810822859;
    int onFace[4] = {0, 0, 0, 0};
    for (double X = -3.3; X <= 3.3; X += 0.0917)
        for (double Y = -2.1; Y <= 2.1; Y += 0.0731) {
            float p[3];
            int64_t face = 0;
            unsigned char miss = 0;
            DoTwoCylinders(&miss, p, &face, X, Y);
            if (!miss) {
                ++onFace[face];
                const double a = X * c + Y * s, b = -X * s + Y * c;
                // Undo the eighth turn about z.
                const double q0 = p[0] * c + p[1] * s, q1 = -p[0] * s + p[1] * c, q2 = p[2];
                if (face == 1) {
                    EXPECT_NEAR(std::atan2(-q0, q2), a, 2e-5) << X << " " << Y;
                    EXPECT_NEAR(-q1 / std::hypot(q0, q2), b, 2e-5 * (1 + b * b)) << X << " " << Y;
                } else {
                    ASSERT_EQ(face, 2);
                    EXPECT_NEAR(std::atan2(-q1, q2), b, 2e-5) << X << " " << Y;
                    EXPECT_NEAR(-q0 / std::hypot(q1, q2), a, 2e-5 * (1 + a * a)) << X << " " << Y;
                }
            }
            face = 0;
            miss = 0;
            DoThreeCylinders(&miss, p, &face, X, Y);
            if (miss || std::hypot(X, Y) < 0.02) continue;
            ++onFace[face == 3 ? 3 : 0];
            const double x = p[0], y = p[1], z = p[2];
            if (face == 1) {
                EXPECT_NEAR(std::atan2(-x, z), X, 3e-5) << X << " " << Y;
                EXPECT_NEAR(-y / std::hypot(x, z), Y, 3e-5 * (1 + Y * Y)) << X << " " << Y;
            } else if (face == 2) {
                // Either half of the cylinder about x: the sign of z tells.
                const double yy = std::atan2(-y, std::fabs(z));
                EXPECT_NEAR(yy, Y, 3e-5) << X << " " << Y;
                const double along = x / std::hypot(y, z);
                EXPECT_NEAR(z > 0 ? -along : along + 3.141592653, X, 3e-5 * (1 + X * X)) << X << " " << Y;
            } else {
                ASSERT_EQ(face, 3);
                EXPECT_NEAR(std::atan2(-y, std::fabs(x)), Y, 3e-5) << X << " " << Y;
                const double along = z / std::hypot(x, y);
                EXPECT_NEAR(x < 0 ? 0.5 * M_PI - along : along - 0.5 * M_PI, X, 3e-5 * (1 + X * X)) << X << " " << Y;
            }
        }
    EXPECT_GT(onFace[1], 100);
    EXPECT_GT(onFace[2], 100);
    EXPECT_GT(onFace[3], 50);
}

}  // namespace
