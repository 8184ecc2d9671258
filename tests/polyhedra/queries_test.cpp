// Read-only queries: face lists, net and solid corners, highest indices and
// face groups, with their answers for bad indices.
#include <gtest/gtest.h>

#include "poly_fixture.h"
#include "polyhedra/face_links.h"
#include "polyhedra/poly_queries.h"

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
    // A triangle is kept only for the value its reference names, rule by rule.
    p->netTriangleCount = 1;
    p->netTriangle[0].faceCorner[0] = 3;
    p->netTriangle[0].faceCorner[1] = 5;
    EXPECT_FALSE(ShouldSuppressTriangle(p.get(), 0, 2, 1));
    EXPECT_TRUE(ShouldSuppressTriangle(p.get(), 0, 3, 1));
    EXPECT_FALSE(ShouldSuppressTriangle(p.get(), 0, 5, 0));
    EXPECT_TRUE(ShouldSuppressTriangle(p.get(), 0, 4, 0));
    EXPECT_FALSE(ShouldSuppressTriangle(p.get(), 0, 4, 2));
    EXPECT_FALSE(ShouldSuppressTriangle(p.get(), 0, -1, 0));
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

// Strict, and either turn: a mirrored net cell winds clockwise.
TEST(PolyQueries, InsideTriangleIsStrict) {
    const double a[2] = {0, 0}, b[2] = {1, 0}, c[2] = {0, 1};
    const double in[2] = {0.2, 0.2}, edge[2] = {0.5, 0}, out[2] = {0.6, 0.6}, corner[2] = {0, 0};
    for (bool mirrored : {false, true}) {
        const double* q = mirrored ? c : b;
        const double* r = mirrored ? b : c;
        EXPECT_TRUE(InsideTriangle(in, a, q, r)) << mirrored;
        EXPECT_FALSE(InsideTriangle(edge, a, q, r)) << mirrored;
        EXPECT_FALSE(InsideTriangle(out, a, q, r)) << mirrored;
        EXPECT_FALSE(InsideTriangle(corner, a, q, r)) << mirrored;
    }
    const double flat[2] = {2, 0};  // a triangle with no inside
    EXPECT_FALSE(InsideTriangle(edge, a, b, flat));
}

TEST(PolyQueries, CountingFacesBuildsTheMode) {
    PolyPtr p = MakePoly();
    ASSERT_TRUE(p);
    EXPECT_EQ(NewCountFacesInPoly(47, nullptr, p.get(), 1), 20);
    EXPECT_EQ(NewCountFacesInPoly(54, nullptr, p.get(), 1), 72);
    EXPECT_EQ(NewCountFacesInPoly(408, nullptr, p.get(), 1), 32);
}

}  // namespace
