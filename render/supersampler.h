// The colour of one output pixel from the replies at its four corners. A
// pixel inside one piece of the output gets one filtered sample whose
// footprint comes from its neighbours; a pixel cut by one straight boundary
// gets two samples mixed by the area on each side (the boundary found by
// bisection); any other pixel is supersampled by a loop of fresh replies, 41
// along one axis or 7 x 7. The preview's fixed sampling levels take simpler
// roads through the same code.
#pragma once

#include <algorithm>
#include <cmath>

#include <cstdint>

#include "projections/sample_road.h"
#include "records/TransformationReply.h"
#include "records/pyramid_descriptor.h"
#include "records/vort.h"
#include "render/aniso_sampling.h"
#include "render/reply_grid.h"

struct PerTaskStuffType;

// Sampling levels.
enum : int64_t {
    kSamplingCheap = 1,      // one texel
    kSamplingFootprint = 2,  // one anisotropic sample
    kSamplingAdaptive = 3,   // the adaptive road
    kSamplingAtLevelHint = 5,
};

// Crossing codes: which corners of the pixel square differ.
enum : int64_t {
    kCrossingNone = 0,
    kCrossingLeftRight = 1,
    kCrossingTopBottom = 2,
    kCrossingBoth = 3,
};

struct SubSampleLoop {
    int64_t xFrom, xTo, yFrom, yTo;
    float xStep, yStep;
};
struct LoopingParameters {
    SubSampleLoop loops[4];
};
void init_LoopingParameters(LoopingParameters* loops);

constexpr int kPDCacheSlots = 4;
struct PDcache {
    RegionKey key[kPDCacheSlots];
    bool used[kPDCacheSlots];
    float pd[kPDCacheSlots][4];
};

// The working record of one pixel, reused from pixel to pixel.
struct SuperSamplerReply {
    int64_t crossingCode;
    int64_t pointSample;   // non-zero: technique 2 takes a point sample
    int64_t sampleCount;
    int64_t configuration; // 0..7
    float boundary[4];     // crossings along the top, bottom, left, right edges
    RegionKey hash[4];     // corners: top left, top right, bottom left, bottom right
    TransformationReply* corner[4];  // the corners' cells in the task's grid
    TransformationReply centre;      // the reply at the pixel's centre, when asked for afresh
    // The reply at the pixel's centre, when valid: centre, or its place in
    // the rig's run of centre replies.
    TransformationReply* centreReply;
    bool centreValid;
    int64_t loopNumber;
    float colour[4];
    // What the edge overlay found: its pattern's case number and the
    // pixel's face with its fragment (-1 none).
    int64_t edgePattern;
    int64_t face, faceSecond;
};

// Records a face of the net (with its fragment) as the pixel's; a glue
// tab's region or no face (negative) is not one.
inline void find_a_face(SuperSamplerReply* rec, int64_t face, int64_t fragment) {
    if (face >= 0 && face < kPlaceGlueTabBase) rec->face = face, rec->faceSecond = fragment;
}

// What the samplers of one task share: its context, its hints, the loops,
// the proportions that turn a pixel position into a unit output position,
// and the sharpening threshold handed to every sampler.
struct SamplerRig {
    vort* context;
    PerTaskStuffType* task;
    const LoopingParameters* loops;
    float proportions[2];
    float threshold;
    PDcache pdCache;
    // The anisotropic sampler prepared for the pyramid it read last (none
    // yet: a null pyramid) and the threshold.
    FootprintSampler footprint;
    // The least region drawn without the input beyond the fixed codes.
    int32_t artificialFrom;
    RoadTaskState road;  // the task's records the road reads, made once
    bool roadTakesRuns;  // the road answers runs of samples along a row (and the rig has a task)
    RunFields runFields;  // what the replies of those runs must hold
    // The centre replies of a run of pixels x0 .. x0 + count - 1 of row y,
    // asked of the road at once where it answers runs.
    struct CentreRun {
        static constexpr int64_t kLength = 64;
        int64_t y, x0, count;
        TransformationReply replies[kLength];
    } centres;
};
void InitSamplerRig(SamplerRig* rig, vort* context, PerTaskStuffType* task, const LoopingParameters* loops,
                    float threshold);

// True (and the reply's flag bit 0 set, else cleared) when the reply takes
// a region colour instead of an input sample.
bool IsNonSampleableRegion(TransformationReply* reply, const vort* context);

// The road places pixel position p at s p + 1/2 full-size pixels plus the
// preview offset, its half pixel counted at full size. The reply of a pixel
// belongs at its far corner, s (p + 1) - 1/2, at every scale s: p moves by
// this, 1 - 1/s (nothing at full size).
inline float PixelPositionShift(const vort* c) { return c->scale > 1 ? 1.0f - 1.0f / float(c->scale) : 0.0f; }

// The reply at pixel position (fx, fy) through the projection road.
void ReplyAtPixelPosition(SamplerRig* rig, float fx, float fy, TransformationReply* reply);
// Its regions and outside mark alone.
ReplyRegions RegionsAtPixelPosition(SamplerRig* rig, float fx, float fy);

// The colour pass's entry: the colour of pixel (x, y) into rec->colour.
void GetAdaptivelySampledColorChunky(SamplerRig* rig, int64_t x, int64_t y, int64_t level, SuperSamplerReply* rec);
// The same for pixels x0 .. x1 - 1 of row y in turn, the colour of pixel x
// also at out + 4 (x - x0) (null: none), the grid's cells this many pixels
// on asked of memory early.
constexpr int64_t kCellsAhead = 6;
void GetAdaptivelySampledColoursOfRow(SamplerRig* rig, int64_t x0, int64_t x1, int64_t y, int64_t level,
                                      SuperSamplerReply* rec, float* out);

// The loop of samples of the record's loop number, centred in the pixel,
// into the record's colour.
void GetThreeWaySampledColor_core(SamplerRig* rig, int64_t x, int64_t y, SuperSamplerReply* rec);
// A pixel a boundary crosses takes the loop its crossing code names.
inline void chooseLoopBoundaries(int64_t* loopNumber, int64_t crossingCode) { *loopNumber = crossingCode; }
// A hash of a pixel's position, (x * 7607) xor (y * 661).
constexpr int64_t PIXELCACHEHINT(int64_t x, int64_t y) { return (x * 7607) ^ (y * 661); }
// The angle between two bearings (radians), the shorter way round.
inline double bearing_diff2(double a, double b) {
    const double d = std::fabs(a - b);
    return std::min(d, 2.0 * 3.14159265358979323846 - d);
}

// The mean of two input coordinates of neighbouring replies, across the
// picture's seam where it wraps: a coordinate of exactly -1 is no reply and
// the other is the mean. In x, on a picture that wraps (edge mode not 0),
// two values more than half a picture apart meet across the seam: the
// smaller goes round once and the mean is brought back into [0, 1). In y the
// same only where the picture wraps both ways (edge mode 1), and the mean
// is left as it is.
constexpr float kNoReplyCoordinate = -1.0f;
inline float AverageOfWrappedXCoordinates(float a, float b, const PyramidDescriptor* pyr) {
    if (a == kNoReplyCoordinate) return b;
    if (b == kNoReplyCoordinate) return a;
    if (pyr->edgeMode != 0 && std::fabs(a - b) > 0.5f) {
        if (a < b) a += 1.0f;
        else b += 1.0f;
        const float m = 0.5f * (a + b);
        return m - std::floor(m);
    }
    return 0.5f * (a + b);
}
inline float AverageOfWrappedYCoordinates(float a, float b, const PyramidDescriptor* pyr) {
    if (a == kNoReplyCoordinate) return b;
    if (b == kNoReplyCoordinate) return a;
    if (pyr->edgeMode == 1 && std::fabs(a - b) > 0.5f) {
        if (a < b) a += 1.0f;
        else b += 1.0f;
    }
    return 0.5f * (a + b);
}

// Region configuration from the four corner keys (first match wins).
int64_t RegionConfiguration(const RegionKey hash[4]);
// Bisection between positions A and B (pixel-square coordinates) for the
// boundary between the regions keyA and keyB; false when a third region
// shows up. *fraction is the crossing's place from A.
// keyOf gives a reply's key (the region hash unless given).
bool HuntForDiscontinuity(SamplerRig* rig, int64_t x, int64_t y, const float A[2], const float B[2], RegionKey keyA,
                          RegionKey keyB, float* fraction, RegionKey (*keyOf)(const TransformationReply&) = nullptr);
// The two-sample road of a pixel whose record holds its corners' keys and
// its region configuration (1 to 6): the boundary found by bisection along
// the pixel's edges (and, for a cut corner, its diagonal), each part of the
// square sampled once at its centroid and the two mixed by area into
// rec->colour, the sample count 2. False when a bisection meets a third
// region (the record's colour then is not made).
bool GetDeluxeSamplingViaBinarySearch(SamplerRig* rig, int64_t x, int64_t y, SuperSamplerReply* rec);
