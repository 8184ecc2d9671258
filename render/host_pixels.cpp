#include "render/host_pixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/cpu_features.h"
#include "platform/host/filter_record.h"
#include "platform/host/result_codes.h"
#include "records/vort.h"
#include "render/render_drivers.h"
#include "render/reply_grid.h"
#include "pyramid/glue.h"
#include "pyramid/pixels.h"
#include "pyramid/sampling.h"
#include "pyramid/pyramid.h"
#include "host_access/FilterBigDocument.h"
#include "records/data.h"
#include "host_access/host_rects.h"
#include "records/parameters.h"
#include "records/plugin_globals.h"
#include "engine/task_engine_globals.h"
#include "engine/task_records.h"
#include "records/work_area.h"

namespace {

constexpr OSType kAffinitySignature = MakeFourCC("AffP");
// Alpha just short of 1 after filtering still counts as opaque.
constexpr float kAlphaBoost = 1.007f;
constexpr float kMaskOpaque = 0.9999f;
constexpr float kFloatChannelLimit = 65535.0f;
constexpr int64_t kColoursAhead = 4 * 32;  // floats: 32 pixels

// Where the running render writes, as the engine was told when it started.
int32_t RenderPurpose() { return gTaskEngine.renderDestination; }

bool InsideTile(int64_t x, int64_t y, const VRect& tile) {
    return uint64_t(x - tile.left) < uint64_t(int64_t(tile.right) - tile.left) &&
           uint64_t(y - tile.top) < uint64_t(int64_t(tile.bottom) - tile.top);
}

// Integer destinations: NaN writes as 0, the rest truncated toward zero and
// kept inside the sample's range.
template <typename T>
void StoreInteger(uint8_t* p, float value, float whitepoint, float limit) {
    float v = value * whitepoint;
    if (!(v > 0.0f)) v = 0.0f;
    if (v > limit) v = limit;
    const T t = T(v);
    std::memcpy(p, &t, sizeof(T));
}

void StoreSample(uint8_t* p, const pixel_info& px, float unit) {
    if (px.Is8_call) StoreInteger<uint8_t>(p, unit, px.WHITEPOINT, 255.0f);
    else if (px.Is16_call) StoreInteger<uint16_t>(p, unit, px.WHITEPOINT, 65535.0f);
    else {
        const float f = unit * px.WHITEPOINT;
        std::memcpy(p, &f, 4);
    }
}

void StoreAlpha(uint8_t* p, const pixel_info& px, float a) {
    const float opaque = float(px.OPAQUEALPHA);
    if (px.Is8_call) StoreInteger<uint8_t>(p, a, opaque, 255.0f);
    else if (px.Is16_call) StoreInteger<uint16_t>(p, a, opaque, 65535.0f);
    else {
        const float f = a * opaque;
        std::memcpy(p, &f, 4);
    }
}

PyramidDescriptor* MainPyramid() {
    if (gTaskEngine.mainPyramid) return gTaskEngine.mainPyramid;
    return gData ? &gData->pyramids[kMainInputPyramid] : nullptr;
}

PyramidDescriptor* LayerPyramid() {
    if (gTaskEngine.offscreenPyramid) return gTaskEngine.offscreenPyramid;
    return gData && gData->storage ? &gData->storage->offscreenPyramid : nullptr;
}

void LevelZeroPixel(const PyramidDescriptor* pyr, int64_t x, int64_t y, float* colour) {
    colour[0] = colour[1] = colour[2] = colour[3] = 0.0f;
    if (!pyr || !pyr->tiles || PointIsOutsideOfPyrLevel(x, y, pyr, 0)) return;
    get_intcoord_unitary_color(x, y, pyr, 0, colour);
}

// The picture under pixel (x, y) of an offscreen result of another size
// than the picture: the picture resized to the result's size, filtered at
// the level of the reduction.
void ResizedPixel(const PyramidDescriptor* pyr, const PyramidDescriptor* layer, int64_t x, int64_t y, float* colour) {
    colour[0] = colour[1] = colour[2] = colour[3] = 0.0f;
    if (!pyr || !pyr->tiles || layer->width[0] < 1 || layer->height[0] < 1) return;
    const float u = (float(x) + 0.5f) / float(layer->width[0]);
    const float v = (float(y) + 0.5f) / float(layer->height[0]);
    const float reduction = std::max(float(pyr->width[0]) / float(layer->width[0]),
                                     float(pyr->height[0]) / float(layer->height[0]));
    int64_t level = 0;
    float between = 0.0f;
    if (reduction > 1.0f) {
        const float l = std::log2(reduction);
        level = int64_t(l);
        between = l - float(level);
    }
    get_unitarycoord_unitary_color(pyr, level, between, u, v, colour);
}

bool SameSize(const PyramidDescriptor* a, const PyramidDescriptor* b) {
    return a && b && a->width[0] == b->width[0] && a->height[0] == b->height[0];
}

}  // namespace

// The pixel the result is laid over.
void GetPixelOfUnderlyingWhatsis(int64_t x, int64_t y, float* colour, int64_t rowMode, TileTracker* tracker) {
    switch (RenderPurpose()) {
        case kRenderToHost:
        case kRenderToPreview: GrabNovelInputPixel(x, y, colour, rowMode, tracker); return;
        case kRenderToOffscreen: {
            const PyramidDescriptor* layer = LayerPyramid();
            if (!layer || !layer->tiles || SameSize(MainPyramid(), layer)) LevelZeroPixel(MainPyramid(), x, y, colour);
            else ResizedPixel(MainPyramid(), layer, x, y, colour);
            return;
        }
        default: colour[0] = colour[1] = colour[2] = colour[3] = 0.0f;
    }
}

// ---- coordinate conversions ----

void IntegerScanToUnitary(int64_t x, int64_t y, float* u, float* v, const PyramidDescriptor* pyr) {
    IntegerScanToUnitaryLevel(x, y, u, v, pyr, 0);
}

void IntegerScanToUnitaryLevel(int64_t x, int64_t y, float* u, float* v, const PyramidDescriptor* pyr, int64_t level) {
    *u = PixelToUnitX(pyr, level, float(x));
    *v = PixelToUnitY(pyr, level, float(y));
}

void IntegerScanToUnitary2(int64_t x, int64_t y, float* u, float* v, float width, float height) {
    FloatScanToUnitary2(float(x), float(y), u, v, width, height);
}

void FloatScanToUnitary2(float x, float y, float* u, float* v, float width, float height) {
    *u = (2.0f * x + 1.0f) / (2.0f * width);
    *v = (2.0f * y + 1.0f) / (2.0f * height);
}

void Unitary2ToFloatScan(float* x, float* y, float u, float v, float width, float height) {
    *x = std::fma(u, width, -0.5f);
    *y = std::fma(v, height, -0.5f);
}

void PixelsToCorners(const PyramidDescriptor* pyr, float* ufx, float* ufy, float* crx, float* cry, float px,
                     float py, int64_t scale, int64_t offsetX, int64_t offsetY) {
    const float ax = std::fma(px, float(scale), float(offsetX)) + 0.5f;
    const float ay = std::fma(py, float(scale), float(offsetY)) + 0.5f;
    *ufx = (2.0f * ax + 1.0f) * pyr->halfPixelX;
    *ufy = (2.0f * ay + 1.0f) * pyr->halfPixelY;
    *crx = (*ufx - 0.5f) * pyr->aspectX;
    *cry = (*ufy - 0.5f) * pyr->aspectY;
}

void PixelsToCenters(const PyramidDescriptor* pyr, float* ufx, float* ufy, float* crx, float* cry, float px,
                     float py, int64_t scale, int64_t offsetX, int64_t offsetY) {
    PixelsToCorners(pyr, ufx, ufy, crx, cry, px + 0.5f, py + 0.5f, scale, offsetX, offsetY);
}

void SquareizeCoordinates(float* x, float* y, const PyramidDescriptor* pyr) {
    *x = (*x - 0.5f) * pyr->aspectX;
    *y = (*y - 0.5f) * pyr->aspectY;
}

void GetSpunUnitaryCoordinates(double u, double v, double c, double s, double* outU, double* outV) {
    const double x = u - 0.5, y = v - 0.5;
    *outU = x * c - y * s + 0.5;
    *outV = (x + y) * (c + s) - x * c - y * s + 0.5;
}

void GetOutputProportions(const Data* data, float* width, float* height, float* aspect) {
    GetInputProportions(data, width, height, aspect);
    if (RenderPurpose() != kRenderToOffscreen) return;
    if (const PyramidDescriptor* layer = LayerPyramid(); layer && layer->width[0] > 0) {
        *width = float(layer->width[0]);
        *height = float(layer->height[0]);
        *aspect = *height / *width;
    }
}

void ufxufyToSquareCentered(const vort* context, double ufx, double ufy, double* x, double* y) {
    *x = ufx - 0.5;
    *y = (ufy - 0.5) * double(context->outputAspect);
}

void squareCenteredToUfxUfy(const vort* context, double x, double y, double* ufx, double* ufy) {
    *ufx = x + 0.5;
    *ufy = y / double(context->outputAspect) + 0.5;
}

void Output_Pixels_to_Something(float* x, float* y, const vort* context, float px, float py, int64_t scale,
                                int64_t offsetX, int64_t offsetY) {
    const float s = float(scale);
    *x = (float(offsetX) / s + px) * context->invOutputWidth * s;
    *y = context->outputAspect * ((float(offsetY) / s + py) * context->invOutputHeight * s);
}

void GetInputOutputProportions(Data* data, vort* context) {
    if (!data || !context) return;
    float inW, inH, inAspect, outW, outH, outAspect;
    GetInputProportions(data, &inW, &inH, &inAspect);
    GetOutputProportions(data, &outW, &outH, &outAspect);
    context->outputWidth = outW;
    context->outputHeight = outH;
    context->outputAspect = outAspect;
    context->renderWidth = outW;
    context->renderHeight = outH;
    context->aspect = context->outputAspect;
    context->inputProportion = inAspect;
    context->invOutputWidth = outW > 0.0f ? 1.0f / outW : 0.0f;
    context->invOutputHeight = outH > 0.0f ? 1.0f / outH : 0.0f;
    context->invRenderWidth = context->invOutputWidth;
    context->invRenderHeight = context->invOutputHeight;
}

// ---- reading ----

void GrabNovelInputPixel(int64_t x, int64_t y, float* colour, int64_t rowMode, TileTracker* tracker) {
    colour[0] = colour[1] = colour[2] = colour[3] = 0.0f;
    if (!tracker) return;
    const pixel_info& px = tracker->pxl;
    const VRect& tile = tracker->current_tile_rect;
    if (!px.GetInData || !InsideTile(x, y, tile)) return;
    if (!px.Is8_call && !px.Is16_call && !px.Is32_call) return;
    const int64_t stride = px.GetInHiPlane - px.GetInLoPlane + 1;
    const int32_t bytes = BytesPerSample(px);
    const uint8_t* base = static_cast<const uint8_t*>(px.GetInData) + (x - tile.left) * stride * bytes;
    if (rowMode == 1) base += (y - tile.top) * int64_t(px.GetInRowBytes);
    auto value = [&](int64_t i) -> float {
        const uint8_t* p = base + i * bytes;
        if (px.Is8_call) return float(*p);
        if (px.Is16_call) {
            uint16_t v;
            std::memcpy(&v, p, 2);
            return float(v);
        }
        float f;
        std::memcpy(&f, p, 4);
        return f;
    };
    if (px.GetPlanes < 3) {
        colour[0] = colour[1] = colour[2] = value(0) * px.reciprocal_WHITEPOINT;
    } else {
        for (int c = 0; c < 3; c++) colour[c] = value(c) * px.reciprocal_WHITEPOINT;
    }
    colour[3] = px.GetDissolveTransparency ? value(px.Get_inLayerPlanes) * px.reciprocal_OPAQUEALPHA : 1.0f;
}

float GrabMaskValueUnitary(int64_t x, int64_t y, int64_t rowMode, const TileTracker* tracker) {
    if (!tracker) return 1.0f;
    const pixel_info& px = tracker->pxl;
    if (px.GetHostSig == kAffinitySignature || !px.GetHaveMask || !px.GetMaskData) return 1.0f;
    const VRect& tile = tracker->current_tile_rect;
    if (!InsideTile(x, y, tile)) return 0.0f;
    const uint8_t* p = static_cast<const uint8_t*>(px.GetMaskData) + (x - tile.left);
    if (rowMode == 1) p += (y - tile.top) * int64_t(px.GetMaskRowBytes);
    return float(*p) * (1.0f / 255.0f);
}

float GrabMaskValueUnitary_for_Affinity(int64_t, int64_t, int64_t, const TileTracker*) { return 1.0f; }

uint8_t fetchMaskTruly_Always8(int64_t x, int64_t y, const TileTracker* tracker) {
    if (gData && (x < 0 || x > gData->outputLastColumn || y < gData->outputFirstRow || y > gData->outputLastRow))
        return 0;
    if (!tracker) return 255;
    const pixel_info& px = tracker->pxl;
    if (px.GetHostSig == kAffinitySignature || !px.GetHaveMask || !px.GetMaskData) return 255;
    const VRect& tile = tracker->current_tile_rect;
    if (!InsideTile(x, y, tile)) return 0;
    return static_cast<const uint8_t*>(px.GetMaskData)[(x - tile.left) + (y - tile.top) * int64_t(px.GetMaskRowBytes)];
}

namespace {
void UnitFromHostColour(const RGBColor& c, float* colour) {
    colour[0] = float(double(c.red / 256) / 255.0);
    colour[1] = float(double(c.green / 256) / 255.0);
    colour[2] = float(double(c.blue / 256) / 255.0);
    colour[3] = 1.0f;
}

// The start of row-buffer record i, or null when there is no such record.
uint8_t* RowRecord(int64_t i) {
    if (!gData || !gData->rowBuffer || i < 0 || i >= gData->rowBufferRecordCount) return nullptr;
    return reinterpret_cast<uint8_t*>(gData->rowBuffer + i);
}
}  // namespace

void GetForegroundUnitary(float* colour) {
    if (gFilterRecord) UnitFromHostColour(gFilterRecord->foreground, colour);
    else colour[0] = colour[1] = colour[2] = 0.0f, colour[3] = 1.0f;
}

void GetBackgroundUnitary(float* colour) {
    if (gFilterRecord) UnitFromHostColour(gFilterRecord->background, colour);
    else colour[0] = colour[1] = colour[2] = 0.0f, colour[3] = 1.0f;
}

int16_t diff(int64_t i) {
    int16_t v = 0;
    if (const uint8_t* p = RowRecord(i)) std::memcpy(&v, p, sizeof v);
    return v;
}

void setDiff(int64_t i, int16_t value) {
    if (uint8_t* p = RowRecord(i)) std::memcpy(p, &value, sizeof value);
}

// ---- writing ----

namespace {

inline void LimitBrightness(float* c) {
    int code = 0;
    double excess = 0.0;
    for (int k = 0; k < 3; ++k)
        if (c[k] > 1.0f) {
            code |= 1 << k;
            excess += double(c[k]) - 1.0;
        }
    if (code == 0 || code == 7) return;
    const float S = float(excess * 60.0 * 0.00390625);
    const float H = S * 0.5f;
    int first = -1, second = -1;
    switch (code) {
        case 1: first = 1, second = 2; break;  // red over: green, then blue
        case 2: first = 0, second = 2; break;  // green over: red, then blue
        case 4: first = 0, second = 1; break;  // blue over: red, then green
        case 3: c[2] += S; return;
        case 5: c[1] += S; return;
        case 6: c[0] += S; return;
        default: return;
    }
    c[first] += H;
    c[second] += H;
    if (c[first] > 1.0f) {
        c[second] += c[first] - 1.0f;
        if (c[second] > 1.0f) c[first] += c[second] - 1.0f;
    }
}

}  // namespace

void SetOutputChunkRectsNew(VRect rect, int32_t scale, int32_t offsetX, int32_t offsetY) {
    SetInputChunkRectsNew(rect, scale, offsetX, offsetY);
}

void GetProxyBufferPixel(int64_t x, int64_t y, float* colour, const proxyBufferRecord* proxy) {
    if (RenderPurpose() != kRenderToPreview) return;
    if (proxy && proxy->pixels && proxy->width > 0 && proxy->height > 0) {
        // The same clamping as the preview's writer.
        const int64_t cx = std::clamp<int64_t>(x, 0, proxy->width - 1);
        const int64_t cy = std::clamp<int64_t>(y, 0, proxy->height - 1);
        const int64_t at = cy * proxy->width + cx;
        constexpr float k = 1.0f / 255.0f;
        if (proxy->planes < 3) {
            colour[0] = colour[1] = colour[2] = proxy->pixels[at] * k;
        } else {
            for (int c = 0; c < 3; ++c) colour[c] = proxy->pixels[int64_t(c) * proxy->pixelCount + at] * k;
        }
    }
    colour[3] = 1.0f;
}

void SmoothlyLimitBrightness(float* c, const pixel_info& info) {
    if (!info.Is32_destination__) LimitBrightness(c);
}

namespace {

// Where the 8-bit layer's pixel (x, y) goes in the host's result, or null
// when the layer's own tiles take it.
inline uint8_t* StraightResultPixel(const StraightResult& r, int64_t x, int64_t y) {
    return r.data ? r.data + (y - r.firstRow) * r.rowBytes + x * r.stride : nullptr;
}

// The four components of a layer word (truncated to bytes as the word holds
// them) into a host pixel.
inline void StoreStraight(const StraightResult& r, uint8_t* pixel, int64_t c0, int64_t c1, int64_t c2, int64_t c3) {
    pixel[0] = uint8_t(c0);
    pixel[1] = uint8_t(c1);
    pixel[2] = uint8_t(c2);
    if (r.alphaAt >= 0) pixel[r.alphaAt] = uint8_t(c3);
}

// What the writing of one colour reads of the render and the host: fixed for
// a tile, so a whole tile's pixels look it up once.
struct NovelOutput {
    TileTracker* tracker;
    pixel_info px;  // copies: the writes through byte pointers cannot change them
    VRect tile;
    proxyBufferRecord* proxy;
    int64_t rowMode;
    int32_t purpose;
    int32_t blend;
    bool masked;  // the host's mask applies
    PyramidDescriptor* layer;  // the offscreen render's destination
    bool hostLayer;  // the pixels are the host's layer's, at its size or at one of their own
    StraightResult straight;  // where the layer's pixels go instead of its tiles (data null: none)
};

NovelOutput NovelOutputOf(TileTracker* tracker, proxyBufferRecord* proxy, int64_t rowMode, int32_t blend) {
    const pixel_info& px = tracker->pxl;
    const int32_t purpose = RenderPurpose();
    // An offscreen tile exchanges nothing with the host, so the host's mask
    // buffer (if any) holds another rectangle's rows: it does not apply.
    NovelOutput o{tracker, px, tracker->current_tile_rect, proxy, rowMode, purpose, blend >= 1 ? blend : 1,
                  purpose != kRenderToOffscreen && px.GetHostSig != kAffinitySignature && px.GetHaveMask &&
                      px.GetMaskData,
                  nullptr, purpose == kRenderToHost, StraightResult{}};
    if (o.purpose == kRenderToOffscreen) {
        o.layer = LayerPyramid();
        const TStorage1* s = gData ? gData->storage : nullptr;
        o.hostLayer = s && s->targetPyramid && s->targetIsHostLayer;
        if (s && s->straightResult.data && s->straightResult.layer == o.layer) o.straight = s->straightResult;
    }
    return o;
}

inline void WriteNovelPixel(const NovelOutput& o, int64_t x, int64_t y, const float* colour) {
    TileTracker* tracker = o.tracker;
    const int64_t rowMode = o.rowMode;
    const pixel_info& px = o.px;
    const int32_t purpose = o.purpose;
    const VRect& tile = o.tile;

    float c[4];
    for (int k = 0; k < 4; ++k) c[k] = std::isnan(colour[k]) ? 0.0f : colour[k];
    if (!px.Is32_destination__) c[3] *= kAlphaBoost;
    c[3] = std::clamp(c[3], 0.0f, 1.0f);
    for (int k = 0; k < 3; ++k) c[k] = std::max(c[k], 0.0f);
    if (!px.Is32_destination__) LimitBrightness(c);
    if (px.IsGreyscale__) c[0] = c[1] = c[2] = std::fma(0.59f, c[1], std::fma(0.3f, c[0], 0.11f * c[2]));

    const float m = o.masked ? GrabMaskValueUnitary(x, y, rowMode, tracker) : 1.0f;

    const int32_t blend = o.blend;
    float U[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (!(blend == 1 && c[3] >= 1.0f && m >= kMaskOpaque)) GetPixelOfUnderlyingWhatsis(x, y, U, rowMode, tracker);

    // The result takes the colour's place (a copy of the four channels at
    // once would wait for their separate stores).
    float* R = c;
    if (px.Is32_destination__) {
        for (int k = 0; k < 3; ++k) R[k] = std::min(c[k], kFloatChannelLimit);
    } else {
        // Blend mode 1 gives the colour itself.
        if (blend != 1) {
            float glued[4];
            GlueAOverBYieldingC(c, U, glued, blend);
            for (int k = 0; k < 4; ++k) R[k] = glued[k];
        }
        const float a = R[3];
        if (a < 1.0f && o.hostLayer && !px.GetDissolveTransparency) {
            // The layer cannot hold transparency: lay the result over what is there.
            if (a <= 0.0f) {
                for (int k = 0; k < 4; ++k) R[k] = U[k];
            } else {
                const float k = a / (a + U[3] - a * U[3]);
                for (int i = 0; i < 3; ++i) R[i] = U[i] + k * (R[i] - U[i]);
                R[3] = a * (1.0f - U[3]) + U[3];
            }
        }
        for (int k = 0; k < 3; ++k) R[k] = std::min(R[k], 1.0f);
    }

    if (purpose == kRenderToPreview) {
        const float G = ((x ^ y) & 8) ? 0.8f : 1.0f;
        const float a = R[3];
        if (a <= 0.0f) {
            R[0] = R[1] = R[2] = G;
        } else {
            const float k = a / ((a + 1.0f) - a);
            for (int i = 0; i < 3; ++i) R[i] = G + k * (R[i] - G);
        }
        R[3] = 1.0f;
        if (m < kMaskOpaque)
            for (int i = 0; i < 3; ++i) R[i] = G + m * (R[i] - G);
    } else if (double(m) < double(kMaskOpaque)) {
        for (int k = 0; k < 4; ++k) R[k] = U[k] + m * (R[k] - U[k]);
    }
    for (int k = 0; k < 4; ++k)
        if (std::isnan(R[k])) R[k] = 0.0f;

    switch (purpose) {
        case kRenderToHost: {
            auto* out = static_cast<uint8_t*>(px.GetOutData);
            if (!out) return;
            const int64_t dx = x - tile.left, dy = y - tile.top;
            if (dx < 0 || dy < 0) return;
            if (dx >= int64_t(tile.right) - tile.left || dx >= int64_t(px.GetOutRect.right) - px.GetOutRect.left) return;
            if (dy >= int64_t(tile.bottom) - tile.top || dy >= int64_t(px.GetOutRect.bottom) - px.GetOutRect.top) return;
            const int32_t bytes = BytesPerSample(px);
            uint8_t* pixel = out + dx * int64_t(px.Get_dstStride) * bytes;
            if (rowMode == 1) pixel += dy * int64_t(px.GetOutRowBytes);
            if (px.GetPlanes < 3) {
                StoreSample(pixel, px, R[1]);
            } else {
                for (int k = 0; k < 3; ++k) StoreSample(pixel + k * bytes, px, R[k]);
            }
            if (px.GetDissolveTransparency) StoreAlpha(pixel + int64_t(px.Get_inLayerPlanes) * bytes, px, R[3]);
            return;
        }
        case kRenderToPreview: {
            proxyBufferRecord* proxy = o.proxy;
            if (!proxy || !proxy->pixels || proxy->width < 1 || proxy->height < 1) return;
            const int64_t cx = std::clamp<int64_t>(x, 0, proxy->width - 1);
            const int64_t cy = std::clamp<int64_t>(y, 0, proxy->height - 1);
            const int64_t at = cy * proxy->width + cx;
            auto byte = [](float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
            if (proxy->planes < 3) {
                proxy->pixels[at] = byte(R[1]);
            } else {
                for (int k = 0; k < 3; ++k) proxy->pixels[int64_t(k) * proxy->pixelCount + at] = byte(R[k]);
            }
            return;
        }
        case kRenderToOffscreen: {
            PyramidDescriptor* layer = o.layer;
            if (!layer || !layer->tiles || PointIsOutsideOfPyrLevel(x, y, layer, 0)) return;
            if (uint8_t* pixel = StraightResultPixel(o.straight, x, y)) {
                const float s = layer->fullScale;
                StoreStraight(o.straight, pixel, int64_t(R[0] * s), int64_t(R[1] * s), int64_t(R[2] * s),
                              int64_t(R[3] * s));
            } else if (layer->kind == kPyrColour8 || layer->kind == kPyrColour16) {
                const float s = layer->fullScale;
                set_pyramid_sample_pointColor(x, y, layer, 0, int64_t(R[0] * s), int64_t(R[1] * s), int64_t(R[2] * s),
                                              int64_t(R[3] * s));
            } else if (layer->kind == kPyrColourFloat) {
                set_intcoord_unitary_color(x, y, layer, 0, R);
            } else {
                set_intcoord_unitary_grey(x, y, layer, 0, R[0]);
            }
            return;
        }
        default: return;
    }
}

#if defined(__SSE2__)
// Four opaque pixels' colours packed into the host's result at once, as the
// one-pixel road of SetNovelOutputTile packs each (NaN and the negatives to
// 0, times 255, truncated; red first, the alpha byte 255): false, with
// nothing written, when any of them is not opaque or has a channel over 1
// (or one that is not a number). Three bytes a pixel without alpha, or four
// with the alpha last.
inline bool PackFourOpaquePixels(const float* colours, uint8_t* pixel, bool words) {
    // Lane by lane the limits a pixel stays within: its channels at most 1,
    // its alpha, boosted, at least 1 (a NaN passes neither).
    const __m128 boost = _mm_setr_ps(1.0f, 1.0f, 1.0f, kAlphaBoost);
    const __m128 above = _mm_setr_ps(1.0f, 1.0f, 1.0f, INFINITY);
    const __m128 below = _mm_setr_ps(-INFINITY, -INFINITY, -INFINITY, 1.0f);
    __m128 outside = _mm_setzero_ps();
    __m128i word[4];
    for (int k = 0; k < 4; ++k) {
        const __m128 v = _mm_loadu_ps(colours + 4 * k);
        const __m128 w = _mm_mul_ps(v, boost);
        outside = _mm_or_ps(outside, _mm_or_ps(_mm_cmpgt_ps(w, above), _mm_cmpnge_ps(w, below)));
        // A negative channel truncates to at most 0, which the packing
        // below saturates to 0.
        word[k] = _mm_cvttps_epi32(_mm_mul_ps(v, _mm_set1_ps(255.0f)));
    }
    if (_mm_movemask_ps(outside)) return false;
    const __m128i packed[2] = {_mm_packs_epi32(word[0], word[1]), _mm_packs_epi32(word[2], word[3])};
    // Red, green, blue and a byte to replace, pixel by pixel.
    const __m128i bytes = _mm_packus_epi16(packed[0], packed[1]);
    if (words) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixel), _mm_or_si128(bytes, _mm_set1_epi32(int32_t(0xff000000u))));
        return true;
    }
    uint64_t q[2];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(q), bytes);
    // Each half's two pixels as six bytes, then the twelve together.
    for (uint64_t& h : q) h = (h & 0xffffffu) | ((h >> 8) & 0xffffff000000u);
    const uint64_t first = q[0] | (q[1] << 48);
    const uint32_t rest = uint32_t(q[1] >> 16);
    std::memcpy(pixel, &first, 8);
    std::memcpy(pixel + 8, &rest, 4);
    return true;
}
#endif

#if defined(VORNESK_WIDE_LANES)
// The same for eight pixels on a processor with 256-bit lanes: each lane
// the steps of PackFourOpaquePixels.
[[gnu::target("avx2")]] bool PackEightOpaquePixels(const float* colours, uint8_t* pixel, bool words) {
    const __m256 boost = _mm256_setr_ps(1.0f, 1.0f, 1.0f, kAlphaBoost, 1.0f, 1.0f, 1.0f, kAlphaBoost);
    const __m256 above = _mm256_setr_ps(1.0f, 1.0f, 1.0f, INFINITY, 1.0f, 1.0f, 1.0f, INFINITY);
    const __m256 below = _mm256_setr_ps(-INFINITY, -INFINITY, -INFINITY, 1.0f, -INFINITY, -INFINITY, -INFINITY, 1.0f);
    __m256 outside = _mm256_setzero_ps();
    __m256i word[4];  // pixels 0 and 1, 2 and 3, 4 and 5, 6 and 7
    for (int k = 0; k < 4; ++k) {
        const __m256 v = _mm256_loadu_ps(colours + 8 * k);
        const __m256 w = _mm256_mul_ps(v, boost);
        outside = _mm256_or_ps(outside, _mm256_or_ps(_mm256_cmp_ps(w, above, _CMP_GT_OQ),
                                                     _mm256_cmp_ps(w, below, _CMP_NGE_UQ)));
        word[k] = _mm256_cvttps_epi32(_mm256_mul_ps(v, _mm256_set1_ps(255.0f)));
    }
    if (_mm256_movemask_ps(outside)) return false;
    // The packs work within each half: bytes of pixels 0, 2, 4, 6 in the
    // low half and 1, 3, 5, 7 in the high one, put back in order after.
    const __m256i bytes = _mm256_permutevar8x32_epi32(
        _mm256_packus_epi16(_mm256_packs_epi32(word[0], word[1]), _mm256_packs_epi32(word[2], word[3])),
        _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    if (words) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixel),
                            _mm256_or_si256(bytes, _mm256_set1_epi32(int32_t(0xff000000u))));
        return true;
    }
    // Each half's four pixels as twelve bytes, the alpha bytes dropped.
    const __m256i rgb = _mm256_shuffle_epi8(
        bytes, _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8, 9, 10,
                                12, 13, 14, -1, -1, -1, -1));
    const __m128i low = _mm256_castsi256_si128(rgb), high = _mm256_extracti128_si256(rgb, 1);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(pixel), low);
    const uint32_t lowRest = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(low, 8)));
    std::memcpy(pixel + 8, &lowRest, 4);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(pixel + 12), high);
    const uint32_t highRest = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(high, 8)));
    std::memcpy(pixel + 20, &highRest, 4);
    return true;
}
#endif

}  // namespace

void SetNovelOutputPixel(int64_t x, int64_t y, float* colour, int64_t rowMode, TileTracker* tracker,
                         proxyBufferRecord* proxy, int32_t blend) {
    if (!tracker) return;
    WriteNovelPixel(NovelOutputOf(tracker, proxy, rowMode, blend), x, y, colour);
}

void SetNovelOutputTile(TileTracker* tracker, proxyBufferRecord* proxy, const float* colours, int32_t blend) {
    if (!tracker || !colours) return;
    const NovelOutput o = NovelOutputOf(tracker, proxy, 1, blend);
    const pixel_info& px = o.px;
    const VRect tile = o.tile;
    // The common case, an opaque colour with nothing to blend or mask into
    // an 8-bit RGB layer or an 8-bit offscreen picture, takes the steps of
    // WriteNovelPixel that such a pixel reaches, row by row; every other
    // pixel goes through it in full.
    const bool opaqueRoad = o.blend == 1 && !o.masked && !px.Is32_destination__ && !px.IsGreyscale__;
    const bool toHost =
        opaqueRoad && o.purpose == kRenderToHost && px.Is8_call && px.GetPlanes >= 3 && px.GetOutData;
    PyramidDescriptor* layer = o.layer;
    const bool toLayer =
        opaqueRoad && o.purpose == kRenderToOffscreen && layer && layer->tiles && layer->kind == kPyrColour8;
    // An 8-bit layer the whole tile lies in takes each opaque word as it is.
    const bool wholeTileInLayer = toLayer && layer->fullScale == 255.0f && pyr_accessible(layer, 0, 4) &&
                                  tile.left >= 0 && tile.top >= 0 && tile.right <= layer->maxX[0] + 1 &&
                                  tile.bottom <= layer->maxY[0] + 1;
    const int64_t columns = std::min(int64_t(tile.right) - tile.left, int64_t(px.GetOutRect.right) - px.GetOutRect.left);
    const int64_t rows = std::min(int64_t(tile.bottom) - tile.top, int64_t(px.GetOutRect.bottom) - px.GetOutRect.top);
    // Four bytes red, green, blue, alpha a pixel take one store.
    const bool straightWords = o.straight.stride == 4 && o.straight.alphaAt == 3;
    // Pixels of three bytes without alpha, or of those words, four at a time.
    [[maybe_unused]] const bool fourAtOnce = wholeTileInLayer && (straightWords || (o.straight.stride == 3 && o.straight.alphaAt < 0));
    // Eight at a time on a processor with 256-bit lanes.
    [[maybe_unused]] const bool wide = ProcessorHasWideLanes();
    for (int64_t y = tile.top; y < tile.bottom; y++) {
        const int64_t dy = y - tile.top;
        uint8_t* row = toHost ? static_cast<uint8_t*>(px.GetOutData) + dy * int64_t(px.GetOutRowBytes) : nullptr;
        uint8_t* straightRow = wholeTileInLayer ? StraightResultPixel(o.straight, 0, y) : nullptr;
        for (int64_t x = tile.left; x < tile.right; x++, colours += 4) {
            // The colours come from the worker's caches: asked for early.
            __builtin_prefetch(colours + kColoursAhead);
#if defined(VORNESK_WIDE_LANES)
            if (fourAtOnce && wide && straightRow && x + 8 <= tile.right &&
                PackEightOpaquePixels(colours, straightRow + x * o.straight.stride, straightWords)) {
                x += 7;
                colours += 28;
                continue;
            }
#endif
#if defined(__SSE2__)
            if (fourAtOnce && straightRow && x + 4 <= tile.right &&
                PackFourOpaquePixels(colours, straightRow + x * o.straight.stride, straightWords)) {
                x += 3;
                colours += 12;
                continue;
            }
#endif
            const float alpha = std::clamp((std::isnan(colours[3]) ? 0.0f : colours[3]) * kAlphaBoost, 0.0f, 1.0f);
            if (!(toHost || toLayer) || !(alpha >= 1.0f)) {
                WriteNovelPixel(o, x, y, colours);
                continue;
            }
            const int64_t dx = x - tile.left;
            if (toHost && (dx >= columns || dy >= rows)) continue;
#if defined(__SSE2__)
            if (wholeTileInLayer) {
                // The scalar road's steps, lane by lane: NaN and the
                // negatives to 0, times the full scale, truncated; the alpha
                // is 1 here, so its word is the full scale.
                __m128 v = _mm_loadu_ps(colours);
                v = _mm_and_ps(v, _mm_cmpord_ps(v, v));
                v = _mm_andnot_ps(_mm_cmplt_ps(v, _mm_setzero_ps()), v);
                if ((_mm_movemask_ps(_mm_cmpgt_ps(v, _mm_set1_ps(1.0f))) & 7) == 0) {
                    // The channels are 0..255 here: packed to bytes unchanged,
                    // red in the low byte; the alpha lane's byte is replaced.
                    __m128i b = _mm_cvttps_epi32(_mm_mul_ps(v, _mm_set1_ps(255.0f)));
                    b = _mm_packs_epi32(b, b);
                    const uint32_t rgb = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(b, b))) & 0xffffffu;
                    if (straightRow) {
                        uint8_t* pixel = straightRow + x * o.straight.stride;
                        if (straightWords) {
                            pyr_store<uint32_t>(pixel, rgb | 0xff000000u);
                        } else {
                            pixel[0] = uint8_t(rgb), pixel[1] = uint8_t(rgb >> 8), pixel[2] = uint8_t(rgb >> 16);
                            if (o.straight.alphaAt >= 0) pixel[o.straight.alphaAt] = 255;
                        }
                    } else {
                        // The layer's word: red in the high byte, alpha in the low.
                        pyr_store<uint32_t>(pyr_pixel_address(layer, 0, x, y, 4), __builtin_bswap32(rgb | 0xff000000u));
                    }
                    continue;
                }
            }
            if (toHost) {
                // The three channels side by side, each lane the scalar steps:
                // NaN to 0, the negatives (not -0) to 0; any channel over 1
                // takes the scalar road below.
                __m128 v = _mm_loadu_ps(colours);
                v = _mm_and_ps(v, _mm_cmpord_ps(v, v));
                v = _mm_andnot_ps(_mm_cmplt_ps(v, _mm_setzero_ps()), v);
                if ((_mm_movemask_ps(_mm_cmpgt_ps(v, _mm_set1_ps(1.0f))) & 7) == 0) {
                    // StoreInteger: times the white point, not above 0 to 0,
                    // at most 255, truncated.
                    __m128 w = _mm_mul_ps(v, _mm_set1_ps(px.WHITEPOINT));
                    w = _mm_and_ps(w, _mm_cmpgt_ps(w, _mm_setzero_ps()));
                    w = _mm_min_ps(w, _mm_set1_ps(255.0f));
                    alignas(16) int32_t b[4];
                    _mm_store_si128(reinterpret_cast<__m128i*>(b), _mm_cvttps_epi32(w));
                    uint8_t* pixel = row + dx * int64_t(px.Get_dstStride);
                    for (int k = 0; k < 3; ++k) pixel[k] = uint8_t(b[k]);
                    if (px.GetDissolveTransparency) StoreAlpha(pixel + int64_t(px.Get_inLayerPlanes), px, alpha);
                    continue;
                }
            }
#endif
            float c[4];
            for (int k = 0; k < 3; ++k) c[k] = std::max(std::isnan(colours[k]) ? 0.0f : colours[k], 0.0f);
            c[3] = alpha;
            // A channel over 1 has its brightness limited: the full road.
            if (c[0] > 1.0f || c[1] > 1.0f || c[2] > 1.0f) {
                WriteNovelPixel(o, x, y, colours);
                continue;
            }
            if (toHost) {
                uint8_t* pixel = row + dx * int64_t(px.Get_dstStride);
                for (int k = 0; k < 3; ++k) StoreInteger<uint8_t>(pixel + k, c[k], px.WHITEPOINT, 255.0f);
                if (px.GetDissolveTransparency) StoreAlpha(pixel + int64_t(px.Get_inLayerPlanes), px, c[3]);
            } else if (!PointIsOutsideOfPyrLevel(x, y, layer, 0)) {
                const float f = layer->fullScale;
                const int64_t c0 = int64_t(c[0] * f), c1 = int64_t(c[1] * f), c2 = int64_t(c[2] * f);
                const int64_t c3 = int64_t(c[3] * f);
                if (uint8_t* pixel = StraightResultPixel(o.straight, x, y)) StoreStraight(o.straight, pixel, c0, c1, c2, c3);
                else set_pyramid_sample_point4(x, y, layer, 0, c0, c1, c2, c3);
            }
        }
    }
}

void UpdateProxyBuffer_with_quick_trivia(proxyBufferRecord* record) {
    if (!record) return;
    SetUpFilterRecordForProxy(gData, gParams ? gParams->proxyScale : 1);
    fillInProxyBufferDimensions(record);
    const VRect total = GetProcessableRect();
    SetInputChunkRectsNew(VRect{0, 0, total.bottom - total.top, total.right - total.left},
                          gParams ? gParams->proxyScale : 1, gParams ? gParams->previewOffset.x : 0,
                          gParams ? gParams->previewOffset.y : 0);
    ResetProxyBuffer(record);
}

void UpdateProxyBuffer(proxyBufferRecord* record, ProgressivePreviewManager* ppm) {
    PFFOWFR_by_anything(nullptr, kRenderToPreview, ppm, record);
}
