// vornesk: loads the Vornesk 2 plug-in module and runs it over a picture.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/host/result_codes.h"
#include "platform/late_release.h"
#include "platform/phase_clock.h"
#include "platform/signal_gate.h"
#include "pyramid/cube_corpus.h"
#include "projections/sphere_to_input.h"
#include "pyramid/input_fill.h"
#include "render/globes/brick_exports.h"
#include "records/output_modes.h"
#include "records/parameters.h"
#include "render/band_render.h"
#include "cli/document.h"
#include "cli/picture_resize.h"
#include "cli/host_session.h"
#include "cli/image_files.h"
#include "cli/memory_budget.h"
#include "cli/parallel_work.h"
#include "cli/mode_listing.h"
#include "cli/options.h"
#include "cli/picture_file_support.h"
#include "cli/settings_options.h"
#include "files/file_set.h"
#include "shell/host_export.h"

#ifndef VORNESK_VERSION
#define VORNESK_VERSION "2"
#endif

namespace {

enum ExitStatus {
    kExitDone = 0,
    kExitPluginFailed = 1,
    kExitBadArguments = 2,
    kExitUnreadableInput = 3,
    kExitUnwritableOutput = 4,
    kExitNoPlugin = 5,
    kExitItemsLeftOut = 6,  // a gallery written without the items it could not draw
    kExitCancelled = 130,
};

int Fail(int status, const std::string& message) {
    std::fprintf(stderr, "vornesk: %s\n", message.c_str());
    return status;
}

std::string Directory(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string DefaultPluginPath() {
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "Vornesk2.so";
    self[n] = 0;
    return Directory(self) + "/Vornesk2.so";
}

const char* SelectorName(int16_t selector) {
    switch (selector) {
        case filterSelectorPrepare: return "prepare";
        case filterSelectorStart: return "start";
        case filterSelectorContinue: return "continue";
        case filterSelectorFinish: return "finish";
        default: return "an unknown selector";
    }
}

// The temporary file being written, removed by whatever signal ends the
// program: its name in its folder, which is held open so that the file is
// found there even once the folder has moved; the folder is -1 outside the
// write.
char gTemporaryName[NAME_MAX + 1];
volatile sig_atomic_t gTemporaryFolder = -1;
std::string gTemporaryPath;   // the file as the writers open it
// Where a temporary that could not be removed is, and why, for the run's
// one line; empty when none is left.
std::string gTemporaryLeft;

// The name of a signal for the line the program ends with.
const char* SignalName(int signal) {
    switch (signal) {
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP";
        case SIGQUIT: return "SIGQUIT";
        case SIGPIPE: return "SIGPIPE";
        case SIGALRM: return "SIGALRM";
        case SIGUSR1: return "SIGUSR1";
        case SIGUSR2: return "SIGUSR2";
        case SIGVTALRM: return "SIGVTALRM";
        case SIGPROF: return "SIGPROF";
        case SIGXCPU: return "SIGXCPU";
        case SIGIO: return "SIGIO";
        case SIGPWR: return "SIGPWR";
        case SIGSTKFLT: return "SIGSTKFLT";
        case SIGSYS: return "SIGSYS";
        case SIGTRAP: return "SIGTRAP";
        case SIGABRT: return "SIGABRT";
        case SIGBUS: return "SIGBUS";
        case SIGFPE: return "SIGFPE";
        case SIGILL: return "SIGILL";
        case SIGSEGV: return "SIGSEGV";
        case SIGINT: return "SIGINT";
        default: return nullptr;
    }
}

// "vornesk: stopped by SIGTERM", from a signal handler: write(2) only.
void SayStoppedBy(int signal) {
    char line[64] = "vornesk: stopped by ";
    size_t n = std::strlen(line);
    auto put = [&](const char* text) {
        for (; *text && n + 2 < sizeof line; ++text) line[n++] = *text;
    };
    if (const char* name = SignalName(signal)) {
        put(name);
    } else {
        // A real-time signal: SIGRTMIN+k.
        put("SIGRTMIN+");
        char digits[8];
        int count = 0;
        for (int k = signal - SIGRTMIN; count == 0 || k > 0; k /= 10) digits[count++] = char('0' + k % 10);
        while (count > 0 && n + 2 < sizeof line) line[n++] = digits[--count];
    }
    line[n++] = '\n';
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line, n);
}

// The signal that asked the run to stop (SIGINT or SIGTERM); 0 for none.
volatile sig_atomic_t gStopSignal = 0;
// The plug-in shows its dialog, which takes a Ctrl-C for the work under way
// and goes on: a SIGTERM then ends the program at once.
volatile sig_atomic_t gDialogShown = 0;

// A Ctrl-C, or a SIGTERM without the dialog, asks the run to stop: every
// phase asks between its steps, and the run ends as cancelled once the one
// under way has given up, with what it would have replaced as it was, or
// as done when its files were already in place. A second such signal before
// the run took the first (a dialog's export takes a Ctrl-C and goes on), and
// every other signal whose default action ends the program, end it at once,
// without leaving the temporary file behind; any but Ctrl-C with a line
// naming it, and a pipe whose reader has gone (`vornesk --help | head -1`)
// quietly, as the default action ends a program.
void OnFatalSignal(int signal) {
    if ((signal == SIGINT || (signal == SIGTERM && !gDialogShown)) && !HostAbortRequested()) {
        gStopSignal = signal;
        RequestHostAbort();
        return;
    }
    // The temporary being made or renamed on another thread: the signal
    // comes back once that is done.
    if (!SignalGateLets(signal)) return;
    if (gTemporaryFolder >= 0) {
        RemoveFileHoldingItsBlocks(gTemporaryFolder, gTemporaryName);
        ReleaseHeldFiles();
    }
    if (signal != SIGINT && signal != SIGPIPE) SayStoppedBy(signal);
    std::signal(signal, SIG_DFL);
    raise(signal);
}

// Every signal whose default action ends the program, but SIGXFSZ (below)
// and SIGKILL, which cannot be caught. A signal the program was started
// with ignored stays ignored (nohup's SIGHUP, the SIGINT of a script's
// background job). The faults come last: they are caught only while nothing
// else (a sanitizer) handles them.
constexpr int kFatalSignals[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2,
                                 SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGPWR,  SIGSTKFLT, SIGSYS, SIGTRAP,
                                 SIGABRT, SIGBUS,  SIGFPE,    SIGILL,  SIGSEGV};
constexpr int kFirstFault = SIGABRT;

// The signals above and the real-time signals.
void AddFatalSignals(sigset_t* set) {
    for (int s : kFatalSignals) sigaddset(set, s);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) sigaddset(set, s);
}

void CatchFatalSignals() {
    struct sigaction action {};
    action.sa_handler = OnFatalSignal;
    sigemptyset(&action.sa_mask);
    AddFatalSignals(&action.sa_mask);
    const auto catchUnlessIgnored = [&](int s, bool fault) {
        struct sigaction old {};
        if (sigaction(s, nullptr, &old) != 0) return;
        const bool ignored = !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN;
        if (ignored || (fault && ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL))) return;
        sigaction(s, &action, nullptr);
    };
    bool fault = false;
    for (int s : kFatalSignals) {
        fault = fault || s == kFirstFault;
        catchUnlessIgnored(s, fault);
    }
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) catchUnlessIgnored(s, false);
    // A file larger than the size limit fails its write instead of ending
    // the program: the error path then cleans up and says why.
    std::signal(SIGXFSZ, SIG_IGN);
}

// The run ends as stopped: "cancelled" (exit 130) for a Ctrl-C or the
// dialog's Cancel, "stopped by SIGTERM" (128 and the signal's number) for
// another signal that asked it to stop; or, when its temporary file could
// not be removed, as a write that failed, naming where it is.
int Stopped(const std::string& output) {
    if (!gTemporaryLeft.empty()) return Fail(kExitUnwritableOutput, "cannot write " + output + ": " + gTemporaryLeft);
    const int signal = gStopSignal;
    if (signal == 0 || signal == SIGINT) return Fail(kExitCancelled, "cancelled");
    SayStoppedBy(signal);
    return 128 + signal;
}

// OUTPUT could not be written: why, and where its temporary file is left
// when that could not be removed either.
int WriteFailed(const std::string& output, const std::string& error) {
    return Fail(kExitUnwritableOutput,
                "cannot write " + output + ": " + error + (gTemporaryLeft.empty() ? "" : "; " + gTemporaryLeft));
}

// Holds the fatal signals off while the temporary file appears or goes:
// blocked on this thread, and a handler on another made to wait (open
// false: a signal is already ending the program, and nothing is to be done).
struct SignalsHeld {
    sigset_t old;
    bool open;
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        AddFatalSignals(&held);
        pthread_sigmask(SIG_BLOCK, &held, &old);
        open = EnterSignalGate();
    }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;
    ~SignalsHeld() {
        if (open) LeaveSignalGate();
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }
};

// Whether path (in the folder open as `at`) names something other than a
// regular file (a device, a FIFO, a socket, a folder), which an OUTPUT must
// never replace.
bool NotARegularFile(const std::string& path, std::string* error, int at = AT_FDCWD) {
    struct stat st {};
    if (fstatat(at, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISREG(st.st_mode)) return false;
    *error = S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file";
    return true;
}

// Refuses an OUTPUT that cannot be replaced: its folder is not writable, or
// it exists and is not a regular file or is write-protected (as root too,
// who could write it anyway). path has its links followed.
bool OutputWritable(const std::string& path, std::string* error) {
    struct stat st {};
    if (NotARegularFile(path, error)) return false;
    if (stat(path.c_str(), &st) == 0) {
        if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(path.c_str(), W_OK) != 0) {
            *error = "the file is write-protected";
            return false;
        }
    }
    if (access(Directory(path).c_str(), W_OK | X_OK) != 0) {
        *error = std::strerror(errno);
        return false;
    }
    return true;
}

// An OUTPUT is written through a temporary file in its folder, renamed once
// whole, so a failed write never leaves a partial OUTPUT behind. A symbolic
// link is written through; the file it names keeps its permissions. Makes
// the temporary file (gTemporaryPath) for `path`, the name with its links
// followed.
bool MakeTemporary(const std::string& path, std::string* error) {
    const int folder = open(Directory(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        *error = std::strerror(errno);
        return false;
    }
    std::string name;
    int fd = -1;
    {
        SignalsHeld held;
        if (!held.open) {
            close(folder);
            *error = "stopped by a signal";
            return false;
        }
        fd = MakeTemporaryFileIn(folder, &name);
        if (fd < 0) {
            *error = std::strerror(errno);
        } else {
            std::snprintf(gTemporaryName, sizeof gTemporaryName, "%s", name.c_str());
            gTemporaryFolder = folder;
        }
    }
    if (fd < 0) {
        close(folder);
        return false;
    }
    struct stat st {};
    mode_t mode = 0;
    if (stat(path.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd, mode);
    close(fd);
    gTemporaryPath = Directory(path) + "/" + name;
    return true;
}

// Lets the temporary's folder go, once the file is removed or in place.
void ForgetTemporary() {
    const int folder = gTemporaryFolder;
    gTemporaryFolder = -1;
    close(folder);
}

void DiscardTemporary() {
    SignalsHeld held;
    // A large temporary's blocks are freed after the program has ended.
    const int removed = RemoveFileHoldingItsBlocks(gTemporaryFolder, gTemporaryName);
    const int error = errno;
    ReleaseHeldFiles();
    if (removed != 0 && error != ENOENT) {
        gTemporaryLeft = "its temporary file " + FolderPathNow(gTemporaryFolder, Directory(gTemporaryPath)) + "/" +
                         gTemporaryName + " could not be removed (" + std::strerror(error) + ")";
    }
    ForgetTemporary();
}

// Puts the written temporary file in the place of `path`, in the folder
// where it was made (wherever that is now).
bool PutTemporaryInPlace(const std::string& path, std::string* error) {
    SignalsHeld held;
    if (!held.open) {
        *error = "stopped by a signal";
        return false;
    }
    // What the name stands for may have changed during the run.
    const int folder = gTemporaryFolder;
    const std::string name = path.substr(path.rfind('/') + 1);
    const bool replaceable = !NotARegularFile(name, error, folder);
    if (!replaceable || renameat(folder, gTemporaryName, folder, name.c_str()) != 0) {
        if (replaceable) *error = std::strerror(errno);
        RemoveFileHoldingItsBlocks(folder, gTemporaryName);
        ReleaseHeldFiles();
        ForgetTemporary();
        return false;
    }
    ForgetTemporary();
    return true;
}

bool WriteOutput(const std::string& name, const HostDocument& doc, std::string* error) {
    const std::string path = PathWithLinksFollowed(name);
    if (!MakeTemporary(path, error)) return false;
    // Ctrl-C while writing: the old OUTPUT, if any, stays.
    if (!WriteImageFile(gTemporaryPath, ImageFormatFromName(name), doc, error) || HostAbortRequested()) {
        DiscardTemporary();
        return false;
    }
    return PutTemporaryInPlace(path, error);
}

// An OUTPUT written as the result's rows are done (a result of its own in a
// format written by rows): its temporary file is open through the run.
struct OutputByRows {
    std::string path;
    RowFilePtr file;
};

bool StartOutputByRows(const std::string& name, const HostDocument& shape, OutputByRows* out, std::string* error) {
    out->path = PathWithLinksFollowed(name);
    if (!MakeTemporary(out->path, error)) return false;
    out->file = OpenRowFile(gTemporaryPath, ImageFormatFromName(name), shape, error);
    if (!out->file) {
        DiscardTemporary();
        return false;
    }
    return true;
}

// Ends the file and puts it in place; with `keep` false (the run failed),
// or a Ctrl-C, the file goes and the old OUTPUT, if any, stays.
bool FinishOutputByRows(OutputByRows* out, bool keep, std::string* error) {
    std::string ignored;
    const bool finished = FinishRowFile(out->file.get(), keep ? error : &ignored);
    out->file.reset();
    if (!keep || !finished || HostAbortRequested()) {
        DiscardTemporary();
        return false;
    }
    return PutTemporaryInPlace(out->path, error);
}

// The run's memory, estimated from the sizes the picture's header declares
// and the settings give, checked before the picture is read: a run that
// would need more than it may take is refused, with the estimate and the
// limit, as a settings error (exit 2) when the settings make it so, else as
// an input too large (exit 3).
struct MemoryCheck {
    double limit = 0;            // 0: none could be told
    bool givenLimit = false;     // --max-memory
    RunShape shape;              // the export's part, and --size
    int refusal = 0;             // the exit status of a refusal
    std::string message;
    std::string exportName;      // what the export is, for the message
    int64_t inputMode = 0;
    // The host asks for a result of its own with nothing that keeps the
    // plug-in from reading the picture in bands (a selection, a cube
    // layout, a dialog or an export): as asked, and at the picture's size.
    bool bandable = false;
    bool bandableAtOwnSize = false;
    // The format of the file the result goes to (Unknown: an export, a
    // gallery or the dialog's run, which the plug-in sizes itself).
    ImageFormat resultFormat = ImageFormat::Unknown;

    // Whether the plug-in will read a picture of this shape in bands and
    // hand the result over band by band (an 8-bit result of three planes or
    // more goes straight to the host).
    bool Banded(const RunShape& s, bool asked) const {
        return asked && s.bytesPerSample == 1 && s.planes >= 3 &&
               BandedReadingSuitsPicture(inputMode, s.outputMode, true, false, s.width > 0 ? s.width : s.fileWidth,
                                         s.height > 0 ? s.height : s.fileHeight);
    }

    bool operator()(uint32_t width, uint32_t height, int planes, int depth, std::string* why) {
        // A result its file cannot hold, whatever the memory: no work would help.
        const int64_t resultWidth = shape.resultWidth > 0 ? shape.resultWidth : width,
                      resultHeight = shape.resultHeight > 0 ? shape.resultHeight : height;
        const std::string cannot = ResultFormatRefusal(resultFormat, resultWidth, resultHeight, depth);
        if (!cannot.empty()) {
            refusal = kExitBadArguments;
            message = "the " + std::to_string(resultWidth) + " x " + std::to_string(resultHeight) +
                      " result is too large for a " +
                      (resultFormat == ImageFormat::PSD ? "PSD" : resultFormat == ImageFormat::JPEG ? "JPEG" : "PNG") +
                      " file: " + cannot;
            *why = message;
            return false;
        }
        // The run as asked, and the picture filtered at its own size with
        // nothing the settings add.
        RunShape s = shape;
        s.fileWidth = width;
        s.fileHeight = height;
        s.planes = planes;
        s.bytesPerSample = std::max(1, depth / 8);
        RunShape own = s;
        own.width = own.height = own.resultWidth = own.resultHeight = own.exportSide = 0;
        own.streamed = own.resizedAsRead = false;
        own.exportKind = RunExport::None;
        s.banded = Banded(s, bandable);
        own.banded = Banded(own, bandableAtOwnSize);
        RunShape unexported = s;
        unexported.exportKind = RunExport::None;
        const double total = EstimateRun(s).Total(), alone = EstimateRun(own).Total();
        if (limit <= 0 || total <= limit) return true;
        // The figure the run is refused for, beside the limit, in words that
        // tell the two apart.
        const auto over = [&](double need, std::string* needWords) {
            const auto [needSaid, limitSaid] = MemoryInWordsApart(need, limit);
            *needWords = needSaid;
            return ", more than the " + limitSaid + (givenLimit ? " --max-memory allows" : " this machine has available");
        };
        std::string needWords;
        const std::string size = std::to_string(width) + " x " + std::to_string(height);
        const std::string resultSize = "--size " + std::to_string(s.resultWidth) + "x" + std::to_string(s.resultHeight);
        // What the settings ask beyond the picture: the result's size, the export.
        const bool sizeAdds = s.resultWidth > 0 && EstimateRun(unexported).Total() > alone;
        const bool exportAdds = !exportName.empty() && total > EstimateRun(unexported).Total();
        const std::string asked = sizeAdds && exportAdds ? resultSize + " and " + exportName
                                  : sizeAdds             ? resultSize
                                                         : exportName;
        if (alone > limit) {
            // Even the picture alone is too large: what the settings add is
            // said beside it, but no setting would make it fit. The figure
            // the run was refused for is said either way: the picture's own
            // where no setting changes it (read on demand or whole, as this
            // run reads it), else the run's beside it.
            const bool settingsChange = s.resultWidth > 0 || !exportName.empty();
            refusal = kExitUnreadableInput;
            const std::string past = over(settingsChange ? alone : total, &needWords);
            message = "its " + size + " picture would need about " + needWords;
            // The run's own figure where the settings change it, larger or smaller.
            if (settingsChange && MemoryInWords(total) != MemoryInWords(alone))
                message += " at its own size (" + MemoryInWords(total) + " with " +
                           (asked.empty() ? resultSize : asked) + ")";
            message += past;
            // A narrow picture is stored a tile wide.
            if (PyramidBytes(width, height, 1, true) > 2 * double(width) * double(height))
                message += " (the plug-in keeps a picture in tiles 512 pixels wide)";
        } else {
            refusal = kExitBadArguments;
            const std::string past = over(total, &needWords);
            message = (exportAdds && !sizeAdds ? exportName : resultSize + " of the " + size + " picture") +
                      (exportAdds && sizeAdds ? " with " + exportName : "") + " would need about " + needWords + past;
        }
        *why = message;
        return false;
    }
};

}  // namespace

int main(int argc, char** argv) {
    // From the first instant a stop is caught: each phase asks for it
    // between its steps, and the reading and writing of pictures between rows.
    CatchFatalSignals();
    SetPictureStop(HostAbortRequested);
    HostOptions options;
    std::string error;
    if (!ParseHostOptions(argc, argv, &options, &error)) return Fail(kExitBadArguments, error);
    gDialogShown = options.dialog;
    if (options.help) {
        std::fputs(HostUsage(), stdout);
        return kExitDone;
    }
    if (options.version) {
        std::printf("vornesk %s\n", VORNESK_VERSION);
        return kExitDone;
    }
    if (options.listModes) {
        std::fputs(ModeListing().c_str(), stdout);
        return kExitDone;
    }

    // The plug-in's task engine sizes its thread pool from this variable, and
    // the host's resampling and file writers their threads.
    if (options.threads > 0) setenv("VORNESK_ACTIVE_PROCESSORS", std::to_string(options.threads).c_str(), 1);
    HostDocument doc;
    // The picture goes to the plug-in at its own size, reduced by one factor
    // only while it stays large enough for the result: --size is the size of
    // the result, and no axis of the picture is ever squeezed.
    const int32_t inputMode = InputModeOfItems(options.settings);
    const CubeLayout* cube = CubeLayoutOfTag(CubeLayoutTagOfInputMode(inputMode));
    int32_t fileWidth = 0, fileHeight = 0;
    const bool sized = options.width > 0;
    const bool known = sized && ReadImageSize(options.input, &fileWidth, &fileHeight);
    // An equirectangular picture read to an equirectangular result needs no
    // more pixels than the result has; any other result (a view, a map
    // denser than the equirectangular at its middle) may need all of them.
    const bool equirectangularResult =
        WrapModeFromVorneskInputMode(inputMode) == 2 && OutputModeOfItems(options.settings) == kModeEquirectangular;
    const PictureReduction rule = cube                    ? PictureReduction::CubeFaces
                                  : equirectangularResult ? PictureReduction::Cover
                                                          : PictureReduction::None;
    const PictureSize reduced =
        known ? PictureSizeForResult(fileWidth, fileHeight, options.width, options.height, rule,
                                     cube ? int32_t(cube->columns) : 0, cube ? int32_t(cube->rows) : 0)
              : PictureSize{fileWidth, fileHeight};
    const bool reduce = known && (reduced.width != fileWidth || reduced.height != fileHeight);
    // An OBJ export is written by the plug-in itself, in place of the picture;
    // so are an LDRAW model, a PSD (as the dialog's "PSD…" writes it) and the
    // cube map's faces (named after OUTPUT). The plug-in writes each export
    // whole, its several files as one set, and says which file failed. The
    // export travels beside the settings in the descriptor: what to write
    // under "Exky", and where under "Exfl".
    const bool gallery = !options.galleryKind.empty();
    const bool directExport = IsOBJExportName(options.output) || options.cubeFaces || !options.exportKind.empty();
    const bool ldrawExport =
        !directExport && (IsLDRAWExportName(options.output) || ImageFormatFromName(options.output) == ImageFormat::PSD);
    // A rendered picture (no dialog, gallery or export) reads its input
    // once; the plug-in then asks for it again only after the host gave it
    // back (readSourceAgain below). One not reduced for the result, without
    // a selection or a cube layout, has its rows decoded as the plug-in's
    // requests reach them, and those above its requests go back: the whole
    // decoded picture is never held.
    const bool readOnce = !options.dialog && !gallery && !directExport && !ldrawExport;
    // A map whose rows are latitudes, read from an equirectangular picture,
    // is asked for as a result of its own at the picture's size too: the
    // plug-in draws it alike either way, and this way it reads the picture
    // in bands and writes the result's rows once each, in order.
    const bool latitudeMap = readOnce && options.mask.empty() && !cube && inputMode == kInputEquirectangular &&
                             OutputRowsAreLatitudes(OutputModeOfItems(options.settings)) &&
                             (known || (!sized && ReadImageSize(options.input, &fileWidth, &fileHeight)));
    const bool resultOfItsOwn =
        latitudeMap || (known && (options.width != fileWidth || options.height != fileHeight));
    MemoryCheck memory;
    memory.givenLimit = options.maxMemory > 0;
    memory.limit = memory.givenLimit ? options.maxMemory : AvailableMemory();
    // The picture is read in one of three ways (below): rows decoded as the
    // plug-in reaches them, read and resized together, or read whole.
    const bool streamed = resultOfItsOwn && !reduce && options.mask.empty() && !cube && readOnce;
    memory.shape.streamed = streamed;
    memory.shape.resizedAsRead = reduce && options.mask.empty() && !cube;
    if (reduce) {
        memory.shape.width = reduced.width;
        memory.shape.height = reduced.height;
    }
    if (sized) {
        memory.shape.resultWidth = options.width;
        memory.shape.resultHeight = options.height;
    }
    memory.shape.resultOfItsOwn = resultOfItsOwn;
    if (cube) {
        memory.shape.cubeColumns = int(cube->columns);
        memory.shape.cubeRows = int(cube->rows);
    }
    memory.shape.outputMode = OutputModeOfItems(options.settings);
    memory.shape.workers = ProcessorsForWork();
    memory.inputMode = inputMode;
    memory.bandable = resultOfItsOwn && readOnce && options.mask.empty() && !cube;
    memory.bandableAtOwnSize = readOnce && options.mask.empty() && !cube;
    memory.shape.resultByRows = !gallery && !directExport && !ldrawExport &&
                                FormatWrittenByRows(ImageFormatFromName(options.output));
    if (!gallery && !directExport && !ldrawExport && ImageFormatFromName(options.output) == ImageFormat::PNG)
        memory.shape.resultFile = ResultFile::PNG;
    if (!gallery && !directExport && !options.dialog && !IsLDRAWExportName(options.output))
        memory.resultFormat = ImageFormatFromName(options.output);
    {
        const auto settings = std::make_unique<Parameters>();
        if (!SettingsOfItems(options.settings, settings.get(), &error)) return Fail(kExitBadArguments, error);
        const std::string pixels = std::to_string(settings->export_pixels);
        const std::string facePixels = std::to_string(settings->cubemap_pixels);
        if (!options.exportKind.empty()) {
            // One page at a time: a net's piece or the face map at the
            // export pixels, or a layer of the brick sphere's plan.
            memory.shape.exportKind = RunExport::Pages;
            const bool bricks = options.exportKind == "bricks";
            memory.shape.exportSide = bricks ? LegoPageSide(settings->lego_layers, settings->lego_plates != 0)
                                             : settings->export_pixels;
            if (options.exportKind == "map") memory.shape.exportWidth = 2 * int64_t(settings->export_pixels);
            memory.exportName = bricks ? "a brick sphere plan of " + std::to_string(settings->lego_layers) + " layers"
                                       : "pages of " + pixels + " pixels (export-pixels)";
        } else if (options.cubeFaces) {
            memory.shape.exportKind = RunExport::CubeFaces;
            memory.shape.exportSide = settings->cubemap_pixels;
            memory.exportName = "--cube-faces " + facePixels;
        } else if (IsOBJExportName(options.output) || options.galleryKind == "polyhedra") {
            memory.shape.exportKind = RunExport::Texture;
            memory.shape.exportSide = settings->export_pixels;
            memory.exportName = "a texture of " + pixels + " x " + pixels + " pixels (export-pixels)";
        } else if (!options.galleryKind.empty() || IsLDRAWExportName(options.output)) {
            // Thumbnails of 400 pixels; the brick model's cells are counted, not drawn.
        } else if (ImageFormatFromName(options.output) == ImageFormat::PSD) {
            memory.shape.exportKind = RunExport::PSD;
            memory.exportName = "a PSD of the result";
        }
    }
    const PictureShapeCheck check = std::ref(memory);
    auto refuse = [&](const std::string& fallback) {
        if (HostAbortRequested()) return Stopped(options.output);
        if (memory.refusal == kExitBadArguments) return Fail(kExitBadArguments, memory.message);
        return Fail(kExitUnreadableInput, fallback);
    };
    PictureRowsPtr rowsOnDemand;
    if (streamed) {
        rowsOnDemand = OpenPictureRows(options.input, &doc, check);
        if (!rowsOnDemand && memory.refusal != 0) return refuse("cannot read " + options.input + ": " + memory.message);
        // A file whose rows cannot be decoded on demand (a PNG, a PFM, a
        // tiled TIFF) is read whole, and the estimate is the whole read's.
        memory.shape.streamed = rowsOnDemand != nullptr;
    }
    if (rowsOnDemand) {
        NotePhaseEnd("open");
    } else if (memory.shape.resizedAsRead) {
        // Read and resized together: the full-size picture need not be held.
        bool readFailed = false;
        if (!ReadImageFileResized(options.input, reduced.width, reduced.height, &doc, &error, &readFailed, check))
            return refuse(readFailed ? "cannot read " + options.input + ": " + error : error);
    } else {
        if (!ReadImageFile(options.input, &doc, &error, 0, check))
            return refuse("cannot read " + options.input + ": " + error);
        NotePhaseEnd("decode");
        if (HostAbortRequested()) return Stopped(options.output);
        // A cube layout is cut from a picture of its own shape: another
        // shape is not this layout (a cross framed in a 2:1 picture).
        if (cube) {
            const std::string refusal = CubeShapeRefusal(*cube, inputMode, doc.width, doc.height, options.input);
            if (!refusal.empty()) return Fail(kExitUnreadableInput, refusal);
        }
        if (!options.mask.empty() && !ReadMaskFile(options.mask, doc.width, doc.height, &doc.mask, &error))
            return HostAbortRequested() ? Stopped(options.output)
                                        : Fail(kExitUnreadableInput,
                                               "cannot use " + options.mask + " as the selection: " + error);
        // A cube map is resized face by face, as the plug-in will cut it.
        if (reduce && doc.width == fileWidth && doc.height == fileHeight &&
            !(cube ? ResizeCubeCells(&doc, reduced.width, reduced.height, int32_t(cube->columns), int32_t(cube->rows),
                                     &error)
                   : ResizeDocument(&doc, reduced.width, reduced.height, &error)))
            return HostAbortRequested() ? Stopped(options.output) : Fail(kExitUnreadableInput, error);
        if (reduce) NotePhaseEnd("resize");
    }
    // With a selection, the result of another size is blended by it with the
    // picture at the result's size.
    HostDocument resultUnder;
    const bool ownSize = (sized && (options.width != doc.width || options.height != doc.height)) || latitudeMap;
    if (ownSize && !doc.mask.empty()) {
        resultUnder = doc;
        if (!ResizeDocument(&resultUnder, options.width, options.height, &error))
            return HostAbortRequested() ? Stopped(options.output) : Fail(kExitUnreadableInput, error);
    }
    if (gallery) {
        // The folder itself may be made, as mkdir makes it; a missing parent
        // is more likely a mistyped path than one to make.
        struct stat st {};
        if (mkdir(options.galleryFolder.c_str(), 0777) != 0 && errno != EEXIST)
            return Fail(kExitUnwritableOutput, "cannot write a gallery into " + options.galleryFolder + ": " +
                                                   std::strerror(errno));
        if (stat(options.galleryFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return Fail(kExitUnwritableOutput, "cannot write a gallery into " + options.galleryFolder + ": not a folder");
    }
    // Refuse an unwritable destination before the long run, not after it.
    // The cube map's faces go beside OUTPUT, which is only their name.
    if (!gallery && options.cubeFaces && access(Directory(PathWithLinksFollowed(options.output)).c_str(), W_OK | X_OK) != 0)
        return Fail(kExitUnwritableOutput, "cannot write " + options.output + ": " + std::strerror(errno));
    if (!gallery && !options.cubeFaces && !OutputWritable(PathWithLinksFollowed(options.output), &error))
        return WriteFailed(options.output, error);

    std::string pluginPath = options.plugin;
    if (pluginPath.empty() && std::getenv("VORNESK_PLUGIN")) pluginPath = std::getenv("VORNESK_PLUGIN");
    if (pluginPath.empty()) pluginPath = DefaultPluginPath();
    // dlopen searches the library path for bare names; a file name here means a file.
    if (pluginPath.find('/') == std::string::npos) pluginPath = "./" + pluginPath;
    void* module = dlopen(pluginPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) return Fail(kExitNoPlugin, std::string("cannot load the plug-in: ") + dlerror());
    auto entry = reinterpret_cast<PluginMainProc>(dlsym(module, "PluginMain"));
    if (!entry) return Fail(kExitNoPlugin, pluginPath + " is not a filter plug-in (it has no PluginMain)");
    if (HostAbortRequested()) return Stopped(options.output);

    ExportOrder order;
    if (gallery) {
        ExportOrderKindOfGalleryWord(options.galleryKind, &order.kind);
        order.path = std::filesystem::absolute(options.galleryFolder).string();
    } else if (directExport) {
        order.kind = options.cubeFaces                  ? kExportOrderCubeMap
                     : options.exportKind == "faces"    ? kExportOrderPolyhedronFaces
                     : options.exportKind == "map"      ? kExportOrderFaceMap
                     : options.exportKind == "bricks"   ? kExportOrderBrickPlan
                                                        : kExportOrderGeometry;
        order.path = PathWithLinksFollowed(options.output);
    } else if (ldrawExport) {
        order.kind = IsLDRAWExportName(options.output) ? kExportOrderBrickModel : kExportOrderPSD;
        order.path = options.output;
    }

    HostRunSettings settings;
    // Always a descriptor, empty when no setting is given: settings left out
    // take their defaults, so a run never repeats what an earlier one cached.
    settings.haveSettings = true;
    settings.settings = options.settings;
    if (order.kind != kExportOrderNone) {
        DescriptorItem kind;
        kind.key = kExportKindKey;
        kind.type = typeEnumerated;
        kind.enumType = kExportKindType;
        kind.enumValue = ExportOrderCode(order.kind);
        DescriptorItem file;
        file.key = kExportFileKey;
        file.type = typeAlias;
        file.text = order.path;
        settings.settings.push_back(kind);
        settings.settings.push_back(file);
    }
    settings.showProgress = !options.quiet && isatty(STDERR_FILENO) && !options.dialog;
    settings.showDialog = options.dialog;
    if (ownSize) {
        settings.resultWidth = sized ? options.width : doc.width;
        settings.resultHeight = sized ? options.height : doc.height;
        settings.resultOfItsOwn = true;
        settings.resultUnder = resultUnder.samples.empty() ? nullptr : &resultUnder;
        // The picture read again as above, for a plug-in that asks for it
        // after the host gave its samples back: only for a rendered picture,
        // which reads its input once. The dialog's previews and the exports
        // may ask again, and keep it.
        if (readOnce)
            settings.readSourceAgain = [&](HostDocument* again) {
                std::string ignored;
                bool readFailed = false;
                if (reduce && options.mask.empty() && !cube)
                    return ReadImageFileResized(options.input, reduced.width, reduced.height, again, &ignored,
                                                &readFailed);
                if (!ReadImageFile(options.input, again, &ignored)) return false;
                if (!reduce || again->width != fileWidth || again->height != fileHeight) return true;
                return cube ? ResizeCubeCells(again, reduced.width, reduced.height, int32_t(cube->columns),
                                              int32_t(cube->rows), &ignored)
                            : ResizeDocument(again, reduced.width, reduced.height, &ignored);
            };
        if (rowsOnDemand) {
            settings.sourceRows.decode = [&](int32_t bottom, std::string* why) {
                return DecodePictureRows(rowsOnDemand.get(), &doc, bottom, why);
            };
            settings.sourceRows.restart = [&](std::string* why) {
                return RestartPictureRows(rowsOnDemand.get(), doc, why);
            };
        }
    }
    // A result of its own goes to a file written by rows as they are done,
    // instead of being held whole.
    OutputByRows byRows;
    const bool writeByRows = ownSize && !gallery && !directExport && !ldrawExport &&
                             FormatWrittenByRows(ImageFormatFromName(options.output));
    if (writeByRows) {
        HostDocument shape;
        shape.width = settings.resultWidth;
        shape.height = settings.resultHeight;
        shape.colourPlanes = doc.colourPlanes;
        shape.hasAlpha = doc.hasAlpha;
        shape.depth = doc.depth;
        if (!StartOutputByRows(options.output, shape, &byRows, &error))
            return HostAbortRequested() ? Stopped(options.output)
                                        : Fail(kExitUnwritableOutput, "cannot write " + options.output + ": " + error);
        settings.takeResultRows = [&](const HostDocument& result, int32_t top, int32_t bottom, std::string* why) {
            return WriteFileRows(byRows.file.get(), result, top, bottom, why);
        };
    }
    HostRunReport report;
    NotePhaseEnd("load");
    bool ran = !HostAbortRequested() && RunFilter(entry, &doc, settings, &report);
    if (!ran && report.result == noErr) report.result = userCanceledErr;
    // An export (or a gallery) is written whole in the plug-in's start: a
    // stop the host took between the calls that follow came once its files
    // were in place, and the run has done what it was asked.
    if (!ran && (gallery || directExport || ldrawExport) && report.startDone && report.result == userCanceledErr &&
        report.failedSelector < 0)
        ran = true;
    NotePhaseEnd("render");
    if (writeByRows) {
        const bool placed = FinishOutputByRows(&byRows, ran, &error);
        if (ran && !placed) {
            if (HostAbortRequested()) return Stopped(options.output);
            return WriteFailed(options.output, error);
        }
    }
    if (!ran) {
        // Whatever gave up once the run was asked to stop (the plug-in, the
        // picture's rows decoded on demand, a result written by rows) gave
        // up for the stop.
        if (HostAbortRequested()) return Stopped(options.output);
        if (!report.takeError.empty()) return WriteFailed(options.output, report.takeError);
        // The picture failed to decode part-way: as a whole read says it.
        if (!report.readError.empty())
            return Fail(kExitUnreadableInput, "cannot read " + options.input + ": " + report.readError);
        if (report.result == userCanceledErr && options.dialog) return Stopped(options.output);
        // A file of the export (or of the gallery) the system refused, which
        // the plug-in names with the system's reason.
        if (report.result == writErr && !report.pluginMessage.empty())
            return Fail(kExitUnwritableOutput, report.pluginMessage);
        std::string what = report.failedSelector < 0
                               ? std::string("the plug-in's request for pixels failed")
                               : std::string("the plug-in failed at ") + SelectorName(report.failedSelector);
        std::string words = !report.hostMessage.empty()     ? report.hostMessage
                            : !report.pluginMessage.empty() ? report.pluginMessage
                                                            : HostResultInWords(report.result);
        return Fail(kExitPluginFailed, what + ": " + words);
    }

    // An export the plug-in wrote, or a result written by rows, is in place
    // once the run ends: a Ctrl-C that came after its files were placed
    // changes nothing on disk, and the run has done what it was asked.
    // Before OUTPUT is written, a Ctrl-C the plug-in did not notice still
    // cancels: nothing is written.
    const bool placed = gallery || directExport || ldrawExport || writeByRows;
    if (!placed && HostAbortRequested()) return Stopped(options.output);
    if (!placed && !WriteOutput(options.output, doc, &error)) {
        if (HostAbortRequested()) return Stopped(options.output);
        return WriteFailed(options.output, error);
    }
    NotePhaseEnd("encode");
    if (options.printDescriptor)
        for (const DescriptorItem& item : report.descriptor) std::printf("%s\n", FormatDescriptorItem(item).c_str());
    // A gallery that left items out has said each in a line.
    for (const DescriptorItem& item : report.descriptor)
        if (item.key == kExportLeftOutKey && item.type == typeInteger && item.integer > 0) return kExitItemsLeftOut;
    return kExitDone;
}
