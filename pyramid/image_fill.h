// Pictures entering a pyramid: host pixel chunks copied into level-0 tiles
// with conversion to the pyramid's kind, an 8-bit selection mask into the
// tiles of a grey pyramid, Core Graphics images and pyramid rectangles
// stretched into a target, and an 8-bit grey level copied into the alpha of
// a colour level.
#pragma once

#include <cstdint>

#include "pyramid/pyramid.h"

// A block of host pixels as the host delivers it: rows rowBytes apart, each
// pixel pixelSamples interleaved samples of depth bits (8: bytes; 16: 0..32768;
// 32: floats), colour samples first.
struct HostPixelChunk {
    const void* data;
    int64_t rowBytes;
    int64_t columns;        // pixels delivered per row
    int64_t rows;           // rows delivered
    int64_t pixelSamples;   // samples per pixel
    int64_t depth;          // bits per sample
    bool colour;            // three colour samples (else one grey sample)
    int64_t alphaIndex;     // sample holding the transparency; -1 for opaque
};

// The pyramid kind a host image needs: 8-bit grey or RGB (modes 1, 3) kind 3,
// 16-bit (10, 11) kind 4, 32-bit or modes 16 and 17 kind 9.
bool HostImageSuitsPyramidKind(int64_t imageMode, int64_t depth, int64_t kind);

// What the chunk, whose first pixel is level-0 pixel `origin`, holds of
// tile tileIndex of level 0, into the tile: grey becomes (g, g, g), a
// missing alpha full. Only what both the chunk and the tile's part of the
// level hold is copied; a chunk whose depth does not match the pyramid's
// kind copies nothing.
void CopyHostChunkToTile(const HostPixelChunk& chunk, VPoint origin, PyramidDescriptor* pyr, int64_t tileIndex);
// Bytes of a selection mask into tile tileIndex of level 0 of a kind-0 pyramid.
void CopyMaskChunkToTile(const uint8_t* mask, int64_t rowBytes, int64_t columns, int64_t rows,
                         PyramidDescriptor* pyr, int64_t tileIndex);

// The layer has a transparency the filter may change (filter case 4 or 5).
bool ShouldCopyTransparencyForPyramid();
// What the host's current input buffer holds of tile tileIndex of level 0
// into the tile, when the host's image suits the pyramid's kind: a buffer of
// the tile's rectangle fills the tile, one of a band of rows or tiles the
// tile's part of it. The buffer lies where the host's input rectangle says.
// Different tiles may be filled on several threads at once.
void CopyInRectToTile(PyramidDescriptor* pyr, int64_t tileIndex);

// A window-system picture as this layer sees it: its size and the function
// of the layer that knows it which draws it into a level of a pyramid
// (CopyCGImageRefIntoPyrLevel: 1 when drawn, 0 when not).
struct PyrPicture {
    const void* image;
    int64_t width;
    int64_t height;
    int64_t (*drawIntoLevel)(const void* image, PyramidDescriptor* pyr, int64_t level, int64_t flip);
};

// The picture into targetRect of the target's level 0 through a temporary
// pyramid of the picture's size; the result of drawing the picture (0 when
// there is none, or the temporary could not be had: the target is then
// unchanged).
int64_t StretchCGImageRefIntoPyr(const PyrPicture* image, PyramidDescriptor* target, VRect targetRect);
// sourceRect of the source scaled into targetRect of the target.
void StretchPyrToPyr(const PyramidDescriptor* source, VRect sourceRect, PyramidDescriptor* target, VRect targetRect);

// Source byte i into the alpha of kind-3 word i, for n words; returns the
// source after the last byte used.
const uint8_t* Copy1toAlphaChunk(const uint8_t* source, uint32_t* destination, int64_t n);
// An 8-bit grey level (kind 0) into the alpha of a kind-3 level: tile by
// tile when the pyramids have the same size, else over the common rectangle.
void Copy1ToAlpha4(const PyramidDescriptor* grey, PyramidDescriptor* colour, int64_t level);
