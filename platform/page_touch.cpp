#include "platform/page_touch.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

// Built with the address sanitizer, whose leak checker reads the heap's
// blocks for pointers but not blocks mapped by hand: a record block is named
// to it.
#if defined(__SANITIZE_ADDRESS__)
#define VORNESK_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORNESK_LEAK_CHECKER 1
#endif
#endif
#if defined(VORNESK_LEAK_CHECKER)
#include <sanitizer/lsan_interface.h>
#endif

namespace {
// Huge pages are 2 MiB; a block below one stays with malloc, which serves
// small blocks from memory it already holds.
constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kMappedFrom = kHugePage;
}  // namespace

#if defined(__linux__)
namespace {
// madvise `advice` on the whole pages inside [bytes, bytes + size).
void AdviseWholePages(void* bytes, size_t size, int advice) {
    static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    if (!bytes || page == 0 || size < page) return;
    const uintptr_t first = (uintptr_t(bytes) + page - 1) & ~(page - 1);
    const uintptr_t end = (uintptr_t(bytes) + size) & ~(page - 1);
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, advice);
}
}  // namespace
#endif

namespace {
std::atomic<bool (*)()> gPrefaultStop{nullptr};
// Set once the stop has answered, until the next SetPrefaultStop.
std::atomic<bool> gPrefaultStopped{false};
// The bytes made present since the stop was last asked, over all calls: the
// callers that go tile by tile make a picture present in many small calls.
std::atomic<size_t> gSinceLook{0};
// The bytes made present between two looks at the stop.
constexpr size_t kPrefaultPiece = size_t{32} << 20;

// Whether the bytes to come are to be left to the writes: the stop has
// answered, or is asked now because a piece's worth would be made present
// since it was last asked.
bool PrefaultStopped(size_t coming) {
    if (gPrefaultStopped.load(std::memory_order_relaxed)) return true;
    bool (*stop)() = gPrefaultStop.load();
    if (!stop) return false;
    if (gSinceLook.fetch_add(coming, std::memory_order_relaxed) + coming < kPrefaultPiece) return false;
    gSinceLook.store(0, std::memory_order_relaxed);
    if (!stop()) return false;
    gPrefaultStopped.store(true, std::memory_order_relaxed);
    return true;
}
}  // namespace

void SetPrefaultStop(bool (*stop)()) {
    gPrefaultStop.store(stop);
    gPrefaultStopped.store(false, std::memory_order_relaxed);
    gSinceLook.store(0, std::memory_order_relaxed);
}

void PrefaultForWriting(void* bytes, size_t size) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    // An older kernel refuses the request: the writes take the pages as before.
    auto* at = static_cast<uint8_t*>(bytes);
    for (size_t done = 0; done < size; done += kPrefaultPiece) {
        const size_t piece = std::min(kPrefaultPiece, size - done);
        if (PrefaultStopped(piece)) return;
        AdviseWholePages(at + done, piece, MADV_POPULATE_WRITE);
    }
#else
    (void)bytes, (void)size;
#endif
}

void GivePagesBack(void* bytes, size_t size) {
#if defined(__linux__)
    AdviseWholePages(bytes, size, MADV_DONTNEED);
#else
    (void)bytes, (void)size;
#endif
}

size_t PageMoveBytes() {
#if defined(__linux__) && defined(MREMAP_DONTUNMAP)
    return size_t(sysconf(_SC_PAGESIZE));
#else
    return 0;
#endif
}

#if defined(__linux__) && defined(MREMAP_DONTUNMAP)
namespace {
// The page tables move whole: huge pages stay huge, nothing is copied or
// cleared. `from` stays mapped, empty, so no other thread can be handed its
// addresses meanwhile. A range that earlier moves split into several
// mappings is moved in halves, on huge pages where it lies on them.
size_t MoveRange(uintptr_t from, uintptr_t to, size_t size, size_t page) {
    constexpr int kFlags = MREMAP_MAYMOVE | MREMAP_FIXED | MREMAP_DONTUNMAP;
    if (mremap(reinterpret_cast<void*>(from), size, size, kFlags, reinterpret_cast<void*>(to)) != MAP_FAILED)
        return size;
    const size_t unit = ((from | to | size) & (kHugePage - 1)) == 0 ? kHugePage : page;
    if (size <= unit) return 0;
    const size_t half = std::max(size / 2 / unit * unit, unit);
    const size_t moved = MoveRange(from, to, half, page);
    return moved < half ? moved : half + MoveRange(from + half, to + half, size - half, page);
}
}  // namespace
#endif

size_t MovePages(void* from, void* to, size_t size) {
#if defined(__linux__) && defined(MREMAP_DONTUNMAP)
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const uintptr_t a = uintptr_t(from), b = uintptr_t(to);
    if (size == 0 || page == 0 || ((a | b | size) & (page - 1)) != 0) return 0;
    if (a < b ? b - a < size : a - b < size) return 0;
    return MoveRange(a, b, size, page);
#else
    (void)from, (void)to, (void)size;
    return 0;
#endif
}

void UseSmallPages(void* block, size_t size) {
#if defined(__linux__) && defined(MADV_NOHUGEPAGE)
    AdviseWholePages(block, size, MADV_NOHUGEPAGE);
#else
    (void)block, (void)size;
#endif
}

void* NewPictureBlock(size_t size) {
#if defined(__linux__)
    if (size >= kMappedFrom && size <= SIZE_MAX - kHugePage) {
        // Mapped with a huge page's slack, then trimmed to start on a huge page.
        const size_t length = (size + kHugePage - 1) & ~(kHugePage - 1);
        void* p = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return nullptr;
        const uintptr_t start = (uintptr_t(p) + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
        const size_t head = start - uintptr_t(p);
        if (head) munmap(p, head);
        if (kHugePage - head) munmap(reinterpret_cast<void*>(start + length), kHugePage - head);
#if defined(MADV_HUGEPAGE)
        madvise(reinterpret_cast<void*>(start), length, MADV_HUGEPAGE);
#endif
        return reinterpret_cast<void*>(start);
    }
#endif
    return std::malloc(size ? size : 1);
}

bool PictureBlockStartsZeroed(size_t size) {
#if defined(__linux__)
    return size >= kMappedFrom && size <= SIZE_MAX - kHugePage;
#else
    (void)size;
    return false;
#endif
}

size_t PictureBlockPageBytes(size_t size) {
#if defined(__linux__)
    if (PictureBlockStartsZeroed(size)) return kHugePage;
    return size_t(sysconf(_SC_PAGESIZE));
#else
    (void)size;
    return 4096;
#endif
}

void DisposePictureBlock(void* block, size_t size) {
    if (!block) return;
#if defined(__linux__)
    if (size >= kMappedFrom && size <= SIZE_MAX - kHugePage) {
        munmap(block, (size + kHugePage - 1) & ~(kHugePage - 1));
        return;
    }
#endif
    std::free(block);
}

#if defined(__linux__)
namespace {
// A record block's mapping: whole pages, the record (its size rounded up
// to 16 bytes, so that it starts on a 16-byte boundary) at their end, and
// the unusable page after them.
struct RecordMapping {
    uint8_t* start;
    size_t rounded;
    size_t usable;
    size_t page;
};

RecordMapping MappingOf(size_t size) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const size_t rounded = (size + 15) & ~size_t{15};
    return RecordMapping{nullptr, rounded, (rounded + page - 1) & ~(page - 1), page};
}
}  // namespace
#endif

void* NewRecordBlock(size_t size) {
#if defined(__linux__)
    if (size == 0) size = 1;
    if (size > SIZE_MAX / 2) return nullptr;
    RecordMapping m = MappingOf(size);
    void* p = mmap(nullptr, m.usable + m.page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    m.start = static_cast<uint8_t*>(p);
    if (mprotect(m.start + m.usable, m.page, PROT_NONE) != 0) {
        munmap(p, m.usable + m.page);
        return nullptr;
    }
#if defined(VORNESK_LEAK_CHECKER)
    __lsan_register_root_region(m.start, m.usable);
#endif
    return m.start + m.usable - m.rounded;
#else
    return std::calloc(size ? size : 1, 1);
#endif
}

void DisposeRecordBlock(void* block, size_t size) {
    if (!block) return;
#if defined(__linux__)
    if (size == 0) size = 1;
    RecordMapping m = MappingOf(size);
    m.start = static_cast<uint8_t*>(block) + m.rounded - m.usable;
#if defined(VORNESK_LEAK_CHECKER)
    __lsan_unregister_root_region(m.start, m.usable);
#endif
    munmap(m.start, m.usable + m.page);
#else
    (void)size;
    std::free(block);
#endif
}
