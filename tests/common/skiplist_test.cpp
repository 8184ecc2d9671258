#include "common/skiplist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

struct SkipListBlock {
    std::unique_ptr<SkipList> list = std::make_unique<SkipList>();
    SkipListBlock() { initialize_skiplist(list.get()); }
    SkipList* operator->() { return list.get(); }
    SkipList* get() { return list.get(); }
};

// The level-1 chain as (key, value) pairs; checks on the way that every level
// is ascending and that every node of a level is also on the level below.
std::vector<std::pair<double, int32_t>> CheckedChain(const SkipList* list) {
    std::vector<std::vector<bool>> onLevel(list->level, std::vector<bool>(kSkipListNodeCount));
    for (int32_t level = 0; level < list->level; ++level) {
        double last = -INFINITY;
        for (int32_t n = list->nodes[0].links[level]; n >= 0; n = list->nodes[n].links[level]) {
            EXPECT_GE(list->nodes[n].key, last);
            last = list->nodes[n].key;
            onLevel[level][n] = true;
            if (level > 0) {
                EXPECT_TRUE(onLevel[level - 1][n]) << "node " << n << " level " << level;
            }
        }
    }
    std::vector<std::pair<double, int32_t>> chain;
    if (list->level >= 1)
        for (int32_t n = list->nodes[0].links[0]; n >= 0; n = list->nodes[n].links[0])
            chain.emplace_back(list->nodes[n].key, list->nodes[n].value);
    return chain;
}

TEST(SkipList, EmptyListFindsNothing) {
    SkipListBlock list;
    for (double x : {-1e300, 0.0, 1.0, 1e300}) {
        EXPECT_EQ(search_skiplist_for_greater_or_equal(list.get(), x), -1);
        EXPECT_EQ(search_skiplist_for_equal(list.get(), x), -1);
    }
}

TEST(SkipList, LaterEqualKeyComesFirst) {
    SkipListBlock list;
    EXPECT_EQ(insert_skiplist(list.get(), 2.0, 10), 1);
    EXPECT_EQ(insert_skiplist(list.get(), 1.0, 11), 2);
    EXPECT_EQ(insert_skiplist(list.get(), 2.0, 12), 3);
    EXPECT_EQ(search_skiplist_for_greater_or_equal(list.get(), 1.5), 3);
    EXPECT_EQ(search_skiplist_for_equal(list.get(), 1.5), -1);
    EXPECT_EQ(search_skiplist_for_equal(list.get(), 1.0), 2);
    EXPECT_EQ(search_skiplist_for_greater_or_equal(list.get(), 2.5), -1);
}

// The level generator from seed 12345, worked out in Python: each draw
// replaces the state by ((state·214013 + 2531011) mod 2^32 >> 16) AND 0x7FFF
// and a node's level is the draw's trailing zero bits plus one. After a few
// hundred draws the 15-bit state runs round a cycle of 135.
TEST(SkipList, LevelsFollowTheGenerator) {
    SkipListBlock list;
    list->randomState = 12345;
    const uint32_t states[6] = {7584, 24804, 15502, 17893, 25701, 18431};
    const int32_t levels[12] = {6, 3, 2, 1, 1, 1, 2, 4, 1, 1, 2, 3};
    for (int32_t i = 0; i < 12; ++i) {
        const int32_t n = insert_skiplist(list.get(), double(i), i);
        if (i < 6) EXPECT_EQ(list->randomState, states[i]) << i;
        int32_t on = 0;  // the levels whose chain holds node n
        for (int32_t level = 0; level < list->level; ++level)
            for (int32_t m = list->nodes[0].links[level]; m >= 0; m = list->nodes[m].links[level]) on += m == n;
        EXPECT_EQ(on, levels[i]) << i;
    }
    EXPECT_EQ(list->level, 6);
    std::vector<uint32_t> drawn;
    for (int32_t i = 0; i < 1000 + 270; ++i) {
        insert_skiplist(list.get(), 100.0 + i, i);
        if (i >= 1000) drawn.push_back(list->randomState);
    }
    for (size_t k = 0; k < 135; ++k) EXPECT_EQ(drawn[k], drawn[k + 135]) << k;
    EXPECT_NE(drawn[0], drawn[1]);
}

// A draw of 0 from the level generator must still put the node on level 1.
TEST(SkipList, ZeroLevelDrawStaysReachable) {
    uint32_t seed = 0;
    while ((((seed * 214013u + 2531011u) >> 16) & 0x7FFFu) != 0) ++seed;
    SkipListBlock list;
    insert_skiplist(list.get(), 5.0, 1);
    list->randomState = seed;
    int32_t n = insert_skiplist(list.get(), 3.0, 2);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(search_skiplist_for_equal(list.get(), 3.0), n);
    EXPECT_EQ(search_skiplist_for_greater_or_equal(list.get(), 4.0), 1);
    EXPECT_EQ(CheckedChain(list.get()).size(), 2u);
}

// A full block of inserts agrees with a multimap in which each new key goes
// before the equal keys already there; the insert after that is refused.
TEST(SkipList, FullBlockAgreesWithMultimap) {
    for (uint32_t seed : {1u, 77u}) {
        SkipListBlock list;
        list->randomState = seed;
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> small(0, 999);
        std::uniform_real_distribution<double> wide(-1e6, 1e6);
        std::multimap<double, int32_t> model;
        const int32_t capacity = kSkipListNodeCount - 1;
        for (int32_t i = 0; i < capacity; ++i) {
            double key = (i % 3 == 0) ? wide(rng) : small(rng) * 0.5;
            ASSERT_EQ(insert_skiplist(list.get(), key, i), i + 1);
            model.emplace_hint(model.lower_bound(key), key, i);
        }
        EXPECT_EQ(insert_skiplist(list.get(), 0.25, -7), -1);
        EXPECT_EQ(insert_skiplist(list.get(), 1e9, -8), -1);

        std::vector<std::pair<double, int32_t>> expected(model.begin(), model.end());
        EXPECT_EQ(CheckedChain(list.get()), expected);

        for (int probe = 0; probe < 2000; ++probe) {
            double x = (probe % 2) ? small(rng) * 0.5 : wide(rng);
            auto it = model.lower_bound(x);
            int32_t n = search_skiplist_for_greater_or_equal(list.get(), x);
            if (it == model.end()) {
                EXPECT_EQ(n, -1);
                continue;
            }
            ASSERT_GE(n, 1);
            EXPECT_EQ(list->nodes[n].key, it->first);
            EXPECT_EQ(list->nodes[n].value, it->second);
            int32_t e = search_skiplist_for_equal(list.get(), x);
            EXPECT_EQ(e, it->first == x ? n : -1);
        }
    }
}

// Inserting a batch leaves the list as inserting its keys one by one does,
// every byte alike, whatever the keys: equal keys, zeros of both signs,
// keys in order and against it, more than the block holds, keys that are
// not numbers, and a list that already holds nodes.
TEST(SkipList, BatchInsertLeavesTheListAsSingleInserts) {
    struct Case {
        const char* name;
        int32_t count;
        double (*key)(int32_t i, std::mt19937& rng);
        int32_t before;  // keys inserted one by one first
    };
    const Case cases[] = {
        {"empty batch", 0, [](int32_t, std::mt19937&) { return 0.0; }, 0},
        {"one key", 1, [](int32_t, std::mt19937&) { return 3.5; }, 0},
        {"random", 20000, [](int32_t, std::mt19937& r) { return std::uniform_real_distribution<double>(-1, 1)(r); }, 0},
        {"many equal", 5000, [](int32_t i, std::mt19937&) { return double(i % 7); }, 0},
        {"signed zeros", 300, [](int32_t i, std::mt19937&) { return i % 2 ? 0.0 : -0.0; }, 0},
        {"ascending", 3000, [](int32_t i, std::mt19937&) { return double(i); }, 0},
        {"descending", 3000, [](int32_t i, std::mt19937&) { return -double(i); }, 0},
        {"past the block", kSkipListNodeCount + 40,
         [](int32_t, std::mt19937& r) { return double(std::uniform_int_distribution<int>(0, 999)(r)); }, 0},
        {"not a number", 500,
         [](int32_t i, std::mt19937&) { return i == 250 ? std::nan("") : double((i * 37) % 101); }, 0},
        {"after single inserts", 2000, [](int32_t i, std::mt19937&) { return double((i * 13) % 50); }, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(59);
        std::vector<double> keys;
        std::vector<int32_t> values;
        for (int32_t i = 0; i < c.before + c.count; ++i) keys.push_back(c.key(i, rng)), values.push_back(1000 + i);
        SkipListBlock single, batch;
        single->randomState = batch->randomState = 12345;
        int32_t singleRefused = 0;
        for (int32_t i = 0; i < c.before + c.count; ++i) singleRefused += insert_skiplist(single.get(), keys[i], values[i]) < 0;
        for (int32_t i = 0; i < c.before; ++i) insert_skiplist(batch.get(), keys[i], values[i]);
        const int32_t batchRefused =
            insert_skiplist_all(batch.get(), keys.data() + c.before, values.data() + c.before, c.count);
        EXPECT_EQ(batchRefused, singleRefused);
        EXPECT_EQ(std::memcmp(single.get(), batch.get(), sizeof(SkipList)), 0);
        if (c.count > 1 && std::string(c.name) != "not a number") {
            EXPECT_EQ(CheckedChain(batch.get()).size(), size_t(std::min(c.before + c.count, kSkipListNodeCount - 1)));
        }
    }
}

TEST(Sorting, CompanionsFollowKeys) {
    float keys[] = {3, 1, 2};
    int64_t companions[] = {'a', 'b', 'c'};
    fsort(keys, companions, 0, 2);
    EXPECT_EQ(std::vector<float>(keys, keys + 3), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(std::vector<int64_t>(companions, companions + 3),
              (std::vector<int64_t>{'b', 'c', 'a'}));
}

// Against std::sort, for every length up to a few hundred, with few and many
// distinct keys; each companion must stay with its key.
TEST(Sorting, AgreesWithStdSort) {
    std::mt19937 rng(5);
    for (int length = 1; length < 300; length += (length < 20 ? 1 : 37)) {
        for (int distinct : {2, 1000000}) {
            std::uniform_int_distribution<int64_t> draw(0, distinct - 1);
            std::vector<int64_t> keys(length), companions(length);
            std::vector<float> fkeys(length);
            std::vector<void*> refs(length);
            for (int i = 0; i < length; ++i) {
                keys[i] = draw(rng);
                companions[i] = keys[i] * 7 + 3;
                fkeys[i] = float(keys[i]);
                refs[i] = reinterpret_cast<void*>(static_cast<intptr_t>(keys[i] + 1));
            }
            std::vector<int64_t> expected = keys;
            std::sort(expected.begin(), expected.end());
            sort(keys.data(), companions.data(), 0, length - 1);
            fsort_with_pointers(fkeys.data(), refs.data(), 0, length - 1);
            EXPECT_EQ(keys, expected);
            for (int i = 0; i < length; ++i) {
                EXPECT_EQ(companions[i], keys[i] * 7 + 3);
                EXPECT_EQ(fkeys[i], float(expected[i]));
                EXPECT_EQ(reinterpret_cast<intptr_t>(refs[i]), expected[i] + 1);
            }
        }
    }
}

// A long run of equal keys splits off one element per step; the sort must
// not need a stack frame per element.
TEST(Sorting, LongRunOfEqualKeys) {
    const int length = 20000;
    std::vector<float> keys(length, 1.0f);
    std::vector<int64_t> companions(length);
    for (int i = 0; i < length; ++i) companions[i] = i;
    fsort(keys.data(), companions.data(), 0, length - 1);
    std::sort(companions.begin(), companions.end());
    for (int i = 0; i < length; ++i) ASSERT_EQ(companions[i], i);
}

// The printouts walk every level (the dump) or level 1 with the caller's face
// word (the connections); an empty list prints nothing, or an empty line.
TEST(SkipList, Printouts) {
    SkipListBlock list;
    testing::internal::CaptureStdout();
    print_skiplist(list.get());
    print_skiplist_for_connections(list.get());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n");

    list->randomState = 1;
    const double keys[] = {2.5, -1, 7};
    for (int i = 0; i < 3; ++i) list->nodes[insert_skiplist(list.get(), keys[i], 10 + i)].face = 20 + i;
    std::string want;
    char line[128];
    for (int32_t level = 0; level < list->level; ++level) {
        want += "Level " + std::to_string(level) + ": ";
        for (int32_t n = list->nodes[0].links[level]; n >= 0; n = list->nodes[n].links[level]) {
            std::snprintf(line, sizeof line, "(%f, %d) ", list->nodes[n].key, list->nodes[n].value);
            want += line;
        }
        want += "\n";
    }
    testing::internal::CaptureStdout();
    print_skiplist(list.get());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), want);
    testing::internal::CaptureStdout();
    print_skiplist_for_connections(list.get());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "(-1.000000, 11;   face 21) (2.500000, 10;   face 20) (7.000000, 12;   face 22) \n");
    EXPECT_EQ(ffs_manually(), 0);
}

}  // namespace
