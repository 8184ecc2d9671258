// The memory a run will take, estimated from its sizes before anything is
// allocated, and the memory it may take: what this machine has available
// (MemAvailable, within the control group's limit), or --max-memory.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

// What the file written last holds beside the result.
enum class ResultFile {
    Plain,  // rows written as they are converted (JPEG, TIFF, PFM), or none
    PNG,    // the rows filtered, and their deflated stream
};

// What the plug-in writes besides (or in place of) the result.
enum class RunExport {
    None,
    Texture,    // an OBJ and its companions: the solid, and its texture
    CubeFaces,  // the cube map's faces, one PSD at a time
    PSD,        // the result as a layer of a PSD
    Pages,      // a PSD of pages (a net's pieces, a brick plan's layers, a face
                // map), one page at a time beside the solid or model
};

// What a run holds at its peak, from the sizes it is given.
struct RunShape {
    // The picture as its file declares it, and as the document holds it
    // (planes with alpha; bytes per sample 1, 2 or 4).
    int64_t fileWidth = 0;
    int64_t fileHeight = 0;
    int planes = 3;
    int bytesPerSample = 1;
    // The picture the plug-in filters (reduced for --size); 0 for the file's size.
    int64_t width = 0;
    int64_t height = 0;
    // Read and resized together, without the file's picture whole.
    bool resizedAsRead = false;
    // Rows decoded as the plug-in reaches them, and given back behind it.
    bool streamed = false;
    // The result --size asks for; 0 for the size of the picture filtered.
    int64_t resultWidth = 0;
    int64_t resultHeight = 0;
    // The host asks for the result as a picture of its own even at the
    // picture's size (a map whose rows are latitudes): the host holds it
    // apart from the picture, and the plug-in renders it into a layer of its
    // own unless its rows go straight to the host (8 bits, three planes or more).
    bool resultOfItsOwn = false;
    // The picture is a cube layout of this many cells across and down
    // (0: none): the plug-in cuts its six faces into pyramids of their own.
    int cubeColumns = 0;
    int cubeRows = 0;
    ResultFile resultFile = ResultFile::Plain;
    // The result is written to its file a band of rows at a time, as the
    // plug-in finishes them, rather than held whole.
    bool resultByRows = false;
    // The plug-in reads the picture in bands as its render goes down the
    // result (render/band_render.h), which goes to the host band by band.
    bool banded = false;
    int64_t outputMode = 0;
    // The export and the side of its square picture: the OBJ texture
    // (export pixels, 8-bit), a cube face (cube-map pixels, at the picture's
    // depth); the PSD's layer is the result's size and depth.
    RunExport exportKind = RunExport::None;
    int64_t exportSide = 0;
    int64_t exportWidth = 0;  // a page's width where it is not square (0: exportSide)
    // The plug-in's worker threads, each with its tile's replies and
    // colours; 0 for two.
    int64_t workers = 0;
};

// The run's parts in bytes. The render holds the picture, the plug-in's
// pyramid of it, the result and the export; the file is written after the
// plug-in has given back its own, with the result and the writer's buffers.
struct RunEstimate {
    double picture = 0;  // the file as read, and the resized picture beside it
    double pyramid = 0;  // the plug-in's picture, at every level
    double output = 0;   // the result the host is handed back (and the plug-in's layer of it)
    double exported = 0; // the export's pictures and solid
    double writing = 0;  // the result file's buffers
    double fixed = 0;    // the program, its tables, caches and a mode's own stores
    double Render() const { return picture + pyramid + output + exported; }
    double Write() const { return output + writing; }
    double Total() const { return fixed + (Render() > Write() ? Render() : Write()); }
};

RunEstimate EstimateRun(const RunShape& shape);

// The bytes of the plug-in's picture of width x height at bytesPerPixel:
// its first level, or every level.
double PyramidBytes(int64_t width, int64_t height, double bytesPerPixel, bool everyLevel);

// The memory this run may take: MemAvailable, and no more than the control
// group still allows. 0 when it cannot be told.
double AvailableMemory();

// "4G", "1.5GB", "512M", "300000000" (bytes): K, M, G and T count in 1024s.
bool ParseMemorySize(const std::string& text, double* bytes);

// "1.6 GB", "300 MB", "1 KB", "512 bytes"
std::string MemoryInWords(double bytes);

// Two amounts said side by side, the first and then the second, each in
// words precise enough that amounts which differ do not read the same
// (never "about 1.4 GB, more than the 1.4 GB allowed").
std::pair<std::string, std::string> MemoryInWordsApart(double first, double second);
