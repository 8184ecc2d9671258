// The task runner under threads. Suites named Engine... also run under
// ThreadSanitizer.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

#include "common/memory.h"
#include "platform/host/filter_record.h"
#include "platform/foundation_threads.h"
#include "engine/task_engine_globals.h"
#include "engine/task_runner.h"
#include "platform/worker_pool.h"
#include "records/vort.h"
#include "tests/platform/scoped_environment.h"

namespace {

constexpr int64_t kTestPurpose = 5;  // no work of its own: the probe gives it some

// What the workers of a test job see. Touched by workers: atomics, or under
// the mutex.
struct Probe {
    std::atomic<int> inFlight{0};
    std::atomic<int> peak{0};
    std::atomic<int> tasksRun{0};
    std::atomic<int64_t> pixels{0};
    int waitForInFlight = 0;               // hold each task until this many run at once
    std::atomic<bool> reachedWait{false};
    std::vector<std::atomic<uint8_t>>* cover = nullptr;  // per pixel of the total rectangle
    VRect total{};
    std::mutex mutex;
    std::vector<int64_t> order;            // tile indices in the order their work began
    std::set<long> threads;                // the system's ids of the threads that ran tiles
    std::atomic<bool> outside{false};
    // Each task fills the cells of its reply grid with a mark of its own and
    // checks after its work that they still hold it.
    bool fillGrids = false;
    std::set<const void*> grids;  // the grids lent, under the mutex
    std::atomic<bool> gridShared{false};
    // A render tile fills its colours likewise; the colours lent, under the mutex.
    std::set<const void*> colours;
    std::atomic<bool> coloursShared{false};
};
Probe* gProbe = nullptr;

// The size of the test's reply cells: the tasks get grids, as a render's do.
size_t TestCellSize() { return 48; }

void ProbeWork(PerTaskStuffType* task) {
    Probe& p = *gProbe;
    int now = ++p.inFlight;
    int seen = p.peak.load();
    while (now > seen && !p.peak.compare_exchange_weak(seen, now)) {
    }
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        p.order.push_back(task->tracker.t);
        p.threads.insert(long(syscall(SYS_gettid)));
        if (p.fillGrids) p.grids.insert(task->context->replyGrid);
    }
    const uint8_t mark = uint8_t(1 + task->tracker.t % 255);
    const size_t gridBytes =
        size_t(task->tracker.buffer_x_elements) * size_t(task->tracker.buffer_y_elements) * TestCellSize();
    auto* grid = reinterpret_cast<uint8_t*>(task->context->replyGrid);
    if (p.fillGrids && grid) std::memset(grid, mark, gridBytes);
    const VRect r = task->tracker.current_tile_rect;
    const size_t colourBytes = size_t(r.right - r.left) * size_t(r.bottom - r.top) * 4 * sizeof(float);
    auto* colours = reinterpret_cast<uint8_t*>(task->tileColours);
    if (task->purpose == kPurposeRender) {
        std::lock_guard<std::mutex> lock(p.mutex);
        p.colours.insert(colours);
    }
    if (colours) std::memset(colours, mark, colourBytes);
    const VRect whole = task->tracker.whole_job_rect;
    const VRect tile = task->tracker.current_tile_rect;
    for (int32_t y = tile.top + whole.top; y < tile.bottom + whole.top; ++y) {
        for (int32_t x = tile.left + whole.left; x < tile.right + whole.left; ++x) {
            if (y < p.total.top || y >= p.total.bottom || x < p.total.left || x >= p.total.right) {
                p.outside = true;
                continue;
            }
            if (p.cover) {
                size_t width = size_t(p.total.right - p.total.left);
                ++(*p.cover)[size_t(y - p.total.top) * width + size_t(x - p.total.left)];
            }
            ++p.pixels;
        }
    }
    if (p.waitForInFlight > 0) {
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Once that many ran together, nobody waits any more.
        while (!p.reachedWait.load() && std::chrono::steady_clock::now() < limit) {
            if (p.inFlight.load() >= p.waitForInFlight) p.reachedWait = true;
            std::this_thread::yield();
        }
    } else {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (p.fillGrids && (!grid || std::count(grid, grid + gridBytes, mark) != std::ptrdiff_t(gridBytes)))
        p.gridShared = true;
    if (colours && std::count(colours, colours + colourBytes, mark) != std::ptrdiff_t(colourBytes))
        p.coloursShared = true;
    ++p.tasksRun;
    --p.inFlight;
}

// The host's side, called on the main thread only.
struct HostLog {
    int abortCalls = 0;
    int abortFrom = 0;      // the abort test answers true from this call on (0: never)
    int advanceCalls = 0;
    int advanceFailAt = 0;  // this advance-state call answers advanceError
    OSErr advanceError = 0;
    std::vector<std::pair<int32_t, int32_t>> progress;
};
HostLog gHost;

Boolean TestAbort() {
    ++gHost.abortCalls;
    return gHost.abortFrom > 0 && gHost.abortCalls >= gHost.abortFrom;
}
OSErr AdvanceState() {
    ++gHost.advanceCalls;
    return gHost.advanceCalls == gHost.advanceFailAt ? gHost.advanceError : 0;
}
void Progress(int32_t done, int32_t total) { gHost.progress.emplace_back(done, total); }

TaskGuidance DefaultGuidance() {
    TaskGuidance guidance;
    initTaskGuidance(&guidance);
    GetDefaultGuidance(&guidance, nullptr);
    return guidance;
}

// The work of every test job: the probe, with reply grids.
TileWork ProbeJob() {
    TileWork work;
    work.work = ProbeWork;
    work.replyCellSize = TestCellSize;
    return work;
}

std::atomic<int> gAllocations{0};
int gFailAllocation = 0;
void* CountingAllocate(size_t size) {
    if (++gAllocations == gFailAllocation) return nullptr;
    return std::malloc(size);
}

class EngineTaskRunner : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = gTaskEngine;
        gTaskEngine = TaskEngineGlobals{};
        record_ = FilterRecord{};
        record_.abortProc = TestAbort;
        record_.advanceState = AdvanceState;
        record_.progressProc = Progress;
        gTaskEngine.filterRecord = &record_;
        gHost = HostLog{};
        gProbe = &probe_;
    }
    void TearDown() override {
        gTaskEngine = saved_;
        gProbe = nullptr;
    }
    void Processors(int n) { processors_.Set(std::to_string(n).c_str()); }

    void Run(int64_t purpose, int64_t kind, VRect total) {
        gTaskEngine.totalRect = total;
        probe_.total = total;
        TaskGuidance guidance;
        initTaskGuidance(&guidance);
        GetDefaultGuidance(&guidance, nullptr);
        RunTiles(purpose, kind, &guidance, ProbeJob(), nullptr);
    }

    TaskEngineGlobals saved_;
    // The count each test sets, back to the one the test command gave once it ends.
    ScopedEnvironment processors_{"VORNESK_ACTIVE_PROCESSORS", std::getenv("VORNESK_ACTIVE_PROCESSORS")};
    FilterRecord record_;
    Probe probe_;
};

TEST_F(EngineTaskRunner, CoversEveryPixelOnceWithinTheTaskCount) {
    const VRect total{5, -7, 5 + 300, -7 + 200};
    for (int processors : {1, 2, 4}) {
        for (int64_t kind : {0, 3, 4, 5, 6}) {
            SCOPED_TRACE("kind " + std::to_string(kind) + ", processors " + std::to_string(processors));
            Processors(processors);
            std::vector<std::atomic<uint8_t>> cover(300 * 200);
            probe_.cover = &cover;
            probe_.peak = 0;
            Run(kTestPurpose, kind, total);
            EXPECT_EQ(gTaskEngine.hostResult, 0);
            EXPECT_FALSE(probe_.outside.load());
            for (auto& c : cover) ASSERT_EQ(c.load(), 1);
            EXPECT_LE(probe_.peak.load(), processors);
        }
    }
}

// With the engine's own allocator the workers' reply grids lie in one
// block: each grid is its worker's alone while its tasks run, and the next
// job of the same shape is lent the same grids again. The first tiles wait
// until all four workers hold one, so that every worker, and so every grid,
// takes part in each job: left to the scheduler, a worker woken late on a
// busy or single processor could find the tiles all taken, and the jobs
// would be lent different subsets of the same grids.
// Tickling the meter shows the host 2 of 100 and lets the next report go at
// once; the plain tickle has nothing to do.
TEST_F(EngineTaskRunner, TicklingTheMeterShowsTwoOfAHundred) {
    auto completion = WhirlyCompletion_Tarnwhistle_pano::init();
    completion->TickleProgressMeterPleaseCocoa();
    ASSERT_EQ(gHost.progress.size(), 1u);
    EXPECT_EQ(gHost.progress[0], (std::pair<int32_t, int32_t>{2, 100}));
    EXPECT_LE(completion->progress_meter_last_updated, NSDate_now() - 0.5);
    TickleProgressMeterPlease();
    EXPECT_EQ(gHost.progress.size(), 1u);
}

TEST_F(EngineTaskRunner, WorkersOwnTheirReplyGridsAndTheNextJobReusesThem) {
    Processors(4);
    probe_.fillGrids = true;
    probe_.waitForInFlight = 4;
    std::set<const void*> first;
    for (int job = 0; job < 2; ++job) {
        probe_.grids.clear();
        probe_.reachedWait = false;
        Run(kTestPurpose, 0, VRect{0, 0, 1024, 1024});
        EXPECT_EQ(gTaskEngine.hostResult, 0);
        EXPECT_TRUE(probe_.reachedWait.load()) << "job " << job;
        EXPECT_FALSE(probe_.gridShared.load()) << "job " << job;
        EXPECT_EQ(probe_.grids.count(nullptr), 0u);
        EXPECT_EQ(probe_.grids.size(), 4u);
        if (job == 0) first = probe_.grids;
        else EXPECT_EQ(probe_.grids, first);
    }
}

// A render tile holds colours of its own, as large as its tile, from its
// start to its completion; an offscreen tile only until its worker has
// written its pixels, so that each worker uses one colour block over and
// over. The next job is lent the same block of slots.
TEST_F(EngineTaskRunner, RenderTilesBorrowTheirColoursWhileTheyNeedThem) {
    struct Case {
        int32_t destination;
        int processors;
        size_t mostColours;  // distinct colour blocks over the job
    };
    const Case cases[] = {{2, 1, 1}, {2, 4, 4}, {0, 4, 4 * 6}, {0, 1, 6}};
    for (const Case& k : cases) {
        SCOPED_TRACE("destination " + std::to_string(k.destination) + ", processors " + std::to_string(k.processors));
        Processors(k.processors);
        gTaskEngine.renderDestination = k.destination;
        std::set<const void*> first;
        for (int job = 0; job < 2; ++job) {
            probe_.colours.clear();
            probe_.tasksRun = 0;
            Run(kPurposeRender, 0, VRect{0, 0, 500, 700});  // 24 tiles, the last row and column narrower
            EXPECT_EQ(gTaskEngine.hostResult, 0);
            EXPECT_EQ(probe_.tasksRun.load(), 24);
            EXPECT_FALSE(probe_.coloursShared.load());
            EXPECT_EQ(probe_.colours.count(nullptr), 0u);
            EXPECT_LE(probe_.colours.size(), k.mostColours);
            if (job == 0) {
                first = probe_.colours;
                continue;
            }
            // Both jobs take their colours from the one block of 24 slots of
            // a 128 x 128 tile's colours.
            std::set<const void*> both = first;
            both.insert(probe_.colours.begin(), probe_.colours.end());
            const auto* lowest = static_cast<const uint8_t*>(*both.begin());
            const auto* highest = static_cast<const uint8_t*>(*both.rbegin());
            EXPECT_LT(size_t(highest - lowest), size_t(24) * 128 * 128 * 4 * sizeof(float));
        }
    }
}

// The colour slots' free list under threads: the last slot given back is the
// first taken, an empty list answers -1, and no slot is ever taken twice
// before it is given back.
TEST(EngineColourSlots, TakenLastGivenFirstAndNeverTwice) {
    constexpr int kSlots = 4;
    TileColourSlots slots;
    slots.next = std::vector<std::atomic<uint32_t>>(kSlots);
    for (int n = kSlots - 1; n >= 0; --n) slots.Give(n);
    for (int n = 0; n < kSlots; ++n) EXPECT_EQ(slots.Take(), n);
    EXPECT_EQ(slots.Take(), -1);
    slots.Give(2);
    slots.Give(0);
    EXPECT_EQ(slots.Take(), 0);
    EXPECT_EQ(slots.Take(), 2);
    for (int n = kSlots - 1; n >= 0; --n) slots.Give(n);
    std::atomic<int> held[kSlots] = {};
    std::atomic<bool> twice{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                const int32_t slot = slots.Take();
                if (slot < 0) continue;
                if (held[slot].exchange(1) != 0) twice = true;
                held[slot] = 0;
                slots.Give(slot);
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_FALSE(twice.load());
    std::set<int32_t> all;
    for (int n = 0; n < kSlots; ++n) all.insert(slots.Take());
    EXPECT_EQ(all, (std::set<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(slots.Take(), -1);
}

// Six tiles on eight processors run six at once; on two processors two.
TEST_F(EngineTaskRunner, RunsTheTaskCountAtOnce) {
    for (int processors : {8, 2}) {
        Processors(processors);
        probe_.peak = 0;
        probe_.reachedWait = false;
        probe_.waitForInFlight = std::min(processors, 6);
        Run(kTestPurpose, 0, VRect{0, 0, 200, 300});
        EXPECT_TRUE(probe_.reachedWait.load()) << processors;
        EXPECT_EQ(probe_.peak.load(), std::min(processors, 6));
        EXPECT_EQ(probe_.tasksRun.exchange(0), 6);
    }
}

// The serial kinds run one task at a time, in tile order, whatever the
// processor count; kind 2 on a fresh job has no tiles. The job reads its
// kind as a signed 16-bit number: 65543 is kind 7, -65535 kind 1.
TEST_F(EngineTaskRunner, SerialKindsKeepOrder) {
    Processors(8);
    // Rows of one pixel: 300 tiles; bands of 64 rows: 5.
    const std::pair<int64_t, int64_t> kinds[] = {{1, 300}, {7, 5}, {2, 0}, {65536 + 7, 5}, {-65536 + 1, 300}};
    for (auto [kind, expected] : kinds) {
        probe_.order.clear();
        probe_.peak = 0;
        Run(kTestPurpose, kind, VRect{0, 0, 300, 20});
        ASSERT_EQ(int64_t(probe_.order.size()), expected) << kind;
        for (int64_t i = 0; i < expected; ++i) EXPECT_EQ(probe_.order[i], i);
        EXPECT_LE(probe_.peak.load(), 1);
    }
}

// The abort test fires on the fifth completion of a render to the host: that
// tile and every later one are not written, no tile starts after it, and the
// job ends once the launched tasks have retired.
TEST_F(EngineTaskRunner, AbortStopsFurtherLaunches) {
    Processors(4);
    gHost.abortFrom = 5;
    Run(kPurposeRender, 0, VRect{0, 0, 1024, 1024});  // 64 tiles
    EXPECT_EQ(gTaskEngine.hostResult, -128);
    EXPECT_EQ(gTaskEngine.diagnostic, 246);
    EXPECT_EQ(gHost.advanceCalls, 4);
    EXPECT_GE(gHost.abortCalls, 5);
    EXPECT_LE(gHost.abortCalls, 5 + 3);  // the tasks in flight when it fired
}

// An advance-state error is the job's result: later tiles neither overwrite
// it nor start.
TEST_F(EngineTaskRunner, FirstAdvanceStateErrorIsKept) {
    Processors(4);
    gHost.advanceFailAt = 4;
    gHost.advanceError = -34;
    Run(kPurposeRender, 0, VRect{0, 0, 1024, 1024});
    EXPECT_EQ(gTaskEngine.hostResult, -34);
    EXPECT_EQ(gHost.advanceCalls, 4);
    EXPECT_LE(gHost.abortCalls, 4 + 3);

    // Nothing is written to the host when the job starts with a result of
    // cancel already there.
    gHost = HostLog{};
    gTaskEngine.hostResult = -128;
    Run(kPurposeRender, 5, VRect{0, 0, 300, 10});
    EXPECT_EQ(gHost.advanceCalls, 0);
    EXPECT_EQ(gTaskEngine.hostResult, -128);
}

// The host's progress was reported, each time on its scale of 1000.
void ExpectHostProgressOnItsScale() {
    ASSERT_GE(gHost.progress.size(), 1u);
    for (auto [done, total] : gHost.progress) {
        EXPECT_EQ(total, 1000);
        EXPECT_GE(done, 1);
        EXPECT_LE(done, 1000);
    }
}

TEST_F(EngineTaskRunner, ProgressNeverPassesTheTotal) {
    Processors(2);
    Run(kPurposeRender, 0, VRect{0, 0, 64, 64});  // one tile: its completion reports at once
    ASSERT_EQ(gHost.progress.size(), 1u);
    EXPECT_EQ(gHost.progress[0], std::make_pair(1000, 1000));

    gHost = HostLog{};
    Run(kPurposeRender, 0, VRect{0, 0, 640, 640});
    ExpectHostProgressOnItsScale();

    gHost = HostLog{};
    gTaskEngine.progressPhase = -1;
    Run(kPurposeRender, 0, VRect{0, 0, 640, 640});
    EXPECT_TRUE(gHost.progress.empty());
    EXPECT_EQ(gHost.advanceCalls, 25);
}

// The first completion of a job reports at once, after one tile retired: its
// fraction counts the phases before it and the outer steps, each division in
// single precision (worked out apart from the engine). A render to the host
// reports trunc(f x 1000) + 1 of 1000, an offscreen render hands f to its
// reporter; a preview, and any job but a render, report nothing.
TEST_F(EngineTaskRunner, FirstReportCountsThePhasesAndOuterSteps) {
    struct Case {
        int32_t phase, phaseCount;
        int64_t outerIndex, outerCount;
        int64_t purpose;
        int32_t destination;
        int32_t hostDone;   // -1: the host hears nothing
        double fraction;    // the reporter's, or -1: it hears nothing
    };
    const Case cases[] = {
        // (1 + 10) / 20
        {2, 2, 0, 0, kPurposeRender, 0, 551, -1},
        // (1 / 30 + 1) / 4 = 0.2583333...
        {1, 3, 1, 4, kPurposeRender, 0, 259, -1},
        // (1 + 20) / 30
        {3, 3, 0, 0, kPurposeRender, 0, 701, -1},
        // 1 / 10
        {1, 1, 0, 0, kPurposeRender, 0, 101, -1},
        {2, 2, 0, 0, kPurposeRender, 2, -1, double(11.0f / 20.0f)},
        {1, 3, 1, 4, kPurposeRender, 2, -1, double((1.0f / 30.0f + 1.0f) / 4.0f)},
        {2, 2, 0, 0, kPurposeRender, 1, -1, -1},
        {2, 2, 0, 0, kTestPurpose, 0, -1, -1},
    };
    static std::vector<double> fractions;
    for (const Case& k : cases) {
        SCOPED_TRACE("phase " + std::to_string(k.phase) + " of " + std::to_string(k.phaseCount) + ", step " +
                     std::to_string(k.outerIndex) + " of " + std::to_string(k.outerCount) + ", purpose " +
                     std::to_string(k.purpose) + ", destination " + std::to_string(k.destination));
        Processors(1);
        gHost = HostLog{};
        fractions.clear();
        gTaskEngine.progressPhase = k.phase;
        gTaskEngine.progressPhaseCount = k.phaseCount;
        gTaskEngine.outerStepIndex = k.outerIndex;
        gTaskEngine.outerStepCount = k.outerCount;
        gTaskEngine.renderDestination = k.destination;
        gTaskEngine.totalRect = VRect{0, 0, 128, 1280};  // ten tiles in a row
        probe_.total = gTaskEngine.totalRect;
        TileWork work = ProbeJob();
        work.progress = [](double f) { fractions.push_back(f); };
        TaskGuidance guidance = DefaultGuidance();
        RunTiles(k.purpose, 0, &guidance, work, nullptr);
        EXPECT_EQ(gTaskEngine.hostResult, 0);
        EXPECT_EQ(probe_.tasksRun.exchange(0), 10);
        if (k.hostDone < 0) {
            EXPECT_TRUE(gHost.progress.empty());
        } else {
            ASSERT_FALSE(gHost.progress.empty());
            EXPECT_EQ(gHost.progress[0], std::make_pair(k.hostDone, 1000));
        }
        if (k.fraction < 0) {
            EXPECT_TRUE(fractions.empty());
        } else {
            ASSERT_FALSE(fractions.empty());
            EXPECT_EQ(fractions[0], k.fraction);
        }
    }
}

// The caller's hook runs on the main thread between batches of completions,
// while tiles are still to come, and never once the job has returned; an
// offscreen render's progress goes to the handed reporter, not the host.
struct HookLog {
    int calls = 0;
    int callsWithTilesLeft = 0;
    bool offMainThread = false;
    int32_t retiredAtCall = 0;
    std::vector<double> fractions;
};
HookLog gHook;

TEST_F(EngineTaskRunner, HandedHookAndReporterRunOnTheMainThread) {
    Processors(4);
    gHook = HookLog{};
    TileWork work = ProbeJob();
    work.hookContext = &gHook;
    work.betweenCompletions = [](void* context) {
        HookLog& log = *static_cast<HookLog*>(context);
        ++log.calls;
        log.offMainThread = log.offMainThread || !NSThread_isMainThread();
        if (gProbe->tasksRun.load() < 128) ++log.callsWithTilesLeft;
    };
    work.progress = [](double f) { gHook.fractions.push_back(f); };
    gTaskEngine.totalRect = VRect{0, 0, 1024, 2048};  // 128 tiles
    gTaskEngine.renderDestination = 2;
    probe_.total = gTaskEngine.totalRect;
    TaskGuidance guidance;
    initTaskGuidance(&guidance);
    GetDefaultGuidance(&guidance, nullptr);
    RunTiles(kPurposeRender, 0, &guidance, work, nullptr);
    const int callsAtReturn = gHook.calls;
    EXPECT_EQ(gTaskEngine.hostResult, 0);
    EXPECT_EQ(probe_.tasksRun.load(), 128);
    EXPECT_GE(gHook.calls, 2);
    EXPECT_GE(gHook.callsWithTilesLeft, 1);
    EXPECT_FALSE(gHook.offMainThread);
    EXPECT_EQ(gHost.advanceCalls, 0);  // offscreen: no exchange with the host
    EXPECT_TRUE(gHost.progress.empty());
    ASSERT_FALSE(gHook.fractions.empty());
    for (double f : gHook.fractions) {
        EXPECT_GT(f, 0.0);
        EXPECT_LE(f, 1.0);
    }
    NSRunLoop_runModeBeforeDate(NSDate_now() + 0.05);
    EXPECT_EQ(gHook.calls, callsAtReturn);
}

// A tile that takes long holds no completion back for the hook: the caller
// is served while it runs (its window answers a click), and the hook's
// cancel, asked then, ends the job with no further tile started.
std::atomic<bool> gHookServed{false};
std::atomic<int> gTilesThatSawTheHook{0};
std::atomic<bool> gATileStarted{false};
void TileAwaitingTheHook(PerTaskStuffType*) {
    gATileStarted = true;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!gHookServed.load() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    gTilesThatSawTheHook += gHookServed.load();
    ++gProbe->tasksRun;
}

TEST_F(EngineTaskRunner, HookIsServedWhileASlowTileRuns) {
    for (const bool cancel : {false, true}) {
        Processors(1);
        gHookServed = false;
        gTilesThatSawTheHook = 0;
        gATileStarted = false;
        probe_.tasksRun = 0;
        gTaskEngine.hostResult = 0;
        TileWork work;
        work.work = TileAwaitingTheHook;
        work.replyCellSize = TestCellSize;
        static bool cancels;
        cancels = cancel;
        // Cancelling, the first serving asks the cancel and a later one lets
        // the running tile end: a tile let go at the first serving could
        // end, and its worker start the next queued tile, before the main
        // thread has withdrawn the tiles not yet started. The cancel waits
        // for the first tile to be under way: a serving that comes before
        // the worker has taken it would withdraw every tile.
        work.betweenCompletions = [](void*) {
            if (cancels && !gATileStarted.load()) return;
            if (cancels && gTaskEngine.hostResult != -128) {
                gTaskEngine.hostResult = -128;
                return;
            }
            gHookServed = true;
        };
        gTaskEngine.totalRect = VRect{0, 0, 128, 128 * 4};  // four tiles
        gTaskEngine.renderDestination = 2;
        TaskGuidance guidance;
        initTaskGuidance(&guidance);
        GetDefaultGuidance(&guidance, nullptr);
        RunTiles(kPurposeRender, 0, &guidance, work, nullptr);
        EXPECT_EQ(probe_.tasksRun.load(), cancel ? 1 : 4) << cancel;
        EXPECT_EQ(gTilesThatSawTheHook.load(), probe_.tasksRun.load()) << cancel;
        EXPECT_EQ(gTaskEngine.hostResult, cancel ? -128 : 0) << cancel;
    }
}

// A tile made of rows stops at the row in flight once its job stops: the
// stop reaches a running tile, which ends part-way, its next pass never
// starts and nothing of it is written out; no further tile starts. A job
// left alone runs every row and writes every tile.
struct RowsLog {
    std::atomic<bool> inFirstRow{false};
    std::atomic<int> rows{0};
    std::atomic<int> tilesBegun{0};
    std::atomic<int> colourPasses{0};
    std::atomic<int> copies{0};
    std::atomic<bool> stopSeenBeforeTheJob{false};
};
RowsLog* gRows = nullptr;
bool gStops = false;
constexpr int kRowsPerTile = 128;

void SlowRows(Data*, vort*, PerTaskStuffType* task) {
    ++gRows->tilesBegun;
    gRows->stopSeenBeforeTheJob = gRows->stopSeenBeforeTheJob || TileStopAsked(task);
    for (int row = 0; row < kRowsPerTile && !TileStopAsked(task); ++row) {
        ++gRows->rows;
        if (!gStops || row > 0) continue;
        // The first row is slow: it ends only once the stop has reached
        // the tile (or, without it, after a long while).
        gRows->inFirstRow = true;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!TileStopAsked(task) && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

TEST_F(EngineTaskRunner, AStoppedJobEndsItsRunningTileAtTheRowInFlight) {
    for (const bool stops : {true, false}) {
        Processors(1);
        RowsLog log;
        gRows = &log;
        gStops = stops;
        gTaskEngine.hostResult = 0;
        TileWork work;
        work.fillWithSamples = SlowRows;
        work.fillWithColors = [](PerTaskStuffType*) { ++gRows->colourPasses; };
        work.copyTilePixels = [](PerTaskStuffType*) { ++gRows->copies; };
        work.replyCellSize = TestCellSize;
        // The stop is asked while the first tile is in its first row.
        work.betweenCompletions = [](void*) {
            if (gStops && gRows->inFirstRow.load()) gTaskEngine.hostResult = -128;
        };
        gTaskEngine.totalRect = VRect{0, 0, 128, kRowsPerTile * 4};  // four tiles of 128 rows
        gTaskEngine.renderDestination = 2;
        TaskGuidance guidance;
        initTaskGuidance(&guidance);
        GetDefaultGuidance(&guidance, nullptr);
        RunTiles(kPurposeRender, 0, &guidance, work, nullptr);
        EXPECT_FALSE(log.stopSeenBeforeTheJob.load()) << stops;
        EXPECT_EQ(gTaskEngine.hostResult, stops ? -128 : 0) << stops;
        EXPECT_EQ(log.tilesBegun.load(), stops ? 1 : 4) << stops;
        EXPECT_EQ(log.rows.load(), stops ? 1 : 4 * kRowsPerTile) << stops;
        EXPECT_EQ(log.colourPasses.load(), stops ? 0 : 4) << stops;
        EXPECT_EQ(log.copies.load(), stops ? 0 : 4) << stops;
    }
    gRows = nullptr;
}

// A finished tile is completed, and so shown, while the next runs, though
// the workers call for a batch only once several have finished: the first
// tiles of a slow job show without waiting for a batch.
std::atomic<bool> gHookCalled{false};
std::atomic<bool> gSecondTileRuns{false};
std::atomic<bool> gFirstSeenWhileSecondRuns{false};
void FirstQuickThenAwaitingTheHook(PerTaskStuffType* task) {
    // The first tile ends once the job's tiles are all launched (the hook
    // is served only then), so that it finishes with five still waiting.
    if (task->tracker.t == 0) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!gHookCalled.load() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (task->tracker.t == 1) {
        gSecondTileRuns = true;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!gFirstSeenWhileSecondRuns.load() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        gSecondTileRuns = false;
    }
    ++gProbe->tasksRun;
}

TEST_F(EngineTaskRunner, AFinishedTileIsCompletedWhileTheNextRuns) {
    Processors(1);
    gHookCalled = false;
    gSecondTileRuns = false;
    gFirstSeenWhileSecondRuns = false;
    TileWork work;
    work.work = FirstQuickThenAwaitingTheHook;
    work.replyCellSize = TestCellSize;
    work.betweenCompletions = [](void*) {
        gHookCalled = true;
        if (gSecondTileRuns.load() && gTaskEngine.tilesCompleted >= 1) gFirstSeenWhileSecondRuns = true;
    };
    gTaskEngine.totalRect = VRect{0, 0, 128, 128 * 8};  // eight tiles, six launched at once
    gTaskEngine.renderDestination = 2;
    TaskGuidance guidance;
    initTaskGuidance(&guidance);
    GetDefaultGuidance(&guidance, nullptr);
    RunTiles(kPurposeRender, 0, &guidance, work, nullptr);
    EXPECT_TRUE(gFirstSeenWhileSecondRuns.load());
    EXPECT_EQ(probe_.tasksRun.load(), 8);
    EXPECT_EQ(gTaskEngine.tilesCompleted, 8);
    EXPECT_EQ(gTaskEngine.hostResult, 0);
}

TEST(EngineProgress, Fraction) {
    // Two phases of ten tiles: five tiles into the second is 15 of 20.
    EXPECT_FLOAT_EQ(TaskProgressFraction(5, 10, 2, 2, 0, 0), 0.75f);
    EXPECT_FLOAT_EQ(TaskProgressFraction(10, 10, 1, 1, 0, 0), 1.0f);
    // The second of four outer steps, half done.
    EXPECT_FLOAT_EQ(TaskProgressFraction(5, 10, 1, 1, 1, 4), 0.375f);
    EXPECT_FLOAT_EQ(TaskProgressFraction(10, 10, 3, 2, 0, 0), 1.0f);
    EXPECT_FLOAT_EQ(TaskProgressFraction(3, 0, 1, 1, 0, 0), 0.0f);
}

// A task whose record or reply grid cannot be allocated fails the job with
// -108; the job still ends, with every launched task retired and freed.
TEST_F(EngineTaskRunner, AllocationFailureFailsTheJob) {
    Processors(4);
    gTaskEngine.allocateBlock = CountingAllocate;
    for (int failAt : {1, 2, 5, 12}) {
        gAllocations = 0;
        gFailAllocation = failAt;
        gTaskEngine.hostResult = 0;
        probe_.tasksRun = 0;
        Run(kTestPurpose, 0, VRect{0, 0, 1024, 1024});
        EXPECT_EQ(gTaskEngine.hostResult, -108) << failAt;
        // The four workers' reply grids first, then two blocks per task; the
        // task of the failed block never ran.
        EXPECT_LE(probe_.tasksRun.load(), std::max(failAt - 1 - 4, 0) / 2) << failAt;
        EXPECT_LT(probe_.tasksRun.load(), 64);
    }
}

// A reply grid whose size does not fit the address range is a grid that
// cannot be allocated, not a small block.
TEST(EngineTaskRecords, OversizedGridIsRefused) {
    PerTaskStuffType task{};
    task.tracker.current_tile_rect = VRect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    task.context = static_cast<vort*>(RobustNewPtr(sizeof(vort)));
    task.contextCount = 1;
    ASSERT_NE(task.context, nullptr);
    EXPECT_FALSE(AllocateTileBuffers(&task, TestCellSize(), 1));
    EXPECT_EQ(task.context->replyGrid, nullptr);
    EXPECT_EQ(task.context->task, &task);
    EXPECT_EQ(task.context->identifiers[1], 1000);
    PerTaskStuffType* copy = static_cast<PerTaskStuffType*>(RobustNewPtr(sizeof task));
    *copy = task;
    Dump_Buffer_Vort_Task(&copy);
    EXPECT_EQ(copy, nullptr);
}

// A finished record made over for the next tile: every field the engine or
// a job reads starts clean, whatever the last tile left there, and for a job
// that renders its render hints and context too.
TEST(EngineTaskRecords, RemadeRecordStartsClean) {
    for (bool renders : {true, false}) {
        auto* task = static_cast<PerTaskStuffType*>(RobustNewPtr(sizeof(PerTaskStuffType)));
        ASSERT_NE(task, nullptr);
        vort* context = static_cast<vort*>(RobustNewPtr(sizeof(vort)));
        ASSERT_NE(context, nullptr);
        // What a tile of another job left: every byte set.
        std::memset(static_cast<void*>(task), 0xA5, sizeof(PerTaskStuffType));
        std::memset(static_cast<void*>(context), 0xA5, sizeof(vort));
        task->context = context;
        task->contextCount = 1;
        task->tileColours = nullptr;
        TileTracker tracker{};
        tracker.bigness = 128;
        InitTILETRACKER_core(&tracker, VRect{0, 0, 300, 500}, kPartitionSquares);
        tracker.t = 5;
        CalculateRectOfThisTile(&tracker);
        ASSERT_TRUE(RemakeTaskForTile(task, tracker, kTestPurpose, renders)) << renders;
        EXPECT_EQ(task->purpose, kTestPurpose);
        EXPECT_EQ(task->tracker.t, 5);
        EXPECT_EQ(task->tracker.current_tile_rect.left, 128);
        EXPECT_EQ(task->tracker.buffer_x_elements, 130);
        EXPECT_EQ(task->context, context);
        EXPECT_EQ(task->contextCount, 1);
        EXPECT_EQ(task->data, nullptr);
        EXPECT_EQ(task->job, nullptr);
        EXPECT_EQ(task->tileColours, nullptr);
        EXPECT_EQ(task->colourSlot, 0);
        EXPECT_FALSE(task->coloursGathered);
        EXPECT_EQ(task->nextFinished, nullptr);
        EXPECT_EQ(task->stopAsked, nullptr);
        EXPECT_EQ(task->outputPyramid, nullptr);
        EXPECT_EQ(task->lastTissotSpot, 0);
        EXPECT_EQ(task->guidance.source, nullptr);
        EXPECT_EQ(task->guidance.firstTile, 0);
        EXPECT_EQ(context->task, task);
        EXPECT_EQ(context->replyGrid, nullptr);
        EXPECT_EQ(context->identifiers[0], 0);
        EXPECT_EQ(context->identifiers[1], 1000);
        if (renders) {
            const auto* hints = reinterpret_cast<const unsigned char*>(task->hints);
            EXPECT_EQ(hints[0], 0);
            EXPECT_EQ(hints[sizeof(task->hints) - 1], 0);
            EXPECT_EQ(context->pass, 0);
        }
        Dump_Buffer_Vort_Task(&task);
    }
}

TEST_F(EngineTaskRunner, EmptyJobReturnsAtOnce) {
    Processors(4);
    for (VRect empty : {VRect{0, 0, 0, 100}, VRect{10, 10, 10, 10}, VRect{50, 50, 10, 10}}) {
        for (int64_t kind : {0, 1, 2, 3, 4, 5, 6, 7, 11}) {
            Run(kTestPurpose, kind, empty);
            EXPECT_EQ(probe_.tasksRun.load(), 0);
            EXPECT_EQ(gTaskEngine.hostResult, 0);
        }
    }
}

// Many tiny jobs in a row, each with its own completion object and queue.
TEST_F(EngineTaskRunner, StressManyTinyJobs) {
    Processors(4);
    std::mt19937 rng(3);
    for (int job = 0; job < 400; ++job) {
        int w = int(rng() % 40), h = int(rng() % 40);
        int64_t kind = int64_t(rng() % 8);
        probe_.pixels = 0;
        int32_t top = int32_t(rng() % 9);
        Run(kTestPurpose, kind, VRect{top, -3, top + h, w - 3});
        int64_t expected = kind == 2 ? 0 : int64_t(w) * h;
        ASSERT_EQ(probe_.pixels.load(), expected) << "job " << job << " kind " << kind;
        ASSERT_FALSE(probe_.outside.load());
    }
    EXPECT_EQ(gTaskEngine.hostResult, 0);
}

// Jobs take their workers from the process's pool: the threads that ran a
// job's tiles outlive it, and the jobs after it, of either runner, run on
// those same threads.
TEST_F(EngineTaskRunner, JobsTakeTheirWorkersFromThePool) {
    Processors(3);
    const VRect total{0, 0, 300, 500};  // 12 tiles
    gTaskEngine.totalRect = total;
    probe_.total = total;
    TaskGuidance guidance = DefaultGuidance();
    std::set<long> first;
    for (int job = 0; job < 6; ++job) {
        probe_.threads.clear();
        probe_.reachedWait = false;
        probe_.waitForInFlight = 3;  // all three workers take part
        if (job % 2 == 0) {
            RunTiles(kTestPurpose, 0, &guidance, ProbeJob(), nullptr);
        } else {
            auto block = WhirlyCompletion_Tarnwhistle_pano::init();
            block->RunTilesBlockilyWithPurpose(kTestPurpose, guidance, 0, kWaitMode_AsyncWhileMainThreadWaits,
                                               ProbeJob());
        }
        EXPECT_TRUE(probe_.reachedWait.load()) << job;
        EXPECT_EQ(probe_.threads.size(), 3u) << job;
        EXPECT_EQ(probe_.threads.count(long(syscall(SYS_gettid))), 0u) << job;
        for (long tid : probe_.threads)
            EXPECT_TRUE(std::filesystem::exists("/proc/self/task/" + std::to_string(tid))) << job;
        if (job == 0) first = probe_.threads;
        else EXPECT_EQ(probe_.threads, first) << job;
    }
    EXPECT_EQ(probe_.tasksRun.load(), 6 * 12);
    EXPECT_EQ(gTaskEngine.hostResult, 0);
}

// While the process's worker pool runs other work (a net's packing on a
// thread of its own), a job runs on threads it makes for itself: every
// pixel once, as many tiles at once as the processors, in both runners.
TEST_F(EngineTaskRunner, AJobRunsOnItsOwnThreadsWhileThePoolIsBusy) {
    // The pool's other work, let go however the test ends.
    struct OtherWork {
        std::atomic<bool> release{false};
        std::function<void(int32_t)> hold = [this](int32_t) {
            while (!release.load()) std::this_thread::sleep_for(std::chrono::microseconds(200));
        };
        int32_t started = StartPooledWork(2, hold);
        ~OtherWork() {
            release = true;
            if (started > 0) WaitForPooledWork();
        }
    } other;
    ASSERT_EQ(other.started, 2);
    Processors(3);
    const VRect total{0, 0, 300, 500};  // 12 tiles
    gTaskEngine.totalRect = total;
    probe_.total = total;
    for (int runner = 0; runner < 2; ++runner) {
        SCOPED_TRACE(runner == 0 ? "main runner" : "block variant");
        std::vector<std::atomic<uint8_t>> cover(300 * 500);
        probe_.cover = &cover;
        probe_.peak = 0;
        probe_.tasksRun = 0;
        probe_.reachedWait = false;
        probe_.waitForInFlight = 3;
        TaskGuidance guidance = DefaultGuidance();
        if (runner == 0) {
            RunTiles(kTestPurpose, 0, &guidance, ProbeJob(), nullptr);
        } else {
            auto job = WhirlyCompletion_Tarnwhistle_pano::init();
            job->RunTilesBlockilyWithPurpose(kTestPurpose, guidance, 0, kWaitMode_AsyncWhileMainThreadWaits,
                                             ProbeJob());
        }
        EXPECT_EQ(gTaskEngine.hostResult, 0);
        EXPECT_EQ(probe_.tasksRun.load(), 12);
        EXPECT_TRUE(probe_.reachedWait.load());
        EXPECT_EQ(probe_.peak.load(), 3);
        for (auto& c : cover) ASSERT_EQ(c.load(), 1);
    }
}

// A job's preroll readies each tile before it is launched and its postroll
// tidies it after its completion, once a tile, in both runners; the level
// reductions (-1000, -1001) have no render state, and neither is called for
// them. The other level purposes are tidied as any job's.
std::atomic<int> gPrerolls{0};
std::atomic<int> gPostrolls{0};

TEST_F(EngineTaskRunner, LevelReductionsAreNeitherReadiedNorTidied) {
    Processors(2);
    const VRect total{0, 0, 200, 300};  // 6 tiles
    gTaskEngine.totalRect = total;
    gTaskEngine.renderDestination = 2;
    probe_.total = total;
    struct Case {
        int64_t purpose;
        int calls;  // of each, for the job's 6 tiles
    };
    const Case cases[] = {{kPurposeReduceLevel, 0}, {kPurposeReduceLevelHighQuality, 0}, {kPurposeFillLevel0, 6},
                          {kPurposeRender, 6}, {kTestPurpose, 6}};
    for (int runner = 0; runner < 2; ++runner) {
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(runner == 0 ? "main runner" : "block variant") + ", purpose " +
                         std::to_string(k.purpose));
            gPrerolls = 0;
            gPostrolls = 0;
            probe_.tasksRun = 0;
            TileWork work = ProbeJob();
            work.preroll = [](PerTaskStuffType*) { ++gPrerolls; };
            work.postroll = [](PerTaskStuffType*) { ++gPostrolls; };
            TaskGuidance guidance = DefaultGuidance();
            guidance.jobRect = total;  // the level purposes' job
            if (runner == 0) {
                RunTiles(k.purpose, 0, &guidance, work, nullptr);
            } else {
                auto job = WhirlyCompletion_Tarnwhistle_pano::init();
                job->RunTilesBlockilyWithPurpose(k.purpose, guidance, 0, kWaitMode_SyncOnCallingThread, work);
            }
            EXPECT_EQ(gTaskEngine.hostResult, 0);
            EXPECT_EQ(probe_.tasksRun.load(), 6);
            EXPECT_EQ(gPrerolls.load(), k.calls);
            EXPECT_EQ(gPostrolls.load(), k.calls);
        }
    }
}

// Completions are performed on the main thread: a job started elsewhere is refused.
TEST_F(EngineTaskRunner, OnlyTheMainThreadRunsJobs) {
    std::thread([this] { Run(kTestPurpose, 0, VRect{0, 0, 64, 64}); }).join();
    EXPECT_EQ(gTaskEngine.hostResult, -30100);
    EXPECT_EQ(probe_.tasksRun.load(), 0);
}

// ---- The block variant ------------------------------------------------------

// The completions of a block job, by tile: each tile must retire exactly once.
struct CompletionLog {
    std::mutex mutex;
    std::vector<int64_t> tiles;
    std::atomic<bool> renderOffMainThread{false};
};
CompletionLog* gCompletions = nullptr;

TileWork CountedProbeJob() {
    TileWork work = ProbeJob();
    work.postroll = [](PerTaskStuffType* task) {
        if (!gCompletions) return;
        if (task->purpose == kPurposeRender && !NSThread_isMainThread()) gCompletions->renderOffMainThread = true;
        std::lock_guard<std::mutex> hold(gCompletions->mutex);
        gCompletions->tiles.push_back(task->tracker.t);
    };
    return work;
}

// Every pixel is worked once and every tile completed once, in both wait
// modes; a serial kind, or the wait on the calling thread, takes the tiles
// one at a time in order; the engine's workers take at most the processor count.
TEST_F(EngineTaskRunner, BlockVariantCoversEveryPixelAndCompletesEveryTileOnce) {
    Processors(4);
    const VRect total{3, 4, 3 + 260, 4 + 190};
    gTaskEngine.totalRect = total;
    probe_.total = total;
    for (int64_t waitMode : {kWaitMode_AsyncWhileMainThreadWaits, kWaitMode_SyncOnCallingThread}) {
        for (int64_t kind : {0, 5, 7}) {
            SCOPED_TRACE("wait mode " + std::to_string(waitMode) + ", kind " + std::to_string(kind));
            std::vector<std::atomic<uint8_t>> cover(260 * 190);
            CompletionLog completions;
            gCompletions = &completions;
            probe_.cover = &cover;
            probe_.peak = 0;
            probe_.order.clear();
            auto completion = WhirlyCompletion_Tarnwhistle_pano::init();
            completion->RunTilesBlockilyWithPurpose(kTestPurpose, DefaultGuidance(), kind, waitMode, CountedProbeJob());
            gCompletions = nullptr;
            EXPECT_EQ(gTaskEngine.hostResult, 0);
            EXPECT_FALSE(probe_.outside.load());
            for (auto& c : cover) ASSERT_EQ(c.load(), 1);
            const int32_t tiles = kind == 0 ? 6 : 5;  // 2 x 3 squares, or bands of 64 rows
            EXPECT_EQ(completion->NUMTiles, tiles);
            EXPECT_EQ(completion->tasks_enqueued_so_far, tiles);
            EXPECT_EQ(completion->tasks_retired_so_far, tiles);
            EXPECT_FALSE(completion->shouldKeepRunningTheLoop);
            std::vector<int64_t> completed = completions.tiles;
            std::sort(completed.begin(), completed.end());
            ASSERT_EQ(completed.size(), size_t(tiles));
            for (int32_t t = 0; t < tiles; ++t) EXPECT_EQ(completed[size_t(t)], t);
            const bool inTurn = kind == 7 || waitMode == kWaitMode_SyncOnCallingThread;
            EXPECT_LE(probe_.peak.load(), inTurn ? 1 : 4);
            if (inTurn) {
                for (size_t i = 0; i < probe_.order.size(); ++i) EXPECT_EQ(probe_.order[i], int64_t(i));
                EXPECT_EQ(completions.tiles, probe_.order);
            }
        }
    }
}

// The block variant on the worker pool runs its tiles concurrently: with
// eight tiles on four processors, four are under way at once.
TEST_F(EngineTaskRunner, BlockVariantRunsTheTaskCountAtOnce) {
    Processors(4);
    probe_.waitForInFlight = 4;
    gTaskEngine.totalRect = VRect{0, 0, 256, 512};
    probe_.total = gTaskEngine.totalRect;
    auto completion = WhirlyCompletion_Tarnwhistle_pano::init();
    completion->RunTilesBlockilyWithPurpose(kTestPurpose, DefaultGuidance(), 0, kWaitMode_AsyncWhileMainThreadWaits,
                                            ProbeJob());
    EXPECT_TRUE(probe_.reachedWait.load());
    EXPECT_EQ(probe_.peak.load(), 4);
    EXPECT_EQ(probe_.tasksRun.load(), 8);
}

// A render to the host through either runner writes the same picture: each
// tile's colours are a function of the pixel's place, and the copy out (on
// the main thread, as the host's buffers require) puts them in the output.
struct RenderedPicture {
    VRect total{};
    std::vector<float> pixels;  // 4 per pixel of the total rectangle
    int copies = 0;
    bool copyOffMainThread = false;
};
RenderedPicture* gPicture = nullptr;

float ColourAt(int32_t x, int32_t y, int channel) { return float((x * 7 + y * 13 + channel * 31) % 251) / 250.0f; }

void PaintTile(PerTaskStuffType* task) {
    const VRect tile = AbsoluteTileRect(task->tracker);
    float* out = task->tileColours;
    for (int32_t y = tile.top; y < tile.bottom; ++y)
        for (int32_t x = tile.left; x < tile.right; ++x)
            for (int c = 0; c < 4; ++c) *out++ = ColourAt(x, y, c);
}

void CopyTileToPicture(PerTaskStuffType* task) {
    RenderedPicture& p = *gPicture;
    ++p.copies;
    p.copyOffMainThread = p.copyOffMainThread || !NSThread_isMainThread();
    const VRect tile = AbsoluteTileRect(task->tracker);
    const float* in = task->tileColours;
    const size_t width = size_t(p.total.right - p.total.left);
    for (int32_t y = tile.top; y < tile.bottom; ++y)
        for (int32_t x = tile.left; x < tile.right; ++x)
            for (int c = 0; c < 4; ++c)
                p.pixels[(size_t(y - p.total.top) * width + size_t(x - p.total.left)) * 4 + size_t(c)] = *in++;
}

TEST_F(EngineTaskRunner, BlockVariantRendersTheSamePictureAsTheMainRunner) {
    Processors(4);
    const VRect total{10, 20, 10 + 300, 20 + 333};
    gTaskEngine.totalRect = total;
    TileWork work;
    work.work = PaintTile;
    work.copyTileOut = CopyTileToPicture;
    work.replyCellSize = TestCellSize;
    auto render = [&](int64_t kind, int64_t waitMode) {
        RenderedPicture picture;
        picture.total = total;
        picture.pixels.assign(size_t(300) * 333 * 4, -1.0f);
        gPicture = &picture;
        gHost = HostLog{};
        if (waitMode < 0) {
            TaskGuidance guidance = DefaultGuidance();
            RunTiles(kPurposeRender, kind, &guidance, work, nullptr);
        } else {
            auto completion = WhirlyCompletion_Tarnwhistle_pano::init();
            completion->RunTilesBlockilyWithPurpose(kPurposeRender, DefaultGuidance(), kind, waitMode, work);
            EXPECT_EQ(completion->tasks_retired_so_far, completion->NUMTiles);
            EXPECT_EQ(gHost.advanceCalls, completion->NUMTiles);  // one exchange with the host per tile
            EXPECT_EQ(picture.copies, completion->NUMTiles);
        }
        gPicture = nullptr;
        EXPECT_EQ(gTaskEngine.hostResult, 0);
        EXPECT_FALSE(picture.copyOffMainThread);
        return picture.pixels;
    };
    for (int64_t kind : {0, 6, 7}) {
        const std::vector<float> expected = render(kind, -1);
        EXPECT_EQ(std::count(expected.begin(), expected.end(), -1.0f), 0);
        for (int64_t waitMode : {kWaitMode_AsyncWhileMainThreadWaits, kWaitMode_SyncOnCallingThread}) {
            SCOPED_TRACE("kind " + std::to_string(kind) + ", wait mode " + std::to_string(waitMode));
            EXPECT_TRUE(render(kind, waitMode) == expected);
        }
    }
}

// The host's abort test firing on the fifth completion stops the handing out
// of tiles: that tile and every later one are not written, and the job ends
// once the tiles already taken have retired.
TEST_F(EngineTaskRunner, BlockVariantAbortStopsHandingOutTiles) {
    Processors(4);
    gTaskEngine.totalRect = VRect{0, 0, 1024, 1024};  // 64 tiles
    probe_.total = gTaskEngine.totalRect;
    for (int64_t waitMode : {kWaitMode_AsyncWhileMainThreadWaits, kWaitMode_SyncOnCallingThread}) {
        SCOPED_TRACE("wait mode " + std::to_string(waitMode));
        gHost = HostLog{};
        gHost.abortFrom = 5;
        gTaskEngine.hostResult = 0;
        CompletionLog completions;
        gCompletions = &completions;
        auto render = WhirlyCompletion_Tarnwhistle_pano::init();
        render->RunTilesBlockilyWithPurpose(kPurposeRender, DefaultGuidance(), 0, waitMode, CountedProbeJob());
        gCompletions = nullptr;
        EXPECT_EQ(gTaskEngine.hostResult, -128);
        EXPECT_EQ(gTaskEngine.diagnostic, 246);
        EXPECT_EQ(gHost.advanceCalls, 4);
        EXPECT_EQ(gHost.abortCalls, 5);  // never asked again once the job stops
        EXPECT_FALSE(completions.renderOffMainThread.load());
        EXPECT_EQ(render->tasks_retired_so_far, render->tasks_enqueued_so_far);
        EXPECT_EQ(int32_t(completions.tiles.size()), render->tasks_retired_so_far);
        // The calling thread takes no tile after the abort; the workers only
        // the ones each had under way.
        if (waitMode == kWaitMode_SyncOnCallingThread) {
            EXPECT_EQ(render->tasks_enqueued_so_far, 5);
        } else {
            EXPECT_LE(render->tasks_enqueued_so_far, 5 + 3);
        }
        EXPECT_FALSE(render->shouldKeepRunningTheLoop);
    }
}

// A task that cannot be made fails the job with -108 and stops the handing
// out; every task made retires and is freed (the sanitizers see any leak).
TEST_F(EngineTaskRunner, BlockVariantAllocationFailureEndsTheJob) {
    Processors(4);
    gTaskEngine.totalRect = VRect{0, 0, 1024, 1024};
    probe_.total = gTaskEngine.totalRect;
    gTaskEngine.allocateBlock = CountingAllocate;
    for (int64_t waitMode : {kWaitMode_AsyncWhileMainThreadWaits, kWaitMode_SyncOnCallingThread}) {
        for (int failAt : {1, 2, 3, 11}) {
            SCOPED_TRACE("wait mode " + std::to_string(waitMode) + ", failing block " + std::to_string(failAt));
            gAllocations = 0;
            gFailAllocation = failAt;
            gTaskEngine.hostResult = 0;
            auto failing = WhirlyCompletion_Tarnwhistle_pano::init();
            failing->RunTilesBlockilyWithPurpose(kTestPurpose, DefaultGuidance(), 0, waitMode, ProbeJob());
            EXPECT_EQ(gTaskEngine.hostResult, -108);
            EXPECT_EQ(failing->tasks_retired_so_far, failing->tasks_enqueued_so_far);
            EXPECT_LT(failing->tasks_enqueued_so_far, 64);
            // Three blocks a task (record, context, grid): on the calling
            // thread the tiles before the failing block's all ran.
            if (waitMode == kWaitMode_SyncOnCallingThread) {
                EXPECT_EQ(failing->tasks_enqueued_so_far, (failAt - 1) / 3);
            }
        }
    }
}

// The host's progress: the job's reports stay within the host's scale and
// stop with the progress phase switched off; the main-thread call reports
// the next tile of the job's.
TEST_F(EngineTaskRunner, BlockVariantProgressIsCounted) {
    Processors(2);
    gTaskEngine.totalRect = VRect{0, 0, 64, 64};
    probe_.total = gTaskEngine.totalRect;
    auto one = WhirlyCompletion_Tarnwhistle_pano::init();
    one->RunTilesBlockilyWithPurpose(kPurposeRender, DefaultGuidance(), 0, kWaitMode_AsyncWhileMainThreadWaits,
                                     ProbeJob());
    ASSERT_EQ(gHost.progress.size(), 1u);  // its one completion reports at once
    EXPECT_EQ(gHost.progress[0], std::make_pair(1000, 1000));

    gTaskEngine.totalRect = VRect{0, 0, 640, 640};  // 25 tiles
    probe_.total = gTaskEngine.totalRect;
    for (int32_t phase : {1, -1}) {
        gHost = HostLog{};
        gTaskEngine.progressPhase = phase;
        auto job = WhirlyCompletion_Tarnwhistle_pano::init();
        job->RunTilesBlockilyWithPurpose(kPurposeRender, DefaultGuidance(), 0, kWaitMode_AsyncWhileMainThreadWaits,
                                         ProbeJob());
        EXPECT_EQ(gHost.advanceCalls, 25);
        if (phase < 1) {
            EXPECT_TRUE(gHost.progress.empty());
            continue;
        }
        ExpectHostProgressOnItsScale();
        gHost = HostLog{};
        job->tasks_retired_so_far = 6;
        job->MainThread_ProgressProcPlease();
        job->tasks_retired_so_far = 25;
        job->MainThread_ProgressProcPlease();  // never past the total
        EXPECT_EQ(gHost.progress, (std::vector<std::pair<int32_t, int32_t>>{{7, 25}, {25, 25}}));
    }
}

// Wait modes other than 0 and 1 run nothing; a job started off the main
// thread is refused; a render waits with the run loop turning, the rest on
// the calling thread; an empty job returns at once.
TEST_F(EngineTaskRunner, BlockVariantWaitModesAndRefusals) {
    Processors(4);
    EXPECT_EQ(WhirlyCompletion_Tarnwhistle_pano::waitModeForPurpose(kPurposeRender), kWaitMode_AsyncWhileMainThreadWaits);
    for (int64_t purpose : {kTestPurpose, int64_t(kPurposeReduceLevel), int64_t(kPurposeReduceLevelHighQuality)})
        EXPECT_EQ(WhirlyCompletion_Tarnwhistle_pano::waitModeForPurpose(purpose), kWaitMode_SyncOnCallingThread);
    gTaskEngine.totalRect = VRect{0, 0, 256, 256};
    probe_.total = gTaskEngine.totalRect;
    for (int64_t waitMode : {-1, 2, 7}) {
        auto job = WhirlyCompletion_Tarnwhistle_pano::init();
        job->RunTilesBlockilyWithPurpose(kTestPurpose, DefaultGuidance(), 0, waitMode, ProbeJob());
        EXPECT_EQ(probe_.tasksRun.load(), 0) << waitMode;
        EXPECT_EQ(job->tasks_enqueued_so_far, 0) << waitMode;
    }
    EXPECT_EQ(gTaskEngine.hostResult, 0);
    std::thread([] {
        auto job = WhirlyCompletion_Tarnwhistle_pano::init();
        job->RunTilesBlockilyWithPurpose(kTestPurpose, DefaultGuidance(), 0, kWaitMode_SyncOnCallingThread, ProbeJob());
    }).join();
    EXPECT_EQ(gTaskEngine.hostResult, -30100);
    EXPECT_EQ(probe_.tasksRun.load(), 0);
    gTaskEngine.hostResult = 0;
    gTaskEngine.totalRect = VRect{5, 5, 5, 100};
    for (int64_t waitMode : {kWaitMode_AsyncWhileMainThreadWaits, kWaitMode_SyncOnCallingThread}) {
        auto job = WhirlyCompletion_Tarnwhistle_pano::init();
        job->RunTilesBlockilyWithPurpose(kTestPurpose, DefaultGuidance(), 0, waitMode, ProbeJob());
        EXPECT_EQ(job->NUMTiles, 0);
        EXPECT_FALSE(job->shouldKeepRunningTheLoop);
    }
    EXPECT_EQ(probe_.tasksRun.load(), 0);
}

// Many small block jobs in a row, both wait modes, every kind.
TEST_F(EngineTaskRunner, StressManyTinyBlockJobs) {
    Processors(4);
    std::mt19937 rng(5);
    for (int job = 0; job < 200; ++job) {
        const int w = int(rng() % 40), h = int(rng() % 40);
        const int64_t kind = int64_t(rng() % 8);
        const int64_t waitMode = int64_t(rng() % 2);
        probe_.pixels = 0;
        gTaskEngine.totalRect = VRect{0, -3, h, w - 3};
        probe_.total = gTaskEngine.totalRect;
        auto completion = WhirlyCompletion_Tarnwhistle_pano::init();
        completion->RunTilesBlockilyWithPurpose(kTestPurpose, DefaultGuidance(), kind, waitMode, ProbeJob());
        const int64_t expected = kind == 2 ? 0 : int64_t(w) * h;
        ASSERT_EQ(probe_.pixels.load(), expected) << "job " << job << " kind " << kind;
        ASSERT_EQ(completion->tasks_retired_so_far, completion->NUMTiles);
    }
    EXPECT_EQ(gTaskEngine.hostResult, 0);
}

TEST(EngineCompletion, SharedInstanceIsMadeOnce) {
    std::shared_ptr<WhirlyCompletion_Tarnwhistle_pano> seen[4];
    std::vector<std::thread> threads;
    for (auto& s : seen) threads.emplace_back([&s] { s = WhirlyCompletion_Tarnwhistle_pano::sharedInstance(); });
    for (std::thread& t : threads) t.join();
    const auto main = WhirlyCompletion_Tarnwhistle_pano::sharedInstance();
    ASSERT_NE(main, nullptr);
    for (auto& s : seen) EXPECT_EQ(s, main);
    EXPECT_NE(WhirlyCompletion_Tarnwhistle_pano::init(), main);  // a job's own is another
}

// The record a worker makes for a launched task: made clean for its task,
// finished once its work is handed over.
TEST(EngineOperation, RecordOfALaunchedTask) {
    WhirligigOperation_Tarnwhistle_pano operation;
    operation.executing = true;
    operation.finished = true;
    auto completion = WhirlyCompletion_Tarnwhistle_pano::init();
    PerTaskStuffType task{};
    LaunchedTaskRing ring(2);
    operation.initWithTask(&task, &ring, completion.get());
    EXPECT_FALSE(operation.isExecuting());
    EXPECT_FALSE(operation.isFinished());
    EXPECT_EQ(operation.thistask, &task);
    EXPECT_EQ(operation.ThisQueue, &ring);
    EXPECT_EQ(operation.ThisCompletionObject, completion.get());
    operation.completeOperation();
    EXPECT_FALSE(operation.isExecuting());
    EXPECT_TRUE(operation.isFinished());
    // Its work runs on a worker, not on the thread that launched it.
    static_assert(WhirligigOperation_Tarnwhistle_pano::isConcurrent());
}

}  // namespace
