// Net queries on a grown icosahedron: net and solid vertices map both ways
// consistently with the faces, and a fragment's box holds its vertices.
#include <gtest/gtest.h>

#include <vector>

#include "nets/net_grow.h"
#include "nets/net_queries.h"
#include "nets/net_triangles.h"
#include "tests/polyhedra/poly_fixture.h"

namespace {

TEST(NetQueries, VerticesMapBothWaysThroughTheFaces) {
    PolyPtr p = BuildSolid(17);
    ASSERT_TRUE(p);
    Build2DNet(p.get());
    for (int64_t n = 0; n < p->netFaceCount; ++n) {
        const PolyNetFace& N = p->netFace[n];
        const PolyFace3D& F = p->face3D[N.face3D];
        for (int64_t k = 0; k < N.count; ++k) {
            const int64_t v = N.vertex[k];
            EXPECT_EQ(Vert_Index_2D_to_3D(p.get(), v), F.vertex[(k + N.vertexOffset) % F.count]);
            const int64_t back = Vert_Index_3D_to_2D_Looking_Only_in_a_particular_2D_fragment(p.get(), F.vertex[k], N.fragment);
            ASSERT_GE(back, 0);
            EXPECT_EQ(Vert_Index_2D_to_3D(p.get(), back), F.vertex[k]);
        }
    }
    EXPECT_EQ(Vert_Index_3D_to_2D_Looking_Only_in_a_particular_2D_fragment(p.get(), 0, 99), -1);
    EXPECT_EQ(Vert_Index_2D_to_3D(p.get(), -1), -1);
    // A vertex listed by several 3D faces is reported with the last of them.
    int64_t face, position;
    Find3DFaceContainingAParticular3DVert(p.get(), 0, &face, &position);
    int64_t last = -1;
    for (int64_t f = 0; f < p->faceCount3D; ++f)
        for (int64_t k = 0; k < 3; ++k)
            if (p->face3D[f].vertex[k] == 0) last = f;
    EXPECT_EQ(face, last);
    EXPECT_EQ(p->face3D[face].vertex[position], 0);
    Find3DFaceContainingAParticular3DVert(p.get(), 99999, &face, &position);
    EXPECT_EQ(face, -1);
    // The box of fragment 1 holds its vertices; an empty fragment leaves it.
    float box[4] = {7, 7, 7, 7};
    Find2DBoundingBoxPointsAndFragment(p.get(), &box[0], &box[1], &box[2], &box[3], 1);
    for (int64_t v = 0; v < kMax2DVertices; ++v)
        if (p->netVertexUsed[v] && p->netVertexTag[v] == 1) {
            EXPECT_GE(float(p->coords2D[v][0]), box[0]);
            EXPECT_LE(float(p->coords2D[v][0]), box[1]);
        }
    float untouched[4] = {7, 7, 7, 7};
    Find2DBoundingBoxPointsAndFragment(p.get(), &untouched[0], &untouched[1], &untouched[2], &untouched[3], 20);
    EXPECT_EQ(untouched[0], 7);
    const int64_t used = p->netVertexCount;
    Cleanse2DVertList(p.get());
    EXPECT_EQ(p->netVertexCount, used);
}

// A net vertex whose solid vertex is not stored maps through the first net
// face listing it: net face 0's corner 2 is found there, at position 2, and
// folds onto the corner of its 3D face two places on from the face's offset.
TEST(NetQueries, AVertexWithoutItsSolidIndexMapsThroughItsFirstFace) {
    PolyPtr p = BuildSolid(17);
    ASSERT_TRUE(p);
    Build2DNet(p.get());
    const PolyNetFace& N = p->netFace[0];
    const int64_t v = N.vertex[2];
    int64_t face, position;
    Find2DFaceContainingAParticular2DVert(p.get(), v, &face, &position);
    EXPECT_EQ(face, 0);
    EXPECT_EQ(position, 2);
    const int64_t expected = p->face3D[N.face3D].vertex[(2 + N.vertexOffset) % 3];
    EXPECT_EQ(Vert_Index_2D_to_3D(p.get(), v), expected);
    p->netVertexSolid[v] = -1;
    EXPECT_EQ(Vert_Index_2D_to_3D(p.get(), v), expected);
    // A vertex no face lists, and one not in use.
    const int64_t unused = kMax2DVertices - 1;
    ASSERT_FALSE(p->netVertexUsed[unused]);
    Find2DFaceContainingAParticular2DVert(p.get(), unused, &face, &position);
    EXPECT_EQ(face, -1);
    EXPECT_EQ(position, -1);
    EXPECT_EQ(Vert_Index_2D_to_3D(p.get(), unused), -1);
}

// The 3D centroid against the mean worked out here; the buffered solid
// vertex of each net vertex agrees with the faces; the vertex buffer copies
// the single-precision solid positions into every triangle not hidden.
TEST(NetQueries, CentroidsBufferedVerticesAndCornerPoints) {
    PolyPtr p = BuildSolid(17);
    ASSERT_TRUE(p);
    Build2DNet(p.get());
    for (int64_t f = 0; f < p->faceCount3D; ++f) {
        const PolyFace3D& F = p->face3D[f];
        double m[3] = {0, 0, 0};
        for (int64_t k = 0; k < F.count; ++k) {
            m[0] += p->coords3D[F.vertex[k]].x / 3;
            m[1] += p->coords3D[F.vertex[k]].y / 3;
            m[2] += p->coords3D[F.vertex[k]].z / 3;
        }
        triplex c;
        GetCentroidOf3DFace(f, p.get(), &c);
        EXPECT_NEAR(c.x, m[0], 1e-12);
        EXPECT_NEAR(c.y, m[1], 1e-12);
        EXPECT_NEAR(c.z, m[2], 1e-12);
        const triplex t = GetCentroidOf3DFaceT(f, p.get());
        EXPECT_EQ(t.x, c.x);
        EXPECT_EQ(t.z, c.z);
    }
    triplex none{5, 5, 5};
    GetCentroidOf3DFace(-1, p.get(), &none);
    EXPECT_EQ(none.x, 0);
    int64_t stored = 0;
    for (int64_t v = 0; v < kMax2DVertices; ++v) {
        const int64_t b = Vert_Index_2D_to_3D_buffered(p.get(), v);
        if (!p->netVertexUsed[v] || b < 0) continue;
        ++stored;
        EXPECT_EQ(b, Vert_Index_2D_to_3D(p.get(), v));
    }
    EXPECT_GT(stored, 0);
    EXPECT_EQ(Vert_Index_2D_to_3D_buffered(p.get(), -1), -1);

    for (int64_t f = 0; f < p->netFaceCount; ++f) EarClip(f, p.get());
    ASSERT_GT(p->netTriangleCount, 1);
    for (int64_t v = 0; v < kMax2DVertices; ++v) p->netVertex[v].X = float(v), p->netVertex[v].Y = 0.5f, p->netVertex[v].Z = -1.25f;
    p->netTriangle[1].hidden = 1;
    p->netTriangle[1].cornerPoint[0] = triplex{9, 9, 9};
    Prepare_vert_buffer(p.get());
    const PolyNetTriangle& t0 = p->netTriangle[0];
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(t0.cornerPoint[k].x, double(t0.vertex[k]));
        EXPECT_EQ(t0.cornerPoint[k].y, 0.5);
        EXPECT_EQ(t0.cornerPoint[k].z, -1.25);
    }
    EXPECT_EQ(p->netTriangle[1].cornerPoint[0].x, 9);
}

// A net triangle's corner found in its face (the last position holding it),
// and the 3D face search from a given face on.
TEST(NetQueries, TriangleCornersAndSearchesFromAFace) {
    PolyPtr p = BuildSolid(17);
    ASSERT_TRUE(p);
    Build2DNet(p.get());
    for (int64_t f = 0; f < p->netFaceCount; ++f) EarClip(f, p.get());
    ASSERT_GT(p->netTriangleCount, 0);
    for (int64_t t = 0; t < p->netTriangleCount; ++t)
        for (int64_t c = 0; c < 3; ++c) {
            int64_t face, position;
            Get_2D_Face_and_Index_From_Triangle_and_Index(p.get(), t, c, &face, &position);
            ASSERT_EQ(face, p->netTriangle[t].netFace);
            ASSERT_GE(position, 0);
            EXPECT_EQ(p->netFace[face].vertex[position], p->netTriangle[t].vertex[c]);
        }
    int64_t face, position;
    Get_2D_Face_and_Index_From_Triangle_and_Index(p.get(), p->netTriangleCount, 0, &face, &position);
    EXPECT_EQ(face, -1);
    EXPECT_EQ(position, -1);
    // Vertex 0 lies on five faces of the icosahedron: searching from past
    // the last of them finds none, from any earlier face the last.
    std::vector<int64_t> holding;
    for (int64_t f = 0; f < p->faceCount3D; ++f)
        for (int64_t k = 0; k < 3; ++k)
            if (p->face3D[f].vertex[k] == 0) holding.push_back(f);
    ASSERT_EQ(holding.size(), 5u);
    Find3DFaceContainingAParticular3DVert_StartingWithFace(p.get(), 0, &face, &position, holding[2]);
    EXPECT_EQ(face, holding.back());
    Find3DFaceContainingAParticular3DVert_StartingWithFace(p.get(), 0, &face, &position, holding.back() + 1);
    EXPECT_EQ(face, -1);
    EXPECT_EQ(position, -1);
}

}  // namespace
