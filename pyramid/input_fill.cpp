#include "pyramid/input_fill.h"

#include <algorithm>
#include <cstring>

#include "platform/host/result_codes.h"
#include "pyramid/cube_corpus.h"
#include "pyramid/image_fill.h"
#include "pyramid/level_paint.h"
#include "pyramid/mipmap.h"
#include "pyramid/overhang.h"
#include "pyramid/pixels.h"
#include "host_access/FilterBigDocument.h"
#include "records/data.h"
#include "records/input_modes.h"
#include "host_access/host_rects.h"
#include "records/parameters.h"
#include "host_access/host_result.h"
#include "records/plugin_globals.h"
#include "engine/task_engine_globals.h"
#include "engine/task_records.h"
#include "engine/task_runner.h"
#include "platform/foundation_threads.h"
#include "platform/page_touch.h"
#include "platform/phase_clock.h"

namespace {

// Input modes whose pictures wrap round the sphere in longitude.
bool WrapsAcross(int64_t mode) {
    switch (mode) {
        case kInputEquirectangular: case kInputCylindrical: case kInputGores12: case kInputMercator: case kInputEqualAreaCylinder: case kInputGores6: case kInputGores8: return true;
        default: return false;
    }
}

// The job of the fill: the whole filter rectangle at full size, or as the
// host reduces it at `rate` (its chunks at that scale without a preview
// offset).
void SetFullSizeJob(Data* data, int32_t rate) {
    VRect filter = GetFilterRect();
    if (rate > 1) filter = VRect{filter.top / rate, filter.left / rate, filter.bottom / rate, filter.right / rate};
    SetProcessableRect(filter);
    if (!data) return;
    data->width = int64_t{filter.right} - filter.left;
    data->height = int64_t{filter.bottom} - filter.top;
    data->jobTop = 0;
    data->jobBottom = data->height - 1;
    data->jobLeft = 0;
    data->jobRight = data->width - 1;
}

// The job fields SetFullSizeJob changes, kept and put back.
struct JobFields {
    int64_t width, height, jobTop, jobBottom, jobLeft, jobRight;
};
JobFields JobOf(const Data& d) { return JobFields{d.width, d.height, d.jobTop, d.jobBottom, d.jobLeft, d.jobRight}; }
void RestoreJob(Data* d, const JobFields& j) {
    d->width = j.width;
    d->height = j.height;
    d->jobTop = j.jobTop;
    d->jobBottom = j.jobBottom;
    d->jobLeft = j.jobLeft;
    d->jobRight = j.jobRight;
}

// The part of tile i of level 0 that lies inside the level, in job coordinates.
VRect TileRectInLevel(const PyramidDescriptor* pyr, int64_t i) {
    const MemTile& t = pyr->tiles[i];
    const int64_t right = t.originX + kTileSide < pyr->width[0] ? t.originX + kTileSide : pyr->width[0];
    return VRect{static_cast<int32_t>(t.originY), static_cast<int32_t>(t.originX),
                 static_cast<int32_t>(t.originY + t.rows), static_cast<int32_t>(right)};
}

VRect TokenRect() {
    const VRect f = GetFilterRect();
    return VRect{f.top, f.left, f.top + 1, f.left + 1};
}

// Asks the host for the chunk of rect; false (result stored) when it refuses.
bool ExchangeChunk(Data* data) {
    const OSErr err = gFilterRecord && gFilterRecord->advanceState ? gFilterRecord->advanceState()
                                                                   : OSErr(errPlugInHostInsufficient);
    if (err == noErr) return true;
    SetHostResult(err, kDiagInputRead);
    if (data) data->flags[0] = 0;
    return false;
}

// The level-0 tiles the band touches, first and last by index: a run of
// tiles in tile order, which may hold tiles beside the band that it does
// not touch when it spans several tile rows.
void TilesOfBand(const PyramidDescriptor* pyr, const VRect& band, int64_t* first, int64_t* last) {
    const int64_t across = pyr->tilesPerRow[0];
    *first = pyr->firstTile[0] + (band.left >> kTileShift) + (band.top >> kTileShift) * across;
    *last = pyr->firstTile[0] + ((band.right - 1) >> kTileShift) + ((band.bottom - 1) >> kTileShift) * across;
    *last = std::min({*last, pyr->lastTile[0], pyr->tileCount - 1});
}

// The host's current input buffer, the band of level 0 it holds, into the
// band's tiles, a tile a task: a job of the task engine on the main thread;
// off it, where the engine cannot run a job, here. False (result stored)
// when the job could not run.
bool CopyInBandToLevel0(PyramidDescriptor* pyr, const VRect& band, Data* data) {
    if (band.bottom <= band.top || band.right <= band.left) return true;
    int64_t first = 0, last = -1;
    TilesOfBand(pyr, band, &first, &last);
    if (!NSThread_isMainThread()) {
        for (int64_t i = first; i <= last; ++i) CopyInRectToTile(pyr, i);
        return true;
    }
    if (last < first) return true;
    TaskGuidance guidance;
    initTaskGuidance(&guidance);
    guidance.source = pyr;
    guidance.level = 0;
    // One row of the job for each tile.
    guidance.jobRect = VRect{static_cast<int32_t>(first), 0, static_cast<int32_t>(last + 1), 1};
    const OSErr before = gTaskEngine.hostResult;
    RunTiles(kPurposeFillLevel0, kPartitionRows, &guidance, StandardTaskWork(), nullptr);
    if (before != noErr || gTaskEngine.hostResult == noErr) return true;
    SetHostResult(gTaskEngine.hostResult, kDiagInputRead);
    if (data) data->flags[0] = 0;
    return false;
}

// One exchange for `band` of level 0 at `rate` (with `asks` false, no input
// at all) and for the output rectangle `out` (empty: a token), the input
// copied into level 0 when `copies`; the host's rectangles are put back
// after it. False (result stored) when the host refuses.
bool ExchangeBand(PyramidDescriptor* pyr, const VRect& band, int32_t rate, bool asks, bool copies, const VRect& out,
                  Data* data) {
    RectState saved{};
    PushRectAndPreviewState(&saved, data);
    SetFullSizeJob(data, rate);
    SetInputChunkRectsNew(band, std::max(rate, 1), 0, 0);
    if (!asks) SetInRect(VRect{0, 0, 0, 0});
    if (out.bottom > out.top && out.right > out.left) SetOutRect(out);
    else AssignTokenOutRect();
    AssignTokenMaskRect();
    const bool read = ExchangeChunk(data) && (!copies || CopyInBandToLevel0(pyr, band, data));
    PopRectAndPreviewState(&saved, data);
    return read;
}

// The tiles of levels first..last, which the fill or the reduction is about
// to write on all cores for the first time, made present from this thread.
void PrefaultLevels(PyramidDescriptor* pyr, int64_t first, int64_t last) {
    if (!pyr || !pyr->tiles) return;
    for (int64_t L = first; L <= last && L <= pyr->topLevel; ++L)
        for (int64_t i = pyr->firstTile[L]; i <= pyr->lastTile[L] && i < pyr->tileCount; ++i) {
            const MemTile& t = pyr->tiles[i];
            if (t.pixels && t.rows > 0) PrefaultForWriting(t.pixels, size_t(kTileSide * t.rows * pyr->bytesPerPixel));
        }
}

// Asks the host for no input, once level 0 holds the whole picture: a host
// may then give the picture's memory back before the smaller levels and the
// render take theirs. Nothing is lost when it refuses.
void HandBackInput(Data* data) {
    if (!gFilterRecord || !gFilterRecord->advanceState) return;
    RectState saved{};
    PushRectAndPreviewState(&saved, data);
    SetInRect(VRect{0, 0, 0, 0});
    AssignTokenOutRect();
    AssignTokenMaskRect();
    gFilterRecord->advanceState();
    PopRectAndPreviewState(&saved, data);
    SetUpFilterRecordForProxy(data, gParams ? gParams->proxyScale : 1);
}

}  // namespace

int64_t WrapModeFromVorneskInputMode(int64_t inputMode) {
    if (WrapsAcross(inputMode)) return 2;
    return inputMode == kInputTilingCubeFace ? 1 : 0;
}

int64_t OverhangModeFromVorneskInputMode(int64_t inputMode) {
    switch (inputMode) {
        case kInputCylindrical: case kInputGores12: case kInputMercator: case kInputGores6: case kInputGores8: return kOverhangWrapSides;
        case kInputEquirectangular: case kInputEqualAreaCylinder: return kOverhangOverThePole;
        default: return kOverhangClamp;
    }
}

bool ReadLevel0Band(PyramidDescriptor* pyr, Level0Reading* reading) {
    if (!reading || reading->done || reading->failed) return false;
    if (!pyr || !pyr->tiles || !gFilterRecord) {
        reading->failed = true;
        return false;
    }
    if (reading->nextTile < pyr->firstTile[0]) reading->nextTile = pyr->firstTile[0];
    // The next band: a tile not read yet, and the tiles beside it along its row.
    int64_t i = reading->nextTile;
    while (i <= pyr->lastTile[0] && i < pyr->tileCount && pyr->tiles[i].rows < 1) ++i;
    if (i > pyr->lastTile[0] || i >= pyr->tileCount) {
        reading->done = true;
        pyr->mipmapState = kMipmapLevel0;
        return false;
    }
    if (i == pyr->firstTile[0]) PrefaultLevels(pyr, 0, 0);
    const MemTile& t = pyr->tiles[i];
    VRect band = TileRectInLevel(pyr, i);
    band.right = static_cast<int32_t>(std::min(t.originX + std::max<int64_t>(reading->tilesPerBand, 1) * kTileSide,
                                               pyr->width[0]));
    int64_t next = i + 1;
    while (next <= pyr->lastTile[0] && next < pyr->tileCount && pyr->tiles[next].originY == t.originY &&
           pyr->tiles[next].originX < band.right)
        ++next;

    Data* data = gData;
    const bool read = ExchangeBand(pyr, band, reading->rate, true, true, VRect{0, 0, 0, 0}, data);
    SetUpFilterRecordForProxy(data, gParams ? gParams->proxyScale : 1);
    if (!read) {
        reading->failed = true;
        return false;
    }
    reading->nextTile = next;
    return true;
}

bool ReadLevel0Rows(PyramidDescriptor* pyr, int64_t top, int64_t bottom, const VRect& out) {
    if (!pyr || !pyr->tiles || !gFilterRecord || top < 0) {
        SetHostResult(filterBadParameters, kDiagInputRead);
        return false;
    }
    const bool none = top >= pyr->height[0];
    const bool copies = !none && bottom > top;
    bottom = std::min(copies ? bottom : top + 1, pyr->height[0]);
    const VRect band{static_cast<int32_t>(top), 0, static_cast<int32_t>(bottom), static_cast<int32_t>(pyr->width[0])};
    // The read comes between the bands of a render: the render's job and
    // rectangles are what they were afterwards.
    Data* data = gData;
    const VRect savedTotal = GetProcessableRect();
    JobFields job{};
    if (data) job = JobOf(*data);
    const bool read = ExchangeBand(pyr, band, 1, !none, copies, out, data);
    SetProcessableRect(savedTotal);
    if (data) RestoreJob(data, job);
    return read;
}

void Fill_1_Pyramid(PyramidDescriptor* pyr) {
    Level0Reading reading;
    while (ReadLevel0Band(pyr, &reading)) {
    }
}

void Fill_a_Pyramid(PyramidDescriptor* pyr) { Fill_1_Pyramid(pyr); }

void FillPyramids(Data* data) {
    if (!data) return;
    PyramidDescriptor* main = &data->pyramids[kMainInputPyramid];
    Fill_1_Pyramid(main);
    NotePhaseEnd("level0");
    // A refused read leaves a partial picture: no smaller levels are made
    // from it and it is not marked complete.
    if (HostResult() != noErr || main->mipmapState != kMipmapLevel0) return;
    HandBackInput(data);
    const int64_t mode = gParams ? gParams->inputMode : 0;
    main->edgeMode = WrapModeFromVorneskInputMode(mode);
    main->overhangMode = OverhangModeFromVorneskInputMode(mode);
    // A cube layout is read from its six faces, which the render cuts and
    // reduces on their own: the whole picture's smaller levels would never
    // be read. They are made when a render reads the whole picture.
    if (CubeLayoutTagOfInputMode(mode) != 0) {
        NotePhaseEnd("mipmap");
        if (gParams) gParams->inputPyramidFilled = 1;
        SetUpFilterRecordForProxy(data, gParams ? gParams->proxyScale : 1);
        return;
    }
    PrefaultLevels(main, 1, main->topLevel);
    paint_mipmap_of_pyramid(main);
    NotePhaseEnd("mipmap");
    // A failed reduction job leaves only level 0 in use, and its result is
    // the plug-in's.
    if (main->mipmapState != kMipmapAll) {
        SetHostResult(gTaskEngine.hostResult != noErr ? gTaskEngine.hostResult : OSErr(memFullErr),
                      static_cast<int16_t>(gTaskEngine.diagnostic));
        return;
    }
    if (gParams) gParams->inputPyramidFilled = 1;
    SetUpFilterRecordForProxy(data, gParams ? gParams->proxyScale : 1);
}

void Fill_a_Pyramid_with_Selection_Mask(PyramidDescriptor* pyr, Data* data, int64_t clearBorder) {
    if (!pyr || !pyr->tiles || pyr->kind != kPyrGrey8 || !data) return;
    const int64_t w = int64_t{data->filterRect.right} - data->filterRect.left;
    const int64_t h = int64_t{data->filterRect.bottom} - data->filterRect.top;
    if (pyr->width[0] < w || pyr->height[0] < h || w < 1 || h < 1) return;

    if (!GetHaveMask() || !gFilterRecord) {
        PaintLevelSolidColor1(pyr, 0, 255);
    } else {
        PaintLevelSolidColor1(pyr, 0, 0);
        RectState saved{};
        PushRectAndPreviewState(&saved, data);
        SetFullSizeJob(data, 1);
        for (int64_t i = pyr->firstTile[0]; i <= pyr->lastTile[0] && i < pyr->tileCount; ++i) {
            VRect r = TileRectInLevel(pyr, i);
            if (r.right > w) r.right = static_cast<int32_t>(w);
            if (r.bottom > h) r.bottom = static_cast<int32_t>(h);
            if (r.right <= r.left || r.bottom <= r.top) continue;
            SetInputChunkRectsNew(r, 1, 0, 0);
            SetInRect(TokenRect());
            AssignTokenOutRect();
            if (!ExchangeChunk(data)) break;
            const VRect m = GetMaskRect();
            CopyMaskChunkToTile(static_cast<const uint8_t*>(gFilterRecord->maskData), gFilterRecord->maskRowBytes,
                                int64_t{m.right} - m.left, int64_t{m.bottom} - m.top, pyr, i);
        }
        PopRectAndPreviewState(&saved, data);
    }
    if (clearBorder) {
        const int64_t mx = pyr->maxX[0], my = pyr->maxY[0];
        for (int64_t x = 0; x <= mx; ++x) set_pyramid_sample_point1(x, 0, pyr, 0, 0), set_pyramid_sample_point1(x, my, pyr, 0, 0);
        for (int64_t y = 0; y <= my; ++y) set_pyramid_sample_point1(0, y, pyr, 0, 0), set_pyramid_sample_point1(mx, y, pyr, 0, 0);
    }
    pyr->mipmapState = kMipmapLevel0;
}
