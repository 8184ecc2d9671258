// Defaults, canned settings blocks and randomisers of the Parameters record.
#include "shell/defaults.h"

#include "records/parameters.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/strings.h"
#include "platform/appkit/math_happy.h"
#include "platform/host/result_codes.h"
#include "records/data.h"
#include "records/output_modes.h"
#include "records/glue_modes.h"
#include "records/input_modes.h"
#include "shell/invocation.h"
#include "host_access/FilterBigDocument.h"
#include "host_access/host_result.h"
#include "records/plugin_globals.h"
#include "records/work_area.h"

namespace {

// A byte of the system's random(): bits 4..11.
int32_t RandomByte() { return int32_t((random() >> 4) & 0xFF); }

// A byte of random() no greater than 180.
int32_t RandomUpTo180() {
    // Rejection sampling: bytes 181 to 255 are drawn again, so each value 0 to 180 is equally
    // likely, at about 256/181 ≈ 1.4 draws per result.
    for (;;) {
        int32_t d = RandomByte();
        if (d <= 180) return d;
    }
}

void SetOrientation(Parameters* p, float latitude, float longitude, float spin) {
    p->latitude = latitude;
    p->longitude = longitude;
    p->spin = spin;
    p->latitudeDegrees = int32_t(latitude);
    p->longitudeDegrees = int32_t(longitude);
    p->spinDegrees = int32_t(spin);
}


// A NaN fails both comparisons and is returned unchanged.
float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// 1 + r * 2 * amount - amount for a random byte r / 255: a factor within
// amount of 1.
float Jiggle(float amount) { return 1.0f + float(RandomByte()) / 255.0f * 2.0f * amount - amount; }

}  // namespace

// Sets each float field together with its integer twin to the same value (FOV 120 and fovDegrees
// 120, tabs 33, sharpen 30). Version, preset name and the data link are left for
// FillInTheParametersAndDataForQevan to set.
void GrabDefaultSettings(Parameters* p) {
    p->orientationByProgram = 0;
    p->inputMode = kInputEquirectangular;
    p->spinDegrees = 0;
    p->latitudeDegrees = 0;
    p->fovDegrees = 120;
    p->latitude = 0.0f;
    p->longitude = 0.0f;
    p->spin = 0.0f;
    p->FOV = 120.0f;
    p->longitudeDegrees = 0;
    p->tabsInteger = 33;
    p->sharpenInteger = 30;
    p->tabs = 33.0f;
    p->sharpen = 30.0f;
    p->line_color = RGBColor{0, 0, 0};
    p->tab_color = RGBColor{55255, 44204, 56540};
    p->background_color = RGBColor{65535, 65535, 65535};
    p->randomSeed = 21;
    p->glueMode = kGlueNormal;
    p->outputMode = kModeEquirectangular;
    p->flip = 0;
    p->hqpr = 0;
    p->graticuleLevel = 0;
    p->faces = 0;
    p->lego_layers = 20;
    p->reservedInt16 = 0;
    p->legoBrickMask = 63;
    p->legoFlag1 = 1;
    p->legoFlag2 = 1;
    p->legoFlag3 = 0;
    p->lego_diffuse_colors = 0;
    p->lego_plates = 0;
    p->cubemap_pixels = 256;
    p->export_pixels = 500;
    p->transparent_gaps = 1;
    p->indicatrix = 0;
    p->edges = 0;
    p->anamorph = 0;
    p->dehalo = 0;
    p->jpegFlag = 0;
    p->grid = 1;
    p->previewquality = 3;
    p->twirlVariant = 6;
}

// Overwrites only the orientation, view, projection and overlay fields (looking straight down,
// latitude -90, stereographic at 110 degrees). Colours, seed, lego and size settings keep whatever
// they held.
void GrabSpecializedSettings(Parameters* p) {
    p->orientationByProgram = 0;
    p->inputMode = kInputEquirectangular;
    p->longitudeDegrees = 0;
    p->latitudeDegrees = -90;
    p->spinDegrees = 0;
    p->fovDegrees = 110;
    p->latitude = -90.0f;
    p->longitude = 0.0f;
    p->spin = 0.0f;
    p->FOV = 110.0f;
    p->outputMode = kModeStereographic;
    p->flip = 0;
    p->glueMode = kGlueNormal;
    p->graticuleLevel = 0;
    p->indicatrix = 0;
    p->edges = 0;
    p->anamorph = 0;
    p->grid = 1;
}

void GrabFactorySettings(Parameters*) {}

void UpdateLegacyParameters(Data*) {}

// Only for versions 1 to 46: the floats are rebuilt from the integer fields, so they hold whole
// values. Version 0 and versions above 46 are left untouched.
void FixRedefinedParameters(Parameters* p) {
    if (p->version < 1 || p->version > 46) return;
    p->latitude = float(p->latitudeDegrees);
    p->longitude = float(p->longitudeDegrees);
    p->spin = float(p->spinDegrees);
    p->FOV = float(p->fovDegrees);
    p->tabs = float(p->tabsInteger);
    p->sharpen = float(p->sharpenInteger);
}

// Converts up to kPresetNameLength - 1 bytes, stopping at the first zero. The terminator lands at
// index n, so the Unicode name needs kPresetNameLength entries.
void CloneCPresetNameToUnicodePresetName(Parameters* p) {
    int32_t n = 0;
    for (; n < kPresetNameLength - 1 && p->presetName[n] != 0; n++) {
        uint8_t c = uint8_t(p->presetName[n]);
        p->presetNameUnicode[n] = MacRomanToUnicode(c);
    }
    p->presetNameUnicode[n] = 0;
}

void SetPresetName(Parameters* p, const char* name) {
    // strncpy leaves no terminator when the name fills the field; the next line forces one,
    // truncating longer names.
    std::strncpy(p->presetName, name, kPresetNameLength - 1);
    p->presetName[kPresetNameLength - 1] = 0;
    CloneCPresetNameToUnicodePresetName(p);
}

void GetRandomName(Parameters* p) { SetPresetName(p, kRandomPresetName); }

void FillInTheParametersAndDataForQevan(Parameters* p, Data* data) {
    // The data's buffers are cleared even when there is no record to fill.
    if (data) Nullify_buffers(data);
    if (!p) return;
    p->data = data;
    p->version = kVersionAfterDefaults;
    SetPresetName(p, kDefaultPresetName);
    std::memset(p->presetNameSpare, 0, sizeof p->presetNameSpare);
    p->presetNameSpareWord = 0;
    GrabDefaultSettings(p);
}

void CreateParametersHandle() {
    HandleProcs* procs = GetHandleProcs();
    // When no allocator is available, the handle is null and the failure is reported just below.
    Handle h = procs && procs->newProc ? procs->newProc(int32_t(sizeof(Parameters))) : nullptr;
    if (gFilterRecord) gFilterRecord->parameters = h;
    if (!h) SetHostResult(memFullErr, kDiagParametersHandle);
}

void ValidateParameters(int32_t allocate) {
    // Acts only when allocation is asked for, a filter record exists and it has no parameters
    // handle yet.
    if (!allocate || !gFilterRecord || gFilterRecord->parameters) return;
    CreateParametersHandle();
    if (!gFilterRecord->parameters) {
        SetHostResult(memFullErr, kDiagValidateParameters);
        return;
    }
    HandleProcs* procs = gFilterRecord->handleProcs;
    // The handle is locked only while it is filled and is unlocked on every path that reaches this
    // line.
    auto* p = reinterpret_cast<Parameters*>(procs->lockProc(gFilterRecord->parameters, true));
    // Data's buffers are cleared only when it holds no storage to lose.
    if (p) FillInTheParametersAndDataForQevan(p, gData && !gData->storage ? gData : nullptr);
    procs->unlockProc(gFilterRecord->parameters);
}

void RandomizeSettings(Parameters* p) {
    // Latitude is uniform over -90 to 90. Longitude and spin each add two draws and subtract 180:
    // they span -180 to 180 and peak at 0 (for example 90 + 90 - 180 = 0).
    float latitude = float(RandomUpTo180() - 90);
    int32_t d1 = RandomUpTo180();
    int32_t d2 = RandomUpTo180();
    int32_t d3 = RandomUpTo180();
    int32_t d4 = RandomUpTo180();
    SetOrientation(p, latitude, float(d1 + d2 - 180), float(d3 + d4 - 180));
}

void RandomizeSettingsConstrained(Parameters* p) {
    auto twoBits = [] { return int32_t((random() >> 4) & 3); };
    int32_t k;
    do {
        // Redrawing 3 leaves k in 0 to 2, giving latitudes -90, 0 or 90. Longitude and spin take
        // all four values: -180, -90, 0 or 90.
        k = twoBits();
    } while (k == 3);
    float latitude = float(90 * k - 90);
    float longitude = float(90 * twoBits() - 180);
    float spin = float(90 * twoBits() - 180);
    SetOrientation(p, latitude, longitude, spin);
}

double getRandom1() { return MathHappy::getRandom1(); }

float jigglehue(float h, float amount) {
    h += Jiggle(amount) - 1.0f;
    if (h >= 0.0f) return h - std::floor(h);
    return h + std::floor(1.0f - h);
}

// Scales saturation or lightness by a factor within amount of 1, then clamps the result to [0, 1].
void jigglesat(float* hsl, float amount) { hsl[1] = Clamp01(hsl[1] * Jiggle(amount)); }
void jigglelum(float* hsl, float amount) { hsl[2] = Clamp01(hsl[2] * Jiggle(amount)); }

void jiggleHSL(float* hsl, float dh, float ds, float dl) {
    hsl[0] = jigglehue(hsl[0], dh);
    jigglesat(hsl, ds);
    jigglelum(hsl, dl);
}

void RandomPointOnUnitSphere_core(const uint64_t* table, double* x, double* y, double* z, int64_t* cursor) {
    constexpr int kMaxTries = 16;
    for (int tries = 0; tries < kMaxTries; tries++) {
        double v[3];
        for (int i = 0; i < 3; i++) {
            // The double modulo wraps any cursor, negative ones included, into the table's range.
            const int64_t entry = ((*cursor + i) % kRandomTableEntries + kRandomTableEntries) % kRandomTableEntries;
            // The entry's first byte in memory.
            uint8_t first = 0;
            std::memcpy(&first, &table[entry], 1);
            // Maps a byte to [-1, 1]: 0 gives -1, 255 gives 1.
            v[i] = double(first) * (2.0 / 255.0) - 1.0;
        }
        *cursor += 3;
        const double lengthSquared = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
        // Inside the ball (and not at its centre, which has no direction).
        if (lengthSquared > 0.0 && lengthSquared <= 1.0) {
            const double inv = 1.0 / std::sqrt(lengthSquared);
            *x = v[0] * inv;
            *y = v[1] * inv;
            *z = v[2] * inv;
            return;
        }
    }
    *x = 0.0;
    *y = 0.0;
    *z = 1.0;
}

void RandomPointOnUnitSphere(double* x, double* y, double* z, int64_t* cursor) {
    // Without storage the result is (0, 0, 1) and the cursor stays where it was.
    if (!gData || !gData->storage) {
        *x = 0.0;
        *y = 0.0;
        *z = 1.0;
        return;
    }
    RandomPointOnUnitSphere_core(gData->storage->randomTable, x, y, z, cursor);
}

// Solves x = y + y²/100 for y and truncates the result. For example x = 200 gives 100 ×
// (sqrt(2.25) - 0.5) = 100.
int32_t MapBackwardsQuadradticForumula(double x) { return int32_t(100.0 * (std::sqrt(x / 100.0 + 0.25) - 0.5)); }
