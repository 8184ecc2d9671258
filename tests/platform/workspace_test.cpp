// The desktop's services: where the desktop is, opening a file through
// xdg-open as one argument, and the administrator command refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/workspace.h"
#include "tests/platform/scoped_environment.h"

namespace {

namespace fs = std::filesystem;

// Returns an empty directory in the temp folder, named from `what` and the process id. Anything
// left there by an earlier run with the same pid is removed first.
fs::path Scratch(const char* what) {
    const fs::path p = fs::temp_directory_path() / ("vornesk-" + std::string(what) + "-" + std::to_string(getpid()));
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

TEST(Workspace, DesktopFolderFromTheUserDirectories) {
    const fs::path home = Scratch("desk");
    // HOME and XDG_CONFIG_HOME both point into the scratch folder, so DesktopFolder can only read
    // the user-dirs.dirs under home/cfg.
    const ScopedEnvironment h("HOME", home.c_str());
    const ScopedEnvironment c("XDG_CONFIG_HOME", (home / "cfg").c_str());
    fs::create_directories(home / "cfg");
    const struct {
        const char* file;  // user-dirs.dirs, or null for none
        std::string desktop;
    } cases[] = {
        {nullptr, home.string() + "/Desktop"},
        {"XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", home.string() + "/Schreibtisch"},
        {"# comment\nXDG_DOWNLOAD_DIR=\"$HOME/dl\"\nXDG_DESKTOP_DIR=\"/srv/desk/\"\n", "/srv/desk"},
        {"XDG_DESKTOP_DIR=\"$HOME/\"\n", home.string() + "/Desktop"},  // the home itself: no desktop
        {"XDG_DESKTOP_DIR=\"relative\"\n", home.string() + "/Desktop"},
        {"XDG_DESKTOP_DIR=\"$HOME/a\"\nXDG_DESKTOP_DIR=\"$HOME/b\"\n", home.string() + "/b"},
    };
    for (const auto& k : cases) {
        // Each case starts without the file. Otherwise the null case would read the file the
        // previous case wrote.
        fs::remove(home / "cfg" / "user-dirs.dirs");
        if (k.file) std::ofstream(home / "cfg" / "user-dirs.dirs") << k.file;
        // The streamed text names the failing case in the test output.
        EXPECT_EQ(DesktopFolder(), k.desktop) << (k.file ? k.file : "(no file)");
    }
    fs::remove_all(home);
}

TEST(Workspace, XdgOpenGetsThePathAsOneArgument) {
    const fs::path bin = Scratch("opener");
    // A stand-in xdg-open that writes its arguments one a line.
    {
        std::ofstream script(bin / "xdg-open");
        // The script writes each argument on its own line to `args`, and the argument count to
        // `count`.
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << (bin / "args").string()
               << "'\nprintf '%s\\n' \"$#\" > '" << (bin / "count").string() << "'\n";
    }
    // Without the execute bits the script could not be run by name from PATH.
    chmod((bin / "xdg-open").c_str(), 0755);
    const ScopedEnvironment path("PATH", (bin.string() + ":/usr/bin:/bin").c_str());
    // The name holds both kinds of quote, a semicolon, `$(touch pwned)` and `&`. A count of 1 with
    // the first argument unchanged shows the path arrived as one argument, and no `pwned` file
    // shows no shell expanded it.
    const std::string tricky = (bin / "a \"quoted\" 'name'; $(touch pwned) & x.html").string();
    ASSERT_TRUE(openWithPreviewThisFile(tricky));
    std::ifstream count(bin / "count");
    std::string n;
    std::getline(count, n);
    EXPECT_EQ(n, "1");
    std::ifstream args(bin / "args");
    std::string first;
    std::getline(args, first);
    EXPECT_EQ(first, tricky);
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_FALSE(fs::exists(bin / "pwned"));
    // An opener that fails, and none at all.
    {
        std::ofstream script(bin / "xdg-open");
        script << "#!/bin/sh\nexit 4\n";
    }
    // An opener exiting with status 4 makes the call report false.
    EXPECT_FALSE(openWithPreviewThisFile(tricky));
    fs::remove(bin / "xdg-open");
    // PATH now holds only bin, which no longer has an xdg-open, so no opener can be found.
    const ScopedEnvironment none("PATH", bin.c_str());
    EXPECT_FALSE(openWithPreviewThisFile(tricky));
    fs::remove_all(bin);
}

}  // namespace
