#include "platform/late_release.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#if defined(__linux__)
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The descriptors of this process open on a file named `name` that is gone.
int OpenOnRemoved(const std::string& name) {
    int n = 0;
    DIR* d = opendir("/proc/self/fd");
    if (!d) return -1;
    while (dirent* e = readdir(d)) {
        char link[4096];
        const std::string path = std::string("/proc/self/fd/") + e->d_name;
        const ssize_t k = readlink(path.c_str(), link, sizeof link - 1);
        if (k <= 0) continue;
        link[k] = 0;
        if (std::string(link).find("/" + name + " (deleted)") != std::string::npos) ++n;
    }
    closedir(d);
    return n;
}

void WriteFile(int at, const char* name, size_t bytes) {
    const int fd = openat(at, name, O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    std::vector<char> block(size_t{1} << 20, 'x');
    for (size_t done = 0; done < bytes; done += block.size())
        ASSERT_EQ(write(fd, block.data(), std::min(block.size(), bytes - done)), ssize_t(std::min(block.size(), bytes - done)));
    ASSERT_EQ(close(fd), 0);
}

}  // namespace

// A large file's name goes at once; the file is held open until it is
// handed on, and this process keeps no descriptor of it afterwards. A small
// file is simply removed. A name that is not there fails as unlinkat does.
TEST(LateRelease, RemovesTheNameAndHandsTheBlocksOn) {
    char folder[] = "/tmp/vornesk-late-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const int at = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(at, 0);
    WriteFile(at, "large.tmp", size_t{24} << 20);
    WriteFile(at, "small.tmp", size_t{1} << 20);

    EXPECT_EQ(RemoveFileHoldingItsBlocks(at, "large.tmp"), 0);
    EXPECT_EQ(RemoveFileHoldingItsBlocks(at, "small.tmp"), 0);
    struct stat st {};
    EXPECT_NE(fstatat(at, "large.tmp", &st, 0), 0);
    EXPECT_NE(fstatat(at, "small.tmp", &st, 0), 0);
    EXPECT_EQ(OpenOnRemoved("large.tmp"), 1);
    EXPECT_EQ(OpenOnRemoved("small.tmp"), 0);
    ReleaseHeldFiles();
    EXPECT_EQ(OpenOnRemoved("large.tmp"), 0);

    errno = 0;
    EXPECT_EQ(RemoveFileHoldingItsBlocks(at, "missing.tmp"), -1);
    EXPECT_EQ(errno, ENOENT);
    ReleaseHeldFiles();
    close(at);
    rmdir(folder);
}

// Held files past the table's room are removed all the same.
TEST(LateRelease, MoreFilesThanTheTableHolds) {
    char folder[] = "/tmp/vornesk-late-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const int at = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(at, 0);
    // Sparse files: their size is what counts, not their blocks.
    for (int i = 0; i < 70; ++i) {
        const std::string name = "f" + std::to_string(i);
        const int fd = openat(at, name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, off_t{32} << 20), 0);
        close(fd);
    }
    for (int i = 0; i < 70; ++i) EXPECT_EQ(RemoveFileHoldingItsBlocks(at, ("f" + std::to_string(i)).c_str()), 0);
    ReleaseHeldFiles();
    for (int i = 0; i < 70; ++i) EXPECT_EQ(OpenOnRemoved("f" + std::to_string(i)), 0) << i;
    DIR* d = fdopendir(dup(at));
    ASSERT_NE(d, nullptr);
    int left = 0;
    while (dirent* e = readdir(d)) left += e->d_name[0] != '.';
    closedir(d);
    EXPECT_EQ(left, 0);
    close(at);
    rmdir(folder);
}

// The sync's answers: fsync's for a file, its error for a descriptor that is
// not open, and "cancelled" once the stop answers, the file intact.
bool NeverStopped(const void*) { return false; }
bool AlwaysStopped(const void*) { return true; }

TEST(LateRelease, SyncAnswersAsFsyncOrStops) {
    char path[] = "/tmp/vornesk-sync-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "abc", 3), 3);
    EXPECT_EQ(SyncAskingTheStop(fd, NeverStopped, nullptr), 0);
    EXPECT_EQ(SyncAskingTheStop(fd, nullptr, nullptr), 0);
    EXPECT_EQ(SyncAskingTheStop(fd, AlwaysStopped, nullptr), ECANCELED);
    // Many in turn: a slot given up is free again once its child is done.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(SyncAskingTheStop(fd, NeverStopped, nullptr), 0) << i;
    // The descriptor stays this process's, and the file as written.
    char back[4] = {};
    EXPECT_EQ(pread(fd, back, 3, 0), 3);
    EXPECT_STREQ(back, "abc");
    close(fd);
    unlink(path);
    EXPECT_EQ(SyncAskingTheStop(fd, NeverStopped, nullptr), EBADF);
}
#endif
