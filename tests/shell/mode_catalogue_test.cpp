// The mode catalogue: names, synonyms, validity, class questions and keywords.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "files/iptc.h"
#include "shell/mode_catalogue.h"
#include "shell/scripting_codes.h"

namespace {

TEST(ModeCatalogue, Names) {
    // Input-mode names are empty strings outside the named run: 0 and 42 lie just past the ends of
    // 1 to 41, which the validity test also marks as the only valid input modes here.
    EXPECT_STREQ(VorneskInputModeName(1), "equirectangular");
    EXPECT_STREQ(VorneskInputModeName(17), "Robinson");
    EXPECT_STREQ(VorneskInputModeName(41), "Equal Earth");
    EXPECT_STREQ(VorneskInputModeName(0), "");
    EXPECT_STREQ(VorneskInputModeName(42), "");
    // The degree sign is stored as UTF-8.
    EXPECT_EQ(std::string(VorneskInputModeName(8)), "circular 180\xC2\xB0");
    // The name is split into two literals because "\xC3\xA9e" would be read as one longer hex
    // escape that swallows the trailing 'e'.
    EXPECT_EQ(std::string(VorneskOutputModeName(359)), "Larriv\xC3\xA9" "e");

    // Unnamed output codes give "***" rather than an empty string, both beyond the ends (0, -1)
    // and in gaps inside the range such as 548, 1043 and 1051.
    const std::pair<int64_t, const char*> outputs[] = {
        {1, "equirectangular"}, {16, "stereographic"}, {94, "Peirce quincunx"}, {420, "Goldberg I tet (1,0)"},
        {425, "Goldberg I tet (6,0)"}, {489, "Goldberg III ico (1,3)"}, {545, "quad III ico (3,4)"},
        {546, "van der Grinten I"}, {547, "equal earth"}, {686, "glass marble"}, {900, "Lambert azimuthal"},
        {1041, "6-floret"}, {1050, "squirclecube"}, {0, "***"}, {548, "***"}, {1043, "***"}, {1051, "***"},
        {-1, "***"}};
    for (auto [code, name] : outputs) EXPECT_STREQ(VorneskOutputModeName(code), name) << code;

    int named = 0;
    // A code counts as named when its first character is not '*'; scanning from -5 to 1200 goes
    // past both ends, so 559 is the whole number of named output modes.
    for (int64_t m = -5; m <= 1200; ++m) named += VorneskOutputModeName(m)[0] != '*';
    EXPECT_EQ(named, 559);
    // Glue captions follow the input modes' rule: an unknown glue mode such as 70 gives an empty
    // string, not "***".
    EXPECT_STREQ(GlueCaption(69), "contrast negate");
    EXPECT_STREQ(GlueCaption(70), "");
}

TEST(ModeCatalogue, Synonyms) {
    EXPECT_STREQ(VorneskOutputModeNameSynonym(3), "azimuthal");
    EXPECT_STREQ(VorneskOutputModeNameSynonym(375), "tessellation");
    EXPECT_STREQ(VorneskOutputModeNameSynonym(518), "rhombic dodecahedron");
    EXPECT_STREQ(VorneskOutputModeNameSynonym(1), "");
    int with = 0;
    // A mode without a synonym gives an empty string, so a non-zero first character counts exactly
    // the 58 modes in 0 to 1100 that have one.
    for (int64_t m = 0; m <= 1100; ++m) with += VorneskOutputModeNameSynonym(m)[0] != 0;
    EXPECT_EQ(with, 58);
}

// Every named output mode, and only a valid one, has a scripting code, so
// every setting the dialog can make survives a recorded action.
TEST(ModeCatalogue, ValidModesHaveCodes) {
    int valid = 0;
    for (int64_t m = -2; m <= 1100; ++m) {
        DescriptorEnumID code = 0;
        // The mode number is looked up as a scripting enumeration under the "Foty" key;
        // kNoScriptingCode in the result means the recorder has no code for it.
        qev_ValueToEnum(int32_t(m), MakeFourCC("Foty"), &code);
        bool named = VorneskOutputModeName(m)[0] != '*';
        if (named) {
            EXPECT_NE(code, kNoScriptingCode) << m;
        }
        // Validity is defined by having a scripting code, so the named modes are only a subset of
        // the valid ones.
        EXPECT_EQ(IsValidOutputMode(m), code != kNoScriptingCode) << m;
        valid += IsValidOutputMode(m);
    }
    // 559 named modes plus three valid but unnamed codes gives 562.
    EXPECT_EQ(valid, 562);  // the named modes and 1042, 1043, 1046
    EXPECT_TRUE(IsValidInputMode(41));
    EXPECT_FALSE(IsValidInputMode(42));
    EXPECT_FALSE(IsValidInputMode(0));
    EXPECT_TRUE(IsValidGlueMode(69));
    EXPECT_FALSE(IsValidGlueMode(70));
}

// The predicates with code lists are true for exactly the listed codes.
TEST(ModeCatalogue, PredicatesWithCodeLists) {
    struct Case {
        const char* name;
        bool (*test)(int64_t);
        std::vector<int64_t> codes;
    };
    // The vector is taken by value, the inclusive range a..b is appended to the copy, and the copy
    // is returned, so calls nest: span(span({134, 143, 409}, 341, 344), 360, 367) yields 3 + 4 + 8
    // = 15 codes.
    auto span = [](std::vector<int64_t> v, int64_t a, int64_t b) {
        for (int64_t c = a; c <= b; ++c) v.push_back(c);
        return v;
    };
    std::vector<int64_t> conformal = {16, 51, 62, 83, 84, 87, 162, 163, 251, 252, 302, 303, 402, 417, 418, 800};
    // Each pair adds an inclusive run to the single codes; {89, 133}, for example, adds 45 codes.
    for (auto [a, b] : std::vector<std::pair<int64_t, int64_t>>{{65, 69}, {89, 133}, {135, 137}, {144, 158},
                                                               {166, 168}, {351, 353}, {368, 387}, {410, 413},
                                                               {1038, 1041}})
        conformal = span(conformal, a, b);
    const Case cases[] = {
        {"flat origami", OutputModeIsFlatOrigami, {41, 42}},
        {"cubemap", OutputModeIsACubemap, {7, 172, 173, 337, 338, 339}},
        {"misc curved", OutputModeIsAMiscellaneousCurvedPoly, {175, 176}},
        {"shaded", OutputModeIsShaded, {45, 139, 143, 299, 342, 344, 348, 350, 361, 363, 365, 367, 394, 395, 396}},
        {"oceans", OutputModeIsAboutOceans, {345, 410, 416}},
        {"interrupted", IsInterruptedWorldMap, {36, 37, 38, 53, 61, 63, 73, 74, 345, 356, 414, 415, 416, 419, 1044}},
        {"equal-area", OutputModeIsEqualArea,
         {2, 11, 12, 13, 46, 138, 140, 345, 346, 356, 357, 397, 398, 399, 414, 416, 900}},
        {"gnomonic", OutputModeIsGnomonic, {14, 57, 58, 60}},
        {"rind", OutputModeIsARind, {70, 71, 72, 253, 254}},
        {"cylindrical", OutputModeIsCylindrical, {1, 17, 18, 81, 138, 159, 160, 299}},
        {"Steinmetz", OutputModeIsSteinmetz, {159, 160}},
        {"gores", projectionIsGlobeGores, {36, 37, 38, 53, 61, 1044}},
        {"orthoapsidal", projectionIsOrthoapsidal, span(span({134, 143, 409}, 341, 344), 360, 367)},
        {"circle", projectionIsACircle,
         {2, 3, 5, 19, 39, 59, 69, 134, 139, 143, 300, 301, 347, 348, 371, 375, 379, 401, 900}},
        {"ellipse", projectionIsAnEllipse, {11, 46, 121}},
        {"square", projectionIsASquare, {41, 42, 75, 90, 91, 94, 140, 141, 142, 372, 376, 380, 410}},
        {"conformal", projectionIsConformal, conformal},
    };
    for (const Case& c : cases) {
        // The list becomes a set, so count(m) == 1 is its membership test; scanning from -3 to
        // 1100 also requires every predicate to be false for every unlisted code, negatives and 0
        // included.
        std::set<int64_t> listed(c.codes.begin(), c.codes.end());
        for (int64_t m = -3; m <= 1100; ++m) EXPECT_EQ(c.test(m), listed.count(m) == 1) << c.name << " " << m;
    }
    // Modes named outright, whatever their solid.
    for (int64_t m : {159, 160, 288, 300, 301}) EXPECT_TRUE(OutputModeIsDevelopable(m)) << m;
    for (int64_t m : {288, 300, 301}) EXPECT_TRUE(OutputModeIsACurvedOrigami(m)) << m;
    // Mode 0 is no valid mode, so the class questions answer false for it.
    EXPECT_FALSE(OutputModeIsDevelopable(0));
    EXPECT_FALSE(OutputModeIsASimplePolyhedron(0));
}

// The words are copied into std::string before the block's resources are disposed, so the returned
// vector does not depend on the block.
std::vector<std::string> Keywords(int64_t mode) {
    TIPTCThing block;
    InitIPTC(&block);
    addVorneskKeywords(&block, mode);
    std::vector<std::string> words;
    for (int64_t i = 0; i < block.keywordCount; ++i) words.emplace_back(block.keywords[i]);
    dispose_IPTC_resource_memory(&block, 0);
    return words;
}

TEST(ModeCatalogue, KeywordsInOrder) {
    using W = std::vector<std::string>;
    // Keywords come in a fixed order: the synonym first, then class words such as equal-area, then
    // the outline shape such as circle.
    EXPECT_EQ(Keywords(2), (W{"azimuthal", "equal-area", "circle"}));
    // The synonym "azimuthal" already stands, so the class word is not repeated.
    EXPECT_EQ(Keywords(3), (W{"azimuthal", "circle"}));
    EXPECT_EQ(Keywords(371), (W{"tessellation", "hyperbolic tiling", "conformal", "circle"}));
    EXPECT_EQ(Keywords(36), (W{"globe gores", "interrupted"}));
    // The developable class word comes before cylindrical, and the named solid comes last.
    EXPECT_EQ(Keywords(159), (W{"developable", "cylindrical", "Steinmetz solid"}));
    EXPECT_EQ(Keywords(345), (W{"equal-area", "oceans", "interrupted"}));
    EXPECT_EQ(Keywords(396), (W{"flat earth", "shaded"}));
    EXPECT_EQ(Keywords(1), (W{"cylindrical"}));
    // A code with no name, synonym or class gives no keywords at all.
    EXPECT_EQ(Keywords(0), W{});
}

}  // namespace
