/*
 * Prepares the work area's polyhedron for the writers and answers the questions they share. It
 * rebuilds the solid and net for an output mode, then tags, for each 3D face, the net triangles
 * that will carry it. It gives the frame and scale vertices are written in, traces net corners
 * back to solid vertices, and frames the texture over the net. Each table read is clamped to its
 * fixed maximum and its stored count. Every writer must go through RebuildForExport (or
 * RebuiltForWriting) first, because the exportable flags and face owner tags it sets are read
 * afterwards.
 */
#include "files/poly_export.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "files/export_text.h"
#include "host_access/FilterBigDocument.h"
#include "polyhedra/face_geometry.h"
#include "polyhedra/poly_storage.h"
#include "polyhedra/polyhedron_params.h"
#include "records/data.h"
#include "records/plugin_globals.h"
#include "records/work_area.h"
#include "projections/polyhedral_transform.h"
#include "render/render_context.h"
#include "solids/poly_setup.h"

namespace {

// A face index must pass both the fixed table size and the count of faces actually built.
bool FaceIndexValid(const polyhedron* p, int64_t f) { return f >= 0 && f < kMax3DFaces && f < p->faceCount3D; }

}  // namespace

int64_t FaceOfNetFace(const polyhedron* p, int64_t nf) {
    if (nf < 0 || nf >= kMaxNetFaces || nf >= p->netFaceCount) return -1;
    const int64_t f = p->netFace[nf].face3D;
    return FaceIndexValid(p, f) ? f : -1;
}

int64_t FaceCount(const polyhedron* p) { return std::clamp<int64_t>(p->faceCount3D, 0, kMax3DFaces); }

int64_t CornerCount(const PolyFace3D& f) { return std::clamp<int64_t>(f.count, 0, kMaxFaceVertices); }

bool VertexValid(const polyhedron* p, int64_t v) { return p->coords3D && v >= 0 && v < kMax3DVertices; }

// The vector has one byte for each slot of the vertex table, so it can be indexed directly by
// vertex number.
std::vector<uint8_t> VerticesFacesUse(const polyhedron* p) {
    std::vector<uint8_t> used(size_t(kMax3DVertices), 0);
    for (int64_t f = 0; f < FaceCount(p); ++f)
        for (int64_t k = 0; k < CornerCount(p->face3D[f]); ++k)
            if (VertexValid(p, p->face3D[f].vertex[k])) used[size_t(p->face3D[f].vertex[k])] = 1;
    return used;
}

triplex FacetNormal(const triplex& c, const triplex& b, const triplex& a) {
    // Example: c = (0,0,0), b = (1,0,0), a = (1,1,0) gives u = (1,0,0) and v = (0,1,0), so n =
    // (0,0,1). Corners counterclockwise as seen from +z give +z.
    const triplex u = Tsub(b, c), v = Tsub(a, b);
    const triplex n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    const double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    // The negated test also catches a NaN length; degenerate or non-finite facets fall back to +z
    // rather than dividing by zero.
    if (!(len > 0.0) || !std::isfinite(len)) return {0.0, 0.0, 1.0};
    return {n.x / len, n.y / len, n.z / len};
}

triplex VertexAt(const polyhedron* p, int64_t v) { return VertexValid(p, v) ? p->coords3D[v] : triplex{0, 0, 0}; }

void RebuildForExport(polyhedron* p, int64_t mode) {
    // Identification must follow the build, because it reads the net triangles and faces the build
    // has just made.
    HooBoyPolySetup(mode, p, 0, 1, 0, GetBufferProcs(), 1, 1.0f, 0.0f, 0.0f);
    IdentifyExportableTriangles(p);
}

polyhedron* RebuiltForWriting(TextSink* s, int64_t mode) {
    polyhedron* p = ExportPolyhedron();
    if (!p) {
        // Marks the sink failed, so the writer can finish at once without writing anything.
        s->failed = true;
        return nullptr;
    }
    RebuildForExport(p, mode);
    return p;
}

int64_t BuildPolyAndCountFragmentsAndDisposePoly(int64_t shapeCode) {
    polyhedron* scratch = NewPolyhedron(0.5f, 0.0f);
    // 99 stands for "no record" to the caller; the scratch record is freed below, so the tally is
    // read before that.
    if (!scratch) return 99;
    scratch->shapeCode = shapeCode;
    SetUpReallyGeneralPolyhedron(scratch, shapeCode, kSetUpNetWithCrevices, 1, 0, GetBufferProcs(), 1, 0.0f);
    const int64_t tally = scratch->fragmentTally;
    FreePolyhedron(&scratch);
    return tally;
}

bool BuildSolidForExport(int64_t mode) {
    polyhedron* p = ExportPolyhedron();
    // A mode without a solid leaves the last build in place: never export that.
    if (!p || !IsExportablePolyhedron(mode)) return false;
    RebuildForExport(p, mode);
    // A build flagged unbuilt, or one with no net triangles or no faces, has nothing to write.
    if (p->unbuilt || p->netTriangleCount <= 0 || p->faceCount3D <= 0) return false;
    switch (p->status) {
        case kPolyStatusGood:
        case kPolyStatusRepeatedVertex:
        case kPolyStatusDuplicateFace:
        case kPolyStatusTabVertexLimit:
            break;
        default: return false;  // a build stopped at a limit holds part of the solid
    }
    // At least one triangle must have survived identification; a net made only of tabs is refused.
    for (int64_t t = 0; t < p->netTriangleCount; ++t)
        if (p->netTriangle[t].exportable) return true;
    return false;
}

polyhedron* ExportPolyhedron() {
    if (!gData || !gData->storage) return nullptr;
    // The work area frees it with the rest at shut-down.
    if (!gData->storage->polyStore) gData->storage->polyStore = NewPolyhedron(0.5f, 0.0f);
    // The back pointer is set on every call, not only on creation, so it follows the current
    // gData.
    if (gData->storage->polyStore) gData->storage->polyStore->data = gData;
    return gData->storage->polyStore;
}

void IdentifyExportableTriangles(polyhedron* p) {
    if (!p) return;
    for (PolyFace3D& f : p->face3D) f.exportOwner = 0;
    // Every slot up to the table's maximum is cleared below, not only the first n, so no flag is
    // left over from an earlier, larger net.
    const int64_t n = std::clamp<int64_t>(p->netTriangleCount, 0, kMaxNetTriangles);
    for (int64_t t = 0; t < kMaxNetTriangles; ++t) p->netTriangle[t].exportable = 0;
    for (int64_t t = 0; t < n; ++t) {
        PolyNetTriangle& tri = p->netTriangle[t];
        if (tri.isTab) continue;
        const int64_t f = FaceOfNetFace(p, tri.netFace);
        if (f < 0) continue;
        // A net without fragment numbers still claims each face once.
        const int32_t owner = tri.fragment != 0 ? tri.fragment : -1;
        if (p->face3D[f].exportOwner == 0) p->face3D[f].exportOwner = owner;
        tri.exportable = p->face3D[f].exportOwner == owner ? 1 : 0;
    }
}

int64_t HighestListedVertex(const polyhedron* p) {
    int64_t high = -1;
    for (int64_t f = 0; f < FaceCount(p); ++f)
        for (int64_t k = 0; k < CornerCount(p->face3D[f]); ++k)
            if (VertexValid(p, p->face3D[f].vertex[k])) high = std::max(high, p->face3D[f].vertex[k]);
    return high;
}

void get_3D_bounding_box(const polyhedron* p, triplex* lo, triplex* hi) {
    const std::vector<uint8_t> used = VerticesFacesUse(p);
    bool any = false;
    for (int64_t v = 0; v < kMax3DVertices; ++v) {
        if (!used[size_t(v)]) continue;
        const triplex c = ExportDirection(p, p->coords3D[v]);
        // The first used vertex seeds both corners of the box; later vertices only widen it.
        if (!any) {
            *lo = *hi = c;
            any = true;
            continue;
        }
        lo->x = std::min(lo->x, c.x), lo->y = std::min(lo->y, c.y), lo->z = std::min(lo->z, c.z);
        hi->x = std::max(hi->x, c.x), hi->y = std::max(hi->y, c.y), hi->z = std::max(hi->z, c.z);
    }
    if (!any) *lo = *hi = ExportDirection(p, VertexAt(p, 0));
}

void get_3D_center_and_scale(const polyhedron* p, triplex* centre, double* scale) {
    triplex lo{}, hi{};
    get_3D_bounding_box(p, &lo, &hi);
    *centre = {0.5 * (lo.x + hi.x), 0.5 * (lo.y + hi.y), 0.5 * (lo.z + hi.z)};
    // Example: lo = (-3,0,0) and hi = (1,2,1) give centre (-1,1,0.5), largest side 4 and scale
    // 0.5, so the longest side maps to -1..1.
    const double side = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
    *scale = side > 0.0 && std::isfinite(side) ? 2.0 / side : 1.0;
}

triplex ExportDirection(const polyhedron* p, const triplex& d) {
    double q[3] = {d.x, d.y, d.z};
    TurnSolidToItsPicture(p, q);
    // With mirror clear, x is negated, which turns the solid into its mirror image; the writers
    // reverse corner order to match.
    return p->mirror ? triplex{q[0], q[1], q[2]} : triplex{-q[0], q[1], q[2]};
}

triplex ExportPosition(const polyhedron* p, const triplex& v, const triplex& centre, double scale) {
    const triplex w = ExportDirection(p, v);
    return {scale * (w.x - centre.x), scale * (w.y - centre.y), scale * (w.z - centre.z)};
}

int64_t TraceTriangleCorner(const polyhedron* p, int64_t t, int k) {
    if (t < 0 || t >= kMaxNetTriangles || k < 0 || k > 2) return -1;
    const PolyNetTriangle& tri = p->netTriangle[t];
    const int64_t f = FaceOfNetFace(p, tri.netFace);
    if (f < 0) return -1;
    const PolyNetFace& nf = p->netFace[tri.netFace];
    const int64_t n = tri.vertex[k];
    const int64_t count = std::clamp<int64_t>(nf.count, 0, kMaxFaceVertices);
    int64_t at = -1;
    for (int64_t i = 0; i < count; ++i)
        if (nf.vertex[i] == n) at = i;
    if (at < 0 || count == 0) return -1;
    const PolyFace3D& face = p->face3D[f];
    // C++ % keeps the sign of a negative offset, so it is brought into 0..count-1. Example: count
    // 5 and offset -1 give ((-1 % 5) + 5) % 5 = 4; with at = 2, the corner is (4 + 2) % 5 = 1.
    const int64_t offset = ((nf.vertexOffset % count) + count) % count;
    const int64_t corner = (offset + at) % count;
    // The corner is checked again against the 3D face's own corner count, which can differ from
    // the net face's.
    return corner < CornerCount(face) ? face.vertex[corner] : -1;
}

int64_t HighestNamedNetVertex(const polyhedron* p) {
    int64_t high = -1;
    const int64_t faces = std::clamp<int64_t>(p->netFaceCount, 0, kMaxNetFaces);
    for (int64_t nf = 0; nf < faces; ++nf)
        for (int64_t i = 0; i < std::clamp<int64_t>(p->netFace[nf].count, 0, kMaxFaceVertices); ++i)
            high = std::max(high, p->netFace[nf].vertex[i]);
    const int64_t n = std::clamp<int64_t>(p->netTriangleCount, 0, kMaxNetTriangles);
    for (int64_t t = 0; t < n; ++t)
        if (p->netTriangle[t].exportable)
            for (int64_t v : p->netTriangle[t].vertex) high = std::max(high, v);
    // Capped at the last slot of the 2D table, so the writers never read past it.
    return std::min<int64_t>(high, kMax2DVertices - 1);
}

NetTextureFrame TextureFrameOfNet(const polyhedron* p) {
    FramingBox box{};
    FrameNetOfMode(p, 1.0, &box);
    NetTextureFrame f;
    f.xCentre = box.xCentre;
    f.yCentre = box.yCentre;
    // A zero, negative or non-finite fit falls back to 1, so texture coordinates stay finite.
    f.fitScale = std::isfinite(box.fitScale) && box.fitScale > 0 ? box.fitScale : 1.0;
    return f;
}
