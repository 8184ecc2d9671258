#include "nets/fragment_measure.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/vectors.h"
#include "polyhedra/spin_modes.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Hull points whose two directions differ by less than this run straight on.
constexpr double kCollinearTurn = 0.004363323129985824;  // pi / 720
// Widths that differ by no more than rounding are equal.
constexpr double kWidthTie = 1e-9;
// A hull edge within rounding of a caliper's direction lies along it.
constexpr double kParallelTurn = 1e-12;

HALFSPACE* First(HALFSPACE* list) { return list->head->next != list->head ? list->head->next : nullptr; }

// The next and previous elements round the circle, the head skipped.
HALFSPACE* After(HALFSPACE* n) { return n->next->isHead ? n->next->next : n->next; }
HALFSPACE* Before(HALFSPACE* n) { return n->prev->isHead ? n->prev->prev : n->prev; }
const HALFSPACE* After(const HALFSPACE* n) { return n->next->isHead ? n->next->next : n->next; }
const HALFSPACE* Before(const HALFSPACE* n) { return n->prev->isHead ? n->prev->prev : n->prev; }

double Psi(double x, double y) { return angle_calc(x, y); }
double PsiOf(const HALFSPACE* from, const HALFSPACE* to) {
    return Psi(to->point.x - from->point.x, to->point.y - from->point.y);
}

double Distance(const HALFSPACE* a, const HALFSPACE* b) {
    return std::hypot(a->point.x - b->point.x, a->point.y - b->point.y);
}

// The distance of point p from the line through a and b (from a itself when
// a and b coincide), and the foot of the perpendicular.
double DistanceFromLine(const HALFSPACE* a, const HALFSPACE* b, const HALFSPACE* p, double foot[2]) {
    const double dx = b->point.x - a->point.x, dy = b->point.y - a->point.y, len2 = dx * dx + dy * dy;
    if (len2 == 0) {
        foot[0] = a->point.x, foot[1] = a->point.y;
        return Distance(a, p);
    }
    const double t = ((p->point.x - a->point.x) * dx + (p->point.y - a->point.y) * dy) / len2;
    foot[0] = a->point.x + t * dx, foot[1] = a->point.y + t * dy;
    return std::hypot(p->point.x - foot[0], p->point.y - foot[1]);
}

// A caliper: the hull point it rests on and the bearing of its direction.
struct Caliper {
    HALFSPACE* at;
    double psi;
    double Turn() const {
        const double t = anglediff(PsiOf(at, After(at)), psi);
        return t > 2 * kPi - kParallelTurn ? 0 : t;
    }
};

}  // namespace

double angle_calc(double y, double x) {
    const double a = std::atan2(y, x);
    return a > 0 ? 2 * kPi - a : -a;
}

double anglediff(double a, double b) {
    double d = std::fmod(a - b, 2 * kPi);
    if (d < 0) d += 2 * kPi;
    return d >= 2 * kPi ? 0 : d;
}

double AreaofTriangle(const HALFSPACE* a, const HALFSPACE* b, const HALFSPACE* c) {
    return (b->point.x - a->point.x) * (c->point.y - a->point.y) - (b->point.y - a->point.y) * (c->point.x - a->point.x);
}

bool isConvexPoint(const HALFSPACE* node) { return AreaofTriangle(Before(node), node, After(node)) > 0; }

double findAngle(double x1, double y1, double x2, double y2) {
    const double dx = x2 - x1, dy = y2 - y1;
    if (dx == 0 && dy == 0) return 0;
    const double degrees = std::atan(dy / dx) * 180 / kPi;
    return dx >= 0 ? degrees + 90 : degrees + 270;
}

bool identical_V3Ds(triplex a, triplex b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

triplex Delta_a_minus_b(const HALFSPACE* a, const HALFSPACE* b) { return Tsub(a->point, b->point); }

int64_t AddFragmentPointsToList(const polyhedron* poly, int64_t fragment, HALFSPACE* list) {
    if (!poly || !poly->coords2D || !list) return 0;
    int64_t added = 0;
    for (int64_t v = 0; v < kMax2DVertices; ++v)
        if (poly->netVertexUsed[v] && poly->netVertexTag[v] == fragment &&
            AddPointToEndOfList(triplex{poly->coords2D[v][0], poly->coords2D[v][1], 0}, list, v))
            ++added;
    return added;
}

void grahamScan(HALFSPACE* first, HALFSPACE* stop) {
    HALFSPACE* p = first;
    while (p && p != stop) {
        HALFSPACE *a = Before(p), *b = After(p);
        if (a == p || b == p) return;
        const double turn = (p->point.x - a->point.x) * (b->point.y - a->point.y) -
                            (p->point.y - a->point.y) * (b->point.x - a->point.x);
        if (turn <= 0) {
            DeleteNodeInList(p);
            // Back to the point before, unless that is where the walk ends.
            p = a == stop ? b : a;
        } else {
            p = b;
        }
    }
}

void BuildConvexHull_core(HALFSPACE* list) {
    if (!list || GetElementCount(list) < 4) return;
    HALFSPACE* h = list->head;
    HALFSPACE* pivot = h->next;
    for (HALFSPACE* n = h->next; n != h; n = n->next)
        if (n->point.y > pivot->point.y || (n != pivot && n->point.x == pivot->point.x && n->point.y == pivot->point.y))
            pivot = n;
    for (HALFSPACE* n = h->next; n != h; n = n->next)
        n->sortKey = n == pivot ? -999.0f : float(Psi(n->point.x - pivot->point.x, n->point.y - pivot->point.y));
    SortAList_core(list, false);
    // Repeated points, and points in one direction from the pivot but the
    // farthest.
    for (HALFSPACE* n = h->next; n != h && n->next != h;) {
        HALFSPACE* m = n->next;
        if (identical_V3Ds(n->point, m->point)) {
            if (n == pivot) {
                DeleteNodeInList(m);
            } else {
                DeleteNodeInList(n);
                n = m;
            }
            continue;
        }
        if (n != pivot && n->sortKey == m->sortKey) {
            const bool nearer = Distance(n, pivot) < Distance(m, pivot);
            HALFSPACE* keep = nearer ? m : n;
            DeleteNodeInList(nearer ? n : m);
            n = keep;
            continue;
        }
        n = m;
    }
    if (GetElementCount(list) < 3) return;
    grahamScan(After(h->next), h->next);
}

void delete_collinears_by_angle(HALFSPACE* list) {
    if (!list) return;
    HALFSPACE* h = list->head;
    for (HALFSPACE* p = h->next; p != h && GetElementCount(list) > 2;) {
        const HALFSPACE *a = Before(p), *b = After(p);
        HALFSPACE* next = p->next;
        const double back = Psi(a->point.x - p->point.x, a->point.y - p->point.y);
        const double on = Psi(p->point.x - b->point.x, p->point.y - b->point.y);
        if (std::fabs(back - on) < kCollinearTurn) DeleteNodeInList(p);
        p = next;
    }
}

void get_x_extrema(HALFSPACE* list, HALFSPACE** least, HALFSPACE** greatest) {
    *least = *greatest = First(list);
    for (HALFSPACE* n = list->head->next; n != list->head; n = n->next) {
        if (n->point.x < (*least)->point.x) *least = n;
        if (n->point.x > (*greatest)->point.x) *greatest = n;
    }
}

void get_y_extrema(HALFSPACE* list, HALFSPACE** least, HALFSPACE** greatest) {
    *least = *greatest = First(list);
    for (HALFSPACE* n = list->head->next; n != list->head; n = n->next) {
        if (n->point.y < (*least)->point.y) *least = n;
        if (n->point.y > (*greatest)->point.y) *greatest = n;
    }
}

triplex FindMeanOfConvexHull(const HALFSPACE* list) {
    triplex sum{0, 0, 0};
    int64_t n = 0;
    for (const HALFSPACE* p = list->head->next; p != list->head; p = p->next, ++n) sum = Tadd(sum, p->point);
    return n ? Tscale(sum, 1.0 / double(n)) : sum;
}

void DeclareAntipodes(const HALFSPACE* p, const HALFSPACE* q, CaliperResult* r, int64_t side, double angle,
                      const HALFSPACE* base, const HALFSPACE* point) {
    const double d = Distance(p, q);
    if (d > r->diameter) {
        r->diameter = d;
        r->diameterPair[0][0] = p->point.x, r->diameterPair[0][1] = p->point.y;
        r->diameterPair[1][0] = q->point.x, r->diameterPair[1][1] = q->point.y;
        const HALFSPACE* before = Before(p);
        const double len = Distance(p, before);
        r->diameterDirection[0] = len > 0 ? (before->point.x - p->point.x) / len : 1;
        r->diameterDirection[1] = len > 0 ? (before->point.y - p->point.y) / len : 0;
        r->side = side;
    }
    // The width across the edge that ends at the caliper just advanced.
    const HALFSPACE* edgeEnd = side == 0 ? p : q;
    const HALFSPACE* antipode = side == 0 ? q : p;
    double foot[2];
    const double w = DistanceFromLine(Before(edgeEnd), edgeEnd, antipode, foot);
    // Widths within rounding of each other are one width: the least turn
    // keeps it (the first found, unless rounding put a turn of the same
    // line a hair later).
    const bool tie = w <= r->minWidth * (1 + kWidthTie) && angle < r->angle;
    if (!(w < r->minWidth * (1 - kWidthTie) || tie || r->minWidth < 0)) return;
    r->minWidth = w;
    r->minPair[0][0] = p->point.x, r->minPair[0][1] = p->point.y;
    r->minPair[1][0] = q->point.x, r->minPair[1][1] = q->point.y;
    r->height = -1;
    if (base && point) {
        // The line through base square to the edge the calipers lay on: the
        // calipers start along +x, so after turning by `angle` the line runs
        // at angle + pi / 2 from +x.
        const double ux = -std::sin(angle), uy = std::cos(angle);
        const double px = point->point.x - base->point.x, py = point->point.y - base->point.y;
        r->height = std::fabs(px * uy - py * ux);
    }
    const double fx = foot[0] - antipode->point.x, fy = foot[1] - antipode->point.y, flen = std::hypot(fx, fy);
    if (flen > 0) r->minDirection[0] = fx / flen, r->minDirection[1] = fy / flen;
    r->side = side;
    r->angle = angle;
}

namespace {

void StartResult(HALFSPACE* list, CaliperResult* r) {
    const HALFSPACE* f = First(list);
    const double x = f ? f->point.x : 0, y = f ? f->point.y : 0;
    *r = CaliperResult{{{x, y}, {x, y}}, {{x, y}, {x, y}}, 99999999999999.0, -1.0, {1, 0}, 0.0, -1.0, {1, 0}, 0};
}

// How far the calipers have turned when one of the first two lies along the
// hull edge from a to b: the edge's angle from +x modulo a half turn, worked
// from the edge itself rather than summed turn by turn, so that it carries
// no sum of roundings; a turn within rounding of a half turn is none.
double TurnOfEdge(const HALFSPACE* a, const HALFSPACE* b) {
    const double t = std::fmod(std::atan2(b->point.y - a->point.y, b->point.x - a->point.x) + 2 * kPi, kPi);
    return t >= kPi - kParallelTurn ? 0 : t;
}

// Turns the calipers round the hull until their total turn reaches pi,
// declaring the pair of calipers 0 and 1 at each step (with calipers 2 and 3
// as the height's base and point when given).
void TurnCalipers(Caliper* c, int count, CaliperResult* r, bool heights) {
    for (int i = 0; i < count; ++i)
        for (int64_t k = GetElementCount(c[i].at->head); k > 0; --k) {
            const double t = anglediff(PsiOf(Before(c[i].at), c[i].at), c[i].psi);
            if (!(t < kParallelTurn || t > 2 * kPi - kParallelTurn) || Before(c[i].at) == c[i].at) break;
            c[i].at = Before(c[i].at);
        }
    double total = 0;
    for (int64_t steps = 0; total < kPi && steps < 4 * kMax2DVertices; ++steps) {
        int best = 0;
        double turn = c[0].Turn();
        for (int i = 1; i < count; ++i) {
            const double t = c[i].Turn();
            if (t <= turn) best = i, turn = t;
        }
        c[best].at = After(c[best].at);
        for (int i = 0; i < count; ++i) c[i].psi += turn;
        total += turn;
        if (best > 1) continue;
        DeclareAntipodes(c[0].at, c[1].at, r, best, TurnOfEdge(Before(c[best].at), c[best].at),
                         heights ? c[3].at : nullptr, heights ? c[2].at : nullptr);
    }
}

}  // namespace

void get_min_and_max_width_of_pointlist(HALFSPACE* list, CaliperResult* r) {
    StartResult(list, r);
    delete_collinears_by_angle(list);
    if (GetElementCount(list) < 2) return;
    HALFSPACE *low, *high;
    get_y_extrema(list, &low, &high);
    Caliper c[2] = {{low, Psi(1, 0)}, {high, Psi(-1, 0)}};
    TurnCalipers(c, 2, r, false);
}

void get_min_and_max_width__and_heights_of_pointlist(HALFSPACE* list, CaliperResult* r, int heights) {
    StartResult(list, r);
    delete_collinears_by_angle(list);
    if (GetElementCount(list) < 2) return;
    HALFSPACE *low, *high, *left, *right;
    get_y_extrema(list, &low, &high);
    get_x_extrema(list, &left, &right);
    Caliper c[4] = {{low, Psi(1, 0)}, {high, Psi(-1, 0)}, {right, Psi(0, 1)}, {left, Psi(0, -1)}};
    TurnCalipers(c, 4, r, heights != 0);
}

namespace {

// The extreme point by a measure, with the tie rule of the spin: a point
// displaces the choice when its measure exceeds it by the factor `up`, or
// lies within the factor `down` below it with a smaller bearing.
template <typename Measure>
HALFSPACE* Extremum(HALFSPACE* list, double up, double down, Measure measure) {
    HALFSPACE* best = nullptr;
    double bestMeasure = 0, bestBearing = 0;
    for (HALFSPACE* n = list->head->next; n != list->head; n = n->next) {
        double m, bearing;
        if (!measure(n, &m, &bearing)) continue;
        if (!best || m > bestMeasure * up || (m >= bestMeasure * down && m <= bestMeasure * up && bearing < bestBearing)) {
            best = n;
            bestMeasure = m;
            bestBearing = bearing;
        }
    }
    return best;
}

}  // namespace

HALFSPACE* Find2DDistanceExtremumAmongPointlist(const polyhedron*, HALFSPACE* list, double cx, double cy) {
    if (!list) return nullptr;
    return Extremum(list, 1.005, 0.995, [&](const HALFSPACE* n, double* m, double* bearing) {
        *m = std::hypot(n->point.x - cx, n->point.y - cy);
        *bearing = Psi(n->point.x, n->point.y);
        return true;
    });
}

HALFSPACE* Find3DVerticalExtremumAmongPointlist(const polyhedron* poly, HALFSPACE* list, bool* upward) {
    if (!poly || !list || !poly->coords3D) return nullptr;
    auto solid = [poly](const HALFSPACE* n) -> int64_t {
        if (n->id < 0 || n->id >= kMax2DVertices) return -1;
        const int64_t s = poly->netVertexSolid[n->id];
        return s >= 0 && s < poly->vertexCount3D ? s : -1;
    };
    HALFSPACE* best = Extremum(list, 1.01, 0.99, [&](const HALFSPACE* n, double* m, double* bearing) {
        const int64_t s = solid(n);
        if (s < 0) return false;
        *m = std::fabs(poly->coords3D[s].y);
        *bearing = Psi(poly->coords3D[s].x, poly->coords3D[s].z);
        return true;
    });
    if (best && upward) *upward = poly->coords3D[solid(best)].y >= 0;
    return best;
}

namespace {

// A list head that frees its nodes when it goes.
struct PointList {
    HALFSPACE head;
    PointList() { InitEmptyList(&head); }
    ~PointList() { DisposeListExceptForHead(&head); }
    PointList(const PointList&) = delete;
    PointList& operator=(const PointList&) = delete;
};

}  // namespace

int BuildConvexHullOfFragmentAndMeasureIt(const polyhedron* poly, int64_t fragment, CaliperResult* r) {
    PointList list;
    AddFragmentPointsToList(poly, fragment, &list.head);
    BuildConvexHull_core(&list.head);
    get_min_and_max_width_of_pointlist(&list.head, r);
    return 1;
}

double AngleForExtremumSpin(const polyhedron* poly, int64_t fragment) {
    PointList list;
    AddFragmentPointsToList(poly, fragment, &list.head);
    BuildConvexHull_core(&list.head);
    const triplex m = FindMeanOfConvexHull(&list.head);
    bool upward = false;
    const HALFSPACE* p = poly && poly->spinMode == kSpinToFarthestPoint ? Find2DDistanceExtremumAmongPointlist(poly, &list.head, m.x, m.y)
                                                     : Find3DVerticalExtremumAmongPointlist(poly, &list.head, &upward);
    if (!p) return 0;
    const double a = std::atan2(m.x - p->point.x, m.y - p->point.y);
    return a > 0 ? a - 2 * kPi : a;
}

int64_t ConvexHullOfPoints(const std::vector<std::array<double, 2>>& points, double (*hull)[2], int64_t capacity) {
    PointList list;
    for (const auto& q : points) AddPointToEndOfList(triplex{q[0], q[1], 0}, &list.head, 0);
    BuildConvexHull_core(&list.head);
    int64_t n = 0;
    for (const HALFSPACE* q = list.head.next; q != &list.head && n < capacity; q = q->next, ++n)
        hull[n][0] = q->point.x, hull[n][1] = q->point.y;
    return n;
}
