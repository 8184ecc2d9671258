/*
 * Answers questions about input, output and glue mode codes: their names, captions, refusals, menu
 * entries, validity and class, and the IPTC keywords built from those classes. Output names,
 * synonyms, families and refusals come from the rows that FindOutputMode and OutputModeRows
 * return. kModeWords adds a qualifier and a sentence for a few twin or unnamed modes. The class
 * tests check a code against inclusive Span lists through In; some also check the shape code that
 * ShapeCode gets for the mode. The only state is the choosable-code list, built once on first use.
 */
#include "shell/mode_catalogue.h"

#include <initializer_list>

#include "files/iptc.h"
#include "polyhedra/polyhedron_params.h"
#include "polyhedra/shape_codes.h"
#include "records/output_modes.h"
#include "records/warpy_basis.h"
#include "records/input_modes.h"

namespace {

// Inclusive code ranges; a single code is a range of one.
struct Span {
    int64_t first;
    int64_t last;
    // Left implicit, so a bare code in a brace list becomes a one-code span and a braced pair {a,
    // b} becomes a range.
    Span(int64_t code) : first(code), last(code) {}
    Span(int64_t a, int64_t b) : first(a), last(b) {}
};

// Linear scan that returns true on the first span holding code. An empty list, or a span with
// first greater than last, matches nothing. Example: In(5, {3, {4, 6}}) misses 3, then finds 4 <=
// 5 <= 6 and returns true.
bool In(int64_t code, std::initializer_list<Span> spans) {
    for (const Span& s : spans)
        if (code >= s.first && code <= s.last) return true;
    return false;
}

// The shape code of an output mode, as the polyhedron parameters report it.
// OutputModeIsASimplePolyhedron treats -1 as no shape. Each call does a fresh parameter lookup.
int64_t ShapeCode(int64_t code) {
    polyhedron_params params;
    get_polyhedron_params_from_output_mode(code, &params);
    return params.shapeCode;
}

}  // namespace

const char* VorneskInputModeName(int64_t code) {
    // The name table is read at code - 1, so code 1 reads its first entry. A code out of range
    // gives an empty string, not the "***" that output codes give.
    return code >= kInputEquirectangular && code <= kInputModeCount ? kInputModeNames[code - 1] : "";
}

const char* VorneskOutputModeName(int64_t code) {
    const OutputModeRow* row = FindOutputMode(code);
    // A missing row and a row with an empty name both read "***". IsModeName rejects that, so
    // callers test it rather than a null.
    return row && row->name[0] ? row->name : "***";
}

const std::vector<int32_t>& ChoosableOutputModes() {
    // The lambda runs once, on the first call. Later calls return the same vector by reference,
    // holding the codes in table row order.
    static const std::vector<int32_t> modes = [] {
        std::vector<int32_t> list;
        for (const OutputModeRow& row : OutputModeRows()) list.push_back(row.code);
        return list;
    }();
    return modes;
}

std::string OutputModeRefusal(int64_t code) {
    const OutputModeRow* row = FindOutputMode(code);
    // Empty means the mode renders: a row exists and its refusal pointer is null. An unknown code
    // is refused as well, with a fixed reason, so every code yields either nothing or a full
    // message.
    if (row && !row->refusal) return {};
    return OutputModeInWords(code) + " is not available in this build: " +
           (row ? row->refusal : "the catalogue has no such mode");
}

namespace {

// What the menu and the listing add to a mode: a qualifier that tells it
// from another of the same name, or a description of a code the catalogue
// leaves unnamed, and a sentence that says what sets it apart.
struct ModeWords {
    int32_t mode;
    // Put in brackets after the catalogue name, or used alone as the description when the code has
    // no name.
    const char* qualifier;
    const char* about;
};

// Shared by the four in-pieces modes; kOnePiece is shared by their one-piece counterparts.
constexpr const char* kPieces = "its net in pieces; the one-piece twin has the same name";
constexpr const char* kOnePiece = "its net in one piece, as its 3D export lays it; the twin of the same name has it in pieces";

// WordsOf searches this linearly, so a code listed twice would only use its first entry. A code
// missing here falls back to its caption in OutputModeDescription and to "" in OutputModeAbout.
constexpr ModeWords kModeWords[] = {
    {kModeYangCube, "in pieces", kPieces},
    {kModeYangDodecahedron, "in pieces", kPieces},
    {kModeYangIcosahedron, "in pieces", kPieces},
    {kModeSquirclecube, "in pieces", kPieces},
    {kModeYangCubeMonofrag, "one piece", kOnePiece},
    {kModeYangDodecahedronMonofrag, "one piece", kOnePiece},
    {kModeYangIcosahedronMonofrag, "one piece", kOnePiece},
    {kModeSquirclecubeMonofrag, "one piece", kOnePiece},
    {kModeCardioid, "whole-sphere disc",
     "the whole sphere in a disc: the north pole at the centre, the south pole all round the rim"},
    {kModeYangTetFloret, "5-lobe floret on the rind ball", "five lobes opened about the rind ball's net"},
    {kModeShape22, "solid of shape 22", "the net of the solid of shape code 22"},
};

// Returns a pointer into the static table, valid for the whole run, or nullptr when the code has
// no entry.
const ModeWords* WordsOf(int64_t mode) {
    for (const ModeWords& w : kModeWords)
        if (w.mode == mode) return &w;
    return nullptr;
}

}  // namespace

std::string OutputModeDescription(int64_t code) {
    const char* name = VorneskOutputModeName(code);
    const ModeWords* words = WordsOf(code);
    if (!words) return OutputModeCaption(code);
    // Three outcomes: with no words entry, the caption; with a named code, "name (qualifier)";
    // with an unnamed code, the qualifier alone. For example, kModeShape22 with no name reads
    // "solid of shape 22".
    return IsModeName(name) ? std::string(name) + " (" + words->qualifier + ")" : std::string(words->qualifier);
}

const char* OutputModeAbout(int64_t code) {
    const ModeWords* words = WordsOf(code);
    return words ? words->about : "";
}

std::vector<OutputMenuEntry> OutputMenuEntries() {
    std::vector<OutputMenuEntry> entries;
    // One entry per table row, in row order, so the menu matches ChoosableOutputModes. Each field
    // is worked out again from the code, so one entry costs several table lookups.
    for (const OutputModeRow& row : OutputModeRows())
        entries.push_back({row.code, OutputModeCaption(row.code), OutputModeDescription(row.code),
                           OutputModeAbout(row.code), row.family, OutputModeRefusal(row.code)});
    return entries;
}

std::string ModeInWords(const char* kind, int64_t code, const char* name) {
    // A name of "***", an empty name or a null name drops the bracket: output code 1043 with no
    // name gives "output mode 1043".
    return std::string(kind) + " mode " + std::to_string(code) + (IsModeName(name) ? " (" + std::string(name) + ")" : "");
}

std::string OutputModeCaption(int64_t code) {
    const char* name = VorneskOutputModeName(code);
    return IsModeName(name) ? std::string(name) : "mode " + std::to_string(code);
}

std::string OutputModeInWords(int64_t code) { return ModeInWords("output", code, VorneskOutputModeName(code)); }

const char* VorneskOutputModeNameSynonym(int64_t code) {
    const OutputModeRow* row = FindOutputMode(code);
    // An unknown code gives "", never null, so addVorneskKeywords can test the first character
    // directly.
    return row ? row->synonym : "";
}

bool IsValidInputMode(int64_t code) { return code >= kInputEquirectangular && code <= kInputModeCount; }

// Validity differs by kind. Input and glue codes are range checks; an output code must have a
// table row, so a gap between output codes is invalid.
bool IsValidOutputMode(int64_t code) { return FindOutputMode(code) != nullptr; }

bool IsValidGlueMode(int64_t code) { return code >= kGlueNormal && code <= kGlueModeCount; }

bool OutputModeIsFlatOrigami(int64_t m) { return In(m, {kModeBalloon, kModePaperlock}); }

bool OutputModeIsACubemap(int64_t m) {
    return In(m, {kModeCube, kModeHorizontalCross, kModeVerticalCross, kModeUnity6Frames, kModeFacebook3x2Cube,
                  kModePano2VR3x2Cube});
}

bool OutputModeIsACurvedOrigami(int64_t m) {
    // Three listed modes, then any mode whose shape code lies in the origami-piece range.
    if (In(m, {kModeFoldingSphere, kModeDiscSphereA, kModeDiscSphereB})) return true;
    int64_t shape = ShapeCode(m);
    return shape >= kShapeOrigamiPieceFirst && shape <= kShapeOrigamiPieceLast;
}

bool OutputModeIsAMiscellaneousCurvedPoly(int64_t m) { return In(m, {kModeDevtet, kModeConictet}); }

bool OutputModeIsASimplePolyhedron(int64_t m) {
    int64_t shape = ShapeCode(m);
    // The exclusions come before the exportability test. No shape, a floret on a polyhedron basis,
    // a sphericon or cell shape, the two curved miscellaneous modes and curved origami all give
    // false, even where IsExportablePolyhedron alone would say true.
    if (shape == -1 || IsFloretWithPolyhedronBasis(m)) return false;
    if (In(shape, {{kShapeSphericonFirst, kShapeSphericonLast}, {kShapeCellFirst, kShapeCellLast}})) return false;
    if (OutputModeIsAMiscellaneousCurvedPoly(m) || OutputModeIsACurvedOrigami(m)) return false;
    return IsExportablePolyhedron(m);
}

bool OutputModeIsShaded(int64_t m) {
    return In(m, {kModeBrickPreview, kModeQuickGlobe, kModeGilbertGlobe, kModeCosineFalloff, kModeNorthArmadilloGlobe,
                  kModeSouthArmadilloGlobe, kModeVerticalPerspectiveGlobe, kModeFlyoverGlobe, kModeOblateNorthGlobe,
                  kModeOblateSouthGlobe, kModeProlateNorthGlobe, kModeProlateSouthGlobe, kModeVoxelGlobe,
                  kModeBlobWorld, kModeFerguson});
}

bool OutputModeIsAboutOceans(int64_t m) { return In(m, {kModeMollweideOcean, kModeSpilhaus, kModeOceanData}); }

bool IsInterruptedWorldMap(int64_t m) {
    return In(m, {kModeGores12, kModeGores24, kModeGoresMulti, kModeGores6Of12, kModeGores3Of12, kModeUmbrella,
                  kModeTunableEllipsoid, kModeTunableEgg, kModeMollweideOcean, kModeSinusoidalInterrupted,
                  kModePhilbrickInterrupted, kModeRobinsonInterrupted, kModeOceanData, kModeDanseijiIV, kModeGores18});
}

bool OutputModeIsEqualArea(int64_t m) {
    return In(m, {kModeMirrorBall, kModeHammer, kModeWerner, kModeSinusoidal, kModeMollweide, kModeEqualAreaCylinder,
                  kModeEqualSquarea, kModeMollweideOcean, kModeBonne45, kModeSinusoidalInterrupted, kModeSinuMollweide,
                  kModeStrebe1995, kModeEckertIV, kModeHillEucyclic, kModePhilbrickInterrupted, kModeOceanData,
                  kModeLambertAzimuthal});
}

bool OutputModeIsGnomonic(int64_t m) {
    return In(m, {kModeRectilinear, kModeTriptych, kModeTetraptych, kModeShiftLens});
}
bool OutputModeIsARind(int64_t m) { return In(m, {kModeRind1, kModeRind2, kModeRind3, kModeDaycare, kModeShortRind}); }
bool OutputModeIsCylindrical(int64_t m) {
    return In(m, {kModeEquirectangular, kModeCylindrical, kModeWetch, kModeEquiTall, kModeEqualAreaCylinder,
                  kModeTwoCylinders, kModeThreeCylinders, kModeCosineFalloff});
}
bool OutputModeIsSteinmetz(int64_t m) { return In(m, {kModeTwoCylinders, kModeThreeCylinders}); }

bool OutputModeIsDevelopable(int64_t m) {
    // Listed modes first, then the sphericon and cell shape ranges. These are the same ranges
    // OutputModeIsASimplePolyhedron rules out, so a mode that is developable through its shape is
    // never a simple polyhedron.
    if (In(m, {kModeTwoCylinders, kModeThreeCylinders, kModeFoldingSphere, kModeDiscSphereA, kModeDiscSphereB}))
        return true;
    return In(ShapeCode(m), {{kShapeSphericonFirst, kShapeSphericonLast}, {kShapeCellFirst, kShapeCellLast}});
}

bool projectionIsGlobeGores(int64_t m) {
    return In(m, {kModeGores12, kModeGores24, kModeGoresMulti, kModeGores6Of12, kModeGores3Of12, kModeGores18});
}
bool projectionIsOrthoapsidal(int64_t m) {
    // Mixes single codes with two inclusive ranges, so every code from kModeNorthArmadillo to
    // kModeSouthArmadilloGlobe counts, and likewise for the oblate-to-prolate range.
    return In(m, {kModeGilbert, kModeGilbertGlobe, {kModeNorthArmadillo, kModeSouthArmadilloGlobe},
                  {kModeOblateNorth, kModeProlateSouthGlobe}, kModeQuatrefoil});
}

bool projectionIsACircle(int64_t m) {
    return In(m, {kModeMirrorBall, kModePolar, kModeOrthographic, kModePinwheel, kModeLoop, kModeAnnulus, kModeLagrange,
                  kModeGilbert, kModeQuickGlobe, kModeGilbertGlobe, kModeDiscSphereA, kModeDiscSphereB,
                  kModeVerticalPerspective, kModeVerticalPerspectiveGlobe, kModeHyperbolic3_9Disc,
                  kModeHyperbolic4_8Disc, kModeHyperbolic5_4Disc, kModeRetroazimuthalBack, kModeLambertAzimuthal});
}

bool projectionIsAnEllipse(int64_t m) { return In(m, {kModeHammer, kModeMollweide, kModeEllipse}); }

bool projectionIsASquare(int64_t m) {
    return In(m, {kModeBalloon, kModePaperlock, kMode4Views, kModeAdams1, kModeAdams2, kModePeirceQuincunx,
                  kModeEqualSquarea, kModeSquareFish1, kModeSquareFish2, kModeHyperbolic3_9Square,
                  kModeHyperbolic4_8Square, kModeHyperbolic5_4Square, kModeSpilhaus});
}

bool projectionIsConformal(int64_t m) {
    // Many entries are ranges, so a code numbered inside one of them counts as conformal without
    // any change here.
    return In(m, {kModeStereographic, kModeSprocket6, kModeMercator, {kModeHyperdouble, kModeLagrange}, kModeThorn,
                  kModeLagrange3_4, kModeThornLevo, {kModeLagrangePlus, kMode6Malta},
                  {kModeStereoTwice, kModeAdamsDiamonds}, {kModePointy, kModeSunburst}, kModeShard, kModeStarburst,
                  {kModePhenylCross, kModeConformalDodecahedron}, kModeSprocket4, kModeSprocket5, kModeTrisplat,
                  kModePentasplat, {kModeCross3, kModeTridactyl}, {kModeTriangleTile, kMode5Pentagons},
                  kModeConformalOctahedron, {kModeSpilhaus, kModeQuilt5}, kModePeirce1_75, kModeXarax, kModeSplattest,
                  {kMode3Floret, kMode6Floret}});
}

ModeWordsSource CatalogueModeWords() {
    ModeWordsSource source;
    // Gives the exporters function pointers rather than strings, so names and keywords are looked
    // up per mode as they write.
    source.name = VorneskOutputModeName;
    source.addKeywords = addVorneskKeywords;
    return source;
}

ExportHooks CatalogueExportHooks() {
    ExportHooks hooks;
    hooks.modeWords = CatalogueModeWords();
    hooks.genericWord = VorneskOutputModeNameSynonym;
    return hooks;
}

void addVorneskKeywords(TIPTCThing* iptc, int64_t m) {
    // A null block adds nothing. Words are added in a fixed order: synonym, tiling, conformal,
    // floret, shape words, one single-mode word, then the broader classes. The block's keyword
    // order therefore follows this sequence.
    if (!iptc) return;
    auto add = [iptc](const char* word) { AddIPTCKeyword(iptc, word); };
    const char* synonym = VorneskOutputModeNameSynonym(m);
    if (*synonym) add(synonym);
    // One range covers every hyperbolic code from the 3_9 disc through the 5_4 band.
    if (In(m, {{kModeHyperbolic3_9Disc, kModeHyperbolic5_4Band}})) add("hyperbolic tiling");
    if (projectionIsConformal(m)) add("conformal");
    // Kept in a local because "developable" below is withheld from florets.
    const bool floret = IsProjectionAFloret(m);
    if (floret) add("floret");
    const int64_t shape = ShapeCode(m);
    if (In(shape, {{kShapeSphericonFirst, kShapeSphericonLast}})) add("sphericon");
    // The second span runs from the first Voronoi2 code to the last Voronoi3 code, so both ranges
    // are covered by one span.
    if (In(shape, {{kShapeVoronoi1First, kShapeVoronoi1Last}, {kShapeVoronoi2First, kShapeVoronoi3Last}})) add("voronoi");
    if (OutputModeIsDevelopable(m) && !floret) add("developable");
    if (OutputModeIsFlatOrigami(m)) add("origami");
    if (OutputModeIsACurvedOrigami(m)) add("curved origami");
    if (OutputModeIsACubemap(m)) add("cubemap");
    if (projectionIsGlobeGores(m)) add("globe gores");
    // "geodesic" covers the geodesic range and the counted Goldberg range; the next check adds
    // "Goldberg" for the latter only.
    if (In(m, {{kModeGeodesicFirst, kModeGeodesicLast}, {kModeGoldbergCountedFirst, kModeGoldbergLast}})) add("geodesic");
    if (In(m, {{kModeGoldbergCountedFirst, kModeGoldbergLast}})) add("Goldberg");
    if (In(m, {{kModeQuadFirst, kModeQuadLast}})) add("quad");
    // Words that belong to one or two modes; mirror ball and polar share "azimuthal", and the
    // front and back retroazimuthal modes share their word.
    switch (m) {
        case kModeZenithAndNadir: add("retouching"); break;
        case kModeVoxelGlobe: add("voxels"); break;
        case kModeBlobWorld: add("metaballs"); break;
        case kModeFerguson: add("flat earth"); break;
        case kModeMirrorBall:
        case kModePolar: add("azimuthal"); break;
        case kModeRetroazimuthalFront:
        case kModeRetroazimuthalBack: add("retroazimuthal"); break;
        default: break;
    }
    if (OutputModeIsASimplePolyhedron(m)) add("polyhedron");
    if (OutputModeIsShaded(m)) add("shaded");
    if (OutputModeIsCylindrical(m)) add("cylindrical");
    if (OutputModeIsGnomonic(m)) add("gnomonic");
    if (OutputModeIsEqualArea(m)) add("equal-area");
    if (OutputModeIsAboutOceans(m)) add("oceans");
    if (OutputModeIsARind(m)) add("rind");
    if (OutputModeIsSteinmetz(m)) add("Steinmetz solid");
    if (projectionIsOrthoapsidal(m)) add("orthoapsidal");
    if (projectionIsACircle(m)) add("circle");
    if (projectionIsAnEllipse(m)) add("ellipse");
    if (projectionIsASquare(m)) add("square");
    // Independent of the simple-polyhedron test above. A mode can get both words, or only this one
    // when one of that test's exclusions applied.
    if (IsExportablePolyhedron(m)) add("exportable 3D geometry");
    if (IsInterruptedWorldMap(m)) add("interrupted");
}
