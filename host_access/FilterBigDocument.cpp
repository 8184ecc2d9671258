/*
 * Reads and writes the host's filter record through the global gFilterRecord, and each getter
 * answers a neutral value when no record is set: zero, null, -1 for the image mode, or the
 * unsupported filter case. Rectangles and points are read from the 32-bit big-document fields
 * whenever UsesBigDocument holds at the moment of the call, otherwise from the 16-bit fields,
 * widened on reading and clamped on writing. The mode and depth tests combine planes, image mode
 * and depth, and Is32_destination also consults gParams and gData. Progress phases live in
 * gParams, while the throttled progress call keeps static counters of its own across calls.
 */
#include "host_access/FilterBigDocument.h"

#include <algorithm>

#include "records/data.h"
#include "records/parameters.h"
#include "records/plugin_globals.h"
#include "host_access/reporter.h"
#include "records/work_area.h"

namespace {

VRect Widen(const Rect& r) { return VRect{r.top, r.left, r.bottom, r.right}; }
VPoint Widen(const Point& p) { return VPoint{p.v, p.h}; }

// Each side is clamped, not cast: a right of 40000 is written as 32767 and a top of -50000 as
// -32768, so a large rectangle given to a 16-bit host shrinks instead of wrapping round.
Rect Narrow(const VRect& r) {
    auto clip = [](int32_t v) { return int16_t(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); };
    return Rect{clip(r.top), clip(r.left), clip(r.bottom), clip(r.right)};
}

// The global is read again on each call, so a record installed later is seen by every accessor
// without further setup.
FilterRecord* R() { return gFilterRecord; }

}  // namespace

// Both the big-document record and its non-zero flag are needed; a null record answers false.
bool UsesBigDocument(const FilterRecord* record) {
    return record && record->bigDocumentData && record->bigDocumentData->PluginUsing32BitCoordinates != 0;
}

bool UsesBigDocument() { return UsesBigDocument(R()); }

// The flag is set only when the host reports a non-zero big-document version. Call this before
// reading or writing rectangles, because every getter and setter picks its fields from this flag
// at the time it runs.
void RequestBigDocumentCoordinates() {
    if (R() && R()->bigDocumentData && R()->bigDocumentData->bigDocumentVersion != 0)
        R()->bigDocumentData->PluginUsing32BitCoordinates = 1;
}

VPoint GetImageSize() {
    if (!R()) return VPoint{};
    return UsesBigDocument() ? R()->bigDocumentData->imageSize32 : Widen(R()->imageSize);
}
VRect GetFilterRect() {
    if (!R()) return VRect{};
    return UsesBigDocument() ? R()->bigDocumentData->filterRect32 : Widen(R()->filterRect);
}
VRect GetInRect() {
    if (!R()) return VRect{};
    return UsesBigDocument() ? R()->bigDocumentData->inRect32 : Widen(R()->inRect);
}
VRect GetOutRect(const FilterRecord* record) {
    if (!record) return VRect{};
    return UsesBigDocument(record) ? record->bigDocumentData->outRect32 : Widen(record->outRect);
}
VRect GetOutRect() { return GetOutRect(R()); }
VRect GetMaskRect() {
    if (!R()) return VRect{};
    return UsesBigDocument() ? R()->bigDocumentData->maskRect32 : Widen(R()->maskRect);
}
VPoint GetFloatCoord() {
    if (!R()) return VPoint{};
    return UsesBigDocument() ? R()->bigDocumentData->floatCoord32 : Widen(R()->floatCoord);
}
VPoint GetWholeSize() {
    if (!R()) return VPoint{};
    return UsesBigDocument() ? R()->bigDocumentData->wholeSize32 : Widen(R()->wholeSize);
}
// The rectangle goes to whichever form the host reads right now. A setter called before
// RequestBigDocumentCoordinates writes the clamped 16-bit field, which the 32-bit getters do not
// see.
void SetInRect(const VRect& r) {
    if (!R()) return;
    if (UsesBigDocument()) R()->bigDocumentData->inRect32 = r;
    else R()->inRect = Narrow(r);
}
void SetOutRect(const VRect& r) {
    if (!R()) return;
    if (UsesBigDocument()) R()->bigDocumentData->outRect32 = r;
    else R()->outRect = Narrow(r);
}
void SetMaskRect(const VRect& r) {
    if (!R()) return;
    if (UsesBigDocument()) R()->bigDocumentData->maskRect32 = r;
    else R()->maskRect = Narrow(r);
}

BufferProcs* GetBufferProcs() { return R() ? R()->bufferProcs : nullptr; }
HandleProcs* GetHandleProcs() { return R() ? R()->handleProcs : nullptr; }
ColorServicesProc GetColorServices() { return R() ? R()->colorServices : nullptr; }
ProgressProc GetProgressProc() { return R() ? R()->progressProc : nullptr; }
DisplayPixelsProc GetDisplayPixels() { return R() ? R()->displayPixels : nullptr; }
PIDescriptorParameters* GetDescriptorParameters() { return R() ? R()->descriptorParameters : nullptr; }
// Null when either the record or its descriptor parameters are missing.
ReadDescriptorProcs* GetReadDescriptorProcs() {
    PIDescriptorParameters* d = GetDescriptorParameters();
    return d ? d->readDescriptorProcs : nullptr;
}
WriteDescriptorProcs* GetWriteDescriptorProcs() {
    PIDescriptorParameters* d = GetDescriptorParameters();
    return d ? d->writeDescriptorProcs : nullptr;
}
void* GetPlatformData() { return R() ? R()->platformData : nullptr; }

int16_t Get_inLayerPlanes() { return R() ? R()->inLayerPlanes : 0; }
int16_t GetInLayerPlanes() { return Get_inLayerPlanes(); }
int16_t GetOutLayerPlanes() { return R() ? R()->outLayerPlanes : 0; }
int16_t GetPlanes() { return R() ? R()->planes : 0; }
int16_t GetInHiPlane() { return R() ? R()->inHiPlane : 0; }
int16_t GetInLoPlane() { return R() ? R()->inLoPlane : 0; }
int16_t GetOutHiPlanes() { return R() ? R()->outHiPlane : 0; }
int16_t GetOutLoPlane() { return R() ? R()->outLoPlane : 0; }
int16_t GetInTransparencyMask() { return R() ? R()->inTransparencyMask : 0; }
int16_t GetOutTransparencyMask() { return R() ? R()->outTransparencyMask : 0; }
int16_t GetInLayerMasks() { return R() ? R()->inLayerMasks : 0; }
int16_t GetOutLayerMasks() { return R() ? R()->outLayerMasks : 0; }

void* GetInData() { return R() ? R()->inData : nullptr; }
void* GetOutData() { return R() ? R()->outData : nullptr; }
void* GetMaskData() { return R() ? R()->maskData : nullptr; }
bool GetHaveMask() { return R() && R()->haveMask; }
int32_t GetInRowBytes() { return R() ? R()->inRowBytes : 0; }
int32_t GetOutRowBytes() { return R() ? R()->outRowBytes : 0; }
int32_t GetMaskRowBytes() { return R() ? R()->maskRowBytes : 0; }
int32_t getInRowBytes() { return GetInRowBytes(); }
int32_t getOutRowBytes() { return GetOutRowBytes(); }
int32_t getInColumnBytes() { return R() ? R()->inColumnBytes : 0; }
int32_t getOutColumnBytes() { return R() ? R()->outColumnBytes : 0; }
// Counts the requested input planes inclusively: low plane 0 and high plane 2 give 3.
int16_t Get_srcStride() { return R() ? int16_t(R()->inHiPlane - R()->inLoPlane + 1) : 0; }
int16_t Get_dstStride() { return GetPlanes(); }
int16_t Get_alphaTarget() { return GetOutTransparencyMask(); }

int16_t GetImageMode() { return R() ? R()->imageMode : -1; }
OSType GetHostSig() { return R() ? R()->hostSig : 0; }
int16_t GetFilterCase() { return R() ? R()->filterCase : int16_t(filterCaseUnsupported); }
// Without a record the case is taken as unsupported, which matches neither editable-transparency
// case, so the answer is false.
bool GetDissolveTransparency(const FilterRecord* record) {
    const int16_t c = record ? record->filterCase : int16_t(filterCaseUnsupported);
    return c == filterCaseEditableTransparencyNoSelection || c == filterCaseEditableTransparencyWithSelection;
}
bool GetDissolveTransparency() { return GetDissolveTransparency(R()); }
uint8_t GetSamplingSupport() { return R() ? R()->samplingSupport : 0; }
int32_t GetiCCprofileSize() { return R() ? R()->iCCprofileSize : 0; }
int32_t GetcanUseICCProfiles() { return R() ? R()->canUseICCProfiles : 0; }
Handle GetiCCprofileData() { return R() ? R()->iCCprofileData : nullptr; }
RGBColor GetForeground() { return R() ? R()->foreground : RGBColor{}; }
RGBColor GetBackground() { return R() ? R()->background : RGBColor{}; }
int32_t GetDepth() { return R() ? R()->depth : 0; }

// Decided by the plane count alone, so any count of 3 or more, 4 included, counts as RGB.
bool IsGreyscale_call(const FilterRecord* record) { return record && record->planes < 3; }
bool IsRGB_call(const FilterRecord* record) { return record && record->planes >= 3; }
bool IsGrey_call(const FilterRecord* record) {
    const int16_t m = record ? record->imageMode : -1;
    return m == imageModeGreyscale || m == imageModeGrey16 || m == imageModeGrey32;
}
bool IsRGBColor_call(const FilterRecord* record) {
    const int16_t m = record ? record->imageMode : -1;
    return m == imageModeRGB || m == imageModeRGB48 || m == imageModeRGB96;
}
// Mode and depth must agree: an imageModeRGB record with depth 16 passes neither Is8_call nor
// Is16_call.
bool Is8_call(const FilterRecord* record) {
    const int16_t m = record ? record->imageMode : -1;
    return (m == imageModeGreyscale || m == imageModeRGB) && record->depth <= 8;
}
bool Is16_call(const FilterRecord* record) {
    const int16_t m = record ? record->imageMode : -1;
    return (m == imageModeGrey16 || m == imageModeRGB48) && record->depth == 16;
}
// Unlike the 8- and 16-bit tests, either a 32-bit mode or a depth of 32 is enough on its own.
bool Is32_call(const FilterRecord* record) {
    if (!record) return false;
    const int16_t m = record->imageMode;
    return m == imageModeRGB96 || m == imageModeGrey32 || record->depth == 32;
}
// The preview never renders floats, whatever the record says; any destination other than the
// preview or the offscreen pyramid is judged by the host's record.
bool Is32_destination(const FilterRecord* record, int32_t destination, int64_t offscreenPixelKind) {
    if (destination == kRenderToPreview) return false;
    if (destination != kRenderToOffscreen) return Is32_call(record);
    return offscreenPixelKind == 5 || offscreenPixelKind == 9;
}

// Without a record there are no planes: greyscale.
bool IsGreyscale_call() { return !R() || IsGreyscale_call(R()); }
bool IsRGB_call() { return IsRGB_call(R()); }
bool IsGrey_call() { return IsGrey_call(R()); }
bool IsRGBColor_call() { return IsRGBColor_call(R()); }
bool Is8_call() { return Is8_call(R()); }
bool Is16_call() { return Is16_call(R()); }
bool Is32_call() { return Is32_call(R()); }
// Without gParams the destination is taken as the host. Without storage or an offscreen target the
// kind is -1, which matches neither float kind.
bool Is32_destination() {
    const int32_t destination = gParams ? gParams->renderDestination : kRenderToHost;
    const PyramidDescriptor* target = gData && gData->storage ? OffscreenRenderTarget(gData->storage) : nullptr;
    return Is32_destination(R(), destination, target ? target->kind : -1);
}
bool IsMultichannel_call() { return GetImageMode() == imageModeMultichannel; }

// Any mode that is not grey, multichannel included, is shown as RGB.
int16_t DisplayPixelsMode() { return IsGrey_call() ? imageModeGreyscale : imageModeRGB; }

// The first argument is ignored. With planes 0 the high planes become -1.
void SetPlanesScalingPadding(int32_t, Fixed rate, int16_t padding) {
    if (!R()) return;
    R()->inLoPlane = R()->outLoPlane = 0;
    R()->inHiPlane = R()->outHiPlane = int16_t(R()->planes - 1);
    R()->inputRate = rate;
    R()->maskRate = rate;
    R()->inputPadding = R()->outputPadding = R()->maskPadding = padding;
}

void SetBufferSpace(int32_t bytes) {
    if (R()) R()->bufferSpace = bytes;
}

void SetAutoMask(bool on) {
    if (R()) R()->autoMask = on;
}

// A count of 0 or below becomes 1.
void ProgressMeterSetNumberOfPhases(int32_t n) {
    if (gParams) gParams->progressPhaseCount = std::max(n, 1);
}
// Clamped into 1 .. count: with a count of 3, phase 7 becomes 3 and phase 0 becomes 1. A stored
// count below 1 is treated as 1.
void ProgressMeterSetCurrentPhase(int32_t p) {
    if (gParams) gParams->progressPhase = p < 1 ? 1 : std::min(p, std::max(gParams->progressPhaseCount, 1));
}
void ProgressMeterSetNoPhase() {
    if (gParams) gParams->progressPhase = -1;
}
// Without gParams these read as one phase and no current phase.
int32_t ProgressMeterGetNumberOfPhases() { return gParams ? gParams->progressPhaseCount : 1; }
int32_t ProgressMeterGetCurrentPhase() { return gParams ? gParams->progressPhase : -1; }

// The first argument is ignored. Nothing is reported without a record or a progress procedure.
void UpdateProgress_qev(int32_t, int32_t done, int32_t total) {
    if (R() && R()->progressProc) R()->progressProc(done + 1, total);
}

// Renders to other destinations return before the counters change. The statics outlive a render,
// so a new render starting at done 0 always reports and restarts the count. For example, done 0
// reports; done 1, 2, 3 each rise by less than 5 and only the sixteenth such call reports; a jump
// from 3 to 10 reports at once and resets calls.
void CCUpdateProgress_core(int32_t x, int32_t done, int32_t total) {
    // Main thread only, as every host call.
    static int32_t calls = 0;
    static int32_t lastDone = 0;
    if (gParams && gParams->renderDestination != kRenderToHost) return;
    bool report;
    if (done == 0 || done - lastDone >= 5 || done < lastDone) {
        calls = 0;
        report = true;
    } else {
        report = ++calls % 16 == 0;
    }
    lastDone = done;
    if (report) UpdateProgress_qev(x, done, total);
}

// Only error -108 raises the memory alert; every other code is ignored here.
void WhineAboutMemory(OSErr error) {
    if (error == -108) ReportMemoryAlert();
}

int32_t ShowVersionAlert() { return 0; }
void ShowAbout() {}
