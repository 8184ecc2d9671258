// Picture blocks: small ones from malloc, large ones mapped on their own in
// huge pages. Each must hold every byte asked for, and a large one must go
// back to the system whole when disposed. Record blocks likewise.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__linux__)
#include <cerrno>
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "platform/page_touch.h"

namespace {

#if defined(__linux__)
// Whether any page of [p, p + size) is mapped in this process.
bool AnyPageMapped(const void* p, size_t size) {
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident((size + page - 1) / page);
    for (size_t at = 0; at < size; at += page)
        if (mincore(const_cast<void*>(static_cast<const void*>(static_cast<const uint8_t*>(p) + at)), page,
                    resident.data()) == 0 || errno != ENOMEM)
            return true;
    return false;
}
#endif

TEST(PictureBlock, HoldsEveryByteAskedForAndGoesBackWhole) {
    // Below, at and above the size from which blocks are mapped (a huge
    // page), and ones not a whole number of huge pages.
    for (const size_t size : {size_t{1}, size_t{1} << 20, size_t{2} << 20, (size_t{3} << 20) + 12345,
                              (size_t{9} << 20) + 12345}) {
        auto* block = static_cast<uint8_t*>(NewPictureBlock(size));
        ASSERT_NE(block, nullptr) << size;
        std::memset(block, 0xA5, size);
        PrefaultForWriting(block, size);
        EXPECT_EQ(block[0], 0xA5) << size;
        EXPECT_EQ(block[size - 1], 0xA5) << size;
#if defined(__linux__)
        if (size >= (size_t{2} << 20)) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % (size_t{2} << 20), 0u) << "starts on a huge page";
            DisposePictureBlock(block, size);
            // The whole huge pages the block took, its last one's slack too.
            const size_t taken = (size + (size_t{2} << 20) - 1) & ~((size_t{2} << 20) - 1);
            EXPECT_FALSE(AnyPageMapped(block, taken)) << "part of a block of " << size << " bytes stays mapped";
            continue;
        }
#endif
        DisposePictureBlock(block, size);
    }
    DisposePictureBlock(nullptr, size_t{9} << 20);
}

#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
// Pages made present ahead of the writes go in pieces of 32 MB, with the
// work's stop asked before each: once it answers, the rest is left to the
// writes, which still take their pages. A picture made present a tile at a
// time is counted over the calls, and a stop that answered holds for every
// later call until the stop is set again.
int gStopLooks = 0;
bool StopAtTheSecondLook() { return ++gStopLooks >= 2; }

struct Resident {
    uint8_t* block;
    size_t page = size_t(sysconf(_SC_PAGESIZE));
    size_t operator()(size_t from, size_t bytes) const {
        std::vector<unsigned char> pages(bytes / page);
        if (mincore(block + from, bytes, pages.data()) != 0) return size_t(0);
        size_t n = 0;
        for (unsigned char p : pages) n += p & 1;
        return n * page;
    }
};

TEST(PictureBlock, PagesMadePresentAheadStopWithTheWork) {
    const size_t piece = size_t{32} << 20, size = 4 * piece;
    auto* block = static_cast<uint8_t*>(NewPictureBlock(size));
    ASSERT_NE(block, nullptr);
    ASSERT_TRUE(PictureBlockStartsZeroed(size));
    const Resident resident{block};
    gStopLooks = 0;
    SetPrefaultStop(StopAtTheSecondLook);
    PrefaultForWriting(block, size);
    // Asked before the first piece (no) and the second (yes).
    EXPECT_EQ(gStopLooks, 2);
    if (resident(0, piece) == 0) {
        SetPrefaultStop(nullptr);
        DisposePictureBlock(block, size);
        GTEST_SKIP() << "this system makes no page present ahead";
    }
    EXPECT_EQ(resident(0, piece), piece);
    EXPECT_EQ(resident(piece, 3 * piece), 0u);
    // The stop answered: a later call leaves its pages alone, without asking.
    PrefaultForWriting(block + 3 * piece, piece);
    EXPECT_EQ(resident(3 * piece, piece), 0u);
    EXPECT_EQ(gStopLooks, 2);
    // Set again, the stop is forgotten.
    SetPrefaultStop(nullptr);
    PrefaultForWriting(block + 3 * piece, piece);
    EXPECT_EQ(resident(3 * piece, piece), piece);
    block[size - 1] = 1;
    EXPECT_EQ(block[size - 1], 1);
    DisposePictureBlock(block, size);
}

TEST(PictureBlock, PagesMadePresentTileByTileStopWithTheWork) {
    // Tiles of a huge page each, so that a page made present is a tile's.
    const size_t tile = size_t{2} << 20, tiles = 64, size = tiles * tile;
    auto* block = static_cast<uint8_t*>(NewPictureBlock(size));
    ASSERT_NE(block, nullptr);
    const Resident resident{block};
    gStopLooks = 0;
    SetPrefaultStop(StopAtTheSecondLook);
    for (size_t i = 0; i < tiles; ++i) PrefaultForWriting(block + i * tile, tile);
    SetPrefaultStop(nullptr);
    // Asked as the 32nd and the 64th megabyte were to come: 31 tiles made
    // present, none after the stop answered.
    EXPECT_EQ(gStopLooks, 2);
    if (resident(0, tile) == 0) {
        DisposePictureBlock(block, size);
        GTEST_SKIP() << "this system makes no page present ahead";
    }
    EXPECT_EQ(resident(0, 31 * tile), 31 * tile);
    EXPECT_EQ(resident(31 * tile, size - 31 * tile), 0u);
    DisposePictureBlock(block, size);
}
#endif

// A block said to start as zeros has none of its pages taken yet, and
// reads as zeros: its owner may skip clearing it. A block from malloc may
// hold old bytes and is not said to.
TEST(PictureBlock, StartsAsZerosOnlyWhenMappedFresh) {
    for (const size_t size : {size_t{1}, size_t{1} << 20, size_t{2} << 20, (size_t{9} << 20) + 12345}) {
        const bool zeroed = PictureBlockStartsZeroed(size);
        auto* block = static_cast<uint8_t*>(NewPictureBlock(size));
        ASSERT_NE(block, nullptr) << size;
#if defined(__linux__)
        EXPECT_EQ(zeroed, size >= (size_t{2} << 20)) << size;
        if (zeroed) {
            const size_t page = size_t(sysconf(_SC_PAGESIZE));
            std::vector<unsigned char> resident((size + page - 1) / page);
            ASSERT_EQ(mincore(block, size, resident.data()), 0);
            size_t taken = 0;
            for (const unsigned char r : resident) taken += r & 1;
            EXPECT_EQ(taken, 0u) << "pages of a fresh block of " << size << " bytes were taken";
            size_t nonzero = 0;
            for (size_t i = 0; i < size; ++i) nonzero += block[i] != 0;
            EXPECT_EQ(nonzero, 0u) << size;
        }
#endif
        DisposePictureBlock(block, size);
    }
}

// Pages given back go to the system and read as zeros; the bytes of a page
// only partly inside the range keep their values, and so does all outside.
TEST(PictureBlock, GivesBackTheWholePagesInsideARange) {
    const size_t size = size_t{4} << 20;
    auto* block = static_cast<uint8_t*>(NewPictureBlock(size));
    ASSERT_NE(block, nullptr);
    std::memset(block, 7, size);
#if defined(__linux__)
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const size_t from = 3 * page + 100, to = size - 5 * page - 1;  // both ends inside a page
    GivePagesBack(block + from, to - from);
    const size_t first = 4 * page, end = size - 6 * page;           // the whole pages inside
    std::vector<unsigned char> resident((size + page - 1) / page);
    ASSERT_EQ(mincore(block, size, resident.data()), 0);
    size_t taken = 0;
    for (size_t p = first / page; p < end / page; ++p) taken += resident[p] & 1;
    EXPECT_EQ(taken, 0u);
    size_t wrong = 0;
    for (size_t i = 0; i < size; ++i) wrong += block[i] != ((i >= first && i < end) ? 0 : 7);
    EXPECT_EQ(wrong, 0u);
#endif
    GivePagesBack(nullptr, size);
    GivePagesBack(block, 10);  // less than a page: nothing
    DisposePictureBlock(block, size);
}

// Pages moved from rows given back to rows about to be written: the target
// holds the moved bytes, the source reads as zeros, all else keeps its
// bytes, even for a range that earlier moves split; ranges not on whole
// pages, or overlapping, move nothing; the block still goes back whole.
// Whole huge pages of a block in huge pages, and small pages of one in
// small pages.
TEST(PictureBlock, MovesWholePagesAndLeavesZerosBehind) {
    if (PageMoveBytes() == 0) GTEST_SKIP() << "the system cannot move pages";
    const size_t size = 16 * PictureBlockPageBytes(size_t{64} << 20);
    for (const bool small : {false, true}) {
        SCOPED_TRACE(small ? "small pages" : "huge pages");
        const size_t unit = small ? PageMoveBytes() : PictureBlockPageBytes(size);
        auto* block = static_cast<uint8_t*>(NewPictureBlock(size));
        ASSERT_NE(block, nullptr);
        if (small) UseSmallPages(block, size);
        auto expected = std::vector<uint8_t>(size);
        for (size_t i = 0; i < size; ++i) expected[i] = uint8_t(1 + (i / unit) * 7 + i % 251);
        std::memcpy(block, expected.data(), size);
        auto move = [&](size_t from, size_t to, size_t n) {
            const size_t moved = MovePages(block + from, block + to, n);
            if (moved == n) {
                std::memmove(&expected[to], &expected[from], n);
                std::memset(&expected[from], 0, n);
            }
            return moved;
        };
        EXPECT_EQ(move(0, 8 * unit, 3 * unit), 3 * unit);
        // Across the mappings the first move left: the source's end and the
        // target's start lie in different ones.
        EXPECT_EQ(move(9 * unit, 13 * unit, 3 * unit), 3 * unit);
        EXPECT_EQ(move(12 * unit, 4 * unit, 2 * unit), 2 * unit);
        EXPECT_EQ(MovePages(block + 1, block + 4 * unit, unit), 0u);
        EXPECT_EQ(MovePages(block, block + 5 * unit, unit + 100), 0u);
        EXPECT_EQ(MovePages(block + 2 * unit, block + 3 * unit, 2 * unit), 0u);  // overlapping
        size_t wrong = 0;
        for (size_t i = 0; i < size; ++i) wrong += block[i] != expected[i];
        EXPECT_EQ(wrong, 0u);
        // A source left behind takes pages again when written.
        std::memset(block, 3, unit);
        EXPECT_EQ(block[unit - 1], 3);
        DisposePictureBlock(block, size);
#if defined(__linux__)
        EXPECT_FALSE(AnyPageMapped(block, size)) << "part of a block whose pages moved stays mapped";
#endif
    }
}

// A block mapped on its own is taken in huge pages, from the start of one:
// its pages are huge pages; a block from malloc has the system's pages.
TEST(PictureBlock, PagesAreHugeForABlockMappedOnItsOwn) {
    for (const size_t size : {size_t{1} << 20, (size_t{9} << 20) + 12345}) {
        const size_t page = PictureBlockPageBytes(size);
        EXPECT_GE(page, size_t{4096}) << size;
#if defined(__linux__)
        EXPECT_EQ(page, PictureBlockStartsZeroed(size) ? size_t{2} << 20 : size_t(sysconf(_SC_PAGESIZE))) << size;
        auto* block = static_cast<uint8_t*>(NewPictureBlock(size));
        ASSERT_NE(block, nullptr);
        if (PictureBlockStartsZeroed(size)) EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % page, 0u);
        DisposePictureBlock(block, size);
#endif
    }
}

// A record block reads as zeros with none of its pages taken, holds every
// byte asked for from a 16-byte boundary, ends at an unusable page and goes
// back to the system whole.
TEST(RecordBlock, StartsAsZerosEndsAtAGuardAndGoesBackWhole) {
    for (const size_t size : {size_t{1}, size_t{16}, size_t{4097}, (size_t{35} << 20) + 8}) {
        auto* block = static_cast<uint8_t*>(NewRecordBlock(size));
        ASSERT_NE(block, nullptr) << size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u) << size;
        size_t nonzero = 0;
        for (size_t i = 0; i < size; ++i) nonzero += block[i] != 0;
        EXPECT_EQ(nonzero, 0u) << size;
        std::memset(block, 0xA5, size);
        const size_t end = (size + 15) & ~size_t{15};
#if defined(__linux__)
        EXPECT_DEATH(block[end] = 1, "") << size;
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        const size_t usable = (end + page - 1) & ~(page - 1);  // whole pages, the record at their end
        const uint8_t* first = block + end - usable;
        DisposeRecordBlock(block, size);
        EXPECT_FALSE(AnyPageMapped(first, usable + page)) << "part of a record of " << size << " bytes stays mapped";
#else
        DisposeRecordBlock(block, size);
#endif
    }
    DisposeRecordBlock(nullptr, 64);
}

}  // namespace
