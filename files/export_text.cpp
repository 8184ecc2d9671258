/*
 * Gathers export text in memory and writes it to the descriptor once 64 KiB have gathered, then
 * the rest at Finish. The first failed write, format or close marks the sink, and Finish turns
 * that into writErr. GetOnDateString and HeaderComment supply the two opening comment lines.
 */
#include "files/export_text.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "common/byte_io.h"
#include "platform/host/result_codes.h"

namespace {

const char* const kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};

}  // namespace

void TextSink::Flush() {
    // After a failure nothing more is written, but the text is still cleared so it stops growing.
    if (!failed && WriteBytes(fd, text.data(), int64_t(text.size())) != 0) failed = true;
    text.clear();
}

void TextSink::Format(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n < 0) failed = true;
    else Put(line);
}

int TextSink::Finish() {
    Flush();
    if (fd < 0) return writErr;
    const off_t end = lseek(fd, 0, SEEK_CUR);
    struct stat st;
    // Only a regular file is cut at the current offset, which drops old bytes beyond what this
    // export wrote; pipes and devices are left alone.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (end < 0 || ftruncate(fd, end) != 0)) failed = true;
    if (close(fd) != 0) failed = true;
    fd = -1;
    return failed ? writErr : 0;
}

int GetOnDateString(char* buffer) {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    // A month index outside 0..11 gives an empty month name rather than reading past the table.
    const char* month = t.tm_mon >= 0 && t.tm_mon < 12 ? kMonths[t.tm_mon] : "";
    return std::snprintf(buffer, 256, "on %d %s %d at %02d:%02d:%02d", t.tm_mday, month, t.tm_year + 1900, t.tm_hour,
                         t.tm_min, t.tm_sec);
}

void HeaderComment(TextSink* s, const char* open, const char* close) {
    char date[256];
    GetOnDateString(date);
    s->Format("%sExported from Vornesk 2 / %s%s\n", open, kExportWebSite, close);
    s->Format("%s%s%s\n", open, date, close);
}
