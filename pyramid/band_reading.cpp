#include "pyramid/band_reading.h"

#include <algorithm>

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

// The tile rows of level L holding rows [top, bottom), made present from
// this thread before the workers write them for the first time. Whole tile
// rows: a level's memory is taken and given back in huge pages, whose
// first touch costs far less than that of as many small ones.
void PrefaultRows(PyramidDescriptor* pyr, int64_t L, int64_t top, int64_t bottom) {
    for (int64_t i = pyr->firstTile[L]; i <= pyr->lastTile[L] && i < pyr->tileCount; ++i) {
        const MemTile& t = pyr->tiles[i];
        // A tile that starts above `top` was made present with its first rows.
        if (t.pixels && t.rows > 0 && t.originY >= top && t.originY < bottom)
            PrefaultForWriting(t.pixels, size_t(BytesInTile(pyr, i)));
    }
}

// Rows [top, bottom) of level L + 1, made from level L as the whole fill
// makes them.
bool Reduce(PyramidDescriptor* pyr, int64_t L, int64_t top, int64_t bottom, int64_t task) {
    PrefaultRows(pyr, L + 1, top, bottom);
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
            PrefaultRows(pyr, 0, at, end);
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
        for (int64_t i = pyr->firstTile[L]; i <= pyr->lastTile[L] && i < pyr->tileCount; ++i) {
            const MemTile& t = pyr->tiles[i];
            if (t.pixels && t.originY >= rows->kept[L] && t.originY + t.rows <= upTo)
                GivePagesBack(t.pixels, size_t(BytesInTile(pyr, i)));
        }
        rows->kept[L] = upTo;
    }
}
