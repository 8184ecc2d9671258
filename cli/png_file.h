// PNG files: the reader (8 and 16-bit, grey or colour, with or without
// alpha; palettes and small bit depths expanded) and the writer (8-bit for
// 8-bit documents, else 16-bit), both for image_files.cpp.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "cli/document.h"

// Reads the PNG file f within the limits (limits.fileSize set); on failure
// `message` says why.
bool ReadPngCore(FILE* f, const PictureReadLimits& limits, HostDocument* doc, char (&message)[256]);
bool WritePng(FILE* f, const HostDocument& doc, std::string* error);

// A PNG file that is not interlaced, its rows decoded in order as far as
// asked, as ReadPngCore reads them: the common kinds inflated and
// unfiltered here, the others (and any file this road cannot finish) by
// libpng.
struct PngRows;
struct PngRowsFree {
    void operator()(PngRows* rows) const;
};
using PngRowsPtr = std::unique_ptr<PngRows, PngRowsFree>;
// *shape gets the picture's size and kind of samples (no samples). Null for
// an interlaced file, and for one ReadPngCore refuses before decoding
// (which then says why).
PngRowsPtr OpenPngRows(FILE* f, const PictureReadLimits& limits, HostDocument* shape);
// Decodes rows onward into doc's samples until rows 0..bottom-1 are there:
// the rows decoded so far, or -1 with `message` as ReadPngCore words it.
int32_t DecodePngRows(PngRows* rows, HostDocument* doc, int32_t bottom, char (&message)[256]);
