/*
 * Hands a finished or in-progress result to the host in one of two ways. For the straight route,
 * StartResultStraightToHost asks for every output row in one exchange and stores the host's buffer
 * in the work area's straightResult, so tile writes land there directly;
 * FinishResultStraightToHost must then clear it. Otherwise HandLayerToHostOutput copies the
 * finished layer band by band, with each band requested through AskForResultRows and copied before
 * the next exchange. Each route ends by emptying the output rectangle.
 */
#include "render/host_handover.h"

#include <algorithm>
#include <cstring>

#include "engine/task_records.h"
#include "host_access/FilterBigDocument.h"
#include "host_access/host_rects.h"
#include "host_access/host_result.h"
#include "host_access/work_stop.h"
#include "platform/host/filter_record.h"
#include "platform/host/result_codes.h"
#include "pyramid/pixels.h"
#include "pyramid/pyramid.h"
#include "records/plugin_globals.h"
#include "records/work_area.h"
#include "render/host_pixels.h"

namespace {

// Asks the host for output rows top..bottom of its result and nothing else.
// False, with the host result set, when the host refuses them.
bool AskForResultRows(FilterRecord* rec, int64_t top, int64_t bottom, int64_t width) {
    SetPlanesScalingPadding(0, 1 << 16, -1);
    // The host's selection is in the picture's place, not the result's: the
    // host blends by it.
    SetAutoMask(true);
    // Empty input and mask rectangles leave the host nothing else to supply in this exchange.
    SetInRect(VRect{0, 0, 0, 0});
    SetMaskRect(VRect{0, 0, 0, 0});
    // VRect order is top, left, bottom, right: the rows top..bottom across all width columns.
    SetOutRect(VRect{int32_t(top), 0, int32_t(bottom), int32_t(width)});
    const OSErr answer = rec->advanceState();
    // Success needs both noErr and a buffer; noErr with a null buffer is reported as
    // filterBadParameters.
    if (answer == noErr && rec->outData) return true;
    SetHostResult(answer != noErr ? answer : OSErr(filterBadParameters), kDiagResultHandOver);
    return false;
}

}  // namespace

StraightStart StartResultStraightToHost(TStorage1* storage, const PyramidDescriptor* layer) {
    if (!storage) return StraightStart::ThroughLayer;
    // Cleared before any check, so every return, Refused and ThroughLayer included, leaves no
    // earlier host rows for tile writers to find.
    storage->straightResult = StraightResult{};
    FilterRecord* rec = gFilterRecord;
    // A selection has the host blend what it is given by it: handed over
    // in bands as the host expects.
    if (!ResultCanGoStraightToHost(layer)) return StraightStart::ThroughLayer;
    // The whole level-0 height in a single exchange, rows 0 to height.
    if (!AskForResultRows(rec, 0, layer->height[0], layer->width[0])) return StraightStart::Refused;
    // The exchange began at row 0, so the buffer's first row is layer row 0.
    TakeResultRows(storage, layer, 0);
    return StraightStart::Started;
}

bool ResultCanGoStraightToHost(const PyramidDescriptor* layer) {
    FilterRecord* rec = gFilterRecord;
    // Only an 8-bit colour layer at full scale 255 without cube faces qualifies, and only when the
    // host can be asked for rows.
    if (!rec || !rec->advanceState || !layer || !layer->tiles || layer->kind != kPyrColour8 ||
        layer->fullScale != 255.0f || layer->cubeFaces)
        return false;
    pixel_info px{};
    initPixelInfo(&px, rec, kRenderToHost, 0);
    // The host side must take 8-bit samples with at least three planes and have no mask.
    return px.Is8_call && px.GetPlanes >= 3 && !rec->haveMask;
}

void TakeResultRows(TStorage1* storage, const PyramidDescriptor* layer, int64_t firstRow) {
    if (!storage || !gFilterRecord) return;
    pixel_info px{};
    initPixelInfo(&px, gFilterRecord, kRenderToHost, 0);
    // Stride and row bytes are this exchange's; the alpha index is -1 when the host keeps no
    // transparency plane.
    storage->straightResult =
        StraightResult{layer, static_cast<uint8_t*>(px.GetOutData), int64_t(px.GetOutRowBytes),
                       int64_t(px.Get_dstStride), px.GetDissolveTransparency ? int64_t(px.Get_inLayerPlanes) : -1,
                       firstRow};
}

bool FinishResultStraightToHost(TStorage1* storage) {
    // The stored rows go first, so no later write reaches the host's buffer.
    if (storage) storage->straightResult = StraightResult{};
    SetOutRect(VRect{0, 0, 0, 0});
    // The stop is checked only once, after the whole render.
    if (WorkStopAsked()) {
        SetHostResult(userCanceledErr, kDiagAbortDuringRender);
        return false;
    }
    return true;
}

bool HandLayerToHostOutput(const PyramidDescriptor* layer) {
    FilterRecord* rec = gFilterRecord;
    if (!rec || !rec->advanceState || !layer || !layer->tiles) {
        SetHostResult(filterBadParameters, kDiagResultHandOver);
        return false;
    }
    pixel_info px{};
    initPixelInfo(&px, rec, kRenderToHost, 0);
    const int32_t bytes = BytesPerSample(px);
    const int64_t width = layer->width[0], height = layer->height[0];
    // A host with fewer than three planes takes a single grey plane.
    const int64_t colourPlanes = px.GetPlanes < 3 ? 1 : 3;
    // Bands of about 4 MiB of samples, at least one row.
    const int64_t rowBytes = width * int64_t(px.GetPlanes) * bytes;
    // For example, width 1000, four planes, one byte: rowBytes 4000, so 4194304 / 4000 = 1048 rows
    // a band, clamped to 1..height; the max with 1 keeps a zero width from dividing by zero.
    const int64_t bandRows = std::clamp<int64_t>((int64_t(4) << 20) / std::max<int64_t>(rowBytes, 1), 1, height);
    bool ok = true;
    for (int64_t top = 0; ok && top < height; top += bandRows) {
        const int64_t bottom = std::min(height, top + bandRows);
        if (!AskForResultRows(rec, top, bottom, width)) {
            ok = false;
            break;
        }
        // Re-read after each exchange, since each band brings its own buffer and row bytes.
        initPixelInfo(&px, rec, kRenderToHost, 0);
        // An 8-bit layer to 8-bit samples, the usual case: each row read
        // straight from the tiles it crosses (the rows lie inside the level).
        const bool rowsFromTiles = layer->kind == kPyrColour8 && bytes == 1 && !layer->cubeFaces &&
                                   pyr_accessible(layer, 0, 4) && width <= layer->maxX[0] + 1 &&
                                   bottom <= layer->maxY[0] + 1;
        if (rowsFromTiles) {
            const int64_t stride = px.Get_dstStride;
            const int64_t alphaAt = px.GetDissolveTransparency ? int64_t(px.Get_inLayerPlanes) : -1;
            for (int64_t y = top; y < bottom; ++y) {
                uint8_t* row = static_cast<uint8_t*>(px.GetOutData) + (y - top) * int64_t(px.GetOutRowBytes);
                // Runs of at most kTileSide pixels, so each run's source address is computed once.
                for (int64_t x0 = 0; x0 < width; x0 += kTileSide) {
                    const int64_t n = std::min<int64_t>(kTileSide, width - x0);
                    const uint8_t* from = pyr_pixel_address(layer, 0, x0, y, layer->bytesPerPixel);
                    uint8_t* to = row + x0 * stride;
                    for (int64_t i = 0; i < n; ++i, from += layer->bytesPerPixel, to += stride) {
                        // The layer word holds red in the top byte, then green, blue, and alpha in
                        // the low byte; grey takes green.
                        const uint32_t w = pyr_load<uint32_t>(from);
                        if (colourPlanes == 1) {
                            to[0] = uint8_t(w >> 16);
                        } else {
                            to[0] = uint8_t(w >> 24);
                            to[1] = uint8_t(w >> 16);
                            to[2] = uint8_t(w >> 8);
                        }
                        if (alphaAt >= 0) to[alphaAt] = uint8_t(w);
                    }
                }
            }
        } else {
            for (int64_t y = top; y < bottom; ++y) {
                uint8_t* row = static_cast<uint8_t*>(px.GetOutData) + (y - top) * int64_t(px.GetOutRowBytes);
                for (int64_t x = 0; x < width; ++x) {
                    uint8_t* pixel = row + x * int64_t(px.Get_dstStride) * bytes;
                    // The layer holds the samples the host's route stores: copied as they are.
                    uint16_t v[4] = {0, 0, 0, 0};
                    float f[4] = {0.0f, 0.0f, 0.0f, 0.0f};
                    if (layer->kind == kPyrColour8) {
                        const uint32_t w = get_pyramid_sample_point4_raw(x, y, layer, 0);
                        // The same word unpacked into v, red first, each 0..255.
                        for (int k = 0; k < 4; ++k) v[k] = uint16_t((w >> (24 - 8 * k)) & 255);
                    } else if (layer->kind == kPyrColour16) {
                        pyr_read_components(x, y, layer, 0, v);
                    } else {
                        get_pyramid_sample_point128bit_floats(x, y, layer, 0, f);
                    }
                    // One sample of the host's width: a truncated byte, the raw 16-bit value, or
                    // the float.
                    auto put = [&](int64_t plane, int k) {
                        uint8_t* at = pixel + plane * bytes;
                        if (bytes == 1) *at = uint8_t(v[k]);
                        else if (bytes == 2) std::memcpy(at, &v[k], 2);
                        else std::memcpy(at, &f[k], 4);
                    };
                    // Grey takes component 1, green, as the tile road does.
                    if (colourPlanes == 1) put(0, 1);
                    else for (int k = 0; k < 3; ++k) put(k, k);
                    if (px.GetDissolveTransparency) put(px.Get_inLayerPlanes, 3);
                }
            }
        }
        // Checked after each band; a stop ends the loop with the host result set.
        if (WorkStopAsked()) {
            SetHostResult(userCanceledErr, kDiagAbortDuringRender);
            ok = false;
        }
    }
    // Emptied on every path, a refused band included.
    SetOutRect(VRect{0, 0, 0, 0});
    return ok;
}
