#include "nets/correspondence.h"

#include <cmath>
#include <vector>

#include "polyhedra/shape_codes.h"

namespace {

bool NetFaceOk(const polyhedron* poly, int64_t n) { return n >= 0 && n < poly->netFaceCount && n < kMaxNetFaces; }
bool Face3DOk(const polyhedron* poly, int64_t f) { return f >= 0 && f < poly->faceCount3D && f < kMax3DFaces; }

bool AnglesMatch(double a, double b) { return std::fabs(a - b) < kCorrespondenceAngleTolerance; }

int64_t Mod(int64_t a, int64_t n) { return n > 0 ? ((a % n) + n) % n : 0; }

// Net face n shows 3D face f with the given offset; the angles are checked
// going round from net corner k2 and 3D corner k3.
void Tie(polyhedron* poly, int64_t n, int64_t f, int64_t offset, int64_t k2, int64_t k3) {
    PolyNetFace& N = poly->netFace[n];
    if (!Face3DOk(poly, f)) {
        poly->correspondenceFailed = 1;
        return;
    }
    N.face3D = f;
    N.vertexOffset = Mod(offset, N.count);
    if (!faces_are_congruent(n, k2, f, k3, poly)) poly->correspondenceFailed = 1;
}

bool Tied(const polyhedron* poly, int64_t n) { return Face3DOk(poly, poly->netFace[n].face3D); }

// Some 3D face shown by two net faces: the spreading went round a wrong
// anchor.
bool ShownTwice(const polyhedron* poly, int64_t faces) {
    std::vector<uint8_t> shown(static_cast<size_t>(poly->faceCount3D), 0);
    for (int64_t n = 0; n < faces; ++n)
        if (Tied(poly, n) && shown[size_t(poly->netFace[n].face3D)]++) return true;
    return false;
}

}  // namespace

bool faces_are_congruent(int64_t n, int64_t k2, int64_t f, int64_t k3, const polyhedron* poly) {
    if (!poly || !NetFaceOk(poly, n) || !Face3DOk(poly, f)) return false;
    const PolyNetFace& N = poly->netFace[n];
    const PolyFace3D& F = poly->face3D[f];
    if (N.count != F.count || N.count <= 0) return false;
    for (int64_t i = 0; i < N.count; ++i)
        if (!AnglesMatch(N.angle[Mod(k2 + i, N.count)], F.angle[Mod(k3 + i, F.count)])) return false;
    return true;
}

void ProclaimCorrespondence(int64_t n, int64_t k2, int64_t f, int64_t k3, polyhedron* poly) {
    if (!poly || !NetFaceOk(poly, n)) return;
    Tie(poly, n, f, k3 - k2 + poly->netFace[n].count, k2, k3);
}

void Propagate(int64_t start, polyhedron* poly) {
    if (!poly || !NetFaceOk(poly, start) || !Tied(poly, start)) return;
    struct Step {
        int64_t face, edge;
    };
    std::vector<Step> stack{{start, 0}};
    while (!stack.empty()) {
        Step& top = stack.back();
        const PolyNetFace& N = poly->netFace[top.face];
        if (top.edge >= N.count || !Tied(poly, top.face)) {
            stack.pop_back();
            continue;
        }
        const int64_t k = top.edge++;
        const int64_t g = N.neighbour[k];
        if (!NetFaceOk(poly, g) || Tied(poly, g)) continue;
        const int64_t s = N.face3D;
        const PolyFace3D& S = poly->face3D[s];
        const int64_t e3 = Mod(k + N.vertexOffset, S.count);
        const int64_t t = S.neighbour[e3], p3 = S.neighbourEdge[e3], m = N.neighbourEdge[k];
        const int64_t gCount = poly->netFace[g].count;
        if (!Face3DOk(poly, t) || m < 0 || p3 < 0) {
            poly->correspondenceFailed = 1;
            continue;
        }
        Tie(poly, g, t, gCount - m + p3, m, p3);
        stack.push_back({g, 0});
    }
}

int64_t Find3DSimilarTof2DFace(int64_t n, const polyhedron* poly) {
    if (!poly || !NetFaceOk(poly, n)) return -1;
    for (int64_t f = 0; f < poly->faceCount3D && f < kMax3DFaces; ++f)
        if (poly->face3D[f].count == poly->netFace[n].count) return f;
    return -1;
}

int64_t FindSimilarAmong3DNeighbors(int64_t s, int64_t n, int64_t k, int64_t g, int64_t m, int64_t* edge3D,
                                    const polyhedron* poly, int strict) {
    if (!poly || !Face3DOk(poly, s) || !NetFaceOk(poly, n) || !NetFaceOk(poly, g)) return -1;
    const PolyNetFace& N = poly->netFace[n];
    const PolyFace3D& S = poly->face3D[s];
    const auto uses2D = [&](int64_t v) { return v >= 0 && v < kMax2DVertices ? int64_t(poly->netVertexUses[v]) : 0; };
    const auto uses3D = [&](int64_t v) { return v >= 0 && v < kMax3DVertices ? int64_t(poly->linkCount3D[v]) : 0; };
    const int64_t a = uses2D(N.vertex[Mod(k, N.count)]), b = uses2D(N.vertex[Mod(k + 1, N.count)]);
    for (int64_t j = 0; j < S.count; ++j) {
        const int64_t t = S.neighbour[j];
        if (!Face3DOk(poly, t) || poly->face3D[t].count != poly->netFace[g].count) continue;
        const int64_t c = uses3D(S.vertex[j]), d = uses3D(S.vertex[Mod(j + 1, S.count)]);
        const bool candidate = strict ? (a == c && b == d) : ((a < c && b < d) || (a > c && b > d));
        if (!candidate) continue;
        if (!faces_are_congruent(n, k, s, j, poly)) continue;
        if (!faces_are_congruent(g, m, t, S.neighbourEdge[j], poly)) continue;
        if (edge3D) *edge3D = j;
        return t;
    }
    return -1;
}

int64_t CountNeighborsOf2DFace(const polyhedron* poly, int64_t n) {
    if (!poly || !NetFaceOk(poly, n)) return 0;
    int64_t count = 0;
    for (int64_t k = 0; k < poly->netFace[n].count; ++k)
        if (poly->netFace[n].neighbour[k] >= 0) ++count;
    return count;
}

bool All3DAnglesAreAlike(const polyhedron* poly, int64_t f) {
    if (!poly || !Face3DOk(poly, f)) return false;
    const PolyFace3D& F = poly->face3D[f];
    for (int64_t k = 0; k < F.count; ++k)
        if (!AnglesMatch(F.angle[k], F.angle[Mod(k + 1, F.count)])) return false;
    return true;
}

void MakeOneToothCorrespond(polyhedron* poly, int64_t n, int64_t f) { ProclaimCorrespondence(n, 0, f, 0, poly); }

namespace {

// The 3D face across edge e of face f, -1 none.
int64_t Across(const polyhedron* poly, int64_t f, int64_t e) {
    if (!Face3DOk(poly, f) || e < 0 || e >= poly->face3D[f].count) return -1;
    return poly->face3D[f].neighbour[e];
}

}  // namespace

void MakeSawtoothCorrespondNew(polyhedron* poly, int64_t tooth, int64_t F) {
    if (!poly) return;
    const int64_t first = 6 * tooth, across0 = Across(poly, F, 0);
    const int64_t tied[6][2] = {{first + 5, F},
                                {first + 2, across0},
                                {first + 4, Across(poly, F, 3)},
                                {first + 3, Across(poly, F, 4)},
                                {first + 1, Across(poly, across0, 3)},
                                {first, Across(poly, across0, 4)}};
    for (const auto& [n, f] : tied)
        if (NetFaceOk(poly, n)) Tie(poly, n, f, 0, 0, 0);
}

void DetermineCorrespondenceForFiveTets(polyhedron* poly) {
    static const int64_t kTeeth[10] = {0, 6, 37, 11, 14, 2, 5, 51, 39, 56};
    for (int64_t t = 0; t < 10; ++t) MakeSawtoothCorrespondNew(poly, t, kTeeth[t]);
}

void DetermineCorrespondenceForDodo(polyhedron* poly) {
    if (!poly) return;
    for (int64_t n = 0; n <= 66; n += 6) {
        if (!NetFaceOk(poly, n)) continue;
        ProclaimCorrespondence(n, 0, n, 0, poly);
        Propagate(n, poly);
    }
}

int64_t DetermineCorrespondenceForGID(polyhedron* poly) {
    if (!poly) return 0;
    const int64_t faces = poly->faceCount3D < kMax3DFaces ? poly->faceCount3D : kMax3DFaces;
    // Every net face is first checked against face 0 and left untied, its
    // 3D face unused.
    for (int64_t n = 0; n < faces && NetFaceOk(poly, n); ++n) {
        Tie(poly, n, 0, 0, 0, 0);
        poly->face3D[n].used = 0;
        poly->netFace[n].face3D = -1;
    }
    if (faces < 6) return 1;
    // The pentagrams' pentagons anchor every eleventh net face.
    for (int64_t n = 5; n < faces && NetFaceOk(poly, n); n += 11) {
        int64_t f = 0;
        while (f < faces && (poly->face3D[f].used || poly->face3D[f].count != 5 || !All3DAnglesAreAlike(poly, f))) ++f;
        if (f == faces) continue;
        poly->face3D[f].used = 1;
        PolyNetFace& N = poly->netFace[n];
        N.face3D = f;
        N.vertexOffset = 0;
        if (N.count != 5 || !faces_are_congruent(n, 0, f, 0, poly)) poly->correspondenceFailed = 1;
        Propagate(n, poly);
    }
    return 1;
}

// The anchor search of a net read from a table. A net face with no net
// neighbour, or whose corner count no 3D face has, is passed over rather
// than ending the search: a one-face fragment first in the table must not
// leave the whole net untied. Angles alone cannot tell apart faces of one
// shape in different surroundings (the two kinds of square of a
// rhombicuboctahedron, a rhombus turned half round): an anchor whose
// spreading meets a mismatch or shows a 3D face twice is undone
// and the search goes on; only when no anchor spreads cleanly is the first
// one kept, with the failed flag.
// The given flag is read first, for every shape: a net that knows its faces
// (every grown net, every table net) keeps them. The fixed schemes of the
// star solids (shapes 21, 20 and 13) and the fixed anchor of shape 12 name
// net faces by their place in another face order than the one these nets
// are grown in: run on them they tie wrong faces (123, 39 and 89 mismatched
// neighbours on the grown nets of shapes 21, 20 and 13), so they are not
// dispatched here.
int64_t DetermineCorrespondence(polyhedron* poly) {
    if (!poly) return 0;
    if (poly->correspondenceGiven) return 1;
    const int64_t faces = poly->netFaceCount < kMaxNetFaces ? poly->netFaceCount : kMaxNetFaces;
    int64_t most = 0;
    for (int64_t n = 0; n < faces; ++n)
        if (poly->netFace[n].count > most) most = poly->netFace[n].count;
    struct Saved {
        int64_t face3D, offset;
    };
    std::vector<Saved> before(static_cast<size_t>(faces));
    for (int64_t n = 0; n < faces; ++n) before[size_t(n)] = {poly->netFace[n].face3D, poly->netFace[n].vertexOffset};
    const uint8_t failedBefore = poly->correspondenceFailed;
    const auto restore = [&] {
        for (int64_t n = 0; n < faces; ++n) {
            poly->netFace[n].face3D = before[size_t(n)].face3D;
            poly->netFace[n].vertexOffset = before[size_t(n)].offset;
        }
        poly->correspondenceFailed = failedBefore;
    };
    int64_t firstN = -1, firstStrict = 0;
    for (int pass = 0; pass < 3; ++pass) {
        // Passes 0 and 1: strict, then relaxed, stopping at a clean anchor;
        // pass 2 replays the first anchor found.
        const int strict = pass == 2 ? int(firstStrict) : 1 - pass;
        {
            for (int64_t n = pass == 2 ? firstN : 0; n < faces; ++n) {
                const PolyNetFace& N = poly->netFace[n];
                if (N.count <= 0 || N.count < most) continue;
                int64_t k = -1;
                for (int64_t e = N.count - 1; e >= 0 && k < 0; --e)
                    if (NetFaceOk(poly, N.neighbour[e])) k = e;
                if (k < 0) continue;
                const int64_t g = N.neighbour[k], m = N.neighbourEdge[k];
                int64_t s = Find3DSimilarTof2DFace(n, poly);
                if (s < 0) continue;
                if (poly->shapeCode == kShapeSunburst && Face3DOk(poly, 1)) s = 1;
                if (poly->shapeCode == kShapeOldIco && Face3DOk(poly, 5)) s = 5;
                int64_t j = -1;
                const int64_t t = FindSimilarAmong3DNeighbors(s, n, k, g, m, &j, poly, strict);
                if (t < 0) continue;
                const int64_t p = poly->face3D[s].neighbourEdge[j];
                Tie(poly, n, s, N.count - k + j, k, j);
                Tie(poly, g, t, p - m + poly->netFace[g].count, m, p);
                Propagate(n, poly);
                Propagate(g, poly);
                if (ShownTwice(poly, faces)) poly->correspondenceFailed = 1;
                if (pass == 2 || !poly->correspondenceFailed) return 1;
                if (firstN < 0) firstN = n, firstStrict = strict;
                restore();
            }
        }
        if (pass == 1 && firstN < 0) return 0;
    }
    return 1;
}
