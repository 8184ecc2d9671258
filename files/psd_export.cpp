/*
 * Writes layered PSD files and tagged JPEGs of the filter's exports. GrabPSDMetrics fills a PSDdoc
 * with the export's size, depth and layer count. Before anything is written, PSDDocumentProblem
 * measures the file by running the section writers on a sink with no descriptor. The export
 * pyramid in the work area is then allocated and cleared, and each layer is rendered into it and
 * written in turn. The storage's target pyramid points at the export pyramid for that time and is
 * restored afterwards, and exportedPage is set only while a page renders. Every entry point ends
 * through FinishFile or TagAndWritePyr, which truncate and close the descriptor, and disposes of
 * the export pyramid it allocated.
 */
#include "files/psd_export.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <memory>

#include "common/byte_io.h"
#include "files/exif.h"
#include "files/iptc.h"
#include "files/jpeg_pyramid.h"
#include "files/psd_doc.h"
#include "files/psd_layers.h"
#include "files/poly_export.h"
#include "files/psd_sections.h"
#include "host_access/work_stop.h"
#include "platform/signal_gate.h"
#include "host_access/FilterBigDocument.h"
#include "host_access/host_rects.h"
#include "solids/cramming.h"
#include "solids/poly_setup.h"
#include "polyhedra/polyhedron_params.h"
#include "pyramid/level_paint.h"
#include "pyramid/push_pull.h"
#include "pyramid/pyramid.h"
#include "records/data.h"
#include "records/glue_modes.h"
#include "records/output_modes.h"
#include "records/parameters.h"
#include "host_access/host_result.h"
#include "host_access/reporter.h"
#include "records/plugin_globals.h"
#include "records/work_area.h"
#include "render/globes/brick_exports.h"
#include "render/render_drivers.h"

namespace {

// Degrees per radian, used to turn the cube view's angle into a field of view in degrees.
constexpr double kDegreesPerRadian = 57.2957795129;
// Fill passes run over the geometry texture before it is encoded as JPEG.
constexpr int64_t kPushPullPasses = 2;

// Twirl angles (latitude, longitude, spin) that turn the view onto cube faces 1..6.
constexpr float kCubeFaceAngles[6][3] = {{-90, -90, -90}, {90, 90, -90}, {0, -90, 0},
                                         {0, 180, 0},     {0, 90, 0},    {0, 0, 0}};

int64_t KindForBytesPerComponent(int64_t bytes) {
    // 2 bytes selects 16-bit colour and 4 selects float; any other count, 1 included, falls back
    // to 8-bit.
    return bytes == 2 ? kPyrColour16 : bytes == 4 ? kPyrColourFloat : kPyrColour8;
}

// The host's colour profile, locked while an export uses it.
struct HostProfile {
    Handle handle = nullptr;
    const uint8_t* bytes = nullptr;
    int64_t size = 0;
};

HostProfile LockHostProfile() {
    HostProfile p;
    HandleProcs* procs = GetHandleProcs();
    const int32_t size = GetiCCprofileSize();
    p.handle = GetiCCprofileData();
    // The profile is used only when the host hands over data of positive size and offers both lock
    // and unlock; otherwise an empty profile is returned and the export carries no ICC data.
    if (!p.handle || size <= 0 || !procs || !procs->lockProc || !procs->unlockProc) {
        p.handle = nullptr;
        return p;
    }
    p.bytes = reinterpret_cast<const uint8_t*>(procs->lockProc(p.handle, false));
    p.size = p.bytes ? size : 0;
    // A failed lock clears the handle, so UnlockHostProfile will not unlock what was never locked.
    if (!p.bytes) p.handle = nullptr;
    return p;
}

void UnlockHostProfile(HostProfile* p) {
    // Resetting the record afterwards makes a second call a no-op.
    if (p->handle) GetHandleProcs()->unlockProc(p->handle);
    *p = HostProfile{};
}

// The IPTC and EXIF blocks of one file, built before anything is measured.
struct Tags {
    TIPTCThing iptc;
    TEXIFThing exif;
    // Both blocks are initialised here and disposed of in the destructor, so every early return of
    // an export frees them.
    Tags() {
        InitIPTC(&iptc);
        InitEXIF(&exif);
    }
    ~Tags() {
        dispose_IPTC_resource_memory(&iptc, 0);
        dispose_EXIF_resource_memory(&exif, 0);
    }
    // The EXIF block is built either way; withExif says whether the file carries it.
    bool Build(bool jpegForm, bool withExif = true) {
        const bool exifBuilt = build_EXIF_resource(&exif, jpegForm, false) > 0;
        // IPTC must always build; EXIF failure matters only when the file is to carry it.
        // TagAndWritePyrToPSD passes withExif false, for example.
        return build_IPTC_resource(&iptc, jpegForm, false) > 0 && (exifBuilt || !withExif);
    }
};

// Truncates a regular file at the current offset and closes the descriptor;
// the first failure, or the result so far.
int FinishFile(int fd, int result) {
    struct stat st;
    // Only regular files are truncated, so a pipe or device descriptor is just closed. An earlier
    // error is never overwritten by a later one.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && TruncateFile(fd) != 0 && result == kPSDExportOK)
        result = kPSDExportWriteFailed;
    if (close(fd) != 0 && result == kPSDExportOK) result = kPSDExportWriteFailed;
    return result;
}

// Asked between the phases of a long file (its layers' renders, the
// texture's render, its filling and its encoding): the file being written
// was removed under the work, as its folder was deleted, and the rest would
// be made in vain. The work then fails as a write the system refused, in
// its words ("No such file or directory"); a stop asked meanwhile, or a
// caught signal (which removes the file too), answers the stop.
int FileRemovedUnder(int fd) {
    // A stop or closed gate is checked first, so it answers as a cancel even when the file is also
    // gone.
    if (WorkStopAsked() || SignalGateClosed()) return kPSDExportCancelled;
    struct stat st {};
    // A descriptor that cannot be checked, or is not a regular file, counts as present; only an
    // unlinked regular file (link count 0) fails.
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 0) return kPSDExportOK;
    NoteWriteFailure(ENOENT);
    return kPSDExportWriteFailed;
}

// Bytes cleared between two looks at the stop: a large export's pyramid
// takes a second or more to clear.
constexpr size_t kClearedBetweenStopChecks = size_t(8) << 20;

// Zeroes every pixel of every level; false when the work was asked to stop first.
bool ClearPyramid(PyramidDescriptor* pyr) {
    if (!pyr->tiles) return true;
    for (int64_t i = 0; i < pyr->tileCount; ++i) {
        auto* pixels = static_cast<uint8_t*>(pyr->tiles[i].pixels);
        if (!pixels) continue;
        const size_t bytes = size_t(BytesInTile(pyr, i));
        // The tile is cleared in 8 MiB chunks, with the stop checked before each. Example: a 20
        // MiB tile takes three memsets of 8, 8 and 4 MiB.
        for (size_t at = 0; at < bytes; at += kClearedBetweenStopChecks) {
            if (WorkStopAsked()) return false;
            std::memset(pixels + at, 0, std::min(kClearedBetweenStopChecks, bytes - at));
        }
    }
    return true;
}

// The export pyramid afresh, cleared, in the kind of the document's depth:
// kPSDExportOK, kPSDExportNoMemory, or kPSDExportCancelled when the work was
// asked to stop meanwhile.
int AllocateExportPyramid(PyramidDescriptor* pyr, const PSDdoc* doc, int64_t kind) {
    DisposePyramidData(pyr);
    InitPyramidProcs(pyr, GetBufferProcs());
    // The record says no memory until allocation and clearing both succeed; status 0 marks a
    // usable pyramid.
    pyr->status = kPSDExportNoMemory;
    if (TryToAllocatePyramid_2006(pyr, doc->width, doc->height, kind, 0, 0) != 1) return kPSDExportNoMemory;
    if (!ClearPyramid(pyr)) {
        // A pyramid left half cleared by a stop is freed, not kept.
        DisposePyramidData(pyr);
        return kPSDExportCancelled;
    }
    pyr->status = 0;
    return kPSDExportOK;
}

// The layers, each rendered in turn with the settings (unless the pyramid
// already holds the picture: then data and settings may be null), and the
// sections around them, into the sink.
int WriteDocument(Data* data, const Parameters* settings, const PyramidDescriptor* pyr, PSDdoc* doc,
                  const PSDResourceExtras& extras, bool* cancel, PSDSink* sink) {
    // Sections go in file order: header, colour mode, image resources, the layer section's
    // opening, one part per layer, the layer section's close, then the merged image data.
    WrPSD_file_header_section(pyr, doc, sink);
    WrPSD_color_mode_data_section(pyr, doc, sink);
    WrPSD_image_resources_section(pyr, doc, extras, sink);
    WrPSD_layer_and_mask_section_parts(pyr, doc, sink, cancel, 1);
    for (int64_t i = 0; i < doc->layerCount; ++i) {
        // The sink is checked before each layer, so a stop seen while writing the previous layer
        // ends the loop before another render.
        if (PSDSinkStopped(sink)) return kPSDExportCancelled;
        if (!DontPaintPyrWithinPSDWriter(doc)) {
            // The layer's render is its share of the export's layers.
            const ProgressStep outer = EnterProgressStep(data, data->progressDone, data->progressTotal);
            // Layers are numbered from firstLayerNumber. With the usual first number 1, a
            // six-layer cube map renders layers 1 to 6.
            const int r = GenerateOneLayer(data, *settings, const_cast<PyramidDescriptor*>(pyr),
                                           i + doc->firstLayerNumber, cancel, doc);
            LeaveProgressStep(data, outer);
            if (r != noErr) return r;
            if (*cancel || PSDSinkStopped(sink)) return kPSDExportCancelled;
            if (const int gone = FileRemovedUnder(sink->fd)) return gone;
        }
        // Part 2 writes the layer just rendered, which is why it follows the render and is not
        // batched.
        WrPSD_layer_and_mask_section_parts(pyr, doc, sink, cancel, 2);
        // Progress is counted whether the layer was rendered or already held.
        if (data) ++data->progressDone;
        if (PSDSinkError(sink)) return kPSDExportWriteFailed;
    }
    WrPSD_layer_and_mask_section_parts(pyr, doc, sink, cancel, 3);
    WrPSD_image_data_section(pyr, doc, sink);
    // A stop between rows leaves the file short: it is not finished.
    if (sink->stopped) return kPSDExportCancelled;
    // A non-zero flush result means the buffered bytes did not all reach the file.
    return PSDSinkFlush(sink) ? kPSDExportWriteFailed : kPSDExportOK;
}

int64_t ExtraResourceBytes(const PSDResourceExtras& e) {
    // Adds 12 bytes twice, plus ICC and EXIF each padded to even length; IPTC is taken as is.
    // Example: ICC 3001, IPTC 200 and EXIF 501 bytes give 12 + 3001 + 1 + 200 + 12 + 501 + 1 =
    // 3728.
    return 12 + e.iccSize + (e.iccSize & 1) + e.iptcLength + 12 + e.exifLength + (e.exifLength & 1);
}

// The shared frame of the layer generators: the layer's settings rendered
// into the export pyramid as the render's whole output.
int RenderLayer(Data* data, PyramidDescriptor* pyr, const Parameters& layer) {
    // The render needs the work area's storage as well as the data record.
    if (!pyr || !data || !data->storage) return kPSDExportNoData;
    return RenderIntoLayer(data, pyr, layer);
}

}  // namespace

const char* PSDExportMessage(int result) {
    switch (result) {
        case kPSDExportOK: return "The file was written.";
        case kPSDExportNoData: return "Nothing to export: the filter is not running.";
        case kPSDExportNotBuilt: return "This build cannot export these layers yet.";
        case kPSDExportTooLarge:
            // Text for the user, one line per result code; any code not listed is reported as a
            // rendering failure.
            return "The picture is too large for a PSD file: at most 30,000 pixels a side and 4 GB of layer data.";
        case kPSDExportDepthMismatch: return "The picture's depth does not match the document's.";
        case kPSDExportEmpty: return "The picture to export has no pixels.";
        case kPSDExportEncoderFailed: return "The JPEG encoder refused the picture.";
        case kPSDExportNotRGBA: return "Only 8, 16 and 32-bit colour pictures with transparency can be written as PSD.";
        case kPSDExportWriteFailed: return "The file could not be written completely (is the disk full?).";
        case kPSDExportNoMemory: return "There is not enough memory for the export.";
        case kPSDExportCancelled: return "The export was cancelled; no file was written.";
        default: return "The export failed while rendering.";
    }
}

void GrabPSDMetrics(Data* data, const Parameters& p, PSDdoc* doc) {
    // Starts from an empty doc, so each purpose sets only what it changes; purposes not listed
    // keep zero layers and sizes.
    initPSDdoc(doc);
    doc->exportKind = p.exportPurpose;
    doc->outputModeForTags = -1;
    doc->layerCount = 1;
    doc->bytesPerComponent = BytesPerComponent_for_current_color_mode();
    doc->firstLayerNumber = 1;
    const int64_t S = p.export_pixels;
    switch (p.exportPurpose) {
        case kExportCubeMap:
            doc->channelsPerLayer = 4;
            doc->layerCount = 6;
            // Six square layers, one per cube face, each cubemap_pixels on a side.
            doc->width = doc->height = p.cubemap_pixels;
            break;
        case kExportBrickModel:
            // The page fits the model's own grid: plates make it narrower.
            doc->channelsPerLayer = 4;
            doc->layerCount = p.lego_layers;
            doc->width = doc->height = LegoPageSide(p.lego_layers, BrickSettingsOf(&p).plates);
            break;
        case kExportResult:
        case kExportGeometry:
        case kExportSizedPSD:
        case kExportEquirectangularMap:
            // This call resets the doc itself; the geometry and equirectangular sizes are
            // therefore applied after it, not before.
            GrabPSDMetricsForBasicResult(data, p, doc);
            if (p.exportPurpose == kExportGeometry) {
                doc->width = doc->height = S;
            } else if (p.exportPurpose == kExportEquirectangularMap) {
                // An equirectangular map is twice as wide as it is high: export_pixels 1000 gives
                // 2000 × 1000.
                doc->width = 2 * S;
                doc->height = S;
            }
            break;
        case kExportFaces: {
            // One page per piece of the net (a face or a fragment), all of the
            // size of the widest piece; no solid, no pages.
            doc->channelsPerLayer = 4;
            doc->layerCount = 0;
            polyhedron* poly = ExportPolyhedron();
            // With no exportable solid, the page count stays 0, and PSDDocumentProblem later
            // reports the document empty.
            if (!poly || !data || !data->storage || !IsExportablePolyhedron(p.outputMode)) break;
            // The tabs setting is scaled by 0.005 into net setting B for the page build.
            const CrammingBuild build{0, nullptr, 1, kExportPageNetSettingA, p.tabs * 0.005f};
            HooBoyPolySetup(p.outputMode, poly, build.setupParameter, 1, 0, build.hostValue, build.flag,
                            build.netSettingA, build.netSettingB, 0.0f);
            if (poly->unbuilt || poly->netTriangleCount <= 0) break;
            int64_t pieces = 0;
            exportationUnitOfPoly(poly, &pieces);
            // The piece count is capped at kCrammingPieces, the most pages the plan can hold.
            pieces = std::min(pieces, kCrammingPieces);
            const double r = PlanCrammingForExportation(data->storage, p.outputMode, pieces, build, poly);
            if (!(r > 0.0)) break;
            doc->layerCount = pieces;
            // One side is export_pixels and the other is reduced by r. Example: S = 1000 and r = 2
            // give 501 × 1000; r = 0.5 gives 1000 × 501.
            doc->width = r > 1.0 ? int64_t(std::floor(double(S) / r)) + 1 : S;
            doc->height = r > 1.0 ? S : int64_t(std::floor(r * double(S))) + 1;
            break;
        }
        default:
            break;
    }
}

void GrabPSDMetricsForBasicResult(Data* data, const Parameters& p, PSDdoc* doc) {
    initPSDdoc(doc);
    doc->channelsPerLayer = 4;
    doc->layerCount = 1;
    const VRect f = data ? data->filterRect : VRect{};
    // Widening to 64 bits before subtracting keeps the width from overflowing the rectangle's
    // field type.
    doc->width = int64_t(f.right) - f.left;
    doc->height = int64_t(f.bottom) - f.top;
    // A sized PSD replaces the filter rectangle's size with the user's width and height.
    if (p.exportPurpose == kExportSizedPSD) {
        doc->width = p.psdWidth;
        doc->height = p.psdHeight;
    }
    doc->firstLayerNumber = 1;
    doc->exportKind = p.exportPurpose;
    doc->outputModeForTags = -1;
    doc->bytesPerComponent = BytesPerComponent_for_current_color_mode();
    doc->cubeFace = -1;
}

void GrabPSDMetricsForPyr(const PyramidDescriptor* pyr, PSDdoc* doc) {
    initPSDdoc(doc);
    doc->channelsPerLayer = 4;
    doc->layerCount = 1;
    // The size comes from level 0, the pyramid's full-resolution level.
    doc->width = pyr ? pyr->width[0] : 0;
    doc->height = pyr ? pyr->height[0] : 0;
    doc->firstLayerNumber = 1;
    doc->exportKind = kExportResult;
    doc->outputModeForTags = -1;
    doc->bytesPerComponent = pyr ? pyr->bytesPerComponent : 1;
    // The picture is already in the pyramid, so DontPaintPyrWithinPSDWriter will skip the single
    // layer's render.
    doc->pyramidHoldsPicture = 1;
    doc->separateFiles = 0;
    doc->cubeFace = -1;
}

// Only a single-layer doc can reuse a held picture; with more layers, each one is still rendered.
bool DontPaintPyrWithinPSDWriter(const PSDdoc* doc) { return doc->pyramidHoldsPicture && doc->layerCount == 1; }

void InitMondoProgressParams(Data* data, int64_t count) {
    if (!data) return;
    // Progress is counted in layers: WriteDocument, or the JPEG writer, adds one as each finishes.
    data->progressTotal = count;
    data->progressDone = 0;
}

int PSDDocumentProblem(const PSDdoc* doc, int64_t pixelKind, int64_t extraResourceBytes) {
    // Checks run from cheapest to costliest: the pixel kind, emptiness, side length and depth,
    // then the measured sizes.
    if (pixelKind != kPyrColour8 && pixelKind != kPyrColour16 && pixelKind != kPyrColourFloat) return kPSDExportNotRGBA;
    if (doc->width < 1 || doc->height < 1 || doc->layerCount < 1) return kPSDExportEmpty;
    if (doc->width > kPSDMaxSide || doc->height > kPSDMaxSide) return kPSDExportTooLarge;
    if (doc->bytesPerComponent != bytes_per_component_from_kind(pixelKind)) return kPSDExportDepthMismatch;
    // A stand-in pyramid record carrying only the kind: the measures read no pixels.
    const auto stand_in = std::make_unique<PyramidDescriptor>();
    PyramidDescriptor* pyr = stand_in.get();
    pyr->kind = pixelKind;
    pyr->bytesPerComponent = bytes_per_component_from_kind(pixelKind);
    pyr->componentsPerPixel = components_per_pixel_from_kind(pixelKind);
    PSDSink m;
    // A sink with no descriptor (-1) receives the writers' output, only so their returned sizes
    // can be summed.
    PSDSinkStart(&m, -1, true);
    // The layer section is the opening part, plus the per-layer part once for each layer, plus the
    // closing part.
    const int64_t layerSection = WrPSD_layer_and_mask_section_parts(pyr, doc, &m, nullptr, 1) +
                                 doc->layerCount * WrPSD_layer_and_mask_section_parts(pyr, doc, &m, nullptr, 2) +
                                 WrPSD_layer_and_mask_section_parts(pyr, doc, &m, nullptr, 3);
    const int64_t resources = WrPSD_image_resources_section(pyr, doc, PSDResourceExtras{}, &m) + extraResourceBytes;
    // One channel of the merged image: 2 bytes plus every pixel's component. Example: 1000 × 1000
    // at 2 bytes gives 2,000,002.
    const int64_t channel = 2 + doc->width * doc->height * doc->bytesPerComponent;
    // The layer and resource sizes are compared to the limit less 4 bytes; the channel size is
    // compared in full.
    if (layerSection - 4 > kPSDMaxLength || resources - 4 > kPSDMaxLength || channel > kPSDMaxLength)
        return kPSDExportTooLarge;
    return kPSDExportOK;
}

int ReallyWritePSDFile_core_thingie(Data* data, const Parameters& settings, int fd, bool* cancel, PSDdoc* doc) {
    if (!data || !data->storage || !doc) return FinishFile(fd, kPSDExportNoData);
    bool notHanded = false;
    // With no cancel flag from the caller, a local one is used, so the writers always have a flag
    // to set.
    if (!cancel) cancel = &notHanded;
    const int64_t kind = KindForBytesPerComponent(doc->bytesPerComponent);

    Tags tags;
    AddTaskSpecificKeywords(&tags.iptc, doc, doc->exportKind);
    AddSettingsSpecificKeywords(&tags.iptc, doc->exportKind, &doc->modeWords, settings.outputMode,
                                settings.lego_plates != 0, settings.grid, settings.anamorph != 0, settings.glueMode);
    // The tags are built before measuring, because their lengths are part of the resource size
    // that PSDDocumentProblem checks.
    if (!tags.Build(false)) return FinishFile(fd, kPSDExportNoMemory);
    HostProfile profile = LockHostProfile();
    PSDResourceExtras extras;
    extras.icc = profile.bytes;
    extras.iccSize = profile.size;
    extras.iptc = tags.iptc.buffer;
    extras.iptcLength = tags.iptc.length;
    extras.exif = tags.exif.buffer;
    extras.exifLength = tags.exif.length;

    int result = PSDDocumentProblem(doc, kind, ExtraResourceBytes(extras));
    PyramidDescriptor* pyr = &data->storage->exportPyramid;
    if (result == kPSDExportOK) result = AllocateExportPyramid(pyr, doc, kind);
    if (result == kPSDExportOK) {
        PyramidDescriptor* const savedTarget = data->storage->targetPyramid;
        // Renders during the write go into the export pyramid; the previous target is restored
        // before the pyramid is freed.
        data->storage->targetPyramid = pyr;
        PSDSink sink;
        PSDSinkStart(&sink, fd, false);
        sink.stopTest = WorkStopAsked;
        sink.cancel = cancel;
        result = WriteDocument(data, &settings, pyr, doc, extras, cancel, &sink);
        // On failure the sink is still flushed, so the bytes it buffered are in the file before
        // FinishFile truncates at the offset.
        if (result != kPSDExportOK) PSDSinkFlush(&sink);
        data->storage->targetPyramid = savedTarget;
        DisposePyramidData(pyr);
    }
    // The profile stays locked until after the write, because the resources section reads its
    // bytes through extras.
    UnlockHostProfile(&profile);
    return FinishFile(fd, result);
}

int TagAndWritePyrToPSD(const PyramidDescriptor* pyr, int fd, int64_t exportKind) {
    // Every path closes the descriptor, including this early one.
    if (!pyr || !pyr->tiles) return FinishFile(fd, kPSDExportEmpty);
    PSDdoc doc;
    GrabPSDMetricsForPyr(pyr, &doc);
    Tags tags;
    AddTaskSpecificKeywords(&tags.iptc, nullptr, exportKind);
    // The file carries IPTC only: no EXIF, and no ICC profile.
    if (!tags.Build(false, false)) return FinishFile(fd, kPSDExportNoMemory);
    PSDResourceExtras extras;
    extras.iptc = tags.iptc.buffer;
    extras.iptcLength = tags.iptc.length;
    int result = PSDDocumentProblem(&doc, pyr->kind, ExtraResourceBytes(extras));
    if (result == kPSDExportOK) {
        PSDSink sink;
        PSDSinkStart(&sink, fd, false);
        sink.stopTest = WorkStopAsked;
        bool notCancelled = false;
        // No data or settings are passed: the single layer is already in the pyramid, so nothing
        // is rendered.
        result = WriteDocument(nullptr, nullptr, pyr, &doc, extras, &notCancelled, &sink);
        if (result != kPSDExportOK) PSDSinkFlush(&sink);
    }
    return FinishFile(fd, result);
}

int TagAndWritePyr(const PyramidDescriptor* pyr, int fd, int64_t exportKind, bool closeFile, long quality) {
    Tags tags;
    AddTaskSpecificKeywords(&tags.iptc, nullptr, exportKind);
    int result = kPSDExportOK;
    if (!pyr || !pyr->tiles) result = kPSDExportEmpty;
    else if (!tags.Build(true)) result = kPSDExportNoMemory;
    if (result == kPSDExportOK) {
        HostProfile profile = LockHostProfile();
        // The ICC profile, IPTC and EXIF blocks go into the JPEG; the stop test lets the encoder
        // give up between steps.
        const int r = WritePyrToJFIF(pyr, fd, false, quality, size_t(profile.size), profile.bytes, &tags.iptc,
                                     &tags.exif, WorkStopAsked);
        UnlockHostProfile(&profile);
        // JPEG results become export results, and any code not listed counts as an encoder
        // refusal.
        result = r == kJPEGOK ? kPSDExportOK
                 : r == kJPEGWriteFailed ? kPSDExportWriteFailed
                 : r == kJPEGNoMemory ? kPSDExportNoMemory
                 : r == kJPEGBadSize ? kPSDExportTooLarge
                 : r == kJPEGStopped ? kPSDExportCancelled
                                     : kPSDExportEncoderFailed;
    }
    // With closeFile false, the result is returned and the caller keeps the descriptor open.
    return closeFile ? FinishFile(fd, result) : result;
}

int ReallyWriteJPEGFile_Thingie(const Parameters& settings, int fd, long quality) {
    Data* data = gData;
    if (!data || !data->storage) return FinishFile(fd, kPSDExportNoData);
    PSDdoc doc;
    GrabPSDMetrics(data, settings, &doc);
    InitMondoProgressParams(data, doc.layerCount);

    int result = kPSDExportOK;
    if (doc.width < 1 || doc.height < 1) result = kPSDExportEmpty;
    PyramidDescriptor* pyr = &data->storage->exportPyramid;
    // The JPEG path always renders at 8 bits, whatever the document's depth.
    doc.bytesPerComponent = 1;
    if (result == kPSDExportOK) result = AllocateExportPyramid(pyr, &doc, kPyrColour8);
    if (result != kPSDExportOK) return FinishFile(fd, result);
    if (doc.exportKind == kExportGeometry) {
        Parameters texture = settings;
        // A geometry export renders the texture map. Push-pull then fills the pixels it left
        // empty, in two passes, and a stop during the fill cancels.
        texture.textureMapOption = 1;
        result = GenerateOneLayerOfBasicResult(data, texture, pyr);
        if (result == kPSDExportOK) result = FileRemovedUnder(fd);
        if (result == kPSDExportOK && !paint_pushpull_of_pyramid_above(pyr, kPushPullPasses, WorkStopAsked))
            result = kPSDExportCancelled;
    } else {
        bool stopped = false;
        result = GenerateOneLayer(data, settings, pyr, 1, &stopped, &doc);
        // A render that stopped reports OK with the flag set; here that becomes a cancel.
        if (result == kPSDExportOK && stopped) result = kPSDExportCancelled;
    }
    if (result == kPSDExportOK) result = FileRemovedUnder(fd);
    // Progress counts the one layer even when its render failed.
    ++data->progressDone;
    // TagAndWritePyr closes the file itself; every other path closes through FinishFile.
    if (result == kPSDExportOK) result = TagAndWritePyr(pyr, fd, doc.exportKind, true, quality);
    else result = FinishFile(fd, result);
    DisposePyramidData(pyr);
    return result;
}

int paint_one_output_or_memdot_gallery_image_Thingie(const Parameters& settings, Data* data, int fd, int16_t rect[4],
                                                      long quality) {
    if (!data || !data->storage || !rect) return FinishFile(fd, kPSDExportNoData);
    Parameters thumbnail = settings;
    thumbnail.exportPurpose = kExportResult;
    PSDdoc doc;
    GrabPSDMetrics(data, thumbnail, &doc);
    // The target side is the rectangle's [3] - [1]; without a positive side, the export's full
    // size is kept.
    const int64_t side = int64_t(rect[3]) - rect[1];
    if (side >= 1) {
        const int64_t m = std::max<int64_t>({doc.width, doc.height, 1});
        // Both sides are scaled so the longer one equals the side. Example: 2000 × 1000 with side
        // 200 gives 200 × 100, and no side drops below 1.
        doc.width = std::max<int64_t>(1, doc.width * side / m);
        doc.height = std::max<int64_t>(1, doc.height * side / m);
    }
    // The rectangle is rewritten as {0, 0, height, width}, each capped at INT16_MAX, so the caller
    // learns the size actually written.
    rect[0] = rect[1] = 0;
    rect[2] = int16_t(std::min<int64_t>(doc.height, INT16_MAX));
    rect[3] = int16_t(std::min<int64_t>(doc.width, INT16_MAX));
    PyramidDescriptor* pyr = &data->storage->exportPyramid;
    int result = AllocateExportPyramid(pyr, &doc, kPyrColour8);
    if (result == kPSDExportOK) result = GenerateOneLayerOfBasicResult(data, thumbnail, pyr);
    // Keyword kind -1 is passed for the gallery image.
    if (result == kPSDExportOK) result = TagAndWritePyr(pyr, fd, -1, true, quality);
    else result = FinishFile(fd, result);
    DisposePyramidData(pyr);
    return result;
}

int GenerateOneLayer(Data* data, const Parameters& settings, PyramidDescriptor* pyr, int64_t layer, bool* cancelled,
                     const PSDdoc* doc) {
    int result = kPSDExportOK;
    switch (doc->exportKind) {
        case kExportResult:
        case kExportSizedPSD:
        case kExportGeometry:
            result = GenerateOneLayerOfBasicResult(data, settings, pyr);
            break;
        case kExportCubeMap:
            result = GenerateOneLayerOfCube(data, settings, pyr, doc->cubeFace);
            break;
        case kExportBrickModel:
            // The brick pages set the flag themselves when stopped.
            switch (GenerateOneLayerOfLego(data, settings, pyr, layer, cancelled)) {
                case kBrickExportOK:
                case kBrickExportCancelled: return kPSDExportOK;
                default: return kPSDExportNoMemory;  // the model's cells could not be had
            }
        case kExportEquirectangularMap:
            result = GenerateOneLayerOfEquiPolyMap(data, settings, pyr);
            break;
        case kExportFaces:
            result = GenerateOneLayerOfExportFaces(data, settings, pyr, layer);
            break;
        default:
            // Export kinds not listed render nothing and succeed.
            return kPSDExportOK;
    }
    // A stopped render is told by the flag, as the brick pages tell theirs.
    if (result != kPSDExportCancelled) return result;
    if (cancelled) *cancelled = true;
    return kPSDExportOK;
}

int GenerateOneLayerOfBasicResult(Data* data, const Parameters& settings, PyramidDescriptor* pyr) {
    if (!pyr || !data) return kPSDExportNoData;
    // The result is glued over the untouched picture; a layer of another
    // size starts cleared.
    CopyPyrAToB(&data->pyramids[kMainInputPyramid], pyr);
    return RenderLayer(data, pyr, settings);
}

int GenerateOneLayerOfExportFaces(Data* data, const Parameters& settings, PyramidDescriptor* pyr, int64_t layer) {
    if (!pyr || !data) return kPSDExportNoData;
    Parameters page = settings;
    page.glueMode = kGlueNormal;
    // exportedPage is the page's 0-based number, set only while this page renders and reset to -1
    // after.
    data->storage->exportedPage = layer - 1;
    const int result = RenderLayer(data, pyr, page);
    data->storage->exportedPage = -1;
    return result;
}

int GenerateOneLayerOfEquiPolyMap(Data* data, const Parameters& settings, PyramidDescriptor* pyr) {
    if (!pyr || !data) return kPSDExportNoData;
    data->storage->exportedPage = -1;
    Parameters map = settings;
    map.glueMode = kGlueNormal;
    // The equirectangular map replaces the output mode; savedOutputMode and basePolyhedralMode
    // keep the mode it maps.
    map.savedOutputMode = settings.outputMode;
    map.basePolyhedralMode = settings.outputMode;
    map.outputMode = kModeEquiPolyMap;
    const int result = RenderLayer(data, pyr, map);
    data->storage->exportedPage = -1;
    return result;
}

int GenerateOneLayerOfCube(Data* data, const Parameters& settings, PyramidDescriptor* pyr, int64_t face) {
    if (!pyr || !data) return kPSDExportNoData;
    // The face is clamped into 1..6 so the angle table is never read out of range.
    const int64_t f = face < 1 ? 1 : face > 6 ? 6 : face;
    Parameters view = settings;
    view.glueMode = kGlueNormal;
    view.outputMode = kModeRectilinear;
    view.latitude = kCubeFaceAngles[f - 1][0];
    view.longitude = kCubeFaceAngles[f - 1][1];
    view.spin = kCubeFaceAngles[f - 1][2];
    // A test pattern is painted first, so any pixel the render leaves untouched shows it.
    PaintTestPattern(pyr);
    const double w = double(pyr->width[0]);
    // w / w is 1 and atan(1) is π/4, so any non-zero width gives a field of view of 90 degrees,
    // one cube face across.
    view.FOV = float(2.0 * std::atan(w / w) * kDegreesPerRadian);
    return RenderLayer(data, pyr, view);
}
