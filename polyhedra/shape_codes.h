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

// The platonic solids, as base solids of other builders.
inline constexpr int64_t kShapeTetrahedron = 16;
inline constexpr int64_t kShapeIcosahedron = 17;
inline constexpr int64_t kShapeCube = 18;
inline constexpr int64_t kShapeOctahedron = 19;

// Table solids the net code treats apart: two whose fragments are packed,
// two whose correspondence starts from a fixed face.
inline constexpr int64_t kShapeDodo = 20;
inline constexpr int64_t kShapeGid = 21;
inline constexpr int64_t kShapeOldIco = 23;
inline constexpr int64_t kShapeSunburst = 72;

// The solids florets are built on, whose nets bend with the lobes (with the
// rind bases, the five-tattoo twin, the second gores and the last donut and
// its dual): the fivestar of ten pentagons, the second shuriken and cross,
// the run from the pentasplat to the shard (quilt, astercurve, trizag and
// shark between), and the phenyl cross. The bendy run of the rind bases
// ends one code past them.
inline constexpr int64_t kShapeFivestar10 = 32;
inline constexpr int64_t kShapeBendyRindLast = 54;
inline constexpr int64_t kShapeShuriken64 = 64;
inline constexpr int64_t kShapeCross65 = 65;
inline constexpr int64_t kShapePentasplat = 67;
inline constexpr int64_t kShapeShard = 73;
inline constexpr int64_t kShapePhenylCross = 75;

// Rind balls of 2, 3 and 4 turns, and the same three again as floret bases.
inline constexpr int64_t kShapeRindFirst = 25;
inline constexpr int64_t kShapeRindLast = 27;
inline constexpr int64_t kShapeRindBasisFirst = 51;
inline constexpr int64_t kShapeRindBasisLast = 53;

// Tattoo balls of three and five half turns; the second five-turn code is
// the one-piece version.
inline constexpr int64_t kShapeTattooBall3 = 78;
inline constexpr int64_t kShapeTattooBall5 = 79;
inline constexpr int64_t kShapeTattooBall5Twin = 159;

inline constexpr int64_t kShapeThirtysphere = 81;
// The rhombic hexecontahedron, cut two ways.
inline constexpr int64_t kShapeRhombicHexecontahedron = 82;
inline constexpr int64_t kShapeRhombicHexecontahedron2 = 83;
inline constexpr int64_t kShapeOddBall = 84;
inline constexpr int64_t kShapeDevTet = 85;
inline constexpr int64_t kShapeConeTet = 86;
// The last of the tetrahedra built on the fly.
inline constexpr int64_t kShapeBuiltTetLast = 87;

inline constexpr int64_t kShapeGeodesicFirst = 89;
inline constexpr int64_t kShapeGeodesicLast = 110;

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

// The first Voronoi run: cells of rind spirals (2, 3 and 1.4 turns), the
// curvy cube, the baseball, and six sets of globe gores.
inline constexpr int64_t kShapeSpiral2 = 160;
inline constexpr int64_t kShapeSpiral3 = 161;
inline constexpr int64_t kShapeCurvyCube = 162;
inline constexpr int64_t kShapeBaseball = 163;
inline constexpr int64_t kShapeSpiral1_4 = 164;
inline constexpr int64_t kShapeGores1 = 165;
inline constexpr int64_t kShapeGores2 = 166;
inline constexpr int64_t kShapeGores3 = 167;
inline constexpr int64_t kShapeGores4 = 168;
inline constexpr int64_t kShapeGores5 = 169;
inline constexpr int64_t kShapeGores6 = 170;
static_assert(kShapeSpiral2 == kShapeVoronoi1First && kShapeGores6 == kShapeVoronoi1Last);

// The curved-origami pieces, each followed by its one-fragment twin (the
// two-sided squares and squircles come as two pairs each).
inline constexpr int64_t kShapeOrigamiTetrahedron = 171;
inline constexpr int64_t kShapeOrigamiKjarkatri = 173;
inline constexpr int64_t kShapeOrigamiTriangle = 175;
inline constexpr int64_t kShapeOrigamiPentagon = 177;
inline constexpr int64_t kShapeOrigamiOctahedron = 179;
inline constexpr int64_t kShapeOrigamiCube = 181;
inline constexpr int64_t kShapeOrigamiSquircleCube = 183;
inline constexpr int64_t kShapeOrigamiDodecahedron = 185;
inline constexpr int64_t kShapeOrigamiIcosahedron = 187;
inline constexpr int64_t kShapeOrigamiIcosahedronTwin = 188;
inline constexpr int64_t kShapeOrigamiSquare = 189;
inline constexpr int64_t kShapeOrigamiSquare2 = 190;
inline constexpr int64_t kShapeOrigamiSquareTwin = 191;
inline constexpr int64_t kShapeOrigamiSquare2Twin = 192;
inline constexpr int64_t kShapeOrigamiSquircle = 193;
inline constexpr int64_t kShapeOrigamiSquircle2 = 194;
inline constexpr int64_t kShapeOrigamiSquircleTwin = 195;
inline constexpr int64_t kShapeOrigamiSquircle2Twin = 196;

// Within the second and third Voronoi runs: Truchet cubes, Truchet arcs on
// a solid, Truchet donuts.
inline constexpr int64_t kShapeTruchetCubeFirst = 197;
inline constexpr int64_t kShapeTruchetCubeLast = 216;
inline constexpr int64_t kShapeTruchetArcsFirst = 237;
inline constexpr int64_t kShapeTruchetArcsLast = 256;
inline constexpr int64_t kShapeTruchetDonutFirst = 257;
inline constexpr int64_t kShapeTruchetDonutLast = 270;
static_assert(kShapeTruchetCubeFirst == kShapeVoronoi2First && kShapeTruchetCubeLast == kShapeVoronoi2Last &&
              kShapeTruchetArcsFirst == kShapeVoronoi3First && kShapeTruchetArcsLast + 1 == kShapeTruchetDonutFirst &&
              kShapeTruchetDonutLast == kShapeVoronoi3Last);

// Solids of fixed face tables: a compound, five stellations, a Waterman
// polyhedron.
inline constexpr int64_t kShapeCubeFourCompound = 305;
inline constexpr int64_t kShapeStellation1 = 306;
inline constexpr int64_t kShapeStellation2 = 307;
inline constexpr int64_t kShapeStellation3 = 308;
inline constexpr int64_t kShapeStellation4 = 309;
inline constexpr int64_t kShapeStellation5 = 310;
inline constexpr int64_t kShapeWaterman = 311;

inline constexpr int64_t kShapeGoldbergFirst = 313;
inline constexpr int64_t kShapeGoldbergLast = 438;
inline constexpr int64_t kShapeGoldberg1First = 313;
inline constexpr int64_t kShapeGoldberg1Last = 336;
inline constexpr int64_t kShapeGoldberg2First = 337;
inline constexpr int64_t kShapeGoldberg2Last = 360;
inline constexpr int64_t kShapeGoldberg3First = 361;
inline constexpr int64_t kShapeGoldberg3Last = 390;
inline constexpr int64_t kShapeQuad1First = 391;
inline constexpr int64_t kShapeQuad1Last = 405;
inline constexpr int64_t kShapeQuad2First = 406;
inline constexpr int64_t kShapeQuad2Last = 420;
inline constexpr int64_t kShapeQuad3First = 421;
inline constexpr int64_t kShapeQuad3Last = 438;
// From here on the quad solids' flat faces keep their reference corner.
inline constexpr int64_t kShapeFloppedFirst = 403;
static_assert(kShapeGoldberg1First == kShapeGoldbergFirst && kShapeGoldberg1Last + 1 == kShapeGoldberg2First &&
              kShapeGoldberg2Last + 1 == kShapeGoldberg3First && kShapeGoldberg3Last + 1 == kShapeQuad1First &&
              kShapeQuad1Last + 1 == kShapeQuad2First && kShapeQuad2Last + 1 == kShapeQuad3First &&
              kShapeQuad3Last == kShapeGoldbergLast);

// Goldberg and quad solids the canonical finish treats apart, by class, base
// and order (each base's run of a class counts its orders from 1).
inline constexpr int64_t kShapeGoldberg1TetOrder7 = 319;
inline constexpr int64_t kShapeGoldberg1TetOrder8 = 320;
inline constexpr int64_t kShapeGoldberg2TetOrder4 = 340;
inline constexpr int64_t kShapeGoldberg2TetOrder8 = 344;
inline constexpr int64_t kShapeGoldberg2OctOrder1 = 345;
inline constexpr int64_t kShapeGoldberg3TetOrder6 = 366;
inline constexpr int64_t kShapeGoldberg3TetOrder7 = 367;
inline constexpr int64_t kShapeGoldberg3TetOrder9 = 369;
inline constexpr int64_t kShapeGoldberg3TetOrder10 = 370;
inline constexpr int64_t kShapeQuad2IcoOrder4 = 419;
inline constexpr int64_t kShapeQuad2IcoOrder5 = 420;
inline constexpr int64_t kShapeQuad3IcoOrder6 = 438;

// Quadrilaterals raised on the faces of the tetrahedron and the icosahedron.
inline constexpr int64_t kShapeQuadsOnTetrahedron = 439;
inline constexpr int64_t kShapeQuadsOnIcosahedron = 440;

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
