// TIFF files through libtiff.
//
// Read: 8 and 16-bit integer or 32-bit float samples, grey or RGB, with or
// without alpha (associated alpha is divided out), in strips or tiles,
// interleaved or in planes, in any compression libtiff decodes; JPEG's YCbCr
// comes out as RGB. Other layouts libtiff can show (palettes, bilevel and
// 2 or 4-bit grey, CMYK, Lab...) come in as 8-bit grey or RGB. Written: the
// document's depth and planes, deflate-compressed, alpha unassociated.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cli/document.h"

// fd stays open; limits.fileSize bounds what the picture may claim (by the
// worst expansion of its compression), limits.memory the picture and each
// of libtiff's buffers. Reading stops at libtiff's first error, and a tile
// larger than the picture is refused. On failure *error holds one line
// saying why.
bool ReadTiffFile(int fd, const PictureReadLimits& limits, HostDocument* doc, std::string* error);

// Reads and resizes at once, for plain files (uncompressed 8-bit strips of
// whole pixels, grey or RGB, alpha unassociated or none): each band of the
// resize reads its rows from the file, so the full-size picture is never
// held. Sets *plain false, and does nothing else, for any other file.
bool ReadTiffFileResized(int fd, const PictureReadLimits& limits, int32_t width, int32_t height, HostDocument* doc,
                         std::string* error, bool* plain);
bool WriteTiffFile(int fd, const HostDocument& doc, std::string* error);

// The same file written as the picture's rows come, in order, each once:
// each strip is deflated and written once its rows are there (rows that
// begin a strip are kept until it is whole), so the rows handed over may go
// as soon as WriteTiffRows returns. The file is the one WriteTiffFile writes.
struct TiffRowWriter;
struct TiffRowWriterFree {
    void operator()(TiffRowWriter* w) const;
};
using TiffRowWriterPtr = std::unique_ptr<TiffRowWriter, TiffRowWriterFree>;
// fd stays open; `shape` gives the size and kind of samples. Null, with
// *error, when libtiff cannot write.
TiffRowWriterPtr OpenTiffRowWriter(int fd, const HostDocument& shape, std::string* error);
// Rows top..bottom-1 of doc, where top is the first row not written yet.
bool WriteTiffRows(TiffRowWriter* w, const HostDocument& doc, int32_t top, int32_t bottom, std::string* error);
// Ends the file once every row was written.
bool FinishTiffRows(TiffRowWriter* w, std::string* error);

// A file's rows decoded in order, a strip at a time (uncompressed rows as
// far as asked), as ReadTiffFile decodes them: for strips of interleaved
// 8, 16 or 32-bit samples, grey or RGB, with or without alpha, in any
// compression.
struct TiffRows;
struct TiffRowsFree {
    void operator()(TiffRows* rows) const;
};
using TiffRowsPtr = std::unique_ptr<TiffRows, TiffRowsFree>;
// fd stays open. *shape gets the picture's size and kind of samples (no
// samples). Null for a file of another layout, and for one ReadTiffFile
// refuses before decoding (which then says why).
TiffRowsPtr OpenTiffRows(int fd, const PictureReadLimits& limits, HostDocument* shape);
// Decodes rows onward into doc's samples until rows 0..bottom-1 are there:
// the rows decoded so far, or -1 with *error as ReadTiffFile words it.
int32_t DecodeTiffRows(TiffRows* rows, HostDocument* doc, int32_t bottom, std::string* error);
