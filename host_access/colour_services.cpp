/*
 * Wraps the host's colour services: conversions between colour spaces and the colour picker both
 * go through one request record, which is zeroed and given defaults before each call. Ask loads
 * the caller's four components into the request, calls the host and copies the answer back only on
 * success, so a failure leaves the caller's colour unchanged. Two tables indexed by image mode
 * give each mode's planes and colour space.
 */
#include "host_access/colour_services.h"

#include <algorithm>
#include <cstring>

#include "host_access/host_utilities.h"
#include "platform/host/result_codes.h"
#include "records/plugin_globals.h"

namespace {

constexpr int16_t kModeCount = 18;

// Planes and colour space of imageModeBitmap .. imageModeGrey32.
constexpr int16_t kPlanesOfMode[kModeCount] = {1, 1, 1, 3, 4, 3, 3, -1, 1, 3, 1, 3, 3, 4, -1, 1, 3, 1};
// Its -1 entries sit at the same modes, 7 and 14, as the -1 entries of the planes table.
constexpr int16_t kSpaceOfMode[kModeCount] = {
    colorSpaceGrey, colorSpaceGrey, colorSpaceRGB, colorSpaceRGB,  colorSpaceCMYK, colorSpaceHSL,
    colorSpaceHSB,  -1,             colorSpaceGrey, colorSpaceLab, colorSpaceGrey, colorSpaceRGB,
    colorSpaceLab,  colorSpaceCMYK, -1,             colorSpaceGrey, colorSpaceRGB, colorSpaceGrey,
};

// One request of the host's colour services; the components come back
// only when the host answers it.
OSErr Ask(ColorServicesInfo* info, int16_t components[4]) {
    // Checked before anything else, so a host without colour services gets no call and the
    // components stay as they were.
    if (!HostColorServicesAvailable()) return errPlugInHostInsufficient;
    CSCopyColor(info->colorComponents, components);
    const OSErr err = gFilterRecord->colorServices(info);
    if (err == noErr) CSCopyColor(components, info->colorComponents);
    return err;
}

}  // namespace

void CSInitInfo(ColorServicesInfo* info) {
    if (!info) return;
    // Clearing first gives every field not named below a zero, the four components included;
    // infoSize is set after the clear so it survives.
    std::memset(info, 0, sizeof *info);
    info->infoSize = int32_t(sizeof *info);
    info->selector = colorServicesConvertColor;
    info->sourceSpace = colorSpaceRGB;
    info->resultSpace = colorSpaceRGB;
    info->pickerPrompt = nullptr;
}

void CSSetColor(int16_t components[4], int16_t c0, int16_t c1, int16_t c2, int16_t c3) {
    if (!components) return;
    components[0] = c0;
    components[1] = c1;
    components[2] = c2;
    components[3] = c3;
}

void CSCopyColor(int16_t to[4], const int16_t from[4]) {
    if (to && from) std::memmove(to, from, 4 * sizeof(int16_t));
}

void CSToPicker(const int16_t components[4], RGBColor* picker) {
    if (!components || !picker) return;
    // Components are clamped first: 128 becomes 32896, 300 becomes 65535 and -5 becomes 0.
    auto wide = [](int16_t v) { return uint16_t(std::clamp<int32_t>(v, 0, 255) * 257); };
    *picker = RGBColor{wide(components[0]), wide(components[1]), wide(components[2])};
}

void CSFromPicker(const RGBColor& picker, int16_t components[4]) {
    // Taking the high byte undoes CSToPicker exactly for 0..255: 128 x 257 = 32896, and 32896 >> 8
    // = 128; the fourth component becomes 0.
    CSSetColor(components, int16_t(picker.red >> 8), int16_t(picker.green >> 8), int16_t(picker.blue >> 8), 0);
}

OSErr HostCSConvertColor(int16_t components[4], int16_t fromSpace, int16_t toSpace) {
    if (!components) return paramErr;
    // Equal spaces return at once, so this succeeds even on a host without colour services.
    if (fromSpace == toSpace) return noErr;
    ColorServicesInfo info;
    CSInitInfo(&info);
    info.sourceSpace = fromSpace;
    info.resultSpace = toSpace;
    return Ask(&info, components);
}

OSErr HostCSPickColor(int16_t components[4], int16_t space, ConstStr255Param prompt) {
    if (!components) return paramErr;
    ColorServicesInfo info;
    CSInitInfo(&info);
    info.selector = colorServicesChooseColor;
    info.sourceSpace = space;
    info.resultSpace = space;
    info.pickerPrompt = prompt;
    return Ask(&info, components);
}

int16_t CSPlanesFromMode(int16_t mode, int16_t defaultPlanes) {
    // Mode 4 gives 4 planes; mode 7, mode 14, a negative mode or mode 18 gives defaultPlanes.
    if (mode < 0 || mode >= kModeCount || kPlanesOfMode[mode] < 0) return defaultPlanes;
    return kPlanesOfMode[mode];
}

int16_t CSModeToSpace(int16_t mode) {
    if (mode < 0 || mode >= kModeCount) return -1;
    return kSpaceOfMode[mode];
}

OSErr ConvertRGBColorToMode(int16_t mode, int16_t components[4]) {
    if (mode == imageModeRGB) return noErr;
    const int16_t space = CSModeToSpace(mode);
    // Multichannel modes and modes outside the table give paramErr without asking the host.
    if (space < 0) return paramErr;
    return HostCSConvertColor(components, colorSpaceRGB, space);
}
