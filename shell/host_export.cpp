#include "shell/host_export.h"

#include <string>
#include <utility>

#include "files/brick_files.h"
#include "files/export_entry.h"
#include "files/file_layer.h"
#include "files/file_names.h"
#include "files/psd_export.h"
#include "host_access/host_result.h"
#include "host_access/host_utilities.h"
#include "host_access/reporter.h"
#include "platform/host/filter_record.h"
#include "polyhedra/polyhedron_params.h"
#include "platform/host/result_codes.h"
#include "pyramid/render_storage.h"
#include "records/output_modes.h"
#include "records/parameters.h"
#include "records/plugin_globals.h"
#include "render/render_drivers.h"
#include "shell/galleries.h"
#include "shell/mode_catalogue.h"
#include "shell/scripting_codes.h"
#include "shell/result_at_size.h"

namespace {

// The items the last export left out.
int32_t gItemsLeftOut = 0;

// Says each item a gallery left out, a line each, and keeps their count.
void SayLeftOut(const GalleryLeftOut& leftOut) {
    for (const GalleryItemLeftOut& left : leftOut) ReportWarning(GalleryLeftOutLine(left).c_str());
    gItemsLeftOut = int32_t(leftOut.size());
}

struct KindCode {
    ExportOrderKind kind;
    char code[5];
    const char* galleryWord;  // the command line's word for a gallery
    GalleryKind gallery;
};

constexpr KindCode kKindCodes[] = {
    {kExportOrderPSD, "ExPS", nullptr, kGalleryOutputModes},
    {kExportOrderCubeMap, "ExCb", nullptr, kGalleryOutputModes},
    {kExportOrderGeometry, "ExOb", nullptr, kGalleryOutputModes},
    {kExportOrderBrickModel, "ExLd", nullptr, kGalleryOutputModes},
    {kExportOrderModesGallery, "ExGm", "modes", kGalleryOutputModes},
    {kExportOrderDotsGallery, "ExGd", "dots", kGalleryMemoryDots},
    {kExportOrderPresetsGallery, "ExGp", "presets", kGalleryPresets},
    {kExportOrderPolyhedraGallery, "ExGy", "polyhedra", kGalleryPolyhedra},
    {kExportOrderPolyhedronNets, "ExGn", "nets", kGalleryPolyhedra},
    {kExportOrderPolyhedronFaces, "ExFc", nullptr, kGalleryOutputModes},
    {kExportOrderFaceMap, "ExEq", nullptr, kGalleryOutputModes},
    {kExportOrderBrickPlan, "ExBp", nullptr, kGalleryOutputModes},
};

const KindCode* CodeOfKind(ExportOrderKind kind) {
    for (const KindCode& k : kKindCodes)
        if (k.kind == kind) return &k;
    return nullptr;
}

void Refuse(const std::string& message) {
    SetHostResult(HostReportError(gFilterRecord ? gFilterRecord->errorString : nullptr, message.c_str()),
                  kDiagNotInThisBuild);
}

// An export that did not stand: a file the system refused is answered
// writErr, with "cannot write FILE: REASON" in the record's error string
// for a host that shows it; a cancel as a cancel; anything else (a render
// that failed) in the export's words.
void RefuseExport(const std::string& path, int result, const ExportFailure& failure) {
    if (result == kPSDExportCancelled) {
        SetHostResult(userCanceledErr, kDiagAbortDuringRender);
        return;
    }
    if (!failure.writeFailed) {
        // The reason the export gave, kept where later work (the next nets
        // of a gallery) has cleared the host's error string since.
        Refuse("cannot write " + (failure.file.empty() ? path : failure.file) + ": " +
               (failure.reason.empty() ? ExportFailureReason(result) : failure.reason));
        return;
    }
    const std::string text = "cannot write " + failure.file + ": " + failure.reason;
    HostReportError(gFilterRecord ? gFilterRecord->errorString : nullptr, text.c_str());
    SetHostResult(writErr, kDiagNotInThisBuild);
}

// The brick globe's LDRAW model, coloured from the picture as a render
// reads it; the other output modes are refused.
bool RunLDRAWExport(const std::string& path) {
    const int32_t mode = gParams->outputMode;
    if (mode != kModeBrickPreview && mode != kModeVoxelGlobe) {
        Refuse("an LDRAW model is written only for the brick globe (output mode 45 or 394), not for output mode " +
               std::to_string(mode));
        return false;
    }
    MaybeAllocatePyramids(gData);
    if (HostResult() != noErr || !PrerollManipulation(gData, *gParams)) return false;
    // Written whole or not at all: a failed write leaves the old model.
    ExportFailure failure;
    const int result = FileZerp_writeLDRAWFileWithGlobals_atPath(gData, path, &failure);
    if (result != kPSDExportOK) {
        RefuseExport(path, result, failure);
        return false;
    }
    return true;
}

// Beside a brick sphere plan, as the dialog writes them after it: the
// statistics page of its cells (its name cleaned as a web page's is) and
// the LDRAW model, from the globe the plan's render built.
bool WriteBrickPlanCompanions(const std::string& plan) {
    const std::string page = FileZerp_makeClonedPathWithNewExtender(".html", plan, true);
    const std::string model = FileZerp_makeClonedPathWithNewExtender(".ldr", plan, false);
    ExportFailure failure;
    int result = FileZerp_writeLegoStatsFileAtPath(page, &failure);
    if (result != 0) {
        RefuseExport(page, result, failure);
        return false;
    }
    result = FileZerp_writeLDRAWFileWithGlobals_atPath(gData, model, &failure);
    if (result != 0) {
        RefuseExport(model, result, failure);
        return false;
    }
    return true;
}

// The result as the dialog's "PSD…" writes it: one layer, the document's
// size and depth; or the cube map as the dialog's "cube map…" writes it: one
// file a face beside path, named by the face, at the face size setting, and
// none at path itself.
bool RunPSDExport(const std::string& path, bool cubeMap) {
    MaybeAllocatePyramids(gData);
    if (HostResult() != noErr) return false;
    Parameters settings = *gParams;
    settings.exportPurpose = cubeMap ? kExportCubeMap : kExportResult;
    // A result at a size of the host's own is the PSD at a size of the user's choosing.
    if (!cubeMap && HostWantsResultAtItsOwnSize(settings, *gData)) {
        settings.exportPurpose = kExportSizedPSD;
        settings.psdWidth = settings.resultWidth;
        settings.psdHeight = settings.resultHeight;
    }
    bool cancel = false;
    ExportFailure failure;
    const int result =
        FileZerp_ReallyWritePSDFileWithGlobals(gData, settings, path, &cancel, CatalogueExportHooks(), &failure);
    if (result != 0) {
        RefuseExport(path, result, failure);
        return false;
    }
    return true;
}

// A PSD of pages as the dialog writes it after its sheet: the pieces of the
// solid's net ("export faces…", faces), the equirectangular face map
// ("export faces…", map) or the brick sphere's plan ("brick globe…"). An
// output mode without such a thing is refused before anything is written.
bool RunPagesExport(const std::string& path, int32_t kind) {
    const int32_t mode = gParams->outputMode;
    if (kind == kExportBrickModel ? mode != kModeBrickPreview && mode != kModeVoxelGlobe
                                  : !IsExportablePolyhedron(mode)) {
        Refuse(kind == kExportBrickModel
                   ? "a brick sphere plan is written only for the brick globe (output mode 45 or 394), not for " +
                         OutputModeInWords(mode)
                   : OutputModeInWords(mode) + " has no solid this build can export as " +
                         (kind == kExportFaces ? "faces" : "a face map"));
        return false;
    }
    MaybeAllocatePyramids(gData);
    if (HostResult() != noErr) return false;
    Parameters settings = *gParams;
    settings.exportPurpose = kind;
    bool cancel = false;
    ExportFailure failure;
    const int result = FileZerp_WriteImageFileWithGlobals(gData, settings, path, &cancel, kImageFormatPSD,
                                                          CatalogueExportHooks(), &failure);
    if (result != 0) {
        RefuseExport(path, result, failure);
        return false;
    }
    if (kind == kExportBrickModel) return WriteBrickPlanCompanions(path);
    return true;
}

// The 3D geometry as the dialog's "export faces…" writes it.
bool RunGeometryExport(const std::string& path) {
    const int32_t mode = gParams->outputMode;
    // The texture is rendered from the picture: read it first.
    MaybeAllocatePyramids(gData);
    if (HostResult() != noErr) return false;
    ExportFailure failure;
    const int result = FileZerp_WriteOBJFileAndItsHandmaidensAtPath(*gParams, path, CatalogueExportHooks(), &failure);
    if (result == kExportNoSolid) {
        Refuse(OutputModeInWords(mode) + " has no solid this build can export as OBJ");
        return false;
    }
    if (result != 0) {
        RefuseExport(path, result, failure);
        return false;
    }
    return true;
}

bool RunGalleryExport(GalleryKind kind, const std::string& folder) {
    MaybeAllocatePyramids(gData);
    if (HostResult() != noErr || !PrerollManipulation(gData, *gParams)) return false;
    const std::string page = folder + "/" + GalleryPageName(kind);
    ExportFailure failure;
    GalleryLeftOut leftOut;
    if (const int result = WriteGallery(kind, page, folder, 1, kGalleryLastMode, &failure, &leftOut); result != 0) {
        RefuseExport(page, result, failure);
        return false;
    }
    SayLeftOut(leftOut);
    return true;
}

// The net of every exportable solid as a PSD of its own, into the folder at
// the path, as the dialog's "polyhedron nets" writes them.
bool RunNetsExport(const std::string& folder) {
    MaybeAllocatePyramids(gData);
    if (HostResult() != noErr || !PrerollManipulation(gData, *gParams)) return false;
    ExportFailure failure;
    GalleryLeftOut leftOut;
    const int result = WriteAllExportablePolyhedra(folder, 1, kGalleryLastMode, &failure, &leftOut);
    // The nets in place stay, those left out said before a failed write.
    if (result != kPSDExportCancelled) SayLeftOut(leftOut);
    if (result != 0) {
        RefuseExport(folder, result, failure);
        return false;
    }
    return true;
}

}  // namespace

DescriptorEnumID ExportOrderCode(ExportOrderKind kind) {
    const KindCode* k = CodeOfKind(kind);
    return k ? MakeFourCC(k->code) : kNoScriptingCode;
}

bool ExportOrderKindOfCode(DescriptorEnumID code, ExportOrderKind* kind) {
    for (const KindCode& k : kKindCodes)
        if (MakeFourCC(k.code) == code) {
            *kind = k.kind;
            return true;
        }
    return false;
}

bool ExportOrderKindOfGalleryWord(const std::string& word, ExportOrderKind* kind) {
    for (const KindCode& k : kKindCodes)
        if (k.galleryWord && word == k.galleryWord) {
            *kind = k.kind;
            return true;
        }
    return false;
}

int32_t TakeItemsLeftOutByHostExport() { return std::exchange(gItemsLeftOut, 0); }

bool RunHostExport(const ExportOrder& order) {
    gItemsLeftOut = 0;
    if (!gParams || !gData || order.path.empty()) return false;
    switch (order.kind) {
        case kExportOrderPSD: return RunPSDExport(order.path, false);
        case kExportOrderCubeMap: return RunPSDExport(order.path, true);
        case kExportOrderGeometry: return RunGeometryExport(order.path);
        case kExportOrderBrickModel: return RunLDRAWExport(order.path);
        case kExportOrderModesGallery:
        case kExportOrderDotsGallery:
        case kExportOrderPresetsGallery:
        case kExportOrderPolyhedraGallery: return RunGalleryExport(CodeOfKind(order.kind)->gallery, order.path);
        case kExportOrderPolyhedronNets: return RunNetsExport(order.path);
        case kExportOrderPolyhedronFaces: return RunPagesExport(order.path, kExportFaces);
        case kExportOrderFaceMap: return RunPagesExport(order.path, kExportEquirectangularMap);
        case kExportOrderBrickPlan: return RunPagesExport(order.path, kExportBrickModel);
        case kExportOrderNone: break;
    }
    return false;
}
