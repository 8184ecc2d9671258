/*
 * Builds the brick globe of the settings and exports it either as instruction pages, one image per
 * layer drawn into a pyramid, or as LDRAW text written to a file descriptor. The page path keeps
 * one model in gInstructionBall across calls: layer 1 builds it, later layers reuse it, and the
 * top layer or DisposeInstructionBall frees it, so calls must start at layer 1 and go up. The
 * LDRAW path builds its own model, writes every layer through Emit and closes the descriptor on
 * each path.
 */
#include "render/globes/brick_exports.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/byte_io.h"
#include "common/filenames.h"
#include "host_access/reporter.h"
#include "host_access/work_stop.h"
#include "pyramid/pixels.h"
#include "records/data.h"
#include "records/parameters.h"
#include "records/work_area.h"

namespace {

// Blocks are 10 pixels wide but placed 9 apart, so neighbours share one border line: cell 2 covers
// pixels 18 to 27, and cell 3 starts at 27.
constexpr int kBlock = 10, kBlockStep = 9;
constexpr int kPageBorder = 244, kPageInside = 255;

// The model of the instruction pages, from layer 1 to the last.
LegoStructure gInstructionBall{};
bool gInstructionBallMade = false;

// Writes an 8-bit colour into level 0 in the pyramid's own format. For 16-bit pyramids 255 becomes
// 32768 and any other v becomes (v >> 1) | (v << 7), so 244 gives 122 | 31232 = 31354. Floats are
// divided by 255, and other kinds take the bytes with alpha 255.
void PutGrey(PyramidDescriptor* pyr, int64_t x, int64_t y, const int64_t rgb[3]) {
    switch (pyr->kind) {
        case kPyrColour16: {
            uint16_t v[4];
            for (int i = 0; i < 3; ++i)
                v[i] = uint16_t(rgb[i] >= 255 ? 32768 : ((rgb[i] >> 1) | (rgb[i] << 7)));
            v[3] = 32768;
            pyr_write_components(x, y, pyr, 0, v);
            break;
        }
        case kPyrColourFloat: {
            float v[4];
            for (int i = 0; i < 3; ++i) v[i] = float(rgb[i]) * 0.003921568627451f;
            v[3] = 1.0f;
            pyr_write_components(x, y, pyr, 0, v);
            break;
        }
        default: set_pyramid_sample_point4(x, y, pyr, 0, rgb[0], rgb[1], rgb[2], 255); break;
    }
}

// A block of the page: border ring and inside.
void PaintBlock(PyramidDescriptor* pyr, int64_t cx, int64_t cy, const int64_t border[3], const int64_t inside[3]) {
    for (int j = 0; j < kBlock; ++j)
        for (int i = 0; i < kBlock; ++i) {
            const bool edge = i == 0 || j == 0 || i == kBlock - 1 || j == kBlock - 1;
            PutGrey(pyr, cx * kBlockStep + i, cy * kBlockStep + j, edge ? border : inside);
        }
}

constexpr const char* kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};

// The current local time as text for the LDRAW header; the month is clamped to 1..12 before it
// indexes kMonths.
std::string DateText() {
    int32_t year, month, day, hour, minute, second;
    LocalYearMonthDayHourMinutesSeconds(&year, &month, &day, &hour, &minute, &second);
    char text[96];
    std::snprintf(text, sizeof text, "on %d %s %d at %02d:%02d:%02d", day, kMonths[std::clamp(month, 1, 12) - 1], year,
                  hour, minute, second);
    return text;
}

// The LDRAW text goes through the ball's descriptor; the first failed write
// is remembered.
struct LDRAWSink {
    std::string line;
    bool failed = false;
};
LDRAWSink gSink;

// Appends one line ending in CR LF. After the first failed write, every later line is dropped;
// GenerateAllLayersOfLDRAW_Thingie turns the flag into its result.
void Emit(LegoStructure* ball, const std::string& line) {
    if (gSink.failed) return;
    if (WriteBytes(ball->fd, (line + "\r\n").data(), int64_t(line.size() + 2)) != 0) gSink.failed = true;
}

// A model of no width has no cells and needs none: its layers are empty.
bool HasModel(const LegoStructure* ball) {
    return ball && (ball->cells || LegoBallWidth(ball->size, ball->plates) <= 0);
}

}  // namespace

// The side of a page in pixels: w blocks at step 9 plus the closing border line, so w = 36 gives
// 325.
int64_t LegoPageSide(int64_t size, bool plates) { return kBlockStep * LegoBallWidth(size, plates) + 1; }

// Paints the block of one cell of layer z, and an empty cell leaves the page background. A cell
// without the surface mark also gets a 2 by 2 black dot at pixels 4 and 5 of its block.
void DrawLegoCell(const LegoStructure* ball, PyramidDescriptor* pyr, int64_t x, int64_t y, int64_t z) {
    const int code = GetLegoColor(ball, x, y, z);
    if (!code) return;
    int64_t core[4];
    GetLegoCoreColor(code, core);
    const int64_t edge[3] = {GetLegoEdgeColor(true), GetLegoEdgeColor(true), GetLegoEdgeColor(true)};
    PaintBlock(pyr, x, y, edge, core);
    if (!(GetLegoMark(ball, x, y, z) & kLegoSurface)) {
        const int64_t black[3] = {0, 0, 0};
        for (int j = 4; j <= 5; ++j)
            for (int i = 4; i <= 5; ++i) PutGrey(pyr, x * kBlockStep + i, y * kBlockStep + j, black);
    }
}

namespace {

// The brick globe of the settings built whole into ball, the work area's
// tallies following it; false (the ball empty) when its cells could not be had.
bool BuildBallOfSettings(Data* data, const Parameters* p, LegoStructure* ball) {
    const BrickSettings set = BrickSettingsOf(p);
    CreateLegoBall(ball, set.size, set.plates, set.dithering, set.colourSet);
    if (!HasModel(ball)) return false;
    float table[400];
    const BrickPicture pic = BrickPictureOf(data, p, table);
    tumbletype tumble;
    BrickTumble(&tumble, set.tumbleDegrees);
    BuildLegoball(ball, &pic, &tumble, false);
    if (data && data->storage)
        GenerateBrickStatistics(ball, data->storage->brickCellsPerColour, data->storage->brickSurfaceCellsPerColour);
    return true;
}

}  // namespace

// Builds the model only for its effect on the work area's colour tallies, then frees it; false
// when the cells could not be allocated.
bool CountBrickGlobeOfSettings(Data* data, const Parameters& settings) {
    LegoStructure ball{};
    const bool built = BuildBallOfSettings(data, &settings, &ball);
    DestroyLegoBall(&ball);
    return built;
}

// The layer is counted from 1 and draws cell layer layer - 1. Each page is first filled with empty
// blocks, and the cells are drawn over them.
int GenerateOneLayerOfLego(Data* data, const Parameters& settings, PyramidDescriptor* pyr, int64_t layer,
                           bool* cancelled) {
    LegoStructure* ball = &gInstructionBall;
    const Parameters* p = &settings;
    if (layer == 1) {
        DestroyLegoBall(ball);
        if (!BuildBallOfSettings(data, p, ball)) return kBrickExportNoMemory;
        gInstructionBallMade = true;
    } else if (!gInstructionBallMade || !HasModel(ball)) {
        return kBrickExportNoModel;
    }
    const int64_t w = LegoBallWidth(ball->size, ball->plates);
    const int64_t border[3] = {kPageBorder, kPageBorder, kPageBorder}, inside[3] = {kPageInside, kPageInside, kPageInside};
    if (pyr)
        for (int64_t y = 0; y < w; ++y)
            for (int64_t x = 0; x < w; ++x) PaintBlock(pyr, x, y, border, inside);
    if (pyr && ball->cells)
        for (int64_t y = 0; y < w; ++y)
            for (int64_t x = 0; x < w; ++x) DrawLegoCell(ball, pyr, x, y, layer - 1);
    ReportProgress(ball->size > 0 ? float(layer) / float(ball->size) : 1.0f);
    bool aborted = false;
    // A stop request still returns after the page is drawn, with kBrickExportCancelled; the model
    // stays built until DisposeInstructionBall or a new layer 1.
    if (WorkStopAsked()) {
        aborted = true;
        if (cancelled) *cancelled = true;
        ReportCancelling();
    }
    // After the top layer, the tallies are taken again and the model is freed, so the next call
    // must be layer 1.
    if (layer >= ball->size) {
        if (data && data->storage)
            GenerateBrickStatistics(ball, data->storage->brickCellsPerColour, data->storage->brickSurfaceCellsPerColour);
        DestroyLegoBall(ball);
        gInstructionBallMade = false;
    }
    return aborted ? kBrickExportCancelled : kBrickExportOK;
}

void DisposeInstructionBall() {
    DestroyLegoBall(&gInstructionBall);
    gInstructionBallMade = false;
}

// ---------------------------------------------------------------- LDRAW

int DrawLDRAWCell(LegoStructure* ball, int64_t x, int64_t y, int64_t z) {
    const int code = GetLegoColor(ball, x, y, z);
    if (!code) return 0;
    const int64_t w = LegoBallWidth(ball->size, ball->plates);
    // Horizontal positions step 20 units per cell, centred on w / 2: with w = 36, x = 0 gives -360
    // and x = 35 gives 340. Y falls as z rises, by unitHeight per layer (8 with plates, 24
    // otherwise).
    const int64_t X = -(w / 2) * 20 + 20 * x;
    const int64_t Y = ball->unitHeight * (ball->size / 2) - ball->unitHeight * z;
    const int64_t Z = (w / 2) * 20 - 20 * y;
    char text[128];
    std::snprintf(text, sizeof text, "1 %d %lld %lld %lld %s", MyLegoColorToLDRAWColor(code), (long long)X,
                  (long long)Y, (long long)Z,
                  ball->plates ? " 1 0 0 0 1 0 0 0 1 3024.DAT" : " 1 0 0 0 1 0 0 0 1 3005.DAT");
    Emit(ball, text);
    return 0;
}

int GenerateOneLayerOfLDRAW(LegoStructure* ball) {
    if (!HasModel(ball)) return kBrickExportNoModel;
    const int64_t L = ball->currentLayer;
    // A STEP line separates layers, so none comes before the first.
    if (L > 1) Emit(ball, "0 STEP");
    Emit(ball, "0 Layer " + std::to_string(L) + " of " + std::to_string(ball->size));
    const int64_t w = LegoBallWidth(ball->size, ball->plates);
    for (int64_t j = 0; j < w; ++j)
        for (int64_t i = 0; i < w; ++i) DrawLDRAWCell(ball, i, j, L - 1);
    return kBrickExportOK;
}

int GenerateAllLayersOfLDRAW_Thingie(LegoStructure* ball, int fd) {
    // The sink is reset for each file, so a failure while writing an earlier file does not carry
    // over.
    gSink = LDRAWSink{};
    ball->fd = fd;
    int result = kBrickExportOK;
    Emit(ball, "0 Lego sphere generated by Vornesk 2 " + DateText());
    // Writing stops at the first layer that does not return kBrickExportOK.
    for (int64_t L = 1; L <= ball->size && result == kBrickExportOK; ++L) {
        ball->currentLayer = L;
        result = GenerateOneLayerOfLDRAW(ball);
    }
    Emit(ball, "0");
    // The first error wins, checked in this order: a failed layer, a failed write, a failed
    // truncate, a failed close.
    if (result == kBrickExportOK && gSink.failed) result = kBrickExportWriteFailed;
    if (TruncateFile(fd) != 0 && result == kBrickExportOK) result = kBrickExportWriteFailed;
    if (close(fd) != 0 && result == kBrickExportOK) result = kBrickExportWriteFailed;
    ball->fd = -1;
    return result;
}

// Owns fd on every path: it is closed here when the model cannot be built, and by
// GenerateAllLayersOfLDRAW_Thingie otherwise.
int WriteLDRAWFile_Thingie(Data* data, const Parameters& settings, int fd) {
    LegoStructure ball{};
    if (!BuildBallOfSettings(data, &settings, &ball)) {
        close(fd);
        return kBrickExportNoMemory;
    }
    const int result = GenerateAllLayersOfLDRAW_Thingie(&ball, fd);
    DestroyLegoBall(&ball);
    return result;
}
