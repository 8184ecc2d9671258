// The resampling of a host picture to another size: a triangle filter
// (widened when shrinking) over rows of floats, in vector lanes where the
// processor has them, on all processors; a whole picture, a cube map cell by
// cell, or a picture read row by row; and the size a picture is reduced to
// for a result.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cli/document.h"

// Resamples picture and mask to width x height (a triangle filter widened
// when shrinking; colour weighted by alpha so transparent pixels do not
// bleed). False only when memory runs out.
bool ResizeDocument(HostDocument* doc, int32_t width, int32_t height, std::string* error);

struct PictureSize {
    int32_t width;
    int32_t height;
};

// How far a picture may be reduced for a result without losing detail the
// result needs (never enlarged, never squeezed: one factor on both axes).
enum class PictureReduction {
    // Kept whole: discs, fisheyes and maps crowd parts of the sphere into few
    // pixels (a mirror ball's rim), which the result may spread out again.
    None,
    // An equirectangular picture read to an equirectangular result: reduced
    // until it just covers the result.
    Cover,
    // A cube map: reduced until its faces, whole cells, are as wide as the
    // result's longer side (a face can fill a view).
    CubeFaces,
};

// The size a picture of width x height goes to the plug-in at for a result
// of resultWidth x resultHeight; columns x rows are a cube map's cells.
PictureSize PictureSizeForResult(int32_t width, int32_t height, int32_t resultWidth, int32_t resultHeight,
                                 PictureReduction reduction, int32_t columns = 0, int32_t rows = 0);

// A cube map resized cell by cell: the picture is a grid of columns x rows
// cells, cell (c, r) the block of floor(width / columns) x floor(height /
// rows) pixels from (c * width / columns, r * height / rows), rounded down,
// as the plug-in cuts it; each is resampled from its own pixels alone into
// the same block of the new size, so faces never mix at their borders. The
// pixels between blocks and the selection are resized with the whole.
bool ResizeCubeCells(HostDocument* doc, int32_t width, int32_t height, int32_t columns, int32_t rows,
                     std::string* error);

// The same resampling of a picture read row by row instead of held whole:
// `shape` has its size and kind of samples (no samples, no mask); rowOf(y)
// answers row y's samples, valid until the calling thread asks for another,
// or null when the row cannot be read. It may be called from several
// threads at once. False, with the reason, when a row could not be read or
// memory runs out; *resized is then untouched. With a list of columns (in
// increasing order) only those are resampled and written; the other pixels
// are left for the caller.
bool ResizeRows(const HostDocument& shape, const std::function<const uint8_t*(int32_t)>& rowOf, int32_t width,
                int32_t height, HostDocument* resized, std::string* error,
                const std::vector<int32_t>* onlyColumns = nullptr);
