// The progress of long work started from the dialog. The bar under the
// preview pane is built hidden with the controls; the exports and the task
// engine show, advance and hide it. Advancing repaints the bar at once, so
// it moves during a job that holds the main thread.
//
// An export or a gallery runs on the main thread, as the renders and the
// pyramids it shares with the preview need, under a modal progress dialog
// over the window: the window is served while the work runs (from the
// renders between tiles, and whenever a writer asks whether to stop), and
// Qt's modality refuses the input meant for the window's other controls,
// so nothing the user does meanwhile is kept and replayed afterwards. The
// work starts from a pass of the dialog's loop, never from within the
// handling of an event (a sheet's or panel's signal, a button's click):
// nothing the served events free is on the stack beneath it. The
// progress's Cancel, Escape and close box ask the work to stop, from the
// moment the progress shows; it stays up, saying the work is being
// cancelled, until the work has stopped.
//
// A Ctrl-C at the host while work runs is the work's: it stops the work
// and the dialog goes on. One that comes while no work runs ends the run,
// as the dialog's Cancel does; it is never kept for the next work.
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QWindow>
#include <atomic>
#include <chrono>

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

// Escape and the close box ask the work to stop, as Cancel does; the
// progress goes only once the work has stopped.
class WorkProgress : public QProgressDialog {
public:
    using QProgressDialog::QProgressDialog;
    void reject() override {
        if (auto* c = Shared()) c->AskWorkToStop();
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        reject();
    }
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
    if (workProgress) return false;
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
        auto* progress = new WorkProgress(what, myLocalizedStringFor("Cancel"), 0, 100, dissolveWindow);
        progress->setObjectName("workProgress");
        progress->setWindowTitle("Vornesk 2");
        progress->setWindowModality(Qt::ApplicationModal);
        progress->setAutoClose(false);
        progress->setAutoReset(false);
        progress->setMinimumDuration(0);
        // Cancel asks the work to stop instead of hiding the progress (the
        // progress makes that connection by name).
        QObject::disconnect(progress, SIGNAL(canceled()), progress, SLOT(cancel()));
        QObject::connect(progress, &QProgressDialog::canceled, progress, [this] { AskWorkToStop(); });
        progress->setValue(0);
        workProgress = progress;
        CreateMondoProgressWindow();
        progress->show();
        progress->raise();
        progress->activateWindow();
        // On the screen before the work holds the thread (a little while at most).
        for (const double shown = Seconds(); !(progress->windowHandle() && progress->windowHandle()->isExposed()) &&
                                             Seconds() - shown < kShowingAtMost;) {
            QGuiApplication::sync();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        // The panel or sheet that asked for the work has closed: the window
        // is painted whole again, where it was, before the work holds the thread.
        if (dissolveWindow) dissolveWindow->repaint();
        progress->repaint();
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
        // Input on its way as the work ended is taken while the progress
        // still holds the window: an Escape meant for the progress does not
        // reach the window. A Ctrl-C that came during the work was the
        // work's, answered or not.
        QGuiApplication::sync();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        WorkStopAsked();
        ForgetWorkStop();
        gWorkStopAsked = false;
        // A stopped render's cancel is no failure of what comes next.
        if (HostResult() == userCanceledErr && gResult) *gResult = noErr;
        workProgress = nullptr;
        progress->hide();
        delete progress;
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
    if (!workProgress || workOver || gWorkStopAsked) return;
    workCancelled = true;
    gWorkStopAsked = true;
    MondoProgressShowCancellingX();
}

void Controller_Tarnwhistle_pano::addMondoProgress() {
    if (mondoBar || !dissolveWindow) return;
    auto* bar = new QProgressBar(dissolveWindow);
    bar->setObjectName("mondoBar");
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    bar->setFixedHeight(kMondoBarHeight);
    // Its room is kept while it is hidden, so the window does not grow when it shows.
    QSizePolicy policy = bar->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    bar->setSizePolicy(policy);
    // Under the preview pane, as wide as it.
    if (auto* grid = qobject_cast<QGridLayout*>(dissolveWindow->layout())) {
        const int index = proxyPreview ? grid->indexOf(proxyPreview) : -1;
        int row = 0, column = 0, rows = 1, columns = 1;
        if (index >= 0) grid->getItemPosition(index, &row, &column, &rows, &columns);
        grid->addWidget(bar, grid->rowCount(), column, 1, columns);
    }
    bar->hide();
    mondoBar = bar;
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

// The job goes on until its running part ends: the bars stop saying how far
// it got and move as busy bars, and the progress and the preview pane say
// the job is being cancelled, all painted at once as the job holds the main
// thread.
//
// Said once however often it is asked. Only work whose progress shows is
// said to be cancelling: its end takes the words away again, so that none
// is left for the next work or the next preview.
void Controller_Tarnwhistle_pano::MondoProgressShowCancellingX() {
    const bool barShown = mondoBar && !mondoBar->isHidden();
    if (!workUnderWay && !barShown) return;
    if (workProgress && workProgress->labelText() != CancellingWords()) {
        workProgress->setLabelText(CancellingWords());
        workProgress->setRange(0, 0);
        if (auto* button = workProgress->findChild<QPushButton*>()) button->setEnabled(false);
        workProgress->repaint();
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
    if (workProgress && workProgress->maximum() > 0) workProgress->setValue(value);
    if (!mondoBar) return;
    mondoBar->setValue(value);
    mondoBar->repaint();
}

void Controller_Tarnwhistle_pano::DestroyMondoProgressX() {
    // The work being cancelled hides the bar once it has stopped.
    if (!mondoBar || (cancellingShown && workUnderWay)) return;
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
