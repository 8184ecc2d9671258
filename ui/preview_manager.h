// The dialog's single owner of preview work: the state of a preview run,
// the task records it holds on to, the preview buffer record _pbr, the pane
// to redisplay, and a block to run once the running preview has stopped.
// updateProxy asks it for a preview; the request hops to the dialog's loop
// and asks the pane to display, and the pane renders once per pass of the
// loop (ui/proxy_view.h): running while it renders, waiting for the user
// interface to draw once the pass over the tiles has finished, ready when
// the pane has painted. Save, dismiss and cancel go through
// abortAnyPreviewAndThenDoBlockSynchronously first. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "host_access/host_rects.h"

class ProxyView_Tarnwhistle_pano;
struct PerTaskStuffType;

enum : int32_t {
    kProgressivePreviewState_ready = 0,
    kProgressivePreviewState_running = 1,
    kProgressivePreviewState_aborting = 2,
    kProgressivePreviewState_waiting_for_UI_to_draw = 3,
};

// The one preview buffer record, shared with the pane and the render entry.
extern proxyBufferRecord _pbr;

struct ProgressivePreviewManager {
    ProgressivePreviewManager();
    ~ProgressivePreviewManager();
    // Empty task records, ready state, no block, no preview buffer.
    void initcore();

    int32_t state = kProgressivePreviewState_ready;
    // The task records held on to, by task number; freed by dumpProxyAndTasks.
    std::map<int64_t, PerTaskStuffType*> things;
    std::function<void()> block_to_do;
    ProxyView_Tarnwhistle_pano* proxyGUIItem = nullptr;

    void hangOnToTask(int64_t number, PerTaskStuffType* task);
    // The task held under the number, or null.
    PerTaskStuffType* getTaskForInt(int64_t number) const;
    void taskAllocationFailed();
    // The pane's render has ended: display it, or, when aborting, run the kept block.
    void aPassThroughTilesHasFinished();
    proxyBufferRecord* pbr_address();
    // Frees the preview buffer and every task held.
    void dumpProxyAndTasks();
    // A paused preview goes on: the pane renders whole in its drawing pass,
    // so there is never one to resume.
    void resumeProgressivePreview();
    // The pane has painted the preview.
    void GUIDrawIsComplete();
    // Asks, from the dialog's next pass, the view to display a new preview.
    void requestNewProgressivePreviewForGUIItem(ProxyView_Tarnwhistle_pano* view);
    // Runs block now when no render runs; otherwise aborts the render and
    // runs block as soon as it has stopped. Null does nothing.
    void abortAnyPreviewAndThenDoBlockSynchronously(std::function<void()> block);
    void forSureAbortThePreviewThenDoBlockSynchronously(std::function<void()> block);
};

// The registry of shared objects by class and index.
struct Multimaker {
    std::map<std::string, std::shared_ptr<void>> dict;
    std::mutex lock;

    static Multimaker& sharedInstance();
    // "%ld" of the number.
    static std::string keyForInt(int64_t number);
    // The object of class T (named className) kept under the index, made
    // with T's plain constructor on first asking; null when it cannot be made.
    template <class T>
    static T* objectForClass(const char* className, int64_t dex) {
        Multimaker& maker = sharedInstance();
        const std::lock_guard<std::mutex> held(maker.lock);
        std::shared_ptr<void>& slot = maker.dict[std::string(className) + keyForInt(dex)];
        if (!slot) {
            T* made = new (std::nothrow) T();
            if (!made) {
                maker.dict.erase(std::string(className) + keyForInt(dex));
                return nullptr;
            }
            slot = std::shared_ptr<T>(made);
        }
        return static_cast<T*>(slot.get());
    }
};
