#include "polyhedra/goldberg.h"

#include <algorithm>
#include <cstdio>

#include "common/halfspace.h"
#include "polyhedra/baby_csg.h"
#include "polyhedra/canonical.h"
#include "polyhedra/duals.h"
#include "polyhedra/face_geometry.h"
#include "polyhedra/face_links.h"
#include "polyhedra/geodesic.h"
#include "polyhedra/mini_faces.h"
#include "polyhedra/poly_storage.h"
#include "polyhedra/poly_store.h"
#include "polyhedra/shape_codes.h"
#include "polyhedra/solid_support.h"

namespace {

// Class III pairs by order 1..9; any other order gives (4, 5).
constexpr int32_t kGoldberg3M[9] = {1, 1, 2, 1, 2, 3, 1, 2, 3};
// Order 5 reads the fifth pair: m = 2, n = 4.
constexpr int32_t kGoldberg3N[9] = {2, 3, 3, 4, 4, 4, 5, 5, 5};
// Quad class III (q, p) by step 0..5.
constexpr int32_t kQuad3Q[6] = {2, 3, 3, 4, 4, 4};
// Indexed by order - 1 in GoldbergFormOfShapecode, with p becoming m and q becoming n: order 4
// gives m = 1, n = 4.
constexpr int32_t kQuad3P[6] = {1, 1, 2, 1, 2, 3};

constexpr double kToUnitSize = 0.005;      // back from the class II cut at 200 times
constexpr double kFinishedWithin = 1e-7;  // edge and face deviation the finish stops at

// A run of shape codes, perBase orders for each base shape in turn, and the family they build.
struct Range {
    int64_t first, last, perBase;
    int32_t family;
};
constexpr Range kRanges[] = {
    {kShapeGoldberg1First, kShapeGoldberg1Last, 8, kGoldbergClass1},
    {kShapeGoldberg2First, kShapeGoldberg2Last, 8, kGoldbergClass2},
    {kShapeGoldberg3First, kShapeGoldberg3Last, 10, kGoldbergClass3},
    {kShapeQuad1First, kShapeQuad1Last, 5, kQuadClass1},
    {kShapeQuad2First, kShapeQuad2Last, 5, kQuadClass2},
    {kShapeQuad3First, kShapeQuad3Last, 6, kQuadClass3},
};

// The runs cover the Goldberg and quad codes, one after another.
constexpr bool RangesCoverTheCodes() {
    int64_t next = kShapeGoldbergFirst;
    for (const Range& r : kRanges) {
        if (r.first != next || r.last < r.first) return false;
        next = r.last + 1;
    }
    return next == kShapeGoldbergLast + 1;
}
// A gap, an overlap or a reordering in kRanges stops compilation here rather than sending a code
// to another family's builder.
static_assert(RangesCoverTheCodes(), "the runs are the Goldberg and quad codes, in order");

int64_t Finish(polyhedron* target) {
    // The canonical finish moved the vertices from where they were indexed.
    Rebuild3DVertexIndex(target);
    // A scratch refused on the way (the canonicaliser's dual too) fails the
    // whole build rather than leave a solid half made.
    Calc3DAngles(target);
    const int64_t linked = Build3DConnectivity(target);
    // Without an out-of-memory status, the first linking's result stands.
    if (target->status != kPolyStatusOutOfMemory) return linked;
    // Otherwise the target is failed, and its angles and links are worked out again for whatever
    // FailBuild left.
    FailBuild(target, kPolyStatusOutOfMemory);
    Calc3DAngles(target);
    return Build3DConnectivity(target);
}

// The face adder's duplicate test drops the repeated cells; a dropped
// duplicate is the point, not a failure.
void ForgiveDroppedDuplicates(polyhedron* poly) {
    if (poly->status == kPolyStatusDuplicateFace) poly->status = kPolyStatusGood;
}

// The target emptied on its own storage; false with the target failed.
bool FreshTarget(polyhedron* target) {
    // Emptied before the storage is fetched, so a refusal fails an already empty target.
    ResetFacesAndVertsToEmpty(target);
    if (getPolyStorageEtc(target)) return true;
    FailBuild(target, kPolyStatusOutOfMemory);
    return false;
}

BabyCSG* NewStore(polyhedron* target, const VoronoiHandlingOptions& o) {
    BabyCSG* csg = createBabyCSG(&o);
    // Callers test for the null store themselves and free their own scratch solids before
    // finishing.
    if (!csg) FailBuild(target, kPolyStatusOutOfMemory);
    return csg;
}

// A finished solid's faces carry no site: the points its build cut or
// dualised by are not where the canonical finish leaves it.
void ForgetSites(polyhedron* target) {
    for (int64_t f = 0; f < target->faceCount3D; ++f) {
        target->face3D[f].siteLabel = target->blankFace3D.siteLabel;
        target->face3D[f].sitePoint = target->blankFace3D.sitePoint;
    }
}

// Whether the code's solid is the dual of a built primal (class I, the
// truncated tetrahedron 337 and the tetrahedral class III route, 367).
bool BuiltAsADual(int64_t code) {
    GoldbergForm form;
    // LoadFinishedGoldberg reads this to give a loaded solid the option settings the dual route
    // would have copied.
    return (GoldbergFormOfShapecode(code, &form) && form.family == kGoldbergClass1) || code == kShapeGoldberg2First ||
           code == kShapeGoldberg3TetOrder7;
}

// The target becomes the dual of a built primal (a face about every vertex,
// its corners the primal's face centres on the unit sphere, the options'
// settings copied in), finished canonical.
void DualThenFinish(polyhedron* target, polyhedron* primal, const GoldbergForm& form,
                    const VoronoiHandlingOptions& o) {
    // An empty primal that still reads good fails the target as out of memory; any other primal
    // failure passes its own status on.
    if (primal->status != kPolyStatusGood || primal->faceCount3D == 0) {
        FailBuild(target, primal->status != kPolyStatusGood ? primal->status : kPolyStatusOutOfMemory);
        return;
    }
    BuildDualFromPolyhedron_for_goldbergs(target, 0, primal, &o, 1);
    ForgetSites(target);
    // The canonical finish runs only on a dual that came through good.
    if (target->status == kPolyStatusGood) GoldbergCanonicalFinish(target, form, o);
}

// The store's faces into the target at the scale; false when no solid
// stands there (the target's status says why).
bool SolidFromStore(polyhedron* target, BabyCSG** csg, double scale) {
    make_poly_fromBabyCSG(target, *csg);
    destroyBabyCSG(csg);
    // Forgiven before the status test below, so repeated lattice cells do not fail the solid.
    ForgiveDroppedDuplicates(target);
    // The store's cutting planes are no sites of the finished solid (nor at
    // its scale): its faces keep none.
    ForgetSites(target);
    if (target->status != kPolyStatusGood) return false;
    if (target->faceCount3D == 0) {
        FailBuild(target, kPolyStatusUnbuilt);  // no cell came through: never an empty solid called good
        return false;
    }
    // Class II passes kToUnitSize, bringing planes set 200 times out back to unit size: 200 ×
    // 0.005 = 1.
    if (scale != 1.0) ScaleVertsInPoly(target, scale);
    return true;
}

// The store's faces into the target at the scale, canonical finish.
int64_t FinishFromStore(polyhedron* target, BabyCSG** csg, const GoldbergForm& form, const VoronoiHandlingOptions& o,
                        double scale) {
    // Finish runs whether or not a solid came through, so the target's status and links are
    // brought up to date in either case.
    if (SolidFromStore(target, csg, scale)) GoldbergCanonicalFinish(target, form, o);
    target->overlapTestOff = 1;
    return Finish(target);
}

}  // namespace

void getOrderAndShape(int64_t code, int64_t first, int32_t* order, int32_t* shape, int64_t perBase) {
    // g picks the base shape and r the order. With perBase 10, code first + 23 gives g = 2, the
    // icosahedron, and r = 3, order 4. Any g of 2 or more gives the icosahedron, and a code inside
    // the run gets an order in 1..perBase.
    const int64_t g = (code - first) / perBase, r = (code - first) - g * perBase;
    *order = int32_t(r < 0 ? 1 : r + 1);
    *shape = g == 0 ? kShapeTetrahedron : g == 1 ? kShapeOctahedron : kShapeIcosahedron;
}

void getOrderAndAndSymmetryBaseShapeForQuads(int64_t code, int64_t first, int32_t* order, int32_t* baseShape,
                                             int32_t* symmetryShape, int64_t perBase) {
    // As above, but with the quad base and the symmetry shape chosen apart: g = 1 uses the cube
    // for both.
    const int64_t g = (code - first) / perBase, r = (code - first) - g * perBase;
    *order = int32_t(r < 0 ? 1 : r + 1);
    *baseShape = g == 0 ? kShapeQuadsOnTetrahedron : g == 1 ? kShapeCube : kShapeQuadsOnIcosahedron;
    *symmetryShape = g == 0 ? kShapeTetrahedron : g == 1 ? kShapeCube : kShapeIcosahedron;
}

void get_Goldberg3_mn_from_order(int32_t order, int32_t* m, int32_t* n) {
    // Order 10, which class III reaches with ten orders per base, falls past the table and gives
    // (4, 5).
    const bool listed = order >= 1 && order <= 9;
    *m = listed ? kGoldberg3M[order - 1] : 4;
    *n = listed ? kGoldberg3N[order - 1] : 5;
}

bool GoldbergFormOfShapecode(int64_t code, GoldbergForm* form) {
    *form = GoldbergForm{};
    for (const Range& r : kRanges) {
        if (code < r.first || code > r.last) continue;
        GoldbergForm f{};
        f.family = r.family;
        int32_t order = 1, base = 0, symmetry = 0;
        // The Goldberg families are taken to be those numbered up to kGoldbergClass3 and the quad
        // families those after; a Goldberg form's symmetry is its base itself.
        if (r.family <= kGoldbergClass3) {
            getOrderAndShape(code, r.first, &order, &base, r.perBase);
            symmetry = base;
        } else {
            getOrderAndAndSymmetryBaseShapeForQuads(code, r.first, &order, &base, &symmetry, r.perBase);
        }
        f.base = base;
        f.symmetry = symmetry;
        f.order = order;
        switch (r.family) {
        case kGoldbergClass1:
        case kQuadClass1:
            f.m = order;
            f.n = 0;
            break;
        case kGoldbergClass2:
        case kQuadClass2:
            f.m = f.n = order;
            break;
        case kGoldbergClass3: {
            int32_t m, n;
            get_Goldberg3_mn_from_order(order, &m, &n);
            f.m = m;
            f.n = n;
            break;
        }
        default:
            f.m = kQuad3P[order - 1];
            f.n = kQuad3Q[order - 1];
        }
        // Set for the class III families, every one of whose pairs has m and n unequal and
        // nonzero.
        f.rotationsOnly = r.family == kGoldbergClass3 || r.family == kQuadClass3;
        // Four codes finish to 1e-7 instead of 1e-9, and one of them also scales the first
        // relaxation's steps by 0.87.
        f.tolerance = (code == kShapeGoldberg2TetOrder8 || code == kShapeQuad2IcoOrder4 ||
                       code == kShapeQuad2IcoOrder5 || code == kShapeQuad3IcoOrder6)
                          ? 1e-7
                          : 1e-9;
        f.stepFactor = code == kShapeGoldberg2TetOrder8 ? 0.87 : 1.0;
        *form = f;
        return true;
    }
    return false;
}

VoronoiHandlingOptions GoldbergOptions(bool classOne) {
    VoronoiHandlingOptions o{};
    GetDefaultVoronoiHandlingOptions(&o);
    o.polyhedronFlag = 1;  // no net-overlap tests
    o.wholeFaces = 1;
    o.bisectorKind = 0;
    // One copy of every face: the lattice cells reach the store once for
    // every lattice point they touch.
    o.duplicateTest = 1;
    o.mergeDistance = classOne ? 2e-6 : 2e-5;
    o.planeTolerance = classOne ? 1e-5 : 2e-6;
    return o;
}

double GoldbergCanonicalFinish(polyhedron* target, const GoldbergForm& form, const VoronoiHandlingOptions& o) {
    // Technique 1 relaxes first, and technique 2 reciprocates without symmetry for 50000
    // iterations. Any other value reciprocates under the form's symmetry for 150000 iterations,
    // and the same choice is made by the lambda for the second stage.
    const int technique = canonicalization_technique_for_shapecode(target->shapeCode);
    auto reciprocate = [&](double tolerance, int64_t iterations) {
        if (technique == 2) return CanonicalizeConvexPoly_primal_dual(target, tolerance, iterations);
        return CanonicalizeConvexPoly_primal_dual_sym(target, tolerance, iterations, form.symmetry, form.rotationsOnly, o);
    };
    double first;
    if (technique == 1)
        first = CanonicalizeConvexPoly_relaxation_sym(target, form.tolerance, 150000, 0.25 * form.stepFactor,
                                                      0.5 * form.stepFactor, form.symmetry, form.rotationsOnly, o);
    else
        first = reciprocate(form.tolerance, technique == 2 ? 50000 : 150000);
    // A first result strictly between -3 and 0 is returned at once, skipping every later stage.
    if (first < 0 && first > -3) return first;
    // The first stage stops (the reciprocation's movement below its
    // tolerance, the relaxation's slow steps) while the edges are still some
    // way off tangency: reciprocate on to 1e-12, which is quick, and relax
    // what is left until every edge and face is within 1e-7.
    if (CanonicalDeviation(target) <= kFinishedWithin) return first;
    // (Not after a reciprocation that diverged and put its start back.)
    if (technique == 1 || first < 50) {
        // Tried after a relaxation, or after a reciprocation that returned under 50. It is kept
        // only when it returns a value in 0..1 and leaves the deviation within 1e-7.
        const double second = reciprocate(1e-12, 1500000);
            if (second >= 0 && second < 1 && CanonicalDeviation(target) <= kFinishedWithin) return second;
    }
    // The last stage relaxes to 1e-9 with the plain step sizes, since stepFactor is applied only
    // in the first relaxation.
    return CanonicalizeConvexPoly_relaxation_sym(target, 1e-9, 200000, 0.25, 0.5, form.symmetry, form.rotationsOnly, o);
}

int64_t BuildGoldbergClass1(polyhedron* target, int64_t parameter) {
    GoldbergForm form;
    if (!GoldbergFormOfShapecode(target->shapeCode, &form) || form.family != kGoldbergClass1) return 0;
    const VoronoiHandlingOptions o = GoldbergOptions(true);
    // A refused target or scratch solid still goes through Finish on the emptied target.
    if (!FreshTarget(target)) return Finish(target);
    polyhedron* scratch = NewScratchSolidFor(target);
    if (!scratch) return Finish(target);
    BuildGeodesicClass1(scratch, parameter, form.order, form.base);
    DualThenFinish(target, scratch, form, o);
    target->overlapTestOff = 1;
    FreeScratchSolid(&scratch);
    return Finish(target);
}

int64_t BuildGoldbergClass2(polyhedron* target, int64_t parameter) {
    GoldbergForm form;
    if (!GoldbergFormOfShapecode(target->shapeCode, &form) || form.family != kGoldbergClass2) return 0;
    const VoronoiHandlingOptions o = GoldbergOptions(false);
    target->overlapTestOff = 1;
    if (!FreshTarget(target)) return Finish(target);
    polyhedron* scratch = NewScratchSolidFor(target);
    if (!scratch) return Finish(target);
    // Order 1 on the tetrahedron is built as the dual of the tented tetrahedron instead of from
    // planes.
    if (form.base == kShapeTetrahedron && form.order == 1) {
        // The truncated tetrahedron: the dual of the tented tetrahedron.
        BuildTentedTet(scratch);
        DualThenFinish(target, scratch, form, o);
        FreeScratchSolid(&scratch);
        target->overlapTestOff = 1;
        return Finish(target);
    }
    BuildGeodesicClass1(scratch, parameter, form.order, form.base);
    // The store is made only for a good primal. A failed primal passes its status to the target,
    // and with no store the build ends in Finish.
    BabyCSG* csg = scratch->status == kPolyStatusGood ? NewStore(target, o) : nullptr;
    if (scratch->status != kPolyStatusGood) FailBuild(target, scratch->status);
    if (!csg) {
        FreeScratchSolid(&scratch);
        return Finish(target);
    }
    // The tangent planes at the geodesic points and face centres, 200 times
    // out, cut from the enclosing cube.
    HALFSPACE planes;
    InitEmptyList(&planes);
    AddVerticesToList(scratch, &planes, &o, 1, 0, 200.0, 1.0);
    FreeScratchSolid(&scratch);
    // Once sliced, the list is freed down to its head, and the store holds the cut solid.
    SlicePlanesAway(csg, &planes);
    DisposeListExceptForHead(&planes);
    return FinishFromStore(target, &csg, form, o, kToUnitSize);
}

void accumulate_classIII_points_of_one_face(const polyhedron* poly, int64_t face, int64_t m, int64_t n,
                                            HALFSPACE* planes, const VoronoiHandlingOptions& o) {
    // The spun triangle runs through (0,0), (m,n) and (-n, m+n), and i and j sweep the box about
    // those three. For m = 1, n = 2, i runs -2..1 and j runs 0..3, sixteen lattice points.
    const spunTriangle t = make_spun_triangle(0, 0, m, n, -n, m + n);
    const triplex V0 = poly->coords3D[poly->face3D[face].vertex[0]], V1 = poly->coords3D[poly->face3D[face].vertex[1]],
                  V2 = poly->coords3D[poly->face3D[face].vertex[2]];
    for (int64_t i = std::min({m, -n, int64_t(0)}); i <= std::max({m, -n, int64_t(0)}); ++i)
        for (int64_t j = std::min({n, m + n, int64_t(0)}); j <= std::max({n, m + n, int64_t(0)}); ++j) {
            double w0, w1, w2;
            SpunTriangleWeights(t, fcomplex{double(i) * t.u.re + double(j) * t.v.re, double(j) * t.v.im}, &w0, &w1,
                                &w2);
            // Points whose weights fall outside the triangle are skipped. The rest are placed on
            // the face by those weights and pushed onto the unit sphere.
            if (!MiniWeightIsInside(w0) || !MiniWeightIsInside(w1) || !MiniWeightIsInside(w2)) continue;
            const triplex p = Tnormalize(Tadd(Tadd(Tscale(V0, w0), Tscale(V1, w1)), Tscale(V2, w2)));
            const double a[3] = {p.x, p.y, p.z};
            // A null node from the list adds no plane. A new node is cleared and gets the plane
            // through the point with the point as its normal, which touches the unit sphere there.
            HALFSPACE* node = AddPointToList_while_killing_redundancies(a, planes->head->prev, -1, o.mergeDistance);
            if (!node) continue;
            node->userLinks[0] = node->userLinks[1] = node->userLinks[2] = 0;
            node->markedForDestruction = 0;
            BuildPlaneFromPointAndDirection(a, a, &node->plane);
        }
}

void accumulateGeodesicVertsBasedOnPoly(const polyhedron* poly, int64_t m, int64_t n, HALFSPACE* planes,
                                        const VoronoiHandlingOptions& o) {
    for (int64_t f = 0; f < poly->faceCount3D; ++f) accumulate_classIII_points_of_one_face(poly, f, m, n, planes, o);
}

void build_classIII_minitriangles_of_one_face(const polyhedron* poly, int64_t face, int64_t m, int64_t n,
                                              BabyCSG* csg) {
    // The same lattice sweep as the point gathering above, placing mini triangles at the inside
    // points instead of planes.
    const spunTriangle t = make_spun_triangle(0, 0, m, n, -n, m + n);
    for (int64_t i = std::min({m, -n, int64_t(0)}); i <= std::max({m, -n, int64_t(0)}); ++i)
        for (int64_t j = std::min({n, m + n, int64_t(0)}); j <= std::max({n, m + n, int64_t(0)}); ++j) {
            double w0, w1, w2;
            SpunTriangleWeights(t, fcomplex{double(i) * t.u.re + double(j) * t.v.re, double(j) * t.v.im}, &w0, &w1,
                                &w2);
            if (MiniWeightIsInside(w0) && MiniWeightIsInside(w1) && MiniWeightIsInside(w2))
                attemptSixMiniTriangles(i, j, poly, face, t, csg);
        }
}

int64_t BuildGoldbergClass3_alternative(polyhedron* target, int64_t m, int64_t n) {
    GoldbergForm form;
    // The result is ignored: for a code outside class III, the form is filled with class III
    // defaults on symmetry 16.
    GoldbergFormOfShapecode(target->shapeCode, &form);
    if (form.family != kGoldbergClass3) {
        form.family = kGoldbergClass3;
        form.symmetry = 16;
        form.tolerance = 1e-9;
        form.stepFactor = 1.0;
        form.rotationsOnly = true;
    }
    // Symmetry 16 for every code, matching the base solid made below.
    form.symmetry = 16;
    const VoronoiHandlingOptions o = GoldbergOptions(false);
    if (!FreshTarget(target)) return Finish(target);
    polyhedron* base = NewBaseSolidFor(target, 16);
    if (!base) return Finish(target);
    polyhedron* minis = NewScratchSolidFor(target);
    // A missing scratch solid leaves no store and nothing built, and Finish still runs on the
    // emptied target.
    BabyCSG* csg = minis ? NewStore(target, o) : nullptr;
    if (csg) {
        for (int64_t f = 0; f < base->faceCount3D; ++f) build_classIII_minitriangles_of_one_face(base, f, m, n, csg);
        make_poly_fromBabyCSG(minis, csg);
        destroyBabyCSG(&csg);
        // Repeated cells are forgiven on the mini-triangle solid before it is dualised.
        ForgiveDroppedDuplicates(minis);
        DualThenFinish(target, minis, form, o);
    }
    FreeScratchSolid(&minis);
    FreeScratchSolid(&base);
    return Finish(target);
}

bool CutGoldbergClass3(polyhedron* target, const GoldbergForm& form, const VoronoiHandlingOptions& o) {
    target->overlapTestOff = 1;
    if (!FreshTarget(target)) return false;
    polyhedron* base = NewBaseSolidFor(target, form.base);
    if (!base) return false;
    BabyCSG* csg = NewStore(target, o);
    if (!csg) {
        FreeScratchSolid(&base);
        return false;
    }
    HALFSPACE planes;
    InitEmptyList(&planes);
    // Tangent planes at the class III lattice points of every base face.
    accumulateGeodesicVertsBasedOnPoly(base, form.m, form.n, &planes, o);
    FreeScratchSolid(&base);
    SlicePlanesAway(csg, &planes);
    DisposeListExceptForHead(&planes);
    // The planes touch the unit sphere: the solid is at unit size already.
    return SolidFromStore(target, &csg, 1.0);
}

int64_t BuildGoldbergClass3(polyhedron* target, int64_t) {
    GoldbergForm form;
    if (!GoldbergFormOfShapecode(target->shapeCode, &form) || form.family != kGoldbergClass3) return 0;
    // The tetrahedral order 7 (m = 1, n = 5 from the table) goes by mini triangles and a dual
    // instead of by cutting.
    if (target->shapeCode == kShapeGoldberg3TetOrder7) return BuildGoldbergClass3_alternative(target, form.m, form.n);
    const VoronoiHandlingOptions o = GoldbergOptions(false);
    // The canonical finish runs only when cutting produced a good, non-empty solid.
    if (CutGoldbergClass3(target, form, o)) GoldbergCanonicalFinish(target, form, o);
    target->overlapTestOff = 1;
    return Finish(target);
}

void build_class_I_miniquads_of_one_face(const polyhedron* poly, int64_t face, int64_t k, BabyCSG* csg) {
    const PolyFace3D& f = poly->face3D[face];
    // Only four-cornered faces with k of at least 1 are split, into k × k mini quads.
    if (f.count != 4 || k < 1) return;
    const triplex q0 = poly->coords3D[f.vertex[0]], q1 = poly->coords3D[f.vertex[1]], q2 = poly->coords3D[f.vertex[2]],
                  q3 = poly->coords3D[f.vertex[3]];
    for (int64_t s = 0; s < k; ++s)
        for (int64_t c = 0; c < k; ++c) make_miniquad(q0, q1, q2, q3, k, s, c, csg);
}

void build_class_2_or_3_miniquads_of_one_face(const polyhedron* poly, int64_t face, int64_t p, int64_t q,
                                              BabyCSG* csg) {
    if (poly->face3D[face].count != 4) return;
    // The spun quad runs through (0,0), (p,q), (p-q, p+q) and (-q, p), and i and j sweep its box.
    // For p = q = 2, i runs -2..2 and j runs 0..4, 25 points, and each whose quad coordinates are
    // both inside gets four mini quads.
    const spunQuad sq = make_spun_Quad(0, 0, p, q, p - q, p + q, -q, p);
    for (int64_t i = std::min({p, p - q, -q, int64_t(0)}); i <= std::max({p, p - q, -q, int64_t(0)}); ++i)
        for (int64_t j = std::min({q, p + q, p, int64_t(0)}); j <= std::max({q, p + q, p, int64_t(0)}); ++j) {
            const fcomplex uv = SpunQuadCoordinates(sq, fcomplex{double(i), double(j)});
            if (MiniWeightIsInside(uv.re) && MiniWeightIsInside(uv.im)) attemptFourMiniQuads(i, j, poly, face, sq, csg);
        }
}

namespace {

int64_t BuildQuadSolid(polyhedron* target, int32_t family) {
    GoldbergForm form;
    if (!GoldbergFormOfShapecode(target->shapeCode, &form) || form.family != family) return 0;
    const VoronoiHandlingOptions o = GoldbergOptions(false);
    if (!FreshTarget(target)) return Finish(target);
    polyhedron* base = NewBaseSolidFor(target, form.base);
    if (!base) return Finish(target);
    BabyCSG* csg = NewStore(target, o);
    if (!csg) {
        FreeScratchSolid(&base);
        return Finish(target);
    }
    for (int64_t f = 0; f < base->faceCount3D; ++f) {
        if (family == kQuadClass1)
            build_class_I_miniquads_of_one_face(base, f, form.order, csg);
        else
            build_class_2_or_3_miniquads_of_one_face(base, f, form.m, form.n, csg);
    }
    FreeScratchSolid(&base);
    return FinishFromStore(target, &csg, form, o, 1.0);
}

}  // namespace

int64_t BuildQuadClassI(polyhedron* target) { return BuildQuadSolid(target, kQuadClass1); }

int64_t BuildQuadClass2_or_3(polyhedron* target) {
    GoldbergForm form;
    GoldbergFormOfShapecode(target->shapeCode, &form);
    // Any form that is not quad class III is tried as quad class II, which returns 0 at the family
    // test unless the code is one.
    return BuildQuadSolid(target, form.family == kQuadClass3 ? kQuadClass3 : kQuadClass2);
}

const FinishedGoldberg* FindFinishedGoldberg(int64_t code) {
    // A linear search in which the first entry with the code wins.
    for (int64_t i = 0; i < kFinishedGoldbergCount; ++i)
        if (kFinishedGoldbergs[i].code == code) return &kFinishedGoldbergs[i];
    return nullptr;
}

int64_t LoadFinishedGoldberg(polyhedron* target, const FinishedGoldberg& t) {
    target->overlapTestOff = 1;
    // Emptied and given storage first; a refusal still goes through Finish.
    if (!FreshTarget(target)) return Finish(target);
    // What the dual copies from the options into the solid it builds.
    if (BuiltAsADual(t.code)) {
        const VoronoiHandlingOptions o = GoldbergOptions(false);
        CopyCertainVoronoiPrefsIntoPoly(&o, target);
    }
    for (int64_t v = 0; v < t.vertexCount; ++v)
        target->coords3D[v] = triplex{t.coords[3 * v], t.coords[3 * v + 1], t.coords[3 * v + 2]};
    target->vertexCount3D = t.vertexCount;
    // Faces are packed as a count followed by that many vertex indices: 5, a, b, c, d, e is a
    // pentagon, and the next face starts after e.
    const uint16_t* list = t.faces;
    for (int64_t f = 0; f < t.faceCount; ++f) {
        NoteFace3DWritten(target, f);
        PolyFace3D& face = target->face3D[f];
        // Each face starts from the blank template, with its links at -1 for the linking pass.
        face = target->blankFace3D;
        face.count = *list++;
        face.highestVertex = -1;
        for (int64_t k = 0; k < face.count; ++k) {
            face.vertex[k] = *list++;
            face.neighbour[k] = face.neighbourEdge[k] = -1;
            face.highestVertex = std::max(face.highestVertex, face.vertex[k]);
        }
        face.weirdoGroup = -1;
        face.faceTag = -1;
        face.clearedShort = 0;
        face.referenceVertex = -1;
    }
    target->faceCount3D = t.faceCount;
    // No canonical finish runs here; Finish rebuilds the vertex index, angles and links from the
    // stored coordinates.
    return Finish(target);
}

int64_t BuildGoldbergOrQuadSolid(polyhedron* target, int64_t parameter) {
    // A stored finished solid takes precedence over building by loops.
    if (const FinishedGoldberg* t = FindFinishedGoldberg(target->shapeCode)) return LoadFinishedGoldberg(target, *t);
    return BuildGoldbergOrQuadSolidByLoops(target, parameter);
}

int64_t BuildGoldbergOrQuadSolidByLoops(polyhedron* target, int64_t parameter) {
    GoldbergForm form;
    GoldbergFormOfShapecode(target->shapeCode, &form);
    switch (form.family) {
    case kGoldbergClass1:
        return BuildGoldbergClass1(target, parameter);
    case kGoldbergClass2:
        return BuildGoldbergClass2(target, parameter);
    case kGoldbergClass3:
        return BuildGoldbergClass3(target, parameter);
    case kQuadClass1:
        return BuildQuadClassI(target);
    case kQuadClass2:
    case kQuadClass3:
        return BuildQuadClass2_or_3(target);
    default:
        // An unknown code fails the target as unbuilt and returns 0 without Finish.
        FailBuild(target, kPolyStatusUnbuilt);
        return 0;
    }
}
