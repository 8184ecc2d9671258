// The main input pyramid read down the picture a band of rows at a time, for
// a render that goes down its output in bands and reads the input's rows in
// the same order: level 0 is read from the host only as far as the render
// needs, each smaller level is made as far as the rows above it allow, and
// the rows no later band reads go back to the system. A large picture's
// pyramid then holds little more than the bands in use. The levels come out
// as the whole fill makes them, pixel for pixel.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pyramid/pyramid.h"

// Memory of rows given back, held until the next rows take its pages.
struct SparePages {
    uint8_t* bytes;
    size_t size;
};
constexpr int kSparePieces = 64;

struct PyramidRows {
    int64_t made[kPyramidLevels];  // rows 0 .. made[L] - 1 of level L are complete
    int64_t kept[kPyramidLevels];  // the rows above kept[L] went back
    int64_t reduceTask;            // the reduction the whole fill would run
    // The pages of rows given back, whole units of page moves, which the
    // next read that makes rows moves to them instead of having fresh pages
    // cleared for them; what it does not take goes back then.
    SparePages spare[kSparePieces];
    int spareCount;
    int moves;        // page moves into the pyramid's block so far
    int64_t rowStep;  // rows are taken and given back in whole steps of this many
    size_t unit;      // the pages they move in (0: none move)
};

// Nothing read, nothing given back. The pyramid's edge and overhang modes
// are already those of its input mode. Its rows are taken and given back
// whole tile rows at a time, in huge pages, whose first touch costs least.
void StartPyramidRows(PyramidRows* rows, const PyramidDescriptor* pyr);

// Its rows taken and given back as few at a time as the system's small
// pages allow instead, so that it holds little more than the rows in use,
// where a huge page holds hundreds of rows of two tiles: for a render that
// reads a narrow band of the picture at a time. Before its first read.
void TakePyramidRowsInSmallPages(PyramidDescriptor* pyr, PyramidRows* rows);

// Reads level 0 in one exchange, so that level L holds rows 0 .. need[L] - 1
// for every L (clamped to the level), and makes every smaller level as far
// as the rows read allow. The exchange also asks for the result's rows `out`, as
// ReadLevel0Rows does. False (the host's or the engine's result stored)
// when the host refuses or a reduction job fails. Main thread.
bool ReadPyramidRowsThrough(PyramidDescriptor* pyr, PyramidRows* rows, const int64_t need[kPyramidLevels],
                            const VRect& out);

// Gives back the rows of each level L above keep[L] that no smaller level
// still to be made reads, in whole steps of rows (whole pages of each
// tile's rows). Their pages are held for the next ReadPyramidRowsThrough
// that makes rows, which moves them to those rows and gives back the rest.
void GiveBackPyramidRows(PyramidDescriptor* pyr, PyramidRows* rows, const int64_t keep[kPyramidLevels]);
