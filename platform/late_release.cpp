#include "platform/late_release.h"

#include <atomic>
#include <cerrno>

#if defined(__linux__)
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#endif

// The sanitizers keep state per thread that a child sharing the memory
// would corrupt: built with them, the files are closed here.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VORNESK_NO_RELEASING_CHILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define VORNESK_NO_RELEASING_CHILD 1
#endif
#endif

namespace {
constexpr int kHeldMax = 64;
constexpr long long kHoldFrom = 16ll << 20;
int gHeld[kHeldMax];
std::atomic<int> gHeldCount{0};

#if defined(__linux__) && defined(CLONE_VM) && !defined(VORNESK_NO_RELEASING_CHILD)
#define VORNESK_RELEASING_CHILD 1
// What the releasing child shares with this process: the files to close, a
// word this process sets once its own copies are closed, and two stacks
// (a first child makes the releasing one and ends at once, so that this
// process waits for no child and leaves no child unwaited: the releasing
// one's parent becomes the system's).
alignas(64) char gFirstStack[16 * 1024];
alignas(64) char gReleaserStack[64 * 1024];
int gChildFiles[kHeldMax];
int gChildCount = 0;
std::atomic<int> gParentClosed{0};
std::atomic<bool> gChildBusy{false};

bool Held(int fd) {
    for (int i = 0; i < gChildCount; ++i)
        if (gChildFiles[i] == fd) return true;
    return false;
}

int Releaser(void*) {
    // Everything else closed first: a pipe that someone reads to its end
    // (a terminal's, a caller's) must not wait for this child.
    long maxFd = sysconf(_SC_OPEN_MAX);
    if (maxFd < 0 || maxFd > 65536) maxFd = 65536;
    for (int fd = 0; fd < maxFd;) {
        if (Held(fd)) {
            ++fd;
            continue;
        }
        int next = fd + 1;
        while (next < maxFd && !Held(next)) ++next;
        bool closed = false;
#if defined(SYS_close_range)
        closed = syscall(SYS_close_range, unsigned(fd), next == maxFd ? ~0u : unsigned(next - 1), 0u) == 0;
#endif
        if (!closed)
            for (int k = fd; k < next; ++k) close(k);
        fd = next;
    }
    // Its copies closed after this process's, so that the blocks are freed
    // here; a process that never says so is given ten seconds.
    const timespec pause{0, 2000000};
    for (int waited = 0; gParentClosed.load() == 0 && waited < 5000; ++waited) nanosleep(&pause, nullptr);
    for (int i = 0; i < gChildCount; ++i) close(gChildFiles[i]);
    gChildBusy.store(false);
    return 0;
}

int FirstChild(void*) {
    const int pid = clone(Releaser, gReleaserStack + sizeof gReleaserStack, CLONE_VM, nullptr);
    return pid > 0 ? 0 : 1;
}

// Makes the releasing child; false where it could not be made.
bool StartReleaser() {
    // The children take no signal: a second Ctrl-C to the terminal's
    // process group must not run this program's handlers in them.
    sigset_t all, old;
    sigfillset(&all);
    sigprocmask(SIG_SETMASK, &all, &old);
    const int first = clone(FirstChild, gFirstStack + sizeof gFirstStack, CLONE_VM, nullptr);
    bool made = false;
    if (first > 0) {
        int status = 0;
        while (waitpid(first, &status, __WALL) < 0 && errno == EINTR) {
        }
        made = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
    return made;
}
#endif
}  // namespace

int RemoveFileHoldingItsBlocks(int at, const char* name) {
#if defined(__linux__)
    struct stat st {};
    if (fstatat(at, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && st.st_size >= kHoldFrom) {
        const int slot = gHeldCount.fetch_add(1);
        if (slot < kHeldMax) gHeld[slot] = openat(at, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    }
    return unlinkat(at, name, 0);
#else
    (void)at, (void)name;
    errno = ENOSYS;
    return -1;
#endif
}

void ReleaseHeldFiles() {
    const int savedErrno = errno;
    int n = gHeldCount.exchange(0);
    if (n > kHeldMax) n = kHeldMax;
    int files[kHeldMax];
    int count = 0;
    for (int i = 0; i < n; ++i)
        if (gHeld[i] >= 0) files[count++] = gHeld[i];
#if defined(VORNESK_RELEASING_CHILD)
    if (count > 0 && !gChildBusy.exchange(true)) {
        for (int i = 0; i < count; ++i) gChildFiles[i] = files[i];
        gChildCount = count;
        gParentClosed.store(0);
        if (StartReleaser()) {
            for (int i = 0; i < count; ++i) close(files[i]);
            gParentClosed.store(1);
            errno = savedErrno;
            return;
        }
        gChildBusy.store(false);
    }
#endif
    for (int i = 0; i < count; ++i) close(files[i]);
    errno = savedErrno;
}
