// A filter record over the command-line host's own services (buffers,
// handles, resources, colour services, descriptors and its basic suite),
// set as the plug-in's globals for the length of a test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/host/buffers.h"
#include "platform/host/descriptors.h"
#include "platform/host/handles.h"
#include "platform/host/host_services.h"
#include "platform/host/resources.h"
#include "records/data.h"
#include "records/parameters.h"
#include "records/plugin_globals.h"

// Returns 0, giving the record a callable advanceState for the capability checks.
inline OSErr FixtureAdvanceState() { return 0; }

// Every test gets its own record and companions. SetUp points the plug-in's globals into this
// object, and TearDown clears them.
struct HostFixture : ::testing::Test {
    FilterRecord record{};
    BigDocumentStruct big{};
    PIDescriptorParameters descriptors{};
    Str255 errorString{};
    int16_t result = 0;
    std::unique_ptr<Parameters> params = std::make_unique<Parameters>();
    std::unique_ptr<Data> data = std::make_unique<Data>();

    void SetUp() override {
        // Parameters and Data are zeroed in place, so each test starts from all-zero records.
        std::memset(static_cast<void*>(params.get()), 0, sizeof(Parameters));
        std::memset(static_cast<void*>(data.get()), 0, sizeof(Data));
        record.hostSig = MakeFourCC("VkCL");
        record.advanceState = FixtureAdvanceState;
        record.colorServices = HostServicesColorServices();
        record.bufferProcs = HostServicesBufferProcs();
        record.handleProcs = HostServicesHandleProcs();
        record.resourceProcs = HostServicesResourceProcs();
        record.sSPBasic = HostServicesBasicSuite();
        record.descriptorParameters = &descriptors;
        record.errorString = &errorString;
        record.bigDocumentData = &big;
        descriptors.descriptorParametersVersion = 1;
        descriptors.readDescriptorProcs = HostServicesReadDescriptorProcs();
        descriptors.writeDescriptorProcs = HostServicesWriteDescriptorProcs();
        big.bigDocumentVersion = 1;
        big.PluginUsing32BitCoordinates = 1;
        // Host resources are cleared on both setup and teardown, so nothing left by an earlier
        // test is seen.
        ClearHostResources();
        gFilterRecord = &record;
        gResult = &result;
        gParams = params.get();
        gData = data.get();
        // The global basic suite is copied from the record, so it is set after record.sSPBasic.
        sSPBasic = record.sSPBasic;
    }
    void TearDown() override {
        // Frees any descriptor a test stored in the zero-initialised descriptor parameters.
        DisposeHandle(descriptors.descriptor);
        ClearHostResources();
        // The globals are reset so that later tests do not reach this fixture once it is
        // destroyed.
        gFilterRecord = nullptr;
        gResult = nullptr;
        gParams = nullptr;
        gData = nullptr;
        sSPBasic = nullptr;
    }
    // The document: a filter rectangle of w x h at (top, left).
    void SetDocument(int32_t w, int32_t h, int16_t mode, int32_t depth, int16_t planes) {
        // The same w x h rectangle goes into both the 32-bit and the 16-bit record, so either
        // coordinate form reads the same document.
        big.filterRect32 = VRect{0, 0, h, w};
        record.filterRect = Rect{0, 0, int16_t(h), int16_t(w)};
        record.imageMode = mode;
        record.depth = depth;
        record.planes = planes;
    }
};
