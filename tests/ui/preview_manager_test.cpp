// The preview manager's bookkeeping.
#include <gtest/gtest.h>

#include <cstring>

#include "common/memory.h"
#include "engine/task_records.h"
#include "ui/preview_manager.h"

namespace {

TEST(PreviewManager, BlocksRunAtOnceUnlessARenderRuns) {
    ProgressivePreviewManager ppm;
    int ran = 0;
    for (int32_t state : {kProgressivePreviewState_ready, kProgressivePreviewState_aborting,
                          kProgressivePreviewState_waiting_for_UI_to_draw}) {
        ppm.state = state;
        ppm.abortAnyPreviewAndThenDoBlockSynchronously([&ran] { ++ran; });
    }
    EXPECT_EQ(ran, 3);
    ppm.abortAnyPreviewAndThenDoBlockSynchronously(nullptr);
    // While a render runs the block waits for the end of its pass, which aborts it.
    ppm.state = kProgressivePreviewState_running;
    ppm.abortAnyPreviewAndThenDoBlockSynchronously([&ran] { ++ran; });
    EXPECT_EQ(ran, 3);
    EXPECT_EQ(ppm.state, kProgressivePreviewState_aborting);
    ppm.aPassThroughTilesHasFinished();
    EXPECT_EQ(ran, 4);
    EXPECT_EQ(ppm.state, kProgressivePreviewState_ready);
    EXPECT_FALSE(ppm.block_to_do);
}

// A finished pass of a running render waits for the pane to draw; a second
// report while waiting changes nothing; the drawing makes it ready.
TEST(PreviewManager, PassesAndDrawingsMoveTheStates) {
    ProgressivePreviewManager ppm;
    ppm.state = kProgressivePreviewState_running;
    ppm.aPassThroughTilesHasFinished();
    EXPECT_EQ(ppm.state, kProgressivePreviewState_waiting_for_UI_to_draw);
    ppm.aPassThroughTilesHasFinished();
    EXPECT_EQ(ppm.state, kProgressivePreviewState_waiting_for_UI_to_draw);
    ppm.GUIDrawIsComplete();
    EXPECT_EQ(ppm.state, kProgressivePreviewState_ready);
    EXPECT_EQ(_pbr.pixels, nullptr);
}

// Task records held by number, freed with the preview buffer (the
// sanitizer tree finds a record left behind); unknown numbers give null.
TEST(PreviewManager, TasksAndKeys) {
    ProgressivePreviewManager ppm;
    EXPECT_EQ(ppm.getTaskForInt(7), nullptr);
    ppm.dumpProxyAndTasks();  // nothing held: nothing happens
    EXPECT_TRUE(ppm.things.empty());
    EXPECT_EQ(ppm.pbr_address(), &_pbr);
    EXPECT_EQ(ppm.pbr_address()->pixels, nullptr);
    auto* a = static_cast<PerTaskStuffType*>(RobustNewPtr(sizeof(PerTaskStuffType)));
    auto* b = static_cast<PerTaskStuffType*>(RobustNewPtr(sizeof(PerTaskStuffType)));
    ASSERT_TRUE(a && b);
    std::memset(static_cast<void*>(a), 0, sizeof(PerTaskStuffType));  // no buffers of its own
    std::memset(static_cast<void*>(b), 0, sizeof(PerTaskStuffType));
    ppm.hangOnToTask(3, a);
    ppm.hangOnToTask(-1, b);
    EXPECT_EQ(ppm.getTaskForInt(3), a);
    EXPECT_EQ(ppm.getTaskForInt(-1), b);
    EXPECT_EQ(ppm.getTaskForInt(4), nullptr);
    _pbr.pixels = static_cast<uint8_t*>(RobustNewPtr(64));
    ppm.dumpProxyAndTasks();
    EXPECT_TRUE(ppm.things.empty());
    EXPECT_EQ(_pbr.pixels, nullptr);
    ppm.taskAllocationFailed();  // a trace only
    // Starting again empties everything; resuming has nothing to resume.
    ppm.state = kProgressivePreviewState_aborting;
    ppm.block_to_do = [] {};
    ppm.initcore();
    ppm.resumeProgressivePreview();
    EXPECT_EQ(ppm.state, kProgressivePreviewState_ready);
    EXPECT_FALSE(ppm.block_to_do);

    EXPECT_EQ(Multimaker::keyForInt(-3), "-3");
    EXPECT_EQ(Multimaker::keyForInt(42), "42");
}

// One object per class and index, made on first asking.
TEST(PreviewManager, MultimakerKeepsOneObjectPerClassAndIndex) {
    struct Counter {
        int value = 7;
    };
    Counter* first = Multimaker::objectForClass<Counter>("Counter", 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->value, 7);
    first->value = 9;
    EXPECT_EQ(Multimaker::objectForClass<Counter>("Counter", 1), first);
    EXPECT_EQ(Multimaker::objectForClass<Counter>("Counter", 1)->value, 9);
    Counter* other = Multimaker::objectForClass<Counter>("Counter", 2);
    EXPECT_NE(other, first);
    EXPECT_EQ(other->value, 7);
    EXPECT_EQ(Multimaker::sharedInstance().dict.count("Counter1"), 1u);
}

}  // namespace
