/*
 * Minimizes an error over points (x, y) with a three-vertex downhill simplex, each vertex stored
 * as x, y and its error in slot 2. InitSimplexState places the start triangle for the search's
 * kind and FindTargetingError scores each vertex. DownhillSimplex sorts the vertices by error
 * every round and moves the worst by reflection, expansion, contraction or a shrink until the best
 * error falls below the tolerance or the round limit is reached. SimplexHingeSearch wraps this as
 * a search over x alone and is handed to the origami solids when this file's statics are
 * initialized.
 */
#include "projections/simplex.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "common/complex.h"
#include "projections/forward_maps.h"
#include "solids/origami.h"

namespace {

constexpr long kDefaultRoundLimit = 6000;
constexpr long kBestSpinRoundLimit = 100;
constexpr long kStrebeRoundLimit = 50;
constexpr long kStrebeGiveUpFrom = 26;       // rounds before a lost search may give up
// A Strebe search is abandoned only while its best error is above this and its latitude lies
// within about 0.01 of a pole.
constexpr double kStrebeLostError = 0.002;
constexpr double kStrebeLostLatitude = 1.56;
constexpr double kCluelessSize = 0.1;
constexpr double kBestSpinSize = 0.0001;
constexpr double kYangTetSize = 0.07853981633974483;  // π/40
// amoeba_try places its point at m - factor (m - w), m being the midpoint of the two better
// vertices and w vertex 2. So -1 reflects w through m, and 2, applied once the reflection sits in
// vertex 2, doubles its distance from m.
constexpr double kExpansion = 2.0;
constexpr double kReflection = -1.0;
constexpr double kContraction = 0.3333333;
constexpr double kShrink = 0.5;  // towards the best vertex

constexpr double kPi = 3.14159265358979323846;

// Slot 2 holds the error and stays zero until FindTargetingError fills it.
void SetVertex(double v[3], double x, double y) {
    v[0] = x;
    v[1] = y;
    v[2] = 0.0;
}

// Start simplex about a centre, each vertex measured against the target.
void HuntSetup(SimplexState* s, long kind, SimplexContext* ctx, double cx, double cy, double tx, double ty,
               double size) {
    // The corner is set back a third of the size so the triangle's centroid is (cx, cy): with cx =
    // 0 and size 0.1 the x values are -0.0333, 0.0667 and -0.0333, averaging 0.
    const double ax = cx - size / 3.0, ay = cy - size / 3.0;
    SetVertex(s->vertex[0], ax, ay);
    SetVertex(s->vertex[1], ax + size, ay);
    SetVertex(s->vertex[2], ax, ay + size);
    for (auto& v : s->vertex) FindTargetingError(v, kind, ctx, tx, ty);
}

// A compare-and-swap on the error; DownhillSimplex's three calls sort the storage so vertex 0 is
// best and vertex 2 worst.
void SwapIfGreater(double a[3], double b[3]) {
    if (a[2] > b[2]) std::swap_ranges(a, a + 3, b);
}

}  // namespace

void FindTargetingError(double vertex[3], long kind, SimplexContext* ctx, double tx, double ty) {
    switch (kind) {
        case kSimplexHingeAngle:
            if (ctx && ctx->objective) vertex[2] = ctx->objective(ctx->record, vertex[0]);
            break;
        case kSimplexBestSpin:
            // Only the value the objective sees is clamped to [-π, π]; the vertex keeps its own x,
            // so a vertex past an end scores as that end.
            if (ctx && ctx->objective) vertex[2] = ctx->objective(ctx->record, std::clamp(vertex[0], -kPi, kPi));
            break;
        case kSimplexStrebe1995: {
            double X, Y;
            strebe1995forward(vertex[0], vertex[1], &X, &Y);
            double e = (X - tx) * (X - tx) + (Y - ty) * (Y - ty);
            // Latitudes beyond a pole are scaled up ten-thousandfold, so such vertices sort worst.
            if (std::fabs(vertex[1]) > kPi / 2.0) e *= 10000.0;
            vertex[2] = e;
            break;
        }
        default:
            vertex[2] = 0.0;
            break;
    }
}

void CluefulSimplexHuntSetup(SimplexState* state, long kind, SimplexContext* ctx, double cx, double cy,
                             double extra, double size) {
    (void)extra;
    HuntSetup(state, kind, ctx, cx, cy, cx, cy, size);
}

void CluelessSimplexHuntSetup(SimplexState* state, long kind, SimplexContext* ctx, double cx, double cy,
                              double extra) {
    CluefulSimplexHuntSetup(state, kind, ctx, cx, cy, extra, kCluelessSize);
}

void CluefulSimplexHuntSetup_for_BestSpin(SimplexState* state, long kind, SimplexContext* ctx, double cx,
                                          double cy, double extra) {
    CluefulSimplexHuntSetup(state, kind, ctx, cx, cy, extra, kBestSpinSize);
}

void CluefulSimplexHuntSetup_for_YangTet(SimplexState* state, long kind, SimplexContext* ctx, double extra) {
    (void)extra;
    HuntSetup(state, kind, ctx, 0.05, 0.0, 0.0, 0.0, kYangTetSize);
}

void CluefulSimplexHuntSetup_for_Strebe1995(SimplexState* state, long kind, SimplexContext* ctx, double tx,
                                            double ty, double extra) {
    // With a previous answer the search starts there, sized by the distance from the previous
    // point to the previous target, clamped to 1e-6..0.1: a distance of 0.5 starts at 0.1.
    if (ctx && ctx->havePrevious) {
        const double size = std::clamp(
            Cdistance(ctx->previousX, ctx->previousY, ctx->previousTargetX, ctx->previousTargetY), 1e-6, 0.1);
        HuntSetup(state, kind, ctx, ctx->previousX, ctx->previousY, tx, ty, size);
        return;
    }
    CluelessSimplexHuntSetup(state, kind, ctx, tx, ty, extra);
}

// Kinds that need a context do nothing without one, leaving the zeroed state SimplexInverse_core
// prepared.
void InitSimplexState(SimplexState* state, long kind, SimplexContext* ctx, double tx, double ty, double extra) {
    switch (kind) {
        case kSimplexSizedStart:
            if (ctx) CluefulSimplexHuntSetup(state, kind, ctx, tx, ty, extra, ctx->startSize);
            break;
        case kSimplexHingeAngle:
            if (ctx) CluefulSimplexHuntSetup_for_YangTet(state, kind, ctx, extra);
            break;
        case kSimplexBestSpin:
            if (ctx) CluefulSimplexHuntSetup_for_BestSpin(state, kind, ctx, tx, ty, extra);
            break;
        case kSimplexStrebe1995:
            CluefulSimplexHuntSetup_for_Strebe1995(state, kind, ctx, tx, ty, extra);
            break;
        default:
            CluelessSimplexHuntSetup(state, kind, ctx, tx, ty, extra);
            break;
    }
}

// Tries one point on the line from vertex 2 through the midpoint of the other two and keeps it in
// vertex 2 only when it beats that vertex. Its error is returned either way for DownhillSimplex to
// compare.
double amoeba_try(SimplexState* s, long kind, SimplexContext* ctx, int unused, double factor, double tx, double ty,
                  double extra) {
    (void)unused;
    (void)extra;
    const double mx = 0.5 * (s->vertex[0][0] + s->vertex[1][0]);
    const double my = 0.5 * (s->vertex[0][1] + s->vertex[1][1]);
    double p[3];
    SetVertex(p, mx - factor * (mx - s->vertex[2][0]), my - factor * (my - s->vertex[2][1]));
    FindTargetingError(p, kind, ctx, tx, ty);
    if (p[2] < s->vertex[2][2]) std::copy(p, p + 3, s->vertex[2]);
    return p[2];
}

fcomplex DownhillSimplex(SimplexState* s, long kind, SimplexContext* ctx, long* roundsOut, double tx, double ty,
                         double extra, double tolerance) {
    long limit = kDefaultRoundLimit;
    if (kind == kSimplexSizedStart || kind == kSimplexGeneric) {
        if (!ctx) {
            if (roundsOut) *roundsOut = 0;
            return {0.0, 0.0};
        }
        limit = ctx->roundLimit;
    } else if (kind == kSimplexBestSpin) {
        limit = kBestSpinRoundLimit;
    } else if (kind == kSimplexStrebe1995) {
        limit = kStrebeRoundLimit;
    }
    // These name fixed slots; the swaps move contents, so after each sort vertex 2, the one
    // amoeba_try moves, is the worst.
    double* best = s->vertex[0];
    double* middle = s->vertex[1];
    double* worst = s->vertex[2];
    for (long n = 0;; ++n) {
        SwapIfGreater(best, middle);
        SwapIfGreater(middle, worst);
        SwapIfGreater(best, middle);
        if (kind == kSimplexStrebe1995 && n >= kStrebeGiveUpFrom && best[2] > kStrebeLostError &&
            std::fabs(best[1]) > kStrebeLostLatitude) {
            if (roundsOut) *roundsOut = kSimplexGaveUpRounds;
            return {0.0, 0.0};
        }
        if (best[2] < tolerance || n >= limit) {
            if (ctx && kind >= kSimplexSizedStart && kind <= kSimplexBestSpin) ctx->finalError = best[2];
            if (roundsOut) *roundsOut = n;
            return {best[0], best[1]};
        }
        const double e = amoeba_try(s, kind, ctx, 0, kReflection, tx, ty, extra);
        // A reflection better than the best is pushed twice as far; it already sits in vertex 2,
        // so the expansion is measured from it.
        if (e < best[2]) {
            amoeba_try(s, kind, ctx, 0, kExpansion, tx, ty, extra);
        } else if (e >= middle[2]) {
            double remembered[3];
            std::copy(worst, worst + 3, remembered);
            const double c = amoeba_try(s, kind, ctx, 0, kContraction, tx, ty, extra);
            // If contracting does not improve vertex 2, the middle and worst vertices are halved
            // towards the best and rescored.
            if (c >= remembered[2]) {
                std::copy(remembered, remembered + 3, worst);
                // Shrink the simplex towards its best vertex.
                for (double* v : {middle, worst}) {
                    v[0] = best[0] + kShrink * (v[0] - best[0]);
                    v[1] = best[1] + kShrink * (v[1] - best[1]);
                    FindTargetingError(v, kind, ctx, tx, ty);
                }
            }
        }
    }
}

fcomplex SimplexInverse_core(SimplexState* state, long kind, SimplexContext* ctx, long* roundsOut, double tx,
                             double ty, double extra, double tolerance) {
    *state = SimplexState{};
    InitSimplexState(state, kind, ctx, tx, ty, extra);
    return DownhillSimplex(state, kind, ctx, roundsOut, tx, ty, extra, tolerance);
}

// The objective sees only x, so the answer is the real part; the search runs until the objective
// falls below 1e-21 or 6000 rounds pass.
double SimplexHingeSearch(double (*objective)(void*, double), void* record) {
    SimplexContext ctx{};
    ctx.objective = objective;
    ctx.record = record;
    SimplexState state;
    long rounds = 0;
    return SimplexInverse_core(&state, kSimplexHingeAngle, &ctx, &rounds, 0, 0, 0, 1e-21).re;
}

namespace {

// Registers the hinge search during this file's static initialization; the bool only gives the
// call a place to run.
const bool kHingeSearchHandedDown = (SetOrigamiHingeSearch(SimplexHingeSearch), true);

}  // namespace
