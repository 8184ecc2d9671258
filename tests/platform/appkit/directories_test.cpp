// The user's standard folders: found, made on request, or an error saying why.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <QColor>
#include <QWidget>

#include "platform/appkit/directories.h"
#include "tests/platform/appkit/offscreen_app.h"

namespace {

TEST(DirectoryLocations, FindCreateOrReportNoPath) {
    ASSERT_TRUE(OffscreenApplication());
    namespace fs = std::filesystem;
    const fs::path home = fs::temp_directory_path() / ("vornesk-dirs-test-" + std::to_string(getpid()));
    fs::remove_all(home);
    fs::create_directories(home / "config");
    std::ofstream(home / "config" / "user-dirs.dirs") << "XDG_DESKTOP_DIR=\"" << (home / "desk").string() << "\"\n";
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    DirectoryLocationError error;
    // Not there and not to be made: no path, and why.
    EXPECT_TRUE(findOrCreateDirectory(QStandardPaths::DesktopLocation, "sub", false, &error).isEmpty());
    EXPECT_EQ(error.domain, "DirectoryLocationDomain");
    EXPECT_EQ(error.code, 0);
    EXPECT_EQ(error.description, "No path found for directory in domain.");
    // Made on request, component appended.
    const QString made = findOrCreateDirectory(QStandardPaths::DesktopLocation, "sub", true, &error);
    EXPECT_EQ(made.toStdString(), (home / "desk" / "sub").string());
    EXPECT_TRUE(fs::is_directory(home / "desk" / "sub"));
    EXPECT_EQ(desktopDirectory().toStdString(), (home / "desk").string());
    // The older preferences folder: the user's configuration folder.
    EXPECT_EQ(preferencesDirectory().toStdString(), (home / "config").string());
    const QString support = applicationSupportDirectory();
    EXPECT_TRUE(support.startsWith(QString::fromStdString((home / "data").string())));
    EXPECT_TRUE(fs::is_directory(support.toStdString()));
    // A plain file where the folder should be: nothing made, and why.
    std::ofstream(home / "desk" / "file") << "x";
    EXPECT_TRUE(findOrCreateDirectory(QStandardPaths::DesktopLocation, "file/deeper", true, &error).isEmpty());
    EXPECT_FALSE(error.description.isEmpty());
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    fs::remove_all(home);
}

// The preferences folder of the data folder, made on request; a view's
// picture whether it shows or not, its hidden state kept.
TEST(DirectoryLocations, PreferencesAndViewPictures) {
    ASSERT_TRUE(OffscreenApplication());
    namespace fs = std::filesystem;
    const fs::path home = fs::temp_directory_path() / ("vornesk-prefs-test-" + std::to_string(getpid()));
    fs::remove_all(home);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    const QString prefs = preferencesDirectory_experimental();
    EXPECT_EQ(prefs.toStdString(), (home / "data" / "Preferences").string());
    EXPECT_TRUE(fs::is_directory(home / "data" / "Preferences"));
    unsetenv("XDG_DATA_HOME");
    fs::remove_all(home);

    QWidget view;
    view.resize(40, 30);
    view.setStyleSheet("background: #208040");
    view.setAutoFillBackground(true);
    for (bool shown : {false, true}) {
        view.setVisible(shown);
        const QImage picture = snapshot(&view);
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.width() / picture.devicePixelRatio(), 40);
        EXPECT_EQ(picture.height() / picture.devicePixelRatio(), 30);
        EXPECT_EQ(QColor(picture.pixel(5, 5)), QColor("#208040"));
        EXPECT_EQ(view.isVisible(), shown);
        EXPECT_EQ(imageRepresentation(&view).size(), picture.size());
    }
    EXPECT_TRUE(snapshot(nullptr).isNull());

    // The view's display with its subviews: a child's colour where it lies.
    QWidget child(&view);
    child.setGeometry(20, 10, 10, 10);
    child.setStyleSheet("background: #c03010");
    child.setAutoFillBackground(true);
    child.show();
    const QImage drawn = imageWithSubviews(&view);
    ASSERT_FALSE(drawn.isNull());
    const double ratio = drawn.devicePixelRatio();
    EXPECT_EQ(drawn.width() / ratio, 40);
    EXPECT_EQ(QColor(drawn.pixel(int(25 * ratio), int(15 * ratio))), QColor("#c03010"));
    EXPECT_EQ(QColor(drawn.pixel(int(5 * ratio), int(25 * ratio))), QColor("#208040"));
    EXPECT_TRUE(imageWithSubviews(nullptr).isNull());
}

}  // namespace
