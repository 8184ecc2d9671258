// The host-utility layer: availability tests of the host's callbacks, the
// wrappers of its buffer, handle, resource and descriptor procedures, the
// host's error string, its system and signature codes and small numeric
// checks. Callers test availability before they use a callback table; a
// wrapper of a table the host does not offer answers as the table's absence
// says (no space, no buffer, no handle, no resources,
// errPlugInHostInsufficient).
#pragma once

#include <cstdint>
#include <string>

#include "platform/host/filter_record.h"

struct qev_OSInfo;

// ---- availability ----
// A procedure: present. A table: present, of at least the version the layer
// needs, with the procedures it calls (buffers 5, resources 4, handles 4,
// properties 2, channel ports 3, descriptors the read and write tables).
bool HostAdvanceStateAvailable();
bool HostColorServicesAvailable();
bool HostDisplayPixelsAvailable();
bool HostBufferProcsAvailable();
bool HostResourceProcsAvailable();
bool HostHandleProcsAvailable();
bool HostPropertyAvailable();
bool HostChannelPortAvailable();
bool HostDescriptorAvailable();
// The same tests, asked where a missing table would be reported; the answer only.
bool WarnHostAdvanceStateAvailable();
bool WarnHostColorServicesAvailable();
bool WarnHostDisplayPixelsAvailable();
bool WarnHostBufferProcsAvailable();
bool WarnHostResourceProcsAvailable();
bool WarnHostHandleProcsAvailable();
bool WarnHostPropertyAvailable();
bool WarnHostChannelPortAvailable();
bool WarnHostDescriptorAvailable();
// The host's advance-state procedure is there: it can hand pixels over
// during the start selector.
bool GetAdvanceable();

// ---- buffers ----
// Bytes the host can still give; 0 without buffer procedures.
int32_t HostBufferSpace();
// memFullErr (and a null id) without buffer procedures.
OSErr HostAllocateBuffer(int32_t size, BufferID* id);
void HostFreeBuffer(BufferID id);
Ptr HostLockBuffer(BufferID id, Boolean moveHigh);
void HostUnlockBuffer(BufferID id);
// A strip of rows of rowBytes each: tries *rows, then halves until the host
// grants one (down to one row); *rows receives the rows granted. memFullErr
// when nothing is granted or the host has no buffer procedures.
OSErr HostAllocateStripBuffer(int32_t rowBytes, int32_t* rows, BufferID* id);

// ---- handles ----
// A new handle of size bytes from the host; null without handle procedures.
Handle HostNewHandle(int32_t size);
void HostDisposeHandle(Handle h);
// The text a host handle holds, up to its first zero byte, read through the
// host's handle procedures; false when there are none to read it with.
bool HostHandleText(Handle h, std::string* text);

// ---- resources kept with the document ----
// Without resource procedures: 0 resources, a null handle, nothing deleted
// and errPlugInHostInsufficient for an addition. Indices count from 1.
int16_t HostCountPIResources(OSType type);
// A handle holding a copy of the resource, the caller's to dispose.
Handle HostGetPIResource(OSType type, int16_t index);
void HostDeletePIResource(OSType type, int16_t index);
OSErr HostAddPIResource(OSType type, Handle data);

// ---- the scripting descriptor ----
// A reader on the record's descriptor for the keys (zero-terminated); null
// when the host has no descriptor procedures or no descriptor to read.
PIReadDescriptor HostOpenReader(PIDescriptorHandle descriptor, DescriptorKeyIDArray keys);
// Closes *reader and disposes of the record's descriptor, which it has
// read: the handle through the host's handle procedures, and the record's
// field and *reader cleared. Returns the first error met while reading.
OSErr HostCloseReader(PIReadDescriptor* reader);
// A writer for a new descriptor; null without descriptor procedures.
PIWriteDescriptor HostOpenWriter();
// Closes *writer into a new descriptor that replaces the record's (the old
// handle disposed of) and clears *writer and the record's information.
OSErr HostCloseWriter(PIWriteDescriptor* writer);
// Puts a descriptor object of the class under key; errPlugInHostInsufficient
// when the host's write procedures have no object procedure.
OSErr HostPutObj(PIWriteDescriptor writer, DescriptorKeyID key, DescriptorClassID classID, PIDescriptorHandle object);
// Disposes a scripting descriptor's handle (through the host's handle
// procedures) and clears the caller's handle.
void HostDisposeDescriptor(PIDescriptorHandle* descriptor);
// True when the host's play information asks for the dialog.
bool HostPlayDialog();

// ---- the host's error string ----
// Copies message (at most 254 characters) into the host's error string and
// returns errReportString, by which the host shows it.
OSErr HostReportError(Str255* errorString, const char* message);
// The message the plug-in left in the host's error string, when the host
// result says one was left (errReportString); else empty.
std::string ReportedErrorText();

// ---- the host's system and signature ----
// System codes: 1 to 3 macOS, 10 to 12 Windows, 20 Linux, 0 unknown.
constexpr int32_t kSystemLinux = 20;
bool IsWindows(int32_t system);
bool IsMacOS(int32_t system);
// The system the plug-in runs on: its code in the word, and its release as
// major, minor and bug-fix numbers, a stage and a pre-release number in the
// bytes. ClearOSInfo zeroes it.
void ClearOSInfo(qev_OSInfo* info);
void GetOSInfo(qev_OSInfo* info);
// The system's code from its name as the system gives it ("Darwin", "Linux",
// "Windows_NT"...); 0 when unknown.
int32_t MapSystem(const char* name);
// The stage byte of a release as its letter: 0x20 development 'd', 0x40
// alpha 'a', 0x60 beta 'b', 0x80 release 'f'; '?' for any other.
char MapStage(uint8_t stage);
// Hosts that need the plug-in's special care, by their signature.
enum HostKind : int32_t {
    kHostOther = 0,
    kHostAffinity = 1,      // 'AffP': shows no proxies, zooms wrongly, blends by the selection itself
    kHostPaintShopPro = 2,  // 'PSP8', 'PSP9': no scripting descriptors
};
HostKind MapSignature(OSType signature);
// A host the plug-in can work with: a filter record that says who the host
// is (a signature other than 0) and that offers the advance-state procedure.
bool IsValidHost();

// ---- small checks ----
void blankout2(void* p, int64_t n);
bool really_nan(float x);
// True when |x| is infinite.
bool qev_isInfiniteD(double x);
// False only when the system says the process runs translated for another
// processor; true when it cannot say.
bool IsRunningNatively();
