#include "solids/voronoi_shapes.h"

#include <vector>

#include "common/halfspace.h"
#include "nets/slice_lists.h"
#include "nets/slicing.h"
#include "polyhedra/baby_csg.h"
#include "polyhedra/builtin_shapes.h"
#include "polyhedra/face_geometry.h"
#include "polyhedra/poly_storage.h"
#include "polyhedra/polyhedron_params.h"
#include "polyhedra/shape_codes.h"
#include "polyhedra/solid_support.h"
#include "polyhedra/voronoi_sites.h"
#include "records/data.h"
#include "solids/poly_setup.h"

namespace {

// How the sites of a Truchet cube are moved once laid.
enum class CubeFinish : uint8_t {
    kWarpAndParabolise,  // warp -0.25, then parabolise (1.0, 0.0)
    kTumbleAndWarp,      // the Martian tumble, then warp 0.3
    kWarp,               // warp 0.35
    kTwistAndWarp,       // twist by 0.8 pi, then warp 0.35
    kTumble,             // the Martian tumble alone
};
// The Truchet cubes' finishes in shape-code order, from kShapeTruchetCubeFirst.
constexpr CubeFinish kTruchetCubeFinishes[20] = {
    // 197 to 201
    CubeFinish::kWarpAndParabolise, CubeFinish::kTumbleAndWarp, CubeFinish::kTumbleAndWarp,
    CubeFinish::kWarpAndParabolise, CubeFinish::kWarpAndParabolise,
    // 202 to 206
    CubeFinish::kTumbleAndWarp, CubeFinish::kWarp, CubeFinish::kTumbleAndWarp, CubeFinish::kWarpAndParabolise,
    CubeFinish::kTwistAndWarp,
    // 207 to 216
    CubeFinish::kWarpAndParabolise, CubeFinish::kWarpAndParabolise, CubeFinish::kWarpAndParabolise,
    CubeFinish::kWarpAndParabolise, CubeFinish::kWarpAndParabolise, CubeFinish::kWarpAndParabolise,
    CubeFinish::kWarpAndParabolise, CubeFinish::kWarpAndParabolise, CubeFinish::kWarpAndParabolise,
    CubeFinish::kTumble,
};

// Truchet arcs on a base solid: the base, the seed, whether the arcs read the
// base's faces turned (below), and whether the cells are cut by half-spaces.
// The fine one lays 30 steps an arc with tighter tolerances.
struct ArcsOnSolid {
    int64_t code, base, seed;
    bool turned = false, byHalfSpaces = false, fine = false;
};
constexpr ArcsOnSolid kArcsOnSolid[] = {
    {237, 16, 149386895},
    {238, 16, 543151857, false, true},
    {239, 16, 1360809450, true},
    {240, 16, 1672716220, true},
    {241, 16, 1675751130, true},
    {242, 18, 257920428},
    {243, 18, 1322456441},
    {244, 18, 1357781369},
    {245, 18, 1530206207},
    {246, 18, 1633653961},
    {247, 19, 393378737},
    {248, 19, 458964745},
    {249, 19, 469874108},
    {250, 19, 769136339},
    {251, 19, 1802805089},
    {252, 19, 1525986332},
    {253, 19, 1574924314, false, true, true},
    {254, 19, 1800216121},
    {255, 19, 2054370010},
    {256, 19, 1954400350},
};
const ArcsOnSolid* ArcsOnSolidFor(int64_t code) {
    for (const ArcsOnSolid& a : kArcsOnSolid)
        if (a.code == code) return &a;
    return nullptr;
}
// The tetrahedron's and the cube's faces (their tables' corners, counted
// from one) in the order, and each from the corner, that the arcs of the
// seeds below read them: read in the tables' own order, those seeds' arcs
// fall on a few faces only, and once warped toward +y their sites leave the
// centre outside their hull, so a cell would be a hemisphere or more and no
// solid could be built. Read so, every one of the 24 seeds on the two solids
// leaves the centre at least 0.25 inside the hull. The other seeds keep the
// tables' order and the solids they always had.
constexpr uint16_t kTetrahedronFacesTurned[] = {4, 3, 1, 0, 3, 2, 1, 0, 2, 3, 4, 0, 2, 4, 1, 0};
constexpr uint16_t kCubeFacesTurned[] = {1, 5, 6, 2, 0, 3, 7, 8, 4, 0, 1, 4, 8, 5, 0,
                                         2, 6, 7, 3, 0, 1, 2, 3, 4, 0, 5, 8, 7, 6, 0};

// Faces given by the corners of shape `code`'s table (counted from one, each
// face closed by a 0) as vertex numbers of `solid`, built from that table:
// the build numbers the corners as it meets them, so each is found by its
// point. Empty when a corner is not one of the solid's.
PatternFaceList TableFacesOn(const polyhedron* solid, int64_t code, const uint16_t* corners, int64_t faceCount) {
    const BuiltInShape* table = FindBuiltInShape(code);
    PatternFaceList out{size_t(faceCount)};
    if (!table) return {};
    for (std::vector<int64_t>& face : out) {
        for (; *corners != 0; ++corners) {
            const int64_t c = int64_t(*corners) - 1;
            if (c >= table->vertexCount) return {};
            const triplex p{table->coords3D[3 * c], table->coords3D[3 * c + 1], table->coords3D[3 * c + 2]};
            int64_t v = 0;
            while (v < solid->vertexCount3D && Tdistance(solid->coords3D[v], p) > 1e-12) ++v;
            if (v == solid->vertexCount3D) return {};
            face.push_back(v);
        }
        ++corners;
    }
    return out;
}

// The Truchet donuts in shape-code order, from kShapeTruchetDonutFirst: the
// seed, and whether the arcs read the cube's faces turned.
struct TruchetDonut {
    int64_t seed;
    bool turned;
};
constexpr TruchetDonut kTruchetDonuts[14] = {
    {73649096, false},   {179925904, false},  {988399328, false},  {410814628, false},  {1157066619, false},
    {1182329001, true},  {1538086762, false}, {1658526615, false}, {1751723176, false}, {691281203, false},
    {1185270025, true},  {1234060790, false}, {2095394044, false}, {2095394044, false},
};

struct Gores {
    int64_t rows, columns, skipped;
    double twist, warp, spacing;
};

void TruchetOptions(VoronoiHandlingOptions* o) {
    o->shave = 0;
    o->secondFlag = 0;
}

// Moves every site and the arcs' record ends with them: a record names two
// sites by their points, so it must follow its sites through every warp.
template <class Move>
void MoveSites(HALFSPACE* sites, SlicingArcList* arcs, Move move) {
    for (HALFSPACE* s = sites->head->next; s != sites->head; s = s->next) s->point = move(s->point);
    if (!arcs) return;
    for (int64_t r = 0; r < arcs->count; ++r) {
        arcs->records[r].a = move(arcs->records[r].a);
        arcs->records[r].b = move(arcs->records[r].b);
    }
}

// Arcs drawn on the faces of a base solid built beside the target, read in
// the turned order where asked.
void ArcsOnBase(HALFSPACE* sites, VoronoiHandlingOptions* o, int64_t steps, int64_t base, polyhedron* target,
                bool donut, bool readTurned) {
    polyhedron* scratch = NewScratchSolidFor(target);
    if (!scratch) return;
    SetUpReallyGeneralPolyhedron(scratch, base, kSetUpNetWithCrevices, 1, 0, nullptr, 1, 0.0f);
    if (scratch->status != kPolyStatusGood || scratch->faceCount3D == 0) {
        FailBuild(target, scratch->status != kPolyStatusGood ? scratch->status : kPolyStatusUnbuilt);
        FreeScratchSolid(&scratch);
        return;
    }
    PatternFaceList turned;
    if (readTurned)
        turned = TableFacesOn(scratch, base, base == kShapeTetrahedron ? kTetrahedronFacesTurned : kCubeFacesTurned,
                              base == kShapeTetrahedron ? 4 : 6);
    const PatternFaceList* faces = turned.empty() ? nullptr : &turned;
    if (donut)
        Build_voronoi_sites_truchet_donut_on_cube(sites, o, steps, scratch, faces);
    else
        Build_voronoi_sites_truchet_polyhedron(sites, o, steps, scratch, faces);
    FreeScratchSolid(&scratch);
}

}  // namespace

bool ShapecodeIsVoronoi(int64_t code) {
    return (code >= kShapeVoronoi1First && code <= kShapeVoronoi1Last) ||
           (code >= kShapeVoronoi2First && code <= kShapeVoronoi2Last) ||
           (code >= kShapeVoronoi3First && code <= kShapeVoronoi3Last);
}

void build_voronoi_pointset(HALFSPACE* sites, VoronoiHandlingOptions* o, int64_t code, polyhedron* target) {
    auto rind = [&](double turns, double spacing, uint8_t shave) {
        o->shave = shave;
        o->fanApexRule = 2;
        Build_voronoi_sites_rind(sites, o, turns, spacing);
    };
    SlicingArcList* arcs = o->slicingArcs;
    const auto warp = [&](double amount) {
        MoveSites(sites, arcs, [amount](triplex p) { return WarpedVpoint(p, amount); });
    };
    const auto tumble = [&] { MoveSites(sites, arcs, TumbledVpoint); };
    auto gores = [&](const Gores& g) {
        crap_Build_voronoi_sites_globegores(sites, o, g.rows, g.columns, g.skipped, g.twist, g.warp, g.spacing);
    };
    if (code == kShapeSpiral2) {
        rind(2.0, 0.5, 1);
    } else if (code == kShapeSpiral3) {
        o->squash = 1.0;
        o->mergeDistance = 0.0002;
        rind(3.0, 0.4, 1);
        warp(-0.7);
    } else if (code == kShapeCurvyCube) {
        o->mergeDistance = 0.0002;
        o->planeTolerance = 1e-5;
        Build_voronoi_sites_curvycube(sites, o);
    } else if (code == kShapeBaseball) {
        Build_voronoi_sites_baseball(sites, o);
    } else if (code == kShapeSpiral1_4) {
        rind(1.4, 0.5, 0);
    } else if (code == kShapeGores1 || code == kShapeGores2) {
        o->mergeDistance = 0.001;
        gores({130, 3, 5, -2.0, -0.95, 0.18});
    } else if (code == kShapeGores3) {
        o->mergeDistance = 0.001;
        gores({80, 3, 0, -0.2, 0.0, 0.5});
    } else if (code == kShapeGores4) {
        o->mergeDistance = 0.001;
        gores({90, 3, 0, -2.0, -0.8, 0.3});
    } else if (code == kShapeGores5) {
        o->mergeDistance = 0.002;
        o->planeTolerance = 0.0001;
        gores({80, 3, 0, -0.5, 0.0, 0.5});
    } else if (code == kShapeGores6) {
        gores({80, 3, 0, -0.0, 0.0, 0.5});
    } else if (code >= kShapeTruchetCubeFirst && code <= kShapeTruchetCubeLast) {
        TruchetOptions(o);
        o->patternCode = TruchetCodeFromShapecode(code);
        const CubeFinish finish = kTruchetCubeFinishes[code - kShapeTruchetCubeFirst];
        int64_t steps = 32;
        if (code == kShapeTruchetCubeLast) {
            o->patternCode = 63;
            o->mergeDistance = 0.0002;
            steps = 15;
        }
        Build_voronoi_sites_truchet_cube(sites, o, steps);
        switch (finish) {
            case CubeFinish::kTumbleAndWarp:
                tumble();
                warp(0.3);
                break;
            case CubeFinish::kWarp:
                warp(0.35);
                break;
            case CubeFinish::kTwistAndWarp:
                MoveSites(sites, arcs, [](triplex p) { return TwistedVpoint(p, 2.5132741228718345); });
                warp(0.35);
                break;
            case CubeFinish::kTumble:
                tumble();
                break;
            case CubeFinish::kWarpAndParabolise:
                warp(-0.25);
                MoveSites(sites, arcs, [](triplex p) { return ParabolizedVpoint(p, 1.0, 0.0); });
                break;
        }
    } else if (code >= kShapeTruchetArcsFirst && code <= kShapeTruchetArcsLast) {
        TruchetOptions(o);
        int64_t steps = 32;
        const ArcsOnSolid* a = ArcsOnSolidFor(code);
        if (a) {
            o->baseShapecode = a->base;
            o->patternCode = a->seed;
        }
        if (a && a->fine) {
            steps = 30;
            o->mergeDistance = 0.0002;
            o->planeTolerance = 1e-6;
        }
        ArcsOnBase(sites, o, steps, o->baseShapecode, target, false, a && a->turned);
        warp(0.3);
    } else if (code >= kShapeTruchetDonutFirst && code <= kShapeTruchetDonutLast) {
        TruchetOptions(o);
        o->baseShapecode = -1;
        const TruchetDonut& donut = kTruchetDonuts[code - kShapeTruchetDonutFirst];
        o->patternCode = donut.seed;
        ArcsOnBase(sites, o, 32, kShapeCube, target, true, donut.turned);
        warp(0.3);
    }
    // The warps may bring two sites together: they would share one cell.
    MergeNearSites(sites, o->mergeDistance, arcs);
}

int64_t Build_voronoi_sites_from_poly_shapecode(HALFSPACE* sites, VoronoiHandlingOptions* o, int64_t code,
                                                void* hostValue, int64_t numbering) {
    if (o) o->siteNumbering = numbering;
    polyhedron* scratch = NewPolyhedron(0.0f, 0.0f);
    if (!scratch) return kPolyStatusOutOfMemory;
    SetUpReallyGeneralPolyhedron(scratch, code, kSetUpSolidOnly, 1, 0, hostValue, 1, 0.0f);
    int64_t status = scratch->status;
    if (status == kPolyStatusGood && (scratch->unbuilt || scratch->faceCount3D < 1)) status = kPolyStatusUnbuilt;
    if (status == kPolyStatusGood) {
        std::vector<uint8_t> used(size_t(scratch->vertexCount3D), 0);
        int64_t corners = 0;
        for (int64_t f = 0; f < scratch->faceCount3D; ++f)
            for (int64_t k = 0; k < scratch->face3D[f].count; ++k) {
                const int64_t v = scratch->face3D[f].vertex[k];
                if (v >= 0 && v < scratch->vertexCount3D && !used[size_t(v)]) corners += (used[size_t(v)] = 1);
            }
        const int64_t before = GetElementCount(sites);
        Build_voronoi_sites_from_existing_poly(sites, 0, scratch);
        // A site the heap refused: take back the ones laid (they follow the
        // head), so the list holds all of the solid's vertices or none.
        if (GetElementCount(sites) - before < corners) {
            for (int64_t n = GetElementCount(sites) - before; n > 0; --n) DeleteNodeInList(sites->head->next);
            status = kPolyStatusOutOfMemory;
        }
    }
    FreePolyhedron(&scratch);
    return status;
}

void GetVoronoiShapeOptions(VoronoiHandlingOptions* o, const polyhedron* poly) {
    GetDefaultVoronoiHandlingOptions(o);
    o->duplicateTest = 0;
    o->bisectorKind = 0;
    o->patternCode = poly->data ? poly->data->voronoiPattern : 0;
}

void LayVoronoiShapeSites(HALFSPACE* sites, VoronoiHandlingOptions* o, SlicingArcList* arcs, int64_t code,
                          polyhedron* target) {
    GetVoronoiShapeOptions(o, target);
    o->slicingArcs = arcs;
    InitEmptyList(sites);
    build_voronoi_pointset(sites, o, code, target);
}

int64_t build_voronoi_shape(polyhedron* poly, int64_t, int64_t code) {
    GetDefaultPolySettings(poly);
    if (!getPolyStorageEtc(poly)) {
        FailBuild(poly, kPolyStatusOutOfMemory);
        return 0;
    }
    VoronoiHandlingOptions o{};
    SlicingArcList arcs{};
    HALFSPACE sites;
    LayVoronoiShapeSites(&sites, &o, &arcs, code, poly);
    if (poly->status == kPolyStatusOutOfMemory) {
        DisposeListExceptForHead(&sites);
        DisposeSlicingArcList(&arcs);
        return 0;
    }
    const ArcsOnSolid* arcsOnSolid = ArcsOnSolidFor(code);
    if (code == kShapeCurvyCube || (arcsOnSolid && arcsOnSolid->byHalfSpaces))
        make_poly_from_voronoi_sites_via_CSG(poly, 0, &o, &sites);
    else
        make_poly_from_voronoi_sites(poly, 0, &o, &sites, nullptr);
    DisposeListExceptForHead(&sites);
    if (poly->status != kPolyStatusGood) {
        DisposeSlicingArcList(&arcs);
        FailBuild(poly, poly->status);
        return 0;
    }
    CopyCertainVoronoiPrefsIntoPoly(&o, poly);
    if (code >= kShapeVoronoi3First && code <= kShapeTruchet3Last) poly->truchetMark = 9999;
    Calc3DAngles(poly);
    const int64_t linked = LinkSolidAndApplyCuttingRule(poly);
    ApplySlicingList(&arcs, poly);
    DisposeSlicingArcList(&arcs);
    return linked;
}
