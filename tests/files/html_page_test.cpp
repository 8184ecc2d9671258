// The HTML page writer: the entity tables against the W3C sets, the
// escaping both ways, and whole pages checked by tidy.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "files/file_layer.h"
#include "files/html_page.h"
#include "files/iptc.h"
#include "tests/generated_source.h"

namespace {

namespace fs = std::filesystem;

TEST(HTMLPage, EntityTablesAreTheGeneratorsOutput) {
    ExpectGeneratedSourceIsCurrent("gen_html_entities", "files/generated/html_entities.cpp");
}

std::string Escaped(const std::string& text) {
    HTMLStatus page;
    ExcreteStringAsHTML(text, &page);
    return page.text;
}

TEST(HTMLPage, Escaping) {
    struct Case {
        std::string in, out;
    } page[] = {
        {"a\"b&c<d>e'", "a&quot;b&amp;c&lt;d&gt;e'"},
        {"caf\xC3\xA9", "caf&eacute;"},         // UTF-8 e acute
        {"caf\x8E", "caf&eacute;"},             // the Mac OS Roman byte of it
        {"\xA0", "&#8224;"},                    // dagger: numbered by its Unicode number
        {"\xAD", "&#8800;"},                    // not equal: no HTML 4 name
        {"\x80\xA1\xCA\xDB\xFC", "&Auml;&deg;&nbsp;&euro;&cedil;"},
        {"\xC4\x81", "&#257;"},                 // not in Mac OS Roman
        {"\xF0\x9F\x98\x80", "&#128512;"},
    };
    for (const Case& c : page) EXPECT_EQ(Escaped(c.in), c.out) << c.in;
    // No reference names a C1 control or a private Mac number.
    std::string all;
    for (int b = 128; b < 256; ++b) all += char(b);
    const std::string escaped = Escaped(all);
    EXPECT_EQ(escaped.find("&Mac"), std::string::npos);
    for (size_t at = escaped.find("&#1"); at != std::string::npos; at = escaped.find("&#1", at + 1))
        EXPECT_FALSE(at + 6 <= escaped.size() && escaped[at + 3] >= '2' && escaped[at + 3] <= '5' &&
                     std::isdigit((unsigned char)escaped[at + 4]) && escaped[at + 5] == ';')
            << escaped.substr(at, 6);
}

// The string escapers of the keyword lists, both ways.
TEST(HTMLPage, StringEscaping) {
    EXPECT_EQ(gtm_stringByEscapingForAsciiHTML("\xC3\xA9\xC4\x81"), "&eacute;&#257;");
    EXPECT_EQ(gtm_stringByEscapingForAsciiHTML(""), "");
    EXPECT_EQ(gtm_stringByEscapingForAsciiHTML("\x8E"), "&eacute;");  // a Mac OS Roman byte
    EXPECT_EQ(gtm_stringByEscapingForHTML("\"Fish\" & <Chips> \xC3\xA9 \xE2\x82\xAC 'x'"),
              "&quot;Fish&quot; &amp; &lt;Chips&gt; \xC3\xA9 &euro; &apos;x&apos;");
    EXPECT_EQ(gtm_stringByEscapingForHTML(""), "");
    // The tables are sorted by character, as the binary search needs, and
    // every entry is found by it.
    for (const auto& table : {std::vector<HTMLEntity>(std::begin(kHTMLEntitiesShort), std::end(kHTMLEntitiesShort)),
                              std::vector<HTMLEntity>(std::begin(kHTMLEntitiesFull), std::end(kHTMLEntitiesFull))}) {
        for (size_t i = 1; i < table.size(); ++i) EXPECT_LT(EscapeMapCompare(table[i - 1].character, table[i]), 0);
        for (const HTMLEntity& e : table) {
            EXPECT_EQ(EscapeMapCompare(e.character, e), 0);
            std::string character;
            character += e.entity;
            EXPECT_EQ(gtm_stringByUnescapingFromHTML(gtm_stringByEscapingHTMLUsingTable_ofSize_escapingUnicode(
                          gtm_stringByUnescapingFromHTML(character), table.data(), table.size(), false)),
                      gtm_stringByUnescapingFromHTML(character));
        }
    }
    struct Back {
        const char* in;
        const char* out;
    } back[] = {
        {"&#x1F600;", "\xF0\x9F\x98\x80"}, {"&#X1f600;", "\xF0\x9F\x98\x80"}, {"&#128512;", "\xF0\x9F\x98\x80"},
        {"&nosuch;", "&nosuch;"},           {"&lt;&amp;&eacute;", "<&\xC3\xA9"}, {"&#65534;", "\xEF\xBF\xBE"},
        {"&#65535;", "&#65535;"},           {"&#xD83D;", "&#xD83D;"},             {"&#1114112;", "&#1114112;"},
        {"&#0;", "&#0;"},                   {"&#12a;", "&#12a;"},                 {"&#x;", "&#x;"},
        {"&amp;lt;", "&lt;"},               {"&;", "&;"},                         {"a&b", "a&b"},
        {"&#38;#60;", "&#60;"},             {"&&lt;;", "&<;"},                    {"&#0000065;", "A"},
        {"&#00000065;", "&#00000065;"},     {"&#x10FFFF;", "\xF4\x8F\xBF\xBF"},   {"&eacute", "&eacute"},
    };
    for (const Back& b : back) EXPECT_EQ(gtm_stringByUnescapingFromHTML(b.in), b.out) << b.in;
    // Long runs of ampersands and references (the fuzzer's slow inputs):
    // each piece is looked at within its ten characters.
    const std::string ampersands(200000, '&');
    EXPECT_EQ(gtm_stringByUnescapingFromHTML(ampersands), ampersands);
    std::string refs, chars;
    for (int i = 0; i < 50000; ++i) {
        refs += i % 2 ? "&lt;" : "&#x1F600;";
        chars += i % 2 ? "<" : "\xF0\x9F\x98\x80";
    }
    EXPECT_EQ(gtm_stringByUnescapingFromHTML(refs), chars);
    // Round trips through both escapers.
    const std::string text = "Caf\xC3\xA9 \"noir\" & <\xE2\x82\xAC> \xC4\x81 \xF0\x9F\x98\x80";
    EXPECT_EQ(gtm_stringByUnescapingFromHTML(gtm_stringByEscapingForAsciiHTML(text)), text);
    EXPECT_EQ(gtm_stringByUnescapingFromHTML(gtm_stringByEscapingForHTML(text)), text);
}

// The small writers of page text, each onto a page of its own.
TEST(HTMLPage, TextAndNumberWriters) {
    auto on = [](const std::function<void(HTMLStatus*)>& write) {
        HTMLStatus page;
        write(&page);
        return page.text;
    };
    struct Case {
        std::function<void(HTMLStatus*)> write;
        std::string expected;
    } cases[] = {
        {[](HTMLStatus* p) { WriteHTMLCharacter(142, p); }, "&eacute;"},
        {[](HTMLStatus* p) { WriteHTMLCharacter('<', p); }, "&lt;"},
        {[](HTMLStatus* p) { WriteHTMLCharacter('a', p); }, "a"},
        {[](HTMLStatus* p) { WriteHTMLCharacter(202, p); }, "&nbsp;"},
        {[](HTMLStatus* p) { WriteDecimalEscapeCharacter(7, p); }, "&#007;"},
        {[](HTMLStatus* p) { WriteDecimalEscapeCharacter(233, p); }, "&#233;"},
        {[](HTMLStatus* p) { WriteFileStyleCharacter(' ', p); }, "%20"},
        {[](HTMLStatus* p) { WriteFileStyleCharacter(0xE9, p); }, "%e9"},
        {[](HTMLStatus* p) { WriteFileStyleCharacter('Z', p); }, "Z"},
        {[](HTMLStatus* p) { ExcreteStringAsFileStyle("My Map_2.jpg", p); }, "My%20Map%5f2%2ejpg"},
        {[](HTMLStatus* p) { ExcreteStringAsHTML("a<b> \xC3\xA9", p); }, "a&lt;b&gt; &eacute;"},
        {[](HTMLStatus* p) { ExcreteFileNameMinusExtensionsHTML("My Map.tar.gz", 1, p); }, "My%20Map%2etar"},
        {[](HTMLStatus* p) { ExcreteFileNameMinusExtensionsHTML("Caf\xC3\xA9 <x>.psd", 0, p); },
         "Caf&eacute; &lt;x&gt;"},
        {[](HTMLStatus* p) { ExcreteFileNameMinusExtensionsHTML("no extension", 0, p); }, "no extension"},
        {[](HTMLStatus* p) { WriteDirectoryNameCocoa("/a/b/Photos & Co//", p); }, "Photos &amp; Co"},
        {[](HTMLStatus* p) { WriteDirectoryNameCocoa("folder", p); }, "folder"},
        {[](HTMLStatus* p) { ExcreteInteger(-12, p); }, "-12"},
        {[](HTMLStatus* p) { ExcreteFloat(1.5, p); }, "1.50000000"},
        {[](HTMLStatus* p) { ExcreteFloat12(M_PI, p); }, "3.1415926536"},
        {[](HTMLStatus* p) { ExcreteQuotedInteger(7, p); }, "\"7\""},
    };
    for (const Case& c : cases) EXPECT_EQ(on(c.write), c.expected);
    // A name longer than 259 bytes is cut there.
    EXPECT_EQ(on([](HTMLStatus* p) { WriteDirectoryNameCocoa("/x/" + std::string(300, 'a'), p); }),
              std::string(259, 'a'));
    WriteGIFsForEdges();  // the pages have no picture edges: nothing to write
}

// The parts of a cell: the frame, the image and the row's names.
TEST(HTMLPage, CellParts) {
    HTMLStatus page;
    ExcreteImage(&page, 120, 60, "My Map.psd", ".jpg", 1);
    EXPECT_EQ(page.text, "<img src=\"web_images/My%20Map.jpg\" alt=\"My Map.jpg\" width=\"120\" height=\"60\" border=\"0\">");
    page.text.clear();
    page.imageFolderName = "pics";
    ExcreteImage(&page, 5, 6, "a:b\xC3\xA9.x", ".png", 0);
    EXPECT_EQ(page.text, "<img src=\"pics/a%5fb%5f.png\" width=\"5\" height=\"6\" border=\"0\">");
    page.text.clear();
    ExcreteShadowTableStart(&page, 100, 50);
    ExcreteShadowTableEnd(&page);
    ExcreteShadowTableStart(&page, 10, 5);
    EXPECT_EQ(page.text.find("<table id=\"Table_01\" width=\"106\""), 0u) << page.text;
    EXPECT_NE(page.text.find("<table id=\"Table_02\" width=\"16\""), std::string::npos);
    EXPECT_EQ(page.text.find('\n'), std::string::npos);

    // The stash: names kept in turn, read back by slot, the ends for slots
    // outside it; a new row empties it.
    HTMLStatus names;
    char name[256];
    StashName("first.jpg", &names);
    StashName(std::string(300, 'n').c_str(), &names);
    FetchName(name, 0, &names);
    EXPECT_STREQ(name, "first.jpg");
    FetchName(name, 1, &names);
    EXPECT_EQ(std::string(name), std::string(255, 'n'));
    FetchName(name, -4, &names);
    EXPECT_STREQ(name, "first.jpg");
    for (int i = 0; i < 30; ++i) {
        char n[8];
        std::snprintf(n, sizeof n, "n%d", i);
        StashName(n, &names);
    }
    EXPECT_EQ(names.stashCount, kNameStashSlots - 1);
    FetchName(name, 99, &names);
    EXPECT_STREQ(name, "n29");  // the last slot takes every name past it
    WriteRowStart(&names);
    EXPECT_EQ(names.text, "<tr>");
    EXPECT_EQ(names.stashCount, 0);
    FetchName(name, 0, &names);
    EXPECT_STREQ(name, "");
}

// A row of names under the images: the stashed names of each cell, cut at
// their extensions, then the spacer row.
TEST(HTMLPage, NameRowUnderTheImages) {
    HTMLStatus page;
    OpenAndStartWebPageCore(&page, kPagePresets, 2);
    page.nameRowFlag = 1;
    page.text.clear();
    StartCell("a.q2q", "a.q2q", &page, 88, 88, ".jpg", nullptr);
    StashName("first.q2q", &page);
    StashName("second <2>.q2q", &page);
    ConcludeCell(&page);
    emit_empty_web_page_item(&page);
    EXPECT_EQ(page.text.find("<tr>"), 0u);
    const size_t names = page.text.find("<i><font size=\"-1\"");
    ASSERT_NE(names, std::string::npos) << page.text;
    EXPECT_NE(page.text.find("first<br>\r\rsecond &lt;2&gt;</font></i></td>", names), std::string::npos) << page.text;
    EXPECT_EQ(page.text.substr(page.text.size() - 5), "</tr>");
    EXPECT_EQ(page.column, 1);
    EXPECT_EQ(page.row, 2);
}

// The gallery's two helpers: a keyword list and the big gallery's page names.
TEST(HTMLPage, KeywordListsAndPageNames) {
    TIPTCThing block;
    InitIPTC(&block);
    EXPECT_EQ(HTMLCocoa_listOfKeywordsInIPTC(&block, 1), "");
    AddIPTCKeyword(&block, "panorama");
    AddIPTCKeyword(&block, "fish & chips");
    AddIPTCKeyword(&block, "caf\xC3\xA9");
    EXPECT_EQ(HTMLCocoa_listOfKeywordsInIPTC(&block, 1), "panorama \xE2\x88\x99 fish &amp; chips \xE2\x88\x99 caf\xC3\xA9");
    EXPECT_EQ(HTMLCocoa_listOfKeywordsInIPTC(&block, 0), "panorama,fish &amp; chips,caf\xC3\xA9");
    EXPECT_EQ(HTMLCocoa_listOfKeywordsInIPTC(&block, 7), "panoramafish &amp; chipscaf\xC3\xA9");
    EXPECT_EQ(HTMLCocoa_listOfKeywordsInIPTC(nullptr, 1), "");
    // A keyword that is not UTF-8 is kept, its bytes read as Mac OS Roman
    // (0xE9 is "È" there, 0x8E "é"), not dropped or passed on broken.
    TIPTCThing roman;
    InitIPTC(&roman);
    AddIPTCKeyword(&roman, "caf\xE9");
    AddIPTCKeyword(&roman, "<\x8E>");
    EXPECT_EQ(HTMLCocoa_listOfKeywordsInIPTC(&roman, 0), "caf\xC3\x88,&lt;\xC3\xA9&gt;");
    EXPECT_EQ(HTMLCocoa_relative_pagepathForMode(7, 0), "big-gallery-007.html");
    EXPECT_EQ(HTMLCocoa_relative_pagepathForMode(7, 1), "big-gallery-007worldmap.html");
    EXPECT_EQ(HTMLCocoa_relative_pagepathForMode(547, 2), "big-gallery-547.html");
    EXPECT_EQ(HTMLCocoa_relative_pagepathForMode(1234, 0), "big-gallery-1234.html");
}

TEST(HTMLPage, ImageNames) {
    EXPECT_EQ(PercentEncodedFileName(CleanedImageName("My Map.png")), "My%20Map");
    EXPECT_EQ(CleanedImageName("a:b/c\\d\te.f.psd"), "a_b_c_d e.f");
    EXPECT_EQ(CleanedImageName("\x8E.png"), "_");  // (0x8E & 127) + 32 is ".": no dot
    // UTF-8 names fold a character at a time, through its Mac OS Roman byte:
    // é is 0x8E as above, ü 0x9F gives "?", ï 0x95 gives "5"; a character
    // Mac OS Roman lacks keeps its number. The bytes of a character are never
    // folded one by one (which made "cI" of é).
    EXPECT_EQ(CleanedImageName("\xC3\xA9.q2q"), "_");
    EXPECT_EQ(CleanedImageName("\xC3\xBCn\xC3\xAF \xE6\x97\xA5\xE6\x9C\xAC.q2q"), "?n5 _65e5_672c");
    // A byte high enough to fold high again folds again (0xE0 to 0x80 to " ").
    EXPECT_EQ(CleanedImageName("\xE0x.psd"), " x");
    // Whatever the name, what comes out is ASCII without control characters.
    for (const char* name : {"\xC3\xA9\xC3\xA8\xE2\x82\xAC\xF0\x9F\x98\x80.q2q", "\xFF\xFE\x80.x", "a\x01b.c"})
        for (unsigned char c : CleanedImageName(name)) EXPECT_TRUE(c >= 32 && c < 128) << name;
}

struct Page {
    std::string text;
    std::string tidy;  // what tidy -q -e says, lines but the table summary advisory
};

// Writes a page through the file layer into folder/name and runs tidy on it.
Page WritePage(const fs::path& folder, const std::string& name, int64_t columns, int cells,
               const std::vector<std::string>& captions) {
    const fs::path path = folder / name;
    EXPECT_EQ(FileZerp_WriteFileAtPath(path.string(), "the page", [&](int fd) {
                  HTMLStatus page;
                  page.fd = fd;
                  page.extraPath = (folder / "Photos & \"Maps\" <\xC3\xA9t\xC3\xA9>").string();
                  OpenAndStartWebPageCore(&page, kPageImages, columns);
                  for (int i = 0; i < cells; ++i) {
                      const std::string& caption = captions[size_t(i) % captions.size()];
                      StartCell(caption.c_str(), caption.c_str(), &page, 120, 60, ".jpg", i % 2 ? "link.html" : nullptr);
                      ConcludeCell(&page);
                  }
                  return FinishAndCloseWebPage(&page);
              }),
              0);
    Page p;
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    p.text = s.str();
    FILE* t = popen(("tidy -q -e '" + path.string() + "' 2>&1").c_str(), "r");
    char line[1024];
    while (t && fgets(line, sizeof line, t))
        if (!std::strstr(line, "summary")) p.tidy += line;
    if (t) pclose(t);
    return p;
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(HTMLPage, PagesPassTidy) {
    if (system("tidy -v >/dev/null 2>&1") != 0) GTEST_SKIP() << "tidy is not installed (tools/install-deps.sh)";
    char tmpl[] = "/tmp/vornesk-html-XXXXXX";
    const fs::path folder = mkdtemp(tmpl);
    fs::create_directories(folder / kWebImagesFolderName);
    const std::vector<std::string> captions = {"Caf\xC3\xA9 \"Noir\" & <Blanc>.psd", "My Map.png", "Mollweide",
                                               "\xE2\x80\xA0 dagger's.jpg"};
    struct Case {
        const char* name;
        int64_t columns;
        int cells;
        int rows;       // rows of cells written
        int emptyCells;  // padding
    } cases[] = {{"empty.html", 3, 0, 1, 0},   {"one.html", 3, 1, 1, 2},   {"row.html", 4, 4, 1, 0},
                 {"padded.html", 4, 6, 2, 2},  {"wide.html", 12, 11, 2, 9}};
    for (const Case& c : cases) {
        const Page p = WritePage(folder, c.name, c.columns, c.cells, captions);
        EXPECT_EQ(p.tidy, "") << c.name;
        EXPECT_EQ(p.text.find('\n'), std::string::npos) << c.name;
        EXPECT_EQ(p.text.substr(p.text.size() - 7), "</html>") << c.name;
        EXPECT_EQ(Count(p.text, "<img "), c.cells) << c.name;
        EXPECT_EQ(Count(p.text, "<p><font face="), c.emptyCells) << c.name;
        EXPECT_EQ(Count(p.text, "id=\"Table_01\""), c.cells ? 1 : 0) << c.name;
        // Each image source, percent-decoded, names a file of web_images.
        for (size_t at = p.text.find("src=\""); at != std::string::npos; at = p.text.find("src=\"", at)) {
            const size_t from = at + 5, to = p.text.find('"', from);
            if (to == std::string::npos) break;
            at = to + 1;
            std::string decoded;
            const std::string src = p.text.substr(from, to - from);
            for (size_t i = 0; i < src.size(); ++i)
                if (src[i] == '%') {
                    decoded += char(std::stoi(src.substr(i + 1, 2), nullptr, 16));
                    i += 2;
                } else {
                    decoded += src[i];
                }
            EXPECT_EQ(decoded.rfind(std::string(kWebImagesFolderName) + "/", 0), 0u) << src;
            std::ofstream(folder / decoded) << "";
            EXPECT_TRUE(fs::exists(folder / decoded)) << src;
        }
    }
    const Page one = WritePage(folder, "names.html", 12, 1, {"My Map.png"});
    EXPECT_NE(one.text.find("src=\"web_images/My%20Map.jpg\""), std::string::npos);
    EXPECT_NE(one.text.find(">My Map</font>"), std::string::npos);
    EXPECT_NE(one.text.find("images from Photos &amp; &quot;Maps&quot; &lt;&eacute;t&eacute;&gt;"), std::string::npos);
    fs::remove_all(folder);
}

}  // namespace
