// Measuring point lists: the Graham hull, the calipers' minimum width and
// diameter against closed forms and against a brute-force reckoning made
// here (every hull edge's farthest point, every pair of points), and the
// small list helpers against their definitions.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "hand_net.h"
#include "net_solids.h"
#include "nets/fragment_measure.h"
#include "nets/net_layout.h"
#include "solids/poly_setup.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct List {
    HALFSPACE head;
    List() { InitEmptyList(&head); }
    ~List() { DisposeListExceptForHead(&head); }
    void Add(double x, double y, int64_t id = 0) { ASSERT_TRUE(AddPointToEndOfList(triplex{x, y, 0}, &head, id)); }
    std::vector<std::pair<double, double>> Points() const {
        std::vector<std::pair<double, double>> out;
        for (const HALFSPACE* n = head.next; n != &head; n = n->next) out.push_back({n->point.x, n->point.y});
        return out;
    }
};

double Cross(std::pair<double, double> o, std::pair<double, double> a, std::pair<double, double> b) {
    return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
}

// Monotone-chain hull, counter-clockwise, without collinear points.
std::vector<std::pair<double, double>> ReferenceHull(std::vector<std::pair<double, double>> p) {
    std::sort(p.begin(), p.end());
    p.erase(std::unique(p.begin(), p.end()), p.end());
    std::vector<std::pair<double, double>> h(2 * p.size());
    size_t k = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && Cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
        h[k++] = p[i];
    }
    for (size_t i = p.size() - 1, t = k + 1; i-- > 0;) {
        while (k >= t && Cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
        h[k++] = p[i];
    }
    h.resize(k - 1);
    return h;
}

double ReferenceWidth(const std::vector<std::pair<double, double>>& h) {
    double best = 1e300;
    for (size_t i = 0; i < h.size(); ++i) {
        const auto a = h[i], b = h[(i + 1) % h.size()];
        const double len = std::hypot(b.first - a.first, b.second - a.second);
        double far = 0;
        for (const auto& q : h) far = std::max(far, std::fabs(Cross(a, b, q)) / len);
        best = std::min(best, far);
    }
    return best;
}

TEST(FragmentMeasure, SquareWithInnerAndEdgePointsMeasuresItsSideAndDiagonal) {
    List l;
    for (auto [x, y] : std::vector<std::pair<double, double>>{
             {1, 1}, {0, 0}, {2, 0}, {1, 0}, {2, 2}, {0.5, 1.5}, {0, 2}, {2, 2}, {2, 1}, {0.2, 0.3}})
        l.Add(x, y);
    BuildConvexHull_core(&l.head);
    // Two points lie on hull edges: the scan keeps them or not, the
    // calipers drop them.
    CaliperResult r;
    get_min_and_max_width_of_pointlist(&l.head, &r);
    std::vector<std::pair<double, double>> hull = l.Points();
    std::sort(hull.begin(), hull.end());
    EXPECT_EQ(hull, (std::vector<std::pair<double, double>>{{0, 0}, {0, 2}, {2, 0}, {2, 2}}));
    EXPECT_NEAR(r.minWidth, 2, 1e-12);
    EXPECT_NEAR(r.diameter, 2 * std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(std::hypot(r.minDirection[0], r.minDirection[1]), 1, 1e-12);
    EXPECT_GE(r.angle, 0);
    EXPECT_LT(r.angle, kPi);
    EXPECT_EQ(r.height, -1);
}

TEST(FragmentMeasure, RandomCloudsAgreeWithBruteForce) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-3, 3);
    for (int trial = 0; trial < 40; ++trial) {
        SCOPED_TRACE(trial);
        List l;
        std::vector<std::pair<double, double>> pts;
        const double sx = 0.2 + 2 * std::fabs(u(rng)), turn = u(rng);
        for (int i = 0; i < 5 + trial; ++i) {
            const double x = u(rng) * sx, y = u(rng);
            pts.push_back({x * std::cos(turn) - y * std::sin(turn), x * std::sin(turn) + y * std::cos(turn)});
            l.Add(pts.back().first, pts.back().second, i);
        }
        BuildConvexHull_core(&l.head);
        std::vector<std::pair<double, double>> got = l.Points(), want = ReferenceHull(pts);
        // The scan's hull runs counter-clockwise from the topmost point.
        double area = 0;
        for (size_t i = 0; i < got.size(); ++i) area += Cross({0, 0}, got[i], got[(i + 1) % got.size()]);
        EXPECT_GT(area, 0);
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
        double diameter = 0;
        for (const auto& a : pts)
            for (const auto& b : pts) diameter = std::max(diameter, std::hypot(a.first - b.first, a.second - b.second));
        // The calipers first drop hull points where the outline turns by
        // less than a quarter of a degree: the width is reckoned on what is
        // left.
        delete_collinears_by_angle(&l.head);
        const std::vector<std::pair<double, double>> kept = l.Points();
        EXPECT_GE(kept.size(), 3u);
        CaliperResult r;
        get_min_and_max_width_of_pointlist(&l.head, &r);
        EXPECT_NEAR(r.minWidth, ReferenceWidth(kept), 1e-9);
        EXPECT_NEAR(r.diameter, diameter, 1e-9);
        CaliperResult four;
        List again;
        for (const auto& q : kept) again.Add(q.first, q.second);
        BuildConvexHull_core(&again.head);
        get_min_and_max_width__and_heights_of_pointlist(&again.head, &four, 1);
        EXPECT_NEAR(four.minWidth, r.minWidth, 1e-9);
        EXPECT_NEAR(four.diameter, r.diameter, 1e-9);
    }
}

// An axis-aligned 4 by 1 box: the four calipers find width 1 across the
// long side, and the leftmost and rightmost points give the height 4.
TEST(FragmentMeasure, FourCalipersMeasureTheHeightAcrossTheWidth) {
    List l;
    for (auto [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {4, 0}, {4, 1}, {0, 1}, {2, 0.5}}) l.Add(x, y);
    BuildConvexHull_core(&l.head);
    CaliperResult r;
    get_min_and_max_width__and_heights_of_pointlist(&l.head, &r, 1);
    EXPECT_NEAR(r.minWidth, 1, 1e-12);
    EXPECT_NEAR(r.height, 4, 1e-12);
    EXPECT_NEAR(r.diameter, std::sqrt(17.0), 1e-12);
    CaliperResult plain;
    get_min_and_max_width__and_heights_of_pointlist(&l.head, &plain, 0);
    EXPECT_EQ(plain.height, -1);
}

TEST(FragmentMeasure, StraightRunsLoseTheirMiddlePoints) {
    List l;
    for (auto [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 3}, {0, 3}}) l.Add(x, y);
    delete_collinears_by_angle(&l.head);
    EXPECT_EQ(l.Points(), (std::vector<std::pair<double, double>>{{0, 0}, {3, 0}, {3, 3}, {0, 3}}));
    // A turn of a degree stays.
    List bent;
    for (auto [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {1, std::tan(kPi / 180)}, {2, 0}, {1, 2}}) bent.Add(x, y);
    delete_collinears_by_angle(&bent.head);
    EXPECT_EQ(bent.Points().size(), 4u);
}

TEST(FragmentMeasure, BearingsAnglesAndSmallHelpers) {
    struct Case {
        double x, y, psi;
    };
    for (const Case c : {Case{0, 1, 0}, Case{-1, 0, kPi / 2}, Case{0, -1, kPi}, Case{1, 0, 1.5 * kPi},
                         Case{-1, 1, kPi / 4}, Case{1, 1, 1.75 * kPi}})
        EXPECT_NEAR(angle_calc(c.x, c.y), c.psi, 1e-12) << c.x << " " << c.y;
    EXPECT_NEAR(anglediff(0.1, 2 * kPi - 0.1), 0.2, 1e-12);
    EXPECT_NEAR(anglediff(1, 3), 2 * kPi - 2, 1e-12);
    struct Angle {
        double x1, y1, x2, y2, degrees;
    };
    for (const Angle a : {Angle{0, 0, 1, 0, 90}, Angle{0, 0, 1, 1, 135}, Angle{0, 0, -1, 0, 270}, Angle{0, 0, -1, -1, 315},
                          Angle{0, 0, 0, 1, 180}, Angle{2, 2, 2, 2, 0}})
        EXPECT_NEAR(findAngle(a.x1, a.y1, a.x2, a.y2), a.degrees, 1e-9) << a.x2 << " " << a.y2;
    EXPECT_TRUE(identical_V3Ds(triplex{1, 2, 3}, triplex{1, 2, 3}));
    EXPECT_FALSE(identical_V3Ds(triplex{1, 2, 3}, triplex{1, 2, 3.5}));

    List l;
    for (auto [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {4, 0}, {5, 2}, {-1, 2}, {4, 0}}) l.Add(x, y);
    const HALFSPACE* a = l.head.next;
    const HALFSPACE* b = a->next;
    const HALFSPACE* c = b->next;
    EXPECT_EQ(AreaofTriangle(a, b, c), 8);
    EXPECT_TRUE(isConvexPoint(b));
    EXPECT_FALSE(isConvexPoint(a));  // between (4, 0) at the end and (4, 0): no turn
    const triplex d = Delta_a_minus_b(c, b);
    EXPECT_EQ(d.x, 1);
    EXPECT_EQ(d.y, 2);
    HALFSPACE *least, *greatest;
    get_x_extrema(&l.head, &least, &greatest);
    EXPECT_EQ(least->point.x, -1);
    EXPECT_EQ(greatest->point.x, 5);
    get_y_extrema(&l.head, &least, &greatest);
    EXPECT_EQ(least, a);  // the first of the least
    EXPECT_EQ(greatest, c);
    const triplex m = FindMeanOfConvexHull(&l.head);
    EXPECT_NEAR(m.x, 12.0 / 5, 1e-12);
    EXPECT_NEAR(m.y, 4.0 / 5, 1e-12);
}

// A fragment's points from a hand net, and the extreme points of the spin:
// by distance from a centre, and by the height of the solid vertex, where
// heights within one percent go to the smaller bearing of the vertex's x, z.
TEST(FragmentMeasure, FragmentPointsAndExtremePoints) {
    PolyPtr p = MakeEmptyNet();
    ASSERT_TRUE(p);
    AddHandFace(p.get(), {{0, 0}, {2, 0}, {2, 1}, {0, 1}});
    for (int64_t v = 0; v < 4; ++v) p->netVertexTag[v] = 3;
    p->netVertexTag[2] = 4;
    List l;
    EXPECT_EQ(AddFragmentPointsToList(p.get(), 3, &l.head), 3);
    EXPECT_EQ(l.Points(), (std::vector<std::pair<double, double>>{{0, 0}, {2, 0}, {0, 1}}));
    EXPECT_EQ(l.head.prev->id, 3);
    HALFSPACE* far = Find2DDistanceExtremumAmongPointlist(p.get(), &l.head, 0.1, 0.9);
    ASSERT_TRUE(far);
    EXPECT_EQ(far->id, 1);

    // Solid vertices: net vertex 0 over (0, -2, 1), 1 over (1, 1.99, 0), 3 over (0, 0.5, 1).
    ASSERT_TRUE(p->coords3D);
    p->vertexCount3D = 3;
    p->coords3D[0] = triplex{0, -2, 1};
    p->coords3D[1] = triplex{1, 1.99, 0};
    p->coords3D[2] = triplex{0, 0.5, 1};
    p->netVertexSolid[0] = 0, p->netVertexSolid[1] = 1, p->netVertexSolid[3] = 2;
    bool upward = true;
    HALFSPACE* top = Find3DVerticalExtremumAmongPointlist(p.get(), &l.head, &upward);
    ASSERT_TRUE(top);
    // |y| 2 and 1.99 differ by half a percent: the bearing of (x, z) decides,
    // (0, 1) at 0 before (1, 0) at 3 pi / 2.
    EXPECT_EQ(top->id, 0);
    EXPECT_FALSE(upward);
    p->coords3D[1].y = 2.1;
    top = Find3DVerticalExtremumAmongPointlist(p.get(), &l.head, &upward);
    EXPECT_EQ(top->id, 1);
    EXPECT_TRUE(upward);
}

}  // namespace

namespace {

// A regular polygon of n corners on the unit circle, turned so that one edge
// runs at `turn` from +x.
std::vector<std::pair<double, double>> RegularPolygon(int n, double turn) {
    std::vector<std::pair<double, double>> out;
    // Corners at -pi/2 - pi/n + turn + 2 pi k / n: the edge from corner 0 to
    // corner 1 runs at `turn`.
    for (int k = 0; k < n; ++k) {
        const double a = -kPi / 2 - kPi / n + turn + 2 * kPi * k / n;
        out.push_back({std::cos(a), std::sin(a)});
    }
    return out;
}

}  // namespace

// Regular polygons have as many equal widths as edge directions, and their
// sines and cosines leave those widths and the level edges a rounding apart:
// the width is the closed form and the turn the least edge direction modulo
// a half turn (a level edge at the top is met at the start, 0, not at the
// end of the half turn).
TEST(FragmentMeasure, EqualWidthsTakeTheLeastTurn) {
    struct Case {
        int n;
        double turn;
    };
    for (const Case c : {Case{5, 0}, Case{5, kPi}, Case{5, 0.3}, Case{6, 0}, Case{6, 0.9}, Case{60, 0},
                         Case{60, 0.01}, Case{60, 1.0}, Case{4, 0.2}}) {
        SCOPED_TRACE(std::to_string(c.n) + " " + std::to_string(c.turn));
        List l;
        for (const auto& [x, y] : RegularPolygon(c.n, c.turn)) l.Add(x, y);
        BuildConvexHull_core(&l.head);
        CaliperResult r;
        get_min_and_max_width_of_pointlist(&l.head, &r);
        // Edge directions repeat every 2 pi / n, and every pi / n modulo a
        // half turn when n is odd.
        const double step = c.n % 2 ? kPi / c.n : 2 * kPi / c.n;
        double want = std::fmod(c.turn, step);
        if (want > step - 1e-9) want = 0;
        const double width = c.n % 2 ? 1 + std::cos(kPi / c.n) : 2 * std::cos(kPi / c.n);
        EXPECT_NEAR(r.minWidth, width, 1e-12);
        EXPECT_NEAR(r.angle, want, 1e-12);
    }
}

// A fragment turned by each spin mode: a 3 by 1 rectangle whose long sides
// run at 0.3 from +x, with a point inside. The calipers find the width 1
// across the long sides at turn 0.3, and the spin modes turn the fragment
// by pi/2 - 0.3 (long sides upright), -0.3 (level), pi/4 - 0.3, pi/4, pi -
// 0.3; modes 1 and 2 and a last fragment of 19 turn nothing.
TEST(FragmentMeasure, SpinModesTurnAFragmentByItsMeasuredWidth) {
    constexpr double t = 0.3;
    const double c = std::cos(t), s = std::sin(t);
    auto at = [&](double x, double y) { return std::pair<double, double>{x * c - y * s, x * s + y * c}; };
    const Polygon2 rect = {at(0, 0), at(3, 0), at(3, 1), at(0, 1)};
    struct Case {
        int64_t spinMode, last;
        double angle;  // the turn given to the fragment
    };
    for (const Case k : {Case{0, 1, kPi / 2 - t}, Case{5, 1, -t}, Case{6, 1, kPi / 4 - t}, Case{7, 1, kPi / 4},
                         Case{8, 1, kPi - t}, Case{1, 1, 0}, Case{2, 1, 0}, Case{0, 19, 0}, Case{9, 1, 0}}) {
        SCOPED_TRACE(std::to_string(k.spinMode) + " last " + std::to_string(k.last));
        PolyPtr p = MakeEmptyNet();
        ASSERT_TRUE(p);
        AddHandFace(p.get(), rect);
        AddHandFace(p.get(), {rect[0], rect[1], at(1.5, 0.5)});
        for (int64_t v = 0; v < p->netVertexCount; ++v) p->netVertexTag[v] = 1;
        p->spinMode = k.spinMode;
        CaliperResult r;
        BuildConvexHullOfFragmentAndMeasureIt(p.get(), 1, &r);
        EXPECT_NEAR(r.minWidth, 1, 1e-12);
        EXPECT_NEAR(r.angle, t, 1e-12);
        EXPECT_NEAR(r.diameter, std::sqrt(10.0), 1e-12);
        SpinFragmentsFelicitously(p.get(), 1, k.last);
        const double a = k.last == 19 ? 0 : k.angle;
        if (k.last != 19 && k.spinMode != 1 && k.spinMode != 2) EXPECT_NEAR(p->spinAngle[1], a, 1e-12);
        // Every corner where the turn puts it.
        for (int64_t v = 0; v < 4; ++v) {
            const double x = rect[size_t(v)].first, y = rect[size_t(v)].second;
            EXPECT_NEAR(p->coords2D[v][0], x * std::cos(a) - y * std::sin(a), 1e-12);
            EXPECT_NEAR(p->coords2D[v][1], x * std::sin(a) + y * std::cos(a), 1e-12);
        }
    }
}

// The extremum spin: a convex pentagon with a point inside. Its hull's mean
// is (2, 1.6); (5, 2) and (-1, 2) lie equally far from it, and the smaller
// bearing, that of (-1, 2), wins; the turn brings it straight below the
// mean. By height, the solid vertex farthest from y = 0 decides.
TEST(FragmentMeasure, ExtremumSpinBringsTheChosenPointBelowTheMean) {
    PolyPtr p = MakeEmptyNet();
    ASSERT_TRUE(p);
    AddHandFace(p.get(), {{0, 0}, {4, 0}, {5, 2}, {2, 4}, {-1, 2}});
    AddHandFace(p.get(), {{0, 0}, {4, 0}, {2, 1}});
    for (int64_t v = 0; v < p->netVertexCount; ++v) p->netVertexTag[v] = 1;
    const double mx = 2, my = 1.6;
    auto below = [&](double angle, double px, double py) {
        const double x = px - mx, y = py - my;
        EXPECT_NEAR(x * std::cos(angle) - y * std::sin(angle), 0, 1e-12);
        EXPECT_LT(x * std::sin(angle) + y * std::cos(angle), 0);
        EXPECT_LE(angle, 0);
        EXPECT_GT(angle, -2 * kPi);
    };
    p->spinMode = 4;
    below(AngleForExtremumSpin(p.get(), 1), -1, 2);
    // By height: net vertex 3 (2, 4) over the solid vertex lowest of all.
    ASSERT_TRUE(p->coords3D);
    p->vertexCount3D = 6;
    for (int64_t v = 0; v < 6; ++v) {
        p->coords3D[v] = triplex{0, 0.1 * double(v), 1};
        p->netVertexSolid[v] = v;
    }
    p->coords3D[3].y = -7;
    p->spinMode = 3;
    below(AngleForExtremumSpin(p.get(), 1), 2, 4);
    EXPECT_EQ(AngleForExtremumSpin(p.get(), 2), 0);  // no such fragment
}

// Nets whose fragments are turned by their measured width, among them
// fragments of curved outlines whose straight runs the calipers merge: no
// two net faces overlap (shapely reads a dump).
TEST(FragmentMeasure, TurnedFragmentsStayClearOfEachOther) {
    for (int64_t mode : {199, 223, 315, 404}) {
        SCOPED_TRACE(mode);
        PolyPtr p(TakePolyhedron(0.5f, 0.0f));
        ASSERT_TRUE(p);
        HooBoyPolySetup(mode, p.get(), 0, 1, 0, nullptr, 1, 0.5f, 0.0f, 0.0f);
        ASSERT_GT(p->netFaceCount, 0);
        const std::string report = NetFaceOverlaps(p.get(), "turned_" + std::to_string(mode));
        EXPECT_NE(report.find("checked"), std::string::npos) << report;
        EXPECT_EQ(report.find("overlap"), std::string::npos) << report;
    }
}
