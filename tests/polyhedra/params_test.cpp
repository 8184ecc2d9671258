// What an output mode asks of the polyhedron model, checked against what the
// mode's name says of its solid: the face count of "tetrahedron" or "38
// faces", the base and frequency of "geodesic 6 | 3", the polygon and twist
// of "sphericon 8/1+", the class, base and pair of "Goldberg III oct (1,4)"
// and "quad II ico (2,2)"; a floret's solid is its basis's, a solid's
// single-fragment twin is the twin of its shape, a Truchet dual's companion
// shares its pattern; and the ranged predicates agree with the shape ones.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <map>
#include <string>

#include "poly_fixture.h"
#include "polyhedra/geodesic.h"
#include "polyhedra/goldberg.h"
#include "polyhedra/polyhedron_params.h"
#include "polyhedra/rollouts.h"
#include "polyhedra/builtin_shapes.h"
#include "solids/voronoi_shapes.h"
#include "records/output_modes.h"
#include "records/warpy_basis.h"

namespace {

int64_t Shape(int64_t mode) {
    polyhedron_params p;
    get_polyhedron_params_from_output_mode(mode, &p);
    return p.shapeCode;
}

// Faces of the solid the shape code builds (set-up mode 7, no net), in one
// record kept for the whole test program.
int64_t FacesOfShape(int64_t shape) {
    static PolyPtr p = MakePoly();
    if (!p) return -1;
    SetUpReallyGeneralPolyhedron(p.get(), shape, 7, 0, 0, nullptr, 1, 0.0f);
    return p->status == kPolyStatusGood ? p->faceCount3D : -1;
}

// The faces of a base the names call "tet", "cube", "oct", "ico".
const std::map<std::string, int64_t> kBaseFaces = {{"tet", 4}, {"cube", 6}, {"oct", 8}, {"ico", 20}};

// A mode named for its solid's faces builds a solid of that many faces.
TEST(PolyhedronParams, SolidsNamedForTheirFacesHaveThem) {
    const std::map<std::string, int64_t> named = {{"tetrahedron", 4},   {"cube", 6},         {"octahedron", 8},
                                                  {"dodecahedron", 12}, {"icosahedron", 20}, {"soccer ball", 32}};
    int checked = 0;
    for (const OutputModeRow& row : OutputModeRows()) {
        const std::string name = row.name;
        long long faces = -1;
        int end = 0;
        if (named.count(name)) faces = named.at(name);
        else if (std::sscanf(row.name, "%lld faces%n", &faces, &end) < 1 || end == 0) continue;
        if (row.refusal) continue;
        EXPECT_EQ(FacesOfShape(Shape(row.code)), faces) << row.code << " " << name;
        ++checked;
    }
    EXPECT_EQ(checked, 15);
}

// "geodesic F | N": the base solid of F faces cut at frequency N.
TEST(PolyhedronParams, GeodesicModesHaveTheBaseAndFrequencyOfTheirNames) {
    std::map<int64_t, int64_t> facesOfBase;
    for (int32_t m = kModeGeodesicFirst; m <= kModeGeodesicLast; ++m) {
        const OutputModeRow* row = FindOutputMode(m);
        ASSERT_NE(row, nullptr);
        long long faces = 0, frequency = 0;
        ASSERT_EQ(std::sscanf(row->name, "geodesic %lld | %lld", &faces, &frequency), 2) << row->name;
        int64_t base = 0, f = 0;
        ASSERT_TRUE(GeodesicOfShapecode(Shape(m), &base, &f)) << m;
        EXPECT_EQ(f, frequency) << row->name;
        if (!facesOfBase.count(base)) facesOfBase[base] = FacesOfShape(base);
        EXPECT_EQ(facesOfBase[base], faces) << row->name;
    }
}

// "sphericon n/k": the n-gon twisted by k steps; "+" stands it on a vertex,
// "/H" twists it half a step more.
TEST(PolyhedronParams, SphericonModesHaveThePolygonAndTwistOfTheirNames) {
    for (int32_t m = kModeSphericonFirst; m <= kModeSphericonLast; ++m) {
        const std::string name = FindOutputMode(m)->name;
        long long n = 0, k = 0;
        ASSERT_EQ(std::sscanf(name.c_str(), "sphericon %lld/%lld", &n, &k), 2) << name;
        const bool plus = name.back() == '+', half = name.size() > 2 && name.substr(name.size() - 2) == "/H";
        RolloutForm form;
        ASSERT_TRUE(RolloutOfShapecode(Shape(m), &form)) << name;
        EXPECT_EQ(form.n, n) << name;
        EXPECT_EQ(form.k, k) << name;
        EXPECT_EQ(form.vertexUp != 0, plus) << name;
        EXPECT_EQ(form.halfStep != 0, half) << name;
    }
}

// "Goldberg II oct (3,3)", "quad III cube (1,4)": the family and class, the
// symmetry of the base, and the pair.
TEST(PolyhedronParams, GoldbergAndQuadModesHaveTheClassBaseAndPairOfTheirNames) {
    const std::map<std::string, int32_t> families = {{"Goldberg I", kGoldbergClass1}, {"Goldberg II", kGoldbergClass2},
                                                     {"Goldberg III", kGoldbergClass3}, {"quad I", kQuadClass1},
                                                     {"quad II", kQuadClass2},         {"quad III", kQuadClass3}};
    std::map<int64_t, int64_t> facesOfSymmetry;
    for (int32_t m = kModeGoldbergFirst; m <= kModeQuadLast; ++m) {
        const std::string name = FindOutputMode(m)->name;
        char kind[16], roman[8], base[8];
        long long a = 0, b = 0;
        ASSERT_EQ(std::sscanf(name.c_str(), "%15s %7s %7s (%lld,%lld)", kind, roman, base, &a, &b), 5) << name;
        GoldbergForm form;
        ASSERT_TRUE(GoldbergFormOfShapecode(Shape(m), &form)) << name;
        EXPECT_EQ(form.family, families.at(std::string(kind) + " " + roman)) << name;
        EXPECT_EQ(form.m, a) << name;
        EXPECT_EQ(form.n, b) << name;
        if (!facesOfSymmetry.count(form.symmetry)) facesOfSymmetry[form.symmetry] = FacesOfShape(form.symmetry);
        EXPECT_EQ(facesOfSymmetry[form.symmetry], kBaseFaces.at(base)) << name;
    }
}

// A mode the table sends down a solid's road has a shape, every other mode
// none; a floret on a solid has its basis's shape, and the codes outside the
// table have a shape only when they are such a floret or the single-fragment
// form of a menu mode's solid.
TEST(PolyhedronParams, ShapesFollowTheRoadsAndTheFloretBases) {
    for (int64_t m = -2; m <= 4100; ++m) {
        const OutputModeRow* row = FindOutputMode(m);
        WarpyBasis basis;
        GetBasisOfWarpyPolyprojection(m, &basis);
        if (row) {
            const bool solid = row->road == ModeRoad::kNet || row->road == ModeRoad::kFloretOnNet;
            EXPECT_EQ(IsPolyhedron(m), solid) << m << " " << row->name;
        }
        if (IsFloretWithPolyhedronBasis(m)) {
            // The basis's solid, or (for a mode with a row of its own) its Truchet dual.
            EXPECT_TRUE(Shape(m) == basis.basisShape || Companion_of_Truchet_dual(Shape(m)) == basis.basisShape) << m;
        } else if (!row && Shape(m) != -1) {
            // Not in the menus: the single-fragment form of a menu mode's solid.
            bool twin = false;
            for (const OutputModeRow& r : OutputModeRows())
                twin |= IsPolyhedron(r.code) && MonofragVersion_of_shapecode(Shape(r.code)) == Shape(m);
            EXPECT_TRUE(twin) << m;
            EXPECT_TRUE(ShapecodeIsACurvedOrigamiMonofrag(Shape(m))) << m;
        }
        // A solid exported as 3D geometry is a solid of its own, not a floret's basis.
        if (IsExportablePolyhedron(m)) {
            EXPECT_TRUE(IsPolyhedron(m)) << m;
            EXPECT_FALSE(IsFloretWithPolyhedronBasis(m)) << m;
        }
    }
}

// A curved-origami mode's single-fragment twin is the mode whose shape is
// the twin of its shape; where the menus offer the twin, under the same name.
// Every mode of a standard curved-origami solid has its twin, and every twin
// mode is some mode's (the boxes B, 260 and 262, once had none: 4039 and
// 4041 were reached by nothing).
TEST(PolyhedronParams, SingleFragmentTwinsAgreeByModeAndByShape) {
    int twins = 0;
    std::set<int64_t> reached;
    for (const OutputModeRow& row : OutputModeRows()) {
        const int64_t twin = MonofragVersion_of_projection(row.code);
        if (ShapecodeIsACurvedOrigamiStandard(Shape(row.code))) {
            EXPECT_NE(twin, row.code) << row.code;
        }
        reached.insert(twin);
        if (twin == row.code) continue;
        ++twins;
        const int64_t shape = Shape(row.code);
        EXPECT_TRUE(ShapecodeIsACurvedOrigamiStandard(shape)) << row.code;
        EXPECT_EQ(Shape(twin), MonofragVersion_of_shapecode(shape)) << row.code;
        EXPECT_TRUE(ShapecodeIsACurvedOrigamiMonofrag(Shape(twin))) << row.code;
        if (const OutputModeRow* t = FindOutputMode(twin)) {
            EXPECT_STREQ(t->name, row.name) << row.code;
        }
    }
    EXPECT_GT(twins, 0);
    for (int64_t m = 4035; m <= 4043; ++m) EXPECT_TRUE(reached.count(m)) << m;
    // Every standard curved-origami code has a single-fragment twin.
    for (int64_t c = 171; c <= 196; ++c) {
        if (ShapecodeIsACurvedOrigamiStandard(c)) {
            EXPECT_TRUE(ShapecodeIsACurvedOrigamiMonofrag(MonofragVersion_of_shapecode(c))) << c;
        }
    }
}

// A Truchet dual's companion is the non-dual of the same pattern.
TEST(PolyhedronParams, TruchetDualsShareTheirCompanionsPattern) {
    for (int64_t c = 0; c <= 440; ++c) {
        const int64_t companion = Companion_of_Truchet_dual(c);
        if (!ShapecodeIsATruchetDual(c)) {
            EXPECT_EQ(companion, c) << c;
            continue;
        }
        EXPECT_TRUE(ShapecodeIsATruchetNonDual(companion)) << c;
        EXPECT_EQ(TruchetCodeFromShapecode(c), TruchetCodeFromShapecode(companion)) << c;
    }
}

// The Truchet cubes' twelve-bit patterns by shape code, as published; the
// duals 217..236 repeat them and every other code has none.
TEST(PolyhedronParams, TruchetPatternsByShapeCode) {
    const int64_t published[20] = {560, 1514, 2756, 3841, 3,    3938, 454,  3552, 2756, 3938,
                                   1312, 548, 817,  976,  1315, 3664, 3795, 3978, 4074, 48};
    for (int64_t c = -1; c <= 441; ++c) {
        int64_t expected = 0;
        if (c >= 197 && c <= 216) expected = published[c - 197];
        if (c >= 217 && c <= 236) expected = published[c - 217];
        EXPECT_EQ(TruchetCodeFromShapecode(c), expected) << c;
    }
}

// A mode is exportable when it is drawn through a solid, unless it is one
// of the published flat tilings, florets and maps, or a floret whose basis
// is a polyhedron.
TEST(PolyhedronParams, ExportableModesAreTheSolidsBarThePublishedList) {
    auto listed = [](int64_t m) {
        for (int64_t one : {21, 41, 42, 64, 86, 97, 98, 137, 144, 150, 167, 168, 351, 352, 368, 370, 418, 419})
            if (m == one) return true;
        return (m >= 100 && m <= 107) || (m >= 113 && m <= 117) || (m >= 122 && m <= 129) || (m >= 371 && m <= 382);
    };
    int exportable = 0;
    for (int64_t m = -1; m <= kLastOutputMode + 1; ++m) {
        WarpyBasis basis;
        GetBasisOfWarpyPolyprojection(m, &basis);
        const bool expected = IsPolyhedron(m) && !listed(m) && basis.basisShape == -1;
        EXPECT_EQ(IsExportablePolyhedron(m), expected) << m;
        exportable += expected;
    }
    // The cube, the Goldberg tetrahedron and a sphericon are; the hyperbolic
    // disc and the square tiling are not.
    EXPECT_TRUE(IsExportablePolyhedron(7) && IsExportablePolyhedron(420) && IsExportablePolyhedron(199));
    EXPECT_FALSE(IsExportablePolyhedron(371) || IsExportablePolyhedron(97));
    EXPECT_GT(exportable, 300);
}

TEST(PolyhedronParams, RangedPredicatesAgreeWithShapePredicates) {
    for (int64_t m = 1; m <= kLastOutputMode; ++m) {
        const int64_t s = Shape(m);
        if (m >= kModeGoldbergFirst && m < kModeGoldbergCountedFirst) {
            // The Goldberg tetrahedra of order 1 and 2: shape predicates say
            // Goldberg, the mode range starts at the third.
            EXPECT_TRUE(ShapecodeIsAGoldberg(s));
            EXPECT_FALSE(OutputModeIsAGoldberg(m));
            continue;
        }
        EXPECT_EQ(OutputModeIsAGoldberg(m), ShapecodeIsAGoldberg(s)) << m;
        EXPECT_EQ(OutputModeIsAQuadClass1(m), ShapecodeIsAQuadClass1(s)) << m;
        EXPECT_EQ(OutputModeIsAQuadClass2_or_3(m), ShapecodeIsAQuadClass2_or_3(s)) << m;
        EXPECT_EQ(OutputModeIsAQuad(m), ShapecodeIsAQuad(s)) << m;
    }
    // The geodesic modes are their run and the Goldberg modes from 422; the
    // rollout, Voronoi and Truchet-dual modes are those of such shapes.
    for (int64_t m = -2; m <= kLastOutputMode + 2; ++m) {
        const bool listed = (m >= 177 && m <= 198) || (m >= 422 && m <= 497);
        EXPECT_EQ(OutputModeIsAGeodesic(m), listed) << m;
        // The Goldberg and quad modes by their published runs.
        EXPECT_EQ(OutputModeIsAGoldberg(m), m >= 422 && m <= 497) << m;
        EXPECT_EQ(OutputModeIsAQuadClass1(m), m >= 498 && m <= 512) << m;
        EXPECT_EQ(OutputModeIsAQuadClass2_or_3(m), m >= 513 && m <= 545) << m;
        EXPECT_EQ(OutputModeIsAQuad(m), m >= 498 && m <= 545) << m;
        const int64_t s = Shape(m);
        EXPECT_EQ(OutputModeIsARollout(m), s >= 111 && s <= 158) << m;
        EXPECT_EQ(OutputModeIsAVoronoi(m), (s >= 160 && s <= 170) || (s >= 197 && s <= 216) || (s >= 237 && s <= 270))
            << m;
        EXPECT_EQ(OutputModeIsATruchetDual(m), (s >= 217 && s <= 236) || (s >= 271 && s <= 304)) << m;
    }
    // By name: a sphericon rolls out, the twistless rind is a Voronoi solid,
    // Calliope a Truchet dual, the curved-origami cube none of them.
    EXPECT_TRUE(OutputModeIsARollout(kModeSphericonFirst));
    EXPECT_TRUE(OutputModeIsAVoronoi(kModeTwistlessRind));
    EXPECT_TRUE(OutputModeIsATruchetDual(kModeCalliope));
    EXPECT_FALSE(OutputModeIsARollout(kModeYangCube) || OutputModeIsAVoronoi(kModeYangCube) ||
                 OutputModeIsATruchetDual(kModeYangCube) || OutputModeIsAGeodesic(kModeYangCube));
}

TEST(PolyhedronParams, EdgeCases) {
    EXPECT_EQ(Shape(kModeEquirectangular), -1);
    EXPECT_FALSE(IsPolyhedron(kModeEquirectangular));
    // The hyperbolic disc has a shape though the base layer gives it none.
    EXPECT_EQ(Shape(kModeHyperbolic3_9Disc), 41);
    // The caller's two integers replace the row's.
    polyhedron_params p;
    get_polyhedron_params_from_output_mode(kModeGoldbergFirst, &p);
    EXPECT_EQ(p.shapeCode, 313);
    EXPECT_EQ(p.kind, 2);
    EXPECT_EQ(Companion_of_Truchet_dual(300), 266);
    EXPECT_EQ(Companion_of_Truchet_dual(250), 250);
    EXPECT_TRUE(obey_flopping_for_shapecode(403));
    EXPECT_FALSE(obey_flopping_for_shapecode(402));
}

// The family predicates of shape codes agree with what the dispatcher's own
// decoders and tables make of each code: geodesic and rollout forms, the
// Goldberg and quad classes, the built-in tables (a table solid is not built
// on the fly), the Voronoi and Truchet runs, and the curved-origami twins.
TEST(PolyhedronParams, ShapePredicatesAgreeWithTheBuilders) {
    for (int64_t c = -1; c <= 445; ++c) {
        SCOPED_TRACE(c);
        int64_t base, frequency;
        RolloutForm rollout;
        EXPECT_EQ(ShapecodeIsAGeodesic(c), GeodesicOfShapecode(c, &base, &frequency) != 0);
        EXPECT_EQ(ShapecodeIsARollout(c), RolloutOfShapecode(c, &rollout) != 0);
        GoldbergForm form;
        const int32_t family = GoldbergFormOfShapecode(c, &form) ? form.family : kNotGoldberg;
        EXPECT_EQ(ShapecodeIsAGoldbergClass1(c), family == kGoldbergClass1);
        EXPECT_EQ(ShapecodeIsAGoldbergClass2(c), family == kGoldbergClass2);
        EXPECT_EQ(ShapecodeIsAGoldbergClass3(c), family == kGoldbergClass3);
        EXPECT_EQ(ShapecodeIsAGoldberg(c), family >= kGoldbergClass1 && family <= kGoldbergClass3);
        EXPECT_EQ(ShapecodeIsAQuadClass1(c), family == kQuadClass1);
        EXPECT_EQ(ShapecodeIsAQuadClass2(c), family == kQuadClass2);
        EXPECT_EQ(ShapecodeIsAQuadClass3(c), family == kQuadClass3);
        EXPECT_EQ(ShapecodeIsAQuadClass2_or_3(c), family == kQuadClass2 || family == kQuadClass3);
        EXPECT_EQ(ShapecodeIsAQuad(c), family >= kQuadClass1);
        if (FindBuiltInShape(c)) {
            EXPECT_FALSE(PolyhedronIsBuiltOnTheFly(c));
        }
        if (ShapecodeIsAGeodesic(c) || ShapecodeIsARollout(c) || family != kNotGoldberg || ShapecodeIsARind(c)) {
            EXPECT_TRUE(PolyhedronIsBuiltOnTheFly(c));
        }
        EXPECT_EQ(ShapecodeIsAVoronoi(c), ShapecodeIsVoronoi(c) && !ShapecodeIsACurvedOrigamiMonofrag(c) &&
                                              !ShapecodeIsACurvedOrigamiStandard(c));
        // A Truchet solid is the companion of some Truchet dual.
        bool companion = false;
        for (int64_t d = 0; d <= 445; ++d) companion |= ShapecodeIsATruchetDual(d) && Companion_of_Truchet_dual(d) == c;
        EXPECT_EQ(ShapecodeIsATruchetNonDual(c), companion);
        EXPECT_EQ(ShapecodeIsADual(c), ShapecodeIsATruchetDual(c));
        EXPECT_FALSE(ShapecodeNeedsLegacy2DCollider(c));
        if (ShapecodeIsACurvedOrigamiStandard(c)) {
            EXPECT_NE(MonofragVersion_of_shapecode(c), c);
            EXPECT_FALSE(ShapecodeIsACurvedOrigamiMonofrag(c));
        } else {
            EXPECT_EQ(MonofragVersion_of_shapecode(c), c);
        }
    }
    // The rind balls bend; their floret bases and a few others do too.
    EXPECT_TRUE(ShapecodeIsARind(25) && ShapecodeIsARind(27) && !ShapecodeIsARind(51));
    EXPECT_TRUE(ShapecodeIsABendy(51) && ShapecodeIsABendy(304) && !ShapecodeIsABendy(25));
}

// The listed predicates hold for exactly the codes their lists name, over
// every code there is and a margin either side.
TEST(PolyhedronParams, ListedShapePredicatesHoldForExactlyTheirCodes) {
    const std::set<int64_t> bendy = {32, 51, 52, 53, 54, 64, 65, 67, 68, 69, 70, 71, 72, 73, 75, 159, 166, 270, 304};
    const std::set<int64_t> legacy = {25, 27, 51, 53, 78, 79, 159, 161, 179, 180, 181, 182,
                                      183, 184, 190, 192, 193, 194, 195, 196};
    for (int64_t c = -5; c <= 460; ++c) {
        EXPECT_EQ(ShapecodeIsABendy(c), bendy.count(c) == 1) << c;
        EXPECT_EQ(ShapecodeNeedsLegacyPointCollider(c), legacy.count(c) == 1) << c;
    }
}

}  // namespace
