// Shape codes: the numbering of the solids the builders make, apart from the
// output modes (a mode's polyhedron row names its shape). The families the
// code asks about are runs of codes, named here by their ends:
//   111-158  sphericons
//   160-304  the cell solids: a run of Voronoi solids, the origami pieces of
//            one fragment, two more Voronoi runs, each followed by the
//            Truchet duals of its solids (a dual's code less the run's
//            offset gives the solid it is the dual of)
//   313-438  the Goldberg and quad solids
#pragma once

#include <cstdint>

inline constexpr int64_t kShapeSphericonFirst = 111;
inline constexpr int64_t kShapeSphericonLast = 158;

inline constexpr int64_t kShapeCellFirst = 160;
inline constexpr int64_t kShapeVoronoi1First = 160;
inline constexpr int64_t kShapeVoronoi1Last = 170;
inline constexpr int64_t kShapeOrigamiPieceFirst = 171;
inline constexpr int64_t kShapeOrigamiPieceLast = 196;
inline constexpr int64_t kShapeVoronoi2First = 197;
inline constexpr int64_t kShapeVoronoi2Last = 216;
inline constexpr int64_t kShapeTruchet2First = 217;
inline constexpr int64_t kShapeTruchet2Last = 236;
inline constexpr int64_t kShapeVoronoi3First = 237;
inline constexpr int64_t kShapeVoronoi3Last = 270;
inline constexpr int64_t kShapeTruchet3First = 271;
inline constexpr int64_t kShapeTruchet3Last = 304;
inline constexpr int64_t kShapeCellLast = 304;

inline constexpr int64_t kShapeGoldbergFirst = 313;
inline constexpr int64_t kShapeGoldbergLast = 438;

// The runs follow each other without a gap, and each run of duals is as
// long as the Voronoi run before it.
static_assert(kShapeVoronoi1Last + 1 == kShapeOrigamiPieceFirst && kShapeOrigamiPieceLast + 1 == kShapeVoronoi2First &&
              kShapeVoronoi2Last + 1 == kShapeTruchet2First && kShapeTruchet2Last + 1 == kShapeVoronoi3First &&
              kShapeVoronoi3Last + 1 == kShapeTruchet3First && kShapeTruchet3Last == kShapeCellLast);
static_assert(kShapeTruchet2Last - kShapeTruchet2First == kShapeVoronoi2Last - kShapeVoronoi2First &&
              kShapeTruchet3Last - kShapeTruchet3First == kShapeVoronoi3Last - kShapeVoronoi3First);

// What a Truchet dual's code is more than its solid's.
inline constexpr int64_t kShapeTruchet2Offset = kShapeTruchet2First - kShapeVoronoi2First;
inline constexpr int64_t kShapeTruchet3Offset = kShapeTruchet3First - kShapeVoronoi3First;
