// Moving a render task's colours to the outside world: a finished tile's
// colours (the task's tileColours) to the destination, on the main thread
// inside the task's completion, except for an offscreen render, whose tiles
// write their own pixels on their threads.
#pragma once

#include <cstdint>

#include "platform/host/host_types.h"

struct PerTaskStuffType;
struct proxyBufferRecord;

void copy_pixels_of_tile_out_to_destination(PerTaskStuffType* task);
void mark_tile_copied_out();
void copy_tile_pixels_to_destination(PerTaskStuffType* task);

// Fills a task's colours from existing pixels, for purposes that start from
// them, on the task's own thread: the host's input pixels of the tile; or
// the preview's proxy pixels (clamped to the buffer) when the render goes to
// the preview and the buffer holds pixels, else transparent black.
void copy_pixels_of_Photoshop_into_tile(PerTaskStuffType* task);
void copy_pixels_of_proxybuffer_into_tile(PerTaskStuffType* task, const proxyBufferRecord* proxy);
// A test pattern: red (x + y div 3) mod 256 / 255, green the fraction of
// 0.05 sqrt(x^2 + y^2), blue (3x + 251y) mod 256 / 255, opaque.
void GrabTestPatternColor(int64_t x, int64_t y, float* colour);
