/*
 * Lays a fine lattice over one base face and emits its small cells as faces of a hull store. Each
 * cell's corners are placed against the face's big spun triangle (barycentric weights) or spun
 * square (bilinear coordinates). A cell with at least two corners inside is mapped onto the base
 * solid: inside corners by interpolating the face's vertices, outside corners by folding over the
 * crossed edge (triangles) or moving to the neighbouring face's frame (quads). The corners are
 * then normalised, deduplicated and passed to MaybeBuildCappingFace.
 */
#include "polyhedra/mini_faces.h"

#include <cmath>
#include <vector>

#include "common/geometry.h"
#include "polyhedra/baby_csg.h"
#include "polyhedra/barycentrics.h"

namespace {

// The 0.0001 margin lets a lattice point on an edge or corner count as inside despite rounding; a
// weight of -0.00005 is inside, -0.0002 is not.
constexpr double kInsideLow = -0.0001, kInsideHigh = 1.0001;

// Takes the integer pair as a plane point with no basis applied, as the square lattice uses it.
fcomplex Lattice(int64_t a, int64_t b) { return fcomplex{double(a), double(b)}; }

// a*u + b*v; with the triangle basis (1, 0), (0.5, 0.866), the pair (2, 1) gives (2.5, 0.866).
fcomplex Combine(int64_t a, int64_t b, fcomplex u, fcomplex v) {
    return fcomplex{double(a) * u.re + double(b) * v.re, double(a) * u.im + double(b) * v.im};
}

triplex FaceVertex(const polyhedron* poly, int64_t f, int64_t k) {
    const PolyFace3D& face = poly->face3D[f];
    // Reduces k modulo the corner count even when negative: on a triangle k = -1 gives vertex 2
    // and k = 3 gives vertex 0, so edge + 1 in FoldPointOverEdge wraps.
    return poly->coords3D[face.vertex[((k % face.count) + face.count) % face.count]];
}

triplex FaceNormal(const polyhedron* poly, int64_t f) {
    const triplex a = FaceVertex(poly, f, 0), b = FaceVertex(poly, f, 1), c = FaceVertex(poly, f, 2);
    // Uses only the first three vertices, so the normal's sign follows the face's vertex order.
    return Tnormalize(Tcross_product(Tsub(b, a), Tsub(c, a)));
}

// p turned about the line through `centre` along the unit axis by theta,
// right-handed.
triplex Turn(triplex centre, triplex axis, double theta, triplex p) {
    const triplex d = Tsub(p, centre);
    const double c = std::cos(theta), s = std::sin(theta);
    // Rodrigues' formula: d cos + (axis × d) sin + axis (axis · d)(1 − cos); points on the axis
    // stay put.
    const triplex r = Tadd(Tadd(Tscale(d, c), Tscale(Tcross_product(axis, d), s)),
                           Tscale(axis, Tdot_product(axis, d) * (1 - c)));
    return Tadd(centre, r);
}

void DumpPoints(const triplex* q, int count, BabyCSG* csg) {
    // With no store, nothing is emitted.
    if (!csg) return;
    // Squared distances are compared, so no square root is needed.
    const double merge2 = csg->options.mergeDistance * csg->options.mergeDistance;
    std::vector<triplex> list;
    for (int k = 0; k < count; ++k) {
        // Normalising before the duplicate test means the merge distance is measured between
        // points on the unit sphere.
        const triplex p = Tnormalize(q[k]);
        bool near = false;
        for (const triplex& r : list) {
            const triplex d = Tsub(p, r);
            if (Tdot_product(d, d) < merge2) near = true;
        }
        if (!near) list.push_back(p);
    }
    // If corners merged, the list may hold fewer points than the cell had; it is passed on as it
    // is.
    MaybeBuildCappingFace(csg, std::move(list));
}

}  // namespace

spunTriangle make_spun_triangle(int64_t a1, int64_t b1, int64_t a2, int64_t b2, int64_t a3, int64_t b3) {
    spunTriangle t{};
    t.a1 = a1;
    t.a2 = a2;
    t.a3 = a3;
    t.b1 = b1;
    t.b2 = b2;
    t.b3 = b3;
    t.u = fcomplex{1.0, 0.0};
    // The second basis vector is unit length at 60 degrees to the first, which makes the lattice
    // triangular.
    t.v = fcomplex{0.4999999999999999, 0.8660254037844387};
    t.P1 = Combine(a1, b1, t.u, t.v);
    t.P2 = Combine(a2, b2, t.u, t.v);
    t.P3 = Combine(a3, b3, t.u, t.v);
    return t;
}

spunQuad make_spun_Quad(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t x3, int64_t y3, int64_t x4,
                        int64_t y4) {
    // The parameters interleave x and y, but the struct stores x1..x4 and then y1..y4, so the
    // aggregate lists them in that order.
    return spunQuad{x1, x2, x3, x4, y1, y2, y3, y4};
}

bool MiniWeightIsInside(double w) { return w > kInsideLow && w < kInsideHigh; }

void SpunTriangleWeights(const spunTriangle& t, fcomplex p, double* w0, double* w1, double* w2) {
    const double ax = t.P1.re, ay = t.P1.im, bx = t.P2.re, by = t.P2.im, cx = t.P3.re, cy = t.P3.im;
    // Twice the signed area. Example: corners (0,0), (1,0), (0.5,0.866) give area2 = 0.866, and p
    // = (0,0) gives w0 = 0.866/0.866 = 1, w1 = 0, w2 = 0. A degenerate triangle makes r zero, so
    // w0 = w1 = 0 and w2 = 1.
    const double area2 = (bx - ax) * (cy - ay) - (cx - ax) * (by - ay);
    const double r = area2 != 0 ? 1.0 / area2 : 0.0;
    *w0 = ((bx - p.re) * (cy - p.im) - (cx - p.re) * (by - p.im)) * r;
    *w1 = ((cx - p.re) * (ay - p.im) - (ax - p.re) * (cy - p.im)) * r;
    *w2 = 1.0 - *w0 - *w1;
}

fcomplex SpunQuadCoordinates(const spunQuad& q, fcomplex p) {
    return invBilinear(p, Lattice(q.x1, q.y1), Lattice(q.x2, q.y2), Lattice(q.x3, q.y3), Lattice(q.x4, q.y4));
}

// True when a coordinate lies more than 0.9 outside the unit square on either axis;
// attempt_one_miniquad drops a partly outside quad with such a corner.
bool tooFar(fcomplex uv) { return uv.re < -0.9 || uv.im > 1.9 || uv.re > 1.9 || uv.im < -0.9; }

int isAcceptable(int64_t) { return 1; }

void dumpVertsFormingTriangularFaceIntoBabyCSG(triplex q0, triplex q1, triplex q2, BabyCSG* csg) {
    const triplex q[3] = {q0, q1, q2};
    DumpPoints(q, 3, csg);
}

void dumpVertsFormingQuadFaceIntoBabyCSG(triplex q0, triplex q1, triplex q2, triplex q3, BabyCSG* csg) {
    const triplex q[4] = {q0, q1, q2, q3};
    DumpPoints(q, 4, csg);
}

triplex FoldPointOverEdge(const polyhedron* poly, int64_t face, int64_t edge, triplex p) {
    const PolyFace3D& f = poly->face3D[face];
    const int64_t g = f.neighbour[edge];
    // A boundary edge with no neighbour leaves the point unturned, still in this face's plane.
    if (g < 0 || g >= poly->faceCount3D) return p;
    const triplex a = FaceVertex(poly, face, edge), b = FaceVertex(poly, face, edge + 1);
    // The axis runs from vertex edge to edge + 1, and this direction fixes the sign of theta from
    // atan2.
    const triplex axis = Tnormalize(Tsub(b, a));
    const triplex nA = FaceNormal(poly, face), nB = FaceNormal(poly, g);
    // The turn about the shared edge that carries this face's plane onto
    // the neighbour's (on the regular tetrahedron, arccos(-1/3)).
    const double theta = std::atan2(Tdot_product(Tcross_product(nA, nB), axis), Tdot_product(nA, nB));
    return Turn(a, axis, theta, p);
}

void attempt_one_mini_triangle(fcomplex p1, fcomplex p2, fcomplex p3, const polyhedron* poly, int64_t face,
                               const spunTriangle& t, BabyCSG* csg) {
    const fcomplex corners[3] = {p1, p2, p3};
    double w[3][3];
    bool inside[3];
    int count = 0;
    for (int k = 0; k < 3; ++k) {
        // Lattice corners are integer pairs, so truncation only recovers them before the basis is
        // applied.
        const fcomplex pos = Combine(int64_t(corners[k].re), int64_t(corners[k].im), t.u, t.v);
        SpunTriangleWeights(t, pos, &w[k][0], &w[k][1], &w[k][2]);
        inside[k] = MiniWeightIsInside(w[k][0]) && MiniWeightIsInside(w[k][1]) && MiniWeightIsInside(w[k][2]);
        count += inside[k];
    }
    // A cell with one corner or none inside this face is skipped on this face's pass.
    if (count < 2) return;
    const triplex V0 = FaceVertex(poly, face, 0), V1 = FaceVertex(poly, face, 1), V2 = FaceVertex(poly, face, 2);
    triplex q[3];
    for (int k = 0; k < 3; ++k) {
        // Outside corners first land in this face's plane beyond an edge and are then folded.
        q[k] = Tadd(Tadd(Tscale(V0, w[k][0]), Tscale(V1, w[k][1])), Tscale(V2, w[k][2]));
        if (inside[k]) continue;
        int edge = 0;
        // A weight out of range lies opposite its vertex: w2 means beyond edge 0 (V0–V1), w1 edge
        // 2, w0 edge 1. A corner beyond two edges is folded over the first one found.
        if (!MiniWeightIsInside(w[k][2]))
            edge = 0;
        else if (!MiniWeightIsInside(w[k][1]))
            edge = 2;
        else if (!MiniWeightIsInside(w[k][0]))
            edge = 1;
        q[k] = FoldPointOverEdge(poly, face, edge, q[k]);
    }
    dumpVertsFormingTriangularFaceIntoBabyCSG(q[0], q[1], q[2], csg);
}

void attemptSixMiniTriangles(int64_t i, int64_t j, const polyhedron* poly, int64_t face, const spunTriangle& t,
                             BabyCSG* csg) {
    // The six lattice neighbours of (i, j), with the first repeated so that k + 1 stays in range
    // at k = 5; each consecutive pair fans one triangle about the centre.
    static const int kRing[7][2] = {{1, -1}, {1, 0}, {0, 1}, {-1, 1}, {-1, 0}, {0, -1}, {1, -1}};
    const fcomplex centre = Lattice(i, j);
    for (int k = 0; k < 6; ++k)
        attempt_one_mini_triangle(centre, Lattice(i + kRing[k][0], j + kRing[k][1]),
                                  Lattice(i + kRing[k + 1][0], j + kRing[k + 1][1]), poly, face, t, csg);
}

int maybe_move_to_neighbor_face(fcomplex* uv, int64_t* face, int64_t* corner, const polyhedron* poly) {
    const PolyFace3D& f = poly->face3D[*face];
    const double u = uv->re, v = uv->im;
    int result = 0;
    fcomplex out = *uv;
    int64_t outFace = *face, outCorner = *corner;
    // Across edge i: the neighbour G, the corner g it stores for the shared
    // edge (its own edge number plus one) and its corner count n.
    auto across = [&](int edge, int64_t turn, int code, double du, double dv) {
        const int64_t G = f.neighbour[edge];
        if (G < 0 || G >= poly->faceCount3D) return;
        const int64_t n = poly->face3D[G].count, g = f.neighbourEdge[edge];
        // Example: on a quad (n = 4) a stored corner g = 1 gives own = 0.
        const int64_t own = (g + n - 1) % n;  // G's number for the shared edge
        outFace = G;
        outCorner = ((own + turn) % n + n) % n;
        out = fcomplex{u + du, v + dv};
        result = code;
    };
    // A later hit replaces an earlier one, so u = 1.2, v = -0.1 ends on edge 0's face at (1.2,
    // 0.9). If edge 0 has no neighbour, edge 1's result stands and gives (0.2, -0.1).
    if (u >= 1.0001 && !(u <= -0.0001)) across(1, 1, 1, -1, 0);
    if (u <= -0.0001) across(3, -1, 2, 1, 0);
    if (v >= 1.0001 && !(v <= -0.0001)) across(2, 0, 3, 0, -1);
    if (v <= -0.0001) across(0, 2, 4, 0, 1);
    if (result) {
        // A later hit replaces an earlier one; only the coordinate that
        // crossed moves, so a corner exactly on a line keeps its place.
        if (result == 3 || result == 4) out.re = u;
        if (result == 1 || result == 2) out.im = v;
        *uv = out;
        *face = outFace;
        *corner = outCorner;
    }
    return result;
}

void attempt_one_miniquad(fcomplex p1, fcomplex p2, fcomplex p3, fcomplex p4, const polyhedron* poly, int64_t face,
                          const spunQuad& sq, BabyCSG* csg) {
    const fcomplex corners[4] = {p1, p2, p3, p4};
    fcomplex uv[4];
    int count = 0;
    bool far = false;
    for (int k = 0; k < 4; ++k) {
        uv[k] = SpunQuadCoordinates(sq, corners[k]);
        count += MiniWeightIsInside(uv[k].re) && MiniWeightIsInside(uv[k].im);
        far = far || tooFar(uv[k]);
    }
    if (count < 2) return;
    triplex q[4];
    // With all four corners inside, they are interpolated bilinearly over the face's first four
    // vertices.
    if (count == 4) {
        const triplex V0 = FaceVertex(poly, face, 0), V1 = FaceVertex(poly, face, 1), V2 = FaceVertex(poly, face, 2),
                      V3 = FaceVertex(poly, face, 3);
        for (int k = 0; k < 4; ++k) q[k] = Tbilerp(uv[k].re, uv[k].im, V0, V1, V2, V3);
    } else {
        if (far) return;
        for (int k = 0; k < 4; ++k) {
            // Each corner is carried on its own from corner 0 of this face; an inside corner
            // returns 0 and stays where it is.
            int64_t f = face, c = 0;
            maybe_move_to_neighbor_face(&uv[k], &f, &c, poly);
            q[k] = bilinears_to_point_in_polyface(poly, f, c, uv[k].re, uv[k].im);
        }
    }
    dumpVertsFormingQuadFaceIntoBabyCSG(q[0], q[1], q[2], q[3], csg);
}

void attemptFourMiniQuads(int64_t i, int64_t j, const polyhedron* poly, int64_t face, const spunQuad& q,
                          BabyCSG* csg) {
    // The quads about (i, j), a quarter turn apart: each spans one step along
    // the ring and the next.
    static const int kRing[5][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, 0}};
    const fcomplex centre = Lattice(i, j);
    for (int k = 0; k < 4; ++k) {
        // At k = 0 the corners are (i, j), (i+1, j), (i+1, j+1), (i, j+1): one unit square,
        // turning counter-clockwise.
        const int64_t ax = kRing[k][0], ay = kRing[k][1], bx = kRing[k + 1][0], by = kRing[k + 1][1];
        attempt_one_miniquad(centre, Lattice(i + ax, j + ay), Lattice(i + ax + bx, j + ay + by),
                             Lattice(i + bx, j + by), poly, face, q, csg);
    }
}

void make_miniquad(triplex q0, triplex q1, triplex q2, triplex q3, int64_t k, int64_t s, int64_t c, BabyCSG* csg) {
    // This guard keeps the divisions by k away from zero.
    if (k < 1) return;
    // Example: k = 3, s = 1, c = 2 gives t from 1/3 to 2/3 and w from 2/3 to 1.
    const double t0 = double(s) / double(k), t1 = double(s + 1) / double(k);
    const double w0 = double(c) / double(k), w1 = double(c + 1) / double(k);
    dumpVertsFormingQuadFaceIntoBabyCSG(Tbilerp(t0, w0, q0, q1, q2, q3), Tbilerp(t1, w0, q0, q1, q2, q3),
                                        Tbilerp(t1, w1, q0, q1, q2, q3), Tbilerp(t0, w1, q0, q1, q2, q3), csg);
}
