// The dialog's sheets, panels, alerts and progress bar, driven
// programmatically and headless: panels and alerts are answered by scripted
// providers that record how each was set up.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QRadioButton>
#include <sys/stat.h>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>

#include "files/export_entry.h"
#include "files/iptc.h"
#include "files/psd_export.h"
#include "shell/mode_catalogue.h"
#include "shell/renderable.h"
#include "host_access/host_rects.h"
#include "ui/alerts.h"
#include "platform/appkit/alerts.h"
#include "platform/appkit/run_loop.h"
#include "platform/appkit/sheets.h"
#include "shell/settings_file.h"
#include "shell/settings_files.h"
#include "shell/settings_persistence.h"
#include "tests/files/html_readers.h"
#include "tests/files/psd_test_support.h"
#include "tests/platform/appkit/offscreen_app.h"
#include "tests/ui/ui_fixture.h"
#include "ui/dialog.h"
#include "ui/proxy_view.h"

namespace {

namespace fs = std::filesystem;

// Whether a sheet is up on window: a dialog of its own that shows.
bool WindowHasSheet(const QWidget* window) {
    for (const QDialog* d : window->findChildren<QDialog*>(Qt::FindDirectChildrenOnly))
        if (d->isVisible()) return true;
    return false;
}

struct Answer {
    int response = NSModalResponseCancel;
    QString path;
};

struct FilesTest : ::testing::Test {
    std::unique_ptr<UiRecords> records;
    Controller_Tarnwhistle_pano* c = nullptr;
    fs::path dir;
    std::vector<PanelSetup> panels;
    std::vector<AlertSetup> alerts;
    std::deque<Answer> answers;

    void SetUp() override {
        ASSERT_TRUE(OffscreenApplication());
        dir = fs::temp_directory_path() / ("vornesk-files-test-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "support");
        setenv("VORNESK_SUPPORT_DIR", (dir / "support").c_str(), 1);
        records = std::make_unique<UiRecords>(3000, 2000);
        UseTestClock(true);
        ProxyView_Tarnwhistle_pano::renderForPreview() = [](proxyBufferRecord* pbr) {
            for (int32_t i = 0; i < pbr->byteCount; ++i) pbr->pixels[i] = uint8_t(i % 251);
        };
        SetPanelProvider([this](const PanelSetup& s, PanelCompletion done) {
            panels.push_back(s);
            Answer a = answers.empty() ? Answer{} : answers.front();
            if (!answers.empty()) answers.pop_front();
            done(a.response, a.path);
        });
        SetAlertResponder([this](const AlertSetup& s, QMessageBox*) {
            alerts.push_back(s);
            return NSAlertFirstButtonReturn;
        });
        c = Controller_Tarnwhistle_pano::sharedInstance();
        c->dissolveWindow->resize(1000, 700);
        c->startingUp();
        c->beginShowWindow();
        Pass(2);
    }
    void TearDown() override {
        if (NSApp_modalLoopRunning()) {
            NSApp_stopModalWithCode(0);
            c->endShowWindow();
        }
        c->shuttingDown();
        Controller_Tarnwhistle_pano::releaseSharedInstance();
        SetPanelProvider(nullptr);
        SetAlertResponder(nullptr);
        SetURLOpener(nullptr);
        UseTestClock(false);
        records.reset();
        fs::remove_all(dir);
    }
    void Pass(int n = 1) {
        for (int i = 0; i < n; ++i) NSApp_modalPass(false);
    }
    // The passes in which a sheet's completion, the panel it opens and the
    // panel's completion (with the work it starts) run, one after the other.
    void Settle() { Pass(4); }
    void Type(TextField* field, const QString& text) {
        field->setText(text);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_0, Qt::NoModifier, "0");
        QCoreApplication::sendEvent(field, &release);
    }
    QString Shot(QWidget* w, const char* name) {
        const QString folder = QString(VORNESK_BINARY_DIR) + "/screenshots";
        QDir().mkpath(folder);
        const QString path = folder + "/" + name + ".png";
        w->grab().save(path);
        return path;
    }
};

TEST(CleansedIntValue, ThousandsCommasAndIntegerValueReading) {
    const std::pair<const char*, int64_t> cases[] = {
        {"12,000", 12000}, {"1,024", 1024}, {"  -5", -5}, {"+7", 7}, {"40000", 40000}, {"12abc", 12},
        {"abc", 0},        {"", 0},         {"3.9", 3},   {",,,", 0}};
    for (auto [text, value] : cases) EXPECT_EQ(Controller_Tarnwhistle_pano::cleansedIntValue(text), value) << text;
}

// Each sheet: what its OK stores, clamped, and where it goes next.
TEST_F(FilesTest, SheetsStoreClampedOptionsAndReachTheSavePanel) {
    struct Case {
        const char* name;
        std::function<void()> run;
        std::function<void()> check;
        int panelPurposeName;  // -1: an alert replaces the panel
        const char* defaultName;
    };
    Parameters* p = records->params.get();
    const Case cases[] = {
        {"faces, 0 is 2", [&] { p->exportFacesChoice = 0; c->showExportFacesSheet(); c->export_pixels->setText("0"); c->export_faces_OK_pressed(); },
         [&] { EXPECT_EQ(p->export_pixels, 2); EXPECT_EQ(p->exportPurpose, kExportFaces); }, 2, "Polyhedron faces.psd"},
        {"faces, negative is 2", [&] { c->showExportFacesSheet(); c->export_pixels->setText("-40"); c->export_faces_OK_pressed(); },
         [&] { EXPECT_EQ(p->export_pixels, 2); }, 2, "Polyhedron faces.psd"},
        {"geometry, 50000 is 30000", [&] { c->showExportFacesSheet(); c->export_3DGeometry_radio->click(); c->export_pixels->setText("50000"); c->export_faces_OK_pressed(); },
         [&] { EXPECT_EQ(p->export_pixels, 30000); EXPECT_EQ(p->exportFacesChoice, 1); EXPECT_EQ(p->exportPurpose, kExportGeometry); }, 10, "Polyhedron.obj"},
        {"equirectangular, 12,000", [&] { c->showExportFacesSheet(); c->export_equirectangular_radio->click(); c->export_pixels->setText("12,000"); c->export_faces_OK_pressed(); },
         [&] { EXPECT_EQ(p->export_pixels, 12000); EXPECT_EQ(p->exportPurpose, kExportEquirectangularMap); }, 12, "Equirectangular map.psd"},
        {"stored choice 5 shows equirectangular", [&] { p->exportFacesChoice = 5; c->showExportFacesSheet(); },
         [&] { EXPECT_TRUE(c->export_equirectangular_radio->isChecked()); EXPECT_FALSE(c->export_faces_radio->isChecked()); c->export_faces_cancel_pressed(); EXPECT_EQ(p->exportFacesChoice, 5); }, -2, nullptr},
        {"bricks, 1 layer is 3, no colours", [&] { c->showLegoSheet(); c->lego_layers->setText("1"); for (QCheckBox* b : c->lego) b->setChecked(false); c->lego_OK_pressed(); },
         [&] { EXPECT_EQ(p->lego_layers, 3); EXPECT_EQ(p->legoBrickMask, 0); EXPECT_EQ(p->legoFlag1 + p->legoFlag2 + p->legoFlag3, 3); EXPECT_EQ(p->exportPurpose, kExportBrickModel); }, 2, "Brick sphere plan.psd"},
        {"bricks, 200 layers is 150, colours 1 and 12", [&] { c->showLegoSheet(); c->lego_layers->setText("200"); for (QCheckBox* b : c->lego) b->setChecked(false); c->lego[0]->setChecked(true); c->lego[11]->setChecked(true); c->lego_plates->setChecked(true); c->lego_OK_pressed(); },
         [&] { EXPECT_EQ(p->lego_layers, 150); EXPECT_EQ(p->legoBrickMask, 0x801); EXPECT_EQ(p->lego_plates, 1); }, 2, "Brick sphere plan.psd"},
        {"cube map, 1,024", [&] { c->showcubemapSheet(); c->cubemap_pixels->setText("1,024"); c->cubemap_OK_pressed(); },
         [&] { EXPECT_EQ(p->cubemap_pixels, 1024); EXPECT_EQ(p->exportPurpose, kExportCubeMap); }, 2, "Cube map.psd"},
        {"cube map, 1 is 2", [&] { c->showcubemapSheet(); c->cubemap_pixels->setText("1"); c->cubemap_OK_pressed(); },
         [&] { EXPECT_EQ(p->cubemap_pixels, 2); }, 2, "Cube map.psd"},
        {"PSD size, proportions 1500 gives 1000", [&] { p->psdSizeMode = 2; p->psdWidth = 800; p->psdHeight = 800; c->showPSDWithSizeSheet(); Type(c->PSDWithSize_x_pixels, "1500"); EXPECT_EQ(c->PSDWithSize_y_pixels->text(), "1000"); c->PSDWithSize_OK_pressed(); },
         [&] { EXPECT_EQ(p->psdWidth, 1500); EXPECT_EQ(p->psdHeight, 1000); EXPECT_EQ(p->psdSizeMode, 2); EXPECT_EQ(p->exportPurpose, kExportSizedPSD); }, 2, "Vornesk 2 result.psd"},
        {"PSD size, width 1 is 2, 40000 is 30000", [&] { p->psdSizeMode = 3; c->showPSDWithSizeSheet(); c->PSDWithSize_x_pixels->setText("1"); c->PSDWithSize_y_pixels->setText("40000"); c->PSDWithSize_OK_pressed(); },
         [&] { EXPECT_EQ(p->psdWidth, 2); EXPECT_EQ(p->psdHeight, 30000); EXPECT_EQ(p->psdSizeMode, 3); }, 2, "Vornesk 2 result.psd"},
        {"PSD size, same size shows the image", [&] { p->psdSizeMode = 1; c->showPSDWithSizeSheet(); },
         [&] { EXPECT_EQ(c->PSDWithSize_x_pixels->text(), "3000"); EXPECT_EQ(c->PSDWithSize_y_pixels->text(), "2000"); EXPECT_TRUE(c->PSDWithSize_samesize_radio->isChecked()); c->PSDWithSize_cancel_pressed(); }, -2, nullptr},
        {"plain PSD after a cube map exports the result", [&] { p->exportPurpose = kExportCubeMap; c->PSD_pressed(); },
         [&] { EXPECT_EQ(p->exportPurpose, kExportResult); }, 2, "Vornesk 2 result.psd"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        panels.clear();
        alerts.clear();
        k.run();
        Pass();
        k.check();
        if (k.panelPurposeName >= 0) {
            ASSERT_EQ(panels.size(), 1u);
            EXPECT_TRUE(panels[0].save);
            EXPECT_EQ(panels[0].nameFieldStringValue, k.defaultName);
            EXPECT_EQ(panels[0].allowedFileTypes, QStringList{QFileInfo(k.defaultName).suffix()});
            EXPECT_FALSE(panels[0].allowsOtherFileTypes);
            EXPECT_EQ(c->gSavingPurpose, k.panelPurposeName);
            EXPECT_TRUE(alerts.empty());
        } else if (k.panelPurposeName == -1) {
            // Exports whose layers this build cannot render say so instead of asking for a name.
            EXPECT_TRUE(panels.empty());
            ASSERT_EQ(alerts.size(), 1u);
            EXPECT_FALSE(alerts[0].informativeText.isEmpty());
        }
        EXPECT_FALSE(WindowHasSheet(c->dissolveWindow));
    }
}

TEST_F(FilesTest, CancellingASheetChangesNoSettingAndTypingSchedulesNothing) {
    Parameters* p = records->params.get();
    p->exportPurpose = kExportCubeMap;
    p->psdSizeMode = 1;
    const Parameters before = *p;
    const int pending = NSObject_pendingPerformRequests(c);
    c->showExportFacesSheet();
    c->export_pixels->setText("77");
    c->export_faces_cancel_pressed();
    c->showLegoSheet();
    c->lego_layers->setText("77");
    c->lego_cancel_pressed();
    c->showcubemapSheet();
    c->cubemap_pixels->setText("77");
    c->cubemap_cancel_pressed();
    c->showPSDWithSizeSheet();
    c->PSDWithSize_cancel_pressed();
    EXPECT_EQ(std::memcmp(&before, p, sizeof before), 0);
    // Typing in a sheet's field: state 1 becomes custom, the stored size is
    // what was typed, and no refresh or undo snapshot is scheduled.
    c->showPSDWithSizeSheet();
    Type(c->PSDWithSize_x_pixels, "640");
    EXPECT_EQ(c->gPSDWithSize_state, 3);
    EXPECT_TRUE(c->PSDWithSize_custom_radio->isChecked());
    c->PSDWithSize_cancel_pressed();
    EXPECT_EQ(p->psdSizeMode, 1);
    EXPECT_EQ(NSObject_pendingPerformRequests(c), pending);
    EXPECT_TRUE(panels.empty());
    // Without the custom radio a stored custom mode opens as same proportions.
    delete c->PSDWithSize_custom_radio;
    c->PSDWithSize_custom_radio = nullptr;
    p->psdSizeMode = 3;
    c->showPSDWithSizeSheet();
    EXPECT_EQ(c->gPSDWithSize_state, 2);
    EXPECT_TRUE(c->PSDWithSize_sameproportions_radio->isChecked());
    c->PSDWithSize_cancel_pressed();
    // There, the first key typed at the image's own size makes the sheet same
    // proportions and the other side follows at once (3000 x 2000: 640 wide
    // is 640 * 2000 / 3000 = 426 high, 300 high is 450 wide).
    p->psdSizeMode = 1;
    c->showPSDWithSizeSheet();
    ASSERT_EQ(c->gPSDWithSize_state, 1);
    Type(c->PSDWithSize_x_pixels, "640");
    EXPECT_EQ(c->gPSDWithSize_state, 2);
    EXPECT_TRUE(c->PSDWithSize_sameproportions_radio->isChecked());
    EXPECT_EQ(c->PSDWithSize_y_pixels->text(), "426");
    Type(c->PSDWithSize_y_pixels, "300");
    EXPECT_EQ(c->PSDWithSize_x_pixels->text(), "450");
    c->PSDWithSize_cancel_pressed();
    EXPECT_EQ(p->psdSizeMode, 1);
}

TEST_F(FilesTest, SettingsSavedUnderANameReadBackAndShowThatName) {
    Parameters* p = records->params.get();
    p->latitude = 12.5f;
    p->outputMode = 7;
    p->flip = 1;
    const QString file = QString::fromStdString((dir / "my view.q2q").string());
    answers.push_back({NSModalResponseOK, file});
    c->save_preset_pressed();
    Settle();
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0].prompt, "Save settings");
    EXPECT_EQ(panels[0].nameFieldStringValue, "Vornesk 2 settings");
    EXPECT_EQ(panels[0].allowedFileTypes, QStringList{"q2q"});
    EXPECT_TRUE(c->gSaveSucceeded);
    EXPECT_EQ(c->preset_name->text(), "my view.q2q");
    EXPECT_TRUE(fs::exists(file.toStdString()));
    // Nothing but the file itself is left in the folder.
    int entries = 0;
    for (auto& e : fs::directory_iterator(dir)) entries += e.path().filename() != "support";
    EXPECT_EQ(entries, 1);

    const Parameters saved = *p;
    p->latitude = -3.0f;
    p->outputMode = 9;
    p->flip = 0;
    c->changeDisplayedPresetName("other");
    answers.push_back({NSModalResponseOK, file});
    c->load_preset_pressed();
    Settle();
    ASSERT_EQ(panels.size(), 2u);
    EXPECT_FALSE(panels[1].save);
    EXPECT_EQ(panels[1].title, "Load settings");
    EXPECT_EQ(p->latitude, saved.latitude);
    EXPECT_EQ(p->outputMode, saved.outputMode);
    EXPECT_EQ(p->flip, saved.flip);
    EXPECT_EQ(c->preset_name->text(), "my view.q2q");
    EXPECT_EQ(c->latitude->floatValue(), 12.5f);
    EXPECT_TRUE(alerts.empty());
}

// Settings files and memory dots carry the modes numbered above 547 into
// the menu like any other: the menu shows the mode, and the way back from
// the controls keeps it.
TEST_F(FilesTest, SettingsFilesAndDotsWithModesAbove547ShowThemInTheMenu) {
    Parameters* p = records->params.get();
    p->outputMode = 1040;
    const QString file = QString::fromStdString((dir / "floret.q2q").string());
    answers.push_back({NSModalResponseOK, file});
    c->save_preset_pressed();
    Settle();
    ASSERT_TRUE(fs::exists(file.toStdString()));
    p->outputMode = 899;
    c->ReactToClickOnMemoryDot(5, 0);   // the dot keeps "mirrors"
    p->outputMode = 3;
    c->Settings2Controls_Cocoa();
    answers.push_back({NSModalResponseOK, file});
    c->load_preset_pressed();
    Settle();
    EXPECT_EQ(p->outputMode, 1040);
    EXPECT_EQ(c->output_popup->currentText(), "1040  5-floret");
    c->Controls2Settings_Cocoa();
    EXPECT_EQ(p->outputMode, 1040);
    c->ReactToClickOnMemoryDot(5, 0);
    EXPECT_EQ(p->outputMode, 899);
    EXPECT_EQ(c->output_popup->currentText(), "899  mirrors");
    c->Controls2Settings_Cocoa();
    EXPECT_EQ(p->outputMode, 899);
    EXPECT_TRUE(c->ok->isEnabled());
    EXPECT_TRUE(alerts.empty());
}

// A settings file the user loads names the preset after itself (through
// the file layer's notification); the plug-in's own files do not.
TEST_F(FilesTest, ALoadedSettingsFileNamesThePresetButCacheUndoAndDotFilesDoNot) {
    Parameters* p = records->params.get();
    const QString file = QString::fromStdString((dir / "caf\u00e9 view.q2q").string());
    answers.push_back({NSModalResponseOK, file});
    c->save_preset_pressed();
    Settle();
    ASSERT_TRUE(c->gSaveSucceeded);
    c->SetCurrentPresetFilenameToNSString("other");
    answers.push_back({NSModalResponseOK, file});
    c->load_preset_pressed();
    Settle();
    ASSERT_TRUE(c->gSaveSucceeded);
    EXPECT_EQ(c->currentPresetFilenameUnicode, QString::fromUtf8("caf\u00e9 view.q2q"));
    EXPECT_STREQ(p->presetName, "caf\x8e view.q2q");   // Mac Roman

    // Reading the plug-in's own files leaves the name as it is.
    ASSERT_EQ(Settings2Cache(kCachedSettingsName), 0);
    c->DoTotalMemoryDotSave(3);
    c->SetCurrentPresetFilenameToNSString("other");
    ASSERT_EQ(Cache2Settings(kCachedSettingsName), 0);
    EXPECT_STREQ(p->presetName, "other");
    ASSERT_EQ(LoadFromMemoryDotCocoa(3), 0);
    EXPECT_STREQ(p->presetName, "other");

    c->SetCurrentPresetFilenameToNSString("before undo");
    UndoSnapshotCocoa(1);
    c->SetCurrentPresetFilenameToNSString("after");
    UndoSnapshotCocoa(1);
    UndoReadCocoa();
    EXPECT_STREQ(p->presetName, "before undo");
}

// The undo button goes back to the settings before the last change, shows
// them in the controls and keeps the displayed name; pressed again, it
// comes back to where the first press began.
TEST_F(FilesTest, TheUndoButtonGoesBackOneChangeAndASecondPressReturns) {
    Parameters* p = records->params.get();
    c->SetCurrentPresetFilenameToNSString("before");
    p->latitude = 10.0f;
    p->outputMode = 7;
    UndoSnapshotCocoa(1);
    p->latitude = 20.0f;
    p->outputMode = 9;
    UndoSnapshotCocoa(1);
    // The snapshots carry "before"; the name shown since stays through undo.
    c->SetCurrentPresetFilenameToNSString("shown");
    c->changeDisplayedPresetName("shown");
    c->undo_pressed();
    EXPECT_EQ(p->latitude, 10.0f);
    EXPECT_EQ(p->outputMode, 7);
    EXPECT_EQ(c->latitude->floatValue(), 10.0f);
    EXPECT_STREQ(p->presetName, "shown");
    EXPECT_EQ(c->preset_name->text(), QString("shown"));
    c->undo_pressed();
    EXPECT_EQ(p->latitude, 20.0f);
    EXPECT_EQ(p->outputMode, 9);
    EXPECT_EQ(c->latitude->floatValue(), 20.0f);
}

TEST_F(FilesTest, CancelledOrFailedPanelsWriteAndChangeNothing) {
    Parameters* p = records->params.get();
    const QString file = QString::fromStdString((dir / "kept.q2q").string());
    answers.push_back({NSModalResponseCancel, file});
    c->save_preset_pressed();
    Settle();
    EXPECT_FALSE(c->gSaveSucceeded);
    EXPECT_FALSE(fs::exists(file.toStdString()));

    // A folder that does not exist: an alert, nothing written.
    answers.push_back({NSModalResponseOK, QString::fromStdString((dir / "no such folder" / "x.q2q").string())});
    c->save_preset_pressed();
    Settle();
    EXPECT_FALSE(c->gSaveSucceeded);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_TRUE(alerts[0].informativeText.contains("cannot be created")) << alerts[0].informativeText.toStdString();

    // Missing and damaged files change neither the settings nor the shown name.
    std::ofstream(dir / "junk.q2q") << "not a settings file";
    c->changeDisplayedPresetName("shown");
    p->latitude = 33.0f;
    const Parameters before = *p;
    for (const char* name : {"missing.q2q", "junk.q2q"}) {
        alerts.clear();
        answers.push_back({NSModalResponseOK, QString::fromStdString((dir / name).string())});
        c->load_preset_pressed();
        Settle();
        EXPECT_FALSE(c->gSaveSucceeded) << name;
        EXPECT_EQ(std::memcmp(&before, p, sizeof before), 0) << name;
        EXPECT_EQ(c->preset_name->text(), "shown");
        EXPECT_EQ(alerts.size(), 1u) << name;
    }
    EXPECT_FALSE(fs::exists(dir / "missing.q2q"));
}

TEST_F(FilesTest, AlertsTextsAndResponsesAlsoWithoutADialog) {
    Controller_Tarnwhistle_pano::releaseSharedInstance();
    struct Case {
        void (*show)();
        const char* message;
        const char* text;
    };
    const Case cases[] = {
        {ShowMemoryAlertCocoa, "Can\u2019t get memory", "Can\u2019t get memory to run this plug-in."},
        {ShowRefusalMessage2, "Can\u2019t run", "The paint program does not support enough of the Photoshop plug-in standard."},
        {ShowRefusalMessage3, "Can\u2019t handle multichannel images", "This plug-in only understands grayscale and RGB images."},
    };
    for (const Case& k : cases) {
        alerts.clear();
        testing::internal::CaptureStderr();
        k.show();
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_EQ(alerts.size(), 1u) << k.message;
        EXPECT_EQ(alerts[0].style, 0);
        EXPECT_EQ(alerts[0].messageText, QString::fromUtf8(k.message));
        EXPECT_EQ(alerts[0].informativeText, QString::fromUtf8(k.text));
        EXPECT_EQ(alerts[0].buttons, QStringList{"Cancel"});
        EXPECT_EQ(log, "");   // shown, not printed
    }
    alerts.clear();
    testing::internal::CaptureStderr();
    DoAbout();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].messageText, "Vornesk 2");
    EXPECT_EQ(alerts[0].buttons, (QStringList{"OK", kVorneskMakerAddress}));
    EXPECT_EQ(LaunchURLCString(nullptr), 0);
    EXPECT_EQ(LaunchURLCString(""), 0);
    // The second button is the second response.
    SetAlertResponder([](const AlertSetup&, QMessageBox* box) {
        EXPECT_EQ(box->buttons().size(), 2);
        return NSAlertSecondButtonReturn;
    });
    std::vector<QString> opened;
    SetURLOpener([&opened](const QString& url) {
        opened.push_back(url);
        return true;
    });
    testing::internal::CaptureStderr();
    DoAbout();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(opened, std::vector<QString>{kVorneskMakerAddress});
    EXPECT_EQ(LaunchURLCString("https://example.org/a%20b"), 1);
    EXPECT_EQ(LaunchURLCString("no scheme"), 0);
    EXPECT_EQ(opened.size(), 2u);
    SetURLOpener(nullptr);
    c = Controller_Tarnwhistle_pano::sharedInstance();
}

TEST_F(FilesTest, ProgressBarHalfFullAndNothingAfterDismissal) {
    QProgressBar* bar = c->mondoBar;
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isHidden());
    records->data->progressTotal = 4;
    records->data->progressDone = 2;
    CreateMondoProgressWindow();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->value(), 0);
    MondoProgressUpdate_fractionX(0.5);
    EXPECT_EQ(bar->value(), 50);
    Shot(c->dissolveWindow, "progress-half");
    MondoProgressUpdate_fractionX(1.0);
    EXPECT_EQ(bar->value(), 100);
    DestroyMondoProgress();
    EXPECT_TRUE(bar->isHidden());
    EXPECT_EQ(records->data->progressTotal, 0);
    EXPECT_EQ(records->data->progressDone, 0);
    c->okPressed();
    EXPECT_EQ(c->mondoBar, nullptr);
    CreateMondoProgressWindow();
    MondoProgressUpdate_fractionX(0.5);
    DestroyMondoProgress();
}

// "Cancelling…" is said once however often a stop is seen, stays while the
// writers show and hide the bar for each of their files, and goes with the
// work it stopped: the bar and the pane are as before, for the next work.
// Said with no work under way and no bar shown, it shows nothing, since
// nothing would take it away.
TEST_F(FilesTest, TheCancelUnderWayIsSaidOnceAndGoesWithTheWork) {
    QProgressBar* bar = c->mondoBar;
    ASSERT_NE(bar, nullptr);
    c->proxyPreview->notice = "a net without tabs";
    MondoProgressShowCancelling();
    EXPECT_TRUE(bar->isHidden());
    EXPECT_EQ(c->proxyPreview->notice, "a net without tabs");
    QString label, notice;
    int range = -1;
    bool hidden = true, cancelEnabled = true;
    c->RunUnderProgress("Writing", [&](bool*) {
        CreateMondoProgressWindow();
        MondoProgressShowCancelling();
        MondoProgressShowCancelling();
        EXPECT_EQ(c->proxyPreview->notice, Controller_Tarnwhistle_pano::CancellingWords());
        // The next file of the set.
        DestroyMondoProgress();
        CreateMondoProgressWindow();
        MondoProgressUpdate_fractionX(0.5);
        MondoProgressShowCancelling();
        label = c->mondoLabel->text();
        notice = c->proxyPreview->notice;
        range = bar->maximum();
        hidden = bar->isHidden();
        cancelEnabled = c->mondoCancel->isEnabled();
    });
    EXPECT_EQ(label, Controller_Tarnwhistle_pano::CancellingWords());
    EXPECT_EQ(notice, Controller_Tarnwhistle_pano::CancellingWords());
    EXPECT_EQ(range, 0);
    EXPECT_FALSE(hidden);
    EXPECT_FALSE(cancelEnabled);
    EXPECT_FALSE(c->workShown);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_TRUE(c->mondoLabel->isHidden());
    EXPECT_TRUE(c->mondoCancel->isHidden());
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_EQ(c->proxyPreview->notice, "a net without tabs");
    // The next work starts afresh.
    c->RunUnderProgress("Writing", [&](bool*) {
        CreateMondoProgressWindow();
        label = c->mondoLabel->text();
        range = bar->maximum();
        notice = c->proxyPreview->notice;
        cancelEnabled = c->mondoCancel->isEnabled();
    });
    EXPECT_EQ(label, "Writing");
    EXPECT_EQ(range, 100);
    EXPECT_TRUE(cancelEnabled);
    EXPECT_EQ(notice, "a net without tabs");
    c->proxyPreview->notice.clear();
}

// While work runs, only Escape, the Cancel beside the bar and the window's
// close box stop it, and none of them ends the dialog; Return, Space and
// Enter, wherever the focus is, and clicks on the window's other controls
// do nothing. The bar's Cancel never takes the keyboard's focus.
TEST_F(FilesTest, WhileWorkRunsOnlyEscapeTheBarsCancelAndTheCloseBoxStopIt) {
    ASSERT_NE(c->mondoCancel, nullptr);
    EXPECT_EQ(c->mondoCancel->focusPolicy(), Qt::NoFocus);
    const auto key = [](QWidget* to, int k) {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier);
        QCoreApplication::sendEvent(to, &press);
        QCoreApplication::sendEvent(to, &release);
    };
    struct Case {
        const char* name;
        std::function<void()> user;
        bool stops;
    };
    const Case cases[] = {
        {"Return at OK", [&] { key(c->ok, Qt::Key_Return); }, false},
        {"Enter at OK", [&] { key(c->ok, Qt::Key_Enter); }, false},
        {"Space at PSD…", [&] { key(c->dissolveWindow->findChild<QPushButton*>("psdexport"), Qt::Key_Space); }, false},
        {"Return at the window", [&] { key(c->dissolveWindow, Qt::Key_Return); }, false},
        {"a click on flip", [&] { SendClick(c->flip); }, false},
        {"a click on the dialog's Cancel", [&] { SendClick(c->cancel); }, false},
        {"Escape", [&] { key(c->dissolveWindow, Qt::Key_Escape); }, true},
        {"the bar's Cancel", [&] { SendClick(c->mondoCancel); }, true},
        {"the close box", [&] { c->dissolveWindow->close(); }, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        panels.clear();
        const bool flip = c->flip->isChecked();
        bool stopped = false, focused = true, greyed = false;
        ASSERT_TRUE(c->RunUnderProgress("Writing", [&](bool* cancel) {
            k.user();
            stopped = *cancel;
            // (Gone if the dialog ended.)
            focused = c->mondoCancel && c->mondoCancel->hasFocus();
            greyed = c->mondoCancel && !c->mondoCancel->isEnabled();
        }));
        EXPECT_EQ(stopped, k.stops);
        EXPECT_EQ(greyed, k.stops);
        EXPECT_FALSE(focused);
        EXPECT_TRUE(NSApp_modalLoopRunning());
        EXPECT_TRUE(c->dissolveWindow->isVisible());
        EXPECT_EQ(c->flip->isChecked(), flip);
        EXPECT_TRUE(panels.empty());
        Pass(2);
        EXPECT_TRUE(NSApp_modalLoopRunning());
    }
    // Once the work has ended the window takes its keys again: Escape is the dialog's Cancel.
    key(c->dissolveWindow, Qt::Key_Escape);
    Pass(2);
    EXPECT_FALSE(NSApp_modalLoopRunning());
}

TEST_F(FilesTest, Screenshots) {
    for (QDialog* sheet : {c->PSDWithSizeSheet, c->exportPolyhedronSheet, c->legoSheet, c->cubemapSheet, c->helpSheet,
                           c->aboutSheet})
        ASSERT_NE(sheet, nullptr);
    c->showPSDWithSizeSheet();
    Shot(c->PSDWithSizeSheet, "sheet-psd-size");
    c->PSDWithSize_cancel_pressed();
    c->showExportFacesSheet();
    Shot(c->exportPolyhedronSheet, "sheet-export-faces");
    c->export_faces_cancel_pressed();
    c->showLegoSheet();
    Shot(c->legoSheet, "sheet-brick-globe");
    c->lego_cancel_pressed();
    c->showcubemapSheet();
    Shot(c->cubemapSheet, "sheet-cube-map");
    c->cubemap_cancel_pressed();
    c->help_pressed();
    Shot(c->helpSheet, "sheet-help");
    EXPECT_TRUE(WindowHasSheet(c->dissolveWindow));
    c->helpSheet->findChild<QPushButton*>("closeHelp")->click();
    c->aboutPressed();
    Shot(c->aboutSheet, "sheet-about");
    c->aboutOKPressed();
    EXPECT_FALSE(WindowHasSheet(c->dissolveWindow));
    AlertSetup a;
    a.messageText = "Can\u2019t run";
    a.informativeText = kRefusal2Text;
    a.buttons = {"Cancel"};
    std::unique_ptr<QMessageBox> box(MakeAlertBox(a));
    box->adjustSize();
    Shot(box.get(), "alert-refusal");
}

}  // namespace

namespace {

// The PSD button replaces the chosen file with the export only when the
// export was written; a failed one leaves the old file as it was.
TEST_F(FilesTest, ExportsReplaceTheChosenFileOnlyWhenWritten) {
    const fs::path old = dir / "result.psd";
    auto contents = [&old] {
        std::ifstream in(old, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    std::ofstream(old) << "old contents";
    // No work area: the writer refuses.
    TStorage1* storage = records->data->storage;
    records->data->storage = nullptr;
    answers.push_back({NSModalResponseOK, QString::fromStdString(old.string())});
    c->PSD_pressed();
    Settle();
    records->data->storage = storage;
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0].nameFieldStringValue, "Vornesk 2 result.psd");
    EXPECT_FALSE(c->gSaveSucceeded);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].messageText, "result.psd was not saved");
    EXPECT_EQ(alerts[0].informativeText, PSDExportMessage(kPSDExportNoData));
    EXPECT_EQ(contents(), "old contents");
    auto entries = [this] {
        int n = 0;
        for (auto& e : fs::directory_iterator(dir)) n += e.path().filename() != "support";
        return n;
    };
    EXPECT_EQ(entries(), 1);

    // Written: the file is a PSD of the image's size, and nothing else is left.
    alerts.clear();
    answers.push_back({NSModalResponseOK, QString::fromStdString(old.string())});
    c->PSD_pressed();
    Settle();
    EXPECT_TRUE(c->gSaveSucceeded);
    EXPECT_TRUE(alerts.empty());
    const std::string psd = contents();
    ASSERT_GE(psd.size(), 26u);
    EXPECT_EQ(psd.substr(0, 4), "8BPS");
    auto be32 = [&psd](size_t at) {
        return uint32_t(uint8_t(psd[at])) << 24 | uint32_t(uint8_t(psd[at + 1])) << 16 | uint32_t(uint8_t(psd[at + 2])) << 8 |
               uint8_t(psd[at + 3]);
    };
    EXPECT_EQ(be32(14), 2000u);  // height
    EXPECT_EQ(be32(18), 3000u);  // width
    EXPECT_EQ(entries(), 1);
    EXPECT_TRUE(c->mondoBar->isHidden());
}

// "export faces…": with 3D geometry chosen the save panel's OBJ gets its
// five companions beside it, the output mode and tab size stay; with faces
// chosen the PSD holds one page per face; a mode without a solid says why in
// an alert and writes nothing.
TEST_F(FilesTest, ExportFacesWritesTheObjWithItsCompanionsAndThePages) {
    Parameters* p = records->params.get();
    p->outputMode = 10;
    p->export_pixels = 32;
    p->tabs = 20.0f;
    // A host's buffer procedures, which the texture's JPEG writer asks for.
    BufferProcs hostBuffers{};
    records->record->bufferProcs = &hostBuffers;
    const fs::path obj = dir / "My Globe.obj";
    answers.push_back({NSModalResponseOK, QString::fromStdString(obj.string())});
    c->showExportFacesSheet();
    c->export_3DGeometry_radio->click();
    c->export_faces_OK_pressed();
    Settle();
    Pass();
    EXPECT_TRUE(c->gSaveSucceeded);
    EXPECT_TRUE(alerts.empty()) << (alerts.empty() ? "" : alerts[0].informativeText.toStdString());
    for (const char* name : {"My Globe.obj", "My_Globe.jpg", "My_Globe.mtl", "My Globe.stl", "My Globe.txt", "My Globe.dxf"})
        EXPECT_TRUE(fs::exists(dir / name)) << name;
    EXPECT_EQ(p->outputMode, 10);
    EXPECT_EQ(p->tabs, 20.0f);
    EXPECT_TRUE(c->mondoBar->isHidden());

    // "faces": one page per face of the cube in one PSD.
    p->outputMode = 7;
    const fs::path pages = dir / "Polyhedron faces.psd";
    answers.push_back({NSModalResponseOK, QString::fromStdString(pages.string())});
    c->showExportFacesSheet();
    c->export_faces_radio->click();
    c->export_faces_OK_pressed();
    Settle();
    Pass();
    EXPECT_TRUE(c->gSaveSucceeded);
    EXPECT_TRUE(alerts.empty());
    const psdtest::ReadBack r = psdtest::ReadWithPsdTools(pages.string(), (dir / "pages").string());
    EXPECT_EQ(r.facts.count("layers") ? r.facts.at("layers") : r.text, "6");

    p->outputMode = 1;
    answers.push_back({NSModalResponseOK, QString::fromStdString((dir / "flat.obj").string())});
    c->showExportFacesSheet();
    c->export_3DGeometry_radio->click();
    c->export_faces_OK_pressed();
    Settle();
    Pass();
    EXPECT_FALSE(c->gSaveSucceeded);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].informativeText, ExportEntryMessage(kExportNoSolid));
    EXPECT_FALSE(fs::exists(dir / "flat.obj"));
    records->record->bufferProcs = nullptr;
}

// Saves through the dialog keep a write-protected file as it is, even for
// root, and give a replaced file the permissions it had.
TEST_F(FilesTest, SavesKeepWriteProtectedFilesAndTheOldFilesMode) {
    struct Case {
        const char* name;
        int mode;       // of the file there before, -1 for none
        bool written;
        int modeAfter;  // -1: what a new file gets
    };
    const Case cases[] = {
        {"read-only", 0444, false, 0444},
        {"private", 0600, true, 0600},
        {"group-writable", 0664, true, 0664},
        {"new", -1, true, -1},
    };
    const mode_t mask = umask(022);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const fs::path path = dir / (std::string(k.name) + ".q2q");
        if (k.mode >= 0) {
            std::ofstream(path) << "old";
            chmod(path.c_str(), mode_t(k.mode));
        }
        alerts.clear();
        answers.push_back({NSModalResponseOK, QString::fromStdString(path.string())});
        c->save_preset_pressed();
        Settle();
        EXPECT_EQ(c->gSaveSucceeded, k.written);
        EXPECT_EQ(alerts.size(), k.written ? 0u : 1u);
        if (!k.written && !alerts.empty()) EXPECT_TRUE(alerts[0].informativeText.contains("write-protected"));
        std::ifstream in(path, std::ios::binary);
        const std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(contents == "old", !k.written);
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(int(st.st_mode & 07777), k.modeAfter >= 0 ? k.modeAfter : 0644);
        chmod(path.c_str(), 0644);
    }
    umask(mask);
    // Nothing was left beside them.
    int entries = 0;
    for (auto& e : fs::directory_iterator(dir)) entries += e.path().filename() != "support";
    EXPECT_EQ(entries, 4);
}

// An export of a mode this build cannot render is refused before a panel
// is shown or anything is rendered, with the reason, in one alert.
TEST_F(FilesTest, AnExportOfARefusedModeIsRefusedInOneAlertBeforeRendering) {
    int32_t refused = 0;
    for (int32_t m : ChoosableOutputModes())
        if (!refused && !OutputModeIsRenderable(m)) refused = m;
    ASSERT_GT(refused, 0);
    records->params->outputMode = refused;
    c->Settings2Controls_Cocoa();
    const std::function<void()> exports[] = {[this] {
                                                 c->PSD_pressed();
                                                 Settle();
                                             },
                                             [this] {
                                                 c->showcubemapSheet();
                                                 c->cubemap_OK_pressed();
                                                 Settle();
                                             }};
    for (const auto& press : exports) {
        panels.clear();
        alerts.clear();
        answers.push_back({NSModalResponseOK, QString::fromStdString((dir / "x.psd").string())});
        press();
        EXPECT_TRUE(panels.empty());
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].informativeText.toStdString(), WhatThisBuildCannotRender(*records->params));
        answers.clear();
    }
    EXPECT_FALSE(fs::exists(dir / "x.psd"));
}

}  // namespace

namespace {

// A stand-in xdg-open in bin, a shell script of `body`, first on PATH while
// it lives: what a command opens goes to it instead of a browser.
struct StandInOpener {
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    StandInOpener(const fs::path& bin, const std::string& body) {
        fs::create_directories(bin);
        std::ofstream(bin / "xdg-open") << "#!/bin/sh\n" << body;
        fs::permissions(bin / "xdg-open", fs::perms::owner_all);
        setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
    }
    ~StandInOpener() { setenv("PATH", oldPath.c_str(), 1); }
};

// "more…" asks for a folder of settings files, then where the page goes,
// writes the presets page (tidy-clean, one cell a settings file, each
// picture in web_images) and opens it in the default application: a
// stand-in xdg-open gets the page's path as its one argument. The settings
// are as before. "projections gallery" with its panel cancelled writes
// nothing and warns of nothing.
TEST_F(FilesTest, TheMoreButtonWritesThePresetsPageAndOpensIt) {
    Parameters* p = records->params.get();
    const fs::path presets = dir / "my presets";
    fs::create_directories(presets);
    p->outputMode = 3;
    ASSERT_EQ(FileZerp_WriteSettingsFile_path((presets / "alpha.q2q").string(), 0), 0);
    p->outputMode = 12;
    ASSERT_EQ(FileZerp_WriteSettingsFile_path((presets / "B \"\xC3\xA9t\xC3\xA9\" & <co>.Q2Q").string(), 0), 0);
    std::ofstream(presets / "notes.txt") << "text";
    p->outputMode = 7;
    p->latitude = 21.0f;
    const Parameters before = *p;

    const StandInOpener opener(dir / "bin", "printf '%s|%s\\n' \"$#\" \"$1\" > '" + (dir / "opened").string() + "'\n");

    // A host's buffer procedures, which the thumbnails' JPEG writer asks for.
    BufferProcs hostBuffers{};
    records->record->bufferProcs = &hostBuffers;
    const fs::path page = dir / "gallery 'one'.html";
    answers.push_back({NSModalResponseOK, QString::fromStdString(presets.string())});
    answers.push_back({NSModalResponseOK, QString::fromStdString(page.string())});
    c->action_pressed();
    Settle();
    ASSERT_EQ(panels.size(), 2u);
    EXPECT_TRUE(panels[0].canChooseDirectories);
    EXPECT_TRUE(panels[1].save);
    EXPECT_EQ(panels[1].allowedFileTypes, QStringList{"html"});
    EXPECT_TRUE(alerts.empty()) << (alerts.empty() ? "" : alerts[0].informativeText.toStdString());
    EXPECT_TRUE(c->gSaveSucceeded);
    std::ifstream in(page, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int cells = 0;
    for (size_t at = text.find("<font size=\"3\""); at != std::string::npos; at = text.find("<font size=\"3\"", at + 1)) ++cells;
    EXPECT_EQ(cells, 2);
    EXPECT_NE(text.find("B &quot;&eacute;t&eacute;&quot; &amp; &lt;co&gt;"), std::string::npos);
    EXPECT_TRUE(fs::exists(dir / "web_images" / "alpha.jpg"));
    // Each picture the page shows is in web_images.
    const std::vector<std::string> sources = htmltest::ImageSources(text);
    for (const std::string& file : sources) EXPECT_TRUE(fs::is_regular_file(dir / file)) << file;
    EXPECT_EQ(sources.size(), 2u);
    if (system("tidy -v >/dev/null 2>&1") == 0)
        EXPECT_EQ(psdtest::Shell("tidy -q -e \"" + page.string() + "\" 2>&1 | grep -v summary"), "");
    // A settings file without a preview shows the grey ramp: white at the
    // top, one level darker a row.
    int w = 0, h = 0, top = 0, row100 = 0;
    ASSERT_EQ(std::sscanf(psdtest::Shell("convert '" + (dir / "web_images" / "alpha.jpg").string() +
                                         "' -format '%w %h %[fx:round(255*p{5,2}.r)] %[fx:round(255*p{5,100}.r)]' info:")
                              .c_str(),
                          "%d %d %d %d", &w, &h, &top, &row100),
              4);
    EXPECT_EQ(w, 128);
    EXPECT_EQ(h, 128);
    EXPECT_NEAR(top, 255 - 2, 3);
    EXPECT_NEAR(row100, 255 - 100, 3);
    std::ifstream opened(dir / "opened");
    std::string line;
    std::getline(opened, line);
    EXPECT_EQ(line, "1|" + page.string());
    EXPECT_EQ(std::memcmp(&before, p, sizeof before), 0);
    records->record->bufferProcs = nullptr;

    panels.clear();
    answers.push_back({NSModalResponseCancel, QString()});
    c->voronoi_pressed();
    Settle();
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_TRUE(panels[0].save);
    EXPECT_TRUE(alerts.empty());
    EXPECT_FALSE(c->gSaveSucceeded);
}

}  // namespace

namespace {

// The brick globe plan saved as plan.psd brings plan.html, the statistics
// page of the sheet's layers (tidy-clean), and plan.ldr, whose part lines
// the page's totals count. The page's name is cleaned as a web page's is
// (spaces to "_"), the model's keeps the plan's stem.
TEST_F(FilesTest, TheBrickPlanBringsItsStatisticsPageAndModel) {
    struct Case {
        const char *plan, *page, *model;
    };
    const Case cases[] = {{"plan.psd", "plan.html", "plan.ldr"},
                          {"brick plan.v2.psd", "brick_plan.v2.html", "brick plan.v2.ldr"}};
    Parameters* p = records->params.get();
    BufferProcs hostBuffers{};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.plan);
        records->record->bufferProcs = &hostBuffers;
        panels.clear();
        const fs::path plan = dir / k.plan;
        answers.push_back({NSModalResponseOK, QString::fromStdString(plan.string())});
        c->showLegoSheet();
        c->lego_layers->setText("5");
        c->lego_OK_pressed();
        Settle();
        Pass();
        ASSERT_EQ(panels.size(), 1u);
        EXPECT_EQ(p->lego_layers, 5);
        records->record->bufferProcs = nullptr;
        EXPECT_TRUE(alerts.empty()) << (alerts.empty() ? "" : alerts[0].informativeText.toStdString());
        for (const char* name : {k.plan, k.page, k.model}) EXPECT_TRUE(fs::is_regular_file(dir / name)) << name;
        std::ifstream in(dir / k.page, std::ios::binary);
        const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(page.find("Cell count for 5-layer sphere:"), std::string::npos);
        std::ifstream ldraw(dir / k.model);
        long long parts = 0;
        for (std::string line; std::getline(ldraw, line);) parts += line.rfind("1 ", 0) == 0;
        long long total = 0;
        for (const char* colour : {"black      ", "blue       ", "green      ", "red        ", "white      ", "yellow     ",
                                   "light grey ", "dark grey  ", "brown      ", "sand red   ", "tan        ", "green-gray "}) {
            const size_t at = page.find(colour);
            ASSERT_NE(at, std::string::npos) << colour;
            total += std::atoll(page.c_str() + at + 11);
        }
        EXPECT_EQ(total, parts);
        EXPECT_GT(parts, 0);
        if (system("tidy -v >/dev/null 2>&1") == 0)
            EXPECT_EQ(psdtest::Shell("tidy -q -e '" + (dir / k.page).string() + "' 2>&1"), "");
    }
    // Nothing else was written beside them.
    int entries = 0;
    for (auto& e : fs::directory_iterator(dir)) entries += e.path().filename() != "support";
    EXPECT_EQ(entries, 6);
}

}  // namespace


namespace {

// The host's abort test as a terminal's Ctrl-C reaches a dialog: handed
// over once, as a key press is one event.
std::atomic<int> gCtrlC{0};
Boolean CtrlCAsked() { return gCtrlC.exchange(0) != 0; }

// A Ctrl-C while no work runs ends the dialog as its Cancel does, whatever
// is up: the export whose panel has just answered does not start, an alert
// closes; nothing is written and nothing more is said.
TEST_F(FilesTest, ACtrlCWhileNoWorkRunsEndsTheDialog) {
    records->record->abortProc = CtrlCAsked;
    const fs::path file = dir / "x.psd";
    struct Case {
        const char* name;
        std::function<void()> then;   // what the user does after the Ctrl-C
    };
    const Case cases[] = {
        {"the window alone", [] {}},
        {"the save panel answered",
         [&] {
             answers.push_back({NSModalResponseOK, QString::fromStdString(file.string())});
             c->PSD_pressed();
         }},
        {"an alert up",
         [&] {
             SetAlertResponder(nullptr);
             EXPECT_FALSE(c->doOpenThingsWithFilePath(QString::fromStdString((dir / "missing.q2q").string()), 0));
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        alerts.clear();
        gCtrlC = 1;
        k.then();
        Settle();
        EXPECT_FALSE(NSApp_modalLoopRunning());
        EXPECT_EQ(c->endShowWindow(), 0);
        EXPECT_FALSE(fs::exists(file));
        EXPECT_TRUE(alerts.empty());
        EXPECT_EQ(gCtrlC, 0);
        SetAlertResponder([this](const AlertSetup& s, QMessageBox*) {
            alerts.push_back(s);
            return NSAlertFirstButtonReturn;
        });
        c->beginShowWindow();
        Pass(2);
    }
}

// A Ctrl-C during an export stops it, and the dialog goes on; the alert
// names what was not saved: the chosen file, or a cube map's six faces
// (never the chosen name, which it does not write). The next export, with
// no Ctrl-C, writes its files: the one before was not kept for it.
TEST_F(FilesTest, ACtrlCDuringAnExportStopsItAndTheDialogGoesOn) {
    records->record->abortProc = CtrlCAsked;
    records->params->cubemap_pixels = 16;
    bool pressed = false;
    c->workAsking = [&pressed] {
        if (!pressed) gCtrlC = 1;
        pressed = true;
    };
    struct Case {
        const char* name;
        std::function<void()> start;
        std::vector<std::string> files;
        QString title;
    };
    const Case cases[] = {
        {"PSD", [this] { c->PSD_pressed(); }, {"x.psd"}, "x.psd was not saved"},
        {"cube map",
         [this] {
             c->showcubemapSheet();
             c->cubemap_OK_pressed();
         },
         {"x_d.psd", "x_u.psd", "x_l.psd", "x_b.psd", "x_r.psd", "x_f.psd"},
         "x_d.psd, x_u.psd, x_l.psd, x_b.psd, x_r.psd and x_f.psd were not saved"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        for (bool stopped : {true, false}) {
            alerts.clear();
            pressed = !stopped;
            answers.push_back({NSModalResponseOK, QString::fromStdString((dir / "x.psd").string())});
            k.start();
            Settle();
            EXPECT_TRUE(NSApp_modalLoopRunning());
            EXPECT_EQ(c->gSaveSucceeded, !stopped);
            for (const std::string& f : k.files) EXPECT_EQ(fs::exists(dir / f), !stopped) << f;
            EXPECT_FALSE(fs::exists(dir / "x.psd") && k.files.size() > 1);
            if (stopped) {
                ASSERT_EQ(alerts.size(), 1u);
                EXPECT_EQ(alerts[0].messageText, k.title);
                EXPECT_TRUE(alerts[0].informativeText.contains("cancelled")) << alerts[0].informativeText.toStdString();
            } else {
                EXPECT_TRUE(alerts.empty());
            }
            for (const std::string& f : k.files) fs::remove(dir / f);
        }
    }
    c->workAsking = nullptr;
}

}  // namespace

namespace {

// A user folder (the Desktop, Documents) at path while it lives, through a
// configuration folder of the test's own.
struct UserFolder {
    std::string kept;
    bool had = false;
    UserFolder(const fs::path& dir, const char* key, const fs::path& path) {
        fs::create_directories(dir / "config");
        std::ofstream(dir / "config" / "user-dirs.dirs") << key << "=\"" << path.string() << "\"\n";
        const char* old = std::getenv("XDG_CONFIG_HOME");
        had = old != nullptr;
        kept = old ? old : "";
        setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    }
    ~UserFolder() {
        if (had) setenv("XDG_CONFIG_HOME", kept.c_str(), 1);
        else unsetenv("XDG_CONFIG_HOME");
    }
};

// Each file button of the window, clicked, presses through its command:
// the command sets its panel's purpose and runs that panel, and what the
// user confirms is done (the file written, the settings read, the next
// panel shown). A cancelled panel of either kind leaves gSaveSucceeded NO,
// whatever the panel before it was.
TEST_F(FilesTest, EachFileButtonPressesThroughItsCommand) {
    Parameters* p = records->params.get();
    const fs::path settings = dir / "mine.q2q", psd = dir / "result.psd", presets = dir / "presets";
    fs::create_directories(presets);
    float latitudeSaved = 0;
    struct Case {
        const char* button;
        std::vector<Answer> answers;
        std::function<void()> before;
        int32_t purpose;       // the purpose the command set
        bool opening;          // gOpeningPurpose, else gSavingPurpose
        QString panelText;     // title of an open panel, prompt of a save panel
        QStringList types;
        QString defaultName;   // save panels
        bool succeeded;
        std::function<void()> check;
    };
    const QString ok = "OK";
    const Case cases[] = {
        {"save", {{NSModalResponseOK, QString::fromStdString(settings.string())}},
         [&] { p->latitude = 17.0f; latitudeSaved = 17.0f; }, 0, false, "Save settings", {"q2q"}, "Vornesk 2 settings", true,
         [&] {
             EXPECT_TRUE(fs::is_regular_file(settings));
             EXPECT_EQ(c->preset_name->text(), "mine.q2q");
         }},
        {"load", {{NSModalResponseOK, QString::fromStdString(settings.string())}},
         [&] { p->latitude = -40.0f; c->changeDisplayedPresetName("other"); }, 0, true, "Load settings", {"q2q"}, "", true,
         [&] {
             EXPECT_EQ(p->latitude, latitudeSaved);
             EXPECT_EQ(c->latitude->floatValue(), latitudeSaved);
             EXPECT_EQ(c->preset_name->text(), "mine.q2q");
         }},
        {"load", {{NSModalResponseCancel, QString()}}, [&] { p->latitude = 5.0f; }, 0, true, "Load settings", {"q2q"}, "",
         false, [&] { EXPECT_EQ(p->latitude, 5.0f); }},
        {"psdexport", {{NSModalResponseOK, QString::fromStdString(psd.string())}}, [&] { p->exportPurpose = kExportCubeMap; },
         2, false, "Export", {"psd"}, "Vornesk 2 result.psd", true,
         [&] {
             std::ifstream in(psd, std::ios::binary);
             char head[4] = {};
             in.read(head, 4);
             EXPECT_EQ(std::string(head, 4), "8BPS");
             EXPECT_EQ(p->exportPurpose, kExportResult);
         }},
        // "more…": a folder, then the page's name, which the user cancels.
        {"extra_actions",
         {{NSModalResponseOK, QString::fromStdString(presets.string())}, {NSModalResponseCancel, QString()}}, nullptr, 4,
         false, "Save web page", {"html"}, "Vornesk 2 settings.html", false,
         [&] {
             ASSERT_EQ(panels.size(), 2u);
             EXPECT_EQ(panels[0].title, "Choose a folder of settings files");
             EXPECT_TRUE(panels[0].canChooseDirectories);
             EXPECT_FALSE(panels[0].canChooseFiles);
             EXPECT_EQ(c->gOpeningPurpose, 4);
             EXPECT_EQ(c->clumsy_folder_path.toStdString(), presets.string());
             EXPECT_FALSE(fs::exists(dir / "web_images"));
         }},
        {"voronoi", {{NSModalResponseCancel, QString()}}, nullptr, 13, false, "", {}, "file", false,
         [&] { EXPECT_FALSE(fs::exists(dir / "web_images")); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.button);
        panels.clear();
        alerts.clear();
        for (const Answer& a : k.answers) answers.push_back(a);
        if (k.before) k.before();
        // Whatever came before, the purpose is the command's own.
        c->gOpeningPurpose = c->gSavingPurpose = -1;
        c->dissolveWindow->findChild<QPushButton*>(k.button)->click();
        Settle();
        EXPECT_TRUE(answers.empty());
        EXPECT_TRUE(alerts.empty()) << (alerts.empty() ? "" : alerts[0].informativeText.toStdString());
        EXPECT_EQ(k.opening ? c->gOpeningPurpose : c->gSavingPurpose, k.purpose);
        ASSERT_FALSE(panels.empty());
        const PanelSetup& last = panels.back();
        EXPECT_EQ(last.save, !k.opening);
        EXPECT_EQ(k.opening ? last.title : last.prompt, k.panelText);
        EXPECT_EQ(last.allowedFileTypes, k.types);
        if (!k.opening) EXPECT_EQ(last.nameFieldStringValue, k.defaultName);
        EXPECT_EQ(c->gSaveSucceeded, k.succeeded);
        k.check();
    }
}

// The picture panels, which no button of the window opens: a picture file
// of the listed kinds (or of none) is chosen and nothing is read from it;
// the second copies the settings' first reserved word into the second
// before its panel. The photos action does nothing at all.
TEST_F(FilesTest, ThePicturePanelsReadNothingAndThePhotosActionDoesNothing) {
    Parameters* p = records->params.get();
    p->reservedInt1 = 77;
    p->reservedInt2 = 5;
    const QString picture = QString::fromStdString((dir / "a picture").string());
    const QStringList kinds = {"gif", "jpg", "jpeg", "png", "bmp", "pict", "pct", ""};
    using Command = void (Controller_Tarnwhistle_pano::*)(QWidget*);
    const std::pair<Command, int32_t> commands[] = {{&Controller_Tarnwhistle_pano::reactToChromeButton, 20},
                                                    {&Controller_Tarnwhistle_pano::reactToPictbumpButton, 21}};
    for (auto [command, purpose] : commands) {
        SCOPED_TRACE(purpose);
        const Parameters before = *p;
        panels.clear();
        answers.push_back({NSModalResponseOK, picture});
        (c->*command)(c->dissolveWindow);
        Settle();
        ASSERT_EQ(panels.size(), 1u);
        EXPECT_FALSE(panels[0].save);
        EXPECT_EQ(panels[0].title, "Choose a picture");
        EXPECT_EQ(panels[0].allowedFileTypes, kinds);
        EXPECT_TRUE(panels[0].canChooseFiles);
        EXPECT_FALSE(panels[0].canChooseDirectories);
        EXPECT_EQ(c->gOpeningPurpose, purpose);
        EXPECT_TRUE(c->gSaveSucceeded);
        Parameters expected = before;
        if (purpose == 21) expected.reservedInt2 = 77;
        EXPECT_EQ(std::memcmp(&expected, p, sizeof expected), 0);
    }
    EXPECT_EQ(p->reservedInt2, 77);

    const Parameters before = *p;
    panels.clear();
    c->iphoto_pressed();
    Settle();
    EXPECT_TRUE(panels.empty());
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(std::memcmp(&before, p, sizeof before), 0);
}

// A file name out of a URL, as a C string of Mac OS Roman: escapes decoded,
// the extension removed or kept, what Mac OS Roman lacks as "?", and a name
// longer than the buffer cut with its terminator inside the buffer.
TEST(URLToCFilenameOnlyCocoa, NamesOutOfURLs) {
    const std::string longName(300, 'a');
    struct Case {
        QUrl url;
        size_t maxlen;
        bool removeExtension;
        std::string name;
        bool whole;
    };
    const Case cases[] = {
        {QUrl("file:///tmp/My%20settings.q2q"), 260, true, "My settings", true},
        {QUrl("file:///tmp/My%20settings.q2q"), 260, false, "My settings.q2q", true},
        {QUrl("file:///tmp/caf%C3%A9.psd"), 260, true, "caf\x8E", true},
        {QUrl("file:///tmp/cafe%CC%81.psd"), 260, false, "caf\x8E.psd", true},          // e and its accent
        {QUrl("file:///tmp/%E2%82%AC%20and%20%E4%B8%AD.txt"), 260, false, "\xDB and ?.txt", true},
        {QUrl("file:///tmp/smile%F0%9F%98%80.png"), 260, true, "smile?", true},
        {QUrl("file:///tmp/archive.tar.gz"), 260, true, "archive.tar", true},
        {QUrl("file:///tmp/.hidden"), 260, true, ".hidden", true},
        {QUrl("file:///tmp/no%20extension"), 260, true, "no extension", true},
        {QUrl("file:///tmp/folder.d/"), 260, true, "folder", true},
        {QUrl("file:///tmp/a%2Fb.txt"), 260, false, "a_b.txt", true},
        {QUrl("file:///tmp/nul%00byte"), 260, false, "nul?byte", true},
        {QUrl("https://example.com/dir/pic.jpg?size=2#top"), 260, true, "pic", true},
        {QUrl::fromLocalFile(QString::fromStdString("/tmp/" + longName + ".q2q")), 260, false, longName.substr(0, 259),
         false},
        {QUrl("file:///tmp/abcdef.q2q"), 4, true, "abc", false},
        {QUrl("file:///tmp/abc.q2q"), 4, true, "abc", true},
        {QUrl("file:///tmp/abc.q2q"), 1, true, "", false},
        {QUrl(), 260, true, "", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.url.toString().toStdString() + " " + std::to_string(k.maxlen));
        std::vector<char> buffer(400, 'Z');
        EXPECT_EQ(Controller_Tarnwhistle_pano::URLToCFilenameOnlyCocoa(k.url, buffer.data(), k.maxlen, k.removeExtension),
                  k.whole);
        EXPECT_EQ(std::string(buffer.data()), k.name);
        // Nothing written past the capacity.
        for (size_t i = k.maxlen; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 'Z') << i;
    }
    // Nothing to write into, or no room: nothing happens.
    char untouched[4] = {'Z', 'Z', 'Z', 0};
    EXPECT_FALSE(Controller_Tarnwhistle_pano::URLToCFilenameOnlyCocoa(QUrl("file:///x"), untouched, 0, false));
    EXPECT_STREQ(untouched, "ZZZ");
    EXPECT_FALSE(Controller_Tarnwhistle_pano::URLToCFilenameOnlyCocoa(QUrl("file:///x"), nullptr, 8, false));

    // A path's last component the same way, extension kept.
    const std::pair<const char*, std::string> paths[] = {
        {"/a/b/caf\u00e9.q2q", "caf\x8E.q2q"}, {"/a/b/", "b"}, {"name", "name"}, {"/", "/"}, {"", ""}};
    for (auto [path, name] : paths) {
        char buffer[16] = "junk";
        pathToCStringCocoa(QString::fromUtf8(path), buffer, sizeof buffer);
        EXPECT_EQ(std::string(buffer), name) << path;
    }
    char small[4];
    pathToCStringCocoa("/tmp/longer name", small, sizeof small);
    EXPECT_STREQ(small, "lon");
}

// A new file in a folder by its Mac OS Roman name: created under its UTF-8
// name, or emptied when there; a name that would open something else than
// a file of the folder is refused and nothing is made.
TEST_F(FilesTest, ANewFileInAFolderByItsMacRomanName) {
    const QString folder = QString::fromStdString(dir.string());
    std::ofstream(dir / "caf\u00e9.txt") << "an older and longer content";
    int fd = -2;
    ASSERT_EQ(CreateAndOpenNewFileForWritingUsingParentAndCNameCocoa(folder, "caf\x8E.txt", &fd), 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "new", 3), 3);
    close(fd);
    std::ifstream in(dir / "caf\u00e9.txt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new");
    ASSERT_EQ(CreateAndOpenNewFileForWritingUsingParentAndCNameCocoa(folder, "fresh", &fd), 0);
    close(fd);
    EXPECT_EQ(fs::file_size(dir / "fresh"), 0u);

    fs::create_directories(dir / "inner");
    for (const char* name : {"", ".", "..", "../escaped", "a/b", static_cast<const char*>(nullptr)}) {
        fd = 9;
        EXPECT_EQ(CreateAndOpenNewFileForWritingUsingParentAndCNameCocoa(
                      QString::fromStdString((dir / "inner").string()), name, &fd), -37) << (name ? name : "null");
        EXPECT_EQ(fd, -1);
    }
    EXPECT_FALSE(fs::exists(dir / "escaped"));
    EXPECT_FALSE(fs::exists(dir / "inner" / "a"));
    // A folder that is not there.
    EXPECT_EQ(CreateAndOpenNewFileForWritingUsingParentAndCNameCocoa(folder + "/missing", "x", &fd), -1);
    EXPECT_EQ(fd, -1);
}

// The projection names, in the Documents folder: read back as Mac OS Roman
// by Python, the input modes' names, two empty lines, and a name for each
// output mode the menu offers.
TEST_F(FilesTest, ProjectionNamesDecodeAsMacRoman) {
    const fs::path docs = dir / "docs";
    const UserFolder folder(dir, "XDG_DOCUMENTS_DIR", docs);
    ASSERT_TRUE(diagnosticWriteAllProjectionNames());
    const fs::path file = docs / "projection names.txt";
    ASSERT_TRUE(fs::exists(file));
    const std::string script = "python3 -c \"import sys; t=open(sys.argv[1],'rb').read().decode('mac_roman'); "
                               "l=t.split('\\n'); assert t.endswith('\\n'); l=l[:-1]; "
                               "assert all(l[:41]) and l[41]=='' and l[42]=='' and all(l[43:]) and len(l)==43+" +
                               std::to_string(ChoosableOutputModes().size()) + ", len(l); "
                               "assert l[0]=='equirectangular', l[0]\" '" + file.string() + "'";
    EXPECT_EQ(std::system(script.c_str()), 0);
    // Nothing but the file is left beside it.
    int entries = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(docs)) ++entries;
    EXPECT_EQ(entries, 1);
}

// The giant gallery's command, which no button of the window gives: its
// folder on the Desktop and the folder "bigimages" in it, and no page; an
// alert when a file stands where the folder goes.
TEST_F(FilesTest, TheGiantGalleryMakesItsFoldersOnTheDesktop) {
    const fs::path desk = dir / "desk";
    const UserFolder folder(dir, "XDG_DESKTOP_DIR", desk);
    const Parameters before = *records->params;
    c->giant_gallery_pressed();
    EXPECT_TRUE(alerts.empty());
    std::vector<std::string> made;
    for (auto& e : fs::recursive_directory_iterator(desk)) made.push_back(fs::relative(e.path(), desk).string());
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made, (std::vector<std::string>{"Vornesk giant gallery", "Vornesk giant gallery/bigimages"}));
    EXPECT_EQ(std::memcmp(&before, records->params.get(), sizeof before), 0);

    fs::remove_all(desk / "Vornesk giant gallery");
    std::ofstream(desk / "Vornesk giant gallery") << "in the way";
    c->giant_gallery_pressed();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].messageText, "The giant gallery was not made");
    EXPECT_TRUE(fs::is_regular_file(desk / "Vornesk giant gallery"));
}

// A presets folder with a damaged settings file: the page is written with
// the other presets, and the dialog says what it left out in one message at
// the end, a line for the file with its reason, before the page opens.
TEST_F(FilesTest, APresetsPageSaysWhatItLeftOutInOneMessage) {
    const fs::path presets = dir / "damaged presets";
    fs::create_directories(presets);
    ASSERT_EQ(FileZerp_WriteSettingsFile_path((presets / "alpha.q2q").string(), 0), 0);
    std::ofstream(presets / "broken.q2q") << "not settings";
    ASSERT_EQ(FileZerp_WriteSettingsFile_path((presets / "gamma.q2q").string(), 0), 0);
    const StandInOpener opener(dir / "bin", "true\n");
    BufferProcs hostBuffers{};
    records->record->bufferProcs = &hostBuffers;
    const fs::path page = dir / "left out.html";
    answers.push_back({NSModalResponseOK, QString::fromStdString(presets.string())});
    answers.push_back({NSModalResponseOK, QString::fromStdString(page.string())});
    c->action_pressed();
    Settle();
    records->record->bufferProcs = nullptr;
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].messageText, "1 item was left out of left out.html");
    const std::string said = alerts[0].informativeText.toStdString();
    EXPECT_EQ(said.rfind("left out the settings file broken.q2q: ", 0), 0u) << said;
    EXPECT_EQ(said.find('\n'), std::string::npos) << said;
    EXPECT_TRUE(c->gSaveSucceeded);
    EXPECT_TRUE(fs::exists(dir / "web_images" / "alpha.jpg"));
    EXPECT_TRUE(fs::exists(dir / "web_images" / "gamma.jpg"));
    EXPECT_FALSE(fs::exists(dir / "web_images" / "broken.jpg"));
    std::ifstream in(page, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The reason in the file's place on the page, as the message gives it.
    const std::string reason = said.substr(std::string("left out the settings file broken.q2q: ").size());
    EXPECT_NE(text.find(">broken<br><i>left out: " + reason + "</i>"), std::string::npos) << text;
}

// The result handed to the photo editor: a PSD of the picture's size under
// a dated name in the temporary folder, written with the preview stopped.
TEST_F(FilesTest, TheResultForThePhotoEditorIsADatedPsdInTheTemporaryFolder) {
    const fs::path tmp = dir / "tmp";
    fs::create_directories(tmp);
    const char* oldTmp = std::getenv("TMPDIR");
    const std::string keep = oldTmp ? oldTmp : "";
    setenv("TMPDIR", tmp.c_str(), 1);
    EXPECT_EQ(OSXExportToiPhotoCocoa(), 0);
    if (oldTmp) setenv("TMPDIR", keep.c_str(), 1);
    else unsetenv("TMPDIR");
    std::vector<fs::path> files;
    for (auto& e : fs::directory_iterator(tmp)) files.push_back(e.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extension(), ".psd");
    EXPECT_EQ(psdtest::Shell("identify -format '%w %h\\n' '" + files[0].string() + "[0]'"), "3000 2000\n");
    EXPECT_TRUE(alerts.empty());
    EXPECT_TRUE(c->mondoBar->isHidden());
}

}  // namespace
