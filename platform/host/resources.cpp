/*
 * Keeps plug-in resources as copies of their bytes in one process-wide vector, in the order they
 * were added, and gives the host a procedure table over that vector. Find numbers resources from 1
 * within their type, so deleting one renumbers the later ones of the same type. ClearHostResources
 * empties the store and releases its capacity.
 */
#include "platform/host/resources.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/host/handles.h"
#include "platform/host/result_codes.h"

namespace {

struct Resource {
    OSType type;
    std::string bytes;
};

std::vector<Resource>& Kept() {
    static std::vector<Resource> kept;
    return kept;
}

// The place in Kept of resource `index` (from 1) of the type; -1 when none.
int64_t Find(OSType type, int16_t index) {
    // An index of 0 or below never equals the pre-incremented count, so it finds nothing.
    int16_t n = 0;
    const std::vector<Resource>& kept = Kept();
    for (size_t i = 0; i < kept.size(); ++i)
        if (kept[i].type == type && ++n == index) return int64_t(i);
    return -1;
}

int16_t CountProc(OSType type) {
    int16_t n = 0;
    for (const Resource& r : Kept())
        if (r.type == type && n < INT16_MAX) ++n;
    return n;
}

// A copy, the caller's to dispose.
Handle GetProc(OSType type, int16_t index) {
    const int64_t at = Find(type, index);
    if (at < 0) return nullptr;
    const std::string& bytes = Kept()[size_t(at)].bytes;
    Handle h = NewHandle(int32_t(bytes.size()));
    // For an empty resource the copy is skipped and only the size-0 handle is returned.
    if (h && !bytes.empty()) std::memcpy(HandleAddress(h), bytes.data(), bytes.size());
    return h;
}

void DeleteProc(OSType type, int16_t index) {
    const int64_t at = Find(type, index);
    if (at >= 0) Kept().erase(Kept().begin() + at);
}

// The handle's bytes are copied; the handle stays the caller's.
OSErr AddProc(OSType type, Handle data) {
    const char* bytes = HandleAddress(data);
    if (!data || !bytes) return nilHandleErr;
    // Refusing past INT16_MAX keeps every resource of a type reachable by an int16_t index.
    if (CountProc(type) == INT16_MAX) return memFullErr;
    try {
        Kept().push_back(Resource{type, std::string(bytes, size_t(GetHandleSize(data)))});
    } catch (const std::bad_alloc&) {
        return memFullErr;
    }
    return noErr;
}

ResourceProcs gProcs = {3, 4, CountProc, GetProc, DeleteProc, AddProc};

}  // namespace

ResourceProcs* HostServicesResourceProcs() { return &gProcs; }

void ClearHostResources() {
    Kept().clear();
    Kept().shrink_to_fit();
}

int32_t HostResourcesKept() { return int32_t(Kept().size()); }
