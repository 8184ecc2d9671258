/*
 * Maps the integer modes of the settings to the four-character enumeration codes a scripting
 * descriptor carries, and back. Input modes use a fixed table, grid modes add the mode number to
 * "Fgr0", glue modes spell the number as two digits after "GL", and output modes come from the
 * output-mode rows. A value or code outside a type's range gives kNoScriptingCode one way and 0
 * the other.
 */
#include "shell/scripting_codes.h"

#include <iterator>

#include "records/glue_modes.h"
#include "records/input_modes.h"
#include "records/output_modes.h"
#include "shell/scripting_keys.h"

namespace {

// Input modes 1..41 in order.
constexpr char kInputCodes[kInputModeCount][5] = {
    "Fi01", "Fi02", "Fi03", "Fi04", "Fi05", "Fi06", "Fi07", "Fi08", "Fi09", "Fi10", "Fi11",
    "Fi12", "Fi13", "Fi14", "Fi15", "Fi16", "Fi18", "Fi19", "Fi20", "Fi21", "Fi22", "Fi23",
    "Fi24", "Fi25", "Fi26", "Fi27", "Fi28", "Fi29", "Fi30", "Fi31", "Fi33", "Fi32", "Fi35",
    "Fi37", "Fi38", "Fi39", "Fi40", "Fi41", "Fi42", "Fi43", "Fi44",
};

constexpr DescriptorEnumID Code(const char (&s)[5]) { return MakeFourCC(s); }

// n must be 0..99 to fit two digits; prefix "GL" with n 7 gives "GL07".
DescriptorEnumID TwoDigitCode(const char* prefix, int32_t n) {
    char s[5] = {prefix[0], prefix[1], char('0' + n / 10), char('0' + n % 10), 0};
    return MakeFourCC(s);
}

}  // namespace

// Input modes index the table at value - 1, and its codes do not follow the mode numbers: the
// seventeenth entry is "Fi18", the thirty-first "Fi33". Grid mode 3 gives MakeFourCC("Fgr0") + 3.
void qev_ValueToEnum(int32_t value, DescriptorEnumTypeID type, DescriptorEnumID* code) {
    *code = kNoScriptingCode;
    if (type == kInputType && value >= kInputEquirectangular && value <= kInputModeCount) {
        *code = Code(kInputCodes[value - 1]);
    } else if (type == kGridType && value >= 1 && value <= 7) {
        *code = MakeFourCC("Fgr0") + DescriptorEnumID(value);
    } else if (type == kGlueType && value >= kGlueNormal && value <= kGlueModeCount) {
        // The glue mode is recorded under "GL01".."GL69", so playing it back restores it.
        *code = TwoDigitCode("GL", value);
    } else if (type == kOutputType) {
        if (const OutputModeRow* row = FindOutputMode(value)) *code = Code(row->scriptCode);
    }
}

// Each branch regenerates every in-range code and compares, so a code maps back only if some value
// produces it; otherwise *value stays 0 and the result is 0.
int qev_EnumToValue(DescriptorEnumTypeID type, DescriptorEnumID code, int32_t* value) {
    *value = 0;
    if (code == kNoScriptingCode) return 0;
    if (type == kInputType) {
        for (int32_t m = kInputEquirectangular; m <= kInputModeCount; ++m)
            if (Code(kInputCodes[m - 1]) == code) return *value = m, 1;
    } else if (type == kGridType) {
        for (int32_t m = 1; m <= 7; ++m)
            if (MakeFourCC("Fgr0") + DescriptorEnumID(m) == code) return *value = m, 1;
    } else if (type == kGlueType) {
        for (int32_t m = kGlueNormal; m <= kGlueModeCount; ++m)
            if (TwoDigitCode("GL", m) == code) return *value = m, 1;
    } else if (type == kOutputType) {
        for (const OutputModeRow& row : OutputModeRows())
            if (Code(row.scriptCode) == code) return *value = row.code, 1;
    }
    return 0;
}
