// Nothing a mode draws lies past its frame. The mode's own road (default
// settings, as a render sets it up) is asked for positions in thin bands
// just outside each edge of the picture: a figure on a background (a net,
// a floret, a world map with an outline, a strip of gores with its tab)
// draws nothing there, else part of it is cut off by the picture's edge.
// The modes that fill their frame by design go on past it: views cut by
// their field of view, maps cut because they never end, repeating tilings;
// the lens strips and bands that run across the width only past the sides.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "shell/mode_catalogue.h"
#include "shell/renderable.h"
#include "tests/render/sphere_coverage.h"

namespace {

enum Fills { kNowhere, kAcross, kEverywhere };

struct FillRow {
    int32_t mode;
    Fills fills;
};

// The modes whose picture goes on past its frame.
constexpr FillRow kFillers[] = {
    // Views: what the frame shows of a view as wide as its field of view.
    {14, kEverywhere}, {15, kEverywhere}, {16, kEverywhere}, {24, kEverywhere}, {52, kEverywhere},
    {56, kEverywhere}, {57, kEverywhere}, {58, kEverywhere}, {60, kEverywhere}, {82, kEverywhere},
    {85, kEverywhere}, {135, kEverywhere}, {136, kEverywhere}, {255, kEverywhere}, {297, kEverywhere},
    {298, kEverywhere}, {349, kEverywhere}, {350, kEverywhere},
    // Maps that never end, cut by the frame: a cylinder's height, Mercator's
    // poles at infinity, the plane squared or cubed, the tall and the plus
    // layouts.
    {17, kEverywhere}, {62, kEverywhere}, {65, kEverywhere}, {66, kEverywhere}, {67, kEverywhere},
    {68, kEverywhere}, {81, kEverywhere}, {89, kEverywhere},
    // Tilings and mirror images that repeat past the frame.
    {64, kEverywhere}, {368, kEverywhere}, {369, kEverywhere}, {370, kEverywhere}, {899, kEverywhere},
    // Strips across the width: the lens strips, the repeating cylinder, the
    // hyperbolic bands.
    {18, kAcross}, {88, kAcross}, {138, kAcross}, {374, kAcross}, {378, kAcross}, {382, kAcross},
};

// Modes drawn by a route of their own that the road here does not set up:
// the solids laid out in pieces and the ray-marched globes. The command's
// frame test renders those.
constexpr int32_t kOwnRoute[] = {45,  256, 257, 258, 259, 260, 261,  262,  289,  290,  291,
                                 294, 295, 296, 394, 395, 396, 1047, 1048, 1049, 1050};

Fills FillsOf(int32_t mode) {
    for (const FillRow& r : kFillers)
        if (r.mode == mode) return r.fills;
    return kNowhere;
}

// What the road draws in bands 0.3%, 1% and 3% of the picture past each
// edge (top, bottom, left, right), at 400 places along it each.
struct PastTheFrame {
    int drawn[4] = {0, 0, 0, 0};
};

PastTheFrame Probe(sphere_coverage::Road& road, int aspect) {
    PastTheFrame p;
    constexpr int kAlong = 400;
    for (int i = 0; i < kAlong; ++i) {
        const float t = (i + 0.5f) / kAlong;
        for (float k : {0.003f, 0.01f, 0.03f}) {
            const float ku = k / float(aspect);
            p.drawn[0] += road.Draws(t, -k);
            p.drawn[1] += road.Draws(t, 1.0f + k);
            p.drawn[2] += road.Draws(-ku, t);
            p.drawn[3] += road.Draws(1.0f + ku, t);
        }
    }
    return p;
}

TEST(FigureFrames, NothingIsDrawnPastTheFrame) {
    int probed = 0;
    for (int32_t mode = 1; mode <= 1050; ++mode) {
        if (!IsValidOutputMode(mode) || !OutputModeIsRenderable(mode)) continue;
        if (std::find(std::begin(kOwnRoute), std::end(kOwnRoute), mode) != std::end(kOwnRoute)) continue;
        const Fills fills = FillsOf(mode);
        for (int aspect : {2, 1}) {
            SCOPED_TRACE("output mode " + std::to_string(mode) + " " + VorneskOutputModeName(mode) + ", " +
                         std::to_string(aspect) + ":1");
            RenderRig rig;
            sphere_coverage::Road road(rig, mode, aspect, 1);
            ASSERT_TRUE(road.Prepared());
            ++probed;
            const PastTheFrame p = Probe(road, aspect);
            const int above = p.drawn[0] + p.drawn[1], beside = p.drawn[2] + p.drawn[3];
            switch (fills) {
                case kNowhere:
                    EXPECT_EQ(above + beside, 0) << "past the top " << p.drawn[0] << ", the bottom " << p.drawn[1]
                                                 << ", the left " << p.drawn[2] << ", the right " << p.drawn[3];
                    break;
                case kAcross:
                    EXPECT_EQ(above, 0) << "past the top " << p.drawn[0] << ", the bottom " << p.drawn[1];
                    EXPECT_GT(beside, 0) << "a strip across the width that stops short of the sides";
                    break;
                case kEverywhere: EXPECT_GT(above + beside, 0) << "a view or map that stops short of its frame"; break;
            }
        }
    }
    EXPECT_GT(probed, 900);
}

// The umbrella at every field of view: its petals lie inside the frame and
// nothing is drawn apart from the flower (a wide field once left faint specks
// about it, out to the frame's edge, where the gores' latitude had not
// converged and their longitude fell back to the middle of the gore).
// Drawn on a grid of 360 rows.
TEST(FigureFrames, UmbrellaIsOneFlowerInsideItsFrameAtEveryFieldOfView) {
    constexpr int kSide = 360;
    for (float fov : {30.0f, 90.0f, 150.0f, 180.0f, 200.0f, 240.0f, 270.0f, 300.0f, 330.0f, 360.0f})
        for (int aspect : {2, 1}) {
            SCOPED_TRACE("field of view " + std::to_string(fov) + ", " + std::to_string(aspect) + ":1");
            RenderRig rig;
            rig.params->FOV = fov;
            rig.params->fovDegrees = int32_t(fov);
            sphere_coverage::Road road(rig, 63, aspect, 1);
            ASSERT_TRUE(road.Prepared());
            const PastTheFrame p = Probe(road, aspect);
            EXPECT_EQ(p.drawn[0] + p.drawn[1] + p.drawn[2] + p.drawn[3], 0);
            // The drawn samples of a grid over the frame, and how many pieces
            // they make (touching across a corner counts as one).
            const int w = kSide * aspect, h = kSide;
            std::vector<int8_t> drawn(size_t(w) * h);
            int count = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    drawn[size_t(y) * w + x] = road.Draws((x + 0.5f) / w, (y + 0.5f) / h);
                    count += drawn[size_t(y) * w + x];
                }
            ASSERT_GT(count, 0);
            // Each piece of the flower (its petals may touch only at a
            // corner) reaches the middle of the frame; a speck does not.
            int pieces = 0, specks = 0, speckSamples = 0;
            std::vector<int> stack;
            for (int s = 0; s < w * h; ++s) {
                if (drawn[size_t(s)] != 1) continue;
                ++pieces;
                int size = 0;
                double nearest = 1e9;
                drawn[size_t(s)] = 2;
                stack.push_back(s);
                while (!stack.empty()) {
                    const int q = stack.back();
                    stack.pop_back();
                    ++size;
                    const int qx = q % w, qy = q / w;
                    nearest = std::min(nearest, std::hypot(qx + 0.5 - 0.5 * w, qy + 0.5 - 0.5 * h) / h);
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) {
                            const int nx = qx + dx, ny = qy + dy;
                            if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                            int8_t& n = drawn[size_t(ny) * w + nx];
                            if (n == 1) n = 2, stack.push_back(ny * w + nx);
                        }
                }
                if (nearest > 0.05) ++specks, speckSamples += size;
            }
            EXPECT_EQ(specks, 0) << speckSamples << " samples in " << specks << " specks apart from the flower of "
                                 << pieces - specks << " pieces";
        }
}

// The flakes keep a margin on every side, as the other florets do: the
// points of their lobes once reached the first or last row (3 and 5 lobes,
// framed by their own box, whose points fell between the rays that measure
// it). Nothing is drawn within 0.3% of an edge, and the figure comes within
// 1.5% of two opposite edges (it fills its frame).
TEST(FigureFrames, FlakesKeepAMarginOnEverySide) {
    constexpr int kAlong = 4000;
    for (int32_t mode : {389, 390, 391})
        for (int aspect : {2, 1}) {
            SCOPED_TRACE("output mode " + std::to_string(mode) + ", " + std::to_string(aspect) + ":1");
            RenderRig rig;
            sphere_coverage::Road road(rig, mode, aspect, 1);
            ASSERT_TRUE(road.Prepared());
            // Drawn at depth k inside the top, bottom, left and right edges.
            auto drawnAt = [&](float k, int side) {
                int n = 0;
                const float ku = k / float(aspect);
                for (int i = 0; i < kAlong; ++i) {
                    const float t = (i + 0.5f) / kAlong;
                    switch (side) {
                        case 0: n += road.Draws(t, k); break;
                        case 1: n += road.Draws(t, 1.0f - k); break;
                        case 2: n += road.Draws(ku, t); break;
                        default: n += road.Draws(1.0f - ku, t); break;
                    }
                }
                return n;
            };
            for (int side = 0; side < 4; ++side)
                for (float k : {0.0005f, 0.0015f, 0.003f}) EXPECT_EQ(drawnAt(k, side), 0) << "side " << side << " at " << k;
            const bool tall = drawnAt(0.015f, 0) > 0 && drawnAt(0.015f, 1) > 0;
            const bool wide = drawnAt(0.015f, 2) > 0 && drawnAt(0.015f, 3) > 0;
            EXPECT_TRUE(tall || wide);
        }
}

}  // namespace
