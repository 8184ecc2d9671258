// The vertex and face store: index and scan agree, merging follows the
// tolerance and the tags, and every limit ends in its status code with
// nothing written past a table.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "common/memory.h"
#include "poly_fixture.h"
#include "polyhedra/face_link_walk.h"
#include "polyhedra/poly_store.h"

namespace {

TEST(PolyStore, IndexAndScanAgreeOnRandomClouds) {
    PolyPtr p = MakePoly();
    ASSERT_TRUE(p && getPolyStorageEtc(p.get()));
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-1, 1), jitter(-0.003, 0.003);
    std::vector<triplex> pts;
    for (int i = 0; i < 3000; ++i) {
        triplex q{u(rng), u(rng), u(rng)};
        // Clusters: many points land within the tolerance of earlier ones.
        if (i > 10 && i % 3 == 0) q = Tadd(pts[rng() % pts.size()], triplex{jitter(rng), jitter(rng), jitter(rng)});
        pts.push_back(q);
        AddNew3DDVertToPolyhedron(p.get(), q);
    }
    EXPECT_LT(p->vertexCount3D, 3000);
    for (int i = 0; i < 4000; ++i) {
        const triplex q = i % 2 ? triplex{u(rng), u(rng), u(rng)}
                                : Tadd(pts[rng() % pts.size()], triplex{jitter(rng), jitter(rng), jitter(rng)});
        const int64_t scan = AnyCloseMatch3D_old(p.get(), q, 0.002);
        const int64_t index = AnyCloseMatch3D_new(p.get(), q, 0.002);
        // Both answer a vertex within the tolerance, or both none.
        ASSERT_EQ(scan < 0, index < 0) << i;
        if (index >= 0) {
            const triplex d = Tsub(p->coords3D[index], q);
            EXPECT_LT(d.x * d.x + d.y * d.y + d.z * d.z, 0.002 * 0.002);
        }
    }
}

TEST(PolyStore, MergeToleranceAndMovedVertices) {
    PolyPtr p = MakePoly();
    ASSERT_TRUE(p && getPolyStorageEtc(p.get()));
    const int64_t a = AddNew3DDVertToPolyhedron(p.get(), {0.3, 0.2, 0.1});
    EXPECT_EQ(AddNew3DDVertToPolyhedron(p.get(), {0.3, 0.2, 0.1}), a);
    EXPECT_EQ(AddNew3DDVertToPolyhedron(p.get(), {0.3019, 0.2, 0.1}), a);
    EXPECT_NE(AddNew3DDVertToPolyhedron(p.get(), {0.3021, 0.2, 0.1}), a);
    EXPECT_EQ(p->vertexCount3D, 2);
    // A moved vertex is found where it now is, not where it was.
    Set3DVert_T(p.get(), a, -0.7, 0.2, 0.1);
    EXPECT_EQ(AnyCloseMatch3D_new(p.get(), {-0.7, 0.2, 0.1}, 0.002), a);
    ScaleAll3DPoints(p.get(), 2.0);
    OffsetAll3DPoints(p.get(), 1.0, 0, 0);
    EXPECT_EQ(AnyCloseMatch3D_new(p.get(), {-0.4, 0.4, 0.2}, 0.002), a);
    EXPECT_EQ(AnyCloseMatch3D_new(p.get(), {-0.7, 0.2, 0.1}, 0.002), -1);
}

TEST(PolyStore, FaceRulesAndStatuses) {
    PolyPtr p = MakePoly();
    ASSERT_TRUE(p && getPolyStorageEtc(p.get()));
    for (int i = 0; i < 6; ++i) AddNew3DDVertToPolyhedron(p.get(), {double(i), 0, 0});
    struct Case {
        std::vector<int64_t> list;
        int64_t status;
        int64_t faces;  // face count afterwards
    } cases[] = {
        {{0, 1, 2}, kPolyStatusGood, 1},
        {{1, 2, 0}, kPolyStatusDuplicateFace, 1},   // the same cycle from another corner
        {{2, 1, 0}, kPolyStatusGood, 2},            // the opposite direction is another face
        {{3, 3, 5}, kPolyStatusRepeatedVertex, 2},
        {{3, 4, 3}, kPolyStatusRepeatedVertex, 2},  // cyclically consecutive
        {{1, 2}, kPolyStatusBadVertexCount, 2},     // too few corners: refused, nothing read past the list
        {{0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4}, kPolyStatusBadVertexCount, 2},  // 11 corners: refused, not cut
        {{0, 1, 2, 3, 4, 5}, kPolyStatusGood, 3},
    };
    for (const Case& c : cases) {
        p->status = kPolyStatusGood;
        Add3DFaceToPolyhedron_macro(p.get(), c.list.data(), int32_t(c.list.size()), -1, 1, 1, 0, -1, -1, -1);
        EXPECT_EQ(p->status, c.status) << c.list.size();
        EXPECT_EQ(p->faceCount3D, c.faces);
    }
    EXPECT_EQ(p->face3D[2].count, 6);
}

TEST(PolyStore, TablesFullSetTheirStatus) {
    PolyPtr p = MakePoly();
    ASSERT_TRUE(p && getPolyStorageEtc(p.get()));
    for (int64_t i = 0; i < kMax3DVertices; ++i) ASSERT_EQ(AddNew3DDVertToPolyhedron(p.get(), {i * 0.01, 0, 0}), i);
    EXPECT_EQ(p->status, kPolyStatusGood);
    EXPECT_EQ(AddNew3DDVertToPolyhedron(p.get(), {-5, 0, 0}), -1);
    EXPECT_EQ(p->status, kPolyStatus3DVertexTableFull);
    EXPECT_EQ(p->vertexCount3D, kMax3DVertices);

    p->status = kPolyStatusGood;
    const int64_t tri[3] = {0, 1, 2};
    for (int64_t f = 0; f < kMax3DFaces; ++f) Add3DFaceToPolyhedron_macro(p.get(), tri, 3, -1, 1, 0, 0, -1, -1, -1);
    EXPECT_EQ(p->status, kPolyStatusGood);
    Add3DFaceToPolyhedron_macro(p.get(), tri, 3, -1, 1, 0, 0, -1, -1, -1);
    EXPECT_EQ(p->status, kPolyStatus3DFaceTableFull);
    EXPECT_EQ(p->faceCount3D, kMax3DFaces);

    p->status = kPolyStatusGood;
    for (int64_t i = 0; i < kMax2DVertices; ++i) {
        const PolyNetPoint v{i * 0.01, 0, -1, 0};
        ASSERT_EQ(AddNew2DVertToPolyhedron(p.get(), &v), i);
    }
    const PolyNetPoint extra{-3, 0, -1, 0};
    EXPECT_EQ(AddNew2DVertToPolyhedron(p.get(), &extra), -1);
    EXPECT_EQ(p->status, kPolyStatusNetVertexTableFull);

    p->status = kPolyStatusGood;
    EXPECT_EQ(Add2DFaceToPolyhedron(p.get(), tri, 3, 1, kMaxNetFaces, -1, nullptr), -1);
    EXPECT_EQ(p->status, kPolyStatusNetFaceTableFull);
}

TEST(PolyStore, NetVerticesMergeByPositionAndTag) {
    PolyPtr p = MakePoly();
    ASSERT_TRUE(p && getPolyStorageEtc(p.get()));
    const PolyNetPoint a{0.5, 0.5, 3, 1}, b{0.5, 0.5, 4, 2}, c{0.5015, 0.5, 3, 1};
    const int64_t ia = AddNew2DVertToPolyhedron(p.get(), &a);
    const int64_t ib = AddNew2DVertToPolyhedron(p.get(), &b);
    EXPECT_NE(ia, ib);  // same place, other tag
    EXPECT_EQ(AddNew2DVertToPolyhedron(p.get(), &c), ia);
    PolyNetPointRead r;
    Grab2DPoint(ib, &r, p.get());
    EXPECT_EQ(r.solid, 4);
    EXPECT_EQ(r.tag, 2);
    Grab2DPoint(-1, &r, p.get());
    EXPECT_EQ(r.index, -1);
    EXPECT_EQ(r.x, 0);
    // After a wipe the free-slot search goes on from the cursor and wraps.
    WipeFaceInfo(p.get());
    p->freeSlotCursor = kMax2DVertices - 1;
    EXPECT_EQ(AddNew2DVertToPolyhedron(p.get(), &a), kMax2DVertices - 1);
    EXPECT_EQ(AddNew2DVertToPolyhedron(p.get(), &b), 0);
}

// Two faces of a net that touch at a point where different solid vertices
// land (the tips of two triangles, say) keep a net vertex each; the bare
// search by position and tag finds either, asked for the same solid vertex
// it finds only the one of that solid vertex, also by scanning.
TEST(PolyStore, NetVerticesMergeOnlyOntoTheSameSolidVertex) {
    PolyPtr p = MakePoly();
    ASSERT_TRUE(p && getPolyStorageEtc(p.get()));
    const PolyNetPoint a{0.25, 0.75, 7, 1}, b{0.25, 0.75, 9, 1}, c{0.2505, 0.75, 9, 1}, d{0.25, 0.7512, 8, 1};
    const int64_t ia = AddNew2DVertToPolyhedron(p.get(), &a), ib = AddNew2DVertToPolyhedron(p.get(), &b);
    ASSERT_GE(ia, 0);
    ASSERT_GE(ib, 0);
    EXPECT_NE(ia, ib);
    EXPECT_EQ(AddNew2DVertToPolyhedron(p.get(), &c), ib);  // 0.0005 away, same solid vertex
    const int64_t bare = CloseMatch2D(p.get(), &c, 0.002);
    EXPECT_TRUE(bare == ia || bare == ib) << bare;
    EXPECT_EQ(CloseMatch2D_old(p.get(), &c, 0.002), ia);  // the lower slot
    EXPECT_EQ(CloseMatch2D(p.get(), &c, 0.002, true), ib);
    EXPECT_EQ(CloseMatch2D_old(p.get(), &c, 0.002, true), ib);
    EXPECT_EQ(CloseMatch2D(p.get(), &d, 0.002, true), -1);
    const int64_t id = AddNew2DVertToPolyhedron(p.get(), &d);
    EXPECT_NE(id, ia);
    EXPECT_NE(id, ib);
    EXPECT_EQ(p->netVertexSolid[id], 8);
}

TEST(PolyStorage, FailedAllocationLeavesNoStorageAndRefusesAdds) {
    PolyPtr p = MakePoly();
    ASSERT_TRUE(p);
    SetRobustNewPtrFailures(1);
    EXPECT_EQ(getPolyStorageEtc(p.get()), 0);
    SetRobustNewPtrFailures(0);
    EXPECT_EQ(p->status, kPolyStatusOutOfMemory);
    EXPECT_EQ(p->storageFlag, 0);
    EXPECT_EQ(p->coords3D, nullptr);
    EXPECT_EQ(p->vertexIndex2D, nullptr);
    EXPECT_EQ(AddNew3DDVertToPolyhedron(p.get(), {0, 0, 0}), -1);
    EXPECT_EQ(p->vertexCount3D, 0);

    ASSERT_TRUE(getPolyStorageEtc(p.get()));
    p->cachedBuildKey[0] = 5;
    DumpPolyStorage(p.get());
    DumpPolyStorage(p.get());
    EXPECT_EQ(p->coords3D, nullptr);
    EXPECT_EQ(p->faceList2D, nullptr);
    EXPECT_EQ(p->vertexIndex3D, nullptr);
    EXPECT_EQ(p->cachedBuildKey[0], -1);
}

// The deep wipe resets every net triangle any fill of the table reached,
// however often the table was emptied since, and leaves the triangles no
// fill reached as the allocation left them (all zero).
TEST(PolyStorage, DeepWipeResetsEveryTriangleEverFilledAndNoOther) {
    struct Case {
        std::vector<int64_t> fills;  // the table filled to each count in turn, emptied between
        int64_t reached;             // the most any fill reached
    } cases[] = {{{}, 0}, {{5}, 5}, {{40, 3}, 40}, {{3, 40, 7}, 40}, {{kMaxNetTriangles}, kMaxNetTriangles}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.fills));
        PolyPtr p = MakePoly();
        ASSERT_TRUE(p);
        for (size_t k = 0; k < c.fills.size(); ++k) {
            if (k > 0) EmptyNetTriangles(p.get());
            for (int64_t t = 0; t < c.fills[k]; ++t) {
                PolyNetTriangle& tri = p->netTriangle[t];
                tri.vertex[0] = tri.vertex[1] = tri.vertex[2] = 7;
                tri.netFace = tri.tabOwner = 3;
                tri.exportable = 1;
            }
            p->netTriangleCount = c.fills[k];
        }
        EXPECT_EQ(NetTrianglesWritten(p.get()), c.reached);
        WipeRenderingTriangleInfo_deep(p.get());
        EXPECT_EQ(p->netTriangleCount, 0);
        EXPECT_EQ(NetTrianglesWritten(p.get()), c.reached);
        for (int64_t t = 0; t < kMaxNetTriangles; ++t) {
            const PolyNetTriangle& tri = p->netTriangle[t];
            const bool reset = t < c.reached;
            ASSERT_EQ(tri.vertex[0], reset ? -1 : 0) << t;
            ASSERT_EQ(tri.netFace, reset ? -1 : 0) << t;
            ASSERT_EQ(tri.faceGroup, reset ? -1 : 0) << t;
            ASSERT_EQ(tri.tabOwner, reset ? -1 : 0) << t;
            ASSERT_EQ(tri.faceCorner[2], reset ? 65535 : 0) << t;
            ASSERT_EQ(tri.exportable, 0) << t;
        }
    }
}

TEST(PolyStore, FloatTableFacesSplitSquaresWithCodeOne) {
    static const float table[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, -999, 0, 0,  // a square
                                  0, 0, 0, 0, 0, 1, 1, 0, 0, -999, 0, 0,         // a triangle
                                  -999, 0, 0};
    PolyPtr p = MakePoly();
    ASSERT_TRUE(p && getPolyStorageEtc(p.get()));
    int64_t cursor = 0;
    int faces = 0;
    while (try_to_add_3D_face_using_array_with_codes(p.get(), &cursor, table, 0, 1)) ++faces;
    EXPECT_EQ(faces, 2);
    EXPECT_EQ(p->faceCount3D, 5);     // four triangles around the centre, then the triangle
    EXPECT_EQ(p->vertexCount3D, 6);   // four corners, the centre, one more corner
    EXPECT_EQ(p->face3D[0].vertex[2], 4);
    EXPECT_EQ(cursor, 3 * 10);
}

// A square pyramid (apex 4 over the square 0-3): one square, four triangles,
// each triangle's base on the square.
PolyPtr SquarePyramid() {
    PolyPtr p = MakePoly();
    if (!p || !getPolyStorageEtc(p.get())) return p;
    const triplex v[5] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, {0, 0, 1}};
    for (const triplex& q : v) AddNew3DDVertToPolyhedron(p.get(), q);
    const int64_t square[4] = {3, 2, 1, 0};  // seen from below
    Add3DFaceToPolyhedron_macro(p.get(), square, 4, -1, 1, 1, 0, -1, -1, -1);
    for (int64_t k = 0; k < 4; ++k) {
        const int64_t tri[3] = {k, (k + 1) % 4, 4};
        Add3DFaceToPolyhedron_macro(p.get(), tri, 3, -1, k == 3 ? 0 : 1, 1, 0, -1, -1, -1);
    }
    return p;
}

TEST(PolyStore, FaceQueriesByCountLabelNeighbourAndCorner) {
    PolyPtr p = SquarePyramid();
    ASSERT_TRUE(p && p->faceCount3D == 5);
    for (int64_t f = 0; f < 5; ++f) p->face3D[f].norseLabel = int32_t(f == 3 ? 7 : 0);
    EXPECT_EQ(Find3DFaceWithVertcountAndNorseLabel(p.get(), 4, 0), 0);
    EXPECT_EQ(Find3DFaceWithVertcountAndNorseLabel(p.get(), 3, 0), 1);
    EXPECT_EQ(Find3DFaceWithVertcountAndNorseLabel(p.get(), 3, 7), 3);
    EXPECT_EQ(Find3DFaceWithVertcountAndNorseLabel(p.get(), 4, 7), -1);
    // Every triangle lies on the square; the square's neighbour labelled 7 is
    // triangle 3; a triangle's triangular neighbours are the next and the last.
    for (int64_t f = 1; f < 5; ++f) EXPECT_EQ(Find3DFaceHavingNeighborAndVertcountAndNorseLabel(p.get(), f, 4, 0), 0);
    EXPECT_EQ(Find3DFaceHavingNeighborAndVertcountAndNorseLabel(p.get(), 0, 3, 7), 3);
    EXPECT_EQ(Find3DFaceHavingNeighborAndVertcountAndNorseLabel(p.get(), 1, 3, 7), -1);
    EXPECT_EQ(Find3DFaceHavingNeighborAndVertcountAndNorseLabel(p.get(), 2, 3, 7), 3);
    EXPECT_EQ(Find3DFaceHavingNeighborAndVertcountAndNorseLabel(p.get(), 9, 3, 0), -1);
    for (int64_t v = 0; v < 5; ++v) {
        EXPECT_EQ(face3DContainsVert(0, v, p.get()), v < 4 ? 1 : 0) << v;
        EXPECT_EQ(face3DContainsVert(2, v, p.get()), v == 1 || v == 2 || v == 4 ? 1 : 0) << v;
    }
    EXPECT_EQ(face3DContainsVert(5, 0, p.get()), 0);
    for (int64_t f = 0; f < 5; ++f) EXPECT_EQ(anyConcaveVertOf3DFace(p.get(), f), -1);

    // An L-shaped hexagon: its one reflex corner is corner 3.
    PolyPtr l = MakePoly();
    ASSERT_TRUE(l && getPolyStorageEtc(l.get()));
    const triplex c[6] = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};
    int64_t list[6];
    for (int k = 0; k < 6; ++k) list[k] = AddNew3DDVertToPolyhedron(l.get(), c[k]);
    Add3DFaceToPolyhedron_macro(l.get(), list, 6, -1, 0, 1, 0, -1, -1, -1);
    EXPECT_EQ(anyConcaveVertOf3DFace(l.get(), 0), 3);
    EXPECT_EQ(anyConcaveVertOf3DFace(l.get(), 1), -1);
}

TEST(PolyStore, MovedAndAddedVerticesAndWholeTableFaces) {
    PolyPtr p = MakePoly();
    ASSERT_TRUE(p && getPolyStorageEtc(p.get()));
    uint8_t added = 9;
    const int64_t a = AddNew3DTVertToPolyhedron_tol(p.get(), &added, 0.5, 0.5, 0.5, 0.01);
    EXPECT_EQ(added, 1);
    EXPECT_EQ(AddNew3DTVertToPolyhedron_tol(p.get(), &added, 0.509, 0.5, 0.5, 0.01), a);
    EXPECT_EQ(added, 0);
    EXPECT_NE(AddNew3DTVertToPolyhedron_tol(p.get(), &added, 0.509, 0.5, 0.5, 0.002), a);
    EXPECT_EQ(added, 1);
    // Code 0 keeps a square whole, where code 1 would make four triangles.
    static const float table[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, -999, 0, 0, -999, 0, 0};
    PolyPtr q = MakePoly();
    ASSERT_TRUE(q && getPolyStorageEtc(q.get()));
    int64_t cursor = 0;
    EXPECT_EQ(try_to_add_3D_face_using_array(q.get(), &cursor, table, 1), 1);
    EXPECT_EQ(try_to_add_3D_face_using_array(q.get(), &cursor, table, 1), 0);
    ASSERT_EQ(q->faceCount3D, 1);
    EXPECT_EQ(q->face3D[0].count, 4);
    EXPECT_EQ(q->vertexCount3D, 4);
    // Reversed: the corners run 3, 2, 1, 0.
    EXPECT_EQ(q->face3D[0].vertex[0], 3);
    EXPECT_EQ(q->face3D[0].vertex[3], 0);
}

TEST(PolyStore, NetIndexAndScanAgreeWithTags) {
    PolyPtr p = MakePoly();
    ASSERT_TRUE(p && getPolyStorageEtc(p.get()));
    EXPECT_EQ(FindAUsed2DVert(p.get()), -1);
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(0, 1), jitter(-0.003, 0.003);
    std::vector<PolyNetPoint> pts;
    for (int i = 0; i < 2000; ++i) {
        PolyNetPoint q{u(rng), u(rng), -1, int64_t(rng() % 3)};
        if (i > 10 && i % 3 == 0) {
            q = pts[rng() % pts.size()];
            q.x += jitter(rng), q.y += jitter(rng);
            if (i % 2) q.tag = (q.tag + 1) % 3;
        }
        pts.push_back(q);
        ASSERT_GE(AddNew2DVertToPolyhedron(p.get(), &q), 0);
    }
    for (int i = 0; i < 3000; ++i) {
        PolyNetPoint q = pts[rng() % pts.size()];
        q.x += jitter(rng), q.y += jitter(rng);
        q.tag = int64_t(rng() % 3);
        const int64_t scan = CloseMatch2D_old(p.get(), &q, 0.002), index = CloseMatch2D_new(p.get(), &q, 0.002);
        ASSERT_EQ(scan < 0, index < 0) << i;
        ASSERT_EQ(CloseMatch2D(p.get(), &q, 0.002), index);
        if (index >= 0) {
            EXPECT_EQ(p->netVertexTag[index], q.tag);
            EXPECT_LT(std::hypot(p->coords2D[index][0] - q.x, p->coords2D[index][1] - q.y), 0.002);
        }
    }
    EXPECT_EQ(FindAUsed2DVert(p.get()), 0);
    p->netVertexUsed[0] = 0;
    EXPECT_EQ(FindAUsed2DVert(p.get()), 1);

    // The position of a net vertex, from the doubles and from the renderer's floats.
    const PolyNetPoint v{0.1, 0.7, 2, 0};
    Set2DPoint(5, &v, p.get());
    double t[3] = {9, 9, 9};
    Grab2DPointIntoVECTOR3D(5, t, p.get());
    EXPECT_EQ(t[0], 0.1);
    EXPECT_EQ(t[1], 0.7);
    EXPECT_EQ(t[2], 0);
    EXPECT_EQ(Grab2DPointIntoComplex(5, p.get()).im, 0.7);
    EXPECT_EQ(GrabRenderingVertIntoComplex(5, p.get()).re, double(0.1f));
    GrabRenderingVertIntoVECTOR3D(5, t, p.get());
    EXPECT_EQ(t[1], double(0.7f));
    EXPECT_EQ(Grab2DPointIntoComplex(kMax2DVertices, p.get()).re, 0);
}

TEST(PolyStorage, StaticFaceWipeLinkResetAndWeirdFlag) {
    PolyPtr p = BuildSolid(18);  // the cube, linked
    ASSERT_TRUE(p && p->faceCount3D == 6);
    Kill3DConnectivity(p.get(), 3);
    for (int64_t f = 0; f < 6; ++f)
        for (int64_t e = 0; e < 4; ++e) {
            EXPECT_EQ(p->face3D[f].neighbour[e] < 0, f < 3) << f << " " << e;
            EXPECT_EQ(p->face3D[f].neighbourEdge[e] < 0, f < 3) << f << " " << e;
        }
    for (int64_t v = 0; v < kMax3DVertices; ++v) ASSERT_EQ(p->linkCount3D[v], 0);
    // Only the faces below the face count are wiped, solid and net alike.
    p->face3D[6].count = 5;
    p->netFace[6].count = 5;
    p->netFace[5].face3D = 5;
    WipeInfoOfStaticFaces(p.get());
    for (int64_t f = 0; f < 6; ++f) {
        EXPECT_EQ(p->face3D[f].count, 0);
        EXPECT_EQ(p->face3D[f].referenceVertex, -1);
        EXPECT_EQ(p->netFace[f].count, 0);
        EXPECT_EQ(p->netFace[f].face3D, -1);
    }
    EXPECT_EQ(p->face3D[6].count, 5);
    EXPECT_EQ(p->netFace[6].count, 5);
    EXPECT_EQ(p->weirdFaces, 0);
    FixWeirdFaces(p.get());
    EXPECT_EQ(p->weirdFaces, 1);
    WipeFaceInfo(p.get());
    EXPECT_EQ(p->weirdFaces, 0);
    FixWeirdFaces(nullptr);
}

// Two net triangles over the square's diagonal, given an edge table: each
// is the other's neighbour across the diagonal at the corner after the
// shared edge's start, every other edge open, and each corner counted at
// its vertex. Without a table they stay apart. Unlinking the first face
// leaves the second's link.
TEST(PolyStore, NetFacesLinkThroughTheTableTheyAreGiven) {
    for (bool withTable : {true, false}) {
        PolyPtr p = MakePoly();
        ASSERT_TRUE(p && getPolyStorageEtc(p.get()));
        const PolyNetPoint corner[4] = {{0, 0, -1, 0}, {1, 0, -1, 0}, {2, 1, -1, 0}, {0, 1, -1, 0}};
        for (const PolyNetPoint& c : corner) ASSERT_GE(AddNew2DVertToPolyhedron(p.get(), &c), 0);
        EdgeTable table;
        ASSERT_TRUE(OpenEdgeTable(&table, 16));
        EdgeTable* edges = withTable ? &table : nullptr;
        const int64_t a[3] = {0, 1, 2}, b[3] = {0, 2, 3};
        ASSERT_EQ(Add2DFaceToPolyhedron(p.get(), a, 3, 0, -1, 0, edges), 0);
        ASSERT_EQ(Add2DFaceToPolyhedron(p.get(), b, 3, 0, -1, 0, edges), 1);
        CloseEdgeTable(&table);
        const PolyNetFace &A = p->netFace[0], &B = p->netFace[1];
        // A's edge 2 runs 2 -> 0, B's edge 0 runs 0 -> 2.
        const int64_t aLinks[3] = {-1, -1, withTable ? 1 : -1}, bLinks[3] = {withTable ? 0 : -1, -1, -1};
        const int64_t aAt[3] = {-1, -1, withTable ? 1 : -1}, bAt[3] = {withTable ? 0 : -1, -1, -1};
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(A.neighbour[k], aLinks[k]) << withTable << " " << k;
            EXPECT_EQ(A.neighbourEdge[k], aAt[k]) << withTable << " " << k;
            EXPECT_EQ(B.neighbour[k], bLinks[k]) << withTable << " " << k;
            EXPECT_EQ(B.neighbourEdge[k], bAt[k]) << withTable << " " << k;
        }
        const int uses[4] = {2, 1, 2, 1};
        for (int v = 0; v < 4; ++v) EXPECT_EQ(p->netVertexUses[v], withTable ? uses[v] : 0) << v;
        EXPECT_EQ(A.minX, 0);
        EXPECT_EQ(A.maxX, 2);
        EXPECT_EQ(B.maxY, 1);
        Kill2DConnectivity(p.get(), 1);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(A.neighbour[k], -1);
            EXPECT_EQ(A.neighbourEdge[k], -1);
            EXPECT_EQ(B.neighbour[k], bLinks[k]);
        }
    }
}

}  // namespace
