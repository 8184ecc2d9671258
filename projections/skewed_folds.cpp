/*
 * Turns output positions into net positions for the folded layouts. Three closed-form folds reduce
 * the plane to one cell of a repeating grid (a skewed wrap, a triangle grid or a hexagon grid) and
 * lay that cell over the net's box. The walk instead carries a point between two triangulations
 * that share their connectivity, and remembers its last triangle so that the next nearby point
 * starts there.
 */
#include "projections/skewed_folds.h"

#include <algorithm>
#include <cmath>

#include "records/renderhinttype.h"

namespace {

// Lets points on an edge, or just past it by rounding, count as inside, so the walk does not
// bounce between the two triangles sharing that edge.
constexpr double kInsideSlack = 1e-6;

inline double FractionalPart(double v) { return v - std::floor(v); }

// low + (high - low) times the fractional part of (v - low)/(high - low)
// times repeats: the same place in the repeat v falls in.
double Wrap(double v, double low, double high, double repeats) {
    const double span = high - low;
    // An empty or reversed span, or a repeat count that is not positive, leaves v as it is; with
    // low 0, high 2 and 2 repeats, v = 1.5 gives t = 1.5 and 1.
    if (!(span > 0.0) || !(repeats > 0.0)) return v;
    const double t = (v - low) / span * repeats;
    return low + span * FractionalPart(t);
}

}  // namespace

int huntSucceedsStartingFrom(const int32_t* triangles, const float* source, const float* target,
                             recentTriangleType* recent, double x, double y, double* outX, double* outY) {
    if (!triangles || !source || !target) return 0;
    const int64_t n = triangles[0];
    if (n < 1) return 0;
    const int64_t vertices = int64_t(source[0]);
    int64_t k = recent ? std::clamp<int64_t>(recent->triangles[0], 1, n) : 1;
    // At most n + 1 triangles are tried, which ends a walk that circles.
    for (int64_t step = 0; step <= n; ++step) {
        const int32_t* tri = triangles + 6 * k;
        double px[3], py[3];
        for (int i = 0; i < 3; ++i) {
            const int64_t v = tri[i];
            if (v < 1 || v > vertices) return 0;
            px[i] = source[2 * v];
            py[i] = source[2 * v + 1];
        }
        // Barycentric weights by Cramer's rule: for corners (0,0), (1,0) and (0,1), D = 1, the
        // point (0.25, 0.25) gets w1 = w2 = 0.25 and w0 = 0.5, and (1, 1) gets w0 = -1.
        const double D = (px[1] - px[0]) * (py[2] - py[0]) - (py[1] - py[0]) * (px[2] - px[0]);
        if (D == 0.0 || !std::isfinite(D)) return 0;
        const double w1 = ((x - px[0]) * (py[2] - py[0]) - (y - py[0]) * (px[2] - px[0])) / D;
        const double w2 = ((px[1] - px[0]) * (y - py[0]) - (py[1] - py[0]) * (x - px[0])) / D;
        const double w0 = 1.0 - w1 - w2;
        // A negative weight puts the point beyond the edge opposite that vertex; w2 is checked
        // first, so a point past two edges leaves across the one opposite vertex 2.
        int across = -1;
        if (w2 < -kInsideSlack) across = 2;
        else if (w1 < -kInsideSlack) across = 1;
        else if (w0 < -kInsideSlack) across = 0;
        if (across < 0) {
            // The target table is read at the same vertex numbers, so it must hold at least as
            // many vertices as the source.
            const double t0x = target[2 * tri[0]], t0y = target[2 * tri[0] + 1];
            *outX = t0x + w1 * (target[2 * tri[1]] - t0x) + w2 * (target[2 * tri[2]] - t0x);
            *outY = t0y + w1 * (target[2 * tri[1] + 1] - t0y) + w2 * (target[2 * tri[2] + 1] - t0y);
            if (recent) AddTriangleFindingHint(recent, k);
            return 1;
        }
        const int64_t next = tri[3 + across];
        if (next < 1 || next > n) return 0;
        k = next;
    }
    return 0;
}

void warpedOctagonAt(recentTriangleType* recent, const int32_t* triangles, const float* source, const float* target,
                     double x, double y, double* outX, double* outY) {
    if (huntSucceedsStartingFrom(triangles, source, target, recent, x, y, outX, outY)) return;
    *outX = x;
    *outY = y;
}

void warpedWaffleAt(recentTriangleType* recent, const int32_t* triangles, const float* source, const float* target,
                    double x, double y, double* outX, double* outY) {
    if (x > 1.0 && y > 4.0) {
        *outX = x;
        *outY = y;
        return;
    }
    warpedOctagonAt(recent, triangles, source, target, x, y, outX, outY);
}

void del_3_verts_to_complexes(const float* vertices, int64_t i, int64_t j, int64_t k, double a[2], double b[2],
                              double c[2]) {
    const int64_t index[3] = {i, j, k};
    double* out[3] = {a, b, c};
    for (int n = 0; n < 3; ++n) {
        out[n][0] = vertices[2 * index[n]];
        out[n][1] = vertices[2 * index[n] + 1];
    }
}

TriangleCell triangleoid(double x, double y, double s) {
    const double X = x * s / 2.0, Y = y * s / 2.0 / kTriangleRowHeight;
    TriangleCell c;
    c.row = int64_t(std::floor(Y));
    c.column = int64_t(std::floor(X));
    c.u = X - double(c.column);
    // Two's complement keeps bit 1 periodic across zero: rows -2 and -1
    // are shifted like rows 2 and 3.
    if (c.row & 2) {
        c.u += 0.5;
        if (c.u >= 1.0) {
            c.u -= 1.0;
            c.column += 1;
        }
    }
    c.v = (Y - std::floor(Y)) * kTriangleRowHeight;
    return c;
}

void calc_skewed_coordinates_for_triangle(const NetBox& net, double s, double x, double y, double* outX,
                                          double* outY, int64_t* column, int64_t* row) {
    const TriangleCell c = triangleoid(x, y, s);
    constexpr double kHalfRow = kTriangleRowHeight / 2.0;
    double u = c.u - 0.5, v = c.v - kHalfRow;
    // Odd rows (of either sign) are turned by a half turn about the cell's
    // centre.
    if (c.row & 1) {
        u = -u;
        v = -v;
    }
    // Maps the cell's height, sqrt(3)/4, onto the box's height; u spans one unit, so a cell comes
    // out about 2.31 box heights wide.
    const double k = (net.bottom - net.top) / kTriangleRowHeight;
    *outX = (net.left + net.right) / 2.0 + u * k;
    *outY = (net.top + net.bottom) / 2.0 + v * k;
    *column = c.column;
    *row = c.row;
}

void calc_skewed_coordinates_for_hexagon(const NetBox& net, double s, double x, double y, double* outX,
                                         double* outY, int64_t* q, int64_t* r) {
    const double X = x * s, Y = y * s;
    // These are axial hexagon coordinates, found by inverting X = q - r/2 and Y = r sqrt(3)/2.
    const double qs = X + Y * 0.5773502588272095, rs = Y * 1.154700517654419;
    const double fq = std::floor(qs), fr = std::floor(rs);
    // Which corner of the lattice triangle under the point is a hexagon's
    // centre (q + r a multiple of 3); the fractional part is taken below
    // the value, so negative cells choose as positive ones do.
    const double f = FractionalPart((fq + fr) / 3.0);
    // f is 0, 1/3 or 2/3, and the thresholds leave room for rounding. The chosen corner adds 0, 2
    // or 1 to fq + fr: from cell (1, 0), f = 1/3 and the centre is (2, 1).
    const int a = f >= 0.3 ? 1 : 0;
    const int b = (f >= 0.3 && f < 0.6) ? 1 : 0;
    double cq, cr;
    // The lattice cell is split along its diagonal; this half has the corner (fq, fr + 1), and the
    // other half has (fq + 1, fr).
    if (qs - fq < rs - fr) {
        cr = fr + a;
        cq = fq + b;
    } else {
        cr = fr + b;
        cq = fq + a;
    }
    const double dx = X - (cq - cr / 2.0), dy = Y - cr * 0.8660253882408142;
    const int64_t iq = int64_t(cq);
    const int64_t k = iq % 3;  // its sign follows q; the turn is the same either way
    const double theta = -2.0 * M_PI * double(k) / 3.0;
    const double c = std::cos(theta), sn = std::sin(theta);
    // Neighbouring centres lie sqrt(3) apart, so a hexagon's half height is sqrt(3)/2, and this
    // scale maps it onto half the box's height.
    const double scale = (net.bottom - net.top) / 2.0 / 0.866025403784439;
    *outX = (dx * c - dy * sn) * scale + (net.left + net.right) / 2.0;
    *outY = (dx * sn + dy * c) * scale + (net.top + net.bottom) / 2.0;
    *q = iq;
    *r = int64_t(cr);
}

void calc_skewed_coordinates_for_tetrahedron(const NetBox& net, double repeats, double x, double y, double* outX,
                                             double* outY) {
    // The axes are skewed 60 degrees apart: y = sqrt(3)/2 becomes ys = 1 and shifts xs by a half.
    const double ys = y * 1.1547005383792515;
    const double xs = x + ys / 2.0;
    *outY = Wrap(ys, net.top, net.bottom, repeats);
    *outX = Wrap(xs, net.left, net.right, repeats);
}
