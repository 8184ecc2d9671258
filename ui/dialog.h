// The dialog: one shared controller that owns the window (the Designer file
// "panoDialog", whose widgets are found by object name; a missing one is
// null and ignored), shows Parameters in the projection controls and writes
// them back, refreshes the preview on its timings, zooms, keeps the memory
// dots and runs the modal loop. Everything runs on the main thread while
// the host waits in the start selector.
#pragma once

#include <QString>
#include <QUrl>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/controls.h"
#include "platform/appkit/sheets.h"
#include "shell/galleries.h"
#include "ui/mode_menu.h"

class QDialog;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class HoverButton;
class ProxyView_Tarnwhistle_pano;
struct ProgressivePreviewManager;

constexpr int kMemoryDots = 25;

// Whether this build can render the current settings; why not when it cannot.
bool PreviewCanRender(std::string* why);

// The dialog's traces: written to standard error only when the environment
// variable VORNESK_TRACE is set, so that a run prints nothing but errors.
void DialogTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The number fields' formatter: the user's locale, no grouping, at most
// three decimals, no trailing zeros.
struct NumberFormatter {
    QString stringFromNumber(float value) const;
};

// What the save panel is for (gSavingPurpose): how a confirmed path is
// written. The brick export's beside-files (its statistics page and its
// LDRAW model) take no panel of their own.
enum SavingPurpose : int32_t {
    kSaveSettings = 0,
    kSavePSD = 2,
    kSaveBrickStatistics = 3,
    kSavePresetsPage = 4,
    kSaveLDRAW = 7,
    kSaveOBJ = 10,
    kSaveEquirectangularMap = 12,
    kSaveModesGallery = 13,
};

// What the open panel is for (gOpeningPurpose). 18 and 19 are purposes no
// command sets; a path opened for them is taken and nothing read.
enum OpeningPurpose : int32_t {
    kOpenSettings = 0,
    kOpenPresetFolder = 4,
    kOpenWithoutPanel18 = 18,
    kOpenWithoutPanel19 = 19,
    kOpenChromeImage = 20,
    kOpenPictbumpImage = 21,
    kOpenEnvironmentFolder = 22,
};

class Controller_Tarnwhistle_pano {
public:
    static Controller_Tarnwhistle_pano* sharedInstance();
    // Drops the shared controller and its window (tests, and the end of the process).
    static void releaseSharedInstance();
    static bool exists();
    ~Controller_Tarnwhistle_pano();

    // ---- outlets ----
    Window* dissolveWindow = nullptr;
    ProxyView_Tarnwhistle_pano* proxyPreview = nullptr;
    QPushButton *zoom_in = nullptr, *zoom_out = nullptr, *zoom_100 = nullptr;
    QLabel* zoom_percent = nullptr;
    Slider *latitude = nullptr, *longitude = nullptr, *spin = nullptr, *FOV = nullptr, *tabs = nullptr,
           *sharpen = nullptr;
    TextField *latitude_text = nullptr, *longitude_text = nullptr, *spin_text = nullptr, *FOV_text = nullptr,
              *tabs_text = nullptr, *sharpen_text = nullptr;
    QCheckBox *flip = nullptr, *transparent_gaps = nullptr, *indicatrix = nullptr, *faces = nullptr,
              *anamorph = nullptr, *dehalo = nullptr, *edges = nullptr;
    ColorWell *line_color = nullptr, *tab_color = nullptr, *background_color = nullptr;
    QComboBox *previewquality = nullptr, *grid = nullptr, *input_popup = nullptr, *glue_all = nullptr;
    ModeMenu* output_popup = nullptr;
    Stepper *previewquality_stepper = nullptr, *grid_stepper = nullptr, *input_stepper = nullptr,
            *output_stepper = nullptr, *glue_stepper_all = nullptr;
    QPushButton *ok = nullptr, *cancel = nullptr, *undo = nullptr, *dice = nullptr, *constrained = nullptr,
                *randomseed = nullptr, *factory = nullptr, *little_planet = nullptr, *export_faces = nullptr;
    QLabel* preset_name = nullptr;
    QFrame *MemdotContainer = nullptr, *MemdotThumbnailBox = nullptr;
    QPushButton* MemdotThumbnail = nullptr;
    // Sheets of the window and their controls.
    QDialog *PSDWithSizeSheet = nullptr, *helpSheet = nullptr, *aboutSheet = nullptr,
            *exportPolyhedronSheet = nullptr, *legoSheet = nullptr, *cubemapSheet = nullptr;
    QRadioButton *PSDWithSize_samesize_radio = nullptr, *PSDWithSize_sameproportions_radio = nullptr,
                 *PSDWithSize_custom_radio = nullptr;
    QRadioButton *export_faces_radio = nullptr, *export_3DGeometry_radio = nullptr,
                 *export_equirectangular_radio = nullptr;
    TextField *PSDWithSize_x_pixels = nullptr, *PSDWithSize_y_pixels = nullptr, *export_pixels = nullptr,
              *lego_layers = nullptr, *cubemap_pixels = nullptr;
    QPushButton *PSDWithSize_OK = nullptr, *export_OK = nullptr;
    QCheckBox *lego_plates = nullptr, *lego_diffuse_colors = nullptr;
    std::array<QCheckBox*, 12> lego{};
    // The progress bar under the preview; null before the controls are built and after the dialog ended.
    QProgressBar* mondoBar = nullptr;
    // While a cancel is under way: the pane says so, its notice kept aside.
    bool cancellingShown = false;
    QString noticeBeforeCancelling;
    // Beside the bar while long work runs (an export, a gallery): what the
    // work is, or that it is being cancelled, and the Cancel that stops it.
    // Null with the bar.
    QLabel* mondoLabel = nullptr;
    QPushButton* mondoCancel = nullptr;
    // The progress of the long work under way shows: from before the work
    // starts until after it has ended.
    bool workShown = false;
    // The cancel flag of the work under way: set by the bar's Cancel or Escape.
    bool workCancelled = false;
    // True while the work itself runs, not while its progress comes or goes.
    bool workUnderWay = false;
    // The work under the progress has ended: a stop asked now stops nothing.
    bool workOver = false;
    // A Ctrl-C came while no work ran: the dialog ends as its Cancel ends it.
    bool runEndAsked = false;
    // Tests: called on the main thread each time the work under way asks
    // whether to stop, once the window was served; a test holds the work
    // there until its input has landed, whatever the machine's speed.
    std::function<void()> workAsking;

    // ---- fields ----
    bool nowActive = false;
    bool gNeverDrewProxy = true;
    int32_t gPSDWithSize_state = 1;
    int32_t gExport_faces_state = 0;
    // The panel in progress: its purpose, and whether the user confirmed the last one.
    int32_t gOpeningPurpose = kOpenSettings;
    int32_t gSavingPurpose = kSaveSettings;
    bool gSaveSucceeded = false;
    // The context word of an alert under way (0: none).
    int32_t alert_context_thing = 0;
    // The completions of the save panel and of the sheet under way.
    std::function<void(int response, const QString& path)> save_completion_handler;
    std::function<void(int returnCode)> sheet_completion_handler;
    // Formats the sliders' values for their fields (fixFormatter makes it).
    std::unique_ptr<NumberFormatter> FloatFormatter;
    QString clumsy_folder_path;
    std::unique_ptr<ProgressivePreviewManager> ppm;
    std::vector<HoverButton*> MemoryDotArray;
    QString nameForSaving;
    QString currentPresetFilenameUnicode;
    std::array<uint16_t, kMemoryDots> MemDotStatus{};
    int32_t CurrentlyHoveringOverMemoryDot = -1;
    int32_t RecentlyHoveringOverMemoryDot = -1;

    // ---- lifecycle and modal loop ----
    void startingUp();
    void shuttingDown();
    void warmup();
    // Runs the modal loop: 1 OK, 0 Cancel or closed.
    int showWindow();
    // The steps of showWindow, for tests that drive the loop themselves.
    void beginShowWindow();
    // The next band of a picture being read in steps, in the loop's next
    // pass, and so on to the last.
    void ReadPictureBands();
    int endShowWindow();
    void okPressed();
    void cancelPressed();
    void mainCloseButtonClicked();
    void dismissTheMainGUI();
    void killPendingRequests();
    // The dialog keeps nothing to end when the plug-in goes.
    void exitPlugin();

    // ---- controls and settings ----
    void prepareControls();
    void Settings2Controls_Cocoa();
    void Controls2Settings_Cocoa();
    void adjustHilites();
    // OK and the export buttons: enabled only while this build renders the settings.
    std::vector<QPushButton*> RenderingButtons() const;
    NumberFormatter* fixFormatter();
    void sliderToText(Slider* slider, TextField* text);
    void copySlidersToText();
    void copyTextToSliders();
    void slidersMoved(Slider* sender);
    // The end of a burst of slider moves: one refresh.
    void sliderEnded(Slider* sender);
    // The actions of the check boxes, the pop-ups and the number fields.
    void controlChangesPreview(QWidget* sender);
    void somePopupChanged(QWidget* sender);
    void typedInTextfield(QWidget* sender);
    // The steppers: each nudges its pop-up by the stepper's increment.
    void inputStepperPressed(Stepper* sender);
    void outputStepperPressed(Stepper* sender);
    void previewqualityStepperPressed(Stepper* sender);
    void gridStepperPressed(Stepper* sender);
    void glueStepperPressed(Stepper* sender);
    // Two colour wells: the preview follows a second after the last change.
    void tab_color_pressed(ColorWell* sender);
    void background_color_pressed(ColorWell* sender);
    // A colour well's QuickDraw colour, read and set (16-bit components, exact).
    static RGBColor getQDRGBFromSwatch(const ColorWell* well);
    static void setSwatch_fromQDRGB(ColorWell* well, RGBColor color);
    // The blend modes' captions, in order, into the pop-up (item = mode - 1).
    static void buildGlueMenu(QComboBox* popup);
    void nudgePopupsIndexBy(int increment, QComboBox* popup);
    static int getIncrementFromStepper(Stepper* stepper);
    void textFieldKeyUp(TextField* field);

    // ---- refresh and commands ----
    void controlsChangedSoUpdatePreview();
    void gSettings_ChangedSoUpdatePreview();
    void updateProxy();
    void waitAWhileAndThenRefreshProxy(const void* sender);
    void delayedRefreshProxy(const void* sender);
    void undo_pressed();
    void dice_pressed();
    void constrained_pressed();
    void randomseed_pressed();
    void factory_pressed();
    void little_planet_pressed();
    // The label cross-fades to the new name; a null name changes nothing.
    void changeDisplayedPresetName(const QString& name);
    static void makeLabelAnimatable(QWidget* view);
    // Observer of "kNewPresetNameNotification": the name under "kPresetNameKey".
    void presetNameChanged(const QString& name);
    void SetCurrentPresetFilenameToNSString(const QString& name);
    void CloneUnicodePresetNameToCPresetName();

    // ---- zoom ----
    void zoom_in_pressed();
    void zoom_out_pressed();
    void zoom_100_pressed();
    void fixZoomersHilitesEasy();
    // Enables each zoom button by its entry (saying why when greyed) and shows the zoom.
    void FixZoomersHilitesCocoa(QPushButton* in, QPushButton* out, QPushButton* the100);
    // A square in the pane's points, the image's shorter side over the
    // backing scale, about the pane's centre (8 and 10 points up and left).
    QRect getProxySnapRect() const;
    // The pane's arrow, where the pane does not pan.
    void updateCursor();
    void prepareProxyMetrics(double width, double height, double scale);

    // ---- memory dots ----
    void InitMemoryDots();
    void buildMemdots();
    // The 25 dot buttons in the container, the thumbnail box placed in the
    // middle of their ring.
    void buildMemdotsInBox(QFrame* container, QFrame* thumbnailBox);
    // A dot button with its frame, state and continuity, in view.
    static HoverButton* createButtonWithSuperView(QWidget* view, QRect frame, int state, bool continuous);
    // The actions of a dot and of the thumbnail.
    void memoryDotPressed(HoverButton* sender);
    void memoryDotThumbnailPressed();
    // The lowest empty slot, -1 when every dot is filled.
    int GetEmptyMemdot() const;
    QPushButton* getMemdotThumbnailButton() const { return MemdotThumbnail; }
    ProxyView_Tarnwhistle_pano* getProxyPreview() const { return proxyPreview; }
    Window* getDissolveWindow() const { return dissolveWindow; }
    void TouchPersistentMemdots();
    void MakeMemoryDotItemLookDifferent(int slot);
    void MakeNoMemoryDotCurrent();
    void ANewMemdotBecomesCurrent(int slot);
    int GetNonpersistentMemdot() const;
    void DoTotalMemoryDotSave(int slot);
    void DoTotalMemoryDotLoad(int slot);
    void StashFirstMemdot();
    void finishedDrawingProxy();
    void ReactToClickOnMemoryDot(int slot, uint32_t modifiers);
    void ReactToMemdotThumbnailPressed(uint32_t modifiers);
    void ReactToHoverOverMemoryDot(int slot, bool full, bool animated);
    void ReactToHoverOverEmptyMemoryDot_animated(bool animated);
    void ShowThumbnailForMemdot(int slot, bool animated);
    // The dot file's preview as the thumbnail; a file without one changes nothing.
    void LoadMemoryDotGraphicsIntoMemdotThumbnail(int slot, bool animated);
    // The slot's tooltip: its number, what it holds (its output and input
    // modes, for how long, whether in use) and what a click does.
    QString MemdotTooltip(int slot) const;
    // The image name of a dot's look.
    static const char* MemdotImageName(uint16_t state, bool persistent);

    // ---- file commands and panels (ui/dialog_files.cpp) ----
    // The buttons' actions: each presses through the command below it.
    void save_preset_pressed();
    void load_preset_pressed();
    void PSD_pressed();
    void action_pressed();
    // The projections gallery (what "projections gallery" writes) as a page
    // the user names in a save panel; opened once written.
    void voronoi_pressed();
    // The photos button's action: this system has no photo application to
    // hand the result to, so it does nothing (the layout has no such button).
    void iphoto_pressed();
    // The commands: each sets the purpose of its panel and runs the panel as
    // a sheet of window. The save commands' view is the view the command
    // came from (the preview pane); the panel needs only the window. The
    // settings and projections-gallery commands answer true.
    bool reactToSaveButton(QWidget* window, QWidget* view);
    void reactToPSDButton(QWidget* window, QWidget* view);
    bool reactToVoronoiButton(QWidget* window, QWidget* view);
    void reactToLoadButton(QWidget* window);
    // A folder of settings files, whose page the user then names.
    void ReactToActionPressed(QWidget* window);
    // A picture chosen in an open panel; nothing is read from it. The second
    // first copies the settings' first reserved word into the second.
    void reactToChromeButton(QWidget* window);
    void reactToPictbumpButton(QWidget* window);
    // The giant gallery's folder "Vornesk giant gallery" on the Desktop and
    // its "bigimages", for pages over the template "template.html" on the
    // Desktop, which are not made; an alert when the folders cannot be made.
    void giant_gallery_pressed();
    // The last path component of url (percent escapes decoded, a "/" they
    // hold as "_"), without its extension when asked (the extension follows
    // the last "." that is not the name's first character), as a terminated
    // Mac OS Roman string of at most maxlen - 1 bytes in cstring: a longer
    // name is cut, what Mac OS Roman lacks becomes "?". The buffer is emptied
    // first, whatever the URL; nothing is written when maxlen is 0. True
    // when the whole name was copied.
    static bool URLToCFilenameOnlyCocoa(const QUrl& url, char* cstring, size_t maxlen, bool removeExtension);
    // The galleries of every exportable solid and of every output mode on
    // the picture, written as `vornesk INPUT --gallery polyhedra|modes DIR`
    // writes them, into the Desktop folders "exportable polyhedra" and
    // "Vornesk modes", and opened in the default application.
    void polyhedra_gallery_pressed();
    // The net of every exportable solid on the picture as a PSD of its own
    // in the Desktop folder "exportable polyhedra".
    void all_exportable_polyhedra_pressed();
    void output_gallery_pressed();
    // The output modes the galleries and the nets show (all of them, but for tests).
    std::pair<int64_t, int64_t> galleryModes{1, kLastOutputMode};
    // Writes the gallery of kind as page, its pictures beside it, from the
    // picture read whole as the command line reads it, and opens it; says
    // why and answers false when it could not. The option goes to the page's
    // writer as the command gives it.
    bool WriteGalleryPage(GalleryKind kind, const std::string& page, int64_t option);
    // Runs write under the progress (what names it) over the picture read
    // whole and ready as the command line reads it; *why is what write or
    // the reading said went wrong, empty when nothing did. False when the
    // work did not run (the dialog is ending).
    bool WriteFromThePicture(const QString& what, const std::function<QString()>& write, QString* why);
    // The gallery of the presets in folder as page; false, with an alert, when not written.
    bool WritePresetsGallery(const std::string& page, const std::string& folder);
    void PromptOpen(QWidget* window);
    bool PromptSaveAtopWindow(QWidget* window);
    void PromptSaveWithPurpose(int32_t purpose, QWidget* window);
    void didEndOpenSheet(int returnCode, const QString& path);
    void didEndSaveSheet(int returnCode, const QString& path);
    // Purpose 0 reads the settings; true for the purposes that need no reading.
    // A file that cannot be read or is refused changes nothing and is reported.
    bool doOpenThingsWithFilePath(const QString& path, int32_t purpose);
    // Writes beside path and renames over it on success; false, with an
    // alert saying why, when nothing was written.
    bool doSaveThingsWithFilePath(const QString& path, const QString& folder, int32_t purpose);
    static int64_t cleansedIntValue(const QString& text);

    // ---- sheets (ui/dialog_sheets.cpp) ----
    void withWindow_beginSheet(QWidget* window, QDialog* sheet, std::function<void(int)> completion);
    static void QevEndSheetWithSender(QWidget* sender, int code);
    // Calls the kept sheet_completion_handler with the code.
    void didEndGenericSheet_OS8SDK(int returnCode);
    // Runs a save panel as a sheet of window, its completion kept as
    // save_completion_handler until the panel ends.
    void withSavePanel_beginSheetModalForWindow(const PanelSetup& setup, QWidget* window,
                                               std::function<void(int response, const QString& path)> completion);
    void PSDWithSize_pressed();
    void showPSDWithSizeSheet();
    TextField* get_PSDWithSize_x_pixels() const { return PSDWithSize_x_pixels; }
    TextField* get_PSDWithSize_y_pixels() const { return PSDWithSize_y_pixels; }
    void PSDWithSize_fix_radios();
    bool allowsCustomSizePSDExportation() const;
    void PSDWithSize_samesize_radio_pressed();
    void PSDWithSize_sameproportions_radio_pressed();
    void PSDWithSize_custom_radio_pressed();
    void proportional_adjustment(bool widthLeads);
    void PSDWithSize_fieldKeyUp(TextField* field);
    void PSDWithSize_OK_pressed();
    void PSDWithSize_cancel_pressed();
    void export_faces_pressed();
    void showExportFacesSheet();
    // The three choices of the export-faces sheet: faces 0, 3D geometry 1, map 2.
    void export_faces_radio_pressed();
    void export_3DGeometry_radio_pressed();
    void export_equirectangular_radio_pressed();
    void export_faces_fix_radios();
    void export_faces_OK_pressed();
    void export_faces_cancel_pressed();
    void lego_pressed();
    void showLegoSheet();
    void lego_OK_pressed();
    void lego_cancel_pressed();
    void cube_export_pressed();
    void showcubemapSheet();
    void cubemap_OK_pressed();
    void cubemap_cancel_pressed();
    void help_pressed();
    void showHelpSheet(QWidget* window);
    void closeHelpSheet();
    void showAboutSheet(QWidget* window, QDialog* theSheet);
    void aboutPressed();
    void aboutOKPressed();
    void aboutURLPressed();

    // ---- progress bar (ui/mondo_progress.cpp) ----
    // Runs work (an export, a gallery: what names it) with the preview
    // stopped, its progress in the bar under the preview, named beside it.
    // The window repaints while the work runs (the panel that asked for it
    // is gone before it starts); input meant for its other controls is
    // refused, not kept for afterwards. The bar's Cancel or Escape, or a
    // Ctrl-C at the host, ask the work to stop: work is handed the cancel
    // flag its writers read.
    // Main thread; the work runs on it, from a pass of the dialog's loop.
    // False, with nothing run or said, when the dialog is ending (its loop
    // was stopped, or a Ctrl-C came before the work could start).
    bool RunUnderProgress(const QString& what, const std::function<void(bool* cancel)>& work);
    // Whether a Ctrl-C at the host ends the run: one that came while no
    // work's progress was up (asked by the loop's passes and its alerts).
    bool ctrlCEndsTheRun();
    // The bar's Cancel, Escape or the window's close box: the work is asked to stop.
    void AskWorkToStop();
    // The bar's row is built with the controls and goes when the dialog ends.
    void addMondoProgress();
    void removeMondoProgress();
    void CreateMondoProgressWindowX();
    void MondoProgressUpdate_fractionX(double fraction);
    void MondoProgressShowCancellingX();
    static QString CancellingWords();
    void DestroyMondoProgressX();
    void ShowCancellingOnPane(bool on);
    void ForgetCancelling();

    static QString myLocalizedStringFor(const QString& key);

private:
    Controller_Tarnwhistle_pano();
    void init_further();
    void findOutlets();
    void connectActions();
    void findSheetOutlets();
    void connectSheetActions();
    void connectFileActions();
};

// The dialog's entries for plain callers; each logs its name first.
// Obtains the shared controller and starts it up: 0.
int initializeCocoaDissolve();
// Runs the dialog: 1 OK, 0 Cancel.
int orderWindowFrontDissolve();
// Tells the shared controller the invocation is ending: 0.
int releaseCocoaDissolve();

// A fixed number per memory-dot slot (clamped to 0..24), which nothing of
// the dialog reads.
int16_t MemDotEntity(int slot);
// Sets the preset name of Parameters (at most 259 bytes of Mac OS Roman)
// and the dialog's Unicode copy of it.
void SetCurrentPresetFilenameToCString(const char* name);

// text (composed first) as a terminated Mac OS Roman string of at most
// capacity - 1 bytes, one a character, cut between characters; what Mac OS
// Roman lacks becomes "?". Nothing without buffer or capacity. True when
// all of it fit.
bool MacRomanCString(const QString& text, char* buffer, size_t capacity);
// The last path component of path ("b" for "/a/b/") as MacRomanCString
// writes it; the buffer is emptied when path is empty.
void pathToCStringCocoa(const QString& path, char* buffer, size_t capacity);
// Opens folder/name (name a zero-terminated Mac OS Roman file name) as a new
// empty file for writing, created when missing and emptied when there, and
// stores its descriptor in *fd (-1 on failure). 0, -37 for a name that is
// empty, ".", "..", holds a "/" or is missing, or the opening's error (-1).
int16_t CreateAndOpenNewFileForWritingUsingParentAndCNameCocoa(const QString& folder, const char* name, int* fd);
// The result as a PSD under a dated name in the temporary folder, handed to
// the photo editor (files/export_entry.h), with the preview stopped while the
// dialog runs. 0, or the failure.
int OSXExportToiPhotoCocoa();
// Writes "projection names.txt" into the Documents folder in Mac OS Roman,
// whole or not at all: the input modes' names, two blank lines, the names
// of the output modes the menu offers; one name a line. False when it could
// not be written.
bool diagnosticWriteAllProjectionNames();
