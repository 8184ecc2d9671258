/*
 * Routes each kind of export through file sets, so the files of one export replace the old ones
 * together or not at all. The kinds are PSD and JPEG pictures, cube-map faces, OBJ with its
 * companion files, brick, LDRAW and debug pyramids. Write and WriteAlone wrap a single writer in a
 * set of one. The PSD and OBJ paths put several members in one set, then either finish it or join
 * it into a set the caller passed in. Between members a work-stop request can mark the set
 * cancelled, and SetResult turns the set's final state into an entry code and fills in the
 * caller's ExportFailure.
 */
#include "files/export_entry.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

#include "files/brick_files.h"
#include "files/dxf_export.h"
#include "files/file_names.h"
#include "files/file_layer.h"
#include "files/file_set.h"
#include "files/mathematica_export.h"
#include "files/obj_export.h"
#include "files/poly_export.h"
#include "files/psd_export.h"
#include "files/psd_layers.h"
#include "files/stl_export.h"
#include "host_access/host_rects.h"
#include "host_access/host_result.h"
#include "host_access/host_utilities.h"
#include "host_access/work_stop.h"
#include "platform/workspace.h"
#include "pyramid/pixels.h"
#include "pyramid/pyramid.h"
#include "polyhedra/polyhedron_params.h"
#include "records/data.h"
#include "records/parameters.h"
#include "records/plugin_globals.h"
#include "records/work_area.h"


namespace {

// This quality is passed to ReallyWriteJPEGFile_Thingie both for the plain JPEG export and for the
// OBJ texture.
constexpr long kJPEGQuality = 50;
// This is the size of the buffers that a path is converted into before a writer is given the
// file's own name.
constexpr int kPathBytes = 260;

// Why a writer failed, when a render said so.
std::function<std::string()> RenderWords() {
    // The host result is read now, before the writer runs, so the lambda can tell whether a render
    // inside the writer changed it. If it went from noErr to memFullErr, the reported error text
    // becomes the member's reason; if it did not change, the reason stays empty.
    const int16_t before = HostResult();
    return [before] { return HostResult() != before ? ReportedErrorText() : std::string(); };
}

// The entry point's answer for a set that did not stand: cancelled, a
// failed write (kPSDExportWriteFailed), or the writer's own code.
int SetResult(const FileSet& set, ExportFailure* failure) {
    // Cancellation outranks every other state, then a failed write, then the writer's own code. A
    // set counts as success only when its result is 0 and it was not cancelled.
    if (set.result == 0 && !set.cancelled) return 0;
    if (failure) {
        failure->file = set.failedFile;
        failure->reason = set.cancelled ? "the export was cancelled" : set.reason;
        failure->writeFailed = set.writeFailed;
        failure->systemError = set.systemError;
    }
    if (set.cancelled) return kPSDExportCancelled;
    return set.writeFailed ? int(kPSDExportWriteFailed) : set.result;
}

// One member of a set, a render's failure said in its words; once the work
// is asked to stop, no further member is written.
int WriteMember(FileSet* set, const std::string& path, const std::function<int(int fd)>& writer) {
    // Only a set that is still standing gets marked cancelled, so a set that has already failed
    // keeps its failure instead of turning into a cancel.
    if (set->result == 0 && !set->cancelled && WorkStopAsked()) set->cancelled = true;
    return WriteFileSetMember(set, path, "the export", writer, RenderWords());
}

// Writes path whole or not at all, as a set of one, through a member writer.
int WriteAlone(const std::string& path, ExportFailure* failure, const std::function<void(FileSet* set)>& member) {
    FileSet set;
    // The set uses WorkStopAsked as its own stop test.
    StartFileSet(&set, path, WorkStopAsked);
    member(&set);
    // The result is read after finishing, so a failure found while finishing also reaches the
    // caller.
    FinishFileSet(&set);
    return SetResult(set, failure);
}

int Write(const std::string& path, const std::function<int(int fd)>& writer, ExportFailure* failure = nullptr) {
    return WriteAlone(path, failure, [&](FileSet* set) { WriteMember(set, path, writer); });
}

const char* ModeName(const ExportHooks& hooks, int64_t mode) {
    // A missing hook gives "" instead of null, so writers can print the word without checking it.
    return hooks.modeWords.name ? hooks.modeWords.name(mode) : "";
}

const char* GenericWord(const ExportHooks& hooks, int64_t mode) {
    return hooks.genericWord ? hooks.genericWord(mode) : "";
}

// Hands the writer its descriptor and the file's own name.
int WriteNamedMember(FileSet* set, const std::string& path, int (*writer)(int fd, const char* name)) {
    char name[kPathBytes];
    FileZerp_MacPath_toCString(path.c_str(), name, sizeof name);
    return WriteMember(set, path, [&](int fd) { return writer(fd, name); });
}

}  // namespace

const char* ExportEntryMessage(int result) {
    switch (result) {
        case kExportNoSolid: return "This output mode has no solid that this build can export as 3D geometry.";
        default: return PSDExportMessage(result);
    }
}

std::string ExportFailureReason(int result) {
    // Text the host has already been given takes precedence over the stock message for the code.
    const std::string said = ReportedErrorText();
    return said.empty() ? ExportEntryMessage(result) : said;
}

int FileZerp_WriteImageFileWithGlobals(Data* data, const Parameters& settings, const std::string& path, bool* cancel,
                                       int32_t format, const ExportHooks& hooks, ExportFailure* failure,
                                       FileSet* into) {
    // Any other format returns 0 without writing anything or showing progress.
    if (format != kImageFormatPSD && format != kImageFormatJPEG) return 0;
    if (hooks.showProgress) hooks.showProgress();
    const int result = format == kImageFormatJPEG
                           ? FileZerp_ReallyWriteJPEGFileAtPath(settings, path, cancel, failure)
                           : FileZerp_ReallyWritePSDFileWithGlobals(data, settings, path, cancel, hooks, failure, into);
    // Both writers return here, so hideProgress always follows showProgress.
    if (hooks.hideProgress) hooks.hideProgress();
    // Both counters are cleared so that the next export's progress starts from zero.
    if (data) data->progressTotal = data->progressDone = 0;
    return result;
}

int FileZerp_ReallyWriteJPEGFileAtPath(const Parameters& settings, const std::string& path, bool*,
                                       ExportFailure* failure) {
    // The cancel pointer is not consulted here; a stop can only come through the set's
    // WorkStopAsked test.
    return Write(path, [&](int fd) { return ReallyWriteJPEGFile_Thingie(settings, fd, kJPEGQuality); }, failure);
}

int FileZerp_ReallyWritePSDFileWithGlobals(Data* data, const Parameters& settings, const std::string& path,
                                           bool* cancel, const ExportHooks& hooks, ExportFailure* failure,
                                           FileSet* into) {
    // This check comes before the push below, so returning early never leaves the rect and preview
    // state pushed.
    if (!data || !data->storage) return kPSDExportNoData;
    RectState saved{};
    // The saved state is restored at the end on both branches, including the no-solid case.
    PushRectAndPreviewState(&saved, data);
    PSDdoc doc;
    GrabPSDMetrics(data, settings, &doc);
    doc.modeWords = hooks.modeWords;
    InitMondoProgressParams(data, doc.layerCount);
    int result = 0;
    if (doc.exportKind == kExportFaces && doc.layerCount < 1) {
        result = kExportNoSolid;  // no net to put on pages: nothing is written
    } else {
        // The faces of a cube map go one a file beside the chosen one, as one
        // set: all six replace the old ones, or none does. The chosen file
        // itself is not the export's and stays as it is.
        const bool cube = doc.exportKind == kExportCubeMap;
        const std::vector<std::string> names = PSDExportFiles(settings, path);
        const int64_t files = int64_t(names.size());
        // Each face file then carries a single layer, and cubeFace chooses which face that layer
        // shows.
        if (cube) doc.layerCount = 1;
        FileSet set;
        // The stop test combines the caller's cancel flag, when one is given, with the global work
        // stop.
        StartFileSet(&set, path, [cancel] { return (cancel && *cancel) || WorkStopAsked(); });
        // All target names are checked before any member is written.
        CheckFileSetTargets(&set, names);
        // Faces are numbered from 1, matching names[i - 1], and the loop ends at the first member
        // that fails.
        for (int64_t i = 1; i <= files && set.result == 0; ++i) {
            if (cube) doc.cubeFace = i;
            WriteMember(&set, names[size_t(i - 1)],
                        [&](int fd) { return ReallyWritePSDFile_core_thingie(data, settings, fd, cancel, &doc); });
        }
        result = SetResult(set, failure);
        // A set joined into the caller's set is finished along with it, not here.
        if (into) {
            JoinFileSet(into, &set);
        } else {
            FinishFileSet(&set);
            result = SetResult(set, failure);
        }
    }
    PopRectAndPreviewState(&saved, data);
    return result;
}

int FileZerp_writePyr_withTags_toPath(const PyramidDescriptor* pyr, int64_t exportKind, const std::string& path,
                                      ExportFailure* failure) {
    if (!pyr || !pyr->tiles) return kPSDExportEmpty;
    // Other kinds than 8, 16 and 32-bit RGBA go through an 8-bit RGBA copy of level 0.
    std::unique_ptr<PyramidDescriptor> copy;
    const PyramidDescriptor* source = pyr;
    if (pyr->kind != kPyrColour8 && pyr->kind != kPyrColour16 && pyr->kind != kPyrColourFloat) {
        copy = std::make_unique<PyramidDescriptor>();
        InitPyramidProcs_from_another_pyr(copy.get(), pyr);
        if (TryToAllocatePyramid_2006(copy.get(), pyr->width[0], pyr->height[0], kPyrColour8, 0, 0) != 1)
            return kPSDExportNoMemory;
        // Only level 0 is converted, one pixel at a time through unitary colours, so the copy has
        // only that level's size.
        float c[4];
        for (int64_t y = 0; y < pyr->height[0]; ++y)
            for (int64_t x = 0; x < pyr->width[0]; ++x) {
                get_intcoord_unitary_color(x, y, pyr, 0, c);
                set_intcoord_unitary_color(x, y, copy.get(), 0, c);
            }
        source = copy.get();
    }
    // Debug dumps pass -1 as exportKind, and the desktop dump passes kExportBrickModel.
    const int result = Write(path, [&](int fd) { return TagAndWritePyrToPSD(source, fd, exportKind); }, failure);
    // The unique_ptr frees the descriptor itself, so its pixel data has to be freed here first.
    if (copy) DisposePyramidData(copy.get());
    return result;
}

int FileZerp_writePyr_toDesktopUsingName(const PyramidDescriptor* pyr, const std::string& name) {
    const std::string desktop = DesktopFolder();
    // The desktop folder is created first so the write does not fail because the folder is
    // missing.
    FileZerp_createDirectoryAtPath(desktop);
    return FileZerp_writePyr_withTags_toPath(pyr, kExportBrickModel, desktop + "/" + name + ".psd");
}

// Returns 0 when the file was handed to the viewer, and 1 otherwise.
int FileZerp_launchFileInBrowser_path(const std::string& path) { return openWithPreviewThisFile(path) ? 0 : 1; }

int FileZerp_writeLegoStatsFileAtPath(const std::string& path, ExportFailure* failure) {
    // This writer reads the global gData, whereas the LDRAW writer below uses the Data it is
    // passed.
    return Write(path, [](int fd) { return WriteLegoStatsFile_Thingie(gData, fd); }, failure);
}

int FileZerp_writeLDRAWFileWithGlobals_atPath(Data* data, const std::string& path, ExportFailure* failure) {
    return Write(path, [data](int fd) { return WriteLDRAWFileWithGlobals(data, fd); }, failure);
}

namespace {

// The polyhedron files of output mode `mode`.
int WriteOBJMember(FileSet* set, const std::string& path, int64_t mode) {
    char name[kPathBytes];
    FileZerp_MacPath_toCString(path.c_str(), name, sizeof name);
    // The name buffer stays alive until WriteMember returns, which is the only time the lambda
    // runs.
    return WriteMember(set, path, [&](int fd) { return WriteOBJFile_polyhedron_Thingie(fd, name, mode); });
}

int WriteSTLMember(FileSet* set, const std::string& path, int64_t mode, const ExportHooks& hooks) {
    return WriteMember(set, path, [&](int fd) { return WriteSTLFile_polyhedron_Thingie(fd, ModeName(hooks, mode)); });
}

int WriteDXFMember(FileSet* set, const std::string& path, int64_t mode, const ExportHooks& hooks) {
    return WriteMember(set, path, [&](int fd) {
        return WriteDXFFile_polyhedron_Thingie(fd, ModeName(hooks, mode), GenericWord(hooks, mode));
    });
}

int WriteMathematicaMember(FileSet* set, const std::string& path, int64_t mode, const ExportHooks& hooks) {
    return WriteMember(set, path, [&](int fd) {
        return WriteMathematicaTextFile_polyhedron_Thingie(fd, mode, ModeName(hooks, mode), GenericWord(hooks, mode));
    });
}

}  // namespace

std::vector<std::string> PSDExportFiles(const Parameters& settings, const std::string& path) {
    // Every purpose except the cube map writes only the chosen path.
    if (settings.exportPurpose != kExportCubeMap) return {path};
    PSDdoc face;
    // Metrics are taken without Data, because only the layer count and the layer names are needed.
    GrabPSDMetrics(nullptr, settings, &face);
    std::vector<std::string> names;
    for (int64_t i = 1; i <= face.layerCount; ++i) {
        face.cubeFace = i;
        char name[kPSDLayerNameBytes];
        CNameOfLayer(&face, i, name);
        // Each face file is the chosen path renumbered as i of layerCount and carrying its layer's
        // name.
        names.push_back(FileZerp_generateRenumberedFilePath(path, i, face.layerCount, nullptr, 0, name, false));
    }
    return names;
}

std::vector<std::string> OBJExportFiles(const std::string& path) {
    // The order is fixed, because the OBJ writer below takes the stl, mtl, txt, dxf and jpg paths
    // by indices 1 to 5.
    return {path,
            FileZerp_makeClonedPathWithNewExtender(".stl", path, false),
            FileZerp_makeClonedPathWithNewExtender(".mtl", path, true),
            FileZerp_makeClonedPathWithNewExtender(".txt", path, false),
            FileZerp_makeClonedPathWithNewExtender(".dxf", path, false),
            FileZerp_makeClonedPathWithNewExtender(".jpg", path, true)};
}

int FileZerp_writeOBJFile_polyhedronAtPath(const std::string& path, int64_t mode, ExportFailure* failure) {
    return WriteAlone(path, failure, [&](FileSet* set) { WriteOBJMember(set, path, mode); });
}

int FileZerp_writeMTLFileAtPath(const std::string& path, ExportFailure* failure) {
    return WriteAlone(path, failure, [&](FileSet* set) { WriteNamedMember(set, path, WriteMTLFile_Thingie); });
}

int FileZerp_writeSTLFile_polyhedronAtPath(const std::string& path, int64_t mode, const ExportHooks& hooks,
                                           ExportFailure* failure) {
    return WriteAlone(path, failure, [&](FileSet* set) { WriteSTLMember(set, path, mode, hooks); });
}

int FileZerp_writeDXFFile_polyhedronAtPath(const std::string& path, int64_t mode, const ExportHooks& hooks,
                                           ExportFailure* failure) {
    return WriteAlone(path, failure, [&](FileSet* set) { WriteDXFMember(set, path, mode, hooks); });
}

int FileZerp_writeMathematicaTextFile_polyhedronAtPath(const std::string& path, int64_t mode,
                                                       const ExportHooks& hooks, ExportFailure* failure) {
    return WriteAlone(path, failure, [&](FileSet* set) { WriteMathematicaMember(set, path, mode, hooks); });
}

int FileZerp_WriteOBJFileAndItsHandmaidensAtPath(const Parameters& settings, const std::string& path,
                                                 const ExportHooks& hooks, ExportFailure* failure, FileSet* into) {
    if (!gData) return kPSDExportNoData;
    // The solid without glue tabs, in its one-fragment version where it has one.
    Parameters solid = settings;
    // Only this copy changes; the caller's settings stay as they were, and the texture render
    // below also uses the copy.
    solid.tabs = 0.0f;
    solid.outputMode = int32_t(MonofragVersion_of_projection(settings.outputMode));
    solid.exportPurpose = kExportGeometry;
    const int64_t mode = solid.outputMode;

    const std::vector<std::string> files = OBJExportFiles(path);
    const std::string &stl = files[1], &material = files[2], &text = files[3], &dxf = files[4], &texture = files[5];

    // Nothing is written for a mode without a solid to export.
    if (!BuildSolidForExport(mode)) return kExportNoSolid;
    // The six files are one set: they replace the old ones together, or
    // none does. A set handed in takes them among its own members.
    FileSet own;
    FileSet* set = &own;
    // Starting the set comes after the solid check, so a mode without a solid touches no file at
    // all.
    StartFileSet(set, path, WorkStopAsked);
    // All six targets are checked before the first one is written.
    CheckFileSetTargets(set, files);
    // The geometry first, from the solid just built; the texture's render
    // comes last, since a render lets its solid go when it ends and the
    // writers after it would build the solid again.
    gData->progressTotal = gData->progressDone = 0;
    WriteOBJMember(set, path, mode);
    WriteSTLMember(set, stl, mode, hooks);
    WriteNamedMember(set, material, WriteMTLFile_Thingie);
    WriteMathematicaMember(set, text, mode, hooks);
    WriteDXFMember(set, dxf, mode, hooks);
    // The texture render is skipped once a member has failed or a stop has been asked for, since
    // the set cannot stand anyway.
    if (set->result == 0 && !set->cancelled) {
        gData->progressTotal = gData->progressDone = 0;
        if (hooks.showProgress) hooks.showProgress();
        WriteMember(set, texture, [&](int fd) { return ReallyWriteJPEGFile_Thingie(solid, fd, kJPEGQuality); });
        if (hooks.hideProgress) hooks.hideProgress();
        gData->progressTotal = gData->progressDone = 0;
    }
    const int result = SetResult(*set, failure);
    // A set handed in takes over these members and finishes them later; otherwise the set is
    // finished here before its result is read again.
    if (into) JoinFileSet(into, set);
    else FinishFileSet(set);
    return into ? result : SetResult(*set, failure);
}

int FileZerp_writeEquiPolyMapFileAtPath(const std::string& path, const ExportHooks& hooks, ExportFailure* failure) {
    if (!gParams) return kPSDExportNoData;
    // The purpose is set on the global parameters and stays set after the write returns.
    gParams->exportPurpose = kExportEquirectangularMap;
    bool cancel = false;
    return FileZerp_WriteImageFileWithGlobals(gData, *gParams, path, &cancel, kImageFormatPSD, hooks, failure);
}

std::string FileZerp_tempPath() {
    const char* folder = std::getenv("TMPDIR");
    // Falls back to /tmp when TMPDIR is unset or empty. The loop below trims trailing slashes but
    // keeps a lone "/", so "/var/tmp//" gives "/var/tmp".
    std::string path = folder && *folder ? folder : "/tmp";
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string FileZerp_dated_exportation_filename_using_extender(const char* extension) {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char name[64];
    // The name is the local time down to the second, so two exports made within the same second
    // get the same path.
    std::snprintf(name, sizeof name, "%04d-%02d-%02d at %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    std::string path = FileZerp_tempPath();
    // When the temporary folder is the root, the slash is already there, which avoids a "//".
    if (path != "/") path += '/';
    path += name;
    if (extension && *extension) {
        // Both "psd" and ".psd" give a name ending in ".psd".
        if (*extension != '.') path += '.';
        path += extension;
    }
    return path;
}

void PhotoEditorBridge::exportImageFile(const std::string&) {}

int FileZerp_writeImageFileAndSendtoPhotosApp(const ExportHooks& hooks, std::string* written,
                                              ExportFailure* failure) {
    if (!gParams) return kPSDExportNoData;
    gParams->exportPurpose = kExportResult;
    const std::string path = FileZerp_dated_exportation_filename_using_extender("psd");
    bool cancel = false;
    const int result =
        FileZerp_WriteImageFileWithGlobals(gData, *gParams, path, &cancel, kImageFormatPSD, hooks, failure);
    // The path is reported even when the write failed or was cancelled.
    if (written) *written = path;
    // Only a complete, uncancelled write is handed on to the bridge.
    if (!cancel && result == 0) PhotoEditorBridge::exportImageFile(path);
    return result;
}
