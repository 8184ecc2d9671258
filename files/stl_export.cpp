#include "files/stl_export.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "common/strings.h"
#include "files/export_text.h"
#include "files/export_triangles.h"
#include "files/poly_export.h"
#include "polyhedra/polyhedron.h"

int WriteSTLFile_polyhedron_Thingie(int fd, const char* modeName) {
    TextSink s(fd);
    polyhedron* p = ExportPolyhedron();
    if (!p) {
        s.failed = true;
        return s.Finish();
    }
    triplex centre{};
    double scale = 1.0;
    get_3D_center_and_scale(p, &centre, &scale);
    // The least coordinate of every axis over the vertices faces use is moved to 0.
    const std::vector<uint8_t> used = VerticesFacesUse(p);
    triplex low{0, 0, 0};
    bool any = false;
    for (int64_t v = 0; v < kMax3DVertices; ++v) {
        if (!used[size_t(v)]) continue;
        const triplex w = ExportPosition(p, p->coords3D[v], centre, scale);
        if (!any) low = w;
        low = {std::min(low.x, w.x), std::min(low.y, w.y), std::min(low.z, w.z)};
        any = true;
    }
    IdentifyExportableTriangles(p);
    char name[260];
    std::snprintf(name, sizeof name, "%s", modeName ? modeName : "");
    MakeNameNonWeirdForOBJ(name);
    s.Format("solid %.240s from Vornesk\n", name);
    for (const WrittenTriangle& t : WrittenTriangles(p)) {
        // The corners as written, nine significant digits, and as a reader
        // has them: single precision, which those digits carry back
        // exactly. The normal is computed from those.
        char text[3][3][32];
        triplex c[3];
        for (int k = 0; k < 3; ++k) {
            const triplex w = Tsub(ExportPosition(p, VertexAt(p, t.solid[k]), centre, scale), low);
            const double xyz[3] = {w.x, w.y, w.z};
            double read[3];
            for (int a = 0; a < 3; ++a) {
                std::snprintf(text[k][a], sizeof text[k][a], "%.8E", double(F32(xyz[a])));
                read[a] = double(std::strtof(text[k][a], nullptr));
            }
            c[k] = {read[0], read[1], read[2]};
        }
        // Started at the corner of the largest angle: a reader that takes the
        // normal from the two edges leaving the first corner finds it to
        // single precision even on a needle.
        double len[3];
        for (int k = 0; k < 3; ++k) {
            const triplex e = Tsub(c[(k + 2) % 3], c[(k + 1) % 3]);
            len[k] = e.x * e.x + e.y * e.y + e.z * e.z;  // the edge across corner k
        }
        const int first = len[0] >= len[1] && len[0] >= len[2] ? 0 : len[1] >= len[2] ? 1 : 2;
        const triplex nn = FacetNormal(c[first], c[(first + 1) % 3], c[(first + 2) % 3]);
        s.Format("   facet normal %.8E %.8E %.8E\n      outer loop\n", nn.x, nn.y, nn.z);
        for (int k = 0; k < 3; ++k) {
            const auto& corner = text[(first + k) % 3];
            s.Format("         vertex %s %s %s\n", corner[0], corner[1], corner[2]);
        }
        s.Put("      endloop\n   endfacet\n");
    }
    s.Format("endsolid %.240s from Vornesk\n", modeName ? modeName : "");
    return s.Finish();
}
