// The host-utility layer against the command-line host's own tables: what
// the host offers works through the wrappers, and what it leaves out (or a
// host without a table) is answered as a missing table is.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host_access/PIUSuites.h"
#include "host_access/host_utilities.h"
#include "platform/host/result_codes.h"
#include "tests/host_access/host_fixture.h"

namespace {

using HostUtilities = HostFixture;

// Each check is asked with the filter record the fixture installs, then after its tables are
// swapped for local copies, and last with no filter record at all.
TEST_F(HostUtilities, AvailabilityFollowsTheTablesTheHostOffers) {
    // One row per host table: the plain check, its warning variant, and whether the command-line
    // host offers that table; both functions must give the same answer as the offered flag.
    struct Test {
        const char* name;
        bool (*test)();
        bool (*warn)();
        bool offered;  // by the command-line host
    };
    const Test tests[] = {
        {"advance state", HostAdvanceStateAvailable, WarnHostAdvanceStateAvailable, true},
        {"colour services", HostColorServicesAvailable, WarnHostColorServicesAvailable, true},
        {"display pixels", HostDisplayPixelsAvailable, WarnHostDisplayPixelsAvailable, false},
        {"buffers", HostBufferProcsAvailable, WarnHostBufferProcsAvailable, true},
        {"resources", HostResourceProcsAvailable, WarnHostResourceProcsAvailable, true},
        {"handles", HostHandleProcsAvailable, WarnHostHandleProcsAvailable, true},
        {"properties", HostPropertyAvailable, WarnHostPropertyAvailable, false},
        {"channel ports", HostChannelPortAvailable, WarnHostChannelPortAvailable, false},
        {"descriptors", HostDescriptorAvailable, WarnHostDescriptorAvailable, true},
    };
    for (const Test& t : tests) {
        EXPECT_EQ(t.test(), t.offered) << t.name;
        EXPECT_EQ(t.warn(), t.offered) << t.name;
    }
    // The filter record here is expected to carry a usable advance-state procedure.
    EXPECT_TRUE(GetAdvanceable());

    // A table of too old a version, or short of a procedure, is no table.
    BufferProcs oldBuffers = *record.bufferProcs;
    // The record is pointed at a modified copy, so the fixture's own table is never changed;
    // version 1 counts as too old.
    oldBuffers.bufferProcsVersion = 1;
    record.bufferProcs = &oldBuffers;
    EXPECT_FALSE(HostBufferProcsAvailable());
    HandleProcs shortHandles = *record.handleProcs;
    // A single missing procedure is enough for the handle table to count as absent.
    shortHandles.setSizeProc = nullptr;
    record.handleProcs = &shortHandles;
    EXPECT_FALSE(HostHandleProcsAvailable());
    ResourceProcs fewResources = *record.resourceProcs;
    // The buffer table was judged by its version and the handle table by a null slot; this one is
    // judged by its declared procedure count, which 3 fails.
    fewResources.numResourceProcs = 3;
    record.resourceProcs = &fewResources;
    EXPECT_FALSE(HostResourceProcsAvailable());
    // A property table and a channel-port table with all their procedures.
    PropertyProcs properties{1, 2, [](OSType, OSType, int32_t, intptr_t*, Handle*) -> OSErr { return 0; },
                             [](OSType, OSType, int32_t, intptr_t, Handle) -> OSErr { return 0; }};
    // The procedure count, 3, matches the three lambdas given; each returns 0 so that only
    // availability is tested.
    ChannelPortProcs ports{1, 3, [](void*, const void*, const VRect*, const void*, VRect*) -> OSErr { return 0; },
                           [](void*, const VRect*, const void*) -> OSErr { return 0; },
                           [](void**, void*) -> OSErr { return 0; }};
    record.propertyProcs = &properties;
    record.channelPortProcs = &ports;
    EXPECT_TRUE(HostPropertyAvailable());
    EXPECT_TRUE(HostChannelPortAvailable());
    // All three procedures are still set, but a count of 2 is enough to make the table
    // unavailable, so the count is checked and not just the pointers.
    ports.numChannelPortProcs = 2;
    EXPECT_FALSE(HostChannelPortAvailable());

    // Without a filter record nothing is there.
    gFilterRecord = nullptr;
    // Only the plain checks are asked here; the warning variants are not run without a record.
    for (const Test& t : tests) EXPECT_FALSE(t.test()) << t.name;
    EXPECT_FALSE(GetAdvanceable());
}

TEST_F(HostUtilities, BuffersThroughTheHostAndStripsThatShrinkUntilGranted) {
    // The space left, as the host counts it.
    SetHostBufferLimit(INT32_MAX);
    const int64_t inUse = INT32_MAX - int64_t(HostBufferSpace());
    // Capping the limit at the usage plus 10000 leaves exactly 10000 free, whatever the fixture
    // had already allocated.
    SetHostBufferLimit(inUse + 10000);
    EXPECT_EQ(HostBufferSpace(), 10000);
    BufferID id = nullptr;
    // 4000 of the 10000 is taken, so 6000 should remain.
    ASSERT_EQ(HostAllocateBuffer(4000, &id), noErr);
    EXPECT_EQ(HostBufferSpace(), 6000);
    Ptr p = HostLockBuffer(id, true);
    ASSERT_NE(p, nullptr);
    std::memset(p, 7, 4000);
    HostUnlockBuffer(id);
    HostFreeBuffer(id);
    // Freeing the buffer gives back all 4000, returning the space to 10000.
    EXPECT_EQ(HostBufferSpace(), 10000);

    // 64 rows of 1000 bytes do not fit; 32 and 16 neither; 8 do.
    int32_t rows = 64;
    // Rows are halved until the request fits: 64000, then 32000, then 16000 are each more than
    // 10000, and 8000 fits, so rows comes back as 8.
    EXPECT_EQ(HostAllocateStripBuffer(1000, &rows, &id), noErr);
    EXPECT_EQ(rows, 8);
    HostFreeBuffer(id);
    rows = 4;
    // Even one row of 20000 is more than 10000, so the halving runs down to 0 rows and the call
    // fails with no buffer.
    EXPECT_EQ(HostAllocateStripBuffer(20000, &rows, &id), memFullErr);
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(id, nullptr);
    SetHostBufferLimit(-1);

    // With no buffer table, each wrapper behaves as if memory were exhausted: memFullErr, a null
    // id, zero space and no pointer.
    record.bufferProcs = nullptr;
    rows = 4;
    EXPECT_EQ(HostAllocateStripBuffer(10, &rows, &id), memFullErr);
    EXPECT_EQ(HostAllocateBuffer(10, &id), memFullErr);
    EXPECT_EQ(id, nullptr);
    EXPECT_EQ(HostBufferSpace(), 0);
    EXPECT_EQ(HostLockBuffer(id, false), nullptr);
}

TEST_F(HostUtilities, HandlesAndTheirText) {
    // The live-handle count is taken before allocating, so disposing the handle can be checked to
    // bring it back to the same value.
    const int32_t alive = HostHandlesAlive();
    Handle h = HostNewHandle(6);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetHandleSize(h), 6);
    // The six bytes contain a NUL after "path", and the text read from the handle stops there,
    // dropping the trailing "x".
    std::memcpy(HandleAddress(h), "path\0x", 6);
    std::string text;
    EXPECT_TRUE(HostHandleText(h, &text));
    EXPECT_EQ(text, "path");
    HostDisposeHandle(h);
    EXPECT_EQ(HostHandlesAlive(), alive);
    // Without a handle table, no handle can be made, and a null handle yields no text.
    record.handleProcs = nullptr;
    EXPECT_EQ(HostNewHandle(6), nullptr);
    EXPECT_FALSE(HostHandleText(nullptr, &text));
}

TEST_F(HostUtilities, ResourcesKeptWithTheDocument) {
    const OSType type = MakeFourCC("Vk2r");
    // The handle is sized to strlen, so it holds the bytes only, with no terminating NUL.
    auto handleOf = [](const char* bytes) {
        Handle h = HostNewHandle(int32_t(std::strlen(bytes)));
        std::memcpy(HandleAddress(h), bytes, std::strlen(bytes));
        return h;
    };
    for (const char* bytes : {"first", "second"}) {
        Handle h = handleOf(bytes);
        EXPECT_EQ(HostAddPIResource(type, h), noErr);
        // The handle is disposed right after it is added, but the reads below still expect its
        // bytes.
        HostDisposeHandle(h);
    }
    // A null handle is rejected, and the count below shows that nothing was added.
    EXPECT_EQ(HostAddPIResource(type, nullptr), nilHandleErr);
    EXPECT_EQ(HostCountPIResources(type), 2);
    // Indices start at 1, so index 2 is the second handle added.
    Handle second = HostGetPIResource(type, 2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(std::string(HandleAddress(second), size_t(GetHandleSize(second))), "second");
    HostDisposeHandle(second);
    // After index 1 is deleted, "second" moves down to index 1.
    HostDeletePIResource(type, 1);
    EXPECT_EQ(HostCountPIResources(type), 1);
    Handle first = HostGetPIResource(type, 1);
    EXPECT_EQ(std::string(HandleAddress(first), size_t(GetHandleSize(first))), "second");
    HostDisposeHandle(first);

    // A host that keeps no resources: none to count, get or delete, none added.
    record.resourceProcs = nullptr;
    EXPECT_EQ(HostCountPIResources(type), 0);
    EXPECT_EQ(HostGetPIResource(type, 1), nullptr);
    HostDeletePIResource(type, 1);
    Handle h = handleOf("x");
    EXPECT_EQ(HostAddPIResource(type, h), errPlugInHostInsufficient);
    HostDisposeHandle(h);
    // Putting the table back shows that the one resource stored earlier is still there.
    record.resourceProcs = HostServicesResourceProcs();
    EXPECT_EQ(HostCountPIResources(type), 1);
}

// A writer closed into the record's descriptor replaces the one there; a
// reader closed gives the descriptor it read back to the host.
TEST_F(HostUtilities, DescriptorsOpenedAndClosedThroughTheRecord) {
    // The record starts with a one-item descriptor that has the dialog set to display, so
    // replacing it and resetting recordInfo can both be seen.
    descriptors.descriptor = NewDescriptorHandle({DescriptorItem{}});
    descriptors.recordInfo = plugInDialogDisplay;
    // The key list ends with a 0.
    const DescriptorKeyID keys[] = {MakeFourCC("Vers"), 0};

    // An object closed from one writer, put into another.
    PIWriteDescriptor inner = HostOpenWriter();
    ASSERT_NE(inner, nullptr);
    descriptors.writeDescriptorProcs->putIntegerProc(inner, MakeFourCC("Top "), 7);
    PIDescriptorHandle object = nullptr;
    ASSERT_EQ(descriptors.writeDescriptorProcs->closeWriteDescriptorProc(inner, &object), noErr);
    PIWriteDescriptor writer = HostOpenWriter();
    descriptors.writeDescriptorProcs->putIntegerProc(writer, MakeFourCC("Vers"), 48);
    EXPECT_EQ(HostPutObj(writer, MakeFourCC("rect"), MakeFourCC("Rctn"), object), noErr);
    // A null object handle is rejected with paramErr.
    EXPECT_EQ(HostPutObj(writer, MakeFourCC("none"), MakeFourCC("Rctn"), nullptr), paramErr);
    HostDisposeHandle(object);
    const int32_t alive = HostHandlesAlive();
    // Closing the writer clears the caller's variable and replaces the record's descriptor. The
    // net handle count stays the same, and recordInfo drops to don't-display.
    EXPECT_EQ(HostCloseWriter(&writer), noErr);
    EXPECT_EQ(writer, nullptr);
    EXPECT_EQ(HostHandlesAlive(), alive);  // the old descriptor went, the new one came
    EXPECT_EQ(descriptors.recordInfo, plugInDialogDontDisplay);
    std::vector<DescriptorItem> items;
    ASSERT_TRUE(DescriptorItemsFromHandle(descriptors.descriptor, &items));
    // The two items are the "Vers" integer and the "rect" object, in the order they were put.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(FormatDescriptorItem(items[1]), "rect=obj:Rctn{Top =7}");

    // Closing this reader hands the descriptor back: the record's pointer is cleared and one
    // handle fewer is alive.
    PIReadDescriptor reader = HostOpenReader(descriptors.descriptor, keys);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(HostCloseReader(&reader), noErr);
    EXPECT_EQ(reader, nullptr);
    EXPECT_EQ(descriptors.descriptor, nullptr);
    EXPECT_EQ(HostHandlesAlive(), alive - 1);
    EXPECT_EQ(HostOpenReader(nullptr, keys), nullptr);
    // The reader variable is already null, so closing it again fails with paramErr.
    EXPECT_EQ(HostCloseReader(&reader), paramErr);

    // A host whose write procedures have no object procedure.
    WriteDescriptorProcs noObjects = *descriptors.writeDescriptorProcs;
    // With the count at 8, the object procedure falls outside the table, so HostPutObj reports
    // errPlugInHostInsufficient, while opening and closing still work.
    noObjects.numWriteDescriptorProcs = 8;
    descriptors.writeDescriptorProcs = &noObjects;
    writer = HostOpenWriter();
    EXPECT_EQ(HostPutObj(writer, MakeFourCC("rect"), MakeFourCC("Rctn"), object), errPlugInHostInsufficient);
    EXPECT_EQ(HostCloseWriter(&writer), noErr);

    // The play information.
    for (int16_t play : {plugInDialogDontDisplay, plugInDialogDisplay, plugInDialogSilent}) {
        descriptors.playInfo = play;
        EXPECT_EQ(HostPlayDialog(), play == plugInDialogDisplay) << play;
    }
    // Without descriptor parameters, there is no dialog to play and no writer can be opened.
    record.descriptorParameters = nullptr;
    EXPECT_FALSE(HostPlayDialog());
    EXPECT_EQ(HostOpenWriter(), nullptr);
}

// A basic suite that offers every suite and counts its releases.
int gReleases = 0;
// Its address is handed out as every suite's table; the shown code never reads its contents.
const int kTable = 0;
SPErr AcquireAny(const char*, int32_t, const void** suite) {
    *suite = &kTable;
    return kSPNoError;
}
SPErr CountRelease(const char*, int32_t) {
    // Counts each release so the test can check that a suite is released only once.
    gReleases++;
    return kSPNoError;
}

TEST_F(HostUtilities, EachAcquiredSuiteIsReleasedOnce) {
    SPBasicSuite basic{};
    basic.AcquireSuite = AcquireAny;
    basic.ReleaseSuite = CountRelease;
    sSPBasic = &basic;
    gReleases = 0;
    EXPECT_TRUE(sPSHandle.Acquire());
    EXPECT_TRUE(sPSUIHooks.Acquire());
    // A second acquire of a suite that is already held succeeds without acquiring it again, so
    // only two releases follow.
    EXPECT_TRUE(sPSUIHooks.Acquire());  // held already
    EXPECT_EQ(sPSHandle.version, 2);
    EXPECT_STREQ(sPSBuffer.name, "Photoshop Buffer Suite for Plug-ins");
    PIUSuitesRelease();
    // A second release finds nothing held and calls ReleaseSuite no more times.
    PIUSuitesRelease();
    EXPECT_EQ(gReleases, 2);
    EXPECT_EQ(sPSHandle.get(), nullptr);

    // The command-line host's basic suite offers none of them.
    sSPBasic = HostServicesBasicSuite();
    // Every holder fails to acquire here, so the release that follows adds no release.
    for (int i = 0; i < kSuiteCount; i++) EXPECT_FALSE(AcquireSuite(AllSuiteHolders()[i])) << i;
    PIUSuitesRelease();
    EXPECT_EQ(gReleases, 2);
}

TEST_F(HostUtilities, SystemStageAndSignature) {
    // Across codes 0 to 25, only 10 to 12 count as Windows and only 1 to 3 as macOS.
    for (int32_t system = 0; system <= 25; ++system) {
        EXPECT_EQ(IsWindows(system), system >= 10 && system <= 12) << system;
        EXPECT_EQ(IsMacOS(system), system >= 1 && system <= 3) << system;
    }
    EXPECT_EQ(MapSystem("Darwin"), 1);
    EXPECT_EQ(MapSystem("Windows_NT"), 10);
    EXPECT_EQ(MapSystem("Linux"), kSystemLinux);
    // An unknown name and a null name both map to 0.
    EXPECT_EQ(MapSystem("Plan 9"), 0);
    EXPECT_EQ(MapSystem(nullptr), 0);
    // This machine is a Linux one, running a released system.
    qev_OSInfo info{};
    // The word carries the system code, bytes[0] is at least 2, and bytes[3] holds the release
    // stage, whose 0x80 maps to 'f'.
    GetOSInfo(&info);
    EXPECT_EQ(int32_t(info.word), kSystemLinux);
    EXPECT_GE(info.bytes[0], 2);
    EXPECT_EQ(MapStage(info.bytes[3]), 'f');
    ClearOSInfo(&info);
    EXPECT_EQ(info.word, 0u);
    EXPECT_EQ(info.bytes[0], 0);
    const struct {
        uint8_t stage;
        char letter;
    } stages[] = {{0x20, 'd'}, {0x40, 'a'}, {0x60, 'b'}, {0x80, 'f'}, {0, '?'}, {0x81, '?'}};
    for (const auto& s : stages) EXPECT_EQ(MapStage(s.stage), s.letter) << int(s.stage);

    EXPECT_EQ(MapSignature(MakeFourCC("AffP")), kHostAffinity);
    // Both signatures map to the same host constant; the remaining signature shown falls to
    // kHostOther.
    EXPECT_EQ(MapSignature(MakeFourCC("PSP8")), kHostPaintShopPro);
    EXPECT_EQ(MapSignature(MakeFourCC("PSP9")), kHostPaintShopPro);
    EXPECT_EQ(MapSignature(MakeFourCC("8BIM")), kHostOther);
    EXPECT_TRUE(IsValidHost());
    // A valid host needs a nonzero signature and an advance-state procedure; the signature is
    // restored first so the second check fails on the procedure alone.
    record.hostSig = 0;
    EXPECT_FALSE(IsValidHost());
    record.hostSig = MakeFourCC("VkCL");
    record.advanceState = nullptr;
    EXPECT_FALSE(IsValidHost());
}

TEST(HostUtilityChecks, SmallChecks) {
    char bytes[6] = {1, 2, 3, 4, 5, 6};
    // Four bytes from the second one are zeroed; the call with -1 leaves the buffer unchanged, so
    // the ends stay 1 and 6.
    blankout2(bytes + 1, 4);
    blankout2(bytes, -1);
    EXPECT_EQ(std::string(bytes, 6), std::string("\1\0\0\0\0\6", 6));
    EXPECT_TRUE(really_nan(std::nanf("")));
    EXPECT_FALSE(really_nan(INFINITY));
    // Only a true infinity counts: a large finite value and a NaN are both false.
    EXPECT_TRUE(qev_isInfiniteD(-HUGE_VAL));
    EXPECT_FALSE(qev_isInfiniteD(1e308));
    EXPECT_FALSE(qev_isInfiniteD(std::nan("")));
    EXPECT_TRUE(IsRunningNatively());
}

}  // namespace
