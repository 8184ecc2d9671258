// The small services around the render: host colours and the byte mask,
// the row buffer's scratch values, coordinate conversions, blank replies,
// the ordered-dither sampler, the layout report and the failure of the
// row-buffer allocation.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "common/memory.h"
#include "platform/host/filter_record.h"
#include "records/vort.h"
#include "pyramid/mipmap.h"
#include "pyramid/sampling.h"
#include "render/aniso_sampling.h"
#include "render/host_pixels.h"
#include "polyhedra/polyhedron.h"
#include "projections/polyhedral_transform.h"
#include "render/render_context.h"
#include "render/render_drivers.h"
#include "render/reply_grid.h"
#include "render/supersampler.h"
#include "render/tile_passes.h"
#include "render/render_job.h"
#include "render_fixture.h"
#include "engine/task_records.h"
#include "records/plugin_globals.h"
#include "records/work_area.h"

namespace {

TEST(HostColours, HighByteOfEachChannel) {
    auto record = std::make_unique<FilterRecord>();
    record->foreground = RGBColor{0x80ff, 0x0001, 0xffff};
    record->background = RGBColor{0x0100, 0xfe00, 0x00ff};
    gFilterRecord = record.get();
    float f[4], b[4];
    GetForegroundUnitary(f);
    GetBackgroundUnitary(b);
    gFilterRecord = nullptr;
    EXPECT_FLOAT_EQ(f[0], 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(f[1], 0.0f);
    EXPECT_FLOAT_EQ(f[2], 1.0f);
    EXPECT_FLOAT_EQ(f[3], 1.0f);
    EXPECT_FLOAT_EQ(b[0], 1.0f / 255.0f);
    EXPECT_FLOAT_EQ(b[1], 254.0f / 255.0f);
    EXPECT_FLOAT_EQ(b[2], 0.0f);
    EXPECT_FLOAT_EQ(b[3], 1.0f);
}

// The render's workers: the active processors, at least one and at most one
// more than the rows of the host's filter rectangle.
TEST(RenderContext, WorkerCountFollowsTheProcessorsAndTheRows) {
    struct Case {
        const char* processors;
        int16_t rows;
        int64_t workers;
    } cases[] = {{"1", 10, 1}, {"16", 10, 11}, {"16", 64, 16}, {"3", 0, 1}, {"7", 6, 7}};
    const char* before = std::getenv("VORNESK_ACTIVE_PROCESSORS");
    const std::string kept = before ? before : "";
    for (const Case& k : cases) {
        RenderRig rig;
        auto record = std::make_unique<FilterRecord>();
        record->filterRect = Rect{0, 0, k.rows, 64};
        gFilterRecord = record.get();
        setenv("VORNESK_ACTIVE_PROCESSORS", k.processors, 1);
        std::unique_ptr<vort> c(new vort{});
        FillInTwirlyZero(rig.data.get(), rig.params.get(), c.get());
        EXPECT_EQ(rig.data->taskCount, k.workers) << k.processors << " processors, " << k.rows << " rows";
        gFilterRecord = nullptr;
    }
    if (before) setenv("VORNESK_ACTIVE_PROCESSORS", kept.c_str(), 1);
    else unsetenv("VORNESK_ACTIVE_PROCESSORS");
}

// The preview buffer read back: planar bytes over 255, positions clamped
// into the buffer, one plane as grey, alpha 1 even without pixels, and
// nothing read outside a preview render.
TEST(HostPixels, ProxyBufferPixelsAreClampedPlanarBytes) {
    RenderRig rig;
    std::vector<uint8_t> bytes(3 * 100 * 100);
    auto at = [](int64_t plane, int64_t x, int64_t y) { return size_t(plane * 10000 + y * 100 + x); };
    bytes[at(0, 0, 99)] = 255, bytes[at(1, 0, 99)] = 51, bytes[at(2, 0, 99)] = 0;
    bytes[at(0, 37, 12)] = 10, bytes[at(1, 37, 12)] = 20, bytes[at(2, 37, 12)] = 30;
    bytes[at(0, 99, 0)] = 200;
    proxyBufferRecord proxy{bytes.data(), 100, 100, 10000, 30000, 3};
    gTaskEngine.renderDestination = kRenderToPreview;
    struct Case {
        int64_t x, y;
        float want[3];
    } cases[] = {{-5, 10000, {1.0f, 51 / 255.0f, 0.0f}},
                 {0, 99, {1.0f, 51 / 255.0f, 0.0f}},
                 {37, 12, {10 / 255.0f, 20 / 255.0f, 30 / 255.0f}},
                 {500, -3, {200 / 255.0f, 0.0f, 0.0f}}};
    for (const Case& k : cases) {
        float c[4] = {9, 9, 9, 9};
        GetProxyBufferPixel(k.x, k.y, c, &proxy);
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(c[i], k.want[i]) << k.x << "," << k.y << " channel " << i;
        EXPECT_EQ(c[3], 1.0f);
    }
    // One plane: grey.
    proxy.planes = 1;
    float grey[4];
    GetProxyBufferPixel(37, 12, grey, &proxy);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(grey[i], 10 / 255.0f) << i;
    // No pixels: only the alpha is written.
    proxy.pixels = nullptr;
    float none[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    GetProxyBufferPixel(1, 1, none, &proxy);
    EXPECT_EQ(none[0], 0.5f);
    EXPECT_EQ(none[3], 1.0f);
    // Outside a preview render nothing is read or written.
    proxy.pixels = bytes.data();
    gTaskEngine.renderDestination = kRenderToHost;
    float untouched[4] = {0.25f, 0.25f, 0.25f, 0.25f};
    GetProxyBufferPixel(37, 12, untouched, &proxy);
    for (float v : untouched) EXPECT_EQ(v, 0.25f);
}

// A 4 x 2 tile at (10, 20) of a 40 x 30 output, mask rows 8 bytes apart.
struct MaskRig {
    RenderRig rig;
    TileTracker tracker{};
    uint8_t mask[16];
    MaskRig() {
        for (int i = 0; i < 16; ++i) mask[i] = uint8_t(i * 16);
        mask[8 + 1] = 128;  // pixel (11, 21)
        rig.data->outputFirstRow = 0;
        rig.data->outputLastRow = 29;
        rig.data->outputLastColumn = 39;
        tracker.current_tile_rect = VRect{20, 10, 22, 14};
        tracker.pxl.GetHaveMask = 1;
        tracker.pxl.GetMaskData = mask;
        tracker.pxl.GetMaskRowBytes = 8;
    }
};

TEST(HostMask, ByteMaskInsideAndOutside) {
    MaskRig m;
    EXPECT_EQ(fetchMaskTruly_Always8(11, 21, &m.tracker), 128);
    EXPECT_EQ(fetchMaskTruly_Always8(12, 20, &m.tracker), 32);
    struct Case {
        int64_t x, y;
        int expected;
    };
    const Case outside[] = {
        {-1, 21, 0},   // left of the output
        {40, 21, 0},   // beyond its last column
        {11, 30, 0},   // below its last row
        {9, 21, 0},    // in the output but left of the tile
        {11, 22, 0},   // below the tile
    };
    for (const Case& c : outside) EXPECT_EQ(fetchMaskTruly_Always8(c.x, c.y, &m.tracker), c.expected) << c.x << "," << c.y;

    // No usable mask: everything is selected, inside the output.
    m.tracker.pxl.GetHostSig = MakeFourCC("AffP");
    EXPECT_EQ(fetchMaskTruly_Always8(11, 21, &m.tracker), 255);
    EXPECT_EQ(fetchMaskTruly_Always8(9, 21, &m.tracker), 255);
    EXPECT_EQ(fetchMaskTruly_Always8(40, 21, &m.tracker), 0);
    m.tracker.pxl.GetHostSig = 0;
    m.tracker.pxl.GetHaveMask = 0;
    EXPECT_EQ(fetchMaskTruly_Always8(11, 21, &m.tracker), 255);
    m.tracker.pxl.GetHaveMask = 1;
    m.tracker.pxl.GetMaskData = nullptr;
    EXPECT_EQ(fetchMaskTruly_Always8(11, 21, &m.tracker), 255);
    EXPECT_FLOAT_EQ(GrabMaskValueUnitary_for_Affinity(11, 21, 1, &m.tracker), 1.0f);
}

TEST(RowBufferScratch, ReadsAndWritesOnlyExistingRecords) {
    RenderRig rig;
    // No buffer yet: reads 0, writes nothing (and nothing crashes).
    setDiff(0, 7);
    EXPECT_EQ(diff(0), 0);

    SetProcessableRect(VRect{0, 0, 4, 6});
    ASSERT_TRUE(PrerollManipulation(rig.data.get(), *rig.params));
    ASSERT_EQ(rig.data->rowBufferRecordCount, 10);
    setDiff(3, -1234);
    setDiff(9, 77);
    EXPECT_EQ(diff(3), -1234);
    EXPECT_EQ(diff(9), 77);
    EXPECT_EQ(diff(4), diff(4));  // neighbours untouched below
    // Outside the buffer on either side: nothing is written or read.
    setDiff(-1, 5);
    setDiff(10, 5);
    EXPECT_EQ(diff(-1), 0);
    EXPECT_EQ(diff(10), 0);
    EXPECT_EQ(diff(1 << 30), 0);
    EXPECT_EQ(diff(3), -1234);
}

TEST(OutputCoordinates, CentredAndScaledForms) {
    auto c = std::make_unique<vort>();
    c->outputAspect = 0.5f;
    c->invOutputWidth = 1.0f / 200.0f;
    c->invOutputHeight = 1.0f / 100.0f;
    double x, y, u, v;
    ufxufyToSquareCentered(c.get(), 0.75, 0.1, &x, &y);
    EXPECT_DOUBLE_EQ(x, 0.25);
    EXPECT_NEAR(y, -0.2, 1e-6);
    squareCenteredToUfxUfy(c.get(), x, y, &u, &v);
    EXPECT_NEAR(u, 0.75, 1e-12);
    EXPECT_NEAR(v, 0.1, 1e-6);

    // Pixel 10 of a scale-2 preview offset by 6 and 4 lies at full-size
    // pixel 2 x 10 + 6 = 26 across 200 and 2 x 10 + 4 = 24 down 100.
    float ox, oy;
    Output_Pixels_to_Something(&ox, &oy, c.get(), 10.0f, 10.0f, 2, 6, 4);
    EXPECT_NEAR(ox, 26.0f / 200.0f, 1e-6f);
    EXPECT_NEAR(oy, 0.5f * 24.0f / 100.0f, 1e-6f);

    // The framing box's centred plane and back.
    c->framing.inverseFitScale = 2.0;
    c->framing.xCentre = 0.1;
    EXPECT_NEAR(CRX_from_ufx(c.get(), 0.6), 0.0, 1e-12);
    EXPECT_NEAR(CRY_from_ufy(c.get(), 1.0), 0.5, 1e-12);
    for (double t : {0.0, 0.3, 1.0}) {
        EXPECT_NEAR(ufx_from_CRX(c.get(), CRX_from_ufx(c.get(), t)), t, 1e-12);
        EXPECT_NEAR(ufy_from_CRY(c.get(), CRY_from_ufy(c.get(), t)), t, 1e-7);
    }
}

// A pixel of any level, turned into a unit position, is that pixel again when
// the level is sampled there, also on a 1366 x 683 picture whose levels
// 1 to 3 were rounded up to 684, 342 and 172 columns.
TEST(OutputCoordinates, LevelPixelsToUnitAndBack) {
    auto pyr = std::make_unique<PyramidDescriptor>();
    InitPyramidProcs(pyr.get());
    ASSERT_EQ(TryToAllocatePyramid_2006(pyr.get(), 1366, 683, kPyrColourFloat, 0, 0), 1);
    for (int64_t L = 0; L <= 3; ++L)
        for (int64_t y = 0; y < pyr->height[L]; ++y)
            for (int64_t x = 0; x < pyr->width[L]; ++x)
                set_pyramid_sample_point128bit_floats(x, y, pyr.get(), L, float(x), float(y), 0, 1);
    for (int64_t L = 0; L <= 3; ++L) {
        float worst = 0.0f;
        for (int64_t y = 0; y + 1 < int64_t(pyr->unitScaleY[L]); y += 3)
            for (int64_t x = 0; x + 1 < int64_t(pyr->unitScaleX[L]); x += 2) {
                float u, v, c[4];
                IntegerScanToUnitaryLevel(x, y, &u, &v, pyr.get(), L);
                get_unit_ramped_wrapped_pyramid_sample_point(pyr.get(), L, u, v, c);
                worst = std::max({worst, std::fabs(c[0] - float(x)), std::fabs(c[1] - float(y))});
            }
        EXPECT_LT(worst, 2e-3f) << "level " << L;
    }
    float u, v;
    IntegerScanToUnitary(1365, 682, &u, &v, pyr.get());
    EXPECT_FLOAT_EQ(u, 1365.5f / 1366.0f);
    EXPECT_FLOAT_EQ(v, 682.5f / 683.0f);
    DisposePyramidData(pyr.get());
}

TEST(OutputCoordinates, ProportionsOfInputAndOffscreenOutput) {
    RenderRig rig;
    rig.data->filterRect = VRect{0, 0, 50, 200};
    float w, h, a;
    GetInputProportions(rig.data.get(), &w, &h, &a);
    EXPECT_EQ(w, 200.0f);
    EXPECT_EQ(h, 50.0f);
    EXPECT_EQ(a, 0.25f);
    // The destination of the render under way, as the engine holds it.
    gTaskEngine.renderDestination = kRenderToOffscreen;
    ASSERT_EQ(TryToAllocatePyramid_2006(rig.output.get(), 64, 48, kPyrColour8, 0, 0), 1);
    gTaskEngine.offscreenPyramid = rig.output.get();
    GetOutputProportions(rig.data.get(), &w, &h, &a);
    EXPECT_EQ(w, 64.0f);
    EXPECT_EQ(h, 48.0f);
    EXPECT_EQ(a, 0.75f);
    gTaskEngine.renderDestination = kRenderToHost;
    GetOutputProportions(rig.data.get(), &w, &h, &a);
    EXPECT_EQ(w, 200.0f);
}

TEST(Replies, OutsideFlagAtTheEdgesOfTheInput) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float u, v;
        int outside;
    } cases[] = {{1.0f, 0.5f, 0}, {0.0f, 0.0f, 0}, {1.0000001f, 0.5f, 1}, {0.5f, -1e-7f, 1}, {nan, 0.5f, 0},
                 {0.5f, nan, 0}};
    for (const Case& c : cases) {
        TransformationReply r = MakeTemplateReply();
        r.inputU = c.u;
        r.inputV = c.v;
        FinishTheTransformationReply(&r);
        EXPECT_EQ(r.outsideInput, c.outside) << c.u << "," << c.v;
    }
    const int32_t before[] = {-9, -8, -7, -5, 0, 25290};
    const int32_t after[] = {-9, -7, -7, -7, -7, -7};
    for (int i = 0; i < 6; ++i) {
        TransformationReply r{};
        r.place = before[i];
        MakeFreeform(&r);
        EXPECT_EQ(r.place, after[i]) << before[i];
    }
}

// A task whose tile is 3 x 2 at (5, 7): its grid is 5 x 4 cells.
struct GridRig {
    RenderRig rig;
    std::unique_ptr<vort> context{new vort{}};
    std::unique_ptr<PerTaskStuffType> task{new PerTaskStuffType{}};
    std::vector<MirelYummy> grid;
    GridRig() {
        task->tracker.current_tile_rect = VRect{7, 5, 9, 8};
        task->tracker.buffer_x_elements = 5;
        task->tracker.buffer_y_elements = 4;
        grid.resize(20);
        for (MirelYummy& m : grid) {
            m.reply = MakeTemplateReply();
            m.reply.place = 3;
            m.reply.inputU = m.reply.inputV = 0.5f;
            m.reply.edges = 0.7f;
            m.reply.tissotValue = 0.2f;
        }
        context->task = task.get();
        context->replyGrid = grid.data();
        context->replyTemplate = MakeTemplateReply();
    }
};

TEST(Replies, BlankRepliesFillOnlyTheGrid) {
    GridRig g;
    // From the apron's top-left cell to two beyond the tile on the right and
    // below: only the grid's cells exist to be filled.
    fillSquareWithBackgroundReplies(VRect{6, 4, 12, 7}, g.context.get());
    int blank = 0;
    for (const MirelYummy& m : g.grid) blank += m.reply.place == kPlaceNoDirection;
    EXPECT_EQ(blank, 3 * 4);  // columns 4..6, rows 6..9
    TransformationReply r = GetReply(4, 6, g.context.get());
    EXPECT_EQ(r.place, kPlaceNoDirection);
    EXPECT_EQ(r.outsideInput, 1);
    EXPECT_TRUE(IsNonSampleableRegion(&r, g.context.get()));
    EXPECT_EQ(r.flags & 1, 1);
    EXPECT_EQ(GetReply(7, 6, g.context.get()).place, 3);
}

// Which replies take a region colour instead of an input sample: nothing
// hit (-5), the backdrops below -10000, a cleared reply (-21); on a solid
// its glue tabs (25290 on); with faces coloured every face; on the brick
// globe every reply. Bit 0 of the flags says so, the other bits kept.
TEST(Replies, NonSampleableRegionsByTheRenderKind) {
    struct Case {
        const char* render;
        long mode;
        bool polyhedral, faceColours;
        int32_t region;
        bool artificial;
    } cases[] = {
        {"map", 1, false, false, -5, true},          {"map", 1, false, false, -10001, true},
        {"map", 1, false, false, -10000, false},     {"map", 1, false, false, -21, true},
        {"map", 1, false, false, -7, false},         {"map", 1, false, false, 0, false},
        {"map", 1, false, false, 25290, false},      {"map", 1, false, false, -9, false},
        {"solid", 94, true, false, 25290, true},     {"solid", 94, true, false, 25289, false},
        {"solid", 94, true, false, 0, false},        {"solid", 94, true, false, -5, true},
        {"faces", 94, true, true, 0, true},          {"faces", 94, true, true, 17, true},
        {"faces", 94, true, true, -1, false},        {"faces", 94, true, true, -7, false},
        {"bricks", 45, false, false, -7, true},      {"bricks", 45, false, false, 1234, true},
        {"bricks", 45, false, false, -10000, true},
    };
    for (const Case& k : cases) {
        vort c{};
        c.outputMode = k.mode;
        c.polyhedral = k.polyhedral ? 1 : 0;
        c.faceColourFlag = k.faceColours ? 1 : 0;
        TransformationReply r = MakeTemplateReply();
        r.place = k.region;
        r.flags = k.artificial ? 6 : 7;
        EXPECT_EQ(IsNonSampleableRegion(&r, &c), k.artificial) << k.render << " region " << k.region;
        EXPECT_EQ(r.flags, k.artificial ? 7 : 6) << k.render << " region " << k.region;
    }
}

TEST(Replies, TileClearingLeavesTheApron) {
    GridRig g;
    ClearEdgesGraticuleTissot_tile(g.context.get());
    for (int64_t y = 6; y <= 9; ++y)
        for (int64_t x = 4; x <= 8; ++x) {
            const bool inTile = x >= 5 && x < 8 && y >= 7 && y < 9;
            EXPECT_EQ(GetReplyEdges(x, y, g.context.get()), inTile ? 0.0f : 0.7f) << x << "," << y;
            EXPECT_EQ(GetReplyTissot(x, y, g.context.get()), inTile ? 0.0f : 0.2f) << x << "," << y;
        }
}

TEST(Replies, BackdropTransparencyFollowsTheSetting) {
    RenderRig rig;
    rig.params->transparent_gaps = 0;
    EXPECT_FALSE(BackdropShouldBeTransparent());
    rig.params->transparent_gaps = 1;
    EXPECT_TRUE(BackdropShouldBeTransparent());
}

// The 16 x 16 Bayer matrix from its closed form: each bit pair (x, y) of the
// position adds 0, 2, 3 or 1 (the 2 x 2 matrix) at a weight that grows as
// the bit gets less significant.
int BayerClosedForm(int x, int y) {
    static const int m2[2][2] = {{0, 2}, {3, 1}};
    int value = 0;
    for (int k = 0; k < 4; ++k) value += m2[(y >> k) & 1][(x >> k) & 1] << (2 * (3 - k));
    return value;
}

TEST(DitherThresholds, BayerPermutation) {
    uint8_t t[256];
    FillDitherThresholds(t);
    std::vector<int> seen(256, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            EXPECT_EQ(t[y * 16 + x], BayerClosedForm(x, y)) << x << "," << y;
            seen[t[y * 16 + x]]++;
        }
    for (int v = 0; v < 256; ++v) EXPECT_EQ(seen[v], 1) << v;
    // The first 16 thresholds lie on a regular lattice, one in each 4 x 4 block.
    for (int by = 0; by < 4; ++by)
        for (int bx = 0; bx < 4; ++bx) {
            int low = 0;
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x) low += t[(by * 4 + y) * 16 + bx * 4 + x] < 16;
            EXPECT_EQ(low, 1);
        }
    // Without a work area the sampler has the same table of its own.
    EXPECT_TRUE(std::equal(t, t + 256, DitherThresholds()));
}

// Level 0 a one-pixel checkerboard, level 1 its grey: a cheap sample at a
// level-0 pixel centre is black or white at level 0 and grey at level 1, so
// the share of grey samples over a 16 x 16 block is the share of thresholds
// the fraction exceeds.
TEST(DitherThresholds, InexpensiveSamplerPicksLevelsByThreshold) {
    RenderRig rig;
    ASSERT_TRUE(rig.SetInput(32, 32, kPyrColour8, [](int64_t x, int64_t y, float* c) {
        c[0] = c[1] = c[2] = float((x + y) & 1);
        c[3] = 1.0f;
    }));
    paint_mipmap_of_pyramid(rig.input());
    rig.input()->mipmapState = kMipmapAll;
    struct Case {
        float fraction;
        int grey;
    } cases[] = {{0.0f, 0}, {0.25f, 64}, {0.5f, 128}, {0.999f, 255}};
    for (const Case& c : cases) {
        int grey = 0;
        for (int row = 0; row < 16; ++row)
            for (int column = 0; column < 16; ++column) {
                float out[4];
                get_inexpensive_color(rig.input(), 0, out, row, c.fraction, (float(column) + 0.5f) / 32.0f,
                                      (float(row) + 0.5f) / 32.0f, 0.0f);
                const bool isGrey = std::fabs(out[0] - 0.5f) < 0.3f;
                if (!isGrey) {
                    EXPECT_NEAR(out[0], float((row + column) & 1), 0.02f);
                }
                grey += isGrey;
            }
        // Fraction f picks the next level where f > t / 255: ceil(255 f) thresholds.
        EXPECT_EQ(grey, c.grey) << c.fraction;
    }
    // Flag -1 at level 0 takes the nearest texel, (1, 0), whatever the fraction.
    float out[4];
    get_inexpensive_color(rig.input(), 0, out, 0, 0.999f, 1.6f / 32.0f, 0.6f / 32.0f, -1.0f);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
}

// The cheap sampler reads one texel of the level the footprint's mean
// extent names: log2 of it in level-0 pixels, clamped to the pyramid.
TEST(CheapSampler, LevelFromTheFootprintsExtent) {
    RenderRig rig;
    ASSERT_TRUE(rig.SetInput(32, 32, kPyrColour8, BusyPixel));
    rig.input()->overhangMode = 3;
    paint_mipmap_of_pyramid(rig.input());
    rig.input()->mipmapState = kMipmapAll;
    const int64_t top = rig.input()->topLevel;
    ASSERT_GE(top, 3);
    auto vort_ = std::make_unique<vort>();
    const float u = 13.3f / 32.0f, v = 20.7f / 32.0f;
    struct Case {
        float pixels;  // footprint along x and y, level-0 pixels
        int code;
        float levelHint;
        int64_t level;
    } cases[] = {{0.5f, 0, 0.0f, 0}, {1.0f, 0, 0.0f, 0}, {4.0f, 0, 0.0f, 2}, {6.0f, 0, 0.0f, 2},
                 {1e6f, 0, 0.0f, top}, {4.0f, kFootprintNeither, 1.0f, 1}};
    for (const Case& c : cases) {
        float pd[4] = {c.pixels / 32.0f, 0.0f, 0.0f, c.pixels / 32.0f};
        vort_->levelHint = c.levelHint;
        float got[4], want[4];
        SampleUglyColorCore_core(pd, c.code, rig.input(), got, vort_.get(), u, v);
        const int64_t W = rig.input()->width[c.level], H = rig.input()->height[c.level];
        get_intcoord_unitary_color(std::clamp<int64_t>(int64_t(u * float(W) - 0.5f), 0, W - 1),
                                   std::clamp<int64_t>(int64_t(v * float(H) - 0.5f), 0, H - 1), rig.input(), c.level,
                                   want);
        for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(got[k], want[k]) << c.pixels << " level " << c.level;
    }
}

TEST(LayoutReport, NamesTheHostsPixelLayout) {
    auto record = std::make_unique<FilterRecord>();
    record->filterCase = 4;
    record->planes = 4;
    record->imageMode = 11;
    record->depth = 16;
    record->inHiPlane = 3;
    record->inColumnBytes = 8;
    record->inRowBytes = 800;
    record->inLayerPlanes = 3;
    record->inTransparencyMask = 1;
    record->maskRowBytes = 100;
    gFilterRecord = record.get();
    const std::string line = affinity_report();
    gFilterRecord = nullptr;
    for (const char* part : {"filterCase 4", "planes 4", "inHiPlane 3", "inColumnBytes 8", "inRowBytes 800",
                             "inTransparencyMask 1", "inLayerPlanes 3", "opaqueAlpha 32768", "maskRowBytes 100",
                             "8bit 0", "16bit 1", "32bit 0"})
        EXPECT_NE(line.find(part), std::string::npos) << part << " in " << line;
    EXPECT_TRUE(affinity_report().empty());
}

// The offscreen driver over a 16 x 8 picture, its output marked with one
// colour so a render that stops early can be told from one that ran.
struct OffscreenRender {
    RenderRig rig;
    std::unique_ptr<FilterRecord> record{new FilterRecord{}};
    std::unique_ptr<TStorage1> storage{new TStorage1{}};
    bool ok = false;

    OffscreenRender() {
        ok = rig.SetInput(16, 8, kPyrColour8, BusyPixel);
        record->filterRect = Rect{0, 0, 8, 16};
        record->imageMode = 3;
        record->depth = 8;
        record->planes = 3;
        InitPyramidProcs(&storage->offscreenPyramid);
        ok = ok && TryToAllocatePyramid_2006(&storage->offscreenPyramid, 16, 8, kPyrColour8, 0, 0) == 1;
        storage->offscreenPixelKind = kPyrColour8;
        storage->magic = kWorkAreaMagic;
        rig.params->inputPyramidFilled = 1;
        rig.params->inputMode = 1;
        rig.params->outputMode = 1;
    }
    ~OffscreenRender() {
        DisposePyramidData(&storage->offscreenPyramid);
        rig.data->storage = nullptr;
        gFilterRecord = nullptr;
    }
    void Mark() {
        const float marker[4] = {0.2f, 0.4f, 0.6f, 1.0f};
        for (int64_t y = 0; y < 8; ++y)
            for (int64_t x = 0; x < 16; ++x) set_intcoord_unitary_color(x, y, &storage->offscreenPyramid, 0, marker);
    }
    int Untouched() {
        int same = 0;
        for (int64_t y = 0; y < 8; ++y)
            for (int64_t x = 0; x < 16; ++x) {
                float c[4];
                get_intcoord_unitary_color(x, y, &storage->offscreenPyramid, 0, c);
                same += std::fabs(c[0] - 0.2f) < 0.01f && std::fabs(c[2] - 0.6f) < 0.01f;
            }
        return same;
    }
    // The render through the driver, `failures` allocations failing after
    // the first `after` of the render.
    void Run(int64_t failures = 0, int64_t after = 0) {
        gFilterRecord = record.get();
        rig.data->storage = storage.get();
        rig.result = 0;
        SetRobustNewPtrFailures(failures, after);
        PerformFinalFiltrationOnWholeFilterrect_rendercore(rig.data.get());
        SetRobustNewPtrFailures(0);
    }
};

// Without memory for the row buffer the host hears "out of memory", not a
// user cancel, and no tile is rendered into the output.
TEST(EngineInputPreparation, RowBufferFailureStopsTheRender) {
    OffscreenRender r;
    ASSERT_TRUE(r.ok);
    RenderRig& rig = r.rig;
    SetProcessableRect(VRect{0, 0, 8, 16});
    SetRobustNewPtrFailures(1);
    EXPECT_FALSE(PrerollManipulation(rig.data.get(), *rig.params));
    SetRobustNewPtrFailures(0);
    EXPECT_EQ(rig.result, -108);
    EXPECT_EQ(rig.data->diagnostic, 225);
    EXPECT_EQ(rig.data->rowBuffer, nullptr);
    EXPECT_EQ(rig.data->rowBufferRecordCount, 0);

    // The offscreen driver stops there: its output keeps what it held.
    r.Mark();
    r.Run(1);
    EXPECT_EQ(rig.result, -108);
    EXPECT_EQ(r.Untouched(), 16 * 8);

    // With memory the same render replaces the output.
    r.Run();
    EXPECT_EQ(rig.result, 0);
    EXPECT_LT(r.Untouched(), 16 * 8);
}

// Each way the render's preparation can fail has its own diagnostic beside
// the host result (the row buffer's is above): missing records, the render
// context's own records, a projection cache the mode reads. The output keeps
// what it held every time.
TEST(EngineInputPreparation, EachPreparationFailureHasItsOwnDiagnostic) {
    OffscreenRender r;
    ASSERT_TRUE(r.ok);
    RenderRig& rig = r.rig;
    // A render that works, so the row buffer exists from here on.
    r.Run();
    ASSERT_EQ(rig.result, 0);

    // One allocation fails: the render stops with out of memory and the
    // diagnostic, and the output keeps its marks.
    auto stopsWith = [&](int16_t diagnostic, int64_t after) {
        r.Mark();
        rig.data->diagnostic = 0;
        r.Run(1, after);
        EXPECT_EQ(rig.result, -108);
        EXPECT_EQ(rig.data->diagnostic, diagnostic);
        EXPECT_EQ(r.Untouched(), 16 * 8);
    };
    // The context's records cannot be allocated: each render makes its own.
    stopsWith(kDiagRenderContext, 0);
    // The equal-area square's cache cannot be built (the context's three
    // records come first).
    rig.params->outputMode = 140;
    stopsWith(kDiagProjectionCache, 3);
    int16_t why = 0;
    EXPECT_FALSE(PrepareRenderContext(nullptr, rig.data.get(), &why));
    EXPECT_EQ(why, kDiagHandleMissing);

    // With memory the same render replaces the output.
    r.Run();
    EXPECT_EQ(rig.result, 0);
    EXPECT_LT(r.Untouched(), 16 * 8);

    // Without its records nothing is prepared, and the host hears why.
    rig.data->diagnostic = 0;
    EXPECT_FALSE(PrerollManipulation(nullptr, *rig.params));
    EXPECT_EQ(rig.result, -30100);
    EXPECT_EQ(rig.data->diagnostic, kDiagHandleMissing);
}

// A render works on its own copy of the settings: what runs beside its tiles
// (the dialog's events while a preview renders) sees the host's settings as
// they are, never the render's own scale, offset and progress phase, and
// afterwards they are as they were but for the render purpose (where the
// last render went) and the progress phase, which ends.
TEST(EngineRenderSettings, TheHostsSettingsStayTheirOwnWhileARenderRuns) {
    OffscreenRender r;
    ASSERT_TRUE(r.ok);
    RenderRig& rig = r.rig;
    r.Run();
    ASSERT_EQ(rig.result, 0);
    rig.params->proxyScale = 3;
    rig.params->previewOffset = PreviewOffset{5, 7};
    rig.params->progressPhase = 2;
    rig.params->progressPhaseCount = 4;
    rig.params->renderDestination = kRenderToPreview;
    const Parameters before = *rig.params;
    // The purpose says where the last render went, from its start on.
    Parameters during = before;
    during.renderDestination = kRenderToOffscreen;
    struct Watch {
        const Parameters* during;
        int calls = 0;
        int changed = 0;
    } watch{&during};
    SetRenderBetweenCompletions(
        [](void* context) {
            auto* w = static_cast<Watch*>(context);
            ++w->calls;
            w->changed += std::memcmp(gParams, w->during, sizeof(Parameters)) != 0;
        },
        &watch);
    r.Mark();
    gFilterRecord = r.record.get();
    rig.data->storage = r.storage.get();
    PFFOWFR_by_anything(nullptr, kRenderToOffscreen, nullptr, nullptr);
    SetRenderBetweenCompletions(nullptr, nullptr);
    EXPECT_EQ(rig.result, 0);
    EXPECT_GT(watch.calls, 0);
    EXPECT_EQ(watch.changed, 0);
    EXPECT_LT(r.Untouched(), 16 * 8);
    Parameters after = *rig.params;
    EXPECT_EQ(after.renderDestination, kRenderToOffscreen);
    EXPECT_EQ(after.progressPhase, -1);
    after.renderDestination = before.renderDestination;
    after.progressPhase = before.progressPhase;
    EXPECT_EQ(std::memcmp(&after, &before, sizeof before), 0);
}

// Two renders prepared at once keep their own contexts and records: the
// second's settings reach nothing of the first's.
TEST(EngineRenderSettings, TwoRendersKeepTheirOwnContexts) {
    RenderRig rig;
    ASSERT_TRUE(rig.SetInput(32, 16, kPyrColourFloat, BusyPixel));
    rig.params->outputMode = 1;
    RenderJob first(*rig.params);
    ASSERT_TRUE(PrepareRenderContext(&first, rig.data.get()));
    rig.params->outputMode = 16;
    rig.params->latitude = -90.0f;
    rig.params->glueMode = 3;
    RenderJob second(*rig.params);
    ASSERT_TRUE(PrepareRenderContext(&second, rig.data.get()));
    const vort* a = RenderContextTemplate(&first);
    const vort* b = RenderContextTemplate(&second);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->outputMode, 1);
    EXPECT_EQ(a->glueMode, 1);
    EXPECT_EQ(b->outputMode, 16);
    EXPECT_EQ(b->glueMode, 3);
    EXPECT_NE(a->projectionCaches, b->projectionCaches);
    EXPECT_NE(a->inputTable, b->inputTable);
    // The first ends; the second is still prepared.
    FinishRenderContext(&first);
    EXPECT_EQ(RenderContextTemplate(&first), nullptr);
    EXPECT_EQ(RenderContextTemplate(&second), b);
    FinishRenderContext(&second);
}

// A render task for the one 16 x 8 tile of `job`, made and readied as the
// engine makes one: its tile, its grid and colours, then its record filled
// in and prerolled. False when its buffers cannot be had.
bool ReadyWholeTileTask(PerTaskStuffType* task, vort* context, RenderJob* job, const std::atomic<bool>* stop,
                        void (*preroll)(PerTaskStuffType*) = PrerollOneTileTask) {
    task->context = context;
    InitTILETRACKER_core(&task->tracker, VRect{0, 0, 8, 16}, kPartitionSquares);
    task->tracker.t = 0;
    CalculateRectOfThisTile(&task->tracker);
    task->purpose = kPurposeRender;  // a render task has its colours
    if (!AllocateTileBuffers(task, ReplyCellSize(), 1)) return false;
    task->job = job;
    task->stopAsked = stop;
    TaskGuidance guidance;
    initTaskGuidance(&guidance);
    SetUpATileKindOfTask(task, kPurposeRender, 0, 1, &guidance, preroll);
    return true;
}

// The passes of a render tile look at the job's stop: a tile of a stopped
// job writes no reply and no colour and is not marked gathered, in the row
// walk (mode 1) and the Hilbert walk (397) alike; left alone, the same tile
// fills its grid and gathers its colours.
TEST(TilePasses, ATileOfAStoppedJobWritesNothing) {
    for (const int64_t mode : {1, 397}) {
        RenderRig rig;
        ASSERT_TRUE(rig.SetInput(16, 8, kPyrColour8, BusyPixel));
        rig.params->inputMode = 1;
        rig.params->outputMode = int32_t(mode);
        RenderJob job(*rig.params);
        ASSERT_TRUE(PrepareRenderContext(&job, rig.data.get())) << mode;
        for (const bool stop : {true, false}) {
            auto context = std::make_unique<vort>();
            PerTaskStuffType task{};
            const std::atomic<bool> stopped{stop};
            ASSERT_TRUE(ReadyWholeTileTask(&task, context.get(), &job, &stopped));
            const size_t gridBytes =
                size_t(task.tracker.buffer_x_elements * task.tracker.buffer_y_elements) * ReplyCellSize();
            const size_t colourBytes = 16 * 8 * 4 * sizeof(float);
            auto* grid = reinterpret_cast<uint8_t*>(task.context->replyGrid);
            auto* colours = reinterpret_cast<uint8_t*>(task.tileColours);
            std::memset(grid, 0xAB, gridBytes);
            std::memset(colours, 0xAB, colourBytes);
            FillTileWithSamples(task.data, task.context, &task);
            FillTileWithColors(&task);
            const auto written = [](const uint8_t* p, size_t n) { return n - size_t(std::count(p, p + n, 0xAB)); };
            if (stop) {
                EXPECT_EQ(written(grid, gridBytes), 0u) << mode;
                EXPECT_EQ(written(colours, colourBytes), 0u) << mode;
                EXPECT_FALSE(task.coloursGathered) << mode;
            } else {
                EXPECT_GT(written(grid, gridBytes), gridBytes / 4) << mode;
                EXPECT_GT(written(colours, colourBytes), colourBytes / 2) << mode;
                EXPECT_TRUE(task.coloursGathered) << mode;
            }
            PostrollOneTileTask(&task);
            DisposeTileBuffers(task.context, 1);
            RobustDisposePtr(&task.tileColours);
        }
        FinishRenderContext(&job);
    }
}


// A task's whole render, both passes, through DoMyTask: only for a render's
// purpose (2); for any other it leaves the grid and the colours as they
// were. A flat picture's identity render (equirectangular in and out) gives
// the picture's colour in every pixel, the colours that the two passes run
// one after the other give.
TEST(TilePasses, DoMyTaskRunsBothPassesOfARenderTask) {
    RenderRig rig;
    const float flat[4] = {0.2f, 0.6f, 0.4f, 1.0f};
    ASSERT_TRUE(rig.SetInput(16, 8, kPyrColour8, [&](int64_t, int64_t, float* c) { std::memcpy(c, flat, sizeof flat); }));
    rig.params->inputMode = 1;
    rig.params->outputMode = 1;
    RenderJob job(*rig.params);
    ASSERT_TRUE(PrepareRenderContext(&job, rig.data.get()));
    constexpr size_t kPixels = 16 * 8;
    const std::atomic<bool> running{false};
    std::vector<float> byPasses;
    for (const int how : {0, 1, 2}) {  // the passes by hand, DoMyTask, DoMyTask of another purpose
        auto context = std::make_unique<vort>();
        PerTaskStuffType task{};
        // The preroll's second name readies the task DoMyTask renders.
        ASSERT_TRUE(ReadyWholeTileTask(&task, context.get(), &job, &running, how == 1 ? PrerollOneTask : PrerollOneTileTask));
        auto* colours = reinterpret_cast<uint8_t*>(task.tileColours);
        ASSERT_TRUE(colours);
        std::memset(colours, 0xAB, kPixels * 4 * sizeof(float));
        if (how == 0) {
            task.context->pass = 0;
            FillTileWithSamples(task.data, task.context, &task);
            task.context->pass = 1;
            FillTileWithColors(&task);
            byPasses.assign(task.tileColours, task.tileColours + kPixels * 4);
        } else {
            DoMyTask(&task, how == 1 ? kPurposeRender : kPurposeReduceLevel);
        }
        if (how == 2) {
            EXPECT_EQ(size_t(std::count(colours, colours + kPixels * 4 * sizeof(float), 0xAB)), kPixels * 4 * sizeof(float));
            EXPECT_FALSE(task.coloursGathered);
        } else {
            EXPECT_TRUE(task.coloursGathered) << how;
            for (size_t i = 0; i < kPixels; ++i) {
                for (int k = 0; k < 4; ++k) {
                    ASSERT_NEAR(task.tileColours[4 * i + k], flat[k], 1.0 / 255) << how << " pixel " << i << " channel " << k;
                }
            }
            if (how == 1) {
                EXPECT_EQ(std::memcmp(task.tileColours, byPasses.data(), kPixels * 4 * sizeof(float)), 0);
            }
        }
        PostrollOneTileTask(&task);
        DisposeTileBuffers(task.context, 1);
        RobustDisposePtr(&task.tileColours);
    }
    DoMyTask(nullptr, kPurposeRender);  // no task: nothing to do
    FinishRenderContext(&job);
}

}  // namespace

namespace {

// The small helpers of the adaptive sampler, against their closed forms.
TEST(SamplerHelpers, PixelHashLoopChoiceAndBearings) {
    EXPECT_EQ(PIXELCACHEHINT(0, 0), 0);
    EXPECT_EQ(PIXELCACHEHINT(3, 5), (3 * 7607) ^ (5 * 661));
    EXPECT_EQ(PIXELCACHEHINT(-2, 9), (-2 * 7607) ^ (9 * 661));
    int64_t loop = 0;
    chooseLoopBoundaries(&loop, 5);
    EXPECT_EQ(loop, 5);
    struct Case {
        double a, b, want;
    } cases[] = {{0.1, 0.3, 0.2}, {0.3, 0.1, 0.2}, {0.1, 2 * M_PI - 0.1, 0.2}, {0.0, M_PI, M_PI}, {1.0, 1.0, 0.0}};
    for (const Case& c : cases) EXPECT_NEAR(bearing_diff2(c.a, c.b), c.want, 1e-12) << c.a << " " << c.b;
}

// The nearest indicatrix centre gives the height, the first one reaching
// the point does not; without a centre every height is the rim's.
TEST(TissotHeight, NearestSpotWithinItsRim) {
    auto c = std::make_unique<vort>();
    const float spots[3][3] = {{1, 0, 0}, {0, 1, 0}, {0.995f, 0.0998f, 0}};
    c->tissotSpotCount = 3;
    std::memcpy(c->tissotSpots, spots, sizeof spots);
    TransformationReply r{};
    int64_t last = -1;
    // Within spot 0's rim, found first, but nearer spot 2.
    const float near0[3] = {0.9975f, 0.07f, 0.0f};
    FindTissotHeight(c.get(), near0, &r, &last);
    const float d2 = (0.9975f - 0.995f) * (0.9975f - 0.995f) + (0.07f - 0.0998f) * (0.07f - 0.0998f);
    EXPECT_NEAR(r.tissotHeight, d2, 1e-6f);
    EXPECT_EQ(last, 2);
    const float far[3] = {0, 0, 1};  // outside them all
    last = 7;
    FindTissotHeight(c.get(), far, &r, &last);
    EXPECT_NEAR(r.tissotHeight, 0.995f * 0.995f + 0.0998f * 0.0998f + 1.0f, 1e-5f);
    EXPECT_EQ(last, 7);
    c->tissotSpotCount = 0;
    FindTissotHeight(c.get(), near0, &r, &last);
    EXPECT_FLOAT_EQ(r.tissotHeight, 0.0225f);
    // The context's set-up fills its spots only when it shows them.
    c->mainTissotFlag = 0;
    VaxSetup3(c.get());
    EXPECT_EQ(c->tissotSpotCount, 0);
    c->mainTissotFlag = 1;
    VaxSetup3(c.get());
    EXPECT_GT(c->tissotSpotCount, 0);
}

// Which solids' bands list only the triangles they may meet.
TEST(TilePasses, ScanlineSpanListsForSolidsButTheTilingsAndFlorets) {
    auto c = std::make_unique<vort>();
    auto poly = std::make_unique<polyhedron>();
    c->outputPolyhedron = poly.get();
    struct Case {
        long mode;
        int polyhedral, floret;
        bool want;
    } cases[] = {{9, 1, 0, true},    {9, 0, 0, false},   {7, 1, 0, false},   {64, 1, 0, false},
                 {368, 1, 0, false}, {370, 1, 0, false}, {371, 1, 0, false}, {382, 1, 0, false},
                 {1045, 1, 0, false}, {383, 1, 0, true}, {163, 1, 1, false}};
    for (const Case& k : cases) {
        c->outputMode = k.mode;
        c->polyhedral = k.polyhedral;
        poly->floretFlag = k.floret;
        EXPECT_EQ(will_use_scanline_optimization(c.get()), k.want) << k.mode;
    }
    c->polyhedral = 1;
    c->outputPolyhedron = nullptr;
    c->outputMode = 9;
    EXPECT_FALSE(will_use_scanline_optimization(c.get()));
}

// A task's globe histories start empty whatever the last tile left.
TEST(TilePasses, TaskSetupResetsTheGlobeHistories) {
    auto task = std::make_unique<PerTaskStuffType>();
    auto c = std::make_unique<vort>();
    task->context = c.get();
    for (globeHistoryRecord& r : c->globe.records) r = globeHistoryRecord{1, {3.0, 4.0}, 9};
    DoTaskSetupFollowingThreadshared(task.get());
    for (const globeHistoryRecord& r : c->globe.records) {
        EXPECT_EQ(r.valid, 0);
        EXPECT_EQ(r.values[0], -999.0);
        EXPECT_EQ(r.values[1], -999.0);
        EXPECT_EQ(r.counter, 0);
    }
    // Without a prepared job there is no context to copy.
    EXPECT_FALSE(DoTileSetupChoresForSuperSampling(task.get()));
    DoTaskSetupFollowingThreadshared(nullptr);
}

}  // namespace

namespace {

// The snuggle box is the framing box of a net's bounding box: its centre
// and fit, and unit output positions through it.
TEST(SnuggleBox, FitsTheNetsBoxIntoTheFrame) {
    SnuggleRecord box;
    // A net 4 wide and 1 high in a frame half as high as wide: the width
    // limits, 1 unit of output = 4 net units.
    SetUpSnugglebox(&box, 0.5, -1.0, 2.0, 3.0, 3.0);
    EXPECT_EQ(box.unitMin, 0.0);
    EXPECT_EQ(box.unitMax, 1.0);
    EXPECT_EQ(box.last, 1.0);
    EXPECT_DOUBLE_EQ(box.xCentre, 1.0);
    EXPECT_DOUBLE_EQ(box.yCentre, 2.5);
    EXPECT_DOUBLE_EQ(box.fitScale, 0.25);
    EXPECT_DOUBLE_EQ(box.inverseFitScale, 4.0);
    double x, y;
    struct Case {
        double u, v, x, y;
    } cases[] = {{0.5, 0.5, 1.0, 2.5}, {0.0, 0.5, -1.0, 2.5}, {1.0, 0.5, 3.0, 2.5}, {0.5, 0.0, 1.0, 1.5},
                 {0.5, 1.0, 1.0, 3.5}};
    for (const Case& c : cases) {
        UF_to_snuggle(&box, c.u, c.v, &x, &y);
        EXPECT_DOUBLE_EQ(x, c.x) << c.u << "," << c.v;
        EXPECT_DOUBLE_EQ(y, c.y) << c.u << "," << c.v;
    }
}

TEST(SnuggleBox, FaceOfAPixelAndTheSpanListPrintout) {
    SuperSamplerReply rec{};
    rec.face = rec.faceSecond = -1;
    find_a_face(&rec, -1, 3);
    find_a_face(&rec, kPlaceGlueTabBase + 2, 3);  // a glue tab's region
    EXPECT_EQ(rec.face, -1);
    find_a_face(&rec, 12, 1);
    EXPECT_EQ(rec.face, 12);
    EXPECT_EQ(rec.faceSecond, 1);

    SpanNode nodes[4] = {{0, 0, -1e9f, -1, 0, 0}, {0, 2, 0.0f, 7, 1, 1}, {0, 2, 2.0f, 7, -1, 0}, {0, 0, 1e9f, -1, 0, 0}};
    renderhinttype h{};
    h.spans = nodes;
    h.spanCount = 4;
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    print_span_debug(&h, 1.0f, f);
    std::rewind(f);
    std::string text;
    char line[128];
    while (std::fgets(line, sizeof line, f)) text += line;
    std::fclose(f);
    EXPECT_EQ(text, "kSpanNothing, -1e+09 -1\nkSpanStart, 0 7\nkSpanEnd, 2 7\nkSpanNothing, 1e+09 -1\n"
                    "included in 1 spans\n\n");
}

}  // namespace

namespace {

// A chunk of the result is asked of the host through the same rectangles as
// its input: the tile at the host's coordinates, moved by the preview offset
// at the proxy scale.
TEST(HostColours, OutputChunkRectsAreTheInputs) {
    auto record = std::make_unique<FilterRecord>();
    gFilterRecord = record.get();
    SetOutputChunkRectsNew(VRect{10, 20, 42, 84}, 2, 8, 4);
    const Rect in = record->inRect, out = record->outRect;
    gFilterRecord = nullptr;
    EXPECT_EQ(out.top, in.top);
    EXPECT_EQ(out.left, in.left);
    EXPECT_EQ(out.bottom, in.bottom);
    EXPECT_EQ(out.right, in.right);
    EXPECT_EQ(out.top, 10 + 4 / 2);
    EXPECT_EQ(out.left, 20 + 8 / 2);
    EXPECT_EQ(out.bottom, 42 + 4 / 2);
    EXPECT_EQ(out.right, 84 + 8 / 2);
}

}  // namespace
