/*
 * Sets up the per-invocation memory of the Data record and frees it again: the row buffer, the
 * small buffers, the TStorage1 work area and their pyramids. PreBufferRequest_new_way reads the
 * filter rect and derives the sizes, MakeBufferRequest records the request sizes, and DoGrabbing
 * allocates the blocks, or frees what it got and fails through die.
 * OncePerInvocationTasksNeedingMemory does nothing until DoGrabbing has made the work area; it
 * then resets the render state and allocates the small pyramids.
 * FixBuffersThatDependOnOutputDimensions can grow the row buffer once the output size is known,
 * and DoShutDown saves settings before everything is freed through dump_Storage.
 */
#include "shell/invocation.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

#include "common/memory.h"
#include "common/random.h"
#include "platform/host/result_codes.h"
#include "projections/input_poly.h"
#include "pyramid/input_fill.h"
#include "pyramid/picture_reading.h"
#include "pyramid/pyramid.h"
#include "render/aniso_sampling.h"
#include "render/globes/globe_render.h"
#include "solids/kept_solids.h"
#include "host_access/FilterBigDocument.h"
#include "records/data.h"
#include "host_access/host_rects.h"
#include "records/parameters.h"
#include "host_access/host_result.h"
#include "records/plugin_globals.h"
#include "shell/scripting.h"
#include "shell/settings_persistence.h"
#include "polyhedra/poly_storage.h"
#include "polyhedra/polyhedron.h"
#include "shell/settings_files.h"
#include "records/work_area.h"

// When set, NewBlock calls this instead of RobustNewPtr for the row buffer, the small buffers and
// the work area.
void* (*gInvocationAllocate)(size_t size) = nullptr;

namespace {

void* NewBlock(size_t size) { return gInvocationAllocate ? gInvocationAllocate(size) : RobustNewPtr(size); }

constexpr int64_t kRowBufferMinimum = 4;
// One reply cell of the row buffer: a transformation reply and four floats
// of colour, as the renderer lays it out.
constexpr int64_t kReplyCellBytes = 128;

void PrepareEmptyPyramid(PyramidDescriptor* pyr) {
    InitPyramidProcs(pyr, GetBufferProcs());
}


}  // namespace

// Takes the largest of three bounds; for w=1000 and h=800 that is max(5184, 2008, 4) = 5184
// records.
int64_t RowBufferRecordCount(int64_t w, int64_t h) {
    return std::max({3 * w + 2184, 2 * std::max(w, h) + 8, kRowBufferMinimum});
}

// Only forgets the blocks and does not free them; -1 marks a host buffer ID as unused, and the
// pyramids get their procs but no tiles.
void Nullify_buffers(Data* data) {
    if (!data) return;
    data->storage = nullptr;
    data->rowBuffer = nullptr;
    for (void*& b : data->smallBuffers) b = nullptr;
    for (intptr_t& id : data->hostBufferIDs) id = -1;
    data->polyBufferID = -1;
    data->renderPolyhedron = nullptr;
    data->inputPolyhedron = nullptr;
    PrepareEmptyPyramid(&data->previewPyramid);
    for (PyramidDescriptor& p : data->pyramids) PrepareEmptyPyramid(&p);
}

void OncePerInvocationTasksWithoutMemory(Data* data) {
    if (!data) return;
    data->byteClearedBySetUp = 0;
    data->setUpWithoutMemory = 1;
    data->outerStepCount = 0;
    data->outerStepIndex = 0;
    data->voronoiPattern = 0;
    ReseedOSRandomNumbers();
}

// Widened to 64 bits before subtracting; for a width of 640 this gives widthPlus3 643,
// twiceWidthPlus3 1286 and widthPlus2178 2818.
void CalcPermanentDimensions(Data* data) {
    if (!data) return;
    const int64_t w = int64_t(data->filterRect.right) - data->filterRect.left;
    const int64_t h = int64_t(data->filterRect.bottom) - data->filterRect.top;
    data->widthPlus3 = w + 3;
    data->twiceWidthPlus3 = 2 * (w + 3);
    data->heightPlus3 = h + 3;
    data->widthPlus2178 = w + 2178;
    data->rowBufferRecordCount = RowBufferRecordCount(w, h);
}

// filterRect must be stored before CalcPermanentDimensions, which reads it; the buffer space is
// zeroed even when data is null.
void PreBufferRequest_new_way(Data* data) {
    SetBufferSpace(0);
    if (!data) return;
    data->filterRect = GetFilterRect();
    CalcTemporaryDimensions(data, data->filterRect, 1);
    CalcPermanentDimensions(data);
}

// At 128 bytes a record, 5184 records ask for 663552 bytes.
void MakeBufferRequest(Data* data) {
    if (data) {
        data->rowBufferBytes = data->rowBufferRecordCount * kReplyCellBytes;
        for (int64_t& w : data->requestWords16) w = kSmallBufferBytes;
        data->requestWord49152 = 49152;
        data->requestWord16 = 16;
    }
    SetBufferSpace(0);
}

// Recomputes the byte size from the record count, so it matches whatever CalcPermanentDimensions
// or FixBuffersThatDependOnOutputDimensions left there.
bool DoGrabbing(Data* data) {
    if (!data) return false;
    Nullify_buffers(data);
    data->rowBufferBytes = data->rowBufferRecordCount * kReplyCellBytes;
    if (data->rowBufferBytes > 0)
        data->rowBuffer = static_cast<MirelYummy*>(NewBlock(size_t(data->rowBufferBytes)));
    for (void*& b : data->smallBuffers) b = NewBlock(kSmallBufferBytes);
    for (intptr_t& id : data->hostBufferIDs) id = -1;
    data->storage = static_cast<TStorage1*>(NewBlock(sizeof(TStorage1)));
    // Cleared at once: freeing reads its pointers even when the rest failed.
    if (data->storage) std::memset(static_cast<void*>(data->storage), 0, sizeof(TStorage1));

    // Success needs the row buffer, the first small buffer and the work area; the other small
    // buffers are not checked here.
    if (data->rowBuffer && data->smallBuffers[0] && data->storage) {
        TStorage1* s = data->storage;
        InitPyramidProcs(&s->offscreenPyramid, GetBufferProcs());
        InitPyramidProcs(&s->exportPyramid, GetBufferProcs());
        // A missing small pyramid only leaves its pointer null.
        s->smallPyramid = AllocateDynamicPyramid(100, 100, kPyrColour8, 0, 0, GetBufferProcs());
        FillDitherThresholds(s->ditherThresholds);
        s->magic = kWorkAreaMagic;
        return true;
    }
    // On failure, whatever was obtained is freed and the host result becomes errStorageFailed.
    dump_Storage(data);
    die();
    return false;
}

// Record count becomes output width plus 4; the buffer only grows. For a width of 2000 it needs
// 2004 × 128 = 256512 bytes, which fits a 663552-byte buffer, so nothing is reallocated.
void FixBuffersThatDependOnOutputDimensions(Data* data) {
    if (!data) return;
    const VRect total = GetProcessableRect();
    data->outputWidth = int64_t(total.right) - total.left;
    data->outputHeight = int64_t(total.bottom) - total.top;
    const int64_t need = data->outputWidth + 4;
    data->rowBufferRecordCount = need;
    if (need * kReplyCellBytes <= data->rowBufferBytes) return;
    RobustDisposePtr(&data->rowBuffer);
    data->rowBufferBytes = need * kReplyCellBytes;
    data->rowBuffer = static_cast<MirelYummy*>(NewBlock(size_t(data->rowBufferBytes)));
    // A new buffer holds no row yet, so the current row index is invalidated.
    data->rowIndex = -1;
    if (!data->rowBuffer) {
        data->rowBufferBytes = 0;
        // Out of memory on regrow is reported as a cancel with its own diagnostic, and the byte
        // size is zeroed to match the null buffer.
        SetHostResult(userCanceledErr, kDiagRowBufferRegrow);
    }
}

// Resets the progress phases, proxy scale and preview offset for a full-size pass, then sizes the
// temporary dimensions to the processable rect.
void UponFinalFiltrationTasks(Data* data) {
    if (gParams) {
        gParams->progressPhaseCount = 1;
        gParams->progressPhase = 1;
        gParams->proxyScale = 1;
        gParams->previewOffset = PreviewOffset{0, 0};
    }
    if (data) CalcTemporaryDimensions(data, GetProcessableRect(), 1);
}

void OncePerInvocationTasksNeedingMemory(Data* data) {
    // Without the work area there is nothing to set up (and nowhere to write).
    if (!data || !data->storage) return;
    TStorage1* s = data->storage;
    for (int64_t& w : s->sentinels) w = kWorkAreaSentinel;

    PrepareEmptyPyramid(&data->previewPyramid);
    for (PyramidDescriptor& p : data->pyramids) PrepareEmptyPyramid(&p);
    TryToAllocatePyramid_2006(&data->previewPyramid, kPreviewPyramidSide, kPreviewPyramidSide, kPyrColour8, 0, 0);

    data->tailBytes[0] = 0;
    data->tailBytes[1] = 0;
    data->previewArea = VRect{0, 0, 1, 1};

    // Settings are cached only when no scripting parameters will replace them.
    if (!ScriptingParamsAreComing()) Cache2Settings(kCachedSettingsName);

    // Export dialog defaults are set once, on the first invocation only: faces choice 0 and a 100
    // × 100 PSD size.
    if (data->firstInvocation) {
        data->firstInvocation = 0;
        if (gParams) {
            gParams->exportFacesChoice = 0;
            gParams->exportSheetWord = 0;
            gParams->psdSizeMode = 1;
            gParams->psdWidth = 100;
            gParams->psdHeight = 100;
        }
    }

    data->clearedBySetUp[0] = 0;
    data->clearedBySetUp[1] = 0;
    for (int32_t& flag : MemDotIsPersistent) flag = 0;
    if (gParams) gParams->inputPyramidFilled = 0;

    // The render state of the work area.
    s->brickBuffer = nullptr;
    s->brickMarker = -1;
    s->metaballBuffer = nullptr;
    s->metaballMarker = -1;
    s->fergusonModel = nullptr;
    s->targetPyramid = nullptr;
    s->exportedPage = -1;
    s->inverseTableA[0] = kInverseTableNotBuilt;
    s->inverseTableB[0] = kInverseTableNotBuilt;
    s->cachedModeWord = -9999;
    for (int64_t& w : s->renderCounters) w = 0;
    s->undoFilled[0] = s->undoFilled[1] = 0;
    s->undoOnFile[0] = s->undoOnFile[1] = 0;
    // Each entry joins two random() results, the first shifted into the upper 32 bits.
    for (uint64_t& r : s->randomTable) r = (uint64_t(random()) << 32) ^ uint64_t(random());
    for (int64_t& w : data->renderWords) w = 0;
    data->lastWords[4] = 0;
    data->tailBytes[2] = 0;

    ReadInvocationBracketingSettingsFileCocoa(kMemDotMapName);

    TryToAllocatePyramid_2006(&data->pyramids[kSmallPyramid50], 50, 50, kPyrColourFloat, 0, 0);
    TryToAllocatePyramid_2006(&data->pyramids[kSmallPyramid10A], 10, 10, kPyrColourFloat, 0, 0);
    TryToAllocatePyramid_2006(&data->pyramids[kSmallPyramid10B], 10, 10, kPyrColourFloat, 0, 0);

    // Leaves the export purpose at a plain result so that the next render is not taken for an
    // export.
    if (gParams) gParams->exportPurpose = kExportResult;
}

// Reports the storage failure to the host and drops the host rects.
void die() {
    SetHostResult(errStorageFailed, kDiagWorkStorage);
    KillRects();
}

// Frees the work area's contents before the work area itself, since they are reached through it;
// the Data-owned buffers are freed even without a work area.
void dump_Storage(Data* data) {
    if (!data) return;
    if (data->storage) {
        TStorage1* s = data->storage;
        FreePolyhedron(&s->polyStore);
        ForgetKeptSolids();
        StopReadingPicture();
        DisposeDynamicPyramid(&s->smallPyramid);
        DisposePyramidData(&s->offscreenPyramid);
        DisposePyramidData(&s->exportPyramid);
        DisposeGlobeModels(s);
    }
    FreePolyhedron(&data->renderPolyhedron);
    DisposeInputPoly(data);
    RobustDisposePtr(&data->rowBuffer);
    data->hostBufferIDs[0] = -1;
    DiposeOfAnyTiles(&data->previewPyramid);
    for (PyramidDescriptor& p : data->pyramids) DiposeOfAnyTiles(&p);
    for (int64_t i = 0; i < kSmallBufferCount; i++) {
        RobustDisposePtr(&data->smallBuffers[i]);
        data->hostBufferIDs[1 + i] = -1;
    }
    RobustDisposePtr(&data->storage);
    if (gParams) gParams->inputPyramidFilled = 0;
}

// The memory-dot map is written before dump_Storage frees the storage.
void DoShutDown(Data* data) {
    WriteInvocationBracketingSettingsFile(kMemDotMapName);
    dump_Storage(data);
}
