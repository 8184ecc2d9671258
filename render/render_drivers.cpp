#include "render/render_drivers.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "common/memory.h"
#include "platform/host/result_codes.h"
#include "platform/phase_clock.h"
#include "polyhedra/polyhedron.h"
#include "projections/cube_corpora.h"
#include "projections/input_poly.h"
#include "projections/sphere_to_input.h"
#include "pyramid/cube_corpus.h"
#include "pyramid/input_fill.h"
#include "pyramid/kernels.h"
#include "pyramid/mipmap.h"
#include "pyramid/pyramid.h"
#include "render/render_context.h"
#include "render/render_job.h"
#include "render/reply_grid.h"
#include "render/supersampler.h"
#include "render/tile_passes.h"
#include "host_access/FilterBigDocument.h"
#include "records/data.h"
#include "host_access/host_rects.h"
#include "host_access/host_utilities.h"
#include "pyramid/render_storage.h"
#include "records/parameters.h"
#include "host_access/host_result.h"
#include "records/plugin_globals.h"
#include "engine/render_bridge.h"
#include "host_access/reporter.h"
#include "host_access/work_stop.h"
#include "engine/task_engine_globals.h"
#include "engine/task_records.h"
#include "engine/task_runner.h"
#include "records/work_area.h"

namespace {

constexpr OSErr kResultOutOfMemory = -108;
constexpr float kTriangleWaveTop = 1e8f;

double Now() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// Ends the render with `message` as the host's error text; the host shows
// it, so it is not shown here as well.
void FailRender(const char* message, int16_t diagnostic) {
    SetHostResult(gFilterRecord ? HostReportError(gFilterRecord->errorString, message) : OSErr(filterBadParameters),
                  diagnostic);
}

// Cuts a cube-map input into its six faces; false, with the result and the
// reason, when it cannot. No render reads a cube layout from the whole input.
bool CutCubeCorpus(Data* data, const Parameters& settings) {
    const int64_t inputMode = settings.inputMode;
    const CubeLayout& layout = *CubeLayoutOfTag(CubeLayoutTagOfInputMode(inputMode));
    // A picture of another shape is not this layout (a cross read from a 2:1
    // frame).
    const PyramidDescriptor& input = data->pyramids[kMainInputPyramid];
    if (input.tiles) {
        const std::string refusal =
            CubeShapeRefusal(layout, inputMode, input.width[0], input.height[0], "the picture");
        if (!refusal.empty()) {
            FailRender(refusal.c_str(), kDiagCubeCorpus);
            return false;
        }
    }
    const int64_t code = FillCubeCorpusOfInputMode(data, inputMode);
    if (code == kCubeCutDone) {
        // A reduced preview reads the faces' smaller levels: they are built
        // now on all cores rather than by the first tile that reads one.
        if (settings.proxyScale > 1) {
            const OSErr before = gTaskEngine.hostResult;
            BuildCubeLevelsNow(data);
            if (before == noErr && gTaskEngine.hostResult != noErr) {
                SetHostResult(gTaskEngine.hostResult, kDiagCubeCorpus);
                return false;
            }
        }
        return true;
    }
    if (code == kCubeCutOutOfMemory) {
        SetHostResult(kResultOutOfMemory, kDiagCubeCorpus);
        return false;
    }
    char message[160];
    std::snprintf(message, sizeof message,
                  code == kCubeCutTooSmall
                      ? "The picture is too small for input mode %lld: a cube face would be empty."
                      : "Input mode %lld has no picture to cut into cube faces.",
                  (long long)inputMode);
    FailRender(message, kDiagCubeCorpus);
    return false;
}

// The solid under a polyhedral input picture; false, with the reason, when
// it cannot be built (a render would otherwise show a transparent input).
bool PrepareInputPoly(Data* data, int64_t inputMode) {
    const VRect f = data->filterRect;
    const double width = double(f.right) - f.left, height = double(f.bottom) - f.top;
    const polyhedron* poly = AllocateInputPoly(data, inputMode, width > 0 ? height / width : 1.0);
    if (!poly) {
        SetHostResult(kResultOutOfMemory, kDiagInputPolyhedron);
        return false;
    }
    if (InputPolyStatusIsUsable(poly->status) && poly->netTriangleCount > 0) return true;
    char message[200];
    std::snprintf(message, sizeof message,
                  "The solid of input mode %lld could not be built (polyhedron status %lld), so the picture cannot "
                  "be read from its net.",
                  (long long)inputMode, (long long)poly->status);
    FailRender(message, kDiagInputPolyhedron);
    DisposeInputPoly(data);
    return false;
}

int64_t Width(const VRect& r) { return int64_t(r.right) - r.left; }
int64_t Height(const VRect& r) { return int64_t(r.bottom) - r.top; }

void SetOutputSize(Data* data, const VRect& total) {
    data->outputWidth = Width(total);
    data->outputHeight = Height(total);
    data->outputFirstRow = 0;
    data->outputLastRow = Height(total) - 1;
    data->outputLastColumn = Width(total) - 1;
}

RenderTileHook& TileHook() {
    static RenderTileHook hook;
    return hook;
}

// The tiles of the total rectangle through the task engine, purpose 2 on
// squares: all of them, or tileCount from firstTile on.
void RunRenderTiles(RenderJob* job, ProgressivePreviewManager* ppm, proxyBufferRecord* proxy, int64_t firstTile = 0,
                    int64_t tileCount = 0) {
    TaskGuidance guidance;
    initTaskGuidance(&guidance);
    GetDefaultGuidance(&guidance, proxy);
    guidance.firstTile = firstTile;
    guidance.tileCount = tileCount;
    LoadTaskEngineFromShell(job->settings);
    TileWork work = RenderTileWork();
    work.job = job;
    work.betweenCompletions = TileHook().work;
    work.hookContext = TileHook().context;
    RunTiles(kPurposeRender, kPartitionSquares, &guidance, work, ppm);
    StoreTaskEngineResultInShell(&job->settings);
    // A tile without its span list would have left holes in the net.
    if (SpanListsFailed(job) && HostResult() == noErr) SetHostResult(kResultOutOfMemory, kDiagSpanLists);
}

// The survey's tile: the input rows of its column's replies.
void SurveyTile(PerTaskStuffType* task) {
    vort* c = task ? task->context : nullptr;
    const auto* job = task ? static_cast<const RenderJob*>(task->job) : nullptr;
    if (!c || !job || !job->surveyRows) return;
    const VRect t = task->tracker.current_tile_rect;
    for (int64_t y = t.top - 1; y < t.bottom; ++y) {
        const MirelYummy* cell = GetYummyReplyPointer(t.left, y, c);
        float v = std::numeric_limits<float>::quiet_NaN();
        if (cell) {
            TransformationReply reply = cell->reply;
            if (!IsNonSampleableRegion(&reply, c) && std::isfinite(reply.inputV)) v = reply.inputV;
        }
        job->surveyRows[y + 1] = v;
    }
}

const TileWork& SurveyTileWork() {
    static const TileWork work = [] {
        TileWork w;
        w.preroll = PrerollOneTileTask;
        w.postroll = PostrollOneTileTask;
        w.fillWithSamples = FillTileWithSamples;
        w.fillWithColors = SurveyTile;
        w.replyCellSize = ReplyCellSize;
        return w;
    }();
    return work;
}

// Everything shared by the tiles, once, on this thread. Each way of failing
// leaves its own diagnostic beside the host result.
bool PrepareRender(Data* data, RenderJob* job) {
    const Parameters& settings = job->settings;
    MakeTriangleWave(data->triangleWave);
    LoadTaskEngineFromShell(settings);
    if (!PrerollManipulation(data, settings)) return false;
    int16_t diagnostic = kDiagRenderContext;
    if (!PrepareRenderContext(job, data, &diagnostic)) {
        if (diagnostic == kDiagPolyhedron) {
            // A net cut short by a full table would draw part of the solid.
            char message[200];
            std::snprintf(message, sizeof message,
                          "The solid of output mode %lld could not be built whole, so its net is not drawn.",
                          (long long)settings.outputMode);
            FailRender(message, diagnostic);
            return false;
        }
        // A render stopped while its solid was still being built is cancelled.
        SetHostResult(diagnostic == kDiagHandleMissing      ? filterBadParameters
                      : diagnostic == kDiagAbortDuringRender ? OSErr(userCanceledErr)
                                                             : kResultOutOfMemory,
                      diagnostic);
        return false;
    }
    // A net drawn with glue tabs left out is still drawn, and the user told:
    // for an export of its pieces a page each, once, at the first page.
    const int64_t page = data->storage ? data->storage->exportedPage : -1;
    const std::string warning = page < 1 ? NetTabWarning(RenderContextTemplate(job), settings.outputMode) : "";
    if (!warning.empty()) ReportWarning(warning.c_str());
    return true;
}

// The whole render of the job: its preparation, its tiles and the clean-up
// after them.
void Render(Data* data, RenderJob* job, ProgressivePreviewManager* ppm, proxyBufferRecord* proxy) {
    if (PrepareRender(data, job)) {
        DoSubstantialImageProcessingSteps(job, ppm, proxy);
        FinishRenderContext(job);
    }
    job->settings.progressPhase = -1;
    Postroll(data);
}

// The render of the job a band of rows at a time, as `bands` plans it.
void RenderBandByBand(Data* data, RenderJob* job, const RenderBands& bands) {
    if (PrepareRender(data, job)) {
        const VRect total = GetProcessableRect();
        const int64_t height = Height(total), side = kDefaultTileBigness;
        const int64_t across = (Width(total) + side - 1) / side;
        int64_t rows = bands.plan ? bands.plan(bands.context, job) : 0;
        rows = rows > 0 ? (rows + side - 1) / side * side : height;
        const int64_t count = height > 0 ? (height + rows - 1) / rows : 0;
        for (int64_t b = 0; b < count && HostResult() == noErr; ++b) {
            const int64_t top = b * rows, bottom = std::min(height, top + rows);
            if (bands.before && !bands.before(bands.context, top, bottom)) break;
            // Each band is a phase of the render's progress.
            job->settings.progressPhaseCount = count;
            job->settings.progressPhase = b + 1;
            RunRenderTiles(job, nullptr, nullptr, (top / side) * across, ((bottom - top + side - 1) / side) * across);
        }
        FinishRenderContext(job);
    }
    job->settings.progressPhase = -1;
    Postroll(data);
}

}  // namespace

void MakeTriangleWave(float table[256]) {
    table[0] = 0.0f;
    for (int i = 1; i < 255; ++i) {
        const float f = float(i) / 255.0f;
        table[i] = f / (1.0f - f);
    }
    table[255] = kTriangleWaveTop;
}

bool PrerollManipulation(Data* data, const Parameters& settings) {
    if (!data) {
        SetHostResult(filterBadParameters, kDiagHandleMissing);
        return false;
    }
    const VRect total = GetProcessableRect();
    const int64_t width = Width(total), height = Height(total);
    (void)height;
    data->rowCellCount = width + 4;
    if (data->rowCellCount > data->rowBufferRecordCount || !data->rowBuffer) {
        data->rowIndex = -1;
        RobustDisposePtr(&data->rowBuffer);
        data->rowBufferRecordCount = 0;
        data->rowBuffer = static_cast<MirelYummy*>(RobustNewPtr(size_t(data->rowCellCount) * sizeof(MirelYummy)));
        if (!data->rowBuffer) {
            SetHostResult(kResultOutOfMemory, kDiagRowBufferRegrow);
            return false;
        }
        data->rowBufferRecordCount = data->rowCellCount;
    }

    PyramidDescriptor* main = &data->pyramids[kMainInputPyramid];
    if (settings.hqpr) initGaussianPyrTable_gauss(&main->kernel);
    else initGaussianPyrTable_sinc(&main->kernel);

    const int64_t inputMode = settings.inputMode;
    if (CubeLayoutTagOfInputMode(inputMode) != 0) {
        if (!CutCubeCorpus(data, settings)) return false;
        // A result of its own (a layer, a thumbnail) may lie over the whole
        // picture at another size, read from the smaller levels, which are
        // not made for a cube layout otherwise.
        if (settings.renderDestination == kRenderToOffscreen && main->tiles && main->mipmapState != kMipmapAll) {
            paint_mipmap_of_pyramid(main);
            if (main->mipmapState != kMipmapAll) {
                if (HostResult() == noErr && gTaskEngine.hostResult != noErr)
                    SetHostResult(gTaskEngine.hostResult, int16_t(gTaskEngine.diagnostic));
                return false;
            }
        }
        NotePhaseEnd("cube faces");
    } else {
        DumpAnyCorpus();
        const int64_t wrap = EdgeModeForInputMode(inputMode);
        const int64_t overhang = OverhangModeForInputMode(inputMode);
        main->highQuality = 1;
        if (main->tiles && (main->edgeMode != wrap || main->overhangMode != overhang || main->mipmapState != kMipmapAll)) {
            main->edgeMode = wrap;
            main->overhangMode = overhang;
            paint_mipmap_of_pyramid(main);
            if (main->mipmapState != kMipmapAll) {  // the reduction job failed: its result is the plug-in's
                if (HostResult() == noErr && gTaskEngine.hostResult != noErr)
                    SetHostResult(gTaskEngine.hostResult, int16_t(gTaskEngine.diagnostic));
                return false;
            }
        }
    }
    if (InputModeCategory(inputMode) && !PrepareInputPoly(data, inputMode)) return false;
    if (data->storage) {
        data->storage->inverseTableA[0] = kInverseTableNotBuilt;
        data->storage->inverseTableB[0] = kInverseTableNotBuilt;
    }
    data->renderWords[0] = 1;
    data->renderWords[1] = 0;
    return true;
}

double PFFOWFR_by_anything(void*, int64_t purpose, ProgressivePreviewManager* ppm, proxyBufferRecord* proxy) {
    if (!gParams || !gData || !gFilterRecord) return Now();
    Data* data = gData;
    // Where the last render went stays in the settings.
    gParams->renderDestination = int32_t(purpose);
    MaybeAllocatePyramids(data);
    // Without its input picture there is nothing to render.
    if (HostResult() != noErr) return Now();
    gParams->renderDestination = int32_t(purpose);

    RectState saved{};
    PushRectAndPreviewState(&saved, data);
    const VRect savedTotal = GetProcessableRect();
    // The render's own settings: its scale, offset and progress phases are
    // its own, never the host's. Changing a copy takes the place of saving
    // the fields a render changes and putting them back after it (the undo
    // slots' snapshot copy holds other fields, not these).
    RenderJob job(*gParams);
    Parameters& settings = job.settings;

    VRect total = GetFilterRect();
    switch (purpose) {
        case kRenderToPreview:
            total = data->proxyRect;
            SetProcessableRect(total);
            SetSomesizeRects(data, std::max(settings.proxyScale, 1), &settings);
            break;
        case kRenderToOffscreen:
            SetProcessableRect(total);
            SetSomesizeRects(data, 1, &settings);
            break;
        default:
            SetProcessableRect(total);
            SetSomesizeRects(data, 1, &settings);
            if (data->storage) data->storage->screenWord = 0;
            break;
    }
    if (purpose != kRenderToPreview) {
        settings.progressPhaseCount = 1;
        settings.progressPhase = 1;
        SetOutputSize(data, total);
        settings.previewOffset = PreviewOffset{0, 0};
    }

    Render(data, &job, ppm, proxy);

    SetProcessableRect(savedTotal);
    PopRectAndPreviewState(&saved, data);
    gParams->progressPhase = -1;
    return Now();
}

double PerformFinalFiltrationOnWholeFilterrect(void*) {
    return PFFOWFR_by_anything(nullptr, kRenderToHost, nullptr, nullptr);
}

double PerformFinalFiltrationOnWholeFilterrect_rendercore(Data* data) {
    if (!data || !gParams) return Now();
    gParams->progressPhaseCount = 1;
    gParams->progressPhase = 1;
    gParams->proxyScale = 1;
    SetOutputSize(data, GetProcessableRect());
    gParams->previewOffset = PreviewOffset{0, 0};
    data->offscreenFlag = 1;
    return PFFOWFR_by_anything(nullptr, kRenderToOffscreen, nullptr, nullptr);
}

void DoSubstantialImageProcessingSteps(RenderJob* job, ProgressivePreviewManager* ppm, proxyBufferRecord* proxy) {
    if (job) RunRenderTiles(job, ppm, proxy);
}

void render_roundup(const Parameters& settings, const RectState* savedRects, const RectState* savedState,
                    ProgressivePreviewManager* ppm, proxyBufferRecord* proxy) {
    if (!gParams || !gData) return;
    RenderJob job(settings);
    Render(gData, &job, ppm, proxy);
    if (savedRects) PopRectState(savedRects, gData);
    if (savedState) PopRectAndPreviewState(savedState, gData);
    gParams->progressPhase = -1;
}

namespace {

// Between the tiles of a render into a layer: the render stops once the
// work is asked to stop.
void StopBetweenTiles(void*) {
    if (WorkStopAsked()) gTaskEngine.hostResult = userCanceledErr;
}

// The frame of a render into a layer: `draw` renders the layer's settings
// with the rectangle state it is to restore.
template <class Draw>
int RenderLayerFrame(Data* data, PyramidDescriptor* layer, const Parameters& settings, Draw draw) {
    if (!layer || !data || !data->storage) return filterBadParameters;
    RectState saved{};
    PushRectAndPreviewState(&saved, data);
    const VRect savedTotal = GetProcessableRect();
    PyramidDescriptor* const savedTarget = data->storage->targetPyramid;

    const int64_t w = layer->width[0], h = layer->height[0];
    const VRect total{0, 0, int32_t(h), int32_t(w)};
    SetProcessableRect(total);
    SetOutputSize(data, total);
    Parameters own = settings;
    own.previewOffset = PreviewOffset{0, 0};
    own.proxyScale = 1;
    own.renderDestination = kRenderToOffscreen;
    own.progressPhaseCount = 1;
    own.progressPhase = 1;
    data->storage->targetPyramid = layer;

    // The render stops between its tiles once the work is asked to stop; a
    // caller's own work between the tiles (the dialog's progress) answers
    // the stop itself.
    const RenderTileHook hook = TileHook();
    if (!hook.work) SetRenderBetweenCompletions(StopBetweenTiles, nullptr);
    draw(own, &saved);
    SetRenderBetweenCompletions(hook.work, hook.context);

    data->storage->targetPyramid = savedTarget;
    SetProcessableRect(savedTotal);
    return HostResult();
}

}  // namespace

int RenderIntoLayer(Data* data, PyramidDescriptor* layer, const Parameters& settings) {
    return RenderLayerFrame(data, layer, settings, [](const Parameters& own, const RectState* saved) {
        render_roundup(own, nullptr, saved, nullptr, nullptr);
    });
}

int RenderIntoLayerInBands(Data* data, PyramidDescriptor* layer, const Parameters& settings, const RenderBands& bands) {
    return RenderLayerFrame(data, layer, settings, [&](const Parameters& own, const RectState* saved) {
        if (!gParams || !gData) return;
        RenderJob job(own);
        RenderBandByBand(gData, &job, bands);
        if (saved) PopRectAndPreviewState(saved, gData);
        gParams->progressPhase = -1;
    });
}

bool SurveyReplyRows(RenderJob* job, int64_t x, float* rows) {
    if (!job || !rows) return false;
    const VRect total = GetProcessableRect();
    if (x < 0 || x >= Width(total)) return false;
    for (int64_t y = 0; y <= Height(total); ++y) rows[y] = std::numeric_limits<float>::quiet_NaN();
    TaskGuidance guidance;
    initTaskGuidance(&guidance);
    GetDefaultGuidance(&guidance, nullptr);
    guidance.firstTile = x;
    guidance.tileCount = 1;
    LoadTaskEngineFromShell(job->settings);
    TileWork work = SurveyTileWork();
    work.job = job;
    job->surveyRows = rows;
    const OSErr before = gTaskEngine.hostResult;
    RunTiles(kPurposeRender, kPartitionColumns, &guidance, work, nullptr);
    job->surveyRows = nullptr;
    return before != noErr || gTaskEngine.hostResult == noErr;
}

std::string affinity_report(void (*say)(const char* line)) {
    if (!gFilterRecord) return std::string();
    const FilterRecord& r = *gFilterRecord;
    pixel_info px{};
    initPixelInfo(&px, &r, kRenderToHost, 0);
    char line[512];
    std::snprintf(line, sizeof line,
                  "filterCase %d planes %d inHiPlane %d inColumnBytes %d inRowBytes %d inTransparencyMask %d "
                  "outTransparencyMask %d inLayerPlanes %d opaqueAlpha %lld maskRowBytes %d 8bit %d 16bit %d "
                  "32bit %d",
                  int(r.filterCase), int(r.planes), int(r.inHiPlane), int(r.inColumnBytes), int(r.inRowBytes),
                  int(r.inTransparencyMask), int(r.outTransparencyMask), int(r.inLayerPlanes),
                  (long long)px.OPAQUEALPHA, int(r.maskRowBytes), int(px.Is8_call), int(px.Is16_call),
                  int(px.Is32_call));
    if (say) say(line);
    return line;
}

void SetRenderBetweenCompletions(void (*work)(void* context), void* context) {
    TileHook() = RenderTileHook{work, context};
}

RenderTileHook RenderBetweenCompletions() { return TileHook(); }
