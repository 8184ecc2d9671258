/*
 * Shades one sample's RGBA colour in place. ApplyMelFX is the entry point: when the context's
 * plainShading is set it only clears the cleared region, otherwise ShadeInFull runs the per-mode
 * steps. Those steps are globe lighting (LightTheGlobe, picked by lighting_setup_for_output_mode),
 * backdrop and flap tweaks, cosine stripes, brick shade, metaball and Ferguson marble, and always
 * ApplyLinework last. GetArtificialRegionColors gives the colour of regions that read no input.
 * The helpers Marblize, GetFresnel and get_enviroramp are shared ramps and tables that the
 * lighting paths combine.
 */
#include "render/shading.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "records/TransformationReply.h"
#include "records/output_modes.h"
#include "records/vort.h"
#include "render/globes/brick_march.h"
#include "render/marble_ramps.h"
#include "render/overlays.h"
#include "render/reply_grid.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Region codes are matched against reply->place, and the supersampler keeps its own copies of
// kRegionCleared and kRegionBackdropBelow, so the two sets must stay equal.
constexpr int32_t kRegionLitSurface = -7;
constexpr int32_t kRegionSecondSurface = -9;
constexpr int32_t kRegionCleared = -21;
constexpr int32_t kRegionBackdropBelow = -10000;
constexpr int32_t kRegionSpecialBackdrop = -499;

// Settings this build has no control for: a lighting option with no
// special case, half a stripe across the cosine-falloff map (one cosine
// lobe from its top to its bottom), and the region-colour switches off.
constexpr long kLightingOption = 0;
constexpr double kStripeFrequency = 0.5;
constexpr float kStripeScale = 1.0f;
// All false, so the face-colour branches in GetArtificialRegionColors are skipped and the
// context's regionColour is used instead.
constexpr bool kRegionColourSwitches[3] = {false, false, false};

// These are unit vectors (0.54² + 0.42² + 0.7294² ≈ 1). lighting() takes acos of n·L directly, so
// a light that is not unit length would skew the ramps.
constexpr float kLight1[3] = {0.54f, 0.42f, 0.7293833f};
constexpr float kLight2[3] = {-0.48f, 0.66f, -0.5779273f};
constexpr float kBlobLight1[3] = {0.0f, 0.7071f, 0.7071f};
constexpr float kBlobLight2[3] = {-0.48f, -0.66f, -0.5779273f};

// Glass: the relative index 1.58, and (1/1.58)^2 = 0.40057683.
constexpr float kGlassIndex = 1.58f;
// Change this together with kGlassIndex, since GetFresnel uses both.
constexpr float kInverseIndexSquared = 0.40057683f;
constexpr float kFresnelFromBehind = 0.3364f;

float Dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// r = v − 2(v·n)n, which assumes n is unit. For example, v = (0,0,−1) and n = (0,0,1) give k = −2
// and r = (0,0,1).
void Reflect(const float v[3], const float n[3], float r[3]) {
    const float k = 2.0f * Dot(v, n);
    for (int i = 0; i < 3; ++i) r[i] = v[i] - k * n[i];
}

// A zero or NaN length fails m > 0, so the vector becomes (0,0,1) rather than being divided into
// NaNs.
void Normalise(float v[3]) {
    const float m = std::sqrt(Dot(v, v));
    if (m > 0.0f) {
        for (int i = 0; i < 3; ++i) v[i] /= m;
    } else {
        v[0] = v[1] = 0.0f, v[2] = 1.0f;
    }
}

// Steps 1-7: two lights on marble ramps, highlights and the sky's Fresnel
// reflection.
void LightTheGlobe(const vort* c, float colour[4], const TransformationReply* reply, int kind) {
    // The reply's normal is copied and normalised, because it need not be unit length and acos and
    // the Fresnel term expect it to be.
    float n[3] = {reply->surfaceNormal[0], reply->surfaceNormal[1], reply->surfaceNormal[2]};
    Normalise(n);
    const float* v = reply->viewDirection;
    float r[3] = {n[0], n[1], n[2]};
    // On the other lit globes r stays equal to the normal, so the highlights and the sky lookup
    // behave as if the surface is seen head-on.
    if (c->outputMode == kModeVerticalPerspectiveGlobe || c->outputMode == kModeFlyoverGlobe) Reflect(v, n, r);
    float L1[3] = {kLight1[0], kLight1[1], kLight1[2]}, L2[3] = {kLight2[0], kLight2[1], kLight2[2]};
    // For kind 2 the y of both lights is negated, which mirrors the lighting top to bottom.
    if (kind == 2) L1[1] = -L1[1], L2[1] = -L2[1];
    auto lighting = [&](const float L[3]) {
        // Rounding pushes n·L past ±1: clamped before acos.
        return 1.0f - float(std::acos(std::clamp(Dot(n, L), -1.0f, 1.0f)) / (kPi / 2.0));
    };
    const float a1 = lighting(L1), a2 = lighting(L2);
    const float mr1 = Marblize(marbleness_r, a1), mr2 = Marblize(marbleness_r, a2);
    const float mg1 = Marblize(marbleness_g, a1), mg2 = Marblize(marbleness_g, a2);
    const float mb1 = Marblize(marbleness_b, a1), mb2 = Marblize(marbleness_b, a2);
    // The highlight is zero until r·L passes 0.99. It then grows as (excess·100)^5, so at r·L = 1
    // it reaches 0.7.
    const float h1 = 0.7f * std::pow(std::max(0.0f, (Dot(r, L1) - 0.99f) * 100.0f), 5.0f);
    const float h2 = 0.7f * std::pow(std::max(0.0f, (Dot(r, L2) - 0.99f) * 100.0f), 5.0f);
    // The two ramp values are combined as a screen blend, m1 + (1−m1)m2, and scaled into 0.24..1.
    // Blue weights the second light by 1.7, so it can pass 1.
    colour[0] = h1 + h2 + colour[0] * ((mr1 + (1.0f - mr1) * mr2) * 0.76f + 0.24f);
    colour[1] = h1 + h2 + colour[1] * ((mg1 + (1.0f - mg1) * mg2) * 0.76f + 0.24f);
    colour[2] = h1 + 1.7f * h2 + colour[2] * ((mb1 + (1.0f - mb1) * mb2 * 1.7f) * 0.76f + 0.24f);
    const float f = GetFresnel(n, v);
    float sky[3];
    get_enviroramp(r[1], sky);
    // The colour is lerped towards half-bright sky by f. With f = 0 the colour is kept; with f = 1
    // it becomes 0.5·sky.
    for (int i = 0; i < 3; ++i) colour[i] += f * (0.5f * sky[i] - colour[i]);
}

}  // namespace

// ---------------------------------------------------------------- pieces

const int64_t sky8bit[21][3] = {{49, 107, 156},  {51, 113, 162},  {70, 133, 176},  {86, 144, 185},  {109, 159, 196},
                                {135, 178, 211}, {162, 196, 225}, {189, 214, 238}, {208, 226, 243}, {220, 232, 245},
                                {218, 226, 240}, {200, 200, 202}, {168, 166, 158}, {137, 132, 119}, {113, 107, 92},
                                {94, 88, 72},    {72, 67, 54},    {50, 46, 37},    {30, 27, 22},    {13, 11, 10},
                                {13, 11, 10}};

// Nonzero means LightTheGlobe runs in ShadeInFull, and ShadingIsPlain tests the same value, so a
// mode added here is picked up by both.
int lighting_setup_for_output_mode(long m) {
    switch (m) {
        case kModeQuickGlobe:
        case kModeGilbertGlobe:
        case kModeNorthArmadilloGlobe:
        case kModeVerticalPerspectiveGlobe:
        case kModeFlyoverGlobe:
        case kModeOblateNorthGlobe:
        case kModeProlateNorthGlobe: return 1;
        case kModeSouthArmadilloGlobe:
        case kModeOblateSouthGlobe:
        case kModeProlateSouthGlobe: return 2;
        default: return 0;
    }
}

// t is clamped and then eased with 3t² − 2t³. For example, t = 0.5 gives (a+b)/2.
float smoothstepclamped(float a, float b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return a + (b - a) * t * t * (3.0f - 2.0f * t);
}

// a and b are ignored. The result is 1 at t ≤ 0 and falls linearly to 0 at t ≥ 1.
float lineshape(float, float, float t) { return 1.0f - std::clamp(t, 0.0f, 1.0f); }

// This is the exact dielectric formula with every term divided by the index. Head-on (c = 1): g =
// 0.6329, h = 1, p/q = 0.2248 and s = 1, so F = 0.5·0.0505·2 = 0.0505, which is
// ((1.58−1)/(1.58+1))².
float GetFresnel(const float normal[3], const float view[3]) {
    const float c = -Dot(normal, view);
    // c ≤ 0 (a surface facing away) or a NaN both return the constant.
    if (!(c > 0.0f)) return kFresnelFromBehind;
    const float g = c / kGlassIndex;
    const float h = std::sqrt(g * g + 1.0f - kInverseIndexSquared);
    const float p = h - g, q = g + h;
    const float s = (q * g - kInverseIndexSquared) / (p * g + kInverseIndexSquared);
    return 0.5f * (p / q) * (p / q) * (1.0f + s * s);
}

// The table must hold 201 entries: a = 1 reads index 0 and a = −1 reads index 200. For example, a
// = 0.255 gives x = 74.5, halfway between entries 74 and 75. At index 200 the min() makes the
// neighbour itself.
float Marblize(const float* table, float a) {
    a = std::clamp(a, -1.0f, 1.0f);
    const float x = (1.0f - a) * 100.0f;
    const int i = std::clamp(int(std::floor(x)), 0, 200);
    return table[i] + (table[std::min(i, 199) + 1] - table[i]) * (x - float(i));
}

// A NaN height is read as 0. y = 1 is row 0 and y = −1 is row 20. For example, y = 0.35 gives t =
// 6.5, the mean of rows 6 and 7, then divided by 255.
void get_enviroramp_core(float y, const int64_t table[21][3], float rgb[3]) {
    y = std::clamp(std::isnan(y) ? 0.0f : y, -1.0f, 1.0f);
    const float t = (1.0f - y) * 10.0f;
    const int j = std::clamp(int(std::floor(t)), 0, 20);
    const int k = std::min(j, 19) + 1;
    for (int i = 0; i < 3; ++i)
        rgb[i] = (float(table[j][i]) + (float(table[k][i]) - float(table[j][i])) * (t - float(j))) / 255.0f;
}

void get_enviroramp(float y, float rgb[3]) { get_enviroramp_core(y, sky8bit, rgb); }

// p is the position along the direction within a 12-unit period. For example, p = 5.5 gives 6 −
// 5.5 = 0.5, on the falling edge, and every p from 6 to 12 clamps to 0.
float dashfunction(float x, float y, float angle) {
    const float t = (x * std::cos(angle) - y * std::sin(angle)) / 12.0f;
    const float p = (t - std::floor(t)) * 12.0f;
    return std::clamp(p <= 3.0f ? p : 6.0f - p, 0.0f, 1.0f);
}

// k = index + 1 is scaled differently per channel, and the "+256)%256" keeps negative indices in
// 0..255. Red has its two low bits cleared. For example, index 12 gives k = 13: red 260%256 = 4,
// green 225, blue 125.
void GetFacedexColor(int64_t index, float colour[4]) {
    const int64_t k = index + 1;
    colour[0] = float(((20 * k) % 256 + 256) % 256 & ~int64_t(3)) / 255.0f;
    colour[1] = float(((37 * k) % 256 + 256) % 256) / 255.0f;
    colour[2] = float(((49 * k) % 256 + 256) % 256) / 255.0f;
    colour[3] = 1.0f;
}

void GetLightFacedexColor(int64_t index, float colour[4]) {
    GetFacedexColor(index, colour);
    // Each channel becomes 1 − (1−c)², mapped into 0.1..1. For example, c = 0 gives 0.1 and c =
    // 0.5 gives 0.775.
    for (int i = 0; i < 3; ++i) colour[i] = 0.1f + 0.9f * (1.0f - (1.0f - colour[i]) * (1.0f - colour[i]));
}

// A negative index is solid red. Otherwise grey wraps: index 84 gives 255/255, but 85 gives
// 258%256 = 2.
void GetGradColor(int64_t index, float colour[4]) {
    if (index < 0) {
        colour[0] = 1.0f, colour[1] = colour[2] = 0.0f;
    } else {
        colour[0] = colour[1] = colour[2] = float((3 * index + 3) % 256) / 255.0f;
    }
    colour[3] = 1.0f;
}

// ---------------------------------------------------------------- globes

void fix_diffuse_for_blobs(int64_t x, int64_t y, const vort* c, const TransformationReply* reply, float n[3]) {
    for (int i = 0; i < 3; ++i) n[i] = reply->surfaceNormal[i];
    // Without smoothNormal the reply's own normal is returned, not normalised.
    if (!reply->smoothNormal) return;
    const TransformationReply k[4] = {GetReply(x, y, c), GetReply(x + 1, y, c), GetReply(x, y + 1, c),
                                      GetReply(x + 1, y + 1, c)};
    auto sum = [&](std::initializer_list<int> which) {
        for (int i = 0; i < 3; ++i) n[i] = 0.0f;
        for (int w : which)
            for (int i = 0; i < 3; ++i) n[i] += k[w].surfaceNormal[i];
    };
    // All four cells in one place are averaged. Otherwise a matching diagonal pair is used.
    // Failing that, k[3] is extrapolated half a step away from the (x+2, y+2) normal, but only
    // when that cell shares its place.
    const bool all = k[0].place == k[1].place && k[0].place == k[2].place && k[0].place == k[3].place;
    if (all) sum({0, 1, 2, 3});
    else if (k[0].place == k[3].place) sum({0, 3});
    else if (k[1].place == k[2].place) sum({1, 2});
    else {
        for (int i = 0; i < 3; ++i) n[i] = k[3].surfaceNormal[i];
        const TransformationReply far = GetReply(x + 2, y + 2, c);
        if (far.place == k[3].place)
            for (int i = 0; i < 3; ++i) n[i] += 0.5f * (k[3].surfaceNormal[i] - far.surfaceNormal[i]);
    }
    // Normals that cancel to zero end up as (0,0,1).
    if (n[0] == 0.0f && n[1] == 0.0f && n[2] == 0.0f) n[2] = 1.0f;
    else Normalise(n);
}

namespace {

void GenericMarbleWithNormal(float colour[4], const TransformationReply* reply, const float n[3], const float L1[3],
                             const float L2[3], float strength) {
    const float d1 = std::clamp(Dot(n, L1), 0.0f, 1.0f), d2 = std::clamp(Dot(n, L2), 0.0f, 1.0f);
    const float s = reply->diffuse;
    float r[3];
    Reflect(reply->viewDirection, n, r);
    colour[0] = colour[0] * colour[0] * (0.24f + d1 * s + 0.16f * d2);
    colour[1] = colour[1] * colour[1] * (0.24f + d1 * s + 0.16f * d2);
    colour[2] = colour[2] * colour[2] * (0.24f + d1 * s + 0.32f * d2);
    const float f = GetFresnel(n, reply->viewDirection);
    float sky[3];
    get_enviroramp(r[1], sky);
    for (int i = 0; i < 3; ++i) colour[i] += f * (0.2f * sky[i] - colour[i]);
    const float e1 = std::max(0.0f, (Dot(r, L1) - 0.99f) * 100.0f) * s;
    const float e2 = std::max(0.0f, (Dot(r, L2) - 0.99f) * 100.0f);
    const float k1 = 0.7f * strength * std::pow(e1, 4.0f), k2 = 0.7f * strength * std::pow(e2, 4.0f);
    colour[0] += k1 + 0.16f * k2;
    colour[1] += k1 + 0.16f * k2;
    colour[2] += k1 + 0.32f * k2;
    // The max keeps pow from turning negative channels into NaN.
    for (int i = 0; i < 3; ++i) colour[i] = std::pow(std::max(colour[i], 0.0f), 0.4f);
}

}  // namespace

// The context and pixel are ignored, and the reply's normal is used unsmoothed.
void MellifyGenericMarble(const vort*, float colour[4], int64_t, int64_t, const TransformationReply* reply,
                          const float light1[3], const float light2[3], float strength) {
    GenericMarbleWithNormal(colour, reply, reply->surfaceNormal, light1, light2, strength);
}

void MellifyMetaglobe(const vort* c, float colour[4], int64_t x, int64_t y, const TransformationReply* reply) {
    float n[3];
    fix_diffuse_for_blobs(x, y, c, reply, n);
    GenericMarbleWithNormal(colour, reply, n, kBlobLight1, kBlobLight2, 1.0f);
}

void MellifyMetaglobe_old(const vort*, float colour[4], const TransformationReply* reply) {
    // For c ≥ 0, sqrt(c²k) = c·√k, so full light (k = 1.25) scales each channel by about 1.118.
    const float k = std::clamp(Dot(reply->surfaceNormal, kBlobLight1), 0.0f, 1.0f) * reply->diffuse + 0.25f;
    for (int i = 0; i < 3; ++i) colour[i] = std::sqrt(colour[i] * colour[i] * k);
}

void MellifyFerguson(const vort* c, float colour[4], int64_t x, int64_t y, const TransformationReply* reply) {
    const int32_t region = reply->place;
    // In order: no-direction samples turn transparent, places 2..5 get marble with weak (0.2)
    // highlights, and places 1 and 7 get the lit backdrop. Any other place keeps its colour.
    if (region == kPlaceNoDirection) {
        colour[0] = colour[1] = colour[2] = colour[3] = 0.0f;
        return;
    }
    if (region >= 2 && region <= 5) {
        MellifyGenericMarble(c, colour, x, y, reply, kBlobLight1, kBlobLight2, 0.2f);
        return;
    }
    if (region == 1 || region == 7) {
        std::memcpy(colour, c->backdropColour, 3 * sizeof(float));
        colour[3] = 1.0f;
        // The fill light is remapped from −1..1 to 0..1, so surfaces facing away still get up to
        // 0.2, and k can reach 1.2.
        const float k = std::clamp(Dot(reply->surfaceNormal, kBlobLight1), 0.0f, 1.0f) +
                        0.2f * std::clamp((Dot(reply->surfaceNormal, kBlobLight2) + 1.0f) * 0.5f, 0.0f, 1.0f);
        for (int i = 0; i < 3; ++i) colour[i] = std::sqrt(colour[i] * colour[i] * k);
    }
}

// ---------------------------------------------------------------- steps

void ApplyLinework(int64_t x, int64_t y, float colour[4], const vort* c, const TransformationReply* reply) {
    // Grid settings 2..7 are the same range ShadingIsPlain tests, so the two must change together.
    if (!c || !reply || c->gridSetting < 2 || c->gridSetting > 7) return;
    const float d = std::clamp(derivative_grid_hybrid(reply, x, y, c), 0.0f, 1.0f);
    // The line's weight per pixel of a reduced preview is the full size's.
    const float w = 0.5f * d / float(std::max<int64_t>(c->scale, 1));
    if (w > 0.0f)
        for (int i = 0; i < 3; ++i) colour[i] += w * (c->overlayColour[i] - colour[i]);
}

// This must return false for every mode a ShadeInFull branch tests, or a context with plainShading
// set would skip that effect. A null context also gives false.
bool ShadingIsPlain(const vort* c) {
    if (!c || (c->gridSetting >= 2 && c->gridSetting <= 7) || lighting_setup_for_output_mode(c->outputMode)) return false;
    switch (c->outputMode) {
        case kModeDiscSphereA:
        case kModeDiscSphereB:
        case kModeFoldingSphere:
        case kModeCosineFalloff:
        case kModeBrickPreview:
        case kModeVoxelGlobe:
        case kModeBlobWorld:
        case kModeFerguson: return false;
        default: return true;
    }
}

namespace {

// The shading step of a render whose effects are decided pixel by pixel.
[[gnu::noinline]] void ShadeInFull(int64_t x, int64_t y, float colour[4], const vort* c,
                                   const TransformationReply* reply) {
    const long m = c->outputMode;
    const int32_t region = reply->place;
    const int kind = lighting_setup_for_output_mode(m);
    // Lighting applies only to the lit-surface region of modes with a nonzero lighting setup.
    if (kind && region == kRegionLitSurface) LightTheGlobe(c, colour, reply, kind);
    if (kLightingOption == 26 && region == kRegionLitSurface) colour[3] *= reply->shade;
    // On this mode, regionKind 1 samples below −499 are replaced by an opaque backdrop.
    if (m == kModeDiscSphereB && reply->regionKind == 1 && region < kRegionSpecialBackdrop) {
        std::memcpy(colour, c->backdropColour, 3 * sizeof(float));
        colour[3] = 1.0f;
    } else if (m == kModeDiscSphereA && reply->regionKind == 0 && region == kRegionSecondSurface &&
               reply->shade > 0.0f) {
        // Only a flap whose producer wrote a shade: unshaded flaps keep
        // their colour instead of turning white.
        const float q = std::pow(reply->shade, 4.0f);
        // q = 0 gives white, q = 0.5 gives colour² from both branches, and q = 1 gives black. For
        // example, colour 0.25 (s = 0.5) at q = 0.5 gives 0.0625.
        for (int i = 0; i < 3; ++i) {
            const float s = std::sqrt(std::max(colour[i], 0.0f));
            if (q >= 0.5f) {
                const float w = (2.0f * q - 1.0f) * (2.0f * q - 1.0f);
                colour[i] = std::pow(s * (1.0f - w), 4.0f);
            } else {
                colour[i] = std::pow(1.0f + (s - 1.0f) * 2.0f * q, 4.0f);
            }
        }
    } else if (m == kModeFoldingSphere && region == kRegionSecondSurface) {
        // This moves the colour 60% of the way to white, leaving alpha as it is.
        for (int i = 0; i < 3; ++i) colour[i] += 0.6f * (1.0f - colour[i]);
    }
    // The cleared region is tested after the earlier steps, so transparency overrides whatever
    // they wrote.
    if (region == kRegionCleared) {
        colour[0] = colour[1] = colour[2] = colour[3] = 0.0f;
    } else if (m == kModeCosineFalloff && region == kRegionLitSurface) {
        // The cosine-falloff map's shade is its raw output height.
        const double t = kStripeFrequency * (double(reply->sampleAux) - 0.5) * kStripeScale + 0.25;
        // For example, sampleAux 0 gives t = 0 and k = cos(−π/2) ≈ 0; 0.5 gives k = 1; and 1 gives
        // k ≈ 0.
        const float k = float(std::cos((2.0 * t - 0.5) * kPi));
        for (int i = 0; i < 3; ++i) colour[i] *= k;
    } else if (m == kModeBrickPreview || m == kModeVoxelGlobe) {
        // For c ≥ 0 this is c·√shade, applied in every region of these modes.
        for (int i = 0; i < 3; ++i) colour[i] = std::sqrt(std::max(0.0f, colour[i] * colour[i] * reply->shade));
    } else if (m == kModeBlobWorld && region != kPlaceNoDirection) {
        MellifyMetaglobe(c, colour, x, y, reply);
    } else if (m == kModeFerguson && region != kPlaceNoDirection) {
        MellifyFerguson(c, colour, x, y, reply);
    }
    // Linework runs last, over every region; it mixes only RGB, so cleared samples stay
    // transparent.
    ApplyLinework(x, y, colour, c, reply);
}

}  // namespace

void ApplyMelFX(int64_t x, int64_t y, float colour[4], const vort* c, const TransformationReply* reply) {
    if (!c || !reply) return;
    // plainShading must come from ShadingIsPlain for this same context; otherwise mode effects are
    // skipped.
    if (!c->plainShading) return ShadeInFull(x, y, colour, c, reply);
    if (reply->place == kRegionCleared) colour[0] = colour[1] = colour[2] = colour[3] = 0.0f;
}

void GetArtificialRegionColors(const TransformationReply* reply, const vort* c, float colour[4]) {
    const int32_t region = reply->place;
    auto clear = [&] { colour[0] = colour[1] = colour[2] = colour[3] = 0.0f; };
    // The tests run in order: transparent cases first, then tabs, deep backdrops, brick regions,
    // and finally the region colour.
    if (!c || region == kPlaceNoDirection || region == kRegionCleared) return clear();
    const long m = c->outputMode;
    // The brick preview is excluded here so that all its nonnegative regions, tabs included, reach
    // LegoRegionCodeToNONShadedColor.
    if (region >= kPlaceGlueTabBase && m != kModeBrickPreview) {
        if (kRegionColourSwitches[0] && kRegionColourSwitches[1] && kRegionColourSwitches[2])
            return GetLightFacedexColor(int64_t(reply->faceTag) + 2, colour);
        // Tabs take the tab colour, so that a printed net shows where to
        // glue (the backdrop colour hid them among the gaps).
        std::memcpy(colour, c->regionColour, 3 * sizeof(float));
        colour[3] = 1.0f;
        return;
    }
    if (region < kRegionBackdropBelow) {
        // No second backdrop colour can be set: see-through.
        return clear();
    }
    if (m == kModeBrickPreview && region >= 0) {
        LegoRegionCodeToNONShadedColor(region, colour);
        return;
    }
    if (region >= 0 && kRegionColourSwitches[2] && reply->regionKind != 3)
        return GetLightFacedexColor(int64_t(region) + 2, colour);
    // All four floats are copied, so the region colour's own alpha is kept, unlike the tab branch,
    // which forces 1.
    std::memcpy(colour, c->regionColour, 4 * sizeof(float));
}
