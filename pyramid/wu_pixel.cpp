/*
 * Draws anti-aliased dots into pyramid levels. WuShares splits a fractional position into the
 * pixel at its floor and four bilinear shares that sum to 1. PaintColorWuPixel lays a colour over
 * those four pixels in proportion, while AddWuPixel1 raises 8-bit grey pixels to each share.
 * PlanWuPixel and draw_Wu_segment_into_pyramid reduce a ramp's zero crossing or a segment to a
 * single mask dot. plan_contour finds a cell's edge crossings, picks its marching-squares case and
 * draws each resulting segment that way.
 */
#include "pyramid/wu_pixel.h"

#include <algorithm>
#include <cmath>

#include "pyramid/pixels.h"
#include "pyramid/pyramid.h"

namespace {

// Bilinear shares of a dot at (x, y) over pixels (ix, iy) .. (ix + 1, iy + 1);
// false for a position no level reaches.
bool WuShares(float x, float y, int64_t* ix, int64_t* iy, float share[4]) {
    // NaN, infinities and magnitudes above 1e9 are refused, which keeps the floors below within
    // int64 range.
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1.0e9f || std::fabs(y) > 1.0e9f) return false;
    const float fx = std::floor(x), fy = std::floor(y);
    *ix = static_cast<int64_t>(fx);
    *iy = static_cast<int64_t>(fy);
    // Example: (2.25, 5.5) gives ix 2, iy 5, dx 0.25, dy 0.5 and shares 0.375, 0.125, 0.375,
    // 0.125; a negative x such as -0.25 floors to -1 with dx 0.75.
    const float dx = x - fx, dy = y - fy;
    share[0] = (1 - dx) * (1 - dy);
    share[1] = dx * (1 - dy);
    share[2] = (1 - dx) * dy;
    share[3] = dx * dy;
    return true;
}

}  // namespace

void PaintColorWuPixel(PyramidDescriptor* pyr, int64_t level, const float colour[4], float x, float y) {
    if (!pyr || !pyr->tiles || level < 0 || level > pyr->topLevel) return;
    int64_t ix, iy;
    float share[4];
    if (!WuShares(x, y, &ix, &iy, share)) return;
    for (int q = 0; q < 4; ++q) {
        // Bit 0 of q steps right and bit 1 steps down, in the same order as the shares.
        const int64_t px = ix + (q & 1), py = iy + (q >> 1);
        if (PointIsOutsideOfPyrLevel(px, py, pyr, level)) continue;
        const float s = share[q] * colour[3];
        // The negated test makes a zero share, a zero alpha and a NaN all skip the pixel.
        if (!(s > 0.0f)) continue;
        float c[4];
        get_intcoord_unitary_color(px, py, pyr, level, c);
        // The dot over the pixel.
        const float k = s / (s + c[3] - s * c[3]);
        for (int i = 0; i < 3; ++i) c[i] += k * (colour[i] - c[i]);
        c[3] += s * (1.0f - c[3]);
        set_intcoord_unitary_color(px, py, pyr, level, c);
    }
}

void AddWuPixel1(PyramidDescriptor* pyr, int64_t level, float x, float y, float w) {
    if (!pyr || !pyr->tiles || level < 0 || level > pyr->topLevel || pyr->kind != kPyrGrey8) return;
    int64_t ix, iy;
    float share[4];
    // A weight that is zero, negative or NaN draws nothing.
    if (!(w > 0.0f) || !WuShares(x, y, &ix, &iy, share)) return;
    for (int q = 0; q < 4; ++q) {
        const int64_t px = ix + (q & 1), py = iy + (q >> 1);
        if (!pyr_writable(pyr, level, px, py, 1)) continue;
        uint8_t* p = pyr_pixel_address(pyr, level, px, py, 1);
        // Example: w 255 and share 0.375 give 95.625, stored as 95 by truncation. Taking the
        // larger value means overlapping dots do not add up.
        const float s = std::fmin(255.0f, share[q] * w);
        if (s > float(*p)) *p = static_cast<uint8_t>(s);
    }
}

void PlanWuPixel(int64_t ix, int64_t iy, PyramidDescriptor* pyr, int64_t level, float w, float a, float b, float dx,
                 float dy, int side) {
    a = std::fabs(a);
    b = std::fabs(b);
    // Fraction where the ramp meets zero: a 1 and b 3 give 0.25, or 0.75 from the far end; both
    // zero give the middle.
    float t = a + b > 0.0f ? a / (a + b) : 0.5f;
    if (side > 0) t = 1.0f - t;
    const float m = std::sqrt(dx * dx + dy * dy);
    // A zero-length step has no direction, so nothing is drawn.
    if (!(m > 0.0f)) return;
    // The step is normalised, so the dot lies t pixels from (ix, iy) whatever the step's length.
    AddWuPixel1(pyr, level, float(ix) + t * dx / m, float(iy) + t * dy / m, w);
}

void draw_Wu_segment_into_pyramid(int64_t ix, int64_t iy, PyramidDescriptor* pyr, int64_t level, float w, float x0,
                                  float y0, float x1, float y1) {
    const float length = std::hypot(x1 - x0, y1 - y0);
    // Example: the segment (0, 0.5)-(0.5, 0) puts a dot at offset (0.25, 0.25) with weight about
    // 0.707 w.
    AddWuPixel1(pyr, level, float(ix) + 0.5f * (x0 + x1), float(iy) + 0.5f * (y0 + y1), w * length);
}


int ContourCellSegments(int k, const float t[4], ContourSegment out[2]) {
    // Crossing points on the four edges.
    const float P[4][2] = {{t[kEdgeTop], 0.0f}, {t[kEdgeBottom], 1.0f}, {0.0f, t[kEdgeLeft]}, {1.0f, t[kEdgeRight]}};
    auto seg = [&](int i, int e, int f) {
        out[i] = ContourSegment{P[e][0], P[e][1], P[f][0], P[f][1]};
    };
    // Case 14 draws as 1, and 15 becomes 0, which has no segment. 9 stays itself because as 6 its
    // two segments would cut off the corners below the level instead.
    if (k > 7 && k != 9) k = 15 - k;  // complements draw the same segment
    switch (k) {
        case 1: seg(0, kEdgeTop, kEdgeLeft); return 1;
        case 2: seg(0, kEdgeTop, kEdgeRight); return 1;
        case 3: seg(0, kEdgeLeft, kEdgeRight); return 1;
        case 4: seg(0, kEdgeLeft, kEdgeBottom); return 1;
        case 5: seg(0, kEdgeTop, kEdgeBottom); return 1;
        case 6: seg(0, kEdgeTop, kEdgeRight); seg(1, kEdgeLeft, kEdgeBottom); return 2;
        case 7: seg(0, kEdgeBottom, kEdgeRight); return 1;
        case 9: seg(0, kEdgeTop, kEdgeLeft); seg(1, kEdgeBottom, kEdgeRight); return 2;
        default: return 0;
    }
}

void LinearContourCrossings(float a, float b, float c, float d, float level, float t[4]) {
    // From the end with the larger value, so both ends give one answer.
    auto cross = [level](float p, float q) {
        // Equal ends have no single crossing, so the middle is used.
        if (p == q) return 0.5f;
        // Example with level 0.25: from 1 to 0 the crossing is at 0.75, and from 0 to 1 it is at 1
        // - 0.75 = 0.25. Clamping keeps a level outside the two ends on the edge.
        if (p >= q) return std::clamp((p - level) / (p - q), 0.0f, 1.0f);
        return 1.0f - std::clamp((q - level) / (q - p), 0.0f, 1.0f);
    };
    t[kEdgeTop] = cross(a, b);
    t[kEdgeBottom] = cross(c, d);
    t[kEdgeLeft] = cross(a, c);
    t[kEdgeRight] = cross(b, d);
}

void plan_contour(int64_t ix, int64_t iy, PyramidDescriptor* pyr, int64_t level, float w, float a, float b, float c,
                  float d, float levelValue) {
    float t[4];
    LinearContourCrossings(a, b, c, d, levelValue, t);
    ContourSegment s[2];
    // Cases 0 and 15 give no segments, so a cell wholly above or below the level draws nothing.
    const int n = ContourCellSegments(ContourCase(a, b, c, d, levelValue), t, s);
    for (int i = 0; i < n; ++i) draw_Wu_segment_into_pyramid(ix, iy, pyr, level, w, s[i].x0, s[i].y0, s[i].x1, s[i].y1);
}
