/*
 * Runs the dialog that calibrates the AO unit, or lets its four calibration points be typed, spun,
 * saved and loaded. The points live as X/Y pairs in the caller's record, which is edited in place,
 * while the fields show them as amplitude and direction; ShowPoints and ReadPoints convert between
 * the two. Start hands the record to the camera worker, and a timer polls for progress until state
 * 2 marks the end, which OnCalibEnd reports. While m_bCalibrating is set, the fields are disabled
 * and the dialog refuses to close.
 */
#include "DlgAOCalib.h"

#include <cmath>

#include "Cat.h"
#include "Controls.h"
#include "CtrlNotify.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "GuideCalibData.h"
#include "GuideCalibration.h"
#include "GuideDlgStrings.h"
#include "GuideSound.h"
#include "MsgBox.h"
#include "Resources.h"
#include "ui_1780_DlgAOCalib.h"
#include "FwNumbers.h"

AFX_REGISTER_RESOURCES("guidedlg")
AFX_DIALOG_TEMPLATE(1780, Dlg1780)

namespace {

// Serves both as the file's identity, checked on load, and as the section that holds the values.
constexpr const char* kFileId = "AOGuideCalibration";
constexpr const char* kOwner = "Orbivane";
constexpr const char* kRunning = "ｷｬﾘﾌﾞﾚｰｼｮﾝ中...";
constexpr const char* kDone = "ｷｬﾘﾌﾞﾚｰｼｮﾝ済";
// Full scale of the progress bar; Poll sets the bar to CalibSteps directly, so both must count in
// the same unit.
constexpr int kSteps = 8;

// Point i (X+, X-, Y+, Y-) and its fields and spins.
struct PointIds {
    UINT amp, dir, ampSpin, dirSpin;
};
// The row order must match the first index of AOPoint, because every loop here uses one index for
// both.
constexpr PointIds kPoints[4] = {
    {CDlgAOCalib::IDC_AMP_XPLUS, CDlgAOCalib::IDC_DIR_XPLUS, CDlgAOCalib::IDC_AMP_XPLUS_SPIN,
     CDlgAOCalib::IDC_DIR_XPLUS_SPIN},
    {CDlgAOCalib::IDC_AMP_XMINUS, CDlgAOCalib::IDC_DIR_XMINUS, CDlgAOCalib::IDC_AMP_XMINUS_SPIN,
     CDlgAOCalib::IDC_DIR_XMINUS_SPIN},
    {CDlgAOCalib::IDC_AMP_YPLUS, CDlgAOCalib::IDC_DIR_YPLUS, CDlgAOCalib::IDC_AMP_YPLUS_SPIN,
     CDlgAOCalib::IDC_DIR_YPLUS_SPIN},
    {CDlgAOCalib::IDC_AMP_YMINUS, CDlgAOCalib::IDC_DIR_YMINUS, CDlgAOCalib::IDC_AMP_YMINUS_SPIN,
     CDlgAOCalib::IDC_DIR_YMINUS_SPIN},
};

// An infinite or NaN entry becomes 0, so it can't spread through the sine and cosine into the
// record.
double FieldValue(CWnd* dlg, UINT id)
{
    CString text;
    dlg->GetDlgItemText(static_cast<int>(id), text);
    const double v = FwStrtod(text.GetString(), nullptr);
    return std::isfinite(v) ? v : 0.0;
}

}  // namespace

// OnSpin serves all the spins through one id range, so their ids must stay between the first
// amplitude spin and the last direction spin.
BEGIN_MESSAGE_MAP(CDlgAOCalib, CPicDialog)
    ON_BN_CLICKED(IDC_START, OnStart)
    ON_BN_CLICKED(IDC_LOAD, OnLoad)
    ON_BN_CLICKED(IDC_SAVE, OnSave)
    ON_WM_TIMER()
    ON_WM_DESTROY()
    ON_NOTIFY_RANGE(UDN_DELTAPOS, CDlgAOCalib::IDC_AMP_XPLUS_SPIN, CDlgAOCalib::IDC_DIR_YMINUS_SPIN, OnSpin)
END_MESSAGE_MAP()

CDlgAOCalib::CDlgAOCalib(CCat* cat, CCcdAutoGuide* record, BOOL starChosen, CWnd* parent)
    : CPicDialog(IDD, parent), m_pCat(cat), m_pRecord(record), m_bStarChosen(starChosen)
{
}

// Negating both arguments and adding 180 moves the angle from -180..180 to 0..360 without a
// branch. For (0, 1), atan2(-1, -0) is -90 degrees, which gives 90; for (0, -1) it is 90, which
// gives 270.
void CDlgAOCalib::ToPolar(double x, double y, double* r, double* theta)
{
    *r = std::sqrt(x * x + y * y);
    *theta = std::atan2(-y, -x) * 180.0 / M_PI + 180.0;
}

void CDlgAOCalib::FromPolar(double r, double theta, double* x, double* y)
{
    const double t = theta * M_PI / 180.0;
    *x = r * std::cos(t);
    *y = r * std::sin(t);
}

BOOL CDlgAOCalib::OnInitDialog()
{
    CPicDialog::OnInitDialog();
    // The timer ticks for the whole life of the window; OnTimer ignores it unless a calibration is
    // running.
    SetTimer(kPollTimer, kPollMs, nullptr);
    ShowPoints();
    UpdateControls();
    return TRUE;
}

void CDlgAOCalib::OnDestroy()
{
    CPicDialog::OnDestroy();
    KillTimer(kPollTimer);
}

// The fields keep one decimal, so a point that goes through them comes back rounded. (20.4, 0.6)
// has length 20.409 and angle 1.685, is shown as 20.4 and 1.7, and reads back as about (20.39,
// 0.61).
void CDlgAOCalib::ShowPoints()
{
    for (int i = 0; i < 4; ++i) {
        double r = 0, theta = 0;
        ToPolar(m_pRecord->AOPoint[i][0], m_pRecord->AOPoint[i][1], &r, &theta);
        CString amp, dir;
        amp.Format("%-4.1f", r);
        dir.Format("%-5.1f", theta);
        SetDlgItemText(static_cast<int>(kPoints[i].amp), amp);
        SetDlgItemText(static_cast<int>(kPoints[i].dir), dir);
    }
}

void CDlgAOCalib::ReadPoints()
{
    for (int i = 0; i < 4; ++i)
        FromPolar(FieldValue(this, kPoints[i].amp), FieldValue(this, kPoints[i].dir), &m_pRecord->AOPoint[i][0],
                  &m_pRecord->AOPoint[i][1]);
}

// The nonzero result stops the spin control from moving its own position; the field's text is the
// only value that counts.
void CDlgAOCalib::OnSpin(NMHDR* header, LRESULT* result)
{
    *result = 1;
    const UINT id = static_cast<UINT>(header->idFrom);
    const double step = reinterpret_cast<NMUPDOWN*>(header)->iDelta <= 0 ? 0.1 : -0.1;
    for (int i = 0; i < 4; ++i) {
        if (id != kPoints[i].ampSpin && id != kPoints[i].dirSpin) continue;
        double r = FieldValue(this, kPoints[i].amp), theta = FieldValue(this, kPoints[i].dir);
        if (id == kPoints[i].ampSpin) {
            // An amplitude can't go below zero; the opposite way is expressed by the direction.
            r = std::max(0.0, r + step);
        } else {
            // Adding 360 before the remainder keeps the angle positive: 0.0 stepped down gives
            // 359.9, and 359.9 stepped up wraps to 0.
            theta = std::fmod(theta + step + 360.0, 360.0);
        }
        // Takes in what was typed in the other fields first, since ShowPoints rewrites all of them
        // from the record. The stepped point must be stored after this, or its old field values
        // would overwrite it.
        ReadPoints();
        FromPolar(r, theta, &m_pRecord->AOPoint[i][0], &m_pRecord->AOPoint[i][1]);
        ShowPoints();
        return;
    }
}

// The start button stays enabled during a run because it then serves as the abort button; only its
// label changes.
void CDlgAOCalib::UpdateControls()
{
    const BOOL idle = !m_bCalibrating;
    for (UINT id : {UINT(IDOK), UINT(IDCANCEL), UINT(IDC_LOAD), UINT(IDC_SAVE)})
        if (CWnd* w = GetDlgItem(static_cast<int>(id))) w->EnableWindow(idle);
    for (const PointIds& p : kPoints)
        for (UINT id : {p.amp, p.dir, p.ampSpin, p.dirSpin})
            if (CWnd* w = GetDlgItem(static_cast<int>(id))) w->EnableWindow(idle);
    SetDlgItemText(IDC_START, m_bCalibrating ? "計測中止(&B)" : "計測開始(&B)");
}

void CDlgAOCalib::OnStart()
{
    if (!m_bStarChosen) {
        AfxMessageBox(IDS_GUIDEDLG_NO_STAR);
        return;
    }
    if (m_bCalibrating) {
        // The worker ends the calibration; the poll sees the end.
        m_pCat->CcdAutoGuideCalibAbort(1);
        return;
    }
    // The record handed to the worker must carry the points as they stand in the fields.
    ReadPoints();
    m_bCalibrating = TRUE;
    UpdateControls();
    if (auto* bar = static_cast<CProgressCtrl*>(GetDlgItem(IDC_PROGRESS))) {
        bar->SetRange32(0, kSteps);
        bar->SetPos(0);
    }
    // The record may still say how an earlier calibration ended (a guide frame copies the camera's record,
    // state and all). The start hands the record to the camera before its worker takes the calibration up,
    // so the poll would take that old end for this calibration's.
    m_pRecord->CalibState = 0;
    m_pRecord->CalibSteps = 0;
    if (!m_pCat->CcdAutoGuideAOCalibStart(m_pRecord, 1)) {
        GuidePlaySound(m_pCat, GUIDE_SOUND_CALIB_FAIL);
        AfxMessageBox(IDS_GUIDEDLG_CALIB_FAILED);
        // Nothing runs that could end it: the dialog is usable again at once.
        m_bCalibrating = FALSE;
        UpdateControls();
    }
}

void CDlgAOCalib::OnTimer(UINT_PTR id)
{
    if (id == kPollTimer && m_bCalibrating) Poll();
}

void CDlgAOCalib::Poll()
{
    // A message box opened by OnCalibEnd keeps dispatching timer messages, so Poll can be entered
    // again before the first call returns.
    if (m_nPolling) return;
    ++m_nPolling;
    if (m_pCat->CcdGetAutoGuideCalibResult(m_pRecord, 1)) {
        if (m_pRecord->CalibState != 2) {
            if (auto* bar = static_cast<CProgressCtrl*>(GetDlgItem(IDC_PROGRESS))) bar->SetPos(m_pRecord->CalibSteps);
            SetDlgItemText(IDC_PROGRESS_TEXT, kRunning);
        } else {
            OnCalibEnd();
        }
    }
    --m_nPolling;
}

void CDlgAOCalib::OnCalibEnd()
{
    // The calibration is over before anything is said about it: a message box runs an event loop of its
    // own, in which the poll timer goes on ticking.
    m_bCalibrating = FALSE;
    m_pRecord->CalibState = 0;
    m_pRecord->CalibSteps = 0;
    if (auto* bar = static_cast<CProgressCtrl*>(GetDlgItem(IDC_PROGRESS))) bar->SetPos(0);
    SetDlgItemText(IDC_PROGRESS_TEXT, "");
    struct Outcome {
        int result, sound;
        UINT message;
    };
    // Results with a message of their own; any other failure code is shown as a number, and an
    // abort gets neither sound nor message.
    static const Outcome failures[] = {
        {1, GUIDE_SOUND_STAR_TOO_MOVE, IDS_GUIDEDLG_AO_X_TOO_FAR},
        {2, GUIDE_SOUND_STAR_TOO_MOVE, IDS_GUIDEDLG_AO_Y_TOO_FAR},
        {3, GUIDE_SOUND_STAR_CANT_MOVE, IDS_GUIDEDLG_AO_X_TOO_SHORT},
        {4, GUIDE_SOUND_STAR_CANT_MOVE, IDS_GUIDEDLG_AO_Y_TOO_SHORT},
    };
    const int result = m_pRecord->CalibResult;
    // The fields hold the points: the new ones after a success, the previous ones otherwise.
    if (result == CGuideCalibration::CALIB_OK) ShowPoints();
    // After a failure or an abort this puts the points from before the run back into the record,
    // over whatever the poll copied there.
    ReadPoints();
    UpdateControls();
    if (result == CGuideCalibration::CALIB_OK) {
        SetDlgItemText(IDC_PROGRESS_TEXT, kDone);
        GuidePlaySound(m_pCat, GUIDE_SOUND_CALIB_SUCCESS);
        if (m_pCat->GetShowMsgBox()) AfxMessageBox(IDS_GUIDEDLG_CALIB_DONE);
    } else if (result != CGuideCalibration::CALIB_ABORTED) {
        bool known = false;
        for (const Outcome& o : failures)
            if (o.result == result) {
                GuidePlaySound(m_pCat, o.sound);
                AfxMessageBox(o.message);
                known = true;
            }
        if (!known) {
            GuidePlaySound(m_pCat, GUIDE_SOUND_CALIB_FAIL);
            CString text;
            text.Format(GuideDlgString(IDS_GUIDEDLG_CALIB_CODE), result);
            AfxMessageBox(text);
        }
    }
}

// Success is judged by reading the identity back from the file.
BOOL CDlgAOCalib::SaveFile(const CString& path)
{
    ReadPoints();
    m_strParamFile = path;
    SetParamFileProperty(kFileId, "1.0", kOwner);
    // Clears the old section first, so no key from an earlier save survives among the new ones.
    RemoveParamSection(kFileId);
    int focal = m_pCat ? m_pCat->TelGetFocalLen(1) : 0;
    int binning = m_pRecord->BinningX;
    UpdateParam(kFileId, "FocalLength", 1000, focal, TRUE);
    UpdateParam(kFileId, "Binning", 1, binning, TRUE);
    for (int i = 0; i < 4; ++i) {
        CString x, y;
        x.Format("Point%dX", i);
        y.Format("Point%dY", i);
        UpdateParam(kFileId, x, 0.0, m_pRecord->AOPoint[i][0], TRUE);
        UpdateParam(kFileId, y, 0.0, m_pRecord->AOPoint[i][1], TRUE);
    }
    CString id, version, owner;
    GetParamFileProperty(id, version, owner);
    return id == kFileId ? TRUE : FALSE;
}

BOOL CDlgAOCalib::LoadFile(const CString& path)
{
    m_strParamFile = path;
    CString id, version, owner;
    GetParamFileProperty(id, version, owner);
    // The negated comparison also refuses a version that parses as NaN; 1.0 and lower pass, 1.1
    // does not.
    if (owner != kOwner || id != kFileId || version.IsEmpty() || !(FwStrtod(version, nullptr) <= 1.0)) {
        AfxMessageBox(IDS_GUIDEDLG_BAD_FILE, MB_ICONSTOP);
        return FALSE;
    }
    int focal = 1000, binning = 1;
    UpdateParam(kFileId, "FocalLength", 1000, focal, FALSE);  // kept in the file, not applied
    UpdateParam(kFileId, "Binning", 1, binning, FALSE);
    // Points are collected here first, so a file with a bad value is refused before any point in
    // the record changes.
    double points[4][2];
    for (int i = 0; i < 4; ++i) {
        CString x, y;
        x.Format("Point%dX", i);
        y.Format("Point%dY", i);
        UpdateParam(kFileId, x, 0.0, points[i][0], FALSE);
        UpdateParam(kFileId, y, 0.0, points[i][1], FALSE);
        if (!std::isfinite(points[i][0]) || !std::isfinite(points[i][1])) {
            AfxMessageBox(IDS_GUIDEDLG_BAD_FILE, MB_ICONSTOP);
            return FALSE;
        }
    }
    // Points are in binned pixels, so they are rescaled from the file's binning to the record's:
    // 20.0 saved at binning 1 becomes 10.0 at binning 2. A record binning of 0 would divide by
    // zero, so the values are then taken as they are.
    const int current = m_pRecord->BinningX;
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 2; ++k)
            m_pRecord->AOPoint[i][k] = current != 0 ? points[i][k] * binning / current : points[i][k];
    ShowPoints();
    return TRUE;
}

void CDlgAOCalib::OnSave()
{
    const CString path = CGuideCalibData::AskFile(this, TRUE, "aocalib.ini");
    if (!path.IsEmpty()) SaveFile(path);
}

void CDlgAOCalib::OnLoad()
{
    const CString path = CGuideCalibData::AskFile(this, FALSE, nullptr);
    if (!path.IsEmpty()) LoadFile(path);
}

// Typed values that no other action has picked up yet reach the record here. The check on
// m_bCalibrating is needed besides the disabled button, since Enter can also lead here.
void CDlgAOCalib::OnOK()
{
    if (m_bCalibrating) return;
    ReadPoints();
    CPicDialog::OnOK();
}

void CDlgAOCalib::OnCancel()
{
    // While the worker measures, the dialog stays open whichever way it is asked to close.
    if (m_bCalibrating) return;
    CPicDialog::OnCancel();
}

// Shows the dialog modally on a sample record without a camera object; it has closed by the time
// the function returns, so there is no window to hand back.
AFX_GALLERY_WINDOW("guidedlg", CDlgAOCalib::IDD, CDlgAOCalib, AFX_GALLERY_ONE_LOOK, []() {
    CCcdAutoGuide record;
    record.AOPoint[0][0] = 20.4, record.AOPoint[0][1] = 0.6;
    record.AOPoint[1][0] = -20.1, record.AOPoint[1][1] = -0.4;
    record.AOPoint[2][0] = 0.3, record.AOPoint[2][1] = 19.8;
    record.AOPoint[3][0] = -0.5, record.AOPoint[3][1] = -20.6;
    CDlgAOCalib dialog(nullptr, &record, TRUE);
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})
