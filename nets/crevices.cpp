/*
 * Gives each net face a crevice region number by walking the net's outlines with NextAroundNet,
 * starting from a border edge that FindANeighborless2DEdgeOnOutline finds.
 * AddCreviceFightingRegionInfo fixes the order of the work. Outlines are numbered first if no face
 * carries a number. Each outline's crevices then seed regions on the faces beside them and on
 * their neighbours, and the gaps along each outline are filled from both ends. The remaining faces
 * take the region their neighbours share most, and last a crevice with one region on both sides
 * gets a fresh number. Every step treats a region of -1 as unassigned.
 */
#include "nets/crevices.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "nets/net_tabs.h"
#include "nets/outline_walk.h"

namespace {

// Caps each outline walk, so a walk that never comes back to its start still ends.
constexpr int64_t kMaxWalkSteps = 25290;

int64_t NetFaces(const polyhedron* poly) { return std::min<int64_t>(poly->netFaceCount, kMaxNetFaces); }

struct Point {
    double x, y;
};

// Corner k is wrapped into 0..count-1, so k = count names corner 0; a bad vertex index or missing
// coordinates sets the status and yields the origin.
Point CornerPoint(polyhedron* poly, int64_t f, int64_t k) {
    const PolyNetFace& nf = poly->netFace[f];
    const int64_t v = nf.vertex[((k % nf.count) + nf.count) % nf.count];
    if (v < 0 || v >= kMax2DVertices || !poly->coords2D) {
        poly->status = kPolyStatusVertexIndexOutOfRange;
        return {0, 0};
    }
    return {poly->coords2D[v][0], poly->coords2D[v][1]};
}

Point Unit(Point a, Point b) {  // (a - b) / |a - b|, zero stays zero
    const double dx = a.x - b.x, dy = a.y - b.y, len = std::hypot(dx, dy);
    return len > 0 ? Point{dx / len, dy / len} : Point{0, 0};
}

int16_t& Region(polyhedron* poly, int64_t f) { return poly->netFace[f].creviceRegion; }

int64_t HighestOutline(const polyhedron* poly) {
    int64_t n = 0;
    for (int64_t f = 0; f < NetFaces(poly); ++f) n = std::max<int64_t>(n, poly->netFace[f].outlineNumber);
    return n;
}

// Whether the outline turns back at less than 15 degrees where the step from
// (pf, pe) to (f, e) passes between two faces.
bool CreviceBetween(polyhedron* poly, int64_t pf, int64_t pe, int64_t f, int64_t e) {
    if (pf == f) return false;
    const Point A = CornerPoint(poly, pf, pe), B = CornerPoint(poly, f, e), C = CornerPoint(poly, f, e + 1);
    // u runs from A to B and w from C to B, so their dot product is the cosine of the corner at B;
    // e.g. A=(0,0), B=(1,0), C=(0,0.1) give about 0.995, above cos 15 degrees, so a crevice.
    const Point u = Unit(B, A), w = Unit(B, C);
    return u.x * w.x + u.y * w.y > kCreviceCosine;
}

// A face that meets the outline at several crevices can end up with the
// region of the face across one of them: give the later face a region of
// its own there.
void SplitSharedCrevices(polyhedron* poly, int64_t outline, int16_t* next) {
    int64_t f, e;
    if (!FindANeighborless2DEdgeOnOutline(poly, &f, &e, outline)) return;
    const int64_t f0 = f, e0 = e;
    for (int64_t step = 0; step < kMaxWalkSteps; ++step) {
        const int64_t pf = f, pe = e;
        NextAroundNet(poly, &f, &e);
        if (f < 0) return;
        // Fresh numbers come from *next, which the caller sets above every region in use, so a
        // split never merges into another region.
        if (CreviceBetween(poly, pf, pe, f, e) && Region(poly, pf) == Region(poly, f)) Region(poly, f) = (*next)++;
        if (f == f0 && e == e0) return;
    }
}

}  // namespace

int64_t NumberOutlines(polyhedron* poly) {
    if (!poly) return 0;
    // One flag per face corner slot (f * kMaxFaceVertices + e) marks border edges already walked,
    // so each outline is counted once however many of its edges the outer loops reach.
    std::vector<uint8_t> seen(size_t(NetFaces(poly)) * kMaxFaceVertices, 0);
    int64_t outline = 0;
    for (int64_t f0 = 0; f0 < NetFaces(poly); ++f0)
        for (int64_t e0 = 0; e0 < poly->netFace[f0].count && e0 < kMaxFaceVertices; ++e0) {
            if (poly->netFace[f0].neighbour[e0] >= 0 || seen[size_t(f0 * kMaxFaceVertices + e0)]) continue;
            ++outline;
            int64_t f = f0, e = e0;
            for (int64_t step = 0; step <= kMaxWalkSteps && f >= 0; ++step) {
                seen[size_t(f * kMaxFaceVertices + e)] = 1;
                poly->netFace[f].outlineNumber = int16_t(outline);
                NextAroundNet(poly, &f, &e);
                if (f == f0 && e == e0) break;
            }
        }
    return outline;
}

int64_t RegionSuggestionOfNeighbor2D(const polyhedron* poly, int64_t face, int64_t edge) {
    if (!poly || face < 0 || face >= NetFaces(poly) || edge < 0 || edge >= kMaxFaceVertices) return -1;
    const int64_t g = poly->netFace[face].neighbour[edge];
    if (g < 0 || g >= NetFaces(poly)) return -1;
    return poly->netFace[g].creviceRegion;
}

void PropagateRegionSuggestionsToNeighbors2D(polyhedron* poly, int64_t face) {
    if (!poly || face < 0 || face >= NetFaces(poly)) return;
    const PolyNetFace& nf = poly->netFace[face];
    for (int64_t e = 0; e < nf.count && e < kMaxFaceVertices; ++e) {
        const int64_t g = nf.neighbour[e];
        if (g >= 0 && g < NetFaces(poly) && Region(poly, g) == -1) Region(poly, g) = nf.creviceRegion;
    }
}

int InitCreviceFightingRegionInfoViaEdgeWalking(polyhedron* poly, int64_t outline) {
    if (!poly) return 0;
    int64_t f, e;
    if (!FindANeighborless2DEdgeOnOutline(poly, &f, &e, outline)) return 0;
    int64_t anchorF = f, anchorE = e;
    int16_t counter = 0;
    int64_t crevices = 0, lastFace = -1;
    for (int64_t step = 0; step < kMaxWalkSteps; ++step) {
        const int64_t pf = f, pe = e;
        NextAroundNet(poly, &f, &e);
        if (f < 0) break;
        if (CreviceBetween(poly, pf, pe, f, e)) {
            // The anchor moves to the step before the first crevice, so the walk ends on coming
            // back there and no crevice is counted twice.
            if (crevices == 0) {
                anchorF = pf;
                anchorE = pe;
            }
            // The face before a crevice takes counter and the face after takes counter + 1, which
            // the next crevice writes again on its own earlier face, so the faces along one
            // stretch between two crevices share a number.
            Region(poly, pf) = counter;
            ++counter;
            Region(poly, f) = counter;
            PropagateRegionSuggestionsToNeighbors2D(poly, pf);
            PropagateRegionSuggestionsToNeighbors2D(poly, f);
            ++crevices;
            lastFace = f;
        }
        if (f == anchorF && e == anchorE) break;
    }
    // The stretch after the last crevice wraps round to the one before the first, which holds 0,
    // so three crevices give regions 0, 1 and 2; one crevice leaves 0 and 1.
    if (crevices >= 2) Region(poly, lastFace) = 0;
    return 1;
}

int BidirectionallySmearOnceStartingFrom(polyhedron* poly, int64_t face, int64_t edge) {
    if (!poly || face < 0 || face >= NetFaces(poly)) return 0;
    const int64_t limit = NetFaces(poly);
    int64_t rf = face, re = edge, ff = face, fe = edge;
    bool behind = false, ahead = false;
    // Looks back at most one net-face count of steps for an assigned face, then forward the same;
    // if either side finds none, nothing is filled and the answer is 0.
    for (int64_t k = 0; k < limit && rf >= 0; ++k) {
        PrevAroundNet(poly, &rf, &re);
        if (rf >= 0 && Region(poly, rf) != -1) {
            behind = true;
            break;
        }
    }
    if (!behind) return 0;
    for (int64_t k = 0; k < limit && ff >= 0; ++k) {
        NextAroundNet(poly, &ff, &fe);
        if (ff >= 0 && Region(poly, ff) != -1) {
            ahead = true;
            break;
        }
    }
    if (!ahead) return 0;
    const int16_t A = Region(poly, rf), B = Region(poly, ff);
    // The two ends then step toward each other one edge at a time, the back end filling unassigned
    // faces with A and the front end with B, so a gap is split about in half between the two
    // regions.
    for (int64_t k = 0; k < 2 * kMaxWalkSteps && rf != ff; ++k) {
        NextAroundNet(poly, &rf, &re);
        if (rf < 0) break;
        if (Region(poly, rf) == -1) Region(poly, rf) = A;
        if (rf == ff) break;
        PrevAroundNet(poly, &ff, &fe);
        if (ff < 0) break;
        if (Region(poly, ff) == -1) Region(poly, ff) = B;
    }
    return 1;
}

int BidirectionallySmearCreviceFightingRegionInfoViaEdgeWalking(polyhedron* poly, int64_t outline) {
    if (!poly) return 0;
    int64_t f, e;
    if (!FindANeighborless2DEdgeOnOutline(poly, &f, &e, outline)) return 0;
    int64_t anchorF = f, anchorE = e;
    bool moved = false;
    for (int64_t step = 0; step <= kMaxWalkSteps - 1; ++step) {
        const int64_t pf = f, pe = e;
        NextAroundNet(poly, &f, &e);
        if (f < 0) break;
        if (Region(poly, f) == -1) {
            if (!moved) {
                anchorF = pf;
                anchorE = pe;
                moved = true;
            }
            // A failed fill means part of this outline has no assigned face within reach, so the
            // walk stops; faces it leaves go to AddMissingCreviceRegions.
            if (!BidirectionallySmearOnceStartingFrom(poly, f, e)) break;
        }
        if (f == anchorF && e == anchorE) break;
    }
    return 1;
}

int SmearCreviceFightingRegionInfoViaEdgeWalking(polyhedron* poly, int64_t outline) {
    if (!poly) return 0;
    int64_t f, e;
    if (!FindANeighborless2DEdgeOnOutline(poly, &f, &e, outline)) return 0;
    int64_t anchorF = f, anchorE = e;
    bool moved = false;
    int16_t carried = -1;
    for (int64_t step = 0; step <= kMaxWalkSteps - 1; ++step) {
        const int64_t pf = f, pe = e;
        NextAroundNet(poly, &f, &e);
        if (f < 0) break;
        if (Region(poly, f) != -1) {
            // Faces before the first assigned one are written -1 at first, but the anchor moves to
            // just before that face, so the walk comes round to them again with a region to carry.
            if (!moved) {
                anchorF = pf;
                anchorE = pe;
                moved = true;
            }
            carried = Region(poly, f);
        } else {
            Region(poly, f) = carried;
        }
        if (f == anchorF && e == anchorE) break;
    }
    return 1;
}

void AddMissingCreviceRegions(polyhedron* poly) {
    if (!poly) return;
    for (int64_t f = 0; f < NetFaces(poly); ++f) {
        if (Region(poly, f) != -1) continue;
        const PolyNetFace& nf = poly->netFace[f];
        int64_t best = 0, bestCount = 0;
        for (int64_t k = 0; k < nf.count && k < kMaxFaceVertices; ++k) {
            const int64_t r = RegionSuggestionOfNeighbor2D(poly, f, k);
            if (r == -1) continue;
            int64_t count = 0;
            for (int64_t j = 0; j < nf.count && j < kMaxFaceVertices; ++j)
                if (j != k && RegionSuggestionOfNeighbor2D(poly, f, j) == r) ++count;
            // Counts, for each neighbour region, how many other edges lead to the same region; the
            // most shared wins, a tie going to the later edge. E.g. neighbours 2, 2 and 5 give 2,
            // since no other edge shares 5.
            if (count > 0 && count >= bestCount) {
                best = r;
                bestCount = count;
            }
        }
        // With no region shared by two neighbours the face takes 0; faces filled earlier in this
        // loop already count as neighbours for later ones.
        Region(poly, f) = int16_t(best);
    }
}

void AddCreviceFightingRegionInfo(polyhedron* poly) {
    if (!poly) return;
    int64_t outlines = HighestOutline(poly);
    if (outlines == 0) outlines = NumberOutlines(poly);
    // Every outline is walked: one whose faces all took a later outline's
    // number is simply not found, and the later ones still are.
    for (int64_t n = 1; n <= outlines; ++n) InitCreviceFightingRegionInfoViaEdgeWalking(poly, n);
    for (int64_t n = 1; n <= outlines; ++n) BidirectionallySmearCreviceFightingRegionInfoViaEdgeWalking(poly, n);
    AddMissingCreviceRegions(poly);
    int16_t next = 0;
    // next starts one above the highest region in use, which needs every face to have a region by
    // now, so the splits hand out numbers no face holds.
    for (int64_t f = 0; f < NetFaces(poly); ++f) next = std::max<int16_t>(next, int16_t(Region(poly, f) + 1));
    for (int64_t n = 1; n <= outlines; ++n) SplitSharedCrevices(poly, n, &next);
}
