// The dialog's file commands: the open and save panels by purpose, what is
// read or written when the user confirms, and the galleries written to fixed
// places. A save writes a file beside the chosen one and renames it over the
// chosen one only when the writer succeeded; a failed or refused load
// changes nothing. The web pages open in the default application once
// written.
#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "common/byte_io.h"
#include "common/strings.h"
#include "files/export_entry.h"
#include "files/file_layer.h"
#include "files/html_page.h"
#include "files/psd_doc.h"
#include "files/file_names.h"
#include "files/file_open.h"
#include "files/psd_export.h"
#include "files/psd_layers.h"
#include "ui/alerts.h"
#include "platform/appkit/alerts.h"
#include "platform/appkit/directories.h"
#include "platform/appkit/run_loop.h"
#include "platform/appkit/sheets.h"
#include "platform/workspace.h"
#include "records/data.h"
#include "records/parameters.h"
#include "records/plugin_globals.h"
#include "host_access/host_result.h"
#include "host_access/host_utilities.h"
#include "pyramid/render_storage.h"
#include "render/render_drivers.h"
#include "shell/galleries.h"
#include "shell/mode_catalogue.h"
#include "shell/settings_file.h"
#include "shell/settings_files.h"
#include "ui/dialog.h"
#include "ui/preview_manager.h"
#include "ui/proxy_view.h"
#include "ui/pyramid_images.h"

namespace {

void Log(const char* text) { DialogTrace("%s", text); }

// An alert over the dialog; a Ctrl-C at the host while it is up closes it,
// and the dialog then ends.
void Warn(const QString& message, const QString& informative) {
    AlertSetup a;
    a.messageText = message;
    a.informativeText = informative;
    a.buttons = {Controller_Tarnwhistle_pano::myLocalizedStringFor("OK")};
    NSAlert_runModal(a, [] {
        return Controller_Tarnwhistle_pano::exists() &&
               Controller_Tarnwhistle_pano::sharedInstance()->ctrlCEndsTheRun();
    });
}

// A file the system refused, as an alert names it: its name and its folder.
QString FileInItsFolder(const QString& path) {
    const QFileInfo file(path);
    return QString("%1 in %2").arg(file.fileName(), file.absolutePath());
}
QString FileInItsFolder(const std::string& path) { return FileInItsFolder(QString::fromStdString(path)); }

// Why a gallery was not written: cancelled, the file the system refused
// and why (nothing of the gallery was left), else the page's folder.
QString GalleryFailure(int result, const ExportFailure& failure, const std::string& page) {
    if (result == kPSDExportCancelled) return "The gallery was cancelled; nothing of it was kept.";
    return failure.writeFailed ? QString("%1 could not be written: %2. Nothing of the gallery was kept.")
                                     .arg(FileInItsFolder(failure.file), QString::fromStdString(failure.reason))
                               : QString("The page cannot be written in %1.")
                                     .arg(QString::fromStdString(FileZerp_getParentPathOf(page)));
}

// What a gallery left out, said at its end in one message: the title
// counts them ("2 items were left out of output modes.html"), the text has
// a line for each with its reason.
QStringList LeftOutLines(const GalleryLeftOut& leftOut) {
    QStringList lines;
    for (const GalleryItemLeftOut& left : leftOut) lines << QString::fromStdString(GalleryLeftOutLine(left));
    return lines;
}

void WarnLeftOut(const GalleryLeftOut& leftOut, const QString& what) {
    if (leftOut.empty()) return;
    const QStringList lines = LeftOutLines(leftOut);
    const qsizetype n = qsizetype(leftOut.size());
    Warn(QString(n == 1 ? "%1 item was left out of %2" : "%1 items were left out of %2").arg(n).arg(what),
         lines.join("\n"));
}

// The files a save of purpose writes at path (an export of several files
// names them all: a cube map's six faces, an OBJ's companions).
std::vector<std::string> FilesOfTheSave(int32_t purpose, const QString& path) {
    const std::string file = path.toStdString();
    if (purpose == kSavePSD && gParams) return PSDExportFiles(*gParams, file);
    if (purpose == kSaveOBJ) return OBJExportFiles(file);
    return {file};
}

// The title of the alert of a save that did not happen: the files it would
// have written, by name ("A.psd was not saved", "A_d.psd, A_u.psd … and
// A_f.psd were not saved").
QString NotSaved(const std::vector<std::string>& files) {
    QStringList names;
    for (const std::string& file : files) names << QFileInfo(QString::fromStdString(file)).fileName();
    if (names.size() == 1) return QString("%1 was not saved").arg(names[0]);
    const QString last = names.takeLast();
    return QString("%1 and %2 were not saved").arg(names.join(", "), last);
}

// What the progress says of writing path.
QString Writing(const std::string& path) {
    return QString("Writing %1\u2026").arg(QFileInfo(QString::fromStdString(path)).fileName());
}

// Why an export failed: the render's own words when it said why; the host's
// result is cleared, as a preview's is, for the renders to come.
QString ExportReason(int result) {
    const QString why = QString::fromStdString(ExportFailureReason(result));
    if (gResult) *gResult = noErr;
    return why;
}

// Purposes whose files hold a render of the settings.
bool PurposeRenders(int32_t purpose) {
    return purpose == kSavePSD || purpose == kSaveOBJ || purpose == kSaveEquirectangularMap;
}

// Whether the file layer wrote the file at path whole (a set of one,
// files/file_set.h): when not, *why gives the file system's reason, or the
// writer's own; the file at path is then as it was.
bool Saved(const QString& path, int result, const ExportFailure& failure, QString* why) {
    if (result == 0) return true;
    if (failure.systemError == EACCES && QFileInfo::exists(path))
        *why = QString("%1 is write-protected; it was left as it is.").arg(FileInItsFolder(path));
    else
        *why = failure.writeFailed ? QString("The file cannot be created in %1: %2.")
                                         .arg(QFileInfo(path).absolutePath(), QString::fromStdString(failure.reason))
                                   : ExportReason(result);
    return false;
}

// Whether an export entry point wrote its file; when not, *why says which
// file failed and the system's reason, or the writer's own.
bool WroteExport(int result, const ExportFailure& failure, QString* why) {
    if (result == 0) return true;
    *why = failure.writeFailed ? QString("%1 could not be written: %2.")
                                     .arg(FileInItsFolder(failure.file), QString::fromStdString(failure.reason))
                               : ExportReason(result);
    return false;
}

// The PSD export of the current export kind at path: one file, or for a
// cube map one file a face beside it (and none at path itself). False, with
// *why, at the first file not written.
bool WritePSDExport(const QString& path, bool* cancel, QString* why) {
    if (!gParams) {
        *why = QString::fromUtf8(PSDExportMessage(kPSDExportNoData));
        return false;
    }
    // Through the export entry point: the cube map's six files as one set.
    ExportFailure failure;
    const int result = FileZerp_WriteImageFileWithGlobals(gData, *gParams, path.toStdString(), cancel,
                                                          kImageFormatPSD, CatalogueExportHooks(), &failure);
    if (result == 0) return true;
    *why = failure.writeFailed ? QString("%1 could not be written: %2; no file of the export was replaced.")
                                     .arg(FileInItsFolder(failure.file), QString::fromStdString(failure.reason))
                               : ExportReason(result);
    return false;
}

}  // namespace

int64_t Controller_Tarnwhistle_pano::cleansedIntValue(const QString& text) {
    // integerValue: leading blanks, a sign, the digits up to the first other
    // character; no digits is 0. Thousands commas are dropped first.
    const QString s = QString(text).remove(',').trimmed();
    int i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    int64_t value = 0;
    for (; i < s.size() && s[i].isDigit() && s[i].unicode() < 128; ++i) {
        value = value * 10 + (s[i].unicode() - '0');
        if (value > (int64_t(1) << 40)) break;  // far beyond any field's range
    }
    return negative ? -value : value;
}

void Controller_Tarnwhistle_pano::connectFileActions() {
    Window* w = dissolveWindow;
    using Method = void (Controller_Tarnwhistle_pano::*)();
    const std::pair<const char*, Method> buttons[] = {
        {"save", &Controller_Tarnwhistle_pano::save_preset_pressed},
        {"load", &Controller_Tarnwhistle_pano::load_preset_pressed},
        {"psdexport", &Controller_Tarnwhistle_pano::PSD_pressed},
        {"extra_actions", &Controller_Tarnwhistle_pano::action_pressed},
        {"output_gallery", &Controller_Tarnwhistle_pano::output_gallery_pressed},
        {"polyhedra_gallery", &Controller_Tarnwhistle_pano::polyhedra_gallery_pressed},
        {"all_exportable_polyhedra", &Controller_Tarnwhistle_pano::all_exportable_polyhedra_pressed},
        {"voronoi", &Controller_Tarnwhistle_pano::voronoi_pressed},
    };
    // The galleries' work starts in the loop's next pass, once the click
    // that asked for it has been handled (see RunUnderProgress).
    const std::set<std::string> startWork = {"output_gallery", "polyhedra_gallery", "all_exportable_polyhedra"};
    for (auto [name, method] : buttons)
        if (auto* button = w->findChild<QAbstractButton*>(name)) {
            if (startWork.count(name))
                SetAction(button, [this, method = method](QWidget*) {
                    DispatchToDialogLoop([this, method] { (this->*method)(); });
                });
            else
                SetAction(button, [this, method = method](QWidget*) { (this->*method)(); });
        }
}

// ---- buttons ----

void Controller_Tarnwhistle_pano::save_preset_pressed() {
    Log("Pressed save button");
    reactToSaveButton(dissolveWindow, proxyPreview);
}

void Controller_Tarnwhistle_pano::load_preset_pressed() { reactToLoadButton(dissolveWindow); }

void Controller_Tarnwhistle_pano::PSD_pressed() {
    // The plain PSD button exports the result, whatever the last sheet chose.
    if (gParams) gParams->exportPurpose = kExportResult;
    reactToPSDButton(dissolveWindow, proxyPreview);
}

void Controller_Tarnwhistle_pano::action_pressed() {
    Log("Pressed action button");
    ReactToActionPressed(dissolveWindow);
}

void Controller_Tarnwhistle_pano::voronoi_pressed() {
    Log("Pressed save button");
    reactToVoronoiButton(dissolveWindow, proxyPreview);
}

void Controller_Tarnwhistle_pano::iphoto_pressed() { Log("Pressed photos button"); }

// ---- commands ----

bool Controller_Tarnwhistle_pano::reactToSaveButton(QWidget* window, QWidget* /*view*/) {
    PromptSaveWithPurpose(kSaveSettings, window);
    return true;
}

void Controller_Tarnwhistle_pano::reactToPSDButton(QWidget* window, QWidget* /*view*/) {
    PromptSaveWithPurpose(kSavePSD, window);
}

bool Controller_Tarnwhistle_pano::reactToVoronoiButton(QWidget* window, QWidget* /*view*/) {
    PromptSaveWithPurpose(kSaveModesGallery, window);
    return true;
}

void Controller_Tarnwhistle_pano::reactToLoadButton(QWidget* window) {
    gOpeningPurpose = kOpenSettings;
    PromptOpen(window);
}

void Controller_Tarnwhistle_pano::ReactToActionPressed(QWidget* window) {
    gOpeningPurpose = kOpenPresetFolder;
    PromptOpen(window);
}

void Controller_Tarnwhistle_pano::reactToChromeButton(QWidget* window) {
    gOpeningPurpose = kOpenChromeImage;
    PromptOpen(window);
}

void Controller_Tarnwhistle_pano::reactToPictbumpButton(QWidget* window) {
    if (gParams) gParams->reservedInt2 = gParams->reservedInt1;
    gOpeningPurpose = kOpenPictbumpImage;
    PromptOpen(window);
}

bool Controller_Tarnwhistle_pano::WriteFromThePicture(const QString& what, const std::function<QString()>& write,
                                                      QString* failure) {
    QString& why = *failure;
    why.clear();
    return RunUnderProgress(what, [&](bool*) {
        MaybeAllocatePyramids(gData);
        if (HostResult() != noErr || !PrerollManipulation(gData, *gParams)) {
            why = QString::fromStdString(ReportedErrorText());
            if (why.isEmpty()) why = QString("The picture cannot be read (error %1).").arg(HostResult());
            if (gResult) *gResult = noErr;
        } else {
            why = write();
        }
    });
}

bool Controller_Tarnwhistle_pano::WriteGalleryPage(GalleryKind kind, const std::string& page, int64_t option) {
    const std::string folder = FileZerp_getParentPathOf(page);
    // A folder made for the gallery goes again with a gallery that was not written.
    const bool folderWasThere = FileZerp_pathisDirectory(folder);
    QString why;
    GalleryLeftOut leftOut;
    const bool made = FileZerp_createDirectoryAtPath(folder);
    const bool ran = made && WriteFromThePicture(Writing(page), [&] {
        ExportFailure failure;
        const int r = HTMLCocoa_IterateAndWrite_output_or_memdot_gallery_web_page_at_path_mode_option(
            page, kind, option, galleryModes.first, galleryModes.second, &failure, &leftOut);
        return r != 0 ? GalleryFailure(r, failure, page) : QString();
    }, &why);
    if (!made) why = QString("The folder %1 cannot be made.").arg(QString::fromStdString(folder));
    if (made && !ran) {
        // The dialog is ending: nothing was written, and nothing is said.
        if (!folderWasThere) rmdir(folder.c_str());
        return false;
    }
    if (!why.isEmpty()) {
        if (!folderWasThere) rmdir(folder.c_str());
        Warn(QString("%1 was not written").arg(QFileInfo(QString::fromStdString(page)).fileName()), why);
        return false;
    }
    WarnLeftOut(leftOut, QFileInfo(QString::fromStdString(page)).fileName());
    FileZerp_launchFileInBrowser_path(page);
    return true;
}

bool Controller_Tarnwhistle_pano::WritePresetsGallery(const std::string& page, const std::string& folder) {
    int result = 0;
    ExportFailure failure;
    GalleryLeftOut leftOut;
    if (!RunUnderProgress(Writing(page), [&](bool*) {
            result = HTMLCocoa_iterateAndWriteAny_presets_web_pageWithGlobals_path_extra_path_mode(
                gData, page, folder, kPagePresets, &failure, &leftOut);
        }))
        return false;
    if (result != 0)
        Warn(QString("%1 was not written").arg(QFileInfo(QString::fromStdString(page)).fileName()),
             GalleryFailure(result, failure, page));
    else WarnLeftOut(leftOut, QFileInfo(QString::fromStdString(page)).fileName());
    return result == 0;
}

void Controller_Tarnwhistle_pano::polyhedra_gallery_pressed() {
    Log("Pressed polyhedra gallery button");
    WriteGalleryPage(kGalleryPolyhedra, DesktopFolder() + "/exportable polyhedra/" + GalleryPageName(kGalleryPolyhedra), 0);
}

void Controller_Tarnwhistle_pano::all_exportable_polyhedra_pressed() {
    Log("Pressed polyhedron nets button");
    const std::string folder = DesktopFolder() + "/exportable polyhedra";
    QString why;
    GalleryLeftOut leftOut;
    WriteFromThePicture("Writing the polyhedron nets\u2026", [&] {
        const int r = HTMLCocoa_IterateAndWrite_all_exportable_polyhedra_at_folder_path_option(
            DesktopFolder(), 0, galleryModes.first, galleryModes.second, nullptr, &leftOut);
        // Each net is placed once it is whole: those placed before a cancel stay.
        if (r == kPSDExportCancelled) {
            leftOut.clear();
            ExportReason(r);
            return QString("The export was cancelled; the nets written before it are in %1.")
                .arg(QString::fromStdString(folder));
        }
        return r == 0 ? QString() : ExportReason(r);
    }, &why);
    // One message at the end: the failure with the nets left out, or those alone.
    if (!why.isEmpty()) {
        Warn("The polyhedron nets were not all written", (QStringList{why} + LeftOutLines(leftOut)).join("\n"));
    } else {
        WarnLeftOut(leftOut, "the polyhedron nets");
    }
}

void Controller_Tarnwhistle_pano::output_gallery_pressed() {
    Log("Pressed projections gallery button");
    WriteGalleryPage(kGalleryOutputModes, DesktopFolder() + "/Vornesk modes/" + GalleryPageName(kGalleryOutputModes), 0);
}

void Controller_Tarnwhistle_pano::giant_gallery_pressed() {
    Log("Pressed giant gallery button");
    // Its folders only: the large gallery's pages are not made.
    const std::string folder = DesktopFolder() + "/Vornesk giant gallery";
    if (!HTMLCocoa_IterateAndWrite_giant_gallery_at_folder_path_usingTemplate_option(
            folder, DesktopFolder() + "/template.html", 1))
        Warn("The giant gallery was not made",
             QString("The folder %1 cannot be made.").arg(QString::fromStdString(folder + "/bigimages")));
}

// ---- panels ----

void Controller_Tarnwhistle_pano::PromptOpen(QWidget* window) {
    PanelSetup s;
    switch (gOpeningPurpose) {
        case kOpenSettings:
            s.title = myLocalizedStringFor("LoadSettings");
            s.allowedFileTypes = {"q2q"};
            break;
        case kOpenPresetFolder:
        case kOpenEnvironmentFolder:
            s.title = myLocalizedStringFor(gOpeningPurpose == kOpenPresetFolder ? "ChoosePresetFolder"
                                                                                : "ChooseEnvironmentFolder");
            s.canChooseFiles = false;
            s.canChooseDirectories = true;
            break;
        case kOpenChromeImage:
        case kOpenPictbumpImage:
            s.title = myLocalizedStringFor("LoadImage");
            s.allowedFileTypes = {"gif", "jpg", "jpeg", "png", "bmp", "pict", "pct", ""};
            break;
        default: break;
    }
    Panel_beginSheetModalForWindow(window, s, [this](int response, const QString& path) {
        // A cancelled panel is not confirmed, whatever the last one was.
        if (response != NSModalResponseOK) {
            didEndOpenSheet(0, QString());
            return;
        }
        Log("open panel OK");
        didEndOpenSheet(1, path);
    });
}

bool Controller_Tarnwhistle_pano::PromptSaveAtopWindow(QWidget* window) {
    PanelSetup s;
    s.save = true;
    s.nameFieldStringValue = myLocalizedStringFor("file");
    switch (gSavingPurpose) {
        case kSaveSettings:
            s.prompt = myLocalizedStringFor("SaveSettings");
            s.allowedFileTypes = {"q2q"};
            s.nameFieldStringValue = myLocalizedStringFor("DefaultSettingsName");
            break;
        case kSavePSD: {
            s.prompt = myLocalizedStringFor("SavePSD");
            s.allowedFileTypes = {"psd"};
            s.allowsOtherFileTypes = false;
            const int32_t kind = gParams ? gParams->exportPurpose : kExportResult;
            s.nameFieldStringValue = kind == kExportBrickModel           ? QString("Brick sphere plan.psd")
                                     : kind == kExportCubeMap            ? QString("Cube map.psd")
                                     : kind == kExportFaces              ? QString("Polyhedron faces.psd")
                                     : kind == kExportEquirectangularMap ? QString("Equirectangular face map.psd")
                                                                         : myLocalizedStringFor("DefaultPSDName");
            break;
        }
        case kSavePresetsPage:
            s.prompt = myLocalizedStringFor("SaveHTML");
            s.allowedFileTypes = {"html"};
            s.nameFieldStringValue = myLocalizedStringFor("SettingsGalleryName");
            break;
        case kSaveOBJ:
            s.prompt = myLocalizedStringFor("SaveOBJ");
            s.allowedFileTypes = {"obj"};
            s.allowsOtherFileTypes = false;
            s.nameFieldStringValue = "Polyhedron.obj";
            break;
        case kSaveEquirectangularMap:
            s.prompt = myLocalizedStringFor("SavePSD");
            s.allowedFileTypes = {"psd"};
            s.allowsOtherFileTypes = false;
            s.nameFieldStringValue = "Equirectangular map.psd";
            break;
        default: break;
    }
    // An export of settings this build cannot render is refused before
    // anything is asked or rendered, with the reason.
    std::string why;
    if (PurposeRenders(gSavingPurpose) && !PreviewCanRender(&why)) {
        Warn(s.prompt.isEmpty() ? s.nameFieldStringValue : s.prompt, QString::fromStdString(why));
        gSaveSucceeded = false;
        return true;
    }
    withSavePanel_beginSheetModalForWindow(s, window, [this](int response, const QString& path) {
        didEndSaveSheet(response == NSModalResponseOK ? 1 : 0, path);
    });
    return true;
}

void Controller_Tarnwhistle_pano::PromptSaveWithPurpose(int32_t purpose, QWidget* window) {
    gSavingPurpose = purpose;
    PromptSaveAtopWindow(window);
}

// ---- results ----

void Controller_Tarnwhistle_pano::didEndOpenSheet(int returnCode, const QString& path) {
    if (returnCode != 1) {
        gSaveSucceeded = false;
        return;
    }
    gSaveSucceeded = true;
    if (!doOpenThingsWithFilePath(path, gOpeningPurpose)) {
        gSaveSucceeded = false;
        return;
    }
    if (gOpeningPurpose == kOpenSettings) {
        changeDisplayedPresetName(QFileInfo(path).fileName());
        gSettings_ChangedSoUpdatePreview();
    } else if (gOpeningPurpose == kOpenPresetFolder) {
        gSavingPurpose = kSavePresetsPage;
        clumsy_folder_path = path;
        PromptSaveAtopWindow(dissolveWindow);
    }
}

bool Controller_Tarnwhistle_pano::doOpenThingsWithFilePath(const QString& path, int32_t purpose) {
    if (purpose != kOpenSettings)
        return purpose == kOpenPresetFolder || purpose == kOpenWithoutPanel18 || purpose == kOpenWithoutPanel19 ||
               purpose == kOpenChromeImage || purpose == kOpenPictbumpImage;
    if (!gParams) return false;
    const std::string p = path.toStdString();
    const int fd = open(p.c_str(), O_RDONLY);
    if (fd < 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        Warn(myLocalizedStringFor("LoadSettings"), QString("%1 cannot be read: %2.").arg(FileInItsFolder(path), reason));
        return false;
    }
    close(fd);
    // A file the reader refuses leaves the settings as they were.
    if (FileZerp_ReadSettingsFile_path(p) != 0) {
        Warn(myLocalizedStringFor("LoadSettings"), QString("%1 is not a settings file this plug-in reads: %2.")
                                                       .arg(QFileInfo(path).fileName(), LastSettingsFileError()));
        return false;
    }
    return true;
}

void Controller_Tarnwhistle_pano::didEndSaveSheet(int returnCode, const QString& path) {
    if (returnCode != 1) {
        gSaveSucceeded = false;
        return;
    }
    if (gSavingPurpose == kSaveSettings && proxyPreview)
        BuildPreviewFromNSImage(proxyPreview->previewWithPointSize(240));
    gSaveSucceeded = doSaveThingsWithFilePath(path, clumsy_folder_path, gSavingPurpose);
    if (!gSaveSucceeded) return;
    if (gSavingPurpose == kSaveSettings) {
        nameForSaving = QFileInfo(path).fileName();
        changeDisplayedPresetName(nameForSaving);
    }
    if (gSavingPurpose == kSavePSD && gParams && gParams->exportPurpose == kExportBrickModel) {
        // The page's name is cleaned as a web page's is (spaces to "_"); the model keeps the plan's stem.
        const std::string plan = path.toStdString();
        doSaveThingsWithFilePath(QString::fromStdString(FileZerp_makeClonedPathWithNewExtender(".html", plan, true)),
                                 clumsy_folder_path, kSaveBrickStatistics);
        doSaveThingsWithFilePath(QString::fromStdString(FileZerp_makeClonedPathWithNewExtender(".ldr", plan, false)),
                                 clumsy_folder_path, kSaveLDRAW);
    }
}

bool Controller_Tarnwhistle_pano::doSaveThingsWithFilePath(const QString& path, const QString& folder, int32_t purpose) {
    QString why;
    ExportFailure failure;
    bool ok = false;
    switch (purpose) {
        case kSaveSettings:
            ok = Saved(path, FileZerp_WriteSettingsFile_path(path.toStdString(), 1, &failure), failure, &why);
            if (ok) SetCurrentPresetFilenameToNSString(QFileInfo(path).fileName());
            break;
        case kSavePSD:
            if (!RunUnderProgress(Writing(path.toStdString()), [&](bool* cancel) {
                    ok = WritePSDExport(path, cancel, &why);
                    fixZoomersHilitesEasy();
                }))
                return false;
            break;
        case kSaveBrickStatistics:
            ok = WroteExport(FileZerp_writeLegoStatsFileAtPath(path.toStdString(), &failure), failure, &why);
            break;
        case kSavePresetsPage:
            // The presets of the chosen folder; the page opens in the default application.
            if (!WritePresetsGallery(path.toStdString(), folder.toStdString())) return false;
            FileZerp_launchFileInBrowser_path(path.toStdString());
            return true;
        case kSaveModesGallery:
            // Every output mode on the picture, as the projections gallery writes it, at the chosen path.
            return WriteGalleryPage(kGalleryOutputModes, path.toStdString(), -1);
        case kSaveLDRAW:
            ok = WroteExport(FileZerp_writeLDRAWFileWithGlobals_atPath(gData, path.toStdString(), &failure), failure,
                             &why);
            break;
        case kSaveOBJ:
        case kSaveEquirectangularMap:
            // The polyhedron's files (the OBJ and its companions, or the map)
            // through the export entry points, with the preview stopped.
            if (!RunUnderProgress(Writing(path.toStdString()), [&](bool*) {
                ExportFailure failed;
                const std::string file = path.toStdString();
                const int r = purpose == kSaveOBJ ? FileZerp_WriteOBJFileAndItsHandmaidensAtPath(*gParams, file, CatalogueExportHooks(), &failed)
                                            : FileZerp_writeEquiPolyMapFileAtPath(file, CatalogueExportHooks(), &failed);
                ok = WroteExport(r, failed, &why);
                fixZoomersHilitesEasy();
            }))
                return false;
            break;
        default: return false;  // purposes that write nothing create nothing
    }
    if (!ok) Warn(NotSaved(FilesOfTheSave(purpose, path)), why);
    return ok;
}


// ---- file names ----

namespace {

// The last component of a path: "b" for "/a/b/", "/" for "/".
QString LastPathComponent(QString path) {
    while (path.size() > 1 && path.endsWith('/')) path.chop(1);
    if (path == "/") return path;
    return path.mid(path.lastIndexOf('/') + 1);
}

}  // namespace

bool Controller_Tarnwhistle_pano::URLToCFilenameOnlyCocoa(const QUrl& url, char* cstring, size_t maxlen,
                                                         bool removeExtension) {
    if (!cstring || maxlen == 0) return false;
    cstring[0] = 0;
    if (url.isEmpty()) return false;
    // The component is taken before its escapes are decoded: an escaped "/"
    // is part of the name, not a folder.
    QString name = QUrl::fromPercentEncoding(LastPathComponent(url.path(QUrl::FullyEncoded)).toUtf8());
    if (name != "/") name.replace('/', '_');
    if (removeExtension) {
        const qsizetype dot = name.lastIndexOf('.');
        if (dot > 0) name.truncate(dot);
    }
    return MacRomanCString(name, cstring, maxlen);
}

void pathToCStringCocoa(const QString& path, char* buffer, size_t capacity) {
    if (!buffer || capacity == 0) return;
    buffer[0] = 0;
    if (!path.isEmpty()) MacRomanCString(LastPathComponent(path), buffer, capacity);
}

int16_t CreateAndOpenNewFileForWritingUsingParentAndCNameCocoa(const QString& folder, const char* name, int* fd) {
    constexpr int16_t kBadName = -37;
    if (fd) *fd = -1;
    // A name that is no file of the folder would open something else.
    const std::string file = name ? MacRomanNameAsUTF8(name) : std::string();
    if (file.empty() || file == "." || file == ".." || file.find('/') != std::string::npos) return kBadName;
    int16_t error = 0;
    const int opened = FileZerp_OpenAFilePath(folder.toStdString() + "/" + file, 1, 5, &error);
    if (opened < 0) return error ? error : int16_t(-1);
    // A new file: what an older one of that name held goes.
    if (ftruncate(opened, 0) != 0) {
        close(opened);
        return -1;
    }
    if (fd) *fd = opened;
    else close(opened);
    return 0;
}

// ---- lists and hand-overs without a panel ----

int OSXExportToiPhotoCocoa() {
    int result = kPSDExportCancelled;
    const auto write = [&result] { result = FileZerp_writeImageFileAndSendtoPhotosApp(CatalogueExportHooks()); };
    // While the dialog runs, its preview stops for the export and its progress shows.
    if (Controller_Tarnwhistle_pano::exists() && NSApp_modalLoopRunning())
        Controller_Tarnwhistle_pano::sharedInstance()->RunUnderProgress("Writing the result\u2026",
                                                                        [&write](bool*) { write(); });
    else
        write();
    return result;
}

bool diagnosticWriteAllProjectionNames() {
    const QString folder = findOrCreateDirectory(QStandardPaths::DocumentsLocation, QString(), true, nullptr);
    if (folder.isEmpty()) return false;
    const QString path = folder + "/projection names.txt";
    std::string text;
    const auto add = [&text](const std::string& utf8) {
        std::vector<char> line(utf8.size() + 1);
        MacRomanCString(QString::fromStdString(utf8), line.data(), line.size());
        text += line.data();
        text += '\n';
    };
    for (int m = kInputEquirectangular; m <= kInputModeCount; ++m)
        add(VorneskInputModeName(m) ? VorneskInputModeName(m) : "");
    text += "\n\n";
    for (int32_t m : ChoosableOutputModes()) add(OutputModeCaption(m));
    // Written whole or not at all; a failure is said by the file layer.
    const bool ok = FileZerp_writeStringToPath(text, path.toStdString()) == 0;
    if (ok) DialogTrace("Wrote projection names to %s", path.toUtf8().constData());
    return ok;
}
