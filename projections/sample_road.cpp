#include "projections/sample_road.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "common/angles.h"
#include "common/complex.h"
#include "platform/cpu_features.h"
#include "common/vectors.h"
#include "records/TransformationReply.h"
#include "polyhedra/polyhedron.h"
#include "projections/dispatcher.h"
#include "projections/drawing_3d.h"
#include "projections/caches.h"
#include "projections/florets.h"
#include "projections/hyperbolic.h"
#include "projections/lens_views.h"
#include "projections/panel_layouts.h"
#include "projections/projection_sample.h"
#include "projections/poly_ray_search.h"
#include "projections/secondary_warp.h"
#include "projections/polyhedral_transform.h"
#include "projections/scissor_height.h"
#include "projections/sphere_to_input.h"
#include "projections/twirl.h"
#include "projections/world_map_projections.h"
#include "records/input_modes.h"
#include "records/output_modes.h"
#include "records/vort.h"
#include "records/renderhinttype.h"

void FindTissotHeight(const vort* c, const float point[3], TransformationReply* r, int64_t* lastSpot) {
    constexpr float kTissotRadiusSquared = 0.0225f;  // a chord of 0.15
    // The squared distance to the nearest spot: within 0.0225 inside an
    // indicatrix, beyond it between them, so that the rim can be placed
    // between a sample inside and one outside. The nearest, not the first
    // within reach: where the high rows' indicatrices overlap, the first
    // found would hang on the order the samples came in, and so on the
    // tiling.
    const long n = std::min<long>(c->tissotSpotCount, kMaxTissotSpots);
    float nearest = n > 0 ? 4.0f : kTissotRadiusSquared;
    for (long i = 0; i < n; ++i) {
        const float dx = point[0] - c->tissotSpots[i][0];
        const float dy = point[1] - c->tissotSpots[i][1];
        const float dz = point[2] - c->tissotSpots[i][2];
        const float d2 = dx * dx + dy * dy + dz * dz;
        if (d2 < nearest) {
            nearest = d2;
            if (d2 < kTissotRadiusSquared) *lastSpot = i;
        }
    }
    r->tissotHeight = nearest;
}

namespace {

inline bool InUnit(float v) { return v >= 0.0f && v <= 1.0f; }  // false for NaN

// What a floret on a polyhedral basis hands to the polyhedral transform.
struct FloretHandOn {
    renderhinttype* hints;
    void* caches;
};

void FloretOnPolyhedron(float out[3], uint8_t* miss, const polyhedron* poly, void* handOn, double x, double y) {
    auto* h = static_cast<FloretHandOn*>(handOn);
    DoPolyhedralTransforms(out, poly, h->caches, miss, h->hints, float(x), float(y));
}


// Whether the sample's direction needs no turn, overlay or input-side lookup
// beyond the equirectangular one, so that an output mode may hand its answer
// straight to the input: a map that knows its longitude and latitude, a lens
// its direction.
inline bool RoadIsStraight(const vort* c) {
    return !c->polyhedral && c->renderKind == kRenderKindProjection && c->anamorphKind == kAnamorphNone &&
           c->tumble.turnsNothing && !c->graticuleOn && !c->indicatrixOn && !c->scissorOn;
}
inline bool InputIsStraightEquirect(const vort* c) { return c->inputMode == kInputEquirectangular && RoadIsStraight(c); }

// Which straight road, if any, the context's samples take. The
// equirectangular map and the cube views take theirs onto any input but one
// on a polyhedron, whose ray search is left to the general road.
enum StraightRoad { kStraightNone, kStraightEquirect, kStraightCubeViews, kStraightMollweide, kStraightLens };
inline StraightRoad StraightRoadOf(const vort* c) {
    const long m = c->outputMode;
    if (!RoadIsStraight(c)) return kStraightNone;
    // The Mollweide map (neither the equirectangular map nor a cube view)
    // first: its samples ask most often.
    if (m == kModeMollweide) return c->inputMode == kInputEquirectangular ? kStraightMollweide : kStraightNone;
    if (!InputModeCategory(c->inputMode)) {
        if (m == kModeEquirectangular) return kStraightEquirect;
        if (CubeViewLayoutOf(m)) return kStraightCubeViews;
    }
    if (c->inputMode != kInputEquirectangular) return kStraightNone;
    return m == kModeRectilinear || m == kModeShiftLens ? kStraightLens : kStraightNone;
}

// Runs of samples along a row go through the straight roads this many at a time.
constexpr int64_t kRun = 64;

// The unit output position of pixel position f of a tile at `step` output
// pixels per sample from `origin`, as Float_Pixels_to_Reply finds it.
inline float UnitPosition(float f, float step, float origin, float proportion) {
    const float p = f * step + origin + 0.5f;
    return (p + (p + 1.0f)) * proportion;
}
// Outside when the input position lies beyond 0..1 (or is NaN).
inline void MarkOutsideInput(TransformationReply* r) {
    r->outsideInput = (InUnit(r->inputU) && InUnit(r->inputV)) ? 0 : 1;
}
// The equirectangular input's column of the unit longitude fraction f,
// turned round for a flipped picture; 0 where it is not a number.
// (The steps for several side by side are the same, vectors by reference:
// the runs along a row take them lane by lane.)
template <class T>
[[gnu::always_inline]] inline void EquirectColumnSteps(const T& f, bool flip, T& u) {
    const T x = 1.0f - f;
    u = flip ? 1.0f - x : x;
}
inline float EquirectColumnOf(float f, bool flip) {
    float u;
    EquirectColumnSteps(f, flip, u);
    return std::isnan(u) ? 0.0f : u;
}
// Each reply of a run along a row: the template, answered by answer(i,
// reply), then marked if it fell outside the input. The replies a few
// places on are asked of memory for writing early: a tile's grid of
// replies is larger than the caches, and its lines would otherwise be
// fetched one store at a time.
constexpr int64_t kRepliesAhead = 6;
template <class Answer>
inline void RepliesOfRun(const TransformationReply& base, int64_t n, char* out, size_t stride, Answer answer) {
    for (int64_t i = 0; i < n; ++i) {
        auto* r = reinterpret_cast<TransformationReply*>(out + i * stride);
        // An address past the run's end is only a hint: no pointer is formed to it.
        const uintptr_t ahead = reinterpret_cast<uintptr_t>(out) + uintptr_t(i + kRepliesAhead) * stride;
        for (size_t b = 0; b < sizeof(TransformationReply); b += 64)
            __builtin_prefetch(reinterpret_cast<const void*>(ahead + b), 1);
        *r = base;
        answer(i, r);
        MarkOutsideInput(r);
    }
}
// The same for a run whose samples off the map keep `base` as it is (marked
// outside the input once) and whose samples on it are answered whole,
// their outside mark included, by answer(i, reply).
template <class On, class Answer>
inline void OnMapRepliesOfRun(const TransformationReply& base, int64_t n, char* out, size_t stride, On on,
                              Answer answer) {
    TransformationReply off = base;
    MarkOutsideInput(&off);
    asm volatile("" : "+m"(off));
    for (int64_t i = 0; i < n; ++i) {
        auto* r = reinterpret_cast<TransformationReply*>(out + i * stride);
        const uintptr_t ahead = reinterpret_cast<uintptr_t>(out) + uintptr_t(i + kRepliesAhead) * stride;
        for (size_t b = 0; b < sizeof(TransformationReply); b += 64)
            __builtin_prefetch(reinterpret_cast<const void*>(ahead + b), 1);
        *r = off;
        if (on(i)) answer(i, r);
    }
}

// The colour fields (see TransformationReply.h) of a run's replies, each either
// `off` or `off` answered with input position (u[i], v), input picture -1,
// no region and second region 2, and the outside mark outside[i], where
// on[i] is not 0 (with Answers set; without it, none is answered): the
// other fields keep what the storage held. The lines a reply's fields lie
// on, a few replies on, are asked of memory for writing early.
template <bool Answers>
inline void ColourFieldsOfRun(const TransformationReply& off, int64_t n, char* out, size_t stride,
                              const long long* on, const float* u, float v, const int32_t* outside) {
    for (int64_t i = 0; i < n; ++i) {
        auto* r = reinterpret_cast<TransformationReply*>(out + i * stride);
        const uintptr_t ahead = reinterpret_cast<uintptr_t>(out) + uintptr_t(i + kRepliesAhead) * stride;
        __builtin_prefetch(reinterpret_cast<const void*>(ahead), 1);
        __builtin_prefetch(reinterpret_cast<const void*>(ahead + offsetof(TransformationReply, inputFace)), 1);
        __builtin_prefetch(reinterpret_cast<const void*>(ahead + sizeof(TransformationReply) - 1), 1);
        const bool answered = Answers && on[i] != 0;
        r->inputU = answered ? u[i] : off.inputU;
        r->inputV = answered ? v : off.inputV;
        r->inputFace = answered ? -1 : off.inputFace;
        r->hintFloats[0] = off.hintFloats[0];
        r->hintFloats[1] = off.hintFloats[1];
        r->place = answered ? kPlaceNoRegion : off.place;
        r->inputKind = answered ? 2 : off.inputKind;
        r->outsideInput = answered ? outside[i] : off.outsideInput;
        r->flags = off.flags;
    }
}

// The rectilinear lens (and the shift lens) onto an unturned equirectangular
// input: the lens's direction goes to the input's angles by the input side's
// own arithmetic, without the dispatcher's, the twirl's and the input
// dispatch's bookkeeping; the answer is the general road's, bit for bit. (The
// lens looks forward, z > 0, where skipping the identity turn cannot change
// the sign of a zero x and with it the side of the seam.)
inline void LensAnswerOfAngles(float t, float f, bool flip, TransformationReply* reply) {
    reply->inputU = EquirectColumnOf(f, flip);
    reply->inputV = t;
    reply->inputFace = -1;
    reply->inputKind = 2;
    if (std::isnan(reply->inputV)) reply->inputV = 0.0f;
}
inline void LensAnswer(const float p[3], bool flip, TransformationReply* reply) {
    const EquirectAngles a = EquirectAnglesOf(p);
    LensAnswerOfAngles(a.t, a.f, flip, reply);
}
void LensStraightToEquirect(float u, float v, const vort* c, TransformationReply* reply) {
    float p[3];
    DoGnomonic(p, u, v, c->lensWidth, c->shiftTangent, c->aspect);
    reply->place = kPlaceNoRegion;
    LensAnswer(p, c->flipOn, reply);
}

// The Mollweide map onto an unturned equirectangular input. Each output row
// of the map keeps one latitude, so what the general road works out from it
// (the arcsines, the height's sine, the input row's arccosine) is worked out
// once per row and kept in the hints. The input row is the general road's,
// bit for bit. The input column is the longitude itself: the general road
// makes a direction of it (a sine and a cosine) and takes it back with an
// arctangent, which without a turn gives the same longitude up to a few
// units in the last place (rounding only; at the seam, the other side of
// it; on a row at the pole itself it keeps the road's answer), for about a
// quarter of the whole render's time. Those units can tip the rare
// footprint that sits on one of the sampler's steps (its sample count, its
// level snap) to the next; the colours stay within a level of the general
// road's elsewhere. With longitudeThroughDirection set the road answers as
// the general road does: each step is its own float arithmetic, the
// identity turn included (it decides the sign of a zero x, and so the side
// of the seam).
// OutputPlaneOf's centred plane, inline.
inline double MollweidePlaneX(const vort* c, float u) { return kFourSqrt2 * CentredPlaneX(c, u); }
inline double MollweidePlaneY(const vort* c, float v) { return kFourSqrt2 * CentredPlaneY(c, v); }
// The row of map y, kept in the hints in the place its bits hash to:
// MapLongitudeLatitudeToDirection's latitude step, then the input's.
inline const renderhinttype::MapRow& KeepMollweideRow(renderhinttype* hints, double y) {
    constexpr int n = renderhinttype::kMapRows;
    static_assert(std::has_single_bit(unsigned(n)));
    uint64_t bits;
    std::memcpy(&bits, &y, sizeof bits);
    constexpr int kDropped = 64 - std::countr_zero(unsigned(n));
    renderhinttype::MapRow& kept = hints->mapRows[(bits * 0x9E3779B97F4A7C15ull) >> kDropped];
    if (kept.known && kept.y == y) return kept;
    const MollweideRow row = MollweideRowAt(y);
    const float height = RectangularHeight(static_cast<float>(0.5 - -row.southLatitude / kPiD));
    kept = renderhinttype::MapRow{y, row.k, height, RectangularRadius(height), EquirectColatitude(height), 1};
    return kept;
}
// The map column of longitude lambda and whether lambda lies on the map,
// and the longitude (east negative) of a column, for one sample or several
// side by side (vectors by reference).
template <class T, class Column, class Answer>
[[gnu::always_inline]] inline void MapColumnOfLongitude(const T& lambda, Column& column, Answer& on) {
    column = 0.5 - (lambda + 0.0) / (2.0 * kPiD);
    on = (lambda >= -kPiD) & (lambda <= kPiD);
}
template <class T>
[[gnu::always_inline]] inline void WestOfColumn(const T& column, T& west) {
    west = 2.0f * kPiF * (column - 0.5f);
}
// The longitude of map x on a row of width scale k as the map's column, with
// whether it lies on the map.
inline bool MollweideColumn(double x, float k, float* column) {
    const double lambda = MollweideLongitude(x, MollweideRow{0.0, k});
    double unrounded;
    bool on;
    MapColumnOfLongitude(lambda, unrounded, on);
    *column = static_cast<float>(unrounded);
    return on;
}
// The input position of a column of the kept row, from the column's
// longitude (RectangularOnRow's, east negative) or through its direction.
inline void MollweideAnswer(const vort* c, float column, float height, float radius, float inputV,
                            bool throughDirection, TransformationReply* reply) {
    float west;
    WestOfColumn(column, west);
    // On a row whose directions are all the pole (a radius of 0) the
    // direction keeps no longitude at all, and the road's answer is the
    // arctangent of zeros.
    if (throughDirection || radius == 0.0f) {
        float p[3];
        RectangularOnRow(p, column, height, radius);
        TwirlTransform(&c->tumble, kModeMollweide, p);
        west = Atan2Float(p[0], p[2]);
    }
    reply->inputU = EquirectColumnOf(EquirectLongitudeFraction(west), c->flipOn);
    reply->inputV = inputV;
    reply->inputFace = -1;
    reply->inputKind = 2;
    if (std::isnan(reply->inputV)) reply->inputV = 0.0f;
}
void MollweideStraightToEquirect(float u, float v, const vort* c, renderhinttype* hints, TransformationReply* reply) {
    const double x = MollweidePlaneX(c, u), y = MollweidePlaneY(c, v);
    float column;
    if (!MollweideInBand(x, y)) {
        reply->place = kPlaceNoDirection;
        return;
    }
    const renderhinttype::MapRow& row = KeepMollweideRow(hints, y);
    if (!MollweideColumn(x, row.scale, &column)) {
        reply->place = kPlaceNoDirection;
        return;
    }
    if (reply->place >= -8) reply->place = kPlaceNoRegion;
    MollweideAnswer(c, column, row.height, row.radius, row.inputV,
                    hints->longitudeThroughDirection, reply);
}

// The input position of direction p as the general road's turn and input
// lookup give it, for a sample whose place the caller has set: the identity
// turn (it can change the sign of a zero component, and with it the side of
// an input's seam), then the input mode, an equirectangular one inline.
inline void TurnedInputAnswer(const vort* c, const RoadTaskState& task, float p[3], TransformationReply* reply) {
    TurnPoint(&c->tumble, p);
    if (c->inputMode == kInputEquirectangular) {
        LensAnswer(p, c->flipOn, reply);
        return;
    }
    unsigned char outside = 0;
    TransformSphereToInput(c->inputMode, c->flipOn, p, &reply->inputU, &reply->inputV, &outside, c->inputTable,
                           &reply->inputFace, &reply->inputKind, &reply->sampleAux, c->inputPolyhedron,
                           task.inputHints, c->inputProportion);
    if (outside) reply->place = kPlaceOutsideInput;
    if (std::isnan(reply->inputU)) reply->inputU = 0.0f;
    if (std::isnan(reply->inputV)) reply->inputV = 0.0f;
}

// The equirectangular map onto an unturned input. Each output row keeps one
// latitude, so the height and radius of its directions are worked out once
// per row and kept in the hints, and each column one longitude, whose sine
// and cosine are kept for recent columns; a sample adds the input lookup.
// Every step is the general road's own arithmetic (the dispatcher's map
// position, the turn, the input's mirror and lookup): the answer is that
// road's, bit for bit.
inline double EquirectMapU(const vort* c, float u) { return EquirectangularMapColumn(CentredPlaneX(c, u)); }
inline double EquirectMapV(const vort* c, float v) { return EquirectangularMapRow(c, v); }
inline bool OnEquirectMap(double w) { return w >= 0.0 && w <= 1.0; }  // false for NaN
// The height and radius of map row vv, kept in the hints.
inline void KeepEquirectRow(renderhinttype* hints, double vv) {
    if (hints->rowKnown && hints->rowY == vv) return;
    const float height = RectangularHeight(static_cast<float>(vv));
    hints->rowY = vv;
    hints->rowHeight = height;
    hints->rowRadius = RectangularRadius(height);
    hints->rowKnown = 1;
}
// The direction of map column uu on the kept row: RectangularOnRow, with the
// longitude's sine and cosine kept per column.
inline void EquirectOnKeptRow(renderhinttype* hints, double uu, float p[3]) {
    const float column = 1.0f - static_cast<float>(uu);
    uint32_t bits;
    std::memcpy(&bits, &column, sizeof bits);
    renderhinttype::ColumnAngle& angle =
        hints->columnAngles[((bits * 2654435761u) >> 16) % renderhinttype::kColumnAngles];
    if (angle.key != uint64_t(bits) + 1) {
        float lambda;
        WestOfColumn(column, lambda);
        angle.sine = std::sin(lambda);
        angle.cosine = std::cos(lambda);
        angle.key = uint64_t(bits) + 1;
    }
    p[0] = hints->rowRadius * angle.sine;
    p[1] = hints->rowHeight;
    p[2] = hints->rowRadius * angle.cosine;
}
// The input position of map column uu on the kept row.
inline void EquirectAnswer(const vort* c, const RoadTaskState& task, double uu, float v,
                           TransformationReply* reply) {
    reply->sampleAux = v;
    reply->place = kPlaceNoRegion;
    float p[3];
    EquirectOnKeptRow(task.hints, uu, p);
    if (!IsCubeLayoutInput(c->inputMode)) {
        TurnedInputAnswer(c, task, p, reply);
        return;
    }
    // A cube layout's lookup leaves out the identity turn: it could change
    // only the sign of a zero component, which moves no face position (0.5 +
    // 0.5 (-0) is 0.5) and picks no other face (the lookup compares
    // magnitudes, and signs only of components that are not zero).
    // A flip mirrors the direction east for west before the face lookup.
    if (c->flipOn) p[0] = -p[0];
    float x, y;
    const int F = CubeLayoutPosition(c->inputMode, p, &x, &y);
    reply->inputU = std::isnan(x) ? 0.0f : x;
    reply->inputV = std::isnan(y) ? 0.0f : y;
    reply->inputFace = F;
    reply->inputKind = F + 1;
}
void EquirectStraight(float u, float v, const vort* c, const RoadTaskState& task, TransformationReply* reply) {
    const double uu = EquirectMapU(c, u), vv = EquirectMapV(c, v);
    if (!OnEquirectMap(uu) || !OnEquirectMap(vv)) {
        reply->place = kPlaceNoDirection;
        return;
    }
    KeepEquirectRow(task.hints, vv);
    EquirectAnswer(c, task, uu, v, reply);
}

// The cube views onto an unturned input: the view's direction, the cell as
// the sample's place, then the turn and the input lookup; the general road's
// answer, bit for bit.
void CubeViewsStraight(float u, float v, const vort* c, const RoadTaskState& task, TransformationReply* reply) {
    const OutputPlane plane = OutputPlaneOf(c, u, v);
    float p[3];
    unsigned char miss = 1;
    long slot = -1;
    CubeViewLayoutOf(c->outputMode)(c, &miss, p, &slot, plane.Xb, plane.Yb);
    if (miss) {
        reply->place = kPlaceNoDirection;
        return;
    }
    reply->place = static_cast<int32_t>(slot);
    TurnedInputAnswer(c, task, p, reply);
}

}  // namespace

void PolyhedralNetPoint(const vort* c, float u, float v, float* x, float* y) {
    *x = float(BoxPlaneX(c, u));
    *y = float(BoxPlaneY(c, v));
}

bool HyperbolicTilingNetPoint(const vort* c, const renderhinttype* h, const polyhedron* poly, float u, float v,
                              float* x, float* y) {
    const long m = c->outputMode;
    const bool triangles = ProjectionInvolves_3_9_tiling(m);
    PyramidDescriptor* table =
        BuiltProjectionCache(c->projectionCaches, triangles ? kCacheTagHyperbolic_3_9 : kCacheTagHyperbolic_5_4);
    PyramidDescriptor* outline = nullptr;
    if (ProjectionInvolvesOuterSquare(m)) outline = BuiltProjectionCache(c->projectionCaches, kCacheTagPeirce);
    if (ProjectionInvolvesOuterPentagon(m)) outline = BuiltProjectionCache(c->projectionCaches, kCacheTagDecant);
    if (!table || (ProjectionInvolvesOuterSquare(m) && !outline)) return false;
    const float* b = poly->net.boundsBox;
    const NetBox box{b[0], b[1], b[2], b[3]};
    return triangles ? calc_skewed_coordinates_for_Hyperbolic_3_9(box, x, y, &h->hyper, &c->hyperbolicFraming, table,
                                                                  outline, m, 1.0, u, v)
                     : calc_skewed_coordinates_for_Hyperbolic_5_4(box, x, y, &h->hyper, &c->hyperbolicFraming, table,
                                                                  outline, m, 1.0, u, v);
}

void finesseRegions(long& group, renderhinttype* hints, vort* context, long& fragment, TransformationReply*& reply) {
    reply->faceTag = -1;
    reply->regionFace = -1;
    reply->regionFragment = -1;
    const polyhedron* poly = context->outputPolyhedron;
    if (!poly || hints->onTab || hints->hitFace < 0 || hints->hitFace >= poly->netFaceCount) return;
    // Every net face is its own tag; its record holds the fragment, and its
    // 3D face the class and group.
    const int64_t tag = hints->hitFace;
    const PolyNetFace& face = poly->netFace[tag];
    reply->faceTag = int32_t(tag);
    reply->regionFace = int32_t(tag);
    if (poly->hasFragments || poly->fragmentCount > 0) {
        fragment = face.fragment;
        reply->regionFragment = int32_t(face.fragment);
        reply->place = face.fragment;
    } else {
        fragment = long(tag);
        reply->place = int32_t(tag);
    }
    if (poly->numberByRegion == 1) reply->place = int32_t(hints->regionNumber);
    if (poly->numberByClass && face.face3D >= 0 && face.face3D < poly->faceCount3D)
        reply->place = poly->face3D[face.face3D].optionShort[0];
    if (poly->numberByGroup) {
        group = face.fragment;
        reply->place = poly->groupNumber[std::clamp<long>(group, 0, kGroupNumberEntries - 1)] + 1;
    }
    // Numbering by net piece needs the origami tables, which this build has not.
    if (poly->numberByPiece) reply->place = -1;
    if (poly->numberByFragment) reply->place = int32_t(fragment);
}

void SqueezeTowardsCentre(float p[3]) {
    const float x = p[0] * 0.5f, y = p[1] * 0.5f, z = (p[2] + 1.0f) * 0.5f;
    const float m = std::sqrt(x * x + y * y + z * z);
    if (!(m > 0.0f)) {
        p[0] = 0.0f;
        p[1] = 0.0f;
        p[2] = 1.0f;
        return;
    }
    p[0] = x / m;
    p[1] = y / m;
    p[2] = z / m;
}

void transformForSampling(unsigned char transform, renderhinttype* hints, float* point,
                          vort*& context, long region, unsigned char& outside,
                          TransformationReply*& reply, RoadTaskState& task, unsigned char twirl) {
    vort* c = context;
    TransformationReply* r = reply;
    if (transform || c->graticuleOn) {
        if (c->anamorphKind == 1) SqueezeTowardsCentre(point);
        if (twirl) TwirlTransform(&c->tumble, c->outputMode, point);
        if (c->anamorphKind == 2) SqueezeTowardsCentre(point);
        if (transform) {
            const bool faceFound = c->polyhedral && hints->faceFound;
            if (region == -1 && !c->polyhedral) {
                if (r->place >= -8) r->place = kPlaceNoRegion;
                if (hints->placeOverride != -1) r->place = static_cast<int32_t>(hints->placeOverride);
            } else if (c->polyhedral) {
                if (faceFound && !c->facesOn && !c->edgesOn && hints->placeOverride != -1)
                    r->place = static_cast<int32_t>(hints->placeOverride);
            } else if (hints->placeOverride != -1) {
                r->place = static_cast<int32_t>(hints->placeOverride);
            }
            TransformSphereToInput(c->inputMode, c->flipOn, point, &r->inputU, &r->inputV, &outside,
                                   c->inputTable, &r->inputFace, &r->inputKind, &r->sampleAux,
                                   c->inputPolyhedron, task.inputHints, c->inputProportion);
            if (outside) {
                const polyhedron* poly = c->outputPolyhedron;
                if (c->polyhedral && poly && poly->outsideKeepsPlace && r->place >= 0)
                    r->place = kPlaceOutsideInput - r->place;
                else
                    r->place = kPlaceOutsideInput;
            }
        }
    }
    if (c->graticuleOn) {
        // Clamped so that an overshoot past a pole stays at that pole.
        const float y = std::clamp(point[1], -1.0f, 1.0f);
        const float gy = AcosFloat(y) * 0.31830987f;
        r->graticuleY = std::isnan(gy) ? 0.0f : gy;
        float gx = (Atan2Float(point[0], point[2]) + 3.1415927f) * (-0.15915494f) + 1.0f;
        if (c->flipOn) gx = 1.0f - gx;
        r->graticuleX = gx;
    }
    if (c->indicatrixOn && (transform || c->graticuleOn)) {
        FindTissotHeight(c, point, r, task.lastTissotSpot);
    }
    if (c->scissorOn && (transform || c->graticuleOn))
        FindScissorHeight(c, r, hints->scissorInputs[0], hints->scissorInputs[1], hints->scissorInputs[2]);
    if (std::isnan(r->inputU)) r->inputU = 0.0f;
    if (std::isnan(r->inputV)) r->inputV = 0.0f;
}

namespace {

// The road through a sphere direction: every sample but the straight ones.
// Out of line, so that a straight sample does not set up its frame.
[[gnu::noinline]] void RoadThroughADirection(float u, float v, vort* context, TransformationReply* reply,
                                             RoadTaskState task) {
    // A defined direction for producers that write none.
    float point[3] = {0.0f, 0.0f, 1.0f};
    unsigned char miss = 0, outside = 0;
    long region = -1;
    fcomplex planePoint{0.0, 0.0};
    renderhinttype* hints = task.hints;
    SetReplyRoadDefaults(reply);
    hints->placeOverride = -1;

    if (context->renderKind == kRenderKindDrawing3D) {
        // The globes: the drawing method marches the framed point's ray.
        // The brick globe's panels reach the input only for the overlays.
        const float X = float(context->inverseScale) * ((u - 0.5f) - float(context->planeCentreX));
        const float Y = float(context->inverseScale) * (v - 0.5f) * context->aspect;
        Do_DrawingMethod3D(&miss, context, reply, point, X, Y);
        const long m = context->outputMode;
        if ((m >= kModeVoxelGlobe && m <= kModeFerguson) ||
            (m == kModeBrickPreview && (context->graticuleOn || context->indicatrixOn))) {
            hints->placeOverride = reply->place;
            transformForSampling(1, hints, point, context, -1, outside, reply, task, 0);
        }
        return;
    }

    hints->onTab = 0;
    if (!context->polyhedral) {
        handle_non_poly_projections(hints, point, context, region, miss, planePoint, reply, u, v);
    } else if (context->renderKind == kRenderKindProjection) {
        const polyhedron* poly = context->outputPolyhedron;
        float x = 0.0f, y = 0.0f;
        // A hyperbolic tiling's point outside its outer shape misses.
        bool onNet = true;
        if (poly && ProjectionInvolvesHyperbolicTiling(context->outputMode))
            onNet = HyperbolicTilingNetPoint(context, hints, poly, u, v, &x, &y);
        else
            PolyhedralNetPoint(context, u, v, &x, &y);
        hints->faceFound = 0;
        miss = 1;
        if (!onNet) {
            point[0] = 1.0f, point[1] = 0.0f, point[2] = 0.0f;
            reply->netPosition[0] = reply->netPosition[1] = 0.0f;
        } else if (poly && poly->floretFlag) {
            FloretHandOn handOn{hints, context->projectionCaches};
            double d[3] = {0.0, 0.0, 1.0};
            uint8_t m = 1;
            CopsInTroubleCore(&m, d, context->projectionCaches, uint64_t(poly->floretWord), &context->floretBasis, poly,
                              hints, &handOn, x, y, FloretOnPolyhedron);
            for (int k = 0; k < 3; ++k) point[k] = float(d[k]);
            miss = m;
            // The basis net's glue tabs are no part of the floret.
            hints->onTab = 0;
        } else if (poly) {
            DoPolyhedralTransforms(point, poly, context->projectionCaches, &miss, hints, x, y);
            MaybeSecondaryWarp(point, poly, &miss, hints, BuiltProjectionCache(context->projectionCaches, kCacheTagPeirce),
                               u, context->aspect * v);
            reply->netPosition[0] = float(hints->netPosition[0]);
            reply->netPosition[1] = float(hints->netPosition[1]);
        }
    }
    if (context->renderKind == kRenderKindEquiRay) {
        // The equirectangular direction (its longitude growing with u, unlike
        // the equirectangular output mode's), turned by the rows of the frame.
        float e[3];
        RectangularToSpherical(e, u, v);
        const float(*R)[3] = context->equiRotation;
        for (int j = 0; j < 3; ++j) point[j] = e[0] * R[0][j] + e[1] * R[1][j] + e[2] * R[2][j];
        // Whether the ray meets the output polyhedron is the ray search's
        // answer; without a polyhedron it meets nothing.
        hints->faceFound = 0;
        miss = 1;
        if (const polyhedron* poly = context->outputPolyhedron) {
            const double ray[3] = {point[0], point[1], point[2]};
            IntersectRayWithPoly_core(ray, poly, &miss, hints, nullptr);
        }
    }

    if (miss) {
        // A gore strip's glue tab keeps the place its producer wrote.
        const bool goreTab = !context->polyhedral && hints->onTab && reply->place >= kPlaceGlueTabBase;
        if (!goreTab) reply->place = kPlaceNoDirection;
        if (context->polyhedral && hints->onTab) {
            reply->place = kPlaceGlueTabBase + static_cast<int32_t>(std::max<int64_t>(hints->hitTabFragment, 0));
            reply->regionFace = -1;
            reply->regionFragment = int32_t(hints->hitTabFragment);
            // Which tab: its face and the face it is glued under, so that
            // two tabs meeting at a corner can be told apart.
            reply->faceTag = int32_t(hints->tabOwner * kMax3DFaces + hints->tabGlue + 1);
        }
        return;
    }

    unsigned char transform = 1;
    const bool faceFound = context->polyhedral && hints->faceFound;
    if (faceFound) {
        long group = -1, fragment = -1;
        finesseRegions(group, hints, context, fragment, reply);
    }
    if (faceFound && context->facesOn)
        transform = (context->indicatrixOn || context->scissorOn) ? 1 : 0;

    if (faceFound) {
        if (reply->place >= 0 && !context->facesOn && !context->edgesOn) reply->place = kPlaceNoRegion;
    } else if (reply->place >= -8) {
        reply->place = kPlaceNoRegion;
    }
    if (region != -1) reply->place = static_cast<int32_t>(region);

    transformForSampling(transform, hints, point, context, region, outside, reply, task, 1);
}

}  // namespace

bool RoadTakesLongitudeShortcut(const vort* context) {
    return context->outputMode == kModeMollweide && InputIsStraightEquirect(context);
}

void CrazyDoSolarRect(float u, float v, vort* context, TransformationReply* reply, RoadTaskState task) {
    const StraightRoad road = StraightRoadOf(context);
    if (road == kStraightNone) {
        RoadThroughADirection(u, v, context, reply, task);
        return;
    }
    SetReplyRoadDefaults(reply);
    task.hints->placeOverride = -1;
    task.hints->onTab = 0;
    if (road == kStraightEquirect) EquirectStraight(u, v, context, task, reply);
    else if (road == kStraightCubeViews) CubeViewsStraight(u, v, context, task, reply);
    else if (road == kStraightMollweide) MollweideStraightToEquirect(u, v, context, task.hints, reply);
    else LensStraightToEquirect(u, v, context, reply);
}

void UfxUfyToReply(float u, float v, vort* context, TransformationReply* reply, RoadTaskState task) {
    CrazyDoSolarRect(u, v, context, reply, task);
}

namespace {

// The straight roads along a run of samples of one output row, each reply
// started from `base` (a reply of no direction): what is fixed along the row
// (its map y, band and latitudes, the lens's height) is found once, then
// each stage goes over the whole run, the samples independent of one
// another. The answers are those of the roads sample by sample.
// Lanes of the Mollweide run's stages, side by side (the compiler's vector
// types, each lane the scalar steps): two doubles and four floats at a time,
// or, on a processor with 256-bit lanes, four and eight. The vectors pass
// between functions by reference only: a 256-bit one passed by value would
// take another calling convention in the functions built for 128 bits.
template <class V, class T>
inline void LoadLanes(V* v, const T* p) {
    std::memcpy(v, p, sizeof *v);
}
template <class V, class T>
inline void StoreLanes(T* p, const V& v) {
    std::memcpy(p, &v, sizeof v);
}
// The lanes of one width, Bytes to a vector of doubles or of floats.
template <int Bytes>
struct RunLanes {
    typedef double Doubles __attribute__((vector_size(Bytes)));
    typedef long long DoubleMask __attribute__((vector_size(Bytes)));
    typedef float FloatsOfDoubles __attribute__((vector_size(Bytes / 2)));
    typedef float Floats __attribute__((vector_size(Bytes)));
    typedef int32_t FloatMask __attribute__((vector_size(Bytes)));
};
using NarrowRunLanes = RunLanes<16>;
#if defined(VORNESK_WIDE_LANES)
using WideRunLanes = RunLanes<32>;
#endif
template <class L>
[[gnu::always_inline]] inline void MollweideRun(const vort* c, renderhinttype* hints, const TransformationReply& base,
                                               float v, const float* u, int64_t n, char* out, size_t stride,
                                               RunFields fields) {
    using D = typename L::Doubles;
    using M = typename L::DoubleMask;
    using F = typename L::Floats;
    using FM = typename L::FloatMask;
    constexpr int64_t kD = sizeof(D) / sizeof(double), kF = sizeof(F) / sizeof(float);
    const double y = MollweidePlaneY(c, v);
    // Whole groups of lanes; those past the run repeat its last sample.
    static_assert(kRun % kF == 0);
    const int64_t lanes = (n + kF - 1) & ~(kF - 1);
    alignas(32) double x[kRun];
    alignas(32) long long on[kRun];  // all ones where the sample lies on the map
    alignas(32) float column[kRun];
    for (int64_t i = 0; i < n; ++i) x[i] = MollweidePlaneX(c, u[i]);
    for (int64_t i = n; i < lanes; ++i) x[i] = x[n - 1];
    // MollweideInBand, side by side.
    using namespace mollweide;
    M anyLane{};
    if (!(std::fabs(y) <= kSqrt2)) {
        for (int64_t i = 0; i < lanes; ++i) on[i] = 0;
    } else {
        // The root's test only on the rows that need it.
        auto band = [&](auto needsRoot) {
            for (int64_t i = 0; i < lanes; i += kD) {
                D xs, a;
                LoadLanes(&xs, x + i);
                MollweideBandTerm(xs, y, a);
                M in = (xs <= kTwoSqrt2) & (xs >= -kTwoSqrt2) & (a >= 0.0);
                if constexpr (decltype(needsRoot)::value) {
                    M within;
                    MollweideRootWithin(a, y, within);
                    in &= within;
                }
                StoreLanes(on + i, in);
                anyLane |= in;
            }
        };
        if (MollweideRowNeedsRoot(y)) band(std::true_type{});
        else band(std::false_type{});
    }
    long long anyBits = 0;
    for (int64_t l = 0; l < kD; ++l) anyBits |= anyLane[l];
    const bool any = anyBits != 0;
    auto onMap = [&](int64_t i) { return on[i] != 0; };
    const bool colourOnly = fields == RunFields::kColour;
    if (!any) {
        if (colourOnly) {
            TransformationReply off = base;
            MarkOutsideInput(&off);
            ColourFieldsOfRun<false>(off, n, out, stride, nullptr, nullptr, 0.0f, nullptr);
            return;
        }
        OnMapRepliesOfRun(base, n, out, stride, onMap, [](int64_t, TransformationReply*) {});
        return;
    }
    // Every sample's column, in or out of the band (MollweideColumn, side
    // by side).
    const renderhinttype::MapRow row = KeepMollweideRow(hints, y);
    const double k = row.scale;
    const D offRow = D{} - kPi;  // -pi in every lane
    for (int64_t i = 0; i < lanes; i += kD) {
        D xs;
        LoadLanes(&xs, x + i);
        D lambda = offRow;
        if (row.scale > 0.0f) MollweideLongitudeOnRow(xs, k, lambda);
        D unrounded;
        M was, onMap;
        MapColumnOfLongitude(lambda, unrounded, onMap);
        StoreLanes(column + i, __builtin_convertvector(unrounded, typename L::FloatsOfDoubles));
        LoadLanes(&was, on + i);
        StoreLanes(on + i, was & onMap);
    }
    if (hints->longitudeThroughDirection || row.radius == 0.0f) {
        RepliesOfRun(base, n, out, stride, [&](int64_t i, TransformationReply* r) {
            if (!on[i]) return;
            r->place = kPlaceNoRegion;
            MollweideAnswer(c, column[i], row.height, row.radius, row.inputV, hints->longitudeThroughDirection, r);
        });
        return;
    }
    // MollweideAnswer from the longitude (EquirectLongitudeFraction, then
    // EquirectColumnOf), and whether it falls outside the input, side by
    // side; the row's input row is the same for all.
    alignas(32) float inputU[kRun];
    alignas(32) int32_t outside[kRun];
    const float inputV = std::isnan(row.inputV) ? 0.0f : row.inputV;
    const FM rowInside = FM{} - (InUnit(inputV) ? 1 : 0);  // all ones, or none
    for (int64_t i = 0; i < lanes; i += kF) {
        F columns;
        LoadLanes(&columns, column + i);
        F west, fraction, col;
        WestOfColumn(columns, west);
        EquirectLongitudeFractionOf(west, fraction);
        EquirectColumnSteps(fraction, c->flipOn, col);
        col = reinterpret_cast<F>(reinterpret_cast<FM>(col) & (col == col));  // NaN to 0
        StoreLanes(inputU + i, col);
        StoreLanes(outside + i, ((col >= 0.0f) & (col <= 1.0f) & rowInside) + 1);
    }
    if (colourOnly) {
        TransformationReply off = base;
        MarkOutsideInput(&off);
        ColourFieldsOfRun<true>(off, n, out, stride, on, inputU, inputV, outside);
        return;
    }
    OnMapRepliesOfRun(base, n, out, stride, onMap, [&](int64_t i, TransformationReply* r) {
        r->inputU = inputU[i];
        r->inputV = inputV;
        r->inputFace = -1;
        r->place = kPlaceNoRegion;
        r->inputKind = 2;
        r->outsideInput = outside[i];
    });
}
void MollweideRowToEquirect(const vort* c, renderhinttype* hints, const TransformationReply& base, float v,
                            const float* u, int64_t n, char* out, size_t stride, RunFields fields) {
    MollweideRun<NarrowRunLanes>(c, hints, base, v, u, n, out, stride, fields);
}
#if defined(VORNESK_WIDE_LANES)
// The same steps, four doubles and eight floats at a time: the same IEEE
// operations in the same order.
[[gnu::target("avx2")]] void MollweideRowToEquirectWide(const vort* c, renderhinttype* hints,
                                                        const TransformationReply& base, float v, const float* u,
                                                        int64_t n, char* out, size_t stride, RunFields fields) {
    MollweideRun<WideRunLanes>(c, hints, base, v, u, n, out, stride, fields);
}
#endif
// TurnPoint for each direction of a run.
void TurnAlong(const tumbletype* t, float* x, float* y, float* z, int64_t n) {
    for (int64_t i = 0; i < n; ++i) {
        const float a = x[i], b = y[i], d = z[i];
        x[i] = a * t->combined[0][0] + b * t->combined[1][0] + d * t->combined[2][0];
        y[i] = a * t->combined[0][1] + b * t->combined[1][1] + d * t->combined[2][1];
        z[i] = a * t->combined[0][2] + b * t->combined[1][2] + d * t->combined[2][2];
    }
}
// The equirectangular map onto an input drawn about the view's axis: the
// run's turned directions first, then their inputs several at a time.
void EquirectRowOntoAxisInput(const vort* c, const RoadTaskState& task, const TransformationReply& base, float v,
                              const float* u, int64_t n, char* out, size_t stride, bool row) {
    static_assert(kRun <= kAxisInputRun);
    float x[kRun], y[kRun], z[kRun];
    bool on[kRun];
    for (int64_t i = 0; i < n; ++i) {
        const double uu = EquirectMapU(c, u[i]);
        on[i] = row && OnEquirectMap(uu);
        float p[3] = {0.0f, 0.0f, 1.0f};
        if (on[i]) EquirectOnKeptRow(task.hints, uu, p);
        x[i] = p[0], y[i] = p[1], z[i] = p[2];
    }
    TurnAlong(&c->tumble, x, y, z, n);
    AxisInputAnswer answers[kRun];
    AxisInputAlong(c->inputMode, c->flipOn, x, y, z, n, c->inputProportion, answers);
    RepliesOfRun(base, n, out, stride, [&](int64_t i, TransformationReply* r) {
        if (!on[i]) {
            r->place = kPlaceNoDirection;
            return;
        }
        // EquirectAnswer's and TurnedInputAnswer's steps.
        const AxisInputAnswer& a = answers[i];
        r->sampleAux = v;
        r->place = a.outside ? kPlaceOutsideInput : kPlaceNoRegion;
        r->inputU = std::isnan(a.u) ? 0.0f : a.u;
        r->inputV = std::isnan(a.v) ? 0.0f : a.v;
        r->inputFace = a.face;
        r->inputKind = a.kind;
    });
}
void EquirectRow(const vort* c, const RoadTaskState& task, const TransformationReply& base, float v,
                 const float* u, int64_t n, char* out, size_t stride) {
    const double vv = EquirectMapV(c, v);
    const bool row = OnEquirectMap(vv);
    if (row) KeepEquirectRow(task.hints, vv);
    if (InputTakesAxisAngle(c->inputMode)) return EquirectRowOntoAxisInput(c, task, base, v, u, n, out, stride, row);
    RepliesOfRun(base, n, out, stride, [&](int64_t i, TransformationReply* r) {
        const double uu = EquirectMapU(c, u[i]);
        if (row && OnEquirectMap(uu)) EquirectAnswer(c, task, uu, v, r);
        else r->place = kPlaceNoDirection;
    });
}
// The input's angles of each direction of a run, then the replies of
// LensAnswer from them.
template <class Place>
void EquirectRepliesOfRun(const vort* c, const TransformationReply& base, const float* x, const float* y,
                          const float* z, int64_t n, char* out, size_t stride, Place place) {
    float t[kRun], f[kRun];
    EquirectAnglesAlong(x, y, z, n, t, f);
    // LensAnswerOfAngles's input positions, side by side: the unit longitude
    // becomes the column.
    const bool flip = c->flipOn;
    for (int64_t i = 0; i < n; ++i) {
        f[i] = EquirectColumnOf(f[i], flip);
        t[i] = std::isnan(t[i]) ? 0.0f : t[i];
    }
    RepliesOfRun(base, n, out, stride, [&](int64_t i, TransformationReply* r) {
        if (!place(i, r)) return;
        r->inputU = f[i];
        r->inputV = t[i];
        r->inputFace = -1;
        r->inputKind = 2;
    });
}
void CubeViewsRow(const vort* c, const RoadTaskState& task, const TransformationReply& base, float v,
                  const float* u, int64_t n, char* out, size_t stride) {
    static_assert(kRun <= kCubeViewsRun);
    // OutputPlaneOf's box plane.
    double X[kRun];
    for (int64_t i = 0; i < n; ++i) X[i] = BoxPlaneX(c, u[i]);
    const double Y = BoxPlaneY(c, v);
    float x[kRun], y[kRun], z[kRun];
    long slot[kRun];
    CubeViewsAlongRow(c, X, Y, n, CubeViewFaces(c->outputMode), x, y, z, slot);
    auto place = [&](int64_t i, TransformationReply* r) {
        r->place = slot[i] < 0 ? kPlaceNoDirection : static_cast<int32_t>(slot[i]);
        return slot[i] >= 0;
    };
    if (c->inputMode != kInputEquirectangular) {
        RepliesOfRun(base, n, out, stride, [&](int64_t i, TransformationReply* r) {
            if (!place(i, r)) return;
            float p[3] = {x[i], y[i], z[i]};
            TurnedInputAnswer(c, task, p, r);
        });
        return;
    }
    TurnAlong(&c->tumble, x, y, z, n);
    EquirectRepliesOfRun(c, base, x, y, z, n, out, stride, place);
}
void LensRowToEquirect(const vort* c, const TransformationReply& base, float v, const float* u, int64_t n,
                       char* out, size_t stride) {
    const GnomonicRow row = GnomonicRowAt(v, c->lensWidth, c->shiftTangent, c->aspect);
    float x[kRun], y[kRun], z[kRun];
    GnomonicAlongRow(u, n, row, x, y, z);
    EquirectRepliesOfRun(c, base, x, y, z, n, out, stride, [](int64_t, TransformationReply* r) {
        r->place = kPlaceNoRegion;
        return true;
    });
}

}  // namespace

void Float_Pixels_to_Replies_Along_Row(long step, long originX, long originY, const float* proportions,
                                       vort* context, RoadTaskState task, int64_t x0, int64_t count, float dx,
                                       float shift, float fy, TransformationReply* first, size_t stride,
                                       RunFields fields) {
    char* out = reinterpret_cast<char*>(first);
    const StraightRoad road = StraightRoadOf(context);
    if (road == kStraightNone) {
        for (int64_t i = 0; i < count; ++i)
            Float_Pixels_to_Reply(step, originX, originY, proportions, context,
                                  reinterpret_cast<TransformationReply*>(out + i * stride), task,
                                  static_cast<float>(x0 + i) + dx + shift, fy);
        return;
    }
    const float s = static_cast<float>(step), ox = static_cast<float>(originX), across = proportions[0];
    const float v = UnitPosition(fy, s, static_cast<float>(originY), proportions[1]);
    TransformationReply base = context->replyTemplate;
    SetReplyRoadDefaults(&base);
    // Kept in memory, so that each reply is a copy of it: built field by
    // field for each reply, it would be read back before its stores land.
    asm volatile("" : "+m"(base));
    task.hints->placeOverride = -1;
    task.hints->onTab = 0;
    auto* mollweideRow = MollweideRowToEquirect;
#if defined(VORNESK_WIDE_LANES)
    if (road == kStraightMollweide && !task.narrowLanes && ProcessorHasWideLanes()) mollweideRow = MollweideRowToEquirectWide;
#endif
    float u[kRun];
    for (int64_t start = 0; start < count; start += kRun) {
        const int64_t n = std::min(kRun, count - start);
        // The run's columns as 32-bit integers where they fit, which convert
        // to the same floats side by side.
        const int64_t first = x0 + start;
        if (first >= INT32_MIN && first <= INT32_MAX - kRun) {
            const int32_t f = static_cast<int32_t>(first);
            for (int32_t i = 0; i < int32_t(n); ++i)
                u[i] = UnitPosition(static_cast<float>(f + i) + dx + shift, s, ox, across);
        } else {
            for (int64_t i = 0; i < n; ++i)
                u[i] = UnitPosition(static_cast<float>(first + i) + dx + shift, s, ox, across);
        }
        if (road == kStraightEquirect)
            EquirectRow(context, task, base, v, u, n, out + start * stride, stride);
        else if (road == kStraightCubeViews)
            CubeViewsRow(context, task, base, v, u, n, out + start * stride, stride);
        else if (road == kStraightMollweide)
            mollweideRow(context, task.hints, base, v, u, n, out + start * stride, stride, fields);
        else
            LensRowToEquirect(context, base, v, u, n, out + start * stride, stride);
    }
}

bool RoadTakesRunsAlongRows(const vort* context) {
    const StraightRoad road = StraightRoadOf(context);
    return road != kStraightNone;
}

void Float_Pixels_to_Reply(long step, long originX, long originY, const float* proportions,
                           vort* context, TransformationReply* reply, RoadTaskState task, float fx,
                           float fy) {
    const float s = static_cast<float>(step);
    const float u = UnitPosition(fx, s, static_cast<float>(originX), proportions[0]);
    const float v = UnitPosition(fy, s, static_cast<float>(originY), proportions[1]);
    *reply = context->replyTemplate;
    CrazyDoSolarRect(u, v, context, reply, task);
    MarkOutsideInput(reply);
}

ReplyRegions Float_Pixels_to_Regions(long step, long originX, long originY, const float* proportions,
                                     vort* context, RoadTaskState task, float fx, float fy) {
    TransformationReply r;
    if (StraightRoadOf(context) != kStraightMollweide) {
        Float_Pixels_to_Reply(step, originX, originY, proportions, context, &r, task, fx, fy);
        return {r.place, r.inputKind, r.outsideInput};
    }
    const float s = static_cast<float>(step);
    const float u = UnitPosition(fx, s, static_cast<float>(originX), proportions[0]);
    const float v = UnitPosition(fy, s, static_cast<float>(originY), proportions[1]);
    // The fields the Mollweide road and the outside mark read, as the
    // template and the road's defaults leave them; the road answers the rest.
    r.inputU = -1.0f;
    r.inputV = -1.0f;
    r.place = kPlaceNoDirection;
    r.inputKind = context->replyTemplate.inputKind;
    task.hints->placeOverride = -1;
    task.hints->onTab = 0;
    MollweideStraightToEquirect(u, v, context, task.hints, &r);
    MarkOutsideInput(&r);
    return {r.place, r.inputKind, r.outsideInput};
}
