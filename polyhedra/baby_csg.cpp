/*
 * Keeps a convex solid as a list of polygons, starts it as a large cube and cuts it by one plane
 * at a time. Each cut drops what lies above the plane and, when three or more crossings arise,
 * closes the hole with a cap face that records the cutting node's point and id. The faces are
 * finally written into a polyhedron record and linked. The Voronoi path cuts by the sites' planes
 * and may then swap each cap for the site's cell from an exact diagram. The hull path gets its
 * planes from qhull facets, and the site sources fill HALFSPACE lists with points and planes for
 * such cuts.
 */
#include "polyhedra/baby_csg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

extern "C" {
#include <libqhull_r/qhull_ra.h>
}

#include "common/geometry.h"
#include "common/halfspace.h"
#include "polyhedra/face_geometry.h"
#include "polyhedra/face_links.h"
#include "polyhedra/poly_queries.h"
#include "polyhedra/poly_storage.h"
#include "polyhedra/shape_codes.h"
#include "polyhedra/solid_support.h"

namespace {

// A zero vector has no direction and yields +z instead of dividing by zero.
triplex Unit(triplex p) {
    const double m = std::sqrt(Tdot_product(p, p));
    return m > 0.0 ? Tscale(p, 1.0 / m) : triplex{0.0, 0.0, 1.0};
}

// Appends p unless a listed point lies nearer than the distance.
void AppendMerged(std::vector<triplex>& list, triplex p, double distance) {
    // Squared lengths spare a square root per listed point; the scan is linear, so building an
    // n-point list costs about n² comparisons.
    const double d2 = distance * distance;
    for (const triplex& q : list) {
        const triplex d = Tsub(p, q);
        if (Tdot_product(d, d) < d2) return;
    }
    list.push_back(p);
}

// The value n·p + k; the cuts keep points where it is at most the plane tolerance.
double SignedDistance(const PLANED& plane, triplex p) { return Tdot_product(plane.n, p) + plane.k; }

BabyCSGFace NewFace(BabyCSG* csg) {
    // Value-initialised, so capped is false and the site point zero.
    BabyCSGFace f{};
    // Numbers come from the store's counter, so they are unique per store and count faces later
    // cut away too.
    f.number = csg->faceCounter++;
    f.siteId = -1;
    return f;
}

// Cuts one polygon: 2 gone, 0 unchanged, 1 cut (its crossings go to the cap).
int SliceOnePlaneAgainstAPolygon(const BabyCSG* csg, const PLANED& plane, std::vector<triplex>& polygon,
                                 std::vector<triplex>& cap) {
    const double tol = csg->options.planeTolerance, merge = csg->options.mergeDistance;
    const size_t n = polygon.size();
    std::vector<uint8_t> kept(n);
    size_t keptCount = 0;
    for (size_t i = 0; i < n; ++i) {
        // A vertex up to the tolerance above the plane counts as kept, so a polygon merely
        // touching the plane comes back unchanged (0).
        kept[i] = SignedDistance(plane, polygon[i]) <= tol;
        keptCount += kept[i];
    }
    if (keptCount == 0) return 2;
    if (keptCount == n) return 0;
    std::vector<triplex> out;
    // Each edge a→b is walked once: a kept a is copied, and where the edge changes side its
    // crossing goes both to the new polygon and to the shared cap list, which thus gathers the
    // crossings of every face this plane cuts.
    for (size_t i = 0; i < n; ++i) {
        const triplex a = polygon[i], b = polygon[(i + 1) % n];
        const double sa = SignedDistance(plane, a), sb = SignedDistance(plane, b);
        // Where the edge meets the plane, clamped to the edge: with both ends
        // within the tolerance the line's crossing may lie far off it.
        const double d = sa - sb;
        // Example: sa = 0.3, sb = -0.1 give d = 0.4 and t = 0.75; d = 0 falls back to the edge's
        // midpoint.
        const double t = std::clamp(d != 0.0 ? sa / d : 0.5, 0.0, 1.0);
        const triplex x = Tadd(a, Tscale(Tsub(b, a), t));
        if (kept[i]) AppendMerged(out, a, merge);
        if (kept[i] != kept[(i + 1) % n]) {
            AppendMerged(out, x, merge);
            AppendMerged(cap, x, merge);
        }
    }
    polygon.swap(out);
    return 1;
}

// Only capped faces pass their site id to the record builder; others pass -1. Running out of
// memory sets the status and drops this face alone, and the list's nodes are disposed either way.
void WriteFace(const BabyCSGFace& f, polyhedron* poly, const VoronoiHandlingOptions* o) {
    HALFSPACE list;
    InitEmptyList(&list);
    for (const triplex& p : f.points)
        if (!AddPointToEndOfList(p, &list, 0)) {
            poly->status = kPolyStatusOutOfMemory;
            DisposeListExceptForHead(&list);
            return;
        }
    HALFSPACE owner{};
    owner.point = f.sitePoint;
    owner.id = f.capped ? f.siteId : -1;
    owner.userTag = -1;
    AddOneOrderedFaceToPoly(&list, &owner, poly, o);
    DisposeListExceptForHead(&list);
}

}  // namespace

BabyCSG* createBabyCSG(const VoronoiHandlingOptions* options) {
    // nothrow new turns a failed allocation into a null return; the options are copied, so later
    // changes to csg->options leave the caller's record alone.
    BabyCSG* csg = new (std::nothrow) BabyCSG{};
    if (!csg) return nullptr;
    csg->options = *options;
    csg->faceCounter = 0;
    return csg;
}

void destroyBabyCSG(BabyCSG** csg) {
    // The pointer-to-pointer lets the caller's pointer be nulled; a null *csg is harmless, as
    // deleting null does nothing.
    delete *csg;
    *csg = nullptr;
}

// Sorts corners by angle about their centroid in a plane perpendicular to the normal, which orders
// a convex polygon counter-clockwise seen from outside; fewer than three points are left as they
// are.
void OrderPolygonPointsCorrectly(std::vector<triplex>& polygon) {
    const size_t n = polygon.size();
    if (n < 3) return;
    triplex c{0, 0, 0};
    for (const triplex& p : polygon) c = Tadd(c, p);
    c = Tscale(c, 1.0 / double(n));
    // Newell's normal, turned away from the origin.
    triplex N{0, 0, 0};
    for (size_t i = 0; i < n; ++i) {
        const triplex a = polygon[i], b = polygon[(i + 1) % n];
        N = Tadd(N, triplex{(a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y)});
    }
    // Newell's sum vanishes for collinear or cancelling points; the first three points' cross
    // product is tried instead, and if that is zero too Unit falls back to +z.
    if (Tdot_product(N, N) == 0.0) N = Tcross_product(Tsub(polygon[1], polygon[0]), Tsub(polygon[2], polygon[0]));
    N = Unit(N);
    if (Tdot_product(N, c) < 0.0) N = Tnegative(N);
    // The helper axis must not lie near N, else t × N would be tiny: x, unless N leans mostly
    // along x.
    const triplex t = std::fabs(N.x) < 0.9 ? triplex{1, 0, 0} : triplex{0, 1, 0};
    // u × v = N, so the atan2 angles grow counter-clockwise seen from N's tip.
    const triplex u = Unit(Tcross_product(t, N)), v = Tcross_product(N, u);
    std::vector<std::pair<double, triplex>> keyed;
    for (const triplex& p : polygon) {
        const triplex d = Tsub(p, c);
        keyed.emplace_back(std::atan2(Tdot_product(d, v), Tdot_product(d, u)), p);
    }
    // Stable, so points at equal angles keep their input order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < n; ++i) polygon[i] = keyed[i].second;
}

int attitudeToOrigin(const std::vector<triplex>& polygon, double tolerance) {
    if (polygon.size() < 3) return 0;
    PLANED plane;
    BuildPlaneFromThreePointsT(&plane, polygon[0], polygon[1], polygon[2]);
    const double s = plane.k;  // n·0 + k
    // Example: with tolerance 0.001, k = 0.5 gives 1 and k = -0.0005 gives 0.
    return s > tolerance ? 1 : s < -tolerance ? -1 : 0;
}

// Faces are appended to whatever the store already holds; a failed build or allocation adds
// nothing.
void BuildCubeEnclosing(BabyCSG* csg) {
    if (!csg) return;
    // The built-in cube (corners at +-0.5) set up as a base solid, 20,000 times over.
    polyhedron* cube = NewPolyhedron(0.5f, 0.0f);
    if (!cube) return;
    // CopyFaces multiplies by 2 * scale, so corners at ±0.5 end at ±10,000.
    if (BuildBaseSolid(cube, kShapeCube)) CopyFacesFromPolyToBabyCSG(cube, csg, 10000.0);
    FreePolyhedron(&cube);
}

// Corners pass through AppendMerged at the merge distance after scaling, and each face is
// reordered from its points rather than keeping the solid's winding.
void CopyFacesFromPolyToBabyCSG(const polyhedron* poly, BabyCSG* csg, double scale) {
    for (int64_t f = 0; f < poly->faceCount3D; ++f) {
        BabyCSGFace face = NewFace(csg);
        for (int64_t k = 0; k < poly->face3D[f].count; ++k)
            AppendMerged(face.points, Tscale(poly->coords3D[poly->face3D[f].vertex[k]], 2.0 * scale),
                         csg->options.mergeDistance);
        OrderPolygonPointsCorrectly(face.points);
        csg->faces.push_back(std::move(face));
    }
}

// Every face is cut against the one plane into a fresh list; faces cut away, or left with fewer
// than three points, vanish. The crossings from all faces form the cap, which takes the node's
// point and id.
void SliceOnePlaneAway(BabyCSG* csg, const HALFSPACE* node) {
    if (!csg || !node) return;
    std::vector<triplex> cap;
    std::vector<BabyCSGFace> kept;
    // One slot more for the cap.
    kept.reserve(csg->faces.size() + 1);
    for (BabyCSGFace& f : csg->faces) {
        const int r = SliceOnePlaneAgainstAPolygon(csg, node->plane, f.points, cap);
        if (r == 2 || f.points.size() < 3) continue;
        if (r == 1) OrderPolygonPointsCorrectly(f.points);
        kept.push_back(std::move(f));
    }
    csg->faces.swap(kept);
    if (cap.size() >= 3) {
        BabyCSGFace f = NewFace(csg);
        f.points = std::move(cap);
        OrderPolygonPointsCorrectly(f.points);
        f.capped = true;
        f.sitePoint = node->point;
        f.siteId = node->id;
        csg->faces.push_back(std::move(f));
    }
}

void SlicePlanesAway(BabyCSG* csg, const HALFSPACE* planes) {
    BuildCubeEnclosing(csg);
    // The list is circular with a sentinel head; planes cut in list order, each acting on what the
    // earlier ones left.
    for (const HALFSPACE* n = planes->head->next; n != planes->head; n = n->next) SliceOnePlaneAway(csg, n);
}

// The points come by value so a caller can move them in; the face is uncapped and so is written
// with site id -1.
bool MaybeBuildCappingFace(BabyCSG* csg, std::vector<triplex> points) {
    if (!csg || points.size() < 3) return false;
    BabyCSGFace f = NewFace(csg);
    f.points = std::move(points);
    OrderPolygonPointsCorrectly(f.points);
    csg->faces.push_back(std::move(f));
    return true;
}

int64_t make_poly_fromBabyCSG(polyhedron* poly, const BabyCSG* csg) {
    // The record is emptied and given storage before any face is written; a null store yields a
    // record with no faces that still passes through the angle and link steps.
    ResetFacesAndVertsToEmpty(poly);
    if (!getPolyStorageEtc(poly)) {
        poly->status = kPolyStatusOutOfMemory;
        return 0;
    }
    if (csg)
        for (const BabyCSGFace& f : csg->faces) WriteFace(f, poly, &csg->options);
    Calc3DAngles(poly);
    return Build3DConnectivity(poly);
}

int64_t make_poly_from_voronoi_sites_via_CSG(polyhedron* poly, int64_t, VoronoiHandlingOptions* o, HALFSPACE* sites) {
    for (HALFSPACE* s = sites->head->next; s != sites->head; s = s->next) reset_node(s);
    BabyCSG* csg = createBabyCSG(o);
    if (!csg) {
        ResetFacesAndVertsToEmpty(poly);
        poly->status = kPolyStatusOutOfMemory;
        return 0;
    }
    // Each polygon is cut on its own: merged at the merge distance one by
    // one, faces would disagree where several corners lie that near. Cut
    // exactly, then take each site's face from the diagram: its corners are
    // where the planes meet, however near one another.
    VoronoiDiagram diagram;
    const bool exact = BuildVoronoiDiagram(sites, &diagram);
    // With an exact diagram, the cut runs at a very small merge distance so nearby crossings stay
    // apart; afterwards faces are written at the diagram's vertex distance, or at the caller's own
    // when there is no diagram.
    if (exact) csg->options.mergeDistance = 1e-9;
    SlicePlanesAway(csg, sites);
    csg->options.mergeDistance = exact ? kDiagramVertexDistance : o->mergeDistance;
    if (exact)
        for (BabyCSGFace& f : csg->faces) {
            const HALFSPACE* site = nullptr;
            for (const HALFSPACE* s : diagram.site)
                if (f.capped && s->id == f.siteId && Tdistance(s->point, f.sitePoint) == 0.0) site = s;
            // The cell is looked up from the face's first corner; a ring of fewer than three
            // points leaves the cut polygon in place.
            std::vector<triplex> ring = site && !f.points.empty() ? DiagramCellOf(&diagram, site, f.points[0])
                                                                  : std::vector<triplex>{};
            if (ring.size() >= 3) f.points.swap(ring);
        }
    const int64_t r = make_poly_fromBabyCSG(poly, csg);
    destroyBabyCSG(&csg);
    return r;
}

// ---- convex hull ----

BabyHull* createBabyHull(const VoronoiHandlingOptions* options) {
    BabyHull* hull = new (std::nothrow) BabyHull{};
    if (!hull) return nullptr;
    // The hull owns its store; if the store cannot be made the hull is freed too.
    hull->csg = createBabyCSG(options);
    if (!hull->csg) {
        delete hull;
        return nullptr;
    }
    return hull;
}

void destroyBabyHull(BabyHull** hull) {
    // Null-safe on *hull: frees the store, then the hull, and nulls the caller's pointer.
    if (!*hull) return;
    destroyBabyCSG(&(*hull)->csg);
    delete *hull;
    *hull = nullptr;
}

// qhull's facets of the points as outward planes n·x + offset = 0; false for
// a set qhull finds no hull of (flat, or too few points).
bool QhullFacets(const std::vector<triplex>& points, std::vector<std::pair<triplex, double>>& facets,
                 std::vector<std::vector<int32_t>>* facetPoints) {
    std::vector<coordT> coords;
    coords.reserve(points.size() * 3);
    for (const triplex& p : points) {
        coords.push_back(p.x);
        coords.push_back(p.y);
        coords.push_back(p.z);
    }
    char* text = nullptr;
    size_t textSize = 0;
    // qhull's messages go to an in-memory stream and are discarded; if the stream cannot be opened
    // no hull is reported.
    FILE* err = open_memstream(&text, &textSize);
    if (!err) return false;
    qhT context;
    qhT* qh = &context;
    QHULL_LIB_CHECK
    qh_zero(qh, err);
    // qh_new_qhull takes a writable command string, hence an array rather than a literal.
    char command[] = "qhull";
    const int exitcode =
        qh_new_qhull(qh, 3, int(points.size()), coords.data(), False, command, nullptr, err);
    if (exitcode == 0) {
        facetT* facet;
        FORALLfacets {
            facets.emplace_back(triplex{facet->normal[0], facet->normal[1], facet->normal[2]}, facet->offset);
            if (!facetPoints) continue;
            facetPoints->emplace_back();
            vertexT *vertex, **vertexp;
            FOREACHvertex_(facet->vertices) facetPoints->back().push_back(int32_t(qh_pointid(qh, vertex->point)));
        }
    }
    // Long then short memory is released whatever the exit code; the stream is closed before its
    // buffer is freed.
    qh_freeqhull(qh, !qh_ALL);
    int curlong, totlong;
    qh_memfreeshort(qh, &curlong, &totlong);
    std::fclose(err);
    std::free(text);
    return exitcode == 0;
}

void MakeHullFromPoints(BabyHull* hull, const HALFSPACE* points) {
    if (!hull) return;
    hull->planes.clear();
    hull->points.clear();
    // Point i of hull->points is the list's i-th node.
    for (const HALFSPACE* n = points->head->next; n != points->head; n = n->next) hull->points.push_back(n->point);
    if (hull->points.size() < 4) {
        // failed is only ever set by this function, never cleared.
        hull->failed = 1;
        return;
    }
    std::vector<std::pair<triplex, double>> facets;
    if (!QhullFacets(hull->points, facets)) {
        hull->failed = 1;
        return;
    }
    const double tol = hull->csg->options.planeTolerance;
    HALFSPACE list;
    InitEmptyList(&list);
    for (const auto& [normal, offset] : facets) {
        // qhull's normal is normalised again before it builds the plane and the node's point.
        const triplex n = Unit(normal);
        // The origin must lie strictly inside: else the planes would cut
        // nothing off the side it lies on.
        if (offset > -tol) {
            hull->failed = 1;
            break;
        }
        bool same = false;
        // Only normals are compared: a facet whose unit normal lies within the half-degree
        // threshold of an accepted plane's is skipped, whatever its offset.
        for (const PLANED& q : hull->planes) same = same || Tdot_product(q.n, n) > 0.9999619231;
        if (same) continue;
        PLANED plane;
        BuildPlane(&plane, n.x, n.y, n.z, offset);
        hull->planes.push_back(plane);
        // The node's point is the plane's nearest point to the origin: normal (0, 0, 1) with
        // offset -2 gives (0, 0, 2). Its id is the plane's index in hull->planes.
        HALFSPACE* node = AddPointToEndOfList(Tscale(n, -offset), &list, int64_t(hull->planes.size() - 1));
        // SliceOnePlaneAway cuts by node->plane, so the facet plane itself is stored there.
        if (node) node->plane = plane;
    }
    // Any failure discards all planes and cuts nothing.
    if (hull->failed) {
        hull->planes.clear();
        DisposeListExceptForHead(&list);
        return;
    }
    SlicePlanesAway(hull->csg, &list);
    DisposeListExceptForHead(&list);
}

// ---- site sources ----

namespace {

void AddSitePoint(HALFSPACE* list, triplex p, int64_t id, triplex normal, double distance) {
    const double a[3] = {p.x, p.y, p.z};
    // Appends after the list's last node with the given distance; a null return leaves nothing to
    // set up. The new node gets no user tag and a plane through p along the normal direction.
    HALFSPACE* n = AddPointToList_while_killing_redundancies(a, list->head->prev, id, distance);
    if (!n) return;
    n->userTag = -1;
    reset_node(n);
    const double d[3] = {normal.x, normal.y, normal.z};
    BuildPlaneFromPointAndDirection(a, d, &n->plane);
}

}  // namespace

void AddFaceCentroidsToList(const polyhedron* poly, HALFSPACE* list, const VoronoiHandlingOptions* o, double scale) {
    // The site id is the face index; each scaled centroid's plane faces along its face normal.
    for (int64_t f = 0; f < poly->faceCount3D; ++f)
        AddSitePoint(list, Tscale(FetchCentroidOf3DFace(poly, f), scale), f, FetchNormalOf3DFace(poly, f),
                     o->mergeDistance);
}

void AddEdgeMidpointsToList(const polyhedron* poly, HALFSPACE* list, const VoronoiHandlingOptions* o, double scale) {
    // An edge shared by two faces yields its midpoint once per face, each time with that face's
    // index, so the merge distance decides whether both copies stay. The midpoint's own direction
    // serves as its plane normal.
    for (int64_t f = 0; f < poly->faceCount3D; ++f) {
        const PolyFace3D& face = poly->face3D[f];
        for (int64_t k = 0; k < face.count; ++k) {
            const triplex m = Tscale(
                Tscale(Tadd(poly->coords3D[face.vertex[k]], poly->coords3D[face.vertex[(k + 1) % face.count]]), 0.5),
                scale);
            AddSitePoint(list, m, f, m, o->mergeDistance);
        }
    }
}

void AddVerticesToList(const polyhedron* poly, HALFSPACE* list, const VoronoiHandlingOptions* o, int64_t centroids,
                       int64_t normalise, double scale, double factor) {
    for (int64_t f = 0; f < poly->faceCount3D; ++f) {
        const PolyFace3D& face = poly->face3D[f];
        for (int64_t k = 0; k < face.count; ++k) {
            const int64_t v = face.vertex[k];
            triplex p = poly->coords3D[v];
            if (normalise) p = Unit(p);
            // Vertices with fewer than five links get scale * factor, all others scale; a vertex
            // used by several faces is offered once per face.
            p = Tscale(p, poly->linkCount3D[v] < 5 ? scale * factor : scale);
            AddSitePoint(list, p, f, p, o->mergeDistance);
        }
        if (centroids == 1) {
            const triplex c = Tscale(Unit(FetchCentroidOf3DFace(poly, f)), scale);
            AddSitePoint(list, c, f, c, o->mergeDistance);
        }
    }
}

void Blurt(triplex point, HALFSPACE* list, const VoronoiHandlingOptions* o) {
    // One site of id 0 whose plane faces along its own position vector.
    AddSitePoint(list, point, 0, point, o->mergeDistance);
}

void ProjectPointsOntoSphereAndFixPlanes(HALFSPACE* list, double radius) {
    for (HALFSPACE* n = list->head->next; n != list->head; n = n->next) {
        const double m = std::sqrt(Tdot_product(n->point, n->point));
        // The origin, which has no direction, goes to (0, 0, radius).
        n->point = m > 0.0 ? Tscale(n->point, radius / m) : triplex{0.0, 0.0, radius};
        const double a[3] = {n->point.x, n->point.y, n->point.z};
        // The point is its own normal direction, so each plane is the sphere's tangent plane
        // there.
        BuildPlaneFromPointAndDirection(a, a, &n->plane);
    }
}
