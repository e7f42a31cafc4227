#include "SystemMetrics.h"

#include "Geometry.h"

#include <QApplication>
#include <QPalette>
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
    case SM_CYCAPTION: return Insets().top - Insets().bottom;
    case SM_CXEDGE:
    case SM_CYEDGE: return 0;
    default: return 0;
    }
}

COLORREF GetSysColor(int index)
{
    const QPalette p = QApplication::palette();
    switch (index) {
    case COLOR_SCROLLBAR: return AfxFromQColor(p.color(QPalette::Mid));
    case COLOR_MENU: return AfxFromQColor(p.color(QPalette::Window));
    case COLOR_WINDOW: return AfxFromQColor(p.color(QPalette::Base));
    case COLOR_WINDOWFRAME: return AfxFromQColor(p.color(QPalette::Shadow));
    case COLOR_MENUTEXT: return AfxFromQColor(p.color(QPalette::WindowText));
    case COLOR_WINDOWTEXT: return AfxFromQColor(p.color(QPalette::Text));
    case COLOR_ACTIVEBORDER: return AfxFromQColor(p.color(QPalette::Mid));
    case COLOR_HIGHLIGHT: return AfxFromQColor(p.color(QPalette::Highlight));
    case COLOR_HIGHLIGHTTEXT: return AfxFromQColor(p.color(QPalette::HighlightedText));
    case COLOR_BTNFACE: return AfxFromQColor(p.color(QPalette::Button));
    case COLOR_BTNSHADOW: return AfxFromQColor(p.color(QPalette::Dark));
    case COLOR_GRAYTEXT: return AfxFromQColor(p.color(QPalette::Disabled, QPalette::Text));
    case COLOR_BTNTEXT: return AfxFromQColor(p.color(QPalette::ButtonText));
    case COLOR_BTNHIGHLIGHT: return AfxFromQColor(p.color(QPalette::Light));
    default: return 0;
    }
}
