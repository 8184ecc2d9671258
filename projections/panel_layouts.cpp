/*
 * Maps output positions to unit view directions for modes that tile the frame with several views:
 * rows of rectilinear panels, polyhedron multiviews, three cube-map layouts, a seeded mirror
 * kaleidoscope, and cylindrical, two- and three-cylinder views. The grid helpers find a position's
 * cell and its place within it, and a cell's direction is a fixed-lens ray turned onto that cell's
 * face. Cube views have a per-sample path and a row path; the row path finds all cells first,
 * builds each reached face's turn once, then computes directions several lanes at a time with the
 * same steps. DoMirrors reads the table that JitterMirrorTable fills.
 */
#include "projections/panel_layouts.h"

#include <cmath>
#include <cstring>

#include "common/float_arcs.h"

#include "common/float_rounding.h"
#include "common/matrices.h"
#include "common/random.h"
#include "polyhedra/polyhedron.h"
#include "records/TransformationReply.h"
#include "projections/view_steps.h"
#include "records/vort.h"
#include "projections/projection_families.h"
#include "records/output_modes.h"
#include "records/renderhinttype.h"

namespace {

constexpr double kPiTruncated = 3.141592653;  // the cylinders' range limit

// d = (X', Y', 1) normalised.
inline void PanelRay(float d[3], float X, float Y) {
    // The ray through plane point (X, Y) at unit depth; (0, 0) gives +z.
    const float n = 1.0f / std::sqrt(X * X + Y * Y + 1.0f);
    d[0] = X * n;
    d[1] = Y * n;
    d[2] = n;
}

// Turns the panel's ray by `turns` of a full turn about the vertical axis.
inline void TurnPanel(float point[3], const float d[3], float turns) {
    // U is the ray's longitude as a fraction of a turn (0.5 straight ahead) minus the panel's
    // turn, and the colatitude from +y over π is the second coordinate; EquiStep reads both as an
    // equirectangular position.
    const float U = (std::atan2(d[0], d[2]) + kPiF) / (2.0f * kPiF) - turns;
    EquiStep(point, U, ClampedAcos(d[1]) / kPiF);
}

inline void StoreNormalisedD(float point[3], double x, double y, double z) {
    const double m = std::sqrt(x * x + y * y + z * z);
    // A zero, NaN or infinite length falls back to +z, so the point is always a unit vector.
    if (!(m > 0.0) || !std::isfinite(m)) {
        point[0] = 0.0f, point[1] = 0.0f, point[2] = 1.0f;
        return;
    }
    point[0] = RoundedToFloat(x / m);
    point[1] = RoundedToFloat(y / m);
    point[2] = RoundedToFloat(z / m);
}

}  // namespace

void DoTriptych(float point[3], float u, float v, float f, float a) {
    constexpr float kSixRoot3 = 10.392304f;  // a third of the width spans 120°
    // t is u scaled about the centre by the lens factor, with [0, 1) spanning the panels; w is v
    // scaled the same way and by the aspect.
    const float t = (u - 0.5f) * f + 0.5f, w = (v - 0.5f) * f * a;
    // k = -1, 0 or 1 picks the left, middle or right third; for example, t = 0.8 gives k = 1 and
    // the panel centre 5/6.
    const int k = t < 1.0f / 3.0f ? -1 : (t > 2.0f / 3.0f ? 1 : 0);
    float d[3];
    // A third's half-width 1/6 times 6√3 lands at √3 = tan 60°, so each panel spans 120°.
    PanelRay(d, -kSixRoot3 * (t - (0.5f + float(k) / 3.0f)), -kSixRoot3 * w);
    // The middle panel looks straight ahead and skips the atan2/acos round trip of a turn.
    if (k == 0) {
        point[0] = d[0], point[1] = d[1], point[2] = d[2];
        return;
    }
    TurnPanel(point, d, float(k) / 3.0f);
}

void DoTetraptych(float point[3], float u, float v, float f, float a) {
    const float t = (u - 0.5f) * f + 0.5f, w = (v - 0.5f) * f * a;
    // Quarters: t = 0.6 gives k = 2 with centre 0.625; 8 times the half-width 0.125 gives 1, so
    // each panel spans 90°. Panel 0 is unturned, and the others turn by k quarter turns.
    const int k = t > 0.75f ? 3 : (t > 0.5f ? 2 : (t > 0.25f ? 1 : 0));
    float d[3];
    PanelRay(d, -8.0f * (t - (0.25f * float(k) + 0.125f)), -8.0f * w);
    if (k == 0) {
        point[0] = d[0], point[1] = d[1], point[2] = d[2];
        return;
    }
    TurnPanel(point, d, float(k) / 4.0f);
}

// Both the single-sample and run paths use the same row and column steps, so they agree on cells;
// ly is written only for a position on the grid.
long ViewGridCell(long columns, long rows, double X, double Y, double* lx, double* ly) {
    const ViewGridRow row = ViewGridRowAt(rows, Y);
    const long k = ViewGridCellOnRow(columns, rows, row, X, lx);
    if (k >= 0) *ly = row.ly;
    return k;
}

void DoMultiviews(const vort* c, const polyhedron* solid, unsigned char* outside, float point[3], long* view,
                  TransformationReply* reply, double X, double Y) {
    *outside = 1;
    *view = -1;
    double lx, ly;
    const long k = ViewGridCell(c->viewColumns, c->viewRows, X, Y, &lx, &ly);
    // The sample stays outside with view -1 when it is off the grid, when there is no polyhedron,
    // or when the cell number exceeds the face count.
    if (k < 0 || !solid || k >= solid->faceCount3D) return;
    const triplex& n = solid->face3D[k].normal;
    const double axis[3] = {n.x, n.y, n.z}, zAxis[3] = {0.0, 0.0, 1.0};
    double M[16];
    // M is built from +z to the face normal, so the ray below, built about +z, is turned onto that
    // face's direction.
    FromToBuildRotationD(zAxis, axis, M);
    const double f = c->lensWidth;
    // The cell position is scaled by the lens width and negated at unit depth; lx = ±0.5 puts the
    // cell edge f/2 off the axis.
    double d[3] = {-f * lx, -f * ly, 1.0};
    const double m = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (double& e : d) e /= m;
    double r[3];
    MultiplyRowVectorBy3x3D(d, M, r);
    point[0] = float(r[0]);
    point[1] = float(r[1]);
    point[2] = float(r[2]);
    *view = k;
    reply->place = int32_t(k);
    *outside = 0;
}

namespace {

// The turns from the view's axis onto +x, -x, +y, -y, +z and -z, made once:
// every face of a cube layout looks along one of them, and each of its
// pixels would build the same matrix again.
struct AxisTurns {
    double M[6][16];
    AxisTurns() {
        const double zAxis[3] = {0.0, 0.0, 1.0};
        for (int k = 0; k < 6; ++k) {
            double axis[3] = {0.0, 0.0, 0.0};
            // Slot 2a turns onto +axis a and slot 2a+1 onto -axis a; for example, k = 3 sets
            // axis[1] = -1, the -y turn.
            axis[k / 2] = k % 2 ? -1.0 : 1.0;
            FromToBuildRotationD(zAxis, axis, M[k]);
        }
    }
};
const AxisTurns kAxisTurns;

// The turn for a face looking along F: the table's for a signed unit axis,
// else built here.
const double* TurnOntoFace(const float F[3], double built[16]) {
    // Only a face with exactly one non-zero component equal to ±1 uses the table, so (0, -1, 0)
    // returns M[3]; any other face is built into the caller's buffer, which must outlive the
    // returned pointer.
    const int nonzero = (F[0] != 0.0f) + (F[1] != 0.0f) + (F[2] != 0.0f);
    for (int a = 0; a < 3 && nonzero == 1; ++a)
        if (F[a] == 1.0f || F[a] == -1.0f) return kAxisTurns.M[2 * a + (F[a] < 0.0f ? 1 : 0)];
    const double axis[3] = {F[0], F[1], F[2]}, zAxis[3] = {0.0, 0.0, 1.0};
    FromToBuildRotationD(zAxis, axis, built);
    return built;
}

// A cube view's direction at cell position (lx, ly): (-2 lx, -2 ly, 1)
// normalised (a fixed 90° lens: the cell's edges are 45° off its axis),
// then turned onto its face: a half turn about the vertical axis for the
// face looking back, else by the turn M. For one position (T double) or
// several side by side (a vector of doubles; vectors by reference).
inline void CellRoot(double a, double& root) { root = std::sqrt(a); }
// Vector lanes take the root through float_arcs_detail::SquareRoot, while one double picks the
// plain overload above as the exact non-template match.
template <class T>
[[gnu::always_inline]] inline void CellRoot(const T& a, T& root) {
    float_arcs_detail::SquareRoot(a, root);
}
template <class T>
[[gnu::always_inline]] inline void CubeCellDirection(const T& lx, double ly, T q[3]) {
    // ly stays scalar because a run shares one row, so only lx varies across lanes; lx = 0.5, ly =
    // 0 gives (-1, 0, 1)/√2, 45° off the axis.
    const T d0 = -2.0 * lx;
    const double d1 = -2.0 * ly;
    T m;
    CellRoot(d0 * d0 + d1 * d1 + 1.0, m);
    q[0] = d0 / m;
    q[1] = d1 / m;
    q[2] = 1.0 / m;
}
// Only the exact face (0, 0, -1) counts as looking back.
inline bool FaceLooksBack(const float F[3]) { return F[0] == 0.0f && F[1] == 0.0f && F[2] == -1.0f; }
template <class T>
[[gnu::always_inline]] inline void CubeDirectionOnFace(const T q[3], bool back, const double* M, T r[3]) {
    // The back face is a half turn about y written out directly, so M is not read and may be null.
    if (back) {
        r[0] = -q[0];
        r[1] = q[1];
        r[2] = -q[2];
        return;
    }
    // r = q·M taken over the upper 3x3 block of M's rows of four.
    for (int e = 0; e < 3; ++e) r[e] = q[0] * M[e] + q[1] * M[4 + e] + q[2] * M[8 + e];
}

}  // namespace

void DoCubeViews_core(const vort* c, unsigned char* outside, float point[3], long* slot, double X, double Y,
                      const float faces[6][3]) {
    *outside = 1;
    *slot = -1;
    // An outside sample still gets +z, the same value the row path writes.
    point[0] = 0.0f, point[1] = 0.0f, point[2] = 1.0f;
    double lx, ly;
    const long k = ViewGridCell(c->viewColumns, c->viewRows, X, Y, &lx, &ly);
    // Only cells 0 to 5 have a face; any further grid cells stay outside.
    if (k < 0 || k > 5) return;
    *outside = 0;
    *slot = k;
    double q[3], r[3], built[16];
    CubeCellDirection(lx, ly, q);
    const bool back = FaceLooksBack(faces[k]);
    // For the back face, the table lookup or matrix build is skipped.
    CubeDirectionOnFace(q, back, back ? nullptr : TurnOntoFace(faces[k], built), r);
    point[0] = float(r[0]);
    point[1] = float(r[1]);
    point[2] = float(r[2]);
}

namespace {

// The second half of CubeViewsAlongRow: the direction (-2 lx, -2 ly, 1) of
// each cell position normalised, then turned onto its face, D's lanes at a
// time (a face's lanes side by side); each lane the steps of
// DoCubeViews_core. lx holds a whole group of lanes past n.
template <class D>
[[gnu::always_inline]] inline void CubeDirectionsInLanes(const double* lx, double ly, const long* slot, int64_t n,
                                                         const float faces[6][3], const double* const turn[6],
                                                         float* x, float* y, float* z) {
    using Lanes = float_arcs_detail::Lanes<D>;
    constexpr int kLanes = Lanes::kCount;
    // lx is padded past n, so loading a full group at the run's end stays in bounds.
    for (int64_t i = 0; i < n; i += kLanes) {
        D lxs, q[3];
        std::memcpy(&lxs, lx + i, sizeof lxs);
        CubeCellDirection(lxs, ly, q);
        const long k = slot[i];
        // A group takes the vector turn only when it is full and every lane lies in the same
        // inside cell; a mixed, short or outside group is turned lane by lane.
        bool oneFace = k >= 0 && i + kLanes <= n;
        for (int l = 1; l < kLanes && oneFace; ++l) oneFace = slot[i + l] == k;
        if (oneFace) {
            D r[3];
            CubeDirectionOnFace(q, FaceLooksBack(faces[k]), turn[k], r);
            float* out[3] = {x + i, y + i, z + i};
            for (int e = 0; e < 3; ++e) {
                const typename Lanes::Floats f = __builtin_convertvector(r[e], typename Lanes::Floats);
                std::memcpy(out[e], &f, sizeof f);
            }
            continue;
        }
        for (int l = 0; l < kLanes && i + l < n; ++l) {
            const long kl = slot[i + l];
            float* p[3] = {x + i + l, y + i + l, z + i + l};
            // Outside lanes get +z, matching DoCubeViews_core.
            if (kl < 0) {
                *p[0] = 0.0f, *p[1] = 0.0f, *p[2] = 1.0f;
                continue;
            }
            // The lane's normalised q from the group step is reused, and only the face turn is
            // done per lane.
            const double ql[3] = {q[0][l], q[1][l], q[2][l]};
            double r[3];
            CubeDirectionOnFace(ql, FaceLooksBack(faces[kl]), turn[kl], r);
            for (int e = 0; e < 3; ++e) *p[e] = float(r[e]);
        }
    }
}

#if defined(__x86_64__)
// AVX2 is enabled for this function alone; CubeViewsAlongRow calls it only after FourDoubleLanes()
// agrees.
[[gnu::target("avx2")]] void CubeDirectionsInFourLanes(const double* lx, double ly, const long* slot, int64_t n,
                                                       const float faces[6][3], const double* const turn[6], float* x,
                                                       float* y, float* z) {
    CubeDirectionsInLanes<Doubles4>(lx, ly, slot, n, faces, turn, x, y, z);
}
#endif

}  // namespace

void CubeViewsAlongRow(const vort* c, const double* X, double Y, int64_t n, const float faces[6][3], float* x,
                       float* y, float* z, long* slot, int lanes) {
    const long columns = c->viewColumns, rows = c->viewRows;
    const ViewGridRow row = ViewGridRowAt(rows, Y);
    // Room for the last group of lanes, 0 past the run.
    double lx[kCubeViewsRun + 4] = {};
    // n must not exceed kCubeViewsRun, the size of lx. Cells past 5 count as outside like off-grid
    // positions, and those lanes get lx 0, so their vector step stays finite.
    for (int64_t i = 0; i < n; ++i) {
        double l = 0.0;
        const long k = ViewGridCellOnRow(columns, rows, row, X[i], &l);
        const bool inside = k >= 0 && k <= 5;
        slot[i] = inside ? k : -1;
        lx[i] = inside ? l : 0.0;
    }
    // The turns onto the faces the run reaches.
    const double* turn[6] = {};
    double built[6][16];
    // Each reached face's turn is found once; faces that no slot names keep a null turn, and the
    // lane steps never read it.
    for (int64_t i = 0; i < n; ++i)
        if (const long k = slot[i]; k >= 0 && !turn[k]) turn[k] = TurnOntoFace(faces[k], built[k]);
#if defined(__x86_64__)
    // lanes 2 forces the two-lane path even where four lanes would run.
    if (lanes != 2 && FourDoubleLanes()) return CubeDirectionsInFourLanes(lx, row.ly, slot, n, faces, turn, x, y, z);
#endif
    CubeDirectionsInLanes<Doubles2>(lx, row.ly, slot, n, faces, turn, x, y, z);
}

// Row k of a layout is the direction cell k looks along; for example, Unity's cell 0 looks along
// -x.
const float (*CubeViewFaces(long mode))[3] {
    static constexpr float kUnity[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    static constexpr float kFacebook[6][3] = {{-1, 0, 0}, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 0, -1}};
    static constexpr float kPano2VR[6][3] = {{0, 0, 1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {0, -1, 0}};
    switch (mode) {
        case kModeUnity6Frames: return kUnity;
        case kModeFacebook3x2Cube: return kFacebook;
        case kModePano2VR3x2Cube: return kPano2VR;
        default: return nullptr;
    }
}

void DoUnityViews(const vort* c, unsigned char* outside, float point[3], long* slot, double X, double Y) {
    DoCubeViews_core(c, outside, point, slot, X, Y, CubeViewFaces(kModeUnity6Frames));
}

void DoFacebook_3x2_cubeViews(const vort* c, unsigned char* outside, float point[3], long* slot, double X, double Y) {
    DoCubeViews_core(c, outside, point, slot, X, Y, CubeViewFaces(kModeFacebook3x2Cube));
}

void DoPano2VR_3x2_cubeViews(const vort* c, unsigned char* outside, float point[3], long* slot, double X, double Y) {
    DoCubeViews_core(c, outside, point, slot, X, Y, CubeViewFaces(kModePano2VR3x2Cube));
}

CubeViewLayout CubeViewLayoutOf(long mode) {
    switch (mode) {
        case kModeUnity6Frames: return DoUnityViews;
        case kModeFacebook3x2Cube: return DoFacebook_3x2_cubeViews;
        case kModePano2VR3x2Cube: return DoPano2VR_3x2_cubeViews;
        default: return nullptr;
    }
}

// The mirrors are drawn from the seed setting alone, not from a generator
// that runs on between renders: the same settings give the same picture
// again, after another seed and after a restart, as a saved preset or a
// scripted render expects.
void JitterMirrorTable(MirrorTable* t, int32_t seed) {
    // The draw is skipped only when a table for this same seed is already in place.
    if (t->drawn && t->seed == seed) return;
    Rule30State state;
    InitRule30Seeded(&state, uint32_t(seed));
    // Each coordinate takes ten bits of a draw, centred and scaled: (0..1023 - 512)/80 spans -6.4
    // to 6.3875.
    auto coordinate = [&state] { return double((GetRule30Short(&state) & 1023) - 512) / 80.0; };
    // There are four draws per mirror in a fixed order, so the seed alone fixes the whole table.
    for (int i = 0; i < kMirrorCount; ++i) {
        t->a[i][0] = coordinate();
        t->a[i][1] = coordinate();
        t->b[i][0] = coordinate();
        t->b[i][1] = coordinate();
    }
    t->seed = seed;
    t->drawn = 1;
}

void DoMirrors(float point[3], unsigned char* outside, TransformationReply* reply, const MirrorTable* t, double X,
               double Y) {
    reply->place = kPlaceNoRegion;
    *outside = 0;
    double px = X, py = Y;
    // Mirrors apply in table order, each to the already folded point; a null table leaves the
    // position unfolded.
    for (int i = 0; t && i < kMirrorCount; ++i) {
        const double ax = t->a[i][0], ay = t->a[i][1], bx = t->b[i][0], by = t->b[i][1];
        const double ex = bx - ax, ey = by - ay, ee = ex * ex + ey * ey;
        if (!(ee > 0.0)) continue;  // both ends in one place: no line to mirror in
        // The cross product's sign tells which side of line ab the point is on, and only the
        // negative side is reflected.
        if ((ax - px) * (by - py) - (ay - py) * (bx - px) < 0.0) {
            const double gx = px - ax, gy = py - ay;
            // a + k·e - g reflects p across line ab: a = (0, 0), b = (1, 0) and p = (0.3, -0.5)
            // give cross -0.5, k = 0.6 and p' = (0.3, 0.5).
            const double k = 2.0 * (gx * ex + gy * ey) / ee;
            px = ax + k * ex - gx;
            py = ay + k * ey - gy;
        }
    }
    EquiStep(point, float(0.1 * px), float(0.1 * py));
}

void DoCylindrical(const vort* c, float point[3], double X, double Y) {
    // psi turns 2πk per unit X and the height is -8k·Y; for example, aspect 0.5 and X = 0.5 give
    // psi = π/2.
    const double k = std::fmin(double(c->aspect), 1.0);
    const double psi = 2.0 * kPiD * k * X, h = -8.0 * k * Y;
    StoreNormalisedD(point, -std::sin(psi), h, std::cos(psi));
}

void DoTwoCylinders(unsigned char* outside, float point[3], int64_t* face, double X, double Y) {
    constexpr double kCos = 0.7071067812908092, kSin = 0.7071067810822859;  // an eighth turn
    *outside = 1;
    // (a, b) is the box position turned one way by the eighth turn, and the final store turns the
    // result back by the same angle.
    const double a = X * kCos + Y * kSin, b = -X * kSin + Y * kCos;
    const double c1[3] = {std::sin(-a), -b, std::cos(a)};
    const double c2[3] = {-a, std::sin(-b), std::cos(b)};
    const double* chosen = c1;
    const float length1 = float(1.0 + b * b), length2 = float(1.0 + a * a);
    const double cosA = std::cos(a), cosB = std::cos(b);
    // Cylinder 1 wins when a² > b² (compared after rounding to float) and its point lies in range;
    // otherwise cylinder 2 is tried. If neither fits, the sample stays outside, face keeps its
    // value and c1 is still written.
    if (length2 > length1 && std::fabs(a) <= kPiTruncated && b * b + cosA * cosA < 1.0) {
        *face = 1;
        *outside = 0;
    } else if (std::fabs(b) <= kPiTruncated && a * a + cosB * cosB < 1.0) {
        chosen = c2;
        *face = 2;
        *outside = 0;
    }
    const double p = chosen[0], q = chosen[1], r = chosen[2];
    StoreNormalisedD(point, p * kCos - q * kSin, p * kSin + q * kCos, r);
}

void DoThreeCylinders(unsigned char* outside, float point[3], int64_t* face, double X, double Y) {
    *outside = 1;
    const float x = float(X), y = float(Y);
    const float sx = std::sin(x), cx = std::cos(x), sy = std::sin(y), cy = std::cos(y);
    // p starts as cylinder 1's direction; each passing test below overwrites p and face, so the
    // last match wins.
    float p[3] = {std::sin(-x), -y, cx};
    auto take = [&](float a, float b, float c, int64_t k) {
        p[0] = a, p[1] = b, p[2] = c;
        *face = k;
        *outside = 0;
    };
    if (std::fabs(X) <= kPiTruncated && y * y + cx * cx < 1.0f && sx * sx + y * y < 1.0f) take(p[0], p[1], p[2], 1);
    if (std::fabs(Y) <= 0.5 * kPiD) {
        if (x * x + cy * cy < 1.0f && x * x + sy * sy < 1.0f) take(-x, std::sin(-y), cy, 2);
        // Cylinder 2 is tried again at X shifted by kPiTruncated, with the third component
        // flipped.
        float e = float(X - kPiTruncated);
        if (e * e + cy * cy < 1.0f && e * e + sy * sy < 1.0f) take(e, std::sin(-y), -cy, 2);
        // Cylinder 3 is tried at both offsets, π/2 - X and -π/2 - X.
        e = float(0.5 * kPiD - X);
        if (cy * cy + e * e < 1.0f && sy * sy + e * e < 1.0f) take(-cy, std::sin(-y), e, 3);
        e = float(-0.5 * kPiD - X);
        if (cy * cy + e * e < 1.0f && sy * sy + e * e < 1.0f) take(cy, std::sin(-y), -e, 3);
    }
    if (std::sqrt(X * X + Y * Y) < 0.02) *outside = 0;  // the centre is always inside
    // p is normalised whether or not a cylinder claimed the sample.
    StoreNormalisedD(point, p[0], p[1], p[2]);
}

// ---- the output modes these layouts serve ----

namespace {

void Cylindrical(ProjectionSample& s) { DoCylindrical(s.context, s.point, s.plane.Xb, s.plane.Yb); }
void Triptych(ProjectionSample& s) { DoTriptych(s.point, s.u, s.v, s.context->lensWidth, s.context->aspect); }
void Tetraptych(ProjectionSample& s) { DoTetraptych(s.point, s.u, s.v, s.context->lensWidth, s.context->aspect); }

// The grids of 4 to 72 views.
void Multiviews(ProjectionSample& s) {
    // A null outputPolyhedron in the context leaves every sample outside.
    DoMultiviews(s.context, s.context->outputPolyhedron, &s.miss, s.point, &s.region, s.reply, s.plane.Xb,
                 s.plane.Yb);
}

void TwoCylinders(ProjectionSample& s) {
    // face is seeded from the hint and written back; the Do function writes it only for an inside
    // sample, so an outside sample keeps the previous placeOverride.
    int64_t face = s.hints->placeOverride;
    DoTwoCylinders(&s.miss, s.point, &face, s.plane.Xb, s.plane.Yb);
    s.hints->placeOverride = face;
}
void ThreeCylinders(ProjectionSample& s) {
    int64_t face = s.hints->placeOverride;
    DoThreeCylinders(&s.miss, s.point, &face, s.plane.Xb, s.plane.Yb);
    s.hints->placeOverride = face;
}

void UnityViews(ProjectionSample& s) {
    DoUnityViews(s.context, &s.miss, s.point, &s.region, s.plane.Xb, s.plane.Yb);
}
void FacebookViews(ProjectionSample& s) {
    DoFacebook_3x2_cubeViews(s.context, &s.miss, s.point, &s.region, s.plane.Xb, s.plane.Yb);
}
void Pano2VRViews(ProjectionSample& s) {
    DoPano2VR_3x2_cubeViews(s.context, &s.miss, s.point, &s.region, s.plane.Xb, s.plane.Yb);
}

void Mirrors(ProjectionSample& s) {
    DoMirrors(s.point, &s.miss, s.reply, s.context->mirrorTable, s.plane.Xb, s.plane.Yb);
}

// The five multiview modes share one wrapper; their grid comes from the context's viewColumns and
// viewRows and the polyhedron's faces.
constexpr ProjectionEntry kServed[] = {
    {kModeCylindrical, Cylindrical},
    {kModeTriptych, Triptych},
    {kModeTetraptych, Tetraptych},
    {kMode4Views, Multiviews},
    {kMode12Views, Multiviews},
    {kMode24Views, Multiviews},
    {kMode60Views, Multiviews},
    {kMode72Views, Multiviews},
    {kModeTwoCylinders, TwoCylinders},
    {kModeThreeCylinders, ThreeCylinders},
    {kModeUnity6Frames, UnityViews},
    {kModeFacebook3x2Cube, FacebookViews},
    {kModePano2VR3x2Cube, Pano2VRViews},
    {kModeMirrors, Mirrors},
};

}  // namespace

ProjectionTable PanelLayoutProjections() { return kServed; }
