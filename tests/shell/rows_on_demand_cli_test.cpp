// A rendered picture of another size has its rows decoded as the plug-in
// reads them: the map it makes is the one made from the same samples read
// whole (a tiled TIFF, which is always read whole), and a file damaged
// part-way ends the run as a whole read of it does, in the same words.
#include <gtest/gtest.h>

#include <cstdio>

#include <jpeglib.h>
#include <tiffio.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/spawn_host.h"
#include "cli/document.h"
#include "cli/image_files.h"

namespace {

HostResult Host(const TempDir& folder, std::vector<std::string> args) {
    args.insert(args.begin(), {VORNESK_HOST_PROGRAM, "--plugin", VORNESK_PLUGIN_MODULE, "--quiet"});
    return SpawnHost(folder.path, args, {"VORNESK_SUPPORT_DIR=" + folder.path, "VORNESK_PHASE_TIMES=1"});
}

// The picture rendered to a Mollweide map of 128 x 64 (--size: its rows
// are decoded on demand where the file allows), or at its own size.
HostResult Map(const TempDir& folder, const std::string& input, const std::string& output, bool sized) {
    std::vector<std::string> args = {input, "-o", output, "--input-mode", "equirectangular", "--output-mode",
                                     "Mollweide"};
    if (sized) args.insert(args.end(), {"--size", "128x64"});
    return Host(folder, args);
}

// The lines the host itself says, without the phase times.
std::string HostLines(const std::string& err) {
    std::string lines, line;
    std::istringstream in(err);
    while (std::getline(in, line))
        if (line.rfind("phase ", 0) != 0) lines += line + "\n";
    return lines;
}

bool DecodedOnDemand(const HostResult& run) { return run.err.find("phase open ") != std::string::npos; }

// A picture of w x h whose samples differ from row to row and plane to plane.
HostDocument Pattern(int32_t w, int32_t h, int16_t colour, bool alpha, int32_t depth) {
    HostDocument doc;
    std::string error;
    EXPECT_TRUE(AllocateDocument(&doc, w, h, colour, alpha, depth, &error)) << error;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int p = 0; p < doc.Planes(); ++p) {
                const double v = p == colour ? 0.5 + 0.5 * ((x + y) % 7) / 6.0
                                             : ((x * 5 + y * 3 + p * 40) % 256) / 255.0;
                SetUnitSample(&doc, (size_t(y) * w + x) * doc.Planes() + p, v);
            }
    return doc;
}

// The document's samples as a tiled TIFF, which the host reads whole.
bool WriteTiledTiff(const std::string& path, const HostDocument& doc) {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif) return false;
    const int planes = doc.Planes(), bytes = doc.BytesPerSample();
    // Every tag the layout needs, each a value libtiff reads as an int.
    const uint32_t tags[][2] = {
        {TIFFTAG_IMAGEWIDTH, uint32_t(doc.width)},
        {TIFFTAG_IMAGELENGTH, uint32_t(doc.height)},
        {TIFFTAG_SAMPLESPERPIXEL, uint32_t(planes)},
        {TIFFTAG_BITSPERSAMPLE, uint32_t(doc.depth)},
        {TIFFTAG_SAMPLEFORMAT, uint32_t(doc.depth == 32 ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT)},
        {TIFFTAG_PHOTOMETRIC, uint32_t(doc.colourPlanes == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK)},
        {TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG},
        {TIFFTAG_TILEWIDTH, 16},
        {TIFFTAG_TILELENGTH, 16},
    };
    for (const auto& [tag, value] : tags) TIFFSetField(tif, tag, value);
    if (doc.hasAlpha) {
        const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(1), extra);
    }
    std::vector<uint8_t> tile(size_t(16) * 16 * planes * bytes);
    bool ok = true;
    for (int32_t y0 = 0; y0 < doc.height; y0 += 16)
        for (int32_t x0 = 0; x0 < doc.width; x0 += 16) {
            std::fill(tile.begin(), tile.end(), 0);
            for (int32_t y = y0; y < std::min(y0 + 16, doc.height); ++y)
                for (int32_t x = x0; x < std::min(x0 + 16, doc.width); ++x)
                    for (int p = 0; p < planes; ++p) {
                        uint8_t* to = &tile[((size_t(y - y0) * 16 + (x - x0)) * planes + p) * bytes];
                        const uint8_t* from = &doc.samples[((size_t(y) * doc.width + x) * planes + p) * bytes];
                        std::memcpy(to, from, size_t(bytes));
                        if (bytes == 2) {
                            uint16_t v;
                            std::memcpy(&v, to, 2);
                            v = File16FromDocument(v);
                            std::memcpy(to, &v, 2);
                        }
                    }
            ok = ok && TIFFWriteTile(tif, tile.data(), uint32_t(x0), uint32_t(y0), 0, 0) >= 0;
        }
    TIFFClose(tif);
    return ok;
}

// A picture of w x h as a progressive JPEG, whose scans libjpeg reads
// whole before its first row comes out.
bool WriteProgressiveJpeg(const std::string& path, int32_t w, int32_t h) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::vector<JSAMPLE> row(static_cast<size_t>(w) * 3);
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = JDIMENSION(w);
    cinfo.image_height = JDIMENSION(h);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    for (int32_t y = 0; y < h; ++y) {
        for (size_t i = 0; i < row.size(); ++i) row[i] = JSAMPLE((i * 3 + size_t(y) * 5) & 255);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(f) == 0;
}

struct Kind {
    const char* name;   // the file's name, whose extension picks its format
    int16_t colour;
    bool alpha;
    int32_t depth;
};

// The table: the formats and layouts whose rows are decoded on demand.
const Kind kKinds[] = {
    {"rgb8.tif", 3, false, 8}, {"rgba16.tif", 3, true, 16},      {"greyalpha32.tif", 1, true, 32},
    {"rgb.jpg", 3, false, 8},  {"progressive.jpg", 3, false, 8},
};

TEST(RowsOnDemandCli, MapsAreTheOnesOfTheSamePictureReadWhole) {
    TempDir folder;
    std::string error;
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        const std::string input = folder / kind.name, twin = folder / (std::string(kind.name) + ".tiled.tif");
        if (std::string(kind.name) == "progressive.jpg")
            ASSERT_TRUE(WriteProgressiveJpeg(input, 512, 256));
        else
            ASSERT_TRUE(WriteImageFile(input, ImageFormatFromName(input),
                                       Pattern(512, 256, kind.colour, kind.alpha, kind.depth), &error))
                << error;
        HostDocument read;
        ASSERT_TRUE(ReadImageFile(input, &read, &error)) << error;
        ASSERT_TRUE(WriteTiledTiff(twin, read));
        const std::string output = input + ".map.tif", whole = twin + ".map.tif";
        const HostResult onDemand = Map(folder, input, output, true), twinRun = Map(folder, twin, whole, true);
        ASSERT_EQ(onDemand.status, 0) << onDemand.err;
        ASSERT_EQ(twinRun.status, 0) << twinRun.err;
        EXPECT_TRUE(DecodedOnDemand(onDemand));
        EXPECT_FALSE(DecodedOnDemand(twinRun));
        const std::string a = ReadAll(output), b = ReadAll(whole);
        EXPECT_FALSE(a.empty());
        EXPECT_TRUE(a == b) << "the maps differ";
    }
}

// Files whose damage lies past their first rows, so a run decoding on
// demand meets it during the render: the run ends as a whole read of the
// file does (before the render), with exit 3 and the same line.
// A TIFF whose last deflated strip is garbage and a JPEG cut in its scan.
std::string Damaged(const TempDir& folder, const std::string& name) {
    std::string error;
    const std::string path = folder / name;
    EXPECT_TRUE(WriteImageFile(path, ImageFormatFromName(path), Pattern(512, 256, 3, false, 8), &error)) << error;
    std::string bytes = ReadAll(path);
    if (name.ends_with(".tif")) {
        TIFF* tif = TIFFOpen(path.c_str(), "r");
        EXPECT_NE(tif, nullptr);
        if (!tif) return path;
        const uint32_t last = TIFFNumberOfStrips(tif) - 1;
        const uint64_t at = TIFFGetStrileOffset(tif, last), count = TIFFGetStrileByteCount(tif, last);
        TIFFClose(tif);
        EXPECT_GT(last, 0u);
        for (uint64_t i = at + 2; i < at + count; ++i) bytes[i] = char(0xFF);
    } else {
        bytes.resize(bytes.size() * 3 / 4);
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
}

TEST(RowsOnDemandCli, FilesDamagedPartWayEndTheRunAsAWholeReadDoes) {
    TempDir folder;
    for (const char* name : {"cut.tif", "cut.jpg"}) {
        SCOPED_TRACE(name);
        const std::string input = Damaged(folder, name);
        const HostResult onDemand = Map(folder, input, folder / "a.tif", true);
        const HostResult whole = Map(folder, input, folder / "b.tif", false);
        EXPECT_TRUE(DecodedOnDemand(onDemand)) << "the damage is past the header";
        EXPECT_EQ(whole.status, 3) << whole.err;
        EXPECT_EQ(onDemand.status, 3) << onDemand.err;
        EXPECT_NE(HostLines(whole.err).find("cannot read"), std::string::npos) << whole.err;
        EXPECT_EQ(HostLines(onDemand.err), HostLines(whole.err));
        EXPECT_FALSE(folder.HasTemporaryFile());
        EXPECT_EQ(access((folder / "a.tif").c_str(), F_OK), -1) << "no map of a damaged picture";
    }
}

}  // namespace
