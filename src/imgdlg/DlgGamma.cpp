/*
 * Edits a CGamma object live: one gamma value and three channel values, whose meaning depends on
 * the mode (black, colour or white). User changes run through Changed, which refreshes the
 * controls, lets Calc put the values into m_pGamma and starts a preview in the document's views.
 * The preview advances one band per view for each posted message and pumps messages in between, so
 * input is handled while it runs. A close requested during a band is therefore only noted in
 * m_nEndRequest and carried out by OnPreView. OK saves the gamma object, Cancel loads it again.
 */
#include "DlgGamma.h"

#include <algorithm>
#include <cmath>

#include "App.h"
#include "Busy.h"
#include "Controls.h"
#include "CtrlNotify.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "Document.h"
#include "Gallery.h"
#include "Gamma.h"
#include "ImgDlgStrings.h"
#include "MsgBox.h"
#include "NumericDDX.h"
#include "Registry.h"
#include "VelMessages.h"
#include "View.h"
#include "ui_8021_DlgGamma.h"

AFX_DIALOG_TEMPLATE(8021, Dlg8021)

namespace {

constexpr UINT kGammaChars = 7;
constexpr UINT kPreviewMessage = WM_USER + 5;
constexpr int kBandFactor = 100;
constexpr int kGammaEdit = 1168, kGammaSpin = 1169, kGammaBar = 1170;
constexpr int kCheck = 1196;
// Edit, spin and trackbar of red, green and blue.
constexpr int kGammaChannelIds[3][3] = {{1183, 1197, 1182}, {1189, 1198, 1188}, {1186, 1199, 1185}};
constexpr int kRangeMessage = 8240;
// Every control that follows the correction check.
constexpr int kStateIds[] = {kGammaEdit, kGammaSpin, kGammaBar, 1183, 1197, 1182, 1189, 1198, 1188, 1186, 1199, 1185,
                             1192, 1193, 1194};

void ShowRange(int minimum, int maximum)
{
    CString text;
    text.Format(ImgDlgString(kRangeMessage), minimum, maximum);
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgGamma, CDialog)
    ON_EN_CHANGE(kGammaEdit, OnChangeValue)
    ON_EN_CHANGE(1183, OnChangeValue)
    ON_EN_CHANGE(1189, OnChangeValue)
    ON_EN_CHANGE(1186, OnChangeValue)
    ON_NOTIFY(UDN_DELTAPOS, kGammaSpin, OnSpin)
    ON_NOTIFY(UDN_DELTAPOS, 1197, OnSpin)
    ON_NOTIFY(UDN_DELTAPOS, 1198, OnSpin)
    ON_NOTIFY(UDN_DELTAPOS, 1199, OnSpin)
    ON_WM_HSCROLL()
    ON_BN_CLICKED(1192, OnMode)
    ON_BN_CLICKED(1193, OnMode)
    ON_BN_CLICKED(1194, OnMode)
    ON_BN_CLICKED(kCheck, OnCorrection)
    ON_MESSAGE(kPreviewMessage, OnPreView)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CDlgGamma::CDlgGamma(CWnd* parent) : CDialog(IDD, parent) {}

void CDlgGamma::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Int(dx, kGammaEdit, m_nGamma, TRUE, kGammaChars);
    DDX_Int(dx, 1183, m_nRed, FALSE, kGammaChars);
    DDX_Int(dx, 1189, m_nGreen, FALSE, kGammaChars);
    DDX_Int(dx, 1186, m_nBlue, FALSE, kGammaChars);
    DDX_Radio(dx, 1192, m_nMode);
    DDX_Check(dx, kCheck, m_bCorrection);
}

BOOL CDlgGamma::OnInitDialog()
{
    m_bUpdating = TRUE;
    CDialog::OnInitDialog();
    CRegistry::UpdateReg("DlgGamma", "Position", this, FALSE);
    if (m_pGamma) {
        m_bCorrection = m_pGamma->GetState() ? TRUE : FALSE;
        // The field shows the inverse of gamma as a percentage offset: gamma 1 gives 0, gamma 0.5
        // gives 200 - 100 = 100 and gamma 2 gives 50 - 100 = -50. Calc uses the reverse formula,
        // so both have to change together.
        m_nGamma = static_cast<int>(std::floor(100.0 / m_pGamma->GetGamma())) - 100;
    }
    SetState();
    if (auto* bar = static_cast<CSliderCtrl*>(GetDlgItem(kGammaBar))) {
        // The bar position is m_nGamma + 100, which puts the neutral value 0 at the middle tick,
        // 100.
        bar->SetRange(0, 200);
        bar->SetTicFreq(100);
    }
    for (const auto& ids : kGammaChannelIds)
        if (auto* bar = static_cast<CSliderCtrl*>(GetDlgItem(ids[2]))) {
            bar->SetRange(0, 255);
            bar->SetTicFreq(128);
        }
    // Comes after the ranges are set, because it ends in Refresh, which positions the bars.
    SetMode();
    m_bUpdating = FALSE;
    return TRUE;
}

void CDlgGamma::OnDestroy()
{
    // The position has to be stored while the window still exists, so this comes before the base
    // class call.
    CRegistry::UpdateReg("DlgGamma", "Position", this, TRUE);
    CDialog::OnDestroy();
}

// Puts the fields into m_pGamma and returns FALSE, with nothing changed, for values that would
// divide by zero or turn negative: -100 makes the gamma divisor 0, and colour mode divides by each
// channel. The channel fields are shared by the modes, so only the current mode's triple is
// written and the other two keep what they had.
BOOL CDlgGamma::Calc()
{
    if (!m_pGamma) return FALSE;
    if (m_nGamma <= -100) return FALSE;
    if (m_nMode == MODE_COLOR && (m_nRed <= 0 || m_nGreen <= 0 || m_nBlue <= 0)) return FALSE;
    m_pGamma->SetGamma(100.0 / (m_nGamma + 100));
    if (m_nMode == MODE_BLACK) m_pGamma->SetBlack(m_nRed, m_nGreen, m_nBlue);
    if (m_nMode == MODE_COLOR) m_pGamma->SetColor(128.0 / m_nRed, 128.0 / m_nGreen, 128.0 / m_nBlue);
    if (m_nMode == MODE_WHITE) m_pGamma->SetWhite(m_nRed, m_nGreen, m_nBlue);
    m_pGamma->Calc();
    return TRUE;
}

// Tests the same limits as Calc but tells the user about them. A new limit in one belongs in the
// other too.
BOOL CDlgGamma::CheckRange()
{
    if (m_nGamma <= -100) {
        ShowRange(kGammaMin, kGammaMax);
        return FALSE;
    }
    if (m_nMode == MODE_COLOR && (m_nRed <= 0 || m_nGreen <= 0 || m_nBlue <= 0)) {
        ShowRange(1, 255);
        return FALSE;
    }
    return TRUE;
}

void CDlgGamma::SetMode()
{
    if (m_pGamma) {
        double r = 0, g = 0, b = 0;
        if (m_nMode == MODE_BLACK) m_pGamma->GetBlack(r, g, b);
        if (m_nMode == MODE_WHITE) m_pGamma->GetWhite(r, g, b);
        if (m_nMode == MODE_COLOR) {
            m_pGamma->GetColor(r, g, b);
            // Reverses the 128 / value of Calc: a field value of 64 is stored as factor 2, and 1 /
            // 2 * 128 shows 64 again. The neutral factor 1 appears as 128.
            r = 1.0 / r * 128, g = 1.0 / g * 128, b = 1.0 / b * 128;
        }
        m_nRed = static_cast<int>(r);
        m_nGreen = static_cast<int>(g);
        m_nBlue = static_cast<int>(b);
    }
    Refresh();
}

void CDlgGamma::Refresh()
{
    // The earlier state is put back instead of FALSE, because Refresh also runs inside
    // OnInitDialog, where the flag must stay set until the end.
    const BOOL was = m_bUpdating;
    m_bUpdating = TRUE;
    UpdateData(FALSE);
    if (auto* bar = static_cast<CSliderCtrl*>(GetDlgItem(kGammaBar))) bar->SetPos(m_nGamma + 100);
    const int values[3] = {m_nRed, m_nGreen, m_nBlue};
    for (int i = 0; i < 3; ++i)
        if (auto* bar = static_cast<CSliderCtrl*>(GetDlgItem(kGammaChannelIds[i][2]))) bar->SetPos(values[i]);
    m_bUpdating = was;
}

void CDlgGamma::SetState()
{
    // On opening, the state read from m_pGamma reaches the check box only later, through Refresh,
    // so m_bCorrection is consulted too. The check box itself is not in kStateIds, since it must
    // stay usable to switch the correction on again.
    const BOOL on = IsDlgButtonChecked(kCheck) ? TRUE : m_bCorrection;
    for (int id : kStateIds)
        if (CWnd* item = GetDlgItem(id)) item->EnableWindow(on);
}

void CDlgGamma::StartPreView()
{
    if (!m_pDoc) return;
    for (POSITION pos = m_pDoc->GetFirstViewPosition(); pos;)
        m_pDoc->GetNextView(pos)->SendMessage(WM_IMG_PREVIEWSTART, kBandFactor, 0);
    // Posted, not sent, so the handler that changed a value returns before the first band is
    // computed.
    PostMessage(kPreviewMessage, 0, 0);
}

LRESULT CDlgGamma::OnPreView(WPARAM, LPARAM)
{
    // AfxPumpMessages below can dispatch another preview message while a band is in progress. It
    // is dropped here without stopping the preview, because the outer call posts the next message
    // itself.
    if (m_bBusy || !m_pDoc) return 0;
    m_bUpdating = TRUE;
    UpdateData(TRUE);
    m_bUpdating = FALSE;
    m_bBusy = TRUE;
    BOOL more = FALSE;
    for (POSITION pos = m_pDoc->GetFirstViewPosition(); pos;) {
        CView* view = m_pDoc->GetNextView(pos);
        CRect band;
        // The view gets the address of the local rectangle. That works because SendMessage returns
        // only after the view has handled it; a posted message would find the rectangle gone.
        if (view->SendMessage(WM_IMG_NEXTBAND, reinterpret_cast<WPARAM>(&band), 0)) more = TRUE;
        view->SendMessage(WM_IMG_REDRAW, reinterpret_cast<WPARAM>(&band), 0);
    }
    if (more) {
        AfxPumpMessages();
        m_bBusy = FALSE;
        // OnOK or OnCancel may have run inside the pump. They could not close the dialog while
        // this function was still using it, so the close happens here and no further band is
        // posted.
        if (m_nEndRequest == 1) {
            CDialog::OnOK();
            return 0;
        }
        if (m_nEndRequest == 2) {
            CDialog::OnCancel();
            return 0;
        }
        PostMessage(kPreviewMessage, 0, 0);
        return 0;
    }
    m_bBusy = FALSE;
    return 0;
}

void CDlgGamma::Changed()
{
    Refresh();
    if (Calc()) StartPreView();
}

void CDlgGamma::OnChangeValue()
{
    if (m_bUpdating) return;
    UpdateData(TRUE);
    // A value the correction cannot take is refused and not applied: the fields show the correction again.
    if (!CheckRange()) {
        if (m_pGamma) m_nGamma = static_cast<int>(std::floor(100.0 / m_pGamma->GetGamma())) - 100;
        SetMode();
        return;
    }
    Changed();
}

void CDlgGamma::OnSpin(NMHDR* header, LRESULT* result)
{
    m_bUpdating = TRUE;
    UpdateData(TRUE);
    m_bUpdating = FALSE;
    const int step = reinterpret_cast<NMUPDOWN*>(header)->iDelta <= 0 ? 1 : -1;
    const int id = static_cast<int>(header->idFrom);
    // Colour mode divides by the channel value and needs at least 1; the other modes accept 0.
    const int lowest = m_nMode == MODE_COLOR ? 1 : 0;
    if (id == kGammaSpin) m_nGamma = std::clamp(m_nGamma + step, kGammaMin, kGammaMax);
    if (id == kGammaChannelIds[0][1]) m_nRed = std::clamp(m_nRed + step, lowest, 255);
    if (id == kGammaChannelIds[1][1]) m_nGreen = std::clamp(m_nGreen + step, lowest, 255);
    if (id == kGammaChannelIds[2][1]) m_nBlue = std::clamp(m_nBlue + step, lowest, 255);
    Changed();
    *result = 0;
}

void CDlgGamma::OnHScroll(UINT code, UINT, CScrollBar* bar)
{
    // The end of tracking brings no new position, so it must not restart the preview. A null bar
    // means that the message did not come from a trackbar.
    if (code == TB_ENDTRACK || !bar) return;
    auto* slider = static_cast<CSliderCtrl*>(reinterpret_cast<CWnd*>(bar));
    const int id = slider->GetDlgCtrlID();
    const int pos = slider->GetPos();
    const int lowest = m_nMode == MODE_COLOR ? 1 : 0;
    // Position 0 alone would give -100, which Calc refuses, so the value is held at kGammaMin.
    if (id == kGammaBar) m_nGamma = std::max(pos - 100, kGammaMin);
    if (id == kGammaChannelIds[0][2]) m_nRed = std::max(pos, lowest);
    if (id == kGammaChannelIds[1][2]) m_nGreen = std::max(pos, lowest);
    if (id == kGammaChannelIds[2][2]) m_nBlue = std::max(pos, lowest);
    Changed();
}

void CDlgGamma::OnMode()
{
    m_bUpdating = TRUE;
    UpdateData(TRUE);
    m_bUpdating = FALSE;
    // Only the display changes: SetMode loads the channel values stored for the new mode,
    // replacing those of the mode just left.
    SetMode();
}

void CDlgGamma::OnCorrection()
{
    m_bUpdating = TRUE;
    UpdateData(TRUE);
    m_bUpdating = FALSE;
    if (m_pGamma) m_pGamma->SetState(m_bCorrection);
    SetState();
    if (m_bCorrection) StartPreView();
}

void CDlgGamma::OnOK()
{
    m_bUpdating = TRUE;
    UpdateData(TRUE);
    m_bUpdating = FALSE;
    // A value out of range keeps the dialog open after the message.
    if (!CheckRange()) return;
    if (m_pGamma) {
        m_pGamma->SetState(m_bCorrection);
        m_pGamma->Save();
        if (!m_bCorrection) m_pGamma->Init();
        Calc();
    }
    // The request is noted even when the dialog closes at once. During a band it is the only trace
    // of the click, and OnPreView acts on it after the pump returns.
    m_nEndRequest = 1;
    if (!m_bBusy) CDialog::OnOK();
}

void CDlgGamma::OnCancel()
{
    // Calc has been changing m_pGamma all along, so Cancel has to load the stored settings to drop
    // those changes.
    if (m_pGamma) m_pGamma->Load();
    m_nEndRequest = 2;
    if (!m_bBusy) CDialog::OnCancel();
}

AFX_GALLERY_WINDOW("imgdlg", CDlgGamma::IDD, CDlgGamma, AFX_GALLERY_ONE_LOOK, [] {
    // The dialog works on a local gamma object, which outlives it because DoModal returns only
    // after closing. No window is left by then, so an empty pointer is handed back.
    CGamma gamma;
    gamma.Init();
    CDlgGamma dialog;
    dialog.m_pGamma = &gamma;
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})
