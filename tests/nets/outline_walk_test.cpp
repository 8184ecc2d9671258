// Outline walking and the planar net helpers, against hand-built nets and
// closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "hand_net.h"
#include "nets/net_queries.h"
#include "nets/outline_walk.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(OutlineWalk, SingleTriangleAndTwoTriangles) {
    PolyPtr p = MakeEmptyNet();
    ASSERT_TRUE(p);
    AddHandFace(p.get(), {{0, 0}, {1, 0}, {0, 1}});
    int64_t f = 0, e = 0;
    NextAroundNet(p.get(), &f, &e);
    EXPECT_EQ(f, 0);
    EXPECT_EQ(e, 1);
    f = 0, e = 0;
    PrevAroundNet(p.get(), &f, &e);
    EXPECT_EQ(e, 2);

    // Two triangles over the diagonal of a square: four cut edges, visited
    // in turn forward, and backward in the reverse order.
    PolyPtr q = MakeEmptyNet();
    AddHandFace(q.get(), {{0, 0}, {1, 0}, {1, 1}});
    AddHandFace(q.get(), {{0, 0}, {1, 1}, {0, 1}});
    LinkHandFaces(q.get());
    ASSERT_EQ(q->netFace[0].neighbour[2], 1);
    std::set<std::pair<int64_t, int64_t>> seen;
    f = 0, e = 0;
    std::vector<std::pair<int64_t, int64_t>> forward;
    for (int i = 0; i < 4; ++i) {
        forward.push_back({f, e});
        EXPECT_LT(q->netFace[f].neighbour[e], 0);
        seen.insert({f, e});
        GoAroundNet(q.get(), &f, &e, 1);
        // The step starts where the last edge ended.
        const auto& [pf, pe] = forward.back();
        EXPECT_EQ(q->netFace[f].vertex[e], q->netFace[pf].vertex[(pe + 1) % 3]);
    }
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_EQ(std::make_pair(f, e), forward[0]);
    for (int i = 3; i >= 0; --i) {
        GoAroundNet(q.get(), &f, &e, 0);
        EXPECT_EQ(std::make_pair(f, e), forward[size_t(i)]);
    }

    // Searches: the first unwalked cut edge, the first of a fragment.
    EXPECT_EQ(FindANeighborless2DEdgeThatsUnconsidered(q.get(), &f, &e), 1);
    EXPECT_EQ(f, 0);
    EXPECT_EQ(e, 0);
    q->netFace[0].walked[0] = q->netFace[0].walked[1] = 1;
    EXPECT_EQ(FindANeighborless2DEdgeThatsUnconsidered(q.get(), &f, &e), 1);
    EXPECT_EQ(f, 1);
    q->netFace[1].fragment = 2;
    EXPECT_EQ(FindANeighborless2DEdgeInFragment(q.get(), &f, &e, 2), 1);
    EXPECT_EQ(f, 1);
    EXPECT_EQ(e, 1);  // edge 0 of face 1 is the diagonal
    EXPECT_EQ(FindANeighborless2DEdgeInFragment(q.get(), &f, &e, 3), 0);
    // On an outline number, which is not the fragment number.
    q->netFace[0].outlineNumber = 3;
    q->netFace[1].outlineNumber = 1;
    EXPECT_EQ(FindANeighborless2DEdgeOnOutline(q.get(), &f, &e, 1), 1);
    EXPECT_EQ(std::make_pair(f, e), std::make_pair(int64_t(1), int64_t(1)));
    EXPECT_EQ(FindANeighborless2DEdgeOnOutline(q.get(), &f, &e, 3), 1);
    EXPECT_EQ(std::make_pair(f, e), std::make_pair(int64_t(0), int64_t(0)));
    EXPECT_EQ(FindANeighborless2DEdgeOnOutline(q.get(), &f, &e, 2), 0);
}

TEST(OutlineWalk, ClosedSurfaceHasNoCutEdgeAndCyclingPivotsStop) {
    // Two triangles glued along all three edges (a closed surface).
    PolyPtr p = MakeEmptyNet();
    AddHandFace(p.get(), {{0, 0}, {1, 0}, {0, 1}});
    AddHandFace(p.get(), {{0, 0}, {0, 1}, {1, 0}});
    LinkHandFaces(p.get());
    int64_t f = -1, e = -1;
    EXPECT_EQ(FindANeighborless2DEdgeThatsUnconsidered(p.get(), &f, &e), 0);
    f = 0, e = 0;
    NextAroundNet(p.get(), &f, &e);  // pivots forever on an unbounded walk
    EXPECT_EQ(f, -1);
}

TEST(NetHelpers, BearingsTurnsAndMidpoints) {
    struct Case {
        double x, y, bearing;
    };
    for (const Case c : {Case{0, 1, kPi}, Case{0, -1, 2 * kPi}, Case{1, 0, 1.5 * kPi}, Case{-1, 0, 0.5 * kPi},
                         Case{0, 0, 0.5 * kPi}, Case{1, 1, 1.25 * kPi}, Case{-1, -1, 0.25 * kPi}})
        EXPECT_NEAR(BearingOf2DVector(c.x, c.y), c.bearing, 1e-6) << c.x << " " << c.y;
    point2D a, b, m;
    WipePoint2D(&a);
    WipePoint2D(&b);
    EXPECT_EQ(a.links[0], -1);
    a.x = 3, a.y = 4, b.x = 0, b.y = 0;
    EXPECT_FLOAT_EQ(distance_between_point2Ds(&a, &b), 5.0f);
    // The squared distance is rounded to single precision once, then rooted:
    // (-1.092, 4.431) gives 1.092^2 + 4.431^2 = 20.826225 -> 20.826225f, whose
    // root is 4.5635757f (squaring the rounded differences in single
    // precision would give 4.5635762f).
    a.x = -1.092, a.y = 4.431;
    EXPECT_EQ(distance_between_point2Ds(&a, &b), 4.563575744628906f);
    a.x = 3, a.y = 4;
    CalcMidpoint2D(&a, &b, &m);
    EXPECT_DOUBLE_EQ(m.x, 1.5);
    EXPECT_NEAR(angle_between_point2Ds(&a, &b), std::atan2(3.0, 4.0) + kPi, 1e-6);
    // Straight on: no turn; a right angle either way; a reversal: +-pi.
    EXPECT_NEAR(WEIRD_SignedAngleAround2DpointsD({0, 0, 0}, {0, 1, 0}, {0, 2, 0}), 0, 1e-6);
    EXPECT_NEAR(std::fabs(WEIRD_SignedAngleAround2DpointsD({0, 0, 0}, {0, 1, 0}, {1, 1, 0})), kPi / 2, 1e-6);
    EXPECT_NEAR(WEIRD_SignedAngleAround2DpointsD({0, 0, 0}, {0, 1, 0}, {1, 1, 0}),
                -WEIRD_SignedAngleAround2DpointsD({0, 0, 0}, {0, 1, 0}, {-1, 1, 0}), 1e-6);
    EXPECT_NEAR(std::fabs(WEIRD_SignedAngleAround2DpointsD({0, 0, 0}, {0, 1, 0}, {0, 0, 0})), kPi, 1e-6);

    PolyPtr p = MakeEmptyNet();
    AddHandFace(p.get(), {{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    const point2D c = GetCentroidOf5DFace(0, p.get());
    EXPECT_DOUBLE_EQ(c.x, 1.0);
    EXPECT_DOUBLE_EQ(c.y, 1.0);
    EXPECT_NEAR(WEIRD_SignedAngleAround2DFacepoints(p.get(), 0, 1, 2), kPi / 2, 1e-6);  // a left turn
}

}  // namespace
