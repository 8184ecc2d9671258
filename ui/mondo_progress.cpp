// The progress of long work started from the dialog: a thin bar under the
// preview pane, inside the dialog window, with what the work is on its left
// and a Cancel on its right. The bar is built hidden with the controls; the
// exports and the task engine show, advance and hide it. Advancing repaints
// the bar at once, so it moves during a job that holds the main thread.
//
// An export or a gallery runs on the main thread, as the renders and the
// pyramids it shares with the preview need. The window is served while the
// work runs (from the renders between tiles, and whenever a writer asks
// whether to stop), and the input meant for the window's other controls is
// refused meanwhile, so nothing the user does is kept and replayed
// afterwards: no key but Escape does anything, so a Return, Space or Enter
// pressed as the work starts (a second press of the key that confirmed its
// panel) neither stops it nor presses another button. The bar's Cancel
// takes no keyboard focus; it and Escape ask the work to stop, from the
// moment the progress shows, and the progress then says the work is being
// cancelled until it has stopped. The work starts from a pass of the
// dialog's loop, never from within the handling of an event (a sheet's or
// panel's signal, a button's click): nothing the served events free is on
// the stack beneath it.
//
// A Ctrl-C at the host while work runs is the work's: it stops the work
// and the dialog goes on. One that comes while no work runs ends the run,
// as the dialog's Cancel does; it is never kept for the next work.
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <vector>

#include "engine/task_engine_globals.h"
#include "host_access/host_result.h"
#include "host_access/work_stop.h"
#include "platform/foundation_threads.h"
#include "platform/host/filter_record.h"
#include "platform/host/result_codes.h"
#include "platform/appkit/run_loop.h"
#include "records/data.h"
#include "records/plugin_globals.h"
#include "render/render_drivers.h"
#include "ui/alerts.h"
#include "ui/dialog.h"
#include "ui/preview_manager.h"
#include "ui/proxy_view.h"

namespace {

constexpr int kMondoBarHeight = 10;
// Between the preview pane and the bar's row.
constexpr int kMondoBarGap = 11;
// What the work is, beside the bar: a long file name is shortened in its middle.
constexpr int kMondoLabelWidth = 200;
// The window is served at most this often while work runs (seconds).
constexpr double kWorkServeInterval = 0.02;
// How long the progress may take to come on the screen before the work starts anyway (seconds).
constexpr double kShowingAtMost = 1.0;

Controller_Tarnwhistle_pano* Shared() {
    return Controller_Tarnwhistle_pano::exists() ? Controller_Tarnwhistle_pano::sharedInstance() : nullptr;
}

double Seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The work under way was asked to stop by its progress (read on any thread).
std::atomic<bool> gWorkStopAsked{false};
double gWorkLastServed = 0;
bool gServingWork = false;

// While work runs: the windows that were up when it began take no input
// but the bar's Cancel's. Escape and their close boxes ask the work to
// stop; the progress goes only once the work has stopped. A window that
// comes during the work (an alert) is served as usual.
class WorkInputGate : public QObject {
public:
    explicit WorkInputGate(Controller_Tarnwhistle_pano* controller) : controller_(controller) {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible()) held_.emplace_back(top);
        qApp->installEventFilter(this);
    }
    ~WorkInputGate() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(target);
        if (!widget || !IsInput(event->type()) || !Held(widget->window())) return false;
        QPushButton* cancel = controller_->mondoCancel;
        if (cancel && (widget == cancel || cancel->isAncestorOf(widget))) return false;
        switch (event->type()) {
            case QEvent::KeyPress:
                if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) controller_->AskWorkToStop();
                break;
            case QEvent::Close:
                controller_->AskWorkToStop();
                break;
            default:
                break;
        }
        // A shortcut's key press is taken here, so that no shortcut is tried
        // with it; a close is refused.
        event->setAccepted(event->type() == QEvent::ShortcutOverride);
        return true;
    }

private:
    static bool IsInput(QEvent::Type type) {
        switch (type) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
            case QEvent::Wheel:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::Shortcut:
            case QEvent::ContextMenu:
            case QEvent::Enter:
            case QEvent::HoverEnter:
            case QEvent::HoverMove:
            case QEvent::TabletPress:
            case QEvent::TabletMove:
            case QEvent::TabletRelease:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
            case QEvent::DragEnter:
            case QEvent::DragMove:
            case QEvent::Drop:
            case QEvent::InputMethod:
            case QEvent::Close:
                return true;
            default:
                return false;
        }
    }
    bool Held(const QWidget* window) const {
        for (const QPointer<QWidget>& w : held_)
            if (w == window) return true;
        return false;
    }

    Controller_Tarnwhistle_pano* controller_;
    std::vector<QPointer<QWidget>> held_;
};

// The window's events, on the main thread, at most every kWorkServeInterval.
void ServeTheWindow() {
    if (gServingWork || !NSThread_isMainThread() || Seconds() - gWorkLastServed < kWorkServeInterval) return;
    gServingWork = true;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    gWorkLastServed = Seconds();
    gServingWork = false;
}

// The host's abort test: a Ctrl-C at the command line's host.
bool HostAsksToStop() {
    const FilterRecord* record = gFilterRecord;
    return record && record->abortProc && record->abortProc();
}

// The stop test of the work under way (host_access/work_stop.h): a stop
// asked otherwise (a Ctrl-C) is shown as the progress's own is. A Ctrl-C
// that comes while the window is served is this ask's too: a writer's last
// ask before it puts its files in place must not miss it.
bool ServeAndAnswerStop(bool stopAsked) {
    if (!NSThread_isMainThread()) return gWorkStopAsked.load();
    if (stopAsked) MondoProgressShowCancelling();
    ServeTheWindow();
    if (auto* c = Shared(); c && c->workAsking) c->workAsking();
    if (!stopAsked && !gWorkStopAsked.load() && HostAsksToStop()) {
        MondoProgressShowCancelling();
        return true;
    }
    return gWorkStopAsked.load();
}

// Between the tiles of the work's renders: the window is served, and a
// stop asked for stops the render.
void ServeBetweenTiles(void*) {
    if (WorkStopAsked()) gTaskEngine.hostResult = userCanceledErr;
}

}  // namespace

bool Controller_Tarnwhistle_pano::ctrlCEndsTheRun() {
    if (runEndAsked) return true;
    // A Ctrl-C while a work's progress is up is that work's.
    if (workShown) return false;
    runEndAsked = HostAsksToStop();
    return runEndAsked;
}

bool Controller_Tarnwhistle_pano::RunUnderProgress(const QString& what, const std::function<void(bool* cancel)>& work) {
    // The dialog is ending (a Ctrl-C came before the work could start): the
    // work is not begun, and nothing is said of it.
    if (!NSApp_modalLoopRunning() || ctrlCEndsTheRun()) return false;
    ppm->abortAnyPreviewAndThenDoBlockSynchronously([&] {
        workCancelled = false;
        workOver = false;
        gWorkStopAsked = false;
        ForgetWorkStop();
        auto gate = std::make_unique<WorkInputGate>(this);
        workShown = true;
        if (mondoLabel) {
            mondoLabel->setText(mondoLabel->fontMetrics().elidedText(what, Qt::ElideMiddle, kMondoLabelWidth));
            mondoLabel->setToolTip(what);
            mondoLabel->show();
        }
        if (mondoCancel) {
            mondoCancel->setEnabled(true);
            mondoCancel->show();
        }
        CreateMondoProgressWindow();
        // The panel or sheet that asked for the work has closed: the window
        // is painted whole again, where it was, with its progress, and takes
        // the keyboard (for Escape) before the work holds the thread.
        if (dissolveWindow) {
            dissolveWindow->raise();
            dissolveWindow->activateWindow();
            for (const double shown = Seconds();
                 !(dissolveWindow->windowHandle() && dissolveWindow->windowHandle()->isExposed()) &&
                 Seconds() - shown < kShowingAtMost;) {
                QGuiApplication::sync();
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            }
            dissolveWindow->repaint();
        }
        QGuiApplication::sync();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        gWorkLastServed = Seconds();
        SetWorkStopTest(ServeAndAnswerStop);
        SetRenderBetweenCompletions(ServeBetweenTiles, nullptr);

        workUnderWay = true;
        work(&workCancelled);
        workUnderWay = false;
        workOver = true;

        SetRenderBetweenCompletions(nullptr, nullptr);
        SetWorkStopTest(nullptr);
        // Input on its way as the work ended is taken while the window is
        // still held: an Escape meant for the work does not end the dialog.
        // A Ctrl-C that came during the work was the work's, answered or not.
        QGuiApplication::sync();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        gate.reset();
        WorkStopAsked();
        ForgetWorkStop();
        gWorkStopAsked = false;
        // A stopped render's cancel is no failure of what comes next.
        if (HostResult() == userCanceledErr && gResult) *gResult = noErr;
        workShown = false;
        if (mondoCancel) mondoCancel->hide();
        if (mondoLabel) {
            mondoLabel->hide();
            mondoLabel->clear();
            mondoLabel->setToolTip(QString());
        }
        DestroyMondoProgress();
        // Nothing of a cancel outlives the work it stopped.
        ForgetCancelling();
        // Where the progress was is painted at once, whatever follows.
        if (dissolveWindow) {
            dissolveWindow->repaint();
            dissolveWindow->activateWindow();
        }
    });
    return true;
}

void Controller_Tarnwhistle_pano::AskWorkToStop() {
    // A press while the progress comes stops the work at its first ask; one
    // that comes once the work has ended stops nothing.
    if (!workShown || workOver || gWorkStopAsked) return;
    workCancelled = true;
    gWorkStopAsked = true;
    MondoProgressShowCancellingX();
}

void Controller_Tarnwhistle_pano::addMondoProgress() {
    if (mondoBar || !dissolveWindow) return;
    // The row under the preview pane, as wide as it: what the work is, the
    // bar, and the Cancel. Each keeps its room while it is hidden, so the
    // window neither grows nor moves its controls when they show.
    auto* row = new QWidget(dissolveWindow);
    row->setObjectName("mondoRow");
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto keepRoom = [](QWidget* w) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
        w->hide();
    };
    auto* label = new QLabel(row);
    label->setObjectName("mondoLabel");
    label->setTextFormat(Qt::PlainText);
    label->setFixedWidth(kMondoLabelWidth);
    keepRoom(label);
    auto* bar = new QProgressBar(row);
    bar->setObjectName("mondoBar");
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    bar->setFixedHeight(kMondoBarHeight);
    keepRoom(bar);
    // Clicked only: no key reaches it, so a key meant for something else
    // never stops the work.
    auto* cancel = new QPushButton(myLocalizedStringFor("Cancel"), row);
    cancel->setObjectName("mondoCancel");
    cancel->setFocusPolicy(Qt::NoFocus);
    cancel->setAutoDefault(false);
    cancel->setDefault(false);
    QObject::connect(cancel, &QPushButton::clicked, cancel, [this] { AskWorkToStop(); });
    keepRoom(cancel);
    line->addWidget(label);
    line->addWidget(bar, 1, Qt::AlignVCenter);
    line->addWidget(cancel);
    // At the top of the cell under the pane, whose zoom buttons sit in its
    // middle (the memory dots beside it make it tall enough for both).
    if (auto* grid = qobject_cast<QGridLayout*>(dissolveWindow->layout())) {
        const int index = proxyPreview ? grid->indexOf(proxyPreview) : -1;
        int r = 0, column = 0, rows = 1, columns = 1;
        if (index >= 0) grid->getItemPosition(index, &r, &column, &rows, &columns);
        line->setContentsMargins(0, std::max(0, kMondoBarGap - grid->verticalSpacing()), 0, 0);
        grid->addWidget(row, r + rows, column, 1, columns, Qt::AlignTop);
    }
    mondoBar = bar;
    mondoLabel = label;
    mondoCancel = cancel;
}

void Controller_Tarnwhistle_pano::removeMondoProgress() {
    if (mondoBar) delete mondoBar->parentWidget();
    mondoBar = nullptr;
    mondoLabel = nullptr;
    mondoCancel = nullptr;
}

// A writer shows the bar for each file it writes: while the work is being
// cancelled the bar and the pane go on saying so.
void Controller_Tarnwhistle_pano::CreateMondoProgressWindowX() {
    if (!mondoBar || cancellingShown) return;
    mondoBar->setRange(0, 100);
    mondoBar->setToolTip(QString());
    mondoBar->setValue(0);
    mondoBar->show();
    mondoBar->repaint();
}

// The job goes on until its running part ends: the bar stops saying how far
// it got and moves as a busy bar, the words beside it and the preview pane
// say the job is being cancelled and the bar's Cancel is greyed, all
// painted at once as the job holds the main thread.
//
// Said once however often it is asked. Only work whose progress shows is
// said to be cancelling: its end takes the words away again, so that none
// is left for the next work or the next preview.
void Controller_Tarnwhistle_pano::MondoProgressShowCancellingX() {
    const bool barShown = mondoBar && !mondoBar->isHidden();
    if (!workUnderWay && !barShown) return;
    if (workShown && mondoLabel && mondoLabel->text() != CancellingWords()) {
        mondoLabel->setText(CancellingWords());
        if (mondoCancel) mondoCancel->setEnabled(false);
        mondoLabel->repaint();
        if (mondoCancel) mondoCancel->repaint();
    }
    if (cancellingShown || !mondoBar) return;
    mondoBar->setRange(0, 0);
    mondoBar->setToolTip(CancellingWords());
    mondoBar->show();
    mondoBar->repaint();
    ShowCancellingOnPane(true);
}

QString Controller_Tarnwhistle_pano::CancellingWords() { return QStringLiteral("Cancelling\u2026"); }

// The pane's notice band says so while a cancel is under way; what it said
// before comes back afterwards.
void Controller_Tarnwhistle_pano::ShowCancellingOnPane(bool on) {
    if (on == cancellingShown) return;
    cancellingShown = on;
    if (!proxyPreview) return;
    if (on) {
        noticeBeforeCancelling = proxyPreview->notice;
        proxyPreview->notice = CancellingWords();
    } else {
        // A notice the pane was given meanwhile stays.
        if (proxyPreview->notice == CancellingWords()) proxyPreview->notice = noticeBeforeCancelling;
        noticeBeforeCancelling.clear();
    }
    proxyPreview->repaint();
}

// The bar and the pane as they were before any cancel.
void Controller_Tarnwhistle_pano::ForgetCancelling() {
    ShowCancellingOnPane(false);
    if (mondoBar && mondoBar->isHidden()) {
        mondoBar->setRange(0, 100);
        mondoBar->setToolTip(QString());
    }
}

void Controller_Tarnwhistle_pano::MondoProgressUpdate_fractionX(double fraction) {
    const int value = int(std::lround(std::clamp(fraction, 0.0, 1.0) * 100.0));
    if (!mondoBar) return;
    mondoBar->setValue(value);
    mondoBar->repaint();
}

void Controller_Tarnwhistle_pano::DestroyMondoProgressX() {
    // The work under way hides the bar once it has ended: its writers show
    // and hide it for each file.
    if (!mondoBar || workShown) return;
    mondoBar->hide();
    mondoBar->setRange(0, 100);
    mondoBar->setToolTip(QString());
    ShowCancellingOnPane(false);
}

void CreateMondoProgressWindow() {
    if (auto* c = Shared()) c->CreateMondoProgressWindowX();
}

void MondoProgressShowCancelling() {
    if (auto* c = Shared()) c->MondoProgressShowCancellingX();
}

void DestroyMondoProgress() {
    if (auto* c = Shared()) c->DestroyMondoProgressX();
    if (gData) gData->progressTotal = gData->progressDone = 0;
}

// The progress of renders to an offscreen pyramid, through the reporter.
void MondoProgressUpdate_fractionX(double fraction) {
    if (auto* c = Shared()) c->MondoProgressUpdate_fractionX(fraction);
}
