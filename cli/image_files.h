// Picture files in and out of the host's document.
//
// In: PNG (8 and 16-bit, grey or colour, with or without alpha; palettes and
// small bit depths expanded), JPEG (grey or colour), PFM (32-bit float, no
// alpha) and TIFF (8, 16 or 32-bit float, grey or RGB, with or without alpha,
// any compression libtiff reads; see tiff_file.h), recognised by their first
// bytes. A header claiming more than its file can hold is refused before
// memory is taken. Out: by the name's extension, ".png" (8-bit for 8-bit
// documents, else 16-bit), ".jpg"/".jpeg" (8-bit, no alpha), ".pfm" (32-bit
// float) and ".tif"/".tiff" (the document's depth). ".psd" is known, but
// the plug-in writes it (as the dialog's "PSD…" does), not this file.
//
// 16-bit files hold 0..65535; documents hold 0..32768. Float samples are
// written as they are, without clamping.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cli/document.h"

enum class ImageFormat { Unknown, PNG, JPEG, PFM, TIFF, PSD };

ImageFormat ImageFormatFromName(const std::string& path);

// On failure *error holds one line saying why (without the file name).
// memoryLimit bounds the picture's samples in bytes (0: half this machine's
// memory); whatever the file claims, a read takes about that much at most.
// check, when given, is asked about the shape the header declares before
// anything is allocated (see PictureShapeCheck).
bool ReadImageFile(const std::string& path, HostDocument* doc, std::string* error, double memoryLimit = 0,
                   const PictureShapeCheck& check = nullptr);
bool WriteImageFile(const std::string& path, ImageFormat format, const HostDocument& doc, std::string* error);

// A picture file written as its rows come, in order from the first, each
// once, where its format allows (TIFF, in strips, and JPEG): the rows handed
// over may go as soon as WriteFileRows returns. The file is the one
// WriteImageFile writes. (A PNG is deflated whole by libdeflate, in half the
// processor time of a stream made in pieces; a PFM stores its rows from the
// bottom up.)
struct RowFile;
struct RowFileFree {
    void operator()(RowFile* file) const;
};
using RowFilePtr = std::unique_ptr<RowFile, RowFileFree>;
// Whether a picture of this format is written row by row.
bool FormatWrittenByRows(ImageFormat format);
// Opens path for a picture of shape's size and kind of samples; null, with
// *error, when it cannot be written.
RowFilePtr OpenRowFile(const std::string& path, ImageFormat format, const HostDocument& shape, std::string* error);
// Rows top..bottom-1 of doc, top being the first not written yet.
bool WriteFileRows(RowFile* file, const HostDocument& doc, int32_t top, int32_t bottom, std::string* error);
// Ends and closes the file, once every row was written.
bool FinishRowFile(RowFile* file, std::string* error);

// Why a file of this format cannot hold a width x height result of the
// given depth (8, 16 or 32 bits), whatever is drawn in it: empty when it
// can. Known from the sizes alone, so a run is refused before any work.
std::string ResultFormatRefusal(ImageFormat format, int64_t width, int64_t height, int depth);

// The picture's width and height from its header, without decoding it;
// false when the file cannot be opened or its header does not say (a read
// then tells why).
bool ReadImageSize(const std::string& path, int32_t* width, int32_t* height);

// Reads a picture resized to width x height, as ReadImageFile then
// ResizeDocument would, without holding the full-size picture where the
// file allows (see ReadTiffFileResized). *readFailed tells a failed read
// from a failed resize.
bool ReadImageFileResized(const std::string& path, int32_t width, int32_t height, HostDocument* doc,
                          std::string* error, bool* readFailed, const PictureShapeCheck& check = nullptr);

// A picture file whose rows are decoded in order, as far as they are asked
// for, into a document whose samples are reserved whole: TIFF in strips of
// interleaved samples the document keeps as they are, and JPEG (a PNG is
// read whole: inflating it in steps costs more processor time than the
// whole read's). The rows come out as ReadImageFile reads them, and a file
// that fails half-way says so in its words.
struct PictureRows;
struct PictureRowsFree {
    void operator()(PictureRows* rows) const;
};
using PictureRowsPtr = std::unique_ptr<PictureRows, PictureRowsFree>;

// Opens path to decode its rows on demand: *doc gets the picture's shape
// and its samples, reserved (a large block's untouched pages take no
// memory) but not decoded. Null, *doc untouched, for a file of any other
// kind or layout, and for one a whole read refuses before decoding (that
// read then says why); check is asked as a read asks it.
PictureRowsPtr OpenPictureRows(const std::string& path, HostDocument* doc, const PictureShapeCheck& check = nullptr);
// Decodes rows onward into doc until at least rows 0..bottom-1 are there:
// the rows decoded so far, or -1 with *error.
int32_t DecodePictureRows(PictureRows* rows, HostDocument* doc, int32_t bottom, std::string* error);
// Opens the file again, to decode from its first row; false with *error
// when it no longer holds a picture of doc's shape.
bool RestartPictureRows(PictureRows* rows, const HostDocument& doc, std::string* error);

// A grey picture of exactly width x height as a selection mask (8-bit:
// 16-bit and float masks are scaled, colour is taken as luminance, alpha
// is ignored). Its size is compared from its header, before decoding.
bool ReadMaskFile(const std::string& path, int32_t width, int32_t height, std::vector<uint8_t>* mask,
                  std::string* error);

// 16-bit conversions between files (0..65535) and documents (0..32768).
inline uint16_t Document16FromFile(uint16_t v) { return uint16_t((uint32_t(v) * 32768u + 32767u) / 65535u); }
inline uint16_t File16FromDocument(uint16_t v) {
    if (v >= 32768) return 65535;
    return uint16_t((uint32_t(v) * 65535u + 16384u) / 32768u);
}

// zlib's level for the rows of a PNG file too large to be deflated in one
// call (over a gigabyte of rows; smaller ones go through libdeflate): nearly
// the default level's size for photographs at about twice its speed.
constexpr int kOutputDeflateLevel = 4;
