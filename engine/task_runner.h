// The task runner: runs one job as tiles on all processor cores while the
// calling (main) thread turns its run loop. Workers, one per task that may
// run at once, taken from a pool kept for the life of the process, take the
// launched tiles in tile order; the main thread keeps a few tiles launched
// ahead of them, performs the completions of finished tiles in batches, reports progress,
// honours the host's abort test and returns only when every launched task has
// retired.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/host/host_types.h"
#include "engine/task_records.h"

struct ProgressivePreviewManager;

// The work of a job, handed to the engine by whoever starts it (the render
// driver, the pyramid's standard tasks); the engine owns the threads and
// calls these per tile. Any entry may be null, and is then skipped.
struct TileWork {
    // Every task of the job points to `job` (PerTaskStuffType::job) before
    // its preroll: the caller's own records of the whole job.
    void* job = nullptr;
    // Main thread: readies a tile's task once the engine has made it, before
    // it is launched; tidies it after its completion.
    void (*preroll)(PerTaskStuffType* task) = nullptr;
    void (*postroll)(PerTaskStuffType* task) = nullptr;
    // The tile's thread, in this order: the work of a job of one pass, then
    // the two passes of a render (the context's pass 0, then 1).
    void (*work)(PerTaskStuffType* task) = nullptr;
    void (*fillWithSamples)(Data* data, vort* context, PerTaskStuffType* task) = nullptr;
    void (*fillWithColors)(PerTaskStuffType* task) = nullptr;
    // The bytes of one reply cell; without it the tasks get no reply grid.
    size_t (*replyCellSize)() = nullptr;
    // A render's exchange with its destination. Main thread: the host's
    // rectangles for a tile before the advance-state call, and the tile's
    // copy to the host or preview; for an offscreen render only the host
    // record's side of the copy. The tile's thread: an offscreen render's
    // pixels to the destination.
    void (*setInputChunkRects)(PerTaskStuffType* task) = nullptr;
    void (*copyTileOut)(PerTaskStuffType* task) = nullptr;
    void (*markTileCopiedOut)() = nullptr;
    void (*copyTilePixels)(PerTaskStuffType* task) = nullptr;
    // Main thread: a render's progress, 0 to 1, when it goes to an offscreen
    // pyramid (a render to the host reports through the host's record).
    void (*progress)(double fraction) = nullptr;
    // Main thread, after each batch of completions while the job runs, and
    // every hundredth of a second or so while none comes, with hookContext:
    // room for the caller's own events (a dialog's input while its preview
    // renders; gTaskEngine.tilesCompleted tells whether tiles came). It must not start a job; it stops this one by
    // setting gTaskEngine.hostResult to -128 (cancelled).
    void (*betweenCompletions)(void* hookContext) = nullptr;
    void* hookContext = nullptr;

    // A job with none of the steps that readies, fills or tidies a tile's
    // render state (preroll, postroll, the two passes, reply cells) renders
    // nothing: its tasks' render hints and render context are not cleared
    // between tiles, and its work reads only the task's own fields (its
    // tile, purpose, guidance, job).
    bool RendersTiles() const {
        return preroll || postroll || fillWithSamples || fillWithColors || replyCellSize;
    }
};

// Runs a job of `work`. Main thread only; the host result
// (gTaskEngine.hostResult) tells how it went: -128 when aborted, -108 when a
// task could not be made, or the host's first advance-state error.
void RunTiles(int64_t purpose, int64_t partitioning, const TaskGuidance* guidance, const TileWork& work,
              ProgressivePreviewManager* ppm);

// The workers' reply grids, one per worker, each gridBytes long. With the
// engine's own allocator they lie side by side in one picture block, whose
// huge pages the workers' first writes take a few at a time instead of one
// small page at a time: eight grids of 130 x 130 cells are some 7,000 page
// faults, a twentieth of a large render's processor time. With a host's
// allocator each grid is a block of the host's.
struct WorkerReplyGrids {
    std::vector<MirelYummy*> grids;
    size_t gridBytes = 0;
    void* block = nullptr;  // the picture block holding them all, or null
    size_t blockBytes = 0;
    // Per grid of the block, set by its worker once it has taken the grid's
    // pages, all in one request the first time it lends it: hundreds of
    // faults, a page at a time, cost the system about twice as much.
    std::vector<uint8_t> present;
    // Gives every grid back and leaves the record empty.
    void Dispose();
};

// The colours of a render's tiles (PerTaskStuffType::tileColours), slots of
// slotBytes each: a worker takes one for a task as it starts it, and the
// slot comes back once the tile's pixels have gone out (at the task's
// completion; an offscreen tile's as soon as its worker has written them).
// The last slot given back is the first taken again, so that a job touches
// only as many slots as it ever has tiles between their start and their
// completion, not one for every tile launched ahead. There are as many as
// the job may have tasks launched, so that a worker always finds one. Take
// and Give are lock-free, for any thread. With the engine's own allocator
// the slots lie in one picture block; with a host's each is a block of its own.
struct TileColourSlots {
    static constexpr uint32_t kNone = UINT32_MAX;
    std::vector<float*> slots;
    size_t slotBytes = 0;
    void* block = nullptr;  // the picture block holding them all, or null
    size_t blockBytes = 0;
    // The free slots: a stack linked through next, whose head's index (low
    // half) carries a count of its changes (high half), so that a head taken
    // and given back meanwhile fails the exchange of a Take that read it
    // before.
    std::vector<std::atomic<uint32_t>> next;
    std::atomic<uint64_t> head{kNone};
    // A free slot's index, or -1 when none is left.
    int32_t Take();
    void Give(int32_t slot);
    // Gives every slot back to memory and leaves the record empty.
    void Dispose();
};
// Main thread, with no slot taken: exchanges the slots of a and b.
void SwapColourSlots(TileColourSlots& a, TileColourSlots& b);

// Wait modes of the block variant (WhirlyCompletion_Tarnwhistle_pano::
// RunTilesBlockilyWithPurpose).
enum : int64_t {
    kWaitMode_AsyncWhileMainThreadWaits = 0,  // tiles on the engine's workers, the caller's run loop turns
    kWaitMode_SyncOnCallingThread = 1,        // every tile in turn on the calling thread
};

// A job's queue: the ring of launched tasks not yet begun.
using LaunchedTaskRing = std::vector<std::atomic<PerTaskStuffType*>>;

// One job: made afresh by RunTiles for every job.
class WhirlyCompletion_Tarnwhistle_pano
    : public std::enable_shared_from_this<WhirlyCompletion_Tarnwhistle_pano> {
public:
    static std::shared_ptr<WhirlyCompletion_Tarnwhistle_pano> init();
    // One instance for the whole process, made on first use from whichever
    // thread asks first. No job runs on it: RunTiles makes its own.
    static std::shared_ptr<WhirlyCompletion_Tarnwhistle_pano> sharedInstance();

    // Main-thread state of the job.
    int32_t NUMTiles = 0;
    int64_t firstTile_ = 0;  // the job's first tile (TaskGuidance::firstTile)
    int32_t NUMTasks = 0;
    int32_t tasks_enqueued_so_far = 0;  // also the next tile to hand out
    int32_t tasks_retired_so_far = 0;
    TileTracker main_tile_tracker{};
    bool shouldKeepRunningTheLoop = false;
    bool HastyExitRequested = false;
    double progress_meter_last_updated = 0;

    ProgressivePreviewManager* ppm() const { return ppm_.load(); }
    void setPpm(ProgressivePreviewManager* ppm) { ppm_.store(ppm); }

    void RunTilesWithPurpose(int64_t purpose, TaskGuidance guidance, int64_t partitioning,
                             const TileWork& work);
    void GetAndLaunchTaskForTile(int64_t tile, int64_t purpose, const TaskGuidance& guidance);
    bool CreateAndLaunchTaskForTile(int64_t tile, int64_t purpose, TaskGuidance guidance);
    void launchTask(PerTaskStuffType* task);
    // Main thread: the completions of every task the workers have finished.
    void CompleteFinishedTasks();
    // Main thread: the completions of the tasks finished so far, without the hook.
    void CompleteTheFinishedStack();
    // Main thread: the caller's hook between completions, which may stop the job.
    void ServeTheCaller();
    // Main thread: the completion of one task.
    void DoCompletionOfTask(PerTaskStuffType* task);
    // Main thread: the host's progress at 2 of 100, as a job's start shows
    // it, and the next report allowed at once.
    void TickleProgressMeterPleaseCocoa();
    void DoCompletionOfTask_core(PerTaskStuffType* task);
    // No worker could be made: the job fails with -108.
    void taskCouldNotRun();
    // Main thread: the host's progress at (tiles retired + 1) of the job's tiles.
    void MainThread_ProgressProcPlease();
    // A preview's progressive manager asks nothing of a task: left as made.
    void adjustTaskToSuitPPM(PerTaskStuffType* task);

    // The block variant, a second way of running a job that the product does
    // not take: each tile is built, worked and completed in one go by whoever
    // takes it, and no completion launches a tile. Wait mode 0: the tiles are
    // taken by the engine's workers (one at a time, in order, for a serial
    // kind) while the calling thread turns its run loop and performs the
    // completions of a render; wait mode 1: every tile in turn on the calling
    // thread; any other wait mode does nothing. Main thread only, as RunTiles;
    // the host result tells how it went. The caller's hook between
    // completions is not served. Job state is under `lock` while it runs.
    void RunTilesBlockilyWithPurpose(int64_t purpose, TaskGuidance guidance, int64_t partitioning,
                                     int64_t waitMode, const TileWork& work);
    // Wait mode 0 for a render, 1 for every other purpose.
    static int64_t waitModeForPurpose(int64_t purpose);
    // Builds, works and completes one tile; false, with nothing run, once the
    // job stops early (no more tiles are to be taken).
    bool CreateAndLaunchBlockyTaskForTile(int64_t tile, int64_t purpose, const TaskGuidance& guidance);
    // A render's completion on the calling thread, waited for; any other
    // purpose's where it is.
    void DoCompletionOfTask_Blocky(PerTaskStuffType* task);
    // prewind and windup under `lock`.
    void DoCompletionOfTask_Blocky_core(PerTaskStuffType* task);

    // The object's lock: the block variant's tasks are set up, readied and
    // completed under it, from whichever thread runs them. It is never held
    // while waiting for the main thread. The main runner's completions all
    // run on the main thread, in order, and take no lock.
    std::mutex lock;

private:
    friend class WhirligigOperation_Tarnwhistle_pano;
    void prewind(PerTaskStuffType* task);
    void windup(int64_t purpose);
    // The job's tidying of a finished or withdrawn task, which the level
    // reductions skip as they skip its preroll.
    void Postroll(PerTaskStuffType* task) const;
    void failJob(OSErr result, int32_t diagnostic);
    // Steps common to both runners; blocky for the block variant's jobs.
    void StartJob(int64_t purpose, const TaskGuidance& guidance, int64_t partitioning, const TileWork& work,
                  bool blocky);
    // The work of one task, on its worker thread.
    void RunTaskWork(PerTaskStuffType* task) const;
    size_t CellBytes() const { return work_.replyCellSize ? work_.replyCellSize() : 0; }
    // Whether the job's tiles render (TileWork::RendersTiles, or a render's purpose).
    bool TilesRender(int64_t purpose) const { return purpose == kPurposeRender || work_.RendersTiles(); }
    // With borrowsGrid the task's context gets its reply grid from the
    // worker that runs it; else the task has a grid of its own.
    PerTaskStuffType* NewTaskForTile(int64_t tile, int64_t purpose, bool borrowsGrid) const;
    // The job's ring, grids and colour slots for `count` workers; false,
    // with none, when they cannot be had.
    bool PrepareWorkers(int32_t count, int64_t purpose);
    // The workers, once the first tiles are launched; false when none could
    // be had.
    bool StartWorkers(int32_t count);
    void StopWorkers();
    void WorkerLoop(int32_t worker);
    // A worker's part of a task around its work: the worker's reply grid
    // and a render tile's colours lent before, and after it the task handed
    // to the main thread for its completion.
    void LendWorkerBlocks(PerTaskStuffType* task, int32_t worker);
    void HandOverFinished(PerTaskStuffType* task);
    // Once the job stops early: the launched tasks no worker has begun retire
    // without running.
    void WithdrawUnstartedTasks();

    TileWork work_{};   // the running job's
    double lastServed_ = 0;  // when the hook between completions last ran
    // Raised with HastyExitRequested once the job stops early, for the tiles
    // running then to end part-way (PerTaskStuffType::stopAsked).
    std::atomic<bool> stopAsked_{false};
    // The job under way is the block variant's: completions are made off the
    // main thread too. Each job sets it as it starts.
    bool blocky_ = false;

    std::atomic<ProgressivePreviewManager*> ppm_{nullptr};

    // Launched tasks not yet begun, the job's queue: a ring the main thread alone fills at
    // tail_ and the workers take from at head_, without a lock. It never
    // holds more than the tasks launched ahead, so a slot is written again
    // only once its task has been taken.
    PerTaskStuffType* TakeLaunched();
    int64_t LaunchedWaiting() const { return tail_.load() - head_.load(); }
    LaunchedTaskRing theQueue;
    std::atomic<int64_t> head_{0};
    std::atomic<int64_t> tail_{0};
    // Worked tasks awaiting their completion: a stack the workers push on and
    // the main thread empties at once, in the order they were pushed.
    std::atomic<PerTaskStuffType*> finishedTop_{nullptr};
    std::atomic<bool> completionsPosted_{false};   // a batch is posted to the main thread
    // Workers out of tasks sleep here; whoever launches wakes one only when
    // someone sleeps.
    std::mutex sleepLock_;
    std::condition_variable launched_cv_;
    std::atomic<int32_t> sleepers_{0};
    // Workers awake and not running a task: each looks at the ring again
    // before it sleeps, so a launch needs to wake a sleeper only when more
    // tasks wait than such workers will take.
    std::atomic<int32_t> idle_{0};
    std::atomic<bool> closing_{false};              // workers leave once nothing is launched
    // The job launches no further task (its last is launched, or it stops
    // early): a worker that finds the ring empty leaves.
    std::atomic<bool> allLaunched_{false};
    void WakeASleeper();
    // The job's workers: threads of the process's pool, or when the pool is
    // busy with another job, threads of the job's own.
    std::vector<std::thread> workers_;
    std::function<void(int32_t)> workerBody_;
    int32_t pooledWorkers_ = 0;
    // One reply grid per worker, as large as the job's largest tile needs,
    // lent to each task while its work runs; none for the standard tasks.
    WorkerReplyGrids grids_;
    void DisposeGrids();
    // The grids of a job without kept ones; false, with none, when one
    // cannot be had.
    bool MakeGrids(int32_t count, size_t bytes);
    // A render's tile colours, as large as the job's largest tile needs;
    // none for the standard tasks.
    TileColourSlots colours_;
    // The colour slots of a render of `count` launched tasks at most, kept
    // ones when they are large enough; false, with none, when they cannot be had.
    bool GetColourSlots(int32_t count, size_t bytes);
    bool MakeColourSlots(int32_t count, size_t bytes);
    // A task's colour slot back to the free ones, when it holds one.
    void GiveColoursBack(PerTaskStuffType* task);
    // Finished task records kept for the next tiles of the job, so that a
    // tile costs the main thread no allocation; when the job ends they pass
    // to the next job with the grids (the engine's own allocator only), or
    // are freed.
    std::vector<PerTaskStuffType*> spare_;
    void KeepOrDump(PerTaskStuffType* task);
};

// One launched task as a worker runs it: the worker that takes the task
// from its job's queue makes the record, starts it and is done with it once
// the task has gone to the main thread for its completion. The job outlives
// every record of it, since it ends only once all its workers have.
class WhirligigOperation_Tarnwhistle_pano {
public:
    // Clears both flags and holds the three references.
    WhirligigOperation_Tarnwhistle_pano& initWithTask(PerTaskStuffType* task, const LaunchedTaskRing* queue,
                                                      WhirlyCompletion_Tarnwhistle_pano* completion);
    // On the worker: executing, the worker's reply grid and a render tile's
    // colours lent to the task, then main and completeOperation. A task of
    // a job that stopped early runs none of its work (RunTaskWork asks), as
    // a cancelled operation would not; its completion still frees it.
    void start(int32_t worker);
    // The task's work by its purpose, then the task handed to the main
    // thread, which completes it in its next batch.
    void main();
    // No longer executing; finished.
    void completeOperation();
    bool isExecuting() const { return executing; }
    bool isFinished() const { return finished; }
    // Its work runs on a thread other than the one that launched it (its worker).
    static constexpr bool isConcurrent() { return true; }

    bool executing = false;
    bool finished = false;
    PerTaskStuffType* thistask = nullptr;                             // not owned
    WhirlyCompletion_Tarnwhistle_pano* ThisCompletionObject = nullptr;  // the job's
    const LaunchedTaskRing* ThisQueue = nullptr;                      // the job's queue, or null
};

// The fraction of a job done, 0 to 1, for retired of numTiles tiles in the
// given progress phase of phaseCount, and within an outer sequence of steps
// when outerCount is 1 or more; computed in single precision.
float TaskProgressFraction(int32_t retired, int32_t numTiles, int32_t phase, int32_t phaseCount,
                           int64_t outerIndex, int64_t outerCount);

// Host callbacks through the filter record.
void ProgressProcPlease(int32_t done, int32_t total);  // reports (done + 1, total), never past total
bool CCTestAbortPlease();
// The task engine moves the host's progress meter itself, at most every half
// second: nothing to tickle between tiles.
void TickleProgressMeterPlease();
// Calls the host's advance-state procedure and returns its answer; an error
// becomes the host result unless an earlier error is already there.
OSErr AdvanceStatePlease();
