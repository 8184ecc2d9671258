// A window of ours captured by title as a picture of its size; other
// programs' windows and unknown titles fail with the reason.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/appkit/window_capture.h"
#include "tests/platform/appkit/offscreen_app.h"

namespace {

namespace fs = std::filesystem;

TEST(WindowCapture, OurTitledWindowBecomesAPictureOfItsSize) {
    ASSERT_TRUE(OffscreenApplication());
    // The process id in the folder name keeps concurrent runs of this test from sharing files; the
    // folder is removed at the end.
    const fs::path folder = fs::temp_directory_path() / ("vornesk-capture-" + std::to_string(getpid()));
    fs::create_directories(folder);
    QLabel window("Vornesk capture");
    // The title holds double quotes, and both lookups below must still find the window by it.
    window.setWindowTitle("Gallery \"maker\"");
    window.setStyleSheet("background: #3060c0");
    window.setFixedSize(321, 123);
    window.show();
    // Events are processed once so the shown window exists before it is captured.
    QCoreApplication::processEvents();
    const QString png = QString::fromStdString((folder / "shot.png").string());
    std::string why;
    // An empty application name and the program's own application name both find the window; why
    // carries the reason if not.
    ASSERT_TRUE(screencaptureFromApp("", "Gallery \"maker\"", png.toStdString(), &why)) << why;
    ASSERT_TRUE(screencaptureFromApp(QCoreApplication::applicationName().toStdString(), "Gallery \"maker\"", png.toStdString(), &why));
    QImage shot;
    ASSERT_TRUE(shot.load(png, "PNG"));
    // Dividing by the device pixel ratio compares logical sizes, so a scaled screen still gives
    // 321 by 123.
    EXPECT_EQ(shot.width() / shot.devicePixelRatio(), 321);
    EXPECT_EQ(shot.height() / shot.devicePixelRatio(), 123);
    EXPECT_EQ(QColor(shot.pixel(2, 2)), QColor("#3060c0"));
    // The file is a PNG by its signature, not just by name.
    FILE* f = std::fopen(png.toUtf8().constData(), "rb");
    ASSERT_NE(f, nullptr);
    unsigned char sig[8] = {};
    EXPECT_EQ(std::fread(sig, 1, 8, f), 8u);
    std::fclose(f);
    // In a PNG signature the second to fourth bytes spell PNG.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(sig + 1), 3), "PNG");

    const struct {
        std::string application, title;
        const char* reason;
    } failures[] = {
        {"Finder", "Gallery \"maker\"", "another application"},
        {"", "Nobody's window", "no window of ours"},
    };
    // Each failure returns false, names its reason in why, and leaves no file at the target path.
    for (const auto& k : failures) {
        // Clearing why keeps a reason from an earlier call from satisfying the search.
        why.clear();
        EXPECT_FALSE(screencaptureFromApp(k.application, k.title, (folder / "other.png").string(), &why));
        EXPECT_NE(why.find(k.reason), std::string::npos) << why;
        EXPECT_FALSE(fs::exists(folder / "other.png"));
    }
    window.hide();
    fs::remove_all(folder);
}

// The administrator's command through a stand-in pkexec on the path: its
// output on success, the password's words when the prompt is dismissed, the
// command's own words when it fails; the arguments reach it as they are.
TEST(WindowCapture, CommandsRunAsTheAdministrator) {
    const fs::path folder = fs::temp_directory_path() / ("vornesk-admin-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path pkexec = folder / "pkexec";
    {
        std::ofstream out(pkexec);
        // The script exits 126 when its first argument is /deny and 127 when it is /refuse; any
        // other command it runs with its arguments unchanged.
        out << "#!/bin/sh\n[ \"$1\" = /deny ] && exit 126\n[ \"$1\" = /refuse ] && exit 127\nexec \"$@\"\n";
    }
    fs::permissions(pkexec, fs::perms::owner_all);
    const char* oldPath = std::getenv("PATH");
    const std::string saved = oldPath ? oldPath : "";
    // Putting the folder first on PATH makes this script the pkexec that is found; saved restores
    // the old value afterwards.
    setenv("PATH", (folder.string() + ":" + saved).c_str(), 1);
    std::string output, why;
    // Quotes, spaces and a command substitution reach echo as literal text, so nothing on the way
    // expands them.
    EXPECT_TRUE(runProcessAsAdministrator("/bin/echo", {"it's", "a \"b\" $(c)"}, &output, &why)) << why;
    EXPECT_EQ(output, "it's a \"b\" $(c)\n");
    // Exit statuses 126 and 127 from pkexec both give the password message.
    for (const char* program : {"/deny", "/refuse"}) {
        why.clear();
        EXPECT_FALSE(runProcessAsAdministrator(program, {}, &output, &why));
        EXPECT_EQ(why, "The administrator password is required to do this.") << program;
    }
    why.clear();
    // A failing command's standard error, without its newline, becomes why.
    EXPECT_FALSE(runProcessAsAdministrator("/bin/sh", {"-c", "echo broken >&2; exit 3"}, &output, &why));
    EXPECT_EQ(why, "broken");
    why.clear();
    // With nothing on standard error, why reports the exit status instead.
    EXPECT_FALSE(runProcessAsAdministrator("/bin/sh", {"-c", "exit 4"}, &output, &why));
    EXPECT_EQ(why, "the command ended with status 4");
    // A PATH naming a folder that does not exist leaves pkexec unfindable.
    setenv("PATH", (folder / "nowhere").c_str(), 1);
    why.clear();
    EXPECT_FALSE(runProcessAsAdministrator("/bin/true", {}, &output, &why));
    EXPECT_NE(why.find("pkexec could not be started"), std::string::npos) << why;
    setenv("PATH", saved.c_str(), 1);
    fs::remove_all(folder);
}

}  // namespace
