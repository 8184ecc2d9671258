#include "render/supersampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/cpu_features.h"
#include "projections/sample_road.h"
#include "records/output_modes.h"
#include "records/vort.h"
#include "pyramid/colour_mixing.h"
#include "pyramid/pyramid.h"
#include "render/aniso_sampling.h"
#include "render/aniso_sampling_steps.h"
#include "render/shading.h"
#include "records/data.h"
#include "engine/task_records.h"

namespace {

constexpr int kCorners = 4;
enum { TL = 0, TR = 1, BL = 2, BR = 3 };
constexpr int kBisectionSteps = 8;
constexpr int32_t kRegionCleared = -21;
constexpr int32_t kRegionBackdropBelow = -10000;
constexpr int64_t kLastCubeFace = kCubeFaceCount - 1;

enum Technique { kTechniqueLoop = 1, kTechniqueFootprint = 2, kTechniqueCheap = 3 };

typedef float V4f __attribute__((vector_size(16)));


// The pyramid a reply reads; null when it holds no picture. A reply on a
// cube face reads that face only: the render cut the faces before the tiles
// started, and a face without a picture is never replaced by the whole input.
const PyramidDescriptor* InputPyramidOf(const vort* c, const TransformationReply& r) {
    const PyramidDescriptor* p = c->inputPyramids;
    if (r.inputFace >= 0) {
        if (r.inputFace > kLastCubeFace) return nullptr;
        const PyramidDescriptor* face = p + kFirstCubeFacePyramid + r.inputFace;
        return face->tiles ? face : nullptr;
    }
    return p->tiles ? p : nullptr;
}

inline float FixWrappedDeltaX(float d) { return d > 0.5f ? d - 1.0f : (d < -0.5f ? d + 1.0f : d); }
inline float FixWrappedDeltaY(float d) { return FixWrappedDeltaX(d); }

// One-pixel differences of the input position around a sample, from the
// diagonal neighbours of its own region only.
void GetPDsNearRegionBoundaries(SamplerRig* rig, float fx, float fy, const TransformationReply& P, float pd[4]) {
    static constexpr float kDiag[4][2] = {{0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}};
    TransformationReply n[4];
    bool ok[4];
    const PyramidDescriptor* pyr = InputPyramidOf(rig->context, P);
    const bool wrapX = pyr && pyr->edgeMode != 0;
    const bool wrapY = pyr && pyr->edgeMode == 1;
    for (int k = 0; k < 4; ++k) {
        ReplyAtPixelPosition(rig, fx + kDiag[k][0], fy + kDiag[k][1], &n[k]);
        ok[k] = SameRegion(n[k], P);
    }
    auto diff = [&](const TransformationReply& a, const TransformationReply& b, float scale, float out[2]) {
        float du = a.inputU - b.inputU, dv = a.inputV - b.inputV;
        if (wrapX) du = FixWrappedDeltaX(du);
        if (wrapY) dv = FixWrappedDeltaY(dv);
        out[0] = du * scale;
        out[1] = dv * scale;
    };
    // The change of (u, v) along one diagonal step of a whole pixel.
    auto along = [&](int plus, int minus, float out[2]) {
        if (ok[plus] && ok[minus]) diff(n[plus], n[minus], 1.0f, out);
        else if (ok[plus]) diff(n[plus], P, 2.0f, out);
        else if (ok[minus]) diff(P, n[minus], 2.0f, out);
        else return false;
        return true;
    };
    float d1[2] = {0.0f, 0.0f}, d2[2] = {0.0f, 0.0f};  // along (1, 1) and along (1, -1)
    const bool has1 = along(0, 1, d1), has2 = along(2, 3, d2);
    if (has1 && has2) {
        pd[0] = 0.5f * (d1[0] + d2[0]);
        pd[1] = 0.5f * (d1[1] + d2[1]);
        pd[2] = 0.5f * (d1[0] - d2[0]);
        pd[3] = 0.5f * (d1[1] - d2[1]);
    } else if (has1) {
        pd[0] = pd[2] = 0.5f * d1[0];
        pd[1] = pd[3] = 0.5f * d1[1];
    } else if (has2) {
        pd[0] = 0.5f * d2[0];
        pd[1] = 0.5f * d2[1];
        pd[2] = -pd[0];
        pd[3] = -pd[1];
    } else {
        pd[0] = pd[1] = pd[2] = pd[3] = 0.0f;
    }
}

void GetPDsCached(SamplerRig* rig, float fx, float fy, const TransformationReply& P, float pd[4]) {
    PDcache& cache = rig->pdCache;
    const RegionKey key = RegionHash(P);
    for (int k = 0; k < kPDCacheSlots; ++k)
        if (cache.used[k] && cache.key[k] == key) {
            std::memcpy(pd, cache.pd[k], sizeof(cache.pd[k]));
            return;
        }
    GetPDsNearRegionBoundaries(rig, fx, fy, P, pd);
    for (int k = 0; k < kPDCacheSlots; ++k)
        if (!cache.used[k]) {
            cache.used[k] = true;
            cache.key[k] = key;
            std::memcpy(cache.pd[k], pd, sizeof(cache.pd[k]));
            return;
        }
}

void ClearPDCacheElement(PDcache* cache, int slot) { cache->used[slot] = false; }

void ClearPDCache(PDcache* cache) {
    for (int k = 0; k < kPDCacheSlots; ++k) ClearPDCacheElement(cache, k);
}

// The least region number a render draws without the input, beyond the
// fixed codes every render does: all of them on the brick preview, every
// face with the face colours, the glue tabs of a solid.
int32_t ArtificialRegionsFrom(const vort* c) {
    if (c->outputMode == kModeBrickPreview) return std::numeric_limits<int32_t>::min();
    if (c->faceColourFlag) return 0;
    if (c->polyhedral || c->outputMode == kModeFoldingSphere) return kPlaceGlueTabBase;
    return std::numeric_limits<int32_t>::max();
}

// IsNonSampleableRegion with the render's part of the test, ArtificialRegionsFrom, given.
inline bool MarkArtificial(TransformationReply* r, int32_t artificialFrom) {
    const int32_t region = r->place;
    const bool artificial = region == kPlaceNoDirection || region < kRegionBackdropBelow || region == kRegionCleared ||
                            region >= artificialFrom;
    if (artificial) r->flags |= 1;
    else r->flags &= ~1;
    return artificial;
}

// The pyramid a reply's sample reads, or null when the pixel takes none and
// `colour` is already its colour: a region drawn without the input has its
// own, a reply that reaches no input is clear.
[[gnu::always_inline]] inline const PyramidDescriptor* PyramidToSample(const SamplerRig* rig, TransformationReply* reply,
                                                                       float colour[4]) {
    vort* c = rig->context;
    if (MarkArtificial(reply, rig->artificialFrom)) {
        GetArtificialRegionColors(reply, c, colour);
        return nullptr;
    }
    const PyramidDescriptor* pyr = InputPyramidOf(c, *reply);
    if (!pyr) colour[0] = colour[1] = colour[2] = colour[3] = 0.0f;
    return pyr;
}

// The anisotropic sampler of the rig prepared for pyramid pyr.
inline const FootprintSampler& FootprintSamplerOf(SamplerRig* rig, const PyramidDescriptor* pyr) {
    if (rig->footprint.pyr != pyr) PrepareFootprintSampler(&rig->footprint, pyr, rig->threshold);
    return rig->footprint;
}

// Technique 1: a fresh reply at (s, t) of the pixel square.
void SamplingTechnique1(SamplerRig* rig, int64_t x, int64_t y, float s, float t, float colour[4],
                        TransformationReply* reply) {
    vort* c = rig->context;
    const float fx = float(x - 1) + s, fy = float(y - 1) + t;
    ReplyAtPixelPosition(rig, fx, fy, reply);
    const PyramidDescriptor* pyr = PyramidToSample(rig, reply, colour);
    if (!pyr) return;
    float pd[4];
    GetPDsCached(rig, fx, fy, *reply, pd);
    c->stateHints[0] = reply->hintFloats[0];
    c->stateHints[1] = reply->hintFloats[1];
    SampleFootprint(FootprintSamplerOf(rig, pyr), pd, colour, c, reply->inputU, reply->inputV);
}

// The footprint of a pixel from its centre reply and its four corners. Each
// diagonal has two half-diagonal differences, one on each side of the
// centre; of the four ways to combine them the smallest footprint wins. A corner where the map is singular (a pole of the input, whose
// longitude is arbitrary) gives a wild difference, and the half on the other
// side of the centre stands in for it.
[[gnu::always_inline]] inline void FootprintAroundCentre(const TransformationReply& C, TransformationReply* const k[4],
                                                         const FootprintSampler& f, float pd[4]) {
    const bool wrapX = f.pyr->edgeMode != 0, wrapY = f.pyr->edgeMode == 1;
    const float W = f.width, H = f.height;
    // The four half-diagonal differences side by side, each lane the scalar
    // steps (the wrap of FixWrappedDeltaX, doubled): along (+1, +1) from
    // both sides of the centre, then along (+1, -1).
    const V4f du0 = {k[BR]->inputU - C.inputU, C.inputU - k[TL]->inputU, k[TR]->inputU - C.inputU,
                     C.inputU - k[BL]->inputU};
    const V4f dv0 = {k[BR]->inputV - C.inputV, C.inputV - k[TL]->inputV, k[TR]->inputV - C.inputV,
                     C.inputV - k[BL]->inputV};
    auto wrapped = [](V4f d) { return d > 0.5f ? d - 1.0f : (d < -0.5f ? d + 1.0f : d); };
    const V4f du = 2.0f * (wrapX ? wrapped(du0) : du0), dv = 2.0f * (wrapY ? wrapped(dv0) : dv0);
    // The four combinations side by side, (i, j) in lane 2 i + j; each lane
    // takes the scalar steps, so the sizes are the same to the bit.
    const V4f a0 = __builtin_shufflevector(du, du, 0, 0, 1, 1), b0 = __builtin_shufflevector(du, du, 2, 3, 2, 3);
    const V4f a1 = __builtin_shufflevector(dv, dv, 0, 0, 1, 1), b1 = __builtin_shufflevector(dv, dv, 2, 3, 2, 3);
    const V4f q0 = 0.5f * (a0 + b0), q1 = 0.5f * (a1 + b1), q2 = 0.5f * (a0 - b0), q3 = 0.5f * (a1 - b1);
    // The sum of both axes squared ranks the combinations as the major axis
    // does wherever one of them is wild, without a root.
    const V4f ux = q0 * W, vx = q1 * H, uy = q2 * W, vy = q3 * H;
    const V4f size = ux * ux + vx * vx + uy * uy + vy * vy;
    int pick = 0;
    float best = size[0];
    for (int l = 1; l < 4; ++l)
        if (size[l] < best) {
            best = size[l];
            pick = l;
        }
    pd[0] = q0[pick];
    pd[1] = q1[pick];
    pd[2] = q2[pick];
    pd[3] = q3[pick];
}

// The footprints about the centres of the next few pixels of a row's run
// and their shapes, worked out side by side: one footprint's chain of roots
// and divisions is too long for the processor to overlap with the next
// one's. The next group's are worked out as the pixels of one group start,
// so that the work overlaps theirs. A pixel takes its footprint and shape
// from here only where they were worked out from its own centre and
// corners (whose replies the colour pass leaves as they are, and the
// road's run too while it covers them) with its pyramid.
struct ShapesAhead {
    static constexpr int kLanes = 4;
    struct Group {
        int64_t x0 = 0, runX0 = 0;
        int count = 0, largest = 0;
        const PyramidDescriptor* pyr = nullptr;
        const TransformationReply* centre = nullptr;  // the first pixel's
        const MirelYummy* corner = nullptr;           // the first pixel's top left cell
        aniso_steps::FourShapes shapes;
    };
    MirelYummy* const* cells;  // the corners' cells of the pixel at hand
    int64_t end;               // the run's end
    Group groups[2];
    int at = 0;  // the group in use
};

#if defined(VORNESK_WIDE_LANES)
// FootprintAroundCentre of four pixels side by side, lane j pixel j's: its
// centre reply centres[j] and corners the cells from corners[k] + at[j].
// Each lane takes the scalar steps, so the footprints are the same to the
// bit.
[[gnu::target("avx2")]] inline void FootprintsAroundCentres(const TransformationReply* const centres[4],
                                                            MirelYummy* const corners[kCorners], const int64_t at[4],
                                                            const FootprintSampler& f, __m128 pd[4]) {
    const bool wrapX = f.pyr->edgeMode != 0, wrapY = f.pyr->edgeMode == 1;
    auto corner = [&](int k, int j) -> const TransformationReply& { return (corners[k] + at[j])->reply; };
    const __m128 Cu = _mm_setr_ps(centres[0]->inputU, centres[1]->inputU, centres[2]->inputU, centres[3]->inputU);
    const __m128 Cv = _mm_setr_ps(centres[0]->inputV, centres[1]->inputV, centres[2]->inputV, centres[3]->inputV);
    __m128 du[4], dv[4];
    for (int k = 0; k < kCorners; ++k) {
        du[k] = _mm_setr_ps(corner(k, 0).inputU, corner(k, 1).inputU, corner(k, 2).inputU, corner(k, 3).inputU);
        dv[k] = _mm_setr_ps(corner(k, 0).inputV, corner(k, 1).inputV, corner(k, 2).inputV, corner(k, 3).inputV);
    }
    // The half-diagonal differences: along (+1, +1) from both sides of the
    // centre, then along (+1, -1); wrapped, doubled.
    const __m128 u0[4] = {_mm_sub_ps(du[BR], Cu), _mm_sub_ps(Cu, du[TL]), _mm_sub_ps(du[TR], Cu), _mm_sub_ps(Cu, du[BL])};
    const __m128 v0[4] = {_mm_sub_ps(dv[BR], Cv), _mm_sub_ps(Cv, dv[TL]), _mm_sub_ps(dv[TR], Cv), _mm_sub_ps(Cv, dv[BL])};
    const __m128 two = _mm_set1_ps(2.0f), half = _mm_set1_ps(0.5f), W = _mm_set1_ps(f.width), H = _mm_set1_ps(f.height);
    __m128 hu[4], hv[4];
    for (int k = 0; k < 4; ++k) {
        hu[k] = _mm_mul_ps(two, wrapX ? aniso_steps::WrapHalfLanes(u0[k]) : u0[k]);
        hv[k] = _mm_mul_ps(two, wrapY ? aniso_steps::WrapHalfLanes(v0[k]) : v0[k]);
    }
    // The four combinations, (i, j) the l = 2 i + j th; the first smallest wins.
    __m128 best = _mm_setzero_ps();
    for (int l = 0; l < 4; ++l) {
        const int i = l >> 1, j = 2 + (l & 1);
        const __m128 q[4] = {_mm_mul_ps(half, _mm_add_ps(hu[i], hu[j])), _mm_mul_ps(half, _mm_add_ps(hv[i], hv[j])),
                             _mm_mul_ps(half, _mm_sub_ps(hu[i], hu[j])), _mm_mul_ps(half, _mm_sub_ps(hv[i], hv[j]))};
        const __m128 ux = _mm_mul_ps(q[0], W), vx = _mm_mul_ps(q[1], H), uy = _mm_mul_ps(q[2], W),
                     vy = _mm_mul_ps(q[3], H);
        const __m128 size = _mm_add_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(ux, ux), _mm_mul_ps(vx, vx)), _mm_mul_ps(uy, uy)), _mm_mul_ps(vy, vy));
        if (l == 0) {
            best = size;
            for (int k = 0; k < 4; ++k) pd[k] = q[k];
            continue;
        }
        const __m128 smaller = _mm_cmplt_ps(size, best);
        best = _mm_blendv_ps(best, size, smaller);
        for (int k = 0; k < 4; ++k) pd[k] = _mm_blendv_ps(pd[k], q[k], smaller);
    }
}

// Group g for the pixels from x + ahead (x the pixel at hand) whose centres
// the road has answered in its run; false where it has none of them.
[[gnu::target("avx2")]] bool FillShapes(const SamplerRig* rig, ShapesAhead* a, ShapesAhead::Group* g,
                                        const FootprintSampler& f, int64_t x, int ahead, int64_t y, int largest) {
    const SamplerRig::CentreRun& run = rig->centres;
    const int64_t from = x + ahead;
    if (!(run.y == y && from >= run.x0 && from < run.x0 + run.count && from < a->end)) return false;
    const int count = int(std::min<int64_t>({ShapesAhead::kLanes, a->end - from, run.x0 + run.count - from}));
    // Lanes past the run repeat its first pixel.
    const TransformationReply* centres[ShapesAhead::kLanes];
    int64_t at[ShapesAhead::kLanes];
    for (int j = 0; j < ShapesAhead::kLanes; ++j) {
        const int pixel = j < count ? j : 0;
        centres[j] = &run.replies[from - run.x0 + pixel];
        at[j] = ahead + pixel;
    }
    __m128 pd[4];
    FootprintsAroundCentres(centres, a->cells, at, f, pd);
    aniso_steps::FootprintShapesOfLanes(f, pd[0], pd[1], pd[2], pd[3], largest, &g->shapes);
    g->centre = centres[0];
    g->corner = a->cells[TL] + ahead;
    g->x0 = from;
    g->runX0 = run.x0;
    g->count = count;
    g->largest = largest;
    g->pyr = f.pyr;
    return true;
}

// The shapes holding the one of the footprint about pixel x's centre
// reply, worked out beforehand, in lane *lane; or null.
[[gnu::target("avx2")]] inline const aniso_steps::FourShapes* ShapeAhead(const SamplerRig* rig, ShapesAhead* a,
                                                                         const FootprintSampler& f,
                                                                         const SuperSamplerReply* rec, int64_t x,
                                                                         int64_t y, int* lane) {
    const int largest = aniso_steps::LargestSampleCount(rig->context);
    auto holds = [&](const ShapesAhead::Group& g) {
        return x >= g.x0 && x < g.x0 + g.count && g.pyr == f.pyr && g.largest == largest &&
               g.runX0 == rig->centres.x0;
    };
    if (!holds(a->groups[a->at])) {
        // The next group, worked out before, or this pixel's now; and the
        // one after it, worked out while this one's pixels are sampled.
        a->at ^= 1;
        ShapesAhead::Group& next = a->groups[a->at];
        if (!holds(next) && !FillShapes(rig, a, &next, f, x, 0, y, largest)) return nullptr;
        if (next.count == ShapesAhead::kLanes)
            FillShapes(rig, a, &a->groups[a->at ^ 1], f, x, int(next.x0 + ShapesAhead::kLanes - x), y, largest);
    }
    const ShapesAhead::Group& g = a->groups[a->at];
    const int64_t j = x - g.x0;
    if (rec->centreReply != g.centre + j || a->cells[TL] != g.corner + j) return nullptr;
    *lane = int(j);
    return &g.shapes;
}
#endif

// Technique 2 with the centre reply of the adaptive road: the footprint
// about the centre, sampled at the centre's own position. InlineWide (in a
// caller compiled for 256-bit lanes, where the sampler takes them): the
// sampler's steps in line, with the shape from ahead where it has it for
// pixel (x, y).
template <bool InlineWide = false>
[[gnu::always_inline]] inline void CentreFootprintColour(SamplerRig* rig, SuperSamplerReply* rec, uint8_t samplerFlag,
                                                         float colour[4], ShapesAhead* ahead = nullptr, int64_t x = 0,
                                                         int64_t y = 0) {
    vort* c = rig->context;
    TransformationReply* reply = rec->centreReply;
    const PyramidDescriptor* pyr = PyramidToSample(rig, reply, colour);
    if (!pyr) return;
    c->stateHints[0] = reply->hintFloats[0];
    c->stateHints[1] = reply->hintFloats[1];
    c->stateCrossing = 0;
    c->stateSamplerFlag = samplerFlag;
    const FootprintSampler& f = FootprintSamplerOf(rig, pyr);
    float pd[4];
#if defined(VORNESK_WIDE_LANES)
    if constexpr (InlineWide) {
        int lane = 0;
        const aniso_steps::FourShapes* ready = ahead ? ShapeAhead(rig, ahead, f, rec, x, y, &lane) : nullptr;
        if (!ready) FootprintAroundCentre(*reply, rec->corner, f, pd);
        aniso_steps::SampleFootprintCode<true>(f, pd, kFootprintComplete, colour, c, reply->inputU, reply->inputV,
                                               ready, lane);
        return;
    }
#endif
    (void)ahead, (void)x, (void)y;
    FootprintAroundCentre(*reply, rec->corner, f, pd);
    SampleFootprint(f, pd, colour, c, reply->inputU, reply->inputV);
}

// Techniques 2 and 3: one sample for the whole pixel. With the centre reply
// of the adaptive road, at the centre's own position with the footprint
// around it; otherwise at the mean of the corners with the footprint of the
// pixel's left and upper neighbours.
void SamplingTechniqueOwn(SamplerRig* rig, SuperSamplerReply* rec, int technique, uint8_t samplerFlag,
                          float colour[4], TransformationReply** used) {
    vort* c = rig->context;
    TransformationReply* reply = rec->centreValid ? rec->centreReply : rec->corner[BR];
    *used = reply;
    if (rec->centreValid && technique != kTechniqueCheap && !rec->pointSample)
        return CentreFootprintColour(rig, rec, samplerFlag, colour);
    const PyramidDescriptor* pyr = PyramidToSample(rig, reply, colour);
    if (!pyr) return;
    c->stateHints[0] = reply->hintFloats[0];
    c->stateHints[1] = reply->hintFloats[1];
    const TransformationReply *l = rec->corner[BL], *up = rec->corner[TR], *own = rec->corner[BR];
    if (technique == kTechniqueCheap) {
        SampleUglyColor_Centered_unitary(pyr, colour, c, l->inputU, l->inputV, up->inputU, up->inputV, own->inputU,
                                         own->inputV, own->inputU, own->inputV);
        return;
    }
    c->stateCrossing = 0;
    c->stateSamplerFlag = samplerFlag;
    if (rec->pointSample) {
        float pd[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        SampleFootprint(FootprintSamplerOf(rig, pyr), pd, colour, c, reply->inputU, reply->inputV);
        return;
    }
    TransformationReply* const* k = rec->corner;
    const float u = AverageOfWrappedXCoordinates(AverageOfWrappedXCoordinates(k[TL]->inputU, k[TR]->inputU, pyr),
                                                 AverageOfWrappedXCoordinates(k[BL]->inputU, k[BR]->inputU, pyr), pyr);
    const float v = AverageOfWrappedYCoordinates(AverageOfWrappedYCoordinates(k[TL]->inputV, k[TR]->inputV, pyr),
                                                 AverageOfWrappedYCoordinates(k[BL]->inputV, k[BR]->inputV, pyr), pyr);
    SampleAnisotropicallyColor_Centered_unitary(pyr, colour, c, rig->threshold, l->inputU, l->inputV, up->inputU,
                                                up->inputV, own->inputU, own->inputV, u, v);
}

// Technique 2: the footprint sample of the pixel, the sampler flag given.
[[gnu::always_inline]] inline void SamplingTechnique2(SamplerRig* rig, SuperSamplerReply* rec, uint8_t samplerFlag,
                                                      float colour[4], TransformationReply** used) {
    SamplingTechniqueOwn(rig, rec, kTechniqueFootprint, samplerFlag, colour, used);
}

// Technique 3: the cheap sample of the pixel.
[[gnu::always_inline]] inline void SamplingTechnique3(SamplerRig* rig, SuperSamplerReply* rec, float colour[4],
                                                      TransformationReply** used) {
    SamplingTechniqueOwn(rig, rec, kTechniqueCheap, 1, colour, used);
}

// The shading step of a sample (ApplyMelFX), not called where it has
// nothing to do: a plain shading of a sample outside the cleared region.
[[gnu::always_inline]] inline void ShadeSample(int64_t x, int64_t y, float colour[4], const vort* c,
                                               const TransformationReply* reply) {
    if (c->plainShading && reply->place != kRegionCleared) return;
    ApplyMelFX(x, y, colour, c, reply);
}

// One sample of pixel (x, y) by the technique, at (s, t) of the pixel
// square for the loop's, with the effects laid over it.
inline void SampleOfPixel(SamplerRig* rig, int64_t x, int64_t y, SuperSamplerReply* rec, int technique, float s,
                          float t, float colour[4]) {
    TransformationReply fresh;
    TransformationReply* used = &fresh;
    if (technique == kTechniqueLoop)
        SamplingTechnique1(rig, x, y, s, t, colour, &fresh);
    else if (technique == kTechniqueFootprint)
        SamplingTechnique2(rig, rec, 0, colour, &used);
    else
        SamplingTechnique3(rig, rec, colour, &used);
    ShadeSample(x, y, colour, rig->context, used);
}

// The loop's samples of more than one, alpha-weighted; out of line, so that
// the single sample most pixels take does not set up its frame.
[[gnu::noinline]] void LoopOfSamples(SamplerRig* rig, int64_t x, int64_t y, SuperSamplerReply* rec, int technique,
                                     const SubSampleLoop& loop, float cs, float ct, float out[4]) {
    double sum[4] = {0.0, 0.0, 0.0, 0.0};
    int64_t count = 0;
    for (int64_t j = loop.yFrom; j <= loop.yTo; ++j)
        for (int64_t i = loop.xFrom; i <= loop.xTo; ++i) {
            float colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            SampleOfPixel(rig, x, y, rec, technique, cs + float(i) * loop.xStep, ct + float(j) * loop.yStep, colour);
            for (int k = 0; k < 3; ++k) sum[k] += double(colour[k]) * colour[3];
            sum[3] += colour[3];
            ++count;
        }
    if (sum[3] > 0.0) {
        for (int k = 0; k < 3; ++k) out[k] = float(sum[k] / sum[3]);
        out[3] = float(sum[3] / double(count));
    } else {
        out[0] = out[1] = out[2] = out[3] = 0.0f;
    }
    rec->sampleCount = count;
}

// A pixel's one sample, colour, into out as the loop's alpha-weighted mean
// of it: the sample itself (the product of two floats and its quotient are
// exact in double; the sum from 0 turns -0 into 0), for any alpha above 0
// short of infinity.
[[gnu::always_inline]] inline void KeepOneSample(SuperSamplerReply* rec, const float colour[4], float out[4]) {
    rec->sampleCount = 1;
    const float a = colour[3];
    if (a > 0.0f && a <= std::numeric_limits<float>::max()) {
        // One store of all four, which the colour pass reads back at once.
        const V4f mean = {colour[0] + 0.0f, colour[1] + 0.0f, colour[2] + 0.0f, a};
        std::memcpy(out, &mean, sizeof mean);
        return;
    }
    if (!(a > 0.0f)) {
        out[0] = out[1] = out[2] = out[3] = 0.0f;
        return;
    }
    for (int k = 0; k < 3; ++k) out[k] = float(double(colour[k]) * a / double(a));
    out[3] = a;
}

// One sample of pixel (x, y) at (s, t) of the pixel square into out.
[[gnu::always_inline]] inline void OneSampleOfPixel(SamplerRig* rig, int64_t x, int64_t y, SuperSamplerReply* rec,
                                                    int technique, float s, float t, float out[4]) {
    float colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    SampleOfPixel(rig, x, y, rec, technique, s, t, colour);
    KeepOneSample(rec, colour, out);
}

// A loop of samples centred at (cs, ct) of the pixel square, alpha-weighted.
void GetThreeWaySampledColor_core_2(SamplerRig* rig, int64_t x, int64_t y, SuperSamplerReply* rec, int technique,
                                    int64_t loopNumber, float cs, float ct, float out[4]) {
    const SubSampleLoop& loop = rig->loops->loops[loopNumber];
    ClearPDCache(&rig->pdCache);
    if (!(loop.xFrom == loop.xTo && loop.yFrom == loop.yTo)) {
        LoopOfSamples(rig, x, y, rec, technique, loop, cs, ct, out);
        return;
    }
    OneSampleOfPixel(rig, x, y, rec, technique, cs + float(loop.xFrom) * loop.xStep, ct + float(loop.yFrom) * loop.yStep,
                     out);
}

// The footprint sample about the pixel's centre that most pixels take: the
// first loop's single sample, without the loop's look-up.
template <bool InlineWide>
[[gnu::always_inline]] inline void CentreFootprintSample(SamplerRig* rig, int64_t x, int64_t y, SuperSamplerReply* rec,
                                                         ShapesAhead* ahead) {
    ClearPDCache(&rig->pdCache);
    float colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    CentreFootprintColour<InlineWide>(rig, rec, 0, colour, ahead, x, y);
    ShadeSample(x, y, colour, rig->context, rec->centreReply);
    KeepOneSample(rec, colour, rec->colour);
}

// The two-sample road. The pixel square is cut by one boundary into two
// parts, and each part is sampled once at its centroid, weighted by its
// area: the mixture's mean position is the pixel's centre, so where the
// picture runs on across the boundary (two faces of a cube map) the pixel
// shows what it would without the boundary. A part that the bisection finds
// empty (the boundary runs along the pixel's edge) takes no sample.
}  // namespace

bool GetDeluxeSamplingViaBinarySearch(SamplerRig* rig, int64_t x, int64_t y, SuperSamplerReply* rec) {
    for (float& b : rec->boundary) b = 0.5f;
    const RegionKey* h = rec->hash;
    float a[4], b[4];
    auto single = [&](float s, float t, float out[4]) { GetThreeWaySampledColor_core_2(rig, x, y, rec, kTechniqueLoop, 0, s, t, out); };
    auto hunt = [&](float ax, float ay, float bx, float by, RegionKey ka, RegionKey kb, float* f) {
        const float A[2] = {ax, ay}, B[2] = {bx, by};
        return HuntForDiscontinuity(rig, x, y, A, B, ka, kb, f);
    };
    // Part A (area wa, centroid pa) against part B, the rest of the square.
    auto mix = [&](float wa, const float pa[2], const float pb[2]) {
        if (wa >= 1.0f) {
            single(pa[0], pa[1], rec->colour);
        } else if (wa <= 0.0f) {
            single(pb[0], pb[1], rec->colour);
        } else {
            single(pa[0], pa[1], a);
            single(pb[0], pb[1], b);
            AGetsColorMixtureBC4(rec->colour, b, a, wa);
        }
    };
    float f1 = 0.5f, f2 = 0.5f;
    switch (rec->configuration) {
        case 1: {  // the boundary runs across: top against bottom
            if (!hunt(0.5f, 0.0f, 0.5f, 1.0f, h[TL], h[BL], &f1)) return false;
            const float pa[2] = {0.5f, 0.5f * f1}, pb[2] = {0.5f, 0.5f * (1.0f + f1)};
            mix(f1, pa, pb);
            break;
        }
        case 2: {  // the boundary runs down: left against right
            if (!hunt(0.0f, 0.5f, 1.0f, 0.5f, h[TL], h[TR], &f1)) return false;
            const float pa[2] = {0.5f * f1, 0.5f}, pb[2] = {0.5f * (1.0f + f1), 0.5f};
            mix(f1, pa, pb);
            break;
        }
        default: {  // one corner cut off
            // The lone corner and the legs from it along the top or bottom
            // edge (leg1) and the left or right edge (leg2).
            float lone[2], leg1, leg2;
            RegionKey keyLone, keyRest;
            switch (rec->configuration) {
                case 3:
                    if (!hunt(0, 0, 1, 0, h[TL], h[TR], &f1) || !hunt(0, 0, 0, 1, h[TL], h[BL], &f2)) return false;
                    leg1 = f1, leg2 = f2, lone[0] = 0, lone[1] = 0, keyLone = h[TL], keyRest = h[BR];
                    break;
                case 4:
                    if (!hunt(0, 0, 1, 0, h[TL], h[TR], &f1) || !hunt(1, 0, 1, 1, h[TR], h[BR], &f2)) return false;
                    leg1 = 1.0f - f1, leg2 = f2, lone[0] = 1, lone[1] = 0, keyLone = h[TR], keyRest = h[BL];
                    break;
                case 5:
                    if (!hunt(0, 0, 0, 1, h[TL], h[BL], &f1) || !hunt(0, 1, 1, 1, h[BL], h[BR], &f2)) return false;
                    leg1 = f2, leg2 = 1.0f - f1, lone[0] = 0, lone[1] = 1, keyLone = h[BL], keyRest = h[TR];
                    break;
                case 6:
                    if (!hunt(1, 0, 1, 1, h[TR], h[BR], &f1) || !hunt(0, 1, 1, 1, h[BL], h[BR], &f2)) return false;
                    leg1 = 1.0f - f2, leg2 = 1.0f - f1, lone[0] = 1, lone[1] = 1, keyLone = h[BR], keyRest = h[TL];
                    break;
                default: return false;
            }
            // Where the boundary crosses the diagonal from the lone corner
            // tells a straight cut (a triangle) from a boundary that bends
            // round the far corner (a square whose outer corner touches the
            // frame's edge is the whole pixel).
            const float dx = lone[0] == 0.0f ? 1.0f : -1.0f, dy = lone[1] == 0.0f ? 1.0f : -1.0f;
            float g;
            if (!hunt(lone[0], lone[1], 1.0f - lone[0], 1.0f - lone[1], keyLone, keyRest, &g)) return false;
            // The lone part, in coordinates along the legs from the lone
            // corner: the corner, (leg1, 0), (g, g) and (0, leg2), two
            // triangles.
            const float a1 = 0.5f * leg1 * g, a2 = 0.5f * leg2 * g, area = a1 + a2;
            float cu = 0.0f, cv = 0.0f;
            if (area > 0.0f) {
                cu = (a1 * (leg1 + g) + a2 * g) / (3.0f * area);
                cv = (a1 * g + a2 * (g + leg2)) / (3.0f * area);
            }
            const float pa[2] = {lone[0] + dx * cu, lone[1] + dy * cv};
            float pb[2] = {0.5f, 0.5f};
            if (area < 1.0f)
                for (int k = 0; k < 2; ++k) pb[k] = (0.5f - area * pa[k]) / (1.0f - area);
            mix(area, pa, pb);
            break;
        }
    }
    rec->boundary[0] = f1;
    rec->boundary[1] = f2;
    rec->sampleCount = 2;
    return true;
}

namespace {

// The reply at the centre of pixel (x, y), the road asked for the centres
// of the pixels after it on its row (to the grid's last column) at the same
// time where it answers runs: the colour pass asks for them next. It is
// read in its place in the run, which stays until the next run is asked
// for; where the road answers no runs, in spare.
[[gnu::always_inline]] inline TransformationReply* CentreReply(SamplerRig* rig, int64_t x, int64_t y,
                                                              TransformationReply* spare) {
    SamplerRig::CentreRun& run = rig->centres;
    if (y == run.y && x >= run.x0 && x < run.x0 + run.count) return &run.replies[x - run.x0];
    vort* c = rig->context;
    if (!rig->roadTakesRuns) {
        ReplyAtPixelPosition(rig, float(x) - 0.5f, float(y) - 0.5f, spare);
        return spare;
    }
    const int64_t end = int64_t(rig->task->tracker.current_tile_rect.right) + 1;
    run.count = std::clamp<int64_t>(end - x, 1, SamplerRig::CentreRun::kLength);
    run.x0 = x;
    run.y = y;
    const float shift = PixelPositionShift(c);
    Float_Pixels_to_Replies_Along_Row(long(c->scale), long(c->previewOffsetX), long(c->previewOffsetY),
                                      rig->proportions, c, rig->road, x, run.count, -0.5f, shift,
                                      float(y) - 0.5f + shift, run.replies, sizeof(TransformationReply), rig->runFields);
    return &run.replies[0];
}

// A pixel across a boundary takes its samples and their footprints afresh:
// two samples either side of a straight boundary found by bisection, else
// the loop its crossing asks for.
[[gnu::noinline]] void GetThreeWaySampledColor(SamplerRig* rig, int64_t x, int64_t y, SuperSamplerReply* rec) {
    rec->configuration = RegionConfiguration(rec->hash);
    if (rec->configuration >= 1 && rec->configuration <= 6 && GetDeluxeSamplingViaBinarySearch(rig, x, y, rec)) return;
    chooseLoopBoundaries(&rec->loopNumber, rec->crossingCode);
    GetThreeWaySampledColor_core(rig, x, y, rec);
}

// The adaptive road's colour of one pixel: a pixel whose corners and centre
// lie in one region takes one sample with the footprint about its centre; a
// pixel a boundary crosses tries two samples either side of the boundary,
// found by bisection, and otherwise takes the loop of samples its crossing
// asks for.
// Inlined into its one caller: the pixels inside one region take only this.
template <bool InlineWide>
[[gnu::always_inline]] inline void GetAppropriateDeluxeColor2015(SamplerRig* rig, int64_t x, int64_t y,
                                                                 SuperSamplerReply* rec, ShapesAhead* ahead) {
    if (rec->crossingCode == kCrossingNone) {
        rec->centreReply = CentreReply(rig, x, y, &rec->centre);
        if (SameRegion(*rec->centreReply, *rec->corner[BR])) {
            rec->centreValid = true;
            CentreFootprintSample<InlineWide>(rig, x, y, rec, ahead);
            return;
        }
        rec->crossingCode = kCrossingBoth;
    }
    GetThreeWaySampledColor(rig, x, y, rec);
}

}  // namespace

void GetThreeWaySampledColor_core(SamplerRig* rig, int64_t x, int64_t y, SuperSamplerReply* rec) {
    GetThreeWaySampledColor_core_2(rig, x, y, rec, kTechniqueLoop, rec->loopNumber, 0.5f, 0.5f, rec->colour);
}

// The loops' samples are the centres of equal strips (or squares) of the
// pixel: none lies on the pixel's edge, which belongs to the neighbours as
// much as to the pixel (on a frame cut into cells it lies on a cell's edge).
void init_LoopingParameters(LoopingParameters* p) {
    p->loops[0] = SubSampleLoop{0, 0, 0, 0, 0.0f, 0.0f};
    p->loops[1] = SubSampleLoop{-20, 20, 0, 0, 1.0f / 41.0f, 0.0f};
    p->loops[2] = SubSampleLoop{0, 0, -20, 20, 0.0f, 1.0f / 41.0f};
    p->loops[3] = SubSampleLoop{-3, 3, -3, 3, 1.0f / 7.0f, 1.0f / 7.0f};
}

void InitSamplerRig(SamplerRig* rig, vort* context, PerTaskStuffType* task, const LoopingParameters* loops,
                    float threshold) {
    rig->context = context;
    rig->task = task;
    rig->loops = loops;
    rig->threshold = threshold;
    // Half reciprocals of the output frame: the road doubles the pixel centre.
    const PyramidDescriptor* frame = task && task->outputPyramid ? task->outputPyramid : context->inputPyramids;
    rig->proportions[0] = frame ? frame->halfPixelX : 0.0f;
    rig->proportions[1] = frame ? frame->halfPixelY : 0.0f;
    ClearPDCache(&rig->pdCache);
    rig->footprint.pyr = nullptr;
    rig->footprint.wide = ProcessorHasWideLanes();
    rig->artificialFrom = ArtificialRegionsFrom(context);
    // No run yet: CentreReply compares a pixel's row and column with the
    // run's before it looks at its length.
    rig->centres.y = -1;
    rig->centres.x0 = 0;
    rig->centres.count = 0;
    rig->road = task ? RoadTaskState{&task->hints[0], &task->hints[1], &task->lastTissotSpot}
                     : RoadTaskState{nullptr, nullptr, nullptr};
    rig->roadTakesRuns = task && RoadTakesRunsAlongRows(context);
    rig->runFields = RepliesServeOnlyColours(context) ? RunFields::kColour : RunFields::kWhole;
}

bool IsNonSampleableRegion(TransformationReply* r, const vort* c) { return MarkArtificial(r, ArtificialRegionsFrom(c)); }

void ReplyAtPixelPosition(SamplerRig* rig, float fx, float fy, TransformationReply* reply) {
    vort* c = rig->context;
    const float shift = PixelPositionShift(c);
    Float_Pixels_to_Reply(long(c->scale), long(c->previewOffsetX), long(c->previewOffsetY), rig->proportions, c, reply,
                          rig->road, fx + shift, fy + shift);
}

ReplyRegions RegionsAtPixelPosition(SamplerRig* rig, float fx, float fy) {
    vort* c = rig->context;
    const float shift = PixelPositionShift(c);
    return Float_Pixels_to_Regions(long(c->scale), long(c->previewOffsetX), long(c->previewOffsetY), rig->proportions,
                                   c, rig->road, fx + shift, fy + shift);
}

int64_t RegionConfiguration(const RegionKey h[4]) {
    const RegionKey tl = h[TL], tr = h[TR], bl = h[BL], br = h[BR];
    if (tl == tr && tr == bl && bl == br) return 0;
    if (tl == tr && bl == br && tl != bl) return 1;
    if (tl == bl && tr == br && tl != tr) return 2;
    if (tr == bl && bl == br && br != tl) return 3;
    if (tl == bl && bl == br && br != tr) return 4;
    if (tl == tr && tr == br && br != bl) return 5;
    if (tl == tr && tr == bl && bl != br) return 6;
    return 7;
}

bool HuntForDiscontinuity(SamplerRig* rig, int64_t x, int64_t y, const float A[2], const float B[2], RegionKey keyA,
                          RegionKey keyB, float* fraction, RegionKey (*keyOf)(const TransformationReply&)) {
    auto keyAt = [&](float s, float t) {
        const float fx = float(x - 1) + s, fy = float(y - 1) + t;
        if (!keyOf) return RegionHash(RegionsAtPixelPosition(rig, fx, fy));
        TransformationReply r;
        ReplyAtPixelPosition(rig, fx, fy, &r);
        return keyOf(r);
    };
    const RegionKey ha = keyAt(A[0], A[1]), hb = keyAt(B[0], B[1]);
    auto known = [&](RegionKey k) { return k == keyA || k == keyB; };
    if (!known(ha) || !known(hb)) return false;
    float low = 0.0f, high = 1.0f, mid = 0.5f;
    for (int step = 0; step < kBisectionSteps; ++step) {
        mid = 0.5f * (low + high);
        const RegionKey k = keyAt(A[0] + mid * (B[0] - A[0]), A[1] + mid * (B[1] - A[1]));
        if (!known(k)) return false;
        if (k == ha) low = mid;
        else high = mid;
    }
    // A boundary through an end (a pixel's corner on a cell's edge) leaves
    // that end's side empty.
    *fraction = high == 1.0f ? 1.0f : (low == 0.0f ? 0.0f : mid);
    return true;
}

namespace {

// The colour of pixel (x, y) whose corners' cells (top left, top right,
// bottom left, bottom right) are given.
template <bool InlineWide>
[[gnu::always_inline]] inline void GetAdaptivelySampledColorNew(SamplerRig* rig, int64_t x, int64_t y, int64_t level,
                                                           SuperSamplerReply* rec, MirelYummy* const cells[kCorners],
                                                           ShapesAhead* ahead = nullptr) {
    vort* c = rig->context;
    rec->crossingCode = 0;
    rec->pointSample = 0;
    rec->sampleCount = 0;
    rec->configuration = 0;
    rec->centreValid = false;
    // The pixel before on the row has this one's left corners as its right
    // ones (the colour pass leaves the cells' regions as they are): their
    // keys are taken over.
    const bool follows = rec->corner[TR] == &cells[TL]->reply && rec->corner[BR] == &cells[BL]->reply;
    if (follows) {
        rec->hash[TL] = rec->hash[TR];
        rec->hash[BL] = rec->hash[BR];
    }
    for (int k = 0; k < kCorners; ++k) {
        rec->corner[k] = &cells[k]->reply;
        if (!follows || k == TR || k == BR) rec->hash[k] = RegionHash(*rec->corner[k]);
    }
    const RegionKey* h = rec->hash;
    if (h[TL] != h[TR] || h[BL] != h[BR]) rec->crossingCode |= kCrossingLeftRight;
    if (h[TL] != h[BL] || h[TR] != h[BR]) rec->crossingCode |= kCrossingTopBottom;
    c->stateCrossing = rec->crossingCode != 0;

    switch (level) {
        case kSamplingAdaptive: GetAppropriateDeluxeColor2015<InlineWide>(rig, x, y, rec, ahead); break;
        case kSamplingCheap:
            GetThreeWaySampledColor_core_2(rig, x, y, rec, kTechniqueCheap, 0, 0.5f, 0.5f, rec->colour);
            break;
        case kSamplingFootprint:
            GetThreeWaySampledColor_core_2(rig, x, y, rec, kTechniqueFootprint, 0, 0.5f, 0.5f, rec->colour);
            break;
        case kSamplingAtLevelHint: {
            // The footprint technique with the sampler flag set.
            TransformationReply* used = nullptr;
            float colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            SamplingTechnique2(rig, rec, 1, colour, &used);
            ApplyMelFX(x, y, colour, c, used);
            if (!(colour[3] > 0.0f)) colour[0] = colour[1] = colour[2] = colour[3] = 0.0f;
            std::memcpy(rec->colour, colour, sizeof(colour));
            rec->sampleCount = 1;
            break;
        }
        default: break;
    }
}

// GetAdaptivelySampledColorNew along a run of a row, each colour kept at out,
// with the cells a few pixels on asked of memory early: the first pass left
// the grid beyond the caches.
template <bool InlineWide>
[[gnu::always_inline]] inline void AdaptivelySampledColoursOfRow(SamplerRig* rig, int64_t x0, int64_t x1, int64_t y,
                                                                 int64_t level, SuperSamplerReply* rec, float* out) {
    if (x0 >= x1) return;
    // The corners' cells move on by one cell a pixel; the cells ahead stop
    // at the bottom right one of the pixel past the run.
    MirelYummy* cells[kCorners];
    GetYummyReplyPointersFour(x0 - 1, y - 1, rig->context, cells);
    const MirelYummy* const end = cells[BR] + (x1 - x0);
    ShapesAhead shapes;
    shapes.cells = cells;
    shapes.end = x1;
    for (int64_t x = x0; x < x1; ++x) {
        const MirelYummy* ahead = std::min<const MirelYummy*>(cells[BR] + kCellsAhead, end);
        __builtin_prefetch(&ahead->reply.inputU);
        __builtin_prefetch(&ahead->reply.place);
        GetAdaptivelySampledColorNew<InlineWide>(rig, x, y, level, rec, cells, InlineWide ? &shapes : nullptr);
        if (out) std::memcpy(out + 4 * (x - x0), rec->colour, sizeof(rec->colour));
        for (MirelYummy*& cell : cells) ++cell;
    }
}

#if defined(VORNESK_WIDE_LANES)
// The same steps for a processor with 256-bit lanes, which does them in
// fewer instructions: the same IEEE operations in the same order.
[[gnu::target("avx2")]] void AdaptivelySampledColourWide(SamplerRig* rig, int64_t x, int64_t y, int64_t level,
                                                         SuperSamplerReply* rec) {
    MirelYummy* cells[kCorners];
    GetYummyReplyPointersFour(x - 1, y - 1, rig->context, cells);
    GetAdaptivelySampledColorNew<false>(rig, x, y, level, rec, cells);
}
// The row's run, the sampler's steps in line.
[[gnu::target("avx2")]] void AdaptivelySampledColoursOfRowWide(SamplerRig* rig, int64_t x0, int64_t x1, int64_t y,
                                                               int64_t level, SuperSamplerReply* rec, float* out) {
    AdaptivelySampledColoursOfRow<true>(rig, x0, x1, y, level, rec, out);
}
#endif

[[gnu::noinline]] void AdaptivelySampledColourNarrow(SamplerRig* rig, int64_t x, int64_t y, int64_t level,
                                                     SuperSamplerReply* rec) {
    MirelYummy* cells[kCorners];
    GetYummyReplyPointersFour(x - 1, y - 1, rig->context, cells);
    GetAdaptivelySampledColorNew<false>(rig, x, y, level, rec, cells);
}
[[gnu::noinline]] void AdaptivelySampledColoursOfRowNarrow(SamplerRig* rig, int64_t x0, int64_t x1, int64_t y,
                                                           int64_t level, SuperSamplerReply* rec, float* out) {
    AdaptivelySampledColoursOfRow<false>(rig, x0, x1, y, level, rec, out);
}

}  // namespace

void GetAdaptivelySampledColorChunky(SamplerRig* rig, int64_t x, int64_t y, int64_t level, SuperSamplerReply* rec) {
#if defined(VORNESK_WIDE_LANES)
    if (rig->footprint.wide) return AdaptivelySampledColourWide(rig, x, y, level, rec);
#endif
    AdaptivelySampledColourNarrow(rig, x, y, level, rec);
}

void GetAdaptivelySampledColoursOfRow(SamplerRig* rig, int64_t x0, int64_t x1, int64_t y, int64_t level,
                                      SuperSamplerReply* rec, float* out) {
#if defined(VORNESK_WIDE_LANES)
    if (rig->footprint.wide) return AdaptivelySampledColoursOfRowWide(rig, x0, x1, y, level, rec, out);
#endif
    AdaptivelySampledColoursOfRowNarrow(rig, x0, x1, y, level, rec, out);
}
