/*
 * Writes the current output mode's solid as a textured Wavefront OBJ, and writes the matching MTL
 * material. The OBJ writer builds the work area's polyhedron for the mode. It writes every vertex
 * up to the highest one a face lists, then one normal for each exported triangle, then one texture
 * point for each net vertex. It finishes with the faces, which index those three lists in the same
 * triangle order. Both writers name the material after the file's stem, so the OBJ's mtllib and
 * usemtl lines and the MTL's newmtl and map_Kd lines agree.
 */
#include "files/obj_export.h"

#include <vector>

#include "files/export_text.h"
#include "files/export_triangles.h"
#include "files/file_names.h"
#include "files/poly_export.h"
#include "polyhedra/polyhedron.h"

std::string ObjMaterialStem(const char* fileName) {
    std::string folder, stem, extension;
    // A null fileName is split as an empty name.
    SplitFileName(fileName ? fileName : "", &folder, &stem, &extension);
    return FileZerp_makeNameNonWeirdForOBJ(stem);
}

int WriteOBJFile_polyhedron_Thingie(int fd, const char* fileName, int64_t mode) {
    TextSink s(fd);
    polyhedron* p = RebuiltForWriting(&s, mode);
    // No polyhedron: nothing is written, and the sink's result is returned as it stands.
    if (!p) return s.Finish();
    const std::string material = ObjMaterialStem(fileName);
    HeaderComment(&s, "# ", "");
    s.Put("\n");
    s.Format("mtllib %s.mtl\n\n", material.c_str());
    s.Put("g VorneskPolyhedron\n\n");

    triplex centre{};
    double scale = 1.0;
    // Centre and scale come from the vertices faces use, so the written solid spans -1..1 along
    // its longest side.
    get_3D_center_and_scale(p, &centre, &scale);
    const int64_t high = HighestListedVertex(p);
    // Unused vertices below high are written too, so OBJ index v + 1 still names solid vertex v.
    for (int64_t v = 0; v <= high; ++v) {
        const triplex w = ExportPosition(p, p->coords3D[v], centre, scale);
        s.Format("v %.8f %.8f %.8f\n", F32(w.x), F32(w.y), F32(w.z));
    }
    s.Put("\n");

    const std::vector<WrittenTriangle> triangles = WrittenTriangles(p);
    for (const WrittenTriangle& t : triangles) {
        triplex c[3];
        // Corners are turned, centred and scaled exactly as the v lines were, so each normal
        // matches the written positions.
        for (int k = 0; k < 3; ++k) c[k] = ExportPosition(p, VertexAt(p, t.solid[k]), centre, scale);
        const triplex nn = FacetNormal(c[0], c[1], c[2]);
        s.Format("vn %.8f %.8f %.8f\n", F32(nn.x), F32(nn.y), F32(nn.z));
    }
    s.Put("\n");

    const NetTextureFrame frame = TextureFrameOfNet(p);
    const int64_t highNet = HighestNamedNetVertex(p);
    for (int64_t v = 0; v <= highNet; ++v) {
        // Example: a net point at the frame's centre gives u = 0.5 and down = 0.5, which is
        // written as vt 0.5 0.5.
        const float u = float((double(p->netVertex[v].x) - frame.xCentre) * frame.fitScale + 0.5);
        const float down = float((double(p->netVertex[v].y) - frame.yCentre) * frame.fitScale + 0.5);
        // The net's y grows downward while OBJ texture v grows upward, so v is written as 1 -
        // down.
        s.Format("vt %.8f %.8f\n", u, 1.0f - down);
    }
    s.Format("\nusemtl %s_material\n\n", material.c_str());

    for (PolyFace3D& f : p->face3D) f.exportOwner = 0;
    int64_t written = 0;
    // written is the triangle's 1-based number; it is also the index of the triangle's own vn
    // line, because the normals were written in this same order.
    for (const WrittenTriangle& t : triangles) {
        ++written;
        // The walls show nothing of the picture: no texture coordinates.
        if (t.net[0] < 0) {
            s.Format("f %lld//%lld %lld//%lld %lld//%lld\n", (long long)t.solid[0] + 1, (long long)written,
                     (long long)t.solid[1] + 1, (long long)written, (long long)t.solid[2] + 1, (long long)written);
            continue;
        }
        // Example: the 3rd triangle with solid corners 4, 7, 9 and net corners 10, 11, 12 is
        // written as f 5/11/3 8/12/3 10/13/3.
        s.Format("f %lld/%lld/%lld %lld/%lld/%lld %lld/%lld/%lld\n", (long long)t.solid[0] + 1,
                 (long long)t.net[0] + 1, (long long)written, (long long)t.solid[1] + 1, (long long)t.net[1] + 1,
                 (long long)written, (long long)t.solid[2] + 1, (long long)t.net[2] + 1, (long long)written);
    }
    s.Put("\n");
    return s.Finish();
}

int WriteMTLFile_Thingie(int fd, const char* fileName) {
    TextSink s(fd);
    const std::string material = ObjMaterialStem(fileName);
    s.Format("# Exported from Vornesk 2 / %s\n#\n\n", kExportWebSite);
    s.Format("newmtl %s_material\n", material.c_str());
    s.Put("d 1.00000\nillum 2\nKd 1.0 1.0 1.0\nKa 1.0 1.0 1.0\nKs 0.5 0.5 0.9\nKe 0.0 0.0 0.0\n");
    // The texture is looked for beside the MTL file, under the same stem with ".jpg".
    s.Format("map_Kd %s.jpg\n", material.c_str());
    return s.Finish();
}
