/*
 * Tests the parameter record's defaults, its upgrade of old versions, the little-planet block, the
 * random orientation, sphere-point and colour helpers, the preset-name setters and the making of
 * the parameter handle. Each test starts from FreshParameters, so any field a call leaves alone
 * reads as zero. Several tests run FillInTheParametersAndDataForQevan first, so that fields the
 * call under test should not touch can be checked against known defaults. The random tests seed
 * srandom and then rebuild the expected values from the same random() stream. The last test sets
 * the globals gFilterRecord, gResult and gData, and clears the first two when it is done.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

#include "platform/host/handles.h"
#include "platform/host/result_codes.h"
#include "records/data.h"
#include "records/plugin_globals.h"
#include "records/parameters.h"
#include "shell/defaults.h"
#include "records/work_area.h"

namespace {

// Clears every byte after construction, so each field a tested call skips reads as zero, and the
// byte comparison in SmallHelpers sees no leftover contents.
std::unique_ptr<Parameters> FreshParameters() {
    auto p = std::make_unique<Parameters>();
    std::memset(static_cast<void*>(p.get()), 0, sizeof(Parameters));
    return p;
}

TEST(Parameters, DefaultsFillTheFactoryBlockAndName) {
    auto p = FreshParameters();
    auto d = std::make_unique<Data>();
    std::memset(static_cast<void*>(d.get()), 0, sizeof(Data));
    // Fills both records in one call, and the Data pointer is kept in p->data, which is checked
    // below.
    FillInTheParametersAndDataForQevan(p.get(), d.get());

    EXPECT_EQ(p->version, -999);
    EXPECT_EQ(p->data, d.get());
    EXPECT_STREQ(p->presetName, "Vornesk 2 settings");
    // The Unicode name holds the same 18 characters as presetName, and index 18 holds its
    // terminating zero.
    EXPECT_EQ(p->presetNameUnicode[0], 'V');
    EXPECT_EQ(p->presetNameUnicode[18], 0);
    EXPECT_EQ(p->glueMode, 1);
    EXPECT_EQ(p->randomSeed, 21);
    EXPECT_EQ(p->inputMode, 1);
    EXPECT_EQ(p->outputMode, 1);
    EXPECT_EQ(p->fovDegrees, 120);
    // Each integer setting has a float twin holding the same value, and the defaults set both of
    // them.
    EXPECT_EQ(p->FOV, 120.0f);
    EXPECT_EQ(p->tabsInteger, 33);
    EXPECT_EQ(p->tabs, 33.0f);
    EXPECT_EQ(p->sharpenInteger, 30);
    EXPECT_EQ(p->sharpen, 30.0f);
    EXPECT_EQ(p->tab_color.red, 55255);
    EXPECT_EQ(p->tab_color.green, 44204);
    EXPECT_EQ(p->tab_color.blue, 56540);
    EXPECT_EQ(p->background_color.red, 65535);
    EXPECT_EQ(p->line_color.blue, 0);
    EXPECT_EQ(p->lego_layers, 20);
    EXPECT_EQ(p->legoBrickMask, 63);
    EXPECT_EQ(p->legoFlag1, 1);
    EXPECT_EQ(p->legoFlag2, 1);
    EXPECT_EQ(p->legoFlag3, 0);
    EXPECT_EQ(p->cubemap_pixels, 256);
    EXPECT_EQ(p->export_pixels, 500);
    EXPECT_EQ(p->transparent_gaps, 1);
    EXPECT_EQ(p->grid, 1);
    EXPECT_EQ(p->previewquality, 3);
    EXPECT_EQ(p->twirlVariant, 6);

    // The Data side: every pyramid prepared empty, no storage, no buffers.
    EXPECT_EQ(d->storage, nullptr);
    EXPECT_EQ(d->rowBuffer, nullptr);
    EXPECT_EQ(d->hostBufferIDs[0], -1);
    // Only the preview pyramid is marked with -99, while the pyramids in the array are checked
    // only for having no tiles.
    EXPECT_EQ(d->previewPyramid.status, -99);
    for (const PyramidDescriptor& pyr : d->pyramids) EXPECT_EQ(pyr.tiles, nullptr);
}

TEST(Parameters, DefaultsLeaveTheFloatAnglesAloneInFixRedefined) {
    auto p = FreshParameters();
    FillInTheParametersAndDataForQevan(p.get(), nullptr);
    p->latitude = 12.5f;
    p->latitudeDegrees = 99;
    // The version is still -999 from the defaults, so the floats are not overwritten from the
    // integers even though latitudeDegrees differs.
    FixRedefinedParameters(p.get());
    EXPECT_EQ(p->latitude, 12.5f);

    // An old version copies the six integers into the floats.
    for (int32_t version : {1, 46}) {
        p->version = version;
        p->latitudeDegrees = 10;
        p->longitudeDegrees = -20;
        p->spinDegrees = 30;
        p->fovDegrees = 90;
        p->tabsInteger = 5;
        p->sharpenInteger = 7;
        FixRedefinedParameters(p.get());
        EXPECT_EQ(p->latitude, 10.0f);
        EXPECT_EQ(p->longitude, -20.0f);
        EXPECT_EQ(p->spin, 30.0f);
        EXPECT_EQ(p->FOV, 90.0f);
        EXPECT_EQ(p->tabs, 5.0f);
        EXPECT_EQ(p->sharpen, 7.0f);
    }
    // Version 47 no longer converts, so latitude keeps the 10 from the last loop pass although
    // latitudeDegrees is now 1.
    p->version = 47;
    p->latitudeDegrees = 1;
    FixRedefinedParameters(p.get());
    EXPECT_EQ(p->latitude, 10.0f);
}

TEST(Parameters, LittlePlanetBlock) {
    auto p = FreshParameters();
    FillInTheParametersAndDataForQevan(p.get(), nullptr);
    p->outputMode = 99;
    p->edges = 1;
    p->grid = 5;
    p->glueMode = 9;
    p->randomSeed = 5;
    // Applies the little-planet block: output mode 16, looking straight down at latitude -90 with
    // a 110 degree field of view, edges off, and grid and glueMode set to 1. The float and integer
    // copies are set together.
    GrabSpecializedSettings(p.get());
    EXPECT_EQ(p->outputMode, 16);
    EXPECT_EQ(p->latitude, -90.0f);
    EXPECT_EQ(p->latitudeDegrees, -90);
    EXPECT_EQ(p->longitude, 0.0f);
    EXPECT_EQ(p->FOV, 110.0f);
    EXPECT_EQ(p->fovDegrees, 110);
    EXPECT_EQ(p->edges, 0);
    EXPECT_EQ(p->grid, 1);
    EXPECT_EQ(p->glueMode, 1);
    // Outside the block: untouched.
    EXPECT_EQ(p->randomSeed, 5);
    // tabs still holds the default 33 from the fill rather than zero, which shows the block did
    // not reset it.
    EXPECT_EQ(p->tabs, 33.0f);
}

TEST(Parameters, RandomOrientationsStayInRange) {
    auto p = FreshParameters();
    // Seeding makes the 2000 draws repeatable, so the spread check below gives the same result on
    // every run.
    srandom(7);
    std::set<int32_t> latitudes, longitudes;
    for (int i = 0; i < 2000; i++) {
        RandomizeSettings(p.get());
        EXPECT_GE(p->latitude, -90.0f);
        EXPECT_LE(p->latitude, 90.0f);
        EXPECT_GE(p->longitude, -180.0f);
        EXPECT_LE(p->longitude, 180.0f);
        EXPECT_GE(p->spin, -180.0f);
        EXPECT_LE(p->spin, 180.0f);
        // The integer copy is the float truncated toward zero, so 45.9 gives 45 and -45.9 gives
        // -45.
        EXPECT_EQ(p->latitudeDegrees, int32_t(p->latitude));
        EXPECT_EQ(p->spinDegrees, int32_t(p->spin));
        latitudes.insert(p->latitudeDegrees);
    }
    // Out of the 181 whole latitudes from -90 to 90, more than 150 must appear, which shows the
    // draws cover the range instead of bunching.
    EXPECT_GT(latitudes.size(), 150u);
    latitudes.clear();
    std::set<int32_t> spins;
    for (int i = 0; i < 500; i++) {
        // The constrained version picks quarter turns only, and its float longitude equals the
        // integer exactly.
        RandomizeSettingsConstrained(p.get());
        latitudes.insert(p->latitudeDegrees);
        longitudes.insert(p->longitudeDegrees);
        spins.insert(p->spinDegrees);
        EXPECT_EQ(float(p->longitudeDegrees), p->longitude);
    }
    // Over these 500 draws, each listed value appears and no other does, so longitude and spin
    // never give 180 beside -180.
    EXPECT_EQ(latitudes, (std::set<int32_t>{-90, 0, 90}));
    EXPECT_EQ(longitudes, (std::set<int32_t>{-180, -90, 0, 90}));
    EXPECT_EQ(spins, (std::set<int32_t>{-180, -90, 0, 90}));
}

TEST(Parameters, PresetNameInUnicode) {
    auto p = FreshParameters();
    // Mac Roman bytes become their Unicode characters.
    SetPresetName(p.get(), "caf\x8E");
    EXPECT_EQ(p->presetNameUnicode[3], 0x00E9);
    // The name ends right after its fourth character.
    EXPECT_EQ(p->presetNameUnicode[4], 0);
}

TEST(Parameters, RandomPointOnUnitSphereIsAUnitVector) {
    auto table = std::make_unique<uint64_t[]>(kRandomTableEntries);
    srandom(11);
    // Fills the table with seeded, repeatable values; the core reads one byte from the start of
    // each entry.
    for (int64_t i = 0; i < kRandomTableEntries; i++) table[i] = uint64_t(random()) * 2654435761u;
    int64_t cursor = 0;
    for (int i = 0; i < 3000; i++) {
        double x, y, z;
        RandomPointOnUnitSphere_core(table.get(), &x, &y, &z, &cursor);
        EXPECT_NEAR(x * x + y * y + z * z, 1.0, 1e-12);
    }
    // Each point uses at least three entries, one per coordinate, so 3000 points move the cursor
    // at least 9000, and rejected tries add more.
    EXPECT_GE(cursor, 9000);
    // Entries whose first bytes give (0.2, -0.6, 1) (outside), then (0.2, -0.6, 0.4):
    // the second point, normalised.
    auto byteOf = [](double v) { return uint8_t(std::lround((v + 1.0) * 255.0 / 2.0)); };
    const uint8_t bytes[6] = {byteOf(0.2), byteOf(-0.6), 255, byteOf(0.2), byteOf(-0.6), byteOf(0.4)};
    // Writes one byte into the start of each of the first six entries. The first three give (0.2,
    // -0.6, 1), whose squared length is 1.4, so that point lies outside the ball and is rejected.
    for (int i = 0; i < 6; ++i) std::memcpy(&table[i], &bytes[i], 1);
    cursor = 0;
    double x, y, z;
    RandomPointOnUnitSphere_core(table.get(), &x, &y, &z, &cursor);
    // The expected point is rebuilt from the bytes rather than from 0.2, -0.6 and 0.4, because 0.4
    // comes back from byte 179 as about 0.4039.
    const double v[3] = {bytes[3] * (2.0 / 255.0) - 1.0, bytes[4] * (2.0 / 255.0) - 1.0, bytes[5] * (2.0 / 255.0) - 1.0};
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    EXPECT_NEAR(x, v[0] / length, 1e-12);
    EXPECT_NEAR(y, v[1] / length, 1e-12);
    EXPECT_NEAR(z, v[2] / length, 1e-12);
    // There are two tries of three entries each, and the cursor moves past both the rejected point
    // and the accepted one.
    EXPECT_EQ(cursor, 6);
    // A table with every point outside the ball gives the fallback after 16 tries.
    for (int64_t i = 0; i < kRandomTableEntries; i++) table[i] = 0xFF;
    cursor = kRandomTableEntries - 1;  // the entries wrap round the table
    RandomPointOnUnitSphere_core(table.get(), &x, &y, &z, &cursor);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);
    EXPECT_EQ(z, 1.0);
    // 16 tries of 3 entries is 48. The cursor counts on past the table's end, while the reads wrap
    // round to its start.
    EXPECT_EQ(cursor, kRandomTableEntries - 1 + 48);
    // Without a work area there is no table.
    gData = nullptr;
    // Gives the same fallback point, z = 1, as a table whose tries are all rejected.
    RandomPointOnUnitSphere(&x, &y, &z, &cursor);
    EXPECT_EQ(z, 1.0);
}

// Each jiggle takes one byte of random() (bits 4 to 11), r = byte / 255:
// hue + 2 r amount - amount wrapped into 0..1, saturation and lightness
// times (1 + 2 r amount - amount) held to 0..1.
TEST(Parameters, JiggledColoursMoveByTheirAmount) {
    // Rebuilds one jiggle draw by seeding, then reading bits 4 to 11 of a single random() value.
    auto nextR = [](unsigned seed) {
        srandom(seed);
        return double((random() >> 4) & 0xFF) / 255.0;
    };
    for (unsigned seed = 1; seed <= 40; ++seed) {
        for (float h : {0.0f, 0.99f, -0.3f, 1.7f}) {
            const double r = nextR(seed);
            double want = h + r * 2 * 0.5 - 0.5;
            // Wraps the value into 0..1. With r = 0.5 the shift is zero: 1.7 minus floor 1 gives
            // 0.7, and -0.3 plus floor(1.3) = 1 also gives 0.7.
            want = want >= 0 ? want - std::floor(want) : want + std::floor(1 - want);
            // Reseeding before the call makes jigglehue draw the same r that nextR just read.
            srandom(seed);
            const float j = jigglehue(h, 0.5f);
            EXPECT_NEAR(j, want, 1e-6) << seed << " " << h;
            EXPECT_GE(j, 0.0f);
            EXPECT_LE(j, 1.0f);
        }
        const double r = nextR(seed);
        float hsl[3] = {0.5f, 0.9f, 0.1f};
        srandom(seed);
        jigglesat(hsl, 0.5f);
        // With amount 0.5 the factor 1 + r - 0.5 lies between 0.5 and 1.5, so 0.9 can reach 1.35
        // and is then held at 1.
        EXPECT_NEAR(hsl[1], std::clamp(0.9 * (1 + r - 0.5), 0.0, 1.0), 1e-6);
        srandom(seed);
        jigglelum(hsl, 0.5f);
        EXPECT_NEAR(hsl[2], std::clamp(0.1 * (1 + r - 0.5), 0.0, 1.0), 1e-6);
    }
    // All three, in the order hue, saturation, lightness.
    srandom(7);
    const double r1 = double((random() >> 4) & 0xFF) / 255.0, r2 = double((random() >> 4) & 0xFF) / 255.0,
                 r3 = double((random() >> 4) & 0xFF) / 255.0;
    float hsl[3] = {0.25f, 0.5f, 0.5f};
    // Reseeding with 7 lines jiggleHSL's three draws up with r1, r2 and r3.
    srandom(7);
    jiggleHSL(hsl, 0.1f, 0.2f, 0.3f);
    double h = 0.25 + r1 * 0.2 - 0.1;
    h = h >= 0 ? h - std::floor(h) : h + std::floor(1 - h);
    EXPECT_NEAR(hsl[0], h, 1e-6);
    EXPECT_NEAR(hsl[1], std::clamp(0.5 * (1 + r2 * 0.4 - 0.2), 0.0, 1.0), 1e-6);
    EXPECT_NEAR(hsl[2], std::clamp(0.5 * (1 + r3 * 0.6 - 0.3), 0.0, 1.0), 1e-6);
}

TEST(Parameters, SmallHelpers) {
    std::set<double> seen;
    for (int i = 0; i < 200; i++) {
        // getRandom1 gives thousandths from 0 to 0.999, which is checked by r * 1000 being a whole
        // number.
        const double r = getRandom1();
        EXPECT_GE(r, 0.0);
        EXPECT_LE(r, 0.999);
        EXPECT_NEAR(r * 1000, std::round(r * 1000), 1e-9);
        seen.insert(r);
    }
    EXPECT_GT(seen.size(), 100u);
    // 100 (sqrt(x/100 + 1/4) - 1/2), truncated.
    EXPECT_EQ(MapBackwardsQuadradticForumula(0.0), 0);
    EXPECT_EQ(MapBackwardsQuadradticForumula(200.0), 100);  // sqrt(2.25) = 1.5
    EXPECT_EQ(MapBackwardsQuadradticForumula(75.0), 50);    // sqrt(1) = 1
    // 74 gives sqrt(0.99), about 0.995, so 100 * 0.495 = 49.5, which truncates to 49. Just below
    // 75 the result drops a whole step.
    EXPECT_EQ(MapBackwardsQuadradticForumula(74.0), 49);

    auto p = FreshParameters();
    // Sets both the byte name and its Unicode copy.
    GetRandomName(p.get());
    EXPECT_STREQ(p->presetName, "random settings");
    EXPECT_EQ(p->presetNameUnicode[0], 'r');
    // The two that have nothing to do change nothing.
    GrabDefaultSettings(p.get());
    auto before = FreshParameters();
    // The snapshot is taken after GrabDefaultSettings, so the comparison covers only
    // GrabFactorySettings and UpdateLegacyParameters.
    std::memcpy(static_cast<void*>(before.get()), p.get(), sizeof(Parameters));
    GrabFactorySettings(p.get());
    UpdateLegacyParameters(nullptr);
    EXPECT_EQ(std::memcmp(before.get(), p.get(), sizeof(Parameters)), 0);
}

// The parameter handle made when the host has none, filled with the
// defaults; a host that cannot give one hears -108 with diagnostic 220.
TEST(Parameters, ValidateParametersMakesTheHandleWhenMissing) {
    FilterRecord record{};
    // Copies the handle procs so that replacing newProc below changes only this local copy.
    HandleProcs procs = *HostServicesHandleProcs();
    record.handleProcs = &procs;
    int16_t result = 0;
    gFilterRecord = &record;
    gResult = &result;
    gData = nullptr;
    // With argument 0 no handle is made; with 1, a missing handle is created.
    ValidateParameters(0);
    EXPECT_EQ(record.parameters, nullptr);
    ValidateParameters(1);
    ASSERT_NE(record.parameters, nullptr);
    // The handle's memory holds a Parameters record that was filled with the defaults and carried
    // on to kVersionAfterDefaults.
    const auto* p = reinterpret_cast<const Parameters*>(HandleAddress(record.parameters));
    EXPECT_EQ(p->version, kVersionAfterDefaults);
    EXPECT_EQ(p->randomSeed, 21);
    EXPECT_STREQ(p->presetName, "Vornesk 2 settings");
    Handle made = record.parameters;
    ValidateParameters(1);  // there is one: kept
    EXPECT_EQ(record.parameters, made);
    DisposeHandle(made);
    record.parameters = nullptr;
    // A newProc that returns null for every size stands in for a host with no memory to give.
    // ValidateParameters then reports memFullErr through gResult and sets diagnosticResult.
    procs.newProc = [](int32_t) -> Handle { return nullptr; };
    ValidateParameters(1);
    EXPECT_EQ(result, memFullErr);
    EXPECT_EQ(diagnosticResult, kDiagValidateParameters);
    // Clears the globals so that later tests cannot reach this stack-local record or result.
    gFilterRecord = nullptr;
    gResult = nullptr;
}

}  // namespace
