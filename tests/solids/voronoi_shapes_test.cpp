// The Voronoi solids and Truchet primals: every code builds a closed solid
// in which every site owns a face carrying its id, with the slicing mode its
// pattern chose and the diagram's own vertices; the patterns' own cases.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <set>

#include "common/halfspace.h"
#include "common/memory.h"
#include "nets/slice_lists.h"
#include "nets/slicing.h"
#include "polyhedra/face_geometry.h"
#include "polyhedra/poly_storage.h"
#include "polyhedra/poly_store.h"
#include "polyhedra/voronoi_sites.h"
#include "solids/shape_dispatch.h"
#include "solids/voronoi_shapes.h"
#include "tests/nets/edge_cuts.h"
#include "tests/polyhedra/poly_fixture.h"
#include "tests/polyhedra/solid_checks.h"
#include "tests/solids/refused_memory.h"

namespace {

struct SiteList {
    HALFSPACE head;
    SiteList() { InitEmptyList(&head); }
    ~SiteList() { DisposeListExceptForHead(&head); }
};

std::vector<int64_t> AllCodes() {
    std::vector<int64_t> codes;
    for (int64_t c = 160; c <= 170; ++c) codes.push_back(c);
    for (int64_t c = 197; c <= 216; ++c) codes.push_back(c);
    for (int64_t c = 237; c <= 270; ++c) codes.push_back(c);
    return codes;
}

// The solid's vertices are the diagram's vertices, each where the planes of
// its sites meet (a site's plane passes through it square to it, x·p = |p|²;
// the sites lie on the unit sphere to single precision): qconvex's facets of
// the points p / |p|² are the reference, a facet n·x + d = 0 standing for
// the vertex n / -d where its sites' planes meet. Every vertex of the solid
// is one of them and every one of them a vertex of the solid, to 1e-6,
// however near two lie (the gores' cells meet in pairs of vertices 1.3e-5
// apart, which once fell together at the merge distance, 1.9e-3 from where
// they belong).
void ExpectVerticesAreTheDiagramsByQhull(const polyhedron* p, const std::vector<triplex>& sites) {
    std::vector<triplex> polar;
    for (const triplex& q : sites) polar.push_back(Tscale(q, 1.0 / Tdot_product(q, q)));
    std::istringstream in(solid_checks::Qconvex(polar, "n"));
    int dim = 0, count = 0;
    in >> dim >> count;
    std::vector<triplex> reference;
    for (int i = 0; i < count; ++i) {
        double a, b, c, d;
        in >> a >> b >> c >> d;
        reference.push_back(Tscale(triplex{a, b, c}, -1.0 / d));
    }
    ASSERT_GT(reference.size(), 20u);
    auto nearest = [](const triplex& q, const triplex* set, size_t n) {
        double best = 1e300;
        for (size_t i = 0; i < n; ++i) best = std::min(best, Tdistance(q, set[i]));
        return best;
    };
    double solidToReference = 0, referenceToSolid = 0;
    for (int64_t v = 0; v < p->vertexCount3D; ++v)
        solidToReference = std::max(solidToReference, nearest(p->coords3D[v], reference.data(), reference.size()));
    for (const triplex& q : reference)
        referenceToSolid = std::max(referenceToSolid, nearest(q, p->coords3D, size_t(p->vertexCount3D)));
    EXPECT_LT(solidToReference, 1e-6);
    EXPECT_LT(referenceToSolid, 1e-6);
}

// The sites' hull about the centre: the least distance from the centre to a
// facet plane of qconvex's hull of them (negative with the centre outside).
double HullMarginAboutTheCentre(int64_t code) {
    PolyPtr scratch = MakePoly();
    SiteList sites;
    VoronoiHandlingOptions o{};
    GetDefaultVoronoiHandlingOptions(&o);
    build_voronoi_pointset(&sites.head, &o, code, scratch.get());
    std::vector<triplex> points;
    for (HALFSPACE* s = sites.head.next; s != &sites.head; s = s->next) points.push_back(s->point);
    std::istringstream in(solid_checks::Qconvex(points, "n"));
    int dim = 0, count = 0;
    in >> dim >> count;
    double worst = -1e300;
    for (int i = 0; i < count; ++i) {
        double a, b, c, d;
        in >> a >> b >> c >> d;
        worst = std::max(worst, d);
    }
    EXPECT_GT(count, 0) << code;
    return -worst;
}

// Every code builds, every cell bounded: the arcs on the tetrahedron and the
// donuts on the cube that read their base's faces in the turned order (239-241,
// 262, 267) once left the centre outside the hull of their sites. The codes
// are checked in shards, every kCodeShards-th code each, that run side by
// side.
constexpr int kCodeShards = 4;

class CodeShard : public ::testing::TestWithParam<int> {};

TEST_P(CodeShard, EveryCodeIsClosedAndEverySiteOwnsAFaceWithItsId) {
    const std::vector<int64_t> codes = AllCodes();
    for (size_t i = size_t(GetParam()); i < codes.size(); i += kCodeShards) {
        const int64_t code = codes[i];
        SCOPED_TRACE(code);
        ASSERT_TRUE(ShapecodeCanBeBuilt(code));
        PolyPtr p = BuildSolid(code);
        ASSERT_TRUE(p);
        ASSERT_EQ(p->status, kPolyStatusGood);
        ASSERT_GT(p->faceCount3D, 0);
        solid_checks::ExpectClosedAndOriented(p.get(), "code " + std::to_string(code));

        // The same sites, laid again.
        PolyPtr scratch = MakePoly();
        SiteList sites;
        VoronoiHandlingOptions o{};
        GetDefaultVoronoiHandlingOptions(&o);
        o.duplicateTest = 0;
        build_voronoi_pointset(&sites.head, &o, code, scratch.get());
        EXPECT_EQ(p->slicingMode, o.siteNumbering);
        const bool oneSlicingMode = (code >= 160 && code <= 170);
        EXPECT_EQ(p->slicingMode, oneSlicingMode ? 1 : 0);
        EXPECT_EQ(p->truchetMark, code >= 237 ? 9999 : 0);
        int64_t orphans = 0, sites_ = 0;
        for (HALFSPACE* s = sites.head.next; s != &sites.head; s = s->next, ++sites_) {
            bool owned = false;
            for (int64_t f = 0; f < p->faceCount3D && !owned; ++f)
                owned = p->face3D[f].siteLabel == s->id && Tdistance(p->face3D[f].sitePoint, s->point) < 1e-12;
            orphans += !owned;
        }
        EXPECT_GT(sites_, 10);
        EXPECT_EQ(orphans, 0);
        // The squashed rind (161) moves its corners onto the sphere: they
        // are no meeting points of planes.
        if (code != 161 && solid_checks::Have("qconvex")) {
            std::vector<triplex> points;
            for (HALFSPACE* s = sites.head.next; s != &sites.head; s = s->next) points.push_back(s->point);
            ExpectVerticesAreTheDiagramsByQhull(p.get(), points);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(VoronoiShapes, CodeShard, ::testing::Range(0, kCodeShards));

// The arcs on the tetrahedron and the cube and the donuts on the cube take
// their arcs from the seed's bits face by face, so the order in which they
// read the faces decides which arcs there are. Every one of the 24 seeds
// leaves the centre inside the hull of its sites, warped toward +y as they
// are (qconvex), so that no cell is a hemisphere or more: the five that read
// the faces turned, whose arcs in the tables' own order left the centre
// outside or on the hull, by at least 0.25.
TEST(VoronoiShapes, TruchetSeedsOnTheTetrahedronAndTheCubeSurroundTheCentre) {
    if (!solid_checks::Have("qconvex")) GTEST_SKIP() << "qconvex is not installed";
    const std::set<int64_t> turned = {239, 240, 241, 262, 267};
    int seeds = 0;
    for (int64_t code = 237; code <= 270; ++code) {
        if (code >= 247 && code <= 256) continue;  // the octahedron's arcs
        const double margin = HullMarginAboutTheCentre(code);
        EXPECT_GT(margin, turned.count(code) ? 0.25 : 0.0) << code;
        ++seeds;
    }
    EXPECT_EQ(seeds, 24);
}

// The nets of the Voronoi solids lay every face: the gores, grown each as
// its own fragment by their group marks, the rind's bands, the seams.
TEST(VoronoiShapes, NetsLayEveryFace) {
    for (int64_t code = 160; code <= 170; ++code) ExpectNetLaysEveryFace(code);
}

// Memory refused anywhere in a build on a base solid (storage, the base's
// temporary, site nodes): the build either stands, closed, or is empty with a
// status that says why; never an empty solid reported as good.
TEST(VoronoiShapes, RefusedMemoryFailsTheBuildOrLeavesItWhole) { ExpectRefusedMemoryFailsOrLeavesWhole(242, 60, 1); }

// The patterns' own cases, one row each.
TEST(VoronoiShapes, PatternCases) {
    VoronoiHandlingOptions o{};
    GetDefaultVoronoiHandlingOptions(&o);
    {
        SiteList s;
        Build_voronoi_sites_rind(&s.head, &o, 2.0, 0.5);
        ASSERT_EQ(GetElementCount(&s.head), 140);
        // Inserted after the head: the list ends with the first site made.
        const HALFSPACE* first = s.head.prev;
        const HALFSPACE* last = s.head.next;
        EXPECT_NEAR(first->point.y, 1.0, 1e-12);
        EXPECT_NEAR(last->point.y, -1.0, 1e-12);
        EXPECT_EQ(first->id, 0);
        EXPECT_EQ(last->id, 139);
        EXPECT_EQ(first->userTag, 1);
        EXPECT_EQ(last->userTag, 10);
        EXPECT_EQ(o.siteNumbering, 1);
    }
    {
        SiteList s;
        Build_voronoi_sites_baseball(&s.head, &o);
        std::set<int64_t> ids;
        for (HALFSPACE* n = s.head.next; n != &s.head; n = n->next) ids.insert(n->id);
        EXPECT_EQ(ids, (std::set<int64_t>{1, 3}));
        // The north pole offered twice is one site.
        int poles = 0;
        for (HALFSPACE* n = s.head.next; n != &s.head; n = n->next) poles += n->point.y > 1.0 - 1e-9;
        EXPECT_EQ(poles, 1);
    }
    {
        // Gores skipping five rows: the rows 1..5 add nothing, and every row
        // after adds its three columns.
        SiteList a, b;
        crap_Build_voronoi_sites_globegores(&a.head, &o, 20, 3, 0, 0.0, 0.0, 0.5);
        crap_Build_voronoi_sites_globegores(&b.head, &o, 20, 3, 5, 0.0, 0.0, 0.5);
        EXPECT_EQ(GetElementCount(&a.head), 1 + 18 * 3);
        EXPECT_EQ(GetElementCount(&b.head), 1 + 13 * 3);
        EXPECT_EQ(b.head.prev->id, kSiteMustJoin);
    }
    {
        SiteList s;
        Build_voronoi_sites_curvycube(&s.head, &o);
        for (HALFSPACE* n = s.head.next; n != &s.head; n = n->next) {
            EXPECT_NEAR(solid_checks::Len(n->point), 1.0, 1e-12);
            EXPECT_EQ(n->id % 5, 0);
        }
        // One line across each face, its centre once: 6 * (2 * 19 + 1).
        EXPECT_EQ(GetElementCount(&s.head), 6 * 39);
    }
    {
        SiteList s;
        AddSiteToList(&s.head, {0, 0, -1}, 0, 0.002);
        AddSiteToList(&s.head, {0, 0, 1}, 1, 0.002);
        MaybeParabolizeVpoints(&s.head, 1.0, 0.0);
        EXPECT_NEAR(Tdistance(s.head.prev->point, {0, 0, -1}), 0.0, 1e-15);
        EXPECT_NEAR(Tdistance(s.head.next->point, {-1, 0, 0}), 0.0, 1e-15);
    }
    {
        // Twist: a turn about y by y * angle / 2; the poles stay, the equator too.
        SiteList s;
        AddSiteToList(&s.head, {1, 0, 0}, 0, 0.002);
        AddSiteToList(&s.head, {0, 0.6, 0.8}, 1, 0.002);
        MaybeTwistVpoints(&s.head, 2.0);
        EXPECT_NEAR(Tdistance(s.head.prev->point, {1, 0, 0}), 0.0, 1e-15);
        const double th = 0.6;
        EXPECT_NEAR(Tdistance(s.head.next->point, {0.8 * std::sin(th), 0.6, 0.8 * std::cos(th)}), 0.0, 1e-15);
    }
    {
        // The tumble is a turn: it keeps lengths and angles.
        const triplex e[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        triplex t[3];
        for (int i = 0; i < 3; ++i) {
            double p[3] = {e[i].x, e[i].y, e[i].z};
            ExtraTumbleForZigzagD(p);
            t[i] = {p[0], p[1], p[2]};
        }
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(solid_checks::Dot(t[i], t[j]), i == j ? 1.0 : 0.0, 1e-15);
        EXPECT_NEAR(solid_checks::Dot(solid_checks::Cross(t[0], t[1]), t[2]), 1.0, 1e-15);
    }
    {
        // An arc of one step: both ends and one record, first and last.
        SiteList s;
        SlicingArcList arcs{};
        o.slicingArcs = &arcs;
        BuildTruchetArc_in_spaaace({2, 0, 0}, {0, 3, 0}, &s.head, &o, 1, 7);
        ASSERT_EQ(GetElementCount(&s.head), 2);
        EXPECT_NEAR(Tdistance(s.head.prev->point, {1, 0, 0}), 0.0, 1e-15);
        EXPECT_NEAR(Tdistance(s.head.next->point, {0, 1, 0}), 0.0, 1e-15);
        ASSERT_EQ(arcs.count, 1);
        EXPECT_TRUE(arcs.records[0].first && arcs.records[0].last);
        DisposeSlicingArcList(&arcs);
        o.slicingArcs = nullptr;
    }
    {
        // A quarter turn about y from the equator.
        SiteList s;
        BuildTruchetArc_on_polyhedron({0, 1, 0}, {0, 0, 0}, {1, 0, 0}, 0.0f, 4.0f, &s.head, &o, 8, 0);
        ASSERT_EQ(GetElementCount(&s.head), 9);
        const triplex end = s.head.next->point;
        EXPECT_NEAR(std::fabs(end.z), 1.0, 1e-12);
        EXPECT_NEAR(end.y, 0.0, 1e-12);
    }
    {
        // The cube's corners, each once, on the unit sphere, ids the face that met them first.
        PolyPtr cube = BuildSolid(18);
        SiteList s;
        Build_voronoi_sites_from_existing_poly(&s.head, 0, cube.get());
        ASSERT_EQ(GetElementCount(&s.head), 8);
        EXPECT_EQ(s.head.prev->id, 0);
        for (HALFSPACE* n = s.head.next; n != &s.head; n = n->next) {
            EXPECT_NEAR(solid_checks::Len(n->point), 1.0, 1e-15);
            EXPECT_NEAR(std::fabs(n->point.x), 1 / std::sqrt(3.0), 1e-15);
        }
    }
    EXPECT_EQ(All4IntegersAreAlike(2, 2, 2, 3), 0);
    EXPECT_EQ(All4IntegersAreAlike(2, 2, 2, 2), 1);
}

// Every Truchet arc joins the midpoints of two adjacent edges of its face
// and stays on that face (seen from the centre).
TEST(VoronoiShapes, TruchetArcsJoinAdjacentEdgeMidpointsOnTheirFace) {
    VoronoiHandlingOptions o{};
    GetDefaultVoronoiHandlingOptions(&o);
    // The Truchet cube: face f's normal; an arc stays where that axis dominates.
    const triplex normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int64_t pattern : {0, 63, 4095, 560, 3938}) {
        SiteList s;
        o.patternCode = pattern;
        Build_voronoi_sites_truchet_cube(&s.head, &o, 32);
        for (HALFSPACE* n = s.head.next; n != &s.head; n = n->next) {
            const triplex nf = normals[n->id / 3];
            EXPECT_GE(solid_checks::Dot(n->point, nf) + 1e-9,
                      std::max({std::fabs(n->point.x), std::fabs(n->point.y), std::fabs(n->point.z)}))
                << pattern << " site " << n->id;
        }
    }
    // Arcs on a solid and the donut: the ends are edge midpoints of the face, adjacent ones.
    for (int64_t code : {237, 242, 247, 257, 262}) {
        SCOPED_TRACE(code);
        PolyPtr scratch = MakePoly();
        SiteList s;
        SlicingArcList arcs{};
        GetDefaultVoronoiHandlingOptions(&o);
        o.slicingArcs = &arcs;
        // The pattern before its warp: lay it again without the modifiers.
        PolyPtr base = BuildSolid(code >= 257 ? 18 : code < 242 ? 16 : code < 247 ? 18 : 19);
        o.patternCode = code == 237 ? 149386895 : code == 242 ? 257920428 : code == 247 ? 393378737
                      : code == 257 ? 73649096 : 1182329001;
        if (code >= 257)
            Build_voronoi_sites_truchet_donut_on_cube(&s.head, &o, 32, base.get());
        else
            Build_voronoi_sites_truchet_polyhedron(&s.head, &o, 32, base.get());
        ASSERT_GT(GetElementCount(&s.head), 0);
        for (HALFSPACE* n = s.head.next; n != &s.head; n = n->next) {
            const int64_t f = n->id / 5;
            ASSERT_LT(f, base->faceCount3D);
            // On the face: the ray through the site meets the face's plane inside the face.
            const triplex N = solid_checks::Normal(base.get(), f);
            const triplex c0 = solid_checks::V(base.get(), f, 0);
            const double t = solid_checks::Dot(N, c0) / solid_checks::Dot(N, n->point);
            ASSERT_GT(t, 0.0);
            const triplex x = Tscale(n->point, t);
            const int64_t m = base->face3D[f].count;
            for (int64_t k = 0; k < m; ++k) {
                const triplex a = solid_checks::V(base.get(), f, k), b = solid_checks::V(base.get(), f, (k + 1) % m);
                EXPECT_GE(solid_checks::Dot(solid_checks::Cross(Tsub(b, a), Tsub(x, a)), N), -1e-9) << n->id;
            }
        }
        // Each arc's two ends: midpoints of two adjacent edges (straight donut arcs join opposite ones).
        int64_t checked = 0;
        for (int64_t r = 0; r < arcs.count; ++r) {
            if (!arcs.records[r].first) continue;
            int64_t last = r;
            while (last < arcs.count && !arcs.records[last].last) ++last;
            ASSERT_LT(last, arcs.count);
            const triplex from = arcs.records[r].a, to = arcs.records[last].b;
            int edgeFrom = -1, edgeTo = -1;
            int64_t face = -1;
            for (int64_t f = 0; f < base->faceCount3D; ++f) {
                const int64_t m = base->face3D[f].count;
                int ef = -1, et = -1;
                for (int64_t k = 0; k < m; ++k) {
                    const triplex mid = UnitOrUp(Tscale(
                        Tadd(solid_checks::V(base.get(), f, k), solid_checks::V(base.get(), f, (k + 1) % m)), 0.5));
                    if (Tdistance(mid, from) < 1e-9) ef = int(k);
                    if (Tdistance(mid, to) < 1e-9) et = int(k);
                }
                if (ef >= 0 && et >= 0) {
                    face = f;
                    edgeFrom = ef;
                    edgeTo = et;
                }
            }
            ASSERT_GE(face, 0) << "arc " << r;
            const int64_t m = base->face3D[face].count;
            const int64_t apart = (edgeTo - edgeFrom + m) % m;
            // The donut's straight arcs cross the face between opposite edges.
            EXPECT_TRUE(apart == 1 || apart == m - 1 || (code >= 257 && apart == 2)) << "arc " << r;
            ++checked;
        }
        EXPECT_GT(checked, 0);
        DisposeSlicingArcList(&arcs);
    }
}

// The arcs' slicing records name consecutive sites of an arc; after the
// warps and tumbles they still name the sites where these now stand. On the
// solid whose vertices are the sites (their hull, as qhull gives it: the
// Truchet duals' shape) every record whose two sites are a hull edge cuts
// that edge, and such edges make up the arcs; on the primal, whose vertices
// are cell corners, no site lies on a vertex and nothing is cut.
TEST(VoronoiShapes, TruchetSeamsAreCutAlongTheArcs) {
    if (!solid_checks::Have("qconvex")) GTEST_SKIP() << "qconvex is missing";
    for (int64_t code : {197, 198, 203, 206, 216, 242, 249, 253, 257, 270}) {
        SCOPED_TRACE(code);
        PolyPtr scratch = MakePoly();
        SiteList sites;
        SlicingArcList arcs{};
        VoronoiHandlingOptions o{};
        GetDefaultVoronoiHandlingOptions(&o);
        o.slicingArcs = &arcs;
        build_voronoi_pointset(&sites.head, &o, code, scratch.get());
        std::vector<triplex> site;
        for (HALFSPACE* n = sites.head.next; n != &sites.head; n = n->next) site.push_back(n->point);
        ASSERT_GT(arcs.count, 0);

        // qhull's triangles of the sites.
        std::istringstream in(solid_checks::Qconvex(site, "i Qt"));
        int64_t facets = 0;
        in >> facets;
        ASSERT_GT(facets, 0);
        std::vector<std::array<int64_t, 3>> tri(static_cast<size_t>(facets));
        std::set<std::pair<int64_t, int64_t>> hullEdge;
        for (auto& t : tri) {
            in >> t[0] >> t[1] >> t[2];
            for (int k = 0; k < 3; ++k)
                hullEdge.insert(std::minmax(t[size_t(k)], t[size_t((k + 1) % 3)]));
        }

        // The record ends that lie on a site, and the records that name a hull edge.
        auto siteAt = [&](triplex q) {
            for (size_t i = 0; i < site.size(); ++i)
                if (Tdistance(site[i], q) < 1e-12) return int64_t(i);
            return int64_t(-1);
        };
        int64_t endsOnSites = 0, expected = 0;
        std::vector<std::pair<int64_t, int64_t>> named;
        for (int64_t r = 0; r < arcs.count; ++r) {
            const int64_t a = siteAt(arcs.records[r].a), b = siteAt(arcs.records[r].b);
            endsOnSites += (a >= 0) + (b >= 0);
            if (a >= 0 && b >= 0 && a != b && hullEdge.count(std::minmax(a, b))) {
                ++expected;
                named.push_back({a, b});
            }
        }
        EXPECT_EQ(endsOnSites, 2 * arcs.count);
        // Every recorded step of an arc is an edge of the hull.
        EXPECT_EQ(expected, arcs.count);

        // The hull as a solid, its vertices the sites in list order.
        PolyPtr dual = MakePoly();
        ASSERT_TRUE(getPolyStorageEtc(dual.get()));
        std::vector<int64_t> vertexOf(site.size());
        for (size_t i = 0; i < site.size(); ++i) {
            uint8_t added = 0;
            vertexOf[i] = AddNew3DDVertToPolyhedron_tol(dual.get(), site[i], &added, 1e-9);
            ASSERT_TRUE(added);
        }
        for (const auto& t : tri) {
            int64_t list[3] = {vertexOf[size_t(t[0])], vertexOf[size_t(t[1])], vertexOf[size_t(t[2])]};
            const triplex n = solid_checks::Cross(Tsub(site[size_t(t[1])], site[size_t(t[0])]),
                                                  Tsub(site[size_t(t[2])], site[size_t(t[0])]));
            if (solid_checks::Dot(n, site[size_t(t[0])]) < 0.0) std::swap(list[1], list[2]);
            Add3DFaceToPolyhedron_macro(dual.get(), list, 3, -1, 1, 0, 0, -1, -1, -1);
        }
        Calc3DAngles(dual.get());
        LinkSolidAndApplyCuttingRule(dual.get());
        ASSERT_EQ(dual->status, kPolyStatusGood);
        for (int64_t f = 0; f < dual->faceCount3D; ++f)
            for (int64_t e = 0; e < 3; ++e) ASSERT_TRUE(JoinableEdge(dual.get(), f, e));

        EXPECT_EQ(ApplySlicingList(&arcs, dual.get()), expected);
        // Each named edge is cut from both sides; no other edge is.
        std::set<std::pair<int64_t, int64_t>> namedVertices;
        for (const auto& [a, b] : named) namedVertices.insert(std::minmax(vertexOf[size_t(a)], vertexOf[size_t(b)]));
        int64_t cut = 0, wrong = 0;
        for (int64_t f = 0; f < dual->faceCount3D; ++f)
            for (int64_t e = 0; e < 3; ++e) {
                const auto edge = std::minmax(dual->face3D[f].vertex[e], dual->face3D[f].vertex[(e + 1) % 3]);
                const bool isNamed = namedVertices.count(edge) > 0;
                const bool isCut = !JoinableEdge(dual.get(), f, e);
                cut += isCut;
                wrong += isNamed != isCut;
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(cut, 2 * int64_t(namedVertices.size()));

        // The primal: its vertices are cell corners, which no site reaches.
        PolyPtr primal = BuildSolid(code);
        ASSERT_EQ(primal->status, kPolyStatusGood);
        double nearest = 1e300;
        for (const triplex& q : site)
            for (int64_t v = 0; v < primal->vertexCount3D; ++v)
                nearest = std::min(nearest, Tdistance(q, primal->coords3D[v]));
        EXPECT_GT(nearest, kPointMergeTolerance);
        EXPECT_EQ(ApplySlicingList(&arcs, primal.get()), 0);
        DisposeSlicingArcList(&arcs);
    }
}

// Sites at the vertices of a shape code's solid: one per vertex, on the unit
// sphere, each with the lowest index of the faces at it; the icosahedron's
// twelve give the dodecahedron's cells. A code without a solid, or memory
// refused anywhere, lays no site and says why.
TEST(VoronoiShapes, SitesFromAShapecodesVertices) {
    for (int64_t code : {17, 18, 163}) {
        SCOPED_TRACE(code);
        PolyPtr solid = BuildSolid(code);
        ASSERT_EQ(solid->status, kPolyStatusGood);
        std::map<int64_t, int64_t> firstFace;
        for (int64_t f = solid->faceCount3D - 1; f >= 0; --f)
            for (int64_t k = 0; k < solid->face3D[f].count; ++k) firstFace[solid->face3D[f].vertex[k]] = f;
        SiteList s;
        VoronoiHandlingOptions o{};
        GetDefaultVoronoiHandlingOptions(&o);
        ASSERT_EQ(Build_voronoi_sites_from_poly_shapecode(&s.head, &o, code, nullptr, 2), kPolyStatusGood);
        EXPECT_EQ(o.siteNumbering, 2);
        ASSERT_EQ(GetElementCount(&s.head), int64_t(firstFace.size()));
        for (HALFSPACE* n = s.head.next; n != &s.head; n = n->next) {
            // The vertex in this site's direction, and the first face at it.
            int64_t match = -1;
            for (const auto& [vertex, face] : firstFace)
                if (Tdistance(UnitOrUp(solid->coords3D[vertex]), n->point) < 1e-12) match = vertex;
            ASSERT_GE(match, 0);
            EXPECT_EQ(n->id, firstFace[match]);
            EXPECT_NEAR(solid_checks::Len(n->point), 1.0, 1e-15);
        }
        if (code == 17) {
            PolyPtr cells = MakePoly();
            ASSERT_TRUE(getPolyStorageEtc(cells.get()));
            o.wholeFaces = 1;
            make_poly_from_voronoi_sites(cells.get(), 0, &o, &s.head, nullptr);
            EXPECT_EQ(cells->faceCount3D, 12);
            EXPECT_EQ(cells->vertexCount3D, 20);
            for (int64_t f = 0; f < cells->faceCount3D; ++f) EXPECT_EQ(cells->face3D[f].count, 5);
        }
    }
    {
        SiteList s;
        VoronoiHandlingOptions o{};
        GetDefaultVoronoiHandlingOptions(&o);
        EXPECT_EQ(Build_voronoi_sites_from_poly_shapecode(&s.head, &o, 87, nullptr, 1), kPolyStatusUnbuilt);
        EXPECT_EQ(GetElementCount(&s.head), 0);
    }
    int64_t refused = 0;
    for (int64_t after = 0; after < 40; ++after) {
        SiteList s;
        VoronoiHandlingOptions o{};
        GetDefaultVoronoiHandlingOptions(&o);
        SetRobustNewPtrFailures(1000000, after);
        const int64_t status = Build_voronoi_sites_from_poly_shapecode(&s.head, &o, 17, nullptr, 0);
        SetRobustNewPtrFailures(0);
        if (status == kPolyStatusGood) {
            EXPECT_EQ(GetElementCount(&s.head), 12) << after;
        } else {
            EXPECT_EQ(status, kPolyStatusOutOfMemory) << after;
            EXPECT_EQ(GetElementCount(&s.head), 0) << after;
            ++refused;
        }
    }
    EXPECT_GT(refused, 0);
}

// The whole-list modifiers do to every site what the one-site forms do, in
// list order: onto the sphere, warped, tumbled, offset, squashed part way
// onto the sphere; the tangent planes pass through each site square to it.
TEST(VoronoiShapes, ListModifiersApplyTheOneSiteForms) {
    const std::vector<triplex> pts = {{0.3, 0.4, 1.2}, {-2, 0.1, 0.5}, {0, 0, 0}, {0.2, -0.9, -0.1}};
    auto fill = [&](SiteList& s) {
        for (const triplex& p : pts) {
            HALFSPACE* n = AddPointToEndOfList(p, &s.head, 0);
            ASSERT_TRUE(n);
        }
    };
    auto each = [&](SiteList& s, auto expect) {
        size_t i = 0;
        for (HALFSPACE* n = s.head.next; n != &s.head; n = n->next, ++i) expect(pts[i], n);
        EXPECT_EQ(i, pts.size());
    };
    {
        SiteList s;
        fill(s);
        EXPECT_EQ(NormalizeVpoints(&s.head), 1.0);
        each(s, [](triplex p, HALFSPACE* n) { EXPECT_EQ(Tdistance(n->point, UnitOrUp(p)), 0); });
    }
    {
        SiteList s;
        fill(s);
        MaybeWarpVpoints(&s.head, -0.7);
        each(s, [](triplex p, HALFSPACE* n) { EXPECT_EQ(Tdistance(n->point, WarpedVpoint(p, -0.7)), 0); });
    }
    {
        SiteList s;
        fill(s);
        EXPECT_EQ(MartianTumble(&s.head), 1.0);
        each(s, [](triplex p, HALFSPACE* n) {
            EXPECT_EQ(Tdistance(n->point, TumbledVpoint(p)), 0);
            EXPECT_NEAR(solid_checks::Len(n->point), 1, 1e-15);
        });
    }
    {
        SiteList s;
        fill(s);
        const double d[3] = {0.5, -1, 2};
        OffsetPointlist(&s.head, d);
        each(s, [](triplex p, HALFSPACE* n) { EXPECT_EQ(Tdistance(n->point, Tadd(p, {0.5, -1, 2})), 0); });
    }
    {
        SiteList s;
        fill(s);
        SquashOntoSphere(&s.head, 0.25);
        each(s, [](triplex p, HALFSPACE* n) {
            // A quarter of the way along the line to the point's image on the sphere.
            const triplex u = UnitOrUp(p);
            EXPECT_NEAR(Tdistance(n->point, Tadd(Tscale(p, 0.75), Tscale(u, 0.25))), 0, 1e-15);
        });
        SiteList t;
        fill(t);
        SquashOntoSphere(&t.head, 1.0);
        each(t, [](triplex p, HALFSPACE* n) { EXPECT_NEAR(Tdistance(n->point, UnitOrUp(p)), 0, 1e-15); });
    }
    {
        SiteList s;
        fill(s);
        NormalizeVpoints(&s.head);
        for (HALFSPACE* n = s.head.next; n != &s.head; n = n->next) n->userFlag = 1;
        BuildTangentPlanes(&s.head);
        each(s, [](triplex, HALFSPACE* n) {
            EXPECT_EQ(n->userFlag, 0);
            EXPECT_NEAR(solid_checks::Dot(n->plane.n, n->point) + n->plane.k, 0, 1e-15);
            EXPECT_NEAR(solid_checks::Dot(n->plane.n, n->point), 1, 1e-15);
        });
    }
}

}  // namespace
