#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "platform/cpu_features.h"
#include "pyramid/kernels.h"
#include "pyramid/mipmap.h"
#include "pyramid/overhang.h"
#include "pyramid/sampling.h"
#include "pyramid_fixture.h"

namespace {

const int64_t kSampledKinds[] = {kPyrGrey8, kPyrGrey16, kPyrColour8, kPyrColour16, kPyrGreyFloat, kPyrColourFloat};

// Unit positions that matter: corners, edges, the tile seam at 512, random.
std::vector<std::pair<float, float>> Positions(int n, unsigned seed) {
    std::vector<std::pair<float, float>> out = {{0, 0}, {1, 1}, {0, 1}, {1, 0}, {0.5f, 0.5f}, {511.5f / 600, 0.25f}};
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(0.0f, 1.0f);
    for (int i = 0; i < n; ++i) out.push_back({d(rng), d(rng)});
    return out;
}

// Every level of an 8-bit colour pyramid holds random bytes of its own.
void FillLevelsWithRandomBytes(PyramidDescriptor* p, std::mt19937& rng) {
    for (int64_t L = 0; L <= p->topLevel; ++L)
        for (int64_t y = 0; y < p->height[L]; ++y)
            for (int64_t x = 0; x < p->width[L]; ++x) {
                const uint32_t r = uint32_t(rng());
                set_pyramid_sample_point4(x, y, p, L, r & 255, (r >> 8) & 255, (r >> 16) & 255, r >> 24);
            }
}

// A unit position on one axis for a kernel's window: anywhere (kind 0), near
// a tile seam of the level whose unit scale is given (1), near an edge (2).
struct KernelPositions {
    std::mt19937& rng;
    std::uniform_real_distribution<float> anywhere{-0.03f, 1.03f}, nearEdge{-0.01f, 0.01f}, unit{0.0f, 1.0f};
    std::uniform_int_distribution<int> offset{-6, 6};
    float operator()(int kind, float scale) {
        if (kind == 0) return anywhere(rng);
        if (kind == 1) return (512.0f + float(offset(rng)) + unit(rng)) / scale;
        return (rng() % 2 ? 0.0f : 1.0f) + nearEdge(rng);
    }
};

// A constant picture samples to the same constant at every position and
// level through every sampler, for every kind (float kinds up to rounding).
TEST(Sampling, ConstantPictureStaysConstant) {
    for (int64_t kind : kSampledKinds)
        for (int64_t edge : {0, 1, 2}) {
            TestPyramid p(600, 90, kind, edge);
            ASSERT_TRUE(p.ok);
            const bool grey = kind == kPyrGrey8 || kind == kPyrGrey16 || kind == kPyrGreyFloat;
            const float unit[4] = {200.0f / 255, 200.0f / 255, 200.0f / 255, 1.0f};
            FillLevel(p.get(), 0, [&](int64_t, int64_t, float* c) {
                c[0] = unit[0], c[1] = grey ? unit[0] : 0.25f, c[2] = grey ? unit[0] : 0.75f, c[3] = 1.0f;
            });
            paint_mipmap_of_pyramid(p.get());
            float expectUnit[4] = {0, 0, 0, 1};
            get_intcoord_unitary_color(7, 7, p.get(), 0, expectUnit);
            const float tol = (kind == kPyrGreyFloat || kind == kPyrColourFloat) ? 2e-6f : 0.0f;
            for (auto [u, v] : Positions(40, static_cast<unsigned>(kind * 3 + edge)))
                for (int64_t L : {int64_t{0}, int64_t{2}, int64_t{5}, p->topLevel - 1, p->topLevel, int64_t{40}})
                    for (float f : {0.0f, 0.3f, 0.999f}) {
                        float b[4], w[4], lin[4];
                        get_unitarycoord_unitary_color(p.get(), L, f, u, v, b);
                        get_unit_ramped_wrapped_pyramid_sample_point(p.get(), L, u, v, w);
                        linear_get_borked(p.get(), L, f, u, v, lin);
                        for (int k = 0; k < 4; ++k) {
                            ASSERT_NEAR(b[k], expectUnit[k], tol + 1e-7f) << kind << " L" << L << " " << u << "," << v;
                            ASSERT_NEAR(w[k], expectUnit[k], tol + 1e-7f) << kind << " L" << L;
                            ASSERT_NEAR(lin[k], expectUnit[k], tol + 1e-7f) << kind << " L" << L;
                        }
                    }
        }
}

// A ramp along x (value = column) samples to the ramp: exactly for the
// bilinear samplers, within the kernel's known offset for the 5 x 5 kernel
// (its sub-positions all lie on one side, which shifts it by about 0.05 pixel).
TEST(Sampling, LinearRampSamplesToTheRamp) {
    for (int kernelMode : {0, 1}) {
        TestPyramid p(700, 40, kPyrColourFloat, 0);
        ASSERT_TRUE(p.ok);
        initGaussianPyrTable_switchable(&p->kernel, kernelMode);
        for (int64_t y = 0; y < 40; ++y)
            for (int64_t x = 0; x < 700; ++x) set_pyramid_sample_point128bit_floats(x, y, p.get(), 0, float(x), 1, 2, 3);
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> d(3.0f / 700, 1.0f - 3.0f / 700);
        for (int i = 0; i < 300; ++i) {
            const float u = d(rng), v = 0.5f;
            const float X = u * 700 - 0.5f;
            float k[4], w[4];
            get_borked(p.get(), 0, 0.0f, u, v, k);
            get_unit_ramped_wrapped_pyramid_sample_point(p.get(), 0, u, v, w);
            EXPECT_NEAR(k[0], X, 0.08f) << "kernel " << kernelMode << " X " << X;
            EXPECT_NEAR(k[1], 1.0f, 1e-5f);
            EXPECT_NEAR(w[0], X, 2e-3f) << X;
        }
    }
    // The integer path of the packed kind follows the ramp as well.
    TestPyramid q(256, 20, kPyrColour8, 0);
    for (int64_t y = 0; y < 20; ++y)
        for (int64_t x = 0; x < 256; ++x) set_pyramid_sample_point4(x, y, q.get(), 0, x, 255 - x, 9, 255);
    for (float X = 3.0f; X < 252.0f; X += 0.37f) {
        float c[4];
        gauss_pyramid_sample4(q.get(), 0, X, 10.0f, c);
        EXPECT_NEAR(c[0], X, 0.08f);
        EXPECT_NEAR(c[1], 255.0f - X, 0.08f);
        EXPECT_FLOAT_EQ(c[2], 9.0f);
        int64_t r[4];
        get_ramped_pyramid_sample_pointColor(q.get(), 0, X, 10.0f, r);
        EXPECT_EQ(r[0], int64_t(X));
    }
}

// The packed 8-bit kernel is the exact integer sum of its 25 pixels times
// both axes' integer weights, over 4194304, wherever the window lies inside
// the level: in one tile (read straight from it) or across a tile seam,
// for both kernels, any bytes (the top one above 127 included); asked at a
// pixel position, or at a unit position through the level blend.
TEST(Sampling, PackedKernelIsTheExactIntegerSum) {
    const int64_t W = 1100, H = 700;
    TestPyramid p(W, H, kPyrColour8, 0);
    ASSERT_TRUE(p.ok);
    std::mt19937 rng(17);
    std::vector<uint8_t> bytes(size_t(W * H * 4));
    for (auto& b : bytes) b = uint8_t(rng());
    for (int64_t y = 0; y < H; ++y)
        for (int64_t x = 0; x < W; ++x) {
            const uint8_t* c = &bytes[size_t((y * W + x) * 4)];
            set_pyramid_sample_point4(x, y, p.get(), 0, c[0], c[1], c[2], c[3]);
        }
    // Positions near the seams at 512 as well as anywhere inside.
    std::uniform_real_distribution<float> dx(2.0f, float(W) - 3.0f), dy(2.0f, float(H) - 3.0f);
    std::uniform_real_distribution<float> seam(507.0f, 517.0f);
    int inTile = 0, acrossSeam = 0;
    for (int kernelMode : {0, 1}) {
        initGaussianPyrTable_switchable(&p->kernel, kernelMode);
        for (int i = 0; i < 20000; ++i) {
            float X = i % 4 == 1 ? seam(rng) : dx(rng), Y = i % 4 == 2 ? seam(rng) : dy(rng);
            const bool blended = i % 2 == 1;
            const float u = (X + 0.5f) / p->unitScaleX[0], v = (Y + 0.5f) / p->unitScaleY[0];
            if (blended) X = UnitToPixelX(p.get(), 0, u), Y = UnitToPixelY(p.get(), 0, v);
            const int64_t ix = int64_t(X + 0.5f), iy = int64_t(Y + 0.5f);
            const int px = std::clamp(int((X + 0.5f - float(ix)) * float(kKernelPhases)), 0, int(kKernelPhases) - 1);
            const int py = std::clamp(int((Y + 0.5f - float(iy)) * float(kKernelPhases)), 0, int(kKernelPhases) - 1);
            int64_t sum[4] = {0, 0, 0, 0};
            for (int r = 0; r < 5; ++r)
                for (int c = 0; c < 5; ++c) {
                    const int64_t w = p->kernel.weights2048[(4 - c) * kKernelPhases + px] *
                                      p->kernel.weights2048[(4 - r) * kKernelPhases + py];
                    const uint8_t* b = &bytes[size_t(((iy - 2 + r) * W + ix - 2 + c) * 4)];
                    for (int k = 0; k < 4; ++k) sum[k] += w * b[k];
                }
            const bool oneTile = (ix - 2) / 512 == (ix + 2) / 512 && (iy - 2) / 512 == (iy + 2) / 512;
            (oneTile ? inTile : acrossSeam)++;
            float got[4];
            if (blended) blurred_unit_gauss_pyramid_sample4(p.get(), 0, 0.0f, u, v, got);
            else gauss_pyramid_sample4(p.get(), 0, X, Y, got);
            for (int k = 0; k < 4; ++k)
                ASSERT_EQ(got[k], float(double(sum[k]) * (1.0 / 4194304.0))) << "kernel " << kernelMode << " at " << X
                                                                             << ", " << Y << " component " << k;
        }
    }
    EXPECT_GT(inTile, 1000);
    EXPECT_GT(acrossSeam, 1000);
}

// The level blend of the packed kind is the kernel sampled at each of the two
// levels on its own, then blended, to the bit: for windows inside a tile,
// across the seams of tiles and at the levels' edges under every edge rule
// (wrapped past the picture's width where a level was rounded up), at every
// level (beyond the top as well), at fractions of 0, between and out of
// range, for both kernels. Every level holds its own random bytes, so a
// window read at the wrong place, level or phase shows.
TEST(Sampling, PackedLevelBlendIsTheLevelsSampledAlone) {
    struct Case {
        int64_t w, h, edge;
    };
    std::mt19937 rng(23);
    int checked = 0;
    for (Case c : {Case{1300, 1100, 0}, Case{1300, 1100, 1}, Case{kOddWidth, kOddHeight, 2}}) {
        TestPyramid p(c.w, c.h, kPyrColour8, c.edge);
        ASSERT_TRUE(p.ok);
        FillLevelsWithRandomBytes(p.get(), rng);
        KernelPositions position{rng};
        const float fractions[] = {0.0f, 0.37f, 1.0f, -0.5f, 2.0f};
        for (int kernelMode : {0, 1}) {
            if (kernelMode == 0) initGaussianPyrTable_sinc(&p->kernel);
            else initGaussianPyrTable_gauss(&p->kernel);
            for (int i = 0; i < 40000; ++i) {
                const int64_t L = int64_t(rng() % uint32_t(p->topLevel + 2));
                const int64_t at = std::clamp<int64_t>(L, 0, std::max<int64_t>(p->topLevel - 1, 0));
                const float u = position(i % 3, p->unitScaleX[at]), v = position(i / 3 % 3, p->unitScaleY[at]);
                const float f = i % 7 < 5 ? fractions[i % 7] : position.unit(rng);
                float want[4], next[4], got[4];
                gauss_pyramid_sample4(p.get(), at, UnitToPixelX(p.get(), at, u), UnitToPixelY(p.get(), at, v), want);
                const float fc = f > 0.0f ? std::min(f, 1.0f) : 0.0f;
                if (fc != 0.0f) {
                    gauss_pyramid_sample4(p.get(), at + 1, UnitToPixelX(p.get(), at + 1, u),
                                          UnitToPixelY(p.get(), at + 1, v), next);
                    for (int k = 0; k < 4; ++k) want[k] += fc * (next[k] - want[k]);
                }
                blurred_unit_gauss_pyramid_sample4(p.get(), L, f, u, v, got);
                for (int k = 0; k < 4; ++k)
                    ASSERT_EQ(got[k], want[k]) << "edge " << c.edge << " kernel " << kernelMode << " level " << L
                                               << " f " << f << " at " << u << ", " << v << " component " << k;
                ++checked;
            }
        }
    }
    EXPECT_EQ(checked, 240000);
}

// The packed kernel sums in 32-bit whole numbers only for phases whose taps
// are small enough for any 8-bit window: the shipped kernels' phases all are
// (and the flag matches the taps' own sum of magnitudes), and a table whose
// phases are just past the bound, or far past it so that a 32-bit sum would
// wrap, still samples to the exact sum, at every level, in and across tiles,
// alone and blended.
TEST(Sampling, PackedKernelSumsInWholeNumbersOnlyWhereTheyFit) {
    const int64_t W = 1300, H = 1100;
    TestPyramid p(W, H, kPyrColour8, 0);
    ASSERT_TRUE(p.ok);
    auto magnitude = [&](int phase) {
        int64_t m = 0;
        for (int t = 0; t < 5; ++t) m += std::abs(p->kernel.weights2048[t * kKernelPhases + phase]);
        return m;
    };
    for (int kernelMode : {0, 1}) {
        if (kernelMode == 0) initGaussianPyrTable_sinc(&p->kernel);
        else initGaussianPyrTable_gauss(&p->kernel);
        for (int phase = 0; phase < kKernelPhases; ++phase) {
            const sincType::PairedTaps& taps = p->kernel.paired2048[phase];
            EXPECT_EQ(taps.small, 1) << kernelMode << " " << phase;
            EXPECT_LT(255.0 * double(magnitude(phase)) * double(kSmallTapSum), 2147483648.0);
            for (int j = 0; j < 20; ++j)
                EXPECT_EQ(taps.across[j], p->kernel.weights2048[(4 - j / 4) * kKernelPhases + phase]) << phase << " " << j;
        }
        EXPECT_EQ(p->kernel.allPhasesSmall, 1);
    }
    EXPECT_LT(255.0 * double(kSmallTapSum) * double(kSmallTapSum), 2147483648.0);
    EXPECT_GE(255.0 * double(kSmallTapSum + 1) * double(kSmallTapSum + 1), 2147483648.0);

    // Every third phase made large: taps in 2048ths with magnitudes summing
    // to 2900 (small), 2902 (just past) or about 40000 (a wrapping sum).
    const float large[3][5] = {{2474.0f / 2048, -426.0f / 2048, 0, 0, 0},
                               {2475.0f / 2048, -427.0f / 2048, 0, 0, 0},
                               {20000.0f / 2048, -18000.0f / 2048, 300.0f / 2048, -500.0f / 2048, 248.0f / 2048}};
    initGaussianPyrTable_sinc(&p->kernel);
    for (int phase = 0; phase < kKernelPhases; phase += 3) {
        StoreKernelPhase(&p->kernel, phase, large[phase / 3 % 3]);
        EXPECT_EQ(p->kernel.paired2048[phase].small, magnitude(phase) <= 2900 ? 1 : 0) << phase << " " << magnitude(phase);
    }
    EXPECT_EQ(p->kernel.allPhasesSmall, 0);
    EXPECT_EQ(magnitude(0), 2900);
    EXPECT_EQ(magnitude(3), 2902);
    EXPECT_GT(magnitude(6), 35000);

    std::mt19937 rng(31);
    std::vector<std::vector<uint8_t>> bytes(3);
    for (int64_t L = 0; L < 3; ++L) {
        bytes[size_t(L)].resize(size_t(p->width[L] * p->height[L] * 4));
        for (int64_t y = 0; y < p->height[L]; ++y)
            for (int64_t x = 0; x < p->width[L]; ++x) {
                uint8_t* c = &bytes[size_t(L)][size_t((y * p->width[L] + x) * 4)];
                for (int k = 0; k < 4; ++k) c[k] = uint8_t(rng());
                set_pyramid_sample_point4(x, y, p.get(), L, c[0], c[1], c[2], c[3]);
            }
    }
    // The exact sum of level L's window at pixel position (X, Y), which lies
    // inside the level; false elsewhere.
    auto exact = [&](int64_t L, float X, float Y, float out[4]) {
        const int64_t ix = int64_t(X + 0.5f), iy = int64_t(Y + 0.5f);
        if (!(X >= 2.0f && Y >= 2.0f) || ix + 2 >= p->width[L] || iy + 2 >= p->height[L]) return false;
        const int px = std::clamp(int((X + 0.5f - float(ix)) * float(kKernelPhases)), 0, int(kKernelPhases) - 1);
        const int py = std::clamp(int((Y + 0.5f - float(iy)) * float(kKernelPhases)), 0, int(kKernelPhases) - 1);
        int64_t sum[4] = {0, 0, 0, 0};
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 5; ++c) {
                const int64_t w =
                    p->kernel.weights2048[(4 - c) * kKernelPhases + px] * p->kernel.weights2048[(4 - r) * kKernelPhases + py];
                const uint8_t* b = &bytes[size_t(L)][size_t(((iy - 2 + r) * p->width[L] + ix - 2 + c) * 4)];
                for (int k = 0; k < 4; ++k) sum[k] += w * b[k];
            }
        for (int k = 0; k < 4; ++k) out[k] = float(double(sum[k]) * (1.0 / 4194304.0));
        return true;
    };
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_int_distribution<int> offset(-6, 6);
    int checked = 0, blends = 0;
    for (int i = 0; i < 30000; ++i) {
        const int64_t L = i % 2;
        // Anywhere, or near a tile seam of level L.
        auto position = [&](bool seam, float scale) { return seam ? (512.0f + float(offset(rng)) + unit(rng)) / scale : unit(rng); };
        const float u = position(i % 3 == 1 && L == 0, p->unitScaleX[L]), v = position(i % 5 == 1 && L == 0, p->unitScaleY[L]);
        const float f = i % 4 == 0 ? 0.0f : unit(rng);
        float here[4], there[4], got[4];
        if (!exact(L, UnitToPixelX(p.get(), L, u), UnitToPixelY(p.get(), L, v), here) ||
            !exact(L + 1, UnitToPixelX(p.get(), L + 1, u), UnitToPixelY(p.get(), L + 1, v), there))
            continue;
        float want[4];
        for (int k = 0; k < 4; ++k) want[k] = f != 0.0f ? here[k] + f * (there[k] - here[k]) : here[k];
        blurred_unit_gauss_pyramid_sample4(p.get(), L, f, u, v, got);
        for (int k = 0; k < 4; ++k)
            ASSERT_EQ(got[k], want[k]) << "level " << L << " f " << f << " at " << u << ", " << v << " component " << k;
        gauss_pyramid_sample4(p.get(), L, UnitToPixelX(p.get(), L, u), UnitToPixelY(p.get(), L, v), got);
        for (int k = 0; k < 4; ++k) ASSERT_EQ(got[k], here[k]) << "level " << L << " at " << u << ", " << v;
        ++checked;
        blends += f != 0.0f;
    }
    EXPECT_GT(checked, 25000);
    EXPECT_GT(blends, 15000);
}

// The same ramp at levels whose size was rounded up: every level holds the
// level-0 position of its pixels' centres (as the reduction leaves it), and
// every sampler, given a unit position or a pixel position of the level, must
// find the ramp at that place. Mixing the picture's scale with the level's
// width misplaces level 1 by a pixel and level 3 by almost two.
TEST(Sampling, RampSamplesInPlaceAtRoundedUpLevels) {
    TestPyramid p(kOddWidth, kOddHeight, kPyrColourFloat, 0);
    ASSERT_TRUE(p.ok);
    p->overhangMode = 3;
    for (int64_t L = 0; L <= p->topLevel; ++L)
        FillLevel(p.get(), L, [L](int64_t x, int64_t y, float* c) { c[0] = RampAt(x, L), c[1] = RampAt(y, L), c[2] = 0, c[3] = 1; });
    p->mipmapState = kMipmapAll;
    std::mt19937 rng(17);
    for (int64_t L = 1; L <= 3; ++L) {
        const float scale = float(int64_t{1} << L);
        // Positions at least three pixels of the level inside the picture.
        const float marginU = 3.0f * scale / kOddWidth, marginV = 3.0f * scale / kOddHeight;
        std::uniform_real_distribution<float> du(marginU, 1.0f - marginU), dv(marginV, 1.0f - marginV);
        for (int i = 0; i < 200; ++i) {
            const float u = du(rng), v = dv(rng);
            const float ex = u * kOddWidth - 0.5f, ey = v * kOddHeight - 0.5f;
            float c[4];
            get_unit_ramped_wrapped_pyramid_sample_point(p.get(), L, u, v, c);
            ASSERT_NEAR(c[0], ex, 0.01f) << "wrapped bilinear, level " << L << " u " << u;
            ASSERT_NEAR(c[1], ey, 0.01f);
            get_unit_ramped_pyramid_sample_point(p.get(), L, u, v, c);
            ASSERT_NEAR(c[0], ex, 0.01f) << "bilinear, level " << L;
            linear_get_borked(p.get(), L, 0.5f, u, v, c);
            ASSERT_NEAR(c[0], ex, 0.02f) << "bilinear blend, level " << L;
            // The kernel's sub-positions lie to one side (about 0.05 pixel of
            // the level, see above).
            const float kernelTol = 0.08f * scale * 2.0f;
            get_borked(p.get(), L, 0.0f, u, v, c);
            ASSERT_NEAR(c[0], ex, kernelTol) << "kernel, level " << L;
            ASSERT_NEAR(c[1], ey, kernelTol);
            get_borked(p.get(), L, 0.5f, u, v, c);
            ASSERT_NEAR(c[0], ex, kernelTol) << "kernel blend, level " << L;
            // A pixel position of the level names the same place.
            const float X = u * p->unitScaleX[L] - 0.5f, Y = v * p->unitScaleY[L] - 0.5f;
            get_intandfractioncoord_unitary_color(p.get(), L, 0.0f, X, Y, c);
            ASSERT_NEAR(c[0], ex, kernelTol) << "pixel position, level " << L << " X " << X;
            ASSERT_NEAR(c[1], ey, kernelTol);
        }
    }
}

// At a level whose size was rounded up the picture's width is not a whole
// number of pixels (341.5 at level 2 of 1366); still u = 0 and u = 1 are one
// place on a picture that closes across its sides, and every sampler must
// answer alike there (and v = 0 and v = 1 where it closes top to bottom). A
// ramp across the seam makes any disagreement large.
TEST(Sampling, SeamAgreesAtRoundedUpLevels) {
    struct Mode {
        int64_t overhang, edge;
        bool wrapV;
    };
    for (Mode m : {Mode{kOverhangWrapSides, 2, false}, Mode{kOverhangWrapBoth, 1, true},
                   Mode{kOverhangOverThePole, 2, false}})
        for (int64_t hq : {0, 1}) {
            TestPyramid p(kOddWidth, kOddHeight, kPyrColourFloat, m.edge);
            ASSERT_TRUE(p.ok);
            p->overhangMode = m.overhang;
            p->highQuality = hq;
            FillLevel(p.get(), 0, [](int64_t x, int64_t y, float* c) {
                c[0] = float(x) / kOddWidth, c[1] = float(y) / kOddHeight, c[2] = float((x / 3 + y / 5) % 2), c[3] = 1;
            });
            paint_mipmap_of_pyramid(p.get());
            for (int64_t L = 0; L <= 3; ++L)
                for (float t : {0.0f, 0.37f, 0.81f})
                    for (float f : {0.0f, 0.5f}) {
                        float a[4], b[4];
                        auto agree = [&](const char* what, float u0, float v0, float u1, float v1, auto sample) {
                            sample(u0, v0, a);
                            sample(u1, v1, b);
                            for (int k = 0; k < 4; ++k)
                                EXPECT_NEAR(a[k], b[k], 1e-5f) << what << " overhang " << m.overhang << " hq " << hq
                                                               << " level " << L << " at " << t << " f " << f << " component " << k;
                        };
                        auto kernel = [&](float u, float v, float* o) { get_borked(p.get(), L, f, u, v, o); };
                        auto bilinear = [&](float u, float v, float* o) {
                            get_unit_ramped_wrapped_pyramid_sample_point(p.get(), L, u, v, o);
                        };
                        auto blend = [&](float u, float v, float* o) { linear_get_borked(p.get(), L, f, u, v, o); };
                        agree("kernel", 0.0f, t, 1.0f, t, kernel);
                        agree("bilinear", 0.0f, t, 1.0f, t, bilinear);
                        agree("bilinear blend", 0.0f, t, 1.0f, t, blend);
                        if (m.wrapV) {
                            agree("kernel down", t, 0.0f, t, 1.0f, kernel);
                            agree("bilinear down", t, 0.0f, t, 1.0f, bilinear);
                            agree("bilinear blend down", t, 0.0f, t, 1.0f, blend);
                        }
                    }
        }
}

TEST(Sampling, LevelBlendReadsTheRightLevels) {
    TestPyramid p(64, 64, kPyrGrey8, 0);
    ASSERT_TRUE(p.ok);
    // Level L holds 10 * L, so the blend shows which levels were read.
    for (int64_t L = 0; L <= p->topLevel; ++L)
        for (int64_t y = 0; y < p->height[L]; ++y)
            for (int64_t x = 0; x < p->width[L]; ++x) set_pyramid_sample_point1(x, y, p.get(), L, 10 * L);
    float c[4];
    get_borked(p.get(), 2, 0.0f, 0.3f, 0.6f, c);
    EXPECT_FLOAT_EQ(c[0], 20.0f);
    EXPECT_FLOAT_EQ(c[3], 255.0f);
    get_borked(p.get(), 2, 0.25f, 0.3f, 0.6f, c);
    EXPECT_FLOAT_EQ(c[0], 22.5f);
    // At or beyond the top: level T-1 blended towards T.
    const int64_t T = p->topLevel;
    get_borked(p.get(), T + 3, 0.5f, 0.3f, 0.6f, c);
    EXPECT_FLOAT_EQ(c[0], 10.0f * (T - 1) + 5.0f);
    get_borked(p.get(), -4, 0.0f, 0.3f, 0.6f, c);
    EXPECT_FLOAT_EQ(c[0], 0.0f);
    get_unitarycoord_unitary_color(p.get(), 1, 0.0f, 0.5f, 0.5f, c);
    EXPECT_FLOAT_EQ(c[0], 10.0f / 255);
    EXPECT_FLOAT_EQ(c[3], 1.0f);
    linear_get_borked(p.get(), 1, 0.5f, 0.5f, 0.5f, c);
    EXPECT_FLOAT_EQ(c[0], 15.0f / 255);
    // Kinds without a kernel sampler answer 0.5.
    TestPyramid g(8, 8, kPyrGradient, 0);
    get_borked(g.get(), 0, 0.0f, 0.5f, 0.5f, c);
    EXPECT_FLOAT_EQ(c[2], 0.5f);
}

// Column x holds x * 8; the 5 x 5 window at the left edge either repeats
// column 0 (clamp) or takes its two left columns from the right edge (wrap).
TEST(Sampling, KernelWindowAtTheLeftEdgeFollowsTheEdgeRule) {
    for (int64_t edge : {0, 1, 2}) {
        TestPyramid p(32, 16, kPyrGrey8, edge);
        for (int64_t y = 0; y < 16; ++y)
            for (int64_t x = 0; x < 32; ++x) set_pyramid_sample_point1(x, y, p.get(), 0, x * 8);
        // A circularly shifted copy: under wrap, sampling it s columns further
        // on must give the same value.
        TestPyramid s(32, 16, kPyrGrey8, edge);
        for (int64_t y = 0; y < 16; ++y)
            for (int64_t x = 0; x < 32; ++x) set_pyramid_sample_point1(x, y, s.get(), 0, ((x + 32 - 5) % 32) * 8);
        // At X = -0.5 the kernel weighs column -1 about as much as column 0.
        const float X = -0.5f, Y = 7.3f;
        const float a = gauss_pyramid_sample1(p.get(), 0, X, Y);
        const float b = gauss_pyramid_sample1(s.get(), 0, X + 5.0f, Y);
        if (edge == 0) {
            EXPECT_LT(a, 16.0f);  // only columns 0..2 contribute
            EXPECT_GT(b - a, 30.0f);
        } else {
            EXPECT_FLOAT_EQ(a, b);
            EXPECT_GT(a, 16.0f);  // the right edge's large values pulled in
        }
    }
}

TEST(Sampling, WrappedBilinearBlendsAcrossTheSeam) {
    const int64_t W = 40;
    TestPyramid p(W, 20, kPyrColour8, 1);
    for (int64_t y = 0; y < 20; ++y)
        for (int64_t x = 0; x < W; ++x) set_pyramid_sample_point4(x, y, p.get(), 0, x == W - 1 ? 200 : (x == 0 ? 100 : 0), 0, 0, 255);
    p->overhangMode = kOverhangWrapSides;
    float c[4];
    get_unit_ramped_wrapped_pyramid_sample_point(p.get(), 0, 1.0f - 1.0f / (4 * W), 0.5f, c);
    EXPECT_NEAR(c[0] * 255, 0.75f * 200 + 0.25f * 100, 1e-3f);
    // Over the pole (mode 7) the row below the top blends with the row across.
    TestPyramid q(W, 20, kPyrGreyFloat, 0);
    for (int64_t y = 0; y < 20; ++y)
        for (int64_t x = 0; x < W; ++x) set_pyramid_sample_point_float(x, y, q.get(), 0, y < 17 ? 0.0f : (x < W / 2 ? 1.0f : 3.0f));
    q->overhangMode = kOverhangOverThePole;
    // A quarter pixel above the bottom edge at u = 0.25: the lower corners lie
    // past the pole and fold to u = 0.75, into the other half.
    get_unit_ramped_wrapped_pyramid_sample_point(q.get(), 0, 0.25f, 1.0f - 0.25f / 20, c);
    EXPECT_NEAR(c[0], 0.75f * 1.0f + 0.25f * 3.0f, 1e-4f);
}

// The bilinear samplers against bilinear interpolation written out here: the
// pixels on either side of the position, with columns (and rows) beyond the
// picture wrapped or clamped, by the overhang mode for the wrapped sampler
// and by the edge rule for the plain one. The picture is a sum of a column
// term and a row term, so the reference is the sum of two one-dimensional
// interpolations. Positions within half a pixel of an edge are the ones that
// matter: u = 0 and u = 1 must agree across a panorama's seam, and no sample
// may leave the range of its pixels.
TEST(Sampling, BilinearSamplersFollowTheEdgeRulesAtEveryEdge) {
    const int64_t W = 8, H = 6;
    const float col[W] = {0, 5, 1, 7, 2, 6, 3, 4}, row[H] = {0, 3, 1, 5, 2, 4};
    auto lerp = [](const float* t, int64_t n, bool wrap, float X) {
        const int64_t i = int64_t(std::floor(X));
        const float f = X - float(i);
        auto at = [&](int64_t k) { return t[wrap ? ((k % n) + n) % n : std::clamp<int64_t>(k, 0, n - 1)]; };
        return at(i) + f * (at(i + 1) - at(i));
    };
    std::vector<float> us = {0.0f, 0.01f, 0.03f, 0.0625f, 0.5f, 0.9f, 0.97f, 0.99f, 1.0f};
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> d(0.0f, 1.0f);
    for (int i = 0; i < 40; ++i) us.push_back(d(rng));
    const float vs[] = {0.0f, 0.05f, 0.3f, 0.95f, 0.999f};
    struct Mode {
        int64_t overhang, edge;
        bool wrapU, wrapV;
    };
    for (Mode m : {Mode{kOverhangClamp, 0, false, false}, Mode{kOverhangWrapSides, 2, true, false},
                   Mode{kOverhangWrapBoth, 1, true, true}}) {
        TestPyramid p(W, H, kPyrColourFloat, m.edge);
        p->overhangMode = m.overhang;
        for (int64_t y = 0; y < H; ++y)
            for (int64_t x = 0; x < W; ++x) set_pyramid_sample_point128bit_floats(x, y, p.get(), 0, col[x] + 10 * row[y], 0, 0, 1);
        for (float u : us)
            for (float v : vs) {
                const float expected = lerp(col, W, m.wrapU, u * W - 0.5f) + 10 * lerp(row, H, m.wrapV, v * H - 0.5f);
                float c[4];
                get_unit_ramped_wrapped_pyramid_sample_point(p.get(), 0, u, v, c);
                EXPECT_NEAR(c[0], expected, 2e-4f * 60) << "overhang " << m.overhang << " at " << u << ", " << v;
                get_unit_ramped_pyramid_sample_point(p.get(), 0, u, v, c);
                EXPECT_NEAR(c[0], expected, 2e-4f * 60) << "edge " << m.edge << " at " << u << ", " << v;
            }
        float left[4], right[4];
        get_unit_ramped_wrapped_pyramid_sample_point(p.get(), 0, 0.0f, 0.5f, left);
        get_unit_ramped_wrapped_pyramid_sample_point(p.get(), 0, 1.0f, 0.5f, right);
        if (m.wrapU) {
            EXPECT_FLOAT_EQ(left[0], right[0]);
        }
    }
}

// NaN, infinities and huge coordinates reach the samplers from projections;
// every sampler answers something finite without leaving the tiles.
TEST(Sampling, AnyFloatInputIsSafe) {
    const float inf = std::numeric_limits<float>::infinity();
    const float bad[] = {std::nanf(""), inf, -inf, 3e38f, -3e38f, 1e10f, -1e10f, -0.75f, 1.5f};
    for (int64_t kind : kSampledKinds)
        for (int64_t edge : {0, 1, 2})
            for (int64_t overhang : {0, 1, 3, 4, 7}) {
                TestPyramid p(520, 7, kind, edge);
                FillAllLevels(p.get(), [](int64_t x, int64_t y, float* c) {
                    c[0] = float((x + y) % 7) / 7, c[1] = 0.5f, c[2] = 0.25f, c[3] = 1.0f;
                });
                p->overhangMode = overhang;
                for (float a : bad)
                    for (float b : bad) {
                        float c[4];
                        int64_t n[4];
                        get_borked(p.get(), 1, 0.5f, a, b, c);
                        for (float x : c) ASSERT_TRUE(std::isfinite(x)) << kind << " " << a << " " << b;
                        get_borked(p.get(), 0, std::nanf(""), a, b, c);
                        for (float x : c) ASSERT_TRUE(std::isfinite(x));
                        get_unit_ramped_wrapped_pyramid_sample_point(p.get(), 0, a, b, c);
                        for (float x : c) ASSERT_TRUE(std::isfinite(x));
                        linear_get_borked(p.get(), 0, 0.5f, a, b, c);
                        get_unit_ramped_pyramid_sample_point(p.get(), 0, a, b, c);
                        get_cont_ramped_wrapped_pyramid_sample_point(p.get(), 0, a, b, c);
                        get_intandfractioncoord_unitary_color(p.get(), 0, 0.0f, a, b, c);
                        gauss_pyramid_sampleColor(p.get(), 0, a, b, c);
                        get_ramped_pyramid_sample_pointColor(p.get(), 0, a, b, n);
                        blurred_unit_ramped_pyramid_sampleColor(p.get(), 0, 0.5f, a, b, n);
                        get_ramped_pyramid_sample_pointColor_floats(p.get(), 0, a, b, c);
                        get_ramped_pyramid_sample_point_float(p.get(), 0, a, b);
                        get_unit_pyramid_sample_pointColor(p.get(), 0, a, b, n);
                        get_overhanging_color(p.get(), a, overhang, a, b, c);
                        get_unit_pyramid_sample_point1(p.get(), 0, a, b);
                    }
                int64_t n[4];
                get_ramped_pyramid_sample_pointColor32768(p.get(), 0, INT64_MIN, INT64_MAX, n);
            }
}

TEST(Sampling, FixedPointBilinear) {
    TestPyramid p(16, 4, kPyrColour16, 0);
    for (int64_t x = 0; x < 16; ++x)
        for (int64_t y = 0; y < 4; ++y) set_pyramid_sample_point64bit(x, y, p.get(), 0, 1000 * x + 7, 0, 0, 32768);
    int64_t c[4];
    get_ramped_pyramid_sample_pointColor32768(p.get(), 0, 3 * 32768 + 16384, 32768, c);
    EXPECT_EQ(c[0], 3507);
    get_ramped_pyramid_sample_pointColor32768(p.get(), 0, -32768, 0, c);
    EXPECT_EQ(c[0], 7);  // pixel -1, clamped by the reader
    EXPECT_EQ(c[3], 32768);
}

TEST(Sampling, HalfResolutionSamplers) {
    TestPyramid g(10, 10, kPyrGrey16, 0);
    for (int64_t x = 0; x < 10; ++x)
        for (int64_t y = 0; y < 10; ++y) set_pyramid_sample_point16bit(x, y, g.get(), 0, 0);
    set_pyramid_sample_point16bit(3, 4, g.get(), 0, 324);
    EXPECT_EQ(get_HalfGauss_pyramid_sample_pointGray(g.get(), 0, 6, 8), 256);
    EXPECT_EQ(get_HalfGauss_pyramid_sample_pointGray(g.get(), 0, 7, 8), 324 * 16 / 36);
    EXPECT_EQ(get_HalfGauss_pyramid_sample_pointGray(g.get(), 0, 5, 7), 324 / 4);

    TestPyramid p(4, 4, kPyrColour8, 0);
    set_pyramid_sample_point4(1, 1, p.get(), 0, 10, 20, 30, 40);
    set_pyramid_sample_point4(2, 1, p.get(), 0, 20, 40, 60, 80);
    set_pyramid_sample_point4(1, 2, p.get(), 0, 30, 30, 30, 30);
    set_pyramid_sample_point4(2, 2, p.get(), 0, 31, 31, 31, 31);
    EXPECT_EQ(linear_pyramid_sample_point4(p.get(), 0, 2, 2), 0x0A141E28u);
    EXPECT_EQ(linear_pyramid_sample_point4(p.get(), 0, 3, 2), 0x0F1E2D3Cu);
    // Both odd: rows first, (15, 30, 45, 60) and (30, 30, 30, 30) -> (22, 30, 37, 45).
    EXPECT_EQ(linear_pyramid_sample_point4(p.get(), 0, 3, 3), 0x161E252Du);
    set_pyramid_sample_point4(3, 1, p.get(), 0, 100, 100, 100, 100);
    set_pyramid_sample_point4(0, 1, p.get(), 0, 50, 50, 50, 50);
    EXPECT_EQ(linear_wrapped_pyramid_sample_point4(p.get(), 0, 7, 2), 0x4B4B4B4Bu);  // (100 + 50) / 2
}

TEST(Sampling, NearestAndOverhangingColour) {
    TestPyramid p(10, 10, kPyrColour8, 0);
    FillLevel(p.get(), 0, [](int64_t x, int64_t y, float* c) { c[0] = x / 255.0f, c[1] = y / 255.0f, c[2] = 0, c[3] = 1; });
    int64_t n[4];
    get_unit_pyramid_sample_pointColor(p.get(), 0, 0.35f, 0.95f, n);
    EXPECT_EQ(n[0], 3);
    EXPECT_EQ(n[1], 9);
    float c[4];
    get_overhanging_color(p.get(), 0.0f, kOverhangClear, 1.2f, 0.5f, c);
    EXPECT_EQ(c[3], 0.0f);
    get_overhanging_color(p.get(), 0.0f, kOverhangClamp, 1.2f, 0.55f, c);
    EXPECT_FLOAT_EQ(c[0], 9.0f);
    EXPECT_FLOAT_EQ(c[1], 5.0f);
    EXPECT_FLOAT_EQ(c[3], 255.0f);
}

}  // namespace

namespace {

// The grid form gives exactly the values of the single wrapped sampler, both
// where it reads shared pixels once and where corners leave the picture.
TEST(Sampling, GridOfWrappedSamplesEqualsSingleSamples) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> d(-0.05f, 1.05f), step(0.0f, 0.02f);
    for (int64_t kind : kSampledKinds)
        for (int64_t overhang : {3, 5, 7}) {
            TestPyramid p(530, 37, kind, 1);
            p->overhangMode = overhang;
            FillLevel(p.get(), 0, [&](int64_t x, int64_t y, float* c) {
                c[0] = float((x * 7 + y * 3) % 256) / 255, c[1] = float(x % 13) / 13, c[2] = float(y % 5) / 5, c[3] = 1.0f;
            });
            for (int trial = 0; trial < 60; ++trial) {
                float us[6], vs[6];
                us[0] = d(rng), vs[0] = d(rng);
                const float du = step(rng), dv = step(rng);
                for (int i = 1; i < 6; ++i) us[i] = us[i - 1] + du, vs[i] = vs[i - 1] + dv;
                float grid[36][4];
                get_unit_ramped_wrapped_samples_on_grid(p.get(), 0, us, 6, vs, 6, grid);
                for (int j = 0; j < 6; ++j)
                    for (int i = 0; i < 6; ++i) {
                        float one[4];
                        get_unit_ramped_wrapped_pyramid_sample_point(p.get(), 0, us[i], vs[j], one);
                        for (int k = 0; k < 4; ++k) ASSERT_EQ(grid[j * 6 + i][k], one[k]) << kind << " " << us[i] << "," << vs[j];
                    }
            }
        }
}

}  // namespace

namespace {

// The block sampler at pixel position (X, Y) of level L, as a caller inside
// the picture uses it.
bool unit_bilinear_colour8_inside(const PyramidDescriptor* pyr, int64_t L, float X, float Y, float out[4]) {
    if (!(X >= 0.0f && Y >= 0.0f) || !(X < 1e9f && Y < 1e9f)) return false;
    const int64_t i0 = static_cast<int64_t>(X), j0 = static_cast<int64_t>(Y);
    return bilinear_colour8_block(pyr, L, i0, j0, X - static_cast<float>(i0), Y - static_cast<float>(j0), out);
}

// The straight-from-the-tile bilinear of an 8-bit colour pyramid gives the
// wrapped sampler's values to the bit wherever it answers for a unit
// position inside the picture (the caller's side of the bargain), refuses
// every position whose pixels leave the level or a tile, and answers nothing
// for the other kinds.
TEST(Sampling, InsideColour8BilinearEqualsWrappedSampler) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> d(-0.02f, 1.02f);
    for (int64_t kind : kSampledKinds) {
        TestPyramid p(1030, 600, kind, 1);
        ASSERT_TRUE(p.ok);
        FillLevel(p.get(), 0, [](int64_t x, int64_t y, float* c) {
            c[0] = float((x * 7 + y * 3) % 256) / 255, c[1] = float(x % 13) / 13, c[2] = float(y % 5) / 5,
            c[3] = float((x + 2 * y) % 256) / 255;
        });
        paint_mipmap_of_pyramid(p.get());
        int answered = 0;
        for (int64_t L : {0, 1}) {
            // Unit positions by the tile seam at 512, by the last column and
            // row, on the edges, and at random in and around the picture.
            std::vector<std::pair<float, float>> at = {{511.9f / 1030, 0.1f}, {0.3f, 511.6f / 600}, {0.9995f, 0.5f},
                                                       {0.5f, 0.9995f}, {0.0f, 0.0f}, {1.0f, 0.5f}};
            for (int i = 0; i < 4000; ++i) at.push_back({d(rng), d(rng)});
            for (auto [u, v] : at) {
                if (!(u >= 0.0f && u <= 1.0f && v >= 0.0f && v < 1.0f)) continue;
                const float X = u * p->unitScaleX[L] - 0.5f, Y = v * p->unitScaleY[L] - 0.5f;
                float fast[4] = {-9, -9, -9, -9};
                if (!unit_bilinear_colour8_inside(p.get(), L, X, Y, fast)) {
                    for (float f : fast) ASSERT_EQ(f, -9.0f);
                    continue;
                }
                ASSERT_EQ(kind, kPyrColour8);
                const int64_t i = int64_t(X), j = int64_t(Y);
                ASSERT_TRUE(X >= 0 && Y >= 0 && i + 1 < p->width[L] && j + 1 < p->height[L]) << X << "," << Y;
                ASSERT_TRUE(i / kTileSide == (i + 1) / kTileSide && j / kTileSide == (j + 1) / kTileSide);
                ++answered;
                float slow[4];
                get_unit_ramped_wrapped_pyramid_sample_point(p.get(), L, u, v, slow);
                for (int k = 0; k < 4; ++k) ASSERT_EQ(fast[k], slow[k]) << u << "," << v << " level " << L;
            }
        }
        if (kind == kPyrColour8) {
            EXPECT_GT(answered, 6000);
        }
    }
}


#if defined(VORNESK_WIDE_LANES) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// A level's kernel sample read straight from its tiles, with what it reads
// of the pyramid taken once, is get_borked's at a fraction of 0 to the bit
// wherever it answers: at every level (beyond the top as well), under every
// edge rule (wrapped past the picture's width where a level was rounded
// up), for both kernels, anywhere, by the seams of tiles, by the edges and
// far out; and it answers for nearly every window inside one tile. Four
// positions read side by side answer where each alone does, with its bits,
// for the lanes asked for only. Every level holds its own random bytes, so
// a window read at the wrong place, level or phase shows.
TEST(Sampling, KernelLevelReadStraightIsTheGeneralSample) {
    if (!ProcessorHasWideLanes()) GTEST_SKIP() << "no 256-bit lanes";
    struct Case {
        int64_t w, h, edge;
    };
    std::mt19937 rng(41);
    int answered = 0, declined = 0, fourAnswered = 0;
    // Past 32-bit indices, past the picture, not a number.
    const float far[] = {3e9f, -3e9f, 1e20f, -0.7f, std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity()};
    for (Case c : {Case{1300, 1100, 0}, Case{1300, 1100, 1}, Case{kOddWidth, kOddHeight, 2}, Case{1300, 1100, 3}}) {
        TestPyramid p(c.w, c.h, kPyrColour8, c.edge);
        ASSERT_TRUE(p.ok);
        FillLevelsWithRandomBytes(p.get(), rng);
        KernelPositions position{rng};
        for (int kernelMode : {0, 1}) {
            if (kernelMode == 0) initGaussianPyrTable_sinc(&p->kernel);
            else initGaussianPyrTable_gauss(&p->kernel);
            for (int64_t L = -1; L <= p->topLevel + 1; ++L) {
                KernelLevel8 k;
                ASSERT_TRUE(PrepareKernelLevel8(p.get(), L, &k)) << "level " << L;
                const int64_t at = std::clamp<int64_t>(L, 0, std::max<int64_t>(p->topLevel - 1, 0));
                for (int i = 0; i < 6000; i += 4) {
                    alignas(16) float us[4], vs[4];
                    __m128 alone[4];
                    int answers = 0;
                    for (int t = 0; t < 4; ++t) {
                        const int j = i + t;
                        us[t] = position(j % 3, p->unitScaleX[at]);
                        vs[t] = position(j / 3 % 3, p->unitScaleY[at]);
                        if (j % 97 == 0) (j % 2 ? us[t] : vs[t]) = far[j / 97 % 6] / (j % 3 ? 1.0f : p->unitScaleX[at]);
                        if (!pyr_wide::KernelLevel8Sample(k, us[t], vs[t], &alone[t])) {
                            ++declined;
                            continue;
                        }
                        ++answered;
                        answers |= 1 << t;
                        float got[4], want[4];
                        // Lanes in byte order: alpha, blue, green, red.
                        _mm_storeu_ps(got, _mm_shuffle_ps(alone[t], alone[t], _MM_SHUFFLE(0, 1, 2, 3)));
                        get_borked(p.get(), L, 0.0f, us[t], vs[t], want);
                        for (int q = 0; q < 4; ++q)
                            ASSERT_EQ(got[q], want[q]) << "edge " << c.edge << " kernel " << kernelMode << " level "
                                                       << L << " at " << us[t] << ", " << vs[t] << " component " << q;
                    }
                    const int wanted = int(rng() % 16);
                    __m128 four[4];
                    const int got = pyr_wide::KernelLevel8SampleFour(k, _mm_load_ps(us), _mm_load_ps(vs), wanted, four);
                    ASSERT_EQ(got, answers & wanted) << "edge " << c.edge << " level " << L << " at " << us[0] << ", "
                                                     << vs[0] << " ...";
                    for (int t = 0; t < 4; ++t) {
                        if (!(got >> t & 1)) continue;
                        ++fourAnswered;
                        ASSERT_EQ(_mm_movemask_ps(_mm_cmpeq_ps(four[t], alone[t])), 15)
                            << "edge " << c.edge << " level " << L << " at " << us[t] << ", " << vs[t];
                    }
                }
            }
        }
    }
    // Most positions of the big levels lie in one tile's window; the seams,
    // the edges, the small levels and the far positions are declined.
    EXPECT_GT(answered, 60000);
    EXPECT_GT(declined, 20000);
    EXPECT_GT(fourAnswered, 25000);
}

// Only 8-bit colour pyramids are read so.
TEST(Sampling, KernelLevelReadStraightOnlyForEightBitColour) {
    for (int64_t kind : kSampledKinds) {
        TestPyramid p(700, 500, kind, 0);
        ASSERT_TRUE(p.ok);
        KernelLevel8 k;
        EXPECT_EQ(PrepareKernelLevel8(p.get(), 1, &k), kind == kPyrColour8 && ProcessorHasWideLanes()) << kind;
    }
}
#endif

}  // namespace
