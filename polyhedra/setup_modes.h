// Set-up modes: how much of a solid's net the general set-up builds.
#pragma once

#include <cstdint>

inline constexpr int64_t kSetUpNet = 0;                    // the table's net, origami tabs by style
inline constexpr int64_t kSetUpTabbedNet = 1;              // linked net, glue tabs on one side of each seam
inline constexpr int64_t kSetUpRelinkedNet = 2;            // net faces linked afresh, crevice regions
inline constexpr int64_t kSetUpTabbedNetWithCrevices = 3;  // linked net, tabs and crevice regions
inline constexpr int64_t kSetUpUntriangulatedNet = 4;      // the net's faces, never cut into triangles
inline constexpr int64_t kSetUpNetWithCrevices = 6;        // linked net with crevice regions, no tabs
inline constexpr int64_t kSetUpSolidOnly = 7;              // the solid without a net
