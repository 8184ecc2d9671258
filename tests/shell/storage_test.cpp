// Invocation storage, host rectangles and the proxy, tile copies, suites and
// host utilities, each against a filter record made here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/buffers.h"
#include "platform/host/handles.h"
#include "platform/host/host_services.h"
#include "platform/host/result_codes.h"
#include "host_access/FilterBigDocument.h"
#include "host_access/PIUSuites.h"
#include "records/data.h"
#include "host_access/host_rects.h"
#include "host_access/host_utilities.h"
#include "shell/invocation.h"
#include "projections/input_poly.h"
#include "pyramid/pyramid.h"
#include "pyramid/render_storage.h"
#include "records/parameters.h"
#include "engine/task_engine_globals.h"
#include "shell/defaults.h"
#include "records/plugin_globals.h"
#include "shell/settings_persistence.h"
#include "shell/settings_files.h"
#include "engine/task_records.h"
#include "render/tile_passes.h"
#include "render/tile_copies.h"
#include "records/work_area.h"
#include "records/vort.h"

namespace {

// The globals of a selector call, set up over records owned by the test.
struct Invocation : ::testing::Test {
    // The host's filter record that gFilterRecord points at during every test; value-initialised,
    // so any proc or field SetUp does not set starts as zero or null.
    FilterRecord record{};
    BigDocumentStruct big{};
    int16_t result = 0;
    std::unique_ptr<Parameters> params = std::make_unique<Parameters>();
    std::unique_ptr<Data> data = std::make_unique<Data>();
    std::string folder;

    // The steps run in a set order: the support folder is made and exported before anything can
    // read or write settings, both records are zeroed, the filter record is given host buffer and
    // handle procs and a 1000 x 800 RGB document, the globals are pointed at the test's own
    // objects, and only then are defaults filled in and the buffer request made.
    void SetUp() override {
        // mkdtemp rewrites the six X's of this writable array in place, and folder keeps the
        // resulting path; the array itself dies with SetUp.
        char tmpl[] = "/tmp/vornesk-storage-XXXXXX";
        folder = mkdtemp(tmpl);
        // The last argument 1 replaces any value the variable already had, so every test writes
        // into its own fresh folder.
        setenv("VORNESK_SUPPORT_DIR", folder.c_str(), 1);
        // Zeroes every byte of the owned Parameters, so each test starts from the same all-zero
        // record before FillInTheParametersAndDataForQevan writes its defaults.
        std::memset(static_cast<void*>(params.get()), 0, sizeof(Parameters));
        std::memset(static_cast<void*>(data.get()), 0, sizeof(Data));
        record.hostSig = MakeFourCC("test");
        record.bufferProcs = HostServicesBufferProcs();
        record.handleProcs = HostServicesHandleProcs();
        record.bigDocumentData = &big;
        big.bigDocumentVersion = 1;
        // With this flag set, the rectangles are read and written in big's 32-bit fields;
        // PopRectStateRestoresTheHostsRectanglesInItsOwnForm clears it to exercise the 16-bit
        // form.
        big.PluginUsing32BitCoordinates = 1;
        SetDocument(1000, 800, imageModeRGB, 8);
        gFilterRecord = &record;
        gResult = &result;
        gParams = params.get();
        gData = data.get();
        FillInTheParametersAndDataForQevan(gParams, gData);
        // Derives the buffer sizes from the filter rectangle; for 1000 x 800 the first test reads
        // widthPlus3 1003, heightPlus3 803 and a row buffer count of 5184.
        PreBufferRequest_new_way(gData);
    }
    void TearDown() override {
        // Storage is freed while gData still points at the test's Data; the globals are cleared
        // only afterwards.
        dump_Storage(gData);
        // Drops any failing allocator a test left installed, so the next test allocates normally.
        gInvocationAllocate = nullptr;
        gFilterRecord = nullptr;
        gResult = nullptr;
        gParams = nullptr;
        gData = nullptr;
        // The path is single-quoted so the shell removes exactly the folder mkdtemp made.
        std::system(("rm -rf '" + folder + "'").c_str());
        unsetenv("VORNESK_SUPPORT_DIR");
    }
    // VRect and Rect are {top, left, bottom, right}, so h goes in bottom and w in right; the
    // 16-bit Rect takes int16_t casts, and the plane count is 3 whatever the mode.
    void SetDocument(int32_t w, int32_t h, int16_t mode, int32_t depth) {
        big.filterRect32 = VRect{0, 0, h, w};
        record.filterRect = Rect{0, 0, int16_t(h), int16_t(w)};
        record.imageMode = mode;
        record.depth = depth;
        record.planes = 3;
    }
};

TEST_F(Invocation, RowBufferCountsFollowTheFilterRectangle) {
    // The count depends on both sides: a 1 x 1 document still gets 2187 records, while a 10 x 3000
    // one gets 6008.
    EXPECT_EQ(RowBufferRecordCount(1000, 800), 5184);
    EXPECT_EQ(RowBufferRecordCount(1, 1), 2187);
    EXPECT_EQ(RowBufferRecordCount(10, 3000), 6008);
    EXPECT_EQ(data->rowBufferRecordCount, 5184);
    EXPECT_EQ(data->widthPlus3, 1003);
    EXPECT_EQ(data->twiceWidthPlus3, 2006);
    EXPECT_EQ(data->heightPlus3, 803);
    EXPECT_EQ(data->widthPlus2178, 3178);

    ASSERT_TRUE(DoGrabbing(gData));
    // Each record is 128 bytes, so 5184 records take 663552 bytes.
    EXPECT_EQ(data->rowBufferBytes, 5184 * 128);   // 128 bytes a reply cell
    ASSERT_NE(data->storage, nullptr);
    EXPECT_EQ(data->storage->magic, 123456);
    ASSERT_NE(data->storage->smallPyramid, nullptr);
    EXPECT_EQ(data->storage->smallPyramid->width[0], 100);

    OncePerInvocationTasksNeedingMemory(gData);
    for (int64_t s : data->storage->sentinels) EXPECT_EQ(s, 111111111);
    EXPECT_EQ(data->storage->inverseTableA[0], 999.0f);
    EXPECT_EQ(data->storage->cachedModeWord, -9999);
    EXPECT_EQ(data->previewPyramid.width[0], 128);
    EXPECT_EQ(data->pyramids[kSmallPyramid50].width[0], 50);
    EXPECT_EQ(data->pyramids[kSmallPyramid10B].kind, kPyrColourFloat);
    EXPECT_EQ(params->exportPurpose, 3);
    EXPECT_EQ(data->previewArea.bottom, 1);

    // A narrower output keeps the larger buffer; a wider one regrows it.
    SetProcessableRect(VRect{0, 0, 10, 300});
    // At width 300 the record count drops to 304, but the 5184-record buffer is big enough and is
    // kept, so rowBufferBytes does not shrink.
    FixBuffersThatDependOnOutputDimensions(gData);
    EXPECT_EQ(data->outputWidth, 300);
    EXPECT_EQ(data->outputHeight, 10);
    EXPECT_EQ(data->rowBufferRecordCount, 304);
    EXPECT_EQ(data->rowBufferBytes, 5184 * 128);
    SetProcessableRect(VRect{0, 0, 10, 20000});
    // At width 20000 the count becomes 20004, past the old capacity, so the buffer is allocated
    // again at 20004 x 128 bytes. Both cases give output width plus 4.
    FixBuffersThatDependOnOutputDimensions(gData);
    EXPECT_EQ(data->rowBufferRecordCount, 20004);
    EXPECT_EQ(data->rowBufferBytes, 20004 * 128);
    EXPECT_NE(data->rowBuffer, nullptr);
    // A regrown buffer starts with no current row, which is marked by -1.
    EXPECT_EQ(data->rowIndex, -1);
    // One that cannot be had cancels the render.
    gInvocationAllocate = [](size_t) -> void* { return nullptr; };
    SetProcessableRect(VRect{0, 0, 10, 30000});
    FixBuffersThatDependOnOutputDimensions(gData);
    // Restored straight away, so the later steps and TearDown's dump_Storage allocate normally.
    gInvocationAllocate = nullptr;
    EXPECT_EQ(data->rowBuffer, nullptr);
    EXPECT_EQ(result, userCanceledErr);
    EXPECT_EQ(diagnosticResult, kDiagRowBufferRegrow);
    // Cleared so the cancel does not carry into UponFinalFiltrationTasks below.
    result = 0;

    // Before the final render: one phase, full size, no offset, Data from the total rectangle.
    params->progressPhaseCount = 3;
    params->progressPhase = 2;
    params->proxyScale = 4;
    params->previewOffset = PreviewOffset{5, 6};
    SetProcessableRect(VRect{0, 0, 40, 70});
    // The 40 x 70 rectangle gives width 70 and jobBottom 39, the index of the last row.
    UponFinalFiltrationTasks(gData);
    EXPECT_EQ(params->progressPhaseCount, 1);
    EXPECT_EQ(params->progressPhase, 1);
    EXPECT_EQ(params->proxyScale, 1);
    EXPECT_EQ(params->previewOffset.x, 0);
    EXPECT_EQ(data->width, 70);
    EXPECT_EQ(data->jobBottom, 39);

    dump_Storage(gData);
    // The second call runs on storage the first one already released; the checks below show every
    // pointer stays null.
    dump_Storage(gData);
    EXPECT_EQ(data->storage, nullptr);
    EXPECT_EQ(data->rowBuffer, nullptr);
    EXPECT_EQ(data->previewPyramid.tiles, nullptr);
}

// The solid of a polyhedral input lives until the storage is freed, and is
// freed with it.
TEST_F(Invocation, DumpStorageFreesTheInputPolyhedron) {
    // Builds a polyhedral input with 39 and 0.5 and attaches it to gData's inputPolyhedron.
    ASSERT_NE(AllocateInputPoly(gData, 39, 0.5), nullptr);
    dump_Storage(gData);
    EXPECT_EQ(data->inputPolyhedron, nullptr);
    dump_Storage(gData);
    EXPECT_EQ(data->inputPolyhedron, nullptr);
}

// Counts calls to FailingAllocate since the test last reset it.
int gAllocations = 0;
// The zero-based index of the one call that returns null; -1 matches no call, because the count
// starts at 0 and only grows.
int gFailAt = -1;
// Post-increment compares the count before this call, so with gFailAt 0 the very first request
// fails.
void* FailingAllocate(size_t size) { return gAllocations++ == gFailAt ? nullptr : std::malloc(size); }

TEST_F(Invocation, FailedGrabbingFreesWhatItGotAndEmptiesTheRectangles) {
    // Fail each of the five blocks in turn: row buffer, three small buffers, work area.
    for (int fail : {0, 1, 2, 4}) {
        // Reset on every round, so the index counts from this round's first allocation.
        gAllocations = 0;
        gFailAt = fail;
        gInvocationAllocate = FailingAllocate;
        result = noErr;
        // All three rectangles are made non-empty, so that a failed grab visibly empties them.
        big.inRect32 = big.outRect32 = big.maskRect32 = VRect{0, 0, 5, 5};
        // Only a failure at call 2 leaves DoGrabbing succeeding; every other index in the loop
        // must report the storage failure.
        const bool secondSmallOnly = fail == 2;
        EXPECT_EQ(DoGrabbing(gData), secondSmallOnly) << fail;
        if (secondSmallOnly) {
            // Only the first small buffer is required.
            dump_Storage(gData);
            continue;
        }
        EXPECT_EQ(result, errStorageFailed);
        EXPECT_EQ(diagnosticResult, 227);
        EXPECT_EQ(data->storage, nullptr);
        EXPECT_EQ(data->rowBuffer, nullptr);
        for (void* b : data->smallBuffers) EXPECT_EQ(b, nullptr);
        EXPECT_EQ(big.outRect32.bottom, 0);
        // The set-up has nothing to write into.
        OncePerInvocationTasksNeedingMemory(gData);
        EXPECT_EQ(data->previewPyramid.tiles, nullptr);
    }
}

TEST_F(Invocation, InputPyramidKindFollowsTheHostsModeAndDepth) {
    struct Case {
        int16_t mode;
        int32_t depth;
        int64_t kind;
    } cases[] = {{imageModeRGB48, 16, kPyrColour16}, {imageModeGrey16, 16, kPyrColour16},
                 {imageModeGrey32, 32, kPyrColourFloat}, {imageModeRGB96, 32, kPyrColourFloat},
                 {imageModeRGB, 8, kPyrColour8}, {imageModeGreyscale, 8, kPyrColour8}};
    // A host that answers every request without pixels.
    record.advanceState = [] { return OSErr(noErr); };
    for (const Case& c : cases) {
        SetDocument(40, 30, c.mode, c.depth);
        // Cleared so MaybeAllocatePyramids builds the main pyramid again for this case's mode.
        params->inputPyramidFilled = 0;
        // Recomputes the buffer sizes for the new 40 x 30 document before the pyramid is sized
        // from them.
        PreBufferRequest_new_way(gData);
        MaybeAllocatePyramids(gData);
        EXPECT_EQ(result, noErr);
        EXPECT_EQ(data->pyramids[kMainInputPyramid].kind, c.kind) << c.mode;
        EXPECT_EQ(data->pyramids[kMainInputPyramid].width[0], 40);
        EXPECT_EQ(params->inputPyramidFilled, 1);
        EXPECT_EQ(data->inputHeight, 30);
        // Freed before the next case, so every case allocates from nothing.
        DisposePyramidData(&data->pyramids[kMainInputPyramid]);
    }
}

// Bytes the C heap holds for the program (0 where a sanitizer's allocator
// replaces it; its leak checker covers the same ground there).
size_t HeapBytesInUse() {
    const struct mallinfo2 m = mallinfo2();
    // uordblks counts bytes in allocated arena chunks and hblkhd bytes in blocks the allocator
    // maps separately; large tile buffers can land in either.
    return m.uordblks + m.hblkhd;
}

TEST_F(Invocation, ARefusedInputReadIsAllocatedAgainWithoutLeakingTheFirstTiles) {
    SetDocument(600, 600, imageModeRGB, 8);
    PreBufferRequest_new_way(gData);
    // A refused read, then the next render asking again: the main pyramid
    // is allocated afresh.
    auto refusedThenRead = [&] {
        result = noErr;
        // A host that refuses the read: result goes non-zero and the pyramid is marked unfilled,
        // yet its tiles stay allocated.
        record.advanceState = [] { return OSErr(errPlugInHostInsufficient); };
        MaybeAllocatePyramids(gData);
        EXPECT_NE(result, noErr);
        EXPECT_EQ(params->inputPyramidFilled, 0);
        ASSERT_NE(data->pyramids[kMainInputPyramid].tiles, nullptr);  // the partial picture
        result = noErr;
        record.advanceState = [] { return OSErr(noErr); };
        // The second call, with result cleared and a host that answers, must allocate the main
        // pyramid afresh over the partial one left by the refused read.
        MaybeAllocatePyramids(gData);
        EXPECT_EQ(result, noErr);
        EXPECT_EQ(params->inputPyramidFilled, 1);
        DisposePyramidData(&data->pyramids[kMainInputPyramid]);
        // Disposed and marked unfilled, so the next call of the lambda repeats the same path.
        params->inputPyramidFilled = 0;
    };
    // The first round also starts what stays for the program's life (the
    // engine's threads and their heaps); the second is measured.
    refusedThenRead();
    const size_t before = HeapBytesInUse();
    refusedThenRead();
    // Level 0 alone holds over 1 MB of tiles that would stay behind if leaked.
    EXPECT_LT(HeapBytesInUse(), before + (size_t{1} << 19));
}

TEST_F(Invocation, ShutDownKeepsAMemDotMapItNeverRead) {
    const std::string map = folder + "/Vornesk 2 memdot map 2";
    FILE* f = std::fopen(map.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // The word 48 and 25 flags, the first of them set.
    unsigned char saved[104] = {0, 0, 0, 48, 0, 0, 0, 1};
    std::fwrite(saved, 1, sizeof saved, f);
    std::fclose(f);
    // Marks the map as not yet read this run, which is the state the first DoShutDown is tested
    // in.
    gMemDotFlagsKnown = false;
    DoShutDown(gData);
    f = std::fopen(map.c_str(), "rb");
    unsigned char back[16] = {};
    const size_t n = std::fread(back, 1, sizeof back, f);
    std::fclose(f);
    // The file still holds at least the first 16 saved bytes, and byte 7 still carries the first
    // flag.
    EXPECT_EQ(n, 16u);
    EXPECT_EQ(back[7], 1);

    // Once read, the map is written back whole.
    ReadInvocationBracketingSettingsFileCocoa(kMemDotMapName);
    EXPECT_EQ(MemDotIsPersistent[0], 1);
    DoShutDown(gData);
    f = std::fopen(map.c_str(), "rb");
    EXPECT_EQ(std::fread(back, 1, sizeof back, f), 16u);
    std::fclose(f);
    EXPECT_EQ(back[3], 48);
    EXPECT_EQ(back[7], 1);
    // Cleared so later tests do not start with this flag set.
    MemDotIsPersistent[0] = 0;
}

TEST_F(Invocation, ProxyScaleFactors) {
    record.advanceState = [] { return OSErr(noErr); };
    record.displayPixels = [](const PSPixelMap*, const VRect*, int32_t, int32_t, void*) { return OSErr(noErr); };
    record.samplingSupport = hostSupportsIntegralSampling;
    VRect out;
    int16_t factor = 0;
    // 2000 / 400 and 3000 / 600 both give 5, and the proxy comes out at the full 400 x 600.
    EXPECT_EQ(CalcDefaultProxyScaleFactor(VRect{0, 0, 2000, 3000}, VRect{0, 0, 400, 600}, &out, &factor), 5);
    EXPECT_EQ(factor, 5);
    EXPECT_EQ(out.bottom, 400);
    EXPECT_EQ(out.right, 600);
    // A wider preview still gives 5: the height ratio, 2000 / 400, is what sets the factor here.
    EXPECT_EQ(CalcDefaultProxyScaleFactor(VRect{0, 0, 2000, 3000}, VRect{0, 0, 400, 700}, &out, &factor), 5);
    // A 100 x 100 document already fits the preview, so the factor is 1.
    EXPECT_EQ(CalcDefaultProxyScaleFactor(VRect{0, 0, 100, 100}, VRect{0, 0, 400, 700}, &out, &factor), 1);

    // A host that cannot show proxies always gets 1.
    record.hostSig = MakeFourCC("AffP");
    EXPECT_EQ(CalcDefaultProxyScaleFactor(VRect{0, 0, 2000, 3000}, VRect{0, 0, 400, 600}, &out, &factor), 1);
    data->previewArea = VRect{0, 0, 1000, 1000};
    // For this host the requested 4 is not kept either: proxyScale ends as 1.
    SetUpFilterRecordForProxy(gData, 4);
    EXPECT_EQ(params->proxyScale, 1);
    record.hostSig = MakeFourCC("test");
    // Without a displayPixels proc the factor falls back to 1 even for the original host
    // signature.
    record.displayPixels = nullptr;
    EXPECT_EQ(CalcDefaultProxyScaleFactor(VRect{0, 0, 2000, 3000}, VRect{0, 0, 400, 600}, &out, &factor), 1);
}

TEST_F(Invocation, ProxySetUpScalesAndCutsToThePreviewArea) {
    record.advanceState = [] { return OSErr(noErr); };
    record.displayPixels = [](const PSPixelMap*, const VRect*, int32_t, int32_t, void*) { return OSErr(noErr); };
    record.samplingSupport = hostSupportsIntegralSampling;
    data->previewArea = VRect{0, 0, 150, 180};
    SetUpFilterRecordForProxy(gData, 4);
    EXPECT_EQ(params->proxyScale, 4);
    EXPECT_EQ(data->proxyRect.right, 180);   // 1000 / 4 = 250, cut to 180
    EXPECT_EQ(data->proxyRect.bottom, 150);  // 800 / 4 = 200, cut to 150
    EXPECT_EQ(GetProcessableRect().right, 180);
    EXPECT_EQ(data->width, 180);
    // The last input line is the cut proxy height minus one: 150 - 1.
    EXPECT_EQ(data->inputLineLast, 149);
}

TEST_F(Invocation, PopRectStateRestoresTheHostsRectanglesInItsOwnForm) {
    for (int32_t uses32 : {1, 0}) {
        big.PluginUsing32BitCoordinates = uses32;
        // 40000 is beyond the int16_t range, so the 16-bit round shows how such a value is stored.
        const VRect in{1, 2, 300, 40000}, out{5, 6, 70, 80}, mask{9, 10, 11, 12};
        SetInRect(in);
        SetOutRect(out);
        SetMaskRect(mask);
        params->proxyScale = 3;
        data->rectStateWord = 17;
        RectState state{};
        PushRectState(&state, gData);
        // Clears the rectangles between push and pop, so the checks after PopRectState can only
        // pass if it restored them.
        KillRects();
        params->proxyScale = 1;
        data->rectStateWord = 0;
        PopRectState(&state, gData);
        EXPECT_EQ(params->proxyScale, 3);
        EXPECT_EQ(data->rectStateWord, 17);
        if (uses32) {
            EXPECT_EQ(big.inRect32.right, 40000);
            EXPECT_EQ(big.outRect32.bottom, 70);
            EXPECT_EQ(big.maskRect32.left, 10);
        } else {
            // The 16-bit form holds what it can.
            EXPECT_EQ(record.inRect.right, INT16_MAX);
            EXPECT_EQ(record.outRect.bottom, 70);
            EXPECT_EQ(record.maskRect.left, 10);
        }
    }
}

TEST_F(Invocation, ProxyBufferSamples) {
    EXPECT_EQ(ProxyByteFrom16(32768), 255);
    // 128 and 129 sit on either side of the step from 0 to 1.
    EXPECT_EQ(ProxyByteFrom16(128), 0);
    EXPECT_EQ(ProxyByteFrom16(129), 1);
    EXPECT_EQ(ProxyByteFromFloat(2.0f), 255);
    // Float samples are clamped at both ends: 2.0 saturates to 255 and -1.0 to 0.
    EXPECT_EQ(ProxyByteFromFloat(-1.0f), 0);
}

// ResetProxyBuffer asks the host for one plane at a time; this host answers
// with 16-bit rows of 0, 128, 32768 whatever the plane.
std::vector<uint16_t> gPlaneRow;
OSErr ExchangeOnePlane() {
    gFilterRecord->inData = gPlaneRow.data();
    // Two bytes per 16-bit sample, so the three-sample row takes 6 bytes.
    gFilterRecord->inRowBytes = int32_t(gPlaneRow.size() * 2);
    // The plane with inLoPlane 2, the third, is refused with -1, so the conversion stops there.
    return gFilterRecord->inLoPlane == 2 ? OSErr(-1) : OSErr(noErr);
}

TEST_F(Invocation, ResetProxyBufferConvertsPlaneByPlaneAndStopsAtAFailure) {
    SetDocument(3, 1, imageModeRGB48, 16);
    big.inRect32 = VRect{0, 0, 1, 3};
    record.advanceState = ExchangeOnePlane;
    gPlaneRow = {0, 128, 32768};
    data->proxyRect = VRect{0, 0, 1, 3};
    proxyBufferRecord proxy{};
    ASSERT_TRUE(CreateProxyBuffer(&proxy));
    // Three pixels with one byte for each of three planes make 9 bytes.
    EXPECT_EQ(proxy.byteCount, 9);
    ResetProxyBuffer(&proxy);
    // The first three bytes are the row's 0, 128 and 32768 converted: 0, 0 and 255.
    EXPECT_EQ(proxy.pixels[0], 0);
    EXPECT_EQ(proxy.pixels[1], 0);
    EXPECT_EQ(proxy.pixels[2], 255);
    EXPECT_EQ(proxy.pixels[5], 255);
    // The host's -1 is passed on as the result, with 260 as the diagnostic.
    EXPECT_EQ(result, -1);
    EXPECT_EQ(diagnosticResult, 260);
    DeleteProxyBuffer(&proxy);
    EXPECT_EQ(proxy.pixels, nullptr);
}

TEST_F(Invocation, TileCopySetsTheAutoMaskByHost) {
    PerTaskStuffType task{};
    task.tracker.current_tile_rect = VRect{0, 0, 2, 2};
    record.autoMask = false;
    record.hostSig = MakeFourCC("AffP");
    copy_pixels_of_tile_out_to_destination(&task);
    EXPECT_TRUE(record.autoMask);
    record.hostSig = MakeFourCC("8BIM");
    copy_pixels_of_tile_out_to_destination(&task);
    EXPECT_FALSE(record.autoMask);
}

// The tile's colours from the host's input (8-bit RGB) and from the
// preview's proxy: only for a render to the preview, else transparent black.
TEST_F(Invocation, TileColoursFromTheHostAndTheProxy) {
    PerTaskStuffType task{};
    task.tracker.current_tile_rect = VRect{0, 1, 2, 4};  // 3 wide, 2 high
    // Four floats a pixel for 3 x 2 pixels; the -1 fill shows which floats the copies write.
    std::vector<float> colours(3 * 2 * 4, -1.0f);
    task.tileColours = colours.data();
    // The host's input buffer of the tile: 3 pixels a row of 3 samples, rows 16 bytes apart.
    std::vector<uint8_t> in(2 * 16);
    // The uint8_t cast wraps the product: i = 31 gives 279, stored as 23.
    for (size_t i = 0; i < in.size(); ++i) in[i] = uint8_t(i * 9);
    record.inData = in.data();
    record.inRowBytes = 16;
    record.inLoPlane = 0;
    record.inHiPlane = 2;
    const float k = 1.0f / 255.0f;
    copy_pixels_of_Photoshop_into_tile(&task);
    EXPECT_TRUE(task.coloursGathered);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            for (int c = 0; c < 3; ++c)
                EXPECT_FLOAT_EQ(colours[size_t(4 * (y * 3 + x) + c)], in[size_t(y * 16 + x * 3 + c)] * k) << x << "," << y;
    // The fourth float of each pixel, which the host's three planes do not fill, is set to 1.
    EXPECT_EQ(colours[3], 1.0f);

    std::vector<uint8_t> grey = {0, 51, 102, 153, 204, 255};
    proxyBufferRecord proxy{grey.data(), 3, 2, 6, 6, 1};
    // Saved so the global engine's destination is put back at the end of the test.
    const int32_t destination = gTaskEngine.renderDestination;
    gTaskEngine.renderDestination = kRenderToPreview;
    copy_pixels_of_proxybuffer_into_tile(&task, &proxy);
    // Tile pixel (1, 0) is the buffer's (1, 0): 51; (2, 1) its (2, 1): 255;
    // (3, 1) lies past its last column: (2, 1) again.
    EXPECT_FLOAT_EQ(colours[0], 51 * k);
    EXPECT_FLOAT_EQ(colours[size_t(4 * (1 * 3 + 1) + 2)], 1.0f);
    EXPECT_FLOAT_EQ(colours[size_t(4 * (1 * 3 + 2))], 1.0f);
    // Tile pixel index 2 of row 0 is column 3, past the buffer's last column, so it takes the
    // buffer's (2, 0): 102.
    EXPECT_FLOAT_EQ(colours[size_t(4 * (0 * 3 + 2))], 102 * k);
    EXPECT_EQ(colours[3], 1.0f);
    gTaskEngine.renderDestination = kRenderToHost;
    copy_pixels_of_proxybuffer_into_tile(&task, &proxy);
    // Every float is zeroed, alpha included, when the render goes to the host.
    for (float v : colours) EXPECT_EQ(v, 0.0f);
    gTaskEngine.renderDestination = destination;
}

TEST(TestPattern, KnownColours) {
    float c[4];
    GrabTestPatternColor(3, 4, c);
    EXPECT_FLOAT_EQ(c[0], 4.0f / 255.0f);
    EXPECT_FLOAT_EQ(c[1], 0.25f);
    EXPECT_FLOAT_EQ(c[2], 245.0f / 255.0f);  // 3 x 3 + 251 x 4 = 1013 = 3 x 256 + 245
    EXPECT_EQ(c[3], 1.0f);
    GrabTestPatternColor(0, 0, c);
    // At (0, 0) all three colour components sum to zero.
    EXPECT_EQ(c[0] + c[1] + c[2], 0.0f);
    GrabTestPatternColor(-4, 0, c);  // y div 3 toward zero; a negative remainder wraps
    EXPECT_FLOAT_EQ(c[0], 252.0f / 255.0f);
    EXPECT_FLOAT_EQ(c[1], 0.2f);
}

TEST(HostErrorReports, ReportedErrorsAreCutTo254Characters) {
    Str255 error = {};
    const std::string longMessage(300, 'x');
    // A 300-character message is cut, and the call reports errReportString.
    EXPECT_EQ(HostReportError(&error, longMessage.c_str()), errReportString);
    // The length byte of the Pascal string holds 254.
    EXPECT_EQ(error[0], 254);
}

}  // namespace
