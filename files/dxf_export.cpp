/*
 * Writes the export solid as DXF text. It starts with 999 comment groups holding the source, the
 * date and the mode, then a header section naming version AC1009. An ENTITIES section follows with
 * one 3DFACE per exportable triangle, and the file ends with EOF.
 */
#include "files/dxf_export.h"

#include "files/export_text.h"
#include "files/export_triangles.h"
#include "files/poly_export.h"
#include "polyhedra/polyhedron.h"

int WriteDXFFile_polyhedron_Thingie(int fd, const char* modeName, const char* genericWord) {
    TextSink s(fd);
    polyhedron* p = ExportPolyhedron();
    if (!p) {
        s.failed = true;
        return s.Finish();
    }
    char date[256];
    GetOnDateString(date);
    // The "%.240s" format caps the mode name, and the generic word below, at 240 characters.
    s.Format("999\nExported from Vornesk 2 / %s\n999\n%s\n999\n%.240s\n", kExportWebSite, date, modeName ? modeName : "");
    if (genericWord && *genericWord) s.Format("999\n%.240s\n", genericWord);
    s.Put("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n");
    s.Put("0\nSECTION\n2\nENTITIES\n0\n");
    IdentifyExportableTriangles(p);
    // A triangle as a four-corner face whose last two corners coincide.
    for (const WrittenTriangle& t : WrittenTriangles(p)) {
        s.Put("3DFACE\n8\n0\n62\n255\n");
        // Corner k uses group codes 10+k, 20+k and 30+k for x, y and z, so the repeated corner 3
        // is written under 13, 23 and 33.
        const int corner[4] = {0, 1, 2, 2};
        for (int k = 0; k < 4; ++k) {
            const triplex v = ExportDirection(p, VertexAt(p, t.solid[corner[k]]));
            s.Format("%d\n%.10f\n%d\n%.10f\n%d\n%.10f\n", 10 + k, F32(v.x), 20 + k, F32(v.y), 30 + k, F32(v.z));
        }
        s.Put("0\n");
    }
    s.Put("ENDSEC\n0\nEOF\n");
    return s.Finish();
}
