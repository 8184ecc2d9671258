/*
 * Reads and writes settings files through the file layer. Every read goes through
 * FileZerp_ReadSettingsFileInto, which builds the result in a local copy and stores it in the
 * target only when the reader accepts the file. The path read posts the file's name as the new
 * preset name, while the quiet and memory-dot reads post nothing. A memory-dot read first moves a
 * legacy file to the new path, so later reads and writes use one place.
 */
#include "shell/settings_files.h"

#include <cstdio>
#include <string>

#include "platform/appkit/notifications.h"
#include "records/data.h"
#include "records/parameters.h"
#include "records/plugin_globals.h"
#include "shell/defaults.h"
#include "shell/settings_file.h"

int16_t FileZerp_WriteSettingsFile_path(const std::string& path, int32_t previewType, ExportFailure* failure) {
    const int error = FileZerp_WriteFileAtPath(
        path, "the settings", [previewType](int fd) { return int(ParametersOut(gData, fd, 1, nullptr, previewType)); },
        nullptr, failure);
    // Nonzero errors outside the int16 range collapse to kFileFailed. For example, 70000 becomes
    // kFileFailed, while -43 passes through as is.
    return error == 0 ? 0 : int16_t(error >= -32768 && error <= 32767 ? error : kFileFailed);
}

int16_t FileZerp_ReadSettingsFile_path(const std::string& path) {
    const int16_t error = FileZerp_ReadSettingsFileQuietly(path);
    if (error == 0) {
        // The posted name is whatever follows the last slash, so "/a/b/x.set" posts "x.set". A
        // path with no slash is posted whole.
        const size_t slash = path.find_last_of('/');
        NSNotificationCenter_postNotificationName(
            kNewPresetNameNotification, {{kPresetNameKey, slash == std::string::npos ? path : path.substr(slash + 1)}});
    }
    return error;
}

int16_t FileZerp_ReadSettingsFileQuietly(const std::string& path) { return FileZerp_ReadSettingsFileInto(path, gParams); }

int16_t FileZerp_ReadSettingsFileInto(const std::string& path, Parameters* into, std::string* why) {
    if (!into) return kFileFailed;
    int16_t error = 0;
    const int fd = FileZerp_OpenAFilePath(path, 0, 0, &error);
    // An open failure returns the open's own error, or kFileFailed when it reported none.
    if (fd < 0) return error ? error : kFileFailed;
    // What the file lacks starts at its default; a refused file changes nothing.
    Parameters read = *into;
    GrabDefaultSettings(&read);
    uint8_t hasPreview = 0;
    // The reader fills `read` from fd. On refusal the reason goes to `why`, or else to standard
    // error, and `*into` keeps its old values.
    if (ReadSettingsFileInto(gData, fd, &read, 0, &hasPreview) != kSettingsFileOK) {
        if (why) *why = LastSettingsFileError();
        else std::fprintf(stderr, "Vornesk 2: %s: %s\n", path.c_str(), LastSettingsFileError());
        return kFileFailed;
    }
    *into = read;
    return 0;
}

int16_t FileZerp_saveToMemoryDot(int64_t n, Data*) {
    // Memory dots are written with preview type 1.
    return FileZerp_WriteSettingsFile_path(FileZerp_Get2019MemoryDotsFilePathForIndex(n), 1);
}

int16_t FileZerp_loadFromMemoryDot(int64_t n, Data*) { return FileZerp_readMemoryDotInto(n, gParams); }

int16_t FileZerp_readMemoryDotInto(int64_t n, Parameters* into, std::string* why) {
    const std::string newPath = FileZerp_Get2019MemoryDotsFilePathForIndex(n);
    // The move comes before the read, so a dot that exists only in the legacy folder is read from
    // its new place.
    FileZerp_ifNoFileExistsAtNewPath_thenTryMovingItFromOldPath(newPath, FileZerp_GetLegacyMemoryDotsFilePathForIndex(n));
    return FileZerp_ReadSettingsFileInto(newPath, into, why);
}
