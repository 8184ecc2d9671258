/*
 * Turns a list of sites around the origin into the faces of a polyhedron, one cell per site. Each
 * cell is cut out of a square in the site's tangent plane by the bisecting planes of the other
 * sites, nearest first, with hinted neighbours leading. When qhull can build the whole diagram
 * from the sites' polar points, its exact vertices snap or replace the cut corners.
 * make_poly_from_voronoi_sites drives the loop, always taking the unfinished site with the most
 * hints. It writes each ring as whole faces or triangle fans, optionally shaving near-straight
 * corners, or merges the corners into a list instead.
 */
#include "polyhedra/voronoi_cells.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/halfspace.h"
#include "common/memory.h"
#include "polyhedra/baby_csg.h"
#include "polyhedra/poly_store.h"
#include "polyhedra/slicing_modes.h"
#include "polyhedra/voronoi_sites.h"

// ---- slicing records ----

bool StartOrExtendSlicingArc(SlicingArcList* list, triplex a, triplex b, bool first, bool last, bool middle) {
    if (!list) return false;
    if (list->count == list->capacity) {
        // Capacity runs 64, 128, 256 and so on. The old records are copied before their block is
        // freed.
        const int64_t capacity = list->capacity ? 2 * list->capacity : 64;
        auto* grown = static_cast<SlicingRecord*>(RobustNewPtr(size_t(capacity) * sizeof(SlicingRecord)));
        // On allocation failure the list keeps its old records and count, and the new record is
        // dropped.
        if (!grown) return false;
        if (list->count) std::memcpy(grown, list->records, size_t(list->count) * sizeof(SlicingRecord));
        RobustDisposePtr(reinterpret_cast<void**>(&list->records));
        list->records = grown;
        list->capacity = capacity;
    }
    list->records[list->count++] = SlicingRecord{a, b, uint8_t(first), uint8_t(last), uint8_t(middle)};
    return true;
}

void DisposeSlicingArcList(SlicingArcList* list) {
    if (!list) return;
    RobustDisposePtr(reinterpret_cast<void**>(&list->records));
    list->records = nullptr;
    list->count = list->capacity = 0;
}

// ---- options and sites ----

void GetDefaultVoronoiHandlingOptions(VoronoiHandlingOptions* o) {
    // The spare bytes and baseShapecode survive the reset. Every other field returns to its
    // value-initialised default before the few set below.
    const uint8_t spare[2] = {o->spare[0], o->spare[1]};
    const int64_t base = o->baseShapecode;
    *o = VoronoiHandlingOptions{};
    o->spare[0] = spare[0];
    o->spare[1] = spare[1];
    o->baseShapecode = base;
    o->polyhedronFlag = 1;
    o->duplicateTest = 1;
    o->mergeDistance = 0.002;
    o->planeTolerance = 1e-5;
}

void CopyCertainVoronoiPrefsIntoPoly(const VoronoiHandlingOptions* o, polyhedron* poly) {
    if (!o || !poly) return;
    poly->slicingMode = o->siteNumbering;
    poly->voronoiSecondSetting = o->secondSetting;
    poly->voronoiFlag = o->polyhedronFlag;
}

HALFSPACE* AddSiteToList(HALFSPACE* list, triplex p, int64_t id, double distance) {
    const double point[3] = {p.x, p.y, p.z};
    HALFSPACE* n = AddPointToList_while_killing_redundancies(point, list->head, id, distance);
    // A null from the insert is passed back without touching any node.
    if (!n) return nullptr;
    n->userTag = -1;
    // reset_node clears the hint links and rebuilds the site's tangent plane, which the second
    // bisector rule reads.
    reset_node(n);
    return n;
}

HALFSPACE* AddPointSomewhereInList_while_killing_redundancies(const double* point, HALFSPACE* at, int64_t id,
                                                              int64_t where, double tolerance) {
    if (!at) return nullptr;
    // where 0 inserts at the given node. Any other value inserts at the node before the head,
    // which is the end of the circular list.
    return AddPointToList_while_killing_redundancies(point, where == 0 ? at : at->head->prev, id, tolerance);
}

HALFSPACE* AddPointSomewhereInList_while_killing_redundanciesT(HALFSPACE* at, int64_t id, int64_t where, double x,
                                                               double y, double z, double tolerance) {
    const double p[3] = {x, y, z};
    return AddPointSomewhereInList_while_killing_redundancies(p, at, id, where, tolerance);
}

triplex GetCentroidOfPointlist(const HALFSPACE* list) {
    triplex sum{0, 0, 0};
    const int64_t n = GetElementCount(list);
    // An empty list gives the origin rather than dividing by zero.
    if (n == 0) return sum;
    for (const HALFSPACE* q = list->head->next; q != list->head; q = q->next) sum = Tadd(sum, q->point);
    return Tscale(sum, 1.0 / double(n));
}

void SortStaticpointsNicely(HALFSPACE* list, triplex point) {
    // Each key is the point's projection onto the given direction, rounded to float, so SortAList
    // orders the sites along that direction.
    for (HALFSPACE* q = list->head->next; q != list->head; q = q->next) q->sortKey = float(Tdot_product(q->point, point));
    SortAList(list);
}

void reset_node(HALFSPACE* site) {
    site->userFlag = 0;
    for (int k = 0; k < 3; ++k) site->userLinks[k] = 0;
    const double p[3] = {site->point.x, site->point.y, site->point.z};
    // The point serves as both the plane's point and its direction, giving the plane through the
    // site square to it.
    BuildPlaneFromPointAndDirection(p, p, &site->plane);
}

// Hints are kept as pointers stored in the integer link slots.
HALFSPACE* SiteHint(const HALFSPACE* site, int k) { return reinterpret_cast<HALFSPACE*>(site->userLinks[k]); }

int GetNeighborCount(const HALFSPACE* site) {
    // AddOneHintToNeighbor fills the slots in order 0, 1, 2, so the highest filled slot gives the
    // count.
    if (site->userLinks[2]) return 3;
    if (site->userLinks[1]) return 2;
    return site->userLinks[0] ? 1 : 0;
}

HALFSPACE* GetMostNeighborlyUnfinishedVSite(HALFSPACE* sites) {
    HALFSPACE* best = nullptr;
    int bestCount = -1;
    for (HALFSPACE* s = sites->head->next; s != sites->head; s = s->next) {
        // Finished sites are skipped. Only a strictly greater count replaces the best, so ties go
        // to the earliest site in the list. The result is null once every site is finished.
        if (s->userFlag) continue;
        const int c = GetNeighborCount(s);
        if (c > bestCount) {
            best = s;
            bestCount = c;
        }
    }
    return best;
}

namespace {

void AddOneHintToNeighbor(HALFSPACE* neighbour, HALFSPACE* site) {
    if (!neighbour || neighbour == site) return;
    // A site holds at most three hints: a repeat or a fourth is ignored.
    for (int k = 0; k < 3; ++k) {
        if (SiteHint(neighbour, k) == site) return;
        if (!neighbour->userLinks[k]) {
            neighbour->userLinks[k] = reinterpret_cast<int64_t>(site);
            return;
        }
    }
}

triplex UnitOrZ(triplex p) {
    const double m = std::sqrt(Tdot_product(p, p));
    // A zero vector maps to +z, so callers always get a unit direction.
    return m > 0.0 ? Tscale(p, 1.0 / m) : triplex{0.0, 0.0, 1.0};
}

// A corner of a cell being cut, with the site whose plane carries the edge
// from it to the next corner (null: an edge of the starting square).
struct Corner {
    triplex p;
    HALFSPACE* edgeSite;
};

// A unit vector perpendicular to the unit vector n.
triplex Perpendicular(triplex n) {
    // The helper axis is x unless n lies nearly along x, so the cross product never nears zero
    // length.
    const triplex t = std::fabs(n.x) < 0.9 ? triplex{1.0, 0.0, 0.0} : triplex{0.0, 1.0, 0.0};
    return UnitOrZ(Tcross_product(t, n));
}

// Keeps the part of the ring where n·p - offset is at most the tolerance; the
// crossings lie on the ring's edges. False when nothing was cut.
bool ClipRing(std::vector<Corner>& ring, std::vector<Corner>& scratch, triplex n, double offset, double tolerance,
              HALFSPACE* cutter) {
    const size_t m = ring.size();
    bool anyOut = false;
    // An untouched ring returns false before scratch is used, and CutCell counts that as a plane
    // deletion.
    for (const Corner& c : ring) anyOut = anyOut || Tdot_product(n, c.p) - offset > tolerance;
    if (!anyOut) return false;
    scratch.clear();
    for (size_t i = 0; i < m; ++i) {
        const Corner& cur = ring[i];
        const Corner& nxt = ring[(i + 1) % m];
        const double s0 = Tdot_product(n, cur.p) - offset, s1 = Tdot_product(n, nxt.p) - offset;
        const bool in0 = s0 <= tolerance, in1 = s1 <= tolerance;
        // Where the edge meets the plane, clamped to the edge.
        auto crossing = [&]() {
            const double d = s0 - s1;
            // t = s0 / (s0 - s1). For example, s0 = 0.2 and s1 = -0.6 give t = 0.25, a quarter of
            // the way to the next corner; equal values fall back to the middle.
            double t = d != 0.0 ? s0 / d : 0.5;
            t = std::clamp(t, 0.0, 1.0);
            return Tadd(cur.p, Tscale(Tsub(nxt.p, cur.p), t));
        };
        if (in0) scratch.push_back(cur);
        // When the edge leaves the half-space, the new edge from the crossing runs along the
        // cutter's plane. When it enters, the crossing keeps the old edge's site, since the rest
        // of that edge is unchanged.
        if (in0 && !in1) scratch.push_back(Corner{crossing(), cutter});
        if (!in0 && in1) scratch.push_back(Corner{crossing(), cur.edgeSite});
    }
    ring.swap(scratch);
    return true;
}

// The cell of `site` cut out of a large square in its plane.
void CutCell(HALFSPACE* site, const std::vector<HALFSPACE*>& order, double tolerance, VoronoiHandlingOptions* o,
             double reach, std::vector<Corner>& ring) {
    const triplex a = site->point;
    const double la = std::sqrt(Tdot_product(a, a));
    const triplex na = UnitOrZ(a);
    const triplex u = Perpendicular(na), v = Tcross_product(na, u);
    // The square's half-side grows with the site's distance from the origin; a site at the origin
    // gets reach itself.
    const double L = reach * (la > 0.0 ? la : 1.0);
    ring.clear();
    // The four corners run counter-clockwise about na in the u, v frame, and none has a site
    // because the square's edges come from no plane.
    ring.push_back(Corner{Tadd(a, Tadd(Tscale(u, L), Tscale(v, L))), nullptr});
    ring.push_back(Corner{Tadd(a, Tadd(Tscale(u, -L), Tscale(v, L))), nullptr});
    ring.push_back(Corner{Tadd(a, Tadd(Tscale(u, -L), Tscale(v, -L))), nullptr});
    ring.push_back(Corner{Tadd(a, Tadd(Tscale(u, L), Tscale(v, -L))), nullptr});
    std::vector<Corner> scratch;
    scratch.reserve(16);
    // On the unit sphere a site farther than twice the cell's angular radius
    // cannot cut it; the sites come nearest first, so the rest cannot either.
    const bool unitSite = std::fabs(la - 1.0) < 1e-9;
    // -2 lies below every cosine, so no site is skipped until the ring is bounded by sites alone.
    double reachCos = -2.0;
    for (HALFSPACE* b : order) {
        const triplex pb = b->point;
        triplex n;
        double offset;
        if (o->bisectorKind == 0) {
            const triplex d = Tsub(pb, a);
            const double ld = std::sqrt(Tdot_product(d, d));
            if (ld < o->mergeDistance) {
                // A site on top of this one: the two have no cell between them.
                ++o->counters.g_faces_with_vsite_culls;
                ring.clear();
                return;
            }
            n = Tscale(d, 1.0 / ld);
            // This is the perpendicular bisector: points nearer a than pb have n·x below the
            // offset, which is the side ClipRing keeps.
            offset = Tdot_product(n, Tscale(Tadd(a, pb), 0.5));
        } else {
            // The plane through the origin and the line where the two sites'
            // tangent planes meet; parallel planes make none.
            double line[6];
            if (IntersectTwoPlanes_old_maybe_busted(&site->plane, &b->plane, line) != 0) {
                ++o->counters.g_faces_with_vsite_culls;
                continue;
            }
            const triplex w = Tcross_product(TriplexFromArray(line), TriplexFromArray(line + 3));
            const double lw = std::sqrt(Tdot_product(w, w));
            if (lw < 1e-12) {
                ++o->counters.g_faces_with_vsite_culls;
                continue;
            }
            n = Tscale(w, 1.0 / lw);
            // The normal is turned away from this site, so the kept side n·p ≤ 0 holds the site.
            if (Tdot_product(n, a) > 0.0) n = Tnegative(n);
            offset = 0.0;
        }
        // The angular cut-off is used only when both sites lie on the unit sphere; na·pb is then
        // the cosine of the angle between them.
        if (unitSite && std::fabs(std::sqrt(Tdot_product(pb, pb)) - 1.0) < 1e-9 &&
            Tdot_product(na, pb) < reachCos)
            break;
        if (!ClipRing(ring, scratch, n, offset, tolerance, b)) {
            // A plane that cuts nothing counts as a deletion and leaves the ring as it was.
            ++o->counters.plane_deletions;
            continue;
        }
        o->counters.diagnostic_items += int64_t(ring.size());
        // Fewer than three corners is no cell; the caller sees the short ring and may retry.
        if (ring.size() < 3) return;
        if (unitSite) {
            // For example, if the farthest corner lies at cosine 0.9 from the site, reachCos
            // becomes 2·0.81 - 1 = 0.62 less the margin, and the first later site below that
            // cosine ends the loop.
            double minCos = 1.0;
            bool square = false;
            for (const Corner& c : ring) {
                minCos = std::min(minCos, Tdot_product(na, UnitOrZ(c.p)));
                square = square || c.edgeSite == nullptr;
            }
            // cos(2r) = 2cos²r - 1, less a margin; a ring still touching the
            // square is not yet bounded by sites.
            reachCos = square || minCos <= 0.0 ? -2.0 : 2.0 * minCos * minCos - 1.0 - 1e-9;
        }
    }
}

// Drops corners nearer than the distance to the corner before them.
void MergeRing(std::vector<Corner>& ring, double distance) {
    bool merged = true;
    // Each pass restarts after an erase because the indices shift. The loop stops when a full pass
    // merges nothing or one corner remains.
    while (merged && ring.size() > 1) {
        merged = false;
        for (size_t i = 0; i < ring.size() && ring.size() > 1; ++i) {
            const size_t j = (i + 1) % ring.size();
            if (Tdistance(ring[i].p, ring[j].p) < distance) {
                // The kept corner takes over the dropped corner's outgoing site, so the edge
                // leaving the merged corner keeps the plane that followed the dropped one.
                ring[i].edgeSite = ring[j].edgeSite;
                ring.erase(ring.begin() + std::ptrdiff_t(j));
                merged = true;
                break;
            }
        }
    }
}

}  // namespace

int64_t Build_one_vface_using_tangent_planes(HALFSPACE* site, HALFSPACE* sites, HALFSPACE* face, double tolerance,
                                             VoronoiHandlingOptions* o) {
    ++o->counters.diagnostic_calls;
    const triplex na = UnitOrZ(site->point);
    // Nearest sites first, then the hinted neighbours before them.
    std::vector<std::pair<double, HALFSPACE*>> keyed;
    keyed.reserve(size_t(sites->head->count));
    // The key is minus the cosine between unit directions, so the ascending sort puts the
    // angularly nearest first; stable_sort keeps list order among ties.
    for (HALFSPACE* b = sites->head->next; b != sites->head; b = b->next)
        if (b != site) keyed.emplace_back(-Tdot_product(na, UnitOrZ(b->point)), b);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<HALFSPACE*> order;
    order.reserve(keyed.size());
    HALFSPACE* hinted[3] = {nullptr, nullptr, nullptr};
    // A hint counts only when it is another site of this same list, tested by a shared head; it is
    // cut against before all others.
    for (int k = 0; k < 3; ++k)
        if (HALFSPACE* h = SiteHint(site, k); h && h != site && h->head == sites->head) {
            hinted[k] = h;
            order.push_back(h);
        }
    // Hinted sites already placed first are not repeated.
    for (const auto& [key, b] : keyed)
        if (b != hinted[0] && b != hinted[1] && b != hinted[2]) order.push_back(b);

    // A small square first (cells of up to 75 degrees), keeping the corners
    // exact; a cell that still touches it is cut again from a huge one.
    std::vector<Corner> ring;
    // reach 4 gives a half-side of 4|a|. If any edge still belongs to the square, the cut is
    // redone with a half-side of 10000|a|.
    CutCell(site, order, tolerance, o, 4.0, ring);
    bool touches = false;
    for (const Corner& c : ring) touches = touches || c.edgeSite == nullptr;
    if (touches) CutCell(site, order, tolerance, o, 1e4, ring);
    MergeRing(ring, o->mergeDistance);
    if (ring.size() < 3) return int64_t(ring.size());
    for (size_t i = 0; i < ring.size(); ++i) {
        // Each corner becomes a list node tagged with its index in the ring; a node that cannot be
        // added hands out no hints.
        HALFSPACE* n = AddPointToEndOfList(ring[i].p, face, int64_t(i));
        if (!n) continue;
        // The two sites whose planes meet at this corner take this site as a hint.
        AddOneHintToNeighbor(ring[i].edgeSite, site);
        AddOneHintToNeighbor(ring[(i + ring.size() - 1) % ring.size()].edgeSite, site);
    }
    return int64_t(ring.size());
}

void Build_one_vface_driver(HALFSPACE* site, HALFSPACE* sites, HALFSPACE* face, VoronoiHandlingOptions* o) {
    // Finished sites are left alone, and face keeps whatever it held.
    if (!site || site->userFlag) return;
    double tolerance = o->planeTolerance;
    // There are up to eight tries, with the tolerance multiplied by 5 each time; the default 1e-5
    // reaches 1e-5·5⁷ ≈ 0.78 on the last try.
    for (int attempt = 0; attempt < 8; ++attempt, tolerance *= 5.0) {
        DisposeListExceptForHead(face);
        if (Build_one_vface_using_tangent_planes(site, sites, face, tolerance, o) > 2) return;
    }
    // After eight failures the face list is left empty, which process_one_vsite reports as an
    // empty cell unless it is merging.
    DisposeListExceptForHead(face);
}

// ---- face writers ----

namespace {

int64_t VertexAt(polyhedron* poly, triplex p, double distance) {
    uint8_t added = 0;
    // The added flag is discarded; only the vertex index matters here.
    return AddNew3DDVertToPolyhedron_tol(poly, p, &added, distance);
}

void AddFaceOfVertices(polyhedron* poly, std::vector<int64_t> v, const HALFSPACE* owner, int64_t tag, int marker,
                       uint8_t flag) {
    for (int64_t i : v)
        if (i < 0) return;  // the vertex store is full; its status says so
    // Corners merged into one vertex leave the ring.
    for (size_t i = 0; i < v.size() && v.size() > 1;) {
        // Adjacent equal indices, including the last and the first, collapse to one: 4,7,7,2,4
        // becomes 4,7,2.
        if (v[i] == v[(i + 1) % v.size()])
            v.erase(v.begin() + std::ptrdiff_t(i));
        else
            ++i;
    }
    if (v.size() < 3) return;
    FaceAddingOptions fo;
    GetDefaultFaceAddingOptions(&fo);
    fo.vertices = v.data();
    fo.count = int32_t(v.size());
    fo.deferUpdate = 1;
    fo.duplicateTest = flag;
    fo.group = tag;
    // The marker tells shaved corner triangles (1) from other faces (0).
    fo.longValue[0] = marker;
    if (owner) {
        fo.siteId = owner->id;
        fo.sitePoint = owner->point;
    }
    core_Add3DFaceToPolyhedron(poly, &fo);
}

std::vector<triplex> PointsOf(const HALFSPACE* list) {
    std::vector<triplex> pts;
    for (const HALFSPACE* n = list->head->next; n != list->head; n = n->next) pts.push_back(n->point);
    return pts;
}

int16_t OwnerTag(const HALFSPACE* owner) { return owner ? owner->userTag : int16_t(-1); }

}  // namespace

void SaveFace(triplex a, triplex b, triplex c, polyhedron* poly, const HALFSPACE* owner, int marker,
              double distance, uint8_t flag) {
    const triplex n = Tcross_product(Tsub(a, b), Tsub(c, b));
    // (a-b)×(c-b) is minus the right-hand normal of a, b, c. Keeping it at or below zero against b
    // makes the written triangle wind counter-clockwise seen from the side away from the origin.
    if (Tdot_product(n, b) <= 0.0)
        SaveFace_core(a, b, c, poly, owner, marker, distance, flag);
    else
        SaveFace_core(c, b, a, poly, owner, marker, distance, flag);
}

namespace {

void WriteFan(const std::vector<triplex>& pts, const HALFSPACE* owner, polyhedron* poly,
              const VoronoiHandlingOptions* o) {
    const size_t n = pts.size();
    if (n < 3) return;
    // The apex is chosen by rule. Rule 0 takes the corner with the longest following edge, rule 1
    // the largest |y|, and any other value the corner nearest the y axis. On ties the earlier
    // corner is kept.
    size_t apex = 0;
    double best = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const triplex p = pts[i];
        double score;
        if (o->fanApexRule == 0)
            score = Tdistance(p, pts[(i + 1) % n]);
        else if (o->fanApexRule == 1)
            score = std::fabs(p.y);
        else
            score = -(p.x * p.x + p.z * p.z);
        if (i == 0 || score > best) {
            best = score;
            apex = i;
        }
    }
    // A fan makes n - 2 triangles from the apex: a pentagon with apex 2 gives (2,3,4), (2,4,0) and
    // (2,0,1).
    for (size_t k = 1; k + 1 < n; ++k)
        SaveFace(pts[apex], pts[(apex + k) % n], pts[(apex + k + 1) % n], poly, owner, 0, o->mergeDistance,
                     o->duplicateTest);
}

void WriteWhole(const std::vector<triplex>& pts, const HALFSPACE* owner, polyhedron* poly, uint8_t flag,
                double distance = kPointMergeTolerance) {
    std::vector<int64_t> v;
    for (const triplex& p : pts) v.push_back(VertexAt(poly, p, distance));
    AddFaceOfVertices(poly, v, owner, -1, 0, flag);
}

bool IsStraightish(triplex q, triplex p, triplex r) {
    const triplex a = UnitOrZ(Tsub(q, p)), b = UnitOrZ(Tsub(r, p));
    return Tdot_product(a, b) < -0.939692620785908;
}

bool HasShaveableProportions(triplex q, triplex p, triplex r) {
    const double a = Tdistance(p, q), b = Tdistance(p, r);
    // For example, edges of 1 and 16 fail, while 1 and 15 pass.
    return !(a > 15.0 * b || b > 15.0 * a);
}

// Cuts needless corners off a cell's ring before it becomes faces: a corner
// of more than 160 degrees between two that are not, whose two edges are
// within a factor of 15 of each other, leaves the ring and its triangle is
// written as a face of its own (marked 1). Rings of fewer than four points
// are left whole.
void MaybeShaveSillyVerts(std::vector<triplex>& ring, const HALFSPACE* owner, polyhedron* poly,
                          const VoronoiHandlingOptions* o) {
    bool shaved = true;
    while (shaved && ring.size() >= 4) {
        shaved = false;
        const size_t n = ring.size();
        for (size_t i = 0; i < n; ++i) {
            const triplex& q = ring[(i + n - 1) % n];
            const triplex& p = ring[i];
            const triplex& r = ring[(i + 1) % n];
            const triplex& qq = ring[(i + n - 2) % n];
            const triplex& rr = ring[(i + 2) % n];
            // Each pass shaves at most one corner and starts again, since erasing shifts the
            // neighbours' indices.
            if (!IsStraightish(q, p, r) || IsStraightish(qq, q, p) || IsStraightish(p, r, rr) ||
                !HasShaveableProportions(q, p, r))
                continue;
            SaveFace(q, p, r, poly, owner, 1, o->mergeDistance, 0);
            ring.erase(ring.begin() + std::ptrdiff_t(i));
            shaved = true;
            break;
        }
    }
}

void OrderRing(std::vector<triplex>& pts) {
    triplex mean{0.0, 0.0, 0.0};
    for (const triplex& p : pts) mean = Tadd(mean, p);
    const triplex c = UnitOrZ(mean);
    // With v = u×c, increasing atan2 runs clockwise seen from outside along c. Sorting by its
    // negative gives counter-clockwise, the order WriteOrderedRing expects. The angles are taken
    // in float.
    const triplex u = Perpendicular(c), v = Tcross_product(u, c);
    std::vector<std::pair<double, size_t>> keyed;
    for (size_t i = 0; i < pts.size(); ++i)
        keyed.emplace_back(-double(std::atan2(float(Tdot_product(pts[i], v)), float(Tdot_product(pts[i], u)))), i);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<triplex> sorted;
    for (const auto& k : keyed) sorted.push_back(pts[k.second]);
    pts.swap(sorted);
}

}  // namespace

void SaveFace_core(triplex a, triplex b, triplex c, polyhedron* poly, const HALFSPACE* owner, int marker,
                   double distance, uint8_t flag) {
    // All three corners are matched or added within the given distance, and the face takes the
    // owner's tag as its group.
    AddFaceOfVertices(poly, {VertexAt(poly, a, distance), VertexAt(poly, b, distance), VertexAt(poly, c, distance)},
                      owner, OwnerTag(owner), marker, flag);
}

void AddFanOfTriangularFacesToPoly(HALFSPACE* polygon, const HALFSPACE* owner, polyhedron* poly,
                                   const VoronoiHandlingOptions* o) {
    WriteFan(PointsOf(polygon), owner, poly, o);
}

void AddNonTriangularFaceToPoly(HALFSPACE* polygon, const HALFSPACE* owner, polyhedron* poly,
                                const VoronoiHandlingOptions* o) {
    WriteWhole(PointsOf(polygon), owner, poly, o->duplicateTest);
}

void AddTwistedQuadToPoly(HALFSPACE* polygon, const HALFSPACE* owner, polyhedron* poly) {
    const std::vector<triplex> p = PointsOf(polygon);
    // Only four-point polygons are written, split along the 0-2 diagonal into two triangles that
    // share v[0] and v[2].
    if (p.size() != 4) return;
    std::vector<int64_t> v;
    for (const triplex& q : p) v.push_back(VertexAt(poly, q, kPointMergeTolerance));
    AddFaceOfVertices(poly, {v[0], v[1], v[2]}, owner, -1, 0, 0);
    AddFaceOfVertices(poly, {v[2], v[3], v[0]}, owner, -1, 0, 0);
}

void AddOneOrderedFaceToPoly(HALFSPACE* polygon, const HALFSPACE* owner, polyhedron* poly,
                             const VoronoiHandlingOptions* o) {
    const int64_t n = GetElementCount(polygon);
    // Whole faces are used only when asked for and when the polygon fits in one face; otherwise it
    // becomes a fan.
    if (o->wholeFaces && n <= kMaxFaceVertices)
        AddNonTriangularFaceToPoly(polygon, owner, poly, o);
    else
        AddFanOfTriangularFacesToPoly(polygon, owner, poly, o);
}

namespace {

// Shaves and writes a ring already counter-clockwise seen from outside. The
// corners of an exact ring are a diagram's vertices: each vertex of the
// solid is one of them, however near the next.
void WriteOrderedRing(std::vector<triplex>& ring, const HALFSPACE* owner, polyhedron* poly,
                      const VoronoiHandlingOptions* o, bool exact = false) {
    if (ring.size() < 3) return;
    VoronoiHandlingOptions w = *o;
    // An exact ring merges at the diagram distance for shaving and fan triangles as well as for
    // the whole face.
    if (exact) w.mergeDistance = kDiagramVertexDistance;
    if (o->shave) MaybeShaveSillyVerts(ring, owner, poly, &w);
    // A ring reduced to a triangle by shaving takes the fan path, which writes it as a single
    // triangle.
    if (o->wholeFaces && ring.size() >= 4 && ring.size() <= size_t(kMaxFaceVertices))
        WriteWhole(ring, owner, poly, o->duplicateTest, exact ? kDiagramVertexDistance : kPointMergeTolerance);
    else
        WriteFan(ring, owner, poly, &w);
}

}  // namespace

void DumpPointListIntoPolyhedron(HALFSPACE* points, const HALFSPACE* owner, polyhedron* poly,
                                 const VoronoiHandlingOptions* o) {
    std::vector<triplex> ring = PointsOf(points);
    if (ring.size() < 3) return;
    // The list's order is not relied on: the ring is sorted round its mean before writing.
    OrderRing(ring);
    WriteOrderedRing(ring, owner, poly, o);
}

// ---- the whole diagram ----

bool BuildVoronoiDiagram(HALFSPACE* sites, VoronoiDiagram* d) {
    // A site's plane passes through it square to it: x·p = |p|², the plane
    // x·q = 1 of its polar point q = p / |p|², so the planes meet at the
    // polar points of the facets of the hull of the q (the sites themselves
    // when they lie on the unit sphere).
    std::vector<triplex> pts;
    for (HALFSPACE* s = sites->head->next; s != sites->head; s = s->next) {
        const double m = Tdot_product(s->point, s->point);
        // A site at the origin has no polar point, so the whole diagram is given up.
        if (!(m > 0.0)) return false;
        pts.push_back(Tscale(s->point, 1.0 / m));
        d->site.push_back(s);
    }
    std::vector<std::pair<triplex, double>> facets;
    std::vector<std::vector<int32_t>> through;
    // Fewer than four polar points cannot span a hull with volume. A QhullFacets failure also ends
    // the diagram.
    if (pts.size() < 4 || !QhullFacets(pts, facets, &through)) return false;
    d->cell.assign(pts.size(), {});
    for (size_t f = 0; f < facets.size(); ++f) {
        const auto& [n, offset] = facets[f];
        // The facet plane is n·x + offset = 0. An offset of zero or more means the origin is not
        // strictly inside the hull.
        if (!(offset < -1e-9)) return false;  // the sites leave a cap without bound
        // The vertex -n/offset satisfies v·q = 1 on the facet; for example, n = (0,0,1) and offset
        // -0.5 give (0,0,2). Each site's cell lists the facets its polar point lies on, and
        // out-of-range indices are ignored.
        d->vertex.push_back(Tscale(n, -1.0 / offset));
        for (int32_t p : through[f])
            if (p >= 0 && size_t(p) < pts.size()) d->cell[size_t(p)].push_back(int32_t(f));
    }
    // Facets that qhull keeps apart though their planes all but coincide
    // give vertices closer than single precision tells apart: one vertex
    // stands for each such cluster, the first of it.
    std::vector<size_t> order(d->vertex.size()), root(d->vertex.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = root[i] = i;
    // Sorting by x lets the inner loop stop once x alone differs by the join distance.
    std::sort(order.begin(), order.end(), [d](size_t a, size_t b) { return d->vertex[a].x < d->vertex[b].x; });
    // Path halving keeps the chains short.
    auto find = [&root](size_t i) {
        while (root[i] != i) i = root[i] = root[root[i]];
        return i;
    };
    for (size_t i = 0; i < order.size(); ++i)
        for (size_t j = i + 1; j < order.size() && d->vertex[order[j]].x - d->vertex[order[i]].x < kDiagramVertexJoin; ++j)
            if (Tdistance(d->vertex[order[i]], d->vertex[order[j]]) < kDiagramVertexJoin) {
                const size_t a = find(order[i]), b = find(order[j]);
                // Joining under the smaller index makes each cluster's root its lowest-numbered
                // vertex.
                root[std::max(a, b)] = std::min(a, b);
            }
    // Cells now name root vertices, so one vertex may appear more than once in a cell; the sort
    // below drops the repeats.
    for (std::vector<int32_t>& cell : d->cell)
        for (int32_t& k : cell) k = int32_t(find(size_t(k)));
    // Round each site in its tangent plane, where its cell is convex about
    // it: counter-clockwise seen from outside.
    for (size_t i = 0; i < pts.size(); ++i) {
        const triplex a = d->site[i]->point, n = UnitOrZ(a), u = Perpendicular(n), v = Tcross_product(n, u);
        std::vector<std::pair<double, int32_t>> keyed;
        for (int32_t k : d->cell[i]) {
            const triplex r = Tsub(d->vertex[size_t(k)], a);
            // Angles about the site in a frame with v = n×u increase counter-clockwise seen from
            // outside, so the ascending sort gives that order.
            keyed.emplace_back(std::atan2(Tdot_product(r, v), Tdot_product(r, u)), k);
        }
        std::sort(keyed.begin(), keyed.end());
        std::vector<int32_t>& cell = d->cell[i];
        cell.clear();
        // A root seen twice keeps only its first place in angle order.
        for (const auto& [angle, k] : keyed)
            if (std::find(cell.begin(), cell.end(), k) == cell.end()) cell.push_back(k);
    }
    return true;
}

std::vector<triplex> DiagramCellOf(const VoronoiDiagram* d, const HALFSPACE* site, triplex start) {
    std::vector<triplex> ring;
    const auto at = std::find(d->site.begin(), d->site.end(), site);
    if (at == d->site.end()) return ring;
    const std::vector<int32_t>& cell = d->cell[size_t(at - d->site.begin())];
    size_t first = 0;
    // A site absent from the diagram gives an empty ring. Otherwise the ring starts at the cell
    // vertex nearest start, so it begins where the cut ring began.
    for (size_t k = 1; k < cell.size(); ++k)
        if (Tdistance(d->vertex[size_t(cell[k])], start) < Tdistance(d->vertex[size_t(cell[first])], start)) first = k;
    for (size_t k = 0; k < cell.size(); ++k) ring.push_back(d->vertex[size_t(cell[(first + k) % cell.size()])]);
    return ring;
}

triplex SnapVoronoiCorner(const VoronoiDiagram* d, triplex c, double reach) {
    // Only a vertex closer than reach replaces c; if there is none, c comes back unchanged.
    double best = reach;
    triplex at = c;
    for (const triplex& v : d->vertex)
        if (const double e = Tdistance(v, c); e < best) {
            best = e;
            at = v;
        }
    return at;
}

int64_t MergeListAIntoListB_killing_redundant_points(HALFSPACE* a, HALFSPACE* b, double distance) {
    int64_t copied = 0;
    for (HALFSPACE* n = a->head->next; n != a->head; n = n->next) {
        const double p[3] = {n->point.x, n->point.y, n->point.z};
        // Each point goes to the end of b, before b's head, and its first user word records
        // whether a node came back.
        HALFSPACE* c = AddPointToList_while_killing_redundancies(p, b->head->prev, n->id, distance);
        n->userWords[0] = c ? 1 : 0;
        if (c) ++copied;
    }
    return copied;
}

void process_one_vsite(HALFSPACE* site, int64_t order, polyhedron* poly, int64_t mergeFlag,
                       VoronoiHandlingOptions* o, HALFSPACE* sites, HALFSPACE* mergeList) {
    if (site->userLinks[0]) ++o->counters.faces_helped_by_hints;
    // With far-site numbering, a site's id becomes the order in which it was processed, starting
    // at 1.
    if (o->siteNumbering == kSliceFarSites) site->id = order;
    HALFSPACE face;
    InitEmptyList(&face);
    Build_one_vface_driver(site, sites, &face, o);
    // The corners, in their order round the cell (counter-clockwise seen
    // from outside): the diagram's own, from the corner the cut began at;
    // else the cut's, each moved onto the diagram's vertex it stands for.
    bool unbounded = false;
    // A corner farther than 1000 times the site's distance from the origin marks a cell bounded
    // only by the huge square, not by sites.
    const double far = 1000.0 * std::sqrt(Tdot_product(site->point, site->point));
    std::vector<triplex> ring;
    for (HALFSPACE* n = face.next; n != &face; n = n->next) {
        unbounded = unbounded || std::sqrt(Tdot_product(n->point, n->point)) > far;
        const triplex c = o->diagram ? SnapVoronoiCorner(o->diagram, n->point, 1e-3) : n->point;
        // Snapping can bring two corners onto one vertex. Exact repeats of the previous corner are
        // dropped, and after the loop so are repeats of the first at the end.
        if (ring.empty() || Tdistance(ring.back(), c) > 0.0) ring.push_back(c);
    }
    while (ring.size() > 1 && Tdistance(ring.front(), ring.back()) == 0.0) ring.pop_back();
    bool exact = false;
    if (o->diagram && !ring.empty() && !unbounded) {
        // The diagram's ring starts at the vertex nearest the cut's first corner, and it replaces
        // the cut ring only if it has at least three corners.
        std::vector<triplex> cell = DiagramCellOf(o->diagram, site, face.next->point);
        if (cell.size() >= 3) {
            ring.swap(cell);
            exact = true;
        }
    }
    // In merge mode the cut corners, not the snapped or exact ring, go to the merge list, and no
    // face or status is written.
    if (mergeFlag && mergeList) {
        MergeListAIntoListB_killing_redundant_points(&face, mergeList, o->mergeDistance);
    } else if (ListIsEmpty(&face)) {
        poly->status = kPolyStatusEmptyCell;
    } else if (unbounded) {
        poly->status = kPolyStatusUnboundedCell;
    } else {
        // squash moves each corner that fraction of the way toward the unit sphere: 0.5 takes a
        // corner at distance 2 to distance 1.5.
        if (o->squash > 0.0)
            for (triplex& c : ring) c = Tadd(c, Tscale(Tsub(UnitOrZ(c), c), o->squash));
        WriteOrderedRing(ring, site, poly, o, exact);
    }
    DisposeListExceptForHead(&face);
    // The site is marked finished even when no face came out, so the driving loop moves on.
    site->userFlag = 1;
}

void make_poly_from_voronoi_sites(polyhedron* poly, int64_t mergeFlag, VoronoiHandlingOptions* o, HALFSPACE* sites,
                                  HALFSPACE* mergeList) {
    BuildTangentPlanes(sites);
    VoronoiDiagram diagram;
    const VoronoiDiagram* before = o->diagram;
    // The diagram lives in this call's frame. o->diagram points at it only during the loop, and
    // the earlier value is put back afterwards, so o never keeps its address.
    if (BuildVoronoiDiagram(sites, &diagram)) o->diagram = &diagram;
    for (int64_t order = 1;; ++order) {
        // Each pass finishes one site, so the loop ends once every site is finished; order counts
        // 1, 2, 3 and so on.
        HALFSPACE* site = GetMostNeighborlyUnfinishedVSite(sites);
        if (!site) break;
        process_one_vsite(site, order, poly, mergeFlag, o, sites, mergeList);
    }
    o->diagram = before;
}
