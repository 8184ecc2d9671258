/*
 * Encodes synthetic pictures through the JPEG writer's three entry points (Encode,
 * CompressJPEGRows and WriteJPEGRowsToFile) and checks the result. Checks read the stream back
 * through djpeg, identify or exiftool when they are installed, or walk its markers directly. Each
 * test builds an RGBPicture and feeds it row by row through PictureRows or a counting wrapper. It
 * then compares sizes, pixels, quantisation tables, sampling, metadata markers, output buffers and
 * failure codes. The stop test shares three global counters with its callbacks and resets them
 * before every encode. Tests that need a missing tool end early with GTEST_SKIP.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "files/exif.h"
#include "files/iptc.h"
#include "files/jpeg_codec.h"
#include "jpeg_test_support.h"

using namespace jpegtest;

namespace {

// Skips the current test, naming the tool, when ToolAvailable says it is missing. The name must be
// a string literal, because it is pasted beside another literal to form the message.
#define REQUIRE_TOOL(name)                                                              \
    if (!ToolAvailable(name)) GTEST_SKIP() << name " is not installed (tools/install-deps.sh)"

// What djpeg's doubly verbose trace reveals about a stream: its quantisation tables and each
// component's sampling factors.
struct DjpegReport {
    std::vector<std::vector<int>> tables;   // tables in the order defined
    std::vector<std::pair<int, int>> sampling;  // per component, h and v
};

// Runs djpeg with stderr merged into the captured text and the decoded image sent to /dev/null, so
// only the trace is parsed. Each "Define Quantization Table" line starts a table, and the lines
// after it are read as whitespace-separated integers.
DjpegReport ReadWithDjpegVerbose(const std::string& path) {
    DjpegReport report;
    const std::string text = RunTool("djpeg -verbose -verbose -pnm '" + path + "' 2>&1 >/dev/null");
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find("Define Quantization Table") != std::string::npos) {
            std::vector<int> values;
            // Up to eight printed rows make one 8 x 8 table of 64 values; a trace that ends early
            // leaves the table shorter.
            for (int row = 0; row < 8 && std::getline(in, line); ++row) {
                std::istringstream r(line);
                int v;
                while (r >> v) values.push_back(v);
            }
            report.tables.push_back(values);
        }
        // Every line is tried against the component pattern, including the last table row read
        // above. A line such as "Component 0: 2hx2v" appends (2, 2).
        int c, h, v;
        if (std::sscanf(line.c_str(), " Component %d: %dhx%dv", &c, &h, &v) == 3)
            report.sampling.emplace_back(h, v);
    }
    return report;
}

// Copies one 64-entry row of an encoder table array into a vector, so it can be compared with a
// parsed table.
std::vector<int> Row(const unsigned int (&table)[64]) { return std::vector<int>(table, table + 64); }

// A stream's pixels as djpeg decodes them.
bool DecodeWithDjpeg(const std::string& path, RGBPicture* out) {
    return ParsePPM(RunTool("djpeg -pnm '" + path + "' 2>/dev/null"), out);
}

// Every case must encode with kJPEGOK; identify and djpeg must agree on the size; and both the
// picture's own area and the padded area must decode close to the source.
TEST(JPEGEncoder, ToolsReadBackSizeAndColours) {
    REQUIRE_TOOL("djpeg");
    REQUIRE_TOOL("identify");
    TempDir dir;
    struct Case {
        long width, height, quality;
    };
    // The cases include pictures smaller than 16 in one or both directions, a 1 x 1 picture and
    // quality 0.
    for (const Case c : {Case{128, 128, 90}, Case{37, 21, 90}, Case{10, 10, 90}, Case{1, 1, 60},
                         Case{200, 3, 40}, Case{64, 64, 100}, Case{50, 30, 0}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " q " +
                     std::to_string(c.quality));
        const RGBPicture picture = MakeTestPicture(c.width, c.height);
        int result = -1;
        const std::vector<uint8_t> stream = Encode(picture, c.quality, JPEGMetadata{}, &result);
        ASSERT_EQ(result, kJPEGOK);
        const std::string path = dir.File("picture.jpg");
        ASSERT_TRUE(WriteFile(path, stream));

        // The encoder raises each side below 16 to 16: 37 x 21 stays 37 x 21, 10 x 10 becomes 16 x
        // 16, and 200 x 3 becomes 200 x 16.
        const long w = c.width < 16 ? 16 : c.width, h = c.height < 16 ? 16 : c.height;
        EXPECT_EQ(RunTool("identify -format '%w %h' '" + path + "'"),
                  std::to_string(w) + " " + std::to_string(h));
        RGBPicture decoded;
        ASSERT_TRUE(DecodeWithDjpeg(path, &decoded));
        ASSERT_EQ(decoded.width, w);
        ASSERT_EQ(decoded.height, h);
        // Only the source's width x height is compared here; the padding is checked separately
        // below.
        const Difference d = Compare(picture, decoded, c.width, c.height);
        // Smooth pictures come back within a few levels on average even at
        // the lowest quality; no pixel strays far.
        EXPECT_LT(d.mean, c.quality >= 50 ? 2.0 : 4.0);
        EXPECT_LT(d.largest, 48);
        // The padding repeats the edge, as the row source supplies it.
        const Difference edge = Compare(
            [&] {
                RGBPicture padded;
                padded.width = w;
                padded.height = h;
                padded.rgb.resize(size_t(w * h) * 3);
                // The const_cast is needed because PictureRows takes its picture as an untyped
                // context pointer.
                for (long y = 0; y < h; ++y) PictureRows(const_cast<RGBPicture*>(&picture), y, w,
                                                         &padded.rgb[size_t(y * w) * 3]);
                return padded;
            }(),
            decoded, w, h);
        EXPECT_LT(edge.mean, c.quality >= 50 ? 2.0 : 4.0);
    }
}

// Quality picks one row of each table array and the luma sampling. Below 50 luma is 2hx2v, so
// chroma has half the resolution; from 50 up all components are 1hx1v. The cases fit quality / 10
// clamped to 0..9: -20 and 9 give row 0, 49 gives 4, 75 gives 7, and 1000 gives 9.
TEST(JPEGEncoder, QuantisationTablesAndSamplingFollowTheQuality) {
    REQUIRE_TOOL("djpeg");
    TempDir dir;
    const RGBPicture picture = MakeTestPicture(24, 24);
    struct Case {
        long quality;
        int row;
        int lumaSampling;
    };
    for (const Case c : {Case{-20, 0, 2}, Case{0, 0, 2}, Case{9, 0, 2}, Case{10, 1, 2},
                         Case{49, 4, 2}, Case{50, 5, 1}, Case{75, 7, 1}, Case{99, 9, 1},
                         Case{100, 9, 1}, Case{1000, 9, 1}}) {
        SCOPED_TRACE("quality " + std::to_string(c.quality));
        const std::string path = dir.File("q.jpg");
        ASSERT_TRUE(WriteFile(path, Encode(picture, c.quality)));
        const DjpegReport report = ReadWithDjpegVerbose(path);
        // Exactly two tables: luminance first, then one chrominance table that both chroma
        // components use.
        ASSERT_EQ(report.tables.size(), 2u);
        EXPECT_EQ(report.tables[0], Row(kVorneskLuminanceQuant[c.row]));
        EXPECT_EQ(report.tables[1], Row(kVorneskChrominanceQuant[c.row]));
        // Three components, with both chroma components always at 1hx1v.
        ASSERT_EQ(report.sampling.size(), 3u);
        EXPECT_EQ(report.sampling[0], std::make_pair(c.lumaSampling, c.lumaSampling));
        EXPECT_EQ(report.sampling[1], std::make_pair(1, 1));
        EXPECT_EQ(report.sampling[2], std::make_pair(1, 1));
    }
    // Two rows written out here so a slip in the table itself shows too.
    EXPECT_EQ(std::vector<int>(kVorneskLuminanceQuant[4], kVorneskLuminanceQuant[4] + 8),
              (std::vector<int>{8, 6, 6, 8, 12, 14, 16, 17}));
    // The last eight values of chrominance row 9 are all 8.
    EXPECT_EQ(std::vector<int>(kVorneskChrominanceQuant[9] + 56, kVorneskChrominanceQuant[9] + 64),
              (std::vector<int>(8, 8)));
}

// With the linear flag set, quality goes through libjpeg's own scaling instead of the fixed table
// rows.
TEST(JPEGEncoder, LinearQualityUsesTheLibraryScaling) {
    REQUIRE_TOOL("djpeg");
    TempDir dir;
    const RGBPicture picture = MakeTestPicture(16, 16);
    JPEGOutput out;
    // A growable output with no buffer of its own. The test owns out.bytes afterwards and frees it
    // with RobustDisposePtr.
    out.growable = true;
    ASSERT_EQ(CompressJPEGRows(16, 16, PictureRows, const_cast<RGBPicture*>(&picture), &out, 50,
                               true, JPEGMetadata{}),
              kJPEGOK);
    const std::string path = dir.File("linear.jpg");
    // out.delivered is the number of stream bytes written into out.bytes.
    ASSERT_TRUE(WriteFile(path, std::vector<uint8_t>(out.bytes, out.bytes + out.delivered)));
    RobustDisposePtr(&out.bytes);
    const DjpegReport report = ReadWithDjpegVerbose(path);
    ASSERT_EQ(report.tables.size(), 2u);
    // Quality 50 is scale 100: the standard tables of the JPEG standard's annex K.
    EXPECT_EQ(report.tables[0][0], 16);
    EXPECT_EQ(report.tables[0][1], 11);
    EXPECT_EQ(report.tables[1][0], 17);
}

// An ICC profile with a plausible header, so tools accept it as one.
std::vector<uint8_t> MakeProfile(size_t size) {
    // Fills the profile with a position-dependent pattern, so a misplaced chunk would not compare
    // equal. It then writes the header fields the checks rely on. For size 70000 the first four
    // bytes are 00 01 11 70.
    std::vector<uint8_t> p(size);
    // The i / 251 term shifts the pattern, so it does not simply repeat every 256 bytes.
    for (size_t i = 0; i < size; ++i) p[i] = uint8_t(i * 7 + i / 251);
    p[0] = uint8_t(size >> 24);
    p[1] = uint8_t(size >> 16);
    p[2] = uint8_t(size >> 8);
    p[3] = uint8_t(size);
    // These 12 bytes span three 4-byte header fields, at offsets 12, 16 and 20.
    std::memcpy(&p[12], "mntrRGB XYZ ", 12);
    std::memcpy(&p[36], "acsp", 4);
    for (size_t i = 128; i < 132; ++i) p[i] = 0;  // empty tag table
    return p;
}

// Checks the marker order after SOI: APP0 JFIF, COM, APP1 EXIF, two APP2 ICC chunks, APP13 IPTC,
// then the first DQT. When exiftool is available it also checks the tags it reads back.
TEST(JPEGEncoder, MetadataMarkersInOrderAndReadByExiftool) {
    TempDir dir;
    TIPTCThing iptc;
    InitIPTC(&iptc);
    AddIPTCKeyword(&iptc, "panorama");
    AddIPTCKeyword(&iptc, "cube");
    TEXIFThing exif;
    InitEXIF(&exif);
    const std::vector<uint8_t> profile = MakeProfile(70000);
    JPEGMetadata m;
    m.iptc = &iptc;
    m.exif = &exif;
    m.icc = profile.data();
    m.iccSize = profile.size();

    // WriteJPEGRowsToFile builds both blocks in their JPEG form.
    const std::string path = dir.File("tagged.jpg");
    const RGBPicture picture = MakeTestPicture(40, 30);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(WriteJPEGRowsToFile(40, 30, PictureRows, const_cast<RGBPicture*>(&picture), fd, false,
                                  80, m),
              kJPEGOK);
    close(fd);
    // Both blocks are filled in as a side effect of the write, so their bytes can be compared with
    // the markers.
    ASSERT_NE(iptc.buffer, nullptr);
    ASSERT_NE(exif.buffer, nullptr);

    const std::vector<uint8_t> stream = ReadFile(path);
    ASSERT_GT(stream.size(), 70000u);
    EXPECT_EQ(stream[0], 0xFF);
    EXPECT_EQ(stream[1], 0xD8);
    // Marker data excludes the two length bytes, as the APP2 size check below relies on.
    const std::vector<Marker> markers = ListMarkers(stream);
    ASSERT_GE(markers.size(), 7u);
    EXPECT_EQ(markers[0].code, 0xE0);
    EXPECT_EQ(std::string(markers[0].data.begin(), markers[0].data.begin() + 5), std::string("JFIF\0", 5));
    EXPECT_EQ(markers[1].code, 0xFE);
    EXPECT_EQ(std::string(markers[1].data.begin(), markers[1].data.end()),
              std::string(kVorneskMakerAddress) + '\0');
    EXPECT_EQ(markers[2].code, 0xE1);
    EXPECT_EQ(markers[2].data, std::vector<uint8_t>(exif.buffer, exif.buffer + exif.length));
    // The profile in two chunks, 65,519 and 4,481 bytes, numbered 1 and 2 of 2.
    for (int chunk = 0; chunk < 2; ++chunk) {
        const Marker& app2 = markers[3 + chunk];
        EXPECT_EQ(app2.code, 0xE2);
        // A segment holds at most 65535 - 2 length bytes - 14 header bytes = 65519 profile bytes,
        // leaving 70000 - 65519 = 4481 for the second chunk. The 14 header bytes are the 12-byte
        // signature, the chunk number and the chunk count.
        ASSERT_EQ(app2.data.size(), (chunk == 0 ? 65519u : 4481u) + 14u);
        EXPECT_EQ(std::string(app2.data.begin(), app2.data.begin() + 12), std::string("ICC_PROFILE\0", 12));
        EXPECT_EQ(app2.data[12], chunk + 1);
        EXPECT_EQ(app2.data[13], 2);
        // Chunk k holds the profile from offset k x 65519.
        EXPECT_TRUE(std::equal(app2.data.begin() + 14, app2.data.end(),
                               profile.begin() + chunk * 65519));
    }
    EXPECT_EQ(markers[5].code, 0xED);
    EXPECT_EQ(markers[5].data, std::vector<uint8_t>(iptc.buffer, iptc.buffer + iptc.length));
    EXPECT_EQ(markers[6].code, 0xDB);  // then the library's own tables and frame

    // The blocks are freed before skipping, because GTEST_SKIP returns from the test.
    if (!ToolAvailable("exiftool")) {
        dispose_IPTC_resource_memory(&iptc, 0);
        dispose_EXIF_resource_memory(&exif, 0);
        GTEST_SKIP() << "exiftool is not installed (tools/install-deps.sh)";
    }
    const std::string tags = RunTool(
        "exiftool -s -s -s -Software -Keywords -Caption-Abstract -Source -Comment "
        "-ApplicationRecordVersion '" + path + "'");
    // exiftool prints one value per line, in the order the tags were requested.
    EXPECT_EQ(tags, std::string("Vornesk 2\nVornesk 2, panorama, cube\nMade with Vornesk 2\n") +
                        kVorneskMakerAddress + "\n" + kVorneskMakerAddress + "\n2\n");
    // Sized for "YYYY:MM:DD\n" (11 characters) plus the terminator.
    char today[16];
    const time_t now = time(nullptr);
    struct tm utc {};
    gmtime_r(&now, &utc);
    strftime(today, sizeof today, "%Y:%m:%d\n", &utc);
    EXPECT_EQ(RunTool("exiftool -s -s -s -DateCreated '" + path + "'"), today);
    // With -b exiftool prints the raw profile, reassembled from both chunks.
    const std::string icc = RunTool("exiftool -b -ICC_Profile '" + path + "'");
    EXPECT_EQ(icc.size(), profile.size());
    EXPECT_TRUE(icc == std::string(profile.begin(), profile.end()));
    dispose_IPTC_resource_memory(&iptc, 0);
    dispose_EXIF_resource_memory(&exif, 0);
}

// Keywords are UTF-8 and the block says so: exiftool gives back the same
// characters, not their bytes taken one by one as Latin-1 ("LarrivÃ©e").
TEST(JPEGEncoder, AccentedKeywordsReadBackAsWritten) {
    // exiftool must report the block's character set as UTF-8 and return the keywords unchanged
    // when asked for UTF-8 output.
    REQUIRE_TOOL("exiftool");
    TempDir dir;
    TIPTCThing iptc;
    InitIPTC(&iptc);
    // The literal is split because a hex escape runs on through hex digits, so "\xa9e" would read
    // as one escape.
    const std::string accented = "Larriv\xc3\xa9" "e";
    const std::string greek = "\xce\xb3\xce\xb7";  // two letters of two bytes each
    AddIPTCKeyword(&iptc, accented.c_str());
    AddIPTCKeyword(&iptc, greek.c_str());
    JPEGMetadata m;
    m.iptc = &iptc;
    const std::string path = dir.File("accents.jpg");
    const RGBPicture picture = MakeTestPicture(16, 16);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(WriteJPEGRowsToFile(16, 16, PictureRows, const_cast<RGBPicture*>(&picture), fd, false, 80, m),
              kJPEGOK);
    close(fd);
    // The block can be freed here, because its bytes are already in the file.
    dispose_IPTC_resource_memory(&iptc, 0);
    EXPECT_EQ(RunTool("exiftool -s -s -s -CodedCharacterSet '" + path + "'"), "UTF8\n");
    // Asked for UTF-8 output, exiftool converts from the block's own set.
    EXPECT_EQ(RunTool("exiftool -charset UTF8 -s -s -s -Keywords '" + path + "'"),
              "Vornesk 2, " + accented + ", " + greek + "\n");
}

// A block too long for one marker is left out; the stream stays whole.
TEST(JPEGEncoder, OversizedMarkerIsLeftOutNotCorrupted) {
    // The EXIF buffer points at the vector's memory, so it is not released with
    // dispose_EXIF_resource_memory. At 70000 bytes it cannot fit one marker, but the encode must
    // still succeed and decode.
    REQUIRE_TOOL("djpeg");
    TempDir dir;
    std::vector<uint8_t> big(70000, 0x41);
    TEXIFThing exif;
    InitEXIF(&exif);
    exif.buffer = big.data();
    exif.length = int64_t(big.size());
    JPEGMetadata m;
    m.exif = &exif;
    int result = -1;
    const std::vector<uint8_t> stream = Encode(MakeTestPicture(20, 20), 80, m, &result);
    ASSERT_EQ(result, kJPEGOK);
    // No APP1 may appear in the stream, not even a truncated one.
    for (const Marker& marker : ListMarkers(stream)) EXPECT_NE(marker.code, 0xE1);
    const std::string path = dir.File("big.jpg");
    ASSERT_TRUE(WriteFile(path, stream));
    RGBPicture decoded;
    EXPECT_TRUE(DecodeWithDjpeg(path, &decoded));
    EXPECT_EQ(decoded.width, 20);
}

// Each capacity is below the stream's size, including zero. The encoder must return
// kJPEGLibraryError with libjpeg's write-error message, report 0 delivered and leave the 64 guard
// bytes past the capacity at 0xA5.
TEST(JPEGEncoder, FullFixedBufferIsRefusedNeverOverrun) {
    const RGBPicture picture = MakeNoisePicture(64, 64);
    for (size_t capacity : {size_t(0), size_t(100), size_t(4095), size_t(4096), size_t(5000)}) {
        SCOPED_TRACE(capacity);
        std::vector<uint8_t> block(capacity + 64, 0xA5);
        JPEGOutput out;
        out.bytes = block.data();
        out.capacity = capacity;
        char message[JMSG_LENGTH_MAX];
        EXPECT_EQ(CompressJPEGRows(64, 64, PictureRows, const_cast<RGBPicture*>(&picture), &out, 99,
                                   false, JPEGMetadata{}, message),
                  kJPEGLibraryError);
        EXPECT_EQ(out.delivered, 0u);
        EXPECT_STREQ(message, "Output file write error --- out of disk space?");
        // ASSERT stops at the first overwritten byte and reports its index.
        for (size_t i = capacity; i < block.size(); ++i) ASSERT_EQ(block[i], 0xA5) << i;
    }
    // The same picture fits a buffer of its own size exactly.
    const std::vector<uint8_t> whole = Encode(picture, 99);
    // A buffer exactly the size of the stream must succeed and hold the same bytes as the growable
    // encode.
    std::vector<uint8_t> exact(whole.size());
    JPEGOutput out;
    out.bytes = exact.data();
    out.capacity = exact.size();
    EXPECT_EQ(CompressJPEGRows(64, 64, PictureRows, const_cast<RGBPicture*>(&picture), &out, 99, false,
                               JPEGMetadata{}),
              kJPEGOK);
    EXPECT_EQ(exact, whole);
}

// A growable output starting tiny ends with the same stream as a large one.
TEST(JPEGEncoder, GrowableOutputGrows) {
    // Starting at 16 bytes forces the output to grow many times; the result must match a plain
    // Encode byte for byte.
    const RGBPicture picture = MakeTestPicture(100, 90);
    JPEGOutput out;
    out.growable = true;
    out.capacity = 16;
    // Allocated with RobustNewPtr so the encoder can replace it while growing; it is freed with
    // RobustDisposePtr afterwards.
    out.bytes = static_cast<uint8_t*>(RobustNewPtr(16));
    ASSERT_EQ(CompressJPEGRows(100, 90, PictureRows, const_cast<RGBPicture*>(&picture), &out, 95,
                               false, JPEGMetadata{}),
              kJPEGOK);
    EXPECT_EQ(std::vector<uint8_t>(out.bytes, out.bytes + out.delivered), Encode(picture, 95));
    RobustDisposePtr(&out.bytes);
}

// The destination's count, asked of libjpeg's object: 0 before the
// stream starts, every byte delivered once it is finished.
TEST(JPEGEncoder, DestinationCountsWhatItDelivered) {
    // Drives the memory destination through libjpeg's API directly, querying its byte count
    // before, during and after compression.
    jpeg_compress_struct cinfo{};
    VorneskJPEGError err;
    cinfo.err = InitVorneskJPEGError(&err);
    jpeg_create_compress(&cinfo);
    size_t length = 99;
    // With no destination set, the query overwrites 99 with 0.
    jpeg_memory_dest_query(&cinfo, &length);  // no destination yet
    EXPECT_EQ(length, 0u);
    JPEGOutput out;
    out.growable = true;
    jpeg_memory_dest(&cinfo, &out);
    cinfo.image_width = 16;
    cinfo.image_height = 16;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // Once compression has started, the queried count must match out.delivered.
    jpeg_start_compress(&cinfo, TRUE);
    jpeg_memory_dest_query(&cinfo, &length);
    EXPECT_EQ(length, out.delivered);
    uint8_t row[16 * 3] = {};
    JSAMPROW rows[1] = {row};
    // Sixteen black rows, one per call.
    for (int y = 0; y < 16; ++y) jpeg_write_scanlines(&cinfo, rows, 1);
    jpeg_finish_compress(&cinfo);
    // Queried while cinfo still exists, before jpeg_destroy_compress releases it.
    jpeg_memory_dest_query(&cinfo, &length);
    jpeg_destroy_compress(&cinfo);
    EXPECT_EQ(length, out.delivered);
    ASSERT_GT(length, 4u);
    EXPECT_EQ(out.bytes[0], 0xFF);
    EXPECT_EQ(out.bytes[1], 0xD8);
    // A finished stream begins with SOI (FF D8) and ends with EOI (FF D9).
    EXPECT_EQ(out.bytes[length - 2], 0xFF);
    EXPECT_EQ(out.bytes[length - 1], 0xD9);
    RobustDisposePtr(&out.bytes);
}

// Reads four bytes as a big-endian word, so 00 00 00 10 gives 16.
uint32_t BigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// In preview form the file starts with four big-endian words: 1, width, height and stream length,
// followed by the stream. A 10 x 10 picture reports 16 x 16.
TEST(JPEGEncoder, PreviewFrameAndFailures) {
    TempDir dir;
    const RGBPicture picture = MakeTestPicture(10, 10);
    const std::string path = dir.File("preview.bin");
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(WriteJPEGRowsToFile(10, 10, PictureRows, const_cast<RGBPicture*>(&picture), fd, true, 70,
                                  JPEGMetadata{}),
              kJPEGOK);
    close(fd);
    std::vector<uint8_t> bytes = ReadFile(path);
    ASSERT_GE(bytes.size(), 16u);
    EXPECT_EQ(BigEndian32(&bytes[0]), 1u);
    EXPECT_EQ(BigEndian32(&bytes[4]), 16u);
    EXPECT_EQ(BigEndian32(&bytes[8]), 16u);
    // The length word counts every byte after the 16-byte header.
    EXPECT_EQ(BigEndian32(&bytes[12]), bytes.size() - 16);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 16, bytes.end()), Encode(picture, 70));
    if (ToolAvailable("identify")) {
        const std::string jpg = dir.File("preview.jpg");
        ASSERT_TRUE(WriteFile(jpg, std::vector<uint8_t>(bytes.begin() + 16, bytes.end())));
        EXPECT_EQ(RunTool("identify -format '%w %h' '" + jpg + "'"), "16 16");
    }

    // Without the frame only the stream is written.
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_EQ(WriteJPEGRowsToFile(10, 10, PictureRows, const_cast<RGBPicture*>(&picture), fd, false, 70,
                                  JPEGMetadata{}),
              kJPEGOK);
    close(fd);
    EXPECT_EQ(ReadFile(path), Encode(picture, 70));

    // A picture JPEG cannot hold: no stream, and in preview form the single
    // word 0 that says "no preview".
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    char message[JMSG_LENGTH_MAX];
    // A width of 70000 is past what a JPEG frame can record. The result is kJPEGBadSize with a
    // message, and the file holds only one zero word.
    EXPECT_EQ(WriteJPEGRowsToFile(70000, 16, PictureRows, const_cast<RGBPicture*>(&picture), fd, true,
                                  70, JPEGMetadata{}, message),
              kJPEGBadSize);
    close(fd);
    EXPECT_EQ(ReadFile(path), std::vector<uint8_t>(4, 0));
    EXPECT_NE(std::string(message), "");

    // A descriptor that refuses the bytes is reported.
    fd = open(path.c_str(), O_RDONLY);
    EXPECT_EQ(WriteJPEGRowsToFile(10, 10, PictureRows, const_cast<RGBPicture*>(&picture), fd, true, 70,
                                  JPEGMetadata{}),
              kJPEGWriteFailed);
    close(fd);
}

// The encoder looks at its stop between strips of 16 rows: stopped at the
// n-th look, it has asked the source for no more than 16 n rows and delivers
// nothing (in preview form the single word 0); never stopped, it encodes
// the picture as it would without a stop.
int gEncoderLooks = 0;
// The call number at which StopTheEncoder starts returning true.
int gEncoderStopAt = 0;
// Returns true from the gEncoderStopAt-th call onwards. INT32_MAX keeps it false for any picture
// tested here.
bool StopTheEncoder() { return ++gEncoderLooks >= gEncoderStopAt; }
// Counts rows requested through CountedRows.
int gRowsAsked = 0;
// Forwards each request to PictureRows after counting it.
void CountedRows(void* context, long y, long width, uint8_t* rgb) {
    ++gRowsAsked;
    PictureRows(context, y, width, rgb);
}

// With n = 1 the stop comes at the first look, so no rows may be asked for; with n = 3, at most 32
// rows.
TEST(JPEGEncoder, AStopBetweenStripsDeliversNothing) {
    TempDir dir;
    const RGBPicture picture = MakeTestPicture(40, 100);
    auto* context = const_cast<RGBPicture*>(&picture);
    for (const int n : {1, 3, 7}) {
        SCOPED_TRACE("stopped at look " + std::to_string(n));
        // The counters are globals that persist across passes, so both are reset before each
        // encode.
        gEncoderLooks = gRowsAsked = 0;
        gEncoderStopAt = n;
        std::vector<uint8_t> bytes(1 << 16);
        // A fixed 65536-byte buffer that does not grow.
        JPEGOutput output{bytes.data(), bytes.size(), 0, false};
        EXPECT_EQ(CompressJPEGRows(40, 100, CountedRows, context, &output, 70, false, JPEGMetadata{}, nullptr,
                                   StopTheEncoder),
                  kJPEGStopped);
        EXPECT_EQ(output.delivered, 0u);
        EXPECT_EQ(gEncoderLooks, n);
        EXPECT_LE(gRowsAsked, 16 * (n - 1));
        const std::string path = dir.File("stopped.bin");
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Only the look count is reset, so the file writer also stops at look n.
        gEncoderLooks = 0;
        EXPECT_EQ(WriteJPEGRowsToFile(40, 100, PictureRows, context, fd, true, 70, JPEGMetadata{}, nullptr,
                                      StopTheEncoder),
                  kJPEGStopped);
        close(fd);
        // A stopped preview write leaves only the zero word.
        EXPECT_EQ(ReadFile(path), std::vector<uint8_t>(4, 0));
    }
    gEncoderLooks = 0;
    gEncoderStopAt = INT32_MAX;
    std::vector<uint8_t> bytes(1 << 16);
    JPEGOutput output{bytes.data(), bytes.size(), 0, false};
    ASSERT_EQ(CompressJPEGRows(40, 100, PictureRows, context, &output, 70, false, JPEGMetadata{}, nullptr,
                               StopTheEncoder),
              kJPEGOK);
    // 100 rows in strips of 16 give (100 + 15) / 16 = 7 looks.
    EXPECT_EQ(gEncoderLooks, (100 + 15) / 16);
    // Never stopped, the output matches an encode made without a stop callback.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(output.delivered)), Encode(picture, 70));
}

}  // namespace

namespace {

TEST(JPEGEncoder, HuffmanOptimisationOnlyWithinTheMemoryLimit) {
    struct Case {
        long width, height, quality;
        bool optimised;
    };
    // Coefficients: pixels x (1 + 2 x chroma share) x 2 bytes against 50,000,000.
    for (const Case c : {Case{128, 128, 90, true}, Case{1, 1, 0, true}, Case{4000, 2000, 90, true},
                         Case{4100, 2100, 90, false}, Case{4000, 4000, 30, true},
                         Case{6000, 5000, 30, false}, Case{30000, 30000, 99, false}}) {
        // Worked values: 4000 x 2000 at q90 gives 8,000,000 x 3 x 2 = 48,000,000, so optimised;
        // 4100 x 2100 gives 51,660,000, so not. At q30 the chroma share is a quarter, so 4000 x
        // 4000 gives 16,000,000 x 1.5 x 2 = 48,000,000, and 6000 x 5000 gives 90,000,000.
        EXPECT_EQ(EncoderOptimisesHuffman(c.width, c.height, c.quality), c.optimised)
            << c.width << " x " << c.height << " q " << c.quality;
    }
    // A picture past the limit still encodes to a stream that decodes.
    const long w = 4100, h = 2100;
    // A 1 x 1 picture is asked for at 4100 x 2100. PictureRows then supplies every pixel, as the
    // padding check in the first test relies on.
    RGBPicture flat;
    flat.width = 1;
    flat.height = 1;
    flat.rgb = {200, 100, 50};
    JPEGOutput out;
    out.growable = true;
    ASSERT_EQ(CompressJPEGRows(w, h, PictureRows, &flat, &out, 90, false, JPEGMetadata{}), kJPEGOK);
    long rows = 0;
    // Counts each delivered row through the context. It returns true when the row is 4100 wide and
    // its first red value lies strictly between 190 and 210.
    const auto count = [](void* context, long, long width, int, const uint8_t* row) {
        ++*static_cast<long*>(context);
        return width == 4100 && row[0] > 190 && row[0] < 210;
    };
    EXPECT_EQ(DecompressJPEGRows(out.bytes, out.delivered, count, &rows), kJPEGOK);
    // Every one of the 2100 rows must reach the callback.
    EXPECT_EQ(rows, h);
    RobustDisposePtr(&out.bytes);
}

}  // namespace
