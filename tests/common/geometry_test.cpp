/*
 * Exercises the plane, line, segment, vector and 2D-point helpers of common/geometry.h with gtest,
 * mixing hand-worked cases with random trials checked against independent computations: Cramer's
 * rule, brute-force sampling along a segment, and applying a mirror or rotation twice or
 * backwards. All random trials draw from one fixed-seed generator, so runs repeat exactly, but
 * every draw shifts the inputs of the trials after it. Random cases that are nearly degenerate are
 * skipped so that the tolerances stay meaningful: near-parallel planes, near-collinear points, and
 * crossings near a cut-off parameter.
 */
#include "common/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "common/matrices.h"

namespace {

// Seeded with 777 and shared by every test here; an extra draw in an earlier test changes the
// points every later test sees.
std::mt19937 gen(777);
double Uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(gen); }
// Each coordinate is uniform in [-3, 3), so any two points are at most 6√3 ≈ 10.4 apart.
triplex RandomPoint() { return {Uniform(-3, 3), Uniform(-3, 3), Uniform(-3, 3)}; }
// Twice the signed area of triangle p0 p1 p2, the z part of (p1 − p0) × (p2 − p0); for (0,0),
// (1,0), (0,1) it is 1. Used only to reject near-collinear triples.
double Cross2Test(const fcomplex* p) {
    return (p[1].re - p[0].re) * (p[2].im - p[0].im) - (p[1].im - p[0].im) * (p[2].re - p[0].re);
}
// A tolerance of 0 demands exact equality of every component.
void ExpectNear(triplex a, triplex b, double tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST(Planes, BuildersAndClassification) {
    PLANED P;
    // The coefficients 0, 0, 2, -2 are expected to come back scaled to a unit normal, so 2z − 2 =
    // 0 becomes n = (0,0,1), k = -1; the anchor expected is k times n.
    BuildPlane(&P, 0, 0, 2, -2);  // z = 1
    EXPECT_DOUBLE_EQ(P.k, -1);
    ExpectNear(P.n, {0, 0, 1}, 0);
    ExpectNear(P.anchor, {0, 0, -1}, 0);
    const double above[3] = {5, 5, 1.5}, on[3] = {-3, 7, 1}, below[3] = {0, 0, 0};
    // The signed distance of (5, 5, 1.5) is n·p + k = 1.5 − 1 = 0.5, beyond the 1e-9 tolerance, so
    // the class is 1.
    EXPECT_EQ(Classify_PointD(&P, above, 1e-9), 1);
    EXPECT_EQ(Classify_PointD(&P, on, 1e-12), 0);
    EXPECT_EQ(Classify_PointD(&P, below, 1e-9), -1);
    double s;
    // A tolerance of 1.0 swallows the 0.5 distance, giving class 0, while s still reports the
    // distance itself.
    EXPECT_EQ(Classify_PointD_giving_distance(&P, above, &s, 1.0), 0);
    EXPECT_DOUBLE_EQ(s, 0.5);

    const double A[3] = {0, 0, 0}, B[3] = {1, 1, 1}, C[3] = {2, 2, 2};
    // For collinear A, B and C the expected result is a fallback normal of +z, anchored at the
    // middle point B.
    BuildPlaneFromThreePoints(A, B, C, &P);
    ExpectNear(P.n, {0, 0, 1}, 0);  // collinear points
    ExpectNear(P.anchor, {1, 1, 1}, 0);

    for (int n = 0; n < 20; n++) {
        const triplex a = RandomPoint(), b = RandomPoint(), c = RandomPoint();
        // Every random plane must hold all three points, have a unit normal, and keep anchorDot
        // equal to anchor·n.
        BuildPlaneFromThreePointsT(&P, a, b, c);
        for (triplex q : {a, b, c}) EXPECT_EQ(Classify_PointDT(&P, q, 1e-9), 0);
        EXPECT_NEAR(Tmagnitude(P.n), 1, 1e-12);
        EXPECT_NEAR(P.anchorDot, Tdot_product(P.anchor, P.n), 1e-12);
        // The normal follows the right-hand rule.
        EXPECT_GT(Tdot_product(P.n, Tcross_product(Tsub(b, a), Tsub(c, a))), 0);
    }
    // A zero direction also falls back to +z, and d = −n·point = −3 for the point (1, 2, 3).
    BuildPlaneFromPointAndDirectionT(&P, {1, 2, 3}, {0, 0, 0});
    ExpectNear(P.n, {0, 0, 1}, 0);
    EXPECT_DOUBLE_EQ(P.d, -3);
}

TEST(Planes, RayIsNormalised) {
    const double o[3] = {1, 2, 3}, d[3] = {0, 3, 4}, z[3] = {0, 0, 0};
    double ray[6];
    // The ray array holds the origin in [0..2] and a unit direction in [3..5]; (0,3,4) has length
    // 5 and becomes (0, 0.6, 0.8).
    BuildRay(ray, o, d);
    EXPECT_EQ(ray[0], 1);
    EXPECT_DOUBLE_EQ(ray[4], 0.6);
    EXPECT_DOUBLE_EQ(ray[5], 0.8);
    // A zero direction is expected to become (0,0,1).
    BuildRay(ray, o, z);
    EXPECT_EQ(ray[5], 1);
}

// The mirror fixes the plane's points, flips the side of every other point
// and undoes itself.
TEST(Planes, ReflectionTwiceIsTheIdentity) {
    for (int n = 0; n < 20; n++) {
        PLANED P;
        BuildPlaneFromPointAndDirectionT(&P, RandomPoint(), RandomPoint());
        double M[16], MM[16];
        BuildReflectionMatrixFromPlane(&P, M);
        Multiply4x4by4x4(M, M, MM);
        // Indices where i % 5 == 0 (0, 5, 10, 15) are the diagonal of the 4×4 product, which must
        // be 1, with every other entry 0.
        for (int i = 0; i < 16; i++) EXPECT_NEAR(MM[i], i % 5 == 0 ? 1 : 0, 1e-12);
        ExpectNear(Multiply4x4byTriplex(M, P.anchor), P.anchor, 1e-12);
        const triplex q = RandomPoint();
        const triplex r = Multiply4x4byTriplex(M, q);
        // dq and dr are the signed distances of q and its image; equal and opposite, and their
        // midpoint is the foot q − dq·n on the plane.
        const double dq = Tdot_product(P.n, q) + P.k, dr = Tdot_product(P.n, r) + P.k;
        EXPECT_NEAR(dq, -dr, 1e-12);
        ExpectNear(Tmidpoint(q, r), Tsub(q, Tscale(P.n, dq)), 1e-12);
    }
}

// The line of two planes lies on both, along both planes' directions.
TEST(Planes, TwoPlanesMeetInALine) {
    for (int n = 0; n < 30; n++) {
        PLANED P1, P2;
        BuildPlaneFromPointAndDirectionT(&P1, RandomPoint(), RandomPoint());
        BuildPlaneFromPointAndDirectionT(&P2, RandomPoint(), RandomPoint());
        // |n1 × n2| is the sine of the angle between the normals; below 0.05 (about 2.9°) the line
        // of intersection is poorly conditioned, so the pair is skipped.
        if (Tmagnitude(Tcross_product(P1.n, P2.n)) < 0.05) continue;
        for (int form = 0; form < 2; form++) {
            double line[6];
            // Form 0 runs IntersectTwoPlanes_old_maybe_busted, form 1 IntersectTwoPlanes; both
            // must return 0 and give a point in [0..2] and a unit direction in [3..5].
            ASSERT_EQ(form ? IntersectTwoPlanes(&P1, &P2, line) : IntersectTwoPlanes_old_maybe_busted(&P1, &P2, line), 0);
            for (double t : {0.0, 1.5, -2.0}) {
                // Points at three parameters along the line must all lie on both planes.
                const double q[3] = {line[0] + t * line[3], line[1] + t * line[4], line[2] + t * line[5]};
                double s1, s2;
                // Tolerance 0 since only the distance s is used here.
                Classify_PointD_giving_distance(&P1, q, &s1, 0);
                Classify_PointD_giving_distance(&P2, q, &s2, 0);
                EXPECT_NEAR(s1, 0, 1e-9) << form;
                EXPECT_NEAR(s2, 0, 1e-9) << form;
            }
            EXPECT_NEAR(line[3] * line[3] + line[4] * line[4] + line[5] * line[5], 1, 1e-12);
        }
    }
    // Lines parallel to a coordinate plane: the point is still on both planes
    // and near them, not where the line would cross that coordinate plane.
    for (int n = 0; n < 200; n++) {
        const triplex d = RandomPoint(), p1 = RandomPoint(), p2 = RandomPoint();
        PLANED P1, P2;
        BuildPlaneFromPointAndDirectionT(&P1, p1, {d.x, d.y, 0});  // both normals hold the line horizontal
        // (dx, dy, 0) × (2dx, 2dy, dz) has z part 2dx·dy − 2dy·dx = 0, so the line is always
        // parallel to the x–y plane.
        BuildPlaneFromPointAndDirectionT(&P2, p2, {2 * d.x, 2 * d.y, d.z});
        if (Tmagnitude(Tcross_product(P1.n, P2.n)) < 0.05) continue;
        double line[6];
        ASSERT_EQ(IntersectTwoPlanes_old_maybe_busted(&P1, &P2, line), 0);
        double s1, s2;
        Classify_PointD_giving_distance(&P1, line, &s1, 0);
        Classify_PointD_giving_distance(&P2, line, &s2, 0);
        EXPECT_NEAR(s1, 0, 1e-9);
        EXPECT_NEAR(s2, 0, 1e-9);
        // The reported point must stay within 1000 of the origin rather than running off along the
        // line.
        EXPECT_LT(Tmagnitude(TriplexFromArray(line)), 1e3);
    }
    PLANED A, B;
    BuildPlane(&A, 0, 0, 1, 0);
    BuildPlane(&B, 0, 0, 1, -1);
    double line[6];
    // The planes z = 0 and z = 1 are parallel; both forms must return 1.
    EXPECT_EQ(IntersectTwoPlanes(&A, &B, line), 1);
    EXPECT_EQ(IntersectTwoPlanes_old_maybe_busted(&A, &B, line), 1);
}

TEST(Planes, Projections) {
    // Length of the projection is a·u / |u| = 8 / 2 = 4; a zero u must give 0 rather than a
    // division by zero.
    EXPECT_DOUBLE_EQ(TLengthOfProjectAOntoU({3, 4, 5}, {0, 2, 0}), 4);
    EXPECT_EQ(TLengthOfProjectAOntoU({3, 4, 5}, {0, 0, 0}), 0);
    // (a·u / u·u) u = (6 / 4)(2, 0) = (3, 0).
    const fcomplex p = CProjectAOntoU({3, 4}, {2, 0});
    EXPECT_DOUBLE_EQ(p.re, 3);
    EXPECT_DOUBLE_EQ(p.im, 0);
    // (3·1 + 4·1) / √2 = 7 / √2.
    EXPECT_DOUBLE_EQ(CLengthOfProjectAOntoU({3, 4}, {1, 1}), 7 / std::sqrt(2.0));
}

TEST(Lines, SidesAndCircles) {
    EXPECT_DOUBLE_EQ(linePointPosition2D({0, -1}, {0, 0}, {1, 0}), -1);  // (P − B) × (A − B) = (−1, −1) × (−1, 0)
    EXPECT_DOUBLE_EQ(linePointPosition2D({0, 1}, {0, 0}, {1, 0}), 1);
    EXPECT_DOUBLE_EQ(linePointPosition2D({3, 2}, {1, 1}, {4, -1}), 7);   // (−1, 3) × (−3, 2) = −2 + 9
    // (0,1) and (3,−2) straddle y = 0; (3,0) lies on the line, so it does not count as the
    // opposite side.
    EXPECT_TRUE(onOpppositeSidesOfLine({0, 0}, {1, 0}, {0, 1}, {3, -2}));
    EXPECT_FALSE(onOpppositeSidesOfLine({0, 0}, {1, 0}, {0, 1}, {3, 0}));
    double e1, e2, e3;
    classifyPointOnSideOfLine(&e1, &e2, &e3, {0.2, 0.2}, {0, 0}, {1, 0}, {0, 1});
    // Twice the areas of the triangles P makes with each side: PBC 0.3, PCA
    // and PAB 0.1, adding up to twice ABC's.
    EXPECT_NEAR(e1, 0.6, 1e-15);   // (0.8, −0.2) × (−0.2, 0.8)
    EXPECT_NEAR(e2, 0.2, 1e-15);   // (−0.2, 0.8) × (−0.2, −0.2)
    EXPECT_NEAR(e3, 0.2, 1e-15);   // (−0.2, −0.2) × (0.8, −0.2)
    classifyPointOnSideOfLine(&e1, &e2, &e3, {2, 0}, {0, 0}, {1, 0}, {0, 1});
    EXPECT_DOUBLE_EQ(e1, -1);      // outside BC: (−1, 0) × (−2, 1)
    EXPECT_DOUBLE_EQ(e2, 2);       // (−2, 1) × (−2, 0)
    EXPECT_DOUBLE_EQ(e3, 0);       // on the line AB
    for (int n = 0; n < 20; n++) {
        // Three random points on a known circle; the fitted centre and radius must match it to
        // 1e-9.
        const fcomplex c0 {Uniform(-2, 2), Uniform(-2, 2)};
        const double r0 = Uniform(0.5, 3);
        fcomplex pts[3];
        for (fcomplex& p : pts) {
            const double a = Uniform(0, 2 * M_PI);
            p = {c0.re + r0 * std::cos(a), c0.im + r0 * std::sin(a)};
        }
        // Triples whose doubled area is under 0.1 are nearly collinear and would make the centre
        // ill-conditioned.
        if (std::fabs(Cross2Test(pts)) < 0.1) continue;
        fcomplex c;
        double r;
        circleFrom3Points(&c, &r, pts[0], pts[1], pts[2]);
        EXPECT_NEAR(c.re, c0.re, 1e-9);
        EXPECT_NEAR(c.im, c0.im, 1e-9);
        EXPECT_NEAR(r, r0, 1e-9);
    }
    fcomplex c;
    double r;
    circleFrom3Points(&c, &r, {0, 0}, {2, 0}, {4, 0});  // collinear: midpoint of A and B
    EXPECT_EQ(c.re, 1);
    EXPECT_EQ(r, 1);
    // Coordinates: the circle through (0, 0), (6, 0), (0, 8) has its centre
    // at the hypotenuse's midpoint (3, 4) and radius 5.
    double centre[2];
    // This overload takes bare coordinates and writes the centre into a two-element array.
    circleFrom3Points(centre, &r, 0, 0, 6, 0, 0, 8);
    EXPECT_NEAR(centre[0], 3, 1e-15);
    EXPECT_NEAR(centre[1], 4, 1e-15);
    EXPECT_NEAR(r, 5, 1e-15);
}

TEST(Segments, KnownOutcomes) {
    fcomplex p;
    double overlap;
    // The return code tells the cases apart: 2 is a proper crossing, here at (1,0), 3 is a
    // crossing of the lines outside a segment, 0 is parallel and apart, 1 is collinear but
    // disjoint, and 4 is a collinear overlap.
    EXPECT_EQ(SegmentsIntersectC(&p, &overlap, {0, 0}, {2, 0}, {1, -1}, {1, 1}), 2);
    EXPECT_EQ(p.re, 1);
    EXPECT_EQ(p.im, 0);
    EXPECT_EQ(SegmentsIntersectC(&p, &overlap, {0, 0}, {2, 0}, {3, -1}, {3, 1}), 3);
    // Code 3 still fills p with the crossing of the extended lines.
    EXPECT_EQ(p.re, 3);  // the lines' crossing, beyond B
    EXPECT_EQ(SegmentsIntersectC(&p, &overlap, {0, 0}, {2, 0}, {0, 1}, {2, 1}), 0);
    EXPECT_EQ(SegmentsIntersectC(&p, &overlap, {0, 0}, {2, 0}, {3, 0}, {5, 0}), 1);
    EXPECT_EQ(SegmentsIntersectC(&p, &overlap, {0, 0}, {2, 0}, {1, 0}, {5, 0}), 4);
    // The overlap [1, 2] has length 1, and 1 over AB's length 2 is 0.5, so overlap is a fraction
    // of AB.
    EXPECT_DOUBLE_EQ(overlap, 0.5);
    EXPECT_EQ(p.re, 0);
    // A collinear segment inside another overlaps it.
    EXPECT_EQ(SegmentsIntersectC(&p, &overlap, {0, 0}, {4, 0}, {1, 0}, {2, 0}), 4);
    // Overlap [1, 2] over AB's length 4 gives 0.25.
    EXPECT_DOUBLE_EQ(overlap, 0.25);
    EXPECT_EQ(SegmentsIntersectC(&p, &overlap, {1, 0}, {2, 0}, {0, 0}, {4, 0}), 4);
    // Here all of AB lies inside CD, so the fraction is 1.
    EXPECT_DOUBLE_EQ(overlap, 1.0);
    // Vertical segments are measured too, whatever their direction.
    EXPECT_EQ(SegmentsIntersectC(&p, &overlap, {0, 4}, {0, 0}, {0, 3}, {0, 6}), 4);
    // AB runs from y = 4 down to 0 and CD covers [3, 6]; the overlap [3, 4] is 1 / 4 of AB.
    EXPECT_DOUBLE_EQ(overlap, 0.25);
    EXPECT_EQ(SegmentsIntersectC(&p, &overlap, {0, 0}, {0, 1}, {0, 2}, {0, 3}), 1);
}

// Every form agrees with a classification made by parameters, for both
// orientations of both segments.
TEST(Segments, ClassifiedByGeometryWhateverTheOrientation) {
    for (int n = 0; n < 400; n++) {
        fcomplex A {Uniform(-2, 2), Uniform(-2, 2)}, B {Uniform(-2, 2), Uniform(-2, 2)};
        fcomplex C {Uniform(-2, 2), Uniform(-2, 2)}, D {Uniform(-2, 2), Uniform(-2, 2)};
        // Independent solution of A + r(B − A) = C + s(D − C) by Cramer's rule.
        const double ux = B.re - A.re, uy = B.im - A.im, vx = D.re - C.re, vy = D.im - C.im;
        const double det = -ux * vy + vx * uy;
        if (std::fabs(det) < 0.01) continue;
        const double wx = C.re - A.re, wy = C.im - A.im;
        const double r = (-wx * vy + vx * wy) / det, s = (ux * wy - uy * wx) / det;
        // Draws whose r falls within 1e-6 of a cut-off are skipped, so rounding inside the tested
        // code cannot flip the expected code.
        if (std::fabs(r - 0.001) < 1e-6 || std::fabs(r - 0.999) < 1e-6) continue;
        // Crossings within 0.1% of either end of either segment are expected as code 3, not 2.
        const int want = (r >= 0.001 && r <= 0.999 && s >= 0.001 && s <= 0.999) ? 2 : 3;
        for (int flip = 0; flip < 4; flip++) {
            // Bit 0 of flip swaps A and B, bit 1 swaps C and D, giving all four orientations.
            const fcomplex a = flip & 1 ? B : A, b = flip & 1 ? A : B, c = flip & 2 ? D : C, d = flip & 2 ? C : D;
            fcomplex p;
            double overlap;
            EXPECT_EQ(SegmentsIntersectC(&p, &overlap, a, b, c, d), want) << n << " " << flip;
            const double ad[2] = {a.re, a.im}, bd[2] = {b.re, b.im}, cd[2] = {c.re, c.im}, dd[2] = {d.re, d.im};
            double pd[2], rr;
            EXPECT_EQ(SegmentsIntersectYieldingABparameter(ad, bd, cd, dd, pd, &overlap, &rr), want);
            // rr is measured from a toward b, so swapping the ends turns r into 1 − r.
            EXPECT_NEAR(rr, flip & 1 ? 1 - r : r, 1e-9);
            EXPECT_NEAR(pd[0], A.re + r * ux, 1e-9);
            EXPECT_NEAR(pd[1], A.im + r * uy, 1e-9);
            CGPoint pc;
            EXPECT_EQ(SegmentsIntersectCG(&pc, &overlap, {a.re, a.im}, {b.re, b.im}, {c.re, c.im}, {d.re, d.im}), want);
            const bool proper = r > 1e-3 && r < 1 - 1e-3 && s > 1e-3 && s < 1 - 1e-3;
            // The simple form with tolerance 1e-3 is expected to give 2 for a strict interior
            // crossing and 5 for everything else.
            EXPECT_EQ(SegmentsIntersect_simple(a, b, c, d, 1e-3), proper ? 2 : 5);
        }
    }
}

// Distances agree with a brute-force search along the segment.
TEST(Segments, PointDistanceMatchesBruteForce) {
    for (int n = 0; n < 40; n++) {
        const triplex A = RandomPoint(), B = RandomPoint(), P = RandomPoint();
        double best = 1e300;
        // 20001 samples on a segment at most about 10.4 long are about 5.2e-4 apart, so the
        // sampled minimum exceeds the true one by at most about 2.6e-4, well inside 1e-3; the true
        // distance can never exceed the sampled one.
        for (int i = 0; i <= 20000; i++) best = std::fmin(best, Tdistance(P, Tlerp(i / 20000.0, A, B)));
        const double a[3] = {A.x, A.y, A.z}, b[3] = {B.x, B.y, B.z}, p[3] = {P.x, P.y, P.z};
        double closest[3], r;
        // The 1 clamps the closest point to the segment; r returns its parameter along A to B.
        const double d = DistanceFromPointToLineSegmentD_r(a, b, p, closest, 1, &r);
        EXPECT_NEAR(d, best, 1e-3);
        EXPECT_LE(d, best + 1e-12);
        EXPECT_NEAR(Tdistance({closest[0], closest[1], closest[2]}, Tlerp(r, A, B)), 0, 1e-12);
        triplex ct;
        EXPECT_DOUBLE_EQ(DistanceFromPointToLineSegmentT(&ct, 1, A, B, P), d);
        EXPECT_DOUBLE_EQ(DistanceFromPointToLineSegmentD(a, b, p, closest, 1), d);
        EXPECT_NEAR(DistanceFromPointToLineSegment3D(a, b, p, 1, 1e-8), d, 1e-12);
        // Unclamped: distance to the whole line, never more than to the segment.
        const double line = DistanceFromPointToLineSegmentD(a, b, p, closest, 0);
        EXPECT_LE(line, d + 1e-12);
        EXPECT_NEAR(Tdot_product(Tsub(P, {closest[0], closest[1], closest[2]}), Tsub(B, A)), 0, 1e-9);

        // The 2D forms on the x–y shadow.
        const CGPoint A2 {A.x, A.y}, B2 {B.x, B.y}, P2 {P.x, P.y};
        double best2 = 1e300;
        for (int i = 0; i <= 20000; i++) {
            const CGPoint q = lerpCGPoint(i / 20000.0, A2, B2);
            best2 = std::fmin(best2, std::hypot(q.x - P2.x, q.y - P2.y));
        }
        CGPoint c2;
        double r2;
        const double d2 = DistanceFromPointToLineSegmentCGPoint_r(&c2, 1, &r2, A2, B2, P2);
        EXPECT_NEAR(d2, best2, 1e-3);
        fcomplex cc;
        EXPECT_DOUBLE_EQ(DistanceFromPointToLineSegmentC(&cc, 1, {A.x, A.y}, {B.x, B.y}, {P.x, P.y}), d2);
        const point2D pa = point2D_from_CGPoint(A2), pb = point2D_from_CGPoint(B2), pp = point2D_from_CGPoint(P2);
        double len, len2;
        // The point2D form also returns the segment's length through len.
        EXPECT_NEAR(DistanceFromPointToLineSegment(&pa, &pb, &pp, &len, 1, 1e-8), d2, 1e-12);
        EXPECT_NEAR(len, std::hypot(B.x - A.x, B.y - A.y), 1e-12);
        EXPECT_NEAR(DistanceFromPointToLineSegment_squared(&pa, &pb, &pp, &len2, 1, 1e-8), d2 * d2, 1e-12);
        float rf;
        const CGPoint q = ClosestPointOnLineSegmentYieldingR(1, &rf, A2, B2, P2, 1e-8);
        EXPECT_NEAR(q.x, c2.x, 1e-12);
        // rf is a float, so it is only compared to 1e-6.
        EXPECT_NEAR(rf, r2, 1e-6);
    }
}

TEST(Segments, DistanceEdgeCases) {
    const double A[3] = {0, 0, 0}, B[3] = {1, 0, 0}, P[3] = {2, 1, 0};
    double closest[3], r;
    // P lies beyond B, so the closest point is B with r = 1 and distance √((2−1)² + 1²) = √2.
    EXPECT_DOUBLE_EQ(DistanceFromPointToLineSegmentD_r(A, B, P, closest, 1, &r), std::sqrt(2.0));
    EXPECT_EQ(r, 1);
    EXPECT_EQ(closest[0], 1);
    // A zero-length segment gives r = 0 and the distance to A, √(4 + 1) = √5.
    EXPECT_DOUBLE_EQ(DistanceFromPointToLineSegmentD_r(A, A, P, closest, 1, &r), std::sqrt(5.0));
    EXPECT_EQ(r, 0);
    float rf = 9;
    // rf starts at 9 to show that a degenerate segment still overwrites it, with 0.
    const CGPoint q = ClosestPointOnLineSegmentYieldingR(1, &rf, {1, 1}, {1, 1}, {5, 5}, 1e-8);
    EXPECT_EQ(q.x, 1);
    EXPECT_EQ(rf, 0);
    EXPECT_FLOAT_EQ(float(distanceBetweenCG({0, 0}, {3, 4})), 5);
}

TEST(Segments, ReflectAroundLineTwiceIsTheIdentity) {
    for (int n = 0; n < 20; n++) {
        const CGPoint A {Uniform(-2, 2), Uniform(-2, 2)}, B {Uniform(-2, 2), Uniform(-2, 2)}, P {Uniform(-2, 2), Uniform(-2, 2)};
        const CGPoint R = ReflectAroundLine(A, B, P);
        const CGPoint back = ReflectAroundLine(A, B, R);
        EXPECT_NEAR(back.x, P.x, 1e-9);
        EXPECT_NEAR(back.y, P.y, 1e-9);
        // The mirror image is as far from A and from B as P is.
        EXPECT_NEAR(std::hypot(R.x - A.x, R.y - A.y), std::hypot(P.x - A.x, P.y - A.y), 1e-9);
        EXPECT_NEAR(std::hypot(R.x - B.x, R.y - B.y), std::hypot(P.x - B.x, P.y - B.y), 1e-9);
    }
}

// Both conversions into point2D keep the coordinates and give a point with
// no links (all four -1) and a clear flag, whatever the record held before.
TEST(Segments, ConversionsBetweenTheTwoDimensionalForms) {
    // The values include a huge coordinate and a negative zero; the 0x5A fill means the links and
    // flag pass only if the conversion writes them.
    const struct { double x, y; } cases[] = {{1, 2}, {-0.5, 1e300}, {0, -0.0}, {-7.25, 3.5}};
    for (const auto& c : cases) {
        point2D made[2];
        std::memset(made, 0x5A, sizeof made);
        made[0] = point2D_from_fcomplex(fcomplex{c.x, c.y});
        made[1] = point2D_from_CGPoint(CGPoint{c.x, c.y});
        for (const point2D& p : made) {
            EXPECT_EQ(p.x, c.x);
            EXPECT_EQ(p.y, c.y);
            for (int64_t link : p.links) EXPECT_EQ(link, -1);
            EXPECT_EQ(p.flag, 0);
            EXPECT_EQ(fcomplex_from_point2D(p).re, c.x);
            EXPECT_EQ(fcomplex_from_point2D(p).im, c.y);
            EXPECT_EQ(CGPoint_from_point2D(p).x, c.x);
            EXPECT_EQ(CGPoint_from_point2D(p).y, c.y);
        }
    }
}

TEST(Vectors, NormalisingAndCorners) {
    float f[3] = {0, 0, 0};
    NormalizeVector(f);
    // A zero vector is expected to normalise to (0,0,1) rather than to NaN.
    EXPECT_EQ(f[2], 1);
    double d[3] = {3, 0, 4};
    NormalizeVectorD(d);
    EXPECT_DOUBLE_EQ(d[2], 0.8);
    triplex t {0, 0, 0};
    NormalizeVectorSlowlyTriplex(&t);
    EXPECT_EQ(t.z, 1);
    float g[2] = {3, 4};
    normalize2(g);
    EXPECT_FLOAT_EQ(g[0], 0.6f);
    // The cosine of the angle at the middle point: a right angle gives 0, the same direction gives
    // 1.
    EXPECT_NEAR(DotProductAround3DpointsT({1, 0, 0}, {0, 0, 0}, {0, 1, 0}), 0, 1e-15);
    EXPECT_NEAR(DotProductAround3DpointsT({1, 0, 0}, {0, 0, 0}, {2, 0, 0}), 1, 1e-15);
    const double A[3] = {1, 0, 0}, B[3] = {0, 0, 0}, C[3] = {0, 1, 0};
    double out[3];
    NormalizedCrossProductAround3DpointsD(A, B, C, out);
    EXPECT_NEAR(out[2], 1, 1e-15);
}

TEST(Vectors, BasesAndSpins) {
    double M[16];
    BuildTranslationMatrix(M, 1, 2, 3);
    // A pure translation by (1,2,3) maps (1,1,1) to (2,3,4) exactly.
    ExpectNear(ChangeTheBasis(M, {1, 1, 1}), {2, 3, 4}, 0);
    ExpectNear(GetBasisOrigin(M), {1, 2, 3}, 0);
    BuildScalingMatrix({2, 3, 4}, M);
    ExpectNear(ChangeTheBasis(M, {1, 1, 1}), {2, 3, 4}, 0);
    BuildBasisTransitionMatrix(M, {5, 5, 5}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1});
    // With origin (5,5,5) and the first axis along (0,1,0), the point (1,0,0) lands on (5,6,5).
    ExpectNear(ChangeTheBasis(M, {1, 0, 0}), {5, 6, 5}, 0);
    EXPECT_EQ(M[15], 1);
    BuildBasis(M, 1, 2, 3);
    // Unlike the transition matrix, BuildBasis leaves M[15] at 0.
    EXPECT_EQ(M[15], 0);
    // Columns (x, y, z), (y, −x, z) and (x, z, −y), the test being 28 here.
    const double want[12] = {1, 2, 1, 0, 2, -1, 3, 0, 3, 3, -2, 0};
    for (int i = 0; i < 12; i++) EXPECT_EQ(M[i], want[i]) << i;
    BuildBasis(M, 1, 0, -1);  // test −2: the third column becomes (−x, −z, y)
    EXPECT_EQ(M[2], -1);
    EXPECT_EQ(M[6], 1);
    EXPECT_EQ(M[10], 0);

    for (int n = 0; n < 20; n++) {
        const triplex axis = Tnormalize(RandomPoint()), centre = RandomPoint(), p = RandomPoint();
        const double th = Uniform(-3, 3);
        // A random rotation must keep the distance to the centre and the height along the axis,
        // and rotating back by −th must return p.
        const triplex q = SpinPointAroundAxis(centre, axis, th, p);
        // Distance to the centre and height along the axis are kept.
        EXPECT_NEAR(Tdistance(q, centre), Tdistance(p, centre), 1e-12);
        EXPECT_NEAR(Tdot_product(Tsub(q, centre), axis), Tdot_product(Tsub(p, centre), axis), 1e-12);
        ExpectNear(SpinPointAroundAxis(centre, axis, -th, q), p, 1e-12);
    }
    // Clockwise seen from the tip of +z.
    ExpectNear(SpinPointAroundAxis({0, 0, 0}, {0, 0, 1}, M_PI / 2, {1, 0, 0}), {0, -1, 0}, 1e-15);

    const spintype s = GetSpintypeForIdentity();
    const double* w = &s.centre.x;
    // The static assert pins spintype at 23 doubles, so the loop can walk it as a flat array
    // starting at centre.x.
    static_assert(sizeof(spintype) == 23 * sizeof(double));
    for (int i = 0; i < 23; i++) EXPECT_EQ(w[i], (i == 3 || i == 7 || i == 12 || i == 17 || i == 22) ? 1 : 0) << i;
}

TEST(Vectors, OctantFoldUnfoldsToTheSamePoint) {
    fcomplex p {-1, -3};
    int flags = -1;
    // (−1, −3) folds to (3, 1), inside 0 ≤ im ≤ re, and flags records the folds so that
    // unfold_octants can undo them; flags starts at −1 to show it is overwritten.
    fold_octants(&p, &flags);
    EXPECT_EQ(p.re, 3);
    EXPECT_EQ(p.im, 1);
    EXPECT_EQ(flags, 7);
    unfold_octants(&p, flags);
    EXPECT_EQ(p.re, -1);
    EXPECT_EQ(p.im, -3);
    for (int n = 0; n < 200; n++) {
        const fcomplex q {Uniform(-5, 5), Uniform(-5, 5)};
        fcomplex f = q;
        fold_octants(&f, &flags);
        EXPECT_TRUE(f.re >= 0 && f.im >= 0 && f.im <= f.re);
        unfold_octants(&f, flags);
        // Folding is undone exactly, with no rounding error, so exact equality is required.
        EXPECT_EQ(f.re, q.re);
        EXPECT_EQ(f.im, q.im);
    }
}

// The remaining entry points agree with the forms tested above and with the
// closed forms of a right angle.
TEST(Segments, OtherEntryPointsAgree) {
    const CGPoint A = {0, 0}, B = {4, 0}, P = {1, 3};
    CGPoint closest;
    // P = (1,3) lies above AB; its foot is (1,0), at distance 3.
    EXPECT_DOUBLE_EQ(DistanceFromPointToLineSegmentCGPoint(&closest, 1, A, B, P), 3.0);
    EXPECT_EQ(closest.x, 1.0);
    // (6,2) lies beyond B, so the clamped form stops at (4,0) while the unclamped one gives x = 6.
    const CGPoint c = ClosestPointOnLineSegment(1, A, B, {6, 2}, 1e-8);
    EXPECT_EQ(c.x, 4.0);  // clamped at B
    EXPECT_EQ(ClosestPointOnLineSegment(0, A, B, {6, 2}, 1e-8).x, 6.0);
    const double a[2] = {0, 0}, b[2] = {2, 0}, cc[2] = {1, -1}, d[2] = {1, 1};
    double point[2], overlap;
    EXPECT_EQ(SegmentsIntersect(a, b, cc, d, point, &overlap), 2);
    EXPECT_EQ(point[0], 1.0);
    double r;
    CGPoint q;
    EXPECT_EQ(SegmentsIntersectYieldingABParameterCG(&q, &overlap, &r, {0, 0}, {4, 0}, {3, -1}, {3, 1}), 2);
    // The crossing at x = 3 on a segment of length 4 gives r = 3 / 4.
    EXPECT_DOUBLE_EQ(r, 0.75);
    EXPECT_EQ(q.x, 3.0);

    const double corner[3] = {0, 0, 0}, x[3] = {2, 0, 0}, y[3] = {0, 5, 0}, diag[3] = {3, 3, 0};
    EXPECT_NEAR(DotProductAround3DpointsD(x, corner, y), 0.0, 1e-15);
    // Vectors (2,0,0) and (3,3,0) meet at 45°, whose cosine is √0.5.
    EXPECT_NEAR(DotProductAround3DpointsD(x, corner, diag), std::sqrt(0.5), 1e-15);
    float f[3] = {3, 0, 4};
    normalize3(f);
    EXPECT_FLOAT_EQ(f[0], 0.6f);
    EXPECT_FLOAT_EQ(f[2], 0.8f);
    float z[3] = {0, 0, 0};
    NormalizeVectorSlowly(z);
    // The slow float form also maps a zero vector to +z.
    EXPECT_EQ(z[2], 1.0f);
    double g[3] = {0, -2, 0};
    NormalizeVectorSlowlyD(g);
    EXPECT_EQ(g[1], -1.0);
}

}  // namespace
