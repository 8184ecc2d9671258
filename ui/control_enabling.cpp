/*
 * Decides, from an output mode, which dialog controls apply. HiliteInputsForMode collects the
 * mode's shape code, its floret basis and whether its solid is exportable. HiliteLogic_core turns
 * these into enabled flags by testing the mode against ranges and lists of mode constants, and
 * HiliteLogic writes them into the work area's controlEnabling table. SetGlueHilite has to run
 * after HiliteLogic, because HiliteLogic sets the glue entries back to 1. WhyControlIsGreyed gives
 * the tooltip text for a greyed item.
 */
#include "ui/control_enabling.h"

#include <algorithm>
#include <initializer_list>

#include "host_access/FilterBigDocument.h"
#include "polyhedra/polyhedron_params.h"
#include "polyhedra/shape_codes.h"
#include "records/output_modes.h"
#include "records/warpy_basis.h"
#include "records/data.h"
#include "records/parameters.h"
#include "records/plugin_globals.h"
#include "records/work_area.h"

namespace {

// Inclusive at both ends, so In(m, a, a) is true only for m == a; the range tests depend on the
// codes of each family being consecutive.
bool In(int64_t m, int64_t first, int64_t last) { return m >= first && m <= last; }

// A linear search through the brace list; an empty list matches nothing.
bool OneOf(int64_t m, std::initializer_list<int64_t> set) {
    return std::find(set.begin(), set.end(), m) != set.end();
}

// The shape allows a plain net.
bool AllowsPlainNet(int64_t sc) {
    // False for a shape in the sphericon range, in the first Voronoi range, or anywhere from the
    // second Voronoi range through the last cell code.
    return !In(sc, kShapeSphericonFirst, kShapeSphericonLast) && !In(sc, kShapeVoronoi1First, kShapeVoronoi1Last) &&
           !In(sc, kShapeVoronoi2First, kShapeCellLast);
}

bool ExportableNetOrFaceFamily(int64_t m, bool exportable) {
    // The geodesic range and the Goldberg-through-quad range count whatever the exportable flag
    // says. Any other mode must be exportable or be the 24-views mode, and must also stay out of
    // both the list and the monofrag range below.
    if (In(m, kModeGeodesicFirst, kModeGeodesicLast) || In(m, kModeGoldbergCountedFirst, kModeQuadLast)) return true;
    return (exportable || m == kMode24Views) &&
           !OneOf(m, {kModeRind1,
                      kModeRind2,
                      kModeRind3,
                      kModeDevtet,
                      kModeConictet,
                      kModeYangTet,
                      kModeYangOct,
                      kModeTribox,
                      kModeSquareboxA,
                      kModeSquareboxB,
                      kModeSquircleboxA,
                      kModeSquircleboxB,
                      kModeYangCube,
                      kModeYangDodecahedron,
                      kModeYangIcosahedron,
                      kModePentbox,
                      kModeSquirclecube,
                      kModeYangTetWide,
                      kModeYangCubeMonofrag,
                      kModeYangDodecahedronMonofrag,
                      kModeYangIcosahedronMonofrag,
                      kModeSquirclecubeMonofrag}) &&
           !In(m, kModeYangTetMonofrag, kModeYangTetWideMonofrag);
}

bool CurvedFamily(int64_t m) {
    // These cylinder and cross modes are kept out of both the tabs rule and the field-of-view rule
    // in HiliteLogic_core.
    return OneOf(m, {kModeTwoCylinders, kModeThreeCylinders, kModeHorizontalCross, kModeVerticalCross});
}

// View projections: plain membership.
bool ViewProjection(int64_t m) {
    // A mode must be in the first list. Except for the square-tile mode, it must also not be one
    // of the four modes named in the second clause.
    return OneOf(m, {kModeSquareTile,   kModeUnFish,           kModeSquoculus,     kModeGoresMulti,
                     kModeSemistereo,   kModeTunableEllipsoid, kModeTunableEgg,    kModeRectilinear,
                     kModeHyperbolic,   kModeStereographic,    kModeWetch,         kModeSwoop,
                     kModeOculus,       kModeTriptych,         kModeTetraptych,    kModeAnnulus,
                     kModeShiftLens,    kModeUmbrella,         kModeTetraTile,     kModeHyperdouble,
                     kModeHypertriple,  kModeMercatorCross,    kModeMercatorStar,  kModeStereoTwice,
                     kModeStereoThrice, kModePanini,           kModeAboveAndBelow, kModeUpAndDown,
                     kModeTriangleTile, kModeHexagonTile,      kModeLogarithmic}) &&
           (m == kModeSquareTile || !OneOf(m, {kModeLagrangePlus, kModePeirceQuincunx, kModePeirce1_75, kModeXarax}));
}

// Plain single-piece modes.
bool PlainSinglePiece(int64_t m, int64_t sc) {
    // Used only by the field-of-view rule. A mode qualifies when it is outside the geodesic and
    // Goldberg ranges, is not a listed multi-piece or box mode, has a shape that allows a plain
    // net, and is a view projection.
    return !In(m, kModeGeodesicFirst, kModeGeodesicLast) && !In(m, kModeGoldbergCountedFirst, kModeQuadLast) &&
           !OneOf(m, {kModeYangOct,
                      kModeYangOctMonofrag,
                      kModeSquareboxAMonofrag,
                      kModeSquareboxBMonofrag,
                      kModeSquircleboxAMonofrag,
                      kModeSquircleboxBMonofrag,
                      kModeSquareboxB,
                      kModeSquircleboxA,
                      kModeSquircleboxB,
                      kModeTribox,
                      kModeSquareboxA,
                      kModeYangIcosahedron,
                      kModePentbox,
                      kModeYangIcosahedronMonofrag,
                      kModeTriboxMonofrag,
                      kModePentboxMonofrag,
                      kModeConictet,
                      kModeYangTet,
                      kModeYangTetWide,
                      kModeYangTetMonofrag,
                      kModeYangTetWideMonofrag,
                      kModeYangCube,
                      kModeYangDodecahedron,
                      kModeSquirclecube,
                      kModeYangCubeMonofrag,
                      kModeYangDodecahedronMonofrag,
                      kModeSquirclecubeMonofrag,
                      kMode24Views,
                      kModeRind3,
                      kModeDevtet,
                      kModeRind1,
                      kModeRind2,
                      kModeAdamsDiamonds,
                      kModeAdams2,
                      kModeAdams1,
                      kModeSpilhaus,
                      kModeGuyou}) &&
           AllowsPlainNet(sc) && ViewProjection(m);
}

}  // namespace

// Each table is filled by the output mode alone. The basis becomes -1 when the floret kind is
// kFloretNone, so HiliteLogic_core reads -1 as "no floret".
HiliteInputs HiliteInputsForMode(int64_t m) {
    polyhedron_params pp{};
    get_polyhedron_params_from_output_mode(m, &pp);
    WarpyBasis basis{};
    GetBasisOfWarpyPolyprojection(m, &basis);
    return HiliteInputs{m, pp.shapeCode, basis.kind != kFloretNone ? basis.basisShape : -1, IsExportablePolyhedron(m)};
}

// A null table is left as it is. Only the entries assigned below are written, so the zoom entries
// set by the zoom functions survive.
void HiliteLogic_core(int64_t* table, const HiliteInputs& in) {
    if (!table) return;
    const int64_t m = in.outputMode, sc = in.shapeCode, wb = in.warpyBasis;
    const bool s = AllowsPlainNet(sc);
    const bool k = CurvedFamily(m);
    // Tabs need no floret. The two conformal modes always have them. Other modes must be outside
    // the Unity-6-frames through Pano2VR-3x2 range and not curved, and must then be a disc-sphere
    // mode or a non-folding-sphere mode whose shape allows a plain net and whose family is
    // exportable.
    const bool tabs = wb == -1 && (OneOf(m, {kModeConformalOctahedron, kModeConformalDodecahedron}) ||
                                   (!In(m, kModeUnity6Frames, kModePano2VR3x2Cube) && !k &&
                                    (OneOf(m, {kModeDiscSphereA, kModeDiscSphereB}) ||
                                     (m != kModeFoldingSphere && s && ExportableNetOrFaceFamily(m, in.exportable)))));
    // Never on for the Ferguson mode. Always on for the voxel-globe and blob-world modes, the
    // 4-to-72-views range, the vertical-perspective-to-flyover range and the glass marble.
    // Otherwise the mode needs no floret, must not be one of the cube-frame or conformal modes and
    // must not be curved, and must be the folding sphere, a disc sphere or a plain single piece.
    const bool fov =
        m != kModeFerguson &&
        (OneOf(m, {kModeVoxelGlobe, kModeBlobWorld}) || In(m, kMode4Views, kMode72Views) ||
         In(m, kModeVerticalPerspective, kModeFlyoverGlobe) || m == kModeGlassMarble ||
         (m != kModeConformalOctahedron && wb == -1 &&
          !OneOf(m, {kModeConformalDodecahedron, kModeUnity6Frames, kModeFacebook3x2Cube, kModePano2VR3x2Cube}) && !k &&
          (m == kModeFoldingSphere || OneOf(m, {kModeDiscSphereA, kModeDiscSphereB}) || PlainSinglePiece(m, sc))));
    table[kItemTabsA] = table[kItemTabs] = table[kItemTabsB] = tabs;
    table[kItemFieldOfViewA] = table[kItemFieldOfView] = table[kItemFieldOfViewB] = fov;
    // Always enabled here; SetGlueHilite may clear them afterwards for 32-bit images.
    table[kItemGlueA] = table[kItemGlueB] = table[kItemGlueC] = 1;
    table[kItemExportFaces] = in.exportable;
    // The two polyhedron entries are on exactly when the mode has a shape code (not -1).
    table[kItemPolyhedronA] = table[kItemPolyhedronB] = sc != -1;
}

void HiliteLogic(int64_t outputMode) {
    // With no work area there is no table, so nothing is written.
    if (!gData || !gData->storage) return;
    HiliteLogic_core(gData->storage->controlEnabling, HiliteInputsForMode(outputMode));
}

void SetHilites() {
    if (gParams) HiliteLogic(gParams->outputMode);
}

void SetGlueHilite() {
    if (!gData || !gData->storage) return;
    const int16_t imageMode = GetImageMode();
    // Only clears entries, never sets them, so the next HiliteLogic call re-enables glue.
    if (imageMode == imageModeRGB96 || imageMode == imageModeGrey32 || GetDepth() == 32) {
        int64_t* t = gData->storage->controlEnabling;
        t[kItemGlueA] = t[kItemGlueB] = t[kItemGlueC] = 0;
    }
}

void fixlite() {}
void QevSetArrowCursor() {}
void pleasewait() {}

std::string WhyControlIsGreyed(int64_t item, int64_t outputMode, const std::string& caption) {
    // For example, mode 12 with caption "Cube" gives "output mode 12 (Cube)"; with an empty
    // caption it gives "output mode 12".
    const std::string mode = "output mode " + std::to_string(outputMode) + (caption.empty() ? "" : " (" + caption + ")");
    switch (item) {
        case kItemExportFaces:
            return "Writes a solid's net, its 3D files or a map of its faces: " + mode + " has no solid to export.";
        case kItemPolyhedronA: return "Shows a solid's faces: " + mode + " is not a solid.";
        case kItemFieldOfView:
            return "Sets how much of the sphere a view shows: " + mode + " shows a part of its own, at any field of view.";
        case kItemTabs: return "Sets the glue tabs along a net's cut edges: " + mode + " draws no net with glue tabs.";
        default: return {};
    }
}
