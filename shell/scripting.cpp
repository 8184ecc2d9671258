/*
 * Moves the filter's Parameters to and from the host's scripting descriptors. kFields maps each
 * four-character key to a Parameters field by offset and value kind. PutSettingsToDescriptor walks
 * it in order to write. GetSettingsFromDescriptor reads keys in the order the host gives them,
 * into a copy that is committed only when every value, the version, the ranges and the export
 * pairing pass. Besides field keys, the reader takes an export kind and file, a settings file that
 * replaces the record, and a result width and height.
 */
#include "shell/scripting.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/host/result_codes.h"
#include "host_access/FilterBigDocument.h"
#include "records/data.h"
#include "host_access/host_utilities.h"
#include "records/parameters.h"
#include "shell/defaults.h"
#include "shell/host_export.h"
#include "host_access/host_result.h"
#include "records/plugin_globals.h"
#include "shell/scripting_codes.h"
#include "shell/scripting_keys.h"
#include "shell/settings_file.h"
#include "shell/settings_ranges.h"

// Given to HostOpenReader as the keys to read. It ends in a 0 entry, which is why it has room for
// kSettingsKeyCount + 1.
const DescriptorKeyID kSettingsKeys[kSettingsKeyCount + 1] = {
    kKeyVersion, kKeyTabColorRed, kKeyTabColorGreen, kKeyTabColorBlue, kKeyBackgroundColorRed,
    kKeyBackgroundColorGreen, kKeyBackgroundColorBlue, kKeyInputMode, kKeyLatitudeDegrees, kKeySpinDegrees,
    kKeyOutputMode, kKeyFlip, kKeyHqpr, kKeyLongitudeDegrees, kKeyTabsInteger,
    kKeyFovDegrees, kKeyOfferedOnly, kKeyGlueMode, kKeyFaces, kKeyLegoLayers,
    kKeyLegoFlag1, kKeyLegoFlag2, kKeyCubemapPixels, kKeyLegoFlag3, kKeyLegoDiffuseColors,
    kKeyLegoBrickMask, kKeyLegoPlates, kKeyExportPixels, kKeySharpenInteger, kKeyTransparentGaps,
    kKeyEdges, kKeyAnamorph, kKeyDehalo, kKeyGrid, kKeyPreviewQuality,
    kKeyIndicatrix, kKeyLatitude, kKeyLongitude, kKeySpin, kKeyFOV,
    kKeyTabs, kKeySharpen, kKeyLineColorRed, kKeyLineColorGreen, kKeyLineColorBlue,
    0,
};

namespace {

// kWrittenOnly is written like an integer but skipped on reading. kVersion always writes
// kSettingsVersion rather than the field's value.
enum ValueKind { kInteger, kBoolean, kFloat, kColour, kEnum, kWrittenOnly, kVersion };

// One key: how it travels and the field behind it.
struct KeyField {
    DescriptorKeyID key;
    ValueKind kind;
    // Used through GetParameterField and SetParameterField, whose type must match the kind:
    // int32_t for integers, booleans and enums, float for floats, uint16_t for colour components.
    size_t offset;          // of the field in Parameters
    DescriptorEnumTypeID enumType;  // for kEnum
};

#define AT(f) offsetof(Parameters, f)
// The offset of one RGBColor component inside a colour field, so each component travels under its
// own key.
#define COLOUR(f, c) (offsetof(Parameters, f) + offsetof(RGBColor, c))

// In the order the writer puts them. "0015" is offered but carries nothing.
const KeyField kFields[] = {
    {kKeyVersion, kVersion, AT(version), 0},
    {kKeyTabColorRed, kColour, COLOUR(tab_color, red), 0},
    {kKeyTabColorGreen, kColour, COLOUR(tab_color, green), 0},
    {kKeyTabColorBlue, kColour, COLOUR(tab_color, blue), 0},
    {kKeyBackgroundColorRed, kColour, COLOUR(background_color, red), 0},
    {kKeyBackgroundColorGreen, kColour, COLOUR(background_color, green), 0},
    {kKeyBackgroundColorBlue, kColour, COLOUR(background_color, blue), 0},
    {kKeyInputMode, kEnum, AT(inputMode), kInputType},
    {kKeyLatitudeDegrees, kInteger, AT(latitudeDegrees), 0},
    {kKeySpinDegrees, kInteger, AT(spinDegrees), 0},
    {kKeyOutputMode, kEnum, AT(outputMode), kOutputType},
    {kKeyFlip, kBoolean, AT(flip), 0},
    // Written as an integer and read back as one.
    {kKeyHqpr, kInteger, AT(hqpr), 0},
    {kKeyLongitudeDegrees, kInteger, AT(longitudeDegrees), 0},
    {kKeyTabsInteger, kInteger, AT(tabsInteger), 0},
    {kKeyFovDegrees, kInteger, AT(fovDegrees), 0},
    {kKeyGlueMode, kEnum, AT(glueMode), kGlueType},
    {kKeyFaces, kBoolean, AT(faces), 0},
    {kKeyLegoLayers, kInteger, AT(lego_layers), 0},
    {kKeyLegoFlag1, kBoolean, AT(legoFlag1), 0},
    {kKeyLegoFlag2, kBoolean, AT(legoFlag2), 0},
    {kKeyCubemapPixels, kInteger, AT(cubemap_pixels), 0},
    {kKeyLegoFlag3, kBoolean, AT(legoFlag3), 0},
    {kKeyLegoDiffuseColors, kBoolean, AT(lego_diffuse_colors), 0},
    {kKeyLegoBrickMask, kInteger, AT(legoBrickMask), 0},
    {kKeyLegoPlates, kBoolean, AT(lego_plates), 0},
    {kKeyExportPixels, kInteger, AT(export_pixels), 0},
    {kKeySharpenInteger, kInteger, AT(sharpenInteger), 0},
    {kKeyTransparentGaps, kBoolean, AT(transparent_gaps), 0},
    {kKeyEdges, kBoolean, AT(edges), 0},
    {kKeyAnamorph, kBoolean, AT(anamorph), 0},
    {kKeyDehalo, kBoolean, AT(dehalo), 0},
    {kKeyGrid, kEnum, AT(grid), kGridType},
    {kKeyPreviewQuality, kWrittenOnly, AT(previewquality), 0},
    {kKeyIndicatrix, kBoolean, AT(indicatrix), 0},
    {kKeyLatitude, kFloat, AT(latitude), 0},
    {kKeyLongitude, kFloat, AT(longitude), 0},
    {kKeySpin, kFloat, AT(spin), 0},
    {kKeyFOV, kFloat, AT(FOV), 0},
    {kKeyTabs, kFloat, AT(tabs), 0},
    {kKeySharpen, kFloat, AT(sharpen), 0},
    {kKeyLineColorRed, kColour, COLOUR(line_color, red), 0},
    {kKeyLineColorGreen, kColour, COLOUR(line_color, green), 0},
    {kKeyLineColorBlue, kColour, COLOUR(line_color, blue), 0},
};

#undef AT
#undef COLOUR


// Linear search where the first match wins; an unknown key gives nullptr, and the reader skips
// such keys.
const KeyField* FieldOfKey(DescriptorKeyID key) {
    for (const KeyField& f : kFields)
        if (f.key == key) return &f;
    return nullptr;
}

std::string KeyText(DescriptorKeyID key) {
    // Splits the 32-bit code into its four bytes, high byte first, for messages; 0x41424344
    // becomes "ABCD".
    return {char(key >> 24), char(key >> 16), char(key >> 8), char(key)};
}

// The file path under the current key. Paths come as aliases: a string of
// 255 bytes would cut them short.
bool ReadAliasPath(const ReadDescriptorProcs* procs, PIReadDescriptor reader, DescriptorKeyID key,
                   std::string* path, std::string* why) {
    Handle h = nullptr;
    // A host with an older procedure table, or with no alias procedure, cannot hand over a path.
    if (procs->numReadDescriptorProcs < kCurrentReadDescriptorProcsCount || !procs->getAliasProc) {
        *why = "the host hands over no file path under " + KeyText(key);
        return false;
    }
    if (procs->getAliasProc(reader, &h) != noErr || !h) {
        // A host may hand over a handle with its refusal: it is ours to free.
        if (h) HostDisposeHandle(h);
        *why = "the value under " + KeyText(key) + " is no file path";
        return false;
    }
    // The handle is freed whether or not its text was read. An empty path counts as unreadable.
    const bool read = HostHandleText(h, path);
    HostDisposeHandle(h);
    if (!read || path->empty()) {
        *why = "the file path under " + KeyText(key) + " cannot be read";
        return false;
    }
    return true;
}

// True for one host signature. ScriptingParamsAreComing then says no, and ReadScriptParams_qev
// returns 0 without reading.
bool HostFumblesScripting() { return MapSignature(GetHostSig()) == kHostPaintShopPro; }

}  // namespace

bool SettingsKeyIsRead(DescriptorKeyID key) {
    // Unknown keys and written-only keys both count as not read.
    const KeyField* f = FieldOfKey(key);
    return f && f->kind != kWrittenOnly;
}

int32_t PutSettingsToDescriptor(const Parameters* p, const WriteDescriptorProcs* procs, PIWriteDescriptor writer) {
    // Writes every kFields entry even after a failure, and returns the first error, so one refused
    // key does not stop the rest.
    if (!p || !procs || !writer) return paramErr;
    OSErr first = noErr;
    auto note = [&first](OSErr e) {
        if (e != noErr && first == noErr) first = e;
    };
    for (const KeyField& f : kFields) {
        const DescriptorKeyID key = f.key;
        switch (f.kind) {
            // The record's own version is ignored; the current one is always written.
            case kVersion: note(ZPIPutInt(procs, writer, key, kSettingsVersion)); break;
            case kInteger:
            case kWrittenOnly: note(ZPIPutInt(procs, writer, key, GetParameterField<int32_t>(p, f.offset))); break;
            case kBoolean: note(ZPIPutBoolean(procs, writer, key, GetParameterField<int32_t>(p, f.offset) != 0)); break;
            case kFloat: {
                const double v = GetParameterField<float>(p, f.offset);
                note(ZPIPutFloat(procs, writer, key, &v));
                break;
            }
            case kColour: {
                // Example: 65535 / 256 gives about 255.996. The reader multiplies by 256 and
                // rounds back to 65535.
                const double v = GetParameterField<uint16_t>(p, f.offset) / 256.0;
                note(ZPIPutFloat(procs, writer, key, &v));
                break;
            }
            case kEnum: {
                // Starts as kNoScriptingCode before the value-to-code lookup.
                DescriptorEnumID code = kNoScriptingCode;
                qev_ValueToEnum(GetParameterField<int32_t>(p, f.offset), f.enumType, &code);
                note(ZPIPutEnum(procs, writer, key, f.enumType, code));
                break;
            }
        }
    }
    return first;
}

bool GetSettingsFromDescriptor(Parameters* params, const ReadDescriptorProcs* procs, PIReadDescriptor reader,
                               std::string* error, ExportOrder* order, bool overFactoryBlock) {
    auto fail = [error](const std::string& text) {
        if (error) *error = text;
        return false;
    };
    if (!params || !procs || !reader) return fail("there is no descriptor to read");
    // Works on a copy: *params and *order change only on success, so a failed read leaves the
    // caller's record as it was.
    Parameters p = *params;
    // Over the factory block, fields the descriptor leaves out take their defaults; otherwise they
    // keep the caller's values.
    if (overFactoryBlock) GrabDefaultSettings(&p);
    // Set to current before reading. A version key in the descriptor overwrites it, and that value
    // then decides the check and fix-ups after the loop.
    p.version = kSettingsVersion;
    ExportOrder asked;
    bool kindGiven = false, fileGiven = false;
    // Kept apart until the end; a size is applied only when both width and height arrived.
    int32_t resultSize[2] = {0, 0};
    DescriptorKeyID key = 0;
    DescriptorTypeID type = 0;
    int32_t flags = 0;
    while (ZPIGetKey(procs, reader, &key, &type, &flags)) {
        // Export keys are taken only when the caller passes order; without it they go on to the
        // field lookup below.
        if (order && key == kExportKindKey) {
            DescriptorEnumID code = 0;
            if (ZPIGetEnum(procs, reader, &code) != noErr)
                return fail("the value under " + KeyText(key) + " has the wrong type");
            if (!ExportOrderKindOfCode(code, &asked.kind))
                return fail("the code " + KeyText(code) + " under " + KeyText(key) + " names no export");
            kindGiven = true;
            continue;
        }
        if (order && key == kExportFileKey) {
            std::string why;
            if (!ReadAliasPath(procs, reader, key, &asked.path, &why)) return fail(why);
            fileGiven = true;
            continue;
        }
        // A settings file resets p to factory values and reads over them. Keys before it in the
        // descriptor are lost, and keys after it override the file.
        if (key == kSettingsFileKey) {
            std::string path, why;
            if (!ReadAliasPath(procs, reader, key, &path, &why)) return fail(why);
            const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) return fail("the settings file " + path + " under " + KeyText(key) + " cannot be opened");
            // A settings file stands for the whole record: what an old file
            // lacks takes the factory value, as when the dialog loads it.
            GrabDefaultSettings(&p);
            const int32_t read = ReadSettingsFile(fd, &p, true, nullptr, nullptr, &why);
            close(fd);
            if (read != kSettingsFileOK) return fail("the settings file " + path + " cannot be used: " + why);
            // Its old versions' fix-ups are made: the record is current now.
            p.version = kSettingsVersion;
            continue;
        }
        if (key == kResultWidthKey || key == kResultHeightKey) {
            // A value below 1 fails; 0 cannot be used to clear the size.
            int32_t v = 0;
            if (ZPIGetInt(procs, reader, &v) != noErr || v < 1)
                return fail("the result " + std::string(key == kResultWidthKey ? "width" : "height") + " under " +
                            KeyText(key) + " is not a positive number of pixels");
            resultSize[key == kResultWidthKey ? 0 : 1] = v;
            continue;
        }
        const KeyField* f = FieldOfKey(key);
        // Unknown and written-only keys are skipped without their value being read.
        if (!f || f->kind == kWrittenOnly) continue;
        const std::string name = KeyText(key);
        OSErr e = noErr;
        switch (f->kind) {
            case kVersion:
            case kInteger: {
                int32_t v = 0;
                e = ZPIGetInt(procs, reader, &v);
                if (e == noErr) SetParameterField<int32_t>(&p, f->offset, v);
                break;
            }
            case kBoolean: {
                // A yes or no: a number stands for one only as 0 or 1.
                if (type == typeInteger) {
                    int32_t v = 0;
                    e = ZPIGetInt(procs, reader, &v);
                    if (e == noErr && v != 0 && v != 1)
                        return fail("the value under " + name + " is a yes or no (true, false, 1 or 0), not " +
                                    std::to_string(v));
                    if (e == noErr) SetParameterField<int32_t>(&p, f->offset, v);
                    break;
                }
                Boolean v = 0;
                e = ZPIGetBoolean(procs, reader, &v);
                if (e == noErr) SetParameterField<int32_t>(&p, f->offset, v ? 1 : 0);
                break;
            }
            case kFloat: {
                double v = 0;
                e = ZPIGetFloat(procs, reader, &v);
                // Checked before narrowing: a double beyond float's range is no float.
                const SettingRange* range = SettingRangeOfKey(key);
                if (e == noErr && range && !SettingInRange(*range, v))
                    return fail("the " + std::string(range->name) + " under " + name + " is not " +
                                SettingRangeText(*range));
                if (e == noErr) SetParameterField<float>(&p, f->offset, float(v));
                break;
            }
            case kColour: {
                double v = 0;
                e = ZPIGetFloat(procs, reader, &v);
                // Components travel as component / 256; checked before they are narrowed.
                const SettingRange* range = SettingRangeOfKey(key);
                // Example: 0.5 read in is 128 on the component scale, and lround(0.5 * 256) stores
                // 128.
                if (e == noErr && range && !SettingInRange(*range, v * 256))
                    return fail("the " + std::string(range->name) + " under " + name + " (component / 256) is not from 0 to " +
                                std::to_string(kLargestColourComponent / 256).substr(0, 8));
                if (e == noErr) SetParameterField<uint16_t>(&p, f->offset, uint16_t(std::lround(v * 256)));
                break;
            }
            case kEnum: {
                DescriptorEnumID code = 0;
                e = ZPIGetEnum(procs, reader, &code);
                int32_t mode = 0;
                // The enum type picks the code table; the message names the list after the key.
                if (e == noErr && !qev_EnumToValue(f->enumType, code, &mode))
                    return fail("the code " + KeyText(code) + " under " + name + " names no " +
                                (f->key == kKeyInputMode ? "input mode" : f->key == kKeyOutputMode ? "output mode"
                                                      : f->key == kKeyGlueMode ? "glue mode" : "graticule kind"));
                if (e == noErr) SetParameterField<int32_t>(&p, f->offset, mode);
                break;
            }
            case kWrittenOnly: break;
        }
        // Any read error that no case reported becomes a wrong-type failure for that key.
        if (e != noErr) return fail("the value under " + name + " has the wrong type");
    }
    // Checked after all keys, so the version that counts is the last one given, or the current
    // one.
    if (p.version < kOldestSettingsVersion || p.version > kSettingsVersion)
        return fail(SettingsVersionProblem(p.version));
    // Records of version 46 or older get their redefined fields translated before the range check
    // sees them.
    if (p.version <= 46) FixRedefinedParameters(&p);
    if (!CheckSettingsRanges(&p, error)) return false;
    // Kind and file must come together: either one alone fails, and both absent is fine.
    if (kindGiven != fileGiven)
        return fail(kindGiven ? "an export under " + KeyText(kExportKindKey) + " names no file under " +
                                    KeyText(kExportFileKey)
                              : "the file under " + KeyText(kExportFileKey) + " comes without an export under " +
                                    KeyText(kExportKindKey));
    // Example: a width of 800 with no height leaves both at 0, which means no size of its own.
    const bool sized = resultSize[0] > 0 && resultSize[1] > 0;
    p.resultWidth = sized ? resultSize[0] : 0;
    p.resultHeight = sized ? resultSize[1] : 0;
    *params = p;
    // Written only on success.
    if (order) *order = asked;
    return true;
}

const WriteDescriptorProcs* GetWriteDescriptorProcsForSettings() { return GetWriteDescriptorProcs(); }

bool ScriptingParamsAreComing() {
    // Opens and closes a reader only to see whether one can be had. Nothing is read, so the
    // descriptor is left for ReadScriptParams_qev.
    if (HostFumblesScripting() || !HostDescriptorAvailable()) return false;
    PIDescriptorParameters* d = GetDescriptorParameters();
    PIReadDescriptor reader = HostOpenReader(d->descriptor, kSettingsKeys);
    if (!reader) return false;
    // Only asked: the descriptor stays for the read to come.
    d->readDescriptorProcs->closeReadDescriptorProc(reader);
    return true;
}

// The return value asks for the dialog. It is 0 when the host's scripting is skipped, 1 when there
// is no descriptor, and otherwise the host's play-dialog choice, which is also stored in
// gData->showDialog. A descriptor that fails to read sets the host error, but the dialog choice is
// still returned.
int32_t ReadScriptParams_qev(ExportOrder* order) {
    // Cleared first, so the caller sees no export unless the descriptor asks for one.
    if (order) *order = ExportOrder{};
    if (HostFumblesScripting()) return 0;
    if (!HostDescriptorAvailable()) return 1;
    PIDescriptorParameters* d = GetDescriptorParameters();
    PIReadDescriptor reader = HostOpenReader(d->descriptor, kSettingsKeys);
    if (reader && gParams) {
        std::string why;
        // true reads over the factory block, so fields the script leaves out take factory values.
        const bool ok = GetSettingsFromDescriptor(gParams, d->readDescriptorProcs, reader, &why, order, true);
        if (!ok && gFilterRecord) {
            const std::string text = "Vornesk 2 cannot use these settings: " + why;
            SetHostResult(HostReportError(gFilterRecord->errorString, text.c_str()), kDiagBadScriptParameters);
        }
    }
    // Closed, and the descriptor read given back through the host's own
    // procedures: its handles are not this module's.
    if (reader) HostCloseReader(&reader);
    const int32_t wanted = HostPlayDialog() ? 1 : 0;
    if (gData) gData->showDialog = uint8_t(wanted);
    return wanted;
}

int32_t WriteScriptParams_qev(Data* data) {
    if (!HostDescriptorAvailable()) return 0;
    PIWriteDescriptor writer = HostOpenWriter();
    if (!writer) return 0;
    ParametersOut(data, -1, 0, writer, 0);
    // An export that left items out tells the host how many.
    if (const int32_t leftOut = TakeItemsLeftOutByHostExport(); leftOut > 0) ZPIPutInt(writer, kExportLeftOutKey, leftOut);
    HostCloseWriter(&writer);
    // Returns 0 whether or not anything was written.
    return 0;
}

// ---- thin wrappers ----

namespace {

const ReadDescriptorProcs* ReadProcs() {
    const PIDescriptorParameters* d = GetDescriptorParameters();
    // nullptr when the host gives no descriptor parameters; the ZPI wrappers turn that into
    // paramErr or false.
    return d ? d->readDescriptorProcs : nullptr;
}

const WriteDescriptorProcs* WriteProcs() {
    const PIDescriptorParameters* d = GetDescriptorParameters();
    return d ? d->writeDescriptorProcs : nullptr;
}

}  // namespace

OSErr ZPIPutInt(const WriteDescriptorProcs* w, PIWriteDescriptor writer, DescriptorKeyID key, int32_t value) {
    // Each wrapper checks both the table and the one procedure before calling, and returns
    // paramErr rather than calling through a null pointer.
    return w && w->putIntegerProc ? w->putIntegerProc(writer, key, value) : OSErr(paramErr);
}

OSErr ZPIPutEnum(const WriteDescriptorProcs* w, PIWriteDescriptor writer, DescriptorKeyID key,
                 DescriptorEnumTypeID type, DescriptorEnumID value) {
    return w && w->putEnumeratedProc ? w->putEnumeratedProc(writer, key, type, value) : OSErr(paramErr);
}

OSErr ZPIPutBoolean(const WriteDescriptorProcs* w, PIWriteDescriptor writer, DescriptorKeyID key, Boolean value) {
    return w && w->putBooleanProc ? w->putBooleanProc(writer, key, value) : OSErr(paramErr);
}

OSErr ZPIPutFloat(const WriteDescriptorProcs* w, PIWriteDescriptor writer, DescriptorKeyID key, const double* value) {
    return w && w->putFloatProc ? w->putFloatProc(writer, key, value) : OSErr(paramErr);
}

OSErr ZPIPutStr(const WriteDescriptorProcs* w, PIWriteDescriptor writer, DescriptorKeyID key, ConstStr255Param value) {
    return w && w->putStringProc ? w->putStringProc(writer, key, value) : OSErr(paramErr);
}

Boolean ZPIGetKey(const ReadDescriptorProcs* r, PIReadDescriptor reader, DescriptorKeyID* key, DescriptorTypeID* type,
                  int32_t* flags) {
    // false ends the reader's loop, so a missing procedure reads as an empty descriptor.
    return r && r->getKeyProc ? r->getKeyProc(reader, key, type, flags) : Boolean(false);
}

OSErr ZPIGetInt(const ReadDescriptorProcs* r, PIReadDescriptor reader, int32_t* value) {
    return r && r->getIntegerProc ? r->getIntegerProc(reader, value) : OSErr(paramErr);
}

OSErr ZPIGetFloat(const ReadDescriptorProcs* r, PIReadDescriptor reader, double* value) {
    return r && r->getFloatProc ? r->getFloatProc(reader, value) : OSErr(paramErr);
}

OSErr ZPIGetBoolean(const ReadDescriptorProcs* r, PIReadDescriptor reader, Boolean* value) {
    return r && r->getBooleanProc ? r->getBooleanProc(reader, value) : OSErr(paramErr);
}

OSErr ZPIGetEnum(const ReadDescriptorProcs* r, PIReadDescriptor reader, DescriptorEnumID* value) {
    return r && r->getEnumeratedProc ? r->getEnumeratedProc(reader, value) : OSErr(paramErr);
}

OSErr ZPIGetStr(const ReadDescriptorProcs* r, PIReadDescriptor reader, Str255* value) {
    return r && r->getStringProc ? r->getStringProc(reader, value) : OSErr(paramErr);
}

// Shorter forms that take the procedures from the current descriptor parameters on each call.
OSErr ZPIPutInt(PIWriteDescriptor writer, DescriptorKeyID key, int32_t value) {
    return ZPIPutInt(WriteProcs(), writer, key, value);
}

OSErr ZPIPutEnum(PIWriteDescriptor writer, DescriptorKeyID key, DescriptorEnumTypeID type, DescriptorEnumID value) {
    return ZPIPutEnum(WriteProcs(), writer, key, type, value);
}

OSErr ZPIPutBoolean(PIWriteDescriptor writer, DescriptorKeyID key, Boolean value) {
    return ZPIPutBoolean(WriteProcs(), writer, key, value);
}

OSErr ZPIPutFloat(PIWriteDescriptor writer, DescriptorKeyID key, const double* value) {
    return ZPIPutFloat(WriteProcs(), writer, key, value);
}

OSErr ZPIPutStr(PIWriteDescriptor writer, DescriptorKeyID key, ConstStr255Param value) {
    return ZPIPutStr(WriteProcs(), writer, key, value);
}

Boolean ZPIGetKey(PIReadDescriptor reader, DescriptorKeyID* key, DescriptorTypeID* type, int32_t* flags) {
    return ZPIGetKey(ReadProcs(), reader, key, type, flags);
}

OSErr ZPIGetInt(PIReadDescriptor reader, int32_t* value) { return ZPIGetInt(ReadProcs(), reader, value); }
OSErr ZPIGetFloat(PIReadDescriptor reader, double* value) { return ZPIGetFloat(ReadProcs(), reader, value); }
OSErr ZPIGetBoolean(PIReadDescriptor reader, Boolean* value) { return ZPIGetBoolean(ReadProcs(), reader, value); }
OSErr ZPIGetEnum(PIReadDescriptor reader, DescriptorEnumID* value) { return ZPIGetEnum(ReadProcs(), reader, value); }
OSErr ZPIGetStr(PIReadDescriptor reader, Str255* value) { return ZPIGetStr(ReadProcs(), reader, value); }

OSErr writeShortCStringToScript(const char* text, DescriptorKeyID key, PIWriteDescriptor writer) {
    Str255 s{};
    // The text becomes a length byte followed by the bytes, so text longer than 255 bytes is cut
    // at 255 and null text writes an empty string.
    const size_t n = text ? strnlen(text, 255) : 0;
    s[0] = uint8_t(n);
    if (n) std::memcpy(s + 1, text, n);
    return ZPIPutStr(writer, key, s);
}

OSErr readShortCStringFromScript(char* buffer, DescriptorKeyID, PIReadDescriptor reader) {
    if (!buffer) return paramErr;
    Str255 s{};
    const OSErr e = ZPIGetStr(reader, &s);
    // Copies the count given by the length byte, plus a terminator, so buffer must hold up to 256
    // bytes. On a read error the buffer gets an empty string and the error is returned.
    const size_t n = e == noErr ? s[0] : 0;
    std::memcpy(buffer, s + 1, n);
    buffer[n] = 0;
    return e;
}
