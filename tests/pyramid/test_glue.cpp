// Glue modes: every mode on a table of (A, B, expected) cases in 15-bit
// fixed point (32768 = 1.0), the alpha rules, and the limits every result
// keeps. The expected values were worked out from the mode definitions by
// hand and with a separate calculator, not by running this code.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <string>

#include "pyramid/colour_models.h"
#include "pyramid/glue.h"

namespace {

// Full scale of the 15-bit channels. Case values are divided by it on the way in and multiplied by
// it on the way out. Because it is a power of two, both steps are exact in float for every value
// from 0 to S.
constexpr int S = 32768;

// One row of a mode table: a mode number, the two inputs A over B, and the result expected per
// channel. Alpha is not part of a row, so Glue runs each row with both layers opaque.
struct GlueCase {
  // Mode number as GlueAOverBYieldingC takes it; GlueCaption turns it into the name printed when a
  // row fails.
  int mode;
  int a[3], b[3];  // A's and B's channels, 15-bit
  int z[3];        // expected result channels, 15-bit
};

// Per-channel integer and float modes: exact. Three rows per mode hold nine
// (a, b) pairs including (0, 0), (0, 1), (1, 0), (1, 1) and (0.5, 0.5).
// Rows marked "unclamped" would leave 0..1 without the final limit.
const GlueCase kExactCases[] = {
    {2, {0, 32768, 16384}, {32768, 0, 16384}, {32768, 0, 16384}},
    {2, {8192, 24576, 32768}, {8192, 16384, 32768}, {8192, 20480, 32768}},
    {2, {0, 32768, 12000}, {0, 32768, 30000}, {0, 32768, 28479}},
    {3, {0, 32768, 16384}, {32768, 0, 16384}, {0, 32768, 24576}},
    {3, {8192, 24576, 32768}, {8192, 16384, 32768}, {10240, 32768, 32768}},  // unclamped [10240, 36864, 65536]
    {3, {0, 32768, 12000}, {0, 32768, 30000}, {0, 32768, 22986}},  // unclamped [0, 65536, 22986]
    {4, {0, 32768, 16384}, {32768, 0, 16384}, {32768, 32768, 16384}},
    {4, {8192, 24576, 32768}, {8192, 16384, 32768}, {12288, 16384, 0}},
    {4, {0, 32768, 12000}, {0, 32768, 30000}, {0, 0, 20027}},
    {5, {0, 32768, 16384}, {32768, 0, 16384}, {32768, 32768, 16384}},
    {5, {8192, 24576, 32768}, {8192, 16384, 32768}, {8192, 24576, 32768}},
    {5, {0, 32768, 12000}, {0, 32768, 30000}, {0, 32768, 30000}},
    {6, {0, 32768, 16384}, {32768, 0, 16384}, {0, 0, 16384}},
    {6, {8192, 24576, 32768}, {8192, 16384, 32768}, {8192, 16384, 32768}},
    {6, {0, 32768, 12000}, {0, 32768, 30000}, {0, 32768, 12000}},
    {7, {0, 32768, 16384}, {32768, 0, 16384}, {32768, 32768, 32768}},
    {7, {8192, 24576, 32768}, {8192, 16384, 32768}, {16384, 32768, 32768}},  // unclamped [16384, 40960, 65536]
    {7, {0, 32768, 12000}, {0, 32768, 30000}, {0, 32768, 32768}},  // unclamped [0, 65536, 42000]
    {8, {0, 32768, 16384}, {32768, 0, 16384}, {0, 32768, 0}},  // unclamped [-32768, 32768, 0]
    {8, {8192, 24576, 32768}, {8192, 16384, 32768}, {0, 8192, 0}},
    {8, {0, 32768, 12000}, {0, 32768, 30000}, {0, 0, 0}},  // unclamped [0, 0, -18000]
    {9, {0, 32768, 16384}, {32768, 0, 16384}, {0, 0, 8192}},
    {9, {8192, 24576, 32768}, {8192, 16384, 32768}, {2048, 12288, 32768}},
    {9, {0, 32768, 12000}, {0, 32768, 30000}, {0, 32768, 10986}},
    {10, {0, 32768, 16384}, {32768, 0, 16384}, {32768, 32768, 24576}},
    {10, {8192, 24576, 32768}, {8192, 16384, 32768}, {14336, 28672, 32768}},
    {10, {0, 32768, 12000}, {0, 32768, 30000}, {0, 32768, 31013}},
    {11, {0, 32768, 16384}, {32768, 0, 16384}, {0, 32768, 16384}},
    {11, {8192, 24576, 32768}, {8192, 16384, 32768}, {4096, 24576, 32768}},
    {11, {0, 32768, 12000}, {0, 32768, 30000}, {0, 32768, 21972}},
    {12, {0, 32768, 16384}, {32768, 0, 16384}, {32768, 0, 16384}},
    {12, {8192, 24576, 32768}, {8192, 16384, 32768}, {4096, 24576, 32768}},
    {12, {0, 32768, 12000}, {0, 32768, 30000}, {0, 32768, 29260}},
    {13, {0, 32768, 16384}, {32768, 0, 16384}, {0, 0, 26880}},
    {13, {8192, 24576, 32768}, {8192, 16384, 32768}, {5425, 32368, 32768}},
    {13, {0, 32768, 12000}, {0, 32768, 30000}, {0, 32768, 32686}},
    {14, {0, 32768, 16384}, {32768, 0, 16384}, {32768, 32768, 16384}},
    {14, {8192, 24576, 32768}, {8192, 16384, 32768}, {12288, 16384, 0}},
    {14, {0, 32768, 12000}, {0, 32768, 30000}, {0, 0, 20027}},
    {17, {0, 32768, 16384}, {32768, 0, 16384}, {0, 32768, 16384}},
    {17, {8192, 24576, 32768}, {8192, 16384, 32768}, {0, 32768, 32768}},  // unclamped [-8192, 32768, 65536]
    {17, {0, 32768, 12000}, {0, 32768, 30000}, {0, 32768, 21232}},  // unclamped [-32768, 65536, 21232]
    {18, {0, 32768, 16384}, {32768, 0, 16384}, {0, 32768, 16384}},
    {18, {8192, 24576, 32768}, {8192, 16384, 32768}, {8192, 16384, 32768}},
    {18, {0, 32768, 12000}, {0, 32768, 30000}, {0, 32768, 24000}},
    {19, {0, 32768, 16384}, {32768, 0, 16384}, {32768, 0, 16384}},
    {19, {8192, 24576, 32768}, {8192, 16384, 32768}, {8192, 24576, 32768}},
    {19, {0, 32768, 12000}, {0, 32768, 30000}, {0, 32768, 27232}},
    {20, {0, 32768, 16384}, {32768, 0, 16384}, {32768, 0, 16448}},
    {20, {8192, 24576, 32768}, {8192, 16384, 32768}, {0, 32768, 32768}},
    {20, {0, 32768, 12000}, {0, 32768, 30000}, {0, 32768, 29169}},
    {21, {0, 32768, 16384}, {32768, 0, 16384}, {0, 32768, 16384}},  // unclamped [-32768, 65536, 16384]
    {21, {8192, 24576, 32768}, {8192, 16384, 32768}, {8192, 32768, 32768}},
    {21, {0, 32768, 12000}, {0, 32768, 30000}, {0, 32768, 0}},  // unclamped [0, 32768, -6000]
    {24, {0, 32768, 16384}, {32768, 0, 16384}, {32768, 32768, 32768}},
    {24, {8192, 24576, 32768}, {8192, 16384, 32768}, {16384, 24576, 0}},
    {24, {0, 32768, 12000}, {0, 32768, 30000}, {0, 0, 23536}},
    {25, {0, 32768, 16384}, {32768, 0, 16384}, {32768, 32768, 32768}},
    {25, {8192, 24576, 32768}, {8192, 16384, 32768}, {32768, 24576, 32768}},
    {25, {0, 32768, 12000}, {0, 32768, 30000}, {32768, 32768, 12483}},
    {26, {0, 32768, 16384}, {32768, 0, 16384}, {32768, 32768, 0}},
    {26, {8192, 24576, 32768}, {8192, 16384, 32768}, {0, 8192, 0}},
    {26, {0, 32768, 12000}, {0, 32768, 30000}, {0, 0, 18000}},
    {27, {0, 32768, 16384}, {32768, 0, 16384}, {32768, 128, 16256}},
    {27, {8192, 24576, 32768}, {8192, 16384, 32768}, {5120, 20352, 32768}},
    {27, {0, 32768, 12000}, {0, 32768, 30000}, {0, 32768, 29321}},
    {30, {0, 32768, 16384}, {32768, 0, 16384}, {32768, 32768, 32768}},
    {30, {8192, 24576, 32768}, {8192, 16384, 32768}, {10922, 32768, 32768}},  // unclamped [10922, 65536, 32768]
    {30, {0, 32768, 12000}, {0, 32768, 30000}, {0, 32768, 32768}},  // unclamped [0, 32768, 47334]
    {31, {0, 32768, 16384}, {32768, 0, 16384}, {32768, 1, 2}},
    {31, {8192, 24576, 32768}, {8192, 16384, 32768}, {0, 10924, 32768}},
    {31, {0, 32768, 12000}, {0, 32768, 30000}, {0, 32768, 25211}},
    {32, {0, 32768, 16384}, {32768, 0, 16384}, {32768, 32768, 16384}},
    {32, {8192, 24576, 32768}, {8192, 16384, 32768}, {8192, 22528, 32768}},
    {32, {0, 32768, 12000}, {0, 32768, 30000}, {0, 32768, 23408}},
    {33, {0, 32768, 16384}, {32768, 0, 16384}, {0, 0, 16384}},
    {33, {8192, 24576, 32768}, {8192, 16384, 32768}, {8192, 20480, 32768}},
    {33, {0, 32768, 12000}, {0, 32768, 30000}, {0, 32768, 13520}},
    {34, {0, 32768, 16384}, {32768, 0, 16384}, {0, 0, 16384}},
    {34, {8192, 24576, 32768}, {8192, 16384, 32768}, {8192, 18432, 32768}},
    {34, {0, 32768, 12000}, {0, 32768, 30000}, {0, 32768, 18591}},
    {35, {0, 32768, 16384}, {32768, 0, 16384}, {32768, 32768, 16384}},
    {35, {8192, 24576, 32768}, {8192, 16384, 32768}, {8192, 20480, 32768}},
    {35, {0, 32768, 12000}, {0, 32768, 30000}, {0, 32768, 28479}},
    {36, {0, 32768, 16384}, {32768, 0, 16384}, {0, 0, 16384}},
    {36, {8192, 24576, 32768}, {8192, 16384, 32768}, {8192, 16384, 32768}},
    {36, {0, 32768, 12000}, {0, 32768, 30000}, {0, 32768, 9248}},
    {37, {0, 32768, 16384}, {32768, 0, 16384}, {32768, 32768, 16384}},
    {37, {8192, 24576, 32768}, {8192, 16384, 32768}, {8192, 24576, 32768}},
    {37, {0, 32768, 12000}, {0, 32768, 30000}, {0, 32768, 32752}},
    {38, {0, 32768, 16384}, {32768, 0, 16384}, {32768, 32768, 0}},
    {38, {8192, 24576, 32768}, {8192, 16384, 32768}, {0, 8192, 0}},
    {38, {0, 32768, 12000}, {0, 32768, 30000}, {0, 0, 23504}},
    {39, {0, 32768, 16384}, {32768, 0, 16384}, {0, 0, 14336}},
    {39, {8192, 24576, 32768}, {8192, 16384, 32768}, {3968, 19968, 32768}},
    {39, {0, 32768, 12000}, {0, 32768, 30000}, {0, 32768, 18289}},
    {40, {0, 32768, 16384}, {32768, 0, 16384}, {32768, 0, 16384}},
    {40, {8192, 24576, 32768}, {8192, 16384, 32768}, {16384, 16384, 32768}},
    {40, {0, 32768, 12000}, {0, 32768, 30000}, {0, 32768, 27232}},
    {41, {0, 32768, 16384}, {32768, 0, 16384}, {0, 32768, 16384}},
    {41, {8192, 24576, 32768}, {8192, 16384, 32768}, {16384, 16384, 32768}},
    {41, {0, 32768, 12000}, {0, 32768, 30000}, {0, 32768, 15232}},
    {42, {0, 32768, 16384}, {32768, 0, 16384}, {32768, 0, 16384}},
    {42, {8192, 24576, 32768}, {8192, 16384, 32768}, {8192, 16384, 32768}},
    {42, {0, 32768, 12000}, {0, 32768, 30000}, {0, 32768, 30741}},
    {43, {0, 32768, 16384}, {32768, 0, 16384}, {32768, 0, 16384}},
    {43, {8192, 24576, 32768}, {8192, 16384, 32768}, {4096, 16384, 32768}},
    {43, {0, 32768, 12000}, {0, 32768, 30000}, {0, 32768, 28714}},
    {44, {0, 32768, 16384}, {32768, 0, 16384}, {0, 32768, 16384}},
    {44, {8192, 24576, 32768}, {8192, 16384, 32768}, {4096, 24576, 32768}},
    {44, {0, 32768, 12000}, {0, 32768, 30000}, {0, 32768, 29260}},
    {45, {0, 32768, 16384}, {32768, 0, 16384}, {32768, 0, 16384}},
    {45, {8192, 24576, 32768}, {8192, 16384, 32768}, {4096, 24576, 32768}},
    {45, {0, 32768, 12000}, {0, 32768, 30000}, {0, 32768, 25752}},
    {52, {0, 32768, 16384}, {32768, 0, 16384}, {0, 0, 0}},
    {52, {8192, 24576, 32768}, {8192, 16384, 32768}, {0, 32768, 32768}},
    {52, {0, 32768, 12000}, {0, 32768, 30000}, {0, 32768, 32768}},
    {58, {0, 32768, 16384}, {32768, 0, 16384}, {32768, 0, 16384}},
    {58, {8192, 24576, 32768}, {8192, 16384, 32768}, {16384, 10922, 16384}},
    {58, {0, 32768, 12000}, {0, 32768, 30000}, {32768, 16384, 26214}},
    {62, {0, 32768, 16384}, {32768, 0, 16384}, {32768, 32768, 18432}},
    {62, {8192, 24576, 32768}, {8192, 16384, 32768}, {6272, 25088, 32768}},
    {62, {0, 32768, 12000}, {0, 32768, 30000}, {0, 32768, 29353}},
    {64, {0, 32768, 16384}, {32768, 0, 16384}, {32768, 32768, 16384}},
    {64, {8192, 24576, 32768}, {8192, 16384, 32768}, {2730, 32768, 32768}},
    {64, {0, 32768, 12000}, {0, 32768, 30000}, {0, 32768, 32768}},
    {65, {0, 32768, 16384}, {32768, 0, 16384}, {32768, 32768, 16384}},
    {65, {8192, 24576, 32768}, {8192, 16384, 32768}, {2730, 32768, 32768}},
    {65, {0, 32768, 12000}, {0, 32768, 30000}, {0, 32768, 32768}},
    {66, {0, 32768, 16384}, {32768, 0, 16384}, {32768, 16384, 8192}},
    {66, {8192, 24576, 32768}, {8192, 16384, 32768}, {1365, 18204, 32768}},
    {66, {0, 32768, 12000}, {0, 32768, 30000}, {0, 32768, 22448}},
    {67, {0, 32768, 16384}, {32768, 0, 16384}, {16384, 32768, 8192}},
    {67, {8192, 24576, 32768}, {8192, 16384, 32768}, {1365, 16384, 32768}},
    {67, {0, 32768, 12000}, {0, 32768, 30000}, {0, 32768, 20379}},
    {68, {0, 32768, 16384}, {32768, 0, 16384}, {32768, 32768, 32768}},
    {68, {8192, 24576, 32768}, {8192, 16384, 32768}, {16384, 24576, 0}},
    {68, {0, 32768, 12000}, {0, 32768, 30000}, {0, 0, 23536}},
    {69, {0, 32768, 16384}, {32768, 0, 16384}, {0, 32768, 16384}},
    {69, {8192, 24576, 32768}, {8192, 16384, 32768}, {24576, 24576, 0}},
    {69, {0, 32768, 12000}, {0, 32768, 30000}, {32768, 0, 12000}},
    {37, {32768, 32767, 16384}, {16384, 32768, 16383}, {32768, 32768, 32767}},  // unclamped [49152, 65535, 32767]
    {38, {32768, 32767, 16384}, {16384, 32768, 16383}, {32768, 32768, 32767}},  // unclamped [49152, 65535, 32767]
    {27, {16384, 20000, 32768}, {32768, 32767, 32768}, {32768, 32640, 32768}},  // unclamped [32896, 32640, 32768]
    {3, {32768, 32768, 1}, {32768, 1, 32768}, {32768, 32768, 2}},  // unclamped [65536, 32769, 2]
    {20, {128, 32767, 16383}, {100, 12345, 32768}, {0, 32768, 32768}},
    // bright / dim: red against green (lumas 9856 and 19200), and two
    // colours of equal luma 77, which keep A.
    {28, {S, 0, 0}, {0, S, 0}, {0, S, 0}},
    {28, {0, S, 0}, {S, 0, 0}, {0, S, 0}},
    {28, {256, 0, 0}, {0, 0, 704}, {256, 0, 0}},
    {29, {0, S, 0}, {S, 0, 0}, {S, 0, 0}},
    {29, {S, 0, 0}, {0, S, 0}, {S, 0, 0}},
    {29, {256, 0, 0}, {0, 0, 704}, {256, 0, 0}},
    // Channel-rotating mixes of A = (1, 0.5, 0) toward B = (0, 1, 1).
    {48, {S, 16384, 0}, {0, S, S}, {16384, 16384, S}},
    {49, {S, 16384, 0}, {0, S, S}, {S, S, 16384}},
    {50, {S, 16384, 0}, {0, S, S}, {0, S, 0}},
    {51, {S, 16384, 0}, {0, S, S}, {0, 16384, S}},
    {48, {0, 0, 0}, {S, S, S}, {0, 0, 0}},
    {50, {0, 0, 0}, {S, S, S}, {S, S, S}},
};

// Modes through the colour models: float conversions on the way, so within
// a few units of 1/32768.
const GlueCase kColourModelCases[] = {
    // color: A's hue and saturation, B's luma as Kyoto lightness.
    {15, {16384, 16384, 16384}, {S, 0, 0}, {9856, 9856, 9856}},
    {15, {S, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    {15, {0, S, 0}, {S, S, S}, {32501, S, 32501}},
    // luminance: B's hue and saturation, A's luma.
    {16, {S, 0, 0}, {16384, 16384, 16384}, {9856, 9856, 9856}},
    {16, {0, 0, 0}, {S, 0, 0}, {0, 0, 0}},
    {16, {S, S, S}, {0, 0, S}, {32608, 32608, S}},
    // saturation: (h_B, s_A, k_B); red's Kyoto lightness is 0.28.
    {22, {16384, 16384, 16384}, {S, 0, 0}, {9175, 9175, 9175}},
    {22, {S, 0, 0}, {16384, 16384, 16384}, {S, 10012, 10012}},
    {22, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    // hue: (h_A, s_B, k_B).
    {23, {S, 0, 0}, {16384, 16384, 16384}, {16384, 16384, 16384}},
    {23, {0, S, 0}, {S, 0, 0}, {0, 17644, 0}},
    {23, {0, S, 0}, {S, S, S}, {S, S, S}},
    // wax: weight s_A x LW(l_A) on A.
    {46, {16384, 16384, 16384}, {S, 0, 0}, {S, 0, 0}},
    {46, {S, 0, 0}, {0, S, 0}, {S, 0, 0}},
    {46, {24576, 8192, 8192}, {0, 0, S}, {12288, 4096, 20480}},
    // wane: weight (1 - s_A) x LW(l_A) on A.
    {47, {16384, 16384, 16384}, {S, 0, 0}, {16384, 16384, 16384}},
    {47, {S, 0, 0}, {0, S, 0}, {0, S, 0}},
    {47, {0, 0, 0}, {S, S, S}, {S, S, S}},
    // frontal: chroma vectors mixed by LW(l_A) LW(l_B), lightness the smaller.
    {53, {S, 0, 0}, {S, 0, 0}, {S, 0, 0}},
    {53, {16384, 16384, 16384}, {0, 0, 0}, {0, 0, 0}},
    {53, {S, 0, 0}, {S, S, S}, {S, 0, 0}},
    {53, {S, 0, 0}, {0, S, 0}, {0, S, 0}},
    {53, {S, 0, 0}, {0, 16384, 0}, {1602, 15629, 754}},
    // sinister: lightness weirdRatio(Y_B, k_A).
    {59, {16384, 16384, 16384}, {16384, 16384, 16384}, {16320, 16320, 16320}},
    {59, {16384, 16384, 16384}, {0, 0, 0}, {0, 0, 0}},
    {59, {16384, 16384, 16384}, {S, S, S}, {24543, 24543, 24543}},
    // anterior / posterior: lightness (2 - p) p with p = k_A k_B, pushed
    // toward k near the ends.
    {60, {16384, 16384, 16384}, {16384, 16384, 16384}, {14336, 14336, 14336}},
    {60, {S, S, S}, {16384, 16384, 16384}, {S, S, S}},
    {60, {S, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    {61, {16384, 16384, 16384}, {16384, 16384, 16384}, {14336, 14336, 14336}},
    {61, {S, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    {61, {0, S, 0}, {S, S, S}, {S, S, S}},
};

// Runs one mode on 15-bit integer channels. Each channel is divided by S (16384 becomes exactly
// 0.5), and alphas not given default to 1. GlueAOverBYieldingC writes red, green, blue and alpha
// into Z, so Z must hold four floats.
void Glue(const int a[3], const int b[3], int mode, float Z[4], float alphaA = 1.0f, float alphaB = 1.0f) {
  const float A[4] = {a[0] / float(S), a[1] / float(S), a[2] / float(S), alphaA};
  const float B[4] = {b[0] / float(S), b[1] / float(S), b[2] / float(S), alphaB};
  GlueAOverBYieldingC(A, B, Z, mode);
}

// Back to 15-bit units, rounding to nearest with halves away from zero. 0.5 gives 16384 and 9830 /
// S gives 9830 again, so exact rows compare integer to integer.
int Fix(float v) { return static_cast<int>(std::lround(v * S)); }

// Lab rules applied by hand on the lookups, for the four CIELAB modes.
int HL(int l, int x) { return l >= 16384 ? S - (((S - l) * (S - x)) >> 14) : (l * x) >> 14; }
// Pin light on one Lab value, with l as the control. At or above half scale the result is at least
// 2l - S; below it, at most 2l. For l = 24576 and x = 0, 2l - S = 16384 comes back; for l = 8192
// and x = 32768, the min gives 16384.
int PIN(int l, int x) { return l >= 16384 ? std::max(x, 2 * l - S) : std::min(x, 2 * l); }

// Builds the result the four CIELAB modes should give. It applies their rules to the 15-bit
// lookups (last argument 0) and converts back with LAB_to_RGB into z. The rule checks below expect
// each mode to match this to the unit.
void ExpectedLab(int mode, const int a[3], const int b[3], int z[3]) {
  int A[3], B[3], L[3];
  RGB_to_LAB(a[0], a[1], a[2], &A[0], &A[1], &A[2], 0);
  RGB_to_LAB(b[0], b[1], b[2], &B[0], &B[1], &B[2], 0);
  // Mode 54 multiplies lightness (S x S >> 15 stays S) and 55 screens it; both mix the two chroma
  // channels with HL keyed on B's value. Every product is at most 2^30, so it fits in int.
  switch (mode) {
    case 54: L[0] = (A[0] * B[0]) >> 15; L[1] = HL(B[1], A[1]); L[2] = HL(B[2], A[2]); break;
    case 55: L[0] = S - (((S - B[0]) * (S - A[0])) >> 15); L[1] = HL(B[1], A[1]); L[2] = HL(B[2], A[2]); break;
    // Mode 56 pins with A's value as control applied to B's; the default (mode 57) does the
    // reverse. In both, the third Lab channel is A's unchanged.
    case 56: L[0] = PIN(A[0], B[0]); L[1] = PIN(A[1], B[1]); L[2] = A[2]; break;
    default: L[0] = PIN(B[0], A[0]); L[1] = PIN(B[1], A[1]); L[2] = A[2]; break;
  }
  LAB_to_RGB(L[0], L[1], L[2], &z[0], &z[1], &z[2], 0);
}

}  // namespace

// Each exact row must come back to the unit after the float trip through Glue and rounding. The
// failure message names the mode by caption and number and shows that channel's inputs.
TEST(GlueModes, ExactCases) {
  for (const GlueCase& c : kExactCases) {
    float Z[4];
    Glue(c.a, c.b, c.mode, Z);
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(Fix(Z[k]), c.z[k]) << GlueCaption(c.mode) << " (" << c.mode << ") channel " << k << ": a="
                                   << c.a[k] << " b=" << c.b[k];
  }
}

// These rows pass through float colour-model conversions, so each channel may differ from the row
// by up to 3 units of 1/32768.
TEST(GlueModes, ColourModelCases) {
  for (const GlueCase& c : kColourModelCases) {
    float Z[4];
    Glue(c.a, c.b, c.mode, Z);
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(Fix(Z[k]), c.z[k], 3) << GlueCaption(c.mode) << " (" << c.mode << ") channel " << k;
  }
}

TEST(GlueModes, LabModesFollowTheirChannelRules) {
  // Six colours, covering black, white, mid-grey and three chromatic points, give 36 ordered (A,
  // B) pairs for each of the modes 54 to 57.
  const int colours[][3] = {{0, 0, 0}, {S, S, S}, {S, 0, 0}, {0, S, 16384}, {9000, 20000, 30000}, {16384, 16384, 16384}};
  for (int mode = 54; mode <= 57; ++mode)
    for (auto& a : colours)
      for (auto& b : colours) {
        float Z[4];
        int want[3];
        // The mode's float result, rounded to 15-bit, must equal the hand-applied rules exactly,
        // so it must use the same lookups and integer steps.
        Glue(a, b, mode, Z);
        ExpectedLab(mode, a, b, want);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(Fix(Z[k]), want[k]) << GlueCaption(mode);
      }
  // Pin light of a colour on itself changes nothing in Lab: the result is
  // the colour's own trip through the two grids.
  for (auto& a : colours) {
    // The colour's own trip through the 15-bit grids. PIN(l, l) is l on both sides of half scale:
    // max(l, 2l - S) with l <= S, and min(l, 2l) with l >= 0. The third channel is A's, so pin
    // light of a colour on itself must equal this trip.
    int L, c1, c2, back[3];
    RGB_to_LAB(a[0], a[1], a[2], &L, &c1, &c2, 0);
    LAB_to_RGB(L, c1, c2, &back[0], &back[1], &back[2], 0);
    for (int mode : {56, 57}) {
      float Z[4];
      Glue(a, a, mode, Z);
      for (int k = 0; k < 3; ++k) EXPECT_EQ(Fix(Z[k]), back[k]);
    }
  }
  // Screen over white is lighter than the colour; multiply over white keeps
  // it within the grids' precision.
  const int red[3] = {S, 0, 0}, white[3] = {S, S, S};
  float Z[4];
  // Screen with white as B pushes lightness up. Red must keep its red channel above 0.9 and gain
  // more than 0.3 across green and blue together.
  Glue(red, white, 55, Z);
  EXPECT_GT(Z[1] + Z[2], 0.3f);
  EXPECT_GT(Z[0], 0.9f);
  // Black stays black through the grids in every CIELAB mode; white takes
  // a little of the warm tint the inverse grid's known point (15, 8, 8)
  // holds (255, 249, 237): red stays full, blue loses a few percent.
  const int black[3] = {0, 0, 0};
  // For each of the four modes, black over black must be exactly 0. White over white must come
  // back nearly white, with red, green and blue in falling order and blue above 0.95.
  for (int mode = 54; mode <= 57; ++mode) {
    Glue(black, black, mode, Z);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(Z[k], 0.0f) << GlueCaption(mode);
    Glue(white, white, mode, Z);
    EXPECT_GT(Z[0], 0.998f) << GlueCaption(mode);
    EXPECT_GE(Z[0], Z[1]) << GlueCaption(mode);
    EXPECT_GE(Z[1], Z[2]) << GlueCaption(mode);
    EXPECT_GT(Z[2], 0.95f) << GlueCaption(mode);
  }
  // The byte form follows the same rules on 0..255.
  int r = 200, g = 40, b = 90, L, c1, c2, back[3];
  // Byte form (last argument 1): the expected result is the colour's trip through the 8-bit
  // lookups. GlueLabPinLight of the colour on itself must match it channel for channel; r, g and b
  // are in/out and are overwritten.
  RGB_to_LAB(r, g, b, &L, &c1, &c2, 1);
  LAB_to_RGB(L, c1, c2, &back[0], &back[1], &back[2], 1);
  GlueLabPinLight(&r, &g, &b, 200, 40, 90, 1);
  EXPECT_EQ(r, back[0]); EXPECT_EQ(g, back[1]); EXPECT_EQ(b, back[2]);
}

// Collects every mode that some check exercises. Adding a mode number up to kGlueModeCount without
// a table row or a dedicated check makes this fail.
TEST(GlueModes, EveryModeHasCases) {
  std::set<int> covered;
  for (const GlueCase& c : kExactCases) covered.insert(c.mode);
  for (const GlueCase& c : kColourModelCases) covered.insert(c.mode);
  for (int m = 54; m <= 57; ++m) covered.insert(m);  // Lab rules above
  covered.insert(1);   // Normal below
  covered.insert(63);  // Starbright below
  for (int m = 1; m <= kGlueModeCount; ++m) EXPECT_TRUE(covered.count(m)) << "mode " << m;
}

// Mode 1 copies A bit for bit, out-of-range channels and alpha included, because memcmp compares
// all four floats.
TEST(GlueModes, NormalIsBitExactAndUnknownModesTruncate) {
  const float A[4] = {1.5f, -0.25f, 0.1234567f, 0.3f}, B[4] = {0.2f, 0.4f, 0.6f, 1.0f};
  float Z[4];
  GlueAOverBYieldingC(A, B, Z, 1);
  EXPECT_EQ(std::memcmp(A, Z, sizeof Z), 0);
  const float A2[4] = {0.50001f, 0.3f, 1.0f, 0.6f};
  // Mode numbers 0, 70, -5 and 1000 return A's channels cut to 15-bit by truncation. 0.50001 x
  // 32768 = 16384.33 gives 16384 (0.5), 0.3 x 32768 = 9830.4 gives 9830, and A's alpha 0.6 is
  // kept.
  for (int mode : {0, 70, -5, 1000}) {
    GlueAOverBYieldingC(A2, B, Z, mode);
    EXPECT_EQ(Z[0], 0.5f);
    EXPECT_EQ(Z[1], 9830.0f / S);
    EXPECT_EQ(Z[2], 1.0f);
    EXPECT_EQ(Z[3], 0.6f);
  }
}

// Every mode from 2 up, except 63, passes A's alpha through unchanged: 0.3 comes back exactly
// although B's alpha is 0.7.
TEST(GlueModes, AlphaIsAsAlphaExceptStarbright) {
  const int a[3] = {20000, 5000, 32768}, b[3] = {10000, 30000, 0};
  for (int mode = 2; mode <= kGlueModeCount; ++mode) {
    if (mode == 63) continue;
    float Z[4];
    Glue(a, b, mode, Z, 0.3f, 0.7f);
    EXPECT_EQ(Z[3], 0.3f) << "mode " << mode;
  }
}

// Starbright with B held fixed. Black A at alpha 0.8 gives all four outputs zero. A = (0.5, 0.25,
// 0) gives (1, 0.5, 0, 0.5) at alphas 0, 0.4 and 1 alike, so for these inputs the result does not
// follow A's alpha.
TEST(GlueModes, Starbright) {
  const float B[4] = {0.3f, 0.6f, 0.9f, 1.0f};
  float Z[4];
  const float black[4] = {0, 0, 0, 0.8f};
  GlueAOverBYieldingC(black, B, Z, 63);
  EXPECT_EQ(Z[0], 0.0f); EXPECT_EQ(Z[1], 0.0f); EXPECT_EQ(Z[2], 0.0f); EXPECT_EQ(Z[3], 0.0f);
  for (float alpha : {0.0f, 0.4f, 1.0f}) {
    const float A[4] = {0.5f, 0.25f, 0.0f, alpha};
    GlueAOverBYieldingC(A, B, Z, 63);
    EXPECT_EQ(Z[0], 1.0f); EXPECT_EQ(Z[1], 0.5f); EXPECT_EQ(Z[2], 0.0f); EXPECT_EQ(Z[3], 0.5f);
  }
}

// Modes 4 and 14, and modes 24 and 68, must give bit-identical output over 81 value pairs at the
// ends, around a quarter, around half and near full. The exact table also holds matching rows for
// each pair.
TEST(GlueModes, EquivalentModes) {
  const int v[] = {0, 1, 8191, 16383, 16384, 16385, 24576, 32767, 32768};
  for (int x : v)
    for (int y : v) {
      // A's blue repeats x while B's blue stays at half, so the third channel tests each value
      // against 0.5.
      const int a[3] = {x, y, x}, b[3] = {y, x, 16384};
      float Z1[4], Z2[4];
      Glue(a, b, 4, Z1);
      Glue(a, b, 14, Z2);
      EXPECT_EQ(std::memcmp(Z1, Z2, sizeof Z1), 0);
      Glue(a, b, 24, Z1);
      Glue(a, b, 68, Z2);
      EXPECT_EQ(std::memcmp(Z1, Z2, sizeof Z1), 0);
    }
}

// Every mode keeps every result channel in 0..1 for inputs in 0..1, at the
// corners and the half-way steps where the integer forms turn.
TEST(GlueModes, ResultsStayInRange) {
  // Values sit at the ends, one step in, at 127/128, at 32639/32640 and around half, giving 121
  // pairs per mode. With A's blue as 32768 - x, the three channels pair different values.
  const int v[] = {0, 1, 127, 128, 16383, 16384, 16385, 32639, 32640, 32767, 32768};
  for (int mode = 1; mode <= kGlueModeCount; ++mode)
    for (int x : v)
      for (int y : v) {
        const int a[3] = {x, y, 32768 - x}, b[3] = {y, x, x};
        float Z[4];
        Glue(a, b, mode, Z);
        for (int k = 0; k < 3; ++k) {
          // ASSERT stops at the first channel outside 0..1, so one broken mode reports once
          // instead of for every pair.
          ASSERT_TRUE(Z[k] >= 0.0f && Z[k] <= 1.0f) << GlueCaption(mode) << " a=" << a[k] << " b=" << b[k]
                                                    << " gives " << Z[k];
        }
      }
}

// Inputs outside 0..1 (floating-point layers, NaN) are limited before the
// integer modes see them; nothing overflows and the results stay in range.
TEST(GlueModes, OutOfRangeInputsAreLimited) {
  // A and B carry out-of-range values; Al and Bl hold the same values limited. 1.7, 1e30 and
  // infinity become 1; -0.2 and minus infinity become 0; NaN becomes 0. Every mode must give the
  // limited pair's result exactly.
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const float A[4] = {1.7f, -0.2f, nan, 1.0f}, B[4] = {1e30f, inf, -inf, 1.0f};
  const float Al[4] = {1.0f, 0.0f, 0.0f, 1.0f}, Bl[4] = {1.0f, 1.0f, 0.0f, 1.0f};
  for (int mode = 2; mode <= kGlueModeCount; ++mode) {
    if (mode == 63) continue;  // a float mode on A as given, like mode 1
    float Z[4], Zl[4];
    GlueAOverBYieldingC(A, B, Z, mode);
    GlueAOverBYieldingC(Al, Bl, Zl, mode);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(Z[k], Zl[k]) << GlueCaption(mode);
  }
}

TEST(GlueModes, StandAloneMixesAndRatio) {
  int r = 256, g = 128, b = 0;
  // Byte form, where full is 256. R mixes by A's green 128, giving (0 x 128 + 256 x 128) >> 8 =
  // 128. G, weighted by A's blue 0, stays 128. B, weighted by A's red 256, takes B's 256.
  GlueNorth(&r, &g, &b, 0, 256, 256);
  EXPECT_EQ(r, 128); EXPECT_EQ(g, 128); EXPECT_EQ(b, 256);
  r = 256, g = 128, b = 0;
  // West weights by B's channel before. R, weighted by B's blue 256, takes B's 0. G, weighted by
  // B's red 0, keeps 128. B, weighted by B's green 256, takes 256.
  GlueWest(&r, &g, &b, 0, 256, 256);
  EXPECT_EQ(r, 0); EXPECT_EQ(g, 128); EXPECT_EQ(b, 256);
  r = S, g = 16384, b = 0;
  // 15-bit south weights by A's channel before. R, weighted by A's blue 0, keeps S. G, weighted by
  // A's red S, takes S. B, weighted by A's green 16384, gives (S x 16384) >> 15 = 16384.
  xo_GlueSouth(&r, &g, &b, 0, S, S);
  EXPECT_EQ(r, S); EXPECT_EQ(g, S); EXPECT_EQ(b, 16384);

  EXPECT_FLOAT_EQ(weirdRatio(0.25f, 0.5f), 0.25f);
  EXPECT_FLOAT_EQ(weirdRatio(0.5f, 0.25f), 0.75f);
  EXPECT_FLOAT_EQ(weirdRatio(1.0f, 1.0f), 0.5f);
  // A zero second argument yields exactly 1, whether the first argument is 0 or -1.
  EXPECT_EQ(weirdRatio(0.0f, 0.0f), 1.0f);
  EXPECT_EQ(weirdRatio(-1.0f, 0.0f), 1.0f);
}

// Each channel mixes from a toward b, ((b w) + (a (S - w))) >> shift, by
// the weight the direction names: north A's next channel (R by a_G, G by
// a_B, B by a_R), south A's one before, east and west B's next and before.
TEST(GlueModes, StandAloneMixesFollowTheirWeights) {
  using Mix = void (*)(int*, int*, int*, int, int, int);
  // shift is the fixed-point width: 8 for the byte forms, 15 for the xo forms. fromB picks whose
  // channel weights the mix. next[k] is the weighting channel for output k: {1, 2, 0} means the
  // next channel, {2, 0, 1} the one before.
  const struct { const char* name; Mix mix; int shift; bool fromB; int next[3]; } forms[] = {
      {"north", GlueNorth, 8, false, {1, 2, 0}},    {"south", GlueSouth, 8, false, {2, 0, 1}},
      {"east", GlueEast, 8, true, {1, 2, 0}},       {"west", GlueWest, 8, true, {2, 0, 1}},
      {"xo north", xo_GlueNorth, 15, false, {1, 2, 0}}, {"xo south", xo_GlueSouth, 15, false, {2, 0, 1}},
      {"xo east", xo_GlueEast, 15, true, {1, 2, 0}},    {"xo west", xo_GlueWest, 15, true, {2, 0, 1}}};
  // A fixed seed keeps the 1600 draws, 200 per form, the same on every run.
  std::mt19937 random(48);
  for (const auto& f : forms) {
    const int full = 1 << f.shift;
    // Channels are drawn from 0 to full inclusive, so full weight 256 or 32768 does occur. b x w
    // is at most 2^30, which fits in int.
    std::uniform_int_distribution<int> channel(0, full);
    for (int n = 0; n < 200; ++n) {
      const int a[3] = {channel(random), channel(random), channel(random)};
      const int b[3] = {channel(random), channel(random), channel(random)};
      // The mix functions update their first three arguments in place, so z starts as A.
      int z[3] = {a[0], a[1], a[2]};
      f.mix(&z[0], &z[1], &z[2], b[0], b[1], b[2]);
      for (int k = 0; k < 3; ++k) {
        const int w = f.fromB ? b[f.next[k]] : a[f.next[k]];
        // The expectation is recomputed from the untouched a and b. Each output must therefore
        // depend on the inputs alone, not on a channel already written.
        ASSERT_EQ(z[k], (b[k] * w + a[k] * (full - w)) >> f.shift) << f.name << " channel " << k;
      }
    }
  }
}

// Known modes have fixed names, and the numbers 0, 70 and -1 give an empty string.
TEST(GlueModes, Captions) {
  EXPECT_STREQ(GlueCaption(1), "normal");
  EXPECT_STREQ(GlueCaption(15), "color");
  EXPECT_STREQ(GlueCaption(63), "starbright");
  EXPECT_STREQ(GlueCaption(69), "contrast negate");
  EXPECT_STREQ(GlueCaption(0), "");
  EXPECT_STREQ(GlueCaption(70), "");
  EXPECT_STREQ(GlueCaption(-1), "");
  // The set drops duplicates, so its size equals kGlueModeCount only if no two modes share a
  // caption.
  std::set<std::string> names;
  for (int m = 1; m <= kGlueModeCount; ++m) names.insert(GlueCaption(m));
  EXPECT_EQ(names.size(), size_t(kGlueModeCount));
}
