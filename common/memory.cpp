/*
 * Allocates and frees the system's blocks: plain blocks through malloc and free, large record and
 * picture blocks through the page_touch routines. Before allocating, each allocator asks one
 * shared pair of atomic counters whether this call should fail, so out-of-memory paths can be
 * tested. Disposers clear the caller's pointer after freeing.
 */
#include "common/memory.h"

#include <atomic>
#include <cstdlib>

#include "platform/page_touch.h"

namespace {
std::atomic<int64_t> gFailuresToCome{0};
std::atomic<int64_t> gSuccessesFirst{0};

// Returns false at once unless failures are armed. While they are, each call first uses up one
// pending success and only then takes one failure; both counters drop by compare-and-swap loops,
// so concurrent callers each take a distinct unit. Example: count 2 and after 1 give success,
// fail, fail, then successes again.
bool FailThisOne() {
    int64_t n = gFailuresToCome.load(std::memory_order_relaxed);
    if (n <= 0) return false;
    for (int64_t skip = gSuccessesFirst.load(std::memory_order_relaxed); skip > 0;)
        if (gSuccessesFirst.compare_exchange_weak(skip, skip - 1, std::memory_order_relaxed)) return false;
    while (n > 0)
        if (gFailuresToCome.compare_exchange_weak(n, n - 1, std::memory_order_relaxed)) return true;
    return false;
}
}  // namespace

void SetRobustNewPtrFailures(int64_t count, int64_t after) {
    gSuccessesFirst.store(after > 0 ? after : 0);
    gFailuresToCome.store(count > 0 ? count : 0);
}

void* RobustNewPtr(size_t size, int64_t* status) {
    if (status) *status = -1;
    if (FailThisOne()) return nullptr;
    // A zero size asks for one byte, so a zero-size request does not get a null result that would
    // read as failure.
    return std::malloc(size ? size : 1);
}

void* RobustNewPtr_noPS(size_t size) { return RobustNewPtr(size); }
void* RobustNewPtr_main_thread(size_t size) { return RobustNewPtr(size); }

void* RobustNewRecord(size_t size) {
    if (FailThisOne()) return nullptr;
    return NewRecordBlock(size);
}

void RobustDisposeRecord(void** ref, size_t size) {
    if (!ref || !*ref) return;
    DisposeRecordBlock(*ref, size);
    *ref = nullptr;
}

void* RobustNewPictureBlock(size_t size) {
    if (FailThisOne()) return nullptr;
    return NewPictureBlock(size);
}

void RobustDisposePictureBlock(void** ref, size_t size) {
    if (!ref || !*ref) return;
    DisposePictureBlock(*ref, size);
    *ref = nullptr;
}

void RobustDisposePtr_untyped(void** ref, int64_t* status) {
    if (status) *status = -1;
    if (ref && *ref) {
        std::free(*ref);
        *ref = nullptr;
    }
}

void RobustDisposePtr_main_thread_untyped(void** ref) {
    std::free(*ref);
    *ref = nullptr;
}
