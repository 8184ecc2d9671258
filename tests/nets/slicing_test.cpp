// The cutting rules: the measures against hand-made faces, the side rules'
// edge cases, and each solid's rule set through the set-up, checked on the
// flags from both sides of every edge and on the net it grows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "net_solids.h"
#include "nets/edge_flags.h"
#include "nets/slicing.h"
#include "polyhedra/face_geometry.h"
#include "polyhedra/face_links.h"
#include "polyhedra/poly_store.h"
#include "tests/polyhedra/poly_fixture.h"

namespace {

// A record holding the given faces over the given points (links built).
PolyPtr HandSolid(const std::vector<triplex>& points, const std::vector<std::vector<int64_t>>& faces) {
    PolyPtr p = MakePoly();
    GetDefaultPolySettings(p.get());
    getPolyStorageEtc(p.get());
    for (const triplex& t : points) AddNew3DDVertToPolyhedron(p.get(), t);
    for (const auto& f : faces) Add3DFaceToPolyhedron_macro(p.get(), f.data(), int32_t(f.size()), -1, 1, 0, 0, -1, -1, -1);
    Calc3DAngles(p.get());
    Build3DConnectivity(p.get());
    return p;
}

TEST(SlicingMeasures, SidesOfTrianglesAndFaces) {
    // Equilateral; sides 3, 1.5, 2 (side 0 longest, side 1 shortest); a 1 by 2 rectangle.
    const double x = (9 + 4 - 2.25) / 6, y = std::sqrt(4 - x * x);  // corner 2 at distance 2 from 0, 1.5 from 1
    PolyPtr p = HandSolid({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {10, 0, 0}, {13, 0, 0}, {10 + x, y, 0},
                           {20, 0, 0}, {21, 0, 0}, {21, 2, 0}, {20, 2, 0}},
                          {{0, 1, 2}, {3, 4, 5}, {6, 7, 8, 9}});
    ASSERT_EQ(p->faceCount3D, 3);
    struct Case {
        int64_t face, shortest, middle, longest;
        int floppy;
    };
    for (const Case c : {Case{0, 0, 1, 0, 0}, Case{1, 1, 2, 0, 1}}) {
        int64_t s, m, l;
        get_short_mid_long_sides_of_3D_triangle(p.get(), c.face, &s, &m, &l);
        EXPECT_EQ(s, c.shortest) << c.face;
        EXPECT_EQ(m, c.middle) << c.face;
        EXPECT_EQ(l, c.longest) << c.face;
        EXPECT_EQ(checkFloppinessOf3DTriangle(p.get(), c.face), c.floppy) << c.face;
    }
    EXPECT_NEAR(LengthOf3DEdge(p.get(), 1, 1), 1.5, 1e-12);
    EXPECT_DOUBLE_EQ(SmallnessOf3DFace(p.get(), 2), 2.0);
    EXPECT_DOUBLE_EQ(SmallnessOf3DFace(p.get(), -1), 1.0);
    EXPECT_DOUBLE_EQ(SmallestAngleOf3DFace(p.get(), 0), 1.0);  // 60 degrees is 1.047 radians
    EXPECT_DOUBLE_EQ(SmallestAngleOf3DFace(p.get(), 1), 0.0);
    EXPECT_DOUBLE_EQ(SmallestAngleOf3DFace(p.get(), -1), 0.0);
    int64_t low, high;
    findHighAndLowTriangles(p.get(), &low, &high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 1);
    PolyPtr q = HandSolid({{20, 0, 0}, {21, 0, 0}, {21, 2, 0}, {20, 2, 0}}, {{0, 1, 2, 3}});
    findHighAndLowTriangles(q.get(), &low, &high);
    EXPECT_EQ(low, -1);
    EXPECT_EQ(high, -1);
}

TEST(SlicingRules, SideRulesOnATetrahedronOfUnequalSides) {
    // Four triangles, every edge shared: a tetrahedron with all six edges different.
    PolyPtr p = HandSolid({{0, 0, 0}, {3, 0, 0}, {0.4, 2, 0}, {1, 0.7, 1.9}},
                          {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {2, 0, 3}});
    ASSERT_EQ(p->faceCount3D, 4);
    for (int64_t f = 0; f < 4; ++f)
        for (int64_t e = 0; e < 3; ++e) ASSERT_GE(p->face3D[f].neighbour[e], 0);
    permit_joining_everywhere(p.get());
    forbid_shortest_sides_of_all_triangles(p.get());
    // The last face's shortest side is forbidden with no priority; its other
    // sides are preferred unless another face forbade them.
    const int64_t s = shortestSideOf3DFace(p.get(), 3);
    EXPECT_EQ(p->face3D[3].edgeFlags[s], uint32_t(kEdgeCut));
    // Flags agree on both sides of every edge.
    for (int64_t f = 0; f < 4; ++f)
        for (int64_t e = 0; e < 3; ++e) EXPECT_EQ(p->face3D[f].edgeFlags[e], MirrorEdgeFlags(p.get(), f, e));

    // A later rule wins on an edge an earlier one marked.
    permit_joining_everywhere(p.get());
    prefer_longest_sides_of_all_triangles(p.get());
    disdain_middle_sides_of_all_triangles(p.get());
    for (int64_t f = 0; f < 4; ++f) {
        int64_t sh, m, l;
        get_short_mid_long_sides_of_3D_triangle(p.get(), f, &sh, &m, &l);
        EXPECT_TRUE(p->face3D[f].edgeFlags[m] & kEdgeDisdain);
        EXPECT_FALSE(p->face3D[f].edgeFlags[m] & kEdgePrefer);
    }

    // Equal Norse labels change nothing; different ones cut.
    for (int64_t f = 0; f < 4; ++f)
        for (uint32_t& w : p->face3D[f].edgeFlags) w = 0;
    for (PolyFace3D& f : p->face3D) f.norseLabel = 7;
    handle_dissimilar_norse_labels(p.get(), 0);
    for (int64_t f = 0; f < 4; ++f)
        for (int64_t e = 0; e < 3; ++e) EXPECT_EQ(p->face3D[f].edgeFlags[e], 0u);
    p->face3D[2].norseLabel = 1;
    slice_dissimilar_norse_labels(p.get());
    for (int64_t f = 0; f < 4; ++f)
        for (int64_t e = 0; e < 3; ++e)
            EXPECT_EQ(!Edge3DIsJoinable(p.get(), f, e), f == 2 || p->face3D[f].neighbour[e] == 2) << f << " " << e;
}

TEST(SlicingRules, QuadRuleAndHeartLabels) {
    // A square pyramid: the apex has valence 4, the base corners 3.
    PolyPtr p = HandSolid({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5, 0.5, 1}},
                          {{3, 2, 1, 0}, {0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}});
    int64_t hearts[40], count;
    for (PolyFace3D& f : p->face3D) f.norseLabel = -1;
    labelHeartsHavingValence(4, p.get(), &count, hearts);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(hearts[0], 4);
    EXPECT_EQ(hearts[1], -1);
    EXPECT_EQ(p->face3D[0].norseLabel, -1);
    for (int64_t f = 1; f < 5; ++f) EXPECT_EQ(p->face3D[f].norseLabel, 0);
    // No vertex of valence 5: every label stays -1 and nothing is cut.
    p->slicingMode = 13;
    AddSlicingTo_stellation_3(p.get());
    for (int64_t f = 0; f < 5; ++f)
        for (int64_t e = 0; e < p->face3D[f].count; ++e) EXPECT_TRUE(Edge3DIsJoinable(p.get(), f, e));
    // The square's four equal sides: side 3 permitted, 0, 1 and 2 forbidden.
    AddSlicingTo_stellation_4(p.get());
    EXPECT_TRUE(Edge3DIsJoinable(p.get(), 0, 3));
    for (int64_t e = 0; e < 3; ++e) EXPECT_FALSE(Edge3DIsJoinable(p.get(), 0, e));
}

// A wing beyond edge 0 of the cube's face 0 walks a belt of three faces,
// each next one across the side two before the side it was entered by (a
// square's far side): W1 across the edge, O opposite face 0, W1' opposite
// W1. Along the belt
// the joins W1-O and O-W1' are preferred and the belt is closed off from
// face 0 (W1'-0 cut); on one side face S, W1 and O are cut off and W1' is
// preferred. Nothing else is touched.
TEST(SlicingRules, AWingLaysABeltOfThreeFaces) {
    PolyPtr p = BuildSolid(18);
    ASSERT_TRUE(p);
    for (int64_t f = 0; f < p->faceCount3D; ++f)
        for (uint32_t& w : p->face3D[f].edgeFlags) w = 0;
    const auto touches = [&](int64_t a, int64_t b) {
        for (int64_t e = 0; e < 4; ++e)
            if (p->face3D[a].neighbour[e] == b) return true;
        return false;
    };
    const auto opposite = [&](int64_t a) {
        for (int64_t f = 0; f < 6; ++f)
            if (f != a && !touches(a, f)) return f;
        return int64_t(-1);
    };
    const int64_t W1 = p->face3D[0].neighbour[0], O = opposite(0), W1b = opposite(W1);
    std::vector<int64_t> sides;
    for (int64_t f = 0; f < 6; ++f)
        if (f != 0 && f != W1 && f != O && f != W1b) sides.push_back(f);
    ASSERT_EQ(sides.size(), 2u);
    build_wing_at(p.get(), 0, 0);
    using Pairs = std::set<std::pair<int64_t, int64_t>>;
    Pairs preferred, cut;
    for (int64_t f = 0; f < 6; ++f)
        for (int64_t e = 0; e < 4; ++e) {
            const int64_t g = p->face3D[f].neighbour[e];
            if (g < f) continue;
            if (Edge3DIsPreferred(p.get(), f, e)) preferred.insert({f, g});
            if (!Edge3DIsJoinable(p.get(), f, e)) cut.insert({f, g});
        }
    const auto pair = [](int64_t a, int64_t b) { return std::make_pair(std::min(a, b), std::max(a, b)); };
    bool matched = false;
    for (int64_t S : sides)
        matched = matched || (preferred == Pairs{pair(W1, O), pair(O, W1b), pair(W1b, S)} &&
                              cut == Pairs{pair(W1, S), pair(O, S), pair(W1b, 0)});
    EXPECT_TRUE(matched);
}

// Waterman's rule on the cube, which has no triangles: everything is cut,
// then the chain from face 4 opens its sides 1 and 3; across side 3 (G1,
// entered at m1) it opens m1 - 2 and m1 - 4 = m1, which leads back to face
// 4 entered at 3, whose sides 1 and 3 are open already, and from there to
// G1 again, side m1 - 2. Three edges open, none with a priority. With no
// face across face 4's side 3 the chain stops there: one edge open.
TEST(SlicingRules, WatermanChainOnTheCube) {
    PolyPtr p = BuildSolid(18);
    ASSERT_TRUE(p);
    const int64_t G1 = p->face3D[4].neighbour[3];
    const int64_t m1 = (p->face3D[4].neighbourEdge[3] + 3) % 4;
    AddSlicingTo_waterman(p.get());
    int64_t sides = 0;
    for (int64_t f = 0; f < p->faceCount3D; ++f)
        for (int64_t e = 0; e < 4; ++e) {
            sides += Edge3DIsJoinable(p.get(), f, e);
            EXPECT_EQ(p->face3D[f].edgeFlags[e] & (kEdgeDisdain | kEdgePrefer), 0u);
        }
    EXPECT_EQ(sides, 6);  // three edges, each seen from both faces
    EXPECT_TRUE(Edge3DIsJoinable(p.get(), 4, 1));
    EXPECT_TRUE(Edge3DIsJoinable(p.get(), 4, 3));
    EXPECT_TRUE(Edge3DIsJoinable(p.get(), G1, (m1 + 2) % 4));

    PolyPtr q = BuildSolid(18);
    ASSERT_TRUE(q);
    q->face3D[4].neighbour[3] = -1;
    q->face3D[G1].neighbour[m1] = -1;
    AddSlicingTo_waterman(q.get());
    sides = 0;
    for (int64_t f = 0; f < q->faceCount3D; ++f)
        for (int64_t e = 0; e < 4; ++e) sides += Edge3DIsJoinable(q.get(), f, e);
    EXPECT_EQ(sides, 2);
    EXPECT_TRUE(Edge3DIsJoinable(q.get(), 4, 1));
    // A four-cube unit from no face does nothing and ends its band.
    EXPECT_EQ(doTriHexTri_and_maybe_quads(q.get(), -1, 1, 1, 1), -1);
}

// Every solid with a cutting rule: flags agree from both sides, and the net
// grown through the set-up honours them.
class SlicedSolid : public ::testing::TestWithParam<NetSolid> {};

TEST_P(SlicedSolid, FlagsAgreeFromBothSides) {
    PolyPtr p = MakePoly();
    SetUpReallyGeneralPolyhedron(p.get(), GetParam().code, 1, 0, 0, nullptr, 1, 0.0f);
    ASSERT_EQ(p->status, kPolyStatusGood);
    for (int64_t f = 0; f < p->faceCount3D; ++f)
        for (int64_t e = 0; e < p->face3D[f].count; ++e)
            if (p->face3D[f].neighbour[e] >= 0)
                EXPECT_EQ(p->face3D[f].edgeFlags[e] & (kEdgeCut | kEdgePrefer | kEdgeDisdain),
                          MirrorEdgeFlags(p.get(), f, e) & (kEdgeCut | kEdgePrefer | kEdgeDisdain))
                    << GetParam().name << " face " << f << " edge " << e;
}

INSTANTIATE_TEST_SUITE_P(Rules, SlicedSolid,
                         ::testing::Values(NetSolid{82, "RH_A"}, NetSolid{83, "RH_B"}, NetSolid{305, "four_cubes"},
                                           NetSolid{306, "triambic"}, NetSolid{307, "five_octahedra"},
                                           NetSolid{310, "rhombicosacron"}, NetSolid{311, "Waterman"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// What each rule set leaves: every fragment of the grown net lies within one
// Norse label or weirdo group, and the labels and groups come in the counts
// the solid's symmetry gives.
TEST(SlicingRules, FragmentsFollowLabelsAndGroups) {
    struct Case {
        int64_t code;
        bool byGroup;          // fragments follow weirdo groups, else Norse labels
        int64_t parts, size;   // groups or labels, and the faces of each (0: any)
        int64_t fragments;     // fragments of the net (0: not pinned)
    };
    for (const Case c : {Case{82, true, 10, 6, 10}, Case{83, true, 12, 5, 12}, Case{305, false, 6, 0, 6},
                         Case{310, false, 20, 6, 20}}) {
        PolyPtr p = MakePoly();
        SetUpReallyGeneralPolyhedron(p.get(), c.code, 1, 0, 0, nullptr, 1, 0.0f);
        ASSERT_EQ(p->status, kPolyStatusGood) << c.code;
        std::map<int64_t, int64_t> parts;
        std::map<int64_t, std::set<int64_t>> partsOfFragment;
        for (int64_t n = 0; n < p->netFaceCount; ++n) {
            const PolyFace3D& F = p->face3D[p->netFace[n].face3D];
            const int64_t part = c.byGroup ? F.weirdoGroup : F.norseLabel;
            ++parts[part];
            partsOfFragment[p->netFace[n].fragment].insert(part);
        }
        EXPECT_EQ(int64_t(parts.size()), c.parts) << c.code;
        for (auto [part, faces] : parts)
            if (c.size) EXPECT_EQ(faces, c.size) << c.code << " part " << part;
        for (const auto& [fragment, in] : partsOfFragment) EXPECT_EQ(in.size(), 1u) << c.code << " fragment " << fragment;
        if (c.fragments) EXPECT_EQ(p->fragmentCount, c.fragments) << c.code;
    }
    // The compound's six bands, one fragment each: two of four units with
    // their squares, four without. (The squares hinge on concave hexagons,
    // whose inside point the overlap test once took outside them.)
    PolyPtr p = MakePoly();
    SetUpReallyGeneralPolyhedron(p.get(), 305, 1, 0, 0, nullptr, 1, 0.0f);
    std::map<int32_t, int> band;
    for (int64_t f = 0; f < p->faceCount3D; ++f) ++band[p->face3D[f].norseLabel];
    EXPECT_EQ(band, (std::map<int32_t, int>{{1, 24}, {2, 24}, {3, 12}, {4, 12}, {5, 12}, {6, 12}}));
}

// The fixed walks read the generated tables' face order: Waterman's chain
// opens from face 4, a hexagon (the generator lists hexagons first), and
// the net grows whole; the triambic icosahedron's five links start at face
// 0 and mark four faces each.
TEST(SlicingRules, FixedWalksFindTheFacesTheyNeed) {
    PolyPtr w = MakePoly();
    SetUpReallyGeneralPolyhedron(w.get(), 311, 1, 0, 0, nullptr, 1, 0.0f);
    ASSERT_EQ(w->status, kPolyStatusGood);
    EXPECT_EQ(w->face3D[4].count, 6);
    int64_t opened = 0;
    for (int64_t e = 0; e < 6; ++e) opened += Edge3DIsJoinable(w.get(), 4, e);
    EXPECT_GE(opened, 2);
    for (int64_t f = 0; f < w->faceCount3D; ++f) EXPECT_FALSE(IsOrphanFace(w.get(), f)) << f;
    EXPECT_EQ(w->fragmentCount, 1);

    PolyPtr t = MakePoly();
    SetUpReallyGeneralPolyhedron(t.get(), 306, 1, 0, 0, nullptr, 1, 0.0f);
    ASSERT_EQ(t->status, kPolyStatusGood);
    int64_t linked = 0;
    for (int64_t f = 0; f < t->faceCount3D; ++f) linked += t->face3D[f].norseLabel == 2;
    EXPECT_EQ(t->face3D[0].norseLabel, 2);
    EXPECT_EQ(linked, 20);
    EXPECT_EQ(t->fragmentCount, 1);
}

}  // namespace

namespace {

// The medial hexagonal hexecontahedron: its table cuts each visible region
// of a face plane into faces of at most ten corners in that plane. The net
// keeps a region whole (every seam between faces in one plane is a fold,
// the two faces laid side by side across it) and lays the solid as twelve
// pieces alike, one about each heart: five quadrilaterals and five regions.
TEST(SlicingRules, MedialHexagonalHexecontahedronFoldsItsRegionsWholeInTwelvePieces) {
    PolyPtr p = MakePoly();
    SetUpReallyGeneralPolyhedron(p.get(), 309, 1, 0, 0, nullptr, 1, 0.0f);
    ASSERT_EQ(p->status, kPolyStatusGood);
    ASSERT_EQ(p->faceCount3D, 300);
    EXPECT_EQ(p->netFaceCount, 300);
    EXPECT_EQ(p->fragmentCount, 12);
    std::map<int64_t, int> faces;
    for (int64_t n = 0; n < p->netFaceCount; ++n) ++faces[p->netFace[n].fragment];
    EXPECT_EQ(faces.size(), 12u);
    for (const auto& [fragment, count] : faces) EXPECT_EQ(count, 25) << fragment;
    auto normal = [&](int64_t f) {  // Newell's sum: corners on a straight run add nothing
        const PolyFace3D& F = p->face3D[f];
        triplex n{0, 0, 0};
        for (int64_t k = 0; k < F.count; ++k)
            n = Tadd(n, Tcross_product(p->coords3D[F.vertex[k]], p->coords3D[F.vertex[(k + 1) % F.count]]));
        return Tnormalize(n);
    };
    int seams = 0;
    for (int64_t f = 0; f < p->faceCount3D; ++f) {
        EXPECT_LE(p->face3D[f].count, 10);
        for (int64_t e = 0; e < p->face3D[f].count; ++e) {
            const int64_t g = p->face3D[f].neighbour[e];
            if (g <= f || std::fabs(Tdot_product(normal(f), normal(g)) - 1.0) > 1e-6) continue;
            ++seams;
            // Folded: the net faces of f and g are neighbours across it.
            const PolyNetFace& nf = p->netFace[p->face3D[f].netFace];
            bool folded = false;
            for (int64_t k = 0; k < nf.count; ++k) folded = folded || nf.neighbour[k] == p->face3D[g].netFace;
            EXPECT_TRUE(folded) << f << " " << g;
        }
    }
    // Six seams in each of the 60 regions: the three diagonals that cut it
    // into four faces and the cracks it holds (lines other faces meet it
    // along, with the region going on at both sides).
    EXPECT_EQ(seams, 360);
}

}  // namespace

namespace {

// A 1 by 1 by `length` box standing on the xy plane: face 0 the bottom,
// face 1 the top, faces 2 to 5 the sides (edge 0 of each on the bottom).
PolyPtr Box(double length) {
    return HandSolid({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, length}, {1, 0, length}, {1, 1, length},
                      {0, 1, length}},
                     {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}});
}

// The cut edges of every face, as (face, edge) pairs, read from both sides.
std::set<std::pair<int64_t, int64_t>> Cuts(const polyhedron* p) {
    std::set<std::pair<int64_t, int64_t>> out;
    for (int64_t f = 0; f < p->faceCount3D; ++f)
        for (int64_t e = 0; e < p->face3D[f].count; ++e)
            if (!Edge3DIsJoinable(p, f, e)) out.insert({f, e});
    return out;
}

void Relabel(polyhedron* p, std::initializer_list<int64_t> labels) {
    int64_t f = 0;
    for (int64_t l : labels) p->face3D[f++].siteLabel = l;
}

TEST(VoronoiSlicing, ShortestEdgeAndSharpestFoldRulesByElongation) {
    struct Case {
        int64_t mode;
        double length;
        size_t cuts;  // cut (face, edge) pairs, each edge seen from both faces
    } cases[] = {
        // Every side's shortest side is its bottom edge, the bottom a site
        // of its own: four bottom edges cut; the bottom's own shortest
        // (edge 0) lies among them; the top keeps its joins, one site with
        // the sides.
        {3, 1.5, 8},
        {4, 3.99, 0},  // no face four times as long as wide
        {4, 4.5, 8},
        // The sides' sharpest folds are all right angles: the first, their
        // bottom edge, is cut.
        {5, 4.5, 8},
        {5, 3.99, 0},
        {0, 4.5, 0},
        {6, 4.5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " length " << c.length);
        PolyPtr p = Box(c.length);
        ASSERT_EQ(p->faceCount3D, 6);
        Relabel(p.get(), {0, 5, 5, 5, 5, 5});
        permit_joining_everywhere(p.get());
        p->slicingMode = c.mode;
        MaybeAddSlicing(p.get());
        const auto cuts = Cuts(p.get());
        EXPECT_EQ(cuts.size(), c.cuts);
        for (const auto& [f, e] : cuts) EXPECT_TRUE(f == 0 || e == 0) << f << " " << e;
    }
}

TEST(VoronoiSlicing, FarSitesAndForeignEdges) {
    // Each face its own site at its centre: a side's top and bottom sites
    // lie farther than the mean of the nearest and the farthest, so every
    // side is cut from the top and the bottom; the top's and bottom's
    // neighbours lie at one distance: nothing more.
    PolyPtr p = Box(4.5);
    Relabel(p.get(), {0, 1, 2, 3, 4, 5});
    for (int64_t f = 0; f < 6; ++f) {
        triplex c{0, 0, 0};
        for (int64_t k = 0; k < 4; ++k) c = Tadd(c, p->coords3D[p->face3D[f].vertex[k]]);
        p->face3D[f].sitePoint = Tscale(c, 0.25);
    }
    permit_joining_everywhere(p.get());
    p->slicingMode = 2;
    MaybeAddSlicing(p.get());
    auto cuts = Cuts(p.get());
    EXPECT_EQ(cuts.size(), 16u);
    for (int64_t f = 2; f < 6; ++f) {
        EXPECT_EQ(cuts.count({f, 0}), 1u);
        EXPECT_EQ(cuts.count({f, 2}), 1u);
        EXPECT_EQ(cuts.count({f, 1}), 0u);
    }
    // All neighbours but one of the same site: the face is left.
    PolyPtr q = Box(4.5);
    Relabel(q.get(), {0, 1, 1, 1, 1, 1});
    for (int64_t f = 0; f < 6; ++f) q->face3D[f].sitePoint = triplex{double(f), 0, 0};
    permit_joining_everywhere(q.get());
    q->slicingMode = 2;
    MaybeAddSlicing(q.get());
    EXPECT_EQ(Cuts(q.get()).count({1, 0}), 0u);

    // Foreign edges: ids 1 apart are cut only with anyDifference; ids 2
    // apart either way.
    for (int32_t any : {0, 1}) {
        PolyPtr r = Box(1);
        Relabel(r.get(), {10, 11, 11, 13, 9, 10});
        permit_joining_everywhere(r.get());
        SliceMostForeignEdgesOfFace(r.get(), 2, any);
        // Face 2 (11) meets the bottom (10) across edge 0, face 3 (13)
        // across edge 1, the top (11) across edge 2 and face 5 (10) across
        // edge 3.
        const auto c = Cuts(r.get());
        EXPECT_EQ(c.count({2, 0}), size_t(any));
        EXPECT_EQ(c.count({2, 1}), 1u);
        EXPECT_EQ(c.count({2, 2}), 0u);
        EXPECT_EQ(c.count({2, 3}), size_t(any));
        EXPECT_EQ(c.size(), any ? 6u : 2u);
    }
    // The label rule: a face marked to cut every foreign edge keeps a join
    // one id away and cuts 2 away (mode 7 alone would cut beyond 3 only),
    // even toward a face that must join.
    PolyPtr s = Box(1);
    Relabel(s.get(), {10, 13, 11, 12, 9, kSiteMustJoin});
    s->face3D[2].sliceAllForeign = 1;
    permit_joining_everywhere(s.get());
    s->slicingMode = 7;
    MaybeAddSlicing(s.get());
    const auto c = Cuts(s.get());
    EXPECT_EQ(c.count({2, 0}), 0u);  // 11 against 10
    EXPECT_EQ(c.count({2, 2}), 1u);  // 11 against 13
    EXPECT_EQ(c.count({2, 3}), 1u);  // against the must-join face
}

}  // namespace

namespace {

// The peak pairing on a hand-made record: peaks 0 - 1 - 2 in a row and 3
// alone; hearts 0 and 1 under peak 1, heart 1 under peak 2.
TEST(RhombicPeaks, PairingPicksTouchedNeighboursAndStopsAtALonePeak) {
    RhombicPeaks s;
    StartRhombicPeaks(&s);
    s.peakCount = 4;
    for (int64_t p = 4; p < kRhombicPeaks; ++p) s.paired[p] = 1;
    s.adjacent[0][1] = s.adjacent[1][0] = s.adjacent[1][2] = s.adjacent[2][1] = 1;
    AddAdjoiningHeart(&s, 1, 0);
    AddAdjoiningHeart(&s, 1, 1);
    AddAdjoiningHeart(&s, 2, 1);
    EXPECT_EQ(s.heartsOfPeak[1][1], 1);
    EXPECT_EQ(s.heartsOfPeak[1][2], -1);
    EXPECT_EQ(highest_count_of_adjacent_hearts(&s, 0), 0);  // no hearts
    increment_heart_touches_for_peak(&s, 2);
    EXPECT_EQ(s.touches[1], 1);
    EXPECT_EQ(s.touches[0], 0);
    EXPECT_EQ(highest_count_of_adjacent_hearts(&s, 1), 1);
    EXPECT_EQ(get_suitable_single_peak(&s), 0);  // none paired yet: the lowest
    EXPECT_EQ(IsAdjacentToPairedPeak(&s, 1), 0);
    EXPECT_EQ(get_suitable_S(&s, 1), 2);  // 2's heart was touched, 0 has none
    s.touches[1] = 0;
    EXPECT_EQ(get_suitable_S(&s, 1), 0);  // ties go to the first
    // Pairing: 0 with 1 (its only neighbour); then 2, next to a paired peak,
    // finds no unpaired partner and the pairing ends with 2 and 3 alone.
    EXPECT_EQ(Cluster_peaks(&s), 1);
    EXPECT_EQ(s.cluster[0], 0);
    EXPECT_EQ(s.cluster[1], 0);
    EXPECT_EQ(s.cluster[2], -1);
    EXPECT_EQ(s.cluster[3], -1);
    EXPECT_EQ(IsAdjacentToPairedPeak(&s, 2), 1);
    EXPECT_EQ(get_suitable_single_peak(&s), 2);
    EXPECT_EQ(s.touches[0], 1);  // peak 1's hearts
    EXPECT_EQ(s.touches[1], 1);
}

// The cut inside each cluster of the rhombic hexecontahedron (mode 8): each
// peak is the sharp corner of three rhombi, each rhombus meets the other
// two of its peak along its two edges at the peak. So in every cluster of
// two peaks the rule cuts the joint between them (one edge between the two
// labels), then the edge to a rhombus of the same peak, then one more edge
// two faces on: three cuts in each of the ten clusters, one of them the
// joint, and none between clusters (the groups keep those apart).
TEST(RhombicPeaks, EachClusterIsCutThreeTimesOnceAtItsJoint) {
    PolyPtr p = BuildSolid(82);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->faceCount3D, 60);
    std::map<int64_t, int> inside, joint;
    int between = 0;
    for (int64_t f = 0; f < p->faceCount3D; ++f)
        for (int64_t e = 0; e < p->face3D[f].count; ++e) {
            const int64_t g = p->face3D[f].neighbour[e];
            if (g < f || Edge3DIsJoinable(p.get(), f, e)) continue;
            const PolyFace3D &F = p->face3D[f], &G = p->face3D[g];
            if (F.weirdoGroup != G.weirdoGroup) {
                ++between;
                continue;
            }
            ++inside[F.weirdoGroup];
            joint[F.weirdoGroup] += F.norseLabel != G.norseLabel;
        }
    EXPECT_EQ(between, 0);
    ASSERT_EQ(inside.size(), 10u);
    for (const auto& [group, cuts] : inside) {
        EXPECT_EQ(cuts, 3) << group;
        EXPECT_EQ(joint[group], 1) << group;
    }
}

// On the rhombic hexecontahedron (shape 82) every face holds one peak
// (vertex of three faces): its label is that peak's place among the
// solid's peaks in index order, read here from the vertex valences; the
// hearts a peak lists are those its faces hold.
TEST(RhombicPeaks, FacesTakeTheirPeaksNumber) {
    PolyPtr p = BuildSolid(82);
    ASSERT_TRUE(p);
    std::vector<int64_t> peaks;
    for (int64_t v = 0; v < p->vertexCount3D; ++v)
        if (p->linkCount3D[v] == 3) peaks.push_back(v);
    ASSERT_EQ(peaks.size(), 20u);
    RhombicPeaks s;
    StartRhombicPeaks(&s);
    for (int64_t v = 0; v < p->vertexCount3D; ++v) {
        if (p->linkCount3D[v] == 3) s.peak[s.peakCount++] = v;
        if (p->linkCount3D[v] == 5 && s.heartCount < kRhombicHearts) s.heart[s.heartCount++] = v;
    }
    for (int64_t f = 0; f < p->faceCount3D; ++f) p->face3D[f].norseLabel = -1;
    p->face3D[0].count = 0;  // a face without corners keeps -1
    AssignNorsenessToAllFaces(p.get(), &s);
    EXPECT_EQ(p->face3D[0].norseLabel, -1);
    for (int64_t f = 1; f < p->faceCount3D; ++f) {
        int64_t want = -1;
        for (int64_t k = 0; k < p->face3D[f].count && want < 0; ++k) {
            const auto it = std::find(peaks.begin(), peaks.end(), p->face3D[f].vertex[k]);
            if (it != peaks.end()) want = it - peaks.begin();
        }
        EXPECT_EQ(p->face3D[f].norseLabel, want) << f;
        for (int64_t k = 0; k < p->face3D[f].count; ++k)
            for (int64_t h = 0; h < s.heartCount; ++h)
                if (p->face3D[f].vertex[k] == s.heart[h]) {
                    const int64_t* row = s.heartsOfPeak[want];
                    EXPECT_NE(std::find(row, row + kRhombicHeartSlots, h), row + kRhombicHeartSlots) << f;
                }
    }
}

}  // namespace

namespace {

// Each whole-solid side rule on one triangle of a tetrahedron of six
// different edges, which shares every edge (the rules write both sides,
// and the tetrahedron's later faces may mark an edge again): the face's
// chosen side, found here from its own edge lengths, ends with the rule's
// bits unless a later face's rule marked the same edge. Faces other than
// triangles are untouched by the triangle rules; the all-face rules reach
// a box's quadrilaterals.
TEST(SlicingRules, EverySideRuleMarksItsSide) {
    PolyPtr tet = HandSolid({{0, 0, 0}, {3, 0, 0}, {0.4, 2, 0}, {1, 0.7, 1.9}},
                            {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {2, 0, 3}});
    ASSERT_EQ(tet->faceCount3D, 4);
    enum Pick { kShortest, kMiddle, kLongest };
    struct Case {
        const char* name;
        void (*rule)(polyhedron*);
        Pick pick;
        bool startForbidden;
        uint32_t want;  // the chosen side's flag word on the last face
    } cases[] = {
        {"prefer shortest", prefer_shortest_sides_of_all_triangles, kShortest, false, kEdgePrefer},
        {"prefer shortest, all faces", prefer_shortest_sides_of_all_faces, kShortest, false, kEdgePrefer},
        {"prefer middle", prefer_middle_sides_of_all_triangles, kMiddle, false, kEdgePrefer},
        {"permit middle", permit_middle_sides_of_all_triangles, kMiddle, true, 0},
        {"disdain middle", disdain_middle_sides_of_all_triangles, kMiddle, false, kEdgeDisdain},
        {"forbid longest", forbid_longest_sides_of_all_triangles, kLongest, false, kEdgeCut},
        {"permit longest, all faces", permit_longest_sides_of_all_faces, kLongest, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int64_t f = 0; f < 4; ++f)
            for (uint32_t& w : tet->face3D[f].edgeFlags) w = 0;
        if (c.startForbidden) forbid_joining_everywhere(tet.get());
        c.rule(tet.get());
        // The last face's side: nothing after it overrides.
        double len[3];
        for (int64_t e = 0; e < 3; ++e)
            len[e] = Tdistance(tet->coords3D[tet->face3D[3].vertex[e]], tet->coords3D[tet->face3D[3].vertex[(e + 1) % 3]]);
        const int64_t shortest = std::min_element(len, len + 3) - len, longest = std::max_element(len, len + 3) - len;
        const int64_t side = c.pick == kShortest ? shortest : c.pick == kLongest ? longest : 3 - shortest - longest;
        EXPECT_EQ(tet->face3D[3].edgeFlags[side], c.want);
        EXPECT_EQ(MirrorEdgeFlags(tet.get(), 3, side), c.want);
    }
    // Boxes: the triangle rules leave quadrilaterals; the all-face rules
    // take each face's first shortest (edge 0) or first longest side.
    PolyPtr box = Box(3);
    prefer_shortest_sides_of_all_triangles(box.get());
    forbid_longest_sides_of_all_triangles(box.get());
    for (int64_t f = 0; f < 6; ++f)
        for (int64_t e = 0; e < 4; ++e) EXPECT_EQ(box->face3D[f].edgeFlags[e], 0u);
    prefer_shortest_sides_of_all_faces(box.get());
    for (int64_t f = 2; f < 6; ++f) EXPECT_TRUE(Edge3DIsPreferred(box.get(), f, 0)) << f;
    forbid_joining_everywhere(box.get());
    permit_longest_sides_of_all_faces(box.get());
    for (int64_t f = 2; f < 6; ++f) EXPECT_TRUE(Edge3DIsJoinable(box.get(), f, 1)) << f;
    // The bottom's sides are all equal: it opens its first, which face 5
    // shares; the other sides' bottom edges stay cut.
    EXPECT_TRUE(Edge3DIsJoinable(box.get(), 5, 0));
    for (int64_t f = 2; f < 5; ++f) EXPECT_FALSE(Edge3DIsJoinable(box.get(), f, 0)) << f;
}

// The face measures on a 1 by 1 by 3 box and on two coplanar squares.
TEST(SlicingMeasures, PlanesFoldsAndDistancesToNeighbours) {
    PolyPtr box = Box(3);
    PLANED plane{};
    GetPlaneFromFace(box.get(), 2, &plane);  // the side y = 0
    EXPECT_NEAR(std::fabs(plane.b), 1, 1e-12);
    EXPECT_NEAR(plane.a, 0, 1e-12);
    for (int64_t k = 0; k < 4; ++k) {
        const triplex v = box->coords3D[box->face3D[2].vertex[k]];
        EXPECT_NEAR(plane.a * v.x + plane.b * v.y + plane.c * v.z + plane.d, 0, 1e-12);
    }
    EXPECT_NEAR(DihedralAngleCosineAtEdge(box.get(), 2, 0), 0, 1e-12);  // a right angle
    // Side centre (0.5, 0, 1.5), bottom centre (0.5, 0.5, 0).
    EXPECT_NEAR(DistanceToNeighboringCentroid(box.get(), 2, 0), std::hypot(0.5, 1.5), 1e-12);
    box->face3D[2].sitePoint = triplex{0, 0, 0};
    box->face3D[0].sitePoint = triplex{3, 4, 0};
    EXPECT_NEAR(DistanceToNeighboringSite(box.get(), 2, 0), 5, 1e-12);
    // Two squares side by side in one plane fold by nothing.
    PolyPtr flat = HandSolid({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}},
                             {{0, 1, 2, 3}, {1, 4, 5, 2}});
    ASSERT_EQ(flat->face3D[0].neighbour[1], 1);
    EXPECT_NEAR(DihedralAngleCosineAtEdge(flat.get(), 0, 1), 1, 1e-12);
    // Two triangles on the edge from (0, 0, 0) to (1, 0, 0), the second
    // turned up out of the first one's plane by t: their unit normals (0, 0,
    // -1) and (0, sin t, -cos t) meet at cos t.
    for (const double t : {std::acos(-1.0) / 3, 2 * std::acos(-1.0) / 3, 0.25}) {
        PolyPtr hinge = HandSolid({{0, 0, 0}, {1, 0, 0}, {0.5, -1, 0}, {0.5, std::cos(t), std::sin(t)}},
                                  {{0, 1, 2}, {1, 0, 3}});
        ASSERT_EQ(hinge->face3D[0].neighbour[0], 1);
        EXPECT_NEAR(DihedralAngleCosineAtEdge(hinge.get(), 0, 0), std::cos(t), 1e-12) << t;
        EXPECT_NEAR(DihedralAngleCosineAtEdge(hinge.get(), 1, 0), std::cos(t), 1e-12) << t;
    }
}

}  // namespace
