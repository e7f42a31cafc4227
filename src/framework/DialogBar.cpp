/*
 * Builds a bar's window from a registered dialog template, either in a tool bar of the frame's
 * main window or as a child of a given window, then wraps the form's controls in m_controls.
 * Commands that the bar leaves unhandled, and Enter, are sent on to m_pDockSite. In an update pass
 * each live control is offered to the bar first and to the target frame second, and the handler's
 * answer is written back to the control.
 */
#include "DialogBar.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLayout>
#include <QMainWindow>
#include <QPushButton>
#include <QToolBar>

#include "ControlsInternal.h"
#include "DialogTemplates.h"
#include "FrameInternal.h"
#include "Keys.h"
#include "MDIFrame.h"
#include "MsgBox.h"
#include "FwCheck.h"
#include "UiInbox.h"
#include "WndInternal.h"

IMPLEMENT_DYNAMIC(CDialogBar, CControlBar)

namespace {

// Lives for one control's turn in OnUpdateCmdUI and borrows the wrapper that m_controls owns.
class DialogBarCmdUI final : public CCmdUI {
public:
    explicit DialogBarCmdUI(CWnd* control) : m_control(control) {}
    void Enable(BOOL on) override
    {
        CCmdUI::Enable(on);
        m_control->EnableWindow(on);
    }
    void SetCheck(int check) override
    {
        CCmdUI::SetCheck(check);
        // Any nonzero check shows as checked, so 2 looks the same as 1; widgets that can't be
        // checked are left alone.
        if (auto* b = qobject_cast<QAbstractButton*>(m_control->GetWidget()); b && b->isCheckable())
            b->setChecked(check != 0);
    }
    void SetText(LPCSTR text) override
    {
        CCmdUI::SetText(text);
        CString old;
        m_control->GetWindowText(old);
        // Updates come again and again, so the text is written only when it differs. A null text
        // compares as empty.
        if (old != CString(text ? text : "")) m_control->SetWindowText(text);
    }

private:
    CWnd* m_control;
};

}  // namespace

CDialogBar::CDialogBar() = default;
CDialogBar::~CDialogBar() = default;

BOOL CDialogBar::Create(CWnd* parent, UINT templateId, UINT style, UINT id)
{
    FW_UI_ONLY("CDialogBar::Create");
    if (m_hWnd || !parent) return FALSE;
    const fw::DialogTemplate* tpl = AfxFindDialogTemplate(templateId);
    CFrameWnd* frame = dynamic_cast<CFrameWnd*>(parent);
    if (!frame) frame = AfxGetParentFrame(parent);
    QMainWindow* host = frame ? frame->GetBarHost() : nullptr;
    if (!tpl || !host) return FALSE;
    auto* tb = new QToolBar(host);
    tb->setMovable(false);
    tb->setAllowedAreas(Qt::NoToolBarArea);
    // The root must be of the class the template's setup expects. Qt::Widget replaces the dialog
    // flag that would make a QDialog a window of its own.
    QWidget* form = tpl->dialogRoot ? new QDialog(nullptr, Qt::Widget) : new QWidget;
    tpl->setup(form);
    form->setWindowFlags(Qt::Widget);
    tb->addWidget(form);
    host->addToolBar((style & CBRS_ALIGN_BOTTOM) ? Qt::BottomToolBarArea : Qt::TopToolBarArea, tb);
    if (!AttachToFrame(frame, tb, form, id, style)) {
        // The form went to the tool bar with addWidget, so this deletes both.
        delete tb;
        return FALSE;
    }
    fw::WrapTemplateControls(form, m_controls);
    tb->setVisible((style & WS_VISIBLE) != 0);
    return TRUE;
}

BOOL CDialogBar::CreateInside(CWnd* parent, UINT templateId, UINT style, UINT id)
{
    FW_UI_ONLY("CDialogBar::CreateInside");
    if (m_hWnd || !parent || !parent->GetWidget()) return FALSE;
    const fw::DialogTemplate* tpl = AfxFindDialogTemplate(templateId);
    if (!tpl) return FALSE;
    QWidget* form = tpl->dialogRoot ? new QDialog(parent->GetWidget(), Qt::Widget) : new QWidget(parent->GetWidget());
    tpl->setup(form);
    form->setWindowFlags(Qt::Widget);
    if (!AttachInside(parent, form, id, style)) {
        delete form;
        return FALSE;
    }
    fw::WrapTemplateControls(form, m_controls);
    form->setVisible((style & WS_VISIBLE) != 0);
    return TRUE;
}

CSize CDialogBar::CalcFixedLayout() const
{
    QWidget* w = GetBarWidget();
    if (!w) return CSize(0, 0);
    // Brings a pending layout up to date first, so that the size hint counts the latest changes to
    // the controls.
    if (w->layout()) w->layout()->activate();
    const QSize s = w->sizeHint();
    return CSize(s.width(), s.height());
}

BOOL CDialogBar::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (CWnd::OnCommand(wParam, lParam)) return TRUE;
    if (!m_pDockSite || !::IsWindow(m_pDockSite)) return FALSE;
    m_pDockSite->SendMessage(WM_COMMAND, wParam, lParam);
    // Counts as handled whatever the dock site answered; FALSE comes back only when there is no
    // live window to pass the command to.
    return TRUE;
}

BOOL CDialogBar::PreTranslateMessage(MSG* pMsg)
{
    // Enter in the bar is the frame's IDOK, as in a dialog whose default button is OK.
    if (pMsg && pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN && m_pDockSite) {
        m_pDockSite->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
        return TRUE;
    }
    return CControlBar::PreTranslateMessage(pMsg);
}

void CDialogBar::OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHndler)
{
    for (auto& control : m_controls) {
        if (!control->GetSafeHwnd()) continue;
        DialogBarCmdUI ui(control.get());
        ui.m_nID = static_cast<UINT>(control->GetDlgCtrlID());
        // Only push buttons are greyed for want of a handler; fields and checks keep their state.
        const bool button = qobject_cast<QPushButton*>(control->GetWidget()) != nullptr;
        // The bar's own try never disables, since the frame may still have a handler. With
        // disableIfNoHndler TRUE, a push button passes TRUE to the second try and an edit field
        // FALSE.
        if (!ui.DoUpdate(this, FALSE)) ui.DoUpdate(target, disableIfNoHndler && button);
    }
}
