/*
 * Runs the plug-in's dialog through one shared controller, which is created on first use. It finds
 * its widgets in the loaded layout by object name, wires their actions, and copies values between
 * the controls and the global Parameters in both directions. Every change ends in
 * controlsChangedSoUpdatePreview: it reads the controls into the settings, takes an undo snapshot
 * and asks the progressive preview manager for a new preview. Typed text and colour wells wait a
 * second before doing this. showWindow runs a modal loop whose idle work watches for Ctrl-C and
 * advances stepwise picture reading. The memory dots are slots of saved settings, each with a
 * file, a status (0 empty, 1 filled, 2 current) and a persistence flag; the first finished preview
 * stashes the settings in a non-persistent dot.
 */
#include "ui/dialog.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDialog>
#include <QFile>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStandardItemModel>
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/strings.h"
#include "host_access/FilterBigDocument.h"
#include "host_access/host_rects.h"
#include "platform/appkit/animation.h"
#include "platform/appkit/notifications.h"
#include "platform/appkit/run_loop.h"
#include "polyhedra/polyhedron_params.h"
#include "records/data.h"
#include "records/parameters.h"
#include "records/plugin_globals.h"
#include "records/work_area.h"
#include "shell/defaults.h"
#include "shell/mode_catalogue.h"
#include "shell/preview_pyramid.h"
#include "shell/renderable.h"
#include "shell/settings_persistence.h"
#include "shell/settings_files.h"
#include "ui/control_enabling.h"
#include "ui/hover_button.h"
#include "ui/mode_menu.h"
#include "ui/preview_manager.h"
#include "ui/preview_zoom.h"
#include "ui/proxy_view.h"
#include "ui/pyramid_images.h"
#include "pyramid/picture_reading.h"
#include "pyramid/pyramid.h"
#include "shell/settings_file.h"
#include "solids/kept_solids.h"
#include "platform/host/filter_record.h"
#include "ui_panoDialog.h"

namespace {

// A function-local static, so it starts null. It is returned by reference so that
// releaseSharedInstance can reset the same pointer that sharedInstance and exists read.
Controller_Tarnwhistle_pano*& SharedController() {
    static Controller_Tarnwhistle_pano* controller = nullptr;
    return controller;
}

// Prints only when DialogTrace's tracing is on.
void Log(const char* text) { DialogTrace("%s", text); }

}  // namespace

QString NumberFormatter::stringFromNumber(float v) const {
    // The user's locale (its decimal mark, its digits); the settings keep
    // the number itself.
    QLocale here;
    // Without group separators, 1234.5 is written as "1234.5", not "1,234.5", so the text can be
    // read back into a slider.
    here.setNumberOptions(QLocale::OmitGroupSeparator);
    // Three decimals, then trailing zeros are cut. For example, 12.5 gives "12.500" and then
    // "12.5"; 3.0 gives "3.000", then "3." and finally "3".
    QString s = here.toString(double(v), 'f', 3);
    const QString mark = here.decimalPoint(), zero = here.zeroDigit();
    // Zeros are cut only after a decimal mark, so whole-number text such as "100" keeps its zeros.
    if (s.contains(mark)) {
        while (s.endsWith(zero)) s.chop(zero.size());
        if (s.endsWith(mark)) s.chop(mark.size());
    }
    // A small negative value such as -0.0001 rounds to "-0.000" and is trimmed to "-0", which is
    // then shown as "0".
    if (s == here.negativeSign() + zero) s = zero;
    return s;
}

namespace {

// Each pop-up item carries the value of its field (the output menu skips
// the codes without a mode); a value without an item selects none.
void SelectField(QComboBox* popup, int32_t value) {
    // findData gives -1 for an absent value, and setCurrentIndex(-1) leaves the pop-up showing no
    // item.
    if (popup) popup->setCurrentIndex(popup->findData(value));
}

// A pop-up showing no item leaves its field as it was.
void ReadField(QComboBox* popup, int32_t* field) {
    // The stored item data is the field's value, not the item's position.
    if (popup && popup->currentIndex() >= 0) *field = popup->currentData().toInt();
}

// Items with the values 1, 2, 3... in order.
void FillNumbered(QComboBox* popup, const QStringList& captions) {
    popup->clear();
    // Values start at 1, so the grid pop-up's "none" is 1 and "5°" is 2.
    for (int i = 0; i < captions.size(); ++i) popup->addItem(captions[i], i + 1);
}

// Previews saved with settings and dots are taken at this many points a
// side; the dot thumbnail shows previews of this many pixels.
constexpr int kSavedPreviewPoints = 240;
constexpr int64_t kThumbnailPixels = 128;

// Memory dot frames: top-left corners in the container, y downward.
constexpr int kMemdotMargin = 8;
constexpr int kMemdotSide = 8;
// Offsets from the container's margin. For example, slot 0 sits at (8 + 8, 8 + 0) = (16, 8).
constexpr int kMemdotXY[kMemoryDots][2] = {
    {8, 0},     {12, 12},   {12, 24},   {8, 37},    {4, 50},    {0, 63},    {0, 76},   {4, 88},   {11, 99},
    {19, 109},  {30, 117},  {42, 126},  {55, 132},  {70, 136},  {85, 136},  {99, 132}, {112, 126}, {124, 117},
    {133, 105}, {139, 92},  {143, 77},  {143, 62},  {139, 48},  {133, 35},  {124, 23},
};

// Modes this build cannot render stay in their menu, greyed, with the
// reason as their tooltip.
void GreyRefusedItem(QComboBox* popup, int index, const std::string& why) {
    // If the model is not a QStandardItemModel, the cast gives null and the item stays enabled
    // with no tooltip.
    auto* model = qobject_cast<QStandardItemModel*>(popup->model());
    if (QStandardItem* item = model ? model->item(index) : nullptr) {
        item->setEnabled(false);
        item->setToolTip(QString::fromStdString(why));
    }
}

// An input layout's reason: the factory settings with that one mode.
void MarkRefusedInputModes(QComboBox* popup) {
    // The defaults are read once and copied for each refused mode, so every probe differs from the
    // factory settings only in its input mode.
    auto factory = std::make_unique<Parameters>();
    GrabDefaultSettings(factory.get());
    for (int i = 0; i < popup->count(); ++i) {
        const int32_t mode = popup->itemData(i).toInt();
        // Renderable modes are skipped without building a probe.
        if (InputModeIsRenderable(mode)) continue;
        Parameters probe = *factory;
        probe.inputMode = mode;
        GreyRefusedItem(popup, i, WhatThisBuildCannotRender(probe));
    }
}

// Why this build refuses the de-halo switch, or empty when it draws it.
std::string DehaloRefusal() {
    // Worked out once, on the first call, by asking what stops the defaults with de-halo switched
    // on from rendering.
    static const std::string why = [] {
        auto probe = std::make_unique<Parameters>();
        GrabDefaultSettings(probe.get());
        probe->dehalo = 1;
        return WhatThisBuildCannotRender(*probe);
    }();
    return why;
}

// The next item from index by increment that the user may choose, wrapping
// around; index itself when there is none.
int NextEnabledItem(const QComboBox* popup, int index, int increment) {
    // Without a QStandardItemModel every item counts as enabled, so this becomes a plain wrapping
    // step.
    const auto* model = qobject_cast<const QStandardItemModel*>(popup->model());
    const int n = popup->count();
    int i = index;
    // At most n steps, so a pop-up whose items are all disabled ends the loop and returns index.
    // For example, from index 0 with increment -1 it goes to n - 1.
    for (int step = 0; step < n; ++step) {
        i += increment;
        if (i < 0) i = n - 1;
        if (i >= n) i = 0;
        const QStandardItem* item = model ? model->item(i) : nullptr;
        if (!item || item->isEnabled()) return i;
    }
    return index;
}

}  // namespace

// On success, or when there are no settings, why is left untouched.
bool PreviewCanRender(std::string* why) {
    if (!gParams) return false;
    std::string missing = WhatThisBuildCannotRender(*gParams);
    if (missing.empty()) return true;
    if (why) *why = std::move(missing);
    return false;
}

void DialogTrace(const char* format, ...) {
    // The environment is read once, on the first trace; every message is then written to standard
    // error with a newline added.
    static const bool tracing = std::getenv("VORNESK_TRACE") != nullptr;
    if (!tracing) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

// ---- the shared instance ----

Controller_Tarnwhistle_pano* Controller_Tarnwhistle_pano::sharedInstance() {
    Controller_Tarnwhistle_pano*& c = SharedController();
    // init_further runs only when the instance is first made, so the layout is built and wired
    // once per instance.
    if (!c) {
        c = new Controller_Tarnwhistle_pano();
        c->init_further();
    }
    return c;
}

bool Controller_Tarnwhistle_pano::exists() { return SharedController() != nullptr; }

void Controller_Tarnwhistle_pano::releaseSharedInstance() {
    // Reset after deleting, so that a later sharedInstance builds a new controller instead of
    // returning the deleted one.
    delete SharedController();
    SharedController() = nullptr;
}

Controller_Tarnwhistle_pano::Controller_Tarnwhistle_pano() { MemoryDotArray.reserve(kMemoryDots); }

Controller_Tarnwhistle_pano::~Controller_Tarnwhistle_pano() {
    // Delayed calls and notifications aimed at this object, or at the preview pane, are removed so
    // that none arrive after it is deleted.
    NSNotificationCenter_removeObserver(this);
    NSObject_cancelPreviousPerformRequests(this);
    if (proxyPreview) NSObject_cancelPreviousPerformRequests(proxyPreview);
    delete dissolveWindow;
}

void Controller_Tarnwhistle_pano::init_further() {
    // Made first: cancelPressed and dismissTheMainGUI call ppm without checking it.
    ppm = std::make_unique<ProgressivePreviewManager>();
    // The preview stays suspended while the layout is built and wired, and is resumed after.
    if (gData) gData->suspendPreview = 1;
    Q_INIT_RESOURCE(resources);
    dissolveWindow = new Window();
    Ui::panoDialog form;
    form.setupUi(dissolveWindow);
    // Outlets have to be found before the connect steps, which read them.
    findOutlets();
    findSheetOutlets();
    connectActions();
    connectSheetActions();
    connectFileActions();
    if (gData) gData->suspendPreview = 0;
    // Set so that the first preview that finishes drawing stashes a memory dot
    // (finishedDrawingProxy).
    gNeverDrewProxy = true;
    currentPresetFilenameUnicode = "";
    // A notification without the preset-name key is ignored.
    NSNotificationCenter_addObserver(this, kNewPresetNameNotification, [this](const NSUserInfo& info) {
        const auto name = info.find(kPresetNameKey);
        if (name != info.end()) presetNameChanged(QString::fromStdString(name->second));
    });
}

void Controller_Tarnwhistle_pano::findOutlets() {
    Window* w = dissolveWindow;
    // Looks for a child of the outlet's own widget type with that object name. A missing or
    // differently typed child leaves the outlet null, and every later use checks for that.
    auto find = [w](auto*& outlet, const char* name) {
        outlet = w->findChild<std::remove_reference_t<decltype(*outlet)>*>(name);
    };
    find(proxyPreview, "proxyPreview");
    find(zoom_in, "zoom_in");
    find(zoom_out, "zoom_out");
    find(zoom_100, "zoom_100");
    find(zoom_percent, "zoom_percent");
    find(latitude, "latitude");
    find(longitude, "longitude");
    find(spin, "spin");
    find(FOV, "FOV");
    find(tabs, "tabs");
    find(sharpen, "sharpen");
    find(latitude_text, "latitude_text");
    find(longitude_text, "longitude_text");
    find(spin_text, "spin_text");
    find(FOV_text, "FOV_text");
    find(tabs_text, "tabs_text");
    find(sharpen_text, "sharpen_text");
    find(flip, "flip");
    find(transparent_gaps, "transparent_gaps");
    find(indicatrix, "indicatrix");
    find(faces, "faces");
    find(anamorph, "anamorph");
    find(dehalo, "dehalo");
    find(edges, "edges");
    find(line_color, "line_color");
    find(tab_color, "tab_color");
    find(background_color, "background_color");
    find(previewquality, "previewquality");
    find(grid, "grid");
    find(input_popup, "input_popup");
    find(output_popup, "output_popup");
    find(glue_all, "glue_all");
    find(previewquality_stepper, "previewquality_stepper");
    find(grid_stepper, "grid_stepper");
    find(input_stepper, "input_stepper");
    find(output_stepper, "output_stepper");
    find(glue_stepper_all, "glue_stepper_all");
    find(ok, "ok");
    find(cancel, "cancel");
    find(undo, "undo");
    find(dice, "dice");
    find(constrained, "constrained");
    find(randomseed, "randomseed");
    find(factory, "factory");
    find(little_planet, "little_planet");
    find(export_faces, "export_faces");
    find(preset_name, "preset_name");
    find(MemdotContainer, "MemdotContainer");
    find(MemdotThumbnailBox, "MemdotThumbnailBox");
    find(MemdotThumbnail, "MemdotThumbnail");
    // The zoom label is as wide as its widest text ("100%", zoom never passes
    // it) from the start: a wider text would widen the window.
    if (zoom_percent)
        zoom_percent->setMinimumWidth(zoom_percent->fontMetrics().horizontalAdvance("100%") +
                                      2 * zoom_percent->margin() + 2);
    // The sliders' ranges, increments and continuity are properties of the layout.
    for (Slider* s : {latitude, longitude, spin, FOV, tabs, sharpen}) {
        if (!s) continue;
        // A property missing from the layout reads as 0.
        s->setRange(s->property("minValue").toDouble(), s->property("maxValue").toDouble(),
                    s->property("increment").toDouble());
        s->setContinuous(s->property("continuous").toBool());
    }
}

void Controller_Tarnwhistle_pano::connectActions() {
    if (dissolveWindow) {
        // Both the close box and the cancel key take the same path as the Cancel button.
        dissolveWindow->closeClicked = [this] { mainCloseButtonClicked(); };
        dissolveWindow->cancelKey = [this] { cancelPressed(); };
    }
    for (Slider* s : {latitude, longitude, spin, FOV, tabs, sharpen})
        if (s) s->action = [this](QWidget* sender) { slidersMoved(static_cast<Slider*>(sender)); };
    for (TextField* t : {latitude_text, longitude_text, spin_text, FOV_text, tabs_text, sharpen_text})
        if (t) t->keyUp = [this](TextField* field) { textFieldKeyUp(field); };
    for (QCheckBox* c : {flip, transparent_gaps, indicatrix, faces, anamorph, dehalo, edges})
        if (c) SetAction(c, [this](QWidget* sender) { controlChangesPreview(sender); });
    for (QComboBox* p : std::initializer_list<QComboBox*>{previewquality, grid, input_popup, output_popup, glue_all})
        if (p) SetAction(p, [this](QWidget* sender) { somePopupChanged(sender); });
    using StepperAction = void (Controller_Tarnwhistle_pano::*)(Stepper*);
    const std::pair<Stepper*, StepperAction> steppers[] = {
        {input_stepper, &Controller_Tarnwhistle_pano::inputStepperPressed},
        {output_stepper, &Controller_Tarnwhistle_pano::outputStepperPressed},
        {previewquality_stepper, &Controller_Tarnwhistle_pano::previewqualityStepperPressed},
        {grid_stepper, &Controller_Tarnwhistle_pano::gridStepperPressed},
        {glue_stepper_all, &Controller_Tarnwhistle_pano::glueStepperPressed}};
    for (auto [stepper, method] : steppers)
        if (stepper) stepper->action = [this, method = method](QWidget* s) { (this->*method)(static_cast<Stepper*>(s)); };
    // The line colour goes straight to the delayed refresh, while the tab and background wells log
    // first.
    if (line_color) line_color->action = [this](QWidget* sender) { waitAWhileAndThenRefreshProxy(sender); };
    if (tab_color) tab_color->action = [this](QWidget* sender) { tab_color_pressed(static_cast<ColorWell*>(sender)); };
    if (background_color)
        background_color->action = [this](QWidget* sender) {
            background_color_pressed(static_cast<ColorWell*>(sender));
        };
    const std::pair<QPushButton*, void (Controller_Tarnwhistle_pano::*)()> buttons[] = {
        {ok, &Controller_Tarnwhistle_pano::okPressed},
        {cancel, &Controller_Tarnwhistle_pano::cancelPressed},
        {undo, &Controller_Tarnwhistle_pano::undo_pressed},
        {dice, &Controller_Tarnwhistle_pano::dice_pressed},
        {constrained, &Controller_Tarnwhistle_pano::constrained_pressed},
        {randomseed, &Controller_Tarnwhistle_pano::randomseed_pressed},
        {factory, &Controller_Tarnwhistle_pano::factory_pressed},
        {little_planet, &Controller_Tarnwhistle_pano::little_planet_pressed},
        {zoom_in, &Controller_Tarnwhistle_pano::zoom_in_pressed},
        {zoom_out, &Controller_Tarnwhistle_pano::zoom_out_pressed},
        {zoom_100, &Controller_Tarnwhistle_pano::zoom_100_pressed},
    };
    for (auto [button, method] : buttons)
        if (button) SetAction(button, [this, method = method](QWidget*) { (this->*method)(); });
    if (MemdotThumbnail) SetAction(MemdotThumbnail, [this](QWidget*) { memoryDotThumbnailPressed(); });
}

// ---- lifecycle ----

void Controller_Tarnwhistle_pano::startingUp() {
    Log("startingUp");
    // Only sets the flag; nothing is built until showWindow calls warmup.
    nowActive = true;
}

void Controller_Tarnwhistle_pano::shuttingDown() {
    Log("shuttingDown");
    nowActive = false;
}

void Controller_Tarnwhistle_pano::warmup() {
    // The controls are filled before the pane is asked to draw, so the first preview reads
    // settings that are already in the controls.
    prepareControls();
    if (proxyPreview) {
        proxyPreview->pleaseClearImmediately = false;
        proxyPreview->setNeedsDisplay();
    }
}

void Controller_Tarnwhistle_pano::beginShowWindow() {
    Log("showWindow ••••");
    // Reset for each showing, so every run stashes its own first dot.
    gNeverDrewProxy = true;
    runEndAsked = false;
    // Runs while the modal loop has no other work.
    NSApp_setIdleWork([this] {
        // A Ctrl-C at the host while no work runs ends the run, as Cancel does.
        if (ctrlCEndsTheRun()) {
            cancelPressed();
            return;
        }
        // The picture's smaller levels made off this thread take the coarse
        // copy's place: the preview is made again from the whole picture.
        if (PictureBeingRead() && !ReadPictureStep(gData) && !PictureBeingRead() && proxyPreview)
            proxyPreview->setNeedsDisplay();
        if (proxyPreview) proxyPreview->displayIfNeeded();
    });
    // Modal mode starts before solids are kept and before the controls are prepared; endShowWindow
    // undoes these steps in reverse.
    NSApp_beginModal(dissolveWindow);
    // Solids built while the dialog is up are kept, so that going back to
    // one (after an export's build, say) costs nothing.
    KeepSolidsBuilt(true);
    warmup();
    // A large picture is read a band a pass of the loop, the previews
    // reading a coarse copy meanwhile.
    if (gParams && BeginReadingPictureInSteps(gData, gParams->proxyScale)) ReadPictureBands();
}

void Controller_Tarnwhistle_pano::ReadPictureBands() {
    // Each band that still leaves work queues the next band on the dialog loop, so reading
    // interleaves with events instead of blocking them.
    DispatchToDialogLoop([this] {
        if (ReadPictureStep(gData)) ReadPictureBands();
    });
}

int Controller_Tarnwhistle_pano::endShowWindow() {
    // The idle work is cleared right after the loop ends, so the Ctrl-C check and picture steps
    // never run outside the modal session.
    const int code = NSApp_endModal();
    NSApp_setIdleWork(nullptr);
    // A sheet or panel still up goes with the window (its completion, which
    // would come once the loop has ended, is dropped).
    if (dissolveWindow)
        for (QDialog* sheet : dissolveWindow->findChildren<QDialog*>(Qt::FindDirectChildrenOnly))
            if (sheet->isVisible()) sheet->reject();
    KeepSolidsBuilt(false);
    if (SharedColorPanelExists()) CloseSharedColorPanel();
    if (dissolveWindow) dissolveWindow->hide();
    return code;
}

int Controller_Tarnwhistle_pano::showWindow() {
    beginShowWindow();
    // Passes are run until the modal session is stopped with a code.
    while (NSApp_modalPass(true)) {
    }
    return endShowWindow();
}

void Controller_Tarnwhistle_pano::cancelPressed() {
    // Pending delayed calls are dropped first, so a queued refresh cannot start a preview after
    // Cancel.
    killPendingRequests();
    // The running preview is aborted before the session stops with code 0. OK stops it with 1.
    ppm->abortAnyPreviewAndThenDoBlockSynchronously([this] {
        Log("cancel pressed");
        NSApp_stopModalWithCode(0);
        if (proxyPreview) {
            // The pane is told to clear at once rather than keep showing the last preview.
            proxyPreview->pleaseClearImmediately = true;
            proxyPreview->setNeedsDisplay();
        }
    });
}

void Controller_Tarnwhistle_pano::mainCloseButtonClicked() { cancelPressed(); }

void Controller_Tarnwhistle_pano::okPressed() {
    killPendingRequests();
    dismissTheMainGUI();
}

void Controller_Tarnwhistle_pano::dismissTheMainGUI() {
    ppm->abortAnyPreviewAndThenDoBlockSynchronously([this] {
        // OK also clears the dot thumbnail and removes the progress display before stopping with
        // code 1.
        if (MemdotThumbnail) MemdotThumbnail->setIcon(QIcon());
        removeMondoProgress();
        NSApp_stopModalWithCode(1);
        if (proxyPreview) {
            proxyPreview->pleaseClearImmediately = true;
            proxyPreview->setNeedsDisplay();
        }
    });
}

void Controller_Tarnwhistle_pano::killPendingRequests() {
    NSObject_cancelPreviousPerformRequests(this);
    if (proxyPreview) NSObject_cancelPreviousPerformRequests(proxyPreview);
}

// ---- controls ----

void Controller_Tarnwhistle_pano::prepareControls() {
    // Items carry values 1 to 3, as FillNumbered assigns.
    if (previewquality) FillNumbered(previewquality, {"good", "better", "best"});
    if (grid) FillNumbered(grid, {"none", "5°", "6°", "10°", "15°", "30°", "45°"});
    // Every mode the catalogue knows, numbered and grouped by family, those
    // this build refuses greyed.
    if (output_popup) output_popup->setEntries(OutputModeMenuEntries());
    if (input_popup) {
        input_popup->clear();
        // Every input mode from kInputEquirectangular to kInputModeCount inclusive, each item's
        // data being its mode number.
        for (int m = kInputEquirectangular; m <= kInputModeCount; ++m)
            input_popup->addItem(QString::fromUtf8(VorneskInputModeName(m)), m);
        MarkRefusedInputModes(input_popup);
    }
    if (glue_all) {
        glue_all->clear();
        buildGlueMenu(glue_all);
    }
    // The order matters. Memory-dot status is reset before the buttons are built, and
    // TouchPersistentMemdots comes after them, because MakeMemoryDotItemLookDifferent skips slots
    // that have no button yet.
    MakeEverythingUsable();
    addMondoProgress();
    if (proxyPreview) prepareProxyMetrics(proxyPreview->width(), proxyPreview->height(), proxyPreview->retinaScale());
    nameForSaving = myLocalizedStringFor("DefaultSettingsName");
    changeDisplayedPresetName(nameForSaving);
    if (MemdotThumbnail) MemdotThumbnail->setIcon(QIcon());
    InitMemoryDots();
    buildMemdots();
    TouchPersistentMemdots();
    // Runs after the pop-ups are filled, since SelectField can only select items that already
    // exist.
    Settings2Controls_Cocoa();
    if (proxyPreview) {
        proxyPreview->show();
        proxyPreview->setNeedsDisplay();
    }
    // The zoom buttons as the first preview will leave them, before it comes.
    FixZoomers(gData);
    fixZoomersHilitesEasy();
}

void Controller_Tarnwhistle_pano::Settings2Controls_Cocoa() {
    Parameters* p = gParams;
    if (!p) return;
    const std::pair<Slider*, float> sliders[] = {{latitude, p->latitude}, {longitude, p->longitude}, {spin, p->spin},
                                                 {FOV, p->FOV},           {tabs, p->tabs},           {sharpen, p->sharpen}};
    // Sliders first; copySlidersToText then shows their values in the text fields.
    for (auto [slider, value] : sliders)
        if (slider) slider->setFloatValue(value);
    const std::pair<QCheckBox*, int32_t> checks[] = {{flip, p->flip},           {transparent_gaps, p->transparent_gaps},
                                                     {indicatrix, p->indicatrix}, {faces, p->faces},
                                                     {anamorph, p->anamorph},   {dehalo, p->dehalo},
                                                     {edges, p->edges}};
    for (auto [box, state] : checks)
        if (box) box->setChecked(state != 0);
    setSwatch_fromQDRGB(line_color, p->line_color);
    setSwatch_fromQDRGB(tab_color, p->tab_color);
    setSwatch_fromQDRGB(background_color, p->background_color);
    SelectField(previewquality, p->previewquality);
    SelectField(grid, p->grid);
    SelectField(input_popup, p->inputMode);
    SelectField(output_popup, p->outputMode);
    SelectField(glue_all, p->glueMode);
    copySlidersToText();
    adjustHilites();
}

void Controller_Tarnwhistle_pano::Controls2Settings_Cocoa() {
    Parameters* p = gParams;
    if (!p) return;
    // The text fields are made to show the sliders before the values are read, so text and
    // settings agree.
    copySlidersToText();
    const std::pair<Slider*, float*> sliders[] = {{latitude, &p->latitude}, {longitude, &p->longitude},
                                                  {spin, &p->spin},         {FOV, &p->FOV},
                                                  {tabs, &p->tabs},         {sharpen, &p->sharpen}};
    for (auto [slider, field] : sliders)
        if (slider) *field = slider->floatValue();
    const std::pair<QCheckBox*, int32_t*> checks[] = {
        {flip, &p->flip},     {transparent_gaps, &p->transparent_gaps}, {indicatrix, &p->indicatrix},
        {faces, &p->faces},   {anamorph, &p->anamorph},                 {dehalo, &p->dehalo},
        {edges, &p->edges}};
    for (auto [box, field] : checks)
        if (box) *field = box->isChecked() ? 1 : 0;
    if (line_color) p->line_color = getQDRGBFromSwatch(line_color);
    if (tab_color) p->tab_color = getQDRGBFromSwatch(tab_color);
    if (background_color) p->background_color = getQDRGBFromSwatch(background_color);
    // A pop-up that shows no item leaves its setting as it was.
    ReadField(previewquality, &p->previewquality);
    ReadField(grid, &p->grid);
    ReadField(input_popup, &p->inputMode);
    ReadField(output_popup, &p->outputMode);
    ReadField(glue_all, &p->glueMode);
    adjustHilites();
}

void Controller_Tarnwhistle_pano::adjustHilites() {
    if (!gParams) return;
    HiliteLogic(gParams->outputMode);
    // A control the mode greys says why in its tooltip.
    const std::string caption = OutputModeCaption(gParams->outputMode);
    // An enabled control gets an empty tooltip; a greyed one gets the reason for its item.
    const auto enable = [&](QWidget* w, bool on, int64_t item) {
        if (!w) return;
        w->setEnabled(on);
        w->setToolTip(on ? QString() : QString::fromStdString(WhyControlIsGreyed(item, gParams->outputMode, caption)));
    };
    // The labels "field of view" and "tab size" grey with their sliders.
    QWidget* FOV_label = dissolveWindow ? dissolveWindow->findChild<QLabel*>("FOV_label") : nullptr;
    QWidget* tabs_label = dissolveWindow ? dissolveWindow->findChild<QLabel*>("tabs_label") : nullptr;
    // Without a work area the field-of-view and tab controls keep their current state.
    if (gData && gData->storage) {
        const int64_t* t = gData->storage->controlEnabling;
        for (QWidget* w : std::initializer_list<QWidget*>{FOV, FOV_text, FOV_label})
            enable(w, t[kItemFieldOfView] != 0, kItemFieldOfView);
        for (QWidget* w : std::initializer_list<QWidget*>{tabs, tabs_text, tabs_label})
            enable(w, t[kItemTabs] != 0, kItemTabs);
    }
    if (faces) {
        polyhedron_params pp{};
        get_polyhedron_params_from_output_mode(gParams->outputMode, &pp);
        // Follows the same rule as kItemPolyhedronA in HiliteLogic_core: enabled when the mode has
        // a shape code.
        enable(faces, pp.shapeCode != -1, kItemPolyhedronA);
    }
    // A switch this build refuses is greyed with the reason, as refused
    // modes are; turned on by loaded settings, it stays usable to turn off.
    if (dehalo) {
        const std::string refused = DehaloRefusal();
        // Enabled when the build draws de-halo, or when it is already checked so it can be turned
        // off.
        dehalo->setEnabled(refused.empty() || dehalo->isChecked());
        dehalo->setToolTip(QString::fromStdString(refused));
    }
    // Settings this build cannot render can be neither accepted nor exported:
    // the buttons say why.
    std::string why;
    const bool renders = PreviewCanRender(&why);
    const QString reason = renders ? QString() : QString::fromStdString(why);
    for (QPushButton* b : RenderingButtons()) {
        // Only the export-faces button also needs its table entry, and only when the settings
        // render at all. Every other case follows renders and shares its reason.
        if (b == export_faces && renders && gData && gData->storage)
            enable(b, gData->storage->controlEnabling[kItemExportFaces] != 0, kItemExportFaces);
        else {
            b->setEnabled(renders);
            b->setToolTip(reason);
        }
    }
}

std::vector<QPushButton*> Controller_Tarnwhistle_pano::RenderingButtons() const {
    std::vector<QPushButton*> buttons;
    if (ok) buttons.push_back(ok);
    if (export_faces) buttons.push_back(export_faces);
    // Found by name each time; buttons the layout lacks are skipped.
    for (const char* name : {"psdexport", "PSDWithSize", "cube_export", "lego"})
        if (auto* b = dissolveWindow ? dissolveWindow->findChild<QPushButton*>(name) : nullptr) buttons.push_back(b);
    return buttons;
}

NumberFormatter* Controller_Tarnwhistle_pano::fixFormatter() {
    // Made on first use and kept for the controller's life.
    if (!FloatFormatter) FloatFormatter = std::make_unique<NumberFormatter>();
    return FloatFormatter.get();
}

void Controller_Tarnwhistle_pano::sliderToText(Slider* slider, TextField* text) {
    if (slider && text) text->setText(fixFormatter()->stringFromNumber(slider->floatValue()));
}

void Controller_Tarnwhistle_pano::copySlidersToText() {
    const std::pair<Slider*, TextField*> pairs[] = {{latitude, latitude_text}, {longitude, longitude_text},
                                                    {spin, spin_text},         {FOV, FOV_text},
                                                    {tabs, tabs_text},         {sharpen, sharpen_text}};
    for (auto [slider, text] : pairs) sliderToText(slider, text);
}

void Controller_Tarnwhistle_pano::copyTextToSliders() {
    const std::pair<Slider*, TextField*> pairs[] = {{latitude, latitude_text}, {longitude, longitude_text},
                                                    {spin, spin_text},         {FOV, FOV_text},
                                                    {tabs, tabs_text},         {sharpen, sharpen_text}};
    for (auto [slider, text] : pairs)
        if (slider && text) slider->takeFloatValueFrom(text->text());
}

void Controller_Tarnwhistle_pano::slidersMoved(Slider* sender) {
    copySlidersToText();
    // Any pending end call for this slider is dropped before a new one is queued with no delay. A
    // burst of moves handled in one pass of the loop therefore updates the preview once.
    NSObject_cancelPreviousPerformRequests(this, "sliderEnded:", sender);
    NSObject_performSelectorAfterDelay(this, "sliderEnded:", sender, 0.0, [this, sender] { sliderEnded(sender); });
}

void Controller_Tarnwhistle_pano::sliderEnded(Slider*) { controlsChangedSoUpdatePreview(); }

void Controller_Tarnwhistle_pano::controlChangesPreview(QWidget*) { controlsChangedSoUpdatePreview(); }

void Controller_Tarnwhistle_pano::somePopupChanged(QWidget*) { controlsChangedSoUpdatePreview(); }

void Controller_Tarnwhistle_pano::typedInTextfield(QWidget*) { Log("typedInTextfield"); }

void Controller_Tarnwhistle_pano::inputStepperPressed(Stepper* sender) {
    nudgePopupsIndexBy(getIncrementFromStepper(sender), input_popup);
}

void Controller_Tarnwhistle_pano::outputStepperPressed(Stepper* sender) {
    nudgePopupsIndexBy(getIncrementFromStepper(sender), output_popup);
}

void Controller_Tarnwhistle_pano::previewqualityStepperPressed(Stepper* sender) {
    nudgePopupsIndexBy(getIncrementFromStepper(sender), previewquality);
}

void Controller_Tarnwhistle_pano::gridStepperPressed(Stepper* sender) {
    nudgePopupsIndexBy(getIncrementFromStepper(sender), grid);
}

void Controller_Tarnwhistle_pano::glueStepperPressed(Stepper* sender) {
    nudgePopupsIndexBy(getIncrementFromStepper(sender), glue_all);
}

void Controller_Tarnwhistle_pano::tab_color_pressed(ColorWell* sender) {
    Log("Pressed tab color");
    waitAWhileAndThenRefreshProxy(sender);
}

void Controller_Tarnwhistle_pano::background_color_pressed(ColorWell* sender) {
    Log("Pressed background color");
    waitAWhileAndThenRefreshProxy(sender);
}

RGBColor Controller_Tarnwhistle_pano::getQDRGBFromSwatch(const ColorWell* well) {
    return well ? well->color() : RGBColor{0, 0, 0};
}

void Controller_Tarnwhistle_pano::setSwatch_fromQDRGB(ColorWell* well, RGBColor color) {
    if (well) well->setColor(color);
}

void Controller_Tarnwhistle_pano::buildGlueMenu(QComboBox* popup) {
    if (!popup) return;
    for (int g = kGlueNormal; g <= kGlueModeCount; ++g) popup->addItem(QString::fromUtf8(GlueCaption(g)), g);
}

int Controller_Tarnwhistle_pano::getIncrementFromStepper(Stepper* stepper) {
    // The stepper is reset to 0 after each read, so every press is read fresh. A positive value
    // moves one item up the list (-1); any other value moves one item down (+1).
    const int value = stepper->intValue();
    stepper->setIntValue(0);
    return value > 0 ? -1 : 1;
}

void Controller_Tarnwhistle_pano::nudgePopupsIndexBy(int increment, QComboBox* popup) {
    // An empty pop-up or a missing one does nothing.
    if (!popup || popup->count() == 0) return;
    // Steps over the modes this build cannot render.
    popup->setCurrentIndex(NextEnabledItem(popup, popup->currentIndex(), increment));
    // Stepping counts as a pop-up change, so the preview is updated as if an item were picked.
    somePopupChanged(popup);
}

void Controller_Tarnwhistle_pano::textFieldKeyUp(TextField*) {
    // The sheets' fields have their own key handling.
    copyTextToSliders();
    waitAWhileAndThenRefreshProxy(nullptr);
}

// ---- refresh and commands ----

void Controller_Tarnwhistle_pano::controlsChangedSoUpdatePreview() {
    // With no work area the controls are not read into the settings at all.
    if (!gData || !gData->storage) {
        Log("nil storage, so bailing.");
        return;
    }
    // The settings are read first, so the undo snapshot and the preview both see the new values.
    Controls2Settings_Cocoa();
    UndoSnapshotCocoa(1);
    updateProxy();
}

void Controller_Tarnwhistle_pano::gSettings_ChangedSoUpdatePreview() {
    // The settings have already changed, so they are snapshotted and pushed out to the controls
    // rather than read back from them.
    UndoSnapshotCocoa(1);
    Settings2Controls_Cocoa();
    updateProxy();
}

void Controller_Tarnwhistle_pano::updateProxy() {
    if (proxyPreview) ppm->requestNewProgressivePreviewForGUIItem(proxyPreview);
}

void Controller_Tarnwhistle_pano::waitAWhileAndThenRefreshProxy(const void* sender) {
    // Only the pending refresh is replaced; other delayed calls stay, the
    // pane's end of drawing among them (which makes the first stash).
    NSObject_cancelPreviousPerformRequests(this, "delayedRefreshProxy:", nullptr);
    Log("waiting...");
    // Each call restarts the one-second wait, so only the last of a run of keystrokes or colour
    // changes refreshes the preview.
    NSObject_performSelectorAfterDelay(this, "delayedRefreshProxy:", nullptr, 1.0,
                                       [this, sender] { delayedRefreshProxy(sender); });
}

void Controller_Tarnwhistle_pano::delayedRefreshProxy(const void*) {
    Log("in delayedRefreshProxy");
    controlsChangedSoUpdatePreview();
}

void Controller_Tarnwhistle_pano::undo_pressed() {
    if (!gParams) return;
    // Undo goes back in the settings, not in the name shown: the name the
    // snapshot carried would leave the label and the settings apart.
    char name[kPresetNameLength];
    // The name is saved before UndoRead and restored after it, so the undone settings keep the
    // name currently shown.
    std::memcpy(name, gParams->presetName, sizeof name);
    UndoRead();
    std::memcpy(gParams->presetName, name, sizeof name);
    Settings2Controls_Cocoa();
    updateProxy();
}

namespace {

// The shared tail of the commands that replace settings. It shows the localised name, pushes the
// settings to the controls, then reads them back through the usual path, which also takes an undo
// snapshot and updates the preview.
void RoadOfANamedCommand(Controller_Tarnwhistle_pano* c, const char* key) {
    c->changeDisplayedPresetName(Controller_Tarnwhistle_pano::myLocalizedStringFor(key));
    c->Settings2Controls_Cocoa();
    c->controlsChangedSoUpdatePreview();
}

}  // namespace

void Controller_Tarnwhistle_pano::dice_pressed() {
    if (!gParams) return;
    RandomizeSettings(gParams);
    RoadOfANamedCommand(this, "RandomSettings");
}

void Controller_Tarnwhistle_pano::constrained_pressed() {
    Log("Pressed constrained button");
    if (!gParams) return;
    RandomizeSettingsConstrained(gParams);
    RoadOfANamedCommand(this, "RandomSettings");
}

void Controller_Tarnwhistle_pano::randomseed_pressed() {
    if (!gParams) return;
    // Masking with 2047 keeps the seed in 0 to 2047.
    gParams->randomSeed = int32_t(random() & 2047);
    RoadOfANamedCommand(this, "RandomSettings");
}

void Controller_Tarnwhistle_pano::factory_pressed() {
    Log("Pressed factory button");
    if (!gParams) return;
    // Only the orientation is reset, in both its float and degree fields; every other setting
    // stays as it is.
    gParams->latitude = gParams->longitude = gParams->spin = 0.0f;
    gParams->latitudeDegrees = gParams->longitudeDegrees = gParams->spinDegrees = 0;
    Settings2Controls_Cocoa();
    controlsChangedSoUpdatePreview();
}

void Controller_Tarnwhistle_pano::little_planet_pressed() {
    if (!gParams) return;
    GrabSpecializedSettings(gParams);
    RoadOfANamedCommand(this, "little planet");
}

void Controller_Tarnwhistle_pano::makeLabelAnimatable(QWidget* view) {
    CATransitionFade_addToView(view, "changeTextTransition", 0.5);
}

void Controller_Tarnwhistle_pano::changeDisplayedPresetName(const QString& name) {
    makeLabelAnimatable(preset_name);
    // A null name leaves the label's text alone, though the fade is still added.
    if (preset_name && !name.isNull()) preset_name->setText(name);
}

void Controller_Tarnwhistle_pano::presetNameChanged(const QString& name) { SetCurrentPresetFilenameToNSString(name); }

void Controller_Tarnwhistle_pano::SetCurrentPresetFilenameToNSString(const QString& name) {
    currentPresetFilenameUnicode = name;
    CloneUnicodePresetNameToCPresetName();
}

void Controller_Tarnwhistle_pano::CloneUnicodePresetNameToCPresetName() {
    if (!gParams) return;
    // The shown name is stored as a Mac OS Roman C string, which may be cut to fit, and the
    // Unicode copy is then rebuilt from it.
    MacRomanCString(currentPresetFilenameUnicode, gParams->presetName, kPresetNameLength);
    CloneCPresetNameToUnicodePresetName(gParams);
}

// ---- zoom ----

void Controller_Tarnwhistle_pano::zoom_in_pressed() {
    if (!gParams || !gData) return;
    int64_t changed = 0;
    // Handle3Zoomers reports whether the zoom moved. The buttons and tooltips are refreshed either
    // way, but a new preview is requested only on a change.
    Handle3Zoomers(gData, kItemZoomIn, &changed);
    FixZoomers(gData);
    fixZoomersHilitesEasy();
    if (changed) controlsChangedSoUpdatePreview();
}

void Controller_Tarnwhistle_pano::zoom_out_pressed() {
    if (!gParams || !gData) return;
    int64_t changed = 0;
    Handle3Zoomers(gData, kItemZoomOut, &changed);
    FixZoomers(gData);
    fixZoomersHilitesEasy();
    if (changed) controlsChangedSoUpdatePreview();
}

void Controller_Tarnwhistle_pano::zoom_100_pressed() {
    Log("Pressed zoom 100 button");
    if (!gParams || !gData) return;
    // Where zooming is not supported, the zoom step is skipped and only the preview is refreshed.
    if (ZoomingSupported()) {
        int64_t changed = 0;
        Handle3Zoomers(gData, kItemZoom100, &changed);
        FixZoomers(gData);
        fixZoomersHilitesEasy();
    }
    // At 100 % already the preview is refreshed all the same.
    controlsChangedSoUpdatePreview();
}

void Controller_Tarnwhistle_pano::updateCursor() {
    if (proxyPreview) proxyPreview->setCursor(Qt::ArrowCursor);
}

void Controller_Tarnwhistle_pano::fixZoomersHilitesEasy() { FixZoomersHilitesCocoa(zoom_in, zoom_out, zoom_100); }

void Controller_Tarnwhistle_pano::FixZoomersHilitesCocoa(QPushButton* in, QPushButton* out, QPushButton* the100) {
    if (!gData || !gData->storage || !gParams) return;
    const int64_t* t = gData->storage->controlEnabling;
    // A greyed zoom button says why.
    const bool zooms = ZoomingSupported();
    // An enabled button names its action. A greyed one gives the zoom limit when the host zooms,
    // and otherwise says that the host does not zoom.
    const auto enable = [zooms](QPushButton* b, bool on, const char* what, const char* why) {
        if (!b) return;
        b->setEnabled(on);
        b->setToolTip(QString::fromUtf8(on ? what : zooms ? why : "This host does not let the preview zoom."));
    };
    enable(in, t[kItemZoomIn] != 0, "Zoom in",
           "The preview is at 100%, one picture pixel to a screen pixel: it zooms in no further.");
    enable(out, t[kItemZoomOut] != 0, "Zoom out", "The preview shows the whole picture: it zooms out no further.");
    enable(the100, t[kItemZoom100] != 0, "Show the picture at 100%: one image pixel to a screen pixel",
           "The whole picture is shown at 100% already.");
    // The button says what it does; the label beside it shows the zoom.
    if (zoom_percent) zoom_percent->setText(QString("%1%").arg(gParams->proxyScale ? 100 / gParams->proxyScale : 0));
}

QRect Controller_Tarnwhistle_pano::getProxySnapRect() const {
    if (!gData || !proxyPreview) return QRect();
    const VRect f = gData->filterRect;
    // The side is the smaller filter dimension in points, at least 1. For example, a 2000 by 1000
    // filter at retina scale 2 gives 500. A pane centred at (300, 200) then gives a square from
    // (42, -60).
    const double smaller = double(std::min(int64_t(f.right) - f.left, int64_t(f.bottom) - f.top));
    const int side = std::max(1, int(smaller / proxyPreview->retinaScale()));
    const QRectF frame = QRectF(proxyPreview->geometry()).normalized();
    return QRect(int(std::lround(frame.center().x() - 8 - side / 2.0)),
                 int(std::lround(frame.center().y() - 10 - side / 2.0)), side, side);
}

void Controller_Tarnwhistle_pano::prepareProxyMetrics(double width, double height, double scale) {
    if (!gData || !gParams) return;
    // The pane's size in device pixels; a 400 by 300 pane at scale 2 asks for 800 by 600.
    const VRect request{0, 0, int32_t(height * scale), int32_t(width * scale)};
    const VRect filter = GetFilterRect();
    const int16_t factor = CalcDefaultProxyScaleFactor(filter, request, nullptr, nullptr);
    // The same factor goes to the work area's copy and to the settings, and the offsets are
    // clamped to it.
    gData->zoomDivisorCopy = factor;
    gParams->proxyScale = factor;
    ClampProxyOffsets(gData, factor);
}

// ---- memory dots ----

const char* Controller_Tarnwhistle_pano::MemdotImageName(uint16_t state, bool persistent) {
    // An empty dot is a clear circle whatever its persistence. Filled dots are blue and the
    // current one orange, as a circle when persistent and a square when not. Any other status
    // gives an empty name, which leaves the button with no icon.
    switch (state) {
        case 0: return "memdot-clear-circle";
        case 1: return persistent ? "memdot-blue-circle" : "memdot-blue-square";
        case 2: return persistent ? "memdot-orange-circle" : "memdot-orange-square";
        default: return "";
    }
}

void Controller_Tarnwhistle_pano::InitMemoryDots() {
    MemDotStatus.fill(0);
    CurrentlyHoveringOverMemoryDot = RecentlyHoveringOverMemoryDot = -1;
}

void Controller_Tarnwhistle_pano::buildMemdots() { buildMemdotsInBox(MemdotContainer, MemdotThumbnailBox); }

void Controller_Tarnwhistle_pano::buildMemdotsInBox(QFrame* container, QFrame* thumbnailBox) {
    // The previous buttons are deleted first, so a rebuild does not leave extra dots behind.
    for (HoverButton* b : MemoryDotArray) delete b;
    MemoryDotArray.clear();
    if (!container) return;
    for (int slot = 0; slot < kMemoryDots; ++slot) {
        // Slot 1, for example, gets an 8 by 8 button at (8 + 12, 8 + 12) = (20, 20).
        HoverButton* button = createButtonWithSuperView(
            container, QRect(kMemdotMargin + kMemdotXY[slot][0], kMemdotMargin + kMemdotXY[slot][1], kMemdotSide, kMemdotSide),
            0, false);
        button->setObjectName(QString("memdot%1").arg(slot));
        // The tag holds the slot; memoryDotPressed reads it back.
        button->tag = slot;
        button->action = [this, button](QWidget*) { memoryDotPressed(button); };
        MemoryDotArray.push_back(button);
    }
    // The thumbnail box is placed at (29, 35) inside the container.
    if (thumbnailBox) thumbnailBox->move(kMemdotMargin + 21, kMemdotMargin + 27);
    container->show();
}

HoverButton* Controller_Tarnwhistle_pano::createButtonWithSuperView(QWidget* view, QRect frame, int state,
                                                                    bool continuous) {
    auto* button = new HoverButton_Tarnwhistle_pano(view);
    button->setGeometry(frame);
    button->setIconSize(frame.size());
    // A non-zero state makes the button checkable and checked; buildMemdotsInBox passes 0, so the
    // dots are plain buttons.
    button->setCheckable(state != 0);
    button->setChecked(state != 0);
    button->setAutoRepeat(continuous);
    button->show();
    return button;
}

void Controller_Tarnwhistle_pano::memoryDotPressed(HoverButton* sender) {
    if (sender) ReactToClickOnMemoryDot(sender->tag, sender->clickModifiers());
}

void Controller_Tarnwhistle_pano::memoryDotThumbnailPressed() {
    ReactToMemdotThumbnailPressed(ModifierFlagsFromQt(QGuiApplication::keyboardModifiers()));
}

int Controller_Tarnwhistle_pano::GetEmptyMemdot() const {
    // The lowest empty slot; -1 when every dot holds settings.
    for (int slot = 0; slot < kMemoryDots; ++slot)
        if (MemDotStatus[size_t(slot)] == 0) return slot;
    return -1;
}

void Controller_Tarnwhistle_pano::TouchPersistentMemdots() {
    // Persistent dots are marked filled when the dialog is prepared. Then every dot is redrawn,
    // empty ones included.
    for (int slot = 0; slot < kMemoryDots; ++slot)
        if (MemDotIsPersistent[slot]) MemDotStatus[slot] = 1;
    for (int slot = 0; slot < kMemoryDots; ++slot) MakeMemoryDotItemLookDifferent(slot);
}

void Controller_Tarnwhistle_pano::MakeMemoryDotItemLookDifferent(int slot) {
    // An out-of-range slot is moved to the nearest end, then skipped when that slot has no button
    // yet.
    slot = std::clamp(slot, 0, kMemoryDots - 1);
    if (slot >= int(MemoryDotArray.size())) return;
    const char* name = MemdotImageName(MemDotStatus[slot], MemDotIsPersistent[slot] != 0);
    HoverButton* button = MemoryDotArray[slot];
    button->setProperty("imageName", QString(name));
    // Images come from the ":/pano/" resources, for example ":/pano/memdot-blue-circle.png".
    button->setIcon(*name ? QIcon(QString(":/pano/%1.png").arg(name)) : QIcon());
    button->setToolTip(MemdotTooltip(slot));
    button->update();
}

QString Controller_Tarnwhistle_pano::MemdotTooltip(int slot) const {
    const QString number = QString("dot %1").arg(slot + 1);
    const bool filled = MemDotStatus[slot] == 1 || MemDotStatus[slot] == 2;
    // Any status other than 1 or 2 counts as empty.
    if (!filled) return number + ": empty. " + myLocalizedStringFor("MemdotTooltip");
    // What the dot holds: its settings' modes, read from its file.
    QString holds = "settings whose file cannot be read";
    const int fd = open(FileZerp_Get2019MemoryDotsFilePathForIndex(slot).c_str(), O_RDONLY);
    if (fd >= 0) {
        auto kept = std::make_unique<Parameters>();
        // The file is read into the defaults. A result of 0 counts as a successful read, and any
        // other result keeps the "cannot be read" text.
        GrabDefaultSettings(kept.get());
        if (ReadSettingsFile(fd, kept.get(), true, nullptr, nullptr, nullptr) == 0)
            holds = QString::fromStdString(OutputModeCaption(kept->outputMode)) + " from " +
                    QString::fromUtf8(VorneskInputModeName(kept->inputMode));
        // The file is closed whether the read succeeded or not.
        close(fd);
    }
    return number + ": " + holds + (MemDotIsPersistent[slot] ? ", kept across runs" : ", kept for this session") +
           (MemDotStatus[slot] == 2 ? ", in use. " : ". ") + myLocalizedStringFor("MemdotTooltipFilled");
}

void Controller_Tarnwhistle_pano::MakeNoMemoryDotCurrent() {
    for (int slot = 0; slot < kMemoryDots; ++slot)
        if (MemDotStatus[slot] == 2) {
            MemDotStatus[slot] = 1;
            MakeMemoryDotItemLookDifferent(slot);
        }
}

void Controller_Tarnwhistle_pano::ANewMemdotBecomesCurrent(int slot) {
    // Slots outside the dot range are ignored.
    if (slot < 0 || slot >= kMemoryDots) return;
    MakeNoMemoryDotCurrent();
    MemDotStatus[slot] = 2;
    MakeMemoryDotItemLookDifferent(slot);
}

int Controller_Tarnwhistle_pano::GetNonpersistentMemdot() const {
    // The first non-persistent slot, whether it is filled or not; -1 when every dot persists.
    for (int slot = 0; slot < kMemoryDots; ++slot)
        if (!MemDotIsPersistent[slot]) return slot;
    return -1;
}

void Controller_Tarnwhistle_pano::DoTotalMemoryDotSave(int slot) {
    if (slot < 0 || slot >= kMemoryDots) return;
    // A 240-point preview is built before saving, so the dot's file carries a picture for its
    // thumbnail.
    if (proxyPreview) BuildPreviewFromNSImage(proxyPreview->previewWithPointSize(kSavedPreviewPoints));
    SaveToMemoryDotCocoa(slot);
    ANewMemdotBecomesCurrent(slot);
    // The hover record is cleared so that ReactToHoverOverMemoryDot does not skip the slot it was
    // already on, and shows the new thumbnail.
    CurrentlyHoveringOverMemoryDot = -1;
    ReactToHoverOverMemoryDot(slot, true, true);
}

void Controller_Tarnwhistle_pano::DoTotalMemoryDotLoad(int slot) {
    if (slot < 0 || slot >= kMemoryDots || !gParams) return;
    // A dot whose file is gone keeps the settings and becomes empty.
    const std::string path = FileZerp_Get2019MemoryDotsFilePathForIndex(slot);
    // A file left at the legacy path is moved to the new path first. The file's existence is then
    // tested by opening it for reading.
    FileZerp_ifNoFileExistsAtNewPath_thenTryMovingItFromOldPath(path, FileZerp_GetLegacyMemoryDotsFilePathForIndex(slot));
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        std::fclose(f);
    } else {
        MemDotStatus[slot] = 0;
        MemDotIsPersistent[slot] = 0;
        MakeMemoryDotItemLookDifferent(slot);
        return;
    }
    char name[kPresetNameLength];
    // The preset name is the dot's one-based number, so slot 2 is named "dot 3".
    std::snprintf(name, sizeof name, "dot %d", slot + 1);
    SetCurrentPresetFilenameToNSString(QString::fromLatin1(name));
    changeDisplayedPresetName(currentPresetFilenameUnicode);
    // Whatever name the loaded settings carry is replaced by the "dot N" name set above.
    LoadFromMemoryDotCocoa(slot);
    // The dot's file does not rename the preset.
    CloneUnicodePresetNameToCPresetName();
    MakeNoMemoryDotCurrent();
    ANewMemdotBecomesCurrent(slot);
    // The loaded settings are snapshotted for undo, shown in the controls and previewed.
    gSettings_ChangedSoUpdatePreview();
}

void Controller_Tarnwhistle_pano::StashFirstMemdot() {
    const int slot = GetNonpersistentMemdot();
    // If every dot is persistent, nothing is stashed.
    if (slot == -1) return;
    DoTotalMemoryDotSave(slot);
    ShowThumbnailForMemdot(slot, false);
}

void Controller_Tarnwhistle_pano::finishedDrawingProxy() {
    // Runs only after the first drawing of each showing; gNeverDrewProxy is set again by
    // beginShowWindow.
    if (!gNeverDrewProxy) return;
    gNeverDrewProxy = false;
    StashFirstMemdot();
    if (MemdotContainer) MemdotContainer->show();
}

void Controller_Tarnwhistle_pano::ReactToClickOnMemoryDot(int slot, uint32_t modifiers) {
    if (slot < 0 || slot >= kMemoryDots) return;
    const bool filled = MemDotStatus[slot] == 1 || MemDotStatus[slot] == 2;
    if (!filled) {
        // An empty dot saves the settings, as a persistent dot unless Control is held.
        MemDotIsPersistent[slot] = (modifiers & NSEventModifierFlagControl) ? 0 : 1;
        DoTotalMemoryDotSave(slot);
    } else if (modifiers & NSEventModifierFlagOption) {
        MemDotStatus[slot] = 0;
        MemDotIsPersistent[slot] = 0;
        MakeMemoryDotItemLookDifferent(slot);
        ReactToHoverOverEmptyMemoryDot_animated(true);
    } else if (modifiers & NSEventModifierFlagControl) {
        MemDotIsPersistent[slot] = 0;
        MakeMemoryDotItemLookDifferent(slot);
    } else {
        // A plain click on a filled dot loads it.
        DoTotalMemoryDotLoad(slot);
    }
}

void Controller_Tarnwhistle_pano::ReactToMemdotThumbnailPressed(uint32_t modifiers) {
    // With Option or Control held, the thumbnail does nothing. Otherwise it loads the dot last
    // hovered over, if there is one.
    if (modifiers & (NSEventModifierFlagOption | NSEventModifierFlagControl)) return;
    if (RecentlyHoveringOverMemoryDot != -1) DoTotalMemoryDotLoad(RecentlyHoveringOverMemoryDot);
}

void Controller_Tarnwhistle_pano::ReactToHoverOverMemoryDot(int slot, bool full, bool animated) {
    if (!full) {
        ReactToHoverOverEmptyMemoryDot_animated(animated);
        return;
    }
    // Hovering again over the dot already shown does nothing.
    if (slot == CurrentlyHoveringOverMemoryDot) return;
    ShowThumbnailForMemdot(slot, animated);
}

void Controller_Tarnwhistle_pano::ShowThumbnailForMemdot(int slot, bool animated) {
    if (slot < 0 || slot >= kMemoryDots) return;
    LoadMemoryDotGraphicsIntoMemdotThumbnail(slot, animated);
    CurrentlyHoveringOverMemoryDot = RecentlyHoveringOverMemoryDot = slot;
}

namespace {

void FadeThumbnail(QWidget* thumbnail, bool animated) {
    // The thumbnail fades over 0.25 s when animated and over 0.08 s otherwise.
    CATransitionFade_addToView(thumbnail, "changeImage", animated ? 0.25 : 0.08);
}

}  // namespace

void Controller_Tarnwhistle_pano::LoadMemoryDotGraphicsIntoMemdotThumbnail(int slot, bool animated) {
    if (!MemdotThumbnail) return;
    Build_blank_preview(gData);
    const std::string path = FileZerp_Get2019MemoryDotsFilePathForIndex(slot);
    FileZerp_ifNoFileExistsAtNewPath_thenTryMovingItFromOldPath(path, FileZerp_GetLegacyMemoryDotsFilePathForIndex(slot));
    // A dot file that cannot be read, or has no preview, leaves the thumbnail as it is.
    int16_t error = 0;
    // A file that cannot be opened leaves the thumbnail unchanged.
    const int fd = FileZerp_OpenAFilePath(path, 0, 0, &error);
    if (fd < 0) return;
    QImage picture;
    PyramidDescriptor thumb{};
    InitPyramidProcs(&thumb, gFilterRecord ? gFilterRecord->bufferProcs : nullptr);
    // The saved preview is read at 128 pixels and turned into a picture only when loading
    // succeeds.
    if (LoadPresetPreviewIntoPyr_Thingie(fd, &thumb, gData, kThumbnailPixels)) picture = NSImageFromPyr(&thumb);
    // The pyramid is disposed of in either case; the picture is taken from it before that.
    DisposePyramidData(&thumb);
    if (picture.isNull()) return;
    MemdotThumbnail->setIconSize(MemdotThumbnail->size());
    FadeThumbnail(MemdotThumbnail, animated);
    MemdotThumbnail->setIcon(QIcon(QPixmap::fromImage(picture)));
}

void Controller_Tarnwhistle_pano::ReactToHoverOverEmptyMemoryDot_animated(bool animated) {
    if (MemdotThumbnail) {
        FadeThumbnail(MemdotThumbnail, animated);
        MemdotThumbnail->setIcon(QIcon());
    }
    CurrentlyHoveringOverMemoryDot = RecentlyHoveringOverMemoryDot = -1;
}

// ---- strings ----

QString Controller_Tarnwhistle_pano::myLocalizedStringFor(const QString& key) {
    // Built once from the plug-in's "strings" "txt" chunk. Each line must start with a quote: the
    // key lies between the first two quotes and the text between the third quote and the last one.
    // For example, "Save" = "Keep" maps Save to Keep, and lines starting with # are skipped.
    static QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        for (const QString& line : QString::fromUtf8(getFromPluginANamedChunkOfData("strings", "txt")).split('\n')) {
            // "key" = "text"
            const int k0 = line.indexOf('"'), k1 = line.indexOf('"', k0 + 1);
            const int v0 = line.indexOf('"', k1 + 1), v1 = line.lastIndexOf('"');
            if (line.startsWith('#') || k0 != 0 || k1 < 0 || v0 < 0 || v1 <= v0) continue;
            t.insert(line.mid(1, k1 - 1), line.mid(v0 + 1, v1 - v0 - 1));
        }
        return t;
    }();
    // An unknown key comes back as itself.
    return table.value(key, key);
}

// ---- plain entries ----

int initializeCocoaDissolve() {
    Log("initializeCocoaDissolve");
    // Creates the shared controller if needed; the dialog is not shown until
    // orderWindowFrontDissolve.
    Controller_Tarnwhistle_pano::sharedInstance()->startingUp();
    return 0;
}

int orderWindowFrontDissolve() {
    Log("orderWindowFrontDissolve");
    // Returns the modal code: 1 for OK, 0 for Cancel.
    return Controller_Tarnwhistle_pano::sharedInstance()->showWindow();
}

int releaseCocoaDissolve() {
    Log("releaseCocoaDissolve");
    Controller_Tarnwhistle_pano::sharedInstance()->shuttingDown();
    return 0;
}

void Controller_Tarnwhistle_pano::exitPlugin() {}

int16_t MemDotEntity(int slot) {
    static const int16_t kEntities[kMemoryDots] = {10, 47, 113, 112, 111, 108, 80, 78, 27, 6, 29, 20, 68,
                                                   66, 42, 87,  77,  44,  24,  88, 95, 89, 19, 14, 16};
    // An out-of-range slot takes the entry at the nearest end of the table.
    return kEntities[std::clamp(slot, 0, kMemoryDots - 1)];
}

bool MacRomanCString(const QString& text, char* buffer, size_t capacity) {
    // Returns false for a null buffer, a capacity of 0, or text that had to be cut. In every other
    // case the buffer ends with a terminating zero.
    if (!buffer || capacity == 0) return false;
    // One byte a character, so any cut falls between characters; a
    // character made of a letter and its accent is one byte when Mac OS
    // Roman has it.
    const QString composed = text.normalized(QString::NormalizationForm_C);
    size_t n = 0;
    for (qsizetype i = 0; i < composed.size(); ++i) {
        const QChar ch = composed[i];
        // A surrogate pair becomes one '?': its low half is skipped and its high half maps to -1.
        if (ch.isLowSurrogate()) continue;
        // One byte is kept for the terminator, so with capacity 4 the text "hello" is stored as
        // "hel" and false is returned.
        if (n + 1 >= capacity) {
            buffer[n] = 0;
            return false;
        }
        const int32_t byte = ch.isHighSurrogate() ? -1 : UnicodeToMacRoman(ch.unicode());
        // Characters the mapping gives as 0 or less are written as '?'.
        buffer[n++] = byte > 0 ? char(byte) : '?';
    }
    buffer[n] = 0;
    return true;
}

void SetCurrentPresetFilenameToCString(const char* name) {
    if (!gParams || !name) return;
    SetPresetName(gParams, name);   // which also makes the name's Unicode copy
    // The controller is updated only when it already exists, so this never creates the dialog.
    if (!Controller_Tarnwhistle_pano::exists()) return;
    Controller_Tarnwhistle_pano::sharedInstance()->currentPresetFilenameUnicode =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(gParams->presetNameUnicode));
}
