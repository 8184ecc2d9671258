// Where the command's pictures put what a mode draws: the folding sphere's
// glue tab against its strip, and the florets, thorns and rinds within
// their frames. The pictures are rendered by the command from a picture of
// one colour and read back by ImageMagick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/cli/spawn_host.h"
#include "tests/files/psd_test_support.h"

namespace {

// A picture the command rendered, as ImageMagick reads it: 8-bit RGB.
struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    bool Is(int x, int y, uint32_t colour) const {
        const uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
        return p[0] == (colour >> 16 & 255) && p[1] == (colour >> 8 & 255) && p[2] == (colour & 255);
    }
};

constexpr uint32_t kBackground = 0xffffff, kTab = 0xff00ff;

// Mode rendered at w x h from a plain blue-grey picture, on white, with
// magenta tabs.
Picture Render(const TempDir& folder, const std::string& mode, int w, int h,
              const std::vector<std::string>& more = {}) {
    const std::string in = folder / "plain.png", out = folder / (mode + ".png"), raw = folder / (mode + ".rgb");
    psdtest::Shell("convert -size 64x32 xc:'#406080' '" + in + "'");
    std::vector<std::string> args = {VORNESK_HOST_PROGRAM, "--plugin", VORNESK_PLUGIN_MODULE, "--quiet", in, "-o", out,
                                     "--size", std::to_string(w) + "x" + std::to_string(h), "--output-mode", mode,
                                     "--background-color", "#ffffff", "--tab-color", "#ff00ff"};
    args.insert(args.end(), more.begin(), more.end());
    const struct HostResult r = SpawnHost(folder.path, args, {"VORNESK_SUPPORT_DIR=" + folder.path});
    EXPECT_EQ(r.status, 0) << mode << ": " << r.err;
    psdtest::Shell("convert '" + out + "' -alpha off -depth 8 'rgb:" + raw + "'");
    const std::vector<uint8_t> bytes = psdtest::ReadAll(raw);
    Picture p;
    if (bytes.size() != size_t(w) * h * 3) {
        ADD_FAILURE() << mode << ": read back " << bytes.size() << " bytes";
        return p;
    }
    p.w = w, p.h = h, p.rgb = bytes;
    return p;
}

// The empty rows and columns on each side of what a picture draws (left,
// right, top, bottom); all -1 when it draws nothing. Drawn: darker than the
// white ground by more than an edge's blend.
struct Margins {
    int left = -1, right = -1, top = -1, bottom = -1;
};
Margins MarginsOf(const Picture& p) {
    int left = p.w, right = -1, top = p.h, bottom = -1;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            const uint8_t* rgb = &p.rgb[(size_t(y) * p.w + x) * 3];
            if (rgb[0] + rgb[1] + rgb[2] > 3 * 255 - 60) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    if (right < 0) return {};
    return {left, p.w - 1 - right, top, p.h - 1 - bottom};
}

// The folding sphere's tab closes its strip of gores into a ring: it lies
// whole in the picture and along the strip's left end, no taller than the
// strip: it neither leaves the picture nor reaches above or below the
// strip.
TEST(ModeFrames, FoldingSphereTabLiesAlongItsStrip) {
    TempDir folder;
    const Picture p = Render(folder, "288", 1024, 512);
    ASSERT_EQ(p.w, 1024);
    int64_t tabPixels = 0, apart = 0;
    int tabRows = 0, widest = 0, faceTop = p.h, faceBottom = -1, tabTop = p.h, tabBottom = -1;
    for (int y = 0; y < p.h; ++y) {
        int first = -1, last = -1;
        for (int x = 0; x < p.w; ++x) {
            const bool tab = p.Is(x, y, kTab);
            if (tab) {
                ++tabPixels;
                if (first < 0) first = x;
                last = x;
            } else if (!p.Is(x, y, kBackground)) {
                faceTop = std::min(faceTop, y), faceBottom = std::max(faceBottom, y);
            }
        }
        if (first < 0) continue;
        ++tabRows;
        tabTop = std::min(tabTop, y), tabBottom = std::max(tabBottom, y);
        widest = std::max(widest, last - first + 1);
        // One tab, in one run, with the strip within 3 pixels of its end.
        bool touches = false;
        for (int x = last + 1; x <= std::min(last + 3, p.w - 1); ++x)
            touches = touches || (!p.Is(x, y, kTab) && !p.Is(x, y, kBackground));
        for (int x = first; x <= last; ++x)
            if (!touches || !p.Is(x, y, kTab)) ++apart;
    }
    EXPECT_GT(tabRows, 100);
    EXPECT_EQ(apart, 0) << "of " << tabPixels << " tab pixels";
    EXPECT_GE(tabTop, faceTop - 1);
    EXPECT_LE(tabBottom, faceBottom + 1);
    // A flap's width: a third of one of 24 gores, the strip and tab filling
    // the width (1024 / 24 / 3 / (1 + 1 / 72) = 14.03 pixels).
    EXPECT_NEAR(widest, 14, 1);
}

// Each figure is centred in its picture: its margins on opposite sides
// agree to a pixel or two. A figure framed by its own box (the florets, the
// thorns) fills its frame in its tighter direction, its smaller pair of
// margins a few pixels; a net keeps its border. The thorns and the rinds
// lie whole inside, no margin empty (a floret may meet the canvas it is
// framed by).
TEST(ModeFrames, FiguresAreWholeAndCentredInTheirFrames) {
    TempDir folder;
    struct Case {
        const char* mode;
        int w, h;
        bool fills, clear;
    } cases[] = {
        // The florets framed by their own box, 163 the starburst first, then
        // three whose canvases centre them.
        {"163", 400, 400, true, false}, {"155", 400, 400, true, false}, {"156", 400, 400, true, false},
        {"162", 400, 400, true, false}, {"302", 400, 400, true, false}, {"303", 400, 400, true, false},
        {"391", 400, 400, true, false}, {"1040", 400, 400, true, false}, {"158", 400, 400, true, false},
        {"145", 400, 400, true, false}, {"351", 400, 400, true, false},
        // The thorns, whose arms reach past the square of their grid, in a
        // picture their height binds and in a square one.
        {"83", 1024, 512, true, true}, {"87", 1024, 512, true, true},
        {"83", 400, 400, true, true}, {"87", 400, 400, true, true},
        // The rinds and the spirals peeled like them: strips, their caps and
        // the smallest pieces inside the net's border.
        {"70", 1024, 512, false, true}, {"71", 1024, 512, false, true}, {"72", 1024, 512, false, true},
        {"248", 1024, 512, false, true}, {"253", 1024, 512, false, true}, {"254", 1024, 512, false, true},
        {"246", 1024, 512, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " at " + std::to_string(c.w) + " x " + std::to_string(c.h));
        const Picture p = Render(folder, c.mode, c.w, c.h);
        ASSERT_EQ(p.w, c.w);
        const Margins m = MarginsOf(p);
        ASSERT_GE(m.left, 0);
        const int marginLeft = m.left, marginRight = m.right, marginTop = m.top, marginBottom = m.bottom;
        if (c.clear)
            EXPECT_GE(std::min({marginLeft, marginRight, marginTop, marginBottom}), 1)
                << marginLeft << " " << marginRight << " " << marginTop << " " << marginBottom;
        EXPECT_LE(std::abs(marginLeft - marginRight), 2) << marginLeft << " " << marginRight;
        EXPECT_LE(std::abs(marginTop - marginBottom), 2) << marginTop << " " << marginBottom;
        if (c.fills) EXPECT_LE(std::min(marginLeft + marginRight, marginTop + marginBottom), 8);
    }
}

// The umbrella's petals reach as far south as its field of view and end at
// the pole: with a field of view past 180 degrees they stay whole in the
// picture, with ground on every side, and centred, instead of running on
// past the pole and off the picture's edges. (At 180 degrees the petals'
// tips meet the frame's edges, as the frame is drawn about them.)
TEST(ModeFrames, UmbrellaStaysInItsFrameAtEveryFieldOfView) {
    TempDir folder;
    for (const char* fov : {"120", "200", "250", "300", "360"}) {
        SCOPED_TRACE(std::string("field of view ") + fov);
        const Picture p = Render(folder, "63", 400, 400, {"--fov", fov});
        ASSERT_EQ(p.w, 400);
        const Margins m = MarginsOf(p);
        ASSERT_GE(m.left, 0);
        EXPECT_GE(std::min({m.left, m.right, m.top, m.bottom}), 1)
            << m.left << " " << m.right << " " << m.top << " " << m.bottom;
        EXPECT_LE(std::abs(m.left - m.right), 2) << m.left << " " << m.right;
        EXPECT_LE(std::abs(m.top - m.bottom), 2) << m.top << " " << m.bottom;
    }
}

}  // namespace
