// Ear clipping: the triangles of each net face are disjoint, lie inside it
// and add up to its shoelace area, for convex, concave and clockwise faces;
// the triangle records agree with their face and its 3D face.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "hand_net.h"
#include "nets/net_triangles.h"

namespace {

// Taken by value, so the caller's polygon is left as it was; reversing flips a face's turn without
// changing its shape.
Polygon2 Reversed(Polygon2 p) {
    std::reverse(p.begin(), p.end());
    return p;
}

// Every expected count is corners minus two (triangle 3 to 1, comb and star 10 to 8, U 8 to 6), so
// each shape must be split into the fewest triangles in either turn.
TEST(EarClip, FacesOfEveryShapeAreCoveredExactlyInBothTurns) {
    struct Case {
        const char* name;
        Polygon2 corners;
        int64_t triangles;
    } cases[] = {
        {"triangle", {{0, 0}, {1, 0}, {0, 1}}, 1},
        {"square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 2},
        {"L hexagon", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, 4},
        {"arrow", {{0, 0}, {2, 1}, {0, 2}, {0.5, 1}}, 2},
        {"comb", {{0, 0}, {5, 0}, {5, 3}, {4, 3}, {4, 1}, {3, 1}, {3, 3}, {2, 3}, {2, 1}, {0, 1}}, 8},
        {"star", {{0, 3}, {1, 1}, {3, 1}, {1.4, -0.4}, {2, -2.5}, {0, -1}, {-2, -2.5}, {-1.4, -0.4}, {-3, 1}, {-1, 1}},
         8},
        {"dart with reflex corner first", {{1, 1}, {0, 0}, {3, 1}, {0, 2}}, 2},
        {"square with a corner on an edge", {{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}}, 3},
        {"U", {{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}, 6},
    };
    for (const Case& c : cases)
        for (bool clockwise : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (clockwise ? " clockwise" : ""));
            PolyPtr p = MakeEmptyNet();
            ASSERT_TRUE(p);
            // The clockwise run reverses the same corners, so its cover is checked against the
            // reversed list.
            const Polygon2 corners = clockwise ? Reversed(c.corners) : c.corners;
            const int64_t f = AddHandFace(p.get(), corners);
            EarClip(f, p.get());
            EXPECT_EQ(CheckCover(p.get(), f, corners), c.triangles);
            EXPECT_EQ(p->status, kPolyStatusGood);
        }
}

// The fixed seed 27 makes the 400 random faces the same on every run.
TEST(EarClip, RandomStarShapedFacesAreCoveredExactly) {
    std::mt19937 rng(27);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int trial = 0; trial < 400; ++trial) {
        // n cycles through 4 to 10 corners as the trial number grows.
        const int n = 4 + trial % 7;
        // One corner per sector of the circle keeps the face simple.
        std::vector<double> angles;
        // Corner k's angle lies in [k, k + 0.9) sectors of 2π/n, so angles strictly increase and
        // no two corners share a sector; for n = 4 and a draw of 0.5, corner 1 sits at 1.45 · π/2.
        for (int k = 0; k < n; ++k) angles.push_back((k + 0.9 * unit(rng)) * 2 * M_PI / n);
        Polygon2 corners;
        for (double a : angles) {
            // Radii in [0.2, 1.2) keep every corner off the centre, so each face is star-shaped
            // about the origin.
            const double r = 0.2 + unit(rng);
            corners.push_back({r * std::cos(a), r * std::sin(a)});
        }
        // Odd trials run clockwise.
        if (trial % 2) corners = Reversed(corners);
        SCOPED_TRACE(trial);
        PolyPtr p = MakeEmptyNet();
        ASSERT_TRUE(p);
        const int64_t f = AddHandFace(p.get(), corners);
        EarClip(f, p.get());
        EXPECT_EQ(CheckCover(p.get(), f, corners), n - 2);
    }
}

TEST(EarClip, PartOrderOfEarsAndDegenerateFaces) {
    PolyPtr p = MakeEmptyNet();
    ASSERT_TRUE(p);
    Polygon2 pentagon;
    for (int k = 0; k < 5; ++k) pentagon.push_back({std::cos(2 * M_PI * k / 5), std::sin(2 * M_PI * k / 5)});
    const int64_t f = AddHandFace(p.get(), pentagon);
    EarClip(f, p.get());
    ASSERT_EQ(p->netTriangleCount, 3);
    // Ears go last corner first: corner 4 (3, 4, 0), then corner 3 (2, 3, 0), and the three
    // corners left make (0, 1, 2).
    const uint16_t expected[3][3] = {{3, 4, 0}, {2, 3, 0}, {0, 1, 2}};
    for (int t = 0; t < 3; ++t)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(p->netTriangle[t].faceCorner[k], expected[t][k]) << t << " " << k;
    // An L hexagon is first clipped at a convex corner beside its reflex corner.
    const int64_t l = AddHandFace(p.get(), {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}});
    EarClip(l, p.get());
    // Triangle 3 is the L's first, since the pentagon took 0 to 2; its middle corner 2 at (2, 1)
    // is the ear tip beside reflex corner 3 at (1, 1).
    EXPECT_EQ(p->netTriangle[3].faceCorner[1], 2);
    // All corners on one line: no triangle.
    const int64_t line = AddHandFace(p.get(), {{0, 5}, {1, 5}, {2, 5}, {3, 5}});
    const int64_t before = p->netTriangleCount;
    EarClip(line, p.get());
    EXPECT_EQ(p->netTriangleCount, before);
    // A collinear face writes no triangle and leaves its own triangle count at zero.
    EXPECT_EQ(p->netFace[line].triangleCount, 0);
}

TEST(EarClip, FullTableSetsStatusSevenAndWritesNothing) {
    PolyPtr p = MakeEmptyNet();
    ASSERT_TRUE(p);
    const int64_t f = AddHandFace(p.get(), {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    // With one slot left, the square's first triangle fills the table, the face records that one
    // triangle, and the status is set.
    p->netTriangleCount = kMaxNetTriangles - 1;
    EarClip(f, p.get());
    EXPECT_EQ(p->netTriangleCount, kMaxNetTriangles);
    EXPECT_EQ(p->status, kPolyStatusNetTrianglesExhausted);
    EXPECT_EQ(p->netFace[f].triangleCount, 1);
}

TEST(NetTriangles, RecordsAgreeWithTheirFaceAndThe3DFace) {
    PolyPtr p = MakeEmptyNet();
    ASSERT_TRUE(p);
    // A 3D pentagon whose edges 1 and 3 have neighbours 7 and 9.
    p->faceCount3D = 10;
    PolyFace3D& F = p->face3D[4];
    F = p->blankFace3D;
    F.count = 5;
    F.neighbour[1] = 7;
    F.neighbour[3] = 9;
    Polygon2 pentagon;
    for (int k = 0; k < 5; ++k) pentagon.push_back({std::cos(2 * M_PI * k / 5), std::sin(2 * M_PI * k / 5)});
    const int64_t f = AddHandFace(p.get(), pentagon, 4);
    PolyNetFace& nf = p->netFace[f];
    // Offset 2 maps net corner a to 3D corner (a + 2) % 5, which the solidCorner checks below rely
    // on.
    nf.vertexOffset = 2;
    nf.fragment = 3;
    nf.creviceRegion = 5;
    nf.faceMark = 9;
    // With every face edge flagged, a triangle edge's tab flag must equal its outline flag:
    // diagonals carry none.
    for (int k = 0; k < 5; ++k) nf.tabFlag[k] = 1;
    EarClip(f, p.get());
    ASSERT_EQ(nf.triangleCount, 3);
    EXPECT_EQ(nf.firstTriangle, 0);
    for (int64_t t = 0; t < 3; ++t) {
        const PolyNetTriangle& tri = p->netTriangle[t];
        EXPECT_EQ(tri.tag, 0);
        EXPECT_EQ(tri.isTab, 0);
        EXPECT_EQ(tri.fragment, 3);
        EXPECT_EQ(tri.creviceRegion, 5);
        EXPECT_EQ(tri.faceMark, 9);
        EXPECT_EQ(tri.twisted, 0);
        for (int e = 0; e < 3; ++e) {
            const int64_t a = tri.faceCorner[e], b = tri.faceCorner[(e + 1) % 3];
            EXPECT_EQ(tri.vertex[e], nf.vertex[a]);
            EXPECT_EQ(tri.solidCorner[e], (a + 2) % 5);
            // A triangle edge from corner a to b lies on the outline only when b follows a around
            // the face.
            const bool outline = (a + 1) % 5 == b;
            EXPECT_EQ(tri.outlineFlag[e], outline ? 1 : 0);
            EXPECT_EQ(tri.tabFlag[e], outline ? 1 : 0);
            // Outline edge a maps to 3D edge (a + 2) % 5; net edge 4 gives 3D edge 1 (neighbour
            // 7), net edge 1 gives 3D edge 3 (neighbour 9), and the rest are expected to read -1.
            const int64_t glue = !outline ? -1 : (a + 2) % 5 == 1 ? 7 : (a + 2) % 5 == 3 ? 9 : -1;
            EXPECT_EQ(tri.glueUnder[e], glue) << t << " " << e;
        }
    }
    // Run after ear clipping, it must leave the face's first triangle and count as they were.
    describeTrianglesInFaces(p.get());
    EXPECT_EQ(nf.firstTriangle, 0);
    EXPECT_EQ(nf.triangleCount, 3);
}

TEST(NetTriangles, TheCubeCrossNetIsCoveredTwoTrianglesAFace) {
    PolyPtr p = MakePoly();
    ASSERT_TRUE(p);
    // Code 18 is the cube in the solids table; its six faces must come out as twelve triangles.
    SetUpReallyGeneralPolyhedron(p.get(), 18, 1, 0, 0, nullptr, 1, 0.0f);
    ASSERT_EQ(p->netFaceCount, 6);
    EXPECT_EQ(p->netTriangleCount, 12);
    int64_t next = 0;
    for (int64_t f = 0; f < p->netFaceCount; ++f) {
        SCOPED_TRACE(f);
        Polygon2 face;
        for (int64_t k = 0; k < p->netFace[f].count; ++k) {
            const int64_t v = p->netFace[f].vertex[k];
            face.push_back({p->coords2D[v][0], p->coords2D[v][1]});
        }
        // Each face's triangles follow the previous face's, two apiece.
        EXPECT_EQ(p->netFace[f].firstTriangle, next);
        EXPECT_EQ(CheckCover(p.get(), f, face), 2);
        next += 2;
    }
}

}  // namespace

namespace {

temp2Dface FlatFace(const Polygon2& corners) {
    temp2Dface t{};
    t.count = int64_t(corners.size());
    for (size_t k = 0; k < corners.size(); ++k) {
        t.vertex[k].x = corners[k].first;
        t.vertex[k].y = corners[k].second;
        // Position keeps each corner's original index, so deletions can be traced by what shifts
        // down.
        t.vertex[k].position = int64_t(k);
    }
    labelConvexPointsOfTempface(&t);
    return t;
}

// The ear choice on flat faces: an L-shaped hexagon's reflex corner (1, 1)
// makes its convex neighbours the ideal ears, the first of them chosen; a
// convex pentagon takes its last corner; four corners on one line have no
// convex corner. Deleting keeps order; a corner reads back with z = 0.
TEST(TempfaceEars, ConvexCornersNextToReflexOnesComeFirst) {
    temp2Dface L = FlatFace({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}});
    // The reflex corner (1, 1) is labelled 3; the convex pentagon's corners below are each
    // labelled 2.
    EXPECT_EQ(L.label[3], 3);
    EXPECT_TRUE(eitherNeighborOfTempfaceVertIsConcave(&L, 2));
    EXPECT_TRUE(eitherNeighborOfTempfaceVertIsConcave(&L, 4));
    EXPECT_FALSE(eitherNeighborOfTempfaceVertIsConcave(&L, 0));
    // An index past the six corners reports no concave neighbour.
    EXPECT_FALSE(eitherNeighborOfTempfaceVertIsConcave(&L, 9));
    EXPECT_EQ(indexOfAConvexVertIdeallyWithConcaveNeighborInTempface(&L), 2);

    temp2Dface P = FlatFace({{1, 0}, {0.309, 0.951}, {-0.809, 0.588}, {-0.809, -0.588}, {0.309, -0.951}});
    for (int k = 0; k < 5; ++k) EXPECT_EQ(P.label[k], 2);
    EXPECT_EQ(indexOfAConvexVertIdeallyWithConcaveNeighborInTempface(&P), 4);
    // Deleting index 1 shifts later corners down while their positions keep original indices 2 and
    // 4.
    DeleteVertexFromTempface(1, &P);
    ASSERT_EQ(P.count, 4);
    EXPECT_EQ(P.vertex[1].position, 2);
    EXPECT_EQ(P.vertex[3].position, 4);
    // Index 4 is past the four corners left, so nothing is deleted.
    DeleteVertexFromTempface(4, &P);
    EXPECT_EQ(P.count, 4);
    // Slot 1 now holds original corner 2, read back with z set to 0.
    const triplex g = grab_coordinatesOfTempface(&P, 1);
    EXPECT_EQ(g.x, -0.809);
    EXPECT_EQ(g.y, 0.588);
    EXPECT_EQ(g.z, 0);

    temp2Dface line = FlatFace({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    EXPECT_EQ(indexOfAConvexVertIdeallyWithConcaveNeighborInTempface(&line), -1);

    testing::internal::CaptureStdout();
    printTempfaceInMathematicaForm(&line);
    // The printed line repeats the first corner to close the outline.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Graphics[Line[{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 0}}]]\n");
}

}  // namespace
