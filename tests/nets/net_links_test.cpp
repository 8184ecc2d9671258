// Net face links made one face at a time through a table of net edges: two
// faces sharing a pair of net vertices become neighbours across it, each
// naming the position of the other's vertex that starts the shared edge;
// the table answers which slot holds an edge; the diagnostic prints both.
#include <gtest/gtest.h>

#include <string>

#include "hand_net.h"
#include "nets/net_links.h"
#include "polyhedra/face_link_walk.h"

namespace {

TEST(NetLinks, FacesLinkedOneAtATimeMeetAcrossTheirSharedEdge) {
    PolyPtr p = MakeEmptyNet();
    ASSERT_TRUE(p);
    // Counter-clockwise triangles over the shared edge (1, 0)-(0, 1).
    const int64_t a = AddHandFace(p.get(), {{0, 0}, {1, 0}, {0, 1}});
    const int64_t b = AddHandFace(p.get(), {{1, 0}, {1, 1}, {0, 1}});
    const int64_t far = AddHandFace(p.get(), {{5, 5}, {6, 5}, {5, 6}});
    EdgeTable table;
    ASSERT_TRUE(OpenEdgeTable(&table, 9));
    for (int64_t f : {a, b, far}) Build2DConnectivityIncrementally(p.get(), f, &table);
    const PolyNetFace &A = p->netFace[a], &B = p->netFace[b];
    // a's edge 1 runs (1, 0) to (0, 1), b's edge 2 back; each position finds
    // the edge's first vertex in the neighbour.
    EXPECT_EQ(A.neighbour[1], b);
    EXPECT_EQ(B.vertex[A.neighbourEdge[1]], A.vertex[1]);
    EXPECT_EQ(B.neighbour[2], a);
    EXPECT_EQ(A.vertex[B.neighbourEdge[2]], B.vertex[2]);
    for (int64_t e : {0, 2}) EXPECT_EQ(A.neighbour[e], -1);
    for (int64_t e = 0; e < 3; ++e) EXPECT_EQ(p->netFace[far].neighbour[e], -1);
    const int64_t v10 = A.vertex[1], v01 = A.vertex[2];
    EXPECT_EQ(p->netVertexUses[v10], 2);  // a's edge 1 and b's edge 0 start there
    // The table knows the shared edge either way round, not a diagonal.
    const int64_t slot = find_matching_edge_element(p.get(), &table, v10, v01);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(find_matching_edge_element(p.get(), &table, v01, v10), slot);
    EXPECT_EQ(table.slot[slot].face, a);
    EXPECT_EQ(table.slot[slot].edge, 1);
    EXPECT_EQ(find_matching_edge_element(p.get(), &table, A.vertex[0], B.vertex[1]), -1);
    EXPECT_EQ(find_matching_edge_element(p.get(), nullptr, v10, v01), -1);
    // Linking a face again counts its corners' uses again.
    Build2DConnectivityIncrementally(p.get(), a, &table);
    EXPECT_EQ(p->netVertexUses[v10], 3);

    testing::internal::CaptureStdout();
    p->faceCount3D = 1;
    p->face3D[0].count = 3;
    p->face3D[0].vertex[0] = 4, p->face3D[0].vertex[1] = 7, p->face3D[0].vertex[2] = 2;
    show_connection_diagnostic(p.get(), &table);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("   face 0\n4, 7, 2\n"), std::string::npos) << out;
    EXPECT_NE(out.find("(" + std::to_string(std::min(v10, v01)) + ".000000, " + std::to_string(std::max(v10, v01)) +
                       ") face 0 edge 1"),
              std::string::npos)
        << out;
    CloseEdgeTable(&table);
}

}  // namespace
