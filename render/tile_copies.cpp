#include "render/tile_copies.h"

#include "host_access/FilterBigDocument.h"
#include "host_access/host_rects.h"
#include "records/parameters.h"
#include "records/plugin_globals.h"
#include "records/vort.h"
#include "render/host_pixels.h"
#include "engine/task_engine_globals.h"
#include "engine/task_records.h"

namespace {

constexpr OSType kAffinitySignature = MakeFourCC("AffP");

const FilterRecord* Record() { return gFilterRecord ? gFilterRecord : gTaskEngine.filterRecord; }

// Where the running render writes, as the engine was told when it started.
int32_t Destination() { return gTaskEngine.renderDestination; }

// The glue mode of the render the task belongs to.
int32_t Blend(const PerTaskStuffType* task) { return task->context ? task->context->glueMode : 1; }

void RefreshPixelInfo(PerTaskStuffType* task) {
    initPixelInfo(&task->tracker.pxl, Record(), Destination(), gTaskEngine.offscreenPixelKind);
}

}  // namespace

void mark_tile_copied_out() {
    if (FilterRecord* r = const_cast<FilterRecord*>(Record())) r->autoMask = r->hostSig == kAffinitySignature;
}

void copy_pixels_of_tile_out_to_destination(PerTaskStuffType* task) {
    if (!task) return;
    mark_tile_copied_out();
    copy_tile_pixels_to_destination(task);
}

void copy_tile_pixels_to_destination(PerTaskStuffType* task) {
    if (!task) return;
    RefreshPixelInfo(task);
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
