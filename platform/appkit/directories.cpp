/*
 * Finds the user's standard folders through QStandardPaths, creating them on request, and renders
 * widgets to images. findOrCreateDirectory is the common path: the other functions pass it a
 * location, a sub-folder and whether to create, then decide whether to log or fall back when it
 * fails. The image helpers grab a widget's rendering, showing a hidden widget off-screen for the
 * moment.
 */
#include "platform/appkit/directories.h"

#include "platform/appkit/folder_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QWidget>
#include <cstdio>

QString findOrCreateDirectory(QStandardPaths::StandardLocation directory, const QString& appendComponent,
                              bool createIfMissing, DirectoryLocationError* error) {
    QString path = QStandardPaths::writableLocation(directory);
    // An empty component leaves the base location as it is.
    if (!path.isEmpty() && !appendComponent.isEmpty()) path += "/" + appendComponent;
    // Only a directory counts as existing; a plain file at the path is treated as missing, and the
    // mkpath below then runs.
    const bool exists = !path.isEmpty() && QFileInfo(path).isDir();
    if (path.isEmpty() || (!createIfMissing && !exists)) {
        // A null error pointer is allowed, and the error is then dropped.
        if (error) *error = {"DirectoryLocationDomain", 0, "No path found for directory in domain."};
        return QString();
    }
    // mkpath creates any missing parent folders too.
    if (!exists && !QDir().mkpath(path)) {
        if (error) *error = {"NSCocoaErrorDomain", 513, QString("The folder %1 could not be created.").arg(path)};
        return QString();
    }
    return path;
}

QString applicationSupportDirectory() {
    DirectoryLocationError error;
    const QString path =
        findOrCreateDirectory(QStandardPaths::GenericDataLocation, QCoreApplication::applicationName(), true, &error);
    if (path.isEmpty())
        std::fprintf(stderr, "Unable to find or create application support directory:\n%s\n",
                     error.description.toUtf8().constData());
    return path;
}

QString desktopDirectory() { return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation); }

QString preferencesDirectory() {
    DirectoryLocationError error;
    // The error is discarded, so a failure shows only as an empty string.
    return findOrCreateDirectory(QStandardPaths::GenericConfigLocation, QString(), true, &error);
}

QString preferencesDirectory_experimental() {
    DirectoryLocationError error;
    const QString path = findOrCreateDirectory(QStandardPaths::GenericDataLocation, "Preferences", true, &error);
    if (path.isEmpty())
        std::fprintf(stderr, "Unable to find or create Preferences directory:\n%s\n", error.description.toUtf8().constData());
    return path;
}

std::string ApplicationSupportPath(const std::string& component) {
    const QString name = QString::fromStdString(component);
    const QString made = findOrCreateDirectory(QStandardPaths::GenericDataLocation, name, true, nullptr);
    if (!made.isEmpty()) return made.toStdString();
    // The fallback joins the same base and name that findOrCreateDirectory tried.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return base.isEmpty() ? std::string() : (base + "/" + name).toStdString();
}

std::string PreferencesPath() { return preferencesDirectory().toStdString(); }

QImage imageWithSubviews(QWidget* view) { return view ? view->grab().toImage() : QImage(); }

QImage imageRepresentation(QWidget* view) {
    if (!view) return QImage();
    const bool hidden = view->isHidden();
    if (hidden) {
        // WA_DontShowOnScreen lets show() lay out the widget, so grab renders it at its real size
        // without it appearing.
        view->setAttribute(Qt::WA_DontShowOnScreen, true);
        view->show();
    }
    const QImage picture = view->grab(view->rect()).toImage();
    // Hidden state and attribute come back in reverse order.
    if (hidden) {
        view->hide();
        view->setAttribute(Qt::WA_DontShowOnScreen, false);
    }
    return picture;
}

QImage snapshot(QWidget* view) { return imageRepresentation(view); }
