// Links between net faces: two net faces are neighbours across an edge when
// both list its two net vertices, found through a table of their edges.
#pragma once

#include <cstdint>

#include "polyhedra/polyhedron.h"

struct EdgeTable;

// Links net faces first .. first + count - 1 against the edges already in
// the table; a null table links nothing.
void Build2DConnectivity_core_new(polyhedron* poly, int64_t first, int64_t count, EdgeTable* table);
void Build2DConnectivityIncrementally(polyhedron* poly, int64_t face, EdgeTable* table);
// The table slot registering the net edge between net vertices low and
// high (either order), -1 when the edge is not in the table.
int64_t find_matching_edge_element(const polyhedron* poly, const EdgeTable* table, int64_t low, int64_t high);
// Prints the 3D faces' corner lists and the table's registered net edges
// ("(low, high) face f edge e") to standard output: a debugging aid.
void show_connection_diagnostic(const polyhedron* poly, const EdgeTable* table);
// Relinks net faces 0 .. count - 1 among themselves alone, through a fresh
// table (out of memory: the status says so).
void Build2DConnectivityCompletelyFromScratch(polyhedron* poly, int64_t count);

// Marks the cut edges that the layout lays along an edge of another net face
// (netFace[].cutAgainst): faces that touch there without a fold, which a
// printed net must show as a cut.
void MarkCutsAlongOtherFaces(polyhedron* poly);
// Whether net faces f and g touch along such a cut.
bool NetFacesCutApart(const polyhedron* poly, int64_t f, int64_t g);
