#include "platform/late_release.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#endif

// The sanitizers keep state per thread that a child sharing the memory
// would corrupt: built with them, the work is done here.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VORNESK_NO_HELPER_CHILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define VORNESK_NO_HELPER_CHILD 1
#endif
#endif

namespace {
constexpr int kHeldMax = 64;
constexpr long long kHoldFrom = 16ll << 20;
int gHeld[kHeldMax];
std::atomic<int> gHeldCount{0};

#if defined(__linux__) && defined(CLONE_VM) && !defined(VORNESK_NO_HELPER_CHILD)
#define VORNESK_HELPER_CHILD 1

// A child's work, the files it keeps open, and its stacks. A first child
// makes the working one and ends at once, so that this process leaves no
// child unwaited (the working one's parent becomes the system's).
struct HelperChild {
    int (*work)(HelperChild*) = nullptr;
    int files[kHeldMax] = {};
    int fileCount = 0;
    pid_t owner = 0;
    // The sync's: 0 free, 1 running, 2 done, 3 given up by the owner.
    std::atomic<int> state{0};
    int result = 0;
    alignas(64) char firstStack[16 * 1024];
    alignas(64) char stack[64 * 1024];
};

bool Keeps(const HelperChild& c, int fd) {
    for (int i = 0; i < c.fileCount; ++i)
        if (c.files[i] == fd) return true;
    return false;
}

// Closes every descriptor but the child's files: a pipe that someone reads
// to its end (a terminal's, a caller's) must not wait for the child.
void CloseAllBut(const HelperChild& c) {
    long maxFd = sysconf(_SC_OPEN_MAX);
    if (maxFd < 0 || maxFd > 65536) maxFd = 65536;
    for (int fd = 0; fd < maxFd;) {
        if (Keeps(c, fd)) {
            ++fd;
            continue;
        }
        int next = fd + 1;
        while (next < maxFd && !Keeps(c, next)) ++next;
        bool closed = false;
#if defined(SYS_close_range)
        closed = syscall(SYS_close_range, unsigned(fd), next == maxFd ? ~0u : unsigned(next - 1), 0u) == 0;
#endif
        if (!closed)
            for (int k = fd; k < next; ++k) close(k);
        fd = next;
    }
}

int Working(void* child) {
    auto* c = static_cast<HelperChild*>(child);
    CloseAllBut(*c);
    return c->work(c);
}

int First(void* child) {
    auto* c = static_cast<HelperChild*>(child);
    return clone(Working, c->stack + sizeof c->stack, CLONE_VM, c) > 0 ? 0 : 1;
}

// Valgrind runs a program's threads itself and ends the program at a child
// that shares its memory without being one of its threads: under it (its
// preloaded library says so), the work is done here.
const bool gUnderValgrind = [] {
    const char* preload = std::getenv("LD_PRELOAD");
    return preload && std::strstr(preload, "vgpreload");
}();

// Starts the child's work; false where no child could be made. The children
// take no signal: a second Ctrl-C to the terminal's process group must not
// run this program's handlers in them.
bool StartHelper(HelperChild* c) {
    if (gUnderValgrind) return false;
    c->owner = getpid();
    sigset_t all, old;
    sigfillset(&all);
    sigprocmask(SIG_SETMASK, &all, &old);
    const int first = clone(First, c->firstStack + sizeof c->firstStack, CLONE_VM, c);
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

// Waits until the process `owner` has ended, or `ms` milliseconds.
void WaitForTheEndOf(pid_t owner, int ms) {
#if defined(SYS_pidfd_open)
    const int ended = int(syscall(SYS_pidfd_open, owner, 0));
    if (ended >= 0) {
        pollfd wait{ended, POLLIN, 0};
        while (poll(&wait, 1, ms) < 0 && errno == EINTR) {
        }
        close(ended);
        return;
    }
#endif
    const timespec pause{0, 5000000};
    for (int waited = 0; waited < ms && kill(owner, 0) == 0; waited += 5) nanosleep(&pause, nullptr);
}

HelperChild gReleaser;
std::atomic<bool> gReleaserBusy{false};

// The held files closed once the program has ended: the writer of a stopped
// file may still hold it open, and the program's end closes whatever is
// left. A program that goes on (a dialog's host) has closed its copies
// within ten seconds.
int Release(HelperChild* c) {
    WaitForTheEndOf(c->owner, 10000);
    for (int i = 0; i < c->fileCount; ++i) close(c->files[i]);
    gReleaserBusy.store(false);
    return 0;
}

constexpr int kSyncers = 4;
HelperChild gSyncers[kSyncers];

int Sync(HelperChild* c) {
    c->result = fsync(c->files[0]) == 0 ? 0 : errno;
    close(c->files[0]);
    int running = 1;
    // Given up meanwhile: nobody reads the result, and the slot is free.
    if (!c->state.compare_exchange_strong(running, 2)) c->state.store(0);
    return 0;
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
#if defined(VORNESK_HELPER_CHILD)
    if (count > 0 && !gReleaserBusy.exchange(true)) {
        for (int i = 0; i < count; ++i) gReleaser.files[i] = files[i];
        gReleaser.fileCount = count;
        gReleaser.work = Release;
        if (StartHelper(&gReleaser)) {
            for (int i = 0; i < count; ++i) close(files[i]);
            errno = savedErrno;
            return;
        }
        gReleaserBusy.store(false);
    }
#endif
    for (int i = 0; i < count; ++i) close(files[i]);
    errno = savedErrno;
}

int SyncAskingTheStop(int fd, bool (*stopped)(const void*), const void* context) {
#if defined(VORNESK_HELPER_CHILD)
    for (HelperChild& c : gSyncers) {
        int free = 0;
        if (!c.state.compare_exchange_strong(free, 1)) continue;
        // The child's own descriptor of the file, which it closes.
        const int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (own < 0) {
            c.state.store(0);
            break;
        }
        c.files[0] = own;
        c.fileCount = 1;
        c.work = Sync;
        if (!StartHelper(&c)) {
            close(own);
            c.state.store(0);
            break;
        }
        close(own);
        const timespec pause{0, 2000000};
        for (;;) {
            if (c.state.load() == 2) {
                const int result = c.result;
                c.state.store(0);
                return result;
            }
            if (stopped && stopped(context)) {
                int running = 1;
                if (c.state.compare_exchange_strong(running, 3)) return ECANCELED;
                continue;  // done just now
            }
            nanosleep(&pause, nullptr);
        }
    }
#endif
    if (stopped && stopped(context)) return ECANCELED;
    return fsync(fd) == 0 ? 0 : errno;
}
