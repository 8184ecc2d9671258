// The globes through the whole render: each mode draws its globe (and not a
// blank picture), the brick globe's panels in the core colours of its
// cells, the Ferguson dish's map seen from above against the polar map's
// closed form, and one worker thread or several give the same pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "records/work_area.h"
#include "render/globes/brick_globe.h"
#include "render/globes/globe_render.h"
#include "shell/renderable.h"
#include "tests/render/direction_pictures.h"
#include "tests/render/render_fixture.h"
#include "tests/platform/scoped_environment.h"

namespace {

// The render rig with a work area, where the globes keep their models.
struct GlobeRig : RenderRig {
    std::unique_ptr<TStorage1> storage{new TStorage1{}};
    GlobeRig() {
        storage->brickMarker = -1;
        data->storage = storage.get();
    }
    ~GlobeRig() { DisposeGlobeModels(storage.get()); }
};

void EarthLike(int64_t x, int64_t y, float* c) {
    // Bands of colour by latitude and a meridian stripe: enough to tell
    // places apart on the globe.
    c[0] = float((x * 7) % 64) / 63.0f;
    c[1] = float(y % 32) / 31.0f;
    c[2] = (x / 16) % 2 ? 0.8f : 0.2f;
    c[3] = 1.0f;
}

std::vector<float> RenderWith(int threads, long mode, float latitude, float longitude = 0.0f) {
    const ScopedEnvironment processors("VORNESK_ACTIVE_PROCESSORS", std::to_string(threads).c_str());
    GlobeRig rig;
    rig.SetInput(128, 64, kPyrColour8, EarthLike);
    rig.params->outputMode = int32_t(mode);
    rig.params->latitude = latitude;
    rig.params->longitude = longitude;
    rig.params->lego_layers = 12;
    rig.params->tabs = 50.0f;
    EXPECT_EQ(rig.Render(128, 96, kPyrColour8), 0) << mode;
    return rig.OutputColours();
}

TEST(EngineGlobeRender, OneThreadOrSeveralGiveTheSamePixels) {
    struct Case {
        long mode;
        float latitude;
    } cases[] = {{45, 0}, {394, 20}, {395, 10}, {396, -90}, {396, 90}};
    for (const Case& c : cases) {
        EXPECT_TRUE(OutputModeIsRenderable(c.mode)) << c.mode;
        const std::vector<float> one = RenderWith(1, c.mode, c.latitude);
        const std::vector<float> four = RenderWith(4, c.mode, c.latitude);
        ASSERT_EQ(one.size(), four.size());
        size_t differ = 0, drawn = 0;
        for (size_t i = 0; i < one.size(); i += 4) {
            if (std::memcmp(&one[i], &four[i], 4 * sizeof(float)) != 0) ++differ;
            // The backdrop is see-through: the globe is what is not.
            if (one[i + 3] > 0.5f) ++drawn;
        }
        EXPECT_EQ(differ, 0u) << c.mode;
        EXPECT_GT(drawn, one.size() / 4 / 10) << "mode " << c.mode << " drew almost nothing";
    }
    EXPECT_FALSE(OutputModeIsRenderable(686));
}

// The brick globe's panels: every drawn pixel's colour is a core colour of
// the palette darkened by its shade, so its hue is one of the palette's.
TEST(GlobeRender, BrickPanelsShowThePalettesCoreColours) {
    GlobeRig rig;
    rig.SetInput(64, 32, kPyrColour8, [](int64_t, int64_t, float* c) {
        c[0] = 0.95f, c[1] = 0.0f, c[2] = 0.15f, c[3] = 1.0f;  // near the red brick
    });
    rig.params->outputMode = 45;
    rig.params->lego_layers = 8;
    ASSERT_EQ(rig.Render(200, 200, kPyrColour8), 0);
    int red = 0;
    for (int64_t y = 0; y < 200; ++y)
        for (int64_t x = 0; x < 200; ++x) {
            float c[4];
            rig.Out(x, y, c);
            if (c[3] < 0.5f) continue;  // backdrop
            // Red core (255, 0, 0) under any shade: no green or blue beyond the edges' blend.
            if (c[0] > 0.2f && c[1] < 0.05f && c[2] < 0.05f) ++red;
        }
    EXPECT_GT(red, 2000);
    // The tallies of the build: every visible cell red.
    int64_t visible = 0;
    for (int k = 0; k < 13; ++k) visible += rig.storage->brickSurfaceCellsPerColour[k];
    EXPECT_GT(visible, 0);
    EXPECT_EQ(rig.storage->brickSurfaceCellsPerColour[4], visible);
}

// The brick ball is built once and kept while its settings and picture
// stay; a change of any of them builds it again.
TEST(GlobeRender, BrickBallIsKeptUntilItsBuildKeyChanges) {
    GlobeRig rig;
    rig.SetInput(64, 32, kPyrColour8, EarthLike);
    rig.params->outputMode = 45;
    rig.params->lego_layers = 6;
    ASSERT_EQ(rig.Render(64, 64, kPyrColour8), 0);
    auto* ball = static_cast<LegoStructure*>(rig.storage->brickBuffer);
    ASSERT_TRUE(ball && ball->cells);
    const int64_t key = ball->buildKey;
    // A mark no build leaves: it survives only while the ball is kept.
    auto poke = [&] { ball->cells[0].exposure = 77; };
    auto kept = [&] { return ball->cells && ball->cells[0].exposure == 77; };
    poke();
    ASSERT_EQ(rig.Render(64, 64, kPyrColour8), 0);
    EXPECT_TRUE(kept());
    EXPECT_EQ(ball->buildKey, key);
    const std::function<void()> changes[] = {
        [&] { rig.params->lego_layers = 7; },
        [&] { rig.params->lego_plates = 1; },
        [&] { rig.params->lego_diffuse_colors = 1; },
        [&] { rig.params->legoBrickMask = 0x81; },
        [&] { rig.params->latitude = 30.0f; },
        [&] { rig.params->brickHemisphere = 1; },
        [&] { rig.SetInput(48, 24, kPyrColour8, EarthLike); },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        poke();
        changes[i]();
        ASSERT_EQ(rig.Render(64, 64, kPyrColour8), 0) << i;
        ball = static_cast<LegoStructure*>(rig.storage->brickBuffer);
        EXPECT_FALSE(kept()) << "change " << i << " kept the old ball";
    }
}


// The Ferguson globe's dish from above. The picture is split into four
// quarters, north or south and east or west of the prime meridian, each in a
// colour of its own that the dish's shading keeps apart from the grey plate.
enum Quarter { kPlate = -1, kNorthEast, kNorthWest, kSouthEast, kSouthWest };
constexpr float kQuarterColours[4][3] = {{0.9f, 0.1f, 0.1f}, {0.1f, 0.9f, 0.1f}, {0.1f, 0.1f, 0.9f}, {0.9f, 0.9f, 0.1f}};

Quarter QuarterOf(bool north, bool east) { return Quarter((north ? 0 : 2) + (east ? 0 : 1)); }

// The quarters of an equirectangular picture: the pixel's centre lies at
// longitude 360 (x + 0.5) / w - 180, east of Greenwich for positive ones.
PixelFunction QuarterPicture(bool mirrored) {
    return [mirrored](int64_t x, int64_t y, float* c) {
        const int64_t w = 256, h = 128;
        const double lon = 360.0 * (double(x) + 0.5) / w - 180.0;
        const bool east = (lon > 0.0) != mirrored;
        const Quarter q = QuarterOf(y < h / 2, east);
        for (int i = 0; i < 3; ++i) c[i] = kQuarterColours[q][i];
        c[3] = 1.0f;
    };
}

// The quarter a rendered pixel shows, by which channels stand out; the
// plate's grey (the backdrop shaded) has none.
Quarter ClassifyQuarter(const float* c) {
    if (c[3] < 0.5f) return kPlate;
    const float lo = std::min({c[0], c[1], c[2]}), hi = std::max({c[0], c[1], c[2]});
    if (hi - lo < 0.12f) return kPlate;
    const float cut = lo + 0.5f * (hi - lo);
    const bool r = c[0] > cut, g = c[1] > cut, b = c[2] > cut;
    if (r && g && !b) return kSouthWest;
    if (r && !g && !b) return kNorthEast;
    if (g && !r && !b) return kNorthWest;
    if (b && !r && !g) return kSouthEast;
    return kPlate;
}

// The dish's latitude law: the latitude fraction (0 at the north pole, 1 at
// the south) of the map radius rho, 0 at the dish's centre and 1 at its rim.
double FergusonLatitudeFraction(double rho) {
    return rho * 6.585264525064755e-8 *
           (11107146.28502339 * rho * rho * rho - 18869189.327832986 * rho * rho + 8981861.885041555 * rho + 1.39656e7);
}

// The map radius of the equator, where the law reaches one half.
double FergusonEquatorRadius() {
    double lo = 0.0, hi = 1.0;
    for (int i = 0; i < 60; ++i) (FergusonLatitudeFraction(0.5 * (lo + hi)) < 0.5 ? lo : hi) = 0.5 * (lo + hi);
    return 0.5 * (lo + hi);
}

struct DishRender {
    int64_t side = 0;
    std::vector<Quarter> quarters;
    int64_t drawn = 0;  // pixels not see-through
};

DishRender RenderDish(float latitude, float longitude, float spin, bool mirrored, int64_t side) {
    GlobeRig rig;
    rig.SetInput(256, 128, kPyrColour8, QuarterPicture(mirrored));
    rig.params->outputMode = 396;
    rig.params->latitude = latitude;
    rig.params->longitude = longitude;
    rig.params->spin = spin;
    DishRender d;
    d.side = side;
    EXPECT_EQ(rig.Render(side, side, kPyrColour8), 0);
    const std::vector<float> c = rig.OutputColours();
    for (size_t i = 0; i < c.size(); i += 4) {
        d.quarters.push_back(ClassifyQuarter(&c[i]));
        d.drawn += c[i + 3] > 0.5f;
    }
    return d;
}

// Seen from straight above the dish is a polar map of the north: the pole at
// its centre, the equator at the radius where the latitude law gives one
// half, and longitudes by bearing, east counter-clockwise (as every map of
// the north seen from above), the view's own longitude at the bottom and the
// spin turning the map clockwise. Every pixel clear of a border shows its
// quarter; the dish is round and lies centred on the plate.
TEST(GlobeRender, FergusonDishSeenFromAboveIsThePolarMap) {
    struct Case {
        float latitude, longitude, spin;
    } cases[] = {{89, 0, 0}, {90, 60, 0}, {89.5f, -120, 0}, {90, 0, 30}, {89, 45, -100}};
    const int64_t side = 128;
    const double equator = FergusonEquatorRadius();
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "latitude " << k.latitude << " longitude " << k.longitude << " spin " << k.spin);
        const DishRender d = RenderDish(k.latitude, k.longitude, k.spin, false, side);
        double sx = 0, sy = 0, n = 0;
        for (int64_t j = 0; j < side; ++j)
            for (int64_t i = 0; i < side; ++i)
                if (d.quarters[size_t(j * side + i)] != kPlate) sx += i + 0.5, sy += j + 0.5, ++n;
        ASSERT_GT(n, side * side / 5) << "the dish shows no map";
        const double cx = sx / n, cy = sy / n, R = std::sqrt(n / M_PI);
        EXPECT_NEAR(cx, side / 2.0, 1.0);
        EXPECT_NEAR(cy, side / 2.0, 1.0);
        int64_t checked = 0, wrong = 0, outside = 0;
        for (int64_t j = 0; j < side; ++j)
            for (int64_t i = 0; i < side; ++i) {
                const double dx = i + 0.5 - cx, dy = j + 0.5 - cy, r = std::hypot(dx, dy);
                const Quarter seen = d.quarters[size_t(j * side + i)];
                if (r > R + 2.5) {
                    outside += seen != kPlate;
                    continue;
                }
                // The longitude under the pixel, degrees east.
                const double lon = k.longitude - k.spin + std::atan2(dx, dy) * 180.0 / M_PI;
                const double s = std::sin(lon * M_PI / 180.0);
                // Clear of the rim, the equator and the meridians 0 and 180.
                if (r > R - 2.5 || std::fabs(r - equator * R) < 2.5 || std::fabs(s) * r < 2.5) continue;
                ++checked;
                wrong += seen != QuarterOf(r < equator * R, s > 0.0);
            }
        EXPECT_GT(checked, n / 2);
        EXPECT_LT(wrong, checked / 100) << "of " << checked;
        EXPECT_EQ(outside, 0);
    }
}

// Mirroring the picture changes the dish: seen from above every quarter of
// the map trades east for west. Seen from below (the plate's underside, the
// dish out of sight) no map shows, though the plate is drawn.
TEST(GlobeRender, FergusonDishShowsThePictureOnlyFromAbove) {
    const int64_t side = 96;
    const DishRender plain = RenderDish(89, 0, 0, false, side), mirrored = RenderDish(89, 0, 0, true, side);
    int64_t dish = 0, traded = 0;
    for (size_t p = 0; p < plain.quarters.size(); ++p) {
        const Quarter a = plain.quarters[p], b = mirrored.quarters[p];
        if (a == kPlate) continue;
        ++dish;
        traded += b == QuarterOf(a == kNorthEast || a == kNorthWest, a == kNorthWest || a == kSouthWest);
    }
    EXPECT_GT(dish, side * side / 5);
    EXPECT_GT(traded, dish * 95 / 100);
    for (float latitude : {-89.0f, -40.0f}) {
        const DishRender below = RenderDish(latitude, 30, 0, false, side);
        int64_t map = 0;
        for (Quarter q : below.quarters) map += q != kPlate;
        EXPECT_EQ(map, 0) << "latitude " << latitude;
        EXPECT_GT(below.drawn, side * side / 5) << "latitude " << latitude;
    }
}



// The globes seen from the twirl's point. The picture around a point P
// (latitude and longitude east, in degrees) is split into the four
// quarters north or south and east or west of it, within 60 degrees of P;
// the rest is grey.
struct Place {
    double latitude, longitude;
};

PixelFunction QuartersAround(Place p) {
    return [p](int64_t x, int64_t y, float* c) {
        const int64_t w = 256, h = 128;
        double d[3], t[3];
        PlaceDirection(90.0 - 180.0 * (double(y) + 0.5) / h, 360.0 * (double(x) + 0.5) / w - 180.0, d);
        PlaceDirection(p.latitude, p.longitude, t);
        const int q = QuarterAroundPlace(t, d, 0.5);
        for (int i = 0; i < 3; ++i) c[i] = q < 0 ? 0.5f : kQuarterColours[q][i];
        c[3] = 1.0f;
    };
}

// Every globe looks at the sphere from the point the twirl names, as the
// orthographic globe (mode 5) shows it: that point at the globe's centre,
// north up and east to the right, the quarters around it in their places
// (a globe that showed the opposite side, south up, would find every
// quarter across from where it belongs).
TEST(GlobeRender, GlobesLookAtTheTwirlsPointNorthUp) {
    const Place places[] = {{30, 20}, {0, 0}, {-50, -120}, {70, 160}, {-10, 100}};
    const int64_t side = 128;
    for (long mode : {5L, 394L, 395L})
        for (const Place& p : places) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " latitude " << p.latitude << " longitude "
                                            << p.longitude);
            GlobeRig rig;
            rig.SetInput(256, 128, kPyrColour8, QuartersAround(p));
            rig.params->outputMode = int32_t(mode);
            rig.params->latitude = float(p.latitude);
            rig.params->longitude = float(p.longitude);
            rig.params->lego_layers = 40;
            ASSERT_EQ(rig.Render(side, side, kPyrColour8), 0);
            const std::vector<float> c = rig.OutputColours();
            double sx = 0, sy = 0, n = 0, drawn = 0;
            std::vector<Quarter> seen(size_t(side * side));
            for (int64_t j = 0; j < side; ++j)
                for (int64_t i = 0; i < side; ++i) {
                    const float* px = &c[size_t(j * side + i) * 4];
                    drawn += px[3] > 0.5f;
                    seen[size_t(j * side + i)] = ClassifyQuarter(px);
                    if (seen[size_t(j * side + i)] != kPlate) sx += i + 0.5, sy += j + 0.5, ++n;
                }
            // The quarters lie around the globe's centre, the frame's (the
            // bricks' shading leaves some of them dark).
            const double R = std::sqrt(drawn / M_PI);
            if (n < drawn / 3) {
                ADD_FAILURE() << "the place's side of the globe hardly shows";
                continue;
            }
            EXPECT_NEAR(sx / n, side / 2.0, 0.1 * R);
            EXPECT_NEAR(sy / n, side / 2.0, 0.1 * R);
            int64_t checked = 0, wrong = 0;
            for (int64_t j = 0; j < side; ++j)
                for (int64_t i = 0; i < side; ++i) {
                    const double dx = i + 0.5 - side / 2.0, dy = side / 2.0 - (j + 0.5);
                    if (std::hypot(dx, dy) > 0.5 * R || std::fabs(dx) < 3.0 || std::fabs(dy) < 3.0) continue;
                    const Quarter q = seen[size_t(j * side + i)];
                    if (q == kPlate) continue;  // edges and shadows
                    ++checked;
                    wrong += q != QuarterOf(dy > 0.0, dx > 0.0);
                }
            EXPECT_GT(checked, R * R / 3);
            EXPECT_LT(wrong, checked / 50) << "of " << checked;
        }
}

// Straight down on the pole (or up at it) a globe keeps the orientation it
// has just short of there, at the same longitude: the pictures at latitude
// 90 and 89.9 differ in few pixels.
TEST(GlobeRender, GlobesAtThePoleLookAsJustShortOfIt) {
    for (long mode : {394L, 395L})
        for (float pole : {90.0f, -90.0f}) {
            const std::vector<float> at = RenderWith(2, mode, pole, 40.0f), near = RenderWith(2, mode, pole * 0.999f, 40.0f);
            int64_t drawn = 0, differ = 0;
            for (size_t i = 0; i < at.size(); i += 4) {
                drawn += at[i + 3] > 0.5f;
                float d = 0.0f;
                for (int k = 0; k < 4; ++k) d = std::max(d, std::fabs(at[i + k] - near[i + k]));
                differ += d > 0.15f;
            }
            EXPECT_GT(drawn, int64_t(at.size() / 4 / 5)) << mode;
            EXPECT_LT(differ, drawn / 20) << "mode " << mode << " at latitude " << pole;
        }
}

}  // namespace
