#include "shell/galleries.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

#include "files/export_entry.h"
#include "files/file_layer.h"
#include "files/file_set.h"
#include "files/html_page.h"
#include "files/iptc.h"
#include "files/psd_doc.h"
#include "files/psd_export.h"
#include "host_access/FilterBigDocument.h"
#include "host_access/host_result.h"
#include "host_access/host_utilities.h"
#include "host_access/reporter.h"
#include "host_access/work_stop.h"
#include "polyhedra/polyhedron_params.h"
#include "pyramid/pixels.h"
#include "pyramid/pyramid.h"
#include "records/data.h"
#include "records/glue_modes.h"
#include "records/output_modes.h"
#include "records/parameters.h"
#include "records/plugin_globals.h"
#include "records/work_area.h"
#include "shell/mode_catalogue.h"
#include "shell/preview_pyramid.h"
#include "shell/renderable.h"
#include "shell/settings_file.h"
#include "shell/settings_files.h"

namespace {

constexpr int kThumbnailSide = 400;
constexpr int kSolidSide = 140;
constexpr int kPresetSide = 88;
constexpr int kNetPixels = 300;
constexpr char kSolidsFolderName[] = "solids";
constexpr long kThumbnailQuality = 50;

struct Cell {
    std::string caption;
    int64_t index = 0;  // the mode or the dot
    std::string file;   // the stem of its files, unique on the page
    std::string words;  // the item as a left-out line names it
};

// Gives every cell the stem of its files: its caption cleaned, and for a
// caption an earlier cell has (two modes share some names) the code after it.
void NameCellFiles(std::vector<Cell>* cells) {
    std::set<std::string> taken;
    for (Cell& cell : *cells) {
        cell.file = CleanedImageName(cell.caption + ".x");
        if (!taken.insert(cell.file).second) {
            cell.file = CleanedImageName(cell.caption + " " + std::to_string(cell.index) + ".x");
            taken.insert(cell.file);
        }
    }
}

// What a cell shows: output mode `mode` on the settings in plain glue.
Parameters ModeCellSettings(const Parameters& settings, int64_t mode) {
    Parameters cell = settings;
    cell.glueMode = kGlueNormal;
    cell.outputMode = int32_t(mode);
    return cell;
}

}  // namespace

struct GalleryRun {
    Data* data = nullptr;
    // The page, its pictures and its solids' files are one set: they stand
    // together or, at the first write the system refuses, none does, and
    // the picture folder goes again when the gallery made it.
    FileSet set;
    Parameters settings{};        // as they were: each cell works on its own copy
    std::set<std::string> taken;  // the preset thumbnails' names given so far
    GalleryLeftOut leftOut;       // the items that could not be drawn
};

namespace {

// A thumbnail of a cell: written (its size in rect, 0, 0, height, width),
// left out (why it could not be made) or not tried.
struct Thumbnail {
    bool written = false;
    int16_t rect[4] = {0, 0, 0, 0};
    std::string leftOut;
};

// Writes the thumbnail of `settings` (null: they could not be had, for the
// reason `unread`) into the page's image folder; one that cannot be made is
// left out, and a failed write fails the gallery's set.
Thumbnail WriteThumbnail(FileSet* set, const HTMLStatus& page, const Cell& cell, const Parameters* settings,
                         const char* unread, int side = kThumbnailSide) {
    Thumbnail thumbnail;
    thumbnail.rect[3] = int16_t(side);
    // A thumbnail whose render fails fails its own cell: the run's result
    // stays as it was, so the other cells still render.
    const int16_t runResult = HostResult(), runDiagnostic = diagnosticResult;
    int painted = 0;
    const auto paint = [&](int fd) {
        if (!settings) {
            close(fd);
            return painted = kPSDExportNoData;
        }
        return painted = paint_one_output_or_memdot_gallery_image_Thingie(*settings, gData, fd, thumbnail.rect,
                                                                            kThumbnailQuality);
    };
    // A thumbnail that could not be made says why, as its render said.
    const auto why = [&]() -> std::string {
        if (!settings) return unread;
        const std::string said = HostResult() != runResult ? ReportedErrorText() : std::string();
        if (!said.empty()) return said;
        return painted != kPSDExportWriteFailed ? PSDExportMessage(painted) : "";
    };
    const int result = WriteFileSetMember(set, page.imageFolder + "/" + cell.file + ".jpg", "the thumbnail", paint,
                                          why, true, &thumbnail.leftOut);
    if (HostResult() != runResult) SetHostResult(runResult, runDiagnostic);
    thumbnail.written = result == 0;
    return thumbnail;
}

// Keeps an item the gallery could not draw, with why.
void LeaveOut(GalleryRun* run, const std::string& item, const std::string& reason) {
    if (run) run->leftOut.push_back({item, reason});
}

// The cell of an item: its thumbnail; the caption alone for an item not
// drawn (a mode this build does not render); the caption and the reason in
// the picture's place for one left out, which the run keeps.
void EmitCell(GalleryRun* run, HTMLStatus* page, const std::string& caption, const std::string& item,
              const Thumbnail& thumbnail, const std::string& image) {
    if (!thumbnail.leftOut.empty()) {
        StartLeftOutCell(caption.c_str(), thumbnail.leftOut, page);
        LeaveOut(run, item, thumbnail.leftOut);
    } else if (thumbnail.written) {
        StartCell((image + ".jpg").c_str(), caption.c_str(), page, thumbnail.rect[3], thumbnail.rect[2], ".jpg",
                  nullptr);
    } else {
        StartCell(nullptr, caption.c_str(), page, 0, 0, nullptr, nullptr);
    }
}

// A cell of the output-mode or memory-dot page.
void ThumbnailCell(GalleryRun* run, HTMLStatus* page, const Cell& cell, const Parameters* settings,
                   const char* unread, bool renderable) {
    const Thumbnail thumbnail =
        renderable ? WriteThumbnail(&run->set, *page, cell, settings, unread) : Thumbnail{};
    EmitCell(run, page, cell.caption, cell.words, thumbnail, cell.file);
    ConcludeCell(page);
}

// A cell of the polyhedra page: the solid's net on the picture as its
// thumbnail, and the solid's OBJ with its companions in the subfolder
// "solids" of the image folder (their texture would otherwise take the
// thumbnail's name). A solid whose thumbnail or files cannot be made is
// left out, with the reasons of both.
void SolidCell(GalleryRun* run, HTMLStatus* page, const Cell& cell) {
    FileSet* set = &run->set;
    const bool renderable = OutputModeIsRenderable(cell.index);
    const Parameters solid = ModeCellSettings(run->settings, cell.index);
    Thumbnail thumbnail = renderable ? WriteThumbnail(set, *page, cell, &solid, nullptr, kSolidSide) : Thumbnail{};
    if (renderable && set->result == 0 && !set->cancelled) {
        Parameters exported = run->settings;
        exported.outputMode = int32_t(cell.index);
        const std::string solids = page->imageFolder + "/" + kSolidsFolderName;
        if (FileZerp_pathisDirectory(solids) || MakeFileSetFolder(set, solids)) {
            // The solid's six files join the gallery's set when all are written.
            ExportFailure failed;
            const int r = FileZerp_WriteOBJFileAndItsHandmaidensAtPath(exported, solids + "/" + cell.file + ".obj",
                                                                       CatalogueExportHooks(), &failed, set);
            // One the system refused, or a stop, ends the gallery instead.
            if (r != 0 && r != kExportNoSolid && set->result == 0 && !set->cancelled) {
                const std::string why = "its OBJ files could not be made: " +
                                        (failed.reason.empty() ? ExportFailureReason(r) : failed.reason);
                thumbnail.leftOut = thumbnail.leftOut.empty() ? why : thumbnail.leftOut + "; " + why;
            }
        }
    }
    EmitCell(run, page, cell.caption, cell.words, thumbnail, cell.file);
    ConcludeCell(page);
}

std::vector<std::string> SortedEntries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Keeps the preview image for the end of a gallery, whose cells may paint
// into it; a presets page without a preview image gets one, let go at its
// end.
struct KeptPreview {
    Data* data = nullptr;
    PyramidDescriptor saved{};
    bool had = false, made = false;
};

void KeepPreview(KeptPreview* kept, Data* data, bool makeOne) {
    kept->data = data;
    PyramidDescriptor* preview = &data->previewPyramid;
    if (makeOne && !preview->tiles) {
        InitPyramidProcs(preview, GetBufferProcs());
        kept->made = TryToAllocatePyramid_2006(preview, kPreviewPyramidSide, kPreviewPyramidSide, kPyrColour8, 0, 0) == 1;
    }
    kept->had = preview->tiles != nullptr && !kept->made;
    if (kept->had) {
        InitPyramidProcs_from_another_pyr(&kept->saved, preview);
        if (TryToAllocatePyramid_2006(&kept->saved, preview->width[0], preview->height[0], preview->kind, 0, 0) == 1)
            CopyPyrAToB(preview, &kept->saved);
    }
}

void GiveBackPreview(KeptPreview* kept) {
    if (kept->had) {
        if (kept->saved.tiles) CopyPyrAToB(&kept->saved, &kept->data->previewPyramid);
        DisposePyramidData(&kept->saved);
    }
    if (kept->made) DisposePyramidData(&kept->data->previewPyramid);
}

}  // namespace

const char* GalleryPageName(GalleryKind kind) {
    switch (kind) {
        case kGalleryPresets: return "presets.html";
        case kGalleryMemoryDots: return "memory dots.html";
        case kGalleryPolyhedra: return "polyhedra.html";
        default: return "output modes.html";
    }
}

namespace {

bool Going(const GalleryRun& run) { return run.set.result == 0 && !run.set.cancelled && !WorkStopAsked(); }

// Writes the page as the last member of the gallery's set and places the
// set: 0, with the items left out in *leftOut, or the failure, said in
// *failure (nothing of the gallery stands then).
int FinishGallery(GalleryRun* run, HTMLStatus* page, const std::string& pagePath, ExportFailure* failure,
                  GalleryLeftOut* leftOut) {
    FileSet& set = run->set;
    WriteFileSetMember(&set, pagePath, "the gallery", [&](int fd) {
        page->fd = fd;
        return FinishAndCloseWebPage(page);
    });
    FinishFileSet(&set);
    if (set.result == 0 && !set.cancelled) {
        if (leftOut) *leftOut = run->leftOut;
        return 0;
    }
    if (failure) {
        failure->file = set.failedFile;
        failure->reason = set.cancelled ? "the gallery was cancelled" : set.reason;
        failure->writeFailed = set.writeFailed;
    }
    return set.cancelled ? int(kPSDExportCancelled) : set.writeFailed ? int(kPSDExportWriteFailed) : set.result;
}

// The stem of a preset's thumbnail: its name cleaned, cut to a length a
// file name can hold, and numbered when an earlier cell has it (é and è
// both clean to "_").
std::string PresetImageStem(const std::string& name, std::set<std::string>* taken) {
    const std::string cleaned = CleanedImageName(name).substr(0, kPresetImageStemBytes);
    std::string image = cleaned;
    if (taken)
        for (int n = 2; !taken->insert(image).second; ++n) image = cleaned + " " + std::to_string(n);
    return image;
}

// A preset's cell, its thumbnail the preview image; a settings file that
// could not be read (unread: why) is left out.
void EmitPresetCell(const std::string& file, HTMLStatus* page, GalleryRun* run, const char* unread = nullptr) {
    Data* data = run ? run->data : gData;
    const std::string name = file.substr(file.rfind('/') + 1);
    const std::string image = PresetImageStem(name, run ? &run->taken : nullptr);
    page->cellFlag = 0;
    PyramidDescriptor* preview = data ? &data->previewPyramid : nullptr;
    Thumbnail thumbnail;
    if (unread) thumbnail.leftOut = unread;
    if (!unread && preview && preview->tiles) {
        const std::string target = page->imageFolder + "/" + image + ".jpg";
        const auto write = [&](int out) {
            return TagAndWritePyr(preview, out, kExportGalleryImage, true, kThumbnailQuality);
        };
        thumbnail.written = (run ? WriteFileSetMember(&run->set, target, "the thumbnail", write, nullptr, true,
                                                      &thumbnail.leftOut)
                                 : FileZerp_WriteFileAtPath(target, "the thumbnail", write)) == 0;
        thumbnail.rect[2] = thumbnail.rect[3] = kPresetSide;
    }
    EmitCell(run, page, name, "the settings file " + name, thumbnail, image);
    // The row of names under the pictures stays out of a presets page.
    StashName(" ", page);
    StashName(" ", page);
    page->nameRowFlag = 0;
    ConcludeCell(page);
}

}  // namespace

int HTMLCocoa_IterateAndWrite_output_or_memdot_gallery_web_page_at_path_mode_option(const std::string& pagePath,
                                                                                   int64_t mode, int64_t,
                                                                                   int64_t firstMode,
                                                                                   int64_t lastMode,
                                                                                   ExportFailure* failure,
                                                                                   GalleryLeftOut* leftOut) {
    if (!gParams || !gData) return kFileFailed;
    if (mode != kGalleryOutputModes && mode != kGalleryMemoryDots && mode != kGalleryPolyhedra) return kFileFailed;
    GalleryRun run;
    run.data = gData;
    StartFileSet(&run.set, pagePath, WorkStopAsked);
    HTMLStatus page;
    int16_t error = 0;
    HTMLCocoa_OpenAndStartWebPageWithPath_extra_path_page_mode_kPageColumns_error(
        pagePath, "", &page, mode, mode == kGalleryMemoryDots ? 4 : 3, &error, &run.set);
    if (mode == kGalleryPolyhedra) page.captionFontSize = 2;
    // Each cell works on its own copy of the settings; the preview comes
    // back as it was, whatever the cells painted into it.
    run.settings = *gParams;
    const Parameters& settings = run.settings;
    KeptPreview kept;
    KeepPreview(&kept, gData, false);

    std::vector<Cell> cells;
    firstMode = std::max<int64_t>(firstMode, 1);
    if (error == 0 && (mode == kGalleryOutputModes || mode == kGalleryPolyhedra)) {
        for (int64_t m : ChoosableOutputModes())
            if (m >= firstMode && m <= lastMode && (mode == kGalleryOutputModes || IsExportablePolyhedron(m)))
                cells.push_back({OutputModeCaption(m), m, {}, OutputModeInWords(m)});
    } else if (error == 0) {
        for (int64_t dot = 0; dot < 25; ++dot)
            if (FileZerp_fileExistsAtPath(FileZerp_Get2019MemoryDotsFilePathForIndex(dot)))
                cells.push_back({"dot " + std::to_string(dot + 1), dot, {}, "memory dot " + std::to_string(dot + 1)});
    }
    NameCellFiles(&cells);
    const int64_t total = int64_t(cells.size());
    int64_t done = 0;
    for (size_t i = 0; i < cells.size() && Going(run); ++i) {
        const Cell& cell = cells[i];
        const ProgressStep outer = EnterProgressStep(gData, done, total);
        UpdateProgress_qev(0, int32_t(done++), int32_t(total));
        if (mode == kGalleryPolyhedra) {
            SolidCell(&run, &page, cell);
        } else if (mode == kGalleryMemoryDots) {
            Parameters dot = settings;
            std::string why;
            const bool read = FileZerp_readMemoryDotInto(cell.index, &dot, &why) == 0;
            if (why.empty()) why = "the memory dot's settings could not be read";
            ThumbnailCell(&run, &page, cell, read ? &dot : nullptr, why.c_str(), true);
        } else {
            const Parameters one = ModeCellSettings(settings, cell.index);
            ThumbnailCell(&run, &page, cell, &one, nullptr, OutputModeRendersWith(settings, cell.index));
        }
        LeaveProgressStep(gData, outer);
    }
    const int result = FinishGallery(&run, &page, pagePath, failure, leftOut);
    GiveBackPreview(&kept);
    return result;
}

int HTMLCocoa_iterateAndWriteAny_presets_web_pageWithGlobals_path_extra_path_mode(Data* data,
                                                                                  const std::string& pagePath,
                                                                                  const std::string& folder,
                                                                                  int64_t kind,
                                                                                  ExportFailure* failure,
                                                                                  GalleryLeftOut* leftOut) {
    if (!gParams || !data) return kFileFailed;
    if (folder.empty()) return 0;
    GalleryRun run;
    run.data = data;
    StartFileSet(&run.set, pagePath, WorkStopAsked);
    HTMLStatus page;
    int16_t error = 0;
    HTMLCocoa_OpenAndStartWebPageWithPath_extra_path_page_mode_kPageColumns_error(pagePath, folder, &page, kind, 5,
                                                                                  &error, &run.set);
    run.settings = *gParams;
    // Each preset paints its preview into the preview image: it comes back
    // as it was (or, without one yet, one is made for the page).
    KeptPreview kept;
    KeepPreview(&kept, data, true);
    const std::vector<std::string> entries = error == 0 ? SortedEntries(folder) : std::vector<std::string>();
    const int64_t total = std::count_if(entries.begin(), entries.end(),
                                        [](const std::string& name) { return FileZerp_file_hasExtension(name, "q2q"); });
    int64_t done = 0;
    for (size_t i = 0; i < entries.size() && Going(run); ++i) {
        if (FileZerp_file_hasExtension(entries[i], "q2q")) UpdateProgress_qev(0, int32_t(done++), int32_t(total));
        HTMLCocoa_iterationHeartWithPresetFile_andPage(folder + "/" + entries[i], &page, &run);
    }
    const int result = FinishGallery(&run, &page, pagePath, failure, leftOut);
    GiveBackPreview(&kept);
    return result;
}

bool HTMLCocoa_iterationHeartWithPresetFile_andPage(const std::string& file, HTMLStatus* page, GalleryRun* run) {
    if (!page || page->kind != kPagePresets || !FileZerp_file_hasExtension(file, "q2q")) return false;
    Data* data = run ? run->data : gData;
    if (!data || !gParams) return false;
    int16_t error = 0;
    const int fd = FileZerp_OpenAFilePath(file, 0, 0, &error);
    uint8_t found = 0;
    Build_blank_preview(data);  // what a file without a preview shows
    Parameters settings = run ? run->settings : *gParams;
    const bool read = fd >= 0 && ReadSettingsFileInto(data, fd, &settings, 1, &found) == 0;
    // A preset that cannot be read is left out, with why; on its own the
    // user is told here.
    const std::string unread =
        read ? std::string() : fd < 0 ? "the settings file could not be opened" : LastSettingsFileError();
    if (!read && !run) std::fprintf(stderr, "Vornesk 2: %s: %s\n", file.c_str(), unread.c_str());
    EmitPresetCell(file, page, run, read ? nullptr : unread.c_str());
    return true;
}

void HTMLCocoa_emit_Generic_web_page_itemWithPresetFile_andPage(const std::string& file, HTMLStatus* page,
                                                                GalleryRun* run) {
    if (page) EmitPresetCell(file, page, run);
}

std::string GalleryLeftOutLine(const GalleryItemLeftOut& left) { return "left out " + left.item + ": " + left.reason; }

int WriteGallery(GalleryKind kind, const std::string& pagePath, const std::string& folder, int64_t firstMode,
                 int64_t lastMode, ExportFailure* failure, GalleryLeftOut* leftOut) {
    if (kind == kGalleryPresets)
        return HTMLCocoa_iterateAndWriteAny_presets_web_pageWithGlobals_path_extra_path_mode(
            gData, pagePath, folder, kPagePresets, failure, leftOut);
    return HTMLCocoa_IterateAndWrite_output_or_memdot_gallery_web_page_at_path_mode_option(
        pagePath, kind, 0, firstMode, lastMode, failure, leftOut);
}

int HTMLCocoa_write_polyhedron_psd_image_folder_path(int64_t mode, const std::string& folder,
                                                     ExportFailure* failure) {
    if (!gParams || !gData || !gData->storage) return kFileFailed;
    if (!IsExportablePolyhedron(mode) || !OutputModeIsRenderable(mode)) return kExportNoSolid;
    Parameters net = *gParams;
    net.outputMode = int32_t(mode);
    net.exportPurpose = kExportFaces;
    net.export_pixels = kNetPixels;
    // The pieces are counted first, for the file's name.
    PSDdoc doc;
    GrabPSDMetrics(gData, net, &doc);
    // An exportable solid whose net cannot be built and laid out on its
    // pages (the memory for it refused) is a net that cannot be drawn.
    if (doc.layerCount <= 0) {
        if (failure) *failure = ExportFailure{folder, "its net could not be built and laid out on pages", false};
        return kPSDExportEmpty;
    }
    const std::string name = CleanedImageName(OutputModeCaption(mode).substr(0, 255) + ".x") + ", " +
                             std::to_string(doc.layerCount) + ".psd";
    FileSet set;
    StartFileSet(&set, folder + "/" + name, WorkStopAsked);
    bool cancel = false;
    // A solid whose net fails to render is answered as such; the run's
    // result stays as it was, for the nets after it.
    const int16_t runResult = HostResult(), runDiagnostic = diagnosticResult;
    ExportFailure failed;
    const int r = FileZerp_WriteImageFileWithGlobals(gData, net, folder + "/" + name, &cancel, kImageFormatPSD,
                                                     CatalogueExportHooks(), &failed, &set);
    if (HostResult() != runResult) SetHostResult(runResult, runDiagnostic);
    FinishFileSet(&set);
    // The export kind and size are left as the nets' pages, as the dialog's
    // faces export leaves them.
    gParams->exportPurpose = kExportFaces;
    gParams->export_pixels = kNetPixels;
    if (set.cancelled) {
        if (failure) *failure = ExportFailure{set.failedFile, "the export was cancelled", false};
        return kPSDExportCancelled;
    }
    if (set.result != 0) {
        if (failure) *failure = ExportFailure{set.failedFile, set.reason, set.writeFailed};
        return set.writeFailed ? int(kPSDExportWriteFailed) : set.result;
    }
    if (r != 0 && failure) *failure = failed;
    return r;
}

int WriteAllExportablePolyhedra(const std::string& folder, int64_t firstMode, int64_t lastMode,
                                ExportFailure* failure, GalleryLeftOut* leftOut) {
    if (!gParams || !gData || !gData->storage) return kFileFailed;
    if (!FileZerp_createDirectoryAtPath(folder)) return kFileFailed;
    firstMode = std::max<int64_t>(firstMode, 1);
    lastMode = std::min(lastMode, kGalleryLastMode);
    // Each net is a set of its own, placed as soon as it is whole: a stop
    // or a write the system refuses leaves the net under way as it was, and
    // the nets placed before it stay (hours of nets are not thrown away,
    // nor held as temporaries until the last).
    int result = 0;
    for (int64_t m : ChoosableOutputModes()) {
        if (m < firstMode || m > lastMode) continue;
        if (WorkStopAsked()) {
            result = kPSDExportCancelled;
            if (failure) *failure = ExportFailure{"", "the export was cancelled", false};
            break;
        }
        UpdateProgress_qev(0, int32_t(m - firstMode), int32_t(lastMode - firstMode + 1));
        if (m == kModeGeodesicFirst + 16 || m == kModeGeodesicFirst + 17 || !IsExportablePolyhedron(m) ||
            !OutputModeIsRenderable(m))
            continue;
        // A solid whose net fails to render is left out, with why; a net
        // the system refused to write is the answer; the next solids are
        // still written.
        const ProgressStep outer = EnterProgressStep(gData, m - firstMode, lastMode - firstMode + 1);
        ExportFailure failed;
        const int r = HTMLCocoa_write_polyhedron_psd_image_folder_path(m, folder, &failed);
        LeaveProgressStep(gData, outer);
        if (r == kExportNoSolid || r == 0) continue;
        if (r == kPSDExportCancelled) {
            result = r;
            if (failure) *failure = failed;
            break;
        }
        if (!failed.writeFailed) {
            if (leftOut) leftOut->push_back({OutputModeInWords(m), failed.reason.empty() ? ExportFailureReason(r)
                                                                                        : failed.reason});
            continue;
        }
        if (result == 0) {
            result = r;
            if (failure) *failure = failed;
        }
    }
    // The export kind and size are left as the nets' pages, as the dialog's
    // faces export leaves them.
    gParams->exportPurpose = kExportFaces;
    gParams->export_pixels = kNetPixels;
    return result;
}

int HTMLCocoa_IterateAndWrite_all_exportable_polyhedra_at_folder_path_option(const std::string& folder, int64_t,
                                                                            int64_t firstMode, int64_t lastMode,
                                                                            ExportFailure* failure,
                                                                            GalleryLeftOut* leftOut) {
    return WriteAllExportablePolyhedra(folder + "/exportable polyhedra", firstMode, lastMode, failure, leftOut);
}

bool HTMLCocoa_IterateAndWrite_giant_gallery_at_folder_path_usingTemplate_option(const std::string& folder,
                                                                                const std::string& templatePath,
                                                                                int64_t option) {
    const std::string images = folder + "/bigimages";
    if (!FileZerp_createDirectoryAtPath(images)) return false;
    for (int64_t mode = 1; mode <= kGalleryLastMode; ++mode)
        HTMLCocoa_createGiantGalleryPageForMode_inFolder_andImageFolder_usingTemplate_option(mode, folder, images,
                                                                                            templatePath, option);
    return true;
}

void HTMLCocoa_createGiantGalleryPageForMode_inFolder_andImageFolder_usingTemplate_option(int64_t,
                                                                                        const std::string&,
                                                                                        const std::string&,
                                                                                        const std::string&, int64_t) {
    // The large gallery's pages are not made: its folders are all it leaves.
}
