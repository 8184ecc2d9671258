// Ray casting against planes, spheres, ellipsoids and z-axis quadrics. A ray
// is six doubles, origin then direction; a hit record six doubles, point
// then surface normal.
#pragma once

#include "common/geometry.h"

// Quadric kinds, in coordinates q = (p − centre) / r.
enum {
    kQuadricSphere = 0,      // x² + y² + z² = 1
    kQuadricCylinder = 1,    // x² + y² = 1 around the z axis
    kQuadricCone = 2,        // x² + y² = z²
    kQuadricHyperboloid = 4, // x² + y² − z² + r = 0
    // any other kind: the paraboloid x² + y² + z = 0
};

void GetRaypoint(const double* ray, double* out, double t);
inline double hdot(triplex a, triplex b) { return a.x * b.x + a.y * b.y - a.z * b.z; }

// The two meetings of the ray's line with the quadric of scale r about
// centre: hit at the smaller ray parameter, far (optional) at the larger,
// whatever their signs (so from inside, hit lies behind the origin). Normals
// point along the surface function's gradient, unit length. Returns 0 when
// the line misses, else 1.
int IntersectRayWithQuadricSurface(const double* ray, const double* centre, double* hit, double* far, int kind,
                                   double r);
// The hit's normal faces the ray. With forwardOnly, hits behind are misses.
int IntersectRayWithPlane(const double* ray, const PLANED* P, double* hit, int forwardOnly);
float signed_point_to_plane_distance(const PLANED* P, triplex p);
triplex ClosestPointOnPlane(const PLANED* P, triplex p);
triplex PointReflectedAroundPlane(const PLANED* P, triplex p);
// Distance along a unit direction to the near (far) side of a sphere, or
// kSphereMiss.
constexpr double kSphereMiss = -999.0;
double iSphere(triplex centre, double radius, triplex origin, triplex dir);
double iSphereFar(triplex centre, double radius, triplex origin, triplex dir);
// Entry into the axis-aligned ellipsoid with the given radii about the
// origin, from outside and moving inward; chord receives the ray-parameter
// length inside it.
int intersect_ellipsoid(triplex* hit, triplex* normal, double* chord, triplex origin, triplex dir, triplex radii);
