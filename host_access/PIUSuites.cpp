/*
 * Keeps one global holder per host suite, each with a suite name, a version and a table pointer
 * that stays null until AcquireSuite fetches it through sSPBasic. Acquisition is lazy and repeated
 * calls reuse the held table. ReleaseSuite hands the table back and nulls the pointer, so a holder
 * can be acquired again later. AllSuiteHolders lists the holders in a fixed array that
 * PIUSuitesRelease walks, and each holder's destructor also releases it.
 */
#include "host_access/PIUSuites.h"

#include <cstring>

#include "records/data.h"
#include "records/plugin_globals.h"

// The name strings go to the host exactly as written, with the version beside them; every holder
// starts with a null table.
AutoSuite<PSActionDescriptorProcs> sPSActionDescriptor("df135115-c769-11d0-8079-00c04fd7ec47", 3);
AutoSuite<PSActionControlProcs> sPSActionControl("bc1e4d70-f953-11d0-8d9f-00c04fd5f7ee", 3);
AutoSuite<PSBasicActionControlProcs> sPSBasicActionControl("3eb7c480-8797-11d1-8da7-00c04fd5f7ee", 2);
AutoSuite<PSActionReferenceProcs> sPSActionReference("df135117-c769-11d0-8079-00c04fd7ec47", 3);
AutoSuite<PSActionListProcs> sPSActionList("df135116-c769-11d0-8079-00c04fd7ec47", 2);
AutoSuite<PSDescriptorRegistryProcs> sPSRegistry("61e608b0-40fd-11d1-8da3-00c04fd5f7ee", 1);
AutoSuite<PSUIHooksSuite1> sPSUIHooks("Photoshop UIHooks Suite for Plug-ins", 1);
AutoSuite<PSHandleSuite2> sPSHandle("Photoshop Handle Suite for Plug-ins", 2);
AutoSuite<ASZStringSuite> sASZString("AS ZString Suite", 1);
AutoSuite<SPAccessSuite> sSPAccess("SP Access Suite", 3);
AutoSuite<PSGetFileListSuite4> sPSFileList("Photoshop GetFileList Suite for Plug-ins", 4);
AutoSuite<PSBufferSuite1> sPSBuffer("Photoshop Buffer Suite for Plug-ins", 1);
AutoSuite<PSChannelPortsSuite1> sPSChannelProcs("Photoshop ChannelPorts Suite for Plug-ins", 3);
AutoSuite<SPRuntimeSuite> sSPRuntime("SP Runtime Suite", 5);
AutoSuite<PropertyProcs> sPSProperty("Photoshop Property Suite for Plug-ins", 1);
AutoSuite<PSAliasSuite> sPSAlias("Photoshop Alias Utility Suite", 1);
AutoSuite<ResourceProcs> sPSResource("Photoshop Resource Suite for Plug-ins", 3);
AutoSuite<JSScriptingSuite2> sScripting("JavaScript Scripting Suite", 2);

void ReleaseSuite(AutoSuiteBase* holder) {
    if (!holder || !holder->suite) return;
    // Without a basic suite the host is not told, but the pointer is still cleared below.
    if (sSPBasic && sSPBasic->ReleaseSuite) sSPBasic->ReleaseSuite(holder->name, holder->version);
    holder->suite = nullptr;
}

bool AcquireSuite(AutoSuiteBase* holder) {
    if (!holder) return false;
    // A table already held is returned as is, so the host is asked only once per acquisition.
    if (holder->suite) return true;
    if (!sSPBasic || !sSPBasic->AcquireSuite) return false;
    const void* table = nullptr;
    // On a host error or a null table the holder stays empty and false comes back; a later call
    // asks again.
    if (sSPBasic->AcquireSuite(holder->name, holder->version, &table) != kSPNoError || !table) return false;
    holder->suite = table;
    return true;
}

AutoSuiteBase* const* AllSuiteHolders() {
    // Built once, on the first call, with kSuiteCount entries; a holder left out of this list is
    // never reached by PIUSuitesRelease.
    static AutoSuiteBase* const holders[kSuiteCount] = {
        &sPSActionDescriptor, &sPSActionControl, &sPSBasicActionControl, &sPSActionReference, &sPSActionList,
        &sPSRegistry,         &sPSUIHooks,       &sPSHandle,             &sASZString,         &sSPAccess,
        &sPSFileList,         &sPSBuffer,        &sPSChannelProcs,       &sSPRuntime,         &sPSProperty,
        &sPSAlias,            &sPSResource,      &sScripting,
    };
    return holders;
}

void PIUSuitesRelease() {
    AutoSuiteBase* const* all = AllSuiteHolders();
    for (int i = 0; i < kSuiteCount; i++) ReleaseSuite(all[i]);
}
