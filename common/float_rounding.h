// A double rounded to float where the rounding is part of the result.
// GCC 12's straight-line vectoriser turns two such roundings side by side
// into one paired conversion, and a later pass folds that conversion
// followed by a widening back to double into nothing: the doubles then go
// on unrounded, so the bits would depend on the compiler and on what it
// inlined. The empty asm makes the rounded float a value the compiler must
// produce, one at a time.
#pragma once

inline float RoundedToFloat(double x) {
    float f = static_cast<float>(x);
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    asm("" : "+x"(f));
#elif defined(__GNUC__) && defined(__aarch64__)
    asm("" : "+w"(f));
#else
    volatile float v = f;
    f = v;
#endif
    return f;
}
