/*
 * Per-face geometry used by the dual and canonicalisation code. Corners are read straight from the
 * coordinate table once FaceIsReadable has bounded the face and its vertex indices by the store
 * sizes; otherwise the public functions return zeros. The normal is taken at the lexicographically
 * greatest corner, which is never reflex. The convexity labels compare each corner's turn against
 * that normal. Calc3DAngles runs angles, labels, the oriented normal and the face plane, in that
 * order, for every readable face, and Calc2DAnglesAroundFaces measures the net faces' angles and
 * headings.
 */
#include "polyhedra/face_geometry.h"

#include <algorithm>
#include <cmath>

#include "polyhedra/flat_face.h"

namespace {

// Below this sine of the turn, a corner counts as straight for the normal.
constexpr double kStraightSine = 1e-7;

// arccos that gives 0 or pi, not NaN, on a rounding step past +-1.
double SafeAcos(double c) { return std::acos(std::clamp(c, -1.0, 1.0)); }

// No bounds checks: callers pass only faces that FaceIsReadable accepted.
triplex Corner(const polyhedron* poly, const PolyFace3D& F, int64_t k) { return poly->coords3D[F.vertex[k]]; }

bool FaceIsReadable(const polyhedron* poly, int64_t face) {
    // The bounds are the store capacities, not faceCount3D or vertexCount3D.
    if (!poly || !poly->coords3D || face < 0 || face >= kMax3DFaces) return false;
    const PolyFace3D& F = poly->face3D[face];
    if (F.count < 1 || F.count > kMaxFaceVertices) return false;
    for (int64_t k = 0; k < F.count; ++k)
        if (F.vertex[k] < 0 || F.vertex[k] >= kMax3DVertices) return false;
    return true;
}

int64_t NetFaceCount(const polyhedron* poly, int64_t face) {
    // An out-of-range net face counts 0 corners, and StepCorner is given that count.
    return poly && face >= 0 && face < kMaxNetFaces ? poly->netFace[face].count : 0;
}

}  // namespace

int64_t Next2Dvertex(const polyhedron* poly, int64_t face, int64_t corner) {
    return StepCorner(NetFaceCount(poly, face), corner, 1);
}

int64_t Prev2Dvertex(const polyhedron* poly, int64_t face, int64_t corner) {
    return StepCorner(NetFaceCount(poly, face), corner, -1);
}

int64_t Prev3Dvertex(const polyhedron* poly, int64_t face, int64_t corner) {
    const int64_t n = poly && face >= 0 && face < kMax3DFaces ? poly->face3D[face].count : 0;
    return StepCorner(n, corner, -1);
}

triplex edgeVectorStartingAt3DPolyVert(const polyhedron* poly, int64_t face, int64_t corner) {
    if (!FaceIsReadable(poly, face)) return {0, 0, 0};
    const PolyFace3D& F = poly->face3D[face];
    // Both ends go through StepCorner, the start with step 0, so the corner index is read the way
    // the stepping functions read it.
    return Tsub(Corner(poly, F, StepCorner(F.count, corner, 1)), Corner(poly, F, StepCorner(F.count, corner, 0)));
}

void normalizedVectorsFlanking3DVertex(const polyhedron* poly, int64_t face, int64_t corner, triplex* toPrevious,
                                       triplex* toNext) {
    *toPrevious = *toNext = {0, 0, 0};
    if (!FaceIsReadable(poly, face)) return;
    const PolyFace3D& F = poly->face3D[face];
    const int64_t n = F.count, c = StepCorner(n, corner, 0);
    const triplex here = Corner(poly, F, c);
    *toPrevious = Tnormalize(Tsub(Corner(poly, F, (c + n - 1) % n), here));
    *toNext = Tnormalize(Tsub(Corner(poly, F, (c + 1) % n), here));
}

double dot_productAt3DVertex(const polyhedron* poly, int64_t face, int64_t corner) {
    triplex u, w;
    normalizedVectorsFlanking3DVertex(poly, face, corner, &u, &w);
    return Tdot_product(u, w);
}

double InternalAngleAround3DVertex(const polyhedron* poly, int64_t face, int64_t corner) {
    return SafeAcos(dot_productAt3DVertex(poly, face, corner));
}

int64_t extremePointIn3DPolygon(const polyhedron* poly, int64_t face) {
    if (!FaceIsReadable(poly, face)) return 0;
    const PolyFace3D& F = poly->face3D[face];
    // A face of one corner has only corner 0.
    if (F.count < 2) return 0;
    int64_t best = 0;
    for (int64_t k = 1; k < F.count; ++k) {
        const triplex p = Corner(poly, F, k), b = Corner(poly, F, best);
        // Greatest x, with ties broken by y and then z; strict comparisons keep the first of equal
        // points. Example: (1, 0, 0) followed by (1, 2, 0) picks the second.
        if (p.x > b.x || (p.x == b.x && (p.y > b.y || (p.y == b.y && p.z > b.z)))) best = k;
    }
    return best;
}

triplex normalOf3DPolygon(polyhedron* poly, int64_t face) {
    if (!FaceIsReadable(poly, face)) return {0, 0, 0};
    PolyFace3D& F = poly->face3D[face];
    const int64_t c = extremePointIn3DPolygon(poly, face), n = F.count;
    // Cached in the face as a side effect of every normal call.
    F.extremeCorner = c;
    const triplex here = Corner(poly, F, c);
    const triplex toNext = Tsub(Corner(poly, F, (c + 1) % n), here);
    const triplex toPrev = Tsub(Corner(poly, F, (c + n - 1) % n), here);
    // Example: the square (0,0,0), (1,0,0), (1,1,0), (0,1,0) has extreme corner 2, toNext (-1,0,0)
    // and toPrev (0,-1,0), giving (0,0,1), the side from which the square runs counter-clockwise.
    triplex v = Tcross_product(toNext, toPrev);
    // An extreme corner on a straight run of corners turns neither way: its
    // cross product is rounding noise. Take the area vector of the whole
    // face instead, which points the same way wherever the face is simple.
    if (Tmagnitude(v) <= kStraightSine * Tmagnitude(toNext) * Tmagnitude(toPrev)) {
        // Example: toNext (1,0,0) and toPrev (-1,1e-9,0) give a cross product of length 1e-9,
        // under 1e-7·1·1, so the area vector is used.
        v = {0, 0, 0};
        for (int64_t k = 0; k < n; ++k)
            v = Tadd(v, Tcross_product(Corner(poly, F, k), Corner(poly, F, (k + 1) % n)));
    }
    const double len = Tmagnitude(v);
    // A face whose area vector is also zero gets the zero normal.
    return len > 0 ? Tscale(v, 1.0 / len) : triplex{0, 0, 0};
}

double unsignedAreaAndNormalOf3DPolygon(polyhedron* poly, int64_t face, triplex* normal) {
    // The normal is written even for an unreadable face, where it is zero.
    const triplex n = normalOf3DPolygon(poly, face);
    if (normal) *normal = n;
    if (!FaceIsReadable(poly, face)) return 0;
    const PolyFace3D& F = poly->face3D[face];
    triplex sum{0, 0, 0};
    for (int64_t k = 0; k < F.count; ++k)
        sum = Tadd(sum, Tcross_product(Corner(poly, F, k), Corner(poly, F, (k + 1) % F.count)));
    // Half the summed cross products is the face's vector area, and its component along the unit
    // normal is the area; it is 0 when the normal is zero. For the square above: 0.5 × 2 = 1.
    return 0.5 * Tdot_product(n, sum);
}

void labelConvexPointsOf3DPolygon(polyhedron* poly, int64_t face) {
    if (!FaceIsReadable(poly, face)) return;
    const triplex n = normalOf3DPolygon(poly, face);
    PolyFace3D& F = poly->face3D[face];
    F.normal = n;
    const int64_t m = F.count;
    for (int64_t c = 0; c < m; ++c) {
        const triplex here = Corner(poly, F, c);
        // (prev − here) × (next − here) reverses the normal's cross product, so a corner turning
        // the same way as the extreme corner gives s < 0. Every corner of the square gives s = −1,
        // label 2.
        const double s = Tdot_product(n, Tcross_product(Tsub(Corner(poly, F, (c + m - 1) % m), here),
                                                        Tsub(Corner(poly, F, (c + 1) % m), here)));
        // Only an exact zero counts as collinear; near-straight corners get 2 or 3 by sign.
        F.convexity[c] = s == 0 ? 1 : (s < 0 ? 2 : 3);
    }
}

void Calc3DAngles(polyhedron* poly) {
    if (!poly || !poly->coords3D) return;
    temp2Dface flat;
    for (int64_t f = 0; f < poly->faceCount3D && f < kMax3DFaces; ++f) {
        if (!FaceIsReadable(poly, f)) continue;
        PolyFace3D& F = poly->face3D[f];
        const int64_t m = F.count;
        for (int64_t c = 0; c < m; ++c) {
            const triplex here = Corner(poly, F, c);
            // TUnitOrZ leaves a zero edge zero, so a repeated corner gets acos(0), π/2.
            const triplex u = TUnitOrZ(Tsub(Corner(poly, F, (c + m - 1) % m), here));
            const triplex w = TUnitOrZ(Tsub(Corner(poly, F, (c + 1) % m), here));
            F.angle[c] = float(SafeAcos(Tdot_product(u, w)));
        }
        labelConvexPointsOf3DPolygon(poly, f);
        F.orientedNormal = F.normal;
        Make2DVersionOf3DFace(poly, f, &flat, 0);
        labelConvexPointsOfTempface(&flat);
        // The oriented normal is negated when the flattened face labels its own extreme corner 3,
        // reflex in the labelling used above.
        if (flat.label[extremePointIn2DTempface(&flat)] == 3) F.orientedNormal = Tnegative(F.orientedNormal);
        // The plane passes through corner 0 along whichever sign of the normal survived the check.
        BuildPlaneFromPointAndDirectionT(&F.plane, Corner(poly, F, 0), F.orientedNormal);
    }
}

void Calc2DAnglesAroundFaces(polyhedron* poly) {
    if (!poly || !poly->coords2D) return;
    for (int64_t i = 0; i < poly->netFaceCount && i < kMaxNetFaces; ++i) {
        PolyNetFace& N = poly->netFace[i];
        const int64_t m = N.count;
        auto at = [&](int64_t k) -> triplex {
            const int64_t v = N.vertex[k];
            if (v < 0 || v >= kMax2DVertices) {
                // An out-of-range vertex sets the status and reads as the origin; the face's other
                // corners are still measured.
                poly->status = kPolyStatusVertexIndexOutOfRange;
                return {0, 0, 0};
            }
            return {poly->coords2D[v][0], poly->coords2D[v][1], 0};
        };
        for (int64_t c = 0; c < m && c < kMaxFaceVertices; ++c) {
            const triplex p = at((c + m - 1) % m), here = at(c), q = at((c + 1) % m);
            const triplex u = TUnitOrZ(Tsub(p, here)), w = TUnitOrZ(Tsub(q, here));
            N.angle[c] = float(SafeAcos(Tdot_product(u, w)));
            // The arccos of the outgoing unit edge's y is its angle from +y, from 0 to π. It is
            // the same for mirror-image directions: an edge along +x or along −x gives π/2.
            N.heading[c] = float(SafeAcos(w.y));
        }
    }
}
