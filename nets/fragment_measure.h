// Measuring a fragment on point lists: its used net vertices gathered into a
// list (each node's point the net position, z 0, its id the net vertex),
// their convex hull by a Graham scan about the topmost point, and rotating
// calipers over the hull for the minimum width, the diameter and the turn at
// which the minimum width lies. The layout turns its fragments by these
// measures (nets/net_layout.h).
//
// Bearings: psi(x, y) is the counter-clockwise angle of (x, y) from +y in
// [0, 2 pi); angle_calc(x, y) is psi(x, y) (its arguments named as atan2's).
// The hull comes out counter-clockwise.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "common/halfspace.h"
#include "polyhedra/polyhedron.h"

struct CaliperResult {
    double minPair[2][2];         // hull points of the minimum width
    double diameterPair[2][2];    // hull points of the diameter
    double minWidth;              // 99999999999999.0 when nothing was measured
    double diameter;              // -1 when nothing was measured
    double minDirection[2];       // unit vector across the minimum width
    double angle;                 // the calipers' turn, 0..pi, at which the minimum width lies
    double height;                // across the minimum width's direction when asked for, else -1
    double diameterDirection[2];  // unit vector along the hull edge at the diameter's first point
    int64_t side;                 // 0: the width's edge lay at the first caliper, 1 at the second
};

// The fragment's used net vertices as a list, made its hull
// (BuildConvexHull_core) and measured by the two calipers
// (get_min_and_max_width_of_pointlist); the nodes are freed. Returns 1.
int BuildConvexHullOfFragmentAndMeasureIt(const polyhedron* poly, int64_t fragment, CaliperResult* result);
// The turn that brings the fragment's extreme hull point straight below the
// mean of its hull points: with spin mode 4 the point farthest from that
// mean (Find2DDistanceExtremumAmongPointlist), else the point whose solid
// vertex lies farthest from y = 0 (Find3DVerticalExtremumAmongPointlist).
// In (-2 pi, 0]; 0 when the fragment has no such point.
double AngleForExtremumSpin(const polyhedron* poly, int64_t fragment);
// The convex hull of any points, by BuildConvexHull_core, written to hull (x,
// y pairs, at most capacity); returns how many were written. Fewer than four
// points are written as they are.
int64_t ConvexHullOfPoints(const std::vector<std::array<double, 2>>& points, double (*hull)[2], int64_t capacity);

double angle_calc(double y, double x);
// The difference of two bearings brought into [0, 2 pi).
double anglediff(double a, double b);
// (b - a) x (c - a) of the nodes' points.
double AreaofTriangle(const HALFSPACE* a, const HALFSPACE* b, const HALFSPACE* c);
// The cross product with the node's neighbours (the head skipped) is above 0.
bool isConvexPoint(const HALFSPACE* node);
// Degrees of the direction from point 1 to point 2: atan(dy / dx) in degrees
// plus 90 when dx >= 0, plus 270 otherwise; 0 for two equal points.
double findAngle(double x1, double y1, double x2, double y2);
bool identical_V3Ds(triplex a, triplex b);
triplex Delta_a_minus_b(const HALFSPACE* a, const HALFSPACE* b);

// Appends a node for every used net vertex of the fragment, by increasing
// index; returns how many it appended (a node that cannot be had is left out).
int64_t AddFragmentPointsToList(const polyhedron* poly, int64_t fragment, HALFSPACE* list);
// The list becomes its convex hull (lists of fewer than four points are left
// as they are).
void BuildConvexHull_core(HALFSPACE* list);
// The scan's removal walk from node `first` until it reaches `stop`: a point
// that does not turn left between its neighbours is removed and the walk
// steps back.
void grahamScan(HALFSPACE* first, HALFSPACE* stop);
// Removes each point where the outline runs straight on, its two directions
// differing in bearing by less than a quarter of a degree.
void delete_collinears_by_angle(HALFSPACE* list);
// The first nodes of least and greatest x (or y); null for an empty list.
void get_x_extrema(HALFSPACE* list, HALFSPACE** least, HALFSPACE** greatest);
void get_y_extrema(HALFSPACE* list, HALFSPACE** least, HALFSPACE** greatest);
// The mean of the list's points, (0, 0, 0) for an empty list.
triplex FindMeanOfConvexHull(const HALFSPACE* list);

// Records the antipodal pair p, q of a hull found at caliper turn `angle`:
// the diameter when they lie farther apart than any pair before, the minimum
// width when the width across the edge ending at p (side 0) or at q (side 1)
// is the least yet (widths within a billionth of each other are equal: the
// first found stays); with `base` and `point` given, the height is the
// distance of `point` from the line through `base` at angle + pi / 2.
void DeclareAntipodes(const HALFSPACE* p, const HALFSPACE* q, CaliperResult* result, int64_t side, double angle,
                      const HALFSPACE* base, const HALFSPACE* point);
// Two calipers (from the lowest and the highest point) turned round a hull
// through half a turn. The list loses its points on straight runs. A caliper
// whose point ends a hull edge lying along its direction (within 1e-12 of
// a radian, as rounding leaves a level edge) starts at that edge's first
// point, so that the edge is met at the start of the turn and not at its
// end; a turn that rounding puts just short of a full circle is none. The
// turn recorded with a width is its edge's angle from +x modulo a half turn
// (0 within rounding of a half turn).
void get_min_and_max_width_of_pointlist(HALFSPACE* list, CaliperResult* result);
// Four calipers (lowest, rightmost, highest, leftmost) turned together, the
// smallest turn advancing; the pair of the lowest and highest is declared at
// each step, with the leftmost and rightmost points as the height's base and
// point when `heights` is non-zero.
void get_min_and_max_width__and_heights_of_pointlist(HALFSPACE* list, CaliperResult* result, int heights);

// The extreme points AngleForExtremumSpin turns upward: the point farthest
// from (cx, cy), or the point whose solid vertex lies farthest from the
// plane y = 0 (upward: that y is not negative). A point displaces the
// choice when its measure is larger by half a percent (distance) or one
// percent (height), or within that below it with the smaller bearing (of
// the point, or of its solid vertex's x and z). Null for an empty list or
// one without solid vertices.
HALFSPACE* Find2DDistanceExtremumAmongPointlist(const polyhedron* poly, HALFSPACE* list, double cx, double cy);
HALFSPACE* Find3DVerticalExtremumAmongPointlist(const polyhedron* poly, HALFSPACE* list, bool* upward);
