// One slicing record matched to an edge of the cube: the edge is cut on both
// sides, the arc marked on the lowest face holding it, and an arc start
// disdains the edge before it.
#include <gtest/gtest.h>

#include "edge_cuts.h"
#include "nets/edge_flags.h"
#include "nets/slice_lists.h"
#include "tests/polyhedra/poly_fixture.h"

namespace {

using Side = FaceEdge;

uint32_t& Word(polyhedron* p, Side s) { return p->face3D[s.face].edgeFlags[s.edge]; }

TEST(SliceLists, AnArcStartCutsItsEdgeAndDisdainsTheOneBefore) {
    PolyPtr p = BuildSolid(18);
    ASSERT_TRUE(p);
    for (int64_t f = 0; f < p->faceCount3D; ++f)
        for (uint32_t& w : p->face3D[f].edgeFlags) w = 0;
    // Corners 0 and 1 of face 0 bound its edge 0; face 0 is the lowest face
    // holding corner 0, so it takes the marks whichever way the record runs.
    const int64_t a = p->face3D[0].vertex[0], b = p->face3D[0].vertex[1];
    const Side edge{0, 0}, mirror = MirrorOf(p.get(), 0, 0), before{0, 3}, beforeMirror = MirrorOf(p.get(), 0, 3);

    EXPECT_EQ(FindSliceMatch(a, b, SlicingRecord{{}, {}, 1, 0, 0}, p.get()), 1);
    EXPECT_EQ(Word(p.get(), edge), uint32_t(kEdgeCut | kEdgeArcStart));
    EXPECT_EQ(Word(p.get(), mirror), uint32_t(kEdgeCut));
    EXPECT_EQ(Word(p.get(), before), uint32_t(kEdgeDisdain));
    EXPECT_EQ(Word(p.get(), beforeMirror), uint32_t(kEdgeDisdain));
    EXPECT_EQ(p->face3D[0].hasArcStart, 1);
    EXPECT_EQ(p->face3D[mirror.face].hasArcStart, 0);
    EXPECT_EQ(p->hasArcStarts, 1);

    // The same edge run the other way adds its flags to the same face.
    EXPECT_EQ(FindSliceMatch(b, a, SlicingRecord{{}, {}, 0, 1, 1}, p.get()), 1);
    EXPECT_EQ(Word(p.get(), edge), uint32_t(kEdgeCut | kEdgeArcStart | kEdgeStartHint | kEdgeArcMiddle));
    EXPECT_EQ(Word(p.get(), mirror), uint32_t(kEdgeCut));
    EXPECT_EQ(Word(p.get(), before), uint32_t(kEdgeDisdain));
}

TEST(SliceLists, RecordsThatMatchNoEdgeMarkNothing) {
    PolyPtr p = BuildSolid(18);
    ASSERT_TRUE(p);
    for (int64_t f = 0; f < p->faceCount3D; ++f)
        for (uint32_t& w : p->face3D[f].edgeFlags) w = 0;
    const int64_t a = p->face3D[0].vertex[0], diagonal = p->face3D[0].vertex[2], b = p->face3D[0].vertex[1];
    const SlicingRecord arc{{}, {}, 1, 1, 1};
    struct Case {
        const char* name;
        int64_t a, b;
    } cases[] = {
        {"two corners of a face diagonal", a, diagonal},
        {"an end that matched no vertex", -1, b},
        {"the other end unmatched", a, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FindSliceMatch(c.a, c.b, arc, p.get()), 0);
    }
    for (int64_t f = 0; f < p->faceCount3D; ++f)
        for (uint32_t w : p->face3D[f].edgeFlags) EXPECT_EQ(w, 0u);
    EXPECT_EQ(p->hasArcStarts, 0);
    PolyPtr empty = MakePoly();
    ASSERT_TRUE(empty);
    EXPECT_EQ(FindSliceMatch(0, 1, arc, empty.get()), 0);
    const SlicingArcList none{nullptr, 0, 0};
    EXPECT_EQ(ApplySlicingList(&none, p.get()), 0);
}

}  // namespace
