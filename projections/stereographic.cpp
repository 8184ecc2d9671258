/*
 * Converts between sphere directions and plane points for a set of conformal output modes. The
 * forward map projects from (0, 0, -1) with the plane coordinates negated, and
 * StereoIntersect_NiceD undoes it exactly. The ray-casting variants reach the same map at half the
 * scale, or with the eye at another height h. SubstituteSphereSegment_NiceD raises a
 * one-hemisphere stereographic coordinate to the power 1/n, and the Lagrange maps chain it with
 * the plain projection, n one way and 1/n back. The per-mode functions at the end scale the
 * centred plane point by the lens width and write the direction and miss flag into the sample, and
 * the table says which mode uses each.
 */
#include "projections/stereographic.h"

#include <cmath>

#include "common/angles.h"
#include "projections/projection_families.h"
#include "records/output_modes.h"

int StereographicForward_NiceD(const double p[3], double out[2]) {
    const double d = p[2] + 1.0;
    // The negated test also catches NaN. The pole at -z, where d is 0, has no finite image.
    if (!(d > 0.0)) {
        out[0] = 0.0;
        out[1] = 0.0;
        return 1;
    }
    // Example: (1, 0, 0) gives d = 1 and (-1, 0), and (0, 0, 1) gives the origin.
    out[0] = -p[0] / d;
    out[1] = -p[1] / d;
    return 0;
}

void StereoIntersect_NiceD(double out[3], double X, double Y) {
    // Example: (-1, 0) gives s = 1 and k = 0.5, and comes back as (1, 0, 0). Large s tends to the
    // pole (0, 0, -1); no input is refused.
    const double s = X * X + Y * Y;
    const double k = 1.0 / (1.0 + s);
    out[0] = -2.0 * X * k;
    out[1] = -2.0 * Y * k;
    out[2] = (1.0 - s) * k;
}

triplex StereoIntersect_triplex(double X, double Y) {
    double d[3];
    StereoIntersect_NiceD(d, X, Y);
    return {d[0], d[1], d[2]};
}

void StereoIntersectD(double out[3], double X, double Y) {
    // The ray from the pole (0, 0, -1) is the general ray with h = -1.
    StereoIntersectCoreD(out, X, Y, -1.0);
}

void StereoIntersect(float out[3], float X, float Y) {
    double d[3];
    StereoIntersectD(d, X, Y);
    out[0] = static_cast<float>(d[0]);
    out[1] = static_cast<float>(d[1]);
    out[2] = static_cast<float>(d[2]);
}

void StereoIntersectCoreD(double out[3], double X, double Y, double h) {
    const double dx = -X, dy = -Y, dz = 1.0 - h;
    const double m = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Only the zero direction (X = Y = 0 with h = 1), or an overflowing or NaN length, lands here,
    // and it returns the +z pole.
    if (!(m > 0.0) || !std::isfinite(m)) {
        out[0] = 0.0;
        out[1] = 0.0;
        out[2] = 1.0;
        return;
    }
    const double ux = dx / m, uy = dy / m, uz = dz / m;
    const double b = -h * uz;
    // t is the larger root of t² + 2h·uz·t + h² − 1 = 0, the far hit. The fmax turns a negative
    // discriminant, from a ray that misses the sphere, into zero. With h = −1, t = 2uz, so
    // StereoIntersectD(X, Y) equals StereoIntersect_NiceD(X/2, Y/2): for (2, 0), u = (−1, 0,
    // 1)/√2, t = √2 and the hit is (−1, 0, 0).
    const double t = b + std::sqrt(std::fmax(1.0 - h * h + b * b, 0.0));
    out[0] = t * ux;
    out[1] = t * uy;
    out[2] = h + t * uz;
}

void StereoIntersectCore(float out[3], float X, float Y, float h) {
    double d[3];
    StereoIntersectCoreD(d, X, Y, h);
    out[0] = static_cast<float>(d[0]);
    out[1] = static_cast<float>(d[1]);
    out[2] = static_cast<float>(d[2]);
}

void SubstituteSphereSegment_NiceD(double p[3], unsigned char* outside, double n, double shift) {
    const double k = 1.0 / n;
    const double y0 = p[1];
    // d = |y| + 1 projects each y hemisphere from the opposite y pole. So X² + Z² = (1 − |y|)/(1 +
    // |y|) never exceeds 1, and the power below keeps w inside the unit disc.
    const double d = std::fabs(y0) + 1.0;
    double X = 0.0, Z = 0.0;  // the coordinate w = Z + iX
    if (d > 0.0) {
        X = -p[0] / d;
        Z = p[2] / d;
    }
    // Which angular segment the point lies in: outside when k times its
    // angle leaves (-pi, pi].
    const double a = XYtoRadiansD(Z, X);
    const double f = a / (2.0 * M_PI) + 0.75;
    // q is a fractional part shifted into [-0.5, 0.5), so 2kq stays in [-1, 1] whenever n ≥ 1.
    // Only n < 1 can set the flag; with n = 0.5, only |q| ≤ 0.25 stays inside.
    const double q = f - std::floor(f) - 0.5;
    if (!(2.0 * k * q >= -1.0 && 2.0 * k * q <= 1.0)) *outside = 1;
    double wr = 0.0, wi = 0.0;
    const double r2 = Z * Z + X * X;
    // At the origin, the y pole itself, w stays 0 and the point goes to that pole.
    if (r2 > 0.0) {
        const double th = std::atan2(X, Z) * k;
        // Here |w| = r^(1/n), through exp and log. Example with n = 2: (1, 0, 0) gives X = −1, Z =
        // 0, th = −π/4 and |w| = 1, and comes out as (0.707, 0, 0.707), its angle from +z halved.
        const double rk = std::exp(k * 0.5 * std::log(r2));
        wr = rk * std::cos(th);
        wi = rk * std::sin(th);
    }
    const double s = wr * wr + wi * wi;
    const double inv = 1.0 / (1.0 + s);
    const double y = (1.0 - s) * inv;
    p[0] = -2.0 * wi * inv;
    p[2] = 2.0 * wr * inv;
    // |w| ≤ 1 keeps the lifted y non-negative, and the input's sign restores its hemisphere; y0 =
    // 0 takes the negative side.
    p[1] = y0 > 0.0 ? y : -y;
    if (shift != 0.0) DiscMoveOnSphere(p, shift);
}

void SubstituteSphereSegmentD(double p[3], unsigned char* outside, double n) {
    SubstituteSphereSegment_NiceD(p, outside, n, 0.0);
}

void SubstituteSphereSegment_northD(double p[3], unsigned char* outside, double n) {
    // Swaps the axes so that the core's y pole is this point's z pole; the lines after undo it
    // with (a, b, c) → (a, c, −b).
    double q[3] = {p[0], -p[2], p[1]};
    SubstituteSphereSegment_NiceD(q, outside, n, 0.0);
    p[0] = q[0];
    p[1] = q[2];
    p[2] = -q[1];
}

void SubstituteSphereSegment(float p[3], unsigned char* outside, double n) {
    double d[3] = {p[0], p[1], p[2]};
    SubstituteSphereSegment_NiceD(d, outside, n, 0.0);
    p[0] = static_cast<float>(d[0]);
    p[1] = static_cast<float>(d[1]);
    p[2] = static_cast<float>(d[2]);
}

void LagrangeForward_AvantGarde(const double p[3], double out[2], double n) {
    double q[3] = {p[0], p[1], p[2]};
    unsigned char outside = 0;
    // The power 1/n folds the sphere into the disc; the inverse's power n
    // opens it again.
    SubstituteSphereSegment_NiceD(q, &outside, n, 0.0);
    // Neither the lune flag nor the pole's return value reaches the caller.
    StereographicForward_NiceD(q, out);
}

void LagrangeInverse_AvantGarde(unsigned char* outside, double p[3], int keepOutside, double X,
                                double Y, double n) {
    StereoIntersect_NiceD(p, X, Y);
    // The power 1/n undoes the forward power n. For n = 2 it is 0.5, so plane points with lune
    // coordinate |q| > 0.25 set the flag.
    SubstituteSphereSegment_NiceD(p, outside, 1.0 / n, 0.0);
    // With keepOutside 0 the flag is cleared and every plane point keeps its direction. Otherwise
    // any flag already set stays, since the substitution never clears it.
    if (!keepOutside) *outside = 0;
}

void LagrangeInverse(unsigned char* outside, float p[3], int keepOutside, double X, double Y,
                     double n) {
    double d[3];
    LagrangeInverse_AvantGarde(outside, d, keepOutside, X, Y, n);
    p[0] = static_cast<float>(d[0]);
    p[1] = static_cast<float>(d[1]);
    p[2] = static_cast<float>(d[2]);
}

void parabolic_mobius_on_sphere(double p[3], double a, double b) {
    const double d = p[2] + 1.0;
    // The pole (0, 0, −1) has no finite coordinate and is left where it is.
    if (!(d > 0.0)) return;
    // No sign is flipped on either side, so a = b = 0 returns p unchanged. (0, 0, 1) with a = 1
    // goes to (−1, 0, 0).
    const double wx = p[0] / d - a, wy = p[1] / d - b;
    const double s = wx * wx + wy * wy;
    const double k = 1.0 / (1.0 + s);
    p[0] = 2.0 * wx * k;
    p[1] = 2.0 * wy * k;
    p[2] = (1.0 - s) * k;
}

void SpinIt(double p[2], double a) {
    const double c = std::cos(a), s = std::sin(a);
    const double x = p[0], y = p[1];
    p[0] = x * c - y * s;
    p[1] = x * s + y * c;
}

void LatitudeIt(double p[3], double a) {
    const double c = std::cos(a), s = std::sin(a);
    const double y = p[1], z = p[2];
    // Example: with a = π/2, (0, 1, 0) goes to (0, 0, −1).
    p[1] = y * c + z * s;
    p[2] = z * c - y * s;
}

// The same turn about x as LatitudeIt.
void LongitudeIt(double p[3], double a) { LatitudeIt(p, a); }

namespace {

void TumbleForZag(float p[3], double c2, double s2) {
    const double c1 = 0.7071067812908092, s1 = 0.7071067810822859;
    const double y = p[1], z = p[2];
    // ny is rounded to float before the second turn uses it, so the result carries that rounding.
    const float ny = static_cast<float>(z * s1 + y * c1);
    p[2] = static_cast<float>(z * c1 - y * s1);
    const double x = p[0];
    p[0] = static_cast<float>(x * c2 - ny * s2);
    p[1] = static_cast<float>(x * s2 + ny * c2);
}

}  // namespace

void ExtraTumbleForZigzag(float p[3]) {
    TumbleForZag(p, 0.8191520443547706, 0.5735764362571041);  // 35 degrees
}

void ExtraTumbleForMonozag(float p[3]) {
    TumbleForZag(p, 0.8660254038335881, 0.49999999991487065);  // 30 degrees
}

int NearestOctahedronVertex(const float p[3]) {
    const float r3 = 1.7320508f;
    int best = 0;
    float bestDot = -HUGE_VALF;
    // The largest p · (±√3, ±√3, ±√3) picks the octant, and the √3 scale changes no choice. Ties
    // keep the lower index, so a zero component counts as negative: (1, 0, 0) gives 4, a zero or
    // NaN p gives 0, and (1, −2, 0.5) gives 5.
    for (int i = 0; i < 8; ++i) {
        const float sx = (i & 4) ? r3 : -r3, sy = (i & 2) ? r3 : -r3, sz = (i & 1) ? r3 : -r3;
        const float d = p[0] * sx + p[1] * sy + p[2] * sz;
        if (d > bestDot) {
            bestDot = d;
            best = i;
        }
    }
    return best;
}

bool IsMultiview(long outputMode) { return IsViewGrid(outputMode); }

int NearestTetrahedronVertex(const float p[3]) {
    // Four unit vertices of a regular tetrahedron, one of them at +z. As above, ties and NaN keep
    // the lower index.
    static const float v[4][3] = {{0.94280905f, 0.0f, -1.0f / 3.0f},
                                  {-0.47140452f, 0.8164966f, -1.0f / 3.0f},
                                  {-0.47140452f, -0.8164966f, -1.0f / 3.0f},
                                  {0.0f, 0.0f, 1.0f}};
    int best = 0;
    float bestDot = -HUGE_VALF;
    for (int i = 0; i < 4; ++i) {
        const float d = p[0] * v[i][0] + p[1] * v[i][1] + p[2] * v[i][2];
        if (d > bestDot) {
            bestDot = d;
            best = i;
        }
    }
    return best;
}

// ---- the output modes these maps serve ----

namespace {

void Stereographic(ProjectionSample& s) {
    const double L = s.context->lensWidth;
    double d[3];
    // The half scale makes this agree with Squoculus at s.v = 0, because StereoIntersect works at
    // half the scale of StereoIntersect_NiceD.
    StereoIntersect_NiceD(d, 0.5 * L * L * s.plane.X, 0.5 * L * L * s.plane.Y);
    StoreDirection(s, triplex{d[0], d[1], d[2]});
}

// Lagrange, Lagrange 3-4 and Lagrange plus.
void Lagrange(ProjectionSample& s) {
    // Cleared first, since the substitution only ever sets the flag. Lagrange plus passes
    // keepOutside 0 and covers the whole plane; the other two mark the plane outside the lune.
    s.miss = 0;
    LagrangeInverse(&s.miss, s.point, s.mode == kModeLagrangePlus ? 0 : 1, s.plane.X, s.plane.Y,
                    s.mode == kModeLagrange3_4 ? 4.0 / 3.0 : 2.0);
}

void Semistereo(ProjectionSample& s) {
    const double L = s.context->lensWidth;
    // h = −0.5 puts the eye halfway between the sphere's centre and the −z pole.
    StereoIntersectCore(s.point, RoundedToFloat(L * L * s.plane.X), RoundedToFloat(L * L * s.plane.Y), -0.5f);
}

void Squoculus(ProjectionSample& s) {
    const double L = s.context->lensWidth;
    // The scale grows with s.v as (s.v + 1)·L².
    const double k = (double(s.v) + 1.0) * L * L;
    StereoIntersect(s.point, RoundedToFloat(k * s.plane.X), RoundedToFloat(k * s.plane.Y));
}

// Lagrange serves three modes and reads s.mode to tell them apart.
constexpr ProjectionEntry kServed[] = {
    {kModeStereographic, Stereographic},
    {kModeLagrange, Lagrange},
    {kModeLagrange3_4, Lagrange},
    {kModeLagrangePlus, Lagrange},
    {kModeSemistereo, Semistereo},
    {kModeSquoculus, Squoculus},
};

}  // namespace

ProjectionTable StereographicProjections() { return kServed; }
