/*
 * Moves a render task's tile colours between the task and the host.
 * copy_pixels_of_tile_out_to_destination sets the record's autoMask and then copies out. The copy
 * re-reads the pixel info and writes the gathered colours as one tile, or writes each pixel as
 * transparent black when none were gathered. The two fill functions write tileColours row by row
 * from the host's input pixels or the preview's proxy buffer, then mark the colours gathered.
 */
#include "render/tile_copies.h"

#include <algorithm>
#include <cmath>

#include "host_access/FilterBigDocument.h"
#include "host_access/host_rects.h"
#include "host_access/host_utilities.h"
#include "records/parameters.h"
#include "records/plugin_globals.h"
#include "records/vort.h"
#include "render/host_pixels.h"
#include "engine/task_engine_globals.h"
#include "engine/task_records.h"

namespace {

// The global filter record when set, else the engine's.
const FilterRecord* Record() { return gFilterRecord ? gFilterRecord : gTaskEngine.filterRecord; }

// Where the running render writes, as the engine was told when it started.
int32_t Destination() { return gTaskEngine.renderDestination; }

// The glue mode of the render the task belongs to.
int32_t Blend(const PerTaskStuffType* task) { return task->context ? task->context->glueMode : 1; }

// Re-read before every copy, so the pixel info follows the current record, destination and
// offscreen kind.
void RefreshPixelInfo(PerTaskStuffType* task) {
    initPixelInfo(&task->tracker.pxl, Record(), Destination(), gTaskEngine.offscreenPixelKind);
}

}  // namespace

void mark_tile_copied_out() {
    // autoMask becomes true only when the host signature maps to kHostAffinity, and false for any
    // other host; nothing happens without a record.
    if (FilterRecord* r = const_cast<FilterRecord*>(Record())) r->autoMask = MapSignature(r->hostSig) == kHostAffinity;
}

void copy_pixels_of_tile_out_to_destination(PerTaskStuffType* task) {
    if (!task) return;
    mark_tile_copied_out();
    copy_tile_pixels_to_destination(task);
}

void copy_tile_pixels_to_destination(PerTaskStuffType* task) {
    if (!task) return;
    RefreshPixelInfo(task);
    // Only colours that were all gathered go out as one tile; otherwise every pixel is written
    // separately.
    if (task->tileColours && task->coloursGathered) {
        SetNovelOutputTile(&task->tracker, task->guidance.proxy, task->tileColours, Blend(task));
        return;
    }
    // A tile without its colours (its job stopped before they were all
    // made) is transparent black.
    const VRect tile = task->tracker.current_tile_rect;
    for (int64_t y = tile.top; y < tile.bottom; y++) {
        for (int64_t x = tile.left; x < tile.right; x++) {
            float colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            SetNovelOutputPixel(x, y, colour, 1, &task->tracker, task->guidance.proxy, Blend(task));
        }
    }
}

namespace {

// The task's colour of tile pixel (x, y) (job coordinates), row by row.
float* TileColourAt(PerTaskStuffType* task, int64_t x, int64_t y) {
    const VRect tile = task->tracker.current_tile_rect;
    // Row-major, four floats a pixel: for a tile with left 10, top 20 and right 42 (width 32),
    // pixel (12, 21) starts at 4 * (1 * 32 + 2) = 136.
    return task->tileColours + 4 * ((y - tile.top) * (int64_t(tile.right) - tile.left) + (x - tile.left));
}

}  // namespace

void copy_pixels_of_Photoshop_into_tile(PerTaskStuffType* task) {
    if (!task || !task->tileColours) return;
    RefreshPixelInfo(task);
    const VRect tile = task->tracker.current_tile_rect;
    for (int64_t y = tile.top; y < tile.bottom; y++)
        for (int64_t x = tile.left; x < tile.right; x++) GrabNovelInputPixel(x, y, TileColourAt(task, x, y), 1, &task->tracker);
    // Set only after every pixel of the tile has been read.
    task->coloursGathered = true;
}

void copy_pixels_of_proxybuffer_into_tile(PerTaskStuffType* task, const proxyBufferRecord* proxy) {
    if (!task || !task->tileColours) return;
    // Decided once, so the loop below never reads a missing proxy buffer.
    const bool fromProxy = Destination() == kRenderToPreview && proxy && proxy->pixels;
    const VRect tile = task->tracker.current_tile_rect;
    for (int64_t y = tile.top; y < tile.bottom; y++)
        for (int64_t x = tile.left; x < tile.right; x++) {
            float* colour = TileColourAt(task, x, y);
            // Without a preview to read, every pixel is transparent black.
            std::fill_n(colour, 4, 0.0f);
            if (fromProxy) GetProxyBufferPixel(x, y, colour, proxy);
        }
    task->coloursGathered = true;
}

void GrabTestPatternColor(int64_t x, int64_t y, float* colour) {
    // Adding 256 before the second modulo keeps negative coordinates in 0..255: x = -1, y = 0
    // gives -1 % 256 = -1, then 255, so red is 1.
    colour[0] = float(((x + y / 3) % 256 + 256) % 256) / 255.0f;
    const double g = 0.05 * std::sqrt(double(x) * double(x) + double(y) * double(y));
    // The fractional part of the scaled distance: (30, 40) lies 50 away, g = 2.5, so green is 0.5.
    colour[1] = float(g - std::floor(g));
    colour[2] = float(((3 * x + 251 * y) % 256 + 256) % 256) / 255.0f;
    colour[3] = 1.0f;
}
