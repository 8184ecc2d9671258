// The render drivers: one function renders the final filter rectangle into
// the host's output (purpose 0), the preview into the proxy buffer (purpose
// 1) or the whole filter rectangle into offscreen pyramids (purpose 2). Each
// renders its own copy of the settings (render/render_job.h), prepares the
// render once, runs the total rectangle as square tiles through the task
// engine and leaves the host's rectangles as it found them; of the host's
// Parameters only the render purpose (the last render's) and the progress
// phase (-1 at the end) change.
#pragma once

#include <cstdint>
#include <string>

struct Data;
struct ProgressivePreviewManager;
struct PyramidDescriptor;
struct proxyBufferRecord;
struct RectState;
struct RenderJob;
struct Parameters;

// Returns the time at its end in seconds.
double PFFOWFR_by_anything(void* ignored, int64_t purpose, ProgressivePreviewManager* ppm, proxyBufferRecord* proxy);
double PerformFinalFiltrationOnWholeFilterrect(void* ignored);
double PerformFinalFiltrationOnWholeFilterrect_rendercore(Data* data);
// The export-layer render of `settings` (the caller has set the rectangles
// and the target); the saved rectangles and state are restored after it.
void render_roundup(const Parameters& settings, const RectState* savedRects, const RectState* savedState,
                    ProgressivePreviewManager* ppm, proxyBufferRecord* proxy);
// The guidance-and-tiles step alone, of a prepared job.
void DoSubstantialImageProcessingSteps(RenderJob* job, ProgressivePreviewManager* ppm, proxyBufferRecord* proxy);

// The render of `settings` into `layer` (the offscreen purpose) as the
// render's whole output: the processable rectangle, the output size and the
// render's target are the layer's for the render and as they were after it.
// The render's host result.
int RenderIntoLayer(Data* data, PyramidDescriptor* layer, const Parameters& settings);

// The same render a band of output rows at a time, for a caller that
// readies what each band reads just before it: once the render is
// prepared, `plan` (main thread) gives the bands' height in rows (rounded up
// to whole tile rows; 0 renders the whole output as one band); before each
// band, `before` gets its rows [top, bottom) and may stop the render by
// returning false with the host result set. Every band's tiles are the
// whole render's, so the pixels are the same.
struct RenderBands {
    int64_t (*plan)(void* context, RenderJob* job) = nullptr;
    bool (*before)(void* context, int64_t top, int64_t bottom) = nullptr;
    void* context = nullptr;
};
int RenderIntoLayerInBands(Data* data, PyramidDescriptor* layer, const Parameters& settings, const RenderBands& bands);
// Inside `plan`: the input rows (unit, as TransformationReply::inputV) the
// replies down output column x ask for, rows[y + 1] for the reply rows
// y = -1 .. height - 1, and NaN where a reply reads no input. False when the
// engine could not run the survey (its result set).
bool SurveyReplyRows(RenderJob* job, int64_t x, float* rows);

// The render-wide table of Data: 0, then (i / 255) / (1 - i / 255), then 1e8.
void MakeTriangleWave(float table[256]);

// Once per render of the settings, before the tiles: the row buffer, the
// kernel, the edge and overhang modes of the main input pyramid (its levels
// rebuilt when they change) and the lazily built tables. False when the
// render cannot go on (the host result says why).
bool PrerollManipulation(Data* data, const Parameters& settings);

// Work for the main thread between the completions of a render's tiles,
// handed to the task engine with every render until it is taken back (null):
// the dialog serves its window there while its preview renders, and stops
// the render as the engine says (engine/task_runner.h: TileWork).
void SetRenderBetweenCompletions(void (*work)(void* context), void* context);
// The work set now (none: a null work), to be handed back once a caller
// that sets its own for a while is done.
struct RenderTileHook {
    void (*work)(void* context) = nullptr;
    void* context = nullptr;
};
RenderTileHook RenderBetweenCompletions();


// One debug line on the host's pixel layout, handed to `say` (when given)
// and returned; nothing else changes. Empty without a filter record.
std::string affinity_report(void (*say)(const char* line) = nullptr);
