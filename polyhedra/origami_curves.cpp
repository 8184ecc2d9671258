/*
 * Computes the outline curves of the curved-origami elements as points for t in 0..1.
 * MakeYang2DPoints must run first: the corner tables are all zero until then, and every triangle
 * and pentagon curve reads them, as do the square reflections. Each style defines one curve
 * directly, B or, for the kjarkatri, A. Every other side comes from that curve through
 * ReflectAcrossLine across chords and symmetry axes, so changing it reshapes all sides. ACurve to
 * WCurve choose a family by style, and the width queries measure between two sides at the same t.
 */
#include "polyhedra/origami_curves.h"

#include <cmath>

CurvePoint Ytriangle[4];
CurvePoint Ysquare[5];
CurvePoint Ypent[6];

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr CurvePoint kOrigin{0, 0};

CurvePoint Corner(int k, int n) {
    const double a = (90.0 + k * 360.0 / n) * kPi / 180.0;
    return {std::cos(a), std::sin(a)};
}

CurvePoint Add(CurvePoint a, CurvePoint b) { return {a.x + b.x, a.y + b.y}; }
double Distance(CurvePoint a, CurvePoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The chord from p towards q (length L = |q - p| at s = 1) with a half sine
// wave of height L·bump/π on its outer (right-hand) side, s running 1 to 0.
CurvePoint SineChord(CurvePoint p, double chordAngle, double L, double bump, double s) {
    // a runs along the chord and b across it; b is zero at s = 0 and s = 1 and reaches its
    // greatest value, L·bump/π, at s = 0.5.
    const double a = s * L, b = L * bump * std::sin(kPi * s) / kPi;
    const double c = std::cos(chordAngle), d = std::sin(chordAngle);
    // This is (a, b) rotated by chordAngle. Callers pass s = 1 - t, so t = 0 gives the far end p +
    // L·(cos, sin) and t = 1 gives p itself.
    return Add(p, {a * c - b * d, a * d + b * c});
}

}  // namespace

void MakeYang2DPoints() {
    // Entry 0 of each table is the centre; entries 1..n are the corners, counter-clockwise from
    // the top (0, 1); for n = 3, corner 2 is (-√3/2, -1/2).
    Ytriangle[0] = {0, 0};
    for (int k = 0; k < 3; ++k) Ytriangle[k + 1] = Corner(k, 3);
    Ysquare[0] = {0, 0};
    for (int k = 0; k < 4; ++k) Ysquare[k + 1] = Corner(k, 4);
    Ypent[0] = {0, 0};
    for (int k = 0; k < 5; ++k) Ypent[k + 1] = Corner(k, 5);
}

CurvePoint ReflectAcrossLine(CurvePoint q, CurvePoint u, CurvePoint v) {
    const CurvePoint d{q.x - u.x, q.y - u.y}, w{v.x - u.x, v.y - u.y};
    const double uu = w.x * w.x + w.y * w.y;
    // k is twice the projection of q - u onto w, in units of w, so u + k·w - d is q's mirror
    // image. With q = (1, 0), u = (0, 0) and v = (0, 1), k = 0 and the result is (-1, 0). When u
    // equals v, k is 0 and q is mirrored through the point u.
    const double k = uu > 0 ? 2 * (d.x * w.x + d.y * w.y) / uu : 0;
    return {u.x + k * w.x - d.x, u.y + k * w.y - d.y};
}

// Triangle: an arc about T2 of the Reuleaux radius from T3 to T1.
CurvePoint BCurve_tri(double t) {
    const CurvePoint T1 = Ytriangle[1], T2 = Ytriangle[2];
    // r is the side, √3, so the arc about T2 = (-√3/2, -1/2) turns 60 degrees: t = 0 gives T3 =
    // (√3/2, -1/2) and t = 1 gives T1 = (0, 1).
    const double r = Distance(T1, T2), th = t * 2 * kPi / 6;
    return {T2.x + r * std::cos(th), T2.y + r * std::sin(th)};
}
CurvePoint ReuleaxArc(double t) { return BCurve_tri(t); }
CurvePoint ACurve_tri(double t) { return ReflectAcrossLine(BCurve_tri(t), Ytriangle[1], Ytriangle[3]); }
CurvePoint CCurve_tri(double t) { return ReflectAcrossLine(ACurve_tri(t), Ytriangle[1], kOrigin); }
CurvePoint YCurve_tri(double t) { return ReflectAcrossLine(ACurve_tri(t), Ytriangle[3], kOrigin); }

CurvePoint BCurve_widetri(double t) {
    const double L = Distance(Ytriangle[1], Ytriangle[2]);
    // From T1 at -60 degrees over the side √3, the chord ends at T3. The bump 1/√3 makes the bulge
    // √3·(1/√3)/π = 1/π high at t = 0.5.
    return SineChord(Ytriangle[1], -60 * kPi / 180, L, 1 / std::sqrt(3.0), 1 - t);
}
CurvePoint ACurve_widetri(double t) { return ReflectAcrossLine(BCurve_widetri(t), Ytriangle[1], Ytriangle[3]); }
CurvePoint CCurve_widetri(double t) { return ReflectAcrossLine(ACurve_widetri(t), Ytriangle[1], kOrigin); }
CurvePoint YCurve_widetri(double t) { return ReflectAcrossLine(ACurve_widetri(t), Ytriangle[3], kOrigin); }

CurvePoint ACurve_kjarkatri(double t) {
    // g is 1 at t = 0 and t = 1, so the corners stay put. It falls to 0.45 at t = 0.5, pulling the
    // middle of the side 55 percent of the way towards the centre.
    const double g = 1 - 0.55 * std::sin(kPi * t);
    const CurvePoint a = ACurve_tri(t);
    return {g * a.x, g * a.y};
}
// Here B is derived from A, the reverse of the other families, so B stays A's mirror across the
// chord T1T3.
CurvePoint BCurve_kjarkatri(double t) { return ReflectAcrossLine(ACurve_kjarkatri(t), Ytriangle[1], Ytriangle[3]); }
CurvePoint CCurve_kjarkatri(double t) { return ReflectAcrossLine(ACurve_kjarkatri(t), Ytriangle[1], kOrigin); }
CurvePoint YCurve_kjarkatri(double t) { return ReflectAcrossLine(ACurve_kjarkatri(t), Ytriangle[3], kOrigin); }

// A quarter of the unit circle from S4 = (1, 0) at t = 0 to S1 = (0, 1) at t = 1; it reads no
// corner table.
CurvePoint BCurve_square(double t) { return {std::cos(t * kPi / 2), std::sin(t * kPi / 2)}; }
CurvePoint ACurve_square(double t) { return ReflectAcrossLine(BCurve_square(t), Ysquare[1], Ysquare[4]); }
CurvePoint CCurve_square(double t) { return ReflectAcrossLine(ACurve_square(t), Ysquare[1], kOrigin); }
CurvePoint YCurve_square(double t) { return ReflectAcrossLine(ACurve_square(t), Ysquare[4], kOrigin); }
CurvePoint ZCurve_square(double t) { return ReflectAcrossLine(CCurve_square(t), Ysquare[2], kOrigin); }

CurvePoint BCurve_squircle(double t) { return SineChord(Ysquare[1], -45 * kPi / 180, std::sqrt(2.0), 1, 1 - t); }
CurvePoint ACurve_squircle(double t) { return ReflectAcrossLine(BCurve_squircle(t), Ysquare[1], Ysquare[4]); }
CurvePoint CCurve_squircle(double t) { return ReflectAcrossLine(ACurve_squircle(t), Ysquare[1], kOrigin); }
CurvePoint YCurve_squircle(double t) { return ReflectAcrossLine(ACurve_squircle(t), Ysquare[4], kOrigin); }
CurvePoint ZCurve_squircle(double t) { return ReflectAcrossLine(CCurve_squircle(t), Ysquare[2], kOrigin); }

// Pentagon: the outward arc from Q5 to Q1 whose centre is the meeting point
// of the circumcircle's tangents at Q1 and Q5 reflected across the chord.
CurvePoint BCurve_pent(double t) {
    const CurvePoint q1 = Ypent[1], q5 = Ypent[5];
    // q1 + a (q1.y, -q1.x) = q5 + b (q5.y, -q5.x)
    const CurvePoint d1{q1.y, -q1.x}, d5{q5.y, -q5.x};
    // The tangent at a corner q of the unit circle runs along (q.y, -q.x). det and a solve q1 +
    // a·d1 = q5 + b·d5 by Cramer's rule.
    const double det = d1.x * -d5.y - d1.y * -d5.x;
    const double a = ((q5.x - q1.x) * -d5.y - (q5.y - q1.y) * -d5.x) / det;
    const CurvePoint X{q1.x + a * d1.x, q1.y + a * d1.y};
    const CurvePoint M = ReflectAcrossLine(X, q1, q5);
    const double r = Distance(M, q1);
    // With the corners MakeYang2DPoints sets, M is about (0.22, 0.31), r about 0.73, th0 about 0
    // and th1 about 108 degrees. The linear sweep in th therefore needs no wrap-around.
    const double th0 = std::atan2(q5.y - M.y, q5.x - M.x), th1 = std::atan2(q1.y - M.y, q1.x - M.x);
    const double th = th0 + t * (th1 - th0);
    return {M.x + r * std::cos(th), M.y + r * std::sin(th)};
}
CurvePoint ACurve_pent(double t) { return ReflectAcrossLine(BCurve_pent(t), Ypent[1], Ypent[5]); }
CurvePoint CCurve_pent(double t) { return ReflectAcrossLine(ACurve_pent(t), Ypent[1], kOrigin); }
CurvePoint ZCurve_pent(double t) { return ReflectAcrossLine(CCurve_pent(t), kOrigin, Ypent[2]); }
CurvePoint YCurve_pent(double t) { return ReflectAcrossLine(ZCurve_pent(t), kOrigin, Ypent[3]); }
// Each call runs the whole chain B, A, C, Z, Y before its own reflection.
CurvePoint WCurve_pent(double t) { return ReflectAcrossLine(YCurve_pent(t), kOrigin, Ypent[4]); }

namespace {

// The four sides A, B, C and Y of each style; any style outside 2..6 draws
// the triangle's.
struct StyleSides {
    CurvePoint (*a)(double), (*b)(double), (*c)(double), (*y)(double);
};
constexpr StyleSides kTriangleSides{ACurve_tri, BCurve_tri, CCurve_tri, YCurve_tri};

const StyleSides& SidesOf(int style) {
    static constexpr StyleSides kSides[] = {
        {ACurve_square, BCurve_square, CCurve_square, YCurve_square},
        {ACurve_squircle, BCurve_squircle, CCurve_squircle, YCurve_squircle},
        {ACurve_pent, BCurve_pent, CCurve_pent, YCurve_pent},
        {ACurve_widetri, BCurve_widetri, CCurve_widetri, YCurve_widetri},
        {ACurve_kjarkatri, BCurve_kjarkatri, CCurve_kjarkatri, YCurve_kjarkatri},
    };
    // The rows must follow the enum order from kYangSquare, since style - kYangSquare indexes
    // them: style 4, kYangPentagon, picks row 2.
    return style >= kYangSquare && style <= kYangKjarkatri ? kSides[style - kYangSquare] : kTriangleSides;
}

}  // namespace

CurvePoint ACurve(int style, double t) { return SidesOf(style).a(t); }
CurvePoint BCurve(int style, double t) { return SidesOf(style).b(t); }
CurvePoint CCurve(int style, double t) { return SidesOf(style).c(t); }
CurvePoint YCurve(int style, double t) { return SidesOf(style).y(t); }

CurvePoint ZCurve(int style, double t) {
    if (style == kYangSquircle) return ZCurve_squircle(t);
    if (style == kYangPentagon) return ZCurve_pent(t);
    return ZCurve_square(t);
}
CurvePoint WCurve(int, double t) { return WCurve_pent(t); }

// A and B mirror each other across the same chord, so this is twice B's distance from that chord.
// For the triangle at t = 0.5, the arc's sagitta √3·(1 - cos 30°) ≈ 0.23 gives a width of about
// 0.46.
double WidthOfLensAt(int style, double t) { return Distance(ACurve(style, t), BCurve(style, t)); }
double WidthOfHatAt(int style, double t) { return Distance(ACurve(style, t), CCurve(style, t)); }
// This is a plain difference with no wrap-around, so angles a whole turn apart compare unequal.
bool AnglesAreNearlyEqual(float a, float b) { return std::fabs(a - b) < 0.0025f; }
