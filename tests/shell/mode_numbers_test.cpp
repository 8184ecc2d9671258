// An output mode is named by its constant (records/output_modes.h) wherever
// the code asks what a mode is: no case label (or case range) of a switch on
// the output mode, no comparison of the output mode with a number, no list of
// modes handed to In/InRange/OneOf or walked by a loop, and no mode field set
// to a number writes the mode's number. The scan reads every product source
// with its comments and literals blanked, finds those shapes whose subject is
// a variable holding an output mode, and reports each number there that is an
// output-mode code. A variable holds an output mode when its name is one of
// the usual names, or when the same file compares it, switches on it or
// lists it with a mode's constant.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "records/output_modes_table.h"

namespace {

namespace fs = std::filesystem;

const char* const kProductFolders[] = {"platform", "common", "records", "host_access", "engine", "polyhedra",
                                       "nets",     "solids", "pyramid", "projections", "render", "files",
                                       "shell",    "ui",     "entry",   "cli"};

// The names that hold an output mode where they are compared or switched on
// (the last member of a chain such as c->outputMode).
const std::set<std::string> kModeNames = {"outputMode", "basePolyhedralMode", "solidMode", "m", "mode", "code"};

// Where one of those names holds another numbering: (file, name).
const std::set<std::pair<std::string, std::string>> kOtherNumberings = {
    {"cli/picture_resize.cpp", "m"},                   // a count of rows
    {"cli/host_session.cpp", "m"},                     // a largest sample value
    {"engine/tiling.cpp", "mode"},                     // the host's image mode
    {"nets/net_layout.cpp", "code"},                   // a shape code
    {"nets/temp_face.cpp", "m"},                       // a count of corners
    {"polyhedra/goldberg.cpp", "code"},                // a shape code
    {"polyhedra/poly_store.cpp", "code"},              // a shape code
    {"polyhedra/slivers.cpp", "mode"},                 // the sliver pass
    {"projections/disc_layouts.cpp", "m"},             // the disc layout's variant
    {"projections/face_maps.cpp", "m"},                // the face map's variant
    {"projections/gores.cpp", "mode"},                 // the gores' variant
    {"projections/polyhedral_transform.cpp", "code"},  // a shape code
    {"projections/sphere_to_input.cpp", "mode"},       // the input mode
    {"pyramid/cube_corpus.cpp", "m"},                  // a count of faces
    {"pyramid/glue.cpp", "mode"},                      // the glue mode
    {"records/glue_modes.h", "mode"},                  // the glue mode
    {"pyramid/input_fill.cpp", "mode"},                // the input mode
    {"render/host_pixels.cpp", "code"},                // a colour's code
    {"shell/mode_catalogue.cpp", "code"},              // input and glue modes
    {"shell/scripting_codes.cpp", "m"},                // counts of input and glue modes
    {"solids/poly_setup.cpp", "m"},                    // the set-up mode of a shape
    {"solids/shape_dispatch.cpp", "code"},             // a shape code
    {"solids/voronoi_shapes.cpp", "code"},             // a shape code
    {"ui/dialog_sheets.cpp", "code"},                  // a sheet's response
    {"ui/preview_zoom.cpp", "m"},                      // the zoom divisor
};

// The constants of the output modes: the enumerators of OutputModeCode.
std::set<std::string> ReadModeConstants() {
    std::ifstream in(fs::path(VORNESK_SOURCE_DIR) / "records/output_modes.h");
    std::set<std::string> names;
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (line.rfind("enum OutputModeCode", 0) == 0) inside = true;
        else if (inside && line.rfind("};", 0) == 0) break;
        else if (inside) {
            const size_t at = line.find("kMode");
            if (at == std::string::npos) continue;
            size_t end = at;
            while (end < line.size() && (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '_')) ++end;
            names.insert(line.substr(at, end - at));
        }
    }
    return names;
}

const std::set<std::string>& ModeConstants() {
    static const std::set<std::string> names = ReadModeConstants();
    return names;
}

// Files whose mode numbers are being taken out in work of their own; each is
// checked once it leaves this list.
const std::set<std::string> kPending = {};

// The source with comments, string and character literals blanked to spaces
// (newlines kept, so that offsets still give lines).
std::string Blanked(const std::string& s) {
    std::string out = s;
    size_t i = 0;
    while (i < s.size()) {
        if (s.compare(i, 2, "//") == 0) {
            while (i < s.size() && s[i] != '\n') out[i++] = ' ';
        } else if (s.compare(i, 2, "/*") == 0) {
            const size_t end = s.find("*/", i + 2);
            const size_t stop = end == std::string::npos ? s.size() : end + 2;
            for (; i < stop; ++i)
                if (s[i] != '\n') out[i] = ' ';
        } else if (s[i] == '"' || s[i] == '\'') {
            // A digit separator (1'000) is no literal.
            if (s[i] == '\'' && i > 0 && std::isxdigit(static_cast<unsigned char>(s[i - 1]))) {
                ++i;
                continue;
            }
            const char q = s[i++];
            while (i < s.size() && s[i] != q) {
                if (s[i] == '\\') out[i++] = ' ';
                if (i < s.size() && s[i] != '\n') out[i] = ' ';
                ++i;
            }
            ++i;
        } else {
            ++i;
        }
    }
    return out;
}

struct Token {
    std::string_view text;  // into the blanked source
    size_t offset;
    bool name, number;  // an identifier; an integer literal of digits alone
};

// The tokens of blanked source: names, numbers (a number with a suffix or a
// point is kept whole, so 62.0f is no integer) and punctuation, the two-
// character operators whole.
std::vector<Token> Tokens(std::string_view s) {
    static const char* const kPairs[] = {"->", "==", "!=", "<=", ">=", "<<", ">>", "::", "&&", "||", "++", "--"};
    std::vector<Token> out;
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char ch = static_cast<unsigned char>(s[i]);
        const size_t from = i;
        if (std::isspace(ch)) {
            ++i;
        } else if (std::isalpha(ch) || ch == '_') {
            while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_')) ++i;
            out.push_back({s.substr(from, i - from), from, true, false});
        } else if (std::isdigit(ch)) {
            while (i < s.size() &&
                   (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '.' || s[i] == '\'' || s[i] == '_'))
                ++i;
            const std::string_view t = s.substr(from, i - from);
            out.push_back({t, from, false, t.find_first_not_of("0123456789") == std::string_view::npos});
        } else {
            size_t n = 1;
            for (const char* p : kPairs)
                if (s.substr(i, 2) == p) n = 2;
            out.push_back({s.substr(i, n), from, false, false});
            i += n;
        }
    }
    return out;
}

struct Finding {
    std::string file;
    int line;
    std::string what;
};

class Scanner {
public:
    // With `numbering`, the scan is of another numbering held by those names
    // in this file: every number but 0 in its shapes is reported.
    Scanner(std::string file, const std::string& text, const std::set<std::string>* numbering = nullptr)
        : file_(std::move(file)), blanked_(Blanked(text)), t_(Tokens(blanked_)), numbering_(numbering) {
        lineStarts_.push_back(0);
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] == '\n') lineStarts_.push_back(i + 1);
    }

    std::vector<Finding> Run() {
        if (!numbering_)
            for (size_t i = 0; i < t_.size(); ++i) Learn(i);
        for (size_t i = 0; i < t_.size(); ++i) {
            if (IsComparison(t_[i].text)) Comparison(i);
            if (t_[i].text == "=") Assignment(i);
            if (t_[i].text == "switch") Switch(i);
            if (t_[i].text == "In" || t_[i].text == "InRange" || t_[i].text == "OneOf") List(i);
            if (t_[i].text == "for") Loop(i);
        }
        return findings_;
    }

private:
    static bool IsComparison(std::string_view t) {
        return t == "==" || t == "!=" || t == "<=" || t == ">=" || t == "<" || t == ">";
    }
    bool Is(size_t i, const char* text) const { return i < t_.size() && t_[i].text == text; }
    bool HoldsMode(std::string_view view) const {
        const std::string name(view);
        if (numbering_) return numbering_->count(name) > 0;
        return (kModeNames.count(name) || learned_.count(name)) && !kOtherNumberings.count({file_, name});
    }
    bool IsModeConstant(size_t i) const { return i < t_.size() && ModeConstants().count(std::string(t_[i].text)); }

    // The subject of a switch whose parenthesis opens at `open`: a chain
    // alone or inside a cast (int(m), static_cast<int>(m)). The end (one
    // past) of the chain, or `open` when the subject is anything else.
    size_t SwitchSubjectEnd(size_t open) const {
        size_t from = open + 1;
        if (Is(from, "static_cast")) {
            while (from < t_.size() && !Is(from, ">")) ++from;
            if (!Is(from + 1, "(")) return open;
            from += 2;
        } else if (Is(from + 1, "(") && (Is(from, "int") || Is(from, "long") || Is(from, "int64_t") ||
                                          Is(from, "int32_t") || Is(from, "unsigned"))) {
            from += 2;
        }
        const size_t end = ChainEnd(from);
        if (end == from) return open;
        // Nothing but the closing parentheses between the chain and the body.
        const size_t close = Closing(open);
        for (size_t j = end; j <= close; ++j)
            if (!Is(j, ")")) return open;
        return end;
    }

    // A name the file treats as holding an output mode: compared with a
    // mode's constant, switched on with a mode's constant among its labels,
    // or listed with one.
    void Learn(size_t i) {
        const std::string_view w = t_[i].text;
        if (IsComparison(w) && i > 0) {
            if (IsModeConstant(i + 1) && t_[i - 1].name) learned_.insert(std::string(t_[i - 1].text));
            if (IsModeConstant(i - 1)) {
                const size_t end = ChainEnd(i + 1);
                if (end > i + 1 && !Is(end, "(") && !Is(end, "[")) learned_.insert(std::string(t_[end - 1].text));
            }
        } else if (w == "switch" && Is(i + 1, "(")) {
            const size_t end = SwitchSubjectEnd(i + 1);
            if (end == i + 1) return;
            const size_t open = Closing(i + 1) + 1;
            if (!Is(open, "{")) return;
            const size_t close = Closing(open);
            for (size_t j = open; j + 1 < close; ++j)
                if (t_[j].text == "case" && IsModeConstant(j + 1)) {
                    learned_.insert(std::string(t_[end - 1].text));
                    return;
                }
        } else if ((w == "In" || w == "InRange" || w == "OneOf") && Is(i + 1, "(")) {
            const size_t end = ChainEnd(i + 2);
            if (end == i + 2 || !Is(end, ",")) return;
            const size_t close = Closing(i + 1);
            for (size_t j = end + 1; j < close; ++j)
                if (IsModeConstant(j)) {
                    learned_.insert(std::string(t_[end - 1].text));
                    return;
                }
        }
    }
    void Report(size_t token, const std::string& shape, std::string_view name) {
        const std::string number(t_[token].text);
        const long long n = std::stoll(number);
        if (numbering_ ? n == 0 : !IsOutputModeCode(n)) return;
        const int line =
            int(std::upper_bound(lineStarts_.begin(), lineStarts_.end(), t_[token].offset) - lineStarts_.begin());
        findings_.push_back({file_, line, shape + " on " + std::string(name) + " writes " +
                                              (numbering_ ? "the number " : "the output mode ") + number});
    }
    // The end (one past) of the member chain a.b->c starting at token i, or i.
    size_t ChainEnd(size_t i) const {
        if (i >= t_.size() || !t_[i].name) return i;
        size_t j = i + 1;
        while (j + 1 < t_.size() && (t_[j].text == "->" || t_[j].text == ".") && t_[j + 1].name) j += 2;
        return j;
    }
    // The token that closes the bracket at i, or the end.
    size_t Closing(size_t i) const {
        const std::string_view open = t_[i].text, close = open == "(" ? ")" : "}";
        int depth = 0;
        for (size_t j = i; j < t_.size(); ++j) {
            if (t_[j].text == open) ++depth;
            if (t_[j].text == close && --depth == 0) return j;
        }
        return t_.size();
    }

    // name OP number, where the name ends a chain and is no call or index;
    // number OP chain.
    void Comparison(size_t op) {
        if (op == 0 || op + 1 >= t_.size()) return;
        const Token& left = t_[op - 1];
        const Token& right = t_[op + 1];
        if (right.number && left.name && HoldsMode(left.text)) {
            Report(op + 1, "a comparison", left.text);
        } else if (left.number && right.name) {
            const size_t end = ChainEnd(op + 1);
            if (Is(end, "(") || Is(end, "[") || Is(op - 2, "+") || Is(op - 2, "-")) return;
            if (HoldsMode(t_[end - 1].text)) Report(op - 1, "a comparison", t_[end - 1].text);
        }
    }

    // A mode's field set to a number (the short names are left: they hold
    // other things too).
    void Assignment(size_t op) {
        if (op == 0 || op + 1 >= t_.size() || !t_[op + 1].number || !t_[op - 1].name) return;
        const std::string_view name = t_[op - 1].text;
        if (name == "outputMode" || name == "basePolyhedralMode") Report(op + 1, "an assignment", name);
    }

    // The case labels of a switch on a mode, at the switch's own depth.
    // A case range (case 36 ... 40:) reports both ends.
    void Switch(size_t at) {
        if (!Is(at + 1, "(")) return;
        const size_t end = SwitchSubjectEnd(at + 1);
        const size_t body = Closing(at + 1) + 1;
        if (end == at + 1 || !HoldsMode(t_[end - 1].text) || !Is(body, "{")) return;
        const std::string_view name = t_[end - 1].text;
        const size_t close = Closing(body);
        int depth = 0;
        for (size_t j = body; j < close; ++j) {
            if (t_[j].text == "{") ++depth;
            if (t_[j].text == "}") --depth;
            if (depth != 1 || t_[j].text != "case" || j + 2 >= t_.size() || !t_[j + 1].number) continue;
            if (Is(j + 2, ":")) {
                Report(j + 1, "a case label", name);
            } else if (Is(j + 2, ".") && Is(j + 3, ".") && Is(j + 4, ".") && j + 6 < t_.size() &&
                       t_[j + 5].number && Is(j + 6, ":")) {
                Report(j + 1, "a case range", name);
                Report(j + 5, "a case range", name);
            }
        }
    }

    // for (... mode : {list}): every number of the list.
    void Loop(size_t at) {
        if (!Is(at + 1, "(")) return;
        const size_t close = Closing(at + 1);
        for (size_t j = at + 2; j < close; ++j) {
            if (!Is(j, ":")) continue;
            if (!t_[j - 1].name || !HoldsMode(t_[j - 1].text) || !Is(j + 1, "{")) return;
            const size_t end = Closing(j + 1);
            for (size_t k = j + 2; k < end; ++k)
                if (t_[k].number && (Is(k - 1, "{") || Is(k - 1, ",")) && (Is(k + 1, ",") || Is(k + 1, "}")))
                    Report(k, "a loop over modes", t_[j - 1].text);
            return;
        }
    }

    // In(mode, ...), InRange(mode, ...), OneOf(mode, ...): every element of
    // the list that is a number on its own (not an offset into a series).
    void List(size_t at) {
        if (!Is(at + 1, "(")) return;
        const size_t end = ChainEnd(at + 2);
        if (end == at + 2 || !Is(end, ",") || !HoldsMode(t_[end - 1].text)) return;
        const size_t close = Closing(at + 1);
        for (size_t j = end + 1; j < close; ++j) {
            if (!t_[j].number) continue;
            const std::string_view before = t_[j - 1].text, after = t_[j + 1].text;
            if ((before == "{" || before == "," || before == "(") && (after == "," || after == "}" || after == ")"))
                Report(j, "a list of modes", t_[end - 1].text);
        }
    }

    std::string file_;
    std::string blanked_;
    std::vector<Token> t_;
    std::vector<size_t> lineStarts_;
    std::vector<Finding> findings_;
    std::set<std::string> learned_;  // names this file treats as holding a mode
    const std::set<std::string>* numbering_;
};

std::vector<Finding> Scan(const std::string& file, const std::string& text) { return Scanner(file, text).Run(); }

// The scan itself, on shapes it must catch and shapes it must leave.
TEST(ModeNumbers, TheScanFindsEachShapeAndLeavesOthers) {
    struct Case {
        const char* source;
        int findings;
    };
    const Case cases[] = {
        {"if (m == 62) f();", 1},
        {"if (c->outputMode != 1045) f();", 1},
        {"bool b = 360 <= mode && mode <= 367;", 2},
        {"switch (p->outputMode) { case 36: case 37: { switch (k) { case 38: break; } } break; case 4039: break; }", 3},
        {"switch (m) {\n case kModeCube: break;\n default: break; }", 0},
        {"return In(code, {7, {172, 173}, kModeCube});", 3},
        {"return OneOf(m, {89, 94});", 2},
        {"return In(m, kModeGeodesicFirst + 18, kModeQuadLast) || In(m, {{300, 301}});", 2},
        {"if (m == kModeMercator) f();", 0},
        {"if (shape == 62 || sc > 100) f();", 0},        // shape codes are their own numbering
        {"if (m == 0 || m == -1 || m < 2000) f();", 0},  // not codes
        {"if (ShapeCode(m) == 62) f();", 0},             // a call's result
        {"// m == 62 in a comment\nconst char* s = \"m == 62\";", 0},
        {"float x = m == 62.0f;", 0},
        {"if (m.size() > 6) f();", 0},
        {"if (kLightingOption == 26) f();", 0},
        {"if (m\n == 73) f();", 1},
        {"p->outputMode = 62; settings.basePolyhedralMode = 7; m = 5;", 2},
        // A name the file compares, switches on or lists with a mode's
        // constant holds a mode there.
        {"if (om == kModeCube || om == 62) f();", 1},
        {"switch (which) { case kModeCube: break; }\nif (which != 1045) f();", 1},
        {"if (In(picked, {kModeCube, 73})) f();", 1},
        {"if (kModeMercator == x->current) f(); if (current < 73) g();", 1},
        {"if (role == kModeRole || role == 62) f();", 0},  // not a mode's constant
        {"if (ShapeCode(m) == kModeCube) f(); if (s == 62) g();", 0},
        // Case ranges, casts, loops over lists.
        {"switch (m) { case 36 ... 40: break; case 1045: break; }", 3},
        {"switch (int(m)) { case 36: break; }", 1},
        {"switch (static_cast<int32_t>(c->outputMode)) { case 36: break; }", 1},
        {"switch (Shape(m)) { case 36: break; }", 0},
        {"for (const int64_t m : {73, 1045}) f(m);", 2},
        {"for (int64_t k : {73, 1045}) f(k); for (auto m : modes) f(m);", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(int(Scan("x.cpp", c.source).size()), c.findings) << c.source;
    // A name that holds another numbering in a file is left there only.
    EXPECT_EQ(Scan("pyramid/glue.cpp", "if (mode == 65) f();").size(), 0u);
    EXPECT_EQ(Scan("render/shading.cpp", "if (mode == 65) f();").size(), 1u);
    // The line is the number's.
    const std::vector<Finding> f = Scan("x.cpp", "int a;\nswitch (m) {\n  case 5:\n  break; }");
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].line, 3);
}

TEST(ModeNumbers, NoOutputModeIsWrittenAsANumberOutsideTheTable) {
    const fs::path root = VORNESK_SOURCE_DIR;
    int files = 0;
    std::ostringstream found;
    for (const char* folder : kProductFolders) {
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(root / folder)) {
            const std::string ext = e.path().extension().string();
            if (!e.is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".c")) continue;
            const std::string file = fs::relative(e.path(), root).generic_string();
            // The generators' tables (tools/gen_*.cpp) hold data, not code.
            if (file.find("/generated/") != std::string::npos) continue;
            if (file.rfind("records/output_modes", 0) == 0 || kPending.count(file)) continue;
            ++files;
            std::ifstream in(e.path());
            std::stringstream text;
            text << in.rdbuf();
            for (const Finding& f : Scan(file, text.str())) found << f.file << ":" << f.line << ": " << f.what << "\n";
        }
    }
    EXPECT_GT(files, 200);
    EXPECT_EQ(found.str(), "") << "name these modes by their constants in records/output_modes.h";
}

// The other numberings are named too (records/glue_modes.h, input_modes.h,
// warp_codes.h, polyhedra/slicing_modes.h, the host's image modes, the
// pyramid's pixel kinds, the dialog's panel purposes, the shape codes, the
// floret kinds, the spin modes and the set-up modes): where a file switches
// on or compares one of them, it does so by name. Each row is a file and the
// names that hold the numbering there.
TEST(ModeNumbers, TheOtherNumberingsAreWrittenByName) {
    const std::map<std::string, std::set<std::string>> kNamed = {
        {"pyramid/glue.cpp", {"mode"}},
        {"projections/sphere_to_input.cpp", {"mode", "inputMode"}},
        {"projections/sphere_to_input.h", {"inputMode"}},
        {"projections/input_poly.cpp", {"inputMode"}},
        {"pyramid/input_fill.cpp", {"mode", "inputMode"}},
        {"pyramid/cube_corpus.cpp", {"inputMode"}},
        {"projections/polyhedral_transform.cpp", {"warpCode"}},
        {"nets/slicing.cpp", {"slicingMode"}},
        {"polyhedra/voronoi_cells.cpp", {"siteNumbering"}},
        {"engine/tiling.cpp", {"mode"}},
        {"pyramid/pyramid.cpp", {"hostImageMode", "kind"}},
        {"pyramid/image_fill.cpp", {"imageMode"}},
        {"files/psd_sections.cpp", {"imageMode"}},
        {"ui/control_enabling.cpp", {"imageMode"}},
        {"ui/dialog_files.cpp", {"gSavingPurpose", "gOpeningPurpose", "purpose"}},
        {"nets/net_layout.cpp", {"code", "shapeCode", "spinMode"}},
        {"polyhedra/goldberg.cpp", {"code", "shapeCode"}},
        {"polyhedra/canonical.cpp", {"s"}},
        {"polyhedra/polyhedron_params.cpp", {"c"}},
        {"solids/shape_dispatch.cpp", {"code"}},
        {"solids/voronoi_shapes.cpp", {"code"}},
        {"projections/florets.cpp", {"kind"}},
        {"records/warpy_basis.cpp", {"kind"}},
        {"render/render_context.cpp", {"kind"}},
        {"solids/poly_setup.cpp", {"kind", "m"}},
    };
    const fs::path root = VORNESK_SOURCE_DIR;
    std::ostringstream found;
    for (const auto& [file, names] : kNamed) {
        std::ifstream in(root / file);
        ASSERT_TRUE(in) << file;
        std::stringstream text;
        text << in.rdbuf();
        for (const Finding& f : Scanner(file, text.str(), &names).Run())
            found << f.file << ":" << f.line << ": " << f.what << "\n";
    }
    EXPECT_EQ(found.str(), "") << "name these by their numbering's constants";
    // The scan in this form reports any number but 0, and only on the names given.
    const std::set<std::string> names = {"mode"};
    EXPECT_EQ(Scanner("x.cpp", "switch (mode) { case kGlueNormal: case 3: break; }", &names).Run().size(), 1u);
    EXPECT_EQ(Scanner("x.cpp", "if (mode == 0 || other == 5) f();", &names).Run().size(), 0u);
}

// The lists of exceptions name files that exist, so that a moved file is not
// left unchecked under an old name; a pending file that writes no mode's
// number any more leaves its list, and is checked from then on.
TEST(ModeNumbers, TheExceptionsNameFilesThatExist) {
    const fs::path root = VORNESK_SOURCE_DIR;
    for (const auto& [file, name] : kOtherNumberings) EXPECT_TRUE(fs::exists(root / file)) << file;
    for (const std::string& file : kPending) {
        std::ifstream in(root / file);
        ASSERT_TRUE(in) << file;
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_FALSE(Scan(file, text.str()).empty()) << file << " names its modes: take it out of kPending";
    }
}

}  // namespace
