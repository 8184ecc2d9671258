/*
 * Writes pyramids out as PSD or JPEG files so they can be looked at: the slapdash dumps go to the
 * desktop, and the PSDHelp ones go to the home folder. A name given as a C string is turned from
 * Mac OS Roman into UTF-8. A single-level dump first copies that level into a fresh 8-bit colour
 * pyramid and saves the copy, and an all-levels dump repeats this for every level from 0 up to
 * topLevel. The PSD writing itself is left to the export entry's writers.
 */
#include "files/debug_dumps.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "common/byte_io.h"
#include "files/export_entry.h"
#include "files/file_layer.h"
#include "files/file_names.h"
#include "files/psd_export.h"
#include "platform/appkit/image_data.h"
#include "platform/workspace.h"
#include "pyramid/level_copy.h"
#include "pyramid/pixels.h"
#include "pyramid/pyramid.h"
#include "records/parameters.h"

namespace {

// A Mac OS Roman name as UTF-8; "slapdash" for none.
std::string NameOf(const char* cname) { return cname ? MacRomanNameAsUTF8(cname) : "slapdash"; }

// The name without the extension of its last component (if any).
std::string WithoutExtension(const std::string& name) {
    // Only a dot inside the last path component counts. For example, "dump.psd" becomes "dump",
    // but "run.2/dump" has its dot before the slash and is kept whole. A bare ".hidden", whose dot
    // is at index 0, is also kept.
    const size_t slash = name.rfind('/');
    const size_t dot = name.rfind('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash) && dot > 0;
    return hasExtension ? name.substr(0, dot) : name;
}

}  // namespace

int FileZerp_slapdashSavePyr_nameComponent(const PyramidDescriptor* pyr, const std::string& name) {
    return FileZerp_writePyr_toDesktopUsingName(pyr, WithoutExtension(name));
}

int FileZerp_slapdashSavePyrOneLevel_cname_level(const PyramidDescriptor* pyr, const char* cname, int64_t level) {
    // Past this guard the level is clamped. With topLevel 3, a level of 7 becomes 3 and -2 becomes
    // 0; a negative topLevel clamps every level to 0.
    if (!pyr || !pyr->tiles) return kPSDExportEmpty;
    // The top level is the last one there is (level count - 1).
    level = std::clamp<int64_t>(level, 0, std::max<int64_t>(pyr->topLevel, 0));
    PyramidDescriptor copy{};
    InitPyramidProcs_from_another_pyr(&copy, pyr);
    InitPyramidSincLocal(&copy);
    // Only an answer of 1 means success. Any other answer may leave part of the copy allocated, so
    // its data is freed before returning.
    if (TryToAllocatePyramid_2006(&copy, pyr->width[level], pyr->height[level], kPyrColour8, 0, 0) != 1) {
        DisposePyramidData(&copy);
        return -1;
    }
    CopyLevelToLevelSlowly(pyr, &copy, level, 0);
    char suffix[32];
    // The suffix is a space and two digits after the name, so level 3 of "tiles" is saved as
    // "tiles 03".
    std::snprintf(suffix, sizeof suffix, " %02lld", (long long)level);
    const int result = FileZerp_slapdashSavePyr_nameComponent(&copy, NameOf(cname) + suffix);
    DisposePyramidData(&copy);
    return result;
}

int FileZerp_slapdashSavePyr_cname_allLevels(const PyramidDescriptor* pyr, const char* cname, bool allLevels) {
    if (!allLevels) return FileZerp_slapdashSavePyr_nameComponent(pyr, NameOf(cname));
    if (!pyr || !pyr->tiles) return kPSDExportEmpty;
    int result = 0;
    // Every level is tried even after one fails, and the first nonzero result is the one returned.
    for (int64_t level = 0; level <= pyr->topLevel; ++level) {
        const int r = FileZerp_slapdashSavePyrOneLevel_cname_level(pyr, cname, level);
        if (r != 0 && result == 0) result = r;
    }
    return result;
}

int slapdashSavePyrCocoa(const PyramidDescriptor* pyr, const char* cname) {
    return FileZerp_slapdashSavePyr_cname_allLevels(pyr, cname, false);
}

int slapdashSavePyrCocoaAllLevels(const PyramidDescriptor* pyr, const char* cname) {
    return FileZerp_slapdashSavePyr_cname_allLevels(pyr, cname, true);
}

std::string PSDHelp_homePath() { return HomeFolder(); }

std::string PSDHelp_homePathForFilename(const std::string& name) { return PSDHelp_homePath() + "/" + name; }

int PSDHelp_writePyrToPSDtoHomeDir_name(const PyramidDescriptor* pyr, const std::string& name) {
    return FileZerp_writePyr_withTags_toPath(pyr, -1, PSDHelp_homePathForFilename(WithoutExtension(name) + ".psd"));
}

int PSDHelp_stashFloatNormalized_name(const PyramidDescriptor* pyr, const std::string& name,
                                      const FloatPyrNormaliser& normalise) {
    // A missing normaliser is treated the same as one that returns no pyramid: both give -1.
    PyramidDescriptor* colour = normalise ? normalise(pyr) : nullptr;
    if (!colour) return -1;
    const int result = PSDHelp_writePyrToPSDtoHomeDir_name(colour, name);
    // The normalised pyramid belongs to this function, so it is freed whether or not the write
    // succeeded.
    DisposeDynamicPyramid(&colour);
    return result;
}

int PSDHelp_stashFloatNormalizedCname_cname(const PyramidDescriptor* pyr, const char* cname,
                                            const FloatPyrNormaliser& normalise) {
    return PSDHelp_stashFloatNormalized_name(pyr, NameOf(cname), normalise);
}

int stashFloatNormalizedCName(const PyramidDescriptor* pyr, const char* cname, const FloatPyrNormaliser& normalise) {
    return PSDHelp_stashFloatNormalizedCname_cname(pyr, cname, normalise);
}

int FileZerp_saveImage_asJpegWithName(const QImage& image, const std::string& path) {
    // Quality 1.0 is passed to the encoder, and an empty string is the only failure this code
    // checks for.
    const std::string jpeg = NSBitmapImageRep_JPEGRepresentation(image, 1.0);
    if (jpeg.empty()) {
        std::fprintf(stderr, "vornesk: %s was not written: the picture could not be encoded as JPEG\n", path.c_str());
        return -1;
    }
    return FileZerp_WriteFileAtPath(path, "the JPEG picture",
                                    [&](int fd) { return WriteBytes(fd, jpeg.data(), int64_t(jpeg.size())); });
}
