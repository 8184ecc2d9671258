// The set-up: equal calls build once, a changed key rebuilds; shape codes
// this build has no table or builder for are reported, never half built;
// the checked-in tables are what the generator writes today.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "../generated_source.h"
#include "common/memory.h"
#include "polyhedra/baby_csg.h"
#include "polyhedra/builtin_shapes.h"
#include "polyhedra/polyhedron_params.h"
#include "polyhedra/solid_support.h"
#include "solids/poly_setup.h"
#include "solids/shape_dispatch.h"
#include "tests/polyhedra/poly_fixture.h"

namespace {

TEST(PolySetup, EqualCallsBuildOnceAndAChangedKeyRebuilds) {
    PolyPtr p = MakePoly();
    ASSERT_TRUE(p);
    HooBoyPolySetup(7, p.get(), 0, 1, 0, nullptr, 1, 1.0f, 0.5f, 0.0f);
    ASSERT_EQ(p->faceCount3D, 6);
    const double x = p->coords3D[0].x;
    // A mark that only a rebuild removes.
    p->coords3D[0].x = 42;
    HooBoyPolySetup(7, p.get(), 0, 1, 0, nullptr, 1, 1.0f, 0.5f, 0.0f);
    EXPECT_EQ(p->coords3D[0].x, 42);
    struct Change {
        int64_t mode, second, first;
        float a, b, angle;
    } changes[] = {{7, 0, 1, 1.0f, 0.5f, 0.25f}, {7, 1, 1, 1.0f, 0.5f, 0.0f}, {7, 0, 3, 1.0f, 0.5f, 0.0f},
                   {7, 0, 1, 0.9f, 0.5f, 0.0f},  {7, 0, 1, 1.0f, 0.4f, 0.0f}, {25, 0, 1, 1.0f, 0.5f, 0.0f}};
    for (const Change& c : changes) {
        HooBoyPolySetup(7, p.get(), 0, 1, 0, nullptr, 1, 1.0f, 0.5f, 0.0f);
        p->coords3D[0].x = 42;
        HooBoyPolySetup(c.mode, p.get(), c.second, c.first, 0, nullptr, 1, c.a, c.b, c.angle);
        EXPECT_NE(p->coords3D[0].x, 42) << c.mode << " " << c.second << " " << c.first << " " << c.angle;
    }
    HooBoyPolySetup(7, p.get(), 0, 1, 0, nullptr, 1, 1.0f, 0.5f, 0.0f);
    EXPECT_EQ(p->coords3D[0].x, x);
}

// A one-face build is keyed by its face as well: picking another face, or
// none, with every argument the same builds anew.
TEST(PolySetup, AnotherSelectedFaceRebuilds) {
    PolyPtr p = MakePoly();
    ASSERT_TRUE(p);
    auto build = [&](int64_t face) {
        p->selectedFace = face;
        HooBoyPolySetup(7, p.get(), 2, 3, 0, nullptr, 1, 1.0f, 0.5f, 0.0f);
    };
    build(2);
    ASSERT_EQ(p->faceCount3D, 6);
    p->coords3D[0].x = 42;
    build(2);
    EXPECT_EQ(p->coords3D[0].x, 42);  // kept
    for (const int64_t face : {3, -1, 3}) {
        build(face);
        EXPECT_NE(p->coords3D[0].x, 42) << face;
        EXPECT_EQ(p->lastSelectedFace, face);
        p->coords3D[0].x = 42;
    }
}

TEST(PolySetup, ModeWithoutSolidLeavesTheRecordAlone) {
    PolyPtr p = MakePoly();
    ASSERT_TRUE(p);
    SetUpReallyGeneralPolyhedron(p.get(), 18, 7, 0, 0, nullptr, 1, 0.0f);
    SetUpReallyGeneralPolyhedron(p.get(), -1, 7, 0, 0, nullptr, 1, 0.0f);
    EXPECT_EQ(p->faceCount3D, 6);
    EXPECT_EQ(p->shapeCode, 18);
}

TEST(PolySetup, UnbuiltShapesAreReportedAndEmpty) {
    PolyPtr p = MakePoly();
    ASSERT_TRUE(p);
    for (int64_t code : {10, 22, 87, 308}) {
        EXPECT_FALSE(ShapecodeCanBeBuilt(code)) << code;
        SetUpReallyGeneralPolyhedron(p.get(), 18, 7, 0, 0, nullptr, 1, 0.0f);
        SetUpReallyGeneralPolyhedron(p.get(), code, 1, 0, 0, nullptr, 1, 0.0f);
        EXPECT_EQ(p->status, kPolyStatusUnbuilt) << code;
        EXPECT_EQ(p->faceCount3D, 0) << code;
        EXPECT_EQ(p->vertexCount3D, 0) << code;
        EXPECT_EQ(p->netFaceCount, 0) << code;
    }
    for (int64_t code : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 16, 17, 18, 19, 20, 21, 23, 24, 80, 82, 83, 89, 110, 305, 306,
                         307, 309, 310, 311, 313, 390, 438, 439, 440, 171, 196})
        EXPECT_TRUE(ShapecodeCanBeBuilt(code)) << code;
}

// The tetrahedron strip's solid: its 8 net triangles fold onto the
// tetrahedron, each face shown twice and wound outward like the solid's.
TEST(PolySetup, TilingTetrahedronCoversEachFaceTwice) {
    PolyPtr p = MakePoly();
    ASSERT_TRUE(p);
    SetUpReallyGeneralPolyhedron(p.get(), 24, 5, 0, 0, nullptr, 1, 0.0f);
    ASSERT_EQ(p->faceCount3D, 8);
    EXPECT_EQ(p->netFaceCount, 8);
    std::map<std::set<int64_t>, int> shown;
    for (int64_t f = 0; f < 8; ++f) {
        const PolyFace3D& face = p->face3D[f];
        ASSERT_EQ(face.count, 3);
        const triplex a = p->coords3D[face.vertex[0]], b = p->coords3D[face.vertex[1]], c = p->coords3D[face.vertex[2]];
        const double u[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, v[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
        const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        EXPECT_GT(n[0] * (a.x + b.x + c.x) + n[1] * (a.y + b.y + c.y) + n[2] * (a.z + b.z + c.z), 0.0) << f;
        ++shown[{face.vertex[0], face.vertex[1], face.vertex[2]}];
    }
    EXPECT_EQ(shown.size(), 4u);
    for (const auto& [corners, times] : shown) EXPECT_EQ(times, 2);
}

// What a net triangle holds once the set-up is done, every field.
std::vector<double> TriangleFields(const PolyNetTriangle& t) {
    std::vector<double> out{double(t.netFace), double(t.tag),     double(t.faceGroup),         double(t.fragment),
                            double(t.isTab),   double(t.creviceRegion), double(t.twisted),     double(t.faceMark),
                            double(t.fancy),   double(t.hidden),  double(t.tabOwner),          double(t.inverseDeterminant),
                            double(t.minX),    double(t.maxX),    double(t.minY),              double(t.maxY),
                            double(t.exportable)};
    for (int k = 0; k < 3; ++k) {
        out.insert(out.end(), {double(t.vertex[k]), double(t.tabFlag[k]), double(t.outlineFlag[k]),
                               double(t.glueUnder[k]), double(t.faceCorner[k]), double(t.solidCorner[k]),
                               t.cornerPoint[k].x, t.cornerPoint[k].y, t.cornerPoint[k].z});
    }
    return out;
}

// A record that held a larger net, its triangles marked as an export marks
// them, builds the next solid's net triangle for triangle as a fresh record
// does: nothing of the earlier net shows through.
TEST(PolySetup, ARecordBuiltBeforeBuildsTheTrianglesOfAFreshOne) {
    constexpr float kAspect = 0.5f, kTabs = 0.165f;
    struct Case {
        int64_t before, mode;
    } cases[] = {{497, 7}, {497, 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.before << " then " << c.mode);
        PolyPtr used(NewPolyhedron(kAspect, kTabs)), fresh(NewPolyhedron(kAspect, kTabs));
        ASSERT_TRUE(used && fresh);
        HooBoyPolySetup(c.before, used.get(), 0, 1, 0, nullptr, 0, kAspect, kTabs, 0.0f);
        const int64_t earlier = used->netTriangleCount;
        for (int64_t t = 0; t < earlier; ++t) used->netTriangle[t].exportable = 1;
        HooBoyPolySetup(c.mode, used.get(), 0, 1, 0, nullptr, 0, kAspect, kTabs, 0.0f);
        HooBoyPolySetup(c.mode, fresh.get(), 0, 1, 0, nullptr, 0, kAspect, kTabs, 0.0f);
        ASSERT_GT(fresh->netTriangleCount, 0);
        ASSERT_GT(earlier, fresh->netTriangleCount);
        ASSERT_EQ(used->netTriangleCount, fresh->netTriangleCount);
        for (int64_t t = 0; t < fresh->netTriangleCount; ++t)
            ASSERT_EQ(TriangleFields(used->netTriangle[t]), TriangleFields(fresh->netTriangle[t])) << "triangle " << t;
    }
}

// A record reset after a build (its net, tabs and marks, its storage) is,
// byte for byte, the record NewPolyhedron makes with the reset's settings;
// the tests' kept records are handed out so, and a fresh record's slot
// answers as an empty one (no tabs past the limit).
TEST(PolySetup, AResetRecordIsAFreshOneByteForByte) {
    struct Case {
        int64_t mode;
        float a, b;
    } cases[] = {{497, 0.5f, 0.165f}, {25, 1.0f, 0.0f}, {497, 0.75f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.mode << " reset to " << c.a << ", " << c.b);
        PolyPtr used(NewPolyhedron(0.5f, 0.165f)), fresh(NewPolyhedron(c.a, c.b));
        ASSERT_TRUE(used && fresh);
        EXPECT_EQ(fresh->tabsPastLimit, 0);
        HooBoyPolySetup(c.mode, used.get(), 0, 1, 0, nullptr, 0, 0.5f, 0.165f, 0.0f);
        ASSERT_GT(used->netTriangleCount, 0);
        ASSERT_NE(used->storageFlag, 0);
        for (int64_t t = 0; t < used->netTriangleCount; ++t) used->netTriangle[t].exportable = 1;
        ResetPolyhedron(used.get(), c.a, c.b);
        const auto* u = reinterpret_cast<const unsigned char*>(used.get());
        const auto* f = reinterpret_cast<const unsigned char*>(fresh.get());
        const auto differs = std::mismatch(u, u + sizeof(polyhedron), f);
        EXPECT_EQ(differs.first - u, ptrdiff_t(sizeof(polyhedron))) << "first byte that differs";
    }
}

TEST(KeptRecords, ARecordGivenBackIsTakenAgainResetOrFreedWhenEnoughAreKept) {
    // Empties the keep, so that this test sees only its own records.
    std::vector<polyhedron*> earlier;
    while (polyhedron* p = TakeKeptPolyhedron(0.5f, 0.0f)) earlier.push_back(p);
    EXPECT_EQ(TakeKeptPolyhedron(0.5f, 0.0f), nullptr);

    polyhedron* built = TakePolyhedron(0.5f, 0.165f);
    ASSERT_TRUE(built);
    HooBoyPolySetup(497, built, 0, 1, 0, nullptr, 0, 0.5f, 0.165f, 0.0f);
    ASSERT_GT(built->netTriangleCount, 0);
    polyhedron* const address = built;
    GiveBackPolyhedron(&built);
    EXPECT_EQ(built, nullptr);
    polyhedron* again = TakeKeptPolyhedron(1.0f, 0.0f);
    ASSERT_EQ(again, address);
    PolyPtr fresh(NewPolyhedron(1.0f, 0.0f));
    ASSERT_TRUE(fresh);
    EXPECT_EQ(std::memcmp(again, fresh.get(), sizeof(polyhedron)), 0);

    // Past the keep's size a record given back is freed (the sanitizer's
    // leak check at exit sees any that is not).
    std::vector<polyhedron*> many{again};
    while (many.size() <= size_t(kept_records::kKept)) many.push_back(NewPolyhedron(0.5f, 0.0f));
    for (polyhedron*& p : many) {
        GiveBackPolyhedron(&p);
        EXPECT_EQ(p, nullptr);
    }
    EXPECT_EQ(kept_records::gKeptCount, kept_records::kKept);
    for (polyhedron*& p : earlier) GiveBackPolyhedron(&p);
}

TEST(PolySetup, FailedStorageGivesNoPartialSolid) {
    PolyPtr p = MakePoly();
    ASSERT_TRUE(p);
    for (int64_t code : {18, 82, 311}) {
        SetRobustNewPtrFailures(3);
        SetUpReallyGeneralPolyhedron(p.get(), code, 7, 0, 0, nullptr, 1, 0.0f);
        SetRobustNewPtrFailures(0);
        EXPECT_EQ(p->status, kPolyStatusOutOfMemory) << code;
        EXPECT_EQ(p->faceCount3D, 0) << code;
        EXPECT_EQ(p->storageFlag, 0) << code;
        p->status = kPolyStatusGood;
    }
}

TEST(PolySetup, BuiltInTablesAreCopiedIntoOwnedStorage) {
    PolyPtr p = MakePoly();
    ASSERT_TRUE(p);
    SetUpReallyGeneralPolyhedron(p.get(), 18, 0, 0, 0, nullptr, 1, 0.0f);
    EXPECT_EQ(p->builtIn, 1);
    EXPECT_EQ(p->storageFlag, 1);
    // Writing the record's copy leaves the next build's table untouched.
    const double x = p->coords3D[0].x;
    p->coords3D[0].x = 9;
    SetUpReallyGeneralPolyhedron(p.get(), 18, 0, 0, 0, nullptr, 1, 0.0f);
    EXPECT_EQ(p->coords3D[0].x, x);
}

TEST(PolySetup, ProjectionDrawsConcaveEdges) {
    EXPECT_FALSE(projection_draws_concave_edges(1));    // no solid
    EXPECT_FALSE(projection_draws_concave_edges(7));    // the cube
    EXPECT_TRUE(projection_draws_concave_edges(403));   // four cubes
    EXPECT_FALSE(projection_draws_concave_edges(408));  // Waterman W5
    EXPECT_FALSE(projection_draws_concave_edges(405));  // not built: no answer from a solid
}

TEST(GeneratedPolyhedra, TablesAreCurrent) {
    ExpectGeneratedSourceIsCurrent("gen_polyhedra", "polyhedra/generated/builtin_shapes.cpp");
}

}  // namespace

namespace {

// A tetrahedron given only by its net: a big triangle of four small ones,
// six net vertices folding onto four solid vertices (the big triangle's
// corners all fold onto the apex, solid vertex 4).
const double kTetCoords3D[] = {1, 1, 1, 1, -1, -1, -1, 1, -1, -1, -1, 1};
const double kTetCoords2D[] = {0, 0, 2, 0, 4, 0, 1, 1.7320508, 3, 1.7320508, 2, 3.4641016};
const uint16_t kTetFaces2D[] = {1, 2, 4, 0, 2, 3, 5, 0, 4, 5, 6, 0, 2, 5, 4, 0};
const uint16_t kTetNetToSolid[] = {4, 1, 4, 3, 2, 4};

TEST(BuiltInTables, NetToSolidMapGivesTheSolidFaces) {
    BuiltInShape shape{-1, "net only", kTetCoords3D, 4, nullptr, 4, kTetCoords2D, 6, kTetFaces2D, kTetNetToSolid};
    PolyPtr p = MakePoly();
    ASSERT_TRUE(p);
    LoadBuiltInShape(p.get(), &shape);
    EXPECT_EQ(p->status, kPolyStatusGood);
    ASSERT_EQ(p->faceCount3D, 4);
    ASSERT_EQ(p->netFaceCount, 4);
    // Net face 0 (net vertices 1, 2, 4) is solid face (4, 1, 3), counted from 0.
    EXPECT_EQ(p->face3D[0].vertex[0], 3);
    EXPECT_EQ(p->face3D[0].vertex[1], 0);
    EXPECT_EQ(p->face3D[0].vertex[2], 2);
    for (int64_t v = 0; v < 6; ++v) EXPECT_EQ(p->netVertexSolid[v], kTetNetToSolid[v] - 1);
    // Every solid edge is used once each way: the map made a closed solid.
    int uses[4][4] = {};
    for (int64_t f = 0; f < 4; ++f)
        for (int64_t k = 0; k < 3; ++k) ++uses[p->face3D[f].vertex[k]][p->face3D[f].vertex[(k + 1) % 3]];
    for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b) EXPECT_EQ(uses[a][b], a == b ? 0 : 1) << a << " " << b;
}

TEST(BuiltInTables, BrokenFaceCountsAreRefusedWhole) {
    static const uint16_t twoCorners[] = {1, 2, 3, 0, 1, 2, 0, 1, 3, 4, 0, 2, 4, 3, 0};
    static const uint16_t elevenCorners[] = {1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 0, 1, 2, 3, 0,
                                             1, 3, 4, 0, 2, 4, 3, 0};
    static const uint16_t outOfRange[] = {1, 2, 9, 0, 1, 2, 4, 0, 1, 3, 4, 0, 2, 4, 3, 0};
    struct Case {
        const uint16_t* faces;
        int64_t status;
    } cases[] = {{twoCorners, kPolyStatusBadVertexCount},
                 {elevenCorners, kPolyStatusBadVertexCount},
                 {outOfRange, kPolyStatusVertexIndexOutOfRange}};
    for (const Case& c : cases) {
        BuiltInShape shape{-1, "broken", kTetCoords3D, 4, c.faces, 4, nullptr, 0, nullptr, nullptr};
        PolyPtr p = MakePoly();
        ASSERT_TRUE(p);
        LoadBuiltInShape(p.get(), &shape);
        EXPECT_EQ(p->status, c.status);
        EXPECT_EQ(p->faceCount3D, 0);
        EXPECT_EQ(p->vertexCount3D, 0);
    }
}

}  // namespace

namespace {

std::vector<int64_t> gSetUpCodes;
void RecordingSetUp(polyhedron* poly, int64_t code) {
    gSetUpCodes.push_back(code);
    SetUpSolidAlone(poly, code);
}

}  // namespace

// The builders below the set-up have their base solids (and the cube a cut
// starts from) set up through it, the solid alone; without it handed down
// they fail their build rather than make one of nothing.
TEST(PolySetup, BuildersSetTheirBaseSolidsUpThroughTheSetUp) {
    ASSERT_EQ(HandedDownSolidSetUp(), &SetUpSolidAlone);
    const std::shared_ptr<void> restore(nullptr, [](void*) { HandDownSolidSetUp(SetUpSolidAlone); });
    struct Row {
        int64_t code;
        std::set<int64_t> bases;  // set up along the way
    } rows[] = {
        {89, {16}},               // geodesic 2 on the tetrahedron
        {85, {16}},               // the developable tetrahedron
        {440, {17}},              // quadrilaterals on the icosahedron's faces
        {391, {439, 16}},         // quad class I on shape 439, itself on the tetrahedron
        {329, {17}},              // Goldberg class I on the icosahedron (and its symmetry's reference)
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.code);
        gSetUpCodes.clear();
        HandDownSolidSetUp(RecordingSetUp);
        PolyPtr p = BuildSolid(r.code);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->status, kPolyStatusGood);
        EXPECT_GT(p->faceCount3D, 0);
        EXPECT_EQ(std::set<int64_t>(gSetUpCodes.begin(), gSetUpCodes.end()), r.bases);
        HandDownSolidSetUp(nullptr);
        PolyPtr q = BuildSolid(r.code);
        ASSERT_TRUE(q);
        EXPECT_EQ(q->status, kPolyStatusUnbuilt);
        EXPECT_EQ(q->faceCount3D, 0);
    }
}

// The cut solids start from the built-in cube, set up as a base solid;
// without the set-up the store stays empty.
TEST(PolySetup, TheEnclosingCubeIsSetUpAsABaseSolid) {
    const std::shared_ptr<void> restore(nullptr, [](void*) { HandDownSolidSetUp(SetUpSolidAlone); });
    VoronoiHandlingOptions o{};
    GetDefaultVoronoiHandlingOptions(&o);
    for (const bool handedDown : {true, false}) {
        gSetUpCodes.clear();
        HandDownSolidSetUp(handedDown ? RecordingSetUp : nullptr);
        BabyCSG* csg = createBabyCSG(&o);
        ASSERT_TRUE(csg);
        BuildCubeEnclosing(csg);
        EXPECT_EQ(gSetUpCodes, handedDown ? std::vector<int64_t>{18} : std::vector<int64_t>{});
        ASSERT_EQ(csg->faces.size(), handedDown ? 6u : 0u);
        for (const BabyCSGFace& f : csg->faces)
            for (const triplex& p : f.points)
                EXPECT_TRUE(std::fabs(p.x) == 10000 && std::fabs(p.y) == 10000 && std::fabs(p.z) == 10000);
        destroyBabyCSG(&csg);
    }
}
