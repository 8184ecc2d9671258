/*
 * Inverse maps for the disc-shaped and strip output layouts. Each Do function takes a plane point
 * of the output, usually the plane's x and y and sometimes u and v rescaled by the context. It
 * decides whether that point lies inside the layout, reports the answer through the outside flag,
 * and on a hit writes a unit-sphere direction, either directly or through EquiStep, PolarStep or
 * PolarTurnOfEqui. The gore maps invert a polyconic projection with PolyconicLatitude, and the
 * square-fish maps first pass through a cached Adams square. The file-local adapters unpack a
 * ProjectionSample into each Do call, and kServed binds each output mode to its adapter for
 * DiscLayoutProjections to hand out.
 */
#include "projections/disc_layouts.h"

#include <algorithm>
#include <cmath>

#include "records/TransformationReply.h"
#include "projections/gores.h"
#include "projections/square_world_maps.h"
#include "projections/view_steps.h"
#include "records/output_modes.h"
#include "records/vort.h"
#include "projections/caches.h"
#include "projections/projection_families.h"

namespace {

constexpr double kGoreScale = 6.2846084;  // a little more than 2π
// PolyconicLatitude takes at most ten Newton steps. It stops once a step falls below the
// tolerance, or once a step exceeds the runaway bound; in that second case phi keeps the step that
// overshot.
constexpr int kPolyconicIterations = 10;
constexpr double kPolyconicTolerance = 5e-6;
constexpr double kPolyconicRunaway = 10.0;

// The angle is computed in float precision through XYtoRadians, although callers add to and
// compare it in double.
inline float Angle(double p, double q) { return XYtoRadians(float(p), float(q)); }

// Whether the gore point (gx, gy) is where the polyconic map puts latitude
// phi and longitude lambda, to a ten-thousandth of the gore's unit (the
// equator's latitude is taken as 5e-5). The latitude's iteration stops
// where it may and the longitude's arcsine falls back to the central
// meridian, so past the gore's outline they name a place the map puts
// elsewhere; the umbrella's petals, spread wider than a gore, reach that far.
bool UmbrellaGoreHolds(double gx, double gy, double phi, double lambda) {
    constexpr double kTolerance = 1e-4;
    const double sp = std::sin(phi);
    double x = lambda, y = phi;
    // At the equator sin phi is 0 and the forward map reduces to x = lambda, y = phi, so the
    // defaults stand.
    if (sp != 0.0) {
        // This is the forward polyconic map: E = lambda sin phi, x = cot phi sin E, y = phi + cot
        // phi (1 - cos E).
        const double e = lambda * sp, cot = std::cos(phi) / sp;
        x = cot * std::sin(e);
        y = phi + cot * (1.0 - std::cos(e));
    }
    return std::fabs(x - gx) < kTolerance && std::fabs(y - gy) < kTolerance;
}

}  // namespace

// Newton's method for the polyconic latitude of plane point (x, y), starting from phi = y. It
// solves A(phi tan phi + 1) - phi - (phi^2 + B) tan phi / 2 = 0, where A = y and B = x^2 + y^2.
double PolyconicLatitude(double x, double y) {
    const double A = y, B = x * x + y * y;
    // y = 0 returns 5e-5 at once, because starting at phi = 0 would divide by tan 0 in the step's
    // denominator.
    if (A == 0.0) return 5e-5;
    double phi = A;
    for (int i = 0; i < kPolyconicIterations; ++i) {
        const double t = std::tan(phi);
        const double delta = (0.5 * (phi * phi + B) * t - (A * (phi * t + 1.0) - phi)) / ((phi - A) / t - 1.0);
        phi += delta;
        // The negated test also ends the loop on a NaN step. A runaway step ends it too, after phi
        // has already taken that step, so callers range-check the result.
        if (!(std::fabs(delta) >= kPolyconicTolerance) || std::fabs(delta) > kPolyconicRunaway) break;
    }
    return phi;
}

// Inverts the gore strips at plane point (X, Y). It finds the gore i whose column holds the point
// and moves the point into gore-local coordinates. It then inverts the polyconic map to a latitude
// and longitude, rejects longitudes beyond the gore's slice, and writes the equirectangular point
// for that slice of the globe. On a hit, place and panel become i + 1; on any miss, panel stays -1
// and place is left as it was.
void DoGores(const vort* c, unsigned char* outside, float point[3], int32_t* place, long* panel, double X,
             double Y) {
    *panel = -1;
    *outside = 1;
    const long mode = c->outputMode;
    const double n = c->goreCount;
    // This test catches a count below 1 and a NaN count alike; n later serves as a divisor.
    if (!(n >= 1.0)) return;
    // X is scaled by 0.5 for three of twelve, 1 for six of twelve and 2 otherwise. A full strip
    // with X in [-0.5, 0.5) therefore gives x in [-1, 1), so t runs over [0, n).
    const double k = mode == kModeGores3Of12 ? 0.5 : (mode == kModeGores6Of12 ? 1.0 : 2.0);
    double x = k * X, y = k * Y;
    long umbrellaGore = -1;
    if (mode == kModeUmbrella) {
        // Eight panels around the centre, each turned into its gore.
        const double A = Angle(X, Y) - 1.5 * kPiD;
        // a is the angle measured the other way round from 1.5 pi, made non-negative.
        const double a = A > 0.0 ? 2.0 * kPiD - A : -A;
        const long s = long(std::floor((a + kPiD / n) * 8.0 / (2.0 * kPiD)));
        // s counts eighths of a turn after a shift of pi/n. The double modulo keeps the gore
        // number in 0..7 even when 18 - s is negative. For example, s = 2 gives 0, and s = 20
        // gives (-2 + 8) % 8 = 6.
        umbrellaGore = ((18 - s) % 8 + 8) % 8;
        const double p = c->fieldOfView / 180.0;
        // p is the field of view as a fraction of 180 degrees. Strictly between 0.5 and 1 it gains
        // a parabola that vanishes at 0.5 and peaks at 0.75, where q = 0.75 + 0.3 * 0.0625 =
        // 0.76875.
        const double q = p > 0.5 && p < 1.0 ? p + 0.3 * (0.0625 - (p - 0.75) * (p - 0.75)) : p;
        const double g = umbrellaGore * kPiD / 4.0, cg = std::cos(g), sg = std::sin(g);
        // The point is turned by the gore's multiple of pi/4, scaled by q, and shifted to the
        // centre (2i - n + 1)/n of gore i in strip coordinates, so the floor below lands on that
        // same gore.
        const double xr = (2.0 * double(umbrellaGore) - n + 1.0) / n + q * (x * cg - y * sg);
        const double yr = q * (x * sg + y * cg) - 0.5;
        x = xr, y = yr;
    }
    double t = (x + 1.0) * n * 0.5;
    // The half-gore shift centres gore 6 on x = 0. With n = 12, x in [-0.25, 0.25) gives t in [5,
    // 8), which is exactly gores 5 to 7.
    if (mode == kModeGores3Of12) t += 0.5;
    // Non-finite t would make the conversion to long undefined, so it is stopped here.
    if (!std::isfinite(t)) return;
    const long i = long(std::floor(t));
    bool inRange;
    switch (mode) {
        case kModeGores3Of12: inRange = i >= 5 && i < 8; break;
        case kModeGores6Of12: inRange = i >= 3 && i < 9; break;
        case kModeUmbrella: inRange = i == umbrellaGore; break;
        // A full strip accepts gores 0 to floor(n) - 1. For example, n = 12.5 accepts 0 to 11,
        // because t stays below 12.5.
        default: inRange = i >= 0 && i < long(std::floor(n)); break;
    }
    if (!inRange) return;
    // Across gore i, gx runs from -kGoreScale/(2n) to +kGoreScale/(2n), and gy maps y in [-1, 1]
    // to plus or minus kGoreScale/2.
    double gx = kGoreScale * (t - double(i) - 0.5) / n, gy = kGoreScale * y * 0.5;
    const double e = c->shapeFactor;
    if (mode == kModeTunableEllipsoid || mode == kModeTunableEgg) {
        // The tunable shapes widen the gore. w falls from 1 at a shape factor of 1 to 0 at 2 and
        // beyond, so the growth goes from 1 to 1.38; factors below 1 clamp to no growth.
        const double w = 1.0 - std::clamp(e - 1.0, 0.0, 1.0);
        const double grow = 1.0 + 0.38 * (1.0 - w * w);
        gx *= grow;
        gy *= grow;
    }
    const double phi = PolyconicLatitude(gx, gy);
    // The umbrella's petals reach as far south as its field of view, and no
    // farther than the pole: past it the gore's latitude names no place, and
    // the petals would run on, showing their ground again, out of the frame.
    const double top =
        mode == kModeUmbrella ? std::min(c->fieldOfView * kPiD / 180.0 - 0.5 * kPiD, 0.5 * kPiD) : 0.5 * kPiD;
    if (!(phi > -0.5 * kPiD && phi < top)) return;  // NaN too
    const double sp = std::sin(phi);
    // The longitude is lambda = asin(gx tan phi) / sin phi. An arcsine argument beyond 1 yields
    // NaN, which the next line sets to 0.
    double lambda = sp != 0.0 ? std::asin(gx * std::tan(phi)) / sp : 0.0;
    if (std::isnan(lambda)) lambda = 0.0;
    if (mode == kModeUmbrella && !UmbrellaGoreHolds(gx, gy, phi, lambda)) return;
    double U = lambda / (2.0 * kPiD) + 0.5;
    const double V = phi / kPiD + 0.5;
    // With a table present, the tunable shapes rescale the longitude by the shape's width w at
    // this latitude, relative to the sphere's cos phi. The table search on V yields the parameter
    // h that sets w. Without a table, U stays spherical.
    if ((mode == kModeTunableEllipsoid || mode == kModeTunableEgg) && c->ellipsoidTable) {
        float* table = c->ellipsoidTable;
        double w;
        if (mode == kModeTunableEllipsoid) {
            const double h = binary_search_for_parameter_from_distance(table, 0, float(V), float(e));
            w = e * std::cos((h - 0.5) * kPiD);
        } else {
            const double h = binary_search_for_parameter_from_distance(table, 1, float(V), float(e));
            w = 1.34 * e * std::sin(h * kPiD);
        }
        const double cp = std::cos(phi);
        // At the poles cos phi is 0, and the ratio is taken as 1 so nothing divides by zero.
        const double r = cp != 0.0 ? w / cp : 1.0;
        U = (U - 0.5) * (double(table[400]) / kPiD) / r + 0.5;
    }
    // Only longitudes within the gore's own slice pass. For example, n = 12 keeps U within 1/24 of
    // 0.5.
    if (!(std::fabs(U - 0.5) <= 0.5 / n)) return;
    // This moves the slice to gore i's place on the globe and mirrors it for EquiStep. For
    // example, with n = 12, i = 0 and U = 0.5, shifted = 1.0417, the fraction is 0.0417, and
    // 0.9583 is passed on.
    const double shifted = U + double(i) / n + 0.5 + 0.5 / n;
    EquiStep(point, float(1.0 - (shifted - std::floor(shifted))), float(V));
    *outside = 0;
    *place = int32_t(i + 1);
    *panel = i + 1;
}

// A star of three or five points. The central disc of radius 0.4 takes every angle. Beyond it,
// each arm narrows linearly to a tip at radius 1, and the point's offset from the arm's centre
// line is stretched by 1/d back to the full sector.
void DoStar_3_5(const vort* c, unsigned char* outside, float point[3], double x, double y) {
    const int m = c->outputMode == kModeStar3 ? 3 : 5;
    // x and y are doubled so the star fills radius 1; each star then gets its own vertical shift.
    const double X = 2.0 * x, Y = 2.0 * y - (m == 3 ? 0.192 : 0.095);
    const double rho = std::sqrt(X * X + Y * Y);
    *outside = 1;
    if (!(rho <= 1.0)) return;
    const double A = Angle(X, Y);
    if (rho <= 0.4) {
        PolarTurnOfEqui(point, float(-A / (2.0 * kPiD)), float(rho));
        *outside = 0;
        return;
    }
    const double sector = 2.0 * kPiD / m;
    // k is the nearest arm and delta the angle from that arm's centre line.
    const double k = std::round(A / sector);
    const double delta = A - k * sector;
    const double d = 1.0 - (rho - 0.4) / 0.6;
    // The arm's half-width shrinks with d. At rho = 0.7, d = 0.5, so a five-point arm (sector 72
    // degrees) accepts delta within 18 degrees and then doubles it.
    if (!(d > 0.0) || !(std::fabs(delta) <= 0.5 * sector * d)) return;
    const double angle = k * sector + delta / d;
    PolarTurnOfEqui(point, float(-angle / (2.0 * kPiD)), float(rho));
    *outside = 0;
}

// Handles the polar, magnipolar and annulus discs. Plane coordinates are doubled so the disc has
// radius 1.
void DoRingThings(unsigned char* outside, float point[3], long mode, double x, double y, float fieldOfView) {
    const double X = 2.0 * x, Y = 2.0 * y, s = X * X + Y * Y;
    *outside = 1;
    if (mode == kModeAnnulus) {
        // c is the squared inner radius of the ring. A field of view of 0 gives c = 1, which is
        // rejected because the next line divides by 1 - c.
        const double c = 1.0 - fieldOfView / 180.0;
        if (c == 1.0) return;
        // s2 maps the squared radius from [c, 1] onto [0, 1]. For example, a field of view of 90
        // gives c = 0.5, and s = 0.75 then gives s2 = 0.5 and a radius of about 0.707.
        const double s2 = (s - c) / (1.0 - c);
        if (!(s2 >= 0.0 && s2 <= 1.0)) return;
        EquiStep(point, float(-Angle(x, y) / (2.0 * kPiD)), float(std::sqrt(s2)));
        *outside = 0;
        return;
    }
    if (!(s <= 1.0)) return;
    const double rho = std::sqrt(s);
    // Magnipolar uses V = (1/(1.2 - rho) - 1/1.2) * 6/25. This is 0 at rho = 0 and exactly 1 at
    // rho = 1, and rho = 0.5 gives about 0.143, so the rim is stretched.
    const double V = mode == kModeMagnipolar ? (1.0 / (1.2 - rho) - 0.8333333333333334) * 6.0 / 25.0 : rho;
    PolarStep(point, float(x), float(y), float(V));
    *outside = 0;
}

// A half-disc layout. u and v are centred, offset by the plane centre, scaled, stretched by the
// aspect, and Y is raised by 0.5. Only angles A in [pi/2, 3pi/2] pass, and B = -2(A - pi) spreads
// that half turn over the full longitude range.
void DoHalfpolar(float point[3], const vort* c, unsigned char* outside, float u, float v) {
    const double X = 2.0 * c->inverseScale * ((double(u) - 0.5) - c->planeCentreX);
    const double Y = 2.0 * c->inverseScale * (double(v) - 0.5) * c->aspect + 0.5;
    double A = XYtoRadiansD(X, Y);
    // This keeps A below 2 pi before it is doubled into B.
    if (A >= 2.0 * kPiD) A -= 2.0 * kPiD;
    const double B = -2.0 * (A - kPiD);
    const double rho = std::sqrt(X * X + Y * Y);
    if (!(B >= -kPiD && B <= kPiD && rho <= 1.0)) {
        *outside = 1;
        return;
    }
    EquiStep(point, float((B + kPiD) / (2.0 * kPiD)), float(rho));
    *outside = 0;
}

// A swirl: the angle advances by pi rho^2, from no twist at the centre to half a turn at the rim.
// The radius is eased to 1 - sqrt(1 - rho).
void DoPinwheel(float point[3], unsigned char* outside, double x, double y) {
    const double X = 2.0 * x, Y = 2.0 * y, rho = std::sqrt(X * X + Y * Y);
    if (!(rho <= 1.0)) {
        *outside = 1;
        return;
    }
    double A = kPiD * rho * rho - Angle(X, Y);
    if (A > 2.0 * kPiD) A -= 2.0 * kPiD;
    PolarTurnOfEqui(point, float(A / (2.0 * kPiD)), float(1.0 - std::sqrt(1.0 - rho)));
    *outside = 0;
}

// Rows with y in (-0.25, 0.25) give V from 0 to 1. Each row accepts |x| < w/2, where w = 1 - |2y|
// goes from 1 at the middle down to 0.5 at the top and bottom, and U = x/w + 0.5 stretches the row
// over the full longitude.
void DoDiamond(float point[3], unsigned char* outside, double x, double y) {
    *outside = 1;
    const double V = 2.0 * y + 0.5;
    if (!(V > 0.0 && V < 1.0)) return;
    const double w = 1.0 - std::fabs(2.0 * y);
    if (!(w > 0.0)) return;
    const double U = x / w + 0.5;
    if (!(U > 0.0 && U < 1.0)) return;
    EquiStep(point, float(1.0 - U), float(V));
    *outside = 0;
}

// Makes an azimuthal equal-area direction from the scaled plane point: z = 1 - 2r^2 and k = 2
// sqrt(1 - r^2) give a vector of length exactly 1. Its equirectangular coordinates are then
// stretched by 1.75 about the centre.
void DoCurvy(float point[3], const vort* c, unsigned char* outside, float u, float v) {
    *outside = 1;
    const double X = 2.0 * c->inverseScale * ((double(u) - 0.5) - c->planeCentreX);
    const double Y = 2.0 * c->inverseScale * (double(v) - 0.5) * c->aspect;
    const double z = 1.0 - 2.0 * (X * X + Y * Y);
    // z drops below -1 once X^2 + Y^2 passes 1, where k would be the square root of a negative
    // number.
    if (!(z >= -1.0)) return;
    const double k = std::sqrt(2.0 * (z + 1.0));
    const float D[3] = {float(-k * X), float(-k * Y), float(z)};
    const float U0 = (std::atan2(D[0], D[2]) + kPiF) / (2.0f * kPiF), V0 = ClampedAcos(D[1]) / kPiF;
    // After the stretch only U0 and V0 within 0.2857 of 0.5 survive. For example, U0 = 0.9 becomes
    // 1.2 and is rejected.
    const float U = (U0 - 0.5f) * 1.75f + 0.5f, V = (V0 - 0.5f) * 1.75f + 0.5f;
    if (!(U >= 0.0f && U <= 1.0f && V >= 0.0f && V <= 1.0f)) return;
    EquiStep(point, U, V);
    *outside = 0;
}

// The loop layout on the unit disc. t = (1 - s) / (2(1 + Y)) is 0 on the rim and 0.5 at the
// centre. Inside points with t above 0.5 get place -21 and no point written; the rest get a
// longitude psi and a latitude from V.
void DoLoop(unsigned char* outside, float point[3], int32_t* place, double X, double Y) {
    const double P = -Y, Q = X, s = X * X + Y * Y;
    // Y = -1 would make the denominator of t zero.
    if (Y == -1.0 || !(s <= 1.0)) {
        *outside = 1;
        *place = kPlaceNoDirection;
        return;
    }
    *outside = 0;
    const double t = (s - 1.0) / (-2.0 * Y - 2.0);
    if (t > 0.5) {
        *place = -21;
        return;
    }
    *place = kPlaceNoRegion;
    const double m = 0.5 * std::sqrt((P - t) * (P - t) + Q * Q);
    // When Q = 0 this divides by zero, and the resulting infinite or NaN n is caught by the
    // finiteness test below.
    const double e = (t - P) * (1.0 - P) / Q;
    const double n = std::sqrt((P - 1.0) * (P - 1.0) + e * e);
    // V = 1/(2m) serves as a latitude fraction, and m = 0 gives V = 0.
    const double V = m != 0.0 ? 0.5 / m : 0.0;
    double psi;
    if (n == 0.0) psi = -kPiD;
    else if (!std::isfinite(n)) psi = 0.0;  // on the vertical line Q = 0
    else psi = Q > 0.0 ? -kPiD / n : kPiD / n;
    // The point is written as a unit vector at latitude pi(V - 0.5) and longitude psi. fmax stops
    // rounding from taking the square root of a negative.
    const double sy = std::sin(kPiD * (V - 0.5));
    const double cc = std::sqrt(std::fmax(1.0 - sy * sy, 0.0));
    point[0] = float(std::sin(psi) * cc);
    point[1] = float(-sy);
    point[2] = float(std::cos(psi) * cc);
}

// Two discs of radius 0.25, centred at x = -0.25 and x = 0.25. Each is a hemisphere by the polar
// step, with the radius eased to 1 - 1/(1 + rho), so a rim at rho = 1 reaches 0.5.
void DoTwoCircles(unsigned char* outside, float point[3], double x, double y) {
    const double xc = x < 0.0 ? x + 0.25 : x - 0.25;
    const double rho = 4.0 * std::sqrt(xc * xc + y * y);
    // rho^2 may reach 1.001, so each disc accepts a thin band past its rim.
    if (!(rho * rho <= 1.001)) {
        *outside = 1;
        return;
    }
    PolarStep(point, float(xc), float(y), float(1.0 - 1.0 / (1.0 + rho)));
    if (x >= 0.0) {  // the back hemisphere
        // Negating x and z is a half turn about the y axis.
        point[0] = -point[0];
        point[2] = -point[2];
    }
    *outside = 0;
}

namespace {

// Adams' square (variant 2) taken to its disc point; false outside.
bool SquareFishDisc(unsigned char* outside, PyramidDescriptor* cache, double x, double y, double* p, double* q) {
    if (!cache) {
        *outside = 1;
        return false;
    }
    triplex unused{};
    fcomplex w{0.0, 0.0};
    unsigned char miss = 0;
    // TotalAdams receives half the plane coordinates. Only its complex result and its miss flag
    // are read.
    TotalAdams(&miss, &unused, cache, 2, &w, 0.5 * x, 0.5 * y);
    if (miss) {
        *outside = 1;
        return false;
    }
    *p = w.re;
    *q = w.im;
    return true;
}

}  // namespace

// Adams' square followed by the same equal-area lift as DoCurvy: the disc point (p, q) becomes a
// unit vector with z = 1 - 2(p^2 + q^2).
void Do_squarefish1(unsigned char* outside, float point[3], PyramidDescriptor* cache, double x, double y) {
    double p, q;
    if (!SquareFishDisc(outside, cache, x, y, &p, &q)) return;
    const double z = 1.0 - 2.0 * (p * p + q * q);
    if (!(z >= -1.0)) {
        *outside = 1;
        return;
    }
    const double k = std::sqrt(2.0 * (z + 1.0));
    point[0] = float(-k * p);
    point[1] = float(-k * q);
    point[2] = float(z);
    *outside = 0;
}

// An orthographic lift: the negated disc point gives x and y, and z = sqrt(1 - s).
void Do_squarefish2(unsigned char* outside, float point[3], PyramidDescriptor* cache, double x, double y) {
    double p, q;
    if (!SquareFishDisc(outside, cache, x, y, &p, &q)) return;
    const double s = p * p + q * q;
    if (!(s <= 1.0)) {
        *outside = 1;
        return;
    }
    point[0] = float(-p);
    point[1] = float(-q);
    point[2] = float(std::sqrt(1.0 - s));
    *outside = 0;
}

// ---- the output modes these layouts serve ----

namespace {

// Polar, magnipolar and the annulus.
void RingThings(ProjectionSample& s) {
    DoRingThings(&s.miss, s.point, s.mode, s.plane.X, s.plane.Y, s.context->fieldOfView);
}
void HalfPolar(ProjectionSample& s) { DoHalfpolar(s.point, s.context, &s.miss, s.u, s.v); }
void Pinwheel(ProjectionSample& s) { DoPinwheel(s.point, &s.miss, s.plane.X, s.plane.Y); }
void Lozenge(ProjectionSample& s) { DoDiamond(s.point, &s.miss, s.plane.X, s.plane.Y); }
void Curvy(ProjectionSample& s) { DoCurvy(s.point, s.context, &s.miss, s.u, s.v); }

// Every strip of gores, the umbrella and the tunable ellipsoid and egg.
void Gores(ProjectionSample& s) {
    // Gores receive the plane's b coordinates rounded to float. The gore number lands in both the
    // reply's place and the sample's region.
    DoGores(s.context, &s.miss, s.point, &s.reply->place, &s.region, RoundedToFloat(s.plane.Xb),
            RoundedToFloat(s.plane.Yb));
}

// The loop receives doubled plane coordinates, so its unit disc is the plane's disc of radius 0.5.
void Loop(ProjectionSample& s) { DoLoop(&s.miss, s.point, &s.reply->place, 2.0 * s.plane.X, 2.0 * s.plane.Y); }
void TwoCircles(ProjectionSample& s) { DoTwoCircles(&s.miss, s.point, s.plane.X, s.plane.Y); }

// Stars of 3 and 5 points.
void Star(ProjectionSample& s) {
    // The star also records its b-coordinate plane point in the sample.
    s.planePoint = fcomplex{s.plane.Xb, s.plane.Yb};
    DoStar_3_5(s.context, &s.miss, s.point, s.plane.X, s.plane.Y);
}

void SquareFish1(ProjectionSample& s) {
    // The Peirce-tagged cache feeds Adams' square. When CacheOrMiss yields null, no Do call is
    // made.
    if (PyramidDescriptor* c = CacheOrMiss(s, kCacheTagPeirce))
        Do_squarefish1(&s.miss, s.point, c, s.plane.X, s.plane.Y);
}
void SquareFish2(ProjectionSample& s) {
    if (PyramidDescriptor* c = CacheOrMiss(s, kCacheTagPeirce))
        Do_squarefish2(&s.miss, s.point, c, s.plane.X, s.plane.Y);
}

// Several modes share one adapter, and the Do function reads the mode back from the sample or the
// context to tell them apart.
constexpr ProjectionEntry kServed[] = {
    {kModePolar, RingThings},
    {kModeMagnipolar, RingThings},
    {kModeAnnulus, RingThings},
    {kModeHalfPolar, HalfPolar},
    {kModePinwheel, Pinwheel},
    {kModeLozenge, Lozenge},
    {kModeCurvy, Curvy},
    {kModeGores12, Gores},
    {kModeGores24, Gores},
    {kModeGoresMulti, Gores},
    {kModeGores6Of12, Gores},
    {kModeGores3Of12, Gores},
    {kModeUmbrella, Gores},
    {kModeTunableEllipsoid, Gores},
    {kModeTunableEgg, Gores},
    {kModeGores18, Gores},
    {kModeLoop, Loop},
    {kModeTwoCircles, TwoCircles},
    {kModeStar3, Star},
    {kModeStar5, Star},
    {kModeSquareFish1, SquareFish1},
    {kModeSquareFish2, SquareFish2},
};

}  // namespace

// Hands out the kServed entries as a ProjectionTable.
ProjectionTable DiscLayoutProjections() { return kServed; }
