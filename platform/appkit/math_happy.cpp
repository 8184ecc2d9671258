/*
 * Geometry for sizes, rects and points, plus random numbers from arc4random, with no state kept
 * between calls. aspectFit_within asks frameForImageCore_inImageViewAspectFit for a fitted size,
 * then centerA_on places it on the rect's middle in whole units. The other random helpers build on
 * RandomRangeFrom_to and getRandom1.
 */
#include "platform/appkit/math_happy.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace MathHappy {

// Example: 400×200 with limit 100 takes the width branch and gives 100×50; a side equal to limit
// counts as too large and is rescaled.
CGSize snuggle_toBeNotLargerThan(CGSize s, double limit) {
    if (s.width < limit && s.height < limit) return s;
    if (s.width > s.height) return {limit, s.height * limit / s.width};
    if (s.height == 0.0) return s;
    return {s.width * limit / s.height, limit};
}

CGSize snuggle_soShortSideIs(CGSize s, double side) {
    const double shorter = std::min(s.width, s.height);
    if (shorter == 0.0) return s;
    return {s.width * side / shorter, s.height * side / shorter};
}

CGSize snuggle_soLongSideIs(CGSize s, double side) {
    const double longer = std::max(s.width, s.height);
    if (longer == 0.0 || s.width == 0.0 || s.height == 0.0) return s;
    return {s.width * side / longer, s.height * side / longer};
}

CGRect centerA_on(CGSize size, CGRect rect) {
    // The middle and the half-size are both cut toward zero, so a 101×50 rect at (10, 10) has midX
    // 60 and a 31-wide size lands at x 45.
    const int64_t midX = int64_t(rect.origin.x + rect.size.width / 2.0);
    const int64_t midY = int64_t(rect.origin.y + rect.size.height / 2.0);
    return {{double(midX - int64_t(size.width) / 2), double(midY - int64_t(size.height) / 2)}, size};
}

double getRandom1() { return double(arc4random() % 1000) * 0.001; }

double getRandomGaussianDistributed() {
    // Four uniform draws summed give a bell-shaped spread around zero; the largest value is 2 × (4
    // × 0.999 − 2) = 3.992.
    return 2.0 * (getRandom1() + getRandom1() + getRandom1() + getRandom1() - 2.0);
}

int64_t RandomRangeFrom_to(int64_t a, int64_t b) {
    const int64_t lo = std::min(a, b), hi = std::max(a, b);
    // Unsigned arithmetic keeps hi − lo from overflowing; for a = 5, b = 2 the span is 4 and the
    // result is 2 + r % 4.
    const uint64_t span = uint64_t(hi) - uint64_t(lo) + 1;
    // A full 64-bit span wraps to 0: any value will do.
    const uint64_t r = (uint64_t(arc4random()) << 32) | arc4random();
    return span == 0 ? int64_t(r) : int64_t(uint64_t(lo) + r % span);
}

int64_t RandomSInt64() { return int64_t((uint64_t(arc4random()) << 32) | arc4random()); }

bool yesno() { return RandomRangeFrom_to(0, 1) != 0; }

double RandomRangeFloatFrom_to(double a, double b) {
    // Both ends are scaled by 10000 and cut toward zero, so 0.5 to 1.5 draws an integer in
    // 5000…15000.
    return double(RandomRangeFrom_to(int64_t(a * 10000.0), int64_t(b * 10000.0))) * 0.0001;
}

CGPoint gapFrom_to(CGPoint a, CGPoint b) { return {b.x - a.x, b.y - a.y}; }
CGPoint midpointOf_andd(CGPoint a, CGPoint b) { return {(a.x + b.x) / 2.0, (a.y + b.y) / 2.0}; }
CGPoint point_scaledBy(CGPoint a, double s) { return {a.x * s, a.y * s}; }
CGPoint sumOf_andd(CGPoint a, CGPoint b) { return {a.x + b.x, a.y + b.y}; }
double distanceBetween_andd(CGPoint a, CGPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }
double angleBetween_andd(CGPoint a, CGPoint b) { return M_PI / 2.0 - std::atan2(a.x - b.x, a.y - b.y); }

double GLSLrand(double x) {
    const float v = float(std::sin(x * 12.9898) * 43758.5453);
    return double(v - std::floor(v));
}

CGRect frameForImageCore_inImageViewAspectFit(CGSize image, CGSize view) {
    if (image.width <= 0.0 || image.height <= 0.0 || view.height <= 0.0) return {{0, 0}, {0, 0}};
    // Ratios are compared in float. Example: a 200×100 image in a 100×100 view has ratio 2 > 1, so
    // it fills the width with height 50 at y 25.
    const float imageRatio = float(image.width / image.height), viewRatio = float(view.width / view.height);
    if (imageRatio < viewRatio) {
        const double w = image.width * view.height / image.height;
        return {{(view.width - w) / 2.0, 0.0}, {w, view.height}};
    }
    const double h = image.height * view.width / image.width;
    return {{0.0, (view.height - h) / 2.0}, {view.width, h}};
}

CGRect frameForImage_inImageViewAspectFit(const CGSize* imageSize, CGSize viewFrameSize) {
    if (!imageSize) {
        std::fprintf(stderr, "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2 nil image!\n");
        return {{0, 0}, {0, 0}};
    }
    return frameForImageCore_inImageViewAspectFit(*imageSize, viewFrameSize);
}

CGRect aspectFit_within(CGSize size, CGRect rect) {
    // Only the fitted size is kept; centerA_on adds rect's origin and rounds the placement to
    // whole units.
    return centerA_on(frameForImageCore_inImageViewAspectFit(size, rect.size).size, rect);
}

}  // namespace MathHappy
