// Curved-origami (Yang) solids: a regular base solid, or one polygon given
// twice, each face of which becomes a sheet of paper folded along curved
// creases. See origami.cpp for the band geometry.
#pragma once

#include <cstdint>

#include "common/geometry.h"
#include "polyhedra/polyhedron.h"

// Minimises objective(record, angle) over one angle, starting at 0, to the
// tolerance 1e-21: the numerical search the hinge angles come from. The
// product hands in its simplex (objective kind 13) from above.
using HingeSearch = double (*)(double (*objective)(void* record, double angle), void* record);
void SetOrigamiHingeSearch(HingeSearch search);
HingeSearch OrigamiHingeSearch();

inline constexpr int kYangHingeSlots = 20;
inline constexpr int kYangSteps = 15;  // samples per half-side beyond its middle

struct YangContext {
    polyhedron* poly;
    int64_t parameter;
    double hinge[kYangHingeSlots];        // hinge angle of sample step k
    uint8_t hingeKnown[kYangHingeSlots];
    int32_t style;
};

// Solid kinds.
enum : int64_t {
    kYangKindTetrahedron = 0,
    kYangKindCube = 1,
    kYangKindOctahedron = 2,
    kYangKindDodecahedron = 3,
    kYangKindIcosahedron = 4,
    kYangKindTwoSidedTriangle = 5,
    kYangKindTwoSidedSquare = 6,
    kYangKindTwoSidedPentagon = 8,
};

// One half-piece of the prototype element, before it is scaled onto the base
// solid: crease points a, axis feet h and seam feet l for k = 0..15, over the
// canonical face (corners at circumradius 1 in z = 0, corner 1 at +y, the
// base solid's centre at (0, 0, -centreDepth)); the half toward corner 1
// along side A.
struct YangHalfPiece {
    triplex a[kYangSteps + 1], h[kYangSteps + 1], l[kYangSteps + 1];
    double centreDepth;
    triplex hatNormal, seamNormal;  // unit normals of the two mirrors, toward the paper
};

// The base solid's dihedral angle and the reference parameter offset of a kind.
double YangDihedral(int64_t kind);
double YangSecondValue(int64_t kind);
// Builds the half-piece, finding (or reading from the context's memo) the
// hinge angle of every step. False when no hinge search is at hand.
bool BuildYangHalfPiece(YangContext* ctx, int64_t kind, int n, YangHalfPiece* out);

// One element of each face of the base solid (its corners from the 1-based
// face list, `sides` a face), the prototype placed by the similarity that
// lays its tips on the face's corners; then the groups and fragments paired.
void Build_YangPlatonicSolid(YangContext* ctx, int64_t kind, int64_t faceCount, int64_t sides,
                             const double* coords, const uint16_t* faces, int32_t style);

// The solids by name: Build_YangPlatonicSolid on their base tables.
using YangBuilder = void (*)(YangContext* ctx);
void Build_YangTet(YangContext* ctx);          // tetrahedron, triangle curves
void Build_YangTetWide(YangContext* ctx);      // tetrahedron, kjarkatri curves
void Build_YangCube(YangContext* ctx);         // cube, square curves
void Build_SquircleCube(YangContext* ctx);     // cube, squircle curves
void Build_YangOct(YangContext* ctx);          // octahedron
void Build_YangDodecahedron(YangContext* ctx); // dodecahedron, pentagon curves
void Build_YangIcosahedron(YangContext* ctx);  // icosahedron
void Build_Tribox(YangContext* ctx);           // a triangle given twice
void Build_squarebox(YangContext* ctx);        // a square given twice
void Build_squirclebox(YangContext* ctx);      // the same, squircle curves
void Build_Pentbox(YangContext* ctx);          // a pentagon given twice
// The same with the context's polyhedron given fresh storage first and the
// solid measured and linked after (Calc3DAngles, Build3DConnectivity);
// return what the links return, 0 when the storage cannot be had.
int64_t Build_YangTet_VorneskEntry(YangContext* ctx);
int64_t Build_YangTetWide_VorneskEntry(YangContext* ctx);
int64_t Build_YangCube_VorneskEntry(YangContext* ctx);
int64_t Build_SquircleCube_VorneskEntry(YangContext* ctx);
int64_t Build_YangDodecahedron_VorneskEntry(YangContext* ctx);
int64_t Build_YangIcosahedron_VorneskEntry(YangContext* ctx);
int64_t Build_squarebox_VorneskEntry(YangContext* ctx);
int64_t Build_squirclebox_VorneskEntry(YangContext* ctx);
int64_t Build_Tribox_VorneskEntry(YangContext* ctx);
int64_t Build_Pentbox_VorneskEntry(YangContext* ctx);
int64_t Build_YangOct_VorneskEntry(YangContext* ctx);

// The shape codes 171-196: false for any other code; builds the solid into
// poly through its entry (storage, angles and links included).
bool IsYangShapecode(int64_t code);
bool BuildYangShapecode(polyhedron* poly, int64_t code, int64_t parameter);

// Elements. Corners are the element's side middles (the central polygon's
// corners) counter-clockwise in the element's own plane, corner j the middle
// of the side that ends at its corner j; the pieces follow them (grown
// middles grow the element). The spintype carries the element onto the
// solid. Element e takes groups (2n + 1)e (its central polygon) and the two
// after it for each corner piece, and fragment e + 1. Each corner piece
// reports where its tip lands (through the spintype): on the base solid's
// corner.
void BuildOneAnyElement(const triplex* corners, int64_t n, YangContext* ctx, const spintype* spin, triplex* tips,
                        int64_t e, int64_t kind);
void BuildOneYangTriangleElement(triplex c0, triplex c1, triplex c2, YangContext* ctx, const spintype* spin,
                                 triplex* tips, int64_t e, int64_t kind);
void BuildOneYangSquareElement(triplex c0, triplex c1, triplex c2, triplex c3, YangContext* ctx, const spintype* spin,
                               triplex* tips, int64_t e, int64_t kind);
void BuildOneYangDodecElement(triplex c0, triplex c1, triplex c2, triplex c3, triplex c4, YangContext* ctx,
                              const spintype* spin, triplex* tips, int64_t e, int64_t kind);
// A tetrahedron's element: its first two tips, whose distance is the
// element's reference length.
void BuildOneYangTetElement(triplex c0, triplex c1, triplex c2, YangContext* ctx, const spintype* spin,
                            triplex* tip0, triplex* tip1, int64_t e, int64_t kind);
// One corner piece, both halves, in groups `group` (the hat side) and
// group + 1 (the lens side). The frame: the side middles A and B it joins
// (its first half runs from A), the element's centre, BuildFrame's u and v
// of those three, and u × v.
void BuildYangStuff(const triplex* frame, triplex* tip, const spintype* spin, YangContext* ctx, int64_t group,
                    int64_t fragment, int64_t kind);

// Emission through the spintype: a vertex found within 2e-5 or added (-1
// with status 5 when the table is full, or with no context); a face of at
// most 10 of the points in the group (angles and links are left to the end
// of the build); a quadrilateral or a triangle of a corner piece.
int64_t DumpYangPoint(YangContext* ctx, triplex point, const spintype* spin);
void DumpYangPolygon(const triplex* points, int64_t count, YangContext* ctx, int64_t group, const spintype* spin);
void DumpYangTetQuad(const triplex* points, YangContext* ctx, const spintype* spin, int64_t group);
void DumpYangTri(const triplex* points, YangContext* ctx, const spintype* spin, int64_t group);

// Frames: u = unit(B - A), v = unit((A + B)/2 - C) (zero vectors where a
// length is 0); a face's basis (u along its first edge, w its unit normal by
// the turn of its first corners, v = w × u) and the length of its first edge.
void BuildFrame(triplex A, triplex B, triplex C, triplex* u, triplex* v);
void FindBasisFromTriFace(const triplex* corners, int64_t count, triplex* u, triplex* v, triplex* w, double* length);
void FindBasisFromSquareFace(const triplex* corners, int64_t count, triplex* u, triplex* v, triplex* w,
                             double* length);
void FindBasisFromDodecFace(const triplex* corners, int64_t count, triplex* u, triplex* v, triplex* w,
                            double* length);
triplex CentroidOfTriplexList(const triplex* list, int64_t count);  // zero for none
// Subtracts the first point from every point.
void RecenterOnZerothElement(triplex* list, int64_t count);
// (x, -z, y): a quarter turn about the x axis; of every vertex of a solid
// that owns its storage.
triplex Dizzify(triplex p);
void DizzifyAll3DPoints(polyhedron* poly);
