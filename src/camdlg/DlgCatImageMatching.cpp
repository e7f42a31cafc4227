/*
 * Finds where the telescope really points by matching a camera image against star catalogue data
 * around the aimed position, then lets the user sync the mount to the result or also send it back
 * to its aim. The main dialog hands image, centre and field size to the controller, then runs the
 * progress dialog modally; that dialog starts the calculation and polls it until the worker is
 * idle. Success, failure and cancel come back separately, and only success sets m_bResultValid,
 * which both mount commands require. Positions are kept as decimal hours and degrees and split
 * into whole units and minutes only for display.
 */
#include "DlgCatImageMatching.h"

#include <cmath>
#include <memory>

#include "App.h"
#include "Cat.h"
#include "Controls.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "DlgCatMatchingSetting.h"
#include "Gallery.h"
#include "MsgBox.h"
#include "NumericDDX.h"
#include "Resources.h"
#include "VelMessages.h"
#include "ui_21226_DlgCatImageMatching.h"
#include "ui_21234_DlgCatMatchingProgress.h"

AFX_DIALOG_TEMPLATE(21226, Dlg21226)
AFX_DIALOG_TEMPLATE(21234, Dlg21234)

namespace {
constexpr const char* kErrGsc = "GSCﾃﾞｰﾀのﾊﾟｽが正しくないか、ﾌｧｲﾙが正しくありません。";
constexpr const char* kErrImage = "ﾒﾓﾘが不足しているか、画像が正しくありません。";
constexpr const char* kErrMatch =
    "解析ができませんでした。以下の原因が考えられます\n1.露出時間が不足して恒星が少ない\n"
    "2.位置がずれが大きく探索範囲に入らない（設定で大きく出来ます）。\n"
    "3.ﾉｲｽﾞが多い（設定のﾉｲｽﾞ除去を大きくするか自動ﾀﾞｰｸ補正で撮像する）\n4.解像度が低い";
}  // namespace

namespace {
// Whole units and minutes of a non-negative value, the minutes rounded to the decimals shown; a rounding
// up to 60 minutes is carried into the whole part.
void SplitRounded(double value, int decimals, long long* whole, double* minutes)
{
    const double scale = std::pow(10.0, decimals);
    const long long perUnit = std::llround(60.0 * scale);
    // Rounding comes first, on the whole value counted in the smallest displayed step, so the
    // minutes can never show as 60. With one decimal, 5.9999 gives 3599.94, rounded to 3600; at
    // 600 steps per unit that is 6 and 0.0 minutes.
    const long long n = std::llround(value * 60.0 * scale);
    *whole = n / perUnit;
    *minutes = static_cast<double>(n % perUnit) / scale;
}

}  // namespace

// Any hour value is folded into 0 to 24 first. fmod keeps the sign, so -0.5 stays -0.5 and becomes
// 23.5, shown as 23 and 30 minutes. The final modulo is still needed, because rounding just below
// 24 can carry the whole part to 24, which must read 0.
void MatchingSplitRa(double hours, int* whole, double* minutes)
{
    double wrapped = std::fmod(hours, 24.0);
    if (wrapped < 0) wrapped += 24.0;
    long long h = 0;
    SplitRounded(wrapped, kMatchingRaMinuteDecimals, &h, minutes);
    *whole = static_cast<int>(h % 24);
}

// The whole degrees are text because an integer cannot hold a negative zero: -0.5 becomes "-0" and
// 30 minutes. A negative value that rounds to zero in both parts gets a plus sign.
void MatchingSplitDec(double degrees, CString* whole, double* minutes)
{
    long long d = 0;
    SplitRounded(std::fabs(degrees), kMatchingDecMinuteDecimals, &d, minutes);
    const bool south = degrees < 0 && (d != 0 || *minutes != 0.0);
    whole->Format("%c%lld", south ? '-' : '+', d);
}

BEGIN_MESSAGE_MAP(CDlgCatImageMatching, CDialog)
    ON_BN_CLICKED(4223, OnBtnStart)
    ON_BN_CLICKED(4252, OnBtnSetting)
    ON_BN_CLICKED(4234, OnBtnSync)
    ON_BN_CLICKED(4233, OnBtnRepoint)
END_MESSAGE_MAP()

CDlgCatImageMatching::CDlgCatImageMatching(CCat* cat, CVelImage* image, CWnd* parent)
    : CDialog(IDD, parent), m_pCat(cat), m_pImage(image)
{
}

BOOL CDlgCatImageMatching::OnInitDialog()
{
    CDialog::OnInitDialog();
    ShowPositions();
    UpdateButtons();
    return TRUE;
}

void CDlgCatImageMatching::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, 4224, m_nTelRaH);
    DDX_FixedReal(dx, 4225, m_dTelRaM, kMatchingRaMinuteDecimals);
    DDX_Text(dx, 4226, m_strTelDecD);
    DDX_FixedReal(dx, 4227, m_dTelDecM, kMatchingDecMinuteDecimals);
    DDX_Text(dx, 4228, m_nResRaH);
    DDX_FixedReal(dx, 4229, m_dResRaM, kMatchingRaMinuteDecimals);
    DDX_Text(dx, 4230, m_strResDecD);
    DDX_FixedReal(dx, 4231, m_dResDecM, kMatchingDecMinuteDecimals);
    DDX_FixedReal(dx, 4232, m_dRoll, kMatchingRollDecimals);
}

// Call this after changing a position; the controls show the split copies, not the decimal values.
// The window check allows a call before the dialog has been created.
void CDlgCatImageMatching::ShowPositions()
{
    MatchingSplitRa(m_dTelRa, &m_nTelRaH, &m_dTelRaM);
    MatchingSplitDec(m_dTelDec, &m_strTelDecD, &m_dTelDecM);
    MatchingSplitRa(m_dResultRa, &m_nResRaH, &m_dResRaM);
    MatchingSplitDec(m_dResultDec, &m_strResDecD, &m_dResDecM);
    if (GetSafeHwnd()) UpdateData(FALSE);
}

void CDlgCatImageMatching::UpdateButtons()
{
    if (CWnd* w = GetDlgItem(4223)) w->EnableWindow(m_pImage != nullptr);
    if (CWnd* w = GetDlgItem(4234)) w->EnableWindow(m_bResultValid);
    if (CWnd* w = GetDlgItem(4233)) w->EnableWindow(m_bResultValid);
}

void CDlgCatImageMatching::OnBtnStart()
{
    if (!m_pCat || !m_pImage) return;
    UpdateData(TRUE);
    CWaitCursor wait;
    // The old result is dropped before the run, so a cancelled or failed match leaves sync and
    // repoint disabled.
    m_bResultValid = 0;
    UpdateButtons();
    m_pCat->ImageMatchingSetImage(m_pImage);
    m_pCat->ImageMatchingSetCenterPos(m_dTelRa, m_dTelDec);
    m_pCat->ImageMatchingSetAngle(m_dFieldWidth, m_dFieldHeight);
    CDlgCatMatchingProgress progress(m_pCat, this);
    // A cancelled run ends here without a message; IDOK means only that the calculation ended, not
    // that it matched.
    if (progress.DoModal() != IDOK) return;
    if (progress.m_bSuccess) {
        m_bResultValid = 1;
        m_pCat->ImageMatchingGetPos(&m_dResultRa, &m_dResultDec);
        // The roll must be set before ShowPositions, whose UpdateData call writes it to its box.
        m_dRoll = m_pCat->ImageMatchingGetRoll();
        ShowPositions();
        UpdateButtons();
    } else {
        AfxMessageBox(MatchingFailureText(m_pCat));
    }
}

// The specific causes are asked for first. Otherwise, or without a controller, the text is string
// resource 21073, with the built-in message as fallback when that is empty.
CString MatchingFailureText(CCat* cat)
{
    if (cat && cat->ImageMatchingIsErrGsc()) return kErrGsc;
    if (cat && cat->ImageMatchingIsErrImage()) return kErrImage;
    const CString text = AfxLoadString(21073);
    return text.IsEmpty() ? CString(kErrMatch) : text;
}

void CDlgCatImageMatching::OnBtnSetting()
{
    CDlgCatMatchingSetting dlg(m_pCat, this);
    dlg.DoModal();
}

void CDlgCatImageMatching::OnBtnSync()
{
    if (!m_bResultValid || !m_pCat) return;
    if (AfxMessageBox("再同期します", MB_OKCANCEL) != IDOK) return;
    m_pCat->TelSync(m_dResultRa, m_dResultDec, FALSE);
}

void CDlgCatImageMatching::OnBtnRepoint()
{
    if (!m_bResultValid || !m_pCat) return;
    if (AfxMessageBox("再導入します", MB_OKCANCEL) != IDOK) return;
    // The mount learns where it really points, then goes where it was aimed.
    m_pCat->TelSync(m_dResultRa, m_dResultDec, FALSE);
    // The aim is still the one from before the match, which changes only the result fields. Aimed
    // at 20.0 degrees and found at 20.5, the mount is synced to 20.5 and then sent to 20.0, which
    // takes out the half degree.
    m_pCat->TelLook(m_dTelRa, m_dTelDec, FALSE);
}

// ---- progress ----

BEGIN_MESSAGE_MAP(CDlgCatMatchingProgress, CDialog)
    ON_MESSAGE(WM_MATCH_DETECT, OnMatchDetect)
    ON_MESSAGE(WM_MATCH_PAIR, OnMatchPair)
    ON_MESSAGE(WM_MATCH_FINE, OnMatchFine)
    ON_WM_TIMER()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CDlgCatMatchingProgress::CDlgCatMatchingProgress(CCat* cat, CWnd* parent) : CDialog(IDD, parent), m_pCat(cat) {}

BOOL CDlgCatMatchingProgress::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_bSuccess = 0;
    if (auto* bar = static_cast<CProgressCtrl*>(GetDlgItem(4308))) {
        bar->SetRange(0, 100);
        bar->SetPos(0);
    }
    if (!m_pCat) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    // The window is registered before the calculation starts, so progress has somewhere to go from
    // the first phase on.
    m_pCat->ImageMatchingSetParentWnd(this);
    m_pCat->ImageMatchingCalc(TRUE);
    // The worker is polled on the timer; nothing waits on this thread.
    SetTimer(kTimerId, kTimerMs, nullptr);
    return TRUE;
}

LRESULT CDlgCatMatchingProgress::OnMatchDetect(WPARAM wParam, LPARAM) { return Phase("恒星検出中...", wParam); }
LRESULT CDlgCatMatchingProgress::OnMatchPair(WPARAM wParam, LPARAM) { return Phase("マッチング中...", wParam); }
LRESULT CDlgCatMatchingProgress::OnMatchFine(WPARAM wParam, LPARAM) { return Phase("精細照合中...", wParam); }

LRESULT CDlgCatMatchingProgress::Phase(const char* text, WPARAM percent)
{
    // Phase messages can still arrive after a stop request; they must not overwrite the stopping
    // text.
    if (m_bStopping) return 0;
    SetDlgItemText(4309, text);
    if (auto* bar = static_cast<CProgressCtrl*>(GetDlgItem(4308))) bar->SetPos(static_cast<int>(percent));
    return 0;
}

void CDlgCatMatchingProgress::OnTimer(UINT_PTR id)
{
    if (id != kTimerId || !m_pCat) return;
    if (m_pCat->ImageMatchingIsBusy()) {
        // Ticks are counted only while stopping; once they add up to kSlowStopMs, the text tells
        // the user that the wait goes on.
        if (m_bStopping && ++m_nStopTicks * kTimerMs >= kSlowStopMs)
            SetDlgItemText(4309, "解析の停止を待っています...");
        return;
    }
    KillTimer(kTimerId);
    // A requested stop wins even if the calculation finished in the meantime, so its result is not
    // taken over.
    if (m_bStopping) {
        EndDialog(IDCANCEL);
        return;
    }
    m_bSuccess = m_pCat->ImageMatchingIsSuccess();
    EndDialog(IDOK);
}

// With the worker idle the dialog closes at once, dropping a result that the timer has not yet
// collected. While it is busy, this only requests the stop, once, and OnTimer closes the dialog
// later.
void CDlgCatMatchingProgress::OnCancel()
{
    if (!m_pCat || !m_pCat->ImageMatchingIsBusy()) {
        KillTimer(kTimerId);
        EndDialog(IDCANCEL);
        return;
    }
    // The image stays the caller's until the worker has let go of it: the dialog ends on the timer.
    if (!m_bStopping) {
        m_bStopping = TRUE;
        m_nStopTicks = 0;
        m_pCat->ImageMatchingStop();
        SetDlgItemText(4309, "停止中...");
        if (CWnd* cancel = GetDlgItem(IDCANCEL)) cancel->EnableWindow(FALSE);
    }
}

void CDlgCatMatchingProgress::OnDestroy()
{
    KillTimer(kTimerId);
    CDialog::OnDestroy();
}

namespace {
std::unique_ptr<CWnd> GalleryMatching()
{
    // Without controller and image, Start stays disabled. The values are set before Create because
    // OnInitDialog splits and shows them.
    auto dlg = std::make_unique<CDlgCatImageMatching>(nullptr, nullptr);
    // The widest values the boxes take.
    dlg->m_dTelRa = 23.9881;
    dlg->m_dTelDec = -35.978;
    dlg->m_dResultRa = 23.9912;
    dlg->m_dResultDec = -35.982;
    dlg->m_dRoll = -178.4625;
    if (!dlg->Create(CDlgCatImageMatching::IDD, nullptr)) return nullptr;
    dlg->ShowWindow(SW_SHOW);
    return dlg;
}
std::unique_ptr<CWnd> GalleryProgress()
{
    // With no controller, OnInitDialog starts neither calculation nor timer, so the phase handler
    // is called directly to show a bar at 42 percent.
    auto dlg = std::make_unique<CDlgCatMatchingProgress>(nullptr);
    if (!dlg->CDialog::Create(CDlgCatMatchingProgress::IDD, nullptr)) return nullptr;
    dlg->OnMatchPair(42, 0);
    dlg->ShowWindow(SW_SHOW);
    return dlg;
}
}  // namespace

AFX_GALLERY_WINDOW("camdlg", CDlgCatImageMatching::IDD, CDlgCatImageMatching, AFX_GALLERY_ONE_LOOK, GalleryMatching)
AFX_GALLERY_WINDOW("camdlg", CDlgCatMatchingProgress::IDD, CDlgCatMatchingProgress, AFX_GALLERY_ONE_LOOK, GalleryProgress)
