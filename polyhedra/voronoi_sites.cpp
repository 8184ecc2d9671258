/*
 * Places site points on or near the unit sphere for the Voronoi solids, then reshapes them. Each
 * pattern builder fills the site list and sets the option bytes its pattern depends on (shave,
 * site numbering, second flag), sometimes tagging sites with group marks. Truchet arcs go through
 * ArcStep, which finds or adds each step's site and, when the options hold an arc list, records
 * consecutive sites as slicing records. The modifiers move every site, mirror sites into wedges,
 * or merge near ones; MergeNearSites moves slicing-arc ends along with merged sites, and
 * BuildTangentPlanes rebuilds each site's plane after the points have moved.
 */
#include "polyhedra/voronoi_sites.h"

#include <cmath>
#include <vector>

#include "common/disc_moves.h"
#include "common/geometry.h"
#include "common/halfspace.h"
#include "common/rays.h"
#include "polyhedra/face_geometry.h"
#include "polyhedra/slicing_modes.h"

namespace {

constexpr double kPi = 3.141592653589793;

// The site within the merge distance of p, or a new one after the head
// (null when the heap refuses it).
HALFSPACE* AddOrFindSite(HALFSPACE* sites, triplex p, int64_t id, double distance, bool* added) {
    *added = false;
    // Squared distances are compared, so no square root is needed; the test is strict, so a site
    // exactly at the distance counts as a new one.
    const double d2 = distance * distance;
    for (HALFSPACE* s = sites->head->next; s != sites->head; s = s->next) {
        const triplex d = Tsub(s->point, p);
        if (Tdot_product(d, d) < d2) return s;
    }
    // A distance of 0.0 means AddSiteToList refuses nothing for nearness, so null here only means
    // the heap refused the node.
    HALFSPACE* n = AddSiteToList(sites, p, id, 0.0);
    *added = n != nullptr;
    return n;
}

// One step of an arc: the site (or the near one) and its slicing record
// against the previous step's.
void ArcStep(HALFSPACE* sites, VoronoiHandlingOptions* o, triplex p, int64_t id, int64_t i, int64_t n,
             triplex* previous, bool* hasPrevious, bool endsOnly = false) {
    bool added;
    // A step landing near an existing site reuses that site, so arcs that touch share a site and
    // their records meet at its exact point.
    HALFSPACE* s = AddOrFindSite(sites, p, id, o->mergeDistance, &added);
    // When no site is found or made, the chain is cut, and the next step records nothing against
    // an older point.
    if (!s) {
        *hasPrevious = false;
        return;
    }
    // A record needs a previous step, so step 0 records nothing and step 1 is the first. With
    // endsOnly, only the first and last segments are recorded. The middle flag goes to step n/2:
    // for n = 8 that is step 4; for n = 1 it is step 0, which never records.
    if (o->slicingArcs && *hasPrevious && (!endsOnly || i == 1 || i == n))
        StartOrExtendSlicingArc(o->slicingArcs, *previous, s->point, i == 1, i == n, i == n / 2);
    *previous = s->point;
    *hasPrevious = true;
}

HALFSPACE* AddSite(HALFSPACE* sites, const VoronoiHandlingOptions* o, triplex p, int64_t id, int16_t group = -1) {
    // This uses the merge distance, so a point near a listed site is refused and gets no group
    // mark.
    HALFSPACE* n = AddSiteToList(sites, p, id, o->mergeDistance);
    if (n) n->userTag = group;
    return n;
}

}  // namespace

// The zero vector maps to +z rather than being divided by zero, so every caller gets a unit vector
// back.
triplex UnitOrUp(triplex p) {
    const double m = std::sqrt(Tdot_product(p, p));
    return m > 0.0 ? Tscale(p, 1.0 / m) : triplex{0.0, 0.0, 1.0};
}

void Build_voronoi_sites_rind(HALFSPACE* sites, VoronoiHandlingOptions* o, double t, double s) {
    o->secondFlag = 1;
    o->siteNumbering = kSliceBySiteLabels;
    // This gives one site per loop pass while i < 70·t: t = 1 gives 70 sites and t = 0.5 gives 35.
    const double count = 70.0 * t;
    if (count <= 0.0) return;
    const float e = float(-std::log(s) * 1.442695);
    for (int64_t i = 0; double(i) < count; ++i) {
        // u runs from 0 to 1, and y from sin(π/2) = 1 down to -1, so the sites run pole to pole.
        // Meanwhile the angle turns t times round the y axis, which makes a spiral.
        double u = double(i) / (count - 1.0);
        if (s != 0.5 && u != 0.0) u = double(std::pow(float(u), e));
        const double y = std::sin((u - 0.5) * -kPi);
        const double r = std::sqrt(std::max(0.0, 1.0 - y * y));
        const float a = float((u * t - 0.5) * 2.0 * kPi);
        // Groups go in blocks of 14 steps: i = 0..13 is group 1 and i = 14..27 is group 2.
        AddSite(sites, o, triplex{r * double(std::sin(a)), y, r * double(std::cos(a))}, i, int16_t(i / 14 + 1));
    }
}

void Build_voronoi_sites_baseball(HALFSPACE* sites, VoronoiHandlingOptions* o) {
    o->shave = 1;
    o->siteNumbering = kSliceBySiteLabels;
    // Each step adds four sites. Two share height y, with ids 1; the other two sit at the mirrored
    // height y2 = -y, with ids 3. u only reaches 0.75, so y runs from 1 down to sin(-π/4).
    for (int i = 0; i < 40; ++i) {
        const double u = double(i) / 39.0 * 0.75;
        const double y = std::sin((u - 0.5) * -kPi), r = std::sqrt(std::max(0.0, 1.0 - y * y));
        const double y2 = std::sin((0.5 - u) * -kPi), r2 = std::sqrt(std::max(0.0, 1.0 - y2 * y2));
        AddSite(sites, o, triplex{r * 8.742277657347586e-8, y, -r}, 1);
        AddSite(sites, o, triplex{r * 0.0, y, r}, 1);
        AddSite(sites, o, triplex{-r2, y2, r2 * -4.371138828673793e-8}, 3);
        AddSite(sites, o, triplex{r2, y2, r2 * -4.371138828673793e-8}, 3);
    }
}

void crap_Build_voronoi_sites_globegores(HALFSPACE* sites, VoronoiHandlingOptions* o, int64_t R, int64_t C,
                                         int64_t K, double w, double m, double s) {
    o->shave = 1;
    o->siteNumbering = kSliceBySiteLabels;
    // The pole site is added before the row checks, so it is present even when R < 3 or C < 1 adds
    // nothing else.
    AddSite(sites, o, triplex{0.0, 1.0, -0.0}, kSiteMustJoin);
    if (R < 3 || C < 1) return;
    const float e = float(-std::log(s) * 1.442695);
    for (int64_t k = 1; k <= R - 2; ++k) {
        const double u = double(std::pow(float(double(k) / double(R)), e));
        for (int64_t j = 0; j < C; ++j) {
            // The u·w term shifts each row's longitude with its height, so the gores twist as they
            // go down.
            const double lambda = double(j) / double(C) + u * w;
            const double y = std::sin((u - 0.5) * -kPi), r = std::sqrt(std::max(0.0, 1.0 - y * y));
            const float a = float((lambda + 0.1 + 0.1 - 0.5) * 2.0 * kPi);
            double p[3] = {r * double(std::sin(a)), y, r * double(std::cos(a))};
            automorphicDisk_prettily_on_sphere(p, m);
            // The first K rows are still computed and warped but add no site, which leaves that
            // band to the pole site.
            if (k <= K) continue;
            // The group mark is the net fragment the gore grows as; those
            // count from 1, so the first gore is group 1, not 0 (which no
            // fragment would take, leaving that gore out of the net).
            AddSite(sites, o, triplex{p[0], p[1], p[2]}, 2 * j, int16_t(j + 1));
        }
    }
}

void Build_voronoi_sites_curvycube(HALFSPACE* sites, VoronoiHandlingOptions* o) {
    o->siteNumbering = kSliceBySiteLabels;
    static const triplex kCentre[6] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, -1}, {0, -1, 0}};
    static const triplex kMid[6] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
    for (int i = 0; i < 20; ++i) {
        const double t = double(i) / 19.0;
        for (int f = 0; f < 6; ++f) {
            // Each face gets an arc of sites through its centre, running ±t along kMid up to 45°
            // either side. At t = 0 both calls give the centre, and the second is refused whenever
            // the merge distance is above zero.
            AddSite(sites, o, UnitOrUp(Tadd(kCentre[f], Tscale(kMid[f], t))), 5 * f);
            AddSite(sites, o, UnitOrUp(Tsub(kCentre[f], Tscale(kMid[f], t))), 5 * f);
        }
    }
}

void BuildTruchetArc_in_spaaace(triplex a, triplex b, HALFSPACE* sites, VoronoiHandlingOptions* o, int64_t n,
                                int64_t id) {
    if (n < 0) return;
    triplex previous{};
    bool hasPrevious = false;
    for (int64_t i = 0; i <= n; ++i) {
        // This walks the chord from a to b in n equal steps and projects each step onto the
        // sphere. With n = 0 there is one site at a and no record. Antipodal ends put a zero
        // midpoint through UnitOrUp, which sends it to +z.
        const double t = n > 0 ? double(i) / double(n) : 0.0;
        ArcStep(sites, o, UnitOrUp(Tadd(a, Tscale(Tsub(b, a), t))), id, i, n, &previous, &hasPrevious);
    }
}

void BuildTruchetArc_on_polyhedron(triplex X, triplex O, triplex S, float offset, float divisor, HALFSPACE* sites,
                                   VoronoiHandlingOptions* o, int64_t n, int64_t id) {
    if (n < 0 || divisor == 0.0f) return;
    const triplex u = UnitOrUp(Tsub(X, O));
    triplex previous{};
    bool hasPrevious = false;
    for (int64_t i = 0; i <= n; ++i) {
        const double step = n > 0 ? double(i) / double(n) : 0.0;
        // The arc sweeps 1/divisor of a turn of S about the axis through O toward X, starting
        // offset/divisor of a turn in. For example, offset 2 and divisor 3 give φ from 4π/3 to 2π.
        const double phi = (2.0 * kPi / double(divisor)) * (step + double(offset));
        ArcStep(sites, o, UnitOrUp(SpinPointAroundAxis(O, u, phi, S)), id, i, n, &previous, &hasPrevious);
    }
}

void BuildTruchetArc_olden(triplex P, triplex Q, HALFSPACE* sites, VoronoiHandlingOptions* o, int64_t n, int64_t id,
                           int flip, int sign) {
    if (n < 0) return;
    const triplex V = flip ? Q : P;
    const triplex D = UnitOrUp(V);
    const triplex M = UnitOrUp(Tscale(Tadd(P, Q), 0.5));
    // flip both picks which end is the pivot V and reverses the turn's direction. The sweep covers
    // a third of a turn.
    const double turn = double(flip ? -sign : sign) * (2.0 * kPi / 3.0);
    triplex previous{};
    bool hasPrevious = false;
    for (int64_t i = 0; i <= n; ++i) {
        const double step = n > 0 ? double(i) / double(n) : 0.0;
        const triplex T = SpinPointAroundAxis(triplex{0, 0, 0}, D, turn * step, Tsub(M, V));
        // Where the line T + tD meets the unit sphere, the farther root. It
        // lies ahead: T·D = M·D - |V| < 0, the corner lying outside the sphere.
        const double ray[6] = {T.x, T.y, T.z, D.x, D.y, D.z};
        const double centre[3] = {0.0, 0.0, 0.0};
        double nearHit[6], farHit[6];
        // A step with no hit is skipped without resetting hasPrevious, so the next record joins
        // across the gap.
        if (!IntersectRayWithQuadricSurface(ray, centre, nearHit, farHit, kQuadricSphere, 1.0)) continue;
        ArcStep(sites, o, UnitOrUp(triplex{farHit[0], farHit[1], farHit[2]}), id, i, n, &previous, &hasPrevious,
                true);
    }
}

namespace {

// The faces a pattern reads: those listed, up to the first with fewer than
// three corners or a corner outside the base's vertices, or else the base's
// own.
PatternFaceList PatternFaces(const polyhedron* base, const PatternFaceList* faces) {
    PatternFaceList out;
    if (!faces) {
        for (int64_t f = 0; f < base->faceCount3D; ++f)
            out.emplace_back(base->face3D[f].vertex, base->face3D[f].vertex + base->face3D[f].count);
        return out;
    }
    // An invalid face ends the list rather than being skipped. For faces {0,1,2}, {3,4}, {5,6,7},
    // only the first is read.
    for (const std::vector<int64_t>& face : *faces) {
        if (face.size() < 3) break;
        for (int64_t v : face)
            if (v < 0 || v >= base->vertexCount3D) return out;
        out.push_back(face);
    }
    return out;
}

}  // namespace

void Build_voronoi_sites_truchet_polyhedron(HALFSPACE* sites, VoronoiHandlingOptions* o, int64_t n,
                                            const polyhedron* base, const PatternFaceList* faces) {
    if (!base || base->faceCount3D < 1) return;
    const uint64_t seed = uint64_t(o->patternCode);
    const PatternFaceList read = PatternFaces(base, faces);
    if (read.empty()) return;
    // k is the first face's corner count, so each arc's bit index is (f·k + j) mod 32. On a cube
    // (k = 4), face 2 corner 1 uses bit 9, and face 8 wraps back to bit 0.
    const int64_t k = int64_t(read[0].size());
    for (int64_t f = 0; f < int64_t(read.size()); ++f) {
        const std::vector<int64_t>& face = read[size_t(f)];
        const int64_t m = int64_t(face.size());
        triplex G{0, 0, 0};
        for (int64_t c = 0; c < m; ++c) G = Tadd(G, base->coords3D[face[size_t(c)]]);
        G = Tscale(G, 1.0 / double(m));
        // E is the midpoint of the face's first edge. Turning it about the centroid's axis by j/m
        // of a turn brings it near each following edge's midpoint.
        const triplex E = Tscale(Tadd(base->coords3D[face[0]], base->coords3D[face[1]]), 0.5);
        for (int64_t j = 0; j < m; ++j) {
            if ((seed >> uint64_t((f * k + j) % 32)) & 1u) continue;
            BuildTruchetArc_on_polyhedron(G, triplex{0, 0, 0}, E, float(j), float(m), sites, o, n, 5 * f + j);
        }
    }
}

void Build_voronoi_sites_truchet_donut_on_cube(HALFSPACE* sites, VoronoiHandlingOptions* o, int64_t n,
                                               const polyhedron* cube, const PatternFaceList* faces) {
    if (!cube) return;
    const uint64_t seed = uint64_t(o->patternCode);
    const PatternFaceList read = PatternFaces(cube, faces);
    for (int64_t f = 0; f < int64_t(read.size()); ++f) {
        const std::vector<int64_t>& face = read[size_t(f)];
        if (face.size() != 4) continue;
        // Each face reads its own four bits at 4f, and faces from 16 on read zero. Bits 0–1 rotate
        // the corner order through r, so bit 1 both rotates the corners and selects the cross.
        const uint64_t b = (4 * f) < 64 ? seed >> uint64_t(4 * f) : 0;
        const int64_t r = int64_t(b % 4);
        triplex c[4];
        for (int q = 0; q < 4; ++q) c[q] = cube->coords3D[face[size_t((r + q) % 4)]];
        const triplex m01 = Tscale(Tadd(c[0], c[1]), 0.5), m12 = Tscale(Tadd(c[1], c[2]), 0.5);
        const triplex m23 = Tscale(Tadd(c[2], c[3]), 0.5), m30 = Tscale(Tadd(c[3], c[0]), 0.5);
        // Bit 1 joins opposite edge midpoints with two straight arcs. Otherwise bit 2 draws a
        // third-turn arc about each of corners c[0] and c[2]. With neither bit set, the face gets
        // no arcs.
        if (b & 2) {
            BuildTruchetArc_in_spaaace(m12, m30, sites, o, n, 5 * f + 1);
            BuildTruchetArc_in_spaaace(m01, m23, sites, o, n, 5 * f + 1);
        } else if (b & 4) {
            BuildTruchetArc_on_polyhedron(c[0], triplex{0, 0, 0}, m01, 2.0f, 3.0f, sites, o, n, 5 * f + 1);
            BuildTruchetArc_on_polyhedron(c[2], triplex{0, 0, 0}, m23, 2.0f, 3.0f, sites, o, n, 5 * f + 1);
        }
    }
}

void Build_voronoi_sites_truchet_cube(HALFSPACE* sites, VoronoiHandlingOptions* o, int64_t n) {
    static const triplex kNormal[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    static const int kSign[6] = {-1, 1, -1, 1, -1, 1};
    const uint64_t pattern = uint64_t(o->patternCode);
    for (int f = 0; f < 6; ++f) {
        const double a = kNormal[f].x, b = kNormal[f].y, c = kNormal[f].z;
        // For face 0, normal (1,0,0), these give P1 = (1,1,1), P3 = (1,-1,1), P2 = (1,-1,-1) and
        // P4 = (1,1,-1). So each arc joins two adjacent corners of that face.
        const triplex P1{a + b + c, a + b + c, a + b + c};
        const triplex P2{a - b - c, b - c - a, c - a - b};
        const triplex P3{a + b - c, b + c - a, a + c - b};
        const triplex P4{a - b + c, a + b - c, b + c - a};
        const int flip = int((pattern >> f) & 1u);
        // Bit 6+f set forces the second arc to flip; clear, it copies the first arc's flip.
        const int flip2 = ((pattern >> (6 + f)) & 1u) ? 1 : flip;
        BuildTruchetArc_olden(P1, P3, sites, o, n, 3 * f, flip, kSign[f]);
        BuildTruchetArc_olden(P2, P4, sites, o, n, 3 * f + 1, flip2, kSign[f]);
    }
}

namespace {

// The sites moved out of the list, in its order; the list is left empty.
std::vector<HALFSPACE> TakeSites(HALFSPACE* sites) {
    std::vector<HALFSPACE> taken;
    // The nodes are copied before the list is disposed; afterwards only each copy's point and id
    // are read.
    for (HALFSPACE* s = sites->head->next; s != sites->head; s = s->next) taken.push_back(*s);
    DisposeListExceptForHead(sites);
    return taken;
}

}  // namespace

void MakeLemonWedges(HALFSPACE* sites, int64_t n, double tolerance) {
    if (n < 2 || ListIsEmpty(sites)) return;
    const std::vector<HALFSPACE> taken = TakeSites(sites);
    const int64_t M = int64_t(taken.size());
    for (const HALFSPACE& s : taken)
        for (int64_t k = 0; k < n; ++k) {
            const triplex p = s.point;
            const double theta = std::atan2(p.x, p.z), rho = std::sqrt(p.x * p.x + p.z * p.z);
            // Each site's angle θ = atan2(x, z) is shifted by π/2 and squeezed into one wedge of
            // 2π/n, then repeated in each of n wedges. Height and distance from the y axis are
            // kept.
            const double t = (theta + kPi / 2) / double(n) + double(k) * 2 * kPi / double(n);
            // Copy ids are spaced by M+3. With 10 sites and n = 3, id 4 becomes 4, 17 and 30.
            // Copies nearer than the tolerance to a listed point are refused.
            AddSiteToList(sites, triplex{rho * std::sin(t), p.y, rho * std::cos(t)}, s.id + k * (M + 3), tolerance);
        }
}

void MakeAntiLemonWedges(HALFSPACE* sites, double tolerance) {
    for (const HALFSPACE& s : TakeSites(sites)) {
        const triplex p = s.point;
        const double theta = std::atan2(p.x, p.z), rho = std::sqrt(p.x * p.x + p.z * p.z);
        // Only sites with θ in [-3π/4, π/4], half a turn, are kept. Doubling their angle spreads
        // them over the full turn, and the rest are dropped.
        if (theta < -3 * kPi / 4 || theta > kPi / 4) continue;
        AddSiteToList(sites, triplex{rho * std::sin(2 * theta), p.y, rho * std::cos(2 * theta)}, s.id, tolerance);
    }
}

void Build_voronoi_sites_from_existing_poly(HALFSPACE* sites, int64_t, const polyhedron* poly) {
    if (!poly || !poly->coords3D) return;
    std::vector<uint8_t> seen(size_t(kMax3DVertices), 0);
    for (int64_t f = 0; f < poly->faceCount3D; ++f)
        for (int64_t k = 0; k < poly->face3D[f].count; ++k) {
            const int64_t v = poly->face3D[f].vertex[k];
            // Each vertex used by any face gives one site, on the sphere, taking the index of the
            // first face that uses it as its id. Indices outside the vertex table are passed over.
            if (v < 0 || v >= kMax3DVertices || seen[size_t(v)]) continue;
            seen[size_t(v)] = 1;
            AddSiteToList(sites, UnitOrUp(poly->coords3D[v]), f, 0.0);
        }
}

// ---- modifiers ----

double NormalizeVpoints(HALFSPACE* sites) {
    for (HALFSPACE* s = sites->head->next; s != sites->head; s = s->next) s->point = UnitOrUp(s->point);
    return 1.0;
}

triplex WarpedVpoint(triplex p, double amount) {
    const triplex q = UnitOrUp(p);
    double w[3] = {q.x, q.y, q.z};
    automorphicDisk_prettily_on_sphere(w, amount);
    return UnitOrUp(triplex{w[0], w[1], w[2]});
}

triplex TwistedVpoint(triplex p, double angle) {
    const triplex q = UnitOrUp(p);
    // The turn about the y axis grows with height: angle/2 at y = 1, none at the equator, and
    // -angle/2 at y = -1.
    const double th = q.y * 0.5 * angle, c = std::cos(th), sn = std::sin(th);
    return UnitOrUp(triplex{q.x * c + q.z * sn, q.y, q.z * c - q.x * sn});
}

triplex ParabolizedVpoint(triplex p, double a, double b) {
    const triplex q = UnitOrUp(p);
    // The south pole, and NaN coordinates, are returned as they are, since the projection below
    // divides by 1 + z.
    if (!(q.z + 1.0 > 0.0)) return q;
    // (X, Y) is the stereographic image from the south pole. The returned point maps back to (X -
    // a, Y - b), so the whole map is a shift of the plane; a = b = 0 returns the unit point
    // itself.
    const double X = q.x / (1.0 + q.z), Y = q.y / (1.0 + q.z);
    const double cr = a - X, ci = b - Y, c2 = cr * cr + ci * ci;
    return Tscale(triplex{-2.0 * cr, -2.0 * ci, 1.0 - c2}, 1.0 / (c2 + 1.0));
}

triplex TumbledVpoint(triplex p) {
    double w[3] = {p.x, p.y, p.z};
    ExtraTumbleForZigzagD(w);
    return UnitOrUp(triplex{w[0], w[1], w[2]});
}

void MaybeWarpVpoints(HALFSPACE* sites, double amount) {
    for (HALFSPACE* s = sites->head->next; s != sites->head; s = s->next) s->point = WarpedVpoint(s->point, amount);
}

void MaybeTwistVpoints(HALFSPACE* sites, double angle) {
    for (HALFSPACE* s = sites->head->next; s != sites->head; s = s->next) s->point = TwistedVpoint(s->point, angle);
}

void MaybeParabolizeVpoints(HALFSPACE* sites, double a, double b) {
    for (HALFSPACE* s = sites->head->next; s != sites->head; s = s->next)
        s->point = ParabolizedVpoint(s->point, a, b);
}

void ExtraTumbleForZigzagD(double* p) {
    // All outputs are computed into locals before p is written, so each formula reads the
    // unchanged inputs. The first pair mixes y with z, the second mixes x with the new y.
    const double y1 = p[1] * 0.7071067811865476 + p[2] * 0.7071067811865475;
    const double z1 = p[2] * 0.7071067811865476 - p[1] * 0.7071067811865475;
    const double x2 = p[0] * 0.8191520442889918 - y1 * 0.5735764363510462;
    const double y2 = p[0] * 0.5735764363510462 + y1 * 0.8191520442889918;
    p[0] = x2;
    p[1] = y2;
    p[2] = z1;
}

double MartianTumble(HALFSPACE* sites) {
    for (HALFSPACE* s = sites->head->next; s != sites->head; s = s->next) s->point = TumbledVpoint(s->point);
    return 1.0;
}

void OffsetPointlist(HALFSPACE* sites, const double* offset) {
    // The offset moves points off the sphere; they stay off until something renormalizes them.
    for (HALFSPACE* s = sites->head->next; s != sites->head; s = s->next)
        s->point = Tadd(s->point, triplex{offset[0], offset[1], offset[2]});
}

void SquashOntoSphere(HALFSPACE* sites, double fraction) {
    for (HALFSPACE* s = sites->head->next; s != sites->head; s = s->next)
        s->point = Tadd(s->point, Tscale(Tsub(UnitOrUp(s->point), s->point), fraction));
}

void BuildTangentPlanes(HALFSPACE* sites) {
    // Needed after any move, so that each site's plane is the tangent plane at its current point.
    for (HALFSPACE* s = sites->head->next; s != sites->head; s = s->next) reset_node(s);
}

int All4IntegersAreAlike(int64_t a, int64_t b, int64_t c, int64_t d) { return a == b && b == c && c == d ? 1 : 0; }

void MoveSlicingArcEnds(SlicingArcList* arcs, triplex from, triplex to) {
    if (!arcs) return;
    for (int64_t r = 0; r < arcs->count; ++r) {
        SlicingRecord& rec = arcs->records[r];
        // An exact match is enough here, because arc ends are copies of site points stored by
        // ArcStep.
        if (rec.a.x == from.x && rec.a.y == from.y && rec.a.z == from.z) rec.a = to;
        if (rec.b.x == from.x && rec.b.y == from.y && rec.b.z == from.z) rec.b = to;
    }
}

void MergeNearSites(HALFSPACE* sites, double distance, SlicingArcList* arcs) {
    const double d2 = distance * distance;
    for (HALFSPACE* s = sites->head->next; s != sites->head; s = s->next) {
        // Only later sites are tested, so the first in list order survives and receives the arcs.
        // Merging does not chain: with points at 0, 0.6d and 1.2d on a line, the middle one joins
        // the first, and the last, 1.2d away, stays.
        for (HALFSPACE* t = s->next; t != sites->head;) {
            // The next node is saved first, because deleting t unlinks it from the list.
            HALFSPACE* following = t->next;
            const triplex d = Tsub(s->point, t->point);
            if (Tdot_product(d, d) < d2) {
                MoveSlicingArcEnds(arcs, t->point, s->point);
                DeleteNodeInList(t);
            }
            t = following;
        }
    }
}
