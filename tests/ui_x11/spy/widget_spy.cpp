// Loaded into the host program (LD_PRELOAD) by the tests that run the host
// as a user runs it, in a process of its own: once Qt's application exists
// it lists the widgets on the screen (window, class, name, text, place on
// the screen, state) in the file VORNESK_SPY_LISTING names, rewritten
// whenever the listing changes, so that the test can send real input to
// them through the X server, counts the works under the dialog's progress
// that have ended (the bar's Cancel goes with each), and counts the key
// releases the window system hands to the program's windows. It changes
// nothing in the program.
//
// While the file VORNESK_SPY_HOLD names exists, an export under the
// dialog's progress is held where it first sets the bar under the preview
// (as it starts writing, and as it goes; the spy stands in for the bar's
// setValue): the window is served meanwhile, until the bar's Cancel is
// greyed (the test's Cancel has landed) or the file goes. The export asks
// whether to stop again before it puts a file in place, so the Cancel
// lands during the work whatever the machine's speed.
#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <dlfcn.h>
#include <cstdlib>

namespace {

QString OneLine(QString s) { return s.replace('\t', ' ').replace('\n', ' '); }

QString TextOf(const QWidget* w) {
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
    if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    if (auto* p = qobject_cast<const QProgressBar*>(w)) return QString::number(p->value());
    if (w->isWindow()) return w->windowTitle();
    return {};
}

// A widget's own name; a button of a button box without one is named by
// its role ("accept", "reject").
QString NameOf(const QWidget* w) {
    if (!w->objectName().isEmpty()) return w->objectName();
    auto* box = qobject_cast<const QDialogButtonBox*>(w->parentWidget());
    auto* button = qobject_cast<const QAbstractButton*>(w);
    if (!box || !button) return {};
    switch (box->buttonRole(const_cast<QAbstractButton*>(button))) {
        case QDialogButtonBox::AcceptRole: return "accept";
        case QDialogButtonBox::RejectRole: return "reject";
        default: return {};
    }
}

// window, class, name, text, x, y, width, height, state: e enabled, c
// checked, f the keyboard's focus, a the active window, x on the screen
// (windows).
QString Line(const QWidget* window, const QWidget* w) {
    const QRect r(w->mapToGlobal(QPoint(0, 0)), w->size());
    QString state;
    if (w->isEnabled()) state += 'e';
    if (auto* b = qobject_cast<const QAbstractButton*>(w); b && b->isChecked()) state += 'c';
    if (w->hasFocus()) state += 'f';
    if (w->isWindow() && w->isActiveWindow()) state += 'a';
    if (w->isWindow() && w->windowHandle() && w->windowHandle()->isExposed()) state += 'x';
    const QString windowName = NameOf(window).isEmpty() ? window->metaObject()->className() : NameOf(window);
    return QStringList{windowName,
                       w->metaObject()->className(),
                       NameOf(w),
                       OneLine(TextOf(w)),
                       QString::number(r.x()),
                       QString::number(r.y()),
                       QString::number(r.width()),
                       QString::number(r.height()),
                       state}
               .join('\t') +
           '\n';
}

class Spy : public QObject {
public:
    Spy(QString listing, QString hold) : QObject(qApp), listing_(std::move(listing)), hold_(std::move(hold)) {
        every_.setInterval(15);
        connect(&every_, &QTimer::timeout, this, [this] { Write(); });
        every_.start();
        qApp->installEventFilter(this);
    }

    // The bar under the preview was set: while the work's progress is up
    // (the bar shows, its Cancel beside it), by the work itself.
    void MaybeHold(QProgressBar* bar) {
        if (holding_ || hold_.isEmpty() || bar->objectName() != "mondoBar" || !bar->isVisible()) return;
        QPointer<QPushButton> cancel = bar->window()->findChild<QPushButton*>("mondoCancel");
        const auto up = [&cancel] { return cancel && cancel->isVisible() && cancel->isEnabled(); };
        if (!up() || !QFile::exists(hold_)) return;
        holding_ = true;
        QElapsedTimer since;
        since.start();
        while (up() && QFile::exists(hold_) && since.elapsed() < 120000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            Write();
        }
        holding_ = false;
        Write();
    }

protected:
    // The end of each work under the progress is counted as it comes.
    bool eventFilter(QObject* target, QEvent* event) override {
        if (event->type() == QEvent::Hide && target->objectName() == "mondoCancel") {
            ++worksEnded_;
            Write();
        }
        if (event->type() == QEvent::KeyRelease && qobject_cast<QWindow*>(target)) {
            ++keyReleases_;
            Write();
        }
        return false;
    }

private:
    void Write() {
        QString out;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible()) continue;
            out += Line(top, top);
            for (QWidget* w : top->findChildren<QWidget*>())
                if (w->window() == top && w->isVisible()) out += Line(top, w);
        }
        if (holding_) out += "holding\n";
        out += QString("ended %1\n").arg(worksEnded_);
        out += QString("keys %1\n").arg(keyReleases_);
        if (out == last_) return;
        last_ = out;
        QSaveFile file(listing_);
        if (!file.open(QIODevice::WriteOnly)) return;
        file.write(out.toUtf8());
        file.commit();
    }

    QString listing_, hold_, last_;
    QTimer every_;
    bool holding_ = false;
    int worksEnded_ = 0;
    int keyReleases_ = 0;
};

Spy* gSpy = nullptr;

// Once the application exists, in the host (a program that runs the host,
// such as valgrind, passes the spy on): the programs the host starts (a
// symbolizer, the desktop's opener) run without it.
void StartSpy() {
    unsetenv("LD_PRELOAD");
    const char* listing = std::getenv("VORNESK_SPY_LISTING");
    if (!listing || !*listing) return;
    const char* hold = std::getenv("VORNESK_SPY_HOLD");
    gSpy = new Spy(QString::fromLocal8Bit(listing), QString::fromLocal8Bit(hold ? hold : ""));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartSpy)

// Stands in for Qt's own (loaded first, the spy's is the one the program
// calls): the bar moves as Qt moves it, then the spy may hold the work.
void QProgressBar::setValue(int value) {
    using SetValue = void (*)(QProgressBar*, int);
    static const auto qt = reinterpret_cast<SetValue>(dlsym(RTLD_NEXT, "_ZN12QProgressBar8setValueEi"));
    qt(this, value);
    if (gSpy) gSpy->MaybeHold(this);
}
