// Mode numbers and their scripting codes, both ways.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "shell/scripting_codes.h"

namespace {

// Type codes for output and input modes, which tell qev_ValueToEnum which table to use.
constexpr DescriptorEnumTypeID kOut = MakeFourCC("Foty");
constexpr DescriptorEnumTypeID kIn = MakeFourCC("Fity");

// Spells out a code from its high byte down, one character per byte.
std::string Text(DescriptorEnumID c) {
    return {char(c >> 24), char(c >> 16), char(c >> 8), char(c)};
}

std::string CodeOf(int32_t mode, DescriptorEnumTypeID type) {
    DescriptorEnumID c = 0;
    qev_ValueToEnum(mode, type, &c);
    return Text(c);
}

TEST(ScriptingCodes, KnownCodes) {
    const std::pair<int32_t, const char*> outputs[] = {
        {1, "Fo01"}, {15, "Fo15"}, {16, "Fo70"}, {17, "Fo16"}, {35, "QW46"}, {70, "Fo71"}, {99, "Fp00"},
        {105, "Fp06"}, {137, "QW45"}, {300, "Fs02"}, {404, "Fu06"}, {512, "Fv92"}, {547, "Fw34"},
        {1043, "Fp##"}, {1047, "Fp87"}, {351, "Ft51"}, {352, "Ft52"}, {546, "Fw33"}, {1048, "Fy48"},
        {1050, "Fy50"}, {548, "<NO>"}, {1044, "<NO>"}, {1051, "<NO>"}, {0, "<NO>"}, {-3, "<NO>"}};
    for (auto [mode, code] : outputs) EXPECT_EQ(CodeOf(mode, kOut), code) << mode;
    EXPECT_EQ(CodeOf(17, kIn), "Fi18");
    EXPECT_EQ(CodeOf(31, kIn), "Fi33");
    EXPECT_EQ(CodeOf(41, kIn), "Fi44");
    EXPECT_EQ(CodeOf(42, kIn), "<NO>");
    // Other types have tables of their own, and a type with no table gives "<NO>".
    EXPECT_EQ(CodeOf(7, MakeFourCC("Fgty")), "Fgr7");
    EXPECT_EQ(CodeOf(69, MakeFourCC("GLty")), "GL69");
    EXPECT_EQ(CodeOf(5, MakeFourCC("what")), "<NO>");
}

// Every output mode's code against the published runs of modes and codes:
// a code "F", a letter and two digits counts up through the run as a number
// (letter o 0, p 100, and so on); the two "QW" codes and "Fp##" stand alone.
// The named modes 351, 352, 546 and 1048 to 1050 have codes of their own
// beside the runs, so that an action recorded with one plays it back; all
// other modes have none. The input modes likewise, 1 to 41.
TEST(ScriptingCodes, EveryModeHasItsPublishedCode) {
    struct Run {
        int32_t first, last;
        const char* code;
    } runs[] = {
        {1, 15, "Fo01"}, {16, 16, "Fo70"}, {17, 34, "Fo16"}, {35, 35, "QW46"}, {36, 55, "Fo35"}, {56, 69, "Fo56"},
        {70, 105, "Fo71"}, {106, 116, "Fp08"}, {117, 117, "Fp41"}, {118, 120, "Fp29"}, {121, 121, "Fp33"}, {122, 123,
        "Fp38"}, {124, 124, "Fp20"}, {125, 125, "Fp32"}, {126, 126, "Fp40"}, {127, 127, "Fp21"}, {128, 133, "Fp23"},
        {134, 136, "Fp42"}, {137, 137, "QW45"}, {138, 142, "Fp47"}, {143, 144, "Fp53"}, {145, 145, "Fp56"}, {146, 149,
        "Fp58"}, {150, 150, "Fp55"}, {151, 151, "Fp57"}, {152, 163, "Fp62"}, {164, 174, "Fp76"}, {175, 176, "Fp89"},
        {177, 198, "Fq00"}, {199, 201, "Fr00"}, {202, 202, "Fr30"}, {203, 203, "Fr40"}, {204, 204, "Fr03"}, {205, 205,
        "Fr31"}, {206, 209, "Fr04"}, {210, 210, "Fr32"}, {211, 211, "Fr41"}, {212, 212, "Fr08"}, {213, 213, "Fr33"},
        {214, 214, "Fr42"}, {215, 219, "Fr09"}, {220, 220, "Fr34"}, {221, 221, "Fr43"}, {222, 222, "Fr14"}, {223, 223,
        "Fr35"}, {224, 224, "Fr44"}, {225, 225, "Fr15"}, {226, 226, "Fr36"}, {227, 232, "Fr16"}, {233, 233, "Fr37"},
        {234, 234, "Fr45"}, {235, 235, "Fr22"}, {236, 236, "Fr38"}, {237, 237, "Fr46"}, {238, 238, "Fr23"}, {239, 239,
        "Fr39"}, {240, 240, "Fr47"}, {241, 246, "Fr24"}, {247, 254, "Fr48"}, {255, 262, "Fr62"}, {263, 267, "Fr56"},
        {268, 300, "Fr70"}, {301, 301, "Ft34"}, {302, 303, "Fs03"}, {304, 336, "Ft01"}, {337, 337, "Ft36"}, {338, 341,
        "Ft38"}, {342, 342, "Ft43"}, {343, 343, "Ft42"}, {344, 350, "Ft44"}, {353, 367, "Ft55"}, {368, 369, "Ft71"},
        {370, 370, "Ft70"}, {371, 371, "Ft73"}, {372, 372, "Ft75"}, {373, 373, "Ft82"}, {374, 374, "Ft77"}, {375, 375,
        "Ft74"}, {376, 376, "Ft76"}, {377, 377, "Ft83"}, {378, 379, "Ft78"}, {380, 380, "Ft81"}, {381, 381, "Ft84"},
        {382, 382, "Ft80"}, {383, 404, "Ft85"}, {405, 413, "Fu08"}, {414, 419, "Fu18"}, {420, 512, "Fv00"}, {513, 545,
        "Fw00"}, {547, 547, "Fw34"}, {686, 686, "Ft53"}, {800, 800, "Fs05"}, {899, 899, "Ft35"}, {900, 900, "Fu17"},
        {1038, 1041, "Fp34"}, {1042, 1042, "Fp88"}, {1043, 1043, "Fp##"}, {1046, 1046, "Fo55"}, {1047, 1047, "Fp87"}
    };
    std::map<int32_t, std::string> want;
    size_t published = 0;
    for (const Run& r : runs)
        for (int32_t m = r.first; m <= r.last; ++m, ++published) {
            // A code outside the F-letter-digits pattern must cover a single mode, and it is used
            // exactly as written.
            if (r.code[0] != 'F' || r.code[2] == '#') {
                ASSERT_EQ(r.first, r.last);
                want[m] = r.code;
                continue;
            }
            // Reads the code as a number and adds the mode's offset in its run. For example, in
            // the run from 106 at "Fp08", mode 110 gives 100 + 8 + 4 = 112, spelled "Fp12".
            const int n = (r.code[1] - 'o') * 100 + (r.code[2] - '0') * 10 + (r.code[3] - '0') + (m - r.first);
            want[m] = {'F', char('o' + n / 100), char('0' + n / 10 % 10), char('0' + n % 10)};
        }
    // The runs must cover 556 modes in all, which catches a range typed wrongly.
    EXPECT_EQ(published, 556u);
    for (auto [mode, code] : {std::pair<int32_t, const char*>{351, "Ft51"}, {352, "Ft52"}, {546, "Fw33"},
                              {1048, "Fy48"}, {1049, "Fy49"}, {1050, "Fy50"}})
        EXPECT_TRUE(want.emplace(mode, code).second) << mode;
    // Checks every mode from -2 to 1100, so any mode outside the runs and the six named modes must
    // give "<NO>".
    for (int32_t m = -2; m <= 1100; ++m) {
        const auto w = want.find(m);
        EXPECT_EQ(CodeOf(m, kOut), w == want.end() ? "<NO>" : w->second) << m;
    }
    // Input codes: Fi17, Fi34 and Fi36 are skipped, and 31 and 32 swap.
    std::vector<int> inputs;
    for (int n = 1; n <= 16; ++n) inputs.push_back(n);
    for (int n = 18; n <= 31; ++n) inputs.push_back(n);
    // Putting 33 before 32 gives modes 31 and 32 swapped codes, and 34 and 36 never appear.
    inputs.insert(inputs.end(), {33, 32, 35});
    for (int n = 37; n <= 44; ++n) inputs.push_back(n);
    ASSERT_EQ(inputs.size(), 41u);
    for (int32_t m = -1; m <= 45; ++m) {
        char code[5] = "<NO>";
        // Mode m takes inputs[m-1], so mode 17 gives Fi18 and mode 41 gives Fi44.
        if (m >= 1 && m <= 41) std::snprintf(code, sizeof code, "Fi%02d", inputs[size_t(m - 1)]);
        EXPECT_EQ(CodeOf(m, kIn), code) << m;
    }
}

// Every mode with a code reads back as itself; codes are unique.
TEST(ScriptingCodes, EveryCodeReadsBack) {
    struct Kind {
        const char* type;
        int32_t last;
        size_t coded;
    };
    // For each type, the entry gives the highest mode tried and how many of 0..last have codes.
    // For the output modes, 562 is the 556 run modes plus the six named ones.
    for (Kind k : {Kind{"Foty", 1100, 562}, Kind{"Fity", 50, 41}, Kind{"GLty", 80, 69}, Kind{"Fgty", 9, 7}}) {
        std::set<DescriptorEnumID> seen;
        // Reinterprets the four letters and their terminator as the array type MakeFourCC takes.
        DescriptorEnumTypeID type = MakeFourCC(*reinterpret_cast<const char(*)[5]>(k.type));
        for (int32_t m = 0; m <= k.last; ++m) {
            DescriptorEnumID c = 0;
            qev_ValueToEnum(m, type, &c);
            int32_t back = -1;
            // A mode without a code: decoding kNoScriptingCode fails with 0 and writes 0 to back.
            if (c == kNoScriptingCode) {
                EXPECT_EQ(qev_EnumToValue(type, c, &back), 0);
                EXPECT_EQ(back, 0);
                continue;
            }
            // insert fails on a code already seen, so no two modes share a code.
            EXPECT_TRUE(seen.insert(c).second) << k.type << " " << m;
            EXPECT_EQ(qev_EnumToValue(type, c, &back), 1) << k.type << " " << m;
            EXPECT_EQ(back, m);
        }
        EXPECT_EQ(seen.size(), k.coded) << k.type;
    }
    int32_t v = 5;
    // Fi17 is a skipped input code, so decoding it fails and sets v from 5 to 0.
    EXPECT_EQ(qev_EnumToValue(kIn, MakeFourCC("Fi17"), &v), 0);
    EXPECT_EQ(v, 0);
}

}  // namespace
