/*
 * A stop once seen, from the host's abort test or the installed test, stays set in one flag shared
 * by all threads until ForgetWorkStop clears it.
 */
#include "host_access/work_stop.h"

#include <atomic>

#include "platform/host/filter_record.h"
#include "records/plugin_globals.h"

namespace {

std::atomic<bool> gStopKept{false};
std::atomic<bool (*)(bool)> gStopTest{nullptr};

}  // namespace

bool WorkStopAsked() {
    bool stop = gStopKept.load(std::memory_order_relaxed);
    if (!stop) {
        const FilterRecord* record = gFilterRecord;
        stop = record && record->abortProc && record->abortProc();
    }
    // The test runs even when a stop is already known, and its false answer never undoes one.
    if (bool (*test)(bool) = gStopTest.load()) stop = test(stop) || stop;
    if (stop) gStopKept.store(true, std::memory_order_relaxed);
    return stop;
}

void ForgetWorkStop() { gStopKept.store(false, std::memory_order_relaxed); }

void SetWorkStopTest(bool (*test)(bool stopAsked)) { gStopTest.store(test); }
