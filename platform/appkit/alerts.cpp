/*
 * Builds each alert as a hidden QMessageBox, runs it modally and maps the clicked button back to
 * an AppKit-style response, and passes URLs to the desktop's handler. Two function-local statics
 * hold the test hooks: a responder that, when set, answers instead of the box being shown, and an
 * opener that, when set, takes URLs instead of QDesktopServices. MakeAlertBox tags each button
 * with its index, which NSAlert_runModal reads after exec to compute the answer.
 */
#include "platform/appkit/alerts.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <memory>

namespace {

// An empty function means no responder is set.
AlertResponder& Responder() {
    static AlertResponder responder;
    return responder;
}

std::function<bool(const QString&)>& Opener() {
    static std::function<bool(const QString&)> opener;
    return opener;
}

}  // namespace

QMessageBox* MakeAlertBox(const AlertSetup& setup) {
    auto* box = new QMessageBox();
    // Style 1 is informational, 2 critical, and any other value, 0 included, a warning.
    box->setIcon(setup.style == 1 ? QMessageBox::Information
                 : setup.style == 2 ? QMessageBox::Critical
                                     : QMessageBox::Warning);
    box->setWindowTitle(setup.messageText);
    box->setText(setup.messageText);
    box->setInformativeText(setup.informativeText);
    // An empty list still gets one button, so the box can always be answered.
    const QStringList buttons = setup.buttons.isEmpty() ? QStringList{"OK"} : setup.buttons;
    for (int i = 0; i < buttons.size(); ++i) {
        // The first button is the default, as AppKit places it.
        QPushButton* b = box->addButton(buttons[i], i == 0 ? QMessageBox::AcceptRole : QMessageBox::ActionRole);
        // The index lets runModal map the clicked button back; the third button answers 1000 + 2 =
        // 1002.
        b->setProperty("alertIndex", i);
        if (i == 0) box->setDefaultButton(b);
    }
    return box;
}

int NSAlert_runModal(const AlertSetup& setup, const std::function<bool()>& endWhen) {
    std::unique_ptr<QMessageBox> box(MakeAlertBox(setup));
    // With a responder set the box is never shown; the unique_ptr still deletes it afterwards.
    if (Responder()) return Responder()(setup, box.get());
    bool ended = false;
    QTimer watch;
    if (endWhen) {
        // The lambda captures ended and endWhen by reference; the timer is destroyed at the end of
        // this function, so the lambda cannot run after them. The ended flag keeps a later tick
        // from calling done again.
        QObject::connect(&watch, &QTimer::timeout, box.get(), [&] {
            if (ended || !endWhen()) return;
            ended = true;
            box->done(QMessageBox::Cancel);
        });
        watch.start(50);
    }
    box->exec();
    if (ended) return NSModalResponseAbort;
    QAbstractButton* chosen = box->clickedButton();
    const QVariant index = chosen ? chosen->property("alertIndex") : QVariant();
    // Closed with no button, clickedButton can be null, which gives index 0 and so 1000.
    return NSAlertFirstButtonReturn + (index.isValid() ? index.toInt() : 0);
}

void SetAlertResponder(AlertResponder responder) { Responder() = std::move(responder); }

bool NSWorkspace_openURL(const QString& url) {
    const QUrl u(url, QUrl::StrictMode);
    // StrictMode rejects malformed text, and a URL without a scheme is refused as well.
    if (!u.isValid() || u.isEmpty() || u.scheme().isEmpty()) return false;
    return Opener() ? Opener()(u.toString()) : QDesktopServices::openUrl(u);
}

void SetURLOpener(std::function<bool(const QString& url)> opener) { Opener() = std::move(opener); }
