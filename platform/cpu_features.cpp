/*
 * Each answer is asked of the processor once and cached in a static; builds without wide-lane
 * support answer false.
 */
#include "platform/cpu_features.h"

#if defined(VORNESK_WIDE_LANES)
bool ProcessorHasWideLanes() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
bool ProcessorHasByteShuffles() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}
#else
bool ProcessorHasWideLanes() { return false; }
bool ProcessorHasByteShuffles() { return false; }
#endif
