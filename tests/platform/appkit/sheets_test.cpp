// Sheets, panels and alerts on the offscreen platform: a completion runs in
// the dialog loop's pass after its sheet or panel ended, never inside the
// call that ended it, and not at all once the loop has ended; an alert's
// end test closes it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <unistd.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/alerts.h"
#include "platform/appkit/run_loop.h"
#include "platform/appkit/sheets.h"
#include "tests/platform/appkit/offscreen_app.h"

namespace {

struct SheetsTest : ::testing::Test {
    std::unique_ptr<QWidget> window;
    std::vector<std::string> done;
    // An empty folder for the save panel.
    std::filesystem::path folder;
    void SetUp() override {
        ASSERT_TRUE(OffscreenApplication());
        folder = std::filesystem::temp_directory_path() / ("vornesk-sheets-test-" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        UseTestClock(true);
        window = std::make_unique<QWidget>();
        window->show();
        NSApp_beginModal(nullptr);
    }
    void TearDown() override {
        NSApp_endModal();
        SetPanelProvider(nullptr);
        window.reset();
        UseTestClock(false);
        std::filesystem::remove_all(folder);
    }
    void Pass() { NSApp_modalPass(false); }
    // The file dialog the panel shows over the window, or null.
    QFileDialog* FileDialog() const { return window->findChild<QFileDialog*>(); }
};

// Each way a sheet or panel ends: the completion waits for the loop's next
// pass, and runs there once with what the user chose.
TEST_F(SheetsTest, CompletionsRunInTheNextPassAfterTheSheetEnded) {
    struct Case {
        const char* name;
        std::function<void()> begin;     // shows it, with a completion that notes its answer
        std::function<void()> end;       // the user ends it
        std::string expected;
    };
    QDialog sheet;
    const Case cases[] = {
        {"a sheet, OK",
         [&] { Window_beginSheet(window.get(), &sheet, [this](int code) { done.push_back(std::to_string(code)); }); },
         [&] { EndSheetWithSender(&sheet, 1); }, "1"},
        {"a sheet, Escape",
         [&] { Window_beginSheet(window.get(), &sheet, [this](int code) { done.push_back(std::to_string(code)); }); },
         [&] { sheet.reject(); }, "0"},
        {"the file dialog, confirmed",
         [&] {
             PanelSetup s;
             s.save = true;
             s.nameFieldStringValue = "x.psd";
             s.directory = QString::fromStdString(folder.string());
             Panel_beginSheetModalForWindow(window.get(), s, [this](int response, const QString& path) {
                 done.push_back(std::to_string(response) + " " + path.toStdString());
             });
         },
         [&] { QMetaObject::invokeMethod(FileDialog(), "accept", Qt::DirectConnection); }, "1 " + (folder / "x.psd").string()},
        {"the file dialog, cancelled",
         [&] {
             Panel_beginSheetModalForWindow(window.get(), PanelSetup{}, [this](int response, const QString&) {
                 done.push_back(std::to_string(response));
             });
         },
         [&] { FileDialog()->reject(); }, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        done.clear();
        c.begin();
        Pass();
        EXPECT_TRUE(done.empty());
        c.end();
        EXPECT_TRUE(done.empty()) << "inside the call that ended it";
        Pass();
        EXPECT_EQ(done, std::vector<std::string>{c.expected});
        Pass();
        EXPECT_EQ(done.size(), 1u);
        // The file dialog is freed once control is back in a loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(FileDialog(), nullptr);
    }
}

// A provider that answers at once is answered like the file dialog: the
// completion comes in the next pass.
TEST_F(SheetsTest, AProvidersAnswerWaitsForTheNextPassToo) {
    SetPanelProvider([](const PanelSetup&, PanelCompletion answer) { answer(NSModalResponseOK, "/a/b.q2q"); });
    Panel_beginSheetModalForWindow(window.get(), PanelSetup{}, [this](int response, const QString& path) {
        done.push_back(std::to_string(response) + " " + path.toStdString());
    });
    EXPECT_TRUE(done.empty());
    Pass();
    EXPECT_EQ(done, std::vector<std::string>{"1 /a/b.q2q"});
}

// A sheet that ends once the loop has ended (the dialog went with a sheet
// up) completes nothing, then or in a later dialog's loop.
TEST_F(SheetsTest, ASheetEndedAfterTheLoopCompletesNothing) {
    QDialog sheet;
    Window_beginSheet(window.get(), &sheet, [this](int code) { done.push_back(std::to_string(code)); });
    Pass();
    NSApp_endModal();
    sheet.reject();
    NSApp_beginModal(nullptr);
    Pass();
    EXPECT_TRUE(done.empty());
}

// An alert closes when its end test says so, answered abortModal's code;
// without one it waits for a button.
TEST_F(SheetsTest, AnAlertsEndTestClosesIt) {
    AlertSetup a;
    a.messageText = "Something";
    a.buttons = {"OK"};
    int asked = 0;
    EXPECT_EQ(NSAlert_runModal(a, [&asked] { return ++asked >= 2; }), NSModalResponseAbort);
    EXPECT_EQ(asked, 2);
}

}  // namespace
