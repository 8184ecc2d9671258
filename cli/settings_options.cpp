/*
 * Turns command-line words into the descriptor items the plug-in reads, and checks them by letting
 * the plug-in read them. Mode names resolve against a catalogue for each kind (input, output,
 * glue) by loose comparison, with the nearest names offered when nothing matches. Named settings
 * come from the kRows table and are parsed by their kind of value into one item, or three for a
 * colour. A settings file is read into Parameters over the defaults, then written back out as
 * keyed items after an alias item that carries its absolute path. SettingsOfItems packs items into
 * a descriptor handle and has the plug-in read them over fresh defaults.
 */
#include "cli/settings_options.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>

#include "platform/host/handles.h"
#include "platform/host/result_codes.h"
#include "shell/mode_catalogue.h"
#include "records/output_modes.h"
#include "records/parameters.h"
#include "records/plugin_globals.h"
#include "shell/defaults.h"
#include "shell/scripting.h"
#include "shell/scripting_codes.h"
#include "shell/scripting_keys.h"
#include "shell/settings_file.h"
#include "shell/settings_ranges.h"

namespace {

// Lower-case ASCII letters and digits only: "Circular 180°" and
// "circular-180" compare equal.
std::string Loose(const std::string& s) {
    std::string out;
    // Bytes of 128 and up are dropped whatever the locale's isalnum says, so the UTF-8 bytes of
    // "°" vanish rather than being compared.
    for (unsigned char c : s)
        if (std::isalnum(c) && c < 128) out += char(std::tolower(c));
    return out;
}

// Levenshtein distance kept in one row of b.size()+1 counts; for example, "abc" against "abd"
// gives 1 and "" against "abd" gives 3.
size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        // diagonal keeps the previous row's value at j-1 before the row is overwritten; up then
        // becomes the next column's diagonal.
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

// How far a candidate is from what was typed: beginning with it, or else
// containing it, counts as near.
double Distance(const std::string& typed, const std::string& candidate) {
    const std::string a = Loose(typed), b = Loose(candidate);
    const size_t at = a.empty() ? std::string::npos : b.find(a);
    // A match inside the word always scores below 1, so it ranks ahead of any word that needs an
    // edit; longer candidates rank lower at 0.01 per extra character. Example: "circ" in
    // "circular180" starts at 0, giving 0.25 + 0.01 * 7 = 0.32. An empty typed word skips this and
    // gets the candidate's length.
    if (at != std::string::npos) return (at == 0 ? 0.25 : 0.5) + 0.01 * double(b.size() - a.size());
    return double(EditDistance(a, b));
}

// Far-off words are no help: a candidate is near within a third of what
// was typed (at least two edits).
bool Near(const std::string& typed, const std::string& candidate) {
    // Example: "merkator" has 8 letters, so the limit is max(2, 2.67) = 2.67, and "mercator" at
    // one edit is near. Words of up to six letters always get the limit of two edits.
    return Distance(typed, candidate) <= std::max<double>(2, double(Loose(typed).size()) / 3);
}

struct Named {
    int32_t mode;
    std::string name;
};

// Input and glue modes run from their first constant to their count constant inclusive; output
// modes come from the row table, and rows with an empty name are left out.
std::vector<Named> Catalogue(ModeKind kind) {
    std::vector<Named> all;
    if (kind == ModeKind::Input) {
        for (int32_t m = kInputEquirectangular; m <= kInputModeCount; ++m) all.push_back({m, VorneskInputModeName(m)});
    } else if (kind == ModeKind::Output) {
        for (const OutputModeRow& row : OutputModeRows())
            if (row.name[0]) all.push_back({row.code, row.name});
    } else {
        for (int32_t m = kGlueNormal; m <= kGlueModeCount; ++m) all.push_back({m, GlueCaption(m)});
    }
    return all;
}

const char* KindWord(ModeKind kind) {
    return kind == ModeKind::Input ? "input mode" : kind == ModeKind::Output ? "output mode" : "glue mode";
}

bool ValidMode(ModeKind kind, int32_t m) {
    return kind == ModeKind::Input ? IsValidInputMode(m) : kind == ModeKind::Output ? IsValidOutputMode(m)
                                                                                    : IsValidGlueMode(m);
}

// A name "Abc" with mode 5 gives "\"Abc\" (5)", the form used in both suggestions and ambiguity
// errors.
std::string Quoted(const Named& n) { return "\"" + n.name + "\" (" + std::to_string(n.mode) + ")"; }

std::string Join(const std::vector<std::string>& parts, const char* between) {
    std::string out;
    // The separator goes only between parts, so one part comes back alone and no parts give "".
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? between : "") + parts[i];
    return out;
}

// ---- named settings ----

enum class Value { Real, Integer, Switch, Colour };

// Numbers take the range the plug-in's readers hold them to.
struct SettingRow {
    NamedSetting named;
    Value value;
    // Only the first key is stored; KeyPlus gives the green and blue keys.
    DescriptorKeyID key;   // the first key; colours take three in a row
};

// This order is the order NamedSettings lists. Row finds entries by exact, case-sensitive name.
const SettingRow kRows[] = {
    {{"latitude", "first twirl angle, degrees"}, Value::Real, kKeyLatitude},
    {{"longitude", "second twirl angle, degrees"}, Value::Real, kKeyLongitude},
    {{"spin", "third twirl angle, degrees"}, Value::Real, kKeySpin},
    {{"fov", "field of view of view-like output modes, degrees"}, Value::Real, kKeyFOV},
    {{"tabs", "tab size"}, Value::Real, kKeyTabs},
    {{"sharpen", "sharpening"}, Value::Real, kKeySharpen},
    {{"graticule", "graticule 1..7: none, 5, 6, 10, 15, 30 or 45 degrees"}, Value::Integer, kKeyGrid},
    {{"flip", "flip the result"}, Value::Switch, kKeyFlip},
    {{"faces", "show the faces of a polyhedron"}, Value::Switch, kKeyFaces},
    {{"transparent-gaps", "gaps between net pieces transparent"}, Value::Switch, kKeyTransparentGaps},
    {{"edges", "draw edges"}, Value::Switch, kKeyEdges},
    {{"anamorph", "anamorphic output"}, Value::Switch, kKeyAnamorph},
    {{"dehalo", "de-halo"}, Value::Switch, kKeyDehalo},
    {{"indicatrix", "draw Tissot indicatrices"}, Value::Switch, kKeyIndicatrix},
    {{"hqpr", "the hqpr switch"}, Value::Integer, kKeyHqpr},
    {{"cubemap-pixels", "face size of cube-map exports, 2..30000"}, Value::Integer, kKeyCubemapPixels},
    {{"export-pixels", "size of face exports and of an OBJ's texture, 2..30000"}, Value::Integer, kKeyExportPixels},
    {{"brick-layers", "layers of the brick globe, 3..150"}, Value::Integer, kKeyLegoLayers},
    {{"brick-colors", "brick colours allowed, a mask of 12 bits from bit 0: black,\n"
                      "                        blue, green, red, white, yellow, light grey, dark grey,\n"
                      "                        brown, sand red, tan, green-gray"},
     Value::Integer, kKeyLegoBrickMask},
    {{"brick-plates", "plates instead of bricks"}, Value::Switch, kKeyLegoPlates},
    {{"brick-diffuse-colors", "bricks in diffuse colours"}, Value::Switch, kKeyLegoDiffuseColors},
    {{"tab-color", "R,G,B (0..65535 each) or #rrggbb"}, Value::Colour, kKeyTabColorRed},
    {{"background-color", "R,G,B or #rrggbb"}, Value::Colour, kKeyBackgroundColorRed},
    {{"line-color", "R,G,B or #rrggbb"}, Value::Colour, kKeyLineColorRed},
};

// Linear search; an unknown name gives nullptr, which IsNamedSetting and NamedSettingToItems test
// for.
const SettingRow* Row(const std::string& name) {
    for (const SettingRow& r : kRows)
        if (name == r.named.name) return &r;
    return nullptr;
}

// The n-th key of a colour's three: "0001" + 2 is "0003".
DescriptorKeyID KeyPlus(DescriptorKeyID key, int n) { return key + OSType(n); }

// "#rrggbb" or "R,G,B", each component in the colour's range.
bool ParseColour(const std::string& text, DescriptorKeyID firstKey, uint16_t rgb[3]) {
    // The hex form must be exactly seven characters; each two-digit pair is widened by 257 so 0xff
    // becomes 65535 and 0x80 becomes 32896.
    if (text.size() == 7 && text[0] == '#') {
        for (int i = 0; i < 3; ++i) {
            unsigned v = 0;
            auto r = std::from_chars(text.data() + 1 + 2 * i, text.data() + 3 + 2 * i, v, 16);
            // from_chars must consume both digits of the pair; "#f-0000" fails here rather than
            // reading a single digit.
            if (r.ec != std::errc() || r.ptr != text.data() + 3 + 2 * i) return false;
            rgb[i] = uint16_t(v * 257);
        }
        return true;
    }
    size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        const size_t comma = text.find(',', start);
        // A comma must follow the first two components and must not follow the third: "1,2" fails
        // at the third, and "1,2,3,4" fails at the third because a comma follows it.
        if ((i < 2) != (comma != std::string::npos)) return false;
        int32_t v = 0;
        // Each component is checked against the range of its own key; a key with no range rejects
        // the colour.
        const SettingRange* range = SettingRangeOfKey(KeyPlus(firstKey, i));
        if (!ParseWholeNumber(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start), &v) ||
            !range || !SettingInRange(*range, v))
            return false;
        rgb[i] = uint16_t(v);
        start = comma + 1;
    }
    return true;
}

}  // namespace

std::vector<std::string> NearestModeNames(ModeKind kind, const std::string& text, size_t count) {
    std::vector<Named> all = Catalogue(kind);
    // Stable sorting keeps catalogue order among equally distant names. Only candidates within
    // Near are kept, at most count of them, so the result can be empty.
    std::stable_sort(all.begin(), all.end(),
                     [&text](const Named& a, const Named& b) { return Distance(text, a.name) < Distance(text, b.name); });
    std::vector<std::string> out;
    for (size_t i = 0; i < all.size() && out.size() < count; ++i)
        if (Near(text, all[i].name)) out.push_back(Quoted(all[i]));
    return out;
}

std::string NearestWord(const std::string& text, const std::vector<std::string>& candidates) {
    std::string best;
    // Ties keep the earlier candidate because only a strictly smaller distance replaces it. With
    // no candidates best stays "", and "" is returned for every word longer than two letters.
    double bestDistance = 1e9;
    for (const std::string& c : candidates) {
        const double d = Distance(text, c);
        if (d < bestDistance) {
            bestDistance = d;
            best = c;
        }
    }
    return Near(text, best) ? best : "";
}

bool ModeFromText(ModeKind kind, const std::string& text, int32_t* mode, std::string* error) {
    const std::string listed = std::string(" (vornesk --list-modes lists the ") + KindWord(kind) + "s)";
    int32_t number = 0;
    // A whole number is always taken as a mode number and never compared with names.
    if (ParseWholeNumber(text, &number)) {
        if (ValidMode(kind, number)) {
            *mode = number;
            return true;
        }
        *error = std::string("there is no ") + KindWord(kind) + " " + text + listed;
        return false;
    }
    const std::string wanted = Loose(text);
    if (wanted.empty()) {
        *error = std::string("give the ") + KindWord(kind) + "'s name or number, not an empty word" + listed;
        return false;
    }
    // Several catalogue names can be loosely equal, for example ones that differ only in
    // punctuation; then the user must give the number.
    std::vector<Named> found;
    for (const Named& n : Catalogue(kind))
        if (!wanted.empty() && Loose(n.name) == wanted) found.push_back(n);
    if (found.size() == 1) {
        *mode = found[0].mode;
        return true;
    }
    if (found.size() > 1) {
        std::vector<std::string> which;
        for (const Named& n : found) which.push_back(Quoted(n));
        *error = std::string("\"") + text + "\" names more than one " + KindWord(kind) + ": " + Join(which, ", ") +
                 "; give the number";
        return false;
    }
    // Up to three near names are suggested; with none, the error points to the mode listing
    // instead.
    const std::vector<std::string> nearest = NearestModeNames(kind, text, 3);
    *error = std::string("there is no ") + KindWord(kind) + " \"" + text + "\"" +
             (nearest.empty() ? listed : "; nearest: " + Join(nearest, ", "));
    return false;
}

bool ModeToItem(ModeKind kind, const std::string& text, DescriptorItem* item, std::string* error) {
    int32_t mode = 0;
    if (!ModeFromText(kind, text, &mode, error)) return false;
    const DescriptorEnumTypeID type =
        kind == ModeKind::Input ? kInputType : kind == ModeKind::Output ? kOutputType : kGlueType;
    // The code keeps kNoScriptingCode if the conversion leaves it untouched.
    DescriptorEnumID code = kNoScriptingCode;
    qev_ValueToEnum(mode, type, &code);
    item->key = kind == ModeKind::Input ? kKeyInputMode : kind == ModeKind::Output ? kKeyOutputMode : kKeyGlueMode;
    item->type = typeEnumerated;
    item->enumType = type;
    item->enumValue = code;
    return true;
}

namespace {

// Every matching enumerated item overwrites mode, so the last one in items wins; items with the
// key but another type are ignored, and mode is returned unchanged when none match.
int32_t ModeOfItems(const std::vector<DescriptorItem>& items, DescriptorKeyID key, int32_t mode) {
    for (const DescriptorItem& item : items)
        if (item.key == key && item.type == typeEnumerated)
            qev_EnumToValue(item.enumType, item.enumValue, &mode);
    return mode;
}

}  // namespace

int32_t InputModeOfItems(const std::vector<DescriptorItem>& items) {
    return ModeOfItems(items, kKeyInputMode, kInputEquirectangular);
}

int32_t OutputModeOfItems(const std::vector<DescriptorItem>& items) { return ModeOfItems(items, kKeyOutputMode, 0); }

const std::vector<NamedSetting>& NamedSettings() {
    // Built once, on the first call, from kRows in table order; the language makes that first
    // initialisation happen only once across threads.
    static const std::vector<NamedSetting> all = [] {
        std::vector<NamedSetting> v;
        for (const SettingRow& r : kRows) v.push_back(r.named);
        return v;
    }();
    return all;
}

bool IsNamedSetting(const std::string& name) { return Row(name) != nullptr; }
bool IsSwitchSetting(const std::string& name) { return Row(name) && Row(name)->value == Value::Switch; }

bool NamedSettingToItems(const std::string& name, const std::string& value, std::vector<DescriptorItem>* items,
                         std::string* error) {
    const SettingRow* row = Row(name);
    if (!row) {
        *error = "there is no setting " + name;
        return false;
    }
    const std::string option = "--" + name;
    DescriptorItem item;
    item.key = row->key;
    switch (row->value) {
        case Value::Real: {
            // The same range supplies the wording of the error, for example its bounds through
            // SettingRangeText.
            const SettingRange* range = SettingRangeOfKey(item.key);
            if (!ParseDecimalNumber(value, &item.number) || !SettingInRange(*range, item.number)) {
                *error = option + " takes a number " + SettingRangeText(*range) + ", not \"" + value + "\"";
                return false;
            }
            item.type = typeFloat;
            break;
        }
        case Value::Integer: {
            const SettingRange* range = SettingRangeOfKey(item.key);
            if (!ParseWholeNumber(value, &item.integer) || !SettingInRange(*range, item.integer)) {
                *error = option + " takes a whole number " + SettingRangeText(*range) + ", not \"" + value + "\"";
                return false;
            }
            item.type = typeInteger;
            // The graticule travels as an enumerated value of kGridType rather than as a plain
            // integer.
            if (item.key == kKeyGrid) {
                item.type = typeEnumerated;
                item.enumType = kGridType;
                qev_ValueToEnum(item.integer, item.enumType, &item.enumValue);
            }
            break;
        }
        case Value::Switch: {
            // Only these four exact spellings are accepted; "True" or "yes" are rejected.
            if (value != "true" && value != "false" && value != "1" && value != "0") {
                *error = option + " takes true or false, not \"" + value + "\"";
                return false;
            }
            item.type = typeBoolean;
            item.boolean = value == "true" || value == "1";
            break;
        }
        case Value::Colour: {
            uint16_t rgb[3];
            if (!ParseColour(value, row->key, rgb)) {
                *error = option + " takes R,G,B with each 0 to 65535, or #rrggbb, not \"" + value + "\"";
                return false;
            }
            // Components travel as component / 256, exact to 16 bits.
            for (int i = 0; i < 3; ++i) {
                DescriptorItem c;
                c.key = KeyPlus(row->key, i);
                c.type = typeFloat;
                // Example: #ff0000 gives red 65535, sent as 255.99609375, with green and blue sent
                // as 0. The early return keeps the unused single item out of items.
                c.number = rgb[i] / 256.0;
                items->push_back(c);
            }
            return true;
        }
    }
    items->push_back(item);
    return true;
}

bool SettingsFileToItems(const std::string& path, std::vector<DescriptorItem>* items, std::string* error) {
    // O_CLOEXEC keeps the descriptor out of any process started later.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = "cannot open settings file " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    // A folder can be opened read-only, so it is caught here; a failing fstat does not stop the
    // read, and ReadSettingsFile reports what goes wrong.
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        *error = "cannot open settings file " + path + ": it is a folder";
        return false;
    }
    auto params = std::make_unique<Parameters>();
    // The Parameters start from zero and then the defaults, so anything the file leaves out keeps
    // its default.
    std::memset(static_cast<void*>(params.get()), 0, sizeof(Parameters));
    GrabDefaultSettings(params.get());
    std::string why;
    const int32_t r = ReadSettingsFile(fd, params.get(), true, nullptr, nullptr, &why);
    close(fd);
    if (r != kSettingsFileOK) {
        *error = "cannot use settings file " + path + ": " + why;
        return false;
    }
    // The plug-in reads the file itself, whole: the keyed items below carry
    // only the settings that have a key, and the random seed, the preview
    // quality, the further colours and the reserved words have none. The
    // items follow it with the values it gives them, for this host's own
    // view of the run (its modes and sizes) and so that an option before
    // --settings is replaced and one after it still changes the file's.
    std::error_code failed;
    DescriptorItem file;
    file.key = kSettingsFileKey;
    file.type = typeAlias;
    // The path is made absolute; if that fails, it is kept as typed.
    file.text = std::filesystem::absolute(path, failed).string();
    if (failed) file.text = path;
    // The file's item goes in before its keyed items, so those follow it in items.
    items->push_back(file);
    const WriteDescriptorProcs* procs = HostServicesWriteDescriptorProcs();
    PIWriteDescriptor writer = procs->openWriteDescriptorProc();
    PIDescriptorHandle handle = nullptr;
    std::vector<DescriptorItem> keyed;
    bool ok = writer && PutSettingsToDescriptor(params.get(), procs, writer) == 0;
    // The writer is closed even when writing failed, so it is released; ok stays false in that
    // case.
    if (writer) ok = procs->closeWriteDescriptorProc(writer, &handle) == noErr && ok;
    ok = ok && DescriptorItemsFromHandle(handle, &keyed);
    DisposeHandle(handle);
    // Keyed items are appended even on failure, so items may already hold the file's alias and
    // some keyed items when false is returned.
    items->insert(items->end(), keyed.begin(), keyed.end());
    if (!ok) *error = "out of memory reading settings file " + path;
    return ok;
}

bool SettingsOfItems(const std::vector<DescriptorItem>& items, Parameters* settings, std::string* error) {
    // Settings are reset to zero and the defaults first, so with no items the result is just the
    // defaults.
    std::memset(static_cast<void*>(settings), 0, sizeof(Parameters));
    GrabDefaultSettings(settings);
    if (items.empty()) return true;
    PIDescriptorHandle handle = NewDescriptorHandle(items);
    if (!handle) {
        *error = "out of memory";
        return false;
    }
    const ReadDescriptorProcs* procs = HostServicesReadDescriptorProcs();
    PIReadDescriptor reader = procs->openReadDescriptorProc(handle, nullptr);
    // The reader takes the path of a settings file through the host's handle
    // procedures, which it finds in the filter record: this host lends it a
    // record holding them while it reads, when no run has one.
    FilterRecord lent{};
    lent.handleProcs = HostServicesHandleProcs();
    FilterRecord* const running = gFilterRecord;
    // The lent record is used only when no run has set gFilterRecord, and the previous value goes
    // back before the reader is closed.
    if (!running) gFilterRecord = &lent;
    std::string why;
    const bool ok = reader && GetSettingsFromDescriptor(settings, procs, reader, &why);
    gFilterRecord = running;
    if (reader) procs->closeReadDescriptorProc(reader);
    DisposeHandle(handle);
    // A failure with no reason from the plug-in is reported as running out of memory.
    if (!ok) *error = "the plug-in cannot use these settings: " + (why.empty() ? std::string("out of memory") : why);
    return ok;
}

bool CheckSettingsItems(const std::vector<DescriptorItem>& items, std::string* error) {
    // The parsed settings go into a scratch Parameters on the heap and are discarded; only success
    // and the error matter.
    auto params = std::make_unique<Parameters>();
    return SettingsOfItems(items, params.get(), error);
}
