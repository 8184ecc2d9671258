// Read-only queries: face lists, net and solid corners, highest indices and
// face groups, with their answers for bad indices.
#include <gtest/gtest.h>

#include "poly_fixture.h"
#include "polyhedra/face_links.h"
#include "polyhedra/poly_queries.h"
#include "polyhedra/shape_codes.h"

namespace {

TEST(PolyQueries, FaceListReading) {
    static const uint16_t list[] = {1, 2, 3, 0, 0, 4, 5, 6, 7, 0};
    int64_t out[kMaxFaceVertices];
    EXPECT_EQ(grab_polyface3D(0, list, out), 3);
    EXPECT_EQ(out[2], 2);
    EXPECT_EQ(out[3], -1);
    // An empty face answers 0 and leaves every place at -1.
    EXPECT_EQ(grab_polyface3D(1, list, out), 0);
    for (int64_t v : out) EXPECT_EQ(v, -1);
    EXPECT_EQ(grab_polyface3D(2, list, out), 4);
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(grab_polyface3D(0, nullptr, out), 0);
    EXPECT_EQ(highest_3D_vertex_no_poly(list, 3), 6);
}

TEST(PolyQueries, CubeCornersFacesAndBadIndices) {
    PolyPtr empty = MakePoly();
    ASSERT_TRUE(empty);
    EXPECT_EQ(highest_3D_vertex(empty.get()), -1);
    EXPECT_EQ(highest_2D_vertex_excluding_tabs(empty.get()), -1);

    PolyPtr p = MakePoly();
    ASSERT_TRUE(p);
    SetUpReallyGeneralPolyhedron(p.get(), 18, 0, 0, 0, nullptr, 1, 0.0f);
    EXPECT_EQ(highest_3D_vertex(p.get()), 7);
    EXPECT_EQ(highest_2D_vertex_excluding_tabs(p.get()), 13);
    // Each face's centroid lies on its axis, half a unit out; the normal is that axis.
    for (int64_t f = 0; f < 6; ++f) {
        const triplex c = FetchCentroidOf3DFace(p.get(), f), n = FetchNormalOf3DFace(p.get(), f);
        EXPECT_NEAR(Tmagnitude(c), 0.5, 1e-12);
        EXPECT_NEAR(n.x * c.x + n.y * c.y + n.z * c.z, 0.5, 1e-12);
        EXPECT_NEAR(Tmagnitude(grab3DEdgeAsVector(p.get(), f, 3)), 1.0, 1e-12);
    }
    // Net corner k of net face f shows solid corner k of face f, and back.
    int64_t face, corner, netFace, netCorner;
    Face_and_Index_2D_to_3D(4, 2, &face, &corner, p.get());
    EXPECT_EQ(face, 4);
    EXPECT_EQ(corner, 2);
    Face_and_Index_3D_to_2D(4, 2, &netFace, &netCorner, p.get());
    EXPECT_EQ(netFace, 4);
    EXPECT_EQ(netCorner, 2);
    Face_and_Index_3D_to_2D(kMax3DFaces, 0, &netFace, &netCorner, p.get());
    EXPECT_EQ(netFace, 0);
    EXPECT_EQ(netCorner, 0);
    // Net coordinates of an index past the table: zeros and status 10.
    double x = 5, y = 5;
    grab_coordinates2DD(kMax2DVertices, p.get(), &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(p->status, kPolyStatusVertexIndexOutOfRange);
    // Face groups: the net face itself when the shape has no group table.
    EXPECT_EQ(FacegroupOf2DFace(3, p.get()), 3);
    EXPECT_EQ(FacegroupOf2DFace(-1, p.get()), -1);
    EXPECT_EQ(FacegroupOf2DFace(3, nullptr), 0);
    EXPECT_EQ(NewCountFacegroupsInPoly(p.get()), 6);
    // The same vertex through every reader.
    for (int64_t v : {0, 5, 7}) {
        double d[3], e[3];
        grab_coordinates3DD(v, p.get(), d);
        grab_coordinates3D_into_vector3D(v, p.get(), e);
        const triplex t = grab_coordinates3D_into_Tb(v, p.get());
        EXPECT_EQ(d[0], p->coords3D[v].x);
        EXPECT_EQ(d[2], p->coords3D[v].z);
        EXPECT_EQ(e[1], t.y);
        const triplex n = grab_coordinates2D_into_T(v, p.get());
        EXPECT_EQ(n.x, p->coords2D[v][0]);
        EXPECT_EQ(n.y, p->coords2D[v][1]);
        EXPECT_EQ(n.z, 0);
    }
    // The net's faces from its face list, and the highest net vertex seen.
    int64_t out[kMaxFaceVertices], highest = -1;
    for (int64_t f = 0; f < 6; ++f) {
        ASSERT_EQ(grab_polyface2D(f, p.get(), out, &highest), 4);
        for (int64_t k = 0; k < 4; ++k) EXPECT_EQ(out[k], p->netFace[f].vertex[k]) << f << " " << k;
    }
    EXPECT_EQ(highest, 13);
    EXPECT_EQ(highest_2D_vertex_excluding_tabs_nu(p.get()), 13);
    EXPECT_EQ(grab_polyface2D(6, p.get(), out, &highest), 0);
    // Across a solid edge: the net face showing the neighbour and its edge,
    // whose 3D edge runs over the same two vertices the other way (set-up
    // mode 0 leaves the solid unlinked: link it).
    Build3DConnectivity(p.get());
    for (int64_t f = 0; f < 6; ++f)
        for (int64_t e = 0; e < 4; ++e) {
            int64_t nf, ne;
            Get2DEdgeThatMeetsIn3D(p.get(), f, e, &nf, &ne);
            const int64_t g = p->face3D[f].neighbour[e];
            ASSERT_GE(g, 0);
            ASSERT_EQ(nf, g);
            int64_t g3, c3;
            Face_and_Index_2D_to_3D(nf, ne, &g3, &c3, p.get());
            EXPECT_EQ(g3, g);
            EXPECT_EQ(p->face3D[g].vertex[c3], p->face3D[f].vertex[(e + 1) % 4]);
            EXPECT_EQ(p->face3D[g].vertex[(c3 + 1) % 4], p->face3D[f].vertex[e]);
        }
    int64_t nf, ne;
    Get2DEdgeThatMeetsIn3D(p.get(), 9, 0, &nf, &ne);
    EXPECT_EQ(nf, -1);
    EXPECT_EQ(ne, -1);
    // The net scale, its reciprocal and the box's offset from the middle.
    float scale, reciprocal, ox, oy;
    FetchPolySnuggling(p.get(), &scale, &reciprocal, &ox, &oy);
    EXPECT_EQ(scale, p->net.scale);
    EXPECT_FLOAT_EQ(scale * reciprocal, 1);
    EXPECT_EQ(ox, p->net.box[0] - 0.5f);
    EXPECT_EQ(oy, p->net.box[2] - 0.5f);
    // A net scaled by 4 into the box 0.125..0.875 across, 0.25..0.75 down.
    const PolyNetSettings kept = p->net;
    p->net.scale = 4.0f;
    p->net.box[0] = 0.125f;
    p->net.box[1] = 0.875f;
    p->net.box[2] = 0.25f;
    p->net.box[3] = 0.75f;
    FetchPolySnuggling(p.get(), &scale, &reciprocal, &ox, &oy);
    EXPECT_EQ(scale, 4.0f);
    EXPECT_EQ(reciprocal, 0.25f);
    EXPECT_EQ(ox, -0.375f);
    EXPECT_EQ(oy, -0.25f);
    p->net = kept;
    // One piece of the net: each of the cube's six square faces keeps its
    // own two triangles (rule 0); each fragment its four (rule 1, fragments
    // counted from 1); the whole net (rule 2) and a negative value keep
    // everything.
    PolyPtr grown = MakePoly();
    ASSERT_TRUE(grown);
    SetUpReallyGeneralPolyhedron(grown.get(), 18, 1, 0, 0, nullptr, 1, 0.0f);
    ASSERT_EQ(grown->netTriangleCount, 12);
    // Three fragments of four triangles each (the grown cube is one piece).
    for (int64_t t = 0; t < 12; ++t) grown->netTriangle[t].fragment = int16_t(1 + t / 4);
    for (int64_t piece = -1; piece < 6; ++piece) {
        int64_t kept[3] = {0, 0, 0};
        for (int64_t t = 0; t < 12; ++t)
            for (int64_t rule = 0; rule < 3; ++rule)
                kept[rule] += !ShouldSuppressTriangle(grown.get(), t, piece, rule);
        EXPECT_EQ(kept[0], piece < 0 ? 12 : 2) << piece;
        EXPECT_EQ(kept[1], piece < 0 ? 12 : piece < 3 ? 4 : 0) << piece;
        EXPECT_EQ(kept[2], 12) << piece;
    }
    // The fragment and the net face decide, not the corner numbers.
    p->netTriangleCount = 1;
    p->netTriangle[0].fragment = 3;
    p->netTriangle[0].netFace = 5;
    p->netTriangle[0].faceCorner[0] = 4;
    p->netTriangle[0].faceCorner[1] = 6;
    EXPECT_FALSE(ShouldSuppressTriangle(p.get(), 0, 2, 1));
    EXPECT_TRUE(ShouldSuppressTriangle(p.get(), 0, 3, 1));
    EXPECT_FALSE(ShouldSuppressTriangle(p.get(), 0, 5, 0));
    EXPECT_TRUE(ShouldSuppressTriangle(p.get(), 0, 6, 0));
    EXPECT_FALSE(ShouldSuppressTriangle(p.get(), 0, 4, 2));
    EXPECT_FALSE(ShouldSuppressTriangle(p.get(), 0, -1, 0));
    EXPECT_FALSE(ShouldSuppressTriangle(p.get(), 1, 0, 0));  // past the triangle count
    // Marking n net vertices used: exactly the first n, no solid links.
    Mark_N_5D_Points_as_used(3, p.get());
    EXPECT_EQ(p->netVertexCount, 3);
    for (int64_t v = 0; v < 6; ++v) {
        EXPECT_EQ(p->netVertexUsed[v], v < 3 ? 1 : 0);
        EXPECT_EQ(p->netVertexSolid[v], -1);
    }
    // The mirror byte negates x, the y scale stretches y.
    p->mirror = 1;
    p->yScale = 2;
    const triplex t = grab_as_transformed(0, p.get()), raw = p->coords3D[0];
    EXPECT_EQ(t.x, -raw.x);
    EXPECT_EQ(t.y, 2 * raw.y);
    EXPECT_EQ(t.z, raw.z);
}

// Strictly inside a counter-clockwise triangle, in single precision: the
// same triangle clockwise holds nothing, and a point nearer an edge than a
// float can tell lies on it.
TEST(PolyQueries, InsideTriangleIsStrictAndCounterClockwise) {
    const double a[2] = {0, 0}, b[2] = {1, 0}, c[2] = {0, 1};
    const double in[2] = {0.2, 0.2}, edge[2] = {0.5, 0}, out[2] = {0.6, 0.6}, corner[2] = {0, 0};
    EXPECT_TRUE(InsideTriangle(in, a, b, c));
    EXPECT_TRUE(InsideTriangle(in, b, c, a));
    for (const double* p : {edge, out, corner}) EXPECT_FALSE(InsideTriangle(p, a, b, c));
    for (const double* p : {in, edge, out, corner}) EXPECT_FALSE(InsideTriangle(p, a, c, b));
    // 1e-9 above the edge y = 1: inside in double precision, on the edge
    // in single.
    const double d[2] = {0, 1}, e[2] = {1, 1}, f[2] = {0, 2}, hair[2] = {0.5, 1 + 1e-9}, clear[2] = {0.5, 1 + 1e-6};
    EXPECT_FALSE(InsideTriangle(hair, d, e, f));
    EXPECT_TRUE(InsideTriangle(clear, d, e, f));
    const double flat[2] = {2, 0};  // a triangle with no inside
    EXPECT_FALSE(InsideTriangle(edge, a, b, flat));
}

// Net corner k of a net face with corner offset o shows solid corner
// (k + o) mod n, and back; the last net face showing a solid face answers.
TEST(PolyQueries, CornersAcrossNonZeroOffsets) {
    PolyPtr p = MakePoly();
    ASSERT_TRUE(p);
    SetUpReallyGeneralPolyhedron(p.get(), 18, 0, 0, 0, nullptr, 1, 0.0f);
    ASSERT_EQ(p->netFaceCount, 6);
    p->netFace[4].vertexOffset = 3;
    const int64_t solidOf[4] = {3, 0, 1, 2};  // (k + 3) mod 4, by hand
    for (int64_t k = 0; k < 4; ++k) {
        int64_t face, corner, netFace, netCorner;
        Face_and_Index_2D_to_3D(4, k, &face, &corner, p.get());
        EXPECT_EQ(face, 4);
        EXPECT_EQ(corner, solidOf[k]) << k;
        Face_and_Index_3D_to_2D(4, solidOf[k], &netFace, &netCorner, p.get());
        EXPECT_EQ(netFace, 4);
        EXPECT_EQ(netCorner, k) << k;
    }
    // Net face 5 shows solid face 4 as well, at offset 1: it answers now.
    p->netFace[5].face3D = 4;
    p->netFace[5].vertexOffset = 1;
    int64_t netFace, netCorner;
    Face_and_Index_3D_to_2D(4, 0, &netFace, &netCorner, p.get());
    EXPECT_EQ(netFace, 5);
    EXPECT_EQ(netCorner, 3);  // (0 - 1) mod 4
    Face_and_Index_3D_to_2D(4, 10, &netFace, &netCorner, p.get());
    EXPECT_EQ(netFace, 0);
    EXPECT_EQ(netCorner, 0);
}

// Face groups from the record's table, from the group numbers of curved
// origami pieces, and their count: one more than the largest, whatever
// the number of net faces.
TEST(PolyQueries, FaceGroupsAndTheirCount) {
    PolyPtr p = MakePoly();
    ASSERT_TRUE(p);
    SetUpReallyGeneralPolyhedron(p.get(), 18, 0, 0, 0, nullptr, 1, 0.0f);
    ASSERT_EQ(p->netFaceCount, 6);
    static const uint16_t groups[6] = {2, 0, 9, 1, 1, 0};
    p->faceGroups = groups;
    EXPECT_EQ(FacegroupOf2DFace(2, p.get()), 9);
    EXPECT_EQ(NewCountFacegroupsInPoly(p.get()), 10);
    static const uint16_t few[6] = {0, 0, 1, 0, 1, 0};
    p->faceGroups = few;
    EXPECT_EQ(NewCountFacegroupsInPoly(p.get()), 2);
    p->faceGroups = nullptr;
    EXPECT_EQ(NewCountFacegroupsInPoly(nullptr), 1);

    // The weirdo group of a solid face names its group number, the group
    // index clamped to 0..200.
    for (int g = 0; g < kGroupNumberEntries; ++g) p->groupNumber[g] = int16_t(1000 + g);
    const struct {
        int16_t weirdo;
        int64_t number;
    } cases[] = {{7, 1007}, {0, 1000}, {-1, 1000}, {200, 1200}, {250, 1200}};
    for (const auto& c : cases) {
        p->face3D[3].weirdoGroup = c.weirdo;
        EXPECT_EQ(FacegroupOf3DFace_weirdo(3, p.get()), c.number) << c.weirdo;
    }
    EXPECT_EQ(FacegroupOf3DFace_weirdo(6, p.get()), -1);  // no such face
    // Curved-origami pieces take the group number of the face each net
    // face shows: net face f shows solid face f here.
    const int16_t weirdo[6] = {4, 4, 0, 11, 4, 0};
    for (int f = 0; f < 6; ++f) p->face3D[f].weirdoGroup = weirdo[f];
    for (int g = 0; g < kGroupNumberEntries; ++g) p->groupNumber[g] = int16_t(g / 4);
    p->shapeCode = kShapeOrigamiPieceFirst;
    EXPECT_EQ(FacegroupOf2DFace(3, p.get()), 2);
    EXPECT_EQ(NewCountFacegroupsInPoly(p.get()), 3);
}

TEST(PolyQueries, CountingFacesBuildsTheMode) {
    PolyPtr p = MakePoly();
    ASSERT_TRUE(p);
    EXPECT_EQ(NewCountFacesInPoly(47, nullptr, p.get(), 1), 20);
    EXPECT_EQ(NewCountFacesInPoly(54, nullptr, p.get(), 1), 72);
    EXPECT_EQ(NewCountFacesInPoly(408, nullptr, p.get(), 1), 32);
}

}  // namespace
