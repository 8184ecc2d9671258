/*
 * Gives the picture readers their shared steps: opening a file while refusing folders, finding its
 * size, and copying a failed check's reason into a caller's char buffer. It also holds the
 * process-wide stop test that long reads and writes poll.
 */
#include "cli/picture_file_support.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

FilePtr OpenFile(const std::string& path, const char* mode, std::string* error) {
    FILE* f = std::fopen(path.c_str(), mode);
    // Failing or not, the fstat test below runs only on an opened file.
    if (!f) *error = std::strerror(errno);
    // A folder opens for reading on some systems, and then reads as nothing.
    struct stat st {};
    if (f && fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(f);
        *error = "it is a folder, not a picture";
        return FilePtr(nullptr);
    }
    return FilePtr(f);
}

uint64_t FileSize(FILE* f) {
    struct stat st {};
    // A failed fstat or a size that is not positive both give 0.
    return fstat(fileno(f), &st) == 0 && st.st_size > 0 ? uint64_t(st.st_size) : 0;
}

[[gnu::noinline]] bool HeaderWithinLimits(const PictureReadLimits& limits, uint32_t width, uint32_t height,
                                          int channels, int depth, char* message, size_t size) {
    std::string why;
    if (PictureWithinLimits(limits, width, height, channels, depth, &why)) return true;
    // snprintf cuts the reason to fit `size` and ends it with a nul.
    std::snprintf(message, size, "%s", why.c_str());
    return false;
}

[[gnu::noinline]] bool ShapeAcceptedForReader(const PictureReadLimits& limits, uint32_t width, uint32_t height,
                                              int channels, int depth, char* message, size_t size) {
    std::string why;
    if (PictureShapeAccepted(limits, width, height, channels, depth, &why)) return true;
    std::snprintf(message, size, "%s", why.c_str());
    return false;
}

[[gnu::noinline]] bool AllocateForReader(HostDocument* doc, uint32_t width, uint32_t height, int channels,
                                         int depth, char* message, size_t size) {
    std::string why;
    // The bounds are checked before the casts. One or two channels give grey and three or four
    // give colour, with two and four carrying alpha; for example, 4 gives 3 colour planes plus
    // alpha.
    if (width <= INT32_MAX && height <= INT32_MAX &&
        AllocateDocument(doc, int32_t(width), int32_t(height), channels >= 3 ? 3 : 1, channels == 2 || channels == 4,
                         depth, &why, false))
        return true;
    // `why` stays empty when the size test failed before AllocateDocument ran.
    std::snprintf(message, size, "%s", why.empty() ? "picture too large" : why.c_str());
    return false;
}

namespace {
// Atomic, so the test can be set on one thread and read on the reading threads. Null means never
// stopped.
std::atomic<bool (*)()> gPictureStop{nullptr};
}  // namespace

void SetPictureStop(bool (*stop)()) { gPictureStop.store(stop); }

bool PictureStopped() {
    // Loaded once, so the null test and the call use the same pointer.
    bool (*stop)() = gPictureStop.load();
    return stop && stop();
}
