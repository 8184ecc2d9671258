/*
 * Maps output samples through hyperbolic tilings of the unit disc, {3,9}, {4,8} and {5,4}, to flat
 * cell coordinates and, for {4,8}, on to a sphere direction. A hypertype holds the central cell:
 * its vertex radius, one edge circle per side, and the trips table of p vertices followed by p
 * edge midpoints. InitHypertypeForMode must fill it before any fold or region lookup. A sample
 * passes through HyperbolicDiscPoint, an LBIIS fold by circle inversions into the central cell, a
 * sector with two coordinates, a cache lookup and CellPoint, then an image placement. The {4,8}
 * path ends in TotalPeirce.
 */
#include "projections/hyperbolic.h"

#include <cmath>

#include "common/geometry.h"
#include "projections/caches.h"
#include "projections/dshape.h"
#include "projections/peirce.h"
#include "projections/projection_families.h"
#include "projections/stereographic.h"
#include "records/output_modes.h"
#include "records/renderhinttype.h"
#include "records/vort.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Cosine and sine of 30 degrees, used with Turn to rotate points by plus or minus 30 degrees.
constexpr double kCos30 = 0.8660254037844387, kSin30 = 0.5;

// Complex multiplication by c + i s, a rotation by the angle whose cosine is c and sine is s;
// passing -s turns the other way.
inline fcomplex Turn(fcomplex p, double c, double s) { return {p.re * c - p.im * s, p.re * s + p.im * c}; }
inline fcomplex Polar(double r, double degrees) {
    const double a = degrees * kPi / 180.0;
    return {r * std::cos(a), r * std::sin(a)};
}
// Inversion in the unit circle divides p by |p|², so (0.5, 0) goes to (2, 0) and a point on the
// circle stays put.
inline fcomplex InvertInUnitCircle(fcomplex p) { return Cscale(p, 1.0 / (p.re * p.re + p.im * p.im)); }
// p + (q - p) t, and the affine combination M + (V - M) c0 + (O - M) c1.
inline fcomplex CellPoint(fcomplex M, fcomplex V, double c0, double c1) {
    // With M = (1, 0) and V = (0, 1): c0 = 1, c1 = 0 gives V; c0 = 0, c1 = 1 gives the origin;
    // both zero give M.
    return {M.re + (V.re - M.re) * c0 - M.re * c1, M.im + (V.im - M.im) * c0 - M.im * c1};
}

// The circle through the cell's vertices a and b and the inversion of a.
void CircleThrough(hypertype* h, int k, fcomplex a, fcomplex b) {
    // A circle through a point and its inversion in the unit circle meets the unit circle at right
    // angles, so this circle is the hyperbolic line carrying the edge from a to b.
    circleFrom3Points(&h->circleCentres[k], &h->circleRadii[k], a, b, InvertInUnitCircle(a));
}

// Sub-triangles of the square and the pentagon by region: the midpoint and
// vertex indices (the square's edge circle of midpoint m is (m + 3) mod 4,
// the pentagon's is m).
constexpr int kSquareMid[8] = {2, 3, 3, 0, 0, 1, 1, 2};
// Each table has 2p entries, one per sector from RegionOfAngle; adjacent sectors share a vertex or
// a midpoint in pairs, offset by one.
constexpr int kSquareVertex[8] = {3, 3, 0, 0, 1, 1, 2, 2};
constexpr int kPentagonMid[10] = {2, 3, 3, 4, 4, 0, 0, 1, 1, 2};
constexpr int kPentagonVertex[10] = {3, 3, 4, 4, 0, 0, 1, 1, 2, 2};
// {3,9}: regions 0 and 5 midpoint 1 (vertices 2, 1); 1 and 2 midpoint 2
// (vertices 2, 0); 3 and 4 midpoint 0 (vertices 0, 1).
constexpr int kTriangleMid[6] = {1, 2, 2, 0, 0, 1};
constexpr int kTriangleVertex[6] = {2, 2, 0, 0, 1, 1};

// theta is 0 on the negative x axis (atan2 = -π) and runs to 2π, cut into 2p sectors of π/p each;
// the modulo sends theta = 2π back to sector 0. Example with p = 4: (-1, -0.1) gives theta ≈ 6°
// and sector 0, and (1, 0) gives theta = 180° and sector 4.
int64_t RegionOfAngle(double x, double y, int p) {
    const float theta = static_cast<float>(std::atan2(y, x) + kPi);
    int64_t k = static_cast<int64_t>(std::floor(double(theta) * p / kPi)) % (2 * p);
    return k < 0 ? k + 2 * p : k;
}

// Inversion in circle k when the point lies strictly inside it.
inline bool InvertIfInside(fcomplex* p, const hypertype* h, int k) {
    // Only points strictly inside are inverted, so a point on the circle, or a NaN distance, is
    // left alone and reported as no inversion.
    const fcomplex c = h->circleCentres[k];
    const double dx = p->re - c.re, dy = p->im - c.im, d2 = dx * dx + dy * dy, r = h->circleRadii[k];
    if (!(d2 < r * r)) return false;
    circleInverse(p->re, p->im, c.re, c.im, r, &p->re, &p->im);
    return true;
}
// Reflection in the line through the origin and c.
inline fcomplex ReflectInLineThrough(fcomplex p, fcomplex c) {
    // Twice the projection of p onto c, minus p; c must not be the origin.
    const double k = 2.0 * (p.re * c.re + p.im * c.im) / (c.re * c.re + c.im * c.im);
    return {c.re * k - p.re, c.im * k - p.im};
}

// Inversions (and, for the triangle and square, reflections) until no circle holds the point.
int32_t Fold(fcomplex* out, const hypertype* h, int p, bool reflect, double x, double y) {
    fcomplex q{x, y};
    int32_t count = 0;
    for (int pass = 0; pass < kFoldPassLimit; ++pass) {
        bool fired = false;
        for (int k = 0; k < p; ++k) {
            if (!InvertIfInside(&q, h, k)) continue;
            if (reflect) q = ReflectInLineThrough(q, h->circleCentres[k]);
            ++count;
            fired = true;
        }
        if (!fired) break;
    }
    *out = q;
    return count;
}

inline double Clamp01(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

// The table's answer kept in the flat sub-triangle (c0, c1 >= 0, c0 + c1 <=
// 1): interpolated near the cell's edge it may lie a little beyond it, and
// the net beyond the edge is empty.
inline fcomplex IntoFlatCell(fcomplex c) {
    // Example (0.7, 0.5): the sum 1.2 exceeds 1, so both are divided by it, giving (0.583, 0.417)
    // on the far edge of the cell.
    double c0 = Clamp01(c.re), c1 = Clamp01(c.im);
    if (c0 + c1 > 1.0) {
        const double sum = c0 + c1;
        c0 /= sum, c1 /= sum;
    }
    return {c0, c1};
}

}  // namespace

// Each tiling test accepts every mode value from that tiling's Disc constant to its Band constant
// inclusive.
bool ProjectionInvolves_3_9_tiling(int64_t m) { return m >= kModeHyperbolic3_9Disc && m <= kModeHyperbolic3_9Band; }
bool ProjectionInvolves_4_8_tiling(int64_t m) { return m >= kModeHyperbolic4_8Disc && m <= kModeHyperbolic4_8Band; }
bool ProjectionInvolves_5_4_tiling(int64_t m) { return m >= kModeHyperbolic5_4Disc && m <= kModeHyperbolic5_4Band; }
// Spans from the first {3,9} mode to the last {5,4} mode, covering all three tilings' ranges.
bool ProjectionInvolvesHyperbolicTiling(int64_t m) {
    return m >= kModeHyperbolic3_9Disc && m <= kModeHyperbolic5_4Band;
}
bool ProjectionInvolvesOuterDisc(int64_t m) {
    return m == kModeHyperbolic3_9Disc || m == kModeHyperbolic4_8Disc || m == kModeHyperbolic5_4Disc;
}
bool ProjectionInvolvesOuterSquare(int64_t m) {
    return m == kModeHyperbolic3_9Square || m == kModeHyperbolic4_8Square || m == kModeHyperbolic5_4Square;
}
bool ProjectionInvolvesOuterPentagon(int64_t m) {
    return m == kModeHyperbolic3_9Pentagon || m == kModeHyperbolic4_8Pentagon || m == kModeHyperbolic5_4Pentagon;
}
bool ProjectionInvolvesOuterBand(int64_t m) {
    return m == kModeHyperbolic3_9Band || m == kModeHyperbolic4_8Band || m == kModeHyperbolic5_4Band;
}

// Radius at which the central p-gon's vertices sit in a {p,q} tiling of the unit disc. For p = 4,
// q = 8: a = cos 67.5° · cos 22.5° = 0.3536 and the denominator is 0.5 + 0.3536, so R =
// sqrt(0.4142) = 0.6436. For p = 3, q = 9 the result is 0.47611, the value InitHypertypeForMode
// writes for {3,9}.
double dFromPandQ(double p, double q) {
    const double a = std::cos(kPi / p + kPi / q) * std::cos(kPi / q);
    return std::sqrt(a / (std::sin(2.0 * kPi / q) * std::sin(kPi / p) + a));
}

// Vertices sit at 90, 210 and 330 degrees; circle k carries the edge from vertex k to vertex k +
// 1, so circle 0 joins the top and lower-left vertices.
void createCirclesForTriangle(hypertype* h) {
    const double R = dFromPandQ(3, 9);
    h->cellRadius = R;
    const fcomplex v[3] = {Polar(R, 90), Polar(R, 210), Polar(R, 330)};
    for (int k = 0; k < 3; ++k) CircleThrough(h, k, v[k], v[(k + 1) % 3]);
}

// Circle k carries the edge from 45 + 90k to 135 + 90k degrees, so its centre lies in direction 90
// + 90k: circles 0 and 2 have centres on the y axis, circles 1 and 3 on the x axis.
void createCirclesForSquare(hypertype* h) {
    const double R = dFromPandQ(4, 8);
    h->cellRadius = R;
    for (int k = 0; k < 4; ++k) CircleThrough(h, k, Polar(R, 45 + 90 * k), Polar(R, 135 + 90 * k));
}

// Circle k carries the edge from vertex 72k to 72(k + 1) degrees, the same pair whose midpoint is
// trips[5 + k].
void createCirclesForPentagon(hypertype* h) {
    const double R = dFromPandQ(5, 4);
    h->cellRadius = R;
    for (int k = 0; k < 5; ++k) CircleThrough(h, k, Polar(R, 72 * k), Polar(R, 72 * (k + 1)));
}

// A unit-radius triangle with vertices at 0, 120 and 240 degrees, then the midpoints of edges 0-1,
// 1-2 and 2-0. Unlike the other tilings these points are not scaled by cellRadius, so the folded
// point is divided by cellRadius before it meets them.
void initTrips_for_3_9(hypertype* h) {
    const double s = 0.8660254037844387;
    const fcomplex t[6] = {{1, 0}, {-0.5, s}, {-0.5, -s}, {0.25, s / 2}, {-0.5, 0}, {0.25, -s / 2}};
    for (int k = 0; k < 6; ++k) h->trips[k] = t[k];
}

namespace {
// cellRadius must be set first. Vertex k lies at firstDegrees + 360k/p, and trips[p + k] is the
// midpoint of edge k to k + 1. For the square with firstDegrees -45, vertex k + 1 sits at 45 +
// 90k, so midpoint m lies on circle (m + 3) mod 4, as the region tables assume.
void TripsOfPolygon(hypertype* h, int p, double firstDegrees) {
    for (int k = 0; k < p; ++k) h->trips[k] = Polar(h->cellRadius, firstDegrees + 360.0 * k / p);
    for (int k = 0; k < p; ++k) h->trips[p + k] = Cmidpoint(h->trips[k], h->trips[(k + 1) % p]);
}
}  // namespace

void initTrips_for_4_8(hypertype* h) { TripsOfPolygon(h, 4, -45); }
void initTrips_for_5_4(hypertype* h) { TripsOfPolygon(h, 5, 0); }

// Resets the descriptor and fills it for the mode's tiling; a mode outside all three ranges leaves
// h unchanged. The {3,9} circles are written out as numbers. cellRadius equals dFromPandQ(3, 9),
// and top, left and right are Polar(R, 90), Polar(R, 210) and Polar(R, 330). Each third point is
// the unit-circle inversion of the first point of its pair, as createCirclesForTriangle computes.
void InitHypertypeForMode(hypertype* h, int64_t m) {
    if (ProjectionInvolves_3_9_tiling(m)) {
        *h = hypertype{};
        h->cellRadius = 0.47611090819858093;
        const fcomplex top{0, 0.47611090819858093}, left{-0.41232414151885194, -0.23805545409929035},
            right{0.4123241415188517, -0.2380554540992907};
        circleFrom3Points(&h->circleCentres[0], &h->circleRadii[0], top, left, {0, 2.1003509534860525});
        circleFrom3Points(&h->circleCentres[1], &h->circleRadii[1], left, right, {-1.81895728258179, -1.0501754767430258});
        circleFrom3Points(&h->circleCentres[2], &h->circleRadii[2], right, top, {1.818957282581789, -1.0501754767430274});
        initTrips_for_3_9(h);
    } else if (ProjectionInvolves_4_8_tiling(m)) {
        *h = hypertype{};
        createCirclesForSquare(h);
        initTrips_for_4_8(h);
    } else if (ProjectionInvolves_5_4_tiling(m)) {
        *h = hypertype{};
        createCirclesForPentagon(h);
        initTrips_for_5_4(h);
    }
}

bool outsideCenteredSquare(double x, double y) { return std::fabs(x) > 1.0 || std::fabs(y) > 1.0; }
bool outsideCenteredHorizontalBand(double, double y) { return std::fabs(y) > 1.0; }

// Mirrors once at each edge: 1.3 becomes 0.7 and -1.2 becomes -0.8, while values within [-1, 1]
// pass unchanged.
fcomplex ReflectIntoSquare(double x, double y) {
    auto fold = [](double v) {
        if (v > 1.0) v = 2.0 - v;
        if (v < -1.0) v = -2.0 - v;
        return v;
    };
    return {fold(x), fold(y)};
}

// Returns -1 for a point outside the unit disc; otherwise it returns the inversion count and
// writes the folded point to out.
int32_t LBIIS_for_triangle(fcomplex* out, const hypertype* h, double x, double y) {
    if (x * x + y * y > 1.0) return -1;
    return Fold(out, h, 3, true, x, y);
}
int32_t LBIIS_for_square(fcomplex* out, const hypertype* h, double x, double y) { return Fold(out, h, 4, true, x, y); }
int32_t LBIIS_for_pentagon(fcomplex* out, const hypertype* h, double x, double y) {
    if (x * x + y * y > 1.0) return -1;
    return Fold(out, h, 5, false, x, y);
}

// Folds like the square's LBIIS, but instead of reflecting in the line through the circle's centre
// it negates y for circles 0 and 2 (centres on the y axis) and x for circles 1 and 3. firstCircle
// and lastCircle receive the 1-based index of the first and last circle that inverted the point,
// or 0 if none did.
int32_t LBIIS_for_toroidal_square_4_8(fcomplex* out, const hypertype* h, int32_t* firstCircle, int32_t* lastCircle,
                                      double x, double y) {
    *firstCircle = *lastCircle = 0;
    if (x * x + y * y > 1.0) return -1;
    fcomplex q{x, y};
    int32_t count = 0;
    for (int pass = 0; pass < kFoldPassLimit; ++pass) {
        bool fired = false;
        for (int k = 0; k < 4; ++k) {
            if (!InvertIfInside(&q, h, k)) continue;
            if (k == 0 || k == 2) q.im = -q.im;
            else q.re = -q.re;
            if (*firstCircle == 0) *firstCircle = k + 1;
            *lastCircle = k + 1;
            ++count;
            fired = true;
        }
        if (!fired) break;
    }
    *out = q;
    return count;
}

// Returns -2 off the unit disc, and -1 when the point is not strictly left of every edge of the
// counterclockwise triangle trips[0..2]; otherwise it returns the sector. M and V are set before
// the edge test, so a -1 result still names its sector's midpoint and vertex. Example: sector 0
// covers directions from 180 to 240 degrees, with midpoint trips[4] = (-0.5, 0) and vertex
// trips[2] at 240 degrees.
int64_t getRegion_for_triangle(fcomplex* M, fcomplex* V, const hypertype* h, double x, double y) {
    if (x * x + y * y > 1.0) return -2;
    const int64_t k = RegionOfAngle(x, y, 3);
    *M = h->trips[3 + kTriangleMid[k]];
    *V = h->trips[kTriangleVertex[k]];
    const fcomplex p{x, y};
    for (int i = 0; i < 3; ++i) {
        const fcomplex a = h->trips[i], b = h->trips[(i + 1) % 3];
        if (!(Ccross_product(Csub(b, a), Csub(p, a)) > 0.0)) return -1;
    }
    return k;
}

namespace {
// Picks the sector's sub-triangle: midpoint trips[p + mid], the sector's vertex, and the circle
// carrying that midpoint's edge. Example for the square: (-1, -0.1) lies in sector 0. Its midpoint
// (index 2) sits at 180 degrees between the vertices at 135 and 225, its vertex index is 3 at 225,
// and its circle is (2 + 3) mod 4 = 1, centred on the negative x axis.
int64_t RegionOfPolygon(fcomplex* M, fcomplex* V, fcomplex* C, double* r, const hypertype* h, int p, double x,
                        double y) {
    const int64_t k = RegionOfAngle(x, y, p);
    const int mid = p == 4 ? kSquareMid[k] : kPentagonMid[k];
    const int circle = p == 4 ? (mid + 3) % 4 : mid;
    *M = h->trips[p + mid];
    *V = h->trips[p == 4 ? kSquareVertex[k] : kPentagonVertex[k]];
    *C = h->circleCentres[circle];
    *r = h->circleRadii[circle];
    return k;
}
}  // namespace

int64_t getRegion_for_square(fcomplex* M, fcomplex* V, fcomplex* C, double* r, const hypertype* h, double x,
                             double y) {
    if (x * x + y * y > 1.0) return -2;
    return RegionOfPolygon(M, V, C, r, h, 4, x, y);
}
int64_t getRegion_for_pentagon(fcomplex* M, fcomplex* V, fcomplex* C, double* r, const hypertype* h, double x,
                               double y) {
    return RegionOfPolygon(M, V, C, r, h, 5, x, y);
}

// Solves for s, the weight on V, and t, the weight on the origin O, in the sub-triangle M, V, O;
// third is the weight left for M. A -2 result leaves s, t and third unwritten.
int64_t getRegionAndBarys_for_triangle(fcomplex* M, fcomplex* V, double* s, double* t, double* third,
                                       const hypertype* h, double x, double y) {
    int64_t region = getRegion_for_triangle(M, V, h, x, y);
    if (region == -2) return region;
    // p - M = (V - M) s + (O - M) t by Cramer's rule.
    const fcomplex e0 = Csub(*V, *M), e1 = Cscale(*M, -1.0), g = Csub({x, y}, *M);
    // det is the cross product of the two edge vectors; it is nonzero because M and V lie in
    // different directions from the origin.
    const double det = Ccross_product(e0, e1);
    *s = Ccross_product(g, e1) / det;
    *t = Ccross_product(e0, g) / det;
    if (region == -1) {  // rounding or the pass limit: keep it in the cell of its angle
        *s = Clamp01(*s);
        *t = Clamp01(*t);
        if (*s + *t > 1.0) {
            const double sum = *s + *t;
            *s /= sum, *t /= sum;
        }
    }
    *third = 1.0 - *s - *t;
    return region;
}

// When V lies clockwise of C, mirrors the point and V in the line through the origin and C, so V
// always ends on the counterclockwise side. It then turns everything by -arg C so the circle's
// centre lies on the positive x axis, and reads b0 and b1 in that frame.
void FlipSpinAndRecoverBarys(double* b0, double* b1, fcomplex point, fcomplex C, double r, fcomplex V) {
    if (Ccross_product(C, V) < 0.0) {
        point = ReflectInLineThrough(point, C);
        V = ReflectInLineThrough(V, C);
    }
    const double a = -std::atan2(C.im, C.re), ca = std::cos(a), sa = std::sin(a);
    point = Turn(point, ca, sa);
    V = Turn(V, ca, sa);
    C = Turn(C, ca, sa);
    // The D-shape of the edge's arc and the straight side O-V.
    *b0 = intervalDistanceFromDScaledX(point, C, r, V);
    *b1 = intervalAngleFromDScaledX(point, C, V);
}

// b0 and b1 are written only for a region of 0 or more, and extra is always -1.
int64_t getRegionAndBarys_for_square(fcomplex* M, fcomplex* V, double* b0, double* b1, int64_t* extra,
                                     const hypertype* h, double x, double y) {
    fcomplex C;
    double r;
    *extra = -1;
    const int64_t region = getRegion_for_square(M, V, &C, &r, h, x, y);
    if (region >= 0) FlipSpinAndRecoverBarys(b0, b1, {x, y}, C, r, *V);
    return region;
}
int64_t getRegionAndBarys_for_pentagon(fcomplex* M, fcomplex* V, double* b0, double* b1, int64_t* extra,
                                       const hypertype* h, double x, double y) {
    fcomplex C;
    double r;
    *extra = -1;
    const int64_t region = getRegion_for_pentagon(M, V, &C, &r, h, x, y);
    FlipSpinAndRecoverBarys(b0, b1, {x, y}, C, r, *V);
    return region;
}

fcomplex more_hyperbolic_warping_for_3_9(const hypertype* h, PyramidDescriptor* cache, int64_t* region, double x,
                                         double y) {
    // Turns by -30 degrees into the frame of the {3,9} circles, whose vertices sit at 90, 210 and
    // 330 degrees.
    fcomplex q = Turn({x, y}, kCos30, -kSin30);
    if (LBIIS_for_triangle(&q, h, q.re, q.im) < 0) {
        *region = -2;
        return {0, 0};
    }
    // Dividing by cellRadius and turning by +30 degrees carries the circles' vertices (radius R at
    // 90, 210 and 330 degrees) onto the unit trips at 120, 240 and 0 degrees.
    q = Turn(Cscale(q, 1.0 / h->cellRadius), kCos30, kSin30);
    fcomplex M, V;
    double s, t, third;
    *region = getRegionAndBarys_for_triangle(&M, &V, &s, &t, &third, h, q.re, q.im);
    if (*region == -2) return {0, 0};
    // The sextant table takes s and t clamped to [0, 1]; its answer is pulled into the flat cell
    // and placed on the unit triangle with CellPoint. A region of -1 still yields a point.
    const fcomplex c = IntoFlatCell(FetchFromCache_HyperbolicSextant_3_9(cache, Clamp01(s), Clamp01(t)));
    return CellPoint(M, V, c.re, c.im);
}

// foldKind 1 selects the toroidal fold and any other value the reflecting one; inversions,
// firstCircle and lastCircle report what the fold did.
fcomplex more_hyperbolic_warping_for_4_8(const hypertype* h, PyramidDescriptor* cache, int64_t* region,
                                         int64_t foldKind, int32_t* inversions, int32_t* firstCircle,
                                         int32_t* lastCircle, double x, double y) {
    fcomplex q;
    *firstCircle = *lastCircle = 0;
    *inversions = foldKind == 1 ? LBIIS_for_toroidal_square_4_8(&q, h, firstCircle, lastCircle, x, y)
                                : LBIIS_for_square(&q, h, x, y);
    if (*inversions < 0) {
        *region = -2;
        return {0, 0};
    }
    fcomplex M, V;
    double b0 = 0, b1 = 0;
    int64_t extra;
    *region = getRegionAndBarys_for_square(&M, &V, &b0, &b1, &extra, h, q.re, q.im);
    if (*region < 0) return {0, 0};
    // The octant table is addressed angle first (b1), then distance (b0). The cell point is
    // divided by cellRadius so the square's vertices land at radius 1.
    const fcomplex c = FetchFromCache_HyperbolicOctant_4_8(cache, Clamp01(b1), Clamp01(b0));
    return Cscale(CellPoint(M, V, c.re, c.im), 1.0 / h->cellRadius);
}

// flipped is the parity of the inversion count. The pentagon fold does not reflect and each
// inversion reverses orientation, so an odd count leaves the cell mirrored;
// pentagonimage_inscribed_in_circle negates its horizontal coordinate when flipped is set.
fcomplex more_hyperbolic_warping_for_5_4(const hypertype* h, PyramidDescriptor* cache, int64_t* region,
                                         uint8_t* flipped, double x, double y) {
    fcomplex q;
    const int32_t count = LBIIS_for_pentagon(&q, h, x, y);
    if (count < 0) {
        *region = -2;
        *flipped = 0;
        return {0, 0};
    }
    *flipped = static_cast<uint8_t>(count & 1);
    fcomplex M, V;
    double b0, b1;
    int64_t extra;
    *region = getRegionAndBarys_for_pentagon(&M, &V, &b0, &b1, &extra, h, q.re, q.im);
    const fcomplex c = IntoFlatCell(FetchFromCache_HyperbolicDecant_5_4(cache, Clamp01(b1), Clamp01(b0)));
    return Cscale(CellPoint(M, V, c.re, c.im), 1.0 / h->cellRadius);
}

// u and v are centred on 0.5, scaled by the frame's inverseFitScale (v also by its aspect) and
// shifted to the frame's centre. Square, pentagon and band modes first reject points outside their
// outline and map the outline's inside into the disc. Every mode then rejects points outside the
// unit disc, so false means the sample misses the tiling.
bool HyperbolicDiscPoint(fcomplex* out, const FramingBox* frame, PyramidDescriptor* outline, int64_t mode, double u,
                         double v) {
    const double zoom = frame->inverseFitScale;
    double X = (u - 0.5) * zoom + frame->xCentre, Y = (v - 0.5) * frame->aspect * zoom + frame->yCentre;
    if (ProjectionInvolvesOuterSquare(mode)) {
        if (outsideCenteredSquare(X, Y)) return false;
        if (outline) {
            const fcomplex ab = PeirceInverseMagicallyCenteredInput(outline, X, Y);
            // 1/√2, so X and Y are (ab.re, ab.im) turned by -45 degrees.
            const double k = 0.7071067811865476;
            X = (ab.re + ab.im) * k;
            Y = (ab.im - ab.re) * k;
        }
    } else if (ProjectionInvolvesOuterPentagon(mode)) {
        // The pentagon outline needs its cache; without it every sample misses.
        if (!outline) return false;
        uint8_t outside = 0;
        const fcomplex w = PentagonInverseMagicallyCenteredInput(outline, &outside, X, Y);
        if (outside) return false;
        X = w.re, Y = w.im;
    } else if (ProjectionInvolvesOuterBand(mode)) {
        if (outsideCenteredHorizontalBand(X, Y)) return false;
        fcomplex w = BandInverseMagicallyCenteredInput(X, Y);
        // Only the {4,8} band turns its result further, by a fixed rotation given as cosine and
        // sine.
        if (ProjectionInvolves_4_8_tiling(mode)) w = Turn(w, 0.9421661926640826, 0.3351460359319005);
        X = w.re, Y = w.im;
    }
    if (X * X + Y * Y > 1.0) return false;
    *out = {X, Y};
    return true;
}

fcomplex tetimage_inscribed_in_circle(const NetBox& b, double x, double y) {
    // A unit triangle turned by +30 degrees has vertices at 30, 150 and 270 degrees, so its y runs
    // from -1 to 0.5. h makes that span of 1.5 fill the box height, and the +0.25 moves the span's
    // middle onto the box centre.
    const double h = std::fabs(b.bottom - b.top) / 1.5;
    return {(b.left + b.right) / 2 + (x * kCos30 - y * kSin30) * h,
            (b.top + b.bottom) / 2 + (x * kSin30 + y * kCos30 + 0.25) * h};
}

fcomplex pentagonimage_inscribed_in_circle(const NetBox& b, uint8_t flipped, double x, double y) {
    // A unit pentagon turned by -18 degrees has vertices at -18, 54, 126, 198 and 270 degrees, so
    // its y runs from -1 to sin 54° = 0.809. h fits that span of 1.809 to the box height, and the
    // 0.0955 offset centres the span.
    const double h = std::fabs(b.bottom - b.top) / 1.80901699437;
    double t = x * 0.9510565162951535 + y * 0.3090169943749474;
    // A set flipped mirrors the pentagon left to right.
    if (flipped) t = -t;
    return {(b.left + b.right) / 2 + t * h,
            (b.top + b.bottom) / 2 + (-x * 0.3090169943749474 + y * 0.9510565162951535 + 0.09549150281499996) * h};
}

fcomplex squareimage_inscribed_in_circle(double x, double y) {
    // The unit square's corners at (±0.7071, ±0.7071) land on (±1, ±1).
    return {x * 1.4142135623730951, y * 1.4142135623730951};
}

bool calc_skewed_coordinates_for_Hyperbolic_3_9(const NetBox& box, float* x, float* y, const hypertype* h,
                                                const FramingBox* frame, PyramidDescriptor* cache,
                                                PyramidDescriptor* outline, int64_t mode, double rowDivisor,
                                                double u, double v) {
    *x = *y = 0.0f;
    fcomplex d;
    // The row coordinate is v / rowDivisor, rounded through float before use.
    if (!HyperbolicDiscPoint(&d, frame, outline, mode, u, double(float(v / rowDivisor)))) return false;
    // Together with the -30 degree turn inside the warp, the disc point is turned by -60 degrees
    // in all before folding.
    d = Turn(d, kCos30, -kSin30);
    int64_t region;
    const fcomplex f = more_hyperbolic_warping_for_3_9(h, cache, &region, d.re, d.im);
    if (region == -2) return false;
    const fcomplex n = tetimage_inscribed_in_circle(box, f.re, f.im);
    *x = float(n.re), *y = float(n.im);
    return true;
}

bool calc_skewed_coordinates_for_Hyperbolic_5_4(const NetBox& box, float* x, float* y, const hypertype* h,
                                                const FramingBox* frame, PyramidDescriptor* cache,
                                                PyramidDescriptor* outline, int64_t mode, double rowDivisor,
                                                double u, double v) {
    *x = *y = 0.0f;
    fcomplex d;
    if (!HyperbolicDiscPoint(&d, frame, outline, mode, u, double(float(v / rowDivisor)))) return false;
    d = Turn(d, 0.9510662229104034, 0.30898711888837505);
    int64_t region;
    uint8_t flipped;
    const fcomplex f = more_hyperbolic_warping_for_5_4(h, cache, &region, &flipped, d.re, d.im);
    if (region == -2) return false;
    const fcomplex n = pentagonimage_inscribed_in_circle(box, flipped, f.re, f.im);
    *x = float(n.re), *y = float(n.im);
    return true;
}

// On success returns 0 and writes the scaled square point to x and y. On a miss it sets *miss to
// 1, zeroes x and y and returns -2; miss is never cleared here. This path always uses the
// reflecting fold (foldKind 0).
int64_t calc_skewed_coordinates_for_Hyperbolic_4_8(double* x, double* y, const hypertype* h, const FramingBox* frame,
                                                   PyramidDescriptor* cache, PyramidDescriptor* outline,
                                                   int64_t mode, uint8_t* miss, double u, double v) {
    fcomplex d;
    int64_t region = -2;
    int32_t count, first, last;
    fcomplex f{0, 0};
    if (HyperbolicDiscPoint(&d, frame, outline, mode, u, v))
        f = more_hyperbolic_warping_for_4_8(h, cache, &region, 0, &count, &first, &last, d.re, d.im);
    if (region < 0) {
        *miss = 1;
        *x = *y = 0.0;
        return -2;
    }
    const fcomplex s = squareimage_inscribed_in_circle(f.re, f.im);
    *x = s.re, *y = s.im;
    return 0;
}

void TotalHyperbolic_4_8(uint8_t* miss, float out[3], PyramidDescriptor* peirceCache, PyramidDescriptor* tableCache,
                         const FramingBox* frame, const hypertype* h, PyramidDescriptor* outline, int64_t mode,
                         double u, double v) {
    double x, y;
    // A miss gives direction (0, 0, 1), the same direction Hyperbolic48 writes when a cache is
    // missing.
    if (calc_skewed_coordinates_for_Hyperbolic_4_8(&x, &y, h, frame, tableCache, outline, mode, miss, u, v) != 0) {
        out[0] = 0.0f, out[1] = 0.0f, out[2] = 1.0f;
        return;
    }
    // A point that ends beyond the ±1 square is mirrored back before the Peirce step.
    const fcomplex q = ReflectIntoSquare(x, y);
    TotalPeirce(miss, out, peirceCache, q.re, q.im, 1.0, 0.0);
}

// ---- hexagonal lattice: centres at the axial points with i + j = 0 mod 3 ----

namespace {
// Nearest centre of axial (a, b): the fine triangle holding the point has
// exactly one corner that is a centre.
fcomplex NearestCentreAxial(double a, double b) {
    // m is the fraction of (i + j)/3, so 0, 1/3 or 2/3. At 0 the corner (i, j) is a centre; at 1/3
    // the opposite corner (i + 1, j + 1) is; at 2/3 the centre is (i + 1, j) in the lower triangle
    // and (i, j + 1) in the upper. Thresholds of 0.3 and 0.6 fall between the thirds, so rounding
    // cannot misclassify. Example (1.7, 0.2): i + j = 1, m = 1/3, centre (2, 1).
    const double i = std::floor(a), j = std::floor(b);
    const double m = (i + j) / 3.0 - std::floor((i + j) / 3.0);
    const bool lower = a - i > b - j;  // the triangle (i, j), (i + 1, j), (i + 1, j + 1)
    if (m >= 0.6) return lower ? fcomplex{i + 1, j} : fcomplex{i, j + 1};
    if (m >= 0.3) return {i + 1, j + 1};
    return {i, j};
}
}  // namespace

// Converts Cartesian to axial coordinates (a = x + y/√3, b = 2y/√3); the offset in hexoid applies
// the inverse map, x = a - b/2, y = b·√3/2.
fcomplex closestHexCenters_dual(double x, double y) {
    return NearestCentreAxial(x + y * 0.5773502588272095, y * 1.154700517654419);
}

// Scales the point, stores the nearest centre's axial coordinates in cell, and returns the point's
// Cartesian offset from that centre.
fcomplex hexoid(fcomplex* cell, double x, double y, double scale) {
    x *= scale, y *= scale;
    const fcomplex c = closestHexCenters_dual(x, y);
    *cell = c;
    return {x - (c.re - c.im / 2.0), y - c.im * 0.8660253882408142};
}

// Chooses by k mod 3 with the same thresholds as the centre test, and floor keeps negatives right:
// k = 4 gives b, k = -1 gives c.
fcomplex pick3_dual(fcomplex a, fcomplex b, fcomplex c, double k) {
    const double f = k / 3.0 - std::floor(k / 3.0);
    return f < 0.3 ? a : (f < 0.6 ? b : c);
}

// ---- the output modes these tilings serve ----

namespace {

// The {4,8} tiling inside a disc, a square, a pentagon or a band; the
// square's outline is the Peirce square and the pentagon's the decant cache.
void Hyperbolic48(ProjectionSample& s) {
    // Every mode needs the Peirce and {4,8} table caches, and the pentagon mode also needs the
    // decant cache; if any is missing the sample misses with direction (0, 0, 1). Disc and band
    // modes pass no outline. The tiling is read from s.hints->hyper.
    void* caches = s.context->projectionCaches;
    PyramidDescriptor* peirce = BuiltProjectionCache(caches, kCacheTagPeirce);
    PyramidDescriptor* table = BuiltProjectionCache(caches, kCacheTagHyperbolic_4_8);
    PyramidDescriptor* outline = nullptr;
    if (s.mode == kModeHyperbolic4_8Square) outline = peirce;
    if (s.mode == kModeHyperbolic4_8Pentagon) outline = BuiltProjectionCache(caches, kCacheTagDecant);
    if (!peirce || !table || (s.mode == kModeHyperbolic4_8Pentagon && !outline)) {
        s.miss = 1;
        s.point[0] = 0.0f, s.point[1] = 0.0f, s.point[2] = 1.0f;
        return;
    }
    TotalHyperbolic_4_8(&s.miss, s.point, peirce, table, &s.context->hyperbolicFraming, &s.hints->hyper, outline,
                        s.mode, double(s.u), double(s.v));
}

// Only the four {4,8} modes have entries here; the {3,9} and {5,4} routines above have none.
constexpr ProjectionEntry kServed[] = {
    {kModeHyperbolic4_8Disc, Hyperbolic48},
    {kModeHyperbolic4_8Square, Hyperbolic48},
    {kModeHyperbolic4_8Pentagon, Hyperbolic48},
    {kModeHyperbolic4_8Band, Hyperbolic48},
};

}  // namespace

// Returns the table of served modes.
ProjectionTable HyperbolicTilingProjections() { return kServed; }
