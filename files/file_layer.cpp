/*
 * Implements the plug-in's file layer on plain POSIX calls: folder and path helpers,
 * whole-or-nothing writes handed to the file-set writer, moving files out of the older preferences
 * folder without replacing anything, picture sizes read from headers, and file URLs resolved to
 * paths. Every URL function first goes through FileZerp_PathOfFileURL and then reuses the path
 * functions, so a refused URL never reaches the file system. Writes pass through
 * FileZerp_WriteFileAtPath, which starts a one-file set, lets the writer fill it and finishes it.
 * PictureSize matches the first 64 bytes against known signatures and hands formats whose size
 * lies further in to their own readers.
 */
#include "files/file_layer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <vector>

#include "common/byte_io.h"
#include "files/file_set.h"
#include "host_access/work_stop.h"
#include "platform/appkit/folder_paths.h"
#include "records/data.h"
#include "records/parameters.h"
#include "records/plugin_globals.h"

namespace {

constexpr char kSupportFolderName[] = "com.tarnwhistle.Vornesk 2";

// Reads up to n bytes, fewer only at the end; -1 on a failure.
int64_t ReadUpTo(int fd, char* buffer, int64_t n) {
    // Loops because read may return fewer bytes than asked; an interrupted read is retried, and a
    // read of 0 ends the loop early, so a count below n means the file ended.
    int64_t got = 0;
    while (got < n) {
        const ssize_t r = read(fd, buffer + got, size_t(n - got));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) break;
        got += r;
    }
    return got;
}

// ---- Picture headers -------------------------------------------------------
// Each reader takes the file's first bytes (and the file, for the formats
// whose size lies further in) and answers the size, or false.

constexpr size_t kHeadBytes = 64;

// Unsigned byte-order readers: the bytes 0x01 0x02 give 258 through Big16 and 513 through
// Little16.
uint32_t Big16(const unsigned char* p) { return uint32_t(p[0]) << 8 | p[1]; }
uint32_t Big32(const unsigned char* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint32_t Little16(const unsigned char* p) { return uint32_t(p[1]) << 8 | p[0]; }
uint32_t Little32(const unsigned char* p) { return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]; }

// n bytes at offset, all of them or false.
bool ReadAt(int fd, int64_t offset, unsigned char* buffer, size_t n) {
    // pread leaves the descriptor's offset alone, so the readers can jump around the file; a read
    // of 0 (the end) is a failure here because the caller needs every byte.
    size_t got = 0;
    while (got < n) {
        const ssize_t r = pread(fd, buffer + got, n - got, off_t(offset + int64_t(got)));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        got += size_t(r);
    }
    return true;
}

// Up to n bytes from the start, fewer at the file's end; how many.
size_t ReadHead(int fd, unsigned char* buffer, size_t n) {
    // Unlike ReadAt, a short file is no failure: the count tells the caller how many bytes of the
    // buffer are valid.
    size_t got = 0;
    while (got < n) {
        const ssize_t r = pread(fd, buffer + got, n - got, off_t(got));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += size_t(r);
    }
    return got;
}

// A JPEG's frame header: the markers are walked by their lengths up to the
// first start of frame (any of the SOFn but the DHT, JPG and DAC codes).
bool JPEGSize(int fd, uint32_t* w, uint32_t* h) {
    // Starts just after the two-byte start-of-image marker; each step reads the two marker bytes
    // at `at`, and the walk gives up after 100000 markers.
    int64_t at = 2;
    unsigned char m[9];
    for (int markers = 0; markers < 100000; ++markers) {
        if (!ReadAt(fd, at, m, 2)) return false;
        if (m[0] != 0xFF) return false;
        if (m[1] == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        const int code = m[1];
        if (code == 0xD8 || code == 0x01 || (code >= 0xD0 && code <= 0xD7)) {  // no length
            at += 2;
            continue;
        }
        if (code == 0xD9 || code == 0xDA) return false;  // end, or scan data before any frame
        if (!ReadAt(fd, at + 2, m + 2, 2)) return false;
        // The length counts its own two bytes but not the marker's, hence the advance of 2 +
        // length below; a length under 2 could not even hold itself.
        const uint32_t length = Big16(m + 2);
        if (length < 2) return false;
        if (code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC) {
            // After the length come the precision byte, then height and width as big-endian 16-bit
            // values, at m[5..6] and m[7..8].
            if (length < 7 || !ReadAt(fd, at + 4, m + 4, 5)) return false;
            *h = Big16(m + 5);
            *w = Big16(m + 7);
            return true;
        }
        at += 2 + int64_t(length);
    }
    return false;
}

// A TIFF's first directory: ImageWidth (256) and ImageLength (257), as
// SHORT or LONG.
bool TIFFSize(int fd, const unsigned char* head, uint32_t* w, uint32_t* h) {
    // The byte-order mark decides every read: "MM" is big-endian, anything else little-endian
    // (PictureSize has already checked for II or MM).
    const bool big = head[0] == 'M';
    const auto u16 = [big](const unsigned char* p) { return big ? Big16(p) : Little16(p); };
    const auto u32 = [big](const unsigned char* p) { return big ? Big32(p) : Little32(p); };
    // The first directory's offset is at byte 4; an offset under 8 would overlap the header
    // itself.
    const int64_t directory = u32(head + 4);
    unsigned char count[2];
    if (directory < 8 || !ReadAt(fd, directory, count, 2)) return false;
    bool haveW = false, haveH = false;
    for (uint32_t i = 0, n = u16(count); i < n && !(haveW && haveH); ++i) {
        unsigned char e[12];
        // Each entry is 12 bytes after the 2-byte count: tag, type, count, then the value field at
        // byte 8.
        if (!ReadAt(fd, directory + 2 + 12 * int64_t(i), e, 12)) return false;
        const uint32_t tag = u16(e), type = u16(e + 2);
        if (tag != 256 && tag != 257) continue;
        // SHORT (3) keeps its value in the field's first two bytes, LONG (4) in all four; any
        // other type gives 0 and leaves the dimension unfound, so a later entry with the same tag
        // can still supply it.
        const uint32_t value = type == 3 ? u16(e + 8) : type == 4 ? u32(e + 8) : 0;
        (tag == 256 ? *w : *h) = value;
        (tag == 256 ? haveW : haveH) = type == 3 || type == 4;
    }
    return haveW && haveH;
}

// The portable maps: the magic, then width and height as decimal words,
// comments (from '#' to the line's end) allowed between them; PAM gives
// WIDTH and HEIGHT lines.
bool PortableMapSize(int fd, uint32_t* w, uint32_t* h) {
    unsigned char text[1024];
    // Only the first 1024 bytes are searched, so sizes that comments push further in are not
    // found.
    const size_t n = ReadHead(fd, text, sizeof text);
    std::string header(reinterpret_cast<char*>(text), n);
    // For PAM the value is parsed just past "\nWIDTH " or "\nHEIGHT "; strlen(key) + 2 skips the
    // newline, the key and the space.
    if (header.compare(0, 2, "P7") == 0) {
        const auto field = [&](const char* key, uint32_t* v) {
            const size_t at = header.find(std::string("\n") + key + " ");
            return at != std::string::npos && std::sscanf(header.c_str() + at + std::strlen(key) + 2, "%u", v) == 1;
        };
        return field("WIDTH", w) && field("HEIGHT", h);
    }
    // The other maps give width then height after the two-byte magic, each preceded by whitespace
    // and any number of comment lines.
    size_t at = 2;
    uint32_t values[2];
    for (uint32_t& v : values) {
        for (;;) {
            while (at < n && std::strchr(" \t\r\n", header[at])) ++at;
            if (at < n && header[at] == '#') {
                while (at < n && header[at] != '\n') ++at;
                continue;
            }
            break;
        }
        if (at >= n || header[at] < '0' || header[at] > '9') return false;
        // Digits accumulate in 64 bits and stop once past 32 bits: for 4294967296 the last digit
        // pushes the value over 0xFFFFFFFF and the map is refused.
        uint64_t value = 0;
        while (at < n && header[at] >= '0' && header[at] <= '9' && value <= 0xFFFFFFFFu) value = value * 10 + uint64_t(header[at++] - '0');
        if (value > 0xFFFFFFFFu) return false;
        v = uint32_t(value);
    }
    *w = values[0];
    *h = values[1];
    return true;
}

// Each format is recognised by its signature, and a head too short for a format's fields counts as
// no match.
bool PictureSize(int fd, uint32_t* w, uint32_t* h) {
    unsigned char head[kHeadBytes] = {};
    const size_t n = ReadHead(fd, head, kHeadBytes);
    const auto is = [&](const char* magic, size_t length) { return n >= length && std::memcmp(head, magic, length) == 0; };
    // A PNG's first chunk must be IHDR, whose width and height follow at bytes 16 and 20,
    // big-endian.
    if (is("\x89PNG\r\n\x1a\n", 8) && n >= 24 && std::memcmp(head + 12, "IHDR", 4) == 0) {
        *w = Big32(head + 16);
        *h = Big32(head + 20);
        return true;
    }
    if (is("\xff\xd8", 2)) return JPEGSize(fd, w, h);
    // GIF gives its logical screen size little-endian at bytes 6 and 8.
    if ((is("GIF87a", 6) || is("GIF89a", 6)) && n >= 10) {
        *w = Little16(head + 6);
        *h = Little16(head + 8);
        return true;
    }
    // Byte 14 is the size of the bitmap's info header; any size but 12 is read with 32-bit width
    // and height at bytes 18 and 22.
    if (is("BM", 2) && n >= 26) {
        if (Little32(head + 14) == 12) {  // the old core header: 16-bit sizes
            *w = Little16(head + 18);
            *h = Little16(head + 20);
        } else {
            *w = Little32(head + 18);
            const int32_t height = int32_t(Little32(head + 22));  // negative: rows top down
            *h = height < 0 ? uint32_t(0) - uint32_t(height) : uint32_t(height);
        }
        return true;
    }
    // The Photoshop header gives height before width, big-endian at bytes 14 and 18.
    if (is("8BPS", 4) && n >= 22) {
        *h = Big32(head + 14);
        *w = Big32(head + 18);
        return true;
    }
    if ((is("II*\0", 4) || is("MM\0*", 4)) && n >= 8) return TIFFSize(fd, head, w, h);
    // The portable maps start with P and a type character; head[1] != 0 is needed because strchr
    // also matches the terminating zero.
    if (n >= 2 && head[0] == 'P' && std::strchr("1234567Ff", head[1]) && head[1] != 0) return PortableMapSize(fd, w, h);
    return false;
}

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// characters above U+10FFFF).
bool IsUTF8(const std::string& text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned b = p[i];
        size_t len = 1;
        // lo and hi bound only the second byte: E0 needs A0..BF (no overlong form), ED 80..9F (no
        // surrogate), F0 90..BF (no overlong form), F4 80..8F (nothing above U+10FFFF); every
        // later byte is any continuation byte 80..BF.
        unsigned lo = 0x80, hi = 0xBF;
        if (b < 0x80) {
            ++i;
            continue;
        }
        // The lead bytes C0 and C1 (always overlong) and F5 and above fall to the final else and
        // are refused.
        if (b >= 0xC2 && b <= 0xDF) len = 2;
        else if (b >= 0xE0 && b <= 0xEF) len = 3, lo = b == 0xE0 ? 0xA0 : 0x80, hi = b == 0xED ? 0x9F : 0xBF;
        else if (b >= 0xF0 && b <= 0xF4) len = 4, lo = b == 0xF0 ? 0x90 : 0x80, hi = b == 0xF4 ? 0x8F : 0xBF;
        else return false;
        // n - i < len catches a sequence cut off by the end of the text.
        if (n - i < len || p[i + 1] < lo || p[i + 1] > hi) return false;
        for (size_t k = 2; k < len; ++k)
            if (p[i + k] < 0x80 || p[i + k] > 0xBF) return false;
        i += len;
    }
    return true;
}

// A hex digit's value in either case; -1 for any other character.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string MemoryDotFileName(int64_t n) { return "Vornesk 2 A memory dot " + std::to_string(n) + ".q2q"; }

// Copies from to a new file beside to and links it in under to's name,
// which fails when to exists; 0 or the system error number.
int CopyWithoutReplacing(const std::string& from, const std::string& to) {
    // The new file is made in the destination's folder so that the final link stays on one file
    // system; link refuses a name that exists, which is what keeps `to` from being replaced.
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno;
    std::string temporary = FileZerp_getParentPathOf(to) + "/.migrating.XXXXXX";
    const int out = mkostemp(temporary.data(), O_CLOEXEC);
    if (out < 0) {
        const int e = errno;
        close(in);
        return e;
    }
    struct stat st;
    // Only the permission bits are copied; a failing fstat leaves mkostemp's own mode.
    if (fstat(in, &st) == 0) fchmod(out, st.st_mode & 07777);
    int error = 0;
    char buffer[65536];
    for (;;) {
        const int64_t got = ReadUpTo(in, buffer, sizeof buffer);
        if (got < 0) {
            // ReadUpTo answers only -1, so a read failure is reported as EIO.
            error = EIO;
            break;
        }
        if (got == 0) break;
        if ((error = WriteBytes(out, buffer, got)) != 0) break;
    }
    close(in);
    // The data is synced before the link, so the name never appears on a file whose contents are
    // not yet on disk.
    if (!error && fsync(out) != 0) error = errno;
    if (close(out) != 0 && !error) error = errno;
    if (!error && link(temporary.c_str(), to.c_str()) != 0) error = errno;
    // The temporary name is removed in every case; after a successful link the file lives on under
    // `to`.
    unlink(temporary.c_str());
    return error;
}

}  // namespace

std::string ApplicationSupportFolder() {
    // An empty VORNESK_SUPPORT_DIR counts as unset; a set one is made with its missing parents,
    // and a failure to make it is left to the later opens.
    const char* over = std::getenv("VORNESK_SUPPORT_DIR");
    if (!over || !*over) return ApplicationSupportPath(kSupportFolderName);
    FileZerp_createDirectoryAtPath(over);
    return over;
}

std::string PreferencesFolder() { return PreferencesPath(); }

std::string FileZerp_GetApplicationSupportFilePathForName(const char* name) {
    // A null name gives the folder path with a trailing slash.
    return ApplicationSupportFolder() + "/" + (name ? name : "");
}

std::string FileZerp_GetUndoFilePathForName(const char* name) {
    return FileZerp_GetApplicationSupportFilePathForName(name);
}

std::string FileZerp_GetPrefsFilePathForName(const char* name) {
    // Without a preferences folder there is no older file to look for.
    const std::string folder = PreferencesFolder();
    return folder.empty() ? std::string() : folder + "/" + (name ? name : "");
}

std::string FileZerp_Get2019MemoryDotsFilePathForIndex(int64_t n) {
    return FileZerp_GetApplicationSupportFilePathForName(MemoryDotFileName(n).c_str());
}

std::string FileZerp_GetLegacyMemoryDotsFilePathForIndex(int64_t n) {
    return FileZerp_GetPrefsFilePathForName(MemoryDotFileName(n).c_str());
}

bool FileZerp_ifNoFileExistsAtNewPath_thenTryMovingItFromOldPath(const std::string& newPath,
                                                                 const std::string& oldPath) {
    if (FileZerp_fileExistsAtPath(newPath)) return true;
    if (!FileZerp_fileExistsAtPath(oldPath)) return false;
    // A second name first, so a file that appeared at newPath is never
    // replaced; across file systems (or where there are no second names) a
    // copy is linked in the same way.
    int error = link(oldPath.c_str(), newPath.c_str()) == 0 ? 0 : errno;
    // Only these errors, which say a second name cannot be made here, fall back to the copy; any
    // other (EEXIST for a file that appeared at newPath among them) answers false and leaves the
    // file at oldPath.
    if (error == EXDEV || error == EPERM || error == EMLINK || error == ENOTSUP) error = CopyWithoutReplacing(oldPath, newPath);
    if (error) return false;
    // The old name goes only once the file is reachable at newPath; a failing unlink is ignored
    // and leaves the file under both names.
    unlink(oldPath.c_str());
    return true;
}

int FileZerp_WriteFileAtPath(const std::string& path, const char* what, const std::function<int(int fd)>& writer,
                             const std::function<std::string()>& whyWriterFailed, ExportFailure* failure) {
    // A file written while the work is being stopped (the memory-dot map
    // kept at the end of a stopped run) is placed without waiting for its
    // sync, which may take seconds on a disk busy with other programs.
    FileSet set;
    // FinishFileSet, which places the new file, runs only when writing the one member succeeded.
    StartFileSet(&set, path);
    set.hurry = WorkStopAsked;
    int result = WriteFileSetMember(&set, path, what, writer, whyWriterFailed);
    if (result == 0) result = FinishFileSet(&set);
    // With failure given, the details go there and nothing is printed; without it, only a set that
    // was not cancelled prints its line.
    if (result != 0 && failure) *failure = {set.failedFile, set.reason, set.writeFailed, set.systemError};
    // A caller that is not told of a failure has it said here.
    else if (result != 0 && !set.cancelled)
        std::fprintf(stderr, "Vornesk 2: could not write %s to %s: %s\n", what ? what : "the file",
                     set.failedFile.c_str(), set.reason.c_str());
    return result;
}

bool FileZerp_createDirectoryAtPath(const std::string& path) {
    if (path.empty()) return false;
    // Each prefix that ends before a slash, then the whole path, is made in turn with errors
    // ignored: for /a/b, mkdir /a then /a/b. Starting at 1 skips the empty prefix of an absolute
    // path, and the answer comes from the final check.
    for (size_t i = 1; i <= path.size(); i++)
        if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
    return FileZerp_pathisDirectory(path);
}

bool FileZerp_fileExistsAtPath(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0;
}

// Trailing slashes are dropped first, keeping a lone "/": /a/b/ gives /a, a bare name gives ".",
// and both /x and / give "/".
std::string FileZerp_getParentPathOf(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    const size_t slash = p.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : p.substr(0, slash);
}

bool FileZerp_file_hasExtension(const std::string& path, const std::string& extension) {
    // A dot before the last slash belongs to a folder, so dir.d/file has no extension and matches
    // only an empty one; the comparison starts just past the last dot, so Globe.PSD matches psd.
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return extension.empty();
    return strcasecmp(path.c_str() + dot + 1, extension.c_str()) == 0;
}

bool FileZerp_pathisDirectory(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string FileZerp_PathUpToFinalDirectory(const std::string& path) {
    return FileZerp_pathisDirectory(path) ? path : FileZerp_getParentPathOf(path);
}

std::pair<double, double> FileZerp_GrabImageFilesDimensions(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {0, 0};
    uint32_t w = 0, h = 0;
    // The descriptor is closed before the result is looked at, so it is released on both paths.
    const bool known = PictureSize(fd, &w, &h);
    close(fd);
    if (!known) return {0, 0};
    return {double(w), double(h)};
}

bool FileZerp_readStringFromPath(const std::string& path, std::string* text) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string all;
    char buffer[65536];
    // got keeps the last ReadUpTo answer: 0 at the end of the file, -1 after a failure, which
    // discards everything read.
    int64_t got = 0;
    while ((got = ReadUpTo(fd, buffer, sizeof buffer)) > 0) all.append(buffer, size_t(got));
    close(fd);
    if (got < 0) return false;
    if (text) *text = std::move(all);
    return true;
}

int FileZerp_writeStringToPath(const std::string& text, const std::string& path) {
    return FileZerp_WriteFileAtPath(path, "the text", [&](int fd) { return WriteBytes(fd, text.data(), int64_t(text.size())); });
}

std::string FileZerp_attemptAThingWithDirectory(const std::string& folder, const std::string& stem,
                                               const std::string& extension) {
    // Every dot is removed from the extension, not only a leading one: ".obj" and "obj" both give
    // stem.obj.
    std::string path = folder + "/" + stem;
    std::string bare;
    for (char c : extension)
        if (c != '.') bare += c;
    if (!bare.empty()) path += "." + bare;
    return FileZerp_fileExistsAtPath(path) ? path : std::string();
}

void FileZerp_prepareReportAboutUnfoundFile(const char* name, Data* data) {
    // gParams and data are each checked, and each flag is set only where its holder exists.
    if (gParams) gParams->missingFileReport = 1;
    if (!data) return;
    data->missingFileReport = 1;
    std::snprintf(data->presetName, sizeof data->presetName, "%s", name ? name : "");
}

bool FileZerp_PathOfFileURL(const std::string& url, std::string* path) {
    constexpr char kScheme[] = "file://";
    constexpr size_t kSchemeBytes = sizeof kScheme - 1;
    // The scheme is matched without regard to case.
    if (url.size() < kSchemeBytes || strncasecmp(url.c_str(), kScheme, kSchemeBytes) != 0) return false;
    std::string rest = url.substr(kSchemeBytes);
    // Everything from the first ? or # is dropped before decoding, so an encoded %3F stays part of
    // the path.
    rest = rest.substr(0, rest.find_first_of("?#"));
    const size_t slash = rest.find('/');
    if (slash == std::string::npos) return false;
    const std::string host = rest.substr(0, slash);
    if (!host.empty() && strcasecmp(host.c_str(), "localhost") != 0) return false;
    std::string decoded;
    // Decoding starts at the path's first slash; each %XX needs two hex digits after the percent
    // sign, and %00 is refused because a path cannot hold a NUL.
    for (size_t i = slash; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            decoded += rest[i];
            continue;
        }
        const int high = i + 2 < rest.size() ? HexValue(rest[i + 1]) : -1;
        const int low = high >= 0 ? HexValue(rest[i + 2]) : -1;
        if (low < 0 || (high == 0 && low == 0)) return false;
        decoded += char(high * 16 + low);
        i += 2;
    }
    // Standardised: the components, "." left out and ".." taking one back.
    std::vector<std::string> parts;
    for (size_t at = 0; at <= decoded.size();) {
        size_t end = decoded.find('/', at);
        if (end == std::string::npos) end = decoded.size();
        const std::string part = decoded.substr(at, end - at);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    std::string standard;
    for (const std::string& part : parts) standard += "/" + part;
    // A path with no components left is the root.
    if (path) *path = standard.empty() ? "/" : standard;
    return true;
}

bool FileZerp_fileExistsAtCFURLRef(const std::string& url) {
    std::string path;
    return FileZerp_PathOfFileURL(url, &path) && FileZerp_fileExistsAtPath(path);
}

bool FileZerp_URLisDirectory(const std::string& url) {
    std::string path;
    return FileZerp_PathOfFileURL(url, &path) && FileZerp_pathisDirectory(path);
}

std::string FileZerp_PathUpToFinalDirectoryOfURL(const std::string& url) {
    std::string path;
    return FileZerp_PathOfFileURL(url, &path) ? FileZerp_PathUpToFinalDirectory(path) : std::string();
}

bool FileZerp_readStringFromThisURL(const std::string& url, std::string* text) {
    std::string path, read;
    // Text that is not well-formed UTF-8 is refused even when the file could be read.
    if (!FileZerp_PathOfFileURL(url, &path) || !FileZerp_readStringFromPath(path, &read) || !IsUTF8(read)) return false;
    if (text) *text = std::move(read);
    return true;
}

int FileZerp_writeString_ToThisURL(const std::string& text, const std::string& url) {
    std::string path;
    // A refused URL never reaches the writer, so no line on the standard error reports it.
    if (!FileZerp_PathOfFileURL(url, &path)) return kFileFailed;
    return FileZerp_writeStringToPath(text, path);
}
