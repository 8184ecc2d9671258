// The marks of cut edges laid along another net face: checked against the
// plain sweep, which tries every face against every later face whose box
// reaches it, on hand nets made to catch the index out and on built nets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "hand_net.h"
#include "nets/net_links.h"
#include "solids/poly_setup.h"

namespace {

// The plain sweep: faces ranked by their left side, each tried against
// every later one until their boxes part in x; an edge is marked against
// the first face it is found to lie along.
std::vector<int16_t> SweptCutMarks(const polyhedron* poly) {
    const int64_t n = std::min<int64_t>(poly->netFaceCount, kMaxNetFaces);
    std::vector<int16_t> marks(size_t(n) * kMaxFaceVertices, -1);
    auto corner = [&](const PolyNetFace& nf, int64_t k) { return poly->coords2D[nf.vertex[k % nf.count]]; };
    struct Box {
        double minX, maxX, minY, maxY;
    };
    std::vector<Box> box(size_t(n), Box{1e300, -1e300, 1e300, -1e300});
    double low = 1e300, high = -1e300;
    for (int64_t f = 0; f < n; ++f) {
        const PolyNetFace& nf = poly->netFace[f];
        Box& b = box[size_t(f)];
        for (int64_t k = 0; k < nf.count; ++k) {
            const double* q = corner(nf, k);
            b = {std::min(b.minX, q[0]), std::max(b.maxX, q[0]), std::min(b.minY, q[1]), std::max(b.maxY, q[1])};
        }
        if (nf.count > 0) low = std::min({low, b.minX, b.minY}), high = std::max({high, b.maxX, b.maxY});
    }
    if (n < 2 || !(high > low)) return marks;
    const double eps = 1e-6 * (high - low);
    auto overlap = [eps](const double* p0, const double* p1, const double* q0, const double* q1) {
        const double dx = p1[0] - p0[0], dy = p1[1] - p0[1], L = std::hypot(dx, dy);
        if (!(L > eps)) return 0.0;
        const double ux = dx / L, uy = dy / L;
        auto off = [&](const double* q) { return std::fabs((q[0] - p0[0]) * uy - (q[1] - p0[1]) * ux); };
        if (off(q0) > eps || off(q1) > eps) return 0.0;
        const double t0 = (q0[0] - p0[0]) * ux + (q0[1] - p0[1]) * uy;
        const double t1 = (q1[0] - p0[0]) * ux + (q1[1] - p0[1]) * uy;
        return std::min(L, std::max(t0, t1)) - std::max(0.0, std::min(t0, t1));
    };
    std::vector<int64_t> order(static_cast<size_t>(n));
    for (int64_t f = 0; f < n; ++f) order[size_t(f)] = f;
    std::sort(order.begin(), order.end(), [&](int64_t a, int64_t b) { return box[size_t(a)].minX < box[size_t(b)].minX; });
    for (size_t i = 0; i < order.size(); ++i) {
        const int64_t f = order[i];
        const PolyNetFace& A = poly->netFace[f];
        const Box& a = box[size_t(f)];
        for (size_t j = i + 1; j < order.size(); ++j) {
            const int64_t g = order[j];
            const PolyNetFace& B = poly->netFace[g];
            const Box& b = box[size_t(g)];
            if (b.minX > a.maxX + eps) break;
            if (b.minY > a.maxY + eps || a.minY > b.maxY + eps) continue;
            for (int64_t k = 0; k < A.count; ++k) {
                if (A.neighbour[k] == g) continue;
                for (int64_t e = 0; e < B.count; ++e) {
                    if (B.neighbour[e] == f) continue;
                    if (overlap(corner(A, k), corner(A, k + 1), corner(B, e), corner(B, e + 1)) <= 10 * eps) continue;
                    int16_t& mine = marks[size_t(f * kMaxFaceVertices + k)];
                    int16_t& theirs = marks[size_t(g * kMaxFaceVertices + e)];
                    if (mine < 0) mine = int16_t(g);
                    if (theirs < 0) theirs = int16_t(f);
                }
            }
        }
    }
    return marks;
}

// Marks the record's net and checks every edge's mark against the sweep;
// returns the number of marked edges.
int64_t ExpectMarksAsSwept(polyhedron* poly) {
    const std::vector<int16_t> swept = SweptCutMarks(poly);
    MarkCutsAlongOtherFaces(poly);
    int64_t marked = 0, wrong = 0;
    for (int64_t f = 0; f < std::min<int64_t>(poly->netFaceCount, kMaxNetFaces); ++f)
        for (int64_t k = 0; k < kMaxFaceVertices; ++k) {
            const int16_t want = k < poly->netFace[f].count ? swept[size_t(f * kMaxFaceVertices + k)] : -1;
            if (poly->netFace[f].cutAgainst[k] != want && ++wrong <= 5)
                ADD_FAILURE() << "face " << f << " edge " << k << ": " << poly->netFace[f].cutAgainst[k] << ", swept "
                              << want;
            marked += want >= 0;
        }
    EXPECT_EQ(wrong, 0);
    return marked;
}

Polygon2 Square(double x, double y, double s) { return {{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}}; }

// Nets that share, overlap and nearly meet edges in the ways the index
// must not miss: a face along several others, ties in the left sides,
// faces of very different sizes, edges a hair apart, and shuffled order.
struct HandNetCase {
    const char* name;
    Polygon2 (*faces)(int64_t i, std::mt19937& rng);
    int64_t count;
    bool link;             // faces linked where they share both corners
    int64_t leastMarked;  // edges the sweep marks, at least
};

const HandNetCase kHandNets[] = {
    // A grid of unit squares in shuffled order, unlinked: every inner edge a cut.
    {"unlinked grid", [](int64_t i, std::mt19937&) { return Square(double(i % 12), double(i / 12), 1); }, 144, false,
     2 * 2 * 11 * 12},
    // The same grid linked: no cuts.
    {"linked grid", [](int64_t i, std::mt19937&) { return Square(double(i % 12), double(i / 12), 1); }, 144, true, 0},
    // Long strips under rows of small squares: an edge along several faces.
    {"strips under squares",
     [](int64_t i, std::mt19937&) {
         if (i % 9 == 0) return Polygon2{{0, double(i / 9)}, {8, double(i / 9)}, {8, i / 9 + 0.5}, {0, i / 9 + 0.5}};
         return Square(double(i % 9 - 1), i / 9 + 0.5, 0.5 + 0.5 * ((i % 9) % 2));
     },
     90, false, 20},
    // Triangles of a jittered fan: some edges meet within the tolerance, some miss it.
    {"jittered triangles",
     [](int64_t i, std::mt19937& rng) {
         std::uniform_real_distribution<double> jitter(-2e-6, 2e-6);
         const double x = double(i % 20), y = double(i / 20);
         if (i % 2) return Polygon2{{x, y}, {x + 1, y + jitter(rng)}, {x, y + 1}};
         return Polygon2{{x + 1 + jitter(rng), y}, {x + 1, y + 1}, {x + jitter(rng), y + 1}};
     },
     400, false, 50},
    // One face across the whole net among many small ones.
    {"one large face",
     [](int64_t i, std::mt19937&) {
         if (i == 0) return Polygon2{{0, 0}, {30, 0}, {30, 30}, {0, 30}};
         return Square(double((i - 1) % 30), 30 + double((i - 1) / 30) * 0.25, 0.25);
     },
     121, false, 30},
    // Squares of random sizes on a coarse lattice, many at the same left side.
    {"random squares",
     [](int64_t, std::mt19937& rng) {
         std::uniform_int_distribution<int> at(0, 15), size(1, 3);
         return Square(double(at(rng)), double(at(rng)), double(size(rng)));
     },
     200, false, 50},
};

void PrintTo(const HandNetCase& c, std::ostream* os) { *os << c.name; }

class CutMarks : public ::testing::TestWithParam<HandNetCase> {};

TEST_P(CutMarks, HandNetMarksAsSwept) {
    const HandNetCase& c = GetParam();
    PolyPtr p = MakeEmptyNet();
    ASSERT_TRUE(p);
    std::mt19937 rng(59);
    std::vector<int64_t> shuffled(size_t(c.count));
    for (int64_t i = 0; i < c.count; ++i) shuffled[size_t(i)] = i;
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    for (int64_t i : shuffled) AddHandFace(p.get(), c.faces(i, rng));
    if (c.link) LinkHandFaces(p.get());
    EXPECT_GE(ExpectMarksAsSwept(p.get()), c.leastMarked);
}

INSTANTIATE_TEST_SUITE_P(Nets, CutMarks, ::testing::ValuesIn(kHandNets),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

// Nets as the preview builds them: the map net of the largest table, and
// solids, Goldberg and quad solids laid out as nets.
TEST(CutMarks, BuiltNetsMarkAsSwept) {
    const struct {
        int64_t mode, leastMarked;
    } kBuilt[] = {{419, 75000}, {54, 10}, {451, 1}, {545, 0}};
    for (const auto& c : kBuilt) {
        SCOPED_TRACE(c.mode);
        PolyPtr p = MakePoly();
        ASSERT_TRUE(p);
        HooBoyPolySetup(c.mode, p.get(), 0, 1, 0, nullptr, 0, 0.5f, 33 * 0.005f, 0.0f);
        ASSERT_EQ(p->status, kPolyStatusGood);
        ASSERT_GT(p->netFaceCount, 1);
        EXPECT_GE(ExpectMarksAsSwept(p.get()), c.leastMarked);
    }
}

}  // namespace
