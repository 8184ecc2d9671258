// The memory estimate against what runs of the real plug-in take: each run's
// peak resident memory, measured live, is never above the estimate the
// command gives for it, and the estimate is at most half as much again and
// 32 MB. Memory is counted, not time, so the table holds on a loaded machine.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <zlib.h>

#include "tests/cli/spawn_host.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

constexpr double kMegabyte = 1024.0 * 1024;

std::string BigEndian(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

std::string PngChunk(const char* type, const std::string& data) {
    const std::string typed = std::string(type, 4) + data;
    return BigEndian(uint32_t(data.size())) + typed +
           BigEndian(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()))));
}

// A PNG of the given colour type (0 grey, 2 RGB, 4 grey and alpha, 6 RGB and
// alpha) and depth, its samples a pattern with some noise so that it
// deflates as a photograph does (at the given zlib level).
std::string PatternPng(uint32_t width, uint32_t height, int colourType, int depth, int level = 6) {
    const size_t planes = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1, bytes = size_t(depth / 8);
    std::string raw;
    raw.reserve((1 + width * planes * bytes) * height);
    uint32_t noise = 12345;
    for (uint32_t y = 0; y < height; ++y) {
        raw += '\0';
        for (uint32_t x = 0; x < width; ++x)
            for (size_t p = 0; p < planes; ++p) {
                noise = noise * 1103515245u + 12345u;
                const uint32_t v = (x * 97 + y * 31 + uint32_t(p) * 5000 + (noise >> 20)) & 0xffff;
                if (bytes == 2) raw += char(v >> 8);
                raw += char(v & 0xff);
            }
    }
    uLongf size = compressBound(uLong(raw.size()));
    std::string deflated(size, '\0');
    compress2(reinterpret_cast<Bytef*>(deflated.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
              uLong(raw.size()), level);
    deflated.resize(size);
    const std::string header = BigEndian(width) + BigEndian(height) + std::string{char(depth), char(colourType), 0, 0, 0};
    return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) + PngChunk("IDAT", deflated) +
           PngChunk("IEND", "");
}

// The amount in a refusal's words, in bytes: the run's own figure where it
// says one beside the picture's ("... at its own size (X with --size ...)").
double EstimateInRefusal(const std::string& err) {
    size_t at = err.find(" with ");
    at = err.find('(') != std::string::npos && at != std::string::npos ? err.rfind('(', at) + 1 : err.find("about ");
    if (at == std::string::npos) return -1;
    if (err.compare(at, 6, "about ") == 0) at += 6;
    double value = 0;
    char unit[8] = {};
    if (std::sscanf(err.c_str() + at, "%lf %7s", &value, unit) != 2) return -1;
    const std::string u = unit;
    const double scale = u.rfind("KB", 0) == 0   ? 1024.0
                         : u.rfind("MB", 0) == 0 ? kMegabyte
                         : u.rfind("GB", 0) == 0 ? 1024 * kMegabyte
                         : u.rfind("TB", 0) == 0 ? 1024 * 1024 * kMegabyte
                                                 : 1.0;
    return value * scale;
}

constexpr double kGigabyte = 1024 * kMegabyte;

class MemoryEstimate : public ::testing::Test {
protected:
    TempDir dir;
    std::string earth = std::string(VORNESK_SOURCE_DIR) + "/samples/earth-2048x1024.jpg";

    struct HostResult Run(std::vector<std::string> args) {
        std::vector<std::string> all = {VORNESK_HOST_PROGRAM, "--plugin", VORNESK_PLUGIN_MODULE, "--quiet"};
        for (std::string& a : args)
            all.push_back(a == "EARTH" ? earth : a.find('.') != std::string::npos && std::isalpha(static_cast<unsigned char>(a[0])) ? dir / a : a);
        return SpawnHost(dir.path, all, {"VORNESK_SUPPORT_DIR=" + dir.path});
    }

    // The estimate the command refuses the run for, in bytes (-1: none
    // said). A figure said in gigabytes is said to a tenth: asked again under
    // a limit that reads the same, the refusal says both to the megabyte.
    double Estimate(const std::vector<std::string>& args, std::string* said) {
        std::vector<std::string> refused = args;
        refused.insert(refused.end(), {"--max-memory", "1"});
        *said = Run(refused).err;
        const double rough = EstimateInRefusal(*said);
        if (rough < kGigabyte) return rough;
        refused.back() = std::to_string(int64_t((std::round(rough / kGigabyte * 10) / 10 - 0.049) * kGigabyte));
        const std::string again = Run(refused).err;
        const double fine = EstimateInRefusal(again);
        if (fine <= 0) return rough;
        *said = again;
        return fine;
    }
};

struct Measured {
    std::vector<std::string> args;  // EARTH: the sample; other files in the test's folder
    const char* kind;
};

TEST_F(MemoryEstimate, FollowsThePeakOfEachKindOfRun) {
    if (kSanitized) GTEST_SKIP() << "a sanitizer's shadow memory is not the program's";
    // Pictures of other sizes and depths, made by the command itself.
    std::ofstream(dir / "deep.png", std::ios::binary) << PatternPng(1024, 512, 2, 16);
    std::ofstream(dir / "tall.png", std::ios::binary) << PatternPng(1, 100000, 0, 8);
    std::ofstream(dir / "grey.png", std::ios::binary) << PatternPng(2048, 1024, 0, 8);
    std::ofstream(dir / "alpha.png", std::ios::binary) << PatternPng(2048, 1024, 6, 8);
    std::ofstream(dir / "greyalpha.png", std::ios::binary) << PatternPng(2048, 1024, 4, 8);
    for (const std::vector<std::string>& make :
         {std::vector<std::string>{"EARTH", "-o", "large.jpg", "--output-mode", "equirectangular", "--size", "4096x2048"},
          {"EARTH", "-o", "float.pfm", "--output-mode", "equirectangular"},
          {"float.pfm", "-o", "float.tif", "--output-mode", "equirectangular"},
          {"EARTH", "-o", "big.tif", "--output-mode", "equirectangular", "--size", "8192x4096"},
          // A cube map as six cells in a row, and as a cross of four by three.
          {"EARTH", "-o", "strip.jpg", "--output-mode", "equirectangular", "--size", "9216x1536"},
          {"EARTH", "-o", "cross.jpg", "--output-mode", "equirectangular", "--size", "4096x3072"}}) {
        const struct HostResult r = Run(make);
        ASSERT_EQ(r.status, 0) << make[2] << ": " << r.err;
    }
    const Measured runs[] = {
        {{"EARTH", "-o", "out.png", "--size", "1024x512"}, "a smaller result, PNG"},
        {{"EARTH", "-o", "out.png", "--size", "4096x2048"}, "a larger result, PNG"},
        {{"EARTH", "-o", "out.jpg"}, "the picture's own size"},
        {{"large.jpg", "-o", "out.jpg", "--size", "1024x512", "--output-mode", "14"}, "rows decoded on demand"},
        {{"deep.png", "-o", "out.tif", "--size", "2048x1024"}, "16-bit"},
        {{"float.pfm", "-o", "out.pfm"}, "float, own size"},
        {{"float.tif", "-o", "out.tif", "--size", "3000x1500"}, "float, larger"},
        {{"EARTH", "-o", "cube.psd", "--cube-faces", "2048"}, "cube faces"},
        {{"EARTH", "-o", "out.psd", "--size", "3000x1500"}, "a PSD export"},
        {{"EARTH", "-o", "out.obj", "--output-mode", "6", "--export-pixels", "3000"}, "an OBJ export"},
        {{"tall.png", "-o", "out.png"}, "a picture one pixel wide"},
        // A large picture drawn as a map whose rows are latitudes is read in
        // bands, and a TIFF or JPEG result written as the bands are done; a
        // PNG result is still held whole.
        {{"big.tif", "-o", "out.tif", "--output-mode", "mollweide"}, "read in bands, own size"},
        {{"big.tif", "-o", "out.tif", "--output-mode", "mollweide", "--size", "4096x2048"}, "read in bands, smaller"},
        {{"big.tif", "-o", "out.jpg", "--output-mode", "mollweide", "--size", "1024x512"}, "read in bands, small"},
        {{"big.tif", "-o", "out.png", "--output-mode", "mollweide"}, "read in bands, PNG"},
        // Each worker holds its tile's replies and colours: the estimate
        // follows the threads the run takes, on one and on eight.
        {{"EARTH", "-o", "out.jpg", "--threads", "1"}, "the picture's own size, one thread"},
        {{"EARTH", "-o", "out.jpg", "--threads", "8"}, "the picture's own size, eight threads"},
        {{"EARTH", "-o", "cube.psd", "--cube-faces", "2048", "--threads", "8"}, "cube faces, eight threads"},
        {{"big.tif", "-o", "out.tif", "--output-mode", "mollweide", "--threads", "8"},
         "read in bands, own size, eight threads"},
        {{"big.tif", "-o", "out.jpg", "--output-mode", "mollweide", "--size", "1024x512", "--threads", "8"},
         "read in bands, small, eight threads"},
        // A map whose rows are latitudes is a result of its own at the
        // picture's size: the host holds it apart from the picture, and the
        // plug-in draws it in a layer of its own unless its rows go straight
        // to the host (8 bits, three planes or more).
        {{"deep.png", "-o", "out.png", "--output-mode", "mollweide"}, "16-bit, a map at its own size"},
        {{"float.pfm", "-o", "out.pfm", "--output-mode", "robinson"}, "float, a map at its own size"},
        {{"deep.png", "-o", "out.tif", "--size", "3000x1500"}, "16-bit, larger, written by rows"},
        {{"grey.png", "-o", "out.png", "--output-mode", "mollweide"}, "grey, a map at its own size"},
        {{"alpha.png", "-o", "out.tif", "--output-mode", "mollweide"}, "colour and alpha, a map at its own size"},
        {{"greyalpha.png", "-o", "out.png"}, "grey and alpha, own size"},
        {{"greyalpha.png", "-o", "out.jpg", "--output-mode", "mollweide"}, "grey and alpha, a map at its own size"},
        // A JPEG read in bands at its own size and written by rows.
        {{"large.jpg", "-o", "out.jpg", "--output-mode", "mollweide"}, "read in bands at its own size, JPEG"},
        // The faces of a cube layout are cut into pyramids of their own.
        {{"strip.jpg", "-o", "out.jpg", "--input-mode", "33"}, "a cube strip of six cells"},
        {{"cross.jpg", "-o", "out.png", "--input-mode", "27"}, "a cube cross"},
    };
    std::vector<Measured> all(std::begin(runs), std::end(runs));
    // A PSD of the result at the picture's own size, from deep and
    // transparent pictures as large as big.tif: RGBA PNG, 16-bit TIFF with
    // and without alpha, float TIFF, and float with alpha where ImageMagick
    // can make one.
    std::ofstream(dir / "rgba8k.png", std::ios::binary) << PatternPng(8192, 4096, 6, 8, 1);
    std::ofstream(dir / "deep8k.png", std::ios::binary) << PatternPng(8192, 4096, 2, 16, 1);
    std::ofstream(dir / "rgba16-8k.png", std::ios::binary) << PatternPng(8192, 4096, 6, 16, 1);
    for (const std::vector<std::string>& make :
         {std::vector<std::string>{"deep8k.png", "-o", "deep8k.tif", "--output-mode", "equirectangular"},
          {"rgba16-8k.png", "-o", "rgba16-8k.tif", "--output-mode", "equirectangular"},
          {"float.pfm", "-o", "float8k.tif", "--output-mode", "equirectangular", "--size", "8192x4096"}}) {
        const struct HostResult r = Run(make);
        ASSERT_EQ(r.status, 0) << make[2] << ": " << r.err;
    }
    all.push_back({{"rgba8k.png", "-o", "out.psd", "--output-mode", "mollweide"}, "RGBA PNG, a PSD at its own size"});
    all.push_back({{"deep8k.tif", "-o", "out.psd", "--output-mode", "mollweide"}, "16-bit, a PSD at its own size"});
    all.push_back({{"rgba16-8k.tif", "-o", "out.psd", "--output-mode", "mollweide"},
                   "16-bit RGBA, a PSD at its own size"});
    all.push_back({{"float8k.tif", "-o", "out.psd", "--output-mode", "mollweide"}, "float, a PSD at its own size"});
    if (std::system(("convert '" + (dir / "float8k.tif") +
                     "' -alpha set -define quantum:format=floating-point -depth 32 -compress zip '" +
                     (dir / "rgbafloat8k.tif") + "' 2>/dev/null")
                        .c_str()) == 0)
        all.push_back({{"rgbafloat8k.tif", "-o", "out.psd", "--output-mode", "mollweide"},
                       "float RGBA, a PSD at its own size"});
    for (const Measured& m : all) {
        std::string said;
        const double estimated = Estimate(m.args, &said);
        ASSERT_GT(estimated, 0) << m.kind << ": " << said;
        const struct HostResult r = Run(m.args);
        ASSERT_EQ(r.status, 0) << m.kind << ": " << r.err;
        ASSERT_GT(r.peakKilobytes, 0) << m.kind;
        const double peak = r.peakKilobytes * 1024.0;
        // The figure is said to the megabyte.
        EXPECT_GE(estimated + 0.5 * kMegabyte, peak) << m.kind << ": estimated " << estimated / kMegabyte << " MB, took "
                                                     << peak / kMegabyte << " MB";
        EXPECT_LE(estimated, 1.5 * peak + 32.5 * kMegabyte)
            << m.kind << ": estimated " << estimated / kMegabyte << " MB, took " << peak / kMegabyte << " MB";
    }
}

// A refusal names what makes the run too large, with true figures; a
// picture the plug-in cannot hold, or a result its file cannot hold, is
// refused before any work, in words.
TEST_F(MemoryEstimate, RefusalsSayWhatTakesTheMemory) {
    // 1 x 30,000,000 and 30,000,000 x 1 grey floats: sparse files of 120 MB.
    for (const auto& [name, size] : {std::pair<const char*, const char*>{"tall.pfm", "1 30000000"},
                                     std::pair<const char*, const char*>{"wide.pfm", "30000000 1"}}) {
        const std::string header = std::string("Pf\n") + size + "\n-1.0\n";
        const int fd = open((dir / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, header.data(), header.size()), ssize_t(header.size()));
        ASSERT_EQ(ftruncate(fd, off_t(header.size()) + off_t(4) * 30000000), 0);
        close(fd);
    }
    std::ofstream(dir / "deep.png", std::ios::binary) << PatternPng(64, 32, 2, 16);
    struct Refusal {
        std::vector<std::string> args;
        int status;
        std::vector<const char*> said;
    };
    const Refusal cases[] = {
        // The picture alone does not fit: its figure, and the larger one --size asks.
        {{"EARTH", "-o", "out.png", "--size", "40000x40000", "--max-memory", "1K"},
         3,
         {"its 2048 x 1024 picture would need about ", " MB at its own size (",
          " GB with --size 40000x40000), more than the 1 KB --max-memory allows\n"}},
        {{"EARTH", "-o", "out.png", "--size", "40000x40000", "--max-memory", "1.5K"}, 3, {"the 1.5 KB --max-memory"}},
        // The picture fits; the setting does not.
        {{"EARTH", "-o", "out.png", "--size", "40000x40000", "--max-memory", "2G"},
         2,
         {"vornesk: --size 40000x40000 of the 2048 x 1024 picture would need about "}},
        {{"EARTH", "-o", "out.obj", "--output-mode", "6", "--export-pixels", "30000", "--max-memory", "2G"},
         2,
         {"vornesk: a texture of 30000 x 30000 pixels (export-pixels) would need about "}},
        // Too tall for the plug-in's tiles, whatever the machine: said so, as an input too large.
        {{"tall.pfm", "-o", "out.pfm"}, 3, {"its 1 x 30000000 picture would need about ", "tiles 512 pixels wide"}},
        {{"tall.pfm", "-o", "out.pfm", "--max-memory", "16G"}, 3, {"tiles 512 pixels wide"}},
        // What the result's file cannot hold, from the sizes alone: as bad
        // settings, before the memory is even asked about.
        {{"wide.pfm", "-o", "out.psd"},
         2,
         {"vornesk: the 30000000 x 1 result is too large for a PSD file: at most 30,000 pixels a side\n"}},
        {{"wide.pfm", "-o", "out.jpg", "--max-memory", "1"},
         2,
         {"vornesk: the 30000000 x 1 result is too large for a JPEG file: at most 65,500 pixels a side\n"}},
        {{"EARTH", "-o", "out.jpg", "--size", "70000x100"},
         2,
         {"vornesk: the 70000 x 100 result is too large for a JPEG file: at most 65,500 pixels a side\n"}},
        {{"EARTH", "-o", "out.psd", "--size", "30001x100"}, 2, {"too large for a PSD file: at most 30,000 pixels a side"}},
        // Four 16-bit channels of 30000 x 30000 are more than a PSD's 32-bit lengths.
        {{"deep.png", "-o", "out.psd", "--size", "30000x30000"},
         2,
         {"vornesk: the 30000 x 30000 result is too large for a PSD file: at most 4 GB of pixels in a layer\n"}},
    };
    for (const Refusal& c : cases) {
        const struct HostResult r = Run(c.args);
        std::string what;
        for (const std::string& a : c.args) what += a + " ";
        EXPECT_EQ(r.status, c.status) << what << r.err;
        for (const char* words : c.said) EXPECT_NE(r.err.find(words), std::string::npos) << what << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << what << r.err;
        for (const std::string& f : dir.Files())
            EXPECT_TRUE(f == "tall.pfm" || f == "wide.pfm" || f == "deep.png") << what << f;
        // Refused from the header: nothing was read or rendered.
        if (!kSanitized) EXPECT_LT(r.peakKilobytes, 64 * 1024) << what;
    }
}

}  // namespace
