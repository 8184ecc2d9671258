// Grown nets of every solid with glue tabs at the default size, in build
// kinds 1 (the whole net) and 3 (a page per face): one tab per glued pair on
// the outer side of its edge, tabs clear of faces and of each other (shapely
// reads a dump), and each face covered exactly by its triangles.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "hand_net.h"
#include "net_solids.h"
#include "nets/net_packing.h"
#include "nets/net_tabs.h"

namespace {

constexpr float kDefaultTabSize = 0.165f;

Polygon2 FacePoints(const polyhedron* p, int64_t f) {
    Polygon2 out;
    for (int64_t k = 0; k < p->netFace[f].count; ++k) {
        const int64_t v = p->netFace[f].vertex[k];
        out.push_back({p->coords2D[v][0], p->coords2D[v][1]});
    }
    return out;
}

void WriteSvg(const polyhedron* p, const std::string& path) {
    double minX = 1e30, maxX = -1e30, minY = 1e30, maxY = -1e30;
    for (int64_t t = 0; t < p->netTriangleCount; ++t)
        for (const auto& q : TrianglePoints(p, t)) {
            minX = std::min(minX, q.first), maxX = std::max(maxX, q.first);
            minY = std::min(minY, q.second), maxY = std::max(maxY, q.second);
        }
    const double s = 800 / std::max(maxX - minX, maxY - minY);
    std::ofstream out(path);
    out << "<svg xmlns='http://www.w3.org/2000/svg' width='" << int((maxX - minX) * s + 20) << "' height='"
        << int((maxY - minY) * s + 20) << "'>\n";
    for (int64_t t = 0; t < p->netTriangleCount; ++t) {
        const PolyNetTriangle& tri = p->netTriangle[t];
        const int hue = tri.isTab ? 30 : (tri.creviceRegion + 1) * 67 % 360;
        out << "<polygon fill='hsl(" << hue << "," << (tri.isTab ? 90 : 50) << "%," << (tri.isTab ? 60 : 80)
            << "%)' stroke='" << (tri.isTab ? "none" : "grey") << "' stroke-width='0.3' points='";
        for (const auto& q : TrianglePoints(p, t)) out << 10 + (q.first - minX) * s << "," << 10 + (maxY - q.second) * s << " ";
        out << "'/>\n";
    }
    out << "</svg>\n";
}

// Net face and edge glued to (f, e) on the solid, through the 3D links.
bool Partner(const polyhedron* p, const std::map<int64_t, int64_t>& showing, int64_t f, int64_t e, int64_t* g,
             int64_t* eg) {
    const PolyNetFace& nf = p->netFace[f];
    const PolyFace3D& F = p->face3D[nf.face3D];
    const int64_t c = (nf.vertexOffset + e) % F.count;
    const int64_t G = F.neighbour[c];
    if (G < 0) return false;
    const int64_t n = p->face3D[G].count;
    const int64_t edgeG = (F.neighbourEdge[c] - 1 + n) % n;
    *g = showing.at(G);
    *eg = (edgeG - p->netFace[*g].vertexOffset + 2 * n) % n;
    return true;
}

class TabbedNet : public ::testing::TestWithParam<NetSolid> {};

TEST_P(TabbedNet, OneTabPerGluedPairOutsideAndClear) {
    const NetSolid c = GetParam();
    for (int64_t kind : {1, 3}) {
        SCOPED_TRACE(kind);
        PolyPtr p(TakePolyhedron(0.5f, kDefaultTabSize));
        ASSERT_TRUE(p);
        SetUpReallyGeneralPolyhedron(p.get(), c.code, kind, 0, 0, nullptr, 1, 0.0f);
        ASSERT_GT(p->netFaceCount, 0);
        EXPECT_EQ(p->status, kPolyStatusGood);
        std::map<int64_t, int64_t> showing;
        for (int64_t f = 0; f < p->netFaceCount; ++f) showing[p->netFace[f].face3D] = f;
        // One tab per pair: cut pairs in kind 1, every pair in kind 3.
        int64_t tabbed = 0;
        for (int64_t f = 0; f < p->netFaceCount; ++f)
            for (int64_t e = 0; e < p->netFace[f].count; ++e) {
                int64_t g, eg;
                if (!Partner(p.get(), showing, f, e, &g, &eg)) continue;
                const bool cut = p->netFace[f].neighbour[e] < 0;
                if (kind == 1 && !cut) {
                    EXPECT_EQ(p->netFace[f].tabFlag[e], 0) << f << " " << e;
                    continue;
                }
                EXPECT_EQ(p->netFace[f].tabFlag[e] + p->netFace[g].tabFlag[eg], 1) << f << " " << e;
                tabbed += p->netFace[f].tabFlag[e];
            }
        // Faces covered exactly; tab pieces outside their faces and clear.
        std::vector<std::pair<int64_t, Polygon2>> pieces;
        std::map<int64_t, std::vector<std::pair<int64_t, Polygon2>>> pages;
        int64_t tabTriangles = 0;
        for (int64_t f = 0; f < p->netFaceCount; ++f) {
            const Polygon2 face = FacePoints(p.get(), f);
            CheckCover(p.get(), f, face);
            pieces.push_back({f, face});
            pages[f].push_back({f, face});
        }
        for (int64_t t = 0; t < p->netTriangleCount; ++t) {
            const PolyNetTriangle& tri = p->netTriangle[t];
            if (!tri.isTab) continue;
            ++tabTriangles;
            const Polygon2 q = TrianglePoints(p.get(), t);
            const int64_t id = 1000000 + t;
            pieces.push_back({id, q});
            pages[tri.netFace].push_back({id, q});
        }
        // Every tabbed edge gets a tab: none is lowered to nothing.
        EXPECT_EQ(p->unfittedTabs, 0);
        EXPECT_GE(tabTriangles, tabbed);
        EXPECT_LE(tabTriangles, 2 * tabbed);
        const std::string name = std::string(c.name) + "_tabs_kind" + std::to_string(kind);
        WriteSvg(p.get(), NetOutDir() + "/" + name + ".svg");
        if (kind == 1) {
            // The layout's gaps leave room for the tabs: fragments' boxes,
            // tabs included, stay apart where they stand in a row. Packed
            // fragments lie in each other's boxes: shapely below keeps them
            // and their tabs apart.
            std::map<int64_t, std::array<double, 4>> boxes;
            for (int64_t t = 0; t < p->netTriangleCount; ++t)
                for (const auto& q : TrianglePoints(p.get(), t)) {
                    auto it = boxes.try_emplace(p->netTriangle[t].fragment, std::array<double, 4>{1e300, -1e300, 1e300, -1e300}).first;
                    auto& b = it->second;
                    b = {std::min(b[0], q.first), std::max(b[1], q.first), std::min(b[2], q.second), std::max(b[3], q.second)};
                }
            for (const auto& [f, a] : boxes)
                for (const auto& [g, b] : boxes)
                    if (f < g && !ShapePacksItsFragments(c.code)) {
                        EXPECT_TRUE(a[1] <= b[0] || b[1] <= a[0] || a[3] <= b[2] || b[3] <= a[2])
                            << "fragments " << f << " and " << g << " with their tabs";
                    }
            const std::string report = OverlapsByShapely(pieces, name);
            EXPECT_NE(report.find("checked"), std::string::npos) << report;
            EXPECT_EQ(report.find("overlap"), std::string::npos) << report;
        } else {
            int64_t overlaps = 0;
            std::string first;
            for (const auto& [f, page] : pages) {
                for (size_t i = 0; i < page.size(); ++i)
                    for (size_t j = i + 1; j < page.size(); ++j)
                        if (page[i].second.size() == 3 && page[j].second.size() == 3 &&
                            InteriorsOverlap(page[i].second, page[j].second, 1e-7)) {
                            ++overlaps;
                            if (first.empty()) first = std::to_string(page[i].first) + " " + std::to_string(page[j].first);
                        }
                for (size_t i = 1; i < page.size(); ++i) {
                    const Polygon2& tab = page[i].second;
                    const std::pair<double, double> centre{(tab[0].first + tab[1].first + tab[2].first) / 3,
                                                           (tab[0].second + tab[1].second + tab[2].second) / 3};
                    EXPECT_FALSE(InsideOrOn(page[0].second, centre, 1e-12)) << "tab inside face " << f;
                }
            }
            EXPECT_EQ(overlaps, 0) << first;
        }
    }
}

// Tabs squeezed between the two sides of one seam: on the geodesic 12 | 5
// (output mode 194) cuts end in slits of about a degree, and on a quad net
// (510) faces laid round a corner close up a hairline short of each other
// along a seam. The tabs there fill the slit or the gap yet stay clear of
// every face and tab (shapely reads a dump); only slits too narrow for a
// tab a hundredth of its edge high are left without.
TEST(TabbedNetSlits, TabsInSlitsAndGapsStayClear) {
    struct Case {
        int64_t mode;
        int64_t unfitted;
    };
    for (const Case c : {Case{194, 0}, Case{510, 2}}) {
        SCOPED_TRACE(c.mode);
        PolyPtr p(TakePolyhedron(0.5f, 0.0f));
        ASSERT_TRUE(p);
        HooBoyPolySetup(c.mode, p.get(), 0, 1, 0, nullptr, 1, 0.5f, kDefaultTabSize, 0.0f);
        ASSERT_GT(p->netFaceCount, 0);
        EXPECT_EQ(p->unfittedTabs, c.unfitted);
        std::vector<NetPiece> pieces;
        for (int64_t f = 0; f < p->netFaceCount; ++f) pieces.push_back({f, FacePoints(p.get(), f)});
        int64_t tabs = 0;
        for (int64_t t = 0; t < p->netTriangleCount; ++t)
            if (p->netTriangle[t].isTab) pieces.push_back({1000000 + t, TrianglePoints(p.get(), t)}), ++tabs;
        EXPECT_GT(tabs, 100);
        const std::string report = OverlapsByShapely(pieces, "slit_tabs_" + std::to_string(c.mode));
        EXPECT_NE(report.find("checked"), std::string::npos) << report;
        EXPECT_EQ(report.find("overlap"), std::string::npos) << report;
    }
}

INSTANTIATE_TEST_SUITE_P(Solids, TabbedNet, ::testing::ValuesIn(kNetSolids), [](const auto& info) {
    std::string s = info.param.name;
    for (char& ch : s)
        if (ch == ' ') ch = '_';
    return s;
});

}  // namespace
