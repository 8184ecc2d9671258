// Linking faces across shared edges through an edge index (a SkipList keyed
// by the smaller vertex number, valued by the larger, the node's spare words
// holding the face and edge that registered it). Shared by the 3D face links
// and the net face links, which run it over their own face records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/memory.h"
#include "common/skiplist.h"

// The first node registering edge (low, high), or -1.
inline int32_t find_matching_edge_element(const SkipList* list, int64_t low, int64_t high) {
    for (int32_t n = search_skiplist_for_equal(list, double(low)); n > 0; n = list->nodes[n].links[0]) {
        if (list->nodes[n].key != double(low)) break;
        if (list->nodes[n].value == high) return n;
    }
    return -1;
}

// Edge k of face f and edge e of face g become each other's neighbours.
template <typename Face>
void LinkAcross(Face* faces, int64_t f, int64_t k, int64_t g, int64_t e) {
    Face &F = faces[f], &G = faces[g];
    F.neighbour[k] = g;
    F.neighbourEdge[k] = (e + 1) % G.count;
    G.neighbour[e] = f;
    G.neighbourEdge[e] = (k + 1) % F.count;
}

// Links faces first .. end - 1 against the index. For edge k of face f
// already registered by face g at edge e: f's neighbour across k becomes g,
// at position (e + 1) mod g's count, and g's across e becomes f likewise (a
// third face over one edge relinks the registering face). Otherwise the edge
// is registered; with the index full it stays unlinked. Counts each edge's
// start vertex in uses.
template <typename Face>
void LinkFacesThroughEdgeIndex(Face* faces, int64_t first, int64_t end, uint16_t* uses, int64_t vertexLimit,
                               SkipList* list) {
    for (int64_t f = first; f < end; ++f) {
        Face& F = faces[f];
        for (int64_t k = 0; k < F.count; ++k) {
            const int64_t a = F.vertex[k], b = F.vertex[(k + 1) % F.count];
            if (a >= 0 && a < vertexLimit) ++uses[a];
            const int64_t low = a < b ? a : b, high = a < b ? b : a;
            const int32_t n = find_matching_edge_element(list, low, high);
            if (n > 0) {
                const int64_t g = list->nodes[n].face, e = list->nodes[n].unused;
                if (g < 0 || e < 0) continue;
                LinkAcross(faces, f, k, g, e);
            } else {
                const int32_t added = insert_skiplist(list, double(low), int32_t(high));
                if (added >= 0) {
                    list->nodes[added].face = int32_t(f);
                    list->nodes[added].unused = int32_t(k);
                }
            }
        }
    }
}

// One registered edge of a fresh linking's table; face -1 marks a free slot.
struct LinkedEdge {
    int64_t low, high;
    int32_t face, edge;
};

// Links faces first .. end - 1 as LinkFacesThroughEdgeIndex does into an
// empty index, through a hash table of their edges instead: an edge is
// registered only when no face holds it yet, so the index's first match is
// its only one and the table finds the same. As the index, it registers at
// most kSkipListNodeCount - 1 edges and leaves later ones unlinked. False,
// with nothing linked, when the table cannot be had.
template <typename Face>
bool LinkFacesAfresh(Face* faces, int64_t first, int64_t end, uint16_t* uses, int64_t vertexLimit) {
    int64_t edges = 0;
    for (int64_t f = first; f < end; ++f) edges += faces[f].count > 0 ? faces[f].count : 0;
    if (edges > kSkipListNodeCount - 1) edges = kSkipListNodeCount - 1;
    size_t slots = 16;
    while (slots < size_t(2 * edges)) slots *= 2;
    auto* table = static_cast<LinkedEdge*>(RobustNewPtr(slots * sizeof(LinkedEdge)));
    if (!table) return false;
    for (size_t i = 0; i < slots; ++i) table[i].face = -1;
    int64_t registered = 0;
    for (int64_t f = first; f < end; ++f) {
        Face& F = faces[f];
        for (int64_t k = 0; k < F.count; ++k) {
            const int64_t a = F.vertex[k], b = F.vertex[(k + 1) % F.count];
            if (a >= 0 && a < vertexLimit) ++uses[a];
            const int64_t low = a < b ? a : b, high = a < b ? b : a;
            size_t i = size_t((uint64_t(low) * 0x9E3779B97F4A7C15ull) ^ (uint64_t(high) * 0xC2B2AE3D27D4EB4Full)) >> 7;
            for (i &= slots - 1; table[i].face >= 0 && (table[i].low != low || table[i].high != high);
                 i = (i + 1) & (slots - 1)) {
            }
            LinkedEdge& slot = table[i];
            if (slot.face >= 0) {
                LinkAcross(faces, f, k, slot.face, slot.edge);
            } else if (++registered <= kSkipListNodeCount - 1) {
                slot = LinkedEdge{low, high, int32_t(f), int32_t(k)};
            }
        }
    }
    RobustDisposePtr(&table);
    return true;
}
