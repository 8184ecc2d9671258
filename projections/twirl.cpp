/*
 * Builds the twirl's rotation and pre-warps directions for some output modes. Each entry point
 * passes its three angles, in radians or degrees, to InitTwirlTranformation_core. That function
 * composes, from quaternions, a turn about x, a turn about y, and a turn about e_z as those two
 * carry it, into t->combined for TurnPoint to apply as a row vector. It also flags whether that
 * product came out exactly the identity. PerformFreakyTransformationsOfSource warps a direction,
 * by output mode, before that turn.
 */
#include "projections/twirl.h"

#include <cmath>
#include <cstring>

#include "projections/stereographic.h"
#include "records/output_modes.h"

namespace {

// Rotation by `a` about the unit axis u, from the unit quaternion of the half
// angle; the 4x4 matrix has the usual homogeneous last row and column.
void QuaternionTurn(float m[4][4], double a, const float u[3]) {
    // u must be a unit vector for the matrix to be a rotation. Used as a row vector (p · m), as
    // TurnPoint does, it turns by −a.
    const double s = std::sin(a * 0.5), c = std::cos(a * 0.5);
    const double x = s * u[0], y = s * u[1], z = s * u[2], w = c;
    const double r[3][3] = {
        {1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
        {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
        {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)},
    };
    // Clears the homogeneous row and column before the 3x3 block is written.
    std::memset(m, 0, sizeof(float) * 16);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = static_cast<float>(r[i][j]);
    m[3][3] = 1.0f;
}

}  // namespace

void InitTwirlTranformation_core(tumbletype* t, float a1, float a2, float a3, int) {
    t->angles[0] = a1;
    t->angles[1] = a2;
    t->angles[2] = a3;
    const float id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::memcpy(t->identity, id, sizeof id);
    const float ex[3] = {1, 0, 0}, ey[3] = {0, 1, 0};
    QuaternionTurn(t->turn_x, a1, ex);
    QuaternionTurn(t->turn_y, a2, ey);
    // e_z carried by the first two turns as a row vector: e_z * turn_x * turn_y.
    float ax = -std::cos(a1) * std::sin(a2), ay = std::sin(a1), az = std::cos(a1) * std::cos(a2);
    // The axis is already unit in exact arithmetic, so its length is never near zero;
    // renormalising only removes float rounding.
    const float inv = 1.0f / std::sqrt(ax * ax + ay * ay + az * az);
    t->axis[0] = ax * inv;
    t->axis[1] = ay * inv;
    t->axis[2] = az * inv;
    QuaternionTurn(t->turn_axis, a3, t->axis);
    // combined = turn_x · turn_y · turn_axis, accumulated with fma. As a row vector, a point turns
    // about x first, then about y, then about the carried axis.
    float xy[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 3; ++k) s = std::fma(t->turn_x[i][k], t->turn_y[k][j], s);
            xy[i][j] = s;
        }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 3; ++k) s = std::fma(xy[i][k], t->turn_axis[k][j], s);
            t->combined[i][j] = s;
        }
        // Only rows 0 to 2 are written here; TurnPoint reads just their first three columns.
        t->combined[i][3] = 0.0f;
    }
    // Exact float equality: angles all 0 give exact identity matrices and turnsNothing = 1, while
    // a turn that rounding leaves one bit off counts as a turn. −0 compares equal to 0.
    bool identity = true;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) identity = identity && t->combined[i][j] == t->identity[3 * i + j];
    t->turnsNothing = identity ? 1 : 0;
}

void InitTwirlTranformation_WEIRD_core(tumbletype* t, float a1, float a2, float a3, int unused,
                                       float) {
    InitTwirlTranformation_core(t, a1, a2, a3, unused);
}

void InitTwirlTranformation(tumbletype* t, int unused, float a1, float a2, float a3) {
    // Reorders the arguments; the integer is passed through but never read.
    InitTwirlTranformation_core(t, a1, a2, a3, unused);
}

void InitTwirlTranformation_WEIRD(tumbletype* t, int unused, float a1, float a2, float a3) {
    InitTwirlTranformation_WEIRD_core(t, a1, a2, a3, unused, 0.0f);
}

namespace {
// Uses float π, so 90 becomes about 1.5707964.
inline float DegreesToRadiansF(float d) { return d * 3.1415927f / 180.0f; }
}  // namespace

void InitTwirlTranformationForVornesk(tumbletype* t, int unused, float d1, float d2, float d3) {
    // d2 becomes the turn about x and d1 the turn about y.
    InitTwirlTranformation_core(t, DegreesToRadiansF(d2), DegreesToRadiansF(d1),
                                DegreesToRadiansF(d3), unused);
}

void InitTwirlTranformationForVornesk_WEIRD(tumbletype* t, int unused, float d1, float d2,
                                            float d3) {
    InitTwirlTranformation_WEIRD_core(t, DegreesToRadiansF(d2), DegreesToRadiansF(d1),
                                      DegreesToRadiansF(d3), unused, 0.0f);
}

void PerformFreakyTransformationsOfSource(float point[3], long outputMode) {
    switch (outputMode) {
        case kModeCross:
        case kModeGilbert:
        case kModeSquareFish2:
        case kModeGilbertGlobe:
        case kModeCross3:
        case kModeCross5: {
            // Opens a half of the sphere onto the whole of it.
            double p[3] = {point[0], point[1], point[2]};
            unsigned char outside = 0;
            // Uses n = 0.5. The outside flag is dropped and every direction is moved.
            SubstituteSphereSegment_NiceD(p, &outside, 0.5, 0.0);
            point[0] = static_cast<float>(p[0]);
            point[1] = static_cast<float>(p[1]);
            point[2] = static_cast<float>(p[2]);
            break;
        }
        case kModeWaterman: {
            // A turn of 20° in the x–z plane: (0, 0, 1) goes to (0.342, 0, 0.940).
            const double c = 0.9396926207859084, s = 0.3420201433256687;  // 20 degrees
            const double x = point[0], z = point[2];
            point[0] = static_cast<float>(x * c + z * s);
            point[2] = static_cast<float>(z * c - x * s);
            break;
        }
        // Other modes leave the direction untouched.
        default:
            break;
    }
}
