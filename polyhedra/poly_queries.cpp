/*
 * Answers questions about a polyhedron record; the only writes are the status that
 * grab_coordinates2DD sets for an over-range net index and the marks that Mark_N_5D_Points_as_used
 * sets. Face lists are walked from their start by counting 0 terminators, and solid faces give
 * vertex indices into coords3D. Net faces map to solid faces through face3D and a vertex offset;
 * the two Face_and_Index functions and Get2DEdgeThatMeetsIn3D use this to cross between net and
 * solid. Most accessors set their outputs to a default and check indices against counts or
 * capacities, so a failed check leaves zeros, -1 or 0.
 */
#include "polyhedra/poly_queries.h"

#include <algorithm>
#include <cmath>

#include "polyhedra/shape_codes.h"

namespace {

bool ValidVertex(const polyhedron* poly, int64_t v) {
    return poly && poly->coords3D && v >= 0 && v < poly->vertexCount3D;
}

bool ValidFace(const polyhedron* poly, int64_t f) { return poly && f >= 0 && f < poly->faceCount3D; }

}  // namespace

int64_t grab_polyface3D(int64_t face, const uint16_t* list, int64_t* out) {
    // out is reset before any check, so a null list, a negative face or an empty face still leaves
    // it all -1.
    for (int k = 0; k < kMaxFaceVertices; ++k) out[k] = -1;
    if (!list || face < 0) return 0;
    const uint16_t* p = list;
    // Each 0 ends one face, so face f starts after the f-th 0. For the list 3 1 2 0 4 5 6 7 0,
    // face 1 gives out 3 4 5 6 and returns 4. The list must hold at least face terminators.
    for (int64_t skipped = 0; skipped < face; ++p)
        if (*p == 0) ++skipped;
    int64_t n = 0;
    // Numbers are stored from 1 so that 0 can end a face; a face longer than kMaxFaceVertices is
    // cut off there.
    for (; *p != 0 && n < kMaxFaceVertices; ++p) out[n++] = int64_t(*p) - 1;
    return n;
}

int64_t grab_polyface2D(int64_t face, const polyhedron* poly, int64_t* out, int64_t* highest) {
    for (int k = 0; k < kMaxFaceVertices; ++k) out[k] = -1;
    if (!poly || face < 0 || face >= poly->faceCount3D) return 0;
    const int64_t n = grab_polyface3D(face, poly->faceList2D, out);
    // *highest is only raised, never reset, so the caller seeds it and can carry one maximum
    // across several faces.
    for (int64_t k = 0; k < n; ++k)
        if (highest && out[k] > *highest) *highest = out[k];
    return n;
}

void grab_coordinates2DD(int64_t index, polyhedron* poly, double* x, double* y) {
    *x = *y = 0;
    if (!poly) return;
    // The index is checked against the capacity kMax2DVertices, not netVertexCount. Only an index
    // past the capacity sets the status; a negative index or absent coordinates just leave (0, 0).
    if (index < 0 || index >= kMax2DVertices || !poly->coords2D) {
        if (index >= kMax2DVertices) poly->status = kPolyStatusVertexIndexOutOfRange;
        return;
    }
    *x = poly->coords2D[index][0];
    *y = poly->coords2D[index][1];
}

triplex grab_coordinates2D_into_T(int64_t index, polyhedron* poly) {
    triplex t{0, 0, 0};
    grab_coordinates2DD(index, poly, &t.x, &t.y);
    return t;
}

triplex grab_coordinates3D_into_Tb(int64_t index, const polyhedron* poly) {
    // Valid means below vertexCount3D with coords3D present; anything else reads as the origin.
    return ValidVertex(poly, index) ? poly->coords3D[index] : triplex{0, 0, 0};
}

void grab_coordinates3DD(int64_t index, const polyhedron* poly, double* out) {
    const triplex t = grab_coordinates3D_into_Tb(index, poly);
    out[0] = t.x;
    out[1] = t.y;
    out[2] = t.z;
}

void grab_coordinates3D_into_vector3D(int64_t index, const polyhedron* poly, double* out) {
    grab_coordinates3DD(index, poly, out);
}

triplex grab_coordinatesOf3DFace(const polyhedron* poly, int64_t face, int64_t corner) {
    if (!ValidFace(poly, face) || corner < 0 || corner >= poly->face3D[face].count) return triplex{0, 0, 0};
    return grab_coordinates3D_into_Tb(poly->face3D[face].vertex[corner], poly);
}

triplex grab3DEdgeAsVector(const polyhedron* poly, int64_t face, int64_t corner) {
    if (!ValidFace(poly, face) || poly->face3D[face].count < 1) return triplex{0, 0, 0};
    const int64_t n = poly->face3D[face].count;
    // The edge runs from corner to the next corner, wrapping at the face's count: for a quad,
    // corner 3 gives vertex 0 minus vertex 3.
    return Tsub(grab_coordinatesOf3DFace(poly, face, (corner + 1) % n), grab_coordinatesOf3DFace(poly, face, corner));
}

void Face_and_Index_2D_to_3D(int64_t netFace, int64_t corner, int64_t* face, int64_t* index, const polyhedron* poly) {
    *face = -1;
    *index = -1;
    if (!poly || netFace < 0 || netFace >= poly->netFaceCount) return;
    const PolyNetFace& nf = poly->netFace[netFace];
    if (!ValidFace(poly, nf.face3D)) return;
    // StepCorner with the net face's vertexOffset turns a net corner into a solid-face corner;
    // Face_and_Index_3D_to_2D passes the offset negated.
    const int64_t n = poly->face3D[nf.face3D].count;
    if (n < 1) return;
    *face = nf.face3D;
    *index = StepCorner(n, corner, nf.vertexOffset);
}

void Face_and_Index_3D_to_2D(int64_t face, int64_t corner, int64_t* netFace, int64_t* index, const polyhedron* poly) {
    *netFace = 0;
    *index = 0;
    // Unlike the reverse mapping, the defaults here are 0, not -1, so a miss reads as net face 0,
    // corner 0.
    if (!poly || face < 0 || face > kMax3DFaces - 1 || corner < 0 || corner > kMaxFaceVertices - 1) return;
    // There is no break, so when several net faces name this solid face, the last one wins.
    for (int64_t f = 0; f < poly->netFaceCount; ++f) {
        const PolyNetFace& nf = poly->netFace[f];
        if (nf.face3D != face || nf.count < 1) continue;
        *netFace = f;
        *index = StepCorner(nf.count, corner, -nf.vertexOffset);
    }
}

void Get2DEdgeThatMeetsIn3D(const polyhedron* poly, int64_t face, int64_t edge, int64_t* netFace, int64_t* netEdge) {
    *netFace = -1;
    *netEdge = -1;
    if (!ValidFace(poly, face) || edge < 0 || edge >= poly->face3D[face].count) return;
    // The neighbour holds the edge as its own edge one before the position
    // stored for this edge's first vertex.
    const int64_t other = poly->face3D[face].neighbour[edge];
    const int64_t position = poly->face3D[face].neighbourEdge[edge];
    if (!ValidFace(poly, other) || position < 0) return;
    // One corner back from the stored position names the shared edge in the neighbour's own
    // numbering, which is then mapped into the net. If the neighbour has no net face,
    // Face_and_Index_3D_to_2D turns both outputs to 0, not -1.
    Face_and_Index_3D_to_2D(other, StepCorner(poly->face3D[other].count, position, -1), netFace, netEdge, poly);
}

int64_t highest_3D_vertex(const polyhedron* poly) {
    int64_t h = -1;
    if (!poly) return h;
    for (int64_t f = 0; f < poly->faceCount3D; ++f)
        for (int64_t k = 0; k < poly->face3D[f].count; ++k) h = std::max(h, poly->face3D[f].vertex[k]);
    return h;
}

int64_t highest_3D_vertex_no_poly(const uint16_t* list, int64_t count) {
    int64_t h = -1, out[kMaxFaceVertices];
    for (int64_t f = 0; f < count; ++f) {
        // Each face is found by rescanning from the start of the list, so the cost grows with
        // count times the list length.
        const int64_t n = grab_polyface3D(f, list, out);
        for (int64_t k = 0; k < n; ++k) h = std::max(h, out[k]);
    }
    return h;
}

int64_t highest_2D_vertex_excluding_tabs(const polyhedron* poly) {
    int64_t h = -1;
    if (!poly) return h;
    for (int64_t f = 0; f < poly->netFaceCount && f < kMaxNetFaces; ++f)
        for (int64_t k = 0; k < poly->netFace[f].count; ++k) h = std::max(h, poly->netFace[f].vertex[k]);
    return h;
}

int64_t highest_2D_vertex_excluding_tabs_nu(const polyhedron* poly) { return highest_2D_vertex_excluding_tabs(poly); }

triplex FetchCentroidOf3DFace(const polyhedron* poly, int64_t face) {
    if (!ValidFace(poly, face) || poly->face3D[face].count < 1) return triplex{0, 0, 0};
    triplex s{0, 0, 0};
    const int64_t n = poly->face3D[face].count;
    for (int64_t k = 0; k < n; ++k) s = Tadd(s, grab_coordinatesOf3DFace(poly, face, k));
    // This is the mean of the corners, which for an irregular face of four or more corners differs
    // from the area centroid.
    return Tscale(s, 1.0 / double(n));
}

triplex FetchNormalOf3DFace(const polyhedron* poly, int64_t face) {
    if (!ValidFace(poly, face)) return triplex{0, 0, 0};
    // Newell's sum: robust for any planar polygon, zero when degenerate.
    triplex n{0, 0, 0};
    const int64_t count = poly->face3D[face].count;
    for (int64_t k = 0; k < count; ++k) {
        const triplex a = grab_coordinatesOf3DFace(poly, face, k), b = grab_coordinatesOf3DFace(poly, face, (k + 1) % count);
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    // The unnormalised sum is twice the area along the normal, pointing so the corners run
    // counter-clockwise seen from it. The square (0,0,0) (1,0,0) (1,1,0) (0,1,0) gives (0, 0, 2),
    // then (0, 0, 1); no corners or zero area give the zero vector.
    const double m = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    return m > 1e-300 ? Tscale(n, 1.0 / m) : triplex{0, 0, 0};
}

triplex grab_as_transformed(int64_t index, const polyhedron* poly) {
    triplex t = grab_coordinates3D_into_Tb(index, poly);
    if (!poly) return t;
    if (poly->mirror) t.x = -t.x;
    t.y *= poly->yScale;
    return t;
}

int64_t FacegroupOf3DFace_weirdo(int64_t face, const polyhedron* poly) {
    if (!ValidFace(poly, face)) return -1;
    int64_t g = poly->face3D[face].weirdoGroup;
    // A face with group -1 therefore reads entry 0 of the table.
    g = g < 0 ? 0 : (g > kGroupNumberEntries - 1 ? kGroupNumberEntries - 1 : g);
    return poly->groupNumber[g];
}

int64_t FacegroupOf2DFace(int64_t netFace, const polyhedron* poly) {
    if (!poly) return 0;
    if (netFace < 0) return -1;
    // An index past the last net face is clamped to it; with no net faces the index passes through
    // unchanged.
    if (poly->netFaceCount > 0 && netFace >= poly->netFaceCount) netFace = poly->netFaceCount - 1;
    // Origami pieces take their solid face's group. Otherwise the faceGroups table is used if
    // present, and failing that each net face is its own group.
    if (poly->shapeCode >= kShapeOrigamiPieceFirst && poly->shapeCode <= kShapeOrigamiPieceLast)
        return FacegroupOf3DFace_weirdo(poly->netFace[netFace].face3D, poly);
    if (poly->faceGroups) return poly->faceGroups[netFace];
    return netFace;
}

int64_t NewCountFacegroupsInPoly(const polyhedron* poly) {
    int64_t h = 0;
    if (!poly) return 1;
    for (int64_t f = 0; f < poly->netFaceCount; ++f) h = std::max(h, FacegroupOf2DFace(f, poly));
    // The count is the highest group plus one: groups 0 and 2 give 3 even though group 1 is
    // unused. A null record or no net faces gives 1.
    return h + 1;
}

bool ShouldSuppressTriangle(const polyhedron* poly, int64_t triangle, int64_t value, int64_t rule) {
    if (!poly || triangle < 0 || triangle >= poly->netTriangleCount) return false;
    if (rule == 2 || value < 0) return false;
    // Rule 1 keeps the pieces of fragment value + 1 (fragments count from
    // 1), rule 0 those of net face value.
    const PolyNetTriangle& t = poly->netTriangle[triangle];
    // For example, rule 1 with value 2 keeps only fragment 3.
    if (rule == 1) return value + 1 != t.fragment;
    if (rule == 0) return value != t.netFace;
    return false;
}

bool InsideTriangle(const double* p, const double* a, const double* b, const double* c) {
    // With a = (0,0), b = (1,0), c = (0,1) and p = (0.25, 0.25), the three edge values are 0.25,
    // 0.5 and 0.25, so p is inside. A point on an edge gives 0 and counts as outside.
    auto edge = [&](const double* u, const double* v) {
        return float((float(v[0]) - float(u[0])) * (float(p[1]) - float(u[1])) -
                     (float(v[1]) - float(u[1])) * (float(p[0]) - float(u[0])));
    };
    // Strictly inside a counter-clockwise triangle: a clockwise one has no
    // inside.
    return edge(a, b) > 0 && edge(b, c) > 0 && edge(c, a) > 0;
}

void Mark_N_5D_Points_as_used(int64_t n, polyhedron* poly) {
    if (!poly) return;
    if (n < 0) n = 0;
    // n is clamped to 0..kMax2DVertices. Entries below n are marked used and the rest unused, and
    // every entry loses its solid-vertex link.
    if (n > kMax2DVertices) n = kMax2DVertices;
    poly->netVertexCount = n;
    for (int64_t i = 0; i < kMax2DVertices; ++i) {
        poly->netVertexSolid[i] = -1;
        poly->netVertexUsed[i] = i < n ? 1 : 0;
    }
}

void FetchPolySnuggling(const polyhedron* poly, float* scale, float* reciprocal, float* offsetX, float* offsetY) {
    // A null record leaves the outputs untouched, and a zero scale gives a reciprocal of 0. The
    // box InitPoly sets gives offsets of -0.5.
    if (!poly) return;
    *scale = poly->net.scale;
    *reciprocal = poly->net.scale != 0 ? 1.0f / poly->net.scale : 0.0f;
    *offsetX = poly->net.box[0] - 0.5f;
    *offsetY = poly->net.box[2] - 0.5f;
}
