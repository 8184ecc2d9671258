// Voronoi cells on the sphere, the point-list face writer, the small CSG
// kernel and the convex hull, checked against brute force and qconvex.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "common/halfspace.h"
#include "polyhedra/baby_csg.h"
#include "polyhedra/face_geometry.h"
#include "polyhedra/face_links.h"
#include "polyhedra/poly_queries.h"
#include "polyhedra/solid_support.h"
#include "polyhedra/voronoi_cells.h"
#include "polyhedra/voronoi_sites.h"
#include "tests/polyhedra/poly_fixture.h"
#include "tests/polyhedra/solid_checks.h"

namespace {

using solid_checks::Cross;
using solid_checks::Dot;
using solid_checks::Len;
using solid_checks::V;

constexpr double kPi = 3.141592653589793;

struct List {
    HALFSPACE head;
    List() { InitEmptyList(&head); }
    ~List() { DisposeListExceptForHead(&head); }
    List(const List&) = delete;
    List& operator=(const List&) = delete;
};

std::vector<triplex> RandomUnitPoints(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> g;
    std::vector<triplex> pts;
    while (int(pts.size()) < n) {
        const triplex p = UnitOrUp({g(rng), g(rng), g(rng)});
        bool near = false;
        for (const triplex& q : pts) near = near || Tdistance(p, q) < 0.05;
        if (!near) pts.push_back(p);
    }
    return pts;
}

std::vector<triplex> IcosahedronVertices() {
    const double t = (1 + std::sqrt(5.0)) / 2;
    std::vector<triplex> v;
    for (double a : {-1.0, 1.0})
        for (double b : {-t, t}) {
            v.push_back(UnitOrUp({0, a, b}));
            v.push_back(UnitOrUp({a, b, 0}));
            v.push_back(UnitOrUp({b, 0, a}));
        }
    return v;
}

void FillSites(List& l, const std::vector<triplex>& pts) {
    // Inserted after the head: add backwards so the list runs in the given order, ids 0..n-1.
    for (int i = int(pts.size()) - 1; i >= 0; --i) ASSERT_TRUE(AddSiteToList(&l.head, pts[size_t(i)], i, 0.002));
}

VoronoiHandlingOptions Options() {
    VoronoiHandlingOptions o{};
    GetDefaultVoronoiHandlingOptions(&o);
    return o;
}

// The spherical Voronoi vertices of site i by brute force: circumcentres of
// site triples holding i that no site lies nearer to.
std::vector<triplex> BruteForceCorners(const std::vector<triplex>& s, size_t i) {
    std::vector<triplex> out;
    for (size_t j = 0; j < s.size(); ++j)
        for (size_t k = j + 1; k < s.size(); ++k) {
            if (j == i || k == i) continue;
            triplex c = UnitOrUp(Cross(Tsub(s[j], s[i]), Tsub(s[k], s[i])));
            if (Dot(c, s[i]) < 0) c = Tnegative(c);
            const double mine = Dot(c, s[i]);
            bool nearer = false;
            for (const triplex& q : s) nearer = nearer || Dot(c, q) > mine + 1e-12;
            if (nearer) continue;
            bool listed = false;
            for (const triplex& q : out) listed = listed || Tdistance(q, c) < 1e-9;
            if (!listed) out.push_back(c);
        }
    return out;
}

// Each point of a has one in b within the tolerance, and the other way.
void ExpectSameSets(const std::vector<triplex>& a, const std::vector<triplex>& b, double tol, const std::string& what) {
    EXPECT_EQ(a.size(), b.size()) << what;
    for (const triplex& p : a) {
        double best = 1e300;
        for (const triplex& q : b) best = std::min(best, Tdistance(p, q));
        EXPECT_LT(best, tol) << what << " (" << p.x << ", " << p.y << ", " << p.z << ")";
    }
    for (const triplex& p : b) {
        double best = 1e300;
        for (const triplex& q : a) best = std::min(best, Tdistance(p, q));
        EXPECT_LT(best, tol) << what;
    }
}

std::vector<triplex> CellDirections(HALFSPACE* site, HALFSPACE* sites, VoronoiHandlingOptions* o) {
    List face;
    Build_one_vface_driver(site, sites, &face.head, o);
    std::vector<triplex> out;
    for (HALFSPACE* n = face.head.next; n != &face.head; n = n->next) out.push_back(UnitOrUp(n->point));
    return out;
}

TEST(VoronoiCells, CornersAreTheBruteForceVoronoiVerticesWhateverTheOrder) {
    for (unsigned seed : {1u, 2u, 3u}) {
        const std::vector<triplex> pts = RandomUnitPoints(40, seed);
        List sites;
        FillSites(sites, pts);
        VoronoiHandlingOptions o = Options();
        // Exact corners: no two merged.
        o.mergeDistance = 1e-9;
        size_t i = 0;
        for (HALFSPACE* s = sites.head.next; s != &sites.head; s = s->next, ++i) {
            reset_node(s);
            const std::vector<triplex> cell = CellDirections(s, &sites.head, &o);
            ExpectSameSets(cell, BruteForceCorners(pts, i), 1e-9, "seed " + std::to_string(seed));
            // Hints put far sites first: the cell stays the same.
            s->userLinks[0] = reinterpret_cast<int64_t>(sites.head.prev);
            s->userLinks[1] = reinterpret_cast<int64_t>(sites.head.prev->prev);
            ExpectSameSets(CellDirections(s, &sites.head, &o), cell, 1e-9, "hinted");
            reset_node(s);
        }
    }
}

// Sites off the unit sphere with the tangent-plane bisectors: each cell
// cut by the planes through the origin and the lines where its site's
// tangent plane meets the others' is the face, in that plane, of the solid
// the tangent half-spaces leave: its corners are the points three tangent
// planes share that no tangent plane cuts off (brute force). The midpoint
// bisectors give other corners.
TEST(VoronoiCells, TangentPlaneBisectorsCutTheTangentSolidsFaces) {
    const std::vector<triplex> dirs = IcosahedronVertices();
    std::vector<triplex> pts;
    for (size_t i = 0; i < dirs.size(); ++i) pts.push_back(Tscale(dirs[i], 0.9 + 0.1 * double(i % 3)));
    // Every site's foot lies on the solid: its own face holds it.
    for (const triplex& a : pts)
        for (const triplex& b : pts) ASSERT_LE(Dot(a, UnitOrUp(b)), Len(b) + 1e-9);
    List sites;
    FillSites(sites, pts);
    BuildTangentPlanes(&sites.head);
    VoronoiHandlingOptions o = Options();
    o.mergeDistance = 1e-9;
    o.bisectorKind = 1;
    size_t i = 0, differ = 0;
    for (HALFSPACE* s = sites.head.next; s != &sites.head; s = s->next, ++i) {
        std::vector<triplex> expected;
        const triplex na = UnitOrUp(pts[i]);
        for (size_t j = 0; j < pts.size(); ++j)
            for (size_t k = j + 1; k < pts.size(); ++k) {
                if (j == i || k == i) continue;
                const triplex nb = UnitOrUp(pts[j]), nc = UnitOrUp(pts[k]);
                const double det = Dot(na, Cross(nb, nc));
                if (std::fabs(det) < 1e-12) continue;
                // x·n = |p| for the three sites, by Cramer's rule.
                const triplex x = Tscale(Taddthree(Tscale(Cross(nb, nc), Len(pts[i])), Tscale(Cross(nc, na), Len(pts[j])),
                                                   Tscale(Cross(na, nb), Len(pts[k]))),
                                         1 / det);
                bool cut = false;
                for (const triplex& q : pts) cut = cut || Dot(x, UnitOrUp(q)) > Len(q) + 1e-12;
                bool listed = false;
                for (const triplex& q : expected) listed = listed || Tdistance(q, x) < 1e-9;
                if (!cut && !listed) expected.push_back(x);
            }
        List face;
        ASSERT_EQ(Build_one_vface_using_tangent_planes(s, &sites.head, &face.head, 1e-12, &o), int64_t(expected.size()));
        std::vector<triplex> cell;
        for (HALFSPACE* n = face.head.next; n != &face.head; n = n->next) cell.push_back(n->point);
        ExpectSameSets(cell, expected, 1e-9, "site " + std::to_string(i));
        reset_node(s);
        // The midpoint bisectors of sites at several radii cut elsewhere.
        o.bisectorKind = 0;
        List mid;
        Build_one_vface_using_tangent_planes(s, &sites.head, &mid.head, 1e-12, &o);
        o.bisectorKind = 1;
        double worst = 0;
        for (HALFSPACE* n = mid.head.next; n != &mid.head; n = n->next) {
            double best = 1e300;
            for (const triplex& q : expected) best = std::min(best, Tdistance(n->point, q));
            worst = std::max(worst, best);
        }
        if (worst > 1e-6) ++differ;
        reset_node(s);
    }
    EXPECT_GT(differ, 0u);
}

// Corners of every pattern's cells: no site nearer than the cell's own and
// at least three sites at that distance.
TEST(VoronoiCells, PatternCellsCornersAreEquidistantFromThreeNearestSites) {
    struct Pattern {
        const char* name;
        void (*lay)(HALFSPACE*, VoronoiHandlingOptions*);
    } patterns[] = {
        {"rind", [](HALFSPACE* s, VoronoiHandlingOptions* o) { Build_voronoi_sites_rind(s, o, 2.0, 0.5); }},
        {"baseball", [](HALFSPACE* s, VoronoiHandlingOptions* o) { Build_voronoi_sites_baseball(s, o); }},
        {"gores", [](HALFSPACE* s, VoronoiHandlingOptions* o) {
             crap_Build_voronoi_sites_globegores(s, o, 30, 3, 2, -2.0, -0.8, 0.3);
         }},
        {"curvy cube", [](HALFSPACE* s, VoronoiHandlingOptions* o) { Build_voronoi_sites_curvycube(s, o); }},
        {"truchet cube", [](HALFSPACE* s, VoronoiHandlingOptions* o) {
             o->patternCode = 560;
             Build_voronoi_sites_truchet_cube(s, o, 12);
         }},
        {"truchet arcs on the octahedron", [](HALFSPACE* s, VoronoiHandlingOptions* o) {
             PolyPtr base = MakePoly();
             ASSERT_TRUE(BuildBaseSolid(base.get(), 19));
             o->patternCode = 393378737;
             Build_voronoi_sites_truchet_polyhedron(s, o, 12, base.get());
         }},
        {"truchet donut", [](HALFSPACE* s, VoronoiHandlingOptions* o) {
             PolyPtr cube = MakePoly();
             ASSERT_TRUE(BuildBaseSolid(cube.get(), 18));
             o->patternCode = 73649096;
             Build_voronoi_sites_truchet_donut_on_cube(s, o, 12, cube.get());
         }},
    };
    for (const Pattern& p : patterns) {
        List sites;
        VoronoiHandlingOptions o = Options();
        p.lay(&sites.head, &o);
        // Exact corners: none merged, none kept within a tolerance.
        o.mergeDistance = 1e-9;
        o.planeTolerance = 1e-13;
        std::vector<triplex> pts;
        for (HALFSPACE* s = sites.head.next; s != &sites.head; s = s->next) {
            reset_node(s);
            pts.push_back(s->point);
        }
        // The cell lies in the site's plane: its corners are as near the
        // site as the nearest other sites, three at least (the patterns'
        // sites stand off the unit sphere by rounding, so distances, not
        // angles).
        int64_t corners = 0;
        for (HALFSPACE* s = sites.head.next; s != &sites.head; s = s->next) {
            List face;
            Build_one_vface_driver(s, &sites.head, &face.head, &o);
            ASSERT_GE(GetElementCount(&face.head), 3) << p.name;
            for (HALFSPACE* n = face.head.next; n != &face.head; n = n->next) {
                const triplex c = n->point;
                double best = 1e300;
                for (const triplex& q : pts) best = std::min(best, Tdistance(c, q));
                int ties = 0;
                for (const triplex& q : pts) ties += Tdistance(c, q) < best + 1e-7;
                EXPECT_LT(Tdistance(c, s->point) - best, 1e-9) << p.name;
                EXPECT_GE(ties, 3) << p.name;
                ++corners;
            }
        }
        EXPECT_GT(corners, 0) << p.name;
    }
}

TEST(VoronoiCells, IcosahedronSitesGiveADodecahedronAsFansOrWholeFaces) {
    for (uint8_t whole : {0, 1}) {
        List sites;
        FillSites(sites, IcosahedronVertices());
        VoronoiHandlingOptions o = Options();
        o.wholeFaces = whole;
        PolyPtr p = MakePoly();
        ASSERT_TRUE(getPolyStorageEtc(p.get()));
        make_poly_from_voronoi_sites(p.get(), 0, &o, &sites.head, nullptr);
        Calc3DAngles(p.get());
        Build3DConnectivity(p.get());
        EXPECT_EQ(p->status, kPolyStatusGood);
        EXPECT_EQ(p->vertexCount3D, 20);
        EXPECT_EQ(p->faceCount3D, whole ? 12 : 36);
        solid_checks::ExpectClosedAndOriented(p.get(), "dodecahedron");
        // Corners of the regular dodecahedron about the unit sphere: the
        // reciprocals of the unit icosahedron's inradius.
        const double R = 1.0 / std::sqrt((5.0 + 2.0 * std::sqrt(5.0)) / 15.0);
        for (int64_t v = 0; v < p->vertexCount3D; ++v) EXPECT_NEAR(Len(p->coords3D[v]), R, 1e-9);
        for (int64_t f = 0; f < p->faceCount3D; ++f) {
            EXPECT_GE(p->face3D[f].siteLabel, 0);
            EXPECT_GT(Dot(solid_checks::Normal(p.get(), f), p->face3D[f].sitePoint), 0.999);
        }
    }
}

TEST(VoronoiCells, WriterOrdersShavesAndChoosesFaceOrFan) {
    // A ring given in scrambled order comes out counter-clockwise from outside.
    auto ring = [](int n, double z) {
        std::vector<triplex> pts;
        for (int k = 0; k < n; ++k) {
            const double a = 2 * M_PI * k / n;
            pts.push_back({std::cos(a), std::sin(a), z});
        }
        return pts;
    };
    struct Case {
        int n;
        uint8_t whole, shave;
        int64_t faces;
    } cases[] = {{3, 1, 0, 1}, {5, 0, 0, 3}, {5, 1, 0, 1}, {10, 1, 0, 1}, {11, 1, 0, 9}, {3, 0, 1, 1}};
    for (const Case& c : cases) {
        std::vector<triplex> pts = ring(c.n, 3.0);
        std::mt19937 rng(c.n);
        std::shuffle(pts.begin(), pts.end(), rng);
        List face;
        for (const triplex& q : pts) AddPointToEndOfList(q, &face.head, 0);
        HALFSPACE owner{};
        owner.point = {0, 0, 1};
        owner.id = 77;
        owner.userTag = 4;
        VoronoiHandlingOptions o = Options();
        o.wholeFaces = c.whole;
        o.shave = c.shave;
        PolyPtr p = MakePoly();
        ASSERT_TRUE(getPolyStorageEtc(p.get()));
        DumpPointListIntoPolyhedron(&face.head, &owner, p.get(), &o);
        ASSERT_EQ(p->faceCount3D, c.faces) << c.n;
        for (int64_t f = 0; f < p->faceCount3D; ++f) {
            EXPECT_GT(solid_checks::Normal(p.get(), f).z, 0.99) << c.n;
            EXPECT_EQ(p->face3D[f].siteLabel, 77);
            EXPECT_EQ(Tdistance(p->face3D[f].sitePoint, {0, 0, 1}), 0.0);
        }
    }
    // A nearly straight corner is shaved off as its own triangle.
    List face;
    for (const triplex& q : std::vector<triplex>{{1, 0, 3}, {0, 1, 3}, {-1, 0, 3}, {-0.5, -0.49, 3}, {0, -1, 3}})
        AddPointToEndOfList(q, &face.head, 0);
    VoronoiHandlingOptions o = Options();
    o.shave = 1;
    o.wholeFaces = 1;
    PolyPtr p = MakePoly();
    ASSERT_TRUE(getPolyStorageEtc(p.get()));
    DumpPointListIntoPolyhedron(&face.head, nullptr, p.get(), &o);
    ASSERT_EQ(p->faceCount3D, 2);
    EXPECT_EQ(p->face3D[0].count, 3);
    EXPECT_EQ(p->face3D[0].option[0], 1);  // the shaved triangle's marker
    EXPECT_EQ(p->face3D[1].count, 4);
    EXPECT_EQ(p->face3D[1].siteLabel, -1);
}

TEST(VoronoiCells, ASiteWithNoCellFailsTheBuild) {
    // Sites within the merge distance of each other are one site; two that
    // stand on one point anyway have no cell.
    List sites;
    ASSERT_TRUE(AddSiteToList(&sites.head, {0, 0, 1}, 0, 0.002));
    EXPECT_EQ(AddSiteToList(&sites.head, {0, 0.001, 0.9999995}, 1, 0.002), nullptr);
    List merged;
    AddSiteToList(&merged.head, {1, 0, 0}, 0, 0.0);
    AddSiteToList(&merged.head, {1, 0, 0}, 1, 0.0);
    VoronoiHandlingOptions o = Options();
    PolyPtr p = MakePoly();
    ASSERT_TRUE(getPolyStorageEtc(p.get()));
    make_poly_from_voronoi_sites(p.get(), 0, &o, &merged.head, nullptr);
    EXPECT_EQ(p->status, kPolyStatusEmptyCell);
}

// ---- the CSG kernel and the hull ----

// qconvex's facets n·x + offset = 0 of the points, as polar points n / -offset.
std::vector<triplex> QconvexPolarPoints(const std::vector<triplex>& pts) {
    std::vector<triplex> out;
    if (!solid_checks::Have("qconvex")) return out;
    std::istringstream in(solid_checks::Qconvex(pts, "n"));
    int dim = 0, count = 0;
    in >> dim >> count;
    for (int i = 0; i < count; ++i) {
        double a, b, c, d;
        in >> a >> b >> c >> d;
        out.push_back(Tscale(triplex{a, b, c}, -1.0 / d));
    }
    return out;
}

std::vector<triplex> VerticesOf(const polyhedron* p) {
    return std::vector<triplex>(p->coords3D, p->coords3D + p->vertexCount3D);
}

TEST(BabyCSG, TangentPlaneSolidHasTheQhullPolarPointsAsVertices) {
    if (!solid_checks::Have("qconvex")) GTEST_SKIP() << "qconvex missing";
    std::vector<std::vector<triplex>> sets = {IcosahedronVertices(), RandomUnitPoints(30, 7), RandomUnitPoints(60, 8)};
    for (size_t k = 0; k < sets.size(); ++k) {
        List sites;
        FillSites(sites, sets[k]);
        VoronoiHandlingOptions o = Options();
        // Whole faces merge their corners at 0.002 whatever the options say:
        // the random sets go as fans at a merge distance that keeps every corner.
        o.wholeFaces = k == 0;
        o.mergeDistance = 1e-9;
        PolyPtr p = MakePoly();
        make_poly_from_voronoi_sites_via_CSG(p.get(), 0, &o, &sites.head);
        EXPECT_EQ(p->status, kPolyStatusGood);
        solid_checks::ExpectClosedAndOriented(p.get(), "csg " + std::to_string(k));
        ExpectSameSets(VerticesOf(p.get()), QconvexPolarPoints(sets[k]), 1e-9, "set " + std::to_string(k));
        // Each face lies in its site's tangent plane and remembers it.
        for (int64_t f = 0; f < p->faceCount3D; ++f) {
            const PolyFace3D& face = p->face3D[f];
            ASSERT_GE(face.siteLabel, 0);
            EXPECT_LT(Tdistance(face.sitePoint, sets[k][size_t(face.siteLabel)]), 1e-15);
            for (int64_t c = 0; c < face.count; ++c)
                EXPECT_NEAR(Dot(solid_checks::V(p.get(), f, c), face.sitePoint), 1.0, 1e-9);
        }
        if (k == 0) {
            EXPECT_EQ(p->faceCount3D, 12);
            for (int64_t f = 0; f < p->faceCount3D; ++f) EXPECT_EQ(p->face3D[f].count, 5);
        }
        // The cell-by-cell solid is the same solid.
        List again;
        FillSites(again, sets[k]);
        PolyPtr q = MakePoly();
        ASSERT_TRUE(getPolyStorageEtc(q.get()));
        make_poly_from_voronoi_sites(q.get(), 0, &o, &again.head, nullptr);
        ExpectSameSets(VerticesOf(q.get()), VerticesOf(p.get()), 1e-9, "cells against csg");
    }
}

TEST(BabyCSG, PlanesMissingOrTouchingChangeNothing) {
    List sites;
    FillSites(sites, IcosahedronVertices());
    VoronoiHandlingOptions o = Options();
    BabyCSG* csg = createBabyCSG(&o);
    ASSERT_TRUE(csg);
    for (HALFSPACE* s = sites.head.next; s != &sites.head; s = s->next) reset_node(s);
    SlicePlanesAway(csg, &sites.head);
    const std::vector<BabyCSGFace> before = csg->faces;
    ASSERT_EQ(before.size(), 12u);
    // A plane far out, and one through a vertex of the solid.
    const triplex corner = before[0].points[0];
    HALFSPACE far{}, touching{};
    BuildPlane(&far.plane, 0, 0, 1, -5);
    const triplex n = UnitOrUp(corner);
    BuildPlane(&touching.plane, n.x, n.y, n.z, -Len(corner));
    for (HALFSPACE* cut : {&far, &touching}) {
        SliceOnePlaneAway(csg, cut);
        ASSERT_EQ(csg->faces.size(), before.size());
        for (size_t f = 0; f < before.size(); ++f) {
            ASSERT_EQ(csg->faces[f].points.size(), before[f].points.size());
            for (size_t i = 0; i < before[f].points.size(); ++i)
                EXPECT_LT(Tdistance(csg->faces[f].points[i], before[f].points[i]), 1e-12);
        }
    }
    // A plane cutting one corner off adds one capping triangle remembering it.
    HALFSPACE chop{};
    BuildPlane(&chop.plane, n.x, n.y, n.z, -0.99 * Len(corner));
    chop.point = {1, 2, 3};
    chop.id = 99;
    SliceOnePlaneAway(csg, &chop);
    ASSERT_EQ(csg->faces.size(), 13u);
    EXPECT_TRUE(csg->faces.back().capped);
    EXPECT_EQ(csg->faces.back().siteId, 99);
    EXPECT_EQ(csg->faces.back().points.size(), 3u);
    destroyBabyCSG(&csg);
}

// Supporting planes by the all-triples search.
std::vector<PLANED> BruteForceFacets(const std::vector<triplex>& pts) {
    std::vector<PLANED> out;
    const size_t n = pts.size();
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            for (size_t k = j + 1; k < n; ++k) {
                triplex N = Cross(Tsub(pts[j], pts[i]), Tsub(pts[k], pts[i]));
                if (Len(N) < 1e-12) continue;
                N = Tscale(N, 1.0 / Len(N));
                if (Dot(N, pts[i]) < 0) N = Tnegative(N);
                const double d = Dot(N, pts[i]);
                bool above = false;
                for (const triplex& q : pts) above = above || Dot(N, q) - d > 0.003;
                if (above) continue;
                bool same = false;
                for (const PLANED& q : out) same = same || Dot(q.n, N) > 0.9999619231;
                if (same) continue;
                PLANED pl;
                BuildPlane(&pl, N.x, N.y, N.z, -d);
                out.push_back(pl);
            }
    return out;
}

TEST(BabyHull, FacetsAreTheAllTriplesSearchAndBadSetsFail) {
    std::vector<std::vector<triplex>> sets = {RandomUnitPoints(8, 11), RandomUnitPoints(12, 12)};
    // A cube's corners: each square face is one facet.
    std::vector<triplex> cube;
    for (int i = 0; i < 8; ++i) cube.push_back({i & 1 ? 1.0 : -1.0, i & 2 ? 1.0 : -1.0, i & 4 ? 1.0 : -1.0});
    sets.push_back(cube);
    VoronoiHandlingOptions o = Options();
    for (const auto& pts : sets) {
        List list;
        FillSites(list, pts);
        BabyHull* hull = createBabyHull(&o);
        ASSERT_TRUE(hull);
        MakeHullFromPoints(hull, &list.head);
        EXPECT_EQ(hull->failed, 0);
        const std::vector<PLANED> brute = BruteForceFacets(pts);
        ASSERT_EQ(hull->planes.size(), brute.size());
        for (const PLANED& b : brute) {
            bool found = false;
            for (const PLANED& h : hull->planes)
                found = found || (Tdistance(h.n, b.n) < 1e-9 && std::fabs(h.k - b.k) < 1e-9);
            EXPECT_TRUE(found);
        }
        // The cut cube is the hull itself: its vertices are the points (those on facets' corners).
        PolyPtr p = MakePoly();
        make_poly_fromBabyCSG(p.get(), hull->csg);
        solid_checks::ExpectClosedAndOriented(p.get(), "hull");
        for (int64_t v = 0; v < p->vertexCount3D; ++v) {
            double best = 1e300;
            for (const triplex& q : pts) best = std::min(best, Tdistance(q, p->coords3D[v]));
            EXPECT_LT(best, 1e-9);
        }
        destroyBabyHull(&hull);
    }
    // Three points; points not enclosing the origin.
    std::vector<std::vector<triplex>> bad = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                                             {{2, 0, 0}, {3, 1, 0}, {3, 0, 1}, {3, -1, -1}, {4, 0, 0}}};
    for (const auto& pts : bad) {
        List list;
        FillSites(list, pts);
        BabyHull* hull = createBabyHull(&o);
        MakeHullFromPoints(hull, &list.head);
        EXPECT_EQ(hull->failed, 1);
        EXPECT_TRUE(hull->planes.empty());
        destroyBabyHull(&hull);
    }
}

// The cube copied into the kernel at scale 10,000 is the enclosing cube the
// kernel starts from: the same six squares in the same order, corner for
// corner, each ordered outward.
TEST(BabyCSG, TheCubeCopiedAtTenThousandIsTheEnclosingCube) {
    PolyPtr cube = BuildSolid(18);
    ASSERT_TRUE(cube && cube->faceCount3D == 6);
    VoronoiHandlingOptions o = Options();
    BabyCSG* a = createBabyCSG(&o);
    BabyCSG* b = createBabyCSG(&o);
    ASSERT_TRUE(a && b);
    CopyFacesFromPolyToBabyCSG(cube.get(), a, 10000);
    BuildCubeEnclosing(b);
    ASSERT_EQ(a->faces.size(), 6u);
    ASSERT_EQ(b->faces.size(), 6u);
    for (const BabyCSGFace& f : a->faces) {
        ASSERT_EQ(f.points.size(), 4u);
        EXPECT_EQ(attitudeToOrigin(f.points, o.planeTolerance), -1);  // ordered outward: the origin below
        bool found = false;
        for (const BabyCSGFace& g : b->faces) {
            bool all = true;
            for (const triplex& p : f.points) {
                bool in = false;
                for (const triplex& q : g.points) in = in || Tdistance(p, q) < 1e-9;
                all = all && in;
            }
            found = found || all;
        }
        EXPECT_TRUE(found);
        for (const triplex& p : f.points) EXPECT_EQ(std::fabs(p.x) + std::fabs(p.y) + std::fabs(p.z), 30000);
    }
    for (size_t i = 0; i < a->faces.size(); ++i) {
        ASSERT_EQ(b->faces[i].points.size(), a->faces[i].points.size());
        for (size_t k = 0; k < a->faces[i].points.size(); ++k)
            EXPECT_EQ(Tdistance(a->faces[i].points[k], b->faces[i].points[k]), 0.0) << i << " " << k;
    }
    // Turned the other way round, the origin lies above; a line has no plane.
    std::vector<triplex> reversed(a->faces[0].points.rbegin(), a->faces[0].points.rend());
    EXPECT_EQ(attitudeToOrigin(reversed, o.planeTolerance), 1);
    EXPECT_EQ(attitudeToOrigin({{1, 0, 0}, {0, 1, 0}}, o.planeTolerance), 0);
    EXPECT_EQ(attitudeToOrigin({{1, 0, 0}, {0, 1, 0}, {-1, 1, 0}}, o.planeTolerance), 0);  // through the origin
    destroyBabyCSG(&a);
    destroyBabyCSG(&b);
}

// Sites from a solid's face centroids and edge midpoints (each edge once,
// though both its faces offer it), one loose point, then all pushed onto a
// sphere: each site's plane passes through it, square to the face's normal
// or to the site's own direction.
TEST(SiteSources, CentroidsMidpointsAndProjection) {
    PolyPtr cube = BuildSolid(18);  // side 1 about the origin
    ASSERT_TRUE(cube);
    VoronoiHandlingOptions o = Options();
    List centroids, midpoints;
    AddFaceCentroidsToList(cube.get(), &centroids.head, &o, 2.0);
    AddEdgeMidpointsToList(cube.get(), &midpoints.head, &o, 1.0);
    int n = 0;
    for (HALFSPACE* s = centroids.head.next; s != &centroids.head; s = s->next, ++n) {
        EXPECT_NEAR(Len(s->point), 1.0, 1e-12);
        EXPECT_EQ(s->id, n);
        EXPECT_NEAR(Dot(s->plane.n, s->point) + s->plane.k, 0, 1e-12);
        EXPECT_NEAR(Dot(s->plane.n, FetchNormalOf3DFace(cube.get(), n)), 1, 1e-12);
        EXPECT_EQ(s->userFlag, 0);  // not done
    }
    EXPECT_EQ(n, 6);
    n = 0;
    for (HALFSPACE* s = midpoints.head.next; s != &midpoints.head; s = s->next, ++n) {
        EXPECT_NEAR(Len(s->point), std::sqrt(0.5), 1e-12);
        EXPECT_NEAR(Dot(s->plane.n, UnitOrUp(s->point)), 1, 1e-12);
    }
    EXPECT_EQ(n, 12);
    Blurt({0, 0, 0.3}, &midpoints.head, &o);
    Blurt({0, 0, 0.3005}, &midpoints.head, &o);  // within the merge distance: dropped
    ProjectPointsOntoSphereAndFixPlanes(&midpoints.head, 3.0);
    n = 0;
    for (HALFSPACE* s = midpoints.head.next; s != &midpoints.head; s = s->next, ++n) {
        EXPECT_NEAR(Len(s->point), 3.0, 1e-12);
        EXPECT_NEAR(Dot(s->plane.n, s->point) + s->plane.k, 0, 1e-9);
        EXPECT_NEAR(Dot(s->plane.n, UnitOrUp(s->point)), 1, 1e-12);
    }
    EXPECT_EQ(n, 13);
    EXPECT_EQ(midpoints.head.prev->point.z, 3.0);
}

// ---- site lists and the small face writers ----

// The next site to build is the unfinished one with the most neighbour
// hints, the first in the list on a tie; none when every site is finished.
TEST(SiteLists, MostNeighborlyUnfinishedSite) {
    List l;
    HALFSPACE* s[4];
    for (int i = 0; i < 4; ++i) {
        s[i] = AddPointToEndOfList(triplex{double(i), 0, 1}, &l.head, i);
        ASSERT_TRUE(s[i]);
        reset_node(s[i]);
    }
    EXPECT_EQ(GetMostNeighborlyUnfinishedVSite(&l.head), s[0]);  // no hints: the first
    s[0]->userFlag = 1;
    EXPECT_EQ(GetMostNeighborlyUnfinishedVSite(&l.head), s[1]);
    s[3]->userLinks[0] = reinterpret_cast<int64_t>(s[0]);
    EXPECT_EQ(GetMostNeighborlyUnfinishedVSite(&l.head), s[3]);
    s[2]->userLinks[0] = reinterpret_cast<int64_t>(s[0]);
    EXPECT_EQ(GetMostNeighborlyUnfinishedVSite(&l.head), s[2]);  // one each: the first of them
    s[3]->userLinks[1] = reinterpret_cast<int64_t>(s[1]);
    s[3]->userLinks[2] = reinterpret_cast<int64_t>(s[2]);
    EXPECT_EQ(GetNeighborCount(s[3]), 3);
    EXPECT_EQ(GetNeighborCount(s[2]), 1);
    EXPECT_EQ(GetNeighborCount(s[1]), 0);
    EXPECT_EQ(GetMostNeighborlyUnfinishedVSite(&l.head), s[3]);
    s[3]->userFlag = 1;
    EXPECT_EQ(GetMostNeighborlyUnfinishedVSite(&l.head), s[2]);
    s[1]->userFlag = s[2]->userFlag = 1;
    EXPECT_EQ(GetMostNeighborlyUnfinishedVSite(&l.head), nullptr);
    // A reset clears the hints and the finished flag.
    reset_node(s[3]);
    EXPECT_EQ(GetNeighborCount(s[3]), 0);
    EXPECT_EQ(GetMostNeighborlyUnfinishedVSite(&l.head), s[3]);
}

// The options hand the solid its cutting by site numbers, their second
// setting and the polyhedron flag; missing options change nothing.
TEST(SiteLists, CertainPrefsGoIntoTheSolid) {
    PolyPtr p = MakePoly();
    ASSERT_TRUE(p);
    VoronoiHandlingOptions o{};
    GetDefaultVoronoiHandlingOptions(&o);
    o.siteNumbering = 2;
    o.secondSetting = 7;
    o.polyhedronFlag = 0;
    p->slicingMode = 5;
    p->voronoiSecondSetting = 3;
    p->voronoiFlag = 1;
    CopyCertainVoronoiPrefsIntoPoly(nullptr, p.get());
    EXPECT_EQ(p->slicingMode, 5);
    EXPECT_EQ(p->voronoiSecondSetting, 3);
    EXPECT_EQ(p->voronoiFlag, 1);
    CopyCertainVoronoiPrefsIntoPoly(&o, p.get());
    EXPECT_EQ(p->slicingMode, 2);
    EXPECT_EQ(p->voronoiSecondSetting, 7);
    EXPECT_EQ(p->voronoiFlag, 0);
}

TEST(SiteLists, InsertionsCentroidSortingAndWedges) {
    List l;
    // Somewhere: after the given node for place 0, else at the end.
    ASSERT_TRUE(AddPointSomewhereInList_while_killing_redundanciesT(&l.head, 1, 0, 1, 0, 0, 0.01));
    ASSERT_TRUE(AddPointSomewhereInList_while_killing_redundanciesT(&l.head, 2, 0, 0, 1, 0, 0.01));
    ASSERT_TRUE(AddPointSomewhereInList_while_killing_redundanciesT(&l.head, 3, 1, 0, 0, 1, 0.01));
    EXPECT_EQ(AddPointSomewhereInList_while_killing_redundanciesT(&l.head, 4, 1, 0, 0, 1.009, 0.01), nullptr);
    std::vector<int64_t> ids;
    for (HALFSPACE* n = l.head.next; n != &l.head; n = n->next) ids.push_back(n->id);
    EXPECT_EQ(ids, (std::vector<int64_t>{2, 1, 3}));
    const triplex c = GetCentroidOfPointlist(&l.head);
    EXPECT_NEAR(Tdistance(c, {1.0 / 3, 1.0 / 3, 1.0 / 3}), 0, 1e-15);
    List none;
    EXPECT_EQ(Len(GetCentroidOfPointlist(&none.head)), 0);
    // By the dot product with a point: (0, 0, 1) least along (1, 0, -1).
    SortStaticpointsNicely(&l.head, {1, 0.5, -1});
    ids.clear();
    for (HALFSPACE* n = l.head.next; n != &l.head; n = n->next) ids.push_back(n->id);
    EXPECT_EQ(ids, (std::vector<int64_t>{3, 2, 1}));

    // Lemon wedges: each of M sites laid n times, a wedge of 2π/n apart,
    // keeping y and the distance from the axis; ids step by M + 3.
    List w;
    const std::vector<triplex> pts = {{0.6, 0.0, 0.8}, {0.0, 0.6, -0.8}, {-0.3, -0.2, 0.5}};
    for (size_t i = 0; i < pts.size(); ++i) AddSiteToList(&w.head, pts[i], int64_t(10 * i), 0.002);
    MakeLemonWedges(&w.head, 3, 0.002);
    EXPECT_EQ(GetElementCount(&w.head), 9);
    for (HALFSPACE* n = w.head.next; n != &w.head; n = n->next) {
        bool found = false;
        for (size_t j = 0; j < pts.size(); ++j)
            for (int64_t kk = 0; kk < 3; ++kk) {
                if (n->id != int64_t(10 * j) + kk * 6) continue;
                const triplex p = pts[j];
                const double theta = std::atan2(p.x, p.z), rho = std::hypot(p.x, p.z);
                const double t = (theta + kPi / 2) / 3 + double(kk) * 2 * kPi / 3;
                EXPECT_NEAR(Tdistance(n->point, {rho * std::sin(t), p.y, rho * std::cos(t)}), 0, 1e-15);
                found = true;
            }
        EXPECT_TRUE(found) << n->id;
        EXPECT_EQ(n->userTag, -1);
    }
    List one;
    AddSiteToList(&one.head, {1, 0, 0}, 0, 0.002);
    MakeLemonWedges(&one.head, 1, 0.002);  // fewer than two wedges: nothing
    EXPECT_EQ(GetElementCount(&one.head), 1);
    EXPECT_EQ(one.head.next->point.x, 1);

    // Anti-lemon: the sites of longitude -3π/4..π/4 at twice their longitude.
    List a;
    AddSiteToList(&a.head, {0, 0.5, 1}, 1, 0.002);     // 0: stays at 0
    AddSiteToList(&a.head, {1, 0, 1}, 2, 0.002);       // π/4: to π/2
    AddSiteToList(&a.head, {1, 0, -1}, 3, 0.002);      // 3π/4: dropped
    AddSiteToList(&a.head, {-1, 0, 0}, 4, 0.002);      // -π/2: to -π
    MakeAntiLemonWedges(&a.head, 0.002);
    std::map<int64_t, triplex> kept;
    for (HALFSPACE* n = a.head.next; n != &a.head; n = n->next) kept[n->id] = n->point;
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_NEAR(Tdistance(kept[1], {0, 0.5, 1}), 0, 1e-15);
    EXPECT_NEAR(Tdistance(kept[2], {std::sqrt(2.0), 0, 0}), 0, 1e-15);
    EXPECT_NEAR(Tdistance(kept[4], {0, 0, -1}), 0, 1e-15);
}

// A triangle goes in turned outward (seen from outside counter-clockwise),
// whichever way it is offered; a quadrilateral twisted across its diagonal
// becomes two triangles.
TEST(SiteLists, TriangleOrderAndTwistedQuads) {
    PolyPtr p = MakePoly();
    ASSERT_TRUE(p && getPolyStorageEtc(p.get()));
    HALFSPACE owner{};
    owner.id = 7;
    owner.point = {0, 0, 2};
    owner.userTag = 5;
    const triplex a{1, 0, 1}, b{0, 1, 1}, c{-1, -1, 1};
    SaveFace(a, b, c, p.get(), &owner, 0, 0.002, 0);
    SaveFace(c, b, a, p.get(), &owner, 0, 0.002, 0);
    ASSERT_EQ(p->faceCount3D, 2);
    for (int64_t f = 0; f < 2; ++f) {
        const triplex n = Cross(Tsub(V(p.get(), f, 1), V(p.get(), f, 0)), Tsub(V(p.get(), f, 2), V(p.get(), f, 0)));
        EXPECT_GT(n.z, 0) << f;  // outward: away from the origin
        EXPECT_EQ(p->face3D[f].siteLabel, 7);
        EXPECT_EQ(p->face3D[f].faceTag, 5);
    }
    List quad;
    for (const triplex& q : std::vector<triplex>{{1, 0, 0}, {0, 1, 0.2}, {-1, 0, 0}, {0, -1, 0.2}})
        AddPointToEndOfList(q, &quad.head, 0);
    AddTwistedQuadToPoly(&quad.head, &owner, p.get());
    ASSERT_EQ(p->faceCount3D, 4);
    EXPECT_EQ(p->vertexCount3D, 3 + 4);
    const int64_t v0 = p->face3D[2].vertex[0], v2 = p->face3D[2].vertex[2];
    EXPECT_EQ(p->face3D[3].vertex[0], v2);  // (p2, p3, p0)
    EXPECT_EQ(p->face3D[3].vertex[2], v0);
    EXPECT_EQ(p->face3D[3].faceTag, -1);
    List three;
    AddPointToEndOfList({1, 0, 0}, &three.head, 0);
    AddTwistedQuadToPoly(&three.head, &owner, p.get());  // not four points: nothing
    EXPECT_EQ(p->faceCount3D, 4);
}

// The build's diagnostic counters: one attempt per cell, at least its
// corners counted; some sites' planes cut nothing; every cell but the first
// starts from a neighbour's hint; no site lies on another.
TEST(SiteLists, DiagnosticCountersCountTheCells) {
    for (const std::vector<triplex>& pts : {IcosahedronVertices(), RandomUnitPoints(60, 3)}) {
        List sites;
        FillSites(sites, pts);
        VoronoiHandlingOptions o = Options();
        PolyPtr p = MakePoly();
        ASSERT_TRUE(getPolyStorageEtc(p.get()));
        make_poly_from_voronoi_sites(p.get(), 0, &o, &sites.head, nullptr);
        const int64_t n = int64_t(pts.size());
        EXPECT_EQ(o.counters.diagnostic_calls, n);
        EXPECT_GE(o.counters.diagnostic_items, 3 * n);
        if (n > 12) {
            EXPECT_GT(o.counters.plane_deletions, 0);
        }
        EXPECT_EQ(o.counters.faces_helped_by_hints, n - 1);
        EXPECT_EQ(o.counters.g_faces_with_vsite_culls, 0);
        EXPECT_EQ(o.counters.speculative_deletions, 0);
    }
}

}  // namespace
