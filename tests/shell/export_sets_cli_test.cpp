// The files of one export through build/vornesk, as a user meets a failing
// disk: the OBJ with its companions and the cube map's six faces are one
// set. A member the system refuses (write-protected, a folder in its place,
// beyond the file-size quota) ends the run with exit 4 naming that file and
// the system's reason, in one line; a SIGTERM stops it (exit 143); either
// way every old file stays byte for byte and no temporary is left. Runs
// exporting to one name at once end with one run's whole set.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/file.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "tests/cli/spawn_host.h"

namespace {

namespace fs = std::filesystem;

const std::string kEarth = std::string(VORNESK_SOURCE_DIR) + "/samples/earth-2048x1024.jpg";

std::vector<std::string> HostArguments(std::vector<std::string> args) {
    args.insert(args.begin(), {VORNESK_HOST_PROGRAM, kEarth, "--plugin", VORNESK_PLUGIN_MODULE, "--quiet", "--size",
                               "128x64"});
    return args;
}

HostResult Vornesk(const std::string& logs, const std::string& support, std::vector<std::string> args) {
    return SpawnHost(logs, HostArguments(std::move(args)), {"VORNESK_SUPPORT_DIR=" + support});
}

struct SetExport {
    const char* name;
    std::vector<std::string> args;     // OUT stands for the chosen file
    const char* chosen;
    std::vector<std::string> members;  // the files the export writes
};

const SetExport kExports[] = {
    {"OBJ", {"-o", "OUT", "--output-mode", "icosahedron", "--export-pixels", "32"}, "globe.obj",
     {"globe.obj", "globe.stl", "globe.mtl", "globe.txt", "globe.dxf", "globe.jpg"}},
    {"cube map", {"-o", "OUT", "--cube-faces", "16"}, "Globe.psd",
     {"Globe_d.psd", "Globe_u.psd", "Globe_l.psd", "Globe_b.psd", "Globe_r.psd", "Globe_f.psd"}},
};

std::vector<std::string> WithOutput(std::vector<std::string> args, const std::string& out) {
    for (std::string& a : args)
        if (a == "OUT") a = out;
    return args;
}

// The folder's names and the old files' bytes, to be found again.
struct Snapshot {
    std::set<std::string> names;
    std::map<std::string, std::string> files;
};

Snapshot Take(const TempDir& dir) {
    Snapshot s;
    for (const std::string& name : dir.Files()) {
        s.names.insert(name);
        if (fs::is_regular_file(dir / name)) s.files[name] = ReadAll(dir / name);
    }
    return s;
}

void ExpectUnchanged(const TempDir& dir, const Snapshot& before) {
    const Snapshot after = Take(dir);
    EXPECT_EQ(after.names, before.names);
    for (const auto& [name, bytes] : before.files) {
        const auto now = after.files.find(name);
        EXPECT_TRUE(now != after.files.end() && now->second == bytes) << name << " changed";
    }
    EXPECT_FALSE(dir.HasTemporaryFile());
}

TEST(ExportSetsCommandLine, AProtectedFileOrAFolderInPlaceOfAnyMemberFailsTheWholeSet) {
    const TempDir logs, support;
    for (const SetExport& e : kExports)
        for (const bool folderInPlace : {false, true})
            for (size_t k = 0; k < e.members.size(); ++k) {
                SCOPED_TRACE(std::string(e.name) + (folderInPlace ? ", a folder at " : ", protected ") + e.members[k]);
                const TempDir dir;
                for (size_t i = 0; i < e.members.size(); ++i)
                    if (!(folderInPlace && i == k)) std::ofstream(dir / e.members[i]) << "old " << e.members[i];
                const std::string broken = dir / e.members[k];
                if (folderInPlace) fs::create_directory(broken);
                else chmod(broken.c_str(), 0444);
                const Snapshot before = Take(dir);
                const HostResult r = Vornesk(logs.path, support.path, WithOutput(e.args, dir / e.chosen));
                EXPECT_EQ(r.status, 4) << r.err;
                const std::string said = "vornesk: cannot write " + broken + ": " +
                                         (folderInPlace ? "it is a folder" : "the file is write-protected") + "\n";
                EXPECT_EQ(r.err, said);
                ExpectUnchanged(dir, before);
            }
}

// A file-size quota the export outgrows: the system's reason in one line,
// exit 4, and the old files as they were; for a single PSD too, named as the user named
// it (not as the temporary it was written into).
TEST(ExportSetsCommandLine, AQuotaTheExportOutgrowsFailsIt) {
    const TempDir logs, support;
    struct Quota {
        std::vector<std::string> args;
        const char* chosen;
        std::vector<std::string> old;
        const char* failed;
    };
    const Quota cases[] = {
        {kExports[0].args, "globe.obj", kExports[0].members, "globe.stl"},
        {{"-o", "OUT", "--cube-faces", "64"}, "Globe.psd", kExports[1].members, "Globe_d.psd"},
        {{"-o", "OUT"}, "result.psd", {"result.psd"}, "result.psd"},
    };
    for (const Quota& q : cases) {
        SCOPED_TRACE(q.chosen);
        const TempDir dir;
        for (const std::string& m : q.old) std::ofstream(dir / m) << "old";
        const Snapshot before = Take(dir);
        // The quota is the spawned program's (as a disk's quota is the
        // user's): 3,000 bytes, which the OBJ file fits and the STL, the
        // faces and the result do not.
        rlimit saved {};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit quota = saved;
        quota.rlim_cur = 3000;
        setrlimit(RLIMIT_FSIZE, &quota);
        const HostResult r = Vornesk(logs.path, support.path, WithOutput(q.args, dir / q.chosen));
        setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_EQ(r.status, 4) << r.err;
        EXPECT_EQ(r.err, "vornesk: cannot write " + (dir / q.failed) + ": File too large\n");
        ExpectUnchanged(dir, before);
    }
}

// The cube map's files go beside OUTPUT, which is only their name: a file
// of that name is the user's and stays.
TEST(ExportSetsCommandLine, TheCubeMapLeavesAFileNamedOutputAlone) {
    const TempDir logs, support, dir;
    std::ofstream(dir / "Globe.psd") << "x\n";
    const HostResult r = Vornesk(logs.path, support.path, WithOutput(kExports[1].args, dir / "Globe.psd"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadAll(dir / "Globe.psd"), "x\n");
    for (const std::string& face : kExports[1].members) EXPECT_EQ(ReadAll(dir / face).substr(0, 4), "8BPS") << face;
}

// Runs the host with args, sending it `signal` as the folder tells of the
// at-th event that `counts` (an inotify event of the folder's mask); the
// events seen, the exit status and what the host said.
struct SignalledRun {
    int seen = 0;
    int status = 0;
    std::string said;
};

SignalledRun RunSignalledAt(std::vector<std::string> args, const std::string& logs, const std::string& support,
                            const std::string& folder, uint32_t mask,
                            const std::function<bool(const inotify_event&)>& counts, int at, int signal) {
    SignalledRun run;
    const int watch = inotify_init1(IN_CLOEXEC);
    EXPECT_GE(watch, 0);
    EXPECT_GE(inotify_add_watch(watch, folder.c_str(), mask), 0);
    const pid_t child = StartHost(std::move(args), logs + "/err", {"VORNESK_SUPPORT_DIR=" + support});
    EXPECT_GT(child, 0);
    run.status = WaitWatching(child, watch, [&](const inotify_event& event) {
        if (run.seen < at && counts(event) && ++run.seen == at) kill(child, signal);
    });
    close(watch);
    run.said = ReadAll(logs + "/err");
    return run;
}

bool IsTemporary(const inotify_event& event) { return std::string(event.name).rfind(".vornesk-", 0) == 0; }

// SIGTERM the moment the export makes its first temporary, and the moment
// the renames keep the first old file under a second name, each seen as the
// folder tells of it: no temporary stays, and the run answers for what is
// on disk: stopped (exit 143, "stopped by SIGTERM") with the old set whole,
// or, once the renames have begun, they finish and the run with them (exit
// 0, the new set whole). On a busy machine the export may finish before the
// signal reaches it (the folder's news comes late): that run must have left
// the new set whole, and the first case is tried again, up to a few times.
TEST(ExportSetsCommandLine, SigtermWhileWritingLeavesOneWholeSet) {
    const SetExport& e = kExports[0];
    constexpr int kTries = 8;
    for (const int at : {1, 7}) {
        SCOPED_TRACE("SIGTERM at the temporary " + std::to_string(at));
        bool stopped = false;
        for (int attempt = 0; attempt < kTries && !stopped; ++attempt) {
            const TempDir logs, support, dir;
            for (const std::string& m : e.members) std::ofstream(dir / m) << "old " << m;
            const SignalledRun run = RunSignalledAt(
                HostArguments(WithOutput({"-o", "OUT", "--output-mode", "icosahedron", "--export-pixels", "64"},
                                         dir / e.chosen)),
                logs.path, support.path, dir.path, IN_CREATE, IsTemporary, at, SIGTERM);
            ASSERT_EQ(run.seen, at) << "the export ended first: " << run.said;
            std::string left;
            for (const std::string& f : dir.Files()) left += " " + f;
            EXPECT_FALSE(dir.HasTemporaryFile()) << left;
            size_t old = 0;
            for (const std::string& m : e.members) old += ReadAll(dir / m) == "old " + m;
            ASSERT_TRUE(WIFEXITED(run.status)) << run.status << ": " << run.said;
            if (WEXITSTATUS(run.status) == 0) {
                // The export finished first, or the renames had begun: a whole new set.
                EXPECT_EQ(old, 0u) << "a finished export left old files";
                EXPECT_EQ(run.said, "");
                if (at == 7) break;
                continue;
            }
            stopped = true;
            EXPECT_EQ(WEXITSTATUS(run.status), 128 + SIGTERM) << run.said;
            EXPECT_EQ(run.said, "vornesk: stopped by SIGTERM\n");
            EXPECT_EQ(old, e.members.size()) << "stopped with new files in place";
        }
        if (at == 1) {
            EXPECT_TRUE(stopped) << "the export finished before the signal in every one of " << kTries << " tries";
        }
    }
}

// A Ctrl-C as the OBJ set is placed: the moment each member is renamed into
// place, as the folder tells of it, a few rounds over so that the signal
// lands before, among and after the renames. The run answers for what is on
// disk: exit 0 with the whole new set, or 130 ("cancelled") with the whole
// old set; never "cancelled" with the new files in place.
TEST(ExportSetsCommandLine, ACtrlCAsTheSetIsPlacedAnswersForWhatIsOnDisk) {
    const SetExport& e = kExports[0];
    const std::set<std::string> members(e.members.begin(), e.members.end());
    const auto placed = [&](const inotify_event& event) { return members.count(event.name) > 0; };
    int done = 0, cancelled = 0;
    for (int round = 0; round < 3; ++round)
        for (int at = 1; at <= int(e.members.size()); ++at) {
            SCOPED_TRACE("round " + std::to_string(round) + ", Ctrl-C at the member " + std::to_string(at) +
                         " placed");
            const TempDir logs, support, dir;
            for (const std::string& m : e.members) std::ofstream(dir / m) << "old " << m;
            const SignalledRun run = RunSignalledAt(HostArguments(WithOutput(e.args, dir / e.chosen)), logs.path,
                                                    support.path, dir.path, IN_MOVED_TO, placed, at, SIGINT);
            ASSERT_EQ(run.seen, at) << run.said;
            ASSERT_TRUE(WIFEXITED(run.status)) << run.status << ": " << run.said;
            size_t old = 0;
            for (const std::string& m : e.members) old += ReadAll(dir / m) == "old " + m;
            EXPECT_FALSE(dir.HasTemporaryFile());
            if (WEXITSTATUS(run.status) == 0) {
                ++done;
                EXPECT_EQ(old, 0u) << run.said;
                EXPECT_EQ(run.said, "");
            } else {
                ++cancelled;
                EXPECT_EQ(WEXITSTATUS(run.status), 130) << run.said;
                EXPECT_EQ(old, e.members.size()) << "cancelled with new files in place";
                EXPECT_EQ(run.said, "vornesk: cancelled\n");
            }
        }
    // The signal came once the renames had begun: they finish, and the run with them.
    EXPECT_GT(done, 0) << cancelled << " runs cancelled";
}

// Another program (Python's flock) holds the folder's lock as the export comes
// to place its set: the run waits for it; a Ctrl-C or SIGTERM meanwhile
// ends the wait and the run at once, the holder still holding, with the old
// files as they were and no temporary left; let go, the run places its set.
TEST(ExportSetsCommandLine, AStopEndsTheWaitForAnotherProgramsLock) {
    if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no python3";
    const SetExport& e = kExports[0];
    struct Case {
        int signal;  // 0: the holder lets go instead
        int status;
        const char* said;
    };
    for (const Case& c : {Case{SIGINT, 130, "vornesk: cancelled\n"}, Case{SIGTERM, 143, "vornesk: stopped by SIGTERM\n"},
                          Case{0, 0, ""}}) {
        SCOPED_TRACE(c.signal ? strsignal(c.signal) : "the lock let go");
        const TempDir logs, support, dir;
        for (const std::string& m : e.members) std::ofstream(dir / m) << "old " << m;
        const Snapshot before = Take(dir);
        std::vector<std::string> holderArgs = {"/usr/bin/python3", "-c",
                                               "import fcntl, os, sys, time\n"
                                               "fcntl.flock(os.open(sys.argv[1], os.O_RDONLY), fcntl.LOCK_EX)\n"
                                               "time.sleep(60)\n",
                                               dir.path},
                                 noEnv;
        const pid_t holder = SpawnWith(holderArgs, nullptr, noEnv);
        ASSERT_GT(holder, 0);
        // Held once a lock of our own is refused.
        const int folder = open(dir.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        bool held = false;
        for (int i = 0; i < 2000 && !held; ++i) {
            held = flock(folder, LOCK_EX | LOCK_NB) != 0;
            if (!held) {
                flock(folder, LOCK_UN);
                usleep(5000);
            }
        }
        close(folder);
        ASSERT_TRUE(held) << "the holder never took the folder";
        // The run's members are written once each temporary is closed for
        // good; a moment later it still waits, for the set cannot be placed.
        const int watch = inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, dir.path.c_str(), IN_CLOSE_WRITE), 0);
        const pid_t child = StartHost(HostArguments(WithOutput(e.args, dir / e.chosen)), logs / "err",
                                      {"VORNESK_SUPPORT_DIR=" + support.path});
        ASSERT_GT(child, 0);
        size_t written = 0;
        bool waiting = false, letGo = false;
        const int status = WaitWatching(child, watch, [&](const inotify_event& event) {
            if (!IsTemporary(event) || ++written != e.members.size()) return;
            usleep(300 * 1000);
            siginfo_t ended {};
            waitid(P_PID, id_t(child), &ended, WEXITED | WNOHANG | WNOWAIT);
            waiting = ended.si_pid == 0;
            if (c.signal) {
                kill(child, c.signal);
            } else {
                kill(holder, SIGTERM);
                waitpid(holder, nullptr, 0);
                letGo = true;
            }
        });
        close(watch);
        // A stopped run ended while the holder still held the folder.
        const bool holding = !letGo && waitpid(holder, nullptr, WNOHANG) == 0;
        if (!letGo) {
            kill(holder, SIGTERM);
            waitpid(holder, nullptr, 0);
        }
        ASSERT_TRUE(waiting) << "the run ended while the folder was held: " << ReadAll(logs / "err");
        if (c.signal) {
            EXPECT_TRUE(holding);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << status;
            EXPECT_EQ(ReadAll(logs / "err"), c.said);
            ExpectUnchanged(dir, before);
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << ": " << ReadAll(logs / "err");
            for (const std::string& m : e.members) EXPECT_NE(ReadAll(dir / m), "old " + m) << m;
            EXPECT_FALSE(dir.HasTemporaryFile());
        }
    }
}

// The width of a JPEG file (its first frame header).
int JpegWidth(const std::string& bytes) {
    for (size_t i = 2; i + 9 < bytes.size();) {
        if (uint8_t(bytes[i]) != 0xFF) return -1;
        const uint8_t marker = uint8_t(bytes[i + 1]);
        if (marker >= 0xC0 && marker <= 0xC2) return uint8_t(bytes[i + 7]) << 8 | uint8_t(bytes[i + 8]);
        i += 2 + (uint8_t(bytes[i + 2]) << 8 | uint8_t(bytes[i + 3]));
    }
    return -1;
}

size_t Count(const std::string& text, const std::string& word) {
    size_t n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
}

// Four runs export four solids to one name at once, ten rounds over; after
// each round the OBJ, STL, DXF and texture all come from one run: the
// solid's vertex and face counts and the texture's width (each run's own)
// agree.
TEST(ExportSetsCommandLine, RunsExportingToOneNameAtOnceEndWithOneRunsSet) {
    struct Run {
        const char* mode;
        size_t vertices, faces;
        int pixels;
    };
    const Run runs[] = {{"tetrahedron", 4, 4, 24}, {"cube", 8, 12, 32}, {"octahedron", 6, 8, 40},
                        {"icosahedron", 12, 20, 48}};
    const TempDir support, dir;
    std::vector<TempDir> logs(4);
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<std::thread> threads;
        std::vector<HostResult> results(4);
        for (int r = 0; r < 4; ++r)
            threads.emplace_back([&, r] {
                results[size_t(r)] =
                    Vornesk(logs[size_t(r)].path, support.path,
                            {"-o", dir / "g.obj", "--output-mode", runs[r].mode, "--export-pixels",
                             std::to_string(runs[r].pixels)});
            });
        for (std::thread& t : threads) t.join();
        for (const HostResult& r : results) EXPECT_EQ(r.status, 0) << r.err;
        const std::string obj = ReadAll(dir / "g.obj"), stl = ReadAll(dir / "g.stl"), dxf = ReadAll(dir / "g.dxf");
        const int width = JpegWidth(ReadAll(dir / "g.jpg"));
        const Run* which = nullptr;
        for (const Run& r : runs)
            if (r.pixels == width) which = &r;
        ASSERT_NE(which, nullptr) << "a texture " << width << " wide";
        EXPECT_EQ(Count(obj, "\nv "), which->vertices) << which->mode;
        EXPECT_EQ(Count(obj, "\nf "), which->faces) << which->mode;
        EXPECT_EQ(Count(stl, "facet normal"), which->faces) << which->mode;
        EXPECT_EQ(Count(dxf, "\n3DFACE\n"), which->faces) << which->mode;
        EXPECT_FALSE(dir.HasTemporaryFile());
    }
}

}  // namespace
