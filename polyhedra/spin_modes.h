// How the net layout turns each fragment (the polyhedron's spin mode), with
// a the caliper angle of the fragment's least width.
#pragma once

#include <cstdint>

inline constexpr int64_t kSpinUpright = 0;           // pi/2 - a: the least width lies across
inline constexpr int64_t kSpinNone = 1;              // no fragment is turned
inline constexpr int64_t kSpinNoneToo = 2;           // the same, kept apart by the builders
inline constexpr int64_t kSpinToHighestPoint = 3;    // the fragment's highest solid point up
inline constexpr int64_t kSpinToFarthestPoint = 4;   // its hull point farthest from the mean up
inline constexpr int64_t kSpinFlat = 5;              // -a: the least width lies upright
inline constexpr int64_t kSpinDiagonal = 6;          // pi/4 - a
inline constexpr int64_t kSpinEighthTurn = 7;        // pi/4, whatever the width
inline constexpr int64_t kSpinUpsideDown = 8;        // pi - a
