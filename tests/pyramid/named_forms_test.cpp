// The store's, readers', reductions', samplers' and painters' other named
// forms, each against its closed form: the allocators by kind or byte size,
// the clamping and unclamped accessors, the single-level and gradient
// reductions, the half-resolution and bilinear forms, HSV, and the patterns,
// chunks and stripes of whole levels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "pyramid/colour_models.h"
#include "pyramid/image_fill.h"
#include "pyramid/kernels.h"
#include "pyramid/level_copy.h"
#include "pyramid/level_paint.h"
#include "pyramid/mipmap.h"
#include "pyramid/pixels.h"
#include "pyramid/sampling.h"
#include "pyramid_fixture.h"
#include "records/data.h"

namespace {

// Every byte of every tile 0: allocation leaves the blocks as they come.
void Clear(PyramidDescriptor* pyr) {
    for (int64_t i = 0; i < pyr->tileCount; ++i) std::memset(pyr->tiles[i].pixels, 0, size_t(BytesInTile(pyr, i)));
}

TEST(NamedForms, AllocatorsByKindAndByByteSize) {
    // Byte sizes to kinds: 1 grey bytes, 2 single 16-bit, anything else colour words.
    const int64_t sizes[][2] = {{1, 0}, {2, 2}, {3, 3}, {4, 3}, {8, 3}, {16, 3}, {0, 3}};
    for (const auto& s : sizes) EXPECT_EQ(pyrkind_from_bytesize(s[0]), s[1]) << s[0];
    using ByKind = int64_t (*)(PyramidDescriptor*, int64_t, int64_t, int64_t, int64_t);
    const ByKind byKind[] = {TryToAllocatePyramid_new, TryToAllocateCanvas_new};
    const ByKind bySize[] = {TryToAllocatePyramid_old, TryToAllocateCanvas_old, TryToAllocatePyramidOrCanvas_old};
    for (ByKind f : byKind) {
        TestPyramid p;
        ASSERT_EQ(f(p.get(), 600, 30, kPyrColour16, 2), 1);
        EXPECT_EQ(p->kind, kPyrColour16);
        EXPECT_EQ(p->edgeMode, 2);
        EXPECT_EQ(p->bordered, 0);
        EXPECT_EQ(f(p.get(), 0, 30, kPyrColour16, 2), 0);
    }
    for (ByKind f : bySize) {
        TestPyramid p;
        ASSERT_EQ(f(p.get(), 10, 10, 1, 0), 1);
        EXPECT_EQ(p->kind, kPyrGrey8);
        ASSERT_EQ(f(p.get(), 10, 10, 4, 1), 1);
        EXPECT_EQ(p->kind, kPyrColour8);
        EXPECT_EQ(p->edgeMode, 1);
        EXPECT_EQ(f(nullptr, 10, 10, 4, 1), 0);
    }
}

TEST(NamedForms, MainPyramidOfTheHostsKindAndTileGeometry) {
    auto data = std::make_unique<Data>();
    std::memset(static_cast<void*>(data.get()), 0, sizeof(Data));
    PyramidDescriptor* main = &data->pyramids[kMainInputPyramid];
    InitPyramidProcs(main);
    // Outside a host call the host's image is none of the named modes: kind 3.
    ASSERT_TRUE(AllocateColorPyramids(600, 520, data.get()));
    EXPECT_EQ(main->kind, kPyrColour8);
    EXPECT_EQ(main->width[0], 600);
    EXPECT_FALSE(AllocateColorPyramids(0, 520, data.get()) && main->width[0] == 0);
    EXPECT_FALSE(AllocateColorPyramids(10, 10, nullptr));
    // Tiles of level 0: 512 x 512, 88 x 512, 512 x 8, 88 x 8 pixels of blocks 512 wide.
    const int64_t pixels[] = {512 * 512, 512 * 512, 512 * 8, 512 * 8};
    for (int64_t i = 0; i < 4; ++i) EXPECT_EQ(PixelsInTile(main, i), pixels[i]) << i;
    EXPECT_EQ(PixelsInTile(main, main->tileCount), 0);
    VRect r{1, 2, 3, 4};
    GetBoundingRectOfPyrLevel(main, 1, &r);
    EXPECT_EQ(r.bottom, 260);
    EXPECT_EQ(r.right, 300);
    GetBoundingRectOfPyrLevel(main, main->topLevel + 1, &r);
    EXPECT_EQ(r.bottom, 0);
    EXPECT_EQ(r.right, 0);
    GetBoundingRectOfPyrLevel(nullptr, 0, &r);
    EXPECT_EQ(r.right, 0);
    GetBoundingRectOfPyrLevel(main, 0, nullptr);
    // The tile holding a point (clamped into the level), and the row of any block.
    EXPECT_EQ(get_width_of_pyr_tile(599, 519, main, 0), main->firstTile[0] + 3);
    EXPECT_EQ(get_width_of_pyr_tile(-5, 900, main, 0), main->firstTile[0] + 2);
    EXPECT_EQ(get_pixels_per_row_for_pyr_tile(), 512);
    DisposePyramidData(main);
}

TEST(NamedForms, ClampingAndUnclampedAccessors) {
    TestPyramid f(8, 6, kPyrGreyFloat, 1), s(8, 6, kPyrGrey16, 1), q(8, 6, kPyrColourFloat, 1);
    TestPyramid c(8, 6, kPyrColour8, 0), w(8, 6, kPyrColour16, 0);
    ASSERT_TRUE(f.ok && s.ok && q.ok && c.ok && w.ok);
    for (TestPyramid* p : {&f, &s, &q, &c, &w}) Clear(p->get());
    set_pyramid_sample_point_grey32_as_float(7, 5, f.get(), 0, 0.75f);
    set_pyramid_sample_point_grey32_as_float(8, 5, f.get(), 0, 9.0f);  // outside: nothing
    // The clamping read ignores the wrap of edge rule 1: (99, 99) is (7, 5).
    EXPECT_EQ(get_pyramid_sample_point_grey32_as_float(99, 99, f.get(), 0), 0.75f);
    uint32_t bits;
    const float three = 0.75f;
    std::memcpy(&bits, &three, 4);
    EXPECT_EQ(get_pyramid_sample_point_grey32_as_long(7, 5, f.get(), 0), bits);
    EXPECT_EQ(get_pyramid_sample_point_grey32_as_long(-1, 5, f.get(), 0), bits);  // wrapped by the edge rule
    set_pyramid_sample_point16bitgray(2, 3, s.get(), 0, 40000);
    EXPECT_EQ(get_pyramid_sample_point16bitgray(2, 3, s.get(), 0), 40000 - 65536);  // sign-extended
    EXPECT_EQ(get_pyramid_sample_point16bit(2, 3, s.get(), 0), 40000);

    set_pyramid_sample_point128bit_floats(0, 0, q.get(), 0, 0.25f, 0.5f, 2.0f, 1.0f);
    int64_t wds[4];
    get_pyramid_sample_point128bit(-1, 0, q.get(), 0, &wds[0], &wds[1], &wds[2], &wds[3]);  // wraps to column 7
    EXPECT_EQ(wds[0], 0);
    get_pyramid_sample_point128bit(8, 6, q.get(), 0, &wds[0], &wds[1], &wds[2], &wds[3]);  // wraps to (0, 0)
    const float two = 2.0f;
    std::memcpy(&bits, &two, 4);
    EXPECT_EQ(wds[2], bits);
    float fl[4];
    get_pyramid_sample_point128bit_HDRcomponent_call(-3, -3, q.get(), 0, &fl[0], &fl[1], &fl[2], &fl[3]);  // clamped
    EXPECT_EQ(fl[0], 0.25f);
    EXPECT_EQ(fl[2], 2.0f);

    set_pyramid_sample_point_unclamped4_call(3, 2, c.get(), 0, 10, 20, 30, 40);
    EXPECT_EQ(get_pyramid_sample_point4_raw(3, 2, c.get(), 0), 0x0A141E28u);
    set_pyramid_sample_point_unclamped64bit_call(3, 2, w.get(), 0, 1, 2, 3, 32768);
    int64_t k[4];
    get_pyramid_sample_point64bit(3, 2, w.get(), 0, &k[0], &k[1], &k[2], &k[3]);
    EXPECT_EQ(k[3], 32768);
    set_pyramid_sample_point_unclampedColorcall(4, 4, c.get(), 0, 1, 2, 3, 4);
    set_pyramid_sample_point_unclampedColorcall(4, 4, w.get(), 0, 5, 6, 7, 8);
    set_pyramid_sample_point_unclampedColorcall(4, 4, f.get(), 0, 5, 6, 7, 8);  // no colour: untouched
    EXPECT_EQ(get_pyramid_sample_point4_raw(4, 4, c.get(), 0), 0x01020304u);
    get_pyramid_sample_point64bit(4, 4, w.get(), 0, &k[0], &k[1], &k[2], &k[3]);
    EXPECT_EQ(k[0], 5);
    EXPECT_EQ(k[3], 8);
    EXPECT_EQ(get_pyramid_sample_point_float(4, 4, f.get(), 0), 0.0f);
}

// The forwarding forms read what their accessors read: the edge rule of the
// pyramid (rule 1 wraps once), the level they are given, every component.
TEST(NamedForms, ForwardingReadsAndRawWords) {
    TestPyramid w(8, 6, kPyrColour16, 1), q(8, 6, kPyrColourFloat, 1), t(8, 6, kPyrGradient, 1);
    TestPyramid c(8, 6, kPyrColour8, 0), f(8, 6, kPyrGreyFloat, 0);
    ASSERT_TRUE(w.ok && q.ok && t.ok && c.ok && f.ok);
    for (TestPyramid* p : {&w, &q, &t, &c, &f}) Clear(p->get());
    int64_t k[4] = {-9, -9, -9, -9};
    set_pyramid_sample_point64bit(7, 5, w.get(), 0, 1, 40000, 3, 32768);
    get_pyramid_sample_point64bitcall(-1, -1, w.get(), 0, &k[0], &k[1], &k[2], &k[3]);
    EXPECT_EQ((std::vector<int64_t>{k[0], k[1], k[2], k[3]}), (std::vector<int64_t>{1, 40000, 3, 32768}));
    set_pyramid_sample_point128bit_floats(0, 0, q.get(), 0, 0.25f, 0.5f, 2.0f, 1.0f);
    get_pyramid_sample_point128bitcall(8, 6, q.get(), 0, &k[0], &k[1], &k[2], &k[3]);  // wraps to (0, 0)
    const float fs[4] = {0.25f, 0.5f, 2.0f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        uint32_t bits;
        std::memcpy(&bits, &fs[i], 4);
        EXPECT_EQ(k[i], int64_t(bits)) << i;
    }
    set_pyramid_sample_pointFourShorts(2, 3, t.get(), 0, -5, 32767, -32768);
    k[3] = 77;
    get_pyramid_sample_pointFourShortscall(10, 3, t.get(), 0, &k[0], &k[1], &k[2]);  // 10 wraps to 2
    EXPECT_EQ((std::vector<int64_t>{k[0], k[1], k[2], k[3]}), (std::vector<int64_t>{-5, 32767, -32768, 77}));

    // Packed words: the clamping read takes the nearest pixel inside, the
    // unclamped one the pixel named.
    set_pyramid_sample_point4(7, 0, c.get(), 0, 10, 20, 30, 40);
    set_pyramid_sample_point4(3, 2, c.get(), 0, 1, 2, 3, 4);
    EXPECT_EQ(get_pyramid_sample_point_longint(50, -3, c.get(), 0), 0x0A141E28u);
    EXPECT_EQ(get_pyramid_sample_point_longint(3, 2, c.get(), 0), 0x01020304u);
    EXPECT_EQ(get_pyramid_sample_point_longint_unclamped(3, 2, c.get(), 0), 0x01020304u);
    EXPECT_EQ(get_pyramid_sample_point_longint_unclamped(7, 0, c.get(), 0), 0x0A141E28u);
    get_pyramid_sample_point4call(9, 9, c.get(), 0, &k[0], &k[1], &k[2], &k[3]);  // clamped to (7, 5): zeros
    EXPECT_EQ((std::vector<int64_t>{k[0], k[1], k[2], k[3]}), (std::vector<int64_t>{0, 0, 0, 0}));
    get_pyramid_sample_point4call(-4, 0, c.get(), 0, &k[0], &k[1], &k[2], &k[3]);  // clamped to (0, 0)
    EXPECT_EQ(k[0], 0);
    get_pyramid_sample_point4call(3, 2, c.get(), 0, &k[0], &k[1], &k[2], &k[3]);
    EXPECT_EQ((std::vector<int64_t>{k[0], k[1], k[2], k[3]}), (std::vector<int64_t>{1, 2, 3, 4}));
    set_pyramid_sample_point_float(6, 4, f.get(), 0, -1.5f);
    EXPECT_EQ(get_pyramid_sample_point_float_unclamped(6, 4, f.get(), 0), -1.5f);
    EXPECT_EQ(get_pyramid_sample_point_float_unclamped(5, 4, f.get(), 0), 0.0f);

    // Writers of raw words: the checked one refuses pixels outside the level.
    set_pyramid_sample_point_longint(1, 1, c.get(), 0, 0xCAFEF00Du);
    set_pyramid_sample_point_longint(8, 1, c.get(), 0, 0x11111111u);   // beyond maxX: nothing
    set_pyramid_sample_point_longint(-1, 1, c.get(), 0, 0x11111111u);  // negative: nothing
    EXPECT_EQ(get_pyramid_sample_point4_raw(1, 1, c.get(), 0), 0xCAFEF00Du);
    EXPECT_EQ(get_pyramid_sample_point4_raw(7, 1, c.get(), 0), 0u);
    EXPECT_EQ(get_pyramid_sample_point4_raw(0, 1, c.get(), 0), 0u);
    set_pyramid_sample_point_longint_unclamped(7, 5, c.get(), 0, 0x0BADBEEFu);
    EXPECT_EQ(get_pyramid_sample_point4_raw(7, 5, c.get(), 0), 0x0BADBEEFu);
    set_pyramid_sample_point_float_unclamped(0, 5, f.get(), 0, 3.25f);
    EXPECT_EQ(get_pyramid_sample_point_float(0, 5, f.get(), 0), 3.25f);
    uint32_t words[4];
    std::memcpy(words, fs, sizeof words);
    set_pyramid_sample_point128bit(5, 5, q.get(), 0, words[3], words[2], words[1], words[0]);
    set_pyramid_sample_point128bit(8, 5, q.get(), 0, 1, 1, 1, 1);  // outside: nothing
    float back[4];
    get_pyramid_sample_point128bit_floats(5, 5, q.get(), 0, back);
    EXPECT_EQ((std::vector<float>{back[0], back[1], back[2], back[3]}), (std::vector<float>{1.0f, 2.0f, 0.5f, 0.25f}));
    get_pyramid_sample_point128bit_floats(0, 5, q.get(), 0, back);
    EXPECT_EQ(back[0], 0.0f);
}

// Uniform levels filter to themselves: 8-bit grey 100 at level 0 and 40 at
// level 1; colour (200, 100, 50, 255) at level 0 and (0, 100, 250, 255) at
// level 1, blended a quarter of the way to level 1.
TEST(NamedForms, ForwardingSamplers) {
    TestPyramid g(64, 64, kPyrGrey8, 0), c(64, 64, kPyrColour8, 0);
    ASSERT_TRUE(g.ok && c.ok);
    PaintLevelSolidColor1(g.get(), 0, 100);
    PaintLevelSolidColor1(g.get(), 1, 40);
    EXPECT_NEAR(gauss_pyramid_sample1_call(g.get(), 0, 20.3f, 30.7f), 100.0f, 1e-3f);
    EXPECT_NEAR(gauss_pyramid_sample1_call(g.get(), 1, 10.3f, 5.7f), 40.0f, 1e-3f);
    PaintLevelSolidColor(c.get(), 0, 200, 100, 50, 255);
    PaintLevelSolidColor(c.get(), 1, 0, 100, 250, 255);
    float out[4];
    blurred_unit_gauss_pyramid_sample4call(c.get(), 0, 0.25f, 0.4f, 0.6f, out);
    const float expected[4] = {150.0f, 100.0f, 100.0f, 255.0f};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(out[i], expected[i], 1e-2f) << i;
}

TEST(NamedForms, DefaultKernelIsTheSinc) {
    auto a = std::make_unique<sincType>(), b = std::make_unique<sincType>();
    initGaussianPyrTable_gauss(a.get());
    initGaussianPyrTable(a.get());
    initGaussianPyrTable_sinc(b.get());
    EXPECT_EQ(std::memcmp(a->weights2048, b->weights2048, sizeof a->weights2048), 0);
    EXPECT_EQ(std::memcmp(a->weights, b->weights, sizeof a->weights), 0);
}

TEST(NamedForms, SingleLevelReductions) {
    // Level 1 only, by the standard and the high-quality reduction: a flat
    // level of 200 stays 200 (the weights' own total divides the sum; up to
    // truncation by the second), and level 2 is not touched.
    for (int hq = 0; hq < 2; ++hq) {
        TestPyramid p(40, 24, kPyrColour8, 0);
        ASSERT_TRUE(p.ok);
        for (int64_t L = 0; L <= p->topLevel; ++L)
            for (int64_t y = 0; y < p->height[L]; ++y)
                for (int64_t x = 0; x < p->width[L]; ++x)
                    set_pyramid_sample_point4(x, y, p.get(), L, L == 0 ? 200 : 7, 7, 7, 255);
        if (hq) UpdateNextSmallerLevel_high_quality(p.get(), 0);
        else UpdateNextSmallerLevel(p.get(), 0, nullptr);
        int64_t c[4];
        get_pyramid_sample_point4(5, 5, p.get(), 1, &c[0], &c[1], &c[2], &c[3]);
        if (hq) EXPECT_NEAR(c[0], 200, 1);
        else EXPECT_EQ(c[0], 200);
        get_pyramid_sample_point4(1, 1, p.get(), 2, &c[0], &c[1], &c[2], &c[3]);
        EXPECT_EQ(c[0], 7);
        UpdateNextSmallerLevel(p.get(), p->topLevel, nullptr);  // no level beyond the top: nothing
    }
    // Gradients: halved sums of the first two components, the third kept.
    TestPyramid g(4, 4, kPyrGradient, 0);
    ASSERT_TRUE(g.ok);
    const int64_t c0[4] = {30000, 30000, 30000, 30000}, c1[4] = {-1, -1, -1, -1};
    for (int64_t i = 0; i < 4; ++i)
        set_pyramid_sample_pointFourShorts(i & 1, i >> 1, g.get(), 0, c0[i], c1[i], 99);
    set_pyramid_sample_pointFourShorts(0, 0, g.get(), 1, 0, 0, 1234);
    UpdateNextSmallerLevel_of_gradients_only(g.get(), 0, VRect{0, 0, 2, 2});
    int64_t v[3];
    get_pyramid_sample_pointFourShorts(0, 0, g.get(), 1, &v[0], &v[1], &v[2]);
    EXPECT_EQ(v[0], 32767);
    EXPECT_EQ(v[1], -2);
    EXPECT_EQ(v[2], 1234);
    // The linear float reduction: (P(2x, 2y-1) + P(2x-1, 2y) + 2 P(2x, 2y) +
    // P(2x+1, 2y) + P(2x, 2y+1)) / 6 with the edge rule (clamp here).
    TestPyramid f(8, 8, kPyrGreyFloat, 0);
    ASSERT_TRUE(f.ok);
    for (int64_t y = 0; y < 8; ++y)
        for (int64_t x = 0; x < 8; ++x) set_pyramid_sample_point_float(x, y, f.get(), 0, float(x + 10 * y));
    paintNextSmallerLevelOfMipmap_linear(f.get(), 0);
    auto P = [](int64_t x, int64_t y) { return float(std::clamp<int64_t>(x, 0, 7) + 10 * std::clamp<int64_t>(y, 0, 7)); };
    for (int64_t y = 0; y < 4; ++y)
        for (int64_t x = 0; x < 4; ++x)
            EXPECT_FLOAT_EQ(get_pyramid_sample_point_float(x, y, f.get(), 1),
                            (P(2 * x, 2 * y - 1) + P(2 * x - 1, 2 * y) + 2 * P(2 * x, 2 * y) + P(2 * x + 1, 2 * y) +
                             P(2 * x, 2 * y + 1)) / 6.0f);
}

TEST(NamedForms, HalfResolutionAndBilinearForms) {
    // HalfGauss on colour: 324 at (c, r) of level 0, zero elsewhere, read at
    // (2c, 2r): 16 x 16 / 324 of it in the first component.
    TestPyramid w(12, 12, kPyrColour16, 0);
    ASSERT_TRUE(w.ok);
    Clear(w.get());
    set_pyramid_sample_point64bit(5, 4, w.get(), 0, 324, 0, 324 * 36, 0);
    int64_t out[4];
    get_HalfGauss_pyramid_sample_pointColor(w.get(), 0, 10, 8, out);
    EXPECT_EQ(out[0], 256);
    EXPECT_EQ(out[2], 256 * 36);
    get_HalfGauss_pyramid_sample_pointColor(w.get(), 0, 11, 8, out);  // odd x: weights 1, 1 of 36 -> 16 x 324 / 36
    EXPECT_EQ(out[0], 16 * 324 / 36);
    // linear_wrapped on grey: odd coordinates average with the next pixel,
    // wrapped at the level's end.
    TestPyramid g(6, 4, kPyrGrey8, 0);
    ASSERT_TRUE(g.ok);
    for (int64_t y = 0; y < 4; ++y)
        for (int64_t x = 0; x < 6; ++x) set_pyramid_sample_point1(x, y, g.get(), 0, 10 * x + y);
    EXPECT_EQ(linear_wrapped_pyramid_sample_point1(g.get(), 0, 4, 2), 21);
    EXPECT_EQ(linear_wrapped_pyramid_sample_point1(g.get(), 0, 11, 2), (51 + 1) >> 1);  // column 5 with column 0
    EXPECT_EQ(linear_wrapped_pyramid_sample_point1(g.get(), 0, 11, 7), (((53 + 3) >> 1) + ((50 + 0) >> 1)) >> 1);
    // Integer bilinear at a unit position, and the two-level bilinear under its second name.
    TestPyramid c(16, 16, kPyrColour8, 0);
    ASSERT_TRUE(c.ok);
    for (int64_t y = 0; y < 16; ++y)
        for (int64_t x = 0; x < 16; ++x) set_pyramid_sample_point4(x, y, c.get(), 0, 10 * x, 0, 0, 255);
    paint_mipmap_of_pyramid(c.get());
    get_unit_ramped_pyramid_sample_point4(c.get(), 0, (5.25f + 0.5f) / 16.0f, 0.5f, out);  // X = 5.25
    EXPECT_EQ(out[0], 52);
    EXPECT_EQ(out[3], 255);
    float a[4], b[4];
    linear_get_borked(c.get(), 0, 0.3f, 0.4f, 0.6f, a);
    linear_get_unitarycoord_unitary_color(c.get(), 0, 0.3f, 0.4f, 0.6f, b);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(a[k], b[k]);
}

TEST(NamedForms, HsvOfTheCornersOfTheCube) {
    struct Case {
        float r, g, b, h, s, v;
    };
    const Case cases[] = {{1, 0, 0, 1, 1, 1},           {0, 1, 0, 1 / 3.0f, 1, 1}, {0, 0, 1, 2 / 3.0f, 1, 1},
                          {1, 1, 0, 1 / 6.0f, 1, 1},    {0, 0, 0, 0, 0, 0},        {0.5f, 0.5f, 0.5f, 0, 0, 0.5f},
                          {0.5f, 0.25f, 0, 1 / 12.0f, 1, 0.5f}};
    for (const Case& c : cases) {
        float h, s, v;
        RGB_to_HSV(&h, &s, &v, c.r, c.g, c.b);
        EXPECT_NEAR(h, c.h, 1e-6f) << c.r << "," << c.g << "," << c.b;
        EXPECT_NEAR(s, c.s, 1e-6f);
        EXPECT_NEAR(v, c.v, 1e-6f);
        float back[3];
        HSVEvil_to_RGB(&back[0], &back[1], &back[2], h, s, v);
        EXPECT_NEAR(back[0], c.r, 1e-5f);
        EXPECT_NEAR(back[1], c.g, 1e-5f);
        EXPECT_NEAR(back[2], c.b, 1e-5f);
    }
}

TEST(NamedForms, ChunksStripesPatternsAndTriangles) {
    uint32_t words[5] = {7, 7, 7, 7, 7};
    SetChunk(1, 0x102, 3, 0x1FF, words, 4);
    EXPECT_EQ(words[0], 0x010203FFu);
    EXPECT_EQ(words[3], 0x010203FFu);
    EXPECT_EQ(words[4], 7u);
    SetChunk(9, 9, 9, 9, words, 0);
    EXPECT_EQ(words[0], 0x010203FFu);
    float floats[3] = {0, 0, 0};
    SetChunkFloat(0.5f, floats, 2);
    EXPECT_EQ(floats[1], 0.5f);
    EXPECT_EQ(floats[2], 0.0f);

    TestPyramid w(10, 8, kPyrColour16, 0);
    ASSERT_TRUE(w.ok);
    Clear(w.get());
    PaintHStripe64(2, 8, 30, 1, 2, 3, 4, w.get());   // cut at the level's end
    PaintVStripe64(1, 5, 3, 9, 9, 9, 9, w.get());    // y1 < y0: nothing
    PaintVStripe64(0, -4, 1, 5, 6, 7, 8, w.get());
    int64_t k[4];
    get_pyramid_sample_point64bit(9, 2, w.get(), 0, &k[0], &k[1], &k[2], &k[3]);
    EXPECT_EQ(k[3], 4);
    get_pyramid_sample_point64bit(7, 2, w.get(), 0, &k[0], &k[1], &k[2], &k[3]);
    EXPECT_EQ(k[3], 0);
    get_pyramid_sample_point64bit(0, 1, w.get(), 0, &k[0], &k[1], &k[2], &k[3]);
    EXPECT_EQ(k[0], 5);
    get_pyramid_sample_point64bit(1, 4, w.get(), 0, &k[0], &k[1], &k[2], &k[3]);
    EXPECT_EQ(k[0], 0);

    // The float fill takes levels 0 .. top - 1 only.
    TestPyramid f(4, 4, kPyrGreyFloat, 0);
    ASSERT_TRUE(f.ok);
    Clear(f.get());
    PaintLevelSolidGreyF(f.get(), 9, 0.25f);
    EXPECT_EQ(get_pyramid_sample_point_float(0, 0, f.get(), f->topLevel - 1), 0.25f);
    EXPECT_EQ(get_pyramid_sample_point_float(3, 3, f.get(), 0), 0.0f);

    // Patterns by their formulas: 16-bit (x ^ y) & 255, grey (x ^ y) / 255,
    // the weirdo's colour, and the alpha pattern's three components.
    TestPyramid s(300, 4, kPyrGrey16, 0), g(300, 4, kPyrGreyFloat, 0), c(300, 4, kPyrColour8, 0),
        q(300, 4, kPyrColour16, 0);
    ASSERT_TRUE(s.ok && g.ok && c.ok && q.ok);
    PaintTestPattern2(s.get());
    PaintTestPatternGrey(g.get());
    PaintTestPatternWeirdo(c.get(), 0);
    PaintTestPatternIntoAlpha(q.get(), 0);
    for (int64_t x : {0, 7, 255, 299})
        for (int64_t y : {0, 3}) {
            EXPECT_EQ(get_pyramid_sample_point16bit(x, y, s.get(), 0), (x ^ y) & 255);
            EXPECT_NEAR(get_pyramid_sample_point_float(x, y, g.get(), 0), ((x ^ y) & 255) / 255.0f, 1e-6f);
            int64_t v[4];
            get_pyramid_sample_point4(x, y, c.get(), 0, &v[0], &v[1], &v[2], &v[3]);
            EXPECT_EQ(v[0], (x ^ y) & 63);
            EXPECT_EQ(v[1], (x + y + 128) & 255);
            EXPECT_EQ(v[2], ((x ^ y) + 42) & 63);
            EXPECT_EQ(v[3], 255);
            get_pyramid_sample_point64bit(x, y, q.get(), 0, &v[0], &v[1], &v[2], &v[3]);
            EXPECT_EQ(v[0], (x & 255) * 128);
            EXPECT_EQ(v[1], (y & 255) * 128);
            EXPECT_EQ(v[2], ((x + y) & 255) * 128);
        }

    // A triangle's outline in opaque red, corners in unit coordinates: the
    // edges' pixels turn red, the inside does not.
    TestPyramid t(40, 40, kPyrColour8, 0);
    ASSERT_TRUE(t.ok);
    PaintLevelSolidColor(t.get(), 0, 0, 0, 0, 255);
    PaintTriangle(t.get(), 0.1f, 0.1f, 0.9f, 0.1f, 0.1f, 0.9f);
    int64_t v[4];
    get_pyramid_sample_point4(20, 4, t.get(), 0, &v[0], &v[1], &v[2], &v[3]);  // on the top edge
    EXPECT_GT(v[0], 200);
    EXPECT_EQ(v[1], 0);
    get_pyramid_sample_point4(12, 12, t.get(), 0, &v[0], &v[1], &v[2], &v[3]);  // inside
    EXPECT_EQ(v[0], 0);
    const float blue[4] = {0, 0, 1, 1};
    PaintTriangleColor(t.get(), blue, 0.1f, 0.1f, 0.9f, 0.1f, 0.1f, 0.9f);
    get_pyramid_sample_point4(4, 20, t.get(), 0, &v[0], &v[1], &v[2], &v[3]);  // on the left edge
    EXPECT_GT(v[2], 200);
}

TEST(NamedForms, StretchAndLinearScaleOfAConstantPicture) {
    TestPyramid a(64, 32, kPyrColour8, 0), b(40, 30, kPyrColour8, 0);
    ASSERT_TRUE(a.ok && b.ok);
    PaintLevelWords(a.get(), 0x50A0F0FFu);
    paint_mipmap_of_pyramid(a.get());
    PaintLevelWords(b.get(), 0x000000FFu);
    StretchPyrToPyr(a.get(), VRect{0, 0, 32, 64}, b.get(), VRect{5, 10, 25, 30});
    int64_t v[4];
    get_pyramid_sample_point4(20, 15, b.get(), 0, &v[0], &v[1], &v[2], &v[3]);
    EXPECT_NEAR(v[0], 0x50, 1);
    EXPECT_NEAR(v[2], 0xF0, 1);
    EXPECT_EQ(get_pyramid_sample_point4_raw(9, 15, b.get(), 0), 0x000000FFu);
    // The linear scale: the same colour, then B wraps both ways and its levels are built.
    TestPyramid f(20, 10, kPyrGreyFloat, 0), g(50, 25, kPyrGreyFloat, 0);
    ASSERT_TRUE(f.ok && g.ok);
    PaintLevelSolidGreyF(f.get(), 0, 0.375f);
    paint_mipmap_of_pyramid_linear(f.get());
    ScalePyrNicely_linear(f.get(), g.get(), VRect{0, 0, 10, 20}, VRect{0, 0, 25, 50});
    EXPECT_EQ(g->edgeMode, 1);
    EXPECT_NEAR(get_pyramid_sample_point_float(49, 24, g.get(), 0), 0.375f, 1e-5f);
    EXPECT_NEAR(get_pyramid_sample_point_float(3, 2, g.get(), g->topLevel), 0.375f, 1e-5f);
}

// Only the source rectangle is scaled: the right (blue) half of a picture
// whose left half is red, into the whole of B. Half-size scaling reads level
// 0 blended towards level 1, whose kernel reaches some 3 pixels of level 1,
// so from B's fourth column on (A's column 40, 4 level-1 pixels past the
// halves' border) nothing of the red half shows.
TEST(NamedForms, ScaleReadsOnlyItsSourceRectangle) {
    TestPyramid a(64, 32, kPyrColour8, 0), b(16, 16, kPyrColour8, 0);
    ASSERT_TRUE(a.ok && b.ok);
    FillLevel(a.get(), 0, [](int64_t x, int64_t, float* c) {
        c[0] = x < 32 ? 1.0f : 0.0f, c[1] = 0, c[2] = 1.0f - c[0], c[3] = 1;
    });
    paint_mipmap_of_pyramid(a.get());
    ScalePyrNicely_TargetAlways4(a.get(), b.get(), VRect{0, 32, 32, 64}, VRect{0, 0, 16, 16}, 0.1f);
    for (int64_t y = 0; y < 16; ++y)
        for (int64_t x = 4; x < 16; ++x)
            ASSERT_EQ(get_pyramid_sample_point4_raw(x, y, b.get(), 0), 0x0000FFFFu) << x << "," << y;
    EXPECT_EQ(b->mipmapState, kMipmapAll);
}

}  // namespace
