// Exports a host asks for in place of the rendered picture. The order comes
// in the scripting descriptor beside the settings, as the host plays them:
// what to write, under the key "Exky" (an enumeration of type "Exty"), and
// where, under "Exfl" (a file path; a gallery's folder). The plug-in writes
// it as the dialog's command of that name would, instead of rendering into
// the host's document. Nothing else asks for an export: a run without the
// order renders the picture.
#pragma once

#include <cstdint>
#include <string>

#include "platform/host/descriptor_procs.h"

enum ExportOrderKind : int32_t {
    kExportOrderNone = 0,
    kExportOrderPSD,               // "PSD…": one layer, the document's size and depth
    kExportOrderCubeMap,           // "cube map…": six PSD files named after the path
    kExportOrderGeometry,          // "export faces…" 3D geometry: the OBJ and its companions
    kExportOrderBrickModel,        // the brick globe's LDRAW model
    kExportOrderModesGallery,      // the galleries, into the folder at the path
    kExportOrderDotsGallery,
    kExportOrderPresetsGallery,
    kExportOrderPolyhedraGallery,
    kExportOrderPolyhedronNets,    // "polyhedron nets": a PSD of each exportable solid's net
    kExportOrderPolyhedronFaces,   // "export faces…" faces: the net's pieces as pages of a PSD
    kExportOrderFaceMap,           // "export faces…" equirectangular face map: one PSD layer
    kExportOrderBrickPlan,         // "brick globe…": the brick sphere plan, a PSD page a layer
};

struct ExportOrder {
    ExportOrderKind kind = kExportOrderNone;
    std::string path;
};

constexpr DescriptorKeyID kExportKindKey = MakeFourCC("Exky");
constexpr DescriptorEnumTypeID kExportKindType = MakeFourCC("Exty");
constexpr DescriptorKeyID kExportFileKey = MakeFourCC("Exfl");
// What the plug-in answers under "Exlo" (an integer) in the descriptor it
// writes at the end of an export that left items out (a gallery's items it
// could not draw, each said in a line): how many. A host reading the
// descriptor back as settings passes it by.
constexpr DescriptorKeyID kExportLeftOutKey = MakeFourCC("Exlo");

// The code of a kind ("ExPS", "ExCb", "ExOb", "ExLd", "ExGm", "ExGd", "ExGp",
// "ExGy", "ExGn", "ExFc", "ExEq", "ExBp"); "<NO>" for none. And back: false for a code that names no export.
DescriptorEnumID ExportOrderCode(ExportOrderKind kind);
bool ExportOrderKindOfCode(DescriptorEnumID code, ExportOrderKind* kind);
// The gallery a command-line word names ("modes", "dots", "presets",
// "polyhedra"); false for any other word.
bool ExportOrderKindOfGalleryWord(const std::string& word, ExportOrderKind* kind);

// Writes the order with the current settings; on failure the host result
// carries the reason in one line. True when the export was written: a
// gallery's items that could not be drawn are left out, each said in one
// line (ReportWarning), and counted for TakeItemsLeftOutByHostExport.
bool RunHostExport(const ExportOrder& order);
// The items the last RunHostExport left out (0 for none), once: the count
// is 0 afterwards, for the runs that follow.
int32_t TakeItemsLeftOutByHostExport();
