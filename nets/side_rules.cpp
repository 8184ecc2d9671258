// Measures of faces and edges for the cutting rules, and the whole-solid
// side rules built from them.
#include <cmath>

#include "common/geometry.h"
#include "common/vectors.h"
#include "nets/edge_flags.h"
#include "nets/slicing.h"
#include "polyhedra/face_links.h"

namespace {

// Checks only the index against the face count and the table; callers that reach Corner test the
// corner count themselves.
bool FaceOk(const polyhedron* poly, int64_t f) { return poly && f >= 0 && f < poly->faceCount3D && f < kMax3DFaces; }

// Wraps k in both directions, so k = count is corner 0 and k = -1 the last corner; the face must
// have at least one corner.
triplex Corner(const polyhedron* poly, int64_t f, int64_t k) {
    const PolyFace3D& F = poly->face3D[f];
    return poly->coords3D[F.vertex[((k % F.count) + F.count) % F.count]];
}

triplex Centroid(const polyhedron* poly, int64_t f) {
    const PolyFace3D& F = poly->face3D[f];
    triplex c{0, 0, 0};
    for (int64_t k = 0; k < F.count; ++k) c = Tadd(c, Corner(poly, f, k));
    // A face with no corners gives the zero vector instead of dividing by zero.
    return F.count > 0 ? Tscale(c, 1.0 / double(F.count)) : c;
}

bool IsTriangle(const polyhedron* poly, int64_t f) { return poly->face3D[f].count == 3; }

// Skips faces without corners and, when trianglesOnly, every face that is not a triangle; pick
// chooses one side per face and apply sets that side's joining flag.
template <typename Pick, typename Apply>
void EveryFace(polyhedron* poly, bool trianglesOnly, Pick pick, Apply apply) {
    for (int64_t f = 0; f < poly->faceCount3D && f < kMax3DFaces; ++f) {
        if (poly->face3D[f].count <= 0 || (trianglesOnly && !IsTriangle(poly, f))) continue;
        apply(poly, f, pick(poly, f));
    }
}

int64_t MiddleSide(const polyhedron* poly, int64_t f) {
    int64_t s, m, l;
    get_short_mid_long_sides_of_3D_triangle(poly, f, &s, &m, &l);
    return m;
}

}  // namespace

double LengthOf3DEdge(const polyhedron* poly, int64_t face, int64_t edge) {
    if (!FaceOk(poly, face) || poly->face3D[face].count <= 0) return 0.0;
    // Edge e runs from corner e to corner e + 1, wrapped, so the last edge closes back to corner
    // 0.
    return Tdistance(Corner(poly, face, edge), Corner(poly, face, edge + 1));
}

double SmallnessOf3DFace(const polyhedron* poly, int64_t face) {
    // Face -1 reads as 1.0; otherwise the result is the length of the longest side, 0.0 for an
    // invalid face.
    if (face == -1) return 1.0;
    if (!FaceOk(poly, face)) return 0.0;
    return LengthOf3DEdge(poly, face, longestSideOf3DFace(poly, face));
}

int64_t shortestSideOf3DFace(const polyhedron* poly, int64_t face) {
    if (!FaceOk(poly, face)) return 0;
    double best = 99999999.0;
    int64_t side = 0;
    for (int64_t e = 0; e < poly->face3D[face].count; ++e)
        if (const double d = LengthOf3DEdge(poly, face, e); d < best) best = d, side = e;
    return side;
}

int64_t longestSideOf3DFace(const polyhedron* poly, int64_t face) {
    if (!FaceOk(poly, face)) return 0;
    double best = 0.0;
    int64_t side = 0;
    for (int64_t e = 0; e < poly->face3D[face].count; ++e)
        if (const double d = LengthOf3DEdge(poly, face, e); d > best) best = d, side = e;
    return side;
}

void get_short_mid_long_sides_of_3D_triangle(const polyhedron* poly, int64_t face, int64_t* shortOut,
                                             int64_t* midOut, int64_t* longOut) {
    const int64_t s = shortestSideOf3DFace(poly, face), l = longestSideOf3DFace(poly, face);
    // The middle side is whichever of 0, 1, 2 is neither: s = 0, l = 1 gives m = 1, equal to l, so
    // m becomes 2. When all sides tie, s and l are both 0 and m is 1.
    int64_t m = (s + 1) % 3;
    if (m == l) m = (m + 1) % 3;
    if (shortOut) *shortOut = s;
    if (midOut) *midOut = m;
    if (longOut) *longOut = l;
}

int checkFloppinessOf3DTriangle(const polyhedron* poly, int64_t face) {
    if (!FaceOk(poly, face) || poly->face3D[face].count <= 0) return 0;
    // True when the shortest side comes right after the longest in corner order: longest side 2 of
    // a triangle wraps to (2 + 1) % 3 = 0, so the face is floppy when side 0 is the shortest.
    return (longestSideOf3DFace(poly, face) + 1) % poly->face3D[face].count == shortestSideOf3DFace(poly, face);
}

void GetPlaneFromFace(const polyhedron* poly, int64_t face, PLANED* plane) {
    // Built from the first three corners; *plane stays untouched for an invalid face or one with
    // fewer than three corners.
    if (!FaceOk(poly, face) || !plane || poly->face3D[face].count < 3) return;
    BuildPlaneFromThreePointsT(plane, Corner(poly, face, 0), Corner(poly, face, 1), Corner(poly, face, 2));
}

double DihedralAngleCosineAtEdge(const polyhedron* poly, int64_t face, int64_t edge) {
    if (!FaceOk(poly, face)) return 1.0;
    const int64_t g = poly->face3D[face].neighbour[edge];
    if (!FaceOk(poly, g)) return 1.0;
    PLANED a{}, b{};
    GetPlaneFromFace(poly, face, &a);
    GetPlaneFromFace(poly, g, &b);
    // Dot product of the two planes' (a, b, c) coefficients; an edge without a valid neighbour
    // gives 1.0, as a flat joint would.
    return a.a * b.a + a.b * b.b + a.c * b.c;
}

double DistanceToNeighboringCentroid(const polyhedron* poly, int64_t face, int64_t edge) {
    if (!FaceOk(poly, face)) return 0.0;
    const int64_t g = poly->face3D[face].neighbour[edge];
    if (!FaceOk(poly, g)) return 0.0;
    return Tdistance(Centroid(poly, face), Centroid(poly, g));
}

double DistanceToNeighboringSite(const polyhedron* poly, int64_t face, int64_t edge) {
    if (!FaceOk(poly, face)) return 0.0;
    const int64_t g = poly->face3D[face].neighbour[edge];
    if (!FaceOk(poly, g)) return 0.0;
    return Tdistance(poly->face3D[face].sitePoint, poly->face3D[g].sitePoint);
}

int SitesMustJoin(const polyhedron* poly, int64_t a, int64_t b) {
    return (FaceOk(poly, a) && poly->face3D[a].siteLabel == kSiteMustJoin) ||
           (FaceOk(poly, b) && poly->face3D[b].siteLabel == kSiteMustJoin);
}

int SitesAreIdentical(const polyhedron* poly, int64_t a, int64_t b) { return SitesAreConsecutiveish(poly, a, b, 0); }

// Labels within tolerance of each other; tolerance 0 asks for equal labels.
int SitesAreConsecutiveish(const polyhedron* poly, int64_t a, int64_t b, int64_t tolerance) {
    if (!FaceOk(poly, a) || !FaceOk(poly, b)) return 0;
    const int64_t d = poly->face3D[a].siteLabel - poly->face3D[b].siteLabel;
    return (d < 0 ? -d : d) <= tolerance;
}

double SmallestAngleOf3DFace(const polyhedron* poly, int64_t face) {
    if (face == -1) return 0.0;
    if (!FaceOk(poly, face) || poly->face3D[face].count <= 0) return 999.0;
    double least = 1e300;
    for (int64_t k = 0; k < poly->face3D[face].count; ++k)
        least = std::fmin(least, std::fabs(double(poly->face3D[face].angle[k])));
    // The smallest absolute corner angle, truncated toward zero: 35.9 gives 35. Face -1 gives 0.0,
    // an invalid or empty face 999.0.
    return std::trunc(least);
}

void findHighAndLowTriangles(const polyhedron* poly, int64_t* lowOut, int64_t* highOut) {
    double low = 9999999.0, high = -9999999.0;
    int64_t lowFace = -1, highFace = -1;
    for (int64_t f = 0; poly && f < poly->faceCount3D && f < kMax3DFaces; ++f) {
        if (!IsTriangle(poly, f)) continue;
        // Mean x of the three corners; the triangles with the least and the greatest mean are
        // kept, -1 each when there is no triangle.
        const double x = (Corner(poly, f, 0).x + Corner(poly, f, 1).x + Corner(poly, f, 2).x) * 0.3333333333333333;
        if (x < low) low = x, lowFace = f;
        if (x > high) high = x, highFace = f;
    }
    if (lowOut) *lowOut = lowFace;
    if (highOut) *highOut = highFace;
}

void prefer_shortest_sides_of_all_triangles(polyhedron* poly) {
    EveryFace(poly, true, shortestSideOf3DFace, prefer_joining);
}
void prefer_shortest_sides_of_all_faces(polyhedron* poly) {
    EveryFace(poly, false, shortestSideOf3DFace, prefer_joining);
}
void disdain_shortest_sides_of_all_triangles(polyhedron* poly) {
    EveryFace(poly, true, shortestSideOf3DFace, disdain_joining);
}
void forbid_shortest_sides_of_all_triangles(polyhedron* poly) {
    EveryFace(poly, true, shortestSideOf3DFace, [](polyhedron* p, int64_t f, int64_t s) {
        // All three sides are preferred first, so once the shortest is forbidden the other two
        // stay preferred.
        for (int64_t e = 0; e < 3; ++e) prefer_joining(p, f, e);
        forbid_joining(p, f, s);
    });
}
void prefer_middle_sides_of_all_triangles(polyhedron* poly) { EveryFace(poly, true, MiddleSide, prefer_joining); }
void permit_middle_sides_of_all_triangles(polyhedron* poly) { EveryFace(poly, true, MiddleSide, permit_joining); }
void disdain_middle_sides_of_all_triangles(polyhedron* poly) { EveryFace(poly, true, MiddleSide, disdain_joining); }
void prefer_longest_sides_of_all_triangles(polyhedron* poly) {
    EveryFace(poly, true, longestSideOf3DFace, prefer_joining);
}
void forbid_longest_sides_of_all_triangles(polyhedron* poly) {
    EveryFace(poly, true, longestSideOf3DFace, forbid_joining);
}
void permit_longest_sides_of_all_faces(polyhedron* poly) {
    EveryFace(poly, false, longestSideOf3DFace, permit_joining);
}

// Every edge whose neighbour carries a different label is forbidden or, with forbid 0, disdained;
// an edge with no neighbour counts as label -1, so it is affected unless the face itself is
// labelled -1. Each joint is met from both of its faces.
void handle_dissimilar_norse_labels(polyhedron* poly, int forbid) {
    for (int64_t f = 0; poly && f < poly->faceCount3D && f < kMax3DFaces; ++f) {
        const PolyFace3D& F = poly->face3D[f];
        for (int64_t e = 0; e < F.count; ++e) {
            const int64_t g = F.neighbour[e];
            const int32_t other = g < 0 ? -1 : GetNorseLabelOfFace3D(g, poly);
            if (other == F.norseLabel) continue;
            if (forbid)
                forbid_joining(poly, f, e);
            else
                disdain_joining(poly, f, e);
        }
    }
}

void slice_dissimilar_norse_labels(polyhedron* poly) { handle_dissimilar_norse_labels(poly, 1); }
