/*
 * Converts between four-character codes and bytes, and builds, joins, compares and parses
 * length-prefixed strings whose byte 0 is the length. Most operations read their inputs into
 * std::string through Text, work on the copy and write the result back through Store, which cuts
 * it to 255 characters. Because the inputs are copied first, a destination may also be one of the
 * sources. Number parsing goes through ParseWhole: StringToNum uses it leniently and
 * StringToNumber strictly.
 */
#include "host_access/host_strings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/strings.h"
#include "platform/host/result_codes.h"

namespace {

// The most characters a length byte can count, so every destination buffer must hold this many
// bytes plus one.
constexpr int kLongest = 255;

// A null string reads as empty. Otherwise it is p[0] characters starting at p+1, so embedded zero
// bytes are kept.
std::string Text(const unsigned char* p) { return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : ""; }

// A null destination is skipped. Longer text keeps only its first 255 characters: 300 in, 255
// stored.
void Store(const std::string& text, unsigned char* p) {
    if (!p) return;
    const size_t n = std::min<size_t>(text.size(), kLongest);
    p[0] = uint8_t(n);
    std::memcpy(p + 1, text.data(), n);
}

// Only ASCII bytes go through tolower. Bytes 128 and up come back unchanged whatever the locale.
unsigned char Lower(unsigned char c) { return c < 128 ? static_cast<unsigned char>(std::tolower(c)) : c; }

bool SameText(const std::string& a, const std::string& b, bool ignoreCase) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (ignoreCase ? Lower(x) != Lower(y) : x != y) return false;
    }
    return true;
}

// An optional sign, then digits (at least one); *end just past them.
bool ParseWhole(const std::string& s, size_t* end, int64_t* value, bool* overflow) {
    size_t i = 0;
    const bool negative = !s.empty() && s[0] == '-';
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) i = 1;
    const size_t first = i;
    int64_t v = 0;
    *overflow = false;
    for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
        v = v * 10 + (s[i] - '0');
        // The running value is held at 2^31 so it cannot grow past 64 bits, and 2^31 negated still
        // fits. "-2147483648" parses without overflow, while "2147483648" ends as 2147483647 with
        // overflow set.
        if (v > int64_t(INT32_MAX) + 1) {
            *overflow = true;
            v = int64_t(INT32_MAX) + 1;
        }
    }
    *end = i;
    *value = negative ? -v : v;
    if (*value > INT32_MAX) {
        *overflow = true;
        *value = INT32_MAX;
    }
    // Success needs only one digit. Any trailing characters are left for the caller to judge
    // through *end.
    return i > first;
}

}  // namespace

void PIType2Char(OSType type, char* chars) {
    if (!chars) return;
    // Most significant byte first: a code whose top byte is 'A' puts 'A' in chars[0].
    for (int i = 0; i < 4; i++) chars[i] = char((type >> (24 - 8 * i)) & 0xFF);
    chars[4] = 0;
}

OSType PIChar2Type(const char* chars) {
    OSType t = 0;
    // Reads four bytes every time, zero bytes included, without stopping at a terminator. A null
    // pointer yields 0.
    for (int i = 0; i < 4 && chars; i++) t = (t << 8) | uint8_t(chars[i]);
    return t;
}

int16_t PIstrlen(const char* s) { return qev_PIstrlen(s); }

void PIResetString(unsigned char* s) {
    if (s) s[0] = 0;
}

void AppendString(unsigned char* out, const unsigned char* in, int16_t start, int16_t length) {
    // start counts from 1 and must lie within in. A length past the end is shortened: in "abcde",
    // start 4 with length 10 appends "de".
    if (!out || !in || start < 1 || length < 1 || start > in[0]) return;
    const int n = std::min<int>(length, in[0] - start + 1);
    Store(Text(out) + std::string(reinterpret_cast<const char*>(in + start), size_t(n)), out);
}

void AppendCharToString(unsigned char* s, unsigned char c) {
    // Increments the length byte first, then writes at the new last position. A string already at
    // 255 is left as it is.
    if (s && s[0] < kLongest) s[++s[0]] = c;
}

void PStrCat(unsigned char* a, const unsigned char* b) {
    if (a && b) Store(Text(a) + Text(b), a);
}

void HostStringCat(unsigned char* a, const unsigned char* b) { PStrCat(a, b); }

void PStrInsert(unsigned char* s, const unsigned char* insert) {
    // The inserted text comes first, so when the sum exceeds 255 it is the tail of s that is cut.
    if (s && insert) Store(Text(insert) + Text(s), s);
}

void PToCStr(const unsigned char* p, char* c) {
    if (!c) return;
    const std::string t = Text(p);
    // c must hold the length plus one for the terminator. A null p writes an empty string.
    std::memcpy(c, t.data(), t.size());
    c[t.size()] = 0;
}

void CToPStr(const char* c, unsigned char* p) {
    Store(c ? std::string(c, size_t(qev_PIstrlen(c))) : "", p);
}

void UpperToLower(unsigned char* s) {
    if (!s) return;
    for (int i = 1; i <= s[0]; ++i) s[i] = Lower(s[i]);
}

bool HostMatch(const unsigned char* a, const unsigned char* b, bool ignoreCase) {
    return a && b && SameText(Text(a), Text(b), ignoreCase);
}

bool HostStringMatch(const unsigned char* p, const char* c, bool ignoreCase) {
    return p && c && SameText(Text(p), std::string(c, size_t(qev_PIstrlen(c))), ignoreCase);
}

void HostBlockMove(const void* from, void* to, int32_t n) {
    if (from && to && n > 0) std::memmove(to, from, size_t(n));
}

void HostCopy(void* to, const void* from, int32_t n) { HostBlockMove(from, to, n); }

int64_t power(int64_t base, int32_t exponent) {
    if (exponent < 0) return 0;
    int64_t r = 1;
    for (int32_t i = 0; i < exponent; ++i) r *= base;
    return r;
}

void DivideAtDecimal(const unsigned char* number, unsigned char* whole, unsigned char* fraction) {
    const std::string t = Text(number);
    const size_t point = t.find('.');
    Store(t.substr(0, point), whole);
    // Without a point, substr(0, npos) takes the whole text and the fraction is empty. Only the
    // first point splits the text.
    Store(point == std::string::npos ? "" : t.substr(point + 1), fraction);
}

void NumToString(int32_t n, unsigned char* s) { Store(std::to_string(n), s); }

void StringToNum(const unsigned char* s, int32_t* n) {
    if (!n) return;
    size_t end = 0;
    int64_t v = 0;
    bool overflow = false;
    // Whether any digits were found does not matter here. With none v stays 0, and trailing text
    // is disregarded, so "12ab" gives 12.
    ParseWhole(Text(s), &end, &v, &overflow);
    *n = int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

OSErr StringToNumber(const unsigned char* s, int32_t* n) {
    const std::string t = Text(s);
    size_t end = 0;
    int64_t v = 0;
    bool overflow = false;
    // Rejects text with no digits, any trailing character or a value beyond 32 bits. *n is written
    // only on success.
    if (!n || !ParseWhole(t, &end, &v, &overflow) || end != t.size() || overflow) return paramErr;
    *n = int32_t(v);
    return noErr;
}

void DoubleToString(double x, unsigned char* s, int16_t decimals) {
    if (!s) return;
    if (!std::isfinite(x)) {
        Store(std::isnan(x) ? "nan" : x < 0 ? "-inf" : "inf", s);
        return;
    }
    const int d = std::clamp<int>(decimals, 0, 9);
    // d lies between 0 and 9, so 10^d is exact as a double.
    const double scale = double(power(10, d));
    // Half up: the nearest step, ties toward plus infinity.
    const double steps = std::floor(x * scale + 0.5);
    // 9e15 lies below 2^53, so any step count under it is a whole double that converts to int64
    // exactly. Larger values, such as 1e20, are printed by snprintf instead.
    if (!(std::fabs(steps) < 9.0e15)) {
        // 400 bytes hold the longest fixed-point text of a finite double with up to 9 decimals.
        char text[400];
        std::snprintf(text, sizeof text, "%.*f", d, x);
        Store(text, s);
        return;
    }
    const auto whole = int64_t(steps);
    const long long magnitude = whole < 0 ? -whole : whole;
    const long long unit = power(10, d);
    char text[64];
    // Splits the step count into whole and fractional digits. 12.375 with 2 decimals gives 1238
    // steps, printed as "12" and then ".38", the fraction zero-padded to d digits.
    int n = std::snprintf(text, sizeof text, "%s%lld", whole < 0 ? "-" : "", magnitude / unit);
    if (d > 0) std::snprintf(text + n, sizeof text - size_t(n), ".%0*lld", d, magnitude % unit);
    Store(text, s);
}

OSErr StringToDouble(const unsigned char* s, double* x) {
    const std::string t = Text(s);
    size_t i = 0;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
    size_t digits = 0;
    for (; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i) ++digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        for (; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i) ++digits;
    }
    // Accepts "5.", ".5" and "+3" but not ".", an exponent or surrounding spaces. strtod then
    // reads the whole validated text.
    if (!x || digits == 0 || i != t.size()) return paramErr;
    *x = std::strtod(t.c_str(), nullptr);
    return noErr;
}

void PIParamText(unsigned char* text, const unsigned char* p0, const unsigned char* p1, const unsigned char* p2,
                 const unsigned char* p3) {
    if (!text) return;
    const unsigned char* params[4] = {p0, p1, p2, p3};
    const std::string t = Text(text);
    std::string out;
    for (size_t i = 0; i < t.size(); ++i) {
        // Only ^0 to ^3 are replaced. "^4" or a trailing "^" is copied as it is, and inserted text
        // is never scanned again.
        if (t[i] == '^' && i + 1 < t.size() && t[i + 1] >= '0' && t[i + 1] <= '3') {
            // A null parameter reads as empty through Text, so its marker simply disappears.
            out += Text(params[t[i + 1] - '0']);
            ++i;
        } else {
            out += t[i];
        }
    }
    // The expanded text is cut to 255 characters, like every other store.
    Store(out, text);
}
