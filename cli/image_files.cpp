/*
 * Reads, sizes, writes and re-reads pictures in PNG, JPEG, PFM and TIFF files. The format to read
 * is chosen by sniffing the file's first bytes, and the format to write by the name's extension.
 * Whole-picture readers fill a private document that replaces the caller's only on success.
 * Row-wise paths exist for streaming: RowFile writes a result in row bands (TIFF or JPEG only)
 * through OpenRowFile, WriteFileRows and then FinishRowFile. PictureRows decodes a picture's rows
 * on demand into samples reserved whole, and can restart from the first row by reopening the same
 * path.
 */
#include "cli/image_files.h"

#include <unistd.h>

#include <cctype>
#include <climits>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "cli/jpeg_file.h"
#include "cli/pfm_file.h"
#include "cli/picture_resize.h"
#include "cli/picture_file_support.h"
#include "cli/png_file.h"
#include "cli/tiff_file.h"
#include "files/file_layer.h"
#include "files/psd_doc.h"
#include "files/psd_export.h"
#include "files/psd_sections.h"
#include "records/parameters.h"
#include "records/pyramid_descriptor.h"
#include "platform/page_touch.h"
#include "platform/phase_clock.h"

namespace {

// Lowers byte by byte through unsigned char, so bytes above 127 do not reach tolower as negative
// values.
std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool EndsWith(const std::string& s, const char* tail) {
    size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Reads at most 8 bytes and rewinds, so each reader starts at the file's first byte; a file
// shorter than a signature is Unknown.
ImageFormat SniffFormat(FILE* f) {
    uint8_t magic[8] = {};
    size_t n = std::fread(magic, 1, sizeof magic, f);
    std::rewind(f);
    // PNG needs its full 8-byte signature, JPEG its start-of-image marker and the next marker's
    // lead byte, PFM 'P', 'F' or 'f', then whitespace, and TIFF either byte order's 4-byte header.
    // PSD is never sniffed, so it cannot be read here.
    if (n >= 8 && std::memcmp(magic, "\x89PNG\r\n\x1a\n", 8) == 0) return ImageFormat::PNG;
    if (n >= 3 && magic[0] == 0xFF && magic[1] == 0xD8 && magic[2] == 0xFF) return ImageFormat::JPEG;
    if (n >= 3 && magic[0] == 'P' && (magic[1] == 'F' || magic[1] == 'f') && std::isspace(magic[2]))
        return ImageFormat::PFM;
    if (n >= 4 && (std::memcmp(magic, "II*\0", 4) == 0 || std::memcmp(magic, "MM\0*", 4) == 0))
        return ImageFormat::TIFF;
    return ImageFormat::Unknown;
}

// Reads the picture of an open file, of any format, within the limits
// (limits.fileSize 0: the file's own size). The readers fill a document of
// their own, handed over only when the whole picture was read: a file that
// fails half-way leaves *doc as it was.
bool ReadOpenFile(FILE* f, PictureReadLimits limits, HostDocument* doc, std::string* error) {
    // A zero file size means the caller set no size limit, so the file's own size is used.
    if (limits.fileSize == 0) limits.fileSize = FileSize(f);
    char message[256] = {};
    HostDocument read;
    bool ok = false;
    switch (SniffFormat(f)) {
        case ImageFormat::PNG:
            // The PNG and JPEG readers report into a fixed C buffer that is copied on failure; the
            // PFM and TIFF readers write *error themselves.
            ok = ReadPngCore(f, limits, &read, message);
            if (!ok) *error = message;
            break;
        case ImageFormat::JPEG:
            ok = ReadJpegCore(f, limits, &read, message);
            if (!ok) *error = message;
            break;
        case ImageFormat::PFM: ok = ReadPfm(f, limits, &read, error); break;
        case ImageFormat::TIFF: ok = ReadTiffFile(fileno(f), limits, &read, error); break;
        default: *error = "not a PNG, JPEG, PFM or TIFF file"; return false;
    }
    if (ok) *doc = std::move(read);
    return ok;
}

}  // namespace
ImageFormat ImageFormatFromName(const std::string& path) {
    // Matched case-insensitively, so "A.TIFF" is TIFF; PSD is recognised here only as a name.
    std::string s = Lower(path);
    if (EndsWith(s, ".png")) return ImageFormat::PNG;
    if (EndsWith(s, ".jpg") || EndsWith(s, ".jpeg")) return ImageFormat::JPEG;
    if (EndsWith(s, ".pfm")) return ImageFormat::PFM;
    if (EndsWith(s, ".tif") || EndsWith(s, ".tiff")) return ImageFormat::TIFF;
    if (EndsWith(s, ".psd")) return ImageFormat::PSD;
    return ImageFormat::Unknown;
}

bool ReadImageFile(const std::string& path, HostDocument* doc, std::string* error, double memoryLimit,
                   const PictureShapeCheck& check) {
    FilePtr f = OpenFile(path, "rb", error);
    if (!f) return false;
    PictureReadLimits limits;
    limits.memory = memoryLimit;
    limits.check = check;
    return ReadOpenFile(f.get(), limits, doc, error);
}

bool ReadImageFileResized(const std::string& path, int32_t width, int32_t height, HostDocument* doc,
                          std::string* error, bool* readFailed, const PictureShapeCheck& check) {
    *readFailed = true;
    {
        // Scoped so that the sniffing handle is closed before ReadImageFile opens the path again.
        FilePtr f = OpenFile(path, "rb", error);
        if (!f) return false;
        if (SniffFormat(f.get()) == ImageFormat::TIFF) {
            bool plain = false;
            PictureReadLimits limits;
            limits.fileSize = FileSize(f.get());
            limits.check = check;
            const bool ok = ReadTiffFileResized(fileno(f.get()), limits, width, height, doc, error, &plain);
            // When the TIFF reader cannot resize while decoding, plain stays false and the code
            // falls through to a full decode followed by a resize, whatever the TIFF call
            // returned.
            if (plain) {
                NotePhaseEnd("decode+resize");
                return ok;
            }
        }
    }
    // A memory limit of 0 is passed on to the reader unchanged.
    if (!ReadImageFile(path, doc, error, 0, check)) return false;
    NotePhaseEnd("decode");
    *readFailed = false;
    const bool ok = ResizeDocument(doc, width, height, error);
    NotePhaseEnd("resize");
    return ok;
}

// An empty string means the format accepts a picture of this size and depth; otherwise the text
// names the limit exceeded.
std::string ResultFormatRefusal(ImageFormat format, int64_t width, int64_t height, int depth) {
    if (format == ImageFormat::JPEG && (width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION))
        return "at most 65,500 pixels a side";
    if (format == ImageFormat::PNG && (width > INT32_MAX || height > INT32_MAX)) return "at most 2,147,483,647 pixels a side";
    if (format != ImageFormat::PSD) return {};
    // The plug-in writes the result as one layer of colour and transparency.
    PSDdoc doc;
    doc.channelsPerLayer = 4;
    doc.layerCount = 1;
    doc.width = width;
    doc.height = height;
    doc.exportKind = kExportResult;
    doc.outputModeForTags = -1;
    doc.bytesPerComponent = depth / 8;
    // Depth 8 and 16 pick the integer colour kinds; any other depth is treated as float.
    const int64_t kind = depth == 8 ? kPyrColour8 : depth == 16 ? kPyrColour16 : kPyrColourFloat;
    // Only a too-large verdict refuses; any other problem PSDDocumentProblem reports does not.
    if (PSDDocumentProblem(&doc, kind, 0) != kPSDExportTooLarge) return {};
    return width > kPSDMaxSide || height > kPSDMaxSide ? "at most 30,000 pixels a side"
                                                       : "at most 4 GB of pixels in a layer";
}

bool WriteImageFile(const std::string& path, ImageFormat format, const HostDocument& doc, std::string* error) {
    FilePtr f = OpenFile(path, "wb", error);
    if (!f) return false;
    // Cleared so that errno is trusted below only when the write itself set it.
    errno = 0;
    bool ok = false;
    switch (format) {
        case ImageFormat::PNG: ok = WritePng(f.get(), doc, error); break;
        case ImageFormat::JPEG: ok = WriteJpeg(f.get(), doc, error); break;
        case ImageFormat::PFM: ok = WritePfm(f.get(), doc, error); break;
        case ImageFormat::TIFF: ok = WriteTiffFile(fileno(f.get()), doc, error); break;
        default: *error = "unknown output format"; break;
    }
    // The system's reason beats the library's "write error".
    if (!ok && std::ferror(f.get()) && errno != 0) *error = std::strerror(errno);
    // A full disk may only show when the buffers are flushed.
    if (ok && (std::fflush(f.get()) != 0 || std::ferror(f.get()))) {
        *error = std::strerror(errno);
        ok = false;
    }
    // release() hands the stream to fclose, so the FilePtr does not close it a second time. A
    // close failure replaces the message only when no earlier error has set one.
    if (std::fclose(f.release()) != 0) {
        if (ok) *error = std::strerror(errno);
        ok = false;
    }
    return ok;
}

// Members are destroyed in reverse order, so whichever writer is open goes before the file it
// writes to. Exactly one of tiff and jpeg is set after a successful OpenRowFile.
struct RowFile {
    FilePtr file;
    TiffRowWriterPtr tiff;
    JpegRowWriterPtr jpeg;
};

void RowFileFree::operator()(RowFile* file) const { delete file; }

bool FormatWrittenByRows(ImageFormat format) { return format == ImageFormat::TIFF || format == ImageFormat::JPEG; }

RowFilePtr OpenRowFile(const std::string& path, ImageFormat format, const HostDocument& shape, std::string* error) {
    if (!FormatWrittenByRows(format)) {
        *error = "this format is written whole";
        return nullptr;
    }
    // On each failure below, returning nullptr lets RowFilePtr free the partial RowFile and close
    // any file it opened.
    RowFilePtr rows(new RowFile);
    rows->file = OpenFile(path, "wb", error);
    if (!rows->file) return nullptr;
    if (format == ImageFormat::TIFF) {
        rows->tiff = OpenTiffRowWriter(fileno(rows->file.get()), shape, error);
        if (!rows->tiff) return nullptr;
    } else {
        char message[256] = {};
        rows->jpeg = OpenJpegRowWriter(rows->file.get(), shape, message);
        if (!rows->jpeg) {
            *error = message;
            return nullptr;
        }
    }
    return rows;
}

// Dispatches on which writer is open. The caller must pass top and bottom in an order the writer
// accepts.
bool WriteFileRows(RowFile* file, const HostDocument& doc, int32_t top, int32_t bottom, std::string* error) {
    errno = 0;
    bool ok = false;
    if (file->tiff) {
        ok = WriteTiffRows(file->tiff.get(), doc, top, bottom, error);
    } else {
        char message[256] = {};
        ok = WriteJpegRows(file->jpeg.get(), doc, top, bottom, message);
        if (!ok) *error = message;
    }
    // The system's reason beats the library's "write error".
    if (!ok && std::ferror(file->file.get()) && errno != 0) *error = std::strerror(errno);
    return ok;
}

bool FinishRowFile(RowFile* file, std::string* error) {
    errno = 0;
    bool ok = false;
    if (file->tiff) {
        ok = FinishTiffRows(file->tiff.get(), error);
        // The writer is reset before the file is flushed and closed, so it never outlives its
        // stream.
        file->tiff.reset();
    } else {
        char message[256] = {};
        ok = FinishJpegRows(file->jpeg.get(), message);
        if (!ok) *error = message;
        file->jpeg.reset();
    }
    if (!ok && std::ferror(file->file.get()) && errno != 0) *error = std::strerror(errno);
    // A full disk may only show when the buffers are flushed.
    if (ok && (std::fflush(file->file.get()) != 0 || std::ferror(file->file.get()))) {
        *error = std::strerror(errno);
        ok = false;
    }
    if (std::fclose(file->file.release()) != 0) {
        if (ok) *error = std::strerror(errno);
        ok = false;
    }
    return ok;
}

// Keeps the path and shape check so that a restart can reopen and re-check the same file.
struct PictureRows {
    std::string path;
    PictureShapeCheck check;
    FilePtr file;
    TiffRowsPtr tiff;
    JpegRowsPtr jpeg;
};

void PictureRowsFree::operator()(PictureRows* rows) const { delete rows; }

namespace {

// Opens rows->path and its decoder; *shape gets the picture's shape.
bool OpenRowDecoder(PictureRows* rows, HostDocument* shape, std::string* error) {
    // The decoders are dropped before the file is replaced, so neither is left holding a closed
    // stream.
    rows->tiff.reset();
    rows->jpeg.reset();
    rows->file = OpenFile(rows->path, "rb", error);
    if (!rows->file) return false;
    FILE* f = rows->file.get();
    PictureReadLimits limits;
    limits.fileSize = FileSize(f);
    limits.check = rows->check;
    char message[256] = {};
    // Only TIFF and JPEG can be decoded by rows; any other format leaves both decoders unset and
    // fails.
    switch (SniffFormat(f)) {
        case ImageFormat::TIFF: rows->tiff = OpenTiffRows(fileno(f), limits, shape); break;
        case ImageFormat::JPEG: rows->jpeg = OpenJpegRows(f, limits, shape, message); break;
        default: break;
    }
    if (rows->tiff || rows->jpeg) return true;
    *error = message[0] ? message : "the picture cannot be read again";
    return false;
}

}  // namespace

PictureRowsPtr OpenPictureRows(const std::string& path, HostDocument* doc, const PictureShapeCheck& check) {
    // Allocation failure yields nullptr instead of an exception, as does any open or allocation
    // failure below. The error text is discarded.
    PictureRowsPtr rows(new (std::nothrow) PictureRows);
    if (!rows) return nullptr;
    rows->path = path;
    rows->check = check;
    HostDocument shape;
    std::string error;
    // The samples are reserved for the whole picture, yet no rows are decoded here;
    // DecodePictureRows fills them later.
    if (!OpenRowDecoder(rows.get(), &shape, &error) ||
        !AllocateDocument(&shape, shape.width, shape.height, shape.colourPlanes, shape.hasAlpha, shape.depth, &error,
                          false))
        return nullptr;
    // The rows take their pages as they are decoded and give them back
    // behind the reading, each page written once: small pages, which the
    // system clears for far less than the huge ones it hands out fresh.
    if (PictureBlockStartsZeroed(shape.samples.size())) UseSmallPages(shape.samples.data(), shape.samples.size());
    *doc = std::move(shape);
    return rows;
}

// Returns the number of rows decoded so far, or -1. With neither decoder open the result is -1.
int32_t DecodePictureRows(PictureRows* rows, HostDocument* doc, int32_t bottom, std::string* error) {
    char message[256] = {};
    int32_t decoded = -1;
    // The TIFF decoder writes *error itself, so its result is returned directly, bypassing the
    // message buffer.
    if (rows->tiff) return DecodeTiffRows(rows->tiff.get(), doc, bottom, error);
    if (rows->jpeg) decoded = DecodeJpegRows(rows->jpeg.get(), doc, bottom, message);
    if (decoded < 0) *error = message;
    return decoded;
}

bool RestartPictureRows(PictureRows* rows, const HostDocument& doc, std::string* error) {
    HostDocument shape;
    if (!OpenRowDecoder(rows, &shape, error)) return false;
    // The reopened file must match the document already allocated, so that re-decoded rows land in
    // the same samples layout.
    if (shape.width == doc.width && shape.height == doc.height && shape.Planes() == doc.Planes() &&
        shape.colourPlanes == doc.colourPlanes && shape.depth == doc.depth)
        return true;
    *error = "the picture changed while it was read";
    return false;
}

bool ReadMaskFile(const std::string& path, int32_t width, int32_t height, std::vector<uint8_t>* mask,
                  std::string* error) {
    HostDocument m;
    FilePtr f = OpenFile(path, "rb", error);
    if (!f) return false;
    // The size is compared from the header, before anything is decoded.
    PictureReadLimits limits;
    // Giving the expected size makes the reader refuse a mask of another size from its header.
    limits.width = width;
    limits.height = height;
    if (!ReadOpenFile(f.get(), limits, &m, error)) return false;
    // Sized from the requested size, which the limits above already made the decoded size.
    mask->resize(size_t(width) * height);
    const int planes = m.Planes();
    for (size_t i = 0; i < mask->size(); ++i) {
        // Reads the first plane of pixel i, or a grey picture's only plane. Any alpha plane is
        // skipped by the planes stride.
        double v = GetUnitSample(m, i * planes);
        // Colour is reduced to luma with weights 0.3, 0.59 and 0.11; for example, pure red gives
        // 0.3, stored as lround(76.5) = 77.
        if (m.colourPlanes == 3)
            v = 0.3 * v + 0.59 * GetUnitSample(m, i * planes + 1) + 0.11 * GetUnitSample(m, i * planes + 2);
        (*mask)[i] = uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
    }
    return true;
}

bool ReadImageSize(const std::string& path, int32_t* width, int32_t* height) {
    // Only the kinds the host reads: any other is refused by the read.
    std::string error;
    FilePtr f = OpenFile(path, "rb", &error);
    if (!f) return false;
    // Sniffing only refuses unsupported kinds; the dimensions come from the call below.
    switch (SniffFormat(f.get())) {
        case ImageFormat::PNG:
        case ImageFormat::JPEG:
        case ImageFormat::PFM:
        case ImageFormat::TIFF: break;
        default: return false;
    }
    // The handle is closed before the path is opened again by name.
    f.reset();
    const auto [w, h] = FileZerp_GrabImageFilesDimensions(path);
    // Rejects a size below 1 or one that cannot fit an int32_t, leaving *width and *height
    // untouched.
    if (!(w >= 1 && h >= 1 && w <= INT32_MAX && h <= INT32_MAX)) return false;
    *width = int32_t(w);
    *height = int32_t(h);
    return true;
}
