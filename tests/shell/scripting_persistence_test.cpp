// Scripting descriptors through the host's procedures; the cached settings,
// the memory-dot map and undo in a temporary application-support folder.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/notifications.h"
#include "platform/host/descriptors.h"
#include "platform/host/handles.h"
#include "platform/host/host_services.h"
#include "platform/host/result_codes.h"
#include "pyramid/pixels.h"
#include "pyramid/pyramid.h"
#include "records/data.h"
#include "shell/mode_catalogue.h"
#include "records/parameters.h"
#include "shell/defaults.h"
#include "records/plugin_globals.h"
#include "host_access/host_utilities.h"
#include "shell/scripting.h"
#include "shell/scripting_codes.h"
#include "shell/settings_file.h"
#include "shell/settings_persistence.h"
#include "shell/settings_files.h"
#include "records/work_area.h"

namespace {

// Checks that the plug-in settings survive two kinds of round trip: into a scripting descriptor
// and back through the host service's descriptor procedures, and into the settings files (cache,
// memory dots, the dot map, undo files) and back. The descriptor tests build Parameters with
// Factory, which zeroes every byte before GrabDefaultSettings so that fields the defaults leave
// alone read as zero, then pass them through Write and Read. The Persistence fixture points
// gFilterRecord, gResult, gParams and gData at its own members and VORNESK_SUPPORT_DIR at a fresh
// temporary folder, so the code under test reads and writes only there. MemDotIsPersistent and
// gMemDotFlagsKnown are globals that the fixture does not reset, so each test that changes them
// clears them before it ends.
std::unique_ptr<Parameters> Factory() {
    auto p = std::make_unique<Parameters>();
    std::memset(static_cast<void*>(p.get()), 0, sizeof(Parameters));
    GrabDefaultSettings(p.get());
    return p;
}

// EXPECT rather than ASSERT lets a failed put still close the writer and return whatever items
// were written; the handle is disposed only after its items have been copied out.
std::vector<DescriptorItem> Write(const Parameters& p) {
    const WriteDescriptorProcs* procs = HostServicesWriteDescriptorProcs();
    PIWriteDescriptor writer = procs->openWriteDescriptorProc();
    EXPECT_EQ(PutSettingsToDescriptor(&p, procs, writer), 0);
    PIDescriptorHandle h = nullptr;
    procs->closeWriteDescriptorProc(writer, &h);
    std::vector<DescriptorItem> items;
    EXPECT_TRUE(DescriptorItemsFromHandle(h, &items));
    DisposeHandle(h);
    return items;
}

// The reader is opened with kSettingsKeys as its key list; the reader is closed and the handle
// disposed whether or not the read succeeded, and error may be null when the caller does not need
// the message.
bool Read(const std::vector<DescriptorItem>& items, Parameters* p, std::string* error = nullptr) {
    PIDescriptorHandle h = NewDescriptorHandle(items);
    const ReadDescriptorProcs* procs = HostServicesReadDescriptorProcs();
    PIReadDescriptor reader = procs->openReadDescriptorProc(h, kSettingsKeys);
    const bool ok = GetSettingsFromDescriptor(p, procs, reader, error);
    procs->closeReadDescriptorProc(reader);
    DisposeHandle(h);
    return ok;
}

// Returns the first item whose key, as text, equals key, or null; callers dereference the result
// directly, so they only look up keys that Write is known to produce.
const DescriptorItem* Find(const std::vector<DescriptorItem>& items, const char* key) {
    for (const DescriptorItem& i : items)
        if (FourCCToText(i.key) == key) return &i;
    return nullptr;
}

// Each value is set away from its factory default, so a value that Read fails to carry shows up as
// the default in q.
TEST(ScriptingDescriptor, KeysInOrderAndValuesBack) {
    auto p = Factory();
    p->inputMode = 17;
    p->outputMode = 16;
    p->glueMode = 12;
    p->grid = 5;
    p->tab_color = {0xABCD, 65535, 1};
    p->line_color = {65535, 0, 0x0101};
    p->latitude = 12.5f;
    p->hqpr = 1;
    p->flip = 1;
    p->export_pixels = 777;
    const std::vector<DescriptorItem> items = Write(*p);
    ASSERT_EQ(items.size(), 44u);   // every key but "0015"
    // k walks kSettingsKeys and skips "0015" once, so the items must come out in the key list's
    // own order with that one gap and no other.
    for (size_t i = 0, k = 0; i < items.size(); ++i, ++k) {
        if (kSettingsKeys[k] == MakeFourCC("0015")) ++k;
        EXPECT_EQ(items[i].key, kSettingsKeys[k]) << i;
    }
    // Modes are written as enumerations, type then code: input mode 17 goes out as Fi18, output
    // mode 16 as Fo70, glue mode 12 as GL12 and graticule 5 as Fgr5.
    EXPECT_EQ(FormatDescriptorItem(*Find(items, "Vers")), "Vers=48");
    EXPECT_EQ(FormatDescriptorItem(*Find(items, "Fiky")), "Fiky=Fity:Fi18");
    EXPECT_EQ(FormatDescriptorItem(*Find(items, "Foky")), "Foky=Foty:Fo70");
    EXPECT_EQ(FormatDescriptorItem(*Find(items, "GLUE")), "GLUE=GLty:GL12");
    EXPECT_EQ(FormatDescriptorItem(*Find(items, "Fgky")), "Fgky=Fgty:Fgr5");
    // hqpr is written as an integer, not as a boolean.
    EXPECT_EQ(Find(items, "hqpr")->type, typeInteger);

    auto q = Factory();
    std::string error;
    // q starts from fresh defaults rather than from a copy of p, so every checked value has to
    // come from the items.
    ASSERT_TRUE(Read(items, q.get(), &error)) << error;
    EXPECT_EQ(q->inputMode, 17);
    EXPECT_EQ(q->outputMode, 16);
    EXPECT_EQ(q->glueMode, 12);
    EXPECT_EQ(q->grid, 5);
    // Colours keep all 16 bits.
    EXPECT_EQ(q->tab_color.red, 0xABCD);
    EXPECT_EQ(q->tab_color.green, 65535);
    EXPECT_EQ(q->tab_color.blue, 1);
    EXPECT_EQ(q->line_color.blue, 0x0101);
    EXPECT_FLOAT_EQ(q->latitude, 12.5f);
    EXPECT_EQ(q->hqpr, 1);
    EXPECT_EQ(q->flip, 1);
    EXPECT_EQ(q->export_pixels, 777);
    // The version is not set on p; it comes from the Vers=48 item that Write puts in.
    EXPECT_EQ(q->version, 48);
}

// Every output mode the catalogue knows goes out as its code and comes back.
TEST(ScriptingDescriptor, EveryCodedModeSurvives) {
    auto p = Factory();
    auto q = Factory();
    int seen = 0;
    // Output mode numbers have gaps, and IsValidOutputMode skips them; the count of 562 fixes how
    // many modes the catalogue accepts, so adding or dropping a mode must change it.
    for (int32_t m = 1; m <= kLastOutputMode; ++m) {
        if (!IsValidOutputMode(m)) continue;
        p->outputMode = m;
        // Zeroing the field before each read makes a read that leaves outputMode untouched fail
        // the check.
        q->outputMode = 0;
        ASSERT_TRUE(Read(Write(*p), q.get())) << m;
        EXPECT_EQ(q->outputMode, m);
        ++seen;
    }
    EXPECT_EQ(seen, 562);
    // Input modes run without gaps from 1 to kInputModeCount, and each must come back as itself.
    for (int32_t m = 1; m <= kInputModeCount; ++m) {
        p->inputMode = m;
        ASSERT_TRUE(Read(Write(*p), q.get()));
        EXPECT_EQ(q->inputMode, m);
    }
}

TEST(ScriptingDescriptor, OldAndBadDescriptors) {
    auto q = Factory();
    std::string error;
    // An older recording: colours as their high byte, integer angles only.
    std::vector<DescriptorItem> items;
    // 171 is 0xAB, which the version-40 reader moves into the high byte to give 0xAB00; the float
    // 0034 latitude is present but the integer 0008 wins.
    for (const char* text : {"Vers=40", "0001=171", "0008=30", "0012=45", "0014=90", "0034=12.5"}) {
        DescriptorItem item;
        ASSERT_TRUE(ParseDescriptorItem(text, &item, &error)) << error;
        items.push_back(item);
    }
    ASSERT_TRUE(Read(items, q.get(), &error)) << error;
    EXPECT_EQ(q->tab_color.red, 0xAB00);
    EXPECT_EQ(q->version, 40);
    EXPECT_FLOAT_EQ(q->latitude, 30);   // the integer copy holds before version 47
    EXPECT_FLOAT_EQ(q->longitude, 45);
    EXPECT_FLOAT_EQ(q->FOV, 90);

    // Unknown keys are passed over.
    DescriptorItem odd;
    // Read from fresh defaults, an unknown key leaves outputMode at its factory value of 1.
    ASSERT_TRUE(ParseDescriptorItem("Zzzz=5", &odd, &error));
    q = Factory();
    ASSERT_TRUE(Read({odd}, q.get(), &error));
    EXPECT_EQ(q->outputMode, 1);

    // Each entry must parse as a descriptor item but be refused by GetSettingsFromDescriptor, with
    // an error that contains why.
    const struct {
        const char* item;
        const char* why;
    } bad[] = {
        {"Foky=Foty:<NO>", "names no output mode"}, {"Foky=Foty:Fo00", "names no output mode"},
        {"Fiky=Fity:Fi17", "names no input mode"},  {"GLUE=GLty:GL70", "names no glue mode"},
        {"Fgky=Fgty:Fgr8", "names no graticule kind"}, {"Foky=16", "wrong type"},
        {"Vers=49", "settings version 49 comes from a newer Vornesk 2"}, {"Vers=0", "settings version 0 does not exist"}, {"0034=1e300", "is not from -1000000000 to 1000000000"},
    };
    // outputMode 77 differs from the default, and the memcmp against the copy taken before the
    // read shows that a refused descriptor leaves no field written, not even one read before the
    // failure.
    for (const auto& b : bad) {
        DescriptorItem item;
        ASSERT_TRUE(ParseDescriptorItem(b.item, &item, &error)) << b.item;
        q = Factory();
        q->outputMode = 77;
        const auto before = std::make_unique<Parameters>(*q);
        error.clear();
        EXPECT_FALSE(Read({item}, q.get(), &error)) << b.item;
        EXPECT_NE(error.find(b.why), std::string::npos) << b.item << ": " << error;
        EXPECT_EQ(std::memcmp(q.get(), before.get(), sizeof(Parameters)), 0) << b.item;
    }
}

// ---- through the filter record: selectors' view ----

struct Persistence : ::testing::Test {
    FilterRecord record{};
    PIDescriptorParameters descriptor{};
    Str255 errorString{};
    int16_t result = 0;
    // The fixture's own settings, data and storage are what the globals point at during each test;
    // data->storage is wired to storage in SetUp.
    std::unique_ptr<Parameters> params = Factory();
    std::unique_ptr<Data> data = std::make_unique<Data>();
    std::unique_ptr<TStorage1> storage = std::make_unique<TStorage1>();
    // Filled from mkdtemp in SetUp; every file that Path names lives here.
    std::string folder;

    // mkdtemp rewrites tmpl in place and returns it; folder copies the name before tmpl goes out
    // of scope.
    void SetUp() override {
        char tmpl[] = "/tmp/vornesk-persist-XXXXXX";
        folder = mkdtemp(tmpl);
        setenv("VORNESK_SUPPORT_DIR", folder.c_str(), 1);
        // Data is zeroed before storage is attached, so every field starts at zero except that
        // pointer.
        std::memset(static_cast<void*>(data.get()), 0, sizeof(Data));
        data->storage = storage.get();
        // This host signature counts as one that is asked for scripting parameters;
        // ScriptParametersReadAndWritten switches it to check a host that is not.
        record.hostSig = MakeFourCC("test");
        record.handleProcs = HostServicesHandleProcs();
        record.errorString = &errorString;
        descriptor.readDescriptorProcs = HostServicesReadDescriptorProcs();
        descriptor.writeDescriptorProcs = HostServicesWriteDescriptorProcs();
        record.descriptorParameters = &descriptor;
        gFilterRecord = &record;
        gResult = &result;
        gParams = params.get();
        gData = data.get();
    }
    // The descriptor handle left in descriptor at the end of a test is disposed here, and the
    // folder is removed with everything the test wrote into it.
    void TearDown() override {
        DisposeHandle(descriptor.descriptor);
        gFilterRecord = nullptr;
        gResult = nullptr;
        gParams = nullptr;
        gData = nullptr;
        std::system(("rm -rf '" + folder + "'").c_str());
        unsetenv("VORNESK_SUPPORT_DIR");
    }
    std::string Path(const char* name) const { return folder + "/" + name; }
};

// Only three keys are given; every other setting comes from the read starting again at the factory
// values.
TEST_F(Persistence, ScriptParametersReadAndWritten) {
    std::string error;
    std::vector<DescriptorItem> items;
    for (const char* text : {"Vers=48", "Foky=Foty:Ft51", "0036=33.5"}) {
        DescriptorItem item;
        ASSERT_TRUE(ParseDescriptorItem(text, &item, &error));
        items.push_back(item);
    }
    descriptor.descriptor = NewDescriptorHandle(items);
    descriptor.playInfo = plugInDialogDisplay;
    params->glueMode = 9;   // not in the descriptor: the factory value returns
    EXPECT_TRUE(ScriptingParamsAreComing());
    // With the dialog-display play info, the read returns 1, sets showDialog to 1, maps Ft51 to
    // output mode 351 and spin to 33.5, and takes the descriptor handle, leaving null.
    EXPECT_EQ(ReadScriptParams_qev(), 1);
    EXPECT_EQ(result, noErr);
    EXPECT_EQ(data->showDialog, 1);
    EXPECT_EQ(params->outputMode, 351);
    EXPECT_FLOAT_EQ(params->spin, 33.5f);
    EXPECT_EQ(params->glueMode, 1);
    EXPECT_EQ(descriptor.descriptor, nullptr);

    // Writing back sends output mode 351 out as Ft51 again, so the mapping is the same both ways.
    WriteScriptParams_qev(data.get());
    std::vector<DescriptorItem> written;
    ASSERT_TRUE(DescriptorItemsFromHandle(descriptor.descriptor, &written));
    EXPECT_EQ(FormatDescriptorItem(*Find(written, "Foky")), "Foky=Foty:Ft51");

    // A descriptor the settings cannot take: nothing changes, the host is told.
    DisposeHandle(descriptor.descriptor);
    // Zz99 names no output mode: the read reports errReportString, leaves params byte for byte as
    // before, and puts the code in the host's error string.
    DescriptorItem bad;
    ASSERT_TRUE(ParseDescriptorItem("Foky=Foty:Zz99", &bad, &error));
    descriptor.descriptor = NewDescriptorHandle({bad});
    const auto before = std::make_unique<Parameters>(*params);
    ReadScriptParams_qev();
    EXPECT_EQ(result, errReportString);
    EXPECT_EQ(std::memcmp(params.get(), before.get(), sizeof(Parameters)), 0);
    // errorString is a Str255, a length byte followed by that many characters, so the text starts
    // at index 1.
    const std::string told(reinterpret_cast<const char*>(errorString + 1), errorString[0]);
    EXPECT_NE(told.find("Zz99"), std::string::npos) << told;

    // Hosts that fumble scripting are never asked.
    result = noErr;
    // With this signature ScriptingParamsAreComing answers false and the read does nothing: it
    // returns 0, leaves showDialog at 7 and does not take the handle, which TearDown then
    // disposes.
    descriptor.descriptor = NewDescriptorHandle(items);
    record.hostSig = MakeFourCC("PSP8");
    data->showDialog = 7;
    EXPECT_FALSE(ScriptingParamsAreComing());
    EXPECT_EQ(ReadScriptParams_qev(), 0);
    EXPECT_EQ(data->showDialog, 7);
    EXPECT_NE(descriptor.descriptor, nullptr);
}

// The reader yields the three keys in the order they were written, even though none of them is in
// kSettingsKeys.
TEST_F(Persistence, ShortStringsThroughTheHostProcedures) {
    PIWriteDescriptor writer = HostOpenWriter();
    ASSERT_NE(writer, nullptr);
    const std::string longName(300, 'x');
    EXPECT_EQ(writeShortCStringToScript("little planet", MakeFourCC("name"), writer), noErr);
    EXPECT_EQ(writeShortCStringToScript(longName.c_str(), MakeFourCC("long"), writer), noErr);
    EXPECT_EQ(ZPIPutInt(writer, MakeFourCC("numb"), 7), noErr);
    PIDescriptorHandle h = nullptr;
    descriptor.writeDescriptorProcs->closeWriteDescriptorProc(writer, &h);

    PIReadDescriptor reader = HostOpenReader(h, kSettingsKeys);
    ASSERT_NE(reader, nullptr);
    // 256 bytes hold at most 255 characters and the terminator; the 300-character name comes back
    // cut to its first 255.
    char buffer[256];
    DescriptorKeyID key;
    DescriptorTypeID type;
    int32_t flags;
    ASSERT_TRUE(ZPIGetKey(reader, &key, &type, &flags));
    EXPECT_EQ(readShortCStringFromScript(buffer, key, reader), noErr);
    EXPECT_STREQ(buffer, "little planet");
    ASSERT_TRUE(ZPIGetKey(reader, &key, &type, &flags));
    EXPECT_EQ(readShortCStringFromScript(buffer, key, reader), noErr);
    EXPECT_EQ(std::string(buffer), longName.substr(0, 255));
    ASSERT_TRUE(ZPIGetKey(reader, &key, &type, &flags));
    // Reading an integer-typed key as a string fails and leaves the buffer empty.
    EXPECT_NE(readShortCStringFromScript(buffer, key, reader), noErr);   // an integer
    EXPECT_STREQ(buffer, "");
    descriptor.readDescriptorProcs->closeReadDescriptorProc(reader);
    DisposeHandle(h);
}

// Each wrapper is one call into the filter record's procedures: what it
// puts the descriptor holds under its key and type, and what it gets is that.
TEST_F(Persistence, WrappersPutAndGetEachType) {
    PIWriteDescriptor writer = HostOpenWriter();
    ASSERT_NE(writer, nullptr);
    // The float wrapper takes its value by pointer.
    const double half = -2.5;
    EXPECT_EQ(ZPIPutInt(writer, MakeFourCC("intg"), -123456), noErr);
    EXPECT_EQ(ZPIPutEnum(writer, MakeFourCC("enum"), MakeFourCC("Foty"), MakeFourCC("Fo70")), noErr);
    EXPECT_EQ(ZPIPutBoolean(writer, MakeFourCC("yes "), true), noErr);
    // Four-character keys keep their trailing spaces, so "yes " and "no  " are distinct keys.
    EXPECT_EQ(ZPIPutBoolean(writer, MakeFourCC("no  "), false), noErr);
    EXPECT_EQ(ZPIPutFloat(writer, MakeFourCC("flot"), &half), noErr);
    PIDescriptorHandle h = nullptr;
    descriptor.writeDescriptorProcs->closeWriteDescriptorProc(writer, &h);

    std::vector<DescriptorItem> items;
    ASSERT_TRUE(DescriptorItemsFromHandle(h, &items));
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(FormatDescriptorItem(items[0]), "intg=-123456");
    EXPECT_EQ(FormatDescriptorItem(items[1]), "enum=Foty:Fo70");
    EXPECT_EQ(items[2].type, typeBoolean);
    EXPECT_TRUE(items[2].boolean);
    EXPECT_EQ(items[3].type, typeBoolean);
    EXPECT_FALSE(items[3].boolean);
    EXPECT_EQ(items[4].type, typeFloat);
    EXPECT_EQ(items[4].number, -2.5);

    PIReadDescriptor reader = HostOpenReader(h, kSettingsKeys);
    ASSERT_NE(reader, nullptr);
    DescriptorKeyID key = 0;
    DescriptorTypeID type = 0;
    int32_t flags = 0, i = 0;
    DescriptorEnumID code = 0;
    Boolean b = false;
    double d = 0;
    ASSERT_TRUE(ZPIGetKey(reader, &key, &type, &flags));
    EXPECT_EQ(key, MakeFourCC("intg"));
    EXPECT_EQ(ZPIGetInt(reader, &i), noErr);
    EXPECT_EQ(i, -123456);
    ASSERT_TRUE(ZPIGetKey(reader, &key, &type, &flags));
    EXPECT_EQ(type, typeEnumerated);
    EXPECT_EQ(ZPIGetEnum(reader, &code), noErr);
    EXPECT_EQ(code, MakeFourCC("Fo70"));
    ASSERT_TRUE(ZPIGetKey(reader, &key, &type, &flags));
    EXPECT_EQ(ZPIGetBoolean(reader, &b), noErr);
    EXPECT_TRUE(b);
    ASSERT_TRUE(ZPIGetKey(reader, &key, &type, &flags));
    // b is set to true first, so a call that leaves it alone would fail the check for false.
    b = true;
    EXPECT_EQ(ZPIGetBoolean(reader, &b), noErr);
    EXPECT_FALSE(b);
    ASSERT_TRUE(ZPIGetKey(reader, &key, &type, &flags));
    EXPECT_EQ(key, MakeFourCC("flot"));
    EXPECT_EQ(ZPIGetFloat(reader, &d), noErr);
    EXPECT_EQ(d, -2.5);
    // After the five written keys, ZPIGetKey reports that the descriptor is exhausted.
    EXPECT_FALSE(ZPIGetKey(reader, &key, &type, &flags));
    descriptor.readDescriptorProcs->closeReadDescriptorProc(reader);
    DisposeHandle(h);

    // A host without descriptor procedures is answered, not called.
    record.descriptorParameters = nullptr;
    EXPECT_EQ(ZPIPutInt(writer, MakeFourCC("intg"), 1), paramErr);
    EXPECT_EQ(ZPIGetFloat(reader, &d), paramErr);
    EXPECT_FALSE(ZPIGetKey(reader, &key, &type, &flags));
}

// Procedures a host leaves out make the settings' write and read fail with
// the host's error for that key, where they were called through null before.
TEST_F(Persistence, MissingDescriptorProceduresAreAnErrorNotACall) {
    // A copy of the host procedures with putFloatProc removed; the rest still point at the host
    // service.
    WriteDescriptorProcs w = *HostServicesWriteDescriptorProcs();
    w.putFloatProc = nullptr;
    PIWriteDescriptor writer = w.openWriteDescriptorProc();
    // The write reports paramErr but carries on past each key it cannot put, so the remaining keys
    // are still written.
    EXPECT_EQ(PutSettingsToDescriptor(params.get(), &w, writer), paramErr);
    PIDescriptorHandle h = nullptr;
    w.closeWriteDescriptorProc(writer, &h);
    std::vector<DescriptorItem> items;
    ASSERT_TRUE(DescriptorItemsFromHandle(h, &items));
    DisposeHandle(h);
    // Every key but the six floats, the nine colour components and "0015".
    EXPECT_EQ(items.size(), 44u - 6u - 9u);

    // Only getBooleanProc is removed; the descriptor is written with the full procedures, so the
    // key at 0011 exists and has its proper type.
    ReadDescriptorProcs r = *HostServicesReadDescriptorProcs();
    r.getBooleanProc = nullptr;
    h = NewDescriptorHandle(Write(*params));
    PIReadDescriptor reader = r.openReadDescriptorProc(h, kSettingsKeys);
    auto q = Factory();
    q->outputMode = 77;
    std::string error;
    // The read stops at 0011, reports it as the wrong type and leaves outputMode at 77: nothing it
    // read before that key is applied.
    EXPECT_FALSE(GetSettingsFromDescriptor(q.get(), &r, reader, &error));
    EXPECT_EQ(error, "the value under 0011 has the wrong type");
    EXPECT_EQ(q->outputMode, 77);
    r.closeReadDescriptorProc(reader);
    DisposeHandle(h);
}

TEST_F(Persistence, CachedSettings) {
    params->outputMode = 94;
    params->cubemap_pixels = 640;
    // The cache holds every setting, so cubemap_pixels, which is outside the undo snapshot set, is
    // written too; the file is exactly 99 * 4 = 396 bytes.
    ASSERT_EQ(Settings2Cache(kCachedSettingsName), 0);
    struct stat st;
    ASSERT_EQ(stat(Path(kCachedSettingsName).c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 99 * 4);

    // Resetting to the defaults first means the checked values can only have come from the file.
    GrabDefaultSettings(params.get());
    EXPECT_EQ(Cache2Settings(kCachedSettingsName), 0);
    EXPECT_EQ(params->outputMode, 94);
    EXPECT_EQ(params->cubemap_pixels, 640);

    // A damaged cache is refused and the settings stay; so does a missing one.
    ASSERT_EQ(truncate(Path(kCachedSettingsName).c_str(), 50), 0);
    params->outputMode = 12;
    EXPECT_NE(Cache2Settings(kCachedSettingsName), 0);
    EXPECT_EQ(params->outputMode, 12);
    unlink(Path(kCachedSettingsName).c_str());
    // A missing cache answers -43.
    EXPECT_EQ(Cache2Settings(kCachedSettingsName), -43);
    EXPECT_EQ(params->outputMode, 12);
}

// Only a settings file read on request announces its name, and only when
// it was read; the cache, undo and dot reads announce nothing.
TEST_F(Persistence, OnlyARequestedSettingsFileAnnouncesItsName) {
    // The observer records each preset name announced while the test runs; it is removed at the
    // end so the lambda never outlives names.
    std::vector<std::string> names;
    NSNotificationCenter_addObserver(this, kNewPresetNameNotification,
                                     [&names](const NSUserInfo& info) { names.push_back(info.at(kPresetNameKey)); });
    // These three writes set up a settings file, a cache and memory dot 2; none of them announces
    // anything.
    ASSERT_EQ(FileZerp_WriteSettingsFile_path(Path("sunny day.q2q"), 0), 0);
    ASSERT_EQ(Settings2Cache(kCachedSettingsName), 0);
    ASSERT_EQ(FileZerp_saveToMemoryDot(2, gData), 0);
    EXPECT_EQ(FileZerp_ReadSettingsFile_path(Path("sunny day.q2q")), 0);
    EXPECT_EQ(names, std::vector<std::string>{"sunny day.q2q"});
    EXPECT_EQ(FileZerp_ReadSettingsFileQuietly(Path("sunny day.q2q")), 0);
    EXPECT_EQ(Cache2Settings(kCachedSettingsName), 0);
    EXPECT_EQ(FileZerp_loadFromMemoryDot(2, gData), 0);
    // Truncated to 50 bytes, the settings file is refused and announces nothing; a missing one
    // answers -43.
    ASSERT_EQ(truncate(Path("sunny day.q2q").c_str(), 50), 0);
    EXPECT_NE(FileZerp_ReadSettingsFile_path(Path("sunny day.q2q")), 0);
    EXPECT_EQ(FileZerp_ReadSettingsFile_path(Path("missing.q2q")), -43);
    EXPECT_EQ(names.size(), 1u);
    NSNotificationCenter_removeObserver(this);
}

TEST_F(Persistence, MemoryDotMap) {
    // Every third flag is set, so flags 0 and 1 differ in the file and each value's position can
    // be checked.
    for (int i = 0; i < kMemDotCount; ++i) MemDotIsPersistent[i] = i % 3 == 0 ? 1 : 0;
    gMemDotFlagsKnown = true;
    WriteInvocationBracketingSettingsFile(kMemDotMapName);
    FILE* f = std::fopen(Path(kMemDotMapName).c_str(), "rb");
    ASSERT_NE(f, nullptr);
    unsigned char bytes[200];
    // Reading up to 200 bytes would expose a file longer than the map's 104 bytes.
    const size_t n = std::fread(bytes, 1, sizeof bytes, f);
    std::fclose(f);
    EXPECT_EQ(n, size_t(kMemDotMapBytes));
    // 104 bytes is one big-endian word holding 48 followed by 25 four-byte flags: 4 + 25 * 4.
    EXPECT_EQ(kMemDotMapBytes, 104);
    EXPECT_EQ(bytes[0] | bytes[1] | bytes[2], 0);
    // The version word's low byte is byte 3; flag 0 (set, 0 % 3 == 0) ends at byte 7 and flag 1
    // (clear) at byte 11.
    EXPECT_EQ(bytes[3], 48);
    EXPECT_EQ(bytes[4 + 3], 1);
    EXPECT_EQ(bytes[8 + 3], 0);

    // Clearing the flags and marking them unknown means only the read can bring back the pattern
    // and set gMemDotFlagsKnown.
    for (int32_t& flag : MemDotIsPersistent) flag = 0;
    gMemDotFlagsKnown = false;
    ReadInvocationBracketingSettingsFile(kMemDotMapName);
    EXPECT_TRUE(gMemDotFlagsKnown);
    for (int i = 0; i < kMemDotCount; ++i) EXPECT_EQ(MemDotIsPersistent[i], i % 3 == 0 ? 1 : 0) << i;
    for (int32_t& flag : MemDotIsPersistent) flag = 0;
    gMemDotFlagsKnown = false;
}

// The map is applied only when it is exactly the word 48 and 25 flags of 0
// or 1: a damaged map changes no flag (today's flags stay), and shut-down
// writes a sound one in its place.
TEST_F(Persistence, MalformedMemoryDotMapChangesNoFlag) {
    // word packs a value as four big-endian bytes; map builds a version word followed by flagCount
    // flags of 1, except that flag 7 takes odd.
    auto word = [](int32_t v) {
        return std::string{char(uint32_t(v) >> 24), char(uint32_t(v) >> 16), char(uint32_t(v) >> 8), char(v)};
    };
    auto map = [&](int32_t version, int flagCount, int32_t odd) {
        std::string bytes = word(version);
        for (int i = 0; i < flagCount; ++i) bytes += word(i == 7 ? odd : 1);
        return bytes;
    };
    struct Case {
        const char* what;
        std::string bytes;
    };
    // A sound map is 104 bytes; these cases are 100, 103, 108, 105, 104 with a wrong version or a
    // flag outside 0 and 1, and 0 bytes.
    const Case cases[] = {
        {"short by one flag", map(48, 24, 1)},
        {"short by one byte", map(48, 25, 1).substr(0, 103)},
        {"a flag too many", map(48, 26, 1)},
        {"a byte too many", map(48, 25, 1) + '\0'},
        {"version 47", map(47, 25, 1)},
        {"version 49", map(49, 25, 1)},
        {"a flag of 2", map(48, 25, 2)},
        {"a flag of -1", map(48, 25, -1)},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        FILE* f = std::fopen(Path(kMemDotMapName).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
        std::fclose(f);
        // Alternating flags make any change visible; gMemDotFlagsKnown is cleared so the check
        // shows that even a refused map marks the flags as known.
        for (int i = 0; i < kMemDotCount; ++i) MemDotIsPersistent[i] = i % 2;
        gMemDotFlagsKnown = false;
        ReadInvocationBracketingSettingsFile(kMemDotMapName);
        EXPECT_TRUE(gMemDotFlagsKnown) << c.what;
        for (int i = 0; i < kMemDotCount; ++i) EXPECT_EQ(MemDotIsPersistent[i], i % 2) << c.what << ", flag " << i;
    }
    // The sound map of all ones is taken.
    FILE* f = std::fopen(Path(kMemDotMapName).c_str(), "wb");
    const std::string sound = map(48, 25, 1);
    std::fwrite(sound.data(), 1, sound.size(), f);
    std::fclose(f);
    // Here gMemDotFlagsKnown is still true from the last case, and a sound map replaces every
    // flag.
    ReadInvocationBracketingSettingsFile(kMemDotMapName);
    for (int i = 0; i < kMemDotCount; ++i) EXPECT_EQ(MemDotIsPersistent[i], 1) << i;
    for (int32_t& flag : MemDotIsPersistent) flag = 0;
    gMemDotFlagsKnown = false;
}

// Files written while the disk is full (the file-size limit stands in for
// it: writes past it fail with EFBIG): each write says it failed, the file it
// would have replaced keeps its old content, no half-written file is left in
// the folder, and an undo slot whose file was not written is not taken for
// one on file.
TEST_F(Persistence, WritesToAFullDiskFailAndKeepTheOldFiles) {
    // The baseline: the cache, the map, memory dot 4 and two undo snapshots taken with files, so
    // undo files 0 and 1 both exist before the disk fills.
    for (int i = 0; i < kMemDotCount; ++i) MemDotIsPersistent[i] = i % 3 == 0;
    gMemDotFlagsKnown = true;
    params->outputMode = 94;
    ASSERT_EQ(Settings2Cache(kCachedSettingsName), 0);
    ASSERT_EQ(WriteInvocationBracketingSettingsFile(kMemDotMapName), 0);
    ASSERT_EQ(SaveToMemoryDot(4), 0);
    const char* dot = "Vornesk 2 A memory dot 4.q2q";
    UndoSnapshotCocoa(1);
    UndoSnapshotCocoa(1);
    const int32_t slot = data->undoSlot;
    ASSERT_EQ(storage->undoOnFile[slot], 1);
    // Yields an empty string for a file that cannot be opened, so a vanished file compares unequal
    // to its old content.
    auto contents = [&](const char* name) {
        std::string bytes;
        if (FILE* f = std::fopen(Path(name).c_str(), "rb")) {
            char buffer[4096];
            for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
            std::fclose(f);
        }
        return bytes;
    };
    const std::string names[] = {kCachedSettingsName, kMemDotMapName, dot, kUndoFileNames[0], kUndoFileNames[1]};
    std::vector<std::string> before;
    for (const std::string& n : names) before.push_back(contents(n.c_str()));

    // New settings and flags mean that any write that did get through would change a file's bytes.
    params->outputMode = 95;
    for (int32_t& flag : MemDotIsPersistent) flag = 1;
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // SIGXFSZ is ignored so a write past the limit fails with EFBIG instead of ending the process;
    // 40 bytes is below both the 104-byte map and the 396-byte cache.
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tiny = saved;
    tiny.rlim_cur = 40;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    const int16_t cache = Settings2Cache(kCachedSettingsName);
    const int16_t map = WriteInvocationBracketingSettingsFile(kMemDotMapName);
    const int16_t memoryDot = SaveToMemoryDot(4);
    // A third snapshot, taken while the limit holds, claims a new slot whose undo file cannot be
    // written.
    UndoSnapshotCocoa(1);
    const int32_t failedSlot = data->undoSlot;
    // The limit and the handler are restored before any check, so a failing assertion cannot leave
    // later tests unable to write.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_NE(cache, 0);
    EXPECT_NE(map, 0);
    EXPECT_NE(memoryDot, 0);
    EXPECT_EQ(storage->undoOnFile[failedSlot], 0);
    EXPECT_EQ(storage->undoFilled[failedSlot], 1);  // the snapshot itself is kept
    for (size_t i = 0; i < std::size(names); ++i) EXPECT_EQ(contents(names[i].c_str()), before[i]) << names[i];
    // Nothing else is left in the folder.
    int entries = 0;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) entries += e->d_name[0] != '.' || std::strlen(e->d_name) > 2;
        closedir(d);
    }
    // Exactly the five files are there, so no temporary or partial file survived a failed write.
    EXPECT_EQ(entries, int(std::size(names)));
    // Undoing back to that snapshot takes its fields, not the stale file left
    // in its slot (written with output mode 94).
    UndoRead();
    EXPECT_EQ(params->outputMode, 94);
    // The second undo goes back to where the first one began, output mode 95.
    UndoRead();
    EXPECT_EQ(params->outputMode, 95);

    // A name taken by a folder cannot be written either.
    ASSERT_EQ(unlink(Path(kCachedSettingsName).c_str()), 0);
    ASSERT_EQ(mkdir(Path(kCachedSettingsName).c_str(), 0755), 0);
    EXPECT_NE(Settings2Cache(kCachedSettingsName), 0);
    for (int32_t& flag : MemDotIsPersistent) flag = 0;
    gMemDotFlagsKnown = false;
}

TEST_F(Persistence, MemoryDotsKeepTheirSettings) {
    params->outputMode = 300;
    // Dot 3 is written as its own file in the folder.
    ASSERT_EQ(SaveToMemoryDot(3), 0);
    struct stat st;
    EXPECT_EQ(stat(Path("Vornesk 2 A memory dot 3.q2q").c_str(), &st), 0);
    params->outputMode = 4;
    // LoadFromMemoryDotCocoa restores the settings saved with dot 3, bringing outputMode back from
    // 4 to 300.
    EXPECT_EQ(LoadFromMemoryDotCocoa(3), 0);
    EXPECT_EQ(params->outputMode, 300);
    // A dot never saved answers -43 and leaves the settings.
    EXPECT_EQ(LoadFromMemoryDotCocoa(9), -43);
    EXPECT_EQ(params->outputMode, 300);
}

// A memory dot carries a preview of the result; the gallery reads it back
// at the size it wants.
TEST_F(Persistence, MemoryDotPreview) {
    // The preview pyramid gets a colour image of kPreviewSide by kPreviewSide; columns below 64
    // have a first channel of 250 and the rest 10, with the other channels 40, 200 and 255
    // everywhere.
    BufferProcs procs{};
    InitPyramidProcs(&data->previewPyramid, &procs);
    ASSERT_EQ(TryToAllocatePyramid_2006(&data->previewPyramid, kPreviewSide, kPreviewSide, kPyrColour8, 0, 0), 1);
    for (int64_t y = 0; y < kPreviewSide; ++y)
        for (int64_t x = 0; x < kPreviewSide; ++x)
            set_pyramid_sample_point4(x, y, &data->previewPyramid, 0, x < 64 ? 250 : 10, 40, 200, 255);
    // The dot is saved after the preview is painted, so the dot file carries that image.
    ASSERT_EQ(SaveToMemoryDot(2), 0);
    const int fd = open(Path("Vornesk 2 A memory dot 2.q2q").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    PyramidDescriptor small{};
    InitPyramidProcs(&small, &procs);
    params->outputMode = 33;
    // Reading the preview at width 32 returns 1 and fills small, but applies none of the file's
    // settings: outputMode stays at 33.
    EXPECT_EQ(LoadPresetPreviewIntoPyr_Thingie(fd, &small, data.get(), 32), 1);
    EXPECT_EQ(params->outputMode, 33);
    ASSERT_EQ(small.width[0], 32);
    const uint32_t left = get_pyramid_sample_point4_raw(4, 16, &small, 0);
    const uint32_t right = get_pyramid_sample_point4_raw(28, 16, &small, 0);
    // The first channel is the sample's top byte; the tolerance of 12 allows for resampling. A
    // sample near the left edge still reads about 250, and one near the right edge about 10.
    EXPECT_NEAR(double(left >> 24), 250, 12);
    EXPECT_NEAR(double(right >> 24), 10, 12);
    EXPECT_NEAR(double((right >> 8) & 255), 200, 12);
    DisposePyramidData(&small);

    // A file without a preview gives 0 and leaves the shared preview the grey
    // ramp painted before reading: row r grey 255 - r, opaque, every column.
    ASSERT_EQ(Settings2Cache(kCachedSettingsName), 0);
    const int plain = open(Path(kCachedSettingsName).c_str(), O_RDONLY);
    EXPECT_EQ(LoadPresetPreviewIntoPyr_Thingie(plain, &small, data.get(), 32), 0);
    // Each case gives x, y and the expected grey; the differing columns show that the grey depends
    // only on the row, for example row 64 giving 255 - 64 = 191.
    const int64_t cases[][3] = {{0, 0, 255}, {90, 10, 245}, {3, 64, 191}, {127, 127, 128}};
    for (const auto& k : cases) {
        const uint32_t grey = uint32_t(k[2]);
        EXPECT_EQ(get_pyramid_sample_point4_raw(k[0], k[1], &data->previewPyramid, 0),
                  grey << 24 | grey << 16 | grey << 8 | 255u)
            << k[0] << "," << k[1];
    }
    DisposePyramidData(&data->previewPyramid);
}

TEST_F(Persistence, Undo) {
    // With no snapshot taken, undo changes nothing and outputMode keeps its factory value of 1.
    UndoRead();   // before any snapshot: nothing
    EXPECT_EQ(params->outputMode, 1);

    params->outputMode = 5;
    params->cubemap_pixels = 300;   // not in the snapshot set: comes back from the undo file
    // A flag of 1 writes the slot's undo file too; the two snapshots create undo files 0 and 1.
    UndoSnapshotCocoa(1);
    params->outputMode = 7;
    params->cubemap_pixels = 400;
    SetPresetName(params.get(), "second");
    UndoSnapshotCocoa(1);
    struct stat st;
    EXPECT_EQ(stat(Path("Vornesk 2 undo 0").c_str(), &st), 0);
    EXPECT_EQ(stat(Path("Vornesk 2 undo 1").c_str(), &st), 0);

    params->outputMode = 9;
    // The first undo after two snapshots lands on the earlier one: outputMode 5, with
    // cubemap_pixels 300 read from its file.
    UndoRead();
    EXPECT_EQ(params->outputMode, 5);
    EXPECT_EQ(params->cubemap_pixels, 300);
    UndoRead();   // a second undo returns to where the first began
    EXPECT_EQ(params->outputMode, 7);
    EXPECT_EQ(params->cubemap_pixels, 400);
    EXPECT_STREQ(params->presetName, "second");

    // Without files the snapshot fields alone come back.
    params->outputMode = 20;
    // With a flag of 0 no file is written, so undo brings back outputMode 20 but leaves
    // cubemap_pixels at 999.
    UndoSnapshotCocoa(0);
    params->outputMode = 21;
    UndoSnapshotCocoa(0);
    params->cubemap_pixels = 999;
    UndoRead();
    EXPECT_EQ(params->outputMode, 20);
    EXPECT_EQ(params->cubemap_pixels, 999);
}

// The plain entry hands its flag on: with 1 the slot is also written as its
// undo file, with 0 only the snapshot fields are kept.
TEST_F(Persistence, PlainUndoSnapshotWritesTheFileOnlyWhenAsked) {
    struct stat st;
    params->outputMode = 30;
    // A flag of 0 fills the slot without writing its file, so the slot's undo file does not exist.
    UndoSnapshot(0);
    const int32_t first = data->undoSlot;
    EXPECT_EQ(storage->undoFilled[first], 1);
    EXPECT_EQ(storage->undoOnFile[first], 0);
    EXPECT_NE(stat(Path(kUndoFileNames[first]).c_str(), &st), 0);
    params->outputMode = 31;
    // The next snapshot takes a different slot and, with a flag of 1, writes that slot's file.
    UndoSnapshot(1);
    const int32_t second = data->undoSlot;
    EXPECT_NE(second, first);
    EXPECT_EQ(storage->undoOnFile[second], 1);
    EXPECT_EQ(stat(Path(kUndoFileNames[second]).c_str(), &st), 0);
    params->outputMode = 32;
    UndoRead();
    // As in Undo, the first undo after two snapshots returns the earlier snapshot's value, 30.
    EXPECT_EQ(params->outputMode, 30);
}

// The snapshot set, field by field: each of its fields is copied whole, and
// the brick, cube-map and export-size fields, the preview quality, the
// orientation switch and variant and the three reserved words beside them
// are left alone.
TEST_F(Persistence, SnapshotCopiesItsFieldsAndNoOthers) {
    struct Field {
        const char* name;
        size_t offset, size;
    };
// F records a field's name for the failure message, together with its offset and size, so whole
// fields can be compared byte by byte.
#define F(f) Field{#f, offsetof(Parameters, f), sizeof(Parameters::f)}
    const Field inSet[] = {
        F(line_color), F(tab_color), F(background_color), F(auxColor4), F(auxColor5), F(auxColor6),
        F(auxColor7), F(auxColor8), F(auxColor9), F(inputMode), F(reservedInt1), F(reservedInt2),
        F(reservedInt3), F(latitudeDegrees), F(spinDegrees), F(reservedInt4), F(reservedInt5),
        F(reservedInt6), F(reservedInt7), F(outputMode), F(flip), F(hqpr), F(graticuleLevel),
        F(reservedInt8), F(longitudeDegrees), F(tabsInteger), F(sharpenInteger), F(renderIntA),
        F(fovDegrees), F(reservedInt9), F(renderIntB), F(reservedInt10), F(reservedInt11),
        F(reservedInt12), F(reservedInt13), F(faces), F(renderIntC), F(reservedInt14), F(randomSeed),
        F(reservedFloats), F(glueMode), F(transparent_gaps), F(indicatrix), F(edges), F(anamorph),
        F(dehalo), F(grid), F(latitude), F(longitude), F(spin), F(FOV), F(tabs), F(sharpen)};
    const Field outside[] = {
        F(lego_layers), F(reservedInt16), F(legoBrickMask), F(legoFlag1), F(legoFlag2), F(legoFlag3),
        F(lego_diffuse_colors), F(lego_plates), F(cubemap_pixels), F(export_pixels), F(previewquality),
        F(orientationByProgram), F(twirlVariant), F(reservedInt15), F(reservedInt17)};
#undef F
    auto* from = reinterpret_cast<unsigned char*>(params.get());
    // The pattern 37 * i + 11 makes neighbouring bytes differ by 37, so a field copied short or
    // from the wrong offset would not compare equal.
    for (size_t i = 0; i < sizeof(Parameters); ++i) from[i] = uint8_t(37 * i + 11);
    std::strcpy(params->presetName, "snapped");
    auto copy = std::make_unique<Parameters>();
    auto* to = reinterpret_cast<unsigned char*>(copy.get());
    std::memset(to, 0, sizeof(Parameters));
    // Ferreting copies the set fields and the preset name from gParams into copy; copy started all
    // zero, so every field outside the set must still be zero.
    Ferreting(copy.get());
    EXPECT_STREQ(copy->presetName, "snapped");
    const std::vector<unsigned char> zero(sizeof(Parameters), 0);
    for (const Field& f : inSet) EXPECT_EQ(std::memcmp(to + f.offset, from + f.offset, f.size), 0) << f.name;
    for (const Field& f : outside) EXPECT_EQ(std::memcmp(to + f.offset, zero.data(), f.size), 0) << f.name;

    // And back: the fields outside the set keep what Parameters holds.
    auto back = std::make_unique<Parameters>(*copy);
    std::memset(from, 0, sizeof(Parameters));
    UnFerreting(back.get());
    for (const Field& f : inSet) EXPECT_EQ(std::memcmp(from + f.offset, to + f.offset, f.size), 0) << f.name;
    for (const Field& f : outside) EXPECT_EQ(std::memcmp(from + f.offset, zero.data(), f.size), 0) << f.name;
    EXPECT_STREQ(params->presetName, "snapped");
}

// copy starts at the factory values, and its cubemap_pixels of 256 shows that Ferreting does not
// copy that field.
TEST_F(Persistence, RenderSnapshot) {
    auto copy = Factory();
    params->outputMode = 62;
    params->latitude = 10;
    params->cubemap_pixels = 123;
    Ferreting(copy.get());
    EXPECT_EQ(copy->outputMode, 62);
    EXPECT_EQ(copy->cubemap_pixels, 256);   // not in the set
    params->outputMode = 1;
    params->latitude = 0;
    // Restoring the snapshot brings back output mode 62 and latitude 10, while cubemap_pixels
    // keeps its current value of 123 rather than the snapshot's 256.
    DoTheFerret(copy.get(), 1);
    EXPECT_EQ(params->outputMode, 62);
    EXPECT_FLOAT_EQ(params->latitude, 10);
    EXPECT_EQ(params->cubemap_pixels, 123);
}

}  // namespace
