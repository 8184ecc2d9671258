// The cube-map inputs' fills by name: each cuts the blocks of its own layout
// (written out here, face by face), the input modes reach the fill of their
// layout, and a second fill of the same layout keeps the corpus.
#include "projections/cube_corpora.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "pyramid/cube_corpus.h"
#include "pyramid/pixels.h"
#include "records/data.h"
#include "tests/pyramid/pyramid_fixture.h"

namespace {

// Owns one Data record for a test; the constructor sets up every pyramid's procedures and the
// destructor disposes of every pyramid's data, so each Rig starts and ends with clean pyramids.
struct Rig {
    std::unique_ptr<Data> data{new Data{}};
    Rig() {
        for (PyramidDescriptor& p : data->pyramids) InitPyramidProcs(&p);
    }
    ~Rig() {
        for (PyramidDescriptor& p : data->pyramids) DisposePyramidData(&p);
    }
    PyramidDescriptor* input() { return &data->pyramids[kMainInputPyramid]; }
    PyramidDescriptor* face(int64_t f) { return &data->pyramids[kFirstCubeFacePyramid + f]; }
    bool SetInput(int64_t w, int64_t h) {
        if (TryToAllocatePyramid_2006(input(), w, h, kPyrColour8, 0, 0) != 1) return false;
        // Fills level 0 with a pattern that varies per pixel, so two different blocks of the input
        // almost never compare equal byte for byte; each channel lands in [0, 1].
        FillLevel(input(), 0, [](int64_t x, int64_t y, float* c) {
            const uint32_t k = uint32_t(x * 73856093) ^ uint32_t(y * 19349663);
            for (int i = 0; i < 4; ++i) c[i] = float((k >> (5 * i)) % 211) / 210.0f;
        });
        return true;
    }
    // Face f is the n x m block at cell (c, r).
    bool FaceIsBlock(int64_t f, int64_t c, int64_t r, int64_t n, int64_t m) {
        // A face of the wrong size fails before any pixel is read.
        if (face(f)->width[0] != n || face(f)->height[0] != m) return false;
        // Bytes per pixel come from the input and are used for both addresses, so face and input
        // must share a pixel format.
        const int64_t b = input()->bytesPerPixel;
        for (int64_t j = 0; j < m; ++j)
            for (int64_t i = 0; i < n; ++i)
                if (std::memcmp(pyr_pixel_address(face(f), 0, i, j, b),
                                pyr_pixel_address(input(), 0, c * n + i, r * m + j, b), size_t(b)) != 0)
                    return false;
        return true;
    }
};

struct Case {
    int64_t (*fill)(Data*);
    int64_t inputMode;  // 0: none reads it
    int64_t tag, columns, rows;
    // For each of the six faces in order, the (column, row) cell of the layout grid its block is
    // cut from.
    int64_t cells[6][2];
};

// Each row: the fill, the input mode that should reach it, the content tag faces must carry, the
// grid size, and the face cells.
const Case kCases[] = {
    {Fill_horizontal_cubecross, 27, 101, 4, 3, {{3, 1}, {2, 1}, {1, 2}, {1, 1}, {0, 1}, {1, 0}}},
    {Fill_vertical_cubecross, 28, 102, 3, 4, {{1, 3}, {2, 1}, {1, 2}, {1, 1}, {0, 1}, {1, 0}}},
    {Fill_Unity6Frames_cube, 33, 103, 6, 1, {{5, 0}, {0, 0}, {3, 0}, {4, 0}, {1, 0}, {2, 0}}},
    {Fill_Nvidia6Frames_cube, 0, 104, 6, 1, {{5, 0}, {0, 0}, {3, 0}, {4, 0}, {1, 0}, {2, 0}}},
    {Fill_Facebook_3x2_cube, 34, 105, 3, 2, {{2, 1}, {0, 0}, {0, 1}, {1, 1}, {1, 0}, {2, 0}}},
    {Fill_Pano2VR_3x2_cube, 35, 106, 3, 2, {{2, 0}, {1, 0}, {2, 1}, {0, 0}, {0, 1}, {1, 1}}},
};

TEST(CubeCorpora, EachFillCutsItsLayoutsBlocks) {
    constexpr int64_t n = 13, m = 11;
    for (const Case& k : kCases)
        for (bool byMode : {false, true}) {
            if (byMode && k.inputMode == 0) continue;
            SCOPED_TRACE("layout " + std::to_string(k.tag) + (byMode ? " by input mode" : ""));
            Rig rig;
            // The input is exactly columns by rows blocks of 13 x 11, e.g. 52 x 33 for the
            // horizontal cross.
            ASSERT_TRUE(rig.SetInput(n * k.columns, m * k.rows));
            ASSERT_EQ(byMode ? FillCubeCorpusOfInputMode(rig.data.get(), k.inputMode) : k.fill(rig.data.get()),
                      kCubeCutDone);
            for (int64_t f = 0; f < 6; ++f) {
                EXPECT_EQ(rig.face(f)->contentTag, k.tag);
                EXPECT_TRUE(rig.FaceIsBlock(f, k.cells[f][0], k.cells[f][1], n, m)) << "face " << f;
            }
        }
}

TEST(CubeCorpora, ASecondFillKeepsTheCorpusAndOtherModesHaveNone) {
    Rig rig;
    ASSERT_TRUE(rig.SetInput(4 * 8, 3 * 8));
    ASSERT_EQ(Fill_horizontal_cubecross(rig.data.get()), kCubeCutDone);
    // Kept to check that the second fill leaves the faces' tile storage in place.
    const void* tiles = rig.face(0)->tiles;
    // The input changes; the same layout's corpus is not cut again.
    FillLevel(rig.input(), 0, [](int64_t, int64_t, float* c) { c[0] = c[1] = c[2] = c[3] = 0.25f; });
    ASSERT_EQ(Fill_horizontal_cubecross(rig.data.get()), kCubeCutDone);
    EXPECT_EQ(rig.face(0)->tiles, tiles);
    // Face 0 still holds the earlier pattern, so it no longer matches the now uniform input at its
    // cell (3, 1).
    EXPECT_FALSE(rig.FaceIsBlock(0, 3, 1, 8, 8));
    // These modes lead to no cube layout, so the fill reports no input.
    for (int64_t mode : {1, 26, 29, 36}) EXPECT_EQ(FillCubeCorpusOfInputMode(rig.data.get(), mode), kCubeCutNoInput);
}

}  // namespace
