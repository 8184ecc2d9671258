// A large equirectangular picture drawn as a world map at a size of its own
// is read as the render goes down the result, a band of the picture's rows
// at a time (render/band_render.h). Its result is the one the whole reading
// gives, byte for byte: for every map whose rows are latitudes, turned about
// the axis or not, and for a map turned off its axis, whose rows are not
// latitudes and which is read whole after all. The whole reading is what a
// run with everything selected gets: the host then blends the result by the
// selection, which the bands do not do. At the picture's own size, a result
// asked for as a picture of its own is the filtered picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cli/document.h"
#include "cli/picture_resize.h"
#include "cli/host_session.h"
#include "cli/options.h"
#include "tests/shell/plugin_fixture.h"

namespace {

// The smallest picture read in bands: 32 MiB in the pyramid's level 0.
constexpr int32_t kWidth = 4096, kHeight = 2048;
constexpr int32_t kResultWidth = 1024, kResultHeight = 512;

// A picture with detail at every scale, so that every level of its pyramid
// and every row of them matters: smooth bands of colour under a hashed grain.
const HostDocument& Picture() {
    static const HostDocument doc = [] {
        HostDocument d;
        std::string error;
        EXPECT_TRUE(AllocateDocument(&d, kWidth, kHeight, 3, false, 8, &error)) << error;
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x) {
                const uint32_t h = (uint32_t(x) * 2654435761u) ^ (uint32_t(y) * 2246822519u);
                uint8_t* p = &d.samples[(size_t(y) * kWidth + size_t(x)) * 3];
                p[0] = uint8_t((x * 255 / kWidth + (h >> 27)) & 255);
                p[1] = uint8_t((y * 255 / kHeight + ((h >> 19) & 31)) & 255);
                p[2] = uint8_t(((x / 64 + y / 64) % 2) * 128 + ((h >> 9) & 63));
            }
        return d;
    }();
    return doc;
}

struct Case {
    const char* mode;
    std::vector<const char*> extra;
    bool inBands = true;  // false: its rows are not latitudes
};

std::string Name(const Case& c) {
    std::string name = c.mode;
    for (const char* e : c.extra) name += std::string(" ") + e;
    return name;
}

HostRunSettings Settings(const Case& c) {
    std::vector<const char*> argv = {"vornesk", "--input-mode", "equirectangular", "--output-mode", c.mode};
    argv.insert(argv.end(), c.extra.begin(), c.extra.end());
    argv.insert(argv.end(), {"in.tif", "-o", "out.tif"});
    HostOptions options;
    std::string error;
    EXPECT_TRUE(ParseHostOptions(int(argv.size()), argv.data(), &options, &error)) << error;
    HostRunSettings run;
    run.haveSettings = true;
    run.settings = options.settings;
    run.resultWidth = kResultWidth;
    run.resultHeight = kResultHeight;
    return run;
}

// How a run asks for its result.
enum class Ask { Banded, Whole, OwnSize, Filtered };

// The result of one run: the result of another size read in bands, or
// whole (with everything selected); at the picture's size as a result of
// its own, or the picture filtered.
HostDocument Render(const Case& c, Ask ask, HostRunReport* report) {
    PluginMainProc entry = LoadPlugin();
    EXPECT_NE(entry, nullptr) << dlerror();
    HostDocument doc = Picture();
    HostRunSettings run = Settings(c);
    const bool whole = ask == Ask::Whole;
    if (ask == Ask::OwnSize || ask == Ask::Filtered) {
        run.resultWidth = ask == Ask::OwnSize ? kWidth : 0;
        run.resultHeight = ask == Ask::OwnSize ? kHeight : 0;
        run.resultOfItsOwn = ask == Ask::OwnSize;
    }
    HostDocument under;
    if (whole) {
        doc.mask.assign(size_t(kWidth) * kHeight, 255);
        under = doc;
        std::string error;
        EXPECT_TRUE(ResizeDocument(&under, kResultWidth, kResultHeight, &error)) << error;
        run.resultUnder = &under;
    }
    EXPECT_TRUE(entry && RunFilter(entry, &doc, run, report)) << Name(c) << ": " << report->pluginMessage << " "
                                                               << report->hostMessage;
    return doc;
}

// Renders the case as asked and as the reference asks, and expects the
// same bytes. In bands, the host hands over the picture's rows for each
// band of the result's (128 rows), the result's rows with them, 8 MiB of
// the picture's rows (512 rows here) at a time at the most, and once more
// when the picture is read whole before the last band.
void ExpectTheSameResult(const Case& c, Ask ask, Ask reference, int32_t width, int32_t height) {
    SupportFolder support;
    HostRunReport asked, referred;
    const HostDocument a = Render(c, ask, &asked);
    const HostDocument b = Render(c, reference, &referred);
    ASSERT_EQ(a.width, width);
    ASSERT_EQ(b.width, width);
    ASSERT_EQ(a.samples.size(), b.samples.size());
    size_t differ = 0;
    for (size_t i = 0; i < a.samples.size(); ++i) differ += a.samples[i] != b.samples[i];
    EXPECT_EQ(differ, 0u) << Name(c);
    const int64_t bands = height / 128;
    if (c.inBands) {
        EXPECT_GE(asked.pixelRequests, bands) << Name(c);
        EXPECT_LE(asked.pixelRequests, 2 * bands + 1 + kHeight / 512) << Name(c);
    } else {
        // Read whole, 8 MiB at a time, and once more.
        EXPECT_LE(asked.pixelRequests, kHeight / 512 + 1) << Name(c);
    }
}

class BandedReading : public testing::TestWithParam<Case> {};

TEST_P(BandedReading, GivesTheWholeReadingsResult) {
    ExpectTheSameResult(GetParam(), Ask::Banded, Ask::Whole, kResultWidth, kResultHeight);
}

// At the picture's own size, the result asked for as a picture of its own
// (read in bands where the rows are latitudes) is the filtered picture, byte
// for byte: the pixels the map leaves out lie over the picture alike.
class OwnSizeBandedReading : public testing::TestWithParam<Case> {};

TEST_P(OwnSizeBandedReading, GivesTheFilteredPicture) {
    ExpectTheSameResult(GetParam(), Ask::OwnSize, Ask::Filtered, kWidth, kHeight);
}

std::string TestName(const testing::TestParamInfo<Case>& info) {
    std::string name = Name(info.param);
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Maps, OwnSizeBandedReading,
                         testing::Values(Case{"Mollweide", {}}, Case{"Mollweide", {"--longitude", "40"}},
                                         Case{"Mollweide", {"--latitude", "30"}, false},
                                         Case{"Mollweide", {"--glue-mode", "difference"}}, Case{"Mercator", {}},
                                         Case{"equirectangular", {}}),
                         TestName);

INSTANTIATE_TEST_SUITE_P(
    Maps, BandedReading,
    testing::Values(Case{"Mollweide", {}}, Case{"Mollweide", {"--longitude", "40"}},
                    Case{"Mollweide", {"--latitude", "30"}, false}, Case{"sinusoidal", {}}, Case{"cylindrical", {}},
                    Case{"Mercator", {}}, Case{"Robinson", {}}, Case{"natural earth", {}}, Case{"Eckert IV", {}},
                    Case{"equirectangular", {}}),
    TestName);

}  // namespace
