/*
 * Writes the current output mode's solid and its net as Mathematica definitions. A TextSink
 * collects the text, and every path ends in its Finish, whose result is returned. The solid is
 * rebuilt first; if that fails, nothing is written. A comment header is followed by the lists pts,
 * faces, normals, centroids, pts2Dnet, sourceOf2DnetPts and faces2Dnet, all indexed 1-based for
 * Mathematica's Part. Fixed Mathematica code then draws the solid and the net from these names.
 */
#include "files/mathematica_export.h"

#include <algorithm>

#include "files/export_text.h"
#include "files/poly_export.h"
#include "polyhedra/face_geometry.h"
#include "polyhedra/polyhedron.h"
#include "records/output_modes.h"

namespace {

// Output modes whose Mathematica points are written where they stand: the
// Goldberg solids from the tetrahedron of order 3 on, and the quad solids.
constexpr int64_t kRawPointModesLast = kModeQuadLast;

}  // namespace

int WriteMathematicaTextFile_polyhedron_Thingie(int fd, int64_t mode, const char* modeName, const char* genericWord) {
    TextSink s(fd);
    polyhedron* p = RebuiltForWriting(&s, mode);
    if (!p) return s.Finish();
    HeaderComment(&s, "(* ", " *)");
    // %.240s writes at most 240 characters of the name.
    s.Format("(* %.240s *)\n", modeName ? modeName : "");
    if (genericWord && *genericWord) s.Format("(* %.240s *)\n", genericWord);
    s.Put("(* for Mathematica *)\n\n\n");

    triplex centre{0, 0, 0};
    double scale = 1.0;
    // Every other mode is recentred and rescaled by ExportPosition with the values found here.
    if (mode < kModeGoldbergCountedFirst || mode > kRawPointModesLast) get_3D_center_and_scale(p, &centre, &scale);
    auto point = [&s](const triplex& w) { s.Format("{%.10f,%.10f,%.10f}", F32(w.x), F32(w.y), F32(w.z)); };
    // Writes "name = {a,b,...};" with commas only between items, so a count of 0 gives "name =
    // {};".
    auto list = [&s](const char* name, int64_t count, const auto& item) {
        s.Format("%s = {", name);
        for (int64_t i = 0; i < count; ++i) {
            if (i) s.Put(",");
            item(i);
        }
        s.Put("};\n\n");
    };
    const int64_t faces = FaceCount(p);
    // Unweighted mean of the face's corners in unexported coordinates; a face with no corners
    // gives the origin.
    auto centroid = [p](int64_t f) {
        triplex c{0, 0, 0};
        const int64_t k = CornerCount(p->face3D[f]);
        for (int64_t i = 0; i < k; ++i) {
            const triplex v = VertexAt(p, p->face3D[f].vertex[i]);
            c = {c.x + v.x, c.y + v.y, c.z + v.z};
        }
        return k ? triplex{c.x / double(k), c.y / double(k), c.z / double(k)} : c;
    };

    // Covers vertex indices 0 through the highest listed, so every face index plus 1 falls inside
    // pts.
    list("pts", HighestListedVertex(p) + 1, [&](int64_t v) { point(ExportPosition(p, p->coords3D[v], centre, scale)); });
    list("faces", faces, [&](int64_t f) {
        s.Put("{");
        for (int64_t i = 0; i < CornerCount(p->face3D[f]); ++i) s.Format(i ? ",%lld" : "%lld", (long long)p->face3D[f].vertex[i] + 1);
        s.Put("}");
    });
    list("normals", faces, [&](int64_t f) {
        triplex nn = normalOf3DPolygon(p, f);
        const triplex c = centroid(f);
        // Flipped so that its dot product with the face's centroid is not negative, pointing away
        // from the origin.
        if (nn.x * c.x + nn.y * c.y + nn.z * c.z < 0.0) nn = {-nn.x, -nn.y, -nn.z};
        point(ExportDirection(p, nn));
    });
    list("centroids", faces, [&](int64_t f) { point(ExportPosition(p, centroid(f), centre, scale)); });

    const int64_t highNet = HighestNamedNetVertex(p);
    const bool haveNet = p->coords2D != nullptr;
    list("pts2Dnet", highNet + 1, [&](int64_t v) {
        // Uses coords2D when present, otherwise the net's own vertex positions.
        const double x = haveNet ? p->coords2D[v][0] : p->netVertex[v].x;
        const double y = haveNet ? p->coords2D[v][1] : p->netVertex[v].y;
        // y is written as 1 - y; for example, 0.25 is written as 0.75.
        s.Format("{%.10f,%.10f}", F32(x), F32(1.0 - y));
    });
    // Clamped, so that a bad count cannot index past the net's face array.
    const int64_t netFaces = std::clamp<int64_t>(p->netFaceCount, 0, kMaxNetFaces);
    // For each net vertex, the 1-based solid vertex it came from, or 0 when unknown.
    // netVertexSolid decides first; otherwise the first net face listing the vertex is mapped
    // through its vertexOffset.
    list("sourceOf2DnetPts", highNet + 1, [&](int64_t v) {
        int64_t source = -1;
        if (p->netVertexUsed[v]) {
            if (p->netVertexSolid[v] != -1) source = p->netVertexSolid[v];
            for (int64_t nf = 0; source < 0 && nf < netFaces; ++nf) {
                const PolyNetFace& face = p->netFace[nf];
                const int64_t count = std::clamp<int64_t>(face.count, 0, kMaxFaceVertices);
                for (int64_t i = 0; i < count; ++i) {
                    if (face.vertex[i] != v) continue;
                    const int64_t f = FaceOfNetFace(p, nf);
                    if (f >= 0) {
                        // The offset is brought into 0..count-1 even when negative: offset -1,
                        // count 5 gives 4, and i = 2 then gives corner (4 + 2) % 5 = 1.
                        const int64_t offset = ((face.vertexOffset % count) + count) % count;
                        const int64_t corner = (offset + i) % count;
                        // A corner the solid face lacks leaves the source at -1.
                        if (corner < CornerCount(p->face3D[f])) source = p->face3D[f].vertex[corner];
                    }
                    nf = netFaces;  // the first face that lists the vertex decides
                    break;
                }
            }
        }
        // -1 prints as 0, marking an unknown source.
        s.Format("%lld", (long long)(source + 1));
    });
    list("faces2Dnet", netFaces, [&](int64_t nf) {
        s.Put("{");
        for (int64_t i = 0; i < std::clamp<int64_t>(p->netFace[nf].count, 0, kMaxFaceVertices); ++i)
            s.Format(i ? ",%lld" : "%lld", (long long)p->netFace[nf].vertex[i] + 1);
        s.Put("}");
    });

    // Each arrow runs from a centroid along its normal. Only the Graphics3D of poly and the
    // Graphics of net2D are live; the other drawings are left as Mathematica comments.
    s.Put("normalArrows = MapThread[{Red, Arrow[{  #1 , #1 + #2}]} &, {centroids, normals}];\n\n");
    s.Put("vertexDots = {pts /. {x_, y_, z_} :> {Opacity[0.3], Blue, PointSize[0.02], Point[{x, y, z}]}};\n\n");
    s.Put("centroidDots = {centroids /. {x_, y_, z_} :> {Opacity[0.3], Red, PointSize[0.02], Point[{x, y, z}]}};\n\n");
    s.Put("poly = Polyhedron[pts, faces];\n\n");
    s.Put("(* Graphics3D[{poly, vertexDots, centroidDots, normalArrows}] *)\n\n");
    s.Put("Graphics3D[poly, BoxStyle -> Directive[Dashed, Orange]]\n\n");
    s.Put("(* Graphics3D[{{Opacity[0.9], poly}, MapIndexed[Inset[Text[Style[First[#2], Red] ], #1 (1.02)] &, pts]}] "
          "*)\n\n");
    // polygOf takes the net points named by one faces2Dnet entry, using its 1-based indices.
    s.Put("polygOf[x_] := Polygon[Part[pts2Dnet, x]];\n");
    s.Put("net2D = Map[polygOf, faces2Dnet];\n");
    s.Put("Graphics[ {EdgeForm[Gray], Hue[0.1, 1, 1, .1], net2D } ]\n");
    s.Put("(* Graphics[{{EdgeForm[Gray], Hue[0.1, 1, 1, .1], net2D}, MapIndexed[ Text[Style[ sourceOf2DnetPts[[ "
          "#2[[1]] ]],{Opacity[.9], Red}], #1 ] &, pts2Dnet] }] *)\n");
    return s.Finish();
}
