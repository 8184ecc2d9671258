#include "files/file_set.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <random>
#include <thread>

#include "common/byte_io.h"
#include "files/file_layer.h"
#include "platform/late_release.h"
#include "platform/signal_gate.h"

// One temporary file of an open set, or a folder the set made, as the
// signal handler sees it: the handler only reads the list and removes the
// files of the live entries, then the folders, each by its name in the
// folder that holds it (open), so that it is found there even once that
// folder has moved.
struct FileSetTemporary {
    std::atomic<FileSetTemporary*> next{nullptr};
    std::atomic<bool> live{true};
    bool folder = false;
    int at = -1;
    char name[NAME_MAX + 1] = {};
};

namespace {

// The signals whose default action ends the program and that a program may
// catch; the faults (SIGSEGV...) are left to whoever handles them.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2,
                                  SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO, SIGPWR, SIGSTKFLT};

std::atomic<FileSetTemporary*> gTemporaries{nullptr};
std::atomic<int> gHandlersRunning{0};

// Guards the list's links and the installed handlers against other threads
// writing sets (never taken by the handler).
std::mutex gRegistry;
int gOpenSets = 0;
struct sigaction gPrevious[_NSIG];
bool gInstalled[_NSIG];

// Removing a file whose blocks are on the disk waits a millisecond or more
// on some file systems, and a set may hold hundreds: while sets are open,
// threads stand by to remove the files of the list together when a handler
// asks them through a pipe (write and read are safe in a handler), a share
// of the list for each byte it writes (the byte names the share), and tell
// it through another as each share is done.
constexpr int kRemovers = 8;
int gAsk[2] = {-1, -1};
int gDone[2] = {-1, -1};
std::vector<std::thread> gRemovers;
pid_t gRemoversProcess = 0;  // a child forked meanwhile has no such threads

// Entries first, first + step, ... of the list: its live files removed.
void RemoveListFiles(int first, int step) {
    int i = 0;
    for (FileSetTemporary* t = gTemporaries.load(); t; t = t->next.load(), ++i)
        if (i % step == first && t->live.load() && !t->folder) RemoveFileHoldingItsBlocks(t->at, t->name);
}

void Remover() {
    for (;;) {
        char share = 0;
        const ssize_t n = read(gAsk[0], &share, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n != 1 || share < 'a' || share >= 'a' + kRemovers) return;
        RemoveListFiles(share - 'a', kRemovers);
        const char done = 'd';
        while (write(gDone[1], &done, 1) < 0 && errno == EINTR) {
        }
    }
}

// Called with gRegistry held as the first set opens; the removers take no
// signal. Without them the handler removes the files alone.
void StartRemovers() {
    if (pipe2(gAsk, O_CLOEXEC) != 0) return;
    if (pipe2(gDone, O_CLOEXEC) != 0) {
        close(gAsk[0]);
        close(gAsk[1]);
        gAsk[0] = gAsk[1] = -1;
        return;
    }
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    try {
        for (int k = 0; k < kRemovers; ++k) gRemovers.emplace_back(Remover);
    } catch (const std::system_error&) {
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    gRemoversProcess = int(gRemovers.size()) == kRemovers ? getpid() : 0;
}

// Called with gRegistry held as the last set closes.
void StopRemovers() {
    if (gAsk[1] >= 0) {
        const char quit[kRemovers] = {};
        [[maybe_unused]] const ssize_t n = write(gAsk[1], quit, gRemovers.size());
    }
    for (std::thread& t : gRemovers) t.join();
    gRemovers.clear();
    gRemoversProcess = 0;
    for (int* fds : {gAsk, gDone})
        for (int k = 0; k < 2; ++k) {
            if (fds[k] >= 0) close(fds[k]);
            fds[k] = -1;
        }
}

// From a handler: the list's live files removed, by the removers together
// where they stand by in this process.
void RemoveListFilesNow() {
    if (gRemoversProcess == 0 || gRemoversProcess != getpid()) {
        RemoveListFiles(0, 1);
        return;
    }
    char ask[kRemovers];
    for (int k = 0; k < kRemovers; ++k) ask[k] = char('a' + k);
    if (write(gAsk[1], ask, kRemovers) != kRemovers) {
        RemoveListFiles(0, 1);
        return;
    }
    for (int done = 0; done < kRemovers;) {
        char answers[kRemovers];
        const ssize_t n = read(gDone[0], answers, size_t(kRemovers - done));
        if (n > 0) done += int(n);
        else if (n == 0 || errno != EINTR) break;
    }
}

void OnEndingSignal(int signal, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    // A temporary being made or renamed on another thread: the signal comes
    // back once that is done. From here on no set makes or places a file
    // (the host's handler may yet return, as a first Ctrl-C that cancels).
    if (!SignalGateLets(signal)) {
        errno = savedErrno;
        return;
    }
    gHandlersRunning.fetch_add(1);
    RemoveListFilesNow();
    // The newest first: a folder made inside another goes before it.
    for (FileSetTemporary* t = gTemporaries.load(); t; t = t->next.load())
        if (t->live.load() && t->folder) unlinkat(t->at, t->name, AT_REMOVEDIR);
    ReleaseHeldFiles();
    gHandlersRunning.fetch_sub(1);
    const struct sigaction& before = gPrevious[signal];
    if (before.sa_flags & SA_SIGINFO) {
        if (before.sa_sigaction) before.sa_sigaction(signal, info, context);
    } else if (before.sa_handler == SIG_DFL) {
        // The default action, once this handler returns and the signal is let through.
        struct sigaction plain {};
        plain.sa_handler = SIG_DFL;
        sigemptyset(&plain.sa_mask);
        sigaction(signal, &plain, nullptr);
        raise(signal);
    } else if (before.sa_handler != SIG_IGN) {
        before.sa_handler(signal);
    }
    errno = savedErrno;
}

void ForEachEndingSignal(const std::function<void(int)>& f) {
    for (int s : kEndingSignals) f(s);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) f(s);
}

// The ending signals of this thread held off while a set's state changes.
struct EndingSignalsHeld {
    sigset_t old;
    EndingSignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        ForEachEndingSignal([&](int s) { sigaddset(&held, s); });
        pthread_sigmask(SIG_BLOCK, &held, &old);
    }
    ~EndingSignalsHeld() { pthread_sigmask(SIG_SETMASK, &old, nullptr); }
};

// A temporary made, renamed or forgotten with the ending signals held off on
// this thread and a handler on any other made to wait (open false: a signal
// has already begun to end the work, and nothing is to be done).
struct TemporariesSection {
    EndingSignalsHeld held;
    const bool open = EnterSignalGate();
    TemporariesSection() = default;
    TemporariesSection(const TemporariesSection&) = delete;
    TemporariesSection& operator=(const TemporariesSection&) = delete;
    ~TemporariesSection() {
        if (open) LeaveSignalGate();
    }
};

// Catches the ending signals that are not ignored while the first set is
// open; called with gRegistry held.
void InstallHandlers() {
    if (gOpenSets++ > 0) return;
    StartRemovers();
    ForEachEndingSignal([](int s) {
        gInstalled[s] = false;
        struct sigaction before {};
        if (sigaction(s, nullptr, &before) != 0) return;
        if (!(before.sa_flags & SA_SIGINFO) && before.sa_handler == SIG_IGN) return;
        gPrevious[s] = before;
        struct sigaction mine {};
        mine.sa_sigaction = OnEndingSignal;
        mine.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&mine.sa_mask);
        ForEachEndingSignal([&](int other) { sigaddset(&mine.sa_mask, other); });
        gInstalled[s] = sigaction(s, &mine, nullptr) == 0;
    });
}

void RestoreHandlers() {
    if (--gOpenSets > 0) return;
    // What a signal removed was of the sets now closed.
    ReopenSignalGate();
    ForEachEndingSignal([](int s) {
        if (gInstalled[s]) sigaction(s, &gPrevious[s], nullptr);
        gInstalled[s] = false;
    });
    StopRemovers();
}

// The handlers are in place before the set's first temporary is made.
void CatchEndingSignals(FileSet* set) {
    if (set->catching) return;
    std::lock_guard<std::mutex> lock(gRegistry);
    InstallHandlers();
    set->catching = true;
}

FileSetTemporary* Register(FileSet* set, int at, const std::string& name, bool folder = false) {
    auto* t = new FileSetTemporary;
    t->folder = folder;
    t->at = at;
    std::snprintf(t->name, sizeof t->name, "%s", name.c_str());
    std::lock_guard<std::mutex> lock(gRegistry);
    t->next.store(gTemporaries.load());
    gTemporaries.store(t);
    set->registered.push_back(t);
    return t;
}

// Takes the set's entries out of the list once nothing of it is on disk.
void Unregister(FileSet* set) {
    if (!set->catching) return;
    std::lock_guard<std::mutex> lock(gRegistry);
    for (FileSetTemporary* t : set->registered) {
        t->live.store(false);
        FileSetTemporary* at = gTemporaries.load();
        if (at == t) {
            gTemporaries.store(t->next.load());
            continue;
        }
        while (at && at->next.load() != t) at = at->next.load();
        if (at) at->next.store(t->next.load());
    }
    // A handler on another thread may still be walking past them.
    while (gHandlersRunning.load() > 0) std::this_thread::yield();
    for (FileSetTemporary* t : set->registered) delete t;
    set->registered.clear();
    set->catching = false;
    RestoreHandlers();
}

void Forget(FileSet* set, int at, const std::string& name) {
    for (FileSetTemporary* t : set->registered)
        if (t->at == at && name == t->name) t->live.store(false);
}

std::string Folder(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The set's open folder of this path, opened once for all its members
// there; -1 (errno says why) when it cannot be opened.
int OpenFolder(FileSet* set, const std::string& folder) {
    for (const FileSetFolder& f : set->folders)
        if (f.path == folder) return f.fd;
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    try {
        set->folders.push_back({folder, fd});
    } catch (...) {
        close(fd);
        errno = ENOMEM;
        return -1;
    }
    return fd;
}

// Once nothing of the set is registered any more.
void CloseFolders(FileSet* set) {
    for (const FileSetFolder& f : set->folders) close(f.fd);
    set->folders.clear();
}

// Why the file `name` in the folder open as `at` cannot be replaced by a
// new file, or empty when it can: only a plain file that is not
// write-protected (for root too, whom the system would let write it) is
// replaced.
std::string WhyNotReplaceable(int at, const std::string& name, int* error) {
    struct stat st {};
    if (fstatat(at, name.c_str(), &st, 0) != 0) return {};
    if (S_ISDIR(st.st_mode)) {
        *error = EISDIR;
        return "it is a folder";
    }
    if (!S_ISREG(st.st_mode)) {
        *error = EINVAL;
        return "it is not a regular file";
    }
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || faccessat(at, name.c_str(), W_OK, 0) != 0) {
        *error = EACCES;
        return "the file is write-protected";
    }
    return {};
}

// The same for a path, before its folder is opened.
std::string WhyNotReplaceable(const std::string& path, int* error) {
    return WhyNotReplaceable(AT_FDCWD, path, error);
}

void Fail(FileSet* set, const std::string& file, int result, bool writeFailed, const std::string& reason,
          int systemError = 0) {
    if (set->result != 0 || set->cancelled) return;
    set->result = result;
    set->writeFailed = writeFailed;
    set->systemError = systemError;
    set->failedFile = file;
    set->reason = reason;
}

// Removes the files, each named in the folder open as its first, on
// several threads when they are many (see kRemovers): for each, 0 or the
// error number. A stopped set's large files leave their blocks to be freed
// after the run (`stopped`).
std::vector<int> RemoveTogether(const std::vector<std::pair<int, std::string>>& files, bool stopped = false) {
    std::vector<int> errors(files.size(), 0);
    const size_t step = std::clamp<size_t>(files.size() / 16, 1, kRemovers);
    auto share = [&](size_t first) {
        for (size_t i = first; i < files.size(); i += step) {
            const char* name = files[i].second.c_str();
            if ((stopped ? RemoveFileHoldingItsBlocks(files[i].first, name) : unlinkat(files[i].first, name, 0)) != 0)
                errors[i] = errno;
        }
    };
    std::vector<std::thread> helpers;
    size_t started = 1;
    try {
        for (; started < step; ++started) helpers.emplace_back(share, started);
    } catch (const std::system_error&) {
    }
    share(0);
    for (size_t k = started; k < step; ++k) share(k);
    for (std::thread& t : helpers) t.join();
    if (stopped) ReleaseHeldFiles();
    return errors;
}

// Whether a caught signal or the set's own stop gave up the set's work.
bool SetStopped(const FileSet& set) { return SignalGateClosed() || (set.stop && set.stop()); }

// Whether the set is to be finished without waiting for its syncs.
bool SetHurried(const FileSet& set) { return set.hurry && set.hurry(); }

// Syncs the written file to the disk a stretch at a time, each stretch's
// writing started while the one before is waited for, and asks for the stop
// between them: a stopped set's temporaries are removed, and need no sync.
// Each stretch is sized from how fast the disk took the one before, to take
// about a twentieth of a second however slow or busy the disk. 0, ECANCELED
// once stopped, or the system's error. Where the system cannot sync a part
// of a file the whole is synced at once.
int SyncUnlessStopped(int fd, const FileSet& set) {
    constexpr off_t kLeast = off_t(256) << 10, kMost = off_t(64) << 20;
    constexpr double kSecondsAStretch = 0.05;
    struct stat st {};
    if (fstat(fd, &st) != 0) return errno;
    off_t size = off_t(1) << 20;
    bool inParts = sync_file_range(fd, 0, size, SYNC_FILE_RANGE_WRITE) == 0;
    for (off_t at = 0; inParts && at < st.st_size;) {
        if (SetStopped(set)) return ECANCELED;
        if (SetHurried(set)) return 0;
        const auto start = std::chrono::steady_clock::now();
        if (at + size < st.st_size) sync_file_range(fd, at + size, size, SYNC_FILE_RANGE_WRITE);
        inParts = sync_file_range(fd, at, size,
                                  SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER) == 0;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        at += size;
        const double fit = seconds > 0 ? double(size) * kSecondsAStretch / seconds : double(kMost);
        size = std::clamp(off_t(std::min(fit, 2.0 * double(size))), kLeast, kMost);
    }
    // The file's size and blocks, and whatever the stretches left: the
    // journal's commit may wait for other programs' writes.
    const int synced = SyncAskingTheStop(
        fd,
        [](const void* s) {
            const auto& set = *static_cast<const FileSet*>(s);
            return SetStopped(set) || SetHurried(set);
        },
        &set);
    return synced == ECANCELED && !SetStopped(set) ? 0 : synced;
}

// Takes the advisory lock on the folder open as fd, waiting while another
// program holds it, in short sleeps that ask for the set's stop: false once
// the set was stopped. A lock the system cannot give (none on this file
// system) is not waited for.
bool LockFolder(int fd, const FileSet& set) {
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return true;
        if (SetStopped(set)) return false;
        usleep(10 * 1000);
    }
}

// A hidden name for a temporary file: ".vornesk-" and six random letters.
std::string TemporaryName() {
    static thread_local std::mt19937 random{std::random_device{}()};
    const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string name = ".vornesk-";
    for (int i = 0; i < 6; ++i) name += letters[random() % (sizeof letters - 1)];
    return name;
}

// A name for a second link to the existing file `name` beside it in the
// folder open as `at`, made by link(2) itself (which refuses a name that
// exists); empty when none could be made.
std::string LinkBeside(int at, const std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string second = TemporaryName();
        if (linkat(at, name.c_str(), at, second.c_str(), 0) == 0) return second;
        if (errno != EEXIST) return {};
    }
    return {};
}

}  // namespace

std::string PathWithLinksFollowed(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        char target[PATH_MAX];
        const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
        if (n <= 0) return path;
        target[n] = 0;
        path = target[0] == '/' ? std::string(target) : Folder(path) + "/" + target;
    }
    return path;
}

int MakeTemporaryFileIn(int folder, std::string* name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = TemporaryName();
        const int fd = openat(folder, name->c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

std::string FolderPathNow(int fd, const std::string& opened) {
    char link[64], path[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0 || path[0] != '/') return opened;
    return std::string(path, size_t(n));
}

FileSet::~FileSet() {
    if (!finished) AbandonFileSet(this);
}

void StartFileSet(FileSet* set, const std::string& name, const std::function<bool()>& stop) {
    set->name = name;
    set->stop = stop;
}

int WriteFileSetMember(FileSet* set, const std::string& target, const char* what,
                       const std::function<int(int fd)>& writer, const std::function<std::string()>& whyWriterFailed,
                       bool optional, std::string* leftOutWhy) {
    // A caught signal took the temporaries: the rest would be written in vain.
    if (set->result == 0 && SignalGateClosed()) set->cancelled = true;
    if (set->cancelled) return kFileSetCancelled;
    if (set->result != 0) return set->result;
    const std::string path = PathWithLinksFollowed(target);
    const std::string name = BaseName(path);
    int error = 0;
    std::string why = WhyNotReplaceable(path, &error);
    std::string temporary;
    int fd = -1;
    int at = -1;
    struct stat st {};
    const bool existed = stat(path.c_str(), &st) == 0;
    if (why.empty()) error = InjectedWriteFailure(WriteStep::kOpen);
    if (why.empty() && !error) {
        at = OpenFolder(set, Folder(path));
        if (at < 0) error = errno;
    }
    if (why.empty() && !error) {
        CatchEndingSignals(set);
        TemporariesSection section;
        if (!section.open) {
            set->cancelled = true;
            return kFileSetCancelled;
        }
        fd = MakeTemporaryFileIn(at, &temporary);
        if (fd < 0) error = errno;
        else Register(set, at, temporary);
    }
    int writerResult = 0;
    int writeError = 0;
    bool stopped = false;  // during the sync
    if (fd >= 0) {
        // The replaced file's permissions, else those a plain creation gives.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, existed ? st.st_mode & 07777 : 0666 & ~mask);
        TakeWriteFailure();
        // The writer closes its own copy; the layer's is flushed and closed after.
        if (InjectedWriteFailure(WriteStep::kWrite)) {
            // Every write fails as on a full disk; the writer must say so.
            const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
            writerResult = full < 0 ? ENOSPC : writer(full);
            if (full >= 0 && fcntl(full, F_GETFD) != -1) close(full);
        } else {
            const int mine = dup(fd);
            if (mine < 0) {
                error = errno;
            } else {
                writerResult = writer(mine);
                if (fcntl(mine, F_GETFD) != -1) close(mine);
            }
        }
        writeError = TakeWriteFailure();
        if (!error && !writerResult) error = InjectedWriteFailure(WriteStep::kFlush);
        if (!error && !writerResult) {
            error = SyncUnlessStopped(fd, *set);
            stopped = error == ECANCELED;
            if (stopped) error = 0;
        }
        if (close(fd) != 0 && !error && !writerResult && !stopped) error = errno;
        if (!error && !writerResult && !stopped) error = InjectedWriteFailure(WriteStep::kClose);
    }
    if (stopped) {
        Forget(set, at, temporary);
        RemoveFileHoldingItsBlocks(at, temporary.c_str());
        ReleaseHeldFiles();
        set->cancelled = true;
        return kFileSetCancelled;
    }
    if (!error && !writerResult && why.empty()) {
        const FileSetMember member{target, path, at, name, temporary, existed};
        // A second write of one target replaces the first.
        for (FileSetMember& m : set->members)
            if (m.path == path) {
                Forget(set, m.folder, m.temporary);
                unlinkat(m.folder, m.temporary.c_str(), 0);
                m = member;
                return 0;
            }
        set->members.push_back(member);
        return 0;
    }
    if (!temporary.empty() && fd >= 0) {
        Forget(set, at, temporary);
        unlinkat(at, temporary.c_str(), 0);
    }
    // A writer the user stopped cancels the set: no fault to report.
    if (writerResult == kFileSetCancelled && why.empty() && !error && !writeError) {
        set->cancelled = true;
        return kFileSetCancelled;
    }
    // A writer that failed without a failed write failed at what it was to
    // write; else the system says why.
    const bool fileSystem = !why.empty() || error != 0 || writeError != 0 || writerResult == writErr;
    if (why.empty()) {
        if (!fileSystem && whyWriterFailed) why = whyWriterFailed();
        if (why.empty()) {
            const int e = error ? error : writeError;
            why = e > 0 ? std::strerror(e) : fileSystem ? "the write failed" : "it could not be made";
        }
    }
    const int result = writerResult != 0 ? writerResult : kFileFailed;
    // A member left out is said here unless its caller says it; the
    // failure of a set is its caller's to report, once.
    if (optional && !fileSystem) {
        if (leftOutWhy) {
            *leftOutWhy = why;
            return result;
        }
        std::fprintf(stderr, "Vornesk 2: could not write %s to %s: %s\n", what ? what : "the file", target.c_str(),
                     why.c_str());
        return result;
    }
    Fail(set, target, result, fileSystem, why, error ? error : writeError);
    return set->result;
}

bool CheckFileSetTargets(FileSet* set, const std::vector<std::string>& targets) {
    for (const std::string& target : targets) {
        if (set->result != 0 || set->cancelled) return false;
        int error = 0;
        const std::string why = WhyNotReplaceable(PathWithLinksFollowed(target), &error);
        if (why.empty()) continue;
        Fail(set, target, kFileFailed, true, why, error);
    }
    return set->result == 0 && !set->cancelled;
}

bool MakeFileSetFolder(FileSet* set, const std::string& folder) {
    if (set->result != 0 || set->cancelled) return false;
    const std::string name = BaseName(folder);
    int error = 0;
    const int at = OpenFolder(set, Folder(folder));
    if (at < 0) {
        error = errno;
    } else {
        // A signal that ends the program takes the folder away with the temporaries.
        CatchEndingSignals(set);
        TemporariesSection section;
        if (!section.open) {
            set->cancelled = true;
            return false;
        }
        if (mkdirat(at, name.c_str(), 0777) == 0) {
            set->madeFolders.push_back({at, name});
            Register(set, at, name, true);
            return true;
        }
        error = errno;
    }
    if (FileZerp_pathisDirectory(folder)) return true;
    Fail(set, folder, kFileFailed, true, error == EEXIST ? "it is not a folder" : std::strerror(error),
         error == EEXIST ? ENOTDIR : error);
    return false;
}

int FinishFileSet(FileSet* set) {
    if (set->finished) return set->result;
    if (set->result == 0 && !set->cancelled && SetStopped(*set)) set->cancelled = true;
    if (set->result != 0 || set->cancelled) {
        AbandonFileSet(set);
        return set->cancelled ? kFileSetCancelled : set->result;
    }
    // One set's renames at a time per folder, across programs; a stop while
    // another program holds the folder gives the set up at once.
    const int folder = open(Folder(PathWithLinksFollowed(set->name)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0 && !LockFolder(folder, *set)) {
        close(folder);
        set->cancelled = true;
        AbandonFileSet(set);
        return kFileSetCancelled;
    }
    {
        // A signal caught meanwhile on another thread waits for the renames
        // and ends the program once they are done: the set ends whole
        // either way.
        TemporariesSection section;
        if (!section.open) set->cancelled = true;
        // What each name stands for may have changed during the run.
        for (const FileSetMember& m : set->members) {
            int error = 0;
            const std::string why = WhyNotReplaceable(m.folder, m.name, &error);
            if (!why.empty()) {
                Fail(set, m.target, kFileFailed, true, why, error);
                break;
            }
        }
        std::vector<std::string> kept(set->members.size());
        size_t placed = 0;
        if (set->result == 0 && !set->cancelled) {
            for (; placed < set->members.size(); ++placed) {
                FileSetMember& m = set->members[placed];
                struct stat st {};
                // The old file is kept under a second name until the whole
                // set stands, to be put back if a later rename fails.
                // Where the file system has no second names the file is
                // replaced without one: the checks above make a failed
                // rename unlikely.
                if (fstatat(m.folder, m.name.c_str(), &st, 0) == 0) kept[placed] = LinkBeside(m.folder, m.name);
                const int injected = InjectedWriteFailure(WriteStep::kRename);
                if (injected || renameat(m.folder, m.temporary.c_str(), m.folder, m.name.c_str()) != 0) {
                    const int error = injected ? injected : errno;
                    Fail(set, m.target, kFileFailed, true, std::strerror(error), error);
                    break;
                }
                Forget(set, m.folder, m.temporary);
                m.temporary.clear();
            }
        }
        const bool whole = set->result == 0 && !set->cancelled;
        // The folders of a set in place are the user's now.
        if (whole)
            for (const FileSetMadeFolder& f : set->madeFolders) Forget(set, f.at, f.name);
        std::vector<std::pair<int, std::string>> old;
        for (size_t i = 0; i < set->members.size(); ++i) {
            const FileSetMember& m = set->members[i];
            if (!whole && i < placed) {
                // Put back what this set replaced, and take away what it added.
                if (!kept[i].empty()) renameat(m.folder, kept[i].c_str(), m.folder, m.name.c_str());
                else RemoveFileHoldingItsBlocks(m.folder, m.name.c_str());
            } else if (!kept[i].empty()) {
                old.emplace_back(m.folder, kept[i]);
            }
        }
        if (!whole) ReleaseHeldFiles();
        RemoveTogether(old);
    }
    if (folder >= 0) close(folder);
    if (set->result != 0 || set->cancelled) {
        AbandonFileSet(set);
    } else {
        set->finished = true;
        Unregister(set);
        CloseFolders(set);
    }
    return set->cancelled ? kFileSetCancelled : set->result;
}

void AbandonFileSet(FileSet* set) {
    // Where each temporary that could not be removed is now.
    std::vector<std::string> left;
    int leftError = 0;
    auto note = [&](int at, const std::string& name, int error) {
        leftError = error;
        for (const FileSetFolder& f : set->folders)
            if (f.fd == at) left.push_back(FolderPathNow(at, f.path) + "/" + name);
    };
    {
        EndingSignalsHeld held;
        std::vector<std::pair<int, std::string>> temporaries;
        for (const FileSetMember& m : set->members)
            if (!m.temporary.empty()) temporaries.emplace_back(m.folder, m.temporary);
        const std::vector<int> errors = RemoveTogether(temporaries, set->cancelled);
        for (size_t i = 0; i < temporaries.size(); ++i)
            if (errors[i] != 0 && errors[i] != ENOENT) note(temporaries[i].first, temporaries[i].second, errors[i]);
        for (FileSetMember& m : set->members)
            if (!m.temporary.empty()) {
                Forget(set, m.folder, m.temporary);
                m.temporary.clear();
            }
    }
    for (auto f = set->madeFolders.rbegin(); f != set->madeFolders.rend(); ++f)
        unlinkat(f->at, f->name.c_str(), AT_REMOVEDIR);
    set->madeFolders.clear();
    if (!left.empty()) {
        // Said in the set's one line: the run did not leave the disk as it was.
        std::string names;
        for (size_t i = 0; i < left.size(); ++i)
            names += (i == 0 ? "" : i + 1 == left.size() ? " and " : ", ") + left[i];
        const std::string words = (left.size() == 1 ? "its temporary file " : "its temporary files ") + names +
                                  " could not be removed (" + std::strerror(leftError) + ")";
        if (set->result != 0) {
            set->reason += "; " + words;
        } else {
            set->cancelled = false;
            Fail(set, set->members.empty() ? set->name : set->members.front().target, kFileFailed, true, words,
                 leftError);
        }
    }
    set->finished = true;
    Unregister(set);
    CloseFolders(set);
}

void JoinFileSet(FileSet* set, FileSet* part) {
    if (part->result != 0 || part->cancelled || set->result != 0 || set->cancelled) {
        if (part->cancelled) set->cancelled = true;
        else if (part->writeFailed) Fail(set, part->failedFile, part->result, true, part->reason, part->systemError);
        AbandonFileSet(part);
        return;
    }
    std::lock_guard<std::mutex> lock(gRegistry);
    // The part's temporaries are the set's now; one of the two counts of
    // open sets goes when both had some.
    if (set->catching && part->catching) RestoreHandlers();
    set->catching = set->catching || part->catching;
    part->catching = false;
    set->registered.insert(set->registered.end(), part->registered.begin(), part->registered.end());
    set->members.insert(set->members.end(), part->members.begin(), part->members.end());
    set->madeFolders.insert(set->madeFolders.end(), part->madeFolders.begin(), part->madeFolders.end());
    set->folders.insert(set->folders.end(), part->folders.begin(), part->folders.end());
    part->registered.clear();
    part->members.clear();
    part->madeFolders.clear();
    part->folders.clear();
    part->finished = true;
}
