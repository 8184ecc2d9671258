// Level copies, scaling, rotated and panned copies against references
// computed here: exact pixels where a copy must be exact, closed forms of
// linear ramps (which the symmetric kernels reproduce) where it filters.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "pyramid/level_copy.h"
#include "pyramid/mipmap.h"
#include "pyramid_fixture.h"

namespace {

// Red and green ramps in x and y, blue constant, opaque.
void PaintRamp(PyramidDescriptor* p, float dx, float dy) {
    // Each value is truncated to an integer; with the sizes used below they stay within a byte,
    // since with dx 3 on 64 columns red tops out at 20 + 3 × 63 = 209, and with dx 6 on 32 columns
    // at 206.
    for (int64_t y = 0; y < p->height[0]; ++y)
        for (int64_t x = 0; x < p->width[0]; ++x)
            set_pyramid_sample_point4(x, y, p, 0, int64_t(20 + dx * x), int64_t(30 + dy * y), 77, 255);
}

// Each component is k / 255 for a whole k from 0 to 255, so it falls on an 8-bit step, and a fixed
// seed gives each test the same picture on every run.
void PaintRandom(PyramidDescriptor* p, uint32_t seed) {
    std::mt19937 rng(seed);
    FillLevel(p, 0, [&](int64_t, int64_t, float* c) {
        for (int k = 0; k < 4; ++k) c[k] = float(rng() % 256) / 255.0f;
    });
}

// Compares whole 32-bit pixels, so that exact-copy checks cover every component at once, whatever
// their order in the word.
uint32_t Word(const PyramidDescriptor* p, int64_t L, int64_t x, int64_t y) {
    return get_pyramid_sample_point4_raw(x, y, p, L);
}

TEST(LevelCopy, EqualSizesCopyLevelZeroExactlyAndRebuildTheRest) {
    TestPyramid a(70, 45, kPyrColour8, 0), b(70, 45, kPyrColour8, 0);
    ASSERT_TRUE(a.ok && b.ok);
    PaintRandom(a.get(), 3);
    // Equal sizes: level 0 must be copied word for word, and B must report all its levels as
    // built.
    CopyOrScalePyrToPyr(a.get(), b.get());
    for (int64_t y = 0; y < 45; ++y)
        for (int64_t x = 0; x < 70; ++x) ASSERT_EQ(Word(b.get(), 0, x, y), Word(a.get(), 0, x, y));
    EXPECT_EQ(b->mipmapState, kMipmapAll);
    // The smaller levels are what the standard reduction makes of level 0.
    paint_mipmap_of_pyramid(a.get());
    // Reducing A only after the copy means both pyramids reduce the same level 0, so any
    // difference lies in how B's smaller levels were made.
    for (int64_t L = 1; L <= a->topLevel; ++L)
        for (int64_t y = 0; y < a->height[L]; ++y)
            for (int64_t x = 0; x < a->width[L]; ++x) ASSERT_EQ(Word(b.get(), L, x, y), Word(a.get(), L, x, y));
}

TEST(LevelCopy, DestinationWithoutSmallerLevelsKeepsThemAfterAScale) {
    TestPyramid a(64, 64, kPyrColour8, 0), b(32, 32, kPyrColour8, -1);
    ASSERT_TRUE(a.ok && b.ok);
    PaintRandom(a.get(), 4);
    paint_mipmap_of_pyramid(a.get());
    // A marker in B's level 1: B was made with -1 as its last argument, so the scale must leave
    // its smaller levels alone and report only level 0 as valid.
    set_pyramid_sample_point4_raw(0, 0, b.get(), 1, 0x12345678u);
    CopyOrScalePyrToPyr(a.get(), b.get());
    EXPECT_EQ(Word(b.get(), 1, 0, 0), 0x12345678u);
    EXPECT_EQ(b->mipmapState, kMipmapLevel0);
}

TEST(LevelCopy, SlowCopyConvertsBetweenKinds) {
    TestPyramid rgb(9, 7, kPyrColour8, 0), grey(9, 7, kPyrGrey16, 0), wide(9, 7, kPyrColour16, 0), flt(5, 4, kPyrColourFloat, 0);
    ASSERT_TRUE(rgb.ok && grey.ok && wide.ok && flt.ok);
    set_pyramid_sample_point4(2, 3, rgb.get(), 0, 255, 0, 0, 255);
    set_pyramid_sample_point4(4, 1, rgb.get(), 0, 51, 102, 204, 128);
    CopyLevelToLevel(rgb.get(), grey.get(), 0);   // colour to grey: 0.3 R + 0.59 G + 0.11 B
    EXPECT_NEAR(get_pyramid_sample_point16bit(2, 3, grey.get(), 0), 0.3 * 32768, 1.0);
    // (15.3 + 60.18 + 22.44) / 255 × 32768 is about 12583; the wider tolerance absorbs rounding of
    // three weighted terms.
    EXPECT_NEAR(get_pyramid_sample_point16bit(4, 1, grey.get(), 0), (0.3 * 51 + 0.59 * 102 + 0.11 * 204) / 255 * 32768, 2.0);
    CopyLevelToLevel(grey.get(), wide.get(), 0);   // grey to colour: (g, g, g, 1)
    int64_t c[4];
    get_pyramid_sample_point64bit(2, 3, wide.get(), 0, &c[0], &c[1], &c[2], &c[3]);
    EXPECT_EQ(c[0], c[1]);
    EXPECT_EQ(c[1], c[2]);
    // The grey of pure red, about 9830, must reach all three colour channels, with alpha at the
    // full 32768.
    EXPECT_NEAR(c[0], 0.3 * 32768, 2.0);
    EXPECT_EQ(c[3], 32768);
    CopyLevelToLevel(rgb.get(), flt.get(), 0);     // over the common extent only
    float f[4];
    // FLT is only 5 × 4, so pixel (4, 1) lies in the extent shared with the 9 × 7 source and must
    // have been copied.
    get_pyramid_sample_point128bit_floats(4, 1, flt.get(), 0, f);
    EXPECT_FLOAT_EQ(f[2], 204.0f / 255.0f);
    EXPECT_NEAR(f[3], 128.0f / 255.0f, 1e-6);
}

TEST(LevelCopy, ScaledCopyMatchesTheRampItSamples) {
    TestPyramid a(64, 64, kPyrColour8, 0), b(32, 32, kPyrColour8, 0);
    ASSERT_TRUE(a.ok && b.ok);
    PaintRamp(a.get(), 3.0f, 2.0f);
    paint_mipmap_of_pyramid(a.get());
    CopyOrScalePyrToPyr(a.get(), b.get());
    // Rows and columns 3 to 28 stay clear of the border, where the filter reads clamped pixels and
    // the ramp bends; for x = 10, sx = 20.5 and red should be 20 + 61.5 = 81.5, within 2.
    for (int64_t y = 3; y < 29; ++y)
        for (int64_t x = 3; x < 29; ++x) {
            // Destination pixel x covers source pixels 2x and 2x + 1.
            const double sx = 2.0 * x + 0.5, sy = 2.0 * y + 0.5;
            int64_t c[4];
            get_pyramid_sample_point4(x, y, b.get(), 0, &c[0], &c[1], &c[2], &c[3]);
            ASSERT_NEAR(c[0], 20 + 3.0 * sx, 2.0) << x << "," << y;
            ASSERT_NEAR(c[1], 30 + 2.0 * sy, 2.0) << x << "," << y;
            ASSERT_NEAR(c[2], 77, 1.0);
            ASSERT_NEAR(c[3], 255, 1.0);
        }
}

TEST(LevelCopy, RotatedCopiesMatchTheTurnedRamp) {
    TestPyramid a(32, 32, kPyrColour8, 0), b(32, 32, kPyrColour8, 0);
    ASSERT_TRUE(a.ok && b.ok);
    PaintRamp(a.get(), 6.0f, 5.0f);
    paint_mipmap_of_pyramid(a.get());
    for (double degrees : {90.0, 30.0, -75.0}) {
        const double t = degrees * M_PI / 180.0;
        const float cs = float(std::cos(t)), sn = float(std::sin(t));
        CopyPartOfAtoBSpun2(a.get(), b.get(), VRect{0, 0, 32, 32}, 0, cs, sn);
        for (int64_t y = 0; y < 32; ++y)
            for (int64_t x = 0; x < 32; ++x) {
                // Turned about the centre in unit coordinates, then back to A's pixels.
                const double u = (x + 0.5) / 32 - 0.5, v = (y + 0.5) / 32 - 0.5;
                // At 90 degrees this reduces to ax = 31 − y and ay = x: B(5, 10) reads A(21, 5),
                // so red 20 + 6 × 21 = 146 and green 30 + 5 × 5 = 55.
                const double ax = (u * cs - v * sn + 0.5) * 32 - 0.5, ay = (u * sn + v * cs + 0.5) * 32 - 0.5;
                if (ax < 3 || ay < 3 || ax > 28 || ay > 28) continue;   // the ramp is clamped at the edges
                int64_t c[4];
                get_pyramid_sample_point4(x, y, b.get(), 0, &c[0], &c[1], &c[2], &c[3]);
                ASSERT_NEAR(c[0], 20 + 6.0 * ax, 2.0) << degrees << ": " << x << "," << y;
                ASSERT_NEAR(c[1], 30 + 5.0 * ay, 2.0) << degrees << ": " << x << "," << y;
            }
        // A rectangle of A turned about A's centre, each of its pixels
        // written at the offsets (3, 2) onwards of B; nothing else of B.
        PaintLevelWords(b.get(), 0x000000FFu);
        // Fields are top, left, bottom, right, matching the offsets checked in the rectangle-copy
        // test, so this takes 18 columns from 6 and 16 rows from 4, landing in B at columns 3 to
        // 20 and rows 2 to 17.
        const VRect r{4, 6, 20, 24};
        CopyPartOfAtoBSpun(a.get(), r, b.get(), 3, 2, 0, cs, sn);
        for (int64_t y = 0; y < 32; ++y)
            for (int64_t x = 0; x < 32; ++x) {
                const int64_t i = x - 3, j = y - 2;
                if (i < 0 || j < 0 || i >= r.right - r.left || j >= r.bottom - r.top) {
                    ASSERT_EQ(get_pyramid_sample_point4_raw(x, y, b.get(), 0), 0x000000FFu) << x << "," << y;
                    continue;
                }
                // The reference turns the rectangle's own pixel (r.left + i, r.top + j) about A's
                // centre; the offset (3, 2) only moves where it lands. At 90 degrees B(3, 2) reads
                // A(27, 6): red 182, green 60.
                const double u = (r.left + i + 0.5) / 32 - 0.5, v = (r.top + j + 0.5) / 32 - 0.5;
                const double ax = (u * cs - v * sn + 0.5) * 32 - 0.5, ay = (u * sn + v * cs + 0.5) * 32 - 0.5;
                if (ax < 3 || ay < 3 || ax > 28 || ay > 28) continue;
                int64_t c[4];
                get_pyramid_sample_point4(x, y, b.get(), 0, &c[0], &c[1], &c[2], &c[3]);
                ASSERT_NEAR(c[0], 20 + 6.0 * ax, 2.0) << degrees << ": " << x << "," << y;
                ASSERT_NEAR(c[1], 30 + 5.0 * ay, 2.0) << degrees << ": " << x << "," << y;
            }
    }
}

TEST(LevelCopy, PannedCopyWrapsByTheSourceSize) {
    TestPyramid a(23, 17, kPyrColour8, 0), b(23, 17, kPyrColour8, 1), c(23, 17, kPyrColour16, 0);
    ASSERT_TRUE(a.ok && b.ok && c.ok);
    PaintRandom(b.get(), 8);
    FillAWithBPanned(a.get(), b.get(), 23, 17);   // a whole turn: the same picture
    for (int64_t y = 0; y < 17; ++y)
        for (int64_t x = 0; x < 23; ++x) ASSERT_EQ(Word(a.get(), 0, x, y), Word(b.get(), 0, x, y));
    for (auto [dx, dy] : {std::pair<int64_t, int64_t>{5, -3}, {-30, 40}, {0, 16}}) {
        FillAWithBPanned(a.get(), b.get(), dx, dy);
        for (int64_t y = 0; y < 17; ++y)
            for (int64_t x = 0; x < 23; ++x) {
                // The double modulo keeps indices in range for negative offsets: dx −30 gives −30
                // % 23 = −7, then (−7 + 23) % 23 = 16, so column 0 reads B's column 16; dy 40
                // gives row 6.
                const int64_t sx = (((x + dx) % 23) + 23) % 23, sy = (((y + dy) % 17) + 17) % 17;
                ASSERT_EQ(Word(a.get(), 0, x, y), Word(b.get(), 0, sx, sy)) << dx << "," << dy;
            }
    }
    // Into another kind through unit colour.
    FillAWithBPanned(c.get(), b.get(), 1, 0);
    int64_t w[4];
    get_pyramid_sample_point64bit(0, 0, c.get(), 0, &w[0], &w[1], &w[2], &w[3]);
    // With a pan of 1, C's column 0 reads B's column 1; its top byte, rescaled to the 16-bit unit
    // 32768, gives 16448 for 128 and 32768 for 255.
    EXPECT_EQ(w[0], int64_t(Word(b.get(), 0, 1, 0) >> 24) * 32768 / 255);
}

TEST(LevelCopy, RectangleCopiesLandAtTheOffsetAndStayInside) {
    TestPyramid a(20, 20, kPyrColour8, 0), b(10, 10, kPyrColour8, 0), f(10, 10, kPyrColour16, 0);
    ASSERT_TRUE(a.ok && b.ok && f.ok);
    PaintRandom(a.get(), 11);
    FillLevel(f.get(), 0, [](int64_t, int64_t, float* c) { c[0] = c[1] = c[2] = c[3] = 0.0f; });
    CopyPartOfAtoB_4(a.get(), VRect{2, 3, 9, 12}, b.get(), 4, 5, 0);
    for (int64_t j = 0; j < 7; ++j)
        for (int64_t i = 0; i < 9; ++i) {
            // The 9 × 7 rectangle placed at (4, 5) overruns the 10 × 10 B, so only the 6 × 5 part
            // in columns 4 to 9 and rows 5 to 9 is checked.
            if (4 + i >= 10 || 5 + j >= 10) continue;
            ASSERT_EQ(Word(b.get(), 0, 4 + i, 5 + j), Word(a.get(), 0, 3 + i, 2 + j));
        }
    CopyPartOfAtoB_4(a.get(), VRect{0, 0, 20, 20}, f.get(), 0, 0, 0);   // 8-byte pixels are no words: nothing
    int64_t w[4];
    get_pyramid_sample_point64bit(3, 3, f.get(), 0, &w[0], &w[1], &w[2], &w[3]);
    EXPECT_EQ(w[0] + w[1] + w[2] + w[3], 0);
    CopyPartOfAtoB(a.get(), VRect{1, 1, 3, 3}, f.get(), 8, 8, 0);
    get_pyramid_sample_point64bit(9, 9, f.get(), 0, &w[0], &w[1], &w[2], &w[3]);
    // The 2 × 2 block from (1, 1) lands at (8, 8), so B's (9, 9) holds A's (2, 2), with its byte
    // red rescaled to 32768.
    EXPECT_EQ(w[0], int64_t(Word(a.get(), 0, 2, 2) >> 24) * 32768 / 255);
}

TEST(LevelCopy, CheapScaleTakesTheNearestPixelAtEveryLevel) {
    TestPyramid a(40, 40, kPyrColour8, 0), b(20, 20, kPyrColour8, 0);
    ASSERT_TRUE(a.ok && b.ok);
    PaintRandom(a.get(), 12);
    ScalePyrAToBCheaply(a.get(), 0, b.get(), 1, 0);   // level 1 of B is 10 x 10: every 4th pixel
    // Column x of level 1 takes A's 4x + 1, the first of the two middle pixels of the four it
    // spans.
    for (int64_t y = 0; y < 10; ++y)
        for (int64_t x = 0; x < 10; ++x) ASSERT_EQ(Word(b.get(), 1, x, y), Word(a.get(), 0, 4 * x + 1, 4 * y + 1));
}

TEST(LevelCopy, LinearVariantsScaleFloatGreyAndRebuildWithWrapping) {
    TestPyramid a(32, 32, kPyrGreyFloat, 0), b(16, 16, kPyrGreyFloat, 0), c(32, 32, kPyrGreyFloat, 0);
    ASSERT_TRUE(a.ok && b.ok && c.ok);
    // Every level of A is set, not only level 0, so that none of A's smaller levels is left unset.
    for (int64_t L = 0; L <= a->topLevel; ++L)
        for (int64_t y = 0; y < a->height[L]; ++y)
            for (int64_t x = 0; x < a->width[L]; ++x) set_pyramid_sample_point_float(x, y, a.get(), L, 0.25f);
    set_pyramid_sample_point_float(5, 6, a.get(), 0, 0.75f);
    CopyOrScalePyrToPyr_linear(a.get(), c.get());   // equal sizes: a copy
    EXPECT_EQ(get_pyramid_sample_point_float(5, 6, c.get(), 0), 0.75f);
    // The linear copy leaves the destination wrapping (edge mode 1), the edge rule the linear
    // reduction itself sets.
    EXPECT_EQ(c->edgeMode, 1);
    EXPECT_EQ(c->mipmapState, 2);
    // A is flat again, so a linear scale and rebuild must give 0.25 everywhere, within float
    // rounding, at every level of B.
    set_pyramid_sample_point_float(5, 6, a.get(), 0, 0.25f);
    CopyOrScalePyrToPyr_linear(a.get(), b.get());
    EXPECT_EQ(b->edgeMode, 1);
    for (int64_t L = 0; L <= b->topLevel; ++L)
        for (int64_t y = 0; y < b->height[L]; ++y)
            for (int64_t x = 0; x < b->width[L]; ++x)
                ASSERT_NEAR(get_pyramid_sample_point_float(x, y, b.get(), L), 0.25f, 1e-5f) << L << ": " << x << "," << y;
    EXPECT_EQ(b->mipmapState, kMipmapAll);
    // The linear reduction makes float grey levels only: any other kind is
    // left holding level 0 alone, and says so.
    TestPyramid k(8, 8, kPyrColour8, 0), m(8, 8, kPyrColour8, 0);
    // An 8-bit colour pair: the linear path still copies level 0, but cannot reduce this kind.
    PaintLevelWords(k.get(), 0x10203040u);
    CopyOrScalePyrToPyr_linear(k.get(), m.get());
    EXPECT_EQ(get_pyramid_sample_point4_raw(7, 7, m.get(), 0), 0x10203040u);
    EXPECT_EQ(m->edgeMode, 1);
    EXPECT_EQ(m->mipmapState, kMipmapLevel0);
}

TEST(LevelCopy, LevelOfDetailFollowsTheSizeRatio) {
    TestPyramid a(256, 256, kPyrColour8, 0), b(32, 32, kPyrColour8, 0);
    int64_t L;
    float f;
    // 256 to 32 is a size ratio of 8; with 0.5 passed last, level 2 and a fraction of 0.5 are
    // expected.
    GetCompression(a.get(), b.get(), &L, &f, 0.5f);
    EXPECT_EQ(L, 2);
    EXPECT_FLOAT_EQ(f, 0.5f);
    GetCompression(b.get(), a.get(), &L, &f, 0.0f);   // enlarging: level 0
    EXPECT_EQ(L, 0);
    EXPECT_EQ(f, 0.0f);
}

}  // namespace

// Two pyramids of the same size whose pixels are both four bytes wide but of
// different kinds (packed colour, float grey) are not copied byte for byte:
// the colour's luma arrives as a float, and back as a grey colour.
TEST(LevelCopy, EqualLayoutsOfDifferentKindsConvert) {
    TestPyramid c(20, 10, kPyrColour8, 0), f(20, 10, kPyrGreyFloat, 0);
    ASSERT_TRUE(c.ok && f.ok);
    // Pure red with full alpha: its luma weight 0.3 becomes the float grey at every pixel, checked
    // here at the far corner (19, 9).
    PaintLevelWords(c.get(), 0xFF0000FFu);
    CopyLevelToLevel(c.get(), f.get(), 0);
    EXPECT_NEAR(get_pyramid_sample_point_float(19, 9, f.get(), 0), 0.3f, 1e-6f);
    set_pyramid_sample_point_float(3, 4, f.get(), 0, 0.5f);
    CopyLevelToLevel(f.get(), c.get(), 0);
    int64_t k[4];
    get_pyramid_sample_point4(3, 4, c.get(), 0, &k[0], &k[1], &k[2], &k[3]);
    // The grey 0.5 comes back as 0.5 × 255 = 127.5, stored as 127 in red and green alike, with
    // alpha opaque.
    EXPECT_EQ(k[0], 127);
    EXPECT_EQ(k[1], 127);
    EXPECT_EQ(k[3], 255);
}
