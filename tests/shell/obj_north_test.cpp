// North in every exported solid: each output mode the command line exports
// as OBJ goes through the export entry it calls, on a picture whose grey
// holds the sine of its latitude. At points across every face line the
// texture's grey gives the height above the equator of the direction the
// picture shows there; fitted over the solid as a linear function of the
// point's own direction from the centre, its gradient is the direction of
// north in the written file, which must be +y (as y-up viewers show a
// globe). A solid whose picture stands turned against it (the B boxes'
// sheets, the splat's conformal cube) is written turned to its picture.
// Turned or not, the OBJ's solid is centred on the origin and the STL's
// starts at 0, both two units across their largest side; and no solid's
// build or export says anything (a canonical finish that diverges says so).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "files/export_entry.h"
#include "host_access/reporter.h"
#include "polyhedra/polyhedron_params.h"
#include "projections/simplex.h"
#include "pyramid/pixels.h"
#include "pyramid/pyramid.h"
#include "shell/renderable.h"
#include "solids/origami.h"
#include "tests/files/jpeg_test_support.h"
#include "tests/files/poly_export_support.h"

namespace {

using namespace polytest;
using jpegtest::ParsePPM;
using jpegtest::RGBPicture;

constexpr double kPi = 3.14159265358979323846;

// The picture: equirectangular, grey (1 + sin latitude) / 2.
void LatitudeInput(PolyRig* rig, int64_t w, int64_t h) {
    ASSERT_EQ(TryToAllocatePyramid_2006(rig->input(), w, h, kPyrColour8, 0, 0), 1);
    for (int64_t y = 0; y < h; ++y) {
        const float g = float(0.5 + 0.5 * std::sin(kPi * (0.5 - (double(y) + 0.5) / double(h))));
        const float c[4] = {g, g, g, 1.0f};
        for (int64_t x = 0; x < w; ++x) set_intcoord_unitary_color(x, y, rig->input(), 0, c);
    }
    rig->Filled(w, h);
}

// The least-squares n with n . u = s over the samples (u the unit
// direction of a point of the solid, s the sine of the latitude shown
// there).
struct NorthFit {
    double uu[3][3] = {}, us[3] = {};
    int samples = 0;
    void Add(const Vec& u, double s) {
        for (int i = 0; i < 3; ++i) {
            us[i] += u[i] * s;
            for (int j = 0; j < 3; ++j) uu[i][j] += u[i] * u[j];
        }
        ++samples;
    }
    Vec Solve() const {
        double m[3][4];
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) m[i][j] = uu[i][j];
            m[i][3] = us[i];
        }
        for (int i = 0; i < 3; ++i) {
            int pivot = i;
            for (int r = i + 1; r < 3; ++r)
                if (std::fabs(m[r][i]) > std::fabs(m[pivot][i])) pivot = r;
            for (int c = 0; c < 4; ++c) std::swap(m[i][c], m[pivot][c]);
            for (int r = 0; r < 3; ++r) {
                if (r == i || m[i][i] == 0) continue;
                const double f = m[r][i] / m[i][i];
                for (int c = 0; c < 4; ++c) m[r][c] -= f * m[i][c];
            }
        }
        return {m[0][3] / m[0][0], m[1][3] / m[1][1], m[2][3] / m[2][2]};
    }
};

ExportHooks Hooks() {
    ExportHooks h;
    h.modeWords.name = [](int64_t) { return "solid"; };
    h.genericWord = [](int64_t) { return ""; };
    return h;
}

// The angle in degrees between north as the mode's exported files show it
// and +y; negative when the export failed (the reason in `why`).
double NorthOffY(PolyRig* rig, const TempFolder& folder, int32_t mode, std::string* why) {
    rig->params->outputMode = mode;
    ExportFailure failed;
    testing::internal::CaptureStderr();
    const int result = FileZerp_WriteOBJFileAndItsHandmaidensAtPath(*rig->params, folder / "s.obj", Hooks(), &failed);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "") << "mode " << mode;  // a solid is built without a word
    if (result != 0) {
        *why = ExportEntryMessage(result) + std::string(": ") + failed.reason + " " + said;
        return -1;
    }
    const ObjFile o = ParseObj(folder / "s.obj");
    RGBPicture texture;
    if (!o.wellFormed || !ParsePPM(Shell("djpeg -pnm '" + (folder / "s.jpg") + "'"), &texture)) {
        *why = "unreadable files: " + o.problem;
        return -1;
    }
    NorthFit fit;
    ForEachTexturedPoint(o, [&](const Vec& q, double u, double v) {
        const double length = Length(q);
        if (!(length > 0)) return;
        const long x = std::clamp(long(u * double(texture.width)), 0L, texture.width - 1);
        const long y = std::clamp(long(v * double(texture.height)), 0L, texture.height - 1);
        const uint8_t* c = texture.at(x, y);
        const double grey = (c[0] + c[1] + c[2]) / (3 * 255.0);
        fit.Add({q[0] / length, q[1] / length, q[2] / length}, 2 * grey - 1);
    });
    // The OBJ's solid centred on the origin and the STL's from 0, both two
    // units across their largest side.
    Vec lo{1e9, 1e9, 1e9}, hi{-1e9, -1e9, -1e9};
    for (const auto& f : o.f)
        for (const ObjCorner& c : f)
            for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], o.v[c.v - 1][a]), hi[a] = std::max(hi[a], o.v[c.v - 1][a]);
    Vec stlLo{1e9, 1e9, 1e9}, stlHi{-1e9, -1e9, -1e9};
    for (const Vec& v : StlVertices(folder / "s.stl"))
        for (int a = 0; a < 3; ++a) stlLo[a] = std::min(stlLo[a], v[a]), stlHi[a] = std::max(stlHi[a], v[a]);
    double side = 0, stlSide = 0;
    for (int a = 0; a < 3; ++a) {
        side = std::max(side, hi[a] - lo[a]);
        stlSide = std::max(stlSide, stlHi[a] - stlLo[a]);
        EXPECT_NEAR(hi[a] + lo[a], 0.0, 1e-6) << "mode " << mode << " OBJ axis " << a;
        EXPECT_NEAR(stlLo[a], 0.0, 1e-6) << "mode " << mode << " STL axis " << a;
    }
    EXPECT_NEAR(side, 2.0, 1e-6) << "mode " << mode << " OBJ";
    EXPECT_NEAR(stlSide, 2.0, 1e-6) << "mode " << mode << " STL";
    const Vec n = fit.Solve();
    if (fit.samples < 12 || !(Length(n) > 0.2)) {
        *why = "no north in " + std::to_string(fit.samples) + " samples";
        return -1;
    }
    return std::acos(std::clamp(n[1] / Length(n), -1.0, 1.0)) * 180 / kPi;
}

// How far from +y the fitted north may stand, in degrees. On flat faces the
// picture shows each point's own direction and the fit finds north within
// a degree; on the curved faces of the curlicues, Truchet duals and
// sphericons it shows directions pulled some way from the point's, and the
// fit strays up to 17 degrees (curlicue 9). A solid written turned against
// its picture stands much further off: the splat's cube 55 degrees, the B
// boxes 90, a solid upside down 180.
constexpr double kSlack = 20.0;

constexpr int32_t kNorthShards = 4;
class NorthShard : public ::testing::TestWithParam<int32_t> {};

// The modes of a shard: those the command line exports as a solid.
std::vector<int32_t> ExportedModes(int32_t shard) {
    std::vector<int32_t> modes;
    for (int32_t mode = 1; mode <= 1050; ++mode)
        if (mode % kNorthShards == shard && OutputModeIsRenderable(mode) && IsExportablePolyhedron(mode))
            modes.push_back(mode);
    return modes;
}

TEST_P(NorthShard, EveryExportedSolidHasNorthAtPlusY) {
    SetOrigamiHingeSearch(SimplexHingeSearch);  // as the plug-in's entry does
    // A long render reports its progress, as the command line's bar shows
    // it; warnings and the rest still reach standard error.
    static const Reporter quietProgress{nullptr, nullptr, [](double) {}, nullptr};
    const Reporter* before = InstalledReporter();
    InstallReporter(&quietProgress);
    const std::shared_ptr<void> restore(nullptr, [before](void*) { InstallReporter(before); });
    const TempFolder folder;
    PolyRig rig;
    LatitudeInput(&rig, 128, 64);
    rig.params->export_pixels = 96;
    int checked = 0;
    for (int32_t mode : ExportedModes(GetParam())) {
        std::string why;
        const double off = NorthOffY(&rig, folder, mode, &why);
        EXPECT_GE(off, 0) << "mode " << mode << ": " << why;
        if (off < 0) continue;
        EXPECT_LT(off, kSlack) << "mode " << mode << ": north " << off << " degrees off +y";
        ++checked;
    }
    std::printf("north checked in %d solids\n", checked);
}

INSTANTIATE_TEST_SUITE_P(ObjNorth, NorthShard, ::testing::Range<int32_t>(0, kNorthShards));

// The shards together take every solid the command line exports, the three
// once written turned among them.
TEST(ObjNorth, TheShardsTakeEveryExportedSolid) {
    std::vector<int32_t> all;
    for (int32_t shard = 0; shard < kNorthShards; ++shard) {
        const std::vector<int32_t> modes = ExportedModes(shard);
        all.insert(all.end(), modes.begin(), modes.end());
    }
    for (int32_t mode : {7, 260, 262, 473, 800}) EXPECT_NE(std::find(all.begin(), all.end(), mode), all.end()) << mode;
    EXPECT_GE(all.size(), 240u);
}

}  // namespace
