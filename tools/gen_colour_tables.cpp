// Writes pyramid/generated/colour_tables.cpp: the two CIELAB lookup grids and
// the Osaka lightness table.
//
//   build/generators/gen_colour_tables > pyramid/generated/colour_tables.cpp
//
// The CIELAB grids hold one RGB <-> CIELAB conversion, fitted to the rows the
// grids are known to hold (kKnownRows below: seven of the RGB -> Lab grid,
// four of the Lab -> RGB grid). Standard sRGB does not fit them: its grey 8
// has L* 57 where they have 64, which takes a transfer curve near gamma 1.8.
// The conversion (kFit):
//   - transfer curve: linear = encoded ^ gamma, and back;
//   - primaries and the RGB white as CIE xy chromaticities (the white also
//     with its luminance: R = G = B = 1 is a little off the Lab white);
//   - CIELAB against the D65 white (CIE 1931 2 degrees);
//   - byte mappings: L byte = sL * L* + oL, a byte = sa * a* + oa,
//     b byte = sb * b* + ob, rounded and clamped to 0..255; an RGB byte is
//     255 * encoded, rounded.
// The parameters were found by minimising how far the unrounded conversion
// lies outside each known row's rounding interval (a (1+1) evolution
// strategy over gamma, the normalised 3 x 3 matrix and the byte mappings);
// the grid points of the known rows are then written as known, and the
// generated file records how far the conversion lies from each of them.
//
// RGB -> Lab grid: grid index i of each channel stands for the byte 17 i.
// Lab -> RGB grid: grid index i stands for the byte 17 i of the Lab bytes;
// each linear channel is clipped to 0..1. Neutral chroma (byte 128) falls
// between grid points 7 and 8, so greys interpolate between the four chroma
// columns (7 or 8, 7 or 8); where those points are out of gamut (near L* 0
// and 100) they lose chroma at their L* and hue instead of being clipped per
// channel, which would tint black and white (a known row keeps its bytes).
// Osaka table: entry i is the x in 0..1 with x + 4x^2 - 16x^3 + 20x^4 - 8x^5
// = i / 256, the inverse of the untabled lightness curve.
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kN = 16;

struct Fit {
  double gamma;
  double primaries[3][2];  // red, green, blue: CIE x, y
  double white[3];         // R = G = B = 1: CIE x, y and luminance Y
  double labWhite[2];      // the CIELAB reference white: CIE x, y (Y = 1)
  double sL, oL, sa, oa, sb, ob;
};
constexpr Fit kFit = {1.796294889,
                      {{0.642581, 0.339984}, {0.307105, 0.589003}, {0.126141, 0.093887}},
                      {0.312243, 0.329499, 1.001184},
                      {0.3127, 0.3290},
                      2.55, 0.0, 0.983768484, 128.513345130, 0.999135365, 128.007520393};

// The rows the grids must hold: grid indices, then bytes.
struct KnownRow {
  bool toLab;  // a row of the RGB -> Lab grid (else of the Lab -> RGB grid)
  int index[3];
  int bytes[3];
};
constexpr KnownRow kKnownRows[] = {
    {true, {0, 0, 0}, {0, 128, 128}},      {true, {15, 15, 15}, {255, 128, 128}}, {true, {8, 8, 8}, {163, 128, 128}},
    {true, {15, 0, 0}, {144, 208, 208}},   {true, {0, 15, 0}, {214, 51, 207}},    {true, {0, 0, 15}, {104, 158, 33}},
    {true, {15, 15, 0}, {243, 119, 222}},  {false, {0, 0, 0}, {0, 0, 181}},       {false, {15, 8, 8}, {255, 249, 237}},
    {false, {8, 8, 8}, {125, 104, 95}},    {false, {15, 15, 15}, {255, 7, 7}}};

constexpr double kDelta = 6.0 / 29.0;
double LabF(double t) {
  return t > kDelta * kDelta * kDelta ? std::cbrt(t) : t / (3.0 * kDelta * kDelta) + 4.0 / 29.0;
}
double LabFInverse(double t) {
  return t > kDelta ? t * t * t : 3.0 * kDelta * kDelta * (t - 4.0 / 29.0);
}

int ToByte(double x) {
  long v = std::lround(x);
  return v < 0 ? 0 : (v > 255 ? 255 : static_cast<int>(v));
}

void Invert3(const double m[3][3], double out[3][3]) {
  double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
               m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // Cofactor of (j, i), divided by the determinant.
      int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
      out[i][j] = (m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0]) / det;
    }
}

// The fitted conversion: Lab-white-normalised XYZ (X / Xn, Y / Yn, Z / Zn)
// from linear RGB, and back.
struct Conversion {
  double toXYZ[3][3];
  double fromXYZ[3][3];

  Conversion() {
    // Each primary's XYZ at unit luminance, scaled so that the three add up
    // to the RGB white; then every row divided by the Lab white's.
    double P[3][3], W[3];
    for (int c = 0; c < 3; ++c) {
      const double x = kFit.primaries[c][0], y = kFit.primaries[c][1];
      P[0][c] = x / y, P[1][c] = 1.0, P[2][c] = (1.0 - x - y) / y;
    }
    const double wx = kFit.white[0], wy = kFit.white[1], wY = kFit.white[2];
    W[0] = wx / wy * wY, W[1] = wY, W[2] = (1.0 - wx - wy) / wy * wY;
    double inv[3][3], scale[3];
    Invert3(P, inv);
    for (int c = 0; c < 3; ++c) scale[c] = inv[c][0] * W[0] + inv[c][1] * W[1] + inv[c][2] * W[2];
    const double nx = kFit.labWhite[0], ny = kFit.labWhite[1];
    const double labWhite[3] = {nx / ny, 1.0, (1.0 - nx - ny) / ny};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) toXYZ[r][c] = P[r][c] * scale[c] / labWhite[r];
    Invert3(toXYZ, fromXYZ);
  }

  // Encoded RGB 0..1 to unrounded Lab bytes.
  void ToLabBytes(const double rgb[3], double out[3]) const {
    double lin[3], n[3];
    for (int c = 0; c < 3; ++c) lin[c] = std::pow(rgb[c], kFit.gamma);
    for (int r = 0; r < 3; ++r) n[r] = toXYZ[r][0] * lin[0] + toXYZ[r][1] * lin[1] + toXYZ[r][2] * lin[2];
    const double fx = LabF(n[0]), fy = LabF(n[1]), fz = LabF(n[2]);
    out[0] = kFit.sL * (116.0 * fy - 16.0) + kFit.oL;
    out[1] = kFit.sa * 500.0 * (fx - fy) + kFit.oa;
    out[2] = kFit.sb * 200.0 * (fy - fz) + kFit.ob;
  }
  // Lab bytes to linear RGB, unclipped; chroma scaled by k (1: as given).
  void LinearFromLabBytes(const double lab[3], double k, double lin[3]) const {
    const double L = (lab[0] - kFit.oL) / kFit.sL;
    const double a = k * (lab[1] - kFit.oa) / kFit.sa, b = k * (lab[2] - kFit.ob) / kFit.sb;
    const double fy = (L + 16.0) / 116.0;
    const double n[3] = {LabFInverse(fy + a / 500.0), LabFInverse(fy), LabFInverse(fy - b / 200.0)};
    for (int r = 0; r < 3; ++r) lin[r] = fromXYZ[r][0] * n[0] + fromXYZ[r][1] * n[1] + fromXYZ[r][2] * n[2];
  }
};

// Linear 0..1 to an unrounded RGB byte.
double RGBByte(double lin) {
  const double v = lin < 0.0 ? 0.0 : (lin > 1.0 ? 1.0 : lin);
  return 255.0 * std::pow(v, 1.0 / kFit.gamma);
}

// Within 0..1 up to rounding of the matrices.
bool InGamut(const double rgb[3]) {
  for (int r = 0; r < 3; ++r)
    if (rgb[r] < -1e-9 || rgb[r] > 1.0 + 1e-9) return false;
  return true;
}

bool NextToNeutral(int i) { return i == 7 || i == 8; }

void PrintGrid(const char* name, const unsigned char* bytes) {
  std::printf("const unsigned char %s[kLabGridBytes] = {\n", name);
  for (int i = 0; i < 3 * kN * kN * kN; i += 12) {
    std::printf(" ");
    for (int k = 0; k < 12; ++k) std::printf(" %3d,", bytes[i + k]);
    std::printf("\n");
  }
  std::printf("};\n\n");
}

double OsakaCurve(double x) { return x + 4 * x * x - 16 * x * x * x + 20 * x * x * x * x - 8 * x * x * x * x * x; }

}  // namespace

int main() {
  const Conversion conv;
  // Unrounded values of both grids, then bytes.
  static double fwd[3 * kN * kN * kN], inv[3 * kN * kN * kN], clipped[3 * kN * kN * kN];
  static unsigned char toLab[3 * kN * kN * kN], toRGB[3 * kN * kN * kN];
  for (int i2 = 0; i2 < kN; ++i2)
    for (int i1 = 0; i1 < kN; ++i1)
      for (int i0 = 0; i0 < kN; ++i0) {
        const int at = 3 * (i0 + kN * i1 + kN * kN * i2);
        const double rgb[3] = {17.0 * i0 / 255.0, 17.0 * i1 / 255.0, 17.0 * i2 / 255.0};
        conv.ToLabBytes(rgb, &fwd[at]);

        const double lab[3] = {17.0 * i0, 17.0 * i1, 17.0 * i2};
        double lin[3];
        conv.LinearFromLabBytes(lab, 1.0, lin);
        for (int r = 0; r < 3; ++r) clipped[at + r] = RGBByte(lin[r]);
        if (!InGamut(lin) && NextToNeutral(i1) && NextToNeutral(i2)) {
          double lo = 0.0, hi = 1.0;
          for (int it = 0; it < 60; ++it) {
            const double mid = 0.5 * (lo + hi);
            conv.LinearFromLabBytes(lab, mid, lin);
            (InGamut(lin) ? lo : hi) = mid;
          }
          conv.LinearFromLabBytes(lab, lo, lin);
        }
        for (int r = 0; r < 3; ++r) inv[at + r] = RGBByte(lin[r]);
        for (int r = 0; r < 3; ++r) toLab[at + r] = ToByte(fwd[at + r]), toRGB[at + r] = ToByte(inv[at + r]);
      }

  // The known rows are written as known; how far the conversion lies from
  // each of their bytes (0 inside the byte's rounding interval, or beyond
  // the end of the range for 0 and 255) is recorded.
  double worst = 0.0;
  int changed = 0;
  for (const KnownRow& row : kKnownRows) {
    const int at = 3 * (row.index[0] + kN * row.index[1] + kN * kN * row.index[2]);
    unsigned char* bytes = row.toLab ? toLab : toRGB;
    const double* exact = row.toLab ? fwd : clipped;  // the conversion itself, clipped
    for (int r = 0; r < 3; ++r) {
      const int want = row.bytes[r];
      double off = 0.0;
      if (exact[at + r] < want - 0.5 && want > 0) off = want - 0.5 - exact[at + r];
      if (exact[at + r] > want + 0.5 && want < 255) off = exact[at + r] - (want + 0.5);
      if (off > worst) worst = off;
      if (ToByte(exact[at + r]) != want) ++changed;
      bytes[at + r] = static_cast<unsigned char>(want);
    }
  }

  std::printf("// Generated by tools/gen_colour_tables.cpp; do not edit.\n");
  std::printf("// CIELAB grids: 16 points per axis at bytes 0, 17, ..., 255, from the fitted conversion:\n");
  std::printf("//   transfer curve: linear = encoded ^ %.9g\n", kFit.gamma);
  std::printf("//   primaries (CIE x, y): red (%.6f, %.6f), green (%.6f, %.6f), blue (%.6f, %.6f)\n",
              kFit.primaries[0][0], kFit.primaries[0][1], kFit.primaries[1][0], kFit.primaries[1][1],
              kFit.primaries[2][0], kFit.primaries[2][1]);
  std::printf("//   RGB white (CIE x, y, Y): (%.6f, %.6f, %.6f); CIELAB white D65 (%.4f, %.4f)\n", kFit.white[0],
              kFit.white[1], kFit.white[2], kFit.labWhite[0], kFit.labWhite[1]);
  std::printf("//   bytes: L = %.9g L* %+.9g, a = %.9g a* %+.9g, b = %.9g b* %+.9g; RGB = 255 x encoded\n", kFit.sL,
              kFit.oL, kFit.sa, kFit.oa, kFit.sb, kFit.ob);
  std::printf("// The %d known rows are written as known: the conversion lies at most %.3f of a byte outside\n",
              static_cast<int>(sizeof kKnownRows / sizeof kKnownRows[0]), worst);
  std::printf("// their bytes' rounding intervals, so that %d of their %d bytes are one off its own rounding.\n", changed,
              static_cast<int>(3 * (sizeof kKnownRows / sizeof kKnownRows[0])));
  std::printf("// Osaka table: inverse of x + 4x^2 - 16x^3 + 20x^4 - 8x^5 at i / 256, i = 0..256.\n");
  std::printf("#include \"pyramid/colour_models.h\"\n\n");
  PrintGrid("RGB_to_Lab_table", toLab);
  PrintGrid("Lab_to_RGB_table", toRGB);

  std::printf("const float osaka_lum_table[kOsakaLumTableSize] = {\n");
  for (int i = 0; i <= 256; ++i) {
    double y = i / 256.0, lo = 0.0, hi = 1.0;
    for (int it = 0; it < 200 && hi - lo > 1e-16; ++it) {
      double mid = 0.5 * (lo + hi);
      (OsakaCurve(mid) < y ? lo : hi) = mid;
    }
    double x = (i == 0) ? 0.0 : (i == 256 ? 1.0 : 0.5 * (lo + hi));
    char num[32];
    std::snprintf(num, sizeof num, "%.9g", x);
    bool integral = std::strpbrk(num, ".e") == nullptr;  // "0" and "1" need a point
    std::printf("%s%s%sf,%s", i % 6 == 0 ? "  " : " ", num, integral ? ".0" : "",
                (i % 6 == 5 || i == 256) ? "\n" : "");
  }
  std::printf("};\n");
  return 0;
}
