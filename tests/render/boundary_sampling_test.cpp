// The adaptive road's steps at a boundary, on outputs whose map has straight
// edges in the framed plane (x, y) = (S ((u - 0.5) - Cx), S (v - 0.5) A):
// the equirectangular map (mode 1) is the rectangle |x| <= 0.5, |y| <= 0.25,
// the lozenge (mode 20) the diamond |x| + |y| < 0.5 cut at |y| < 0.25, and
// every reply outside misses. Where a boundary lies in a pixel and the
// share of the pixel it leaves inside are worked from those closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "records/pyramid_descriptor.h"
#include "render/supersampler.h"
#include "render_fixture.h"

namespace {

constexpr float kColour[4] = {0.2f, 0.6f, 0.4f, 1.0f};

// A prepared render context and one task's sampler on it: a W x H output
// of output mode `mode` of a picture of one colour.
struct BoundaryRig {
    RenderRig rig;
    PerTaskStuffType task{};
    std::unique_ptr<RenderJob> job;
    LoopingParameters loops{};
    SamplerRig sampler{};
    int64_t mode = 0, width = 0, height = 0;

    bool Make(int64_t m, int64_t w, int64_t h) {
        mode = m, width = w, height = h;
        if (!rig.SetInput(64, 32, kPyrColourFloat, [](int64_t, int64_t, float* c) {
                for (int k = 0; k < 4; ++k) c[k] = kColour[k];
            }))
            return false;
        rig.params->inputMode = 1;
        rig.params->outputMode = int32_t(m);
        if (rig.Render(w, h, kPyrColourFloat) != 0) return false;
        task.outputPyramid = rig.output.get();
        task.context = static_cast<vort*>(calloc(1, sizeof(vort)));
        job = std::make_unique<RenderJob>(*rig.params);
        task.job = job.get();
        if (!PrepareRenderContext(job.get(), rig.data.get())) return false;
        PrerollOneTileTask(&task);
        init_LoopingParameters(&loops);
        InitSamplerRig(&sampler, task.context, &task, &loops, 0.0f);
        return task.context->inputPyramids != nullptr;
    }
    ~BoundaryRig() {
        if (job) FinishRenderContext(job.get());
        free(task.context);
    }

    // The framed point of pixel position (fx, fy): the reply at position p
    // answers for the unit position (p + 1) / size.
    void Framed(double fx, double fy, double* x, double* y) const {
        const vort* c = task.context;
        const double u = (fx + 1.0) / double(width), v = (fy + 1.0) / double(height);
        *x = c->inverseScale * ((u - 0.5) - c->planeCentreX);
        *y = c->inverseScale * (v - 0.5) * double(c->aspect);
    }
    bool Inside(double fx, double fy) const {
        double x, y;
        Framed(fx, fy, &x, &y);
        if (mode == 1) return std::fabs(x) <= 0.5 && std::fabs(y) <= 0.25;
        return std::fabs(y) < 0.25 && std::fabs(x) + std::fabs(y) < 0.5;
    }
    // Pixel (px, py)'s square runs from position (px - 1, py - 1) to (px, py).
    bool InsideSquare(int64_t px, int64_t py, double s, double t) const {
        return Inside(double(px - 1) + s, double(py - 1) + t);
    }
    // The boundary's place from A to B (square coordinates), by bisection on
    // the closed form to far below a pixel's 1/256.
    double Crossing(int64_t px, int64_t py, const float A[2], const float B[2]) const {
        const bool a = InsideSquare(px, py, A[0], A[1]);
        double lo = 0.0, hi = 1.0;
        for (int i = 0; i < 50; ++i) {
            const double m = 0.5 * (lo + hi);
            (InsideSquare(px, py, A[0] + m * (B[0] - A[0]), A[1] + m * (B[1] - A[1])) == a ? lo : hi) = m;
        }
        return 0.5 * (lo + hi);
    }
    // The share of pixel (px, py) inside the map, by the midpoint rule.
    double InsideShare(int64_t px, int64_t py) const {
        constexpr int n = 400;
        int64_t in = 0;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) in += InsideSquare(px, py, (i + 0.5) / n, (j + 0.5) / n);
        return double(in) / (double(n) * n);
    }
    // The key of the region at pixel position (fx, fy), through the road.
    RegionKey KeyAt(double fx, double fy) {
        TransformationReply r;
        ReplyAtPixelPosition(&sampler, float(fx), float(fy), &r);
        return RegionHash(r);
    }
    // The corner keys of pixel (px, py): top left, top right, bottom left,
    // bottom right.
    void CornerKeys(int64_t px, int64_t py, RegionKey keys[4]) {
        for (int k = 0; k < 4; ++k) keys[k] = KeyAt(double(px - 1 + (k & 1)), double(py - 1 + (k >> 1)));
    }
    // Whether one straight piece of a map's edge crosses the pixel: none of
    // the map's corners lies within two pixels of it.
    bool AwayFromCorners(int64_t px, int64_t py) const {
        double x0, y0, x1, y1;
        Framed(double(px - 3), double(py - 3), &x0, &y0);
        Framed(double(px + 2), double(py + 2), &x1, &y1);
        const double corners[][2] = {{0.5, 0.25}, {0.25, 0.25}, {0.5, 0.0}};
        const int count = mode == 1 ? 1 : 3;
        for (int k = 0; k < count; ++k)
            for (double sx : {-1.0, 1.0})
                for (double sy : {-1.0, 1.0}) {
                    const double cx = sx * corners[k][0], cy = sy * corners[k][1];
                    if (cx >= x0 && cx <= x1 && cy >= y0 && cy <= y1) return false;
                }
        return true;
    }
};

// The seam-wrapping means, worked by hand: in x, on a picture that wraps,
// 0.95 and 0.15 meet across the seam at 1.05, that is 0.05.
TEST(BoundarySampling, WrappedCoordinateAverages) {
    PyramidDescriptor clamp{}, rows{}, both{};
    clamp.edgeMode = 0;
    rows.edgeMode = 2;  // wraps left and right
    both.edgeMode = 1;  // wraps both ways
    struct Case {
        const PyramidDescriptor* pyr;
        float a, b, x, y;
    } cases[] = {
        {&rows, 0.95f, 0.15f, 0.05f, 0.55f},   // x across the seam; y plain where rows do not wrap
        {&rows, 0.15f, 0.95f, 0.05f, 0.55f},   // either order
        {&rows, 0.8f, 0.25f, 0.025f, 0.525f},  // 0.55 apart: (0.8 + 1.25) / 2 = 1.025
        {&rows, 0.2f, 0.6f, 0.4f, 0.4f},       // 0.4 apart: the plain mean
        {&clamp, 0.95f, 0.15f, 0.55f, 0.55f},  // a clamped picture has no seam
        {&both, 0.95f, 0.15f, 0.05f, 1.05f},   // y goes round too, and stays past 1
        {&both, 0.1f, 0.7f, 0.9f, 0.9f},       // 0.1 + 1 = 1.1 against 0.7: 0.9
        {&rows, -1.0f, 0.3f, 0.3f, 0.3f},      // no reply on one side: the other
        {&rows, 0.3f, -1.0f, 0.3f, 0.3f},
        {&both, -1.0f, -1.0f, -1.0f, -1.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(AverageOfWrappedXCoordinates(c.a, c.b, c.pyr), c.x, 1e-6f) << c.a << " " << c.b;
        EXPECT_NEAR(AverageOfWrappedYCoordinates(c.a, c.b, c.pyr), c.y, 1e-6f) << c.a << " " << c.b;
    }
}

// The outputs the two tests below walk: the equirectangular map's top and
// bottom edges in a square frame, its left and right edges in a frame wider
// than 2:1, and the lozenge's slanting and level edges.
struct Frame {
    int64_t mode, width, height;
};
constexpr Frame kFrames[] = {{1, 33, 33}, {1, 70, 21}, {20, 45, 45}};

// Bisection finds an edge of the map within 1/256 of the pixel's side, from
// either end; keys that are not the two sides' fail it.
TEST(BoundarySampling, HuntForDiscontinuityFindsTheMapsEdge) {
    for (const Frame& frame : kFrames) {
        SCOPED_TRACE(testing::Message() << "mode " << frame.mode << ", " << frame.width << " x " << frame.height);
        BoundaryRig b;
        ASSERT_TRUE(b.Make(frame.mode, frame.width, frame.height));
        int hunts = 0, disagreements = 0;
        for (int64_t py = 1; py < b.height; ++py)
            for (int64_t px = 1; px < b.width; ++px) {
                RegionKey k[4];
                b.CornerKeys(px, py, k);
                // The road's regions are the closed form's.
                for (int c = 0; c < 4; ++c)
                    disagreements += (k[c] == k[0]) != (b.InsideSquare(px, py, c & 1, c >> 1) ==
                                                        b.InsideSquare(px, py, 0, 0));
                if (!b.AwayFromCorners(px, py)) continue;
                // Each side of the square whose ends differ, both ways.
                const int ends[4][2] = {{0, 1}, {2, 3}, {0, 2}, {1, 3}};
                for (const auto& e : ends) {
                    if (k[e[0]] == k[e[1]]) continue;
                    for (int flip = 0; flip < 2; ++flip) {
                        const int a = e[flip], z = e[1 - flip];
                        const float A[2] = {float(a & 1), float(a >> 1)}, B[2] = {float(z & 1), float(z >> 1)};
                        float f = -1.0f;
                        ASSERT_TRUE(HuntForDiscontinuity(&b.sampler, px, py, A, B, k[a], k[z], &f)) << px << " " << py;
                        EXPECT_NEAR(f, b.Crossing(px, py, A, B), 1.0 / 256.0 + 1e-6) << px << " " << py;
                        // Keys of neither side: no boundary between them.
                        EXPECT_FALSE(HuntForDiscontinuity(&b.sampler, px, py, A, B, k[a], k[a] ^ k[z] ^ 1, &f));
                        ++hunts;
                    }
                }
            }
        EXPECT_EQ(disagreements, 0);
        EXPECT_GE(hunts, 40);
    }
}

// The two-sample road mixes the two sides of a pixel by the area each
// covers: the picture's colour, with an alpha of the map's share of the
// pixel (the outside is transparent), sampled twice.
TEST(BoundarySampling, TwoSampleRoadMixesByArea) {
    for (const Frame& frame : kFrames) {
        SCOPED_TRACE(testing::Message() << "mode " << frame.mode << ", " << frame.width << " x " << frame.height);
        BoundaryRig b;
        ASSERT_TRUE(b.Make(frame.mode, frame.width, frame.height));
        int counted[7] = {};
        for (int64_t py = 1; py < b.height; ++py)
            for (int64_t px = 1; px < b.width; ++px) {
                SuperSamplerReply rec{};
                b.CornerKeys(px, py, rec.hash);
                rec.configuration = RegionConfiguration(rec.hash);
                if (rec.configuration < 1 || rec.configuration > 6 || !b.AwayFromCorners(px, py)) continue;
                ++counted[rec.configuration];
                ASSERT_TRUE(GetDeluxeSamplingViaBinarySearch(&b.sampler, px, py, &rec)) << px << " " << py;
                EXPECT_EQ(rec.sampleCount, 2);
                // Each bisection places the edge within 1/256 of a side.
                EXPECT_NEAR(rec.colour[3], b.InsideShare(px, py), 3.0 / 256.0) << px << " " << py;
                // A part the bisection finds empty takes no sample: a sliver
                // of the map's left out is transparent black.
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(rec.colour[k], rec.colour[3] > 0.0f ? kColour[k] : 0.0f, 1e-5) << px << " " << py;
                // Keys the square does not hold: the road gives up, for the loop.
                for (RegionKey& h : rec.hash) h ^= 1;
                EXPECT_FALSE(GetDeluxeSamplingViaBinarySearch(&b.sampler, px, py, &rec));
            }
        // The level edges cut pixels across, the upright ones down, the
        // slanting ones (the lozenge's) a corner off, each of the four.
        const int least[7] = {0, 4, frame.mode == 1 ? 4 : 0, 2, 2, 2, 2};
        if (frame.mode == 1) EXPECT_GT(counted[1] + counted[2], 20);
        else
            for (int c = 1; c <= 6; ++c) EXPECT_GE(counted[c], least[c]) << "configuration " << c;
    }
}

}  // namespace
