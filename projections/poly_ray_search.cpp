/*
 * Finds which net triangle of a polyhedron a ray from the origin passes through, and where the ray
 * meets that triangle's plane. IntersectRayWithPoly_core first tries up to three triangles held in
 * the hint's recent3D. It then scans every usable non-tab triangle with the signed edge tests of
 * Tests, keeping the one the ray misses by least. If no triangle contains the ray, that nearest
 * one is accepted when its miss is within kEdgeRaySlack. A hit is written into the render hint and
 * handed to AddTriangleFindingHint, the hint's counters tally tries, hits and misses, and
 * Barycentrics gives the weights that place lastPoint.
 */
#include "projections/poly_ray_search.h"

#include <cmath>
#include <limits>

#include "polyhedra/polyhedron.h"
#include "records/renderhinttype.h"

namespace {

inline double Dot(const double r[3], triplex v) { return r[0] * v.x + r[1] * v.y + r[2] * v.z; }

inline triplex Cross(triplex a, triplex b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline double Dot3(triplex a, triplex b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

inline double Length(triplex v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The three edge tests s * ray . (a x b), s * ray . (b x c), s * ray . (c x a)
// with s the sign of the triangle's volume: all >= 0 on the triangle. A
// swapped edge gives exactly the negated cross product, so the two triangles
// of a shared edge never both reject a ray along it.
struct EdgeTests {
    // The edge cross products a x b, b x c and c x a in that order; t[k] is the test against n[k].
    triplex n[3];
    double t[3];
    double sign;
};

// A triangle seen edge-on from the centre (its corners in line, or its plane
// through the centre) covers a cone thinner than the edge slack: its
// neighbours take those rays, and its weights would be noise.
constexpr double kFlatVolume = 1e-7;  // of |a| |b| |c|

bool Tests(triplex a, triplex b, triplex c, const double ray[3], EdgeTests* e) {
    e->n[0] = Cross(a, b);
    e->n[1] = Cross(b, c);
    e->n[2] = Cross(c, a);
    // a . (b x c), six times the signed volume of the tetrahedron the triangle forms with the
    // origin.
    const double volume = a.x * e->n[1].x + a.y * e->n[1].y + a.z * e->n[1].z;
    const double scale = Dot3(a, a) * Dot3(b, b) * Dot3(c, c) * (kFlatVolume * kFlatVolume);
    // Rejects |volume| <= 1e-7 |a| |b| |c| without taking square roots; unit vectors along the
    // three axes give volume 1 and pass. A NaN volume also fails.
    if (!(volume * volume > scale)) return false;
    e->sign = volume > 0.0 ? 1.0 : -1.0;
    // For a ray alpha a + beta b + gamma c, the tests come out as gamma |V|, alpha |V| and beta
    // |V|. All three are >= 0 exactly when the ray points through the triangle, and all are
    // negative when it points away.
    for (int k = 0; k < 3; ++k) e->t[k] = e->sign * Dot(ray, e->n[k]);
    return true;
}

const PolyNetTriangle* Usable(const polyhedron* poly, int64_t t) {
    // t is bounded by both the triangle count and kMaxNetTriangles, and tab triangles are never
    // hits.
    if (t < 0 || t >= poly->netTriangleCount || t >= kMaxNetTriangles) return nullptr;
    const PolyNetTriangle& tri = poly->netTriangle[t];
    return tri.isTab ? nullptr : &tri;
}

// Clears outside and fills the face fields. The triangle is also handed to AddTriangleFindingHint
// with recent3D, the list whose triangles the next search tries first.
void RecordHit(int64_t t, const polyhedron* poly, renderhinttype* hint, unsigned char* outside) {
    *outside = 0;
    hint->faceFound = 1;
    hint->onTab = 0;
    hint->triangle = t;
    hint->hitFace = poly->netTriangle[t].netFace;
    AddTriangleFindingHint(&hint->recent3D, t);
}

// Weights of the ray's point on the triangle's plane: the edge tests over
// their sum (the same numbers a Moller-Trumbore test gives), clamped onto the
// triangle for a ray taken by the slack.
void Barycentrics(const PolyNetTriangle& tri, const double ray[3], double b[3]) {
    EdgeTests e;
    // A flat triangle yields no weights, so all of the weight goes to its first corner.
    if (!Tests(tri.cornerPoint[0], tri.cornerPoint[1], tri.cornerPoint[2], ray, &e)) {
        b[0] = 1.0;
        b[1] = b[2] = 0.0;
        return;
    }
    // Weight of corner a is the test of the opposite edge b c, and so on.
    double w[3] = {std::fmax(e.t[1], 0.0), std::fmax(e.t[2], 0.0), std::fmax(e.t[0], 0.0)};
    const double sum = w[0] + w[1] + w[2];
    if (!(sum > 0.0)) {
        b[0] = 1.0;
        b[1] = b[2] = 0.0;
        return;
    }
    // Dividing by the sum puts the point on the triangle's plane: (alpha a + beta b + gamma c) /
    // (alpha + beta + gamma) has weights summing to 1.
    for (int k = 0; k < 3; ++k) b[k] = w[k] / sum;
}

}  // namespace

int intersect_triangle2(const double o[3], const double d[3], const double v0[3], const double v1[3],
                        const double v2[3], double* t, double* u, double* v) {
    // The determinant bound is absolute, so how near edge-on a triangle must be to be rejected
    // depends on its size.
    constexpr double kEpsilon = 1e-6;
    const double e1[3] = {v1[0] - v0[0], v1[1] - v0[1], v1[2] - v0[2]};
    const double e2[3] = {v2[0] - v0[0], v2[1] - v0[1], v2[2] - v0[2]};
    const double p[3] = {d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - d[0] * e2[2], d[0] * e2[1] - d[1] * e2[0]};
    const double det = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2];
    // A determinant near 0 means the ray is parallel to the triangle's plane or the triangle is
    // degenerate.
    if (det > -kEpsilon && det < kEpsilon) return 0;
    const double inv = 1.0 / det;
    const double s[3] = {o[0] - v0[0], o[1] - v0[1], o[2] - v0[2]};
    *u = (s[0] * p[0] + s[1] * p[1] + s[2] * p[2]) * inv;
    // An out-of-range u returns 0 with *u already written, and the same holds for *v below; *t is
    // written only on success.
    if (*u < 0.0 || *u > 1.0) return 0;
    const double q[3] = {s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2], s[0] * e1[1] - s[1] * e1[0]};
    *v = (d[0] * q[0] + d[1] * q[1] + d[2] * q[2]) * inv;
    if (*v < 0.0 || *u + *v > 1.0) return 0;
    *t = (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) * inv;
    // t is not checked for sign, so a crossing behind o, with t < 0, still returns 1.
    return 1;
}

triplex Convert_2D_face_and_dex_to_3D_vector(const polyhedron* poly, int64_t face, int64_t dex) {
    // A null poly or a bad face, corner or vertex index gives the zero vector, the same result a
    // vertex at the origin gives.
    if (!poly || face < 0 || face >= poly->netFaceCount) return {0.0, 0.0, 0.0};
    const PolyNetFace& f = poly->netFace[face];
    if (dex < 0 || dex >= f.count) return {0.0, 0.0, 0.0};
    const int64_t k = f.vertex[dex];
    if (k < 0 || k >= poly->netVertexCount) return {0.0, 0.0, 0.0};
    const PolyNetVertex& n = poly->netVertex[k];
    return {double(n.X), double(n.Y), double(n.Z)};
}

float VolumeF(triplex a, triplex b, triplex c) {
    const triplex n = Cross(b, c);
    // a = (1, 0, 0), b = (0, 1, 0), c = (0, 0, 1) gives 1, and swapping any two corners negates
    // it.
    return float(a.x * n.x + a.y * n.y + a.z * n.z);
}

int DoesIntersect(triplex a, triplex b, triplex c, const double ray[3], double* worst) {
    EdgeTests e;
    if (!Tests(a, b, c, ray, &e)) {
        if (worst) *worst = -std::numeric_limits<double>::infinity();
        return 0;
    }
    // A strict hit leaves *worst unwritten; callers read it only after a 0.
    if (e.t[0] >= 0.0 && e.t[1] >= 0.0 && e.t[2] >= 0.0) return 1;
    if (worst) {
        // Each test over |n_k| |ray| is the sine of the angle between the ray and the plane
        // through the origin and that edge, negative outside. worst is the least of the three. A
        // flat triangle, a zero edge or a NaN gives minus infinity, so it never becomes the
        // nearest.
        const double r = std::sqrt(ray[0] * ray[0] + ray[1] * ray[1] + ray[2] * ray[2]);
        double least = std::numeric_limits<double>::infinity();
        for (int k = 0; k < 3; ++k) {
            const double n = Length(e.n[k]) * r;
            const double s = n > 0.0 ? e.t[k] / n : -std::numeric_limits<double>::infinity();
            if (s < least) least = s;
        }
        *worst = std::isnan(least) ? -std::numeric_limits<double>::infinity() : least;
    }
    return 0;
}

int RayFromOriginIntersectsTriangle_using_buffer(const polyhedron* poly, int64_t t, const double ray[3],
                                                 double* worst) {
    // t is not range-checked here; each call in this file follows a Usable check.
    const PolyNetTriangle& tri = poly->netTriangle[t];
    return DoesIntersect(tri.cornerPoint[0], tri.cornerPoint[1], tri.cornerPoint[2], ray, worst);
}

int AttemptTriangle3D(int64_t t, const polyhedron* poly, renderhinttype* hint, unsigned char* outside,
                      const double ray[3]) {
    // Only a strict hit counts here; the slack applies only after the full scan.
    if (!Usable(poly, t)) return 0;
    if (!RayFromOriginIntersectsTriangle_using_buffer(poly, t, ray, nullptr)) return 0;
    RecordHit(t, poly, hint, outside);
    return 1;
}

int64_t IntersectRayWithPoly_core(const double ray[3], const polyhedron* poly, unsigned char* outside,
                                  renderhinttype* hint, double b[3]) {
    // Resets every hint output and sets outside first, so each early return leaves a clean miss
    // with lastPoint at (1, 0, 0).
    hint->faceFound = 0;
    hint->onTab = 0;
    hint->triangle = -1;
    hint->hitFace = -1;
    *outside = 1;
    hint->lastPoint[0] = 1.0;
    hint->lastPoint[1] = hint->lastPoint[2] = 0.0;
    hint->hitTabFragment = -1;
    hint->tabOwner = -1;
    hint->tabGlue = -1;
    RaySearchCounts& counts = hint->raySearch;
    // The sum is non-finite if any component is NaN or infinite, and also when finite components
    // overflow as they are added.
    if (!poly || poly->netTriangleCount <= 0 || !std::isfinite(ray[0] + ray[1] + ray[2])) {
        ++counts.misses;
        hint->recent3D.missed = 1;
        return -1;
    }

    int64_t tries = 0;
    int64_t found = -1;
    // RecordHit passes recent3D to AddTriangleFindingHint during the search, so the list is read
    // once up front.
    const int64_t recent[3] = {hint->recent3D.triangles[0], hint->recent3D.triangles[1],
                               hint->recent3D.triangles[2]};
    // Negative entries are skipped, and each entry tried counts as one try.
    for (int64_t r : recent) {
        if (r < 0) continue;
        ++tries;
        if (AttemptTriangle3D(r, poly, hint, outside, ray)) {
            found = r;
            break;
        }
    }
    int64_t nearest = -1;
    double nearestWorst = -std::numeric_limits<double>::infinity();
    if (found < 0) {
        // Takes the first containing triangle in index order, not the nearest; recent triangles
        // are skipped because they already failed.
        for (int64_t t = 0; t < poly->netTriangleCount && t < kMaxNetTriangles; ++t) {
            if (t == recent[0] || t == recent[1] || t == recent[2] || !Usable(poly, t)) continue;
            ++tries;
            double worst;
            if (RayFromOriginIntersectsTriangle_using_buffer(poly, t, ray, &worst)) {
                RecordHit(t, poly, hint, outside);
                found = t;
                break;
            }
            // Keeps the triangle with the largest worst, the smallest miss across its worst edge;
            // ties keep the earlier index.
            if (worst > nearestWorst) {
                nearestWorst = worst;
                nearest = t;
            }
        }
        if (found < 0) {
            ++counts.walksRunOff;
            // The recent triangles were not measured: measure them now.
            for (int64_t r : recent) {
                double worst;
                if (!Usable(poly, r)) continue;
                // These already failed the strict test, so the return is ignored and worst is
                // always written.
                RayFromOriginIntersectsTriangle_using_buffer(poly, r, ray, &worst);
                if (worst > nearestWorst) {
                    nearestWorst = worst;
                    nearest = r;
                }
            }
            // A ray outside every triangle is still given to the nearest one when it misses by no
            // more than kEdgeRaySlack in the sine measure of DoesIntersect.
            if (nearest >= 0 && nearestWorst >= -kEdgeRaySlack) {
                RecordHit(nearest, poly, hint, outside);
                found = nearest;
            }
        }
    }
    // Tries are added to the tally for the outcome they led to.
    if (found < 0) {
        counts.triesOnMisses += tries;
        ++counts.misses;
        hint->recent3D.missed = 1;
        return -1;
    }
    counts.triesOnHits += tries;
    ++counts.hits;
    double w[3];
    const PolyNetTriangle& tri = poly->netTriangle[found];
    // lastPoint is the corners weighted by these clamped barycentrics.
    Barycentrics(tri, ray, w);
    const triplex* c = tri.cornerPoint;
    hint->lastPoint[0] = w[0] * c[0].x + w[1] * c[1].x + w[2] * c[2].x;
    hint->lastPoint[1] = w[0] * c[0].y + w[1] * c[1].y + w[2] * c[2].y;
    hint->lastPoint[2] = w[0] * c[0].z + w[1] * c[1].z + w[2] * c[2].z;
    // b is optional and is written only on a hit.
    if (b)
        for (int k = 0; k < 3; ++k) b[k] = w[k];
    return found;
}

int64_t IntersectRayWithPoly(const double ray[3], const polyhedron* poly, unsigned char* outside,
                             renderhinttype* hint) {
    return IntersectRayWithPoly_core(ray, poly, outside, hint, nullptr);
}

int64_t IntersectRayWithPoly_ReturningBarycentrics(const double ray[3], const polyhedron* poly,
                                                   unsigned char* outside, renderhinttype* hint, double* b0,
                                                   double* b1, double* b2) {
    // Preset, since a miss leaves b unwritten and then reports (1, 0, 0).
    double b[3] = {1.0, 0.0, 0.0};
    const int64_t t = IntersectRayWithPoly_core(ray, poly, outside, hint, b);
    *b0 = b[0];
    *b1 = b[1];
    *b2 = b[2];
    return t;
}
