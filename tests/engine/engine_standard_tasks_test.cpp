// The standard tasks through the runners: a level reduction cut into tiles
// and run on several threads, by the main runner or the block variant in
// either wait mode, gives the same level as one serial reduction.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "pyramid/mipmap.h"
#include "pyramid/pixels.h"
#include "pyramid/pyramid.h"
#include "engine/task_engine_globals.h"
#include "engine/task_runner.h"
#include "tests/platform/scoped_environment.h"

namespace {

// Owns one pyramid descriptor. The constructor installs the procs and then tries to allocate a w
// by h pyramid, recording success in ok. The destructor releases the pixel data. Callers must
// check ok before touching samples.
struct Pyramid {
    std::unique_ptr<PyramidDescriptor> p{new PyramidDescriptor{}};
    bool ok = false;
    Pyramid(int64_t w, int64_t h) {
        InitPyramidProcs(p.get());
        ok = TryToAllocatePyramid_2006(p.get(), w, h, 3, 1, 0) == 1;
    }
    ~Pyramid() { DisposePyramidData(p.get()); }
};

TEST(EngineStandardTasks, TiledReductionMatchesSerialOne) {
    // The processor count comes from the environment for this scope. The engine globals are saved
    // and then reset, so every run starts from default state, and the saved copy is put back at
    // the end.
    const ScopedEnvironment processors("VORNESK_ACTIVE_PROCESSORS", "4");
    const TaskEngineGlobals saved = gTaskEngine;
    gTaskEngine = TaskEngineGlobals{};
    // -1: the main runner; else the block variant in that wait mode.
    for (int64_t runner : {-1, 0, 1})
    for (int64_t purpose : {kPurposeReduceLevel, kPurposeReduceLevelHighQuality}) {
        SCOPED_TRACE("runner " + std::to_string(runner));
        // Both pyramids receive identical random colours with alpha fixed at 255, so any
        // difference on level 1 comes from the reduction path.
        Pyramid serial(700, 300), tiled(700, 300);
        ASSERT_TRUE(serial.ok && tiled.ok);
        std::mt19937 rng(9);
        for (int64_t y = 0; y < 300; ++y)
            for (int64_t x = 0; x < 700; ++x) {
                const int64_t c[4] = {int64_t(rng() % 256), int64_t(rng() % 256), int64_t(rng() % 256), 255};
                set_pyramid_sample_pointColor(x, y, serial.p.get(), 0, c[0], c[1], c[2], c[3]);
                set_pyramid_sample_pointColor(x, y, tiled.p.get(), 0, c[0], c[1], c[2], c[3]);
            }
        // The loops below read the third field as bottom (the height) and the fourth as right (the
        // width). The rectangle therefore spans all of level 1.
        const VRect level1{0, 0, int32_t(serial.p->height[1]), int32_t(serial.p->width[1])};
        if (purpose == kPurposeReduceLevel)
            UpdateNextSmallerLevel_core(serial.p.get(), 0, level1);
        else
            UpdateNextSmallerLevel_high_quality_core(serial.p.get(), 0, level1);

        TaskGuidance guidance;
        initTaskGuidance(&guidance);
        // Defaults are filled in first; then the guidance is pointed at level 0 of the tiled
        // pyramid, with all of level 1 as its job.
        GetDefaultGuidance(&guidance, nullptr);
        guidance.source = tiled.p.get();
        guidance.level = 0;
        guidance.jobRect = level1;
        if (runner < 0) {
            RunTiles(purpose, kPartitionSquares, &guidance, StandardTaskWork(), nullptr);
        } else {
            // The completion counts tiles and retired tasks, and both must reach 6 so that every
            // tile is known to have run.
            auto completion = WhirlyCompletion_Tarnwhistle_pano::init();
            completion->RunTilesBlockilyWithPurpose(purpose, guidance, kPartitionSquares, runner, StandardTaskWork());
            EXPECT_EQ(completion->NUMTiles, 6);  // 350 x 150 in squares of 128
            EXPECT_EQ(completion->tasks_retired_so_far, 6);
        }
        EXPECT_EQ(gTaskEngine.hostResult, 0);

        // The serial level must hold data at (10,10), so an empty level cannot pass by matching an
        // equally empty tiled one.
        EXPECT_NE(get_pyramid_sample_point4_raw(10, 10, serial.p.get(), 1), 0u);
        for (int64_t y = 0; y < level1.bottom; ++y)
            for (int64_t x = 0; x < level1.right; ++x)
                ASSERT_EQ(get_pyramid_sample_point4_raw(x, y, tiled.p.get(), 1),
                          get_pyramid_sample_point4_raw(x, y, serial.p.get(), 1))
                    << purpose << " at " << x << ", " << y;
    }
    gTaskEngine = saved;
}

}  // namespace
