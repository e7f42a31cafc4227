/*
 * Runs the blink cycle as a chain of window messages: OnBtnStart has the frames composed and sends
 * WM_BLINK_NEXT, OnBlink shows one frame and arms a timer, and OnTimer posts the next
 * WM_BLINK_NEXT. m_List and m_BlinkTarget run in parallel, so a row of the list, an entry of the
 * target and a frame number sent to the views are one and the same index. m_bListChanged marks the
 * frames the views hold as out of date, and Start composes again only when it is set. Stop and
 * OnDestroy put the document's pixels back from m_pUndo.
 */
#include "DlgBlink.h"

#include <algorithm>

#include "App.h"
#include "Busy.h"
#include "Controls.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "DlgAddList.h"
#include "DlgMatching.h"
#include "Document.h"
#include "Gallery.h"
#include "GraphStrings.h"
#include "ImageListEntry.h"
#include "ImgComposit.h"
#include "ImgOpClass.h"
#include "NumericDDX.h"
#include "PrcMatching.h"
#include "UndoKind.h"
#include "VelImage.h"
#include "VelMessages.h"
#include "ui_10081_DlgBlink.h"

AFX_DIALOG_TEMPLATE(10081, Dlg10081)

namespace {

constexpr const char* kBlinkSection = "DlgBlink";
constexpr UINT kIntervalChars = 6;

// Limits an interval in milliseconds to the permitted range: 50 becomes 100 and 9000 becomes 5000.
int HoldInterval(int interval) { return std::clamp(interval, CDlgBlink::kMinInterval, CDlgBlink::kMaxInterval); }

}  // namespace

BEGIN_MESSAGE_MAP(CDlgBlink, CPicDialog)
    ON_BN_CLICKED(IDC_START, OnBtnStart)
    ON_LBN_SELCHANGE(IDC_LIST, OnSelchangeLstImg)
    ON_EN_CHANGE(IDC_INTERVAL, OnChangeBcpEdtT)
    ON_NOTIFY(UDN_DELTAPOS, IDC_INTERVAL_SPIN, OnDeltaposBcpSpnT)
    ON_BN_CLICKED(IDC_ADD, OnBtnAddImg)
    ON_BN_CLICKED(IDC_REMOVE, OnBtnDelImg)
    ON_BN_CLICKED(IDC_ALIGN, OnBcpChkPos)
    ON_BN_CLICKED(IDC_BY_POINTS, OnBcpChkPos)
    ON_BN_CLICKED(IDC_BY_GRAVITY, OnBcpChkPos)
    ON_BN_CLICKED(IDC_BY_MATCHING, OnBcpChkPos)
    ON_BN_CLICKED(IDC_MATCHING_SETUP, OnBcpBtnPosMatching)
    ON_MESSAGE(WM_BLINK_NEXT, OnBlink)
    ON_WM_TIMER()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CDlgBlink::CDlgBlink(CWnd* parent) : CPicDialog(IDD, parent) {}

// The section passed in is ignored; the settings go under kBlinkSection whatever the caller names.
// The tick passes through an int because the registry helper works on one.
void CDlgBlink::UpdateRegistry(BOOL save, const char*)
{
    CPicDialog::UpdateRegistry(save, kBlinkSection);
    int align = m_bAlign ? 1 : 0;
    UpdateReg(kBlinkSection, "PosFix", 1, align, CRegistry::flag, save);
    m_bAlign = align ? TRUE : FALSE;
    UpdateReg(kBlinkSection, "FixMethod", 0, m_nMethod, CRegistry::integer, save);
    UpdateReg(kBlinkSection, "BlinkTime", 300, m_nInterval, CRegistry::integer, save);
    // A stored interval outside the range is held to it, so no step ever waits too long or not at all.
    m_nInterval = HoldInterval(m_nInterval);
}

void CDlgBlink::DoDataExchange(CDataExchange* dx)
{
    CPicDialog::DoDataExchange(dx);
    // Writing the interval field raises EN_CHANGE, which would enter OnChangeBcpEdtT and start a
    // second exchange inside this one; the flag makes that handler return.
    m_bInExchange = true;
    DDX_Int(dx, IDC_INTERVAL, m_nInterval, FALSE, kIntervalChars);
    DDX_Check(dx, IDC_ALIGN, m_bAlign);
    // The index is what Align switches on: 0 reference points, 1 centres of gravity, 2 matching.
    DDX_Radio(dx, IDC_BY_POINTS, m_nMethod);
    m_bInExchange = false;
}

BOOL CDlgBlink::OnInitDialog()
{
    CPicDialog::OnInitDialog();
    // Both lists must be attached before InitBlink, which fills and reads m_List through its
    // window.
    m_List.SubclassDlgItem(IDC_LIST, this);
    m_Aside.SubclassDlgItem(IDC_ASIDE, this);
    InitBlink();
    PrepareUndoBuf(UNDOBUF_SWAP);
    m_bInExchange = true;
    UpdateData(FALSE);
    m_bInExchange = false;
    // Comes after UpdateData because UpdateStatus reads the tick and the method from the buttons,
    // not from the members.
    UpdateStatus();
    return TRUE;
}

void CDlgBlink::InitBlink()
{
    SetDlgItemText(IDC_START, GraphString(IDS_BLINK_START));
    m_List.ResetContent();
    m_List.CollectImage();
    SetBlinkTarget();
    for (int i = 0; i < m_List.GetCount(); ++i)
        if (reinterpret_cast<CDocument*>(m_List.GetItemData(i)) == m_pDoc) m_List.SetCurSel(i);
}

// Rebuilds the target from scratch in list order, which keeps the indexes of the two equal. The
// document's own row gets m_pImage itself, the pointer PrepareFrames compares against to recognise
// it.
void CDlgBlink::SetBlinkTarget()
{
    m_BlinkTarget.Clear();
    for (int i = 0; i < m_List.GetCount(); ++i) {
        auto* doc = reinterpret_cast<CDocument*>(m_List.GetItemData(i));
        m_BlinkTarget.Add(doc == m_pDoc ? m_pImage : ImageListEntry::DocumentImage(doc));
    }
}

void CDlgBlink::UpdateStatus()
{
    const BOOL idle = m_bBlinking ? FALSE : TRUE;
    // Ids with no control in the dialog are skipped.
    auto enable = [this](int id, BOOL on) {
        if (CWnd* item = GetDlgItem(id)) item->EnableWindow(on);
    };
    enable(IDC_REMOVE, idle && m_List.GetCurSel() >= 0);
    enable(IDC_ADD, idle && m_Aside.GetCount() > 0);
    for (int id : {1001, 1579, 1236, 1580, 1472, 1418, 1474, 1473, 1, 57670}) enable(id, idle);
    const BOOL ticked = IsDlgButtonChecked(IDC_ALIGN) ? TRUE : FALSE;
    for (int id : {IDC_BY_POINTS, IDC_BY_GRAVITY, IDC_BY_MATCHING}) enable(id, idle && ticked);
    enable(IDC_MATCHING_SETUP, idle && ticked && IsDlgButtonChecked(IDC_BY_MATCHING));
    // Not tied to idle, because the same button is Stop while blinking. A single image has nothing
    // to alternate with, so two rows are the least.
    enable(IDC_START, m_List.GetCount() > 1);
    CString count;
    count.Format(GraphString(IDS_BLINK_COUNT), m_List.GetCount());
    SetDlgItemText(IDC_COUNT, count);

    // A disabled button that keeps the focus would swallow the keyboard, so the focus moves to the
    // list when Add or Remove has just been disabled under it.
    CWnd* focus = CWnd::GetFocus();
    for (int id : {IDC_ADD, IDC_REMOVE}) {
        CWnd* button = GetDlgItem(id);
        if (button && focus == button && !button->IsWindowEnabled()) m_List.SetFocus();
    }
}

void CDlgBlink::OnBtnDelImg()
{
    const int selected = m_List.GetCurSel();
    if (selected < 0) return;
    m_List.SetRedraw(FALSE);
    // The text and the document pointer have to be read before DeleteString, which discards the
    // row that holds them.
    CString text;
    m_List.GetText(selected, text);
    const DWORD_PTR doc = m_List.GetItemData(selected);
    m_List.DeleteString(static_cast<UINT>(selected));
    m_BlinkTarget.RemoveAt(selected);
    const int aside = m_Aside.AddString(text);
    m_Aside.SetItemData(aside, doc);
    m_Aside.SortByDate();
    const int count = m_List.GetCount();
    // The selection stays at the same position, or moves to the new last row: removing row 3 of 4
    // selects row 2, removing row 1 selects the row that moved up into its place.
    if (count > 0) m_List.SetCurSel(selected < count ? selected : count - 1);
    m_bListChanged = TRUE;
    UpdateStatus();
    m_List.SetRedraw(TRUE);
}

void CDlgBlink::OnBtnAddImg()
{
    m_List.SetRedraw(FALSE);
    CDlgAddList dialog(&m_Aside, this);
    if (dialog.DoModal() == IDOK) {
        int index = -1;
        CDocument* doc = nullptr;
        CString text;
        dialog.GetSelectedItem(&index, &doc, &text);
        if (doc) {
            m_List.AddImage(doc);
            m_List.SortByDate();
            m_List.SetCurSel(0);
            // Sorting may have put the new image in any row, so the target is rebuilt rather than
            // appended to.
            SetBlinkTarget();
            for (int i = 0; i < m_Aside.GetCount(); ++i)
                if (reinterpret_cast<CDocument*>(m_Aside.GetItemData(i)) == doc) {
                    m_Aside.DeleteString(static_cast<UINT>(i));
                    break;
                }
            m_Aside.SortByDate();
            m_bListChanged = TRUE;
        }
    }
    UpdateStatus();
    m_List.SetRedraw(TRUE);
}

// Shared by the alignment tick and the three method buttons: a change to one of them makes the
// composed frames stale.
void CDlgBlink::OnBcpChkPos()
{
    UpdateStatus();
    m_bListChanged = TRUE;
}

void CDlgBlink::OnBcpBtnPosMatching()
{
    // The matching of later preparations reads what the tool stores when it goes.
    CPrcMatching matching;
    CDlgMatching dialog(this);
    dialog.m_nMaxGap = matching.GetMaxGap();
    dialog.m_bSubPixel = matching.GetSubpixel() ? 1 : 0;
    if (dialog.DoModal() != IDOK) return;
    matching.SetMaxGap(dialog.m_nMaxGap);
    matching.SetSubpixel(dialog.m_bSubPixel ? TRUE : FALSE);
}

// The number is not held to the range while it is typed, otherwise the 5 on the way to 500 would
// turn into 100; OnBtnStart and OnBlink apply the limits.
void CDlgBlink::OnChangeBcpEdtT()
{
    if (m_bInExchange) return;
    m_bInExchange = true;
    UpdateData(TRUE);
    m_bInExchange = false;
}

void CDlgBlink::OnDeltaposBcpSpnT(NMHDR* header, LRESULT* result)
{
    const auto* updown = reinterpret_cast<NMUPDOWN*>(header);
    m_bInExchange = true;
    // Takes over what was typed before stepping from it. A step from 4950 gives 5050 and is then
    // held to 5000.
    UpdateData(TRUE);
    m_nInterval += updown->iDelta <= 0 ? 100 : -100;
    m_nInterval = HoldInterval(m_nInterval);
    UpdateData(FALSE);
    m_bInExchange = false;
    *result = 0;
}

void CDlgBlink::OnSelchangeLstImg()
{
    m_bInExchange = true;
    UpdateData(FALSE);
    m_bInExchange = false;
    UpdateStatus();
}

// The results start at zero and stay there when alignment is off, the method is unknown or a
// centroid cannot be measured, so the image is then composed unshifted. Only the reference points
// method is given the angle to fill.
void CDlgBlink::Align(CVelImage* item, double& x, double& y, double& angle)
{
    x = y = angle = 0.0;
    if (!m_bAlign) return;
    switch (m_nMethod) {
    case 0: m_pImage->GetFitPrm(item, x, y, angle); break;
    case 1: {
        // Centroid against centroid, both measured here: the other image's reference points stay its own.
        double bx = 0.0, by = 0.0, ix = 0.0, iy = 0.0;
        if (m_pImage->GetCenterOfGravity(bx, by, nullptr) && item->GetCenterOfGravity(ix, iy, nullptr)) {
            // The shift is what must be added to the item's position: own centroid at 120 and the
            // item's at 100 give 20.
            x = bx - ix;
            y = by - iy;
        }
        break;
    }
    case 2: {
        CPrcMatching matching;
        matching.Calc(m_pImage, item, &x, &y, TRUE);
        break;
    }
    default: break;
    }
}

void CDlgBlink::PrepareFrames()
{
    ++m_nPreparations;
    const int count = m_BlinkTarget.GetCount();
    // Takes exactly one step per entry, from wherever the target stands; the frame number
    // therefore comes from GetCurrentNo and not from the loop counter.
    for (int taken = 0; taken < count; ++taken) {
        CBlinkItem* item = m_BlinkTarget.GetBlinkItem();
        const int frame = m_BlinkTarget.GetCurrentNo();
        CVelImage* image = item ? item->m_pImage : nullptr;
        // A missing or empty image takes the first branch too, so every index still gets a frame.
        if (!image || image == m_pImage || image->IsEmpty()) {
            // The document's own entry shows its own pixels, never aligned.
            m_pImage->CopyImage(*m_pUndo, nullptr, nullptr);
        } else {
            double x = 0.0, y = 0.0, angle = 0.0;
            Align(image, x, y, angle);
            ImgApply<CImgComposit>(*m_pImage, [&](CImgComposit& op) {
                return op.Do(m_pUndo, image, x, y, angle, 2, 1.0, 1, 1, 0.0, 0, nullptr, 1, IDS_BLINK_PREPARING);
            });
        }
        // The views must take the frame now, since the next pass composes over the same m_pImage.
        SendMessageToView(WM_IMG_BLINKBUFFER, 3, frame);
        m_BlinkTarget.Next();
    }
}

void CDlgBlink::OnBtnStart()
{
    m_bInExchange = true;
    UpdateData(TRUE);
    m_bInExchange = false;
    if (!m_bBlinking) {
        if (m_List.GetCount() < 2 || !m_pImage || !m_pUndo) return;
        CWaitCursor wait;
        // A typed interval outside the range is held to it.
        m_nInterval = HoldInterval(m_nInterval);
        m_bInExchange = true;
        UpdateData(FALSE);
        m_bInExchange = false;
        m_bStopped = FALSE;
        SetDlgItemText(IDC_START, GraphString(IDS_BLINK_STOP));
        m_bImageChanged = TRUE;
        // Must be set before UpdateStatus, which locks the controls by it, and before
        // WM_BLINK_NEXT, which OnBlink ignores while it is false.
        m_bBlinking = TRUE;
        UpdateStatus();
        m_pImage->CopyImage(*m_pUndo, nullptr, nullptr);
        // Starting again after Stop with nothing changed skips the composing and reuses the frames
        // the views kept.
        if (m_bListChanged) PrepareFrames();
        m_bListChanged = FALSE;
        SendMessage(WM_BLINK_NEXT, 0, 0);
        UpdateStatus();
        return;
    }

    CWaitCursor wait;
    // A WM_BLINK_NEXT already posted survives KillTimer; it does no harm because OnBlink returns
    // once m_bBlinking is false.
    KillTimer(kStepTimer);
    SetDlgItemText(IDC_START, GraphString(IDS_BLINK_START));
    m_bBlinking = FALSE;
    UpdateStatus();
    *m_pImage = *m_pUndo;
    if (m_pDoc) m_pDoc->UpdateAllViews(nullptr);
    // Blinking moved the selection along with the frames, so it goes back to the document's own
    // row.
    for (int i = 0; i < m_List.GetCount(); ++i)
        if (reinterpret_cast<CDocument*>(m_List.GetItemData(i)) == m_pDoc) m_List.SetCurSel(i);
    m_bStopped = TRUE;
    UpdateStatus();
}

LRESULT CDlgBlink::OnBlink(WPARAM, LPARAM)
{
    // m_bStepRunning turns away a step that arrives while the views are still handling the current
    // one.
    if (!m_bBlinking || m_bStepRunning) return 0;
    m_bStepRunning = TRUE;
    const int current = m_BlinkTarget.GetCurrentNo();
    SendMessageToView(WM_IMG_BLINKSHOW, 0, current);
    m_List.SetCurSel(current);
    m_BlinkTarget.Next();
    // The next step comes with the timer; the user-interface thread stays free in between.
    SetTimer(kStepTimer, static_cast<UINT>(HoldInterval(m_nInterval)), nullptr);
    m_bStepRunning = FALSE;
    return 0;
}

void CDlgBlink::OnTimer(UINT_PTR id)
{
    if (id != kStepTimer) {
        CPicDialog::OnTimer(id);
        return;
    }
    // Makes the timer fire once per step. OnBlink arms it again after the frame is shown, so an
    // interval of 300 is the pause between steps and slow drawing cannot pile up ticks.
    KillTimer(kStepTimer);
    if (m_bBlinking) PostMessage(WM_BLINK_NEXT, 0, 0);
}

void CDlgBlink::OnDestroy()
{
    CWaitCursor wait;
    KillTimer(kStepTimer);
    m_bBlinking = FALSE;
    SendMessageToView(WM_IMG_BLINKBUFFER, 4, 0);
    // Skipped after Stop, which has already restored the pixels, and when the buffer is empty,
    // which would wipe the image. It must run before the base class handles the destruction.
    if (!m_bStopped && m_pImage && m_pUndo && !m_pUndo->IsEmpty()) *m_pImage = *m_pUndo;
    CPicDialog::OnDestroy();
}

AFX_GALLERY_DIALOG("graphdlg", CDlgBlink)
