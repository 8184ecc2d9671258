/*
 * Maps an output position to a unit view direction for the lens-style output modes: the
 * rectilinear and shift lens, the mirror ball, Panini, the Lambert azimuthal disc, the zenith and
 * nadir panels and the stereographic multiples. Each Do function takes a raw (u, v) position or a
 * framed or box plane position and writes point, setting the outside flag where the mapping can
 * fail. Small wrappers adapt a ProjectionSample to these functions, and kServed pairs each served
 * output mode with its wrapper for LensViewProjections to hand out.
 */
#include "projections/lens_views.h"

#include <cmath>

#include "common/rays.h"
#include "records/TransformationReply.h"
#include "projections/stereographic.h"
#include "projections/view_steps.h"
#include "records/vort.h"
#include "projections/projection_families.h"
#include "records/output_modes.h"

void DoGnomonic(float point[3], float u, float v, float f, float shift, float a) {
    // The row's part is built and applied to this one sample, so a single sample and a run through
    // GnomonicAlongRow take the same steps.
    GnomonicOnRow(point, u, GnomonicRowAt(v, f, shift, a));
}

void DoBall(float point[3], const vort* c, unsigned char* outside, float u, float v) {
    // X and Y are the position centred on the frame and scaled by 2·inverseScale; X is also moved
    // by the plane centre, and Y is stretched by the aspect.
    const double X = 2.0 * c->inverseScale * ((double(u) - 0.5) - c->planeCentreX);
    const double Y = 2.0 * c->inverseScale * (double(v) - 0.5) * c->aspect;
    // z = 1 - 2r² for r² = X² + Y²: r = 0 gives +z at the centre, r² = 1 gives -z at the rim, and
    // r² = 0.5 gives z = 0.
    const double z = 1.0 - 2.0 * (X * X + Y * Y);
    if (!(z >= -1.0)) {  // beyond the ball's rim (or NaN)
        *outside = 1;
        return;
    }
    // k² = 2(1 + z) = 4 - 4r², so k²r² + z² = 4r² - 4r⁴ + 1 - 4r² + 4r⁴ = 1 and the point is unit
    // length.
    const double k = std::sqrt(2.0 * (z + 1.0));
    point[0] = float(-k * X);
    point[1] = float(-k * Y);
    point[2] = float(z);
    *outside = 0;
}

void Do_Panini(unsigned char* outside, float point[3], double x, double y, float f) {
    // The ray starts on the cylinder itself, so its nearer root is its own
    // start: the far hit is the view's.
    const double ray[6] = {0.0, -1.0, 0.0, -0.5 * x * f, 1.0, 0.5 * y * f};
    const double centre[3] = {0.0, 0.0, 0.0};
    double nearHit[6], farHit[6];
    if (!IntersectRayWithQuadricSurface(ray, centre, nearHit, farHit, kQuadricCylinder, 1.0)) {
        *outside = 1;
        return;
    }
    // The far hit is divided by its own length; a zero, NaN or infinite length marks the sample
    // outside instead of writing a non-unit point.
    const double m = std::sqrt(farHit[0] * farHit[0] + farHit[1] * farHit[1] + farHit[2] * farHit[2]);
    if (!(m > 0.0) || !std::isfinite(m)) {
        *outside = 1;
        return;
    }
    // The hit's components are reordered: its second becomes the view's z, and its third, negated,
    // becomes the view's y.
    point[0] = float(farHit[0] / m);
    point[1] = float(-farHit[2] / m);
    point[2] = float(farHit[1] / m);
    *outside = 0;
}

void DoLambertAzimuthal(unsigned char* outside, float point[3], TransformationReply* reply, double X, double Y) {
    // A and B scale the box position by -4, so the disc |(X, Y)| <= 0.5 gives s <= 4, the limit
    // tested next; X = 0.5 gives s = 4, exactly on it.
    const double A = -4.0 * X, B = -4.0 * Y;
    const double s = A * A + B * B;
    if (!(s * 0.25 <= 1.0)) {
        *outside = 1;
        return;
    }
    // k²s + (1 - s/2)² = s - s²/4 + 1 - s + s²/4 = 1, so the point is unit; s = 0 gives +z and the
    // rim s = 4 gives -z.
    const double k = std::sqrt(1.0 - 0.25 * s);
    point[0] = float(k * A);
    point[1] = float(k * B);
    point[2] = float(1.0 - 0.5 * s);
    *outside = 0;
    for (int i = 0; i < 3; ++i) reply->surfaceNormal[i] = point[i];
}

void DoOrthosphere(unsigned char* outside, float point[3], TransformationReply* reply, double X, double Y) {
    const float x = static_cast<float>(-2.0 * X), y = static_cast<float>(-2.0 * Y);
    point[0] = x;
    point[1] = y;
    // (X, Y) = (-0.3, 0) gives x = 0.6, w = 0.64 and z = 0.8; a negative or NaN w stops before
    // point[2] is written.
    const float w = 1.0f - x * x - y * y;
    if (!(w >= 0.0f)) {
        *outside = 1;
        return;
    }
    point[2] = std::sqrt(w);
    *outside = 0;
    for (int k = 0; k < 3; ++k) reply->surfaceNormal[k] = point[k];
}

void DoZenithNadir(unsigned char* outside, float point[3], long* panel, TransformationReply* reply, double x,
                   double y) {
    *outside = 1;
    reply->place = kPlaceNoDirection;
    if (!(y >= -0.25 && y <= 0.25)) return;
    const double Y = -4.0 * y;
    // x in [-0.5, 0] is the zenith panel and (0, 0.5] the nadir, so each is 0.5 wide by 0.5 high.
    const bool zenith = x >= -0.5 && x <= 0.0;
    if (!zenith && !(x > 0.0 && x <= 0.5)) return;
    // X re-centres x on its panel's centre (-0.25 or +0.25) and scales it by -4, like Y, so panel
    // edges land at ±1 for a 90° lens; for example, x = -0.5 gives X = 1.
    const double X = zenith ? -4.0 * (x + 0.25) : -4.0 * (x - 0.25);
    const double n = 1.0 / std::sqrt(X * X + Y * Y + 1.0);
    point[0] = float(X * n);
    // The panel's axis is +y for the zenith and -y for the nadir, and the sign of the third
    // component flips with it.
    point[1] = float(zenith ? n : -n);
    point[2] = float(zenith ? -Y * n : Y * n);
    const int k = zenith ? 1 : 2;
    reply->place = k;
    *panel = k;
    *outside = 0;
}

void DoStereoMulti(unsigned char* outside, float point[3], double x, double y, double fraction, float f) {
    // The lift puts the view's centre on the pole +y about which the segment
    // substitution turns, so the segment repeats around the view's centre;
    // the final swap brings the centre back to +z. With fraction 1 this is
    // exactly the stereographic view of mode 16 (the only lift for which it
    // is).
    const double k = 0.5 * double(f) * double(f);
    // k = f²/2 scales the framed position onto the stereographic plane, and d is its inverse
    // stereographic lift: s = 0 gives (0, 1, 0), and |d|² = (4s + (1 - s)²)/(1 + s)² = 1.
    const double Px = x * k, Py = y * k;
    const double s = Px * Px + Py * Py, inv = 1.0 / (1.0 + s);
    double d[3] = {-2.0 * Px * inv, (1.0 - s) * inv, 2.0 * Py * inv};
    SubstituteSphereSegment_NiceD(d, outside, fraction, 0.0);
    *outside = 0;
    point[0] = float(d[0]);
    point[1] = float(-d[2]);
    point[2] = float(d[1]);
}

// ---- the output modes these views serve ----

namespace {

// The rectilinear lens and the shift lens; their samples have no region.
void Rectilinear(ProjectionSample& s) {
    const vort* c = s.context;
    DoGnomonic(s.point, s.u, s.v, c->lensWidth, c->shiftTangent, c->aspect);
    // Place is set here because DoGnomonic never touches the reply.
    s.reply->place = kPlaceNoRegion;
}
void MirrorBall(ProjectionSample& s) { DoBall(s.point, s.context, &s.miss, s.u, s.v); }
void StereoTwice(ProjectionSample& s) {
    DoStereoMulti(&s.miss, s.point, s.plane.X, s.plane.Y, 0.5, s.context->lensWidth);
}
void StereoThrice(ProjectionSample& s) {
    DoStereoMulti(&s.miss, s.point, s.plane.X, s.plane.Y, 1.0 / 3.0, s.context->lensWidth);
}
void ZenithAndNadir(ProjectionSample& s) {
    DoZenithNadir(&s.miss, s.point, &s.region, s.reply, s.plane.X, s.plane.Y);
}
void Panini(ProjectionSample& s) { Do_Panini(&s.miss, s.point, s.plane.X, s.plane.Y, s.context->lensWidth); }
void LambertAzimuthal(ProjectionSample& s) {
    // This wrapper reads the box position Xb, Yb, while the other lifted views here read the
    // framed X, Y.
    DoLambertAzimuthal(&s.miss, s.point, s.reply, s.plane.Xb, s.plane.Yb);
}

// The rectilinear and shift-lens modes share one wrapper, because the shift arrives through the
// context's shiftTangent.
constexpr ProjectionEntry kServed[] = {
    {kModeRectilinear, Rectilinear},
    {kModeShiftLens, Rectilinear},
    {kModeMirrorBall, MirrorBall},
    {kModeStereoTwice, StereoTwice},
    {kModeStereoThrice, StereoThrice},
    {kModeZenithAndNadir, ZenithAndNadir},
    {kModePanini, Panini},
    {kModeLambertAzimuthal, LambertAzimuthal},
};

}  // namespace

ProjectionTable LensViewProjections() { return kServed; }
