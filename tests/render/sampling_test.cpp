// The anisotropic and cheap samplers, the Hilbert walk and the progressive
// pattern, the render-wide table and the brightness limit of the writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <vector>
#include <utility>

#include "projections/sample_road.h"
#include "pyramid/mipmap.h"
#include "records/output_modes.h"
#include "records/vort.h"
#include "pyramid/overhang.h"
#include "pyramid/pixels.h"
#include "platform/cpu_features.h"
#include "pyramid/sampling.h"
#include "render/aniso_sampling.h"
#include "render/aniso_sampling_steps.h"
#include "render/hilbert.h"
#include "render/supersampler.h"
#include "render/tile_passes.h"
#include "render/host_pixels.h"
#include "render_fixture.h"
#include "engine/task_records.h"

namespace {

// A 128 x 64 float picture whose columns alternate black and white: any
// sample spread along x averages toward grey, one along y does not.
struct StripedRig {
    RenderRig rig;
    vort hints{};
    StripedRig() {
        EXPECT_TRUE(rig.SetInput(128, 64, kPyrColourFloat, [](int64_t x, int64_t, float* c) {
            c[0] = c[1] = c[2] = float(x % 2);
            c[3] = 1.0f;
        }));
        rig.input()->overhangMode = 3;
        hints.largestSampleCount = 20;
    }
    // Samples at the centre of pixel (20, 20) with a footprint given in
    // level-0 pixels.
    int Sample(float dudx, float dvdx, float dudy, float dvdy, float out[4], int code = 0) {
        float pd[4] = {dudx / 128.0f, dvdx / 64.0f, dudy / 128.0f, dvdy / 64.0f};
        return SampleAnisotropicallyColorCore_unitary(pd, code, rig.input(), out, &hints, 20.5f / 128.0f,
                                                      20.5f / 64.0f, 0.0f);
    }
};

// Where segment AB crosses the line CD, as a parameter along AB, worked by
// hand: the middle of a cross, a diagonal met three eighths along, a line
// beyond B, one behind A, and lines parallel or nearly so (0.5).
// The footprint fitted to the picture's overhang rule, then in level-0
// pixels (u differences times the width 128, v times the height 64): the
// clear, mirrored and clamped rules keep it and call it too large past half
// the picture on any axis (or NaN); the rules that wrap sideways take the u
// differences the short way round and judge v alone; wrapping both ways
// takes every difference the short way and is never too large; any other
// rule keeps it.
TEST(AnisotropicSampler, FootprintFitsTheOverhangRule) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        int64_t mode;
        float pd[4];  // du/dx, dv/dx, du/dy, dv/dy
        bool tooLarge;
        float want[4];  // in pixels
    } cases[] = {
        {1, {0.01f, -0.02f, 0.5f, 0.0f}, false, {1.28f, -1.28f, 64.0f, 0.0f}},
        {2, {0.6f, 0.0f, 0.0f, 0.0f}, true, {76.8f, 0.0f, 0.0f, 0.0f}},
        {3, {0.0f, 0.0f, 0.0f, -0.75f}, true, {0.0f, 0.0f, 0.0f, -48.0f}},
        {3, {0.0f, nan, 0.0f, 0.0f}, true, {0.0f, nan, 0.0f, 0.0f}},
        {4, {0.75f, 0.25f, -0.625f, 0.0f}, false, {-32.0f, 16.0f, 48.0f, 0.0f}},
        {4, {0.0f, 0.0f, 0.0f, 0.75f}, true, {0.0f, 0.0f, 0.0f, 48.0f}},
        {7, {-0.75f, 0.0f, 0.25f, -0.5f}, false, {32.0f, 0.0f, 32.0f, -32.0f}},
        {7, {0.0f, -0.625f, 0.0f, 0.0f}, true, {0.0f, -40.0f, 0.0f, 0.0f}},
        {5, {0.75f, -0.75f, 0.625f, 0.5f}, false, {-32.0f, 16.0f, -48.0f, 32.0f}},
        {6, {0.75f, -0.75f, 0.0f, 0.0f}, false, {96.0f, -48.0f, 0.0f, 0.0f}},
        {0, {2.0f, 0.0f, 0.0f, 1.0f}, false, {256.0f, 0.0f, 0.0f, 64.0f}},
    };
    for (const Case& k : cases) {
        PyramidDescriptor pyr{};
        pyr.width[0] = 128;
        pyr.height[0] = 64;
        pyr.overhangMode = k.mode;
        float pd[4] = {k.pd[0], k.pd[1], k.pd[2], k.pd[3]};
        EXPECT_EQ(OverhangizePDs(pd, &pyr), k.tooLarge) << "rule " << k.mode << " " << k.pd[0] << " " << k.pd[1];
        for (int i = 0; i < 4; ++i) {
            if (std::isnan(k.want[i])) {
                EXPECT_TRUE(std::isnan(pd[i])) << "rule " << k.mode << " value " << i;
            } else {
                EXPECT_FLOAT_EQ(pd[i], k.want[i]) << "rule " << k.mode << " value " << i;
            }
        }
    }
}

TEST(AnisotropicSampler, SegmentsIntersectionParameterAlongAB) {
    struct Case {
        float a[2], b[2], c[2], d[2];
        float t;
    } cases[] = {
        {{0, 0}, {2, 0}, {1, -1}, {1, 1}, 0.5f},          {{0, 0}, {4, 4}, {0, 3}, {3, 0}, 0.375f},
        {{0, 0}, {1, 0}, {3, -1}, {3, 1}, 3.0f},          {{1, 1}, {1, 3}, {5, 0}, {-5, 0}, -0.5f},
        {{0, 0}, {1, 0}, {0, 1}, {1, 1}, 0.5f},           {{0, 0}, {1, 0}, {0, 1}, {1, 1.000005f}, 0.5f},
        {{-2, 1}, {2, 1}, {0.5f, 0}, {0.5f, 7}, 0.625f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(SegmentsIntersectionABparameter(c.a, c.b, c.c, c.d), c.t)
            << c.a[0] << "," << c.a[1] << " " << c.b[0] << "," << c.b[1];
}

TEST(AnisotropicSampler, SampleCountsFollowTheEllipse) {
    StripedRig s;
    float c[4];
    EXPECT_EQ(s.Sample(0, 0, 0, 0, c), 1);  // a point: one sample at level 0
    EXPECT_FLOAT_EQ(c[0], 0.0f);
    EXPECT_EQ(s.Sample(3, 0, 0, 1, c), 3);  // 3 wide, 1 high: three along x
    EXPECT_FLOAT_EQ(ResolvedLevelHint(&s.hints), 0.0f);
    EXPECT_EQ(s.Sample(40, 0, 0, 1, c), 20);  // never more than the largest count
    EXPECT_EQ(s.Sample(1.3f, 0, 0, 1, c), 2);
    EXPECT_EQ(s.Sample(1.2f, 0, 0, 1, c), 1);
}

// An ellipse at 45 degrees (Ka = Kc, where a direction from Kb / (Ka - Kc)
// divides by zero) still has its direction: its samples run along the
// diagonal. The picture is constant along that diagonal and curved across
// it, so only samples along it give the centre's value back.
TEST(AnisotropicSampler, DiagonalEllipsesSampleAlongTheirMajorAxis) {
    RenderRig rig;
    ASSERT_TRUE(rig.SetInput(64, 64, kPyrColourFloat, [](int64_t x, int64_t y, float* c) {
        const float t = float(x + y - 40) / 16.0f;
        c[0] = c[1] = c[2] = t * t;
        c[3] = 1.0f;
    }));
    rig.input()->overhangMode = 3;
    vort hints{};
    hints.largestSampleCount = 20;
    // Major axis 8 pixels along (1, -1), minor 1 pixel along (1, 1).
    const float r = 1.0f / std::sqrt(2.0f);
    float pd[4] = {8 * r / 64, -8 * r / 64, r / 64, r / 64}, c[4];
    const int n = SampleAnisotropicallyColorCore_unitary(pd, 0, rig.input(), c, &hints, 20.5f / 64, 20.5f / 64, 0.0f);
    EXPECT_EQ(n, 8);
    EXPECT_LT(c[0], 0.01f);
    // The same ellipse turned a quarter runs across the curve.
    float across[4] = {8 * r / 64, 8 * r / 64, r / 64, -r / 64};
    SampleAnisotropicallyColorCore_unitary(across, 0, rig.input(), c, &hints, 20.5f / 64, 20.5f / 64, 0.0f);
    EXPECT_GT(c[0], 0.05f);
}

TEST(AnisotropicSampler, MissingNeighboursBorrowTheOtherDifferences) {
    StripedRig s;
    float c[4];
    // Left neighbour missing: the upper differences (1 pixel along y) stand
    // for both, so the samples spread along y only, where the stripes do
    // not change.
    const float u = 20.5f / 128, v = 20.5f / 64;
    SampleAnisotropicallyColor_Centered_unitary(s.rig.input(), c, &s.hints, 0.0f, -1.0f, -1.0f, u, v - 1.0f / 64, u,
                                                v, u, v);
    EXPECT_FLOAT_EQ(c[0], 0.0f);
    // Upper missing: the left differences (1 pixel along x) stand for both.
    SampleAnisotropicallyColor_Centered_unitary(s.rig.input(), c, &s.hints, 0.0f, u - 1.0f / 128, v, -1.0f, -1.0f, u,
                                                v, u, v);
    EXPECT_GT(c[0], 0.2f);
}

// A footprint far larger than the picture asks for a level beyond the last:
// the sampler reads the last level, which exists.
TEST(AnisotropicSampler, HugeFootprintsReadTheLastLevel) {
    RenderRig rig;
    ASSERT_TRUE(rig.SetInput(64, 32, kPyrColourFloat, [](int64_t, int64_t, float* c) {
        c[0] = 0.25f, c[1] = 0.5f, c[2] = 0.75f, c[3] = 1.0f;
    }));
    rig.params->inputMode = 2;
    SetProcessableRect(VRect{0, 0, 32, 64});
    ASSERT_TRUE(PrerollManipulation(rig.data.get(), *rig.params));
    rig.input()->overhangMode = 6;  // positions wrapped, footprints kept as they are
    vort hints{};
    hints.largestSampleCount = 20;
    float pd[4] = {4.0f, 0.0f, 0.0f, 4.0f}, c[4];
    SampleAnisotropicallyColorCore_unitary(pd, 0, rig.input(), c, &hints, 0.5f, 0.5f, 0.0f);
    EXPECT_NEAR(c[0], 0.25f, 1e-3f);
    EXPECT_NEAR(c[1], 0.5f, 1e-3f);
    EXPECT_NEAR(c[2], 0.75f, 1e-3f);
    EXPECT_GT(hints.levelHint, float(rig.input()->topLevel));
    // A needle whose axes' ratio lies past int's range takes the largest
    // count of samples, as any ratio past that count does.
    float needle[4] = {1e8f, 0.0f, 0.0f, 0.0f};
    EXPECT_EQ(SampleAnisotropicallyColorCore_unitary(needle, 0, rig.input(), c, &hints, 0.5f, 0.5f, 0.0f), 20);
    EXPECT_NEAR(c[0], 0.25f, 1e-3f);
}

// The major axis's direction is the exact one rounded once: half the angle
// of (Kb, Ka - Kc) worked out in double. The angle taken in float and handed
// to sinf and cosf (the slow road it replaces) is within a few units in the
// last place of it.
TEST(AnisotropicSampler, MajorAxisDirectionIsTheExactOne) {
    std::vector<std::array<float, 3>> cases = {{1, 0, 1},   {1, 0, 4},     {4, 0, 1},     {2, 1e-30f, 2}, {2, -1e-30f, 2},
                                               {1, 5, 1},   {1, -5, 1},    {3, 0.0f, 9},  {9, -0.0f, 3},  {1e-20f, 1e-20f, 0},
                                               {0, 1, 1e6f}, {1e6f, 1, 0}, {0.7f, -3e-8f, 0.7000001f}};
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> exponent(-12.0f, 12.0f), sign(-1.0f, 1.0f);
    for (int i = 0; i < 200000; ++i)
        cases.push_back({std::exp2(exponent(rng)), sign(rng) * std::exp2(exponent(rng)), std::exp2(exponent(rng))});
    double worstSlow = 0.0;
    for (const auto& [Ka, Kb, Kc] : cases) {
        float s, c;
        MajorAxisDirection(Ka, Kb, Kc, &s, &c);
        const double theta = 0.5 * std::atan2(double(Kb), double(Ka - Kc));
        EXPECT_NEAR(s, std::sin(theta), 6e-8) << Ka << " " << Kb << " " << Kc;
        EXPECT_NEAR(c, std::cos(theta), 6e-8) << Ka << " " << Kb << " " << Kc;
        EXPECT_GE(c, 0.0f);
        const float slowTheta = 0.5f * std::atan2(Kb, Ka - Kc);
        worstSlow = std::max({worstSlow, std::fabs(double(s) - std::sin(slowTheta)),
                              std::fabs(double(c) - std::cos(slowTheta))});
    }
    EXPECT_LT(worstSlow, 3e-7);
}

// The sampler along a thin diagonal ellipse on the striped picture (the
// steepest there is) against the same samples placed by the slow road's
// direction: the colours agree far inside one 8-bit level.
TEST(AnisotropicSampler, SamplesAlongTheAxisMatchTheSlowRoad) {
    StripedRig r;
    const PyramidDescriptor* pyr = r.rig.input();
    std::mt19937 rng(23);
    std::uniform_real_distribution<float> along(2.0f, 30.0f), turn(0.0f, 6.2831853f), across(0.3f, 0.95f);
    int compared = 0;
    double worst = 0.0;
    for (int i = 0; i < 3000; ++i) {
        // An ellipse `a` long and `b` wide, turned by t, in level-0 pixels.
        const float a = along(rng), b = across(rng), t = turn(rng);
        const float px[4] = {a * std::cos(t), a * std::sin(t), -b * std::sin(t), b * std::cos(t)};
        float pd[4] = {px[0] / 128.0f, px[1] / 64.0f, px[2] / 128.0f, px[3] / 64.0f};
        const float u = 20.5f / 128.0f, v = 20.5f / 64.0f;
        float got[4];
        const int n = SampleAnisotropicallyColorCore_unitary(pd, 0, pyr, got, &r.hints, u, v, 0.0f);
        // The slow road's samples: the sampler's own ellipse, level 0.
        float q[4] = {px[0] / 128.0f, px[1] / 64.0f, px[2] / 128.0f, px[3] / 64.0f};
        if (OverhangizePDs(q, pyr)) continue;
        const float Ka = q[1] * q[1] + q[3] * q[3], Kb = -2.0f * (q[0] * q[1] + q[2] * q[3]),
                    Kc = q[0] * q[0] + q[2] * q[2];
        const float root = std::sqrt((Ka - Kc) * (Ka - Kc) + Kb * Kb);
        const float major = std::sqrt(std::max(0.5f * (Ka + Kc + root), 0.0f));
        const float minor = std::max(std::sqrt(std::max(0.5f * (Ka + Kc - root), 0.0f)), 0.5f);
        const float R = major / minor;
        if (minor > 1.0f || R < 1.5f) continue;
        ASSERT_EQ(n, std::clamp(int(R + 0.5f), 2, 20));
        const float theta = 0.5f * std::atan2(Kb, Ka - Kc);
        const float len = major / float(n - 1);
        const float stepU = -std::sin(theta) * len / 128.0f, stepV = std::cos(theta) * len / 64.0f;
        float want[4] = {0, 0, 0, 0};
        for (int k = 0; k < n; ++k) {
            float c[4];
            const float o = float(k) - float(n - 1) * 0.5f;
            get_sharpened_color(pyr, 0, c, 0.0f, u + o * stepU, v + o * stepV, 0.0f);
            for (int j = 0; j < 4; ++j) want[j] += c[j];
        }
        for (int j = 0; j < 4; ++j) worst = std::max(worst, std::fabs(double(got[j]) - double(want[j] / float(n))));
        ++compared;
    }
    EXPECT_GT(compared, 1000);
    EXPECT_LT(worst, 1e-5);
}

// The unturned Mollweide map onto an equirectangular input takes its input
// columns from the longitude itself, a few units in the last place from the
// exact road's (the same context with the twirl marked as turning): its
// pictures stay within one level of that road's but for the rare footprint
// on one of the sampler's steps, which tips to the next (at most one pixel
// in 2000, and 50 dB from it), on the Earth and on a picture whose every
// pixel differs from its neighbours.
TEST(MollweideShortcut, StaysWithinOneLevelOfTheExactRoad) {
    struct Case {
        bool earth;
        int64_t inW, inH, outW, outH;
    };
    const Case cases[] = {{false, 300, 150, 401, 200}, {false, 1200, 600, 1200, 600}, {true, 0, 0, 1001, 500}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << (k.earth ? "Earth" : "busy") << " to " << k.outW << " x " << k.outH);
        std::vector<uint8_t> pictures[2];
        for (int exact = 0; exact < 2; ++exact) {
            RenderRig rig;
            if (k.earth) ASSERT_TRUE(rig.SetInputFromJPEG(VORNESK_SOURCE_DIR "/samples/earth-2048x1024.jpg"));
            else ASSERT_TRUE(rig.SetInput(k.inW, k.inH, kPyrColour8, BusyPixel));
            rig.params->inputMode = 1;
            rig.params->outputMode = 46;
            bool shortcut = false;
            rig.beforeTiles = [&](vort* c) {
                if (exact) c->tumble.turnsNothing = 0;
                shortcut = RoadTakesLongitudeShortcut(c);
            };
            ASSERT_EQ(rig.Render(k.outW, k.outH, kPyrColour8), 0);
            EXPECT_EQ(shortcut, exact == 0);
            for (int64_t y = 0; y < k.outH; ++y)
                for (int64_t x = 0; x < k.outW; ++x) {
                    float c[4];
                    rig.Out(x, y, c);
                    for (float f : c) pictures[exact].push_back(uint8_t(std::lround(f * 255.0f)));
                }
        }
        int64_t differ = 0, tipped = 0;
        double squares = 0.0;
        for (size_t i = 0; i < pictures[0].size(); ++i) {
            const int d = std::abs(int(pictures[0][i]) - int(pictures[1][i]));
            differ += d != 0;
            tipped += d > 1;
            squares += double(d) * d;
        }
        const double pixels = double(k.outW * k.outH);
        EXPECT_LT(differ, int64_t(pictures[0].size() / 200));
        EXPECT_LE(double(tipped), pixels / 2000.0);
        if (squares > 0.0) EXPECT_GE(10.0 * std::log10(255.0 * 255.0 * double(pictures[0].size()) / squares), 50.0);
    }
}

// What the engine's blocks hold when they are had: every byte the filling.
uint8_t gBlockFilling = 0;
void* FilledBlock(size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (p) std::memset(p, gBlockFilling, size);
    return p;
}

// Where nothing but the colour pass reads the replies, the road may leave
// their other fields as the grid held them: the pictures are the same to
// the bit whatever the engine's blocks held at first (two fillings of every
// byte, each value a float that is no number or a large one), on the maps
// whose runs write only the colour fields and with each overlay and shading
// that reads more of a reply.
TEST(ReplyGrid, PicturesDoNotHangOnWhatTheGridHeldBefore) {
    struct Case {
        const char* name;
        long output;
        int edges, indicatrix, grid;
    };
    const Case cases[] = {{"Mollweide", 46, 0, 0, 1},          {"Mollweide, edges", 46, 1, 0, 1},
                          {"Mollweide, indicatrices", 46, 0, 1, 1}, {"Mollweide, graticule", 46, 0, 0, 3},
                          {"equirectangular", 1, 0, 0, 1},     {"cube net, edges", kModeCube, 1, 0, 1},
                          {"shaded disc", kModeDiscSphereA, 0, 0, 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<float> pictures[2];
        for (int filling = 0; filling < 2; ++filling) {
            RenderRig rig;
            ASSERT_TRUE(rig.SetInput(300, 150, kPyrColour8, BusyPixel));
            rig.params->inputMode = 1;
            rig.params->outputMode = k.output;
            rig.params->edges = k.edges;
            rig.params->indicatrix = k.indicatrix;
            rig.params->grid = k.grid;
            gBlockFilling = filling ? 0x5a : 0xff;
            rig.beforeTiles = [](vort*) { gTaskEngine.allocateBlock = FilledBlock; };
            ASSERT_EQ(rig.Render(161, 80, kPyrColourFloat), 0);
            pictures[filling] = rig.OutputColours();
        }
        double covered = 0.0;
        for (size_t i = 3; i < pictures[0].size(); i += 4) covered += pictures[0][i];
        EXPECT_GT(covered, 1000.0);
        ASSERT_EQ(pictures[0].size(), pictures[1].size());
        EXPECT_EQ(std::memcmp(pictures[0].data(), pictures[1].data(), pictures[0].size() * sizeof(float)), 0);
    }
}

// An opaque backdrop laid under a row's colours two pixels at a time gives
// the bits it gives pixel by pixel, and both the mix toward each colour by
// its alpha: over alphas of 0, below 0, between 0 and 1, 1, above 1, the
// smallest above 0 and not numbers, channels of any sign and size, and
// runs of odd length.
TEST(ReplyGrid, AnOpaqueBackdropTwoPixelsAtATimeEqualsPixelByPixel) {
    if (!ProcessorHasWideLanes()) GTEST_SKIP() << "no 256-bit lanes";
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float alphas[] = {0.0f, -0.0f, -0.3f, 0.25f, 0.5f, 0.993f, 1.0f, 1.7f, 1e-45f, nan};
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> d(-0.5f, 1.5f);
    const float backdrop[3] = {1.0f, 0.2f, 0.0f};
    for (int64_t pixels : {1, 2, 7, 64, 129}) {
        std::vector<float> colours(size_t(4 * pixels));
        for (size_t i = 0; i < colours.size(); ++i)
            colours[i] = i % 4 == 3 ? alphas[rng() % std::size(alphas)] : (rng() % 17 == 0 ? nan : d(rng));
        std::vector<float> narrow = colours, wide = colours;
        LayOpaqueBackdrop(backdrop, narrow.data(), pixels, false);
        LayOpaqueBackdrop(backdrop, wide.data(), pixels, true);
        EXPECT_EQ(std::memcmp(narrow.data(), wide.data(), narrow.size() * sizeof(float)), 0) << pixels;
        for (int64_t p = 0; p < pixels; ++p) {
            const float* c = &colours[size_t(4 * p)];
            const float a = c[3];
            for (int k = 0; k < 3; ++k) {
                const float want = a > 0.0f ? backdrop[k] + a * (c[k] - backdrop[k]) : backdrop[k];
                const float got = wide[size_t(4 * p + k)];
                EXPECT_TRUE(got == want || (std::isnan(got) && std::isnan(want))) << p << " " << k;
            }
            EXPECT_EQ(wide[size_t(4 * p + 3)], 1.0f);
        }
    }
}

// The sampler reads the taps of an 8-bit colour picture at level 0 straight
// from its tiles, several taps side by side (and a tap by a pixel's centre
// too, its blend by a fraction of 0); any other picture, and every tap
// whose pixels leave the picture or a tile, goes through the general
// sampler. The same picture held in floats takes the general road
// everywhere: both give the same colours to the bit, for footprints of one
// to many taps at any angle, around the tiles' seams (512), the last column
// and row, the picture's edges and beyond them under each overhang rule.
TEST(AnisotropicSampler, EightBitTapsMatchTheGeneralSamplerBitForBit) {
    constexpr int64_t W = 1100, H = 600;
    std::mt19937 rng(31);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<uint32_t> words(W * H);
    for (uint32_t& w : words) w = uint32_t(byte(rng)) << 24 | uint32_t(byte(rng)) << 16 | uint32_t(byte(rng)) << 8 | uint32_t(byte(rng));
    RenderRig eight, floats;
    ASSERT_TRUE(eight.SetInput(W, H, kPyrColour8, [](int64_t, int64_t, float* c) { c[0] = c[1] = c[2] = c[3] = 0.0f; }));
    for (int64_t y = 0; y < H; ++y)
        for (int64_t x = 0; x < W; ++x) set_pyramid_sample_point4_raw(x, y, eight.input(), 0, words[y * W + x]);
    ASSERT_TRUE(floats.SetInput(W, H, kPyrColourFloat, [&](int64_t x, int64_t y, float* c) {
        get_intcoord_unitary_color(x, y, eight.input(), 0, c);
    }));
    vort hints{};
    hints.largestSampleCount = 20;
    // Positions: at random in and around the picture, and by the seams and
    // edges in pixels.
    std::uniform_real_distribution<float> anywhere(-0.03f, 1.03f), near(-3.0f, 3.0f), along(0.5f, 14.0f),
        across(0.2f, 1.0f), turn(0.0f, 6.2831853f);
    const float seamsX[] = {0.0f, 511.5f, 512.0f, 1023.5f, 1024.0f, float(W) - 1.0f, float(W)};
    const float seamsY[] = {0.0f, 511.5f, 512.0f, float(H) - 1.0f, float(H)};
    int multi = 0;
    for (int64_t overhang : {kOverhangClear, kOverhangClamp, kOverhangWrapSides, kOverhangWrapBoth, kOverhangOverThePole}) {
        eight.input()->overhangMode = floats.input()->overhangMode = overhang;
        for (int trial = 0; trial < 6000; ++trial) {
            float u = anywhere(rng), v = anywhere(rng);
            if (trial % 3 == 1) u = (seamsX[trial % 7] + near(rng)) / float(W);
            if (trial % 3 == 2) v = (seamsY[trial % 5] + near(rng)) / float(H);
            const float a = along(rng), b = across(rng), t = turn(rng);
            const float pd[4] = {a * std::cos(t) / W, a * std::sin(t) / H, -b * std::sin(t) / W, b * std::cos(t) / H};
            float p8[4], pf[4], c8[4], cf[4];
            std::memcpy(p8, pd, sizeof pd);
            std::memcpy(pf, pd, sizeof pd);
            const int n8 = SampleAnisotropicallyColorCore_unitary(p8, 0, eight.input(), c8, &hints, u, v, 0.0f);
            const int nf = SampleAnisotropicallyColorCore_unitary(pf, 0, floats.input(), cf, &hints, u, v, 0.0f);
            ASSERT_EQ(n8, nf);
            ASSERT_EQ(std::memcmp(c8, cf, sizeof c8), 0)
                << "overhang " << overhang << " at " << u * W << "," << v * H << " " << a << "x" << b << " turned " << t
                << ": " << c8[0] << " " << c8[1] << " " << c8[2] << " " << c8[3] << " against " << cf[0] << " " << cf[1]
                << " " << cf[2] << " " << cf[3];
            multi += n8 > 1;
        }
    }
    EXPECT_GT(multi, 15000);
    // One sample within 1/256 pixel of a pixel's centre on either axis or
    // both, which takes that pixel's value on the axis: over the picture, by
    // the tiles' seams, at its last column and row.
    std::uniform_int_distribution<int64_t> column(0, W - 1), row(0, H - 1);
    std::uniform_real_distribution<float> off(-0.003f, 0.003f), free(0.0f, 1.0f);
    const int64_t edgeColumns[] = {0, 510, 511, 512, 1023, 1024, W - 2, W - 1};
    const int64_t edgeRows[] = {0, 510, 511, 512, H - 2, H - 1};
    eight.input()->overhangMode = floats.input()->overhangMode = kOverhangWrapSides;
    for (int trial = 0; trial < 30000; ++trial) {
        const int64_t i = trial % 4 == 0 ? edgeColumns[trial / 4 % 8] : column(rng);
        const int64_t j = trial % 4 == 1 ? edgeRows[trial / 4 % 6] : row(rng);
        const int axes = trial % 3;  // the column's centre, the row's, both
        const float X = float(i) + (axes != 1 ? off(rng) : free(rng));
        const float Y = float(j) + (axes != 0 ? off(rng) : free(rng));
        const float u = (X + 0.5f) / float(W), v = (Y + 0.5f) / float(H);
        float p8[4] = {0.9f / W, 0.0f, 0.0f, 0.8f / H}, pf[4], c8[4], cf[4];
        std::memcpy(pf, p8, sizeof p8);
        ASSERT_EQ(SampleAnisotropicallyColorCore_unitary(p8, 0, eight.input(), c8, &hints, u, v, 0.0f), 1);
        ASSERT_EQ(SampleAnisotropicallyColorCore_unitary(pf, 0, floats.input(), cf, &hints, u, v, 0.0f), 1);
        ASSERT_EQ(std::memcmp(c8, cf, sizeof c8), 0) << "near the centre of " << i << "," << j << " at " << X << "," << Y;
    }
}

// The sampler's 256-bit road and its reads of an 8-bit picture's blocks
// straight from the tiles give the bits of the general road: the colour,
// the sample count and the level it leaves in the hints, for footprints of
// every shape and size (at level 0, between levels 0 and 1 and below),
// inside, by the tiles' seams and around an 8-bit and a float picture, at
// every overhang and threshold.
TEST(AnisotropicSampler, WideLanesAndTileReadsGiveTheGeneralRoadsBits) {
    const bool wideLanes = ProcessorHasWideLanes();
    constexpr int64_t W = 1100, H = 600;
    std::mt19937 rng(57);
    std::uniform_int_distribution<int> byte(0, 255);
    RenderRig eight, floats;
    ASSERT_TRUE(eight.SetInput(W, H, kPyrColour8, [](int64_t, int64_t, float* c) { c[0] = c[1] = c[2] = c[3] = 0.0f; }));
    for (int64_t y = 0; y < H; ++y)
        for (int64_t x = 0; x < W; ++x)
            set_pyramid_sample_point4_raw(x, y, eight.input(), 0,
                                          uint32_t(byte(rng)) << 24 | uint32_t(byte(rng)) << 16 |
                                              uint32_t(byte(rng)) << 8 | uint32_t(byte(rng)));
    ASSERT_TRUE(floats.SetInput(W, H, kPyrColourFloat, [&](int64_t x, int64_t y, float* c) {
        get_intcoord_unitary_color(x, y, eight.input(), 0, c);
    }));
    for (PyramidDescriptor* pyr : {eight.input(), floats.input()}) {
        paint_mipmap_of_pyramid(pyr);
        pyr->mipmapState = kMipmapAll;
    }
    std::uniform_real_distribution<float> anywhere(-0.03f, 1.03f), near(-3.0f, 3.0f), size(0.0f, 1.0f),
        turn(0.0f, 6.2831853f);
    const float seamsX[] = {0.0f, 511.5f, 512.0f, 1023.5f, float(W) - 1.0f};
    int multi = 0, smaller = 0, between = 0;
    for (PyramidDescriptor* pyr : {eight.input(), floats.input()})
        for (int64_t overhang : {kOverhangClear, kOverhangWrapSides, kOverhangWrapBoth, kOverhangOverThePole})
            for (float threshold : {0.0f, 0.4f, -1.0f}) {
                pyr->overhangMode = overhang;
                FootprintSampler narrow, wide, general;
                PrepareFootprintSampler(&narrow, pyr, threshold);
                PrepareFootprintSampler(&wide, pyr, threshold);
                PrepareFootprintSampler(&general, pyr, threshold);
                narrow.wide = general.wide = false;
                wide.wide = true;
                general.blocks = false;
                for (int trial = 0; trial < 1500; ++trial) {
                    float u = anywhere(rng), v = anywhere(rng);
                    if (trial % 2) u = (seamsX[trial % 5] + near(rng)) / float(W);
                    // Axes from a hundredth of a pixel to 40 pixels: one tap to
                    // twenty, at level 0 and at the smaller levels.
                    const float a = 0.01f + 40.0f * std::pow(size(rng), 2.0f), b = a * (0.02f + size(rng)),
                                t = turn(rng);
                    const float pd[4] = {a * std::cos(t) / W, a * std::sin(t) / H, -b * std::sin(t) / W,
                                         b * std::cos(t) / H};
                    float pn[4], pw[4], pg[4], cn[4], cw[4], cg[4];
                    std::memcpy(pn, pd, sizeof pd);
                    std::memcpy(pw, pd, sizeof pd);
                    std::memcpy(pg, pd, sizeof pd);
                    vort hn{}, hw{}, hg{};
                    hn.largestSampleCount = hw.largestSampleCount = hg.largestSampleCount = 20;
                    const int nn = SampleFootprint(narrow, pn, cn, &hn, u, v);
                    const int ng = SampleFootprint(general, pg, cg, &hg, u, v);
                    ASSERT_EQ(nn, ng);
                    ASSERT_EQ(std::memcmp(cn, cg, sizeof cn), 0)
                        << "at " << u * W << "," << v * H << " " << a << "x" << b << " turned " << t;
                    ASSERT_EQ(ResolvedLevelHint(&hn), ResolvedLevelHint(&hg));
                    if (wideLanes) {
                        const int nw = SampleFootprint(wide, pw, cw, &hw, u, v);
                        ASSERT_EQ(nn, nw);
                        ASSERT_EQ(std::memcmp(cn, cw, sizeof cn), 0)
                            << "at " << u * W << "," << v * H << " " << a << "x" << b << " turned " << t;
                        ASSERT_EQ(ResolvedLevelHint(&hn), ResolvedLevelHint(&hw));
                    }
                    multi += nn > 1;
                    smaller += ResolvedLevelHint(&hn) >= 1.0f;
                    between += pyr == eight.input() && ResolvedLevelHint(&hn) > 0.02f && ResolvedLevelHint(&hn) < 1.0f;
                }
            }
    EXPECT_GT(multi, 10000);
    EXPECT_GT(smaller, 3000);
    EXPECT_GT(between, 1000);
}

// Four footprints' shapes worked out side by side in 256-bit lanes are
// those worked out one at a time, to the bit (a NaN stands for any NaN):
// the point test, the quadratic form, the axes, the level, the direction
// and the taps' steps, for footprints of every size and turn, round ones (no direction:
// left to the sampler), needles, footprints at and past the overhang
// rules' half picture, zero, negative zero, subnormal, infinite and NaN
// components, ratios at the tap counts' thresholds, under every overhang
// rule, flag and largest sample count, mixed across the lanes.
TEST(AnisotropicSampler, FootprintShapesInLanesAreTheOnesTakenOneByOne) {
#if defined(VORNESK_WIDE_LANES)
    if (!ProcessorHasWideLanes()) GTEST_SKIP() << "no 256-bit lanes";
    constexpr float W = 1100.0f, H = 600.0f;
    RenderRig rig;
    ASSERT_TRUE(rig.SetInput(1100, 600, kPyrColour8, [](int64_t, int64_t, float* c) { c[0] = c[1] = c[2] = c[3] = 0.0f; }));
    PyramidDescriptor* pyr = rig.input();
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    std::vector<std::array<float, 4>> odd = {
        {0, 0, 0, 0}, {-0.0f, -0.0f, 0, -0.0f}, {1 / W, 0, 0, 1 / H}, {2 / W, 0, 0, 2 / H}, {1 / W, 1 / H, -1 / W, 1 / H},
        {1 / W, 1 / H, 1 / W, 1 / H}, {10 / W, 0, 0, 1e-7f / H}, {0, 1e-7f / H, 300 / W, 0}, {0.6f, 0.1f, -0.2f, 0.7f},
        {3.0f, -2.0f, 1.5f, 0.2f}, {0.5f, -0.5f, 0.5000001f, -0.5000001f}, {-0.5f, 0.5f, 0.49999997f, 0.0f},
        {-3 / W, -0.5f / H, 0.25f / W, -2 / H}, {nan, 0, 0, 1 / H}, {0, 0, 0, nan}, {inf, 0, 0, 1 / H},
        {-inf, inf, 0, 0}, {1e30f, 1e30f, -1e30f, 1e30f}, {1e30f, 0, 0, 1 / H}, {0, 1e30f, 1 / W, 0}, {1e7f, 0, 0, 0}, {0, 0, 0, 1e7f}, {1e-40f, 0, 0, 1e-40f}, {1e-20f, 1e-20f, 1e-20f, -1e-20f},
        {1.25f / W, 0, 0, 1 / H}, {1.5f / W, 0, 0, 1 / H}, {2.5f / W, 0, 0, 1 / H}, {2.4999998f / W, 0, 0, 1 / H},
        {40 / W, 0, 0, 1 / H}, {0.5f / W, 0, 0, 0.5f / H}, {1.01f / W, 0, 0, 1.02f / H}, {0, 1.5f / H, -1 / W, 0}};
    std::mt19937 rng(71);
    std::uniform_real_distribution<float> exponent(-4.0f, 12.0f), ratio(0.0f, 1.0f), turn(0.0f, 6.2831853f);
    std::uniform_int_distribution<size_t> pickOdd(0, odd.size() - 1);
    // An ellipse a pixels long and b wide turned by t, or one of the odd ones.
    auto footprint = [&](std::array<float, 4>& pd) {
        if (rng() % 4 == 0) {
            pd = odd[pickOdd(rng)];
            return;
        }
        const float a = std::exp2(exponent(rng)), t = rng() % 8 == 0 ? float(rng() % 8) * 0.7853982f : turn(rng);
        const float b = rng() % 8 == 0 ? a : a * std::pow(ratio(rng), 2.0f);
        pd = {a * std::cos(t) / W, a * std::sin(t) / H, -b * std::sin(t) / W, b * std::cos(t) / H};
    };
    auto same = [](float x, float y) {
        return (std::isnan(x) && std::isnan(y)) || std::memcmp(&x, &y, sizeof x) == 0;
    };
    int known = 0, round = 0, multi = 0, large = 0, points = 0;
    for (int64_t overhang : {kOverhangClear, kOverhangMirrorBlur, kOverhangClamp, kOverhangWrapSides, kOverhangWrapBoth,
                             kOverhangWrapFloor, kOverhangOverThePole})
        for (float threshold : {0.0f, 0.4f, -1.0f})
            for (int largest : {20, 3}) {
                pyr->overhangMode = overhang;
                FootprintSampler f;
                PrepareFootprintSampler(&f, pyr, threshold);
                for (int trial = 0; trial < 1200; ++trial) {
                    float pd[4][4];
                    std::array<float, 4> one;
                    for (auto& lane : pd) {
                        footprint(one);
                        std::memcpy(lane, one.data(), sizeof lane);
                    }
                    aniso_steps::FourShapes lanes;
                    aniso_steps::FootprintShapesOfFour(f, pd, largest, &lanes);
                    for (int k = 0; k < 4; ++k) {
                        float p[4];
                        std::memcpy(p, pd[k], sizeof p);
                        const aniso_steps::FootprintShape a = aniso_steps::FootprintShapeOf(f, p, largest);
                        const aniso_steps::FootprintShape b = aniso_steps::ShapeInLane(lanes, k);
                        const auto where = testing::Message() << "overhang " << overhang << " flag " << threshold
                                                              << " largest " << largest << " footprint " << pd[k][0]
                                                              << " " << pd[k][1] << " " << pd[k][2] << " " << pd[k][3];
                        ASSERT_EQ(a.point, b.point) << where;
                        points += a.point;
                        ASSERT_TRUE(same(a.Ka, b.Ka) && same(a.Kb, b.Kb) && same(a.Kc, b.Kc)) << where;
                        ASSERT_EQ(a.tooLarge, b.tooLarge) << where;
                        large += a.tooLarge;
                        // More than one sample: the direction and the steps count.
                        const bool taps = a.R >= 1.25f && !a.tooLarge && !(a.major <= 1.0f && a.minor <= 1.0f);
                        const double D = double(a.Ka - a.Kc), B = double(a.Kb), hyp = std::sqrt(D * D + B * B);
                        const bool noDirection = !(hyp > 0.0) || !std::isfinite(hyp);
                        round += noDirection;
                        // Only a footprint with taps and without a direction of its own is left unknown.
                        ASSERT_EQ(b.known, !(taps && noDirection)) << where;
                        if (!b.known) continue;
                        ++known;
                        ASSERT_EQ(a.belowSnap, b.belowSnap) << where;
                        ASSERT_TRUE(same(a.major, b.major) && same(a.minor, b.minor) && same(a.level, b.level) &&
                                    same(a.R, b.R))
                            << where << ": axes " << a.major << " " << a.minor << " against " << b.major << " "
                            << b.minor;
                        if (!taps) continue;
                        ASSERT_TRUE(same(a.sinTheta, b.sinTheta) && same(a.cosTheta, b.cosTheta))
                            << where << ": direction " << a.sinTheta << " " << a.cosTheta << " against "
                            << b.sinTheta << " " << b.cosTheta;
                        ASSERT_EQ(a.n, b.n) << where;
                        ASSERT_TRUE(same(a.stepU, b.stepU) && same(a.stepV, b.stepV) && same(a.half, b.half))
                            << where << ": steps " << a.stepU << " " << a.stepV << " against " << b.stepU << " "
                            << b.stepV;
                        multi += a.n > 2;
                    }
                }
            }
    EXPECT_GT(known, 120000);
    EXPECT_GT(round, 1000);
    EXPECT_GT(points, 1000);
    EXPECT_GT(multi, 30000);
    EXPECT_GT(large, 6000);
#else
    GTEST_SKIP() << "no 256-bit lanes in this build";
#endif
}

TEST(Hilbert, WalkVisitsEveryCellOnceInNeighbourSteps) {
    std::set<std::pair<int64_t, int64_t>> seen;
    int64_t px = 0, py = 0;
    for (int64_t d = 0; d < 1024; ++d) {
        int64_t x, y;
        d2xy(32, d, &x, &y);
        EXPECT_EQ(xy2d(32, x, y), d);
        if (d > 0) {
            EXPECT_EQ(std::abs(x - px) + std::abs(y - py), 1);
        }
        seen.insert({x, y});
        px = x, py = y;
    }
    EXPECT_EQ(seen.size(), 1024u);
}

TEST(Hilbert, ProgressivePattern) {
    ProgressiveRecord r[16] = {};
    create_progressive_rendering_pattern(r, 4);
    const int expected[16][3] = {{4, 1, 1}, {1, 3, 3}, {1, 3, 1}, {1, 1, 3}, {1, 1, 0}, {1, 3, 2},
                                 {1, 3, 0}, {1, 1, 2}, {1, 0, 1}, {1, 2, 3}, {1, 2, 1}, {1, 0, 3},
                                 {1, 0, 0}, {1, 2, 2}, {1, 2, 0}, {1, 0, 2}};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(r[i].size, expected[i][0]) << i;
        EXPECT_EQ(r[i].x, expected[i][1]) << i;
        EXPECT_EQ(r[i].y, expected[i][2]) << i;
    }
    ProgressiveRecord big[64] = {};
    create_progressive_rendering_pattern(big, 8);
    std::set<std::pair<int, int>> cells;
    for (const ProgressiveRecord& p : big) cells.insert({p.x, p.y});
    EXPECT_EQ(cells.size(), 64u);
    EXPECT_EQ(big[0].size, 8);
    EXPECT_EQ(big[0].x, 2);
    EXPECT_EQ(big[0].y, 3);
}

TEST(RenderDrivers, TriangleWaveTable) {
    float t[256];
    MakeTriangleWave(t);
    EXPECT_EQ(t[0], 0.0f);
    EXPECT_NEAR(t[128], 128.0f / 127.0f, 1e-5f);
    EXPECT_EQ(t[255], 1e8f);
    for (float v : t) EXPECT_TRUE(std::isfinite(v));
}

TEST(HostPixels, BrightnessSpillsIntoTheOtherChannels) {
    pixel_info eight{};
    struct Case {
        float in[3], out[3];
    } cases[] = {
        {{2.0f, 0.5f, 0.5f}, {2.0f, 0.6171875f, 0.6171875f}},
        {{2.0f, 2.0f, 0.5f}, {2.0f, 2.0f, 0.96875f}},
        {{2.0f, 2.0f, 2.0f}, {2.0f, 2.0f, 2.0f}},
        {{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}},
    };
    for (const Case& k : cases) {
        float c[4] = {k.in[0], k.in[1], k.in[2], 1.0f};
        SmoothlyLimitBrightness(c, eight);
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(c[i], k.out[i]) << i;
    }
    pixel_info floats{};
    floats.Is32_destination__ = 1;
    float c[4] = {2.0f, 0.5f, 0.5f, 1.0f};
    SmoothlyLimitBrightness(c, floats);
    EXPECT_FLOAT_EQ(c[1], 0.5f);
}

// The other conversions between pixels and unit coordinates, worked by
// hand on an 8 x 4 picture and on pyramids 200 x 100 and 100 x 200.
TEST(HostPixels, ScanUnitaryAndCentredConversions) {
    float u, v, x, y;
    IntegerScanToUnitary2(3, 1, &u, &v, 8.0f, 4.0f);
    EXPECT_FLOAT_EQ(u, 7.0f / 16.0f);
    EXPECT_FLOAT_EQ(v, 3.0f / 8.0f);
    IntegerScanToUnitary2(0, 3, &u, &v, 8.0f, 4.0f);
    EXPECT_FLOAT_EQ(u, 1.0f / 16.0f);
    EXPECT_FLOAT_EQ(v, 7.0f / 8.0f);
    struct Back {
        float u, v, x, y;
    } backs[] = {{7.0f / 16, 3.0f / 8, 3, 1}, {0, 0, -0.5f, -0.5f}, {1, 1, 7.5f, 3.5f}, {0.5f, 0.25f, 3.5f, 0.5f}};
    for (const Back& b : backs) {
        Unitary2ToFloatScan(&x, &y, b.u, b.v, 8.0f, 4.0f);
        EXPECT_FLOAT_EQ(x, b.x) << b.u;
        EXPECT_FLOAT_EQ(y, b.y) << b.v;
    }

    RenderRig wide, tall;
    ASSERT_TRUE(wide.SetInput(200, 100, kPyrColour8, BusyPixel));
    ASSERT_TRUE(tall.SetInput(100, 200, kPyrColour8, BusyPixel));
    float cx, cy;
    // The centre of pixel (9, 4): half a pixel beyond its far corner.
    PixelsToCenters(wide.input(), &u, &v, &cx, &cy, 9.0f, 4.0f, 1, 0, 0);
    EXPECT_FLOAT_EQ(u, 10.5f / 200.0f);
    EXPECT_FLOAT_EQ(v, 5.5f / 100.0f);
    EXPECT_FLOAT_EQ(cx, (10.5f / 200.0f - 0.5f) * 2.0f);
    EXPECT_FLOAT_EQ(cy, 5.5f / 100.0f - 0.5f);
    // At scale 2 with offsets (3, 1): 9.5 x 2 + 3 = 22, 4.5 x 2 + 1 = 10.
    PixelsToCenters(wide.input(), &u, &v, &cx, &cy, 9.0f, 4.0f, 2, 3, 1);
    EXPECT_FLOAT_EQ(u, 23.0f / 200.0f);
    EXPECT_FLOAT_EQ(v, 11.0f / 100.0f);
    x = 0.75f, y = 0.2f;
    SquareizeCoordinates(&x, &y, wide.input());
    EXPECT_FLOAT_EQ(x, 0.5f);
    EXPECT_FLOAT_EQ(y, -0.3f);
    x = 0.75f, y = 0.2f;
    SquareizeCoordinates(&x, &y, tall.input());
    EXPECT_FLOAT_EQ(x, 0.25f);
    EXPECT_FLOAT_EQ(y, -0.6f);
}

// A unit point spun about the picture's centre: a quarter turn takes the
// right edge's middle to the bottom edge's middle; other angles against the
// rotation written out.
TEST(HostPixels, SpunUnitaryCoordinatesTurnAboutTheCentre) {
    double u, v;
    GetSpunUnitaryCoordinates(1.0, 0.5, 0.0, 1.0, &u, &v);
    EXPECT_NEAR(u, 0.5, 1e-15);
    EXPECT_NEAR(v, 1.0, 1e-15);
    for (const double degrees : {0.0, 30.0, -75.0, 180.0, 241.0})
        for (const double p : {0.0, 0.3, 0.9}) {
            const double a = degrees * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
            const double x = p - 0.5, y = 0.8 - p - 0.5;
            GetSpunUnitaryCoordinates(p, 0.8 - p, c, s, &u, &v);
            EXPECT_NEAR(u, 0.5 + x * c - y * s, 1e-12) << degrees << " " << p;
            EXPECT_NEAR(v, 0.5 + x * s + y * c, 1e-12) << degrees << " " << p;
            EXPECT_NEAR(std::hypot(u - 0.5, v - 0.5), std::hypot(x, y), 1e-12);
        }
}

// The selection mask as 0..1: the byte over 255 inside the tile (rows at
// the mask's row bytes in row mode 1 only), 0 outside it, 1 without a mask,
// without its data or in Affinity Photo.
TEST(HostPixels, MaskValueOfTheTile) {
    uint8_t mask[3 * 16] = {};
    mask[2] = 51;            // (12, 20): column 2 of row 0
    mask[2 * 16 + 5] = 255;  // (15, 22)
    mask[16 + 0] = 128;      // (10, 21)
    TileTracker t{};
    t.current_tile_rect = VRect{20, 10, 23, 16};
    t.pxl.GetHaveMask = 1;
    t.pxl.GetMaskData = mask;
    t.pxl.GetMaskRowBytes = 16;
    t.pxl.GetHostSig = 0x3842494D;  // '8BIM'
    struct Case {
        int64_t x, y, rowMode;
        float m;
    } cases[] = {{12, 20, 1, 51.0f / 255}, {15, 22, 1, 1.0f}, {10, 21, 1, 128.0f / 255}, {11, 21, 1, 0.0f},
                 {10, 21, 0, 0.0f},        {12, 22, 0, 51.0f / 255}, {9, 21, 1, 0.0f}, {16, 21, 1, 0.0f},
                 {12, 19, 1, 0.0f},        {12, 23, 1, 0.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(GrabMaskValueUnitary(c.x, c.y, c.rowMode, &t), c.m) << c.x << "," << c.y << " " << c.rowMode;
    TileTracker affinity = t, unmasked = t, nodata = t;
    affinity.pxl.GetHostSig = 0x41666650;  // 'AffP'
    unmasked.pxl.GetHaveMask = 0;
    nodata.pxl.GetMaskData = nullptr;
    for (const TileTracker* k : {&affinity, &unmasked, &nodata}) {
        EXPECT_EQ(GrabMaskValueUnitary(11, 21, 1, k), 1.0f);
        EXPECT_EQ(GrabMaskValueUnitary(0, 0, 1, k), 1.0f);
    }
    EXPECT_EQ(GrabMaskValueUnitary_for_Affinity(11, 21, 1, &t), 1.0f);
}

TEST(HostPixels, PixelsToCornersIsTheFarCorner) {
    RenderRig rig;
    ASSERT_TRUE(rig.SetInput(200, 100, kPyrColour8, BusyPixel));
    float u, v, cx, cy;
    PixelsToCorners(rig.input(), &u, &v, &cx, &cy, 9.0f, 4.0f, 1, 0, 0);
    EXPECT_FLOAT_EQ(u, 10.0f / 200.0f);
    EXPECT_FLOAT_EQ(v, 5.0f / 100.0f);
    EXPECT_FLOAT_EQ(cx, (u - 0.5f) * 2.0f);
    EXPECT_FLOAT_EQ(cy, v - 0.5f);
}

}  // namespace

namespace {

// Corner keys top left, top right, bottom left, bottom right: the first
// matching configuration wins.
TEST(Supersampler, RegionConfigurations) {
    struct Case {
        RegionKey k[4];
        int64_t configuration;
    } cases[] = {
        {{1, 1, 1, 1}, 0}, {{1, 1, 2, 2}, 1}, {{1, 2, 1, 2}, 2}, {{1, 2, 2, 2}, 3},
        {{2, 1, 2, 2}, 4}, {{2, 2, 1, 2}, 5}, {{2, 2, 2, 1}, 6}, {{1, 2, 3, 1}, 7},
        {{1, 2, 2, 1}, 7},
    };
    for (const Case& c : cases) EXPECT_EQ(RegionConfiguration(c.k), c.configuration);
}

// Region keys tell apart what a weighted sum in single precision would not:
// large region numbers one apart, and second regions that trade against
// regions.
TEST(Supersampler, RegionKeysAreExact) {
    TransformationReply a{}, b{};
    a.place = 16777217;
    b.place = 16777216;
    EXPECT_NE(RegionHash(a), RegionHash(b));
    a.place = 1181, a.inputKind = 0;
    b.place = 0, b.inputKind = 311;
    EXPECT_NE(RegionHash(a), RegionHash(b));  // 1181 x 311 either way in the sum
    b = a;
    b.outsideInput = 1;
    EXPECT_NE(RegionHash(a), RegionHash(b));
    // A reply's regions and outside mark alone give its key.
    const int32_t values[] = {0, 1, -1, -5, -7, -10001, 25290, 16777216, INT32_MIN, INT32_MAX};
    for (int32_t place : values)
        for (int32_t kind : values)
            for (int32_t outside : {0, 1}) {
                a.place = place, a.inputKind = kind, a.outsideInput = outside;
                EXPECT_EQ(RegionHash(ReplyRegions{place, kind, outside}), RegionHash(a)) << place << " " << kind;
            }
}

}  // namespace
