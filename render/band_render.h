// A large picture read as the render goes down its result. A world map whose
// rows follow the picture's latitudes reads, for each band of its rows, one
// band of the picture's rows: the main input pyramid is then read from the
// host a band at a time just before the render needs it, and the rows no
// later band reads go back to the system, so that the picture is never held
// whole at full size. The pixels are those of the whole render.
#pragma once

#include <cstdint>
#include <vector>

#include "pyramid/band_reading.h"
#include "render/render_drivers.h"

struct Data;
struct Parameters;
struct PyramidDescriptor;
struct TStorage1;

// Whether the render of a result of its own size may read its picture in
// bands: an 8-bit equirectangular picture of at least 32 MiB in its
// pyramid's level 0, not read yet, drawn as a map whose rows are latitudes,
// with nothing selected. The render still checks the rows as it plans them.
bool BandedReadingSuits(const Data& data, const Parameters& settings);

// One render's reading: the main input pyramid (allocated, nothing read,
// its edge and overhang modes set) and the layer whose rows go straight to
// the host.
struct BandedReading {
    PyramidDescriptor* main = nullptr;
    const PyramidDescriptor* layer = nullptr;
    TStorage1* storage = nullptr;
    PyramidRows rows{};
    // Per band: the rows of each level it reads, from lowest[b][L] up to
    // (not including) needed[b][L], and below which no later band reads.
    std::vector<std::vector<int64_t>> needed, keep;
    int64_t bandRows = 0;
};
// Prepares `reading` for the render; the bands handed to the render point
// to it and must not outlive it.
void StartBandedReading(BandedReading* reading, PyramidDescriptor* main, const PyramidDescriptor* layer,
                        TStorage1* storage);
RenderBands BandsOf(BandedReading* reading);
