// Which 3D face each net face shows, and which of its corners a net face's
// corner 0 stands for, worked out from the corner angles when a net comes
// from a table: one net face is anchored to a matching 3D face and the
// correspondence spreads across the net links and the 3D links together.
// A grown net knows its faces already (correspondenceGiven). Any corner
// whose angle disagrees sets correspondenceFailed; the work goes on.
#pragma once

#include <cstdint>

#include "polyhedra/polyhedron.h"

// Two corner angles match when they differ by less than this (radians).
inline constexpr double kCorrespondenceAngleTolerance = 0.0025;

// 1, or 0 when a net read from a table finds no anchor.
int64_t DetermineCorrespondence(polyhedron* poly);
// Net corner k2 of the net face stands for corner k3 of the 3D face.
void ProclaimCorrespondence(int64_t netFace, int64_t k2, int64_t face3D, int64_t k3, polyhedron* poly);
// Ties every net face reachable from this one that shows no 3D face yet,
// depth first (an explicit stack: nets run to 25,290 faces).
void Propagate(int64_t netFace, polyhedron* poly);
bool faces_are_congruent(int64_t netFace, int64_t k2, int64_t face3D, int64_t k3, const polyhedron* poly);
// The first 3D face with as many corners as the net face, or -1.
int64_t Find3DSimilarTof2DFace(int64_t netFace, const polyhedron* poly);
// The 3D neighbour of face3D matching the net face's neighbour across net
// edge k (at stored position neighbourPos), with the 3D edge in *edge3D; -1
// none. Strict: the corners' use counts must equal the net corners'; relaxed:
// both larger or both smaller.
int64_t FindSimilarAmong3DNeighbors(int64_t face3D, int64_t netFace, int64_t k, int64_t neighbourNet,
                                    int64_t neighbourPos, int64_t* edge3D, const polyhedron* poly, int strict);
int64_t CountNeighborsOf2DFace(const polyhedron* poly, int64_t netFace);
bool All3DAnglesAreAlike(const polyhedron* poly, int64_t face3D);
void MakeOneToothCorrespond(polyhedron* poly, int64_t netFace, int64_t face3D);
// The fixed schemes of the star solids' sawtooth nets (five tetrahedra,
// dodecadodecahedron, great icosidodecahedron). The program grows those
// nets, which know their faces, so the search above never hands over to
// these: on a grown net they would tie the wrong faces. One tooth: net
// faces 6t .. 6t + 5 tied with offset 0 to F, F' = F's neighbour across edge
// 0, F's neighbours across edges 3 and 4, and F''s across edges 3 and 4 (in
// the order 6t + 5, 6t + 2, 6t + 4, 6t + 3, 6t + 1, 6t).
void MakeSawtoothCorrespondNew(polyhedron* poly, int64_t tooth, int64_t face3D);
// Ten teeth on 3D faces 0, 6, 37, 11, 14, 2, 5, 51, 39 and 56.
void DetermineCorrespondenceForFiveTets(polyhedron* poly);
// Net faces 0, 6, ..., 66 anchored to the 3D faces of their own number, each
// spread from there.
void DetermineCorrespondenceForDodo(polyhedron* poly);
// Every net face checked against 3D face 0 and left untied; then net faces
// 5, 16, 27, ... tied to the first unused regular pentagon and spread.
int64_t DetermineCorrespondenceForGID(polyhedron* poly);
