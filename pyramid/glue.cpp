/*
 * Blends colour A over colour B by a numbered mode. GlueAOverBYieldingC is the entry point. Except
 * for the normal mode, it limits each float channel of A and B to 0..1 and converts it to the
 * integer scale S, truncating. It then runs the mode's per-channel rule or a whole-colour helper
 * (Kyoto HSL, HSL, CIELAB or channel rotation), clamps the result to 0..S and scales it back to
 * floats, with alpha taken from A. The exported helpers take pointers to A's channels and
 * overwrite them in place with the blended colour.
 */
#include "pyramid/glue.h"

#include <cmath>

#include "pyramid/colour_models.h"

namespace {

// Full scale and its half: the rules below divide products by S with >> 15 and by H with >> 14, so
// they treat kGlueOne as 2^15.
constexpr int S = kGlueOne;
constexpr int H = kGlueHalf;

inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
// Only the final results are clamped, so intermediate values inside a rule may leave 0..S freely.
inline int ClampFix(int v) { return Clamp(v, 0, S); }
inline int Abs(int v) { return v < 0 ? -v : v; }
inline int Min(int a, int b) { return a < b ? a : b; }
inline int Max(int a, int b) { return a > b ? a : b; }

// A channel limited to 0..1 (NaN to 0): the domain every integer mode is
// defined on, and what keeps the float-to-integer conversion defined.
inline float Unit(float x) { return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f; }
// Truncates, so a unit of exactly 1 gives S and anything below it gives at most S - 1.
inline int ToFix(float unit) { return static_cast<int>(unit * kGlueOneF); }

// Float result of a mode back to the integer scale, truncating.
inline int FloatToFix(double v) {
  // Written as !(v > 0) so that NaN as well as negatives and zero give 0.
  if (!(v > 0.0)) return 0;
  if (v >= 1.0) return S;
  return static_cast<int>(v * 32768.0);
}

// Fixed-point scale of the CIELAB modes: 15-bit, or bytes for 8-bit input.
struct LabScale {
  // one is full scale, half the midpoint, mulShift divides a product of two channels by one, and
  // lightShift divides it by half, which doubles it as hard light needs.
  int one, half, mulShift, lightShift;
};
constexpr LabScale kLab15 = {S, H, 15, 14};
constexpr LabScale kLab8 = {255, 128, 8, 7};

// l is the light layer; below half the result is 2·l·x/one, for example 8-bit l = 64, x = 200
// gives 12800 >> 7 = 100; from half up it screens x instead.
inline int ScaledHardLight(const LabScale& k, int l, int x) {
  return l >= k.half ? k.one - (((k.one - l) * (k.one - x)) >> k.lightShift) : (l * x) >> k.lightShift;
}
// From half up the result is at least 2l - one, below half at most 2l; 8-bit l = 200, x = 100
// gives max(100, 145) = 145.
inline int ScaledPinLight(const LabScale& k, int l, int x) {
  return l >= k.half ? Max(x, 2 * l - k.one) : Min(x, 2 * l);
}

// Luma of the "bright" and "dim" modes and of B's lightness in the Kyoto modes.
inline int FixLuma(int r, int g, int b) { return (77 * r + 150 * g + 28 * b) >> 8; }

// Kyoto HSL of three integers.
inline void KyotoOf(int r, int g, int b, float recip, float hsl[3]) {
  // Integers are scaled to 0..1 by recip before the conversion.
  Kyoto_RGB_to_HSL(&hsl[0], &hsl[1], &hsl[2], r * recip, g * recip, b * recip);
}
// Kyoto HSL back to integers, truncating.
inline void KyotoTo(float h, float s, float k, float scale, int* r, int* g, int* b) {
  // Each component is multiplied back by scale and truncated, with no clamp here.
  float fr, fg, fb;
  Kyoto_HSL_to_RGB(&fr, &fg, &fb, h, s, k);
  *r = static_cast<int>(fr * scale);
  *g = static_cast<int>(fg * scale);
  *b = static_cast<int>(fb * scale);
}

// Each channel from a toward b by a weight w on the scale 1 << shift.
template <int Shift>
inline int MixToward(int a, int b, int w) {
  // w runs over 0..2^Shift: 0 keeps a and 2^Shift gives b; Shift 8 with a = 0, b = 255, w = 128
  // gives 32640 >> 8 = 127.
  return ((b * w) + (a * ((1 << Shift) - w))) >> Shift;
}
// The channel-rotating mixes: red, green and blue move by weights w0, w1, w2.
template <int Shift>
inline void RotateMix(int* r, int* g, int* b, int bR, int bG, int bB, int w0, int w1, int w2) {
  *r = MixToward<Shift>(*r, bR, w0);
  *g = MixToward<Shift>(*g, bG, w1);
  *b = MixToward<Shift>(*b, bB, w2);
}

// Both colours go to CIELAB at the chosen scale (bytes when is8bit is set), the rule fills Z from
// A and B, and Z comes back into A's pointers.
template <class Rule>
inline void GlueLab(int* r, int* g, int* b, int bR, int bG, int bB, unsigned char is8bit, Rule rule) {
  const LabScale& k = is8bit ? kLab8 : kLab15;
  int A[3], B[3], Z[3];
  RGB_to_LAB(*r, *g, *b, &A[0], &A[1], &A[2], is8bit);
  RGB_to_LAB(bR, bG, bB, &B[0], &B[1], &B[2], is8bit);
  rule(k, A, B, Z);
  LAB_to_RGB(Z[0], Z[1], Z[2], r, g, b, is8bit);
}

// Apply a per-channel rule f(a, b) to all three channels.
template <class F>
inline void PerChannel(int res[3], const int a[3], const int b[3], F f) {
  res[0] = f(a[0], b[0]);
  res[1] = f(a[1], b[1]);
  res[2] = f(a[2], b[2]);
}

// A's weight is its HSL saturation, or one minus it when lack is set, times LuminanceWeight of its
// lightness.
inline float SatWeightOfA(int r, int g, int b, float recip, bool lack) {
  float h, s, l;
  RGB_to_HSL(&h, &s, &l, r * recip, g * recip, b * recip);
  return (lack ? 1.0f - s : s) * LuminanceWeight(l);
}
// w is A's share and 1 - w is B's, truncated per channel; w = 1 keeps A unchanged.
inline void MixBySat(int* r, int* g, int* b, int bR, int bG, int bB, float w) {
  const float u = 1.0f - w;
  *r = static_cast<int>(*r * w + bR * u);
  *g = static_cast<int>(*g * w + bG * u);
  *b = static_cast<int>(*b * w + bB * u);
}

}  // namespace

float weirdRatio(float x, float y) {
  double v;
  if (x < y)
    v = (y <= 0.0f) ? 1.0 : 0.5 * double(x) / double(y);
  else
    v = (x <= 0.0f) ? 1.0 : 1.0 - 0.5 * double(y) / double(x);
  return static_cast<float>(v < 1.0 ? v : 1.0);
}

// Keeps A's Kyoto hue and saturation and takes B's luma as the third component; white B has luma
// 32640, just under full scale.
void ColorGlueIfy(int* r, int* g, int* b, int bR, int bG, int bB, float scale, float recip) {
  float a[3];
  KyotoOf(*r, *g, *b, recip, a);
  KyotoTo(a[0], a[1], FixLuma(bR, bG, bB) * recip, scale, r, g, b);
}

// B's hue and saturation with A's luma as the third component.
void LumGlueIfy(int* r, int* g, int* b, int bR, int bG, int bB, float scale, float recip) {
  float bh[3];
  KyotoOf(bR, bG, bB, recip, bh);
  KyotoTo(bh[0], bh[1], FixLuma(*r, *g, *b) * recip, scale, r, g, b);
}

// B's hue and third component with A's saturation.
void SatGlueIfy(int* r, int* g, int* b, int bR, int bG, int bB, float scale, float recip) {
  float a[3], bh[3];
  KyotoOf(*r, *g, *b, recip, a);
  KyotoOf(bR, bG, bB, recip, bh);
  KyotoTo(bh[0], a[1], bh[2], scale, r, g, b);
}

// A's hue with B's saturation and third component.
void HueGlueIfy(int* r, int* g, int* b, int bR, int bG, int bB, float scale, float recip) {
  float a[3], bh[3];
  KyotoOf(*r, *g, *b, recip, a);
  KyotoOf(bR, bG, bB, recip, bh);
  KyotoTo(a[0], bh[1], bh[2], scale, r, g, b);
}

// The third component becomes the ratio measure of B's luma against A's own third component,
// keeping A's hue and saturation.
void LumRatioGlueIfy(int* r, int* g, int* b, int bR, int bG, int bB, float scale, float recip) {
  float a[3];
  KyotoOf(*r, *g, *b, recip, a);
  float k = weirdRatio(FixLuma(bR, bG, bB) * recip, a[2]);
  if (!(k < 1.0f)) k = 1.0f;  // also when the ratio is undefined
  KyotoTo(a[0], a[1], k, scale, r, g, b);
}

// Both colours go to Kyoto HSL; p, the product of their third components, is brightened as (2 -
// p)·p = 1 - (1 - p)².
void PseudocolorGlueIfy(int* r, int* g, int* b, const int* bR, const int* bG, const int* bB,
                        float scale, int flag, float recip) {
  float a[3], bh[3];
  KyotoOf(*r, *g, *b, recip, a);
  KyotoOf(*bR, *bG, *bB, recip, bh);
  const float p = a[2] * bh[2];
  float m = (2.0f - p) * p;
  // With flag the reference k and the kept hue and saturation are A's, otherwise B's.
  const float k = flag ? a[2] : bh[2];
  // Near the ends m is pulled toward k, fully at the limit: k = 1 gives m + (1 - m) = 1, and k =
  // 0.9 moves m halfway to 0.9.
  if (k > 0.8f) m = m + (k - 0.8f) * 5.0f * (k - m);
  if (k < 0.2f) m = m + (0.2f - k) * 5.0f * (k - m);
  m = m < 0.0f ? 0.0f : (m > 1.0f ? 1.0f : m);
  const float* keep = flag ? a : bh;
  KyotoTo(keep[0], keep[1], m, scale, r, g, b);
}

// A keeps a share equal to its saturation times its luminance weight, so a grey A turns entirely
// into B.
void GlueMaxSat(int* r, int* g, int* b, int bR, int bG, int bB, float recip) {
  MixBySat(r, g, b, bR, bG, bB, SatWeightOfA(*r, *g, *b, recip, false));
}

// The inverse share: the more saturated A is, the more of B replaces it.
void GlueMinSat(int* r, int* g, int* b, int bR, int bG, int bB, float recip) {
  MixBySat(r, g, b, bR, bG, bB, SatWeightOfA(*r, *g, *b, recip, true));
}

// Treats hue and saturation as a polar vector and moves A's vector toward B's by the product of
// both luminance weights. The result takes the angle and length of the mixed vector and the
// smaller of the two lightnesses.
void GlueFrontal(int* r, int* g, int* b, int bR, int bG, int bB, float scale, float recip) {
  constexpr float kTwoPi = 6.28318530717958647692f;
  float hA, sA, lA, hB, sB, lB;
  RGB_to_HSL(&hA, &sA, &lA, *r * recip, *g * recip, *b * recip);
  RGB_to_HSL(&hB, &sB, &lB, bR * recip, bG * recip, bB * recip);
  const float xA = sA * std::cos(hA * kTwoPi), yA = sA * std::sin(hA * kTwoPi);
  const float xB = sB * std::cos(hB * kTwoPi), yB = sB * std::sin(hB * kTwoPi);
  const float w = LuminanceWeight(lA) * LuminanceWeight(lB);
  const float x = xA + w * (xB - xA), y = yA + w * (yB - yA);
  float angle;
  // On the horizontal axis the angle is set directly: positive x gives 0, anything else a half
  // turn, including the zero vector.
  if (y == 0.0f) {
    angle = x > 0.0f ? 0.0f : kTwoPi / 2.0f;
  } else {
    angle = std::atan2(y, x);
    // atan2 returns -π..π; adding a turn brings the angle into 0..2π so that dividing by 2π yields
    // a hue in 0..1.
    if (angle < 0.0f) angle += kTwoPi;
  }
  float fr, fg, fb;
  HSL_to_RGB(&fr, &fg, &fb, angle / kTwoPi, std::sqrt(x * x + y * y), lA < lB ? lA : lB);
  *r = static_cast<int>(fr * scale);
  *g = static_cast<int>(fg * scale);
  *b = static_cast<int>(fb * scale);
}

// Lightness is the product of both lightnesses, and the two colour axes use hard light with B as
// the light layer. The callers here pass is8bit = 0, the 15-bit scale.
void GlueLabMultiply(int* r, int* g, int* b, int bR, int bG, int bB, unsigned char is8bit) {
  GlueLab(r, g, b, bR, bG, bB, is8bit, [](const LabScale& k, const int* A, const int* B, int* Z) {
    Z[0] = (A[0] * B[0]) >> k.mulShift;
    Z[1] = ScaledHardLight(k, B[1], A[1]);
    Z[2] = ScaledHardLight(k, B[2], A[2]);
  });
}

// Lightness is screened; the colour axes are treated as in the multiply form.
void GlueLabScreen(int* r, int* g, int* b, int bR, int bG, int bB, unsigned char is8bit) {
  GlueLab(r, g, b, bR, bG, bB, is8bit, [](const LabScale& k, const int* A, const int* B, int* Z) {
    Z[0] = k.one - (((k.one - B[0]) * (k.one - A[0])) >> k.mulShift);
    Z[1] = ScaledHardLight(k, B[1], A[1]);
    Z[2] = ScaledHardLight(k, B[2], A[2]);
  });
}

// Pin light with A as the light layer on the first two Lab components; the third is A's unchanged.
void GlueLabPinLight(int* r, int* g, int* b, int bR, int bG, int bB, unsigned char is8bit) {
  GlueLab(r, g, b, bR, bG, bB, is8bit, [](const LabScale& k, const int* A, const int* B, int* Z) {
    Z[0] = ScaledPinLight(k, A[0], B[0]);
    Z[1] = ScaledPinLight(k, A[1], B[1]);
    Z[2] = A[2];
  });
}

// As above with B as the light layer.
void GlueLabSpinLight(int* r, int* g, int* b, int bR, int bG, int bB, unsigned char is8bit) {
  GlueLab(r, g, b, bR, bG, bB, is8bit, [](const LabScale& k, const int* A, const int* B, int* Z) {
    Z[0] = ScaledPinLight(k, B[0], A[0]);
    Z[1] = ScaledPinLight(k, B[1], A[1]);
    Z[2] = A[2];
  });
}

// Each channel moves toward B's channel by a weight on the 8-bit scale taken from another channel
// of A: red by A's green, green by A's blue, blue by A's red. The mix reads *g and *b after *r has
// been written, since RotateMix updates in order.
void GlueNorth(int* r, int* g, int* b, int bR, int bG, int bB) {
  RotateMix<8>(r, g, b, bR, bG, bB, *g, *b, *r);
}
void GlueSouth(int* r, int* g, int* b, int bR, int bG, int bB) {
  RotateMix<8>(r, g, b, bR, bG, bB, *b, *r, *g);
}
// East and West take the weights from B's channels instead, rotated the other way for West.
void GlueEast(int* r, int* g, int* b, int bR, int bG, int bB) {
  RotateMix<8>(r, g, b, bR, bG, bB, bG, bB, bR);
}
void GlueWest(int* r, int* g, int* b, int bR, int bG, int bB) {
  RotateMix<8>(r, g, b, bR, bG, bB, bB, bR, bG);
}
// The same four rotations on the 15-bit scale, the ones the dispatcher below uses.
void xo_GlueNorth(int* r, int* g, int* b, int bR, int bG, int bB) {
  RotateMix<15>(r, g, b, bR, bG, bB, *g, *b, *r);
}
void xo_GlueSouth(int* r, int* g, int* b, int bR, int bG, int bB) {
  RotateMix<15>(r, g, b, bR, bG, bB, *b, *r, *g);
}
void xo_GlueEast(int* r, int* g, int* b, int bR, int bG, int bB) {
  RotateMix<15>(r, g, b, bR, bG, bB, bG, bB, bR);
}
void xo_GlueWest(int* r, int* g, int* b, int bR, int bG, int bB) {
  RotateMix<15>(r, g, b, bR, bG, bB, bB, bR, bG);
}

void GlueAOverBYieldingC(const float A[4], const float B[4], float Z[4], int mode) {
  // The normal mode copies A as it is, values outside 0..1 included, with no conversion.
  if (mode == kGlueNormal) {
    Z[0] = A[0];
    Z[1] = A[1];
    Z[2] = A[2];
    Z[3] = A[3];
    return;
  }
  const float fa[3] = {Unit(A[0]), Unit(A[1]), Unit(A[2])};
  const float fb[3] = {Unit(B[0]), Unit(B[1]), Unit(B[2])};
  const int a[3] = {ToFix(fa[0]), ToFix(fa[1]), ToFix(fa[2])};
  const int b[3] = {ToFix(fb[0]), ToFix(fb[1]), ToFix(fb[2])};
  // z starts as A, so a mode whose case leaves z alone yields A as converted.
  int z[3] = {a[0], a[1], a[2]};

  switch (mode) {
    case kGlueProceduralPlus:
      PerChannel(z, a, b, [](int a, int b) {
        // w lies between H/2 and H, so the result mixes b and a with weights w/H and 1 - w/H: b =
        // 0 gives 0, and b = H gives (H + a)/2.
        const int w = (b < H) ? H - b / 2 : b >> 1;
        return ((w * b) + ((H - w) * a)) >> 14;
      });
      break;
    case kGlueProceduralMinus:
      // a·(1 + b/S), up to 2S, clamped afterwards.
      PerChannel(z, a, b, [](int a, int b) { return a + ((b * a) >> 15); });
      break;
    case kGlueDifference:
    case kGlueExclusion:
      // a + b - 2ab/S: equal full channels give 0, and one channel at 0 gives the other unchanged.
      PerChannel(z, a, b, [](int a, int b) { return (((S - b) * a) + ((S - a) * b)) >> 15; });
      break;
    case kGlueLighten: PerChannel(z, a, b, [](int a, int b) { return Max(a, b); }); break;
    case kGlueDarken: PerChannel(z, a, b, [](int a, int b) { return Min(a, b); }); break;
    case kGlueAdd: PerChannel(z, a, b, [](int a, int b) { return a + b; }); break;
    // Negative differences end at 0 through the final clamp.
    case kGlueSubtract: PerChannel(z, a, b, [](int a, int b) { return a - b; }); break;
    case kGlueMultiply: PerChannel(z, a, b, [](int a, int b) { return (b * a) >> 15; }); break;
    case kGlueScreen: PerChannel(z, a, b, [](int a, int b) { return a + (((S - a) * b) >> 15); }); break;
    case kGlueHardLight: PerChannel(z, a, b, [](int a, int b) { return GlueHardLight(a, b); }); break;
    case kGlueOverlay: PerChannel(z, a, b, [](int a, int b) { return GlueHardLight(b, a); }); break;
    case kGlueSuperlay:
      PerChannel(z, a, b, [](int a, int b) {
        const int m = (b * a) >> 15;
        const int u = ((S - m) * (S - m)) >> 15;
        const int s = a + (((S - a) * b) >> 15);
        const int q = ((S - s) * (S - s)) >> 15;
        return u <= H ? S - ((q * u) >> 14) : ((S - q) * (S - u)) >> 14;
      });
      break;
    case kGlueColor: ColorGlueIfy(&z[0], &z[1], &z[2], b[0], b[1], b[2], kGlueOneF, kGlueRecip); break;
    case kGlueLuminance: LumGlueIfy(&z[0], &z[1], &z[2], b[0], b[1], b[2], kGlueOneF, kGlueRecip); break;
    // b + 2a - S: a at half gives b, and the clamp bounds the rest.
    case kGlueLinearLight: PerChannel(z, a, b, [](int a, int b) { return b + 2 * a - S; }); break;
    case kGluePinLight: PerChannel(z, a, b, [](int a, int b) { return GluePinLight(a, b); }); break;
    case kGlueSpinLight: PerChannel(z, a, b, [](int a, int b) { return GluePinLight(b, a); }); break;
    case kGlueVividA:  // computed on bytes
      PerChannel(z, a, b, [](int a, int b) {
        // Channels become bytes by (v + 1) >> 7; S gives 256, which the & 511 keeps and Min caps
        // at 255.
        const int a8 = Min(((a + 1) >> 7) & 511, 255), b8 = Min(((b + 1) >> 7) & 511, 255);
        int r8;
        // Below 128 the byte rule burns, dividing by 2·a8 + 1; from 128 up it dodges, dividing by
        // 511 - 2·a8, which is at least 1.
        if (a8 < 128)
          r8 = Max(255 - (256 * (255 - b8)) / (2 * a8 + 1), 0);
        else
          r8 = Min((256 * b8) / (511 - 2 * a8), 255);
        // Back to 15 bits by repeating the top bits: 128 gives 16384 | 64 = 16448, and 255 maps to
        // S exactly.
        return r8 < 255 ? ((r8 << 7) | (r8 >> 1)) : S;
      });
      break;
    case kGlueVividB: PerChannel(z, a, b, [](int a, int b) { return 2 * a - b; }); break;
    case kGlueSaturation: SatGlueIfy(&z[0], &z[1], &z[2], b[0], b[1], b[2], kGlueOneF, kGlueRecip); break;
    case kGlueHue: HueGlueIfy(&z[0], &z[1], &z[2], b[0], b[1], b[2], kGlueOneF, kGlueRecip); break;
    case kGlueSimilarity:
    case kGlueNegation:
      PerChannel(z, a, b, [](int a, int b) {
        const int s = a + b;
        // The sum folds back at full scale: 0.75S and 0.5S give 1.25S, which becomes 0.75S.
        return s <= S ? s : 2 * S - s;
      });
      break;
    case kGlueCross:
      PerChannel(z, a, b, [](int a, int b) {
        // Squared distances from the middle, shifted by 13 so that a distance of H gives H² >> 13
        // = S.
        const int d = (((a - H) * (a - H)) >> 13) - (((b - H) * (b - H)) >> 13);
        return Abs(d) > S ? 0 : S - Abs(d);
      });
      break;
    case kGlueHardDiff: PerChannel(z, a, b, [](int a, int b) { return Abs(a - b); }); break;
    case kGlueSoftLight:  // the upper half follows an 8-bit curve
      PerChannel(z, a, b, [](int a, int b) {
        // Lower half: (b·a + (H - a)·b²/S)/H, a mix of b·2a/S and b².
        if (a < H) return ((b * a) + ((H - a) * ((b * b) >> 15))) >> 14;
        // Upper half on bytes: t is the inverted byte of b and k the byte of a, from 128 up; the
        // low 7 bits of x are dropped before subtracting.
        const int t = 255 - b / 128, k = a >> 7;
        const int x = ((258 - k) * t) + ((k - 130) * ((t * t) >> 8));
        return 32640 - (x & ~127);
      });
      break;
    case kGlueBright:
      // Whole-colour choice by luma: B replaces A only when strictly brighter, so ties keep A.
      if (FixLuma(b[0], b[1], b[2]) > FixLuma(a[0], a[1], a[2])) z[0] = b[0], z[1] = b[1], z[2] = b[2];
      break;
    case kGlueDim:
      if (FixLuma(a[0], a[1], a[2]) > FixLuma(b[0], b[1], b[2])) z[0] = b[0], z[1] = b[1], z[2] = b[2];
      break;
    case kGlueDodge:
      // a at full scale returns S rather than divide by zero; otherwise b·S/(S - a).
      PerChannel(z, a, b, [](int a, int b) { return a == S ? a : (b << 15) / (S - a); });
      break;
    case kGlueBurn:
      PerChannel(z, a, b, [](int a, int b) {
        // (S - b)·S/(a + 1) written with shifts; the + 1 keeps a = 0 defined, and t above S gives
        // 0.
        const int t = ((1 << 30) - (b << 15)) / (a + 1);
        return t > S ? 0 : (t < 0 ? S : S - t);
      });
      break;
    case kGlueAce: PerChannel(z, a, b, [](int a, int b) { return ((a * a) + ((S - a) * b)) >> 15; }); break;
    case kGlueKing: PerChannel(z, a, b, [](int a, int b) { return ((a - b + S) * b) >> 15; }); break;
    case kGlueQueen: PerChannel(z, a, b, [](int a, int b) { return ((b - a + S) * a) >> 15; }); break;
    case kGlueJack: PerChannel(z, a, b, [](int a, int b) { return (((S - b) * a) + (b * b)) >> 15; }); break;
    case kGlueAnd: PerChannel(z, a, b, [](int a, int b) { return a & b; }); break;
    case kGlueOr: PerChannel(z, a, b, [](int a, int b) { return a | b; }); break;
    case kGlueXor: PerChannel(z, a, b, [](int a, int b) { return a ^ b; }); break;
    case kGlueMultibright:
      PerChannel(z, a, b, [](int a, int b) {
        // p = ab/2^30, the product on 0..1, then brightened as (2 - p)·p.
        const float p = static_cast<float>(a * b) * (1.0f / 1073741824.0f);
        return static_cast<int>((2.0f - p) * kGlueOneF * p);
      });
      break;
    case kGlueHot:
      PerChannel(z, a, b, [](int a, int b) {
        return GluePinLight(GluePinLight(b, a), GluePinLight(b, S - a));
      });
      break;
    case kGlueCold:
      PerChannel(z, a, b, [](int a, int b) {
        return GluePinLight(GluePinLight(a, b), GluePinLight(a, S - b));
      });
      break;
    case kGlueWet:
      PerChannel(z, a, b, [](int a, int b) {
        return GluePinLight(GlueHardLight(b, a), S - GlueHardLight(a, S - b));
      });
      break;
    case kGlueDry:
      PerChannel(z, a, b, [](int a, int b) {
        return GluePinLight(GlueHardLight(b, S - a), S - GlueHardLight(S - a, S - b));
      });
      break;
    case kGlueUp:
      PerChannel(z, a, b, [](int a, int b) { return GluePinLight(GlueHardLight(a, b), GlueHardLight(b, a)); });
      break;
    case kGlueDown:
      PerChannel(z, a, b, [](int a, int b) { return GluePinLight(GlueHardLight(b, a), GlueHardLight(a, b)); });
      break;
    case kGlueWax: GlueMaxSat(&z[0], &z[1], &z[2], b[0], b[1], b[2], kGlueRecip); break;
    case kGlueWane: GlueMinSat(&z[0], &z[1], &z[2], b[0], b[1], b[2], kGlueRecip); break;
    case kGlueNorth: xo_GlueNorth(&z[0], &z[1], &z[2], b[0], b[1], b[2]); break;
    case kGlueSouth: xo_GlueSouth(&z[0], &z[1], &z[2], b[0], b[1], b[2]); break;
    case kGlueEast: xo_GlueEast(&z[0], &z[1], &z[2], b[0], b[1], b[2]); break;
    case kGlueWest: xo_GlueWest(&z[0], &z[1], &z[2], b[0], b[1], b[2]); break;
    // 0 when a + b stays within full scale, S otherwise.
    case kGlueHardMix: PerChannel(z, a, b, [](int a, int b) { return a + b <= S ? 0 : S; }); break;
    case kGlueFrontal: GlueFrontal(&z[0], &z[1], &z[2], b[0], b[1], b[2], kGlueOneF, kGlueRecip); break;
    // The four CIELAB modes run on the 15-bit Lab scale (is8bit = 0).
    case kGlueParietal: GlueLabMultiply(&z[0], &z[1], &z[2], b[0], b[1], b[2], 0); break;
    case kGlueTemporal: GlueLabScreen(&z[0], &z[1], &z[2], b[0], b[1], b[2], 0); break;
    case kGlueOccipital: GlueLabPinLight(&z[0], &z[1], &z[2], b[0], b[1], b[2], 0); break;
    case kGlueLimbic: GlueLabSpinLight(&z[0], &z[1], &z[2], b[0], b[1], b[2], 0); break;
    case kGlueDextrous:
      PerChannel(z, a, b, [](int a, int b) {
        // Per channel, the ratio measure of b against a, scaled back to 0..S and truncated.
        return static_cast<int>(kGlueOneF * weirdRatio(b * kGlueRecip, a * kGlueRecip));
      });
      break;
    case kGlueSinister: LumRatioGlueIfy(&z[0], &z[1], &z[2], b[0], b[1], b[2], kGlueOneF, kGlueRecip); break;
    case kGlueAnterior: PseudocolorGlueIfy(&z[0], &z[1], &z[2], &b[0], &b[1], &b[2], kGlueOneF, 1, kGlueRecip); break;
    case kGluePosterior: PseudocolorGlueIfy(&z[0], &z[1], &z[2], &b[0], &b[1], &b[2], kGlueOneF, 0, kGlueRecip); break;
    case kGlueScreendim:
      PerChannel(z, a, b, [](int a, int b) {
        // The screen of a and b, squared.
        const float p = 1.0f - static_cast<float>((S - a) * (S - b)) * (1.0f / 1073741824.0f);
        return static_cast<int>(p * p * kGlueOneF);
      });
      break;
    // z stays as A here; the result is rebuilt from the raw A after the clamp.
    case kGlueStarbright: break;  // starbright: replaced below
    case kGlueGlow:
    case kGlueReflect:
    case kGlueShimmer:
    case kGlueLustre:
      for (int c = 0; c < 3; ++c) {
        // Reflect and lustre are glow and shimmer with A and B exchanged.
        const bool swap = (mode == kGlueReflect || mode == kGlueLustre);
        // light is the top layer and base the other, read from the 0..1 floats before truncation.
        const float light = swap ? fb[c] : fa[c], base = swap ? fa[c] : fb[c];
        const float d = 1.0f - base;
        float v;
        // A base at 1 (or NaN) gives 1 rather than divide by zero.
        if (!(d > 0.0f)) {
          v = 1.0f;
        } else if (mode <= kGlueReflect) {
          // light²/(1 - base), for example light 0.5 over base 0.5 gives 0.5.
          v = light * light / d;
        } else {
          v = 0.5f * light * light / d;
          // Half of that, eased above 0.5 so it nears 1 without reaching it: v = 1 becomes 0.75.
          if (v > 0.5f) v = 1.0f - 0.25f / v;
        }
        // FloatToFix caps v at S, so large quotients end at full scale.
        z[c] = FloatToFix(v);
      }
      break;
    case kGlueContrastNegate:
      PerChannel(z, a, b, [](int a, int b) {
        // a2 is a's distance to the nearer end; b above half keeps it, otherwise it is taken from
        // S.
        const int a2 = a > H ? S - a : a;
        return b > H ? a2 : S - a2;
      });
      break;
    default: break;  // not a mode: A's channels as converted
  }

  // Several modes reach past full scale (or, or, soft light near b = 1) or
  // below zero; a wrapped value would become colour garbage downstream.
  for (int c = 0; c < 3; ++c) Z[c] = static_cast<float>(ClampFix(z[c])) * kGlueRecip;
  // Alpha is A's in every mode except starbright.
  Z[3] = A[3];

  // Divides A by its largest channel capped at 1, and makes that maximum the alpha. A = (0.5,
  // 0.25, 0) gives (1, 0.5, 0) with alpha 0.5. A non-positive maximum gives all zeros. The raw A
  // is used, so with a maximum above 1 the channels are divided by 1 and keep values above 1.
  if (mode == kGlueStarbright) {
    float m = A[0] > A[1] ? A[0] : A[1];
    if (A[2] > m) m = A[2];
    if (m > 1.0f) m = 1.0f;
    if (!(m > 0.0f)) {
      Z[0] = Z[1] = Z[2] = Z[3] = 0.0f;
    } else {
      Z[0] = A[0] / m;
      Z[1] = A[1] / m;
      Z[2] = A[2] / m;
      Z[3] = m;
    }
  }
}
