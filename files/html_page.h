// HTML 4.01 pages of thumbnail cells with captions (the galleries): the page
// skeleton, cells and rows, escaping of text into ASCII HTML and
// percent-encoding of image names. A page is gathered in its record and
// written whole by FinishAndCloseWebPage. Lines end in a carriage return.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Page kinds; each names the page's title.
enum : int64_t { kPagePresets = 0, kPageImages = 1, kPageOutputModes = 2, kPageMemoryDots = 3, kPagePolyhedra = 4 };

inline constexpr int kMaxPageColumns = 10;
inline constexpr int kNameStashSlots = 20;
inline constexpr char kWebImagesFolderName[] = "web_images";

struct HTMLStatus {
    int64_t column = 1;          // column (from 1) the next cell takes
    int64_t row = 1;
    int64_t columns = 1;         // cells per row, at most kMaxPageColumns
    int64_t nameColumns = 1;
    std::string imageFolder;     // full path of the page's image folder
    std::string extraPath;       // the folder the page shows, or empty
    std::string imageFolderName = kWebImagesFolderName;  // written into image sources
    int fd = -1;                 // the page file, closed by FinishAndCloseWebPage
    std::vector<std::string> nameStash = std::vector<std::string>(kNameStashSlots);
    int64_t stashCount = 0;
    int64_t kind = kPageImages;
    uint8_t cellFlag = 0;
    uint8_t nameRowFlag = 0;     // 1: a finished row also writes the stashed names under it
    int64_t spareWord = 0;
    int64_t captionFontSize = 3;
    int64_t cells = 0;           // cells written, empty ones included
    int64_t frames = 0;          // image frames written; each gets its own id
    std::string text;            // the page so far
};

// One entity of the HTML 4.01 tables.
struct HTMLEntity {
    const char* entity;  // "&eacute;"
    int32_t character;   // its Unicode code point
};
// Every named entity of HTML 4.01 plus &apos; (253), and the markup
// characters with the special set (33); sorted by character.
extern const HTMLEntity kHTMLEntitiesFull[253];
extern const HTMLEntity kHTMLEntitiesShort[33];

// Starts the page: record reset for kind and columns, the head written.
int OpenAndStartWebPageCore(HTMLStatus* page, int64_t kind, int64_t columns);
// One cell with a framed image and a caption (UTF-8); link may be null. A
// null image name gives the caption alone.
void StartCell(const char* imageName, const char* caption, HTMLStatus* page, int64_t width, int64_t height,
               const char* suffix, const char* link);
// The cell of an item a gallery left out: its caption (UTF-8) and under it,
// in its place, "left out: " and the reason (UTF-8).
void StartLeftOutCell(const char* caption, const std::string& reason, HTMLStatus* page);
// Advances the column; after the last column of a row ends the row.
void ConcludeCell(HTMLStatus* page);
void emit_empty_web_page_item(HTMLStatus* page);
void FlushTheStash(HTMLStatus* page);
// "<tr>", and the name stash emptied.
void WriteRowStart(HTMLStatus* page);
// Keeps a name (at most 255 bytes) in the next stash slot; FetchName copies
// slot `slot` into dst (256 bytes). Slots outside 0..19 are the nearest end.
void StashName(const char* name, HTMLStatus* page);
void FetchName(char* dst, int64_t slot, HTMLStatus* page);
// Pads the last row, writes the tail, writes the page to its descriptor and
// closes it: 0, or the system error number of a failed write or close.
int FinishAndCloseWebPage(HTMLStatus* page);

// ---- the writers of page text; each adds to the page ----
// One Mac OS Roman byte as ASCII HTML: the markup characters and every byte
// above 127 as a reference (by name where HTML 4 has one, else numbered).
void WriteHTMLCharacter(int byte, HTMLStatus* page);
// Text as ASCII HTML: UTF-8 text; a byte that starts no UTF-8 character
// is read as Mac OS Roman.
void ExcreteStringAsHTML(std::string_view text, HTMLStatus* page);
// "&#" and the byte as three decimal digits and ";".
void WriteDecimalEscapeCharacter(int byte, HTMLStatus* page);
// The percent-encoding of image names: ASCII letters and digits as they are,
// every other byte "%" and two lower-case hexadecimal digits.
void WriteFileStyleCharacter(int byte, HTMLStatus* page);
void ExcreteStringAsFileStyle(std::string_view text, HTMLStatus* page);
// The name up to its last ".", percent-encoded (fileStyle 1) or as page text.
void ExcreteFileNameMinusExtensionsHTML(std::string_view name, int fileStyle, HTMLStatus* page);
// The folder's last component (at most 259 bytes) as page text.
void WriteDirectoryNameCocoa(std::string_view path, HTMLStatus* page);
// Numbers: "%d", "%.8f", "%.10f", and "%d" between double quotes.
void ExcreteInteger(int64_t value, HTMLStatus* page);
void ExcreteFloat(double value, HTMLStatus* page);
void ExcreteFloat12(double value, HTMLStatus* page);
void ExcreteQuotedInteger(int64_t value, HTMLStatus* page);
// The image of a cell: its source in the image folder, the name cleaned
// (CleanedImageName) and percent-encoded, the suffix after it; with
// withAlt its alt text, the cleaned name and suffix as page text.
void ExcreteImage(HTMLStatus* page, int64_t width, int64_t height, const char* name, const char* suffix, int withAlt);
// The frame around a cell's image: a three-by-three table whose middle cell
// holds it, width + 6 wide, each frame with an id of its own. HTML 4.01
// gives a table no height, so the frame's height is the image's own.
void ExcreteShadowTableStart(HTMLStatus* page, int64_t width, int64_t height);
void ExcreteShadowTableEnd(HTMLStatus* page);
// Picture edges around the frames: the pages have none.
void WriteGIFsForEdges();

// The percent-encoding of a whole name (WriteFileStyleCharacter's).
std::string PercentEncodedFileName(std::string_view name);
// An image name as it is written into the page and the image folder, in
// ASCII: a UTF-8 character (or a byte that starts none, read as Mac OS
// Roman) in Mac OS Roman folds from its byte b to (b AND 127) + 32 (again
// while that is 128 or more), a fold to "." giving "_"; a character Mac OS
// Roman lacks becomes "_" and its number in hexadecimal; control characters
// spaces, ":", "\" and "/" underscores; cut at its last ".". Names that
// fold alike are told apart by the caller.
std::string CleanedImageName(std::string_view name);

// ---- string escaping (UTF-8 text; a byte that starts no UTF-8 character
// is read as Mac OS Roman) ----
// Orders a character against a table entry, for the binary search of the
// sorted tables: negative, 0 or positive.
int EscapeMapCompare(int32_t character, const HTMLEntity& entry);
// Every character the table names becomes its entity; with escapingUnicode
// every other character above 127 its decimal reference, else itself.
std::string gtm_stringByEscapingHTMLUsingTable_ofSize_escapingUnicode(std::string_view text, const HTMLEntity* table,
                                                                      size_t size, bool escapingUnicode);
// The markup characters and the special set by name; the rest as it is.
std::string gtm_stringByEscapingForHTML(std::string_view text);
// Every named character by name, the rest above 127 numbered: ASCII.
std::string gtm_stringByEscapingForAsciiHTML(std::string_view text);
// Named entities of the full table and numeric references (1..65,534 and
// 65,536..1,114,111, surrogates excepted) back to characters; the rest stays.
std::string gtm_stringByUnescapingFromHTML(std::string_view text);

struct FileSet;
// Starts a gallery page at pagePath: makes the image folder "web_images"
// beside it, puts its path, its name and extraPath (the folder the page
// shows, or empty) into the page and starts the page of kind with columns
// (OpenAndStartWebPageCore). With a set, the folder is one of the set's
// (removed again when the set fails) and the page is to be written as a
// member of the set when it is finished; without one, the page file is
// opened for writing into page->fd, for FinishAndCloseWebPage. 0, or
// kFileFailed (in *error too, when given) when the folder cannot be made or
// the page cannot be written at pagePath (a folder or a write-protected file
// stands there): the page is not started then, and with a set the set has
// failed and says why.
int16_t HTMLCocoa_OpenAndStartWebPageWithPath_extra_path_page_mode_kPageColumns_error(
    const std::string& pagePath, const std::string& extraPath, HTMLStatus* page, int64_t kind, int64_t columns,
    int16_t* error, FileSet* set = nullptr);

struct TIPTCThing;
// The keywords of an IPTC block, each escaped for HTML, joined by " U+2219 "
// (joining 1), "," (joining 0) or nothing (any other); "" without keywords.
// A keyword that is not UTF-8 is read as Mac OS Roman, so the list stays
// whole and the page valid.
std::string HTMLCocoa_listOfKeywordsInIPTC(const TIPTCThing* block, int64_t joining);
// "big-gallery-" + the mode in at least three digits + ".html", with
// option 1 "worldmap" before ".html".
std::string HTMLCocoa_relative_pagepathForMode(int64_t mode, int64_t option);
