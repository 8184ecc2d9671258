// The brick globe's voxel model and its ray casting against brute force:
// the filled cells against the ellipsoid's volume, the hollowed shell, the
// colour choice against a nearest-colour search done here, the diffusion's
// mean, the cell walk against a small-step march, and the occlusion range.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "pyramid/pixels.h"
#include "pyramid/pyramid.h"
#include "records/data.h"
#include "render/globes/brick_exports.h"
#include "render/globes/brick_globe.h"
#include "render/globes/brick_march.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The life colours, as published with the palette.
constexpr int kLife[13][3] = {{0, 0, 0},       {0, 0, 0},       {52, 77, 153},   {0, 143, 81},    {242, 0, 42},
                              {255, 255, 255}, {251, 225, 11},  {193, 193, 193}, {85, 85, 85},    {81, 43, 32},
                              {203, 149, 197}, {240, 194, 129}, {139, 172, 150}};

// A picture of one colour (an equirectangular input), and the model's source.
struct Picture {
    std::unique_ptr<PyramidDescriptor> pyr{new PyramidDescriptor{}};
    std::vector<PyramidDescriptor> all{7};
    float table[400];
    BrickPicture source{};
    Picture(int64_t kind, const float rgba[4], int64_t w = 64, int64_t h = 32) {
        for (PyramidDescriptor& p : all) InitPyramidProcs(&p);
        EXPECT_EQ(TryToAllocatePyramid_2006(&all[0], w, h, kind, 0, 0), 1);
        for (int64_t y = 0; y < h; ++y)
            for (int64_t x = 0; x < w; ++x) set_intcoord_unitary_color(x, y, &all[0], 0, rgba);
        source.pyramids = all.data();
        source.inputMode = 1;
        source.table = table;
        table[0] = 999.0f;
        source.aspect = float(h) / float(w);
    }
    ~Picture() {
        for (PyramidDescriptor& p : all) DisposePyramidData(&p);
    }
};

struct Ball {
    LegoStructure b{};
    ~Ball() { DestroyLegoBall(&b); }
};

tumbletype Still() {
    tumbletype t;
    const float none[3] = {0, 0, 0};
    BrickTumble(&t, none);
    return t;
}

int64_t Filled(const LegoStructure& b) {
    int64_t n = 0;
    for (int64_t z = 0; z < b.nz; ++z)
        for (int64_t y = 0; y < b.ny; ++y)
            for (int64_t x = 0; x < b.nx; ++x) n += GetLegoColor(&b, x, y, z) != 0;
    return n;
}

TEST(BrickGlobe, FilledCellsApproachTheEllipsoidsVolume) {
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    Picture pic(kPyrColour8, grey);
    const tumbletype t = Still();
    for (bool plates : {false, true})
        for (int64_t size : {30, 60, 120}) {
            Ball ball;
            CreateLegoBall(&ball.b, size, plates, false, 63);
            ASSERT_TRUE(ball.b.cells);
            BuildLegoball(&ball.b, &pic.source, &t, true);
            const double expected = kPi / 6.0 * double(ball.b.nx * ball.b.ny * ball.b.nz);
            EXPECT_NEAR(double(Filled(ball.b)) / expected, 1.0, 0.06) << size << " plates " << plates;
        }
}

// After hollowing every cell left has an empty neighbour that was empty in
// the plain shape: a shell, with nothing sealed inside.
TEST(BrickGlobe, HollowingLeavesAShellOpenToTheOutside) {
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    Picture pic(kPyrColour8, grey);
    const tumbletype t = Still();
    for (int64_t size : {1, 2, 3, 5, 12, 25}) {
        Ball shape, shell;
        CreateLegoBall(&shape.b, size, false, false, 63);
        CreateLegoBall(&shell.b, size, false, false, 63);
        BuildLegoball(&shape.b, &pic.source, &t, true);
        BuildLegoball(&shell.b, &pic.source, &t, false);
        int64_t hollowed = 0;
        for (int64_t z = 0; z < shell.b.nz; ++z)
            for (int64_t y = 0; y < shell.b.ny; ++y)
                for (int64_t x = 0; x < shell.b.nx; ++x) {
                    if (!GetLegoColor(&shell.b, x, y, z)) {
                        hollowed += GetLegoColor(&shape.b, x, y, z) != 0;
                        continue;
                    }
                    bool open = false;
                    for (int dz = -1; dz <= 1; ++dz)
                        for (int dy = -1; dy <= 1; ++dy)
                            for (int dx = -1; dx <= 1; ++dx)
                                open = open || !GetLegoColor(&shape.b, x + dx, y + dy, z + dz);
                    EXPECT_TRUE(open) << size << " cell " << x << "," << y << "," << z;
                }
        // Tiny grids are filled through: the outside is empty, not a cell of the grid.
        if (size <= 2) EXPECT_GT(Filled(shell.b), 0) << size;
        if (size >= 12) EXPECT_GT(hollowed, 0) << size;
    }
}

int NearestByHand(int r, int g, int b, int64_t set) {
    int best = 7;
    double bestD = 2e9;
    for (int k = 1; k <= 12; ++k) {
        if (!((set >> (k - 1)) & 1)) continue;
        const double d = std::pow(r - kLife[k][0], 2) + std::pow(g - kLife[k][1], 2) + std::pow(b - kLife[k][2], 2);
        if (d < bestD) bestD = d, best = k;
    }
    return best;
}

// A one-colour picture, in every pixel kind: each visible cell takes the
// nearest allowed life colour.
TEST(BrickGlobe, OneColourPictureGivesTheNearestAllowedColour) {
    const tumbletype t = Still();
    const int colours[][3] = {{250, 10, 30}, {20, 30, 90}, {200, 200, 200}, {90, 60, 40}, {140, 170, 150}};
    for (int64_t kind : {kPyrColour8, kPyrColour16, kPyrColourFloat})
        for (int64_t set : {int64_t(63), int64_t(0xFFF), int64_t(0x11), int64_t(0)})
            for (const auto& c : colours) {
                const float rgba[4] = {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1.0f};
                Picture pic(kind, rgba);
                Ball ball;
                CreateLegoBall(&ball.b, 8, false, false, set);
                BuildLegoball(&ball.b, &pic.source, &t, false);
                const int want = NearestByHand(c[0], c[1], c[2], set);
                int64_t visible = 0;
                for (int64_t z = 0; z < ball.b.nz; ++z)
                    for (int64_t y = 0; y < ball.b.ny; ++y)
                        for (int64_t x = 0; x < ball.b.nx; ++x) {
                            if (!GetLegoColor(&ball.b, x, y, z)) continue;
                            ++visible;
                            ASSERT_EQ(GetLegoColor(&ball.b, x, y, z), want)
                                << "kind " << kind << " set " << set << " colour " << c[0] << "," << c[1] << "," << c[2];
                        }
                EXPECT_GT(visible, 0);
            }
}

// Black and white allowed, a grey picture: the diffusion keeps the mean.
TEST(BrickGlobe, DiffusionKeepsTheMeanOfAGrey) {
    const tumbletype t = Still();
    for (int grey : {64, 128, 190}) {
        const float rgba[4] = {grey / 255.0f, grey / 255.0f, grey / 255.0f, 1.0f};
        Picture pic(kPyrColour8, rgba);
        Ball ball;
        CreateLegoBall(&ball.b, 40, false, true, (1 << 0) | (1 << 4));
        BuildLegoball(&ball.b, &pic.source, &t, false);
        double sum = 0, n = 0, whites = 0;
        for (int64_t z = 0; z < ball.b.nz; ++z)
            for (int64_t y = 0; y < ball.b.ny; ++y)
                for (int64_t x = 0; x < ball.b.nx; ++x) {
                    if (!(GetLegoMark(&ball.b, x, y, z) & kLegoSurface)) continue;
                    const int code = GetLegoColor(&ball.b, x, y, z);
                    ASSERT_TRUE(code == 1 || code == 5) << code;
                    sum += kLife[code][0];
                    whites += code == 5;
                    ++n;
                }
        ASSERT_GT(n, 1000);
        EXPECT_NEAR(sum / n, grey, 0.05 * 255) << grey << " whites " << whites << " of " << n;
    }
}

// The first filled cell along a ray by small steps, in cell space.
bool MarchByHand(const LegoStructure& b, const double o[3], const double d[3], int64_t cell[3]) {
    const double n[3] = {double(b.nx), double(b.ny), double(b.nz)};
    for (double t = 0; t < 8.0; t += 1e-4) {
        int64_t c[3];
        for (int i = 0; i < 3; ++i) c[i] = int64_t(std::floor(n[i] * 0.5 + (o[i] + t * d[i]) * n[i] * 0.5));
        if (InsideLego(&b, c[0], c[1], c[2]) && GetLegoColor(&b, c[0], c[1], c[2])) {
            for (int i = 0; i < 3; ++i) cell[i] = c[i];
            return true;
        }
    }
    return false;
}

TEST(BrickGlobe, CellWalkMeetsTheCellASmallStepMarchMeets) {
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    Picture pic(kPyrColour8, grey);
    const tumbletype t = Still();
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> U(-1.0, 1.0);
    for (bool plates : {false, true}) {
        Ball ball;
        CreateLegoBall(&ball.b, plates ? 20 : 9, plates, false, 63);
        BuildLegoball(&ball.b, &pic.source, &t, false);
        int hits = 0, misses = 0;
        for (int i = 0; i < 400; ++i) {
            double d[3] = {U(rng), U(rng), U(rng)};
            const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            for (double& x : d) x /= len;
            // From 3 units out, aimed near the ball.
            double o[3];
            for (int k = 0; k < 3; ++k) o[k] = -3.0 * d[k] + 0.9 * U(rng);
            int64_t want[3];
            const bool expect = MarchByHand(ball.b, o, d, want);
            LegoHit hit;
            const int got = castRay(&ball.b, o, d, &hit);
            ASSERT_EQ(got, expect ? 1 : 0) << i;
            if (!got) {
                ++misses;
                EXPECT_EQ(hit.region, -5);
                EXPECT_EQ(hit.faceShade, 0.0f);
                continue;
            }
            ++hits;
            for (int k = 0; k < 3; ++k) EXPECT_EQ(hit.cell[k], want[k]) << i;
            const float shade = calc_occlusive_shading(&ball.b, hit);
            EXPECT_GE(shade, 0.0f);
            EXPECT_LE(shade, 1.0f);
            EXPECT_EQ(ColorcodeFromLegoRegion(hit.region), GetLegoColor(&ball.b, hit.cell[0], hit.cell[1], hit.cell[2]));
        }
        EXPECT_GT(hits, 50);
        EXPECT_GT(misses, 20);
    }
}

// Region codes: one flat face of one colour shares a code; faces turned
// another way or lying at another depth do not. Face shades as published.
// The slab test against the box [-1, 1]^3 worked out by hand: a ray meets
// it when the largest entry parameter is not past the smallest exit.
TEST(BrickGlobe, BoxTestMeetsTheSlabsClosedForm) {
    const double lo[3] = {-1, -1, -1}, hi[3] = {1, 1, 1};
    struct Case {
        double o[3], d[3];
        bool meets;
    } cases[] = {
        {{-5, 0, 0}, {1, 0, 0}, true},        // straight through the middle
        {{-5, 0.99, 0}, {1, 0, 0}, true},     // just inside a face
        {{-5, 1.01, 0}, {1, 0, 0}, false},    // just above it
        {{-5, -5, 0}, {1, 1, 0}, true},       // through an edge's neighbourhood
        {{-5, -2, 0}, {1, 1, 0}, false},      // past the corner
        {{0, 0, 0}, {0, 0, 1}, true},         // from inside
        {{3, 3, 3}, {0, 0, 1}, false},        // parallel, beside the box
        {{0.5, 0.5, -4}, {0, 0, 1}, true},    // parallel to two slabs, inside both
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IntersectBox(c.o, c.d, lo, hi), c.meets) << c.o[0] << "," << c.o[1] << "," << c.o[2];
        double entry[3], t = -1;
        EXPECT_EQ(IntersectBoxAndFindPoint(c.o, c.d, lo, hi, entry, &t), c.meets);
    }
}

TEST(BrickGlobe, RegionCodesAndFaceShades) {
    EXPECT_EQ(GetShadingFactor(0), 1.0f);       // the step towards -x is lit
    EXPECT_EQ(GetShadingFactor(1), 0.1375f);    // towards +x, the darkest
    EXPECT_EQ(GetShadingFactor(-1), 1.0f);
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    Picture pic(kPyrColour8, grey);
    const tumbletype t = Still();
    Ball ball;
    CreateLegoBall(&ball.b, 10, false, false, 63);
    BuildLegoball(&ball.b, &pic.source, &t, false);
    // Rays straight down -z near the top: the top layer's face.
    const double down[3] = {0, 0, -1};
    LegoHit a, b, side;
    const double oa[3] = {0.02, 0.01, 3}, ob[3] = {-0.03, 0.04, 3};
    ASSERT_TRUE(castRay(&ball.b, oa, down, &a));
    ASSERT_TRUE(castRay(&ball.b, ob, down, &b));
    EXPECT_EQ(a.region, b.region);
    EXPECT_EQ(MovementcodeFromLegoRegion(a.region), 5);
    // Rays along -x meet a face of another orientation.
    const double left[3] = {-1, 0, 0}, os[3] = {3, 0.01, 0.02};
    ASSERT_TRUE(castRay(&ball.b, os, left, &side));
    EXPECT_NE(side.region, a.region);
    EXPECT_EQ(side.faceShade, 1.0f);
    // Near the rim the top face lies a layer lower: another plane.
    LegoHit rim;
    const double orim[3] = {0.75, 0.0, 3};
    ASSERT_TRUE(castRay(&ball.b, orim, down, &rim));
    EXPECT_EQ(MovementcodeFromLegoRegion(rim.region), 5);
    EXPECT_NE(PlaneFromLegoRegion(rim.region), PlaneFromLegoRegion(a.region));
    // Beside the ball: nothing.
    LegoHit miss;
    const double beside[3] = {1.5, 1.5, 3};
    EXPECT_EQ(castRay(&ball.b, beside, down, &miss), 0);
    EXPECT_EQ(miss.region, -5);
}

// A lone cell's face: all eight neighbours in front empty, no occlusion;
// the cell in a step's corner is darkened but stays within 0..1.
TEST(BrickGlobe, OcclusionStaysWithinZeroAndOne) {
    Ball ball;
    CreateLegoBall(&ball.b, 5, false, false, 63);  // 6 x 6 x 5, cleared
    SetLegoColor(&ball.b, 2, 2, 2, 4);
    LegoHit hit{};
    hit.region = 4;
    hit.face = 5;  // entered moving -z: the layer in front is z = 3
    hit.cell[0] = hit.cell[1] = hit.cell[2] = 2;
    double cell[3] = {2.5, 2.5, 3.0};
    transformToVoxelTAnisotropicToUnitary(&ball.b, cell, hit.point);
    EXPECT_EQ(calc_occlusive_shading(&ball.b, hit), 1.0f);
    // Walls on all four sides in front: the sum reaches 2 and is clamped.
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            if (i != 2 || j != 2) SetLegoColor(&ball.b, i, j, 3, 4);
    const float walled = calc_occlusive_shading(&ball.b, hit);
    EXPECT_GE(walled, 0.0f);
    EXPECT_LE(walled, 1.0f);
    EXPECT_LT(walled, 0.5f);
}

// The cell store: tiny grids, reads and writes outside, the marks kept by
// colour writes, saturating errors.
TEST(BrickGlobe, CellAccessOutsideTheGridAndSaturation) {
    Ball ball;
    CreateLegoBall(&ball.b, 1, false, false, 63);  // one cell
    ASSERT_TRUE(ball.b.cells);
    EXPECT_EQ(ball.b.nx * ball.b.ny * ball.b.nz, 1);
    SetLegoColor(&ball.b, 0, 0, 0, 3);
    SetLegoColor(&ball.b, -1, 0, 0, 5);  // dropped
    EXPECT_EQ(GetLegoColor(&ball.b, 0, 0, 0), 3);
    EXPECT_EQ(GetLegoColor(&ball.b, 1, 0, 0), 0);
    EXPECT_EQ(GetLegoColor(&ball.b, -1, -1, -1), 0);
    SetLegoMark(&ball.b, 0, 0, 0, kLegoSurface, true);
    SetLegoColor(&ball.b, 0, 0, 0, 9);
    EXPECT_EQ(GetLegoMark(&ball.b, 0, 0, 0), kLegoSurface);
    const int64_t big[3] = {100000, -100000, 5};
    SetLegoError(&ball.b, 0, 0, 0, big);
    int64_t back[3];
    GetLegoError(&ball.b, 0, 0, 0, back);
    EXPECT_EQ(back[0], 32767);
    EXPECT_EQ(back[1], -32768);
    EXPECT_EQ(back[2], 5);
    LegoStructure none{};
    EXPECT_EQ(GetLegoMark(&none, 0, 0, 0), kLegoNoCellsMark);
}

// The cell store by hand on a 6 x 6 x 5 grid (a brick ball of 5 layers):
// the index x + (y + z * ny) * nx, 0 for every cell outside; the exposure of
// three cells in a row and what the six- and 26-neighbour tests say of them.
TEST(BrickGlobe, CellIndexExposureAndSurfaceByHand) {
    Ball ball;
    CreateLegoBall(&ball.b, 5, false, false, 63);  // cleared
    ASSERT_TRUE(ball.b.cells);
    ASSERT_EQ(ball.b.nx, 6);
    ASSERT_EQ(ball.b.ny, 6);
    ASSERT_EQ(ball.b.nz, 5);
    struct Index {
        int64_t x, y, z, offset;
    } indices[] = {{0, 0, 0, 0},   {1, 0, 0, 1},   {0, 1, 0, 6},  {0, 0, 1, 36}, {1, 2, 3, 121}, {5, 5, 4, 179},
                   {-1, 0, 0, 0},  {6, 0, 0, 0},   {0, 6, 0, 0},  {0, 0, 5, 0},  {2, -1, 2, 0},  {2, 2, -1, 0}};
    for (const Index& c : indices)
        EXPECT_EQ(OffsetIntoLego(&ball.b, c.x, c.y, c.z), c.offset) << c.x << "," << c.y << "," << c.z;
    // A colour written at (1, 2, 3) lies in cell 121.
    SetLegoColor(&ball.b, 1, 2, 3, 9);
    EXPECT_EQ(ball.b.cells[121].code & kLegoColourMask, 9);
    SetLegoColor(&ball.b, 1, 2, 3, 0);

    // Three cells in a row along x: the middle one has four open faces, the
    // ends five; an empty cell none.
    for (int64_t x = 1; x <= 3; ++x) SetLegoColor(&ball.b, x, 2, 2, 4);
    for (int64_t x = 0; x <= 4; ++x) Calc_exposure(&ball.b, x, 2, 2);
    const int exposure[5] = {0, 5, 4, 5, 0};
    for (int64_t x = 0; x <= 4; ++x) {
        EXPECT_EQ(GetRealLegoExposure(&ball.b, x, 2, 2), exposure[x]) << x;
        EXPECT_EQ(GetLegoExposure(&ball.b, x, 2, 2), exposure[x]) << x;
        EXPECT_EQ(OccupiedSurfaceCell(&ball.b, x, 2, 2), exposure[x] > 0) << x;
    }
    EXPECT_EQ(GetRealLegoExposure(&ball.b, -3, 2, 2), 0);
    // Around the middle cell: the two ends' 5 + 5, one end once it has
    // taken its error (bit 5).
    EXPECT_EQ(GetReceptiveExposureAround(&ball.b, 2, 2, 2), 10);
    SetLegoMark(&ball.b, 1, 2, 2, kLegoDiffused, true);
    EXPECT_EQ(GetReceptiveExposureAround(&ball.b, 2, 2, 2), 5);
    // Walled in on all six faces the middle cell is no surface cell; one
    // face open again and it is.
    const int64_t faces[4][3] = {{2, 1, 2}, {2, 3, 2}, {2, 2, 1}, {2, 2, 3}};
    for (const auto& f : faces) SetLegoColor(&ball.b, f[0], f[1], f[2], 4);
    EXPECT_TRUE(Six_Surrounded(&ball.b, 2, 2, 2));
    EXPECT_FALSE(OccupiedSurfaceCell(&ball.b, 2, 2, 2));
    SetLegoColor(&ball.b, 2, 2, 3, 0);
    EXPECT_TRUE(OccupiedSurfaceCell(&ball.b, 2, 2, 2));
    EXPECT_FALSE(OccupiedSurfaceCell(&ball.b, 0, 0, 0));
}

// The nearest-colour search in both argument orders against the search by
// hand: picture colours, sets with the nearest colour left out, a tie
// (224 grey lies 31 from white and from light grey in every channel: the
// lower code, white, wins) and the empty set (light grey, 7).
TEST(BrickGlobe, BestColourMatchByHand) {
    struct Case {
        int r, g, b;
        int64_t set;
        int want;
    } cases[] = {
        {250, 10, 30, 0xFFF, 4},           {250, 10, 30, 0xFFF & ~int64_t(8), -1}, {20, 30, 90, 0xFFF, -1},
        {90, 60, 40, 0xFFF, 9},            {140, 170, 150, 0xFFF, 12},              {224, 224, 224, 0x50, 5},
        {0, 0, 0, 0xFFF, 1},               {255, 255, 255, 0x2, 2},                 {10, 200, 30, 0, 7},
    };
    for (const Case& c : cases) {
        const int want = c.want >= 0 ? c.want : NearestByHand(c.r, c.g, c.b, c.set);
        EXPECT_EQ(want, NearestByHand(c.r, c.g, c.b, c.set)) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(ChooseBestLegoColorMatch(c.r, c.g, c.b, c.set), want) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(ChooseBestLegoColorFromColorsetword(c.set, c.r, c.g, c.b), want) << c.r << "," << c.g << "," << c.b;
    }
}

// The unshaded colour of a region: the core colour of its low four bits
// (13 to 15 read as 12) over 255, opaque; a miss leaves the colour alone.
TEST(BrickGlobe, UnshadedRegionColourIsTheCoreColour) {
    struct Case {
        int32_t region;
        int rgb[3];
    } cases[] = {
        {96 * 3 + 16 * 2 + 4, {255, 0, 0}},  {0, {255, 255, 255}},  {16 * 5 + 9, {102, 51, 0}},
        {96 * 7 + 1, {50, 50, 50}},          {15, {139, 172, 150}}, {96 + 13, {139, 172, 150}},
    };
    for (const Case& c : cases) {
        float colour[4] = {-1, -1, -1, -1};
        EXPECT_EQ(LegoRegionCodeToNONShadedColor(c.region, colour), c.region);
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(colour[i], float(c.rgb[i] / 255.0)) << c.region << " " << i;
        EXPECT_EQ(colour[3], 1.0f);
    }
    float untouched[4] = {0.25f, 0.5f, 0.75f, 0.125f};
    EXPECT_EQ(LegoRegionCodeToNONShadedColor(-5, untouched), -5);
    EXPECT_EQ(untouched[0], 0.25f);
    EXPECT_EQ(untouched[3], 0.125f);
}

// Cell indices of a point in cell space: truncation towards minus infinity,
// inside only within the 6 x 6 x 5 grid.
TEST(BrickGlobe, VoxelOfAPointInCellSpace) {
    Ball ball;
    CreateLegoBall(&ball.b, 5, false, false, 63);
    struct Case {
        double p[3];
        int64_t cell[3];
        bool inside;
    } cases[] = {
        {{0.0, 0.0, 0.0}, {0, 0, 0}, true},        {{2.7, 3.2, 4.999}, {2, 3, 4}, true},
        {{5.99, 5.0, 4.2}, {5, 5, 4}, true},       {{-0.5, 2.7, 1.0}, {-1, 2, 1}, false},
        {{6.0, 1.0, 1.0}, {6, 1, 1}, false},       {{1.0, 1.0, 5.0}, {1, 1, 5}, false},
        {{-1e-9, -2.5, 0.5}, {-1, -3, 0}, false},
    };
    for (const Case& c : cases) {
        int64_t x = 99, y = 99, z = 99;
        EXPECT_EQ(VoxelSampleInVoxelCoords(&ball.b, c.p, &x, &y, &z), c.inside) << c.p[0] << "," << c.p[1] << "," << c.p[2];
        EXPECT_EQ(x, c.cell[0]);
        EXPECT_EQ(y, c.cell[1]);
        EXPECT_EQ(z, c.cell[2]);
    }
}

// A view straight down z still has a right and an up.
TEST(BrickGlobe, AViewAlongZHasAFrame) {
    for (float z : {1.0f, -1.0f}) {
        LegoGaze g;
        MakeLegoViewCore(&g, 0, 0, z, 2.0f);
        const double r = std::hypot(std::hypot(g.right[0], g.right[1]), g.right[2]);
        const double u = std::hypot(std::hypot(g.up[0], g.up[1]), g.up[2]);
        EXPECT_NEAR(r, 2.0, 1e-6);
        EXPECT_NEAR(u, 2.0, 1e-6);
        EXPECT_NEAR(g.right[0] * g.up[0] + g.right[1] * g.up[1] + g.right[2] * g.up[2], 0.0, 1e-6);
    }
}

TEST(BrickGlobe, ZoomGrowsForSmallBalls) {
    struct Case {
        int64_t size;
        int factors;
    } cases[] = {{3, 13}, {4, 12}, {7, 9}, {9, 6}, {15, 0}, {16, 0}, {40, 0}};
    for (const Case& c : cases) {
        LegoStructure b{};
        b.size = c.size;
        const double base = c.size < 16 ? 1.122 : 1.1;
        EXPECT_NEAR(zoomoutForLego(&b), base * std::pow(1.02, c.factors), 1e-5) << c.size;
    }
}

}  // namespace

namespace {

// Six cells of colour 4 about (2, 2, 2), with their exposures: A = (2, 2, 2)
// has 2 open faces, B = (3, 2, 2) 4, C = (2, 3, 2) 4, D = (1, 2, 2) 5,
// E = (3, 3, 2) 4 (a diagonal neighbour of A) and F = (2, 2, 3) 5.
struct Cluster {
    Ball ball;
    static constexpr int64_t kCells[6][3] = {{2, 2, 2}, {3, 2, 2}, {2, 3, 2}, {1, 2, 2}, {3, 3, 2}, {2, 2, 3}};
    Cluster(int64_t colourSet = 63) {
        CreateLegoBall(&ball.b, 5, false, true, colourSet);  // 6 x 6 x 5, cleared
        for (const auto& c : kCells) SetLegoColor(&ball.b, c[0], c[1], c[2], 4);
        for (int64_t z = 0; z < 5; ++z)
            for (int64_t y = 0; y < 6; ++y)
                for (int64_t x = 0; x < 6; ++x) Calc_exposure(&ball.b, x, y, z);
    }
    void Error(int i, int64_t want[3], const char* what) {
        int64_t e[3];
        GetLegoError(&ball.b, kCells[i][0], kCells[i][1], kCells[i][2], e);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(e[k], want[k]) << what << ": cell " << i << " channel " << k;
    }
};

}  // namespace

// The error of a cell goes to its 26 neighbours that have not taken theirs
// yet, each e × error / total (truncated toward zero), e its own exposure;
// cells already diffused, empty cells and a total of 0 take nothing.
TEST(BrickGlobe, ErrorSpreadsByExposureToTheCellsStillWaiting) {
    Cluster k;
    const int exposures[6] = {2, 4, 4, 5, 4, 5};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(GetRealLegoExposure(&k.ball.b, Cluster::kCells[i][0], Cluster::kCells[i][1], Cluster::kCells[i][2]),
                  exposures[i]) << i;
    SetLegoMark(&k.ball.b, 1, 2, 2, kLegoDiffused, true);  // D has taken its error
    const int64_t start[3] = {5, 5, 5};
    SetLegoError(&k.ball.b, 3, 2, 2, start);  // B holds some already
    const int64_t total = GetReceptiveExposureAround(&k.ball.b, 2, 2, 2);
    EXPECT_EQ(total, 4 + 4 + 4 + 5);  // B, C, E, F
    SpreadErrorAround(&k.ball.b, 2, 2, 2, 100, -37, 0, total);
    // 400 / 17 = 23.5, -148 / 17 = -8.7; 500 / 17 = 29.4, -185 / 17 = -10.9.
    int64_t a[3] = {0, 0, 0}, b[3] = {28, -3, 5}, four[3] = {23, -8, 0}, d[3] = {0, 0, 0}, f[3] = {29, -10, 0};
    k.Error(0, a, "the cell itself");
    k.Error(1, b, "B, added to what it held");
    k.Error(2, four, "C");
    k.Error(3, d, "D, diffused");
    k.Error(4, four, "E, diagonal");
    k.Error(5, f, "F");
    int64_t none[3];
    GetLegoError(&k.ball.b, 2, 1, 2, none);  // an empty neighbour
    EXPECT_EQ(none[0], 0);
    // A total of 0 spreads nothing.
    SpreadErrorAround(&k.ball.b, 2, 2, 2, 1000, 1000, 1000, 0);
    k.Error(2, four, "C after a total of 0");
}

// One step of the diffusion on a grey of 128 with black and white allowed:
// the sampled grey plus the cell's own error picks the nearer of the two,
// marks the cell, and spreads (grey - chosen) × its exposure (2) over the
// 22 exposures around it. Empty and walled-in cells are passed over.
TEST(BrickGlobe, DiffusionStepByHand) {
    const tumbletype t = Still();
    const float grey[4] = {128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1.0f};
    Picture pic(kPyrColour8, grey);
    struct Case {
        int64_t own;     // the cell's error before
        int code;        // the colour it takes
        int64_t toFour;  // what each of B, C, E (exposure 4) receives
        int64_t toFive;  // and D, F (exposure 5)
    } cases[] = {
        // 128: black 3·128² against white 3·127²: white; (128 - 255)·2 = -254,
        // -1016 / 22 = -46.2, -1270 / 22 = -57.7.
        {0, 5, -46, -57},
        // 118: black 3·118² against white 3·137²: black; 118·2 = 236,
        // 944 / 22 = 42.9, 1180 / 22 = 53.6.
        {-10, 1, 42, 53},
        // 300 is limited to 255: white, no error left.
        {172, 5, 0, 0},
    };
    for (const Case& c : cases) {
        Cluster k((1 << 0) | (1 << 4));
        const int64_t own[3] = {c.own, c.own, c.own};
        SetLegoError(&k.ball.b, 2, 2, 2, own);
        Bonk(&k.ball.b, &pic.source, 2, 2, 2, &t);
        EXPECT_EQ(GetLegoColor(&k.ball.b, 2, 2, 2), c.code) << c.own;
        EXPECT_TRUE(GetLegoMark(&k.ball.b, 2, 2, 2) & kLegoDiffused) << c.own;
        for (int64_t ch = 0; ch < 3; ++ch) EXPECT_EQ(k.ball.b.sampleColour[ch], 128) << c.own;
        int64_t four[3] = {c.toFour, c.toFour, c.toFour}, five[3] = {c.toFive, c.toFive, c.toFive};
        k.Error(1, four, "B");
        k.Error(2, four, "C");
        k.Error(3, five, "D");
        k.Error(4, four, "E");
        k.Error(5, five, "F");
    }
    // An empty cell and a cell walled in on its six faces are not visited.
    Cluster k((1 << 0) | (1 << 4));
    Bonk(&k.ball.b, &pic.source, 2, 1, 2, &t);
    EXPECT_EQ(GetLegoColor(&k.ball.b, 2, 1, 2), 0);
    EXPECT_FALSE(GetLegoMark(&k.ball.b, 2, 1, 2) & kLegoDiffused);
    const int64_t walls[2][3] = {{2, 1, 2}, {2, 2, 1}};
    for (const auto& w : walls) SetLegoColor(&k.ball.b, w[0], w[1], w[2], 4);
    ASSERT_TRUE(Six_Surrounded(&k.ball.b, 2, 2, 2));
    Bonk(&k.ball.b, &pic.source, 2, 2, 2, &t);
    EXPECT_EQ(GetLegoColor(&k.ball.b, 2, 2, 2), 4);
    EXPECT_FALSE(GetLegoMark(&k.ball.b, 2, 2, 2) & kLegoDiffused);
    int64_t b[3] = {0, 0, 0};
    k.Error(1, b, "B beside a walled-in cell");
}

// A cell's 27 sub-samples: their mean colour and the most frequent code;
// a picture transparent where they fall gives the grey 193 and code 7.
TEST(BrickGlobe, CellColourIsTheVoteOfItsSubSamples) {
    const tumbletype t = Still();
    const float red[4] = {250 / 255.0f, 10 / 255.0f, 30 / 255.0f, 1.0f};
    Picture pic(kPyrColour8, red);
    Ball ball;
    CreateLegoBall(&ball.b, 8, false, false, 0xFFF);
    EXPECT_EQ(ChooseLegoColor(&ball.b, &pic.source, 3, 2, 7, &t), 4);
    EXPECT_EQ(ball.b.sampleColour[0], 250);
    EXPECT_EQ(ball.b.sampleColour[1], 10);
    EXPECT_EQ(ball.b.sampleColour[2], 30);
    const float clear[4] = {250 / 255.0f, 10 / 255.0f, 30 / 255.0f, 0.0f};
    Picture none(kPyrColour8, clear);
    EXPECT_EQ(ChooseLegoColor(&ball.b, &none.source, 3, 2, 7, &t), 7);
    for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(ball.b.sampleColour[ch], 193);
}

// A hidden cell takes the most frequent colour of the surface cells next to
// it in its layer (the lowest code on a tie), looking 2 and then 3 cells
// out when none is next to it, and then above and below; 7 when none.
TEST(BrickGlobe, HiddenCellsTakeTheColourOfTheSurfaceNearBy) {
    Ball ball;
    CreateLegoBall(&ball.b, 8, false, false, 0xFFF);  // 9 x 9 x 8, cleared
    LegoStructure* b = &ball.b;
    auto put = [b](int64_t x, int64_t y, int64_t z, int code, bool surface) {
        SetLegoColor(b, x, y, z, code);
        SetLegoMark(b, x, y, z, kLegoSurface, surface);
    };
    const int64_t x = 4, y = 4, z = 4;
    put(x, y, z, 1, false);
    EXPECT_EQ(ColorFromNearby(b, x, y, z), 7);
    put(x, y, z - 1, 6, true);
    put(x, y, z + 1, 6, true);
    put(x + 1, y + 1, z, 2, true);  // a diagonal neighbour never counts
    EXPECT_EQ(ColorFromNearby(b, x, y, z), 6);
    put(x - 3, y, z, 10, true);
    EXPECT_EQ(ColorFromNearby(b, x, y, z), 10);
    put(x, y + 2, z, 11, true);
    EXPECT_EQ(ColorFromNearby(b, x, y, z), 11);
    put(x - 1, y, z, 9, true);
    put(x + 1, y, z, 3, true);
    put(x, y + 1, z, 3, true);
    put(x, y - 1, z, 9, false);  // hidden: not counted
    EXPECT_EQ(ColorFromNearby(b, x, y, z), 3);
    put(x, y - 1, z, 9, true);  // 3 and 9 twice each: the lower
    EXPECT_EQ(ColorFromNearby(b, x, y, z), 3);
    put(x + 1, y, z, 0, true);  // marked but empty: not counted
    EXPECT_EQ(ColorFromNearby(b, x, y, z), 9);
}

// The 26 neighbours against the six faces, and the tallies of colours over
// all cells and over the marked surface cells (empty cells under 0).
TEST(BrickGlobe, SurroundingsAndColourTallies) {
    Ball ball;
    CreateLegoBall(&ball.b, 5, false, false, 63);  // 6 x 6 x 5 = 180 cells, cleared
    LegoStructure* b = &ball.b;
    for (int64_t z = 1; z <= 3; ++z)
        for (int64_t y = 1; y <= 3; ++y)
            for (int64_t x = 1; x <= 3; ++x) SetLegoColor(b, x, y, z, 4);
    EXPECT_TRUE(CompletelySurrounded(b, 2, 2, 2));
    SetLegoColor(b, 1, 1, 1, 0);  // a corner
    EXPECT_FALSE(CompletelySurrounded(b, 2, 2, 2));
    EXPECT_TRUE(Six_Surrounded(b, 2, 2, 2));
    EXPECT_FALSE(CompletelySurrounded(b, 0, 0, 0));

    // 26 cells of 4, one of them and one of 12 made surface cells, and an
    // empty cell marked.
    SetLegoColor(b, 5, 5, 4, 12);
    SetLegoMark(b, 5, 5, 4, kLegoSurface, true);
    SetLegoMark(b, 3, 3, 3, kLegoSurface, true);
    SetLegoMark(b, 0, 5, 0, kLegoSurface, true);
    int64_t all[kLegoColourCodes], surface[kLegoColourCodes];
    GenerateBrickStatistics(b, all, surface);
    for (int code = 0; code < kLegoColourCodes; ++code) {
        const int64_t wantAll = code == 0 ? 180 - 27 : code == 4 ? 26 : code == 12 ? 1 : 0;
        const int64_t wantSurface = code == 0 || code == 4 || code == 12 ? 1 : 0;
        EXPECT_EQ(all[code], wantAll) << code;
        EXPECT_EQ(surface[code], wantSurface) << code;
    }
}

// A cell of the instruction page: a 10 x 10 block at (9x, 9y), its border
// in the edge colour (black) and its inside in the core colour; a hidden
// cell (no surface mark) has a 2 x 2 black dot at rows and columns 4 and 5;
// an empty cell draws nothing. In a 16-bit page a level v is
// (v >> 1) | (v << 7), 255 is 32768; in a float page v / 255.
TEST(BrickGlobe, InstructionCellsAreBlocksOfTheirColours) {
    for (int64_t kind : {kPyrColour8, kPyrColour16, kPyrColourFloat}) {
        const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
        Picture pic(kind, grey, 40, 30);  // a grey page
        PyramidDescriptor& page = pic.all[0];
        Ball ball;
        CreateLegoBall(&ball.b, 5, false, false, 0xFFF);  // 6 x 6 x 5, cleared
        SetLegoColor(&ball.b, 1, 0, 2, 4);  // red, on the surface
        SetLegoMark(&ball.b, 1, 0, 2, kLegoSurface, true);
        SetLegoColor(&ball.b, 3, 2, 2, 3);  // green, hidden
        for (int64_t y = 0; y < 3; ++y)
            for (int64_t x = 0; x < 4; ++x) DrawLegoCell(&ball.b, &page, x, y, 2);
        // The expected level of a channel of v in this page, as read back.
        auto level = [kind](int v) -> float {
            if (kind == kPyrColour16) return float(v >= 255 ? 32768 : ((v >> 1) | (v << 7))) / 32768.0f;
            if (kind == kPyrColourFloat) return float(v) * 0.003921568627451f;
            return float(v) / 255.0f;
        };
        struct Expect {
            int64_t x, y;
            int rgb[3];  // -1: the grey left as it was
        } expects[] = {
            {9, 0, {0, 0, 0}},        {18, 9, {0, 0, 0}},      {13, 5, {255, 0, 0}},   {10, 1, {255, 0, 0}},
            {8, 4, {-1, -1, -1}},     {19, 4, {-1, -1, -1}},   {27, 18, {0, 0, 0}},    {36, 27, {0, 0, 0}},
            {31, 22, {0, 0, 0}},      {32, 23, {0, 0, 0}},     {30, 22, {0, 150, 80}}, {33, 22, {0, 150, 80}},
            {31, 24, {0, 150, 80}},   {4, 4, {-1, -1, -1}},    {22, 13, {-1, -1, -1}},
        };
        for (const Expect& e : expects) {
            float c[4];
            get_intcoord_unitary_color(e.x, e.y, &page, 0, c);
            for (int i = 0; i < 3; ++i) {
                const float want = e.rgb[i] < 0 ? 0.5f : level(e.rgb[i]);
                EXPECT_NEAR(c[i], want, 2e-3f) << "kind " << kind << " at " << e.x << "," << e.y << " channel " << i;
            }
        }
    }
}
