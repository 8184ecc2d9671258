// Galleries through build/vornesk, as a user scripts them: the page passes
// tidy and every image source names a thumbnail the run wrote.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <filesystem>
#include <fstream>
#include <set>

#include "files/html_page.h"
#include "polyhedra/polyhedron_params.h"
#include "records/parameters.h"
#include "shell/defaults.h"
#include "shell/mode_catalogue.h"
#include "shell/settings_file.h"
#include "tests/files/export_readers.h"
#include "tests/files/html_readers.h"
#include "tests/files/psd_test_support.h"
#include "tests/cli/spawn_host.h"

namespace {

using namespace polytest;

HostResult Gallery(const std::string& folder, const std::string& kind, const std::string& out,
                   std::vector<std::string> more = {}) {
    std::vector<std::string> args = {VORNESK_HOST_PROGRAM, std::string(VORNESK_SOURCE_DIR) + "/samples/earth-2048x1024.jpg",
                                     "--plugin", VORNESK_PLUGIN_MODULE, "--quiet", "--size", "64x32",
                                     "--gallery", kind, out};
    args.insert(args.end(), more.begin(), more.end());
    return SpawnHost(folder, args, {"VORNESK_SUPPORT_DIR=" + folder + "/support"});
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(GalleryCommandLine, OutputModesPageNamesTheThumbnailsItWrote) {
    const TempFolder folder;
    const std::string out = folder / "out";
    const HostResult r = Gallery(folder.path, "modes", out);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string page = out + "/output modes.html";
    const std::string text = ReadAll(page);
    std::string tidy = Shell("tidy -q -e '" + page + "' 2>&1");
    std::string complaints;
    std::istringstream lines(tidy);
    for (std::string line; std::getline(lines, line);)
        if (line.find("summary") == std::string::npos) complaints += line + "\n";
    EXPECT_EQ(complaints, "");
    // A caption for every mode the dialog's menu offers (1 to 547 and the
    // 15 above, 562), in 188 rows of 3, the last padded with two empty cells.
    const int modes = int(ChoosableOutputModes().size());
    ASSERT_EQ(modes, 562);
    EXPECT_EQ(Count(text, "<font size=\"3\""), modes);
    EXPECT_EQ(Count(text, "<p><font face="), 2);
    EXPECT_EQ(Count(text, "<p>&nbsp;</p></td></tr>"), 188);  // each row's spacer row
    for (const char* caption : {">equal earth<", ">mirrors<", ">5-floret<", ">mode 1042<"})
        EXPECT_EQ(Count(text, caption), 1) << caption;
    std::set<std::string> named;
    const auto sources = htmltest::ImageSources(text);
    for (const std::string& file : sources) {
        EXPECT_EQ(file.rfind("web_images/", 0), 0u) << file;
        EXPECT_TRUE(fs::is_regular_file(out + "/" + file)) << file;
        named.insert(file.substr(11));
    }
    std::set<std::string> written;
    for (const auto& e : fs::directory_iterator(out + "/web_images")) written.insert(e.path().filename().string());
    EXPECT_EQ(named, written);
    // Modes that share a name (295 and 1050 "squirclecube") each show their own picture.
    EXPECT_EQ(named.size(), sources.size());
    EXPECT_GT(named.size(), 200u);
    // A thumbnail is 400 pixels on its longer side, in the result's proportions.
    EXPECT_EQ(Shell("identify -format '%w %h' '" + out + "/web_images/Mercator.jpg'"), "400 200");
    // Every mode this build renders gives its thumbnail (the largest net,
    // 467, with pointed tabs).
    EXPECT_EQ(r.err.find("could not write the thumbnail"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("write failed"), std::string::npos) << r.err;
}

// The reason after "Vornesk 2: left out ITEM: " in the lines said, one
// such line each: "" when none names the item.
std::string LeftOutReason(const std::string& err, const std::string& item) {
    const std::string head = "Vornesk 2: left out " + item + ": ";
    const size_t at = err.find(head);
    if (at == std::string::npos) return "";
    const size_t from = at + head.size();
    return err.substr(from, err.find('\n', from) - from);
}

// A memory dot or preset that cannot be read is left out and the others
// are written: a line on the standard error names it with the reason, its
// cell shows the caption and the reason in the picture's place, and the
// run ends with exit status 6 (items left out). Without one left out the
// gallery ends with 0.
TEST(GalleryCommandLine, ItemsThatCannotBeDrawnAreLeftOutAndNamed) {
    const TempFolder folder;
    const std::string support = folder / "support";
    fs::create_directories(support);
    Parameters p{};
    GrabDefaultSettings(&p);
    auto writeSettings = [&](const std::string& path, int32_t mode) {
        p.outputMode = mode;
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(WriteSettingsFile(&p, fd, nullptr, false), 0);
        close(fd);
    };
    std::ofstream(support + "/Vornesk 2 A memory dot 1.q2q") << "not settings";
    writeSettings(support + "/Vornesk 2 A memory dot 2.q2q", 94);
    const std::string dots = folder / "dots";
    const HostResult r = Gallery(folder.path, "dots", dots);
    EXPECT_EQ(r.status, 6) << r.err;
    // One line, with the reason the settings file gives.
    const std::string dotReason = LeftOutReason(r.err, "memory dot 2");
    EXPECT_EQ(r.err, "Vornesk 2: left out memory dot 2: " + dotReason + "\n");
    EXPECT_NE(dotReason.find("not Vornesk 2 settings"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_regular_file(dots + "/web_images/dot 3.jpg"));
    EXPECT_FALSE(fs::exists(dots + "/web_images/dot 2.jpg"));
    const std::string dotsPage = ReadAll(dots + "/memory dots.html");
    EXPECT_EQ(Count(dotsPage, ">dot 2<br><i>left out: " + dotReason + "</i>"), 1) << dotsPage;
    EXPECT_EQ(htmltest::ImageSources(dotsPage), std::vector<std::string>{"web_images/dot 3.jpg"});

    // A folder of three presets, the middle one damaged.
    const std::string presets = folder / "presets";
    fs::create_directories(presets);
    writeSettings(presets + "/a good.q2q", 94);
    std::ofstream(presets + "/b broken.q2q") << "not settings";
    writeSettings(presets + "/c good.q2q", 30);
    const HostResult listed = Gallery(folder.path, "presets", presets);
    EXPECT_EQ(listed.status, 6) << listed.err;
    const std::string reason = LeftOutReason(listed.err, "the settings file b broken.q2q");
    EXPECT_FALSE(reason.empty()) << listed.err;
    EXPECT_EQ(Count(listed.err, "\n"), 1) << listed.err;
    EXPECT_TRUE(fs::is_regular_file(presets + "/web_images/a good.jpg"));
    EXPECT_TRUE(fs::is_regular_file(presets + "/web_images/c good.jpg"));
    EXPECT_FALSE(fs::exists(presets + "/web_images/b broken.jpg"));
    const std::string page = ReadAll(presets + "/presets.html");
    EXPECT_NE(page.find(">b broken<br><i>left out: "), std::string::npos) << page;
    EXPECT_EQ(Count(page, "<i>left out: "), 1) << page;
    EXPECT_EQ(Shell("tidy -q -e '" + presets + "/presets.html' 2>&1 | grep -v summary"), "");

    // The damaged file gone, nothing is left out.
    fs::remove(presets + "/b broken.q2q");
    const HostResult whole = Gallery(folder.path, "presets", presets);
    EXPECT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(whole.err, "");
    EXPECT_EQ(Count(ReadAll(presets + "/presets.html"), "left out"), 0);
}

TEST(GalleryCommandLine, PresetsPageAndBadWords) {
    const TempFolder folder;
    const std::string out = folder / "presets";
    fs::create_directories(out);
    std::ofstream(out + "/notes.txt") << "not settings";
    const HostResult none = Gallery(folder.path, "presets", out);
    ASSERT_EQ(none.status, 0) << none.err;
    const std::string text = ReadAll(out + "/presets.html");
    EXPECT_NE(text.find("<tr><td></td></tr>"), std::string::npos);
    EXPECT_EQ(Shell("tidy -q -e '" + out + "/presets.html' 2>&1 | grep -v summary"), "");
    const HostResult bad = Gallery(folder.path, "everything", out);
    EXPECT_NE(bad.status, 0);
    EXPECT_NE(bad.err.find("no gallery is called"), std::string::npos) << bad.err;
}

// "--gallery nets DIR" writes what the dialog's "polyhedron nets" writes: a
// PSD of each exportable solid's net, named by the mode and its number of
// pieces, a layer a piece of 300 pixels as psd-tools reads it. Each net is
// put in place as soon as it is whole. Every solid takes minutes under the
// sanitizers, so a Ctrl-C stops the run once the first net is in place: the
// run ends as cancelled, the nets in place stay whole, and nothing of the
// net under way is left.
TEST(GalleryCommandLine, NetsWritesEachExportableSolidAsAPsd) {
    const TempFolder folder;
    const std::string out = folder / "nets";
    std::vector<std::string> args = {VORNESK_HOST_PROGRAM, std::string(VORNESK_SOURCE_DIR) + "/samples/earth-2048x1024.jpg",
                                     "--plugin", VORNESK_PLUGIN_MODULE, "--quiet", "--size", "64x32",
                                     "--gallery", "nets", out};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    setenv("VORNESK_SUPPORT_DIR", (folder.path + "/support").c_str(), 1);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    unsetenv("VORNESK_SUPPORT_DIR");
    // The files in the folder, and those of them that are nets in place.
    auto files = [&] {
        std::vector<fs::path> found;
        std::error_code error;
        for (fs::directory_iterator e(out, error), end; !error && e != end; e.increment(error))
            found.push_back(e->path());
        std::sort(found.begin(), found.end());
        return found;
    };
    auto placed = [&] {
        std::vector<fs::path> nets;
        for (const fs::path& p : files())
            if (p.filename().string().rfind(".vornesk-", 0) != 0) nets.push_back(p);
        return nets;
    };
    int status = 0;
    bool ended = false;
    while (placed().empty() && !(ended = waitpid(pid, &status, WNOHANG) == pid))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_FALSE(ended) << "the run ended before a net was in place";
    kill(pid, SIGINT);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << status;
    // Only whole nets are left, the first solid's among them.
    EXPECT_EQ(files(), placed());
    std::string first;
    for (int32_t m : ChoosableOutputModes())
        if (m != 193 && m != 194 && IsExportablePolyhedron(m)) {
            first = CleanedImageName(OutputModeCaption(m).substr(0, 255) + ".x") + ", ";
            break;
        }
    bool sawFirst = false;
    for (const fs::path& net : placed()) {
        SCOPED_TRACE(net.string());
        const psdtest::ReadBack r = psdtest::ReadWithPsdTools(net.string(), folder / "read");
        EXPECT_TRUE(r.warnings.empty()) << r.text;
        ASSERT_TRUE(r.facts.count("layers")) << r.text;
        EXPECT_GE(std::stoi(r.facts.at("layers")), 1);
        int w = 0, h = 0;
        ASSERT_EQ(std::sscanf(r.facts.at("size").c_str(), "%d %d", &w, &h), 2);
        EXPECT_EQ(std::max(w, h), 300);
        if (net.filename().string().rfind(first, 0) == 0) {
            sawFirst = true;
            EXPECT_EQ(net.filename().string(), first + r.facts.at("layers") + ".psd");
        }
    }
    EXPECT_TRUE(sawFirst) << first;
}

}  // namespace
