// The Laplacian of luminance in alpha, against a brute-force reference that
// wraps or clamps neighbours by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "pyramid/edge_strength.h"
#include "pyramid_fixture.h"

namespace {

TEST(EdgeStrength, SinglePixelOnBlackAndFlatAreas) {
    TestPyramid p(9, 9, kPyrColour8, 0);
    ASSERT_TRUE(p.ok);
    PaintLevelWords(p.get(), 0x404040FFu);
    // Flat grey has no edges: every alpha becomes 0, the colour bytes stay 0x40, and the returned
    // rectangle spans the full width of 9.
    EXPECT_EQ(StashEdgesInAlpha(p.get(), 0, 0).right, 9);
    for (int64_t y = 0; y < 9; ++y)
        for (int64_t x = 0; x < 9; ++x) ASSERT_EQ(get_pyramid_sample_point4_raw(x, y, p.get(), 0), 0x40404000u);
    PaintLevelWords(p.get(), 0x000000FFu);
    // The lone pixel has luminance (77 + 150 + 28) x 100 >> 8 = 99. Each of its four neighbours
    // gets 99, and the diagonal pixels get 0.
    set_pyramid_sample_point4(4, 4, p.get(), 0, 100, 100, 100, 255);
    StashEdgesInAlpha(p.get(), 0, 0);
    EXPECT_EQ(get_pyramid_sample_point4_raw(4, 4, p.get(), 0), 0x646464FFu);   // |-4 * 99| capped
    for (auto [x, y] : {std::pair{3, 4}, {5, 4}, {4, 3}, {4, 5}})
        EXPECT_EQ(get_pyramid_sample_point4_raw(x, y, p.get(), 0) & 255, 99u);
    EXPECT_EQ(get_pyramid_sample_point4_raw(3, 3, p.get(), 0) & 255, 0u);
}

TEST(EdgeStrength, MatchesBruteForceWithEveryEdgeRule) {
    for (int64_t edge : {0, 1, 2}) {
        // The last argument is the edge rule. The reference below treats 0 as clamping both axes,
        // 1 as wrapping both, and 2 as wrapping columns while clamping rows.
        TestPyramid p(13, 11, kPyrColour16, edge);
        ASSERT_TRUE(p.ok);
        std::mt19937 rng(uint32_t(edge) + 3);
        std::vector<int64_t> Y(13 * 11);
        FillLevel(p.get(), 0, [&](int64_t x, int64_t y, float* c) {
            for (int k = 0; k < 3; ++k) c[k] = float(rng() % 1000) / 1000.0f;
            c[3] = 1.0f;
            (void)x, (void)y;
        });
        for (int64_t y = 0; y < 11; ++y)
            for (int64_t x = 0; x < 13; ++x) {
                int64_t c[4];
                get_pyramid_sample_point64bit(x, y, p.get(), 0, &c[0], &c[1], &c[2], &c[3]);
                // The luminance weights add up to 255, and the shift divides by 256.
                Y[y * 13 + x] = (77 * c[0] + 150 * c[1] + 28 * c[2]) >> 8;
            }
        // This gives the neighbour lookup under the edge rule of this pass. Adding the size before
        // taking the modulus turns -1 into the last index.
        auto at = [&](int64_t x, int64_t y) {
            if (edge == 1 || edge == 2) x = (x + 13) % 13;
            else x = std::clamp<int64_t>(x, 0, 12);
            y = edge == 1 ? (y + 11) % 11 : std::clamp<int64_t>(y, 0, 10);
            return Y[y * 13 + x];
        };
        // A rectangle reaching well past the 13 x 11 level still covers the whole level. The
        // factor 3 matches the 3 x in the reference sum.
        StashEdgesInAlphaPart(p.get(), 0, 0, 3, VRect{-5, -5, 50, 50});
        for (int64_t y = 0; y < 11; ++y)
            for (int64_t x = 0; x < 13; ++x) {
                const int64_t e = 3 * (at(x - 1, y) + at(x + 1, y) + at(x, y - 1) + at(x, y + 1) - 4 * at(x, y));
                int64_t c[4];
                get_pyramid_sample_point64bit(x, y, p.get(), 0, &c[0], &c[1], &c[2], &c[3]);
                // The 16-bit alpha is capped at 32768, the full 16-bit value.
                ASSERT_EQ(c[3], std::min<int64_t>(std::abs(e), 32768)) << "edge " << edge << " " << x << "," << y;
            }
    }
}

TEST(EdgeStrength, DoublingScalesByTheLevelAndEmptyRectanglesDoNothing) {
    TestPyramid p(64, 64, kPyrColour8, 0);
    ASSERT_TRUE(p.ok);
    PaintLevelWords(p.get(), 0x000000FFu);
    // A 64 x 64 pyramid has an 8 x 8 level 3, and its pixel (3, 3) is set there.
    set_pyramid_sample_point4(3, 3, p.get(), 3, 6, 6, 6, 255);   // Y = 5
    // This rectangle has bottom and right above top and left, so it covers nothing. Pixel (2, 3)
    // keeps the alpha of 255 from the paint.
    StashEdgesInAlphaPart(p.get(), 3, 0, 1, VRect{4, 4, 2, 2});
    EXPECT_EQ(get_pyramid_sample_point4_raw(2, 3, p.get(), 3) & 255, 255u);
    // The third argument set to 1 multiplies the result by 2 to the power of the level, here 8.
    StashEdgesInAlphaPart(p.get(), 3, 1, 1, VRect{0, 0, 8, 8});
    EXPECT_EQ(get_pyramid_sample_point4_raw(2, 3, p.get(), 3) & 255, 40u);    // 5 × 2^3
    EXPECT_EQ(get_pyramid_sample_point4_raw(3, 3, p.get(), 3) & 255, 160u);   // 20 × 8
    // The levels run 64, 32, 16, 8, 4, 2, 1, so level 9 has no pixels.
    EXPECT_EQ(StashEdgesInAlpha(p.get(), 9, 0).bottom, 0);
}

TEST(EdgeStrength, GreySourceIntoColourAlphaAndAlphaScaling) {
    TestPyramid grey(6, 6, kPyrGrey8, 0), colour(5, 8, kPyrColour8, 0), none;
    ASSERT_TRUE(grey.ok && colour.ok);
    for (int64_t y = 0; y < 6; ++y)
        for (int64_t x = 0; x < 6; ++x) set_pyramid_sample_point1(x, y, grey.get(), 0, x == 2 && y == 2 ? 50 : 0);
    PaintLevelWords(colour.get(), 0x11223377u);
    // A grey pixel is its own luminance: 50 gives 4 x 50 = 200 at the centre and 50 at each
    // neighbour, while the colour bytes stay as painted.
    StashEdgesInAlphaPart_1_to_4(grey.get(), 0, 1, VRect{0, 0, 6, 6}, colour.get());
    EXPECT_EQ(get_pyramid_sample_point4_raw(2, 2, colour.get(), 0), 0x112233C8u);   // 200
    EXPECT_EQ(get_pyramid_sample_point4_raw(2, 1, colour.get(), 0) & 255, 50u);
    EXPECT_EQ(get_pyramid_sample_point4_raw(0, 0, colour.get(), 0) & 255, 0u);
    EXPECT_EQ(get_pyramid_sample_point4_raw(1, 7, colour.get(), 0) & 255, 0x77u);   // outside the grey rectangle
    // A null source clears alpha over the rectangle and leaves the colour bytes alone.
    StashEdgesInAlphaPart_1_to_4(none.get(), 0, 1, VRect{0, 0, 8, 8}, colour.get());
    EXPECT_EQ(get_pyramid_sample_point4_raw(4, 7, colour.get(), 0), 0x11223300u);

    set_pyramid_sample_point4_raw(1, 1, colour.get(), 0, 0x112233C9u);
    // A factor of 256 stands for one, since alpha is multiplied and then shifted right by 8.
    multiply_alpha(1, 1, colour.get(), 0, 256);
    EXPECT_EQ(get_pyramid_sample_point4_raw(1, 1, colour.get(), 0), 0x112233C9u);
    // 0xC9 = 201, and 201 x 128 >> 8 = 100 = 0x64.
    multiply_alpha(1, 1, colour.get(), 0, 128);
    EXPECT_EQ(get_pyramid_sample_point4_raw(1, 1, colour.get(), 0), 0x11223364u);
    // 100 x 384 >> 8 = 150; 150 x 512 >> 8 = 300 saturates at 255 (a wrapped
    // byte would read 44); a negative factor gives 0. The colour stays.
    multiply_alpha(1, 1, colour.get(), 0, 384);
    EXPECT_EQ(get_pyramid_sample_point4_raw(1, 1, colour.get(), 0), 0x11223396u);
    multiply_alpha(1, 1, colour.get(), 0, 512);
    EXPECT_EQ(get_pyramid_sample_point4_raw(1, 1, colour.get(), 0), 0x112233FFu);
    multiply_alpha(1, 1, colour.get(), 0, -3);
    EXPECT_EQ(get_pyramid_sample_point4_raw(1, 1, colour.get(), 0), 0x11223300u);
    // The position goes through the edge rule: wrapped, x = -1 is the last
    // column and y = 8 the fourth row; clamped, (-4, 99) is the corner (0, 7).
    TestPyramid wrapped(8, 5, kPyrColour8, 1);
    ASSERT_TRUE(wrapped.ok);
    PaintLevelWords(wrapped.get(), 0x000000C8u);
    // 0xC8 x 64 >> 8 = 50 lands on the wrapped position (7, 3).
    multiply_alpha(-1, 8, wrapped.get(), 0, 64);
    EXPECT_EQ(get_pyramid_sample_point4_raw(7, 3, wrapped.get(), 0) & 255, 50u);
    // Column 0 stays at 200, showing that -1 wrapped to the last column rather than clamping to
    // the first.
    EXPECT_EQ(get_pyramid_sample_point4_raw(0, 3, wrapped.get(), 0) & 255, 200u);
    set_pyramid_sample_point4_raw(0, 7, colour.get(), 0, 0x112233C8u);
    // This pyramid clamps, so the out-of-range position reaches the corner pixel primed just
    // above: 200 x 128 >> 8 = 100.
    multiply_alpha(-4, 99, colour.get(), 0, 128);
    EXPECT_EQ(get_pyramid_sample_point4_raw(0, 7, colour.get(), 0), 0x11223364u);
}

}  // namespace
