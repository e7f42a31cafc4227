#include "Busy.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>

#include <memory>
#include <utility>
#include <vector>

#include "FwCheck.h"
#include "Keys.h"
#include "UiInbox.h"
#include "WndInternal.h"

namespace {

// Installed only for the length of one AfxBusyContinue; being the newest application filter it sees input
// before the key filter, so a busy loop's Esc does not reach PreTranslateMessage or the focused control.
// Keys typed before the Esc are eaten; the keys typed after it are the user's next input, so they are
// held and put back into the queue once the loop has finished with the pending events.
class BusyInputFilter final : public QObject {
public:
    ~BusyInputFilter() override
    {
        for (auto& [receiver, event] : m_held)
            if (receiver) QCoreApplication::postEvent(receiver, event.release());
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
                if (e->type() == QEvent::KeyPress) {
                    ::fw::LatchKeyPress(static_cast<int>(VK_ESCAPE));
                    m_escSeen = true;
                }
            } else if (m_escSeen) {
                m_held.emplace_back(receiver, std::unique_ptr<QEvent>(e->clone()));
            }
            return true;
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
            return true;
        case QEvent::Close:
            return e->spontaneous();  // the user's close request; the program's own closes go on
        default:
            return false;
        }
    }

private:
    bool m_escSeen = false;
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> m_held;
};

}  // namespace

namespace {
UINT g_busyStops = 0;  // UI thread only
}

BOOL AfxBusyContinue()
{
    FW_UI_ONLY("AfxBusyContinue");
    AfxInstallKeyFilter();
    {
        BusyInputFilter filter;
        QCoreApplication::instance()->installEventFilter(&filter);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::instance()->removeEventFilter(&filter);
    }
    if (GetAsyncKeyState(VK_ESCAPE) & 1) {
        ++g_busyStops;
        return FALSE;
    }
    return TRUE;
}

UINT AfxBusyStopCount() { return g_busyStops; }

void AfxPumpMessages()
{
    FW_UI_ONLY("AfxPumpMessages");
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}
