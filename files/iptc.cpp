/*
 * Collects keywords that describe an export into a fixed table on the block, then serialises them
 * with fixed source, date, caption, record-version and character-set datasets into an IPTC
 * resource buffer. Every writer takes a measure flag. With it set, the writer only returns the
 * byte count it would write, so one code path both sizes and writes the data. AppendIPTCResource
 * writes the 8BIM resource header, whose length comes from a measuring pass over the tags, and
 * then writes the tags for real. Keywords must be stored before build_IPTC_resource runs, because
 * a block that is already built is left alone.
 */
#include "files/iptc.h"

#include <cstdio>
#include <cstring>

#include "common/filenames.h"
#include "files/psd_doc.h"
#include "files/resource_block.h"
#include "records/glue_modes.h"

const char kVorneskMakerAddress[] = "https://www.tarnwhistle.com";

namespace {

constexpr int64_t kIPTCBufferBytes = 1000;
// Record 1 carries only the coded-character-set dataset; every other dataset goes into application
// record 2.
constexpr uint8_t kIPTCEnvelopeRecord = 1;
constexpr uint8_t kDatasetCodedCharacterSet = 90;
// ESC % G: the text of the application record is UTF-8.
constexpr uint8_t kUTF8Marker[3] = {0x1B, 0x25, 0x47};
constexpr uint8_t kIPTCRecord = 2;
constexpr uint8_t kDatasetRecordVersion = 0;
constexpr uint8_t kDatasetKeyword = 25;
constexpr uint8_t kDatasetDateCreated = 55;
constexpr uint8_t kDatasetSource = 115;
constexpr uint8_t kDatasetCaption = 120;
// 1028 is 0x0404, so the header gets 0x04 as both its high and low ID byte.
constexpr uint16_t kIPTCResourceID = 1028;

int64_t AppendBytes(TIPTCThing* block, const uint8_t* bytes, int64_t count, bool measure) {
    return ResourceAppend(block, bytes, count, measure);
}

// The text is written without its terminator. Text longer than 0x7FFF bytes yields no tag and a
// count of 0.
int64_t AppendTextTag(TIPTCThing* block, uint8_t dataset, const char* text, bool measure) {
    return append_tag_to_IPTC_resource(block, dataset, reinterpret_cast<const uint8_t*>(text),
                                       int64_t(std::strlen(text)), measure);
}

// Only A to Z are folded; every other byte, including bytes of UTF-8 sequences, must match
// exactly.
char FoldASCII(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// True when stored begins with prefix, ASCII letters compared without case.
bool BeginsWithFolded(const char* stored, const char* prefix, size_t prefixLength) {
    for (size_t i = 0; i < prefixLength; ++i) {
        // Hitting stored's terminator first means no match, so nothing past it is read. For
        // example, stored "cube" against prefix "cubemap" fails at index 4.
        if (stored[i] == 0 || FoldASCII(stored[i]) != FoldASCII(prefix[i])) return false;
    }
    return true;
}

// The whole resource (with the "Photoshop 3.0" prefix in JPEG form), written
// through the appenders; the tag length is measured by the same code.
int64_t AppendIPTCResource(TIPTCThing* block, bool jpegForm, bool measure) {
    int64_t n = 0;
    // The prefix is written with its terminator and counted in n, ahead of the resource.
    if (jpegForm) n += appendCstringWithTrailingNull_to_IPTC_resource(block, "Photoshop 3.0", measure);
    // This pass always measures, even when writing, because the header must carry the tag length
    // before the tags follow it.
    const int64_t tagBytes = append_all_iptc_tags(block, true);
    // The size field is a big-endian 32-bit value: tagBytes 300 (0x12C) gives the bytes 0, 0, 1,
    // 0x2C.
    const uint8_t header[12] = {'8', 'B', 'I', 'M',
                                uint8_t(kIPTCResourceID >> 8), uint8_t(kIPTCResourceID),
                                0, 0,  // empty name, padded to even
                                uint8_t(tagBytes >> 24), uint8_t(tagBytes >> 16),
                                uint8_t(tagBytes >> 8), uint8_t(tagBytes)};
    n += AppendBytes(block, header, sizeof header, measure);
    // These tags are already padded to an even count, so the resource data ends on an even byte.
    n += append_all_iptc_tags(block, measure);
    return n;
}

}  // namespace

void InitIPTC(TIPTCThing* block) {
    if (!block) return;
    *block = TIPTCThing{};
}

void dispose_IPTC_resource_memory(TIPTCThing* block, int keep) { ResourceDispose(block, keep); }

void AddIPTCKeyword(TIPTCThing* block, const char* keyword) {
    if (!block || !keyword || keyword[0] == 0) return;
    const size_t length = std::strlen(keyword);
    // A slot is 50 bytes, so at most 49 characters fit alongside the terminator.
    if (length > size_t(kIPTCKeywordBytes - 1)) return;
    if (block->keywordCount < 0 || block->keywordCount >= kIPTCKeywordsStored) return;
    for (int64_t i = 0; i < block->keywordCount; ++i) {
        // A new keyword is dropped when any stored keyword begins with it. So "cube" after
        // "cubemap" is dropped, but "cubemap" after "cube" is kept.
        if (BeginsWithFolded(block->keywords[i], keyword, length)) return;
    }
    // The copy of length + 1 bytes includes the terminator.
    std::memcpy(block->keywords[block->keywordCount], keyword, length + 1);
    ++block->keywordCount;
}

void FetchIPTCMoreKeyword(const TIPTCThing* block, int64_t index, char* destination) {
    if (!destination) return;
    destination[0] = 0;
    if (!block || index < 0 || index >= kIPTCKeywordSlots) return;
    // The whole slot is copied and then terminated, so destination must hold kIPTCKeywordBytes
    // bytes.
    std::memcpy(destination, block->keywords[index], kIPTCKeywordBytes);
    destination[kIPTCKeywordBytes - 1] = 0;
}

void AddTaskSpecificKeywords(TIPTCThing* block, const PSDdoc* doc, int64_t exportKind) {
    if (!block) return;
    if (doc) {
        // A null or empty name returned here is discarded by AddIPTCKeyword.
        if (doc->outputModeForTags != -1 && doc->modeWords.name)
            AddIPTCKeyword(block, doc->modeWords.name(doc->outputModeForTags));
        if (doc->bytesPerComponent == 4) {
            AddIPTCKeyword(block, "HDR");
            AddIPTCKeyword(block, "high dynamic range");
        }
        // "panorama" is added whether or not a document is given.
        AddIPTCKeyword(block, "panorama");
        switch (doc->exportKind) {
            case 0:
                AddIPTCKeyword(block, "lego");
                AddIPTCKeyword(block, "sphere");
                break;
            case 4:
                AddIPTCKeyword(block, "3D");
                AddIPTCKeyword(block, "texturemap");
                AddIPTCKeyword(block, "obj");
                break;
            case 1: {
                AddIPTCKeyword(block, "cube");
                AddIPTCKeyword(block, "cubemap");
                // Rows are indexed by cubeFace from 1 to 6, and row 0 is unused. cubeFace 3 adds
                // "left" and "270"; the null second words of rows 1 and 2 are dropped.
                static const char* const kFaceWords[7][2] = {
                    {nullptr, nullptr}, {"bottom", nullptr}, {"top", nullptr}, {"left", "270"},
                    {"back", "180"},    {"right", "90"},     {"front", "0"}};
                if (doc->cubeFace >= 1 && doc->cubeFace <= 6) {
                    AddIPTCKeyword(block, kFaceWords[doc->cubeFace][0]);
                    AddIPTCKeyword(block, kFaceWords[doc->cubeFace][1]);
                }
                break;
            }
            case 2:
                AddIPTCKeyword(block, "polyhedron");
                break;
            default:
                break;
        }
    } else {
        AddIPTCKeyword(block, "panorama");
    }
    // This test uses the exportKind parameter, while the switch uses the document's own field.
    // When both are 4, the repeated words fall to the duplicate check.
    if (exportKind == 5) {
        AddIPTCKeyword(block, "gallery");
        AddIPTCKeyword(block, "preset");
    } else if (exportKind == 4) {
        AddIPTCKeyword(block, "texturemap");
        AddIPTCKeyword(block, "3D");
        AddIPTCKeyword(block, "obj");
    }
}

void AddSettingsSpecificKeywords(TIPTCThing* block, int64_t exportKind, const ModeWordsSource* words,
                                 int64_t outputMode, bool brickPlates, int64_t grid, bool anamorph,
                                 int64_t glueMode) {
    if (!block) return;
    // Both callbacks are optional. addKeywords receives the block and stores its words through it
    // directly.
    if (exportKind >= 2 && words) {
        if (words->name) AddIPTCKeyword(block, words->name(outputMode));
        if (words->addKeywords) words->addKeywords(block, outputMode);
    }
    if (exportKind == 0) AddIPTCKeyword(block, brickPlates ? "plates" : "bricks");
    if (grid >= 2) {
        AddIPTCKeyword(block, "grid");
        AddIPTCKeyword(block, "graticule");
    }
    if (anamorph) AddIPTCKeyword(block, "anamorphic");
    // The caption passes through the same length, count and duplicate filters as any other
    // keyword.
    if (glueMode != kGlueNormal) AddIPTCKeyword(block, GlueCaption(int(glueMode)));
}

int64_t append_byte_to_IPTC_resource(TIPTCThing* block, uint8_t value, bool measure) {
    return AppendBytes(block, &value, 1, measure);
}

int64_t appendCstringWithTrailingNull_to_IPTC_resource(TIPTCThing* block, const char* text,
                                                       bool measure) {
    // A null text gives 0 bytes. Otherwise the terminator is counted, so a 13-character prefix
    // gives 14 bytes.
    if (!text) return 0;
    return AppendBytes(block, reinterpret_cast<const uint8_t*>(text),
                       int64_t(std::strlen(text)) + 1, measure);
}

namespace {

int64_t AppendRecordTag(TIPTCThing* block, uint8_t record, uint8_t dataset, const uint8_t* data,
                        int64_t dataLength, bool measure) {
    if (dataLength < 0 || dataLength > 0x7FFF) return 0;  // longer data needs the extended form
    // Measuring never touches the block, so a null block still gives a count.
    if (measure) return 5 + dataLength;
    // A tag that does not fit is skipped whole, so the buffer never holds a partial tag.
    if (!block || !block->buffer || block->length + 5 + dataLength > block->capacity) return 0;
    // The layout is 0x1C, record, dataset, then the length as two big-endian bytes. An 8-character
    // date therefore makes a 13-byte tag.
    const uint8_t header[5] = {0x1C, record, dataset, uint8_t(dataLength >> 8), uint8_t(dataLength)};
    AppendBytes(block, header, 5, false);
    AppendBytes(block, data, dataLength, false);
    return 5 + dataLength;
}

}  // namespace

int64_t append_tag_to_IPTC_resource(TIPTCThing* block, uint8_t dataset, const uint8_t* data,
                                    int64_t dataLength, bool measure) {
    return AppendRecordTag(block, kIPTCRecord, dataset, data, dataLength, measure);
}

int64_t append_all_iptc_tags(TIPTCThing* block, bool measure) {
    int64_t n = 0;
    // Keywords and captions are UTF-8; without the envelope's character-set
    // dataset readers take them for Latin-1.
    n += AppendRecordTag(block, kIPTCEnvelopeRecord, kDatasetCodedCharacterSet, kUTF8Marker, 3, measure);
    // The record version is the two-byte big-endian value 2.
    const uint8_t version[2] = {0, 2};
    n += append_tag_to_IPTC_resource(block, kDatasetRecordVersion, version, 2, measure);
    n += AppendTextTag(block, kDatasetSource, kVorneskMakerAddress, measure);

    int32_t year = 0, month = 0, day = 0, hour = 0;
    UTCYearMonthDayHour(&year, &month, &day, &hour, 0);
    char date[40];
    // The modulo keeps each field to its printed width, so the date is always 8 characters.
    std::snprintf(date, sizeof date, "%04d%02d%02d", int(year % 10000), int(month % 100), int(day % 100));
    n += AppendTextTag(block, kDatasetDateCreated, date, measure);
    n += AppendTextTag(block, kDatasetCaption, "Made with Vornesk 2", measure);
    n += AppendTextTag(block, kDatasetKeyword, "Vornesk 2", measure);
    if (block) {
        // The count is clamped to the 20 slots, so an out-of-range keywordCount cannot index past
        // the table.
        const int64_t count = block->keywordCount < kIPTCKeywordSlots ? block->keywordCount
                                                                      : kIPTCKeywordSlots;
        for (int64_t i = 0; i < count; ++i) {
            const char* keyword = block->keywords[i];
            // strnlen stops at 49, so an unterminated slot is not overrun; empty slots add no tag.
            const size_t length = strnlen(keyword, kIPTCKeywordBytes - 1);
            if (length == 0) continue;
            n += append_tag_to_IPTC_resource(block, kDatasetKeyword,
                                             reinterpret_cast<const uint8_t*>(keyword),
                                             int64_t(length), measure);
        }
    }
    // A lone zero byte pads an odd total, so 101 becomes 102. It is counted in n, which keeps the
    // header's length in step.
    if (n & 1) n += append_byte_to_IPTC_resource(block, 0, measure);
    return n;
}

// Because the lambda fixes jpegForm, the same routine serves both the measuring pass and the
// writing pass.
int64_t build_IPTC_resource(TIPTCThing* block, bool jpegForm, bool measure) {
    // The stored keywords alone may need more than the customary 1000 bytes,
    // so the buffer is sized from the measure.
    return ResourceBuildOnce(block, kIPTCBufferBytes, measure,
                             [&](bool m) { return AppendIPTCResource(block, jpegForm, m); });
}
