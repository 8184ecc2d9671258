// The solid of the current output mode as the polyhedron exports write it:
// its build for writing, which net triangles carry each 3D face, the
// centring and scaling, the mirror rule, the tracing of a net corner back to
// its solid vertex and the texture's frame over the net. The writers (OBJ
// and MTL, STL, DXF, Mathematica) each have a file of their own.
#pragma once

#include <cstdint>
#include <vector>

#include "common/vectors.h"

struct polyhedron;
struct PolyFace3D;
struct TextSink;

// The work area's polyhedron (made when there is none yet), or null.
polyhedron* ExportPolyhedron();

// Builds the solid of output mode `mode` as the writers do; false when the
// mode has no solid or this build cannot make it whole (nothing to export).
bool BuildSolidForExport(int64_t mode);

// Builds the shape on a scratch record (the set-up a net export asks for)
// and returns its fragment tally, the fragments to which growth joined at
// least six faces; 99 when the record cannot be had.
int64_t BuildPolyAndCountFragmentsAndDisposePoly(int64_t shapeCode);

// The solid and net a final render draws: the finer build of the solids
// that have one (rind balls, geodesics), whatever the last render was, since
// the OBJ export's texture is rendered that way; the net set up as a render
// sets it up (set-up 1, no tabs at a net setting B of 0; the crevice set-up
// gives the same files). So the texture's render finds the writers' build
// in place instead of building the solid again.
void RebuildForExport(polyhedron* p, int64_t mode);
// The work area's polyhedron built for output mode `mode`; null, with the
// sink failed, when there is none.
polyhedron* RebuiltForWriting(TextSink* s, int64_t mode);

// Marks, per 3D face, the net triangles that export it: the triangles of the
// first fragment (in triangle order) that shows the face; tab triangles and
// triangles showing no face are not exported. Rewrites every face's owner tag.
void IdentifyExportableTriangles(polyhedron* p);
// Highest 3D vertex index any face lists (-1 without faces): vertices 0 up to
// it are written, so face indices keep their meaning.
int64_t HighestListedVertex(const polyhedron* p);
// Box of the vertices faces use in the frame the files write them in
// (ExportDirection; vertex 0 when no face uses one).
void get_3D_bounding_box(const polyhedron* p, triplex* lo, triplex* hi);
// The box's centre and the factor that makes its largest side 2 (1 for a
// box without extent).
void get_3D_center_and_scale(const polyhedron* p, triplex* centre, double* scale);
// The frame the files write the solid in: a direction of the picture's
// sphere as y-up viewers show it, north +y and the map seen from outside as
// on a globe. A solid whose picture stands turned against it is turned to
// its picture first (TurnSolidToItsPicture). With the mirror flag clear the
// solid's (x, y, z) is then written (-x, y, z) and each face's corners
// backwards, so that it still faces out; with it set, as it stands.
triplex ExportDirection(const polyhedron* p, const triplex& d);
// Turned into that frame, less the centre (in that frame), scaled.
triplex ExportPosition(const polyhedron* p, const triplex& v, const triplex& centre, double scale);
// The solid vertex of corner k (0..2) of net triangle t, -1 when it cannot
// be traced.
int64_t TraceTriangleCorner(const polyhedron* p, int64_t t, int k);
// Highest net vertex that any net face or exportable triangle names (-1
// without): the texture coordinates and net points written cover them all.
int64_t HighestNamedNetVertex(const polyhedron* p);

// The unit square of the texture picture over the net: u = (x - xCentre) *
// fitScale + 0.5 across, v likewise down, as the renderer frames the net in
// a square picture.
struct NetTextureFrame {
    double xCentre = 0, yCentre = 0, fitScale = 1;
};
NetTextureFrame TextureFrameOfNet(const polyhedron* p);

// ---- small reads of the solid, bounded by its tables ----
// The 3D face a net face shows, -1 for none (both -1 and indices past the
// face table mean none).
int64_t FaceOfNetFace(const polyhedron* p, int64_t nf);
int64_t FaceCount(const polyhedron* p);
int64_t CornerCount(const PolyFace3D& f);
bool VertexValid(const polyhedron* p, int64_t v);
// Which vertices any face lists (one byte a vertex of the table).
std::vector<uint8_t> VerticesFacesUse(const polyhedron* p);
// Vertex v, the origin when it is not one.
triplex VertexAt(const polyhedron* p, int64_t v);
// The unit normal of (b - c) x (a - b); (0, 0, 1) when it has no length.
triplex FacetNormal(const triplex& c, const triplex& b, const triplex& a);
inline float F32(double v) { return float(v); }
