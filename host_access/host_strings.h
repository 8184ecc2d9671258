// Four-character codes and the length-prefixed strings (Str255: byte 0 the
// length, at most 255 characters) of the host's interface: building,
// joining, comparing and converting them, and decimal numbers written to and
// read from them. Every string is the caller's buffer of 256 bytes; a result
// longer than 255 characters is cut there.
#pragma once

#include <cstdint>

#include "platform/host/host_types.h"

// A code as its four characters and a zero (chars holds 5), and back.
void PIType2Char(OSType type, char* chars);
OSType PIChar2Type(const char* chars);
// The length of a zero-terminated string, at most 32,767.
int16_t PIstrlen(const char* s);

// The empty string.
void PIResetString(unsigned char* s);
// Appends length characters of in from its position start (1 is the first),
// as far as in has them.
void AppendString(unsigned char* out, const unsigned char* in, int16_t start, int16_t length);
void AppendCharToString(unsigned char* s, unsigned char c);
// Appends b to a.
void PStrCat(unsigned char* a, const unsigned char* b);
void HostStringCat(unsigned char* a, const unsigned char* b);
// Puts insert in front of s.
void PStrInsert(unsigned char* s, const unsigned char* insert);
// To a zero-terminated string (c holds 256 bytes) and from one (cut at 255).
void PToCStr(const unsigned char* p, char* c);
void CToPStr(const char* c, unsigned char* p);
// ASCII capitals to small letters, in place.
void UpperToLower(unsigned char* s);
// The same characters, with or without regard to ASCII case.
bool HostMatch(const unsigned char* a, const unsigned char* b, bool ignoreCase);
// A length-prefixed string against a zero-terminated one.
bool HostStringMatch(const unsigned char* p, const char* c, bool ignoreCase);
// n bytes from one place to another; the two may overlap.
void HostBlockMove(const void* from, void* to, int32_t n);
void HostCopy(void* to, const void* from, int32_t n);

// base to a power of 0 or more; 0 for a negative power.
int64_t power(int64_t base, int32_t exponent);
// "-12.375" as "-12" and "375": the characters before and after the first
// decimal point (the fraction empty without one).
void DivideAtDecimal(const unsigned char* number, unsigned char* whole, unsigned char* fraction);
void NumToString(int32_t n, unsigned char* s);
// Whatever number s starts with: an optional sign and the digits after it
// (0 without digits; held at the limits of 32 bits).
void StringToNum(const unsigned char* s, int32_t* n);
// s whole as a number: noErr, or paramErr (leaving *n) when s is not one
// or lies beyond 32 bits.
OSErr StringToNumber(const unsigned char* s, int32_t* n);
// x with the given number of decimals (0 to 9), the last one rounded half up.
void DoubleToString(double x, unsigned char* s, int16_t decimals);
// s whole as a decimal number (sign, digits, an optional point and digits):
// noErr, or paramErr leaving *x.
OSErr StringToDouble(const unsigned char* s, double* x);
// Each "^0" .. "^3" in text replaced by the parameter of that number (a null
// parameter by nothing).
void PIParamText(unsigned char* text, const unsigned char* p0, const unsigned char* p1, const unsigned char* p2,
                 const unsigned char* p3);
