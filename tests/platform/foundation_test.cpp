/*
 * Checks the main-thread services: the processor count's environment override, work posted from
 * other threads onto the main thread's run loop, and when a run call returns. Posters block on
 * waited work while the main thread runs the loop in short slices, and each poster's items must
 * arrive in the order they were posted. Without a source an idle run call returns at once; with
 * one it waits until its deadline.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "platform/foundation_threads.h"
#include "tests/platform/scoped_environment.h"

namespace {

TEST(EngineFoundation, ProcessorCountOverride) {
    {
        ScopedEnvironment one("VORNESK_ACTIVE_PROCESSORS", "2");
        EXPECT_EQ(NSProcessInfo_activeProcessorCount(), 2);
    }
    // Zero, negative, non-numeric and empty values are ignored, and the count stays at least one.
    for (const char* bad : {"0", "-3", "x", ""}) {
        ScopedEnvironment ignored("VORNESK_ACTIVE_PROCESSORS", bad);
        EXPECT_GE(NSProcessInfo_activeProcessorCount(), 1) << bad;
    }
}

// Posted work runs on the main thread, in order, and a waiting poster
// resumes only after its work ran.
TEST(EngineFoundation, PerformOnMainThreadAndWait) {
    ASSERT_TRUE(NSThread_isMainThread());
    const int posters = 4, posts = 50;
    std::vector<int> seen;  // only the main thread touches it
    std::atomic<int> finished{0};
    NSRunLoop_addSource();
    std::vector<std::thread> threads;
    for (int p = 0; p < posters; ++p) {
        threads.emplace_back([&, p] {
            EXPECT_FALSE(NSThread_isMainThread());
            // Off the main thread a run call returns false at once, even with a distant deadline.
            EXPECT_FALSE(NSRunLoop_runModeBeforeDate(NSDate_distantFuture()));
            for (int i = 0; i < posts; ++i) {
                bool ran = false;
                NSObject_performOnMainThread(
                    [&] {
                        EXPECT_TRUE(NSThread_isMainThread());
                        // Each entry packs poster and index as p * 1000 + i; i stays below 50, so
                        // division and remainder recover both below.
                        seen.push_back(p * 1000 + i);
                        ran = true;
                    },
                    true);
                EXPECT_TRUE(ran);
            }
            ++finished;
        });
    }
    while (finished.load() < posters) NSRunLoop_runModeBeforeDate(NSDate_now() + 0.05);
    for (std::thread& t : threads) t.join();
    NSRunLoop_removeSource();
    ASSERT_EQ(seen.size(), size_t(posters * posts));
    std::vector<int> last(posters, -1);
    for (int v : seen) {
        EXPECT_GT(v % 1000, last[v / 1000]);
        last[v / 1000] = v % 1000;
    }
}

TEST(EngineFoundation, RunLoopWithoutSourcesReturns) {
    // With no source and nothing posted, even a distant deadline returns false at once.
    EXPECT_FALSE(NSRunLoop_runModeBeforeDate(NSDate_distantFuture()));
    bool ran = false;
    NSObject_performOnMainThread([&] { ran = true; }, false);
    EXPECT_TRUE(NSRunLoop_runModeBeforeDate(NSDate_distantFuture()));
    EXPECT_TRUE(ran);
    NSRunLoop_addSource();
    double before = NSDate_now();
    EXPECT_TRUE(NSRunLoop_runModeBeforeDate(before + 0.02));
    // With a source added the call waits out its 20 ms deadline; 15 ms is checked to allow for
    // clock slack.
    EXPECT_GE(NSDate_now() - before, 0.015);
    NSRunLoop_removeSource();
}

}  // namespace
