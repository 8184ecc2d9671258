// The file layer's small path and text entries: the folder of a path, a
// file found by stem and extension, text read and written whole, the report
// of a file not found, and names made fit for a page.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "files/file_layer.h"
#include "files/file_names.h"
#include "records/data.h"
#include "records/parameters.h"
#include "records/plugin_globals.h"
#include "tests/files/psd_test_support.h"

namespace {

namespace fs = std::filesystem;
using psdtest::Folder;

TEST(FileLayerPaths, FoldersAndFilesFound) {
    Folder folder;
    const fs::path root(folder.path);
    std::ofstream(root / "f.txt") << "x";
    EXPECT_EQ(FileZerp_PathUpToFinalDirectory((root / "f.txt").string()), root.string());
    EXPECT_EQ(FileZerp_PathUpToFinalDirectory(root.string()), root.string());
    EXPECT_EQ(FileZerp_PathUpToFinalDirectory((root / "missing").string()), root.string());
    EXPECT_EQ(FileZerp_attemptAThingWithDirectory(root.string(), "f", "..txt"), (root / "f.txt").string());
    EXPECT_EQ(FileZerp_attemptAThingWithDirectory(root.string(), "f", ".t.x.t"), (root / "f.txt").string());
    EXPECT_EQ(FileZerp_attemptAThingWithDirectory(root.string(), "g", "txt"), "");
    std::ofstream(root / "plain") << "y";
    EXPECT_EQ(FileZerp_attemptAThingWithDirectory(root.string(), "plain", ""), (root / "plain").string());
    EXPECT_EQ(FileZerp_attemptAThingWithDirectory(root.string(), "plain", "..."), (root / "plain").string());
}

// Text whole or not at all: a folder in the file's place refuses it and
// stays; bytes of every value come back as written.
TEST(FileLayerPaths, TextReadAndWrittenWhole) {
    Folder folder;
    const fs::path root(folder.path);
    std::string text;
    for (int i = 0; i < 70000; ++i) text += char(i * 7);
    ASSERT_EQ(FileZerp_writeStringToPath(text, (root / "notes").string()), 0);
    std::string back;
    ASSERT_TRUE(FileZerp_readStringFromPath((root / "notes").string(), &back));
    EXPECT_EQ(back, text);
    EXPECT_EQ(fs::file_size(root / "notes"), text.size());
    ASSERT_EQ(FileZerp_writeStringToPath("short", (root / "notes").string()), 0);
    ASSERT_TRUE(FileZerp_readStringFromPath((root / "notes").string(), &back));
    EXPECT_EQ(back, "short");
    EXPECT_FALSE(FileZerp_readStringFromPath((root / "none").string(), &back));
    EXPECT_EQ(back, "short");
    fs::create_directory(root / "taken");
    testing::internal::CaptureStderr();
    EXPECT_NE(FileZerp_writeStringToPath("x", (root / "taken").string()), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(fs::is_directory(root / "taken"));
}

TEST(FileLayerPaths, AFileNotFoundIsKeptForItsReport) {
    auto params = std::make_unique<Parameters>();
    auto data = std::make_unique<Data>();
    std::memset(static_cast<void*>(data.get()), 0, sizeof(Data));
    Parameters* savedParams = gParams;
    gParams = params.get();
    FileZerp_prepareReportAboutUnfoundFile("Globe.q2q", data.get());
    EXPECT_EQ(params->missingFileReport, 1);
    EXPECT_EQ(data->missingFileReport, 1);
    EXPECT_STREQ(data->presetName, "Globe.q2q");
    const std::string longName(400, 'n');
    FileZerp_prepareReportAboutUnfoundFile(longName.c_str(), data.get());
    EXPECT_EQ(std::string(data->presetName), std::string(259, 'n'));
    FileZerp_prepareReportAboutUnfoundFile(nullptr, data.get());
    EXPECT_STREQ(data->presetName, "");
    FileZerp_prepareReportAboutUnfoundFile("x", nullptr);  // the settings' flag alone
    gParams = savedParams;
}

TEST(FileLayerPaths, NamesForPages) {
    EXPECT_EQ(FileZerp_makeFilenameNonWeirdForHTMLDisplay("a b:c/d\\e"), "a b_c_d_e");
    EXPECT_EQ(FileZerp_makeFilenameNonWeirdForHTMLDisplay("caf\xC3\xA9"), "caf\xC3\xA9");
    EXPECT_EQ(MacRomanNameAsUTF8("caf\x8E \xA5"), "caf\xC3\xA9 \xE2\x80\xA2");
    EXPECT_EQ(MacRomanNameAsUTF8(nullptr), "");
    std::string s;
    for (int32_t c : {0x41, 0xE9, 0x20AC, 0x1F600}) AppendUTF8(&s, c);
    EXPECT_EQ(s, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
}

}  // namespace
