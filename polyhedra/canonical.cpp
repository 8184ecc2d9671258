#include "polyhedra/canonical.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <vector>

#include "common/matrices.h"
#include "polyhedra/duals.h"
#include "polyhedra/face_links.h"
#include "polyhedra/poly_storage.h"
#include "polyhedra/shape_codes.h"

namespace {

constexpr double kDivergedMovement = 50.0;
constexpr double kScratchRefused = 99999.0;

bool Finite(triplex p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

bool AllFinite(const triplex* p, int64_t n) {
    for (int64_t i = 0; i < n; ++i)
        if (!Finite(p[i])) return false;
    return true;
}

// Two lanes of doubles: the per-edge and per-corner work of a symmetric step
// runs on two at once, each lane doing the very operations, in the same
// order, that one alone gets (the build targets no fused multiply-add), so
// the positions come out bit for bit as one at a time gives them. What the
// terms add to a vertex or a face is then summed in the order the edges and
// corners come, as one at a time sums it.
using Lanes = double __attribute__((vector_size(16)));
using LaneBits = int64_t __attribute__((vector_size(16)));

inline double WhereNonZero(double d, double a, double b) { return d != 0 ? a : b; }
inline Lanes WhereNonZero(Lanes d, Lanes a, Lanes b) {
    const LaneBits keep = (LaneBits)(d != Lanes{0.0, 0.0});
    return (Lanes)((keep & (LaneBits)a) | (~keep & (LaneBits)b));
}

inline double Sqrt(double a) { return std::sqrt(a); }
inline Lanes Sqrt(Lanes a) {
#if defined(__SSE2__)
    return (Lanes)_mm_sqrt_pd((__m128d)a);
#else
    return Lanes{std::sqrt(a[0]), std::sqrt(a[1])};
#endif
}

// A point of each lane.
template <class T>
struct Point {
    T x, y, z;
};

inline Point<double> PointAt(const triplex& p) { return {p.x, p.y, p.z}; }
inline Point<Lanes> PointAt(const triplex& p, const triplex& q) {
    return {Lanes{p.x, q.x}, Lanes{p.y, q.y}, Lanes{p.z, q.z}};
}

// Positions as the plain forms read them.
struct PlainReader {
    const triplex* p;
    const triplex& operator()(int64_t v) const { return p[v]; }
};

// Faces a pass works on, their corners gathered once: a face record is
// large, and most of a symmetric solid's faces lie outside its domain.
struct FaceCorners {
    std::vector<int64_t> face;
    std::vector<size_t> start{0};  // face k's corners: corner[start[k]] up to corner[start[k + 1]]
    std::vector<int64_t> corner;
    void Add(const polyhedron* poly, int64_t f) {
        const PolyFace3D& pf = poly->face3D[f];
        face.push_back(f);
        corner.insert(corner.end(), pf.vertex, pf.vertex + pf.count);
        start.push_back(corner.size());
    }
    const int64_t* Corners(size_t k) const { return corner.data() + start[k]; }
    int64_t Count(size_t k) const { return int64_t(start[k + 1] - start[k]); }
};

// The positions a symmetric pass reads: a vertex of the domain at its own
// position, any other its representative's carried by its transform, once
// per pass instead of at every face and edge that reads it.
class SymmetricReads {
public:
    SymmetricReads(const SymmetryThing* sym, int64_t vertexCount)
        : sym_(sym), at_(size_t(vertexCount)), listed_(size_t(vertexCount), 0) {}
    void Add(int64_t v) {
        if (listed_[size_t(v)]) return;
        listed_[size_t(v)] = 1;
        if (sym_->status[size_t(v)] != kSymFollows) {
            sources_.push_back({v, v, nullptr});
            return;
        }
        const SymmetryCopy& c = sym_->E[size_t(sym_->node[size_t(v)])];
        sources_.push_back({v, c.representative, c.transform});
    }
    void Add(const FaceCorners& faces) {
        for (int64_t v : faces.corner) Add(v);
    }
    // Every listed vertex read from positions p: those carried by a
    // transform two at a time (Multiply4x4byTriplex in each lane).
    void Read(const triplex* p) {
        if (paired_ != sources_.size()) Pair();
        for (const Source& s : kept_) at_[size_t(s.vertex)] = p[s.from];
        for (const CarriedPair& c : carried_) {
            const Point<Lanes> q = PointAt(p[c.from[0]], p[c.from[1]]);
            const Lanes* M = c.transform;
            const Lanes x = M[0] * q.x + M[1] * q.y + M[2] * q.z + M[3];
            const Lanes y = M[4] * q.x + M[5] * q.y + M[6] * q.z + M[7];
            const Lanes z = M[8] * q.x + M[9] * q.y + M[10] * q.z + M[11];
            for (int i = 0; i < 2; ++i) at_[size_t(c.vertex[i])] = triplex{x[i], y[i], z[i]};
        }
    }
    const triplex& operator()(int64_t v) const { return at_[size_t(v)]; }
    // Each listed vertex's entry of `to` set from `from`.
    void CopyListed(const triplex* from, triplex* to) const {
        for (const Source& s : sources_) to[s.vertex] = from[s.vertex];
    }

private:
    struct Source {
        int64_t vertex;
        int64_t from;             // the vertex itself, or its representative
        const double* transform;  // null: read as it is
    };
    // Two carried vertices (the second again when they are odd), their
    // transforms' entries side by side.
    struct CarriedPair {
        int64_t vertex[2], from[2];
        Lanes transform[12];
    };
    // The sources split into those read as they are and carried pairs, once
    // after the listing.
    void Pair() {
        kept_.clear(), carried_.clear();
        std::vector<const Source*> carried;
        for (const Source& s : sources_) {
            if (s.transform)
                carried.push_back(&s);
            else
                kept_.push_back(s);
        }
        for (size_t i = 0; i < carried.size(); i += 2) {
            const Source& a = *carried[i];
            const Source& b = *carried[i + 1 < carried.size() ? i + 1 : i];
            CarriedPair c{{a.vertex, b.vertex}, {a.from, b.from}, {}};
            for (int k = 0; k < 12; ++k) c.transform[k] = Lanes{a.transform[k], b.transform[k]};
            carried_.push_back(c);
        }
        paired_ = sources_.size();
    }
    const SymmetryThing* sym_;
    std::vector<Source> sources_;
    std::vector<Source> kept_;
    std::vector<CarriedPair> carried_;
    size_t paired_ = 0;
    std::vector<triplex> at_;  // by vertex; the listed ones only
    std::vector<uint8_t> listed_;
};

// The relaxation's push of one edge a-b towards tangency: its tangent point
// (EdgeTangentPoint) times c, twice the step factor times the tangent
// point's distance short of 1.
template <class T>
struct Push {
    T x, y, z, c;
};

template <class T>
inline Push<T> PushOfEdge(Point<T> a, Point<T> b, double twiceFactor) {
    const T dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    const T dd = dx * dx + dy * dy + dz * dz;
    const T s = -(a.x * dx + a.y * dy + a.z * dz) / dd;
    const T qx = WhereNonZero(dd, a.x + dx * s, a.x), qy = WhereNonZero(dd, a.y + dy * s, a.y),
            qz = WhereNonZero(dd, a.z + dz * s, a.z);
    const T c = twiceFactor * (1 - Sqrt(qx * qx + qy * qy + qz * qz));
    return {qx * c, qy * c, qz * c, c};
}

inline void AddPush(triplex* to, double x, double y, double z) {
    to->x = to->x + x;
    to->y = to->y + y;
    to->z = to->z + z;
}

template <class Reader>
double Tangentify(const Reader& P, triplex* N, const CanonEdgeList& edges, double s) {
    double size = 0;
    for (const auto& [a, b] : edges) {
        const Push<double> q = PushOfEdge(PointAt(P(a)), PointAt(P(b)), 2 * s);
        AddPush(&N[a], q.x, q.y, q.z);
        AddPush(&N[b], q.x, q.y, q.z);
        // The largest push either way: on a solid whose edges all lie
        // outside the sphere every c is negative.
        size = std::max(size, std::fabs(q.c));
    }
    return size;
}

// The unit normal of a face's corner at `at` (Tnormalize of the cross
// product of its two edges); zero where they are parallel.
template <class T>
inline Point<T> CornerNormal(Point<T> prev, Point<T> at, Point<T> next) {
    const T ux = at.x - prev.x, uy = at.y - prev.y, uz = at.z - prev.z;
    const T wx = next.x - at.x, wy = next.y - at.y, wz = next.z - at.z;
    const T cx = uy * wz - wy * uz, cy = uz * wx - wz * ux, cz = ux * wy - wx * uy;
    const T length = Sqrt(cx * cx + cy * cy + cz * cz);
    const T inverse = 1.0 / length;
    return {WhereNonZero(length, cx * inverse, T{}), WhereNonZero(length, cy * inverse, T{}),
            WhereNonZero(length, cz * inverse, T{})};
}

inline void AddTo(Point<double>* sum, Point<double> v) { sum->x += v.x, sum->y += v.y, sum->z += v.z; }

// Pushes a face's corners onto its mean plane, given the sums of its corner
// normals (m) and of its corners (g); the largest squared push.
template <class Reader>
double PushOntoMeanPlane(const int64_t* vertex, int64_t n, const Reader& P, triplex* N, double p, Point<double> m,
                         Point<double> g) {
    const double share = 1.0 / double(n);
    g.x *= share, g.y *= share, g.z *= share;
    const double mm = m.x * m.x + m.y * m.y + m.z * m.z;
    if (mm == 0) return 0;
    double largest = 0;
    for (int64_t k = 0; k < n; ++k) {
        const int64_t v = vertex[k];
        const triplex& c = P(v);
        const double f = p * ((g.x - c.x) * m.x + (g.y - c.y) * m.y + (g.z - c.z) * m.z) / mm;
        const double x = m.x * f, y = m.y * f, z = m.z * f;
        AddPush(&N[v], x, y, z);
        largest = std::max(largest, x * x + y * y + z * z);
    }
    return largest;
}

template <class Reader>
double PlanarizeCorners(const int64_t* vertex, int64_t n, const Reader& P, triplex* N, double p) {
    Point<double> m{0, 0, 0}, g{0, 0, 0};
    for (int64_t k = 0; k < n; ++k) {
        AddTo(&m, CornerNormal(PointAt(P(vertex[k > 0 ? k - 1 : n - 1])), PointAt(P(vertex[k])),
                               PointAt(P(vertex[k + 1 < n ? k + 1 : 0]))));
        AddTo(&g, PointAt(P(vertex[k])));
    }
    return PushOntoMeanPlane(vertex, n, P, N, p, m, g);
}

template <class Reader>
double PlanarizeFace(const polyhedron* poly, int64_t f, const Reader& P, triplex* N, double p) {
    return PlanarizeCorners(poly->face3D[f].vertex, poly->face3D[f].count, P, N, p);
}

// What one edge a-b of a face adds to the face's polar vertex: its share of
// the Newell normal and the squared distance of its tangent point
// (EdgeTangentPoint) from the origin.
template <class T>
struct EdgeTerms {
    T nx, ny, nz, qq;
};

template <class T>
inline EdgeTerms<T> TermsOfEdge(T ax, T ay, T az, T bx, T by, T bz) {
    EdgeTerms<T> t;
    t.nx = (ay - by) * (az + bz);
    t.ny = (az - bz) * (ax + bx);
    t.nz = (ax - bx) * (ay + by);
    const T dx = bx - ax, dy = by - ay, dz = bz - az;
    const T dd = dx * dx + dy * dy + dz * dz;
    const T s = -(ax * dx + ay * dy + az * dz) / dd;
    const T qx = WhereNonZero(dd, ax + dx * s, ax), qy = WhereNonZero(dd, ay + dy * s, ay),
            qz = WhereNonZero(dd, az + dz * s, az);
    t.qq = qx * qx + qy * qy + qz * qz;
    return t;
}

// A face's sums over its corners: the Newell normal, the corners, and the
// squared distances of its edges' tangent points.
template <class T>
struct FaceSums {
    T nx = T{}, ny = T{}, nz = T{}, gx = T{}, gy = T{}, gz = T{}, r2 = T{};
};

// The polar vertex of a face of n corners from its sums: the foot of its
// plane pushed to the radius the face's edge tangent points average. The
// face has none (its plane through the origin, or no area) when tt is not
// above 0 or tt or r is not finite: a zero normal gives no number here,
// where a normalized zero stays zero, and fails the face alike.
template <class T>
struct Polar {
    T x, y, z, tt, r;
};

template <class T>
inline Polar<T> PolarOfSums(const FaceSums<T>& s, T n) {
    const T share = 1.0 / n;
    const T gx = s.gx * share, gy = s.gy * share, gz = s.gz * share;
    const T inverse = 1.0 / Sqrt(s.nx * s.nx + s.ny * s.ny + s.nz * s.nz);
    const T ux = s.nx * inverse, uy = s.ny * inverse, uz = s.nz * inverse;
    const T d = gx * ux + gy * uy + gz * uz;
    const T tx = ux * d, ty = uy * d, tz = uz * d;
    Polar<T> p;
    p.tt = tx * tx + ty * ty + tz * tz;
    p.r = Sqrt(s.r2 / n);
    const T k = ((1 + p.r) / 2) / p.tt;
    p.x = tx * k, p.y = ty * k, p.z = tz * k;
    return p;
}

bool PolarVertex(const FaceSums<double>& s, int64_t n, triplex* out) {
    const Polar<double> p = PolarOfSums(s, double(n));
    if (!(p.tt > 0) || !std::isfinite(p.tt) || !std::isfinite(p.r)) return false;
    *out = triplex{p.x, p.y, p.z};
    return true;
}

// Two faces' polar vertices at once; false when either has none.
bool PolarVertices(const FaceSums<double>& a, int64_t na, const FaceSums<double>& b, int64_t nb, triplex* outA,
                   triplex* outB) {
    FaceSums<Lanes> s;
    s.nx = Lanes{a.nx, b.nx}, s.ny = Lanes{a.ny, b.ny}, s.nz = Lanes{a.nz, b.nz};
    s.gx = Lanes{a.gx, b.gx}, s.gy = Lanes{a.gy, b.gy}, s.gz = Lanes{a.gz, b.gz};
    s.r2 = Lanes{a.r2, b.r2};
    const Polar<Lanes> p = PolarOfSums(s, Lanes{double(na), double(nb)});
    // Finite: less than no number.
    const LaneBits ok = (LaneBits)(p.tt > 0) & (LaneBits)(p.tt - p.tt == 0) & (LaneBits)(p.r - p.r == 0);
    if (!(ok[0] & ok[1])) return false;
    *outA = triplex{p.x[0], p.y[0], p.z[0]};
    *outB = triplex{p.x[1], p.y[1], p.z[1]};
    return true;
}

// The polar vertex of one face, its corners summed in their order.
template <class Reader>
bool ReciprocalOfCorners(const int64_t* vertex, int64_t n, const Reader& P, triplex* out) {
    FaceSums<double> s;
    for (int64_t k = 0; k < n; ++k) {
        const triplex& a = P(vertex[k]);
        const triplex& b = P(vertex[k + 1 < n ? k + 1 : 0]);
        const EdgeTerms<double> t = TermsOfEdge(a.x, a.y, a.z, b.x, b.y, b.z);
        s.nx += t.nx, s.ny += t.ny, s.nz += t.nz;
        s.gx += a.x, s.gy += a.y, s.gz += a.z;
        s.r2 += t.qq;
    }
    return PolarVertex(s, n, out);
}

bool reciprocalN(const polyhedron* from, const triplex* fromPos, triplex* toPos) {
    const PlainReader P{fromPos};
    for (int64_t f = 0; f < from->faceCount3D; ++f)
        if (!ReciprocalOfCorners(from->face3D[f].vertex, from->face3D[f].count, P, &toPos[f])) return false;
    return true;
}

// One symmetric reciprocation, from the solid whose faces (with corners)
// and reads are given to the positions of its dual's vertices. A step works
// out every corner's edge terms first, two corners at a time (they do not
// depend on one another), then sums each face's terms in its corners' order.
struct SymmetricReciprocation {
    FaceCorners faces;
    SymmetricReads reads;
    std::vector<int64_t> next;  // by corner: the vertex of the face's next corner
    std::vector<double> nx, ny, nz, qq;  // by corner: its edge's terms
    // Every face whose polar vertex lies in the other solid's domain: under
    // rotations only, such a face need not have a corner in this domain.
    SymmetricReciprocation(const polyhedron* from, const SymmetryThing* fromSym, const SymmetryThing* toSym)
        : reads(fromSym, from->vertexCount3D) {
        for (int64_t f = 0; f < from->faceCount3D; ++f)
            if (toSym->status[size_t(f)] == kSymInDomain) faces.Add(from, f);
        reads.Add(faces);
        for (size_t k = 0; k < faces.face.size(); ++k) {
            const int64_t* c = faces.Corners(k);
            const int64_t n = faces.Count(k);
            for (int64_t i = 0; i < n; ++i) next.push_back(c[i + 1 < n ? i + 1 : 0]);
        }
        const size_t corners = faces.corner.size();
        nx.resize(corners), ny.resize(corners), nz.resize(corners), qq.resize(corners);
    }
    void StoreTerms(size_t i, const EdgeTerms<double>& t) {
        nx[i] = t.nx, ny[i] = t.ny, nz[i] = t.nz, qq[i] = t.qq;
    }
    bool Run(const triplex* fromPos, triplex* toPos) {
        reads.Read(fromPos);
        const size_t corners = faces.corner.size();
        const int64_t* corner = faces.corner.data();
        size_t i = 0;
        for (; i + 1 < corners; i += 2) {
            const triplex &a0 = reads(corner[i]), &a1 = reads(corner[i + 1]);
            const triplex &b0 = reads(next[i]), &b1 = reads(next[i + 1]);
            const EdgeTerms<Lanes> t = TermsOfEdge(Lanes{a0.x, a1.x}, Lanes{a0.y, a1.y}, Lanes{a0.z, a1.z},
                                                   Lanes{b0.x, b1.x}, Lanes{b0.y, b1.y}, Lanes{b0.z, b1.z});
            StoreTerms(i, {t.nx[0], t.ny[0], t.nz[0], t.qq[0]});
            StoreTerms(i + 1, {t.nx[1], t.ny[1], t.nz[1], t.qq[1]});
        }
        for (; i < corners; ++i) {
            const triplex &a = reads(corner[i]), &b = reads(next[i]);
            StoreTerms(i, TermsOfEdge(a.x, a.y, a.z, b.x, b.y, b.z));
        }
        // Then the faces' polar vertices, two faces at once.
        const size_t count = faces.face.size();
        size_t k = 0;
        for (; k + 1 < count; k += 2)
            if (!PolarVertices(Sums(k), faces.Count(k), Sums(k + 1), faces.Count(k + 1), &toPos[faces.face[k]],
                               &toPos[faces.face[k + 1]]))
                return false;
        return k == count || PolarVertex(Sums(k), faces.Count(k), &toPos[faces.face[k]]);
    }
    // Face k's terms summed in its corners' order.
    FaceSums<double> Sums(size_t k) const {
        FaceSums<double> s;
        for (size_t j = faces.start[k]; j < faces.start[k + 1]; ++j) {
            const triplex& a = reads(faces.corner[j]);
            s.nx += nx[j], s.ny += ny[j], s.nz += nz[j];
            s.gx += a.x, s.gy += a.y, s.gz += a.z;
            s.r2 += qq[j];
        }
        return s;
    }
};

// One step of the symmetric relaxation. It writes the vertices of the faces
// and edges touching the domain, and reads those and their representatives
// (in the domain, so among them); the others keep their start until the
// copy at the end. The edges' pushes and the corners' normals are worked out
// first, two at a time (they do not depend on one another), then added in
// the edges' and the faces' order.
struct SymmetricRelaxation {
    const CanonEdgeList& edges;
    FaceCorners faces;
    SymmetricReads read;
    std::vector<int64_t> before, after;        // by corner: the vertices of the corners beside it
    std::vector<Push<double>> push;            // by edge
    std::vector<Point<double>> normal;         // by corner
    SymmetricRelaxation(const polyhedron* poly, const SymmetryThing* sym)
        : edges(sym->G), read(sym, poly->vertexCount3D) {
        for (int64_t f : sym->F) faces.Add(poly, f);
        read.Add(faces);
        for (const auto& [a, b] : edges) read.Add(a), read.Add(b);
        for (size_t k = 0; k < faces.face.size(); ++k) {
            const int64_t* c = faces.Corners(k);
            const int64_t n = faces.Count(k);
            for (int64_t i = 0; i < n; ++i) {
                before.push_back(c[i > 0 ? i - 1 : n - 1]);
                after.push_back(c[i + 1 < n ? i + 1 : 0]);
            }
        }
        push.resize(edges.size());
        normal.resize(faces.corner.size());
    }
    // The new positions N from P; the step's size.
    double Step(const triplex* P, triplex* N, double twiceTangentFactor, double planarFactor) {
        read.CopyListed(P, N);
        read.Read(P);
        const size_t E = edges.size();
        size_t i = 0;
        for (; i + 1 < E; i += 2) {
            const auto& [a0, b0] = edges[i];
            const auto& [a1, b1] = edges[i + 1];
            const Push<Lanes> q = PushOfEdge(PointAt(read(a0), read(a1)), PointAt(read(b0), read(b1)), twiceTangentFactor);
            push[i] = {q.x[0], q.y[0], q.z[0], q.c[0]};
            push[i + 1] = {q.x[1], q.y[1], q.z[1], q.c[1]};
        }
        for (; i < E; ++i) push[i] = PushOfEdge(PointAt(read(edges[i].first)), PointAt(read(edges[i].second)), twiceTangentFactor);
        double tangent = 0;
        for (i = 0; i < E; ++i) {
            const Push<double>& q = push[i];
            AddPush(&N[edges[i].first], q.x, q.y, q.z);
            AddPush(&N[edges[i].second], q.x, q.y, q.z);
            // The largest push either way: on a solid whose edges all lie
            // outside the sphere every c is negative.
            tangent = std::max(tangent, std::fabs(q.c));
        }
        const size_t C = faces.corner.size();
        const int64_t* corner = faces.corner.data();
        for (i = 0; i + 1 < C; i += 2) {
            const Point<Lanes> m = CornerNormal(PointAt(read(before[i]), read(before[i + 1])),
                                                PointAt(read(corner[i]), read(corner[i + 1])),
                                                PointAt(read(after[i]), read(after[i + 1])));
            normal[i] = {m.x[0], m.y[0], m.z[0]};
            normal[i + 1] = {m.x[1], m.y[1], m.z[1]};
        }
        for (; i < C; ++i)
            normal[i] = CornerNormal(PointAt(read(before[i])), PointAt(read(corner[i])), PointAt(read(after[i])));
        double planar = 0;
        for (size_t k = 0; k < faces.face.size(); ++k) {
            Point<double> m{0, 0, 0}, g{0, 0, 0};
            for (size_t j = faces.start[k]; j < faces.start[k + 1]; ++j) {
                AddTo(&m, normal[j]);
                AddTo(&g, PointAt(read(corner[j])));
            }
            planar = std::max(planar, PushOntoMeanPlane(faces.Corners(k), faces.Count(k), read, N, planarFactor, m, g));
        }
        return std::max(tangent, std::sqrt(planar));
    }
};

int64_t OwnsVertices(const polyhedron* poly) {
    if (!poly) return -2;
    if (!poly->storageFlag || !poly->coords3D) return -1;
    return 0;
}

// The dual the reciprocation alternates with, or null (logged, and the
// status set when the heap refused it).
polyhedron* PrimalDualScratch(polyhedron* poly) {
    polyhedron* dual = NewPolyhedron(poly->net.firstArgument, poly->net.secondArgument);
    if (!dual) {
        std::fprintf(stderr, "canonical form: no memory for the dual of solid %lld\n", (long long)poly->shapeCode);
        poly->status = kPolyStatusOutOfMemory;
        return nullptr;
    }
    if (!poly->linksBuilt) Build3DConnectivity(poly);
    PreparePolyForDualizing(poly);
    BuildDualForPrimalDual_core(dual, poly);
    if (dual->status != kPolyStatusGood) {
        std::fprintf(stderr, "canonical form: solid %lld has no dual (status %lld)\n", (long long)poly->shapeCode,
                     (long long)dual->status);
        if (dual->status == kPolyStatusOutOfMemory) poly->status = kPolyStatusOutOfMemory;
        FreePolyhedron(&dual);
    }
    return dual;
}

// Why a run put the start back.
enum class Restored { kNoPolarVertex, kDiverged, kNotFinite };

void LogRestored(const polyhedron* poly, const char* method, Restored why, double movement) {
    const long long code = poly->shapeCode;
    switch (why) {
        case Restored::kNoPolarVertex:
            std::fprintf(stderr,
                         "canonical form: the %s of solid %lld met a face with no polar vertex (its plane through "
                         "the centre, or no area); positions restored\n",
                         method, code);
            break;
        case Restored::kDiverged:
            std::fprintf(stderr,
                         "canonical form: the %s of solid %lld diverged from its start (a step moved the vertices "
                         "by %g, the limit is %g); positions restored\n",
                         method, code, movement, kDivergedMovement);
            break;
        case Restored::kNotFinite:
            std::fprintf(stderr,
                         "canonical form: the %s of solid %lld diverged (its positions became infinite or not a "
                         "number); positions restored\n",
                         method, code);
            break;
    }
}

// What a reciprocation that went wrong did: found no polar vertex, moved
// past the limit, or left positions that are not finite.
Restored WhyRestored(bool failed, double movement) {
    if (failed) return Restored::kNoPolarVertex;
    return std::isfinite(movement) ? Restored::kDiverged : Restored::kNotFinite;
}

// A symmetry that fits every vertex of the solid, or null (logged).
SymmetryThing* FittingSymmetry(int64_t kind, bool rotationsOnly, const VoronoiHandlingOptions& options,
                               const polyhedron* poly, const SymmetryThing* templ) {
    SymmetryThing* sym = createSymmetryThing(kind, rotationsOnly, options, poly, templ);
    if (sym && sym->unmatched > 0) {
        std::fprintf(stderr,
                     "canonical form: the symmetry of shape %lld leaves %lld vertices of solid %lld without a "
                     "representative; the plain method runs\n",
                     (long long)kind, (long long)sym->unmatched, (long long)poly->shapeCode);
        DisposeSymmetryThing(&sym);
    }
    return sym;
}

}  // namespace

bool reciprocalN_sym(const polyhedron* from, const triplex* fromPositions, const SymmetryThing* fromSym,
                     triplex* toPositions, const SymmetryThing* toSym) {
    SymmetricReciprocation step(from, fromSym, toSym);
    return step.Run(fromPositions, toPositions);
}

triplex EdgeTangentPoint(triplex a, triplex b) {
    const triplex d = Tsub(b, a);
    const double dd = Tdot_product(d, d);
    if (dd == 0) return a;
    return Tadd(a, Tscale(d, -Tdot_product(a, d) / dd));
}

CanonEdgeList createEdgeList(const polyhedron* poly) {
    CanonEdgeList edges;
    std::map<std::pair<int64_t, int64_t>, int64_t> owner;
    for (int64_t f = 0; f < poly->faceCount3D; ++f) {
        const int64_t n = poly->face3D[f].count;
        for (int64_t k = 0; k < n; ++k) owner.emplace(std::make_pair(poly->face3D[f].vertex[k], poly->face3D[f].vertex[(k + 1) % n]), f);
    }
    for (const auto& [e, f] : owner) {
        const auto across = owner.find({e.second, e.first});
        if (across == owner.end() || f <= across->second) edges.push_back(e);
    }
    return edges;
}

int canonicalization_technique_for_shapecode(int64_t s) {
    if (shapecode_is_unsuitable_for_primal_dual(s)) return 1;
    return s == kShapeGoldberg2OctOrder1 ? 2 : 3;
}

bool shapecode_is_unsuitable_for_primal_dual(int64_t s) {
    // The class III solid (3, 4) on the tetrahedron, of order 6: from the solid its
    // tangent planes cut, whose faces all touch the sphere and whose edges
    // all lie outside it, the reciprocation shrinks the twelve edges of one
    // orbit to nothing within five steps and turns them over. Its faces are
    // then no longer convex, and within some hundred steps face planes pass
    // behind the centre and it runs away. The relaxation's small steps keep
    // every edge.
    return s == kShapeGoldberg1TetOrder7 || s == kShapeGoldberg1TetOrder8 ||
           (s >= kShapeGoldberg2TetOrder4 && s <= kShapeGoldberg2TetOrder8) || s == kShapeGoldberg3TetOrder6 ||
           s == kShapeGoldberg3TetOrder9 || s == kShapeGoldberg3TetOrder10;
}

double CanonicalizeConvexPoly(polyhedron* poly, int64_t iterations, int64_t kind, bool rotationsOnly,
                              const VoronoiHandlingOptions& options, double tolerance, double tangentFactor,
                              double planarFactor) {
    if (!poly) return -2;
    switch (canonicalization_technique_for_shapecode(poly->shapeCode)) {
    case 1:
        return CanonicalizeConvexPoly_relaxation_sym(poly, tolerance, 3 * iterations, tangentFactor, planarFactor,
                                                     kind, rotationsOnly, options);
    case 2:
        return CanonicalizeConvexPoly_primal_dual(poly, tolerance, iterations);
    default:
        return CanonicalizeConvexPoly_primal_dual_sym(poly, tolerance, 3 * iterations, kind, rotationsOnly, options);
    }
}

double CanonicalizeConvexPoly_relaxation(polyhedron* poly, double tolerance, int64_t iterations, double tangentFactor,
                                         double planarFactor) {
    if (const int64_t bad = OwnsVertices(poly)) return double(bad);
    const int64_t V = poly->vertexCount3D;
    const CanonEdgeList edges = createEdgeList(poly);
    std::vector<triplex> P(poly->coords3D, poly->coords3D + V), N(static_cast<size_t>(V));
    double size = 0;
    for (int64_t step = 0; step < iterations; ++step) {
        std::copy(P.begin(), P.end(), N.begin());
        const PlainReader read{P.data()};
        const double tangent = Tangentify(read, N.data(), edges, tangentFactor);
        double planar = 0;
        for (int64_t f = 0; f < poly->faceCount3D; ++f)
            planar = std::max(planar, PlanarizeFace(poly, f, read, N.data(), planarFactor));
        size = std::max(tangent, std::sqrt(planar));
        P.swap(N);
        if (!(size > tolerance)) break;
    }
    if (!AllFinite(P.data(), V) || !std::isfinite(size)) {
        LogRestored(poly, "relaxation", Restored::kNotFinite, size);
        return -3;
    }
    std::copy(P.begin(), P.end(), poly->coords3D);
    return size;
}

double CanonicalizeConvexPoly_relaxation_sym(polyhedron* poly, double tolerance, int64_t iterations,
                                             double tangentFactor, double planarFactor, int64_t kind,
                                             bool rotationsOnly, const VoronoiHandlingOptions& options) {
    if (const int64_t bad = OwnsVertices(poly)) return double(bad);
    const int64_t V = poly->vertexCount3D;
    const std::vector<triplex> start(poly->coords3D, poly->coords3D + V);
    recenter_all_verts_in_poly(poly);
    SymmetryThing* sym = FittingSymmetry(kind, rotationsOnly, options, poly, nullptr);
    if (!sym) {
        std::copy(start.begin(), start.end(), poly->coords3D);
        return CanonicalizeConvexPoly_relaxation(poly, tolerance, iterations, tangentFactor, planarFactor);
    }
    SymmetricRelaxation relax(poly, sym);
    std::vector<triplex> P(poly->coords3D, poly->coords3D + V), N(P);
    double size = 0;
    for (int64_t step = 1;; ++step) {
        size = relax.Step(P.data(), N.data(), 2 * tangentFactor, planarFactor);
        P.swap(N);
        if (!(size > tolerance) || step >= iterations) break;
    }
    CopyFDToPointset(sym, P.data());
    DisposeSymmetryThing(&sym);
    if (!AllFinite(P.data(), V) || !std::isfinite(size)) {
        std::copy(start.begin(), start.end(), poly->coords3D);
        LogRestored(poly, "symmetric relaxation", Restored::kNotFinite, size);
        return -3;
    }
    std::copy(P.begin(), P.end(), poly->coords3D);
    return size;
}

double CanonicalizeConvexPoly_primal_dual(polyhedron* poly, double tolerance, int64_t iterations) {
    if (const int64_t bad = OwnsVertices(poly)) return double(bad);
    polyhedron* dual = PrimalDualScratch(poly);
    if (!dual) return -1;
    const int64_t V = poly->vertexCount3D;
    const CanonEdgeList edges = createEdgeList(poly);
    const std::vector<triplex> start(poly->coords3D, poly->coords3D + V);
    std::vector<triplex> saved(static_cast<size_t>(V));
    double movement = 0;
    bool failed = false;
    for (int64_t count = 0; count < iterations; ++count) {
        std::copy(poly->coords3D, poly->coords3D + V, saved.begin());
        if (!reciprocalN(poly, poly->coords3D, dual->coords3D) || !reciprocalN(dual, dual->coords3D, poly->coords3D)) {
            failed = true;
            break;
        }
        recenter_fancy(poly, edges);
        if ((count & 20) == 0) unitize_nearpoints_radius(poly, edges);
        movement = findPrimalDualError_all_verts(poly, saved.data());
        if (!(movement > tolerance && movement < kDivergedMovement)) break;
    }
    FreePolyhedron(&dual);
    if (!failed) unitize_nearpoints_radius(poly, edges);
    const bool finite = AllFinite(poly->coords3D, V);
    if (failed || !(movement < kDivergedMovement) || !finite) {
        std::copy(start.begin(), start.end(), poly->coords3D);
        LogRestored(poly, "primal-dual reciprocation", WhyRestored(failed, finite ? movement : NAN), movement);
        if (failed || !std::isfinite(movement)) movement = kScratchRefused;
    }
    return movement;
}

double CanonicalizeConvexPoly_primal_dual_sym(polyhedron* poly, double tolerance, int64_t iterations, int64_t kind,
                                              bool rotationsOnly, const VoronoiHandlingOptions& options) {
    if (const int64_t bad = OwnsVertices(poly)) return double(bad);
    polyhedron* dual = PrimalDualScratch(poly);
    if (!dual) return kScratchRefused;
    SymmetryThing* sym = FittingSymmetry(kind, rotationsOnly, options, poly, nullptr);
    SymmetryThing* dualSym = sym ? FittingSymmetry(kind, rotationsOnly, options, dual, sym) : nullptr;
    if (!dualSym) {
        if (sym) DisposeSymmetryThing(&sym);
        FreePolyhedron(&dual);
        return CanonicalizeConvexPoly_primal_dual(poly, tolerance, iterations);
    }
    const int64_t V = poly->vertexCount3D;
    std::vector<triplex> P(poly->coords3D, poly->coords3D + V), saved(static_cast<size_t>(V));
    std::vector<triplex> Q(dual->coords3D, dual->coords3D + dual->vertexCount3D);
    SymmetricReciprocation toDual(poly, sym, dualSym), toPrimal(dual, dualSym, sym);
    double movement = 0;
    bool failed = false;
    for (int64_t count = 0; count < iterations; ++count) {
        const bool measure = (count & 63) == 0;
        if (measure) saved = P;
        if (!toDual.Run(P.data(), Q.data()) || !toPrimal.Run(Q.data(), P.data())) {
            failed = true;
            break;
        }
        if (measure) {
            movement = findPrimalDualError_setD(P.data(), saved.data(), sym);
            if (!(movement > tolerance && movement < kDivergedMovement)) break;
        }
    }
    CopyFDToPointset(sym, P.data());
    DisposeSymmetryThing(&sym);
    DisposeSymmetryThing(&dualSym);
    FreePolyhedron(&dual);
    if (failed || !(movement < kDivergedMovement) || !AllFinite(P.data(), V)) {
        LogRestored(poly, "symmetric primal-dual reciprocation",
                    WhyRestored(failed, AllFinite(P.data(), V) ? movement : NAN), movement);
        if (failed || !std::isfinite(movement)) movement = kScratchRefused;
        return movement;
    }
    std::copy(P.begin(), P.end(), poly->coords3D);
    return movement;
}

double CanonicalDeviation(const polyhedron* poly) {
    double worst = 0;
    for (int64_t f = 0; f < poly->faceCount3D; ++f) {
        const PolyFace3D& face = poly->face3D[f];
        const int64_t n = face.count;
        triplex newell{0, 0, 0}, g{0, 0, 0};
        for (int64_t k = 0; k < n; ++k) {
            const triplex a = poly->coords3D[face.vertex[k]], b = poly->coords3D[face.vertex[(k + 1) % n]];
            newell = Tadd(newell, triplex{(a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y)});
            g = Tadd(g, a);
            worst = std::max(worst, std::fabs(Tmagnitude(EdgeTangentPoint(a, b)) - 1));
        }
        g = Tscale(g, 1.0 / double(n));
        const triplex nrm = Tnormalize(newell);
        for (int64_t k = 0; k < n; ++k)
            worst = std::max(worst, std::fabs(Tdot_product(Tsub(poly->coords3D[face.vertex[k]], g), nrm)));
    }
    return std::isfinite(worst) ? worst : INFINITY;
}

double edge_nearpoints_radius(const polyhedron* poly, const CanonEdgeList& edges) {
    double sum = 0;
    for (const auto& [a, b] : edges) {
        const triplex q = EdgeTangentPoint(poly->coords3D[a], poly->coords3D[b]);
        sum += Tdot_product(q, q);
    }
    return edges.empty() ? NAN : std::sqrt(sum / double(edges.size()));
}

void unitize_nearpoints_radius(polyhedron* poly, const CanonEdgeList& edges) {
    const double r = edge_nearpoints_radius(poly, edges);
    if (r > 0 && std::isfinite(r)) ScaleVertsInPoly(poly, 1.0 / r);
}

void recenter(const polyhedron* poly, const CanonEdgeList& edges, triplex* positions) {
    if (edges.empty()) return;
    triplex mean{0, 0, 0};
    for (const auto& [a, b] : edges) mean = Tadd(mean, EdgeTangentPoint(positions[a], positions[b]));
    const triplex d = Tscale(mean, -1.0 / double(edges.size()));
    for (int64_t v = 0; v < poly->vertexCount3D; ++v) positions[v] = Tadd(positions[v], d);
}

void recenter_fancy(polyhedron* poly, const CanonEdgeList& edges) { recenter(poly, edges, poly->coords3D); }

void recenter_all_verts_in_poly(polyhedron* poly) {
    if (poly->vertexCount3D <= 0) return;
    triplex mean{0, 0, 0};
    for (int64_t v = 0; v < poly->vertexCount3D; ++v) mean = Tadd(mean, poly->coords3D[v]);
    DisplaceVertsInPoly(poly, Tscale(mean, -1.0 / double(poly->vertexCount3D)));
}

void addNoiseToVerts(polyhedron* poly, double amount) {
    for (int64_t v = 0; v < poly->vertexCount3D; ++v)
        poly->coords3D[v] = Tscale(poly->coords3D[v], 1 + amount * (double(std::rand() % 1000) / 1000 - 0.5));
}

void NormalizeVerts(polyhedron* poly) {
    for (int64_t v = 0; v < poly->vertexCount3D; ++v) poly->coords3D[v] = Tnormalize(poly->coords3D[v]);
}

void ScaleVertsInPoly(polyhedron* poly, double s) {
    for (int64_t v = 0; v < poly->vertexCount3D; ++v) poly->coords3D[v] = Tscale(poly->coords3D[v], s);
}

void DisplaceVertsInPoly(polyhedron* poly, triplex d) {
    for (int64_t v = 0; v < poly->vertexCount3D; ++v) poly->coords3D[v] = Tadd(poly->coords3D[v], d);
}

double maxChangeBetween(const polyhedron* poly, const triplex* a, const triplex* b) {
    double m = 0;
    for (int64_t v = 0; v < poly->vertexCount3D; ++v) m = std::max(m, Tdistance(a[v], b[v]));
    return m;
}

double findPrimalDualError_all_verts(const polyhedron* poly, const triplex* saved) {
    if (poly->vertexCount3D <= 0) return 0;
    double sum = 0;
    for (int64_t v = 0; v < poly->vertexCount3D; ++v) {
        const triplex d = Tsub(poly->coords3D[v], saved[v]);
        sum += Tdot_product(d, d);
    }
    return std::sqrt(sum) / double(poly->vertexCount3D);
}

double findPrimalDualError_setD(const triplex* positions, const triplex* saved, const SymmetryThing* sym) {
    if (sym->D.empty()) return 0;
    double sum = 0;
    for (const SymmetryDomainVertex& d : sym->D) {
        const triplex e = Tsub(positions[d.vertex], saved[d.vertex]);
        sum += Tdot_product(e, e);
    }
    return std::sqrt(sum) / double(sym->D.size());
}
