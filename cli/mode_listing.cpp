/*
 * Builds the --list-modes text in three sections: input, output and glue modes. Each line gives a
 * mode's number, whether this build renders it, and its name. A refused output mode gets its
 * refusal on the next line, indented to the name column.
 */
#include "cli/mode_listing.h"

#include <cstdio>

#include "records/glue_modes.h"
#include "records/output_modes.h"
#include "shell/mode_catalogue.h"
#include "shell/renderable.h"

namespace {

// The name column starts here; a refused output mode's reason goes under it.
constexpr const char* kUnderTheName = "             ";

void AddLine(std::string* out, int64_t code, bool renders, const std::string& name) {
    char head[32];
    // The head is six columns for the number, two spaces, "yes" or "no" in three columns, then two
    // spaces. That makes 13 characters, the same indent kUnderTheName gives a refusal.
    std::snprintf(head, sizeof head, "%6lld  %-3s  ", static_cast<long long>(code), renders ? "yes" : "no");
    *out += head;
    *out += name;
    *out += '\n';
}

}  // namespace

std::string ModeListing() {
    std::string out = "input modes (number, rendered by this build, name; under a refused output mode, why):\n";
    for (int64_t m = kInputEquirectangular; m <= kInputModeCount; ++m)
        AddLine(&out, m, InputModeIsRenderable(m), VorneskInputModeName(m));
    out += "\noutput modes:\n";
    for (const OutputModeRow& row : OutputModeRows()) {
        AddLine(&out, row.code, !row.refusal, OutputModeDescription(row.code));
        if (row.refusal) out += std::string(kUnderTheName) + row.refusal + '\n';
    }
    out += "\nglue modes:\n";
    for (int64_t m = kGlueNormal; m <= kGlueModeCount; ++m)
        AddLine(&out, m, GlueModeIsRenderable(m), GlueCaption(int(m)));
    return out;
}
