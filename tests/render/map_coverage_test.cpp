// Every map-shaped output mode shows the whole sphere, or leaves out only
// what it means to leave out. The mode's own road (as a render sets it up,
// default settings) is sampled over the output and refined where samples
// lie far apart on the sphere (tests/render/sphere_coverage.h); a probe
// direction farther than a few degrees from everything drawn is a part of
// the sphere the picture leaves out.
//
// A floret squeezes the region about the antipode of its centre into the
// tips of its lobes (and the waffle its poles into the middles of cube
// edges): a cap of some degrees about such a point shrinks into a fraction
// of a pixel, but it is drawn, and the refinement follows it there. What a
// picture of a given size shows of it is the README's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "shell/mode_catalogue.h"
#include "shell/renderable.h"
#include "tests/render/sphere_coverage.h"

namespace {

// Coarse enough to run under the sanitizers: samples about 4 degrees apart,
// a gap found once it is more than 8 degrees across.
SphereCoverageOptions Coarse(int64_t width = 2) {
    SphereCoverageOptions o;
    o.width = width;
    o.base = 32;
    o.spread = 8.0;
    o.reach = 8.0;
    o.probes = 6000;
    o.budget = 120000;
    return o;
}

void ExpectWhole(const std::vector<int32_t>& modes, int64_t width = 2) {
    for (int32_t mode : modes) {
        SCOPED_TRACE("output mode " + std::to_string(mode));
        RenderRig rig;
        const SphereCoverage c = ProbeSphereCoverage(rig, mode, Coarse(width));
        ASSERT_TRUE(c.prepared);
        EXPECT_EQ(c.missingArea, 0.0) << "farthest probe " << c.farthest << " degrees from the picture, at ("
                                      << c.farthestProbe[0] << ", " << c.farthestProbe[1] << ", "
                                      << c.farthestProbe[2] << ")";
    }
}

TEST(MapCoverage, WorldMapsShowTheWholeSphere) {
    ExpectWhole({1,   3,   11,  12,  13,  18,  19,  20,  22,  23,  24,  35,  36,  37,  38,  39,  40,  46,
                 48,  49,  50,  67,  68,  69,  80,  81,  83,  84,  87,  89,  90,  91,  92,  93,  94,  95,  96,  99,
                 118, 119, 120, 121, 134, 136, 138, 140, 141, 142, 159, 160, 340, 345, 346, 354, 355, 356, 357,
                 358, 359, 397, 398, 399, 410, 414, 415, 416, 417, 546, 547, 900});
}

// The three-cylinder lobes (389-391) used to leave out their ends, a fifth
// of the sphere about the antipode.
TEST(MapCoverage, FloretsShowTheWholeSphere) {
    ExpectWhole({51,  108, 109, 110, 111, 112, 130, 131, 132, 133, 145, 146, 147, 148, 149, 152, 153, 154,
                 155, 156, 157, 162, 164, 165, 251, 252, 302, 303, 351, 352, 353, 383, 384, 385, 386, 387,
                 388, 389, 390, 391, 1040});
    // Square pictures too: a lobe that runs past its canvas is not cut off.
    ExpectWhole({112, 353, 389, 390, 391}, 1);
}

TEST(MapCoverage, MapsThroughASolidShowTheWholeSphere) {
    ExpectWhole({21, 47, 86, 97, 98, 100, 101, 102, 103, 104, 105, 106, 107, 113, 114, 115, 116, 117, 122,
                 123, 124, 125, 126, 127, 128, 129, 137, 144, 150, 167, 168, 402, 403, 404, 407, 408, 418});
}

// Printable nets.
TEST(MapCoverage, NetsShowTheWholeSphere) {
    // With the smallest Goldberg and quad solids: their larger nets take
    // seconds each to build under the sanitizers.
    ExpectWhole({6, 7, 8, 9, 10, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 44, 54, 55, 406, 420, 498});
}

// Mercator's poles lie at infinity: a picture twice as wide as high keeps
// the latitudes up to about 70 degrees, and leaves out both polar caps and
// nothing else.
TEST(MapCoverage, MercatorLeavesOutOnlyThePolarCaps) {
    RenderRig rig;
    const SphereCoverage c = ProbeSphereCoverage(rig, 62, Coarse());
    ASSERT_TRUE(c.prepared);
    int north = 0, south = 0;
    for (const auto& p : c.missed) {
        EXPECT_GT(std::fabs(p[1]), std::sin(60.0 * M_PI / 180.0)) << p[1];
        (p[1] > 0 ? north : south) += std::fabs(p[1]) > std::sin(85.0 * M_PI / 180.0);
    }
    EXPECT_GT(north, 0);
    EXPECT_GT(south, 0);
}


// What a picture of 2048 x 1024 pixels leaves out of the sphere
// (PixelSphereCoverage): every mode that leaves out more than 100 square
// degrees, with the area the README gives. A cut region is not drawn at any
// size (a view's field, a frame across an unbounded map, the part of a
// solid that carries no map); a squeezed one is drawn into too few pixels
// and shrinks as the picture grows.
enum LeftOutKind { kCut, kSqueezed };
struct LeftOut {
    int32_t mode;
    int32_t area;  // square degrees at 2048 x 1024
    LeftOutKind kind;
};
constexpr int64_t kWidth = 2048, kHeight = 1024;
constexpr double kMostUnlisted = 100.0;  // square degrees a mode not in the table may leave out
const LeftOut kLeftOut[] = {
    {5, 21060, kCut}, {14, 28179, kCut}, {15, 3184, kCut}, {16, 2200, kCut}, {17, 4175, kCut}, {24, 20061, kCut},
    {43, 7646, kCut}, {44, 4283, kSqueezed}, {51, 464, kSqueezed}, {52, 16981, kCut}, {53, 20627, kCut},
    {56, 12424, kCut}, {57, 345, kCut}, {58, 468, kCut}, {59, 485, kSqueezed}, {60, 28179, kCut}, {61, 30940, kCut},
    {62, 3279, kCut}, {63, 10313, kCut}, {65, 8595, kCut}, {66, 387, kCut}, {67, 271, kSqueezed},
    {68, 114, kSqueezed}, {75, 1245, kCut}, {79, 1782, kSqueezed}, {82, 13616, kCut},
    {85, 1944, kCut}, {88, 19986, kCut}, {96, 284, kSqueezed}, {110, 326, kSqueezed},
    {111, 1045, kSqueezed}, {112, 2011, kSqueezed}, {118, 2182, kSqueezed}, {134, 1120, kSqueezed},
    {135, 1252, kSqueezed}, {136, 2163, kSqueezed}, {139, 21060, kCut}, {141, 351, kSqueezed},
    {142, 3308, kSqueezed}, {143, 1120, kSqueezed}, {147, 405, kSqueezed}, {148, 1144, kSqueezed},
    {149, 1799, kSqueezed}, {150, 3022, kSqueezed}, {155, 173, kSqueezed}, {156, 213, kSqueezed},
    {157, 660, kSqueezed}, {165, 1779, kSqueezed}, {167, 101, kSqueezed}, {171, 27127, kCut},
    {253, 3792, kSqueezed}, {255, 20716, kCut}, {268, 8843, kSqueezed}, {269, 1440, kSqueezed},
    {270, 495, kSqueezed}, {271, 9710, kSqueezed}, {272, 7818, kSqueezed}, {273, 306, kSqueezed},
    {276, 9572, kSqueezed}, {277, 1076, kSqueezed}, {278, 9663, kSqueezed}, {279, 10314, kSqueezed},
    {280, 9555, kSqueezed}, {281, 8668, kSqueezed}, {282, 8660, kSqueezed}, {283, 10533, kSqueezed},
    {284, 8838, kSqueezed}, {285, 9542, kSqueezed}, {286, 9496, kSqueezed}, {297, 389, kCut}, {298, 20644, kCut},
    {308, 206, kSqueezed}, {309, 2738, kSqueezed}, {310, 1070, kSqueezed}, {311, 2748, kSqueezed},
    {312, 1896, kSqueezed}, {313, 2244, kSqueezed}, {320, 5097, kSqueezed}, {327, 4364, kSqueezed},
    {341, 4955, kCut}, {342, 4955, kCut}, {343, 4955, kCut}, {344, 4955, kCut}, {347, 22826, kCut},
    {348, 22826, kCut}, {349, 40678, kCut}, {350, 40678, kCut}, {360, 3227, kCut}, {361, 3227, kCut},
    {362, 3227, kCut}, {363, 3227, kCut}, {364, 1647, kCut}, {365, 1647, kCut}, {366, 1648, kCut}, {367, 1648, kCut},
    {368, 232, kSqueezed}, {369, 2868, kSqueezed}, {371, 221, kSqueezed}, {372, 132, kSqueezed},
    {373, 256, kSqueezed}, {381, 117, kSqueezed}, {384, 200, kSqueezed}, {386, 773, kSqueezed},
    {387, 2398, kSqueezed}, {389, 183, kSqueezed}, {390, 2473, kSqueezed}, {391, 2756, kSqueezed},
    {400, 21410, kCut}, {401, 21378, kCut}, {899, 39302, kCut},
};

// A measured area matches the table's within 2% and 5 deg²: the figure the
// README gives still holds, and a new hole, or a mended one, shows.
void ExpectArea(const LeftOut& row, const PixelCoverage& c) {
    ASSERT_TRUE(c.prepared);
    EXPECT_NEAR(c.missingArea, row.area, 0.02 * row.area + 5.0);
}

// Measured in shards, every kLeftOutShards-th row each (some seconds a row
// under the sanitizers).
constexpr int kLeftOutShards = 8;
class LeftOutShard : public ::testing::TestWithParam<int> {};

TEST_P(LeftOutShard, EachModeLeavesOutWhatTheTableSays) {
    for (size_t k = size_t(GetParam()); k < std::size(kLeftOut); k += kLeftOutShards) {
        const LeftOut& row = kLeftOut[k];
        SCOPED_TRACE("output mode " + std::to_string(row.mode));
        RenderRig rig;
        ExpectArea(row, PixelSphereCoverage(rig, row.mode, kWidth, kHeight));
    }
}

INSTANTIATE_TEST_SUITE_P(MapCoverage, LeftOutShard, ::testing::Range(0, kLeftOutShards));

// The measure itself, on maps whose pixels' directions are known in closed
// form. The equirectangular map shows every cell. Mercator in a frame twice
// as wide as high reaches the latitude gd(pi/2) = 66.19 degrees: it shows
// part of the cells from 66 to 67 degrees and leaves out every cell beyond,
// two caps of 2 pi (1 - sin 67 degrees) steradians each, and nothing else.
TEST(MapCoverage, TheMeasureOnMapsOfKnownShape) {
    {
        RenderRig rig;
        const PixelCoverage c = PixelSphereCoverage(rig, 1, 512, 256);
        ASSERT_TRUE(c.prepared);
        EXPECT_EQ(c.missingArea, 0.0);
    }
    const double degree = M_PI / 180.0;
    const double top = 2.0 * std::atan(std::exp(M_PI / 2)) - M_PI / 2;
    ASSERT_GT(top, 66 * degree);
    ASSERT_LT(top, 67 * degree);
    RenderRig rig;
    const PixelCoverage c = PixelSphereCoverage(rig, 62, kWidth, kHeight);
    ASSERT_TRUE(c.prepared);
    EXPECT_NEAR(c.missingArea, 2.0 * 2.0 * M_PI * (1.0 - std::sin(67 * degree)) / (degree * degree), 0.01);
    for (int32_t cell : c.missing) {
        const int row = cell / 360;  // row j spans latitudes j - 90 to j - 89
        EXPECT_TRUE(row >= 90 + 67 || row < 90 - 67) << "latitude " << row - 90;
    }
}

// The README's table names the same modes with the same figures.
TEST(MapCoverage, ReadmeListsWhatTheTableSays) {
    std::ifstream in(std::string(VORNESK_SOURCE_DIR) + "/README.md");
    std::stringstream whole;
    whole << in.rdbuf();
    const std::string text = whole.str();
    const size_t start = text.find("## What a map shows of the sphere");
    ASSERT_NE(start, std::string::npos);
    std::istringstream section(text.substr(start, text.find("\n## ", start + 1) - start));
    std::map<int32_t, std::pair<int32_t, std::string>> listed;  // mode: area, kind
    for (std::string line; std::getline(section, line);) {
        // | 63 | umbrella | 10,313 | cut: the cap beyond its field of view |
        std::vector<std::string> cells;
        for (size_t at = 0; (at = line.find('|', at)) != std::string::npos && at + 1 < line.size(); ++at)
            cells.push_back(line.substr(at + 1, line.find('|', at + 1) - at - 1));
        if (cells.size() < 4 || cells[0].find_first_not_of(" 0123456789") != std::string::npos ||
            cells[0].find_first_of("0123456789") == std::string::npos)
            continue;
        std::string digits;
        for (char ch : cells[2])
            if (std::isdigit(static_cast<unsigned char>(ch))) digits += ch;
        const std::string kind = cells[3].substr(1, cells[3].find(':') - 1);
        listed[std::stoi(cells[0])] = {std::stoi(digits), kind};
    }
    EXPECT_EQ(listed.size(), std::size(kLeftOut));
    for (const LeftOut& row : kLeftOut) {
        SCOPED_TRACE("output mode " + std::to_string(row.mode));
        ASSERT_EQ(listed.count(row.mode), 1u) << "not in the README's table";
        EXPECT_EQ(listed[row.mode].first, row.area);
        EXPECT_EQ(listed[row.mode].second, row.kind == kCut ? "cut" : "squeezed");
    }
}

// The measure over every mode this build renders: a table mode within its
// figure, any other within kMostUnlisted. Too long for the test command
// (minutes); run by hand with --gtest_also_run_disabled_tests after a change
// to a mode's road. It prints a line a mode; VORNESK_COVERAGE_SIZE (WxH)
// measures at another size instead, VORNESK_COVERAGE_MODES (numbers and
// commas) only those modes, and VORNESK_COVERAGE_MAPS names a folder that
// receives each mode's cells left out as a 360 x 180 PGM.
TEST(MapCoverage, DISABLED_EveryModeLeavesOutWhatTheTableSays) {
    int64_t w = kWidth, h = kHeight;
    if (const char* size = std::getenv("VORNESK_COVERAGE_SIZE")) std::sscanf(size, "%ldx%ld", &w, &h);
    const bool measuring = w == kWidth && h == kHeight;
    std::vector<int32_t> modes;
    if (const char* list = std::getenv("VORNESK_COVERAGE_MODES")) {
        for (const char* p = list; *p;) {
            char* end;
            modes.push_back(int32_t(std::strtol(p, &end, 10)));
            p = *end ? end + 1 : end;
        }
    } else {
        for (int32_t m = 1; m <= 1050; ++m)
            if (IsValidOutputMode(m) && OutputModeIsRenderable(m)) modes.push_back(m);
    }
    for (int32_t mode : modes) {
        SCOPED_TRACE("output mode " + std::to_string(mode));
        RenderRig rig;
        const PixelCoverage c = PixelSphereCoverage(rig, mode, w, h);
        ASSERT_TRUE(c.prepared);
        std::printf("%4d %10.1f %s\n", mode, c.missingArea, VorneskOutputModeName(mode));
        std::fflush(stdout);
        const LeftOut* row = std::find_if(std::begin(kLeftOut), std::end(kLeftOut),
                                          [mode](const LeftOut& r) { return r.mode == mode; });
        if (measuring) {
            if (row != std::end(kLeftOut)) ExpectArea(*row, c);
            else EXPECT_LE(c.missingArea, kMostUnlisted);
        }
        // The cells left out, white on black, north up, longitude -180 at the left.
        if (const char* folder = std::getenv("VORNESK_COVERAGE_MAPS")) {
            std::vector<uint8_t> map(360 * 180, 0);
            for (int32_t cell : c.missing) map[size_t((179 - cell / 360) * 360 + cell % 360)] = 255;
            if (FILE* f = std::fopen((std::string(folder) + "/" + std::to_string(mode) + ".pgm").c_str(), "wb")) {
                std::fprintf(f, "P5\n360 180\n255\n");
                std::fwrite(map.data(), 1, map.size(), f);
                std::fclose(f);
            }
        }
    }
}

}  // namespace
