// The sheets of the dialog window: the PSD size sheet, the export-faces,
// brick-globe and cube-map sheets, help and about. Each OK stores its
// options in the settings and ends the sheet; the sheet's completion, once
// the sheet has gone, hands over to the save panel. Cancel stores nothing. Typing in a sheet's field neither refreshes the preview nor
// takes an undo snapshot: the sheets' numbers are not the picture's.
#include <QDialog>
#include <QPalette>
#include <QRadioButton>
#include <algorithm>
#include <cstdio>

#include "ui/alerts.h"
#include "platform/appkit/alerts.h"
#include "platform/appkit/sheets.h"
#include "records/data.h"
#include "records/parameters.h"
#include "records/plugin_globals.h"
#include "ui/dialog.h"
#include "ui/proxy_view.h"

namespace {

// Bounds in pixels for any exported side, shared by the PSD, export-faces and cube-map sheets
// through ClampSide: a typed 0 becomes 2 and 45000 becomes 30000.
constexpr int64_t kSmallestExportSide = 2;
constexpr int64_t kLargestExportSide = 30000;
// Bounds for the brick-globe layer count, applied in lego_OK_pressed: 1 becomes 3 and 200 becomes
// 150.
constexpr int64_t kFewestBrickLayers = 3;
constexpr int64_t kMostBrickLayers = 150;

// Clamping happens in 64 bits before narrowing, so a typed 5000000000 becomes 30000 rather than a
// wrapped int32_t.
int32_t ClampSide(int64_t v) { return int32_t(std::clamp(v, kSmallestExportSide, kLargestExportSide)); }

// A missing field reads as 0, and the caller's clamp then decides the value; an absent
// export_pixels field therefore stores 2.
int64_t FieldValue(const TextField* field) {
    return field ? Controller_Tarnwhistle_pano::cleansedIntValue(field->text()) : 0;
}

// Missing outlets are skipped, so a sheet built without one of its fields still opens.
void Show(TextField* field, int64_t value) {
    if (field) field->setText(QString::number(value));
}

// Only code 1 is logged as OK; any other code, including other nonzero ones, is logged as cancel.
void LogResponse(int code) { DialogTrace("%s", code == 1 ? "NSModalResponseOK" : "NSModalResponseCancel"); }

// The image's size: the filter rectangle as the host gave it.
void ImageSize(int64_t* w, int64_t* h) {
    *w = *h = 0;
    // Without host data both sides stay 0. proportional_adjustment then skips its division, and
    // the same-size radio shows 0 by 0.
    if (!gData) return;
    *w = int64_t(gData->filterRect.right) - gData->filterRect.left;
    *h = int64_t(gData->filterRect.bottom) - gData->filterRect.top;
}

// Auto-fill must be on for the white Window colour to be painted behind the sheet's children.
void WhiteBackground(QWidget* sheet) {
    QPalette p = sheet->palette();
    p.setColor(QPalette::Window, Qt::white);
    sheet->setPalette(p);
    sheet->setAutoFillBackground(true);
}

}  // namespace

// Looks up each sheet and control by object name in the dialog window; a name not found leaves its
// outlet null. This must run before connectSheetActions, which reads the radio and size-field
// outlets set here.
void Controller_Tarnwhistle_pano::findSheetOutlets() {
    Window* w = dissolveWindow;
    // The widget type is deduced from the outlet's declared pointer type, so a widget of another
    // class under that name yields null.
    auto find = [w](auto*& outlet, const char* name) {
        outlet = w->findChild<std::remove_reference_t<decltype(*outlet)>*>(name);
    };
    find(PSDWithSizeSheet, "PSDWithSizeSheet");
    find(helpSheet, "helpSheet");
    find(aboutSheet, "aboutSheet");
    find(exportPolyhedronSheet, "exportPolyhedronSheet");
    find(legoSheet, "legoSheet");
    find(cubemapSheet, "cubemapSheet");
    find(PSDWithSize_samesize_radio, "PSDWithSize_samesize_radio");
    find(PSDWithSize_sameproportions_radio, "PSDWithSize_sameproportions_radio");
    find(PSDWithSize_custom_radio, "PSDWithSize_custom_radio");
    find(export_faces_radio, "export_faces_radio");
    find(export_3DGeometry_radio, "export_3DGeometry_radio");
    find(export_equirectangular_radio, "export_equirectangular_radio");
    find(PSDWithSize_x_pixels, "PSDWithSize_x_pixels");
    find(PSDWithSize_y_pixels, "PSDWithSize_y_pixels");
    find(export_pixels, "export_pixels");
    find(lego_layers, "lego_layers");
    find(cubemap_pixels, "cubemap_pixels");
    find(PSDWithSize_OK, "PSDWithSize_OK");
    find(export_OK, "export_OK");
    find(lego_plates, "lego_plates");
    find(lego_diffuse_colors, "lego_diffuse_colors");
    // Checkboxes lego1 to lego12 land at indices 0 to 11, which are also their bit positions in
    // legoBrickMask.
    for (int i = 0; i < 12; ++i) lego[i] = w->findChild<QCheckBox*>(QString("lego%1").arg(i + 1));
    // Every sheet starts hidden, so none shows inside the window until its button begins it.
    for (QDialog* sheet : {PSDWithSizeSheet, helpSheet, aboutSheet, exportPolyhedronSheet, legoSheet, cubemapSheet})
        if (sheet) sheet->hide();
}

// Wires buttons by object name to no-argument members and silently skips any button the window
// lacks. Radios and size fields are wired through the outlets, so findSheetOutlets must have run
// first.
void Controller_Tarnwhistle_pano::connectSheetActions() {
    Window* w = dissolveWindow;
    using Method = void (Controller_Tarnwhistle_pano::*)();
    const std::pair<const char*, Method> buttons[] = {
        {"PSDWithSize", &Controller_Tarnwhistle_pano::PSDWithSize_pressed},
        {"PSDWithSize_OK", &Controller_Tarnwhistle_pano::PSDWithSize_OK_pressed},
        {"PSDWithSize_cancel", &Controller_Tarnwhistle_pano::PSDWithSize_cancel_pressed},
        {"PSDWithSize_samesize_radio", &Controller_Tarnwhistle_pano::PSDWithSize_samesize_radio_pressed},
        {"PSDWithSize_sameproportions_radio", &Controller_Tarnwhistle_pano::PSDWithSize_sameproportions_radio_pressed},
        {"PSDWithSize_custom_radio", &Controller_Tarnwhistle_pano::PSDWithSize_custom_radio_pressed},
        {"export_faces", &Controller_Tarnwhistle_pano::export_faces_pressed},
        {"export_OK", &Controller_Tarnwhistle_pano::export_faces_OK_pressed},
        {"export_cancel", &Controller_Tarnwhistle_pano::export_faces_cancel_pressed},
        {"lego", &Controller_Tarnwhistle_pano::lego_pressed},
        {"lego_OK", &Controller_Tarnwhistle_pano::lego_OK_pressed},
        {"lego_cancel", &Controller_Tarnwhistle_pano::lego_cancel_pressed},
        {"cube_export", &Controller_Tarnwhistle_pano::cube_export_pressed},
        {"cubemap_OK", &Controller_Tarnwhistle_pano::cubemap_OK_pressed},
        {"cubemap_cancel", &Controller_Tarnwhistle_pano::cubemap_cancel_pressed},
        {"help", &Controller_Tarnwhistle_pano::help_pressed},
        {"closeHelp", &Controller_Tarnwhistle_pano::closeHelpSheet},
        {"about", &Controller_Tarnwhistle_pano::aboutPressed},
        {"aboutOK", &Controller_Tarnwhistle_pano::aboutOKPressed},
        {"aboutURL", &Controller_Tarnwhistle_pano::aboutURLPressed},
    };
    for (auto [name, method] : buttons) {
        auto* button = w->findChild<QAbstractButton*>(name);
        if (!button) continue;
        // The member pointer is copied by init-capture because structured bindings cannot be
        // captured directly by a lambda in C++17.
        SetAction(button, [this, method = method](QWidget*) { (this->*method)(); });
    }
    const std::pair<QRadioButton*, Method> radios[] = {
        {export_faces_radio, &Controller_Tarnwhistle_pano::export_faces_radio_pressed},
        {export_3DGeometry_radio, &Controller_Tarnwhistle_pano::export_3DGeometry_radio_pressed},
        {export_equirectangular_radio, &Controller_Tarnwhistle_pano::export_equirectangular_radio_pressed}};
    for (auto [radio, method] : radios)
        if (radio) SetAction(radio, [this, method = method](QWidget*) { (this->*method)(); });
    // keyUp is assigned, not added to, so calling this again replaces the handler rather than
    // doubling it.
    for (TextField* f : {PSDWithSize_x_pixels, PSDWithSize_y_pixels})
        if (f) f->keyUp = [this](TextField* field) { PSDWithSize_fieldKeyUp(field); };
}

// ---- sheet mechanics ----

void Controller_Tarnwhistle_pano::withWindow_beginSheet(QWidget* window, QDialog* sheet,
                                                       std::function<void(int)> completion) {
    // Stored at once so the member is set while the sheet is up. The help and about sheets pass
    // null here, and ending them then only logs.
    sheet_completion_handler = completion;
    // Each sheet ends with its own completion, whatever began since.
    Window_beginSheet(window, sheet, [this, completion = std::move(completion)](int code) {
        sheet_completion_handler = completion;
        didEndGenericSheet_OS8SDK(code);
    });
}

// Logs the code, then runs and clears the pending completion; a second end with nothing pending
// only logs.
void Controller_Tarnwhistle_pano::didEndGenericSheet_OS8SDK(int returnCode) {
    LogResponse(returnCode);
    // Taken out first: the completion may begin the next sheet.
    const std::function<void(int)> completion = std::move(sheet_completion_handler);
    // A moved-from std::function is valid but unspecified, so it is nulled explicitly; a
    // completion that begins another sheet then stores into an empty member that is not cleared
    // afterwards.
    sheet_completion_handler = nullptr;
    if (completion) completion(returnCode);
}

void Controller_Tarnwhistle_pano::withSavePanel_beginSheetModalForWindow(
    const PanelSetup& setup, QWidget* window, std::function<void(int response, const QString& path)> completion) {
    // The member holds the save completion only while the panel is up; it is null again before the
    // completion's own code runs.
    save_completion_handler = completion;
    Panel_beginSheetModalForWindow(window, setup,
                                   [this, completion = std::move(completion)](int response, const QString& path) {
                                       save_completion_handler = nullptr;
                                       if (completion) completion(response, path);
                                   });
}

// Each OK and Cancel in this file ends its sheet here with 1 or 0; the help close and about OK
// buttons also pass 1, the about link passes 0.
void Controller_Tarnwhistle_pano::QevEndSheetWithSender(QWidget* sender, int code) { EndSheetWithSender(sender, code); }

// ---- PSD size sheet ----

bool Controller_Tarnwhistle_pano::allowsCustomSizePSDExportation() const { return PSDWithSize_custom_radio != nullptr; }

void Controller_Tarnwhistle_pano::PSDWithSize_fix_radios() {
    // Mode 1 is same size, 2 same proportions, 3 custom. Out-of-range values snap to the nearest
    // end, and 3 drops to 2 without a custom radio; a stored 7 becomes 3, or 2. Exactly one radio
    // is then checked.
    gPSDWithSize_state = std::clamp(gPSDWithSize_state, 1, 3);
    if (gPSDWithSize_state == 3 && !allowsCustomSizePSDExportation()) gPSDWithSize_state = 2;
    if (PSDWithSize_samesize_radio) PSDWithSize_samesize_radio->setChecked(gPSDWithSize_state == 1);
    if (PSDWithSize_sameproportions_radio) PSDWithSize_sameproportions_radio->setChecked(gPSDWithSize_state == 2);
    if (PSDWithSize_custom_radio) PSDWithSize_custom_radio->setChecked(gPSDWithSize_state == 3);
}

void Controller_Tarnwhistle_pano::PSDWithSize_pressed() { showPSDWithSizeSheet(); }

void Controller_Tarnwhistle_pano::showPSDWithSizeSheet() {
    if (!gParams) return;
    gPSDWithSize_state = gParams->psdSizeMode;
    PSDWithSize_fix_radios();
    // Modes 2 and 3 show the saved sizes; mode 1 goes through the same-size handler, so the fields
    // show the image's current size instead.
    if (gPSDWithSize_state != 1) {
        Show(PSDWithSize_x_pixels, gParams->psdWidth);
        Show(PSDWithSize_y_pixels, gParams->psdHeight);
    } else {
        PSDWithSize_samesize_radio_pressed();
    }
    withWindow_beginSheet(dissolveWindow, PSDWithSizeSheet, [this](int code) {
        // Cancel leaves gParams untouched, since only OK writes to it; after OK the export goes
        // through reactToPSDButton with the sized-PSD purpose.
        if (code != 1 || !gParams) return;
        gParams->exportPurpose = kExportSizedPSD;
        reactToPSDButton(dissolveWindow, proxyPreview);
    });
}

// Only the fields change here; psdWidth and psdHeight wait for OK.
void Controller_Tarnwhistle_pano::PSDWithSize_samesize_radio_pressed() {
    int64_t w, h;
    ImageSize(&w, &h);
    Show(PSDWithSize_x_pixels, w);
    Show(PSDWithSize_y_pixels, h);
    gPSDWithSize_state = 1;
}

void Controller_Tarnwhistle_pano::PSDWithSize_sameproportions_radio_pressed() {
    gPSDWithSize_state = 2;
    // The width leads, so the height field is recomputed from the width at the image's ratio.
    proportional_adjustment(true);
}

void Controller_Tarnwhistle_pano::PSDWithSize_custom_radio_pressed() { gPSDWithSize_state = 3; }

// Clamps both fields and stores them in gParams at once, then rewrites the following field by
// truncating integer division. Example: image 4000 by 2000, width typed 1001, height shown
// 1001*2000/4000 = 500. The leading field keeps its typed text; a typed width of 1 is stored as 2.
void Controller_Tarnwhistle_pano::proportional_adjustment(bool widthLeads) {
    if (!gParams) return;
    const int32_t w = ClampSide(FieldValue(PSDWithSize_x_pixels));
    const int32_t h = ClampSide(FieldValue(PSDWithSize_y_pixels));
    gParams->psdWidth = w;
    gParams->psdHeight = h;
    int64_t W, H;
    ImageSize(&W, &H);
    // The product is taken in 64 bits, so 30000 times a large image side cannot overflow; a
    // zero-sized image skips the rewrite.
    if (widthLeads && W != 0) Show(PSDWithSize_y_pixels, int64_t(w) * H / W);
    if (!widthLeads && H != 0) Show(PSDWithSize_x_pixels, int64_t(h) * W / H);
}

// A key in a size field at the image's own size makes the sheet custom, or
// same proportions where custom sizes are not offered; the other side then
// follows this first key too, so the two fields never show a size out of
// proportion under the same-proportions radio.
void Controller_Tarnwhistle_pano::PSDWithSize_fieldKeyUp(TextField* field) {
    if (gPSDWithSize_state == 1) {
        gPSDWithSize_state = allowsCustomSizePSDExportation() ? 3 : 2;
        PSDWithSize_fix_radios();
    }
    // Any field other than the width field makes the height lead.
    if (gPSDWithSize_state == 2) proportional_adjustment(field == PSDWithSize_x_pixels);
}

void Controller_Tarnwhistle_pano::PSDWithSize_OK_pressed() {
    if (gParams) {
        // Sizes are stored in every mode, so mode 1 records the image's size as shown.
        gParams->psdWidth = ClampSide(FieldValue(PSDWithSize_x_pixels));
        gParams->psdHeight = ClampSide(FieldValue(PSDWithSize_y_pixels));
        gParams->psdSizeMode = gPSDWithSize_state;
    }
    // Unlike the other OK handlers, this one ends the sheet even without gParams; the completion
    // then returns at its own check.
    QevEndSheetWithSender(PSDWithSizeSheet, 1);
}

void Controller_Tarnwhistle_pano::PSDWithSize_cancel_pressed() { QevEndSheetWithSender(PSDWithSizeSheet, 0); }

// ---- export faces ----

void Controller_Tarnwhistle_pano::export_faces_fix_radios() {
    // 0 is faces, 1 3D geometry, 2 equirectangular; out-of-range values snap to the nearest end.
    gExport_faces_state = std::clamp(gExport_faces_state, 0, 2);
    if (export_faces_radio) export_faces_radio->setChecked(gExport_faces_state == 0);
    if (export_3DGeometry_radio) export_3DGeometry_radio->setChecked(gExport_faces_state == 1);
    if (export_equirectangular_radio) export_equirectangular_radio->setChecked(gExport_faces_state == 2);
}

void Controller_Tarnwhistle_pano::export_faces_pressed() { showExportFacesSheet(); }

// The radios change only the pending state; gParams takes it on OK.
void Controller_Tarnwhistle_pano::export_faces_radio_pressed() { gExport_faces_state = 0; }
void Controller_Tarnwhistle_pano::export_3DGeometry_radio_pressed() { gExport_faces_state = 1; }
void Controller_Tarnwhistle_pano::export_equirectangular_radio_pressed() { gExport_faces_state = 2; }

void Controller_Tarnwhistle_pano::showExportFacesSheet() {
    if (!gParams) return;
    gExport_faces_state = gParams->exportFacesChoice;
    export_faces_fix_radios();
    Show(export_pixels, gParams->export_pixels);
    withWindow_beginSheet(dissolveWindow, exportPolyhedronSheet, [this](int code) {
        if (code != 1 || !gParams) return;
        // Dispatches on the choice OK stored: 0 goes through reactToPSDButton, while 1 and 2
        // prompt straight for a save with their own purpose. Any other stored value takes the
        // equirectangular branch.
        switch (gParams->exportFacesChoice) {
            case 0:
                gParams->exportPurpose = kExportFaces;
                reactToPSDButton(dissolveWindow, proxyPreview);
                break;
            case 1:
                gParams->exportPurpose = kExportGeometry;
                PromptSaveWithPurpose(kSaveOBJ, dissolveWindow);
                break;
            default:
                gParams->exportPurpose = kExportEquirectangularMap;
                PromptSaveWithPurpose(kSaveEquirectangularMap, dissolveWindow);
                break;
        }
    });
}

void Controller_Tarnwhistle_pano::export_faces_OK_pressed() {
    if (!gParams) return;
    // The face side shares the PSD bounds, 2 to 30000.
    gParams->export_pixels = ClampSide(FieldValue(export_pixels));
    gParams->exportFacesChoice = gExport_faces_state;
    QevEndSheetWithSender(exportPolyhedronSheet, 1);
}

void Controller_Tarnwhistle_pano::export_faces_cancel_pressed() { QevEndSheetWithSender(exportPolyhedronSheet, 0); }

// ---- brick globe ----

void Controller_Tarnwhistle_pano::lego_pressed() { showLegoSheet(); }

void Controller_Tarnwhistle_pano::showLegoSheet() {
    if (!gParams) return;
    Show(lego_layers, gParams->lego_layers);
    if (lego_diffuse_colors) lego_diffuse_colors->setChecked(gParams->lego_diffuse_colors != 0);
    if (lego_plates) lego_plates->setChecked(gParams->lego_plates != 0);
    // Box i shows bit i of legoBrickMask; a mask of 5 checks lego1 and lego3.
    for (int i = 0; i < 12; ++i)
        if (lego[i]) lego[i]->setChecked((gParams->legoBrickMask >> i) & 1);
    withWindow_beginSheet(dissolveWindow, legoSheet, [this](int code) {
        if (code != 1 || !gParams) return;
        waitAWhileAndThenRefreshProxy(nullptr);
        gParams->exportPurpose = kExportBrickModel;
        reactToPSDButton(dissolveWindow, proxyPreview);
    });
}

void Controller_Tarnwhistle_pano::lego_OK_pressed() {
    if (!gParams) return;
    gParams->lego_layers = int32_t(std::clamp(FieldValue(lego_layers), kFewestBrickLayers, kMostBrickLayers));
    // These three flags are set to 1 on every OK, whatever the sheet shows.
    gParams->legoFlag1 = gParams->legoFlag2 = gParams->legoFlag3 = 1;
    // A missing checkbox leaves its stored option as it was.
    if (lego_diffuse_colors) gParams->lego_diffuse_colors = lego_diffuse_colors->isChecked() ? 1 : 0;
    if (lego_plates) gParams->lego_plates = lego_plates->isChecked() ? 1 : 0;
    // The mask is rebuilt from zero, so unchecked or missing boxes clear their bits; lego1 and
    // lego3 checked give 5.
    int32_t mask = 0;
    for (int i = 0; i < 12; ++i)
        if (lego[i] && lego[i]->isChecked()) mask |= 1 << i;
    gParams->legoBrickMask = mask;
    QevEndSheetWithSender(legoSheet, 1);
}

void Controller_Tarnwhistle_pano::lego_cancel_pressed() { QevEndSheetWithSender(legoSheet, 0); }

// ---- cube map ----

void Controller_Tarnwhistle_pano::cube_export_pressed() { showcubemapSheet(); }

void Controller_Tarnwhistle_pano::showcubemapSheet() {
    if (!gParams) return;
    Show(cubemap_pixels, gParams->cubemap_pixels);
    withWindow_beginSheet(dissolveWindow, cubemapSheet, [this](int code) {
        if (code != 1 || !gParams) return;
        gParams->exportPurpose = kExportCubeMap;
        reactToPSDButton(dissolveWindow, proxyPreview);
    });
}

void Controller_Tarnwhistle_pano::cubemap_OK_pressed() {
    if (!gParams) return;
    // The cube-map side shares the export bounds, 2 to 30000.
    gParams->cubemap_pixels = ClampSide(FieldValue(cubemap_pixels));
    QevEndSheetWithSender(cubemapSheet, 1);
}

void Controller_Tarnwhistle_pano::cubemap_cancel_pressed() { QevEndSheetWithSender(cubemapSheet, 0); }

// ---- help and about ----

void Controller_Tarnwhistle_pano::help_pressed() {
    DialogTrace("Pressed help button");
    showHelpSheet(dissolveWindow);
}

void Controller_Tarnwhistle_pano::showHelpSheet(QWidget* window) {
    // A missing sheet does nothing; with no completion, closing it only logs.
    if (!helpSheet) return;
    WhiteBackground(helpSheet);
    withWindow_beginSheet(window, helpSheet, nullptr);
}

void Controller_Tarnwhistle_pano::closeHelpSheet() { QevEndSheetWithSender(helpSheet, 1); }

void Controller_Tarnwhistle_pano::aboutPressed() {
    DialogTrace("Pressed about button");
    showAboutSheet(dissolveWindow, aboutSheet);
}

void Controller_Tarnwhistle_pano::showAboutSheet(QWidget* window, QDialog* theSheet) {
    if (!theSheet) return;
    WhiteBackground(theSheet);
    withWindow_beginSheet(window, theSheet, nullptr);
}

void Controller_Tarnwhistle_pano::aboutOKPressed() { QevEndSheetWithSender(aboutSheet, 1); }

void Controller_Tarnwhistle_pano::aboutURLPressed() {
    // The sheet is ended with 0 before the home page is opened.
    QevEndSheetWithSender(aboutSheet, 0);
    SendUserToQWHomePage();
}
