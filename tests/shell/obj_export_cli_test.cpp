// The OBJ export through build/vornesk, as a user runs it: an OUTPUT ending
// in .obj writes the output mode's solid with its companions, which admesh,
// ezdxf and our OBJ parser accept; a mode without a solid is refused in one
// line and writes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "polyhedra/builtin_shapes.h"
#include "polyhedra/polyhedron_params.h"
#include "shell/renderable.h"
#include "tests/files/export_readers.h"
#include "tests/files/jpeg_test_support.h"
#include "tests/cli/spawn_host.h"

namespace {

using namespace polytest;
using jpegtest::ParsePPM;
using jpegtest::RGBPicture;

HostResult Host(const std::string& folder, std::vector<std::string> args) {
    args.insert(args.begin(), {VORNESK_HOST_PROGRAM, std::string(VORNESK_SOURCE_DIR) + "/samples/earth-2048x1024.jpg",
                               "--plugin", VORNESK_PLUGIN_MODULE, "--quiet"});
    return SpawnHost(folder, args, {"VORNESK_SUPPORT_DIR=" + folder});
}

std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.is_regular_file() && e.path().extension() != ".q2q" && e.path().filename().string().rfind("Vornesk 2", 0))
            names.insert(e.path().filename().string());
    return names;
}

TEST(ObjExportCommandLine, IcosahedronWritesSixFilesThatToolsAccept) {
    const TempFolder folder;
    const HostResult r = Host(folder.path, {"-o", folder / "globe.obj", "--output-mode", "icosahedron"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(FilesIn(folder.path),
              (std::set<std::string>{"globe.obj", "globe.jpg", "globe.mtl", "globe.stl", "globe.txt", "globe.dxf"}));

    const ObjFile o = ParseObj(folder / "globe.obj");
    ASSERT_TRUE(o.wellFormed) << o.problem;
    EXPECT_EQ(o.v.size(), 12u);
    EXPECT_EQ(o.f.size(), 20u);
    EXPECT_EQ(o.mtllib, "globe.mtl");
    for (const auto& f : o.f)
        for (const ObjCorner& c : f) {
            EXPECT_TRUE(c.v >= 1 && c.v <= long(o.v.size()));
            EXPECT_TRUE(c.vt >= 1 && c.vt <= long(o.vt.size()));
            EXPECT_TRUE(c.vn >= 1 && c.vn <= long(o.vn.size()));
        }

    const std::string admesh = Shell("admesh '" + (folder / "globe.stl") + "'");
    auto figure = [&admesh](const std::string& label) { return AdmeshFigure(admesh, label); };
    EXPECT_EQ(figure("Number of facets"), 20.0) << admesh;
    EXPECT_EQ(figure("Number of parts"), 1.0) << admesh;
    for (const char* label : {"Edges fixed", "Facets removed", "Facets reversed", "Backwards edges"})
        EXPECT_EQ(figure(label), 0.0) << label << "\n" << admesh;

    const std::string dxf = Shell("/usr/bin/python3 -c \"import sys, ezdxf\n"
                                  "doc = ezdxf.readfile(sys.argv[1])\n"
                                  "print(doc.dxfversion, len(doc.audit().errors), len(doc.modelspace().query('3DFACE')))"
                                  "\" '" + (folder / "globe.dxf") + "'");
    EXPECT_EQ(dxf, "AC1009 0 20\n");
    // The texture is 500 pixels square unless --export-pixels says, whatever
    // the picture's size (2048 x 1024 here).
    RGBPicture texture;
    ASSERT_TRUE(ParsePPM(Shell("djpeg '" + (folder / "globe.jpg") + "'"), &texture));
    EXPECT_EQ(texture.width, 500);
    EXPECT_EQ(texture.height, 500);
}

// The OBJ as a y-up viewer shows it: every face's texture is the picture's
// sphere seen from outside with north at +y, east at +x where the globe
// faces +z (x right, y up, z toward the viewer). At points across each face
// of the cube the texture's colour is the Earth's at the direction of the
// point, read in that convention from the picture itself, and clearly not
// the colour the same point would show upside down (as once written, north
// at -y) or mirrored (the continents reading backwards).
TEST(ObjExportCommandLine, NorthIsUpAndTheMapIsNotMirroredInAYUpViewer) {
    const TempFolder folder;
    const HostResult r = Host(folder.path, {"-o", folder / "cube.obj", "--output-mode", "7", "--size", "512x256"});
    ASSERT_EQ(r.status, 0) << r.err;
    const ObjFile o = ParseObj(folder / "cube.obj");
    ASSERT_TRUE(o.wellFormed) << o.problem;
    RGBPicture texture, earth;
    ASSERT_TRUE(ParsePPM(Shell("djpeg '" + (folder / "cube.jpg") + "'"), &texture));
    ASSERT_TRUE(ParsePPM(Shell("djpeg -scale 1/4 '" + std::string(VORNESK_SOURCE_DIR) +
                               "/samples/earth-2048x1024.jpg'"),
                         &earth));
    const double pi = 3.14159265358979323846;
    auto colour = [](const RGBPicture& pic, double u, double v) {
        const long x = std::clamp(long(u * pic.width), 0L, pic.width - 1);
        const long y = std::clamp(long(v * pic.height), 0L, pic.height - 1);
        return pic.at(x, y);
    };
    // Frames: as written; turned a half turn about z (north down); mirrored.
    const int frames = 3;
    double error[frames] = {0, 0, 0};
    int samples = 0;
    ForEachTexturedPoint(o, [&](const Vec& q, double u, double v) {
        const uint8_t* shown = colour(texture, u, v);
        const Vec seen[frames] = {q, {-q[0], -q[1], q[2]}, {-q[0], q[1], q[2]}};
        for (int frame = 0; frame < frames; ++frame) {
            const Vec& d = seen[frame];
            const double lat = std::asin(d[1] / Length(d)), lon = std::atan2(d[0], d[2]);
            const uint8_t* there = colour(earth, lon / (2 * pi) + 0.5, 0.5 - lat / pi);
            for (int k = 0; k < 3; ++k) error[frame] += std::abs(int(shown[k]) - int(there[k])) / 3.0;
        }
        ++samples;
    });
    ASSERT_EQ(samples, 48);
    for (double& e : error) e /= samples;
    EXPECT_LT(error[0], 12.0) << "mean colour error";
    EXPECT_LT(3 * error[0], error[1]) << "upside down fits as well";
    EXPECT_LT(3 * error[0], error[2]) << "mirrored fits as well";
}

// The map-shaped nets lay some cells mirrored; their solids must still face
// outwards. Every map-net mode the build exports (asked of the build) goes
// through the command: admesh finds one part and reverses no facet, and the
// volume the STL's facets enclose, summed as signed tetrahedra about the
// origin, is positive and admesh's.
TEST(ObjExportCommandLine, MapNetSolidsFaceOutwards) {
    std::vector<int64_t> modes;
    for (int64_t mode = 1; mode <= 1050; ++mode) {
        if (!OutputModeIsRenderable(mode) || !IsExportablePolyhedron(mode)) continue;
        polyhedron_params pp{};
        get_polyhedron_params_from_output_mode(mode, &pp);
        if (MapNetShapeOf(FindBuiltInShape(pp.shapeCode))) modes.push_back(mode);
    }
    EXPECT_NE(std::find(modes.begin(), modes.end(), 800), modes.end());
    for (int64_t mode : modes) {
        SCOPED_TRACE(::testing::Message() << "mode " << mode);
        const TempFolder folder;
        const HostResult r = Host(folder.path, {"-o", folder / "m.obj", "--output-mode", std::to_string(mode),
                                                "--export-pixels", "64"});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string admesh = Shell("admesh '" + (folder / "m.stl") + "'");
        auto figure = [&admesh](const std::string& label) { return AdmeshFigure(admesh, label); };
        EXPECT_EQ(figure("Number of parts"), 1.0) << admesh;
        for (const char* label : {"Edges fixed", "Facets removed", "Facets reversed", "Backwards edges"})
            EXPECT_EQ(figure(label), 0.0) << label << "\n" << admesh;
        const std::vector<Vec> v = StlVertices(folder / "m.stl");
        ASSERT_EQ(v.size() % 3, 0u);
        double volume = 0;
        for (size_t i = 0; i < v.size(); i += 3) {
            const Vec &a = v[i], &b = v[i + 1], &c = v[i + 2];
            volume += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                       a[2] * (b[0] * c[1] - b[1] * c[0])) / 6;
        }
        EXPECT_GT(volume, 0.0);
        EXPECT_NEAR(volume, figure("Volume"), 1e-3 * std::fabs(figure("Volume")));
    }
}

// A Goldberg solid's export says nothing and its files stay as they were:
// solid 366 (output mode 473), whose reciprocation diverges, is finished by
// the relaxation, and a build that said otherwise would show here. The
// files are pinned with their dates taken out, the texture by its pixels
// (the geometry as written north up, the STL's corners to nine digits).
TEST(ObjExportCommandLine, AGoldbergSolidSaysNothingAndItsFilesStayAsTheyWere) {
    const TempFolder folder;
    const HostResult r = Host(folder.path, {"-o", folder / "s.obj", "--output-mode", "473", "--export-pixels", "64"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::pair<const char*, const char*> pins[] = {
        {"s.obj", "cf5fade62bcc9000f42bafa78ec01c1096d45d96420241dd47a2155ddaba3167"},
        {"s.stl", "c94be168e6fef48e92a22a2afc57336c80ef8cff95c64952a7c88282ff7f5b72"},
        {"s.dxf", "22fbb0bbf9335879d83aba8301d8b400063bd19e3e33bafa82210a5f6a530b3b"},
        {"s.txt", "95dfa9689c399253cc0b9c838321d800016dd7a72c86f58a29e78bcae1e695bc"},
        {"s.mtl", "5aa1a56ad4c5e2406726e46e445aca2132cf17b01673ac9b743de85e722f6bad"},
    };
    for (auto [name, sum] : pins)
        EXPECT_EQ(Shell("grep -av ' at [0-9][0-9]:' '" + (folder / name) + "' | sha256sum | cut -c1-64"),
                  std::string(sum) + "\n")
            << name;
    RGBPicture texture;
    ASSERT_TRUE(ParsePPM(Shell("djpeg '" + (folder / "s.jpg") + "'"), &texture));
    EXPECT_EQ(texture.width, 64);
    EXPECT_EQ(texture.height, 64);
    EXPECT_EQ(Shell("djpeg '" + (folder / "s.jpg") + "' | sha256sum | cut -c1-64"),
              "644a90ca30634264112d06c7569b9e6940414688474ce051c733fd1207967018\n");
}

TEST(ObjExportCommandLine, ModeWithoutASolidIsRefusedInOneLine) {
    const TempFolder folder;
    const HostResult r = Host(folder.path, {"-o", folder / "map.obj", "--output-mode", "Mercator"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("has no solid"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(FilesIn(folder.path).empty());
    // A mode without a name is called by its number alone.
    const HostResult unnamed = Host(folder.path, {"-o", folder / "map.obj", "--output-mode", "1042"});
    EXPECT_EQ(unnamed.status, 1);
    EXPECT_NE(unnamed.err.find("output mode 1042 has no solid"), std::string::npos) << unnamed.err;
    EXPECT_TRUE(FilesIn(folder.path).empty());
}

}  // namespace
