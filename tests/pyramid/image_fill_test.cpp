// Host chunks into level-0 tiles, laid out as the host delivers them
// (interleaved planes, rows padded to 16 bytes, no byte beyond the last
// row), Core Graphics images stretched into pyramids, grey into alpha.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "platform/host/filter_record.h"
#include "pyramid/image_fill.h"
#include "records/plugin_globals.h"
#include "pyramid/level_paint.h"
#include "pyramid_fixture.h"
#include "pyramid/pixels.h"

namespace {

// A chunk of w x h pixels of `planes` samples at `depth`, in the host's
// layout; the buffer ends exactly after the last sample of the last row.
struct HostBuffer {
    // Holds exactly the bytes the host would deliver; the chunk points into it.
    std::vector<uint8_t> bytes;
    // The row stride, rounded up to a multiple of 16 bytes.
    int64_t rowBytes;
    // Describes the buffer to the copy code; its pixel pointer points into the vector, so it is
    // valid only while this struct lives.
    HostPixelChunk chunk;
};

HostBuffer MakeChunk(int64_t w, int64_t h, int64_t planes, bool colour, bool alpha, int64_t depth, uint32_t seed) {
    HostBuffer b;
    // Bytes per sample: 1, 2 or 4.
    const int64_t bps = depth / 8;
    // Rows are padded to 16 bytes. For example, 18 pixels of 3 planes at 8 bits use 54 bytes and
    // get a stride of 64.
    b.rowBytes = (w * planes * bps + 15) / 16 * 16;
    // The last row gets no padding, so any read past its final sample falls outside the vector.
    b.bytes.resize(size_t(b.rowBytes * (h - 1) + w * planes * bps));
    std::mt19937 rng(seed);
    for (int64_t y = 0; y < h; ++y)
        for (int64_t i = 0; i < w * planes; ++i) {
            uint8_t* p = &b.bytes[size_t(y * b.rowBytes + i * bps)];
            if (depth == 8) *p = uint8_t(rng());
            else if (depth == 16) {
                // 16-bit samples stay within 0..32768, the range where 32768 is full.
                const uint16_t v = uint16_t(rng() % 32769);
                std::memcpy(p, &v, 2);
            } else {
                // Float samples are multiples of 0.001 between 0 and 1.
                const float f = float(rng() % 1001) / 1000.0f;
                std::memcpy(p, &f, 4);
            }
        }
    // The transparency plane, when there is one, is the last plane; -1 marks a chunk without one.
    b.chunk = HostPixelChunk{b.bytes.data(), b.rowBytes, w, h, planes, depth, colour, alpha ? planes - 1 : -1};
    return b;
}

// Reads a raw sample with no scaling. Sample s of pixel x sits (x x planes + s) x bytes-per-sample
// into row y, so a copy that changed a value shows up as a difference.
double HostValue(const HostBuffer& b, int64_t x, int64_t y, int64_t sample) {
    const int64_t bps = b.chunk.depth / 8;
    const uint8_t* p = &b.bytes[size_t(y * b.rowBytes + (x * b.chunk.pixelSamples + sample) * bps)];
    if (bps == 1) return *p;
    if (bps == 2) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

// Float pyramids are read as floats, and the other kinds as integers in their own scale, so
// equality with HostValue needs no conversion.
double Component(const PyramidDescriptor* pyr, int64_t x, int64_t y, int k) {
    if (pyr->kind == kPyrColourFloat) {
        float v[4];
        get_pyramid_sample_point128bit_floats(x, y, pyr, 0, v);
        return v[k];
    }
    int64_t c[4];
    get_pyramid_sample_pointColorcall(x, y, pyr, 0, &c[0], &c[1], &c[2], &c[3]);
    return double(c[k]);
}

TEST(HostChunk, EveryDepthPlaneCountAndTransparencyEntersTheTileUnchanged) {
    struct Case {
        int64_t depth, planes;
        bool colour, alpha;
    };
    // 8-bit colour without transparency is copied a word at a time: three
    // planes and four (transparency not copied).
    for (const Case& k : {Case{8, 3, true, false}, Case{8, 4, true, true}, Case{8, 4, true, false},
                          Case{8, 1, false, false}, Case{8, 2, false, true},
                          Case{16, 3, true, false}, Case{16, 2, false, true}, Case{32, 4, true, true}, Case{32, 1, false, false}}) {
        // The pyramid kind follows the depth alone, so grey chunks of one or two planes also land
        // in colour pyramids.
        const int64_t kind = k.depth == 8 ? kPyrColour8 : k.depth == 16 ? kPyrColour16 : kPyrColourFloat;
        // Two tile columns: the second holds 530 - 512 = 18 columns.
        TestPyramid p(530, 7, kind, 0);
        ASSERT_TRUE(p.ok);
        // This is the alpha expected wherever the chunk has no transparency: fully opaque in each
        // depth's own scale.
        const double full = k.depth == 8 ? 255 : k.depth == 16 ? 32768 : 1.0;
        for (int64_t t = 0; t < 2; ++t) {
            const int64_t w = t == 0 ? 512 : 18;
            // A seed that differs per case and per tile keeps the two tiles' contents different,
            // so a swapped or shifted copy is caught.
            const HostBuffer b = MakeChunk(w, 7, k.planes, k.colour, k.alpha, k.depth, uint32_t(k.depth + k.planes + t));
            // The second coordinate is the column where tile t begins: 0, then 512.
            CopyHostChunkToTile(b.chunk, VPoint{0, static_cast<int32_t>(t * 512)}, p.get(), p->firstTile[0] + t);
            for (int64_t y = 0; y < 7; ++y)
                for (int64_t x = 0; x < w; ++x)
                    for (int c = 0; c < 4; ++c) {
                        // A grey chunk repeats plane 0 in all three colour components. A fourth
                        // plane that is not transparency is ignored, and alpha is then full.
                        const double want = c == 3 ? (k.alpha ? HostValue(b, x, y, k.planes - 1) : full)
                                                   : HostValue(b, x, y, k.colour ? c : 0);
                        ASSERT_EQ(Component(p.get(), t * 512 + x, y, c), want)
                            << k.depth << "-bit " << k.planes << " planes: " << x << "," << y << " c" << c;
                    }
        }
    }
}

TEST(HostChunk, ShortOrMismatchedChunksCopyOnlyWhatIsThere) {
    TestPyramid p(20, 10, kPyrColour8, 0), wide(20, 10, kPyrColour16, 0);
    ASSERT_TRUE(p.ok && wide.ok);
    PaintLevelWords(p.get(), 0xDEADBEEFu);
    // A 12 x 4 chunk of 3 planes covers only the top-left corner of the 20 x 10 tile.
    const HostBuffer b = MakeChunk(12, 4, 3, true, false, 8, 1);   // fewer columns and rows than the tile
    CopyHostChunkToTile(b.chunk, VPoint{0, 0}, p.get(), p->firstTile[0]);
    // The last copied pixel has no transparency plane, so its alpha is full.
    EXPECT_EQ(get_pyramid_sample_point4_raw(11, 3, p.get(), 0) & 255, 255u);
    // One column to the right and one row below, the paint is untouched.
    EXPECT_EQ(get_pyramid_sample_point4_raw(12, 3, p.get(), 0), 0xDEADBEEFu);
    EXPECT_EQ(get_pyramid_sample_point4_raw(0, 4, p.get(), 0), 0xDEADBEEFu);
    // An 8-bit chunk is no food for a 16-bit pyramid; tiles of other levels are refused.
    for (int64_t y = 0; y < 10; ++y)
        for (int64_t x = 0; x < 20; ++x) set_pyramid_sample_point64bit(x, y, wide.get(), 0, 1, 2, 3, 4);
    // An 8-bit chunk into a 16-bit tile is refused, so c[0] keeps the 1 written above.
    CopyHostChunkToTile(b.chunk, VPoint{0, 0}, wide.get(), wide->firstTile[0]);
    int64_t c[4];
    get_pyramid_sample_point64bit(0, 0, wide.get(), 0, &c[0], &c[1], &c[2], &c[3]);
    EXPECT_EQ(c[0], 1);
    // firstTile[1] is a tile of level 1, which the copy leaves alone.
    CopyHostChunkToTile(b.chunk, VPoint{0, 0}, p.get(), p->firstTile[1]);
    EXPECT_EQ(get_pyramid_sample_point4_raw(0, 0, p.get(), 1), 0xDEADBEEFu);
    // Acceptance follows whether the depth matches the kind: 8 with 8-bit colour, 16 with 16-bit,
    // 32 with float, and 8 is refused for 16-bit.
    EXPECT_TRUE(HostImageSuitsPyramidKind(3, 8, kPyrColour8));
    EXPECT_TRUE(HostImageSuitsPyramidKind(10, 16, kPyrColour16));
    EXPECT_FALSE(HostImageSuitsPyramidKind(1, 8, kPyrColour16));
    EXPECT_TRUE(HostImageSuitsPyramidKind(17, 32, kPyrColourFloat));
}

// The host's buffer lies where its input rectangle says: the filter
// rectangle's origin (60, 40) at input rate 2 puts level-0 pixel (x, y) at
// host pixel (x + 30, y + 20). A band of rows 500..529 and columns
// 300..699 crosses into four tiles; each takes its own part of the band,
// pixel (x, y) from buffer row y - 500 and column x - 300, and nothing else.
TEST(HostChunk, TheHostsBufferEntersTheTilesItCoversWhereItsRectangleSays) {
    TestPyramid p(1000, 700, kPyrColour8, 0);
    ASSERT_TRUE(p.ok);
    PaintLevelWords(p.get(), 0xDEADBEEFu);
    // Each row carries 5 spare bytes, so the copy must step by inRowBytes, not by 3 x columns.
    const int rows = 30, columns = 400, rowBytes = columns * 3 + 5;
    std::vector<uint8_t> buffer(size_t(rows) * rowBytes);
    std::mt19937 rng(3);
    for (uint8_t& b : buffer) b = uint8_t(rng());
    auto record = std::make_unique<FilterRecord>();
    // Zeroing the whole record leaves every field not set below at 0.
    std::memset(static_cast<void*>(record.get()), 0, sizeof(FilterRecord));
    record->imageMode = imageModeRGB;
    record->depth = 8;
    record->planes = 3;
    record->inLoPlane = 0;
    record->inHiPlane = 2;
    record->filterCase = filterCaseFlatImageNoSelection;
    record->floatCoord = Point{40, 60};
    record->inputRate = FixedFromInt(2);
    // The band's first row 500 and first column 300 are shifted by (20, 30), and the bottom and
    // right edges add the row and column counts. Host row 520 is therefore level row 500.
    record->inRect = Rect{500 + 20, 300 + 30, 500 + 20 + rows, 300 + 30 + columns};
    record->inData = buffer.data();
    record->inRowBytes = rowBytes;
    // The copy reads the global record, which is cleared afterwards so nothing later reaches it
    // once the unique_ptr frees it.
    gFilterRecord = record.get();
    // Every level-0 tile is offered, including those the band misses; those must keep their paint.
    for (int64_t i = p->firstTile[0]; i <= p->lastTile[0]; ++i) CopyInRectToTile(p.get(), i);
    gFilterRecord = nullptr;
    int64_t wrong = 0, inside = 0;
    for (int64_t y = 0; y < 700; ++y)
        for (int64_t x = 0; x < 1000; ++x) {
            uint32_t want = 0xDEADBEEFu;
            if (y >= 500 && y < 500 + rows && x >= 300 && x < 300 + columns) {
                const uint8_t* s = &buffer[size_t(y - 500) * rowBytes + size_t(x - 300) * 3];
                // Three planes and no transparency give an opaque word packed as R, G, B, FF.
                want = uint32_t(s[0]) << 24 | uint32_t(s[1]) << 16 | uint32_t(s[2]) << 8 | 255u;
                ++inside;
            }
            wrong += get_pyramid_sample_point4_raw(x, y, p.get(), 0) != want;
        }
    // 30 x 400 = 12000 pixels lie inside the band.
    EXPECT_EQ(inside, rows * columns);
    EXPECT_EQ(wrong, 0);
}

TEST(HostChunk, MaskBytesEnterAGreyTile) {
    TestPyramid p(600, 5, kPyrGrey8, 0);
    ASSERT_TRUE(p.ok);
    PaintLevelSolidColor1(p.get(), 0, 0);
    // There are four rows of 96 bytes and a last row of 88 bytes, with no padding after it.
    std::vector<uint8_t> mask(size_t(96 * 4 + 88));
    for (size_t i = 0; i < mask.size(); ++i) mask[i] = uint8_t(i * 13);
    // The second tile begins at column 512 and holds 600 - 512 = 88 columns, matching the mask
    // width. The stride is 96.
    CopyMaskChunkToTile(mask.data(), 96, 88, 5, p.get(), p->firstTile[0] + 1);
    // Pixel (87, 4) of that tile is the last byte of the buffer.
    EXPECT_EQ(get_pyramid_sample_point1(512 + 87, 4, p.get(), 0), mask[96 * 4 + 87]);
    EXPECT_EQ(get_pyramid_sample_point1(512 + 3, 2, p.get(), 0), mask[96 * 2 + 3]);
}

// A picture of one colour, drawn into a level by the function it carries;
// the calls are counted.
struct SolidPicture {
    // The colour drawn into every pixel of the level.
    uint8_t rgba[4];
    // Returned from the drawing; when 0, nothing is drawn.
    int64_t drawResult;
    // Counts the calls, so the tests can show when the drawer is skipped.
    int calls = 0;
};
// Fills the whole level when drawResult is nonzero and counts every call either way. The last
// argument is unused.
int64_t DrawSolid(const void* image, PyramidDescriptor* pyr, int64_t level, int64_t) {
    // The picture arrives as a const pointer, but the call counter must change.
    auto* picture = static_cast<SolidPicture*>(const_cast<void*>(image));
    ++picture->calls;
    if (picture->drawResult)
        for (int64_t y = 0; y < pyr->height[level]; ++y)
            for (int64_t x = 0; x < pyr->width[level]; ++x)
                set_pyramid_sample_point4(x, y, pyr, level, picture->rgba[0], picture->rgba[1], picture->rgba[2],
                                          picture->rgba[3]);
    return picture->drawResult;
}

TEST(CoreGraphicsImage, StretchedIntoARectangleOfTheTarget) {
    SolidPicture solid{{200, 100, 50, 255}, 1};
    // A 16 x 8 picture of one colour.
    const PyrPicture picture{&solid, 16, 8, DrawSolid};
    TestPyramid target(40, 30, kPyrColour8, 0);
    ASSERT_TRUE(target.ok);
    PaintLevelWords(target.get(), 0x000000FFu);
    // The checks show the rectangle spans rows 5..24 and columns 10..29: column 9 and row 25 stay
    // black.
    EXPECT_EQ(StretchCGImageRefIntoPyr(&picture, target.get(), VRect{5, 10, 25, 30}), 1);
    EXPECT_EQ(solid.calls, 1);
    int64_t c[4];
    get_pyramid_sample_point4(20, 15, target.get(), 0, &c[0], &c[1], &c[2], &c[3]);
    // Stretching may resample, so one step of rounding is allowed.
    EXPECT_NEAR(c[0], 200, 1);
    EXPECT_NEAR(c[1], 100, 1);
    EXPECT_NEAR(c[2], 50, 1);
    EXPECT_EQ(get_pyramid_sample_point4_raw(9, 15, target.get(), 0), 0x000000FFu);
    EXPECT_EQ(get_pyramid_sample_point4_raw(20, 25, target.get(), 0), 0x000000FFu);

    // The drawing's result is the stretch's; nothing to draw, nothing drawn.
    SolidPicture refused{{1, 2, 3, 4}, 0};
    const PyrPicture failing{&refused, 16, 8, DrawSolid};
    EXPECT_EQ(StretchCGImageRefIntoPyr(&failing, target.get(), VRect{0, 0, 30, 40}), 0);
    // The drawer was called once even though it drew nothing.
    EXPECT_EQ(refused.calls, 1);
    const PyrPicture empty{&refused, 0, 8, DrawSolid}, noDrawer{&refused, 16, 8, nullptr};
    // A null picture, a zero width, a missing drawer or a null target each return 0 without
    // calling the drawer, so the count stays 1.
    EXPECT_EQ(StretchCGImageRefIntoPyr(nullptr, target.get(), VRect{0, 0, 30, 40}), 0);
    EXPECT_EQ(StretchCGImageRefIntoPyr(&empty, target.get(), VRect{0, 0, 30, 40}), 0);
    EXPECT_EQ(StretchCGImageRefIntoPyr(&noDrawer, target.get(), VRect{0, 0, 30, 40}), 0);
    EXPECT_EQ(StretchCGImageRefIntoPyr(&picture, nullptr, VRect{0, 0, 30, 40}), 0);
    EXPECT_EQ(refused.calls, 1);
    // None of the refused calls touched the pixel drawn in the first stretch.
    EXPECT_EQ(get_pyramid_sample_point4_raw(20, 15, target.get(), 0) >> 24, uint32_t(c[0]));
}

TEST(GreyIntoAlpha, EqualSizesByTileOtherwiseOverTheCommonRectangle) {
    // The equal-sized target is copied tile by tile; the other one only over the common 100 x 50
    // rectangle.
    TestPyramid grey(100, 100, kPyrGrey8, 0), same(100, 100, kPyrColour8, 0), other(200, 50, kPyrColour8, 0);
    ASSERT_TRUE(grey.ok && same.ok && other.ok);
    for (int64_t y = 0; y < 100; ++y)
        for (int64_t x = 0; x < 100; ++x) set_pyramid_sample_point1(x, y, grey.get(), 0, (x + 3 * y) & 255);
    PaintLevelWords(same.get(), 0x11223300u);
    PaintLevelWords(other.get(), 0x11223300u);
    Copy1ToAlpha4(grey.get(), same.get(), 0);
    Copy1ToAlpha4(grey.get(), other.get(), 0);
    for (int64_t y = 0; y < 100; ++y)
        for (int64_t x = 0; x < 100; ++x) ASSERT_EQ(get_pyramid_sample_point4_raw(x, y, same.get(), 0), 0x11223300u | ((x + 3 * y) & 255));
    // (99, 49) is the last pixel of the common rectangle: 99 + 3 x 49 = 246.
    EXPECT_EQ(get_pyramid_sample_point4_raw(99, 49, other.get(), 0), 0x11223300u | ((99 + 147) & 255));
    // Column 100 lies past the grey picture's width, so its alpha stays 0.
    EXPECT_EQ(get_pyramid_sample_point4_raw(100, 10, other.get(), 0), 0x11223300u);
    uint32_t words[3] = {0xAAAAAAAAu, 0xBBBBBBBBu, 0xCCCCCCCCu};
    const uint8_t bytes[3] = {1, 2, 3};
    // Each byte goes into the low byte of one word, and the result points just past the bytes
    // consumed. With a count of 2, words[2] is left alone.
    EXPECT_EQ(Copy1toAlphaChunk(bytes, words, 2), bytes + 2);
    EXPECT_EQ(words[1], 0xBBBBBB02u);
    EXPECT_EQ(words[2], 0xCCCCCCCCu);
    // A count of zero returns the input pointer.
    EXPECT_EQ(Copy1toAlphaChunk(bytes, words, 0), bytes);
}

}  // namespace
