/*
 * Makes Qt labels, scroll bars and drop-down lists for code without a dialog template and ties
 * each to a framework wrapper. Each creator checks its arguments, builds the widget under the
 * parent's widget and sets what is particular to its kind; Adopt then does the shared rest, from
 * name to visibility.
 */
#include "ChildControls.h"

#include <QComboBox>
#include <QLabel>
#include <QScrollBar>

#include "ControlsInternal.h"
#include "FwCheck.h"
#include "Geometry.h"
#include "UiInbox.h"
#include "WndInternal.h"

namespace {

BOOL Adopt(CWnd& wnd, QWidget* widget, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    widget->setObjectName(QStringLiteral("id%1").arg(id));
    widget->setGeometry(AfxToQRect(CRect(rect)));
    // On refusal the widget is deleted here, since as a child of the parent's widget it would
    // otherwise linger in the window.
    if (!wnd.AdoptWidget(widget, id, true)) {
        delete widget;
        return FALSE;
    }
    fw::WireNotifications(widget);
    if (style & WS_DISABLED) widget->setEnabled(false);
    // Called for hidden controls too: Qt shows a child that was never explicitly hidden together
    // with its parent.
    widget->setVisible((style & WS_VISIBLE) != 0);
    fw::ChildWindowCreated(parent->GetWidget(), widget);
    return TRUE;
}

}  // namespace

BOOL AfxCreateStatic(CStatic& wnd, LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    FW_UI_ONLY("AfxCreateStatic");
    if (wnd.GetSafeHwnd() || !parent || !parent->GetWidget()) return FALSE;
    auto* label = new QLabel(QString::fromUtf8(text ? text : ""), parent->GetWidget());
    label->setAlignment(Qt::AlignLeft | ((style & SS_CENTERIMAGE) ? Qt::AlignVCenter : Qt::AlignTop));
    if (style & SS_SUNKEN) label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return Adopt(wnd, label, style, rect, parent, id);
}

BOOL AfxCreateScrollBar(CScrollBar& wnd, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    FW_UI_ONLY("AfxCreateScrollBar");
    if (wnd.GetSafeHwnd() || !parent || !parent->GetWidget()) return FALSE;
    auto* bar = new QScrollBar((style & SBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent->GetWidget());
    // A new QScrollBar covers 0 to 99; the empty range leaves nothing to scroll until the program
    // sets one.
    bar->setRange(0, 0);
    return Adopt(wnd, bar, style, rect, parent, id);
}

BOOL AfxCreateComboBox(CComboBox& wnd, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    FW_UI_ONLY("AfxCreateComboBox");
    if (wnd.GetSafeHwnd() || !parent || !parent->GetWidget()) return FALSE;
    auto* box = new QComboBox(parent->GetWidget());
    box->setEditable(false);
    return Adopt(wnd, box, style, rect, parent, id);
}
