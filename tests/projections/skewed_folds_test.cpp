// The layout folds: the hexagon and triangle grids choose the cell a brute
// force over nearby cells chooses, on both sides of zero, and repeat with
// their lattices; the tetrahedron strip repeats with one period everywhere,
// negative places and every band of rows included; the walk lands in the
// triangle a brute force finds and carries the point over with its weights.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "projections/skewed_folds.h"
#include "records/renderhinttype.h"

namespace {

const NetBox kBox = {-0.7, 1.3, -0.2, 0.6};

TEST(HexagonFold, TheNearestCentreOfEitherSignAndOneRepeat) {
    std::mt19937 rng(370);
    std::uniform_real_distribution<double> place(-30.0, 30.0);
    for (double s : {1.0, 2.5}) {
        for (int i = 0; i < 20000; ++i) {
            const double x = place(rng), y = place(rng);
            double fx, fy;
            int64_t q, r;
            calc_skewed_coordinates_for_hexagon(kBox, s, x, y, &fx, &fy, &q, &r);
            // Brute force: the nearest centre q - r/2, r sqrt(3)/2 with q + r
            // a multiple of 3.
            const double X = x * s, Y = y * s;
            const int64_t r0 = int64_t(std::floor(Y / 0.8660254037844386));
            double best = 1e9;
            int64_t bq = 0, br = 0;
            for (int64_t rr = r0 - 3; rr <= r0 + 3; ++rr) {
                const int64_t q0 = int64_t(std::floor(X + rr / 2.0));
                for (int64_t qq = q0 - 3; qq <= q0 + 3; ++qq) {
                    if (((qq + rr) % 3 + 3) % 3 != 0) continue;
                    const double d = std::hypot(X - (qq - rr / 2.0), Y - rr * 0.8660254037844386);
                    if (d < best) best = d, bq = qq, br = rr;
                }
            }
            // Ties lie on the hexagons' borders; the folded point is then the
            // same from either side up to the turn, so only a clear nearest
            // is checked.
            const double dq = std::hypot(X - (q - r / 2.0), Y - r * 0.8660254037844386);
            if (dq - best > 1e-9) ADD_FAILURE() << "(" << x << ", " << y << ") cell " << q << "," << r << " not " << bq << "," << br;
            // The point lies in the net's box, within the hexagon laid on it.
            const double cx = (kBox.left + kBox.right) / 2, cy = (kBox.top + kBox.bottom) / 2;
            EXPECT_LE(std::hypot(fx - cx, fy - cy), (kBox.bottom - kBox.top) / 2 / 0.8660254037844386 + 1e-9);
            // One repeat: three hexagons along q, or three along r.
            for (auto [ax, ay] : {std::pair{3.0, 0.0}, std::pair{-1.5, 3 * 0.8660254037844386}}) {
                double gx, gy;
                int64_t gq, gr;
                calc_skewed_coordinates_for_hexagon(kBox, s, x + ax / s, y + ay / s, &gx, &gy, &gq, &gr);
                EXPECT_NEAR(gx, fx, 1e-6);
                EXPECT_NEAR(gy, fy, 1e-6);
            }
        }
    }
}

TEST(TriangleFold, TheCellHoldingThePointOfEitherSignAndOneRepeat) {
    std::mt19937 rng(368);
    std::uniform_real_distribution<double> place(-30.0, 30.0);
    const double h = kTriangleRowHeight;
    for (double s : {1.0, 3.0}) {
        for (int i = 0; i < 20000; ++i) {
            const double x = place(rng), y = place(rng);
            double fx, fy;
            int64_t c, row;
            calc_skewed_coordinates_for_triangle(kBox, s, x, y, &fx, &fy, &c, &row);
            // Brute force: the cell whose rectangle (rows of 2h/s, columns of
            // 2/s, rows 2 and 3 of every 4 shifted left by half a column)
            // is nearest in the maximum norm, i.e. holds the point.
            const double X = x * s / 2, Y = y * s / 2 / h;
            double best = 1e9;
            int64_t bc = 0, br = 0;
            for (int64_t rr = int64_t(std::floor(Y)) - 2; rr <= int64_t(std::floor(Y)) + 2; ++rr) {
                const double shift = (((rr % 4) + 4) % 4 >= 2) ? 0.5 : 0.0;
                for (int64_t cc = int64_t(std::floor(X)) - 2; cc <= int64_t(std::floor(X)) + 2; ++cc) {
                    const double d = std::fmax(std::fabs(X - (cc + 0.5 - shift)), std::fabs(Y - (rr + 0.5)));
                    if (d < best) best = d, bc = cc, br = rr;
                }
            }
            if (best < 0.5 - 1e-9) {
                EXPECT_EQ(c, bc) << x << ", " << y;
                EXPECT_EQ(row, br) << x << ", " << y;
            }
            // The place in the cell, turned on odd rows, lies on the net.
            const double k = (kBox.bottom - kBox.top) / h;
            EXPECT_LE(std::fabs(fx - (kBox.left + kBox.right) / 2), 0.5 * k + 1e-9);
            EXPECT_LE(std::fabs(fy - (kBox.top + kBox.bottom) / 2), h / 2 * k + 1e-9);
            // One repeat: a column, or two rows and half a column.
            for (auto [ax, ay] : {std::pair{1.0, 0.0}, std::pair{0.5, 2.0}, std::pair{0.0, 4.0}}) {
                double gx, gy;
                int64_t gc, gr;
                calc_skewed_coordinates_for_triangle(kBox, s, x + ax * 2 / s, y + ay * 2 * h / s, &gx, &gy, &gc, &gr);
                EXPECT_NEAR(gx, fx, 1e-6);
                EXPECT_NEAR(gy, fy, 1e-6);
            }
        }
    }
    // triangleoid alone: rows -2 and -1 are shifted as 2 and 3 are.
    const TriangleCell a = triangleoid(0.1, -0.1, 2.0), b = triangleoid(0.1, 4 * 2 * h / 2.0 - 0.1, 2.0);
    EXPECT_EQ(a.row, -1);
    EXPECT_EQ(b.row, 3);
    EXPECT_NEAR(a.u, b.u, 1e-12);
    EXPECT_NEAR(a.v, b.v, 1e-12);
    EXPECT_NEAR(a.u, 0.6, 1e-12);
}

TEST(TetrahedronFold, OnePeriodEverywhere) {
    std::mt19937 rng(64);
    std::uniform_real_distribution<double> place(-20.0, 20.0);
    for (double repeats : {1.0, 5.656854}) {
        const double px = (kBox.right - kBox.left) / repeats, py = (kBox.bottom - kBox.top) / repeats;
        // The lattice of the strip in output coordinates: one period of x'
        // along x, and one of y' (which also moves x' by half of it).
        const double v1[2] = {px, 0.0};
        const double v2[2] = {-py / 2.0, py / 1.1547005383792515};
        for (int i = 0; i < 20000; ++i) {
            const double x = place(rng), y = place(rng);
            double fx, fy;
            calc_skewed_coordinates_for_tetrahedron(kBox, repeats, x, y, &fx, &fy);
            // Each repeat spreads over the whole net.
            EXPECT_GE(fx, kBox.left - 1e-9);
            EXPECT_LE(fx, kBox.right + 1e-9);
            EXPECT_GE(fy, kBox.top - 1e-9);
            EXPECT_LE(fy, kBox.bottom + 1e-9);
            for (int m = -3; m <= 3; m += 2)
                for (const double* v : {v1, v2}) {
                    double gx, gy;
                    calc_skewed_coordinates_for_tetrahedron(kBox, repeats, x + m * v[0], y + m * v[1], &gx, &gy);
                    // Equal, or on the seam of the repeat.
                    const double wx = kBox.right - kBox.left, wy = kBox.bottom - kBox.top;
                    if (std::fabs(gx - fx) > 1e-6 && std::fabs(std::fabs(gx - fx) - wx) > 1e-6) ADD_FAILURE() << x << ", " << y;
                    if (std::fabs(gy - fy) > 1e-6 && std::fabs(std::fabs(gy - fy) - wy) > 1e-6) ADD_FAILURE() << x << ", " << y;
                }
        }
    }
}

// A grid of n x n squares, each cut into two triangles, as the tables lay
// them out; the target moves each vertex by a smooth bend.
struct Grid {
    std::vector<int32_t> triangles;
    std::vector<float> source, target;
};
Grid MakeGrid(int n) {
    Grid g;
    auto vertex = [n](int i, int j) { return 1 + j * (n + 1) + i; };
    const int vertices = (n + 1) * (n + 1);
    g.source = {float(vertices), -1.0f};
    g.target = g.source;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const float x = float(i) / n, y = float(j) / n;
            g.source.push_back(x), g.source.push_back(y);
            g.target.push_back(x + 0.1f * y * y), g.target.push_back(y + 0.05f * std::sin(3 * x));
        }
    // Triangle 2(j n + i) + 1: (i, j), (i+1, j), (i+1, j+1); + 2: (i, j), (i+1, j+1), (i, j+1).
    const int count = 2 * n * n;
    g.triangles = {count, -1, -1, -1, -1, -1};
    auto lower = [n](int i, int j) { return (i < 0 || j < 0 || i >= n || j >= n) ? 0 : 2 * (j * n + i) + 1; };
    auto upper = [&](int i, int j) { return lower(i, j) ? lower(i, j) + 1 : 0; };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // Across from each corner: the lower triangle borders the upper
            // ones of the squares at i + 1 and j - 1 and its own; the upper
            // the lower ones at j + 1 and i - 1 and its own.
            g.triangles.insert(g.triangles.end(), {vertex(i, j), vertex(i + 1, j), vertex(i + 1, j + 1),
                                                   upper(i + 1, j), upper(i, j), upper(i, j - 1)});
            g.triangles.insert(g.triangles.end(), {vertex(i, j), vertex(i + 1, j + 1), vertex(i, j + 1),
                                                   lower(i, j + 1), lower(i - 1, j), lower(i, j)});
        }
    return g;
}

TEST(TriangulationWalk, LandsWhereTheBruteForceDoesAndCarriesTheWeights) {
    const int n = 12;
    const Grid g = MakeGrid(n);
    std::mt19937 rng(411);
    std::uniform_real_distribution<double> place(0.0, 1.0);
    recentTriangleType recent;
    InitTriangleFindingHint(&recent);
    for (int i = 0; i < 5000; ++i) {
        const double x = place(rng), y = place(rng);
        // From a random start as often as from the last triangle.
        if (i % 2) recent.triangles[0] = 1 + int64_t(place(rng) * 2 * n * n);
        double ox = -9, oy = -9;
        ASSERT_EQ(huntSucceedsStartingFrom(g.triangles.data(), g.source.data(), g.target.data(), &recent, x, y, &ox, &oy), 1);
        // Brute force: the square and the half of it, and the bend applied
        // to the corners, blended with the point's weights.
        const int ci = std::min(int(x * n), n - 1), cj = std::min(int(y * n), n - 1);
        const double fu = x * n - ci, fv = y * n - cj;
        auto bend = [](double bx, double by, double* tx, double* ty) {
            *tx = bx + 0.1f * float(by) * float(by);
            *ty = by + 0.05f * std::sin(3 * float(bx));
        };
        double c[3][2], w[3];
        auto corner = [&](int k, int di, int dj) { bend(double(float(double(ci + di) / n)), double(float(double(cj + dj) / n)), &c[k][0], &c[k][1]); };
        corner(0, 0, 0);
        if (fu >= fv) {
            corner(1, 1, 0), corner(2, 1, 1);
            w[0] = 1 - fu, w[1] = fu - fv, w[2] = fv;
        } else {
            corner(1, 1, 1), corner(2, 0, 1);
            w[0] = 1 - fv, w[1] = fu, w[2] = fv - fu;
        }
        EXPECT_NEAR(ox, w[0] * c[0][0] + w[1] * c[1][0] + w[2] * c[2][0], 1e-5);
        EXPECT_NEAR(oy, w[0] * c[0][1] + w[1] * c[1][1] + w[2] * c[2][1], 1e-5);
        EXPECT_EQ(recent.missed, 0);
    }
    // Outside the triangulation the walk fails and writes nothing.
    double ox = 7, oy = 7;
    for (auto [x, y] : {std::pair{-0.1, 0.5}, std::pair{0.5, 1.2}, std::pair{2.0, -3.0}})
        EXPECT_EQ(huntSucceedsStartingFrom(g.triangles.data(), g.source.data(), g.target.data(), &recent, x, y, &ox, &oy), 0);
    EXPECT_EQ(ox, 7);
    EXPECT_EQ(oy, 7);
    const int32_t empty[6] = {0, -1, -1, -1, -1, -1};
    EXPECT_EQ(huntSucceedsStartingFrom(empty, g.source.data(), g.target.data(), &recent, 0.5, 0.5, &ox, &oy), 0);
}


// The warps around the walk: the point left as it is where the walk fails,
// and the waffle's corner region left alone; a triangle's corners read from
// the vertex table.
TEST(TriangulationWalk, WarpsKeepThePointWhereTheWalkFails) {
    const int n = 5;
    Grid g = MakeGrid(n);
    // The grid over 0..5 both ways, as the quilt's fifths are.
    for (size_t i = 2; i < g.source.size(); ++i) g.source[i] *= 5.0f, g.target[i] *= 5.0f;
    recentTriangleType recent;
    InitTriangleFindingHint(&recent);
    double x, y, wx, wy;
    ASSERT_EQ(huntSucceedsStartingFrom(g.triangles.data(), g.source.data(), g.target.data(), &recent, 0.7, 2.2, &wx, &wy), 1);
    warpedOctagonAt(&recent, g.triangles.data(), g.source.data(), g.target.data(), 0.7, 2.2, &x, &y);
    EXPECT_EQ(x, wx);
    EXPECT_EQ(y, wy);
    warpedWaffleAt(&recent, g.triangles.data(), g.source.data(), g.target.data(), 0.7, 2.2, &x, &y);
    EXPECT_EQ(x, wx);
    EXPECT_EQ(y, wy);
    EXPECT_NE(x, 0.7);
    // Off the triangulation: unchanged.
    warpedOctagonAt(&recent, g.triangles.data(), g.source.data(), g.target.data(), 6.0, -1.0, &x, &y);
    EXPECT_EQ(x, 6.0);
    EXPECT_EQ(y, -1.0);
    // The waffle's corner (x above 1 and y above 4) is passed through; its
    // edges are warped.
    warpedWaffleAt(&recent, g.triangles.data(), g.source.data(), g.target.data(), 1.5, 4.5, &x, &y);
    EXPECT_EQ(x, 1.5);
    EXPECT_EQ(y, 4.5);
    warpedWaffleAt(&recent, g.triangles.data(), g.source.data(), g.target.data(), 0.5, 4.5, &x, &y);
    EXPECT_NE(x, 0.5);
    double a[2], b[2], c[2];
    del_3_verts_to_complexes(g.source.data(), 1, 2, 7, a, b, c);
    EXPECT_EQ(a[0], g.source[2]);
    EXPECT_EQ(a[1], g.source[3]);
    EXPECT_EQ(b[0], g.source[4]);
    EXPECT_EQ(c[0], g.source[14]);
    EXPECT_EQ(c[1], g.source[15]);
}

}  // namespace
