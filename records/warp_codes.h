// The warp codes: the conformal warp a map-shaped net applies between its
// flat faces and the sphere (polyhedron::warpCode, 0 for plain faces). A
// warp code is the shape code of the net it was made for; the codes of a
// pair share one warp and differ in a flag or a turn (the five-pointed
// stars, the six-pointed stars, the sphere-cube cache's nets).
#pragma once

#include <cstdint>

enum WarpCode : int64_t {
    kWarpNone = 0,
    kWarpFivestar = 30,  // the five-pointed star, 20 faces
    kWarpPentagon = 31,  // the five-pointed star as a pentagon, 10 faces
    kWarpPentagons = 32,  // the pentagon florets
    kWarpFivestarTiling = 33,  // the 5,4 hyperbolic tilings
    kWarpThreestar = 34,
    kWarpTriangle = 35,
    kWarpRhombus = 36,
    kWarpBipolarRhombus = 37,
    kWarpSixstar = 38,
    kWarpHexagon = 39,
    kWarpXaraxTetrahedron = 40,
    kWarpConformalTetrahedron = 41,
    kWarpRectangularTetrahedron = 42,
    kWarpPentalene = 43,
    kWarpNaphthalene = 44,
    kWarpPhenalene = 45,
    kWarpShuriken = 46,
    kWarpZigzag = 49,
    kWarpMonozag = 50,
    kWarpMonozagTurned = 54,  // the monozag's turn without a net of its own
    kWarpReuleaux1 = 55,
    kWarpReuleaux2 = 56,
    kWarpReuleauxTetrahedron = 57,
    kWarpReuleaux8 = 58,
    kWarpOctreleaux = 59,
    kWarpCross = 60,
    kWarpAdamsDiamonds = 61,
    kWarpPointy = 62,
    kWarpWaffle = 63,
    kWarpShuriken64 = 64,  // the shuriken star
    kWarpCross65 = 65,  // the phenyl cross's cube
    kWarpSplattest = 66,
    kWarpPentasplat = 67,
    kWarpTrident = 68,  // the trident and the quilts
    kWarpAstercurve = 69,
    kWarpTrizag = 70,
    kWarpShark = 71,
    kWarpSunburst = 72,
    kWarpShard = 73,
    kWarpConformalOctahedron = 74,
    kWarpPhenylCross = 75,
    kWarpAnthracene = 76,
    kWarpConformalDodecahedron = 77,
};
