// JPEG files through libjpeg: grey or colour in, 8-bit grey or RGB out
// (transparent pixels flattened onto white), both for image_files.cpp.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include <jpeglib.h>

#include "cli/document.h"

// Reads the JPEG file f within the limits (limits.fileSize set); on failure
// `message` says why.
bool ReadJpegCore(FILE* f, const PictureReadLimits& limits, HostDocument* doc, char (&message)[256]);
bool WriteJpeg(FILE* f, const HostDocument& doc, std::string* error);

// The same file written as the picture's rows come, in order, each once
// (WriteJpeg's, byte for byte): each row is compressed when handed over.
struct JpegRowWriter;
struct JpegRowWriterFree {
    void operator()(JpegRowWriter* w) const;
};
using JpegRowWriterPtr = std::unique_ptr<JpegRowWriter, JpegRowWriterFree>;
// Writes to f a picture of shape's size and planes; null, with `message`.
JpegRowWriterPtr OpenJpegRowWriter(FILE* f, const HostDocument& shape, char (&message)[256]);
// Rows top..bottom-1 of doc, top being the first not written yet.
bool WriteJpegRows(JpegRowWriter* w, const HostDocument& doc, int32_t top, int32_t bottom, char (&message)[256]);
// Ends the stream once every row was written.
bool FinishJpegRows(JpegRowWriter* w, char (&message)[256]);

// libjpeg's errors, kept for the reader that set the jump.
struct JpegError {
    jpeg_error_mgr manager;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Notes the components of each scan as libjpeg reads it.
struct JpegScans {
    jpeg_progress_mgr manager;
    bool seen[MAX_COMPONENTS];
};

// A JPEG file's rows decoded by libjpeg in order as far as asked, as
// ReadJpegCore reads them (a stream of several scans is read whole first).
struct JpegRows {
    jpeg_decompress_struct cinfo;
    JpegError err;
    JpegScans scans;
    bool created = false;
    bool finished = false;   // the data after the last row read too
};
struct JpegRowsFree {
    void operator()(JpegRows* rows) const;
};
using JpegRowsPtr = std::unique_ptr<JpegRows, JpegRowsFree>;
// *shape gets the picture's size and kind of samples (no samples); null,
// with `message`, when the picture is refused before decoding.
JpegRowsPtr OpenJpegRows(FILE* f, const PictureReadLimits& limits, HostDocument* shape, char (&message)[256]);
// Decodes rows onward into doc's samples until rows 0..bottom-1 are there:
// the rows decoded so far, or -1 with `message`.
int32_t DecodeJpegRows(JpegRows* rows, HostDocument* doc, int32_t bottom, char (&message)[256]);
