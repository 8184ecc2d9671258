// The shading step against textbook optics: Fresnel's reflectance of
// unpolarised light on glass, Lambert's cosine law, the marble and sky
// tables at their ends, the dash profile, and the lit globes seen from in
// front on every pixel they draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "projections/sample_road.h"
#include "records/output_modes.h"
#include "records/vort.h"
#include "render/marble_ramps.h"
#include "render/render_context.h"
#include "render/shading.h"
#include "render/tile_passes.h"
#include "render/render_job.h"
#include "shell/renderable.h"
#include "tests/generated_source.h"
#include "tests/render/grid_rig.h"
#include "tests/render/render_fixture.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Unpolarised reflectance from air onto glass of index n at incidence cos i.
double TextbookFresnel(double cosI, double n) {
    const double sinT = std::sqrt(1 - cosI * cosI) / n, cosT = std::sqrt(1 - sinT * sinT);
    const double rs = (cosI - n * cosT) / (cosI + n * cosT), rp = (cosT - n * cosI) / (cosT + n * cosI);
    return 0.5 * (rs * rs + rp * rp);
}

TEST(Shading, FresnelIsTheUnpolarisedReflectanceOfGlass) {
    const float n[3] = {0, 0, 1};
    for (double angle = 0; angle < 89.5; angle += 7.5) {
        const double a = angle * kPi / 180;
        const float v[3] = {float(std::sin(a)), 0, float(-std::cos(a))};
        EXPECT_NEAR(GetFresnel(n, v), TextbookFresnel(std::cos(a), 1.58), 2e-5) << angle;
    }
    const float head[3] = {0, 0, -1}, behind[3] = {0, 0, 1};
    EXPECT_NEAR(GetFresnel(n, head), 0.0505, 5e-5);
    EXPECT_EQ(GetFresnel(n, behind), 0.3364f);
}

TEST(Shading, MarbleRampsAreTheFittedCurve) {
    ExpectGeneratedSourceIsCurrent("gen_marble_ramps", "render/generated/marble_ramps.cpp");
    EXPECT_FLOAT_EQ(kMarbleRamp[0], 0.982f);
    EXPECT_FLOAT_EQ(kMarbleRamp[40], 0.794f);
    EXPECT_FLOAT_EQ(kMarbleRamp[80], 0.307f);
    EXPECT_FLOAT_EQ(kMarbleRamp[120], 0.003f);
    for (int i = 140; i <= 200; ++i) EXPECT_EQ(kMarbleRamp[i], 0.0f) << i;
    for (int i = 1; i <= 200; ++i) EXPECT_LE(kMarbleRamp[i], kMarbleRamp[i - 1]) << i;
    // Facing the light: index 0; facing away: index 200; a rounding past
    // ±1 stays on the table.
    EXPECT_EQ(Marblize(marbleness_r, 1.0f), kMarbleRamp[0]);
    EXPECT_EQ(Marblize(marbleness_r, -1.0f), kMarbleRamp[200]);
    EXPECT_EQ(Marblize(marbleness_r, 1.0000002f), kMarbleRamp[0]);
    EXPECT_NEAR(Marblize(marbleness_r, 0.8f), kMarbleRamp[20], 1e-6);
    EXPECT_NEAR(Marblize(marbleness_r, 0.795f), 0.5 * (kMarbleRamp[20] + kMarbleRamp[21]), 1e-6);
}

TEST(Shading, SkyEnds) {
    float rgb[3];
    get_enviroramp(-1.0f, rgb);  // straight down: row 20 with itself
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(rgb[i], float(sky8bit[20][i]) / 255.0f);
    get_enviroramp(-7.0f, rgb);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(rgb[i], float(sky8bit[20][i]) / 255.0f);
    get_enviroramp(1.0f, rgb);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(rgb[i], float(sky8bit[0][i]) / 255.0f);
    get_enviroramp(0.05f, rgb);  // halfway between rows 9 and 10
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(rgb[i], 0.5 * (sky8bit[9][i] + sky8bit[10][i]) / 255.0, 1e-5);
}

// The smooth step from a to b, its ends held outside 0..1: at a quarter
// 5/32 of the way (1/16 x 5/2), at three quarters 27/32; and the line
// profile, one less the clamped distance, whatever its first two arguments.
TEST(Shading, SmoothStepAndLineShape) {
    struct Case {
        float a, b, t;
        double smooth, line;
    } cases[] = {
        {0, 1, 0, 0, 1},          {0, 1, 1, 1, 0},           {0, 1, 0.5f, 0.5, 0.5},
        {0, 1, 0.25f, 5.0 / 32, 0.75}, {0, 1, 0.75f, 27.0 / 32, 0.25}, {2, 6, 0.25f, 2 + 4 * 5.0 / 32, 0.75},
        {2, 6, -3, 2, 1},         {2, 6, 7, 6, 0},           {5, 1, 0.5f, 3, 0.5},
        {-1, 1, 0.1f, -1 + 2 * 0.028, 0.9},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(smoothstepclamped(c.a, c.b, c.t), c.smooth, 1e-6) << c.a << " " << c.b << " " << c.t;
        EXPECT_NEAR(lineshape(c.a, c.b, c.t), c.line, 1e-6) << c.a << " " << c.b << " " << c.t;
    }
}

TEST(Shading, DashProfile) {
    // One pixel up, four on, one down, six off, every twelve pixels.
    const float at[][2] = {{0, 0},   {0.5f, 0.5f}, {1, 1}, {3, 1},  {5, 1},  {5.5f, 0.5f},
                           {6, 0},   {9, 0},       {12, 0}, {13, 1}, {24.5f, 0.5f}};
    for (const auto& p : at) {
        EXPECT_NEAR(dashfunction(p[0], 0, 0), p[1], 1e-5) << p[0];
        // Along another angle the same profile runs along that direction.
        const float a = 0.7f;
        EXPECT_NEAR(dashfunction(p[0] * std::cos(a), -p[0] * std::sin(a), a), p[1], 1e-4) << p[0];
    }
}

TEST(Shading, RegionColours) {
    float c[4];
    GetFacedexColor(0, c);  // k = 1
    EXPECT_FLOAT_EQ(c[0], 20.0f / 255);
    EXPECT_FLOAT_EQ(c[1], 37.0f / 255);
    EXPECT_FLOAT_EQ(c[2], 49.0f / 255);
    GetFacedexColor(9, c);  // k = 10: 200, 370 mod 256, 490 mod 256
    EXPECT_FLOAT_EQ(c[0], 200.0f / 255);
    EXPECT_FLOAT_EQ(c[1], 114.0f / 255);
    EXPECT_FLOAT_EQ(c[2], 234.0f / 255);
    GetFacedexColor(12, c);  // 260 mod 256 = 4, low bits cleared
    EXPECT_FLOAT_EQ(c[0], 4.0f / 255);
    GetLightFacedexColor(0, c);
    const double r = 20.0 / 255;
    EXPECT_NEAR(c[0], 0.1 + 0.9 * (1 - (1 - r) * (1 - r)), 1e-6);
    GetGradColor(-1, c);
    EXPECT_EQ(c[0], 1.0f);
    EXPECT_EQ(c[1], 0.0f);
    GetGradColor(4, c);
    EXPECT_FLOAT_EQ(c[1], 15.0f / 255);
}

// The metaball shading's diffuse term is Lambert's: the light's cosine on
// the normal, with the Fresnel sky and a power of 0.4 after it.
TEST(Shading, MarbleShadingFollowsLambert) {
    const float L1[3] = {0.0f, 0.7071f, 0.7071f}, L2[3] = {-0.48f, -0.66f, -0.5779273f};
    for (double tilt : {0.0, 0.3, 0.9, 1.4}) {
        TransformationReply reply = MakeTemplateReply();
        reply.surfaceNormal[0] = 0, reply.surfaceNormal[1] = float(std::sin(tilt)), reply.surfaceNormal[2] = float(std::cos(tilt));
        reply.viewDirection[0] = 0, reply.viewDirection[1] = 0, reply.viewDirection[2] = -1;
        reply.diffuse = 0.8f;
        float colour[4] = {0.6f, 0.5f, 0.4f, 1.0f};
        MellifyGenericMarble(nullptr, colour, 0, 0, &reply, L1, L2, 0.0f);
        const double n[3] = {0, std::sin(tilt), std::cos(tilt)};
        const double d1 = std::fmax(0, n[1] * L1[1] + n[2] * L1[2]);
        const double d2 = std::fmax(0, n[0] * L2[0] + n[1] * L2[1] + n[2] * L2[2]);
        const double f = TextbookFresnel(n[2], 1.58);
        const double ry = -2 * (-n[2]) * n[1];  // the view reflected about n, its height
        const double t = (1 - ry) * 10, j = std::floor(t);
        const double base[3] = {0.6, 0.5, 0.4}, weight[3] = {0.16, 0.16, 0.32};
        for (int i = 0; i < 3; ++i) {
            const double sky = (sky8bit[int(j)][i] + (sky8bit[std::min(int(j), 19) + 1][i] - sky8bit[int(j)][i]) * (t - j)) / 255;
            const double lit = base[i] * base[i] * (0.24 + d1 * 0.8 + weight[i] * d2);
            const double want = std::pow(lit + f * (0.2 * sky - lit), 0.4);
            EXPECT_NEAR(colour[i], want, 1e-4) << tilt << " channel " << i;
        }
    }
    // The older one-light shading: √(c² (cos·s + 1/4)).
    TransformationReply reply = MakeTemplateReply();
    reply.surfaceNormal[0] = 0, reply.surfaceNormal[1] = 0.6f, reply.surfaceNormal[2] = 0.8f;
    reply.diffuse = 0.5f;
    float colour[4] = {0.6f, 0.5f, 0.4f, 1.0f};
    MellifyMetaglobe_old(nullptr, colour, &reply);
    const double k = (0.6 * 0.7071 + 0.8 * 0.7071) * 0.5 + 0.25;
    EXPECT_NEAR(colour[0], std::sqrt(0.36 * k), 1e-5);
}

// The globe steps on synthetic replies: a cleared region clears, the
// line-work setting 1 never mixes the line colour in.
TEST(Shading, ClearedRegionsAndNoLinework) {
    vort c{};
    c.outputMode = 139;
    c.gridSetting = 1;
    c.scale = 1;
    c.overlayColour[0] = c.overlayColour[1] = c.overlayColour[2] = 0.0f;
    TransformationReply r = MakeTemplateReply();
    r.place = -21;
    float colour[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    ApplyMelFX(0, 0, colour, &c, &r);
    for (float v : colour) EXPECT_EQ(v, 0.0f);
    // A normal just past light 1 by rounding lights without a NaN.
    r.place = -7;
    r.surfaceNormal[0] = 0.54f * 1.0000001f, r.surfaceNormal[1] = 0.42f, r.surfaceNormal[2] = 0.7293833f;
    float lit[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    ApplyMelFX(0, 0, lit, &c, &r);
    for (float v : lit) EXPECT_TRUE(std::isfinite(v));
    EXPECT_NE(lit[0], 0.5f);
    EXPECT_EQ(lighting_setup_for_output_mode(139), 1);
    EXPECT_EQ(lighting_setup_for_output_mode(344), 2);
    EXPECT_EQ(lighting_setup_for_output_mode(46), 0);
}

// A render whose shading is decided plain once takes, on every reply, the
// colour the full step gives: every mode and line-work setting the decision
// calls plain, over every kind of region, flap and shade.
TEST(Shading, PlainShadingMatchesTheFullStep) {
    const int32_t regions[] = {-21, -10001, -10000, -499, -500, -9, -7, kPlaceNoDirection, 0, 1, 3, 7, 15,
                               kPlaceGlueTabBase, kPlaceGlueTabBase + 4};
    const float shades[] = {0.0f, 0.3f, 0.8f, 1.0f};
    int plain = 0;
    for (long mode = 0; mode <= kLastOutputMode; ++mode)
        for (int64_t grid : {0, 1, 2, 5, 7, 8}) {
            vort c{};
            c.outputMode = mode;
            c.gridSetting = grid;
            c.scale = 1;
            c.overlayColour[0] = 1.0f;
            c.backdropColour[1] = 0.5f;
            if (!ShadingIsPlain(&c)) continue;
            ++plain;
            for (int32_t region : regions)
                for (int32_t kind = 0; kind < 4; ++kind)
                    for (float shade : shades) {
                        TransformationReply r = MakeTemplateReply();
                        r.place = region;
                        r.regionKind = kind;
                        r.shade = shade;
                        r.sampleAux = 0.7f;
                        float full[4] = {0.25f, 1.5f, -0.125f, 0.75f}, fast[4];
                        std::memcpy(fast, full, sizeof(full));
                        c.plainShading = 0;
                        ApplyMelFX(3, 4, full, &c, &r);
                        c.plainShading = 1;
                        ApplyMelFX(3, 4, fast, &c, &r);
                        ASSERT_EQ(std::memcmp(full, fast, sizeof(full)), 0)
                            << "mode " << mode << " grid " << grid << " region " << region << " kind " << kind;
                    }
        }
    // The flat maps without line work are plain; a lit globe or line work is not.
    EXPECT_GT(plain, 300);
    vort c{};
    c.outputMode = 139;
    EXPECT_FALSE(ShadingIsPlain(&c));
    c.outputMode = 46;
    EXPECT_TRUE(ShadingIsPlain(&c));
    c.gridSetting = 3;
    EXPECT_FALSE(ShadingIsPlain(&c));
}

// The lit globes: every pixel of the surface faces the eye (c = −n·v > 0),
// on the Earth; each picture's mean luminance is pinned (the pictures were
// looked at: lit from the upper right, a highlight, the sky's rim).
TEST(Shading, LitGlobesFaceTheEye) {
    RenderRig rig;
    ASSERT_TRUE(rig.SetInputFromJPEG(VORNESK_SOURCE_DIR "/samples/earth-2048x1024.jpg"));
    rig.params->latitude = rig.params->longitude = rig.params->spin = 0.0f;
    const std::pair<long, double> kPinned[] = {{139, 0.389298}, {143, 0.487101}, {342, 0.293413}, {344, 0.193140},
                                               {348, 0.396090}, {350, 0.181359}, {361, 0.304750}, {363, 0.313164},
                                               {365, 0.522341}, {367, 0.553573}};
    for (const auto& [mode, pinned] : kPinned) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        rig.params->outputMode = mode;
        ASSERT_TRUE(OutputModeIsRenderable(mode));
        const int W = 96, H = 96;
        ASSERT_EQ(rig.Render(W, H, kPyrColourFloat), 0);
        RenderJob job(*rig.params);
        ASSERT_TRUE(PrepareRenderContext(&job, rig.data.get()));
        vort c = *RenderContextTemplate(&job);
        FinishRenderContext(&job);
        PerTaskStuffType task{};
        c.task = &task;
        c.replyGrid = nullptr;
        RoadTaskState state{&task.hints[0], &task.hints[1], &task.lastTissotSpot};
        const float prop[2] = {0.5f / W, 0.5f / H};
        int surface = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                TransformationReply r;
                Float_Pixels_to_Reply(1, 0, 0, prop, &c, &r, state, float(x) - 0.5f, float(y) - 0.5f);
                if (r.place != -7) continue;
                const float* n = r.surfaceNormal;
                const float* v = r.viewDirection;
                const double cosine = -(n[0] * v[0] + n[1] * v[1] + n[2] * v[2]);
                EXPECT_GT(cosine, 0.0) << x << ", " << y;
                ++surface;
            }
        EXPECT_GT(surface, W * H / 10);
        double lum = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                float col[4];
                rig.Out(x, y, col);
                lum += col[3] * (col[0] + col[1] + col[2]);
            }
        EXPECT_NEAR(lum / (W * H), pinned, 0.01);
    }
}

}  // namespace

namespace {

// The normal of a cell of the grid rig: its own direction, unnormalised.
void PutNormal(GridRig& rig, int64_t x, int64_t y, int32_t place, double nx, double ny, double nz) {
    MirelYummy* m = GetYummyReplyPointer(x, y, rig.c());
    ASSERT_NE(m, nullptr);
    m->reply.place = place;
    m->reply.surfaceNormal[0] = float(nx), m->reply.surfaceNormal[1] = float(ny), m->reply.surfaceNormal[2] = float(nz);
}

void ExpectUnit(const float n[3], double x, double y, double z, const char* what) {
    const double len = std::sqrt(x * x + y * y + z * z);
    EXPECT_NEAR(n[0], x / len, 1e-6) << what;
    EXPECT_NEAR(n[1], y / len, 1e-6) << what;
    EXPECT_NEAR(n[2], z / len, 1e-6) << what;
}

}  // namespace

// The blob globe's smoothed normal over the 2 x 2 block of cells at (x, y):
// the four normals when the block is one region, a diagonal pair when only
// that pair agrees, else the far corner's normal pushed half a step away
// from the next one along the diagonal; sums worked out here.
TEST(Shading, BlobNormalsAreSmoothedOverTheirBlock) {
    GridRig rig;
    const int64_t x = 12, y = 22;
    TransformationReply own = MakeTemplateReply();
    own.surfaceNormal[0] = 0.0f, own.surfaceNormal[1] = 1.0f, own.surfaceNormal[2] = 0.0f;
    own.smoothNormal = 0;
    float n[3];
    fix_diffuse_for_blobs(x, y, rig.c(), &own, n);
    ExpectUnit(n, 0, 1, 0, "not smoothed: the reply's own normal");
    own.smoothNormal = 1;

    PutNormal(rig, x, y, 4, 1, 0, 0);
    PutNormal(rig, x + 1, y, 4, 0, 1, 0);
    PutNormal(rig, x, y + 1, 4, 0, 0, 1);
    PutNormal(rig, x + 1, y + 1, 4, 1, 1, 1);
    fix_diffuse_for_blobs(x, y, rig.c(), &own, n);
    ExpectUnit(n, 2, 2, 2, "one region: the four normals");

    PutNormal(rig, x + 1, y, 5, 0, 1, 0);
    PutNormal(rig, x, y + 1, 6, 0, 0, 1);
    fix_diffuse_for_blobs(x, y, rig.c(), &own, n);
    ExpectUnit(n, 2, 1, 1, "the pair (x, y), (x + 1, y + 1)");

    PutNormal(rig, x, y, 7, 1, 0, 0);
    PutNormal(rig, x + 1, y, 6, 0, 1, 0);
    fix_diffuse_for_blobs(x, y, rig.c(), &own, n);
    ExpectUnit(n, 0, 1, 1, "the pair (x + 1, y), (x, y + 1)");

    // No pair: (x + 1, y + 1) = (1, 1, 1) and beyond it (x + 2, y + 2) =
    // (1, 0, 3) of its region: (1, 1, 1) + ((1, 1, 1) - (1, 0, 3)) / 2.
    PutNormal(rig, x + 1, y, 5, 0, 1, 0);
    PutNormal(rig, x + 2, y + 2, 4, 1, 0, 3);
    fix_diffuse_for_blobs(x, y, rig.c(), &own, n);
    ExpectUnit(n, 1, 1.5, 0, "pushed away from the next cell");
    // ... unless that cell is of another region.
    PutNormal(rig, x + 2, y + 2, 9, 1, 0, 3);
    fix_diffuse_for_blobs(x, y, rig.c(), &own, n);
    ExpectUnit(n, 1, 1, 1, "the far corner alone");
    // Normals that cancel give (0, 0, 1).
    PutNormal(rig, x, y, 4, 1, 2, 0);
    PutNormal(rig, x + 1, y, 4, -1, -2, 0);
    PutNormal(rig, x, y + 1, 4, 0, 0, 0);
    PutNormal(rig, x + 1, y + 1, 4, 0, 0, 0);
    fix_diffuse_for_blobs(x, y, rig.c(), &own, n);
    EXPECT_EQ(n[0], 0.0f);
    EXPECT_EQ(n[1], 0.0f);
    EXPECT_EQ(n[2], 1.0f);

    // The blob globe's shading is the marble shading of that normal.
    PutNormal(rig, x, y, 4, 1, 0, 0);
    PutNormal(rig, x + 1, y, 4, 0, 1, 0);
    PutNormal(rig, x, y + 1, 4, 0, 0, 1);
    PutNormal(rig, x + 1, y + 1, 4, 1, 1, 1);
    own.viewDirection[0] = 0.0f, own.viewDirection[1] = 0.0f, own.viewDirection[2] = -1.0f;
    own.diffuse = 0.7f;
    float blob[4] = {0.6f, 0.5f, 0.4f, 1.0f};
    MellifyMetaglobe(rig.c(), blob, x, y, &own);
    TransformationReply smoothed = own;
    const float third = float(1.0 / std::sqrt(3.0));
    smoothed.surfaceNormal[0] = smoothed.surfaceNormal[1] = smoothed.surfaceNormal[2] = third;
    const float L1[3] = {0.0f, 0.7071f, 0.7071f}, L2[3] = {-0.48f, -0.66f, -0.5779273f};
    float want[4] = {0.6f, 0.5f, 0.4f, 1.0f};
    MellifyGenericMarble(rig.c(), want, x, y, &smoothed, L1, L2, 1.0f);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(blob[i], want[i], 1e-5) << i;
}

// The Ferguson plate and cut take the backdrop colour lit as
// √(c²·(cos₁ + 0.2·(cos₂ + 1)/2)), opaque; a miss clears; the dish is
// marbled (its colour changes, the plate's backdrop does not reach it).
TEST(Shading, FergusonPlateDishAndMiss) {
    vort c{};
    c.outputMode = kModeFerguson;
    c.backdropColour[0] = 0.8f, c.backdropColour[1] = 0.4f, c.backdropColour[2] = 0.2f;
    const double n[3] = {0.0, 0.6, 0.8};
    const double L1[3] = {0.0, 0.7071, 0.7071}, L2[3] = {-0.48, -0.66, -0.5779273};
    const double c1 = std::clamp(n[1] * L1[1] + n[2] * L1[2], 0.0, 1.0);
    const double c2 = std::clamp((n[0] * L2[0] + n[1] * L2[1] + n[2] * L2[2] + 1.0) / 2.0, 0.0, 1.0);
    const double k = c1 + 0.2 * c2;
    for (int32_t region : {1, 7}) {
        TransformationReply r = MakeTemplateReply();
        r.place = region;
        for (int i = 0; i < 3; ++i) r.surfaceNormal[i] = float(n[i]);
        float colour[4] = {0.1f, 0.9f, 0.3f, 0.25f};
        MellifyFerguson(&c, colour, 0, 0, &r);
        const double back[3] = {0.8, 0.4, 0.2};
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(colour[i], back[i] * std::sqrt(k), 1e-5) << region << " " << i;
        EXPECT_EQ(colour[3], 1.0f) << region;
    }
    TransformationReply miss = MakeTemplateReply();
    miss.place = kPlaceNoDirection;
    float gone[4] = {0.1f, 0.9f, 0.3f, 1.0f};
    MellifyFerguson(&c, gone, 0, 0, &miss);
    for (float v : gone) EXPECT_EQ(v, 0.0f);
    // The dish (regions 2 to 5): the marble shading at a fifth of the
    // highlights, on the picture's colour.
    for (int32_t region : {2, 3, 4, 5}) {
        TransformationReply r = MakeTemplateReply();
        r.place = region;
        r.surfaceNormal[0] = 0.0f, r.surfaceNormal[1] = 0.0f, r.surfaceNormal[2] = 1.0f;
        r.viewDirection[0] = 0.0f, r.viewDirection[1] = 0.0f, r.viewDirection[2] = -1.0f;
        r.diffuse = 1.0f;
        float colour[4] = {0.5f, 0.5f, 0.5f, 0.5f};
        MellifyFerguson(&c, colour, 0, 0, &r);
        // n = (0, 0, 1): cos₁ = 0.7071, cos₂ = 0 (clamped); the view
        // reflects to (0, 0, 1), level: sky row 10, Fresnel of a straight
        // look at glass; no highlight.
        const double lit = 0.25 * (0.24 + 0.7071);
        const double f = TextbookFresnel(1.0, 1.58);
        for (int i = 0; i < 3; ++i) {
            const double sky = sky8bit[10][i] / 255.0;
            EXPECT_NEAR(colour[i], std::pow(lit + f * (0.2 * sky - lit), 0.4), 1e-4) << region << " " << i;
        }
        EXPECT_EQ(colour[3], 0.5f) << region;
    }
}

// The colour of a reply that takes no input sample: nothing hit and a
// cleared reply are see-through, as are the backdrops below -10000 (no
// second backdrop colour can be set); a glue tab takes the tab colour; a
// brick of the brick globe its colour's core colour (its code's low four
// bits, 13 to 15 read as 12); any other region the tab colour, opaque.
TEST(Shading, ArtificialRegionColours) {
    vort c{};
    const float tab[4] = {0.2f, 0.4f, 0.6f, 1.0f};
    std::memcpy(c.regionColour, tab, sizeof tab);
    c.backdropColour[0] = c.backdropColour[1] = c.backdropColour[2] = 0.9f;
    c.backdropColour[3] = 1.0f;
    struct Case {
        long mode;
        int32_t region;
        float want[4];
    } cases[] = {
        {94, kPlaceNoDirection, {0, 0, 0, 0}},
        {94, -21, {0, 0, 0, 0}},
        {1, -10001, {0, 0, 0, 0}},
        {94, kPlaceGlueTabBase, {0.2f, 0.4f, 0.6f, 1.0f}},
        {94, kPlaceGlueTabBase + 17, {0.2f, 0.4f, 0.6f, 1.0f}},
        {94, 3, {0.2f, 0.4f, 0.6f, 1.0f}},
        {kModeBrickPreview, 96 * 2 + 16 * 1 + 4, {1.0f, 0.0f, 0.0f, 1.0f}},        // red
        {kModeBrickPreview, 96 * 5 + 16 * 3 + 3, {0.0f, 150 / 255.0f, 80 / 255.0f, 1.0f}},  // green
        {kModeBrickPreview, 16 * 2 + 14, {139 / 255.0f, 172 / 255.0f, 150 / 255.0f, 1.0f}},  // 14 read as 12
        // No tabs on the brick globe: 25294 is a brick, 16·1580 + 14.
        {kModeBrickPreview, kPlaceGlueTabBase + 4, {139 / 255.0f, 172 / 255.0f, 150 / 255.0f, 1.0f}},
    };
    for (const Case& k : cases) {
        c.outputMode = k.mode;
        TransformationReply r = MakeTemplateReply();
        r.place = k.region;
        float colour[4] = {0.5f, 0.5f, 0.5f, 0.5f};
        GetArtificialRegionColors(&r, &c, colour);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(colour[i], k.want[i], 1e-6) << "mode " << k.mode << " region " << k.region << " channel " << i;
    }
}
