// Links between the 3D faces of a solid: for each edge, the face across it,
// where that face holds the edge, and whether the solid folds outward
// (kind 2) or inward (kind 3) there. Also the per-face Norse labels that some
// cutting rules read.
#pragma once

#include <cstdint>

#include "polyhedra/polyhedron.h"

// Relinks every face, computes the edge kinds and sets the links-built flag;
// returns 0. Needs the face normals (Calc3DAngles). A solid's linking ends
// in its cutting rule (MaybeAddSlicing), which is the net code's, a folder
// above: the set-up, and the builders above this folder, link through
// LinkSolidAndApplyCuttingRule (nets/slicing.h), this and then the rule; a
// builder here ends in this alone, and the set-up links its solid again
// and applies the rule before the net grows.
int64_t Build3DConnectivity(polyhedron* poly);
// The linking pass alone; expects links at -1 and corner counts at 0.
void Build3DConnectivity_core_new(polyhedron* poly);
// The edge-kind pass alone; sets the has-concave-edge flag, never clears it.
void labelConvexEdgesOfPolyhedron(polyhedron* poly);
// 1 when some edge of face A has face B across it and is concave (kind 3).
int concaveEdgeExistsBetween3DFaces(int64_t faceA, int64_t faceB, const polyhedron* poly);
// The same edge seen from the neighbour: 1 and its face and edge, else 0.
int Get3DEdgeFromNeighborsPOV(int64_t face, int64_t edge, int64_t* outFace, int64_t* outEdge,
                              const polyhedron* poly);
// The face's Norse label: set (nothing for a face index out of range), read
// (-1 for one out of range), and set on every face slot, used or not.
void SetNorseLabelOfFace3D(int64_t face, int32_t label, polyhedron* poly);
int32_t GetNorseLabelOfFace3D(int64_t face, const polyhedron* poly);
void SetNorseLabelOfAllFaces3D(int64_t label, polyhedron* poly);
