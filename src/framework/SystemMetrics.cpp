/*
 * Answers size queries from Qt: the primary screen, the style's scroll bar extent, and frame sizes
 * measured on an MDI sub-window. That measurement is made at the first frame or caption query,
 * needs a running QApplication, and is reused from then on, even if the style changes later.
 */
#include "SystemMetrics.h"

#include "Geometry.h"

#include <QApplication>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QStyle>

namespace {

struct MdiInsets {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// Measured once on a sub-window that is never shown.
const MdiInsets& Insets()
{
    static const MdiInsets insets = [] {
        MdiInsets m;
        QMdiArea area;
        auto* sub = new QMdiSubWindow;
        auto* inner = new QWidget;
        sub->setWidget(inner);
        area.addSubWindow(sub);
        sub->resize(300, 200);
        // The window is never shown, so the layout has to be run by hand before the inner widget's
        // geometry means anything.
        if (sub->layout()) sub->layout()->activate();
        const QRect r = inner->geometry();
        m.left = r.left();
        m.top = r.top();
        m.right = sub->width() - r.left() - r.width();
        m.bottom = sub->height() - r.top() - r.height();
        return m;
    }();
    return insets;
}

}  // namespace

int GetSystemMetrics(int index)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize size = screen ? screen->geometry().size() : QSize(1024, 768);
    switch (index) {
    case SM_CXSCREEN: return size.width();
    case SM_CYSCREEN: return size.height();
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVSCROLL: return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXFRAME:
    case SM_CXDLGFRAME: return Insets().left;
    case SM_CYFRAME:
    case SM_CYDLGFRAME: return Insets().bottom;
    // With a top inset of 30 and a bottom inset of 4 the caption is 26, so 26 + 2 * 4 gives back
    // the 34 that is drawn.
    case SM_CYCAPTION: return Insets().top - Insets().bottom;
    case SM_CXEDGE:
    case SM_CYEDGE: return 0;
    default: return 0;
    }
}
