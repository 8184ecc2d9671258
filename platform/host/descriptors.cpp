/*
 * Converts between plug-in descriptor handles, lists of DescriptorItem values and "KEY=VALUE"
 * text. Serialise and Deserialise define the byte layout kept in a handle, with objects nested
 * recursively. The read procedures decode a handle into a HostDescriptorReader. GetKeyProc must
 * then be called before each Get procedure, which reads the item it selected, and CloseReadProc
 * reports the first failure. The write procedures gather items in a HostDescriptorWriter,
 * replacing items with the same key, until CloseWriteProc serialises them into a new handle.
 * FormatDescriptorItem and ParseDescriptorItem print and read single items, with an object's items
 * inside braces.
 */
#include "platform/host/descriptors.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/host/handles.h"
#include "platform/host/result_codes.h"

// items is filled once by OpenReadProc and never changed afterwards, so current can point into it
// safely. next is the index GetKeyProc hands out next. current is null before the first key and
// after the last. firstError keeps the first failure recorded by Fail.
struct HostDescriptorReader {
    std::vector<DescriptorItem> items;
    size_t next = 0;
    const DescriptorItem* current = nullptr;
    OSErr firstError = noErr;
};

// Items stay in the order their keys were first put; putting a key again replaces that item in
// place.
struct HostDescriptorWriter {
    std::vector<DescriptorItem> items;
};

namespace {

// Layout inside the handle: the mark, the item count, then per item its
// key and type and the value (native byte order; the handle never leaves
// this process).
constexpr OSType kDescriptorMark = MakeFourCC("VkDs");
// The limit of a length-byte (Str255) string; text is clipped to it both when serialised and when
// copied out by GetStringProc.
constexpr size_t kMaxText = 255;

void Append(std::string* bytes, const void* p, size_t n) { bytes->append(static_cast<const char*>(p), n); }

template <class T>
void AppendValue(std::string* bytes, T v) { Append(bytes, &v, sizeof v); }

// A cursor over a byte range. Take copies with memcpy, so values need no alignment, and it fails
// without moving when fewer than sizeof(T) bytes remain.
struct ByteReader {
    const char* p;
    size_t left;
    template <class T>
    bool Take(T* v) {
        if (left < sizeof *v) return false;
        std::memcpy(v, p, sizeof *v);
        p += sizeof *v;
        left -= sizeof *v;
        return true;
    }
};

// Values are written field by field in native layout. A string "abc", for example, becomes its
// key, its type, the length byte 3 and then the three bytes.
std::string Serialise(const std::vector<DescriptorItem>& items) {
    std::string bytes;
    // (objects nest: Serialise calls itself for their items)
    AppendValue(&bytes, kDescriptorMark);
    AppendValue(&bytes, uint32_t(items.size()));
    for (const DescriptorItem& item : items) {
        AppendValue(&bytes, item.key);
        AppendValue(&bytes, item.type);
        if (item.type == typeInteger) {
            AppendValue(&bytes, item.integer);
        } else if (item.type == typeFloat) {
            AppendValue(&bytes, item.number);
        } else if (item.type == typeBoolean) {
            AppendValue(&bytes, uint8_t(item.boolean ? 1 : 0));
        } else if (item.type == typeEnumerated) {
            AppendValue(&bytes, item.enumType);
            AppendValue(&bytes, item.enumValue);
        } else if (item.type == typeAlias) {
            AppendValue(&bytes, uint32_t(item.text.size()));
            Append(&bytes, item.text.data(), item.text.size());
        } else if (item.type == typeObject) {
            // The inner items are serialised first so their byte size can be written ahead of
            // them, which lets Deserialise bound the nested parse and then skip past it.
            const std::string inner = Serialise(item.object);
            AppendValue(&bytes, item.classID);
            AppendValue(&bytes, uint32_t(inner.size()));
            Append(&bytes, inner.data(), inner.size());
        } else {
            size_t n = std::min(item.text.size(), kMaxText);
            AppendValue(&bytes, uint8_t(n));
            Append(&bytes, item.text.data(), n);
        }
    }
    return bytes;
}

// Fails on a wrong mark, a truncated field, an unknown type or a nested size larger than what
// remains. *items is assigned only on success, so the caller's list is untouched on failure. Bytes
// left over after count items are ignored.
bool Deserialise(const char* data, size_t size, std::vector<DescriptorItem>* items) {
    ByteReader in{data, size};
    OSType mark = 0;
    uint32_t count = 0;
    if (!in.Take(&mark) || mark != kDescriptorMark || !in.Take(&count)) return false;
    std::vector<DescriptorItem> out;
    for (uint32_t i = 0; i < count; ++i) {
        DescriptorItem item;
        if (!in.Take(&item.key) || !in.Take(&item.type)) return false;
        bool ok = true;
        if (item.type == typeInteger) {
            ok = in.Take(&item.integer);
        } else if (item.type == typeFloat) {
            ok = in.Take(&item.number);
        } else if (item.type == typeBoolean) {
            uint8_t b = 0;
            ok = in.Take(&b);
            item.boolean = b != 0;
        } else if (item.type == typeEnumerated) {
            ok = in.Take(&item.enumType) && in.Take(&item.enumValue);
        } else if (item.type == typeObject) {
            uint32_t n = 0;
            // The nested call sees exactly n bytes, and the cursor is moved past them only after
            // that call succeeds.
            ok = in.Take(&item.classID) && in.Take(&n) && in.left >= n && Deserialise(in.p, n, &item.object);
            if (ok) {
                in.p += n;
                in.left -= n;
            }
        } else if (item.type == typeString || item.type == typeAlias) {
            // A string's length is a byte, a path's a word.
            uint8_t shortLength = 0;
            uint32_t n = 0;
            // A string's length is a single byte, widened into n. A length byte of 5 therefore
            // reads five bytes of text.
            ok = item.type == typeString ? in.Take(&shortLength) : in.Take(&n);
            if (item.type == typeString) n = shortLength;
            ok = ok && in.left >= n;
            if (ok) {
                item.text.assign(in.p, n);
                in.p += n;
                in.left -= n;
            }
        } else {
            // An unknown type ends decoding, because the size of its value cannot be known.
            ok = false;
        }
        if (!ok) return false;
        out.push_back(std::move(item));
    }
    *items = std::move(out);
    return true;
}

// ---- read procedures ----

PIReadDescriptor OpenReadProc(PIDescriptorHandle descriptor, DescriptorKeyIDArray) {
    // The key array argument is not used. The result is null for a null handle, a failed
    // allocation or bytes that do not decode.
    Ptr data = HandleAddress(descriptor);
    if (!data) return nullptr;
    auto* reader = new (std::nothrow) HostDescriptorReader;
    if (!reader) return nullptr;
    if (!Deserialise(data, size_t(GetHandleSize(descriptor)), &reader->items)) {
        delete reader;
        return nullptr;
    }
    return reader;
}

// Returns the first error any Get procedure recorded, so a plug-in that ignored the individual
// results still learns of a failure. The reader is freed in every case.
OSErr CloseReadProc(PIReadDescriptor reader) {
    if (!reader) return paramErr;
    OSErr err = reader->firstError;
    delete reader;
    return err;
}

Boolean GetKeyProc(PIReadDescriptor reader, DescriptorKeyID* key, DescriptorTypeID* type, int32_t* flags) {
    // Past the end, current is cleared, so later Get calls fail with paramErr instead of
    // re-reading the last item.
    if (!reader || reader->next >= reader->items.size()) {
        if (reader) reader->current = nullptr;
        return false;
    }
    reader->current = &reader->items[reader->next++];
    if (key) *key = reader->current->key;
    if (type) *type = reader->current->type;
    if (flags) *flags = 0;
    return true;
}

// Only the first error is kept for CloseReadProc; later errors are returned to their callers but
// not recorded.
OSErr Fail(PIReadDescriptor reader, OSErr err) {
    if (reader && reader->firstError == noErr) reader->firstError = err;
    return err;
}

const DescriptorItem* Current(PIReadDescriptor reader) { return reader ? reader->current : nullptr; }

// Integers and booleans (as 0 or 1) pass through. Floats must be finite and below 2147483647 in
// magnitude, and lround rounds halves away from zero, so 2.5 gives 3, -2.5 gives -3, and 1e10
// fails with errWrongDescriptorType.
OSErr GetIntegerProc(PIReadDescriptor reader, int32_t* value) {
    const DescriptorItem* item = Current(reader);
    if (!item || !value) return Fail(reader, paramErr);
    if (item->type == typeInteger) {
        *value = item->integer;
    } else if (item->type == typeBoolean) {
        *value = item->boolean ? 1 : 0;
    } else if (item->type == typeFloat && std::isfinite(item->number) && std::fabs(item->number) < 2147483647.0) {
        *value = int32_t(std::lround(item->number));
    } else {
        return Fail(reader, errWrongDescriptorType);
    }
    return noErr;
}

// A stored integer is widened to double, which is exact for every int32_t.
OSErr GetFloatProc(PIReadDescriptor reader, double* value) {
    const DescriptorItem* item = Current(reader);
    if (!item || !value) return Fail(reader, paramErr);
    if (item->type == typeFloat) {
        *value = item->number;
    } else if (item->type == typeInteger) {
        *value = item->integer;
    } else {
        return Fail(reader, errWrongDescriptorType);
    }
    return noErr;
}

// A stored integer counts as true when it is not zero.
OSErr GetBooleanProc(PIReadDescriptor reader, Boolean* value) {
    const DescriptorItem* item = Current(reader);
    if (!item || !value) return Fail(reader, paramErr);
    if (item->type == typeBoolean) {
        *value = item->boolean;
    } else if (item->type == typeInteger) {
        *value = item->integer != 0;
    } else {
        return Fail(reader, errWrongDescriptorType);
    }
    return noErr;
}

// Only the enumeration's value reaches the caller; its type stays in the item.
OSErr GetEnumeratedProc(PIReadDescriptor reader, DescriptorEnumID* value) {
    const DescriptorItem* item = Current(reader);
    if (!item || !value) return Fail(reader, paramErr);
    if (item->type != typeEnumerated) return Fail(reader, errWrongDescriptorType);
    *value = item->enumValue;
    return noErr;
}

OSErr GetStringProc(PIReadDescriptor reader, Str255* value) {
    const DescriptorItem* item = Current(reader);
    if (!item || !value) return Fail(reader, paramErr);
    if (item->type != typeString) return Fail(reader, errWrongDescriptorType);
    // Byte 0 of the Str255 holds the length and the text follows it, with no terminating zero.
    size_t n = std::min(item->text.size(), kMaxText);
    (*value)[0] = uint8_t(n);
    std::memcpy(*value + 1, item->text.data(), n);
    return noErr;
}

OSErr GetAliasProc(PIReadDescriptor reader, Handle* value) {
    const DescriptorItem* item = Current(reader);
    if (!item || !value) return Fail(reader, paramErr);
    if (item->type != typeAlias) return Fail(reader, errWrongDescriptorType);
    // Keeps size + 1 within the int32_t size that NewHandle takes.
    if (item->text.size() >= size_t(INT32_MAX)) return Fail(reader, memFullErr);
    // The handle is one byte longer than the path, leaving room for the terminating zero that
    // PutAliasProc's strnlen reads up to.
    Handle h = NewHandle(int32_t(item->text.size() + 1));
    if (!h) return Fail(reader, memFullErr);
    std::memcpy(HandleAddress(h), item->text.data(), item->text.size());
    *value = h;
    return noErr;
}

// ---- write procedures ----

PIWriteDescriptor OpenWriteProc() { return new (std::nothrow) HostDescriptorWriter; }

// The writer is deleted whatever happens. When newDescriptor is null the new handle is disposed at
// once, yet the result still says whether memory was found. A writer with no items still yields a
// handle holding the mark and a count of zero.
OSErr CloseWriteProc(PIWriteDescriptor writer, PIDescriptorHandle* newDescriptor) {
    if (!writer) return paramErr;
    PIDescriptorHandle h = NewDescriptorHandle(writer->items);
    delete writer;
    if (newDescriptor) {
        *newDescriptor = h;
    } else {
        DisposeHandle(h);
    }
    return h ? noErr : memFullErr;
}

OSErr Put(PIWriteDescriptor writer, const DescriptorItem& item) {
    if (!writer) return paramErr;
    // Replaces an item with the same key; otherwise the item is appended.
    SetDescriptorItem(&writer->items, item);
    return noErr;
}

OSErr PutIntegerProc(PIWriteDescriptor writer, DescriptorKeyID key, int32_t value) {
    DescriptorItem item;
    item.key = key;
    item.type = typeInteger;
    item.integer = value;
    return Put(writer, item);
}

// The value comes by pointer, so a null pointer is rejected before anything is stored.
OSErr PutFloatProc(PIWriteDescriptor writer, DescriptorKeyID key, const double* value) {
    if (!value) return paramErr;
    DescriptorItem item;
    item.key = key;
    item.type = typeFloat;
    item.number = *value;
    return Put(writer, item);
}

OSErr PutBooleanProc(PIWriteDescriptor writer, DescriptorKeyID key, Boolean value) {
    DescriptorItem item;
    item.key = key;
    item.type = typeBoolean;
    // Any non-zero Boolean is stored as true.
    item.boolean = value != 0;
    return Put(writer, item);
}

OSErr PutEnumeratedProc(PIWriteDescriptor writer, DescriptorKeyID key, DescriptorEnumTypeID type,
                        DescriptorEnumID value) {
    DescriptorItem item;
    item.key = key;
    item.type = typeEnumerated;
    item.enumType = type;
    item.enumValue = value;
    return Put(writer, item);
}

OSErr PutStringProc(PIWriteDescriptor writer, DescriptorKeyID key, ConstStr255Param value) {
    if (!value) return paramErr;
    DescriptorItem item;
    item.key = key;
    item.type = typeString;
    // The first byte gives the length (0..255) and the characters follow it.
    item.text.assign(reinterpret_cast<const char*>(value + 1), value[0]);
    return Put(writer, item);
}

OSErr PutAliasProc(PIWriteDescriptor writer, DescriptorKeyID key, Handle value) {
    const char* path = HandleAddress(value);
    if (!path) return paramErr;
    DescriptorItem item;
    item.key = key;
    item.type = typeAlias;
    // The path ends at the first zero byte or at the handle's end, whichever comes first, so an
    // unterminated path takes the whole handle.
    item.text.assign(path, strnlen(path, size_t(GetHandleSize(value))));
    return Put(writer, item);
}

OSErr PutObjectProc(PIWriteDescriptor writer, DescriptorKeyID key, DescriptorClassID classID, PIDescriptorHandle value) {
    DescriptorItem item;
    item.key = key;
    item.type = typeObject;
    item.classID = classID;
    // The given handle is only read; its decoded items are copied into the new item. A damaged
    // handle gives paramErr.
    if (!DescriptorItemsFromHandle(value, &item.object)) return paramErr;
    return Put(writer, item);
}

// Aggregate initialisation fills the fields in declaration order, so the procedures must be listed
// in the order of ReadDescriptorProcs.
ReadDescriptorProcs gReadProcs = {
    kCurrentReadDescriptorProcsVersion, kCurrentReadDescriptorProcsCount,
    OpenReadProc, CloseReadProc, GetKeyProc, GetIntegerProc,
    GetFloatProc, GetBooleanProc, GetEnumeratedProc, GetStringProc,
    GetAliasProc,
};

WriteDescriptorProcs gWriteProcs = {
    kCurrentWriteDescriptorProcsVersion, kCurrentWriteDescriptorProcsCount,
    OpenWriteProc, CloseWriteProc, PutIntegerProc, PutFloatProc,
    PutBooleanProc, PutEnumeratedProc, PutStringProc, PutAliasProc,
    PutObjectProc,
};

// ASCII space through tilde; space counts, so keys with trailing spaces such as "Top " are
// accepted.
bool Printable(unsigned char c) { return c >= 0x20 && c < 0x7F; }

}  // namespace

// Both return the same file-scope tables to every caller.
ReadDescriptorProcs* HostServicesReadDescriptorProcs() { return &gReadProcs; }
WriteDescriptorProcs* HostServicesWriteDescriptorProcs() { return &gWriteProcs; }

PIDescriptorHandle NewDescriptorHandle(const std::vector<DescriptorItem>& items) {
    std::string bytes = Serialise(items);
    // NewHandle takes an int32_t size, so anything larger is refused as out of memory.
    if (bytes.size() > size_t(INT32_MAX)) return nullptr;
    Handle h = NewHandle(int32_t(bytes.size()));
    if (h) std::memcpy(HandleAddress(h), bytes.data(), bytes.size());
    return h;
}

// Returns false for a null handle, a null list or damaged bytes, in which case *items is left
// unchanged.
bool DescriptorItemsFromHandle(PIDescriptorHandle descriptor, std::vector<DescriptorItem>* items) {
    Ptr data = HandleAddress(descriptor);
    return data && items && Deserialise(data, size_t(GetHandleSize(descriptor)), items);
}

// A linear search: the first item with the key is replaced in its current position, keeping the
// list's order.
void SetDescriptorItem(std::vector<DescriptorItem>* items, const DescriptorItem& item) {
    for (DescriptorItem& old : *items) {
        if (old.key == item.key) {
            old = item;
            return;
        }
    }
    items->push_back(item);
}

std::string FourCCToText(OSType code) {
    // The most significant byte comes first. For example, 0x41424344 gives "ABCD", while
    // 0x00000011 has unprintable bytes and gives "0x00000011".
    char s[4] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
    for (char c : s) {
        if (!Printable(static_cast<unsigned char>(c))) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%08X", unsigned(code));
            return hex;
        }
    }
    return std::string(s, 4);
}

bool TextToFourCC(const std::string& text, OSType* code) {
    if (text.size() != 4) return false;
    OSType c = 0;
    for (char ch : text) {
        if (!Printable(static_cast<unsigned char>(ch))) return false;
        // Packs the characters most significant byte first, the reverse of FourCCToText.
        c = (c << 8) | uint8_t(ch);
    }
    *code = c;
    return true;
}

std::string FormatDescriptorItem(const DescriptorItem& item) {
    std::string out = FourCCToText(item.key) + "=";
    if (item.type == typeInteger) {
        out += std::to_string(item.integer);
    } else if (item.type == typeFloat) {
        char buf[64];
        // to_chars writes the shortest text that reads back to the same double. 12.0 comes out as
        // "12" and gets ".0", while "1e+20", "nan" and "inf" already contain a marker and are left
        // alone.
        auto res = std::to_chars(buf, buf + sizeof buf, item.number);
        std::string number(buf, res.ptr);
        // Keep floats recognisable as floats when read back.
        if (number.find_first_of(".eEn") == std::string::npos) number += ".0";
        out += number;
    } else if (item.type == typeBoolean) {
        out += item.boolean ? "true" : "false";
    } else if (item.type == typeEnumerated) {
        out += FourCCToText(item.enumType) + ":" + FourCCToText(item.enumValue);
    } else if (item.type == typeObject) {
        // Items are not escaped, because the parser tracks quotes and braces when splitting at
        // semicolons.
        out += "obj:" + FourCCToText(item.classID) + "{";
        for (size_t i = 0; i < item.object.size(); ++i) {
            if (i) out += ';';
            out += FormatDescriptorItem(item.object[i]);
        }
        out += "}";
    } else {
        // Strings, aliases and any other type are printed as quoted text, with a backslash before
        // each quote or backslash.
        if (item.type == typeAlias) out += "alis:";
        out += '"';
        for (char c : item.text) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        out += '"';
    }
    return out;
}

bool ParseWholeNumber(const std::string& text, int32_t* value) {
    const char* end = text.data() + text.size();
    // Base 10 only: a leading "+", spaces or "0x" stop the parse. Trailing text such as "12x"
    // fails because ptr must reach the end, and overflow fails with result_out_of_range.
    const auto r = std::from_chars(text.data(), end, *value);
    return !text.empty() && r.ec == std::errc() && r.ptr == end;
}

bool ParseDecimalNumber(const std::string& text, double* value) {
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, *value);
    // from_chars accepts "inf" and "nan", which isfinite then rejects; exponent forms such as
    // "1e3" are accepted.
    return !text.empty() && r.ec == std::errc() && r.ptr == end && std::isfinite(*value);
}

// The text is split at the first '=', so a value may itself contain '='. Forms are tried in order:
// object, quoted string or path, boolean, enumeration, integer, then float. *item is written only
// on success.
bool ParseDescriptorItem(const std::string& text, DescriptorItem* item, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    size_t eq = text.find('=');
    if (eq == std::string::npos) return fail("expected KEY=VALUE, got \"" + text + "\"");
    DescriptorItem out;
    std::string key = text.substr(0, eq), value = text.substr(eq + 1);
    if (!TextToFourCC(key, &out.key)) return fail("\"" + key + "\" is not a four-character key");
    if (value.empty()) return fail("no value for " + key);

    if (value.rfind("obj:", 0) == 0) {
        // obj:CLAS{ITEM;ITEM...}: the items split at the semicolons outside
        // strings and inner objects.
        if (value.size() < 10 || value[8] != '{' || value.back() != '}' ||
            !TextToFourCC(value.substr(4, 4), &out.classID))
            return fail("an object for " + key + " is obj:CLASS{KEY=VALUE;...}, not \"" + value + "\"");
        out.type = typeObject;
        const std::string inner = value.substr(9, value.size() - 10);
        int depth = 0;
        bool quoted = false;
        size_t start = 0;
        // The loop runs one step past the end with an imagined ';' so that the last item is
        // parsed. "a=1;" ends cleanly, but "a=1;;b=2" fails, because the empty part between the
        // semicolons is not at the end.
        for (size_t i = 0; i <= inner.size(); ++i) {
            const char c = i < inner.size() ? inner[i] : ';';
            if (quoted) {
                // A backslash skips the next character, so an escaped quote does not end the
                // string.
                if (c == '\\') ++i;
                else if (c == '"') quoted = false;
                continue;
            }
            if (c == '"') quoted = true;
            else if (c == '{') ++depth;
            else if (c == '}') --depth;
            else if (c == ';' && depth == 0) {
                if (i > start || i < inner.size()) {
                    DescriptorItem part;
                    if (!ParseDescriptorItem(inner.substr(start, i - start), &part, error)) return false;
                    // A repeated key inside an object keeps the later value.
                    SetDescriptorItem(&out.object, part);
                }
                start = i + 1;
            }
        }
        if (quoted || depth != 0) return fail("an object for " + key + " is not closed: \"" + value + "\"");
        *item = out;
        return true;
    }
    // The prefix is removed only when a quote follows it, leaving the quoted part for the string
    // branch below.
    const bool alias = value.rfind("alis:\"", 0) == 0;
    if (alias) value.erase(0, 5);
    // value is known to be non-empty here, so front() is valid.
    if (value.front() == '"') {
        if (value.size() < 2 || value.back() != '"') return fail("unterminated string for " + key);
        std::string s;
        for (size_t i = 1; i + 1 < value.size(); ++i) {
            // A backslash keeps only the character after it, so "a\"b" reads as a"b. A backslash
            // just before the closing quote is kept as it is.
            if (value[i] == '\\' && i + 2 < value.size()) ++i;
            s += value[i];
        }
        if (!alias && s.size() > kMaxText) return fail("string for " + key + " is longer than 255 bytes");
        // A path is text without its terminating zero.
        if (alias && s.find('\0') != std::string::npos) return fail("a file path for " + key + " holds a zero byte");
        out.type = alias ? typeAlias : typeString;
        out.text = s;
    } else if (value == "true" || value == "false") {
        out.type = typeBoolean;
        out.boolean = value == "true";
    } else if (value.size() == 9 && value[4] == ':' && TextToFourCC(value.substr(0, 4), &out.enumType) &&
               TextToFourCC(value.substr(5), &out.enumValue)) {
        out.type = typeEnumerated;
    } else if (ParseWholeNumber(value, &out.integer)) {
        out.type = typeInteger;
    } else if (ParseDecimalNumber(value, &out.number)) {
        out.type = typeFloat;
    } else {
        return fail("\"" + value + "\" is not a number, true/false, TYPE:CODE or a \"string\" (for " + key + ")");
    }
    *item = out;
    return true;
}
