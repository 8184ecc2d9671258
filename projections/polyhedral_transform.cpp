/*
 * Maps a point of a polyhedron's flat net to a unit direction on the sphere. PrepareShortTriList
 * sorts the net triangles' x extents into a span list kept in the render hint, in storage from
 * AllocateSpanStorage sized by SpanNodesForNet. DoPolyhedralTransforms folds tiled layouts onto
 * the net, and span_search then tries the hint's recent triangles, followed by every triangle
 * whose span covers x, through AttemptTriangle. A hit's barycentric weights go to
 * DoPolyhedralTransformCore, which builds the 3D point by a linear blend, by the curved patch of
 * Get3DPointFancily or by a conformal warp, and then normalises or converts it. The search reads
 * only what PrepareShortTriList last stored in the hint, together with the cursor and recent
 * triangles left by earlier calls.
 */
#include "projections/polyhedral_transform.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "common/angles.h"
#include "common/float_rounding.h"
#include "common/memory.h"
#include "common/vectors.h"
#include "polyhedra/barycentrics.h"
#include "polyhedra/poly_queries.h"
#include "projections/caches.h"
#include "projections/face_maps.h"
#include "projections/secondary_warp.h"
#include "projections/skewed_folds.h"
#include "projections/stereographic.h"
#include "records/output_modes.h"
#include "records/renderhinttype.h"
#include "records/warp_codes.h"
#include "solids/cramming.h"

namespace {

// Keys of the two sentinel nodes that bracket every span list; -kSentinelKey sorts first and
// kSentinelKey last for any net coordinate inside that range.
constexpr float kSentinelKey = 99999.0f;
// Lowest barycentric weight AttemptTriangle accepts before its rounding allowance, so a point up
// to 1e-6 past an edge, in weight, still counts as inside.
constexpr float kWeightSlack = -1e-6f;
constexpr double kShortPi = 3.14159265358979;

// A node's kind is also the change it makes to the open-span count: +1 at a triangle's minX, -1 at
// its maxX, and 0 for the sentinels.
enum : int32_t { kSpanStart = 1, kSpanEnd = -1, kSpanNothing = 0 };

// With a null cache set, the warps receive a null descriptor instead of a lookup.
PyramidDescriptor* Cache(void* caches, int64_t tag) { return caches ? BuiltProjectionCache(caches, tag) : nullptr; }

// The warps read the stored floats back as doubles: each is rounded where
// the compiler cannot skip it (common/float_rounding.h says why).
void Store(float out[3], double x, double y, double z) {
    out[0] = RoundedToFloat(x);
    out[1] = RoundedToFloat(y);
    out[2] = RoundedToFloat(z);
}

// The z component of the 2D cross product, positive when b lies counter-clockwise of a.
double Cross2(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// Appends without a bounds check, relying on the capacity from SpanNodesForNet (two nodes per
// triangle plus two sentinels). An end node is keyed at the triangle's right edge and every other
// node at its left edge; FillInSpanListInfo fills open later.
void AddSpan(renderhinttype* h, float left, float right, int32_t triangle, int32_t kind) {
    SpanNode& n = h->spans[h->spanCount++];
    n.left = left;
    n.right = right;
    n.triangle = triangle;
    n.kind = kind;
    n.key = kind == kSpanEnd ? right : left;
    n.open = 0;
}

// A running sum of kinds over the sorted list, so each node holds how many spans are open just
// after it. Example: triangles spanning [0,2] and [1,3] sort to sentinel, start 0, start 1, end 2,
// end 3, sentinel, with open counts 0, 1, 2, 1, 0, 0.
void FillInSpanListInfo(renderhinttype* h) {
    int32_t open = 0;
    for (int64_t i = 0; i < h->spanCount; ++i) {
        open += h->spans[i].kind;
        h->spans[i].open = open;
    }
}

// The last node whose key is at most x, walking from the cursor.
int64_t FindNodeLeftOfX(const renderhinttype* h, int64_t node, float x) {
    // Walks forward while the next key is still at most x, otherwise back, so nearby successive
    // queries cost few steps. The backward walk stops at node 0, the low sentinel. Example: keys
    // -99999, 0, 1, 2, 3, 99999 with the cursor at 1 and x = 2.5 walk forward to index 3.
    if (node + 1 < h->spanCount && h->spans[node + 1].key <= x) {
        while (node + 1 < h->spanCount && h->spans[node + 1].key <= x) ++node;
    } else {
        while (node > 0 && h->spans[node].key > x) --node;
    }
    return node;
}

// Turns p in place, first about the x axis by angleX (mixing y and z), then about the z axis by
// the angle whose cosine and sine are given (mixing x and y).
void Turn(double p[3], double angleX, double cosZ, double sinZ) {
    const double cx = std::cos(angleX), sx = std::sin(angleX);
    const double y = p[1] * cx - p[2] * sx, z = p[1] * sx + p[2] * cx;
    p[1] = y;
    p[2] = z;
    const double x = p[0] * cosZ - p[1] * sinZ, y2 = p[0] * sinZ + p[1] * cosZ;
    p[0] = x;
    p[1] = y2;
}

// The turn the cube warps of the zigzags (35 degrees about z) and the
// monozags (30 degrees) end with, after 45 degrees about x; in place.
void TurnOfCubeWarp(int64_t code, double p[3]) {
    if (code == kWarpZigzag || code == kWarpTrizag) Turn(p, kShortPi / 4.0, 0.81915206, 0.57357645);
    if (code == kWarpMonozag || code == kWarpMonozagTurned)
        Turn(p, kShortPi / 4.0, std::cos(kShortPi / 6.0), std::sin(kShortPi / 6.0));
}

// The 3D point of the triangle at (possibly warped) weights.
// Linear on the triangle's own 3D corners (a net vertex shared by faces of a
// star solid may show different solid vertices), or the spherical blend.
void FacePoint(const polyhedron* poly, int64_t t, double P[3], double b0, double b1, double b2) {
    // With a spherical blend the weights go to Get3DPointFromFaceAndBarys, and the corner points
    // below are not read.
    if (poly->sphericalBlend != 0) {
        Get3DPointFromFaceAndBarys(t, P, poly, b0, b1, b2);
        return;
    }
    const triplex* q = poly->netTriangle[t].cornerPoint;
    P[0] = b0 * q[0].x + b1 * q[1].x + b2 * q[2].x;
    P[1] = b0 * q[0].y + b1 * q[1].y + b2 * q[2].y;
    P[2] = b0 * q[0].z + b1 * q[1].z + b2 * q[2].z;
}

// The conformal warp of the polyhedron's warp code, into P (a 3D point or a
// direction); false when the warp went straight to the sphere and the caller
// must not look at P's length (code 33).
void RunWarp(const polyhedron* poly, int64_t t, void* caches, double P[3], uint8_t* outside, renderhinttype* h,
             double b0, double b1, double b2, float x, float y) {
    // subFace starts at 0 on each call. The warps that take &h->subFace may write it, the
    // weight-warp cases set it to t or t / 10, and the splat warps and the default case leave it
    // at 0.
    h->subFace = 0;
    float f[3] = {1.0f, 0.0f, 0.0f};
    bool direction = true;  // the warp wrote f
    // Float copies of the weights, which the barycentric warps adjust in place. The default case
    // passes them to FacePoint unchanged apart from rounding to float.
    float w0 = float(b0), w1 = float(b1), w2 = float(b2);
    const int64_t code = poly->warpCode;
    switch (code) {
        case kWarpPentalene:
            TotalPentaleneToSphere(t, f, poly, Cache(caches, kCacheTagDecant), &h->subFace, b0, b1, b2);
            break;
        case kWarpNaphthalene:
            TotalNaphthaleneToSphere(t, f, poly, Cache(caches, kCacheTagDodecant), &h->subFace, b0, b1, b2);
            break;
        case kWarpPhenalene:
        case kWarpPhenylCross:
            TotalPhenaleneToSphere(t, f, poly, Cache(caches, kCacheTagDodecant), &h->subFace, b0, b1, b2);
            break;
        case kWarpAnthracene:
            TotalAnthraceneToSphere(t, f, poly, Cache(caches, kCacheTagDodecant), &h->subFace, b0, b1, b2);
            break;
        case kWarpAdamsDiamonds:
            TotalAdamsdiamondsToSphere(t, f, poly, Cache(caches, kCacheTagNuOctant), &h->subFace, b0, b1, b2);
            break;
        case kWarpFivestar: case kWarpPentagon: case kWarpPentagons: case kWarpFivestarTiling:
            // The flag passed is 0 for the plain five-star and 1 for the pentagon variants and the
            // tiling; the three-star and six-star cases below follow the same pattern.
            TotalFivestarToSphere(t, f, poly, Cache(caches, kCacheTagDecant), code != kWarpFivestar ? 1 : 0,
                                  &h->subFace, b0, b1, b2);
            // The tiling variant post-processes the direction with
            // automorphicDisk_prettily_on_sphere at parameter -0.2, working in doubles and storing
            // the result back as floats.
            if (code == kWarpFivestarTiling) {
                double d[3] = {f[0], f[1], f[2]};
                automorphicDisk_prettily_on_sphere(d, -0.2);
                Store(f, d[0], d[1], d[2]);
            }
            break;
        case kWarpThreestar: case kWarpTriangle:
            TotalThreestarToSphere(t, f, poly, Cache(caches, kCacheTagSextant), code != kWarpThreestar ? 1 : 0,
                                   &h->subFace, b0, b1, b2);
            break;
        case kWarpBipolarRhombus:
            TotalThreestarToSphere(t, f, poly, Cache(caches, kCacheTagSextant), 2, &h->subFace, b0, b1, b2);
            break;
        case kWarpSixstar: case kWarpHexagon: case kWarpAstercurve:
            TotalSixstarToSphere(t, f, poly, Cache(caches, kCacheTagDodecant),
                                 (code != kWarpSixstar && code != kWarpAstercurve) ? 1 : 0,
                                 &h->subFace, b0, b1, b2);
            break;
        case kWarpRhombus:
            TotalRhombusToSphere(t, f, poly, Cache(caches, kCacheTagSextant), &h->subFace, b0, b1, b2);
            break;
        case kWarpPointy:
            TotalNEWPOINTYToSphere(t, f, poly, Cache(caches, kCacheTagDodecant), 0, &h->subFace, b0, b1, b2);
            break;
        case kWarpShark: case kWarpSunburst:
            // These conformal solids only move the weights. With direction false, the linear or
            // spherical face point is taken at the warped weights after the switch.
            WarpBarysForConformalIcosahedron(&w0, &w1, &w2, Cache(caches, kCacheTagIcoface));
            direction = false;
            h->subFace = t;
            break;
        case kWarpConformalDodecahedron:
            WarpBarysForConformalDodecahedron(&w0, &w1, &w2, Cache(caches, kCacheTagDodecDecant));
            direction = false;
            // Groups net triangles by tens, so triangles 0 to 9 report subFace 0 and 10 to 19
            // report 1.
            h->subFace = t / 10;
            break;
        case kWarpShard: case kWarpConformalOctahedron:
            WarpBarysForConformalOctahedron(&w0, &w1, &w2, Cache(caches, kCacheTagOctaface));
            direction = false;
            h->subFace = t;
            break;
        case kWarpXaraxTetrahedron: case kWarpConformalTetrahedron: case kWarpRectangularTetrahedron: {
            WarpBarysForTetrahedron(&w0, &w1, &w2, Cache(caches, kCacheTagTetfaceSextant));
            double q[3];
            FacePoint(poly, t, q, w0, w1, w2);
            // The tetrahedron point is re-expressed with x and y swapped and every axis negated:
            // (-q1, -q0, -q2).
            double p[3] = {-q[1], -q[0], -q[2]};
            // The Xarax variant turns the point further: it first mixes y and z by one fixed pair
            // of factors, then turns that result against x by 40 degrees.
            if (code == kWarpXaraxTetrahedron) {
                const double a = p[2] * 0.94280905 + p[1] / 3.0, b = p[1] * 0.94280905 - p[2] / 3.0;
                const double s40 = std::sin(40.0 * kShortPi / 180.0), c40 = std::cos(40.0 * kShortPi / 180.0);
                const double px = p[0];
                p[0] = -b;
                p[1] = -(a * s40 + px * c40);
                p[2] = a * c40 - px * s40;
            }
            Store(f, p[0], p[1], p[2]);
            h->subFace = t;
            break;
        }
        case kWarpReuleaux1: case kWarpReuleaux2:
            TotalReuleaux1Or2ToSphere(t, f, poly, Cache(caches, kCacheTagReuleauxCircle), code - 54, &h->subFace,
                                      outside, b0, b1, b2);
            break;
        case kWarpOctreleaux: TotalOctreleauxToSphere(t, f, poly, &h->subFace, outside, b0, b1, b2); break;
        case kWarpReuleauxTetrahedron: TotalReuleaux4ToSphere(t, f, poly, &h->subFace, outside, b0, b1, b2); break;
        case kWarpReuleaux8:
            TotalReuleaux8ToSphere(t, f, poly, Cache(caches, kCacheTagReuleauxOctoface), &h->subFace, outside, b0, b1,
                                   b2);
            break;
        case kWarpShuriken: case kWarpShuriken64: case kWarpCross: case kWarpCross65:
        case kWarpZigzag: case kWarpTrizag: case kWarpMonozag: case kWarpMonozagTurned: {
            // The cube warps move the weights, take the face point, and apply the same final turn
            // that TurnSolidToItsPicture applies for the zigzag and monozag codes before storing
            // the result as the direction.
            WarpBarysForCube(&w0, &w1, &w2, Cache(caches, kCacheTagSphereCube));
            double p[3];
            FacePoint(poly, t, p, w0, w1, w2);
            TurnOfCubeWarp(code, p);
            Store(f, p[0], p[1], p[2]);
            h->subFace = t;
            break;
        }
        case kWarpSplattest: case kWarpPentasplat: {
            double p[3];
            FacePoint(poly, t, p, b0, b1, b2);
            Store(f, p[0], p[1], p[2]);
            // The splat warps round the unwarped point to float first; ConformallyWarpUnitCube
            // then changes it in f directly.
            ConformallyWarpUnitCube(f, Cache(caches, kCacheTagSphereCube));
            break;
        }
        case kWarpWaffle: case kWarpTrident:
            TotalWaffleToSphere(t, f, poly, Cache(caches, kCacheTagSphereCube), &h->subFace, outside, b0, b1, b2, x, y);
            break;
        default:
            // A warp code this build does not know maps the plain point.
            direction = false;
            break;
    }
    // A direction from f is copied as it is and need not have unit length; the weight-warp cases
    // and the default case compute their face point here instead.
    if (direction) {
        P[0] = f[0], P[1] = f[1], P[2] = f[2];
    } else {
        FacePoint(poly, t, P, w0, w1, w2);
    }
}

}  // namespace

// ---------------------------------------------------------------- span lists

int64_t SpanNodesForNet(const polyhedron* poly) {
    // Two nodes per triangle plus two sentinels. A null polyhedron or a negative count gives 2,
    // and the count is capped at kMaxNetTriangles, the same cap PrepareShortTriList applies.
    return 2 * std::clamp<int64_t>(poly ? poly->netTriangleCount : 0, 0, kMaxNetTriangles) + 2;
}

bool AllocateSpanStorage(renderhinttype* h, int64_t nodes) {
    // A buffer already large enough is kept with its contents. Otherwise the old one is freed and
    // a new one allocated, leaving capacity and count at 0 if the allocation fails.
    if (h->spans && h->spanCapacity >= nodes) return true;
    RobustDisposePtr(&h->spans);
    h->spanCapacity = 0;
    h->spanCount = 0;
    h->spans = static_cast<SpanNode*>(RobustNewPtr(size_t(nodes) * sizeof(SpanNode)));
    if (!h->spans) return false;
    h->spanCapacity = nodes;
    return true;
}

// Frees the nodes and zeroes the fields the search reads, so span_search on this hint sees fewer
// than three nodes and misses until the list is built again.
void DumpSpanStorage(renderhinttype* h) {
    RobustDisposePtr(&h->spans);
    h->spanCapacity = 0;
    h->spanCount = 0;
    h->spanCursor = 0;
    h->spanListBuilt = 0;
}

// Prints each node's kind, key and triangle, then the open count of the last node keyed at or
// below x. Unlike span_search, it does not add back spans ending exactly at x. A null stream
// writes to stdout.
void print_span_debug(const renderhinttype* h, float x, FILE* out) {
    if (!out) out = stdout;
    int32_t open = 0;
    for (int64_t i = 0; h && h->spans && i < h->spanCount; ++i) {
        const SpanNode& n = h->spans[i];
        std::fprintf(out, "%s%g %d\n", n.kind > 0 ? "kSpanStart, " : n.kind < 0 ? "kSpanEnd, " : "kSpanNothing, ",
                     double(n.key), int(n.triangle));
        if (n.key <= x) open = n.open;
    }
    std::fprintf(out, "included in %d spans\n\n", int(open));
}

// Frees the span storage of both hints; each needs AllocateSpanStorage and PrepareShortTriList
// again before it can find a triangle.
void DumpShortTriangleLists(renderhinttype hints[2]) {
    DumpSpanStorage(&hints[0]);
    DumpSpanStorage(&hints[1]);
}

bool PrepareShortTriList(const polyhedron* poly, int64_t piece, renderhinttype* h, bool clip, float top, float bottom,
                         float margin, float left, float right) {
    // The x range starts empty (100 above -100), so if no triangle is added,
    // DoPolyhedralTransforms never reaches span_search.
    h->netXRange[0] = 100.0f;
    h->netXRange[1] = -100.0f;
    h->spanCount = 0;
    h->spanCursor = 0;
    h->spanListBuilt = 1;
    // Clipping to the given rectangle applies only when no piece is chosen (piece -1).
    h->spanListClipped = piece == -1 && clip ? 1 : 0;
    // The recent-triangle list is cleared so that no triangle index from the previous list is
    // tried first.
    for (int i = 0; i < 3; ++i) h->recent.triangles[i] = -1;
    h->recent.missed = 1;
    h->hitFace = -1;
    h->subFace = 0;
    // When the storage cannot hold every node this returns false with an empty list; the hint
    // fields above are reset either way.
    if (!poly || !h->spans || h->spanCapacity < SpanNodesForNet(poly)) return false;
    int64_t count = 0;
    // For a chosen piece, exportationUnitOfPoly gives the unit handed to ShouldSuppressTriangle;
    // with no piece the unit is 2.
    const int64_t unit = piece >= 0 ? exportationUnitOfPoly(poly, &count) : 2;
    const int64_t n = std::clamp<int64_t>(poly->netTriangleCount, 0, kMaxNetTriangles);
    for (int64_t i = 0; i < n; ++i) {
        const PolyNetTriangle& t = poly->netTriangle[i];
        if (t.inverseDeterminant == 0.0f) continue;  // holds no point
        // With clipping, a triangle whose box, grown by margin on every side, lies wholly above,
        // below, left or right of the rectangle gets no span.
        if (h->spanListClipped && (t.maxY + margin <= top || t.minY - margin >= bottom ||
                                   t.maxX + margin <= left || t.minX - margin >= right))
            continue;
        if (ShouldSuppressTriangle(poly, i, piece, unit)) continue;
        // netXRange becomes the union of the x extents of the triangles that were kept.
        h->netXRange[0] = std::min(h->netXRange[0], t.minX);
        h->netXRange[1] = std::max(h->netXRange[1], t.maxX);
        AddSpan(h, t.minX, t.maxX, int32_t(i), kSpanStart);
        AddSpan(h, t.minX, t.maxX, int32_t(i), kSpanEnd);
    }
    // The sentinels bracket the list, so backward walks end on a node of kind 0 and any x above
    // -kSentinelKey has a node at or below it.
    AddSpan(h, -kSentinelKey, -kSentinelKey, -1, kSpanNothing);
    AddSpan(h, kSentinelKey, kSentinelKey, -1, kSpanNothing);
    // Starts before ends at equal keys, so a node's open count closes the
    // spans ending there.
    std::sort(h->spans, h->spans + h->spanCount, [](const SpanNode& a, const SpanNode& b) {
        return a.key < b.key || (a.key == b.key && a.kind > b.kind);
    });
    FillInSpanListInfo(h);
    return true;
}

// ---------------------------------------------------------------- the search

int AttemptTriangle(int64_t t, const polyhedron* poly, float x, float y, uint8_t* outside, renderhinttype* h,
                    float out[3], void* caches) {
    // Cleared at every attempt; only a full hit sets it again.
    h->faceFound = 0;
    // Recent entries of -1 and indices past the net are rejected here, so span_search can pass the
    // recent list unchecked.
    if (t < 0 || t >= poly->netTriangleCount) return 0;
    const PolyNetTriangle& tri = poly->netTriangle[t];
    // The cheap x-extent test comes first; y is tested only through the weights.
    if (x < tri.minX || x > tri.maxX) return 0;
    const float s = tri.inverseDeterminant;
    if (s == 0.0f) return 0;
    const PolyNetVertex& p0 = poly->netVertex[tri.vertex[0]];
    const PolyNetVertex& p1 = poly->netVertex[tri.vertex[1]];
    const PolyNetVertex& p2 = poly->netVertex[tri.vertex[2]];
    // A weight just below the slack may only be the rounding of a net
    // position far from the origin: a point within a few units in the last
    // place of the edge opposite still counts as on it.
    auto inside = [&](float b, const PolyNetVertex& a, const PolyNetVertex& c) {
        if (b >= kWeightSlack) return true;
        const float reach = 2.0f * FLT_EPSILON * (std::fabs(x) + std::fabs(y));
        return b >= kWeightSlack - reach * std::fabs(s) * (std::fabs(c.x - a.x) + std::fabs(c.y - a.y));
    };
    // Weight b0 belongs to corner 0 and comes from the edge p1 p2 opposite it, scaled by the
    // inverse determinant. A miss on any weight returns before the next weight is computed.
    const float b0 = s * ((p1.x - x) * (p2.y - y) - (p1.y - y) * (p2.x - x));
    if (!inside(b0, p1, p2)) return 0;
    const float b1 = s * ((p2.x - x) * (p0.y - y) - (p2.y - y) * (p0.x - x));
    if (!inside(b1, p2, p0)) return 0;
    const float b2 = s * ((p0.x - x) * (p1.y - y) - (p0.y - y) * (p1.x - x));
    if (!inside(b2, p0, p1)) return 0;
    if (tri.isTab) {
        // A glue tab is never a hit; the point is on it unless a face claims it.
        h->hitTabFragment = std::max<int64_t>(tri.fragment, 0);
        h->tabOwner = tri.tabOwner;
        h->tabGlue = tri.glueUnder[0];
        return 0;
    }
    *outside = 0;
    // hitFace and edgeData stay set even if the transform below rejects the point.
    h->hitFace = tri.netFace;
    h->edgeData = tri.faceGroup;
    const float e0 = tri.outlineFlag[0], e1 = tri.outlineFlag[1], e2 = tri.outlineFlag[2];
    // Each weight is shifted by the outline flag of another edge, and the smallest shifted weight
    // picks which glueUnder entry becomes nearestEdgeNeighbour: w1 smallest picks 2, w2 smallest
    // picks 0, and otherwise (ties included) 1.
    const float w0 = b0 - e1, w1 = b1 - e2, w2 = b2 - e0;
    int nearest = 1;
    if (w1 < w0 && w1 < w2) nearest = 2;
    else if (w2 < w0 && w2 < w1) nearest = 0;
    h->nearestEdgeNeighbour = tri.glueUnder[nearest];
    // The transform may set outside, for instance when a fancy patch cannot reach the point or
    // when a warp given the outside flag sets it; the triangle then fails and is not recorded as
    // recent.
    DoPolyhedralTransformCore(poly, t, caches, out, outside, h, b0, b1, b2, x, y);
    if (*outside) return 0;
    AddTriangleFindingHint(&h->recent, t);
    h->faceFound = 1;
    h->triangle = t;
    return 1;
}

int span_search(float out[3], const polyhedron* poly, void* caches, uint8_t* outside, renderhinttype* h, float x,
                float y) {
    // Two nodes are only the sentinels, so a list with fewer than three holds no triangle.
    if (h->spanCount < 3) {
        h->recent.missed = 1;
        return 0;
    }
    // The stored cursor is clamped first so that a cursor left from another list stays inside this
    // one.
    int64_t cursor = FindNodeLeftOfX(h, std::clamp<int64_t>(h->spanCursor, 0, h->spanCount - 1), x);
    h->spanCursor = cursor;
    // Spans open at x, those ending exactly at x included.
    int32_t remaining = h->spans[cursor].open;
    // End nodes keyed at x sort after the starts at x and were already subtracted at the cursor;
    // each one stepped back over adds its span back. Example: for one triangle spanning [0,2] and
    // x = 2, the cursor lands on its end node with open 0, and this loop raises remaining to 1.
    for (int64_t i = cursor; i > 0 && h->spans[i].kind == kSpanEnd && h->spans[i].key == x; --i) ++remaining;
    if (remaining <= 0) {
        h->recent.missed = 1;
        return 0;
    }
    const int64_t* recent = h->recent.triangles;
    // A hit among the recent triangles leaves the cursor at the node left of x.
    for (int i = 0; i < 3; ++i)
        if (AttemptTriangle(recent[i], poly, x, y, outside, h, out, caches)) return 1;
    // Every span open at x starts at or before the cursor: walk back until
    // all of them have been seen.
    for (int64_t i = cursor; i > 0 && remaining > 0; --i) {
        const SpanNode& n = h->spans[i];
        // Starts whose span ended left of x are skipped without being counted; recent triangles
        // are counted but not tried again.
        if (n.kind != kSpanStart || n.right < x) continue;
        --remaining;
        if (n.triangle == recent[0] || n.triangle == recent[1] || n.triangle == recent[2]) continue;
        if (AttemptTriangle(n.triangle, poly, x, y, outside, h, out, caches)) {
            // The cursor moves back to the hit's start node, which is still keyed at or below x;
            // FindNodeLeftOfX walks forward from there on the next call.
            h->spanCursor = i;
            return 1;
        }
    }
    h->recent.missed = 1;
    return 0;
}

void DoPolyhedralTransforms(float out[3], const polyhedron* poly, void* caches, uint8_t* outside, renderhinttype* h,
                            float x, float y) {
    // boundsBox holds left, right, top and bottom in that order; inside the net, y runs from top
    // up to bottom.
    const float left = poly->net.boundsBox[0], right = poly->net.boundsBox[1];
    const float top = poly->net.boundsBox[2], bottom = poly->net.boundsBox[3];
    // Layouts that repeat or fold the net: the point is carried onto it.
    const NetBox box{left, right, top, bottom};
    double fx = x, fy = y;
    int64_t cellA, cellB;
    // The tiling modes carry the point from the tiled page onto the net; the tetrahedral tiling
    // measures its cells with the span list's x range instead of the bounds box.
    switch (h->outputMode) {
        case kModeTetraTile:
            calc_skewed_coordinates_for_tetrahedron(NetBox{h->netXRange[0], h->netXRange[1], top, bottom},
                                                    h->tileScale, x, y, &fx, &fy);
            break;
        case kModeTriangleTile:
            calc_skewed_coordinates_for_triangle(box, h->tileScale, x, y, &fx, &fy, &cellA, &cellB);
            break;
        case kModeHexagonTile:
            calc_skewed_coordinates_for_hexagon(box, h->tileScale, x, y, &fx, &fy, &cellA, &cellB);
            break;
        default: break;
    }
    // The folded point is rounded to float once, and that value is what gets searched and
    // recorded.
    x = RoundedToFloat(fx);
    y = RoundedToFloat(fy);
    h->lastQuery[0] = x;
    h->lastQuery[1] = y;
    h->netPosition[0] = x;
    h->netPosition[1] = y;
    // Every call starts as a miss: outside is 1, the direction is (1, 0, 0) and there is no tab,
    // so a point outside the ranges below returns exactly that.
    h->faceFound = 0;
    h->onTab = 0;
    h->triangle = -1;
    *outside = 1;
    h->lastPoint[0] = 1.0, h->lastPoint[1] = 0.0, h->lastPoint[2] = 0.0;
    Store(out, 1.0, 0.0, 0.0);
    h->hitTabFragment = -1;
    h->tabOwner = -1;
    h->tabGlue = -1;
    // Only a point inside both the span list's x range and the net's bounds box is searched.
    if (x >= h->netXRange[0] && x <= h->netXRange[1] && x >= left && x <= right && y >= top && y <= bottom)
        span_search(out, poly, caches, outside, h, x, y);
    // A point on a tab with no face claiming it is reported as found, on the tab and as the tab's
    // owner triangle, yet it stays outside with the default direction.
    if (!h->faceFound && h->hitTabFragment != -1) {
        h->faceFound = 1;
        h->onTab = 1;
        h->triangle = h->tabOwner;
        *outside = 1;
        Store(out, 1.0, 0.0, 0.0);
    }
    // On lune nets an outside direction is replaced through SubstituteSphereSegment_NiceD, using
    // the lune count, which also receives the outside flag.
    if (*outside && poly->luneFlag) {
        double d[3] = {out[0], out[1], out[2]};
        SubstituteSphereSegment_NiceD(d, outside, double(poly->luneCount), 0.0);
        Store(out, d[0], d[1], d[2]);
    }
    // A hit on a hidden triangle is undone last, after the lune step. Its direction in out and the
    // hint's lastPoint remain, but the point reads as outside and not found.
    if (h->faceFound && !h->onTab && h->triangle >= 0 && poly->netTriangle[h->triangle].hidden) {
        *outside = 1;
        h->faceFound = 0;
        h->triangle = -1;
    }
}

void DoPolyhedralTransformCore(const polyhedron* poly, int64_t t, void* caches, float out[3], uint8_t* outside,
                               renderhinttype* h, double b0, double b1, double b2, float x, float y) {
    // lastPoint defaults to (1, 0, 0); only the unwarped path overwrites it.
    h->lastPoint[0] = 1.0, h->lastPoint[1] = 0.0, h->lastPoint[2] = 0.0;
    double P[3] = {1.0, 0.0, 0.0};
    if (poly->warpSwitch != 1) {
        // A fancy triangle is placed by the curved patch from the net position rather than from
        // the weights; a point the patch cannot reach is outside.
        if (poly->netTriangle[t].fancy) {
            if (!Get3DPointFancily(t, P, poly, x, y)) {
                *outside = 1;
                Store(out, 1.0, 0.0, 0.0);
                return;
            }
        } else {
            FacePoint(poly, t, P, b0, b1, b2);
        }
        h->lastPoint[0] = P[0], h->lastPoint[1] = P[1], h->lastPoint[2] = P[2];
    } else {
        RunWarp(poly, t, caches, P, outside, h, b0, b1, b2, x, y);
    }
    // The scissor marks are measured from the point on the solid.
    h->scissorInputs[0] = P[0], h->scissorInputs[1] = P[1], h->scissorInputs[2] = P[2];
    // coordinateKind 1 treats P as a point on the solid and normalises it, first shifting it by
    // the solid's centre when the hint's kind is 3. A zero or non-finite length gives (0, 0, 1).
    if (poly->coordinateKind == 1) {
        if (h->kind == 3) {
            P[0] -= poly->centre.x;
            P[1] -= poly->centre.y;
            P[2] -= poly->centre.z;
        }
        const double m = std::sqrt(P[0] * P[0] + P[1] * P[1] + P[2] * P[2]);
        if (m > 0.0 && std::isfinite(m)) Store(out, P[0] / m, P[1] / m, P[2] / m);
        else Store(out, 0.0, 0.0, 1.0);
    } else {
        // Any other coordinateKind reads P as a rectangular map position: P[1] from 0 to 1 runs
        // latitude from +90 to -90 degrees, and P[0] is longitude in turns, offset by a quarter.
        // Example: P = (0, 0.5) gives phi 0, lambda about pi/2 and the direction (0, 0, 1).
        const double sinPhi = std::sin(-kShortPi * (P[1] - 0.5));
        // Latitude stays within plus or minus 90 degrees, so its cosine is never negative; the max
        // guards against sin phi rounding past 1.
        const double cosPhi = std::sqrt(std::max(0.0, 1.0 - sinPhi * sinPhi));
        const double lambda = 2.0 * kShortPi * (P[0] + 0.25);
        Store(out, std::cos(lambda) * cosPhi, sinPhi, std::sin(lambda) * cosPhi);
    }
}

// Turns p in place. Shapes that take the secondary warp get the box turn; otherwise, only with
// warp switch 1, zigzag and monozag codes get the turn of TurnOfCubeWarp and the splat codes get
// TurnCubeCornerToPole. Every other case leaves p unchanged.
void TurnSolidToItsPicture(const polyhedron* poly, double p[3]) {
    if (!poly) return;
    if (ShapecodeTakesSecondaryWarp(poly->shapeCode)) {
        TurnBoxToTheSphereOfItsSheets(p);
        return;
    }
    if (poly->warpSwitch != 1) return;
    switch (poly->warpCode) {
        case kWarpZigzag: case kWarpTrizag: case kWarpMonozag: case kWarpMonozagTurned:
            TurnOfCubeWarp(poly->warpCode, p);
            break;
        case kWarpSplattest: case kWarpPentasplat: TurnCubeCornerToPole(p); break;
        default: break;
    }
}

// Writes at most one tag, the one RunWarp passes to Cache for the same code, and returns the count
// written. It returns 0 when the warp switch is off or when the code's warp takes no cache, as
// with the Octreleaux and Reuleaux-tetrahedron warps.
int64_t CacheTagsOfWarp(const polyhedron* poly, int64_t tags[4]) {
    if (!poly || poly->warpSwitch != 1) return 0;
    int64_t tag = kCacheTagNone;
    switch (poly->warpCode) {
        case kWarpPentalene: case kWarpFivestar: case kWarpPentagon: case kWarpPentagons: case kWarpFivestarTiling:
            tag = kCacheTagDecant;
            break;
        case kWarpNaphthalene: case kWarpPhenalene: case kWarpPhenylCross: case kWarpAnthracene: case kWarpSixstar:
        case kWarpHexagon: case kWarpAstercurve: case kWarpPointy:
            tag = kCacheTagDodecant;
            break;
        case kWarpAdamsDiamonds: tag = kCacheTagNuOctant; break;
        case kWarpThreestar: case kWarpTriangle: case kWarpBipolarRhombus: case kWarpRhombus:
            tag = kCacheTagSextant;
            break;
        case kWarpShark: case kWarpSunburst: tag = kCacheTagIcoface; break;
        case kWarpConformalDodecahedron: tag = kCacheTagDodecDecant; break;
        case kWarpShard: case kWarpConformalOctahedron: tag = kCacheTagOctaface; break;
        case kWarpXaraxTetrahedron: case kWarpConformalTetrahedron: case kWarpRectangularTetrahedron:
            tag = kCacheTagTetfaceSextant;
            break;
        case kWarpReuleaux1: case kWarpReuleaux2: tag = kCacheTagReuleauxCircle; break;
        case kWarpReuleaux8: tag = kCacheTagReuleauxOctoface; break;
        case kWarpShuriken: case kWarpShuriken64: case kWarpCross: case kWarpCross65: case kWarpZigzag:
        case kWarpTrizag: case kWarpMonozag: case kWarpMonozagTurned: case kWarpSplattest: case kWarpPentasplat:
        case kWarpWaffle: case kWarpTrident:
            tag = kCacheTagSphereCube;
            break;
        default: return 0;
    }
    tags[0] = tag;
    return 1;
}

// ------------------------------------------------------------- the curved path

bool Get3DPointFancily(int64_t t, double out[3], const polyhedron* poly, double x, double y) {
    // Net data that is not a twisted triangle (three net corners plus a twisted apex on a 3D face
    // with a reference vertex) returns true with the default (1, 0, 0). False is kept for a point
    // the patch cannot reach.
    out[0] = 1.0, out[1] = 0.0, out[2] = 0.0;
    const PolyNetTriangle& tri = poly->netTriangle[t];
    const int64_t f = tri.netFace;
    if (f < 0 || f >= poly->netFaceCount) return true;
    const PolyNetFace& nf = poly->netFace[f];
    const int64_t F = nf.face3D;
    if (nf.count != 3 || nf.twistedApex < 0 || F < 0 || F >= poly->faceCount3D) return true;
    const PolyFace3D& face = poly->face3D[F];
    if (face.count < 3 || face.referenceVertex < 0 || face.referenceVertex >= poly->vertexCount3D) return true;
    double p[4][2];
    // The patch is the quadrilateral of the net face's three corners and its twisted apex, with
    // p[3] as the apex.
    for (int k = 0; k < 4; ++k) {
        const int64_t v = k < 3 ? nf.vertex[k] : nf.twistedApex;
        p[k][0] = poly->coords2D[v][0];
        p[k][1] = poly->coords2D[v][1];
    }
    auto c = [](const double* a, const double* b) { return Cross2(a[0], a[1], b[0], b[1]); };
    auto sub = [](const double* a, const double* b, double* r) { r[0] = a[0] - b[0], r[1] = a[1] - b[1]; };
    double d10[2], d23[2], d21[2], d30[2], d03[2], d01[2];
    sub(p[1], p[0], d10);
    sub(p[2], p[3], d23);
    sub(p[2], p[1], d21);
    sub(p[3], p[0], d30);
    sub(p[0], p[3], d03);
    sub(p[0], p[1], d01);
    // These are the quadratic and linear coefficients of the inverse of the bilinear map from (s,
    // tt) on the unit square to the quad. E adds the query point's share through g, which is zero
    // for a parallelogram.
    const double A1 = c(d10, d23), B1 = c(p[0], p[2]) + c(p[1], p[3]) - 2.0 * c(p[0], p[3]);
    const double A2 = c(d21, d30), B2 = c(p[1], p[3]) - c(p[0], p[2]) + 2.0 * c(p[0], p[1]);
    const double P[2] = {x, y};
    const double g[2] = {p[0][0] - p[1][0] + p[2][0] - p[3][0], p[0][1] - p[1][1] + p[2][1] - p[3][1]};
    const double E = c(P, g);
    // s solves A1 s^2 + (B1 - E) s + C1 = 0 and t solves A2 t^2 + (B2 + E) t - C2 = 0;
    // a negative discriminant means the point is off the patch.
    const double C1 = c(p[0], p[3]) + c(P, d03), C2 = c(p[0], p[1]) + c(P, d01);
    double s, tt;
    // A1 is zero when p2 - p3 equals p1 - p0, as in a parallelogram, leaving a linear equation; a
    // zero linear term then means there is no solution.
    if (A1 == 0.0) {
        if (B1 - E == 0.0) return false;
        s = -C1 / (B1 - E);
    } else {
        const double disc = (B1 - E) * (B1 - E) - 4.0 * A1 * C1;
        if (disc < 0.0) return false;
        s = 0.5 / A1 * (E - B1 + std::sqrt(disc));
    }
    if (A2 == 0.0) {
        if (B2 + E == 0.0) return false;
        tt = C2 / (B2 + E);
    } else {
        const double disc = (B2 + E) * (B2 + E) + 4.0 * A2 * C2;
        if (disc < 0.0) return false;
        tt = 0.5 / A2 * (-E - B2 + std::sqrt(disc));
    }
    triplex Q[4];
    for (int k = 0; k < 3; ++k) {
        // The 3D corners follow the face's vertex ring starting at vertexOffset; the double modulo
        // keeps a negative offset in range. Example: offset -1 with four vertices gives index 3
        // for k = 0.
        const int64_t v = face.vertex[((k + nf.vertexOffset) % face.count + face.count) % face.count];
        Q[k] = poly->coords3D[v];
    }
    // The apex corner of the patch maps to the 3D face's reference vertex.
    Q[3] = poly->coords3D[face.referenceVertex];
    auto lerp = [](triplex a, triplex b, double u) { return Tadd(a, Tscale(Tsub(b, a), u)); };
    if (poly->blendKind == 0) {
        // A bilinear blend in 3D: s runs from Q0 to Q1 and from Q3 to Q2, and tt runs between
        // those two edges. The result is normalised and its x and y negated; a zero result becomes
        // (0, 0, 1) before the negation.
        triplex r = lerp(lerp(Q[0], Q[1], s), lerp(Q[3], Q[2], s), tt);
        r = Tnormalize(r);
        if (r.x == 0.0 && r.y == 0.0 && r.z == 0.0) r = {0.0, 0.0, 1.0};
        out[0] = -r.x, out[1] = -r.y, out[2] = r.z;
    } else if (poly->blendKind == 1) {
        double u[4], v[4];
        int quarter[4];
        bool first = false, last = false;
        for (int k = 0; k < 4; ++k) {
            const triplex n = Tnormalize(Q[k]);
            double q[3] = {n.x, n.y, n.z};
            SphericalToRectangularD(q, &u[k], &v[k]);
            // quarter is the quarter turn in which each corner's u lies, taken from the fractional
            // part of u.
            quarter[k] = int(4.0 * (u[k] - std::floor(u[k])));
            first |= quarter[k] == 0;
            last |= quarter[k] == 3;
        }
        // Corners in both the first and the last quarter straddle the wrap of u, so those in the
        // first quarter are moved up one turn before blending. Example: u of 0.05 and 0.95 become
        // 1.05 and 0.95 and blend to about 1.0 instead of 0.5.
        if (first && last)
            for (int k = 0; k < 4; ++k)
                if (quarter[k] == 0) u[k] += 1.0;
        auto mix = [&](const double* a) {
            const double e0 = a[0] + (a[1] - a[0]) * s, e1 = a[3] + (a[2] - a[3]) * s;
            return e0 + (e1 - e0) * tt;
        };
        // Back to a direction by the inverse of the corners' conversion, so
        // that each corner of the patch lands on its own vertex.
        const triplex r = RectangularToSphericalTUnitary(mix(u), mix(v));
        out[0] = -r.x, out[1] = -r.y, out[2] = r.z;
    } else {
        // Any other blendKind gives the fixed direction (-1, 0, 0).
        out[0] = -1.0, out[1] = 0.0, out[2] = 0.0;
    }
    return true;
}
