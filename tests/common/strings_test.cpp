/*
 * Exercises the C-string and length-prefixed string helpers against expected outputs: length
 * scanning, copying and case folding, character filtering, integer and float parsing, name
 * cleaning, substring matching and the Windows-to-Mac byte translation. Two local helpers support
 * the checks. Cleaned runs one of the two name cleaners on a writable NUL-terminated copy and
 * returns what is left as a std::string. IsValidUtf8 decodes code points on its own, so the
 * cleaners' output is judged without relying on them. The table test compares kWindowsToMacTable
 * with MacRomanToUnicode entry by entry, sorting every high byte into exact matches, entries of 1
 * or listed look-alikes.
 */
#include "common/strings.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

// The cleaners work in place, so the text is copied into a vector with a trailing 0. Returning
// buf.data() reads back only up to the first NUL the cleaner left. When obj is true the OBJ
// cleaner runs; otherwise the HTML display cleaner runs.
std::string Cleaned(std::string s, bool obj) {
    std::vector<char> buf(s.begin(), s.end());
    buf.push_back(0);
    if (obj) MakeNameNonWeirdForOBJ(buf.data());
    else MakeCFilenameNonWeirdForHTMLDisplay(buf.data());
    return buf.data();
}

// Independent check of well-formed UTF-8 (RFC 3629), by code point decoding.
bool IsValidUtf8(const std::string& s) {
    // The high bits of the lead byte give the sequence length n (1 to 4) and its payload bits.
    // Each of the n-1 following bytes must have the form 10xxxxxx and adds six bits. A lead byte
    // that fits none of these patterns fails at once.
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char b = s[i];
        int n;
        uint32_t cp;
        if (b < 0x80) { i++; continue; }
        else if ((b & 0xE0) == 0xC0) { n = 2; cp = b & 0x1F; }
        else if ((b & 0xF0) == 0xE0) { n = 3; cp = b & 0x0F; }
        else if ((b & 0xF8) == 0xF0) { n = 4; cp = b & 0x07; }
        else return false;
        // A sequence cut short by the end of the string is rejected before any byte past the end
        // is read.
        if (i + n > s.size()) return false;
        for (int k = 1; k < n; k++) {
            const unsigned char c = s[i + k];
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // minimum[n] is the smallest code point that needs n bytes, so overlong forms fail. For
        // example, C0 80 decodes to 0, which is below 0x80. Code points above 0x10FFFF and the
        // range D800 to DFFF are also rejected.
        const uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < minimum[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n;
    }
    return true;
}

TEST(Strings, LengthScanIsCapped) {
    EXPECT_EQ(qev_PIstrlen(nullptr), 0);
    EXPECT_EQ(qev_PIstrlen("abc"), 3);
    std::string big(40000, 'x');
    // 40000 'x' characters report 32767, so the scan stops at that cap rather than at the NUL.
    EXPECT_EQ(qev_PIstrlen(big.c_str()), 32767);
}

TEST(Strings, CopyAppendAndFold) {
    char buf[64];
    PIstrcpy(buf, "Ab");
    PIstrcat(buf, "C d");
    AppendCharToCString(buf, '!');
    // Appending a 0 leaves the visible string unchanged, as the next expectation shows.
    AppendCharToCString(buf, 0);
    EXPECT_STREQ(buf, "AbC d!");
    EXPECT_STREQ(MakeLower(buf), "abc d!");
    EXPECT_STREQ(SpacesToScores(buf), "abc_d!");
    AppendBreak(buf);
    EXPECT_STREQ(buf, "abc_d!<br>\r");
    EXPECT_EQ(lowercase('Z'), 'z');
    EXPECT_EQ(qev_UpperToLower('['), '[');
    EXPECT_TRUE(IsWhitespaceOrCrap(' '));
    EXPECT_TRUE(IsWhitespaceOrCrap('\t'));
    EXPECT_FALSE(IsWhitespaceOrCrap('!'));
}

TEST(Strings, DeSpaceKeepsNumberCharacters) {
    char a[] = "x = -1.5e3";
    // Only digits, the sign and the decimal point survive, so "x = -1.5e3" becomes "-1.53". The
    // plain form below also drops the point.
    deSpaceCString_keeping_decimal(a);
    EXPECT_STREQ(a, "-1.53");
    char b[] = "x = -1.5e3";
    deSpaceCString(b);
    EXPECT_STREQ(b, "-153");
    char c[] = "0xFfG9z";
    // The hex filter keeps 0 to 9 and A to F in either case, so 'x', 'G' and 'z' are dropped.
    constrain_string_to_hex_characters(c);
    EXPECT_STREQ(c, "0Ff9");
    char empty[] = "";
    deSpaceCString(empty);
    EXPECT_STREQ(empty, "");
}

// A string far longer than the old 256-byte work copy is filtered whole.
TEST(Strings, DeSpaceLongStringIsSafe) {
    // Each "a1 " unit contributes one digit, so the 3000 input characters must yield exactly 1000
    // '1's.
    std::string s;
    for (int i = 0; i < 1000; i++) s += "a1 ";
    std::vector<char> buf(s.begin(), s.end());
    buf.push_back(0);
    deSpaceCString(buf.data());
    EXPECT_EQ(std::string(buf.data()), std::string(1000, '1'));
}

TEST(Strings, NumberParsers) {
    // Leading spaces and a sign are accepted, and parsing stops at the first non-digit. Text with
    // no digits and a null pointer give 0, and a too-large value clamps to 2147483647.
    EXPECT_EQ(MacCStringToNum(" 42"), 42);
    EXPECT_EQ(MacCStringToNum("-17x"), -17);
    EXPECT_EQ(MacCStringToNum("+8"), 8);
    EXPECT_EQ(MacCStringToNum("abc"), 0);
    EXPECT_EQ(MacCStringToNum(nullptr), 0);
    EXPECT_EQ(MacCStringToNum("99999999999"), 2147483647);
    EXPECT_DOUBLE_EQ(MacCStringToFloat(" 2.5e2"), 250.0);
    EXPECT_DOUBLE_EQ(MacCStringToFloat("-0.125"), -0.125);
    EXPECT_DOUBLE_EQ(MacCStringToFloat("zz"), 0.0);
}

TEST(Strings, NameCleaning) {
    // The OBJ cleaner also replaces spaces, while the HTML cleaner keeps them; both turn ':' into
    // '_'.
    EXPECT_EQ(Cleaned("a b:c", true), "a_b_c");
    EXPECT_EQ(Cleaned("a b:c", false), "a b_c");
    EXPECT_EQ(Cleaned("x\x8Ey", true), "x_y");  // 0x0E + 32 is '.'
    EXPECT_EQ(Cleaned("a\tb/c\\d", false), "a b_c_d");
    EXPECT_EQ(Cleaned("\xC1", false), "a");      // (0xC1 & 127) + 32
    // Well-formed UTF-8 names survive as they are.
    EXPECT_EQ(Cleaned("Caf\xC3\xA9 \xE2\x82\xAC", false), "Caf\xC3\xA9 \xE2\x82\xAC");
}

// Every byte value, alone and in pairs, cleans to valid UTF-8.
TEST(Strings, NameCleaningAlwaysGivesValidUtf8) {
    // Both loops start at 1 because a 0 byte would end the C string at once. b steps by 3, so
    // about a third of second bytes are paired with each first byte.
    for (int a = 1; a < 256; a++) {
        ASSERT_TRUE(IsValidUtf8(Cleaned(std::string(1, char(a)), false))) << a;
        for (int b = 1; b < 256; b += 3) {
            std::string s = {char(a), char(b), 'z', char(b)};
            ASSERT_TRUE(IsValidUtf8(Cleaned(s, true))) << a << " " << b;
        }
    }
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));  // the checker itself rejects surrogates
    // A run of malformed sequences must still come out as valid UTF-8.
    EXPECT_TRUE(IsValidUtf8(Cleaned("\xED\xA0\x80\xF4\x90\x80\x80\xE0\x80\xAF", false)));
}

TEST(Strings, Matching) {
    // findAinB returns the index of the first match, or -1 when A is empty, A is longer than B, B
    // is null, or only a case-blind match exists and the last flag is false.
    EXPECT_EQ(findAinB("b", "abc", false), 1);
    EXPECT_EQ(findAinB("abcd", "abc", false), -1);
    EXPECT_EQ(findAinB("", "abc", false), -1);
    EXPECT_EQ(findAinB("x", nullptr, false), -1);
    EXPECT_EQ(findAinB("BC", "abcbc", false), -1);
    EXPECT_EQ(findAinB("BC", "abcbc", true), 1);
    EXPECT_TRUE(AMatchesB("cd", "abcde", 2, 2));
    EXPECT_FALSE(AMatchesB("cD", "abcde", 2, 2));
    EXPECT_TRUE(AMatchesB_nocase("cD", "abcde", 2, 2));
    EXPECT_TRUE(AMatchesB("q", "abc", 0, 0));
}

TEST(Strings, WindowsToMacTranslation) {
    char s[] = "a\x80\xE9\x85\xFF";
    // With 1, high bytes go through kWindowsToMacTable, e.g. 0xE9 becomes 0x8E and 0x80 becomes 1.
    // With 0, the same byte comes back unchanged.
    TranslatePlatformAscii(1, s);
    EXPECT_STREQ(s, "a\x01\x8E\xC9\xD8");
    char t[] = "\xE9";
    TranslatePlatformAscii(0, t);
    EXPECT_STREQ(t, "\xE9");
    // The low half is the identity, so ASCII passes through untouched.
    for (int i = 0; i < 128; i++) EXPECT_EQ(kWindowsToMacTable[i], i);
}

TEST(Strings, Str255Conversions) {
    std::vector<char> buf(400, 0);
    for (int i = 0; i < 300; i++) buf[i] = char('a' + i % 26);
    // The length byte saturates at 255, and only the first 255 characters follow it.
    Cstring2Str255(buf.data());
    EXPECT_EQ(static_cast<unsigned char>(buf[0]), 255);
    for (int i = 0; i < 255; i++) ASSERT_EQ(buf[1 + i], char('a' + i % 26));

    Str255 p = {3, 'x', 'y', 'z'};
    Str255 q;
    // Copy255 returns its source pointer and fills q. QevStr2552Cstring then turns q into a
    // NUL-terminated string in place.
    EXPECT_EQ(Copy255(p, q), p);
    QevStr2552Cstring(q);
    EXPECT_STREQ(reinterpret_cast<char*>(q), "xyz");
}

TEST(Strings, StringToNumber) {
    struct Case {
        const char* text;
        int result;
        int64_t value;
        const char* after;  // the string as rewritten
    } cases[] = {
        {" -42 ", 1, -42, "42"},
        {"4 2", 0, 7, "4"},
        {"12345678901", 1, 2147483647, "12345678901"},
        {"-12345678901", 1, -2147483647, "12345678901"},
        {"9999999999", 1, 9999999999LL, "9999999999"},
        {"", 0, 7, ""},
        {"--5", 0, 7, "--5"},
        {"5-", 0, 7, "5"},
        {"  ", 0, 7, "  "},
    };
    for (const Case& c : cases) {
        Str255 p = {};
        // Every case text is shorter than 255 bytes, so strlen fits the length byte. out starts at
        // 7, which shows that each failing case leaves it untouched.
        p[0] = static_cast<unsigned char>(strlen(c.text));
        memcpy(p + 1, c.text, p[0]);
        int64_t out = 7;
        EXPECT_EQ(qev_StringToNumber(p, &out), c.result) << c.text;
        EXPECT_EQ(out, c.value) << c.text;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(p + 1), p[0]), c.after) << c.text;
    }
}

// Every entry of the Windows-1252 to Mac Roman table either names the same
// character in both encodings, is 1 (no counterpart), or is one of the few
// nearest look-alikes. The Windows side is decoded here from its own table.
TEST(Strings, WindowsToMacTableKeepsCharacters) {
    // Windows-1252 0x80..0x9F as Unicode (0 where the code page has none).
    const uint16_t kCp1252[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    // Windows byte, Mac Roman byte: the nearest look-alikes.
    const std::pair<int, int> lookAlikes[] = {{0x82, ','}, {0x84, ','}, {0x87, 0xA0}, {0x88, '^'},
                                              {0x98, '~'}, {0x9B, '>'}, {0xA4, 0xDB}, {0xA6, '|'},
                                              {0xAD, 0xAD}, {0xB7, 0xA5}, {0xD7, 0xD7}, {0xF0, 0xB6}};
    int same = 0, none = 0;
    for (int b = 128; b < 256; ++b) {
        const int mac = kWindowsToMacTable[b];
        // From 0xA0 up, Windows-1252 matches Unicode, so the byte itself is the code point; only
        // 0x80 to 0x9F need kCp1252.
        const uint16_t windows = b < 0xA0 ? kCp1252[b - 0x80] : uint16_t(b);
        bool lookAlike = false;
        // A byte is skipped as a look-alike only when the table maps it to exactly the listed Mac
        // byte. Any other mapping falls through to the exact check.
        for (auto [w, m] : lookAlikes) lookAlike |= (w == b && m == mac);
        if (mac == 1) ++none;
        else if (lookAlike) continue;
        else {
            EXPECT_EQ(MacRomanToUnicode(uint8_t(mac)), windows) << std::hex << b;
            ++same;
        }
    }
    // A matched look-alike is skipped without being counted, so this sum reaches 128 only if all
    // twelve listed pairs really occur in the table.
    EXPECT_EQ(same + none + int(std::size(lookAlikes)), 128);

    // The whole-buffer forms.
    Str255 p = {2, 'o', 'k'}, q = {};
    EXPECT_EQ(Copy255b(p, q), p);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(q + 1), q[0]), "ok");
    // With a null destination, Copy255b still returns its source.
    EXPECT_EQ(Copy255b(p, nullptr), p);
    char n[] = "v = +2.5";
    // Passing 1 keeps the decimal point, as the keeping_decimal form does, and the '+' sign also
    // survives.
    deSpaceCString_core(n, 1);
    EXPECT_STREQ(n, "+2.5");
}

}  // namespace
