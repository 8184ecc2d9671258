// Walking the outline of a laid-out net: a net face edge with no neighbour
// is a cut edge on the outline of a fragment (or of a hole in it). A
// position is (net face, edge). Pivots about a corner are bounded by the net
// face count (relinked nets can hold a cycle); a broken outline gives face -1.
#pragma once

#include <cstdint>

#include "polyhedra/polyhedron.h"

// The next cut edge: the one starting where (face, edge) ends.
void NextAroundNet(const polyhedron* poly, int64_t* face, int64_t* edge);
// The previous cut edge: the one ending where (face, edge) starts.
void PrevAroundNet(const polyhedron* poly, int64_t* face, int64_t* edge);
// Direction 1 steps forward, 0 back.
void GoAroundNet(const polyhedron* poly, int64_t* face, int64_t* edge, int direction);
// The first cut edge (faces, then edges, in order) not yet walked: 1 and the
// position, 0 when none.
int FindANeighborless2DEdgeThatsUnconsidered(const polyhedron* poly, int64_t* face, int64_t* edge);
// The first cut edge of a face of the fragment: 1 and the position, or 0.
int FindANeighborless2DEdgeInFragment(const polyhedron* poly, int64_t* face, int64_t* edge, int64_t fragment);
// The same on the outline number the tab walk writes (a face's own field, so
// that the fragment number survives): the crevice walks start there.
int FindANeighborless2DEdgeOnOutline(const polyhedron* poly, int64_t* face, int64_t* edge, int64_t outline);
