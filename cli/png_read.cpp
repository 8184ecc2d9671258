#include "cli/png_file.h"

#include <sys/mman.h>

#include <libdeflate.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VORNESK_WIDE_LANES 1
#endif
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <vector>

#include "cli/image_files.h"
#include "cli/picture_file_support.h"
#include "cli/png_paeth.h"
#include "platform/cpu_features.h"

// What libpng's error handler leaves for the reader that set the jump.
struct PngContext {
    jmp_buf jump;
    char message[200];
};

// The picture a PNG file holds, as the document keeps it.
struct PlainPng {
    uint32_t width = 0, height = 0;
    int channels = 0, depth = 8;
    size_t bpp = 0, rowBytes = 0;
};

// A file's rows decoded on demand (see png_file.h), on one of two roads.
struct PngRows {
    FILE* f = nullptr;
    PictureReadLimits limits;
    uint64_t idatBytes = 0;
    PlainPng picture;
    uint32_t next = 0;        // the first row not decoded yet
    // libpng's road (png set): rows below skipBelow were made by the plain
    // road before it gave up, and are decoded again only to be passed.
    PngContext ctx;
    png_structp png = nullptr;
    png_infop info = nullptr;
    uint32_t skipBelow = 0;
    bool ended = false;       // the chunks after the last row read too
    // The plain road: the image data inflated by zlib as they are read, the
    // IDAT chunk in hand's bytes not read yet and the CRC of those read; the
    // data read, up to four rows inflated and the last row made.
    bool plain = false;
    bool inflating = false, streamEnded = false;
    z_stream zs{};
    uint32_t chunkLeft = 0, crc = 0;
    std::vector<uint8_t> input, filtered, above;
};

namespace {

void PngError(png_structp png, png_const_charp text) {
    auto* ctx = static_cast<PngContext*>(png_get_error_ptr(png));
    std::snprintf(ctx->message, sizeof ctx->message, "%s", text);
    longjmp(ctx->jump, 1);
}

void PngWarning(png_structp, png_const_charp) {}
// Walks a PNG file's chunks before libpng reads any: every chunk must fit in
// what is left of the file. Counts the bytes of the IDAT chunks, the only
// ones that hold pixels. False, with the reason, for a chunk the file
// cannot hold; a file cut inside a chunk's header is left to libpng.
bool WalkPngChunks(FILE* f, uint64_t fileSize, uint64_t* idatBytes, char* message, size_t size) {
    *idatBytes = 0;
    bool ok = true;
    for (uint64_t at = 8; ok && at + 8 <= fileSize;) {
        uint8_t head[8];
        if (fseeko(f, off_t(at), SEEK_SET) != 0 || std::fread(head, 1, 8, f) != 8) break;
        const uint64_t length = BigEndian32(head);
        if (length > 0x7fffffffu || length + 12 > fileSize - at) {
            std::snprintf(message, size, "its %.4s chunk claims %llu bytes, more than the file holds",
                          reinterpret_cast<const char*>(head + 4), static_cast<unsigned long long>(length));
            ok = false;
        }
        if (std::memcmp(head + 4, "IDAT", 4) == 0) *idatBytes += length;
        if (std::memcmp(head + 4, "IEND", 4) == 0) break;
        at += length + 12;
    }
    std::rewind(f);
    return ok;
}

// Chunks this reader has no use for: skipped unread, never held in memory.
constexpr png_byte kIgnoredPngChunks[] = "tEXt\0zTXt\0iTXt\0sPLT\0iCCP\0eXIf\0hIST\0tIME";

// The common PNG files (8 or 16-bit grey, grey and alpha, RGB or RGBA, not
// interlaced, no palette, no transparency chunk, nothing unusual) are read
// here without libpng: the size of the filtered rows is known from the
// header, so the joined IDAT data are inflated in one call, straight into
// the document's samples, and each row is unfiltered in place. Every chunk's
// CRC and the zlib stream's Adler-32 are checked. Any file this reader does
// not take whole (another kind, a chunk out of order, a stream that ends
// early or goes on, a bad checksum, a limit the picture passes) is left to
// libpng, which decides what it is: the two read the same pixels.
bool LettersOnly(const uint8_t* type) {
    for (int i = 0; i < 4; ++i)
        if (!std::isalpha(type[i])) return false;
    return true;
}

// The Paeth predictor of a (left), b (above) and c (above left).
inline int PaethPredictor(int a, int b, int c) {
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

#if defined(__SSE2__)
// Sub, Average and Paeth are serial along a row: one pixel of `Bpp` bytes
// at a time, its bytes side by side in 16-bit lanes.
// Bpp bytes to or from the low bytes of v, without a round trip through memory.
template <size_t Bpp>
inline uint64_t LoadBytes(const uint8_t* p) {
    uint64_t v = 0;
    if constexpr (Bpp >= 4) {
        uint32_t w;
        std::memcpy(&w, p, 4);
        v = w;
    } else if constexpr (Bpp >= 2) {
        uint16_t w;
        std::memcpy(&w, p, 2);
        v = w;
    }
    constexpr size_t done = Bpp >= 4 ? 4 : Bpp >= 2 ? 2 : 0;
    if constexpr (Bpp - done >= 4) {
        uint32_t w;
        std::memcpy(&w, p + done, 4);
        v |= uint64_t(w) << (8 * done);
    } else if constexpr (Bpp - done >= 2) {
        uint16_t w;
        std::memcpy(&w, p + done, 2);
        v |= uint64_t(w) << (8 * done);
    } else if constexpr (Bpp - done == 1) {
        v |= uint64_t(p[done]) << (8 * done);
    }
    return v;
}

template <size_t Bpp>
inline void StoreBytes(uint8_t* p, uint64_t v) {
    constexpr size_t first = Bpp >= 4 ? 4 : Bpp >= 2 ? 2 : 0;
    if constexpr (first == 4) {
        const uint32_t w = uint32_t(v);
        std::memcpy(p, &w, 4);
    } else if constexpr (first == 2) {
        const uint16_t w = uint16_t(v);
        std::memcpy(p, &w, 2);
    }
    if constexpr (Bpp - first >= 4) {
        const uint32_t w = uint32_t(v >> (8 * first));
        std::memcpy(p + first, &w, 4);
    } else if constexpr (Bpp - first >= 2) {
        const uint16_t w = uint16_t(v >> (8 * first));
        std::memcpy(p + first, &w, 2);
    } else if constexpr (Bpp - first == 1) {
        p[first] = uint8_t(v >> (8 * first));
    }
}

template <size_t Bpp>
inline __m128i LoadPixel(const uint8_t* p) {
    return _mm_unpacklo_epi8(_mm_cvtsi64_si128(int64_t(LoadBytes<Bpp>(p))), _mm_setzero_si128());
}

// x's lanes hold bytes (0..255).
template <size_t Bpp>
inline void StorePixel(uint8_t* p, __m128i x) {
    StoreBytes<Bpp>(p, uint64_t(_mm_cvtsi128_si64(_mm_packus_epi16(x, x))));
}

// Two Paeth rows at once: row 0 (`in0` into `out0`, below `above`) and the
// row under it (`in1` into `out1`), each pixel of the lower row made from
// the pixel just made above it. The two rows' chains of dependent steps run
// side by side.
template <size_t Bpp>
void UnfilterPaethPair(const uint8_t* in0, const uint8_t* above, uint8_t* out0, const uint8_t* in1, uint8_t* out1,
                       size_t n) {
    const __m128i bytes = _mm_set1_epi16(0xff);
    __m128i a0 = _mm_setzero_si128(), c0 = a0, a1 = a0, c1 = a0;
    for (size_t i = 0; i < n; i += Bpp) {
        const __m128i x0 = LoadPixel<Bpp>(in0 + i), b0 = LoadPixel<Bpp>(above + i), x1 = LoadPixel<Bpp>(in1 + i);
        a0 = _mm_and_si128(_mm_add_epi16(x0, PaethPrediction(a0, b0, c0)), bytes);
        c0 = b0;
        StorePixel<Bpp>(out0 + i, a0);
        a1 = _mm_and_si128(_mm_add_epi16(x1, PaethPrediction(a1, a0, c1)), bytes);
        c1 = a0;
        StorePixel<Bpp>(out1 + i, a1);
    }
}

// UnfilterPaethPair for pixels of three or four bytes, both rows in one
// vector: the upper row's pixel in the low four lanes, the lower row's pixel
// one to the left in the high four. The vector last made is then the left
// neighbours of both, the upper half of the pixels above is the upper row's
// last pixel, and the pixels above left are the last step's pixels above.
template <size_t Bpp>
struct PackedPaethPair {
    static_assert(Bpp == 3 || Bpp == 4);
    const uint8_t *in0, *above;
    uint8_t* out0;
    const uint8_t* in1;
    uint8_t* out1;
    size_t n;
    __m128i a = _mm_setzero_si128(), c = _mm_setzero_si128();

    // The step at byte i (0..n): the upper row's pixel at i, the lower's at i - Bpp.
    inline void Step(size_t i) {
        const __m128i bytes = _mm_set1_epi16(0xff);
        const __m128i x = _mm_unpacklo_epi64(i < n ? LoadPixel<Bpp>(in0 + i) : _mm_setzero_si128(),
                                             i > 0 ? LoadPixel<Bpp>(in1 + i - Bpp) : _mm_setzero_si128());
        const __m128i b = _mm_unpacklo_epi64(i < n ? LoadPixel<Bpp>(above + i) : _mm_setzero_si128(), a);
        a = _mm_and_si128(_mm_add_epi16(x, PaethPrediction(a, b, c)), bytes);
        c = b;
        const uint64_t both = uint64_t(_mm_cvtsi128_si64(_mm_packus_epi16(a, a)));
        if (i < n) StoreBytes<Bpp>(out0 + i, both);
        if (i > 0) StoreBytes<Bpp>(out1 + i - Bpp, both >> 32);
    }

#if defined(VORNESK_WIDE_LANES)
    // Step with the instructions of processors that have 256-bit lanes
    // (absolute values and blends in one step each), which shorten the chain
    // of dependent steps: the same integer steps, so the same bytes.
    [[gnu::target("avx2")]] inline void StepWide(size_t i) {
        const __m128i x = _mm_unpacklo_epi64(i < n ? LoadPixel<Bpp>(in0 + i) : _mm_setzero_si128(),
                                             i > 0 ? LoadPixel<Bpp>(in1 + i - Bpp) : _mm_setzero_si128());
        const __m128i b = _mm_unpacklo_epi64(i < n ? LoadPixel<Bpp>(above + i) : _mm_setzero_si128(), a);
        const __m128i pa = _mm_abs_epi16(_mm_sub_epi16(b, c)), pb = _mm_abs_epi16(_mm_sub_epi16(a, c)),
                      pc = _mm_abs_epi16(_mm_sub_epi16(_mm_add_epi16(a, b), _mm_add_epi16(c, c)));
        const __m128i bc = _mm_blendv_epi8(b, c, _mm_cmpgt_epi16(pb, pc));
        const __m128i prediction = _mm_blendv_epi8(a, bc, _mm_cmpgt_epi16(pa, _mm_min_epi16(pb, pc)));
        a = _mm_and_si128(_mm_add_epi16(x, prediction), _mm_set1_epi16(0xff));
        c = b;
        const uint64_t both = uint64_t(_mm_cvtsi128_si64(_mm_packus_epi16(a, a)));
        if (i < n) StoreBytes<Bpp>(out0 + i, both);
        if (i > 0) StoreBytes<Bpp>(out1 + i - Bpp, both >> 32);
    }
#endif
};

template <size_t Bpp>
void UnfilterPaethPairPacked(const uint8_t* in0, const uint8_t* above, uint8_t* out0, const uint8_t* in1,
                             uint8_t* out1, size_t n) {
    PackedPaethPair<Bpp> pair{in0, above, out0, in1, out1, n};
    for (size_t i = 0; i <= n; i += Bpp) pair.Step(i);
}

// Four Paeth rows: two packed pairs, the lower pair two pixels behind the
// upper so that the pixels above its first row are made a step before they
// are read. The two chains of dependent steps run side by side.
template <size_t Bpp>
void UnfilterPaethQuadPacked(const uint8_t* const in[4], const uint8_t* above, uint8_t* const out[4], size_t n) {
    PackedPaethPair<Bpp> upper{in[0], above, out[0], in[1], out[1], n};
    PackedPaethPair<Bpp> lower{in[2], out[1], out[2], in[3], out[3], n};
    for (size_t i = 0; i <= n + 2 * Bpp; i += Bpp) {
        if (i <= n) upper.Step(i);
        if (i >= 2 * Bpp) lower.Step(i - 2 * Bpp);
    }
}

template <size_t Bpp, int Type>
void UnfilterPixels(const uint8_t* in, const uint8_t* above, size_t n, uint8_t* out) {
    const __m128i bytes = _mm_set1_epi16(0xff);
    __m128i a = _mm_setzero_si128(), c = _mm_setzero_si128();
    for (size_t i = 0; i < n; i += Bpp) {
        const __m128i x = LoadPixel<Bpp>(in + i);
        if constexpr (Type == 1) {
            a = _mm_add_epi16(x, a);
        } else if constexpr (Type == 3) {
            const __m128i b = LoadPixel<Bpp>(above + i);
            a = _mm_add_epi16(x, _mm_srli_epi16(_mm_add_epi16(a, b), 1));
        } else {
            const __m128i b = LoadPixel<Bpp>(above + i);
            a = _mm_add_epi16(x, PaethPrediction(a, b, c));
            c = b;
        }
        a = _mm_and_si128(a, bytes);
        StorePixel<Bpp>(out + i, a);
    }
}

template <size_t Bpp>
void UnfilterPixels(uint8_t type, const uint8_t* in, const uint8_t* above, size_t n, uint8_t* out) {
    if (type == 1) UnfilterPixels<Bpp, 1>(in, above, n, out);
    else if (type == 3) UnfilterPixels<Bpp, 3>(in, above, n, out);
    else UnfilterPixels<Bpp, 4>(in, above, n, out);
}
#endif

// Row y's filter byte and data, at `in`, into its samples at `out`, given
// the row above (null for the first). `out` may start before `in` in the
// same buffer: each byte is read before any byte at or past it is written.
bool UnfilterPngRow(const uint8_t* in, const uint8_t* above, size_t n, size_t bpp, uint8_t* out) {
    uint8_t type = in[0];
    ++in;
    if (type > 4) return false;
    if (!above) {
        if (type == 2) type = 0;        // the row above is zeros
        else if (type == 4) type = 1;   // Paeth of a, 0, 0 is a
    }
    if (type == 0) {
        std::memmove(out, in, n);
        return true;
    }
    if (type == 2) {
        for (size_t i = 0; i < n; ++i) out[i] = uint8_t(in[i] + above[i]);
        return true;
    }
#if defined(__SSE2__)
    if (above || type == 1) {
        switch (bpp) {
            case 1: UnfilterPixels<1>(type, in, above, n, out); return true;
            case 2: UnfilterPixels<2>(type, in, above, n, out); return true;
            case 3: UnfilterPixels<3>(type, in, above, n, out); return true;
            case 4: UnfilterPixels<4>(type, in, above, n, out); return true;
            case 6: UnfilterPixels<6>(type, in, above, n, out); return true;
            case 8: UnfilterPixels<8>(type, in, above, n, out); return true;
            default: break;
        }
    }
#endif
    for (size_t i = 0; i < n; ++i) {
        const int a = i >= bpp ? out[i - bpp] : 0, b = above ? above[i] : 0, c = above && i >= bpp ? above[i - bpp] : 0;
        const int p = type == 1 ? a : type == 3 ? (a + b) >> 1 : PaethPredictor(a, b, c);
        out[i] = uint8_t(in[i] + p);
    }
    return true;
}

// Rows y and y + 1, both filtered with Paeth, as UnfilterPngRow would make
// them one after the other, at `in0` and `in1` (past their filter bytes)
// into `out0` and `out1`; `above` is row y - 1's samples. False when the
// pair is not for this road (no vector lanes, a pixel size without its
// loop), and nothing is written.
bool UnfilterPaethRows(const uint8_t* in0, const uint8_t* above, uint8_t* out0, const uint8_t* in1, uint8_t* out1,
                       size_t n, size_t bpp) {
#if defined(__SSE2__)
    switch (bpp) {
        case 3: UnfilterPaethPairPacked<3>(in0, above, out0, in1, out1, n); return true;
        case 4: UnfilterPaethPairPacked<4>(in0, above, out0, in1, out1, n); return true;
        case 6: UnfilterPaethPair<6>(in0, above, out0, in1, out1, n); return true;
        case 8: UnfilterPaethPair<8>(in0, above, out0, in1, out1, n); return true;
        default: return false;
    }
#else
    (void)in0, (void)above, (void)out0, (void)in1, (void)out1, (void)n, (void)bpp;
    return false;
#endif
}

#if defined(VORNESK_WIDE_LANES)
template <size_t Bpp>
[[gnu::target("avx2")]] void UnfilterPaethQuadPackedWide(const uint8_t* const in[4], const uint8_t* above,
                                                         uint8_t* const out[4], size_t n) {
    PackedPaethPair<Bpp> upper{in[0], above, out[0], in[1], out[1], n};
    PackedPaethPair<Bpp> lower{in[2], out[1], out[2], in[3], out[3], n};
    for (size_t i = 0; i <= n + 2 * Bpp; i += Bpp) {
        if (i <= n) upper.StepWide(i);
        if (i >= 2 * Bpp) lower.StepWide(i - 2 * Bpp);
    }
}
#endif

// Rows y .. y + 3, all filtered with Paeth, as UnfilterPngRow would make
// them one after the other: in[k] past their filter bytes into out[k];
// `above` is row y - 1's samples. False, and nothing written, when the
// rows are not for this road.
bool UnfilterPaethFourRows(const uint8_t* const in[4], const uint8_t* above, uint8_t* const out[4], size_t n,
                           size_t bpp) {
#if defined(VORNESK_WIDE_LANES)
    if (ProcessorHasWideLanes() && (bpp == 3 || bpp == 4)) {
        if (bpp == 3) UnfilterPaethQuadPackedWide<3>(in, above, out, n);
        else UnfilterPaethQuadPackedWide<4>(in, above, out, n);
        return true;
    }
#endif
#if defined(__SSE2__)
    switch (bpp) {
        case 3: UnfilterPaethQuadPacked<3>(in, above, out, n); return true;
        case 4: UnfilterPaethQuadPacked<4>(in, above, out, n); return true;
        default: return false;
    }
#else
    (void)in, (void)above, (void)out, (void)n, (void)bpp;
    return false;
#endif
}

// Bytes in anonymous pages, given back when freed.
struct PageBuffer {
    uint8_t* bytes = nullptr;
    size_t length = 0;
    PageBuffer() = default;
    PageBuffer(const PageBuffer&) = delete;
    PageBuffer& operator=(const PageBuffer&) = delete;
    ~PageBuffer() { Free(); }
    bool Allocate(size_t n) {
        void* p = mmap(nullptr, std::max<size_t>(n, 1), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return false;
#if defined(MADV_HUGEPAGE)
        // In huge pages where the system offers them: see NewPictureBlock.
        madvise(p, std::max<size_t>(n, 1), MADV_HUGEPAGE);
#endif
        bytes = static_cast<uint8_t*>(p);
        length = n;
        return true;
    }
    void Free() {
        if (bytes) munmap(bytes, std::max<size_t>(length, 1));
        bytes = nullptr;
        length = 0;
    }
    uint8_t* data() const { return bytes; }
    size_t size() const { return length; }
};

struct DecompressorFree {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// Reads and checks the header of a file for the plain reader: true when it
// is of a kind this reader takes, within the limits, and the file at its
// first chunk after the header.
bool PlainPngHeader(FILE* f, const PictureReadLimits& limits, uint64_t idatBytes, PlainPng* png) {
    uint8_t head[8 + 8 + 13 + 4];
    if (std::fseek(f, 0, SEEK_SET) != 0 || std::fread(head, 1, sizeof head, f) != sizeof head) return false;
    const uint8_t* ihdr = head + 16;
    if (BigEndian32(head + 8) != 13 || std::memcmp(head + 12, "IHDR", 4) != 0 ||
        libdeflate_crc32(0, head + 12, 17) != BigEndian32(ihdr + 13))
        return false;
    const uint32_t width = png->width = BigEndian32(ihdr), height = png->height = BigEndian32(ihdr + 4);
    const int depth = png->depth = ihdr[8], colourType = ihdr[9];
    const int channels = png->channels =
        colourType == 0 ? 1 : colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 0;
    if (channels == 0 || (depth != 8 && depth != 16) || ihdr[10] != 0 || ihdr[11] != 0 || ihdr[12] != 0 ||
        width < 1 || height < 1 || width > (1u << 30) || height > (1u << 30))
        return false;
    png->bpp = size_t(channels) * size_t(depth / 8);
    png->rowBytes = size_t(width) * png->bpp;
    const double filtered = double(height) * double(png->rowBytes + 1);
    std::string why;
    return PictureWithinLimits(limits, width, height, channels, depth, &why) &&
           FileCanHold(filtered, idatBytes, kLargestDeflateExpansion) && idatBytes != 0 &&
           PictureShapeAccepted(limits, width, height, channels, depth, &why);
}

// Walks the chunks after the header, the file at the first: the IDAT chunks
// one after another, and before and after them only ancillary chunks other
// than transparency, up to an empty IEND. `idat` is handed each IDAT
// chunk's length and type with the file at its data, and leaves the file
// past its CRC; false from it ends the walk. False for any other order.
template <class Idat>
bool WalkPlainPngChunks(FILE* f, uint64_t fileSize, Idat&& idat) {
    bool idatSeen = false, idatEnded = false, ended = false;
    for (uint64_t at = 8 + 25; !ended;) {
        uint8_t chunk[8];
        if (at + 12 > fileSize || std::fread(chunk, 1, 8, f) != 8) return false;
        const uint64_t length = BigEndian32(chunk);
        if (length > 0x7fffffffu || length + 12 > fileSize - at || !LettersOnly(chunk + 4)) return false;
        if (std::memcmp(chunk + 4, "IDAT", 4) == 0) {
            if (idatEnded || !idat(uint32_t(length), chunk + 4)) return false;
            idatSeen = true;
        } else {
            idatEnded = idatSeen;
            ended = std::memcmp(chunk + 4, "IEND", 4) == 0;
            // Critical chunks other than these, and transparency, change the
            // pixels or the picture's kind: libpng's work.
            if ((!ended && !std::islower(chunk[4])) || std::memcmp(chunk + 4, "tRNS", 4) == 0 ||
                (ended && (length != 0 || !idatSeen)))
                return false;
            if (std::fseek(f, long(length + 4), SEEK_CUR) != 0) return false;
        }
        at += length + 12;
    }
    return true;
}

// True when the picture was read into *doc; false leaves the file to libpng
// (rewound) and *doc in no particular state.
bool ReadPlainPng(FILE* f, const PictureReadLimits& limits, uint64_t idatBytes, HostDocument* doc) {
    struct Rewind {
        FILE* f;
        ~Rewind() { std::rewind(f); }
    } rewind{f};
    PlainPng plain;
    if (!PlainPngHeader(f, limits, idatBytes, &plain)) return false;
    const uint32_t width = plain.width, height = plain.height;
    const int channels = plain.channels, depth = plain.depth;
    const size_t bpp = plain.bpp, rowBytes = plain.rowBytes;
    const double filtered = double(height) * double(rowBytes + 1);

    // The IDAT chunks, which must follow each other, joined, in pages of
    // their own: a block this large freed back to malloc would raise its
    // threshold for mapping blocks, and leave the smaller blocks that follow
    // in a heap that keeps its pages.
    PageBuffer stream;
    if (!stream.Allocate(size_t(idatBytes))) return false;
    try {
        // The rows are inflated with their filter bytes into the samples' own
        // buffer, a byte a row longer than the picture.
        doc->samples.clear();
        doc->samples.shrink_to_fit();
        doc->samples.reserve(size_t(filtered));
    } catch (const std::bad_alloc&) {
        return false;
    }
    size_t joined = 0;
    const bool walked = WalkPlainPngChunks(f, limits.fileSize, [&](uint32_t length, const uint8_t* type) {
        if (length > stream.size() - joined || std::fread(stream.data() + joined, 1, length, f) != length)
            return false;
        uint8_t crc[4];
        if (std::fread(crc, 1, 4, f) != 4 ||
            libdeflate_crc32(libdeflate_crc32(0, type, 4), stream.data() + joined, length) != BigEndian32(crc))
            return false;
        joined += length;
        return true;
    });
    if (!walked || joined != stream.size()) return false;

    std::unique_ptr<libdeflate_decompressor, DecompressorFree> inflater(libdeflate_alloc_decompressor());
    if (!inflater) return false;
    doc->width = int32_t(width);
    doc->height = int32_t(height);
    doc->colourPlanes = int16_t(channels >= 3 ? 3 : 1);
    doc->hasAlpha = channels == 2 || channels == 4;
    doc->depth = depth;
    doc->mask.clear();
    doc->samples.resize(size_t(filtered));
    size_t usedIn = 0, madeOut = 0;
    if (libdeflate_zlib_decompress_ex(inflater.get(), stream.data(), stream.size(), doc->samples.data(),
                                      doc->samples.size(), &usedIn, &madeOut) != LIBDEFLATE_SUCCESS ||
        usedIn != stream.size() || madeOut != doc->samples.size())
        return false;
    stream.Free();
    uint8_t* samples = doc->samples.data();
    // Rows are unfiltered in place, each row's samples where its filtered
    // bytes began, less one byte a row. Two Paeth rows one above the other
    // are made together, the lower one in a row of its own (its place
    // still holds the upper row's unread bytes), copied in after.
    // Four Paeth rows are made together where the pixel size allows, the
    // three lower ones likewise in rows of their own.
    std::unique_ptr<uint8_t[]> lower(new (std::nothrow) uint8_t[3 * rowBytes]);
    for (size_t y = 0; y < height; ++y) {
        const uint8_t* in = samples + y * (rowBytes + 1);
        if (lower && y > 0 && y + 3 < height && in[0] == 4 && in[rowBytes + 1] == 4 && in[2 * (rowBytes + 1)] == 4 &&
            in[3 * (rowBytes + 1)] == 4) {
            const uint8_t* const rowsIn[4] = {in + 1, in + rowBytes + 2, in + 2 * rowBytes + 3, in + 3 * rowBytes + 4};
            uint8_t* const rowsOut[4] = {samples + y * rowBytes, lower.get(), lower.get() + rowBytes,
                                         lower.get() + 2 * rowBytes};
            if (UnfilterPaethFourRows(rowsIn, samples + (y - 1) * rowBytes, rowsOut, rowBytes, bpp)) {
                std::memcpy(samples + (y + 1) * rowBytes, lower.get(), 3 * rowBytes);
                y += 3;
                continue;
            }
        }
        if (lower && y > 0 && y + 1 < height && in[0] == 4 && in[rowBytes + 1] == 4 &&
            UnfilterPaethRows(in + 1, samples + (y - 1) * rowBytes, samples + y * rowBytes, in + rowBytes + 2,
                              lower.get(), rowBytes, bpp)) {
            std::memcpy(samples + (y + 1) * rowBytes, lower.get(), rowBytes);
            ++y;
            continue;
        }
        if (!UnfilterPngRow(in, y > 0 ? samples + (y - 1) * rowBytes : nullptr, rowBytes, bpp,
                            samples + y * rowBytes))
            return false;
    }
    doc->samples.resize(size_t(height) * rowBytes);
    if (depth == 16) {
        for (size_t i = 0, n = doc->SampleCount(); i < n; ++i) {
            const uint16_t v = Document16FromFile(uint16_t(samples[i * 2] << 8 | samples[i * 2 + 1]));
            std::memcpy(&samples[i * 2], &v, 2);
        }
    }
    return true;
}

// libpng and libjpeg report errors by longjmp: the functions holding setjmp
// own no C++ objects, and leave their message in `message`.

// The picture a PNG file holds as libpng hands it over, once its header is read.
struct PngShape {
    png_uint_32 width = 0, height = 0;
    int channels = 0, depth = 8, passes = 1;
    bool interlaced = false;
    // False with ctx.message set when the picture is refused; damaged then
    // tells a damaged file from a picture the limits refuse.
    bool accepted = false, damaged = false;
};

// Reads the header of f and asks libpng for rows as the document keeps
// them, then checks the picture against the file and the limits. libpng's
// errors jump to the caller's ctx.jump: nothing here owns C++ objects.
PngShape SetUpPngRead(png_structp png, png_infop info, FILE* f, const PictureReadLimits& limits,
                      const uint64_t idatBytes, PngContext* ctx) {
    PngShape shape;
    png_init_io(png, f);
    // No chunk is larger than its file, nor a picture's side than a document's.
    png_set_chunk_malloc_max(png, png_alloc_size_t(std::max<uint64_t>(limits.fileSize, 1)));
    png_set_user_limits(png, 1u << 30, 1u << 30);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kIgnoredPngChunks, int(sizeof kIgnoredPngChunks / 5));
    png_read_info(png, info);
    const png_uint_32 width = shape.width = png_get_image_width(png, info),
                      height = shape.height = png_get_image_height(png, info);
    int bitDepth = png_get_bit_depth(png, info), colourType = png_get_color_type(png, info);
    // Each row is a filter byte and its packed samples, all deflated
    // into the IDAT chunks.
    const double rowBytes = 1 + std::ceil(double(width) * png_get_channels(png, info) * bitDepth / 8);
    const bool fits = FileCanHold(double(height) * rowBytes, idatBytes, kLargestDeflateExpansion);
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (bitDepth == 16) png_set_swap(png);   // native order on this little-endian machine
    shape.interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    shape.passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const int channels = shape.channels = png_get_channels(png, info);
    const int depth = shape.depth = png_get_bit_depth(png, info) == 16 ? 16 : 8;
    if (!HeaderWithinLimits(limits, width, height, channels, depth, ctx->message, sizeof ctx->message)) {
        // a size the caller cannot take; the file may be sound
    } else if (!fits) {
        shape.damaged = true;
        std::snprintf(ctx->message, sizeof ctx->message, "too short for the %u x %u picture it claims",
                      unsigned(width), unsigned(height));
    } else if (!ShapeAcceptedForReader(limits, width, height, channels, depth, ctx->message, sizeof ctx->message)) {
        // a run the caller cannot take
    } else {
        shape.accepted = true;
    }
    return shape;
}

// 16-bit samples as libpng hands them over (0..65535) to the document's.
void SamplesToDocument16(uint8_t* samples, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        uint16_t v;
        std::memcpy(&v, samples + i * 2, 2);
        v = Document16FromFile(v);
        std::memcpy(samples + i * 2, &v, 2);
    }
}

bool ReadPngWithLibpng(FILE* f, const PictureReadLimits& limits, const uint64_t idatBytes, HostDocument* doc,
                       char (&message)[256]) {
    PngContext ctx{};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &ctx, PngError, PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::snprintf(message, sizeof message, "out of memory");
        return false;
    }
    volatile bool ok = false, damaged = false;
    if (setjmp(ctx.jump) == 0) {
        const PngShape shape = SetUpPngRead(png, info, f, limits, idatBytes, &ctx);
        damaged = shape.damaged;
        if (shape.accepted &&
            AllocateForReader(doc, shape.width, shape.height, shape.channels, shape.depth, ctx.message,
                              sizeof ctx.message)) {
            // Rows go straight into the document; 16-bit samples are rescaled after.
            const size_t rowBytes = size_t(shape.width) * shape.channels * (shape.depth / 8);
            for (int pass = 0; pass < shape.passes; ++pass)
                for (png_uint_32 y = 0; y < shape.height; ++y)
                    png_read_row(png, doc->samples.data() + size_t(y) * rowBytes, nullptr);
            png_read_end(png, nullptr);
            if (shape.depth == 16) SamplesToDocument16(doc->samples.data(), doc->SampleCount());
            ok = true;
        }
    } else {
        damaged = true;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) std::snprintf(message, sizeof message, "%s%.200s", damaged ? "damaged PNG file: " : "", ctx.message);
    return ok;
}

// Opens the rows of a PNG file that is not interlaced on libpng's road.
bool BeginPngRows(PngRows* rows) {
    rows->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &rows->ctx, PngError, PngWarning);
    rows->info = rows->png ? png_create_info_struct(rows->png) : nullptr;
    if (!rows->info) return false;
    if (setjmp(rows->ctx.jump) != 0) return false;
    const PngShape shape = SetUpPngRead(rows->png, rows->info, rows->f, rows->limits, rows->idatBytes, &rows->ctx);
    if (!shape.accepted || shape.interlaced || shape.width > INT32_MAX || shape.height > INT32_MAX) return false;
    const size_t bpp = size_t(shape.channels) * size_t(shape.depth / 8);
    rows->picture = PlainPng{shape.width, shape.height, shape.channels, shape.depth, bpp, shape.width * bpp};
    return true;
}

// Opens the rows of a file the plain reader takes on the plain road: the
// file at the first IDAT chunk's data.
bool BeginPlainRows(PngRows* rows) {
    FILE* f = rows->f;
    PlainPng plain;
    if (!PlainPngHeader(f, rows->limits, rows->idatBytes, &plain)) return false;
    int64_t first = -1;
    const bool walked = WalkPlainPngChunks(f, rows->limits.fileSize, [&](uint32_t length, const uint8_t*) {
        if (first < 0) first = int64_t(ftello(f)) - 8;
        return std::fseek(f, long(length) + 4, SEEK_CUR) == 0;
    });
    if (!walked || first < 0 || fseeko(f, off_t(first), SEEK_SET) != 0) return false;
    uint8_t head[8];
    if (std::fread(head, 1, 8, f) != 8) return false;
    try {
        rows->input.resize(size_t(1) << 16);
        rows->filtered.resize(4 * (plain.rowBytes + 1));
        rows->above.resize(plain.rowBytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (inflateInit(&rows->zs) != Z_OK) return false;
    rows->inflating = true;
    rows->chunkLeft = BigEndian32(head);
    rows->crc = uint32_t(libdeflate_crc32(0, head + 4, 4));
    rows->picture = plain;
    rows->plain = true;
    return true;
}

// The next image data for zlib: more of the IDAT chunk in hand, or of the
// next once this one's CRC holds. False when they end or a CRC fails.
bool FeedPlainRows(PngRows& r) {
    while (r.chunkLeft == 0) {
        uint8_t tail[4], head[8];
        if (std::fread(tail, 1, 4, r.f) != 4 || BigEndian32(tail) != r.crc || std::fread(head, 1, 8, r.f) != 8 ||
            std::memcmp(head + 4, "IDAT", 4) != 0)
            return false;
        r.chunkLeft = BigEndian32(head);
        r.crc = uint32_t(libdeflate_crc32(0, head + 4, 4));
    }
    const size_t n = std::min<size_t>(r.chunkLeft, r.input.size());
    if (std::fread(r.input.data(), 1, n, r.f) != n) return false;
    r.crc = uint32_t(libdeflate_crc32(r.crc, r.input.data(), n));
    r.chunkLeft -= uint32_t(n);
    r.zs.next_in = r.input.data();
    r.zs.avail_in = uInt(n);
    return true;
}

// Inflates `bytes` bytes into `to`; false when the data end or are damaged.
bool InflatePlainRows(PngRows& r, uint8_t* to, size_t bytes) {
    r.zs.next_out = to;
    r.zs.avail_out = uInt(bytes);
    while (r.zs.avail_out > 0) {
        if (r.streamEnded || (r.zs.avail_in == 0 && !FeedPlainRows(r))) return false;
        const int z = inflate(&r.zs, Z_NO_FLUSH);
        r.streamEnded = z == Z_STREAM_END;
        if (z != Z_OK && z != Z_STREAM_END && z != Z_BUF_ERROR) return false;
    }
    return true;
}

// After the last row: the stream ends there, its checksum holds, and it
// fills the image data to the last byte, as the whole plain read demands.
bool FinishPlainRows(PngRows& r) {
    uint8_t extra;
    while (!r.streamEnded) {
        if (InflatePlainRows(r, &extra, 1)) return false;   // data beyond the picture
        if (!r.streamEnded) return false;
    }
    uint8_t tail[4];
    return r.zs.avail_in == 0 && r.chunkLeft == 0 && std::fread(tail, 1, 4, r.f) == 4 && BigEndian32(tail) == r.crc;
}

// Rows r.next..below-1 on the plain road, unfiltered as the whole plain
// read unfilters them (the row above the first kept apart: the document's
// may have gone back). False when the road cannot go on.
bool DecodePlainRows(PngRows& r, HostDocument* doc, uint32_t below) {
    const size_t n = r.picture.rowBytes, bpp = r.picture.bpp;
    while (r.next < below) {
        const uint32_t count = std::min<uint32_t>(4, below - r.next);
        const uint8_t* in = r.filtered.data();
        if (!InflatePlainRows(r, r.filtered.data(), count * (n + 1))) return false;
        uint8_t* out = doc->samples.data() + size_t(r.next) * n;
        const uint8_t* above = r.next > 0 ? r.above.data() : nullptr;
        bool made = false;
        if (count == 4 && above && in[0] == 4 && in[n + 1] == 4 && in[2 * (n + 1)] == 4 && in[3 * (n + 1)] == 4) {
            const uint8_t* const rowsIn[4] = {in + 1, in + n + 2, in + 2 * n + 3, in + 3 * n + 4};
            uint8_t* const rowsOut[4] = {out, out + n, out + 2 * n, out + 3 * n};
            made = UnfilterPaethFourRows(rowsIn, above, rowsOut, n, bpp);
        }
        for (uint32_t k = 0; !made && k < count; ++k)
            if (!UnfilterPngRow(in + k * (n + 1), k == 0 ? above : out + (k - 1) * n, n, bpp, out + k * n))
                return false;
        std::memcpy(r.above.data(), out + size_t(count - 1) * n, n);
        if (r.picture.depth == 16)
            for (size_t i = 0; i < count * n / 2; ++i) {
                const uint16_t v = Document16FromFile(uint16_t(out[i * 2] << 8 | out[i * 2 + 1]));
                std::memcpy(&out[i * 2], &v, 2);
            }
        r.next += count;
    }
    return r.next < r.picture.height || FinishPlainRows(r);
}

// Rows on libpng's road, those below skipBelow into a row of their own.
int32_t DecodeLibpngRows(PngRows* rows, HostDocument* doc, uint32_t below, char (&message)[256]) {
    if (setjmp(rows->ctx.jump) != 0) {
        std::snprintf(message, sizeof message, "damaged PNG file: %.200s", rows->ctx.message);
        return -1;
    }
    const PlainPng& picture = rows->picture;
    for (; rows->next < below; ++rows->next) {
        const bool passed = rows->next < rows->skipBelow;
        uint8_t* row = passed ? rows->filtered.data() : doc->samples.data() + size_t(rows->next) * picture.rowBytes;
        png_read_row(rows->png, row, nullptr);
        if (picture.depth == 16 && !passed) SamplesToDocument16(row, size_t(picture.width) * picture.channels);
    }
    if (rows->next == picture.height && !rows->ended) {
        png_read_end(rows->png, nullptr);
        rows->ended = true;
    }
    return int32_t(rows->next);
}
}  // namespace

void PngRowsFree::operator()(PngRows* rows) const {
    if (rows->png) png_destroy_read_struct(&rows->png, rows->info ? &rows->info : nullptr, nullptr);
    if (rows->inflating) inflateEnd(&rows->zs);
    delete rows;
}

PngRowsPtr OpenPngRows(FILE* f, const PictureReadLimits& limits, HostDocument* shape) {
    uint64_t idatBytes = 0;
    char ignored[64];
    if (!WalkPngChunks(f, limits.fileSize, &idatBytes, ignored, sizeof ignored)) return nullptr;
    PngRowsPtr rows(new (std::nothrow) PngRows{});
    if (!rows) return nullptr;
    rows->f = f;
    rows->limits = limits;
    rows->idatBytes = idatBytes;
    if (!BeginPlainRows(rows.get())) {
        if (rows->inflating) inflateEnd(&rows->zs);
        rows->inflating = false;
        std::rewind(f);
        if (!BeginPngRows(rows.get())) return nullptr;
    }
    const PlainPng& picture = rows->picture;
    *shape = HostDocument{};
    shape->width = int32_t(picture.width);
    shape->height = int32_t(picture.height);
    shape->colourPlanes = int16_t(picture.channels >= 3 ? 3 : 1);
    shape->hasAlpha = picture.channels == 2 || picture.channels == 4;
    shape->depth = picture.depth;
    return rows;
}

int32_t DecodePngRows(PngRows* rows, HostDocument* doc, int32_t bottom, char (&message)[256]) {
    const uint32_t below = uint32_t(std::clamp<int32_t>(bottom, 0, int32_t(rows->picture.height)));
    if (rows->plain) {
        if (DecodePlainRows(*rows, doc, below)) return int32_t(rows->next);
        // A file the plain road cannot finish is libpng's, from its first row,
        // which says what is wrong with it; the rows made are passed.
        inflateEnd(&rows->zs);
        rows->inflating = rows->plain = false;
        rows->skipBelow = rows->next;
        rows->next = 0;
        std::rewind(rows->f);
        if (!BeginPngRows(rows)) {
            std::snprintf(message, sizeof message, "damaged PNG file: %.200s", rows->ctx.message);
            return -1;
        }
    }
    return DecodeLibpngRows(rows, doc, below, message);
}

bool ReadPngCore(FILE* f, const PictureReadLimits& limits, HostDocument* doc, char (&message)[256]) {
    uint64_t idatBytes = 0;
    if (!WalkPngChunks(f, limits.fileSize, &idatBytes, message + 18, sizeof message - 18)) {
        std::memcpy(message, "damaged PNG file: ", 18);
        return false;
    }
    return ReadPlainPng(f, limits, idatBytes, doc) || ReadPngWithLibpng(f, limits, idatBytes, doc, message);
}

