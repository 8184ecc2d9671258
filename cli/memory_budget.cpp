#include "cli/memory_budget.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "records/output_modes.h"

namespace {

// The plug-in's pictures hold four components of the document's depth a
// pixel, at every level down to a pixel, each level's rows in tiles
// 512 pixels wide: a square picture's smaller levels take a third as much
// again, a narrow one's as much again, and a picture narrower than a tile
// takes a tile's width.
constexpr double kPyramidComponents = 4;
constexpr int64_t kTileWidth = 512;
constexpr int kMostLevels = 20;
constexpr double kMegabyte = 1024.0 * 1024;
// The program and its libraries, the sampling tables and the small
// pyramids, whatever the picture's size, with the engine's threads beside
// them: 22 MB for a 64 x 32 picture, 30 to 36 MB for a 1024 x 512 one
// rendered small in any mode, on two workers. Each worker holds its tile's
// replies and colours and its own allocations besides, about 3 MB more a
// worker wherever the render has tiles for them all.
constexpr double kFixedBytes = 40 * kMegabyte;
constexpr double kBytesPerWorker = 4 * kMegabyte;
constexpr int64_t kDefaultWorkers = 2;
// The render's tiles in flight, its caches and the host's request buffers
// grow with the result up to a bound.
constexpr double kWorkingBytesPerResultPixel = 32;
constexpr double kWorkingBytes = 26 * kMegabyte;
// Rows decoded on demand go back behind the plug-in's reading a page at a
// time; a PNG's decoder keeps up to half of the picture's samples in
// hand at its peak.
constexpr double kStreamedShare = 0.5;
// A solid and its net, their triangulation and the files' buffers.
constexpr double kSolidExportBytes = 56 * kMegabyte;
// Solids whose store is large beside the others', built for the render.
struct ModeStore {
    int64_t mode;
    double bytes;
};
constexpr ModeStore kLargeModeStores[] = {{kModeDanseijiIV, 48 * kMegabyte}};
// A PNG larger than this is deflated in bands, each holding only its own
// stream; a resampled picture deflates to a quarter of its filtered rows or
// less. A smaller one is filtered whole, and its stream may take as much.
constexpr double kPngWholeBytes = 1024.0 * kMegabyte;
constexpr double kBandedStreamShare = 0.25;

// A picture read in bands: each band of the result's rows reads the
// picture's rows under it, with its kernels' margins, as many again for the
// levels above and the rows the host has decoded in hand; beside them the
// bands of the result in flight and the decoder's and writer's buffers.
constexpr double kBandResultRows = 160;
constexpr double kBandCopies = 2;
constexpr double kBandedBytes = 20 * kMegabyte;
// Unless the result is much shorter than the picture, each level's rows are
// taken in whole tile rows (huge pages): a band holds two tile rows of
// every level, and the host the picture's rows of about two tile rows,
// decoded and not yet given back.
constexpr int64_t kBandTileRows = 2;
constexpr double kBandHostRows = 2 * kTileWidth;
constexpr int64_t kPictureRowsPerRowInSmallPages = 4;
// A cube layout's faces.
constexpr int kCubeFaces = 6;

double ReadNumber(const std::string& path) {
    std::ifstream in(path);
    double v = -1;
    if (!(in >> v)) return -1;
    return v;
}

// The control group's room left, or -1 without a limit.
double ControlGroupRoom() {
    std::ifstream groups("/proc/self/cgroup");
    std::string line;
    while (std::getline(groups, line)) {
        const size_t first = line.find(':'), second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        std::string limit, usage;
        if (line.compare(0, 2, "0:") == 0 && controllers.empty()) {
            limit = "/sys/fs/cgroup" + path + "/memory.max";
            usage = "/sys/fs/cgroup" + path + "/memory.current";
        } else if (("," + controllers + ",").find(",memory,") != std::string::npos) {
            limit = "/sys/fs/cgroup/memory" + path + "/memory.limit_in_bytes";
            usage = "/sys/fs/cgroup/memory" + path + "/memory.usage_in_bytes";
        } else {
            continue;
        }
        const double max = ReadNumber(limit), used = ReadNumber(usage);
        // "max", or a limit no machine has: none.
        if (max > 0 && max < 1e18 && used >= 0) return std::max(0.0, max - used);
    }
    return -1;
}

// The bytes of `rows` rows (at most the level's) of every level of a
// width x height pyramid, each level's width in whole tiles.
double RowsOfEveryLevel(int64_t width, int64_t height, int64_t rows, double bytesPerPixel) {
    double bytes = 0;
    for (int L = 0; L < kMostLevels && width > 0 && height > 0; ++L) {
        bytes += double((width + kTileWidth - 1) / kTileWidth * kTileWidth) * double(std::min(rows, height)) *
                 bytesPerPixel;
        if (width == 1 && height == 1) break;
        width = (width + 1) / 2;
        height = (height + 1) / 2;
    }
    return bytes;
}

}  // namespace

double PyramidBytes(int64_t width, int64_t height, double bytesPerPixel, bool everyLevel) {
    double bytes = 0;
    for (int L = 0; L < kMostLevels && width > 0 && height > 0; ++L) {
        bytes += double((width + kTileWidth - 1) / kTileWidth * kTileWidth) * double(height) * bytesPerPixel;
        if (!everyLevel || (width == 1 && height == 1)) break;
        width = (width + 1) / 2;
        height = (height + 1) / 2;
    }
    return bytes;
}

RunEstimate EstimateRun(const RunShape& s) {
    RunEstimate e;
    const double bytes = s.bytesPerSample;
    const double perPixel = double(s.planes) * bytes;
    const double file = double(s.fileWidth) * double(s.fileHeight) * perPixel;
    const int64_t w = s.width > 0 ? s.width : s.fileWidth, h = s.height > 0 ? s.height : s.fileHeight;
    const double pixels = double(w) * double(h);
    const bool resized = w != s.fileWidth || h != s.fileHeight;
    // A resize holds the file's picture and the resized one together, unless
    // it is made as the rows are read.
    e.picture = s.streamed ? kStreamedShare * file : resized && !s.resizedAsRead ? file + pixels * perPixel
                                                                                  : pixels * perPixel;
    e.pyramid = PyramidBytes(w, h, kPyramidComponents * bytes, true);
    if (s.cubeColumns > 0 && s.cubeRows > 0) {
        // The picture's first level, and each face's pyramid cut from it.
        const int64_t side = std::min(w / s.cubeColumns, h / s.cubeRows);
        e.pyramid = PyramidBytes(w, h, kPyramidComponents * bytes, false) +
                    kCubeFaces * PyramidBytes(side, side, kPyramidComponents * bytes, true);
    }
    const int64_t rw = s.resultWidth > 0 ? s.resultWidth : w, rh = s.resultHeight > 0 ? s.resultHeight : h;
    const double resultPixels = double(rw) * double(rh);
    const bool ownSize = rw != w || rh != h || s.resultOfItsOwn;
    if (s.banded) {
        // Nothing of the picture is held whole, and the result only by a
        // host that does not write it by rows.
        double band = 0;
        if (rh * kPictureRowsPerRowInSmallPages <= h) {
            // Rows taken a few at a time: the picture's rows under a band.
            const double pictureRows = std::min(double(h), kBandResultRows * std::max(1.0, double(h) / double(rh)));
            band = kBandedBytes +
                   kBandCopies * PyramidBytes(w, int64_t(std::ceil(pictureRows)), kPyramidComponents * bytes, false);
        } else {
            band = RowsOfEveryLevel(w, h, kBandTileRows * kTileWidth, kPyramidComponents * bytes) +
                   std::min(double(h), kBandHostRows) * double(w) * perPixel;
        }
        e.picture = std::min(band, e.pyramid);
        e.pyramid = 0;
        if (!s.resultByRows) e.output = resultPixels * perPixel;
    } else if (s.exportKind != RunExport::None) {
        // An export is written in place of the result, which is left
        // untaken at any size.
    } else if (!ownSize) {
        // At the picture's size the result starts as a copy of it, which
        // deeper samples reach through request buffers as large again as a
        // component.
        e.output = resultPixels * (s.bytesPerSample > 1 ? std::max(s.planes, 4) : s.planes) * bytes;
    } else {
        // At a size of its own the result is the host's, written only by a
        // render, through the plug-in's layer unless its rows go straight to
        // the host (8 bits, three planes or more). A host that writes its
        // file by rows holds none of it whole.
        const bool straight = s.bytesPerSample == 1 && s.planes >= 3;
        e.output = (s.resultByRows ? 0 : resultPixels * perPixel) +
                   (straight ? 0 : PyramidBytes(rw, rh, kPyramidComponents * bytes, false));
    }
    if (s.resultFile == ResultFile::PNG && s.exportKind == RunExport::None) {
        const double filtered = resultPixels * s.planes * (s.bytesPerSample == 1 ? 1 : 2);
        e.writing = filtered <= kPngWholeBytes ? 2 * filtered : kBandedStreamShare * filtered;
    }
    const double side = double(s.exportSide) * double(s.exportSide);
    switch (s.exportKind) {
        case RunExport::None: break;
        case RunExport::Texture:
            e.exported = kSolidExportBytes + PyramidBytes(s.exportSide, s.exportSide, kPyramidComponents, true);
            break;
        case RunExport::CubeFaces:
            e.exported = PyramidBytes(s.exportSide, s.exportSide, kPyramidComponents * bytes, true) + side * s.planes * bytes;
            break;
        case RunExport::PSD:
            e.exported = PyramidBytes(rw, rh, kPyramidComponents * bytes, true) + resultPixels * s.planes * bytes;
            break;
        case RunExport::Pages: {
            const int64_t pageWidth = s.exportWidth > 0 ? s.exportWidth : s.exportSide;
            e.exported = kSolidExportBytes + PyramidBytes(pageWidth, s.exportSide, kPyramidComponents * bytes, true);
            break;
        }
    }
    const double workers = double(s.workers > 0 ? s.workers : kDefaultWorkers);
    e.fixed = kFixedBytes + workers * kBytesPerWorker + std::min(kWorkingBytes, resultPixels * kWorkingBytesPerResultPixel);
    for (const ModeStore& store : kLargeModeStores)
        if (store.mode == s.outputMode) e.fixed += store.bytes;
    return e;
}

double AvailableMemory() {
    std::ifstream info("/proc/meminfo");
    std::string key;
    double kilobytes = -1;
    while (info >> key) {
        if (key == "MemAvailable:") {
            info >> kilobytes;
            break;
        }
        std::string rest;
        std::getline(info, rest);
    }
    double available = kilobytes >= 0 ? kilobytes * 1024 : 0;
    const double room = ControlGroupRoom();
    if (room >= 0) available = available > 0 ? std::min(available, room) : room;
    return available;
}

bool ParseMemorySize(const std::string& text, double* bytes) {
    size_t end = 0;
    double v = 0;
    try {
        v = std::stod(text, &end);
    } catch (...) {
        return false;
    }
    if (!std::isfinite(v) || v <= 0 || (end > 0 && !std::isdigit(static_cast<unsigned char>(text[0])) && text[0] != '.'))
        return false;
    std::string unit = text.substr(end);
    for (char& c : unit) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (unit.size() == 3 && unit.compare(1, 2, "IB") == 0) unit = unit.substr(0, 1);
    else if (unit.size() == 2 && unit[1] == 'B') unit = unit.substr(0, 1);
    double scale = 1;
    if (unit == "K") scale = 1024.0;
    else if (unit == "M") scale = 1024.0 * 1024;
    else if (unit == "G") scale = 1024.0 * 1024 * 1024;
    else if (unit == "T") scale = 1024.0 * 1024 * 1024 * 1024;
    else if (!unit.empty() && unit != "B") return false;
    *bytes = v * scale;
    return *bytes >= 1;
}

std::string MemoryInWords(double bytes) {
    char text[32];
    const double kb = bytes / 1024, mb = kb / 1024, gb = mb / 1024;
    if (gb >= 1024) std::snprintf(text, sizeof text, "%.1f TB", gb / 1024);
    else if (gb >= 1) std::snprintf(text, sizeof text, "%.1f GB", gb);
    else if (mb >= 1) std::snprintf(text, sizeof text, mb < 10 && mb != std::round(mb) ? "%.1f MB" : "%.0f MB", mb);
    else if (kb >= 1) std::snprintf(text, sizeof text, kb < 10 && kb != std::round(kb) ? "%.1f KB" : "%.0f KB", kb);
    else std::snprintf(text, sizeof text, "%.0f bytes", std::max(0.0, bytes));
    return text;
}

std::pair<std::string, std::string> MemoryInWordsApart(double first, double second) {
    std::pair<std::string, std::string> words{MemoryInWords(first), MemoryInWords(second)};
    // Same words for different amounts: both in megabytes, then kilobytes,
    // then bytes, the first unit in which they read apart.
    const struct {
        double unit;
        const char* format;
    } finer[] = {{1024.0 * 1024, "%.0f MB"}, {1024.0, "%.0f KB"}, {1.0, "%.0f bytes"}};
    for (const auto& f : finer) {
        if (words.first != words.second || first == second) break;
        char a[48], b[48];
        std::snprintf(a, sizeof a, f.format, first / f.unit);
        std::snprintf(b, sizeof b, f.format, second / f.unit);
        words = {a, b};
    }
    return words;
}
