// Memory chunks of pyramid levels, half floats against Python's IEEE half
// packing, pictures drawn into pyramids with and without flip, pictures and
// bitmap contexts made of pyramids, and PyrMinMax.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <QImage>
#include <QPainter>

#include "pyramid/pixels.h"
#include "pyramid/pyramid.h"
#include "tests/pyramid/pyramid_fixture.h"
#include "ui/cg_pyramid.h"

namespace {

TEST(CGPyramid, ChunksAlphaFirstTopRowFirst) {
    TestPyramid one(1, 1, kPyrColour8, 0);
    ASSERT_TRUE(one.ok);
    set_pyramid_sample_point4(0, 0, one.get(), 0, 10, 20, 30, 40);
    uint8_t argb[4] = {};
    CopyPyr4ToARGBMemchunk(one.get(), 0, argb);
    EXPECT_EQ(std::vector<uint8_t>(argb, argb + 4), (std::vector<uint8_t>{40, 10, 20, 30}));

    // Rows: the chunk's first row is the pyramid's last.
    TestPyramid g(2, 3, kPyrGrey8, 0);
    ASSERT_TRUE(g.ok);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x) set_pyramid_sample_point1(x, y, g.get(), 0, 10 * y + x);
    uint8_t grey[24] = {};
    CopyPyr1ToGreyMemchunk(g.get(), 0, grey);
    EXPECT_EQ(std::vector<uint8_t>(grey, grey + 8), (std::vector<uint8_t>{255, 20, 20, 20, 255, 21, 21, 21}));
    EXPECT_EQ(grey[16 + 1], 0);
    EXPECT_EQ(grey[20 + 1], 1);

    // Floats: clamped, truncated.
    TestPyramid f(3, 1, kPyrGreyFloat, 0);
    ASSERT_TRUE(f.ok);
    const float values[3] = {1.5f, -0.2f, 0.5f};
    for (int x = 0; x < 3; ++x) set_pyramid_sample_point_float(x, 0, f.get(), 0, values[x]);
    uint8_t fg[12] = {};
    CopyPyrFloatToGreyMemchunk(f.get(), 0, fg);
    EXPECT_EQ(fg[0], 255);
    EXPECT_EQ(fg[1], 255);
    EXPECT_EQ(fg[5], 0);
    EXPECT_EQ(fg[9], 127);

    // Other kinds, missing levels and null pyramids write nothing.
    uint8_t untouched[4] = {7, 7, 7, 7};
    CopyPyr4ToARGBMemchunk(g.get(), 0, untouched);
    CopyPyr1ToGreyMemchunk(g.get(), 9, untouched);
    CopyPyrFloatToGreyMemchunk(nullptr, 0, untouched);
    PyramidDescriptor empty{};
    CopyPyr1ToGreyMemchunk(&empty, 0, untouched);
    EXPECT_EQ(std::vector<uint8_t>(untouched, untouched + 4), (std::vector<uint8_t>{7, 7, 7, 7}));
}

TEST(CGPyramid, HalfFloatsMatchIEEEHalfPacking) {
    // 1.0, the largest half, overflow, the smallest subnormal, other
    // subnormals, a halfway case that rounds to even, negatives.
    const std::vector<float> values = {1.0f,     65504.0f, 65519.0f,  65520.0f, 1.0e6f,  -1.0e6f,    5.9604645e-8f,
                                       1.0e-5f,  2.9802322e-8f, 6.0e-5f, -2.5f,   0.1f,       0.0f,         -0.0f};
    TestPyramid f(int64_t(values.size()), 1, kPyrGreyFloat, 0);
    ASSERT_TRUE(f.ok);
    for (size_t x = 0; x < values.size(); ++x) set_pyramid_sample_point_float(int64_t(x), 0, f.get(), 0, values[x]);
    std::vector<uint16_t> half(values.size(), 0xABCD);
    CopyPyrFloatToFloat16Memchunk(f.get(), 0, half.data());
    // Python packs IEEE halves itself ('e'); values too large for a half are
    // infinities by the standard's rounding, which struct refuses to pack.
    std::ostringstream list;
    for (float v : values) list << std::hexfloat << double(v) << ",";
    const std::string command = "python3 -c \"import struct,sys\n"
                                "for t in sys.argv[1].split(',')[:-1]:\n"
                                "  v=float.fromhex(t)\n"
                                "  try: print(struct.unpack('<H',struct.pack('<e',v))[0])\n"
                                "  except OverflowError: print(0x7C00 | (0x8000 if v<0 else 0))\n\" " +
                                list.str();
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    for (size_t i = 0; i < values.size(); ++i) {
        unsigned expected = 0;
        ASSERT_EQ(std::fscanf(p, "%u", &expected), 1);
        EXPECT_EQ(half[i], expected) << values[i];
    }
    EXPECT_EQ(pclose(p), 0);
    EXPECT_EQ(half[3], 0x7C00);  // overflow is infinity
    EXPECT_EQ(half[6], 0x0001);  // the smallest subnormal
}

TEST(CGPyramid, ImagesIntoPyramidsFlipMirrorsVertically) {
    // A 2 x 3 picture: row r (from the top) has red 10 r.
    QImage image(2, 3, QImage::Format_ARGB32);
    for (int r = 0; r < 3; ++r)
        for (int x = 0; x < 2; ++x) image.setPixel(x, r, qRgba(10 * r, 255, 255, 255));
    TestPyramid plain(2, 3, kPyrColour8, 0), flipped(2, 3, kPyrColour8, 0);
    ASSERT_TRUE(plain.ok);
    EXPECT_EQ(CopyCGImageRefIntoPyr(image, plain.get(), 0), 1);
    EXPECT_EQ(CopyCGImageRefIntoPyr(image, flipped.get(), 1), 1);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x) {
            EXPECT_EQ(get_pyramid_sample_point4_raw(x, y, plain.get(), 0) >> 24, uint32_t(10 * y));
            EXPECT_EQ(get_pyramid_sample_point4_raw(x, y, plain.get(), 0),
                      get_pyramid_sample_point4_raw(x, 2 - y, flipped.get(), 0));
        }
    // Larger than the level: stretched over it, nearest pixel.
    TestPyramid half(1, 1, kPyrColour8, 0);
    ASSERT_TRUE(half.ok);
    EXPECT_EQ(CopyCGImageRefIntoPyr(image, half.get(), 0), 1);
    EXPECT_EQ(get_pyramid_sample_point4_raw(0, 0, half.get(), 0) & 255, 255u);
    // A null picture, pyramid or level: nothing.
    EXPECT_EQ(CopyCGImageRefIntoPyr(QImage(), plain.get(), 0), 0);
    EXPECT_EQ(CopyCGImageRefIntoPyr(image, nullptr, 0), 0);
    EXPECT_EQ(CopyCGImageRefIntoPyrLevel(image, plain.get(), 5, 0), 0);
    PyramidDescriptor bare{};
    EXPECT_EQ(CopyCGImageRefIntoPyr(image, &bare, 0), 0);
}

// Premultiplied in the context, straight in the pyramid: a half-covered
// pixel keeps its colour; a clear one keeps what the context holds (black).
// 16-bit and float pyramids take the same components at their own scale;
// grey pyramids the context's grey.
TEST(CGPyramid, ImagesIntoPyramidsOfEveryKind) {
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(200, 100, 50, 128));
    image.setPixel(1, 0, qRgba(90, 90, 90, 0));
    TestPyramid p8(2, 1, kPyrColour8, 0), p16(2, 1, kPyrColour16, 0), pf(2, 1, kPyrColourFloat, 0);
    TestPyramid g8(2, 1, kPyrGrey8, 0), gf(2, 1, kPyrGreyFloat, 0);
    ASSERT_TRUE(p8.ok && p16.ok && pf.ok && g8.ok && gf.ok);
    for (PyramidDescriptor* p : {p8.get(), p16.get(), pf.get(), g8.get(), gf.get()})
        EXPECT_EQ(CopyCGImageRefIntoPyr(image, p, 0), 1);
    const uint32_t w = get_pyramid_sample_point4_raw(0, 0, p8.get(), 0);
    EXPECT_NEAR(double(w >> 24), 200, 2);
    EXPECT_NEAR(double((w >> 16) & 255), 100, 2);
    EXPECT_NEAR(double((w >> 8) & 255), 50, 2);
    EXPECT_EQ(w & 255, 128u);
    EXPECT_EQ(get_pyramid_sample_point4_raw(1, 0, p8.get(), 0), 0u);
    float c[4];
    get_intcoord_unitary_color(0, 0, p16.get(), 0, c);
    EXPECT_NEAR(c[0], 200 / 255.0, 0.01);
    EXPECT_NEAR(c[3], 128 / 255.0, 0.001);
    get_intcoord_unitary_color(0, 0, pf.get(), 0, c);
    EXPECT_NEAR(c[1], 100 / 255.0, 0.01);
    EXPECT_FLOAT_EQ(c[3], 128 / 255.0f);
    // Grey: the half-covered pixel over black, its grey.
    const int over = int(get_pyramid_sample_point1(0, 0, g8.get(), 0));
    EXPECT_NEAR(over, (200 * 11 + 100 * 16 + 50 * 5) / 32 * 128 / 255, 3);
    EXPECT_EQ(get_pyramid_sample_point1(1, 0, g8.get(), 0), 0);
    EXPECT_FLOAT_EQ(get_pyramid_sample_point_float(0, 0, gf.get(), 0), over * 0.0039215684f);
}

// The pyramid layer's stretch draws the picture through the function the
// picture carries: a picture red on the left and blue on the right keeps
// its halves across the target rectangle, upright.
TEST(CGPyramid, PicturesStretchIntoATargetRectangle) {
    QImage image(16, 8, QImage::Format_ARGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) image.setPixel(x, y, x < 8 ? qRgba(200, 0, 0, 255) : qRgba(0, 0, 200, 255));
    TestPyramid target(40, 30, kPyrColour8, 0);
    ASSERT_TRUE(target.ok);
    const PyrPicture picture = PyrPictureOf(image);
    EXPECT_EQ((std::vector<int64_t>{picture.width, picture.height}), (std::vector<int64_t>{16, 8}));
    ASSERT_EQ(StretchCGImageRefIntoPyr(&picture, target.get(), VRect{0, 0, 30, 40}), 1);
    for (const int64_t y : {2, 15, 27}) {
        EXPECT_EQ(get_pyramid_sample_point4_raw(4, y, target.get(), 0), 0xC80000FFu) << y;
        EXPECT_EQ(get_pyramid_sample_point4_raw(35, y, target.get(), 0), 0x0000C8FFu) << y;
    }
    const QImage none;
    const PyrPicture empty = PyrPictureOf(none);
    EXPECT_EQ(StretchCGImageRefIntoPyr(&empty, target.get(), VRect{0, 0, 30, 40}), 0);
    EXPECT_EQ(get_pyramid_sample_point4_raw(4, 2, target.get(), 0), 0xC80000FFu);
}

TEST(CGPyramid, PyrMinMax) {
    TestPyramid f(4, 2, kPyrGreyFloat, 0);
    ASSERT_TRUE(f.ok);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) set_pyramid_sample_point_float(x, y, f.get(), 0, float(x - y) * 5.0f);
    float lo = 0, hi = 0;
    ASSERT_TRUE(getMinAndMaxFromFloatPyr(f.get(), &lo, &hi));
    EXPECT_EQ(lo, -5.0f);
    EXPECT_EQ(hi, 15.0f);
    PyramidDescriptor* stretched = PyrMinMax::createContrastStretchedColorPyrFromFloatPyr(f.get());
    ASSERT_NE(stretched, nullptr);
    EXPECT_EQ(get_pyramid_sample_point4_raw(2, 0, stretched, 0), 0x666666FFu);  // 10 / 25 of 255, truncated
    EXPECT_EQ(get_pyramid_sample_point4_raw(0, 1, stretched, 0), 0x000000FFu);  // negative is black
    DisposeDynamicPyramid(&stretched);
    PyramidDescriptor* normalised = PyrMinMax::createContrastNormalizedColorPyrFromFloatPyr(f.get());
    ASSERT_NE(normalised, nullptr);
    EXPECT_EQ(get_pyramid_sample_point4_raw(0, 1, normalised, 0), 0x000000FFu);
    EXPECT_EQ(get_pyramid_sample_point4_raw(3, 0, normalised, 0), 0xFFFFFFFFu);
    DisposeDynamicPyramid(&normalised);
    PyrMinMax::FitFloatsIntoUnityRange(f.get());
    EXPECT_EQ(get_pyramid_sample_point_float(0, 1, f.get(), 0), 0.0f);
    EXPECT_EQ(get_pyramid_sample_point_float(3, 0, f.get(), 0), 1.0f);
    EXPECT_EQ(get_pyramid_sample_point_float(1, 0, f.get(), 0), 0.5f);
    // All equal: everything 0.
    TestPyramid flat(3, 3, kPyrGreyFloat, 0);
    ASSERT_TRUE(flat.ok);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) set_pyramid_sample_point_float(x, y, flat.get(), 0, 7.0f);
    PyrMinMax::FitFloatsIntoUnityRange(flat.get());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(get_pyramid_sample_point_float(x, y, flat.get(), 0), 0.0f);
    PyrMinMax::addWhiteNoiseTo(flat.get(), 0.5f);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            EXPECT_GE(get_pyramid_sample_point_float(x, y, flat.get(), 0), 0.0f);
            EXPECT_LE(get_pyramid_sample_point_float(x, y, flat.get(), 0), 0.5f);
        }
    TestPyramid colour(2, 2, kPyrColour8, 0);
    ASSERT_TRUE(colour.ok);
    EXPECT_FALSE(getMinAndMaxFromFloatPyr(colour.get(), &lo, &hi));
    EXPECT_EQ(PyrMinMax::createContrastNormalizedColorPyrFromFloatPyr(colour.get()), nullptr);
}

TEST(CGPyramid, ImagesFromPyramidsAndBitmapContexts) {
    TestPyramid a(5, 4, kPyrColour8, 0), b(5, 4, kPyrColour8, 0);
    ASSERT_TRUE(a.ok && b.ok);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) set_pyramid_sample_point4(x, y, a.get(), 0, 40 * x, 60 * y, 7, y == 3 ? 128 : 255);
    uint8_t* buffer = nullptr;
    QImage image = CGImageCreateFromPyr_and_allocate_memory(a.get(), &buffer);
    ASSERT_FALSE(image.isNull());
    EXPECT_NE(buffer, nullptr);
    EXPECT_EQ(image.constBits(), buffer);  // over the buffer, no copy
    EXPECT_EQ(image.width(), 5);
    EXPECT_EQ(image.height(), 4);
    // The picture's top row is the pyramid's last, straight alpha.
    EXPECT_EQ(image.pixel(2, 0), qRgba(80, 180, 7, 128));
    EXPECT_EQ(image.pixel(4, 3), qRgba(160, 0, 7, 255));
    // Drawing it back flipped is the identity.
    EXPECT_EQ(CopyCGImageRefIntoPyr(image, b.get(), 1), 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            const uint32_t wa = get_pyramid_sample_point4_raw(x, y, a.get(), 0), wb = get_pyramid_sample_point4_raw(x, y, b.get(), 0);
            for (int k = 0; k < 4; ++k) EXPECT_NEAR(double((wa >> (8 * k)) & 255), double((wb >> (8 * k)) & 255), 1) << x << " " << y;
        }
    // A colour context holds the picture premultiplied.
    QImage colour = CreateARGBBitmapContext(image, true);
    ASSERT_FALSE(colour.isNull());
    EXPECT_EQ(colour.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(colour.pixel(0, 0), 0u);  // transparent black to start
    {
        QPainter painter(&colour);
        painter.drawImage(0, 0, image);
    }
    const QRgb top = reinterpret_cast<const QRgb*>(colour.constScanLine(0))[2];
    EXPECT_EQ(qAlpha(top), 128);
    EXPECT_NEAR(qRed(top), 80 * 128 / 255.0, 1);
    QImage grey = CreateARGBBitmapContextOfDimensions(5, 4, false);
    ASSERT_FALSE(grey.isNull());
    EXPECT_EQ(grey.format(), QImage::Format_Grayscale8);
    image = QImage();  // frees the buffer (the sanitizer tree would see it left)
    testing::internal::CaptureStderr();
    EXPECT_TRUE(CreateARGBBitmapContextOfDimensions(0, 4, true).isNull());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Context not created!\n");
    // Only kind 3 for the first; kinds 0, 3 and 5 for the second.
    TestPyramid f(2, 2, kPyrGreyFloat, 0);
    ASSERT_TRUE(f.ok);
    EXPECT_TRUE(CGImageCreateFromPyr_and_allocate_memory(f.get(), &buffer).isNull());
    EXPECT_EQ(buffer, nullptr);
    set_pyramid_sample_point_float(1, 1, f.get(), 0, 0.5f);
    const QImage g = CGImageCreateFromPyr_and_allocate_memory_iphone(f.get(), true);
    ASSERT_FALSE(g.isNull());
    EXPECT_EQ(g.pixel(1, 0), qRgba(127, 127, 127, 255));  // pyramid (1, 1) is the picture's top right
    EXPECT_EQ(g.text("interpolate"), "1");
    TestPyramid g8(3, 1, kPyrGrey8, 0);
    ASSERT_TRUE(g8.ok);
    set_pyramid_sample_point1(2, 0, g8.get(), 0, 200);
    EXPECT_EQ(CGImageCreateFromPyr_and_allocate_memory_iphone(g8.get(), false).pixel(2, 0), qRgba(200, 200, 200, 255));
    TestPyramid c16(2, 2, kPyrColour16, 0);
    ASSERT_TRUE(c16.ok);
    EXPECT_TRUE(CGImageCreateFromPyr_and_allocate_memory_iphone(c16.get(), false).isNull());
    EXPECT_EQ(stashNormalizedCName(), 0);
}

}  // namespace
