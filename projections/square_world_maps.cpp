/*
 * Turns a point of a square or rectangular world map into a direction on the sphere, and sets a
 * miss flag where the point lies off the map. Most maps start from the Peirce lookup in a
 * PyramidDescriptor cache, carry the disc point onto the sphere, then reorder or spread it; the
 * equal-area square reads its own cache instead. Each output-mode function takes a
 * ProjectionSample and goes on only when CacheOrMiss hands back a cache, then writes s.miss and
 * the direction. kServed pairs each mode with its function, and Spilhaus also reads a rotation
 * kept in the sample's context.
 */
#include "projections/square_world_maps.h"

#include <algorithm>
#include <cmath>

#include "common/matrices.h"
#include "projections/peirce.h"
#include "projections/caches.h"
#include "projections/stereographic.h"
#include "projections/projection_families.h"
#include "records/output_modes.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Cosine and sine of 45°, for the turn in PeirceUnturned.
constexpr double kHalfRoot2 = 0.707106781186548;

// The Peirce lookup without its final 45° turn.
fcomplex PeirceUnturned(PyramidDescriptor* cache, double x, double y) {
    const fcomplex w = PeirceInverseMagicallyCenteredInput(cache, x, y);
    // Multiplies w by (1 - i)/√2, a 45° turn clockwise: w = (1, 0) becomes (0.7071, -0.7071).
    return {kHalfRoot2 * (w.re + w.im), kHalfRoot2 * (w.im - w.re)};
}

}  // namespace

// Takes x and y in [-0.5, 0.5]; variants 2 and 3 use the unturned lookup, and any other variant
// the turned one. The disc point goes to the sphere by an inverse stereographic step, so |w| < 1
// lands on z > 0. discPoint, when given, receives w, or (0, 0) on a miss.
void TotalAdams(unsigned char* miss, triplex* out, PyramidDescriptor* peirceCache, int variant, fcomplex* discPoint,
                double x, double y) {
    const double s = x + 0.5, t = y + 0.5;
    // Written as a negated test so that a NaN coordinate counts as a miss too.
    if (!(s >= 0.0 && s <= 1.0 && t >= 0.0 && t <= 1.0)) {
        *miss = 1;
        if (discPoint) *discPoint = {0.0, 0.0};
        return;
    }
    const fcomplex w = variant == 2 || variant == 3 ? PeirceUnturned(peirceCache, 2.0 * s - 1.0, 2.0 * t - 1.0)
                                                    : PeirceInverseMagicallyCenteredInput(peirceCache, 2.0 * s - 1.0,
                                                                                          2.0 * t - 1.0);
    const double r2 = w.re * w.re + w.im * w.im;
    // Worked: w = (0, 0) gives (0, 0, 1); w = (1, 0) has r2 = 1 and gives (-1, 0, 0) on the
    // equator. The flag is cleared before the spreading step, which is handed it.
    double p[3] = {-2.0 * w.re / (1.0 + r2), -2.0 * w.im / (1.0 + r2), (1.0 - r2) / (1.0 + r2)};
    *miss = 0;
    // The hemisphere of the Peirce disc opens onto the whole sphere.
    SubstituteSphereSegment_NiceD(p, miss, 0.5, 0.0);
    *out = {p[0], p[1], p[2]};
    if (discPoint) *discPoint = w;
}

// Two Peirce squares side by side, with x in [-1, 1] and y in [-0.5, 0.5]. Each half is looked up
// unturned from its own [-1, 1] square and sent to the sphere; region is 0 for the left half and 1
// for the right. On a miss only the flag is written.
void TotalGuyou(unsigned char* miss, float out[3], PyramidDescriptor* peirceCache, long* region,
                fcomplex* discPoint, double x, double y) {
    const double s = x + 1.0, t = y + 0.5;
    if (!(s >= 0.0 && s <= 2.0 && t >= 0.0 && t <= 1.0)) {
        *miss = 1;
        return;
    }
    // s = 1 exactly, the seam, falls to the right half with ls = 0.
    const bool left = s < 1.0;
    const double ls = left ? s : s - 1.0;
    const fcomplex w = PeirceUnturned(peirceCache, 2.0 * ls - 1.0, 2.0 * t - 1.0);
    float p[3];
    InverseStereographicStep(p, w.re, w.im);
    if (left) {
        // Quarter turns about y in opposite senses: the point's z becomes +x on the left and -x on
        // the right, so the two halves face opposite ways.
        out[0] = p[2], out[1] = p[1], out[2] = -p[0];
    } else {
        out[0] = -p[2], out[1] = p[1], out[2] = p[0];
    }
    *miss = 0;
    if (region) *region = left ? 0 : 1;
    if (discPoint) *discPoint = w;
}

// Two whole Guyou maps side by side over X in [-2, 2]: X = -1.5 is shifted to -0.5, the left half
// of the left map. region comes from TotalGuyou, so it gives the half within one map, not which
// map.
void DoubleGuyou(unsigned char* miss, float out[3], PyramidDescriptor* peirceCache, long* region, double X,
                 double Y) {
    const bool left = X < 0.0;
    TotalGuyou(miss, out, peirceCache, region, nullptr, left ? X + 1.0 : X - 1.0, Y);
    if (*miss) return;
    // Each map is spread by SubstituteSphereSegment, then turned a quarter about y, the left map
    // one way and the right map the other.
    SubstituteSphereSegment(out, miss, 2.0);
    const float x = out[0], z = out[2];
    if (left) {
        out[0] = z, out[2] = -x;
    } else {
        out[0] = -z, out[2] = x;
    }
}

// Both bend the point in place through automorphicDisk_prettily_on_sphere, each with its own fixed
// strength.
void YankEquatorDownForWiderect_NiceD(double p[3]) { automorphicDisk_prettily_on_sphere(p, 0.17162937594758676); }
void YankEquatorDownForPreEllipse_NiceD(double p[3]) { automorphicDisk_prettily_on_sphere(p, 0.08645612373948097); }

void TotalWiderect(unsigned char* miss, triplex* out, PyramidDescriptor* peirceCache, double x, double y) {
    triplex a;
    // Axes swap: TotalAdams receives y + 0.25 and -x, so the map covers x in [-0.5, 0.5] and y in
    // [-0.75, 0.25]. The sphere point is then reordered, spread and bent.
    TotalAdams(miss, &a, peirceCache, 2, nullptr, y + 0.25, -x);
    if (*miss) return;
    double p[3] = {-a.y, a.z, -a.x};
    SubstituteSphereSegment_NiceD(p, miss, 0.5, 0.0);
    YankEquatorDownForWiderect_NiceD(p);
    *out = {p[0], p[1], p[2]};
}

void PreEllipse(unsigned char* miss, triplex* out, PyramidDescriptor* peirceCache, double x, double y) {
    triplex a;
    // Unlike TotalWiderect, this bends before spreading, and the spread works on a quarter turn
    // about x of the bent point.
    TotalAdams(miss, &a, peirceCache, 3, nullptr, y, -x);
    if (*miss) return;
    double p[3] = {-a.y, a.z, -a.x};
    YankEquatorDownForPreEllipse_NiceD(p);
    double q[3] = {p[0], -p[2], p[1]};
    SubstituteSphereSegment_NiceD(q, miss, 0.5, 0.0);
    *out = {q[0], q[1], q[2]};
}

// The ellipse is the pre-ellipse of the arcsine of the doubled point.
void TotalEllipse(unsigned char* miss, triplex* out, PyramidDescriptor* peirceCache, double x, double y) {
    // Worked: (0.5, 0) gives arcsin(1) = π/2, so PreEllipse gets (0.5, 0) and TotalAdams gets (0,
    // -0.5), the edge of its square.
    const fcomplex a = Carcsin({2.0 * x, 2.0 * y});
    PreEllipse(miss, out, peirceCache, a.re / kPi, a.im / kPi);
}

// Takes x and y in [-1, 1]. The cache is asked only for the first quadrant, at |x| and |y|. The
// result is scaled to unit length and gets back the signs of x and y in its first two components.
// Off the square, or when the cache gives the zero vector, out is +z.
void TotalEqualsquarea(unsigned char* miss, float out[3], PyramidDescriptor* equalAreaCache, double x, double y) {
    if (!(std::fabs(x) <= 1.0 && std::fabs(y) <= 1.0)) {
        *miss = 1;
        out[0] = 0.0f, out[1] = 0.0f, out[2] = 1.0f;
        return;
    }
    double c[3];
    FetchFromCache_Equalsquarea(equalAreaCache, std::fabs(x), std::fabs(y), c);
    const double m = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    *miss = 0;
    if (m == 0.0) {
        out[0] = 0.0f, out[1] = 0.0f, out[2] = 1.0f;
        return;
    }
    out[0] = static_cast<float>(std::copysign(std::fabs(c[0] / m), x));
    out[1] = static_cast<float>(std::copysign(std::fabs(c[1] / m), y));
    out[2] = static_cast<float>(c[2] / m);
}

// Fills R with the identity, then puts the map's axes into the upper 3×3 as rows: x, up and the
// centre c. n is the derivative of c along latitude, the northward tangent; up turns n towards e
// by kTurn about c.
void BuildSpilhausRotation(float R[4][4]) {
    constexpr double kLatitude = -49.56371678 * kPi / 180.0;
    constexpr double kLongitude = 66.94970198 * kPi / 180.0;
    constexpr double kTurn = 40.17823482 * kPi / 180.0;
    // The centre: east longitudes lie towards -x.
    const triplex c = {-std::cos(kLatitude) * std::sin(kLongitude), std::sin(kLatitude),
                       std::cos(kLatitude) * std::cos(kLongitude)};
    // North at the centre, then turned about the centre by the aspect's angle.
    const triplex n = Tnormalize({-std::sin(kLatitude) * -std::sin(kLongitude), std::cos(kLatitude),
                                  -std::sin(kLatitude) * std::cos(kLongitude)});
    const triplex e = {c.y * n.z - c.z * n.y, c.z * n.x - c.x * n.z, c.x * n.y - c.y * n.x};  // c × n
    const triplex up = Tadd(Tscale(n, std::cos(kTurn)), Tscale(e, std::sin(kTurn)));
    // Rows: map x, map y (up), map z (the centre); x = y × z keeps the hand.
    const triplex x = {up.y * c.z - up.z * c.y, up.z * c.x - up.x * c.z, up.x * c.y - up.y * c.x};
    const triplex rows[3] = {x, up, c};
    // Row 3 and column 3 keep the identity, so R carries no translation.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) R[i][j] = i == j ? 1.0f : 0.0f;
    for (int i = 0; i < 3; ++i) {
        R[i][0] = static_cast<float>(rows[i].x);
        R[i][1] = static_cast<float>(rows[i].y);
        R[i][2] = static_cast<float>(rows[i].z);
    }
}

// ---- the output modes these maps serve ----

namespace {

// Variant 1 uses the turned Peirce lookup, and variant 2 the unturned one.
void AdamsSquare(ProjectionSample& s, int variant) {
    if (PyramidDescriptor* c = CacheOrMiss(s, kCacheTagPeirce)) {
        triplex t{};
        TotalAdams(&s.miss, &t, c, variant, nullptr, s.plane.X, s.plane.Y);
        StoreDirection(s, t);
    }
}
void Adams1(ProjectionSample& s) { AdamsSquare(s, 1); }
void Adams2(ProjectionSample& s) { AdamsSquare(s, 2); }

void Guyou(ProjectionSample& s) {
    if (PyramidDescriptor* c = CacheOrMiss(s, kCacheTagPeirce))
        TotalGuyou(&s.miss, s.point, c, &s.region, nullptr, s.plane.X, s.plane.Y);
}

void TwoGuyous(ProjectionSample& s) {
    if (PyramidDescriptor* c = CacheOrMiss(s, kCacheTagPeirce))
        DoubleGuyou(&s.miss, s.point, c, &s.region, s.plane.X, s.plane.Y);
}

void WideRect(ProjectionSample& s) {
    if (PyramidDescriptor* c = CacheOrMiss(s, kCacheTagPeirce)) {
        triplex t{};
        TotalWiderect(&s.miss, &t, c, s.plane.X, s.plane.Y);
        StoreDirection(s, t);
    }
}

void Ellipse(ProjectionSample& s) {
    if (PyramidDescriptor* c = CacheOrMiss(s, kCacheTagPeirce)) {
        triplex t{};
        TotalEllipse(&s.miss, &t, c, s.plane.X, s.plane.Y);
        StoreDirection(s, t);
    }
}

void EqualSquarea(ProjectionSample& s) {
    if (PyramidDescriptor* c = CacheOrMiss(s, kCacheTagEqualsquarea))
        TotalEqualsquarea(&s.miss, s.point, c, s.plane.X, s.plane.Y);
}

// The Spilhaus map: Adams' square in the oblique aspect of the world ocean,
// a little of the neighbouring (turned) tiles showing around it.
void Spilhaus(ProjectionSample& s) {
    PyramidDescriptor* cache = CacheOrMiss(s, kCacheTagPeirce);
    if (!cache) return;
    static constexpr int kQuarterTurns[9] = {3, 1, 3, 2, 0, 2, 3, 1, 3};
    // Axes swap as in TotalWiderect: a is the plane's Y and b its negated X.
    const double a = s.plane.Y, b = -s.plane.X;
    if (!(a + 0.5 >= 0.0 && a + 0.5 <= 1.0) || !(b + 0.5 >= 0.0 && b + 0.5 <= 1.0)) {
        s.miss = 1;
        return;
    }
    // The square is scaled by 1.15 about its centre and shifted 0.02, so p runs over [-0.075,
    // 1.075] and q over [-0.055, 1.095]. Each of fp and fq is -1, 0 or 1, and la and lb are the
    // centred position within that tile.
    const double p = 1.15 * a + 0.5, q = 1.15 * b + 0.5 + 0.02;
    const double fp = std::floor(p), fq = std::floor(q);
    const double la = (p - fp) - 0.5, lb = (q - fq) - 0.5;
    // The tile index runs row by row over the 3×3 tiles, with 4 the centre; the clamp holds it to
    // 0..8. Worked: a = 0.5 and b = 0 give p = 1.075, fp = 1, la = -0.425, fq = 0 and k = 5.
    const int k = std::clamp(static_cast<int>((fq + 1.0) * 3.0 + (fp + 1.0)), 0, 8);
    double X = la, Y = lb;
    // A value of 3 negates both coordinates, a half turn; 1 and 2 turn a quarter in opposite
    // senses. For k = 5 (value 2) the example gives X = 0.02 and Y = 0.425.
    switch (kQuarterTurns[k]) {
        case 1: X = -lb, Y = la; break;
        case 3: X = -la, Y = -lb; break;
        case 2: X = lb, Y = -la; break;
        default: break;
    }
    triplex t{};
    TotalAdams(&s.miss, &t, cache, 1, nullptr, X, Y);
    if (s.miss) return;
    // Row vector times the aspect's rotation.
    const float v[3] = {static_cast<float>(t.x), static_cast<float>(t.y), static_cast<float>(t.z)};
    // Uses the rotation kept in the sample's context, so it must be in place before any Spilhaus
    // sample.
    MultiplyRowVectorBy3x3(v, &s.context->spilhausRotation[0][0], s.point);
}

// Each listed output mode with the function that serves it; SquareWorldMapProjections hands out
// this table.
constexpr ProjectionEntry kServed[] = {
    {kModeAdams1, Adams1},
    {kModeAdams2, Adams2},
    {kModeGuyou, Guyou},
    {kModeDoubleGuyou, TwoGuyous},
    {kModeWideRect, WideRect},
    {kModeEllipse, Ellipse},
    {kModeEqualSquarea, EqualSquarea},
    {kModeSpilhaus, Spilhaus},
};

}  // namespace

ProjectionTable SquareWorldMapProjections() { return kServed; }
