/*
 * Builds and reads the links between a solid's 3D faces. Build3DConnectivity clears the old links,
 * runs the linking pass over the shared edge-table walk, then the edge-kind pass, which reads both
 * the links and the face normals. The query functions read the neighbour, neighbour-edge and
 * edge-kind arrays those passes fill. The Norse label accessors only set and read one field per
 * face slot.
 */
#include "polyhedra/face_links.h"

#include <cmath>

#include "polyhedra/face_link_walk.h"
#include "polyhedra/poly_storage.h"

void Build3DConnectivity_core_new(polyhedron* poly) {
    if (!poly) return;
    // Only the first kMax3DFaces faces are linked, and linkCount3D takes each vertex's count of
    // edges starting there. A table the heap refuses leaves the links as they were cleared.
    if (!LinkFacesAfresh(poly->face3D, 0, poly->faceCount3D < kMax3DFaces ? poly->faceCount3D : kMax3DFaces,
                         poly->linkCount3D, kMax3DVertices))
        poly->status = kPolyStatusOutOfMemory;
}

void labelConvexEdgesOfPolyhedron(polyhedron* poly) {
    if (!poly || !poly->coords3D) return;
    for (int64_t f = 0; f < poly->faceCount3D && f < kMax3DFaces; ++f) {
        PolyFace3D& F = poly->face3D[f];
        for (int64_t e = 0; e < F.count; ++e) {
            const int64_t g = F.neighbour[e];
            if (g < 0 || g >= poly->faceCount3D) continue;
            const triplex a = poly->coords3D[F.vertex[e]], b = poly->coords3D[F.vertex[(e + 1) % F.count]];
            // The edge direction dotted with the cross of the two normals. On the unit cube, the
            // top face's edge from (0,0,1) to (1,0,1) has the front face, normal (0,-1,0), across
            // it: (0,0,1) × (0,-1,0) = (1,0,0), and the dot with (1,0,0) is 1 > 0, so the edge is
            // convex.
            const double s = Tdot_product(Tsub(b, a), Tcross_product(F.normal, poly->face3D[g].normal));
            if (s > 0) {
                F.edgeKind[e] = 2;
            } else {  // coplanar and not-a-number included
                F.edgeKind[e] = 3;
                poly->hasConcaveEdge = 1;
            }
        }
    }
}

int64_t Build3DConnectivity(polyhedron* poly) {
    if (!poly) return 0;
    // Run before the linking pass, which expects links at -1 and corner counts at 0.
    Kill3DConnectivity(poly, poly->faceCount3D);
    poly->linksBuilt = 0;
    // Cleared here because the edge-kind pass only ever sets it.
    poly->hasConcaveEdge = 0;
    Build3DConnectivity_core_new(poly);
    if (poly->faceCount3D > 0) labelConvexEdgesOfPolyhedron(poly);
    // Set even when the linking pass ran out of memory; that failure stays in the status, and the
    // return is 0 either way.
    poly->linksBuilt = 1;
    return 0;
}

int concaveEdgeExistsBetween3DFaces(int64_t a, int64_t b, const polyhedron* poly) {
    if (!poly || a < 0 || b < 0 || a >= poly->faceCount3D || b >= poly->faceCount3D) return 0;
    const PolyFace3D& F = poly->face3D[a];
    for (int64_t e = 0; e < F.count; ++e)
        if (F.neighbour[e] == b && F.edgeKind[e] == 3) return 1;
    return 0;
}

int Get3DEdgeFromNeighborsPOV(int64_t face, int64_t edge, int64_t* outFace, int64_t* outEdge,
                              const polyhedron* poly) {
    *outFace = -1;
    *outEdge = -1;
    if (!poly || face < 0 || edge < 0 || face >= kMax3DFaces || edge >= kMaxFaceVertices) return 0;
    const PolyFace3D& F = poly->face3D[face];
    *outFace = F.neighbour[edge];
    // With no neighbour in range, the raw stored value is handed back with 0.
    if (*outFace < 0 || *outFace >= kMax3DFaces) {
        *outEdge = F.neighbourEdge[edge];
        return 0;
    }
    const int64_t m = poly->face3D[*outFace].count;
    // The neighbour's edge is stored one past the shared edge, as (e + 1) mod its count, and
    // stepping back one undoes that. A square linked at its edge 3 holds 0, and (0 + 4 - 1) % 4 =
    // 3.
    if (m <= 0) return 0;
    *outEdge = (F.neighbourEdge[edge] + m - 1) % m;
    return 1;
}

void SetNorseLabelOfFace3D(int64_t face, int32_t label, polyhedron* poly) {
    if (poly && face >= 0 && face < kMax3DFaces) poly->face3D[face].norseLabel = label;
}

int32_t GetNorseLabelOfFace3D(int64_t face, const polyhedron* poly) {
    if (!poly || face < 0 || face >= kMax3DFaces) return -1;
    return poly->face3D[face].norseLabel;
}

void SetNorseLabelOfAllFaces3D(int64_t label, polyhedron* poly) {
    if (!poly) return;
    for (PolyFace3D& f : poly->face3D) f.norseLabel = int32_t(label);
}
