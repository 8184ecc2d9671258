// Face links against a brute-force edge map on every solid, edge kinds on
// convex and star solids, and the face geometry against textbook values of
// the regular solids; the hand-made cases of one edge over three faces,
// coplanar neighbours and corners on a straight run; the edge table's limit.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "poly_fixture.h"
#include "polyhedra/face_geometry.h"
#include "polyhedra/face_link_walk.h"
#include "polyhedra/face_links.h"
#include "polyhedra/flat_face.h"
#include "polyhedra/poly_store.h"

namespace {

const double kPi = 3.14159265358979323846;

struct LinkCase {
    int64_t code;
    bool convex;
};

const LinkCase kLinkCases[] = {{16, true},  {18, true},  {19, true},  {9, true},   {17, true},  {7, true},
                               {1, true},   {2, true},   {3, true},   {4, true},   {6, true},   {0, true},
                               {12, true},  {8, true},   {5, true},   {311, true}, {82, false}, {83, false},
                               {13, false}, {20, false}, {21, false}, {305, false}, {306, false}, {307, false},
                               {310, false}};

class FaceLinks : public ::testing::TestWithParam<LinkCase> {};

TEST_P(FaceLinks, AgreeWithABruteForceEdgeMap) {
    const LinkCase c = GetParam();
    PolyPtr p = BuildSolid(c.code);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->status, kPolyStatusGood);
    EXPECT_EQ(p->linksBuilt, 1);
    // Undirected edge -> the faces and edges that use it.
    std::map<std::pair<int64_t, int64_t>, std::vector<std::pair<int64_t, int64_t>>> uses;
    std::map<int64_t, int> cornersAt;
    for (int64_t f = 0; f < p->faceCount3D; ++f) {
        const PolyFace3D& F = p->face3D[f];
        for (int64_t e = 0; e < F.count; ++e) {
            const int64_t a = F.vertex[e], b = F.vertex[(e + 1) % F.count];
            uses[{std::min(a, b), std::max(a, b)}].push_back({f, e});
            ++cornersAt[a];
        }
    }
    int64_t halfEdges = 0;
    for (const auto& [edge, list] : uses) {
        ASSERT_EQ(list.size(), 2u) << "a closed solid uses each edge twice";
        for (int side = 0; side < 2; ++side) {
            const auto [f, e] = list[side];
            const auto [g, m] = list[1 - side];
            const PolyFace3D &F = p->face3D[f], &G = p->face3D[g];
            EXPECT_EQ(F.neighbour[e], g);
            // The neighbour's position of this edge's first vertex.
            EXPECT_EQ(G.vertex[F.neighbourEdge[e]], F.vertex[e]);
            int64_t of, oe;
            EXPECT_EQ(Get3DEdgeFromNeighborsPOV(f, e, &of, &oe, p.get()), 1);
            EXPECT_EQ(of, g);
            EXPECT_EQ(oe, m);
            EXPECT_EQ(G.neighbour[oe], f);
            ++halfEdges;
        }
    }
    EXPECT_EQ(p->vertexCount3D - halfEdges / 2 + p->faceCount3D, 2);
    for (const auto& [v, n] : cornersAt) EXPECT_EQ(p->linkCount3D[v], n) << v;

    // Kinds: every fold of a convex solid is outward; star solids have valleys.
    int concave = 0;
    for (int64_t f = 0; f < p->faceCount3D; ++f)
        for (int64_t e = 0; e < p->face3D[f].count; ++e) {
            const uint32_t k = p->face3D[f].edgeKind[e];
            ASSERT_TRUE(k == 2 || k == 3);
            // Coplanar neighbours (the Waterman solid's split squares) count as
            // concave; a convex solid has no other concave edge.
            const double dot = Tdot_product(p->face3D[f].normal, p->face3D[p->face3D[f].neighbour[e]].normal);
            concave += k == 3 && dot < 1 - 1e-6;
            if (dot >= 1 - 1e-6) {
                EXPECT_EQ(k, 3u);
            }
            EXPECT_EQ(concaveEdgeExistsBetween3DFaces(f, p->face3D[f].neighbour[e], p.get()) == 1, k == 3 ||
                      [&] {  // another edge to the same face may be the concave one
                          for (int64_t j = 0; j < p->face3D[f].count; ++j)
                              if (p->face3D[f].neighbour[j] == p->face3D[f].neighbour[e] &&
                                  p->face3D[f].edgeKind[j] == 3)
                                  return true;
                          return false;
                      }());
        }
    if (c.convex) {
        EXPECT_EQ(concave, 0);
        EXPECT_EQ(p->hasConcaveEdge, c.code == 311);
    } else {
        EXPECT_GT(concave, 0);
        EXPECT_EQ(p->hasConcaveEdge, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Solids, FaceLinks, ::testing::ValuesIn(kLinkCases),
                         [](const auto& info) { return "code" + std::to_string(info.param.code); });

// Regular solids: face count n-gons of side s, area n s^2 / (4 tan(pi/n)),
// corners (n - 2) pi / n, normals along the face centroid, and the oriented
// normal equal to the normal (the faces lie flat counter-clockwise).
TEST(FaceGeometry, RegularSolidsMatchTextbookValues) {
    for (int64_t code : {16, 18, 19, 9, 17}) {
        PolyPtr p = BuildSolid(code);
        ASSERT_TRUE(p);
        for (int64_t f = 0; f < p->faceCount3D; ++f) {
            const PolyFace3D& F = p->face3D[f];
            const int64_t n = F.count;
            const double s = Tdistance(p->coords3D[F.vertex[0]], p->coords3D[F.vertex[1]]);
            triplex normal;
            const double area = unsignedAreaAndNormalOf3DPolygon(p.get(), f, &normal);
            EXPECT_NEAR(area, n * s * s / (4 * std::tan(kPi / double(n))), 1e-9) << code;
            triplex centroid{0, 0, 0};
            for (int64_t k = 0; k < n; ++k) centroid = Tadd(centroid, p->coords3D[F.vertex[k]]);
            const triplex dir = Tnormalize(centroid);
            EXPECT_NEAR(Tdot_product(normal, dir), 1, 1e-12) << code << " face " << f;
            EXPECT_NEAR(Tdot_product(F.normal, dir), 1, 1e-12);
            EXPECT_NEAR(Tdot_product(F.orientedNormal, dir), 1, 1e-12);
            EXPECT_NEAR(F.plane.n.x * dir.x + F.plane.n.y * dir.y + F.plane.n.z * dir.z, 1, 1e-9);
            for (int64_t k = 0; k < n; ++k) {
                EXPECT_NEAR(F.angle[k], (n - 2) * kPi / double(n), 1e-6);
                EXPECT_NEAR(InternalAngleAround3DVertex(p.get(), f, k), (n - 2) * kPi / double(n), 1e-12);
                EXPECT_EQ(F.convexity[k], 2);
            }
        }
    }
}

// A record holding the given points and faces, linked.
PolyPtr HandMade(const std::vector<triplex>& points, const std::vector<std::vector<int64_t>>& faces) {
    PolyPtr p = MakePoly();
    if (!p || !getPolyStorageEtc(p.get())) return nullptr;
    std::vector<int64_t> index;
    for (const triplex& q : points) index.push_back(AddNew3DDVertToPolyhedron(p.get(), q));
    for (const auto& face : faces) {
        std::vector<int64_t> list;
        for (int64_t k : face) list.push_back(index[size_t(k)]);
        Add3DFaceToPolyhedron_macro(p.get(), list.data(), int32_t(list.size()), -1, 1, 0, 0, -1, -1, -1);
    }
    Calc3DAngles(p.get());
    Build3DConnectivity(p.get());
    return p;
}

TEST(FaceLinks, ThreeFacesOnOneEdgeAndCoplanarNeighbours) {
    // Faces 0, 1 and 2 all use the edge (0, 1).
    PolyPtr p = HandMade({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, -1, 0}},
                         {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}});
    ASSERT_TRUE(p);
    EXPECT_EQ(p->face3D[1].neighbour[0], 0);  // the second links to the first
    EXPECT_EQ(p->face3D[2].neighbour[0], 0);  // the third links to the first...
    EXPECT_EQ(p->face3D[0].neighbour[0], 2);  // ...which now points at the third

    // Two coplanar squares: their shared edge is concave (kind 3).
    PolyPtr q = HandMade({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}},
                         {{0, 1, 2, 3}, {1, 4, 5, 2}});
    ASSERT_TRUE(q);
    EXPECT_EQ(q->face3D[0].neighbour[1], 1);
    EXPECT_EQ(q->face3D[0].edgeKind[1], 3u);
    EXPECT_EQ(q->hasConcaveEdge, 1);
    EXPECT_EQ(concaveEdgeExistsBetween3DFaces(0, 1, q.get()), 1);
    EXPECT_EQ(concaveEdgeExistsBetween3DFaces(0, 2, q.get()), 0);
    EXPECT_EQ(concaveEdgeExistsBetween3DFaces(-1, 1, q.get()), 0);
    int64_t of, oe;
    EXPECT_EQ(Get3DEdgeFromNeighborsPOV(0, 0, &of, &oe, q.get()), 0);  // no neighbour there
    EXPECT_EQ(of, -1);
    EXPECT_EQ(Get3DEdgeFromNeighborsPOV(-1, 0, &of, &oe, q.get()), 0);

    SetNorseLabelOfFace3D(3, 7, q.get());
    EXPECT_EQ(GetNorseLabelOfFace3D(3, q.get()), 7);
    SetNorseLabelOfFace3D(kMax3DFaces, 9, q.get());
    EXPECT_EQ(GetNorseLabelOfFace3D(kMax3DFaces, q.get()), -1);
    SetNorseLabelOfAllFaces3D(4, q.get());
    EXPECT_EQ(GetNorseLabelOfFace3D(kMax3DFaces - 1, q.get()), 4);
}

// Triangles of their own three vertices each, more edges than the table
// registers, then each again turned the other way: an original's edge is
// linked to its copy exactly when it was among the first kMaxLinkedEdges
// registered, and every corner is counted once a face.
TEST(FaceLinks, EdgesPastTheTablesLimitStayUnlinked) {
    struct Tri {
        int64_t vertex[3], count = 3, neighbour[3] = {-1, -1, -1}, neighbourEdge[3] = {-1, -1, -1};
    };
    const int64_t n = kMaxLinkedEdges / 3 + 5;
    std::vector<Tri> faces(size_t(2 * n));
    for (int64_t i = 0; i < n; ++i)
        for (int64_t k = 0; k < 3; ++k) {
            faces[size_t(i)].vertex[k] = 3 * i + k;
            faces[size_t(n + i)].vertex[k] = 3 * i + 2 - k;
        }
    std::vector<uint16_t> uses(size_t(3 * n), 0);
    ASSERT_TRUE(LinkFacesAfresh(faces.data(), 0, 2 * n, uses.data(), 3 * n));
    int64_t wrong = 0, linked = 0;
    for (int64_t i = 0; i < n; ++i)
        for (int64_t k = 0; k < 3; ++k) {
            const Tri& F = faces[size_t(i)];
            const bool registered = 3 * i + k < kMaxLinkedEdges;
            linked += F.neighbour[k] >= 0;
            // Edge k (3i + k, 3i + k + 1) is the copy's edge 1 - k, mod 3.
            const int64_t e = (4 - k) % 3;
            if (registered ? F.neighbour[k] != n + i || F.neighbourEdge[k] != (e + 1) % 3 ||
                                 faces[size_t(n + i)].neighbour[e] != i
                           : F.neighbour[k] != -1 || faces[size_t(n + i)].neighbour[e] != -1)
                ++wrong;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(linked, kMaxLinkedEdges);
    for (size_t v = 0; v < uses.size(); ++v) ASSERT_EQ(uses[v], 2u) << v;
}

TEST(FaceGeometry, StraightRunsAndNearlyCollinearCorners) {
    // A pentagon in the plane z = 1 whose extreme corner (greatest x, then
    // y) sits on a straight run: the normal must still be +z.
    PolyPtr p = HandMade({{1, 0, 1}, {1, 0.5, 1}, {1, 1, 1}, {0, 1, 1}, {0, 0, 1}}, {{0, 1, 2, 3, 4}});
    ASSERT_TRUE(p);
    const PolyFace3D& F = p->face3D[0];
    EXPECT_NEAR(F.normal.z, 1, 1e-12);
    EXPECT_EQ(F.convexity[1], 1);  // the straight corner
    EXPECT_NEAR(F.angle[1], kPi, 1e-6);
    // A corner turning by rounding noise only: a finite angle, not NaN.
    PolyPtr q = HandMade({{0, 0, 0}, {1, 1e-9, 0}, {2, 0, 0}, {1, 1, 0}}, {{0, 1, 2, 3}});
    ASSERT_TRUE(q);
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(std::isfinite(q->face3D[0].angle[k]));
    EXPECT_NEAR(q->face3D[0].angle[1], kPi, 1e-6);
}

// The textbook cases of one face: the unit square both ways round, an
// L-shaped hexagon (area 3, one reflex corner) and a triangle with a doubled
// corner; the corner steppers of solid, net and flat faces.
TEST(FaceGeometry, OneFaceAreaNormalCornersAndSteps) {
    PolyPtr p = HandMade({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}, {1, 2, 0}, {0, 2, 0}},
                         {{0, 1, 2, 3}, {3, 2, 1, 0}, {0, 4, 5, 2, 6, 7}});
    ASSERT_TRUE(p && p->faceCount3D == 3);
    struct Case {
        int64_t face;
        double area, normalZ;
        int64_t reflex;  // -1 none
    } cases[] = {{0, 1, 1, -1}, {1, 1, -1, -1}, {2, 3, 1, 3}};
    for (const Case& c : cases) {
        triplex n;
        EXPECT_NEAR(unsignedAreaAndNormalOf3DPolygon(p.get(), c.face, &n), c.area, 1e-12) << c.face;
        EXPECT_NEAR(n.z, c.normalZ, 1e-12) << c.face;
        const PolyFace3D& F = p->face3D[c.face];
        for (int64_t k = 0; k < F.count; ++k) {
            EXPECT_EQ(F.convexity[k], k == c.reflex ? 3 : 2) << c.face << " " << k;
            // The angle between the flanking edges (the reflex corner's too:
            // arccos does not see the turn).
            const double angle = InternalAngleAround3DVertex(p.get(), c.face, k);
            EXPECT_NEAR(angle, kPi / 2, 1e-12);
            EXPECT_NEAR(std::cos(angle), dot_productAt3DVertex(p.get(), c.face, k), 1e-12);
            const triplex e = edgeVectorStartingAt3DPolyVert(p.get(), c.face, k);
            const triplex d = Tsub(p->coords3D[F.vertex[(k + 1) % F.count]], p->coords3D[F.vertex[k]]);
            EXPECT_EQ(e.x, d.x);
            EXPECT_EQ(e.y, d.y);
            EXPECT_EQ(Prev3Dvertex(p.get(), c.face, k), (k + F.count - 1) % F.count);
        }
    }
    EXPECT_EQ(p->face3D[0].extremeCorner, 2);

    // A doubled corner: the zero edge's unit vector is zero and the dot too.
    PolyPtr q = HandMade({{0, 0, 0}, {1, 0, 0}}, {{0, 1, 1}});
    ASSERT_TRUE(q);
    // The adder refuses a repeated corner; write the face by hand.
    PolyFace3D& T = q->face3D[0];
    T = q->blankFace3D;
    T.count = 3;
    T.vertex[0] = 0, T.vertex[1] = 1, T.vertex[2] = 1;
    q->faceCount3D = 1;
    triplex toPrevious, toNext;
    normalizedVectorsFlanking3DVertex(q.get(), 0, 1, &toPrevious, &toNext);
    EXPECT_EQ(toPrevious.x, -1);
    EXPECT_EQ(Tmagnitude(toNext), 0);
    EXPECT_EQ(dot_productAt3DVertex(q.get(), 0, 1), 0);
    triplex n;
    EXPECT_EQ(unsignedAreaAndNormalOf3DPolygon(q.get(), 0, &n), 0);
    EXPECT_EQ(Tmagnitude(n), 0);

    // Steps round a net face of five corners, a missing face and a flat face.
    p->netFace[4].count = 5;
    EXPECT_EQ(Next2Dvertex(p.get(), 4, 4), 0);
    EXPECT_EQ(Prev2Dvertex(p.get(), 4, 0), 4);
    EXPECT_EQ(Next2Dvertex(p.get(), -1, 2), 0);
    temp2Dface t{};
    t.count = 3;
    EXPECT_EQ(Next2DvertexTempface(&t, 2), 0);
    EXPECT_EQ(Prev2DvertexTempface(&t, 0), 2);
    EXPECT_EQ(Prev2DvertexTempface(&t, -1), 1);
}

// Both orientation tests agree on a flat face either way round: +1 when its
// corners run counter-clockwise (positive signed area), -1 clockwise.
TEST(FaceGeometry, TempfaceOrientationBothForms) {
    const double ccw[5][2] = {{0, 0}, {2, 0}, {2, 1}, {1, 2}, {0, 1}};
    for (int reversed = 0; reversed < 2; ++reversed) {
        temp2Dface t{};
        t.count = 5;
        double twiceArea = 0;
        for (int k = 0; k < 5; ++k) {
            const double* v = ccw[reversed ? 4 - k : k];
            t.vertex[k].x = v[0];
            t.vertex[k].y = v[1];
        }
        for (int k = 0; k < 5; ++k)
            twiceArea += t.vertex[k].x * t.vertex[(k + 1) % 5].y - t.vertex[(k + 1) % 5].x * t.vertex[k].y;
        const float expected = twiceArea > 0 ? 1.0f : -1.0f;
        EXPECT_EQ(FindOrientationOfTempface(&t), expected) << reversed;
        EXPECT_EQ(FindOrientationOfTempface_old(&t), expected) << reversed;
    }
}

}  // namespace
