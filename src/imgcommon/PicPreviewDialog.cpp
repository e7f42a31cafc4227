/*
 * Runs a live preview as a chain of messages the dialog posts to itself. StartPreView resets the
 * views and posts the first step; OnPreView computes one band per view, pumps the queue and posts
 * the next step until no view has bands left. Since OK, Cancel and the check box can therefore
 * arrive in the middle of a step, they share m_bInPreview and m_nEndRequest with it: a button
 * pressed then leaves a request, and the step closes the dialog once the pump returns. Ctrl keys
 * are caught before normal dispatch and forwarded to the views.
 */
#include "PicPreviewDialog.h"

#include "App.h"
#include "Busy.h"
#include "DataExchange.h"
#include "Document.h"
#include "MsgBox.h"
#include "PicStrings.h"
#include "VelImage.h"
#include "VelMessages.h"
#include "View.h"

IMPLEMENT_DYNAMIC(CPicPreviewDialog, CPicDialog)

BEGIN_MESSAGE_MAP(CPicPreviewDialog, CPicDialog)
    ON_BN_CLICKED(CPicPreviewDialog::kPreviewCheckId, OnChkPreview)
    ON_MESSAGE(WM_IMG_REDRAW, OnPreView)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

// View messages of the keys (image-view protocol).
constexpr WPARAM kScrollLeft = 1, kScrollRight = 2, kScrollUp = 4, kScrollDown = 8;
constexpr WPARAM kZoomIn = 1, kZoomOut = 2;
constexpr WPARAM kLowerUp = 1, kLowerDown = 2, kUpperUp = 4, kUpperDown = 8;

// The high bit says that the key is down at this moment; the low bit is masked off.
bool KeyDown(int vk) { return (GetAsyncKeyState(vk) & 0x8000) != 0; }

}  // namespace

CPicPreviewDialog::CPicPreviewDialog(UINT templateId, CWnd* parent) : CPicDialog(templateId, parent) {}

void CPicPreviewDialog::DoDataExchange(CDataExchange* dx)
{
    CPicDialog::DoDataExchange(dx);
    // A derived dialog's template may lack the check box; m_bPreview then keeps its value and the
    // exchange does not look for a missing control.
    if (GetDlgItem(kPreviewCheckId)) DDX_Check(dx, kPreviewCheckId, m_bPreview);
}

void CPicPreviewDialog::UpdateRegistry(BOOL save, const char* section)
{
    if (!section) return;
    CPicDialog::UpdateRegistry(save, section);
    UpdateReg(section, "Preview", 1, m_bPreview, static_cast<CRegistry::DATATYPE>(0), save);
}

BOOL CPicPreviewDialog::OnInitDialog()
{
    CPicDialog::OnInitDialog();
    // While this is FALSE, switching the preview off restores nothing, because no step has touched
    // the image.
    m_bPreviewed = FALSE;
    m_bFirstPaint = TRUE;
    m_pCurrent = m_pUndo;
    m_hOldCursor = AfxLoadStandardCursor(IDC_ARROW);
    return TRUE;
}

void CPicPreviewDialog::OnDestroy()
{
    CPicDialog::OnDestroy();
}

// ---- the pass

void CPicPreviewDialog::SendMsgToView(UINT message, WPARAM wParam, LPARAM lParam)
{
    SendMessageToView(message, wParam, lParam);
}

void CPicPreviewDialog::StartPreView()
{
    if (!m_bPreview) return;
    // Sent, so the views have restarted before the step below is handled. The step is posted, so
    // the caller returns at once and a handler of a control is not held up by the computing.
    SendMsgToView(WM_IMG_PREVIEWSTART, static_cast<WPARAM>(m_nBandFactor), 0);
    PostMessage(WM_IMG_REDRAW, 0, 0);
}

void CPicPreviewDialog::SetPreviewCursor(BOOL preview)
{
    HCURSOR cursor = m_hOldCursor;
    if (preview) {
        // A missing cursor resource falls back to the standard cross.
        cursor = AfxLoadCursor(kPreviewCursorId);
        if (!cursor) cursor = AfxLoadStandardCursor(IDC_CROSS);
    }
    if (cursor) SetCursor(cursor);
}

BOOL CPicPreviewDialog::PreviewBand(CView* view)
{
    CRect band;
    const BOOL more = static_cast<BOOL>(view->SendMessage(WM_IMG_NEXTBAND, reinterpret_cast<WPARAM>(&band), 0));
    CRect selection;
    view->SendMessage(WM_IMG_GETSELECTION, reinterpret_cast<WPARAM>(&selection), 0);
    CRect cut;
    // A band of rows 40 to 80 with a selection of rows 60 to 200 is computed for rows 60 to 80. A
    // band outside the selection is skipped, but its answer still counts, so the pass goes on to
    // later bands.
    if (cut.IntersectRect(&band, &selection) && !cut.IsRectEmpty()) {
        ImageProc(&cut, FALSE);
        view->SendMessage(WM_IMG_REDRAW, reinterpret_cast<WPARAM>(&cut), 0);
    }
    return more;
}

BOOL CPicPreviewDialog::EndIfRequested()
{
    if (m_nEndRequest == 1) {
        // The base class is called directly: this class's OnOK has already checked the values and
        // processed the image, and would now return at once because a request is set.
        CDialog::OnOK();
        return TRUE;
    }
    if (m_nEndRequest == 2) {
        CDialog::OnCancel();
        return TRUE;
    }
    return FALSE;
}

LRESULT CPicPreviewDialog::OnPreView(WPARAM, LPARAM)
{
    // A step posted while another one pumps messages is dropped; the running one posts the next.
    if (m_bInPreview || !m_bPreview || m_nEndRequest) return 0;
    if (!PrepareUndoBuf(UNDOBUF_SWAP)) {
        // No room for the unprocessed pixels: the preview stops rather than compute from nothing.
        m_bPreview = FALSE;
        // The box is changed by hand because m_bPreview is not transferred to the control here.
        if (GetDlgItem(kPreviewCheckId)) CheckDlgButton(kPreviewCheckId, BST_UNCHECKED);
        AfxMessageBox(IDS_PIC_NO_MEMORY, MB_OK);
        return 0;
    }
    m_bPreviewed = TRUE;
    m_bInPreview = TRUE;
    SetPreviewCursor(TRUE);

    BOOL more = FALSE;
    if (m_pDoc && m_pImage && !m_pImage->IsEmpty()) {
        // PreviewBand must stand left of the "or". The other way round, the first view with more
        // bands would keep the views after it from being computed in this step.
        for (POSITION pos = m_pDoc->GetFirstViewPosition(); pos;)
            if (CView* view = m_pDoc->GetNextView(pos)) more = PreviewBand(view) || more;
    }
    if (m_bPreview && more) {
        // The dialog, its controls, OK, Cancel and the windows' painting work between bands; a value that
        // changes here restarts the views' passes.
        AfxPumpMessages();
        if (EndIfRequested()) return 0;  // m_bInPreview stays set: nothing runs again
        // Tested again because the pump may have run OnChkPreview, which can clear the flag.
        if (m_bPreview) PostMessage(WM_IMG_REDRAW, 0, 0);
    } else {
        SetPreviewCursor(FALSE);
    }
    m_bInPreview = FALSE;
    return 0;
}

void CPicPreviewDialog::OnChkPreview()
{
    // Fetches the new state of the box into m_bPreview, on which the branch below depends.
    UpdateData(TRUE);
    if (m_bPreview) {
        StartPreView();
        return;
    }
    if (!m_bPreviewed || !m_pImage || !m_pUndo || m_pUndo->IsEmpty()) return;
    CWaitCursor wait;
    // Puts the unprocessed pixels back into the target; the views then need a redraw, as they
    // still show preview bands.
    CopyUndoIntoTarget(PicLoadString(IDS_PIC_PREVIEW_OFF));
    if (m_pDoc) m_pDoc->UpdateAllViews(nullptr);
}

// ---- OK and Cancel

void CPicPreviewDialog::OnOK()
{
    // Once a request is set the dialog is closing, so a second OK or Cancel must not process the
    // image again.
    if (m_nEndRequest) return;
    UpdateData(TRUE);
    m_bError = FALSE;
    // Values are checked here as in every image dialog, so a bad value never reaches the image.
    if (!CheckValue()) return;
    ProcessFinal();
    m_nEndRequest = 1;
    // Inside a running step, closing waits for EndIfRequested, because OnPreView is still on the
    // stack and goes on using the dialog after the pump.
    if (!m_bInPreview) CDialog::OnOK();
}

void CPicPreviewDialog::OnCancel()
{
    if (m_nEndRequest) return;
    m_nEndRequest = 2;
    if (!m_bInPreview) CDialog::OnCancel();
}

// ---- keys with Ctrl

void CPicPreviewDialog::OnZoomUp() { SendMsgToView(WM_IMG_ZOOM, kZoomIn, 0); }
// Zooming out, like scrolling, brings in parts that the last pass may not have computed, so a new
// pass starts. Zooming in and the level steps start none.
void CPicPreviewDialog::OnZoomDown()
{
    SendMsgToView(WM_IMG_ZOOM, kZoomOut, 0);
    StartPreView();
}
void CPicPreviewDialog::OnScrollUp()
{
    SendMsgToView(WM_IMG_SCROLL, kScrollUp, 0);
    StartPreView();
}
void CPicPreviewDialog::OnScrollDown()
{
    SendMsgToView(WM_IMG_SCROLL, kScrollDown, 0);
    StartPreView();
}
void CPicPreviewDialog::OnScrollLeft()
{
    SendMsgToView(WM_IMG_SCROLL, kScrollLeft, 0);
    StartPreView();
}
void CPicPreviewDialog::OnScrollRight()
{
    SendMsgToView(WM_IMG_SCROLL, kScrollRight, 0);
    StartPreView();
}
void CPicPreviewDialog::OnLevelMinUp() { SendMsgToView(WM_IMG_LEVELSTEP, kLowerUp, 0); }
void CPicPreviewDialog::OnLevelMinDown() { SendMsgToView(WM_IMG_LEVELSTEP, kLowerDown, 0); }
void CPicPreviewDialog::OnLevelMaxUp() { SendMsgToView(WM_IMG_LEVELSTEP, kUpperUp, 0); }
void CPicPreviewDialog::OnLevelMaxDown() { SendMsgToView(WM_IMG_LEVELSTEP, kUpperDown, 0); }

BOOL CPicPreviewDialog::PreviewTranslateMessage(MSG* msg)
{
    // With Alt held the system sends the SYSKEY forms, which Ctrl+Alt+Up and Ctrl+Alt+Down need.
    const bool down = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
    const bool up = msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP;
    if ((!down && !up) || !KeyDown(VK_CONTROL)) return FALSE;
    const bool alt = KeyDown(VK_MENU);
    // Choosing the action first lets one switch serve key-down and key-up alike, so both messages
    // of a key are swallowed.
    void (CPicPreviewDialog::*action)() = nullptr;
    switch (static_cast<UINT>(msg->wParam)) {
    case VK_LEFT: action = &CPicPreviewDialog::OnScrollLeft; break;
    case VK_RIGHT: action = &CPicPreviewDialog::OnScrollRight; break;
    case VK_UP: action = alt ? &CPicPreviewDialog::OnZoomUp : &CPicPreviewDialog::OnScrollUp; break;
    case VK_DOWN: action = alt ? &CPicPreviewDialog::OnZoomDown : &CPicPreviewDialog::OnScrollDown; break;
    case VK_ADD:
    case VK_OEM_PLUS: action = &CPicPreviewDialog::OnZoomUp; break;
    case VK_SUBTRACT:
    case VK_OEM_MINUS: action = &CPicPreviewDialog::OnZoomDown; break;
    case 'S': action = &CPicPreviewDialog::OnLevelMinUp; break;
    case 'A': action = &CPicPreviewDialog::OnLevelMinDown; break;
    case 'X': action = &CPicPreviewDialog::OnLevelMaxUp; break;
    case 'Z': action = &CPicPreviewDialog::OnLevelMaxDown; break;
    default: return FALSE;
    }
    if (down) (this->*action)();
    return TRUE;
}

BOOL CPicPreviewDialog::PreTranslateMessage(MSG* msg)
{
    // Asked before the base class, so that a focused edit field or slider does not take Ctrl with
    // an arrow for itself.
    if (PreviewTranslateMessage(msg)) return TRUE;
    return CPicDialog::PreTranslateMessage(msg);
}
