/*
 * Fills a WarpyBasis for an output mode from a constant floret table. It writes the defaults
 * first, then copies in the mode's row when one matches, turning degrees into radians and keeping
 * the pre-turn only as its cosine and sine. The two predicates each build a full basis through the
 * same lookup and test one field of it. The table's mode column is checked against the output
 * modes at compile time.
 */
#include "records/warpy_basis.h"

#include <cmath>

#include "records/output_modes_table.h"

namespace {

// Used only by Radians; written out so the conversion does not depend on the platform's own pi
// constants.
constexpr double kPi = 3.14159265358979323846;

// One row of the floret table; angles in degrees.
struct FloretRow {
    int64_t mode;
    FloretKind kind;
    int64_t n;
    // Columns follow the initializer order of each row. In the first row, n is 6, luneOffset 0,
    // scale 9, finalTurn 9, preTurn -120, centre (39, 11), canvas 961 x 989 and powerDivisor 1.5.
    double luneOffset, scale, finalTurn, preTurn, centreX, centreY, canvasWidth, canvasHeight, powerDivisor;
    // A basisShape of -1, with parameter 0, marks a floret cut from a projection of its own rather
    // than from a basis solid's net.
    int64_t basisShape, basisShapeParameter;
    uint8_t noPower;
};

// Searched linearly in order, and the first row whose mode matches wins. Rows may share every
// column but the mode, as kModeTrident and kModeQuilt3 do.
constexpr FloretRow kFloretRows[] = {
    {kModeSprocket6, kFloretThorn, 6, 0, 9, 9, -120, 39, 11, 961, 989, 1.5, -1, 0, 0},
    {kMode2Clover, kFloretCircle, 2, 0, 1, -90, 0, -500, 0, 1500, 1000, 1, -1, 0, 0},
    {kMode3Clover, kFloretCircle, 3, -0.12, 3, -60, -30, 57, 19, 943, 838, 1, -1, 0, 0},
    {kMode4Clover, kFloretCircle, 4, -0.15, 4, 0, -90, 0, 0, 1000, 1000, 1, -1, 0, 0},
    {kMode5Clover, kFloretCircle, 5, -0.165, 6, 36, -126, 28, 11, 973, 925, 1, -1, 0, 0},
    {kMode6Clover, kFloretCircle, 6, -0.165, 6, -90, 0, 0, 0, 1000, 1000, 1, -1, 0, 0},
    {kMode3Malta, kFloretCircle, 3, -0.12, 2, -60, -30, 68, 151, 931, 898, 1, -1, 0, 0},
    {kMode4Malta, kFloretCircle, 4, -0.15, 4, 0, -90, 202, 202, 798, 798, 1, -1, 0, 0},
    {kMode5Malta, kFloretCircle, 5, -0.165, 3, 36, -126, 58, 97, 941, 940, 1, -1, 0, 0},
    {kMode6Malta, kFloretCircle, 6, -0.165, 6, -90, 0, 144, 116, 856, 884, 1, -1, 0, 0},
    {kModeShurikenStar, kFloretShurikenStar, 5, 0, 2.5, -36, 18, 41, 18, 959, 890, 2, 64, 0, 0},
    {kModeCalyx3, kFloretGoggles, 3, 0.12, 4.5, -60, 30, 59, 146, 941, 972, 1, -1, 0, 0},
    {kModeCalyx4, kFloretGoggles, 4, 0.06, 6, 45, -90, 5, 5, 995, 995, 1, -1, 0, 0},
    {kModeCalyx5, kFloretGoggles, 5, 0, 8.5, 72, -126, 20, 5, 980, 934, 1, -1, 0, 0},
    {kModeCalyx6, kFloretGoggles, 6, -0.06, 12, -60, 0, 3, 47, 997, 953, 1, -1, 0, 0},
    {kModeTrident, kFloretQuilt, 3, 0, 1.7, 0, 150, 11, 104, 989, 993, 2, 68, 0, 0},
    {kModeAstercurve5, kFloretAstercurve, 5, 0, 1.9, 0, 18, 59, 36, 941, 876, 3, 69, 0, 0},
    {kModeAstercurve7, kFloretAstercurve, 7, 0, 2.3, 0, -12.8571, 22, 9, 978, 942, 3, 69, 0, 0},
    {kModeAstercurve8, kFloretAstercurve, 8, 0, 2.6, -22.5, 0, 11, 11, 989, 989, 3, 69, 0, 0},
    {kModeTrizag, kFloretTrizag, 3, 0, 2.9, -54, -30, 96, 6, 950, 837, 1, 70, 0, 0},
    {kModeShark3, kFloretShark, 3, 0, 2.9, 0, -31, 31, 6, 919, 869, 1, 71, 6, 0},
    {kModeShark4, kFloretShark, 4, -0.15, 3.2, 0, -46.5, 22, 22, 978, 978, 1, 71, 6, 0},
    {kModeSunburst, kFloretSunburst, 8, -0.1, 3.3, 0, -90, 10, 10, 990, 990, 2.5, 72, 6, 0},
    {kModeIsleOfMan, kFloretIsleOfMan, 3, -0.12, 3, -93, -35.7296, 63, 14, 943, 816, 1, 51, 2, 0},
    {kModeShard, kFloretShard, 3, -0.1, 3, -40, -30, 40, 15, 882, 897, 1, 73, 6, 0},
    {kModeStarburst, kFloretSunburst, 5, 0, 2.2, 0, -90, 82, 51, 986, 975, 2.5, 72, 6, 0},
    {kMode3Incurvate, kFloretGuyou, 3, 0, 3.3, 0, -30, 24, 36, 976, 860, 1, -1, 0, 0},
    {kMode4Incurvate, kFloretGuyou, 4, 0, 4.6, -45, 0, 18, 18, 982, 982, 1, -1, 0, 0},
    {kModePhenylCross, kFloretPhenylCross, 4, 0, 2.7, 180, 0, 25, 25, 975, 975, 1.5, 75, 0, 0},
    {kModeQuatretat, kFloretQuatretat, 4, -0.15, 2.6, -187.4, 81, 1, 1, 999, 999, 1, 159, 6, 0},
    {kModeSprocket4, kFloretThorn, 4, 0, 5, 0, -121.5, 18, 18, 982, 982, 1.5, -1, 0, 0},
    {kModeSprocket5, kFloretThorn, 5, 0, 8, -97, -18, 43, 46, 918, 915, 1.5, -1, 0, 0},
    {kModeTrisplat, kFloretPentasplat, 3, 0, 2.5, -111, -97, 45, 123, 846, 943, 1.5, 67, 0, 0},
    {kModePentasplat, kFloretPentasplat, 5, 0, 3.8, 197, 2, 35, 7.5, 972, 910, 1.5, 67, 0, 0},
    {kModeCross3, kFloretCross, 3, 0, 2, 0, 30, 41, 81, 959, 898, 2, 65, 0, 0},
    {kModeCross5, kFloretCross, 5, 0, 3, -36, 18, 46, 77, 954, 939, 2, 65, 0, 0},
    {kModeTridactyl, kFloretBidactyl, 3, -0.15, 1, 120, 90.01, 83, 6, 917, 962, 1, -1, 0, 0},
    {kModeRoundTriangle, kFloretCentredEllipse, 3, 0, 2, 0, -30, 62, 21, 938, 862, 1, -1, 0, 0},
    {kModeRoundSquare, kFloretCentredEllipse, 4, 0, 2, 0, -45, 31, 31, 969, 969, 1, -1, 0, 0},
    {kMode3Pentagons, kFloretPentagons, 3, 0, 4, 0, -90, 44, 144, 956, 938, 5.0 / 3.0, 32, 0, 0},
    {kMode4Pentagons, kFloretPentagons, 4, 0, 5, 0, -90, 49, 49, 951, 951, 5.0 / 3.0, 32, 0, 0},
    {kMode5Pentagons, kFloretPentagons, 5, 0, 6, 0, -90, 22, 61, 978, 971, 5.0 / 3.0, 32, 0, 0},
    {kModeFrangipani, kFloretTwoCylinders, 5, 0, 8, 0, -18, 49, 26, 951, 883, 2, -1, 0, 0},
    {kModeFlake3, kFloretThreeCylinders, 3, 0, 10, 60, 149.985, 100, 182, 900, 962, 1, -1, 0, 0},
    {kModeFlake4, kFloretThreeCylinders, 4, 0, 15, 135, 90, 42, 42, 958, 958, 1, -1, 0, 0},
    {kModeFlake5, kFloretThreeCylinders, 5, -0.1, 20, 0, -125.9874, 46, 23, 954, 895, 1, -1, 0, 0},
    {kModePentaskelion, kFloretPentaskelion, 5, -0.05, 3.5, 180, 38, 32, 12, 964, 912, 1.5, 166, 2, 0},
    {kModeTriad, kFloretTriad, 3, 0, 3.5, 0, -135, 66, 24, 966, 947, 1, 270, 2, 0},
    {kModeQuilt3, kFloretQuilt, 3, 0, 1.7, 0, 150, 11, 104, 989, 993, 2, 68, 0, 0},
    {kModeQuilt4, kFloretQuilt, 4, 0, 2, 0, 180, 0, 0, 1000, 1000, 2, 68, 0, 1},
    {kModeQuilt5, kFloretQuilt, 5, 0, 2.5, 0, -162, 18, 65, 982, 982, 2, 68, 0, 0},
    {kMode5Floret, kFloretTallEllipse, 3, -0.15, 4, 0, -90, 0, 0, 1000, 1000, 1, -1, 0, 0},
    {kModeYangTetFloret, kFloretYangTet, 5, 0, 1.005, 0, 0, 0, 0, 1000, 1000, 1, 52, 2, 0},
};

// Fails the build unless OutputModeKeysAreCodes accepts the mode column. The lookup takes only the
// first match, so a repeated mode's later row would never be read.
static_assert(OutputModeKeysAreCodes(kFloretRows, &FloretRow::mode), "each floret row is an output mode's, once");

// For example, a preTurn of -120 becomes about -2.0944 radians.
inline double Radians(double degrees) { return degrees * kPi / 180.0; }

}  // namespace

int64_t GetBasisOfWarpyPolyprojection(int64_t outputMode, WarpyBasis* basis) {
    // A null basis writes nothing, and the mode comes back unchanged.
    if (!basis) return outputMode;
    *basis = WarpyBasis{};
    basis->scale = 1;
    basis->preTurnCos = 1;
    basis->canvasWidth = 1000;
    basis->canvasHeight = 1000;
    basis->lobeSpin = 1;
    basis->powerDivisor = 1;
    basis->basisShape = -1;
    // An unmatched mode leaves the defaults in place, so callers see kind 0 and basisShape -1.
    for (const FloretRow& r : kFloretRows) {
        if (r.mode != outputMode) continue;
        basis->kind = r.kind;
        basis->lobeCount = r.n;
        basis->luneOffset = r.luneOffset;
        basis->scale = r.scale;
        basis->finalTurn = Radians(r.finalTurn);
        // A preTurn of -90 gives a cosine near 0 (not exactly, in floating point) and a sine of
        // -1. Code that needs the angle itself must rebuild it from this pair.
        basis->preTurnCos = std::cos(Radians(r.preTurn));
        basis->preTurnSin = std::sin(Radians(r.preTurn));
        basis->centreX = r.centreX;
        basis->centreY = r.centreY;
        basis->canvasWidth = r.canvasWidth;
        basis->canvasHeight = r.canvasHeight;
        basis->powerDivisor = r.powerDivisor;
        basis->basisShape = r.basisShape;
        basis->basisShapeParameter = r.basisShapeParameter;
        basis->noPower = r.noPower;
        // Stops at the first match, which the compile-time check relies on for a unique answer.
        break;
    }
    // The mode is returned whether or not a row matched, so a caller must read basis->kind to
    // learn whether the mode is a floret.
    return outputMode;
}

bool IsProjectionAFloret(int64_t outputMode) {
    // The full basis, trigonometry included, is rebuilt on every call. A caller that needs several
    // fields should call GetBasisOfWarpyPolyprojection once itself.
    WarpyBasis basis;
    GetBasisOfWarpyPolyprojection(outputMode, &basis);
    return basis.kind != kFloretNone;
}

bool IsFloretWithPolyhedronBasis(int64_t outputMode) {
    WarpyBasis basis;
    GetBasisOfWarpyPolyprojection(outputMode, &basis);
    // True only for rows naming a basis solid. For example, kModeShurikenStar (basisShape 64)
    // gives true, while kMode2Clover (-1) and any non-floret mode give false.
    return basis.basisShape != -1;
}
