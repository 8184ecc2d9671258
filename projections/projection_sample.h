// What the output-mode dispatcher hands a projection for one sample, and the
// table each family of projections offers beside its code: the output codes
// it serves, each with the function that serves it. The dispatcher gathers
// the tables once (projections/dispatcher.cpp) and looks each sample's code
// up, so a new mode is one row in its family's table.
#pragma once

#include <cstdint>
#include <span>

#include "common/complex.h"
#include "common/float_rounding.h"
#include "common/vectors.h"
#include "records/vort.h"

struct PyramidDescriptor;
struct renderhinttype;
struct TransformationReply;

// Plane coordinates of an output position. The centred plane subtracts the
// centre before scaling, the box plane adds it after.
struct OutputPlane {
    double X, Y;    // centred: S((u - 0.5) - Cx), S(v - 0.5)A
    double Xb, Yb;  // box: (u - 0.5)S + Cx, (v - 0.5)HS + Cy
};
// Each coordinate on its own, for a road that keeps what a row shares.
inline double CentredPlaneX(const vort* c, float u) {
    return c->inverseScale * ((static_cast<double>(u) - 0.5) - c->planeCentreX);
}
inline double CentredPlaneY(const vort* c, float v) {
    return c->inverseScale * (static_cast<double>(v) - 0.5) * c->aspect;
}
inline double BoxPlaneX(const vort* c, float u) {
    return (static_cast<double>(u) - 0.5) * c->inverseScale + c->planeCentreX;
}
inline double BoxPlaneY(const vort* c, float v) {
    return (static_cast<double>(v) - 0.5) * c->boxHeight * c->inverseScale + c->planeCentreY;
}
inline OutputPlane OutputPlaneOf(const vort* c, float u, float v) {
    return {CentredPlaneX(c, u), CentredPlaneY(c, v), BoxPlaneX(c, u), BoxPlaneY(c, v)};
}
// The equirectangular map's unit position: the column from the centred
// plane's X, the row from the raw v at twice the scale; the map holds [0, 1].
inline double EquirectangularMapColumn(double planeX) { return 0.5 + planeX; }
inline double EquirectangularMapRow(const vort* c, float v) {
    return 2.0 * c->inverseScale * (static_cast<double>(v) - 0.5) * c->aspect + 0.5;
}

// One sample on its way to the sphere: the caller's records, the raw output
// position (u, v) and its plane coordinates. The projection writes the
// sphere point and, as it needs, the miss flag, the region, the plane point,
// the reply and the hints; what it leaves alone keeps the caller's value.
struct ProjectionSample {
    renderhinttype* hints;
    float* point;
    vort* context;
    long& region;
    unsigned char& miss;
    fcomplex& planePoint;
    TransformationReply* reply;
    float u, v;
    OutputPlane plane;
    long mode;
};
using ProjectionFunction = void (*)(ProjectionSample& sample);

// One row of a family's table.
struct ProjectionEntry {
    int32_t mode;
    ProjectionFunction project;
};
using ProjectionTable = std::span<const ProjectionEntry>;

// The projection cache with this tag, built before the tiles ran; null when
// it was not, and the sample then misses with the direction (0, 0, 1) rather
// than drawing from an empty table.
PyramidDescriptor* CacheOrMiss(ProjectionSample& sample, int64_t tag);
// A direction of doubles to the sample's float point.
inline void StoreDirection(ProjectionSample& s, const triplex& t) {
    s.point[0] = static_cast<float>(t.x);
    s.point[1] = static_cast<float>(t.y);
    s.point[2] = static_cast<float>(t.z);
}
