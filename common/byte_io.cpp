/*
 * Reads and writes fixed-size fields over raw POSIX descriptors and turns their outcomes into the
 * result codes of byte_io.h. ReadFully and WriteBytes are the only loops that call read(2) and
 * write(2); every field reader goes through ReadExactly, and every writer goes through WriteBytes.
 * WriteBytes also records the failed write's errno in a process-wide word that a file layer later
 * takes. ByteTatter buffers byte-at-a-time traffic in 400-byte blocks, writing multi-byte values
 * low byte first. A test hook lets chosen write steps report an injected failure.
 */
#include "common/byte_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// The error number passes through int16_t before it is widened back to int.
static int ErrnoCode() { return static_cast<int16_t>(errno); }

// Reads until n bytes arrived, the file ends or the read fails; a signal
// interrupting the read is not a failure.
static int64_t ReadFully(int fd, void* buf, int64_t n) {
    // A short count means end of file; -1 means failure, and the bytes already read are not
    // reported.
    int64_t got = 0;
    while (got < n) {
        const ssize_t r = read(fd, static_cast<char*>(buf) + got, static_cast<size_t>(n - got));
        if (r < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (r == 0) break;
        got += r;
    }
    return got;
}

static int ReadExactly(int fd, void* buf, int64_t n) {
    const int64_t got = ReadFully(fd, buf, n);
    if (got < 0) return ErrnoCode();
    return got < n ? kQevEndOfFile : 0;
}

int QevFSRead(int fd, int64_t* count, void* buf) {
    if (!count || !buf) return kQevNullBuffer;
    const int64_t want = *count;
    const int64_t got = ReadFully(fd, buf, want);
    *count = got;
    // After a failure *count is -1 even though some bytes may already be in buf.
    if (got < 0) return ErrnoCode();
    return got < want ? kQevEndOfFile : 0;
}

int WriteBytes(int fd, const void* buf, int64_t n) {
    if (!buf) return kQevNullBuffer;
    int64_t done = 0;
    while (done < n) {
        const ssize_t w = write(fd, static_cast<const char*>(buf) + done, static_cast<size_t>(n - done));
        if (w < 0) {
            if (errno == EINTR) continue;
            // Recorded before ErrnoCode so TakeWriteFailure can later give the system's reason.
            NoteWriteFailure(errno);
            return ErrnoCode();
        }
        // A write that accepts nothing would otherwise loop forever.
        if (w == 0) return kQevEndOfFile;
        done += w;
    }
    return 0;
}

int QevFSWrite(int fd, int64_t count, const void* buf) { return WriteBytes(fd, buf, count); }

int ReadBytes(int fd, void* buf, int64_t n) {
    if (!buf) return kQevNullBuffer;
    return ReadExactly(fd, buf, n);
}

void ReverseWord(void* p) {
    unsigned char* b = static_cast<unsigned char*>(p);
    std::swap(b[0], b[3]);
    std::swap(b[1], b[2]);
}
void ReverseShort(void* p) {
    unsigned char* b = static_cast<unsigned char*>(p);
    std::swap(b[0], b[1]);
}

int32_t make_native_SInt32_bigendian(int32_t v) {
    return static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(v)));
}
int16_t make_SInt16_bigendian(int32_t v) {
    return static_cast<int16_t>(__builtin_bswap16(static_cast<uint16_t>(v)));
}

static uint32_t BigEndianWord(const unsigned char* b) {
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
}
static void PutBigEndianWord(uint32_t v, unsigned char* b) {
    b[0] = static_cast<unsigned char>(v >> 24);
    b[1] = static_cast<unsigned char>(v >> 16);
    b[2] = static_cast<unsigned char>(v >> 8);
    b[3] = static_cast<unsigned char>(v);
}

// Reads a 4-byte field as an unsigned word in the given byte order.
static int ReadWord(uint32_t* w, int fd, bool bigEndian) {
    unsigned char b[4];
    const int err = ReadExactly(fd, b, 4);
    if (err) return err;
    *w = bigEndian ? BigEndianWord(b)
                   : (uint32_t(b[3]) << 24) | (uint32_t(b[2]) << 16) | (uint32_t(b[1]) << 8) | b[0];
    return 0;
}

static int WriteWord(uint32_t w, int fd, bool bigEndian) {
    unsigned char b[4];
    PutBigEndianWord(w, b);
    // PutBigEndianWord always lays the word out big-endian, so little-endian output is the same
    // four bytes reversed.
    if (!bigEndian) {
        std::swap(b[0], b[3]);
        std::swap(b[1], b[2]);
    }
    return WriteBytes(fd, b, 4);
}

int NewRdSInt32(int32_t* dst, int fd) {
    if (!dst) return kQevNullBuffer;
    uint32_t w;
    const int err = ReadWord(&w, fd, true);
    if (!err) *dst = static_cast<int32_t>(w);
    return err;
}

int NewRdShort(int16_t* dst, int fd) {
    if (!dst) return kQevNullBuffer;
    unsigned char b[2];
    const int err = ReadExactly(fd, b, 2);
    // Bytes FF FE give 0xFFFE, which becomes -2 once narrowed to int16_t.
    if (!err) *dst = static_cast<int16_t>((b[0] << 8) | b[1]);
    return err;
}

int RdByte(uint8_t* dst, int fd) {
    if (!dst) return kQevNullBuffer;
    uint8_t b;
    const int err = ReadExactly(fd, &b, 1);
    if (!err) *dst = b;
    return err;
}

int NEXTBYTE(int fd) {
    uint8_t b;
    // End of file and read failure both collapse to -1, so a caller cannot tell them apart.
    return ReadExactly(fd, &b, 1) ? -1 : b;
}

int ForkableRdLong(int32_t* dst, int fd, void*, int fork) {
    if (fork) return kQevForkRefused;
    return NewRdSInt32(dst, fd);
}

int IgnoreBytes(int64_t count, int fd) {
    if (count <= 0) return 0;
    unsigned char block[256];
    int err = 0;
    // Skips by reading rather than seeking. A failure is remembered, but every remaining byte is
    // still attempted. With count 512 this reads one 256-byte block and then 256 single bytes,
    // because the loop needs more than 256 left.
    while (count > 256) {
        const int e = ReadExactly(fd, block, 256);
        if (e && !err) err = e;
        count -= 256;
    }
    while (count-- > 0) {
        const int e = ReadExactly(fd, block, 1);
        if (e && !err) err = e;
    }
    return err;
}

int wrSInt32(int32_t v, int fd) { return WriteWord(static_cast<uint32_t>(v), fd, true); }
int wrSInt32_little_endian(int32_t v, int fd) { return WriteWord(static_cast<uint32_t>(v), fd, false); }

int wrShort(int32_t v, int fd) {
    const unsigned char b[2] = {static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
    return WriteBytes(fd, b, 2);
}

int wrByte(int32_t v, int fd) {
    const unsigned char b = static_cast<unsigned char>(v);
    return WriteBytes(fd, &b, 1);
}

// Stops at the first failed chunk; count may still be positive then.
int wrPadBytes(int64_t count, int fd) {
    static const unsigned char zeros[512] = {};
    int err = 0;
    while (count > 0 && !err) {
        const int64_t n = count < 512 ? count : 512;
        err = WriteBytes(fd, zeros, n);
        count -= n;
    }
    return err;
}

// The product is formed in single precision and truncated toward zero;
// values beyond the word's range saturate instead of overflowing.
int32_t SmallFloatWord(float v) {
    const float scaled = v * 100000.0f;
    if (std::isnan(scaled)) return 0;
    // 2147483647.0f rounds to 2^31 in single precision, so >= catches the first value that would
    // not fit. For example, 1.5 gives 150000, and -0.000019 gives -1.9, which truncates to -1.
    if (scaled >= 2147483647.0f) return INT32_MAX;
    if (scaled <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(scaled);
}

int wrSmallFloat(float v, int fd) { return wrSInt32(SmallFloatWord(v), fd); }

int rdSmallFloat(float* dst, int fd) {
    if (!dst) return kQevNullBuffer;
    int32_t w;
    const int err = NewRdSInt32(&w, fd);
    // The product is formed in double and then narrowed, so 150000 reads back as 1.5.
    if (!err) *dst = static_cast<float>(w * 1e-5);
    return err;
}

static int WriteFloat(float v, int fd, bool bigEndian) {
    uint32_t w;
    // Copies the bit pattern, so the file holds the IEEE single exactly, NaNs included.
    std::memcpy(&w, &v, 4);
    return WriteWord(w, fd, bigEndian);
}
static int ReadFloat(float* dst, int fd, bool bigEndian) {
    if (!dst) return kQevNullBuffer;
    uint32_t w;
    const int err = ReadWord(&w, fd, bigEndian);
    if (!err) std::memcpy(dst, &w, 4);
    return err;
}

int wrIEEEFloatSingle(float v, int fd) { return WriteFloat(v, fd, true); }
int rdIEEEFloatSingle(float* dst, int fd) { return ReadFloat(dst, fd, true); }
int wrIEEEFloatSingle_little_endian(float v, int fd) { return WriteFloat(v, fd, false); }
int rdIEEEFloatSingle_little_endian(float* dst, int fd) { return ReadFloat(dst, fd, false); }

int wrCString(const char* s, int fd) {
    if (!s) return kQevNullBuffer;
    const int16_t n = qev_PIstrlen(s);
    int err = WriteBytes(fd, s, n);
    if (!err) err = wrByte(0, fd);  // the string may be longer than the scan
    return err;
}

int wrCStringWithoutNull(const char* s, int fd) {
    if (!s) return kQevNullBuffer;
    return WriteBytes(fd, s, qev_PIstrlen(s));
}

int wrStr255(const unsigned char* p, int fd) {
    if (!p) return kQevNullBuffer;
    // All 256 bytes are written whatever the length byte says.
    return WriteBytes(fd, p, 256);
}

int rdStr255(unsigned char* p, int fd) {
    if (!p) return kQevNullBuffer;
    p[0] = 0;
    Str255 tmp;
    // Reading into tmp keeps a partial read out of p, which is left as the empty string.
    const int err = ReadExactly(fd, tmp, 256);
    if (!err) std::memcpy(p, tmp, 256);
    return err;
}

int rdCStringGivenLength(char* buf, int64_t length, int fd, void*, int fork) {
    if (!buf) return kQevNullBuffer;
    buf[0] = 0;
    if (fork == 2) return kQevNullBuffer;
    // A negative length reads nothing and reports success with buf empty.
    if (length < 0) return 0;
    const int err = ReadExactly(fd, buf, length + 1);
    // A damaged file may lack the terminator; never hand back an open string.
    if (err) buf[0] = 0;
    else buf[length] = 0;
    return err;
}

// The alias argument is ignored; a zero word fills its 4 bytes.
int wrAlias(const void*, int fd) { return wrSInt32(0, fd); }

int QevCloseFile(int fd) {
    close(fd);
    return 0;
}

int TruncateFile(int fd) {
    const off_t pos = lseek(fd, 0, SEEK_CUR);
    if (pos < 0) return -1;
    // Cuts the file at the current offset; the result is 0 or -1, not an error number.
    return ftruncate(fd, pos);
}

void TatStart(ByteTatter* t, int fd) {
    t->writeCount = 0;
    t->bytesLeft = 0;
    t->readPos = 0;
    t->fd = fd;
    t->error = 0;
}

int TatWrFlush(ByteTatter* t) {
    if (t->writeCount > 0) {
        const int err = WriteBytes(t->fd, t->buffer, t->writeCount);
        // Only the first failure is kept. The buffer is emptied even when its write failed, so
        // later bytes still go out.
        if (err && !t->error) t->error = err;
        t->writeCount = 0;
    }
    return t->error;
}
int TatWrFinish(ByteTatter* t) { return TatWrFlush(t); }

void TatWr1Byte(int b, ByteTatter* t) {
    t->buffer[t->writeCount++] = static_cast<unsigned char>(b);
    // A full buffer is written as soon as the 400th byte arrives.
    if (t->writeCount >= static_cast<int64_t>(sizeof t->buffer)) TatWrFlush(t);
}

void TatWrShort(int v, ByteTatter* t) {
    // Low byte first, unlike wrShort.
    TatWr1Byte(v & 0xFF, t);
    TatWr1Byte((v >> 8) & 0xFF, t);
}

void TatWrSint32(int32_t v, ByteTatter* t) {
    const uint32_t u = static_cast<uint32_t>(v);
    // Also little-endian: 0x01020304 goes out as 04 03 02 01.
    for (int shift = 0; shift < 32; shift += 8) TatWr1Byte(static_cast<int>((u >> shift) & 0xFF), t);
}

void TatRdRefreshBuffer(ByteTatter* t) {
    const int64_t got = ReadFully(t->fd, t->buffer, sizeof t->buffer);
    // A failed read is treated like end of file: the buffer is left empty.
    t->bytesLeft = got < 0 ? 0 : got;
    t->readPos = 0;
}

int TatRdByte(ByteTatter* t) {
    if (t->bytesLeft < 1) TatRdRefreshBuffer(t);
    // When a refill brings nothing, every later call tries the read again.
    if (t->bytesLeft < 1) return -1;
    t->bytesLeft--;
    return t->buffer[t->readPos++];
}

namespace {
WriteFailureHook gWriteFailureHook = nullptr;
// With no hook installed, every step reports 0 and runs.
int Injected(WriteStep step) { return gWriteFailureHook ? gWriteFailureHook(step) : 0; }
// Written by whichever thread's write failed; a plain word is enough, since
// the file layer asks only after its writer has returned.
std::atomic<int> gLastWriteFailure{0};
}  // namespace

void SetWriteFailureHook(WriteFailureHook hook) { gWriteFailureHook = hook; }
int InjectedWriteFailure(WriteStep step) { return Injected(step); }

void NoteWriteFailure(int error) { gLastWriteFailure.store(error, std::memory_order_relaxed); }
// The exchange clears the word, so each failure is taken only once.
int TakeWriteFailure() { return gLastWriteFailure.exchange(0, std::memory_order_relaxed); }
