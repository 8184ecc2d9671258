#include "nets/net_links.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "polyhedra/face_link_walk.h"
#include "polyhedra/poly_storage.h"

void Build2DConnectivity_core_new(polyhedron* poly, int64_t first, int64_t count, EdgeTable* table) {
    if (!poly || !table || count <= 0) return;
    int64_t start = int32_t(first), end = start + count;
    if (start < 0) start = 0;
    if (end > kMaxNetFaces) end = kMaxNetFaces;
    LinkFacesThroughEdgeTable(poly->netFace, start, end, poly->netVertexUses, kMax2DVertices, table);
}

void Build2DConnectivityIncrementally(polyhedron* poly, int64_t face, EdgeTable* table) {
    Build2DConnectivity_core_new(poly, face, 1, table);
}

int64_t find_matching_edge_element(const polyhedron* poly, const EdgeTable* table, int64_t low, int64_t high) {
    if (!poly || !table || !table->slot || table->slots == 0) return -1;
    if (low > high) std::swap(low, high);
    const size_t i = EdgeSlot(poly->netFace, table, low, high);
    return table->slot[i].face >= 0 ? int64_t(i) : -1;
}

void show_connection_diagnostic(const polyhedron* poly, const EdgeTable* table) {
    if (!poly) return;
    std::printf("------ faces ------\n");
    for (int64_t f = 0; f < poly->faceCount3D && f < kMax3DFaces; ++f) {
        std::printf("   face %d\n", int(f));
        for (int64_t k = 0; k < poly->face3D[f].count; ++k)
            std::printf(k ? ", %lld" : "%lld", (long long)poly->face3D[f].vertex[k]);
        std::printf("\n");
    }
    std::printf("------ edges ------\n");
    if (table && table->slot)
        for (size_t i = 0; i < table->slots; ++i) {
            const LinkedEdge& e = table->slot[i];
            if (e.face < 0 || e.face >= kMaxNetFaces) continue;
            const PolyNetFace& F = poly->netFace[e.face];
            if (F.count <= 0) continue;
            const int64_t a = F.vertex[e.edge], b = F.vertex[(e.edge + 1) % F.count];
            std::printf("(%f, %d) face %d edge %d\n", double(std::min(a, b)), int(std::max(a, b)), int(e.face),
                        int(e.edge));
        }
    std::printf("-------------------\n");
}

void Build2DConnectivityCompletelyFromScratch(polyhedron* poly, int64_t count) {
    if (!poly) return;
    Kill2DConnectivity(poly, count);
    if (!LinkFacesAfresh(poly->netFace, 0, std::clamp<int64_t>(count, 0, kMaxNetFaces), poly->netVertexUses,
                         kMax2DVertices))
        poly->status = kPolyStatusOutOfMemory;
}

namespace {

// The line of segment p0 p1: its length and unit direction.
struct EdgeLine {
    double length, ux, uy;
};

EdgeLine LineOf(const double* p0, const double* p1) {
    const double dx = p1[0] - p0[0], dy = p1[1] - p0[1], L = std::hypot(dx, dy);
    return {L, dx / L, dy / L};
}

// The length along which segment q0 q1 lies on segment p0 p1 (whose line is
// given), both within eps of one line; 0 when they are not collinear.
double CollinearOverlap(const double* p0, const EdgeLine& p, const double* q0, const double* q1, double eps) {
    const double L = p.length;
    if (!(L > eps)) return 0.0;
    const double ux = p.ux, uy = p.uy;
    auto off = [&](const double* q) { return std::fabs((q[0] - p0[0]) * uy - (q[1] - p0[1]) * ux); };
    if (off(q0) > eps || off(q1) > eps) return 0.0;
    const double t0 = (q0[0] - p0[0]) * ux + (q0[1] - p0[1]) * uy, t1 = (q1[0] - p0[0]) * ux + (q1[1] - p0[1]) * uy;
    return std::min(L, std::max(t0, t1)) - std::max(0.0, std::min(t0, t1));
}

}  // namespace

void MarkCutsAlongOtherFaces(polyhedron* poly) {
    if (!poly || !poly->coords2D) return;
    const int64_t n = std::min<int64_t>(poly->netFaceCount, kMaxNetFaces);
    auto corner = [&](const PolyNetFace& nf, int64_t k) { return poly->coords2D[nf.vertex[k % nf.count]]; };
    struct Box {
        double minX, maxX, minY, maxY;
    };
    std::vector<Box> box(size_t(std::max<int64_t>(n, 0)), Box{1e300, -1e300, 1e300, -1e300});
    double low = 1e300, high = -1e300;
    for (int64_t f = 0; f < n; ++f) {
        PolyNetFace& nf = poly->netFace[f];
        for (int16_t& g : nf.cutAgainst) g = -1;
        Box& b = box[size_t(f)];
        for (int64_t k = 0; k < nf.count; ++k) {
            const double* q = corner(nf, k);
            b = {std::min(b.minX, q[0]), std::max(b.maxX, q[0]), std::min(b.minY, q[1]), std::max(b.maxY, q[1])};
        }
        if (nf.count > 0) low = std::min({low, b.minX, b.minY}), high = std::max({high, b.maxX, b.maxY});
    }
    if (n < 2 || !(high > low)) return;
    const double eps = 1e-6 * (high - low);
    // The faces ranked by their left side. Two faces meet when the later
    // one's left side lies within eps of the earlier one's right side and
    // their heights overlap within eps; an edge's cut is marked against the
    // earliest-ranked face it lies along.
    std::vector<int32_t> order(static_cast<size_t>(n));
    for (int64_t f = 0; f < n; ++f) order[size_t(f)] = int32_t(f);
    std::sort(order.begin(), order.end(), [&](int64_t a, int64_t b) { return box[size_t(a)].minX < box[size_t(b)].minX; });
    std::vector<int32_t> rank(static_cast<size_t>(n));
    for (size_t i = 0; i < order.size(); ++i) rank[size_t(order[i])] = int32_t(i);

    // A grid of cells over the faces' boxes finds the faces that can meet
    // a face without trying all of them: a face is listed in every cell its
    // box covers, and looked for in the cells its box widened by 2 eps covers.
    double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300, size = 0;
    int64_t faces = 0;
    for (int64_t f = 0; f < n; ++f) {
        if (poly->netFace[f].count <= 0) continue;
        const Box& b = box[size_t(f)];
        x0 = std::min(x0, b.minX), x1 = std::max(x1, b.maxX), y0 = std::min(y0, b.minY), y1 = std::max(y1, b.maxY);
        size += std::max(b.maxX - b.minX, b.maxY - b.minY);
        ++faces;
    }
    if (faces < 2) return;
    // Cells about the size of a face, and no more than four a face.
    const double side = std::max({size / double(faces), std::sqrt((x1 - x0) * (y1 - y0) / double(4 * faces)),
                                  (x1 - x0) / 1024, (y1 - y0) / 1024, eps});
    const int64_t columns = int64_t(std::clamp(std::floor((x1 - x0) / side), 0.0, 1023.0)) + 1;
    const int64_t rows = int64_t(std::clamp(std::floor((y1 - y0) / side), 0.0, 1023.0)) + 1;
    auto cellOf = [side](double at, double origin, int64_t count) {
        return int64_t(std::clamp(std::floor((at - origin) / side), 0.0, double(count - 1)));
    };
    auto column = [&](double x) { return cellOf(x, x0, columns); };
    auto row = [&](double y) { return cellOf(y, y0, rows); };
    // Cell lists packed by counting: cellStart[c] .. cellStart[c + 1] in cellFaces.
    std::vector<int32_t> cellStart(size_t(columns * rows + 1), 0), cellFaces;
    for (int pass = 0; pass < 2; ++pass) {
        for (int64_t f = 0; f < n; ++f) {
            if (poly->netFace[f].count <= 0) continue;
            const Box& b = box[size_t(f)];
            for (int64_t r = row(b.minY); r <= row(b.maxY); ++r)
                for (int64_t c = column(b.minX); c <= column(b.maxX); ++c) {
                    const size_t cell = size_t(r * columns + c);
                    if (pass == 0) ++cellStart[cell + 1];
                    else cellFaces[size_t(cellStart[cell]++)] = int32_t(f);
                }
        }
        if (pass == 0) {
            for (size_t c = 1; c < cellStart.size(); ++c) cellStart[c] += cellStart[c - 1];
            cellFaces.resize(size_t(cellStart.back()));
        } else {  // each start moved to the next cell's: shift back
            for (size_t c = cellStart.size() - 1; c > 0; --c) cellStart[c] = cellStart[c - 1];
            cellStart[0] = 0;
        }
    }

    // Until the end, an edge's mark holds the rank of the face it is cut
    // against (a net face's number fits, so does its rank).
    auto markRank = [](int16_t& mark, int32_t r) {
        if (mark < 0 || r < mark) mark = int16_t(r);
    };
    std::vector<int32_t> seen(size_t(n), -1);
    for (int64_t f = 0; f < n; ++f) {
        PolyNetFace& A = poly->netFace[f];
        if (A.count <= 0) continue;
        const Box& a = box[size_t(f)];
        // Each face's corners in order with the first again at the end, and
        // the lines of its edges.
        const double* cornerA[kMaxFaceVertices + 1];
        EdgeLine line[kMaxFaceVertices];
        const int64_t countA = std::min<int64_t>(A.count, kMaxFaceVertices);
        for (int64_t k = 0; k <= countA; ++k) cornerA[k] = corner(A, k);
        for (int64_t k = 0; k < countA; ++k) line[k] = LineOf(cornerA[k], cornerA[k + 1]);
        const int64_t r0 = row(a.minY - 2 * eps), r1 = row(a.maxY + 2 * eps);
        const int64_t c0 = column(a.minX - 2 * eps), c1 = column(a.maxX + 2 * eps);
        for (int64_t r = r0; r <= r1; ++r)
            for (int64_t c = c0; c <= c1; ++c) {
                const size_t cell = size_t(r * columns + c);
                for (int32_t at = cellStart[cell]; at < cellStart[cell + 1]; ++at) {
                    const int32_t g = cellFaces[size_t(at)];
                    if (rank[size_t(g)] <= rank[size_t(f)] || seen[size_t(g)] == f) continue;
                    seen[size_t(g)] = int32_t(f);
                    PolyNetFace& B = poly->netFace[g];
                    const Box& b = box[size_t(g)];
                    if (b.minX > a.maxX + eps) continue;
                    if (b.minY > a.maxY + eps || a.minY > b.maxY + eps) continue;
                    const double* cornerB[kMaxFaceVertices + 1];
                    const int64_t countB = std::min<int64_t>(B.count, kMaxFaceVertices);
                    for (int64_t e = 0; e <= countB; ++e) cornerB[e] = corner(B, e);
                    for (int64_t k = 0; k < countA; ++k) {
                        if (A.neighbour[k] == g) continue;  // folded there
                        for (int64_t e = 0; e < countB; ++e) {
                            if (B.neighbour[e] == f) continue;
                            if (CollinearOverlap(cornerA[k], line[k], cornerB[e], cornerB[e + 1], eps) <= 10 * eps)
                                continue;
                            markRank(A.cutAgainst[k], rank[size_t(g)]);
                            markRank(B.cutAgainst[e], rank[size_t(f)]);
                        }
                    }
                }
            }
    }
    for (int64_t f = 0; f < n; ++f)
        for (int16_t& mark : poly->netFace[f].cutAgainst)
            if (mark >= 0) mark = int16_t(order[size_t(mark)]);
}

bool NetFacesCutApart(const polyhedron* poly, int64_t f, int64_t g) {
    if (!poly || f == g || f < 0 || g < 0 || f >= poly->netFaceCount || g >= poly->netFaceCount) return false;
    const PolyNetFace& nf = poly->netFace[f];
    for (int64_t k = 0; k < nf.count; ++k)
        if (nf.cutAgainst[k] == g) return true;
    return false;
}
