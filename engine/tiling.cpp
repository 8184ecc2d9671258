/*
 * Divides a job's rectangle into tiles, places each tile, sizes and allocates the per-task reply
 * grids and render colours, and fills a pixel description from the host's filter record. A
 * TileTracker is set up by InitTILETRACKER or its bigness variant, which counts the tiles for the
 * partitioning kind and resets the cursor. CalculateRectOfThisTile then gives the rectangle of
 * tile t relative to the job rectangle, and AbsoluteTileRect shifts it into document coordinates.
 * A task either gets grids of its own (AllocateTileBuffers) or is readied to borrow its worker's
 * grid (AllocateTileBuffersBesideGrid, RemakeTaskForTile). Dump_Buffer_Vort_Task frees a task and
 * everything it holds.
 */
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "common/memory.h"
#include "platform/foundation_threads.h"
#include "platform/host/filter_record.h"
#include "records/vort.h"
#include "engine/task_engine_globals.h"
#include "host_access/FilterBigDocument.h"
#include "host_access/host_rects.h"
#include "engine/task_records.h"

// The engine's process-wide state; this file reads its allocator hook, data, pyramids, render
// destination and total rectangle.
TaskEngineGlobals gTaskEngine;

// With no allocateBlock hook set, blocks come from RobustNewPtr; callers treat a null result from
// either as a failed allocation.
void* TaskEngineNewBlock(size_t size) {
    return gTaskEngine.allocateBlock ? gTaskEngine.allocateBlock(size) : RobustNewPtr(size);
}

namespace {

// The side of a band in the band partitionings: 64 rows or 64 columns, the last band shorter. For
// example, h = 150 gives bands of 64, 64 and 22 rows.
constexpr int64_t kChunkExtent = 64;

// Division rounded up, where zero or negative n gives 0. For example, CeilDiv(130, 64) = (130 +
// 63) / 64 = 3. s must be at least 1, and callers pass a bigness of 1 or more, or 64.
int64_t CeilDiv(int64_t n, int64_t s) { return n <= 0 ? 0 : (n + s - 1) / s; }

// Narrows the 64-bit edges into VRect's 32-bit fields.
VRect MakeVRect(int64_t top, int64_t left, int64_t bottom, int64_t right) {
    return VRect{int32_t(top), int32_t(left), int32_t(bottom), int32_t(right)};
}

}  // namespace

void InitTILETRACKER(TileTracker* tracker, VRect whole, int64_t kind) {
    InitTILETRACKERwithBigness(tracker, whole, kind, kDefaultTileBigness);
}

// A null tracker is ignored. bigness is the side of a square that kPartitionSquares uses.
void InitTILETRACKERwithBigness(TileTracker* tracker, VRect whole, int64_t kind, int64_t bigness) {
    if (!tracker) return;
    tracker->bigness = bigness;
    InitTILETRACKER_core(tracker, whole, kind);
}

void InitTILETRACKER_core(TileTracker* tracker, VRect whole, int64_t kind) {
    // A side below 1 would divide by zero: squares take the default side.
    if (tracker->bigness < 1) tracker->bigness = kDefaultTileBigness;
    tracker->whole_job_rect = whole;
    // An inverted rectangle is an empty job.
    int64_t w = std::max<int64_t>(0, int64_t(whole.right) - whole.left);
    int64_t h = std::max<int64_t>(0, int64_t(whole.bottom) - whole.top);
    tracker->job_pixels_x = w;
    tracker->job_pixels_y = h;
    tracker->partitioning = kind;
    bool empty = w == 0 || h == 0;
    // For squares, take w = 300, h = 200 and side 128: that is 3 tiles across and 2 down, so 6
    // tiles. Rows give one tile per pixel row and columns one per pixel column. Bands give one
    // tile per 64 rows or columns.
    switch (kind) {
        case kPartitionSquares:
            tracker->tiles_across = TilesAcross(w, tracker->bigness);
            tracker->tilecount = TilesToCoverRect(w, h, tracker->bigness);
            break;
        case kPartitionRowsSerial:
        case kPartitionRows:
            tracker->tiles_across = 1;
            tracker->tilecount = empty ? 0 : h;
            break;
        case kPartitionColumns:
            tracker->tiles_across = w;
            tracker->tilecount = empty ? 0 : w;
            break;
        case kPartitionRowBands:
        case kPartitionRowBandsSerial:
            tracker->tiles_across = 1;
            tracker->tilecount = empty ? 0 : CeilDiv(h, kChunkExtent);
            break;
        case kPartitionColumnBands:
            tracker->tiles_across = CeilDiv(w, kChunkExtent);
            tracker->tilecount = empty ? 0 : tracker->tiles_across;
            break;
        default:  // kind 2 and unknown kinds keep the counts they had
            break;
    }
    // The cursor returns to the first tile. The tile rectangle and the grid shape are marked unset
    // with -1 until CalculateRectOfThisTile and SetGridShape fill them.
    tracker->t = 0;
    tracker->current_tile_rect = VRect{-1, -1, -1, -1};
    tracker->buffer_x_elements = -1;
    tracker->buffer_y_elements = -1;
}

// Tile rectangles are relative to the job rectangle's top-left corner, and this adds that offset.
// For example, a job at top 10, left 20 turns the tile (0, 64, 64, 128) into (10, 84, 74, 148).
VRect AbsoluteTileRect(const TileTracker& tracker) {
    const VRect whole = tracker.whole_job_rect;
    const VRect tile = tracker.current_tile_rect;
    return VRect{tile.top + whole.top, tile.left + whole.left, tile.bottom + whole.top,
                 tile.right + whole.left};
}

// Places tile tracker->t. Squares go in row-major order: with 3 across, t = 4 gives row 1 and
// column 1. With side 128 and h = 200 that tile spans rows 128 to 200, because YExtentOfNthTile(1,
// 200, 128) is 72.
void CalculateRectOfThisTile(TileTracker* tracker) {
    const int64_t t = tracker->t;
    const int64_t w = tracker->job_pixels_x;
    const int64_t h = tracker->job_pixels_y;
    switch (tracker->partitioning) {
        case kPartitionSquares: {
            const int64_t side = tracker->bigness;
            // across is clamped to 1 so that a tracker with zero tiles across does not divide by
            // zero.
            const int64_t across = std::max<int64_t>(1, tracker->tiles_across);
            const int64_t r = t / across, c = t % across;
            tracker->current_tile_rect =
                MakeVRect(r * side, c * side, r * side + YExtentOfNthTile(r, h, side),
                          c * side + XExtentOfNthTile(c, w, side));
            break;
        }
        // Tile t is the one-pixel-high row t, across the full width.
        case kPartitionRowsSerial:
        case kPartitionRows:
            tracker->current_tile_rect = MakeVRect(t, 0, t + 1, w);
            break;
        case kPartitionColumns:
            tracker->current_tile_rect = MakeVRect(0, t, h, t + 1);
            break;
        // Band t covers rows 64t up to 64t + 64, clipped at the job's height.
        case kPartitionRowBands:
        case kPartitionRowBandsSerial:
            tracker->current_tile_rect =
                MakeVRect(kChunkExtent * t, 0, std::min(kChunkExtent * t + kChunkExtent, h), w);
            break;
        case kPartitionColumnBands:
            tracker->current_tile_rect =
                MakeVRect(0, kChunkExtent * t, h, std::min(kChunkExtent * t + kChunkExtent, w));
            break;
        default:
            break;
    }
}

// Copies a's whole record over b byte for byte and returns a, not b. If either pointer is null,
// nothing is copied.
TileTracker* cloneAtoB(TileTracker* a, TileTracker* b) {
    if (a && b) std::memcpy(static_cast<void*>(b), a, sizeof(TileTracker));
    return a;
}

int64_t TilesAcross(int64_t extent, int64_t side) { return CeilDiv(extent, side); }
int64_t TilesUpAndDown(int64_t extent, int64_t side) { return CeilDiv(extent, side); }

int64_t TilesToCoverRect(int64_t width, int64_t height, int64_t side) {
    return CeilDiv(height, side) * CeilDiv(width, side);
}

// Every tile but the last is side long, and the last takes the remainder. For example, extent 300
// with side 128 gives 3 tiles, the last 300 - 256 = 44 long. With extent 256 the last is a full
// 128.
int64_t XExtentOfNthTile(int64_t n, int64_t extent, int64_t side) {
    int64_t tiles = CeilDiv(extent, side);
    return n == tiles - 1 ? extent - (tiles - 1) * side : side;
}

int64_t YExtentOfNthTile(int64_t n, int64_t extent, int64_t side) {
    return XExtentOfNthTile(n, extent, side);
}

int64_t VariableChunkExtent() { return kChunkExtent; }
void report_tile_size() {}

// Returns the address of the context's own replyGrid field, so a caller can set or clear the grid
// in place.
MirelYummy** TaskReplyGridOf(vort* context) { return &context->replyGrid; }

// The record is zeroed first, so a null filter record leaves every field 0. The scale constants
// follow the depth: 8-bit gives a maximum of 255, 16-bit gives 32768 with SCALE 128, and any other
// depth gives an opaque alpha and a white point of 1.
void initPixelInfo(pixel_info* info, const FilterRecord* record, int32_t renderDestination,
                   int32_t offscreenPixelKind) {
    std::memset(info, 0, sizeof(pixel_info));
    if (!record) return;
    info->GetDissolveTransparency = GetDissolveTransparency(record);
    info->GetPlanes = record->planes;
    info->GetInHiPlane = record->inHiPlane;
    info->GetInLoPlane = record->inLoPlane;
    info->GetInData = record->inData;
    info->GetOutData = record->outData;
    info->Get_inLayerPlanes = record->inLayerPlanes;
    info->Get_outLayerPlanes = record->outLayerPlanes;
    info->GetInRowBytes = record->inRowBytes;
    info->GetOutRowBytes = record->outRowBytes;
    info->IsGreyscale__ = IsGreyscale_call(record);
    info->IsRGB__ = IsRGB_call(record);
    info->IsGrey__ = IsGrey_call(record);
    info->IsRGBColor__ = IsRGBColor_call(record);
    info->Is8_call = Is8_call(record);
    info->GetHaveMask = record->haveMask;
    info->Is16_call = Is16_call(record);
    info->Is32_call = Is32_call(record);
    info->Is32_destination__ = Is32_destination(record, renderDestination, offscreenPixelKind);
    info->GetOutRect = GetOutRect(record);
    info->GetMaskData = record->maskData;
    info->GetMaskRowBytes = record->maskRowBytes;
    info->GetHostSig = record->hostSig;
    info->Get_dstStride = record->planes;
    if (info->Is8_call) {
        info->MAXIMUM = 255, info->OPAQUEALPHA = 255, info->WHITEPOINT = 255.0f;
        info->HALF_MAXIMUM = 128, info->SCALE = 1;
    } else if (info->Is16_call) {
        info->MAXIMUM = 32768, info->OPAQUEALPHA = 32768, info->WHITEPOINT = 32768.0f;
        info->HALF_MAXIMUM = 16384, info->SCALE = 128;
    } else {
        info->MAXIMUM = 65535, info->OPAQUEALPHA = 1, info->WHITEPOINT = 1.0f;
        info->HALF_MAXIMUM = 32767, info->SCALE = 128;
    }
    // The reciprocals are worked out once so that per-pixel code can multiply rather than divide.
    info->MAXIMUMf = float(info->MAXIMUM);
    info->MAXIMUMd = double(info->MAXIMUM);
    info->reciprocal_MAXIMUM = 1.0f / info->MAXIMUMf;
    info->reciprocal_OPAQUEALPHA = 1.0f / float(info->OPAQUEALPHA);
    info->reciprocal_WHITEPOINT = 1.0f / info->WHITEPOINT;
}

int64_t GetScheduledProcessorCount() { return NSProcessInfo_activeProcessorCount(); }
int64_t MacActiveProcessorCountQev() { return NSProcessInfo_activeProcessorCount(); }

// One task per active processor, at least 1, but never more than the tiles first through last;
// last below first gives 0. For example, 8 processors with tiles 0 to 3 give 4 tasks.
int64_t GetSuitableTaskCount(int64_t first, int64_t last) {
    return std::min<int64_t>(std::max<int64_t>(MacActiveProcessorCountQev(), 1), std::max<int64_t>(last - first + 1, 0));
}

void Start_multithreading() {}
void End_multithreading() {}

// The serial kinds, whose tiles the block variant's workers take one at a time, in order.
bool partitionIsSerial(int64_t kind) {
    return kind == kPartitionRowsSerial || kind == kPartitionKeepCounts ||
           kind == kPartitionRowBandsSerial;
}

// Zeroes every field, then sets blur to 1.
void initTaskGuidance(TaskGuidance* guidance) {
    std::memset(guidance, 0, sizeof(TaskGuidance));
    guidance->blur = 1.0f;
    guidance->proxy = nullptr;
}

// Only the fields named here are reset; unlike initTaskGuidance, every other field keeps its
// value. A level of -1 and an empty job rectangle are the defaults.
void GetDefaultGuidance(TaskGuidance* guidance, proxyBufferRecord* proxy) {
    guidance->source = nullptr;
    for (PyramidDescriptor*& p : guidance->pyramids) p = nullptr;
    guidance->level = -1;
    guidance->jobRect = VRect{0, 0, 0, 0};
    guidance->flag = 1;
    guidance->blur = 1.0f;
    guidance->proxy = proxy;
}

bool IsStandardTaskPurpose(int64_t purpose) {
    return purpose == kPurposeReduceLevel || purpose == kPurposeReduceLevelHighQuality || purpose == kPurposeFillLevel0 ||
           purpose == kPurposeReduceBlocks || purpose == kPurposeFinishBlocks;
}

// The output goes to the offscreen pyramid when renderDestination is 2, and to the main pyramid
// otherwise. The caller's preroll is skipped for the level reductions. The unnamed parameter is
// ignored.
void SetUpATileKindOfTask(PerTaskStuffType* task, int64_t purpose, int64_t,
                          int32_t contextCount, const TaskGuidance* guidance,
                          void (*preroll)(PerTaskStuffType* task)) {
    task->purpose = purpose;
    task->data = gTaskEngine.data;
    task->marker = -1;
    task->outputPyramid =
        gTaskEngine.renderDestination == 2 ? gTaskEngine.offscreenPyramid : gTaskEngine.mainPyramid;
    task->contextCount = contextCount;
    task->guidance = *guidance;
    if (preroll && !PrerollOneTileTask_forStandardTask(task)) preroll(task);
}

namespace {

// The grid's shape for the task's tile; false when its size in bytes, for
// cells of cellBytes, does not fit in memory's address range.
bool SetGridShape(PerTaskStuffType* task, size_t cellBytes, size_t* bytes) {
    const VRect tile = task->tracker.current_tile_rect;
    // The grid is the tile plus a border of one cell on each side: a 64 x 64 tile gives 66 x 66
    // cells, times cellBytes. Both products are checked for overflow. The shape is stored even
    // when the result is false.
    task->tracker.buffer_x_elements = int64_t(tile.right) - tile.left + 2;
    task->tracker.buffer_y_elements = int64_t(tile.bottom) - tile.top + 2;
    return !__builtin_mul_overflow(size_t(task->tracker.buffer_x_elements), size_t(task->tracker.buffer_y_elements),
                                   bytes) &&
           !__builtin_mul_overflow(*bytes, cellBytes, bytes);
}

size_t TilePixels(const PerTaskStuffType* task) {
    const VRect& r = task->tracker.current_tile_rect;
    // The count is at least 1, so an empty tile still asks for a block of nonzero size.
    return std::max<size_t>(size_t(int64_t(r.right) - r.left) * size_t(int64_t(r.bottom) - r.top), 1);
}

// Names the context after the task; its worker lends the grid.
void ReadyLoneContext(PerTaskStuffType* task) {
    vort& context = task->context[0];
    // Identifiers 0 and 1000 match what AllocateTileBuffers gives context 0: n and n + 1000.
    context.identifiers[0] = 0;
    context.identifiers[1] = 1000;
    context.task = task;
    context.replyGrid = nullptr;
}

// A render tile's colours, gathered on its thread for the main thread's copy.
bool AllocateTileColours(PerTaskStuffType* task) {
    // A task that is not a render needs no colours and counts as a success. A render tile takes 4
    // floats per pixel, so 64 x 64 pixels need 65,536 bytes.
    if (task->purpose != kPurposeRender) return true;
    task->tileColours = static_cast<float*>(TaskEngineNewBlock(TilePixels(task) * 4 * sizeof(float)));
    return task->tileColours != nullptr;
}

}  // namespace

bool AllocateTileBuffers(PerTaskStuffType* task, size_t cellBytes, int32_t count) {
    // A count below 1 makes nothing and succeeds.
    if (count < 1) return true;
    // A grid whose size does not fit in memory's address range is a grid that
    // cannot be allocated.
    size_t bytes = 0;
    const bool fits = SetGridShape(task, cellBytes, &bytes);
    bool allMade = true;
    // A failed allocation does not stop the loop: each context still gets its identifiers, its
    // task, and either a grid or null.
    for (int32_t n = 0; n < count; ++n) {
        vort& context = task->context[n];
        context.identifiers[0] = n;
        context.identifiers[1] = n + 1000;
        context.task = task;
        context.replyGrid = fits && bytes > 0 ? static_cast<MirelYummy*>(TaskEngineNewBlock(bytes)) : nullptr;
        // A zero-byte grid, as with cellBytes 0, is left null without counting as a failure; a
        // size that overflows does count as one.
        if (!context.replyGrid && (!fits || bytes > 0)) allMade = false;
    }
    return AllocateTileColours(task) && allMade;
}

bool AllocateTileBuffersBesideGrid(PerTaskStuffType* task, size_t cellBytes) {
    size_t bytes = 0;
    // Fails when the grid size overflows or the task has other than one context. Otherwise the
    // shape is set and the grid is left for the worker to lend.
    if (!SetGridShape(task, cellBytes, &bytes) || task->contextCount != 1) return false;
    ReadyLoneContext(task);
    return true;
}

// Finds the largest tile's cell count, with border cells added on each side, by walking a copy of
// the tracker so that the caller's cursor is untouched. For example, squares of side 128 with
// border 1 give 130 x 130 = 16,900 cells for a full tile.
size_t LargestTileCells(const TileTracker& tracker, int64_t border) {
    size_t largest = 0;
    TileTracker t = tracker;
    for (t.t = 0; t.t < tracker.tilecount; ++t.t) {
        CalculateRectOfThisTile(&t);
        const VRect r = t.current_tile_rect;
        largest = std::max(largest, size_t(int64_t(r.right) - r.left + 2 * border) *
                                        size_t(int64_t(r.bottom) - r.top + 2 * border));
    }
    return largest;
}

bool RemakeTaskForTile(PerTaskStuffType* task, const TileTracker& tracker, int64_t purpose, bool renders) {
    // A task holding colours of its own is not one of the pool's.
    if (!task || !task->context || task->contextCount != 1 || task->tileColours) return false;
    vort* context = task->context;
    // In a render, the whole record and its context are zeroed.
    if (renders) {
        std::memset(static_cast<void*>(task), 0, sizeof(PerTaskStuffType));
        std::memset(static_cast<void*>(context), 0, sizeof(vort));
    } else {
        // The record but its render hints, most of its bytes: clearing them
        // and the context, some 55 KB a tile, would take longer than many
        // such tiles' own work.
        auto* bytes = reinterpret_cast<unsigned char*>(task);
        // Every byte but the hints is zeroed. The context is left as it was.
        constexpr size_t hints = offsetof(PerTaskStuffType, hints), after = hints + sizeof(task->hints);
        std::memset(bytes, 0, hints);
        std::memset(bytes + after, 0, sizeof(PerTaskStuffType) - after);
    }
    // The memsets cleared these fields, so the tracker, purpose, context pointer and count are set
    // back here, and the colours stay null.
    task->tracker = tracker;
    task->purpose = purpose;
    task->context = context;
    task->contextCount = 1;
    size_t bytes = 0;
    // A cell size of 0 sets only the grid's shape; the byte count is not used.
    SetGridShape(task, 0, &bytes);
    ReadyLoneContext(task);
    return true;
}

// Forgets the grids without freeing them, so that grids a worker lent stay the worker's.
void NullifyTileBuffers(vort* records, int32_t count) {
    if (!records || count < 1) return;
    for (int32_t n = 0; n < count; ++n) records[n].replyGrid = nullptr;
}

void DisposeTileBuffers(vort* records, int32_t count) {
    if (!records || count < 1) return;
    for (int32_t n = 0; n < count; ++n) RobustDisposePtr(&records[n].replyGrid);
}

// Frees the contexts' grids before the context array that holds their pointers, then the colours,
// then the record. A null handle or a null record is ignored.
void Dump_Buffer_Vort_Task(PerTaskStuffType** task) {
    if (!task || !*task) return;
    if ((*task)->context) {
        DisposeTileBuffers((*task)->context, (*task)->contextCount);
        RobustDisposePtr(&(*task)->context);
    }
    RobustDisposePtr(&(*task)->tileColours);
    RobustDisposePtr(task);
}

// Only the two level reductions skip the caller's preroll and postroll.
bool PrerollOneTileTask_forStandardTask(const PerTaskStuffType* task) {
    return task && (task->purpose == kPurposeReduceLevel || task->purpose == kPurposeReduceLevelHighQuality);
}

bool PostrollOneTileTask_forStandardTask(const PerTaskStuffType* task) {
    return PrerollOneTileTask_forStandardTask(task);
}

int64_t MaxDepthFunctionForStandardThreadableTask() { return 1; }

// A standard task covers its guidance's job rectangle. Any other purpose, or a standard one with
// null guidance, covers the engine's total rectangle.
VRect GetRectangleForThisThreadableJob(int64_t purpose, const TaskGuidance* guidance) {
    if (IsStandardTaskPurpose(purpose) && guidance) return guidance->jobRect;
    return gTaskEngine.totalRect;
}
