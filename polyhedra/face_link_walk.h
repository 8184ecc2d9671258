// Linking faces across shared edges through a table of their edges: an open
// hash table of the face and edge that registered each (its two vertex
// numbers are read from that face), each edge registered once, by the face
// that held it first. Shared by the 3D face links and the net face links,
// which run it over their own face records.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "common/memory.h"
#include "common/skiplist.h"

// As many edges as the sorted net-edge index held: past them, edges stay
// unlinked.
inline constexpr int64_t kMaxLinkedEdges = kSkipListNodeCount - 1;

// One registered edge; face -1 marks a free slot.
struct LinkedEdge {
    int32_t face, edge;
};

struct EdgeTable {
    LinkedEdge* slot = nullptr;
    size_t slots = 0;
    int64_t registered = 0;
};

// An empty table with room for `edges` registrations (at most
// kMaxLinkedEdges); false when it cannot be had.
inline bool OpenEdgeTable(EdgeTable* table, int64_t edges) {
    if (edges > kMaxLinkedEdges) edges = kMaxLinkedEdges;
    size_t slots = 16;
    while (slots < size_t(2 * edges)) slots *= 2;
    *table = EdgeTable{static_cast<LinkedEdge*>(RobustNewPtr(slots * sizeof(LinkedEdge))), slots, 0};
    if (!table->slot) return false;
    for (size_t i = 0; i < slots; ++i) table->slot[i].face = -1;
    return true;
}

inline void CloseEdgeTable(EdgeTable* table) {
    RobustDisposePtr(&table->slot);
    table->slots = 0;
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

// The slot of the edge joining vertices low < high: the one registering it,
// or the free slot where it would go.
template <typename Face>
size_t EdgeSlot(const Face* faces, const EdgeTable* table, int64_t low, int64_t high) {
    const size_t mask = table->slots - 1;
    // Whether the slot's edge is this one.
    auto same = [&](const LinkedEdge& s) {
        const Face& G = faces[s.face];
        const int64_t c = G.vertex[s.edge], d = G.vertex[(s.edge + 1) % G.count];
        return (c < d ? c : d) == low && (c < d ? d : c) == high;
    };
    size_t i = size_t((uint64_t(low) * 0x9E3779B97F4A7C15ull) ^ (uint64_t(high) * 0xC2B2AE3D27D4EB4Full)) >> 7;
    for (i &= mask; table->slot[i].face >= 0 && !same(table->slot[i]); i = (i + 1) & mask) {
    }
    return i;
}

// Links faces first .. end - 1 against the table. For edge k of face f
// already registered by face g at edge e: f's neighbour across k becomes g,
// at position (e + 1) mod g's count, and g's across e becomes f likewise (a
// third face over one edge relinks the registering face). Otherwise the edge
// is registered; with the table full it stays unlinked. Counts each edge's
// start vertex in uses.
template <typename Face>
void LinkFacesThroughEdgeTable(Face* faces, int64_t first, int64_t end, uint16_t* uses, int64_t vertexLimit,
                               EdgeTable* table) {
    const int64_t room = std::min<int64_t>(kMaxLinkedEdges, int64_t(table->slots / 2));
    for (int64_t f = first; f < end; ++f) {
        Face& F = faces[f];
        for (int64_t k = 0; k < F.count; ++k) {
            const int64_t a = F.vertex[k], b = F.vertex[(k + 1) % F.count];
            if (a >= 0 && a < vertexLimit) ++uses[a];
            const int64_t low = a < b ? a : b, high = a < b ? b : a;
            LinkedEdge& slot = table->slot[EdgeSlot(faces, table, low, high)];
            if (slot.face >= 0) {
                LinkAcross(faces, f, k, slot.face, slot.edge);
            } else if (table->registered < room) {
                slot = LinkedEdge{int32_t(f), int32_t(k)};
                ++table->registered;
            }
        }
    }
}

// Links faces first .. end - 1 among themselves alone; false, with nothing
// linked, when the table cannot be had.
template <typename Face>
bool LinkFacesAfresh(Face* faces, int64_t first, int64_t end, uint16_t* uses, int64_t vertexLimit) {
    int64_t edges = 0;
    for (int64_t f = first; f < end; ++f) edges += faces[f].count > 0 ? faces[f].count : 0;
    EdgeTable table;
    if (!OpenEdgeTable(&table, edges)) return false;
    LinkFacesThroughEdgeTable(faces, first, end, uses, vertexLimit, &table);
    CloseEdgeTable(&table);
    return true;
}
