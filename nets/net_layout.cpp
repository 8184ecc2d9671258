/*
 * Lays out the fragments of a built net and fits the net into its target box. LayOutFragments
 * finds the fragment range from the vertex tags. It either hands packing-shape nets to
 * PackFragments, or spins the fragments, moves each to the origin, puts them side by side with
 * gaps and tab reach, and centres them vertically. It then stacks fixed fragments under others for
 * some shapes, aligns wedge pieces, and recomputes face bounding boxes. Every move goes through
 * MoveVertex, which keeps the double coords2D and the float netVertex copies in step; CramPoints
 * does the same by hand when it scales the net into the box.
 */
#include "nets/net_layout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "common/float_rounding.h"
#include "nets/edge_order.h"
#include "nets/net_packing.h"
#include "nets/net_queries.h"
#include "polyhedra/poly_store.h"
#include "polyhedra/polyhedron_params.h"
#include "polyhedra/shape_codes.h"
#include "polyhedra/spin_modes.h"
#include "records/output_modes.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kGap = 0.03;  // gap between fragments, a fraction of the wider

// Starts inverted, so empty() holds until a first point widens it.
struct Box {
    float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
    bool empty() const { return minX > maxX; }
};

// A net vertex's tag is its fragment number, and only used slots count.
bool InFragment(const polyhedron* poly, int64_t v, int64_t f) {
    return poly->netVertexUsed[v] && poly->netVertexTag[v] == f;
}

// Scans every vertex slot; a fragment with no used vertex gives an empty box.
Box FragmentBox(const polyhedron* poly, int64_t f) {
    Box b;
    for (int64_t v = 0; v < kMax2DVertices; ++v) {
        if (!InFragment(poly, v, f)) continue;
        const float x = float(poly->coords2D[v][0]), y = float(poly->coords2D[v][1]);
        b.minX = std::min(b.minX, x);
        b.maxX = std::max(b.maxX, x);
        b.minY = std::min(b.minY, y);
        b.maxY = std::max(b.maxY, y);
    }
    return b;
}

// How far a fragment's glue tabs can reach beyond its outline: the tab size
// times its longest face edge; 0 when the tabs are too small to be built.
double TabReach(const polyhedron* poly, int64_t f) {
    // Here fragments are found by face.fragment, not by vertex tag; for example, tab size 0.2 with
    // a longest edge of 3 gives a reach of 0.6.
    const double size = poly->net.secondArgument;
    // The negated test also returns 0 when the argument is NaN.
    if (!(poly->net.secondArgument >= 0.01f)) return 0;
    double longest = 0;
    for (int64_t n = 0; n < poly->netFaceCount && n < kMaxNetFaces; ++n) {
        const PolyNetFace& face = poly->netFace[n];
        if (face.fragment != f) continue;
        for (int64_t k = 0; k < face.count && k < kMaxFaceVertices; ++k) {
            const int64_t u = face.vertex[k], v = face.vertex[(k + 1) % face.count];
            if (u < 0 || v < 0 || u >= kMax2DVertices || v >= kMax2DVertices) continue;
            longest = std::max(longest, std::hypot(poly->coords2D[u][0] - poly->coords2D[v][0],
                                                   poly->coords2D[u][1] - poly->coords2D[v][1]));
        }
    }
    return size * longest;
}

// Any code that moves a vertex without this helper must update both copies itself.
void MoveVertex(polyhedron* poly, int64_t v, double x, double y) {
    poly->coords2D[v][0] = x;
    poly->coords2D[v][1] = y;
    poly->netVertex[v].x = float(x);
    poly->netVertex[v].y = float(y);
}

// Moves every used net vertex whose fragment passes the test.
template <typename Test>
void Offset(polyhedron* poly, double dx, double dy, Test test) {
    // The test gets the vertex's fragment tag, so a fragment with no used vertex is never moved.
    for (int64_t v = 0; v < kMax2DVertices; ++v)
        if (poly->netVertexUsed[v] && test(poly->netVertexTag[v]))
            MoveVertex(poly, v, poly->coords2D[v][0] + dx, poly->coords2D[v][1] + dy);
}

// The shapes whose fragments the side-by-side layout spins; each range is inclusive.
bool ShapeSpins(int64_t c) {
    return c == kShapeRhombicHexecontahedron || c == kShapeRhombicHexecontahedron2 ||
           (c >= kShapeSphericonFirst && c <= kShapeSphericonLast) || c == kShapeCurvyCube || c == kShapeBaseball ||
           (c >= kShapeTruchet2First && c <= kShapeTruchet2Last) || (c >= kShapeTruchet3First && c <= kShapeWaterman) ||
           ShapecodeIsACurvedOrigamiStandard(c);
}

}  // namespace

// Turns each vertex about the origin, not its fragment's centre, by its fragment's spinAngle.
// Placement is unharmed because LayOutFragments then moves each fragment's box corner back to the
// origin. Tags outside the signal rows are skipped.
void SpinAllFragments(polyhedron* poly) {
    for (int64_t v = 0; v < kMax2DVertices; ++v) {
        const int64_t f = poly->netVertexTag[v];
        if (!poly->netVertexUsed[v] || f < 0 || f >= kFragmentSignalRows) continue;
        const double a = poly->spinAngle[f], c = std::cos(a), s = std::sin(a);
        const double x = poly->coords2D[v][0], y = poly->coords2D[v][1];
        MoveVertex(poly, v, x * c - y * s, x * s + y * c);
    }
}

// A range ending at 19 and both no-spin modes leave the fragments as they are. Otherwise each
// fragment's angle comes from its measured convex hull: for example, upright turns a hull angle a
// to π/2, and the eighth turn ignores a.
void SpinFragmentsFelicitously(polyhedron* poly, int64_t first, int64_t last) {
    if (last == 19 || poly->spinMode == kSpinNone || poly->spinMode == kSpinNoneToo) return;
    for (int64_t f = std::max<int64_t>(first, 0); f <= last && f < kFragmentSignalRows; ++f) {
        CaliperResult r;
        BuildConvexHullOfFragmentAndMeasureIt(poly, f, &r);
        const double a = r.angle;
        double spin = 0;
        switch (poly->spinMode) {
            case kSpinUpright: spin = kPi / 2 - a; break;
            case kSpinToHighestPoint:
            case kSpinToFarthestPoint: spin = AngleForExtremumSpin(poly, f); break;
            case kSpinFlat: spin = -a; break;
            case kSpinDiagonal: spin = kPi / 4 - a; break;
            case kSpinEighthTurn: spin = kPi / 4; break;
            case kSpinUpsideDown: spin = kPi - a; break;
            default: spin = 0;
        }
        poly->spinAngle[f] = spin;
    }
    // These fixed overrides come after the loop, so they replace whatever the spin mode chose for
    // those fragments.
    if (poly->shapeCode == kShapeCurvyCube) poly->spinAngle[6] = -kPi / 2;
    if (poly->shapeCode == kShapeCubeFourCompound)
        for (int f : {1, 5, 6}) poly->spinAngle[f] += kPi;
    SpinAllFragments(poly);
}

// Moves fragment B and every higher-numbered one, so B's left edge meets the left of the union box
// of fragments alpha..A and its min y lies past that box's max y. For example, a union spanning y
// 0..10, B's min y 2 and no tabs give dy = 8 + 0.03·10 = 8.3, so B starts at 10.3. Returns dy, or
// 0 with nothing moved when either box is empty.
double Layout_PutBUnderAlphaThroughA(int64_t alpha, int64_t A, int64_t B, polyhedron* poly) {
    Box a;
    for (int64_t f = alpha; f <= A; ++f) {
        const Box b = FragmentBox(poly, f);
        if (b.empty()) continue;
        a.minX = std::min(a.minX, b.minX), a.maxX = std::max(a.maxX, b.maxX);
        a.minY = std::min(a.minY, b.minY), a.maxY = std::max(a.maxY, b.maxY);
    }
    const Box b = FragmentBox(poly, B);
    if (a.empty() || b.empty()) return 0;
    const double dx = double(a.minX) - b.minX;
    // Tabs reach beyond the outlines: the gap grows by the reach of both sides.
    double reach = 0;
    // The widest tab reach among the upper fragments, plus B's own, since both sides' tabs stick
    // into the gap.
    for (int64_t f = alpha; f <= A; ++f) reach = std::max(reach, TabReach(poly, f));
    reach += TabReach(poly, B);
    const double dy = (double(a.maxY) - b.minY) + kGap * std::fabs(double(a.maxY) - a.minY) + reach;
    Offset(poly, dx, dy, [B](int64_t f) { return f >= B; });
    return dy;
}

double Layout_PutBUnderA(int64_t A, int64_t B, polyhedron* poly) {
    return Layout_PutBUnderAlphaThroughA(A, A, B, poly);
}

// how 0 shifts later fragments in x and this fragment in y; how 1 shifts later fragments in both;
// any other value shifts later fragments in x only.
void Apply2DOffsetToSomeFrags(polyhedron* poly, double dx, double dy, int64_t fragment, int how) {
    if (how == 0) {
        Offset(poly, dx, 0, [fragment](int64_t f) { return f > fragment; });
        Offset(poly, 0, dy, [fragment](int64_t f) { return f == fragment; });
    } else if (how == 1) {
        Offset(poly, dx, dy, [fragment](int64_t f) { return f > fragment; });
    } else {
        Offset(poly, dx, 0, [fragment](int64_t f) { return f > fragment; });
    }
}

// Maps the fragment so that segment p3→p4 lands on p1→p2: scaled by k = |p1p2| / |p3p4|, turned by
// the bearing difference, and translated so p3 goes to p1. For example, p3p4 of length 2 and p1p2
// of length 4 give k = 2. A zero length keeps the scale at 1.
void AlignFragments(polyhedron* poly, int64_t p1, int64_t p2, int64_t p3, int64_t p4, int64_t fragment) {
    for (int64_t p : {p1, p2, p3, p4})
        if (p < 0 || p >= kMax2DVertices) return;  // a missing vertex: no alignment
    auto at = [poly](int64_t v, int i) { return poly->coords2D[v][i]; };
    const float l12 = float(std::hypot(at(p1, 0) - at(p2, 0), at(p1, 1) - at(p2, 1)));
    const float l34 = float(std::hypot(at(p3, 0) - at(p4, 0), at(p3, 1) - at(p4, 1)));
    const double k = (l12 == 0 || l34 == 0) ? 1.0 : double(l12) / l34;
    // Bearings run clockwise from +y: their difference is the counter-clockwise turn.
    const double r = double(BearingOf2DVector(at(p3, 0) - at(p4, 0), at(p3, 1) - at(p4, 1))) -
                     double(BearingOf2DVector(at(p1, 0) - at(p2, 0), at(p1, 1) - at(p2, 1)));
    // The anchors are read before the loop because p1 or p3 may lie in the fragment and move.
    const double ax = RoundedToFloat(at(p1, 0)), ay = RoundedToFloat(at(p1, 1));
    const double bx = RoundedToFloat(at(p3, 0)), by = RoundedToFloat(at(p3, 1));
    const double c = std::cos(r), s = std::sin(r);
    for (int64_t v = 0; v < kMax2DVertices; ++v) {
        if (!InFragment(poly, v, fragment)) continue;
        const double x = k * (poly->coords2D[v][0] - bx), y = k * (poly->coords2D[v][1] - by);
        MoveVertex(poly, v, ax + x * c - y * s, ay + x * s + y * c);
    }
}

namespace {

// The net vertex of the fragment showing wedge entry k, -1 none.
int64_t WedgeAt(const polyhedron* poly, int64_t k, int64_t fragment) {
    if (k < 0 || k >= kWedgeEntries || poly->wedgeVertex[k] < 0) return -1;
    return Vert_Index_3D_to_2D_Looking_Only_in_a_particular_2D_fragment(poly, poly->wedgeVertex[k], fragment);
}

// The net vertex showing wedge entry k on a face whose face tag is `sheet`:
// the two sheets of a two-sided square are found by their tags, in one
// fragment or in two; -1 when none shows it.
int64_t SheetVertex(const polyhedron* poly, int64_t k, int64_t sheet) {
    // Searches every net face whatever its fragment; the first match in net face order wins.
    if (k < 0 || k >= kWedgeEntries || poly->wedgeVertex[k] < 0) return -1;
    for (int64_t n = 0; n < poly->netFaceCount && n < kMaxNetFaces; ++n) {
        const int64_t S = poly->netFace[n].face3D;
        if (S < 0 || S >= poly->faceCount3D || poly->face3D[S].faceTag != sheet) continue;
        for (int64_t c = 0; c < poly->netFace[n].count; ++c) {
            const int64_t v = poly->netFace[n].vertex[c];
            if (Vert_Index_2D_to_3D(poly, v) == poly->wedgeVertex[k]) return v;
        }
    }
    return -1;
}

// A new net vertex midway between a and b, carrying b's solid vertex and
// fragment; -1 when either is missing.
int64_t Mid(polyhedron* poly, int64_t a, int64_t b) {
    // Each successful call adds a new net vertex slot and copies b's used flag.
    if (a < 0 || b < 0 || a >= kMax2DVertices || b >= kMax2DVertices) return -1;
    const PolyNetPoint m{(poly->coords2D[a][0] + poly->coords2D[b][0]) / 2,
                         (poly->coords2D[a][1] + poly->coords2D[b][1]) / 2, poly->netVertexSolid[b],
                         poly->netVertexTag[b]};
    const int64_t v = AddNew2DVertToPolyhedron(poly, &m);
    if (v >= 0) poly->netVertexUsed[v] = poly->netVertexUsed[b];
    return v;
}

// The net edge of the fragment that shows the solid edge from a to b: its
// two net vertices, or -1s when no net face of the fragment has that edge.
std::pair<int64_t, int64_t> NetEdgeShowing(const polyhedron* poly, int64_t a, int64_t b, int64_t fragment) {
    // The pair comes back ordered so its first vertex shows a, whatever way the face runs.
    for (int64_t n = 0; n < poly->netFaceCount && n < kMaxNetFaces; ++n) {
        const PolyNetFace& face = poly->netFace[n];
        if (face.fragment != fragment) continue;
        const int64_t count = std::clamp<int64_t>(face.count, 0, kMaxFaceVertices);
        for (int64_t c = 0; c < count; ++c) {
            const int64_t v = face.vertex[c], w = face.vertex[(c + 1) % count];
            const int64_t sv = Vert_Index_2D_to_3D(poly, v), sw = Vert_Index_2D_to_3D(poly, w);
            if (sv == a && sw == b) return {v, w};
            if (sv == b && sw == a) return {w, v};
        }
    }
    return {-1, -1};
}

// The pieces of a tattoo ball (its caps and wedges) meet on the meridian
// of the turning points, each seam the chord between two neighbouring turns
// (or a turn and a pole), an edge of both pieces: laid edge to edge along
// it, in order from the north pole, each piece is moved onto the one before
// so that the seam's ends meet.
void AlignWedges(polyhedron* poly) {
    const int64_t code = poly->shapeCode;
    if (poly->wedgeVertex[0] < 0) return;
    if (code == kShapeTattooBall3 || code == kShapeTattooBall5 || code == kShapeTattooBall5Twin) {
        // The turns in order: the north pole and the first turn, then each
        // wedge's ends (two turns apart), then the last turn and the south pole.
        std::map<int64_t, int64_t> turns;  // order along the meridian -> solid vertex
        // A map is used, so a later write to a position replaces an earlier one.
        const int64_t halfTurns = code == kShapeTattooBall3 ? 3 : 5;
        turns[0] = poly->wedgeVertex[0];
        turns[1] = poly->wedgeVertex[1];
        turns[halfTurns - 1] = poly->wedgeVertex[2 * halfTurns];
        turns[halfTurns] = poly->wedgeVertex[2 * halfTurns + 1];
        int64_t slot = 2;
        for (int64_t parity = 0; parity < 2; ++parity)
            for (int64_t h = parity; h <= halfTurns - 2; h += 2, slot += 2) {
                turns[h] = poly->wedgeVertex[slot];
                turns[h + 2] = poly->wedgeVertex[slot + 1];
            }
        std::set<int64_t> placed;
        for (int64_t j = 0; j < halfTurns; ++j) {
            const int64_t a = turns[j], b = turns[j + 1];
            // The piece laid so far and the next that shares the seam.
            int64_t at = -1, next = -1;
            std::pair<int64_t, int64_t> onAt{-1, -1}, onNext{-1, -1};
            // The first seam takes the first fragment showing it as anchor. Later seams anchor on
            // a fragment already placed, the last such one found, and move the first unplaced
            // fragment that shows the seam.
            for (int64_t f = 1; f <= poly->fragmentCount && f <= kMaxFragments; ++f) {
                const std::pair<int64_t, int64_t> e = NetEdgeShowing(poly, a, b, f);
                if (e.first < 0) continue;
                const bool first = j == 0 && at < 0;
                if (placed.count(f) || first) {
                    at = f;
                    onAt = e;
                } else if (next < 0) {
                    next = f;
                    onNext = e;
                }
            }
            if (at < 0 || next < 0) continue;
            placed.insert(at);
            // The moved piece's net vertex for a lands on the anchor's, and b's on b's.
            AlignFragments(poly, onAt.first, onAt.second, onNext.first, onNext.second, next);
            placed.insert(next);
        }
    }
    // For the two-sheet squares, wedge entries 0 to 2 are looked up on faces tagged 1, and the
    // rest on faces tagged 2.
    if (code == kShapeOrigamiSquare2 || code == kShapeOrigamiSquare2Twin || code == kShapeOrigamiSquircle2 ||
        code == kShapeOrigamiSquircle2Twin)
        for (int64_t k = 0; k < kWedgeNetVertexSlots; ++k) poly->wedgeNetVertex[k] = SheetVertex(poly, k, k < 3 ? 1 : 2);
}

}  // namespace

// Fragment fb's half-edge from e to its midpoint is laid over fa's half from the midpoint of c,d
// to d. The Mid calls add vertices even when a missing point later stops AlignFragments.
void JoinWedges(polyhedron* poly, int64_t i, int64_t j, int64_t fa, int64_t fb) {
    if (!poly || !poly->coords2D) return;
    const int64_t c = WedgeAt(poly, i, fa), d = WedgeAt(poly, i + 1, fa);
    const int64_t e = WedgeAt(poly, j, fb), g = WedgeAt(poly, j + 1, fb);
    AlignFragments(poly, Mid(poly, c, d), d, e, Mid(poly, e, g), fb);
}

// Fragment fb's whole edge j,j+1 is laid on the second half of fa's edge, so AlignFragments scales
// fb by about one half.
void JoinLastWedgeToLastCap(polyhedron* poly, int64_t i, int64_t j, int64_t fa, int64_t fb) {
    if (!poly || !poly->coords2D) return;
    const int64_t a = WedgeAt(poly, i, fa), b = WedgeAt(poly, i + 1, fa);
    AlignFragments(poly, Mid(poly, a, b), b, WedgeAt(poly, j, fb), WedgeAt(poly, j + 1, fb), fb);
}

void LayOutFragments(polyhedron* poly, PackingMemo* memo) {
    if (!poly || !poly->coords2D) return;
    int64_t F0 = -1, F1 = -1;
    for (int64_t v = 0; v < kMax2DVertices; ++v) {
        if (!poly->netVertexUsed[v]) continue;
        const int64_t f = poly->netVertexTag[v];
        if (F0 < 0 || f < F0) F0 = f;
        if (f > F1) F1 = f;
    }
    if (F0 < 0) return;
    // Tags above kMaxFragments are left out of the layout.
    F1 = std::min<int64_t>(F1, kMaxFragments);
    if (ShapePacksItsFragments(poly->shapeCode)) {
        std::vector<double> reach(size_t(F1 + 1), 0.0);
        for (int64_t f = F0; f <= F1; ++f) reach[size_t(f)] = TabReach(poly, f);
        // A successful pack replaces the rest of this layout: no spin, stacking or wedge alignment
        // follows.
        if (PackFragments(poly, F0, F1, reach.data(), nullptr, memo)) {
            for (int64_t f = 0; f < poly->netFaceCount; ++f) FindBoundingBoxOfFace2D(poly, f);
            return;
        }
    }
    if (ShapeSpins(poly->shapeCode)) SpinFragmentsFelicitously(poly, F0, F1);
    // Each fragment's box corner is moved to the origin, so its maxX is its width.
    for (int64_t f = F0; f <= F1; ++f) {
        const Box b = FragmentBox(poly, f);
        if (!b.empty()) Offset(poly, -double(b.minX), -double(b.minY), [f](int64_t g) { return g == f; });
    }
    // The boxes stay valid through the x shifts below, which move whole fragments without changing
    // their sizes.
    std::vector<Box> box(size_t(F1 - F0 + 2));
    float H = 0;
    for (int64_t f = F0; f <= F1; ++f) {
        box[size_t(f - F0)] = FragmentBox(poly, f);
        if (!box[size_t(f - F0)].empty()) H = std::max(H, std::fabs(box[size_t(f - F0)].maxY - box[size_t(f - F0)].minY));
    }
    // Offsets add up: moving every later fragment by s places fragment k at the sum of the s of
    // all fragments before it. For example, widths 10 then 4 give s = 10 + 0.03·10 = 10.3 plus
    // both tab reaches. The last fragment's s moves nothing.
    for (int64_t f = F0; f <= F1; ++f) {
        const Box& b = box[size_t(f - F0)];
        if (b.empty()) continue;
        const double w = b.maxX;
        double s = w * (1 + kGap);
        if (f < F1) {
            const Box& next = box[size_t(f + 1 - F0)];
            s = w + kGap * std::max(w, next.empty() ? 0.0 : double(next.maxX));
        }
        if (f < F1) s += TabReach(poly, f) + TabReach(poly, f + 1);
        const float h = std::fabs(b.maxY - b.minY);
        Offset(poly, s, 0, [f](int64_t g) { return g > f; });
        // Centres each fragment in the tallest height H.
        Offset(poly, 0, double(float((H - h) / 2)), [f](int64_t g) { return g == f; });
    }
    // Fragment numbers are fixed per shape. The lower row is stacked first: moving 5 under 1 then
    // carries 9 along, since higher fragments follow B.
    switch (poly->shapeCode) {
        case kShapeOrigamiDodecahedron: Layout_PutBUnderA(1, 7, poly); break;
        case kShapeStellation3:
        case kShapeStellation4:
            Layout_PutBUnderA(5, 9, poly);
            Layout_PutBUnderA(1, 5, poly);
            break;
        case kShapeStellation5:
            Layout_PutBUnderA(11, 16, poly);
            Layout_PutBUnderA(6, 11, poly);
            Layout_PutBUnderA(1, 6, poly);
            break;
        case kShapeRhombicHexecontahedron: Layout_PutBUnderAlphaThroughA(1, 5, 6, poly); break;
        case kShapeRhombicHexecontahedron2: Layout_PutBUnderAlphaThroughA(1, 6, 7, poly); break;
        case kShapeOrigamiIcosahedron:
            Layout_PutBUnderA(8, 15, poly);
            Layout_PutBUnderA(1, 8, poly);
            break;
        case kShapeOrigamiOctahedron: Layout_PutBUnderA(1, 5, poly); break;
        case kShapeOrigamiCube:
        case kShapeOrigamiSquircleCube: Layout_PutBUnderA(1, 4, poly); break;
        default: break;
    }
    // Wedges are aligned after the stacking and before the face boxes are recomputed, so the boxes
    // see the final positions.
    AlignWedges(poly);
    for (int64_t f = 0; f < poly->netFaceCount; ++f) FindBoundingBoxOfFace2D(poly, f);
}

// The x range is kept; the y range is scaled by firstArgument when it is positive. For example, y
// 0..2 with 1.5 becomes 0..3.
void NetTargetBox(const polyhedron* poly, double box[4]) {
    const double height = poly->net.firstArgument > 0.0f ? double(poly->net.firstArgument) : 1.0;
    box[0] = poly->net.box[0];
    box[1] = poly->net.box[1];
    box[2] = poly->net.box[2] * height;
    box[3] = poly->net.box[3] * height;
}

bool FitNetPoints(const polyhedron* poly, const double (*points)[2], int64_t count, float angle, NetFit* fit) {
    // Turned as the set-up turns a net: cosine and sine of the float angle.
    const double c = std::cos(angle), s = std::sin(angle);
    double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
    for (int64_t i = 0; i < count; ++i) {
        // An angle of 0 skips the rotation, so unrotated points keep their exact values.
        const double x = angle != 0.0f ? c * points[i][0] - s * points[i][1] : points[i][0];
        const double y = angle != 0.0f ? s * points[i][0] + c * points[i][1] : points[i][1];
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    double box[4];
    NetTargetBox(poly, box);
    const double w = maxX - minX, h = maxY - minY;
    // A net that is a point (or has none) cannot be fitted.
    if (!(w > 0.0) && !(h > 0.0)) return false;
    // The cross output modes get no frame border.
    const bool cubeCross = poly->outputMode == kModeHorizontalCross || poly->outputMode == kModeVerticalCross;
    const double border = cubeCross ? 0.0 : NetFrameBorder(w, h);
    // The smaller of the two fits wins, with the border on both sides. For example, w 4, h 2, no
    // border and an 8 by 8 box give min(2, 4) = 2.
    fit->scale = std::min((box[1] - box[0]) / (w + 2.0 * border), (box[3] - box[2]) / (h + 2.0 * border));
    fit->fromX = 0.5 * (minX + maxX);
    fit->fromY = 0.5 * (minY + maxY);
    fit->toX = 0.5 * (box[0] + box[1]);
    fit->toY = 0.5 * (box[2] + box[3]);
    // A scale that is not finite or not positive reports failure, and the caller then moves
    // nothing.
    return std::isfinite(fit->scale) && fit->scale > 0.0;
}

void CramPoints(polyhedron* poly) {
    if (!poly || !poly->coords2D) return;
    // Reset first, so a fit that fails leaves the scale at 1.
    poly->net.scale = 1.0f;
    std::vector<int64_t> used;
    for (int64_t v = 0; v < kMax2DVertices; ++v)
        if (poly->netVertexUsed[v]) used.push_back(v);
    std::vector<double> buf(2 * used.size());
    // Views the flat buffer as the x,y pairs that FitNetPoints takes.
    auto* points = reinterpret_cast<double(*)[2]>(buf.data());
    for (size_t i = 0; i < used.size(); ++i) points[i][0] = poly->coords2D[used[i]][0], points[i][1] = poly->coords2D[used[i]][1];
    NetFit fit;
    if (!FitNetPoints(poly, points, int64_t(used.size()), 0.0f, &fit)) return;
    for (int64_t v : used) {
        // Each point is scaled about the net's centre, which lands on the box centre.
        poly->coords2D[v][0] = fit.toX + (poly->coords2D[v][0] - fit.fromX) * fit.scale;
        poly->coords2D[v][1] = fit.toY + (poly->coords2D[v][1] - fit.fromY) * fit.scale;
        poly->netVertex[v].x = float(poly->coords2D[v][0]);
        poly->netVertex[v].y = float(poly->coords2D[v][1]);
    }
    poly->net.scale = float(fit.scale);
    for (int64_t f = 0; f < poly->netFaceCount && f < kMaxNetFaces; ++f) FindBoundingBoxOfFace2D(poly, f);
    // Every point moved, so the index of net vertex positions is rebuilt.
    Rebuild2DVertexIndex(poly);
}
