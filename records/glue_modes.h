// The glue (blend) modes: how the rendered picture is laid over the one
// beneath it. The numbers are the ones settings files and scripts store;
// code names a glue mode by its constant here, and its caption (the mode
// catalogue, the dialog's pop-up and the exporters' keywords) comes from
// the one table below.
#pragma once

#include <cstdint>

enum GlueModeCode : int32_t {
    kGlueNormal = 1,
    kGlueProceduralPlus,
    kGlueProceduralMinus,
    kGlueDifference,
    kGlueLighten,
    kGlueDarken,
    kGlueAdd,
    kGlueSubtract,
    kGlueMultiply,
    kGlueScreen,
    kGlueHardLight,
    kGlueOverlay,
    kGlueSuperlay,
    kGlueExclusion,
    kGlueColor,
    kGlueLuminance,
    kGlueLinearLight,
    kGluePinLight,
    kGlueSpinLight,
    kGlueVividA,
    kGlueVividB,
    kGlueSaturation,
    kGlueHue,
    kGlueSimilarity,
    kGlueCross,
    kGlueHardDiff,
    kGlueSoftLight,
    kGlueBright,
    kGlueDim,
    kGlueDodge,
    kGlueBurn,
    kGlueAce,
    kGlueKing,
    kGlueQueen,
    kGlueJack,
    kGlueAnd,
    kGlueOr,
    kGlueXor,
    kGlueMultibright,
    kGlueHot,
    kGlueCold,
    kGlueWet,
    kGlueDry,
    kGlueUp,
    kGlueDown,
    kGlueWax,
    kGlueWane,
    kGlueNorth,
    kGlueSouth,
    kGlueEast,
    kGlueWest,
    kGlueHardMix,
    kGlueFrontal,
    kGlueParietal,
    kGlueTemporal,
    kGlueOccipital,
    kGlueLimbic,
    kGlueDextrous,
    kGlueSinister,
    kGlueAnterior,
    kGluePosterior,
    kGlueScreendim,
    kGlueStarbright,
    kGlueGlow,
    kGlueReflect,
    kGlueShimmer,
    kGlueLustre,
    kGlueNegation,
    kGlueContrastNegate,
};

constexpr int kGlueModeCount = kGlueContrastNegate;

// Captions indexed by mode number.
inline constexpr const char* kGlueModeCaptions[kGlueModeCount + 1] = {
    "",  // 0 is no mode
    "normal",      "procedural +", "procedural -", "difference",   "lighten",
    "darken",      "add",          "subtract",     "multiply",     "screen",
    "hard light",  "overlay",      "superlay",     "exclusion",    "color",
    "luminance",   "linear light", "pin light",    "spin light",   "vivid a",
    "vivid b",     "saturation",   "hue",          "similarity",   "cross",
    "hard diff",   "soft light",   "bright",       "dim",          "dodge",
    "burn",        "ace",          "king",         "queen",        "jack",
    "and",         "or",           "xor",          "multibright",  "hot",
    "cold",        "wet",          "dry",          "up",           "down",
    "wax",         "wane",         "north",        "south",        "east",
    "west",        "hard mix",     "frontal",      "parietal",     "temporal",
    "occipital",   "limbic",       "dextrous",     "sinister",     "anterior",
    "posterior",   "screendim",    "starbright",   "glow",         "reflect",
    "shimmer",     "lustre",       "negation",     "contrast negate",
};

// The caption of glue mode 1..69; the empty string for any other number.
inline const char* GlueCaption(int mode) {
  return (mode >= 1 && mode <= kGlueModeCount) ? kGlueModeCaptions[mode] : "";
}
