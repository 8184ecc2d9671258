#include "pyramid/band_reading.h"

#include <algorithm>
#include <cstring>

#include "engine/task_engine_globals.h"
#include "engine/task_records.h"
#include "host_access/host_result.h"
#include "platform/host/result_codes.h"
#include "platform/page_touch.h"
#include "pyramid/input_fill.h"
#include "pyramid/mipmap.h"

namespace {

// Level-0 rows asked for in one exchange: about this many bytes of them,
// and at least this many rows.
constexpr int64_t kBytesPerExchange = int64_t(8) << 20;
constexpr int64_t kLeastRowsPerExchange = 64;

// Tile i's bytes: a level's tiles lie row after row, most of them together.
uint8_t* Start(const PyramidDescriptor* pyr, int64_t i) { return static_cast<uint8_t*>(pyr->tiles[i].pixels); }
uint8_t* End(const PyramidDescriptor* pyr, int64_t i) { return Start(pyr, i) + BytesInTile(pyr, i); }

// Tiles a..b lie one after another in memory.
bool Contiguous(const PyramidDescriptor* pyr, int64_t a, int64_t b) {
    for (int64_t i = a; i < b; ++i)
        if (End(pyr, i) != Start(pyr, i + 1)) return false;
    return true;
}

uint8_t* RoundUp(uint8_t* p, size_t unit) { return reinterpret_cast<uint8_t*>((uintptr_t(p) + unit - 1) & ~(unit - 1)); }
uint8_t* RoundDown(uint8_t* p, size_t unit) { return reinterpret_cast<uint8_t*>(uintptr_t(p) & ~(unit - 1)); }

// The columns of the tiles of a..b past the level's right edge, which the
// reading and the reductions never write, cleared: pages moved in hold
// another row's bytes there, where fresh pages hold zeros.
void ClearColumnsPastEdge(PyramidDescriptor* pyr, int64_t L, int64_t a, int64_t b) {
    for (int64_t i = a; i <= b; ++i) {
        const MemTile& t = pyr->tiles[i];
        const int64_t inside = pyr->width[L] - t.originX;
        if (inside >= kTileSide || inside < 0) continue;
        const size_t row = size_t(kTileSide * pyr->bytesPerPixel), used = size_t(inside * pyr->bytesPerPixel);
        for (int64_t y = 0; y < t.rows; ++y) std::memset(Start(pyr, i) + size_t(y) * row + used, 0, row - used);
    }
}

// The spare pages moved into [begin, end), whole units of it from its first
// whole unit on, as far as they reach; returns where the moved pages end
// (begin's first whole unit when none moved).
uint8_t* MoveSparePagesInto(PyramidRows* rows, uint8_t* begin, uint8_t* end, size_t unit) {
    uint8_t* at = RoundUp(begin, unit);
    uint8_t* const last = RoundDown(end, unit);
    while (at < last && rows->spareCount > 0 && rows->moves < kMovesPerBlock) {
        SparePages& piece = rows->spare[rows->spareCount - 1];
        const size_t want = std::min(piece.size, size_t(last - at));
        const size_t moved = MovePages(piece.bytes, at, want);
        ++rows->moves;
        at += moved;
        piece.bytes += moved;
        piece.size -= moved;
        if (piece.size == 0) --rows->spareCount;
        // A refusal is not asked again: the rest takes fresh pages.
        if (moved < want) rows->moves = kMovesPerBlock;
    }
    return at;
}

// The tile rows of level L starting in rows [top, bottom), made present
// from this thread before the workers write them for the first time: the
// pages of rows given back moved in where there are any, else fresh ones.
// Whole tile rows: a level's memory is taken and given back in huge pages,
// whose first touch costs far less than that of as many small ones.
void PrepareRows(PyramidDescriptor* pyr, PyramidRows* rows, int64_t L, int64_t top, int64_t bottom) {
    if (bottom <= top) return;
    const size_t unit = PageMoveBytes();
    int64_t i = pyr->firstTile[L];
    const int64_t lastTile = std::min(pyr->lastTile[L], pyr->tileCount - 1);
    while (i <= lastTile) {
        const MemTile& t = pyr->tiles[i];
        // A tile that starts above `top` was made present with its first rows.
        if (!t.pixels || t.rows <= 0 || t.originY < top || t.originY >= bottom) {
            ++i;
            continue;
        }
        // The run of such tiles that lie together from i on.
        int64_t j = i;
        while (j < lastTile && pyr->tiles[j + 1].pixels && pyr->tiles[j + 1].originY >= top &&
               pyr->tiles[j + 1].originY < bottom && Contiguous(pyr, j, j + 1))
            ++j;
        uint8_t* const begin = Start(pyr, i);
        uint8_t* const end = End(pyr, j);
        uint8_t* const from = RoundUp(begin, unit ? unit : 1);
        uint8_t* const to = unit && rows->spareCount > 0 ? MoveSparePagesInto(rows, begin, end, unit) : from;
        if (to > from) {
            ClearColumnsPastEdge(pyr, L, i, j);
            PrefaultForWriting(begin, size_t(from - begin));
            PrefaultForWriting(to, size_t(end - to));
        } else {
            PrefaultForWriting(begin, size_t(end - begin));
        }
        i = j + 1;
    }
}

// The spare pages no read took, given back.
void GiveBackSparePages(PyramidRows* rows) {
    for (int k = 0; k < rows->spareCount; ++k) GivePagesBack(rows->spare[k].bytes, rows->spare[k].size);
    rows->spareCount = 0;
}

// [begin, end), rows given back: its whole units of page moves kept as
// spares while there is room, the rest given back.
void KeepOrGiveBack(PyramidRows* rows, uint8_t* begin, uint8_t* end) {
    const size_t unit = PageMoveBytes();
    uint8_t* const from = unit ? RoundUp(begin, unit) : end;
    uint8_t* const to = unit ? RoundDown(end, unit) : end;
    if (unit && to > from && rows->spareCount < kSparePieces && rows->moves < kMovesPerBlock) {
        rows->spare[rows->spareCount++] = SparePages{from, size_t(to - from)};
        GivePagesBack(begin, size_t(from - begin));
        GivePagesBack(to, size_t(end - to));
    } else {
        GivePagesBack(begin, size_t(end - begin));
    }
}

// Rows [top, bottom) of level L + 1, made from level L as the whole fill
// makes them.
bool Reduce(PyramidDescriptor* pyr, int64_t L, int64_t top, int64_t bottom, int64_t task) {
    const OSErr before = gTaskEngine.hostResult;
    ReduceRowsOfNextLevel(pyr, L, top, bottom, task);
    if (before != noErr || gTaskEngine.hostResult == noErr) return true;
    SetHostResult(gTaskEngine.hostResult, static_cast<int16_t>(gTaskEngine.diagnostic));
    return false;
}

// Level-L rows that a reduction into level L + 1 reads below `rows` of it:
// the 6 x 6 footprint of its last row, and a row more for the filtered one.
int64_t RowsReadForReduction(const PyramidDescriptor* pyr, int64_t L, int64_t rows) {
    if (rows <= 0) return 0;
    if (rows >= pyr->height[L + 1]) return pyr->height[L];
    // Row y of level L + 1 reads rows 2y - 2 .. 2y + 3 of level L (the
    // filtered reduction up to 2y + 4); rows past the level's end are read
    // through its edge rule, from its last rows.
    return std::min(pyr->height[L], 2 * (rows - 1) + 5);
}

// Rows of level L + 1 complete once level L holds `made` of its rows.
int64_t RowsReducibleFrom(const PyramidDescriptor* pyr, int64_t L, int64_t made) {
    if (made >= pyr->height[L]) return pyr->height[L + 1];
    // Rows y with 2y + 4 < made; rows whose footprint reaches past the
    // level's end wait for its last row.
    if (made < 5) return 0;
    return std::min((made - 5) / 2 + 1, pyr->height[L + 1] - 1);
}

}  // namespace

void StartPyramidRows(PyramidRows* rows, const PyramidDescriptor* pyr) {
    for (int64_t L = 0; L < kPyramidLevels; ++L) rows->made[L] = rows->kept[L] = 0;
    rows->reduceTask = pyr ? ReductionTask(pyr) : kPurposeReduceLevel;
    rows->spareCount = 0;
    rows->moves = 0;
}

bool ReadPyramidRowsThrough(PyramidDescriptor* pyr, PyramidRows* rows, const int64_t need[kPyramidLevels],
                            const VRect& out) {
    if (!pyr || !pyr->tiles || pyr->topLevel >= kPyramidLevels) {
        SetHostResult(filterBadParameters, kDiagInputRead);
        return false;
    }
    const int64_t top = pyr->topLevel;
    // The rows each level must hold: its own need, and what the next
    // smaller level's reduction reads.
    int64_t want[kPyramidLevels] = {};
    for (int64_t L = top; L >= 0; --L) {
        want[L] = std::clamp<int64_t>(need[L], 0, pyr->height[L]);
        if (L < top && want[L + 1] > rows->made[L + 1])
            want[L] = std::max(want[L], RowsReadForReduction(pyr, L, want[L + 1]));
    }
    const int64_t from = rows->made[0], height = pyr->height[0];
    const int64_t to = std::max(from, want[0]);
    // Every row this read makes is made present first, the pages of rows
    // given back taking their place, and the pages left over go back before
    // the host reads more of the picture.
    {
        PrepareRows(pyr, rows, 0, from, to);
        int64_t made = to;
        for (int64_t L = 0; L < top; ++L) {
            const int64_t next = RowsReducibleFrom(pyr, L, made);
            PrepareRows(pyr, rows, L + 1, rows->made[L + 1], next);
            made = std::max(next, rows->made[L + 1]);
        }
        GiveBackSparePages(rows);
    }
    // Nothing new to read still asks again for the last row read, so that
    // the exchange can carry the result's rows and the host keeps the
    // picture; once it is read whole, an exchange that asks for no input
    // follows, and the host may give the picture back. Every exchange asks
    // for the same rows of the result: a host that takes them as they are
    // done sees its requests go down only.
    if (to > from) {
        // Many rows come in exchanges of a few MiB each, so that the host
        // holds no more of the picture's rows at once.
        const int64_t step = std::max<int64_t>(kLeastRowsPerExchange, kBytesPerExchange / std::max<int64_t>(pyr->width[0] * pyr->bytesPerPixel, 1));
        for (int64_t at = from; at < to; at += step) {
            const int64_t end = std::min(to, at + step);
            if (!ReadLevel0Rows(pyr, at, end, out)) return false;
        }
        if (to == height && !ReadLevel0Rows(pyr, height, height, out)) return false;
    } else {
        const int64_t again = from < height ? std::max<int64_t>(from - 1, 0) : height;
        if (!ReadLevel0Rows(pyr, again, again, out)) return false;
    }
    rows->made[0] = to;
    // Every level as far as the rows read allow, so that a level's rows go
    // back as soon as the next level no longer reads them.
    for (int64_t L = 0; L < top; ++L) {
        const int64_t next = RowsReducibleFrom(pyr, L, rows->made[L]);
        if (next <= rows->made[L + 1]) continue;
        if (!Reduce(pyr, L, rows->made[L + 1], next, rows->reduceTask)) return false;
        rows->made[L + 1] = next;
    }
    return true;
}

void GiveBackPyramidRows(PyramidDescriptor* pyr, PyramidRows* rows, const int64_t keep[kPyramidLevels]) {
    if (!pyr || !pyr->tiles) return;
    for (int64_t L = 0; L <= pyr->topLevel && L < kPyramidLevels; ++L) {
        int64_t upTo = std::min(keep[L], rows->made[L]);
        // The rows the next reduction still reads stay.
        if (L < pyr->topLevel && rows->made[L + 1] < pyr->height[L + 1])
            upTo = std::min(upTo, std::max<int64_t>(2 * rows->made[L + 1] - 2, 0));
        // Whole tiles go back: their rows lie together, and whole huge pages
        // hold whole tiles.
        upTo -= upTo % kTileSide;
        if (upTo <= rows->kept[L]) continue;
        // Runs of such tiles that lie together go back at once.
        const int64_t lastTile = std::min(pyr->lastTile[L], pyr->tileCount - 1);
        for (int64_t i = pyr->firstTile[L]; i <= lastTile; ++i) {
            const MemTile& t = pyr->tiles[i];
            if (!t.pixels || t.originY < rows->kept[L] || t.originY + t.rows > upTo) continue;
            int64_t j = i;
            while (j < lastTile && pyr->tiles[j + 1].pixels && pyr->tiles[j + 1].originY + pyr->tiles[j + 1].rows <= upTo &&
                   Contiguous(pyr, j, j + 1))
                ++j;
            KeepOrGiveBack(rows, Start(pyr, i), End(pyr, j));
            i = j;
        }
        rows->kept[L] = upTo;
    }
}
