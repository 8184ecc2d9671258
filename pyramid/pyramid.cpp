/*
 * Works out the level geometry of an image pyramid, in which each level halves the one below and
 * sides of 3 or more are rounded up to even. It maps pixel kinds to byte and component sizes, and
 * allocates and frees the tiles that hold every level's pixels. TryToAllocatePyramid_2006
 * validates the request, frees old tiles and builds the tile list with each level's index range.
 * It carves one block into tile pixel pointers, then InitFastPyramidOffsetsWH fills the per-level
 * size and scale fields. tiles[0].pixels is the start of that shared block and tileBlockBytes its
 * size: disposal frees through both, and swapping exchanges them together.
 */
#include "pyramid/pyramid.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "common/memory.h"
#include "platform/host/filter_record.h"
#include "pyramid/kernels.h"

namespace {

// A pointer with every bit set, stored in tileBuffer as a marker whenever the tile list is
// replaced or dropped; nothing here dereferences it.
HostBufferBlock* const kAllOnes = reinterpret_cast<HostBufferBlock*>(~static_cast<uintptr_t>(0));

// One halving step of a level side: halve in single precision, round up,
// then make sizes of 3 and more even.
int64_t HalveSide(int64_t n) {
    // Examples: 5 gives 2.5, rounds up to 3 and becomes 4; 4 gives 2; 3 gives 1.5, then 2; 2 gives
    // 1; 1 stays 1.
    float h = static_cast<float>(n) * 0.5f;
    int64_t whole = static_cast<int64_t>(h);
    int64_t next = (static_cast<float>(whole) == h) ? whole : whole + 1;
    return maybe_round_to_evenness(next);
}

// Whole tiles needed to cover n pixels: kTileSide + 1 pixels need 2 tiles, and 0 pixels need none.
int64_t CeilTiles(int64_t n) { return (n + kTileSide - 1) / kTileSide; }

}  // namespace

// ---------------------------------------------------------------- kind tables

int64_t bytes_per_pixel_from_kind(int64_t kind) {
    // Indexed by kind, so the range check keeps reads inside the table. An entry of 0 marks a kind
    // with no stored pixels, which TryToAllocatePyramid_2006 sets up as geometry only.
    static const int64_t table[10] = {1, 2, 2, 4, 8, 4, 0, 6, 0, 16};
    return (kind >= kPyrGrey8 && kind <= kPyrColourFloat) ? table[kind] : 0;
}

int64_t bytes_per_pixel_from_kind_and_Qness(int64_t kind, int64_t bordered) {
    // A bordered pyramid counts 4 bytes a pixel whatever its kind.
    return bordered ? 4 : bytes_per_pixel_from_kind(kind);
}

int64_t components_per_pixel_from_kind(int64_t kind) {
    switch (kind) {
        case kPyrColour8: case kPyrColour16: case kPyrColourFloat: return 4;
        case kPyrGradient: return 3;
        default: return 1;
    }
}

int64_t bytes_per_component_from_kind(int64_t kind) {
    // Kinds not listed count one component, so the division never divides by zero; the float
    // colour kind gives 16 / 4 = 4.
    return bytes_per_pixel_from_kind(kind) / components_per_pixel_from_kind(kind);
}

// Maps a bytes-per-pixel count to a kind: 1 and 2 give single-component kinds, and every other
// size, 4 included, gives 8-bit colour.
int64_t pyrkind_from_bytesize(int64_t n) {
    switch (n) {
        case 1: return kPyrGrey8;
        case 2: return kPyrSingle16;
        default: return kPyrColour8;
    }
}

float full_scale_from_kind(int64_t kind) {
    switch (kind) {
        case kPyrGrey8: case kPyrColour8: return 255.0f;
        // The 16-bit kinds take 32768, not 65535, as full scale; every other kind, float included,
        // uses 1.
        case kPyrGrey16: case kPyrColour16: return 32768.0f;
        default: return 1.0f;
    }
}

int64_t GetPyramidDatakindThatSuitsHostMode(int64_t hostImageMode, int64_t hostDepth) {
    // A depth of 32 picks float in any mode. Only the 16-bit grey and RGB48 modes at depth 16 get
    // 16-bit colour, and even grey host modes get a colour kind.
    if (hostDepth == 32) return kPyrColourFloat;
    if (hostImageMode == imageModeGrey16 || hostImageMode == imageModeRGB48)
        return hostDepth == 16 ? kPyrColour16 : kPyrColour8;
    if (hostImageMode == imageModeRGB96 || hostImageMode == imageModeGrey32) return kPyrColourFloat;
    return kPyrColour8;
}

// --------------------------------------------------------------- level geometry

int64_t maybe_round_to_evenness(int64_t n) { return (n >= 3) ? n + (n & 1) : n; }

void GetInteriorLevelDimensions(int64_t w, int64_t h, int64_t L, int64_t* outW, int64_t* outH) {
    if (w < 0) w = 0;
    if (h < 0) h = 0;
    if (L < 0) {
        w = h = 0;
    } else {
        // Halving stops after the first 1 x 1 level reached by halving.
        for (int64_t level = 1; level <= L; ++level) {
            // Example: 2 x 2 gives 1 x 1 at level 1 and 0 x 0 at level 2. A 1 x 1 picture stays 1
            // x 1 at level 1 as well, because the check starts at level 2, so its top level is 1.
            if (level >= 2 && w == 1 && h == 1) {
                w = h = 0;
                break;
            }
            w = HalveSide(w);
            h = HalveSide(h);
        }
    }
    if (outW) *outW = w;
    if (outH) *outH = h;
}

void GetAllLevelDimensions(int64_t w, int64_t h, int64_t L, int64_t* outW, int64_t* outH,
                           int64_t bordered) {
    int64_t lw, lh;
    GetInteriorLevelDimensions(w, h, L, &lw, &lh);
    // A border adds 2 to each side length.
    int64_t b = bordered ? 2 : 0;
    if (outW) *outW = lw + b;
    if (outH) *outH = lh + b;
}

int64_t interior_pixels_in_level(int64_t w, int64_t h, int64_t L) {
    // Levels outside 0..kPyramidLevels - 1 count as empty.
    if (L < 0 || L >= kPyramidLevels) return 0;
    int64_t lw, lh;
    GetInteriorLevelDimensions(w, h, L, &lw, &lh);
    return lw * lh;
}

int64_t all_pixels_in_level(int64_t w, int64_t h, int64_t L, int64_t bordered) {
    if (L < 0 || L >= kPyramidLevels) return 0;
    int64_t lw, lh;
    GetAllLevelDimensions(w, h, L, &lw, &lh, bordered);
    return lw * lh;
}

int64_t top_level_of_pyramid_by_interior_dimensions(int64_t w, int64_t h) {
    int64_t top = 0;
    for (int64_t L = 0; L < kPyramidLevels; ++L) {
        // The top is the last level before the first empty one. Example: 4 x 4 gives 4 x 4, 2 x 2
        // and 1 x 1, so the top is 2; an empty picture gets 0.
        if (interior_pixels_in_level(w, h, L) > 0) top = L;
        else break;
    }
    return top;
}

void FindCheapTopLevel(PyramidDescriptor* pyr) {
    // Example: a top level of 5 gives 2, and every top level below 3 gives 0.
    pyr->cheapTopLevel = pyr->topLevel < 3 ? 0 : pyr->topLevel - 3;
}

int64_t CountTilesForPyramid(int64_t w, int64_t h, int64_t bordered) {
    int64_t top = top_level_of_pyramid_by_interior_dimensions(w, h);
    if (interior_pixels_in_level(w, h, 0) <= 0) return 0;
    int64_t count = 0;
    for (int64_t L = 0; L <= top; ++L) {
        int64_t lw, lh;
        GetAllLevelDimensions(w, h, L, &lw, &lh, bordered);
        // Each level is padded to whole tiles in both directions, border included.
        count += CeilTiles(lw) * CeilTiles(lh);
    }
    return count;
}

// ------------------------------------------------------------------ preparing

void InitPyramidProcsCore(PyramidDescriptor* pyr) {
    if (!pyr) return;
    pyr->hostBuffer = nullptr;
    pyr->tileCount = 0;
    pyr->tiles = nullptr;
    pyr->tileBuffer = nullptr;
    pyr->noTiles = 0;
    pyr->status = -99;
}

void InitPyramidSincLocal(PyramidDescriptor* pyr) {
    if (!pyr) return;
    initGaussianPyrTable_sinc(&pyr->kernel);
}

void InitPyramidProcs(PyramidDescriptor* pyr, BufferProcs* hostBufferProcs) {
    if (!pyr) return;
    // Buffer procs and kernel come first; the core step then sets the tile pointers to null
    // without freeing them, so this suits records that hold no tiles.
    pyr->bufferProcs = hostBufferProcs;
    InitPyramidSincLocal(pyr);
    InitPyramidProcsCore(pyr);
}

void InitPyramidProcs_from_another_pyr(PyramidDescriptor* pyr, const PyramidDescriptor* other) {
    // A null other leaves the new record with null buffer procs.
    InitPyramidProcs(pyr, other ? other->bufferProcs : nullptr);
}

// ----------------------------------------------------------------- allocation

int64_t AllocateAndInitMemtileList(PyramidDescriptor* pyr, int64_t n) {
    if (!pyr || n < 0) return 0;
    // tileBuffer takes the marker before the allocation, so it is set even when the allocation
    // fails.
    pyr->tileBuffer = kAllOnes;
    // A count whose byte size does not fit a size_t cannot be had either
    // (the product would wrap round to a small block).
    auto* list = static_cast<uint64_t>(n) <= SIZE_MAX / sizeof(MemTile)
                     ? static_cast<MemTile*>(RobustNewPtr(static_cast<size_t>(n) * sizeof(MemTile)))
                     : nullptr;
    if (!list) {
        pyr->tiles = nullptr;
        return 0;
    }
    for (int64_t i = 0; i < n; ++i) list[i] = MemTile{0, nullptr, -1, -1, -1};
    pyr->tiles = list;
    pyr->tileCount = n;
    // A count of 0 leaves noTiles as it was.
    if (n >= 1) pyr->noTiles = 0;
    return 1;
}

int64_t DoTotalTileAllocation(PyramidDescriptor* pyr, int64_t kind, int64_t width, int64_t height) {
    const int64_t bordered = pyr->bordered ? 1 : 0;
    const int64_t bpp = bytes_per_pixel_from_kind(kind);
    const int64_t count = CountTilesForPyramid(width, height, bordered);
    // The list holds every level's tiles; topLevel is then derived from the same width and height.
    if (!AllocateAndInitMemtileList(pyr, count)) return 0;
    pyr->topLevel = top_level_of_pyramid_by_interior_dimensions(width, height);
    FindCheapTopLevel(pyr);
    int64_t index = 0;
    size_t bytes = 0;
    for (int64_t L = 0; L <= pyr->topLevel; ++L) {
        int64_t lw, lh;
        GetAllLevelDimensions(width, height, L, &lw, &lh, bordered);
        // The tiles of one level are contiguous, row by row, and firstTile..lastTile is the
        // level's index range.
        pyr->firstTile[L] = index;
        pyr->tilesPerRow[L] = CeilTiles(lw);
        const int64_t tileRows = CeilTiles(lh);
        for (int64_t r = 0; r < tileRows; ++r) {
            // The last tile row takes the remainder: a level kTileSide + 5 high has a second row
            // of 5. Tiles are always kTileSide wide, even past the level's right edge.
            const int64_t rows = (r == tileRows - 1) ? lh - kTileSide * r : kTileSide;
            for (int64_t c = 0; c < pyr->tilesPerRow[L]; ++c, ++index) {
                MemTile& t = pyr->tiles[index];
                t.originY = kTileSide * r;
                t.originX = kTileSide * c;
                t.rows = rows;
                t.state = -1;
                bytes += static_cast<size_t>(kTileSide * rows * bpp);
            }
        }
        pyr->lastTile[L] = index - 1;
    }
    // All levels' tiles in one block, which a large picture gets in huge
    // pages: its first writes then cost what writing costs.
    if (bytes == 0) return 1;
    auto* block = static_cast<uint8_t*>(RobustNewPictureBlock(bytes));
    if (!block) {
        // On failure the tile list is freed as well, so no half-built pyramid remains.
        DisposePyramidData(pyr);
        return 0;
    }
    pyr->tileBlockBytes = static_cast<int64_t>(bytes);
    for (int64_t i = 0; i < index; ++i) {
        // Tiles take consecutive slices of the block in index order, so tiles[0].pixels is the
        // block start that DiposeOfAnyTiles frees.
        pyr->tiles[i].pixels = block;
        block += kTileSide * pyr->tiles[i].rows * bpp;
    }
    return 1;
}

void InitFastPyramidOffsetsWH(int64_t w, int64_t h, PyramidDescriptor* pyr, int64_t bytesPerPixel,
                              int64_t takeReference) {
    pyr->topLevel = top_level_of_pyramid_by_interior_dimensions(w, h);
    FindCheapTopLevel(pyr);
    const int64_t b = pyr->bordered ? 2 : 0;
    for (int64_t L = 0; L <= pyr->topLevel; ++L) {
        int64_t lw, lh;
        GetInteriorLevelDimensions(w, h, L, &lw, &lh);
        // width and storedWidth start equal here, and both include the border.
        pyr->width[L] = pyr->storedWidth[L] = lw + b;
        pyr->height[L] = pyr->storedHeight[L] = lh + b;
        pyr->maxX[L] = pyr->width[L] - 1;
        pyr->maxY[L] = pyr->height[L] - 1;
        pyr->maxXFloat[L] = static_cast<float>(pyr->maxX[L]);
        pyr->maxYFloat[L] = static_cast<float>(pyr->maxY[L]);
        pyr->interiorWidthFloat[L] = static_cast<float>(lw);
        pyr->interiorHeightFloat[L] = static_cast<float>(lh);
        pyr->invInteriorWidth[L] = 1.0f / static_cast<float>(lw);
        pyr->invInteriorHeight[L] = 1.0f / static_cast<float>(lh);
        const float s = 1.0f / static_cast<float>(int64_t{1} << L);
        // Example: width 100 with 50 at level 1 gives 0.5 / 0.5 = 1; width 5 with 4 at level 1
        // gives 0.5 / 0.8 = 0.625. The unit scale below always comes to s times storedWidth[0].
        pyr->levelScaleX[L] = s / (static_cast<float>(pyr->width[L]) / static_cast<float>(pyr->storedWidth[0]));
        pyr->levelScaleY[L] = s / (static_cast<float>(pyr->height[L]) / static_cast<float>(pyr->storedHeight[0]));
        pyr->unitScaleX[L] = pyr->levelScaleX[L] * static_cast<float>(pyr->width[L]);
        pyr->unitScaleY[L] = pyr->levelScaleY[L] * static_cast<float>(pyr->height[L]);
    }
    pyr->bytesPerPixel = bytesPerPixel;
    // With takeReference 0 the earlier reference size is kept, and the aspect below is computed
    // from it.
    if (takeReference) {
        pyr->referenceWidth = pyr->width[0];
        pyr->referenceHeight = pyr->height[0];
    }
    const float W = static_cast<float>(pyr->referenceWidth);
    const float H = static_cast<float>(pyr->referenceHeight);
    // Example: 200 x 100 gives aspectX 2 and aspectY 1; a square picture gives 1 for both.
    pyr->aspectX = W > H ? W / H : 1.0f;
    pyr->aspectY = H > W ? H / W : 1.0f;
    pyr->spareFlag = 0;
    pyr->randomPhase = static_cast<double>(arc4random()) * 37.3453297;
    pyr->heightOverWidth = static_cast<float>(pyr->height[0]) / static_cast<float>(pyr->width[0]);
    pyr->widthOverHeight = static_cast<float>(pyr->width[0]) / static_cast<float>(pyr->height[0]);
    // Half a level-0 pixel in unit coordinates.
    pyr->halfPixelX = 0.5f / static_cast<float>(pyr->width[0]);
    pyr->halfPixelY = 0.5f / static_cast<float>(pyr->height[0]);
}

int64_t TryToAllocatePyramid_2006(PyramidDescriptor* pyr, int64_t width, int64_t height,
                                  int64_t kind, int64_t edgeMode, int64_t bordered) {
    // All checks run before any tiles are freed, so a rejected call leaves the record's tiles as
    // they were.
    if (!pyr || width <= 0 || height <= 0) return 0;
    // Unknown kinds have no pixel layout at all.
    if (kind < kPyrGrey8 || kind > kPyrColourFloat) return 0;
    // A bordered pyramid counts 4 bytes a pixel while its tile blocks are sized
    // by the kind; only the 4-byte kinds agree on both.
    if (bordered && bytes_per_pixel_from_kind(kind) != 4) return 0;
    // Geometry beyond what 64-bit byte counts and 32-bit rectangles hold.
    if (width > (int64_t{1} << 30) || height > (int64_t{1} << 30) ||
        width * height > (int64_t{1} << 50))
        return 0;

    // Re-allocating a record that still holds tiles would leak them.
    DiposeOfAnyTiles(pyr);

    // Set first because DoTotalTileAllocation reads pyr->bordered.
    pyr->bordered = bordered ? 1 : 0;
    const int64_t b = bytes_per_pixel_from_kind_and_Qness(kind, bordered);
    const VRect whole{0, 0, static_cast<int32_t>(height), static_cast<int32_t>(width)};
    // Pixels of all levels, borders included, for totalBytes.
    const int64_t pixels = all_pixels_in_Pyramid_by_rectangle(&whole, bordered);

    // Geometry only: a first and last tile of -1 make every level's tile range empty.
    if (bytes_per_pixel_from_kind(kind) == 0) {
        // Kinds without pixel data: the geometry only, no tile list.
        pyr->tileBuffer = kAllOnes;
        pyr->tiles = nullptr;
        pyr->tileCount = 0;
        pyr->noTiles = 1;
        pyr->topLevel = top_level_of_pyramid_by_interior_dimensions(width, height);
        FindCheapTopLevel(pyr);
        for (int64_t L = 0; L <= pyr->topLevel; ++L) pyr->firstTile[L] = pyr->lastTile[L] = -1, pyr->tilesPerRow[L] = 0;
    } else if (!DoTotalTileAllocation(pyr, kind, width, height)) {
        return 0;
    }

    pyr->kind = kind;
    pyr->componentsPerPixel = components_per_pixel_from_kind(kind);
    pyr->bytesPerComponent = bytes_per_component_from_kind(kind);
    // Runs after the tile allocation and fills the per-level size fields, with bytesPerPixel set
    // to 4 for a bordered pyramid.
    InitFastPyramidOffsets(&whole, pyr, b, 1);
    pyr->totalBytes = pixels * b;
    pyr->userWord = 0;
    pyr->edgeMode = edgeMode;
    pyr->overhangMode = 3;
    pyr->highQuality = 0;
    pyr->mipmapState = kMipmapNone;
    pyr->fullScale = full_scale_from_kind(kind);
    // For example, 1/255 for 8-bit kinds; PullPaintLevel scales samples by it.
    pyr->invFullScale = 1.0f / pyr->fullScale;
    pyr->spareFloat = -1.0f;
    pyr->contentTag = 0;
    pyr->dynamic = 0;
    pyr->cubeFaces = nullptr;
    pyr->cubeFace = 0;
    pyr->cubeMirror = 0;
    pyr->cubeLevelsPending = 0;
    return 1;
}

int64_t TryToAllocatePyramid_new(PyramidDescriptor* pyr, int64_t width, int64_t height,
                                 int64_t kind, int64_t edgeMode) {
    // The _new and canvas entry points both allocate unbordered.
    return TryToAllocatePyramid_2006(pyr, width, height, kind, edgeMode, 0);
}

int64_t TryToAllocateCanvas_new(PyramidDescriptor* pyr, int64_t width, int64_t height,
                                int64_t kind, int64_t edgeMode) {
    return TryToAllocatePyramid_2006(pyr, width, height, kind, edgeMode, 0);
}

int64_t TryToAllocatePyramid_old(PyramidDescriptor* pyr, int64_t width, int64_t height,
                                 int64_t bytesPerPixel, int64_t edgeMode) {
    // Old callers pass bytes per pixel, which pyrkind_from_bytesize turns into a kind.
    return TryToAllocatePyramid_new(pyr, width, height, pyrkind_from_bytesize(bytesPerPixel), edgeMode);
}

int64_t TryToAllocateCanvas_old(PyramidDescriptor* pyr, int64_t width, int64_t height,
                                int64_t bytesPerPixel, int64_t edgeMode) {
    return TryToAllocatePyramid_old(pyr, width, height, bytesPerPixel, edgeMode);
}

int64_t TryToAllocatePyramidOrCanvas_old(PyramidDescriptor* pyr, int64_t width, int64_t height,
                                         int64_t bytesPerPixel, int64_t edgeMode) {
    return TryToAllocatePyramid_old(pyr, width, height, bytesPerPixel, edgeMode);
}

PyramidDescriptor* AllocateDynamicPyramid(int64_t width, int64_t height, int64_t kind,
                                          int64_t edgeMode, int64_t bordered, BufferProcs* hostBufferProcs) {
    auto* pyr = static_cast<PyramidDescriptor*>(RobustNewPtr(sizeof(PyramidDescriptor)));
    if (!pyr) return nullptr;
    // Zeroed first, so every field that allocation does not set starts at 0.
    std::memset(static_cast<void*>(pyr), 0, sizeof(PyramidDescriptor));
    InitPyramidProcs(pyr, hostBufferProcs);
    if (!TryToAllocatePyramid_2006(pyr, width, height, kind, edgeMode, bordered)) {
        RobustDisposePtr(&pyr);
        return nullptr;
    }
    // Marks the record as owning its own memory, which DisposeDynamicPyramid checks before freeing
    // it.
    pyr->dynamic = 1;
    return pyr;
}

// ------------------------------------------------------------------- disposal

void DiposeOfAnyTiles(PyramidDescriptor* pyr) {
    if (!pyr || !pyr->tiles) return;
    // The whole block goes at once, through its start in tiles[0].pixels and its recorded size.
    if (pyr->tileCount > 0) RobustDisposePictureBlock(&pyr->tiles[0].pixels, static_cast<size_t>(pyr->tileBlockBytes));
    for (int64_t i = 0; i < pyr->tileCount; ++i) {
        pyr->tiles[i].state = -1;
        pyr->tiles[i].pixels = nullptr;
    }
    RobustDisposePtr(&pyr->tiles);
    pyr->tileBlockBytes = 0;
    pyr->tileCount = 0;
    pyr->noTiles = 1;
    // Afterwards the record has no tiles and can be allocated again.
    pyr->tileBuffer = kAllOnes;
}

void DisposePyramidData(PyramidDescriptor* pyr) {
    if (!pyr) return;
    DiposeOfAnyTiles(pyr);
    pyr->contentTag = 0;
    pyr->cubeFaces = nullptr;
    pyr->cubeLevelsPending = 0;
}

void DisposeDynamicPyramid(PyramidDescriptor** pyrPointer) {
    if (!pyrPointer || !*pyrPointer) return;
    PyramidDescriptor* pyr = *pyrPointer;
    DisposePyramidData(pyr);
    // A record without the dynamic flag keeps its descriptor; only its tiles are freed.
    if (pyr->dynamic) RobustDisposePtr(pyrPointer);
}

// --------------------------------------------------------- copying, comparing

bool PyramidsAreSimilarSizeAtLevel0(const PyramidDescriptor* a, const PyramidDescriptor* b) {
    return a && b && a->width[0] == b->width[0] && a->height[0] == b->height[0];
}

bool PyramidsAreSimilarSizeAndHeight(const PyramidDescriptor* a, const PyramidDescriptor* b) {
    return PyramidsAreSimilarSizeAtLevel0(a, b) && a->topLevel == b->topLevel;
}

bool PyramidsAreSimilar(const PyramidDescriptor* a, const PyramidDescriptor* b) {
    return PyramidsAreSimilarSizeAndHeight(a, b) && a->bytesPerPixel == b->bytesPerPixel;
}

void CopyPyrAToB(const PyramidDescriptor* a, PyramidDescriptor* b) {
    if (!PyramidsAreSimilar(a, b) || a->totalBytes != b->totalBytes) return;
    if (!a->tiles || !b->tiles || a == b) return;
    // Same bytes per pixel but different kinds (e.g. 3 and 5) have the same
    // block sizes; the tile counts must agree for the copy to be safe.
    if (a->tileCount != b->tileCount) return;
    // Every level's tiles, made or not: B's state then says which hold a picture.
    for (int64_t i = a->firstTile[0]; i <= a->lastTile[a->topLevel]; ++i) {
        const int64_t n = BytesInTile(a, i);
        // Returns at the first tile whose size differs, leaving the tiles before it copied.
        if (n != BytesInTile(b, i)) return;
        std::memcpy(b->tiles[i].pixels, a->tiles[i].pixels, static_cast<size_t>(n));
    }
    // The mipmap state travels with the copied pixels.
    b->mipmapState = a->mipmapState;
}

void SwapDataOfSimilarPyrs(PyramidDescriptor* a, PyramidDescriptor* b) {
    if (!PyramidsAreSimilar(a, b) || !a->tiles || !b->tiles || a == b) return;
    if (a->tileCount != b->tileCount) return;
    // Pixels, states and block size are exchanged, so each record then owns and later frees the
    // other's block; geometry needs no swap because the records are similar.
    for (int64_t i = 0; i < a->tileCount; ++i) {
        std::swap(a->tiles[i].state, b->tiles[i].state);
        std::swap(a->tiles[i].pixels, b->tiles[i].pixels);
    }
    std::swap(a->tileBlockBytes, b->tileBlockBytes);
    std::swap(a->randomPhase, b->randomPhase);
    std::swap(a->contentTag, b->contentTag);
}

// ---------------------------------------------------------------------- tiles

int64_t BytesInTile(const PyramidDescriptor* pyr, int64_t i) {
    if (!pyr || i < 0 || i >= pyr->tileCount) return 0;
    // Example: 4 components of 4 bytes over 10 rows give 160 * kTileSide bytes.
    return pyr->componentsPerPixel * pyr->tiles[i].rows * kTileSide * pyr->bytesPerComponent;
}

int64_t PixelsInTile(const PyramidDescriptor* pyr, int64_t i) {
    if (!pyr || i < 0 || i >= pyr->tileCount) return 0;
    return pyr->tiles[i].rows * kTileSide;
}

void GetRectOfTile(const PyramidDescriptor* pyr, int64_t i, VRect* rect) {
    if (rect) *rect = GetVRectOfTile(pyr, i);
}

VRect GetVRectOfTile(const PyramidDescriptor* pyr, int64_t i) {
    if (!pyr || i < 0 || i >= pyr->tileCount) return VRect{0, 0, 0, 0};
    const MemTile& t = pyr->tiles[i];
    // VRect is {top, left, bottom, right}; right is originX + kTileSide even where the tile runs
    // past the level edge.
    return VRect{static_cast<int32_t>(t.originY), static_cast<int32_t>(t.originX),
                 static_cast<int32_t>(t.originY + t.rows), static_cast<int32_t>(t.originX + kTileSide)};
}

VRect GetBoundingVRectOfPyrLevel(const PyramidDescriptor* pyr, int64_t L) {
    if (!pyr || L < 0 || L > pyr->topLevel) return VRect{0, 0, 0, 0};
    return VRect{0, 0, static_cast<int32_t>(pyr->height[L]), static_cast<int32_t>(pyr->width[L])};
}

void GetBoundingRectOfPyrLevel(const PyramidDescriptor* pyr, int64_t L, VRect* rect) {
    if (rect) *rect = GetBoundingVRectOfPyrLevel(pyr, L);
}

// ------------------------------------------------- geometry of a rectangle

namespace {
int64_t RectW(const VRect* r) { return int64_t{r->right} - r->left; }
int64_t RectH(const VRect* r) { return int64_t{r->bottom} - r->top; }
}  // namespace

int64_t GetIdealLevelDimensions(const VRect* rect, int64_t L, float* outW, float* outH) {
    int64_t w, h;
    GetInteriorLevelDimensions(RectW(rect), RectH(rect), L, &w, &h);
    if (outW) *outW = static_cast<float>(w);
    if (outH) *outH = static_cast<float>(h);
    // Returns 0 for L below 1, otherwise the first level that is 1 x 1, or 100000 if none is
    // reached by L. Example: 4 x 4 with L = 3 returns 2.
    if (L < 1) return 0;
    for (int64_t level = 1; level <= L; ++level) {
        GetInteriorLevelDimensions(RectW(rect), RectH(rect), level, &w, &h);
        if (w == 1 && h == 1) return level;
    }
    return 100000;
}

int64_t pixel_offset_to_level(const VRect* rect, int64_t L, int64_t bordered) {
    int64_t sum = 0;
    // Sums all levels below L, so this is where level L starts when the levels are packed one
    // after another.
    for (int64_t level = 0; level < L && level < kPyramidLevels; ++level)
        sum += all_pixels_in_level(RectW(rect), RectH(rect), level, bordered);
    return sum;
}

int64_t byte_offset_to_level(const VRect* rect, int64_t L, int64_t bytesPerPixel, int64_t bordered) {
    return pixel_offset_to_level(rect, L, bordered) * bytesPerPixel;
}

int64_t all_pixels_in_Pyramid_by_rectangle(const VRect* rect, int64_t bordered) {
    // The levels that exist; the border of a level past the last is no pixel.
    if (interior_pixels_in_level(RectW(rect), RectH(rect), 0) <= 0) return 0;
    // Example: 4 x 4 has 16 + 4 + 1 = 21 pixels, or 36 + 16 + 9 = 61 with borders.
    return pixel_offset_to_level(rect, top_level_of_pyramid_by_interior_dimensions(RectW(rect), RectH(rect)) + 1,
                                 bordered);
}

int64_t bytes_in_pyramid_by_rectangle_and_Qness(const VRect* rect, int64_t bytesPerPixel, int64_t bordered) {
    return all_pixels_in_Pyramid_by_rectangle(rect, bordered) * bytesPerPixel;
}

void InitFastPyramidOffsets(const VRect* rect, PyramidDescriptor* pyr, int64_t bytesPerPixel,
                            int64_t takeReference) {
    InitFastPyramidOffsetsWH(RectW(rect), RectH(rect), pyr, bytesPerPixel, takeReference);
}
