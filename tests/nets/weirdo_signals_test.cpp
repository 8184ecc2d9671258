// Weirdo groups by their signals on a hand-built set: two shared signals
// join groups under one number, one does not; fragments own the groups they
// share a signal with, two at most, the lowest first.
#include <gtest/gtest.h>

#include <vector>

#include "nets/edge_order.h"
#include "nets/net_grow.h"
#include "nets/weirdo_signals.h"
#include "polyhedra/shape_codes.h"
#include "tests/polyhedra/poly_fixture.h"

namespace {

TEST(WeirdoSignals, ClusteringAndPairingOnAHandBuiltSet) {
    PolyPtr p = MakePoly();
    ASSERT_TRUE(p);
    GetDefaultPolySettings(p.get());
    ASSERT_TRUE(getPolyStorageEtc(p.get()));
    // Groups 0 and 1 share signals 10 and 11; group 2 shares only 11 with
    // them; groups 5 and 7 share 20 and 21; group 9 has no signals.
    for (int64_t s : {10, 11, 12}) AddGroupSignal(p.get(), 0, s);
    for (int64_t s : {11, 10, 13}) AddGroupSignal(p.get(), 1, s);
    for (int64_t s : {11, 14}) AddGroupSignal(p.get(), 2, s);
    for (int64_t s : {20, 21}) AddGroupSignal(p.get(), 5, s);
    for (int64_t s : {21, 20, 22}) AddGroupSignal(p.get(), 7, s);
    // Fragments 1, 2 and 3 all touch group 0; fragment 4 touches group 5.
    AddFragmentSignal(p.get(), 3, 12);
    AddFragmentSignal(p.get(), 1, 10);
    AddFragmentSignal(p.get(), 2, 13);
    AddFragmentSignal(p.get(), 2, 12);
    AddFragmentSignal(p.get(), 4, 22);
    AddAutomaticGroupingInfo(p.get());
    EXPECT_EQ(p->groupNumber[0], 0);
    EXPECT_EQ(p->groupNumber[1], 0);
    EXPECT_EQ(uint16_t(p->groupNumber[2]), 65535);
    EXPECT_EQ(p->groupNumber[5], 1);
    EXPECT_EQ(p->groupNumber[7], 1);
    EXPECT_EQ(uint16_t(p->groupNumber[9]), 65535);
    EXPECT_EQ(p->groupOwner[0][0], 1);  // 1, 2 and 3 share: the two lowest stay
    EXPECT_EQ(p->groupOwner[0][1], 2);
    EXPECT_EQ(p->groupOwner[1][0], 1);
    EXPECT_EQ(p->groupOwner[1][1], 2);
    EXPECT_EQ(p->groupOwner[7][0], 4);
    EXPECT_EQ(p->groupOwner[7][1], -1);
    EXPECT_EQ(p->groupOwner[5][0], -1);
    EXPECT_EQ(p->groupOwner[9][0], -1);
    // A full list drops the signal; a group beyond the table sets status 11.
    for (int k = 0; k < 25; ++k) AddGroupSignal(p.get(), 3, 100 + k);
    EXPECT_EQ(p->groupSignal[3][kSignalsPerSlot - 1], 100 + kSignalsPerSlot - 1);
    EXPECT_EQ(p->status, kPolyStatusGood);
    AddGroupSignal(p.get(), kMaxGroups, 1);
    EXPECT_EQ(p->status, kPolyStatusGroupIndexOutOfRange);
}

// The cube's faces in weirdo groups 0 to 5; face 0 and the faces across its
// edges 1 and 3 share group number 7, the others have numbers of their own.
// A lock keeps a face of another number from joining a locked number; the
// curved single-fragment order tries face 0's edges toward its own number
// first, then the rest, each run in increasing net edge order.
TEST(WeirdoSignals, LocksAndTheCurvedEdgeOrder) {
    PolyPtr p = BuildSolid(18);
    ASSERT_TRUE(p);
    Build2DNet(p.get());
    const PolyFace3D& F = p->face3D[0];
    for (int64_t f = 0; f < 6; ++f) {
        p->face3D[f].weirdoGroup = int16_t(f);
        p->groupNumber[f] = int16_t(10 + f);
    }
    p->groupNumber[0] = p->groupNumber[F.neighbour[1]] = p->groupNumber[F.neighbour[3]] = 7;
    const int64_t same = F.neighbour[1], other = F.neighbour[0];

    ClearAllWeirdogroupLocks(p.get());
    EXPECT_FALSE(WeirdoGroupProblemExists(p.get(), 0, other));
    SetWeirdogroupLockFor3DFace(p.get(), other, 1);
    EXPECT_TRUE(WeirdoGroupIsLocked(p.get(), 10 + other));
    EXPECT_TRUE(WeirdoGroupProblemExists(p.get(), 0, other));
    EXPECT_FALSE(WeirdoGroupProblemExists(p.get(), other, 0));  // 7 is not locked
    SetWeirdogroupLock(p.get(), 7, 1);
    EXPECT_TRUE(WeirdoGroupProblemExists(p.get(), other, 0));
    EXPECT_FALSE(WeirdoGroupProblemExists(p.get(), 0, same));  // one number: no problem
    // Numbers of 200 and more are never locked.
    SetWeirdogroupLock(p.get(), kMaxGroups, 1);
    EXPECT_FALSE(WeirdoGroupIsLocked(p.get(), kMaxGroups));
    EXPECT_FALSE(WeirdoGroupIsLocked(p.get(), 65535));
    ClearAllWeirdogroupLocks(p.get());
    EXPECT_FALSE(WeirdoGroupIsLocked(p.get(), 7));
    EXPECT_FALSE(WeirdoGroupProblemExists(p.get(), 0, other));

    p->shapeCode = kShapeOrigamiSquareTwin;
    const int64_t n = F.netFace, offset = p->netFace[n].vertexOffset;
    std::vector<int64_t> want;
    for (int pass = 0; pass < 2; ++pass)
        for (int64_t k = 0; k < 4; ++k) {
            const int64_t e3 = (k + offset) % 4;
            if ((e3 == 1 || e3 == 3) == (pass == 0)) want.push_back(k);
        }
    int64_t order[kEdgeOrderEntries];
    const int64_t count = BuildPrioritizedVertList(p.get(), n, order);
    EXPECT_EQ(std::vector<int64_t>(order, order + count), want);

    // A face in no weirdo group takes group 0's number.
    p->face3D[5].weirdoGroup = -1;
    EXPECT_EQ(GroupNumberOf3DFace(p.get(), 5), 7);
}

}  // namespace
