/*
 * Keeps the plug-in's total rectangle in a file-level global and derives from it the host's in,
 * out and mask rectangles, the proxy scale in Parameters, and Data's width, height, job rectangle
 * and line ranges. Setters such as SetSomesizeRects and SetOneRowHighRects set the total rectangle
 * first, then the host rectangles. The push and pop functions save and restore this state around
 * nested jobs, and popping during a preview rebuilds the proxy set-up. The proxy code divides the
 * filter rectangle by an integer factor, sizes an 8-bit planar buffer from it and fills that
 * buffer plane by plane through the host's advanceState.
 */
#include "host_access/host_rects.h"

#include <algorithm>
#include <cstring>

#include "common/memory.h"
#include "platform/host/result_codes.h"
#include "host_access/FilterBigDocument.h"
#include "records/data.h"
#include "records/parameters.h"
#include "host_access/host_result.h"
#include "host_access/host_utilities.h"
#include "records/plugin_globals.h"
#include "records/work_area.h"

// The current job rectangle in host coordinates.
VRect gTotalRect_private{};

namespace {

constexpr int64_t kMaxSnuggleSteps = 100;

// A one-pixel rectangle at the filter rectangle's top-left corner, handed to the host in place of
// a real out or mask rectangle.
VRect TokenRect() {
    VRect f = GetFilterRect();
    return VRect{f.top, f.left, f.top + 1, f.left + 1};
}

// Truncates toward zero, so -5 / 2 gives -2; a zero divisor gives 0 rather than dividing.
int64_t DivideRound0(int64_t a, int64_t b) { return b ? a / b : 0; }

VRect DivideRect(const VRect& r, int64_t s) {
    return VRect{int32_t(DivideRound0(r.top, s)), int32_t(DivideRound0(r.left, s)),
                 int32_t(DivideRound0(r.bottom, s)), int32_t(DivideRound0(r.right, s))};
}

// Rounds up for positive a: 601 / 200 gives 4; a divisor of zero or less gives 0, which callers
// then clamp.
int64_t CeilDiv(int64_t a, int64_t b) { return b > 0 ? (a + b - 1) / b : 0; }

}  // namespace

// ---- host rectangle setters ----

void KillRects() {
    const VRect empty{0, 0, 0, 0};
    SetInRect(empty);
    SetOutRect(empty);
    SetMaskRect(empty);
}

void AssignTokenOutRect() { SetOutRect(TokenRect()); }
void AssignTokenMaskRect() { SetMaskRect(TokenRect()); }

void SetFullsizeRects(Data* data) {
    SetProcessableRect(GetFilterRect());
    SetSomesizeRects(data, 1, gParams);
}

void CalcTemporaryDimensions(Data* data, const VRect& rect, int32_t scale, Parameters* settings) {
    SetProcessableRect(rect);
    // A null settings leaves the scale unstored; a null data stops once the total rectangle and
    // scale are set.
    if (settings) settings->proxyScale = scale;
    if (!data) return;
    data->width = int64_t(rect.right) - rect.left;
    data->height = int64_t(rect.bottom) - rect.top;
    data->jobTop = 0;
    // The job rectangle is inclusive and relative to rect: rows 10..30 give height 20, jobTop 0
    // and jobBottom 19; an empty rect gives jobBottom -1.
    data->jobBottom = data->height - 1;
    data->jobLeft = 0;
    data->jobRight = data->width - 1;
}

void CalcTemporaryDimensions(Data* data, const VRect& rect, int32_t scale) {
    CalcTemporaryDimensions(data, rect, scale, gParams);
}

void SetSomesizeRects(Data* data, int32_t scale, Parameters* settings) {
    const VRect total = GetProcessableRect();
    CalcTemporaryDimensions(data, total, scale, settings);
    SetInRect(total);
    SetOutRect(total);
    if (GetHaveMask()) SetMaskRect(total);
    else AssignTokenMaskRect();
    // When Data's flags[3] is clear the token replaces the mask rectangle even if the host has a
    // mask, overriding the step above.
    if (data && !data->flags[3]) AssignTokenMaskRect();
}

void SetOneRowHighRects(Data* data) {
    const VRect filter = GetFilterRect();
    SetProcessableRect(filter);
    if (gParams) gParams->proxyScale = 1;
    if (!data) return;
    const int64_t height = int64_t(filter.bottom) - filter.top;
    // Clamped into the filter rectangle's rows: with height 10, rowIndex 15 gives 9 and -3 gives
    // 0; an empty rectangle gives row 0.
    const int64_t row = std::clamp<int64_t>(data->rowIndex, 0, std::max<int64_t>(height - 1, 0));
    const VRect line{int32_t(filter.top + row), filter.left, int32_t(filter.top + row + 1), filter.right};
    SetInRect(line);
    VRect out = line;
    // Offscreen output is shifted by the corner of Data's filter rectangle, while the input and
    // mask stay on the host row.
    if (gParams && gParams->renderDestination == kRenderToOffscreen) {
        out.top += data->filterRect.top;
        out.bottom += data->filterRect.top;
        out.left += data->filterRect.left;
        out.right += data->filterRect.left;
    }
    SetOutRect(out);
    if (GetHaveMask()) SetMaskRect(line);
    else AssignTokenMaskRect();
    SetPlanesScalingPadding(0, FixedFromInt(1), plugInWantsEdgeReplication);
    UpdateMasklines(data, row, row);
}

bool HostHasBuggyZooming(Data*) { return MapSignature(GetHostSig()) == kHostAffinity; }
bool HostHasIRDisplayBug() { return false; }

bool HostIsIncapableOfZooming() {
    // A missing advanceState or displayPixels procedure, no sampling support, or a host mapped to
    // kHostAffinity each counts as incapable.
    return !gFilterRecord || !gFilterRecord->advanceState || !gFilterRecord->displayPixels ||
           !supports_sampling() || MapSignature(GetHostSig()) == kHostAffinity;
}

bool uses_previews() { return HostAdvanceStateAvailable() && HostDisplayPixelsAvailable(); }
bool Advanceable() { return HostAdvanceStateAvailable(); }
bool supports_sampling() { return GetSamplingSupport() != 0; }
bool CheckProxiesSupported(int64_t x) { return x != 0; }
bool needs_convolution() { return false; }
void DriveMonolithically() {}
void Xarvox() {}

int64_t WidthOfCurrentOutput() {
    if (gParams && gParams->renderDestination == kRenderToOffscreen && gData && gData->storage)
        return OffscreenRenderTarget(gData->storage)->width[0];
    const VRect r = GetOutRect();
    return int64_t(r.right) - r.left;
}

int64_t HeightOfCurrentOutput() {
    if (gParams && gParams->renderDestination == kRenderToOffscreen && gData && gData->storage)
        return OffscreenRenderTarget(gData->storage)->height[0];
    const VRect r = GetOutRect();
    return int64_t(r.bottom) - r.top;
}

// ---- total rectangle and rectangle state ----

VRect GetProcessableRect() { return gTotalRect_private; }
void SetProcessableRect(const VRect& rect) { gTotalRect_private = rect; }
void SetProcessableRectToFullSize() { gTotalRect_private = GetFilterRect(); }

void PushAndChangeProcessableRect(VRect* old, const VRect& rect) {
    if (old) *old = gTotalRect_private;
    gTotalRect_private = rect;
}

void PopProcessableRect(const VRect& old) { gTotalRect_private = old; }

void PushRectState(RectState* state, Data* data) {
    if (!state) return;
    state->inRect = GetInRect();
    state->outRect = GetOutRect();
    state->maskRect = GetMaskRect();
    state->proxyScale = gParams ? gParams->proxyScale : 1;
    state->dataWord = data ? data->rectStateWord : 0;
}

void PushRectAndPreviewState(RectState* state, Data* data) {
    PushRectState(state, data);
    if (!state || !gParams) return;
    state->previewOffsetX = gParams->previewOffset.x;
    state->previewOffsetY = gParams->previewOffset.y;
    state->renderDestination = gParams->renderDestination;
}

void PopRectState(const RectState* state, Data* data) {
    if (!state) return;
    SetInRect(state->inRect);
    SetOutRect(state->outRect);
    SetMaskRect(state->maskRect);
    if (gParams) gParams->proxyScale = int32_t(state->proxyScale);
    if (data) data->rectStateWord = state->dataWord;
    // In a preview the proxy set-up is rebuilt from the restored scale; that may reset proxyScale
    // to 1 and overwrite Data's proxy rectangle and line ranges.
    if (gParams && gParams->renderDestination == kRenderToPreview)
        SetUpFilterRecordForProxy(data, int32_t(state->proxyScale));
}

void PopRectAndPreviewState(const RectState* state, Data* data) {
    if (!state) return;
    if (gParams) {
        gParams->previewOffset = PreviewOffset{int32_t(state->previewOffsetX), int32_t(state->previewOffsetY)};
        // The render destination is restored before PopRectState, so its preview check sees the
        // saved destination rather than the current one.
        gParams->renderDestination = int32_t(state->renderDestination);
    }
    PopRectState(state, data);
}

void PopRectStateAndDoMaskStuff(const RectState* state, Data* data) {
    PopRectState(state, data);
    if (!data) return;
    // A preview takes its line ranges from Data's job rows, which PopRectState's proxy set-up has
    // just recomputed.
    if (gParams && gParams->renderDestination == kRenderToPreview) {
        UpdateMasklines(data, data->jobTop, data->jobBottom);
        return;
    }
    const int64_t top = data->filterRect.top;
    const VRect out = GetOutRect();
    // Rows are relative to the filter top and inclusive: with filter top 50 and output rows
    // 60..80, the range is 10..29.
    data->inputLineFirst = out.top - top;
    data->inputLineLast = out.bottom - top - 1;
    const VRect mask = GetHaveMask() ? GetMaskRect() : GetInRect();
    data->maskLineFirst = mask.top - top;
    data->maskLineLast = mask.bottom - top - 1;
}

void UpdateMasklines(Data* data, int64_t first, int64_t last) {
    if (!data) return;
    data->inputLineFirst = data->maskLineFirst = first;
    data->inputLineLast = data->maskLineLast = last;
}

void SetMaskAndInputLinesForFullsize(Data* data, int64_t top) {
    if (!data) return;
    const VRect in = GetInRect();
    const VRect mask = GetMaskRect();
    data->inputLineFirst = in.top - top;
    data->inputLineLast = in.bottom - top - 1;
    data->maskLineFirst = mask.top - top;
    data->maskLineLast = mask.bottom - top - 1;
}

// ---- proxy ----

int16_t CalcDefaultProxyScaleFactor(const VRect& filterRect, const VRect& previewSize, VRect* outRect,
                                    int16_t* outFactor) {
    const int64_t fh = int64_t(filterRect.bottom) - filterRect.top;
    const int64_t fw = int64_t(filterRect.right) - filterRect.left;
    const int64_t ph = int64_t(previewSize.bottom) - previewSize.top;
    const int64_t pw = int64_t(previewSize.right) - previewSize.left;
    // Example: a filter 600 high and 1000 wide with a preview 200 high and 300 wide gives
    // ceil(600/200) = 3 and ceil(1000/300) = 4, so the factor is 4. An empty preview side gives 0
    // from CeilDiv, and the clamp keeps the factor at least 1.
    int64_t factor = std::max(CeilDiv(fh, ph), CeilDiv(fw, pw));
    factor = std::clamp<int64_t>(factor, 1, INT16_MAX);
    if (outRect) *outRect = DivideRect(filterRect, factor);
    // The rectangle and Data's copy keep the computed factor; only the value returned and stored
    // in outFactor drops to 1 on a host that cannot zoom.
    if (gData) gData->zoomDivisorCopy = factor;
    if (HostIsIncapableOfZooming()) factor = 1;
    if (outFactor) *outFactor = int16_t(factor);
    return int16_t(factor);
}

void CalcProxyScaleFactor() {
    if (!gData || !gParams) return;
    gData->proxyRect = DivideRect(gData->filterRect, std::max(gParams->proxyScale, 1));
}

void SetUpFilterRecordForProxy(Data* data, int32_t scale) {
    // On such hosts both the argument and Parameters' proxyScale become 1 before anything is
    // derived from them.
    if (HostIsIncapableOfZooming()) {
        scale = 1;
        if (gParams) gParams->proxyScale = 1;
    }
    if (!data) return;
    const int32_t s = std::max(scale, 1);
    const VRect filter = data->filterRect;
    VRect proxy = DivideRect(filter, s);
    const int32_t maxW = data->previewArea.right - data->previewArea.left;
    const int32_t maxH = data->previewArea.bottom - data->previewArea.top;
    // The proxy is cut to the preview area's size: filter (100, 200, 1100, 1800) at scale 4 gives
    // (25, 50, 275, 450), and a preview area 300 wide and 200 high cuts it to (25, 50, 225, 350).
    proxy.right = std::min(proxy.right, proxy.left + maxW);
    proxy.bottom = std::min(proxy.bottom, proxy.top + maxH);
    data->proxyRect = proxy;
    data->inputLineFirst = data->maskLineFirst = proxy.top - filter.top;
    data->inputLineLast = data->maskLineLast = proxy.bottom - filter.top - 1;
    // After a host error the temporary dimensions keep their old values, while the proxy rectangle
    // and line ranges above are already set.
    if (HostResult() != noErr) return;
    CalcTemporaryDimensions(data, proxy, s);
}

VRect DetermineBiggestProxyPixelsRect(const VRect& rect, const VRect& limit) {
    VRect r = rect;
    const int64_t w = int64_t(limit.right) - limit.left;
    const int64_t h = int64_t(limit.bottom) - limit.top;
    r.right = int32_t(std::min<int64_t>(r.right, r.left + std::max<int64_t>(w, 0)));
    r.bottom = int32_t(std::min<int64_t>(r.bottom, r.top + std::max<int64_t>(h, 0)));
    return r;
}

void fillInProxyBufferDimensions(proxyBufferRecord* record) {
    if (!record) return;
    VRect p = gData ? gData->proxyRect : VRect{};
    // Without gData the rectangle is empty, and negative sizes become 0. A 250 x 200 proxy with 3
    // planes gives 50000 pixels and 150000 bytes.
    record->width = std::max<int32_t>(p.right - p.left, 0);
    record->height = std::max<int32_t>(p.bottom - p.top, 0);
    record->pixelCount = record->width * record->height;
    record->planes = GetPlanes();
    record->byteCount = record->pixelCount * record->planes;
}

bool CreateProxyBuffer(proxyBufferRecord* record) {
    if (!record) return false;
    fillInProxyBufferDimensions(record);
    // Cleared before the size check, so a buffer with no bytes comes back with a null pointer and
    // false.
    record->pixels = nullptr;
    if (record->byteCount <= 0) return false;
    record->pixels = static_cast<uint8_t*>(RobustNewPtr(size_t(record->byteCount)));
    return record->pixels != nullptr;
}

bool LocalCreateProxyBuffer(proxyBufferRecord* record) { return CreateProxyBuffer(record); }

void DeleteProxyBuffer(proxyBufferRecord* record) {
    if (record) RobustDisposePtr(&record->pixels);
}

void LocalDeleteProxyBuffer(proxyBufferRecord* record) { DeleteProxyBuffer(record); }

void ResetProxyBuffer(proxyBufferRecord* record) {
    if (!record || !record->pixels || !gFilterRecord || !gFilterRecord->advanceState) return;
    const int32_t depth = GetDepth();
    // Each plane is requested alone through advanceState and copied into its own slice of the
    // buffer, pixelCount bytes apart.
    for (int32_t p = 0; p < record->planes; p++) {
        gFilterRecord->inLoPlane = gFilterRecord->inHiPlane = int16_t(p);
        OSErr err = gFilterRecord->advanceState();
        if (gResult) *gResult = err;
        // The first failing plane stops the loop with the error in gResult and a diagnostic code;
        // planes already copied stay as they are.
        if (err != noErr) {
            diagnosticResult = kDiagProxyAdvanceState;
            return;
        }
        const auto* in = static_cast<const uint8_t*>(gFilterRecord->inData);
        // A plane with no input data is skipped, and its slice keeps its old bytes.
        if (!in) continue;
        const VRect got = GetInRect();
        // Only the overlap of the buffer and the host's input rectangle is copied; input rows are
        // inRowBytes apart, buffer rows width apart.
        const int32_t w = std::min(record->width, got.right - got.left);
        const int32_t h = std::min(record->height, got.bottom - got.top);
        uint8_t* plane = record->pixels + size_t(p) * size_t(record->pixelCount);
        for (int32_t y = 0; y < h; y++) {
            const uint8_t* row = in + int64_t(y) * gFilterRecord->inRowBytes;
            uint8_t* dst = plane + int64_t(y) * record->width;
            for (int32_t x = 0; x < w; x++) {
                if (depth == 16) {
                    uint16_t v;
                    std::memcpy(&v, row + 2 * x, 2);
                    dst[x] = ProxyByteFrom16(v);
                } else if (depth == 32) {
                    float f;
                    std::memcpy(&f, row + 4 * x, 4);
                    dst[x] = ProxyByteFromFloat(f);
                } else {
                    dst[x] = row[x];
                }
            }
        }
    }
}

// ---- preview source ----

VRect ChooseRectToUseAsPreviewSource(int64_t, const VRect&) {
    // Both arguments are ignored; the result depends only on the output's size, and a negative
    // size gives 0.
    VRect r{0, 0, int32_t(kPreviewPyramidSide), int32_t(kPreviewPyramidSide)};
    const int64_t h = HeightOfCurrentOutput();
    const int64_t w = WidthOfCurrentOutput();
    if (h < r.bottom) r.bottom = int32_t(std::max<int64_t>(h, 0));
    if (w < r.right) r.right = int32_t(std::max<int64_t>(w, 0));
    return r;
}

void Snuggle2(VRect* rect, int64_t* steps, const VRect& limit, int64_t maxSteps) {
    if (!rect) return;
    const int64_t limitW = int64_t(limit.right) - limit.left;
    const int64_t limitH = int64_t(limit.bottom) - limit.top;
    const int64_t most = std::min(maxSteps, kMaxSnuggleSteps);
    int64_t n = 0;
    // Example: a 1000 x 800 rectangle with a 300 x 300 limit halves to 500 x 400, then to 250 x
    // 200, so steps is 2. Halving divides every coordinate, so an offset rectangle also moves
    // toward the origin; a maxSteps of 0 or less halves nothing.
    while (n < most && (int64_t(rect->right) - rect->left > limitW || int64_t(rect->bottom) - rect->top > limitH)) {
        *rect = DivideRect(*rect, 2);
        n++;
    }
    if (steps) *steps = n;
}

// ---- small rectangle and colour operations ----

void ShrinkRect(Rect* rect, int16_t dy, int16_t dx) {
    if (!rect) return;
    rect->top = int16_t(rect->top + dy);
    rect->left = int16_t(rect->left + dx);
    rect->bottom = int16_t(rect->bottom - dy);
    rect->right = int16_t(rect->right - dx);
}

void CopyRect(const Rect* a, Rect* b) {
    if (a && b) *b = *a;
}

void ScaleRect(VRect* rect, int32_t num, int32_t den) {
    if (!rect || den == 0) return;
    // The product is taken in 64 bits before the division: scaling 100 by 3/2 gives 150, and -5 by
    // 1/2 gives -2.
    rect->top = int32_t(int64_t(rect->top) * num / den);
    rect->left = int32_t(int64_t(rect->left) * num / den);
    rect->bottom = int32_t(int64_t(rect->bottom) * num / den);
    rect->right = int32_t(int64_t(rect->right) * num / den);
}

void SetColor(uint8_t* c, uint8_t a, uint8_t b, uint8_t c2, uint8_t d) {
    if (!c) return;
    c[0] = a;
    c[1] = b;
    c[2] = c2;
    c[3] = d;
}

void CopyColor(const uint8_t* a, uint8_t* b) {
    if (a && b) std::memcpy(b, a, 4);
}

void SetInputChunkRectsNew(VRect rect, int32_t scale, int32_t offX, int32_t offY) {
    if (!gFilterRecord) return;
    const int32_t s = std::max(scale, 1);
    const VPoint origin = GetFloatCoord();
    // Origin and offset are divided separately: origin 7 and offset 5 at scale 4 give 1 + 1 = 2,
    // not 12 / 4 = 3.
    const int32_t dy = origin.v / s + offY / s;
    const int32_t dx = origin.h / s + offX / s;
    const VRect r{rect.top + dy, rect.left + dx, rect.bottom + dy, rect.right + dx};
    SetInRect(r);
    SetOutRect(r);
    // Without a host mask the mask rectangle keeps whatever value it had before.
    if (GetHaveMask()) SetMaskRect(r);
    SetPlanesScalingPadding(0, FixedFromInt(s), plugInWantsEdgeReplication);
    gFilterRecord->inPreDummyPlanes = gFilterRecord->inPostDummyPlanes = 0;
    gFilterRecord->outPreDummyPlanes = gFilterRecord->outPostDummyPlanes = 0;
    SetAutoMask(false);
}
