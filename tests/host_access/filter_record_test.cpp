// The filter-record accessors in both coordinate forms, the mode and depth
// tests, the progress phases and the thinned progress reports.
#include <gtest/gtest.h>

#include <vector>

#include "host_access/FilterBigDocument.h"
#include "records/work_area.h"
#include "tests/host_access/host_fixture.h"

namespace {

using FilterRecordAccess = HostFixture;

// The size accessors read the 32-bit big-document fields when PluginUsing32BitCoordinates is set,
// and the 16-bit Points otherwise. In a Point, v is the first value (200) and h the second (300).
TEST_F(FilterRecordAccess, SizesInTheFormTheHostUses) {
    record.imageSize = Point{200, 300};
    record.wholeSize = Point{210, 310};
    big.imageSize32 = VPoint{40000, 50000};
    big.wholeSize32 = VPoint{40010, 50010};
    for (int32_t uses32 : {1, 0}) {
        big.PluginUsing32BitCoordinates = uses32;
        EXPECT_EQ(GetImageSize().v, uses32 ? 40000 : 200);
        EXPECT_EQ(GetImageSize().h, uses32 ? 50000 : 300);
        EXPECT_EQ(GetWholeSize().h, uses32 ? 50010 : 310);
    }
    record.bigDocumentData = nullptr;
    // With no big-document record, the whole size comes from the Point field, 210.
    EXPECT_EQ(GetWholeSize().v, 210);
}

TEST_F(FilterRecordAccess, FieldsAndTables) {
    record.inHiPlane = 3;
    record.inLoPlane = 1;
    record.outHiPlane = 2;
    record.outLoPlane = 0;
    record.planes = 4;
    record.outLayerPlanes = 3;
    record.inTransparencyMask = 1;
    record.outTransparencyMask = 1;
    record.inLayerMasks = 2;
    record.outLayerMasks = 5;
    record.inRowBytes = 1200;
    record.outRowBytes = 1300;
    record.maskRowBytes = 100;
    record.inColumnBytes = 4;
    record.outColumnBytes = 8;
    record.canUseICCProfiles = 1;
    record.foreground = RGBColor{1, 2, 3};
    record.background = RGBColor{4, 5, 6};
    int platform = 0;
    record.platformData = &platform;
    EXPECT_EQ(GetInHiPlane(), 3);
    EXPECT_EQ(GetOutHiPlanes(), 2);
    EXPECT_EQ(GetOutLoPlane(), 0);
    EXPECT_EQ(Get_srcStride(), 3);
    EXPECT_EQ(Get_dstStride(), 4);
    EXPECT_EQ(GetOutLayerPlanes(), 3);
    EXPECT_EQ(GetInTransparencyMask(), 1);
    EXPECT_EQ(GetOutTransparencyMask(), 1);
    EXPECT_EQ(Get_alphaTarget(), 1);
    EXPECT_EQ(GetInLayerMasks(), 2);
    EXPECT_EQ(GetOutLayerMasks(), 5);
    EXPECT_EQ(getInRowBytes(), 1200);
    EXPECT_EQ(getOutRowBytes(), 1300);
    EXPECT_EQ(GetMaskRowBytes(), 100);
    EXPECT_EQ(getInColumnBytes(), 4);
    EXPECT_EQ(getOutColumnBytes(), 8);
    EXPECT_EQ(GetcanUseICCProfiles(), 1);
    EXPECT_EQ(GetForeground().blue, 3);
    EXPECT_EQ(GetBackground().red, 4);
    EXPECT_EQ(GetPlatformData(), &platform);
    EXPECT_EQ(GetColorServices(), record.colorServices);
    EXPECT_EQ(GetProgressProc(), nullptr);
    EXPECT_EQ(GetDisplayPixels(), nullptr);
    EXPECT_EQ(GetReadDescriptorProcs(), descriptors.readDescriptorProcs);
    // Across filter cases -1 to 7, GetDissolveTransparency is true only for 4 and 5.
    for (int16_t c = -1; c <= 7; ++c) {
        record.filterCase = c;
        EXPECT_EQ(GetDissolveTransparency(), c == 4 || c == 5) << c;
    }
    // Once the global record is gone, the accessors answer null or 0 instead of reading through
    // it.
    gFilterRecord = nullptr;
    EXPECT_EQ(GetReadDescriptorProcs(), nullptr);
    EXPECT_EQ(getOutColumnBytes(), 0);
}

// The modes and depths of the host's documents and what each test answers.
TEST_F(FilterRecordAccess, ModeAndDepthTests) {
    // Each row gives a document and the answers every test should give for it.
    struct Case {
        int16_t mode;
        int32_t depth;
        int16_t planes;
        bool grey, rgbColour, is8, is16, is32;
        int16_t display;
    };
    const Case cases[] = {
        {imageModeGreyscale, 8, 1, true, false, true, false, false, imageModeGreyscale},
        {imageModeGreyscale, 8, 2, true, false, true, false, false, imageModeGreyscale},
        {imageModeRGB, 8, 4, false, true, true, false, false, imageModeRGB},
        {imageModeGrey16, 16, 1, true, false, false, true, false, imageModeGreyscale},
        {imageModeRGB48, 16, 3, false, true, false, true, false, imageModeRGB},
        {imageModeGrey32, 32, 1, true, false, false, false, true, imageModeGreyscale},
        {imageModeRGB96, 32, 3, false, true, false, false, true, imageModeRGB},
        {imageModeCMYK, 8, 4, false, false, false, false, false, imageModeRGB},
        {imageModeLab48, 16, 3, false, false, false, false, false, imageModeRGB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + ", planes " + std::to_string(c.planes));
        SetDocument(10, 10, c.mode, c.depth, c.planes);
        // These two follow the plane count alone. Two-plane greyscale is still greyscale, and CMYK
        // with 4 planes or Lab48 with 3 counts as RGB here.
        EXPECT_EQ(IsGreyscale_call(), c.planes < 3);
        EXPECT_EQ(IsRGB_call(), c.planes >= 3);
        // IsRGBColor_call is false for CMYK and Lab48 even though IsRGB_call is true for them.
        EXPECT_EQ(IsGrey_call(), c.grey);
        EXPECT_EQ(IsRGBColor_call(), c.rgbColour);
        // The depth tests are false for CMYK and Lab48 although their depths are 8 and 16, so they
        // depend on the mode as well as the depth.
        EXPECT_EQ(Is8_call(), c.is8);
        EXPECT_EQ(Is16_call(), c.is16);
        EXPECT_EQ(Is32_call(), c.is32);
        // Grey modes display as greyscale and every other mode in the table as RGB.
        EXPECT_EQ(DisplayPixelsMode(), c.display);
        params->renderDestination = kRenderToHost;
        // Only a render to the host follows the document's 32-bit test. A preview render never
        // counts as 32-bit.
        EXPECT_EQ(Is32_destination(), c.is32);
        params->renderDestination = kRenderToPreview;
        EXPECT_FALSE(Is32_destination());
    }

    // An offscreen render writes floats into a float pyramid alone.
    auto storage = std::make_unique<TStorage1>();
    // The storage is zeroed so the offscreen target's fields start from known values before kind
    // is set.
    std::memset(static_cast<void*>(storage.get()), 0, sizeof(TStorage1));
    data->storage = storage.get();
    params->renderDestination = kRenderToOffscreen;
    SetDocument(10, 10, imageModeRGB, 8, 3);
    // The document is 8-bit RGB, so the answer here depends only on the target's kind: true for 5
    // and 9 alone.
    for (int64_t kind = 0; kind <= 9; ++kind) {
        OffscreenRenderTarget(storage.get())->kind = kind;
        EXPECT_EQ(Is32_destination(), kind == 5 || kind == 9) << kind;
    }
    data->storage = nullptr;
    // Without storage there is no offscreen target, and the answer is false.
    EXPECT_FALSE(Is32_destination());
}

TEST_F(FilterRecordAccess, ProgressPhases) {
    // With 3 phases, the current phase is kept within 1 to 3: 5 becomes 3 and 0 becomes 1.
    ProgressMeterSetNumberOfPhases(3);
    ProgressMeterSetCurrentPhase(5);
    EXPECT_EQ(ProgressMeterGetCurrentPhase(), 3);
    ProgressMeterSetCurrentPhase(0);
    EXPECT_EQ(ProgressMeterGetCurrentPhase(), 1);
    ProgressMeterSetCurrentPhase(2);
    EXPECT_EQ(ProgressMeterGetCurrentPhase(), 2);
    // A phase count below 1 is stored as 1.
    ProgressMeterSetNumberOfPhases(-2);
    EXPECT_EQ(ProgressMeterGetNumberOfPhases(), 1);
    ProgressMeterSetNoPhase();
    EXPECT_EQ(ProgressMeterGetCurrentPhase(), -1);
    EXPECT_EQ(ShowVersionAlert(), 0);
}

// The about box is the dialog's: the host-side entry shows nothing and
// touches neither the host's record, the result nor the plug-in's records.
TEST_F(FilterRecordAccess, ShowAboutLeavesEverythingAsItWas) {
    // These distinctive values make any write by ShowAbout visible in the snapshots.
    result = 17;
    params->outputMode = 94;
    data->showDialog = 1;
    // The snapshots compare raw bytes, so a change to any field of the record, Parameters or Data
    // is caught.
    const auto bytes = [](const void* p, size_t n) {
        return std::vector<unsigned char>(static_cast<const unsigned char*>(p), static_cast<const unsigned char*>(p) + n);
    };
    const auto recordBefore = bytes(&record, sizeof record);
    const auto paramsBefore = bytes(params.get(), sizeof(Parameters));
    const auto dataBefore = bytes(data.get(), sizeof(Data));
    ShowAbout();
    EXPECT_EQ(result, 17);
    EXPECT_EQ(bytes(&record, sizeof record), recordBefore);
    EXPECT_EQ(bytes(params.get(), sizeof(Parameters)), paramsBefore);
    EXPECT_EQ(bytes(data.get(), sizeof(Data)), dataBefore);
    EXPECT_EQ(gFilterRecord, &record);
    EXPECT_EQ(gResult, &result);
}

// A plain function pointer carries no context, so the reports go into a global. That global is
// cleared before each run.
std::vector<int32_t> gReported;
void RecordProgress(int32_t done, int32_t) { gReported.push_back(done); }

TEST_F(FilterRecordAccess, ThinnedProgressReportsAtTheStartAndEverySixteenthStep) {
    record.progressProc = RecordProgress;
    EXPECT_EQ(GetProgressProc(), RecordProgress);
    gReported.clear();
    params->renderDestination = kRenderToHost;
    // The reported value is done + 1. Steps 0, 16 and 32 report 1, 17 and 33, and the steps
    // between them are thinned out.
    for (int32_t done = 0; done < 40; done++) CCUpdateProgress_core(0, done, 100);
    EXPECT_EQ(gReported, (std::vector<int32_t>{1, 17, 33}));
    // A jump of 5 or more restarts the run, which reports at once.
    gReported.clear();
    // 60 comes after 39, a jump of at least 5, so it reports 61 at once. 61 is one step on, and 65
    // is four steps on, so neither reports.
    CCUpdateProgress_core(0, 60, 100);
    CCUpdateProgress_core(0, 61, 100);
    CCUpdateProgress_core(0, 65, 100);
    EXPECT_EQ(gReported, (std::vector<int32_t>{61}));
    // From 65 to 70 is a jump of 5, which restarts the run and reports 71.
    CCUpdateProgress_core(0, 70, 100);
    EXPECT_EQ(gReported, (std::vector<int32_t>{61, 71}));
    // Renders to the preview report nothing to the host.
    params->renderDestination = kRenderToPreview;
    CCUpdateProgress_core(0, 0, 100);
    EXPECT_EQ(gReported.size(), 2u);
}

}  // namespace
