/*
 * Turns a point of the output frame into a viewing direction for the eleven panorama output modes
 * listed in kServed. Each function takes centred plane coordinates (x, y) and, where needed, the
 * sample's u and v, which the code centres on 0.5. It writes a direction into point, and either a
 * miss byte or the reply's place. Most views build on the shared PolarStep, EquiStep,
 * RectilinearRay and stereographic helpers, and a few blend two of them across the frame. The
 * wrappers in the second anonymous namespace unpack a ProjectionSample into each function's own
 * argument order, and PanoramaViewProjections hands out the mode-to-wrapper table.
 */
#include "projections/panorama_views.h"

#include <cmath>

#include "records/TransformationReply.h"
#include "projections/stereographic.h"
#include "projections/view_steps.h"
#include "records/vort.h"
#include "projections/projection_families.h"
#include "records/output_modes.h"

namespace {

// 1/sqrt 2, the cosine and sine of an eighth turn, used by DoSemicircle.
constexpr double kSqrtHalf = 0.7071067811865476;

// The hyperbolic lens's polar fraction at framed radius r.
inline float HyperbolicFraction(double x, double y, float f) {
    // Rises from 0 at the centre towards 1 as r grows and reaches 0.5 where 2 f r = 1; f = 1 and r
    // = 0.5 give 1 - 1/2 = 0.5.
    const double r = std::sqrt(x * x + y * y);
    return float(1.0 - 1.0 / (1.0 + 2.0 * double(f) * r));
}

// Narrows a double direction into the float output.
inline void Store(float point[3], const double d[3]) {
    point[0] = float(d[0]);
    point[1] = float(d[1]);
    point[2] = float(d[2]);
}

// Normalises d into point; (0, 0, 1) for a zero (or not finite) length.
inline void StoreNormalised(float point[3], const float d[3]) {
    const float m = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (!(m > 0.0f) || !std::isfinite(m)) {
        point[0] = 0.0f, point[1] = 0.0f, point[2] = 1.0f;
        return;
    }
    for (int i = 0; i < 3; ++i) point[i] = d[i] / m;
}

}  // namespace

// The polar fraction comes from HyperbolicFraction with the lens width f; this view never misses.
void DoHyperbolic(unsigned char* outside, float point[3], double x, double y, float f) {
    PolarStep(point, float(x), float(y), HyperbolicFraction(x, y, f));
    *outside = 0;
}

void DoQuasar(float point[3], unsigned char* outside, double x, double y) {
    // V is (X^2 + Y^2)^(1/8) = (2r)^(1/4) with r the plane radius, so the fraction climbs fast
    // near the centre: 2r = 1/16 gives 0.5 and 2r = 1 gives 1.
    const double X = 2.0 * x, Y = 2.0 * y;
    const float V = float(std::sqrt(std::sqrt(std::sqrt(X * X + Y * Y))));
    PolarStep(point, float(x), float(y), V);
    *outside = 0;
}

void DoOmnimax(unsigned char* outside, float point[3], double x, double y) {
    // y is measured from 0.135 and both axes are doubled, so the disc s <= 1 has radius 0.5 in
    // plane units.
    const double X = 2.0 * x, Y = 2.0 * (y - 0.135);
    const double s = X * X + Y * Y;
    // A point misses outside the disc, or above its centre line (Y > 0) outside the ellipse with
    // half-axes 1 in X and 0.46 in Y, so the upper half is flattened; the negated disc test also
    // rejects NaN.
    if (!(s <= 1.0) || (Y > 0.0 && (Y / 0.46) * (Y / 0.46) + X * X > 1.0)) {
        *outside = 1;
        return;
    }
    const double rho = std::sqrt(s), rho2 = rho * rho;
    // An odd polynomial in rho scaled by 2/pi: rho = 0 gives 0, and rho = 1 gives (1.411269 -
    // 0.094389 + 0.25674) * 2/pi, about 1.0018.
    const double V = (1.411269 * rho - 0.094389 * rho * rho2 + 0.25674 * rho * rho2 * rho2) * 2.0 / kPiD;
    // PolarStep gets the same shifted y as the miss test, so the projection centre sits at y =
    // 0.135.
    PolarStep(point, float(x), float(y - 0.135), float(V));
    *outside = 0;
}

void DoGoggles(float point[3], unsigned char* outside, double x, double y) {
    *outside = 1;
    // outside starts as a miss so each early return leaves one. Vertical distances are shrunk by
    // 1.4, and the hyperbolic fraction uses the constant 2.7 on rho = 2 sqrt(x^2 + Y^2).
    const double Y = 2.0 * y / 1.4;
    const double rho = std::sqrt(4.0 * x * x + 4.0 * Y * Y);
    float D[3];
    PolarStep(D, float(x), float(Y), float(1.0 - 1.0 / (1.0 + 2.7 * rho)));
    // The azimuth a = atan2(D0, D2) becomes 0.5 + 1.4 a / (2 pi). It stays in [0, 1] only while
    // |a| <= pi/1.4, about 128.6 degrees, so azimuths further round miss.
    const float U = ((std::atan2(D[0], D[2]) + kPiF) / (2.0f * kPiF) - 0.5f) * 1.4f + 0.5f;
    // Also rejects a NaN U.
    if (!(U >= 0.0f && U <= 1.0f)) return;
    EquiStep(point, U, ClampedAcos(D[1]) / kPiF);
    *outside = 0;
}

void DoOculus(unsigned char* outside, float point[3], double x, double y, float f, float a, float u, float v) {
    float G[3];
    // G is the rectilinear ray for this frame position, and gamma is its polar angle as a fraction
    // of pi.
    RectilinearRay(G, u, v, f, a, 1.0f);
    const float gamma = ClampedAcos(G[2]) / kPiF;
    const float h = HyperbolicFraction(x, y, f);
    const float du = u - 0.5f, dv = v - 0.5f;
    const float m = std::sqrt(du * du + dv * dv);
    // Blends the rectilinear and hyperbolic fractions by m, the distance of (u, v) from (0.5,
    // 0.5). The centre keeps gamma, the middle of a side is halfway, and a corner of the unit
    // square gets about 0.707 of the way to h.
    PolarStep(point, float(x), float(y), gamma + m * (h - gamma));
    *outside = 0;
}

void DoSwoop(unsigned char* outside, float point[3], double x, double y, float u, float v, float f, float a) {
    float H[3], G[3], D[3];
    PolarStep(H, float(x), float(y), HyperbolicFraction(x, y, f));
    RectilinearRay(G, u, v, f, a, -1.0f);
    // w is 0 on the column u = 0.5 and 1 at u = 0 or 1; u = 0.75 gives 0.25, a quarter of the way
    // from the rectilinear ray to the hyperbolic one.
    const float w = (2.0f * (u - 0.5f)) * (2.0f * (u - 0.5f));
    for (int i = 0; i < 3; ++i) D[i] = G[i] + w * (H[i] - G[i]);
    // A linear blend of two directions is generally shorter than either, so it is renormalised; a
    // zero blend falls back to (0, 0, 1).
    StoreNormalised(point, D);
    *outside = 0;
}

void TotalUnFish(float point[3], unsigned char* outside, double x, double y, float g) {
    // g scales both axes; the vertical angle phi takes three times y and must stay within +-pi/2.
    const double t = x * g, phi = 3.0 * y * g;
    if (!(std::fabs(phi) <= 0.5 * kPiD)) {
        *outside = 1;
        return;
    }
    // k is the vertical offset sin(phi)/3 and h the horizontal one, both shrunk by atan(c t)/(c
    // t), which tends to 1 as t nears 0. The t != 0 guard avoids 0/0 there, leaving k unshrunk and
    // h at 0.
    double k = std::sin(phi) / 3.0, h = 0.0;
    if (t != 0.0) {
        k *= std::atan(2.1 * t) / (2.1 * t);
        h = 0.5 * t * std::atan(1.55 * t) / (1.55 * t);
    }
    // h reduces to atan(1.55 t)/3.1, which passes 0.5 only once 1.55 t exceeds tan 1.55, about t >
    // 31. |k| is at most 1/3, so its test only catches NaN.
    if (!(std::fabs(h) <= 0.5 && std::fabs(k) <= 0.5)) {
        *outside = 1;
        return;
    }
    // Positive t lowers the first equirectangular fraction below 0.5, and positive phi raises the
    // second.
    EquiStep(point, float(0.5 - h), float(0.5 + k));
    *outside = 0;
}

void DoWetch(unsigned char* outside, float point[3], double y, float u, float f, float a) {
    // Rows beyond |y f| = 0.5 miss; within them the second equirectangular fraction is 0.5 + y f,
    // linear in y.
    const double yf = y * f;
    if (!(yf >= -0.5 && yf <= 0.5)) {
        *outside = 1;
        return;
    }
    const float X = 2.0f * (u - 0.5f);
    // e is the hyperbolic fraction of the column's distance |X| from the centre.
    const float e = 1.0f - 1.0f / (1.0f + f * std::fabs(X));
    // The mapping is mirrored: the left half (X < 0) lands above 0.5 and the right half below,
    // each at most 1/(3a) away. With f = 1, a = 1 and u = 1, X = 1 and e = 0.5, so U = 0.5 -
    // 0.5/3, about 0.333.
    const float U = X < 0.0f ? 0.5f + e / (3.0f * a) : 0.5f - e / (3.0f * a);
    EquiStep(point, U, float(0.5 + yf));
    *outside = 0;
}

void DoSemicircle(float point[3], unsigned char* outside, double x, double y) {
    // w is the distance below y = 0.5; rows with y >= 0.5, and NaN, miss.
    const double w = 0.5 - y;
    if (!(w > 0.0)) {
        *outside = 1;
        return;
    }
    // (alpha, beta) is (w - x, w + x) turned by 45 degrees. The pair passed on is (-2wx, w^2 -
    // x^2), the complex number i (w + ix)^2, so the half-plane w > 0 is squared onto the plane
    // minus one ray. x = 0, y = 0 gives w = 0.5 and the point (0, 0.25).
    const double alpha = (w - x) * kSqrtHalf, beta = (w + x) * kSqrtHalf;
    double d[3];
    StereoIntersect_NiceD(d, alpha * alpha - beta * beta, 2.0 * alpha * beta);
    *outside = 0;
    // outside was cleared just before, so the byte reaches this step as a hit.
    SubstituteSphereSegment_NiceD(d, outside, 0.5, 0.0);
    // The extra tumble: x and y negated, then an eighth turn about x.
    point[0] = float(-d[0]);
    point[1] = float(-(d[1] + d[2]) * kSqrtHalf);
    point[2] = float((d[2] - d[1]) * kSqrtHalf);
}

void Do_UpAndDown(float point[3], TransformationReply* reply, double x, double y, float v, float f) {
    // k = f^2 / 2 scales the plane before an inverse stereographic lift. With s = |P|^2, the
    // vector (-2Px, 2Py, 1 - s) / (1 + s) has unit length, and x = y = 0 gives z = 1.
    const double k = 0.5 * double(f) * double(f);
    const double Px = k * x, Py = k * y;
    const double s = Px * Px + Py * Py;
    const double w = 2.0 * Py / (1.0 + s), z = (1.0 - s) / (1.0 + s);
    const double d0 = -2.0 * Px / (1.0 + s);
    // Samples with v below 0.5 get the lift with y and z negated, a half turn about x, so the two
    // halves look opposite ways. x = y = 0 gives (0, -1, 0) here and (0, 1, 0) in the other
    // branch.
    if (v < 0.5f) {
        const double d[3] = {d0, -z, -w};
        Store(point, d);
        reply->place = kPlaceNoRegion;
    } else {
        const double d[3] = {d0, z, w};
        Store(point, d);
        reply->place = -9;
    }
}

void DoAboveAndBelow(float point[3], const vort* c, TransformationReply* reply, float u, float v) {
    // The same lens scale as UpAndDown, with inverseScale folded in.
    const double k = 0.5 * double(c->lensWidth) * double(c->lensWidth) * c->inverseScale;
    const bool lower = v > 0.5f;
    const double X = k * ((double(u) - 0.5) - c->planeCentreX);
    // Each half measures Y from its own middle row, 0.25 or 0.75, so each half holds a whole
    // stereographic view stretched by aspect.
    const double Y = k * (double(v) - (lower ? 0.75 : 0.25)) * double(c->aspect);
    const double s = X * X + Y * Y;
    const double w = 2.0 * Y / (1.0 + s), z = (1.0 - s) / (1.0 + s);
    // beta is half the field of view in radians, positive for the lower half and negative for the
    // upper; the lift below is turned by beta about x.
    const double beta = (lower ? 0.5 : -0.5) * double(c->fieldOfView) * kPiD / 180.0;
    const double sb = std::sin(beta), cb = std::cos(beta);
    // At a half's centre s = 0, so d = (0, sin beta, cos beta). A 90-degree field gives (0, 0.707,
    // 0.707) for the lower half and (0, -0.707, 0.707) for the upper.
    const double d[3] = {-2.0 * X / (1.0 + s), z * sb - w * cb, z * cb + w * sb};
    Store(point, d);
    reply->place = lower ? kPlaceNoRegion : -9;
}

void DoLogarithmic(float point[3], const vort* c, float u, float v) {
    const double k = 0.5 * double(c->lensWidth) * double(c->lensWidth);
    const double x = c->inverseScale * ((double(u) - 0.5) - c->planeCentreX);
    const double y = c->inverseScale * (double(v) - 0.5) * double(c->aspect);
    // m e^(ia) is exp(k (x + iy)): the column sets the radius exponentially and the row sets the
    // angle, and x = y = 0 gives (1, 0). exp overflows to infinity once k x passes about 709.
    const double m = std::exp(k * x), a = k * y;
    double d[3];
    StereoIntersect_NiceD(d, m * std::cos(a), m * std::sin(a));
    if (!std::isfinite(d[0] + d[1] + d[2])) {  // far beyond the pole -z
        d[0] = 0.0, d[1] = 0.0, d[2] = -1.0;
    }
    Store(point, d);
}

// ---- the output modes these views serve ----

namespace {

// Each wrapper reorders the sample's fields into its view's parameter list, and the orders differ:
// the miss byte comes first in some and the point in others.
void Hyperbolic(ProjectionSample& s) { DoHyperbolic(&s.miss, s.point, s.plane.X, s.plane.Y, s.context->lensWidth); }
void Wetch(ProjectionSample& s) {
    DoWetch(&s.miss, s.point, s.plane.Y, s.u, s.context->lensWidth, s.context->aspect);
}
void Goggles(ProjectionSample& s) { DoGoggles(s.point, &s.miss, s.plane.X, s.plane.Y); }
void Quasar(ProjectionSample& s) { DoQuasar(s.point, &s.miss, s.plane.X, s.plane.Y); }
void Omnimax(ProjectionSample& s) { DoOmnimax(&s.miss, s.point, s.plane.X, s.plane.Y); }
void Swoop(ProjectionSample& s) {
    DoSwoop(&s.miss, s.point, s.plane.X, s.plane.Y, s.u, s.v, s.context->lensWidth, s.context->aspect);
}
void Oculus(ProjectionSample& s) {
    DoOculus(&s.miss, s.point, s.plane.X, s.plane.Y, s.context->lensWidth, s.context->aspect, s.u, s.v);
}
// UnFish takes the half lens width as g, where the other views take lensWidth.
void UnFish(ProjectionSample& s) { TotalUnFish(s.point, &s.miss, s.plane.X, s.plane.Y, s.context->halfLensWidth); }
void Semicircle(ProjectionSample& s) { DoSemicircle(s.point, &s.miss, s.plane.X, s.plane.Y); }
// AboveAndBelow reads its scale and centre from the context itself, so it takes u and v rather
// than plane X and Y.
void AboveAndBelow(ProjectionSample& s) { DoAboveAndBelow(s.point, s.context, s.reply, s.u, s.v); }
void UpAndDown(ProjectionSample& s) {
    Do_UpAndDown(s.point, s.reply, s.plane.X, s.plane.Y, s.v, s.context->lensWidth);
}

// Pairs each mode with its wrapper; the table is fixed at compile time.
constexpr ProjectionEntry kServed[] = {
    {kModeHyperbolic, Hyperbolic},
    {kModeWetch, Wetch},
    {kModeGoggles, Goggles},
    {kModeQuasar, Quasar},
    {kModeOmnimax, Omnimax},
    {kModeSwoop, Swoop},
    {kModeOculus, Oculus},
    {kModeUnFish, UnFish},
    {kModeSemicircle, Semicircle},
    {kModeAboveAndBelow, AboveAndBelow},
    {kModeUpAndDown, UpAndDown},
};

}  // namespace

// Exposes kServed as this group's projection table.
ProjectionTable PanoramaViewProjections() { return kServed; }
