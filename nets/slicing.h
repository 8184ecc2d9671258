// The per-shape cutting rules: once a solid's faces are linked, the rule its
// builder chose through slicingMode marks the edges the net must not join,
// and which joins go first or last. The rules are built from small measures
// of faces and edges and a vocabulary of whole-solid side rules. Edge
// indices given to the rules are taken modulo the face's corner count; a
// face index of -1 (no neighbour) ends a walk.
#pragma once

#include <cstdint>

#include "polyhedra/polyhedron.h"

// Applies the rules of the solid's slicingMode; modes without a rule do nothing.
int64_t MaybeAddSlicing(polyhedron* poly);
// Relinks the solid's faces (Build3DConnectivity) and applies its cutting
// rule: what a builder or the set-up runs once the faces and angles stand.
int64_t LinkSolidAndApplyCuttingRule(polyhedron* poly);

// Measures. Side e of a face runs from corner e to corner e + 1; the
// shortest and longest sides are the first minimum and maximum.
double LengthOf3DEdge(const polyhedron* poly, int64_t face, int64_t edge);
double SmallnessOf3DFace(const polyhedron* poly, int64_t face);  // its longest side; 1 for face -1
int64_t shortestSideOf3DFace(const polyhedron* poly, int64_t face);
int64_t longestSideOf3DFace(const polyhedron* poly, int64_t face);
// The middle side is (shortest + 1) mod 3, moved on when that is the longest.
void get_short_mid_long_sides_of_3D_triangle(const polyhedron* poly, int64_t face, int64_t* shortOut,
                                             int64_t* midOut, int64_t* longOut);
int checkFloppinessOf3DTriangle(const polyhedron* poly, int64_t face);  // the shortest side follows the longest
void GetPlaneFromFace(const polyhedron* poly, int64_t face, PLANED* plane);
double DihedralAngleCosineAtEdge(const polyhedron* poly, int64_t face, int64_t edge);
double DistanceToNeighboringCentroid(const polyhedron* poly, int64_t face, int64_t edge);
double DistanceToNeighboringSite(const polyhedron* poly, int64_t face, int64_t edge);
int SitesMustJoin(const polyhedron* poly, int64_t faceA, int64_t faceB);  // either site is kSiteMustJoin
int SitesAreIdentical(const polyhedron* poly, int64_t faceA, int64_t faceB);
int SitesAreConsecutiveish(const polyhedron* poly, int64_t faceA, int64_t faceB, int64_t tolerance);
double SmallestAngleOf3DFace(const polyhedron* poly, int64_t face);
// Among triangles, the ones whose centroid has the smallest and largest x.
void findHighAndLowTriangles(const polyhedron* poly, int64_t* lowOut, int64_t* highOut);

// Side rules over every face (triangle rules skip other faces).
void prefer_shortest_sides_of_all_triangles(polyhedron* poly);
void prefer_shortest_sides_of_all_faces(polyhedron* poly);
void disdain_shortest_sides_of_all_triangles(polyhedron* poly);
void forbid_shortest_sides_of_all_triangles(polyhedron* poly);
void prefer_middle_sides_of_all_triangles(polyhedron* poly);
void permit_middle_sides_of_all_triangles(polyhedron* poly);
void disdain_middle_sides_of_all_triangles(polyhedron* poly);
void prefer_longest_sides_of_all_triangles(polyhedron* poly);
void forbid_longest_sides_of_all_triangles(polyhedron* poly);
void permit_longest_sides_of_all_faces(polyhedron* poly);
// The Voronoi solids' rules. Label rule (modes 1 and 7): cuts every edge
// between faces whose site ids differ by more than the threshold, unless
// either face must join (kSiteMustJoin); a face marked sliceAllForeign is cut
// from every neighbour 2 or more ids away instead.
void slice_by_site_labels(polyhedron* poly, int64_t threshold);
// Cuts a face's edges toward other sites: any other id (anyDifference), or
// ids 2 or more away.
void SliceMostForeignEdgesOfFace(polyhedron* poly, int64_t face, int32_t anyDifference);
// Far-site rule (mode 2): a face with two or more neighbours of other sites
// is cut from those whose site point lies farther than the mean of the
// nearest and the farthest.
void slice_far_sites(polyhedron* poly);
// Shortest-edge rule (modes 3 and 4): each face (only those whose longest
// side is 4 or more times the shortest, when elongatedOnly) is cut along
// its shortest side when the face across belongs to another site; a face
// marked sliceAllForeign is cut from every other site instead.
void slice_shortest_edges(polyhedron* poly, bool elongatedOnly);
// Sharpest-fold rule (mode 5): each face whose longest side is 4 or more
// times the shortest is cut along its sharpest fold.
void slice_sharpest_folds(polyhedron* poly);
// Cuts (forbid) or disdains every edge between faces of different Norse labels.
void handle_dissimilar_norse_labels(polyhedron* poly, int forbid);
void slice_dissimilar_norse_labels(polyhedron* poly);

// The per-shape rule sets.
void AddSlicingTo_cube_4_compound(polyhedron* poly);
int64_t doTriHexTri_and_maybe_quads(polyhedron* poly, int64_t face, int64_t label, int first, int quads);
void AddSlicingToRhombicHexecontahedron(polyhedron* poly);
void AddSlicingToRhombicHexecontahedron_2(polyhedron* poly);

// The rhombic hexecontahedron's peaks (vertices of three faces, at most 20,
// by index) and hearts (of five, at most 12): each face is labelled with
// its first peak, each peak lists the hearts its faces touch, neighbouring
// peaks pair into clusters, and the cluster's inner joint is cut.
inline constexpr int kRhombicPeaks = 20, kRhombicHearts = 12, kRhombicHeartSlots = 20;
struct RhombicPeaks {
    int64_t peak[kRhombicPeaks], peakCount = 0;
    int64_t heart[kRhombicHearts], heartCount = 0;
    int64_t heartsOfPeak[kRhombicPeaks][kRhombicHeartSlots];  // heart numbers, -1 free
    uint8_t adjacent[kRhombicPeaks][kRhombicPeaks] = {};      // peaks labelling neighbouring faces
    uint8_t paired[kRhombicPeaks] = {};
    int64_t cluster[kRhombicPeaks];                            // -1 none
    int64_t touches[kRhombicHearts] = {};                      // pairings each heart took part in
};
// Empty lists (-1), nothing paired, no cluster.
void StartRhombicPeaks(RhombicPeaks* peaks);
// Labels the face with the number of its first peak (faces without one are
// left) and records the hearts it touches under that label.
void SubNorse(polyhedron* poly, int64_t face, RhombicPeaks* peaks);
void AssignNorsenessToAllFaces(polyhedron* poly, RhombicPeaks* peaks);
void AssignNorsenessToOneFace(polyhedron* poly, int64_t face, int64_t label, RhombicPeaks* peaks);
// The face's hearts written into the label's list (labels clamped to 0..19;
// a full list takes nothing).
void DetectHeartsTouchedByFace(const polyhedron* poly, int64_t face, int64_t label, RhombicPeaks* peaks);
void AddAdjoiningHeart(RhombicPeaks* peaks, int64_t peak, int64_t heart);
// 1 when another peak next to this one is paired.
int IsAdjacentToPairedPeak(const RhombicPeaks* peaks, int64_t peak);
// The lowest unpaired peak next to a paired one, else the lowest unpaired,
// -1 when all are paired.
int64_t get_suitable_single_peak(const RhombicPeaks* peaks);
// The largest touch count among the peak's hearts (0 for none).
int64_t highest_count_of_adjacent_hearts(const RhombicPeaks* peaks, int64_t peak);
void increment_heart_touches_for_peak(RhombicPeaks* peaks, int64_t peak);
// The partner of p: the unpaired neighbouring peak whose hearts were touched
// most, the first on ties; -1 none.
int64_t get_suitable_S(const RhombicPeaks* peaks, int64_t p);
// Pairs peaks until none is left or the chosen one has no partner; returns
// the number of clusters made.
int64_t Cluster_peaks(RhombicPeaks* peaks);
// Cuts the joint between the two peaks of the face's cluster, once a
// cluster (done per cluster), and two more edges that close the cut.
void PerhapsSliceRH(polyhedron* poly, int64_t face, const int64_t* clusterOfPeak, uint8_t* done);
void AddActualSlicesToRH(polyhedron* poly, const RhombicPeaks* peaks);
void AddSlicingTo_stellation_1(polyhedron* poly);
void AddSlicingTo_stellation_2(polyhedron* poly);
void AddSlicingTo_stellation_3(polyhedron* poly);
void AddSlicingTo_stellation_4(polyhedron* poly);
void AddSlicingTo_stellation_5(polyhedron* poly);
void AddSlicingTo_waterman(polyhedron* poly);
// Lists the vertices of the valence (at most 40, by index) and labels each
// face holding one with its place in the list, the last listed winning.
void labelHeartsHavingValence(int64_t valence, polyhedron* poly, int64_t* countOut, int64_t* hearts);
void build_wing_at(polyhedron* poly, int64_t face, int64_t edge);
