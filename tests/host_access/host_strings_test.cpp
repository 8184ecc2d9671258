// Four-character codes, length-prefixed strings and decimal numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "host_access/host_strings.h"
#include "platform/host/result_codes.h"

namespace {

// A length-prefixed string of text (cut at 255).
struct P {
    // s[0] holds the length and the characters follow, as CToPStr writes them.
    unsigned char s[256];
    explicit P(const std::string& text = "") { CToPStr(text.c_str(), s); }
    // Builds the text from the length byte, not from a terminator.
    std::string str() const { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }
};

TEST(HostStrings, CodesAndLengths) {
    char chars[5];
    // PIType2Char writes the four characters plus a terminator, which EXPECT_STREQ needs.
    // PIChar2Type turns them back into the same code.
    PIType2Char(MakeFourCC("Fo70"), chars);
    EXPECT_STREQ(chars, "Fo70");
    EXPECT_EQ(PIChar2Type("QW46"), MakeFourCC("QW46"));
    EXPECT_EQ(PIChar2Type(chars), MakeFourCC("Fo70"));
    EXPECT_EQ(PIstrlen("abc"), 3);
    // A null string counts as length 0, and lengths are capped at 32767.
    EXPECT_EQ(PIstrlen(nullptr), 0);
    const std::string longText(40000, 'x');
    EXPECT_EQ(PIstrlen(longText.c_str()), 32767);
}

TEST(HostStrings, BuildingAndJoining) {
    P a("abc");
    PIResetString(a.s);
    EXPECT_EQ(a.str(), "");
    P b("Hello");
    PStrCat(b.s, P(", world").s);
    EXPECT_EQ(b.str(), "Hello, world");
    HostStringCat(b.s, P("!").s);
    EXPECT_EQ(b.str(), "Hello, world!");
    PStrInsert(b.s, P(">> ").s);
    EXPECT_EQ(b.str(), ">> Hello, world!");
    AppendCharToString(b.s, '?');
    EXPECT_EQ(b.str(), ">> Hello, world!?");
    P c("x");
    // Appends count characters starting at a 1-based index: start 2, count 3 of "abcdef" gives
    // "bcd".
    AppendString(c.s, P("abcdef").s, 2, 3);
    EXPECT_EQ(c.str(), "xbcd");
    AppendString(c.s, P("abcdef").s, 5, 9);  // as far as there are characters
    EXPECT_EQ(c.str(), "xbcdef");
    AppendString(c.s, P("abc").s, 4, 1);     // none past the end
    AppendString(c.s, P("abc").s, 0, 2);
    EXPECT_EQ(c.str(), "xbcdef");
    // Everything stops at 255 characters.
    P full(std::string(250, 'a'));
    PStrCat(full.s, P("0123456789").s);
    EXPECT_EQ(full.s[0], 255);
    EXPECT_EQ(full.str().substr(248), "aa01234");
    // Appending to a full string leaves its length at 255.
    AppendCharToString(full.s, 'z');
    EXPECT_EQ(full.s[0], 255);
    // Inserting at the front of a full string keeps 255 characters by dropping them from the end.
    PStrInsert(full.s, P("<<").s);
    EXPECT_EQ(full.str().substr(0, 4), "<<aa");
    EXPECT_EQ(full.s[0], 255);
    // CToPStr also cuts a 300-character text to 255.
    P cut(std::string(300, 'q'));
    EXPECT_EQ(cut.s[0], 255);
    char back[256];
    PToCStr(P("round trip").s, back);
    EXPECT_STREQ(back, "round trip");
}

TEST(HostStrings, CaseAndMatching) {
    P s("MiXeD Case 123 \xC4");
    // Only ASCII capitals change. The byte above 127 stays as it is.
    UpperToLower(s.s);
    EXPECT_EQ(s.str(), "mixed case 123 \xC4");
    // The third argument makes the match ignore case. Strings of different length never match.
    EXPECT_TRUE(HostMatch(P("Abc").s, P("Abc").s, false));
    EXPECT_FALSE(HostMatch(P("Abc").s, P("abc").s, false));
    EXPECT_TRUE(HostMatch(P("Abc").s, P("abc").s, true));
    EXPECT_FALSE(HostMatch(P("Abc").s, P("abcd").s, true));
    EXPECT_TRUE(HostStringMatch(P("Vornesk").s, "VORNESK", true));
    EXPECT_FALSE(HostStringMatch(P("Vornesk").s, "VORNESK", false));
    // Matching against a null C string is false.
    EXPECT_FALSE(HostStringMatch(P("Vornesk").s, nullptr, true));
    char bytes[8] = "abcdefg";
    // Overlapping moves copy as if through a buffer, so "abcd" lands at offset 2 intact.
    HostBlockMove(bytes, bytes + 2, 4);  // overlapping
    EXPECT_STREQ(bytes, "ababcdg");
    HostCopy(bytes, "xy", 2);
    EXPECT_STREQ(bytes, "xyabcdg");
}

TEST(HostStrings, WholeNumbers) {
    EXPECT_EQ(power(10, 3), 1000);
    EXPECT_EQ(power(2, 0), 1);
    // A negative exponent gives 0.
    EXPECT_EQ(power(7, -1), 0);
    const int32_t numbers[] = {0, 7, -7, 2147483647, -2147483647 - 1};
    // Both int32 extremes must survive the trip to text and back.
    for (int32_t n : numbers) {
        P s;
        NumToString(n, s.s);
        EXPECT_EQ(s.str(), std::to_string(n));
        int32_t back = 1;
        EXPECT_EQ(StringToNumber(s.s, &back), noErr);
        EXPECT_EQ(back, n);
    }
    // StringToNumber takes only a whole optional-signed decimal in range. Otherwise it returns
    // paramErr and leaves n alone. StringToNum reads the leading digits, clamps to the int32
    // range, and reads 0 when the text starts with a space.
    const struct {
        const char* text;
        bool whole;       // StringToNumber takes it
        int32_t leading;  // what StringToNum reads from its start
    } cases[] = {{"42", true, 42},     {"+42", true, 42},     {"-0", true, 0},     {"12ab", false, 12},
                 {"", false, 0},       {"-", false, 0},       {" 5", false, 0},    {"2147483648", false, 2147483647},
                 {"-2147483649", false, -2147483647 - 1},     {"99999999999999", false, 2147483647}};
    for (const auto& c : cases) {
        int32_t n = -99;
        EXPECT_EQ(StringToNumber(P(c.text).s, &n), c.whole ? noErr : paramErr) << c.text;
        if (!c.whole) {
            EXPECT_EQ(n, -99) << c.text;
        }
        StringToNum(P(c.text).s, &n);
        EXPECT_EQ(n, c.leading) << c.text;
    }
}

TEST(HostStrings, DecimalNumbers) {
    // Halves round upward: 2.5 gives "3" and -2.5 gives "-2". A result that rounds to zero has no
    // minus sign, as -0.0004 shows. More than 9 decimals are written as 9, so the tolerance below
    // caps them at 9 too.
    const struct {
        double x;
        int16_t decimals;
        const char* text;
    } cases[] = {{2.5, 0, "3"},        {-2.5, 0, "-2"},      {0.125, 2, "0.13"},  {-0.125, 2, "-0.12"},
                 {3.14159, 3, "3.142"}, {1.0, 3, "1.000"},    {-0.0004, 3, "0.000"}, {1234567.5, 1, "1234567.5"},
                 {0.05, 9, "0.050000000"}, {99.995, 12, "99.995000000"}};
    for (const auto& c : cases) {
        P s;
        DoubleToString(c.x, s.s, c.decimals);
        EXPECT_EQ(s.str(), c.text) << c.x;
        double back = 0;
        EXPECT_EQ(StringToDouble(s.s, &back), noErr);
        EXPECT_NEAR(back, c.x, 0.5 * std::pow(10.0, -std::min<int>(c.decimals, 9)) + 1e-12);
    }
    double x = 7;
    // Empty text, a lone dot or sign, a second dot, an exponent, letters and a leading space are
    // all refused, and x keeps its value 7.
    for (const char* bad : {"", ".", "-", "1.2.3", "1e5", "abc", " 1"}) {
        EXPECT_EQ(StringToDouble(P(bad).s, &x), paramErr) << bad;
        EXPECT_EQ(x, 7);
    }
    EXPECT_EQ(StringToDouble(P(".5").s, &x), noErr);
    EXPECT_EQ(x, 0.5);
    P whole, fraction;
    // The sign stays with the whole part. Text with no dot gives an empty fraction.
    DivideAtDecimal(P("-12.375").s, whole.s, fraction.s);
    EXPECT_EQ(whole.str(), "-12");
    EXPECT_EQ(fraction.str(), "375");
    DivideAtDecimal(P("42").s, whole.s, fraction.s);
    EXPECT_EQ(whole.str(), "42");
    EXPECT_EQ(fraction.str(), "");
}

TEST(HostStrings, ParametersReplaceTheirMarks) {
    // ^0 to ^2 become the first three parameters, and ^3 becomes nothing because the fourth
    // parameter is null. ^4 and a lone ^ are left as they are.
    P text("^0 of ^1: ^2^3 ^4 ^");
    PIParamText(text.s, P("3").s, P("7").s, P("done").s, nullptr);
    EXPECT_EQ(text.str(), "3 of 7: done ^4 ^");
}

}  // namespace
