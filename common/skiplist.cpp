#include "common/skiplist.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

constexpr int32_t kHead = 0;
constexpr int32_t kLastNode = kSkipListNodeCount - 1;

// The level generator: a 15-bit linear congruential draw. A node's level is
// the number of trailing zero bits of the draw plus one. A draw of 0 would
// give no level at all and leave the node unreachable; it gets level 1.
int32_t DrawSkipListLevel(SkipList* list) {
    uint32_t draw = ((list->randomState * 214013u + 2531011u) >> 16) & 0x7FFFu;
    list->randomState = draw;
    if (draw == 0) return 1;
    return __builtin_ctz(draw) + 1;
}

// Walks down from the top level; on return update[i] holds, for each level
// i + 1, the last node whose key is < x.
int32_t FindPredecessor(const SkipList* list, double x, int32_t* update) {
    int32_t at = kHead;
    for (int32_t i = list->level - 1; i >= 0; --i) {
        for (;;) {
            int32_t next = list->nodes[at].links[i];
            if (next < 0 || !(list->nodes[next].key < x)) break;
            at = next;
        }
        if (update) update[i] = at;
    }
    return at;
}

template <class Key, class Companion>
void QuicksortWithCompanions(Key* keys, Companion* companions, int64_t lo, int64_t hi) {
    auto swapElements = [&](int64_t a, int64_t b) {
        std::swap(keys[a], keys[b]);
        std::swap(companions[a], companions[b]);
    };
    while (lo < hi) {
        if (hi - 1 == lo) {
            if (keys[lo] > keys[hi]) swapElements(lo, hi);
            return;
        }
        int64_t mid = lo + (hi - lo) / 2;
        swapElements(mid, hi);
        Key pivot = keys[hi];
        int64_t i = lo, j = hi;
        for (;;) {
            while (i < j && keys[i] <= pivot) ++i;
            while (j > i && keys[j] >= pivot) --j;
            if (i < j)
                swapElements(i, j);
            else
                break;
        }
        swapElements(i, hi);
        // Recurse into the smaller side and loop on the larger: the result is
        // the same whichever side goes first, and the stack stays logarithmic
        // even for runs of equal keys, which always split off one element.
        if (i - lo < hi - i) {
            QuicksortWithCompanions(keys, companions, lo, i - 1);
            lo = i + 1;
        } else {
            QuicksortWithCompanions(keys, companions, i + 1, hi);
            hi = i - 1;
        }
    }
}

}  // namespace

void initialize_skiplist(SkipList* list) {
    for (int32_t& link : list->nodes[kHead].links) link = -1;
    list->level = 0;
    list->count = 1;
    list->randomState = arc4random();
}

int32_t insert_skiplist(SkipList* list, double key, int32_t value) {
    int32_t update[kSkipListMaxLevel];
    FindPredecessor(list, key, update);
    int32_t nodeLevel = DrawSkipListLevel(list);

    int32_t n = list->count;
    if (list->count < INT32_MAX) ++list->count;
    if (n > kLastNode) return -1;

    for (int32_t i = list->level; i < nodeLevel; ++i) update[i] = kHead;
    if (nodeLevel > list->level) list->level = nodeLevel;

    SkipListNode& node = list->nodes[n];
    node.key = key;
    node.value = value;
    for (int32_t i = 0; i < kSkipListMaxLevel; ++i) {
        if (i < nodeLevel) {
            node.links[i] = list->nodes[update[i]].links[i];
            list->nodes[update[i]].links[i] = n;
        } else {
            node.links[i] = -1;
        }
    }
    return n;
}

int32_t insert_skiplist_all(SkipList* list, const double* keys, const int32_t* values, int32_t n) {
    int32_t refused = 0;
    // A list that holds nodes already, or a key that is not a number (which
    // orders nothing), takes the keys one insert at a time.
    bool bulk = list->count == 1 && list->level == 0;
    for (int32_t i = 0; bulk && i < n; ++i) bulk = !std::isnan(keys[i]);
    if (!bulk) {
        for (int32_t i = 0; i < n; ++i) refused += insert_skiplist(list, keys[i], values[i]) < 0;
        return refused;
    }
    // Each node where its insert would put it, with the level its insert
    // would draw; a refused insert draws one too.
    std::vector<std::pair<double, int32_t>> order;  // key, node
    order.reserve(size_t(std::max(n, 0)));
    for (int32_t i = 0; i < n; ++i) {
        const int32_t nodeLevel = DrawSkipListLevel(list);
        const int32_t node = list->count;
        if (list->count < INT32_MAX) ++list->count;
        if (node > kLastNode) {
            ++refused;
            continue;
        }
        if (nodeLevel > list->level) list->level = nodeLevel;
        SkipListNode& at = list->nodes[node];
        at.key = keys[i];
        at.value = values[i];
        for (int32_t k = 0; k < kSkipListMaxLevel; ++k) at.links[k] = k < nodeLevel ? 0 : -1;
        order.emplace_back(keys[i], node);
    }
    // In key order; of equal keys the later insert comes first, as an
    // insert goes before the equal keys already there.
    std::sort(order.begin(), order.end(), [](const std::pair<double, int32_t>& a, const std::pair<double, int32_t>& b) {
        return a.first < b.first || (!(b.first < a.first) && a.second > b.second);
    });
    // Each level's chain: its nodes in key order.
    int32_t last[kSkipListMaxLevel];
    for (int32_t& l : last) l = kHead;
    for (const auto& [key, node] : order)
        for (int32_t k = 0; k < kSkipListMaxLevel && list->nodes[node].links[k] == 0; ++k) {
            list->nodes[last[k]].links[k] = node;
            last[k] = node;
        }
    for (int32_t k = 0; k < list->level; ++k) list->nodes[last[k]].links[k] = -1;
    return refused;
}

int32_t search_skiplist_for_greater_or_equal(const SkipList* list, double x) {
    if (list->level < 1) return -1;
    int32_t at = FindPredecessor(list, x, nullptr);
    return list->nodes[at].links[0];
}

int32_t search_skiplist_for_equal(const SkipList* list, double x) {
    int32_t n = search_skiplist_for_greater_or_equal(list, x);
    if (n >= 0 && list->nodes[n].key == x) return n;
    return -1;
}

void print_skiplist(const SkipList* list) {
    if (list->level < 1) return;
    for (int32_t i = 0; i < list->level; ++i) {
        std::printf("Level %d: ", i);
        for (int32_t n = list->nodes[kHead].links[i]; n >= 0; n = list->nodes[n].links[i])
            std::printf("(%f, %d) ", list->nodes[n].key, list->nodes[n].value);
        std::printf("\n");
    }
}

void print_skiplist_for_connections(const SkipList* list) {
    if (list->level >= 1) {
        for (int32_t n = list->nodes[kHead].links[0]; n >= 0; n = list->nodes[n].links[0])
            std::printf("(%f, %d;   face %d) ", list->nodes[n].key, list->nodes[n].value,
                        list->nodes[n].face);
    }
    std::printf("\n");
}

int ffs_manually() { return 0; }

void sort(int64_t* keys, int64_t* companions, int64_t lo, int64_t hi) {
    QuicksortWithCompanions(keys, companions, lo, hi);
}

void fsort(float* keys, int64_t* companions, int64_t lo, int64_t hi) {
    QuicksortWithCompanions(keys, companions, lo, hi);
}

void fsort_with_pointers(float* keys, void** refs, int64_t lo, int64_t hi) {
    QuicksortWithCompanions(keys, refs, lo, hi);
}
