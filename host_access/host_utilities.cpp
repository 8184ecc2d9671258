/*
 * Wraps the callback tables of the host's filter record, reached through the global gFilterRecord.
 * Each wrapper first runs the matching availability test. That test checks that the table exists,
 * that its version and count suffice, and that every procedure the wrappers call is present. When
 * the test fails, the wrapper returns a neutral value or an error instead of calling through a
 * null pointer. The descriptor wrappers keep the record's descriptor field in step: closing a
 * reader disposes of it, and closing a writer replaces it. The rest fills the host's error string,
 * reads the running system's name and release, and maps host signatures.
 */
#include "host_access/host_utilities.h"

#include <sys/utsname.h>
#if defined(__APPLE__)
#include <sys/sysctl.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/host/result_codes.h"
#include "records/data.h"
#include "records/plugin_globals.h"

namespace {

// One below the 255 characters a Str255 can count.
constexpr int32_t kMaxErrorText = 254;

// Every call reads the global afresh, so a null or replaced record is seen at once.
const FilterRecord* R() { return gFilterRecord; }

// The descriptor parameters when the host offers the descriptor procedures.
PIDescriptorParameters* Descriptors() {
    // Null unless both the read and write tables pass HostDescriptorAvailable, so callers may
    // dereference either table.
    return HostDescriptorAvailable() ? R()->descriptorParameters : nullptr;
}

}  // namespace

// ---- availability ----

bool HostAdvanceStateAvailable() { return R() && R()->advanceState; }
bool HostColorServicesAvailable() { return R() && R()->colorServices; }
bool HostDisplayPixelsAvailable() { return R() && R()->displayPixels; }

bool HostBufferProcsAvailable() {
    const BufferProcs* b = R() ? R()->bufferProcs : nullptr;
    // The procedure pointers are read only after the version and count checks have passed.
    return b && b->bufferProcsVersion >= kCurrentBufferProcsVersion && b->numBufferProcs >= kCurrentBufferProcsCount &&
           b->allocateProc && b->lockProc && b->unlockProc && b->freeProc && b->spaceProc;
}

bool HostResourceProcsAvailable() {
    const ResourceProcs* r = R() ? R()->resourceProcs : nullptr;
    return r && r->numResourceProcs >= 4 && r->countProc && r->getProc && r->deleteProc && r->addProc;
}

bool HostHandleProcsAvailable() {
    const HandleProcs* h = R() ? R()->handleProcs : nullptr;
    return h && h->handleProcsVersion >= kCurrentHandleProcsVersion && h->numHandleProcs >= 4 && h->newProc &&
           h->disposeProc && h->getSizeProc && h->setSizeProc;
}

bool HostPropertyAvailable() {
    const PropertyProcs* p = R() ? R()->propertyProcs : nullptr;
    return p && p->numPropertyProcs >= 2 && p->getPropertyProc && p->setPropertyProc;
}

bool HostChannelPortAvailable() {
    const ChannelPortProcs* c = R() ? R()->channelPortProcs : nullptr;
    return c && c->numChannelPortProcs >= 3 && c->readPixelsProc && c->writeBasePixelsProc &&
           c->readPortForWritePortProc;
}

bool HostDescriptorAvailable() {
    const PIDescriptorParameters* d = R() ? R()->descriptorParameters : nullptr;
    if (!d) return false;
    const ReadDescriptorProcs* r = d->readDescriptorProcs;
    const WriteDescriptorProcs* w = d->writeDescriptorProcs;
    return r && w && r->openReadDescriptorProc && r->closeReadDescriptorProc && r->getKeyProc &&
           w->openWriteDescriptorProc && w->closeWriteDescriptorProc;
}

// Gives the same answer as the plain test, and nothing is reported here.
bool WarnHostAdvanceStateAvailable() { return HostAdvanceStateAvailable(); }
bool WarnHostColorServicesAvailable() { return HostColorServicesAvailable(); }
bool WarnHostDisplayPixelsAvailable() { return HostDisplayPixelsAvailable(); }
bool WarnHostBufferProcsAvailable() { return HostBufferProcsAvailable(); }
bool WarnHostResourceProcsAvailable() { return HostResourceProcsAvailable(); }
bool WarnHostHandleProcsAvailable() { return HostHandleProcsAvailable(); }
bool WarnHostPropertyAvailable() { return HostPropertyAvailable(); }
bool WarnHostChannelPortAvailable() { return HostChannelPortAvailable(); }
bool WarnHostDescriptorAvailable() { return HostDescriptorAvailable(); }

bool GetAdvanceable() { return HostAdvanceStateAvailable(); }

// ---- buffers ----

int32_t HostBufferSpace() { return HostBufferProcsAvailable() ? R()->bufferProcs->spaceProc() : 0; }

OSErr HostAllocateBuffer(int32_t size, BufferID* id) {
    if (id) *id = nullptr;
    // *id is cleared before any check, so on every failure the caller holds null rather than a
    // stale id.
    if (!HostBufferProcsAvailable() || !id) return memFullErr;
    return R()->bufferProcs->allocateProc(size, id);
}

void HostFreeBuffer(BufferID id) {
    if (id && HostBufferProcsAvailable()) R()->bufferProcs->freeProc(id);
}

Ptr HostLockBuffer(BufferID id, Boolean moveHigh) {
    return id && HostBufferProcsAvailable() ? R()->bufferProcs->lockProc(id, moveHigh) : nullptr;
}

void HostUnlockBuffer(BufferID id) {
    if (id && HostBufferProcsAvailable()) R()->bufferProcs->unlockProc(id);
}

OSErr HostAllocateStripBuffer(int32_t rowBytes, int32_t* rows, BufferID* id) {
    if (id) *id = nullptr;
    if (!HostBufferProcsAvailable() || !rows || !id || rowBytes <= 0) {
        if (rows) *rows = 0;
        return memFullErr;
    }
    // Halves the row count each round: 100 rows of 1000 bytes tries 100, 50, 25, 12, 6, 3 and then
    // 1. A starting count of 0 or less makes no attempt.
    for (int32_t n = *rows; n >= 1; n /= 2) {
        // A size beyond 32 bits is skipped without asking the host, and the next, halved count is
        // tried.
        if (int64_t(n) * rowBytes > INT32_MAX) continue;
        if (HostAllocateBuffer(n * rowBytes, id) == noErr && *id) {
            *rows = n;
            return noErr;
        }
        *id = nullptr;
    }
    *rows = 0;
    return memFullErr;
}

// ---- handles ----

Handle HostNewHandle(int32_t size) { return HostHandleProcsAvailable() ? R()->handleProcs->newProc(size) : nullptr; }

void HostDisposeHandle(Handle h) {
    if (h && HostHandleProcsAvailable()) R()->handleProcs->disposeProc(h);
}

bool HostHandleText(Handle h, std::string* text) {
    const HandleProcs* procs = R() ? R()->handleProcs : nullptr;
    // Locking needs handle procedures beyond the four the availability test checks, hence the
    // count of 6 and the two pointer checks.
    if (!h || !text || !HostHandleProcsAvailable() || procs->numHandleProcs < 6 || !procs->lockProc ||
        !procs->unlockProc)
        return false;
    const int32_t size = procs->getSizeProc(h);
    const char* bytes = procs->lockProc(h, false);
    if (!bytes) return false;
    // strnlen bounds the read by the handle's size, so text without a zero byte stops at the end
    // of the handle. A negative size reads nothing.
    text->assign(bytes, strnlen(bytes, size_t(std::max(size, 0))));
    procs->unlockProc(h);
    return true;
}

// ---- resources ----

int16_t HostCountPIResources(OSType type) {
    return HostResourceProcsAvailable() ? R()->resourceProcs->countProc(type) : int16_t(0);
}

Handle HostGetPIResource(OSType type, int16_t index) {
    return HostResourceProcsAvailable() ? R()->resourceProcs->getProc(type, index) : nullptr;
}

void HostDeletePIResource(OSType type, int16_t index) {
    if (HostResourceProcsAvailable()) R()->resourceProcs->deleteProc(type, index);
}

OSErr HostAddPIResource(OSType type, Handle data) {
    if (!HostResourceProcsAvailable()) return errPlugInHostInsufficient;
    // An insufficient host is reported before null data is checked. Null data gives nilHandleErr.
    return data ? R()->resourceProcs->addProc(type, data) : OSErr(nilHandleErr);
}

// ---- the scripting descriptor ----

PIReadDescriptor HostOpenReader(PIDescriptorHandle descriptor, DescriptorKeyIDArray keys) {
    PIDescriptorParameters* d = Descriptors();
    return d && descriptor ? d->readDescriptorProcs->openReadDescriptorProc(descriptor, keys) : nullptr;
}

OSErr HostCloseReader(PIReadDescriptor* reader) {
    PIDescriptorParameters* d = Descriptors();
    if (!d || !reader || !*reader) return paramErr;
    // The reader is closed first because it reads from the handle disposed of next. The close's
    // result is returned even though disposal follows.
    const OSErr err = d->readDescriptorProcs->closeReadDescriptorProc(*reader);
    *reader = nullptr;
    // Disposes of the record's own descriptor field, not the handle the caller passed to
    // HostOpenReader.
    HostDisposeDescriptor(&d->descriptor);
    return err;
}

PIWriteDescriptor HostOpenWriter() {
    PIDescriptorParameters* d = Descriptors();
    return d ? d->writeDescriptorProcs->openWriteDescriptorProc() : nullptr;
}

OSErr HostCloseWriter(PIWriteDescriptor* writer) {
    PIDescriptorParameters* d = Descriptors();
    if (!d || !writer || !*writer) return paramErr;
    // The old descriptor is disposed of before the close produces the new one, which then takes
    // its place in the record.
    HostDisposeDescriptor(&d->descriptor);
    PIDescriptorHandle written = nullptr;
    const OSErr err = d->writeDescriptorProcs->closeWriteDescriptorProc(*writer, &written);
    *writer = nullptr;
    d->descriptor = written;
    d->recordInfo = plugInDialogDontDisplay;
    return err;
}

OSErr HostPutObj(PIWriteDescriptor writer, DescriptorKeyID key, DescriptorClassID classID, PIDescriptorHandle object) {
    PIDescriptorParameters* d = Descriptors();
    const WriteDescriptorProcs* w = d ? d->writeDescriptorProcs : nullptr;
    // putObjectProc requires at least nine write procedures. The host check comes before the
    // argument check.
    if (!w || w->numWriteDescriptorProcs < 9 || !w->putObjectProc) return errPlugInHostInsufficient;
    if (!writer || !object) return paramErr;
    return w->putObjectProc(writer, key, classID, object);
}

void HostDisposeDescriptor(PIDescriptorHandle* descriptor) {
    if (!descriptor) return;
    // The caller's handle is set to null even when the host has no handle procedures to dispose of
    // it.
    HostDisposeHandle(*descriptor);
    *descriptor = nullptr;
}

bool HostPlayDialog() {
    const PIDescriptorParameters* d = R() ? R()->descriptorParameters : nullptr;
    return d && d->playInfo == plugInDialogDisplay;
}

// ---- the host's error string ----

OSErr HostReportError(Str255* errorString, const char* message) {
    // A null errorString skips the copy, but errReportString is still returned. A null message
    // stores length 0.
    if (errorString) {
        size_t n = message ? std::strlen(message) : 0;
        if (n > size_t(kMaxErrorText)) n = kMaxErrorText;
        (*errorString)[0] = uint8_t(n);
        if (n) std::memcpy(*errorString + 1, message, n);
    }
    return errReportString;
}

std::string ReportedErrorText() {
    // Empty unless the last result is errReportString and the record holds an error string.
    if (!gResult || *gResult != errReportString || !gFilterRecord || !gFilterRecord->errorString) return std::string();
    const Str255& said = *gFilterRecord->errorString;
    return std::string(reinterpret_cast<const char*>(said + 1), said[0]);
}

// ---- the host's system and signature ----

bool IsWindows(int32_t system) { return system >= 10 && system <= 12; }
bool IsMacOS(int32_t system) { return system >= 1 && system <= 3; }

void ClearOSInfo(qev_OSInfo* info) {
    if (info) std::memset(info, 0, sizeof *info);
}

void GetOSInfo(qev_OSInfo* info) {
    // Cleared first, so a null info or a failed uname leaves zeros.
    ClearOSInfo(info);
    utsname name{};
    if (!info || uname(&name) != 0) return;
    info->word = uint32_t(MapSystem(name.sysname));
    // The release's leading numbers: "6.8.0-45-generic" is 6, 8, 0, a
    // released stage, pre-release 0.
    int numbers[3] = {0, 0, 0};
    // sscanf stops at the first number it cannot read, and the numbers it misses stay 0: "6.8"
    // gives 6, 8 and 0.
    std::sscanf(name.release, "%d.%d.%d", &numbers[0], &numbers[1], &numbers[2]);
    // Each number is clamped to a byte, so a release number of 300 is stored as 255.
    for (int i = 0; i < 3; ++i) info->bytes[i] = uint8_t(std::clamp(numbers[i], 0, 255));
    // Always the release stage, which MapStage reads as 'f'. The pre-release byte stays 0 from the
    // clearing.
    info->bytes[3] = 0x80;
}

int32_t MapSystem(const char* name) {
    if (!name) return 0;
    if (std::strcmp(name, "Darwin") == 0) return 1;
    // A prefix match, so "Windows_NT" and any other name starting with "Windows" give 10.
    if (std::strncmp(name, "Windows", 7) == 0) return 10;
    if (std::strcmp(name, "Linux") == 0) return kSystemLinux;
    return 0;
}

char MapStage(uint8_t stage) {
    switch (stage) {
        case 0x20: return 'd';
        case 0x40: return 'a';
        case 0x60: return 'b';
        case 0x80: return 'f';
        default: return '?';
    }
}

HostKind MapSignature(OSType signature) {
    if (signature == MakeFourCC("AffP")) return kHostAffinity;
    if (signature == MakeFourCC("PSP8") || signature == MakeFourCC("PSP9")) return kHostPaintShopPro;
    return kHostOther;
}

// Requires both a nonzero signature and the advance-state procedure.
bool IsValidHost() { return R() && R()->hostSig != 0 && HostAdvanceStateAvailable(); }

// ---- small checks ----

void blankout2(void* p, int64_t n) {
    // Nothing happens for a null pointer or a size of 0 or less.
    if (p && n > 0) std::memset(p, 0, size_t(n));
}

bool really_nan(float x) { return std::isnan(x); }
bool qev_isInfiniteD(double x) { return std::isinf(x); }

bool IsRunningNatively() {
#if defined(__APPLE__)
    int native = 1;
    size_t size = sizeof native;
    // A failing query counts as running natively.
    if (sysctlbyname("sysctl.proc_native", &native, &size, nullptr, 0) != 0) return true;
    return native != 0;
#else
    // No layer here translates one processor's code for another.
    return true;
#endif
}
