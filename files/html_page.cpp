/*
 * Builds a gallery page as one string in its HTMLStatus record, and the file is written only when
 * FinishAndCloseWebPage sends that text to the page's descriptor. A page is started by
 * HTMLCocoa_OpenAndStartWebPage… or OpenAndStartWebPageCore. Each StartCell or StartLeftOutCell is
 * followed by the caller's ConcludeCell, which ends a row after its last column and flushes the
 * row's name stash. Text is decoded by NextCharacter: UTF-8, with any stray byte read as Mac OS
 * Roman. It is then escaped one character at a time to ASCII HTML, and image names are folded to
 * ASCII and percent-encoded. The gtm_ functions escape and unescape whole strings with the sorted
 * entity tables, outside any page.
 */
#include "files/html_page.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/byte_io.h"
#include "common/strings.h"
#include "files/file_layer.h"
#include "files/file_names.h"
#include "files/file_set.h"
#include "files/iptc.h"

namespace {

constexpr char CR = '\r';
constexpr char kProduct[] = "Vornesk 2";
constexpr char kCellStart[] = "<td align=\"center\" valign=\"top\" width=\"20%\">";

// Mac OS Roman bytes written as a numeric reference rather than by name:
// those the page always numbered, and those HTML 4 has no name for.
constexpr uint8_t kNumbered[] = {160, 165, 170, 173, 176, 178, 179, 182, 183, 184, 185, 186, 189, 195, 196, 197,
                                 198, 201, 206, 207, 208, 209, 210, 211, 212, 213, 215, 217, 218, 220, 221, 222,
                                 223, 224, 225, 226, 227, 228, 240, 245, 246, 247, 248, 249, 250, 251, 253, 254, 255};

// Binary search of a table sorted by character: lower_bound finds the first entry not below c,
// which is answered only when it equals c, else null.
const HTMLEntity* Find(const HTMLEntity* table, size_t n, int32_t c) {
    const HTMLEntity* end = table + n;
    const HTMLEntity* e = std::lower_bound(table, end, c, [](const HTMLEntity& a, int32_t ch) {
        return EscapeMapCompare(ch, a) > 0;
    });
    return e != end && EscapeMapCompare(c, *e) == 0 ? e : nullptr;
}

void Put(HTMLStatus* page, const std::string& s) { page->text += s; }

// Formats one number onto the page.
template <class T>
void PutFormatted(HTMLStatus* page, const char* format, T value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    page->text += text;
}

// Decodes one UTF-8 character at text[i]; a byte that starts none is read
// as Mac OS Roman. Advances i.
int32_t NextCharacter(std::string_view text, size_t* i) {
    // The lead byte fixes the length: below 0x80 one byte, 110xxxxx two, 1110xxxx three, 11110xxx
    // four, anything else none. For example C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    const uint8_t b = uint8_t(text[*i]);
    int length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (length > 1 && *i + length <= text.size()) {
        // 0x7F >> length keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four.
        int32_t c = b & (0x7F >> length);
        bool ok = true;
        for (int k = 1; k < length && ok; ++k) {
            const uint8_t t = uint8_t(text[*i + k]);
            ok = (t & 0xC0) == 0x80;
            c = (c << 6) | (t & 0x3F);
        }
        // Overlong forms, values beyond 0x10FFFF and surrogates are refused, so only the shortest
        // valid encoding is taken as one character.
        const int32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (ok && c >= least[length] && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF)) {
            *i += length;
            return c;
        }
    }
    *i += 1;
    // A refused or truncated sequence consumes one byte only, so its next bytes are decoded on
    // their own.
    return b < 0x80 ? b : MacRomanToUnicode(b);
}

std::string Numbered(int32_t c) { return "&#" + std::to_string(c) + ";"; }

// One character of page text as ASCII HTML.
std::string HTMLCharacter(int32_t c) {
    switch (c) {
        case '"': return "&quot;";
        case '&': return "&amp;";
        case '<': return "&lt;";
        case '>': return "&gt;";
        default: break;
    }
    // Markup characters are named above, and other ASCII passes through unchanged.
    if (c < 0x80) return std::string(1, char(c));
    // Characters beyond the 16-bit range skip the Mac OS Roman lookup and are numbered.
    const int32_t mac = c <= 0xFFFF ? UnicodeToMacRoman(uint16_t(c)) : -1;
    // A name is used only for a character with a Mac OS Roman byte of 128 or more that kNumbered
    // does not list and that the full table names. Anything else gets a decimal reference.
    if (mac >= 128 && std::find(std::begin(kNumbered), std::end(kNumbered), uint8_t(mac)) == std::end(kNumbered))
        if (const HTMLEntity* e = Find(kHTMLEntitiesFull, std::size(kHTMLEntitiesFull), c)) return e->entity;
    return Numbered(c);
}

std::string_view CutAtLastDot(std::string_view text) {
    const size_t dot = text.rfind('.');
    return dot == std::string_view::npos ? text : text.substr(0, dot);
}

// Only the first cell of a row opens it; WriteRowStart also empties the name stash for the new
// row.
void OpenRowIfFirst(HTMLStatus* page) {
    if (page->column == 1) {
        WriteRowStart(page);
        page->cellFlag = 0;
    }
}

// One byte percent-encoded onto out.
void AppendFileStyle(std::string* out, uint8_t b) {
    // Only ASCII letters and digits stay as they are, so for example a space becomes "%20" and a
    // dot "%2e".
    if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9')) {
        *out += char(b);
        return;
    }
    char hex[4];
    // The buffer holds "%", two hex digits and the terminator: four bytes.
    std::snprintf(hex, sizeof hex, "%%%02x", b);
    *out += hex;
}

// An image name cleaned as CleanedImageName cleans it, not yet cut.
std::string CleanedImageNameWhole(std::string_view name) {
    std::string out;
    for (size_t i = 0; i < name.size();) {
        const int32_t c = NextCharacter(name, &i);
        // ASCII keeps its own value, and characters past 0xFFFF have no Mac OS Roman byte.
        const int32_t mac = c < 0x80 ? c : c <= 0xFFFF ? UnicodeToMacRoman(uint16_t(c)) : -1;
        if (mac < 0) {
            // No Mac OS Roman byte to fold: the character's number keeps it apart.
            char hex[16];
            // For example U+1F600 becomes "_1f600"; 16 bytes fit any code point.
            std::snprintf(hex, sizeof hex, "_%x", unsigned(c));
            out += hex;
            continue;
        }
        int32_t b = mac;
        // Control characters become spaces before any folding.
        if (b < 32) b = ' ';
        // A high byte folds to (byte AND 127) + 32, again while that is high;
        // the fold is no extension dot.
        while (b >= 128) {
            // For example byte 200 folds to 72 + 32 = 104 ('h'). Byte 255 folds to 159, then to 31
            // + 32 = 63 ('?'). Each fold is at least 32, so a folded byte is never a control
            // character.
            b = (b & 127) + 32;
            if (b == '.') b = '_';
        }
        // Checked after folding, so a byte that folds to ':' (154 gives 26 + 32 = 58) also becomes
        // '_'.
        if (b == ':' || b == '\\' || b == '/') b = '_';
        out += char(b);
    }
    return out;
}

}  // namespace

void WriteHTMLCharacter(int byte, HTMLStatus* page) {
    const uint8_t b = uint8_t(byte);
    // The byte goes through Unicode, so it is escaped exactly as page text is.
    page->text += HTMLCharacter(b < 0x80 ? b : MacRomanToUnicode(b));
}

void ExcreteStringAsHTML(std::string_view text, HTMLStatus* page) {
    for (size_t i = 0; i < text.size();) page->text += HTMLCharacter(NextCharacter(text, &i));
}

// Always at least three digits: byte 9 gives "&#009;".
void WriteDecimalEscapeCharacter(int byte, HTMLStatus* page) { PutFormatted(page, "&#%03d;", byte); }

void WriteFileStyleCharacter(int byte, HTMLStatus* page) { AppendFileStyle(&page->text, uint8_t(byte)); }

void ExcreteStringAsFileStyle(std::string_view text, HTMLStatus* page) {
    for (unsigned char b : text) WriteFileStyleCharacter(b, page);
}

void ExcreteFileNameMinusExtensionsHTML(std::string_view name, int fileStyle, HTMLStatus* page) {
    if (fileStyle) ExcreteStringAsFileStyle(CutAtLastDot(name), page);
    else ExcreteStringAsHTML(CutAtLastDot(name), page);
}

void WriteDirectoryNameCocoa(std::string_view path, HTMLStatus* page) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const size_t slash = path.rfind('/');
    ExcreteStringAsHTML(path.substr(slash == std::string_view::npos ? 0 : slash + 1).substr(0, 259), page);
}

void ExcreteInteger(int64_t value, HTMLStatus* page) { PutFormatted(page, "%lld", (long long)value); }
void ExcreteFloat(double value, HTMLStatus* page) { PutFormatted(page, "%.8f", value); }
void ExcreteFloat12(double value, HTMLStatus* page) { PutFormatted(page, "%.10f", value); }
void ExcreteQuotedInteger(int64_t value, HTMLStatus* page) { PutFormatted(page, "\"%lld\"", (long long)value); }

void ExcreteImage(HTMLStatus* page, int64_t width, int64_t height, const char* name, const char* suffix, int withAlt) {
    // The name is cleaned whole and cut at its last dot by ExcreteFileNameMinusExtensionsHTML,
    // which gives the same result as CleanedImageName.
    const std::string cleaned = CleanedImageNameWhole(name ? name : "");
    const char* ext = suffix ? suffix : "";
    Put(page, "<img src=\"" + page->imageFolderName + "/");
    ExcreteFileNameMinusExtensionsHTML(cleaned, 1, page);
    // The suffix is appended to the source unencoded, and in the alt text it is escaped as page
    // text.
    Put(page, std::string(ext) + "\"");
    if (withAlt) {
        Put(page, " alt=\"");
        ExcreteFileNameMinusExtensionsHTML(cleaned, 0, page);
        ExcreteStringAsHTML(ext, page);
        Put(page, "\"");
    }
    Put(page, " width=\"");
    ExcreteInteger(width, page);
    Put(page, "\" height=\"");
    ExcreteInteger(height, page);
    Put(page, "\" border=\"0\">");
}

void ExcreteShadowTableStart(HTMLStatus* page, int64_t width, int64_t) {
    char id[32];
    // The count is raised first, so the first frame of a page is "Table_01".
    std::snprintf(id, sizeof id, "Table_%02lld", (long long)++page->frames);
    Put(page, std::string("<table id=\"") + id + "\" width=\"");
    // The frame is 6 wider than the image; the height argument goes unused.
    ExcreteInteger(width + 6, page);
    Put(page, std::string("\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\">") + CR + "<tr>" + CR +
                  "<td colspan=\"3\"></td>" + CR + "</tr>" + CR + "<tr>" + CR + "<td></td>" + CR + "<td>");
}

void ExcreteShadowTableEnd(HTMLStatus* page) {
    Put(page, std::string("</td>") + CR + "<td></td>" + CR + "</tr>" + CR + "<tr>" + CR + "<td colspan=\"3\"></td>" + CR +
                  "</tr>" + CR + "</table>" + CR);
}

void WriteGIFsForEdges() {}

std::string PercentEncodedFileName(std::string_view name) {
    std::string out;
    for (unsigned char b : name) AppendFileStyle(&out, b);
    return out;
}

std::string CleanedImageName(std::string_view name) { return std::string(CutAtLastDot(CleanedImageNameWhole(name))); }

int OpenAndStartWebPageCore(HTMLStatus* page, int64_t kind, int64_t columns) {
    page->column = page->row = 1;
    // Columns are clamped to 1..kMaxPageColumns (0 gives 1, 25 gives 10), and the name row gets
    // the same count.
    page->columns = page->nameColumns = std::clamp<int64_t>(columns, 1, kMaxPageColumns);
    page->kind = kind;
    page->spareWord = 1;
    page->captionFontSize = 3;
    page->cells = page->frames = 0;
    page->stashCount = 0;
    page->text.clear();
    static const char* const kTitles[] = {" presets", " images", " output modes", " memory dots", " polyhedra"};
    // Kinds outside 0..4 get no title suffix.
    const char* title = kind >= 0 && kind <= 4 ? kTitles[kind] : "";
    Put(page, std::string("<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">") + CR + CR + "<html>" +
                  CR + "<head>" + CR);
    Put(page, std::string("<meta http-equiv=\"content-type\" content=\"text/html;charset=ISO-8859-1\">") + CR);
    Put(page, std::string("<meta name=\"generator\" content=\"Tarnwhistle ") + kProduct + "\"><title>" + kProduct +
                  title + "</title>" + CR + "</head>" + CR + CR);
    Put(page, std::string("<body bgcolor=\"#ffffff\">") + CR + "<p><br>" + CR + CR +
                  "<font size=\"4\" color=\"#000000\" face=\"Gill Sans,Verdana,Helvetica,Arial,Geneva\"><b>" + kProduct);
    if (!page->extraPath.empty()) {
        // Any kind other than presets that shows a folder is headed "images from".
        Put(page, kind == kPagePresets ? " presets from " : " images from ");
        WriteDirectoryNameCocoa(page->extraPath, page);
    }
    if (kind == kPageOutputModes) Put(page, " output modes ");
    if (kind == kPageMemoryDots) Put(page, " memory dots ");
    if (kind == kPagePolyhedra) Put(page, " polyhedra ");
    Put(page, std::string("<br>") + CR + "</b></font></p>" + CR + CR + "<!--  cut here  -->" + CR + CR +
                  "<table width=\"100%\" border=\"0\" cellspacing=\"12\" cellpadding=\"0\" align=\"center\">");
    // The start cannot fail: it only fills the record and its text.
    return 0;
}

namespace {

// A cell's caption, with a note under it when there is one, and the cell's end.
void CellCaption(HTMLStatus* page, const char* caption, const char* note) {
    Put(page, std::string("<div align=\"center\">") + CR + "<br><font size=\"");
    ExcreteInteger(page->captionFontSize, page);
    Put(page, "\" color=\"#000000\" face=\"Gill Sans,Verdana,Helvetica,Arial\">");
    // The caption is cut at its last dot; the note is written whole.
    ExcreteStringAsHTML(CutAtLastDot(caption ? caption : ""), page);
    if (note) {
        Put(page, "<br><i>");
        ExcreteStringAsHTML(note, page);
        Put(page, "</i>");
    }
    Put(page, std::string("</font></div></td>") + CR + CR);
}

}  // namespace

void StartCell(const char* imageName, const char* caption, HTMLStatus* page, int64_t width, int64_t height,
               const char* suffix, const char* link) {
    // The cell is left open for its row: the caller ends it with ConcludeCell.
    OpenRowIfFirst(page);
    ++page->cells;
    Put(page, std::string(kCellStart) + CR);
    if (imageName) {
        ExcreteShadowTableStart(page, width, height);
        // The link is written raw between single quotes.
        if (link) Put(page, std::string("<div class=\"wsite-image wsite-image-border-none\"><a href='") + link + "'>");
        ExcreteImage(page, width, height, imageName, suffix, 1);
        if (link) Put(page, "</a> </div>");
        ExcreteShadowTableEnd(page);
    }
    CellCaption(page, caption, nullptr);
}

void StartLeftOutCell(const char* caption, const std::string& reason, HTMLStatus* page) {
    OpenRowIfFirst(page);
    ++page->cells;
    Put(page, std::string(kCellStart) + CR);
    // The temporary note string lives until CellCaption returns, which is as long as its c_str is
    // read.
    CellCaption(page, caption, ("left out: " + reason).c_str());
}

void ConcludeCell(HTMLStatus* page) {
    // Compared before the increment: with 3 columns, the cell in column 3 ends the row and the
    // next cell opens a new one at column 1.
    if (page->column++ >= page->columns) {
        Put(page, "</tr>");
        FlushTheStash(page);
        ++page->row;
        page->column = 1;
    }
}

void emit_empty_web_page_item(HTMLStatus* page) {
    OpenRowIfFirst(page);
    ++page->cells;
    Put(page, std::string(kCellStart) + "<p>&nbsp;</p>" + CR + "<div align=\"center\">" + CR +
                  "<p><font face=\"Hoefler Text,Times New Roman,Georgia,Times\"><b>&nbsp;");
    // Two blank names keep the stash in pairs per cell, matching the slots 2k-2 and 2k-1 that
    // FlushTheStash reads.
    StashName(" ", page);
    StashName(" ", page);
    Put(page, std::string("</b></font></p>") + CR + "</div>" + CR + "</td>" + CR + CR);
    // The empty cell concludes itself, unlike StartCell.
    ConcludeCell(page);
}

void WriteRowStart(HTMLStatus* page) {
    Put(page, "<tr>");
    for (std::string& name : page->nameStash) name.clear();
    page->stashCount = 0;
}

void StashName(const char* name, HTMLStatus* page) {
    // Once the count reaches the last slot it stays there, so a 21st name in a row overwrites slot
    // 19 instead of running past the stash.
    page->stashCount = std::clamp<int64_t>(page->stashCount, 0, kNameStashSlots - 1);
    // The cut to 255 bytes lets FetchName add its terminator within 256 bytes.
    page->nameStash[size_t(page->stashCount)] = std::string(name ? name : "").substr(0, 255);
    if (page->stashCount < kNameStashSlots - 1) ++page->stashCount;
}

void FetchName(char* dst, int64_t slot, HTMLStatus* page) {
    // A slot outside the stash is clamped to its nearest end, so FetchName always reads a real
    // slot.
    const std::string& name = page->nameStash[size_t(std::clamp<int64_t>(slot, 0, kNameStashSlots - 1))];
    const size_t n = std::min<size_t>(name.size(), 255);
    std::memcpy(dst, name.data(), n);
    dst[n] = 0;
}

void FlushTheStash(HTMLStatus* page) {
    // With up to 10 name columns, column k reads slots 2k-2 and 2k-1, which reaches 19 at most and
    // so stays inside the 20 slots.
    if (page->nameRowFlag == 1) {
        Put(page, "<tr>");
        char name[256];
        for (int64_t k = 1; k <= page->nameColumns; ++k) {
            Put(page, std::string(kCellStart) +
                          "<i><font size=\"-1\" color=\"#a6a6a6\" face=\"Hoefler Text, Times New Roman,Georgia,Times\">");
            FetchName(name, 2 * k - 2, page);
            ExcreteStringAsHTML(CutAtLastDot(name), page);
            Put(page, std::string("<br>") + CR + CR);
            FetchName(name, 2 * k - 1, page);
            ExcreteStringAsHTML(CutAtLastDot(name), page);
            Put(page, "</font></i></td>");
        }
        Put(page, "</tr>");
    }
    // Every finished row is followed by a spacer row of empty cells, whether names were shown or
    // not.
    Put(page, std::string(1, CR) + "<tr>");
    for (int64_t k = 0; k < page->nameColumns; ++k) Put(page, std::string(kCellStart) + "<p>&nbsp;</p></td>");
    Put(page, "</tr>");
    for (std::string& s : page->nameStash) s.clear();
    page->stashCount = 0;
}

int FinishAndCloseWebPage(HTMLStatus* page) {
    // Column 1 means the last row was already ended. Otherwise the row is padded: 5 columns with
    // column at 3 take 3 empty cells, and the last of them ends the row.
    if (page->column >= 2 && page->column <= page->columns) {
        const int64_t pad = page->columns - page->column + 1;
        for (int64_t k = 0; k < pad; ++k) emit_empty_web_page_item(page);
    }
    // A table needs a row: a page without cells gets one empty one.
    if (page->cells == 0) Put(page, std::string("<tr><td></td></tr>") + CR);
    Put(page, std::string("</table>") + CR + CR + "<!--  cut here  -->" + CR + CR + "<br>" + CR + "</body></html>");
    // The first failure wins: the write's, then a failed truncate reported as EIO, then close's
    // errno. A page without a descriptor answers EBADF.
    int error = page->fd < 0 ? EBADF : WriteBytes(page->fd, page->text.data(), int64_t(page->text.size()));
    if (page->fd >= 0) {
        if (!error && TruncateFile(page->fd) != 0) error = EIO;
        if (close(page->fd) != 0 && !error) error = errno;
    }
    // The descriptor is forgotten whether or not close succeeded, so a second call does not close
    // it again.
    page->fd = -1;
    return error;
}

int EscapeMapCompare(int32_t character, const HTMLEntity& entry) {
    return character < entry.character ? -1 : character > entry.character ? 1 : 0;
}

std::string gtm_stringByEscapingHTMLUsingTable_ofSize_escapingUnicode(std::string_view text, const HTMLEntity* table,
                                                                      size_t size, bool escapingUnicode) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const int32_t c = NextCharacter(text, &i);
        // A character outside the table is numbered when above 127 with escapingUnicode, else
        // re-encoded as UTF-8. A stray Mac OS Roman byte therefore comes out as valid UTF-8.
        if (const HTMLEntity* e = Find(table, size, c)) out += e->entity;
        else if (escapingUnicode && c > 127) out += Numbered(c);
        else AppendUTF8(&out, c);
    }
    return out;
}

std::string gtm_stringByEscapingForHTML(std::string_view text) {
    return gtm_stringByEscapingHTMLUsingTable_ofSize_escapingUnicode(text, kHTMLEntitiesShort,
                                                                     std::size(kHTMLEntitiesShort), false);
}

std::string gtm_stringByEscapingForAsciiHTML(std::string_view text) {
    return gtm_stringByEscapingHTMLUsingTable_ofSize_escapingUnicode(text, kHTMLEntitiesFull,
                                                                     std::size(kHTMLEntitiesFull), true);
}

namespace {

// The character a piece ("&" to ";") names, or -1.
int32_t PieceCharacter(const std::string& piece) {
    // Named entities are matched exactly, case included, by a linear pass over the full table.
    for (const HTMLEntity& e : kHTMLEntitiesFull)
        if (piece == e.entity) return e.character;
    // The piece is at least "&x;" long, so indexes 1 and 2 exist.
    if (piece[1] != '#') return -1;
    const bool hex = piece[2] == 'x' || piece[2] == 'X';
    // The digits lie between "&#" or "&#x" and the final ";": "&#65;" gives "65", and "&#x41;"
    // gives "41".
    const std::string digits = piece.substr(hex ? 3 : 2, piece.size() - (hex ? 4 : 3));
    const bool whole = !digits.empty() && std::all_of(digits.begin(), digits.end(), [hex](char d) {
        return hex ? std::isxdigit(uint8_t(d)) != 0 : std::isdigit(uint8_t(d)) != 0;
    });
    if (!whole) return -1;
    const int64_t n = std::stoll(digits, nullptr, hex ? 16 : 10);  // at most 7 digits
    // Zero, 0xFFFF, surrogates and values beyond 0x10FFFF give -1, so the piece is left as
    // written.
    return n > 0 && n <= 0x10FFFF && n != 0xFFFF && !(n >= 0xD800 && n <= 0xDFFF) ? int32_t(n) : -1;
}

}  // namespace

std::string gtm_stringByUnescapingFromHTML(std::string_view text) {
    // From the last "&" back to the first, each piece reaching the first ";"
    // after its "&" in the text as taken back so far. That text, from the
    // current "&" on, is held reversed, so a piece costs only its own
    // length and the work stays linear however many ampersands there are.
    constexpr size_t kLongestPiece = 10;
    std::string reversed;
    reversed.reserve(text.size());
    // For example "&amp;lt;" gives "&lt;": the "&" produced comes from the piece replaced in front
    // of it, and the scan has already passed that position, so it is never read again.
    for (size_t i = text.size(); i-- > 0;) {
        reversed += text[i];
        if (text[i] != '&') continue;
        std::string piece;
        for (size_t k = 0; k < kLongestPiece && k < reversed.size(); ++k) {
            piece += reversed[reversed.size() - 1 - k];
            // The search stops at the first ";" after the "&" itself, within 10 bytes. A longer
            // piece reaches no ";" and is kept.
            if (k > 0 && piece.back() == ';') break;
        }
        // "&;" and "&x;" are too short to name anything, and a piece without ";" is left alone.
        if (piece.size() < 4 || piece.back() != ';') continue;
        const int32_t c = PieceCharacter(piece);
        if (c <= 0) continue;
        std::string character;
        AppendUTF8(&character, c);
        // The piece's reversed bytes are swapped for the character's reversed UTF-8, so reversing
        // the whole at the end puts both in order.
        reversed.resize(reversed.size() - piece.size());
        reversed.append(character.rbegin(), character.rend());
    }
    return std::string(reversed.rbegin(), reversed.rend());
}

std::string HTMLCocoa_listOfKeywordsInIPTC(const TIPTCThing* block, int64_t joining) {
    std::string list;
    // A missing block gives an empty list.
    if (!block) return list;
    const char* separator = joining == 1 ? " \xE2\x88\x99 " : joining == 0 ? "," : "";
    char keyword[kIPTCKeywordBytes];
    for (int64_t i = 0; i < block->keywordCount; ++i) {
        FetchIPTCMoreKeyword(block, i, keyword);
        if (i > 0) list += separator;
        // Each keyword is escaped on its own, so the separators are never escaped.
        list += gtm_stringByEscapingForHTML(keyword);
    }
    return list;
}

std::string HTMLCocoa_relative_pagepathForMode(int64_t mode, int64_t option) {
    char name[64];
    // At least three digits: mode 7 with option 1 gives "big-gallery-007worldmap.html", and mode
    // 1234 gives "big-gallery-1234.html".
    std::snprintf(name, sizeof name, "big-gallery-%03lld%s.html", (long long)mode, option == 1 ? "worldmap" : "");
    return name;
}

int16_t HTMLCocoa_OpenAndStartWebPageWithPath_extra_path_page_mode_kPageColumns_error(
    const std::string& pagePath, const std::string& extraPath, HTMLStatus* page, int64_t kind, int64_t columns,
    int16_t* error, FileSet* set) {
    // Every answer is mirrored into *error when the caller gave a place for it.
    const auto answer = [error](int16_t e) {
        if (error) *error = e;
        return e;
    };
    if (!page || pagePath.empty()) return answer(kFileFailed);
    const std::string imageFolder = FileZerp_getParentPathOf(pagePath) + "/" + kWebImagesFolderName;
    if (set) {
        // With a set, no file is opened here: the folder becomes the set's and the page's target
        // is checked before anything is written. page->fd stays as it was.
        if (!MakeFileSetFolder(set, imageFolder) || !CheckFileSetTargets(set, {pagePath})) return answer(kFileFailed);
    } else {
        // Noted before the folder is made, so a failed open removes only a folder this call made.
        const bool folderWasThere = FileZerp_pathisDirectory(imageFolder);
        if (!FileZerp_createDirectoryAtPath(imageFolder)) return answer(kFileFailed);
        int16_t opened = 0;
        const int fd = FileZerp_OpenAFilePath(pagePath, 1, 0, &opened);
        if (fd < 0) {
            // A page that does not open leaves no image folder of its own.
            if (!folderWasThere) rmdir(imageFolder.c_str());
            return answer(opened ? opened : kFileFailed);
        }
        page->fd = fd;
    }
    // The record is filled only after the folder and file succeeded, so a failed start leaves the
    // page untouched.
    page->imageFolder = imageFolder;
    page->imageFolderName = kWebImagesFolderName;
    page->extraPath = extraPath;
    OpenAndStartWebPageCore(page, kind, columns);
    return answer(0);
}
