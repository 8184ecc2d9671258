// Laying out the fragments of a net: each turned to a measured angle
// (nets/fragment_measure.h), then set side by side in one row, 3 % of the
// wider neighbour apart, and for some shapes stacked in rows.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "nets/fragment_measure.h"
#include "polyhedra/polyhedron.h"

// The margin a framed net keeps so that its outline stays off the frame: 2% of
// the larger side of its box. The output nets and the input nets that read
// their pictures back share it.
inline double NetFrameBorder(double width, double height) { return 0.02 * std::max(width, height) + 1e-9; }
// The box a finished net is fitted into (left, right, top, bottom): the
// settings block's box, its height times the first net setting (the frame's
// height over its width; taken as 1 when not positive).
void NetTargetBox(const polyhedron* poly, double box[4]);
// Fits the used net vertices, with their border, into the target box,
// keeping their proportions, centred, and records the scale that took them
// there in net.scale; the net faces' boxes and the net-vertex index follow.
// The cube-map crosses (output modes 172 and 173) take no border: they are
// picture formats whose faces must fill their cells. A net without extent
// (or without vertices) is left where it is, with scale 1.
void CramPoints(polyhedron* poly);
// How CramPoints moves a net: a point p (turned by the set-up's angle) goes
// to to + (p - from) * scale.
struct NetFit {
    double scale, fromX, fromY, toX, toY;
};
// The fit CramPoints gives a net whose used vertices are `points` turned by
// `angle` about the origin as the set-up turns a net (the points' convex hull
// gives the same fit); false when the points have no extent.
bool FitNetPoints(const polyhedron* poly, const double (*points)[2], int64_t count, float angle, NetFit* fit);

struct PackingMemo;
// `memo`, when given, keeps the packings of the nets of one build
// (nets/net_packing.h).
void LayOutFragments(polyhedron* poly, PackingMemo* memo = nullptr);
void SpinFragmentsFelicitously(polyhedron* poly, int64_t first, int64_t last);
void SpinAllFragments(polyhedron* poly);
double Layout_PutBUnderA(int64_t A, int64_t B, polyhedron* poly);
double Layout_PutBUnderAlphaThroughA(int64_t alpha, int64_t A, int64_t B, polyhedron* poly);
void Apply2DOffsetToSomeFrags(polyhedron* poly, double dx, double dy, int64_t fragment, int how);
void AlignFragments(polyhedron* poly, int64_t p1, int64_t p2, int64_t p3, int64_t p4, int64_t fragment);
// Joins fragment fb to fa along the edges showing wedge entries (j, j + 1)
// and (i, i + 1): fb's edge midpoint to fa's, its end to fa's end.
void JoinWedges(polyhedron* poly, int64_t i, int64_t j, int64_t fa, int64_t fb);
// Joins the cap fb to the last wedge fa: fb's edge (j, j + 1) onto the half
// of fa's edge (i, i + 1) from its midpoint.
void JoinLastWedgeToLastCap(polyhedron* poly, int64_t i, int64_t j, int64_t fa, int64_t fb);
