// The host's JPEG and PFM writers give up between rows once the program's
// stop answers (a Ctrl-C while OUTPUT is written): the write fails with
// "stopped" at the first look that answers, having asked no further; never
// answered, the write is whole and the looks come a strip of rows apart.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "cli/document.h"
#include "cli/image_files.h"
#include "cli/picture_file_support.h"

namespace {

int gLooks = 0;
int gStopAtLook = 0;
bool StopAtTheNthLook() { return ++gLooks >= gStopAtLook; }

TEST(PictureWriteStop, TheWritersStopBetweenRows) {
    struct Case {
        const char* name;
        ImageFormat format;
        int looksOfAWholeWrite;  // for 64 rows
    };
    const Case cases[] = {{"stopped.jpg", ImageFormat::JPEG, 64 / 16}, {"stopped.pfm", ImageFormat::PFM, 64}};
    HostDocument doc;
    std::string error;
    ASSERT_TRUE(AllocateDocument(&doc, 48, 64, 3, false, 8, &error)) << error;
    char folder[] = "/tmp/vornesk-write-stop-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    SetPictureStop(StopAtTheNthLook);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string(folder) + "/" + c.name;
        for (const int n : {1, 2, 3}) {
            gLooks = 0;
            gStopAtLook = n;
            error.clear();
            EXPECT_FALSE(WriteImageFile(path, c.format, doc, &error));
            EXPECT_EQ(error, kPictureStopped);
            EXPECT_EQ(gLooks, n);
        }
        gLooks = 0;
        gStopAtLook = 1 << 30;
        EXPECT_TRUE(WriteImageFile(path, c.format, doc, &error)) << error;
        EXPECT_EQ(gLooks, c.looksOfAWholeWrite);
        HostDocument back;
        ASSERT_TRUE(ReadImageFile(path, &back, &error)) << error;
        EXPECT_EQ(back.width, 48);
        EXPECT_EQ(back.height, 64);
        unlink(path.c_str());
    }
    SetPictureStop(nullptr);
    rmdir(folder);
}

}  // namespace
