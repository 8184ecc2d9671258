/*
 * Turns an output mode into the parameters of the polyhedron it is drawn on, and sorts shape codes
 * and output modes into families by inclusive code ranges. The mode table holds runs of
 * consecutive modes: each run maps its first mode to a shape code and each later mode to the next
 * code, and copies the set-up values unchanged. A compile-time check keeps the runs ordered and
 * disjoint. get_polyhedron_params_from_output_mode chooses between a table row and a floret's
 * basis from GetBasisOfWarpyPolyprojection, and several mode predicates at the end go through it
 * by way of ShapeOf. The predicates read no shared state, so they can be called in any order.
 */
#include "polyhedra/polyhedron_params.h"

#include "polyhedra/poly_storage.h"
#include "polyhedra/shape_codes.h"
#include "records/output_modes.h"
#include "records/output_modes_table.h"
#include "records/warpy_basis.h"

namespace {

// A run of output modes: the first maps to `shape`, each following mode to
// the next shape code.
struct ModeRow {
    // Inclusive bounds of the run. A mode k steps past firstMode gets shape + k, so a run must
    // cover modes whose shape codes are consecutive too.
    int32_t firstMode, lastMode;
    int32_t shape;
    // Copied unchanged into every mode of the run, with floatParameter and kind, so a run's later
    // modes differ from its first only in shape code. Every row here has secondParameter 0.
    int32_t setupMode, secondParameter;
    float floatParameter;
    int32_t kind;
};

// Rows must stay in ascending mode order, with no mode in two runs, or the static_assert below
// stops the build. Shape codes may repeat across rows and need not rise with the modes. Shape 18
// serves kModeCube's run and kModeHorizontalCross, with another set-up mode. Shape 41 serves the
// Lee tetrahedric run and the four {3,9} hyperbolic modes, and shape 34 serves both kMode3Star's
// run and kModeHexagonTile.
constexpr ModeRow kModeRows[] = {
    {kModeTetrahedron, kModeTetrahedron, 16, 0, 0, 0.0f, 0},
    {kModeCube, kModeOctahedron, 18, 0, 0, 0.0f, 0},
    {kModeDodecahedron, kModeDodecahedron, 9, 0, 0, 0.0f, 0},
    {kModeIcosahedron, kModeIcosahedron, 23, 0, 0, 0.0f, 0},
    {kModeSquare, kModeSquare, 28, 0, 0, 0.0f, 1},
    {kMode14Faces, kMode14Faces, 7, 0, 0, 0.0f, 0},
    {kMode24FacesA, kMode24FacesA, 0, 0, 0, 0.0f, 0},
    {kMode24FacesB, kMode24FacesB, 12, 0, 0, 0.0f, 0},
    {kMode26Faces, kMode26Faces, 1, 0, 0, 0.0f, 0},
    {kMode30Faces, kMode30Faces, 8, 0, 0, 0.0f, 0},
    {kModeSoccerBall, kMode62Faces, 2, 0, 0, 0.0f, 0},
    {kModeBalloon, kModePaperlock, 10, 0, 0, 0.0f, 1},
    {kModeSpikeball, kModeSpikeball, 13, 0, 0, 0.0f, 0},
    {kModeIcomap, kModeIcomap, 17, 0, 0, 0.0f, 0},
    {kModeDodo, kModeGID, 20, 0, 0, 0.0f, 0},
    {kModeTetraTile, kModeTetraTile, 24, 5, 0, 0.0f, 1},
    {kModeRind1, kModeRind1, 25, 2, 0, 3.092724f, 1},
    {kModeRind2, kModeRind2, 26, 2, 0, 4.194026f, 1},
    {kModeRind3, kModeRind3, 27, 2, 0, 5.078908f, 1},
    {kModeBox, kModeBox, 29, 0, 0, 0.0f, 1},
    {kMode5Star, kModePentagon, 30, 0, 0, 0.0f, 1},
    {kMode3Star, kModeHexagon, 34, 0, 0, 0.0f, 1},
    {kModeLeeTetrahedric, kModeRectangularTet, 41, 0, 0, 0.0f, 1},
    {kModePentalene, kModeShuriken, 43, 0, 0, 0.0f, 1},
    {kModeCross, kModeCross, 60, 0, 0, 0.0f, 1},
    {kModeReuleaux1, kModeOctreleaux, 55, 0, 0, 0.0f, 1},
    {kModeZigzag, kModeZigzag, 49, 0, 0, 0.0f, 1},
    {kModeMonozag, kModeMonozag, 50, 0, 0, 0.0f, 1},
    {kModeAdamsDiamonds, kModeAdamsDiamonds, 61, 0, 0, 0.0f, 1},
    {kModePointy, kModePointy, 62, 0, 0, 0.0f, 1},
    {kModeWaffle, kModeWaffle, 63, 0, 0, 0.0f, 1},
    {kModeAnthracene, kModeAnthracene, 76, 0, 0, 0.0f, 1},
    {kModeConformalDodecahedron, kModeConformalDodecahedron, 77, 0, 0, 0.0f, 0},
    {kModeTattoo1, kModeTattoo1, 78, 2, 0, 0.349066f, 1},
    {kModeTattoo2, kModeTattoo2, 79, 2, 0, 0.139626f, 1},
    {kModeHorizontalCross, kModeHorizontalCross, 18, 6, 0, 0.0f, 1},
    {kModeVerticalCross, kModeVerticalCross, 80, 6, 0, 0.0f, 1},
    {kModeThirtysphere, kModeThirtysphere, 81, 0, 0, 0.392699f, 2},
    {kModeDevtet, kModeDevtet, 85, 2, 0, -0.03927f, 1},
    {kModeConictet, kModeConictet, 86, 2, 0, 5.40354f, 1},
    {kModeGeodesicFirst, kModeGeodesicFirst, 89, 0, 0, 0.958186f, 2},
    {kModeGeodesicFirst + 1, kModeGeodesicFirst + 1, 90, 0, 0, 1.350885f, 2},
    {kModeGeodesicFirst + 2, kModeGeodesicFirst + 2, 91, 0, 0, 1.193805f, 2},
    {kModeGeodesicFirst + 3, kModeGeodesicFirst + 3, 92, 0, 0, 1.790708f, 2},
    {kModeGeodesicFirst + 4, kModeGeodesicFirst + 4, 93, 0, 0, 2.670354f, 2},
    {kModeGeodesicFirst + 5, kModeGeodesicFirst + 5, 94, 0, 0, 0.298451f, 2},
    {kModeGeodesicFirst + 6, kModeGeodesicFirst + 6, 95, 0, 0, 1.350885f, 2},
    {kModeGeodesicFirst + 7, kModeGeodesicFirst + 7, 96, 0, 0, 2.403318f, 2},
    {kModeGeodesicFirst + 8, kModeGeodesicFirst + 8, 97, 0, 0, 2.38761f, 2},
    {kModeGeodesicFirst + 9, kModeGeodesicFirst + 9, 98, 0, 0, 1.822124f, 2},
    {kModeGeodesicFirst + 10, kModeGeodesicFirst + 10, 99, 0, 0, 1.743584f, 2},
    {kModeGeodesicFirst + 11, kModeGeodesicFirst + 11, 100, 0, 0, 1.712168f, 2},
    {kModeGeodesicFirst + 12, kModeGeodesicFirst + 12, 101, 0, 0, 1.680752f, 2},
    {kModeGeodesicFirst + 13, kModeGeodesicFirst + 13, 102, 0, 0, 2.120575f, 2},
    {kModeGeodesicFirst + 14, kModeGeodesicFirst + 14, 103, 0, 0, 2.38761f, 2},
    {kModeGeodesicFirst + 15, kModeGeodesicFirst + 15, 104, 0, 0, 2.371902f, 2},
    {kModeGeodesicFirst + 16, kModeGeodesicFirst + 16, 105, 0, 0, 2.293363f, 2},
    {kModeGeodesicFirst + 17, kModeGeodesicFirst + 17, 106, 0, 0, 0.0f, 2},
    {kModeGeodesicFirst + 18, kModeGeodesicFirst + 18, 107, 0, 0, 1.555088f, 2},
    {kModeGeodesicFirst + 19, kModeGeodesicFirst + 19, 108, 0, 0, 1.869248f, 2},
    {kModeGeodesicFirst + 20, kModeGeodesicFirst + 20, 109, 0, 0, 1.743584f, 2},
    {kModeGeodesicLast, kModeGeodesicLast, 110, 0, 0, 2.010619f, 2},
    {kModeSphericonFirst, kModeSphericonFirst, 111, 2, 0, 2.513274f, 1},
    {kModeSphericonFirst + 1, kModeSphericonFirst + 1, 112, 2, 0, 4.712389f, 1},
    {kModeSphericonFirst + 2, kModeSphericonFirst + 2, 113, 2, 0, 5.340708f, 1},
    {kModeSphericonFirst + 3, kModeSphericonFirst + 3, 115, 2, 0, 0.0f, 1},
    {kModeSphericonFirst + 4, kModeSphericonFirst + 4, 145, 2, 0, 1.518439f, 1},
    {kModeSphericonFirst + 5, kModeSphericonFirst + 5, 114, 2, 0, 1.570796f, 1},
    {kModeSphericonFirst + 6, kModeSphericonFirst + 6, 116, 2, 0, 1.0472f, 1},
    {kModeSphericonFirst + 7, kModeSphericonFirst + 7, 117, 2, 0, 0.471239f, 1},
    {kModeSphericonFirst + 8, kModeSphericonFirst + 8, 118, 2, 0, 0.994836f, 1},
    {kModeSphericonFirst + 9, kModeSphericonFirst + 9, 119, 2, 0, 1.738348f, 1},
    {kModeSphericonFirst + 10, kModeSphericonFirst + 10, 120, 2, 0, 0.0f, 1},
    {kModeSphericonFirst + 11, kModeSphericonFirst + 11, 122, 2, 0, 4.017582f, 1},
    {kModeSphericonFirst + 12, kModeSphericonFirst + 12, 146, 2, 0, 1.361353f, 1},
    {kModeSphericonFirst + 13, kModeSphericonFirst + 13, 121, 2, 0, 4.712389f, 1},
    {kModeSphericonFirst + 14, kModeSphericonFirst + 14, 123, 2, 0, 1.151915f, 1},
    {kModeSphericonFirst + 15, kModeSphericonFirst + 15, 147, 2, 0, 1.570796f, 1},
    {kModeSphericonFirst + 16, kModeSphericonFirst + 16, 124, 2, 0, 0.452389f, 1},
    {kModeSphericonFirst + 17, kModeSphericonFirst + 17, 125, 2, 0, 1.151917f, 1},
    {kModeSphericonFirst + 18, kModeSphericonFirst + 18, 126, 2, 0, 1.466077f, 1},
    {kModeSphericonFirst + 19, kModeSphericonFirst + 19, 127, 2, 0, 1.780236f, 1},
    {kModeSphericonFirst + 20, kModeSphericonFirst + 20, 128, 2, 0, 3.874631f, 1},
    {kModeSphericonFirst + 21, kModeSphericonFirst + 21, 131, 2, 0, 0.0f, 1},
    {kModeSphericonFirst + 22, kModeSphericonFirst + 22, 148, 2, 0, 4.502949f, 1},
    {kModeSphericonFirst + 23, kModeSphericonFirst + 23, 129, 2, 0, 1.570796f, 1},
    {kModeSphericonFirst + 24, kModeSphericonFirst + 24, 132, 2, 0, 1.099557f, 1},
    {kModeSphericonFirst + 25, kModeSphericonFirst + 25, 149, 2, 0, 4.50295f, 1},
    {kModeSphericonFirst + 26, kModeSphericonFirst + 26, 130, 2, 0, 1.570796f, 1},
    {kModeSphericonFirst + 27, kModeSphericonFirst + 27, 133, 2, 0, 0.005862f, 1},
    {kModeSphericonFirst + 28, kModeSphericonFirst + 28, 134, 2, 0, 0.55292f, 1},
    {kModeSphericonFirst + 29, kModeSphericonFirst + 29, 135, 2, 0, 1.151917f, 1},
    {kModeSphericonFirst + 30, kModeSphericonFirst + 30, 136, 2, 0, 1.530654f, 1},
    {kModeSphericonFirst + 31, kModeSphericonFirst + 31, 137, 2, 0, 1.570796f, 1},
    {kModeSphericonFirst + 32, kModeSphericonFirst + 32, 138, 2, 0, 4.921828f, 1},
    {kModeSphericonFirst + 33, kModeSphericonFirst + 33, 139, 2, 0, 0.0f, 1},
    {kModeSphericonFirst + 34, kModeSphericonFirst + 34, 142, 2, 0, 0.628319f, 1},
    {kModeSphericonFirst + 35, kModeSphericonFirst + 35, 150, 2, 0, 4.502908f, 1},
    {kModeSphericonFirst + 36, kModeSphericonFirst + 36, 140, 2, 0, 1.570796f, 1},
    {kModeSphericonFirst + 37, kModeSphericonFirst + 37, 143, 2, 0, 1.151915f, 1},
    {kModeSphericonFirst + 38, kModeSphericonFirst + 38, 151, 2, 0, 1.727876f, 1},
    {kModeSphericonFirst + 39, kModeSphericonFirst + 39, 141, 2, 0, 1.570796f, 1},
    {kModeSphericonFirst + 40, kModeSphericonFirst + 40, 144, 2, 0, 1.361353f, 1},
    {kModeSphericonFirst + 41, kModeSphericonFirst + 41, 152, 2, 0, 0.785398f, 1},
    {kModeSphericonFirst + 42, kModeSphericonFirst + 42, 153, 2, 0, 0.575954f, 1},
    {kModeSphericonFirst + 43, kModeSphericonFirst + 43, 154, 2, 0, 1.106846f, 1},
    {kModeSphericonFirst + 44, kModeSphericonFirst + 44, 155, 2, 0, 1.518436f, 1},
    {kModeSphericonFirst + 45, kModeSphericonFirst + 45, 156, 2, 0, 1.884956f, 1},
    {kModeSphericonFirst + 46, kModeSphericonFirst + 46, 157, 2, 0, 1.727876f, 1},
    {kModeSphericonLast, kModeSphericonLast, 158, 2, 0, 1.780236f, 1},
    {kModeTwistlessRind, kModeTwistlessRind, 160, 6, 0, 0.0f, 1},
    {kModeCurvyCube, kModeBaseball, 162, 6, 0, 0.0f, 1},
    {kModeDaycare, kModeDaycare, 161, 6, 0, -2.399828f, 1},
    {kModeShortRind, kModeShortRind, 164, 6, 0, -2.687807f, 1},
    {kModeYangTet, kModeYangTet, 171, 2, 0, 0.0f, 1},
    {kModeYangOct, kModeYangOct, 179, 2, 0, 0.0f, 1},
    {kModeTribox, kModeTribox, 175, 2, 0, 0.0f, 1},
    {kModeSquareboxA, kModeSquareboxB, 189, 2, 0, 0.0f, 1},
    {kModeSquircleboxA, kModeSquircleboxB, 193, 2, 0, 0.0f, 1},
    {kModeTriskelionFat, kModeTriskelionFat, 165, 6, 0, -0.148353f, 1},
    {kModeTriskelionMeso, kModeTriskelionMeso, 167, 6, 0, -0.523599f, 1},
    {kModeTriskelionSkinny, kModeTriskelionSkinny, 168, 6, 0, -0.352557f, 1},
    {kModeTriskelionPlain, kModeTriskelionPlain, 169, 6, 0, 0.628319f, 1},
    {kModeTriskelionStraight, kModeTriskelionStraight, 170, 6, 0, -1.944297f, 1},
    {kModeCalliope, kModeHalimede, 217, 6, 0, 0.0f, 1},
    {kModeYangCube, kModeYangCube, 181, 2, 0, 0.0f, 1},
    {kModeYangDodecahedron, kModeYangDodecahedron, 185, 2, 0, 0.0f, 1},
    {kModeYangIcosahedron, kModeYangIcosahedron, 187, 2, 0, 0.0f, 1},
    {kModeRhombicHexecontahedronA, kModeRhombicHexecontahedronB, 82, 1, 0, 0.0f, 1},
    {kModePentbox, kModePentbox, 177, 2, 0, 0.0f, 1},
    {kModeSquirclecube, kModeSquirclecube, 183, 2, 0, 0.0f, 1},
    {kModeYangTetWide, kModeYangTetWide, 173, 2, 0, 0.0f, 1},
    {kModeCurlicueFirst, kModeCurlicueLast, 271, 6, 0, 0.0f, 1},
    {kModeTriangleTile, kModeTriangleTile, 42, 0, 0, 0.0f, 1},
    {kModeHexagonTile, kModeHexagonTile, 34, 0, 0, 0.0f, 1},
    {kModeHyperbolic3_9Disc, kModeHyperbolic3_9Disc, 41, 0, 0, 0.0f, 1},
    {kModeHyperbolic3_9Square, kModeHyperbolic3_9Square, 41, 0, 0, 0.0f, 1},
    {kModeHyperbolic3_9Pentagon, kModeHyperbolic3_9Pentagon, 41, 0, 0, 0.0f, 1},
    {kModeHyperbolic3_9Band, kModeHyperbolic3_9Band, 41, 0, 0, 0.0f, 1},
    {kModeHyperbolic5_4Disc, kModeHyperbolic5_4Disc, 33, 0, 0, 0.0f, 1},
    {kModeHyperbolic5_4Square, kModeHyperbolic5_4Square, 33, 0, 0, 0.0f, 1},
    {kModeHyperbolic5_4Pentagon, kModeHyperbolic5_4Pentagon, 33, 0, 0, 0.0f, 1},
    {kModeHyperbolic5_4Band, kModeHyperbolic5_4Band, 33, 0, 0, 0.0f, 1},
    {kModePentaskelion, kModePentaskelion, 166, 6, 0, -0.148353f, 1},
    {kModeTriad, kModeTriad, 304, 6, 0, 0.0f, 1},
    {kModeConformalOctahedron, kModeConformalOctahedron, 74, 0, 0, 0.0f, 0},
    {kModeBoxball, kModeSpangle, 305, 1, 0, 0.0f, 1},
    {kModeSawtooth, kModeWaterman, 308, 1, 0, 0.0f, 1},
    {kModeXarax, kModeXarax, 40, 0, 0, 0.0f, 1},
    {kModeDanseijiIV, kModeDanseijiIV, 312, 0, 0, 0.0f, 1},
    {kModeGoldbergFirst, kModeQuadLast, 313, 0, 0, 0.0f, 2},
    {kModeSplattest, kModeSplattest, 66, 0, 0, 0.0f, 1},
    {kModeYangTetFloret, kModeYangTetFloret, 52, 2, 0, 3.092724f, 1},
    {kModeShape22, kModeShape22, 22, 0, 0, 0.0f, 0},
    {kModeYangCubeMonofrag, kModeYangCubeMonofrag, 182, 2, 0, 0.0f, 1},
    {kModeYangDodecahedronMonofrag, kModeYangDodecahedronMonofrag, 186, 2, 0, 0.0f, 1},
    {kModeYangIcosahedronMonofrag, kModeYangIcosahedronMonofrag, 188, 2, 0, 0.0f, 1},
    {kModeSquirclecubeMonofrag, kModeSquirclecubeMonofrag, 184, 2, 0, 0.0f, 1},
    {kModeYangTetMonofrag, kModeYangTetMonofrag, 172, 2, 0, 0.0f, 1},
    {kModeTriboxMonofrag, kModeTriboxMonofrag, 176, 2, 0, 0.0f, 1},
    {kModeYangOctMonofrag, kModeYangOctMonofrag, 180, 2, 0, 0.0f, 1},
    {kModeSquareboxAMonofrag, kModeSquareboxBMonofrag, 191, 2, 0, 0.0f, 1},
    {kModeSquircleboxAMonofrag, kModeSquircleboxBMonofrag, 195, 2, 0, 0.0f, 1},
    {kModePentboxMonofrag, kModePentboxMonofrag, 178, 2, 0, 0.0f, 1},
    {kModeYangTetWideMonofrag, kModeYangTetWideMonofrag, 174, 2, 0, 0.0f, 1},
};

// Each run's ends are output modes, in order, and no mode is in two runs.
constexpr bool RunsAreModes() {
    // Runs only in constant evaluation, through the static_assert. Each row needs both ends to be
    // output-mode codes with first no greater than last, and must start after the previous row
    // ends. Together these rule out overlap and disorder.
    for (size_t i = 0; i < std::size(kModeRows); ++i) {
        const ModeRow& r = kModeRows[i];
        if (!IsOutputModeCode(r.firstMode) || !IsOutputModeCode(r.lastMode) || r.firstMode > r.lastMode) return false;
        if (i > 0 && kModeRows[i - 1].lastMode >= r.firstMode) return false;
    }
    return true;
}
// Because the runs are disjoint, FindRow's first match is the only match, so the order of its scan
// never changes a result.
static_assert(RunsAreModes(), "each run of modes is of output modes, in code order, none twice");

// Linear scan over every row. Returns null for a mode in no run, which leaves the caller's
// defaults or the floret basis to decide.
const ModeRow* FindRow(int64_t mode) {
    for (const ModeRow& r : kModeRows)
        if (mode >= r.firstMode && mode <= r.lastMode) return &r;
    return nullptr;
}

// Inclusive at both ends; with a greater than b it is always false.
bool In(int64_t v, int64_t a, int64_t b) { return v >= a && v <= b; }

// Rows that stand whatever a floret basis says: the overrides and the final
// layer of the table.
bool RowOverridesFloret(int64_t m) {
    // The In spans take every mode code between their ends, not only the modes that have table
    // rows; kModeRind1 to kModeYangTetWide, for one, covers a long stretch of the table. A mode
    // listed here that has no row still falls through to the floret basis in the caller.
    return m == kModeTetraTile || m == kModeLeeTetrahedric || m == kModeRectangularTet ||
           In(m, kModeReuleaux1, kModeOctreleaux) || m == kModeTriangleTile || m == kModeHexagonTile ||
           m == kModeXarax || In(m, kModeHyperbolic3_9Disc, kModeHyperbolic3_9Band) ||
           In(m, kModeHyperbolic5_4Disc, kModeHyperbolic5_4Band) || In(m, kModeRind1, kModeYangTetWide) ||
           In(m, kModeYangTetMonofrag, kModeYangTetWideMonofrag) ||
           In(m, kModeYangCubeMonofrag, kModeSquirclecubeMonofrag) || In(m, kModeGeodesicFirst + 18, kModeQuadLast) ||
           m == kModeYangTetFloret;
}

}  // namespace

// A null params is left alone and nothing is looked up. Otherwise the record starts at the
// defaults, shape code -1 and the rest zero, which mark the mode as no polyhedron until one of the
// steps below replaces the whole record.
void get_polyhedron_params_from_output_mode(int64_t mode, polyhedron_params* params) {
    if (!params) return;
    *params = polyhedron_params{-1, 0, 0, 0.0f, 0};
    const ModeRow* row = FindRow(mode);
    // Overriding modes take their row before the basis is asked for. Example: a mode three past
    // the firstMode of a run whose shape is 55 gets shape code 58, with that run's set-up mode,
    // parameters and kind.
    if (row && RowOverridesFloret(mode)) {
        *params = polyhedron_params{row->shape + (mode - row->firstMode), row->setupMode, row->secondParameter,
                                    row->floatParameter, row->kind};
        return;
    }
    // Every other mode asks for a floret basis. A basis shape other than -1 wins over any table
    // row: the basis's parameter becomes the set-up mode, the second and float parameters are 0,
    // and the kind is 1.
    WarpyBasis basis;
    GetBasisOfWarpyPolyprojection(mode, &basis);
    if (basis.basisShape != -1) {
        *params = polyhedron_params{basis.basisShape, basis.basisShapeParameter, 0, 0.0f, 1};
        return;
    }
    // The table row applies only when there is no basis. A mode with neither keeps the defaults,
    // shape code -1.
    if (row)
        *params = polyhedron_params{row->shape + (mode - row->firstMode), row->setupMode, row->secondParameter,
                                    row->floatParameter, row->kind};
}

// True for any mode that a table row or a floret basis gives a shape. The whole parameter lookup,
// basis query included, runs on each call.
bool IsPolyhedron(int64_t mode) {
    polyhedron_params params;
    get_polyhedron_params_from_output_mode(mode, &params);
    return params.shapeCode != -1;
}

// Refuses a fixed list of flat, tiling and map modes, then every floret built on a polyhedron
// basis, and only then falls back to IsPolyhedron. So a mode that is no polyhedron at all is
// refused as well.
bool IsExportablePolyhedron(int64_t m) {
    // Flat tilings, florets and maps drawn through a solid that has no
    // sensible 3D form of its own.
    if (m == kModeSquare || m == kModeBalloon || m == kModePaperlock || m == kModeTetraTile || m == kModeBox ||
        m == kMode5Star || m == kModePentagon || In(m, kMode3Star, kModeRectangularTet) ||
        In(m, kModePentalene, kModeCross) || In(m, kModeReuleaux1, kModeMonozag) || m == kModeAdamsDiamonds ||
        m == kModePointy || m == kModeWaffle || m == kModeAnthracene || m == kModeConformalDodecahedron ||
        m == kModeCross3 || m == kModeCross5 || In(m, kModeTriangleTile, kModeHyperbolic5_4Band) || m == kModeXarax ||
        m == kModeDanseijiIV)
        return false;
    if (IsFloretWithPolyhedronBasis(m)) return false;
    return IsPolyhedron(m);
}

// Counts every code from kShapeFloppedFirst upward, with no upper bound.
bool obey_flopping_for_shapecode(int64_t c) { return c >= kShapeFloppedFirst; }

// Each Shapecode test from here is an inclusive range or equality check on constants from
// shape_codes.h, so its answer depends only on those values.
bool ShapecodeIsARind(int64_t c) { return In(c, kShapeRindFirst, kShapeRindLast); }
bool ShapecodeIsAGeodesic(int64_t c) { return In(c, kShapeGeodesicFirst, kShapeGeodesicLast); }
bool ShapecodeIsARollout(int64_t c) { return In(c, kShapeSphericonFirst, kShapeSphericonLast); }
bool ShapecodeIsATruchetNonDual(int64_t c) {
    return In(c, kShapeVoronoi2First, kShapeVoronoi2Last) || In(c, kShapeVoronoi3First, kShapeVoronoi3Last);
}
// Voronoi codes are the first Voronoi range plus both Truchet non-dual ranges.
bool ShapecodeIsAVoronoi(int64_t c) {
    return In(c, kShapeVoronoi1First, kShapeVoronoi1Last) || ShapecodeIsATruchetNonDual(c);
}
bool ShapecodeIsATruchetDual(int64_t c) {
    return In(c, kShapeTruchet2First, kShapeTruchet2Last) || In(c, kShapeTruchet3First, kShapeTruchet3Last);
}
// Same answer as ShapecodeIsATruchetDual: the two Truchet dual ranges are the only codes counted
// as duals.
bool ShapecodeIsADual(int64_t c) { return ShapecodeIsATruchetDual(c); }
bool ShapecodeIsAGoldbergClass1(int64_t c) { return In(c, kShapeGoldberg1First, kShapeGoldberg1Last); }
bool ShapecodeIsAGoldbergClass2(int64_t c) { return In(c, kShapeGoldberg2First, kShapeGoldberg2Last); }
bool ShapecodeIsAGoldbergClass3(int64_t c) { return In(c, kShapeGoldberg3First, kShapeGoldberg3Last); }
// One span from the first class-1 code to the last class-3 code, so it takes any code placed
// between them, whatever the class tests say of it. ShapecodeIsAQuad and
// ShapecodeIsAQuadClass2_or_3 are single spans in the same way.
bool ShapecodeIsAGoldberg(int64_t c) { return In(c, kShapeGoldberg1First, kShapeGoldberg3Last); }
bool ShapecodeIsAQuadClass1(int64_t c) { return In(c, kShapeQuad1First, kShapeQuad1Last); }
bool ShapecodeIsAQuadClass2(int64_t c) { return In(c, kShapeQuad2First, kShapeQuad2Last); }
bool ShapecodeIsAQuadClass3(int64_t c) { return In(c, kShapeQuad3First, kShapeQuad3Last); }
bool ShapecodeIsAQuadClass2_or_3(int64_t c) { return In(c, kShapeQuad2First, kShapeQuad3Last); }
bool ShapecodeIsAQuad(int64_t c) { return In(c, kShapeQuad1First, kShapeQuad3Last); }

// Mixes single codes and ranges. Only the last codes of the Truchet donut and Truchet3 ranges
// count as bendy, not the rest of those ranges.
bool ShapecodeIsABendy(int64_t c) {
    return c == kShapeFivestar10 || In(c, kShapeRindBasisFirst, kShapeBendyRindLast) || c == kShapeShuriken64 ||
           c == kShapeCross65 || In(c, kShapePentasplat, kShapeShard) || c == kShapePhenylCross ||
           c == kShapeTattooBall5Twin || c == kShapeGores2 || c == kShapeTruchetDonutLast || c == kShapeTruchet3Last;
}

// The span ending at kShapeOrigamiSquircleCube + 1 takes in the code just after the squircle cube
// as well.
bool ShapecodeNeedsLegacyPointCollider(int64_t c) {
    return c == kShapeRindFirst || c == kShapeRindLast || c == kShapeRindBasisFirst || c == kShapeRindBasisLast ||
           c == kShapeTattooBall3 || c == kShapeTattooBall5 || c == kShapeTattooBall5Twin ||
           c == kShapeSpiral3 || In(c, kShapeOrigamiOctahedron, kShapeOrigamiSquircleCube + 1) ||
           c == kShapeOrigamiSquare2 || In(c, kShapeOrigamiSquare2Twin, kShapeOrigamiSquircle2Twin);
}

// Returns false for every code, so no shape gets the legacy net collider through this test.
bool ShapecodeNeedsLegacy2DCollider(int64_t) { return false; }

// Within the tetrahedron-to-icosahedron origami range, the standard codes are the odd ones.
// ShapecodeIsACurvedOrigamiMonofrag takes the even ones from one step higher, so each standard
// code c has its monofrag twin at c + 1.
bool ShapecodeIsACurvedOrigamiStandard(int64_t c) {
    return (In(c, kShapeOrigamiTetrahedron, kShapeOrigamiIcosahedron) && c % 2 == 1) || c == kShapeOrigamiSquare ||
           c == kShapeOrigamiSquare2 || c == kShapeOrigamiSquircle || c == kShapeOrigamiSquircle2;
}

bool ShapecodeIsACurvedOrigamiMonofrag(int64_t c) {
    return (In(c, kShapeOrigamiTetrahedron + 1, kShapeOrigamiIcosahedronTwin) && c % 2 == 0) ||
           c == kShapeOrigamiSquareTwin || c == kShapeOrigamiSquare2Twin || c == kShapeOrigamiSquircleTwin ||
           c == kShapeOrigamiSquircle2Twin;
}

// True for the rinds, the rind bases and two tattoo balls. Also true for three spans: the
// thirtysphere through kShapeBuiltTetLast, the first geodesic through kShapeWaterman, and the
// first Goldberg code through kShapeQuadsOnIcosahedron.
bool PolyhedronIsBuiltOnTheFly(int64_t c) {
    return In(c, kShapeRindFirst, kShapeRindLast) || In(c, kShapeRindBasisFirst, kShapeRindBasisLast) ||
           c == kShapeTattooBall3 || c == kShapeTattooBall5 || In(c, kShapeThirtysphere, kShapeBuiltTetLast) ||
           In(c, kShapeGeodesicFirst, kShapeWaterman) || In(c, kShapeGoldbergFirst, kShapeQuadsOnIcosahedron);
}

// Maps a Truchet dual back to its companion by subtracting its range's offset. Any code outside
// both dual ranges comes back unchanged.
int64_t Companion_of_Truchet_dual(int64_t c) {
    if (In(c, kShapeTruchet2First, kShapeTruchet2Last)) return c - kShapeTruchet2Offset;
    if (In(c, kShapeTruchet3First, kShapeTruchet3Last)) return c - kShapeTruchet3Offset;
    return c;
}

int64_t TruchetCodeFromShapecode(int64_t c) {
    // Holds one pattern per position in the second Voronoi range. A Truchet2 dual indexes the same
    // table by its own position, so the Truchet2 range must be no longer than the Voronoi2 range.
    // A dual and the Voronoi code at the same position then share a pattern.
    static constexpr int16_t kPatterns[kShapeVoronoi2Last - kShapeVoronoi2First + 1] = {
        560, 1514, 2756, 3841, 3, 3938, 454, 3552, 2756, 3938, 1312, 548, 817, 976, 1315, 3664, 3795, 3978, 4074, 48};
    if (In(c, kShapeVoronoi2First, kShapeVoronoi2Last)) return kPatterns[c - kShapeVoronoi2First];
    if (In(c, kShapeTruchet2First, kShapeTruchet2Last)) return kPatterns[c - kShapeTruchet2First];
    // Codes of the third Voronoi and Truchet ranges get 0 here, as do all other codes.
    return 0;
}

int64_t MonofragVersion_of_shapecode(int64_t c) {
    // Example: an odd code 2k + 1 in the origami range maps to 2k + 2, the even code that
    // ShapecodeIsACurvedOrigamiMonofrag accepts. An even code in that range is not matched here
    // and falls to the switch.
    if (In(c, kShapeOrigamiTetrahedron, kShapeOrigamiIcosahedron) && c % 2 == 1) return c + 1;
    switch (c) {
        case kShapeOrigamiSquare: return kShapeOrigamiSquareTwin;
        case kShapeOrigamiSquare2: return kShapeOrigamiSquare2Twin;
        case kShapeOrigamiSquircle: return kShapeOrigamiSquircleTwin;
        case kShapeOrigamiSquircle2: return kShapeOrigamiSquircle2Twin;
        // The four square and squircle codes map by name. Any other code, a monofrag code
        // included, comes back unchanged, so calling this twice gives the same result as calling
        // it once.
        default: return c;
    }
}

// Maps each listed output mode to its monofrag output mode, both A and B variants of the squarebox
// and squirclebox. Any other mode, a monofrag one included, comes back unchanged.
int64_t MonofragVersion_of_projection(int64_t m) {
    switch (m) {
        case kModeYangTet: return kModeYangTetMonofrag;
        case kModeYangOct: return kModeYangOctMonofrag;
        case kModeTribox: return kModeTriboxMonofrag;
        case kModeSquareboxA: return kModeSquareboxAMonofrag;
        case kModeSquareboxB: return kModeSquareboxBMonofrag;
        case kModeSquircleboxA: return kModeSquircleboxAMonofrag;
        case kModeSquircleboxB: return kModeSquircleboxBMonofrag;
        case kModeYangCube: return kModeYangCubeMonofrag;
        case kModeYangDodecahedron: return kModeYangDodecahedronMonofrag;
        case kModeYangIcosahedron: return kModeYangIcosahedronMonofrag;
        case kModePentbox: return kModePentboxMonofrag;
        case kModeSquirclecube: return kModeSquirclecubeMonofrag;
        case kModeYangTetWide: return kModeYangTetWideMonofrag;
        default: return m;
    }
}

namespace {
// Gives a mode's shape code through the full lookup, floret basis included; -1 when the mode has
// none.
int64_t ShapeOf(int64_t mode) {
    polyhedron_params params;
    get_polyhedron_params_from_output_mode(mode, &params);
    return params.shapeCode;
}
}  // namespace

// The span starts at kModeGoldbergCountedFirst, which is not the kModeGoldbergFirst bound that the
// table's Goldberg row and RowOverridesFloret start from.
bool OutputModeIsAGoldberg(int64_t m) { return In(m, kModeGoldbergCountedFirst, kModeGoldbergLast); }
bool OutputModeIsAQuadClass1(int64_t m) { return In(m, kModeQuadFirst, kModeQuadClass1Last); }
// Class 2 and class 3 together are every quad mode after the last class-1 mode.
bool OutputModeIsAQuadClass2_or_3(int64_t m) { return In(m, kModeQuadClass1Last + 1, kModeQuadLast); }
bool OutputModeIsAQuad(int64_t m) { return In(m, kModeQuadFirst, kModeQuadLast); }
// A geodesic mode is one in the geodesic run or any Goldberg mode.
bool OutputModeIsAGeodesic(int64_t m) {
    return In(m, kModeGeodesicFirst, kModeGeodesicLast) || OutputModeIsAGoldberg(m);
}
// These three classify by shape code. So a floret mode answers for its basis shape, and an unknown
// mode is tested with shape code -1.
bool OutputModeIsARollout(int64_t m) { return ShapecodeIsARollout(ShapeOf(m)); }
bool OutputModeIsAVoronoi(int64_t m) { return ShapecodeIsAVoronoi(ShapeOf(m)); }
bool OutputModeIsATruchetDual(int64_t m) { return ShapecodeIsATruchetDual(ShapeOf(m)); }
