// Whole-level painting and conversion. Under AddressSanitizer the fills of
// the narrow kinds also show that nothing is written beyond their tiles.
#include <gtest/gtest.h>

#include <cmath>

#include "pyramid/level_paint.h"
#include "pyramid_fixture.h"

namespace {

TEST(LevelPaint, SolidFillsWriteEachKindInItsOwnWidth) {
    TestPyramid c(530, 20, kPyrColour8, 0), g(530, 20, kPyrGrey8, 0), s(530, 20, kPyrGrey16, 0), w(30, 20, kPyrColour16, 0);
    ASSERT_TRUE(c.ok && g.ok && s.ok && w.ok);
    // The four components pack into one word with the first argument in the top byte, which the
    // raw read below expects as 0x01020304.
    PaintLevelSolidColor(c.get(), 0, 1, 2, 3, 4);
    // Kind 3 fills whole tiles, also past the level's right edge.
    const MemTile& edge = c->tiles[c->firstTile[0] + 1];
    // Word 511 of level 0's second tile across is read straight from tile memory, so the fill is
    // seen there and not through the level's coordinates.
    EXPECT_EQ(static_cast<uint32_t*>(edge.pixels)[511], 0x01020304u);
    PaintLevelSolidColor_32bit_color(g.get(), 0, 9, 0, 0, 0);   // bytes: through the setter
    EXPECT_EQ(get_pyramid_sample_point1(529, 19, g.get(), 0), 9);
    // The one-byte fill also reaches word 511 of its second tile, just like the four-byte fill
    // above.
    PaintLevelSolidColor1(g.get(), 0, 77);
    EXPECT_EQ(static_cast<uint8_t*>(g->tiles[g->firstTile[0] + 1].pixels)[511], 77);
    PaintLevelSolidColor2(s.get(), 0, 30000);
    EXPECT_EQ(get_pyramid_sample_point16bit(529, 19, s.get(), 0), 30000);
    PaintLevelSolidColor2(g.get(), 0, 0xABCD);   // one-byte pixels take no shorts
    // Still 77 from the one-byte fill: the two-byte fill changed nothing here.
    EXPECT_EQ(get_pyramid_sample_point1(3, 3, g.get(), 0), 77);
    // A 16-bit colour takes components on its own scale, where 32768 is one, so 300 is stored as
    // given.
    PaintLevelSolidColor_32bit_color(w.get(), 0, 100, 200, 300, 32768);
    int64_t v[4];
    get_pyramid_sample_point64bit(29, 19, w.get(), 0, &v[0], &v[1], &v[2], &v[3]);
    EXPECT_EQ(v[2], 300);
    EXPECT_EQ(v[3], 32768);
}

TEST(LevelPaint, StripesStayInsideTheLevel) {
    TestPyramid c(10, 6, kPyrColour8, 0);
    ASSERT_TRUE(c.ok);
    PaintLevelWords(c.get(), 0);
    // Arguments are row, first column, last column: row 2 from 7 to 100 is clipped to columns 7 to
    // 9, three pixels.
    PaintHStripe(2, 7, 100, 0xFFu, c.get());
    PaintHStripe(3, 5, 4, 0xFFu, c.get());   // x1 < x0: nothing
    // Column 1 from row −4 to 2 is clipped to rows 0 to 2; both ends count, as the total of six
    // needs.
    PaintVStripe(1, -4, 2, 0xEEu, c.get());
    int64_t painted = 0;
    for (int64_t y = 0; y < 6; ++y)
        for (int64_t x = 0; x < 10; ++x) painted += get_pyramid_sample_point4_raw(x, y, c.get(), 0) != 0;
    EXPECT_EQ(painted, 3 + 3);
    EXPECT_EQ(get_pyramid_sample_point4_raw(9, 2, c.get(), 0), 0xFFu);
    EXPECT_EQ(get_pyramid_sample_point4_raw(1, 0, c.get(), 0), 0xEEu);
}

TEST(LevelPaint, LinesAreDotsOnePixelApart) {
    TestPyramid c(16, 16, kPyrColourFloat, 0);
    ASSERT_TRUE(c.ok);
    FillLevel(c.get(), 0, [](int64_t, int64_t, float* k) { k[0] = k[1] = k[2] = k[3] = 0.0f; });
    const float white[4] = {1, 1, 1, 1};
    PaintLineColor(c.get(), 0, white, 0, 0, 3, 4);   // length 5: six dots at 0, 1, ... 5 along the line
    float sum = 0;
    for (int64_t y = 0; y < 16; ++y)
        for (int64_t x = 0; x < 16; ++x) {
            float k[4];
            get_intcoord_unitary_color(x, y, c.get(), 0, k);
            sum += k[3];
        }
    // Summing alpha counts the dots, since the level started fully transparent and white has alpha
    // one.
    EXPECT_GT(sum, 4.0f);
    EXPECT_LE(sum, 6.0f);
    float end[4];
    get_intcoord_unitary_color(3, 4, c.get(), 0, end);
    EXPECT_EQ(end[3], 1.0f);
    TestPyramid d(8, 8, kPyrColourFloat, 0);
    FillLevel(d.get(), 0, [](int64_t, int64_t, float* k) { k[0] = k[1] = k[2] = k[3] = 0.0f; });
    // A line of length 40001 and one from a NaN start would both pass (1, 0); neither may leave
    // anything there.
    PaintLineColor(d.get(), 0, white, 0, 0, 40001, 0);
    PaintLineColor(d.get(), 0, white, NAN, 0, 1, 1);
    get_intcoord_unitary_color(1, 0, d.get(), 0, end);
    EXPECT_EQ(end[3], 0.0f);
}

TEST(LevelPaint, AverageColourLeavesTheLevelAndKeepsItsScale) {
    TestPyramid c(7, 5, kPyrColour8, 0), w(7, 5, kPyrColour16, 0);
    ASSERT_TRUE(c.ok && w.ok);
    PaintLevelWords(c.get(), 0x10204080u);
    set_pyramid_sample_point4(0, 0, c.get(), 0, 51, 32, 64, 128);
    int64_t a[4];
    GetAverageColorOfLevel(c.get(), 0, &a[0], &a[1], &a[2], &a[3]);
    // That is (21 + 64) / 5 = 17: the odd first pixel raises only the first row's mean.
    EXPECT_EQ(a[0], ((6 * 16 + 51) / 7 + 4 * 16) / 5);   // row means 21, 16, 16, 16, 16
    EXPECT_EQ(a[2], 64);
    // Averaging only reads: the level keeps its pixels.
    EXPECT_EQ(get_pyramid_sample_point4_raw(0, 3, c.get(), 0), 0x10204080u);
    FillLevel(w.get(), 0, [](int64_t, int64_t, float* k) { k[0] = 0.5f, k[1] = 0.25f, k[2] = 1.0f, k[3] = 1.0f; });
    GetAverageColorOfLevel(w.get(), 0, &a[0], &a[1], &a[2], &a[3]);
    // 0.5 on the 32768 scale; the mean is reported in the level's own 16-bit units.
    EXPECT_EQ(a[0], 16384);
    EXPECT_EQ(a[2], 32768);
    int64_t k[4];
    get_pyramid_sample_point64bit(0, 2, w.get(), 0, &k[0], &k[1], &k[2], &k[3]);
    EXPECT_EQ(k[0], 16384);

    // The rows' means are truncated before they are averaged: rows (0, 1)
    // and (1, 2) have means 0 and 1, so the level's is 0 (the plain mean of
    // the four pixels would be 1). 16-bit rows are averaged on the 8-bit
    // scale: a row of 300s has the sum 600, 600 / (2 x 128) = 2, and the
    // level gives 2 x 128 = 256 for its mean of 300.
    TestPyramid t(2, 2, kPyrColour8, 0), u(2, 2, kPyrColour16, 0), grey(2, 2, kPyrGrey8, 0);
    ASSERT_TRUE(t.ok && u.ok && grey.ok);
    const int64_t tc[2][2] = {{0, 1}, {1, 2}};
    for (int64_t y = 0; y < 2; ++y)
        for (int64_t x = 0; x < 2; ++x) {
            // Blue is 3x + y, so row 0 holds 0 and 3 and row 1 holds 1 and 4.
            set_pyramid_sample_point4(x, y, t.get(), 0, tc[y][x], 200, 3 * x + y, 255);
            set_pyramid_sample_point64bit(x, y, u.get(), 0, 300, 32768, 127 + x, 32768);
            set_pyramid_sample_point1(x, y, grey.get(), 0, tc[y][x] + 10);
        }
    GetAverageColorOfLevel(t.get(), 0, &a[0], &a[1], &a[2], &a[3]);
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(a[1], 200);
    EXPECT_EQ(a[2], (3 / 2 + 5 / 2) / 2);   // rows (0, 3) and (1, 4)
    EXPECT_EQ(a[3], 255);
    // Pixel (0, 1) was set to red 1, green 200, blue 3 × 0 + 1 and alpha 255, which packs as
    // 0x01C801FF.
    EXPECT_EQ(get_pyramid_sample_point4_raw(0, 1, t.get(), 0), 0x01C801FFu);   // left as it was
    GetAverageColorOfLevel(u.get(), 0, &a[0], &a[1], &a[2], &a[3]);
    EXPECT_EQ(a[0], 256);
    EXPECT_EQ(a[1], 32768);
    EXPECT_EQ(a[2], 0);   // each row 255 / 256 = 0
    EXPECT_EQ(a[3], 32768);
    GetAverageColorOfLevel(grey.get(), 0, &a[0], &a[1], &a[2], &a[3]);
    // Grey rows (10, 11) and (11, 12) have truncated means 10 and 11, and (10 + 11) / 2 gives 10,
    // repeated in every colour channel with alpha opaque.
    EXPECT_EQ(a[0], 10);
    EXPECT_EQ(a[2], 10);
    EXPECT_EQ(a[3], 255);
}

TEST(LevelPaint, BrightnessWeighsTheComponents) {
    TestPyramid c(6, 4, kPyrColour8, 0), f(6, 4, kPyrGreyFloat, 0), q(6, 4, kPyrColourFloat, 0), s(6, 4, kPyrGrey16, 0);
    TestPyramid w(3, 2, kPyrColour16, 0), h(3, 2, kPyrColourFloat, 0);
    ASSERT_TRUE(c.ok && f.ok && q.ok && s.ok && w.ok && h.ok);
    PaintLevelWords(c.get(), 0xFFFFFFFFu);
    set_pyramid_sample_point4(1, 1, c.get(), 0, 255, 0, 0, 255);
    set_pyramid_sample_point4(2, 1, c.get(), 0, 0, 51, 102, 255);
    // A rectangle far beyond the 6 × 4 level is clipped to it, so the whole level is painted.
    PaintBrightnessColortoFloatOr128bit(c.get(), f.get(), 0, VRect{-3, -3, 99, 99});
    // The weights 0.31, 0.588 and 0.092 add up to 0.99: white is 0.99.
    EXPECT_NEAR(get_pyramid_sample_point_float(0, 0, f.get(), 0), 0.99, 1e-6);
    EXPECT_NEAR(get_pyramid_sample_point_float(1, 1, f.get(), 0), 0.31, 1e-6);
    EXPECT_NEAR(get_pyramid_sample_point_float(2, 1, f.get(), 0), 0.588 * 0.2 + 0.092 * 0.4, 1e-6);
    // Top 0, left 0, bottom 4, right 6 is the whole level; a colour destination gets the grey in
    // red, green and blue with alpha one.
    PaintBrightnessColortoFloatOr128bit(c.get(), q.get(), 0, VRect{0, 0, 4, 6});
    float v[4];
    get_pyramid_sample_point128bit_floats(5, 3, q.get(), 0, v);
    EXPECT_NEAR(v[0], 0.99, 1e-6);
    EXPECT_NEAR(v[2], 0.99, 1e-6);
    EXPECT_EQ(v[3], 1.0f);
    // 16-bit and float sources on their own full scale.
    set_pyramid_sample_point64bit(1, 0, w.get(), 0, 32768, 16384, 8192, 32768);
    set_pyramid_sample_point128bit_floats(1, 0, h.get(), 0, 0.5f, 0.25f, 1.0f, 1.0f);
    TestPyramid g(3, 2, kPyrGreyFloat, 0), gh(3, 2, kPyrGreyFloat, 0);
    ASSERT_TRUE(g.ok && gh.ok);
    PaintBrightnessColortoFloatOr128bit(w.get(), g.get(), 0, VRect{0, 0, 2, 3});
    PaintBrightnessColortoFloatOr128bit(h.get(), gh.get(), 0, VRect{0, 0, 2, 3});
    // On the 32768 scale the pixel reads 1, 0.5 and 0.25, so the weights are applied to those.
    EXPECT_NEAR(get_pyramid_sample_point_float(1, 0, g.get(), 0), 0.31 + 0.588 / 2 + 0.092 / 4, 1e-6);
    EXPECT_NEAR(get_pyramid_sample_point_float(1, 0, gh.get(), 0), 0.31 / 2 + 0.588 / 4 + 0.092, 1e-6);
    // A rectangle clipped to nothing leaves the destination alone.
    set_pyramid_sample_point_float(0, 0, g.get(), 0, -1.0f);
    // The left edge at column 3 lies past the last column of a 3-wide level, so nothing is left to
    // paint.
    PaintBrightnessColortoFloatOr128bit(w.get(), g.get(), 0, VRect{0, 3, 2, 9});
    EXPECT_EQ(get_pyramid_sample_point_float(0, 0, g.get(), 0), -1.0f);
    PaintBrightness32to16(c.get(), s.get());
    // White gives 1020, four times 255, while pure red gives 255.
    EXPECT_EQ(get_pyramid_sample_point16bit(0, 0, s.get(), 0), 1020);
    EXPECT_EQ(get_pyramid_sample_point16bit(1, 1, s.get(), 0), 255);
}

TEST(LevelPaint, PatternsAndConversions) {
    TestPyramid c(20, 20, kPyrColour8, 0), g(20, 20, kPyrGrey8, 0), f(20, 20, kPyrGreyFloat, 0);
    ASSERT_TRUE(c.ok && g.ok && f.ok);
    PaintTestPattern(c.get());
    EXPECT_EQ(get_pyramid_sample_point4_raw(5, 3, c.get(), 0), 0x065BB0FFu);   // 6, 91, 176, 255
    PaintTestPatternGrayStripes(c.get(), 0);
    EXPECT_EQ(get_pyramid_sample_point4_raw(8, 0, c.get(), 0), 0xEEEEEEFFu);
    EXPECT_EQ(get_pyramid_sample_point4_raw(0, 0, c.get(), 0), 0xFFFFFFFFu);
    PaintTestPatternGrayStripes(c.get(), 9);   // above the top: nothing
    {
        // Lines at 127 and 255 across a 300 x 260 level: two full rows and two
        // full columns, crossing in four pixels.
        TestPyramid grid(300, 260, kPyrGrey8, 0);
        ASSERT_TRUE(grid.ok);
        PaintGridPattern1(grid.get());
        int64_t ones = 0, others = 0;
        for (int64_t y = 0; y < 260; ++y)
            for (int64_t x = 0; x < 300; ++x) {
                const int64_t v = get_pyramid_sample_point1(x, y, grid.get(), 0);
                ones += v == 1;
                others += v != 0 && v != 1;
            }
        // 2 × 300 + 2 × 260 − 4 = 1116: the four crossings would otherwise be counted twice.
        EXPECT_EQ(ones, 2 * 300 + 2 * 260 - 4);
        EXPECT_EQ(others, 0);
        const struct { int64_t x, y, value; } cases[] = {
            {127, 0, 1}, {255, 259, 1}, {0, 127, 1}, {299, 255, 1}, {127, 255, 1},
            {126, 126, 0}, {128, 128, 0}, {5, 5, 0}, {256, 254, 0}, {299, 259, 0}};
        // Points on the lines at 127 and 255 in both directions, including a crossing, against
        // nearby points that must stay 0.
        for (const auto& c : cases)
            EXPECT_EQ(get_pyramid_sample_point1(c.x, c.y, grid.get(), 0), c.value) << c.x << ", " << c.y;
    }
    PaintTestPattern1(g.get());
    EXPECT_EQ(get_pyramid_sample_point1(5, 3, g.get(), 0), 6);
    for (int64_t y = 0; y < 20; ++y)
        for (int64_t x = 0; x < 20; ++x) set_pyramid_sample_point_grey32_as_long(x, y, f.get(), 0, uint32_t(int32_t(x - 10)));
    ConvertLongPyrToFloatPyr(f.get(), 0, 0.25f);
    EXPECT_FLOAT_EQ(get_pyramid_sample_point_float(2, 0, f.get(), 0), -2.0f);
    // −2 becomes 0 and column 19's 9 × 0.25 = 2.25 becomes 1, while column 13's 0.75 already lies
    // in range and is kept.
    ClampFloatPyrToUnity(f.get());
    EXPECT_EQ(get_pyramid_sample_point_float(2, 0, f.get(), 0), 0.0f);
    EXPECT_EQ(get_pyramid_sample_point_float(19, 0, f.get(), 0), 1.0f);
    EXPECT_FLOAT_EQ(get_pyramid_sample_point_float(13, 0, f.get(), 0), 0.75f);
}

}  // namespace
