// What the dialog's tests under X share: the fixture that runs the host's
// dialog path with the save panel and the alerts answered by the test, and
// steps run in the passes of the dialog's own loop, each until it is done.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cli/document.h"
#include "cli/host_session.h"
#include "cli/image_files.h"
#include "cli/settings_options.h"
#include "platform/appkit/alerts.h"
#include "platform/appkit/run_loop.h"
#include "platform/appkit/sheets.h"
#include "platform/host/filter_record.h"
#include "tests/ui_x11/x11_fixture.h"
#include "ui/dialog.h"
#include "ui/mode_menu.h"
#include "ui/preview_manager.h"
#include "ui/proxy_view.h"

namespace fs = std::filesystem;

// How far the grey levels of a picture spread (their standard deviation),
// and their mean.
struct Greys {
    double mean = 0, spread = 0;
};
inline Greys GreysOf(const QImage& image) {
    double sum = 0, squares = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const double g = qGray(image.pixel(x, y));
            sum += g;
            squares += g * g;
        }
    const double n = std::max(1.0, double(image.width()) * image.height());
    return Greys{sum / n, std::sqrt(std::max(0.0, squares / n - (sum / n) * (sum / n)))};
}

inline double Seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The modes the open mode list shows now, in its order: the number each
// shown row's caption starts with.
inline std::vector<int32_t> ShownModes(const QTreeWidget* list) {
    std::vector<int32_t> modes;
    if (!list) return modes;
    for (int f = 0; f < list->topLevelItemCount(); ++f) {
        const QTreeWidgetItem* family = list->topLevelItem(f);
        if (family->isHidden()) continue;
        for (int i = 0; i < family->childCount(); ++i)
            if (!family->child(i)->isHidden()) modes.push_back(family->child(i)->text(0).section(' ', 0, 0).toInt());
    }
    return modes;
}

inline HostDocument Earth() {
    HostDocument earth;
    std::string error;
    EXPECT_TRUE(ReadImageFile(std::string(VORNESK_SOURCE_DIR) + "/samples/earth-2048x1024.jpg", &earth, &error))
        << error;
    return earth;
}

// Runs step in every pass of the dialog's loop until it answers true.
struct Repeater {
    std::function<bool()> step;
    void operator()() const {
        if (!step()) DispatchToDialogLoop(*this);
    }
};
inline void EveryPassUntil(std::function<bool()> step) { DispatchToDialogLoop(Repeater{std::move(step)}); }

inline Controller_Tarnwhistle_pano* C();

// The same once the dialog is up, for a test's own sequence; after `seconds`
// it gives up, fails the test and cancels the dialog.
inline void EveryPassOfTheDialogUntil(double seconds, std::function<bool()> step) {
    const double giveUp = Seconds() + seconds;
    EveryPassUntil([giveUp, step = std::move(step)]() -> bool {
        if (!Controller_Tarnwhistle_pano::exists()) return false;
        if (Seconds() > giveUp) {
            ADD_FAILURE() << "stuck";
            C()->cancel->click();
            return true;
        }
        return step();
    });
}

// A step that clicks the middle of the widget `find` gives.
inline std::function<bool()> ClickStep(XInput& x, std::function<QWidget*()> find) {
    return [&x, find] {
        x.Click(OnScreen(find()));
        return true;
    };
}

// A setting of the host's run, by its mode's name or number.
inline DescriptorItem Setting(ModeKind kind, const std::string& mode) {
    DescriptorItem item;
    std::string error;
    EXPECT_TRUE(ModeToItem(kind, mode, &item, &error)) << error;
    return item;
}

inline Controller_Tarnwhistle_pano* C() { return Controller_Tarnwhistle_pano::sharedInstance(); }

// The preview is on screen and nothing is pending: no pass runs or waits.
inline bool PreviewSettled(int64_t renderedBefore) {
    if (!Controller_Tarnwhistle_pano::exists()) return false;
    Controller_Tarnwhistle_pano* c = C();
    ProxyView_Tarnwhistle_pano* pane = c->proxyPreview;
    return pane && !pane->mostRecentPreview.isNull() && !pane->needsDisplay() &&
           pane->previewsRendered > renderedBefore && !c->gNeverDrewProxy &&
           c->ppm->state == kProgressivePreviewState_ready && NSObject_pendingPerformRequests(pane) == 0;
}

template <class T>
inline T* Child(const char* name) {
    return C()->dissolveWindow->findChild<T*>(name);
}

// The down arrow of a stepper: the next item of its pop-up.
inline QPoint StepperDown(const char* name) {
    auto* stepper = Child<QWidget>(name);
    QList<QToolButton*> arrows = stepper->findChildren<QToolButton*>();
    return OnScreen(arrows.size() == 2 ? arrows[1] : static_cast<QWidget*>(stepper));
}

inline double MeanAbsoluteDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 255.0;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

// Steps, each run in every pass of the dialog's loop until it answers true,
// one after the other once the preview has settled; a step that never
// finishes cancels the dialog after a while.
struct Steps {
    std::vector<std::function<bool()>> steps;
    size_t next = 0;
    int64_t rendered = 0;
    double giveUp = 0;
    void Start() {
        giveUp = Seconds() + 60;
        EveryPassUntil([this]() -> bool {
            if (Seconds() > giveUp && Controller_Tarnwhistle_pano::exists()) {
                ADD_FAILURE() << "stuck at step " << next;
                C()->cancel->click();
                return true;
            }
            if (next == 0 && !PreviewSettled(rendered)) return false;
            if (next >= steps.size()) return true;
            if (steps[next]()) {
                ++next;
                // The next wait for the preview waits for one rendered after this step.
                if (Controller_Tarnwhistle_pano::exists()) rendered = C()->proxyPreview->previewsRendered;
            }
            return next >= steps.size();
        });
    }
    // Waits for the preview to settle after the last change.
    std::function<bool()> Settled() {
        return [this] {
            if (!PreviewSettled(rendered)) return false;
            rendered = C()->proxyPreview->previewsRendered;
            return true;
        };
    }
};

// Whether the sheet is up and on screen; it then has the keyboard (as the
// window manager would give it).
inline bool SheetShown(QDialog* sheet) {
    if (!sheet || !sheet->isVisible() || !sheet->windowHandle() || !sheet->windowHandle()->isExposed()) return false;
    if (!sheet->isActiveWindow()) {
        sheet->activateWindow();
        return false;
    }
    return true;
}
struct DialogX11Test : ::testing::Test {
    fs::path dir;
    std::vector<AlertSetup> alerts;
    std::vector<PanelSetup> panels;
    QString panelAnswer;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("vornesk-x11-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "support");
        setenv("VORNESK_SUPPORT_DIR", (dir / "support").c_str(), 1);
        SetPanelProvider([this](const PanelSetup& s, PanelCompletion done) {
            panels.push_back(s);
            done(panelAnswer.isEmpty() ? NSModalResponseCancel : NSModalResponseOK, panelAnswer);
        });
        SetAlertResponder([this](const AlertSetup& s, QMessageBox*) {
            alerts.push_back(s);
            return NSAlertFirstButtonReturn;
        });
    }
    void TearDown() override {
        // The controller outlives the test: a hook of the test's goes with it.
        if (Controller_Tarnwhistle_pano::exists()) C()->workAsking = nullptr;
        SetPanelProvider(nullptr);
        SetAlertResponder(nullptr);
        fs::remove_all(dir);
    }
    // Runs the host's dialog path over doc; the steps drive the dialog.
    HostRunReport RunDialog(HostDocument* doc, std::vector<DescriptorItem> settings = {}) {
        HostRunSettings run;
        run.haveSettings = true;
        run.showDialog = true;
        run.settings = std::move(settings);
        HostRunReport report;
        RunFilter(PluginMain, doc, run, &report);
        return report;
    }
};
