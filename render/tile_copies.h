// Moving a render task's colours to the outside world: a finished tile's
// colours (the task's tileColours) to the destination, on the main thread
// inside the task's completion, except for an offscreen render, whose tiles
// write their own pixels on their threads.
#pragma once

#include <cstdint>

#include "platform/host/host_types.h"

struct PerTaskStuffType;

void copy_pixels_of_tile_out_to_destination(PerTaskStuffType* task);
void mark_tile_copied_out();
void copy_tile_pixels_to_destination(PerTaskStuffType* task);
