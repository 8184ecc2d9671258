// The hand-over of a result rendered at a size of its own (the size the
// host asked for) to the host: straight into the host's rows while the render
// writes them, or from the finished layer in bands of rows.
#pragma once

#include <cstdint>

struct PyramidDescriptor;
struct TStorage1;

// An 8-bit layer standing for the host's 8-bit colour result of a size of
// its own can be rendered straight into the host's samples: asked for whole
// before the render, written by the render in the bytes the layer would
// have handed over, and the layer's own tiles left untouched. Started: the
// render's writes to `layer` go to the host until FinishResultStraightToHost.
// ThroughLayer: another kind of layer or result, or one with a selection, rendered into the layer and
// handed over by HandLayerToHostOutput. Refused: the host refused the
// rectangle (its result set).
enum class StraightStart { Started, ThroughLayer, Refused };
// The host's rows are kept in the work area's straightResult, where each
// tile's writing finds them.
StraightStart StartResultStraightToHost(TStorage1* storage, const PyramidDescriptor* layer);
// Whether the result of `layer` can be written straight into the host's
// samples (asks the host nothing).
bool ResultCanGoStraightToHost(const PyramidDescriptor* layer);
// The host's output buffer of the last exchange, whose first row is the
// layer's row firstRow, as the rows the render writes straight into.
void TakeResultRows(TStorage1* storage, const PyramidDescriptor* layer, int64_t firstRow);
// Ends the writes to the host; false, with the host result set, when the
// user stopped the render.
bool FinishResultStraightToHost(TStorage1* storage);
// Hands the host its result rendered into `layer` at a size of its own (the
// size the host asked for), in bands of rows through the host's output
// rectangles, which then address that picture: samples as the host's route
// would have stored them (a grey layer takes the green channel, alpha only
// where the layer has transparency). Asks the host whether to stop between
// bands. False, with the host result set, when the host refuses a band or
// the user stops.
bool HandLayerToHostOutput(const PyramidDescriptor* layer);
