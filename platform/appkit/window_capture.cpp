/*
 * Captures one of this program's own top-level windows to an image file, and runs a command
 * through pkexec, each reporting failure as text. A capture needs a widget application. It finds a
 * visible window by exact title, renders it with grab and picks the writer format from the file's
 * extension.
 */
#include "platform/appkit/window_capture.h"

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPixmap>
#include <QProcess>
#include <QWidget>

namespace {

bool Fail(std::string* why, const QString& text) {
    if (why) *why = text.toStdString();
    return false;
}

}  // namespace

bool screencaptureFromApp(const std::string& applicationName, const std::string& windowTitle,
                          const std::string& resultFile, std::string* why) {
    const QString application = QString::fromStdString(applicationName);
    const QString windowName = QString::fromStdString(windowTitle);
    const QString resultPath = QString::fromStdString(resultFile);
    // A plain core application, or none at all, has no widgets; qobject_cast then gives null and
    // the capture fails here.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return Fail(why, "there are no windows to capture without the window system");
    if (!application.isEmpty() && application != QCoreApplication::applicationName())
        return Fail(why, "capturing a window of another application (" + application +
                             ") is not supported on this system");
    QWidget* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == windowName) {
            window = w;
            break;
        }
    if (!window) return Fail(why, "no window of ours is called \"" + windowName + "\"");
    const QImage image = window->grab().toImage();
    if (image.isNull()) return Fail(why, "the window \"" + windowName + "\" could not be drawn");
    // Example: "shot.JPG" becomes "jpg" and is used when the image writer lists it; an unknown or
    // missing extension falls back to PNG.
    const QByteArray suffix = QFileInfo(resultPath).suffix().toLower().toLatin1();
    const QByteArray format = QImageWriter::supportedImageFormats().contains(suffix) ? suffix : QByteArray("png");
    if (!image.save(resultPath, format.constData())) return Fail(why, "cannot write " + resultPath);
    return true;
}

bool runProcessAsAdministrator(const std::string& program, const std::vector<std::string>& arguments,
                               std::string* output, std::string* errorDescription) {
    QStringList args{QString::fromStdString(program)};
    for (const std::string& a : arguments) args << QString::fromStdString(a);
    QProcess process;
    process.start("pkexec", args);
    // -1 waits with no timeout, so this blocks until the prompt and the command are both done.
    const bool started = process.waitForStarted(-1);
    const bool finished = started && process.waitForFinished(-1);
    // -1 stands for a process that did not start, did not finish or crashed, so only a normal exit
    // with code 0 counts as success.
    const int status = finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    if (status == 0) {
        if (output) *output = process.readAllStandardOutput().toStdString();
        return true;
    }
    if (errorDescription) {
        // Standard error is read once for every branch; only the not-started and 126/127 cases
        // ignore it.
        const std::string said = QString::fromLocal8Bit(process.readAllStandardError()).trimmed().toStdString();
        if (!started) *errorDescription = "pkexec could not be started: " + process.errorString().toStdString();
        else if (status == 126 || status == 127) *errorDescription = "The administrator password is required to do this.";
        else if (!said.empty()) *errorDescription = said;
        else *errorDescription = status < 0 ? "the command did not end normally" : "the command ended with status " + std::to_string(status);
    }
    return false;
}
