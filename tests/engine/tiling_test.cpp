/*
 * Checks the engine's tiling and task set-up routines through their results. A TileTracker is
 * first filled by one of the InitTILETRACKER entry points for a job rectangle and a partition
 * kind. Tile then copies it, sets the tile index t and has CalculateRectOfThisTile compute that
 * tile's rectangle, so each check works on its own copy. The tests also cover the tile-count
 * helpers, the task count driven by the processor count, the pixel layout read from a host
 * FilterRecord, task records filled from the shared gTaskEngine, and reply-grid release. Tests
 * that change gTaskEngine or an environment variable put it back before they end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/memory.h"
#include "platform/host/filter_record.h"
#include "engine/task_engine_globals.h"
#include "engine/task_records.h"
#include "records/pyramid_descriptor.h"
#include "records/vort.h"
#include "tests/platform/scoped_environment.h"

namespace {

// Builds the job in top, left, bottom, right order, so Job(10, -20, 10 + h, -20 + w) is h rows by
// w columns with its corner away from the origin.
VRect Job(int32_t top, int32_t left, int32_t bottom, int32_t right) { return VRect{top, left, bottom, right}; }

// Takes the tracker by value, so the caller's tracker keeps its initial state and can be reused
// for every t.
TileTracker Tile(TileTracker tracker, int64_t t) {
    tracker.t = t;
    CalculateRectOfThisTile(&tracker);
    return tracker;
}

// Every kind that computes tiles covers each pixel of the job exactly once
// and never leaves it, for sizes around the tile and band sides.
TEST(Tiling, EveryKindCoversTheJobOnce) {
    // The sizes sit below, at and above the 64 and 128 sides, and include 0 to check that an empty
    // job gets no tile at all.
    const int sizes[] = {0, 1, 2, 63, 64, 65, 127, 128, 129, 200, 300};
    for (int64_t kind : {0, 1, 3, 4, 5, 6, 7}) {
        for (int w : sizes) {
            for (int h : sizes) {
                TileTracker tracker{};
                InitTILETRACKER(&tracker, Job(10, -20, 10 + h, -20 + w), kind);
                SCOPED_TRACE("kind " + std::to_string(kind) + " " + std::to_string(w) + "x" + std::to_string(h));
                ASSERT_EQ(tracker.job_pixels_x, w);
                ASSERT_EQ(tracker.job_pixels_y, h);
                // One counter per job pixel, row by row; a zero width or height leaves it empty.
                std::vector<int> cover(size_t(w) * h, 0);
                for (int64_t t = 0; t < tracker.tilecount; ++t) {
                    VRect r = Tile(tracker, t).current_tile_rect;
                    // The job started at (10, -20), yet tiles must lie in 0..w by 0..h, so tile
                    // rectangles are relative to the job's corner.
                    ASSERT_LE(0, r.top);
                    ASSERT_LE(0, r.left);
                    ASSERT_LE(r.bottom, h);
                    ASSERT_LE(r.right, w);
                    ASSERT_LT(r.top, r.bottom);
                    ASSERT_LT(r.left, r.right);
                    for (int y = r.top; y < r.bottom; ++y)
                        for (int x = r.left; x < r.right; ++x) ++cover[size_t(y) * w + x];
                }
                // A zero would mean a gap and a two an overlap.
                for (int c : cover) ASSERT_EQ(c, 1);
            }
        }
    }
}

TEST(Tiling, ExamplesOfTheKinds) {
    TileTracker tracker{};
    tracker.bigness = 7;  // InitTILETRACKER always cuts squares of 128
    // Worked: 300 columns over 128 is 3 across, 200 rows over 128 is 2 down, so 3 * 2 = 6 tiles.
    InitTILETRACKER(&tracker, Job(0, 0, 200, 300), 0);
    EXPECT_EQ(tracker.tiles_across, 3);
    EXPECT_EQ(tracker.tilecount, 6);
    EXPECT_EQ(tracker.bigness, 128);
    EXPECT_EQ(tracker.t, 0);
    // Until a tile is computed, the rectangle and buffer fields hold -1.
    EXPECT_EQ(tracker.current_tile_rect.top, -1);
    EXPECT_EQ(tracker.buffer_x_elements, -1);
    // Tile 5 is row 5 / 3 = 1 and column 5 % 3 = 2, so it starts at (128, 256) and is clipped to
    // the job's 200 rows and 300 columns.
    VRect last = Tile(tracker, 5).current_tile_rect;
    EXPECT_EQ(last.top, 128);
    EXPECT_EQ(last.bottom, 200);
    EXPECT_EQ(last.left, 256);
    EXPECT_EQ(last.right, 300);

    // Kind 5 gives 3 tiles for 130 rows, the last holding rows 128 to 130, which fits bands of 64
    // rows (64 + 64 + 2).
    InitTILETRACKER_core(&tracker, Job(0, 0, 130, 50), 5);
    EXPECT_EQ(tracker.tilecount, 3);
    EXPECT_EQ(Tile(tracker, 2).current_tile_rect.top, 128);
    EXPECT_EQ(Tile(tracker, 2).current_tile_rect.bottom, 130);

    // Kind 4 cuts one-pixel-wide full-height columns: 10 columns give 10 tiles, and tile 3 is
    // column 3 to 4.
    InitTILETRACKER_core(&tracker, Job(0, 0, 7, 10), 4);
    EXPECT_EQ(tracker.tilecount, 10);
    VRect column = Tile(tracker, 3).current_tile_rect;
    EXPECT_EQ(column.top, 0);
    EXPECT_EQ(column.bottom, 7);
    EXPECT_EQ(column.left, 3);
    EXPECT_EQ(column.right, 4);

    // A zero height gives no tiles even when the width is 300.
    InitTILETRACKER_core(&tracker, Job(0, 0, 0, 300), 0);
    EXPECT_EQ(tracker.tilecount, 0);

    // Side 30 over 100 is 4 tiles each way, 16 in all; the last starts at 90 and is clipped at
    // 100.
    InitTILETRACKERwithBigness(&tracker, Job(0, 0, 100, 100), 0, 30);
    EXPECT_EQ(tracker.bigness, 30);
    EXPECT_EQ(tracker.tilecount, 16);
    EXPECT_EQ(Tile(tracker, 15).current_tile_rect.right, 100);
    // The core keeps the side the tracker holds.
    tracker.bigness = 50;
    // With side 50, 100 by 100 is 2 by 2, so 4 tiles.
    InitTILETRACKER_core(&tracker, Job(0, 0, 100, 100), 0);
    EXPECT_EQ(tracker.tilecount, 4);
    InitTILETRACKER(nullptr, Job(0, 0, 1, 1), 0);  // does nothing
    InitTILETRACKERwithBigness(nullptr, Job(0, 0, 1, 1), 0, 3);

    // A clone is the whole tracker, its tile and pixel layout included.
    TileTracker a = Tile(tracker, 3), b{};
    // A non-zero pixel-layout field makes the byte comparison prove the layout is copied too.
    a.pxl.MAXIMUM = 255;
    // cloneAtoB returns its source pointer.
    EXPECT_EQ(cloneAtoB(&a, &b), &a);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
}

// Kind 2 and unknown kinds keep the counts the tracker had and compute no tile.
TEST(Tiling, KindsWithoutTilesKeepTheirCounts) {
    for (int64_t kind : {2, 9, -1}) {
        TileTracker tracker{};
        // This first call with kind 0 sets 3 across and 6 tiles; the second call must leave both
        // as they are.
        InitTILETRACKER_core(&tracker, Job(0, 0, 200, 300), 0);
        InitTILETRACKER_core(&tracker, Job(0, 0, 50, 50), kind);
        EXPECT_EQ(tracker.tilecount, 6);
        EXPECT_EQ(tracker.tiles_across, 3);
        tracker.t = 1;
        CalculateRectOfThisTile(&tracker);
        // The left edge stays at the -1 set on init, so no rectangle was computed.
        EXPECT_EQ(tracker.current_tile_rect.left, -1);
    }
}

TEST(Tiling, HelpersAndFlags) {
    // Counts round up: 300 over 128 is 3, 257 over 128 is 3, while 256 over 128 is exactly 2.
    EXPECT_EQ(TilesAcross(300, 128), 3);
    EXPECT_EQ(TilesUpAndDown(256, 128), 2);
    EXPECT_EQ(TilesUpAndDown(257, 128), 3);
    EXPECT_EQ(TilesToCoverRect(300, 200, 128), 6);
    // The last tile's extent is the remainder: 300 - 2 * 128 = 44, and 200 - 128 = 72.
    EXPECT_EQ(XExtentOfNthTile(2, 300, 128), 44);
    EXPECT_EQ(XExtentOfNthTile(1, 300, 128), 128);
    EXPECT_EQ(YExtentOfNthTile(1, 200, 128), 72);
    EXPECT_EQ(VariableChunkExtent(), 64);
    // Only kinds 1, 2 and 7 are serial; negative and unknown kinds are not.
    for (int64_t kind = -2; kind < 10; ++kind)
        EXPECT_EQ(partitionIsSerial(kind), kind == 1 || kind == 2 || kind == 7) << kind;

    // Tasks: the active processors, at least one, never more than the tiles.
    {
        // The variable is restored when processors goes out of scope.
        ScopedEnvironment processors("VORNESK_ACTIVE_PROCESSORS", "8");
        EXPECT_EQ(GetScheduledProcessorCount(), 8);
        EXPECT_EQ(MacActiveProcessorCountQev(), 8);
        // The arguments act as an inclusive tile range: 0 to 2 is 3 tiles, below the 8 processors;
        // 0 to 100 is capped at 8; 5 to 4 is empty and gives 0.
        EXPECT_EQ(GetSuitableTaskCount(0, 2), 3);
        EXPECT_EQ(GetSuitableTaskCount(0, 100), 8);
        EXPECT_EQ(GetSuitableTaskCount(5, 4), 0);  // no tiles
        // A single processor caps the task count at 1.
        processors.Set("1");
        EXPECT_EQ(GetSuitableTaskCount(0, 100), 1);
    }

    // The standard level reductions need no render preparation; other purposes do.
    PerTaskStuffType task{};
    for (int64_t purpose : {-1000, -1001, 2, 0, -1002}) {
        task.purpose = purpose;
        const bool standard = purpose == -1000 || purpose == -1001;
        EXPECT_EQ(PrerollOneTileTask_forStandardTask(&task), standard) << purpose;
        EXPECT_EQ(PostrollOneTileTask_forStandardTask(&task), standard) << purpose;
    }
    EXPECT_EQ(MaxDepthFunctionForStandardThreadableTask(), 1);
    // These calls are only required to return.
    Start_multithreading();
    End_multithreading();
    report_tile_size();

    TaskGuidance guidance;
    // initTaskGuidance sets blur to 1.
    initTaskGuidance(&guidance);
    EXPECT_EQ(guidance.blur, 1.0f);
    guidance.count = 5;
    // With a null second argument, the defaults set level and flag but leave count as set.
    GetDefaultGuidance(&guidance, nullptr);
    EXPECT_EQ(guidance.level, -1);
    EXPECT_EQ(guidance.flag, 1);
    EXPECT_EQ(guidance.count, 5);

    // The job rectangle: the guidance's for the reductions, the total rectangle otherwise.
    const VRect saved = gTaskEngine.totalRect;
    gTaskEngine.totalRect = Job(1, 2, 3, 4);
    guidance.jobRect = Job(10, 20, 30, 40);
    // Negative purposes take the guidance's jobRect; 2 and 7 take the engine's totalRect.
    for (int64_t purpose : {-1000, -1001, 2, 7}) {
        const VRect r = GetRectangleForThisThreadableJob(purpose, &guidance);
        EXPECT_EQ(r.top, purpose < 0 ? 10 : 1) << purpose;
        EXPECT_EQ(r.right, purpose < 0 ? 40 : 4) << purpose;
    }
    // With no guidance, even a reduction falls back to totalRect.
    EXPECT_EQ(GetRectangleForThisThreadableJob(-1000, nullptr).top, 1);
    gTaskEngine.totalRect = saved;
}

// A task is filled in for its job: purpose, the engine's Data, the marker
// -1, the output pyramid of the render's destination, its context count and
// a copy of the guidance; the renderer's preroll readies it, once, unless it
// is a level reduction (-1000, -1001), and no preroll is no step.
namespace prerolled {
// How many times the preroll ran, and the last task it got.
int count = 0;
const PerTaskStuffType* seen = nullptr;
void Count(PerTaskStuffType* task) {
    ++count;
    seen = task;
}
}  // namespace prerolled

// A task's pixel layout, from the host's record: the mode and depth tests,
// the scale of the samples by depth (8 bits: 255 and 1; 16 bits: 32768 and
// 128; floats: 65535, opaque 1 and 128), where a render writes floats, and
// the output rectangle in the form the host uses.
TEST(Tiling, PixelLayoutFromTheHostsRecord) {
    // One host pixel format and the layout values expected from it.
    struct Case {
        int16_t mode;
        int32_t depth;
        int16_t planes;
        int16_t filterCase;
        bool grey, rgbColour, is8, is16, is32;
        int64_t maximum, opaque, half, scale;
    };
    const Case cases[] = {
        {1, 8, 1, 4, true, false, true, false, false, 255, 255, 128, 1},
        {3, 8, 4, 5, false, true, true, false, false, 255, 255, 128, 1},
        {10, 16, 2, 1, true, false, false, true, false, 32768, 32768, 16384, 128},
        {11, 16, 3, 2, false, true, false, true, false, 32768, 32768, 16384, 128},
        {17, 32, 1, 3, true, false, false, false, true, 65535, 1, 32767, 128},
        {16, 32, 3, 4, false, true, false, false, true, 65535, 1, 32767, 128},
        {4, 8, 4, 1, false, false, false, false, false, 65535, 1, 32767, 128},  // CMYK: none of the three
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        FilterRecord record{};
        record.imageMode = c.mode;
        record.depth = c.depth;
        record.planes = c.planes;
        record.filterCase = c.filterCase;
        record.outRect = Rect{1, 2, 3, 4};
        // The host signature must be copied unchanged into GetHostSig.
        record.hostSig = 0x41666650;
        for (int32_t destination : {0, 1, 2}) {
            for (int32_t offscreenKind : {3, 9}) {
                pixel_info info;
                initPixelInfo(&info, &record, destination, offscreenKind);
                // Dissolve transparency is set only for filter cases 4 and 5.
                EXPECT_EQ(info.GetDissolveTransparency, c.filterCase == 4 || c.filterCase == 5);
                // Fewer than 3 planes counts as greyscale, 3 or more as RGB, whatever the image
                // mode.
                EXPECT_EQ(info.IsGreyscale__, c.planes < 3);
                EXPECT_EQ(info.IsRGB__, c.planes >= 3);
                EXPECT_EQ(info.IsGrey__, c.grey);
                EXPECT_EQ(info.IsRGBColor__, c.rgbColour);
                EXPECT_EQ(info.Is8_call, c.is8);
                EXPECT_EQ(info.Is16_call, c.is16);
                EXPECT_EQ(info.Is32_call, c.is32);
                // Destination 2 writes floats only for offscreen kind 9, destination 1 never, and
                // destination 0 follows the image's 32-bit depth.
                const bool floats = destination == 2 ? offscreenKind == 9 : destination == 1 ? false : c.is32;
                EXPECT_EQ(info.Is32_destination__, floats) << destination << " " << offscreenKind;
                EXPECT_EQ(info.MAXIMUM, c.maximum);
                EXPECT_EQ(info.OPAQUEALPHA, c.opaque);
                EXPECT_EQ(info.HALF_MAXIMUM, c.half);
                EXPECT_EQ(info.SCALE, c.scale);
                EXPECT_FLOAT_EQ(info.reciprocal_MAXIMUM, 1.0f / float(c.maximum));
                EXPECT_FLOAT_EQ(info.reciprocal_OPAQUEALPHA, 1.0f / float(c.opaque));
                // The destination stride equals the plane count.
                EXPECT_EQ(info.Get_dstStride, c.planes);
                EXPECT_EQ(info.GetHostSig, 0x41666650u);
                EXPECT_EQ(info.GetOutRect.bottom, 3);
                EXPECT_EQ(info.GetOutRect.right, 4);
            }
        }
    }
    // With 32-bit coordinates in use, the output rectangle is the big one.
    FilterRecord record{};
    // A big-document record that flags 32-bit coordinates makes outRect32 win over the 16-bit
    // outRect.
    BigDocumentStruct big{};
    big.bigDocumentVersion = 1;
    big.PluginUsing32BitCoordinates = 1;
    big.outRect32 = VRect{10, 20, 70000, 80000};
    record.bigDocumentData = &big;
    record.outRect = Rect{1, 2, 3, 4};
    pixel_info info;
    initPixelInfo(&info, &record, 0, 0);
    EXPECT_EQ(info.GetOutRect.bottom, 70000);
    EXPECT_EQ(info.GetOutRect.right, 80000);
    // Once the flag is cleared, the 16-bit outRect is used again.
    big.PluginUsing32BitCoordinates = 0;
    initPixelInfo(&info, &record, 0, 0);
    EXPECT_EQ(info.GetOutRect.right, 4);
}

TEST(Tiling, TaskSetUpFillsTheRecordAndPrerollsRenderTasks) {
    // The whole global state is restored at the end, since the cases change its pyramids and
    // render destination.
    const TaskEngineGlobals saved = gTaskEngine;
    PyramidDescriptor main{}, offscreen{};
    gTaskEngine.mainPyramid = &main;
    gTaskEngine.offscreenPyramid = &offscreen;
    TaskGuidance guidance;
    initTaskGuidance(&guidance);
    guidance.level = 3;
    guidance.count = 17;
    struct Case {
        int64_t purpose;
        int32_t destination;
        bool prerolled;
        PyramidDescriptor* output;
    } cases[] = {{2, 0, true, &main},        {2, 2, true, &offscreen},      {7, 1, true, &main},
                 {-1000, 2, false, &offscreen}, {-1001, 0, false, &main}};
    for (const Case& c : cases) {
        gTaskEngine.renderDestination = c.destination;
        PerTaskStuffType task{};
        prerolled::count = 0;
        prerolled::seen = nullptr;
        SetUpATileKindOfTask(&task, c.purpose, 0, 1, &guidance, prerolled::Count);
        EXPECT_EQ(task.purpose, c.purpose);
        EXPECT_EQ(task.data, gTaskEngine.data);
        EXPECT_EQ(task.marker, -1);
        EXPECT_EQ(task.outputPyramid, c.output) << c.purpose;
        EXPECT_EQ(task.contextCount, 1);
        EXPECT_EQ(task.guidance.level, 3);
        EXPECT_EQ(task.guidance.count, 17);
        EXPECT_EQ(prerolled::count, c.prerolled ? 1 : 0) << c.purpose;
        EXPECT_EQ(prerolled::seen, c.prerolled ? &task : nullptr) << c.purpose;
        // Without a preroll argument, no preroll runs, so the count stays as before.
        SetUpATileKindOfTask(&task, c.purpose, 0, 1, &guidance);
        EXPECT_EQ(prerolled::count, c.prerolled ? 1 : 0) << c.purpose;
    }
    gTaskEngine = saved;
}

// Nullifying reply grids forgets them without freeing; disposing frees and
// clears; both leave a null array or a count below 1 alone.
TEST(Tiling, ReplyGridsNullifiedOrDisposed) {
    vort records[2] = {};
    MirelYummy* grids[2];
    // Each record and the grids array hold the same 64-byte block, so the test can still reach a
    // grid after its record forgets it.
    for (int n = 0; n < 2; ++n) records[n].replyGrid = grids[n] = static_cast<MirelYummy*>(RobustNewPtr(64));
    // A count of 0 or a null array must leave every record untouched.
    NullifyTileBuffers(records, 0);
    NullifyTileBuffers(nullptr, 2);
    EXPECT_EQ(records[0].replyGrid, grids[0]);
    // Nullifying one record forgets only its grid.
    NullifyTileBuffers(records, 1);
    EXPECT_EQ(records[0].replyGrid, nullptr);
    EXPECT_EQ(records[1].replyGrid, grids[1]);
    // Record 0 is already null here, so only grid 1 is freed and cleared.
    DisposeTileBuffers(records, 2);
    EXPECT_EQ(records[1].replyGrid, nullptr);
    // Grid 0 was forgotten but not freed, so the test frees it itself.
    RobustDisposePtr(&grids[0]);
}

}  // namespace
