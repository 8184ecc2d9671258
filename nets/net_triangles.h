// Net faces cut into the triangles the renderer searches: ear clipping of
// each face, and the triangle records with what the renderer and the tabs
// read per triangle (outline edges, tab flags, corners, glue-under faces).
#pragma once

#include <cstdint>

#include "polyhedra/flat_face.h"
#include "polyhedra/polyhedron.h"

// Appends the triangles of net face `face`, consecutive, and records them as
// the face's first triangle and count. The ear is the corner that
// indexOfAConvexVertIdeallyWithConcaveNeighborInTempface picks; only ears
// holding no other corner count as convex, judged by the face's own
// orientation, so concave faces (the star solids' pentagrams) and clockwise
// faces are covered exactly; a face whose corners all lie on one line gets
// none.
void EarClip(int64_t face, polyhedron* poly);
// Ear choice over a flat face's convexity labels (labelConvexPointsOfTempface:
// 2 convex, 3 reflex): whether corner i has a reflex neighbour; the first
// convex corner with one, else the last convex corner, -1 when none is
// convex. Deleting corner i keeps the others in order (an index outside the
// face changes nothing); a corner read as a point has z = 0.
bool eitherNeighborOfTempfaceVertIsConcave(const temp2Dface* temp, int64_t i);
int64_t indexOfAConvexVertIdeallyWithConcaveNeighborInTempface(const temp2Dface* temp);
void DeleteVertexFromTempface(int64_t i, temp2Dface* temp);
triplex grab_coordinatesOfTempface(const temp2Dface* temp, int64_t i);
// Prints the face's outline, closed, as a Mathematica Graphics[Line[...]]
// line on standard output: a debugging aid.
void printTempfaceInMathematicaForm(const temp2Dface* temp);
// Fills triangle `slot` from corners a, b, c of net face `face` and counts
// it; status 7 and nothing written when the table is full.
void MakeNetTriangle(int64_t slot, polyhedron* poly, int64_t face, int64_t a, int64_t b, int64_t c, uint16_t tag);
// First triangle and count of every net face from the triangle table.
void describeTrianglesInFaces(polyhedron* poly);
// The per-edge corner and glue-under fields of one triangle edge, the edge
// starting at corner `faceCorner` of the triangle's net face.
void AddGlueUnderInfo(int64_t edge, int64_t faceCorner, polyhedron* poly, int64_t face, int64_t triangle);
// Twice the signed area of net face `face` (positive counter-clockwise).
double NetFaceDoubledArea(const polyhedron* poly, int64_t face);
// The per-triangle data the transform reads beyond the 3D corners: tab
// owners, the fancy flag and the net's bounding box in net.boundsBox (left,
// right, top, bottom). Runs after the net triangles and their corners exist.
void Fill_in_rind_precalculables(polyhedron* poly);
// Clears the joining flags of every 3D face slot's edges.
void WipeSlicingInfo(polyhedron* poly);
// The centroid of the net corners of the net face showing the 3D face that
// must be joined (site kSiteMustJoin; the last such face); (-2, -2) when none.
void guessAt2DCenterPointOfVoronoi(const polyhedron* poly, double* x, double* y);
