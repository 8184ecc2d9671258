/*
 * Checks the ray intersection routines against hand-worked hits and against the surface equations
 * themselves. A ray is six doubles, origin then direction, and a hit is six doubles, point then
 * unit normal. The quadric routine takes a centre, a kind and a scale r and fills a near and a far
 * hit. SurfaceValue and Gradient restate each kind's implicit surface in coordinates moved to the
 * centre and divided by r, so a hit is right when the value vanishes and its normal is the
 * normalised gradient. Plane, sphere and ellipsoid helpers are checked with small exact examples.
 */
#include "common/rays.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// Shared by the tests below and never reseeded; the fixed seed keeps a full run repeatable.
std::mt19937 gen(4242);
double Uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(gen); }
// Reads three consecutive doubles: a ray's origin, or at offset 3 its direction or a hit's normal.
triplex T3(const double* v) { return {v[0], v[1], v[2]}; }
void ExpectNear(triplex a, triplex b, double tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// The surface function of each kind and its gradient, in scaled coordinates.
double SurfaceValue(int kind, triplex q, double r) {
    // Kind 0 is a sphere, 1 a cylinder along z, 2 a double cone, and 4 adds r to the cone to give
    // a hyperboloid. Every other kind, 7 and 9 in the tests, is the paraboloid z = −(x² + y²).
    switch (kind) {
        case 0: return q.x * q.x + q.y * q.y + q.z * q.z - 1;
        case 1: return q.x * q.x + q.y * q.y - 1;
        case 2: return q.x * q.x + q.y * q.y - q.z * q.z;
        case 4: return q.x * q.x + q.y * q.y - q.z * q.z + r;
        default: return q.x * q.x + q.y * q.y + q.z;
    }
}
// Zero at a cone's apex and on a cylinder's axis; the test skips the normal check there.
triplex Gradient(int kind, triplex q) {
    switch (kind) {
        case 0: return {2 * q.x, 2 * q.y, 2 * q.z};
        case 1: return {2 * q.x, 2 * q.y, 0};
        case 2:
        case 4: return {2 * q.x, 2 * q.y, -2 * q.z};
        default: return {2 * q.x, 2 * q.y, 1};
    }
}

TEST(Rays, SphereKnownHit) {
    const double ray[6] = {0, 0, -5, 0, 0, 1}, centre[3] = {0, 0, 0};
    double hit[6], far[6];
    ASSERT_EQ(IntersectRayWithQuadricSurface(ray, centre, hit, far, 0, 1.0), 1);
    ExpectNear(T3(hit), {0, 0, -1}, 1e-12);
    // On a unit sphere at the origin the normal equals the hit point.
    ExpectNear(T3(hit + 3), {0, 0, -1}, 1e-12);
    ExpectNear(T3(far), {0, 0, 1}, 1e-12);
    ExpectNear(T3(far + 3), {0, 0, 1}, 1e-12);
    // A sphere of radius 2: the hit is scaled with it.
    ASSERT_EQ(IntersectRayWithQuadricSurface(ray, centre, hit, far, 0, 2.0), 1);
    ExpectNear(T3(hit), {0, 0, -2}, 1e-12);
    ExpectNear(T3(far), {0, 0, 2}, 1e-12);
    // The whole line counts, in the ray's order. Moving away from the sphere
    // the roots are t = -6 and -4: hit (0, 0, 1), far (0, 0, -1). From
    // (0, 0, 0.5) upwards they are -1.5 and 0.5: the hit lies behind.
    const double away[6] = {0, 0, -5, 0, 0, -1}, inside[6] = {0, 0, 0.5, 0, 0, 1};
    ASSERT_EQ(IntersectRayWithQuadricSurface(away, centre, hit, far, 0, 1.0), 1);
    ExpectNear(T3(hit), {0, 0, 1}, 1e-12);
    ExpectNear(T3(far), {0, 0, -1}, 1e-12);
    ASSERT_EQ(IntersectRayWithQuadricSurface(inside, centre, hit, far, 0, 1.0), 1);
    ExpectNear(T3(hit), {0, 0, -1}, 1e-12);
    ExpectNear(T3(hit + 3), {0, 0, -1}, 1e-12);
    ExpectNear(T3(far), {0, 0, 1}, 1e-12);
    // A line that passes the sphere by is a miss.
    const double past[6] = {0, 2, -5, 0, 0, 1};
    // At y = 2 the line stays outside the unit sphere, so there is no root and the call returns 0.
    EXPECT_EQ(IntersectRayWithQuadricSurface(past, centre, hit, far, 0, 1.0), 0);
}

// Both meetings lie on their surface, in the order of the ray's parameter,
// with the surface's unit normal, for every kind and scale.
TEST(Rays, QuadricHitsLieOnTheirSurfaces) {
    // Hits per kind; misses are skipped, so the count confirms enough checks ran.
    int hits[5] = {};
    const int kinds[5] = {0, 1, 2, 4, 7};
    for (int k = 0; k < 5; k++) {
        const int kind = kinds[k];
        for (int n = 0; n < 300; n++) {
            const double r = Uniform(0.3, 3);
            const double centre[3] = {Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1)};
            double o[3] = {Uniform(-6, 6), Uniform(-6, 6), Uniform(-6, 6)}, dir[3];
            // Aim near the centre so that many rays hit.
            for (int i = 0; i < 3; i++) dir[i] = centre[i] + Uniform(-r, r) - o[i];
            double ray[6], hit[6], far[6];
            // dir is not unit length; the ordering check below only needs its sign along the ray.
            BuildRay(ray, o, dir);
            if (!IntersectRayWithQuadricSurface(ray, centre, hit, far, kind, r)) continue;
            hits[k]++;
            for (const double* h : {hit, far}) {
                const triplex p = T3(h);
                const triplex q = Tscale(Tsub(p, T3(centre)), 1 / r);
                // Dividing by 1 + |q|² makes the tolerance relative far from the centre, where the
                // quadratic terms are large.
                const double scale = 1 + Tdot_product(q, q);
                EXPECT_NEAR(SurfaceValue(kind, q, r) / scale, 0, 1e-9) << kind;
                const triplex g = Gradient(kind, q);
                if (Tmagnitude(g) > 1e-6) ExpectNear(T3(h + 3), Tnormalize(g), 1e-9);
            }
            // The near hit's parameter along the direction must not exceed the far hit's.
            EXPECT_LE(Tdot_product(Tsub(T3(hit), T3(ray)), T3(ray + 3)),
                      Tdot_product(Tsub(T3(far), T3(ray)), T3(ray + 3)) + 1e-12);
        }
        EXPECT_GT(hits[k], 20) << kind;
    }
}

// Rays along a cone's or paraboloid's axis direction give a linear equation.
TEST(Rays, LinearCasesHaveOneRoot) {
    const double centre[3] = {0, 0, 0};
    double hit[6];
    // y² = z² along this direction, so the t² terms of x² + y² − z² cancel and one root remains.
    const double along[6] = {0.5, 0, -3, 0, 1 / std::sqrt(2.0), 1 / std::sqrt(2.0)};  // parallel to the cone
    // A null far output is accepted when there is one root.
    ASSERT_EQ(IntersectRayWithQuadricSurface(along, centre, hit, nullptr, 2, 1.0), 1);
    EXPECT_NEAR(hit[0] * hit[0] + hit[1] * hit[1] - hit[2] * hit[2], 0, 1e-12);
    EXPECT_TRUE(std::isfinite(hit[3]) && std::isfinite(hit[4]) && std::isfinite(hit[5]));
    const double down[6] = {0.5, 0.5, 3, 0, 0, -1};  // down into the paraboloid
    ASSERT_EQ(IntersectRayWithQuadricSurface(down, centre, hit, nullptr, 9, 1.0), 1);
    // Worked: x = y = 0.5 gives z = −(0.25 + 0.25) = −0.5.
    EXPECT_NEAR(hit[2], -0.5, 1e-12);
    const double upCyl[6] = {0.5, 0, 0, 0, 0, 1};  // along the cylinder's axis
    // Along the axis x² + y² stays 0.25, never 1, so there is no root.
    EXPECT_EQ(IntersectRayWithQuadricSurface(upCyl, centre, hit, nullptr, 1, 1.0), 0);
}

TEST(Rays, Planes) {
    PLANED P;
    // Coefficients of ax + by + cz + d = 0: 2z − 2 = 0 is z = 1, and distances come out in units
    // of the normalised plane.
    BuildPlane(&P, 0, 0, 2, -2);  // z = 1
    double hit[6];
    const double ray[6] = {1, 2, 5, 0, 0, -1};
    ASSERT_EQ(IntersectRayWithPlane(ray, &P, hit, 1), 1);
    ExpectNear(T3(hit), {1, 2, 1}, 1e-12);
    ExpectNear(T3(hit + 3), {0, 0, 1}, 0);  // faces the ray
    const double up[6] = {1, 2, 5, 0, 0, 1};
    // Moving up from z = 5 the plane lies behind at t = −4; a last argument of 1 rejects that, 0
    // accepts it and flips the normal to face the ray.
    EXPECT_EQ(IntersectRayWithPlane(up, &P, hit, 1), 0);
    ASSERT_EQ(IntersectRayWithPlane(up, &P, hit, 0), 1);
    ExpectNear(T3(hit + 3), {0, 0, -1}, 0);
    const double flat[6] = {0, 0, 0, 1, 0, 0};
    EXPECT_EQ(IntersectRayWithPlane(flat, &P, hit, 0), 0);
    ExpectNear(T3(hit), {0, 0, 0}, 0);
    ExpectNear(T3(hit + 3), {1, 0, 0}, 0);

    // 4 − 1 = 3, and the reflection is 1 − 3 = −2.
    EXPECT_FLOAT_EQ(signed_point_to_plane_distance(&P, {7, 7, 4}), 3);
    ExpectNear(ClosestPointOnPlane(&P, {7, 7, 4}), {7, 7, 1}, 1e-12);
    ExpectNear(PointReflectedAroundPlane(&P, {7, 7, 4}), {7, 7, -2}, 1e-12);
    PLANED Z;
    // An all-zero normal gives distance 0, closest point at the origin, and a reflection that
    // negates the point.
    BuildPlane(&Z, 0, 0, 0, 1);
    EXPECT_EQ(signed_point_to_plane_distance(&Z, {1, 1, 1}), 0);
    ExpectNear(ClosestPointOnPlane(&Z, {1, 1, 1}), {0, 0, 0}, 0);
    ExpectNear(PointReflectedAroundPlane(&Z, {1, 2, 3}), {-1, -2, -3}, 0);
    const double r[6] = {1, 2, 3, 0, 0.6, 0.8};
    double out[3];
    // (1, 2, 3) + 5·(0, 0.6, 0.8) = (1, 5, 7).
    GetRaypoint(r, out, 5);
    ExpectNear(T3(out), {1, 5, 7}, 1e-12);
    // The third product is subtracted: 4 + 10 − 18 = −4.
    EXPECT_EQ(hdot({1, 2, 3}, {4, 5, 6}), 4 + 10 - 18);
}

TEST(Rays, SpheresAndEllipsoids) {
    // Near root t = 4 and far root t = 6; a miss returns −999.
    EXPECT_DOUBLE_EQ(iSphere({0, 0, 0}, 1, {0, 0, -5}, {0, 0, 1}), 4);
    EXPECT_DOUBLE_EQ(iSphereFar({0, 0, 0}, 1, {0, 0, -5}, {0, 0, 1}), 6);
    EXPECT_EQ(iSphere({0, 0, 0}, 1, {0, 0, -5}, {1, 0, 0}), -999.0);

    triplex hit, normal;
    double chord;
    // Starting inside, or moving away, returns 0.
    EXPECT_EQ(intersect_ellipsoid(&hit, &normal, &chord, {0, 0, 0.1}, {0, 0, 1}, {1, 2, 3}), 0);  // inside
    EXPECT_EQ(intersect_ellipsoid(&hit, &normal, &chord, {0, 0, -9}, {0, 0, -1}, {1, 2, 3}), 0);  // moving away
    // With radii (1, 2, 3) the ray along z enters at z = −3 and crosses a chord of 6.
    ASSERT_EQ(intersect_ellipsoid(&hit, &normal, &chord, {0, 0, -9}, {0, 0, 1}, {1, 2, 3}), 1);
    ExpectNear(hit, {0, 0, -3}, 1e-12);
    ExpectNear(normal, {0, 0, -1}, 1e-12);
    EXPECT_NEAR(chord, 6, 1e-12);
    for (int n = 0; n < 50; n++) {
        const triplex radii {Uniform(0.5, 2), Uniform(0.5, 2), Uniform(0.5, 2)};
        // Origins on the plane z = 6, aimed near the centre.
        const triplex o {Uniform(-6, 6), Uniform(-6, 6), 6};
        const triplex d = Tnormalize(Tsub({Uniform(-0.5, 0.5), Uniform(-0.5, 0.5), 0}, o));
        if (!intersect_ellipsoid(&hit, &normal, &chord, o, d, radii)) continue;
        const double f = hit.x * hit.x / (radii.x * radii.x) + hit.y * hit.y / (radii.y * radii.y) +
                         hit.z * hit.z / (radii.z * radii.z);
        EXPECT_NEAR(f, 1, 1e-9);
        // The exit lies chord further on, also on the surface.
        const triplex exit = Tadd(hit, Tscale(d, chord));
        EXPECT_NEAR(exit.x * exit.x / (radii.x * radii.x) + exit.y * exit.y / (radii.y * radii.y) +
                        exit.z * exit.z / (radii.z * radii.z),
                    1, 1e-9);
        // The entry normal opposes the direction.
        EXPECT_LT(Tdot_product(normal, d), 0);  // entering
    }
}

}  // namespace
