// Where the command's pictures put what a mode draws: the folding sphere's
// glue tab against its strip, and the florets within their frames. The
// pictures are rendered by the command from a picture of one colour and
// read back by ImageMagick.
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
Picture Render(const TempDir& folder, const std::string& mode, int w, int h) {
    const std::string in = folder / "plain.png", out = folder / (mode + ".png"), raw = folder / (mode + ".rgb");
    psdtest::Shell("convert -size 64x32 xc:'#406080' '" + in + "'");
    const struct HostResult r =
        SpawnHost(folder.path,
                  {VORNESK_HOST_PROGRAM, "--plugin", VORNESK_PLUGIN_MODULE, "--quiet", in, "-o", out, "--size",
                   std::to_string(w) + "x" + std::to_string(h), "--output-mode", mode, "--background-color",
                   "#ffffff", "--tab-color", "#ff00ff"},
                  {"VORNESK_SUPPORT_DIR=" + folder.path});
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

// Each floret is centred in its frame and fills it in its tighter
// direction: its margins on opposite sides agree to a pixel or two, and
// the smaller pair is a few pixels.
TEST(ModeFrames, FloretsAreCentredInTheirFrames) {
    TempDir folder;
    // The florets framed by their own box, 163 the starburst first, then
    // three whose canvases centre them.
    for (const char* mode : {"163", "155", "156", "162", "302", "303", "391", "1040", "158", "145", "351"}) {
        SCOPED_TRACE(mode);
        const Picture p = Render(folder, mode, 400, 400);
        ASSERT_EQ(p.w, 400);
        int left = p.w, right = -1, top = p.h, bottom = -1;
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) {
                const uint8_t* c = &p.rgb[(size_t(y) * p.w + x) * 3];
                // Drawn: darker than the white ground by more than an edge's blend.
                if (c[0] + c[1] + c[2] > 3 * 255 - 60) continue;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        ASSERT_GE(right, 0);
        const int marginLeft = left, marginRight = p.w - 1 - right, marginTop = top, marginBottom = p.h - 1 - bottom;
        EXPECT_LE(std::abs(marginLeft - marginRight), 2) << marginLeft << " " << marginRight;
        EXPECT_LE(std::abs(marginTop - marginBottom), 2) << marginTop << " " << marginBottom;
        EXPECT_LE(std::min(marginLeft + marginRight, marginTop + marginBottom), 8);
    }
}

}  // namespace
