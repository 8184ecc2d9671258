// The border between the render and the host's pixel buffers: conversions
// between output pixels, unit and centred coordinates; reading input pixels
// and the selection mask; and writing one finished pixel (brightness limit,
// blend mode, mask, preview backdrop) into the destination of the render
// purpose: the host's output buffer, the preview buffer or the layer pyramid.
#pragma once

#include <cstdint>

#include "engine/task_records.h"
#include "platform/host/host_types.h"

struct PyramidDescriptor;
struct TileTracker;
struct proxyBufferRecord;
struct vort;
struct Data;
struct TStorage1;

// Bytes of one sample of the host's layout: 1, 2 or 4 (float).
inline int32_t BytesPerSample(const pixel_info& px) { return px.Is8_call ? 1 : px.Is16_call ? 2 : 4; }

// ---- coordinate conversions ----
// Pixel (px, py) at the given scale and offsets to unit coordinates (ufx,
// ufy) of the pyramid's frame and to centred ones (crx, cry): the pixel's
// far corner, (p + 1) / W at scale 1 and offset 0.
void PixelsToCorners(const PyramidDescriptor* pyr, float* ufx, float* ufy, float* crx, float* cry, float px,
                     float py, int64_t scale, int64_t offsetX, int64_t offsetY);
// The output's width, height and height / width: the input's (see
// GetInputProportions) except for the offscreen render, whose output is the
// layer pyramid's level 0.
void GetOutputProportions(const Data* data, float* width, float* height, float* aspect);
// Output and input sizes, aspects and reciprocals into the render context.
void GetInputOutputProportions(Data* data, vort* context);

// ---- reading ----
// One input pixel of the host's buffers at job position (x, y) as a unit
// colour; transparent black outside the tile or without input data.
void GrabNovelInputPixel(int64_t x, int64_t y, float* colour, int64_t rowMode, TileTracker* tracker);
// The pixel a result is laid over: the input pixel for the host and the
// preview, the main pyramid's level 0 for the offscreen render.
void GetPixelOfUnderlyingWhatsis(int64_t x, int64_t y, float* colour, int64_t rowMode, TileTracker* tracker);

// ---- writing ----
// Writes one finished colour at job position (x, y) to the destination the
// render purpose names, laid over the picture by glue mode `blend`.
void SetNovelOutputPixel(int64_t x, int64_t y, float* colour, int64_t rowMode, TileTracker* tracker,
                         proxyBufferRecord* proxy, int32_t blend);
// SetNovelOutputPixel for every pixel of the tracker's tile in rows, from
// the tile's colours in row order (four floats a pixel).
void SetNovelOutputTile(TileTracker* tracker, proxyBufferRecord* proxy, const float* colours, int32_t blend);
// The proxy buffer from the host's input at the proxy scale.
void UpdateProxyBuffer_with_quick_trivia(proxyBufferRecord* record);
