// The host's handle, buffer and descriptor procedures as a plug-in uses them.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/host/buffers.h"
#include "platform/host/descriptors.h"
#include "platform/host/handles.h"
#include "platform/host/resources.h"
#include "platform/host/host_services.h"
#include "platform/host/result_codes.h"

namespace {

// newProc zero-fills; while locked the size cannot change, and after unlocking a resize keeps the
// old bytes and zero-fills the new ones, as the checks on bytes 999, 1000 and 4999 show.
TEST(HostHandles, NewHandlesAreZeroedAndResizeKeepsContents) {
    HandleProcs* procs = HostServicesHandleProcs();
    ASSERT_EQ(procs->numHandleProcs, 8);
    Handle h = procs->newProc(1000);
    ASSERT_NE(h, nullptr);
    Ptr p = procs->lockProc(h, true);
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(p[i], 0) << i;
    std::memset(p, 7, 1000);
    // A locked handle keeps its address, so it cannot be resized.
    EXPECT_EQ(procs->setSizeProc(h, 5000), memLockedErr);
    procs->unlockProc(h);
    ASSERT_EQ(procs->setSizeProc(h, 5000), noErr);
    EXPECT_EQ(procs->getSizeProc(h), 5000);
    p = procs->lockProc(h, false);
    EXPECT_EQ(p[999], 7);
    EXPECT_EQ(p[1000], 0);
    EXPECT_EQ(p[4999], 0);
    procs->unlockProc(h);
    // Host handles are system handles: DisposeHandle frees them, twice is harmless.
    int32_t alive = HostHandlesAlive();
    DisposeHandle(h);
    EXPECT_EQ(HostHandlesAlive(), alive - 1);
    // A second disposal through the procs does nothing, and the disposed handle no longer locks.
    procs->disposeProc(h);
    EXPECT_EQ(procs->lockProc(h, false), nullptr);
    // A negative size gives no handle, while a zero-size handle still locks to a non-null address.
    EXPECT_EQ(procs->newProc(-1), nullptr);
    Handle empty = NewHandle(0);
    EXPECT_NE(HLock(empty), nullptr);
    DisposeHandle(empty);
}

TEST(HostBuffers, AllocationsCountAgainstTheLimit) {
    BufferProcs* procs = HostServicesBufferProcs();
    // What is in use now, from the space left under the largest limit.
    SetHostBufferLimit(INT32_MAX);
    // Under a limit of INT32_MAX the space left is INT32_MAX minus what is in use, so the
    // subtraction recovers the use; a limit of that use plus 10000 then leaves exactly 10000 free.
    const int64_t inUse = INT32_MAX - int64_t(procs->spaceProc());
    SetHostBufferLimit(inUse + 10000);
    BufferID a = nullptr, b = nullptr, c = nullptr;
    ASSERT_EQ(procs->allocateProc(6000, &a), noErr);
    // 10000 free less 6000 allocated leaves 4000.
    EXPECT_EQ(procs->spaceProc(), 4000);
    // 6000 exceeds the 4000 left, so the call fails and leaves the id null.
    EXPECT_EQ(procs->allocateProc(6000, &b), memFullErr);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(procs->allocateProc(-5, &c), paramErr);
    Ptr p = procs->lockProc(a, true);
    ASSERT_NE(p, nullptr);
    std::memset(p, 1, 6000);
    procs->unlockProc(a);
    procs->freeProc(a);
    procs->freeProc(a);   // stale ids are ignored
    EXPECT_EQ(procs->lockProc(a, true), nullptr);
    // Freeing a returned its 6000 bytes, so the same request fits again.
    ASSERT_EQ(procs->allocateProc(6000, &b), noErr);
    procs->freeProc(b);
    // The default limit is restored so later tests are not bound by this one.
    SetHostBufferLimit(-1);   // back to the default
}

DescriptorItem Parse(const std::string& text) {
    DescriptorItem item;
    std::string error;
    // Every text given here must parse; a failure shows the text and the parser's error.
    EXPECT_TRUE(ParseDescriptorItem(text, &item, &error)) << text << ": " << error;
    return item;
}

// A reader of the descriptor at its first key; null when it has none.
PIReadDescriptor OpenAtFirstKey(PIDescriptorHandle h, DescriptorKeyID* key, DescriptorTypeID* type) {
    ReadDescriptorProcs* r = HostServicesReadDescriptorProcs();
    const DescriptorKeyID keys[] = {0};
    PIReadDescriptor reader = r->openReadDescriptorProc(h, keys);
    int32_t flags = 0;
    // A null reader is passed on as it is; one whose descriptor has no key is closed first, so
    // callers check only for null.
    if (reader && !r->getKeyProc(reader, key, type, &flags)) {
        r->closeReadDescriptorProc(reader);
        return nullptr;
    }
    return reader;
}

TEST(HostDescriptors, SettingsTextRoundTripsThroughAHandle) {
    // The texts cover float spellings, both booleans, an enumeration, a string with escaped quotes
    // and a backslash, and the smallest 32-bit integer.
    const char* texts[] = {"Vers=48", "0034=12.5", "0035=-3.0", "0036=1e-20", "0011=true", "0017=false",
                           "Fiky=Fity:Fi01", "Foky=Foty:<NO>", "name=\"a \\\"quoted\\\" \\\\ word\"",
                           "0008=-2147483648"};
    std::vector<DescriptorItem> items;
    for (const char* t : texts) SetDescriptorItem(&items, Parse(t));
    SetDescriptorItem(&items, Parse("Vers=47"));   // replaces, keeps the place
    // The list keeps ten items, and index 0 now reads Vers=47 while the rest match their texts.
    ASSERT_EQ(items.size(), std::size(texts));

    PIDescriptorHandle h = NewDescriptorHandle(items);
    std::vector<DescriptorItem> back;
    ASSERT_TRUE(DescriptorItemsFromHandle(h, &back));
    DisposeHandle(h);
    ASSERT_EQ(back.size(), items.size());
    EXPECT_EQ(FormatDescriptorItem(back[0]), "Vers=47");
    // Index 0 is skipped because its value was replaced.
    for (size_t i = 1; i < back.size(); ++i) EXPECT_EQ(FormatDescriptorItem(back[i]), texts[i]);
}

// An object holds items of every kind, an object among them; it travels
// through a handle and through its text as it was put.
TEST(HostDescriptors, ObjectsNestAndRoundTrip) {
    // Keys padded with spaces to four characters, a quoted string holding ; { and }, a nested
    // object and an empty one must all survive parsing and formatting.
    const std::string text = "rect=obj:Rctn{Top =1;name=\"a;b{c}\";in  =obj:Pnt {h   =2.5};none=obj:Empt{}}";
    const DescriptorItem item = Parse(text);
    ASSERT_EQ(item.type, typeObject);
    EXPECT_EQ(item.classID, MakeFourCC("Rctn"));
    ASSERT_EQ(item.object.size(), 4u);
    EXPECT_EQ(item.object[1].text, "a;b{c}");
    EXPECT_EQ(item.object[2].object.size(), 1u);
    EXPECT_EQ(FormatDescriptorItem(item), text);

    PIDescriptorHandle h = NewDescriptorHandle({Parse("Vers=48"), item});
    std::vector<DescriptorItem> back;
    ASSERT_TRUE(DescriptorItemsFromHandle(h, &back));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(FormatDescriptorItem(back[1]), text);

    // Put by a plug-in from a descriptor it closed before; its handle stays its own.
    WriteDescriptorProcs* w = HostServicesWriteDescriptorProcs();
    ASSERT_GE(w->numWriteDescriptorProcs, 9);
    PIWriteDescriptor writer = w->openWriteDescriptorProc();
    // putObjectProc stores the items of h under the key with class Sett; the test still owns and
    // later disposes h.
    EXPECT_EQ(w->putObjectProc(writer, MakeFourCC("obje"), MakeFourCC("Sett"), h), noErr);
    // A null handle is refused and adds no item, as the single item read back shows.
    EXPECT_EQ(w->putObjectProc(writer, MakeFourCC("bad "), MakeFourCC("Sett"), nullptr), paramErr);
    PIDescriptorHandle written = nullptr;
    ASSERT_EQ(w->closeWriteDescriptorProc(writer, &written), noErr);
    ASSERT_TRUE(DescriptorItemsFromHandle(written, &back));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(FormatDescriptorItem(back[0]), "obje=obj:Sett{Vers=48;" + text + "}");
    // A reader meets the object as a key of its type and cannot take it as a number.
    DescriptorKeyID key = 0;
    DescriptorTypeID type = 0;
    PIReadDescriptor reader = OpenAtFirstKey(written, &key, &type);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(type, typeObject);
    int32_t v = 0;
    EXPECT_EQ(HostServicesReadDescriptorProcs()->getIntegerProc(reader, &v), errWrongDescriptorType);
    HostServicesReadDescriptorProcs()->closeReadDescriptorProc(reader);
    DisposeHandle(written);
    DisposeHandle(h);
    for (const char* bad : {"o=obj:Rctn", "o=obj:Rc{}", "o=obj:Rctn{a=1", "o=obj:Rctn{abcd=\"x}", "o=obj:Rctn{x=1}"}) {
        DescriptorItem refused;
        std::string error;
        EXPECT_FALSE(ParseDescriptorItem(bad, &refused, &error)) << bad;
    }
}

// Resources by type, numbered from 1 within their type, copied in and out.
TEST(HostResources, KeptByTypeAndCopied) {
    // The store is emptied first so the counts below start from zero whatever ran before.
    ClearHostResources();
    ResourceProcs* r = HostServicesResourceProcs();
    ASSERT_GE(r->numResourceProcs, 4);
    auto handleOf = [](const std::string& bytes) {
        Handle h = NewHandle(int32_t(bytes.size()));
        std::memcpy(HandleAddress(h), bytes.data(), bytes.size());
        return h;
    };
    auto text = [](Handle h) {
        std::string t = h ? std::string(HandleAddress(h), size_t(GetHandleSize(h))) : "<none>";
        DisposeHandle(h);
        return t;
    };
    const OSType a = MakeFourCC("aaaa"), b = MakeFourCC("bbbb");
    for (const char* bytes : {"one", "two", "three"}) {
        Handle h = handleOf(bytes);
        EXPECT_EQ(r->addProc(a, h), noErr);
        // Overwriting the caller's bytes after adding leaves the stored resource intact, as
        // getProc(a, 2) returning two shows.
        std::memset(HandleAddress(h), 'x', 3);   // the host kept a copy
        DisposeHandle(h);
    }
    Handle other = handleOf("other");
    EXPECT_EQ(r->addProc(b, other), noErr);
    DisposeHandle(other);
    // A null handle is refused and not counted, so type b keeps one resource.
    EXPECT_EQ(r->addProc(b, nullptr), nilHandleErr);
    EXPECT_EQ(r->countProc(a), 3);
    EXPECT_EQ(r->countProc(b), 1);
    EXPECT_EQ(r->countProc(MakeFourCC("none")), 0);
    EXPECT_EQ(text(r->getProc(a, 2)), "two");
    EXPECT_EQ(text(r->getProc(b, 1)), "other");
    // Numbers run from 1 to the count; 0 and 4 are out of range and give null.
    EXPECT_EQ(text(r->getProc(a, 0)), "<none>");
    EXPECT_EQ(text(r->getProc(a, 4)), "<none>");
    // Deleting number 1 shifts the others down, so two becomes number 1.
    r->deleteProc(a, 1);
    r->deleteProc(a, 9);   // none: nothing happens
    EXPECT_EQ(r->countProc(a), 2);
    EXPECT_EQ(text(r->getProc(a, 1)), "two");
    // Two resources of type a and one of type b remain kept.
    EXPECT_EQ(HostResourcesKept(), 3);
    ClearHostResources();
    EXPECT_EQ(r->countProc(a), 0);
}

TEST(HostDescriptors, BadSettingsTextIsRefusedWithAReason) {
    // A missing separator, keys of three or five characters, an empty or non-numeric value,
    // characters after a number, an unclosed quote, nan and a three-character enumeration value
    // are each refused with a non-empty reason.
    for (const char* bad : {"Vers", "Ver=1", "Versi=1", "Vers=", "Vers=abc", "Vers=1.5x", "Vers=\"open",
                            "Vers=nan", "Fiky=Fity:Fi1"}) {
        DescriptorItem item;
        std::string error;
        EXPECT_FALSE(ParseDescriptorItem(bad, &item, &error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST(HostDescriptors, PluginWritesThenReadsWithConversions) {
    WriteDescriptorProcs* w = HostServicesWriteDescriptorProcs();
    ReadDescriptorProcs* r = HostServicesReadDescriptorProcs();
    PIWriteDescriptor writer = w->openWriteDescriptorProc();
    ASSERT_NE(writer, nullptr);
    double f = 2.75;
    // A Pascal string: the first byte holds the length, 5.
    unsigned char s[] = "\x05hello";
    EXPECT_EQ(w->putIntegerProc(writer, MakeFourCC("hqpr"), 1), noErr);
    EXPECT_EQ(w->putFloatProc(writer, MakeFourCC("0034"), &f), noErr);
    EXPECT_EQ(w->putBooleanProc(writer, MakeFourCC("0011"), 1), noErr);
    EXPECT_EQ(w->putEnumeratedProc(writer, MakeFourCC("Foky"), MakeFourCC("Foty"), MakeFourCC("Fo70")), noErr);
    EXPECT_EQ(w->putStringProc(writer, MakeFourCC("name"), s), noErr);
    PIDescriptorHandle h = nullptr;
    ASSERT_EQ(w->closeWriteDescriptorProc(writer, &h), noErr);
    ASSERT_NE(h, nullptr);

    const DescriptorKeyID keys[] = {MakeFourCC("hqpr"), 0};
    DescriptorKeyID key;
    DescriptorTypeID type;
    int32_t flags;
    PIReadDescriptor reader = OpenAtFirstKey(h, &key, &type);
    ASSERT_NE(reader, nullptr);
    // An integer read with the boolean getter, as settings written as numbers are.
    EXPECT_EQ(key, MakeFourCC("hqpr"));
    EXPECT_EQ(type, typeInteger);
    Boolean b = 0;
    // The integer 1 read through the boolean getter gives true.
    EXPECT_EQ(r->getBooleanProc(reader, &b), noErr);
    EXPECT_EQ(b, 1);
    ASSERT_TRUE(r->getKeyProc(reader, &key, &type, &flags));
    int32_t n = 0;
    // The float 2.75 is read twice at the same key: as an integer it rounds to 3, as a float it
    // stays 2.75.
    EXPECT_EQ(r->getIntegerProc(reader, &n), noErr);
    EXPECT_EQ(n, 3);   // 2.75 rounded
    double d = 0;
    EXPECT_EQ(r->getFloatProc(reader, &d), noErr);
    EXPECT_EQ(d, 2.75);
    ASSERT_TRUE(r->getKeyProc(reader, &key, &type, &flags));
    EXPECT_EQ(r->getBooleanProc(reader, &b), noErr);
    EXPECT_EQ(b, 1);
    ASSERT_TRUE(r->getKeyProc(reader, &key, &type, &flags));
    DescriptorEnumID e = 0;
    EXPECT_EQ(r->getEnumeratedProc(reader, &e), noErr);
    EXPECT_EQ(e, MakeFourCC("Fo70"));
    // A mismatch leaves the destination alone and is reported at close.
    n = 42;
    EXPECT_EQ(r->getIntegerProc(reader, &n), errWrongDescriptorType);
    EXPECT_EQ(n, 42);
    ASSERT_TRUE(r->getKeyProc(reader, &key, &type, &flags));
    Str255 text;
    EXPECT_EQ(r->getStringProc(reader, &text), noErr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "hello");
    // After the five keys written, no key is left.
    EXPECT_FALSE(r->getKeyProc(reader, &key, &type, &flags));
    // Closing reports the earlier type mismatch even though reading went on after it.
    EXPECT_EQ(r->closeReadDescriptorProc(reader), errWrongDescriptorType);
    DisposeHandle(h);

    // A null handle, or three bytes that hold no descriptor, opens no reader.
    EXPECT_EQ(r->openReadDescriptorProc(nullptr, keys), nullptr);
    Handle junk = NewHandle(3);
    EXPECT_EQ(r->openReadDescriptorProc(junk, keys), nullptr);
    DisposeHandle(junk);
}

// A file path travels whole, however long: as text it would end at 255 bytes.
TEST(HostDescriptors, PathsTravelWholeAsAliases) {
    // The path is 302 bytes before the suffix of quotes, a backslash and spaces is added, well
    // past the 255 a string holds.
    std::string path(302, 'a');
    path.front() = '/';
    path.back() = '/';
    path += "\"b\" \\ c.psd";
    // The handle holds the path and its terminating zero, one byte more than its length.
    Handle given = NewHandle(int32_t(path.size() + 1));
    std::memcpy(HandleAddress(given), path.c_str(), path.size() + 1);
    WriteDescriptorProcs* w = HostServicesWriteDescriptorProcs();
    ReadDescriptorProcs* r = HostServicesReadDescriptorProcs();
    EXPECT_GE(r->numReadDescriptorProcs, 9);
    EXPECT_GE(w->numWriteDescriptorProcs, 8);
    PIWriteDescriptor writer = w->openWriteDescriptorProc();
    ASSERT_EQ(w->putAliasProc(writer, MakeFourCC("Exfl"), given), noErr);
    // The given handle is freed before the descriptor closes, so the writer must keep its own copy
    // for the path to come back whole.
    DisposeHandle(given);
    PIDescriptorHandle h = nullptr;
    ASSERT_EQ(w->closeWriteDescriptorProc(writer, &h), noErr);

    // Through the handle and the text form and back.
    std::vector<DescriptorItem> items;
    ASSERT_TRUE(DescriptorItemsFromHandle(h, &items));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].type, typeAlias);
    EXPECT_EQ(items[0].text, path);
    const std::string text = FormatDescriptorItem(items[0]);
    // rfind at position 0 checks that the text starts with the key, the alias type and the quoted
    // path.
    EXPECT_EQ(text.rfind("Exfl=alis:\"/aaa", 0), 0u) << text;
    // Parsing that text undoes the escapes and gives back the whole path.
    EXPECT_EQ(Parse(text).text, path);

    DescriptorKeyID key;
    DescriptorTypeID type;
    PIReadDescriptor reader = OpenAtFirstKey(h, &key, &type);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(type, typeAlias);
    // Not a string: a path is no setting of 255 bytes.
    Str255 cut;
    EXPECT_EQ(r->getStringProc(reader, &cut), errWrongDescriptorType);
    Handle back = nullptr;
    ASSERT_EQ(r->getAliasProc(reader, &back), noErr);
    EXPECT_EQ(std::string(HandleAddress(back)), path);
    DisposeHandle(back);
    r->closeReadDescriptorProc(reader);
    DisposeHandle(h);

    DescriptorItem item;
    std::string error;
    // A backslash at the very end, with no closing quote, is refused.
    EXPECT_FALSE(ParseDescriptorItem("Exfl=alis:\"a\\", &item, &error));
    std::string tooLong(263, 'x');
    tooLong.replace(0, 6, "name=\"");
    tooLong.back() = '"';
    // 263 characters less the six of name=" and the closing quote leave 256 inside the quotes, one
    // more than a string holds, so it is refused.
    EXPECT_FALSE(ParseDescriptorItem(tooLong, &item, &error));
}

TEST(HostServices, BasicSuiteOffersNoSuitesAndColourServicesConvertGrey) {
    SPBasicSuite* basic = HostServicesBasicSuite();
    // suite starts non-null so the check shows the failed acquire clears it.
    const void* suite = &basic;
    EXPECT_EQ(basic->AcquireSuite("Photoshop Handle Suite for Plug-ins", 2, &suite), kSPSuiteNotFoundError);
    EXPECT_EQ(suite, nullptr);
    ColorServicesInfo info{};
    info.selector = colorServicesConvertColor;
    info.sourceSpace = colorSpaceRGB;
    info.resultSpace = colorSpaceGrey;
    info.colorComponents[0] = 200;
    info.colorComponents[1] = 100;
    info.colorComponents[2] = 50;
    // Grey weights red, green and blue by 0.30, 0.59 and 0.11.
    ASSERT_EQ(HostServicesColorServices()(&info), noErr);
    EXPECT_EQ(info.colorComponents[0], 125);   // 60 + 59 + 5.5 rounded
    info.selector = colorServicesChooseColor;
    // Choosing a colour is not served and returns an error.
    EXPECT_NE(HostServicesColorServices()(&info), noErr);
    // Result words give a description with the code in parentheses, and an unknown code is still
    // shown with its number.
    EXPECT_STREQ(HostResultInWords(memFullErr), "out of memory (-108)");
    EXPECT_STREQ(HostResultInWords(1234), "unknown error (1234)");
}

}  // namespace
