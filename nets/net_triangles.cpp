/*
 * Splits each polygonal net face of a polyhedron's 2D net into triangles by ear clipping and fills
 * the net-triangle table. Each triangle carries its face's data, outline and tab flags, and the 3D
 * neighbour its tab is glued under. EarClip reads corners through NetCorner and labels them in a
 * temp2Dface. It takes each ear from indexOfAConvexVertIdeallyWithConcaveNeighborInTempface and
 * appends it through Emit and MakeNetTriangle, which calls AddGlueUnderInfo for each edge.
 * netTriangleCount is the shared append cursor, and status records a full table or a bad vertex
 * index.
 */
#include "nets/net_triangles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "polyhedra/poly_queries.h"
#include "polyhedra/poly_storage.h"

namespace {

// Marks a triangle edge whose net-face corner could not be mapped to a corner of the 3D face.
constexpr uint16_t kNoCorner = 65535;

// Corners are copied out so that clipping can drop them, while index keeps the number
// MakeNetTriangle needs.
struct Corner {
    double x, y;
    int64_t index;  // corner number in the net face
};

// A bad vertex index or missing coordinates sets status and yields a corner at the origin, so
// clipping still runs but on wrong geometry.
Corner NetCorner(polyhedron* poly, int64_t face, int64_t k) {
    const int64_t v = poly->netFace[face].vertex[k];
    if (v < 0 || v >= kMax2DVertices || !poly->coords2D) {
        poly->status = kPolyStatusVertexIndexOutOfRange;
        return {0, 0, k};
    }
    return {poly->coords2D[v][0], poly->coords2D[v][1], k};
}

// Twice the signed area of triangle abc, positive when a→b→c turns counterclockwise with y up.
double Cross(const Corner& a, const Corner& b, const Corner& c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// 1 collinear, 2 convex, 3 reflex, for a face of orientation `sign`.
int Label(const Corner* c, int n, int i, double sign, double tolerance) {
    // Multiplying by the face's orientation sign makes convex corners positive for both clockwise
    // and counterclockwise faces.
    const double turn = sign * Cross(c[(i + n - 1) % n], c[i], c[(i + 1) % n]);
    if (turn > tolerance) return 2;
    if (turn < -tolerance) return 3;
    return 1;
}

// Whether no other corner lies in the ear at i or on its border.
bool EarIsEmpty(const Corner* c, int n, int i, double sign, double tolerance) {
    const Corner& a = c[(i + n - 1) % n];
    const Corner& b = c[i];
    const Corner& d = c[(i + 1) % n];
    for (int j = 0; j < n; ++j) {
        // The ear's own three corners are skipped by position in the ring.
        if (j == i || j == (i + 1) % n || j == (i + n - 1) % n) continue;
        const Corner& p = c[j];
        auto same = [&](const Corner& q) { return p.x == q.x && p.y == q.y; };
        // Corners lying exactly on one of the ear's corners are also skipped, so a face that
        // touches itself at a point can still be clipped there.
        if (same(a) || same(b) || same(d)) continue;
        // The comparisons include the border within tolerance, so a corner on an ear edge also
        // blocks that ear.
        if (sign * Cross(a, b, p) >= -tolerance && sign * Cross(b, d, p) >= -tolerance &&
            sign * Cross(d, a, p) >= -tolerance)
            return false;
    }
    return true;
}

void Emit(polyhedron* poly, int64_t face, int64_t a, int64_t b, int64_t c) {
    // When the table is full the triangle is dropped, and EarClip's count leaves it out.
    if (poly->netTriangleCount >= kMaxNetTriangles) {
        poly->status = kPolyStatusNetTrianglesExhausted;
        return;
    }
    // A warped net's triangles carry the cell their map reads: the face's.
    const uint16_t tag = poly->warpSwitch == 1 ? uint16_t(poly->netFace[face].face3D) : 0;
    MakeNetTriangle(poly->netTriangleCount, poly, face, a, b, c, tag);
    ++poly->netTriangleCount;
}

}  // namespace

// Shoelace sum, positive for counterclockwise faces. For the unit square (0,0),(1,0),(1,1),(0,1)
// the terms are 0+1+1+0, giving 2. Edges with an out-of-range vertex add nothing.
double NetFaceDoubledArea(const polyhedron* poly, int64_t face) {
    if (!poly || face < 0 || face >= kMaxNetFaces || !poly->coords2D) return 0;
    const PolyNetFace& f = poly->netFace[face];
    double area = 0;
    for (int64_t k = 0; k < f.count && k < kMaxFaceVertices; ++k) {
        const int64_t u = f.vertex[k], v = f.vertex[(k + 1) % f.count];
        if (u < 0 || v < 0 || u >= kMax2DVertices || v >= kMax2DVertices) continue;
        area += poly->coords2D[u][0] * poly->coords2D[v][1] - poly->coords2D[v][0] * poly->coords2D[u][1];
    }
    return area;
}

void EarClip(int64_t face, polyhedron* poly) {
    if (!poly || face < 0 || face >= kMaxNetFaces) return;
    PolyNetFace& nf = poly->netFace[face];
    // These are set before any checks, so a face that is skipped still reads as an empty run
    // starting at the current cursor.
    nf.firstTriangle = poly->netTriangleCount;
    nf.triangleCount = 0;
    const int64_t count = nf.count;
    if (count < 3 || count > kMaxFaceVertices) return;
    Corner c[kMaxFaceVertices];
    int n = int(count);
    double scale = 0;
    for (int k = 0; k < n; ++k) {
        c[k] = NetCorner(poly, face, k);
        // Scale is the largest absolute coordinate. It sets the tolerance, e.g. scale 10 gives
        // 1e-10.
        scale = std::fmax(scale, std::fmax(std::fabs(c[k].x), std::fabs(c[k].y)));
    }
    const int64_t before = poly->netTriangleCount;
    if (n == 3) {
        Emit(poly, face, 0, 1, 2);
    } else {
        double area = 0;
        for (int k = 0; k < n; ++k) area += c[k].x * c[(k + 1) % n].y - c[(k + 1) % n].x * c[k].y;
        // The face's own winding fixes which turns are convex, so clockwise nets clip the same
        // way.
        const double sign = area >= 0 ? 1.0 : -1.0;
        // Turns smaller than this (relative to the face's size) count as straight.
        const double tolerance = 1e-12 * (scale * scale + 1e-300);
        // The ear is chosen over the corners' labels: 3 reflex, 2 a convex
        // corner whose ear holds no other corner (only such an ear may be
        // cut), 1 any other corner.
        temp2Dface temp{};
        temp.count = n;
        // Labels are recomputed every pass, because removing an ear changes its neighbours' turns
        // and which ears are empty.
        while (n > 3) {
            for (int i = 0; i < n; ++i) {
                const int label = Label(c, n, i, sign, tolerance);
                temp.label[i] = label == 2 && !EarIsEmpty(c, n, i, sign, tolerance) ? 1 : label;
            }
            // For the unit square no corner is reflex, so the last convex corner, 3, is picked
            // first and emits (2,3,0). The last three corners then give (0,1,2).
            const int64_t ear = indexOfAConvexVertIdeallyWithConcaveNeighborInTempface(&temp);
            // With no clippable ear left, the remaining polygon stays untriangulated and the face
            // gets fewer triangles.
            if (ear < 0) break;
            Emit(poly, face, c[(ear + n - 1) % n].index, c[ear].index, c[(ear + 1) % n].index);
            // The shift keeps c aligned with the temp labels that DeleteVertexFromTempface shifts
            // in the same way.
            for (int64_t j = ear; j + 1 < n; ++j) c[j] = c[j + 1];
            DeleteVertexFromTempface(ear, &temp);
            --n;
        }
        if (n == 3) Emit(poly, face, c[0].index, c[1].index, c[2].index);
    }
    // The count excludes triangles that Emit dropped, so firstTriangle..+triangleCount covers only
    // what was stored.
    nf.triangleCount = poly->netTriangleCount - before;
}

// Neighbours wrap around the ring. An out-of-range index or an empty face gives false.
bool eitherNeighborOfTempfaceVertIsConcave(const temp2Dface* temp, int64_t i) {
    const int64_t n = temp->count;
    if (n <= 0 || i < 0 || i >= n) return false;
    return temp->label[(i + n - 1) % n] == 3 || temp->label[(i + 1) % n] == 3;
}

// Returns the first convex corner next to a reflex one. Failing that it returns the last convex
// corner, or -1 if none is convex.
int64_t indexOfAConvexVertIdeallyWithConcaveNeighborInTempface(const temp2Dface* temp) {
    int64_t last = -1;
    for (int64_t i = 0; i < temp->count && i < kMaxFaceVertices; ++i) {
        if (temp->label[i] != 2) continue;
        if (eitherNeighborOfTempfaceVertIsConcave(temp, i)) return i;
        last = i;
    }
    return last;
}

void DeleteVertexFromTempface(int64_t i, temp2Dface* temp) {
    if (i < 0 || i >= temp->count) return;
    for (int64_t j = i; j + 1 < temp->count; ++j) {
        temp->vertex[j] = temp->vertex[j + 1];
        temp->label[j] = temp->label[j + 1];
    }
    --temp->count;
}

// The index is checked against the table size, not against count.
triplex grab_coordinatesOfTempface(const temp2Dface* temp, int64_t i) {
    if (i < 0 || i >= kMaxFaceVertices) return triplex{0, 0, 0};
    return triplex{temp->vertex[i].x, temp->vertex[i].y, 0};
}

void printTempfaceInMathematicaForm(const temp2Dface* temp) {
    std::printf("Graphics[Line[{");
    // Runs to i == count so that the first vertex repeats and the printed Graphics[Line[...]]
    // closes. An empty face prints an empty list.
    for (int64_t i = 0; i <= temp->count && temp->count > 0; ++i) {
        const TempVertex& v = temp->vertex[i % temp->count];
        std::printf(i ? ", {%.9g, %.9g}" : "{%.9g, %.9g}", v.x, v.y);
    }
    std::printf("}]]\n");
}

void AddGlueUnderInfo(int64_t edge, int64_t faceCorner, polyhedron* poly, int64_t face, int64_t triangle) {
    if (!poly || edge < 0 || edge > 2 || face < 0 || face >= kMaxNetFaces || triangle < 0 ||
        triangle >= kMaxNetTriangles)
        return;
    const PolyNetFace& nf = poly->netFace[face];
    PolyNetTriangle& t = poly->netTriangle[triangle];
    t.faceCorner[edge] = uint16_t(faceCorner);
    t.solidCorner[edge] = kNoCorner;
    t.glueUnder[edge] = -1;
    const int64_t F = nf.face3D;
    if (F < 0 || F >= poly->faceCount3D || F >= kMax3DFaces) return;
    const PolyFace3D& f3 = poly->face3D[F];
    if (f3.count < 1 || f3.count > kMaxFaceVertices) return;
    // The double modulo keeps the result non-negative for a negative offset. With offset -1,
    // corner 0 and count 4: -1 % 4 = -1, then +4 gives 3, and 3 % 4 = 3.
    const int64_t solid = ((nf.vertexOffset + faceCorner) % f3.count + f3.count) % f3.count;
    t.solidCorner[edge] = uint16_t(solid);
    // glueUnder is set only when tabFlag is already set, so MakeNetTriangle must set tabFlag
    // before calling this.
    if (t.tabFlag[edge]) t.glueUnder[edge] = int16_t(f3.neighbour[solid]);
}

void MakeNetTriangle(int64_t slot, polyhedron* poly, int64_t face, int64_t a, int64_t b, int64_t c, uint16_t tag) {
    if (!poly || face < 0 || face >= kMaxNetFaces) return;
    // Refuses a new triangle whenever the table is full, even if slot itself is in range.
    if (slot < 0 || slot >= kMaxNetTriangles || poly->netTriangleCount >= kMaxNetTriangles) {
        poly->status = kPolyStatusNetTrianglesExhausted;
        return;
    }
    const PolyNetFace& nf = poly->netFace[face];
    const int64_t n = nf.count;
    if (n < 1 || n > kMaxFaceVertices) return;
    PolyNetTriangle& t = poly->netTriangle[slot];
    const int64_t corner[3] = {a, b, c};
    for (int e = 0; e < 3; ++e) t.vertex[e] = nf.vertex[corner[e]];
    t.netFace = int16_t(face);
    t.tag = tag;
    t.faceGroup = int16_t(FacegroupOf2DFace(face, poly));
    t.fragment = nf.fragment;
    t.isTab = 0;
    t.faceMark = nf.faceMark;
    t.creviceRegion = nf.creviceRegion;
    t.twisted = nf.twistedApex >= 0 ? 1 : 0;
    for (int e = 0; e < 3; ++e) {
        const int64_t from = corner[e], to = corner[(e + 1) % 3];
        // A triangle edge lies on the face outline only when `to` follows `from`. In (2,3,0) of a
        // square, edges 2→3 and 3→0 qualify, and the diagonal 0→2 does not.
        t.outlineFlag[e] = (from + 1) % n == to ? 1 : 0;
        t.tabFlag[e] = t.outlineFlag[e] && nf.tabFlag[from] ? 1 : 0;
        AddGlueUnderInfo(e, from, poly, face, slot);
    }
}

// Rebuilds each face's triangle run from the table. Tabs and bad faces break runs. If one face's
// triangles form several runs, the last run overwrites the earlier ones.
void describeTrianglesInFaces(polyhedron* poly) {
    if (!poly) return;
    for (int64_t f = 0; f < poly->netFaceCount && f < kMaxNetFaces; ++f) {
        poly->netFace[f].firstTriangle = -1;
        poly->netFace[f].triangleCount = 0;
    }
    int64_t previous = -2;
    for (int64_t t = 0; t < poly->netTriangleCount && t < kMaxNetTriangles; ++t) {
        const int64_t f = poly->netTriangle[t].netFace;
        if (f < 0 || f >= kMaxNetFaces || poly->netTriangle[t].isTab) {
            previous = -2;
            continue;
        }
        if (f != previous) {
            poly->netFace[f].firstTriangle = t;
            poly->netFace[f].triangleCount = 1;
        } else {
            ++poly->netFace[f].triangleCount;
        }
        previous = f;
    }
}

void WipeSlicingInfo(polyhedron* poly) {
    if (!poly) return;
    for (int64_t f = 0; f < Faces3DWritten(poly); ++f)
        for (uint32_t& w : poly->face3D[f].edgeFlags) w = 0;
}

// Averages the corners of the net copy of the 3D face labelled kSiteMustJoin. For
// (0,0),(3,0),(0,3) this gives (1,1). The last marked face and its last net copy win, and (-2,-2)
// means none was found.
void guessAt2DCenterPointOfVoronoi(const polyhedron* poly, double* x, double* y) {
    *x = *y = -2;
    if (!poly || !poly->coords2D) return;
    int64_t marked = -1;
    for (int64_t f = 0; f < poly->faceCount3D && f < kMax3DFaces; ++f)
        if (poly->face3D[f].siteLabel == kSiteMustJoin) marked = f;
    if (marked < 0) return;
    for (int64_t n = 0; n < poly->netFaceCount && n < kMaxNetFaces; ++n) {
        const PolyNetFace& N = poly->netFace[n];
        if (N.face3D != marked || N.count <= 0) continue;
        double sx = 0, sy = 0;
        for (int64_t k = 0; k < N.count; ++k) {
            sx += poly->coords2D[N.vertex[k]][0];
            sy += poly->coords2D[N.vertex[k]][1];
        }
        *x = sx / double(N.count);
        *y = sy / double(N.count);
    }
}

// Resets tabOwner and fancy on every triangle and computes the net's bounding box as left, right,
// top (smallest y) and bottom (largest y).
void Fill_in_rind_precalculables(polyhedron* poly) {
    if (!poly) return;
    float left = 1e30f, right = -1e30f, top = 1e30f, bottom = -1e30f;
    const int64_t n = std::clamp<int64_t>(poly->netTriangleCount, 0, kMaxNetTriangles);
    for (int64_t i = 0; i < n; ++i) {
        PolyNetTriangle& tri = poly->netTriangle[i];
        tri.tabOwner = tri.isTab ? tri.netFace : -1;
        tri.fancy = 0;
        // Only triangles with a nonzero inverseDeterminant widen the box, and tabs count too.
        if (tri.inverseDeterminant != 0.0f) {
            left = std::min(left, tri.minX);
            right = std::max(right, tri.maxX);
            top = std::min(top, tri.minY);
            bottom = std::max(bottom, tri.maxY);
        }
        if (tri.isTab) continue;
        const int64_t f = tri.netFace;
        if (f >= 0 && f < poly->netFaceCount) {
            const PolyNetFace& nf = poly->netFace[f];
            const int64_t F = nf.face3D;
            // fancy is set only for non-tab triangles of a three-cornered net face that has a
            // twisted apex and whose 3D face has a reference vertex.
            tri.fancy = nf.count == 3 && nf.twistedApex >= 0 && F >= 0 && F < poly->faceCount3D &&
                                poly->face3D[F].referenceVertex >= 0
                            ? 1
                            : 0;
        }
    }
    // An empty or all-degenerate table leaves the box inverted, so it is reported as all zeros.
    if (left > right) left = right = top = bottom = 0.0f;
    poly->net.boundsBox[0] = left;
    poly->net.boundsBox[1] = right;
    poly->net.boundsBox[2] = top;
    poly->net.boundsBox[3] = bottom;
}
