// The host's side of the pixel exchange, driven in-process by small entry
// functions that make one request each and look at what comes back.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/host/buffers.h"
#include "platform/host/handles.h"
#include "platform/host/result_codes.h"
#include "cli/document.h"
#include "cli/host_session.h"
#include "cli/image_files.h"
#include "tests/cli/spawn_host.h"

namespace {

std::function<OSErr(FilterRecord*)> gStart;

void ScriptedEntry(int16_t selector, void* record, intptr_t*, int16_t* result) {
    *result = noErr;
    if (selector == filterSelectorStart && gStart) *result = gStart(static_cast<FilterRecord*>(record));
}

OSErr RunScripted(HostDocument* doc, std::function<OSErr(FilterRecord*)> start, HostRunReport* report = nullptr) {
    gStart = std::move(start);
    HostRunReport local;
    RunFilter(ScriptedEntry, doc, HostRunSettings{}, report ? report : &local);
    gStart = nullptr;
    return (report ? report : &local)->result;
}

// Sample (x, y) of plane p is 10 y + x + 60 p (in 8-bit terms at every depth).
HostDocument Numbered(int32_t w, int32_t h, int16_t colour, bool alpha, int32_t depth = 8) {
    HostDocument doc;
    std::string error;
    EXPECT_TRUE(AllocateDocument(&doc, w, h, colour, alpha, depth, &error));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int p = 0; p < doc.Planes(); ++p)
                SetUnitSample(&doc, (size_t(y) * w + x) * doc.Planes() + p, (10 * y + x + 60 * p) / FullScale(depth) *
                                                                              (depth == 32 ? 1.0 / 255 : 1.0));
    return doc;
}

void Ask(FilterRecord* r, Rect in, int16_t lo, int16_t hi) {
    r->inRect = in;
    r->inLoPlane = lo;
    r->inHiPlane = hi;
}

void Stop(FilterRecord* r) { r->inRect = r->outRect = r->maskRect = Rect{0, 0, 0, 0}; }

uint8_t At8(const FilterRecord* r, int y, int x, int p = 0) {
    return static_cast<const uint8_t*>(r->inData)[size_t(y) * r->inRowBytes + size_t(x) * r->inColumnBytes + p];
}

TEST(HostExchange, PaddingReplicatesEdgesFillsOrRefuses) {
    HostDocument doc = Numbered(5, 4, 1, false);
    OSErr err = RunScripted(&doc, [](FilterRecord* r) -> OSErr {
        Ask(r, Rect{-2, -2, 6, 7}, 0, 0);
        r->inputPadding = plugInWantsEdgeReplication;
        EXPECT_EQ(r->advanceState(), noErr);
        EXPECT_GE(r->inRowBytes, 9);
        EXPECT_EQ(r->inColumnBytes, 1);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 9; ++x)
                EXPECT_EQ(At8(r, y, x), 10 * std::clamp(y - 2, 0, 3) + std::clamp(x - 2, 0, 4)) << x << "," << y;
        r->inputPadding = 7;
        EXPECT_EQ(r->advanceState(), noErr);
        EXPECT_EQ(At8(r, 0, 0), 7);
        EXPECT_EQ(At8(r, 3, 3), 11);
        EXPECT_EQ(At8(r, 7, 8), 7);
        r->inputPadding = plugInWantsErrorOnBoundsException;
        EXPECT_EQ(r->advanceState(), errBadRequest);
        Ask(r, Rect{0, 0, 4, 5}, 0, 0);   // inside the picture: fine without padding
        EXPECT_EQ(r->advanceState(), noErr);
        EXPECT_EQ(At8(r, 3, 4), 34);
        Stop(r);
        return noErr;
    });
    EXPECT_EQ(err, noErr);

    // Fill values are 8-bit terms, scaled to the document's full range.
    HostDocument deep = Numbered(3, 3, 1, false, 16);
    RunScripted(&deep, [](FilterRecord* r) -> OSErr {
        Ask(r, Rect{-1, -1, 1, 1}, 0, 0);
        r->inputPadding = 255;
        EXPECT_EQ(r->advanceState(), noErr);
        EXPECT_EQ(static_cast<const uint16_t*>(r->inData)[0], 32768);
        Stop(r);
        return noErr;
    });
}

TEST(HostExchange, InputRateSamplesEveryNthPixel) {
    HostDocument doc = Numbered(7, 6, 1, false);
    EXPECT_EQ(RunScripted(&doc, [](FilterRecord* r) -> OSErr {
                  Ask(r, Rect{0, 0, 3, 4}, 0, 0);
                  r->inputRate = FixedFromInt(2);
                  EXPECT_EQ(r->advanceState(), noErr);
                  for (int y = 0; y < 3; ++y)
                      for (int x = 0; x < 4; ++x) EXPECT_EQ(At8(r, y, x), 10 * 2 * y + 2 * x);
                  r->inputRate = 0;
                  EXPECT_EQ(r->advanceState(), errBadRequest);
                  Stop(r);
                  return noErr;
              }),
              noErr);
}

TEST(HostExchange, PlaneRangesAndTheirLimits) {
    HostDocument doc = Numbered(4, 3, 3, true);
    RunScripted(&doc, [](FilterRecord* r) -> OSErr {
        EXPECT_EQ(r->planes, 4);
        EXPECT_EQ(r->inLayerPlanes, 3);
        EXPECT_EQ(r->inTransparencyMask, 1);
        Ask(r, Rect{1, 1, 3, 4}, 1, 2);
        EXPECT_EQ(r->advanceState(), noErr);
        EXPECT_EQ(r->inColumnBytes, 2);
        EXPECT_EQ(At8(r, 0, 0, 0), 71);    // (1, 1) plane 1
        EXPECT_EQ(At8(r, 1, 2, 1), 143);   // (3, 2) plane 2
        Ask(r, Rect{0, 0, 1, 1}, 0, 4);
        EXPECT_EQ(r->advanceState(), errBadRequest);
        Ask(r, Rect{0, 0, 1, 1}, 2, 1);
        EXPECT_EQ(r->advanceState(), errBadRequest);
        Ask(r, Rect{0, 0, 1, 1}, 0, 3);
        r->inPreDummyPlanes = 1;
        EXPECT_EQ(r->advanceState(), errBadRequest);
        r->inPreDummyPlanes = 0;
        // An empty request hands over nothing.
        Ask(r, Rect{2, 2, 2, 5}, 0, 3);
        EXPECT_EQ(r->advanceState(), noErr);
        EXPECT_EQ(r->inData, nullptr);
        EXPECT_EQ(r->maskData, nullptr);   // no selection
        Stop(r);
        return noErr;
    });
}

// Output written for some planes, partly outside the picture, lands where
// it belongs; the rest of the picture is untouched.
TEST(HostExchange, OutputIsStoredByTheNextExchange) {
    HostDocument doc = Numbered(4, 3, 3, true);
    const HostDocument before = doc;
    HostRunReport report;
    OSErr err = RunScripted(&doc,
                    [](FilterRecord* r) -> OSErr {
                        r->outRect = Rect{-1, 2, 2, 6};
                        r->outLoPlane = r->outHiPlane = 3;
                        EXPECT_EQ(r->advanceState(), noErr);
                        EXPECT_EQ(r->outColumnBytes, 1);
                        auto* out = static_cast<uint8_t*>(r->outData);
                        // The output starts as the picture (edges beyond it).
                        EXPECT_EQ(out[0], 2 + 180);
                        EXPECT_EQ(out[size_t(1) * r->outRowBytes + 1], 3 + 180);
                        for (int y = 0; y < 3; ++y)
                            for (int x = 0; x < 4; ++x) out[size_t(y) * r->outRowBytes + x] = uint8_t(7 + x);
                        // Left for the host to store after start returns.
                        r->inRect = r->maskRect = Rect{0, 0, 0, 0};
                        r->outRect = Rect{0, 0, 0, 0};
                        return noErr;
                    },
                    &report);
    ASSERT_EQ(err, noErr);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x)
            for (int p = 0; p < 4; ++p) {
                size_t i = (size_t(y) * 4 + x) * 4 + p;
                bool written = p == 3 && x >= 2 && y <= 1;
                EXPECT_EQ(doc.samples[i], written ? 7 + (x - 2) : before.samples[i]) << x << "," << y << "," << p;
            }
}

// 8-bit whole pixels are handed over in the result itself: they read as the
// picture, an earlier output shows in a later request, and rows no output
// reached keep the picture.
TEST(HostExchange, OutputInPlaceStartsAsThePictureAndKeepsTheRest) {
    HostDocument doc = Numbered(6, 5, 3, false);
    const HostDocument before = doc;
    OSErr err = RunScripted(&doc, [](FilterRecord* r) -> OSErr {
        r->outRect = Rect{1, 2, 3, 5};
        EXPECT_EQ(r->advanceState(), noErr);
        auto* out = static_cast<uint8_t*>(r->outData);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                for (int p = 0; p < 3; ++p) {
                    uint8_t& v = out[size_t(y) * r->outRowBytes + size_t(x) * 3 + p];
                    EXPECT_EQ(v, 10 * (y + 1) + (x + 2) + 60 * p);
                    v = 200;
                }
        r->outRect = Rect{2, 0, 3, 6};
        EXPECT_EQ(r->advanceState(), noErr);
        out = static_cast<uint8_t*>(r->outData);
        for (int x = 0; x < 6; ++x) EXPECT_EQ(out[size_t(x) * 3], x >= 2 && x < 5 ? 200 : 20 + x) << x;
        Stop(r);
        return noErr;
    });
    ASSERT_EQ(err, noErr);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 6; ++x)
            for (int p = 0; p < 3; ++p) {
                const size_t i = (size_t(y) * 6 + x) * 3 + p;
                const bool written = y >= 1 && y < 3 && x >= 2 && x < 5;
                EXPECT_EQ(doc.samples[i], written ? 200 : before.samples[i]) << x << "," << y << "," << p;
            }
}

TEST(HostExchange, ThirtyTwoBitCoordinatesAndSelection) {
    HostDocument doc = Numbered(6, 5, 1, false);
    doc.mask.assign(30, 0);
    for (int i = 0; i < 30; ++i) doc.mask[i] = uint8_t(i * 8);
    RunScripted(&doc, [](FilterRecord* r) -> OSErr {
        EXPECT_TRUE(r->haveMask);
        EXPECT_EQ(r->filterCase, filterCaseFlatImageWithSelection);
        EXPECT_EQ(r->bigDocumentData->filterRect32.right, 6);
        r->bigDocumentData->PluginUsing32BitCoordinates = 1;
        r->inRect = Rect{0, 0, 1, 1};   // ignored now
        r->bigDocumentData->inRect32 = VRect{2, 1, 4, 3};
        r->bigDocumentData->maskRect32 = VRect{0, 0, 2, 3};
        r->maskRate = FixedFromInt(2);
        EXPECT_EQ(r->advanceState(), noErr);
        EXPECT_EQ(At8(r, 0, 0), 21);
        EXPECT_EQ(At8(r, 1, 1), 32);
        auto* mask = static_cast<const uint8_t*>(r->maskData);
        if (!mask) {
            ADD_FAILURE() << "no mask";
            return noErr;
        }
        EXPECT_EQ(mask[0], 0);
        EXPECT_EQ(mask[2], 4 * 8);                           // (4, 0)
        EXPECT_EQ(mask[r->maskRowBytes + 1], (12 + 2) * 8);  // (2, 2)
        r->bigDocumentData->inRect32 = r->bigDocumentData->maskRect32 = VRect{0, 0, 0, 0};
        return noErr;
    });
}

TEST(HostExchange, FailedRunLeavesTheDocumentAlone) {
    HostDocument doc = Numbered(4, 4, 3, false);
    const HostDocument before = doc;
    HostRunReport report;
    OSErr err = RunScripted(&doc,
                    [](FilterRecord* r) -> OSErr {
                        r->outRect = Rect{0, 0, 4, 4};
                        EXPECT_EQ(r->advanceState(), noErr);
                        std::memset(r->outData, 0, size_t(r->outRowBytes) * 4);
                        EXPECT_EQ(r->advanceState(), noErr);   // stored in the working copy
                        return OSErr(memFullErr);
                    },
                    &report);
    EXPECT_EQ(err, memFullErr);
    EXPECT_EQ(report.failedSelector, filterSelectorStart);
    EXPECT_EQ(doc.samples, before.samples);
}

// A result of its own size: once the plug-in writes output and asks for no
// input, the picture's samples go back; a later request for input reads
// them again, and a run that fails leaves the picture as it was. Cases: the
// run succeeds, the plug-in fails after the samples went, the picture cannot
// be read again, and a picture with a selection keeps its samples.
TEST(HostExchange, SamplesGoBackWhileNoInputIsAskedAndAreReadAgainWhenItIs) {
    enum class End { Success, PluginFails, ReadFails, Selection };
    for (const End end : {End::Success, End::PluginFails, End::ReadFails, End::Selection}) {
        SCOPED_TRACE(int(end));
        HostDocument doc = Numbered(6, 5, 3, false);
        if (end == End::Selection) doc.mask.assign(30, 255);
        const HostDocument before = doc;
        int reads = 0;
        HostRunSettings run;
        run.resultWidth = 3;
        run.resultHeight = 2;
        run.readSourceAgain = [&](HostDocument* again) {
            ++reads;
            *again = Numbered(6, 5, 3, false);
            return end != End::ReadFails;
        };
        gStart = [&](FilterRecord* r) -> OSErr {
            Ask(r, Rect{1, 2, 3, 5}, 0, 2);
            r->outRect = Rect{0, 0, 1, 1};
            EXPECT_EQ(r->advanceState(), noErr);
            EXPECT_EQ(At8(r, 1, 2, 1), 20 + 4 + 60);
            r->inRect = Rect{0, 0, 0, 0};
            EXPECT_EQ(r->advanceState(), noErr);
            // The plug-in's copy is all it needs now.
            EXPECT_EQ(doc.samples.empty(), end != End::Selection);
            Ask(r, Rect{4, 5, 5, 6}, 0, 2);
            const OSErr again = r->advanceState();
            if (end == End::ReadFails) return again;
            EXPECT_EQ(again, noErr);
            EXPECT_EQ(At8(r, 0, 0, 2), 40 + 5 + 120);
            r->inRect = Rect{0, 0, 0, 0};
            r->outRect = Rect{0, 0, 2, 3};
            EXPECT_EQ(r->advanceState(), noErr);
            if (end == End::PluginFails) return OSErr(memFullErr);
            Stop(r);
            return noErr;
        };
        HostRunReport report;
        const bool ran = RunFilter(ScriptedEntry, &doc, run, &report);
        gStart = nullptr;
        EXPECT_EQ(ran, end == End::Success || end == End::Selection);
        EXPECT_EQ(reads, end == End::Selection ? 0 : end == End::Success ? 1 : 2);   // a failed run tries to restore it
        if (end == End::ReadFails) {
            EXPECT_EQ(report.result, readErr);
            EXPECT_NE(report.hostMessage.find("read again"), std::string::npos) << report.hostMessage;
        }
        if (ran) {
            EXPECT_EQ(doc.width, 3);
            EXPECT_EQ(doc.samples.size(), size_t(3 * 2 * 3));
        } else if (end == End::PluginFails) {
            EXPECT_EQ(doc.samples, before.samples);
        }
    }
}

// A picture written to `path` and opened to be decoded row by row as a run
// of a small result asks for its rows (the picture read whole when asked
// again), beside the picture as the file holds it; the restarts and whole
// reads counted. Stays where it is made: the run points into it.
struct RowsOnDemand {
    HostDocument whole, doc;
    PictureRowsPtr rows;
    int restarts = 0, wholeReads = 0;
    HostRunSettings run;

    RowsOnDemand(const std::string& path, const HostDocument& picture) {
        std::string error;
        EXPECT_TRUE(WriteImageFile(path, ImageFormatFromName(path), picture, &error)) << error;
        EXPECT_TRUE(ReadImageFile(path, &whole, &error)) << error;
        rows = OpenPictureRows(path, &doc);
        run.resultWidth = 16;
        run.resultHeight = 8;
        run.readSourceAgain = [this, path](HostDocument* again) {
            ++wholeReads;
            std::string why;
            return ReadImageFile(path, again, &why);
        };
        run.sourceRows.decode = [this](int32_t bottom, std::string* why) {
            return DecodePictureRows(rows.get(), &doc, bottom, why);
        };
        run.sourceRows.restart = [this](std::string* why) {
            ++restarts;
            return RestartPictureRows(rows.get(), doc, why);
        };
    }
    RowsOnDemand(const RowsOnDemand&) = delete;
    RowsOnDemand& operator=(const RowsOnDemand&) = delete;
};

TEST(HostExchange, ResultRowsAreTakenInOrderAsTheyAreDone) {
    enum class Case { Down, DownOtherSize, Again, WriterFails };
    for (const Case c : {Case::Down, Case::DownOtherSize, Case::Again, Case::WriterFails}) {
        SCOPED_TRACE(int(c));
        HostDocument doc = Numbered(4, 5, 3, false);
        const HostDocument before = doc;
        const int32_t width = c == Case::DownOtherSize ? 3 : 4;
        HostRunSettings run;
        run.resultWidth = width;
        run.resultHeight = 5;
        run.resultOfItsOwn = true;
        std::vector<std::pair<int32_t, int32_t>> taken;
        std::vector<uint8_t> rows;
        run.takeResultRows = [&](const HostDocument& result, int32_t top, int32_t bottom, std::string* error) {
            taken.emplace_back(top, bottom);
            const size_t rowBytes = size_t(result.width) * 3;
            rows.insert(rows.end(), result.samples.begin() + ptrdiff_t(top * rowBytes),
                        result.samples.begin() + ptrdiff_t(bottom * rowBytes));
            *error = "the disk is full";
            return c != Case::WriterFails;
        };
        // Bands of rows 0-1 and 2-3, each filled with its band's number + 1;
        // row 4 is never written.
        gStart = [&](FilterRecord* r) -> OSErr {
            const Rect bands[] = {{0, 0, 2, int16_t(width)}, {2, 0, 4, int16_t(width)}, {1, 0, 3, int16_t(width)}};
            for (int b = 0; b < (c == Case::Again ? 3 : 2); ++b) {
                r->inRect = Rect{0, 0, 0, 0};
                r->outRect = bands[b];
                if (const OSErr err = r->advanceState()) return err;
                for (int y = 0; y < 2; ++y)
                    std::memset(static_cast<uint8_t*>(r->outData) + y * r->outRowBytes, b + 1, size_t(width) * 3);
            }
            Stop(r);
            return noErr;
        };
        HostRunReport report;
        const bool ran = RunFilter(ScriptedEntry, &doc, run, &report);
        gStart = nullptr;
        if (c == Case::Again) {
            EXPECT_FALSE(ran);
            EXPECT_EQ(report.result, errBadRequest);
            EXPECT_NE(report.hostMessage.find("again"), std::string::npos) << report.hostMessage;
            EXPECT_EQ(doc.samples, before.samples);
            continue;
        }
        if (c == Case::WriterFails) {
            EXPECT_FALSE(ran);
            EXPECT_EQ(report.result, writErr);
            EXPECT_EQ(report.takeError, "the disk is full");
            EXPECT_EQ(doc.samples, before.samples);
            continue;
        }
        EXPECT_TRUE(ran) << report.hostMessage;
        const std::vector<std::pair<int32_t, int32_t>> expected = {{0, 2}, {2, 5}};
        EXPECT_EQ(taken, expected);
        ASSERT_EQ(rows.size(), size_t(width) * 3 * 5);
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t i = 0; i < width * 3; ++i)
                EXPECT_EQ(rows[size_t(y * width * 3 + i)], y < 2 ? 1 : y < 4 ? 2 : 0) << y << "," << i;
    }
}

// A large result of its own taken as its bands are done: the pages of rows
// taken are reused for the rows handed out next, and still every row taken
// holds what the plug-in wrote, and zeros where it wrote nothing, though
// each band is handed out twice and written only the first time.
TEST(HostExchange, ALargeResultTakenByRowsReadsAsWrittenAndZerosElsewhere) {
    constexpr int32_t kWidth = 4096, kHeight = 2048, kBand = 128;  // 1.5 MiB bands
    HostDocument doc = Numbered(4, 5, 3, false);
    HostRunSettings run;
    run.resultWidth = kWidth;
    run.resultHeight = kHeight;
    run.resultOfItsOwn = true;
    const size_t rowBytes = size_t(kWidth) * 3;
    size_t wrong = 0;
    int32_t next = 0;
    auto expected = [&](int32_t y, size_t i) -> uint8_t {
        const int32_t band = y / kBand;
        return band % 3 == 2 && i >= rowBytes / 2 ? 0 : uint8_t(1 + (band * 7 + y + int32_t(i % 97)) % 250);
    };
    run.takeResultRows = [&](const HostDocument& result, int32_t top, int32_t bottom, std::string*) {
        EXPECT_EQ(top, next);
        next = bottom;
        for (int32_t y = top; y < bottom; ++y)
            for (size_t i = 0; i < rowBytes; ++i) wrong += result.samples[size_t(y) * rowBytes + i] != expected(y, i);
        return true;
    };
    gStart = [&](FilterRecord* r) -> OSErr {
        for (int32_t top = 0; top < kHeight; top += kBand)
            for (int pass = 0; pass < 2; ++pass) {
                r->inRect = Rect{0, 0, 0, 0};
                r->outRect = Rect{int16_t(top), 0, int16_t(top + kBand), int16_t(kWidth)};
                if (const OSErr err = r->advanceState()) return err;
                if (pass == 1) continue;
                for (int32_t y = top; y < top + kBand; ++y) {
                    auto* row = static_cast<uint8_t*>(r->outData) + size_t(y - top) * r->outRowBytes;
                    const size_t written = (y / kBand) % 3 == 2 ? rowBytes / 2 : rowBytes;
                    for (size_t i = 0; i < written; ++i) row[i] = expected(y, i);
                }
            }
        Stop(r);
        return noErr;
    };
    HostRunReport report;
    EXPECT_TRUE(RunFilter(ScriptedEntry, &doc, run, &report)) << report.hostMessage;
    gStart = nullptr;
    EXPECT_EQ(next, kHeight);
    EXPECT_EQ(wrong, 0u);
}

// A large picture's samples go back once the plug-in holds its own copy,
// and a result of its own held whole takes their pages: it still reads as
// what the plug-in wrote, and zeros where it wrote nothing.
TEST(HostExchange, AResultThatTakesTheSourcesPagesReadsAsWrittenAndZerosElsewhere) {
    constexpr int32_t kWidth = 4096, kHeight = 2048, kResultHeight = 1024;  // 24 MiB, 12 MiB
    HostDocument doc;
    std::string error;
    ASSERT_TRUE(AllocateDocument(&doc, kWidth, kHeight, 3, false, 8, &error)) << error;
    std::memset(doc.samples.data(), 0xA5, doc.samples.size());
    HostRunSettings run;
    run.resultWidth = kWidth;
    run.resultHeight = kResultHeight;
    run.resultOfItsOwn = true;
    run.readSourceAgain = [&](HostDocument*) { return false; };
    const size_t rowBytes = size_t(kWidth) * 3, half = rowBytes / 2;
    gStart = [&](FilterRecord* r) -> OSErr {
        Ask(r, Rect{0, 0, 16, int16_t(kWidth)}, 0, 2);
        r->outRect = Rect{0, 0, 1, 1};
        EXPECT_EQ(r->advanceState(), noErr);
        // Two bands, the first written on its left half, the second on its right.
        for (int32_t band = 0; band < 2; ++band) {
            const int32_t top = band * kResultHeight / 2;
            r->inRect = Rect{0, 0, 0, 0};
            r->outRect = Rect{int16_t(top), 0, int16_t(top + kResultHeight / 2), int16_t(kWidth)};
            EXPECT_EQ(r->advanceState(), noErr);
            for (int32_t y = 0; y < kResultHeight / 2; ++y)
                std::memset(static_cast<uint8_t*>(r->outData) + size_t(y) * r->outRowBytes + band * half, 7 + band,
                            half);
        }
        Stop(r);
        return noErr;
    };
    HostRunReport report;
    EXPECT_TRUE(RunFilter(ScriptedEntry, &doc, run, &report)) << report.hostMessage;
    gStart = nullptr;
    ASSERT_EQ(doc.samples.size(), rowBytes * kResultHeight);
    size_t wrong = 0;
    for (int32_t y = 0; y < kResultHeight; ++y)
        for (size_t i = 0; i < rowBytes; ++i) {
            const int32_t band = y < kResultHeight / 2 ? 0 : 1;
            wrong += doc.samples[size_t(y) * rowBytes + i] != ((i >= half) == (band == 1) ? 7 + band : 0);
        }
    EXPECT_EQ(wrong, 0u);
}

// A picture decoded row by row as the requests reach it: a plug-in that
// reads bands of rows down the picture sees every row as the file holds it,
// the rows above its requests go back (they read as zeros in the source),
// and asking for the first rows again decodes them again, right, after which
// every row is kept. Once the last row is decoded, a request for no input
// gives the samples back whole, as for a picture read whole, and a later one
// reads the picture whole again. Cases: TIFF and JPEG files, each read
// forward and back, or forward only.
TEST(HostExchange, RowsDecodedOnDemandGoBackBehindTheRequestsAndComeBackWhenAskedAgain) {
    TempDir folder;
    // Six MiB of samples: the first rows lie in a huge page wholly above the
    // requests once they are half-way down.
    constexpr int32_t kWidth = 2048, kHeight = 1024, kBand = 64;
    HostDocument picture;
    std::string error;
    ASSERT_TRUE(AllocateDocument(&picture, kWidth, kHeight, 3, false, 8, &error)) << error;
    for (size_t i = 0; i < picture.samples.size(); ++i) picture.samples[i] = uint8_t((i * 7 + i / 6144 * 13) & 255);
    for (const char* name : {"rows.tif", "rows.jpg"})
        for (const bool back : {true, false}) {
            SCOPED_TRACE(std::string(name) + (back ? " back" : " forward"));
            RowsOnDemand file(folder / name, picture);
            ASSERT_TRUE(file.rows);
            const HostDocument& whole = file.whole;
            HostDocument& doc = file.doc;
            ASSERT_EQ(doc.samples.size(), whole.samples.size());
            const size_t rowBytes = size_t(kWidth) * 3;
            const int& restarts = file.restarts;
            const int& wholeReads = file.wholeReads;
            const HostRunSettings& run = file.run;
            // The rows top..bottom-1 of the request as the file holds them.
            auto readBand = [&](FilterRecord* r, int32_t top, int32_t bottom) {
                Ask(r, Rect{int16_t(top), 0, int16_t(bottom), int16_t(kWidth)}, 0, 2);
                r->outRect = Rect{0, 0, 1, 1};
                EXPECT_EQ(r->advanceState(), noErr);
                size_t wrong = 0;
                for (int32_t y = top; y < bottom; ++y)
                    wrong += std::memcmp(static_cast<const uint8_t*>(r->inData) + size_t(y - top) * r->inRowBytes,
                                         &whole.samples[size_t(y) * rowBytes], rowBytes) != 0;
                EXPECT_EQ(wrong, 0u) << "rows " << top << ".." << bottom;
            };
            gStart = [&](FilterRecord* r) -> OSErr {
                for (int32_t top = 0; top < kHeight / 2; top += kBand) readBand(r, top, top + kBand);
                // The first rows went back: the source holds zeros there now.
                size_t kept = 0;
                for (size_t i = 0; i < rowBytes * kBand; ++i) kept += doc.samples[i] != 0;
                EXPECT_EQ(kept, 0u);
                if (back) readBand(r, 0, kBand);
                for (int32_t top = kHeight / 2; top < kHeight; top += kBand) readBand(r, top, top + kBand);
                if (back) EXPECT_EQ(std::memcmp(doc.samples.data(), whole.samples.data(), whole.samples.size()), 0);
                r->inRect = Rect{0, 0, 0, 0};
                EXPECT_EQ(r->advanceState(), noErr);
                EXPECT_TRUE(doc.samples.empty());
                readBand(r, kHeight - kBand, kHeight);
                Stop(r);
                return noErr;
            };
            HostRunReport report;
            EXPECT_TRUE(RunFilter(ScriptedEntry, &doc, run, &report)) << report.hostMessage;
            gStart = nullptr;
            EXPECT_EQ(restarts, back ? 1 : 0);
            EXPECT_EQ(wholeReads, 1);
        }
}

// Requests of some MiB of rows each, going down a large picture: the pages
// of the rows that went back are reused for the rows decoded next, and
// still every request sees its rows as the file holds them, and the rows
// above the requests read as zeros, whole huge pages of them.
TEST(HostExchange, RowsDecodedInLargeBandsReuseThePagesOfThoseThatWentBack) {
    TempDir folder;
    constexpr int32_t kWidth = 4096, kHeight = 1536, kBand = 256;  // 12 KiB rows, 3 MiB bands
    HostDocument picture;
    std::string error;
    ASSERT_TRUE(AllocateDocument(&picture, kWidth, kHeight, 3, false, 8, &error)) << error;
    for (size_t i = 0; i < picture.samples.size(); ++i) picture.samples[i] = uint8_t((i * 11 + i / 12288 * 5) & 255);
    const size_t rowBytes = size_t(kWidth) * 3, huge = size_t{2} << 20;
    for (const char* name : {"large.tif", "large.jpg"}) {
        SCOPED_TRACE(name);
        RowsOnDemand file(folder / name, picture);
        ASSERT_TRUE(file.rows);
        const HostDocument& whole = file.whole;
        HostDocument& doc = file.doc;
        gStart = [&](FilterRecord* r) -> OSErr {
            for (int32_t top = 0; top < kHeight; top += kBand) {
                Ask(r, Rect{int16_t(top), 0, int16_t(top + kBand), int16_t(kWidth)}, 0, 2);
                r->outRect = Rect{0, 0, 1, 1};
                EXPECT_EQ(r->advanceState(), noErr);
                size_t wrong = 0;
                for (int32_t y = top; y < top + kBand; ++y)
                    wrong += std::memcmp(static_cast<const uint8_t*>(r->inData) + size_t(y - top) * r->inRowBytes,
                                         &whole.samples[size_t(y) * rowBytes], rowBytes) != 0;
                EXPECT_EQ(wrong, 0u) << "rows " << top << ".." << top + kBand;
                const size_t above = size_t(top) * rowBytes / huge * huge;
                size_t kept = 0;
                for (size_t i = 0; i < above; ++i) kept += doc.samples[i] != 0;
                EXPECT_EQ(kept, 0u) << "above row " << top;
            }
            Stop(r);
            return noErr;
        };
        HostRunReport report;
        EXPECT_TRUE(RunFilter(ScriptedEntry, &doc, file.run, &report)) << report.hostMessage;
        gStart = nullptr;
        EXPECT_EQ(file.restarts, 0);
        EXPECT_EQ(file.wholeReads, 0);
    }
}

// A picture that fails to decode part-way fails the request that reaches
// the damage, with the reader's words, and the run with it, even when the
// plug-in goes on as if nothing had failed.
TEST(HostExchange, RowsThatFailToDecodeFailTheRequestWithTheReadersWords) {
    TempDir folder;
    HostDocument picture;
    std::string error;
    ASSERT_TRUE(AllocateDocument(&picture, 256, 256, 1, false, 8, &error)) << error;
    for (size_t i = 0; i < picture.samples.size(); ++i) picture.samples[i] = uint8_t(i * 31 / 7);
    const std::string path = folder / "cut.jpg";
    ASSERT_TRUE(WriteImageFile(path, ImageFormat::JPEG, picture, &error)) << error;
    std::string bytes = ReadAll(path);
    bytes.resize(bytes.size() * 3 / 4);
    std::ofstream(path, std::ios::binary) << bytes;
    std::string whole;
    HostDocument unread;
    EXPECT_FALSE(ReadImageFile(path, &unread, &whole));
    for (const bool goesOn : {false, true}) {
        SCOPED_TRACE(goesOn);
        HostDocument doc;
        PictureRowsPtr rows = OpenPictureRows(path, &doc);
        ASSERT_TRUE(rows);
        HostRunSettings run;
        run.resultWidth = run.resultHeight = 8;
        run.readSourceAgain = [](HostDocument*) { return false; };
        run.sourceRows.decode = [&](int32_t bottom, std::string* why) {
            return DecodePictureRows(rows.get(), &doc, bottom, why);
        };
        run.sourceRows.restart = [](std::string*) { return false; };
        int failedAt = -1;
        gStart = [&](FilterRecord* r) -> OSErr {
            for (int16_t top = 0; top < 256; top += 16) {
                Ask(r, Rect{top, 0, int16_t(top + 16), 256}, 0, 0);
                r->outRect = Rect{0, 0, 8, 8};
                if (const OSErr err = r->advanceState(); err != noErr && failedAt < 0) {
                    failedAt = top;
                    if (!goesOn) return err;
                }
            }
            Stop(r);
            return noErr;
        };
        HostRunReport report;
        EXPECT_FALSE(RunFilter(ScriptedEntry, &doc, run, &report));
        gStart = nullptr;
        EXPECT_GT(failedAt, 0) << "the top rows decode";
        EXPECT_EQ(report.result, readErr);
        EXPECT_EQ(report.readError, whole);
    }
}

// A Ctrl-C asks the plug-in to stop. Without a dialog it ends the run: the
// abort test keeps answering true and the request stays for the host to
// report the cancel. While the plug-in shows its dialog, its abort test
// takes the Ctrl-C, once: the export it stopped ends, the dialog goes on,
// and a dialog ended with OK is no cancelled run. A later Ctrl-C is a new one.
TEST(HostAbort, ACtrlCIsTakenOnceWhileTheDialogIsUp) {
    for (bool dialog : {false, true}) {
        SCOPED_TRACE(dialog ? "with the dialog" : "without a dialog");
        HostDocument doc = Numbered(8, 8, 3, false, 8);
        HostRunSettings run;
        run.showDialog = dialog;
        std::vector<bool> answers;
        gStart = [&](FilterRecord* r) -> OSErr {
            answers.push_back(r->abortProc());
            answers.push_back(r->abortProc());
            RequestHostAbort();   // a second Ctrl-C
            answers.push_back(r->abortProc());
            answers.push_back(r->abortProc());
            // The dialog's export stopped; its OK then ends the run.
            return dialog ? noErr : userCanceledErr;
        };
        RequestHostAbort();
        HostRunReport report;
        EXPECT_EQ(RunFilter(ScriptedEntry, &doc, run, &report), dialog);
        gStart = nullptr;
        const std::vector<bool> expected =
            dialog ? std::vector<bool>{true, false, true, false} : std::vector<bool>{true, true, true, true};
        EXPECT_EQ(answers, expected);
        EXPECT_EQ(HostAbortRequested(), !dialog);
        ClearHostAbort();
    }
}

// The real protocol end to end in-process: what the test plug-in takes, it gives back.
TEST(HostExchange, PluginLeavesNoHandlesOrBuffersBehind) {
    void* module = dlopen(VORNESK_TEST_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto entry = reinterpret_cast<PluginMainProc>(dlsym(module, "PluginMain"));
    ASSERT_NE(entry, nullptr);
    const int32_t handles = HostHandlesAlive(), buffers = HostBuffersAlive();
    for (bool settings : {false, true}) {
        HostDocument doc = Numbered(70, 50, 3, true, 16);
        HostRunSettings run;
        run.haveSettings = settings;
        run.settings = {DescriptorItem{MakeFourCC("cont"), typeBoolean, 0, 0, true, 0, 0, "", 0, {}}};
        HostRunReport report;
        ASSERT_TRUE(RunFilter(entry, &doc, run, &report)) << HostResultInWords(report.result);
        EXPECT_TRUE(report.descriptorWritten);
        EXPECT_EQ(report.continueCalls, settings ? 4 : 0);   // 70 x 50 in 61 x 40 chunks
        EXPECT_EQ(HostHandlesAlive(), handles);
        EXPECT_EQ(HostBuffersAlive(), buffers);
    }
    dlclose(module);
}

}  // namespace
