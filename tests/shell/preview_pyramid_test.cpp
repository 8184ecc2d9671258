// The preview pyramid's copy and scale operations.
#include <gtest/gtest.h>

#include <memory>

#include "platform/host/filter_record.h"
#include "pyramid/mipmap.h"
#include "pyramid/pixels.h"
#include "pyramid/pyramid.h"
#include "records/data.h"
#include "host_access/host_rects.h"
#include "shell/preview_pyramid.h"

namespace {

// Each test gets an 8-bit colour preview pyramid with sides of kPreviewPyramidSide, and a source
// descriptor whose procs are set but which has no pixels until it is allocated. TearDown frees
// both of them.
struct PreviewFixture : ::testing::Test {
    BufferProcs procs{};
    std::unique_ptr<Data> data = std::make_unique<Data>();
    PyramidDescriptor source{};

    void SetUp() override {
        InitPyramidProcs(&data->previewPyramid, &procs);
        // TryToAllocatePyramid_2006 returns 1 on success, and the fixture stops the test on any
        // other result.
        ASSERT_EQ(TryToAllocatePyramid_2006(&data->previewPyramid, kPreviewPyramidSide, kPreviewPyramidSide,
                                            kPyrColour8, 0, 0), 1);
        InitPyramidProcs(&source, &procs);
    }
    void TearDown() override {
        DisposePyramidData(&data->previewPyramid);
        DisposePyramidData(&source);
    }
    // A source whose red channel is the column and green the row.
    void MakeSource(int64_t w, int64_t h, int64_t kind) {
        ASSERT_EQ(TryToAllocatePyramid_2006(&source, w, h, kind, 0, 0), 1);
        for (int64_t y = 0; y < h; y++)
            for (int64_t x = 0; x < w; x++) {
                // Red is x/(w-1) and green is y/(h-1), so the first column and row read 0 and the
                // last read 1, while blue and alpha stay fixed.
                const float c[4] = {float(x) / float(w - 1), float(y) / float(h - 1), 0.25f, 1.0f};
                set_intcoord_unitary_color(x, y, &source, 0, c);
            }
        // Builds the smaller levels, which the filled-preview test reads at level 1.
        paint_mipmap_of_pyramid(&source);
    }
};

TEST_F(PreviewFixture, PartOfALevelIsCopiedPixelForPixelToTheCorner) {
    MakeSource(300, 200, kPyrColour8);
    // Covers rows 50 to 59 and columns 100 to 139, 10 by 40 pixels, which the loop compares
    // against source offset (100, 50).
    const VRect rect{50, 100, 60, 140};  // top, left, bottom, right
    CopyPartOfPyrAtLevelIntoPyr(&source, 0, rect, &data->previewPyramid);
    for (int64_t y = 0; y < 10; y++)
        for (int64_t x = 0; x < 40; x++) {
            float a[4], b[4];
            get_intcoord_unitary_color(x + 100, y + 50, &source, 0, a);
            get_intcoord_unitary_color(x, y, &data->previewPyramid, 0, b);
            for (int c = 0; c < 4; c++) ASSERT_EQ(a[c], b[c]) << x << "," << y;
        }
}

TEST_F(PreviewFixture, GreyKindsArriveAsGrey) {
    ASSERT_EQ(TryToAllocatePyramid_2006(&source, 20, 20, kPyrGrey8, 0, 0), 1);
    for (int64_t y = 0; y < 20; y++)
        for (int64_t x = 0; x < 20; x++) set_intcoord_unitary_grey(x, y, &source, 0, float(x * 10) / 255.0f);
    CopyPartOfPyrAtLevelIntoPyr(&source, 0, VRect{0, 0, 20, 20}, &data->previewPyramid);
    float c[4];
    get_intcoord_unitary_color(7, 3, &data->previewPyramid, 0, c);
    EXPECT_NEAR(c[0], 70.0f / 255.0f, 1e-6);
    EXPECT_EQ(c[0], c[1]);
    EXPECT_EQ(c[1], c[2]);
}

TEST_F(PreviewFixture, RectanglesReachingPastEitherPictureAreClipped) {
    MakeSource(64, 64, kPyrColour8);
    // Past the source's right and bottom, and starting above its top: nothing
    // out of bounds is read or written (the sanitizer build checks).
    CopyPartOfPyrAtLevelIntoPyr(&source, 0, VRect{-10, 30, 500, 500}, &data->previewPyramid);
    float a[4], b[4];
    // After clipping, source (33, 5) lands at preview (3, 5). The left of 30 shifts columns by 30,
    // while the top of -10 leaves rows where they are.
    get_intcoord_unitary_color(33, 5, &source, 0, a);
    get_intcoord_unitary_color(3, 5, &data->previewPyramid, 0, b);
    EXPECT_EQ(a[0], b[0]);
    EXPECT_EQ(a[1], b[1]);
}

TEST_F(PreviewFixture, FilledPreviewScalesTheRectangleOntoTheWholePreview) {
    MakeSource(512, 512, kPyrColour8);
    // The left half of the picture at level 1 (256 x 128 there).
    Build_filled_preview_from_pyr(data.get(), &source, 1, VRect{0, 0, 256, 128});
    float left[4], right[4], bottom[4];
    // The sample points sit a few pixels in from the preview's edges, and the 0.03 tolerance
    // allows for the scaling.
    get_intcoord_unitary_color(2, 64, &data->previewPyramid, 0, left);
    get_intcoord_unitary_color(125, 64, &data->previewPyramid, 0, right);
    get_intcoord_unitary_color(64, 125, &data->previewPyramid, 0, bottom);
    // Red follows the column across the left half only (0 .. 0.5).
    EXPECT_NEAR(left[0], 0.0f, 0.03f);
    EXPECT_NEAR(right[0], 0.5f, 0.03f);
    // Green spans the whole height.
    EXPECT_NEAR(bottom[1], 1.0f, 0.03f);
}

TEST_F(PreviewFixture, PreviewAndAnotherPyramidCopyBothWays) {
    MakeSource(kPreviewPyramidSide, kPreviewPyramidSide, kPyrColour8);
    // Both pyramids have the preview's side, so a pixel can be compared raw, as a packed 32-bit
    // sample.
    CopyPyramidIntoPreview(data.get(), &source);
    EXPECT_EQ(get_pyramid_sample_point4_raw(77, 33, &data->previewPyramid, 0),
              get_pyramid_sample_point4_raw(77, 33, &source, 0));
    Build_blank_preview(data.get());
    // Copying the blank preview back shows that the copy also runs the other way, since the source
    // now holds the ramp.
    CopyPreviewIntoPyramid(data.get(), &source);
    EXPECT_EQ(get_pyramid_sample_point4_raw(10, 20, &source, 0), get_pyramid_sample_point4_raw(10, 20, &data->previewPyramid, 0));
}

TEST_F(PreviewFixture, TheBlankPreviewIsAVerticalRamp) {
    Build_blank_preview(data.get());
    for (int64_t y : {0, 1, 64, 127})
        for (int64_t x : {0, 77, 127}) {
            // Row y holds grey 255 - y in its upper three bytes and 255 in the lowest, so row 0 is
            // white and row 127 is grey 128.
            const uint32_t grey = uint32_t(255 - y);
            EXPECT_EQ(get_pyramid_sample_point4_raw(x, y, &data->previewPyramid, 0),
                      (grey << 24) | (grey << 16) | (grey << 8) | 255u)
                << x << "," << y;
        }
}

// The ramp covers the top-left 128 x 128 that lies inside the preview: a
// smaller one is ramped whole, a larger one keeps what lies outside.
TEST_F(PreviewFixture, TheBlankRampStaysInsideThePreviewAndItsCorner) {
    const uint32_t kept = 0x0A141E28u;   // a colour the ramp never gives
    struct Case {
        int64_t w, h;
        int64_t x, y;
        uint32_t want;
    };
    const auto grey = [](uint32_t g) { return g << 24 | g << 16 | g << 8 | 255u; };
    // In the 60 by 30 preview, point (59, 29) gets 255 - 29 = 226. In the 200 by 150 preview the
    // ramp ends at row and column 127, so points at 128 or beyond keep the fill.
    const Case cases[] = {{60, 30, 59, 29, grey(226)}, {60, 30, 0, 0, grey(255)},
                          {200, 150, 127, 127, grey(128)}, {200, 150, 128, 10, kept},
                          {200, 150, 10, 128, kept}, {200, 150, 199, 149, kept}};
    for (const Case& k : cases) {
        // Each case rebuilds the preview at its own size, and TearDown frees the last one.
        DisposePyramidData(&data->previewPyramid);
        InitPyramidProcs(&data->previewPyramid, &procs);
        ASSERT_EQ(TryToAllocatePyramid_2006(&data->previewPyramid, k.w, k.h, kPyrColour8, 0, 0), 1);
        for (int64_t y = 0; y < k.h; ++y)
            for (int64_t x = 0; x < k.w; ++x) set_pyramid_sample_point4(x, y, &data->previewPyramid, 0, 10, 20, 30, 40);
        Build_blank_preview(data.get());
        EXPECT_EQ(get_pyramid_sample_point4_raw(k.x, k.y, &data->previewPyramid, 0), k.want)
            << k.w << "x" << k.h << " at " << k.x << "," << k.y;
    }
}

TEST_F(PreviewFixture, NothingHappensWithoutPreviewTiles) {
    MakeSource(32, 32, kPyrColour8);
    // Freeing the preview's tiles first makes each call below return without writing, so the
    // source pixel is unchanged.
    DisposePyramidData(&data->previewPyramid);
    const uint32_t before = get_pyramid_sample_point4_raw(5, 5, &source, 0);
    CopyPreviewIntoPyramid(data.get(), &source);
    CopyPyramidIntoPreview(data.get(), &source);
    Build_filled_preview_from_pyr(data.get(), &source, 0, VRect{0, 0, 32, 32});
    EXPECT_EQ(get_pyramid_sample_point4_raw(5, 5, &source, 0), before);
}

}  // namespace
