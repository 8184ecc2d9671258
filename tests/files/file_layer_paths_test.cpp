// The file layer's small path and text entries: the folder of a path, a
// file found by stem and extension, text read and written whole, the report
// of a file not found, and names made fit for a page.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/file_layer.h"
#include "files/file_names.h"
#include "records/data.h"
#include "records/parameters.h"
#include "records/plugin_globals.h"
#include "tests/files/psd_test_support.h"

namespace {

namespace fs = std::filesystem;
using psdtest::Folder;

// The environment variable's value for the test's length, as it was after.
struct EnvironmentSet {
    std::string name, old;
    bool had;
    EnvironmentSet(const char* n, const char* value) : name(n), had(std::getenv(n) != nullptr) {
        if (had) old = std::getenv(n);
        if (value) setenv(n, value, 1);
        else unsetenv(n);
    }
    ~EnvironmentSet() {
        if (had) setenv(name.c_str(), old.c_str(), 1);
        else unsetenv(name.c_str());
    }
};

// The plug-in's folders are the user's data and configuration folders of the
// XDG layout: the application-support folder made inside the data folder, the
// older preferences folder made when missing, and a memory dot kept in the
// older one moved to the newer on its first load.
TEST(FileLayerPaths, SupportAndPreferencesFolders) {
    Folder folder;
    const fs::path root(folder.path);
    const EnvironmentSet data("XDG_DATA_HOME", (root / "data").c_str());
    const EnvironmentSet config("XDG_CONFIG_HOME", (root / "config").c_str());
    const fs::path support = root / "data" / "com.tarnwhistle.Vornesk 2";
    {
        const EnvironmentSet over("VORNESK_SUPPORT_DIR", nullptr);
        EXPECT_EQ(FileZerp_GetApplicationSupportFilePathForName("a.q2q"), (support / "a.q2q").string());
        EXPECT_TRUE(fs::is_directory(support));
        EXPECT_EQ(FileZerp_GetUndoFilePathForName("u"), (support / "u").string());
        EXPECT_FALSE(fs::exists(root / "config"));
        EXPECT_EQ(FileZerp_GetPrefsFilePathForName("b"), (root / "config" / "b").string());
        EXPECT_TRUE(fs::is_directory(root / "config"));

        const fs::path legacy = root / "config" / "Vornesk 2 A memory dot 7.q2q";
        EXPECT_EQ(FileZerp_GetLegacyMemoryDotsFilePathForIndex(7), legacy.string());
        EXPECT_EQ(FileZerp_Get2019MemoryDotsFilePathForIndex(7), (support / "Vornesk 2 A memory dot 7.q2q").string());
        std::ofstream(legacy) << "dot seven";
        EXPECT_TRUE(FileZerp_ifNoFileExistsAtNewPath_thenTryMovingItFromOldPath(
            FileZerp_Get2019MemoryDotsFilePathForIndex(7), FileZerp_GetLegacyMemoryDotsFilePathForIndex(7)));
        EXPECT_FALSE(fs::exists(legacy));
        std::ifstream moved(support / "Vornesk 2 A memory dot 7.q2q");
        std::string text;
        std::getline(moved, text);
        EXPECT_EQ(text, "dot seven");
    }
    // The folder named by VORNESK_SUPPORT_DIR comes first, made when missing.
    const EnvironmentSet over("VORNESK_SUPPORT_DIR", (root / "over").c_str());
    EXPECT_EQ(FileZerp_GetApplicationSupportFilePathForName("c"), (root / "over" / "c").string());
    EXPECT_TRUE(fs::is_directory(root / "over"));
}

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

// File URLs: percent-escapes decoded (the URLs Python's pathlib makes of
// the paths), "localhost" or no host, a query or fragment left aside, the
// path standardised; any other URL refused.
TEST(FileLayerPaths, FileURLs) {
    Folder folder;
    const fs::path root(folder.path);
    const std::string odd = "a b \xC3\xA9%20#?.txt";
    fs::create_directory(root / "sub dir");
    std::ofstream(root / "sub dir" / odd) << "caf\xC3\xA9";
    const std::string uri =
        psdtest::Shell("python3 -c 'import pathlib,sys; print(pathlib.Path(sys.argv[1]).as_uri(), end=\"\")' '" +
                       (root / "sub dir" / odd).string() + "'");
    ASSERT_EQ(uri.rfind("file:///", 0), 0u) << uri;
    ASSERT_NE(uri.find("%25"), std::string::npos) << uri;
    const std::string file = (root / "sub dir" / odd).string(), sub = (root / "sub dir").string();
    std::string path;
    ASSERT_TRUE(FileZerp_PathOfFileURL(uri, &path));
    EXPECT_EQ(path, file);
    EXPECT_TRUE(FileZerp_fileExistsAtCFURLRef(uri));
    EXPECT_FALSE(FileZerp_URLisDirectory(uri));
    EXPECT_EQ(FileZerp_PathUpToFinalDirectoryOfURL(uri), sub);
    std::string text;
    ASSERT_TRUE(FileZerp_readStringFromThisURL(uri, &text));
    EXPECT_EQ(text, "caf\xC3\xA9");

    const std::string folderURL = "file://localhost" + root.string() + "/sub%20dir/";
    EXPECT_TRUE(FileZerp_URLisDirectory(folderURL));
    EXPECT_TRUE(FileZerp_fileExistsAtCFURLRef(folderURL));
    EXPECT_EQ(FileZerp_PathUpToFinalDirectoryOfURL(folderURL), sub);
    EXPECT_EQ(FileZerp_PathUpToFinalDirectoryOfURL("FILE://" + root.string() + "/./sub%20dir/../sub%20dir//x?q#f"),
              sub);
    EXPECT_EQ(FileZerp_PathUpToFinalDirectoryOfURL("file:///"), "/");

    // Written whole, through the URL, and read back through the path.
    const std::string notes = "file://" + root.string() + "/sub%20dir/n%C3%B6tes%3F.txt";
    ASSERT_EQ(FileZerp_writeString_ToThisURL("line\n", notes), 0);
    ASSERT_TRUE(FileZerp_readStringFromPath((root / "sub dir" / "n\xC3\xB6tes?.txt").string(), &text));
    EXPECT_EQ(text, "line\n");
    // Text that is not UTF-8 is not read as such.
    std::ofstream(root / "latin1.txt") << "caf\xE9";
    EXPECT_FALSE(FileZerp_readStringFromThisURL("file://" + root.string() + "/latin1.txt", &text));
    EXPECT_EQ(text, "line\n");
    // A folder takes no text, and stays.
    testing::internal::CaptureStderr();
    EXPECT_NE(FileZerp_writeString_ToThisURL("x", "file://" + sub), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(fs::is_directory(sub));

    for (const std::string& refused : std::vector<std::string>{std::string("http://example.com" + file), "https://x/y", "file://otherhost" + file, std::string("file:"),
          std::string("file:relative/path"), std::string("file://"), std::string("/plain/path"),
          std::string("file://" + sub + "/%2"), std::string("file://" + sub + "/%zz"),
          std::string("file://" + sub + "/a%00b"), std::string("")}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(FileZerp_PathOfFileURL(refused, &path));
        EXPECT_FALSE(FileZerp_fileExistsAtCFURLRef(refused));
        EXPECT_FALSE(FileZerp_URLisDirectory(refused));
        EXPECT_EQ(FileZerp_PathUpToFinalDirectoryOfURL(refused), "");
        EXPECT_FALSE(FileZerp_readStringFromThisURL(refused, &text));
        EXPECT_EQ(FileZerp_writeString_ToThisURL("x", refused), kFileFailed);
    }
    EXPECT_FALSE(fs::exists(root / "sub dir" / "a"));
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

// The size of a file's first picture, from its header, for pictures that
// ImageMagick writes in each kind (its own identify agrees on the same
// files); what holds no picture, or is cut short, is (0, 0).
TEST(FileLayerPaths, PictureSizesFromTheirHeaders) {
    Folder folder;
    const fs::path root(folder.path);
    const struct {
        const char* name;
        const char* made;  // ImageMagick's arguments before the file name
        double w, h;
    } kinds[] = {
        {"a.png", "-size 37x23 gradient:red-blue", 37, 23},
        {"a.jpg", "-size 41x19 plasma:fractal -seed 3", 41, 19},
        {"p.jpg", "-size 300x7 gradient: -interlace JPEG -comment big", 300, 7},
        {"a.gif", "-size 13x70 gradient:", 13, 70},
        {"a.bmp", "-size 33x17 gradient: -flip", 33, 17},
        {"bmp3:old.bmp", "-size 21x9 gradient:", 21, 9},
        {"a.psd", "-size 300x2 xc:gray", 300, 2},
        {"a.tif", "-size 29x31 gradient: -endian LSB", 29, 31},
        {"m.tif", "-size 45x12 gradient: -endian MSB -depth 16", 45, 12},
        // A two-page TIFF: the first page's size.
        {"two.tif", "-size 8x9 xc:red -size 100x200 xc:blue", 8, 9},
        {"a.pgm", "-size 17x5 gradient: -compress none", 17, 5},
        {"a.ppm", "-size 66x3 gradient:", 66, 3},
        {"a.pam", "-size 5x66 gradient:", 5, 66},
        {"a.pfm", "-size 12x4 gradient:", 12, 4},
    };
    for (const auto& k : kinds) {
        std::string name = k.name;
        const std::string file = name.substr(name.find(':') + 1);
        const std::string command =
            "convert " + std::string(k.made) + " '" + (std::strchr(k.name, ':') ? name.substr(0, name.find(':') + 1) : "") +
            (root / file).string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const auto [w, h] = FileZerp_GrabImageFilesDimensions((root / file).string());
        EXPECT_EQ(w, k.w) << k.name;
        EXPECT_EQ(h, k.h) << k.name;
    }
    // A portable map with comments between its numbers.
    std::ofstream(root / "c.pgm") << "P2\n# made by hand\n 7 # wide\n# and\n3\n255\n";
    EXPECT_EQ(FileZerp_GrabImageFilesDimensions((root / "c.pgm").string()), std::make_pair(7.0, 3.0));
    // No picture: missing, empty, text, a folder, a PNG cut inside its
    // header, a JPEG whose frame header is past its end.
    std::ofstream(root / "empty.png");
    std::ofstream(root / "text.png") << "not a picture at all";
    std::ofstream(root / "cut.png", std::ios::binary) << std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0", 18);
    std::ofstream(root / "cut.jpg", std::ios::binary) << std::string("\xff\xd8\xff\xe0\x7f\xff", 6);
    std::ofstream(root / "loop.jpg", std::ios::binary) << std::string("\xff\xd8\xff\xe0\x00\x00", 6);
    for (const char* none : {"missing.png", "empty.png", "text.png", "cut.png", "cut.jpg", "loop.jpg", "."})
        EXPECT_EQ(FileZerp_GrabImageFilesDimensions((root / none).string()), std::make_pair(0.0, 0.0)) << none;
}

}  // namespace

