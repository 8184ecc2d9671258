// Colour models: round trips on a dense RGB grid, CIELAB and Oklab against an
// independent double-precision implementation written here from the published
// definitions, and the defining properties of the generated tables.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "pyramid/colour_models.h"
#include "tests/generated_source.h"

namespace {

// Dense grid of RGB triples: 33 steps per channel, corners and mid-points
// included.
constexpr int kSteps = 33;
template <class F>
void ForGrid(F f) {
  for (int i = 0; i < kSteps; ++i)
    for (int j = 0; j < kSteps; ++j)
      for (int k = 0; k < kSteps; ++k)
        f(i / float(kSteps - 1), j / float(kSteps - 1), k / float(kSteps - 1));
}

float MaxDiff3(const float* a, const float* b) {
  float m = 0;
  for (int c = 0; c < 3; ++c) m = std::fmax(m, std::fabs(a[c] - b[c]));
  return m;
}

// ---- Independent CIELAB, in double precision, of the conversion the grids
// were fitted to: the parameters recorded in the generated file's header
// (transfer gamma, primaries, RGB white with its luminance, the D65 Lab
// white and the byte mappings). The matrices are derived here from those
// chromaticities, not copied from the generator.
constexpr double kGamma = 1.796294889;
constexpr double kPrimaries[3][2] = {{0.642581, 0.339984}, {0.307105, 0.589003}, {0.126141, 0.093887}};
constexpr double kRGBWhite[3] = {0.312243, 0.329499, 1.001184};
constexpr double kLabWhite[2] = {0.3127, 0.3290};
constexpr double kSL = 2.55, kOL = 0.0, kSA = 0.983768484, kOA = 128.513345130, kSB = 0.999135365,
                 kOB = 128.007520393;
struct RefLab {
  double toXYZ[3][3];
  double white[3];

  static double Det(const double m[3][3]) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  }
  // Cramer's rule for m x = v.
  static void Solve(const double m[3][3], const double v[3], double x[3]) {
    double d = Det(m);
    for (int c = 0; c < 3; ++c) {
      double t[3][3];
      for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) t[r][k] = (k == c) ? v[r] : m[r][k];
      x[c] = Det(t) / d;
    }
  }

  RefLab() {
    white[0] = kLabWhite[0] / kLabWhite[1];
    white[1] = 1.0;
    white[2] = (1 - kLabWhite[0] - kLabWhite[1]) / kLabWhite[1];
    const double rgbWhite[3] = {kRGBWhite[0] / kRGBWhite[1] * kRGBWhite[2], kRGBWhite[2],
                                (1 - kRGBWhite[0] - kRGBWhite[1]) / kRGBWhite[1] * kRGBWhite[2]};
    double P[3][3];
    for (int c = 0; c < 3; ++c) {
      P[0][c] = kPrimaries[c][0] / kPrimaries[c][1];
      P[1][c] = 1.0;
      P[2][c] = (1 - kPrimaries[c][0] - kPrimaries[c][1]) / kPrimaries[c][1];
    }
    double scale[3];
    Solve(P, rgbWhite, scale);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) toXYZ[r][c] = P[r][c] * scale[c];
  }

  static double Decode(double v) { return std::pow(v, kGamma); }
  static double Encode(double v) { return std::pow(v, 1 / kGamma); }
  static double F(double t) {
    const double e = 216.0 / 24389.0, k = 24389.0 / 27.0;
    return t > e ? std::cbrt(t) : (k * t + 16) / 116;
  }
  static double FInv(double f) {
    const double k = 24389.0 / 27.0;
    return f * f * f > 216.0 / 24389.0 ? f * f * f : (116 * f - 16) / k;
  }

  // sRGB 0..1 -> (L*, a*, b*).
  void ToLab(const double rgb[3], double lab[3]) const {
    double lin[3], xyz[3];
    for (int c = 0; c < 3; ++c) lin[c] = Decode(rgb[c]);
    for (int r = 0; r < 3; ++r) xyz[r] = toXYZ[r][0] * lin[0] + toXYZ[r][1] * lin[1] + toXYZ[r][2] * lin[2];
    double fx = F(xyz[0] / white[0]), fy = F(xyz[1] / white[1]), fz = F(xyz[2] / white[2]);
    lab[0] = 116 * fy - 16;
    lab[1] = 500 * (fx - fy);
    lab[2] = 200 * (fy - fz);
  }
  // (L*, a*, b*) -> linear sRGB, unclipped.
  void ToLinear(const double lab[3], double lin[3]) const {
    double fy = (lab[0] + 16) / 116;
    double xyz[3] = {white[0] * FInv(fy + lab[1] / 500), white[1] * FInv(fy), white[2] * FInv(fy - lab[2] / 200)};
    Solve(toXYZ, xyz, lin);
  }
  static bool InGamut(const double lin[3]) {
    for (int c = 0; c < 3; ++c)
      if (lin[c] < -1e-6 || lin[c] > 1 + 1e-6) return false;
    return true;
  }
  // (L*, a*, b*) -> sRGB 0..1, each linear channel clipped to 0..1.
  void ToRGB(const double lab[3], double rgb[3]) const {
    double lin[3];
    ToLinear(lab, lin);
    for (int c = 0; c < 3; ++c) rgb[c] = Encode(std::fmin(1.0, std::fmax(0.0, lin[c])));
  }
  // The same, but a colour outside sRGB first loses chroma at its L* and hue
  // until it fits (searched in small steps down from full chroma).
  void ToRGBReducingChroma(const double lab[3], double rgb[3]) const {
    double lin[3];
    for (int k = 4096; k >= 0; --k) {
      const double t[3] = {lab[0], lab[1] * k / 4096, lab[2] * k / 4096};
      ToLinear(t, lin);
      if (InGamut(lin)) break;
    }
    for (int c = 0; c < 3; ++c) rgb[c] = Encode(std::fmin(1.0, std::fmax(0.0, lin[c])));
  }
};

// ---- Independent Oklab: Ottosson's published matrices (the revised M1 of
// 2021), double precision.
void RefOklab(const double rgb[3], double lab[3]) {
  double l = 0.4122214708 * rgb[0] + 0.5363325363 * rgb[1] + 0.0514459929 * rgb[2];
  double m = 0.2119034982 * rgb[0] + 0.6806995451 * rgb[1] + 0.1073969566 * rgb[2];
  double s = 0.0883024619 * rgb[0] + 0.2817188376 * rgb[1] + 0.6299787005 * rgb[2];
  l = std::cbrt(l);
  m = std::cbrt(m);
  s = std::cbrt(s);
  lab[0] = 0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s;
  lab[1] = 1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s;
  lab[2] = 0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s;
}

const unsigned char* GridEntry(const unsigned char* grid, int i0, int i1, int i2) {
  return grid + 3 * (i0 + 16 * i1 + 256 * i2);
}

// The 15-bit lookup returns byte values scaled by 2184 / 17.
constexpr double kLab15PerByte = 2184.0 / 17.0;

}  // namespace

TEST(ColourHsl, EdgeCases) {
  float h, s, l;
  RGB_to_HSL(&h, &s, &l, 0, 0, 0);
  EXPECT_EQ(h, 0.0f); EXPECT_EQ(s, 0.0f); EXPECT_EQ(l, 0.0f);
  RGB_to_HSL(&h, &s, &l, 0.3f, 0.3f, 0.3f);
  EXPECT_EQ(h, 0.0f); EXPECT_EQ(s, 0.0f); EXPECT_FLOAT_EQ(l, 0.3f);
  RGB_to_HSL(&h, &s, &l, 1, 0, 0);
  EXPECT_FLOAT_EQ(h, 1.0f); EXPECT_FLOAT_EQ(s, 1.0f); EXPECT_FLOAT_EQ(l, 0.5f);
  RGB_to_HSL(&h, &s, &l, 0, 1, 0);
  EXPECT_FLOAT_EQ(h, 1.0f / 3);
  RGB_to_HSL(&h, &s, &l, 0, 0, 1);
  EXPECT_FLOAT_EQ(h, 2.0f / 3);
  float sat;
  RGB_to_S(&sat, 0.75f, 0.25f, 0.25f);
  EXPECT_FLOAT_EQ(sat, 0.5f);
}

// Hue 1 is hue 0: pure red comes back as red. Taking the fraction of 6h after
// wrapping the sextant would put the green channel at 6.
TEST(ColourHsl, HueOneIsHueZero) {
  for (float s : {0.2f, 1.0f})
    for (float l : {0.25f, 0.5f, 0.8f}) {
      float p[3], q[3];
      HSL_to_RGB(&p[0], &p[1], &p[2], 1.0f, s, l);
      HSL_to_RGB(&q[0], &q[1], &q[2], 0.0f, s, l);
      EXPECT_EQ(MaxDiff3(p, q), 0.0f) << s << " " << l;
      HSVEvil_to_RGB(&p[0], &p[1], &p[2], 1.0f, s, l);
      HSVEvil_to_RGB(&q[0], &q[1], &q[2], 0.0f, s, l);
      EXPECT_EQ(MaxDiff3(p, q), 0.0f);
    }
  float rgb[3];
  HSL_to_RGB(&rgb[0], &rgb[1], &rgb[2], 1.0f, 1.0f, 0.5f);
  EXPECT_EQ(rgb[0], 1.0f); EXPECT_EQ(rgb[1], 0.0f); EXPECT_EQ(rgb[2], 0.0f);
}

TEST(ColourHsl, SextantsMatchTheStandardConversion) {
  // (hue, expected RGB at s = 1, l = 0.5): primaries, secondaries, and the
  // mid-points of the sextants.
  const struct { float h, r, g, b; } cases[] = {
      {0.0f, 1, 0, 0},         {1.0f / 12, 1, 0.5f, 0}, {1.0f / 6, 1, 1, 0},  {0.25f, 0.5f, 1, 0},
      {1.0f / 3, 0, 1, 0},     {5.0f / 12, 0, 1, 0.5f}, {0.5f, 0, 1, 1},      {7.0f / 12, 0, 0.5f, 1},
      {2.0f / 3, 0, 0, 1},     {0.75f, 0.5f, 0, 1},     {5.0f / 6, 1, 0, 1},  {11.0f / 12, 1, 0, 0.5f},
  };
  for (auto& c : cases) {
    float rgb[3], want[3] = {c.r, c.g, c.b};
    HSL_to_RGB(&rgb[0], &rgb[1], &rgb[2], c.h, 1.0f, 0.5f);
    EXPECT_LT(MaxDiff3(rgb, want), 1e-6f) << "hsl h=" << c.h;
    HSVEvil_to_RGB(&rgb[0], &rgb[1], &rgb[2], c.h, 1.0f, 1.0f);
    EXPECT_LT(MaxDiff3(rgb, want), 1e-6f) << "hsv h=" << c.h;
  }
}

// Round trips RGB -> model -> RGB over the dense grid. Tolerances are a few
// float rounding steps; the luma-following forms divide by (1 - vivid point),
// which stays at most 0.8, so they keep the same bound.
TEST(ColourRoundTrip, HslHsvKyotoOsakaOnDenseGrid) {
  float worst[4] = {0, 0, 0, 0};
  ForGrid([&](float r, float g, float b) {
    const float in[3] = {r, g, b};
    float m[3], out[3];
    RGB_to_HSL_vec(in, m);
    HSL_to_RGB_vec(m, out);
    worst[0] = std::fmax(worst[0], MaxDiff3(in, out));
    RGB_to_HSV_vec(in, m);
    HSVEvil_to_RGB(&out[0], &out[1], &out[2], m[0], m[1], m[2]);
    worst[1] = std::fmax(worst[1], MaxDiff3(in, out));
    Kyoto_RGB_to_HSL_vec(in, m);
    Kyoto_HSL_to_RGB_vec(m, out);
    worst[2] = std::fmax(worst[2], MaxDiff3(in, out));
    Osaka_RGB_to_HSL_vec(in, m);
    Osaka_HSL_to_RGB_vec(m, out);
    worst[3] = std::fmax(worst[3], MaxDiff3(in, out));
  });
  EXPECT_LT(worst[0], 2e-6f) << "HSL";
  EXPECT_LT(worst[1], 2e-6f) << "HSV";
  EXPECT_LT(worst[2], 1e-5f) << "Kyoto";
  EXPECT_LT(worst[3], 1e-5f) << "Osaka";
}

TEST(ColourKyoto, LightnessFollowsLuma) {
  // A fully saturated colour at standard lightness 0.5 has the vivid point as
  // its Kyoto lightness, and that is its luma.
  const float hues[] = {0.0f, 1.0f / 6, 1.0f / 3, 0.5f, 2.0f / 3, 5.0f / 6, 0.1f};
  for (float hue : hues) {
    float r, g, b, h, s, k;
    HSL_to_RGB(&r, &g, &b, hue, 1.0f, 0.5f);
    Kyoto_RGB_to_HSL(&h, &s, &k, r, g, b);
    EXPECT_NEAR(k, vividpoint_of_hs(hue, 1.0f), 1e-6f);
    EXPECT_NEAR(k, 0.28f * r + 0.52f * g + 0.2f * b, 1e-6f);
    Kyoto_HSL_to_RGB(&r, &g, &b, hue, 0.7f, 1.0f);
    EXPECT_EQ(r, 1.0f); EXPECT_EQ(g, 1.0f); EXPECT_EQ(b, 1.0f);
    Kyoto_HSL_to_RGB(&r, &g, &b, hue, 0.7f, 0.0f);
    EXPECT_EQ(r, 0.0f); EXPECT_EQ(g, 0.0f); EXPECT_EQ(b, 0.0f);
  }
  EXPECT_FLOAT_EQ(vividpoint_of_hs(2.0f / 3, 1.0f), 0.2f);  // pure blue
  EXPECT_FLOAT_EQ(vividpoint_of_hs(0.3f, 0.0f), 0.5f);      // grey
  // The lightness maps are inverse to each other and piecewise linear through
  // (0, 0), (0.5, v), (1, 1).
  for (float v : {0.2f, 0.5f, 0.8f}) {
    EXPECT_FLOAT_EQ(normalL_to_kyotoL(v, 0.5f), v);
    EXPECT_FLOAT_EQ(normalL_to_kyotoL(v, 1.0f), 1.0f);
    for (float l = 0.0f; l <= 1.0f; l += 0.0625f)
      EXPECT_NEAR(kyotoL_to_normalL(v, normalL_to_kyotoL(v, l)), l, 1e-6f);
  }
}

TEST(ColourOsaka, HueKnotsAndInverse) {
  EXPECT_NEAR(neo_kyoto_hue_bias(1.0f / 6, 0), 0.23f, 1e-6f);
  EXPECT_NEAR(neo_kyoto_hue_bias(0.5f, 0), 0.5336f, 1e-6f);
  EXPECT_NEAR(neo_kyoto_hue_bias(0.23f, 1), 1.0f / 6, 1e-6f);
  for (float h = 0.0f; h < 1.0f; h += 1.0f / 64)
    EXPECT_NEAR(neo_kyoto_hue_bias(neo_kyoto_hue_bias(h, 0), 1), h, 1e-6f);
  float yellow[3] = {1, 1, 0}, cyan[3] = {0, 1, 1}, out[3];
  Osaka_RGB_to_HSL_vec(yellow, out);
  EXPECT_NEAR(out[0], 0.23f, 1e-6f);
  Osaka_RGB_to_HSL_vec(cyan, out);
  EXPECT_NEAR(out[0], 0.5336f, 1e-6f);
}

// The Osaka table is the inverse of the untabled lightness curve, sampled at
// i / 256: increasing, symmetric, and through the values quoted for it.
TEST(ColourOsaka, LumTableIsTheInverseCurve) {
  auto curve = [](double x) { return x + 4 * x * x - 16 * x * x * x + 20 * std::pow(x, 4) - 8 * std::pow(x, 5); };
  EXPECT_EQ(osaka_lum_table[0], 0.0f);
  EXPECT_EQ(osaka_lum_table[256], 1.0f);
  for (int i = 0; i <= 256; ++i) {
    EXPECT_NEAR(curve(osaka_lum_table[i]), i / 256.0, 2e-7) << i;
    EXPECT_NEAR(osaka_lum_table[256 - i], 1.0f - osaka_lum_table[i], 1e-7f) << i;
    if (i > 0) {
      EXPECT_GT(osaka_lum_table[i], osaka_lum_table[i - 1]) << i;
    }
  }
  const float quoted[] = {0, 0.0534f, 0.0993f, 0.1442f, 0.191f, 0.2429f, 0.3049f, 0.3864f, 0.5f};
  for (int j = 0; j <= 8; ++j) EXPECT_NEAR(osaka_lum_table[16 * j], quoted[j], 5e-5f) << 16 * j;
  EXPECT_NEAR(osaka_lum_table[1], 0.0038f, 5e-5f);
  EXPECT_NEAR(osaka_lum_table[2], 0.0076f, 5e-5f);
  EXPECT_NEAR(osaka_lum_table[3], 0.0112f, 5e-5f);
  // Untabled curve through 0, 0.5, 1; the tabled form reads the table.
  EXPECT_EQ(neo_kyoto_lum_bias(0.0f, 0), 0.0f);
  EXPECT_FLOAT_EQ(neo_kyoto_lum_bias(0.5f, 0), 0.5f);
  EXPECT_FLOAT_EQ(neo_kyoto_lum_bias(1.0f, 0), 1.0f);
  EXPECT_EQ(neo_kyoto_lum_bias(0.25f, 1), osaka_lum_table[64]);
  EXPECT_EQ(neo_kyoto_lum_bias(1.25f, 1), osaka_lum_table[64]);
}

TEST(ColourWeights, LuminanceWeight) {
  EXPECT_FLOAT_EQ(LuminanceWeight(0.25f), 0.9375f);
  EXPECT_FLOAT_EQ(LuminanceWeight(0.75f), 0.9375f);
  EXPECT_EQ(LuminanceWeight(0.0f), 0.0f);
  EXPECT_EQ(LuminanceWeight(1.0f), 0.0f);
  EXPECT_EQ(LuminanceWeight(0.5f), 1.0f);
}

// The rows the grids are known to hold, exactly: grid indices, then bytes.
struct KnownRow {
  const unsigned char* grid;
  int index[3];
  int bytes[3];
};
const KnownRow kKnownRows[] = {
    {RGB_to_Lab_table, {0, 0, 0}, {0, 128, 128}},     {RGB_to_Lab_table, {15, 15, 15}, {255, 128, 128}},
    {RGB_to_Lab_table, {8, 8, 8}, {163, 128, 128}},   {RGB_to_Lab_table, {15, 0, 0}, {144, 208, 208}},
    {RGB_to_Lab_table, {0, 15, 0}, {214, 51, 207}},   {RGB_to_Lab_table, {0, 0, 15}, {104, 158, 33}},
    {RGB_to_Lab_table, {15, 15, 0}, {243, 119, 222}}, {Lab_to_RGB_table, {0, 0, 0}, {0, 0, 181}},
    {Lab_to_RGB_table, {15, 8, 8}, {255, 249, 237}},  {Lab_to_RGB_table, {8, 8, 8}, {125, 104, 95}},
    {Lab_to_RGB_table, {15, 15, 15}, {255, 7, 7}}};

bool IsKnown(const unsigned char* grid, int i0, int i1, int i2) {
  for (const KnownRow& k : kKnownRows)
    if (k.grid == grid && k.index[0] == i0 && k.index[1] == i1 && k.index[2] == i2) return true;
  return false;
}

TEST(ColourLab, GridsHoldTheKnownRows) {
  for (const KnownRow& k : kKnownRows) {
    const unsigned char* e = GridEntry(k.grid, k.index[0], k.index[1], k.index[2]);
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(e[c], k.bytes[c]) << (k.grid == RGB_to_Lab_table ? "RGB -> Lab " : "Lab -> RGB ") << k.index[0]
                                  << "," << k.index[1] << "," << k.index[2] << " byte " << c;
  }
}

// Every other grid entry is the independent conversion of its grid point, to
// the byte; the known rows lie within 0.7 of it (the fit's worst is 0.2 of a
// byte outside a known byte's rounding interval). Out-of-gamut points of the
// inverse grid are clipped per channel, except the four chroma columns around
// the neutral axis, which lose chroma instead so that greys, black and white
// interpolate to themselves (the known row (15, 8, 8) is clipped).
TEST(ColourLab, GridsAreTheFittedConversion) {
  RefLab ref;
  double worstFwd = 0, worstInv = 0, worstKnown = 0;
  for (int i2 = 0; i2 < 16; ++i2)
    for (int i1 = 0; i1 < 16; ++i1)
      for (int i0 = 0; i0 < 16; ++i0) {
        const double rgb[3] = {i0 / 15.0, i1 / 15.0, i2 / 15.0};
        double lab[3];
        ref.ToLab(rgb, lab);
        const double want[3] = {lab[0] * kSL + kOL, lab[1] * kSA + kOA, lab[2] * kSB + kOB};
        const unsigned char* e = GridEntry(RGB_to_Lab_table, i0, i1, i2);
        const bool knownFwd = IsKnown(RGB_to_Lab_table, i0, i1, i2);
        for (int c = 0; c < 3; ++c) {
          const double d = std::fabs(e[c] - std::clamp(want[c], 0.0, 255.0));
          (knownFwd ? worstKnown : worstFwd) = std::fmax(knownFwd ? worstKnown : worstFwd, d);
        }

        const double lab2[3] = {(17.0 * i0 - kOL) / kSL, (17.0 * i1 - kOA) / kSA, (17.0 * i2 - kOB) / kSB};
        double back[3];
        const bool knownInv = IsKnown(Lab_to_RGB_table, i0, i1, i2);
        const bool nextToNeutral = (i1 == 7 || i1 == 8) && (i2 == 7 || i2 == 8);
        if (nextToNeutral && !knownInv)
          ref.ToRGBReducingChroma(lab2, back);
        else
          ref.ToRGB(lab2, back);
        const unsigned char* f = GridEntry(Lab_to_RGB_table, i0, i1, i2);
        for (int c = 0; c < 3; ++c) {
          const double d = std::fabs(f[c] - 255 * back[c]);
          (knownInv ? worstKnown : worstInv) = std::fmax(knownInv ? worstKnown : worstInv, d);
        }
      }
  EXPECT_LE(worstFwd, 0.5 + 1e-6);
  // The chroma-reduced points are searched here in coarser steps than the
  // generator takes: near L* 100 a small step of chroma moves a channel by a
  // byte.
  EXPECT_LE(worstInv, 1.2);
  EXPECT_LE(worstKnown, 0.71);
}

TEST(ColourLab, TetrahedralLookupAtTheCorners) {
  // 8-bit grid points read their entries exactly.
  int L, a, b;
  RGB_to_LAB(255, 0, 0, &L, &a, &b, 1);
  const unsigned char* red = GridEntry(RGB_to_Lab_table, 15, 0, 0);
  EXPECT_EQ(L, red[0]); EXPECT_EQ(a, red[1]); EXPECT_EQ(b, red[2]);
  RGB_to_LAB(136, 51, 204, &L, &a, &b, 1);
  const unsigned char* e = GridEntry(RGB_to_Lab_table, 8, 3, 12);
  EXPECT_EQ(L, e[0]); EXPECT_EQ(a, e[1]); EXPECT_EQ(b, e[2]);
  // 15-bit full scale: the (15,15,15) entry x 2184 / 17; zero: the (0,0,0)
  // entry likewise.
  const int top[3] = {32768, 32768, 32768}, zero[3] = {0, 0, 0};
  int out[3];
  tetrahedral_lookup(top, out, RGB_to_Lab_table, kLabStep15);
  EXPECT_EQ(out[0], 32760);
  EXPECT_EQ(out[1], 128 * 2184 / 17);
  tetrahedral_lookup(zero, out, RGB_to_Lab_table, kLabStep15);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 16444);
  EXPECT_EQ(out[2], 16444);
  // Between grid points, worked by hand.
  // 8-bit (61, 89, 160) lies at grid (3, 5, 9) with fractions (10, 4, 7): red
  // the largest, then blue, then green, so the corners are (3,5,9), (4,5,9),
  // (4,5,10), (4,6,10) with weights 17 - 10, 10 - 7, 7 - 4 and 4.
  // 15-bit (5000, 12000, 1000): 5000 / 2184.5334 is grid 2 with fraction
  // trunc(5000 - 4369.07) = 630; 12000 is grid 5, fraction
  // trunc(12000 - 10922.67) = 1077; 1000 is grid 0, fraction 1000. Order:
  // green, blue, red; weights trunc(2184.53 - 1077) = 1107, 1077 - 1000 = 77,
  // 1000 - 630 = 370 and 630, on (2,5,0), (2,6,0), (2,6,1), (3,6,1).
  struct Between { const unsigned char* grid; float step; int in[3]; int corner[4][3]; int weight[4]; };
  const Between between[] = {
      {RGB_to_Lab_table, kLabStep8, {61, 89, 160}, {{3, 5, 9}, {4, 5, 9}, {4, 5, 10}, {4, 6, 10}}, {7, 3, 3, 4}},
      {Lab_to_RGB_table, kLabStep15, {5000, 12000, 1000}, {{2, 5, 0}, {2, 6, 0}, {2, 6, 1}, {3, 6, 1}}, {1107, 77, 370, 630}},
  };
  for (const Between& t : between) {
    tetrahedral_lookup(t.in, out, t.grid, t.step);
    for (int c = 0; c < 3; ++c) {
      int sum = 0;
      for (int k = 0; k < 4; ++k) sum += t.weight[k] * GridEntry(t.grid, t.corner[k][0], t.corner[k][1], t.corner[k][2])[c];
      EXPECT_EQ(out[c], sum / 17) << t.in[0] << " " << c;
    }
  }
  // Inputs outside the grid are held at its edges.
  const int over[3] = {99999, -5, 40000};
  const int held[3] = {32768, 0, 32768};
  int o2[3];
  tetrahedral_lookup(over, out, Lab_to_RGB_table, kLabStep15);
  tetrahedral_lookup(held, o2, Lab_to_RGB_table, kLabStep15);
  EXPECT_EQ(out[0], o2[0]); EXPECT_EQ(out[1], o2[1]); EXPECT_EQ(out[2], o2[2]);
}

// Between grid points the lookup interpolates a 16-point grid of a curved
// map, so it agrees with the fitted conversion to within the interpolation
// error (the known rows add up to 0.7 of a byte at their points): measured
// over the dense grid, at most 1.52 in L* (near black, where the transfer
// curve is steepest), 3.53 in a*, 3.08 in b*, and 0.07 in L* on average; the
// bounds leave some room above that.
TEST(ColourLab, LookupAgreesWithExactConversion) {
  RefLab ref;
  double worst[3] = {0, 0, 0}, sum = 0;
  int n = 0;
  ForGrid([&](float r, float g, float b) {
    const float in[3] = {r, g, b};
    float out[3];
    RGB_to_LAB_vec(in, out);
    // The vec form carries 15-bit values: truncation of the input to 1/32768
    // changes the exact colour by far less than the tolerance.
    const double rgb[3] = {r, g, b};
    double lab[3];
    ref.ToLab(rgb, lab);
    const double got[3] = {(out[0] * 32768 / kLab15PerByte - kOL) / kSL, (out[1] * 32768 / kLab15PerByte - kOA) / kSA,
                           (out[2] * 32768 / kLab15PerByte - kOB) / kSB};
    for (int c = 0; c < 3; ++c) worst[c] = std::fmax(worst[c], std::fabs(got[c] - lab[c]));
    sum += std::fabs(got[0] - lab[0]);
    ++n;
  });
  EXPECT_LT(worst[0], 1.8) << "L*";
  EXPECT_LT(worst[1], 4.0) << "a*";
  EXPECT_LT(worst[2], 3.5) << "b*";
  EXPECT_LT(sum / n, 0.15) << "mean |dL*|";
}

// RGB -> Lab -> RGB through both grids. Each grid interpolates linearly
// between 16 points of a curved map, and the inverse grid holds clipped
// colours at its out-of-gamut points, which pull interpolated colours near
// the gamut's edge: cyan comes back with red at about 0.27. The bounds are
// measured: whole cube, mean, and the interior where no channel is near 0
// or 1.
TEST(ColourRoundTrip, LabThroughTheGrids) {
  float worst = 0, worstInner = 0;
  double sum = 0;
  int n = 0;
  ForGrid([&](float r, float g, float b) {
    const float in[3] = {r, g, b};
    float lab[3], out[3];
    RGB_to_LAB_vec(in, lab);
    LAB_to_RGB_vec(lab, out);
    float d = MaxDiff3(in, out);
    worst = std::fmax(worst, d);
    bool inner = true;
    for (float c : in) inner = inner && c >= 0.25f && c <= 0.75f;
    if (inner) worstInner = std::fmax(worstInner, d);
    sum += d;
    ++n;
  });
  EXPECT_LT(worst, 0.3f);
  EXPECT_LT(worstInner, 0.1f);
  EXPECT_LT(sum / n, 0.03);
  // Neutral chroma (byte 128) lies between grid points 7 and 8, which at
  // the ends of L* are out of gamut: clipped per channel they would tint
  // black and white, so the generated points lose chroma instead. The known
  // row (15, 8, 8) keeps its clipped, yellowish white (255, 249, 237), which
  // white takes about a quarter of on the way back. Mid-grey is nearly exact.
  const float black[3] = {0, 0, 0}, white[3] = {1, 1, 1}, grey[3] = {0.5f, 0.5f, 0.5f};
  float lab[3], out[3];
  RGB_to_LAB_vec(black, lab);
  EXPECT_EQ(lab[0], 0.0f);
  LAB_to_RGB_vec(lab, out);
  EXPECT_EQ(MaxDiff3(black, out), 0.0f);
  RGB_to_LAB_vec(white, lab);
  LAB_to_RGB_vec(lab, out);
  EXPECT_LT(MaxDiff3(white, out), 0.05f);
  EXPECT_GT(out[0], out[2]);  // the known row's tint
  RGB_to_LAB_vec(grey, lab);
  LAB_to_RGB_vec(lab, out);
  EXPECT_LT(MaxDiff3(grey, out), 0.015f);
}

TEST(ColourOklab, AgreesWithPublishedMatrices) {
  // The coded matrices are the first published set; the revised set differs
  // in its first matrix by about 1e-4, which bounds the agreement.
  double worst = 0;
  ForGrid([&](float r, float g, float b) {
    float L, A, B;
    linear_srgb_to_oklab(r, g, b, &L, &A, &B);
    const double rgb[3] = {r, g, b};
    double ref[3];
    RefOklab(rgb, ref);
    worst = std::fmax(worst, std::fabs(L - ref[0]));
    worst = std::fmax(worst, std::fabs(A - ref[1]));
    worst = std::fmax(worst, std::fabs(B - ref[2]));
  });
  EXPECT_LT(worst, 3e-4);
  float L, A, B;
  linear_srgb_to_oklab(1, 1, 1, &L, &A, &B);
  EXPECT_NEAR(L, 1.0f, 2e-4f);
  EXPECT_NEAR(A, 0.0f, 2e-4f);
  EXPECT_NEAR(B, 0.0f, 2e-4f);
}

TEST(ColourRoundTrip, OklabOnDenseGrid) {
  float worst = 0;
  ForGrid([&](float r, float g, float b) {
    const float in[3] = {r, g, b};
    float L, A, B, out[4];
    linear_srgb_to_oklab(r, g, b, &L, &A, &B);
    oklab_to_linear_srgb(L, A, B, out);
    EXPECT_EQ(out[3], 1.0f);
    worst = std::fmax(worst, MaxDiff3(in, out));
  });
  EXPECT_LT(worst, 2e-5f);
}

TEST(ColourOklab, LerpEndsAndAlpha) {
  const float c1[4] = {0.9f, 0.1f, 0.2f, 1.0f}, c2[4] = {0.1f, 0.3f, 0.8f, 0.0f};
  float out[4];
  lerp_RGBA_via_oklab(c1, c2, 0.0f, out);
  EXPECT_LT(MaxDiff3(out, c1), 2e-5f);
  EXPECT_EQ(out[3], 1.0f);
  lerp_RGBA_via_oklab(c1, c2, 1.0f, out);
  EXPECT_LT(MaxDiff3(out, c2), 2e-5f);
  lerp_RGBA_via_oklab(c1, c2, 0.25f, out);
  EXPECT_FLOAT_EQ(out[3], 0.75f);
}

// The checked-in tables are what the generator writes today.
TEST(ColourTables, GeneratedSourceIsCurrent) {
  ExpectGeneratedSourceIsCurrent("gen_colour_tables", "pyramid/generated/colour_tables.cpp");
}
