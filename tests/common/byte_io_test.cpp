/*
 * Tests the descriptor-based binary readers and writers: fixed-width integers and floats in big-
 * or little-endian order, a scaled fixed-point "small float", C and length-prefixed strings,
 * padding, and the ByteTatter buffer that batches single-byte writes and reads into blocks. Each
 * test uses a fresh temporary file through its raw descriptor. It writes with the wr* functions,
 * then inspects the bytes, rewinds and reads back with the rd* functions, or hands the file to
 * Python's struct module as an independent decoder. Failed reads must return kQevEndOfFile or the
 * system errno; numbers keep their old value and strings become empty.
 */
#include "common/byte_io.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A temporary file, removed at the end of the test.
struct TempFile {
    std::string path;
    int fd = -1;
    TempFile() {
        // mkstemp replaces the trailing X's with a unique suffix and opens the file, so the
        // descriptor is ready as soon as the constructor returns.
        char name[] = "/tmp/vk_byteio_XXXXXX";
        fd = mkstemp(name);
        path = name;
    }
    // Runs even when an assertion ends the test early, so no file is left behind.
    ~TempFile() {
        if (fd >= 0) close(fd);
        unlink(path.c_str());
    }
    // Reopens the file by path with stdio, so it sees everything written so far without moving the
    // descriptor's shared offset.
    std::vector<unsigned char> Bytes() const {
        std::vector<unsigned char> out;
        FILE* f = fopen(path.c_str(), "rb");
        int c;
        while (f && (c = fgetc(f)) != EOF) out.push_back(static_cast<unsigned char>(c));
        if (f) fclose(f);
        return out;
    }
    void Rewind() const { lseek(fd, 0, SEEK_SET); }
    // An ASSERT here returns only from this helper, not from the calling test. On success it
    // rewinds, so the next read starts at byte 0.
    void Write(const std::vector<unsigned char>& b) const {
        ASSERT_EQ(write(fd, b.data(), b.size()), ssize_t(b.size()));
        Rewind();
    }
};

using Bytes = std::vector<unsigned char>;

// Each case gets its own file. The writers keep only the low bits they need: wrShort(0x12345678)
// writes 0x56 0x78, and wrByte(0x1FF) writes 0xFF. A negative pad count writes nothing and still
// returns 0, and wrAlias(nullptr) writes four zero bytes.
TEST(ByteIO, WritersProduceTheDocumentedBytes) {
    struct Case {
        const char* what;
        int (*write)(int fd);
        Bytes expected;
    } cases[] = {
        {"wrSInt32", [](int fd) { return wrSInt32(0x01020304, fd); }, {1, 2, 3, 4}},
        {"wrSInt32_le", [](int fd) { return wrSInt32_little_endian(0x01020304, fd); }, {4, 3, 2, 1}},
        {"wrShort", [](int fd) { return wrShort(0x12345678, fd); }, {0x56, 0x78}},
        {"wrByte", [](int fd) { return wrByte(0x1FF, fd); }, {0xFF}},
        {"small 1.5", [](int fd) { return wrSmallFloat(1.5f, fd); }, {0x00, 0x02, 0x49, 0xF0}},
        {"small -2.5", [](int fd) { return wrSmallFloat(-2.5f, fd); }, {0xFF, 0xFC, 0x2F, 0x70}},
        {"ieee", [](int fd) { return wrIEEEFloatSingle(1.0f, fd); }, {0x3F, 0x80, 0, 0}},
        {"ieee le", [](int fd) { return wrIEEEFloatSingle_little_endian(1.0f, fd); }, {0, 0, 0x80, 0x3F}},
        {"cstring", [](int fd) { return wrCString("ab", fd); }, {'a', 'b', 0}},
        {"no null", [](int fd) { return wrCStringWithoutNull("ab", fd); }, {'a', 'b'}},
        {"pad", [](int fd) { return wrPadBytes(3, fd); }, {0, 0, 0}},
        {"pad none", [](int fd) { return wrPadBytes(-2, fd); }, {}},
        {"alias", [](int fd) { return wrAlias(nullptr, fd); }, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        TempFile f;
        EXPECT_EQ(c.write(f.fd), 0) << c.what;
        EXPECT_EQ(f.Bytes(), c.expected) << c.what;
    }
    // A null string is reported with 99. Descriptor 1 is standard output.
    EXPECT_EQ(wrCString(nullptr, 1), 99);
    EXPECT_EQ(wrStr255(nullptr, 1), 99);
}

// A file written by the writers, decoded by Python's struct module.
TEST(ByteIO, BigEndianFileDecodesIndependently) {
    // Skipped, not failed, when python3 cannot be run.
    if (std::system("python3 -c 'import struct' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
    TempFile f;
    const int32_t words[] = {0, 1, -1, 48, 0x7FFFFFFF, INT32_MIN, 123456789, -98765};
    for (int32_t w : words) wrSInt32(w, f.fd);
    wrShort(-2, f.fd);
    wrSmallFloat(3.25f, f.fd);
    wrIEEEFloatSingle(-0.75f, f.fd);
    // '>8ihif' is big-endian: eight 32-bit ints, a 16-bit short, a 32-bit int holding the small
    // float, and a 32-bit float, 42 bytes in all. unpack rejects a file of any other length. The
    // expected line shows 3.25 stored as the integer 325000, a scale of 100000.
    const std::string cmd = "python3 -c \"import struct,sys; d=open(sys.argv[1],'rb').read(); "
                            "print(' '.join(str(v) for v in struct.unpack('>8ihif', d)))\" " + f.path;
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[512] = {};
    ASSERT_NE(fgets(line, sizeof line, p), nullptr);
    EXPECT_EQ(pclose(p), 0);
    EXPECT_STREQ(line, "0 1 -1 48 2147483647 -2147483648 123456789 -98765 -2 325000 -0.75\n");
}

TEST(ByteIO, ReadersRoundTrip) {
    TempFile f;
    wrSInt32(-123456, f.fd);
    wrShort(-300, f.fd);
    wrByte(200, f.fd);
    wrSmallFloat(-2.5f, f.fd);
    wrIEEEFloatSingle(6.5f, f.fd);
    wrIEEEFloatSingle_little_endian(-1.25f, f.fd);
    wrCString("hello", f.fd);
    Str255 s = {3, 'a', 'b', 'c'};
    wrStr255(s, f.fd);
    // The reads below share the file offset with the writes, so they must come in the same order,
    // one for each value written.
    f.Rewind();

    int32_t i32 = 0;
    int16_t i16 = 0;
    uint8_t u8 = 0;
    float small = 0, ieee = 0, ieeeLe = 0;
    char text[6];
    Str255 back;
    EXPECT_EQ(NewRdSInt32(&i32, f.fd), 0);
    EXPECT_EQ(NewRdShort(&i16, f.fd), 0);
    EXPECT_EQ(RdByte(&u8, f.fd), 0);
    EXPECT_EQ(rdSmallFloat(&small, f.fd), 0);
    EXPECT_EQ(rdIEEEFloatSingle(&ieee, f.fd), 0);
    EXPECT_EQ(rdIEEEFloatSingle_little_endian(&ieeeLe, f.fd), 0);
    // Five characters go into a six-byte buffer; the reader adds the terminator, as the
    // unterminated-string test also shows.
    EXPECT_EQ(rdCStringGivenLength(text, 5, f.fd, nullptr, 0), 0);
    EXPECT_EQ(rdStr255(back, f.fd), 0);
    EXPECT_EQ(i32, -123456);
    EXPECT_EQ(i16, -300);
    EXPECT_EQ(u8, 200);
    EXPECT_FLOAT_EQ(small, -2.5f);
    EXPECT_EQ(ieee, 6.5f);
    EXPECT_EQ(ieeeLe, -1.25f);
    EXPECT_STREQ(text, "hello");
    // The first byte of a Str255 is its length, so four bytes cover the whole string of 3.
    EXPECT_EQ(memcmp(back, s, 4), 0);
    EXPECT_EQ(NEXTBYTE(f.fd), -1);  // end of file
}

TEST(ByteIO, SmallFloatReadIsScaledInDouble) {
    TempFile f;
    f.Write({0x00, 0x01, 0x86, 0xA0});
    float v = 0;
    EXPECT_EQ(rdSmallFloat(&v, f.fd), 0);
    EXPECT_EQ(v, 1.0f);
    // Values past the 32-bit range saturate at INT32_MAX or INT32_MIN instead of wrapping.
    EXPECT_EQ(SmallFloatWord(1e30f), INT32_MAX);  // saturates instead of overflowing
    EXPECT_EQ(SmallFloatWord(-1e30f), INT32_MIN);
}

// A short read is reported and the destination keeps its old value.
TEST(ByteIO, ShortReadsAreReportedAndKeepTheOldValue) {
    TempFile f;
    // Three bytes only, so every 4-byte read runs short.
    f.Write({0xAA, 0xBB, 0xCC});
    int32_t i32 = 77;
    EXPECT_EQ(NewRdSInt32(&i32, f.fd), kQevEndOfFile);
    EXPECT_EQ(i32, 77);
    f.Rewind();
    EXPECT_EQ(ForkableRdLong(&i32, f.fd, nullptr, 1), 999);
    float fl = 4.0f;
    EXPECT_EQ(rdSmallFloat(&fl, f.fd), kQevEndOfFile);
    EXPECT_EQ(fl, 4.0f);
    f.Rewind();
    EXPECT_EQ(rdIEEEFloatSingle(&fl, f.fd), kQevEndOfFile);
    EXPECT_EQ(fl, 4.0f);
    f.Rewind();
    int16_t i16 = 5;
    uint8_t u8 = 9;
    // The first two bytes form a big-endian short, 0xAABB. The next short read fails with one byte
    // left and consumes it, which is why RdByte then finds the end.
    EXPECT_EQ(NewRdShort(&i16, f.fd), 0);
    EXPECT_EQ(i16, int16_t(0xAABB));
    EXPECT_EQ(NewRdShort(&i16, f.fd), kQevEndOfFile);
    EXPECT_EQ(i16, int16_t(0xAABB));
    EXPECT_EQ(RdByte(&u8, f.fd), kQevEndOfFile);
    EXPECT_EQ(u8, 9);
    f.Rewind();
    Str255 s = {2, 'o', 'k'};
    EXPECT_EQ(rdStr255(s, f.fd), kQevEndOfFile);
    // On a short read, rdStr255 sets the length byte to 0 and rdCStringGivenLength sets the first
    // character to 0, so the caller sees an empty string instead of stale text.
    EXPECT_EQ(s[0], 0);
    f.Rewind();
    char buf[10] = "xxxxxxxxx";
    EXPECT_EQ(rdCStringGivenLength(buf, 8, f.fd, nullptr, 0), kQevEndOfFile);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(rdCStringGivenLength(buf, 8, f.fd, nullptr, 2), 99);
    f.Rewind();
    int64_t count = 10;
    unsigned char raw[10];
    // QevFSRead reports through count how many bytes it actually got, here 3 of the 10 asked for.
    EXPECT_EQ(QevFSRead(f.fd, &count, raw), kQevEndOfFile);
    EXPECT_EQ(count, 3);
    f.Rewind();
    EXPECT_EQ(ReadBytes(f.fd, raw, 4), kQevEndOfFile);
}

TEST(ByteIO, UnterminatedStringIsTerminated) {
    TempFile f;
    // Four bytes are available but only 3 are asked for. The terminator goes at buf[3], so the
    // buffer needs length + 1 bytes.
    f.Write({'a', 'b', 'c', 'd'});
    char buf[4];
    EXPECT_EQ(rdCStringGivenLength(buf, 3, f.fd, nullptr, 0), 0);
    EXPECT_STREQ(buf, "abc");
}

TEST(ByteIO, FailedReadGivesTheSystemError) {
    int32_t v = 3;
    // A bad descriptor yields the errno value EBADF itself, and the destination is untouched.
    EXPECT_EQ(NewRdSInt32(&v, -1), EBADF);
    EXPECT_EQ(v, 3);
    EXPECT_EQ(NEXTBYTE(-1), -1);
    EXPECT_NE(wrSInt32(1, -1), 0);  // a failed write is reported too
}

TEST(ByteIO, IgnoreBytesSkipsAndReportsTheEnd) {
    TempFile f;
    // Byte i holds i mod 256, so position 513 holds 1.
    Bytes data(600);
    for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<unsigned char>(i);
    f.Write(data);
    EXPECT_EQ(IgnoreBytes(513, f.fd), 0);
    EXPECT_EQ(lseek(f.fd, 0, SEEK_CUR), 513);
    EXPECT_EQ(NEXTBYTE(f.fd), 513 & 0xFF);
    EXPECT_EQ(IgnoreBytes(0, f.fd), 0);
    // After the skip and one NEXTBYTE the offset is 514, leaving only 86 bytes, so skipping 100
    // reports the end.
    EXPECT_EQ(IgnoreBytes(100, f.fd), kQevEndOfFile);
}

TEST(ByteIO, Swaps) {
    // The expected values assume a little-endian host, where converting to big-endian reverses the
    // bytes. make_SInt16_bigendian keeps the low 16 bits, 0x3480, and swaps them to 0x8034.
    EXPECT_EQ(make_native_SInt32_bigendian(0x01020304), 0x04030201);
    EXPECT_EQ(make_SInt16_bigendian(0x123480), int16_t(0x8034));
    uint32_t w = 0x11223344;
    ReverseWord(&w);
    EXPECT_EQ(w, 0x44332211u);
    uint16_t s = 0xAABB;
    ReverseShort(&s);
    EXPECT_EQ(s, 0xBBAA);
}

TEST(ByteIO, TruncateAtCurrentPosition) {
    TempFile f;
    f.Write({1, 2, 3, 4, 5});
    lseek(f.fd, 2, SEEK_SET);
    // Cuts the file at the current offset, 2, keeping the bytes before it.
    EXPECT_EQ(TruncateFile(f.fd), 0);
    EXPECT_EQ(f.Bytes(), (Bytes {1, 2}));
}

TEST(ByteIO, TatterWritesInWholeBlocks) {
    TempFile f;
    ByteTatter t;
    TatStart(&t, f.fd);
    // With 401 bytes, one full 400-byte block is written and one byte stays buffered until
    // TatWrFinish.
    for (int i = 0; i < 401; i++) TatWr1Byte(i, &t);
    EXPECT_EQ(t.writeCount, 1);
    EXPECT_EQ(f.Bytes().size(), 400u);  // one block went out the moment it filled
    // TatWrShort and TatWrSint32 write the value's bytes in memory order. On a little-endian host
    // 0x0201 comes out 01 02, so the 32-bit word is swapped first to come out 0A 0B 0C 0D.
    TatWrShort(0x0201, &t);
    TatWrSint32(make_native_SInt32_bigendian(0x0A0B0C0D), &t);
    EXPECT_EQ(TatWrFinish(&t), 0);
    const Bytes b = f.Bytes();
    ASSERT_EQ(b.size(), 407u);
    for (int i = 0; i < 401; i++) ASSERT_EQ(b[i], i & 0xFF);
    EXPECT_EQ(Bytes(b.begin() + 401, b.end()), (Bytes {1, 2, 0x0A, 0x0B, 0x0C, 0x0D}));
}

TEST(ByteIO, TatterReadsAcrossRefillsAndStopsAtTheEnd) {
    TempFile f;
    Bytes data(1000);
    for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<unsigned char>(i * 7);
    f.Write(data);
    ByteTatter t;
    TatStart(&t, f.fd);
    // 1000 bytes are read one at a time, so the buffer is refilled at least once. After the last
    // byte, every further call keeps returning -1.
    for (size_t i = 0; i < data.size(); i++) ASSERT_EQ(TatRdByte(&t), data[i]) << i;
    EXPECT_EQ(TatRdByte(&t), -1);
    EXPECT_EQ(TatRdByte(&t), -1);
}

TEST(ByteIO, TatterReportsAFailedWrite) {
    ByteTatter t;
    TatStart(&t, -1);
    // 450 bytes exceed one block, so a block write to the bad descriptor is attempted before
    // TatWrFinish, and the EBADF is reported at the finish.
    for (int i = 0; i < 450; i++) TatWr1Byte(i, &t);
    EXPECT_EQ(TatWrFinish(&t), EBADF);
}

// The descriptor-level wrappers, the refill of the read-ahead buffer, and the
// operations that stand for old toolbox calls with nothing to do here.
TEST(ByteIO, DescriptorWrappersAndRefill) {
    TempFile f;
    const Bytes data = {9, 8, 7, 6, 5};
    EXPECT_EQ(QevFSWrite(f.fd, 5, data.data()), 0);
    EXPECT_EQ(f.Bytes(), data);
    f.Rewind();
    unsigned char raw[8] = {};
    int64_t count = 3;
    // Reads three bytes and leaves the offset at 3.
    EXPECT_EQ(QevFSRead(f.fd, &count, raw), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(Bytes(raw, raw + 3), Bytes({9, 8, 7}));

    ByteTatter t;
    TatStart(&t, f.fd);
    // The refill reads from the descriptor's current offset, so it gets the remaining two bytes
    // and resets readPos to 0.
    TatRdRefreshBuffer(&t);  // the two bytes left after the read above
    EXPECT_EQ(t.bytesLeft, 2);
    EXPECT_EQ(t.readPos, 0);
    EXPECT_EQ(TatRdByte(&t), 6);
    EXPECT_EQ(TatRdByte(&t), 5);
    EXPECT_EQ(TatRdByte(&t), -1);

    EXPECT_FALSE(MacFileLegthIsZero());
    EXPECT_EQ(OmphRdLong(), 0);
    EXPECT_EQ(OmphRead(), 0);
    // Closes a duplicate, so the TempFile's own descriptor stays open for its destructor.
    const int fd = dup(f.fd);
    EXPECT_EQ(QevCloseFile(fd), 0);
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);  // closed
}

}  // namespace
