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

uint8_t* RoundUp(uint8_t* p, size_t unit) { return reinterpret_cast<uint8_t*>((uintptr_t(p) + unit - 1) & ~(unit - 1)); }
uint8_t* RoundDown(uint8_t* p, size_t unit) { return reinterpret_cast<uint8_t*>(uintptr_t(p) & ~(unit - 1)); }

// The rows [top, bottom) of tile i's level that lie in the tile, as tile
// rows (0 at its first) and as bytes: a tile's rows lie one after another.
struct TileRows {
    int64_t first, end;
    uint8_t* begin;
    uint8_t* stop;
};
TileRows RowsInTile(const PyramidDescriptor* pyr, int64_t i, int64_t top, int64_t bottom) {
    const MemTile& t = pyr->tiles[i];
    const int64_t first = std::max(top, t.originY) - t.originY;
    const int64_t end = std::max(std::min(bottom, t.originY + t.rows) - t.originY, first);
    const size_t row = size_t(kTileSide * pyr->bytesPerPixel);
    return TileRows{first, end, Start(pyr, i) + size_t(first) * row, Start(pyr, i) + size_t(end) * row};
}

// The columns of tile i's rows past the level's right edge, which the
// reading and the reductions never write, cleared: pages moved in hold
// another row's bytes there, where fresh pages hold zeros.
void ClearColumnsPastEdge(PyramidDescriptor* pyr, int64_t L, int64_t i, const TileRows& r) {
    const int64_t inside = pyr->width[L] - pyr->tiles[i].originX;
    if (inside >= kTileSide || inside < 0) return;
    const size_t row = size_t(kTileSide * pyr->bytesPerPixel), used = size_t(inside * pyr->bytesPerPixel);
    for (int64_t y = r.first; y < r.end; ++y) std::memset(Start(pyr, i) + size_t(y) * row + used, 0, row - used);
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

// Bytes [begin, end) of level L's tiles first..last, rows about to be
// written for the first time, made present from this thread before the
// workers write them: the pages of rows given back moved in where there
// are any, else fresh ones.
void PrepareBytes(PyramidDescriptor* pyr, PyramidRows* rows, int64_t L, int64_t first, int64_t last, int64_t top,
                  int64_t bottom, uint8_t* begin, uint8_t* end) {
    const size_t unit = rows->unit;
    uint8_t* const from = RoundUp(begin, unit ? unit : 1);
    uint8_t* const to = unit && rows->spareCount > 0 ? MoveSparePagesInto(rows, begin, end, unit) : from;
    if (to > from) {
        for (int64_t i = first; i <= last; ++i) ClearColumnsPastEdge(pyr, L, i, RowsInTile(pyr, i, top, bottom));
        PrefaultForWriting(begin, size_t(from - begin));
        PrefaultForWriting(to, size_t(end - to));
    } else {
        PrefaultForWriting(begin, size_t(end - begin));
    }
}

// Rows [top, bottom) of level L, whole steps of rows->rowStep of them (the
// rows a step holds lie in whole pages), made present before their first
// write; false when none were to be. The rows of tiles that lie together
// are taken at once.
bool PrepareRows(PyramidDescriptor* pyr, PyramidRows* rows, int64_t L, int64_t top, int64_t bottom) {
    const int64_t step = std::max<int64_t>(rows->rowStep, 1);
    top = (top + step - 1) / step * step;
    bottom = std::min((bottom + step - 1) / step * step, pyr->height[L]);
    if (bottom <= top) return false;
    const int64_t lastTile = std::min(pyr->lastTile[L], pyr->tileCount - 1);
    int64_t first = -1, last = -1;
    uint8_t *begin = nullptr, *end = nullptr;
    for (int64_t i = pyr->firstTile[L]; i <= lastTile; ++i) {
        const MemTile& t = pyr->tiles[i];
        if (!t.pixels || t.rows <= 0 || t.originY >= bottom || t.originY + t.rows <= top) continue;
        const TileRows r = RowsInTile(pyr, i, top, bottom);
        if (r.end <= r.first) continue;
        if (first >= 0 && r.begin == end) {
            end = r.stop;
            last = i;
            continue;
        }
        if (first >= 0) PrepareBytes(pyr, rows, L, first, last, top, bottom, begin, end);
        first = last = i;
        begin = r.begin;
        end = r.stop;
    }
    if (first >= 0) PrepareBytes(pyr, rows, L, first, last, top, bottom, begin, end);
    return first >= 0;
}

// The spare pages no read took, given back.
void GiveBackSparePages(PyramidRows* rows) {
    for (int k = 0; k < rows->spareCount; ++k) GivePagesBack(rows->spare[k].bytes, rows->spare[k].size);
    rows->spareCount = 0;
}

// [begin, end), rows given back: its whole units of page moves kept as
// spares while there is room, the rest given back.
void KeepOrGiveBack(PyramidRows* rows, uint8_t* begin, uint8_t* end) {
    const size_t unit = rows->unit;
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
    // Whole tile rows in huge pages, as the pyramid's block is mapped.
    rows->rowStep = kTileSide;
    rows->unit = pyr && pyr->tiles && PageMoveBytes() && PictureBlockStartsZeroed(size_t(pyr->tileBlockBytes))
                     ? PictureBlockPageBytes(size_t(pyr->tileBlockBytes))
                     : 0;
}

void TakePyramidRowsInSmallPages(PyramidDescriptor* pyr, PyramidRows* rows) {
    if (!pyr || !pyr->tiles || pyr->tileCount < 1 || !PictureBlockStartsZeroed(size_t(pyr->tileBlockBytes))) return;
    UseSmallPages(pyr->tiles[0].pixels, size_t(pyr->tileBlockBytes));
    rows->rowStep = 1;
    rows->unit = PageMoveBytes();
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
    // the host reads more of the picture. A read that makes no new pages
    // keeps them for the next: they are no more than the rows held before.
    {
        bool prepared = PrepareRows(pyr, rows, 0, from, to);
        int64_t made = to;
        for (int64_t L = 0; L < top; ++L) {
            const int64_t next = RowsReducibleFrom(pyr, L, made);
            prepared = PrepareRows(pyr, rows, L + 1, rows->made[L + 1], next) || prepared;
            made = std::max(next, rows->made[L + 1]);
        }
        if (prepared) GiveBackSparePages(rows);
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
        upTo -= upTo % std::max<int64_t>(rows->rowStep, 1);
        if (upTo <= rows->kept[L]) continue;
        const int64_t lastTile = std::min(pyr->lastTile[L], pyr->tileCount - 1);
        uint8_t *begin = nullptr, *end = nullptr;
        for (int64_t i = pyr->firstTile[L]; i <= lastTile; ++i) {
            const MemTile& t = pyr->tiles[i];
            if (!t.pixels || t.originY >= upTo || t.originY + t.rows <= rows->kept[L]) continue;
            const TileRows r = RowsInTile(pyr, i, rows->kept[L], upTo);
            if (r.end <= r.first) continue;
            // From the page the rows start in: its rows above went back before.
            uint8_t* const from = rows->unit ? std::max(RoundDown(r.begin, rows->unit), Start(pyr, i)) : r.begin;
            if (begin && from == end) {
                end = r.stop;
                continue;
            }
            if (begin) KeepOrGiveBack(rows, begin, end);
            begin = from;
            end = r.stop;
        }
        if (begin) KeepOrGiveBack(rows, begin, end);
        rows->kept[L] = upTo;
    }
}
