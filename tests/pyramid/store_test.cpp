/*
 * Checks the pyramid store through its public calls: the halving rules that size each level, tiled
 * allocation and its refusals, per-kind pixel reads and writes with their edge rules, copying and
 * swapping between pyramids, the resampling kernel tables, the choice of level from a footprint,
 * and the pyramids reached through the invocation globals. Most tests build a record with Pyr,
 * which prepares it before any allocation and disposes its data when it leaves scope. Because of
 * this, a record can be allocated again, or disposed by hand, inside a test. The globals test sets
 * gData, gParams and gFilterRecord itself and clears them again before it returns.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "pyramid/kernels.h"
#include "pyramid/pixels.h"
#include "pyramid/pyramid.h"

namespace {

// A prepared, empty record on the heap (the record is large).
struct Pyr {
    // Value-initialised, so every field starts at zero before InitPyramidProcs runs.
    std::unique_ptr<PyramidDescriptor> p{new PyramidDescriptor{}};
    // Preparation must come before TryToAllocatePyramid_new. The invocation test shows it sets
    // status to -99 and takes bufferProcs from gFilterRecord when that is set.
    Pyr() { InitPyramidProcs(p.get()); }
    // Frees only the tile data; the unique_ptr then frees the record. Tests that call
    // DisposePyramidData themselves reach this a second time on the same record.
    ~Pyr() { DisposePyramidData(p.get()); }
    PyramidDescriptor* operator->() { return p.get(); }
    PyramidDescriptor* get() { return p.get(); }
};

// Collects each level's interior size until the first level with no area, so a list's length is
// topLevel + 1.
std::vector<std::pair<int64_t, int64_t>> Levels(int64_t w, int64_t h) {
    std::vector<std::pair<int64_t, int64_t>> out;
    for (int64_t L = 0; L < kPyramidLevels; ++L) {
        int64_t lw, lh;
        GetInteriorLevelDimensions(w, h, L, &lw, &lh);
        // The product is zero when either side is zero, so the loop stops at the first empty
        // level.
        if (lw * lh == 0) break;
        out.push_back({lw, lh});
    }
    return out;
}

TEST(PyramidGeometry, HalvingRuleForOddAndEvenSizes) {
    using V = std::vector<std::pair<int64_t, int64_t>>;
    // Each level halves with rounding up, and any odd result above 1 is raised to even. For
    // example, 250 halves to 125 and is kept as 126, and 600 ... 38 halves to 19 and is kept as
    // 20.
    EXPECT_EQ(Levels(1000, 600), (V{{1000, 600}, {500, 300}, {250, 150}, {126, 76}, {64, 38}, {32, 20},
                                    {16, 10}, {8, 6}, {4, 4}, {2, 2}, {1, 1}}));
    // 5 halves to 3 and is raised to 4; 3 halves to 2; then 4x2 gives 2x1 and 1x1.
    EXPECT_EQ(Levels(5, 3), (V{{5, 3}, {4, 2}, {2, 1}, {1, 1}}));
    // A 1x1 picture still has a level 1 of 1x1, so its top level is 1, not 0.
    EXPECT_EQ(Levels(1, 1), (V{{1, 1}, {1, 1}}));
    EXPECT_EQ(Levels(2, 2), (V{{2, 2}, {1, 1}}));
    EXPECT_EQ(Levels(7, 1), (V{{7, 1}, {4, 1}, {2, 1}, {1, 1}}));

    // top is the expected top level for a given interior size; an empty side gives 0.
    struct Case { int64_t w, h, top, cheap; };
    for (Case c : {Case{1, 1, 1, 0}, Case{2, 2, 1, 0}, Case{5, 3, 3, 0}, Case{1000, 600, 10, 7},
                   Case{int64_t{1} << 24, 1, 19, 16}, Case{0, 5, 0, 0}}) {
        EXPECT_EQ(top_level_of_pyramid_by_interior_dimensions(c.w, c.h), c.top) << c.w << "x" << c.h;
    }
    int64_t w, h;
    // Level 7 of 5x3 has no interior, yet the bordered form (last argument 1) still reports a 2x2
    // level.
    GetAllLevelDimensions(5, 3, 7, &w, &h, 1);
    EXPECT_EQ(w, 2);  // a level of size 0 still gets its border
    EXPECT_EQ(h, 2);
    // Out-of-range levels, negative or above the top, count zero pixels.
    EXPECT_EQ(interior_pixels_in_level(5, 3, -1), 0);
    EXPECT_EQ(all_pixels_in_level(5, 3, 20, 0), 0);
    // Odd values above 1 are raised to even, 1 is left as it is, and even values are unchanged.
    EXPECT_EQ(maybe_round_to_evenness(3), 4);
    EXPECT_EQ(maybe_round_to_evenness(1), 1);
    EXPECT_EQ(maybe_round_to_evenness(6), 6);
}

// 513x1100 at one byte per pixel in 512-pixel tiles gives 2 tiles across (512 + 1) and 3 down
// (512, 512 and 1100 - 1024 = 76). That makes 6 tiles at level 0.
TEST(PyramidStore, TileLayoutOfLargeLevels) {
    Pyr p;
    ASSERT_EQ(TryToAllocatePyramid_new(p.get(), 513, 1100, kPyrGrey8, 0), 1);
    EXPECT_EQ(p->tilesPerRow[0], 2);
    EXPECT_EQ(p->lastTile[0] - p->firstTile[0] + 1, 6);
    const int64_t rows[3] = {512, 512, 76};
    for (int64_t r = 0; r < 3; ++r)
        for (int64_t c = 0; c < 2; ++c) {
            // Tiles are stored row by row within a level: index = firstTile + column + row *
            // tilesPerRow.
            const MemTile& t = p->tiles[p->firstTile[0] + c + r * 2];
            EXPECT_EQ(t.rows, rows[r]);
            EXPECT_EQ(t.originX, 512 * c);
            EXPECT_EQ(t.originY, 512 * r);
            // A state of -1 marks each tile straight after allocation.
            EXPECT_EQ(t.state, -1);
        }
    // All levels share one tile array; each level starts right after the previous level's last
    // tile, and the top level ends at tileCount - 1.
    EXPECT_EQ(p->firstTile[1], p->lastTile[0] + 1);
    EXPECT_EQ(p->tileCount, CountTilesForPyramid(513, 1100, 0));
    EXPECT_EQ(p->lastTile[p->topLevel], p->tileCount - 1);
    // Tile 4 is row 2, column 0: 512 wide by 76 rows at one byte. An index equal to tileCount is
    // out of range and gives 0.
    EXPECT_EQ(BytesInTile(p.get(), 4), 512 * 76);
    EXPECT_EQ(BytesInTile(p.get(), p->tileCount), 0);
}

TEST(PyramidStore, RecordFieldsAfterAllocation) {
    Pyr p;
    p->userWord = 77, p->spareFlag = 5;
    // userWord and spareFlag were set beforehand, so their reading 0 afterwards shows that
    // allocation clears them.
    ASSERT_EQ(TryToAllocatePyramid_new(p.get(), 1000, 600, kPyrColour16, 1), 1);
    EXPECT_EQ(p->userWord, 0);
    EXPECT_EQ(p->spareFlag, 0);
    EXPECT_EQ(p->hostBuffer, nullptr);
    // 600 / 1000 = 0.6.
    EXPECT_FLOAT_EQ(p->heightOverWidth, 0.6f);
    EXPECT_FLOAT_EQ(p->widthOverHeight, 1000.0f / 600.0f);
    // Without a border the interior is the whole level: 1000 x 600, 500 x 300, ...
    EXPECT_EQ(p->interiorWidthFloat[0], 1000.0f);
    EXPECT_EQ(p->interiorHeightFloat[1], 300.0f);
    for (int64_t L = 0; L <= p->topLevel; ++L) {
        EXPECT_EQ(p->interiorWidthFloat[L], float(p->width[L])) << L;
        EXPECT_EQ(p->interiorHeightFloat[L], float(p->height[L])) << L;
    }
    EXPECT_EQ(p->topLevel, 10);
    EXPECT_EQ(p->cheapTopLevel, 7);
    // kPyrColour16 is four 2-byte components, 8 bytes per pixel, and fullScale 32768 stands for
    // 1.0.
    EXPECT_EQ(p->bytesPerPixel, 8);
    EXPECT_EQ(p->componentsPerPixel, 4);
    EXPECT_EQ(p->bytesPerComponent, 2);
    EXPECT_EQ(p->overhangMode, 3);
    EXPECT_EQ(p->mipmapState, kMipmapNone);
    EXPECT_EQ(p->edgeMode, 1);
    EXPECT_FLOAT_EQ(p->fullScale, 32768.0f);
    EXPECT_FLOAT_EQ(p->spareFloat, -1.0f);
    EXPECT_EQ(p->status, -99);
    EXPECT_EQ(p->noTiles, 0);
    // Level 3 is 126x76 after even rounding (1000 to 500, 250, 126), so maxY is height - 1 = 75.
    EXPECT_EQ(p->width[3], 126);
    EXPECT_EQ(p->maxY[3], 75);
    // Level scales map the unit square onto level-0 size / 2^L.
    EXPECT_FLOAT_EQ(p->unitScaleX[3], 125.0f);
    EXPECT_FLOAT_EQ(p->unitScaleY[3], 75.0f);
    // aspectX is width / height and aspectY stays 1.
    EXPECT_FLOAT_EQ(p->aspectX, 1000.0f / 600.0f);
    EXPECT_FLOAT_EQ(p->aspectY, 1.0f);
    int64_t pixels = 0;
    for (auto [w, h] : Levels(1000, 600)) pixels += w * h;
    // totalBytes is the sum of the level areas times bytesPerPixel, so tile padding is not
    // counted.
    EXPECT_EQ(p->totalBytes, pixels * 8);
}

// Each refused call returns 0: a null record, a zero width, a negative height, kind 10 (the valid
// kinds are 0 to 9), and the 2006 form with these arguments. The record is left with no tile list.
TEST(PyramidStore, RefusalsChangeNothing) {
    Pyr p;
    EXPECT_EQ(TryToAllocatePyramid_new(nullptr, 10, 10, kPyrGrey8, 0), 0);
    EXPECT_EQ(TryToAllocatePyramid_new(p.get(), 0, 10, kPyrGrey8, 0), 0);
    EXPECT_EQ(TryToAllocatePyramid_new(p.get(), 10, -3, kPyrGrey8, 0), 0);
    EXPECT_EQ(TryToAllocatePyramid_new(p.get(), 10, 10, 10, 0), 0);
    EXPECT_EQ(TryToAllocatePyramid_2006(p.get(), 10, 10, kPyrGrey8, 0, 1), 0);
    EXPECT_EQ(p->tiles, nullptr);
    EXPECT_EQ(p->tileCount, 0);
    // A zero-width dynamic pyramid is refused with nullptr.
    EXPECT_EQ(AllocateDynamicPyramid(0, 4, kPyrGrey8, 0, 0), nullptr);
}

TEST(PyramidStore, KindsWithoutPixelsHaveGeometryButNoTiles) {
    // Kinds 6 and 8 get level geometry but no pixel storage; this is why the per-pixel test below
    // leaves them out.
    for (int64_t kind : {kPyrNoStorage6, kPyrNoStorage8}) {
        Pyr p;
        ASSERT_EQ(TryToAllocatePyramid_new(p.get(), 40, 30, kind, 0), 1);
        EXPECT_EQ(p->tiles, nullptr);
        EXPECT_EQ(p->tileCount, 0);
        EXPECT_EQ(p->noTiles, 1);
        EXPECT_EQ(p->width[1], 20);
        // Without tiles, reads give 0, unit colour reads give zeros, and writes do nothing.
        EXPECT_EQ(get_pyramid_sample_pointGray(3, 3, p.get(), 0), 0);
        float c[4] = {1, 1, 1, 1};
        get_intcoord_unitary_color(3, 3, p.get(), 0, c);
        EXPECT_EQ(c[0], 0.0f);
        set_intcoord_unitary_color(3, 3, p.get(), 0, c);  // writes nothing, no crash
    }
}

// Every pixel of every level of every kind reads back what was written.
TEST(PyramidStore, EveryPixelOfEveryLevelReadsBack) {
    // 517 columns is wider than one 512-pixel tile, so level 0 rows cross a tile boundary. Each
    // edge mode from -1 to 2 is tried with each storing kind.
    for (int64_t kind : {0, 1, 2, 3, 4, 5, 7, 9}) {
        for (int64_t edge : {-1, 0, 1, 2}) {
            Pyr p;
            ASSERT_EQ(TryToAllocatePyramid_new(p.get(), 517, 9, kind, edge), 1);
            // The & 255 keeps every value within 8 bits for the one-byte kinds.
            auto value = [](int64_t x, int64_t y, int64_t L, int64_t c) { return (x * 7 + y * 13 + L * 29 + c * 3) & 255; };
            // All writes happen in pass 0 and all reads in pass 1, so a write that spilled into
            // another pixel or level would show up on read-back.
            for (int pass = 0; pass < 2; ++pass) {
                for (int64_t L = 0; L <= p->topLevel; ++L)
                    for (int64_t y = 0; y < p->height[L]; ++y)
                        for (int64_t x = 0; x < p->width[L]; ++x) {
                            const int64_t a = value(x, y, L, 0), b = value(x, y, L, 1), c = value(x, y, L, 2),
                                          d = value(x, y, L, 3);
                            int64_t r[4] = {0, 0, 0, 0};
                            switch (kind) {
                                case 0:
                                    if (!pass) set_pyramid_sample_point1(x, y, p.get(), L, a);
                                    else r[0] = get_pyramid_sample_point1(x, y, p.get(), L);
                                    break;
                                case 1: case 2:
                                    // Scaling by 128 keeps values up to 255 * 128 = 32640, below
                                    // 32768.
                                    if (!pass) set_pyramid_sample_point16bit(x, y, p.get(), L, a * 128);
                                    else r[0] = get_pyramid_sample_point16bit(x, y, p.get(), L) / 128;
                                    break;
                                case 5:
                                    if (!pass) set_pyramid_sample_point_float(x, y, p.get(), L, float(a));
                                    else r[0] = int64_t(get_pyramid_sample_point_float(x, y, p.get(), L));
                                    break;
                                case 7:
                                    // The first component is written negated and read back
                                    // negated, so the test checks that negative shorts keep their
                                    // sign.
                                    if (!pass) set_pyramid_sample_pointFourShorts(x, y, p.get(), L, -a, b, c);
                                    else get_pyramid_sample_pointFourShorts(x, y, p.get(), L, &r[0], &r[1], &r[2]), r[0] = -r[0];
                                    break;
                                default:
                                    if (!pass) set_pyramid_sample_pointColor(x, y, p.get(), L, a, b, c, d);
                                    else get_pyramid_sample_pointColorcall(x, y, p.get(), L, &r[0], &r[1], &r[2], &r[3]);
                            }
                            if (pass) {
                                // Only as many components as the kind holds are compared; the rest
                                // of r stays 0.
                                const int64_t comps = components_per_pixel_from_kind(kind);
                                const int64_t want[4] = {a, b, c, d};
                                for (int64_t i = 0; i < comps; ++i)
                                    ASSERT_EQ(r[i], want[i]) << "kind " << kind << " L " << L << " (" << x << "," << y << ")";
                            }
                        }
            }
        }
    }
}

TEST(PyramidStore, ReallocationAndDynamicPyramidsDoNotLeak) {
    Pyr p;
    ASSERT_EQ(TryToAllocatePyramid_new(p.get(), 600, 20, kPyrColour8, 0), 1);
    p->contentTag = 7;
    // A cache switching its tag re-allocates without disposing first.
    ASSERT_EQ(TryToAllocatePyramid_new(p.get(), 30, 700, kPyrColourFloat, 0), 1);
    EXPECT_EQ(p->contentTag, 0);
    EXPECT_EQ(p->kind, kPyrColourFloat);

    PyramidDescriptor* d = AllocateDynamicPyramid(100, 50, kPyrGreyFloat, 1, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->dynamic, 1);
    // Disposing a dynamic pyramid frees it and sets the caller's pointer to nullptr. Calling it
    // again through that null pointer, or with a null address, is accepted.
    DisposeDynamicPyramid(&d);
    EXPECT_EQ(d, nullptr);
    DisposeDynamicPyramid(&d);
    DisposeDynamicPyramid(nullptr);

    // A tile count whose bytes do not fit memory's sizes is refused, and
    // leaves the count as it was and no list.
    DisposePyramidData(p.get());
    // INT64_MAX / 8 tiles cannot have their byte size represented, so the call returns 0.
    EXPECT_EQ(AllocateAndInitMemtileList(p.get(), INT64_MAX / 8), 0);
    EXPECT_EQ(p->tiles, nullptr);
    EXPECT_EQ(p->tileCount, 0);
    // The record is allocated again so the embedded case below has tiles to free.
    ASSERT_EQ(TryToAllocatePyramid_new(p.get(), 30, 700, kPyrColourFloat, 0), 1);

    // An embedded record keeps itself and the caller's pointer.
    PyramidDescriptor* embedded = p.get();
    // On a record that is not dynamic, this frees the tiles and sets noTiles, but leaves the
    // record and the pointer as they were.
    DisposeDynamicPyramid(&embedded);
    EXPECT_EQ(embedded, p.get());
    EXPECT_EQ(p->tiles, nullptr);
    EXPECT_EQ(p->noTiles, 1);
    DisposePyramidData(p.get());
}

TEST(PyramidStore, CopyAndSwap) {
    Pyr a, b, c;
    ASSERT_EQ(TryToAllocatePyramid_new(a.get(), 20, 10, kPyrColour8, 0), 1);
    ASSERT_EQ(TryToAllocatePyramid_new(b.get(), 20, 10, kPyrColour8, 0), 1);
    ASSERT_EQ(TryToAllocatePyramid_new(c.get(), 20, 10, kPyrColour16, 0), 1);
    // Four 8-bit components pack into the raw word with the first in the top byte: 1, 2, 3, 4
    // gives 0x01020304.
    set_pyramid_sample_point4(3, 4, a.get(), 0, 1, 2, 3, 4);
    set_pyramid_sample_point4(1, 1, a.get(), 2, 5, 6, 7, 8);
    set_pyramid_sample_point4(3, 4, b.get(), 0, 9, 9, 9, 9);
    a->mipmapState = kMipmapAll;
    // Every level is copied (level 2 as well as level 0), together with mipmapState.
    CopyPyrAToB(a.get(), b.get());
    EXPECT_EQ(get_pyramid_sample_point4_raw(3, 4, b.get(), 0), 0x01020304u);
    EXPECT_EQ(get_pyramid_sample_point4_raw(1, 1, b.get(), 2), 0x05060708u);
    EXPECT_EQ(b->mipmapState, kMipmapAll);
    // An A with level 0 only (its smaller levels never made): every tile
    // still goes across, and B's state says which levels hold a picture.
    set_pyramid_sample_point4(3, 4, a.get(), 0, 4, 3, 2, 1);
    set_pyramid_sample_point4(1, 1, b.get(), 2, 9, 9, 9, 9);
    a->mipmapState = kMipmapLevel0;
    CopyPyrAToB(a.get(), b.get());
    EXPECT_EQ(get_pyramid_sample_point4_raw(3, 4, b.get(), 0), 0x04030201u);
    // The level-2 pixel of B, overwritten with 9s, is back to A's 5, 6, 7, 8. This shows that
    // tiles above level 0 are copied even when A's state says only level 0 holds a picture.
    EXPECT_EQ(get_pyramid_sample_point4_raw(1, 1, b.get(), 2), 0x05060708u);
    EXPECT_EQ(b->mipmapState, kMipmapLevel0);
    set_pyramid_sample_point4(3, 4, a.get(), 0, 1, 2, 3, 4);
    a->mipmapState = kMipmapAll;

    set_pyramid_sample_point64bit(0, 0, c.get(), 0, 11, 12, 13, 14);
    // A has 4 bytes per pixel and C has 8, so C keeps both its pixel and its kMipmapNone state.
    CopyPyrAToB(a.get(), c.get());  // different bytes per pixel: nothing
    int64_t r[4];
    get_pyramid_sample_point64bit(0, 0, c.get(), 0, &r[0], &r[1], &r[2], &r[3]);
    EXPECT_EQ(r[0], 11);
    EXPECT_EQ(c->mipmapState, kMipmapNone);

    set_pyramid_sample_point4(3, 4, b.get(), 0, 9, 9, 9, 9);
    a->contentTag = 1;
    b->contentTag = 2;
    // Swapping exchanges pixel data and contentTag in both directions.
    SwapDataOfSimilarPyrs(a.get(), b.get());
    EXPECT_EQ(get_pyramid_sample_point4_raw(3, 4, a.get(), 0), 0x09090909u);
    EXPECT_EQ(get_pyramid_sample_point4_raw(3, 4, b.get(), 0), 0x01020304u);
    EXPECT_EQ(a->contentTag, 2);
    EXPECT_EQ(b->contentTag, 1);
    // A and C match in size and level count, yet differ in kind, so only the looser similarity
    // check passes.
    EXPECT_TRUE(PyramidsAreSimilarSizeAndHeight(a.get(), c.get()));
    EXPECT_FALSE(PyramidsAreSimilar(a.get(), c.get()));
}

TEST(PixelAccess, EdgeRules) {
    Pyr p;
    // Level 0 holds x in every row, plus 100 in row 0, so a read shows both the column and whether
    // row 0 was reached.
    ASSERT_EQ(TryToAllocatePyramid_new(p.get(), 100, 10, kPyrGrey8, 1), 1);
    for (int64_t x = 0; x < 100; ++x)
        for (int64_t y = 0; y < 10; ++y) set_pyramid_sample_point1(x, y, p.get(), 0, x + (y == 0 ? 100 : 0));
    struct Case { int64_t x, expect; };
    // Edge mode 1 wraps up to one width each way and clamps beyond that. 100 reads column 0 and
    // 199 reads column 99, while 200 and INT64_MAX clamp to 99. -1 reads column 99 and -100 reads
    // column 0, while -150 and INT64_MIN clamp to 0.
    for (Case c : {Case{100, 0}, Case{199, 99}, Case{200, 99}, Case{-1, 99}, Case{-100, 0}, Case{-150, 0},
                   Case{INT64_MAX, 99}, Case{INT64_MIN, 0}})
        EXPECT_EQ(get_pyramid_sample_point1(c.x, 5, p.get(), 0), c.expect) << c.x;
    // Row -1 reads row 9, which holds x only, so the result is 3.
    EXPECT_EQ(get_pyramid_sample_point1(3, -1, p.get(), 0), 3);  // wraps to the last row
    // Edge mode 2 still wraps columns but clamps rows: row -5 reads row 0, which gives 3 + 100.
    p->edgeMode = 2;
    EXPECT_EQ(get_pyramid_sample_point1(-1, 5, p.get(), 0), 99);
    EXPECT_EQ(get_pyramid_sample_point1(3, -5, p.get(), 0), 103);  // rows clamp
    // Edge mode 0 clamps both: column -1 reads column 0, and (500, 500) reads row 9, column 99.
    p->edgeMode = 0;
    EXPECT_EQ(get_pyramid_sample_point1(-1, 5, p.get(), 0), 0);
    EXPECT_EQ(get_pyramid_sample_point1(500, 500, p.get(), 0), 99);
    // Levels that do not exist read 0 and write nothing.
    EXPECT_EQ(get_pyramid_sample_point1(0, 0, p.get(), p->topLevel + 1), 0);
    EXPECT_EQ(get_pyramid_sample_point1(0, 0, p.get(), -1), 0);

    // Writes outside the level change nothing.
    set_pyramid_sample_point1(-1, 0, p.get(), 0, 7);
    set_pyramid_sample_point1(100, 0, p.get(), 0, 7);
    // Columns -1 and 100 are outside, so the row-0 values 100 and 199 at the two ends are
    // unchanged.
    EXPECT_EQ(get_pyramid_sample_point1(0, 0, p.get(), 0), 100);
    EXPECT_EQ(get_pyramid_sample_point1(99, 0, p.get(), 0), 199);
    EXPECT_TRUE(PointIsOutsideOfPyrLevel(-1, 0, p.get(), 0));
    EXPECT_TRUE(PointIsOutsideOfPyrLevel(0, 10, p.get(), 0));
    EXPECT_FALSE(PointIsOutsideOfPyrLevel(99, 9, p.get(), 0));
}

TEST(PixelAccess, PackedWordsAndUnitColours) {
    Pyr p;
    ASSERT_EQ(TryToAllocatePyramid_new(p.get(), 8, 8, kPyrColour8, 0), 1);
    set_pyramid_sample_point4(1, 1, p.get(), 0, 10, 20, 30, 40);
    // 10, 20, 30, 40 are 0x0A, 0x14, 0x1E, 0x28.
    EXPECT_EQ(get_pyramid_sample_point4_raw(1, 1, p.get(), 0), 0x0A141E28u);
    // Only the lowest (fourth) byte changes: it is set to 0xFF, and then to 7 by alpha_set.
    make_opaque_pyramid_sample_point4(1, 1, p.get(), 0);
    EXPECT_EQ(get_pyramid_sample_point4_raw(1, 1, p.get(), 0), 0x0A141EFFu);
    alpha_set_pyramid_sample_point4(1, 1, p.get(), 0, 7);
    EXPECT_EQ(get_pyramid_sample_point4_raw(1, 1, p.get(), 0), 0x0A141E07u);
    // Out-of-range and NaN unit colours clamp instead of wrapping.
    const float c[4] = {2.0f, -1.0f, std::nanf(""), 0.5f};
    set_intcoord_unitary_color(2, 2, p.get(), 0, c);
    // 2.0 clamps to 0xFF; -1 and NaN become 0; 0.5 gives 0x7F (127).
    EXPECT_EQ(get_pyramid_sample_point4_raw(2, 2, p.get(), 0), 0xFF00007Fu);

    Pyr g;
    ASSERT_EQ(TryToAllocatePyramid_new(g.get(), 4, 4, kPyrGrey8, 0), 1);
    set_pyramid_sample_point1(0, 0, g.get(), 0, 255);
    float out[4];
    get_intcoord_unitary_color(0, 0, g.get(), 0, out);
    // A grey 255 reads as 1.0 in all four outputs.
    for (float f : out) EXPECT_FLOAT_EQ(f, 1.0f);

    Pyr q;
    ASSERT_EQ(TryToAllocatePyramid_new(q.get(), 4, 4, kPyrColour16, 0), 1);
    // In the 16-bit kind, 32768 is 1.0 and 16384 is 0.5.
    set_pyramid_sample_point64bit(0, 0, q.get(), 0, 32768, 0, 16384, 32768);
    get_intcoord_unitary_color(0, 0, q.get(), 0, out);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[1], 0.0f);
    EXPECT_FLOAT_EQ(out[2], 0.5f);
    EXPECT_FLOAT_EQ(out[3], 1.0f);

    Pyr k1;
    ASSERT_EQ(TryToAllocatePyramid_new(k1.get(), 4, 4, kPyrGrey16, 0), 1);
    set_intcoord_unitary_grey(1, 1, k1.get(), 0, 1.0f);
    EXPECT_EQ(get_pyramid_sample_point16bit(1, 1, k1.get(), 0), 32768);
    // 0xFFFF is written as unsigned 16 bits, and the gray read returns it as signed, so it reads
    // -1.
    set_pyramid_sample_point16bit(2, 2, k1.get(), 0, 0xFFFF);
    // (9, 9) lies outside the 4x4 level and reads the same as (3, 3).
    EXPECT_EQ(get_pyramid_sample_point16bitgray(9, 9, k1.get(), 0), get_pyramid_sample_point16bitgray(3, 3, k1.get(), 0));
    EXPECT_EQ(get_pyramid_sample_point16bitgray(2, 2, k1.get(), 0), -1);

    // Unit write: nearest pixel, nothing outside.
    set_unit_pyramid_sample_point4(p.get(), 0, 1, 2, 3, 4, 0.99f, 0.01f);
    EXPECT_EQ(get_pyramid_sample_point4_raw(7, 0, p.get(), 0), 0x01020304u);
    // A NaN or huge unit coordinate writes nothing and does not fault.
    set_unit_pyramid_sample_point4(p.get(), 0, 1, 2, 3, 4, std::nanf(""), 1e30f);
}

TEST(Kernels, PhasesSumExactlyAndMatchKnownShapes) {
    // The table sits on the heap. Weights are stored tap-major: tap t of phase p is at t * 128 +
    // p.
    auto k = std::make_unique<sincType>();
    struct Known { int mode, phase; float w[5]; };
    const Known known[] = {
        {0, 0, {0.0f, -0.047f, 0.594f, 0.497f, -0.045f}},
        {0, 64, {-0.013f, 0.116f, 0.849f, 0.056f, -0.008f}},
        {1, 0, {0.0f, 0.002f, 0.498f, 0.498f, 0.002f}},
        {1, 64, {0.0f, 0.056f, 0.889f, 0.056f, 0.0f}},
    };
    for (int mode : {0, 1}) {
        initGaussianPyrTable_switchable(k.get(), mode);
        // For every phase, the five fixed-point taps sum to exactly 2048 and 32768, and the float
        // taps sum to 1 within 1e-6.
        for (int p = 0; p < kKernelPhases; ++p) {
            int64_t s2048 = 0, s32768 = 0;
            float sf = 0;
            for (int t = 0; t < 5; ++t) {
                s2048 += k->weights2048[t * 128 + p];
                s32768 += k->weights32768[t * 128 + p];
                sf += k->weights[t * 128 + p];
                EXPECT_EQ(k->weights[t * 128 + p], k->weightsCopy[t * 128 + p]);
            }
            EXPECT_EQ(s2048, 2048);
            EXPECT_EQ(s32768, 32768);
            EXPECT_NEAR(sf, 1.0f, 1e-6f);
            // The paired copy: window order, and each word's halves give back
            // its two taps (the last beside a zero).
            const sincType::PairedTaps& paired = k->paired2048[p];
            // paired2048 is stored in window order, with taps reversed (j reads tap 4 - j). Each
            // 32-bit word carries tap 2k in its low half and tap 2k + 1 in its high half, read
            // back as signed 16-bit values.
            EXPECT_EQ(paired.wide, 0);
            for (int j = 0; j < 5; ++j) {
                const int64_t tap = k->weights2048[(4 - j) * 128 + p];
                EXPECT_EQ(paired.taps[j], static_cast<double>(tap)) << mode << " " << p << " " << j;
                const uint32_t word = static_cast<uint32_t>(paired.pairs[j / 2]);
                EXPECT_EQ(static_cast<int16_t>(j % 2 ? word >> 16 : word & 0xFFFFu), tap) << mode << " " << p << " " << j;
            }
            // The fifth tap sits alone in the third word, so that word's high half is zero.
            EXPECT_EQ(static_cast<uint32_t>(paired.pairs[2]) >> 16, 0u);
        }
        for (const Known& kn : known)
            if (kn.mode == mode) {
                for (int t = 0; t < 5; ++t)
                    EXPECT_NEAR(k->weights[t * 128 + kn.phase], kn.w[t], 0.0015f) << mode << " " << kn.phase << " " << t;
            }
    }
    // Any other mode leaves the kernel alone.
    const float before = k->weights[200];
    // Mode 2 is neither 0 nor 1, so weights[200] keeps its mode-1 value.
    initGaussianPyrTable_switchable(k.get(), 2);
    EXPECT_EQ(k->weights[200], before);
}

// Weights worked out apart from the product (Python, each step rounded to
// single precision as the kernels' recipes state): the Lanczos-2 window
// averaged over 20 sub-positions stepping down by 1/21, and the Gaussian
// exp2(-4c^2) less its value at distance 2; taps 0..3 of the fixed-point
// table are the weights times 2048, truncated.
TEST(Kernels, WeightsMatchTheRecipesWorkedApart) {
    auto k = std::make_unique<sincType>();
    struct Row { int mode, phase; float w[5]; int64_t w2048[4]; };
    const Row rows[] = {
        {0, 0, {0.0f, -0.04649444f, 0.5943856f, 0.4972743f, -0.04516554f}, {0, -95, 1217, 1018}},
        {0, 37, {-0.002998584f, 0.003169158f, 0.8140163f, 0.2085613f, -0.02274823f}, {-6, 6, 1667, 427}},
        {0, 64, {-0.01351126f, 0.1164348f, 0.8484973f, 0.05623234f, -0.007653236f}, {-27, 238, 1737, 115}},
        {0, 100, {-0.03728032f, 0.3682356f, 0.7068103f, -0.03747135f, -0.0002942085f}, {-76, 754, 1447, -76}},
        {0, 127, {-0.04660856f, 0.5866592f, 0.5054182f, -0.0454689f, 1.192093e-07f}, {-95, 1201, 1035, -93}},
        {1, 0, {0.0f, 0.001930443f, 0.4980696f, 0.4980696f, 0.001930475f}, {0, 3, 1020, 1020}},
        {1, 37, {0.0f, 0.01588032f, 0.8191178f, 0.1648864f, 0.0001155138f}, {0, 32, 1677, 337}},
        {1, 64, {0.0f, 0.05554425f, 0.8889115f, 0.05554425f, 0.0f}, {0, 113, 1820, 113}},
        {1, 127, {0.001807591f, 0.4872788f, 0.5088531f, 0.002060574f, 0.0f}, {3, 997, 1042, 4}},
    };
    for (int mode : {0, 1}) {
        initGaussianPyrTable_switchable(k.get(), mode);
        for (const Row& r : rows) {
            if (r.mode != mode) continue;
            int64_t fixedSum = 0;
            for (int t = 0; t < 5; ++t) {
                EXPECT_NEAR(k->weights[t * 128 + r.phase], r.w[t], 2e-6f) << mode << " " << r.phase << " " << t;
                // Only taps 0 to 3 are checked against truncated values; tap 4 is checked below as
                // a remainder.
                if (t < 4) {
                    EXPECT_EQ(k->weights2048[t * 128 + r.phase], r.w2048[t]) << mode << " " << r.phase << " " << t;
                    fixedSum += r.w2048[t];
                }
            }
            // Tap 4 takes whatever remains to reach 2048. In mode 1, phase 64, the first four taps
            // sum to 0 + 113 + 1820 + 113 = 2046, so tap 4 holds 2 although its float weight is 0.
            EXPECT_EQ(k->weights2048[4 * 128 + r.phase], 2048 - fixedSum) << mode << " " << r.phase;
        }
    }
}

TEST(Kernels, LevelChoiceFromFootprint) {
    Pyr p;
    ASSERT_EQ(TryToAllocatePyramid_new(p.get(), 1000, 600, kPyrGrey8, 0), 1);
    // The memo records the last level chosen, plus a reuse flag.
    CheapBlurMemo memo{0.0f, 0};
    const float px = 1.0f / 1000.0f;
    // Neighbours one pixel away in each direction keep the footprint at level 0.
    EXPECT_EQ(DetermineCheapBlur(p.get(), &memo, 0.5f + px, 0.5f, 0.5f, 0.5f + 1.0f / 600.0f, 0.5f, 0.5f, 0), 0);
    // Neighbours 8 pixels apart give log2 8 = 3, and the memo stores 3.0.
    EXPECT_EQ(DetermineCheapBlur(p.get(), &memo, 0.5f + 8 * px, 0.5f, 0.5f - 8 * px, 0.5f, 0.5f, 0.5f, 0), 3);
    EXPECT_FLOAT_EQ(memo.level, 3.0f);
    // Far beyond the picture: capped at cheapTopLevel.
    EXPECT_EQ(DetermineCheapBlur(p.get(), &memo, 0.1f, 0.9f, 0.9f, 0.1f, 0.5f, 0.4f, 0), 7);
    // 0.9 apart counts as 0.1 the short way round: 100 pixels -> level 6.
    EXPECT_EQ(DetermineCheapBlur(p.get(), &memo, 0.95f, 0.5f, 0.95f, 0.5f, 0.05f, 0.5f, 0), 6);
    // No neighbour, or the reuse flag: the memo's level.
    EXPECT_EQ(DetermineCheapBlur(p.get(), &memo, -1.0f, 0, 0, 0, 0, 0, 0), 6);
    memo.reuse = 1;
    EXPECT_EQ(DetermineCheapBlur(p.get(), &memo, 0.1f, 0.9f, 0.9f, 0.1f, 0.5f, 0.4f, 0), 6);
    memo.reuse = 0;
    const float nan = std::nanf("");
    // An all-NaN footprint falls back to level 0.
    EXPECT_EQ(DetermineCheapBlur(p.get(), &memo, nan, nan, nan, nan, nan, nan, 0), 0);
    EXPECT_NEAR(DetermineCheapBlurFloat(p.get(), 0.5f + 8 * px, 0.5f, 0.5f - 8 * px, 0.5f, 0.5f, 0.5f), 3.0f, 1e-3f);
    const float fp[10] = {0, 0, 0, 0, 0, 0, 4, 2, 1, 4};
    EXPECT_FLOAT_EQ(DetermineCheapBlurFloat2(fp, p.get()), 2.0f);
    const float huge[10] = {0, 0, 0, 0, 0, 0, 1e30f, 0, 1e30f, 0};
    // DetermineCheapBlurFloat2 caps a huge footprint at topLevel 10, not at cheapTopLevel 7.
    EXPECT_FLOAT_EQ(DetermineCheapBlurFloat2(huge, p.get()), 10.0f);
}

TEST(Kernels, NumericHelpers) {
    EXPECT_NEAR(log2approximation(2.0f), 1.0f, 1e-5f);
    // 0.5 gives 0, not -1.
    EXPECT_FLOAT_EQ(log2approximation(0.5f), 0.0f);
    EXPECT_NEAR(log2approximation(10.0f), std::log2(10.0f), 0.01f);
    // 10 = 1.25 x 2^3: -0.4 (0.25 - 0.5)^2 + 0.25 + (130 - 126.9) = 3.325.
    EXPECT_NEAR(log2approximation(10.0f), 3.325f, 2e-6f);
    // 3 = 1.5 x 2^1: -0.4 x 0 + 0.5 + (128 - 126.9) = 1.6.
    EXPECT_NEAR(log2approximation(3.0f), 1.6f, 2e-6f);
    // Inputs of 1 or less give 0; 16 gives 4.
    EXPECT_EQ(log2_for_small_integer_inputs(1), 0.0f);
    EXPECT_EQ(log2_for_small_integer_inputs(0), 0.0f);
    EXPECT_EQ(log2_for_small_integer_inputs(-4), 0.0f);
    EXPECT_FLOAT_EQ(log2_for_small_integer_inputs(16), 4.0f);
    // 0 rounds up to 1, 5 to 8, and a power of two stays as it is.
    EXPECT_EQ(RoundUpToPowerOfTwo(0), 1);
    EXPECT_EQ(RoundUpToPowerOfTwo(5), 8);
    EXPECT_EQ(RoundUpToPowerOfTwo(64), 64);
    EXPECT_EQ(integerLog2(8.5f), 3);
    EXPECT_EQ(make8from32f(1.0f), 255);
    // 0.5 x 255 = 127.5 becomes 127; NaN and negatives give 0.
    EXPECT_EQ(make8from32f(0.5f), 127);
    EXPECT_EQ(make8from32f(std::nanf("")), 0);
    EXPECT_EQ(make8from32f(-3.0f), 0);
    // The preview form maps 0.25 to 127 and clamps 1e30 to 255.
    EXPECT_EQ(make8from32f_for_little_previews(0.25f), 127);
    EXPECT_EQ(make8from32f_for_little_previews(1e30f), 255);
}

}  // namespace

namespace {

TEST(PyramidGeometry, RectangleForms) {
    const VRect r{10, 20, 13, 25};  // 5 x 3
    float w, h;
    // The level-2 size is 5x3 halved twice with even rounding: 4x2, then 2x1.
    EXPECT_EQ(GetIdealLevelDimensions(&r, 2, &w, &h), 100000);  // 2 x 1 after two halvings
    EXPECT_FLOAT_EQ(w, 2.0f);
    EXPECT_FLOAT_EQ(h, 1.0f);
    // At level 5 the rectangle has no pixels, and w is 0.
    EXPECT_EQ(GetIdealLevelDimensions(&r, 5, &w, &h), 3);
    EXPECT_FLOAT_EQ(w, 0.0f);
    EXPECT_EQ(pixel_offset_to_level(&r, 0, 0), 0);
    // The offset to level 2 skips level 0 (5 x 3 = 15) and level 1 (4 x 2 = 8).
    EXPECT_EQ(pixel_offset_to_level(&r, 2, 0), 15 + 8);
    // With borders (last argument 1) and 4 bytes per pixel, level 3 starts after the bordered 7x5,
    // 6x4 and 4x3 levels. Each bordered side is the interior plus 2.
    EXPECT_EQ(byte_offset_to_level(&r, 3, 4, 1), (7 * 5 + 6 * 4 + 4 * 3) * 4);
    EXPECT_EQ(all_pixels_in_Pyramid_by_rectangle(&r, 0), 15 + 8 + 2 + 1);
    // Unbordered, the rectangle has 15 + 8 + 2 + 1 = 26 pixels; at 16 bytes each that is 26 * 16.
    EXPECT_EQ(bytes_in_pyramid_by_rectangle_and_Qness(&r, 16, 0), 26 * 16);
    // Bordered, the four levels that exist only: 7 x 5, 6 x 4, 4 x 3, 3 x 3.
    const int64_t bordered = 7 * 5 + 6 * 4 + 4 * 3 + 3 * 3;
    EXPECT_EQ(all_pixels_in_Pyramid_by_rectangle(&r, 1), bordered);
    EXPECT_EQ(bytes_in_pyramid_by_rectangle_and_Qness(&r, 4, 1), bordered * 4);
    const VRect flat{3, 3, 3, 9};
    // A rectangle with an empty side gives 0 even with borders.
    EXPECT_EQ(all_pixels_in_Pyramid_by_rectangle(&flat, 1), 0);
    {
        Pyr q;
        // Here the 2006 form, with last argument 1, allocates the bordered sizes, so its total
        // matches the rectangle form.
        ASSERT_EQ(TryToAllocatePyramid_2006(q.get(), 5, 3, kPyrColour8, 0, 1), 1);
        EXPECT_EQ(q->totalBytes, bordered * 4);
        EXPECT_EQ(q->topLevel, 3);
    }

    Pyr p;
    ASSERT_EQ(TryToAllocatePyramid_new(p.get(), 600, 40, kPyrGrey8, 0), 1);
    // Tile 1 of a 600-wide level spans 512 to 1024. The rectangle is the full tile width, beyond
    // the level's edge, and ends at the level's height of 40.
    const VRect t = GetVRectOfTile(p.get(), 1);
    EXPECT_EQ(t.left, 512);
    EXPECT_EQ(t.right, 1024);
    EXPECT_EQ(t.bottom, 40);
    // Level 2 of 600x40 is 150x10.
    const VRect b = GetBoundingVRectOfPyrLevel(p.get(), 2);
    EXPECT_EQ(b.right, 150);
    EXPECT_EQ(b.bottom, 10);
    // A level above the top gives an empty rectangle.
    const VRect none = GetBoundingVRectOfPyrLevel(p.get(), p->topLevel + 1);
    EXPECT_EQ(none.right, 0);
    // A null output pointer is accepted.
    GetRectOfTile(p.get(), 0, nullptr);
}

}  // namespace

#include "records/data.h"
#include "records/parameters.h"
#include "records/plugin_globals.h"
#include "records/work_area.h"

namespace {

TEST(PyramidStore, InvocationPyramids) {
    auto data = std::make_unique<Data>();
    auto params = std::make_unique<Parameters>();
    auto storage = std::make_unique<TStorage1>();
    // Both records are zeroed byte by byte so every field starts at zero before the globals point
    // at them.
    std::memset(static_cast<void*>(data.get()), 0, sizeof(Data));
    std::memset(static_cast<void*>(params.get()), 0, sizeof(Parameters));
    data->storage = storage.get();
    gData = data.get();
    gParams = params.get();
    // Every pyramid in the record is prepared before any is allocated.
    for (PyramidDescriptor& p : data->pyramids) InitPyramidProcs(&p);
    for (int64_t i = 0; i < kCubeFaceCount; ++i) {
        ASSERT_EQ(TryToAllocatePyramid_new(&data->pyramids[kFirstCubeFacePyramid + i], 16, 16, kPyrColour8, 0), 1);
        data->pyramids[kFirstCubeFacePyramid + i].contentTag = 5;
    }
    // Dumping frees the cube-face pyramids' tiles and clears their contentTag.
    DumpAnyCorpus();
    for (int64_t i = 0; i < kCubeFaceCount; ++i) {
        EXPECT_EQ(data->pyramids[kFirstCubeFacePyramid + i].tiles, nullptr);
        EXPECT_EQ(data->pyramids[kFirstCubeFacePyramid + i].contentTag, 0);
    }
    // The main input pyramid is chosen by default; when renderDestination is offscreen, the
    // storage's offscreen pyramid is chosen instead.
    EXPECT_EQ(GetPyr_with_output_dimensions(), &data->pyramids[kMainInputPyramid]);
    params->renderDestination = kRenderToOffscreen;
    EXPECT_EQ(GetPyr_with_output_dimensions(), &storage->offscreenPyramid);
    // The globals are cleared before data and params are freed at scope end. With them null, no
    // pyramid is found.
    gData = nullptr;
    gParams = nullptr;
    EXPECT_EQ(GetPyr_with_output_dimensions(), nullptr);
    // Depth 32 and mode 17 give the float colour kind, and depth 16 with mode 10 gives the 16-bit
    // kind. Mode 3 with depth 16 gives the 8-bit kind.
    EXPECT_EQ(GetPyramidDatakindThatSuitsHostMode(3, 32), kPyrColourFloat);
    EXPECT_EQ(GetPyramidDatakindThatSuitsHostMode(10, 16), kPyrColour16);
    EXPECT_EQ(GetPyramidDatakindThatSuitsHostMode(11, 8), kPyrColour8);
    EXPECT_EQ(GetPyramidDatakindThatSuitsHostMode(17, 8), kPyrColourFloat);
    EXPECT_EQ(GetPyramidDatakindThatSuitsHostMode(3, 16), kPyrColour8);

    // A record prepared without buffer procedures of its own takes the host's.
    auto record = std::make_unique<FilterRecord>();
    std::memset(static_cast<void*>(record.get()), 0, sizeof(FilterRecord));
    BufferProcs procs{};
    record->bufferProcs = &procs;
    gFilterRecord = record.get();
    auto prepared = std::make_unique<PyramidDescriptor>();
    InitPyramidProcs(prepared.get());
    // Preparation copies bufferProcs from gFilterRecord, and a dynamic pyramid takes them as well.
    EXPECT_EQ(prepared->bufferProcs, &procs);
    EXPECT_EQ(prepared->status, -99);
    PyramidDescriptor* dynamic = AllocateDynamicPyramid(4, 4, kPyrColour8, 0, 0);
    ASSERT_NE(dynamic, nullptr);
    EXPECT_EQ(dynamic->bufferProcs, &procs);
    DisposeDynamicPyramid(&dynamic);
    gFilterRecord = nullptr;
    // With gFilterRecord cleared, preparing again leaves bufferProcs null.
    InitPyramidProcs(prepared.get());
    EXPECT_EQ(prepared->bufferProcs, nullptr);
}

}  // namespace

namespace {

// Every kind: allocate two, copy one into the other, swap them, free both.
TEST(PyramidStore, EveryKindCopiesAndSwaps) {
    // Kinds 6 and 8 have no tiles and are skipped by the continue below.
    for (int64_t kind = 0; kind <= 9; ++kind) {
        Pyr a, b;
        ASSERT_EQ(TryToAllocatePyramid_new(a.get(), 600, 30, kind, 0), 1) << kind;
        ASSERT_EQ(TryToAllocatePyramid_new(b.get(), 600, 30, kind, 0), 1) << kind;
        if (!a->tiles) continue;  // kinds without pixel data
        for (int64_t L = 0; L <= a->topLevel; ++L)
            for (int64_t i = a->firstTile[L]; i <= a->lastTile[L]; ++i) {
                // Every byte of A's tiles is set to kind + 1 and every byte of B's to 0, so any
                // byte copied into B shows up as nonzero.
                std::memset(a->tiles[i].pixels, int(kind + 1), size_t(BytesInTile(a.get(), i)));
                std::memset(b->tiles[i].pixels, 0, size_t(BytesInTile(b.get(), i)));
            }
        CopyPyrAToB(a.get(), b.get());
        auto firstByte = [](Pyr& p, int64_t L) { return *static_cast<uint8_t*>(get_pointer_into_pyr_tile(599, 29, p.get(), L)); };
        // Checking the top level as well as level 0 shows that every level was copied.
        EXPECT_EQ(firstByte(b, 0), kind + 1);
        EXPECT_EQ(firstByte(b, b->topLevel), kind + 1);
        // Only B's first tile is cleared, so after the swap A holds the zeros and B the kind + 1
        // bytes.
        std::memset(b->tiles[0].pixels, 0, size_t(BytesInTile(b.get(), 0)));
        SwapDataOfSimilarPyrs(a.get(), b.get());
        EXPECT_EQ(*static_cast<uint8_t*>(get_pointer_into_pyr_tile(0, 0, a.get(), 0)), 0);
        EXPECT_EQ(*static_cast<uint8_t*>(get_pointer_into_pyr_tile(0, 0, b.get(), 0)), kind + 1);
        // A similar pyramid whose tiles are gone takes part in neither.
        DisposePyramidData(b.get());
        SwapDataOfSimilarPyrs(a.get(), b.get());
        SwapDataOfSimilarPyrs(b.get(), a.get());
        CopyPyrAToB(a.get(), b.get());
        EXPECT_EQ(b->tiles, nullptr);
    }
}

}  // namespace
