/*
 * Creates the side solids that computed shapes are built beside. A scratch polyhedron shares the
 * target's net arguments and data, and can be filled with a base solid by a set-up function that
 * is registered once and kept in a file-level pointer. Each failure empties the target and leaves
 * the reason in its status.
 */
#include "polyhedra/solid_support.h"

#include <cmath>

#include "polyhedra/face_geometry.h"
#include "polyhedra/face_links.h"
#include "polyhedra/poly_queries.h"
#include "polyhedra/poly_storage.h"
#include "polyhedra/poly_store.h"

void FailBuild(polyhedron* target, int64_t status) {
    ResetFacesAndVertsToEmpty(target);
    target->status = status;
}

polyhedron* NewScratchSolidFor(polyhedron* target) {
    polyhedron* scratch = NewPolyhedron(target->net.firstArgument, target->net.secondArgument);
    if (!scratch) {
        FailBuild(target, kPolyStatusOutOfMemory);
        return nullptr;
    }
    scratch->data = target->data;
    return scratch;
}

namespace {

SolidAloneSetUp gSolidAloneSetUp = nullptr;

}  // namespace

void HandDownSolidSetUp(SolidAloneSetUp setUp) { gSolidAloneSetUp = setUp; }
SolidAloneSetUp HandedDownSolidSetUp() { return gSolidAloneSetUp; }

polyhedron* NewBaseSolidFor(polyhedron* target, int64_t code) {
    polyhedron* scratch = NewScratchSolidFor(target);
    if (scratch && !BuildBaseSolid(scratch, code)) {
        const int64_t status = scratch->status;
        // A failed set-up that left its status good or unbuilt, such as good with no faces, is
        // reported as unbuilt, so the target never stays good after a failed base.
        FailBuild(target, status != kPolyStatusGood && status != kPolyStatusUnbuilt ? status : kPolyStatusUnbuilt);
        FreeScratchSolid(&scratch);
    }
    return scratch;
}

void FreeScratchSolid(polyhedron** scratch) { FreePolyhedron(scratch); }

int BuildBaseSolid(polyhedron* poly, int64_t code) {
    if (!gSolidAloneSetUp) {
        poly->status = kPolyStatusUnbuilt;
        return 0;
    }
    gSolidAloneSetUp(poly, code);
    return poly->status == kPolyStatusGood && poly->faceCount3D > 0 ? 1 : 0;
}

triplex SpherePointOfFractions(double u, double v, double r) {
    // u = 0.5 gives lambda 0 and v = 0.5 gives sinPhi 0, so the pair lands on the equator at (0,
    // 0, r).
    const float lambda = float(2.0 * 3.14159265358979323846 * (u - 0.5));
    const double sinPhi = std::sin(-3.14159265358979323846 * (v - 0.5));
    // The clamp at zero means rounding near the poles never feeds sqrt a negative value.
    const double cosPhi = std::sqrt(std::fmax(0.0, 1.0 - sinPhi * sinPhi));
    return triplex{r * cosPhi * double(std::sin(lambda)), r * sinPhi, r * cosPhi * double(std::cos(lambda))};
}

void AddBuiltFace(polyhedron* poly, const int64_t* corners, int count, int cut, int cut2, int64_t tag,
                  int64_t reference) {
    int64_t list[kMaxFaceVertices + 1];
    if (count < kMinFaceVertices || count > kMaxFaceVertices) {
        poly->status = kPolyStatusBadVertexCount;
        return;
    }
    for (int k = 0; k < count; ++k) {
        if (corners[k] < 0) return;  // the vertex store is full: its status says so
        list[k] = corners[k];
    }
    list[count] = reference;
    Add3DFaceToPolyhedron_macro(poly, list, count, cut, 1, 0, reference >= 0 ? 1 : 0, tag, cut2, -1);
}

void AddFaceAtPoints(polyhedron* poly, const triplex* points, int count, int cut, int cut2, int64_t tag) {
    int64_t list[kMaxFaceVertices];
    // A count above kMaxFaceVertices fills only the buffer. AddBuiltFace then rejects it with a
    // bad-vertex-count status before it reads any corner.
    for (int k = 0; k < count && k < kMaxFaceVertices; ++k) list[k] = AddNew3DDVertToPolyhedron(poly, points[k]);
    AddBuiltFace(poly, list, count, cut, cut2, tag);
}
