/*
 * Sets the joining flags of 3D face edges (forbid, prefer, permit, disdain) for the cutting rule
 * the solid's slicingMode names, and labels faces (norseLabel, weirdoGroup) so that related faces
 * end up in one piece. LinkSolidAndApplyCuttingRule builds the 3D connectivity first, since every
 * rule reads neighbour and neighbourEdge, then MaybeAddSlicing dispatches to one rule. The
 * hand-built rules walk from face to face with Across and name sides as offsets from the side just
 * crossed, which Side wraps into range. The rhombic rule fills a RhombicPeaks record in stages:
 * peaks and hearts found, faces labelled by peak, peaks paired into clusters, then one cut per
 * cluster.
 */
#include "nets/slicing.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "nets/edge_flags.h"
#include "polyhedra/face_links.h"
#include "polyhedra/poly_queries.h"
#include "polyhedra/poly_storage.h"
#include "polyhedra/slicing_modes.h"

namespace {

// Range check only; a face with no corners passes, so Count and the helpers below test for that
// separately.
bool FaceOk(const polyhedron* poly, int64_t f) { return f >= 0 && f < poly->faceCount3D && f < kMax3DFaces; }

int64_t Count(const polyhedron* poly, int64_t f) { return FaceOk(poly, f) ? poly->face3D[f].count : 0; }

// Side e of face f, taken modulo its corner count.
int64_t Side(const polyhedron* poly, int64_t f, int64_t e) {
    const int64_t n = Count(poly, f);
    // Wraps any offset: e = -1 in a triangle gives 2, and so does e = 5. A face with no corners
    // gives 0.
    return n > 0 ? ((e % n) + n) % n : 0;
}

// The face across side e of f and the side's index there; -1 none.
int64_t Across(const polyhedron* poly, int64_t f, int64_t e, int64_t* mirror) {
    *mirror = -1;
    if (Count(poly, f) <= 0) return -1;
    const PolyFace3D& F = poly->face3D[f];
    const int64_t s = Side(poly, f, e), g = F.neighbour[s];
    if (!FaceOk(poly, g) || Count(poly, g) <= 0) return -1;
    *mirror = Side(poly, g, F.neighbourEdge[s] - 1);
    return g;
}

void Forbid(polyhedron* poly, int64_t f, int64_t e) {
    // Ignores invalid and empty faces and wraps the side, so callers may pass offsets such as m -
    // 3 without range checks.
    if (Count(poly, f) > 0) forbid_joining(poly, f, Side(poly, f, e));
}
void Prefer(polyhedron* poly, int64_t f, int64_t e) {
    if (Count(poly, f) > 0) prefer_joining(poly, f, Side(poly, f, e));
}
void Permit(polyhedron* poly, int64_t f, int64_t e) {
    if (Count(poly, f) > 0) permit_joining(poly, f, Side(poly, f, e));
}

void Label(polyhedron* poly, int64_t f, int64_t label) {
    // Ignores -1 and other invalid faces, which lets a walk label every face it tried without
    // checking which ones exist.
    if (FaceOk(poly, f)) poly->face3D[f].norseLabel = int32_t(label);
}

void LabelAllFaces(polyhedron* poly, int32_t label) {
    for (int64_t f = 0; f < Faces3DWritten(poly); ++f) poly->face3D[f].norseLabel = label;
}

// Vertex indices the scans for peaks and hearts run over: every vertex a
// face uses, the largest included.
int64_t VertexScanEnd(const polyhedron* poly) {
    // One past the highest vertex index any face uses, capped at the table size; 0 when no face
    // has corners.
    int64_t highest = -1;
    for (int64_t f = 0; f < poly->faceCount3D && f < kMax3DFaces; ++f)
        for (int64_t k = 0; k < poly->face3D[f].count; ++k)
            if (poly->face3D[f].vertex[k] > highest) highest = poly->face3D[f].vertex[k];
    return highest + 1 < kMax3DVertices ? highest + 1 : kMax3DVertices;
}

bool HasVertex(const polyhedron* poly, int64_t f, int64_t v) {
    for (int64_t k = 0; k < poly->face3D[f].count; ++k)
        if (poly->face3D[f].vertex[k] == v) return true;
    return false;
}

// ---- Rhombic hexecontahedron ----

int64_t ClampPeak(int64_t p) { return p < 0 ? 0 : p >= kRhombicPeaks ? kRhombicPeaks - 1 : p; }

}  // namespace

// Makes the one cut inside the cluster of face f's peak, once per cluster: the first side leading
// to a face of another peak in the same cluster is forbidden and the cluster marked done. If the
// face across side i + 1, or else i - 1, has f's own label, that side (a) is forbidden too, and
// the walk crosses it to W, crosses W's side mW + step to X, and forbids one side of X (mX + 1
// going forward, mX - 2 going back). A missing neighbour ends the walk.
void PerhapsSliceRH(polyhedron* poly, int64_t f, const int64_t* clusterOfPeak, uint8_t* done) {
    const PolyFace3D& F = poly->face3D[f];
    const int64_t L = F.norseLabel;
    if (!poly || !FaceOk(poly, f) || F.count <= 0 || L < 0 || L >= kRhombicPeaks) return;
    const int64_t c = clusterOfPeak[L];
    if (c < 0 || done[c]) return;
    const auto labelAcross = [&](int64_t e) {
        const int64_t g = F.neighbour[Side(poly, f, e)];
        return FaceOk(poly, g) ? int64_t(poly->face3D[g].norseLabel) : -1;
    };
    int64_t i = -1;
    for (int64_t e = 0; e < F.count && i < 0; ++e) {
        const int64_t other = labelAcross(e);
        if (other != L && other >= 0 && other < kRhombicPeaks && clusterOfPeak[other] == c) i = e;
    }
    if (i < 0) return;
    Forbid(poly, f, i);
    done[c] = 1;
    // step is 0 when neither neighbouring side leads to f's own label; the cut then stays at side
    // i alone.
    const int64_t step = labelAcross(i + 1) == L ? 1 : labelAcross(i - 1) == L ? -1 : 0;
    if (step == 0) return;
    const int64_t a = i + step;
    Forbid(poly, f, a);
    int64_t mW, mX;
    const int64_t W = Across(poly, f, a, &mW);
    if (W < 0) return;
    const int64_t X = Across(poly, W, mW + step, &mX);
    if (X < 0) return;
    Forbid(poly, X, step > 0 ? mX + 1 : mX - 2);
}

// Stores heart index h (a position in s->heart, not a vertex) in the peak's first free slot; a
// full row drops it, and a heart reached through several faces is stored once per face.
void AddAdjoiningHeart(RhombicPeaks* s, int64_t peak, int64_t heart) {
    for (int64_t& slot : s->heartsOfPeak[ClampPeak(peak)])
        if (slot == -1) {
            slot = heart;
            return;
        }
}

void DetectHeartsTouchedByFace(const polyhedron* poly, int64_t f, int64_t label, RhombicPeaks* s) {
    if (!FaceOk(poly, f)) return;
    for (int64_t k = 0; k < poly->face3D[f].count; ++k)
        for (int64_t h = 0; h < s->heartCount; ++h)
            if (poly->face3D[f].vertex[k] == s->heart[h]) AddAdjoiningHeart(s, label, h);
}

void AssignNorsenessToOneFace(polyhedron* poly, int64_t f, int64_t label, RhombicPeaks* s) {
    if (!FaceOk(poly, f)) return;
    poly->face3D[f].norseLabel = int32_t(label);
    DetectHeartsTouchedByFace(poly, f, label, s);
}

// The face takes the first peak met in its corner order; a face touching no peak keeps its label.
void SubNorse(polyhedron* poly, int64_t f, RhombicPeaks* s) {
    if (!FaceOk(poly, f)) return;
    const PolyFace3D& F = poly->face3D[f];
    for (int64_t k = 0; k < F.count; ++k)
        for (int64_t p = 0; p < s->peakCount; ++p)
            if (F.vertex[k] == s->peak[p]) {
                AssignNorsenessToOneFace(poly, f, p, s);
                return;
            }
}

void AssignNorsenessToAllFaces(polyhedron* poly, RhombicPeaks* s) {
    for (int64_t f = 0; f < poly->faceCount3D && f < kMax3DFaces; ++f) SubNorse(poly, f, s);
}

int IsAdjacentToPairedPeak(const RhombicPeaks* s, int64_t peak) {
    if (peak < 0 || peak >= kRhombicPeaks) return 0;
    for (int64_t q = 0; q < kRhombicPeaks; ++q)
        if (q != peak && s->adjacent[peak][q] && s->paired[q]) return 1;
    return 0;
}

// Prefers the lowest unpaired peak that borders a paired one, so clusters grow next to those
// already made; else the lowest unpaired peak; -1 when every peak is paired.
int64_t get_suitable_single_peak(const RhombicPeaks* s) {
    for (int64_t p = 0; p < kRhombicPeaks; ++p)
        if (!s->paired[p] && IsAdjacentToPairedPeak(s, p)) return p;
    for (int64_t p = 0; p < kRhombicPeaks; ++p)
        if (!s->paired[p]) return p;
    return -1;
}

// The largest touch count among the hearts listed for the peak; 0 when it lists none.
int64_t highest_count_of_adjacent_hearts(const RhombicPeaks* s, int64_t peak) {
    int64_t most = 0;
    for (int64_t h : s->heartsOfPeak[ClampPeak(peak)])
        if (h >= 0 && h < kRhombicHearts && s->touches[h] > most) most = s->touches[h];
    return most;
}

void increment_heart_touches_for_peak(RhombicPeaks* s, int64_t peak) {
    // A heart stored twice for the peak is counted twice.
    for (int64_t h : s->heartsOfPeak[ClampPeak(peak)])
        if (h >= 0 && h < kRhombicHearts) ++s->touches[h];
}

// Among p's unpaired neighbours, the one whose hearts have been touched most; ties keep the lowest
// index, and a neighbour scoring 0 still beats the starting -1. -1 when p has no unpaired
// neighbour.
int64_t get_suitable_S(const RhombicPeaks* s, int64_t p) {
    if (p < 0 || p >= kRhombicPeaks) return -1;
    int64_t q = -1, best = -1;
    for (int64_t r = 0; r < kRhombicPeaks; ++r) {
        if (r == p || !s->adjacent[p][r] || s->paired[r]) continue;
        const int64_t h = highest_count_of_adjacent_hearts(s, r);
        if (h > best) best = h, q = r;
    }
    return q;
}

int64_t Cluster_peaks(RhombicPeaks* s) {
    int64_t clusters = 0;
    // Pairs peaks until none is unpaired or the chosen one has no unpaired neighbour; that second
    // case ends all pairing, leaving any remaining peaks single. Cluster numbers run 0, 1, 2 in
    // pairing order.
    for (;;) {
        const int64_t p = get_suitable_single_peak(s);
        if (p < 0) break;
        const int64_t q = get_suitable_S(s, p);
        if (q < 0) break;
        s->paired[p] = s->paired[q] = 1;
        s->cluster[p] = s->cluster[q] = clusters++;
        // Counting the hearts both peaks touch makes later get_suitable_S calls favour neighbours
        // near hearts already used.
        increment_heart_touches_for_peak(s, p);
        increment_heart_touches_for_peak(s, q);
    }
    return clusters;
}

void AddActualSlicesToRH(polyhedron* poly, const RhombicPeaks* s) {
    // done is indexed by cluster; cluster numbers stay below the peak count, which is at most
    // kRhombicPeaks. Faces are tried in index order, so the first qualifying face of each cluster
    // makes its cut.
    uint8_t done[kRhombicPeaks] = {};
    for (int64_t f = 0; f < poly->faceCount3D && f < kMax3DFaces; ++f) PerhapsSliceRH(poly, f, s->cluster, done);
}

// One unit of a band: T (the given face or, when it is floppy, the face across its longest side),
// H across T's middle side, T2 across H's side h - 1 and, with quads, a chain of up to three faces
// Q leaving H at h - 4. Side h is H's side back to T and the others are counted back from it.
// Returns the face across T2's longest side as the next unit's start, -1 when there is none.
int64_t doTriHexTri_and_maybe_quads(polyhedron* poly, int64_t face, int64_t label, int first, int quads) {
    if (!poly || !FaceOk(poly, face)) return -1;
    int64_t T = face, unused;
    if (checkFloppinessOf3DTriangle(poly, face)) T = Across(poly, face, longestSideOf3DFace(poly, face), &unused);
    if (!FaceOk(poly, T)) return -1;
    int64_t s, m, l;
    get_short_mid_long_sides_of_3D_triangle(poly, T, &s, &m, &l);
    Forbid(poly, T, s);
    Prefer(poly, T, m);
    // Only the band's first unit forbids T's longest side; later units prefer it.
    if (first)
        Forbid(poly, T, l);
    else
        Prefer(poly, T, l);
    int64_t h;
    const int64_t H = Across(poly, T, m, &h);
    int64_t T2 = -1, Q[3] = {-1, -1, -1};
    if (H >= 0) {
        int64_t unusedMirror;
        Prefer(poly, H, h - 1);
        T2 = Across(poly, H, h - 1, &unusedMirror);
        Forbid(poly, H, h - 2);
        Forbid(poly, H, h - 3);
        int64_t q;
        if (quads) {
            Prefer(poly, H, h - 4);
            Q[0] = Across(poly, H, h - 4, &q);
        } else {
            Forbid(poly, H, h - 4);
        }
        Forbid(poly, H, h - 5);
        if (quads && Q[0] >= 0) {
            Forbid(poly, Q[0], q - 1);
            Prefer(poly, Q[0], q - 2);
            int64_t q2;
            Q[1] = Across(poly, Q[0], q - 2, &q2);
            Forbid(poly, Q[0], q - 3);
            if (Q[1] >= 0) {
                Prefer(poly, Q[1], q2 - 1);
                int64_t q3;
                Q[2] = Across(poly, Q[1], q2 - 1, &q3);
                Forbid(poly, Q[1], q2 - 2);
                Forbid(poly, Q[1], q2 - 3);
                if (Q[2] >= 0)
                    for (int64_t e = 1; e <= 3; ++e) Forbid(poly, Q[2], q3 - e);
            }
        }
    }
    // Label skips -1, so faces a broken walk never reached keep their label.
    for (int64_t f : {Q[0], Q[1], Q[2], H, T, T2}) Label(poly, f, label);
    if (T2 < 0) return -1;
    int64_t unusedMirror;
    return Across(poly, T2, longestSideOf3DFace(poly, T2), &unusedMirror);
}

// Prefers all triangle sides but the shortest, labels everything 0, then lays six bands of four
// units: from the lowest-x and highest-x triangles with quads (labels 1 and 2), then four without
// quads (labels 3 to 6), each from the first triangle still labelled 0. Cutting between labels
// last separates the bands.
void AddSlicingTo_cube_4_compound(polyhedron* poly) {
    permit_joining_everywhere(poly);
    forbid_shortest_sides_of_all_triangles(poly);
    LabelAllFaces(poly, 0);
    int64_t low, high;
    findHighAndLowTriangles(poly, &low, &high);
    const auto band = [&](int64_t start, int64_t label, int quads) {
        for (int unit = 0; unit < 4; ++unit) start = doTriHexTri_and_maybe_quads(poly, start, label, unit == 0, quads);
    };
    band(low, 1, 1);
    band(high, 2, 1);
    for (int64_t label = 3; label <= 6; ++label) {
        // No triangle left at label 0 gives start -1, and every unit of that band then returns at
        // once.
        int64_t start = -1;
        for (int64_t f = 0; f < poly->faceCount3D && start < 0; ++f)
            if (poly->face3D[f].count == 3 && poly->face3D[f].norseLabel == 0) start = f;
        band(start, label, 0);
    }
    slice_dissimilar_norse_labels(poly);
}

// Hearts are vertices of valence 5, at most kRhombicHearts. Each face touching heart h gets weirdo
// group h + 1, the highest such h when it touches several; faces touching none keep their group,
// and no joining flag changes.
void AddSlicingToRhombicHexecontahedron_2(polyhedron* poly) {
    int64_t hearts[kRhombicHearts], count = 0;
    const int64_t end = VertexScanEnd(poly);
    for (int64_t v = 0; v < end && count < kRhombicHearts; ++v)
        if (poly->linkCount3D[v] == 5) hearts[count++] = v;
    for (int64_t f = 0; f < poly->faceCount3D && f < kMax3DFaces; ++f)
        for (int64_t k = 0; k < poly->face3D[f].count; ++k)
            for (int64_t h = 0; h < count; ++h)
                if (poly->face3D[f].vertex[k] == hearts[h]) poly->face3D[f].weirdoGroup = int16_t(h + 1);
}

void StartRhombicPeaks(RhombicPeaks* s) {
    *s = RhombicPeaks{};
    for (auto& row : s->heartsOfPeak)
        for (int64_t& slot : row) slot = -1;
    for (int64_t& c : s->cluster) c = -1;
}

// Each face takes the number of its peak; neighbouring peaks pair into
// clusters, each cluster one weirdo group, and the joint inside each
// cluster is cut. A face without a peak keeps label -1 and stays out of
// every cluster; a peak left unpaired becomes a cluster of its own, so its
// faces still join the net.
void AddSlicingToRhombicHexecontahedron(polyhedron* poly) {
    RhombicPeaks s;
    StartRhombicPeaks(&s);
    const int64_t end = VertexScanEnd(poly);
    for (int64_t v = 0; v < end; ++v) {
        // Valence 3 marks a peak and valence 5 a heart; vertices past either capacity are not
        // recorded.
        if (poly->linkCount3D[v] == 3 && s.peakCount < kRhombicPeaks) s.peak[s.peakCount++] = v;
        if (poly->linkCount3D[v] == 5 && s.heartCount < kRhombicHearts) s.heart[s.heartCount++] = v;
    }
    const int64_t faces = poly->faceCount3D < kMax3DFaces ? poly->faceCount3D : kMax3DFaces;
    // Cleared first so that faces touching no peak read -1.
    for (int64_t f = 0; f < faces; ++f) poly->face3D[f].norseLabel = -1;
    AssignNorsenessToAllFaces(poly, &s);
    // Peaks are adjacent when faces labelled with them share an edge; the matrix is kept
    // symmetric.
    for (int64_t f = 0; f < faces; ++f) {
        const PolyFace3D& F = poly->face3D[f];
        for (int64_t e = 0; e < F.count; ++e) {
            const int64_t g = F.neighbour[e];
            if (!FaceOk(poly, g)) continue;
            const int64_t a = F.norseLabel, b = poly->face3D[g].norseLabel;
            if (a != b && a >= 0 && b >= 0 && a < kRhombicPeaks && b < kRhombicPeaks)
                s.adjacent[a][b] = s.adjacent[b][a] = 1;
        }
    }
    for (int64_t p = s.peakCount; p < kRhombicPeaks; ++p) s.paired[p] = 1;  // no such peak
    int64_t clusters = Cluster_peaks(&s);
    // Unpaired peaks get cluster numbers after the paired ones.
    for (int64_t p = 0; p < s.peakCount; ++p)
        if (s.cluster[p] < 0) s.cluster[p] = clusters++;
    for (int64_t f = 0; f < faces; ++f) {
        const int64_t L = poly->face3D[f].norseLabel;
        // Cluster 0 becomes group 1.
        if (L >= 0 && L < kRhombicPeaks) poly->face3D[f].weirdoGroup = int16_t(s.cluster[L] + 1);
    }
    // Runs last because the cut needs every face's cluster.
    AddActualSlicesToRH(poly, &s);
}

// Faces touching the k-th vertex of the valence get label k (the highest k for a face touching
// several); other faces keep their label. hearts must hold 40 entries: all are set to -1 before
// the scan fills the first count.
void labelHeartsHavingValence(int64_t valence, polyhedron* poly, int64_t* countOut, int64_t* hearts) {
    constexpr int64_t kMost = 40;
    for (int64_t i = 0; i < kMost; ++i) hearts[i] = -1;
    int64_t count = 0;
    const int64_t end = VertexScanEnd(poly);
    for (int64_t v = 0; v < end && count < kMost; ++v)
        if (poly->linkCount3D[v] == valence) hearts[count++] = v;
    for (int64_t f = 0; f < poly->faceCount3D && f < kMax3DFaces; ++f)
        for (int64_t k = 0; k < count; ++k)
            if (HasVertex(poly, f, hearts[k])) poly->face3D[f].norseLabel = int32_t(k);
    if (countOut) *countOut = count;
}

// Walks three faces deep from the given side: W1 and W2 each forbid their first side after the
// mirror and cross the second; W3 prefers its first and forbids its second. A missing neighbour
// stops the walk, leaving the sides already set.
void build_wing_at(polyhedron* poly, int64_t face, int64_t edge) {
    int64_t m1, m2, m3;
    const int64_t W1 = Across(poly, face, edge, &m1);
    if (W1 < 0) return;
    Forbid(poly, W1, m1 - 1);
    Prefer(poly, W1, m1 - 2);
    const int64_t W2 = Across(poly, W1, m1 - 2, &m2);
    if (W2 < 0) return;
    Forbid(poly, W2, m2 - 1);
    Prefer(poly, W2, m2 - 2);
    const int64_t W3 = Across(poly, W2, m2 - 2, &m3);
    if (W3 < 0) return;
    Prefer(poly, W3, m3 - 1);
    Forbid(poly, W3, m3 - 2);
}

// A chain of up to five links from face 0; each link crosses F, G1, G2, G3, grows a wing on F's
// side L - 2 and on G3's side m3 - 1, and crosses into the next link's F. The first link forbids
// F's longest side and the fifth forbids G3's side m3 - 2 instead of preferring it. Chain faces
// get label 2, all others 0; a missing face ends the chain early.
void AddSlicingTo_stellation_1(polyhedron* poly) {
    permit_joining_everywhere(poly);
    LabelAllFaces(poly, 0);
    int64_t F = 0;
    for (int link = 0; link < 5 && FaceOk(poly, F); ++link) {
        const int64_t L = longestSideOf3DFace(poly, F);
        if (link == 0)
            Forbid(poly, F, L);
        else
            Prefer(poly, F, L);
        int64_t m1, m2, m3, mNext;
        Prefer(poly, F, L - 1);
        const int64_t G1 = Across(poly, F, L - 1, &m1);
        Prefer(poly, F, L - 2);
        build_wing_at(poly, F, L - 2);
        int64_t G2 = -1, G3 = -1, next = -1;
        if (G1 >= 0) {
            Prefer(poly, G1, m1 - 1);
            G2 = Across(poly, G1, m1 - 1, &m2);
            Forbid(poly, G1, m1 - 2);
        }
        if (G2 >= 0) {
            Forbid(poly, G2, m2 - 1);
            Prefer(poly, G2, m2 - 2);
            G3 = Across(poly, G2, m2 - 2, &m3);
        }
        if (G3 >= 0) {
            Prefer(poly, G3, m3 - 1);
            build_wing_at(poly, G3, m3 - 1);
            if (link == 4)
                Forbid(poly, G3, m3 - 2);
            else
                Prefer(poly, G3, m3 - 2);
            next = Across(poly, G3, m3 - 2, &mNext);
        }
        for (int64_t f : {F, G1, G2, G3}) Label(poly, f, 2);
        F = next;
    }
}

void AddSlicingTo_stellation_2(polyhedron* poly) {
    // Every joint is permitted; then triangles prefer their longest side and disdain their
    // shortest.
    permit_joining_everywhere(poly);
    prefer_longest_sides_of_all_triangles(poly);
    disdain_shortest_sides_of_all_triangles(poly);
}

namespace {

// Faces about each vertex of the valence take its label; every join is
// opened (triangles preferring their longest side) and labels are cut apart.
void CutBetweenHearts(polyhedron* poly, int64_t valence, bool preferLongest) {
    // 40 matches the capacity labelHeartsHavingValence fills.
    int64_t hearts[40], count;
    LabelAllFaces(poly, -1);
    labelHeartsHavingValence(valence, poly, &count, hearts);
    permit_joining_everywhere(poly);
    if (preferLongest) prefer_longest_sides_of_all_triangles(poly);
    slice_dissimilar_norse_labels(poly);
}

// The medial hexagonal hexecontahedron's table cuts each visible region of
// its 60 face planes into faces of at most ten corners, and only the
// quadrilaterals touch a heart: left to the steps above, the 240 faces off
// the hearts make one piece, which no net of 24 fragments lays flat. So each
// heart's five quadrilaterals and the five regions nearest it (by the middle
// of the region's faces) are one piece of the net: the edges between pieces
// are cut, those inside joined, and the seams inside a region (between faces
// in one plane) are joined first, as folds. A solid without hearts is left
// as the steps above leave it.
void JoinEachHeartWithItsNearestRegions(polyhedron* poly) {
    const int64_t F = std::min<int64_t>(poly->faceCount3D, kMax3DFaces);
    std::vector<int64_t> hearts;
    for (int64_t v = 0; v < poly->vertexCount3D; ++v)
        if (poly->linkCount3D[v] == 5) hearts.push_back(v);
    if (hearts.empty()) return;
    auto coplanar = [&](int64_t f, int64_t g) {
        // Same plane orientation: dot product of the normals within 1e-9 of 1.
        return Tdot_product(FetchNormalOf3DFace(poly, f), FetchNormalOf3DFace(poly, g)) >= 1.0 - 1e-9;
    };
    // The regions: faces joined through edges between faces in one plane.
    std::vector<int64_t> region(static_cast<size_t>(F));
    for (int64_t f = 0; f < F; ++f) region[size_t(f)] = f;
    auto root = [&](int64_t f) {
        while (region[size_t(f)] != f) f = region[size_t(f)] = region[size_t(region[size_t(f)])];
        return f;
    };
    for (int64_t f = 0; f < F; ++f)
        for (int64_t e = 0; e < poly->face3D[f].count; ++e) {
            const int64_t g = poly->face3D[f].neighbour[e];
            // Merging through every coplanar edge leaves one root per region.
            if (g >= 0 && g < F && coplanar(f, g)) region[size_t(root(f))] = root(g);
        }
    std::vector<triplex> middle(static_cast<size_t>(F), triplex{0, 0, 0});
    // Sums centroids per region; only the sum's direction is used, so it is not divided.
    for (int64_t f = 0; f < F; ++f) middle[size_t(root(f))] = Tadd(middle[size_t(root(f))], FetchCentroidOf3DFace(poly, f));
    std::vector<int64_t> piece(static_cast<size_t>(F), -1);
    for (int64_t f = 0; f < F; ++f) {
        const triplex m = Tnormalize(middle[size_t(root(f))]);
        // -2 lies below any cosine of unit vectors, so every face gets a piece; ties keep the
        // lower heart.
        double nearest = -2.0;
        for (size_t h = 0; h < hearts.size(); ++h) {
            // The nearest heart is the one at the smallest angle from the region's direction, seen
            // from the origin.
            const double d = Tdot_product(m, Tnormalize(poly->coords3D[hearts[h]]));
            if (d > nearest) nearest = d, piece[size_t(f)] = int64_t(h);
        }
    }
    // Every linked edge gets a flag here, over whatever the earlier steps set.
    for (int64_t f = 0; f < F; ++f)
        for (int64_t e = 0; e < poly->face3D[f].count; ++e) {
            const int64_t g = poly->face3D[f].neighbour[e];
            if (g < 0 || g >= F) continue;
            if (piece[size_t(g)] != piece[size_t(f)]) {
                forbid_joining(poly, f, e);
            } else {
                permit_joining(poly, f, e);
                if (coplanar(f, g)) prefer_joining(poly, f, e);
            }
        }
}

}  // namespace

void AddSlicingTo_stellation_3(polyhedron* poly) { CutBetweenHearts(poly, 5, false); }

// Runs the stellation_3 cuts, then in each quadrilateral permits the side before the shortest and
// forbids the other three (s - 4 wraps to s itself): s = 0 permits side 3 and forbids 2, 1 and 0.
// Joining hearts with their regions goes last.
void AddSlicingTo_stellation_4(polyhedron* poly) {
    AddSlicingTo_stellation_3(poly);
    for (int64_t f = 0; f < poly->faceCount3D && f < kMax3DFaces; ++f) {
        if (poly->face3D[f].count != 4) continue;
        const int64_t s = shortestSideOf3DFace(poly, f);
        Permit(poly, f, s - 1);
        for (int64_t e = 2; e <= 4; ++e) Forbid(poly, f, s - e);
    }
    JoinEachHeartWithItsNearestRegions(poly);
}

// Valence-6 vertices label the faces here, and triangles prefer their longest side.
void AddSlicingTo_stellation_5(polyhedron* poly) { CutBetweenHearts(poly, 6, true); }

// Every joint starts forbidden; each triangle permits only its longest side. Then a short walk
// from face 4, when it exists, permits sides 1 and last and crosses the last into G1; G1 and G2
// each permit m - 2 and cross m - 4, and G3 permits m3 - 2.
void AddSlicingTo_waterman(polyhedron* poly) {
    forbid_joining_everywhere(poly);
    for (int64_t f = 0; f < poly->faceCount3D && f < kMax3DFaces; ++f) {
        if (poly->face3D[f].count != 3) continue;
        const int64_t L = longestSideOf3DFace(poly, f);
        Permit(poly, f, L);
        Forbid(poly, f, L + 1);
        Forbid(poly, f, L + 2);
    }
    if (!FaceOk(poly, 4)) return;
    int64_t m1, m2, m3;
    Permit(poly, 4, 1);
    const int64_t last = Count(poly, 4) - 1;
    Permit(poly, 4, last);
    const int64_t G1 = Across(poly, 4, last, &m1);
    if (G1 < 0) return;
    Permit(poly, G1, m1 - 2);
    Permit(poly, G1, m1 - 4);
    const int64_t G2 = Across(poly, G1, m1 - 4, &m2);
    if (G2 < 0) return;
    Permit(poly, G2, m2 - 2);
    Permit(poly, G2, m2 - 4);
    const int64_t G3 = Across(poly, G2, m2 - 4, &m3);
    if (G3 < 0) return;
    Permit(poly, G3, m3 - 2);
}

int64_t LinkSolidAndApplyCuttingRule(polyhedron* poly) {
    // Returns MaybeAddSlicing's result, which is 0 on every path; a null solid also gives 0.
    if (!poly) return 0;
    Build3DConnectivity(poly);
    return MaybeAddSlicing(poly);
}

// Forbids each edge to a face whose site label differs: by any amount when anyDifference is
// nonzero, else by 2 or more. Labels 3 and 4 are cut only in the first case.
void SliceMostForeignEdgesOfFace(polyhedron* poly, int64_t face, int32_t anyDifference) {
    if (!poly || face < 0 || face >= poly->faceCount3D || face >= kMax3DFaces) return;
    const PolyFace3D& F = poly->face3D[face];
    for (int64_t e = 0; e < F.count; ++e) {
        const int64_t g = F.neighbour[e];
        if (g < 0 || g >= poly->faceCount3D) continue;
        const int64_t d = std::llabs(F.siteLabel - poly->face3D[g].siteLabel);
        if (anyDifference ? d != 0 : d >= 2) forbid_joining(poly, face, e);
    }
}

// Faces flagged sliceAllForeign use the tolerant rule above instead; must-join faces, and edges to
// them, are never cut here. Otherwise an edge is forbidden when the labels differ by more than
// threshold: with 1, labels 2 and 4 are cut, 2 and 3 are not.
void slice_by_site_labels(polyhedron* poly, int64_t threshold) {
    for (int64_t f = 0; f < poly->faceCount3D; ++f) {
        const PolyFace3D& face = poly->face3D[f];
        if (face.count <= 0) continue;
        if (face.sliceAllForeign) {
            SliceMostForeignEdgesOfFace(poly, f, 0);
            continue;
        }
        if (face.siteLabel == kSiteMustJoin) continue;
        for (int64_t e = 0; e < face.count; ++e) {
            const int64_t g = face.neighbour[e];
            if (g < 0 || g >= poly->faceCount3D) continue;
            const int64_t other = poly->face3D[g].siteLabel;
            if (other == kSiteMustJoin) continue;
            const int64_t d = face.siteLabel > other ? face.siteLabel - other : other - face.siteLabel;
            if (d > threshold) forbid_joining(poly, f, e);
        }
    }
}

namespace {

// The ratio of the face's longest side to its shortest, and the shortest
// (the first on ties).
double ElongationOf3DFace(const polyhedron* poly, int64_t f, int64_t* shortest) {
    *shortest = shortestSideOf3DFace(poly, f);
    const double least = LengthOf3DEdge(poly, f, *shortest);
    // A zero shortest side gives 0, so a degenerate face never counts as elongated. Sides of 1 and
    // 4.5 give 4.5.
    return least > 0 ? SmallnessOf3DFace(poly, f) / least : 0;
}

bool Linked(const polyhedron* poly, int64_t f, int64_t e) {
    const int64_t g = poly->face3D[f].neighbour[e];
    return g >= 0 && g < poly->faceCount3D;
}

}  // namespace

void slice_far_sites(polyhedron* poly) {
    for (int64_t f = 0; f < poly->faceCount3D && f < kMax3DFaces; ++f) {
        const PolyFace3D& F = poly->face3D[f];
        if (F.count <= 0) continue;
        double largest = 0, smallest = 99999999.0;
        int64_t alike = 0;
        for (int64_t e = 0; e < F.count; ++e) {
            if (!Linked(poly, f, e)) continue;
            const double d = DistanceToNeighboringSite(poly, f, e);
            largest = std::max(largest, d);
            smallest = std::min(smallest, d);
            alike += poly->face3D[F.neighbour[e]].siteLabel == F.siteLabel;
        }
        // A face with at most one neighbour of another site label is left whole.
        if (alike >= F.count - 1) continue;
        // Edges farther than the midpoint of the nearest and farthest site are cut: distances 1, 2
        // and 5 give 3, so only the edge at 5 is forbidden.
        const double threshold = (largest + smallest) * 0.5;
        for (int64_t e = 0; e < F.count; ++e)
            if (Linked(poly, f, e) && DistanceToNeighboringSite(poly, f, e) > threshold) forbid_joining(poly, f, e);
    }
}

void slice_shortest_edges(polyhedron* poly, bool elongatedOnly) {
    for (int64_t f = 0; f < poly->faceCount3D && f < kMax3DFaces; ++f) {
        const PolyFace3D& F = poly->face3D[f];
        if (F.count <= 0) continue;
        int64_t shortest;
        const double ratio = ElongationOf3DFace(poly, f, &shortest);
        // With elongatedOnly, faces whose longest side is under four times the shortest are
        // skipped.
        if (elongatedOnly && ratio < 4.0) continue;
        if (F.sliceAllForeign) {
            // Flagged faces here cut every edge to a differing label, the strict rule.
            SliceMostForeignEdgesOfFace(poly, f, 1);
            continue;
        }
        // Otherwise only the shortest side is cut, and only when it leads to another site label.
        if (!Linked(poly, f, shortest) || poly->face3D[F.neighbour[shortest]].siteLabel == F.siteLabel) continue;
        forbid_joining(poly, f, shortest);
    }
}

void slice_sharpest_folds(polyhedron* poly) {
    for (int64_t f = 0; f < poly->faceCount3D && f < kMax3DFaces; ++f) {
        const PolyFace3D& F = poly->face3D[f];
        if (F.count <= 0) continue;
        int64_t shortest;
        const double ratio = ElongationOf3DFace(poly, f, &shortest);
        // Starts above the 1.0 given for a flat joint; the first edge wins ties, and only faces
        // with a ratio of at least 4 lose their sharpest fold.
        double least = 2.0;
        int64_t sharpest = -1;
        for (int64_t e = 0; e < F.count; ++e) {
            if (!Linked(poly, f, e)) continue;
            const double c = DihedralAngleCosineAtEdge(poly, f, e);
            if (c < least) least = c, sharpest = e;
        }
        if (ratio >= 4.0 && sharpest >= 0) forbid_joining(poly, f, sharpest);
    }
}

int64_t MaybeAddSlicing(polyhedron* poly) {
    if (!poly) return 0;
    // Modes without a case change nothing.
    switch (poly->slicingMode) {
        case kSliceBySiteLabels: slice_by_site_labels(poly, 1); break;
        case kSliceFarSites: slice_far_sites(poly); break;
        case kSliceShortestEdges: slice_shortest_edges(poly, false); break;
        case kSliceShortestEdgesElongated: slice_shortest_edges(poly, true); break;
        case kSliceSharpestFolds: slice_sharpest_folds(poly); break;
        case kSliceBySiteLabels3: slice_by_site_labels(poly, 3); break;
        case kSliceRhombicHexecontahedron: AddSlicingToRhombicHexecontahedron(poly); break;
        case kSliceRhombicHexecontahedron2: AddSlicingToRhombicHexecontahedron_2(poly); break;
        case kSliceCube4Compound: AddSlicingTo_cube_4_compound(poly); break;
        case kSliceStellation1: AddSlicingTo_stellation_1(poly); break;
        case kSliceStellation2: AddSlicingTo_stellation_2(poly); break;
        case kSliceStellation3: AddSlicingTo_stellation_3(poly); break;
        case kSliceStellation4: AddSlicingTo_stellation_4(poly); break;
        case kSliceStellation5: AddSlicingTo_stellation_5(poly); break;
        case kSliceWaterman: AddSlicingTo_waterman(poly); break;
        default: break;
    }
    return 0;
}
