// The HTML galleries: every output mode on the current picture, the memory
// dots, the presets of a folder and the nets of the solids, each a page
// beside a folder "web_images" of JPEG thumbnails.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/mode_catalogue.h"

struct Data;
struct ExportFailure;
struct HTMLStatus;
struct TIPTCThing;

enum GalleryKind : int64_t {
    kGalleryPresets = 0,
    kGalleryOutputModes = 2,
    kGalleryMemoryDots = 3,
    kGalleryPolyhedra = 4,
};

// The highest output mode the galleries may show: every mode the dialog's
// menu offers (the modes a user may choose, shell/mode_catalogue.h).
inline constexpr int64_t kGalleryLastMode = kLastOutputMode;

// The page's file name in the gallery's folder ("output modes.html"...).
const char* GalleryPageName(GalleryKind kind);

// An item a gallery could not draw (a thumbnail whose render failed, a
// settings file that cannot be read, a solid's files or net that cannot be
// made) and why. The gallery writes every other item and, on its page, the
// reason in this one's place; its caller says each one: the command line
// a line each, the dialog one message at the end.
struct GalleryItemLeftOut {
    std::string item;    // "output mode 467 (Goldberg II ico (8,8))", "memory dot 2", "the settings file a.q2q"
    std::string reason;
};
using GalleryLeftOut = std::vector<GalleryItemLeftOut>;

// One item left out in words: "left out output mode 467 (…): REASON".
std::string GalleryLeftOutLine(const GalleryItemLeftOut& left);

// Writes the gallery of kind as page path (the presets page through
// HTMLCocoa_iterateAndWriteAny_presets_web_pageWithGlobals_path_extra_path_mode,
// the others through
// HTMLCocoa_IterateAndWrite_output_or_memdot_gallery_web_page_at_path_mode_option), its pictures into "web_images"
// beside it (the presets page shows the settings files of folder; the
// polyhedra page one cell per exportable solid, whose net thumbnail goes
// into "web_images" and its OBJ files into "web_images/solids"). The output
// modes are those the dialog's menu offers; those outside
// firstMode..lastMode are left out. Each cell renders its own copy of the
// settings, which stay as they are; the preview is as before afterwards.
// Progress goes to the host as a render's does.
//
// The page and everything it shows are written as one set (files/file_set.h):
// an item that cannot be drawn is left out (in *leftOut, its cell the
// caption with the reason), but the first write the system refuses, or a
// stop, ends the gallery, and nothing of it stays (a "web_images" it made
// goes too). 0 (with items left out or none), or the failure
// (kPSDExportWriteFailed for a refused write, with the file and the reason
// in *failure).
int WriteGallery(GalleryKind kind, const std::string& pagePath, const std::string& folder, int64_t firstMode = 1,
                 int64_t lastMode = kGalleryLastMode, ExportFailure* failure = nullptr,
                 GalleryLeftOut* leftOut = nullptr);

// The net of every exportable solid of the output modes firstMode..lastMode
// (193 and 194 excepted) as a PSD of one 300-pixel page per piece, in
// folder (made when missing), named by the mode, a comma,
// a space and the number of pieces (an older file of that name is
// replaced). Each net is a set of its own (files/file_set.h), placed once it
// is whole: a stop leaves the net under way as it was and keeps those placed
// before it; a net that cannot be rendered is left out (in *leftOut) and a
// net the system refuses to write is reported, and the next ones are still
// written. The settings are left as they were but the export kind (2) and
// the export size (300). 0 (with nets left out or none), or the first
// failed write or the stop (with the file and the reason in *failure).
int WriteAllExportablePolyhedra(const std::string& folder, int64_t firstMode = 1,
                                int64_t lastMode = kGalleryLastMode, ExportFailure* failure = nullptr,
                                GalleryLeftOut* leftOut = nullptr);

// ---- the galleries one by one ----

// The page of every output mode the dialog's menu offers (mode
// kGalleryOutputModes, 3 columns), of the memory dots that hold settings
// (kGalleryMemoryDots, 4 columns, "dot 1" to "dot 25") or of the exportable
// solids (kGalleryPolyhedra, 3 columns, smaller captions) at pagePath, as
// WriteGallery writes them; the option is not read. Modes outside
// firstMode..lastMode are left out. 0, or the failure as WriteGallery's
// (kFileFailed for another mode, with nothing written).
int HTMLCocoa_IterateAndWrite_output_or_memdot_gallery_web_page_at_path_mode_option(
    const std::string& pagePath, int64_t mode, int64_t option, int64_t firstMode = 1,
    int64_t lastMode = kGalleryLastMode, ExportFailure* failure = nullptr, GalleryLeftOut* leftOut = nullptr);

// What a gallery carries from its page's opening to its end (its set of
// files, the settings as they were, the image names given so far).
struct GalleryRun;

// The page of kind (kPagePresets for the presets page) showing the
// settings files of folder at pagePath, 5 columns: every entry of the
// folder, in the order of their names, goes through
// HTMLCocoa_iterationHeartWithPresetFile_andPage, and each settings file's
// thumbnail is its preview (data's preview image). With no folder nothing
// is written and the answer is 0. The settings and the preview are as they
// were afterwards. 0, or the failure as WriteGallery's; a settings file
// that cannot be read is left out as WriteGallery's items are.
int HTMLCocoa_iterateAndWriteAny_presets_web_pageWithGlobals_path_extra_path_mode(Data* data,
                                                                                  const std::string& pagePath,
                                                                                  const std::string& folder,
                                                                                  int64_t kind,
                                                                                  ExportFailure* failure = nullptr,
                                                                                  GalleryLeftOut* leftOut = nullptr);

// One entry of a presets page: only on a page of kind kPagePresets and for
// a file whose extension is q2q in any case, the preview image is painted
// with the grey ramp (what a file that holds no preview shows), the file is
// read with its preview into a copy of the settings (the settings stay as
// they are) and its cell added
// (HTMLCocoa_emit_Generic_web_page_itemWithPresetFile_andPage); a file that
// cannot be read is left out: its cell is the caption with the reason, and
// the run keeps it among those left out (without a run the standard error
// says why). run is the gallery's (its set, its settings, the names
// given); without one the thumbnail is written on its own. True when a cell
// was added.
bool HTMLCocoa_iterationHeartWithPresetFile_andPage(const std::string& file, HTMLStatus* page,
                                                    GalleryRun* run = nullptr);

// A preset's cell: the file's name as its caption (cut at its last "."),
// and the preview image as its 88 x 88 thumbnail, a JPEG named by the name
// cleaned (CleanedImageName, at most kPresetImageStemBytes bytes, a number
// after it when an earlier cell has it) in the page's image folder. A
// thumbnail that cannot be written leaves the caption without a picture.
void HTMLCocoa_emit_Generic_web_page_itemWithPresetFile_andPage(const std::string& file, HTMLStatus* page,
                                                                GalleryRun* run = nullptr);

// The longest stem of a preset's thumbnail: room for a number and ".jpg"
// within the 255 bytes of a file name.
inline constexpr size_t kPresetImageStemBytes = 240;

// The net of the exportable solid of output mode `mode` as a PSD of one
// 300-pixel page per piece in folder, named by the mode (at most 255 bytes,
// cleaned), a comma, a space and the number of pieces (an older file of
// that name is replaced), written whole or not at all; the settings are
// left as they were but the export kind (2) and the export size (300). 0,
// kExportNoSolid when the mode has no exportable solid (nothing written),
// kPSDExportCancelled for a stop, kPSDExportEmpty for a net that cannot be
// built and laid out on pages, or the failure (with the file and the reason
// in *failure).
int HTMLCocoa_write_polyhedron_psd_image_folder_path(int64_t mode, const std::string& folder,
                                                     ExportFailure* failure = nullptr);

// The nets of WriteAllExportablePolyhedra in the subfolder "exportable
// polyhedra" of folder (made when missing); the option is not read.
int HTMLCocoa_IterateAndWrite_all_exportable_polyhedra_at_folder_path_option(const std::string& folder,
                                                                            int64_t option, int64_t firstMode = 1,
                                                                            int64_t lastMode = kGalleryLastMode,
                                                                            ExportFailure* failure = nullptr,
                                                                            GalleryLeftOut* leftOut = nullptr);

// The folder of the large gallery and its subfolder "bigimages", made when
// missing; its pages are not made (see
// HTMLCocoa_createGiantGalleryPageForMode_inFolder_andImageFolder_usingTemplate_option).
// True when both folders are there afterwards.
bool HTMLCocoa_IterateAndWrite_giant_gallery_at_folder_path_usingTemplate_option(const std::string& folder,
                                                                                const std::string& templatePath,
                                                                                int64_t option);
// One page of the large gallery: none is made.
void HTMLCocoa_createGiantGalleryPageForMode_inFolder_andImageFolder_usingTemplate_option(
    int64_t mode, const std::string& folder, const std::string& imageFolder, const std::string& templatePath,
    int64_t option);
