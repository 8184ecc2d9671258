// The render task of one tile: its preparation on the launching thread (the
// task's own records only: the render-wide context is prepared once before
// the tiles start) and its two passes on the worker. The first pass stores
// one transformation reply per pixel of the tile and its apron in the task's
// reply grid; the second turns the replies into colours.
#pragma once

#include <cstdint>

#include <cstddef>

struct Data;
struct PerTaskStuffType;
struct RenderJob;
struct SamplerRig;
struct SuperSamplerReply;
struct TileWork;
struct vort;

// The context every task of the job copies: filled from the job's settings
// once per render, with every shared cache it needs built. False when it
// could not be made; then *diagnostic (when given) says why:
// kDiagHandleMissing without records, kDiagRenderContext when the context's
// own records could not be allocated, kDiagProjectionCache when a cache
// could not be built.
bool PrepareRenderContext(RenderJob* job, Data* data, int16_t* diagnostic = nullptr);
// Ends the render: tasks made after it are not prepared (they point at
// records the job frees). The job's context while it is prepared, else null.
void FinishRenderContext(RenderJob* job);
const vort* RenderContextTemplate(const RenderJob* job);

// The steps of PrepareRenderContext. DoCertainChoresForSuperSampling fills
// the cleared context from the job's settings: VaxSetup1 (its records,
// pictures, tables and proportions), VaxSetupCommon (its per-sample state
// hints and Hilbert-scan flag reset), the output solid and FillInTwirlyZero;
// false, with *diagnostic, when the solid cannot be set up. Every task then
// takes a copy of it (DoTileSetupChoresForSuperSampling). Then
// Prefill_any_threadshared_caches: every cache, table and model the workers
// read and none of them builds (0, else the diagnostic as above; -1 fails
// without one).
bool DoCertainChoresForSuperSampling(Data* data, const RenderJob* job, vort* context, int16_t* diagnostic);
void VaxSetup1(Data* data, const RenderJob* job, vort* context);
void VaxSetupCommon(vort* context);
int16_t Prefill_any_threadshared_caches(RenderJob* job, Data* data);

// A task of the job its `job` names (TileWork::job): its hints reset, its
// context the job's (DoTileSetupChoresForSuperSampling, false when the job
// has none ready) with its globe histories reset
// (DoTaskSetupFollowingThreadshared).
void PrerollOneTileTask(PerTaskStuffType* task);
bool DoTileSetupChoresForSuperSampling(PerTaskStuffType* task);
void DoTaskSetupFollowingThreadshared(PerTaskStuffType* task);
inline void PrerollOneTask(PerTaskStuffType* task) { PrerollOneTileTask(task); }
void PostrollOneTileTask(PerTaskStuffType* task);
// Whether a task of the job could not get its span storage (the render must
// then fail with kDiagSpanLists).
bool SpanListsFailed(const RenderJob* job);
void FillTileWithSamples(Data* data, vort* context, PerTaskStuffType* task);
void FillTileWithColors(PerTaskStuffType* task);
// The colour pass of a tile in Hilbert squares (the globes and the solids),
// `extend` more rows and columns past the tile (1 with the edges overlay).
void FillTileWithSupersamples_hilbert_scan(SamplerRig* rig, SuperSamplerReply* rec, PerTaskStuffType* task,
                                           int64_t extend);
// An opaque backdrop (red, green, blue) under the colours of a run of
// pixels (red, green, blue, alpha each), as the colour pass lays it: where a
// pixel covers anything (an alpha above 0), the backdrop mixed toward its
// colour by its alpha, elsewhere the backdrop; its alpha then 1. Wide: two
// pixels at a time where the processor has 256-bit lanes, to the same bits.
void LayOpaqueBackdrop(const float backdrop[3], float* colours, int64_t pixels, bool wide);
void build_samples_and_pixels_for_tile(PerTaskStuffType* task);
// The size of one reply cell (`MirelYummy`): a transformation reply.
size_t ReplyCellSize();
// What the render hands the task engine for its tiles: the preparation and
// clean-up of a task, its two passes, the copies to the destination and the
// progress reporter; the caller names its job (TileWork::job).
const TileWork& RenderTileWork();
// Both passes of an existing task of the offscreen render (purpose 2).
void DoMyTask(PerTaskStuffType* task, int64_t purpose);

// Whether a band of rows lists only the net's triangles it may meet (a
// solid's net, but for the tilings, the cube and the floret bases, which
// read the net away from the sample's own point).
bool will_use_scanline_optimization(const vort* context);
// Whether the colour pass walks the tile in Hilbert squares.
bool scanning_style(const vort* context);
