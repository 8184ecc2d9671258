// The file layer: where the plug-in keeps its files, moving them from the
// older folder, opening, writing whole or not at all, and small path
// utilities. Every file the plug-in keeps or exports is written through
// FileZerp_WriteFileAtPath.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

struct Data;

#include "files/file_open.h"

// Opening and writing errors (16-bit): 0, -43 the file to read does not
// exist, -1 any other failure.
inline constexpr int16_t kFileMissing = -43;
inline constexpr int16_t kFileFailed = -1;

// The application-support folder "com.tarnwhistle.Vornesk 2": the
// VORNESK_SUPPORT_DIR environment variable when set, else the user's
// application-support folder's (ApplicationSupportPath: $XDG_DATA_HOME, else
// ~/.local/share). Made when missing (a failure is left to the later open).
std::string ApplicationSupportFolder();
// The older folder the plug-in kept its files in: the user's preferences
// folder (PreferencesPath: $XDG_CONFIG_HOME, else ~/.config), made when
// missing; empty when there is none, and then so is every path in it.
std::string PreferencesFolder();
std::string FileZerp_GetApplicationSupportFilePathForName(const char* name);
std::string FileZerp_GetUndoFilePathForName(const char* name);
std::string FileZerp_GetPrefsFilePathForName(const char* name);
// Memory dot n: "Vornesk 2 A memory dot n.q2q" in either folder.
std::string FileZerp_Get2019MemoryDotsFilePathForIndex(int64_t n);
std::string FileZerp_GetLegacyMemoryDotsFilePathForIndex(int64_t n);

// True when newPath exists; else moves the file at oldPath there and answers
// whether it did. Never replaces a file (one that appears at newPath
// meanwhile stays), and works across file systems (copied whole, then the
// old one removed).
bool FileZerp_ifNoFileExistsAtNewPath_thenTryMovingItFromOldPath(const std::string& newPath,
                                                                 const std::string& oldPath);

// Why a file was not written: the file as named, the system's words (or
// the writer's), whether the file system refused it and its error number
// (EACCES for a write-protected file).
struct ExportFailure {
    std::string file;
    std::string reason;
    bool writeFailed = false;
    int systemError = 0;
};

// Writes path whole or not at all, as a set of one file (files/file_set.h):
// the writer fills a new file in the same folder through the descriptor it
// is handed, and closes that descriptor (as the plain writers do) or leaves
// it open; the new file replaces path only when the writer answered 0 and
// the flush, the close and the rename succeeded. Else it is removed, path
// keeps what it held, a line on the standard error names what could not be
// written where, and the answer is the writer's nonzero code, or -1 for a
// failure of the layer itself. A writer that makes what it writes (a render)
// can say why it failed through `whyWriterFailed`: its answer, when not
// empty, is the line's reason.
// With `failure` given, what failed is said there instead. While the work is
// being stopped the file is placed without waiting for the disk's sync.
int FileZerp_WriteFileAtPath(const std::string& path, const char* what, const std::function<int(int fd)>& writer,
                             const std::function<std::string()>& whyWriterFailed = nullptr,
                             ExportFailure* failure = nullptr);

// Makes the folder and every missing folder above it; true when the path is
// a folder afterwards (one that was there already counts).
bool FileZerp_createDirectoryAtPath(const std::string& path);
// Whether anything (a file or a folder) is at the path.
bool FileZerp_fileExistsAtPath(const std::string& path);
// The folder that holds the path, trailing slashes aside: "." for a bare
// name, "/" for a name at the root.
std::string FileZerp_getParentPathOf(const std::string& path);
// Case-insensitive comparison of the path's extension with extension.
bool FileZerp_file_hasExtension(const std::string& path, const std::string& extension);
bool FileZerp_pathisDirectory(const std::string& path);

// The path when it is a folder, else its parent.
std::string FileZerp_PathUpToFinalDirectory(const std::string& path);
// The pixels wide and high of the first picture the file holds, read from
// its header alone: PNG, JPEG, GIF, BMP, PSD and PSB, TIFF (its first
// directory) and the portable maps (PBM, PGM, PPM, PAM, PFM). (0, 0) for a
// file that cannot be read or holds no picture of these kinds.
std::pair<double, double> FileZerp_GrabImageFilesDimensions(const std::string& path);
// The file's text, or false when it cannot be read.
bool FileZerp_readStringFromPath(const std::string& path, std::string* text);
// Writes the text whole or not at all; 0 or the failure.
int FileZerp_writeStringToPath(const std::string& text, const std::string& path);
// ---- the same for a file URL ("file://", an empty host or "localhost",
// then the absolute path percent-encoded; a query or fragment is no part of
// the path). Any other URL (another scheme or host, a relative path, a bad
// or NUL escape) is refused: false, or an empty path. ----
// The path a file URL names, percent-decoded and standardised ("." and ".."
// components and repeated or trailing slashes resolved); false when the
// URL is refused.
bool FileZerp_PathOfFileURL(const std::string& url, std::string* path);
bool FileZerp_fileExistsAtCFURLRef(const std::string& url);
bool FileZerp_URLisDirectory(const std::string& url);
// The URL's path when it is a folder, else its parent; empty when refused.
std::string FileZerp_PathUpToFinalDirectoryOfURL(const std::string& url);
// The file's text, when it can be read and is well-formed UTF-8; else false.
bool FileZerp_readStringFromThisURL(const std::string& url, std::string* text);
// Writes the text whole or not at all (FileZerp_writeStringToPath): 0, or
// the failure (kFileFailed for a refused URL).
int FileZerp_writeString_ToThisURL(const std::string& text, const std::string& url);

// folder + "/" + stem + "." + the extension without its dots (nothing added
// for an empty one), when such a file exists; else empty.
std::string FileZerp_attemptAThingWithDirectory(const std::string& folder, const std::string& stem,
                                               const std::string& extension);
// Keeps a file that could not be found for a later report: the missing-file
// flags of the settings and of data go to 1 and the name (at most 259
// bytes) into data's preset-name buffer.
void FileZerp_prepareReportAboutUnfoundFile(const char* name, Data* data);
