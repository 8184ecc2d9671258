// The LDRAW model through the command that users run: an OUTPUT ending in
// .ldr gets the brick globe's model, replacing a longer file whole; other
// output modes are refused in one line and leave nothing behind; the ball
// faces the way the twirl turns the globe.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "tests/render/direction_pictures.h"
#include "tests/render/ldraw_checker.h"
#include "tests/cli/spawn_host.h"
#include "cli/document.h"
#include "cli/image_files.h"

namespace {

HostResult Host(const TempDir& folder, std::vector<std::string> args) {
    args.insert(args.begin(), {VORNESK_HOST_PROGRAM, "--plugin", VORNESK_PLUGIN_MODULE, "--quiet"});
    return SpawnHost(folder.path, args, {"VORNESK_SUPPORT_DIR=" + folder.path});
}

int CountFiles(const TempDir& folder) {
    int n = 0;
    for (const char* name : {"model.ldr", "other.ldr"}) n += access((folder / name).c_str(), F_OK) == 0;
    return n;
}

TEST(BrickExportCommand, LdrOutputWritesTheModelOrRefusesInOneLine) {
    TempDir folder;
    const std::string input = std::string(VORNESK_SOURCE_DIR) + "/samples/earth-2048x1024.jpg";
    // A longer file in the way: replaced whole.
    {
        std::ofstream old(folder / "model.ldr");
        old << std::string(200000, 'x');
    }
    HostResult r = Host(folder, {input, "-o", folder / "model.ldr", "--output-mode", "45", "--size", "256x128",
                                 "--set", "0018=9", "--set", "0025=true"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string text = ReadAll(folder / "model.ldr");
    const LDRAWReading model = CheckLDRAW(text, 9, true);
    EXPECT_EQ(model.error, "");
    EXPECT_GT(model.parts, 0);
    EXPECT_LT(text.size(), 200000u);

    // Not a brick globe: one line, exit 1, no file.
    r = Host(folder, {input, "-o", folder / "other.ldr", "--output-mode", "46", "--size", "256x128"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("brick globe"), std::string::npos) << r.err;
    EXPECT_EQ(CountFiles(folder), 1);
    // Nothing left over: no temporary file beside the output.
    int entries = 0;
    for (const char* pattern : {".vornesk-"}) {
        const std::string ls = "ls -A '" + folder.path + "' | grep -c '" + pattern + "' > '" + folder.path + "/.n'";
        std::system(ls.c_str());
        entries = std::atoi(ReadAll(folder / ".n").c_str());
    }
    EXPECT_EQ(entries, 0);
}

// The colour mask (--brick-colors, key 0024) picks the palette the globe's
// bricks are matched against, bit k-1 allowing colour k: with white alone
// every brick is white (LDRAW 15); with none, the light grey that stands
// for no match (LDRAW 7); with blue and green, the Earth's oceans and lands
// in both and nothing else (LDRAW 1 and 2).
TEST(BrickExportCommand, TheColourMaskPicksTheBricksColours) {
    TempDir folder;
    const std::string input = std::string(VORNESK_SOURCE_DIR) + "/samples/earth-2048x1024.jpg";
    const struct {
        const char* mask;
        std::set<int> colours;
    } cases[] = {{"16", {15}}, {"0", {7}}, {"6", {1, 2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        const HostResult r = Host(folder, {input, "-o", folder / "model.ldr", "--output-mode", "45", "--size",
                                           "256x128", "--brick-layers", "8", "--brick-colors", c.mask});
        ASSERT_EQ(r.status, 0) << r.err;
        std::istringstream lines(ReadAll(folder / "model.ldr"));
        std::set<int> seen;
        std::string line;
        int parts = 0;
        while (std::getline(lines, line)) {
            int kind = 0, colour = 0;
            if (std::sscanf(line.c_str(), "%d %d", &kind, &colour) == 2 && kind == 1) {
                seen.insert(colour);
                ++parts;
            }
        }
        EXPECT_GT(parts, 50);
        EXPECT_EQ(seen, c.colours);
    }
}

// The model is a globe as the orthographic view shows it: seen from its
// front (+Z, LDRAW's -Y up and, the coordinates being right-handed, -X to
// the right) the point the latitude and longitude name lies at the middle,
// the ball turned as the twirl turns the globe (so at latitude 0 north is
// straight up), with the land north-east of that point up and to the right.
// The picture is split into four quarters around the point, in bricks'
// own colours, and white elsewhere.
TEST(BrickExportCommand, TheModelFacesTheTwirlsPointNorthUp) {
    TempDir folder;
    const struct {
        double latitude, longitude;
    } places[] = {{0, 0}, {0, 120}, {30, 20}, {-40, -130}};
    // Red (4), green (2), blue (1) and yellow (14) bricks: north-east,
    // north-west, south-east and south-west of the point.
    const uint8_t quarters[4][3] = {{242, 0, 42}, {0, 143, 81}, {52, 77, 153}, {251, 225, 11}};
    const int ldraw[4] = {4, 2, 1, 14};
    for (const auto& p : places) {
        SCOPED_TRACE(testing::Message() << "latitude " << p.latitude << " longitude " << p.longitude);
        HostDocument doc;
        std::string error;
        const int32_t w = 512, h = 256;
        ASSERT_TRUE(AllocateDocument(&doc, w, h, 3, false, 8, &error)) << error;
        double t[3];
        PlaceDirection(p.latitude, p.longitude, t);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                double d[3];
                PlaceDirection(90.0 - 180.0 * (y + 0.5) / h, 360.0 * (x + 0.5) / w - 180.0, d);
                const uint8_t white[3] = {255, 255, 255};
                const int q = QuarterAroundPlace(t, d, 0.5);
                const uint8_t* c = q < 0 ? white : quarters[q];
                for (int i = 0; i < 3; ++i) doc.samples[size_t(y * w + x) * 3 + size_t(i)] = c[i];
            }
        const std::string in = folder / "quarters.png";
        ASSERT_TRUE(WriteImageFile(in, ImageFormat::PNG, doc, &error)) << error;
        const HostResult r =
            Host(folder, {in, "-o", folder / "model.ldr", "--output-mode", "45", "--brick-layers", "24", "--latitude",
                          std::to_string(p.latitude), "--longitude", std::to_string(p.longitude)});
        ASSERT_EQ(r.status, 0) << r.err;
        struct Part {
            int colour;
            double x, y, z;
        };
        std::vector<Part> parts;
        std::istringstream lines(ReadAll(folder / "model.ldr"));
        std::string line;
        double c[3] = {0, 0, 0};
        while (std::getline(lines, line)) {
            int kind = 0, colour = 0, x = 0, y = 0, z = 0;
            if (std::sscanf(line.c_str(), "%d %d %d %d %d", &kind, &colour, &x, &y, &z) == 5 && kind == 1) {
                parts.push_back({colour, double(x), double(y), double(z)});
                c[0] += x, c[1] += y, c[2] += z;
            }
        }
        ASSERT_GT(parts.size(), 500u);
        for (double& v : c) v /= double(parts.size());
        // 24 layers of bricks: a ball 24 x 24 units across.
        const double radius = 12.0 * 24.0;
        int64_t front = 0, quartered = 0, wrong = 0;
        for (const Part& q : parts) {
            const double x = q.x - c[0], up = c[1] - q.y, z = q.z - c[2];
            if (z < 0.8 * radius) continue;
            ++front;
            if (q.colour == 15) continue;
            ++quartered;
            if (std::fabs(x) < 25.0 || std::fabs(up) < 25.0) continue;
            wrong += q.colour != ldraw[(up > 0 ? 0 : 2) + (x < 0 ? 0 : 1)];
        }
        EXPECT_GT(front, 50);
        EXPECT_GT(quartered, front * 95 / 100);
        EXPECT_LT(wrong, quartered / 50 + 1) << "of " << quartered;
    }
}

}  // namespace
