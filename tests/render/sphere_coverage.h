// Which part of the sphere an output mode shows. The mode's own road, set up
// as a render sets it up, is sampled over the output on a grid that is
// refined wherever neighbouring samples lie far apart on the sphere; then a
// net of probe directions spread evenly over the sphere is held against the
// directions drawn. A probe far from every drawn direction lies in a part of
// the sphere that the output leaves out.
//
// The refinement follows a squeezed region (a lobe's tip, where a large cap
// of the sphere shrinks into a point of the plane) for as long as each
// halving of a cell brings its corners closer together, and gives up on a
// cut (two sides of a seam side by side) after a few halvings, where it
// does not.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <numeric>
#include <utility>
#include <vector>

#include "engine/task_records.h"
#include "projections/polyhedral_transform.h"
#include "projections/sample_road.h"
#include "records/TransformationReply.h"
#include "records/vort.h"
#include "render/tile_passes.h"
#include "tests/render/render_fixture.h"

struct SphereCoverage {
    bool prepared = false;
    double missingArea = 0.0;  // square degrees of the sphere no drawn direction comes near
    double farthest = 0.0;     // degrees from the worst probe to its nearest drawn direction
    std::array<double, 3> farthestProbe{};
    std::vector<std::array<double, 3>> missed;  // the probes left out
    int64_t samples = 0;                        // output positions the road was asked for
};

struct SphereCoverageOptions {
    int64_t width = 2, height = 1;  // the output's proportions
    int base = 32;                  // cells of the first grid along the output's height
    double spread = 2.5;            // degrees: a cell whose corners lie farther apart is halved
    double reach = 3.0;             // degrees: a probe farther than this from all drawn is missed
    int probes = 20000;             // probe directions, a Fibonacci spiral over the sphere
    int64_t budget = 400000;        // the most samples asked for; past them no cell is halved
};

namespace sphere_coverage {

using Dir = std::array<double, 3>;

// The direction an equirectangular input position stands for (input mode 1).
inline Dir FromEquirectangular(double u, double v) {
    const double lam = 2.0 * M_PI * (1.0 - u) - M_PI, t = M_PI * v;
    return {std::sin(t) * std::sin(lam), std::cos(t), std::sin(t) * std::cos(lam)};
}

// Directions binned by latitude and longitude, a degree a bin: gathered
// with Add, then sorted into their bins once with Sort.
struct Bins {
    static constexpr int kLon = 360, kLat = 180;
    std::vector<Dir> held;
    std::vector<int32_t> first;  // bin b's directions are held[first[b] .. first[b + 1])
    static int Cell(const Dir& d) {
        const double lat = std::asin(std::clamp(d[1], -1.0, 1.0)), lon = std::atan2(d[0], d[2]);
        const int i = std::clamp(int((lon + M_PI) / (2 * M_PI) * kLon), 0, kLon - 1);
        const int j = std::clamp(int((lat + M_PI / 2) / M_PI * kLat), 0, kLat - 1);
        return j * kLon + i;
    }
    void Add(const Dir& d) { held.push_back(d); }
    void Sort() {
        std::vector<int32_t> cells(held.size());
        first.assign(size_t(kLon * kLat) + 1, 0);
        for (size_t k = 0; k < held.size(); ++k) ++first[size_t((cells[k] = Cell(held[k]))) + 1];
        for (size_t b = 1; b < first.size(); ++b) first[b] += first[b - 1];
        std::vector<Dir> sorted(held.size());
        std::vector<int32_t> next(first.begin(), first.end() - 1);
        for (size_t k = 0; k < held.size(); ++k) sorted[size_t(next[size_t(cells[k])]++)] = held[k];
        held.swap(sorted);
    }
    // The angle to the nearest direction held, or pi when none lies within
    // `within` radians. The nearest is the one of the shortest chord.
    double Nearest(const Dir& p, double within) const {
        const int cell = Cell(p), i = cell % kLon, j = cell / kLon;
        const int rings = int(std::ceil(within * 180.0 / M_PI)) + 1;
        double best = 4.0 * 2.0;  // chord squared, beyond the longest (2)
        for (int jj = std::max(0, j - rings); jj <= std::min(kLat - 1, j + rings); ++jj) {
            const double lat = std::fabs((jj + 0.5) / kLat * M_PI - M_PI / 2) + double(rings) * M_PI / kLat;
            const int span = lat >= M_PI / 2 - 1e-9 ? kLon / 2 : std::min(kLon / 2, int(rings / std::cos(lat)) + 1);
            for (int di = -span; di <= span; ++di) {
                const int ii = ((i + di) % kLon + kLon) % kLon;
                for (int32_t k = first[size_t(jj * kLon + ii)]; k < first[size_t(jj * kLon + ii) + 1]; ++k) {
                    const Dir& q = held[size_t(k)];
                    const double x = p[0] - q[0], y = p[1] - q[1], z = p[2] - q[2];
                    best = std::min(best, x * x + y * y + z * z);
                }
            }
        }
        return best > 4.0 ? M_PI : 2.0 * std::asin(std::min(1.0, 0.5 * std::sqrt(best)));
    }
    // The angle to the nearest direction held, searched near first: most
    // probes lie within a degree of something drawn.
    double Nearest(const Dir& p, double reach, double farthest) const {
        const double degree = M_PI / 180.0;
        double d = Nearest(p, degree);
        if (d > degree) d = Nearest(p, reach);
        if (d > reach) d = Nearest(p, farthest);
        return d;
    }
};

}  // namespace sphere_coverage

namespace sphere_coverage {

// Output mode `mode`'s road (settings as the rig holds them, input read as
// equirectangular), set up as a render of an output of the given
// proportions sets it up, asked for one output position at a time.
class Road {
public:
    Road(RenderRig& rig, int32_t mode, int64_t width, int64_t height) : job_(PrepareParams(rig, mode)) {
        if (!rig.SetInput(8 * width, 8 * height, kPyrColourFloat,
                          [](int64_t, int64_t, float* c) { c[0] = c[1] = c[2] = c[3] = 1.0f; }))
            return;
        if (!PrepareRenderContext(&job_, rig.data.get())) return;
        finish_ = true;
        task_->context = context_.get();
        task_->job = &job_;
        PrerollOneTileTask(task_.get());
        vort* c = context_.get();
        // The net's triangles are found through a span list of a band of
        // the output at a time, as the renderer's rows find them; a net the
        // samples reach elsewhere (a floret's basis, a folded or repeated
        // layout) is listed whole.
        net_ = c->polyhedral ? c->outputPolyhedron : nullptr;
        const long m = c->outputMode;
        banded_ = net_ && !net_->floretFlag && m != 7 && m != 64 && m != 368 && m != 370 && m != 1045 &&
                  !(m >= 371 && m <= 382);
        if (net_ && !banded_) PrepareShortTriList(net_, -1, &task_->hints[0], false, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        prepared_ = true;
    }
    ~Road() {
        if (prepared_) PostrollOneTileTask(task_.get());  // frees the span lists the task was given
        if (finish_) FinishRenderContext(&job_);
    }
    Road(const Road&) = delete;
    Road& operator=(const Road&) = delete;

    bool Prepared() const { return prepared_; }
    // Lists the net's triangles for the band of output rows from v0 to v1.
    void Band(float v0, float v1) {
        if (!banded_) return;
        float x0, y0, x1, y1;
        PolyhedralNetPoint(context_.get(), 0.0f, v0, &x0, &y0);
        PolyhedralNetPoint(context_.get(), 1.0f, v1, &x1, &y1);
        const float margin = 0.01f * std::fabs(y1 - y0);
        PrepareShortTriList(net_, -1, &task_->hints[0], true, std::min(y0, y1), std::max(y0, y1), margin,
                            std::min(x0, x1), std::max(x0, x1));
    }
    // Whether output position (u, v) draws a direction of the sphere (not a
    // tab, an artificial region or a miss), and which. A drawn sample's
    // place is a face, -7 or a region of the projection's own (the halves
    // of "above and below", a disc sphere's discs).
    bool At(float u, float v, Dir* d) {
        TransformationReply r = context_->replyTemplate;
        CrazyDoSolarRect(u, v, context_.get(), &r, state_);
        if (r.place >= kPlaceGlueTabBase || r.place == kPlaceNoDirection || (r.flags & 1) ||
            !(r.inputU >= 0.0f && r.inputU <= 1.0f && r.inputV >= 0.0f && r.inputV <= 1.0f))
            return false;
        *d = FromEquirectangular(r.inputU, r.inputV);
        return true;
    }

    // Whether output position (u, v) draws anything at all: a direction, a
    // glue tab or an artificial region.
    bool Draws(float u, float v) {
        TransformationReply r = context_->replyTemplate;
        CrazyDoSolarRect(u, v, context_.get(), &r, state_);
        return r.place != kPlaceNoDirection;
    }

private:
    static const Parameters& PrepareParams(RenderRig& rig, int32_t mode) {
        rig.params->inputMode = 1;
        rig.params->outputMode = mode;
        rig.params->latitude = rig.params->longitude = rig.params->spin = 0.0f;
        return *rig.params;
    }
    RenderJob job_;
    std::unique_ptr<vort> context_ = std::make_unique<vort>();
    std::unique_ptr<PerTaskStuffType> task_ = std::make_unique<PerTaskStuffType>();
    RoadTaskState state_{&task_->hints[0], &task_->hints[1], &task_->lastTissotSpot};
    const polyhedron* net_ = nullptr;
    bool banded_ = false, prepared_ = false, finish_ = false;
};

}  // namespace sphere_coverage

// Samples output mode `mode` (settings as the rig holds them, input read as
// equirectangular) and measures what it leaves out.
inline SphereCoverage ProbeSphereCoverage(RenderRig& rig, int32_t mode, const SphereCoverageOptions& o = {}) {
    using namespace sphere_coverage;
    SphereCoverage result;
    Road road(rig, mode, o.width, o.height);
    if (!road.Prepared()) return result;

    // Positions on a lattice 2^kDeep finer than the first grid, so that
    // shared corners are asked once.
    constexpr int kDeep = 40;
    const int rows = o.base, columns = int(std::lround(double(o.base) * double(o.width) / double(o.height)));
    struct Sample {
        bool drawn;
        Dir d;
    };
    // The samples asked for, found by their lattice position in a table
    // of open addressing that doubles when half full.
    std::vector<Sample> samples;
    std::vector<std::pair<int64_t, int64_t>> keys;
    std::vector<int32_t> slots(size_t(1) << 16, -1);
    samples.reserve(size_t(o.budget) + 1024);
    keys.reserve(size_t(o.budget) + 1024);
    auto slotOf = [&](int64_t x, int64_t y) {
        const size_t mask = slots.size() - 1;
        // The lattice positions of coarse cells end in many zero bits: a
        // mix that carries the high bits down.
        uint64_t z = uint64_t(x) * 0x9E3779B97F4A7C15ULL + uint64_t(y);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        size_t h = size_t(z ^ (z >> 31)) & mask;
        while (slots[h] >= 0 && keys[size_t(slots[h])] != std::make_pair(x, y)) h = (h + 1) & mask;
        return h;
    };
    Bins drawn;
    auto at = [&](int64_t x, int64_t y) -> Sample {
        const size_t slot = slotOf(x, y);
        if (slots[slot] >= 0) return samples[size_t(slots[slot])];
        const double u = std::ldexp(double(x), -kDeep) / columns, v = std::ldexp(double(y), -kDeep) / rows;
        ++result.samples;
        Sample s{false, {0, 0, 1}};
        if (road.At(float(u), float(v), &s.d)) {
            s.drawn = true;
            drawn.Add(s.d);
        }
        slots[slot] = int32_t(samples.size());
        samples.push_back(s);
        keys.push_back({x, y});
        if (2 * samples.size() > slots.size()) {
            slots.assign(2 * slots.size(), -1);
            for (size_t k = 0; k < keys.size(); ++k) slots[slotOf(keys[k].first, keys[k].second)] = int32_t(k);
        }
        return s;
    };

    const double spread = o.spread * M_PI / 180.0;
    // A cell at (x, y) of side 2^shift lattice steps, halved while its
    // corners lie far apart: freely for the first few halvings, then only
    // while each halving shrinks the spread (a squeezed point, not a cut).
    struct Cell {
        int64_t x, y;
        int shift;
        double ancestors[3];  // the spreads of the cell's parent, grandparent and great-grandparent
    };
    std::vector<Cell> stack;
    constexpr int kFree = 5, kBoundary = 1, kOutline = 16;
    for (int j = 0; j < rows; ++j) {
        road.Band(float(j) / rows, float(j + 1) / rows);
        for (int i = 0; i < columns; ++i)
            stack.push_back({int64_t(i) << kDeep, int64_t(j) << kDeep, kDeep, {M_PI * 4, M_PI * 4, M_PI * 4}});
    while (!stack.empty()) {
        const Cell cell = stack.back();
        stack.pop_back();
        // Nine samples: the corners, the middles of the sides and the centre
        // (the corners of the four halves).
        const int64_t half = int64_t(1) << (cell.shift - 1);
        Sample nine[9];
        int count = 0;
        for (int q = 0; q < 9; ++q) {
            nine[q] = at(cell.x + (q % 3) * half, cell.y + (q / 3) * half);
            count += nine[q].drawn ? 1 : 0;
        }
        if (count == 0) continue;
        const int depth = kDeep - cell.shift;
        // The spread of the drawn samples; a cell on the figure's outline is
        // halved a few times to find the outline.
        double leastDot = 1.0;
        for (int a = 0; a < 9; ++a)
            for (int b = a + 1; b < 9; ++b)
                if (nine[a].drawn && nine[b].drawn) {
                    const Dir& p = nine[a].d;
                    const Dir& q = nine[b].d;
                    leastDot = std::min(leastDot, p[0] * q[0] + p[1] * q[1] + p[2] * q[2]);
                }
        const double cellSpread = std::acos(std::clamp(leastDot, -1.0, 1.0));
        bool halve = count < 9 && depth < kBoundary;
        // A cell inside the figure is halved while its samples lie far apart,
        // freely at first and then only while they come closer (across a cut
        // they never do). A cell on the outline whose drawn samples lie far
        // apart is halved down to a few thousandths of the first cell: about
        // a squeezed point (a lobe's tip, where a cap of the sphere shrinks
        // into a point of the outline) the cell's image reaches well past its
        // samples.
        if (cellSpread > spread) halve = halve || depth < kFree || cellSpread < 0.8 * cell.ancestors[2];
        if (count < 9 && cellSpread > spread / 4 && depth < kOutline) halve = true;
        if (!halve || cell.shift <= 1 || result.samples > o.budget) continue;
        for (int q = 0; q < 4; ++q)
            stack.push_back({cell.x + (q & 1) * half, cell.y + (q >> 1) * half, cell.shift - 1,
                             {count >= 2 ? cellSpread : M_PI * 4, cell.ancestors[0], cell.ancestors[1]}});
    }
    }

    drawn.Sort();
    const double reach = o.reach * M_PI / 180.0;
    int missed = 0;
    for (int k = 0; k < o.probes; ++k) {
        const double y = 1.0 - 2.0 * (k + 0.5) / o.probes, r = std::sqrt(1.0 - y * y);
        const double phi = k * M_PI * (3.0 - std::sqrt(5.0));
        const Dir p{r * std::cos(phi), y, r * std::sin(phi)};
        const double nearest = drawn.Nearest(p, reach, M_PI / 6);  // how far, up to 30 degrees
        if (nearest > reach) {
            ++missed;
            result.missed.push_back(p);
        }
        if (nearest > result.farthest * M_PI / 180.0) {
            result.farthest = std::min(nearest, M_PI) * 180.0 / M_PI;
            result.farthestProbe = p;
        }
    }
    result.missingArea = 4.0 * M_PI * (180.0 / M_PI) * (180.0 / M_PI) * missed / o.probes;
    result.prepared = true;
    return result;
}

// What a picture of w x h pixels shows of the sphere, 1 x 1 degree cells of
// latitude and longitude at a time. Each pixel takes the direction the
// mode's road gives its centre (what a render of a picture whose pixels hold
// their own directions shows there) and shows the cell that direction lies
// in; four neighbouring pixels that lie within `resolve` degrees of one
// another also show every cell their square touches (near a pole a cell is
// narrower than a pixel). Where neighbours lie farther apart the picture
// does not resolve what lies between them: a region squeezed into a few
// pixels, or a face too thin for the picture, is left out at this size.
// The cells no pixel shows, summed as areas on the sphere, are what the
// picture leaves out.
//
// Blocks of pixels are asked for at their corners first: a block whose
// corners are drawn and lie within `resolve` of one another shows the cells
// its corners' square touches, as its pixels' squares would; any other is
// split, down to single pixels.
struct PixelCoverage {
    bool prepared = false;
    double missingArea = 0.0;      // square degrees of the cells no pixel shows
    std::vector<int32_t> missing;  // those cells, latitude row * 360 + longitude column (row 0 at the south pole)
    int64_t samples = 0;           // pixels the road was asked for
};

namespace sphere_coverage {

// Square degrees of a 1 x 1 degree cell in latitude row j (0 at the south).
inline double CellArea(int j) {
    const double d = M_PI / 180.0;
    return (std::sin((j + 1) * d - M_PI / 2) - std::sin(j * d - M_PI / 2)) / d;
}

// A pixel's direction with its latitude and longitude in degrees.
struct PixelDirection {
    bool asked = false, drawn = false;
    float lat = 0.0f, lon = 0.0f;
    Dir d{};
};

// Marks the cells touched by the square between four pixels (in turn about
// it) when they are drawn and lie within `resolve` degrees of one another.
inline bool MarkSquare(const PixelDirection* q[4], double resolve, std::vector<uint8_t>* seen) {
    for (int a = 0; a < 4; ++a)
        if (!q[a]->drawn) return false;
    const double least = std::cos(resolve * M_PI / 180.0);
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b) {
            const Dir& p = q[a]->d;
            const Dir& r = q[b]->d;
            if (p[0] * r[0] + p[1] * r[1] + p[2] * r[2] < least) return false;
        }
    // Longitudes as turns from the first corner; a square about a pole
    // turns through a whole circle and touches every longitude beyond its
    // corner nearest the equator.
    double lo = 0, hi = 0, turn = 0, prev = 0, south = q[0]->lat, north = q[0]->lat;
    for (int a = 1; a <= 4; ++a) {
        double t = double(q[a % 4]->lon) - q[0]->lon;
        t -= 360.0 * std::round(t / 360.0);
        double step = t - prev;
        step -= 360.0 * std::round(step / 360.0);
        turn += step;
        prev = t;
        lo = std::min(lo, t), hi = std::max(hi, t);
        south = std::min(south, double(q[a % 4]->lat)), north = std::max(north, double(q[a % 4]->lat));
    }
    int j0 = std::clamp(int(std::floor(south + 90.0)), 0, 179), j1 = std::clamp(int(std::floor(north + 90.0)), 0, 179);
    int i0 = int(std::floor(q[0]->lon + lo + 180.0)), i1 = int(std::floor(q[0]->lon + hi + 180.0));
    if (std::fabs(turn) > 180.0) {
        i0 = 0, i1 = 359;
        if (north > 0) j1 = 179;
        else j0 = 0;
    }
    for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i) (*seen)[size_t(j * 360 + (i % 360 + 360) % 360)] = 1;
    return true;
}

}  // namespace sphere_coverage

inline PixelCoverage PixelSphereCoverage(RenderRig& rig, int32_t mode, int64_t w, int64_t h, double resolve = 1.0) {
    using namespace sphere_coverage;
    PixelCoverage result;
    const int64_t g = std::gcd(w, h);
    Road road(rig, mode, w / g, h / g);
    if (!road.Prepared()) return result;
    std::vector<uint8_t> seen(size_t(Bins::kLon * Bins::kLat), 0);
    // A band of kBlock + 1 rows of pixels at a time (the net's triangles
    // listed for it), its last row the next band's first.
    constexpr int64_t kBlock = 16;
    std::vector<PixelDirection> band(size_t((kBlock + 1) * w));
    int64_t top = 0;
    auto pixel = [&](int64_t x, int64_t y) -> const PixelDirection* {
        PixelDirection& p = band[size_t((y - top) * w + x)];
        if (p.asked) return &p;
        p.asked = true;
        ++result.samples;
        if (road.At(float((double(x) + 0.5) / double(w)), float((double(y) + 0.5) / double(h)), &p.d)) {
            p.drawn = true;
            p.lat = float(std::asin(std::clamp(p.d[1], -1.0, 1.0)) * 180.0 / M_PI);
            p.lon = float(std::atan2(p.d[0], p.d[2]) * 180.0 / M_PI);
            seen[size_t(Bins::Cell(p.d))] = 1;
        }
        return &p;
    };
    // The block of pixels from (x0, y0) to (x1, y1), corners included.
    auto block = [&](auto&& self, int64_t x0, int64_t y0, int64_t x1, int64_t y1) -> void {
        const PixelDirection* q[4] = {pixel(x0, y0), pixel(x1, y0), pixel(x1, y1), pixel(x0, y1)};
        if (x1 == x0 || y1 == y0) {
            for (int64_t y = y0; y <= y1; ++y)
                for (int64_t x = x0; x <= x1; ++x) pixel(x, y);
            return;
        }
        if (MarkSquare(q, resolve, &seen) || (x1 - x0 == 1 && y1 - y0 == 1)) return;
        const int64_t xm = (x0 + x1) / 2, ym = (y0 + y1) / 2;
        for (const auto& [a0, a1] : {std::pair{x0, xm}, std::pair{xm, x1}})
            for (const auto& [b0, b1] : {std::pair{y0, ym}, std::pair{ym, y1}})
                if (a1 > a0 || b1 > b0) self(self, a0, b0, a1, b1);
    };
    for (top = 0;; top += kBlock) {
        const int64_t bottom = std::min(h - 1, top + kBlock);
        // The band's first row was the last band's last.
        if (top > 0) {
            std::copy(band.end() - w, band.end(), band.begin());
            std::fill(band.begin() + w, band.end(), PixelDirection{});
        }
        road.Band(float(top) / float(h), float(bottom + 1) / float(h));
        for (int64_t x = 0; x < w - 1; x += kBlock) block(block, x, top, std::min(w - 1, x + kBlock), bottom);
        if (bottom == h - 1) break;
    }
    for (int32_t cell = 0; cell < Bins::kLon * Bins::kLat; ++cell)
        if (!seen[size_t(cell)]) {
            result.missing.push_back(cell);
            result.missingArea += CellArea(cell / Bins::kLon);
        }
    result.prepared = true;
    return result;
}
