/*
 * Checks the barycentric and bilinear coordinate routines against values worked by hand and
 * against a local bilinear formula. Points go to barycentrics of three corners and back through
 * the fcomplex, triplex, CG-point and array forms, and the inside tests are checked at their
 * tolerance edges. The PolyFixture fills a heap polyhedron's net vertices and triangles directly;
 * the tests call barycentrics_precalc on a triangle before find_barycentrics reads the box and
 * inverse determinant it stores there. Face barycentrics become points on the solid by linear or
 * spherical blending, and quadrilateral points go back to (u, v). Random cases use fixed seeds, so
 * every run checks the same shapes.
 */
#include "polyhedra/barycentrics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <array>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "common/angles.h"

namespace {

// Used by Quads to place corners by angle.
constexpr double pi = std::numbers::pi;

// Compares each part on its own with the same absolute tolerance; a tolerance of 0 demands equal
// values.
void ExpectNear(fcomplex a, fcomplex b, double tol) {
    EXPECT_NEAR(a.re, b.re, tol);
    EXPECT_NEAR(a.im, b.im, tol);
}
void ExpectNear(triplex a, triplex b, double tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Bilinear patch point, written from the definition.
fcomplex Bilinear(double u, double v, fcomplex A, fcomplex B, fcomplex C, fcomplex D) {
    // Corners run A, B, C, D around the patch. At u = v = 1 the terms sum to A + (B − A) + (D − A)
    // + (A − B + C − D) = C, and (0, 1) gives D.
    return {A.re + u * (B.re - A.re) + v * (D.re - A.re) + u * v * (A.re - B.re + C.re - D.re),
            A.im + u * (B.im - A.im) + v * (D.im - A.im) + u * v * (A.im - B.im + C.im - D.im)};
}

TEST(Barycentrics, CornersCentroidAndRoundTrips) {
    const fcomplex P1{0.3, -1}, P2{2.5, 0.2}, P3{-0.4, 1.7};
    const fcomplex corners[3] = {P1, P2, P3};
    // Each corner has barycentric 1 for itself and 0 for the other two.
    for (int c = 0; c < 3; ++c) {
        double b[3];
        XY_and_3points_to_barycentrics(&b[0], &b[1], &b[2], corners[c], P1, P2, P3);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(b[i], i == c ? 1 : 0, 1e-15);
    }
    double b1, b2, b3;
    // The centroid is (P1 + P2 + P3) / 3, so all three barycentrics are 1/3.
    XY_and_3points_to_barycentrics(&b1, &b2, &b3, Cscale(Caddthree(P1, P2, P3), 1.0 / 3), P1, P2, P3);
    EXPECT_NEAR(b1, 1.0 / 3, 1e-15);
    EXPECT_NEAR(b2, 1.0 / 3, 1e-15);
    EXPECT_NEAR(b3, 1.0 / 3, 1e-15);

    std::mt19937_64 rng(8);
    std::uniform_real_distribution<double> d(-3, 3);
    for (int i = 0; i < 200; ++i) {
        const fcomplex Q1{d(rng), d(rng)}, Q2{d(rng), d(rng)}, Q3{d(rng), d(rng)}, P{d(rng), d(rng)};
        // Triangles whose doubled area is below 0.1 are skipped, since near-flat triangles give
        // barycentrics that magnify rounding past 1e-12.
        if (std::fabs(Ccross_product(Csub(Q2, Q1), Csub(Q3, Q1))) < 0.1) continue;
        XY_and_3points_to_barycentrics(&b1, &b2, &b3, P, Q1, Q2, Q3);
        EXPECT_NEAR(b1 + b2 + b3, 1.0, 1e-12);
        // Every way back to the point agrees.
        ExpectNear(barycentric_complex(b2, b3, Q1, Q2, Q3), P, 1e-12);
        ExpectNear(barycentric_b2_b3_and_3_points_to_complex(b2, b3, Q1, Q2, Q3), P, 1e-12);
        // The CG form takes b1 and b2 instead, leaving b3 implied.
        ExpectNear(three_points_and_barycentrics_to_XY_CG(CGPointFromComplex(Q1), CGPointFromComplex(Q2),
                                                          CGPointFromComplex(Q3), b1, b2),
                   P, 1e-12);
        ExpectNear(CFromT(barycentric_weighted(b1, b2, b3, TFromC(Q1), TFromC(Q2), TFromC(Q3))), P, 1e-12);
        ExpectNear(CFromT(barycentric_triplex(b2, b3, TFromC(Q1), TFromC(Q2), TFromC(Q3))), P, 1e-12);
        // The other entry points give the same barycentrics.
        double c[3];
        // The array form fills all of c; only the middle entry is compared.
        XY_and_3points_to_barycentricsT(c, TFromC(P), TFromC(Q1), TFromC(Q2), TFromC(Q3));
        EXPECT_NEAR(c[1], b2, 1e-12);
        XY_and_3points_to_barycentrics_CG(&c[0], &c[1], &c[2], CGPointFromComplex(P), CGPointFromComplex(Q1),
                                          CGPointFromComplex(Q2), CGPointFromComplex(Q3));
        // Exact equality: the CG form gives bit for bit the b3 of the fcomplex form.
        EXPECT_EQ(c[2], b3);
        // With a check flag of 0 the call returns 1 for any triangle with area. With 1 it returns
        // 1 only if every barycentric is at least about −1e-6, as the next check spells out.
        EXPECT_EQ(complex_and_3_points_to_barycentrics(&c[0], &c[1], &c[2], 0, P, Q1, Q2, Q3), 1);
        EXPECT_NEAR(c[0], b1, 1e-12);
        EXPECT_EQ(complex_and_3_points_to_barycentrics(&c[0], &c[1], &c[2], 1, P, Q1, Q2, Q3),
                  (b1 >= -1e-6 && b2 >= -1e-6 && b3 >= -1e-6) ? 1 : 0);
    }
}

// D is 0.2A + 0.3B + 0.5C per component. For y that is 0.4 + 0 + 2.5 = 2.9.
TEST(Barycentrics, ArrayFormsAreTheWeightedSum) {
    const double A[3] = {1, 2, 3}, B[3] = {-1, 0, 4}, C[3] = {0, 5, -2};
    double D[3];
    D_Gets_Barycentric_of_A_B_C(A, B, C, D, 0.2, 0.3, 0.5);
    EXPECT_NEAR(D[1], 0.2 * 2 + 0.3 * 0 + 0.5 * 5, 1e-15);
    // BuildVector is the barycentric point with weights (s, 1 - t, t - s).
    double P[3];
    // Both 0.25 and 0.75 are exact in float, so the float t adds no rounding. The weights come to
    // (0.25, 0.25, 0.5).
    BuildVector(A, B, C, P, 0.25, 0.75f);
    D_Gets_Barycentric_of_A_B_C(A, B, C, D, 0.25, 0.25, 0.5);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(P[i], D[i], 1e-15);
}

TEST(Barycentrics, InsideTolerances) {
    const fcomplex P1{0, 0}, P2{1, 0}, P3{0, 1};
    double b1, b2, b3;
    // Just below the edge P1-P2.
    EXPECT_EQ(complex_and_3_points_to_barycentrics(&b1, &b2, &b3, 1, {0.5, -1e-7}, P1, P2, P3), 1);
    EXPECT_EQ(complex_and_3_points_to_barycentrics(&b1, &b2, &b3, 1, {0.5, -1e-5}, P1, P2, P3), 0);
    EXPECT_EQ(complex_and_3_points_to_barycentrics(&b1, &b2, &b3, 0, {0.5, -1e-5}, P1, P2, P3), 1);
    // A triangle without area holds no point, with or without the check.
    EXPECT_EQ(complex_and_3_points_to_barycentrics(&b1, &b2, &b3, 1, {0.5, 0.5}, P1, P2, {2, 0}), 0);
    EXPECT_EQ(complex_and_3_points_to_barycentrics(&b1, &b2, &b3, 0, {0.5, 0.5}, P1, P2, {2, 0}), 0);
    EXPECT_TRUE(std::isfinite(b1) && std::isfinite(b2) && std::isfinite(b3));

    // The margin lies between 0.00005 and 0.0001 above one, and between 0.00009 and 0.0001 below
    // zero.
    EXPECT_TRUE(bary_is_inside(1.00005, 0, 0));
    EXPECT_FALSE(bary_is_inside(1.0001, 0, 0));
    EXPECT_FALSE(bary_is_inside(0, -0.0001, 0));
    EXPECT_TRUE(bary_is_inside(0, -0.00009, 0));
    // The same margin applies to both u and v of a bilinear pair.
    EXPECT_TRUE(bilinear_is_in_quad({1.00009, -0.00009}));
    EXPECT_FALSE(bilinear_is_in_quad({0.5, 1.0002}));
    // Returns −1 below the margin under zero, 1 past the margin over one, and 0 in between.
    EXPECT_EQ(classify_component(-0.0001), -1);
    EXPECT_EQ(classify_component(-0.00009), 0);
    EXPECT_EQ(classify_component(1.0001), 1);
    EXPECT_EQ(classify_component(0.5), 0);

    // The steps (1, 0) and (0.5, √0.75) span a lattice of unit equilateral triangles. The bounding
    // triangle is equilateral with side 4 and its apex at (2, 4√0.75).
    TriangleLattice lattice{{1, 0}, {0.5, std::sqrt(0.75)}, {{0, 0}, {4, 0}, {2, 4 * std::sqrt(0.75)}}};
    fcomplex P;
    double b[3];
    // Point (1, 1) is 1·(1, 0) + 1·(0.5, √0.75) = (1.5, √0.75). Point (4, 1) lands at (4.5,
    // √0.75), right of the triangle.
    EXPECT_TRUE(iso_in_triangle(1, 1, &lattice, &P, b));
    ExpectNear(P, {1.5, std::sqrt(0.75)}, 1e-15);
    EXPECT_NEAR(b[0] + b[1] + b[2], 1, 1e-15);
    EXPECT_TRUE(iso_in_triangle(0, 4, &lattice, &P, b));  // the apex corner
    EXPECT_FALSE(iso_in_triangle(4, 1, &lattice, &P, b));
}

// A polyhedron with a few hand-made net triangles.
class PolyFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The polyhedron is created afresh for each test, so net data from one test cannot reach
        // the next.
        poly.reset(new polyhedron());  // zeroed: tens of megabytes, on the heap
    }
    // Stores the net position (x, y) and the solid position, the latter narrowed to float.
    void SetNetVertex(int64_t i, float x, float y, triplex solid = {0, 0, 0}) {
        poly->netVertex[i] = {x, y, float(solid.x), float(solid.y), float(solid.z)};
    }
    // The three corners are indices into netVertex.
    void SetTriangle(int64_t t, int64_t a, int64_t b, int64_t c) {
        poly->netTriangle[t].vertex[0] = a;
        poly->netTriangle[t].vertex[1] = b;
        poly->netTriangle[t].vertex[2] = c;
    }
    std::unique_ptr<polyhedron> poly;
};

TEST_F(PolyFixture, PrecalcAndFindBarycentrics) {
    SetNetVertex(0, 0.1f, 0.2f);
    SetNetVertex(1, 0.9f, 0.25f);
    SetNetVertex(2, 0.4f, 0.8f);
    SetTriangle(0, 0, 1, 2);
    // Precalc stores the triangle's box and inverse determinant. D = 0.8·0.6 − 0.05·0.3 = 0.465,
    // so the inverse is about 2.1505.
    EXPECT_EQ(barycentrics_precalc(0, poly.get()), kBaryPrecalcGood);
    const PolyNetTriangle& tri = poly->netTriangle[0];
    EXPECT_EQ(tri.minX, 0.1f);
    EXPECT_EQ(tri.maxX, 0.9f);
    EXPECT_EQ(tri.minY, 0.2f);
    EXPECT_EQ(tri.maxY, 0.8f);
    const double D = (0.9 - 0.1) * (0.8 - 0.2) - (0.25 - 0.2) * (0.4 - 0.1);
    EXPECT_NEAR(tri.inverseDeterminant, 1 / D, 1e-5);
    // A good triangle leaves the status at zero.
    EXPECT_EQ(poly->status, 0);

    std::mt19937_64 rng(12);
    // The unit square holds the triangle's box [0.1, 0.9] × [0.2, 0.8], so points both inside and
    // outside are drawn.
    std::uniform_real_distribution<float> d(0, 1);
    int hits = 0;
    for (int i = 0; i < 300; ++i) {
        const float x = d(rng), y = d(rng);
        double want[3];
        XY_and_3points_to_barycentrics(&want[0], &want[1], &want[2], {x, y}, {0.1f, 0.2f}, {0.9f, 0.25f},
                                       {0.4f, 0.8f});
        // Values of −9 show b unwritten; b is compared only on a hit.
        float b[3] = {-9, -9, -9};
        const int hit = find_barycentrics(0, &b[0], &b[1], &b[2], poly.get(), x, y);
        const bool inside = want[0] >= -1e-6 && want[1] >= -1e-6 && want[2] >= -1e-6;
        // Points within 1e-4 of an edge in any barycentric skip the hit check. Float corners may
        // put such points on either side.
        if (std::fabs(want[0]) > 1e-4 && std::fabs(want[1]) > 1e-4 && std::fabs(want[2]) > 1e-4) {
            EXPECT_EQ(hit, inside ? 1 : 0);
        }
        if (hit) {
            ++hits;
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(b[k], want[k], 1e-5);
            double P[3];
            // Back on the net the third coordinate is 0.
            Get2DPointFromTriangleAndBarys(0, P, poly.get(), b[0], b[1], b[2]);
            EXPECT_NEAR(P[0], x, 1e-5);
            EXPECT_NEAR(P[1], y, 1e-5);
            EXPECT_EQ(P[2], 0.0);
        }
    }
    // The triangle covers about 0.23 of the square, so around 70 of 300 points hit; at least 20
    // ensures the round trips ran.
    EXPECT_GT(hits, 20);
}

TEST_F(PolyFixture, DegenerateAndBrokenTrianglesAreReported) {
    SetNetVertex(0, 0, 0);
    SetNetVertex(1, 1, 1);
    SetNetVertex(2, 2, 2);  // collinear
    SetTriangle(0, 0, 1, 2);
    EXPECT_EQ(barycentrics_precalc(0, poly.get()), kBaryPrecalcDegenerate);
    // A degenerate triangle gets inverse determinant 0, and points along its segment from (0, 0)
    // to (2, 2) are not found in it below.
    EXPECT_EQ(poly->netTriangle[0].inverseDeterminant, 0.0f);
    EXPECT_EQ(poly->netTriangle[0].maxX, 2.0f);  // the box is still there for the span lists
    float b1, b2, b3;
    for (float x : {0.0f, 0.5f, 1.0f, 1.5f}) EXPECT_EQ(find_barycentrics(0, &b1, &b2, &b3, poly.get(), x, x), 0);
    EXPECT_EQ(poly->status, 0);

    // A corner on the opposite side up to float rounding (a face corner on
    // the face's own edge) leaves a sliver of rounding-noise area: it holds
    // no point either. A thin triangle of real height still does.
    const struct {
        // lift: how far corner 5 sits above the 3–4 midpoint, or 1.0 to mean one float step up.
        float lift;
        // The precalc result the case expects.
        int want;
    } thin[] = {{0.0f, kBaryPrecalcDegenerate}, {1.0f, kBaryPrecalcDegenerate}, {1e-4f, kBaryPrecalcGood}};
    for (const auto& c : thin) {
        SetNetVertex(3, 2.2f, 0.4f);
        SetNetVertex(4, 2.65f, 0.15f);
        // The midpoint is computed in float, so it lies on the 3–4 line up to float rounding.
        const float mx = 0.5f * (2.2f + 2.65f), my = 0.5f * (0.4f + 0.15f);
        // A lift of 1.0 is not used as a height: it selects the next float above the midpoint's y.
        // That corner differs from the line only by rounding noise.
        SetNetVertex(5, mx, c.lift == 1.0f ? std::nextafter(my, 1.0f) : my + c.lift);
        SetTriangle(3, 3, 4, 5);
        EXPECT_EQ(barycentrics_precalc(3, poly.get()), c.want) << c.lift;
        EXPECT_EQ(poly->netTriangle[3].inverseDeterminant == 0.0f, c.want == kBaryPrecalcDegenerate) << c.lift;
    }

    // An index of kMax2DVertices is rejected as out of range, as is −1 further down.
    SetTriangle(1, 0, kMax2DVertices, 2);
    // The preset 7 shows the rejected triangle's fields stay unwritten.
    poly->netTriangle[1].inverseDeterminant = 7.0f;
    EXPECT_EQ(barycentrics_precalc(1, poly.get()), kBaryPrecalcBadVertexIndex);
    EXPECT_EQ(poly->status, kPolyStatusVertexIndexOutOfRange);
    EXPECT_EQ(poly->netTriangle[1].inverseDeterminant, 7.0f);  // nothing stored
    // The status is reset, so the second failure is seen on its own.
    poly->status = 0;
    SetTriangle(2, 0, 1, -1);
    EXPECT_EQ(barycentrics_precalc(2, poly.get()), kBaryPrecalcBadVertexIndex);
    EXPECT_EQ(poly->status, kPolyStatusVertexIndexOutOfRange);
}

TEST_F(PolyFixture, LinearPointOnTheSolid) {
    // The solid corners are the unit axes, so the blended point equals the barycentric triple
    // itself, (0.2, 0.3, 0.5).
    SetNetVertex(0, 0, 0, {1, 0, 0});
    SetNetVertex(1, 1, 0, {0, 1, 0});
    SetNetVertex(2, 0, 1, {0, 0, 1});
    SetTriangle(0, 0, 1, 2);
    double P[3];
    Get3DPointFromFaceAndBarys(0, P, poly.get(), 0.2, 0.3, 0.5);
    EXPECT_NEAR(P[0], 0.2, 1e-7);
    EXPECT_NEAR(P[1], 0.3, 1e-7);
    EXPECT_NEAR(P[2], 0.5, 1e-7);
    float F[3];
    Get3DPointFromFaceAndBarysF(0, F, poly.get(), 0.2, 0.3, 0.5);
    EXPECT_FLOAT_EQ(F[2], 0.5f);
}

// Direction of the equirectangular unit position (u, v).
triplex Dir(double u, double v) { return RectangularToSphericalTUnitary(u, v); }

TEST_F(PolyFixture, SphericalBlendGivesUnitVectorsAndCorners) {
    // Spherical blending on. The net positions are all (0, 0) and play no part in the 3D point.
    poly->sphericalBlend = 1;
    const triplex c[3] = {Dir(0.3, 0.3), Dir(0.45, 0.35), Dir(0.35, 0.6)};
    for (int i = 0; i < 3; ++i) SetNetVertex(i, 0, 0, c[i]);
    SetTriangle(0, 0, 1, 2);
    for (int i = 0; i < 3; ++i) {
        double P[3];
        // The bools convert to 1.0 and 0.0, giving each corner's own barycentrics.
        Get3DPointFromFaceAndBarys(0, P, poly.get(), i == 0, i == 1, i == 2);
        ExpectNear({P[0], P[1], P[2]}, c[i], 2e-6);
    }
    std::mt19937_64 rng(13);
    std::uniform_real_distribution<double> d(0, 1);
    for (int i = 0; i < 100; ++i) {
        // b2 lies in [0, 1), b3 in [0, 1 − b2) and b1 is the rest. Every triple lies in the
        // triangle and sums to 1.
        const double b2 = d(rng), b3 = d(rng) * (1 - b2), b1 = 1 - b2 - b3;
        double P[3];
        Get3DPointFromFaceAndBarys(0, P, poly.get(), b1, b2, b3);
        EXPECT_NEAR(P[0] * P[0] + P[1] * P[1] + P[2] * P[2], 1.0, 1e-6);
        // Longitude and latitude are the blends of the corners'.
        double u, v;
        SphericalToRectangularD(P, &u, &v);
        EXPECT_NEAR(v, b1 * 0.3 + b2 * 0.35 + b3 * 0.6, 1e-7);
        EXPECT_NEAR(u, b1 * 0.3 + b2 * 0.45 + b3 * 0.35, 1e-6);
    }
}

TEST_F(PolyFixture, SphericalBlendAcrossTheSeam) {
    poly->sphericalBlend = 1;
    // Longitudes 0.95, 0.05, 0.9 blend as 0.95, 1.05, 0.9.
    SetNetVertex(0, 0, 0, Dir(0.95, 0.4));
    SetNetVertex(1, 0, 0, Dir(0.05, 0.5));
    SetNetVertex(2, 0, 0, Dir(0.9, 0.6));
    SetTriangle(0, 0, 1, 2);
    double P[3], u, v;
    Get3DPointFromFaceAndBarys(0, P, poly.get(), 0.25, 0.5, 0.25);
    SphericalToRectangularD(P, &u, &v);
    EXPECT_NEAR(u, 0.25 * 0.95 + 0.5 * 1.05 + 0.25 * 0.9, 1e-6);
    // Longitudes 0.95, 0.5, 0.05 span more than the seam: nothing is shifted.
    SetNetVertex(1, 0, 0, Dir(0.5, 0.5));
    SetNetVertex(2, 0, 0, Dir(0.05, 0.6));
    Get3DPointFromFaceAndBarys(0, P, poly.get(), 0.25, 0.5, 0.25);
    SphericalToRectangularD(P, &u, &v);
    // Worked: 0.2375 + 0.25 + 0.0125 = 0.5, the plain blend.
    EXPECT_NEAR(u, 0.25 * 0.95 + 0.5 * 0.5 + 0.25 * 0.05, 1e-6);
}

TEST_F(PolyFixture, SphericalBlendNearThePoles) {
    poly->sphericalBlend = 1;
    // Corners within a thousandth of the poles count as poles; these keep a
    // longitude of their own so the chosen weights show in the result.
    const double uA = 0.1, uB = 0.6, uC = 0.2;  // clear of the seam
    SetNetVertex(0, 0, 0, Dir(uA, 0.0005));
    SetNetVertex(1, 0, 0, Dir(uB, 0.9995));
    SetTriangle(0, 0, 1, 2);
    const double b1 = 0.2, b2 = 0.3, b3 = 0.5;
    // vC is the third corner's latitude; wA, wB and wC are the weights each corner's longitude
    // gets.
    struct Case { double vC, wA, wB, wC; };
    // Top pole nearer the third corner in latitude: weights (1, 0, 1);
    // bottom pole nearer: (0, 1, 1).
    for (const Case& c : {Case{0.3, 1, 0, 1}, Case{0.7, 0, 1, 1}}) {
        SetNetVertex(2, 0, 0, Dir(uC, c.vC));
        double P[3], u, v;
        Get3DPointFromFaceAndBarys(0, P, poly.get(), b1, b2, b3);
        SphericalToRectangularD(P, &u, &v);
        // Worked for vC = 0.3: (0.2·0.1 + 0.5·0.2) / (0.2 + 0.5) ≈ 0.1714. For vC = 0.7: (0.3·0.6
        // + 0.5·0.2) / 0.8 = 0.35.
        const double wantU = (c.wA * b1 * uA + c.wB * b2 * uB + c.wC * b3 * uC) / (c.wA * b1 + c.wB * b2 + c.wC * b3);
        EXPECT_NEAR(u, wantU, 1e-5) << c.vC;
        // Latitude still blends with all three weights.
        EXPECT_NEAR(v, b1 * 0.0005 + b2 * 0.9995 + b3 * c.vC, 1e-6);
    }
    // Exactly at a pole corner, and on a triangle of poles only, the answer is
    // still a finite unit vector.
    SetNetVertex(0, 0, 0, {0, 1, 0});
    SetNetVertex(1, 0, 0, {0, -1, 0});
    double P[3];
    // The barycentrics (1, 0, 0) at an exact pole corner give that pole back.
    Get3DPointFromFaceAndBarys(0, P, poly.get(), 1, 0, 0);
    ExpectNear({P[0], P[1], P[2]}, {0, 1, 0}, 1e-7);
    // All three corners are now poles.
    SetNetVertex(2, 0, 0, {0, 1, 0});
    Get3DPointFromFaceAndBarys(0, P, poly.get(), 0.3, 0.3, 0.4);
    EXPECT_TRUE(std::isfinite(P[0]) && std::isfinite(P[1]) && std::isfinite(P[2]));
    EXPECT_NEAR(P[0] * P[0] + P[1] * P[1] + P[2] * P[2], 1.0, 1e-6);
}

TEST_F(PolyFixture, PointsOnPolyfaces) {
    // The fourth corner is lifted to z = 1, so the quad is not planar.
    std::vector<triplex> coords = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 1}};
    // coords3D points into the local vector. It is cleared at the end, so poly keeps no pointer
    // into it.
    poly->coords3D = coords.data();
    PolyFace3D& f = poly->face3D[0];
    f.count = 4;
    for (int i = 0; i < 4; ++i) f.vertex[i] = i;
    // The barycentrics use corners 0, 1, 2: 0.3·(1, 0, 0) + 0.5·(1, 1, 0) = (0.8, 0.5, 0).
    ExpectNear(barys_to_point_in_polyface(poly.get(), 0, 0.2, 0.3, 0.5), {0.8, 0.5, 0}, 1e-15);
    // k = 3 takes corners 3, 0, 1, 2 as A, B, C, D.
    ExpectNear(bilinears_to_point_in_polyface(poly.get(), 0, 3, 0, 0), coords[3], 0);
    ExpectNear(bilinears_to_point_in_polyface(poly.get(), 0, 3, 1, 0), coords[0], 0);
    ExpectNear(bilinears_to_point_in_polyface(poly.get(), 0, 3, 1, 1), coords[1], 0);
    ExpectNear(bilinears_to_point_in_polyface(poly.get(), 0, 3, 0, 1), coords[2], 0);
    // With k = 0 the corners are 0 to 3 in order. The patch centre is their mean, (0.5, 0.5,
    // 0.25).
    ExpectNear(bilinears_to_point_in_polyface(poly.get(), 0, 0, 0.5, 0.5), {0.5, 0.5, 0.25}, 1e-15);
    poly->coords3D = nullptr;
}

TEST(Barycentrics, NormalizeAndRectangularize) {
    double z[3] = {0, 0, 0};
    // The zero vector maps to (0.5, 0.5, 0) and returns 1. The +x direction gets u = 0.75. Vectors
    // on or near the y axis return 0.
    EXPECT_EQ(Normalize_and_RectangularizeD(z), 1.0);
    EXPECT_EQ(z[0], 0.5);
    EXPECT_EQ(z[1], 0.5);
    EXPECT_EQ(z[2], 0.0);
    double east[3] = {5, 0, 0};
    EXPECT_EQ(Normalize_and_RectangularizeD(east), 1.0);
    EXPECT_NEAR(east[0], 0.75, 1e-15);
    double pole[3] = {0.0001, 3, 0};
    EXPECT_EQ(Normalize_and_RectangularizeD(pole), 0.0);
    double south[3] = {0, -1, 0};
    EXPECT_EQ(Normalize_and_RectangularizeD(south), 0.0);
}

// Random convex quadrilaterals in every orientation: corners on a wobbly
// circle in angular order, started anywhere, clockwise or anticlockwise,
// plus shapes with vertical and horizontal edges.
std::vector<std::array<fcomplex, 4>> Quads() {
    // Fixed shapes come first; the random ones follow.
    std::vector<std::array<fcomplex, 4>> quads = {
        {{{0, 0}, {0, 2}, {1, 3}, {1, 0}}},        // vertical edges
        {{{0, 0}, {1, 0}, {1, 1}, {0, 3}}},        // one vertical edge, clockwise-free
        {{{2, 1}, {2, -1}, {-1, -2}, {-1, 3}}},    // vertical edges, clockwise
        {{{0, 0}, {3, 0}, {2, 1}, {1, 1}}},        // trapezoid
        {{{0, 0}, {0.01, 0}, {0.012, 0.01}, {0, 0.011}}},  // tiny
    };
    std::mt19937_64 rng(21);
    std::uniform_real_distribution<double> d(0, 1);
    // There are 60 attempts; those failing the gap test add no quad.
    for (int i = 0; i < 60; ++i) {
        double ang[4];
        for (double& a : ang) a = d(rng) * 2 * pi;
        std::sort(ang, ang + 4);
        bool ok = true;
        for (int k = 0; k < 4; ++k) {
            // Gaps run between sorted angles, and the last wraps past 2π. Keeping each in (0.4, π
            // − 0.3) holds the corners apart and each angle clear of straight under the 0.8 to 1.2
            // radius wobble.
            const double gap = k < 3 ? ang[k + 1] - ang[k] : ang[0] + 2 * pi - ang[3];
            ok &= gap > 0.4 && gap < pi - 0.3;
        }
        if (!ok) continue;
        std::array<fcomplex, 4> q;
        // Start and direction both come from i. Starts 0 and 2 always run anticlockwise, 1 and 3
        // clockwise.
        const int start = i % 4;
        const bool clockwise = i % 2;
        const fcomplex centre{d(rng) * 10 - 5, d(rng) * 10 - 5};
        const double scale = 0.1 + 5 * d(rng);
        for (int k = 0; k < 4; ++k) {
            // Clockwise gives idx = start, start + 3, start + 2, start + 1 (mod 4): the same
            // corners in reverse order.
            const int idx = (start + (clockwise ? 4 - k : k)) % 4;
            q[k] = Cadd(centre, Cscale(Cspun(ang[idx]), scale * (0.8 + 0.4 * d(rng))));
        }
        quads.push_back(q);
    }
    return quads;
}

TEST(Bilinear, ParallelogramUsesTheLinearCase) {
    // (1, 0.5) is the centre of the 2 × 1 rectangle.
    ExpectNear(invBilinear({1, 0.5}, {0, 0}, {2, 0}, {2, 1}, {0, 1}), {0.5, 0.5}, 1e-15);
    QuadUVCoefficients c;
    GetUVInQuadrilateralPrecalc({0, 0}, {2, 0}, {2, 1}, {0, 1}, &c);
    EXPECT_EQ(c.au, 0.0);
    EXPECT_EQ(c.ku, 1.0);
    fcomplex uv;
    // In the 2 × 1 rectangle (1.5, 0.25) is at u = 1.5/2 = 0.75, v = 0.25.
    GetUVInQuadrilateral({0, 0}, {2, 0}, {2, 1}, {0, 1}, {1.5, 0.25}, &uv, &c);
    ExpectNear(uv, {0.75, 0.25}, 1e-15);
}

// The u-equation's coefficients worked out by hand for P00 = (0, 0),
// P10 = (4, 0), P01 = (1, 2), P11 = (3, 3): a = cross((4, 0), (2, 1)) = 4,
// b = cross(P10, P01) + cross(P00, P11) − 2·cross(P00, P01) = 8, k = 0.5/a.
TEST(Bilinear, QuadrilateralCoefficientsAndU) {
    const fcomplex P00 = {0, 0}, P10 = {4, 0}, P01 = {1, 2}, P11 = {3, 3};
    double a, b, k;
    find_u_in_quadrilateral_precalculables(&a, &b, &k, P00, P10, P01, P11);
    EXPECT_EQ(a, 4.0);
    EXPECT_EQ(b, 8.0);
    EXPECT_EQ(k, 0.125);
    // P00 + u(P10 − P00) + v(P01 − P00) + uv(P00 − P10 + P11 − P01).
    for (double u : {0.0, 0.3, 0.5, 1.0})
        for (double v : {0.0, 0.4, 1.0}) {
            // P00 − P10 + P11 − P01 = (−2, 1), so P = u(4, 0) + v(1, 2) + uv(−2, 1).
            const fcomplex P = {4 * u + v - 2 * u * v, 2 * v + u * v};
            EXPECT_NEAR(find_u_in_quadrilateral(P00, P10, P01, P11, P, a, b, k), u, 1e-12) << u << " " << v;
        }
    // In the unit square a = 0 and k = 1, the linear case; u is simply x.
    find_u_in_quadrilateral_precalculables(&a, &b, &k, {0, 0}, {1, 0}, {0, 1}, {1, 1});
    EXPECT_EQ(a, 0.0);
    EXPECT_EQ(k, 1.0);
    EXPECT_NEAR(find_u_in_quadrilateral({0, 0}, {1, 0}, {0, 1}, {1, 1}, {0.25, 0.5}, a, b, k), 0.25, 1e-15);
}

TEST(Bilinear, InverseOfBilinearIsIdentityInEveryOrientation) {
    std::mt19937_64 rng(22);
    std::uniform_real_distribution<double> d(0, 1);
    int count = 0;
    for (const auto& q : Quads()) {
        QuadUVCoefficients c;
        GetUVInQuadrilateralPrecalc(q[0], q[1], q[2], q[3], &c);
        for (int i = 0; i < 20; ++i) {
            const double u = d(rng), v = d(rng);
            const fcomplex P = Bilinear(u, v, q[0], q[1], q[2], q[3]);
            // Both the direct inverse and the precalculated one recover the (u, v) that built P.
            ExpectNear(invBilinear(P, q[0], q[1], q[2], q[3]), {u, v}, 1e-9);
            fcomplex uv;
            GetUVInQuadrilateral(q[0], q[1], q[2], q[3], P, &uv, &c);
            ExpectNear(uv, {u, v}, 1e-9);
            ++count;
        }
        // The corners themselves.
        ExpectNear(invBilinear(q[2], q[0], q[1], q[2], q[3]), {1, 1}, 1e-9);
        ExpectNear(invBilinear(q[3], q[0], q[1], q[2], q[3]), {0, 1}, 1e-9);
        // A point well outside is not reported inside.
        const fcomplex far = Bilinear(1.5, 0.5, q[0], q[1], q[2], q[3]);
        EXPECT_FALSE(bilinear_is_in_quad(invBilinear(far, q[0], q[1], q[2], q[3])));
    }
    // The five fixed quads give 100 checks, so more than 200 needs at least six random quads to
    // pass the gap test.
    EXPECT_GT(count, 200);
}

// Quadrilaterals with two corners in one place (a triangle drawn as a quad,
// as at the poles of a gore): the quadratic then also has the root that
// collapses the patch to the shared corner, which does not reproduce the
// point. The answer must map back onto the point.
TEST(Bilinear, CoincidentCornersGiveTheRootThatReproducesThePoint) {
    std::mt19937_64 rng(23);
    // Interior u and v keep the points clear of the edges.
    std::uniform_real_distribution<double> d(0.05, 0.95);
    const std::array<fcomplex, 4> base = {{{0, 0}, {2, 0}, {2.5, 1.5}, {-0.3, 1.2}}};
    int count = 0;
    // 4 coincident pairs × 8 orientations × 25 points = 800, the count checked at the end.
    for (int same = 0; same < 4; ++same)
        for (int rot = 0; rot < 8; ++rot) {  // 4 to 7: the mirror image, clockwise
            std::array<fcomplex, 4> q;
            for (int k = 0; k < 4; ++k) q[k] = base[(k + rot) % 4];
            // Negating x mirrors the quad and reverses its orientation.
            if (rot >= 4)
                for (fcomplex& p : q) p.re = -p.re;
            // For same = 3 this moves corner 0 onto corner 3.
            q[(same + 1) % 4] = q[same];  // corner same + 1 moves onto corner same
            QuadUVCoefficients c;
            GetUVInQuadrilateralPrecalc(q[0], q[1], q[2], q[3], &c);
            for (int i = 0; i < 25; ++i) {
                const double u = d(rng), v = d(rng);
                const fcomplex P = Bilinear(u, v, q[0], q[1], q[2], q[3]);
                fcomplex uv;
                GetUVInQuadrilateral(q[0], q[1], q[2], q[3], P, &uv, &c);
                // The found (u, v) is mapped forward again and must land on P.
                const fcomplex back = Bilinear(uv.re, uv.im, q[0], q[1], q[2], q[3]);
                EXPECT_NEAR(back.re, P.re, 1e-9) << "corners " << same << "," << same + 1 << " rot " << rot
                                                 << " at " << u << "," << v << " got " << uv.re << "," << uv.im;
                EXPECT_NEAR(back.im, P.im, 1e-9);
                EXPECT_TRUE(bilinear_is_in_quad(uv));
                ++count;
            }
        }
    EXPECT_EQ(count, 800);
}

TEST(Bilinear, CartesianInQuad) {
    // The corners are (0, 0), (10, 0), (12, 10) and (0, 8).
    const int64_t quad[8] = {0, 10, 12, 0, 0, 0, 10, 8};  // x then y
    fcomplex P, uv;
    // P is the point as fcomplex; uv must map back onto it through the same corner order.
    EXPECT_TRUE(cartesian_in_quad(5, 4, quad, &P, &uv));
    ExpectNear(P, {5, 4}, 0);
    ExpectNear(Bilinear(uv.re, uv.im, {0, 0}, {10, 0}, {12, 10}, {0, 8}), P, 1e-12);
    // A corner counts as inside.
    EXPECT_TRUE(cartesian_in_quad(0, 0, quad, &P, &uv));
    // At y = 1 the edge from (10, 0) to (12, 10) is at x = 10.2, so x = 11 is outside, as is x =
    // −1 left of the x = 0 edge.
    EXPECT_FALSE(cartesian_in_quad(11, 1, quad, &P, &uv));
    EXPECT_FALSE(cartesian_in_quad(-1, 4, quad, &P, &uv));
}

}  // namespace
