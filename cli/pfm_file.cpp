/*
 * Reads and writes PFM pictures of 32-bit floats between a FILE and a HostDocument. ReadPfm parses
 * the header, checks the scale, the caller's limits and the file's length, and only then allocates
 * the document. It then reads the file's rows, which run bottom up, into the document's top-down
 * rows, swapping each float's bytes when the file is big endian. WritePfm writes a little-endian
 * header and the colour samples as floats, bottom row first. Both give up with kPictureStopped
 * once PictureStopped says so.
 */
#include "cli/pfm_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include "cli/picture_file_support.h"

// "PF" (colour) or "Pf" (grey), width, height, scale (negative: little
// endian), one whitespace byte, then rows of floats from the bottom up.
bool ReadPfm(FILE* f, const PictureReadLimits& limits, HostDocument* doc, std::string* error) {
    char kind[3] = {};
    long width = 0, height = 0;
    double scale = 0;
    // %2s takes at most two characters into the three-byte buffer, and fgetc eats the single
    // whitespace byte after the scale so that the samples start at the next byte.
    if (std::fscanf(f, "%2s %ld %ld %lf", kind, &width, &height, &scale) != 4 || std::fgetc(f) == EOF ||
        (std::strcmp(kind, "PF") != 0 && std::strcmp(kind, "Pf") != 0)) {
        *error = "damaged PFM header";
        return false;
    }
    // The scale's sign gives the byte order: nan or an infinity gives none.
    if (scale == 0 || !std::isfinite(scale)) {
        *error = "damaged PFM header: its scale is not a finite number other than 0";
        return false;
    }
    const int colour = kind[1] == 'F' ? 3 : 1;
    // The samples must be in the file before memory is taken for them.
    long start = std::ftell(f);
    std::fseek(f, 0, SEEK_END);
    long size = std::ftell(f);
    std::fseek(f, start, SEEK_SET);
    // Keeping both sides within INT32_MAX lets the casts to uint32_t and int32_t below keep their
    // values.
    if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) {
        *error = "damaged PFM header";
        return false;
    }
    if (!PictureWithinLimits(limits, uint32_t(width), uint32_t(height), colour, 32, error)) return false;
    // Worked in double so that the product cannot overflow. For example, a 4 x 2 colour picture
    // needs 4 * 2 * 3 * 4 = 96 bytes after the header.
    if (double(width) * height * colour * 4 > double(size - start)) {
        *error = "PFM file is shorter than its header says";
        return false;
    }
    if (!PictureShapeAccepted(limits, uint32_t(width), uint32_t(height), colour, 32, error)) return false;
    if (!AllocateDocument(doc, int32_t(width), int32_t(height), int16_t(colour), false, 32, error, false))
        return false;
    const bool swap = scale > 0;   // big-endian file on this little-endian machine
    const size_t rowSamples = size_t(width) * colour;
    // The file's first row is the picture's bottom one, so y counts down. The stop is tested on
    // the first row read and every kRowsBetweenStops rows after it.
    for (long y = height - 1; y >= 0; --y) {
        if ((height - 1 - y) % kRowsBetweenStops == 0 && PictureStopped()) {
            *error = kPictureStopped;
            return false;
        }
        // Each sample takes 4 bytes, read straight into the document's row.
        uint8_t* row = doc->samples.data() + size_t(y) * rowSamples * 4;
        if (std::fread(row, 4, rowSamples, f) != rowSamples) {
            *error = "PFM file is shorter than its header says";
            return false;
        }
        if (swap)
            for (size_t i = 0; i < rowSamples; ++i) std::reverse(row + i * 4, row + i * 4 + 4);
    }
    return true;
}

bool WritePfm(FILE* f, const HostDocument& doc, std::string* error) {
    const int colour = doc.colourPlanes, planes = doc.Planes();
    // The negative scale marks the floats as little endian, the order the reader above takes
    // without swapping.
    std::fprintf(f, "%s\n%d %d\n-1.0\n", colour == 3 ? "PF" : "Pf", int(doc.width), int(doc.height));
    std::vector<float> row(size_t(doc.width) * colour);
    for (int32_t y = doc.height - 1; y >= 0; --y) {
        if (PictureStopped()) {
            *error = kPictureStopped;
            return false;
        }
        // The samples are turned into unit floats whatever the depth. Only the first `colour`
        // planes of each pixel are taken, so an alpha plane is not written.
        for (int32_t x = 0; x < doc.width; ++x)
            for (int p = 0; p < colour; ++p)
                row[size_t(x) * colour + p] = float(GetUnitSample(doc, (size_t(y) * doc.width + x) * planes + p));
        if (std::fwrite(row.data(), sizeof(float), row.size(), f) != row.size()) {
            *error = std::strerror(errno);
            return false;
        }
    }
    return true;
}
