// A picture encoded as a JPEG file's bytes, and written as a file by the
// file layer: ImageMagick reads the file back at the picture's size and at
// the finest quality; a picture that cannot be encoded writes nothing and
// leaves the old file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QColor>
#include <QImage>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "files/debug_dumps.h"
#include "platform/appkit/image_data.h"

namespace {

namespace fs = std::filesystem;

std::string Shell(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, p)) out += buffer;
        pclose(p);
    }
    return out;
}

QImage Gradient(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixelColor(x, y, QColor(255 * x / w, 255 * y / h, 90, 255));
    return image;
}

TEST(ImageData, APictureBecomesAJPEGOfItsSizeAtTheFinestQuality) {
    const std::string jpeg = NSBitmapImageRep_JPEGRepresentation(Gradient(57, 31), 1.0);
    ASSERT_GT(jpeg.size(), 4u);
    EXPECT_EQ(jpeg.substr(0, 2), "\xff\xd8");
    const QImage back = QImage::fromData(reinterpret_cast<const uchar*>(jpeg.data()), int(jpeg.size()));
    EXPECT_EQ(back.size(), QSize(57, 31));
    // A coarser factor makes fewer bytes; a null picture makes none.
    EXPECT_LT(NSBitmapImageRep_JPEGRepresentation(Gradient(57, 31), 0.2).size(), jpeg.size());
    EXPECT_TRUE(NSBitmapImageRep_JPEGRepresentation(QImage(), 1.0).empty());

    const fs::path folder = fs::temp_directory_path() / ("vornesk-image-data-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path file = folder / "shot.jpg";
    ASSERT_EQ(FileZerp_saveImage_asJpegWithName(Gradient(57, 31), file.string()), 0);
    EXPECT_EQ(Shell("identify -format '%m %w %h %Q' '" + file.string() + "'"), "JPEG 57 31 100");
    // A picture with alpha is written without it, its colour as stored.
    QImage clear(10, 10, QImage::Format_ARGB32);
    clear.fill(QColor(200, 0, 0, 0));
    ASSERT_EQ(FileZerp_saveImage_asJpegWithName(clear, (folder / "clear.jpg").string()), 0);
    EXPECT_EQ(Shell("identify -format '%[channels] %[fx:maxima]' '" + (folder / "clear.jpg").string() + "'"), "srgb 0.784314");
    // Nothing to encode: the file that was there stays.
    std::ofstream(folder / "old.jpg") << "old";
    EXPECT_NE(FileZerp_saveImage_asJpegWithName(QImage(), (folder / "old.jpg").string()), 0);
    std::stringstream kept;
    kept << std::ifstream(folder / "old.jpg").rdbuf();
    EXPECT_EQ(kept.str(), "old");
    fs::remove_all(folder);
}

}  // namespace
