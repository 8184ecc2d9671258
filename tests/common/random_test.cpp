#include "common/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <set>
#include <vector>

namespace {

// The automaton simulated cell by cell, with no tables.
uint32_t NaiveGeneration(uint32_t w) {
    uint32_t next = 0;
    for (int p = 0; p < 32; p++) {
        const int left = (w >> ((p + 1) & 31)) & 1, centre = (w >> p) & 1, right = (w >> ((p + 31) & 31)) & 1;
        const int rule30 = left ^ (centre | right);
        next |= uint32_t(rule30) << p;
    }
    return next;
}

TEST(Random, SeedZeroGrowsTheSingleCell) {
    Rule30State s;
    InitRule30Seeded(&s, 0);
    EXPECT_EQ(Rule30Word(&s), 0x40u);
    EXPECT_EQ(GetRule30Bits(&s), 0);
    EXPECT_EQ(Rule30Word(&s), 0xE0u);
}

TEST(Random, Rule30MatchesANaiveSimulation) {
    for (uint32_t seed : {0u, 1u, 0xDEADBEEFu, 0x80000000u, 0xFFFFFFFFu, 123456789u}) {
        Rule30State s;
        InitRule30Seeded(&s, seed);
        uint32_t w = Rule30Word(&s);
        EXPECT_EQ(w, (seed & 0xFFFFFF00u) | ((seed + 64) & 0xFFu));
        for (int g = 0; g < 300; g++) {
            w = NaiveGeneration(w);
            ASSERT_EQ(GetRule30Bits(&s), int(w & 1)) << seed << " " << g;
            ASSERT_EQ(Rule30Word(&s), w) << seed << " " << g;
        }
        // Multi-bit draws collect the same bits, first bit highest.
        Rule30State t = s;
        uint32_t expect = 0;
        for (int i = 0; i < 16; i++) expect = (expect << 1) | ((w = NaiveGeneration(w)) & 1);
        EXPECT_EQ(uint16_t(GetRule30Short(&t)), expect);
        uint32_t nyb = 0;
        for (int i = 0; i < 4; i++) nyb = (nyb << 1) | ((w = NaiveGeneration(w)) & 1);
        EXPECT_EQ(uint32_t(GetRule30Nybble(&t)), nyb);
        uint32_t f = 0;
        for (int i = 0; i < 23; i++) f = (f << 1) | ((w = NaiveGeneration(w)) & 1);
        EXPECT_EQ(GetRule30UnitFloat(&t), float(f) / 8388608.0f);
        EXPECT_EQ(Rule30Word(&t), w);
    }
}

TEST(Random, SamplingReadsCellsWithoutAdvancing) {
    Rule30State s;
    InitRule30Seeded(&s, 0x12345678u);
    const uint32_t w = Rule30Word(&s);
    for (int n = 0; n < 32; n++) EXPECT_EQ(SampleRule30Bit(&s, n), int((w >> (31 - n)) & 1));
    EXPECT_EQ(SampleRule30Bit(&s, 31), s.cells[3] & 1);
    EXPECT_EQ(SampleRule30Bit(&s, 32), 0);
    EXPECT_EQ(SampleRule30Bit(&s, -1), 0);
    EXPECT_EQ(Rule30Word(&s), w);
}

TEST(Random, EqualSeedsGiveEqualStreams) {
    Rule30State a, b;
    InitRule30Seeded(&a, 99);
    InitRule30Seeded(&b, 99);
    for (int i = 0; i < 100; i++) ASSERT_EQ(GetRule30Short(&a), GetRule30Short(&b));
}

// The draws of seed 99, from a rule-30 simulation in Python (the word
// W' = rotr(W, 1) XOR (W OR rotl(W, 1)), sixteen bit-0 values a short):
// the short and its low fifteen bits.
TEST(Random, PositiveShortsAreTheShortsWithoutTheSign) {
    const int16_t shorts[] = {8970, -11142, -10342, -718, 28467, 16371, 29081, -10939};
    const int16_t positive[] = {8970, 21626, 22426, 32050, 28467, 16371, 29081, 21829};
    Rule30State a, b;
    InitRule30Seeded(&a, 99);
    InitRule30Seeded(&b, 99);
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(GetRule30Short(&a), shorts[i]) << i;
        EXPECT_EQ(GetRule30ShortPositive(&b), positive[i]) << i;
    }
    // Past the pinned ones, against the naive simulation.
    uint32_t w = Rule30Word(&b);
    for (int i = 0; i < 200; i++) {
        uint32_t expect = 0;
        for (int k = 0; k < 16; k++) expect = (expect << 1) | ((w = NaiveGeneration(w)) & 1);
        ASSERT_EQ(GetRule30ShortPositive(&b), int16_t(expect & 0x7FFF)) << i;
    }
}

TEST(Random, MaskOfAllOnes) {
    const std::pair<int64_t, int64_t> cases[] = {{-5, 1}, {0, 1}, {1, 1}, {2, 3}, {3, 3}, {4, 7},
                                                 {7, 7}, {8, 15}, {3000000000LL, 2147483647}};
    for (auto [x, m] : cases) EXPECT_EQ(twoNminus1_GE_x(x), m) << x;
}

// The low sixteen bits of a random() value as a signed short, and the
// ranged draw written out from its definition: d = that short >> 4,
// v = lo + (d AND mask) until v <= hi.
int64_t LowShort(long r) {
    const int64_t v = r & 0xFFFF;
    return v >= 32768 ? v - 65536 : v;
}

TEST(Random, QDRandomIsTheLowShortOfRandom) {
    for (unsigned seed : {1u, 7u, 12345u}) {
        srandom(seed);
        std::vector<long> stream(300);
        for (long& r : stream) r = random();
        srandom(seed);
        bool negative = false;
        for (long r : stream) {
            const int16_t v = QDRandom();
            ASSERT_EQ(v, LowShort(r)) << seed;
            negative |= v < 0;
        }
        EXPECT_TRUE(negative) << "no draw with the sign bit set for seed " << seed;
    }
#ifdef __GLIBC__
    // glibc's stream of seed 1: 0x6B8B4567, 0x327B23C6, 0x643C9869, ...
    srandom(1);
    for (int16_t v : {17767, 9158, -26519, 18547, -9135, 23807}) EXPECT_EQ(QDRandom(), v);
#endif
}

TEST(Random, RangedDrawsFollowTheirSeed) {
    const struct { unsigned seed; int64_t a, b, mask; } cases[] = {
        {7, 10, 1, 15}, {11, -100, 100, 255}, {3, 5, 5, 1}, {9, 0, 4095, 4095}, {9, -2048, 2047, 4095}};
    for (const auto& c : cases) {
        const int64_t lo = std::min(c.a, c.b), hi = std::max(c.a, c.b);
        srandom(c.seed);
        std::vector<long> stream(5000);
        for (long& r : stream) r = random();
        srandom(c.seed);
        size_t next = 0;
        for (int i = 0; i < 200; i++) {
            int64_t v;
            do v = lo + ((LowShort(stream[next++]) >> 4) & c.mask);
            while (v > hi);
            ASSERT_EQ(RandomRange(c.a, c.b), v) << c.seed << " " << i;
        }
    }
#ifdef __GLIBC__
    srandom(7);
    for (int64_t v : {5, 4, 7, 2, 8, 10, 6, 4, 8, 9, 8, 7}) EXPECT_EQ(RandomRange(10, 1), v);
    srandom(11);
    for (int64_t v : {87, 21, 3, -34, 42, 45, 99, -3}) EXPECT_EQ(RandomRange(-100, 100), v);
#endif
    // The whole range of ten values is reached.
    srandom(7);
    std::set<int64_t> seen;
    for (int i = 0; i < 2000; i++) seen.insert(RandomRange(10, 1));
    EXPECT_EQ(seen, (std::set<int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

// Seeds 5 and 0xC0FFEE, drawn in a Python rule-30 simulation with the same
// definition over signed shorts.
TEST(Random, Rule30RangedDrawsFollowTheirSeed) {
    Rule30State s;
    InitRule30Seeded(&s, 5);
    for (int64_t v : {0, -1, -3, -2, -3, 3, 2, 2, -2, -3, 1, 3}) EXPECT_EQ(GetRule30RandomRange(-3, 3, &s), v);
    InitRule30Seeded(&s, 0xC0FFEE);
    for (int64_t v : {-869, 762, 617, 978, -920, -119, -813, 989})
        EXPECT_EQ(GetRule30RandomRange(1000, -1000, &s), v);
    // Further on, against the naive simulation; mask 7 for a span of 6.
    InitRule30Seeded(&s, 5);
    uint32_t w = Rule30Word(&s);
    std::set<int64_t> seen;
    for (int i = 0; i < 500; i++) {
        int64_t v;
        do {
            uint32_t bits = 0;
            for (int k = 0; k < 16; k++) bits = (bits << 1) | ((w = NaiveGeneration(w)) & 1);
            v = -3 + (int64_t(int16_t(bits)) & 7);
        } while (v > 3);
        ASSERT_EQ(GetRule30RandomRange(3, -3, &s), v) << i;
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 7u);
}

// The clock seeds random(): the stream after it is the stream of srandom
// with the time in seconds, for a time within the call.
TEST(Random, ReseedingSeedsFromTheClock) {
    srandom(1);
    const long unseeded = random();
    const time_t before = std::time(nullptr);
    ReseedOSRandomNumbers();
    const time_t after = std::time(nullptr);
    long drawn[4];
    for (long& r : drawn) r = random();
    bool matches = false;
    for (time_t t = before; t <= after; ++t) {
        srandom(static_cast<unsigned>(t));
        bool all = true;
        for (long r : drawn) all = all && random() == r;
        matches = matches || all;
    }
    EXPECT_TRUE(matches);
    EXPECT_NE(drawn[0], unseeded);
}

// Ranges at the ends of the 64-bit line neither overflow nor leave the range.
TEST(Random, RangesAtTheEndsOfTheLine) {
    constexpr int64_t kMin = INT64_MIN, kMax = INT64_MAX;
    srandom(3);
    Rule30State s;
    InitRule30Seeded(&s, 9);
    for (int i = 0; i < 200; i++) {
        const int64_t top = RandomRange(kMax - 2, kMax);
        ASSERT_TRUE(top >= kMax - 2) << top;
        const int64_t bottom = GetRule30RandomRange(kMin + 5, kMin, &s);
        ASSERT_TRUE(bottom <= kMin + 5) << bottom;
        RandomRange(kMin, kMax);  // any value; must not overflow
        GetRule30RandomRange(kMax, kMin, &s);
    }
}

// The clock-seeded forms seed with the time in seconds: the word is the
// seed's, the last byte raised by 64, for a time within the test's run.
TEST(Random, TimeSeededStreams) {
    for (auto init : {InitRule30, InitRule30TimeSeeded}) {
        const uint32_t before = static_cast<uint32_t>(std::time(nullptr));
        Rule30State s;
        init(&s);
        const uint32_t after = static_cast<uint32_t>(std::time(nullptr));
        bool matches = false;
        for (uint32_t t = before; t <= after; ++t) {
            Rule30State expected;
            InitRule30Seeded(&expected, t);
            matches |= Rule30Word(&s) == Rule30Word(&expected);
        }
        EXPECT_TRUE(matches);
    }
    // The old generator's seed is not this system's: random() goes on as it was.
    srandom(5);
    const long first = random();
    srandom(5);
    QevSetQDGlobalsRandomSeed(1234);
    EXPECT_EQ(random(), first);
}

}  // namespace
