// The host's rectangles for whole-image work, one row and the proxy; the
// total rectangle and its state around nested jobs; the preview source and
// the small rectangle and colour operations.
#include <gtest/gtest.h>

#include <vector>

#include "host_access/FilterBigDocument.h"
#include "host_access/host_rects.h"
#include "records/work_area.h"
#include "tests/host_access/host_fixture.h"

namespace {

struct HostRects : HostFixture {
    void SetUp() override {
        HostFixture::SetUp();
        SetDocument(1000, 800, imageModeRGB, 8, 3);
        data->filterRect = GetFilterRect();
        data->flags[3] = 1;
        params->proxyScale = 1;
    }
};

DisplayPixelsProc Screen() {
    return [](const PSPixelMap*, const VRect*, int32_t, int32_t, void*) -> OSErr { return 0; };
}

TEST_F(HostRects, WholeImageAndOneRow) {
    params->proxyScale = 4;
    SetFullsizeRects(gData);
    EXPECT_EQ(params->proxyScale, 1);
    EXPECT_EQ(GetProcessableRect().right, 1000);
    EXPECT_EQ(big.inRect32.bottom, 800);
    EXPECT_EQ(big.outRect32.right, 1000);
    EXPECT_EQ(big.maskRect32.bottom, 1);  // no mask from the host: the token
    EXPECT_EQ(data->jobBottom, 799);

    // One row at a time: the row of Data, clamped to the picture.
    for (int64_t row : {int64_t(5000), int64_t(-3), int64_t(17)}) {
        data->rowIndex = row;
        SetOneRowHighRects(gData);
        const int32_t want = int32_t(std::clamp<int64_t>(row, 0, 799));
        EXPECT_EQ(big.inRect32.top, want);
        EXPECT_EQ(big.inRect32.bottom, want + 1);
        EXPECT_EQ(big.outRect32.right, 1000);
        EXPECT_EQ(record.inputPadding, plugInWantsEdgeReplication);
        EXPECT_EQ(record.inHiPlane, 2);
        EXPECT_EQ(data->inputLineFirst, want);
        EXPECT_EQ(data->maskLineLast, want);
    }
    // An offscreen render's row lies at the filter rectangle's corner.
    data->filterRect = VRect{10, 20, 810, 1020};
    params->renderDestination = kRenderToOffscreen;
    data->rowIndex = 3;
    SetOneRowHighRects(gData);
    EXPECT_EQ(big.outRect32.top, 13);
    EXPECT_EQ(big.outRect32.left, 20);
    EXPECT_EQ(big.inRect32.top, 3);
}

// The total rectangle and a scale, with the size and job rectangle of Data
// they give: the settings given, or Parameters.
TEST_F(HostRects, TemporaryDimensions) {
    CalcTemporaryDimensions(gData, VRect{10, 20, 110, 220}, 3);
    EXPECT_EQ(GetProcessableRect().top, 10);
    EXPECT_EQ(GetProcessableRect().right, 220);
    EXPECT_EQ(params->proxyScale, 3);
    EXPECT_EQ(data->width, 200);
    EXPECT_EQ(data->height, 100);
    EXPECT_EQ(data->jobTop, 0);
    EXPECT_EQ(data->jobLeft, 0);
    EXPECT_EQ(data->jobBottom, 99);
    EXPECT_EQ(data->jobRight, 199);

    Parameters own{};
    CalcTemporaryDimensions(gData, VRect{0, 0, 7, 5}, 2, &own);
    EXPECT_EQ(own.proxyScale, 2);
    EXPECT_EQ(params->proxyScale, 3);
    EXPECT_EQ(data->jobBottom, 6);
    EXPECT_EQ(data->jobRight, 4);
    // Without Data only the rectangle and the scale change.
    CalcTemporaryDimensions(nullptr, VRect{1, 1, 2, 2}, 5);
    EXPECT_EQ(GetProcessableRect().bottom, 2);
    EXPECT_EQ(params->proxyScale, 5);
    EXPECT_EQ(data->jobRight, 4);
}

TEST_F(HostRects, HostCapabilities) {
    EXPECT_FALSE(uses_previews());  // no screen
    EXPECT_TRUE(Advanceable());
    record.displayPixels = Screen();
    EXPECT_TRUE(uses_previews());
    record.advanceState = nullptr;
    EXPECT_FALSE(uses_previews());
    EXPECT_FALSE(Advanceable());
    for (const char* sig : {"AffP", "8BIM", "VkCL"}) {
        record.hostSig = MakeFourCC(*reinterpret_cast<const char(*)[5]>(sig));
        EXPECT_EQ(HostHasBuggyZooming(gData), std::string(sig) == "AffP") << sig;
    }
    EXPECT_FALSE(HostHasIRDisplayBug());
    EXPECT_TRUE(CheckProxiesSupported(3));
    EXPECT_FALSE(CheckProxiesSupported(0));
    EXPECT_FALSE(needs_convolution());
    DriveMonolithically();
    Xarvox();
}

TEST_F(HostRects, TheOutputsSize) {
    big.outRect32 = VRect{5, 6, 105, 306};
    EXPECT_EQ(WidthOfCurrentOutput(), 300);
    EXPECT_EQ(HeightOfCurrentOutput(), 100);
    auto storage = std::make_unique<TStorage1>();
    std::memset(static_cast<void*>(storage.get()), 0, sizeof(TStorage1));
    OffscreenRenderTarget(storage.get())->width[0] = 77;
    OffscreenRenderTarget(storage.get())->height[0] = 55;
    data->storage = storage.get();
    params->renderDestination = kRenderToOffscreen;
    EXPECT_EQ(WidthOfCurrentOutput(), 77);
    EXPECT_EQ(HeightOfCurrentOutput(), 55);
    // The preview source: 128 square, or the output where it is smaller.
    VRect source = ChooseRectToUseAsPreviewSource(0, VRect{});
    EXPECT_EQ(source.right, 77);
    EXPECT_EQ(source.bottom, 55);
    OffscreenRenderTarget(storage.get())->width[0] = 4000;
    source = ChooseRectToUseAsPreviewSource(0, VRect{});
    EXPECT_EQ(source.right, 128);
    EXPECT_EQ(source.bottom, 55);
    data->storage = nullptr;
}

TEST_F(HostRects, TheTotalRectangleAndLineRanges) {
    SetProcessableRect(VRect{1, 2, 3, 4});
    VRect old;
    PushAndChangeProcessableRect(&old, VRect{0, 0, 9, 9});
    EXPECT_EQ(GetProcessableRect().bottom, 9);
    PopProcessableRect(old);
    EXPECT_EQ(GetProcessableRect().right, 4);
    SetProcessableRectToFullSize();
    EXPECT_EQ(GetProcessableRect().right, 1000);

    UpdateMasklines(gData, 4, 9);
    EXPECT_EQ(data->inputLineFirst, 4);
    EXPECT_EQ(data->maskLineLast, 9);
    big.inRect32 = VRect{30, 0, 40, 10};
    big.maskRect32 = VRect{50, 0, 70, 10};
    SetMaskAndInputLinesForFullsize(gData, 10);
    EXPECT_EQ(data->inputLineFirst, 20);
    EXPECT_EQ(data->inputLineLast, 29);
    EXPECT_EQ(data->maskLineFirst, 40);
    EXPECT_EQ(data->maskLineLast, 59);

    // After a pop: the output's rows, the input's for want of a mask...
    data->filterRect = VRect{5, 0, 805, 1000};
    RectState state{};
    big.outRect32 = VRect{105, 0, 205, 10};
    big.inRect32 = VRect{305, 0, 405, 10};
    PushRectState(&state, gData);
    KillRects();
    PopRectStateAndDoMaskStuff(&state, gData);
    EXPECT_EQ(big.outRect32.top, 105);
    EXPECT_EQ(data->inputLineFirst, 100);
    EXPECT_EQ(data->inputLineLast, 199);
    EXPECT_EQ(data->maskLineFirst, 300);
    // ... the mask's with one; the job's rows for the preview.
    record.haveMask = true;
    big.maskRect32 = VRect{505, 0, 515, 10};
    PushRectState(&state, gData);
    PopRectStateAndDoMaskStuff(&state, gData);
    EXPECT_EQ(data->maskLineFirst, 500);
    EXPECT_EQ(data->maskLineLast, 509);
    // (the pop sets the proxy up again: the filter rectangle cut to the preview area)
    params->renderDestination = kRenderToPreview;
    data->previewArea = VRect{0, 0, 64, 100};
    PopRectStateAndDoMaskStuff(&state, gData);
    EXPECT_EQ(data->inputLineLast, 63);
    EXPECT_EQ(data->maskLineFirst, 0);
}

TEST_F(HostRects, ProxyRectangles) {
    params->proxyScale = 3;
    CalcProxyScaleFactor();
    EXPECT_EQ(data->proxyRect.right, 333);
    EXPECT_EQ(data->proxyRect.bottom, 266);
    params->proxyScale = 0;  // taken as 1
    CalcProxyScaleFactor();
    EXPECT_EQ(data->proxyRect.right, 1000);
    const VRect cut = DetermineBiggestProxyPixelsRect(VRect{10, 20, 500, 900}, VRect{0, 0, 100, 300});
    EXPECT_EQ(cut.top, 10);
    EXPECT_EQ(cut.left, 20);
    EXPECT_EQ(cut.bottom, 110);
    EXPECT_EQ(cut.right, 320);
    const VRect small = DetermineBiggestProxyPixelsRect(VRect{0, 0, 50, 60}, VRect{0, 0, 100, 300});
    EXPECT_EQ(small.bottom, 50);
    EXPECT_EQ(small.right, 60);

    // A filter rectangle of 3000 x 2000: factor 5 for a preview of 600 x 400 or 700 x 400.
    record.samplingSupport = hostSupportsIntegralSampling;
    record.displayPixels = Screen();
    for (int32_t previewWidth : {600, 700}) {
        VRect out{};
        int16_t factor = 0;
        EXPECT_EQ(CalcDefaultProxyScaleFactor(VRect{0, 0, 2000, 3000}, VRect{0, 0, 400, previewWidth}, &out, &factor), 5);
        EXPECT_EQ(out.right, 600);
    }
}

TEST(RectangleOperations, SnuggleShrinkScaleAndColours) {
    VRect r{0, 0, 1000, 3000};
    int64_t steps = -1;
    Snuggle2(&r, &steps, VRect{0, 0, 128, 128}, 50);
    EXPECT_EQ(steps, 5);  // 3000 / 32 = 93
    EXPECT_EQ(r.right, 93);
    EXPECT_EQ(r.bottom, 31);
    r = VRect{0, 0, 1000, 3000};
    Snuggle2(&r, &steps, VRect{0, 0, 128, 128}, 2);
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(r.right, 750);
    r = VRect{0, 0, 10, 10};
    Snuggle2(&r, &steps, VRect{0, 0, -1, -1}, 1000);  // never fits: at most 100 halvings
    EXPECT_EQ(steps, 100);

    Rect a{10, 20, 30, 40}, b{};
    ShrinkRect(&a, 2, 5);
    EXPECT_EQ(a.top, 12);
    EXPECT_EQ(a.left, 25);
    EXPECT_EQ(a.bottom, 28);
    EXPECT_EQ(a.right, 35);
    CopyRect(&a, &b);
    EXPECT_EQ(b.right, 35);
    VRect s{-10, 3, 100, 7};
    ScaleRect(&s, 3, 2);
    EXPECT_EQ(s.top, -15);
    EXPECT_EQ(s.left, 4);
    EXPECT_EQ(s.bottom, 150);
    EXPECT_EQ(s.right, 10);
    ScaleRect(&s, 1, 0);  // nothing
    EXPECT_EQ(s.right, 10);
    uint8_t c[4], d[4] = {};
    SetColor(c, 1, 2, 3, 4);
    CopyColor(c, d);
    EXPECT_EQ(d[0], 1);
    EXPECT_EQ(d[3], 4);
}

}  // namespace
