// An export's folder moved away while the export is written, as a user may
// move a folder in a file manager: the set's temporaries are made, placed
// and removed in the folder itself, wherever it went. The run either
// places its whole set there (exit 0) or, stopped by a Ctrl-C, leaves the
// old files as they were (exit 130); either way no temporary is left in
// the moved folder, and nothing appears under the old name.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/cli/spawn_host.h"

namespace {

const std::string kEarth = std::string(VORNESK_SOURCE_DIR) + "/samples/earth-2048x1024.jpg";

struct MovedRun {
    int temporaries = 0;  // the temporaries the folder told of
    bool moved = false;
    int status = -1;
    std::string said;
};

// Runs the host with args writing into `folder`; at the first temporary the
// folder tells of it is renamed to `moved`, and at the stopAt-th (0: never)
// the host is sent a Ctrl-C.
MovedRun RunMovingTheFolder(std::vector<std::string> args, const TempDir& logs, const std::string& folder,
                            const std::string& moved, int stopAt) {
    const std::string err = logs / "err";
    MovedRun run;
    const int watch = inotify_init1(IN_CLOEXEC);
    EXPECT_GE(watch, 0);
    // The watch follows the folder itself through its rename.
    EXPECT_GE(inotify_add_watch(watch, folder.c_str(), IN_CREATE), 0);
    const pid_t child = StartHost(std::move(args), err, {"VORNESK_SUPPORT_DIR=" + logs.path});
    EXPECT_GT(child, 0);
    run.status = WaitWatching(child, watch, [&](const inotify_event& event) {
        if (std::string(event.name).rfind(".vornesk-", 0) != 0) return;
        ++run.temporaries;
        if (!run.moved) run.moved = std::rename(folder.c_str(), moved.c_str()) == 0;
        if (run.temporaries == stopAt) kill(child, SIGINT);
    });
    close(watch);
    run.said = ReadAll(err);
    return run;
}

TEST(ExportFolderMoved, TheSetsTemporariesGoWithTheFolder) {
    struct Case {
        const char* what;
        std::vector<std::string> args;  // OUT stands for the chosen file in the folder
        const char* chosen;
        std::vector<std::string> members;
        int stopAt;
    };
    const std::vector<std::string> obj = {"-o", "OUT", "--output-mode", "icosahedron", "--export-pixels", "1500"};
    const std::vector<std::string> objMembers = {"globe.obj", "globe.stl", "globe.mtl",
                                                 "globe.txt", "globe.dxf", "globe.jpg"};
    const std::vector<std::string> cube = {"-o", "OUT", "--cube-faces", "600"};
    const std::vector<std::string> faces = {"Globe_d.psd", "Globe_u.psd", "Globe_l.psd",
                                            "Globe_b.psd", "Globe_r.psd", "Globe_f.psd"};
    const Case cases[] = {
        {"an OBJ set, finished", obj, "globe.obj", objMembers, 0},
        {"an OBJ set, stopped", obj, "globe.obj", objMembers, 3},
        {"the cube map's faces, finished", cube, "Globe.psd", faces, 0},
        {"the cube map's faces, stopped", cube, "Globe.psd", faces, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TempDir logs, top;
        const std::string folder = top / "R", moved = top / "R.moved";
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        for (const std::string& m : c.members) std::ofstream(folder + "/" + m) << "old " << m;
        std::vector<std::string> args = {VORNESK_HOST_PROGRAM, kEarth, "--plugin", VORNESK_PLUGIN_MODULE, "--quiet"};
        for (const std::string& a : c.args) args.push_back(a == "OUT" ? folder + "/" + c.chosen : a);
        const MovedRun run = RunMovingTheFolder(args, logs, folder, moved, c.stopAt);
        ASSERT_TRUE(run.moved) << "the folder was never moved: " << run.said;
        ASSERT_TRUE(WIFEXITED(run.status)) << run.status << ": " << run.said;
        // Nothing comes back under the old name.
        EXPECT_NE(access(folder.c_str(), F_OK), 0);
        std::vector<std::string> names;
        if (DIR* d = opendir(moved.c_str())) {
            while (dirent* e = readdir(d))
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
            closedir(d);
        }
        for (const std::string& n : names) EXPECT_NE(n.rfind(".vornesk-", 0), 0u) << "left behind: " << n;
        size_t old = 0;
        for (const std::string& m : c.members) old += ReadAll(moved + "/" + m) == "old " + m;
        EXPECT_EQ(names.size(), c.members.size());
        if (WEXITSTATUS(run.status) == 0) {
            EXPECT_EQ(old, 0u) << "done with old files in place";
            EXPECT_EQ(run.said, "");
        } else {
            EXPECT_EQ(WEXITSTATUS(run.status), 130) << run.said;
            EXPECT_EQ(run.said, "vornesk: cancelled\n");
            EXPECT_EQ(old, c.members.size()) << "cancelled with new files in place";
        }
        // A run without a Ctrl-C places its set in the moved folder.
        if (c.stopAt == 0) {
            EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.said;
        }
    }
}

// An export's folder removed (rm -r) while the OBJ set's texture is
// rendered: the run fails as soon as the render is done, naming the texture
// with the system's reason, exit 4, in one line, without filling and
// encoding a texture no folder will hold; nothing comes back in its place.
TEST(ExportFolderMoved, AFolderRemovedDuringTheTextureFailsTheRunAtTheNextPhase) {
    const TempDir logs, top;
    const std::string folder = top / "R";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, folder.c_str(), IN_CREATE), 0);
    const std::string err = logs / "err";
    const pid_t child = StartHost({VORNESK_HOST_PROGRAM, kEarth, "--plugin", VORNESK_PLUGIN_MODULE, "--quiet", "-o",
                                   folder + "/globe.obj", "--output-mode", "icosahedron", "--export-pixels", "2500"},
                                  err, {"VORNESK_SUPPORT_DIR=" + logs.path});
    ASSERT_GT(child, 0);
    // The texture's temporary is the set's sixth, made as its render begins.
    int temporaries = 0;
    bool removed = false;
    const int status = WaitWatching(child, watch, [&](const inotify_event& event) {
        if (std::string(event.name).rfind(".vornesk-", 0) != 0 || ++temporaries != 6) return;
        removed = std::system(("rm -rf '" + folder + "'").c_str()) == 0;
    });
    close(watch);
    ASSERT_TRUE(removed) << ReadAll(err);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 4);
    EXPECT_EQ(ReadAll(err), "vornesk: cannot write " + folder + "/globe.jpg: No such file or directory\n");
    EXPECT_NE(access(folder.c_str(), F_OK), 0);
}

}  // namespace
