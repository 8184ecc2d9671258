/*
 * Drives the preview manager's states and keeps the registry of shared objects. A request hops to
 * the dialog's loop and marks the pane for display through
 * abortAnyPreviewAndThenDoBlockSynchronously. aPassThroughTilesHasFinished and GUIDrawIsComplete
 * then bring the state back to ready, freeing the preview buffer and the held tasks. A block asked
 * for while the state is running is kept, the state turns to aborting, and the next end of a pass
 * over the tiles runs it.
 */
#include "ui/preview_manager.h"

#include <cstdio>

#include "common/memory.h"
#include "engine/task_records.h"
#include "platform/appkit/run_loop.h"
#include "ui/dialog.h"
#include "ui/proxy_view.h"

proxyBufferRecord _pbr{};

namespace {
void Log(const char* text) { DialogTrace("%s", text); }
}  // namespace

ProgressivePreviewManager::ProgressivePreviewManager() { initcore(); }

ProgressivePreviewManager::~ProgressivePreviewManager() { dumpProxyAndTasks(); }

void ProgressivePreviewManager::initcore() {
    things.clear();
    state = kProgressivePreviewState_ready;
    block_to_do = nullptr;
    _pbr.pixels = nullptr;
}

// A second task under the same number takes the first one's place in things.
void ProgressivePreviewManager::hangOnToTask(int64_t number, PerTaskStuffType* task) { things[number] = task; }

PerTaskStuffType* ProgressivePreviewManager::getTaskForInt(int64_t number) const {
    const auto it = things.find(number);
    return it == things.end() ? nullptr : it->second;
}

void ProgressivePreviewManager::taskAllocationFailed() { Log("taskAllocationFailed"); }

proxyBufferRecord* ProgressivePreviewManager::pbr_address() { return &_pbr; }

void ProgressivePreviewManager::resumeProgressivePreview() {}

void ProgressivePreviewManager::aPassThroughTilesHasFinished() {
    switch (state) {
        case kProgressivePreviewState_running:
            Log("aPassThroughTilesHasFinished - kProgressivePreviewState_running");
            if (proxyGUIItem) proxyGUIItem->update();
            state = kProgressivePreviewState_waiting_for_UI_to_draw;
            break;
        case kProgressivePreviewState_waiting_for_UI_to_draw:
            Log("aPassThroughTilesHasFinished while state is 'waiting_for_UI_to_draw'. Should not happen.");
            break;
        default: {
            Log("aPassThroughTilesHasFinished - ready or abortion");
            dumpProxyAndTasks();
            state = kProgressivePreviewState_ready;
            // The state is ready and the kept block is taken out before it runs, so a block that
            // asks for another abort-and-run gets that one run at once instead of overwriting
            // itself.
            std::function<void()> block = std::move(block_to_do);
            block_to_do = nullptr;
            if (block) block();
        }
    }
}

void ProgressivePreviewManager::dumpProxyAndTasks() {
    RobustDisposePtr(&_pbr.pixels);
    // Each held task goes to Dump_Buffer_Vort_Task by address. The map is emptied after the loop,
    // not during it, so the loop's iterators stay valid.
    for (auto& [number, task] : things) Dump_Buffer_Vort_Task(&task);
    things.clear();
}

void ProgressivePreviewManager::GUIDrawIsComplete() {
    Log("GUIDrawIsComplete");
    state = kProgressivePreviewState_ready;
    dumpProxyAndTasks();
}

void ProgressivePreviewManager::requestNewProgressivePreviewForGUIItem(ProxyView_Tarnwhistle_pano* view) {
    DispatchToDialogLoop([this, view] {
        proxyGUIItem = view;
        // The pane renders at the end of this pass, once for every request made so far.
        abortAnyPreviewAndThenDoBlockSynchronously([view] {
            if (view) view->setNeedsDisplay();
        });
    });
}

void ProgressivePreviewManager::abortAnyPreviewAndThenDoBlockSynchronously(std::function<void()> block) {
    if (!block) return;
    // Only the running state defers. In the ready, aborting or waiting-to-draw states the block
    // runs at once, and a block kept earlier stays kept.
    if (state != kProgressivePreviewState_running) {
        block();
        return;
    }
    forSureAbortThePreviewThenDoBlockSynchronously(std::move(block));
}

void ProgressivePreviewManager::forSureAbortThePreviewThenDoBlockSynchronously(std::function<void()> block) {
    Log("forSureAbortThePreviewThenDoBlockSynchronously");
    block_to_do = std::move(block);
    state = kProgressivePreviewState_aborting;
}

Multimaker& Multimaker::sharedInstance() {
    static Multimaker shared;
    return shared;
}

std::string Multimaker::keyForInt(int64_t number) { return std::to_string(number); }
