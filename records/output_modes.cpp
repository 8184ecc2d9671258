// The table of output modes: its rows are in records/output_modes_table.h.
#include "records/output_modes.h"

#include <algorithm>

#include "records/output_modes_table.h"

namespace {

constexpr const auto& kRows = kOutputModeRows;

// FindOutputMode's binary search relies on strictly rising codes. This check enforces that at
// compile time and also rules out duplicate codes.
constexpr bool InCodeOrder() {
    for (size_t i = 1; i < std::size(kRows); ++i)
        if (kRows[i - 1].code >= kRows[i].code) return false;
    return true;
}
static_assert(InCodeOrder(), "the rows of output modes are in code order, each code once");
// The first and last rows must carry kFirstOutputMode and kLastOutputMode.
static_assert(kRows[0].code == kFirstOutputMode && std::end(kRows)[-1].code == kLastOutputMode);

constexpr const char* kFamilyNames[kModeFamilyCount] = {
    "maps", "views", "cube layouts", "polyhedra and nets", "geodesic, Goldberg and quad", "solids", "florets",
    "tilings", "globes",
};

}  // namespace

std::span<const OutputModeRow> OutputModeRows() { return kRows; }

const OutputModeRow* FindOutputMode(int64_t code) {
    const auto before = [](const OutputModeRow& r, int64_t c) { return r.code < c; };
    // lower_bound finds the first row whose code is not below the one asked for. The equality test
    // turns a gap or a code past the end into null.
    const OutputModeRow* it = std::lower_bound(std::begin(kRows), std::end(kRows), code, before);
    return it != std::end(kRows) && it->code == code ? it : nullptr;
}

bool OutputRowsAreLatitudes(int64_t code) {
    const OutputModeRow* row = FindOutputMode(code);
    return row && row->rows == ModeRows::kLatitudes;
}

const char* ModeFamilyName(ModeFamily family) {
    const auto i = static_cast<size_t>(family);
    // A family outside the names table gives the empty string.
    return i < std::size(kFamilyNames) ? kFamilyNames[i] : "";
}
