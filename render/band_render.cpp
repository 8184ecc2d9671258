#include "render/band_render.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "host_access/FilterBigDocument.h"
#include "host_access/host_rects.h"
#include "host_access/host_result.h"
#include "platform/host/result_codes.h"
#include "projections/sphere_to_input.h"
#include "pyramid/band_reading.h"
#include "pyramid/cube_corpus.h"
#include "pyramid/input_fill.h"
#include "pyramid/picture_reading.h"
#include "pyramid/render_storage.h"
#include "records/data.h"
#include "records/output_modes.h"
#include "records/parameters.h"
#include "records/plugin_globals.h"
#include "records/work_area.h"
#include "render/host_handover.h"
#include "render/render_drivers.h"

namespace {

// One render's reading: the main input pyramid (allocated, nothing read,
// its edge and overhang modes set) and the layer whose rows go straight to
// the host.
struct BandedReading {
    PyramidDescriptor* main = nullptr;
    const PyramidDescriptor* layer = nullptr;
    TStorage1* storage = nullptr;
    PyramidRows rows{};
    // Per band: the rows of each level it reads, from lowest[b][L] up to
    // (not including) needed[b][L], and below which no later band reads.
    std::vector<std::vector<int64_t>> needed, keep;
    int64_t bandRows = 0;
};

// The columns surveyed, evenly across the result with both edges; the rows
// they give must agree for the render to go in bands.
constexpr int64_t kSurveyColumns = 9;
// Unit rows the columns' replies of one row may differ by (rounding).
constexpr float kSameRow = 1e-5f;
// Smaller pictures are read whole: their pyramid is small anyway.
constexpr int64_t kLeastLevel0Bytes = int64_t(32) << 20;
// One tile row of the render a band.
constexpr int64_t kBandRows = 128;
// A result with this many picture rows to a row or more holds the pyramid in
// small pages: what they cost in faults beside huge pages is small beside
// the memory they save there.
constexpr int64_t kPictureRowsPerRowInSmallPages = 4;
// What a pixel's sample may read beyond its replies' rows: its footprint,
// up to some times a row's step, and the kernels of the levels it reads.
constexpr double kStepsAround = 16.0;
constexpr double kRowsAround = 16.0;
constexpr int64_t kLevelRowsAround = 6;
// Reply rows either way whose spacing counts as a row's step.
constexpr int64_t kStepRowsAround = 2;
// Levels read above the one of a footprint's row step: the blend's next,
// and one for safety.
constexpr int64_t kLevelsAbove = 2;

// The whole picture, for a render that cannot go in bands.
void NeedEverything(BandedReading* r) {
    const PyramidDescriptor* p = r->main;
    r->needed.assign(1, std::vector<int64_t>(kPyramidLevels, 0));
    r->keep.assign(1, std::vector<int64_t>(kPyramidLevels, 0));
    for (int64_t L = 0; L <= p->topLevel && L < kPyramidLevels; ++L) r->needed[0][L] = p->height[L];
    r->bandRows = 0;
}

int64_t Plan(void* context, RenderJob* job) {
    auto* r = static_cast<BandedReading*>(context);
    const PyramidDescriptor* p = r->main;
    const VRect total = GetProcessableRect();
    const int64_t width = int64_t(total.right) - total.left, height = int64_t(total.bottom) - total.top;
    NeedEverything(r);
    if (width < 1 || height < 1 || !p) return 0;
    // The reply rows -1 .. height - 1 (entry y + 1): the lowest and highest
    // input row the columns ask for, NaN where none reads the input.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> column(size_t(height + 1)), lo(size_t(height + 1), nan), hi(size_t(height + 1), nan);
    for (int64_t k = 0; k < kSurveyColumns; ++k) {
        if (!SurveyReplyRows(job, k * (width - 1) / (kSurveyColumns - 1), column.data())) return 0;
        for (size_t y = 0; y < column.size(); ++y) {
            const float v = column[y];
            if (std::isnan(v)) continue;
            lo[y] = std::isnan(lo[y]) ? v : std::min(lo[y], v);
            hi[y] = std::isnan(hi[y]) ? v : std::max(hi[y], v);
            // A row that differs across the result is not a latitude.
            if (hi[y] - lo[y] > kSameRow) return 0;
        }
    }
    const int64_t bands = (height + kBandRows - 1) / kBandRows;
    const double rows0 = double(p->height[0]);
    std::vector<std::vector<int64_t>> lowest(size_t(bands), std::vector<int64_t>(kPyramidLevels, INT64_MAX));
    r->needed.assign(size_t(bands), std::vector<int64_t>(kPyramidLevels, 0));
    // A result of the picture's size lays its pixels that are not opaque
    // over the picture's own pixel at the same place.
    const bool underneath = r->layer && r->layer->width[0] == p->width[0] && r->layer->height[0] == p->height[0];
    for (int64_t b = 0; b < bands; ++b) {
        // The replies a band's pixels read, with the apron its overlays colour.
        const int64_t first = std::max<int64_t>(b * kBandRows - 2, 0);
        const int64_t last = std::min<int64_t>((b + 1) * kBandRows + 3, height);
        if (underneath) {
            r->needed[size_t(b)][0] = std::min<int64_t>(last + 1, p->height[0]);
            lowest[size_t(b)][0] = first;
        }
        // Each reply row reads its rows and, around them, its footprint:
        // a row near a pole, where the rows run far apart, reads far and
        // from small levels; the rows beside it need not.
        for (int64_t y = first; y <= last; ++y) {
            if (std::isnan(lo[size_t(y)])) continue;
            const double a = lo[size_t(y)], z = hi[size_t(y)];
            // The row's step: to the rows beside it, two either way.
            float step = 0.0f;
            for (int64_t k = std::max(first, y - kStepRowsAround); k < std::min(last, y + kStepRowsAround); ++k)
                if (!std::isnan(lo[size_t(k)]) && !std::isnan(lo[size_t(k + 1)]))
                    step = std::max({step, std::fabs(hi[size_t(k + 1)] - lo[size_t(k)]),
                                     std::fabs(lo[size_t(k + 1)] - hi[size_t(k)])});
            // Beyond a pole the picture is read from its own first or last rows.
            double low = std::max(a, 0.0), high = std::min(z, 1.0);
            if (a < 0.0) high = std::max(high, std::min(-a, 1.0));
            if (z > 1.0) low = std::min(low, std::max(2.0 - z, 0.0));
            const double around0 = kRowsAround + kStepsAround * double(step) * rows0;
            // A sample's level is that of its footprint's minor axis, which on
            // such a map is at most its row's step, and it blends in the next
            // level: the levels above are not read.
            const double footprint = std::max(double(step) * rows0, 1.0);
            const int64_t levels = std::min<int64_t>(int64_t(std::floor(std::log2(footprint))) + kLevelsAbove, p->topLevel);
            for (int64_t L = 0; L <= levels && L < kPyramidLevels; ++L) {
                const double rowsL = double(p->height[L]);
                const double around = around0 * rowsL / rows0 + double(kLevelRowsAround);
                int64_t& need = r->needed[size_t(b)][size_t(L)];
                int64_t& least = lowest[size_t(b)][size_t(L)];
                need = std::max(need, std::clamp<int64_t>(int64_t(std::ceil(high * rowsL + around)) + 1, 0, p->height[L]));
                least = std::min(least, std::clamp<int64_t>(int64_t(std::floor(low * rowsL - around)), 0, p->height[L]));
            }
        }
    }
    // Rows no band from b on reads go back before band b.
    r->keep.assign(size_t(bands), std::vector<int64_t>(kPyramidLevels, 0));
    for (int64_t L = 0; L <= p->topLevel && L < kPyramidLevels; ++L) {
        int64_t least = p->height[L];
        for (int64_t b = bands - 1; b >= 0; --b) {
            least = std::min(least, lowest[size_t(b)][size_t(L)]);
            r->keep[size_t(b)][size_t(L)] = least;
        }
    }
    r->bandRows = kBandRows;
    // A band of a result much shorter than the picture reads a narrow band of
    // it, which whole tile rows in huge pages would hold several times over.
    if (height * kPictureRowsPerRowInSmallPages <= p->height[0]) TakePyramidRowsInSmallPages(r->main, &r->rows);
    return kBandRows;
}

bool Before(void* context, int64_t top, int64_t bottom) {
    auto* r = static_cast<BandedReading*>(context);
    const size_t b = r->bandRows > 0 ? size_t(top / r->bandRows) : 0;
    // A band the plan does not know would be drawn from rows not read.
    if (b >= r->needed.size() || b >= r->keep.size()) {
        SetHostResult(filterBadParameters, kDiagInputRead);
        return false;
    }
    const VRect total = GetProcessableRect();
    GiveBackPyramidRows(r->main, &r->rows, r->keep[b].data());
    const VRect out{int32_t(top), 0, int32_t(bottom), int32_t(int64_t(total.right) - total.left)};
    if (!ReadPyramidRowsThrough(r->main, &r->rows, r->needed[b].data(), out)) return false;
    TakeResultRows(r->storage, r->layer, top);
    return true;
}

}  // namespace

bool BandedReadingSuitsPicture(int64_t inputMode, int64_t outputMode, bool colour8, bool masked, int64_t width,
                               int64_t height) {
    if (inputMode != kInputEquirectangular || CubeLayoutTagOfInputMode(inputMode) != 0 ||
        InputModeCategory(long(inputMode)) || !OutputRowsAreLatitudes(outputMode))
        return false;
    if (!colour8 || masked) return false;
    return width > 0 && height > 0 && width * height * 4 >= kLeastLevel0Bytes;
}

bool BandedReadingSuits(const Data& data, const Parameters& settings) {
    if (settings.inputPyramidFilled || PictureBeingRead()) return false;
    const VRect f = data.filterRect;
    return BandedReadingSuitsPicture(settings.inputMode, settings.outputMode, InputPyramidKind() == kPyrColour8,
                                     GetHaveMask(), int64_t(f.right) - f.left, int64_t(f.bottom) - f.top);
}

bool AllocateBandedPyramid(Data* data, const Parameters& settings) {
    PyramidDescriptor* main = &data->pyramids[kMainInputPyramid];
    const VRect f = data->filterRect;
    if (!AllocateMainInputPyramid(data, main, int64_t(f.right) - f.left, int64_t(f.bottom) - f.top)) return false;
    main->edgeMode = WrapModeFromVorneskInputMode(settings.inputMode);
    main->overhangMode = OverhangModeFromVorneskInputMode(settings.inputMode);
    return true;
}

int RenderResultInBands(Data* data, const Parameters& settings, PyramidDescriptor* layer) {
    BandedReading reading;
    reading.main = &data->pyramids[kMainInputPyramid];
    reading.layer = layer;
    reading.storage = data->storage;
    StartPyramidRows(&reading.rows, reading.main);
    // The levels are made as the rows come; the render must not make them
    // again from a level 0 not read yet.
    reading.main->mipmapState = kMipmapAll;
    RenderBands bands;
    bands.plan = Plan;
    bands.before = Before;
    bands.context = &reading;
    const int rendered = RenderIntoLayerInBands(data, layer, settings, bands);
    DisposePyramidData(reading.main);
    gParams->inputPyramidFilled = 0;
    return rendered;
}
