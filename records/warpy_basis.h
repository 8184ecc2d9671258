// What an output mode is built on when it is a floret: n identical lobes, each
// one half of a basis projection opened out about the centre. Every other
// mode has the defaults (kind 0). The floret table gives each floret mode its
// basis, so the polyhedron model can ask which solid a floret is built on.
#pragma once

#include <cstdint>

// Floret kinds: the basis a floret's lobes are cut from. The first six and
// 24, 26 and 27 are projections of their own; the rest read the net of a
// basis solid, each with its own turn of the point and of the direction,
// and are named by the florets built on them.
enum FloretKind : int64_t {
    kFloretNone = 0,
    kFloretCircle = 1,
    kFloretGoggles = 2,
    kFloretTallEllipse = 3,
    kFloretGuyou = 4,
    kFloretCentredEllipse = 5,
    kFloretThorn = 6,
    kFloretIsleOfMan = 7,
    kFloretYangTet = 8,
    kFloretShurikenStar = 11,
    kFloretQuilt = 12,
    kFloretAstercurve = 14,
    kFloretTrizag = 15,
    kFloretShark = 16,
    kFloretSunburst = 17,
    kFloretShard = 18,
    kFloretPhenylCross = 20,
    kFloretQuatretat = 21,
    kFloretPentasplat = 22,
    kFloretCross = 23,
    kFloretBidactyl = 24,
    kFloretPentagons = 25,
    kFloretTwoCylinders = 26,
    kFloretThreeCylinders = 27,
    kFloretPentaskelion = 28,
    kFloretTriad = 29,
};

struct WarpyBasis {
    int64_t kind;              // FloretKind; kFloretNone: no floret
    int64_t lobeCount;         // n
    double luneOffset;         // 0
    double scale;              // 1
    double finalTurn;          // radians, 0
    double tilt;               // radians, 0
    double preTurnCos;         // 1
    double preTurnSin;         // 0
    double centreX;            // framing in the output: 0, 0, 1000 x 1000
    double centreY;
    double canvasWidth;
    double canvasHeight;
    double lobeSpin;           // 1
    double powerDivisor;       // 1
    int64_t basisShape;        // shape code of the basis polyhedron, -1 for none
    int64_t basisShapeParameter;
    uint8_t noPower;           // 1: the lobe is not opened by a power
};

// The defaults, then the mode's floret row when it has one; returns the mode.
int64_t GetBasisOfWarpyPolyprojection(int64_t outputMode, WarpyBasis* basis);
bool IsProjectionAFloret(int64_t outputMode);
bool IsFloretWithPolyhedronBasis(int64_t outputMode);
