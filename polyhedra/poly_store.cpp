/*
 * Stores vertices and faces for a polyhedron record, both for the solid and for its flat net, and
 * finds near-coincident points so that repeated corners share one number. A 3D point is matched
 * either through a skip list keyed on x (it walks the window x ± tolerance) or, when
 * legacyPointCollider is set, by scanning every vertex. That flag is chosen from the shape code at
 * the first vertex and is raised whenever an index insert fails. Net vertices work the same way in
 * a fixed slot table with used flags, a free-slot cursor and legacyNetCollider. Anything that
 * moves vertices must rebuild the matching index afterwards.
 */
#include "polyhedra/poly_store.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/skiplist.h"
#include "polyhedra/face_geometry.h"
#include "polyhedra/face_link_walk.h"
#include "polyhedra/face_links.h"
#include "polyhedra/poly_storage.h"
#include "polyhedra/polyhedron_params.h"
#include "polyhedra/shape_codes.h"

namespace {

// Squared distance, compared against the tolerance squared so no square root is taken; (0,0,0) to
// (0.001,0.001,0) gives 2e-6, under 0.002² = 4e-6, so the two points merge.
double Dist2(triplex a, triplex b) {
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Walks the bottom level of an x index from the first key >= x - tolerance;
// `test` answers a vertex number that matches, or -1.
template <class Test>
int64_t WalkIndex(const SkipList* index, double x, double tolerance, Test test) {
    // A missing or empty index reports no match; it does not fall back to scanning.
    if (!index || index->level <= 0) return -1;
    // Node numbers of zero or below end the bottom-level chain, so the walk starts at the first
    // key no smaller than x - tolerance and follows links[0].
    for (int32_t n = search_skiplist_for_greater_or_equal(index, x - tolerance); n > 0;
         n = index->nodes[n].links[0]) {
        // Keys rise along the bottom level, so once a key passes x + tolerance no later node can
        // be near enough; for x = 1 and tolerance 0.002, only keys from 0.998 to 1.002 are tested.
        if (index->nodes[n].key > x + tolerance) return -1;
        const int64_t hit = test(index->nodes[n].value);
        if (hit >= 0) return hit;
    }
    return -1;
}

// A record counts as having storage when its 3D coordinate array and its 3D face list are both
// allocated.
bool HasStorage(const polyhedron* poly) { return poly && poly->coords3D && poly->faceList3D; }

}  // namespace

void GetDefaultFaceAddingOptions(FaceAddingOptions* o) {
    if (!o) return;
    *o = FaceAddingOptions{};
    // Fields not named below, such as longValue, keep the zero given by the value-initialisation
    // above.
    o->vertices = nullptr;
    o->count = 0;
    o->firstCutEdge = -1;
    o->deferUpdate = 0;
    o->duplicateTest = 1;
    o->referenceMode = 0;
    o->group = -1;
    o->secondCutEdge = -1;
    o->value = -1;
    o->shortValue[0] = 0;
    o->shortValue[1] = -1;
    o->highestVertex = -1;
    o->siteId = -1;
    o->sitePoint = triplex{0.0, 0.0, 0.0};
}

// ---- 3D vertices ----

int64_t AnyCloseMatch3D_old(const polyhedron* poly, triplex p, double tolerance) {
    // Returns the lowest-numbered vertex strictly nearer than the tolerance, or -1.
    if (!HasStorage(poly)) return -1;
    const double t2 = tolerance * tolerance;
    for (int64_t i = 0; i < poly->vertexCount3D; ++i)
        if (Dist2(poly->coords3D[i], p) < t2) return i;
    return -1;
}

// Returns the first vertex in x order that is near enough, which may be a different one from the
// lowest-numbered match that the scan returns.
int64_t AnyCloseMatch3D_new(const polyhedron* poly, triplex p, double tolerance) {
    if (!HasStorage(poly)) return -1;
    const double t2 = tolerance * tolerance;
    return WalkIndex(poly->vertexIndex3D, p.x, tolerance, [&](int64_t v) -> int64_t {
        // The index stores vertex numbers, so each one is checked against the live count before
        // its coordinates are read.
        return v >= 0 && v < poly->vertexCount3D && Dist2(poly->coords3D[v], p) < t2 ? v : -1;
    });
}

int64_t AnyCloseMatch3D_comparison(polyhedron* poly, triplex p, double tolerance) {
    if (!HasStorage(poly)) return -1;
    // With no vertices yet, this call only chooses the collider for the build from the shape code;
    // the flag then stays until the next empty-table call, or until an index insert fails and
    // raises it.
    if (poly->vertexCount3D == 0) {
        poly->legacyPointCollider = ShapecodeNeedsLegacyPointCollider(poly->shapeCode) ? 1 : 0;
        return -1;
    }
    return poly->legacyPointCollider ? AnyCloseMatch3D_old(poly, p, tolerance)
                                     : AnyCloseMatch3D_new(poly, p, tolerance);
}

// Same result as AnyCloseMatch3D_comparison, including its side effect of choosing the collider.
int64_t CloseMatch3D(polyhedron* poly, triplex p, double tolerance) {
    return AnyCloseMatch3D_comparison(poly, p, tolerance);
}

int64_t AddNew3DVertToPolyhedron_private(polyhedron* poly, triplex p, double tolerance, uint8_t* added) {
    // Cleared first, so every return path reports "not added" unless a new vertex is actually
    // stored.
    if (added) *added = 0;
    if (!poly) return -1;
    if (!HasStorage(poly)) {
        poly->status = kPolyStatusOutOfMemory;
        return -1;
    }
    // A match returns the existing number and leaves the status untouched.
    const int64_t match = AnyCloseMatch3D_comparison(poly, p, tolerance);
    if (match >= 0) return match;
    if (poly->vertexCount3D >= kMax3DVertices) {
        poly->status = kPolyStatus3DVertexTableFull;
        return -1;
    }
    // The post-increment gives the new vertex the old count as its number.
    const int64_t v = poly->vertexCount3D++;
    poly->coords3D[v] = p;
    // A full index cannot find the vertex: fall back to scanning.
    if (!poly->vertexIndex3D || insert_skiplist(poly->vertexIndex3D, p.x, int32_t(v)) < 0)
        poly->legacyPointCollider = 1;
    // A vertex that the index failed to take still counts as added; later matches find it by
    // scanning.
    if (added) *added = 1;
    return v;
}

int64_t AddNew3DDVertToPolyhedron(polyhedron* poly, triplex p) {
    // Uses kPointMergeTolerance (0.002) as the merge distance.
    return AddNew3DVertToPolyhedron_private(poly, p, kPointMergeTolerance, nullptr);
}

int64_t AddNew3DDVertToPolyhedron_tol(polyhedron* poly, triplex p, uint8_t* added, double tolerance) {
    return AddNew3DVertToPolyhedron_private(poly, p, tolerance, added);
}

int64_t AddNew3DTVertToPolyhedron_tol(polyhedron* poly, uint8_t* added, double x, double y, double z,
                                      double tolerance) {
    return AddNew3DVertToPolyhedron_private(poly, triplex{x, y, z}, tolerance, added);
}

void Rebuild3DVertexIndex(polyhedron* poly) {
    if (!HasStorage(poly) || !poly->vertexIndex3D) return;
    // Empties the index and refills it with every vertex in number order, keyed on x.
    initialize_skiplist(poly->vertexIndex3D);
    std::vector<double> keys;
    std::vector<int32_t> vertices;
    for (int64_t v = 0; v < poly->vertexCount3D; ++v) keys.push_back(poly->coords3D[v].x), vertices.push_back(int32_t(v));
    // A positive result from the bulk insert switches matching to scanning; this function never
    // clears the flag.
    if (insert_skiplist_all(poly->vertexIndex3D, keys.data(), vertices.data(), int32_t(keys.size())) > 0)
        poly->legacyPointCollider = 1;
}

void IndexUsed2DVertices(polyhedron* poly, int64_t end) {
    // Adds entries without emptying the index first, so Rebuild2DVertexIndex clears it before
    // calling this.
    if (!HasStorage(poly) || !poly->vertexIndex2D || !poly->coords2D) return;
    std::vector<double> keys;
    std::vector<int32_t> vertices;
    // Only used slots are indexed, keyed on their double-precision x.
    for (int64_t v = 0; v < std::min(end, kMax2DVertices); ++v)
        if (poly->netVertexUsed[v]) keys.push_back(poly->coords2D[v][0]), vertices.push_back(int32_t(v));
    if (insert_skiplist_all(poly->vertexIndex2D, keys.data(), vertices.data(), int32_t(keys.size())) > 0)
        poly->legacyNetCollider = 1;
}

void Rebuild2DVertexIndex(polyhedron* poly) {
    if (!HasStorage(poly) || !poly->vertexIndex2D || !poly->coords2D) return;
    initialize_skiplist(poly->vertexIndex2D);
    IndexUsed2DVertices(poly, kMax2DVertices);
}

void Set3DVert_T(polyhedron* poly, int64_t index, double x, double y, double z) {
    // Indices outside the current vertex count are ignored.
    if (!HasStorage(poly) || index < 0 || index >= poly->vertexCount3D) return;
    poly->coords3D[index] = triplex{x, y, z};
    // The whole index is rebuilt on every single-vertex change, because the x key of the vertex
    // moved.
    Rebuild3DVertexIndex(poly);
}

void OffsetAll3DPoints(polyhedron* poly, double dx, double dy, double dz) {
    if (!HasStorage(poly)) return;
    for (int64_t v = 0; v < poly->vertexCount3D; ++v) {
        poly->coords3D[v].x += dx;
        poly->coords3D[v].y += dy;
        poly->coords3D[v].z += dz;
    }
    // Every x changed, so the index is rebuilt.
    Rebuild3DVertexIndex(poly);
}

void ScaleAll3DPoints(polyhedron* poly, double factor) {
    if (!HasStorage(poly)) return;
    for (int64_t v = 0; v < poly->vertexCount3D; ++v) {
        poly->coords3D[v].x *= factor;
        poly->coords3D[v].y *= factor;
        poly->coords3D[v].z *= factor;
    }
    // Scaling changes every x key, so the index is rebuilt.
    Rebuild3DVertexIndex(poly);
}

triplex ApplySpintypeToPoint(const spintype* s, double x, double y, double z) {
    // With no spin the point comes back unchanged.
    if (!s) return triplex{x, y, z};
    // Spins the point about the axis first, then applies m as a row-major 3×4 affine matrix whose
    // fourth column is the translation.
    const triplex p = SpinPointAroundAxis(s->centre, s->axis, s->angle, triplex{x, y, z});
    const double* m = s->matrix;
    return triplex{m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
                   m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]};
}

// ---- 3D faces ----

void annotate_fop_with_highest_vert(FaceAddingOptions* o) {
    if (!o) return;
    // The result stays -1 when there is no list or the count is zero or less.
    o->highestVertex = -1;
    if (!o->vertices) return;
    for (int32_t i = 0; i < o->count; ++i)
        if (o->vertices[i] > o->highestVertex) o->highestVertex = o->vertices[i];
}

int FaceAlreadyExists3D(const polyhedron* poly, const int64_t* list, int64_t count, int64_t highest) {
    if (!poly || !list || count < 1) return 0;
    for (int64_t f = 0; f < poly->faceCount3D; ++f) {
        const PolyFace3D& face = poly->face3D[f];
        // Equal count and equal highest vertex act as a cheap filter before the rotation test.
        if (face.count != count || face.highestVertex != highest) continue;
        // Tries every rotation of the stored face, so an existing {4,7,9} matches {7,9,4} (start
        // 1); the reversed order {9,7,4} is not treated as a duplicate.
        for (int64_t start = 0; start < count; ++start) {
            if (face.vertex[start] != list[0]) continue;
            int64_t k = 1;
            while (k < count && face.vertex[(start + k) % count] == list[k]) ++k;
            if (k == count) return 1;
        }
    }
    return 0;
}

namespace {

void CutEdge(polyhedron* poly, int64_t f, int64_t edge) {
    if (edge < 0 || edge >= kMaxFaceVertices) return;
    PolyFace3D& face = poly->face3D[f];
    if (edge >= face.count) return;
    // Marks the edge as cut and clears its disdain and prefer bits.
    face.edgeFlags[edge] = (face.edgeFlags[edge] & ~uint32_t(kEdgeDisdain | kEdgePrefer)) | kEdgeCut;
    const int64_t n = face.neighbour[edge];
    if (n < 0 || n >= poly->faceCount3D) return;
    PolyFace3D& other = poly->face3D[n];
    if (other.count < 1) return;
    // The matching edge on the neighbour is one before the recorded neighbourEdge, wrapped around;
    // neighbourEdge 0 on a quad gives edge 3.
    const int64_t e = (face.neighbourEdge[edge] + other.count - 1) % other.count;
    if (e < 0) return;
    other.edgeFlags[e] = (other.edgeFlags[e] & ~uint32_t(kEdgeDisdain | kEdgePrefer)) | kEdgeCut;
}

}  // namespace

void core_Add3DFaceToPolyhedron(polyhedron* poly, FaceAddingOptions* o) {
    if (!poly || !o || o->count < 1 || !o->vertices) return;
    // Each refusal below sets a status and adds nothing, and the checks run in this order.
    if (o->count < kMinFaceVertices || o->count > kMaxFaceVertices) {
        poly->status = kPolyStatusBadVertexCount;
        return;
    }
    const int64_t count = o->count;
    // The highest vertex must be filled in before the duplicate test, which compares it.
    annotate_fop_with_highest_vert(o);
    if (o->duplicateTest && FaceAlreadyExists3D(poly, o->vertices, count, o->highestVertex)) {
        poly->status = kPolyStatusDuplicateFace;
        return;
    }
    // Also compares the last corner with the first, so a list such as {5,8,5} is refused.
    for (int64_t i = 0; i < count; ++i)
        if (o->vertices[i] == o->vertices[(i + 1) % count]) {
            poly->status = kPolyStatusRepeatedVertex;
            return;
        }
    // Corners are checked against the table size, not against the current vertex count.
    for (int64_t i = 0; i < count; ++i)
        if (o->vertices[i] < 0 || o->vertices[i] >= kMax3DVertices) {
            poly->status = kPolyStatusVertexIndexOutOfRange;
            return;
        }
    if (poly->faceCount3D >= kMax3DFaces) {
        poly->status = kPolyStatus3DFaceTableFull;
        return;
    }
    const int64_t f = poly->faceCount3D;
    // The face is recorded as written before it is filled, so later wipes cover it.
    NoteFace3DWritten(poly, f);
    PolyFace3D& face = poly->face3D[f];
    // Starts from the blank template, so every field not set below takes the template's value.
    face = poly->blankFace3D;
    face.count = count;
    for (int64_t i = 0; i < count; ++i) {
        face.vertex[i] = o->vertices[i];
        face.neighbour[i] = -1;
        face.neighbourEdge[i] = -1;
    }
    CutEdge(poly, f, o->firstCutEdge);
    CutEdge(poly, f, o->secondCutEdge);
    // group is stored as 16 bits in both fields.
    face.weirdoGroup = int16_t(o->group);
    face.faceTag = int16_t(o->group);
    face.clearedShort = 0;
    face.referenceVertex = -1;
    face.furtherIndex = o->value;
    for (int k = 0; k < 3; ++k) face.option[k] = o->longValue[k];
    face.optionShort[0] = o->shortValue[0];
    face.optionShort[1] = o->shortValue[1];
    face.highestVertex = o->highestVertex;
    face.siteLabel = o->siteId;
    face.sitePoint = o->sitePoint;
    ++poly->faceCount3D;
    // With deferUpdate set, the caller has to run Calc3DAngles and Build3DConnectivity once all
    // faces are in.
    if (!o->deferUpdate) {
        Calc3DAngles(poly);
        Build3DConnectivity(poly);
    }
    // In reference mode the list holds count + 1 entries; the extra one is kept only when it is
    // not one of the face's own corners.
    if (o->referenceMode == 1) {
        const int64_t ref = o->vertices[count];
        bool own = false;
        for (int64_t i = 0; i < count; ++i) own = own || face.vertex[i] == ref;
        if (!own) face.referenceVertex = ref;
    }
}

void Add3DFaceToPolyhedron_macro(polyhedron* poly, const int64_t* list, int32_t count, int32_t cutEdge,
                                 uint8_t defer, uint8_t duplicateTest, int64_t referenceMode, int64_t group,
                                 int64_t secondCutEdge, int64_t value) {
    FaceAddingOptions o;
    // Defaults first, so longValue, shortValue and the site fields keep their defaults.
    GetDefaultFaceAddingOptions(&o);
    o.vertices = list;
    o.count = count;
    o.firstCutEdge = cutEdge;
    o.deferUpdate = defer;
    o.duplicateTest = duplicateTest;
    o.referenceMode = referenceMode;
    o.group = group;
    o.secondCutEdge = secondCutEdge;
    o.value = value;
    core_Add3DFaceToPolyhedron(poly, &o);
}

triplex grab_vert(int64_t* cursor, const float* table) {
    // Reads one (x, y, z) triple and moves the cursor past it.
    const float* t = table + *cursor;
    *cursor += 3;
    return triplex{t[0], t[1], t[2]};
}

int try_to_add_3D_face_using_array_with_codes(polyhedron* poly, int64_t* cursor, const float* table, int reverse,
                                              int code) {
    if (!poly || !cursor || !table) return 0;
    // A face that starts with the -999 marker ends the table: the marker is skipped and 0 tells
    // the caller to stop.
    if (table[*cursor] == -999.0f) {
        *cursor += 3;
        return 0;
    }
    int64_t list[kMaxFaceVertices + 1];
    int64_t n = 0;
    triplex sum{0, 0, 0};
    bool tooMany = false;
    while (table[*cursor] != -999.0f) {
        const triplex p = grab_vert(cursor, table);
        // Every point is merged or added before the corner limit is checked, so an overlong face
        // still adds its vertices.
        const int64_t v = AddNew3DDVertToPolyhedron(poly, p);
        sum = Tadd(sum, p);
        if (n < kMaxFaceVertices) list[n++] = v; else tooMany = true;
    }
    *cursor += 3;
    if (tooMany) {
        poly->status = kPolyStatusBadVertexCount;
        return 1;
    }
    // Any -1 means a vertex could not be stored; 1 is still returned so the caller moves on to the
    // next face.
    for (int64_t i = 0; i < n; ++i)
        if (list[i] < 0) return 1;  // the vertex table is full; its status is set
    // Reversing the corner order flips the face's orientation.
    if (reverse && n >= 2)
        for (int64_t i = 0, j = n - 1; i < j; ++i, --j) std::swap(list[i], list[j]);
    FaceAddingOptions o;
    GetDefaultFaceAddingOptions(&o);
    // Faces are added without the duplicate test and with updates deferred, so the caller
    // recomputes angles and links at the end.
    o.deferUpdate = 1;
    o.duplicateTest = 0;
    o.value = -1;
    // Code 1 splits a quad into four triangles around the mean of its corners; corners
    // (0,0,0),(1,0,0),(1,1,0),(0,1,0) sum to (2,2,0), which gives a centre of (0.5,0.5,0).
    if (code == 1 && n == 4) {
        const int64_t c = AddNew3DDVertToPolyhedron(poly, Tscale(sum, 0.25));
        if (c < 0) return 1;
        for (int64_t i = 0; i < 4; ++i) {
            int64_t tri[3] = {list[i], list[(i + 1) % 4], c};
            o.vertices = tri;
            o.count = 3;
            core_Add3DFaceToPolyhedron(poly, &o);
        }
    } else {
        o.vertices = list;
        o.count = int32_t(n);
        core_Add3DFaceToPolyhedron(poly, &o);
    }
    // Labels the last face in the table, which is an earlier face if this call added none.
    if (poly->faceCount3D > 0) labelConvexPointsOf3DPolygon(poly, poly->faceCount3D - 1);
    return 1;
}

int try_to_add_3D_face_using_array(polyhedron* poly, int64_t* cursor, const float* table, int reverse) {
    return try_to_add_3D_face_using_array_with_codes(poly, cursor, table, reverse, 0);
}

int64_t Find3DFaceWithVertcountAndNorseLabel(const polyhedron* poly, int64_t count, int32_t label) {
    if (!poly) return -1;
    for (int64_t f = 0; f < poly->faceCount3D; ++f)
        if (poly->face3D[f].count == count && poly->face3D[f].norseLabel == label) return f;
    return -1;
}

int64_t Find3DFaceHavingNeighborAndVertcountAndNorseLabel(const polyhedron* poly, int64_t face, int64_t count,
                                                          int32_t label) {
    if (!poly || face < 0 || face >= poly->faceCount3D) return -1;
    const PolyFace3D& f = poly->face3D[face];
    for (int64_t k = 0; k < f.count; ++k) {
        const int64_t n = f.neighbour[k];
        // Neighbour numbers are range-checked, and the first match in edge order wins.
        if (n >= 0 && n < poly->faceCount3D && poly->face3D[n].count == count && poly->face3D[n].norseLabel == label)
            return n;
    }
    return -1;
}

int64_t anyConcaveVertOf3DFace(const polyhedron* poly, int64_t face) {
    if (!poly || face < 0 || face >= poly->faceCount3D) return -1;
    const PolyFace3D& f = poly->face3D[face];
    // Convexity code 3 marks a reflex corner; the corner's position in the face is returned, not
    // its vertex number.
    for (int64_t k = 0; k < f.count; ++k)
        if (f.convexity[k] == 3) return k;
    return -1;
}

int face3DContainsVert(int64_t face, int64_t vertex, const polyhedron* poly) {
    if (!poly || face < 0 || face >= poly->faceCount3D) return 0;
    const PolyFace3D& f = poly->face3D[face];
    for (int64_t k = 0; k < f.count; ++k)
        if (f.vertex[k] == vertex) return 1;
    return 0;
}

// ---- net vertices and faces ----

double NetMergeToleranceForShapecode(int64_t code) {
    // The ranges are tested in order and the first one that fits wins.
    if (code >= kShapeVoronoi1First && code <= kShapeVoronoi1Last) return 1e-6;
    if (code >= kShapeOrigamiPieceFirst && code <= kShapeOrigamiPieceLast) return 1e-7;
    if (code >= kShapeVoronoi2First && code <= kShapeCellLast) return 1e-6;
    // The Goldberg and quad solids: hundreds of small faces round corners
    // whose angles fall short of a full turn by a degree or less, so the two
    // copies of a corner on either side of a cut lie closer than 0.002 and
    // would merge, bending the faces beside them. Their faces are laid
    // rigidly onto exact hinges, so a shared corner lands within rounding.
    if (code >= kShapeGoldbergFirst && code <= kShapeGoldbergLast) return 1e-6;
    // Any other shape uses 0.002, the same value as kPointMergeTolerance.
    return 0.002;
}

namespace {

// Used net vertex i lies within the tolerance (squared: t2) of v, with v's
// tag and, when asked, v's solid vertex.
bool NetVertexMatches(const polyhedron* poly, int64_t i, const PolyNetPoint* v, double t2, bool sameSolid) {
    // The tag is compared after truncating it to 16 bits, the width in which it is stored.
    if (i < 0 || i >= kMax2DVertices || !poly->netVertexUsed[i] || poly->netVertexTag[i] != int16_t(v->tag))
        return false;
    if (sameSolid && poly->netVertexSolid[i] != int16_t(v->solid)) return false;
    const double dx = poly->coords2D[i][0] - v->x, dy = poly->coords2D[i][1] - v->y;
    return dx * dx + dy * dy < t2;
}

}  // namespace

int64_t CloseMatch2D_old(const polyhedron* poly, const PolyNetPoint* v, double tolerance, bool sameSolid) {
    if (!poly || !poly->coords2D || !v) return -1;
    const double t2 = tolerance * tolerance;
    // Scans every slot rather than stopping at netVertexCount, and returns the lowest matching
    // slot.
    for (int64_t i = 0; i < kMax2DVertices; ++i)
        if (NetVertexMatches(poly, i, v, t2, sameSolid)) return i;
    return -1;
}

int64_t CloseMatch2D_new(const polyhedron* poly, const PolyNetPoint* v, double tolerance, bool sameSolid) {
    if (!poly || !poly->coords2D || !v) return -1;
    // Once index inserts have failed, the index may be missing slots, so matching falls back to
    // scanning.
    if (poly->legacyNetCollider) return CloseMatch2D_old(poly, v, tolerance, sameSolid);
    const double t2 = tolerance * tolerance;
    return WalkIndex(poly->vertexIndex2D, v->x, tolerance,
                     [&](int64_t i) -> int64_t { return NetVertexMatches(poly, i, v, t2, sameSolid) ? i : -1; });
}

int64_t CloseMatch2D(const polyhedron* poly, const PolyNetPoint* v, double tolerance, bool sameSolid) {
    // Always goes through the index path, which itself falls back to scanning when the flag is
    // set.
    return CloseMatch2D_new(poly, v, tolerance, sameSolid);
}

int64_t FindAFree2DVert(polyhedron* poly) {
    if (!poly) return -1;
    for (int64_t tries = 0; tries < kMax2DVertices; ++tries) {
        // The cursor moves forward only past used slots and stays on the free slot it finds, so
        // the same slot comes back until Set2DPoint marks it used; cursor 5 with slots 5 and 6
        // used and 7 free returns 7 and leaves the cursor at 7.
        const int64_t i = poly->freeSlotCursor % kMax2DVertices;
        if (!poly->netVertexUsed[i]) return i;
        poly->freeSlotCursor = uint16_t((i + 1) % kMax2DVertices);
    }
    // A full circle of kMax2DVertices tries with no free slot means the table is full.
    poly->status = kPolyStatusNetVertexTableFull;
    return -1;
}

int64_t FindAUsed2DVert(const polyhedron* poly) {
    if (!poly) return -1;
    for (int64_t i = 0; i < kMax2DVertices; ++i)
        if (poly->netVertexUsed[i]) return i;
    return -1;
}

int64_t FindHighest2DVert(const polyhedron* poly) {
    if (!poly) return 0;
    for (int64_t i = kMax2DVertices - 1; i >= 0; --i)
        if (poly->netVertexUsed[i]) return i;
    // Returns 0 both when slot 0 is the highest used slot and when no slot is used.
    return 0;
}

void Set2DPoint(int64_t index, const PolyNetPoint* v, polyhedron* poly) {
    if (!poly || !v || index < 0 || index >= kMax2DVertices || !poly->coords2D) return;
    // Keeps the double coordinates and a float copy for rendering; it does not touch the index or
    // netVertexCount.
    poly->coords2D[index][0] = v->x;
    poly->coords2D[index][1] = v->y;
    poly->netVertex[index].x = float(v->x);
    poly->netVertex[index].y = float(v->y);
    poly->netVertexSolid[index] = int16_t(v->solid);
    poly->netVertexTag[index] = int16_t(v->tag);
    poly->netVertexUsed[index] = 1;
}

int64_t AddNew2DVertToPolyhedron(polyhedron* poly, const PolyNetPoint* v) {
    if (!poly || !v) return -1;
    if (!poly->coords2D) {
        poly->status = kPolyStatusOutOfMemory;
        return -1;
    }
    // Besides the tag, a shared net vertex must fold onto the same solid
    // vertex: a face that only touches another at a corner of a different
    // solid vertex keeps a vertex of its own, so every net vertex folds onto
    // one solid vertex and net faces link along glued edges only.
    if (poly->netVertexUsed[0]) {
        // The solid vertex must match as well as the tag, within the tolerance of the record's
        // shape code.
        const int64_t match = CloseMatch2D(poly, v, NetMergeToleranceForShapecode(poly->shapeCode), true);
        if (match >= 0) return match;
    } else {
        // An unused slot 0 is taken as an empty table, so no match is tried and index matching is
        // turned back on.
        poly->legacyNetCollider = 0;
    }
    const int64_t slot = FindAFree2DVert(poly);
    if (slot < 0) return -1;
    Set2DPoint(slot, v, poly);
    // A failed or impossible index insert switches matching to scanning for the rest of the build.
    if (!poly->vertexIndex2D || insert_skiplist(poly->vertexIndex2D, v->x, int32_t(slot)) < 0)
        poly->legacyNetCollider = 1;
    // netVertexCount holds one past the highest slot ever filled, not the number of used slots; a
    // vertex stored in slot 12 makes it at least 13.
    if (slot + 1 > poly->netVertexCount) poly->netVertexCount = slot + 1;
    return slot;
}

void Grab2DPoint(int64_t index, PolyNetPointRead* out, const polyhedron* poly) {
    if (!out) return;
    *out = PolyNetPointRead{0, 0, -1, -1, 0, -1};
    // Bad input leaves the defaults: zero coordinates, solid, tag and index -1, and used 0.
    if (!poly || index < 0 || index >= kMax2DVertices || !poly->coords2D) return;
    out->x = poly->coords2D[index][0];
    out->y = poly->coords2D[index][1];
    out->solid = poly->netVertexSolid[index];
    out->tag = poly->netVertexTag[index];
    out->used = poly->netVertexUsed[index];
    out->index = index;
}

void Grab2DPointIntoVECTOR3D(int64_t index, double* out, const polyhedron* poly) {
    // Reads the double coordinates and sets z to 0.
    const fcomplex c = Grab2DPointIntoComplex(index, poly);
    out[0] = c.re;
    out[1] = c.im;
    out[2] = 0;
}

fcomplex Grab2DPointIntoComplex(int64_t index, const polyhedron* poly) {
    if (!poly || !poly->coords2D || index < 0 || index >= kMax2DVertices) return fcomplex{0, 0};
    return fcomplex{poly->coords2D[index][0], poly->coords2D[index][1]};
}

fcomplex GrabRenderingVertIntoComplex(int64_t index, const polyhedron* poly) {
    if (!poly || index < 0 || index >= kMax2DVertices) return fcomplex{0, 0};
    // Reads the renderer's float copy, which Set2DPoint keeps in step with the doubles.
    return fcomplex{poly->netVertex[index].x, poly->netVertex[index].y};
}

void GrabRenderingVertIntoVECTOR3D(int64_t index, double* out, const polyhedron* poly) {
    const fcomplex c = GrabRenderingVertIntoComplex(index, poly);
    out[0] = c.re;
    out[1] = c.im;
    out[2] = 0;
}

void FindBoundingBoxOfFace2D(polyhedron* poly, int64_t face) {
    if (!poly || face < 0 || face >= kMaxNetFaces || !poly->coords2D) return;
    PolyNetFace& f = poly->netFace[face];
    // Starting from ±1e300 lets the first corner set both bounds; a face with no valid corners
    // keeps this inverted box.
    f.minX = f.minY = 1e300;
    f.maxX = f.maxY = -1e300;
    for (int64_t k = 0; k < f.count; ++k) {
        const int64_t v = f.vertex[k];
        // Corner numbers outside the table are skipped.
        if (v < 0 || v >= kMax2DVertices) continue;
        const double x = poly->coords2D[v][0], y = poly->coords2D[v][1];
        f.minX = std::fmin(f.minX, x);
        f.maxX = std::fmax(f.maxX, x);
        f.minY = std::fmin(f.minY, y);
        f.maxY = std::fmax(f.maxY, y);
    }
}

int64_t Add2DFaceToPolyhedron(polyhedron* poly, const int64_t* list, int64_t count, int useGivenSlot, int64_t slot,
                              int64_t, EdgeTable* edges) {
    if (!poly || !list || count < 1) return -1;
    if (count < kMinFaceVertices || count > kMaxFaceVertices) {
        poly->status = kPolyStatusBadVertexCount;
        return -1;
    }
    // With a given slot the face count is left alone; otherwise the face goes at the end and the
    // count grows.
    const int64_t s = useGivenSlot ? slot : poly->netFaceCount;
    if (s < 0 || s >= kMaxNetFaces) {
        poly->status = kPolyStatusNetFaceTableFull;
        return -1;
    }
    NoteNetFaceWritten(poly, s);
    PolyNetFace& f = poly->netFace[s];
    // The blank net face template supplies every field not set below.
    f = poly->blankNetFace;
    f.count = count;
    for (int64_t k = 0; k < count; ++k) {
        f.vertex[k] = list[k];
        f.neighbour[k] = -1;
        f.neighbourEdge[k] = -1;
    }
    f.searchLevel = 0;
    if (!useGivenSlot) ++poly->netFaceCount;
    // Passes the range from s to s + 1, so only the new face is registered and linked against
    // edges already in the table.
    if (edges) LinkFacesThroughEdgeTable(poly->netFace, s, s + 1, poly->netVertexUses, kMax2DVertices, edges);
    // The bounding box is computed from the double coordinates of the corners.
    FindBoundingBoxOfFace2D(poly, s);
    return s;
}
