/*
 * Plans how an exported polyhedral net's pieces are centred and turned on their own pages, writing
 * the work area's crammingX, crammingY, crammingAngle and crammingScale.
 * PlanCrammingForExportation chooses the polyhedron to plan on. The core builds the net with
 * HooBoyPolySetup and asks exportationUnitOfPoly whether the pieces are single faces or fragments,
 * then hands off to the matching planner. Each planner measures every piece's box, stores its
 * centre and angle, and keeps the largest width and height. Finish turns those two into the scale
 * and the returned ratio. The planners leave poly->exportPiece at the last piece they handled.
 */
#include "solids/cramming.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/halfspace.h"
#include "nets/net_layout.h"
#include "polyhedra/poly_queries.h"
#include "polyhedra/poly_storage.h"
#include "polyhedra/polyhedron_params.h"
#include "records/output_modes.h"
#include "records/work_area.h"
#include "solids/poly_setup.h"

namespace {

// Inclusive at both ends.
bool InRange(int64_t m, int64_t lo, int64_t hi) { return m >= lo && m <= hi; }

// Clears only as many entries as both `pieces` and kCrammingPieces allow; entries beyond those
// keep their earlier values.
void ClearPlan(TStorage1* area, int64_t pieces) {
    for (int64_t i = 0; i < pieces && i < kCrammingPieces; ++i)
        area->crammingX[i] = area->crammingY[i] = area->crammingAngle[i] = kCrammingUnmeasured;
}

// Widens a box (min x, max x, min y, max y) to hold a point; the first
// point sets it.
void Grow(double box[4], bool* any, double x, double y) {
    // The first point sets both the minimum and the maximum, so a box holding one point has zero
    // width and height.
    if (!*any) {
        box[0] = box[1] = x;
        box[2] = box[3] = y;
        *any = true;
    }
    box[0] = std::min(box[0], x);
    box[1] = std::max(box[1], x);
    box[2] = std::min(box[2], y);
    box[3] = std::max(box[3], y);
}

// The box of the piece's triangle corners turned by `angle` about the origin
// as the set-up turns a net; false when the piece has no triangle.
bool TurnedBox(const polyhedron* poly, int64_t feature, int64_t selector, double angle, double box[4]) {
    // A counter-clockwise turn: at angle π/2 the point (1, 0) goes to (0, 1). Triangles that
    // canUseTriangleForExportingFeatureWithSelector rejects, and vertex indices out of range, are
    // skipped.
    const double c = std::cos(angle), s = std::sin(angle);
    bool any = false;
    for (int64_t t = 0; t < poly->netTriangleCount && t < kMaxNetTriangles; ++t) {
        if (!canUseTriangleForExportingFeatureWithSelector(poly, t, feature, selector)) continue;
        for (int64_t v : poly->netTriangle[t].vertex) {
            if (v < 0 || v >= kMax2DVertices) continue;
            const double x0 = poly->coords2D[v][0], y0 = poly->coords2D[v][1];
            const double x = c * x0 - s * y0, y = s * x0 + c * y0;
            Grow(box, &any, x, y);
        }
    }
    if (!any) box[0] = box[1] = box[2] = box[3] = -1;
    return any;
}

// W and H are the largest width and height found. For W = 2 and H = 1 the scale is 0.5 and the
// result is 0.5. The test !(W > 0) also catches zero, negative and NaN widths.
float Finish(TStorage1* area, double W, double H) {
    if (!(W > 0)) {
        area->crammingScale = 1.0f;
        return 0.0f;
    }
    area->crammingScale = float(1.0 / W);
    return float(H / W);
}

}  // namespace

// A null count is pointed at a local, so callers may ignore the count. The count is 1 for every
// whole-net answer. The listed mode ranges, and any mode with no fragments, export single faces
// counted by faceCount3D; the rest export fragments counted by fragmentCount.
int64_t exportationUnitOfPoly(const polyhedron* poly, int64_t* count) {
    int64_t dummy;
    if (!count) count = &dummy;
    *count = 1;
    if (!poly) return kExportWholeNet;
    const int64_t m = poly->outputMode;
    if (!IsExportablePolyhedron(m)) return kExportWholeNet;
    if (m == kModeDaycare || m == kModeTriskelionFat || m == kModeAglaia || m == kModeTattoo1 || m == kModeTattoo2)
        return kExportWholeNet;
    const int64_t F = poly->fragmentCount;
    if (InRange(m, kModeGeodesicFirst, kModeGeodesicLast) || InRange(m, kModeGoldbergCountedFirst, kModeQuadLast) ||
        InRange(m, kModeBoxball, kModeWaterman) || m == kModeThirtysphere || m == kModeRhombicHexecontahedronA ||
        m == kModeRhombicHexecontahedronB || F < 1) {
        *count = poly->faceCount3D;
        return kExportSingleFaces;
    }
    *count = F;
    return kExportFragments;
}

void GrabSome2DRenderingVertsIntoAList(const polyhedron* poly, int64_t feature, int64_t selector, HALFSPACE* list) {
    // Returns with nothing appended for a negative piece or for selector 2, the whole net.
    if (!poly || !poly->coords2D || !list || feature < 0 || selector == 2) return;
    for (int64_t t = 0; t < poly->netTriangleCount && t < kMaxNetTriangles; ++t) {
        // The test is on purpose the reverse of the piece test: triangles that belong to the piece
        // are skipped.
        if (canUseTriangleForExportingFeatureWithSelector(poly, t, feature, selector)) continue;
        for (const int64_t v : poly->netTriangle[t].vertex) {
            if (v < 0 || v >= kMax2DVertices) continue;
            const double p[3] = {poly->coords2D[v][0], poly->coords2D[v][1], 0};
            AddPointToList_while_killing_redundancies(p, list->head->prev, v, kCrammingPointMerge);
        }
    }
}

void Find2DBoundingBox(const polyhedron* poly, double* minX, double* maxX, double* minY, double* maxY) {
    double box[4] = {0, 0, 0, 0};
    bool any = false;
    // A null polyhedron or missing coordinates leave all four bounds at 0.
    for (int64_t v = 0; poly && poly->coords2D && v < kMax2DVertices; ++v)
        if (poly->netVertexUsed[v]) Grow(box, &any, poly->coords2D[v][0], poly->coords2D[v][1]);
    *minX = box[0];
    *maxX = box[1];
    *minY = box[2];
    *maxY = box[3];
}

int canUseTriangleForExportingFeatureWithSelector(const polyhedron* poly, int64_t triangle, int64_t feature,
                                                  int64_t selector) {
    // A triangle index outside the net gives 0. For a piece (feature ≥ 0) the selector must be 0,
    // 1 or 2, while a negative feature skips that check.
    if (!poly || triangle < 0 || triangle >= poly->netTriangleCount || triangle >= kMaxNetTriangles) return 0;
    if (feature >= 0 && selector != 0 && selector != 1 && selector != 2) return 0;
    return ShouldSuppressTriangle(poly, triangle, feature, selector) ? 0 : 1;
}

void Find2DBoundingBoxSpecial(const polyhedron* poly, double* minX, double* maxX, double* minY, double* maxY,
                              int64_t feature, int64_t selector) {
    // Starts at -1, so a null polyhedron or missing coordinates report the same as an empty piece.
    // Angle 0 measures the net as it is laid out.
    double box[4] = {-1, -1, -1, -1};
    if (poly && poly->coords2D) TurnedBox(poly, feature, selector, 0.0, box);
    *minX = box[0];
    *maxX = box[1];
    *minY = box[2];
    *maxY = box[3];
}

float PlanCrammingForExportation_core_faces(TStorage1* area, int64_t mode, int64_t n, const CrammingBuild& b,
                                            polyhedron* poly) {
    if (!area || !poly) return 0.0f;
    n = std::min(n, kCrammingPieces);
    ClearPlan(area, n);
    double W = 0, H = 0;
    poly->exportPiece = 0;
    HooBoyPolySetup(mode, poly, b.setupParameter, kExportPageFaceBuild, 0, b.hostValue, b.flag, b.netSettingA, b.netSettingB,
                    0.0f);
    if (!poly->coords2D) return Finish(area, 0, 0);
    // A piece is drawn from the net rebuilt turned by its angle, which the
    // set-up fits into the box anew: the plan measures the piece where that
    // fit puts it. The net's hull fits as the net does.
    std::vector<std::array<double, 2>> used;
    for (int64_t v = 0; v < kMax2DVertices; ++v)
        if (poly->netVertexUsed[v]) used.push_back({poly->coords2D[v][0], poly->coords2D[v][1]});
    // At least two doubles, so the hull buffer exists even when no vertex is used.
    std::vector<double> buf(2 * std::max<size_t>(used.size(), 1));
    auto* hull = reinterpret_cast<double(*)[2]>(buf.data());
    const int64_t hullCount = ConvexHullOfPoints(std::move(used), hull, kMax2DVertices);
    for (int64_t i = 0; i < n; ++i) {
        poly->exportPiece = i;
        // Faces past netFaceCount stay unmeasured, but exportPiece still advances.
        if (i >= poly->netFaceCount) continue;
        const PolyNetFace& face = poly->netFace[i];
        bool haveBest = false;
        double bestW = 0, bestH = 0;
        for (int64_t k = 0; k < face.count && k < kMaxFaceVertices; ++k)
            for (double sign : {1.0, -1.0}) {
                // The set-up turns by a float angle: plan with the same.
                const float t = float(sign * face.heading[k]);
                double box[4];
                TurnedBox(poly, i, kExportSingleFaces, t, box);
                NetFit fit;
                // When the fit succeeds, each bound is mapped as to + (bound - from)·scale, with x
                // for e = 0 and 1 and y for e = 2 and 3. When it fails, the box stays in the
                // turned net's own coordinates.
                if (FitNetPoints(poly, hull, hullCount, t, &fit))
                    for (int e = 0; e < 4; ++e) {
                        const bool x = e < 2;
                        box[e] = (x ? fit.toX : fit.toY) + (box[e] - (x ? fit.fromX : fit.fromY)) * fit.scale;
                    }
                const double w = std::fabs(box[1] - box[0]), h = std::fabs(box[3] - box[2]);
                // Only width decides, and ties keep the earlier candidate. The height comes along
                // with the chosen turn, so H is the largest height among the chosen turns.
                if (haveBest && !(w < bestW)) continue;
                haveBest = true;
                bestW = w;
                bestH = h;
                area->crammingX[i] = float((box[0] + box[1]) / 2);
                area->crammingY[i] = float((box[2] + box[3]) / 2);
                area->crammingAngle[i] = t;
            }
        W = std::max(W, bestW);
        H = std::max(H, bestH);
    }
    return Finish(area, W, H);
}

float PlanCrammingForExportation_core_fragments(TStorage1* area, int64_t mode, int64_t n, const CrammingBuild& b,
                                                polyhedron* poly) {
    if (!area || !poly) return 0.0f;
    n = std::min(n, kCrammingPieces);
    ClearPlan(area, n);
    poly->exportPiece = 0;
    // Fragments are built with set-up mode 1, not kExportPageFaceBuild.
    HooBoyPolySetup(mode, poly, b.setupParameter, 1, 0, b.hostValue, b.flag, b.netSettingA, b.netSettingB, 0.0f);
    int64_t count = 0;
    const int64_t unit = exportationUnitOfPoly(poly, &count);
    count = std::min(count, kCrammingPieces);
    double W = 0, H = 0;
    // The loop runs over the unit's own count; n only limits how many entries ClearPlan resets.
    for (int64_t i = 0; i < count; ++i) {
        poly->exportPiece = i;
        double box[4];
        // The unit found above serves as the selector, so the box covers piece i's triangles.
        Find2DBoundingBoxSpecial(poly, &box[0], &box[1], &box[2], &box[3], i, unit);
        area->crammingX[i] = float((box[0] + box[1]) / 2);
        area->crammingY[i] = float((box[2] + box[3]) / 2);
        area->crammingAngle[i] = 0.0f;
        W = std::max(W, std::fabs(box[1] - box[0]));
        H = std::max(H, std::fabs(box[3] - box[2]));
    }
    // Shifts the entry just past the last piece by 0.4 in x and y. When that entry was cleared,
    // -999.999 becomes about -999.599.
    if (count < kCrammingPieces) {
        area->crammingX[count] += 0.4f;
        area->crammingY[count] += 0.4f;
    }
    return Finish(area, W, H);
}

float PlanCrammingForExportation_core(TStorage1* area, int64_t mode, int64_t pieces, const CrammingBuild& b,
                                      polyhedron* poly) {
    if (!poly) return 0.0f;
    // The mode is stored before the set-up so that exportationUnitOfPoly classifies the requested
    // mode. The net is built here only to classify it, and the chosen planner builds it again.
    poly->outputMode = mode;
    int64_t count = 0;
    HooBoyPolySetup(mode, poly, b.setupParameter, 1, 0, b.hostValue, b.flag, b.netSettingA, b.netSettingB, 0.0f);
    if (exportationUnitOfPoly(poly, &count) == kExportSingleFaces)
        return PlanCrammingForExportation_core_faces(area, mode, pieces, b, poly);
    return PlanCrammingForExportation_core_fragments(area, mode, pieces, b, poly);
}

float PlanCrammingForExportation(TStorage1* area, int64_t mode, int64_t pieces, const CrammingBuild& b,
                                 polyhedron* poly) {
    if (!area || !poly) return 0.0f;
    // -1 means there is no alternative shape mode. Otherwise the alternative mode is planned on a
    // fresh polyhedron made from the two net settings and freed afterwards, so `poly` itself is
    // never built and `mode` goes unused.
    if (poly->alternativeShapeMode == -1) return PlanCrammingForExportation_core(area, mode, pieces, b, poly);
    polyhedron* scratch = NewPolyhedron(b.netSettingA, b.netSettingB);
    if (!scratch) return kCrammingFailed;
    const float ratio = PlanCrammingForExportation_core(area, poly->alternativeShapeMode, pieces, b, scratch);
    FreePolyhedron(&scratch);
    return ratio;
}
