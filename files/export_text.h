// The text every polyhedron export writes: gathered in memory and written in
// large pieces, with the header comment of its first lines.
#pragma once

#include <cstddef>
#include <string>

// The site named in the first comment line of every export.
inline constexpr char kExportWebSite[] = "https://vornesk.example.org/";

// "on 8 December 2026 at 07:05:09": the local date and time with English
// month names in any locale, 24-hour clock. Writes at most 256 bytes with the
// terminator; returns the length as snprintf does.
int GetOnDateString(char* buffer);

// Text gathered in memory and written in large pieces; the first failure
// is kept and reported by Finish, which truncates the file at its end and
// closes the descriptor on every path: 0, or writErr when a write, the
// truncation or the close failed.
struct TextSink {
    static constexpr size_t kFlushBytes = 1 << 16;
    int fd;
    std::string text;
    bool failed = false;

    explicit TextSink(int descriptor) : fd(descriptor) { text.reserve(kFlushBytes + 1024); }
    void Flush();
    void Put(const char* s) {
        text += s;
        if (text.size() >= kFlushBytes) Flush();
    }
    void Put(const std::string& s) { Put(s.c_str()); }
    [[gnu::format(printf, 2, 3)]] void Format(const char* format, ...);
    int Finish();
};

// The two comment lines an export starts with (site, then date), each
// between `open` and `close`.
void HeaderComment(TextSink* s, const char* open, const char* close);
