/*
 * Checks a Parameters record against a fixed table of allowed ranges. Each row pairs a scripting
 * key and a readable name with the field's byte offset, its kind and its bounds. The high bound is
 * always inclusive, and the low bound is inclusive unless aboveLow is set. CheckSettingsRanges
 * first tests the three modes through the mode catalogue, then walks the table, reading each field
 * at its offset. It stops at the first value out of range and builds the message from the row's
 * name and SettingRangeText. SettingRangeOfKey finds one row by its key.
 */
#include "shell/settings_ranges.h"

#include <cmath>
#include <cstdio>

#include "records/parameters.h"
#include "shell/mode_catalogue.h"
#include "shell/scripting_keys.h"

namespace {

// The offset is where GetParameterField reads later, so a row's kind must match the field's stored
// type: Real is read as float, Whole as int32_t.
#define AT(f) offsetof(Parameters, f)
constexpr double kBound = kLargestSettingMagnitude;

// Adds the component's offset inside the RGBColor field, so that each colour component gets a row
// of its own.
#define COLOUR(f, c) (offsetof(Parameters, f) + offsetof(RGBColor, c))
constexpr SettingKind kReal = SettingKind::Real, kWhole = SettingKind::Whole, kColour = SettingKind::Colour;
constexpr double kComponent = kLargestColourComponent;

// What each setting's meaning allows: a field of view wider than nothing and
// at most a full turn; glue tabs and sharpening as the dialog's sliders
// give them, in percent.
const SettingRange kRanges[] = {
    {kKeyLatitude, "latitude", AT(latitude), kReal, -kBound, kBound, false},
    {kKeyLongitude, "longitude", AT(longitude), kReal, -kBound, kBound, false},
    {kKeySpin, "spin", AT(spin), kReal, -kBound, kBound, false},
    {kKeyFOV, "field of view", AT(FOV), kReal, 0, 360, true},
    {kKeyTabs, "tab size", AT(tabs), kReal, 0, 100, false},
    {kKeySharpen, "sharpening", AT(sharpen), kReal, 0, 100, false},
    {kKeyGrid, "graticule kind", AT(grid), kWhole, 1, kGraticuleKindCount, false},
    {kKeyHqpr, "hqpr switch", AT(hqpr), kWhole, 0, 1, false},
    {kKeyCubemapPixels, "cube-map face size", AT(cubemap_pixels), kWhole, 2, 30000, false},
    {kKeyExportPixels, "export size", AT(export_pixels), kWhole, 2, 30000, false},
    {kKeyLegoLayers, "number of brick layers", AT(lego_layers), kWhole, 3, 150, false},
    {kKeyLegoBrickMask, "brick-colour mask", AT(legoBrickMask), kWhole, 0, 4095, false},
    {kKeyTabColorRed, "tab colour's red", COLOUR(tab_color, red), kColour, 0, kComponent, false},
    {kKeyTabColorGreen, "tab colour's green", COLOUR(tab_color, green), kColour, 0, kComponent, false},
    {kKeyTabColorBlue, "tab colour's blue", COLOUR(tab_color, blue), kColour, 0, kComponent, false},
    {kKeyBackgroundColorRed, "background colour's red", COLOUR(background_color, red), kColour, 0, kComponent, false},
    {kKeyBackgroundColorGreen, "background colour's green", COLOUR(background_color, green), kColour, 0, kComponent, false},
    {kKeyBackgroundColorBlue, "background colour's blue", COLOUR(background_color, blue), kColour, 0, kComponent, false},
    {kKeyLineColorRed, "line colour's red", COLOUR(line_color, red), kColour, 0, kComponent, false},
    {kKeyLineColorGreen, "line colour's green", COLOUR(line_color, green), kColour, 0, kComponent, false},
    {kKeyLineColorBlue, "line colour's blue", COLOUR(line_color, blue), kColour, 0, kComponent, false},
};

#undef COLOUR
#undef AT

// Whole numbers in full ("1000000000", not "1e+09").
std::string Number(double v) {
    char text[48];
    // For example, 1e9 is whole and below 1e15, so "%.0f" prints "1000000000"; 0.5 and 1e20 both
    // fall to "%.7g" and print "0.5" and "1e+20".
    std::snprintf(text, sizeof text, std::fabs(v) < 1e15 && v == std::trunc(v) ? "%.0f" : "%.7g", v);
    return text;
}

}  // namespace

// A linear search that returns the first row with the key, or nullptr when no row has it.
const SettingRange* SettingRangeOfKey(DescriptorKeyID key) {
    for (const SettingRange& r : kRanges)
        if (r.key == key) return &r;
    return nullptr;
}

bool SettingInRange(const SettingRange& range, double value) {
    // isfinite rejects NaN and the infinities. With aboveLow set, a field of view of 0 fails while
    // 360 passes.
    return std::isfinite(value) && (range.aboveLow ? value > range.low : value >= range.low) && value <= range.high;
}

std::string SettingRangeText(const SettingRange& range) {
    // For the field of view this gives "above 0 and at most 360"; for the tab size it gives "from
    // 0 to 100".
    if (range.aboveLow) return "above " + Number(range.low) + " and at most " + Number(range.high);
    return "from " + Number(range.low) + " to " + Number(range.high);
}

// Returns false at the first failure. A null error pointer yields only the result. The modes are
// checked before any table row.
bool CheckSettingsRanges(Parameters* p, std::string* error) {
    auto fail = [error](const std::string& text) {
        if (error) *error = text;
        return false;
    };
    if (!IsValidInputMode(p->inputMode))
        return fail("input mode " + std::to_string(p->inputMode) + " is not one of 1 to 41");
    if (!IsValidOutputMode(p->outputMode))
        return fail("output mode " + std::to_string(p->outputMode) + " is not an output mode");
    if (!IsValidGlueMode(p->glueMode))
        return fail("glue mode " + std::to_string(p->glueMode) + " is not one of 1 to 69");
    for (const SettingRange& r : kRanges) {
        // A colour field holds 0..65535 by its type; its readers check it before.
        if (r.kind == SettingKind::Colour) continue;
        const double v = r.kind == SettingKind::Real ? double(GetParameterField<float>(p, r.offset))
                                                     : double(GetParameterField<int32_t>(p, r.offset));
        if (!SettingInRange(r, v))
            return fail("the " + std::string(r.name) + " " + Number(v) + " is not " + SettingRangeText(r));
    }
    // previewquality has no row in the table and is clamped instead of rejected: 0 becomes 1 and 7
    // becomes 3. The clamp runs only when every other check has passed.
    p->previewquality = p->previewquality < 1 ? 1 : p->previewquality > 3 ? 3 : p->previewquality;
    return true;
}
