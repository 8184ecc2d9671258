// Joining flags on the cube: every setter writes both sides, the predicates
// read the same from either face, and the masks keep what they should.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "edge_cuts.h"
#include "nets/edge_flags.h"
#include "tests/polyhedra/poly_fixture.h"

namespace {

using Mirror = FaceEdge;

TEST(EdgeFlags, SettersWriteBothSidesAndPredicatesAgreeFromEither) {
    PolyPtr p = BuildSolid(18);
    ASSERT_TRUE(p);
    std::mt19937 rng(3);
    for (int step = 0; step < 400; ++step) {
        const int64_t f = rng() % p->faceCount3D, e = rng() % p->face3D[f].count;
        switch (rng() % 6) {
            case 0: forbid_joining(p.get(), f, e); break;
            case 1: disdain_joining(p.get(), f, e); break;
            case 2: EXPECT_EQ(prefer_joining(p.get(), f, e), 1); break;
            case 3: EXPECT_EQ(permit_joining(p.get(), f, e), 1); break;
            case 4: SetSlicingFlag_core(p.get(), f, e, 1u << (rng() % 6)); break;
            case 5: KillSlicingPriority(p.get(), f, e); break;
        }
        for (int64_t a = 0; a < p->faceCount3D; ++a)
            for (int64_t k = 0; k < p->face3D[a].count; ++k) {
                const Mirror m = MirrorOf(p.get(), a, k);
                EXPECT_EQ(Edge3DIsJoinable(p.get(), a, k), Edge3DIsJoinable(p.get(), m.face, m.edge));
                EXPECT_EQ(Edge3DIsPreferred(p.get(), a, k), Edge3DIsPreferred(p.get(), m.face, m.edge));
                EXPECT_EQ(Edge3DIsDisdained(p.get(), a, k), Edge3DIsDisdained(p.get(), m.face, m.edge));
                EXPECT_EQ(Edge3DIsArcstart(p.get(), a, k), Edge3DIsArcstart(p.get(), m.face, m.edge));
                EXPECT_EQ(Edge3DIsArcmid(p.get(), a, k), Edge3DIsArcmid(p.get(), m.face, m.edge));
            }
    }
}

// The one-sided setter ORs its bits into the named face's word alone: the
// other bits stay, the neighbour's word across the edge and every other
// word are untouched; a bad face or edge writes nothing.
TEST(EdgeFlags, OneSidedSetterOrsIntoItsOwnWordOnly) {
    PolyPtr p = BuildSolid(18);
    ASSERT_TRUE(p);
    const Mirror m = MirrorOf(p.get(), 2, 1);
    p->face3D[2].edgeFlags[1] = kEdgeDisdain;
    p->face3D[m.face].edgeFlags[m.edge] = 0;
    std::vector<uint32_t> before;
    for (int64_t f = 0; f < p->faceCount3D; ++f)
        for (int64_t e = 0; e < kMaxFaceVertices; ++e) before.push_back(p->face3D[f].edgeFlags[e]);
    SetSlicingFlag_core(p.get(), 2, 1, kEdgeCut);
    SetSlicingFlag_core(p.get(), -1, 0, kEdgeCut);
    SetSlicingFlag_core(p.get(), kMax3DFaces, 0, kEdgeCut);
    SetSlicingFlag_core(p.get(), 3, kMaxFaceVertices, kEdgeCut);
    size_t i = 0;
    for (int64_t f = 0; f < p->faceCount3D; ++f)
        for (int64_t e = 0; e < kMaxFaceVertices; ++e, ++i) {
            const uint32_t expected = f == 2 && e == 1 ? uint32_t(kEdgeDisdain | kEdgeCut) : before[i];
            EXPECT_EQ(p->face3D[f].edgeFlags[e], expected) << f << " " << e;
        }
    EXPECT_EQ(p->face3D[m.face].edgeFlags[m.edge], 0u);
    // Read from either side, the cut holds all the same.
    EXPECT_EQ(Edge3DIsJoinable(p.get(), m.face, m.edge), 0);
    EXPECT_EQ(Edge3DIsDisdained(p.get(), m.face, m.edge), 1);
}

TEST(EdgeFlags, MasksAndEdgeCases) {
    PolyPtr p = BuildSolid(18);
    ASSERT_TRUE(p);
    const Mirror m = MirrorOf(p.get(), 0, 0);
    // Prefer on a forbidden edge: forbidden and preferred.
    forbid_joining(p.get(), 0, 0);
    prefer_joining(p.get(), 0, 0);
    EXPECT_EQ(Edge3DIsJoinable(p.get(), 0, 0), 0);
    EXPECT_EQ(Edge3DIsPreferred(p.get(), m.face, m.edge), 1);
    // Disdain after prefer replaces the priority.
    disdain_joining(p.get(), 0, 0);
    EXPECT_EQ(p->face3D[0].edgeFlags[0], uint32_t(kEdgeCut | kEdgeDisdain));
    EXPECT_EQ(p->face3D[m.face].edgeFlags[m.edge], uint32_t(kEdgeCut | kEdgeDisdain));
    EXPECT_EQ(Edge3DIsNotDisdainedAndNotPreferred(p.get(), 0, 0), 0);
    EXPECT_EQ(permit_joining(p.get(), -1, 0), 0);
    EXPECT_EQ(permit_joining(p.get(), 0, 0), 1);
    EXPECT_EQ(p->face3D[0].edgeFlags[0], uint32_t(kEdgeDisdain));
    // An edge index of 10 or more writes nothing.
    const PolyFace3D before = p->face3D[1];
    forbid_joining(p.get(), 1, 10);
    EXPECT_EQ(std::memcmp(before.edgeFlags, p->face3D[1].edgeFlags, sizeof before.edgeFlags), 0);
    EXPECT_EQ(Edge3DIsNotDisdainedAndNotPreferred(p.get(), -1, 0), 1);
    // A square with all four edges forbidden is an orphan until deorphanized.
    for (int64_t e = 0; e < 4; ++e) forbid_joining(p.get(), 2, e);
    EXPECT_EQ(IsOrphanFace(p.get(), 2), 1);
    EXPECT_EQ(CountSlicedEdges(p.get(), 2), 4);
    DeorphanizeFace(p.get(), 2);
    EXPECT_EQ(IsOrphanFace(p.get(), 2), 0);
    ApplyStartHint(p.get(), 3, 1, 1, 1, 0);
    EXPECT_EQ(p->face3D[3].hasArcStart, 1);
    EXPECT_EQ(p->hasArcStarts, 1);
    EXPECT_EQ(CountArcFeatures(p.get(), 3), 1);
    const Mirror a = MirrorOf(p.get(), 3, 1);
    EXPECT_EQ(Edge3DIsArcstart(p.get(), a.face, a.edge), 1);
    forbid_joining_everywhere(p.get());
    for (int64_t f = 0; f < 6; ++f) EXPECT_EQ(IsOrphanFace(p.get(), f), 1);
    permit_joining_everywhere(p.get());
    for (int64_t f = 0; f < 6; ++f) EXPECT_EQ(CountSlicedEdges(p.get(), f), 0);
}

// The clearing setters: both-sided ones clear on the neighbour too, the
// one-sided ones only on the face; the masks also clear bits 16 to 31.
TEST(EdgeFlags, ClearingSettersAndTheirSides) {
    PolyPtr p = BuildSolid(18);
    ASSERT_TRUE(p);
    const Mirror m = MirrorOf(p.get(), 0, 1);
    uint32_t& mine = p->face3D[0].edgeFlags[1];
    uint32_t& theirs = p->face3D[m.face].edgeFlags[m.edge];
    SetSlicingPriority(p.get(), 0, 1, kEdgePrefer | kEdgeArcStart | 0x10000u);
    EXPECT_EQ(mine, kEdgePrefer | kEdgeArcStart | 0x10000u);
    EXPECT_EQ(theirs, mine);
    EXPECT_EQ(Edge3DIsNotDisdained(p.get(), m.face, m.edge), 1);
    KillSlicingFlag_core(p.get(), 0, 1, kEdgeArcStart);
    EXPECT_EQ(mine, uint32_t(kEdgePrefer));  // bit 16 goes with the mask
    EXPECT_EQ(theirs, kEdgePrefer | kEdgeArcStart | 0x10000u);
    KillSlicingFlag(p.get(), 0, 1, kEdgeArcStart);
    EXPECT_EQ(theirs, uint32_t(kEdgePrefer));
    SetSlicingFlag(p.get(), 0, 1, kEdgeDisdain | kEdgeCut);
    EXPECT_EQ(Edge3DIsNotDisdained(p.get(), 0, 1), 0);
    KillSlicingPriority_core(p.get(), 0, 1);
    EXPECT_EQ(mine, uint32_t(kEdgeCut));
    EXPECT_EQ(theirs, uint32_t(kEdgeCut | kEdgeDisdain | kEdgePrefer));
    // Still disdained from either side: the neighbour keeps its bit.
    EXPECT_EQ(Edge3DIsNotDisdained(p.get(), 0, 1), 0);
    KillSlicingPriority(p.get(), 0, 1);
    EXPECT_EQ(Edge3DIsNotDisdained(p.get(), 0, 1), 1);
    // No neighbour: not "not disdained".
    p->face3D[0].neighbour[2] = -1;
    EXPECT_EQ(Edge3DIsNotDisdained(p.get(), 0, 2), 0);

    // Preferring the joins of two faces marks exactly the edges between them.
    PolyPtr q = BuildSolid(18);
    ASSERT_TRUE(q);
    const int64_t b = q->face3D[0].neighbour[3];
    preferJoiningTheseTwo3DFaces(q.get(), 0, b);
    for (int64_t e = 0; e < 4; ++e) EXPECT_EQ(Edge3DIsPreferred(q.get(), 0, e), int(e == 3)) << e;
    const Mirror back = MirrorOf(q.get(), 0, 3);
    EXPECT_EQ(back.face, b);
    EXPECT_EQ(q->face3D[b].edgeFlags[back.edge], uint32_t(kEdgePrefer));
}

}  // namespace
