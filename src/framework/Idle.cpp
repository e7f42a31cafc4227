/*
 * Drives the application's OnIdle from two signals of the event dispatcher: awake notes that the
 * loop has woken, and aboutToBlock makes one pass if it has woken since the last one. A pass that
 * returns TRUE posts an empty timer, so the loop wakes and comes round again with the next count.
 * The flags live in one IdleState that both slots touch on the UI thread only.
 */
#include "Idle.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QThread>
#include <QTimer>

#include "App.h"

namespace {

struct IdleState {
    bool installed = false;
    bool sawEvent = false;
    bool continuing = false;  // the last pass asked for another one
    bool running = false;
    LONG next = 0;
};

IdleState& State()
{
    static IdleState s;
    return s;
}

bool ModalOpen() { return QApplication::activeModalWidget() || QApplication::activePopupWidget(); }

void AboutToBlock()
{
    IdleState& s = State();
    CWinApp* app = AfxGetApp();
    if (s.running || !s.sawEvent || !app || ModalOpen()) return;
    s.sawEvent = false;
    const LONG count = s.continuing ? s.next : 0;
    s.continuing = false;
    // Held across the call: a nested event loop inside OnIdle comes back here and must not start a
    // second pass.
    s.running = true;
    const BOOL more = app->OnIdle(count);
    s.running = false;
    if (more) {
        s.next = count + 1;
        s.continuing = true;
        QTimer::singleShot(0, qApp, [] {});  // wakes the loop for the next pass
    }
}

}  // namespace

void AfxInstallIdleHook()
{
    IdleState& s = State();
    if (s.installed || !qApp) return;
    QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance(qApp->thread());
    if (!d) return;
    s.installed = true;
    QObject::connect(d, &QAbstractEventDispatcher::awake, qApp, [] {
        if (QThread::currentThread() == qApp->thread()) State().sawEvent = true;
    });
    QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, qApp, [] {
        if (QThread::currentThread() == qApp->thread()) AboutToBlock();
    });
}

int AfxTestRunIdle()
{
    CWinApp* app = AfxGetApp();
    if (!app) return 0;
    int passes = 0;
    for (LONG count = 0; count < 1000; ++count) {
        ++passes;
        if (!app->OnIdle(count)) break;
    }
    return passes;
}
