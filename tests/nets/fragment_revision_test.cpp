// Reattaching stray fragments: a square cut off the cube is hung back on by
// the first rule that finds an edge, the method recorded; large fragments
// and fragments without a face across their outline are left alone.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "edge_cuts.h"
#include "nets/edge_flags.h"
#include "nets/fragment_revision.h"
#include "nets/net_grow.h"
#include "nets/slicing.h"
#include "tests/polyhedra/poly_fixture.h"

namespace {

// The cube with face 5 cut off on all sides: two fragments.
PolyPtr CubeWithStray() {
    PolyPtr p = BuildSolid(18);
    if (!p) return p;
    for (int64_t e = 0; e < 4; ++e) forbid_joining(p.get(), 5, e);
    Build2DNet(p.get());
    return p;
}

TEST(FragmentRevision, AStrayFaceIsHungBackOn) {
    PolyPtr p = CubeWithStray();
    ASSERT_TRUE(p);
    ASSERT_EQ(p->fragmentCount, 2);
    const int64_t stray = p->netFace[p->face3D[5].netFace].fragment;
    EXPECT_EQ(p->fragmentFaceCount[stray], 1);

    // Limit 0: nothing is touched.
    ReviseFragmentation(p.get());
    EXPECT_EQ(p->reattachMethod[stray], -1);
    EXPECT_EQ(CountSlicedEdges(p.get(), 5), 4);

    // Limit 1: the stray square is revised (all neighbours equal: the tiny-face rule).
    p->smallFragmentLimit = 1;
    ReviseFragmentation(p.get());
    EXPECT_EQ(p->reattachMethod[stray], 2);
    EXPECT_EQ(CountSlicedEdges(p.get(), 5), 3);
    const int64_t big = 3 - stray;
    EXPECT_EQ(p->reattachMethod[big], -1);  // five faces: above the limit
    Build2DNet(p.get());
    EXPECT_EQ(p->fragmentCount, 1);
    EXPECT_EQ(p->netFaceCount, 6);
}

TEST(FragmentRevision, RulesInOrder) {
    PolyPtr p = CubeWithStray();
    ASSERT_TRUE(p);
    const int64_t stray = p->netFace[p->face3D[5].netFace].fragment;
    // An arc-middle edge on the outline wins when the curved flag is set.
    ApplyStartHint(p.get(), 5, 2, 0, 0, 1);
    p->curvedRevision = 1;
    EXPECT_EQ(AttemptToReattachedFragment(p.get(), stray), 1);
    EXPECT_EQ(p->reattachMethod[stray], 5);
    EXPECT_EQ(Edge3DIsJoinable(p.get(), 5, 2), 1);
    EXPECT_EQ(CountSlicedEdges(p.get(), 5), 3);
    // A fragment number with no face: nothing found.
    EXPECT_EQ(AttemptToReattachedFragment(p.get(), 7), 0);
    EXPECT_EQ(p->reattachMethod[7], -1);
}

TEST(FragmentRevision, RevisableWithTwoFragmentsAndTheRelinkFlag) {
    PolyPtr p = CubeWithStray();
    ASSERT_TRUE(p);
    struct Case {
        int64_t fragments;
        uint8_t relink;
        bool revisable;
    } cases[] = {{2, 1, true}, {2, 0, false}, {1, 1, false}, {5, 1, true}};
    for (const Case& c : cases) {
        p->fragmentCount = c.fragments;
        p->relinkNet = c.relink;
        EXPECT_EQ(FragmentationIsRevisable(p.get()), c.revisable) << c.fragments << " " << int(c.relink);
    }
}


// The edges of face f that can be joined across.
std::vector<int64_t> OpenEdges(const polyhedron* p, int64_t f) {
    std::vector<int64_t> open;
    for (int64_t e = 0; e < p->face3D[f].count; ++e)
        if (Edge3DIsJoinable(p, f, e)) open.push_back(e);
    return open;
}

// The cube made a box of sides sx, sy, sz (the cube's corners are at
// +-h on every axis), with its top face (all corners at z > 0) cut off on
// all sides and the net grown: two fragments.
PolyPtr BoxWithStrayTop(double sx, double sy, double sz, int64_t* top) {
    PolyPtr p = BuildSolid(18);
    if (!p) return p;
    const double h = std::fabs(p->coords3D[0].x);
    for (int64_t v = 0; v < p->vertexCount3D; ++v) {
        triplex& c = p->coords3D[v];
        EXPECT_DOUBLE_EQ(std::fabs(c.x), h);
        EXPECT_DOUBLE_EQ(std::fabs(c.y), h);
        EXPECT_DOUBLE_EQ(std::fabs(c.z), h);
        c = triplex{std::copysign(sx / 2, c.x), std::copysign(sy / 2, c.y), std::copysign(sz / 2, c.z)};
    }
    *top = -1;
    for (int64_t f = 0; f < p->faceCount3D; ++f) {
        bool up = true;
        for (int64_t k = 0; k < p->face3D[f].count; ++k) up = up && p->coords3D[p->face3D[f].vertex[k]].z > 0;
        if (up) *top = f;
    }
    if (*top < 0) return p;
    for (int64_t e = 0; e < 4; ++e) forbid_joining(p.get(), *top, e);
    Build2DNet(p.get());
    return p;
}

// The tiny-face rule opens the edge toward the face across whose longest
// side is the shortest: on a 1 x 3 x 2 box, the faces across the top's two
// sides of length 1 are 1 x 2 (longest 2), those across its sides of
// length 3 are 3 x 2 (longest 3).
TEST(FragmentRevision, TheTinyFaceRuleTakesTheSmallestFaceAcross) {
    int64_t top;
    PolyPtr p = BoxWithStrayTop(1, 3, 2, &top);
    ASSERT_TRUE(p);
    ASSERT_GE(top, 0);
    ASSERT_EQ(p->fragmentCount, 2);
    const int64_t stray = p->netFace[p->face3D[top].netFace].fragment;
    EXPECT_EQ(AttemptToReattachedFragment(p.get(), stray), 1);
    EXPECT_EQ(p->reattachMethod[stray], 2);
    const std::vector<int64_t> open = OpenEdges(p.get(), top);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_DOUBLE_EQ(LengthOf3DEdge(p.get(), top, open[0]), 1.0);
    Build2DNet(p.get());
    EXPECT_EQ(p->fragmentCount, 1);
}

// An outline edge with no face across is never the tiny face's choice,
// though it would count as a longest side of 1 and come first on the
// outline, before faces across whose longest sides are 2 and 3: opening it
// would join nothing and leave the fragment apart, reported as rehung.
TEST(FragmentRevision, AnEdgeWithNoFaceAcrossIsNotOpened) {
    int64_t top;
    PolyPtr p = BoxWithStrayTop(1, 3, 2, &top);
    ASSERT_TRUE(p);
    ASSERT_GE(top, 0);
    const PolyNetFace& lone = p->netFace[p->face3D[top].netFace];
    const int64_t stray = lone.fragment;
    // The outline starts at the lone net face's edge 0; unlink its 3D edge.
    const int64_t first = lone.vertexOffset % 4;
    const FaceEdge a = MirrorOf(p.get(), top, first);
    p->face3D[top].neighbour[first] = -1;
    p->face3D[a.face].neighbour[a.edge] = -1;
    EXPECT_EQ(AttemptToReattachedFragment_at_tinyface(p.get(), stray), 1);
    const std::vector<int64_t> open = OpenEdges(p.get(), top);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_NE(open[0], first);
    EXPECT_DOUBLE_EQ(LengthOf3DEdge(p.get(), top, open[0]), 1.0);
    Build2DNet(p.get());
    EXPECT_EQ(p->fragmentCount, 1);
}

// The cusp rule: the one face across the outline with exactly two edges
// marked as arc starts or start hints (on either side) is where the stray
// square goes back on; a face across with one marked edge is passed by.
TEST(FragmentRevision, TheCuspRuleFindsTheFaceWithTwoArcMarks) {
    PolyPtr p = CubeWithStray();
    ASSERT_TRUE(p);
    const int64_t stray = p->netFace[p->face3D[5].netFace].fragment;
    const FaceEdge t = MirrorOf(p.get(), 5, 2);
    // Marks on two edges of T that do not touch face 5: its far edge and one
    // side. The side's other face gets one mark only.
    const int64_t far = (t.edge + 2) % 4, side = (t.edge + 1) % 4;
    ApplyStartHint(p.get(), t.face, far, 1, 0, 0);
    const FaceEdge s = MirrorOf(p.get(), t.face, side);
    ApplyStartHint(p.get(), s.face, s.edge, 0, 1, 0);  // on the far side of T's edge
    EXPECT_EQ(AttemptToReattachedFragment(p.get(), stray), 1);
    EXPECT_EQ(p->reattachMethod[stray], 1);
    EXPECT_EQ(OpenEdges(p.get(), 5), std::vector<int64_t>{2});
    // Without the second mark no face across has two: no cusp.
    PolyPtr q = CubeWithStray();
    ASSERT_TRUE(q);
    ApplyStartHint(q.get(), t.face, far, 1, 0, 0);
    EXPECT_EQ(AttemptToReattachedFragment_at_cusp(q.get(), stray), 0);
    EXPECT_EQ(CountSlicedEdges(q.get(), 5), 4);
}

// The single-neighbour rule opens the first outline edge, in outline order
// from the lone square's edge 0, toward a face whose net face has exactly
// one net neighbour; the arc rules open an edge marked on either side, arc
// starts with middle 0 and arc middles with middle 1. Bits other than the
// cut stay on the opened edge.
TEST(FragmentRevision, SingleNeighbourAndArcRules) {
    PolyPtr p = CubeWithStray();
    ASSERT_TRUE(p);
    const int64_t stray = p->netFace[p->face3D[5].netFace].fragment;
    const int64_t offset = p->netFace[p->face3D[5].netFace].vertexOffset;
    int64_t expected = -1;
    for (int64_t k = 0; k < 4 && expected < 0; ++k) {
        const int64_t e3 = (k + offset) % 4;
        const PolyNetFace& shown = p->netFace[p->face3D[p->face3D[5].neighbour[e3]].netFace];
        int neighbours = 0;
        for (int64_t j = 0; j < shown.count; ++j) neighbours += shown.neighbour[j] >= 0;
        if (neighbours == 1) expected = e3;
    }
    ASSERT_GE(expected, 0);  // the five faces' net has a leaf beside the square
    EXPECT_EQ(AttemptToReattachedFragment_at_singleneighbor(p.get(), stray), 1);
    EXPECT_EQ(OpenEdges(p.get(), 5), std::vector<int64_t>{expected});

    struct Case {
        const char* name;
        bool onFaceAcross;
        int arcStart, arcMid, middle, opens;
    } cases[] = {
        {"arc start on the square's side", false, 1, 0, 0, 1},
        {"arc start on the far side", true, 1, 0, 0, 1},
        {"arc middle on the far side, middle rule", true, 0, 1, 1, 1},
        {"arc middle does not serve the start rule", false, 0, 1, 0, 0},
        {"arc start does not serve the middle rule", true, 1, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PolyPtr q = CubeWithStray();
        ASSERT_TRUE(q);
        const FaceEdge t = MirrorOf(q.get(), 5, 3);
        if (c.onFaceAcross)
            ApplyStartHint(q.get(), t.face, t.edge, c.arcStart, 0, c.arcMid);
        else
            ApplyStartHint(q.get(), 5, 3, c.arcStart, 0, c.arcMid);
        EXPECT_EQ(AttemptToReattachedFragment_at_arcstart(q.get(), stray, c.middle), c.opens);
        EXPECT_EQ(OpenEdges(q.get(), 5), c.opens ? std::vector<int64_t>{3} : std::vector<int64_t>{});
        const uint32_t word = c.onFaceAcross ? q->face3D[t.face].edgeFlags[t.edge] : q->face3D[5].edgeFlags[3];
        EXPECT_EQ(word & (kEdgeArcStart | kEdgeArcMiddle),
                  (c.arcStart ? uint32_t(kEdgeArcStart) : 0u) | (c.arcMid ? uint32_t(kEdgeArcMiddle) : 0u));
    }
}

}  // namespace
