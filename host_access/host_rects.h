// The host's input, output and mask rectangles, the plug-in's own job
// rectangle (the total rectangle), saving and restoring them around nested
// jobs, and the preview proxy: the filter rectangle scaled down by an
// integer factor, with an 8-bit planar copy of the host's input.
#pragma once

#include <cstdint>

#include "platform/host/host_types.h"

struct Data;
struct Parameters;

// The host rectangles, proxy scale and Data word saved around a nested job;
// the preview variant adds the preview offset and the render destination.
struct RectState {
    VRect inRect;
    VRect outRect;
    VRect maskRect;
    int64_t proxyScale;
    int64_t dataWord;
    int64_t previewOffsetX;
    int64_t previewOffsetY;
    int64_t renderDestination;
};

// An 8-bit copy of the host's input for the preview, planes one after another.
struct proxyBufferRecord {
    uint8_t* pixels;
    int32_t width;
    int32_t height;
    int32_t pixelCount;   // width x height
    int32_t byteCount;    // pixelCount x planes
    int32_t planes;
};

// ---- host rectangle setters ----
void KillRects();
void AssignTokenOutRect();
void AssignTokenMaskRect();
// Total rectangle = the filter rectangle at scale 1, and its rectangles.
void SetFullsizeRects(Data* data);
// The rectangles of the processable rectangle at proxy scale `scale`, which
// the settings take (may be null).
// The total rectangle and the scale (of `settings`, or of Parameters), and
// the width, height and job rectangle of Data for that rectangle.
void CalcTemporaryDimensions(Data* data, const VRect& rect, int32_t scale, Parameters* settings);
void CalcTemporaryDimensions(Data* data, const VRect& rect, int32_t scale);
void SetSomesizeRects(Data* data, int32_t scale, Parameters* settings);
// One row of the filter rectangle, Data's row (clamped to the picture), at
// scale 1, its edges replicated; the line ranges of Data for it. An
// offscreen render's output row lies at the filter rectangle's corner.
void SetOneRowHighRects(Data* data);
bool HostHasBuggyZooming(Data* data);
bool HostHasIRDisplayBug();
bool HostIsIncapableOfZooming();
// The advance-state and display-pixels procedures: live previews.
bool uses_previews();
bool Advanceable();
bool supports_sampling();
bool CheckProxiesSupported(int64_t x);
// No job here needs pixels around its tile from the host.
bool needs_convolution();
// Jobs always run as tiles (the task engine): there is nothing to drive
// monolithically, and no other driver to run.
void DriveMonolithically();
void Xarvox();
// The output's size: the offscreen pyramid's level 0 for an offscreen
// render, else the host's output rectangle.
int64_t WidthOfCurrentOutput();
int64_t HeightOfCurrentOutput();

// ---- total rectangle and rectangle state ----
VRect GetProcessableRect();
void SetProcessableRect(const VRect& rect);
void SetProcessableRectToFullSize();
// Saves the total rectangle into *old and sets rect; Pop puts old back.
void PushAndChangeProcessableRect(VRect* old, const VRect& rect);
void PopProcessableRect(const VRect& old);
void PushRectState(RectState* state, Data* data);
void PushRectAndPreviewState(RectState* state, Data* data);
void PopRectState(const RectState* state, Data* data);
void PopRectAndPreviewState(const RectState* state, Data* data);
// PopRectState, then Data's input and mask line ranges: the job's rows for
// the preview, else the output's and the mask's (or input's) rows relative
// to the filter rectangle's top.
void PopRectStateAndDoMaskStuff(const RectState* state, Data* data);
void UpdateMasklines(Data* data, int64_t first, int64_t last);
void SetMaskAndInputLinesForFullsize(Data* data, int64_t top);

// ---- proxy ----
// factor = max(ceil(filter height / preview height), ceil(filter width /
// preview width)); 1 on hosts that cannot show proxies.
int16_t CalcDefaultProxyScaleFactor(const VRect& filterRect, const VRect& previewSize, VRect* outRect,
                                    int16_t* outFactor);
// Data's proxy rectangle: the filter rectangle divided by proxyScale.
void CalcProxyScaleFactor();
void SetUpFilterRecordForProxy(Data* data, int32_t scale);
// rect cut to at most limit's width and height, its top-left kept.
VRect DetermineBiggestProxyPixelsRect(const VRect& rect, const VRect& limit);
void fillInProxyBufferDimensions(proxyBufferRecord* record);
bool CreateProxyBuffer(proxyBufferRecord* record);
bool LocalCreateProxyBuffer(proxyBufferRecord* record);
void DeleteProxyBuffer(proxyBufferRecord* record);
void LocalDeleteProxyBuffer(proxyBufferRecord* record);
void ResetProxyBuffer(proxyBufferRecord* record);
// A 16-bit sample (0..32768) as a proxy byte.
inline uint8_t ProxyByteFrom16(uint16_t v) { return uint8_t(uint32_t(v) * 10 / 1285 > 255 ? 255 : uint32_t(v) * 10 / 1285); }
inline uint8_t ProxyByteFromFloat(float v) {
    float c = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    if (!(c == c)) c = 0.0f;
    return uint8_t(c * 255.0f);
}

// ---- preview source ----
// (0, 0, 128, 128), cut to the output's height and width when they are smaller.
VRect ChooseRectToUseAsPreviewSource(int64_t x, const VRect& rect);
// Halves rect until it fits limit, at most maxSteps times (and at most 100);
// *steps counts the halvings.
void Snuggle2(VRect* rect, int64_t* steps, const VRect& limit, int64_t maxSteps);

// ---- small rectangle and colour operations ----
// Moves top and left in by dy and dx, bottom and right back by them.
void ShrinkRect(Rect* rect, int16_t dy, int16_t dx);
void CopyRect(const Rect* a, Rect* b);
// Each coordinate times num, divided by den (toward zero); den 0 changes nothing.
void ScaleRect(VRect* rect, int32_t num, int32_t den);
// Four-byte colours.
void SetColor(uint8_t* c, uint8_t a, uint8_t b, uint8_t c2, uint8_t d);
void CopyColor(const uint8_t* a, uint8_t* b);

// The host's rectangles for a chunk (a tile, a band, the proxy) before its
// exchange, at a proxy scale and preview offset (full-resolution pixels).
void SetInputChunkRectsNew(VRect rect, int32_t scale, int32_t offsetX, int32_t offsetY);
