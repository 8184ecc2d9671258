// The image store: one picture at up to 20 levels of detail, each level half
// the size of the one below, every level cut into tiles 512 pixels wide so a
// pixel's tile and offset follow from shifts and masks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/rectangles.h"
#include "records/pyramid_descriptor.h"

// ---- kind tables ----
int64_t bytes_per_pixel_from_kind(int64_t kind);
int64_t bytes_per_pixel_from_kind_and_Qness(int64_t kind, int64_t bordered);
int64_t components_per_pixel_from_kind(int64_t kind);
int64_t bytes_per_component_from_kind(int64_t kind);
int64_t pyrkind_from_bytesize(int64_t n);
float full_scale_from_kind(int64_t kind);
// The kind for a host image: modes 10 and 11 by depth (16 bits: kind 4, else
// 3), modes 16 and 17 kind 9, other modes 3; a depth of 32 always kind 9.
int64_t GetPyramidDatakindThatSuitsHostMode(int64_t hostImageMode, int64_t hostDepth);
// The same for the image of the current host call.
int64_t GetPyramidDatakindThatSuitsHostMode();

// ---- level geometry (w, h the level-0 interior size) ----
int64_t maybe_round_to_evenness(int64_t n);
void GetInteriorLevelDimensions(int64_t w, int64_t h, int64_t L, int64_t* outW, int64_t* outH);
void GetAllLevelDimensions(int64_t w, int64_t h, int64_t L, int64_t* outW, int64_t* outH,
                           int64_t bordered);
int64_t GetIdealLevelDimensions(const VRect* rect, int64_t L, float* outW, float* outH);
int64_t interior_pixels_in_level(int64_t w, int64_t h, int64_t L);
int64_t all_pixels_in_level(int64_t w, int64_t h, int64_t L, int64_t bordered);
int64_t pixel_offset_to_level(const VRect* rect, int64_t L, int64_t bordered);
int64_t byte_offset_to_level(const VRect* rect, int64_t L, int64_t bytesPerPixel, int64_t bordered);
int64_t top_level_of_pyramid_by_interior_dimensions(int64_t w, int64_t h);
int64_t all_pixels_in_Pyramid_by_rectangle(const VRect* rect, int64_t bordered);
int64_t bytes_in_pyramid_by_rectangle_and_Qness(const VRect* rect, int64_t bytesPerPixel,
                                                int64_t bordered);
void FindCheapTopLevel(PyramidDescriptor* pyr);
int64_t CountTilesForPyramid(int64_t w, int64_t h, int64_t bordered);

// ---- preparing a record before its first allocation ----
// The buffer procedures come from the host's filter record (none outside a
// host call), or from the owner that passes its own.
void InitPyramidProcs(PyramidDescriptor* pyr);
void InitPyramidProcs(PyramidDescriptor* pyr, BufferProcs* hostBufferProcs);
void InitPyramidProcs_from_another_pyr(PyramidDescriptor* pyr, const PyramidDescriptor* other);
void InitPyramidProcsCore(PyramidDescriptor* pyr);
void InitPyramidSincLocal(PyramidDescriptor* pyr);

// ---- allocation: 1 on success, 0 on failure ----
int64_t TryToAllocatePyramid_2006(PyramidDescriptor* pyr, int64_t width, int64_t height,
                                  int64_t kind, int64_t edgeMode, int64_t bordered);
int64_t TryToAllocatePyramid_new(PyramidDescriptor* pyr, int64_t width, int64_t height,
                                 int64_t kind, int64_t edgeMode);
int64_t TryToAllocateCanvas_new(PyramidDescriptor* pyr, int64_t width, int64_t height,
                                int64_t kind, int64_t edgeMode);
// The same allocation for callers that know only a pixel's size in bytes
// (1 grey, 2 one 16-bit component, anything else colour at 8 bits), which names
// the kind; pyramid and canvas are allocated alike.
int64_t TryToAllocatePyramid_old(PyramidDescriptor* pyr, int64_t width, int64_t height,
                                 int64_t bytesPerPixel, int64_t edgeMode);
int64_t TryToAllocateCanvas_old(PyramidDescriptor* pyr, int64_t width, int64_t height,
                                int64_t bytesPerPixel, int64_t edgeMode);
int64_t TryToAllocatePyramidOrCanvas_old(PyramidDescriptor* pyr, int64_t width, int64_t height,
                                         int64_t bytesPerPixel, int64_t edgeMode);
struct Data;
// The main (input) pyramid of data, of the kind that suits the host, edge mode 0.
bool AllocateColorPyramids(int64_t width, int64_t height, Data* data);
// The pyramid with the output's dimensions: the work area's offscreen pyramid
// when the render goes there, else the main pyramid; null outside a host call.
PyramidDescriptor* GetPyr_with_output_dimensions();
// A record of its own, prepared as InitPyramidProcs does, and allocated;
// null when either cannot be had.
PyramidDescriptor* AllocateDynamicPyramid(int64_t width, int64_t height, int64_t kind, int64_t edgeMode,
                                          int64_t bordered);
PyramidDescriptor* AllocateDynamicPyramid(int64_t width, int64_t height, int64_t kind,
                                          int64_t edgeMode, int64_t bordered, BufferProcs* hostBufferProcs);
int64_t AllocateAndInitMemtileList(PyramidDescriptor* pyr, int64_t n);
int64_t DoTotalTileAllocation(PyramidDescriptor* pyr, int64_t kind, int64_t width, int64_t height);
void InitFastPyramidOffsets(const VRect* rect, PyramidDescriptor* pyr, int64_t bytesPerPixel,
                            int64_t takeReference);
// The same from a level-0 interior size w x h.
void InitFastPyramidOffsetsWH(int64_t w, int64_t h, PyramidDescriptor* pyr, int64_t bytesPerPixel,
                              int64_t takeReference);

// ---- disposal ----
void DisposePyramidData(PyramidDescriptor* pyr);
void DiposeOfAnyTiles(PyramidDescriptor* pyr);
void DisposeDynamicPyramid(PyramidDescriptor** pyrPointer);
// The tiles of the six cube-face pyramids of the invocation's Data.
void DumpAnyCorpus();

// ---- copying and comparing ----
void CopyPyrAToB(const PyramidDescriptor* a, PyramidDescriptor* b);
void SwapDataOfSimilarPyrs(PyramidDescriptor* a, PyramidDescriptor* b);
bool PyramidsAreSimilar(const PyramidDescriptor* a, const PyramidDescriptor* b);
bool PyramidsAreSimilarSizeAtLevel0(const PyramidDescriptor* a, const PyramidDescriptor* b);
bool PyramidsAreSimilarSizeAndHeight(const PyramidDescriptor* a, const PyramidDescriptor* b);

// ---- tiles and levels ----
int64_t BytesInTile(const PyramidDescriptor* pyr, int64_t i);
int64_t PixelsInTile(const PyramidDescriptor* pyr, int64_t i);
void GetRectOfTile(const PyramidDescriptor* pyr, int64_t i, VRect* rect);
VRect GetVRectOfTile(const PyramidDescriptor* pyr, int64_t i);
void GetBoundingRectOfPyrLevel(const PyramidDescriptor* pyr, int64_t L, VRect* rect);
VRect GetBoundingVRectOfPyrLevel(const PyramidDescriptor* pyr, int64_t L);

inline bool PointIsOutsideOfPyrLevel(int64_t x, int64_t y, const PyramidDescriptor* pyr, int64_t L) {
    return static_cast<uint64_t>(x) >= static_cast<uint64_t>(pyr->width[L]) ||
           static_cast<uint64_t>(y) >= static_cast<uint64_t>(pyr->height[L]);
}

// ---- unit and pixel positions ----
// A unit position runs 0..1 across the picture at every level; a pixel
// position of level L has its pixel centres at whole numbers. Pixel x of
// level L covers level-0 columns x * 2^L .. (x + 1) * 2^L, so both directions
// scale by unitScaleX[L] (the level-0 width over 2^L). A level whose size was
// rounded up holds a little more than the picture: unit 1 lands short of its
// last pixel's far edge, and its interior width is not the scale.
inline float UnitToPixelX(const PyramidDescriptor* pyr, int64_t L, float u) { return u * pyr->unitScaleX[L] - 0.5f; }
inline float UnitToPixelY(const PyramidDescriptor* pyr, int64_t L, float v) { return v * pyr->unitScaleY[L] - 0.5f; }
inline float PixelToUnitX(const PyramidDescriptor* pyr, int64_t L, float X) {
    return (X + 0.5f) * (1.0f / pyr->unitScaleX[L]);
}
inline float PixelToUnitY(const PyramidDescriptor* pyr, int64_t L, float Y) {
    return (Y + 0.5f) * (1.0f / pyr->unitScaleY[L]);
}
