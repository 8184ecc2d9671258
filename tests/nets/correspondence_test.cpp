// Net-to-solid correspondence: a grown net keeps the faces it was grown
// with; a net whose faces are forgotten gets them back by the anchor search,
// checked apart from it: each net face's edge lengths equal its 3D face's
// through the offset, and net neighbours show 3D neighbours.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "net_solids.h"
#include "nets/correspondence.h"
#include "tests/polyhedra/poly_fixture.h"

namespace {

PolyPtr BuildNet(int64_t code) {
    PolyPtr p = MakePoly();
    if (p) SetUpReallyGeneralPolyhedron(p.get(), code, 1, 0, 0, nullptr, 1, 0.0f);
    return p;
}

// Count of tie errors of net face n: lengths through the offset (in the
// net's own scale: a table's net is drawn at its own size), and each net
// neighbour showing the 3D neighbour across the matching edge.
int TieErrors(const polyhedron* p, int64_t n, double scale = 1.0) {
    const PolyNetFace& N = p->netFace[n];
    if (N.face3D < 0) return 1;
    const PolyFace3D& F = p->face3D[N.face3D];
    if (F.count != N.count) return 1;
    int errors = 0;
    for (int64_t k = 0; k < N.count; ++k) {
        const int64_t e = (k + N.vertexOffset) % F.count;
        const double l3 = scale * Tdistance(p->coords3D[F.vertex[e]], p->coords3D[F.vertex[(e + 1) % F.count]]);
        const double* a = p->coords2D[N.vertex[k]];
        const double* b = p->coords2D[N.vertex[(k + 1) % N.count]];
        if (std::fabs(std::hypot(b[0] - a[0], b[1] - a[1]) - l3) > 1e-5 * l3) ++errors;
        const int64_t g = N.neighbour[k];
        if (g >= 0 && p->netFace[g].face3D >= 0 && p->netFace[g].face3D != F.neighbour[e]) ++errors;
    }
    return errors;
}

class Correspondence : public ::testing::TestWithParam<NetSolid> {};

TEST_P(Correspondence, GrownNetIsGivenAndSearchRecoversAConsistentTie) {
    const NetSolid c = GetParam();
    PolyPtr p = BuildNet(c.code);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->status, kPolyStatusGood) << c.name;
    EXPECT_EQ(p->correspondenceGiven, 1);
    EXPECT_EQ(p->correspondenceFailed, 0);
    // The net's scale: a grown net is drawn at the solid's size, a table's at
    // its own.
    const PolyNetFace& N0 = p->netFace[0];
    const PolyFace3D& F0 = p->face3D[N0.face3D];
    const double* a0 = p->coords2D[N0.vertex[0]];
    const double* b0 = p->coords2D[N0.vertex[1]];
    const double scale =
        std::hypot(b0[0] - a0[0], b0[1] - a0[1]) /
        Tdistance(p->coords3D[F0.vertex[N0.vertexOffset % F0.count]], p->coords3D[F0.vertex[(N0.vertexOffset + 1) % F0.count]]);
    for (int64_t n = 0; n < p->netFaceCount; ++n)
        EXPECT_EQ(TieErrors(p.get(), n, scale), 0) << c.name << " face " << n;

    // Forget the faces and search. The anchor's fragment is tied whole and
    // consistently; nothing outside it is tied.
    for (int64_t n = 0; n < p->netFaceCount; ++n) p->netFace[n].face3D = -1;
    p->correspondenceGiven = 0;
    // The net of heart groups (83) offers only anchor edges from a heart,
    // whose net use counts (5, 2) neither equal nor bracket the solid's
    // (5, 4): the search finds no anchor and ties nothing.
    const int64_t found = DetermineCorrespondence(p.get());
    if (c.code == 83) {
        EXPECT_EQ(found, 0);
        for (int64_t n = 0; n < p->netFaceCount; ++n) EXPECT_EQ(p->netFace[n].face3D, -1);
        return;
    }
    ASSERT_EQ(found, 1) << c.name;
    EXPECT_EQ(p->correspondenceFailed, 0) << c.name;
    int16_t fragment = -1;
    for (int64_t n = 0; n < p->netFaceCount; ++n)
        if (p->netFace[n].face3D >= 0) fragment = p->netFace[n].fragment;
    ASSERT_GE(fragment, 0);
    std::vector<int> shown(size_t(p->faceCount3D), 0);
    for (int64_t n = 0; n < p->netFaceCount; ++n) {
        const PolyNetFace& N = p->netFace[n];
        if (N.fragment != fragment) {
            EXPECT_EQ(N.face3D, -1);
            continue;
        }
        EXPECT_EQ(TieErrors(p.get(), n, scale), 0) << c.name << " face " << n;
        if (N.face3D >= 0) ++shown[size_t(N.face3D)];
    }
    for (int s : shown) EXPECT_LE(s, 1) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Solids, Correspondence, ::testing::ValuesIn(kNetSolids), [](const auto& info) {
    std::string s = info.param.name;
    for (char& ch : s)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return s;
});

TEST(Correspondence, TiedFacesAreNotTiedAgainAndMismatchesRaiseTheFlag) {
    PolyPtr p = BuildNet(18);  // cube
    ASSERT_TRUE(p);
    p->correspondenceGiven = 0;
    // A face keeps a deliberately wrong tie; spreading from net face 0 goes
    // round it.
    const int64_t anchor3D = p->netFace[0].face3D, anchorOffset = p->netFace[0].vertexOffset;
    for (int64_t n = 0; n < p->netFaceCount; ++n) p->netFace[n].face3D = -1;
    // A face away from the anchor (net face 0) and its neighbours.
    int64_t wrong = -1;
    for (int64_t n = 1; n < p->netFaceCount && wrong < 0; ++n) {
        bool nearAnchor = false;
        for (int64_t k = 0; k < p->netFace[0].count; ++k) nearAnchor |= p->netFace[0].neighbour[k] == n;
        if (!nearAnchor) wrong = n;
    }
    ASSERT_GE(wrong, 0);
    p->netFace[wrong].face3D = 0;
    p->netFace[wrong].vertexOffset = 3;
    ProclaimCorrespondence(0, 0, anchor3D, anchorOffset, p.get());
    Propagate(0, p.get());
    for (int64_t n = 0; n < p->netFaceCount; ++n) EXPECT_GE(p->netFace[n].face3D, 0);
    EXPECT_EQ(p->netFace[wrong].face3D, 0);
    EXPECT_EQ(p->netFace[wrong].vertexOffset, 3);

    // A square net face proclaimed onto a 3D square: no mismatch; onto a
    // face with other angles (a corner angle changed): the flag is raised.
    p->correspondenceFailed = 0;
    ProclaimCorrespondence(0, 1, 2, 3, p.get());
    EXPECT_EQ(p->netFace[0].face3D, 2);
    EXPECT_EQ(p->netFace[0].vertexOffset, 2);
    EXPECT_EQ(p->correspondenceFailed, 0);
    p->face3D[2].angle[1] += 0.01f;
    EXPECT_FALSE(faces_are_congruent(0, 0, 2, 0, p.get()));
    ProclaimCorrespondence(0, 0, 2, 0, p.get());
    EXPECT_EQ(p->correspondenceFailed, 1);
    EXPECT_TRUE(All3DAnglesAreAlike(p.get(), 3));
    EXPECT_FALSE(All3DAnglesAreAlike(p.get(), 2));
}

TEST(Correspondence, FacesOfOtherAnglesNeverAnchorAndRelaxedModeWantsUnequalUses) {
    PolyPtr p = BuildNet(18);
    ASSERT_TRUE(p);
    // Every 3D face's angles changed: no anchor, nothing tied.
    for (int64_t f = 0; f < p->faceCount3D; ++f)
        for (int64_t k = 0; k < p->face3D[f].count; ++k) p->face3D[f].angle[k] *= 0.9f;
    for (int64_t n = 0; n < p->netFaceCount; ++n) p->netFace[n].face3D = -1;
    p->correspondenceGiven = 0;
    EXPECT_EQ(DetermineCorrespondence(p.get()), 0);
    for (int64_t n = 0; n < p->netFaceCount; ++n) EXPECT_EQ(p->netFace[n].face3D, -1);

    // Strict mode matches the cube's net corners by use counts; relaxed mode
    // refuses a corner whose use counts equal the 3D ones.
    PolyPtr q = BuildNet(18);
    ASSERT_TRUE(q);
    int64_t n = 0, k = -1;
    for (; n < q->netFaceCount && k < 0; ++n)
        for (int64_t e = 0; e < q->netFace[n].count; ++e)
            if (q->netFace[n].neighbour[e] >= 0) {
                k = e;
                break;
            }
    --n;
    ASSERT_GE(k, 0);
    const int64_t g = q->netFace[n].neighbour[k], m = q->netFace[n].neighbourEdge[k];
    for (int64_t v = 0; v < kMax2DVertices; ++v) q->netVertexUses[v] = 3;
    for (int64_t v = 0; v < q->vertexCount3D; ++v) q->linkCount3D[v] = 3;
    int64_t j = -1;
    EXPECT_GE(FindSimilarAmong3DNeighbors(0, n, k, g, m, &j, q.get(), 1), 0);
    EXPECT_EQ(FindSimilarAmong3DNeighbors(0, n, k, g, m, &j, q.get(), 0), -1);
    for (int64_t v = 0; v < kMax2DVertices; ++v) q->netVertexUses[v] = 2;
    EXPECT_GE(FindSimilarAmong3DNeighbors(0, n, k, g, m, &j, q.get(), 0), 0);
    EXPECT_EQ(CountNeighborsOf2DFace(q.get(), n) >= 1, true);
}

// Net neighbours counted against the net's own geometry: an edge of a net
// face has a neighbour exactly when another net face of the net has the
// same two corners (positions compared, in either order). Then a hand-made
// face with neighbours on two of its four edges.
TEST(Correspondence, NeighbourCountsFollowTheNetsSharedEdges) {
    for (const int64_t code : {18, 9, 16}) {
        PolyPtr p = BuildNet(code);
        ASSERT_TRUE(p);
        const auto at = [&](int64_t v) { return std::make_pair(p->coords2D[v][0], p->coords2D[v][1]); };
        const auto close = [](std::pair<double, double> a, std::pair<double, double> b) {
            return std::fabs(a.first - b.first) < 1e-9 && std::fabs(a.second - b.second) < 1e-9;
        };
        int64_t total = 0;
        for (int64_t n = 0; n < p->netFaceCount; ++n) {
            const PolyNetFace& N = p->netFace[n];
            int64_t shared = 0;
            for (int64_t k = 0; k < N.count; ++k) {
                const auto a = at(N.vertex[k]), b = at(N.vertex[(k + 1) % N.count]);
                bool found = false;
                for (int64_t o = 0; o < p->netFaceCount && !found; ++o) {
                    if (o == n) continue;
                    const PolyNetFace& O = p->netFace[o];
                    for (int64_t j = 0; j < O.count && !found; ++j) {
                        const auto c = at(O.vertex[j]), d = at(O.vertex[(j + 1) % O.count]);
                        found = (close(a, c) && close(b, d)) || (close(a, d) && close(b, c));
                    }
                }
                shared += found;
            }
            EXPECT_EQ(CountNeighborsOf2DFace(p.get(), n), shared) << code << " face " << n;
            total += shared;
        }
        // A net of F faces in one piece is a tree: F - 1 joins, each seen
        // from both sides.
        EXPECT_EQ(total, 2 * (p->netFaceCount - 1)) << code;
        PolyNetFace& N = p->netFace[0];
        const PolyNetFace saved = N;
        N.count = 4;
        const int64_t neighbours[4] = {-1, 3, -1, 1};
        for (int64_t k = 0; k < 4; ++k) N.neighbour[k] = neighbours[k];
        EXPECT_EQ(CountNeighborsOf2DFace(p.get(), 0), 2);
        N = saved;
        EXPECT_EQ(CountNeighborsOf2DFace(p.get(), -1), 0);
        EXPECT_EQ(CountNeighborsOf2DFace(p.get(), p->netFaceCount), 0);
    }
}

// The first 3D face with the net face's corner count: on a cube whose face
// 3 is made a pentagon, a pentagonal net face finds face 3, a square one
// face 0 (face 3 no more), a triangular one none.
TEST(Correspondence, FirstSolidFaceOfTheSameCornerCount) {
    PolyPtr p = BuildNet(18);
    ASSERT_TRUE(p);
    p->face3D[3].count = 5;
    p->face3D[0].count = 6;
    p->netFace[1].count = 5;
    EXPECT_EQ(Find3DSimilarTof2DFace(1, p.get()), 3);
    EXPECT_EQ(Find3DSimilarTof2DFace(2, p.get()), 1);
    p->netFace[1].count = 6;
    EXPECT_EQ(Find3DSimilarTof2DFace(1, p.get()), 0);
    p->netFace[1].count = 3;
    EXPECT_EQ(Find3DSimilarTof2DFace(1, p.get()), -1);
    EXPECT_EQ(Find3DSimilarTof2DFace(-1, p.get()), -1);
    EXPECT_EQ(Find3DSimilarTof2DFace(p->netFaceCount, p.get()), -1);
}

// The sawtooth scheme on a dodecahedron: six pentagonal net faces of tooth
// 1 (net faces 6..11) tie with offset 0 to the faces the scheme names, read
// here from the solid's links; equal angles raise no flag, a net face of
// another corner count does.
TEST(CorrespondenceSchemes, OneSawtoothToothTiesItsSixFaces) {
    PolyPtr p = BuildNet(9);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->netFaceCount, 12);
    for (int64_t n = 0; n < p->netFaceCount; ++n) p->netFace[n].face3D = -1;
    p->correspondenceFailed = 0;
    const int64_t F = 4;
    const int64_t G = p->face3D[F].neighbour[0];
    const int64_t want[6] = {p->face3D[G].neighbour[4], p->face3D[G].neighbour[3], G,
                             p->face3D[F].neighbour[4], p->face3D[F].neighbour[3], F};
    MakeSawtoothCorrespondNew(p.get(), 1, F);
    for (int64_t i = 0; i < 6; ++i) {
        EXPECT_EQ(p->netFace[6 + i].face3D, want[i]) << i;
        EXPECT_EQ(p->netFace[6 + i].vertexOffset, 0);
    }
    for (int64_t n = 0; n < 6; ++n) EXPECT_EQ(p->netFace[n].face3D, -1);
    EXPECT_EQ(p->correspondenceFailed, 0);
    p->netFace[7].angle[2] += 0.1f;
    MakeSawtoothCorrespondNew(p.get(), 1, F);
    EXPECT_EQ(p->correspondenceFailed, 1);
    // The five tetrahedra's teeth: net faces past the net's end are left.
    PolyPtr q = BuildNet(9);
    ASSERT_TRUE(q);
    for (int64_t n = 0; n < q->netFaceCount; ++n) q->netFace[n].face3D = -1;
    DetermineCorrespondenceForFiveTets(q.get());
    EXPECT_EQ(q->netFace[5].face3D, 0);
    EXPECT_EQ(q->netFace[11].face3D, 6);
}

// The dodecadodecahedron's scheme on a dodecahedron's net: net face 0 and 6
// anchored to the 3D faces of their own number with offset 0, and the
// spreading ties every net face, each to a face of equal angles.
TEST(CorrespondenceSchemes, DodoAnchorsEverySixthFaceAndSpreads) {
    PolyPtr p = BuildNet(9);
    ASSERT_TRUE(p);
    for (int64_t n = 0; n < p->netFaceCount; ++n) p->netFace[n].face3D = -1;
    p->correspondenceFailed = 0;
    DetermineCorrespondenceForDodo(p.get());
    EXPECT_EQ(p->netFace[0].face3D, 0);
    EXPECT_EQ(p->netFace[0].vertexOffset, 0);
    for (int64_t n = 0; n < p->netFaceCount; ++n) EXPECT_GE(p->netFace[n].face3D, 0) << n;
    EXPECT_EQ(p->correspondenceFailed, 0);
}

// The great icosidodecahedron's scheme: every net face is checked against
// 3D face 0 and left untied with its 3D face unused; then net faces 5, 16,
// ... take the first unused 3D pentagon whose angles are all alike (found
// here by its own scan), the anchors never sharing one.
TEST(CorrespondenceSchemes, GidAnchorsRegularPentagons) {
    PolyPtr p = BuildNet(21);
    ASSERT_TRUE(p);
    std::vector<int64_t> regular;
    for (int64_t f = 0; f < p->faceCount3D; ++f) {
        const PolyFace3D& F = p->face3D[f];
        bool alike = F.count == 5;
        for (int64_t k = 0; alike && k < 5; ++k) alike = std::fabs(F.angle[k] - F.angle[(k + 1) % 5]) < 0.0025;
        if (alike) regular.push_back(f);
    }
    ASSERT_FALSE(regular.empty());
    EXPECT_EQ(DetermineCorrespondenceForGID(p.get()), 1);
    size_t next = 0;
    for (int64_t n = 5; n < p->faceCount3D && n < p->netFaceCount; n += 11) {
        if (next == regular.size()) break;
        EXPECT_EQ(p->netFace[n].face3D, regular[next]) << n;
        EXPECT_EQ(p->face3D[regular[next]].used, 1);
        ++next;
    }
    // A net too small for an anchor: step 1 only.
    PolyPtr q = MakePoly();
    ASSERT_TRUE(q);
    EXPECT_EQ(DetermineCorrespondenceForGID(q.get()), 1);
}

TEST(CorrespondenceSchemes, OneToothTiesCornerZeroToCornerZero) {
    PolyPtr p = BuildNet(18);
    ASSERT_TRUE(p);
    p->correspondenceFailed = 0;
    MakeOneToothCorrespond(p.get(), 0, 2);
    EXPECT_EQ(p->netFace[0].face3D, 2);
    EXPECT_EQ(p->netFace[0].vertexOffset, 0);
    EXPECT_EQ(p->correspondenceFailed, 0);  // square onto square
    PolyPtr q = BuildNet(7);                // cuboctahedron: a square onto a triangle
    ASSERT_TRUE(q);
    int64_t square = -1, triangle = -1;
    for (int64_t n = 0; n < q->netFaceCount; ++n)
        if (q->netFace[n].count == 4 && square < 0) square = n;
    for (int64_t f = 0; f < q->faceCount3D; ++f)
        if (q->face3D[f].count == 3 && triangle < 0) triangle = f;
    ASSERT_TRUE(square >= 0 && triangle >= 0);
    q->correspondenceFailed = 0;
    MakeOneToothCorrespond(q.get(), square, triangle);
    EXPECT_EQ(q->correspondenceFailed, 1);
}

}  // namespace
