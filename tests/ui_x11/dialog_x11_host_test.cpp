// The dialog as the host program shows it, in a process of its own
// (`vornesk INPUT -o OUTPUT --dialog`), driven as a user drives it: real
// mouse and key events through the X server, the system's own save panel
// and alert boxes. The test sees the host's widgets through the widget spy
// it loads into the host (spy/widget_spy.cpp), which also holds an export
// under way until the test's Cancel has landed. Under the sanitizers the
// host is the instrumented one, and any report of theirs fails the test.
//
// By hand, VORNESK_TEST_HOST names another host program to run, and
// VORNESK_TEST_HOST_UNDER the words of a program to run it under, such as
// "valgrind --error-exitcode=99" (the waits are then ten times longer).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QPoint>
#include <QRect>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/document.h"
#include "cli/image_files.h"
#include "tests/ui_x11/x11_fixture.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// One widget the spy listed.
struct Shown {
    std::string window, cls, name, text;
    QRect rect;
    std::string state;
    bool Has(char c) const { return state.find(c) != std::string::npos; }
    QPoint Centre() const { return rect.center(); }
};

// What the host shows, as the spy last listed it.
struct Screen {
    std::vector<Shown> widgets;
    bool holding = false;   // the spy holds the work under way
    int worksEnded = 0;     // works under the dialog's progress that have ended
    int keyReleases = 0;    // key releases handed to the program's windows
    // The widget of that name (or, with a class, the first of that class)
    // in the window of that name; a window's own entry has its name.
    const Shown* Find(const std::string& window, const std::string& name, const std::string& cls = "") const {
        for (const Shown& w : widgets)
            if (w.window == window && (cls.empty() ? w.name == name : w.cls == cls)) return &w;
        return nullptr;
    }
    bool Shows(const std::string& window) const { return Find(window, "", window) || Find(window, window); }
    const Shown* Window(const std::string& window) const {
        const Shown* own = Find(window, window);
        return own ? own : Find(window, "", window);
    }
};

Screen ReadListing(const fs::path& file) {
    Screen s;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line == "holding") {
            s.holding = true;
            continue;
        }
        if (line.rfind("ended ", 0) == 0) {
            s.worksEnded = std::stoi(line.substr(6));
            continue;
        }
        if (line.rfind("keys ", 0) == 0) {
            s.keyReleases = std::stoi(line.substr(5));
            continue;
        }
        std::vector<std::string> f;
        std::stringstream fields(line);
        for (std::string part; std::getline(fields, part, '\t');) f.push_back(part);
        if (f.size() < 8) continue;
        Shown w{f[0], f[1], f[2], f[3], QRect(std::stoi(f[4]), std::stoi(f[5]), std::stoi(f[6]), std::stoi(f[7])),
                f.size() > 8 ? f[8] : ""};
        s.widgets.push_back(w);
    }
    return s;
}

// The host program with its dialog, in a process of its own, on the test's
// X server; its output goes to files in dir.
class HostRun {
public:
    HostRun(const fs::path& dir, const std::vector<std::string>& arguments) : dir_(dir) {
        fs::create_directories(dir / "out");
        fs::create_directories(dir / "home");
        std::ofstream(dir / "lsan.supp") << "leak:libfontconfig.so\nleak:libdbus-1.so\n";
        std::vector<std::string> env;
        std::string asan = "ASAN_OPTIONS=";
        for (char** e = environ; *e; ++e) {
            if (std::strncmp(*e, "ASAN_OPTIONS=", 13) == 0) asan = std::string(*e) + ":";
            else if (std::strncmp(*e, "LSAN_OPTIONS=", 13) != 0 && std::strncmp(*e, "HOME=", 5) != 0)
                env.push_back(*e);
        }
        // Freed blocks are filled: the system's libraries, which the
        // sanitizer does not see into, fault where they read one.
        env.push_back(asan + "max_free_fill_size=1048576");
        env.push_back(std::string("LD_PRELOAD=") + VORNESK_WIDGET_SPY);
        env.push_back("VORNESK_SPY_LISTING=" + Listing().string());
        env.push_back("VORNESK_SPY_HOLD=" + Hold().string());
        env.push_back("HOME=" + (dir / "home").string());
        env.push_back("VORNESK_SUPPORT_DIR=" + (dir / "home").string());
        env.push_back("LSAN_OPTIONS=suppressions=" + (dir / "lsan.supp").string());
        std::vector<std::string> args;
        if (const char* under = std::getenv("VORNESK_TEST_HOST_UNDER")) {
            std::istringstream words(under);
            for (std::string w; words >> w;) args.push_back(w);
        }
        const char* other = std::getenv("VORNESK_TEST_HOST");
        args.push_back(other && *other ? other : VORNESK_HOST_PROGRAM);
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv, envp;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, (dir / "out").c_str());
        posix_spawn_file_actions_addopen(&actions, 1, (dir / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, (dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawnp(&pid_, args[0].c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~HostRun() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    HostRun(const HostRun&) = delete;
    HostRun& operator=(const HostRun&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    fs::path Listing() const { return dir_ / "listing"; }
    fs::path Hold() const { return dir_ / "hold"; }
    fs::path Out() const { return dir_ / "out"; }

    // Waits until ready says the screen is as wanted; false, with a failure
    // naming what, when the host ended first or it does not come in a while.
    bool WaitFor(const char* what, const std::function<bool(const Screen&)>& ready, Screen* seen = nullptr) {
        const double giveUp = Now() + Patience();
        for (;;) {
            const Screen s = ReadListing(Listing());
            if (ready(s)) {
                if (seen) *seen = s;
                return true;
            }
            if (Ended() || Now() > giveUp) {
                ADD_FAILURE() << "waiting for " << what << ": " << (ended_ ? "the host ended" : "it did not come")
                              << "\n" << Errors();
                return false;
            }
            usleep(5000);
        }
    }

    // Waits for the host's end: its exit status, or 128 + the signal that ended it.
    int Exit() {
        const double giveUp = Now() + Patience();
        while (!Ended() && Now() < giveUp) usleep(5000);
        if (!ended_) {
            ADD_FAILURE() << "the host did not end";
            return -1;
        }
        return status_;
    }

    std::string Errors() const {
        std::ifstream in(dir_ / "stderr");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    // Seconds a step may take.
    static double Patience() { return std::getenv("VORNESK_TEST_HOST_UNDER") ? 1200 : 120; }
    bool Ended() {
        if (ended_) return true;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
        ended_ = true;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
    }
    fs::path dir_;
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = -1;
};

constexpr const char* kWindow = "dissolveWindow";
constexpr const char* kPanel = "QFileDialog";
constexpr const char* kBox = "QMessageBox";
// The Cancel beside the progress bar under the preview, shown while work runs.
constexpr const char* kWorkCancel = "mondoCancel";

// A sanitizer's or the undefined-behaviour checker's report in the host's output.
bool SanitizerReported(const std::string& errors) {
    return errors.find("Sanitizer") != std::string::npos || errors.find("runtime error") != std::string::npos;
}

// The user's steps on the host's screen.
struct User {
    HostRun& host;
    XInput& x;

    // The host started and its dialog on the screen.
    bool DialogUp() {
        if (!host.started()) {
            ADD_FAILURE() << "the host did not start";
            return false;
        }
        return host.WaitFor("the dialog", [](const Screen& s) {
            const Shown* w = s.Window(kWindow);
            return w && w->Has('x');
        });
    }
    // Clicks the widget once it shows, enabled.
    bool Click(const std::string& window, const std::string& name, const std::string& cls = "") {
        Screen s;
        if (!host.WaitFor(name.c_str(), [&](const Screen& now) {
                const Shown* w = now.Find(window, name, cls);
                const Shown* win = now.Window(window);
                return w && w->Has('e') && win && win->Has('x');
            }, &s))
            return false;
        x.Click(s.Find(window, name, cls)->Centre());
        return true;
    }
    // Clicks into the field and types text over what it held.
    bool TypeInto(const std::string& window, const std::string& field, const std::string& text) {
        if (!Click(window, field)) return false;
        if (!host.WaitFor("the field's focus", [&](const Screen& s) {
                const Shown* f = s.Find(window, field);
                const Shown* win = s.Window(window);
                return f && f->Has('f') && win && win->Has('a');
            }))
            return false;
        x.Key("End");
        Screen s = ReadListing(host.Listing());
        const size_t held = s.Find(window, field) ? s.Find(window, field)->text.size() : 0;
        for (size_t i = 0; i < held + 2; ++i) x.Key("BackSpace");
        if (!host.WaitFor("the field emptied", [&](const Screen& now) {
                const Shown* f = now.Find(window, field);
                return f && f->text.empty();
            }))
            return false;
        x.Type(text);
        return host.WaitFor("the text typed", [&](const Screen& now) {
            const Shown* f = now.Find(window, field);
            return f && f->text == text;
        });
    }
    bool Gone(const std::string& window) {
        return host.WaitFor(("the end of " + window).c_str(), [&](const Screen& s) { return !s.Shows(window); });
    }
};

// The exports the dialog's buttons start, with the sheet that comes first.
struct ExportKind {
    const char* name;
    const char* button;
    const char* sheet;    // null: the save panel comes at once
    const char* field;
    const char* size;
    const char* ok;
    const char* radio;    // a choice of the sheet to make first
    bool cube;
};
const ExportKind kExports[] = {
    {"PSD\u2026", "psdexport", nullptr, nullptr, nullptr, nullptr, nullptr, false},
    {"PSD at size\u2026", "PSDWithSize", "PSDWithSizeSheet", "PSDWithSize_x_pixels", "300", "PSDWithSize_OK", nullptr, false},
    {"cube map\u2026", "cube_export", "cubemapSheet", "cubemap_pixels", "48", "cubemap_OK", nullptr, true},
    {"export faces\u2026", "export_faces", "exportPolyhedronSheet", "export_pixels", "160", "export_OK",
     "export_faces_radio", false},
};

// The files an export writes for the name chosen: the name, or the cube's faces beside it.
std::vector<std::string> FilesOf(const ExportKind& kind, const std::string& stem) {
    if (!kind.cube) return {stem + ".psd"};
    std::vector<std::string> faces;
    for (const char* face : {"_d", "_u", "_l", "_b", "_r", "_f"}) faces.push_back(stem + face + ".psd");
    return faces;
}

// What the folder of the exports holds.
std::vector<std::string> Contents(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Opens the export's sheet and save panel, each confirmed by Return or by
// its button, and names the file stem.
bool StartExport(User& u, const ExportKind& kind, bool byReturn, const std::string& stem) {
    if (!u.Click(kWindow, kind.button)) return false;
    if (kind.sheet) {
        if (kind.radio) {
            if (!u.Click(kind.sheet, kind.radio)) return false;
            if (!u.host.WaitFor("the choice", [&](const Screen& s) {
                    const Shown* r = s.Find(kind.sheet, kind.radio);
                    return r && r->Has('c');
                }))
                return false;
        }
        if (!u.TypeInto(kind.sheet, kind.field, kind.size)) return false;
        if (byReturn)
            u.x.Key("Return");
        else if (!u.Click(kind.sheet, kind.ok))
            return false;
        if (!u.Gone(kind.sheet)) return false;
    }
    if (!u.TypeInto(kPanel, "fileNameEdit", stem + ".psd")) return false;
    if (byReturn)
        u.x.Key("Return");
    else if (!u.Click(kPanel, "accept"))
        return false;
    return true;
}

// Dismisses the alert box by Return or by its button.
bool Dismiss(User& u, bool byReturn) {
    if (byReturn) {
        if (!u.Click(kBox, "qt_msgbox_label")) return false;
        if (!u.host.WaitFor("the box's keyboard", [](const Screen& s) {
                const Shown* box = s.Window(kBox);
                return box && box->Has('a');
            }))
            return false;
        u.x.Key("Return");
    } else if (!u.Click(kBox, "accept")) {
        return false;
    }
    return u.Gone(kBox);
}

struct DialogHostTest : ::testing::Test {
    fs::path dir;
    std::string input = std::string(VORNESK_SOURCE_DIR) + "/samples/earth-2048x1024.jpg";
    void SetUp() override {
        dir = fs::temp_directory_path() / ("vornesk-host-x11-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // The host's dialog over a small copy of the picture, with a solid's
    // mode (export faces needs one).
    std::vector<std::string> Arguments() const {
        return {input, "-o", (dir / "result.png").string(), "--dialog", "--quiet", "--size", "512x256",
                "--output-mode", "icosahedron"};
    }
};

// Each of the four exports, twice over: started and cancelled while it
// renders, the box saying what was not saved dismissed, then started again
// and written; each sheet and save panel confirmed once by Return and once
// by its button, the box dismissed likewise. Then OK writes OUTPUT and the
// host ends with status 0, without a sanitizer's report.
TEST_F(DialogHostTest, ExportsCancelledAndThenWrittenLeaveTheDialogWhole) {
    XInput x;
    ASSERT_TRUE(x.ok());
    HostRun host(dir, Arguments());
    User u{host, x};
    ASSERT_TRUE(u.DialogUp());
    char letter = 'a';
    for (int round = 0; round < 2; ++round)
        for (const ExportKind& kind : kExports) {
            SCOPED_TRACE(std::string(kind.name) + ", round " + std::to_string(round + 1));
            // Cancelled: confirmed by Return in the first round, by the buttons in the second.
            const bool byReturn = round == 0;
            const std::string stem(1, letter++);
            std::ofstream(host.Hold()).put('1');
            ASSERT_TRUE(StartExport(u, kind, byReturn, stem));
            Screen held;
            ASSERT_TRUE(host.WaitFor("the export held", [](const Screen& s) { return s.holding; }, &held));
            ASSERT_TRUE(u.Click(kWindow, kWorkCancel));
            Screen box;
            ASSERT_TRUE(host.WaitFor("the box", [](const Screen& s) { return s.Shows(kBox); }, &box));
            fs::remove(host.Hold());
            const Shown* title = box.Find(kBox, "qt_msgbox_label");
            const Shown* why = box.Find(kBox, "qt_msgbox_informativelabel");
            ASSERT_TRUE(title && why);
            for (const std::string& file : FilesOf(kind, stem))
                EXPECT_NE(title->text.find(file), std::string::npos) << title->text;
            EXPECT_NE(title->text.find("not saved"), std::string::npos) << title->text;
            // A cube map names its faces, not the name chosen, which it never writes.
            if (kind.cube) {
                EXPECT_EQ(title->text.find(stem + ".psd"), std::string::npos) << title->text;
            }
            EXPECT_NE(why->text.find("cancelled"), std::string::npos) << why->text;
            ASSERT_TRUE(Dismiss(u, !byReturn));
            EXPECT_EQ(Contents(host.Out()), std::vector<std::string>{}) << "after the cancel";

            // Written: the other way round.
            const std::string again(1, letter++);
            const int ended = ReadListing(host.Listing()).worksEnded;
            ASSERT_TRUE(StartExport(u, kind, !byReturn, again));
            const std::vector<std::string> files = FilesOf(kind, again);
            ASSERT_TRUE(host.WaitFor("the export's end", [&](const Screen& s) {
                return s.worksEnded > ended && !s.Find(kWindow, kWorkCancel);
            }, &box));
            for (const std::string& f : files) EXPECT_TRUE(fs::exists(host.Out() / f)) << f;
            EXPECT_FALSE(box.Shows(kBox)) << (box.Find(kBox, "qt_msgbox_label") ? box.Find(kBox, "qt_msgbox_label")->text : "");
            for (const std::string& f : files) {
                std::ifstream psd(host.Out() / f, std::ios::binary);
                char signature[4] = {};
                psd.read(signature, 4);
                EXPECT_EQ(std::string(signature, 4), "8BPS") << f;
            }
            for (const std::string& f : files) fs::remove(host.Out() / f);
        }
    ASSERT_TRUE(u.Click(kWindow, "ok"));
    EXPECT_EQ(host.Exit(), 0) << host.Errors();
    HostDocument result;
    std::string error;
    EXPECT_TRUE(ReadImageFile((dir / "result.png").string(), &result, &error)) << error;
    EXPECT_EQ(result.width, 512);
    EXPECT_FALSE(SanitizerReported(host.Errors())) << host.Errors();
    EXPECT_EQ(Contents(host.Out()), std::vector<std::string>{});
}

// The save panel confirmed by a double Return, then Space and Enter while
// the export runs: the keys after the first stop nothing and press
// nothing; the export is written, no box comes, and the dialog goes on.
// Then the bar's Cancel stops the next export (confirmed the same way),
// and OK ends the run.
TEST_F(DialogHostTest, KeysPressedWhileAnExportRunsLeaveItRunning) {
    XInput x;
    ASSERT_TRUE(x.ok());
    HostRun host(dir, Arguments());
    User u{host, x};
    ASSERT_TRUE(u.DialogUp());
    const ExportKind& psd = kExports[0];
    std::ofstream(host.Hold()).put('1');
    const int ended = ReadListing(host.Listing()).worksEnded;
    ASSERT_TRUE(StartExport(u, psd, true, "kept"));
    x.Key("Return");
    Screen held;
    ASSERT_TRUE(host.WaitFor("the export held", [](const Screen& s) { return s.holding; }, &held));
    // The progress in the dialog window: the bar, with its Cancel beside it,
    // which has not the keyboard's focus; no window of its own.
    const Shown* bar = held.Find(kWindow, "mondoBar");
    const Shown* cancel = held.Find(kWindow, kWorkCancel);
    const Shown* pane = held.Find(kWindow, "proxyPreview");
    ASSERT_TRUE(bar && cancel && pane);
    EXPECT_FALSE(cancel->Has('f'));
    EXPECT_GT(bar->rect.top(), pane->rect.bottom());
    EXPECT_GE(bar->rect.left(), pane->rect.left());
    EXPECT_LE(cancel->rect.right(), pane->rect.right());
    for (const Shown& w : held.widgets) EXPECT_TRUE(w.window == kWindow) << w.window;
    const int keys = held.keyReleases;
    for (const char* key : {"Return", "space", "KP_Enter", "Return"}) x.Key(key);
    ASSERT_TRUE(host.WaitFor("the keys", [&](const Screen& s) { return s.keyReleases >= keys + 4; }));
    fs::remove(host.Hold());
    Screen after;
    ASSERT_TRUE(host.WaitFor("the export's end", [&](const Screen& s) {
        return s.worksEnded > ended && !s.Find(kWindow, kWorkCancel);
    }, &after));
    EXPECT_FALSE(after.Shows(kBox));
    EXPECT_FALSE(after.Shows(kPanel));
    EXPECT_EQ(Contents(host.Out()), std::vector<std::string>{"kept.psd"});
    fs::remove(host.Out() / "kept.psd");

    // The next, stopped by the bar's Cancel.
    std::ofstream(host.Hold()).put('1');
    ASSERT_TRUE(StartExport(u, psd, true, "stopped"));
    x.Key("Return");
    ASSERT_TRUE(host.WaitFor("the export held", [](const Screen& s) { return s.holding; }));
    ASSERT_TRUE(u.Click(kWindow, kWorkCancel));
    Screen box;
    ASSERT_TRUE(host.WaitFor("the box", [](const Screen& s) { return s.Shows(kBox); }, &box));
    fs::remove(host.Hold());
    const Shown* why = box.Find(kBox, "qt_msgbox_informativelabel");
    ASSERT_TRUE(why);
    EXPECT_NE(why->text.find("cancelled"), std::string::npos) << why->text;
    ASSERT_TRUE(Dismiss(u, false));
    EXPECT_EQ(Contents(host.Out()), std::vector<std::string>{});
    ASSERT_TRUE(u.Click(kWindow, "ok"));
    EXPECT_EQ(host.Exit(), 0) << host.Errors();
    EXPECT_TRUE(fs::exists(dir / "result.png"));
    EXPECT_FALSE(SanitizerReported(host.Errors())) << host.Errors();
}

// A Ctrl-C while no work runs ends the run as the dialog's Cancel does,
// whatever is up at the time: exit status 130, nothing written.
TEST_F(DialogHostTest, ACtrlCWhileNoWorkRunsEndsTheRunWritingNothing) {
    XInput x;
    ASSERT_TRUE(x.ok());
    enum class Up { kWindow, kSheet, kPanel, kBox };
    const std::pair<Up, const char*> cases[] = {
        {Up::kWindow, "the window alone"}, {Up::kSheet, "a sheet"}, {Up::kPanel, "the save panel"}, {Up::kBox, "an alert"}};
    int count = 0;
    for (auto [up, name] : cases) {
        SCOPED_TRACE(name);
        const fs::path run = dir / ("run" + std::to_string(++count));
        HostRun host(run, Arguments());
        User u{host, x};
        ASSERT_TRUE(u.DialogUp());
        const ExportKind& cube = kExports[2];
        switch (up) {
            case Up::kWindow: break;
            case Up::kSheet:
                ASSERT_TRUE(u.Click(kWindow, cube.button));
                ASSERT_TRUE(host.WaitFor("the sheet", [&](const Screen& s) { return s.Shows(cube.sheet); }));
                break;
            case Up::kPanel:
                ASSERT_TRUE(u.Click(kWindow, "psdexport"));
                ASSERT_TRUE(host.WaitFor("the panel", [&](const Screen& s) { return s.Shows(kPanel); }));
                break;
            case Up::kBox:
                std::ofstream(host.Hold()).put('1');
                ASSERT_TRUE(StartExport(u, cube, true, "c"));
                ASSERT_TRUE(host.WaitFor("the export held", [](const Screen& s) { return s.holding; }));
                ASSERT_TRUE(u.Click(kWindow, kWorkCancel));
                ASSERT_TRUE(host.WaitFor("the box", [](const Screen& s) { return s.Shows(kBox); }));
                break;
        }
        kill(host.pid(), SIGINT);
        EXPECT_EQ(host.Exit(), 130) << host.Errors();
        EXPECT_FALSE(fs::exists(run / "result.png"));
        EXPECT_EQ(Contents(host.Out()), std::vector<std::string>{});
        EXPECT_FALSE(SanitizerReported(host.Errors())) << host.Errors();
    }
}

}  // namespace
