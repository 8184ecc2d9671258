/*
 * Builds the two kinds of dual a solid needs. The site dual walks round each primal vertex through
 * the face links. It gathers the faces' site points (their centroids) into a half-space point
 * list, which a shared writer turns into one target face. Visited marks, which the goldbergs
 * wrapper clears first, keep each vertex to one walk. The primal-dual form instead puts dual
 * vertex f at face f's centroid and builds dual face v from the faces round vertex v, after first
 * compacting away the vertices no face uses.
 */
#include "polyhedra/duals.h"

#include <vector>

#include "common/halfspace.h"

#include "polyhedra/face_geometry.h"
#include "polyhedra/face_links.h"
#include "polyhedra/poly_queries.h"
#include "polyhedra/poly_storage.h"
#include "polyhedra/poly_store.h"
#include "polyhedra/solid_support.h"
#include "polyhedra/voronoi_cells.h"

void PreparePolyForDualizing(polyhedron* poly) {
    // Clearing must come before BuildSiteDualFaces: a corner left marked by an earlier walk is
    // skipped, and its vertex gets no dual face.
    for (int64_t f = 0; f < poly->faceCount3D; ++f)
        for (int64_t k = 0; k < poly->face3D[f].count && k < kMaxFaceVertices; ++k) poly->face3D[f].visited[k] = 0;
}

void CopyStandardFaceInfoIntoVoronoiStructures(polyhedron* poly, unsigned char normalise) {
    for (int64_t f = 0; f < poly->faceCount3D; ++f) {
        const triplex mean = FetchCentroidOf3DFace(poly, f);
        poly->face3D[f].sitePoint = normalise ? TUnitOrZ(mean) : mean;
        poly->face3D[f].siteLabel = -1;
    }
}

int64_t DropUnusedVertices(polyhedron* poly) {
    // Without a coordinate table there is nothing to compact, and nothing is dropped.
    if (!poly->coords3D) return 0;
    // -1 marks unused. The first pass sets 0 for every vertex a face names (out-of-range indices
    // are ignored), and the second replaces 0 with the new index. Example: five vertices with
    // vertex 2 unused give [0, 1, -1, 2, 3], four kept and one dropped.
    std::vector<int64_t> renumber(size_t(poly->vertexCount3D), -1);
    for (int64_t f = 0; f < poly->faceCount3D; ++f)
        for (int64_t k = 0; k < poly->face3D[f].count; ++k) {
            const int64_t v = poly->face3D[f].vertex[k];
            if (v >= 0 && v < poly->vertexCount3D) renumber[size_t(v)] = 0;
        }
    int64_t kept = 0;
    // Compaction runs upward, so kept never passes v and each coordinate and link count is read
    // before its slot is overwritten.
    for (int64_t v = 0; v < poly->vertexCount3D; ++v) {
        if (renumber[size_t(v)] < 0) continue;
        renumber[size_t(v)] = kept;
        poly->coords3D[kept] = poly->coords3D[v];
        poly->linkCount3D[kept] = poly->linkCount3D[v];
        ++kept;
    }
    const int64_t dropped = poly->vertexCount3D - kept;
    // With nothing dropped, every index already maps to itself, so the faces and the vertex index
    // are left as they are.
    if (dropped == 0) return 0;
    for (int64_t f = 0; f < poly->faceCount3D; ++f) {
        PolyFace3D& face = poly->face3D[f];
        // highestVertex is rebuilt from the new numbers, since any index can fall.
        face.highestVertex = -1;
        for (int64_t k = 0; k < face.count; ++k) {
            face.vertex[k] = renumber[size_t(face.vertex[k])];
            if (face.vertex[k] > face.highestVertex) face.highestVertex = face.vertex[k];
        }
        // A reference vertex that no face used maps to -1.
        if (face.referenceVertex >= 0 && face.referenceVertex < poly->vertexCount3D)
            face.referenceVertex = renumber[size_t(face.referenceVertex)];
    }
    poly->vertexCount3D = kept;
    Rebuild3DVertexIndex(poly);
    return dropped;
}

namespace {

// Appends a face's site point unless a listed one lies within the
// tolerance; false when the heap refused the node.
bool AddSite(const PolyFace3D& face, HALFSPACE* list, double tolerance) {
    double p[3];
    StoreTriplex(face.sitePoint, p);
    // The tail is passed as the insertion point. A refused add that a site already within the
    // tolerance accounts for is a merge, not a failure.
    if (AddPointToList_while_killing_redundancies(p, list->head->prev, face.siteLabel, tolerance)) return true;
    for (const HALFSPACE* n = list->head->next; n != list->head; n = n->next)
        if (Tdistance(n->point, face.sitePoint) < tolerance) return true;
    return false;
}

}  // namespace

int64_t CollectSitesRoundVertex(polyhedron* primal, int64_t face, int64_t corner, HALFSPACE* list, double tolerance) {
    // A face or corner out of range yields 0 faces, which callers treat as success with an empty
    // list.
    if (face < 0 || face >= primal->faceCount3D || corner < 0 || corner >= primal->face3D[face].count) return 0;
    if (!AddSite(primal->face3D[face], list, tolerance)) return -1;
    int64_t met = 1, f = face, c = corner;
    // The step cap ends a walk whose links never lead back to the starting face.
    for (int step = 0; step < 300; ++step) {
        PolyFace3D& at = primal->face3D[f];
        // Marking the edge being left is what makes BuildSiteDualFaces skip a later start at this
        // corner.
        at.visited[c] = 1;
        const int64_t g = at.neighbour[c];
        // Reaching the starting face again closes the ring; a missing or out-of-range link ends an
        // open one.
        if (g < 0 || g >= primal->faceCount3D || g == face) break;
        const int64_t n = primal->face3D[g].count;
        // In g the shared edge ends where this one starts; the edge before
        // it ends at the same vertex as this one.
        const int64_t shared = (at.neighbourEdge[c] - 1 + n) % n;
        // Example: a g of 5 corners with neighbourEdge 0 gives shared 4 and c 3. Adding n before
        // the modulo keeps both non-negative.
        c = (shared - 1 + n) % n;
        f = g;
        if (!AddSite(primal->face3D[f], list, tolerance)) return -1;
        ++met;
    }
    // met counts the start face too, so a closed ring of three faces gives 3.
    return met;
}

bool BuildOneDualFaceFrom(polyhedron* primal, int64_t face, int64_t corner, polyhedron* target,
                          const VoronoiHandlingOptions* o, int64_t tag) {
    HALFSPACE points;
    InitEmptyList(&points);
    // Only -1 (a refused node) fails; any other count, 0 included, goes on to the writer.
    const bool whole = CollectSitesRoundVertex(primal, face, corner, &points, o->mergeDistance) >= 0;
    if (whole) {
        const PolyFace3D& at = primal->face3D[face];
        HALFSPACE description{};
        // corner + 1 is the vertex at the end of edge `corner`, the vertex this face stands for.
        description.point = primal->coords3D[at.vertex[(corner + 1) % at.count]];
        description.id = tag;
        description.userTag = -1;
        DumpPointListIntoPolyhedron(&points, &description, target, o);
    }
    // The list nodes are freed on both paths; the head lives on the stack.
    DisposeListExceptForHead(&points);
    return whole;
}

bool BuildSiteDualFaces(polyhedron* primal, polyhedron* target, const VoronoiHandlingOptions* o) {
    int64_t made = 0;
    for (int64_t f = 0; f < primal->faceCount3D; ++f)
        for (int64_t c = 0; c < primal->face3D[f].count; ++c) {
            // A marked corner belongs to a vertex that an earlier walk already went round.
            if (primal->face3D[f].visited[c]) continue;
            // Tags run 0, 1, 2, ... in the order the walks begin, so each face's site id is its
            // place in that order.
            if (!BuildOneDualFaceFrom(primal, f, c, target, o, made++)) return false;
        }
    return true;
}

int64_t BuildDualFromPolyhedron_core(polyhedron* target, int64_t, polyhedron* primal,
                                     const VoronoiHandlingOptions* o, unsigned char normalise) {
    if (!getPolyStorageEtc(target)) {
        FailBuild(target, kPolyStatusOutOfMemory);
        return 0;
    }
    // Preferences come only from the caller's options; when there are none, the defaults below
    // supply the walk's tolerance and the writer's settings.
    if (primal && o) CopyCertainVoronoiPrefsIntoPoly(o, target);
    if (primal && primal->faceCount3D > 0) {
        VoronoiHandlingOptions defaults{};
        GetDefaultVoronoiHandlingOptions(&defaults);
        // Site points must be set before the walk reads them.
        CopyStandardFaceInfoIntoVoronoiStructures(primal, normalise);
        if (!BuildSiteDualFaces(primal, target, o ? o : &defaults)) {
            FailBuild(target, kPolyStatusOutOfMemory);
            return 0;
        }
    }
    Calc3DAngles(target);
    return Build3DConnectivity(target);
}

int64_t BuildDualFromPolyhedron_for_goldbergs(polyhedron* target, int64_t flag, polyhedron* primal,
                                              const VoronoiHandlingOptions* o, unsigned char normalise) {
    if (primal) PreparePolyForDualizing(primal);
    return BuildDualFromPolyhedron_core(target, flag, primal, o, normalise);
}

void BuildOneDualFace_for_primal_dual(const polyhedron* primal, int64_t face, int64_t corner, polyhedron* target,
                                      int64_t slot) {
    // A slot outside the face store writes nothing and leaves the target's face count as it was.
    if (slot < 0 || slot >= kMax3DFaces) return;
    int64_t listed[kMaxFaceVertices];
    int64_t n = 0, f = face, c = corner;
    // Round the vertex at corner c of f: across f's edge leaving it, then
    // the neighbour's edge leaving the same vertex.
    while (n < kMaxFaceVertices) {
        listed[n++] = f;
        const int64_t g = primal->face3D[f].neighbour[c];
        if (g < 0 || g == face || g >= primal->faceCount3D) break;
        c = primal->face3D[f].neighbourEdge[c];
        f = g;
        if (c < 0 || c >= primal->face3D[f].count) break;
    }
    // The face is reset from the target's blank face, so nothing from an earlier build survives;
    // its links stay -1 until the connectivity pass.
    NoteFace3DWritten(target, slot);
    PolyFace3D& out = target->face3D[slot];
    out = target->blankFace3D;
    out.count = n;
    out.highestVertex = -1;
    for (int64_t k = 0; k < n; ++k) {
        // Faces are listed in the reverse of the walk order. The values are primal face indices,
        // which are also the dual's vertex indices, since dual vertex f sits at face f's centroid.
        out.vertex[k] = listed[n - 1 - k];
        out.neighbour[k] = out.neighbourEdge[k] = -1;
        if (out.vertex[k] > out.highestVertex) out.highestVertex = out.vertex[k];
    }
    out.weirdoGroup = -1;
    out.faceTag = -1;
    out.clearedShort = 0;
    out.referenceVertex = -1;
    // The count grows by one whatever the slot, so it tracks the slots only when the caller fills
    // them in order, as BuildDualForPrimalDual_core does.
    ++target->faceCount3D;
}

void BuildDualForPrimalDual_core(polyhedron* target, polyhedron* primal) {
    if (!getPolyStorageEtc(target) || !primal) return;
    // One dual vertex per primal face: a primal of more faces than the
    // store holds has no dual here.
    if (primal->faceCount3D > kMax3DVertices) {
        FailBuild(target, kPolyStatus3DVertexTableFull);
        return;
    }
    // Compacting first means each vertex 0..M is listed by some face, so each gets a starting
    // corner below.
    DropUnusedVertices(primal);
    for (int64_t f = 0; f < primal->faceCount3D; ++f) target->coords3D[f] = FetchCentroidOf3DFace(primal, f);
    target->vertexCount3D = primal->faceCount3D;
    Rebuild3DVertexIndex(target);
    const int64_t M = primal->vertexCount3D - 1;
    std::vector<std::pair<int64_t, int64_t>> entry(size_t(M + 1), {-1, -1});
    // Any corner of a vertex can start the walk, since the walk goes all the way round; the last
    // face listing the vertex is kept. Example: a vertex in faces 2, 5 and 9 starts from face 9.
    for (int64_t f = 0; f < primal->faceCount3D; ++f)
        for (int64_t k = 0; k < primal->face3D[f].count; ++k) entry[size_t(primal->face3D[f].vertex[k])] = {f, k};
    for (int64_t v = 0; v <= M; ++v) {
        BuildOneDualFace_for_primal_dual(primal, entry[size_t(v)].first, entry[size_t(v)].second, target, v);
        // Fewer than three faces round a vertex means its ring was open or broken. The build stops
        // here with the bad-count status, leaving the later faces unwritten.
        if (target->face3D[v].count < kMinFaceVertices) {
            FailBuild(target, kPolyStatusBadVertexCount);
            return;
        }
    }
}

void BuildDualFromPolyhedron_for_primal_dual(polyhedron* target, polyhedron* primal) {
    if (primal) PreparePolyForDualizing(primal);
    BuildDualForPrimalDual_core(target, primal);
    // A build that set a failing status is neither measured nor linked.
    if (target->status != kPolyStatusGood) return;
    Calc3DAngles(target);
    Build3DConnectivity(target);
}
