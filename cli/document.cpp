/*
 * Helpers for a picture held in memory: they write unit-range samples at 8, 16 or 32 bits, weigh
 * sizes against half the machine's physical memory or a read's own limit, check a picture's shape
 * against those limits and an optional caller check, and size a document's sample buffer.
 * AllocateDocument sets the shape fields before sizing, so SampleCount and BytesPerSample see the
 * new shape.
 */
#include "cli/document.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <new>

// Largest stored value for each depth: 8 bits go to 255, 16 bits to 32768, and any other depth
// keeps 1.0.
double FullScale(int32_t depth) { return depth == 8 ? 255.0 : depth == 16 ? 32768.0 : 1.0; }

// Writes sample i at i times the sample's byte width; depth 32 stores the value as an unclamped
// float.
void SetUnitSample(HostDocument* doc, size_t i, double value) {
    if (doc->depth == 32) {
        float f = float(value);
        std::memcpy(&doc->samples[i * 4], &f, 4);
        return;
    }
    // Other depths scale, round to nearest and clamp to the full value: at 16 bits, 0.5 becomes
    // 16384 and 1.2 becomes 32768.
    double full = FullScale(doc->depth);
    double v = std::clamp(std::nearbyint(value * full), 0.0, full);
    if (doc->depth == 8) {
        doc->samples[i] = uint8_t(v);
    } else {
        uint16_t s = uint16_t(v);
        std::memcpy(&doc->samples[i * 2], &s, 2);
    }
}

// Allows at most half of physical memory; if sysconf reports no page count or page size, any size
// passes.
bool FitsInMemory(double bytes) {
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
    return pages <= 0 || pageSize <= 0 || bytes <= double(pages) * double(pageSize) / 2;
}

// A positive memory limit wins; otherwise half of physical memory, or 1e18 when sysconf reports
// nothing.
double LargestReadBuffer(const PictureReadLimits& limits) {
    if (limits.memory > 0) return limits.memory;
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
    return pages <= 0 || pageSize <= 0 ? 1e18 : double(pages) * double(pageSize) / 2;
}

bool PictureWithinLimits(const PictureReadLimits& limits, uint32_t width, uint32_t height, int planes, int depth,
                         std::string* error) {
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    // Either mask side being set makes both sides compare, so the picture must match the mask
    // exactly.
    if ((limits.width > 0 || limits.height > 0) &&
        (width != uint32_t(limits.width) || height != uint32_t(limits.height))) {
        *error = "the mask is " + size + ", the picture " + std::to_string(limits.width) + " x " +
                 std::to_string(limits.height);
        return false;
    }
    // For example, 100 x 100 with 3 planes at depth 16 gives 60,000 bytes.
    const double bytes = double(width) * height * planes * (depth / 8);
    if (limits.memory > 0 && bytes > limits.memory) {
        *error = "a " + size + " picture needs more memory than this read may take";
        return false;
    }
    return true;
}

bool PictureShapeAccepted(const PictureReadLimits& limits, uint32_t width, uint32_t height, int planes, int depth,
                          std::string* error) {
    // With no check function, every shape is accepted.
    return !limits.check || limits.check(width, height, planes, depth, error);
}

bool AllocateDocument(HostDocument* doc, int32_t width, int32_t height, int16_t colourPlanes, bool hasAlpha,
                      int32_t depth, std::string* error, bool zeroed) {
    // Pixel counts beyond 2^31 and sides beyond 2^30 are refused outright.
    if (width <= 0 || height <= 0 || width > (1 << 30) || height > (1 << 30) ||
        int64_t(width) * height > (int64_t(1) << 31)) {
        *error = "picture size " + std::to_string(width) + " x " + std::to_string(height) + " is not supported";
        return false;
    }
    // Alpha adds one plane: 1000 x 1000 colour with alpha at 16 bits is 8,000,000 bytes.
    const int64_t bytes = int64_t(width) * height * (colourPlanes + (hasAlpha ? 1 : 0)) * (depth / 8);
    if (!FitsInMemory(double(bytes))) {
        *error = "a " + std::to_string(width) + " x " + std::to_string(height) +
                 " picture needs more memory than this machine has";
        return false;
    }
    doc->width = width;
    doc->height = height;
    doc->colourPlanes = colourPlanes;
    doc->hasAlpha = hasAlpha;
    doc->depth = depth;
    doc->mask.clear();
    // On a failed allocation the shape fields already hold the new size while the samples stay
    // empty.
    try {
        const size_t size = doc->SampleCount() * size_t(doc->BytesPerSample());
        doc->samples.clear();
        if (zeroed)
            doc->samples.assign(size, 0);
        else
            doc->samples.resize(size);
    } catch (const std::bad_alloc&) {
        doc->samples.clear();
        *error = "not enough memory for a " + std::to_string(width) + " x " + std::to_string(height) + " picture";
        return false;
    }
    return true;
}
