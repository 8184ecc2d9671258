// The dialog's other PSD exports through build/vornesk, as a user scripts
// them: --export faces (the pieces of the solid's net, a page each, as
// "export faces…" writes them), map (the equirectangular face map) and
// bricks (the brick sphere's plan, a page a layer, as "brick globe…"
// writes it), each read back by psd-tools without a warning. An output mode
// without such a thing, another OUTPUT or a second export is refused in one
// line, and the file that was there stays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "tests/cli/spawn_host.h"
#include "tests/files/psd_test_support.h"

namespace {

HostResult Vornesk(const std::string& folder, const std::string& support, std::vector<std::string> args) {
    args.insert(args.begin(), {VORNESK_HOST_PROGRAM, std::string(VORNESK_SOURCE_DIR) + "/samples/earth-2048x1024.jpg",
                               "--plugin", VORNESK_PLUGIN_MODULE, "--quiet"});
    return SpawnHost(folder, args, {"VORNESK_SUPPORT_DIR=" + support});
}

std::string Fact(const psdtest::ReadBack& back, const std::string& key) {
    const auto it = back.facts.find(key);
    return it == back.facts.end() ? std::string() : it->second;
}

std::pair<int, int> SizeOf(const psdtest::ReadBack& back) {
    int w = 0, h = 0;
    std::sscanf(back.facts.count("size") ? back.facts.at("size").c_str() : "", "%d %d", &w, &h);
    return {w, h};
}

TEST(PageExportsCommandLine, EachKindWritesItsPagesAsOnePSD) {
    const struct {
        const char* kind;
        const char* mode;
        std::vector<std::string> more;
    } cases[] = {
        {"faces", "26", {"--export-pixels", "240"}},
        {"map", "26", {"--export-pixels", "240"}},
        {"bricks", "45", {"--brick-layers", "12"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const TempDir folder, support;
        std::vector<std::string> args = {"-o", folder / "x.psd", "--export", c.kind, "--output-mode", c.mode};
        args.insert(args.end(), c.more.begin(), c.more.end());
        const HostResult r = Vornesk(folder.path, support.path, args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_FALSE(folder.HasTemporaryFile());
        const psdtest::ReadBack back = psdtest::ReadWithPsdTools(folder / "x.psd", support / "read");
        EXPECT_TRUE(back.warnings.empty()) << back.text;
        const auto [w, h] = SizeOf(back);
        const int layers = back.facts.count("layers") ? std::atoi(back.facts.at("layers").c_str()) : 0;
        if (std::string(c.kind) == "faces") {
            // Pages as large as the widest piece: its longer side is the export pixels.
            EXPECT_EQ(std::max(w, h), 240) << back.text;
            EXPECT_GE(layers, 1) << back.text;
            EXPECT_EQ(Fact(back, "layer 0 name"), "face 1");
        } else if (std::string(c.kind) == "map") {
            EXPECT_EQ(w, 480);
            EXPECT_EQ(h, 240);
            EXPECT_EQ(layers, 1);
        } else {
            // One square page a layer, the first the bottom one.
            EXPECT_EQ(w, h);
            EXPECT_GT(w, 12);
            EXPECT_EQ(layers, 12) << back.text;
            EXPECT_EQ(Fact(back, "layer 0 name"), "1 bottom");
            // Beside it, as the dialog writes them: the statistics page of
            // the plan's cells and the LDRAW model, whose part lines the
            // page's totals count.
            const std::string page = ReadAll(folder / "x.html"), model = ReadAll(folder / "x.ldr");
            EXPECT_NE(page.find("Cell count for 12-layer sphere:"), std::string::npos) << page;
            long long parts = 0, total = 0;
            for (size_t at = 0; (at = model.find("\n1 ", at)) != std::string::npos; ++at) ++parts;
            parts += model.rfind("1 ", 0) == 0;
            for (const char* colour : {"black      ", "blue       ", "green      ", "red        ", "white      ",
                                       "yellow     ", "light grey ", "dark grey  ", "brown      ", "sand red   ",
                                       "tan        ", "green-gray "}) {
                const size_t at = page.find(colour);
                ASSERT_NE(at, std::string::npos) << colour;
                total += std::atoll(page.c_str() + at + 11);
            }
            EXPECT_GT(parts, 0);
            EXPECT_EQ(total, parts);
        }
    }
}

TEST(PageExportsCommandLine, ABrickPlansPageIsNamedAsAWebPageAndItsModelAsThePlan) {
    const TempDir folder, support;
    const HostResult r = Vornesk(folder.path, support.path,
                                 {"-o", folder / "my plan.psd", "--export", "bricks", "--output-mode", "45",
                                  "--brick-layers", "4"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder.path)) names.insert(e.path().filename());
    EXPECT_EQ(names, (std::set<std::string>{"my plan.psd", "my_plan.html", "my plan.ldr"}));
    if (std::system("tidy -v >/dev/null 2>&1") == 0)
        EXPECT_EQ(psdtest::Shell("tidy -q -e '" + folder / "my_plan.html" + "' 2>&1"), "");
}

TEST(PageExportsCommandLine, WhatCannotBeExportedIsRefusedAndTheOldFileStays) {
    const struct {
        std::vector<std::string> args;  // after -o OUT
        const char* output;
        int status;
        const char* said;
    } cases[] = {
        {{"--export", "faces", "--output-mode", "1"}, "x.psd", 1, "has no solid this build can export as faces"},
        {{"--export", "map", "--output-mode", "1"}, "x.psd", 1, "has no solid this build can export as a face map"},
        {{"--export", "bricks", "--output-mode", "26"}, "x.psd", 1,
         "a brick sphere plan is written only for the brick globe (output mode 45 or 394)"},
        {{"--export", "pages", "--output-mode", "26"}, "x.psd", 2, "--export takes faces, map or bricks, not \"pages\""},
        {{"--export", "faces", "--output-mode", "26"}, "x.png", 2, "--export writes a PSD file"},
        {{"--export", "faces", "--output-mode", "26", "--cube-faces", "64"}, "x.psd", 2,
         "--export faces and --cube-faces are two exports"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        const TempDir folder, support;
        const std::string out = folder / c.output;
        std::ofstream(out) << "old";
        std::vector<std::string> args = {"-o", out};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const HostResult r = Vornesk(folder.path, support.path, args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(ReadAll(out), "old");
        EXPECT_FALSE(folder.HasTemporaryFile());
    }
    // A gallery is no PSD export: the two together are refused too.
    const TempDir folder, support;
    const HostResult r = Vornesk(folder.path, support.path, {"--gallery", "modes", folder / "pages", "--export", "map"});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("not an --export"), std::string::npos) << r.err;
}

}  // namespace
