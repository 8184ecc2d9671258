#include "cli/jpeg_file.h"

#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "cli/picture_file_support.h"
#include "pyramid/pixels.h"

namespace {

void JpegErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    cinfo->err->format_message(cinfo, err->message);
    longjmp(err->jump, 1);
}

// Every warning of corrupt data is damage: libjpeg would go on past it
// (filling with grey, skipping garbled bytes, taking a bad code as zeros)
// and call the result a picture. Only the two that leave the pixels whole
// stay quiet.
void JpegWarning(j_common_ptr cinfo, int level) {
    const int code = cinfo->err->msg_code;
    if (level < 0 && code != JWRN_ADOBE_XFORM && code != JWRN_JFIF_MAJOR) cinfo->err->error_exit(cinfo);
}

// The bytes of a JPEG stream's scans (their entropy-coded data with its
// restart markers), the only bytes that hold pixels: every other segment
// (tables, comments, application data) is stepped over by its length.
// Leaves the file at its start.
uint64_t JpegScanBytes(FILE* f) {
    uint64_t bytes = 0;
    int code = -1;   // the marker in hand, -1 for none
    for (;;) {
        // A stop leaves the count short: the read, refused, asks again.
        if (PictureStopped()) break;
        if (code < 0) {
            int c = getc_unlocked(f);
            while (c != EOF && c != 0xFF) c = getc_unlocked(f);   // garbage between segments
            while (c == 0xFF) c = getc_unlocked(f);
            code = c;
        }
        if (code == EOF || code == 0xD9) break;
        const int marker = code;
        code = -1;
        // Markers without a length: start of image, restarts, TEM.
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01 || marker == 0) continue;
        const int high = getc_unlocked(f), low = getc_unlocked(f);
        if (low == EOF || (high << 8 | low) < 2 || fseeko(f, off_t((high << 8 | low) - 2), SEEK_CUR) != 0) break;
        if (marker != 0xDA) continue;
        // Entropy-coded data runs to a marker other than a restart; 0xFF 0x00
        // is a stuffed 0xFF.
        for (int c = getc_unlocked(f); c != EOF && code < 0; c = getc_unlocked(f)) {
            if (++bytes % (uint64_t(1) << 24) == 0 && PictureStopped()) break;
            if (c != 0xFF) continue;
            int next = getc_unlocked(f);
            while (next == 0xFF) next = getc_unlocked(f);
            if (next == 0 || (next >= 0xD0 && next <= 0xD7))
                ++bytes;
            else
                code = next;
        }
        if (code < 0) break;   // the file ended inside the scan
    }
    std::rewind(f);
    return bytes;
}

// Rows of a picture below the point where an arithmetic-coded scan's data
// end may take at most this many bytes, or this many times the rows above
// it (see NoteScan).
constexpr double kLargestImpliedJpegBytes = 16 << 20;
constexpr double kLargestImpliedJpegShare = 8;

// Notes the components of each scan as libjpeg reads it, between rows of
// blocks. Arithmetic decoding takes zeros for data past the end of a scan
// (encoders drop the zero bytes that end a stream, which a flat stretch at
// the end of a picture makes), so a stream cut short, or one whose frame
// claims more than its data hold, decodes without a word. A scan whose data
// end (at a marker other than a restart) before its last row of blocks, with
// more below that point than a flat stretch would plausibly take (16 MiB,
// or eight times the rows above), is taken as cut: otherwise a few bytes
// could claim a picture of any size.
void NoteScan(j_common_ptr cinfo) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    auto* scans = reinterpret_cast<JpegScans*>(cinfo->progress);
    // Asked between rows of blocks, as the scans of a progressive stream are read in too.
    if (PictureStopped()) {
        auto* err = reinterpret_cast<JpegError*>(cinfo->err);
        std::snprintf(err->message, sizeof err->message, "%s", kPictureStopped);
        longjmp(err->jump, 1);
    }
    for (int i = 0; i < d->comps_in_scan; ++i)
        if (d->cur_comp_info[i] && d->cur_comp_info[i]->component_index < MAX_COMPONENTS)
            scans->seen[d->cur_comp_info[i]->component_index] = true;
    const int marker = d->unread_marker;
    const double rowBytes = double(d->max_v_samp_factor) * DCTSIZE * d->image_width * d->num_components;
    const double impliedBytes = (double(d->total_iMCU_rows) - d->input_iMCU_row) * rowBytes;
    if (d->arith_code && marker != 0 && (marker < 0xD0 || marker > 0xD7) && d->input_iMCU_row < d->total_iMCU_rows &&
        impliedBytes > std::max(kLargestImpliedJpegBytes, kLargestImpliedJpegShare * d->input_iMCU_row * rowBytes)) {
        auto* err = reinterpret_cast<JpegError*>(cinfo->err);
        std::snprintf(err->message, sizeof err->message, "the data of a scan ends at row %u of %u",
                      unsigned(d->input_iMCU_row) * unsigned(d->max_v_samp_factor) * DCTSIZE,
                      unsigned(d->image_height));
        longjmp(err->jump, 1);
    }
}

// Huffman coding spends at least one bit on every block's DC coefficient, so
// n bytes of scans hold at most 8n blocks. Arithmetic coding spends at least
// one decision on a block, and a decision at least 2^-16 bits (its smallest
// probability is 1/32768 of an interval of at least 32768), so at most 2^19
// blocks a byte: a bound that rarely binds, which leaves such files to
// libjpeg's warnings and the memory bound. A stream of several scans is
// held whole as coefficients (two bytes each) before the first row comes
// out; libjpeg's own memory limit does not bind without a backing store, so
// that need is checked here, with the picture's, from the header alone.
bool JpegFitsFileAndMemory(j_decompress_ptr cinfo, uint64_t scanBytes, double memory, bool* shortFile, char* message,
                           size_t size) {
    double blocks = 0, coefficientBytes = 0;
    for (int c = 0; c < cinfo->num_components; ++c) {
        const jpeg_component_info& comp = cinfo->comp_info[c];
        blocks += double(comp.width_in_blocks) * comp.height_in_blocks;
        coefficientBytes += (double(comp.width_in_blocks) + comp.h_samp_factor) *
                            (double(comp.height_in_blocks) + comp.v_samp_factor) * DCTSIZE2 * sizeof(JCOEF);
    }
    const bool multiScan = cinfo->progressive_mode || cinfo->comps_in_scan < cinfo->num_components;
    *shortFile = !FileCanHold(blocks, scanBytes, cinfo->arith_code ? double(1 << 19) : 8);
    if (*shortFile) {
        std::snprintf(message, size, "too short for the %u x %u picture it claims",
                      unsigned(cinfo->image_width), unsigned(cinfo->image_height));
        return false;
    }
    const double pictureBytes = double(cinfo->image_width) * cinfo->image_height * (cinfo->num_components == 1 ? 1 : 3);
    if (multiScan && (memory > 0 ? coefficientBytes + pictureBytes > memory
                                 : !FitsInMemory(coefficientBytes + pictureBytes))) {
        std::snprintf(message, size, "the %u x %u progressive JPEG needs more memory than this machine has",
                      unsigned(cinfo->image_width), unsigned(cinfo->image_height));
        return false;
    }
    return true;
}

// After the scans of a multi-scan stream are in: every coefficient of every
// component arrived, or the file ended early and the rest would be grey.
bool JpegScansComplete(j_decompress_ptr cinfo, const JpegScans& scans) {
    for (int c = 0; c < cinfo->num_components; ++c) {
        if (cinfo->progressive_mode) {
            for (int k = 0; k < DCTSIZE2; ++k)
                if (cinfo->coef_bits[c][k] < 0) return false;
        } else if (!scans.seen[c]) {
            return false;
        }
    }
    return true;
}

// Reads the header and starts the decompression (a stream of several scans
// is read whole here), checking the picture against the file and the
// limits. False with `message` as a read words it.
bool StartJpegRows(JpegRows* rows, FILE* f, const PictureReadLimits& limits, char (&message)[256]) {
    const uint64_t scanBytes = JpegScanBytes(f);
    if (PictureStopped()) {
        std::snprintf(message, sizeof message, "%s", kPictureStopped);
        return false;
    }
    jpeg_decompress_struct& cinfo = rows->cinfo;
    JpegError& err = rows->err;
    cinfo.err = jpeg_std_error(&err.manager);
    err.manager.error_exit = JpegErrorExit;
    err.manager.emit_message = JpegWarning;
    rows->scans.manager.progress_monitor = NoteScan;
    volatile bool damaged = false;
    bool shortFile = false;
    if (setjmp(err.jump) == 0) {
        jpeg_create_decompress(&cinfo);
        rows->created = true;
        cinfo.progress = &rows->scans.manager;
        jpeg_stdio_src(&cinfo, f);
        jpeg_read_header(&cinfo, TRUE);
        NoteScan(reinterpret_cast<j_common_ptr>(&cinfo));
        const int components = cinfo.num_components == 1 ? 1 : 3;
        if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
            std::snprintf(err.message, sizeof err.message, "CMYK JPEG files are not supported");
        } else if (!HeaderWithinLimits(limits, cinfo.image_width, cinfo.image_height, components, 8, err.message,
                                       sizeof err.message)) {
            // a size the caller cannot take
        } else if (!JpegFitsFileAndMemory(&cinfo, scanBytes, limits.memory, &shortFile, err.message,
                                          sizeof err.message)) {
            damaged = shortFile;
        } else if (!ShapeAcceptedForReader(limits, cinfo.image_width, cinfo.image_height, components, 8, err.message,
                                           sizeof err.message)) {
            // a run the caller cannot take
        } else {
            cinfo.out_color_space = cinfo.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
            jpeg_start_decompress(&cinfo);
            if (JpegScansComplete(&cinfo, rows->scans)) return true;
            damaged = true;
            std::snprintf(err.message, sizeof err.message, "the picture's data ends early");
        }
    } else {
        damaged = true;
    }
    const bool stopped = std::strcmp(err.message, kPictureStopped) == 0;
    std::snprintf(message, sizeof message, "%s%.200s", damaged && !stopped ? "damaged JPEG file: " : "", err.message);
    return false;
}
}  // namespace

void JpegRowsFree::operator()(JpegRows* rows) const {
    if (rows->created) jpeg_destroy_decompress(&rows->cinfo);
    delete rows;
}

JpegRowsPtr OpenJpegRows(FILE* f, const PictureReadLimits& limits, HostDocument* shape, char (&message)[256]) {
    JpegRowsPtr rows(new (std::nothrow) JpegRows{});
    if (!rows) {
        std::snprintf(message, sizeof message, "out of memory");
        return nullptr;
    }
    if (!StartJpegRows(rows.get(), f, limits, message)) return nullptr;
    const jpeg_decompress_struct& cinfo = rows->cinfo;
    if (cinfo.output_width > INT32_MAX || cinfo.output_height > INT32_MAX) {
        std::snprintf(message, sizeof message, "picture too large");
        return nullptr;
    }
    *shape = HostDocument{};
    shape->width = int32_t(cinfo.output_width);
    shape->height = int32_t(cinfo.output_height);
    shape->colourPlanes = int16_t(cinfo.output_components >= 3 ? 3 : 1);
    shape->depth = 8;
    return rows;
}

int32_t DecodeJpegRows(JpegRows* rows, HostDocument* doc, int32_t bottom, char (&message)[256]) {
    jpeg_decompress_struct& cinfo = rows->cinfo;
    if (setjmp(rows->err.jump) != 0) {
        const bool stopped = std::strcmp(rows->err.message, kPictureStopped) == 0;
        std::snprintf(message, sizeof message, "%s%.200s", stopped ? "" : "damaged JPEG file: ", rows->err.message);
        return -1;
    }
    const JDIMENSION below = JDIMENSION(std::clamp<int32_t>(bottom, 0, int32_t(cinfo.output_height)));
    while (cinfo.output_scanline < below) {
        if (cinfo.output_scanline % 16 == 0 && PictureStopped()) {
            std::snprintf(message, sizeof message, "%s", kPictureStopped);
            return -1;
        }
        JSAMPROW row = doc->samples.data() + size_t(cinfo.output_scanline) * doc->width * cinfo.output_components;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    if (cinfo.output_scanline == cinfo.output_height && !rows->finished) {
        jpeg_finish_decompress(&cinfo);
        rows->finished = true;
    }
    return int32_t(cinfo.output_scanline);
}

bool ReadJpegCore(FILE* f, const PictureReadLimits& limits, HostDocument* doc, char (&message)[256]) {
    HostDocument shape;
    JpegRowsPtr rows = OpenJpegRows(f, limits, &shape, message);
    if (!rows) return false;
    if (!AllocateForReader(doc, uint32_t(shape.width), uint32_t(shape.height), shape.colourPlanes, 8, message,
                           sizeof message))
        return false;
    return DecodeJpegRows(rows.get(), doc, shape.height, message) == shape.height;
}

namespace {

// Row y of doc as the file stores it: 8-bit samples, transparent pixels
// flattened onto white (JPEG has no transparency).
void JpegFileRow(const HostDocument& doc, int32_t y, uint8_t* row) {
    const int colour = doc.colourPlanes, planes = doc.Planes();
    for (int32_t x = 0; x < doc.width; ++x) {
        const size_t pixel = (size_t(y) * doc.width + x) * planes;
        const double alpha = doc.hasAlpha ? std::clamp(GetUnitSample(doc, pixel + colour), 0.0, 1.0) : 1.0;
        for (int p = 0; p < colour; ++p) {
            double u = FlattenedOnWhite(std::clamp(GetUnitSample(doc, pixel + p), 0.0, 1.0), alpha);
            row[size_t(x) * colour + p] = uint8_t(std::lround(u * 255.0));
        }
    }
}

}  // namespace

struct JpegRowWriter {
    jpeg_compress_struct cinfo{};
    JpegError err{};
    std::vector<uint8_t> row;
    bool created = false;
    int32_t height = 0;
    int32_t written = 0;
};

void JpegRowWriterFree::operator()(JpegRowWriter* w) const {
    if (w && w->created) jpeg_destroy_compress(&w->cinfo);
    delete w;
}

JpegRowWriterPtr OpenJpegRowWriter(FILE* f, const HostDocument& shape, char (&message)[256]) {
    JpegRowWriterPtr w(new JpegRowWriter);
    const int colour = shape.colourPlanes;
    w->row.resize(size_t(shape.width) * colour);
    w->height = shape.height;
    w->cinfo.err = jpeg_std_error(&w->err.manager);
    w->err.manager.error_exit = JpegErrorExit;
    w->err.manager.emit_message = JpegWarning;
    if (setjmp(w->err.jump) != 0) {
        std::snprintf(message, sizeof message, "%s", w->err.message);
        return nullptr;
    }
    jpeg_create_compress(&w->cinfo);
    w->created = true;
    jpeg_stdio_dest(&w->cinfo, f);
    w->cinfo.image_width = JDIMENSION(shape.width);
    w->cinfo.image_height = JDIMENSION(shape.height);
    w->cinfo.input_components = colour;
    w->cinfo.in_color_space = colour == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&w->cinfo);
    jpeg_set_quality(&w->cinfo, 92, TRUE);
    jpeg_start_compress(&w->cinfo, TRUE);
    return w;
}

bool WriteJpegRows(JpegRowWriter* w, const HostDocument& doc, int32_t top, int32_t bottom, char (&message)[256]) {
    if (top != w->written || bottom < top || bottom > w->height) {
        std::snprintf(message, sizeof message, "rows handed to the JPEG writer out of order");
        return false;
    }
    if (setjmp(w->err.jump) != 0) {
        std::snprintf(message, sizeof message, "%s", w->err.message);
        return false;
    }
    uint8_t* row = w->row.data();
    for (int32_t y = top; y < bottom; ++y) {
        if (y % 16 == 0 && PictureStopped()) {
            std::snprintf(message, sizeof message, "%s", kPictureStopped);
            return false;
        }
        JpegFileRow(doc, y, row);
        jpeg_write_scanlines(&w->cinfo, &row, 1);
    }
    w->written = bottom;
    return true;
}

bool FinishJpegRows(JpegRowWriter* w, char (&message)[256]) {
    if (w->written != w->height) {
        std::snprintf(message, sizeof message, "the JPEG writer was given only part of the picture");
        return false;
    }
    if (setjmp(w->err.jump) != 0) {
        std::snprintf(message, sizeof message, "%s", w->err.message);
        return false;
    }
    jpeg_finish_compress(&w->cinfo);
    return true;
}

bool WriteJpeg(FILE* f, const HostDocument& doc, std::string* error) {
    char message[256] = {};
    JpegRowWriterPtr w = OpenJpegRowWriter(f, doc, message);
    const bool ok = w && WriteJpegRows(w.get(), doc, 0, doc.height, message) && FinishJpegRows(w.get(), message);
    if (!ok) *error = message;
    return ok;
}

