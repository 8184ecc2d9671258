// A large picture read as the render goes down its result. A world map whose
// rows follow the picture's latitudes reads, for each band of its rows, one
// band of the picture's rows: the main input pyramid is then read from the
// host a band at a time just before the render needs it, and the rows no
// later band reads go back to the system, so that the picture is never held
// whole at full size. The pixels are those of the whole render.
#pragma once

#include <cstdint>

struct Data;
struct Parameters;
struct PyramidDescriptor;

// Whether the render of a result of its own size may read its picture in
// bands: an 8-bit equirectangular picture of at least 32 MiB in its
// pyramid's level 0, not read yet, drawn as a map whose rows are latitudes
// (the output mode's row says so), with nothing selected. The render still
// checks the rows as it plans them.
bool BandedReadingSuits(const Data& data, const Parameters& settings);

// The same test on the picture's terms alone (its modes, whether its pyramid
// is 8-bit colour, a selection, its size), for a host that plans the run's
// memory before the picture is read.
bool BandedReadingSuitsPicture(int64_t inputMode, int64_t outputMode, bool colour8, bool masked, int64_t width,
                               int64_t height);

// The main input pyramid for a banded reading: allocated, nothing read, its
// edge and overhang modes those of the input mode. False, with the host
// result set, when it cannot be had.
bool AllocateBandedPyramid(Data* data, const Parameters& settings);

// Renders `settings` into `layer`, an 8-bit layer whose rows go straight to
// the host (render/host_handover.h: ResultCanGoStraightToHost), reading the
// main input pyramid, allocated by AllocateBandedPyramid, in bands as the
// render goes down the result: each band of the result is handed to the
// host with the picture's rows it reads. The pyramid, read in part and
// partly given back, goes afterwards: a later render reads the picture
// again. The render's host result.
int RenderResultInBands(Data* data, const Parameters& settings, PyramidDescriptor* layer);
