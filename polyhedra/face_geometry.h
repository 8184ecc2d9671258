// Geometry of one face: stepping round its corners, its normal, area,
// corner angles and corner convexity, for 3D faces and net faces.
#pragma once

#include <cstdint>

#include "polyhedra/polyhedron.h"

// The next or previous corner of a net face or a 3D face (0 for a face that
// does not exist).
int64_t Next2Dvertex(const polyhedron* poly, int64_t face, int64_t corner);
int64_t Prev2Dvertex(const polyhedron* poly, int64_t face, int64_t corner);
int64_t Prev3Dvertex(const polyhedron* poly, int64_t face, int64_t corner);

// From the corner's point to the next corner's point.
triplex edgeVectorStartingAt3DPolyVert(const polyhedron* poly, int64_t face, int64_t corner);
// The unit vectors from the corner to the previous and to the next corner (a
// zero edge gives the zero vector); their dot product (0 with a zero edge)
// and its arccos, the corner's interior angle.
void normalizedVectorsFlanking3DVertex(const polyhedron* poly, int64_t face, int64_t corner, triplex* toPrevious,
                                       triplex* toNext);
double dot_productAt3DVertex(const polyhedron* poly, int64_t face, int64_t corner);
double InternalAngleAround3DVertex(const polyhedron* poly, int64_t face, int64_t corner);
int64_t extremePointIn3DPolygon(const polyhedron* poly, int64_t face);
// The unit normal by the right-hand rule over the corners, taken at the
// extreme corner so that non-convex faces get the right side; (0, 0, 0) when
// degenerate. Stores the extreme corner in the face.
triplex normalOf3DPolygon(polyhedron* poly, int64_t face);
// Writes the unit normal and returns the face's area.
double unsignedAreaAndNormalOf3DPolygon(polyhedron* poly, int64_t face, triplex* normal);
// Stores the normal and labels every corner: 1 collinear, 2 convex, 3 reflex.
void labelConvexPointsOf3DPolygon(polyhedron* poly, int64_t face);
void Calc3DAngles(polyhedron* poly);
// Corner angles and edge headings of the net faces.
void Calc2DAnglesAroundFaces(polyhedron* poly);
