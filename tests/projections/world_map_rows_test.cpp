// The dispatcher's world-map rows hand each projection exactly the plane
// convention and constants of its row: checked against direct calls at a few
// positions, with a plane centre and scale that are not trivial.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "projections/caches.h"
#include "projections/dispatcher.h"
#include "projections/gores.h"
#include "projections/interrupted_maps.h"
#include "projections/power_maps.h"
#include "projections/square_world_maps.h"
#include "projections/stereographic.h"
#include "projections/world_map_projections.h"
#include "projections/world_maps.h"
#include "tests/projections/road_fixture.h"

namespace {

// The result of one direct call, a direction p and a miss flag, kept so it can be compared with
// what the dispatcher writes for the same sample.
struct Direct {
    float p[3];
    unsigned char miss;
};

// The plane values of the row conventions.
struct Plane {
    // Filled once per sample in the loop below: X, Y, Xb and Yb come from OutputPlaneOf, Cy is the
    // context's plane centre y, S its inverse scale, A its aspect, and u and v the sample
    // position. Each row reads only the fields its projection needs.
    double X, Y, Cy, Xb, Yb, S, A, u, v;
};

using Call = std::function<Direct(const Plane&, vort*)>;

// One row pairs a dispatcher mode number with the direct call that mode is expected to reproduce.
struct Row {
    long mode;
    Call call;
};

// D starts from the same values the dispatcher call starts from, p = {0, 0, 1} and miss = 0. A
// projection that leaves p or miss untouched therefore still compares equal.
Direct D(std::function<void(float*, unsigned char*)> f) {
    Direct d{{0, 0, 1}, 0};
    f(d.p, &d.miss);
    return d;
}

TEST(WorldMapRows, EachRowPassesItsArguments) {
    ProjectionCacheStore* store = NewProjectionCacheStore();
    // Both prefills must succeed, so that peirce and cube below are usable. Rows 91, 99 and 118
    // read peirce, and rows 83 and 87 read cube.
    ASSERT_TRUE(PrefillProjectionCachesForMode(store, 90));
    ASSERT_TRUE(PrefillProjectionCachesForMode(store, 83));
    PyramidDescriptor* peirce = ProjectionCache(store, kCacheTagPeirce);
    PyramidDescriptor* cube = ProjectionCache(store, kCacheTagSphereCube);
    const double k4 = 5.656854249492384;
    // One reply shared by every row that takes a TransformationReply pointer; it lives across all
    // samples and rows.
    TransformationReply scratch = MakeTemplateReply();
    const Row rows[] = {
        {11, [&](const Plane& q, vort*) { return D([&](float* p, unsigned char* m) { DoHammer(m, p, k4 * q.X, k4 * q.Y); }); }},
        {12, [&](const Plane& q, vort*) { return D([&](float* p, unsigned char* m) { DoWerner(m, p, q.X, q.Y); }); }},
        {13, [&](const Plane& q, vort*) { return D([&](float* p, unsigned char* m) { TotalSinusoidal(p, m, q.X, q.Y, -M_PI, M_PI, 0); }); }},
        {35, [&](const Plane& q, vort*) { return D([&](float* p, unsigned char* m) { TotalWinkel(p, m, q.X, q.Y); }); }},
        {46, [&](const Plane& q, vort*) { return D([&](float* p, unsigned char* m) { TotalMollweide(p, m, nullptr, k4 * q.X, k4 * q.Y, -M_PI, M_PI, 0); }); }},
        {67, [&](const Plane& q, vort* c) { return D([&](float* p, unsigned char*) { DoMercAndHyper(p, 67, float(q.X), float(q.Y), c->lensWidth); }); }},
        {80, [&](const Plane& q, vort* c) { return D([&](float* p, unsigned char* m) { *m = 1; TotalRobinson(p, m, c->ellipsoidTable, q.X, q.Y, -M_PI, M_PI, 0); }); }},
        {83, [&](const Plane& q, vort*) { return D([&](float* p, unsigned char* m) { GetThornView(4, 4, p, m, cube, 0, 1, float(q.Xb), float(q.Yb)); }); }},
        {87, [&](const Plane& q, vort*) { return D([&](float* p, unsigned char* m) { GetThornView(4, 4, p, m, cube, 1, 1, float(q.Xb), float(q.Yb)); }); }},
        {91, [&](const Plane& q, vort*) { return D([&](float* p, unsigned char* m) { triplex t{}; TotalAdams(m, &t, peirce, 2, nullptr, q.X, q.Y); p[0] = float(t.x), p[1] = float(t.y), p[2] = float(t.z); }); }},
        {99, [&](const Plane& q, vort*) { return D([&](float* p, unsigned char* m) { long r; TotalGuyou(m, p, peirce, &r, nullptr, q.X, q.Y); }); }},
        {118, [&](const Plane& q, vort*) { return D([&](float* p, unsigned char* m) {
             // Row 118 moves X one unit towards the centre and evaluates Guyou there. It then
             // applies SubstituteSphereSegment and turns the result a quarter turn about y, one
             // way for each half. For X = -0.5, Guyou is taken at 0.5, and a result (1, 0, 0)
             // becomes (0, 0, -1).
             long r;
             TotalGuyou(m, p, peirce, &r, nullptr, q.X < 0 ? q.X + 1 : q.X - 1, q.Y);
             SubstituteSphereSegment(p, m, 2.0);
             // The old x and z are copied first, because p[0] is overwritten before p[2] is
             // written.
             const float x = p[0], z = p[2];
             if (q.X < 0) p[0] = z, p[2] = -x; else p[0] = -z, p[2] = x;
         }); }},
        {288, [&](const Plane& q, vort*) { return D([&](float* p, unsigned char* m) { GetQevFoldingSphere(p, m, &scratch, float(q.X), float(q.Y), 12.0f, 1.0f); }); }},
        {301, [&](const Plane& q, vort*) { return D([&](float* p, unsigned char* m) { GetQevDiscSphere(p, m, &scratch, 1, float(q.Xb), float(q.Yb), 12.0f, 1.25f); }); }},
        {343, [&](const Plane& q, vort*) { return D([&](float* p, unsigned char* m) { TotalArmadillo(p, m, &scratch, q.X, q.Y + q.Cy, -1.0); }); }},
        {346, [&](const Plane& q, vort*) { return D([&](float* p, unsigned char* m) { TotalBonne(p, m, q.X, q.Y + q.Cy); }); }},
        {348, [&](const Plane& q, vort* c) { return D([&](float* p, unsigned char* m) { TotalVerticalPerspective(p, m, &scratch, q.X, q.Y + q.Cy, c->fieldOfView); }); }},
        {350, [&](const Plane& q, vort* c) { return D([&](float* p, unsigned char* m) { TotalTangent(p, m, &scratch, (q.u - 0.5) / q.A, q.v, c->fieldOfView); }); }},
        {357, [&](const Plane& q, vort*) { return D([&](float* p, unsigned char* m) { TotalSinuMollweide(p, m, 0, q.X, q.Y); }); }},
        {365, [&](const Plane& q, vort* c) { return D([&](float* p, unsigned char* m) { TotalRaiszEllipsoid(p, m, &scratch, c->ellipsoidTable, q.X, q.Y + q.Cy, 1, 1, 4.0 / 3.0, -0.34202014332); }); }},
        {362, [&](const Plane& q, vort* c) { return D([&](float* p, unsigned char* m) { TotalRaiszEllipsoid(p, m, &scratch, c->ellipsoidTable, q.X, q.Y + q.Cy, 1, 1, 0.66, 0.2588190451); }); }},
        {397, [&](const Plane& q, vort*) { return D([&](float* p, unsigned char* m) { TotalStrebe1995(p, m, nullptr, q.X, q.Y); }); }},
        {399, [&](const Plane& q, vort*) { return D([&](float* p, unsigned char* m) { TotalHillEucyclic(p, m, q.X, q.S * (q.v - 0.5) * q.A + 0.0155); }); }},
        {400, [&](const Plane& q, vort* c) { return D([&](float* p, unsigned char* m) { TotalRetroazimuthal(p, m, 1, &scratch, q.X, q.Y, c->latitudeSetting * M_PI / 180); }); }},
        {415, [&](const Plane& q, vort* c) { return D([&](float* p, unsigned char* m) { TotalRobinsonInterrupted(p, m, c->ellipsoidTable, q.X, q.Y); }); }},
        {546, [&](const Plane& q, vort*) { return D([&](float* p, unsigned char* m) { Totalvandergrinten1(p, m, q.X, q.Y); }); }},
        {1042, [&](const Plane& q, vort*) { return D([&](float* p, unsigned char* m) { TotalCardioid(p, m, q.X, q.Y); }); }},
    };
    // Each row gets a fresh rig built for its own mode, so no context state carries over from the
    // previous row.
    for (const Row& row : rows) {
        RoadRig rig(row.mode, 1, 0.75f);
        vort* c = rig.context.get();
        // An inverse scale other than one and an off-centre plane make any row that drops or
        // misapplies scale or centre disagree with its direct call.
        c->inverseScale = 2.3;
        c->planeCentreX = 0.07;
        c->planeCentreY = -0.05;
        c->boxHeight = 0.75;
        c->projectionCaches = store;
        c->fieldOfView = 70.0f;
        // The lens width is twice the tangent of half the 70 degree field of view, which is about
        // 1.4.
        c->lensWidth = 2.0f * std::tan(35.0f * float(M_PI) / 180.0f);
        c->goreCount = 12.0f;
        c->tabsSetting = 25.0f;
        c->latitudeSetting = 30.0f;
        c->viewColumns = c->viewRows = 4;
        int inside = 0;
        // A 5 by 5 grid at 0.1, 0.3, 0.5, 0.7 and 0.9. The float step stops once the sum passes 1.
        for (float u = 0.1f; u < 1.0f; u += 0.2f)
            for (float v = 0.1f; v < 1.0f; v += 0.2f) {
                const OutputPlane op = OutputPlaneOf(c, u, v);
                const Plane q{op.X, op.Y, c->planeCentreY, op.Xb, op.Yb, c->inverseScale, c->aspect, u, v};
                const Direct want = row.call(q, c);
                // These starting values match D's, so outputs a mode leaves untouched agree on
                // both sides.
                float p[3] = {0, 0, 1};
                unsigned char miss = 0;
                long region = -1;
                fcomplex plane{0, 0};
                TransformationReply r = MakeTemplateReply();
                renderhinttype* h = &rig.hints;
                TransformationReply* rp = &r;
                handle_non_poly_projections(h, p, c, region, miss, plane, rp, u, v);
                // The miss flags must agree at every sample, including samples outside the map.
                // The message names the mode and the sample position.
                EXPECT_EQ(miss, want.miss) << row.mode << " " << u << " " << v;
                // Directions are compared only where both sides hit, since a missed sample's p has
                // no meaning to check.
                if (miss || want.miss) continue;
                ++inside;
                // Strebe 1995 starts each solve from the task's last answer:
                // the same point within the solve's tolerance.
                const double tolerance = row.mode == 397 ? 1e-4 : 1e-6;
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(p[k], want.p[k], tolerance) << row.mode << " " << u << " " << v;
            }
        // Every row needs at least one hit. Otherwise its direction check would pass without
        // comparing anything.
        EXPECT_GT(inside, 0) << row.mode;
    }
    // The store is passed by address to be disposed of.
    DisposeProjectionCacheStore(&store);
}

}  // namespace
