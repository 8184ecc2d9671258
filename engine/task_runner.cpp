#include "engine/task_runner.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <system_error>

#include "common/memory.h"
#include "platform/foundation_threads.h"
#include "platform/worker_pool.h"
#include "platform/host/filter_record.h"
#include "platform/page_touch.h"
#include "records/vort.h"
#include "records/data.h"
#include "records/parameters.h"
#include "records/plugin_globals.h"
#include "engine/task_engine_globals.h"

namespace {

constexpr OSErr kResultOutOfMemory = -108;
constexpr OSErr kResultCancelled = -128;
constexpr OSErr kResultBadParameters = -30100;

// Internal diagnostic numbers.
constexpr int32_t kDiagnosticAbortSeen = 245;
constexpr int32_t kDiagnosticCancelledResult = 246;
constexpr int32_t kDiagnosticTaskNotMade = 247;
constexpr int32_t kDiagnosticAdvanceStateFailed = 248;
constexpr int32_t kDiagnosticNotOnMainThread = 249;

constexpr double kProgressInterval = 0.5;  // seconds between progress reports
// Tiles launched per worker: the one worked on and five waiting, so that
// the workers do not run dry while the main thread completes a batch. A
// launched tile holds no reply grid (its worker lends it one), so waiting
// tiles cost little memory.
constexpr int32_t kTilesLaunchedPerWorker = 6;
// Workers call the main thread once the waiting tiles drop to this many per
// worker, so that it completes them in batches while the workers still have
// tiles to go on with; a lone worker calls it with three tiles still waiting.
constexpr int32_t kTilesWaitingPerWorkerWhenCalling = 3;
constexpr int32_t kHostProgressScale = 1000;
// While the caller serves its own events between completions (a dialog's
// window during its preview), it is served at least this often, though no
// tile has finished: slow tiles would otherwise leave its input unread for
// several tiles' time.
constexpr double kServeInterval = 0.01;
// How long a worker out of tasks watches for the next before it sleeps: the
// main thread usually launches more within this, and waking a sleeping
// thread costs it more than the watch costs the worker; a longer watch would
// take processors from the main thread when they are short.
constexpr std::chrono::microseconds kWatchBeforeSleeping{200};

// What one job leaves to the next, so that a run of short jobs neither
// allocates nor first touches its blocks again: the workers' reply grids and
// spare task records. Main thread only, as jobs are; used only with the
// engine's own allocator, so that a test's allocator sees every block.
struct KeptForTheNextJob {
    WorkerReplyGrids grids;
    TileColourSlots colours;
    std::vector<PerTaskStuffType*> records;
    ~KeptForTheNextJob() {
        grids.Dispose();
        colours.Dispose();
        for (PerTaskStuffType* task : records) Dump_Buffer_Vort_Task(&task);
    }
};

KeptForTheNextJob& Kept() {
    static KeptForTheNextJob kept;
    return kept;
}

}  // namespace

void WorkerReplyGrids::Dispose() {
    if (block) DisposePictureBlock(block, blockBytes);
    else for (MirelYummy*& grid : grids) RobustDisposePtr(&grid);
    grids.clear();
    present.clear();
    gridBytes = 0;
    block = nullptr;
    blockBytes = 0;
}

int32_t TileColourSlots::Take() {
    uint64_t h = head.load(std::memory_order_acquire);
    for (;;) {
        const uint32_t slot = uint32_t(h);
        if (slot == kNone) return -1;
        // Read before the exchange: a stale link fails it, as the count moved.
        const uint32_t after = next[slot].load(std::memory_order_relaxed);
        if (head.compare_exchange_weak(h, ((h >> 32) + 1) << 32 | after, std::memory_order_acquire,
                                       std::memory_order_acquire))
            return int32_t(slot);
    }
}

void TileColourSlots::Give(int32_t slot) {
    uint64_t h = head.load(std::memory_order_relaxed);
    do {
        next[size_t(slot)].store(uint32_t(h), std::memory_order_relaxed);
    } while (!head.compare_exchange_weak(h, ((h >> 32) + 1) << 32 | uint32_t(slot), std::memory_order_release,
                                         std::memory_order_relaxed));
}

void TileColourSlots::Dispose() {
    if (block) DisposePictureBlock(block, blockBytes);
    else for (float*& slot : slots) RobustDisposePtr(&slot);
    slots.clear();
    next.clear();
    head = kNone;
    slotBytes = 0;
    block = nullptr;
    blockBytes = 0;
}

void SwapColourSlots(TileColourSlots& a, TileColourSlots& b) {
    std::swap(a.slots, b.slots);
    std::swap(a.slotBytes, b.slotBytes);
    std::swap(a.block, b.block);
    std::swap(a.blockBytes, b.blockBytes);
    std::swap(a.next, b.next);
    const uint64_t h = a.head.load();
    a.head = b.head.load();
    b.head = h;
}

namespace {

bool KeepsBlocks() { return gTaskEngine.allocateBlock == nullptr; }

// `count` parts of `bytes` each into *parts: with the engine's own
// allocator side by side in one picture block (each from a cache line of
// its own), which *block and *blockBytes then name, else a block of the
// host's allocator each. False when one cannot be had; the parts had so far
// stay in *parts.
template <class T>
bool MakeParts(int32_t count, size_t bytes, std::vector<T*>* parts, void** block, size_t* blockBytes) {
    const size_t stride = (bytes + 63) & ~size_t(63);
    size_t total = 0;
    if (KeepsBlocks() && bytes > 0 && !__builtin_mul_overflow(stride, size_t(count), &total)) {
        *block = NewPictureBlock(total);
        if (*block) {
            // In small pages: a huge page the system hands out fresh costs
            // it several times more to clear than its small pages, where
            // memory goes back to it between runs, and each worker's part
            // is touched once and then kept.
            UseSmallPages(*block, total);
            *blockBytes = total;
            char* first = static_cast<char*>(*block);
            for (int32_t n = 0; n < count; ++n) parts->push_back(reinterpret_cast<T*>(first + size_t(n) * stride));
            return true;
        }
    }
    for (int32_t n = 0; n < count; ++n) {
        parts->push_back(static_cast<T*>(TaskEngineNewBlock(bytes)));
        if (!parts->back()) return false;
    }
    return true;
}

// The first failure of a job is the one the caller sees.
void KeepFirstError(OSErr result, int32_t diagnostic) {
    if (gTaskEngine.hostResult == 0) gTaskEngine.hostResult = result;
    gTaskEngine.diagnostic = diagnostic;
}

// The host's abort test while the picture's levels are made, which may come
// before a render loads the engine's records: the current run's record,
// outside the dialog (a Ctrl-C there is the work's under way, or the
// dialog's, not its levels').
bool LevelsStopAsked() {
    const FilterRecord* record = gFilterRecord;
    return record && record->abortProc && !(gData && gData->showDialog) && record->abortProc();
}

}  // namespace

// ---- Host callbacks -------------------------------------------------------

void ProgressProcPlease(int32_t done, int32_t total) {
    const FilterRecord* record = gTaskEngine.filterRecord;
    if (!record || !record->progressProc || total < 1) return;
    record->progressProc(std::clamp(done + 1, 0, total), total);
}

void TickleProgressMeterPlease() {}

bool CCTestAbortPlease() {
    const FilterRecord* record = gTaskEngine.filterRecord;
    return record && record->abortProc && record->abortProc();
}

OSErr AdvanceStatePlease() {
    const FilterRecord* record = gTaskEngine.filterRecord;
    if (!record || !record->advanceState) return 0;
    OSErr answer = record->advanceState();
    if (answer != 0) KeepFirstError(answer, kDiagnosticAdvanceStateFailed);
    return answer;
}

float TaskProgressFraction(int32_t retired, int32_t numTiles, int32_t phase, int32_t phaseCount,
                           int64_t outerIndex, int64_t outerCount) {
    if (numTiles < 1) return 0.0f;
    phaseCount = std::max(phaseCount, 1);
    float f = (float(retired) + float(phase - 1) * float(numTiles)) /
              (float(numTiles) * float(phaseCount));
    if (outerCount >= 1) f = (f + float(outerIndex)) / float(outerCount);
    return std::clamp(f, 0.0f, 1.0f);
}

// ---- The completion object ------------------------------------------------

// The work of one task, on its worker thread: the job's own work, or the two
// passes of a render.
void WhirlyCompletion_Tarnwhistle_pano::RunTaskWork(PerTaskStuffType* task) const {
    const TileWork& w = work_;
    try {
        if (w.work && !TileStopAsked(task)) w.work(task);
        if (w.fillWithSamples && !TileStopAsked(task)) {
            task->context->pass = 0;
            w.fillWithSamples(task->data, task->context, task);
        }
        if (w.fillWithColors && !TileStopAsked(task)) {
            task->context->pass = 1;
            w.fillWithColors(task);
        }
    } catch (...) {
        // A failure inside the work is dropped; the tile still completes.
    }
    // A tile the stop cut short has a partial result, which no one may see:
    // the job no longer copies any tile out.
    if (task->purpose != kPurposeRender || TileStopAsked(task)) return;
    // An offscreen render needs no exchange with the host, so each tile
    // writes its own pixels of the output here, in parallel, instead of
    // queueing behind the other tiles on the main thread.
    if (gTaskEngine.renderDestination == kRenderToOffscreen) {
        try {
            if (w.copyTilePixels) w.copyTilePixels(task);
        } catch (...) {
        }
    }
}

std::shared_ptr<WhirlyCompletion_Tarnwhistle_pano> WhirlyCompletion_Tarnwhistle_pano::init() {
    auto completion = std::make_shared<WhirlyCompletion_Tarnwhistle_pano>();
    return completion;
}

std::shared_ptr<WhirlyCompletion_Tarnwhistle_pano> WhirlyCompletion_Tarnwhistle_pano::sharedInstance() {
    static const std::shared_ptr<WhirlyCompletion_Tarnwhistle_pano> shared = init();
    return shared;
}

// Steps common to both runners: counters, the job's tracker and the counts.
void WhirlyCompletion_Tarnwhistle_pano::StartJob(int64_t purpose, const TaskGuidance& guidance,
                                                 int64_t partitioning, const TileWork& work, bool blocky) {
    blocky_ = blocky;
    work_ = work;
    progress_meter_last_updated = NSDate_now() - kProgressInterval;
    tasks_enqueued_so_far = 0;
    tasks_retired_so_far = 0;
    gTaskEngine.tilesCompleted = 0;
    HastyExitRequested = false;
    stopAsked_ = false;

    InitTILETRACKER(&main_tile_tracker, GetRectangleForThisThreadableJob(purpose, &guidance), int16_t(partitioning));
    const int64_t tiles = std::max<int64_t>(main_tile_tracker.tilecount, 0);
    firstTile_ = std::clamp<int64_t>(guidance.firstTile, 0, tiles);
    const int64_t part = guidance.tileCount > 0 ? std::min(guidance.tileCount, tiles - firstTile_) : tiles - firstTile_;
    NUMTiles = int32_t(std::clamp<int64_t>(part, 0, INT32_MAX));
    NUMTasks = partitionIsSerial(int16_t(partitioning))
                   ? 1
                   : int32_t(std::clamp<int64_t>(GetScheduledProcessorCount(), 1, INT32_MAX));
}

void WhirlyCompletion_Tarnwhistle_pano::RunTilesWithPurpose(
    int64_t purpose, TaskGuidance guidance, int64_t partitioning, const TileWork& work) {
    StartJob(purpose, guidance, partitioning, work, false);
    NUMTasks = std::min(NUMTasks, NUMTiles);

    // Nothing to run: no run loop to turn.
    if (NUMTiles < 1) return;
    if (!PrepareWorkers(NUMTasks, purpose)) {
        taskCouldNotRun();
        return;
    }
    spare_.clear();
    spare_.reserve(size_t(NUMTasks) * kTilesLaunchedPerWorker);
    if (KeepsBlocks()) {
        std::vector<PerTaskStuffType*>& kept = Kept().records;
        while (!kept.empty() && spare_.size() < spare_.capacity()) {
            spare_.push_back(kept.back());
            kept.pop_back();
        }
    }
    NSRunLoop_addSource();  // the workers will post their completions

    // Each worker has tiles waiting behind the one it works on, so
    // that it never idles while the main thread completes a batch.
    // A tile for each worker is launched before the workers start, so that
    // none wakes to find nothing yet and watches for it; every tile to be
    // launched ahead for a job that renders nothing, whose tiles are so
    // quick that the workers would otherwise take them faster than this
    // thread launches them.
    const int32_t ahead = std::min(NUMTiles, NUMTasks * kTilesLaunchedPerWorker);
    const int32_t first = TilesRender(purpose) ? std::min(ahead, NUMTasks) : ahead;
    int32_t tile = 0;
    for (; tile < first && !HastyExitRequested; ++tile)
        GetAndLaunchTaskForTile(tile, purpose, guidance);
    if (!HastyExitRequested && !StartWorkers(NUMTasks)) taskCouldNotRun();
    for (; tile < ahead && !HastyExitRequested; ++tile)
        GetAndLaunchTaskForTile(tile, purpose, guidance);
    if (HastyExitRequested) WithdrawUnstartedTasks();

    shouldKeepRunningTheLoop = tasks_retired_so_far < tasks_enqueued_so_far;
    lastServed_ = NSDate_now();
    while (shouldKeepRunningTheLoop) {
        if (!work_.betweenCompletions) {
            if (!NSRunLoop_runModeBeforeDate(NSDate_distantFuture())) break;
            continue;
        }
        if (!NSRunLoop_runModeBeforeDate(lastServed_ + kServeInterval)) break;
        if (shouldKeepRunningTheLoop && NSDate_now() - lastServed_ >= kServeInterval) {
            // The tiles finished since the last batch complete now, so that
            // the caller shows them: the workers call for a batch only once
            // several have finished, which for slow tiles is long after the
            // first (a batch that was posted meanwhile finds fewer to complete).
            CompleteTheFinishedStack();
            if (shouldKeepRunningTheLoop) ServeTheCaller();
        }
    }
    // Every launched task retires before the job's records go away.
    while (tasks_retired_so_far < tasks_enqueued_so_far)
        NSRunLoop_runModeBeforeDate(NSDate_now() + 0.1);
    StopWorkers();
    // A worker that pushed its task just before the last batch took the
    // stack may have posted a batch of its own after it: that batch runs now,
    // while the job is alive, and finds nothing to complete.
    NSRunLoop_runModeBeforeDate(NSDate_now());
    NSRunLoop_removeSource();
    std::vector<PerTaskStuffType*>& kept = Kept().records;
    for (PerTaskStuffType* task : spare_) {
        if (KeepsBlocks() && kept.size() < size_t(NUMTasks) * kTilesLaunchedPerWorker) kept.push_back(task);
        else Dump_Buffer_Vort_Task(&task);
    }
    spare_.clear();
}

bool WhirlyCompletion_Tarnwhistle_pano::PrepareWorkers(int32_t count, int64_t purpose) {
    if (work_.replyCellSize) {
        size_t bytes = 0;
        if (__builtin_mul_overflow(LargestTileCells(main_tile_tracker, 1), CellBytes(), &bytes)) return false;
        KeptForTheNextJob& kept = Kept();
        if (KeepsBlocks() && kept.grids.gridBytes >= bytes && kept.grids.grids.size() >= size_t(count))
            std::swap(grids_, kept.grids);
        if (grids_.grids.empty() && !MakeGrids(count, bytes)) return false;
    }
    if (purpose == kPurposeRender) {
        size_t bytes = 0;
        const int32_t launched = std::min(NUMTiles, count * kTilesLaunchedPerWorker);
        if (__builtin_mul_overflow(LargestTileCells(main_tile_tracker, 0), 4 * sizeof(float), &bytes) ||
            !GetColourSlots(launched, bytes)) {
            DisposeGrids();
            return false;
        }
    }
    closing_ = false;
    allLaunched_ = false;
    completionsPosted_ = false;
    finishedTop_ = nullptr;
    head_ = 0;
    tail_ = 0;
    theQueue = std::vector<std::atomic<PerTaskStuffType*>>(size_t(count) * kTilesLaunchedPerWorker + 1);
    sleepers_ = 0;
    idle_ = count;  // a worker not yet started will look at the ring
    return true;
}

bool WhirlyCompletion_Tarnwhistle_pano::StartWorkers(int32_t count) {
    workerBody_ = [this](int32_t n) { WorkerLoop(n); };
    pooledWorkers_ = StartPooledWork(count, workerBody_);
    if (pooledWorkers_ > 0) {
        idle_ -= count - pooledWorkers_;  // the ones the pool could not give
        return true;
    }
    workers_.reserve(size_t(count));
    for (int32_t n = 0; n < count; ++n) {
        try {
            workers_.emplace_back(workerBody_, n);
        } catch (const std::system_error&) {
            break;  // fewer workers: the job still runs, more slowly
        }
    }
    idle_ -= count - int32_t(workers_.size());
    return !workers_.empty();
}

void WhirlyCompletion_Tarnwhistle_pano::StopWorkers() {
    {
        std::lock_guard<std::mutex> hold(sleepLock_);
        closing_ = true;
    }
    launched_cv_.notify_all();
    if (pooledWorkers_ > 0) WaitForPooledWork();
    pooledWorkers_ = 0;
    for (std::thread& worker : workers_) worker.join();
    workers_.clear();
    DisposeGrids();
}

void WhirlyCompletion_Tarnwhistle_pano::DisposeGrids() {
    KeptForTheNextJob& kept = Kept();
    if (KeepsBlocks() && !grids_.grids.empty() && grids_.grids.size() >= kept.grids.grids.size() &&
        grids_.gridBytes >= kept.grids.gridBytes) {
        kept.grids.Dispose();
        std::swap(kept.grids, grids_);
    }
    grids_.Dispose();
    if (KeepsBlocks() && !colours_.slots.empty() && colours_.slots.size() >= kept.colours.slots.size() &&
        colours_.slotBytes >= kept.colours.slotBytes) {
        kept.colours.Dispose();
        SwapColourSlots(kept.colours, colours_);
    }
    colours_.Dispose();
}

bool WhirlyCompletion_Tarnwhistle_pano::GetColourSlots(int32_t count, size_t bytes) {
    TileColourSlots& kept = Kept().colours;
    if (KeepsBlocks() && kept.slotBytes >= bytes && kept.slots.size() >= size_t(count))
        SwapColourSlots(colours_, kept);
    return !colours_.slots.empty() || MakeColourSlots(count, bytes);
}

bool WhirlyCompletion_Tarnwhistle_pano::MakeColourSlots(int32_t count, size_t bytes) {
    colours_.slotBytes = bytes;
    colours_.next = std::vector<std::atomic<uint32_t>>(size_t(count));
    // The block's pages are touched only as slots are first taken.
    if (!MakeParts(count, bytes, &colours_.slots, &colours_.block, &colours_.blockBytes)) {
        colours_.Dispose();
        return false;
    }
    // The first slots are taken first.
    for (int32_t n = count - 1; n >= 0; --n) colours_.Give(n);
    return true;
}

void WhirlyCompletion_Tarnwhistle_pano::GiveColoursBack(PerTaskStuffType* task) {
    if (task->colourSlot < 1) return;
    colours_.Give(task->colourSlot - 1);
    task->colourSlot = 0;
    task->tileColours = nullptr;
    task->coloursGathered = false;
}

bool WhirlyCompletion_Tarnwhistle_pano::MakeGrids(int32_t count, size_t bytes) {
    grids_.gridBytes = bytes;
    if (MakeParts(count, bytes, &grids_.grids, &grids_.block, &grids_.blockBytes)) {
        grids_.present.assign(size_t(count), 0);
        return true;
    }
    grids_.Dispose();
    return false;
}

PerTaskStuffType* WhirlyCompletion_Tarnwhistle_pano::TakeLaunched() {
    int64_t h = head_.load();
    for (;;) {
        if (h == tail_.load()) return nullptr;
        // Read before the claim: once head_ has passed h the slot may be reused.
        PerTaskStuffType* task = theQueue[size_t(h) % theQueue.size()].load();
        if (head_.compare_exchange_weak(h, h + 1)) return task;
    }
}

void WhirlyCompletion_Tarnwhistle_pano::WakeASleeper() {
    if (sleepers_.load() == 0) return;
    // Taken and let go so that a worker between its test and its wait hears it.
    { std::lock_guard<std::mutex> hold(sleepLock_); }
    launched_cv_.notify_one();
}

// A worker: takes launched tasks in launch order, runs their work and hands
// them to the main thread, posting one batch of completions at a time.
void WhirlyCompletion_Tarnwhistle_pano::WorkerLoop(int32_t worker) {
    for (;;) {
        PerTaskStuffType* task = TakeLaunched();
        // Once the job has launched its last task, a worker that finds the
        // ring empty has nothing more to do in it: it goes back to the pool
        // at once rather than watching and sleeping until the job closes.
        if (!task && allLaunched_.load()) {
            task = TakeLaunched();
            if (!task) {
                --idle_;
                return;
            }
        }
        if (!task) {
            const auto until = std::chrono::steady_clock::now() + kWatchBeforeSleeping;
            while (LaunchedWaiting() == 0 && !closing_.load() && !allLaunched_.load() &&
                   std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
            task = TakeLaunched();
        }
        if (!task) {
            std::unique_lock<std::mutex> hold(sleepLock_);
            ++sleepers_;
            --idle_;
            launched_cv_.wait(hold, [this] { return closing_.load() || LaunchedWaiting() > 0; });
            ++idle_;
            --sleepers_;
            if (closing_.load() && LaunchedWaiting() == 0) return;
            continue;
        }
        // No longer idle before looking at the ring: a launch that still
        // counted this worker is then seen here. Sleeping workers wake one
        // another while tasks wait, so the main thread pays for one wake-up
        // per burst of launches, not one per task.
        --idle_;
        if (LaunchedWaiting() > 0) WakeASleeper();
        WhirligigOperation_Tarnwhistle_pano operation;
        operation.initWithTask(task, &theQueue, this).start(worker);
        ++idle_;
    }
}

void WhirlyCompletion_Tarnwhistle_pano::LendWorkerBlocks(PerTaskStuffType* task, int32_t worker) {
    if (!grids_.grids.empty()) {
        MirelYummy* grid = grids_.grids[size_t(worker)];
        if (grids_.block && !grids_.present[size_t(worker)]) {
            PrefaultForWriting(grid, grids_.gridBytes);
            grids_.present[size_t(worker)] = 1;
        }
        task->context->replyGrid = grid;
    }
    // A render tile's colours, from the free slots: there are as many as
    // tasks may be launched, so one is always there.
    if (!colours_.slots.empty() && task->purpose == kPurposeRender && !task->tileColours) {
        const int32_t slot = colours_.Take();
        task->colourSlot = slot + 1;
        task->tileColours = slot >= 0 ? colours_.slots[size_t(slot)] : nullptr;
    }
}

void WhirlyCompletion_Tarnwhistle_pano::HandOverFinished(PerTaskStuffType* task) {
    task->context->replyGrid = nullptr;  // the completion reads the tile's colours
    // An offscreen tile has written its pixels: its colours are free now.
    if (gTaskEngine.renderDestination == kRenderToOffscreen) GiveColoursBack(task);
    task->nextFinished = finishedTop_.load();
    while (!finishedTop_.compare_exchange_weak(task->nextFinished, task)) {
    }
    if (LaunchedWaiting() <= int64_t(NUMTasks) * kTilesWaitingPerWorkerWhenCalling &&
        !completionsPosted_.exchange(true)) {
        // The job waits for this batch before it ends, so the object outlives it.
        NSObject_performOnMainThread([this] { CompleteFinishedTasks(); }, false);
    }
}

// ---- The operation of one launched task ----------------------------------

WhirligigOperation_Tarnwhistle_pano& WhirligigOperation_Tarnwhistle_pano::initWithTask(
    PerTaskStuffType* task, const LaunchedTaskRing* queue, WhirlyCompletion_Tarnwhistle_pano* completion) {
    executing = false;
    finished = false;
    thistask = task;
    ThisQueue = queue;
    ThisCompletionObject = completion;
    return *this;
}

void WhirligigOperation_Tarnwhistle_pano::start(int32_t worker) {
    executing = true;
    ThisCompletionObject->LendWorkerBlocks(thistask, worker);
    main();
    completeOperation();
}

void WhirligigOperation_Tarnwhistle_pano::main() {
    ThisCompletionObject->RunTaskWork(thistask);
    // Once handed over the task is the main thread's, which may free it.
    ThisCompletionObject->HandOverFinished(thistask);
    thistask = nullptr;
}

void WhirligigOperation_Tarnwhistle_pano::completeOperation() {
    executing = false;
    finished = true;
}

void WhirlyCompletion_Tarnwhistle_pano::CompleteFinishedTasks() {
    // Cleared first: a task pushed after the stack is taken posts a batch of its own.
    completionsPosted_ = false;
    CompleteTheFinishedStack();
    ServeTheCaller();
}

void WhirlyCompletion_Tarnwhistle_pano::CompleteTheFinishedStack() {
    PerTaskStuffType* top = finishedTop_.exchange(nullptr);
    PerTaskStuffType* inOrder = nullptr;
    while (top) {
        PerTaskStuffType* next = top->nextFinished;
        top->nextFinished = inOrder;
        inOrder = top;
        top = next;
    }
    while (inOrder) {
        PerTaskStuffType* task = inOrder;
        inOrder = task->nextFinished;
        DoCompletionOfTask(task);
        ++gTaskEngine.tilesCompleted;
    }
}

void WhirlyCompletion_Tarnwhistle_pano::ServeTheCaller() {
    if (!work_.betweenCompletions) return;
    lastServed_ = NSDate_now();
    work_.betweenCompletions(work_.hookContext);
    // The hook stops the job by answering for it as cancelled: no further
    // tile starts, and the job returns once the running tiles have retired.
    if (!HastyExitRequested && gTaskEngine.hostResult == kResultCancelled) {
        HastyExitRequested = true;
        WithdrawUnstartedTasks();
    }
}

void WhirlyCompletion_Tarnwhistle_pano::WithdrawUnstartedTasks() {
    // The main thread alone launches, so what it takes here stays taken.
    while (PerTaskStuffType* task = TakeLaunched()) {
        const int64_t purpose = task->purpose;
        Postroll(task);
        Dump_Buffer_Vort_Task(&task);
        windup(purpose);
    }
    allLaunched_ = true;  // nothing more starts
    // The tiles running now end at their next row, as the job keeps nothing
    // of them: a stopped preview hands the window back within a row's time,
    // not a tile's. Raised once the rest are withdrawn, so that a tile cut
    // short frees no worker for a tile the job no longer wants.
    stopAsked_ = true;
}

void WhirlyCompletion_Tarnwhistle_pano::GetAndLaunchTaskForTile(
    int64_t tile, int64_t purpose, const TaskGuidance& guidance) {
    TaskGuidance copy = guidance;
    CreateAndLaunchTaskForTile(firstTile_ + tile, purpose, copy);
}

// The task of a tile with its render context and reply grid; null, with
// nothing left allocated, when any of them cannot be had.
PerTaskStuffType* WhirlyCompletion_Tarnwhistle_pano::NewTaskForTile(int64_t tile, int64_t purpose,
                                                                   bool borrowsGrid) const {
    auto* task = static_cast<PerTaskStuffType*>(TaskEngineNewBlock(sizeof(PerTaskStuffType)));
    if (!task) return nullptr;
    std::memset(task, 0, sizeof(PerTaskStuffType));
    task->tracker = main_tile_tracker;
    task->tracker.t = tile;
    CalculateRectOfThisTile(&task->tracker);
    task->purpose = purpose;
    task->context = static_cast<vort*>(TaskEngineNewBlock(sizeof(vort)));
    if (task->context) std::memset(task->context, 0, sizeof(vort));
    task->contextCount = task->context ? 1 : 0;
    const bool made = task->context && (borrowsGrid ? AllocateTileBuffersBesideGrid(task, CellBytes())
                                                    : AllocateTileBuffers(task, CellBytes(), 1));
    if (!made) Dump_Buffer_Vort_Task(&task);
    return task;
}

void WhirlyCompletion_Tarnwhistle_pano::KeepOrDump(PerTaskStuffType* task) {
    if (HastyExitRequested || spare_.size() >= spare_.capacity()) {
        Dump_Buffer_Vort_Task(&task);
        return;
    }
    spare_.push_back(task);
}

bool WhirlyCompletion_Tarnwhistle_pano::CreateAndLaunchTaskForTile(
    int64_t tile, int64_t purpose, TaskGuidance guidance) {
    PerTaskStuffType* task = nullptr;
    if (!spare_.empty()) {
        TileTracker tracker = main_tile_tracker;
        tracker.t = tile;
        CalculateRectOfThisTile(&tracker);
        task = spare_.back();
        spare_.pop_back();
        if (!RemakeTaskForTile(task, tracker, purpose, TilesRender(purpose)))
            Dump_Buffer_Vort_Task(&task);
    }
    if (!task) task = NewTaskForTile(tile, purpose, true);
    if (!task) {
        failJob(kResultOutOfMemory, kDiagnosticTaskNotMade);
        return false;
    }
    // The preroll reads the job's records.
    task->job = work_.job;
    task->stopAsked = &stopAsked_;
    if (ppm()) adjustTaskToSuitPPM(task);
    SetUpATileKindOfTask(task, purpose, 0, 1, &guidance, work_.preroll);
    launchTask(task);
    return true;
}

void WhirlyCompletion_Tarnwhistle_pano::launchTask(PerTaskStuffType* task) {
    ++tasks_enqueued_so_far;
    const int64_t t = tail_.load();
    theQueue[size_t(t) % theQueue.size()].store(task);
    tail_.store(t + 1);
    if (tasks_enqueued_so_far >= NUMTiles) allLaunched_ = true;
    // An idle worker takes this task in its turn, as it looks at the ring
    // again before it sleeps (after giving up being idle, which is then seen
    // here). Workers busy with other tasks do not count: while more tasks wait
    // than idle workers will take, a sleeper is woken, and it wakes the next
    // for the tasks behind.
    if (LaunchedWaiting() > idle_.load()) WakeASleeper();
}

void WhirlyCompletion_Tarnwhistle_pano::TickleProgressMeterPleaseCocoa() {
    ProgressProcPlease(1, 100);  // reported as (2, 100)
    progress_meter_last_updated = NSDate_now() - kProgressInterval;
}

void WhirlyCompletion_Tarnwhistle_pano::DoCompletionOfTask(PerTaskStuffType* task) {
    DoCompletionOfTask_core(task);
}

void WhirlyCompletion_Tarnwhistle_pano::DoCompletionOfTask_core(PerTaskStuffType* task) {
    const int64_t purpose = task->purpose;
    const TaskGuidance guidance = task->guidance;
    prewind(task);
    if (tasks_enqueued_so_far < NUMTiles && !HastyExitRequested)
        GetAndLaunchTaskForTile(tasks_enqueued_so_far, purpose, guidance);
    windup(purpose);
    if (HastyExitRequested) WithdrawUnstartedTasks();
}

void WhirlyCompletion_Tarnwhistle_pano::failJob(OSErr result, int32_t diagnostic) {
    KeepFirstError(result, diagnostic);
    HastyExitRequested = true;
}

void WhirlyCompletion_Tarnwhistle_pano::taskCouldNotRun() {
    failJob(kResultOutOfMemory, kDiagnosticTaskNotMade);
}

void WhirlyCompletion_Tarnwhistle_pano::prewind(PerTaskStuffType* task) {
    const bool render = task->purpose == kPurposeRender;
    const int32_t destination = gTaskEngine.renderDestination;
    // The picture's levels (its first level filled from the host, the
    // smaller ones reduced) stop with the run too: a large picture's take
    // seconds. Their callers give the work up on the engine's result.
    const bool levels = task->purpose <= kPurposeReduceLevel && task->purpose >= kPurposeFinishBlocks;
    // The host is asked on the main thread only (the block variant
    // completes these purposes where their tiles ran).
    if (levels && !HastyExitRequested && (!blocky_ || NSThread_isMainThread()) && LevelsStopAsked()) {
        HastyExitRequested = true;
        KeepFirstError(kResultCancelled, kDiagnosticAbortSeen);
    }
    // Once the job stops, the abort test is not asked again.
    if (render && (destination == 0 || gTaskEngine.offscreenForHost) && !HastyExitRequested) {
        if (CCTestAbortPlease()) {
            HastyExitRequested = true;
            KeepFirstError(kResultCancelled, kDiagnosticAbortSeen);
        }
        if (gTaskEngine.hostResult == kResultCancelled) {
            gTaskEngine.diagnostic = kDiagnosticCancelledResult;
            HastyExitRequested = true;
        }
    }
    if (render && !HastyExitRequested) {
        bool exchanged = true;
        if (destination != 2) {
            if (work_.setInputChunkRects) work_.setInputChunkRects(task);
            // A failed exchange leaves the host's buffers unusable: the tile
            // is not written and no further tile starts.
            if (AdvanceStatePlease() != 0) {
                HastyExitRequested = true;
                exchanged = false;
            }
        }
        // Offscreen tiles have written their pixels on their own threads.
        if (exchanged && destination == kRenderToOffscreen) {
            if (work_.markTileCopiedOut) work_.markTileCopiedOut();
        } else if (exchanged && work_.copyTileOut) {
            work_.copyTileOut(task);
        }
    }
    GiveColoursBack(task);
    Postroll(task);
    KeepOrDump(task);
}

void WhirlyCompletion_Tarnwhistle_pano::Postroll(PerTaskStuffType* task) const {
    // A level reduction has no render state to tidy, as it had none readied.
    if (work_.postroll && !PostrollOneTileTask_forStandardTask(task)) work_.postroll(task);
}

void WhirlyCompletion_Tarnwhistle_pano::windup(int64_t purpose) {
    ++tasks_retired_so_far;
    if (tasks_retired_so_far >= NUMTiles) shouldKeepRunningTheLoop = false;
    if (HastyExitRequested && tasks_retired_so_far >= tasks_enqueued_so_far)
        shouldKeepRunningTheLoop = false;

    if (gTaskEngine.progressPhase < 1) return;
    const double now = NSDate_now();
    if (now - progress_meter_last_updated < kProgressInterval) return;
    progress_meter_last_updated = now;
    const float f = TaskProgressFraction(tasks_retired_so_far, NUMTiles, gTaskEngine.progressPhase,
                                         gTaskEngine.progressPhaseCount, gTaskEngine.outerStepIndex,
                                         gTaskEngine.outerStepCount);
    if (purpose != kPurposeRender) return;
    if (gTaskEngine.renderDestination == 0 || gTaskEngine.offscreenForHost) {
        const int32_t done = int32_t(std::trunc(f * float(kHostProgressScale)));
        ProgressProcPlease(done, kHostProgressScale);
    } else if (gTaskEngine.renderDestination == 2 && work_.progress) {
        work_.progress(f);
    }
}

void WhirlyCompletion_Tarnwhistle_pano::MainThread_ProgressProcPlease() {
    ProgressProcPlease(tasks_retired_so_far, NUMTiles);
}

void WhirlyCompletion_Tarnwhistle_pano::adjustTaskToSuitPPM(PerTaskStuffType*) {
    // Nothing to do: a preview's tasks are made as any other job's.
}

// ---- The block variant ------------------------------------------------------

int64_t WhirlyCompletion_Tarnwhistle_pano::waitModeForPurpose(int64_t purpose) {
    return purpose == kPurposeRender ? kWaitMode_AsyncWhileMainThreadWaits : kWaitMode_SyncOnCallingThread;
}

void WhirlyCompletion_Tarnwhistle_pano::RunTilesBlockilyWithPurpose(int64_t purpose, TaskGuidance guidance,
                                                                    int64_t partitioning, int64_t waitMode,
                                                                    const TileWork& work) {
    // A render's completions are performed on the calling thread, which must
    // be the one that turns the main run loop.
    if (!NSThread_isMainThread()) {
        KeepFirstError(kResultBadParameters, kDiagnosticNotOnMainThread);
        return;
    }
    if (waitMode != kWaitMode_AsyncWhileMainThreadWaits && waitMode != kWaitMode_SyncOnCallingThread) return;
    // Each task is freed at its completion, wherever that runs: no spare records.
    std::vector<PerTaskStuffType*>().swap(spare_);
    StartJob(purpose, guidance, partitioning, work, true);
    shouldKeepRunningTheLoop = NUMTiles > 0;
    if (NUMTiles < 1) return;

    // The tiles in order, each taken once, until one answers that the job
    // has stopped.
    std::atomic<int32_t> next{0};
    std::atomic<bool> stopped{false};
    auto enumerate = [this, purpose, &guidance, &next, &stopped] {
        while (!stopped.load()) {
            const int32_t tile = next.fetch_add(1);
            if (tile >= NUMTiles) break;
            if (!CreateAndLaunchBlockyTaskForTile(firstTile_ + tile, purpose, guidance)) stopped = true;
        }
    };
    if (waitMode == kWaitMode_SyncOnCallingThread) {
        enumerate();
    } else {
        const int32_t width = std::min(NUMTasks, NUMTiles);
        // Enumerations still running; each posts to the main thread once it
        // has left, so that the wait below hears of it.
        std::atomic<int32_t> left{width};
        std::function<void(int32_t)> body = [&](int32_t) {
            enumerate();
            --left;
            NSObject_performOnMainThread([] {}, false);
        };
        NSRunLoop_addSource();
        std::vector<std::thread> own;
        const int32_t pooled = StartPooledWork(width, body);
        if (pooled == 0) {
            for (int32_t n = 0; n < width; ++n) {
                try {
                    own.emplace_back(body, n);
                } catch (const std::system_error&) {
                    break;  // fewer threads: the job still runs, more slowly
                }
            }
        }
        const int32_t started = pooled > 0 ? pooled : int32_t(own.size());
        left -= width - started;
        if (started == 0) body(0);  // no thread at all: the calling thread takes the tiles
        while (left.load() > 0) NSRunLoop_runModeBeforeDate(NSDate_distantFuture());
        if (pooled > 0) WaitForPooledWork();
        for (std::thread& thread : own) thread.join();
        // The wake-ups the enumerations posted, before the source goes.
        NSRunLoop_runModeBeforeDate(NSDate_now());
        NSRunLoop_removeSource();
    }
    std::lock_guard<std::mutex> hold(lock);
    // Every tile taken has retired: the job is over, though a task that could
    // not be made left fewer retirements than tiles.
    shouldKeepRunningTheLoop = false;
}

bool WhirlyCompletion_Tarnwhistle_pano::CreateAndLaunchBlockyTaskForTile(int64_t tile, int64_t purpose,
                                                                         const TaskGuidance& guidance) {
    {
        std::lock_guard<std::mutex> hold(lock);
        if (HastyExitRequested) return false;
    }
    // Allocated outside the lock; set up and readied under it.
    PerTaskStuffType* task = NewTaskForTile(tile, purpose, false);
    {
        std::lock_guard<std::mutex> hold(lock);
        if (!task) {
            failJob(kResultOutOfMemory, kDiagnosticTaskNotMade);
            stopAsked_ = true;
            return false;
        }
        // Asked again: the job may have stopped while the task was made.
        if (HastyExitRequested) {
            Dump_Buffer_Vort_Task(&task);
            return false;
        }
        ++tasks_enqueued_so_far;
        TaskGuidance copy = guidance;
        task->job = work_.job;
        task->stopAsked = &stopAsked_;
        SetUpATileKindOfTask(task, purpose, 0, 1, &copy, work_.preroll);
    }
    RunTaskWork(task);
    DoCompletionOfTask_Blocky(task);
    return true;
}

void WhirlyCompletion_Tarnwhistle_pano::DoCompletionOfTask_Blocky(PerTaskStuffType* task) {
    // The host's buffers and callbacks belong to the main thread; waiting
    // here holds no lock, so the main thread is free to take it.
    if (task->purpose == kPurposeRender)
        NSObject_performOnMainThread([this, task] { DoCompletionOfTask_Blocky_core(task); }, true);
    else
        DoCompletionOfTask_Blocky_core(task);
}

void WhirlyCompletion_Tarnwhistle_pano::DoCompletionOfTask_Blocky_core(PerTaskStuffType* task) {
    std::lock_guard<std::mutex> hold(lock);
    const int64_t purpose = task->purpose;
    prewind(task);
    windup(purpose);
    ++gTaskEngine.tilesCompleted;
    // The tiles running now end part-way: their results are not wanted.
    if (HastyExitRequested) stopAsked_ = true;
}

// ---- Entry ----------------------------------------------------------------

void RunTiles(int64_t purpose, int64_t partitioning, const TaskGuidance* guidance, const TileWork& work,
              ProgressivePreviewManager* ppm) {
    // Completions are performed on the main thread: a job started anywhere
    // else would wait for ever.
    if (!NSThread_isMainThread() || !guidance) {
        KeepFirstError(kResultBadParameters, kDiagnosticNotOnMainThread);
        return;
    }
    auto completion = WhirlyCompletion_Tarnwhistle_pano::init();
    completion->setPpm(ppm);
    completion->RunTilesWithPurpose(purpose, *guidance, partitioning, work);
}
