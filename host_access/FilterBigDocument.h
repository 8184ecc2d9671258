// Accessors of the host's filter record (gFilterRecord). Rectangles and
// points use the 32-bit big-document form when the host's big-document
// record exists and says the plug-in uses 32-bit coordinates, else the 16-bit
// form, widened; setters write the form the host reads.
#pragma once

#include <cstdint>

#include "platform/host/filter_record.h"

// True when rectangles travel in the big-document record (of the filter
// record, or of the record given).
bool UsesBigDocument();
bool UsesBigDocument(const FilterRecord* record);
// Asks for 32-bit coordinates when the host offers a big-document record.
void RequestBigDocumentCoordinates();

VPoint GetImageSize();
VRect GetFilterRect();
VRect GetInRect();
VRect GetOutRect();
VRect GetOutRect(const FilterRecord* record);
VRect GetMaskRect();
VPoint GetFloatCoord();
VPoint GetWholeSize();
void SetInRect(const VRect& r);
void SetOutRect(const VRect& r);
void SetMaskRect(const VRect& r);

BufferProcs* GetBufferProcs();
HandleProcs* GetHandleProcs();
ColorServicesProc GetColorServices();
ProgressProc GetProgressProc();
DisplayPixelsProc GetDisplayPixels();
ReadDescriptorProcs* GetReadDescriptorProcs();
WriteDescriptorProcs* GetWriteDescriptorProcs();
PIDescriptorParameters* GetDescriptorParameters();
void* GetPlatformData();

int16_t Get_inLayerPlanes();
int16_t GetInLayerPlanes();
int16_t GetOutLayerPlanes();
int16_t GetPlanes();
int16_t GetInHiPlane();
int16_t GetInLoPlane();
int16_t GetOutHiPlanes();
int16_t GetOutLoPlane();
int16_t GetInTransparencyMask();
int16_t GetOutTransparencyMask();
int16_t GetInLayerMasks();
int16_t GetOutLayerMasks();

void* GetInData();
void* GetOutData();
void* GetMaskData();
bool GetHaveMask();
int32_t GetInRowBytes();
int32_t GetOutRowBytes();
int32_t GetMaskRowBytes();
// The same row strides, and the bytes from one pixel to the next.
int32_t getInRowBytes();
int32_t getOutRowBytes();
int32_t getInColumnBytes();
int32_t getOutColumnBytes();
// Input planes requested: high plane - low plane + 1.
int16_t Get_srcStride();
// Bytes between a pixel's samples in the host's output: its planes.
int16_t Get_dstStride();
// The host's output transparency-mask field.
int16_t Get_alphaTarget();

int16_t GetImageMode();
OSType GetHostSig();
int16_t GetFilterCase();
// The layer's transparency may be changed: filter case 4 or 5.
bool GetDissolveTransparency();
bool GetDissolveTransparency(const FilterRecord* record);
uint8_t GetSamplingSupport();
int32_t GetiCCprofileSize();
int32_t GetcanUseICCProfiles();
Handle GetiCCprofileData();
RGBColor GetForeground();
RGBColor GetBackground();
int32_t GetDepth();

// The mode and depth tests a task's pixel layout carries: greyscale by the
// planes (fewer than 3), grey and RGB colour by the image mode, and the
// depths 8 (mode 1 or 3), 16 (mode 10 or 11) and 32 (mode 16 or 17, or
// depth 32). The forms with a record ask that record (false without one).
bool IsGreyscale_call();
bool IsRGB_call();
bool IsGrey_call();
bool IsRGBColor_call();
bool Is8_call();
bool Is16_call();
bool Is32_call();
bool IsGreyscale_call(const FilterRecord* record);
bool IsRGB_call(const FilterRecord* record);
bool IsGrey_call(const FilterRecord* record);
bool IsRGBColor_call(const FilterRecord* record);
bool Is8_call(const FilterRecord* record);
bool Is16_call(const FilterRecord* record);
bool Is32_call(const FilterRecord* record);
// Whether a render writes floats: for an offscreen pyramid, one of the float
// kinds (5 or 9); never for the preview; for the host, Is32_call. The form
// with a record takes the destination and the offscreen pyramid's kind (-1
// when there is none) as given.
bool Is32_destination();
bool Is32_destination(const FilterRecord* record, int32_t destination, int64_t offscreenPixelKind);
bool IsMultichannel_call();
// The mode the host's display shows the image in: grey or RGB.
int16_t DisplayPixelsMode();

// Input and output planes 0 .. planes - 1, input and mask rates (16.16) and
// the input, output and mask padding.
void SetPlanesScalingPadding(int32_t x, Fixed rate, int16_t padding);
void SetBufferSpace(int32_t bytes);
void SetAutoMask(bool on);

// Progress phases of a render, kept in Parameters: the count is at least 1,
// the current phase 1 .. count; no phase (-1) reports no progress.
void ProgressMeterSetNumberOfPhases(int32_t n);
void ProgressMeterSetCurrentPhase(int32_t p);
void ProgressMeterSetNoPhase();
int32_t ProgressMeterGetNumberOfPhases();
int32_t ProgressMeterGetCurrentPhase();

// The host's progress procedure with (done + 1, total).
void UpdateProgress_qev(int32_t x, int32_t done, int32_t total);
// The same, thinned out, for renders to the host alone: at done 0, then on
// every sixteenth call of a run whose done values rise by less than 5; a
// jump of 5 or more (or back) starts a new run, which reports at once.
void CCUpdateProgress_core(int32_t x, int32_t done, int32_t total);
void WhineAboutMemory(OSErr error);
// The plug-in has one version: no alert about another. Answers 0.
int32_t ShowVersionAlert();
// The about box is the dialog's (its about sheet); the host side shows nothing.
void ShowAbout();
