// Curved-origami solids.
//
// Band geometry. Each element is its face's regular polygon of paper
// (circumradius 1). Its creases are the edges of a flat central polygon and
// the concave sides; neighbouring elements meet along the polygon's straight
// edges (the seams). The prototype is made over a canonical face: corners P_i
// at circumradius 1 in z = 0, P_0 = (0, 1, 0), counter-clockwise seen from +z,
// and the base solid's centre O = (0, 0, -d) with d = cos(π/n)·tan(δ/2) (δ the
// dihedral angle; 0 for a polygon given twice, whose two sheets lie back to
// back).
//
// One half-piece is the paper between side A (from P_{n-1} to P_0) and corner
// P_0, from the side's middle on. At samples k = 0..15, t = 1/2 + k/30:
// crease point a = A(t), axis foot h = (A + C)/2, seam foot l = (A + B)/2; the
// flat rungs a-h (half the hat width) and a-l (half the lens width) are
// perpendicular to the corner's axis and to the seam. In 3D the solid keeps
// the base solid's mirrors: h lies on the mirror through O, the face centre
// and P_0 (normal hatNormal), l on the mirror through O and the base edge
// P_{n-1}P_0 (normal seamNormal), each rung perpendicular to its mirror at its
// flat length. So a_k lies on the line where the two planes offset from the
// mirrors by those lengths meet, a line parallel to O P_0. Its one unknown,
// its place on that line, is fixed by the flat crease step |A(t_k) - A(t_k-1)|:
// the hinge angle is the pitch of the step a_{k-1}a_k against the plane across
// that line, found by the hinge search and kept per step in the context's
// memo. Each hat quad (a_{k-1}, a_k, h_k, h_{k-1}; group g) and lens quad
// (a_{k-1}, a_k, l_k, l_{k-1}; group g + 1) is then a right trapezoid with
// both rungs normal to one mirror: planar, and congruent to its flat one.
// The halves of a piece meet on the hat mirror, neighbours' lenses on the
// seam mirror. At k = 15 both widths are 0: two triangles, and the tip on the
// line O P_0. a_0 obeys the same offsets and lies on the mirror through O and
// the side's middle; the central polygon has the a_0 for corners, and h_0 is
// the middle of its side a_0 a_0': the two halves' first hat bands, one
// plane, are one face (a_0, a_1, h_1, a_1', a_0'), so no edge is split.
//
// An element is built on the side middles it is given: each corner piece is
// carried from the prototype's frame (a_0, a_0', the polygon's centre) onto
// the frame of its two given middles and their centroid, scaled by the ratio
// of the two middles' distances.
//
// The prototype is scaled about O until its tip lands on P_0; each face of
// the base solid then takes it by the similarity that carries P_i onto the
// face's corners. The prototype is only measured, never emitted.
//
// Scissor marks, one per turn (π/4, 24°, -4°) per half-piece: centre a_1,
// radius half the lens width at t = 1/2 + the kind's second value, points
// a_0, a_2 and l_1 turned about the crease (through a_1 along a_2 - a_0).
#include "solids/origami.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/vectors.h"
#include "nets/scissor_marks.h"
#include "nets/weirdo_signals.h"
#include "polyhedra/builtin_shapes.h"
#include "polyhedra/face_geometry.h"
#include "polyhedra/face_links.h"
#include "polyhedra/origami_curves.h"
#include "polyhedra/poly_storage.h"
#include "polyhedra/poly_store.h"
#include "polyhedra/polyhedron_params.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kHingeLimit = 1.5393804002589986;  // 0.49π
constexpr double kYangMergeTolerance = 2e-5;
constexpr double kMarkTurns[3] = {kPi / 4, 0.41887902047863906, -0.06981317007977318};

HingeSearch gHingeSearch = nullptr;

triplex CanonicalCorner(int i, int n) {
    const double a = (90.0 + i * 360.0 / n) * kPi / 180.0;
    return {std::cos(a), std::sin(a), 0};
}

// x with rows·x = rhs (three rows).
triplex Solve3(triplex r0, triplex r1, triplex r2, triplex rhs) {
    const triplex c12 = Tcross_product(r1, r2), c20 = Tcross_product(r2, r0), c01 = Tcross_product(r0, r1);
    const double det = Tdot_product(r0, c12);
    return Tscale(Taddthree(Tscale(c12, rhs.x), Tscale(c20, rhs.y), Tscale(c01, rhs.z)), 1 / det);
}

struct HingeStep {
    triplex foot, along, previous;
    double across, wanted;
};

triplex HingePoint(const HingeStep& s, double angle) {
    return Tadd(s.foot, Tscale(s.along, s.across * std::tan(angle)));
}

double hinge_error(void* record, double angle) {
    const HingeStep& s = *static_cast<HingeStep*>(record);
    if (angle < 0 || angle > kHingeLimit) return std::fabs(angle) + 99999999.0;
    return std::fabs(Tdistance(HingePoint(s, angle), s.previous) - s.wanted);
}

double HuntForBestHingeAngle(YangContext* ctx, int k, HingeStep* step) {
    if (k < kYangHingeSlots && ctx->hingeKnown[k]) return ctx->hinge[k];
    const double angle = gHingeSearch(hinge_error, step);
    if (k < kYangHingeSlots) {
        ctx->hinge[k] = angle;
        ctx->hingeKnown[k] = 1;
    }
    return angle;
}

void AddSignalOnce(polyhedron* poly, int64_t group, int64_t v) {
    if (v >= 0 && !InSignalListforGroupN(v, group, poly)) AddGroupSignal(poly, group, v);
}

// The two-sided square's sheets are mapped by a quincuncial warp laid over
// three net corners of each: corner 0 and its neighbours 1 and 3 on the
// first sheet (face tag 1), the opposite corner 2 and the same neighbours on
// the second (tag 2), so that the two maps meet along the shared rim.
void ListSquareSheetCorners(polyhedron* poly, const triplex* c) {
    const int order[6] = {0, 1, 3, 2, 1, 3};
    for (int k = 0; k < 6; ++k) poly->wedgeVertex[k] = CloseMatch3D(poly, c[order[k]], kYangMergeTolerance);
}

// The similarity that carries the canonical corners (after the prototype's
// scaling by lambda about O) onto the face's corners c[0..n-1], from the
// face's basis and the canonical face's.
spintype FaceSpintype(const triplex* c, int n, double lambda, triplex O) {
    spintype sp{};
    sp.axis = {0, 0, 1};
    const triplex P0 = CanonicalCorner(0, n), P1 = CanonicalCorner(1, n);
    const triplex u = Tnormalize(Tsub(P1, P0)), w{0, 0, 1}, v = Tcross_product(w, u);
    triplex u2, v2, w2;
    double length = 0;
    if (n == 3) FindBasisFromTriFace(c, n, &u2, &v2, &w2, &length);
    else if (n == 4) FindBasisFromSquareFace(c, n, &u2, &v2, &w2, &length);
    else FindBasisFromDodecFace(c, n, &u2, &v2, &w2, &length);
    const double sigma = length / Tdistance(P0, P1);
    auto R = [&](triplex p) {
        return Taddthree(Tscale(u2, Tdot_product(u, p)), Tscale(v2, Tdot_product(v, p)),
                         Tscale(w2, Tdot_product(w, p)));
    };
    const triplex ex = R({1, 0, 0}), ey = R({0, 1, 0}), ez = R({0, 0, 1});
    const double f = sigma * lambda;
    const triplex t = Tadd(Tsub(c[0], Tscale(R(P0), sigma)), Tscale(R(O), sigma * (1 - lambda)));
    const double m[12] = {f * ex.x, f * ey.x, f * ez.x, t.x, f * ex.y, f * ey.y, f * ez.y, t.y,
                          f * ex.z, f * ey.z, f * ez.z, t.z};
    std::memcpy(sp.matrix, m, sizeof m);
    return sp;
}

// The turn (cos, sin) that carries the prototype's corner 0 onto corner j.
triplex CornerTurn(int j, int n) {
    const double a = 2 * kPi * j / n;
    return {std::cos(a), std::sin(a), 0};
}

// A prototype point turned by `turn` (mirrored across its hat mirror first
// for the second half).
triplex Turned(triplex p, triplex turn, bool mirrored) {
    if (mirrored) p.x = -p.x;
    return {turn.x * p.x - turn.y * p.y, turn.y * p.x + turn.x * p.y, p.z};
}

int SidesOfKind(int64_t kind) {
    switch (kind) {
        case kYangKindCube:
        case kYangKindTwoSidedSquare: return 4;
        case kYangKindDodecahedron:
        case kYangKindTwoSidedPentagon: return 5;
        default: return 3;
    }
}

}  // namespace

void SetOrigamiHingeSearch(HingeSearch search) { gHingeSearch = search; }
HingeSearch OrigamiHingeSearch() { return gHingeSearch; }

double YangDihedral(int64_t kind) {
    switch (kind) {
        case kYangKindTetrahedron: return 1.2309594173407747;
        case kYangKindCube: return kPi / 2;
        case kYangKindOctahedron: return 1.9106332362490184;
        case kYangKindDodecahedron: return 2.0344439357957027;
        case kYangKindIcosahedron: return 2.411864997362827;
        default: return 0;
    }
}

double YangSecondValue(int64_t kind) {
    return kind == kYangKindDodecahedron ? 0.2863724086409762 : 0.28979642657037913;
}

bool BuildYangHalfPiece(YangContext* ctx, int64_t kind, int n, YangHalfPiece* hp) {
    if (!ctx || !hp || !gHingeSearch || n < 3 || n > 5) return false;
    MakeYang2DPoints();
    const int style = ctx->style;
    const double d = std::cos(kPi / n) * std::tan(YangDihedral(kind) / 2);
    const triplex O{0, 0, -d}, z{0, 0, 1};
    const triplex P0 = CanonicalCorner(0, n), Pl = CanonicalCorner(n - 1, n);
    const triplex nh = Tnormalize(Tcross_product(P0, z));
    triplex nl = Tnormalize(Tcross_product(Tsub(Pl, O), Tsub(P0, O)));
    if (nl.z < 0) nl = Tnegative(nl);
    const triplex nm = Tnormalize(Tcross_product(Tscale(Tadd(Pl, P0), 0.5), z));
    triplex e = Tnormalize(Tcross_product(nh, nl));
    if (Tdot_product(e, Tsub(P0, O)) < 0) e = Tnegative(e);
    hp->centreDepth = d;
    hp->hatNormal = nh;
    hp->seamNormal = nl;

    auto halfHat = [&](double t) { return WidthOfHatAt(style, t) / 2; };
    auto halfLens = [&](double t) { return WidthOfLensAt(style, t) / 2; };
    hp->a[0] = Tadd(O, Solve3(nh, nl, nm, {halfHat(0.5), halfLens(0.5), 0}));
    for (int k = 1; k <= kYangSteps; ++k) {
        const double t = 0.5 + k / 30.0, t0 = 0.5 + (k - 1) / 30.0;
        const triplex p = Tadd(O, Solve3(nh, nl, e, {halfHat(t), halfLens(t), 0}));
        const triplex prev = hp->a[k - 1];
        HingeStep step;
        step.along = e;
        step.foot = Tadd(p, Tscale(e, Tdot_product(Tsub(prev, p), e)));
        step.previous = prev;
        step.across = Tdistance(prev, step.foot);
        const CurvePoint A = ACurve(style, t), A0 = ACurve(style, t0);
        step.wanted = std::hypot(A.x - A0.x, A.y - A0.y);
        hp->a[k] = HingePoint(step, HuntForBestHingeAngle(ctx, k, &step));
    }
    for (int k = 0; k <= kYangSteps; ++k) {
        const double t = 0.5 + k / 30.0;
        hp->h[k] = Tsub(hp->a[k], Tscale(nh, k == kYangSteps ? 0 : halfHat(t)));
        hp->l[k] = Tsub(hp->a[k], Tscale(nl, k == kYangSteps ? 0 : halfLens(t)));
    }
    return true;
}

// ---- emission ----

int64_t DumpYangPoint(YangContext* ctx, triplex p, const spintype* spin) {
    if (!ctx || !ctx->poly) return -1;
    return AddNew3DVertToPolyhedron_private(ctx->poly, ApplySpintypeToPoint(spin, p.x, p.y, p.z),
                                            kYangMergeTolerance, nullptr);
}

void DumpYangPolygon(const triplex* points, int64_t count, YangContext* ctx, int64_t group, const spintype* spin) {
    if (!ctx || !ctx->poly || !points) return;
    count = count < 0 ? 0 : (count > kMaxFaceVertices ? kMaxFaceVertices : count);
    int64_t v[kMaxFaceVertices];
    for (int64_t k = 0; k < count; ++k) {
        v[k] = DumpYangPoint(ctx, points[k], spin);
        if (v[k] < 0) return;  // the vertex table is full; its status says so
    }
    FaceAddingOptions o;
    GetDefaultFaceAddingOptions(&o);
    o.vertices = v;
    o.count = int32_t(count);
    o.group = group;
    o.deferUpdate = 1;
    core_Add3DFaceToPolyhedron(ctx->poly, &o);
}

void DumpYangTetQuad(const triplex* points, YangContext* ctx, const spintype* spin, int64_t group) {
    DumpYangPolygon(points, 4, ctx, group, spin);
}

void DumpYangTri(const triplex* points, YangContext* ctx, const spintype* spin, int64_t group) {
    DumpYangPolygon(points, 3, ctx, group, spin);
}

// ---- frames ----

void BuildFrame(triplex A, triplex B, triplex C, triplex* u, triplex* v) {
    *u = Tnormalize(Tsub(B, A));
    *v = Tnormalize(Tsub(Tscale(Tadd(A, B), 0.5), C));
}

namespace {

void FindBasisOfFace(const triplex* corners, int64_t count, triplex* u, triplex* v, triplex* w, double* length) {
    *u = *v = *w = triplex{0, 0, 0};
    *length = 0;
    if (!corners || count < 3) return;
    *u = Tnormalize(Tsub(corners[1], corners[0]));
    *w = Tnormalize(Tcross_product(Tsub(corners[1], corners[0]), Tsub(corners[2], corners[1])));
    *v = Tcross_product(*w, *u);
    *length = Tdistance(corners[0], corners[1]);
}

}  // namespace

void FindBasisFromTriFace(const triplex* corners, int64_t count, triplex* u, triplex* v, triplex* w, double* length) {
    FindBasisOfFace(corners, count, u, v, w, length);
}
void FindBasisFromSquareFace(const triplex* corners, int64_t count, triplex* u, triplex* v, triplex* w,
                             double* length) {
    FindBasisOfFace(corners, count, u, v, w, length);
}
void FindBasisFromDodecFace(const triplex* corners, int64_t count, triplex* u, triplex* v, triplex* w,
                            double* length) {
    FindBasisOfFace(corners, count, u, v, w, length);
}

triplex CentroidOfTriplexList(const triplex* list, int64_t count) {
    triplex sum{0, 0, 0};
    if (!list || count < 1) return sum;
    for (int64_t k = 0; k < count; ++k) sum = Tadd(sum, list[k]);
    return Tscale(sum, 1.0 / double(count));
}

void RecenterOnZerothElement(triplex* list, int64_t count) {
    if (!list || count < 1) return;
    const triplex first = list[0];
    for (int64_t k = 0; k < count; ++k) list[k] = Tsub(list[k], first);
}

triplex Dizzify(triplex p) { return {p.x, -p.z, p.y}; }

void DizzifyAll3DPoints(polyhedron* poly) {
    if (!poly || !poly->coords3D || !poly->storageFlag) return;
    for (int64_t v = 0; v < poly->vertexCount3D; ++v) poly->coords3D[v] = Dizzify(poly->coords3D[v]);
    Rebuild3DVertexIndex(poly);
}

// ---- elements ----

void BuildYangStuff(const triplex* frame, triplex* tip, const spintype* spin, YangContext* ctx, int64_t group,
                    int64_t fragment, int64_t kind) {
    if (!ctx || !ctx->poly || !frame) return;
    polyhedron* poly = ctx->poly;
    const int n = SidesOfKind(kind);
    YangHalfPiece hp;
    if (!BuildYangHalfPiece(ctx, kind, n, &hp)) {
        poly->status = kPolyStatusUnbuilt;
        return;
    }
    // The prototype's piece runs from its side middle a_0 to the mirror
    // image of a_0 across the hat mirror (x = 0): its frame is carried onto
    // the given one, scaled by the ratio of the two corners' distances.
    const triplex a0 = hp.a[0], mirrored0{-a0.x, a0.y, a0.z};
    const triplex M0 = Tscale(Tadd(a0, mirrored0), 0.5);
    triplex u0, v0;
    BuildFrame(a0, mirrored0, {0, 0, a0.z}, &u0, &v0);
    const triplex w0 = Tcross_product(u0, v0);
    const triplex M = Tscale(Tadd(frame[0], frame[1]), 0.5);
    const double scale = Tdistance(frame[0], frame[1]) / Tdistance(a0, mirrored0);
    auto P0 = [&](triplex p, bool mirrored) {
        if (mirrored) p.x = -p.x;
        const triplex q = Tsub(p, M0);
        return Tadd(M, Tscale(Taddthree(Tscale(frame[3], Tdot_product(q, u0)), Tscale(frame[4], Tdot_product(q, v0)),
                                        Tscale(frame[5], Tdot_product(q, w0))),
                              scale));
    };
    const double radius = scale * WidthOfLensAt(ctx->style, 0.5 + YangSecondValue(kind)) / 2;
    const int64_t g = group;
    for (int half = 0; half < 2; ++half) {
        const bool m = half == 1;
        auto P = [&](triplex p) { return P0(p, m); };
        for (int k = 1; k <= kYangSteps; ++k) {
            // The mirrored half's faces turn the other way round.
            auto emit = [&](triplex* pts, int count, int64_t faceGroup) {
                if (m) std::reverse(pts, pts + count);
                if (count == 5) DumpYangPolygon(pts, 5, ctx, faceGroup, spin);
                else if (count == 4) DumpYangTetQuad(pts, ctx, spin, faceGroup);
                else DumpYangTri(pts, ctx, spin, faceGroup);
            };
            triplex lens[4] = {P(hp.l[k - 1]), P(hp.l[k]), P(hp.a[k]), P(hp.a[k - 1])};
            if (k == 1) {
                // Both halves' first hat bands, one plane across the hat
                // mirror, are one face whose edge a_0 a_0' is the central
                // polygon's side.
                if (!m) {
                    triplex hat[5] = {P(hp.a[0]), P(hp.a[1]), P(hp.h[1]), P0(hp.a[1], true), P0(hp.a[0], true)};
                    emit(hat, 5, g);
                }
                emit(lens, 4, g + 1);
            } else if (k < kYangSteps) {
                triplex hat[4] = {P(hp.a[k - 1]), P(hp.a[k]), P(hp.h[k]), P(hp.h[k - 1])};
                emit(hat, 4, g);
                emit(lens, 4, g + 1);
            } else {
                triplex hat[3] = {P(hp.a[k - 1]), P(hp.a[k]), P(hp.h[k - 1])};
                triplex lensEnd[3] = {P(hp.l[k - 1]), P(hp.a[k]), P(hp.a[k - 1])};
                emit(hat, 3, g);
                emit(lensEnd, 3, g + 1);
            }
        }
        const int64_t corner = DumpYangPoint(ctx, frame[half], spin);
        AddSignalOnce(poly, g, corner);
        AddSignalOnce(poly, g, DumpYangPoint(ctx, P(hp.h[1]), spin));
        AddSignalOnce(poly, g + 1, corner);
        AddSignalOnce(poly, g + 1, DumpYangPoint(ctx, P(hp.l[0]), spin));
        const triplex a1 = P(hp.a[1]), a0p = P(hp.a[0]), a2 = P(hp.a[2]), l1 = P(hp.l[1]);
        const triplex crease = Tnormalize(Tsub(a2, a0p));
        for (double markTurn : kMarkTurns)
            AddScissorMark(poly, a1, radius, g, spin, fragment, a0p, a2, SpinPointAroundAxis(a1, crease, markTurn, l1));
    }
    if (tip) {
        const triplex t = P0(hp.a[kYangSteps], false);
        *tip = ApplySpintypeToPoint(spin, t.x, t.y, t.z);
    }
}

void BuildOneAnyElement(const triplex* corners, int64_t n, YangContext* ctx, const spintype* spin, triplex* tips,
                        int64_t e, int64_t kind) {
    if (!ctx || !ctx->poly || !corners || n < 3 || n > 5 || n != SidesOfKind(kind)) return;
    polyhedron* poly = ctx->poly;
    const triplex centroid = CentroidOfTriplexList(corners, n);
    const int64_t s = (2 * n + 1) * e;
    const int64_t facesBefore = poly->faceCount3D;
    // The flat central polygon over the side middles.
    DumpYangPolygon(corners, n, ctx, s, spin);
    for (int j = 0; j < n; ++j) AddSignalOnce(poly, s, DumpYangPoint(ctx, corners[j], spin));
    for (int j = 0; j < n; ++j) {
        triplex frame[6];
        frame[0] = corners[j];
        frame[1] = corners[(j + 1) % n];
        frame[2] = centroid;
        BuildFrame(frame[0], frame[1], centroid, &frame[3], &frame[4]);
        frame[5] = Tcross_product(frame[3], frame[4]);
        triplex tip;
        BuildYangStuff(frame, &tip, spin, ctx, s + 1 + 2 * j, e + 1, kind);
        if (tips) tips[j] = tip;
    }
    for (int j = 0; j < n; ++j) AddFragmentSignal(poly, e + 1, DumpYangPoint(ctx, corners[j], spin));
    // The two-sided square's faces carry their sheet (from 1) as their tag.
    if (kind == kYangKindTwoSidedSquare)
        for (int64_t f = facesBefore; f < poly->faceCount3D; ++f) poly->face3D[f].faceTag = int16_t(e + 1);
}

void BuildOneYangTriangleElement(triplex c0, triplex c1, triplex c2, YangContext* ctx, const spintype* spin,
                                 triplex* tips, int64_t e, int64_t kind) {
    const triplex c[3] = {c0, c1, c2};
    BuildOneAnyElement(c, 3, ctx, spin, tips, e, kind);
}

void BuildOneYangSquareElement(triplex c0, triplex c1, triplex c2, triplex c3, YangContext* ctx, const spintype* spin,
                               triplex* tips, int64_t e, int64_t kind) {
    const triplex c[4] = {c0, c1, c2, c3};
    BuildOneAnyElement(c, 4, ctx, spin, tips, e, kind);
}

void BuildOneYangDodecElement(triplex c0, triplex c1, triplex c2, triplex c3, triplex c4, YangContext* ctx,
                              const spintype* spin, triplex* tips, int64_t e, int64_t kind) {
    const triplex c[5] = {c0, c1, c2, c3, c4};
    BuildOneAnyElement(c, 5, ctx, spin, tips, e, kind);
}

void BuildOneYangTetElement(triplex c0, triplex c1, triplex c2, YangContext* ctx, const spintype* spin,
                            triplex* tip0, triplex* tip1, int64_t e, int64_t kind) {
    triplex tips[3];
    BuildOneYangTriangleElement(c0, c1, c2, ctx, spin, tips, e, kind);
    if (tip0) *tip0 = tips[0];
    if (tip1) *tip1 = tips[1];
}

void Build_YangPlatonicSolid(YangContext* ctx, int64_t kind, int64_t faceCount, int64_t sides,
                             const double* coords, const uint16_t* faces, int32_t style) {
    if (!ctx || !ctx->poly || !coords || !faces || sides < 3 || sides > 5) return;
    ctx->style = style;
    const int n = int(sides);
    YangHalfPiece hp;
    if (!BuildYangHalfPiece(ctx, kind, n, &hp)) {
        ctx->poly->status = kPolyStatusUnbuilt;
        return;
    }
    // Scale about O until the tip lands on the canonical corner.
    const triplex O{0, 0, -hp.centreDepth};
    const double lambda = Tdistance(O, CanonicalCorner(0, n)) / Tdistance(O, hp.a[kYangSteps]);
    // The prototype's side middles, the central polygon's corners.
    triplex middles[5];
    for (int j = 0; j < n; ++j) middles[j] = Turned(hp.a[0], CornerTurn(j, n), false);
    const uint16_t* list = faces;
    for (int64_t f = 0; f < faceCount; ++f) {
        triplex c[kMaxFaceVertices];
        int count = 0;
        for (; *list != 0; ++list)
            if (count < kMaxFaceVertices) {
                const double* p = coords + 3 * (*list - 1);
                c[count++] = {p[0], p[1], p[2]};
            }
        ++list;
        if (count != n) continue;
        const spintype sp = FaceSpintype(c, n, lambda, O);
        triplex tips[5];
        if (n == 5) {
            BuildOneYangDodecElement(middles[0], middles[1], middles[2], middles[3], middles[4], ctx, &sp, tips, f,
                                     kind);
        } else if (n == 4) {
            BuildOneYangSquareElement(middles[0], middles[1], middles[2], middles[3], ctx, &sp, tips, f, kind);
        } else if (kind == kYangKindTetrahedron) {
            BuildOneYangTetElement(middles[0], middles[1], middles[2], ctx, &sp, &tips[0], &tips[1], f, kind);
        } else {
            BuildOneYangTriangleElement(middles[0], middles[1], middles[2], ctx, &sp, tips, f, kind);
        }
        if (kind == kYangKindTwoSidedSquare && f == 0) ListSquareSheetCorners(ctx->poly, c);
    }
    AddAutomaticGroupingInfo(ctx->poly);
    AdjustScissorInfo(ctx->poly);
}

namespace {

// The base solid of a table: its corners and faces, as the builder reads them.
void BuildOnTable(YangContext* ctx, int64_t kind, int64_t faces, int64_t sides, const char* table, int32_t style) {
    if (!ctx || !ctx->poly) return;
    const BuiltInShape* s = FindBuiltInShapeByName(table);
    if (!s) {
        ctx->poly->status = kPolyStatusUnbuilt;
        return;
    }
    Build_YangPlatonicSolid(ctx, kind, faces, sides, s->coords3D, s->faces3D, style);
}

}  // namespace

void Build_YangTet(YangContext* c) { BuildOnTable(c, kYangKindTetrahedron, 4, 3, "YangTetra", kYangTriangle); }
void Build_YangTetWide(YangContext* c) { BuildOnTable(c, kYangKindTetrahedron, 4, 3, "YangTetra", kYangKjarkatri); }
void Build_YangCube(YangContext* c) { BuildOnTable(c, kYangKindCube, 6, 4, "YangCube", kYangSquare); }
void Build_SquircleCube(YangContext* c) { BuildOnTable(c, kYangKindCube, 6, 4, "YangCube", kYangSquircle); }
void Build_YangOct(YangContext* c) { BuildOnTable(c, kYangKindOctahedron, 8, 3, "YangOcto", kYangTriangle); }
void Build_YangDodecahedron(YangContext* c) {
    BuildOnTable(c, kYangKindDodecahedron, 12, 5, "plain_dodecahedron", kYangPentagon);
}
void Build_YangIcosahedron(YangContext* c) {
    BuildOnTable(c, kYangKindIcosahedron, 20, 3, "NewIco_Coords3D_2", kYangTriangle);
}
void Build_Tribox(YangContext* c) {
    BuildOnTable(c, kYangKindTwoSidedTriangle, 2, 3, "two_sided_triangle", kYangTriangle);
}
void Build_squarebox(YangContext* c) { BuildOnTable(c, kYangKindTwoSidedSquare, 2, 4, "two_sided_square", kYangSquare); }
void Build_squirclebox(YangContext* c) {
    BuildOnTable(c, kYangKindTwoSidedSquare, 2, 4, "two_sided_square", kYangSquircle);
}
void Build_Pentbox(YangContext* c) {
    BuildOnTable(c, kYangKindTwoSidedPentagon, 2, 5, "two_sided_pentagon", kYangPentagon);
}

namespace {

// Storage, the solid, its angles and links.
int64_t Entry(YangContext* ctx, YangBuilder build) {
    if (!ctx || !ctx->poly || !getPolyStorageEtc(ctx->poly)) return 0;
    build(ctx);
    Calc3DAngles(ctx->poly);
    return Build3DConnectivity(ctx->poly);
}

}  // namespace

int64_t Build_YangTet_VorneskEntry(YangContext* c) { return Entry(c, Build_YangTet); }
int64_t Build_YangTetWide_VorneskEntry(YangContext* c) { return Entry(c, Build_YangTetWide); }
int64_t Build_YangCube_VorneskEntry(YangContext* c) { return Entry(c, Build_YangCube); }
int64_t Build_SquircleCube_VorneskEntry(YangContext* c) { return Entry(c, Build_SquircleCube); }
int64_t Build_YangDodecahedron_VorneskEntry(YangContext* c) { return Entry(c, Build_YangDodecahedron); }
int64_t Build_YangIcosahedron_VorneskEntry(YangContext* c) { return Entry(c, Build_YangIcosahedron); }
int64_t Build_squarebox_VorneskEntry(YangContext* c) { return Entry(c, Build_squarebox); }
int64_t Build_squirclebox_VorneskEntry(YangContext* c) { return Entry(c, Build_squirclebox); }
int64_t Build_Tribox_VorneskEntry(YangContext* c) { return Entry(c, Build_Tribox); }
int64_t Build_Pentbox_VorneskEntry(YangContext* c) { return Entry(c, Build_Pentbox); }
int64_t Build_YangOct_VorneskEntry(YangContext* c) { return Entry(c, Build_YangOct); }

namespace {

// The shape codes of each solid: its entry, which the dispatcher builds
// them through.
struct YangRow {
    int64_t firstCode, lastCode;
    int64_t (*entry)(YangContext*);
};

constexpr YangRow kYangRows[] = {
    {171, 172, Build_YangTet_VorneskEntry},      {173, 174, Build_YangTetWide_VorneskEntry},
    {175, 176, Build_Tribox_VorneskEntry},       {177, 178, Build_Pentbox_VorneskEntry},
    {179, 180, Build_YangOct_VorneskEntry},      {181, 182, Build_YangCube_VorneskEntry},
    {183, 184, Build_SquircleCube_VorneskEntry}, {185, 186, Build_YangDodecahedron_VorneskEntry},
    {187, 188, Build_YangIcosahedron_VorneskEntry}, {189, 192, Build_squarebox_VorneskEntry},
    {193, 196, Build_squirclebox_VorneskEntry},
};

const YangRow* RowOfCode(int64_t code) {
    for (const YangRow& r : kYangRows)
        if (code >= r.firstCode && code <= r.lastCode) return &r;
    return nullptr;
}

}  // namespace

bool IsYangShapecode(int64_t code) { return RowOfCode(code) != nullptr; }

bool BuildYangShapecode(polyhedron* poly, int64_t code, int64_t parameter) {
    const YangRow* r = RowOfCode(code);
    if (!poly || !r) return false;
    YangContext ctx{};  // no hinge angle known yet
    ctx.poly = poly;
    ctx.parameter = parameter;
    r->entry(&ctx);
    // The marks' tags name the net fragment each sheet is printed in: its
    // own (element + 1), or the first for the codes whose net is one piece.
    if (ShapecodeIsACurvedOrigamiMonofrag(code))
        for (int64_t m = 0; m < poly->scissorMarkCount && m < kMaxScissorMarks; ++m) poly->scissorMark[m].tag = 1;
    return true;
}
