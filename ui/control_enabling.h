// Control enabling: which dialog controls apply to the output mode. A table
// of 200 entries in the work area (non-zero = enabled), indexed by fixed
// item numbers; HiliteLogic fills the mode-dependent entries, the zoom
// functions (ui/preview_zoom.h) the zoom entries.
#pragma once

#include <cstdint>
#include <string>

enum : int64_t {
    kItemPolyhedronA = 54,
    kItemPolyhedronB = 105,
    kItemTabsA = 58,
    kItemTabs = 59,          // the tab-size slider and its field read this one
    kItemTabsB = 92,
    kItemGlueA = 70,
    kItemGlueB = 73,
    kItemGlueC = 81,
    kItemExportFaces = 83,
    kItemFieldOfViewA = 102,
    kItemFieldOfView = 103,  // the field-of-view slider and its field read this one
    kItemFieldOfViewB = 104,
};

// What HiliteLogic decides from, for one output mode.
struct HiliteInputs {
    int64_t outputMode;
    int64_t shapeCode;     // -1: no polyhedron
    int64_t warpyBasis;    // polyhedron mode under a floret; -1: none
    bool exportable;       // the solid can be exported
};

// The inputs of a mode, from the polyhedron and floret tables.
HiliteInputs HiliteInputsForMode(int64_t outputMode);
// Fills the mode-dependent entries of table (200 entries).
void HiliteLogic_core(int64_t* table, const HiliteInputs& in);
// HiliteLogic_core on the work area's table, when there is one.
void HiliteLogic(int64_t outputMode);
// HiliteLogic with the output mode of Parameters.
void SetHilites();
// On 32-bit images (image modes 16 and 17, or depth 32) the blend-mode
// entries become 0 until HiliteLogic runs again.
void SetGlueHilite();
// The dialog's hooks around enabling, which have nothing to do here: the
// cursor over the pane follows the pane itself (ui/proxy_view.h), and the
// dialog shows no wait of its own.
void fixlite();
void QevSetArrowCursor();
void pleasewait();

// Why the control of item (kItemExportFaces, kItemFieldOfView, kItemTabs or
// kItemPolyhedronA, the "faces" switch) does not apply to the output mode
// captioned caption, for the tooltip of the greyed control; empty for
// another item.
std::string WhyControlIsGreyed(int64_t item, int64_t outputMode, const std::string& caption);
