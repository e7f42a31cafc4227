#include "Busy.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>

#include "FwCheck.h"
#include "Keys.h"
#include "UiInbox.h"
#include "WndInternal.h"

namespace {

// Installed only for the length of one AfxBusyContinue; being the newest application filter it sees input
// before the key filter, so a busy loop's Esc does not reach PreTranslateMessage or the focused control.
class BusyInputFilter final : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) ::fw::LatchKeyPress(static_cast<int>(VK_ESCAPE));
            return true;
        case QEvent::KeyRelease:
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
};

}  // namespace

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
    return (GetAsyncKeyState(VK_ESCAPE) & 1) ? FALSE : TRUE;
}

void AfxPumpMessages()
{
    FW_UI_ONLY("AfxPumpMessages");
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}
