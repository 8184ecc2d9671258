// What the processor offers beyond the build's baseline, asked once; and
// the vector instructions' headers for the loops written for it.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
// Loops for 256-bit lanes and byte shuffles can be compiled here; the
// functions below say whether the processor runs them.
#define VORNESK_WIDE_LANES 1
#define VORNESK_BYTE_SHUFFLES 1
#endif

// Whether the processor has 256-bit lanes (AVX2). The loops written for them
// make the same IEEE operations, in the same order, as their 128-bit or
// scalar siblings, only more at a time, and fuse no multiply into a sum: the
// same bits.
bool ProcessorHasWideLanes();

// Whether the processor can shuffle the bytes of a vector (SSSE3).
bool ProcessorHasByteShuffles();
