// Galleries in the plug-in: thumbnails' sizes, skipped dots, preset pages,
// and the settings as they were afterwards; the galleries' operations one by
// one (opening a page, the entries of a presets page, the mode pages, a net
// at a time, the large gallery's folders). Pages are read back with tidy,
// pictures with ImageMagick and nets with psd-tools.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "common/memory.h"
#include "files/export_entry.h"
#include "files/file_layer.h"
#include "files/file_set.h"
#include "files/html_page.h"
#include "files/iptc.h"
#include "files/psd_export.h"
#include "host_access/FilterBigDocument.h"
#include "host_access/reporter.h"
#include "host_access/work_stop.h"
#include "polyhedra/polyhedron_params.h"
#include "pyramid/pyramid.h"
#include "records/data.h"
#include "records/output_modes.h"
#include "shell/galleries.h"
#include "shell/mode_catalogue.h"
#include "shell/settings_files.h"
#include "tests/files/export_rig.h"
#include "tests/files/html_readers.h"
#include "tests/files/psd_test_support.h"
#include "tests/shell/plugin_fixture.h"

namespace {

namespace fs = std::filesystem;

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(Gallery, ThumbnailSizeAndSettingsComeBack) {
    const SupportFolder support;
    exporttest::ExportRig rig(8);
    rig.SetInput(64, 32);
    rig.params->outputMode = 12;
    rig.params->latitude = 10;
    const Parameters before = *rig.params;
    int16_t rect[4] = {0, 0, 0, 400};
    const std::string jpeg = support / "t.jpg";
    Parameters equirectangular = before;
    equirectangular.outputMode = 1;
    ASSERT_EQ(FileZerp_WriteFileAtPath(jpeg, "t", [&](int fd) {
                  return paint_one_output_or_memdot_gallery_image_Thingie(equirectangular, rig.data.get(), fd, rect, 50);
              }),
              0);
    EXPECT_EQ(rect[0], 0);
    EXPECT_EQ(rect[1], 0);
    EXPECT_EQ(rect[2], 200);
    EXPECT_EQ(rect[3], 400);
    EXPECT_EQ(std::memcmp(&before, rig.params.get(), sizeof before), 0);
    // A dot that cannot be read changes nothing.
    Parameters dot = before;
    EXPECT_NE(FileZerp_readMemoryDotInto(4, &dot), 0);
    EXPECT_EQ(std::memcmp(&before, &dot, sizeof before), 0);
    EXPECT_EQ(std::memcmp(&before, rig.params.get(), sizeof before), 0);
}

TEST(Gallery, MemoryDotsAndPresets) {
    const SupportFolder support;
    exporttest::ExportRig rig(8);
    rig.SetInput(64, 32);
    rig.params->outputMode = 16;
    ASSERT_EQ(FileZerp_saveToMemoryDot(2, gData), 0);
    const std::string presets = support / "presets";
    fs::create_directories(presets);
    ASSERT_EQ(FileZerp_WriteSettingsFile_path(presets + "/b \"\xC3\xA9t\xC3\xA9\" & <co>.Q2Q", 0), 0);
    rig.params->outputMode = 3;
    ASSERT_EQ(FileZerp_WriteSettingsFile_path(presets + "/a.q2q", 0), 0);
    std::ofstream(presets + "/notes.txt") << "text";
    rig.params->outputMode = 12;
    const Parameters before = *rig.params;

    const std::string dots = support / "dots/memory dots.html";
    fs::create_directories(support / "dots");
    ASSERT_EQ(WriteGallery(kGalleryMemoryDots, dots, ""), 0);
    const std::string dotPage = Slurp(dots);
    EXPECT_EQ(Count(dotPage, "<img "), 1);  // only dot 3 was saved
    EXPECT_NE(dotPage.find("src=\"web_images/dot%203.jpg\""), std::string::npos);
    EXPECT_TRUE(fs::exists(support / "dots/web_images/dot 3.jpg"));
    EXPECT_EQ(Count(dotPage, "<p><font face="), 3);  // padded to a row of 4
    EXPECT_EQ(std::memcmp(&before, rig.params.get(), sizeof before), 0);

    const std::string page = presets + "/presets.html";
    ASSERT_EQ(WriteGallery(kGalleryPresets, page, presets), 0);
    const std::string presetPage = Slurp(page);
    EXPECT_EQ(Count(presetPage, "<font size=\"3\""), 2);  // two presets, the text file left out
    EXPECT_EQ(Count(presetPage, "<p><font face="), 3);    // padded to a row of 5
    EXPECT_NE(presetPage.find("b &quot;&eacute;t&eacute;&quot; &amp; &lt;co&gt;"), std::string::npos);
    EXPECT_LT(presetPage.find(">a</font>"), presetPage.find(">b &quot;"));
    EXPECT_EQ(std::memcmp(&before, rig.params.get(), sizeof before), 0);
    if (system("tidy -v >/dev/null 2>&1") == 0) {
        for (const std::string& p : {dots, page})
            EXPECT_EQ(system(("tidy -q -e '" + p + "' 2>&1 | grep -v summary | grep -q .").c_str()) == 0, false) << p;
    }
}


// A host may answer its abort test true once for one press (as the command
// line's host does while the dialog is up): the gallery stops where the
// work next looks (the loop between cells, a render between its tiles, a
// writer between rows), and the answer is kept for the rest of it, so that
// neither the page nor any picture of it is left, and nothing is said of a
// failure. The nets stop at the net under way, which is left as it was; a
// net placed before the stop stays. A host that keeps answering true stops
// them the same way.
std::vector<double> gHeard;  // the progress heard
int gAsks = 0;
int gStopAtAsk = 0;      // the ask answered true; 0: the first ask once the progress passed gStopPast
double gStopPast = 0;
bool gAnswered = false;
bool gKeepsAnswering = false;
Boolean AbortOnce() {
    ++gAsks;
    const bool due = gStopAtAsk > 0 ? gAsks >= gStopAtAsk : !gHeard.empty() && gHeard.back() > gStopPast;
    if (!due || (gAnswered && !gKeepsAnswering)) return false;
    gAnswered = true;
    return true;
}

TEST(Gallery, AStopAnsweredOnceEndsTheGalleryAndLeavesNothing) {
    struct Case {
        bool inTheSecondCell;  // else at the first ask, before any cell
        bool keeps;
    };
    for (const Case c : {Case{false, false}, Case{true, false}, Case{true, true}}) {
        SCOPED_TRACE(std::string(c.inTheSecondCell ? "stop in the second cell" : "stop at the first ask") +
                     (c.keeps ? ", kept raised" : ", once"));
        const SupportFolder support;
        exporttest::ExportRig rig(8);
        rig.SetInput(64, 32);
        rig.record->abortProc = AbortOnce;
        int cells = 0;
        for (int32_t m : ChoosableOutputModes()) cells += m >= 1 && m <= 12;
        gAsks = 0;
        gAnswered = false;
        gStopAtAsk = c.inTheSecondCell ? 0 : 1;
        gStopPast = 1.0 / cells + 1e-6;
        gKeepsAnswering = c.keeps;
        const std::string folder = support / "modes";
        fs::create_directories(folder);
        // The progress heard: each cell's render is its share of the gallery.
        gHeard.clear();
        Reporter listener;
        listener.progress = [](double f) { gHeard.push_back(f); };
        const Reporter* saved = InstalledReporter();
        InstallReporter(&listener);
        testing::internal::CaptureStderr();
        ExportFailure failure;
        EXPECT_EQ(WriteGallery(kGalleryOutputModes, folder + "/output modes.html", "", 1, 12, &failure),
                  kPSDExportCancelled);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        InstallReporter(saved);
        EXPECT_TRUE(std::is_sorted(gHeard.begin(), gHeard.end()));
        // Stopped in the second cell: its render reported within the second
        // share of the gallery, and no later cell began.
        if (c.inTheSecondCell) {
            ASSERT_FALSE(gHeard.empty());
            EXPECT_GT(gHeard.back(), 1.0 / cells);
            // The progress is a float: the end of the second share comes out
            // as the nearest float, up to half its last bit above 2 / cells
            // (some 5e-9; a third cell's first tile would be 1e-2 past it).
            EXPECT_LE(gHeard.back(), 2.0 / cells * (1.0 + FLT_EPSILON));
        } else {
            EXPECT_TRUE(gHeard.empty());
        }
        EXPECT_TRUE(gAnswered);
        EXPECT_EQ(failure.reason, "the gallery was cancelled");
        EXPECT_TRUE(fs::is_empty(folder)) << fs::directory_iterator(folder)->path();

        // The nets of the tetrahedron and the cube, over older ones, stopped
        // at the first ask or once the tetrahedron's is written: each net is
        // placed once it is whole, so the tetrahedron's is the new one when
        // it was written before the stop, and the cube's stays as it was.
        ASSERT_TRUE(IsExportablePolyhedron(6) && IsExportablePolyhedron(7));
        const std::string nets = support / "nets";
        fs::create_directories(nets);
        rig.record->abortProc = nullptr;
        ForgetWorkStop();
        ASSERT_EQ(WriteAllExportablePolyhedra(nets, 6, 7), 0);
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(nets)) {
            names.push_back(e.path().filename().string());
            std::ofstream(e.path()) << "older net";
        }
        ASSERT_EQ(names.size(), 2u);
        rig.record->abortProc = AbortOnce;
        ForgetWorkStop();
        gAsks = 0;
        gAnswered = false;
        gHeard.clear();
        gStopPast = 0.5;
        InstallReporter(&listener);
        EXPECT_EQ(WriteAllExportablePolyhedra(nets, 6, 7), kPSDExportCancelled);
        InstallReporter(saved);
        std::vector<std::string> after;
        for (const auto& e : fs::directory_iterator(nets)) {
            const std::string name = e.path().filename().string();
            after.push_back(name);
            if (c.inTheSecondCell && name.rfind(VorneskOutputModeName(6), 0) == 0)
                EXPECT_EQ(Slurp(e.path().string()).substr(0, 4), "8BPS") << e.path();
            else
                EXPECT_EQ(Slurp(e.path().string()), "older net") << e.path();
        }
        EXPECT_EQ(after.size(), 2u);
        EXPECT_TRUE(gAnswered);
        ForgetWorkStop();
    }
}
}  // namespace

namespace {

// The polyhedra page: one cell per exportable solid in the range, its net on
// the picture as a JPEG in web_images (the cell's picture), the solid's OBJ
// in web_images/solids, and the settings as before. The nets folder: one PSD per
// exportable solid named by the mode and its number of pieces (an older
// file of that name replaced, no scratch file left), never for 193 and 194.
TEST(Gallery, PolyhedraPageAndNets) {
    const SupportFolder support;
    exporttest::ExportRig rig(8);
    rig.SetInput(64, 32);
    rig.params->outputMode = 16;
    const Parameters before = *rig.params;
    const std::string out = support / "solids";
    fs::create_directories(out);
    ASSERT_EQ(WriteGallery(kGalleryPolyhedra, out + "/polyhedra.html", "", 5, 8), 0);
    const std::string text = Slurp(out + "/polyhedra.html");
    int solids = 0;
    for (int64_t m = 5; m <= 8; ++m) solids += IsExportablePolyhedron(m);
    ASSERT_GT(solids, 2);
    EXPECT_EQ(Count(text, "<font size=\"2\""), solids);
    EXPECT_EQ(Count(text, "<img "), solids);
    EXPECT_EQ(text.find(".png"), std::string::npos);
    for (int64_t m = 5; m <= 8; ++m) {
        if (!IsExportablePolyhedron(m)) continue;
        const std::string name = CleanedImageName(std::string(VorneskOutputModeName(m)) + ".x");
        EXPECT_NE(text.find("src=\"web_images/" + PercentEncodedFileName(name) + ".jpg\""), std::string::npos) << name;
        EXPECT_TRUE(fs::is_regular_file(out + "/web_images/" + name + ".jpg")) << name;
        EXPECT_TRUE(fs::is_regular_file(out + "/web_images/solids/" + name + ".obj")) << name;
        // The picture is the net at its cell's size, not the solid's texture.
        const std::string size = psdtest::Shell("identify -format '%w %h' '" + out + "/web_images/" + name + ".jpg'");
        EXPECT_NE(text.find("alt=\"" + name + ".jpg\" width=\"" + size.substr(0, size.find(' ')) + "\" height=\"" +
                            size.substr(size.find(' ') + 1) + "\""),
                  std::string::npos)
            << name << " " << size;
    }
    // The heading names what the page shows.
    EXPECT_NE(text.find("<b>Vornesk 2 polyhedra"), std::string::npos);
    // A net's thumbnail lies on white where the net leaves the picture
    // clear, as the command line flattens a result: the corner of the
    // tetrahedron's net, outside its triangles.
    {
        const std::string name = CleanedImageName(std::string(VorneskOutputModeName(6)) + ".x");
        const std::string corner =
            psdtest::Shell("convert '" + out + "/web_images/" + name + ".jpg' -format '%[fx:int(255*p{0,0}.r)] "
                           "%[fx:int(255*p{0,0}.g)] %[fx:int(255*p{0,0}.b)]' info:");
        int r = 0, g = 0, b = 0;
        ASSERT_EQ(std::sscanf(corner.c_str(), "%d %d %d", &r, &g, &b), 3) << corner;
        EXPECT_GT(std::min({r, g, b}), 240) << corner;
    }
    EXPECT_EQ(std::memcmp(&before, rig.params.get(), sizeof before), 0);
    if (system("tidy -v >/dev/null 2>&1") == 0) {
        EXPECT_NE(system(("tidy -q -e '" + out + "/polyhedra.html' 2>&1 | grep -v summary | grep -q .").c_str()), 0);
    }

    // A solid whose picture cannot be drawn (the memory for its render
    // refused once) is left out: its cell gives the reason in the
    // picture's place, and the next solid is drawn.
    {
        const std::string some = out + "/some solids";
        fs::create_directories(some);
        GalleryLeftOut leftOut;
        SetRobustNewPtrFailures(1);
        EXPECT_EQ(WriteGallery(kGalleryPolyhedra, some + "/polyhedra.html", "", 6, 7, nullptr, &leftOut), 0);
        SetRobustNewPtrFailures(0);
        ASSERT_EQ(leftOut.size(), 1u);
        EXPECT_EQ(leftOut[0].item, OutputModeInWords(6));
        EXPECT_EQ(leftOut[0].reason, "There is not enough memory for the export.");
        const std::string page = Slurp(some + "/polyhedra.html");
        EXPECT_NE(page.find(">" + std::string(VorneskOutputModeName(6)) +
                            "<br><i>left out: There is not enough memory for the export.</i>"),
                  std::string::npos)
            << page;
        const std::string cubeImage = CleanedImageName(std::string(VorneskOutputModeName(7)) + ".x") + ".jpg";
        EXPECT_EQ(htmltest::ImageSources(page), std::vector<std::string>{"web_images/" + cubeImage});
        EXPECT_TRUE(fs::is_regular_file(some + "/web_images/" + cubeImage));
    }

    // Nets: a stale file of the final name is replaced.
    ASSERT_TRUE(IsExportablePolyhedron(193) && IsExportablePolyhedron(194));
    const std::string nets = out + "/exportable polyhedra";
    fs::create_directories(nets);
    const std::string cube = VorneskOutputModeName(7);
    ASSERT_EQ(cube, "cube");
    ASSERT_EQ(WriteAllExportablePolyhedra(nets, 7, 7), 0);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(nets)) names.push_back(e.path().filename().string());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].rfind(cube + ", ", 0), 0u) << names[0];
    std::ofstream(nets + "/" + names[0]) << "old";
    ASSERT_EQ(WriteAllExportablePolyhedra(nets, 7, 7), 0);
    EXPECT_EQ(Slurp(nets + "/" + names[0]).substr(0, 4), "8BPS");
    const psdtest::ReadBack r = psdtest::ReadWithPsdTools(nets + "/" + names[0], support / "net");
    EXPECT_EQ(names[0], cube + ", " + r.facts.at("layers") + ".psd");
    ASSERT_EQ(WriteAllExportablePolyhedra(nets, 193, 194), 0);
    int files = 0;
    for (const auto& e : fs::directory_iterator(nets)) files += e.is_regular_file();
    EXPECT_EQ(files, 1);
    EXPECT_EQ(rig.params->exportPurpose, kExportFaces);
    EXPECT_EQ(rig.params->export_pixels, 300);
    EXPECT_EQ(rig.params->outputMode, 16);

    // A solid whose net cannot be drawn (the memory for its build refused
    // once) is left out with its reason; the solid after it is still
    // written, and the answer is a success with the one left out named.
    const std::string some = out + "/some nets";
    fs::create_directories(some);
    Str255 hostText{};  // where a host keeps the plug-in's words
    rig.record->errorString = &hostText;
    ExportFailure failed;
    GalleryLeftOut leftOut;
    SetRobustNewPtrFailures(1);
    EXPECT_EQ(WriteAllExportablePolyhedra(some, 6, 7, &failed, &leftOut), 0);
    SetRobustNewPtrFailures(0);
    rig.record->errorString = nullptr;
    ASSERT_EQ(leftOut.size(), 1u);
    EXPECT_EQ(leftOut[0].item, OutputModeInWords(6));
    EXPECT_EQ(leftOut[0].reason, "its net could not be built and laid out on pages");
    EXPECT_EQ(GalleryLeftOutLine(leftOut[0]), "left out " + OutputModeInWords(6) + ": " + leftOut[0].reason);
    std::set<std::string> written;
    for (const auto& e : fs::directory_iterator(some)) written.insert(e.path().filename().string());
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written.begin()->rfind(cube + ", ", 0), 0u) << *written.begin();
}

}  // namespace

namespace {

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// tidy finds no fault in the page (when tidy is there).
void ExpectTidy(const std::string& page) {
    if (system("tidy -v >/dev/null 2>&1") != 0) return;
    EXPECT_NE(system(("tidy -q -e '" + page + "' 2>&1 | grep -v summary | grep -q .").c_str()), 0) << page;
}

// Width and height of a picture, as ImageMagick reads it.
std::pair<int, int> PictureSize(const std::string& path) {
    int w = 0, h = 0;
    const std::string size = psdtest::Shell("identify -format '%w %h' '" + path + "'");
    std::sscanf(size.c_str(), "%d %d", &w, &h);
    return {w, h};
}

// A page opens beside its image folder: on its own with the page file open
// for writing, within a set with the folder as the set's; a page where a
// folder stands, or in a folder that is not there, does not open.
TEST(GalleryOperations, OpeningAPage) {
    const SupportFolder support;
    {
        HTMLStatus page;
        int16_t error = 7;
        const std::string path = support / "page.html";
        ASSERT_EQ(HTMLCocoa_OpenAndStartWebPageWithPath_extra_path_page_mode_kPageColumns_error(
                      path, support / "my presets", &page, kPagePresets, 12, &error),
                  0);
        EXPECT_EQ(error, 0);
        EXPECT_TRUE(fs::is_directory(support / "web_images"));
        EXPECT_EQ(page.imageFolder, support / "web_images");
        EXPECT_EQ(page.imageFolderName, "web_images");
        EXPECT_EQ(page.columns, 10);
        ASSERT_GE(page.fd, 0);
        StartCell("a b.jpg", "a b.jpg", &page, 10, 20, ".jpg", nullptr);
        ConcludeCell(&page);
        EXPECT_EQ(FinishAndCloseWebPage(&page), 0);
        const std::string text = Slurp(path);
        EXPECT_NE(text.find("<b>Vornesk 2 presets from my presets"), std::string::npos);
        EXPECT_NE(text.find("src=\"web_images/a%20b.jpg\""), std::string::npos);
        // One cell and nine empty ones, and the spacer row under them.
        EXPECT_EQ(Count(text, "<td align=\"center\" valign=\"top\" width=\"20%\">"), 20);
        ExpectTidy(path);
    }
    struct Case {
        const char* what;
        std::string path;
        bool withSet;
    };
    fs::create_directories(support / "taken/folder.html");
    for (const Case& c : {Case{"a folder stands there", support / "taken/folder.html", false},
                          Case{"a folder stands there, in a set", support / "taken/folder.html", true},
                          Case{"no folder for it, in a set", support / "missing/page.html", true},
                          Case{"no folder for it", support / "file.txt/page.html", false}}) {
        SCOPED_TRACE(c.what);
        std::ofstream(support / "file.txt") << "a file";
        HTMLStatus page;
        FileSet set;
        StartFileSet(&set, c.path);
        int16_t error = 0;
        EXPECT_EQ(HTMLCocoa_OpenAndStartWebPageWithPath_extra_path_page_mode_kPageColumns_error(
                      c.path, "", &page, kPageImages, 3, &error, c.withSet ? &set : nullptr),
                  kFileFailed);
        EXPECT_EQ(error, kFileFailed);
        EXPECT_LT(page.fd, 0);
        EXPECT_TRUE(page.text.empty());
        if (c.withSet) {
            EXPECT_NE(set.result, 0);
            EXPECT_FALSE(set.reason.empty());
        }
        AbandonFileSet(&set);
        // A page that does not open leaves no image folder of its own.
        EXPECT_FALSE(fs::exists(fs::path(c.path).parent_path() / "web_images"));
    }
}

// The entries of a presets page: only settings files (any case of q2q), only
// on a presets page; a file without a preview shows the grey ramp, and one
// that cannot be read keeps its caption without a picture.
TEST(GalleryOperations, PresetEntries) {
    const SupportFolder support;
    exporttest::ExportRig rig(8);
    rig.SetInput(64, 32);
    PyramidDescriptor* preview = &gData->previewPyramid;
    const bool madePreview = !preview->tiles;
    if (madePreview) {
        InitPyramidProcs(preview, GetBufferProcs());
        ASSERT_EQ(TryToAllocatePyramid_2006(preview, kPreviewPyramidSide, kPreviewPyramidSide, kPyrColour8, 0, 0), 1);
    }
    const std::string folder = support / "presets";
    fs::create_directories(folder);
    rig.params->outputMode = 3;
    ASSERT_EQ(FileZerp_WriteSettingsFile_path(folder + "/Plain.Q2Q", 0), 0);
    std::ofstream(folder + "/notes.txt") << "text";
    std::ofstream(folder + "/broken.q2q") << "not settings";
    rig.params->outputMode = 12;
    const Parameters before = *rig.params;

    HTMLStatus images;
    const std::string other = support / "other/images.html";
    fs::create_directories(support / "other");
    ASSERT_EQ(HTMLCocoa_OpenAndStartWebPageWithPath_extra_path_page_mode_kPageColumns_error(other, folder, &images,
                                                                                            kPageImages, 5, nullptr),
              0);
    EXPECT_FALSE(HTMLCocoa_iterationHeartWithPresetFile_andPage(folder + "/Plain.Q2Q", &images));
    EXPECT_EQ(images.cells, 0);
    FinishAndCloseWebPage(&images);

    HTMLStatus page;
    const std::string path = folder + "/presets.html";
    ASSERT_EQ(HTMLCocoa_OpenAndStartWebPageWithPath_extra_path_page_mode_kPageColumns_error(path, folder, &page,
                                                                                            kPagePresets, 5, nullptr),
              0);
    EXPECT_FALSE(HTMLCocoa_iterationHeartWithPresetFile_andPage(folder + "/notes.txt", &page));
    EXPECT_TRUE(HTMLCocoa_iterationHeartWithPresetFile_andPage(folder + "/Plain.Q2Q", &page));
    testing::internal::CaptureStderr();
    EXPECT_TRUE(HTMLCocoa_iterationHeartWithPresetFile_andPage(folder + "/broken.q2q", &page));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("broken.q2q"), std::string::npos);
    EXPECT_EQ(page.cells, 2);
    // A cell of its own: the preview as it is now, under the file's name.
    HTMLCocoa_emit_Generic_web_page_itemWithPresetFile_andPage(folder + "/Again.q2q", &page);
    EXPECT_EQ(FinishAndCloseWebPage(&page), 0);
    const std::string text = Slurp(path);
    EXPECT_EQ(Count(text, "<img "), 2);
    EXPECT_NE(text.find(">Plain</font>"), std::string::npos);
    // The file that cannot be read: its reason in the picture's place.
    EXPECT_NE(text.find(">broken<br><i>left out: settings version "), std::string::npos) << text;
    EXPECT_NE(text.find(">Again</font>"), std::string::npos);
    EXPECT_EQ(Count(text, "<p><font face="), 2);  // padded to a row of 5
    EXPECT_FALSE(fs::exists(folder + "/web_images/broken.jpg"));
    ExpectTidy(path);
    // The file holds no preview: its thumbnail is the ramp, white at the
    // top and one level darker a row.
    const std::string thumbnail = folder + "/web_images/Plain.jpg";
    EXPECT_EQ(PictureSize(thumbnail), std::make_pair(128, 128));
    for (const int row : {0, 50, 100}) {
        const std::string grey = psdtest::Shell("convert '" + thumbnail + "' -format '%[fx:int(255*p{5," +
                                                std::to_string(row) + "}.g+0.5)]' info:");
        EXPECT_NEAR(std::atoi(grey.c_str()), 255 - row, 4) << row;
    }
    EXPECT_EQ(std::memcmp(&before, rig.params.get(), sizeof before), 0);
    if (madePreview) DisposePyramidData(preview);
}

// Preset names whose thumbnails' names would not fit in a file name (each
// character Mac OS Roman lacks takes six bytes once cleaned) still give a
// page with every picture, each of a name of its own.
TEST(GalleryOperations, LongPresetNames) {
    const SupportFolder support;
    exporttest::ExportRig rig(8);
    rig.SetInput(64, 32);
    const std::string folder = support / "presets";
    fs::create_directories(folder);
    std::string smiles;
    for (int i = 0; i < 60; ++i) smiles += "\xF0\x9F\x98\x80";
    const std::string laughs = smiles.substr(0, smiles.size() - 4) + "\xF0\x9F\x98\x81";
    for (const std::string& name : {smiles, laughs, std::string("short")})
        ASSERT_EQ(FileZerp_WriteSettingsFile_path(folder + "/" + name + ".q2q", 0), 0) << name.size();
    ExportFailure failure;
    ASSERT_EQ(HTMLCocoa_iterateAndWriteAny_presets_web_pageWithGlobals_path_extra_path_mode(
                  gData, folder + "/presets.html", folder, kPagePresets, &failure),
              0)
        << failure.file << ": " << failure.reason;
    const std::vector<std::string> pictures = Names(folder + "/web_images");
    ASSERT_EQ(pictures.size(), 3u);
    const std::string text = Slurp(folder + "/presets.html");
    for (const std::string& picture : pictures) {
        EXPECT_LE(picture.size(), kPresetImageStemBytes + 6) << picture;
        EXPECT_EQ(PictureSize(folder + "/web_images/" + picture), std::make_pair(128, 128)) << picture;
        EXPECT_NE(text.find("src=\"web_images/" + PercentEncodedFileName(picture.substr(0, picture.size() - 4)) +
                            ".jpg\""),
                  std::string::npos)
            << picture;
    }
    EXPECT_EQ(Count(text, "<img "), 3);
    ExpectTidy(folder + "/presets.html");
    // Without a folder there is no page.
    EXPECT_EQ(HTMLCocoa_iterateAndWriteAny_presets_web_pageWithGlobals_path_extra_path_mode(
                  gData, support / "none.html", "", kPagePresets),
              0);
    EXPECT_FALSE(fs::exists(support / "none.html"));
}

// The mode page of a few modes: one cell a mode with a thumbnail of 400
// pixels at most; a page of another kind is refused with nothing written.
TEST(GalleryOperations, ModePageAndOtherKinds) {
    const SupportFolder support;
    exporttest::ExportRig rig(8);
    rig.SetInput(64, 32);
    rig.params->outputMode = 16;
    const Parameters before = *rig.params;
    const std::string folder = support / "modes";
    fs::create_directories(folder);
    const std::string path = folder + "/output modes.html";
    ASSERT_EQ(HTMLCocoa_IterateAndWrite_output_or_memdot_gallery_web_page_at_path_mode_option(
                  path, kGalleryOutputModes, 0, 1, 3),
              0);
    int modes = 0;
    for (int32_t m : ChoosableOutputModes()) modes += m >= 1 && m <= 3;
    const std::string text = Slurp(path);
    EXPECT_EQ(Count(text, "<img "), modes);
    EXPECT_NE(text.find("<title>Vornesk 2 output modes</title>"), std::string::npos);
    EXPECT_EQ(Names(folder + "/web_images").size(), size_t(modes));
    for (const std::string& picture : Names(folder + "/web_images")) {
        const auto [w, h] = PictureSize(folder + "/web_images/" + picture);
        EXPECT_EQ(std::max(w, h), 400) << picture;
        EXPECT_NE(text.find("width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) + "\" border"),
                  std::string::npos)
            << picture;
    }
    ExpectTidy(path);
    EXPECT_EQ(std::memcmp(&before, rig.params.get(), sizeof before), 0);

    for (const int64_t kind : {int64_t(kPagePresets), int64_t(kPageImages), int64_t(5), int64_t(-1)}) {
        const std::string other = support / "other";
        fs::create_directories(other);
        EXPECT_EQ(HTMLCocoa_IterateAndWrite_output_or_memdot_gallery_web_page_at_path_mode_option(
                      other + "/page.html", kind, 0, 1, 3),
                  kFileFailed)
            << kind;
        EXPECT_TRUE(fs::is_empty(other)) << kind;
    }
}

// The net of one mode at a time: none for a mode without an exportable
// solid, the cube's as a PSD of one layer a face named after it; all the
// nets go into the folder's "exportable polyhedra"; the large gallery
// leaves its two folders only.
TEST(GalleryOperations, NetsAndTheLargeGallery) {
    const SupportFolder support;
    exporttest::ExportRig rig(8);
    rig.SetInput(64, 32);
    rig.params->outputMode = 16;
    const std::string nets = support / "nets";
    fs::create_directories(nets);
    ASSERT_FALSE(IsExportablePolyhedron(1));
    EXPECT_EQ(HTMLCocoa_write_polyhedron_psd_image_folder_path(1, nets), kExportNoSolid);
    EXPECT_TRUE(fs::is_empty(nets));
    ASSERT_EQ(HTMLCocoa_write_polyhedron_psd_image_folder_path(7, nets), 0);
    ASSERT_EQ(Names(nets), std::vector<std::string>{"cube, 6.psd"});
    const psdtest::ReadBack r = psdtest::ReadWithPsdTools(nets + "/cube, 6.psd", support / "read");
    EXPECT_EQ(r.facts.at("layers"), "6");
    EXPECT_EQ(rig.params->exportPurpose, kExportFaces);
    EXPECT_EQ(rig.params->export_pixels, 300);
    EXPECT_EQ(rig.params->outputMode, 16);
    // A missing folder is a write that fails.
    ExportFailure failure;
    EXPECT_NE(HTMLCocoa_write_polyhedron_psd_image_folder_path(7, support / "missing", &failure), 0);
    EXPECT_FALSE(failure.reason.empty());

    const std::string desk = support / "desk";
    ASSERT_EQ(HTMLCocoa_IterateAndWrite_all_exportable_polyhedra_at_folder_path_option(desk, 0, 6, 7), 0);
    const std::vector<std::string> both = Names(desk + "/exportable polyhedra");
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0], "cube, 6.psd");
    EXPECT_EQ(both[1].rfind(std::string(VorneskOutputModeName(6)) + ", ", 0), 0u) << both[1];

    const std::string big = support / "big/gallery";
    EXPECT_TRUE(HTMLCocoa_IterateAndWrite_giant_gallery_at_folder_path_usingTemplate_option(big, "", 0));
    EXPECT_EQ(Names(big), std::vector<std::string>{"bigimages"});
    EXPECT_TRUE(fs::is_empty(big + "/bigimages"));
    EXPECT_EQ(HTMLCocoa_relative_pagepathForMode(12, 1), "big-gallery-012worldmap.html");
    std::ofstream(support / "a file") << "x";
    EXPECT_FALSE(HTMLCocoa_IterateAndWrite_giant_gallery_at_folder_path_usingTemplate_option(support / "a file/g", "", 0));
}

}  // namespace
