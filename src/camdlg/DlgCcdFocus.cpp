/*
 * Runs the camera's focusing window: it starts single or repeated focus frames, shows each with
 * its peak, and offers levels, zoom, panning and mount control. ShotFocus fills m_Shot and hands
 * it to the controller; a message brings the frame back to OnMakeNewFocusImage, which updates
 * picture, levels, peak and history. The visible part of that picture becomes the read-out window
 * of the next frame. m_bContinuous and m_bSingleShot record what was started, and UpdateStatus
 * derives the buttons from them. m_bWriting marks the program's own writes to the form, so that
 * change handlers do not take them for edits.
 */
#include "DlgCcdFocus.h"
#include "DlgExposure.h"

#include <QCoreApplication>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <utility>

#include "AngleMath.h"
#include "App.h"
#include "Cat.h"
#include "Controls.h"
#include "DataExchange.h"
#include "CorVel.h"
#include "Dc.h"
#include "DialogTemplates.h"
#include "DlgCatImageMatching.h"
#include "NumericDDX.h"
#include "DlgCcdFocusHistory.h"
#include "FocusArithmetic.h"
#include "Font.h"
#include "Gallery.h"
#include "GalleryCat.h"
#include "GdiObject.h"
#include "ImgOpClass.h"
#include "Keys.h"
#include "MsgBox.h"
#include "PrcAutoLevel.h"
#include "Registry.h"
#include "SliderCtl.h"
#include "UiInbox.h"
#include "VelMessages.h"
#include "WorkPool.h"
#include "ui_21211_DlgCcdFocus.h"

AFX_DIALOG_TEMPLATE(21211, Dlg21211)

namespace {

constexpr const char* kFocusSection = "DlgCcdFocus";
// ShotFocus passes this as the progress text, and UpdateStatus compares the status line with it to
// keep the camera choice disabled during a transfer. Both must go on using this one constant.
constexpr const char* kTransferring = "転送中...";
constexpr const char* kNoPosition = "座標データが無いので解析ができません。\n望遠鏡を接続した状態で撮像してください。";
// Entries 0 to 6 share their index with kZoom. Entry 7 fits the picture to the frame and has no
// fixed factor; SetZoomIndex rewrites its text with the percentage it worked out.
constexpr const char* kZoomTexts[] = {"33.3%", "50%", "66.6%", "100%", "200%", "300%", "400%", "ﾌﾙﾌﾚｰﾑ"};
// m_ptHome is indexed in this order, while m_bPressed follows kDirButtons below; the two indexes
// must not be mixed.
constexpr int kSlewButtons[4] = {4164, 4165, 4166, 4167};  // north, east, west, south
// Directions of TelSlew: north 1, south 2, east 3, west 4; in the order north, south, east, west.
constexpr UINT kDirButtons[4] = {4164, 4167, 4165, 4166};

const char* Suffix(int camera) { return camera ? "_Sub" : "_Main"; }

// Builds the name under which one camera's value is stored: Name("Time", 1) gives "Time_Sub", and
// camera 0 gives "Time_Main".
CString Name(const char* base, int camera)
{
    CString s(base);
    s += Suffix(camera);
    return s;
}

// The controller runs a focus job: busy with the camera and with none of its other jobs.
bool FocusJobRuns(CCat* cat)
{
    // Focus is found by elimination, so a further kind of camera job in the controller would count
    // as focus here until it is excluded as well.
    return cat->IsCcdBusy() && !cat->IsCcdExposureBusy() && !cat->IsCcdBatchBusy() && !cat->IsCcdSequenceBusy();
}

}  // namespace

// The direction buttons are served twice: OnTimer polls their pushed state while they are held,
// and the click entries here report the release. Both level spins share one handler, which tells
// them apart by the control id in the notification.
BEGIN_MESSAGE_MAP(CDlgCcdFocus, CSubarraySampleDialog)
    ON_BN_CLICKED(3, OnFcsBtnShootOnce)
    ON_BN_CLICKED(4182, OnFcsBtnExpose)
    ON_BN_CLICKED(4183, OnFcsBtnHistory)
    ON_CBN_SELCHANGE(4189, OnSelchangeFcsCmbCamera)
    ON_CBN_SELCHANGE(4049, OnSelchangeFcsCmbBinning)
    ON_CBN_SELCHANGE(4354, OnSelchangeFcsCmbCenter)
    ON_NOTIFY(UDN_DELTAPOS, 4047, OnDeltaposSpinTime)
    ON_EN_CHANGE(4046, OnChangeFcsEdtTime)
    ON_BN_CLICKED(4179, OnChkAutoDark)
    ON_CBN_SELCHANGE(4242, OnSelchangeFcsCmbMag)
    ON_BN_CLICKED(4309, OnFcsBtnZoomUp)
    ON_BN_CLICKED(4310, OnFcsBtnZoomDown)
    ON_BN_CLICKED(4101, OnLevelAutoAdjust)
    ON_EN_CHANGE(4053, OnChangeFcsEdtMin)
    ON_EN_CHANGE(4054, OnChangeFcsEdtMax)
    ON_NOTIFY(UDN_DELTAPOS, 4099, OnDeltaposFcsSpnLevel)
    ON_NOTIFY(UDN_DELTAPOS, 4100, OnDeltaposFcsSpnLevel)
    ON_MESSAGE(CUSTOM_SLIDER_THUMB1, OnSlideMin)
    ON_MESSAGE(CUSTOM_SLIDER_THUMB2, OnSlideMax)
    ON_BN_CLICKED(4187, OnChkGrid)
    ON_BN_CLICKED(4329, OnFcsChkMirror)
    ON_BN_CLICKED(4253, OnChkDrag)
    ON_BN_CLICKED(4177, OnFcsBtnTelescope)
    ON_BN_CLICKED(4169, OnFcsBtnSync)
    ON_BN_CLICKED(4233, OnFcsBtnImgmtch)
    ON_BN_CLICKED(4164, OnDirButtonReleased)
    ON_BN_CLICKED(4165, OnDirButtonReleased)
    ON_BN_CLICKED(4166, OnDirButtonReleased)
    ON_BN_CLICKED(4167, OnDirButtonReleased)
    ON_BN_CLICKED(4234, OnFcsRdTeleE)
    ON_BN_CLICKED(4235, OnFcsRdTeleW)
    ON_NOTIFY(UDN_DELTAPOS, 4207, OnDeltaposFcsSpnRoll)
    ON_EN_CHANGE(4206, OnChangeFcsEdtRoll)
    ON_WM_TIMER()
    ON_WM_HSCROLL()
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_SETCURSOR()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_MESSAGE(WM_MAKE_NEW_FOCUS_IMAGE, OnMakeNewFocusImage)
    ON_MESSAGE(WM_UNMAKE_OLD_FOCUS_IMAGE, OnUnmakeOldFocusImage)
    ON_MESSAGE(WM_STATUS_BAR_GAUGE, OnStatusBarGauge)
    ON_MESSAGE(WM_CAT_EVENT, OnCatEvent)
END_MESSAGE_MAP()


CDlgCcdFocus::CDlgCcdFocus(CCat* cat, CCorVelEx* chart, CGamma* gamma, CWnd* parent)
    : CSubarraySampleDialog(IDD, parent), m_pCat(cat), m_pCorVel(chart), m_pParent(parent)
{
    SetGammaPtr(gamma);
}

// OnInitDialog creates this font and the window owns it; if none was made the pointer is null and
// the delete does nothing.
CDlgCcdFocus::~CDlgCcdFocus() { delete m_pPeakFont; }

BOOL CDlgCcdFocus::Create(CWnd* parent)
{
    if (!parent) return FALSE;
    m_pParent = parent;
    return CSubarraySampleDialog::Create(IDD, parent);
}

BOOL CDlgCcdFocus::Show(CWnd* parent, BOOL show)
{
    if (parent) m_pParent = parent;
    if (show) {
        // Must be read before Create. A new window gets its Init through OnInitDialog, so only a
        // window that existed before is initialised or resumed below.
        const BOOL existed = GetSafeHwnd() != nullptr;
        if (!existed && !Create(m_pParent)) return FALSE;
        // The position goes by the section "DlgExposure", not by this window's own kFocusSection.
        CRegistry::UpdateReg("DlgExposure", "Position", this, FALSE);
        ShowWindow(SW_SHOW);
        if (existed) {
            // While focus frames run, the worker reads into this window's images without the controller's
            // lock, and the form shows what runs: a re-show (the focus command again, a colour scheme change)
            // keeps both and only takes up the timer again; Init would empty the images under the worker.
            if (FocusFramesRun()) Resume();
            else Init();
        }
    } else if (GetSafeHwnd()) {
        // Hidden by the frame (the exposure window shown instead, the camera gone, the program's end), the
        // form's values are the camera's from now on, as when the window is closed.
        if (IsWindowVisible()) KeepForm();
        // A held direction is stopped before the timer that would send its stop goes.
        ReleaseDirections();
        StopTimer();
        ShowWindow(SW_HIDE);
    }
    return TRUE;
}

// The flags are cleared at the stop click and when a single frame arrives, so the controller is
// asked as well whether a focus job still holds the camera.
BOOL CDlgCcdFocus::FocusFramesRun() const
{
    return m_bContinuous || m_bSingleShot || (m_pCat && FocusJobRuns(m_pCat));
}

// Takes up the 100 ms polling that Show or OnCancel stopped; the images, the form and the shot
// record stay as they are. The test of m_bTimer keeps a second call from setting the timer again.
void CDlgCcdFocus::Resume()
{
    if (!m_bTimer) m_bTimer = SetTimer(kTimerId, 100, nullptr) != 0;
    UpdateStatus();
}

// Clearing m_bTimer also silences OnDirButtonReleased, which is why the callers release the
// directions before they come here.
void CDlgCcdFocus::StopTimer()
{
    if (m_bTimer && GetSafeHwnd()) KillTimer(kTimerId);
    m_bTimer = FALSE;
}

// Sends a stop for each direction still marked as held, index i being direction i + 1 of TelSlew,
// and then clears the marks so that a second call sends nothing.
void CDlgCcdFocus::ReleaseDirections()
{
    for (int i = 0; i < 4; ++i)
        if (m_bPressed[static_cast<size_t>(i)] && m_pCat) m_pCat->TelSlew(i + 1, 0, m_nSpeed);
    m_bPressed.fill(FALSE);
}

// One routine both loads and stores, with save choosing the direction, so names and defaults stand
// in one place. The section argument reaches only the base class; the values listed here go under
// kFocusSection whatever is passed.
void CDlgCcdFocus::UpdateRegistry(BOOL save, const char* section)
{
    CSubarraySampleDialog::UpdateRegistry(save, section ? section : kFocusSection);
    const char* s = kFocusSection;
    UpdateReg(s, "Camera", 0, m_nCameraIdx, CRegistry::integer, save);
    for (int c = 0; c < 2; ++c) {
        UpdateReg(s, Name("Time", c), 1.0, m_Set[c].time, save);
        UpdateReg(s, Name("BinningIdx", c), 0, m_Set[c].binningIdx, CRegistry::integer, save);
        UpdateReg(s, Name("AutoDark", c), 0, m_Set[c].autoDark, CRegistry::flag, save);
        UpdateReg(s, Name("CenterIdx", c), 0, m_Set[c].centerIdx, CRegistry::integer, save);
    }
    UpdateReg(s, "DragTelescope", 0, m_bDrag, CRegistry::flag, save);
    UpdateReg(s, "LevelMin", 0, m_nLevelMin, CRegistry::integer, save);
    UpdateReg(s, "LevelMax", -1, m_nLevelMax, CRegistry::integer, save);
    UpdateReg(s, "CameraRoll", 0.0, m_dRoll, save);
    // The colour travels through an int and is copied back after the call, which is what makes
    // loading work. The default 255 is pure red in a COLORREF.
    int colour = static_cast<int>(m_crGrid);
    UpdateReg(s, "GridLineColor", 255, colour, CRegistry::integer, save);
    m_crGrid = static_cast<COLORREF>(colour);
    UpdateReg(s, "DrawGridLine", 0, m_bGrid, CRegistry::flag, save);
    // With no stored value the mirror starts from the controller's answer for camera 0, or
    // switched off when there is no controller.
    UpdateReg(s, "Mirror", m_pCat ? m_pCat->CcdIsAOInstalled(0) : 0, m_bMirror, CRegistry::flag, save);
}

// Writing the form fires the change handlers of the edit boxes. Callers therefore set m_bWriting
// around UpdateData(FALSE), except the roll spin and the image matching, which rely on
// OnChangeFcsEdtRoll running.
void CDlgCcdFocus::DoDataExchange(CDataExchange* dx)
{
    CSubarraySampleDialog::DoDataExchange(dx);
    DDX_CBIndex(dx, IDC_CAMERA, m_nCameraIdx);
    DDX_Text(dx, IDC_TIME, m_dTime);
    DDX_CBIndex(dx, IDC_BINNING, m_nBinningIdx);
    DDX_Check(dx, IDC_AUTODARK, m_bAutoDark);
    DDX_CBIndex(dx, IDC_CENTER, m_nCenterIdx);
    DDX_Text(dx, IDC_LEVEL_MIN, m_nLevelMin);
    DDX_Text(dx, IDC_LEVEL_MAX, m_nLevelMax);
    DDX_CBIndex(dx, IDC_ZOOM, m_nZoomCombo);
    DDX_Check(dx, IDC_GRID, m_bGrid);
    DDX_Check(dx, IDC_MIRROR, m_bMirror);
    DDX_Check(dx, IDC_DRAG, m_bDrag);
    DDX_Slider(dx, IDC_SPEED, m_nSpeed);
    DDX_FixedReal(dx, IDC_ROLL, m_dRoll, kMatchingRollDecimals, TRUE);  // a solved roll fits the box
    // 0 is the east button and 1 the west one, the reverse of the flag that TelSetTelescopeEast
    // takes, where 1 means east.
    DDX_Radio(dx, IDC_EAST, m_nPier);
}

BOOL CDlgCcdFocus::OnInitDialog()
{
    // The template's places and size, taken before the base class puts the window at its stored placement:
    // the layout at any size is reckoned from them.
    RecordLayout();
    // The form's first exchange is no user's edit: the roll shown is the controller's (Init), not passed on.
    m_bWriting = TRUE;
    CSubarraySampleDialog::OnInitDialog();
    m_bWriting = FALSE;
    if (CFont* font = GetFont()) {
        LOGFONT lf{};
        font->GetLogFont(&lf);
        lf.lfHeight = 18;
        lf.lfWeight = 700;
        m_pPeakFont = new CFont;
        if (m_pPeakFont->CreateFontIndirect(&lf))
            if (CWnd* peak = GetDlgItem(IDC_PEAK)) peak->SetFont(m_pPeakFont);
    }
    // The peak and the level range are measured on the camera's frames.
    for (int id : {IDC_PEAK, IDC_LEVEL_MIN, IDC_LEVEL_MAX}) AfxMarkLiveContent(GetDlgItem(id));
    // The panel starts hidden: the window loses its right-hand part.
    m_bPanel = FALSE;
    // The minimum is lowered before the resize below, since Qt does not let a window shrink under
    // its minimum size.
    KeepMinimumSize();
    // Sizes are set as client sizes (the window's frame is the system's); never below the minimum.
    CRect rc;
    GetClientRect(&rc);
    SetWindowPos(nullptr, 0, 0, rc.Width() - kPanelWidth, rc.Height(), SWP_NOMOVE | SWP_NOZORDER);
    // Without a controller the set-up ends here, so Init does not run and the slider and the zoom
    // list are left alone.
    if (!m_pCat) return TRUE;
    // Positions 25 and 125 stand for the automatic minimum and maximum, as in OnLevelAutoAdjust.
    // The 25 positions beyond each of them let the user go outside the automatic range.
    if (CWnd* slider = GetDlgItem(IDC_SLIDER)) {
        FocusCustomShowSliderScale(slider->GetSafeHwnd(), TRUE, FALSE);
        FocusCustomSetSliderScale(slider->GetSafeHwnd(), 10, FALSE);
        FocusCustomSetSliderRange(slider->GetSafeHwnd(), 0, 150, FALSE);
        FocusCustomSetSliderPos1(slider->GetSafeHwnd(), 25, FALSE);
        FocusCustomSetSliderPos2(slider->GetSafeHwnd(), 125, TRUE);
    }
    m_bWriting = TRUE;
    SetDlgItemText(IDC_LEVEL_MIN, "");
    SetDlgItemText(IDC_LEVEL_MAX, "");
    m_bWriting = FALSE;
    Init();
    SetMag(kZoom[m_nZoomIdx]);
    if (auto* zoom = static_cast<CComboBox*>(GetDlgItem(IDC_ZOOM))) {
        zoom->ResetContent();
        for (const char* t : kZoomTexts) zoom->AddString(t);
        zoom->SetCurSel(m_nZoomIdx);
    }
    // DoDataExchange writes m_nZoomCombo to the list, so it must agree with the selection just
    // made or the UpdateData below would change it.
    m_nZoomCombo = m_nZoomIdx;
    SetDlgItemText(IDC_TELESCOPE, "望遠鏡(&T) >>");
    if (auto* progress = static_cast<CProgressCtrl*>(GetDlgItem(IDC_PROGRESS))) {
        progress->SetRange(0, 100);
        progress->SetPos(0);
    }
    SetDlgItemText(IDC_STATUS, "");
    m_bWriting = TRUE;
    UpdateData(FALSE);
    m_bWriting = FALSE;
    UpdateStatus();
    return TRUE;
}

// Fits the form to the camera in use and drops the pictures. It runs when the window is created,
// when it is shown again with no focus frames running, and after a change of camera, so it has to
// be repeatable: the lists are emptied before they are filled, and the timer is set only if it is
// not running.
void CDlgCcdFocus::Init()
{
    if (!m_pCat) return;
    m_bBothCameras = m_pCat->CcdIsMainExist() && m_pCat->CcdIsSubExist();
    if (auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_CAMERA))) {
        combo->ResetContent();
        if (m_pCat->CcdIsMainExist()) combo->AddString("撮像用");
        if (m_pCat->CcdIsSubExist()) combo->AddString("ガイド用");
    }
    // With both cameras present the list index chooses, 0 for the main and 1 for the sub camera,
    // and a stored value outside that range is pulled to the nearer end. With one camera the list
    // has a single entry, so the index is 0 and the controller names the camera.
    m_nCamera = m_bBothCameras ? std::clamp(m_nCameraIdx, 0, 1) : m_pCat->CcdGetActive();
    if (!m_bBothCameras) m_nCameraIdx = 0;
    m_pCat->CcdGetCameraInfo(&m_Camera, m_nCamera);
    // Must follow the choice of m_nCamera, which selects the stored set, and come before the range
    // check on the binning index, since a stored index may not exist in this camera's list.
    LoadDDXVal();
    if (auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_BINNING))) {
        combo->ResetContent();
        for (const CCcdBinning& b : m_Camera.m_Binning) combo->AddString(b.m_strLabel);
    }
    if (m_nBinningIdx < 0 || m_nBinningIdx >= static_cast<int>(m_Camera.m_Binning.size())) m_nBinningIdx = 0;
    if (auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_CENTER))) {
        combo->ResetContent();
        if (m_Camera.m_bNilInterface)
            for (const char* t : {"なし", "256", "512", "1024", "2048"}) combo->AddString(t);
    }
    // -1 leaves the list without a selection, and ShotFocus then asks for no centre read-out.
    if (!m_Camera.m_bNilInterface) m_nCenterIdx = -1;
    // The slider counts from 0, so a reported maximum of 4 gives the range 0 to 3; a maximum of 0
    // leaves the range 0 to 0 instead of a negative end.
    if (auto* speed = static_cast<CSliderCtrl*>(GetDlgItem(IDC_SPEED)))
        speed->SetRange(0, std::max(0, m_pCat->TelGetSlewSpeedMax() - 1));
    double w = 0, h = 0;
    CString angle;
    if (m_pCat->CcdGetChipAngle(m_nCamera, &w, &h)) angle.Format("%.3f x %.3f", w, h);
    SetDlgItemText(IDC_ANGLE, angle);
    m_dRoll = m_pCat->CcdGetCameraRoll();
    m_nPier = m_pCat->TelGetTelescopeEast() ? 0 : 1;
    InitAllImages();
    // The pictures are gone, so the first frame to come is levelled automatically rather than with
    // the levels kept from before.
    m_bAutoLevelPending = TRUE;
    ReleaseDirections();
    InitSlewBtnPos();
    if (!m_bTimer) m_bTimer = SetTimer(kTimerId, 100, nullptr) != 0;
    m_bWriting = TRUE;
    UpdateData(FALSE);
    m_bWriting = FALSE;
    UpdateStatus();
    // From here on OnCatEvent hears of the camera and of disconnection. OnDestroy withdraws the
    // handle before the window goes.
    m_pCat->AddEventHandler(GetSafeHwnd());
}

// Reads the form and files its per-camera values in m_Set under the camera shown. Nothing is
// stored in the registry here; that is left to UpdateRegistry.
void CDlgCcdFocus::KeepForm()
{
    m_bWriting = TRUE;
    UpdateData(TRUE);
    m_bWriting = FALSE;
    SaveDDXVal();
}

void CDlgCcdFocus::SaveDDXVal()
{
    // m_Set has one entry for the main camera and one for the sub camera, and any nonzero camera
    // number selects the second.
    CameraSet& s = m_Set[m_nCamera ? 1 : 0];
    s.binningIdx = m_nBinningIdx;
    s.time = m_dTime;
    s.autoDark = m_bAutoDark;
    s.centerIdx = m_nCenterIdx;
}

void CDlgCcdFocus::LoadDDXVal()
{
    const CameraSet& s = m_Set[m_nCamera ? 1 : 0];
    m_nBinningIdx = s.binningIdx;
    m_dTime = s.time;
    m_bAutoDark = s.autoDark;
    m_nCenterIdx = s.centerIdx;
}

void CDlgCcdFocus::InitAllImages()
{
    // The lock holds off only work that takes it too. Focus frames are read into m_Light and
    // m_Dark without it, so this must not run while a focus job is active.
    if (m_pCat) m_pCat->Lock();
    m_Light.Empty();
    m_Dark.Empty();
    CSubarraySampleDialog::InitAllImages();
    m_Shot.Init();
    if (m_pCat) m_pCat->UnLock();
}

// ---- shooting ----

BOOL CDlgCcdFocus::CheckExposureTime()
{
    // Without a controller the limit is 0 and only a negative time is refused. No upper limit is
    // checked here; the 300 in OnDeltaposSpinTime applies to the spin buttons.
    const double minimum = m_pCat ? m_pCat->CcdGetExposureTimeRange() : 0.0;
    if (m_dTime < minimum) {
        CString text;
        text.Format("露出時間には %f 以上の値を入力してください。", minimum);
        AfxMessageBox(text);
        return FALSE;
    }
    return TRUE;
}

// Refuses a centre square that does not lie within the binned chip. List entry n stands for 256 <<
// (n - 1) pixels, so entry 3 is 1024. On a 3000 x 2000 chip at binning index 1 the shorter side is
// 1000: 512 passes and 1024 is refused, as an equal size would be. The factor is taken from the
// list position, which assumes that index 0 is unbinned and index 1 is 2x2.
BOOL CDlgCcdFocus::CheckCenter()
{
    if (!m_Camera.m_bNilInterface || m_nBinningIdx > 1 || m_nCenterIdx <= 0) return TRUE;
    const int f = std::max(1, m_nBinningIdx + 1);
    const int size = 256 << (m_nCenterIdx - 1);
    if (size < std::min(m_Camera.m_nImageWidth / f, m_Camera.m_nImageHeight / f)) return TRUE;
    AfxMessageBox("ビニング[2x2]の設定では、選択したサイズの中央撮像はできません。\nどちらかの設定を変更してください。");
    return FALSE;
}

// The start button is a switch: the first click starts the repeated frames and the next aborts
// them. The base class is not called, so confirming the dialog does not close it.
void CDlgCcdFocus::OnOK()
{
    UpdateData(TRUE);
    if (m_bContinuous) {
        if (m_pCat) m_pCat->CcdAbortFocus();
        m_bContinuous = FALSE;
    } else if (CheckExposureTime() && CheckCenter()) {
        // The flags are set before ShotFocus because it reads m_bSingleShot for the frame count,
        // and because it clears both again when no camera answers.
        m_bContinuous = TRUE;
        m_bSingleShot = FALSE;
        ShotFocus();
    }
    UpdateStatus();
}

void CDlgCcdFocus::OnFcsBtnShootOnce()
{
    UpdateData(TRUE);
    if (m_bSingleShot) {
        if (m_pCat) m_pCat->CcdAbortFocus();
        m_bSingleShot = FALSE;
    } else if (CheckExposureTime() && CheckCenter()) {
        // Unlike the continuous start, a single shot first drops the picture on hand and the old
        // shot record.
        InitAllImages();
        UpdateStatus();
        m_bSingleShot = TRUE;
        ShotFocus();
    }
    UpdateStatus();
}

void CDlgCcdFocus::ShotFocus()
{
    UpdateData(TRUE);
    CCcdCamera record;
    // The record is filled only to learn whether the camera answers; its contents are not used
    // further on.
    if (!m_pCat || !m_pCat->CcdCamera(&record)) {
        m_bContinuous = m_bSingleShot = FALSE;
        return;
    }
    m_Shot.Init();
    // The shot carries the addresses of this window's own images, so they have to stay alive for
    // as long as the job uses them.
    m_Shot.m_pLight = &m_Light;
    m_Shot.m_pDark = &m_Dark;
    CCcdExposure& e = m_Shot.m_Exposure;
    e.m_dExpTime = m_dTime;
    const bool haveBin = m_nBinningIdx >= 0 && m_nBinningIdx < static_cast<int>(m_Camera.m_Binning.size());
    // An index that matches no entry of the camera's list falls back to factor 1 and colour mode
    // 0.
    const int factor = haveBin ? m_Camera.m_Binning[static_cast<size_t>(m_nBinningIdx)].m_nBinning : 1;
    e.m_nBinningX = e.m_nBinningY = factor;
    e.m_nColorMode = haveBin ? m_Camera.m_Binning[static_cast<size_t>(m_nBinningIdx)].m_nColorMode : 0;
    e.m_bAutoDark = m_bAutoDark;
    e.m_nFrameType = CCD_FRAME_LIGHT;
    // A continuous run is one job of 9999 frames, which the stop button normally ends through
    // CcdAbortFocus.
    e.m_nRepeat = m_bSingleShot ? 1 : 9999;
    // The centre choice counts only on cameras with m_bNilInterface and at the first two binnings;
    // index 0 or -1 gives 0. A nonzero value makes SetSubArray leave the rectangle empty, so the
    // two ways of reading part of the chip do not combine.
    e.m_byCenterRead = static_cast<BYTE>(m_Camera.m_bNilInterface && m_nBinningIdx <= 1 && m_nCenterIdx > 0 ? m_nCenterIdx : 0);
    m_Shot.m_nCamera = m_nCamera;
    m_Shot.m_bFixLevel = 1;
    m_Shot.m_nLevelMin = m_nLevelMin;
    m_Shot.m_nLevelMax = m_nLevelMax;
    m_Shot.m_hOwnerWnd = GetSafeHwnd();
    m_Shot.m_strProgress = kTransferring;
    m_Shot.m_bPeak = 1;
    if (m_pCat->TelIsConnected()) {
        double ra = 0, dec = 0, w = 0, h = 0;
        m_pCat->TelGetPos(&ra, &dec);
        m_pCat->CcdGetChipAngle(m_nCamera, &w, &h);
        e.m_bTelescope = 1;
        // TelGetPos gives hours while the exposure record holds degrees, so 6.5 hours becomes
        // 97.5. OnFcsBtnImgmtch divides by 15 to get the hours back.
        e.m_dRA = ra * 15.0;
        e.m_dDec = dec;
        e.m_dEquinox = 2000.0;
        // Kept for OnFcsBtnImgmtch, so that the field size it uses belongs to the camera and
        // moment of this shot.
        m_dChipW = w;
        m_dChipH = h;
    } else {
        e.m_bTelescope = 0;
    }
    // Comes after the exposure is filled in, because it reads the binning and the centre choice
    // from there.
    SetSubArray();
    m_pCat->CcdFocus(&m_Shot);
}

// Works out which part of the chip the next frame needs from the part of the picture now on
// screen, in binned pixels. An empty rectangle asks for the whole chip, which is also the answer
// with no picture yet or with a centre read-out.
void CDlgCcdFocus::SetSubArray()
{
    CCcdExposure& e = m_Shot.m_Exposure;
    const int bx = std::max(1, e.m_nBinningX), by = std::max(1, e.m_nBinningY);
    if (e.m_byCenterRead || !m_pSource || m_pSource->IsEmpty()) {
        e.m_rcImage.SetRectEmpty();
        return;
    }
    // The picture is the whole chip even when the last frame was a read-out window (that frame sits at its
    // place in the picture), so the visible part is in chip pixels either way.
    const CVelImage* picture = m_pSample ? m_pSample : m_pSource;
    const int w = m_Camera.m_nImageWidth / bx, h = m_Camera.m_nImageHeight / by;
    // A picture whose width and height both differ from the chip at the coming binning was made
    // with another setting, so its visible part cannot serve as coordinates for this frame.
    if (picture->GetWidth() != w && picture->GetHeight() != h) {
        e.m_rcImage.SetRectEmpty();
        return;
    }
    CRect r = GetDisplayImageRect();
    // With nothing visible the rectangle stays as it was.
    if (r.IsRectEmpty()) return;
    if (r == CRect(0, 0, w, h)) {  // all of it on screen: read it all
        e.m_rcImage.SetRectEmpty();
        return;
    }
    const bool single = !m_Camera.m_Binning.empty() && m_nBinningIdx >= 0 &&
                        m_nBinningIdx < static_cast<int>(m_Camera.m_Binning.size()) &&
                        m_Camera.m_Binning[static_cast<size_t>(m_nBinningIdx)].m_nBinning == 1;
    // The screen shows the mirrored picture while the camera reads the chip unmirrored, so the
    // visible part is flipped back.
    if (m_bMirror) r = FlipRectInImage(r, w);
    // At 1x1 the left and top edges move back to an even pixel, 101 becoming 100. The right and
    // bottom edges stay, so the window can only grow and still covers what is visible.
    if (single && bx == 1) {
        if (r.left & 1) r.left -= 1;
        if (r.top & 1) r.top -= 1;
    }
    e.m_rcImage = r;
}

// ---- controller messages ----

LRESULT CDlgCcdFocus::OnUnmakeOldFocusImage(WPARAM, LPARAM)
{
    // With m_bFrame off, the reticle, the level controls and the start of a mouse drag do nothing
    // until the next frame arrives.
    m_bFrame = FALSE;
    UpdateStatus();
    return 0;
}

LRESULT CDlgCcdFocus::OnMakeNewFocusImage(WPARAM, LPARAM)
{
    if (!m_pCat) return 0;
    m_bFrame = TRUE;
    // The mark would read "●" while the frame is made, but nothing paints before this handler returns and
    // it reads "○" again: only the final text is written, so the mark is not repainted with each frame.
    m_pCat->CcdGetFocusShot(&m_Shot);
    // CcdGetFocusShot has just filled the whole record, so the pointers are set to this window's
    // images again.
    m_Shot.m_pLight = &m_Light;
    m_Shot.m_pDark = &m_Dark;
    // The one frame of a single shot has come. In a continuous run the flag is already off.
    m_bSingleShot = FALSE;
    // The frame is mirrored where it lies in the same pass that copies it into the sample.
    UpdateSample(&m_Light, m_bMirror, FALSE);
    // A change of camera, binning, centre size, time or dark setting asks for new automatic levels
    // once; other frames keep the user's levels. Both branches end in ApplyLevels, since
    // OnLevelAutoAdjust calls it itself.
    if (m_bAutoLevelPending) {
        m_bAutoLevelPending = FALSE;
        OnLevelAutoAdjust();
    } else {
        ApplyLevels();
    }
    SetMaxPixel(static_cast<int>(m_Shot.m_nPeak));
    if (m_pDlgHistory) m_pDlgHistory->Add(m_Shot.m_nPeak);
    SetDlgItemText(IDC_MARK, "○");
    // Centring waits until UpdateSample has set up the scroll bars for the size of the new
    // picture.
    if (m_bRecenterPending) {
        ResetScrollToCenter();
        m_bRecenterPending = FALSE;
    }
    UpdateStatus();
    return 0;
}

void CDlgCcdFocus::UpdateSampleImage(CVelImage* image)
{
    UpdateSample(image, FALSE, TRUE);
}

// Makes a frame the current picture, rebuilds the sample from it and passes on the window for the
// next frame. m_Shot must describe the same image, because the place of a partial frame in the
// picture is taken from its rectangle.
void CDlgCcdFocus::UpdateSample(CVelImage* image, BOOL mirrorFrame, BOOL status)
{
    if (!image || !m_pCat) return;
    // While this is set OnPaint draws nothing, so a half-built sample does not reach the screen.
    m_bDrawing = TRUE;
    const BOOL hadSource = m_pSource != nullptr;
    m_pCat->Lock();
    // Copied now because SetSubArray, further down, overwrites the rectangle with that of the next
    // frame.
    const CRect window = m_Shot.m_Exposure.m_rcImage;
    if (!window.IsRectEmpty()) {
        const int w = m_Camera.m_nImageWidth / std::max(1, m_Shot.m_Exposure.m_nBinningX);
        // The rectangle is in chip coordinates, so in a mirrored picture the partial frame belongs
        // at the flipped place. This undoes the flip made in SetSubArray.
        const CRect placed = m_bMirror ? FlipRectInImage(window, w) : window;
        SetCurrentImage(image, !hadSource, TRUE, placed.left, placed.top);
    } else {
        SetCurrentImage(image, TRUE, FALSE, 0, 0);
    }
    MakeSample(TRUE, mirrorFrame);
    m_pCat->UnLock();
    InitScroll();
    m_bDrawing = FALSE;
    // The dialog paints nothing but the picture: the rest of the window keeps its pixels.
    if (CWnd* frame = GetDlgItem(kFrameId)) frame->Invalidate();
    InvalidateRect(&m_rcFrame, FALSE);
    // The running job is given the part now visible, so a changed zoom or scroll position takes
    // effect without a new start.
    SetSubArray();
    CRect next = m_Shot.m_Exposure.m_rcImage;
    m_pCat->CcdFocusSetSubArray(&next);
    if (status) UpdateStatus();
}

void CDlgCcdFocus::SetMaxPixel(double peak)
{
    CString text;
    text.Format("%.1f", peak);
    SetDlgItemText(IDC_PEAK, text);
}

// Shows the progress the controller reports: 0 starts a stage with its text, 4 changes only the
// text, 1 moves the bar, and 2 and 3 clear both.
LRESULT CDlgCcdFocus::OnStatusBarGauge(WPARAM wParam, LPARAM lParam)
{
    auto* progress = static_cast<CProgressCtrl*>(GetDlgItem(IDC_PROGRESS));
    // lParam is a text pointer in cases 0 and 4 only. In case 1 the same value is the bar's
    // position, so the pointer must not be read there.
    const char* text = reinterpret_cast<const char*>(lParam);
    switch (wParam) {
    case 0:
        if (progress) {
            progress->SetRange(0, 100);
            progress->SetPos(0);
        }
        SetDlgItemText(IDC_STATUS, text ? text : "");
        break;
    case 4: SetDlgItemText(IDC_STATUS, text ? text : ""); break;
    case 1:
        if (progress) progress->SetPos(static_cast<int>(lParam));
        break;
    case 2:
    case 3:
        SetDlgItemText(IDC_STATUS, "");
        if (progress) progress->SetPos(0);
        // The end of one stage need not be the end of the run, so FollowJob asks the controller
        // before it resets the buttons.
        FollowJob();
        break;
    default: break;
    }
    return 0;
}

LRESULT CDlgCcdFocus::OnCatEvent(WPARAM wParam, LPARAM)
{
    // Both events can mean that the job has ended without a last frame, which would leave the stop
    // buttons standing.
    if (wParam == CAT_EVENT_CAMERA_INFO || wParam == CAT_EVENT_DISCONNECTED) FollowJob();
    if (wParam == CAT_EVENT_CAMERA_INFO) UpdateStatus();
    return 0;
}

void CDlgCcdFocus::FollowJob()
{
    // A job that ended some other way (an abort from elsewhere, a lost frame, a disconnect) leaves the
    // buttons as they are before a start.
    if (!m_pCat || !(m_bContinuous || m_bSingleShot) || FocusJobRuns(m_pCat)) return;
    m_bContinuous = m_bSingleShot = FALSE;
    UpdateStatus();
}

// ---- levels ----

void CDlgCcdFocus::OnLevelAutoAdjust()
{
    // Needs a frame on hand; when a start is still waiting for one, m_bAutoLevelPending brings the
    // call later from OnMakeNewFocusImage.
    if (!m_bFrame || m_Light.IsEmpty() || !m_pCat) return;
    m_pCat->Lock();
    ImgApply<CPrcAutoLevel>(m_Light, [&](CPrcAutoLevel& op) { op.Do(1, nullptr); });
    // The automatic range of each plane is kept. Plane 0 is the scale of the slider and of the
    // numbers on the form, and by these ranges ApplyLevels carries a change on plane 0 over to the
    // others.
    for (int p = 0; p < std::min(3, m_Light.GetPlanes()); ++p) {
        m_dAutoMin[p] = m_Light.GetLevelMin(p);
        m_dAutoMax[p] = m_Light.GetLevelMax(p);
        KeepLevelsWithinSamples(m_Light.GetOrgBitsPixel(), &m_dAutoMin[p], &m_dAutoMax[p]);
    }
    m_pCat->UnLock();
    m_nLevelMin = static_cast<int>(m_dAutoMin[0]);
    m_nLevelMax = static_cast<int>(m_dAutoMax[0]);
    m_nThumb1 = 25;
    m_nThumb2 = 125;
    if (CWnd* slider = GetDlgItem(IDC_SLIDER)) {
        FocusCustomSetSliderPos1(slider->GetSafeHwnd(), 25, TRUE);
        FocusCustomSetSliderPos2(slider->GetSafeHwnd(), 125, TRUE);
    }
    m_bWriting = TRUE;
    UpdateData(FALSE);
    m_bWriting = FALSE;
    UpdateStatus();
    // Called directly, because m_bWriting kept the level boxes' change handlers quiet during the
    // exchange above.
    ApplyLevels();
}

void CDlgCcdFocus::ApplyLevels()
{
    if (!m_bFrame || m_Light.IsEmpty() || !m_pCat) return;
    // The form holds levels for plane 0 only. Planes 1 and 2 of a colour frame get theirs from
    // that value, plane 0's automatic range and their own.
    const double a0 = m_dAutoMin[0], a1 = m_dAutoMax[0];
    m_pCat->Lock();
    m_Light.SetLevel(0, m_nLevelMin, m_nLevelMax);
    if (m_Light.GetPlanes() == 3)
        for (int p = 1; p < 3; ++p)
            m_Light.SetLevel(p, FocusPlaneLevelMin(a0, a1, m_dAutoMin[p], m_dAutoMax[p], m_nLevelMin),
                             FocusPlaneLevelMax(a0, a1, m_dAutoMin[p], m_dAutoMax[p], m_nLevelMax));
    // The samples carry levels of their own and must follow those of m_Light, or the picture made
    // from them below would keep the old range.
    if (m_pSampleOrg)
        for (int p = 0; p < std::min(3, m_Light.GetPlanes()); ++p)
            m_pSampleOrg->SetLevel(p, m_Light.GetLevelMin(p), m_Light.GetLevelMax(p));
    if (m_pSample)
        for (int p = 0; p < std::min(3, m_Light.GetPlanes()); ++p)
            m_pSample->SetLevel(p, m_Light.GetLevelMin(p), m_Light.GetLevelMax(p));
    m_pCat->UnLock();
    MakeSampleImage(FALSE);
    InvalidateRect(&m_rcFrame, FALSE);
}

// Limits both levels to what the ends of the slider stand for, positions 0 and 150, which reach
// past the automatic levels at 25 and 125. Callers see to it first that the minimum is below the
// maximum.
void CDlgCcdFocus::ClampLevels()
{
    const double lo = FocusPosToLevel(m_dAutoMin[0], m_dAutoMax[0], 0);
    const double hi = FocusPosToLevel(m_dAutoMin[0], m_dAutoMax[0], 150);
    m_nLevelMin = static_cast<int>(std::clamp<double>(m_nLevelMin, lo, hi));
    m_nLevelMax = static_cast<int>(std::clamp<double>(m_nLevelMax, lo, hi));
}

void CDlgCcdFocus::OnChangeFcsEdtMin()
{
    if (m_bWriting || !m_bFrame) return;
    CString text;
    GetDlgItemText(IDC_LEVEL_MIN, text);
    // A box emptied while the user retypes the number leaves the level alone, where atoi would
    // make it 0.
    if (text.IsEmpty()) return;
    // The minimum stays at least one below the maximum: 5000 typed with a maximum of 3000 sets
    // 2999. The typed text is left standing, and the slider thumb shows the level in use.
    m_nLevelMin = std::min(atoi(text), m_nLevelMax - 1);
    ClampLevels();
    ApplyLevels();
    m_nThumb1 = FocusLevelToPos(m_dAutoMin[0], m_dAutoMax[0], m_nLevelMin);
    if (CWnd* slider = GetDlgItem(IDC_SLIDER)) FocusCustomSetSliderPos1(slider->GetSafeHwnd(), m_nThumb1, TRUE);
}

void CDlgCcdFocus::OnChangeFcsEdtMax()
{
    if (m_bWriting || !m_bFrame) return;
    CString text;
    GetDlgItemText(IDC_LEVEL_MAX, text);
    if (text.IsEmpty()) return;
    // Mirror image of the minimum: 100 typed with a minimum of 500 sets 501.
    m_nLevelMax = std::max(atoi(text), m_nLevelMin + 1);
    ClampLevels();
    ApplyLevels();
    m_nThumb2 = FocusLevelToPos(m_dAutoMin[0], m_dAutoMax[0], m_nLevelMax);
    if (CWnd* slider = GetDlgItem(IDC_SLIDER)) FocusCustomSetSliderPos2(slider->GetSafeHwnd(), m_nThumb2, TRUE);
}

void CDlgCcdFocus::OnDeltaposFcsSpnLevel(NMHDR* header, LRESULT* result)
{
    *result = 0;
    if (!m_bFrame) return;
    const auto* ud = reinterpret_cast<NMUPDOWN*>(header);
    // The up arrow reports a negative iDelta, so it adds 100. The limits below still hold: with a
    // minimum of 950 and a maximum of 1000 one click up gives 999, not 1050.
    const int step = ud->iDelta < 0 ? 100 : -100;
    if (header->idFrom == IDC_MIN_SPIN)
        m_nLevelMin = std::min(m_nLevelMin + step, m_nLevelMax - 1);
    else
        m_nLevelMax = std::max(m_nLevelMax + step, m_nLevelMin + 1);
    ClampLevels();
    m_bWriting = TRUE;
    SetDlgItemInt(IDC_LEVEL_MIN, m_nLevelMin);
    SetDlgItemInt(IDC_LEVEL_MAX, m_nLevelMax);
    m_bWriting = FALSE;
    ApplyLevels();
}

LRESULT CDlgCcdFocus::OnSlideMin(WPARAM wParam, LPARAM)
{
    m_nThumb1 = static_cast<int>(LOWORD(wParam));
    // The slider's own range of 0 to 150 is the span that ClampLevels allows, so the level is not
    // clamped again here.
    m_nLevelMin = static_cast<int>(FocusPosToLevel(m_dAutoMin[0], m_dAutoMax[0], m_nThumb1));
    m_bWriting = TRUE;
    SetDlgItemInt(IDC_LEVEL_MIN, m_nLevelMin);
    m_bWriting = FALSE;
    ApplyLevels();
    return 0;
}

LRESULT CDlgCcdFocus::OnSlideMax(WPARAM wParam, LPARAM)
{
    m_nThumb2 = static_cast<int>(LOWORD(wParam));
    m_nLevelMax = static_cast<int>(FocusPosToLevel(m_dAutoMin[0], m_dAutoMax[0], m_nThumb2));
    m_bWriting = TRUE;
    SetDlgItemInt(IDC_LEVEL_MAX, m_nLevelMax);
    m_bWriting = FALSE;
    ApplyLevels();
    return 0;
}

// ---- form changes ----

void CDlgCcdFocus::OnDeltaposSpinTime(NMHDR* header, LRESULT* result)
{
    *result = 0;
    UpdateData(TRUE);
    const bool up = reinterpret_cast<NMUPDOWN*>(header)->iDelta < 0;
    // Steps are whole seconds from 1 upwards and tenths below. The two tests differ at exactly
    // 1.0, so that up leads to 2.0 and down to 0.9.
    if (up) m_dTime += m_dTime >= 1.0 ? 1.0 : 0.1;
    else m_dTime -= m_dTime > 1.0 ? 1.0 : 0.1;
    const double minimum = m_pCat ? m_pCat->CcdGetExposureTimeRange() : 0.0;
    // Rounding to thousandths removes the residue of repeated 0.1 steps: 0.30000000000000004
    // becomes 0.3. The camera's minimum and 300 then bound the result.
    m_dTime = std::clamp(std::round(m_dTime * 1000.0) / 1000.0, minimum, 300.0);
    m_bWriting = TRUE;
    UpdateData(FALSE);
    m_bWriting = FALSE;
    // Set here by hand, since m_bWriting keeps OnChangeFcsEdtTime from doing it.
    m_bAutoLevelPending = TRUE;
}

void CDlgCcdFocus::OnChangeFcsEdtTime()
{
    if (!m_bWriting) m_bAutoLevelPending = TRUE;
}

// The check box itself is not read here; ShotFocus takes it from the form at the next start.
void CDlgCcdFocus::OnChkAutoDark() { m_bAutoLevelPending = TRUE; }

void CDlgCcdFocus::OnSelchangeFcsCmbCamera()
{
    if (!m_bBothCameras) return;
    // The form's values are the camera's that was shown (its index changes in Init only).
    KeepForm();
    // SendMessage returns only after the main window has dealt with the message, so the switch has
    // been handled before Init asks the controller about the camera.
    if (CWnd* main = AfxGetMainWnd()) main->SendMessage(WM_CAT_ACTIVECAMERA, m_nCameraIdx == 1 ? 1 : 0, 0);
    Init();
    m_bAutoLevelPending = m_bRecenterPending = TRUE;
}

void CDlgCcdFocus::OnSelchangeFcsCmbBinning()
{
    UpdateData(TRUE);
    // A picture at the old binning has another size than the frames to come, so it is dropped and
    // the next one is centred and levelled afresh.
    InitAllImages();
    m_bRecenterPending = m_bAutoLevelPending = TRUE;
    UpdateStatus();
}

void CDlgCcdFocus::OnSelchangeFcsCmbCenter()
{
    UpdateData(TRUE);
    InitAllImages();
    m_bRecenterPending = m_bAutoLevelPending = TRUE;
    UpdateStatus();
}

// ---- zoom ----

void CDlgCcdFocus::SetZoomIndex(int index)
{
    // Indexes 0 to 6 are fixed factors, 7 fits the picture to the frame, and any other value, such
    // as the -1 of a list without a selection, changes nothing.
    auto* zoom = static_cast<CComboBox*>(GetDlgItem(IDC_ZOOM));
    if (index >= 0 && index <= 6) {
        // Only the fixed factors are remembered here, so after a fit the zoom buttons go on from
        // the last fixed step.
        m_nZoomIdx = index;
        SetMag(kZoom[index]);
        if (zoom) {
            // Entry 7 may still carry the percentage of an earlier fit, so its plain text is put
            // back.
            zoom->DeleteString(7);
            zoom->AddString(kZoomTexts[7]);
            zoom->SetCurSel(index);
        }
    } else if (index == 7) {
        if (!m_pSource || m_pSource->IsEmpty()) return;
        // Fits the picture, the whole chip, not a read-out window that was the last frame.
        const CVelImage* picture = m_pSample ? m_pSample : m_pSource;
        // The smaller of the two ratios makes both sides fit. A 600 x 400 frame with a 3000 x 2500
        // picture gives 0.2 and 0.16, so 0.16 is used and the list shows 16%.
        const double f = std::min(static_cast<double>(m_rcFrame.Width()) / picture->GetWidth(),
                                  static_cast<double>(m_rcFrame.Height()) / picture->GetHeight());
        SetMag(f);
        if (zoom) {
            CString text;
            text.Format("ﾌﾙﾌﾚｰﾑ(%d%%)", static_cast<int>(f * 100.0));
            zoom->DeleteString(7);
            zoom->AddString(text);
            zoom->SetCurSel(7);
        }
        ScrollToCenter();
    } else {
        return;
    }
    m_nZoomCombo = index;
    if (m_pSource && !m_pSource->IsEmpty()) {
        InitScroll();
        Invalidate();
    }
    UpdateStatus();
}

void CDlgCcdFocus::OnSelchangeFcsCmbMag()
{
    auto* zoom = static_cast<CComboBox*>(GetDlgItem(IDC_ZOOM));
    SetZoomIndex(zoom ? zoom->GetCurSel() : -1);
}

void CDlgCcdFocus::OnFcsBtnZoomUp() { SetZoomIndex(std::min(m_nZoomIdx + 1, 6)); }
void CDlgCcdFocus::OnFcsBtnZoomDown() { SetZoomIndex(std::max(m_nZoomIdx - 1, 0)); }

// ---- reticle, mirror, picture ----

void CDlgCcdFocus::OnChkGrid()
{
    UpdateData(TRUE);
    Invalidate();
}

void CDlgCcdFocus::OnFcsChkMirror()
{
    UpdateData(TRUE);
    // Without a frame only the setting changes; the next frame is then mirrored as UpdateSample
    // copies it.
    if (!m_bFrame) return;
    FlipSampleImage();
    MakeSampleImage(FALSE);
    FlipScroll();
    Invalidate();
}

void CDlgCcdFocus::OnChkDrag() { UpdateData(TRUE); }

void CDlgCcdFocus::OnHScroll(UINT code, UINT pos, CScrollBar* scrollBar)
{
    CSubarraySampleDialog::OnHScroll(code, pos, scrollBar);
    // The speed is read with each movement of the slider, so DirButton sends the new value on its
    // next tick even while a direction is held. scrollBar is null for the window's own scroll
    // bars.
    if (scrollBar && scrollBar->GetDlgCtrlID() == IDC_SPEED) UpdateData(TRUE);
}

// Draws a cross, a circle and dotted quarter lines over the picture. All of it is placed on the
// whole magnified picture, not on the visible part, so it moves with scrolling; the clip keeps it
// inside the frame.
void CDlgCcdFocus::DrawReticle(CDC* dc)
{
    if (!m_bGrid || !m_bFrame || !m_pSample) return;
    CRect img(m_rcSample);
    img.OffsetRect(-m_nHPos, -m_nVPos);
    MagnifyRect(m_rcFrame.TopLeft(), &img, m_dMag);
    const int cx = (img.left + img.right) / 2, cy = (img.top + img.bottom) / 2;
    // One twelfth of the picture's width on screen sets the scale. At 1200 pixels g is 100: the
    // circle has radius 100, the cross stops 200 from the centre, and the upright dotted lines
    // stand 300 to either side.
    const int g = img.Width() / 12;
    dc->IntersectClipRect(m_rcFrame);
    CPen solid(PS_SOLID, 1, m_crGrid);
    CPen dotted(PS_DOT, 1, m_crGrid);
    CPen* old = dc->SelectObject(&solid);
    dc->MoveTo(img.left, cy);
    dc->LineTo(cx - 2 * g, cy);
    dc->MoveTo(cx + 2 * g, cy);
    dc->LineTo(img.right, cy);
    dc->MoveTo(cx, img.top);
    dc->LineTo(cx, cy - 2 * g);
    dc->MoveTo(cx, cy + 2 * g);
    dc->LineTo(cx, img.bottom);
    dc->SelectObject(&dotted);
    for (int x : {cx - img.Width() / 4, cx + img.Width() / 4}) {
        dc->MoveTo(x, img.top);
        dc->LineTo(x, img.bottom);
    }
    for (int y : {cy - img.Height() / 4, cy + img.Height() / 4}) {
        dc->MoveTo(img.left, y);
        dc->LineTo(img.right, y);
    }
    CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
    dc->Ellipse(cx - g, cy - g, cx + g, cy + g);
    dc->SelectObject(oldBrush);
    // The previous pen must be selected again before solid and dotted are destroyed at the end of
    // the method, as GDI does not allow a selected pen to be deleted.
    dc->SelectObject(old);
    dc->SelectClipRgn(nullptr);
}

void CDlgCcdFocus::OnPaint()
{
    if (m_bDrawing) {
        // Constructing the CPaintDC marks the window as painted; without it Windows would send
        // WM_PAINT over and over.
        CPaintDC dc(this);
        return;
    }
    CSubarraySampleDialog::OnPaint();
    // The reticle comes after the base class has painted, so that its lines lie over the picture.
    if (m_bGrid && m_bFrame) {
        CClientDC dc(this);
        DrawReticle(&dc);
    }
}

BOOL CDlgCcdFocus::InPicture(CPoint point) { return m_rcFrame.PtInRect(point); }

// Starts a drag inside the picture. What it does depends on m_bDrag: off, each mouse move pans the
// picture; on, the moves do nothing and OnLButtonUp offers to move the mount. The capture keeps
// the drag alive when the mouse leaves the window.
void CDlgCcdFocus::OnLButtonDown(UINT, CPoint point)
{
    if (!InPicture(point) || !m_bFrame) return;
    m_bDragging = TRUE;
    m_ptDragStart = m_ptDragLast = point;
    SetCapture();
}

void CDlgCcdFocus::OnMouseMove(UINT, CPoint point)
{
    m_ptMouse = point;
    if (!m_bDragging || m_bDrag) return;
    auto* hbar = static_cast<CScrollBar*>(GetDlgItem(kHScrollId));
    auto* vbar = static_cast<CScrollBar*>(GetDlgItem(kVScrollId));
    // Screen distance divided by the magnification gives picture pixels, cut towards zero: 3
    // pixels at a magnification of 2 scroll by 1.
    const int dx = static_cast<int>((m_ptDragLast.x - point.x) / m_dMag);
    const int dy = static_cast<int>((m_ptDragLast.y - point.y) / m_dMag);
    // Returns without touching m_ptDragLast, so movements too small to scroll add up until they
    // reach a whole picture pixel.
    if (!dx && !dy) return;
    int lo = 0, hi = 0;
    if (hbar && dx) {
        hbar->GetScrollRange(&lo, &hi);
        const int old = m_nHPos, pos = FocusPanScroll(old, dx, hi);
        hbar->SetScrollPos(pos, TRUE);
        UpdateHPos(old, pos);
    }
    if (vbar && dy) {
        vbar->GetScrollRange(&lo, &hi);
        const int old = m_nVPos, pos = FocusPanScroll(old, dy, hi);
        vbar->SetScrollPos(pos, TRUE);
        UpdateVPos(old, pos);
    }
    m_ptDragLast = point;
    Invalidate();
}

void CDlgCcdFocus::OnLButtonUp(UINT, CPoint point)
{
    // Kept before the flag is cleared. The capture and the flag are dropped on each release, and
    // only a drag that began in the picture goes on to the mount.
    const BOOL dragging = m_bDragging;
    m_bDragging = FALSE;
    ReleaseCapture();
    if (!dragging || !m_bDrag || !m_bFrame || !m_pCat) return;
    const CPoint from = DialogToImage(m_ptDragStart), to = DialogToImage(point);
    double ra = 0, dec = 0, ra0 = 0, dec0 = 0;
    if (!m_pCat->ImageDragPosToSky(m_nCamera, &m_Light, from, to, &ra, &dec)) return;
    if (!m_pCat->TelGetPos(&ra0, &dec0)) return;
    // Differences from the mount's present position, in hours and degrees. They serve the question
    // to the user only; the mount gets the absolute position.
    const double dRa = ra - ra0, dDec = dec - dec0;
    CString text;
    // When the controller's two answers agree, the text that warns of a possible meridian crossing
    // is used. The test is made on the position before the move.
    const char* format = m_pCat->ObjectInEast(ra0, dec0) == m_pCat->TelGetTelescopeEast()
                             ? "導入位置を移動しますが子午線越えを行う可能性があります。\n赤経 %c%5.2f分 赤緯%c%4.1f分"
                             : "導入位置を移動します。\n赤経 %c%5.2f分 赤緯%c%4.1f分";
    // The sign is printed apart from the amount, and times 60 turns hours into minutes and degrees
    // into arc minutes: -0.01 hours reads as minus 0.60.
    text.Format(format, dRa < 0 ? '-' : '+', std::fabs(dRa) * 60.0, dDec < 0 ? '-' : '+', std::fabs(dDec) * 60.0);
    if (AfxMessageBox(text, MB_OKCANCEL) == IDOK) m_pCat->TelLook(ra, dec, 0);
}

BOOL CDlgCcdFocus::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    // WM_SETCURSOR carries no position, so the one kept by the last OnMouseMove is used.
    const CPoint p = m_ptMouse;
    if (!m_bFrame || !InPicture(p)) return CSubarraySampleDialog::OnSetCursor(wnd, hitTest, message);
    HCURSOR cursor = AfxLoadCursor(m_bDrag ? 4016 : 4015);
    if (!cursor) cursor = ::LoadCursor(nullptr, m_bDrag ? IDC_CROSS : IDC_SIZEALL);
    ::SetCursor(cursor);
    return TRUE;
}

// ---- status ----

void CDlgCcdFocus::UpdateStatus()
{
    // Works out the buttons afresh from the flags, the controller and the frame, so it can be
    // called after any change without regard to what was enabled before.
    if (!GetSafeHwnd() || !m_pCat) return;
    auto enable = [this](UINT id, BOOL on) {
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(on);
    };
    static const UINT kAll[] = {3, 1, 4057, 4046, 4047, 4059, 4179, 4058, 4049, 122, 123, 4060, 4243, 4053, 4054,
                                4099, 4100, 4101, 4337, 4242, 4309, 4310, 4329, 4183, 4253, 4187, 4164, 4167, 4165,
                                4166, 4171, 4169, 4206, 4207, 4234, 4235, 4233, 4353, 4354};
    const BOOL jobs = m_pCat->IsCcdExposureBusy() || m_pCat->IsCcdBatchBusy() || m_pCat->IsCcdSequenceBusy();
    // While another camera job runs, or the sub camera is guiding, the listed controls go off and
    // only button 2 stays on, so that the window can still be closed.
    if (jobs || (m_nCamera == 1 && m_pCat->CcdIsInAutoGuideMode(1))) {
        for (UINT id : kAll) enable(id, FALSE);
        enable(2, TRUE);
        return;
    }
    // These have no condition of their own further down, so they are switched on again here once
    // such a job has ended.
    for (UINT id : {4206u, 4207u, 4234u, 4235u, 4233u}) enable(id, TRUE);
    SetDlgItemText(1, m_bContinuous ? "停止(&S)" : "開始(&S)");
    SetDlgItemText(3, m_bSingleShot ? "停止(&S)" : "1ｼｮｯﾄ(&O)");
    const BOOL running = m_bContinuous || m_bSingleShot;
    const BOOL idle = !running;
    // Before the first frame the window is idle too: the buttons that start one are enabled.
    const BOOL ready = m_bFrame || (idle && !m_pSource);
    // Each start button stays on during its own run, when it serves as the stop button, and is off
    // during the other's.
    enable(3, (ready && !m_bContinuous) || m_bSingleShot);
    enable(1, (ready && !m_bSingleShot) || m_bContinuous);
    CString status;
    GetDlgItemText(IDC_STATUS, status);
    const BOOL still = ready && idle;
    enable(4336, still && status != kTransferring);
    enable(IDC_CAMERA, still && status != kTransferring && m_bBothCameras);
    // The settings that shape a shot are locked while frames run; button 2 is exempt so that the
    // window can be closed at any time.
    for (UINT id : {4182u, 4057u, 4046u, 4047u, 4059u, 4179u, 4058u, 4049u, 2u, 4329u}) enable(id, still || id == 2u);
    const BOOL picture = m_bFrame && !m_Light.IsEmpty();
    for (UINT id : {4337u, 4242u, 4060u, 4243u, 4053u, 4054u, 4101u, 4099u, 4100u, 122u, 123u}) enable(id, picture);
    enable(IDC_ZOOM_UP, picture && m_nZoomIdx < 6);
    enable(IDC_ZOOM_DOWN, picture && m_nZoomIdx > 0);
    const BOOL tel = m_pCat->TelIsConnected();
    for (UINT id : {4164u, 4167u, 4165u, 4166u, 4171u, 4253u}) enable(id, tel);
    enable(IDC_SYNC, tel && m_pCorVel != nullptr);
    // The same conditions under which ShotFocus honours the centre choice, and only while nothing
    // runs.
    const BOOL centre = m_Camera.m_bNilInterface && m_nBinningIdx <= 1 && still;
    enable(4353, centre);
    enable(4354, centre);
}

// ---- closing ----

void CDlgCcdFocus::OnFcsBtnExpose()
{
    if (!m_pDlgExposure) return;
    UpdateData(TRUE);
    SaveDDXVal();
    UpdateRegistry(TRUE, nullptr);
    Show(FALSE);
    m_pDlgExposure->Show(m_pParent, TRUE);
}

void CDlgCcdFocus::OnFcsBtnHistory()
{
    if (m_pDlgHistory) m_pDlgHistory->Show(this, TRUE);
}

// Closing only hides the window. The base class is not called, so the object and its pictures live
// on, and a running focus job is not aborted; Show finds it still running and resumes.
void CDlgCcdFocus::OnCancel()
{
    UpdateData(TRUE);
    SaveDDXVal();
    UpdateRegistry(TRUE, nullptr);
    if (m_pDlgHistory) m_pDlgHistory->Show(FALSE);
    ReleaseDirections();
    StopTimer();
    ShowWindow(SW_HIDE);
}

void CDlgCcdFocus::OnDestroy()
{
    ReleaseDirections();
    StopTimer();
    if (m_pCat) m_pCat->RemoveEventHandler(GetSafeHwnd());
    // The program may end with the window open: what the form holds is stored (by the base class) as it is
    // when the window is closed.
    if (IsWindowVisible()) KeepForm();
    CSubarraySampleDialog::OnDestroy();
}

// ---- telescope panel ----

void CDlgCcdFocus::OnFcsBtnTelescope()
{
    m_bPanel = !m_bPanel;
    CRect rc;
    GetClientRect(&rc);
    if (!m_bPanel) KeepMinimumSize();  // the smaller minimum first, so the window may shrink
    // The panel's width is added or taken away at the right, so the picture keeps its size when
    // the panel is switched.
    SetWindowPos(nullptr, 0, 0, rc.Width() + (m_bPanel ? kPanelWidth : -kPanelWidth), rc.Height(),
                 SWP_NOMOVE | SWP_NOZORDER);
    if (m_bPanel) KeepMinimumSize();
    // Read again, because the minimum size may have changed what was asked for.
    CRect client;
    GetClientRect(&client);
    ApplyLayout(client.Width(), client.Height());
    SetDlgItemText(IDC_TELESCOPE, m_bPanel ? "<< 非表示(&T)" : "望遠鏡(&T) >>");
}

// ---- layout at any size ----

void CDlgCcdFocus::RecordLayout()
{
    QWidget* self = GetWidget();
    // The places are recorded once. A later call would find controls that the layout has already
    // moved.
    if (!self || !m_Places.empty()) return;
    CRect client;
    GetClientRect(&client);
    m_szTemplate = CSize(client.Width(), client.Height());
    for (QWidget* w : self->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w->isWindow()) continue;
        const QRect g = w->geometry();
        UINT id = 0;
        const QString name = w->objectName();
        // A control named "id4164" gets the number 4164. Other names leave 0, and such a control
        // is laid out by its position alone.
        if (name.startsWith("id")) id = name.mid(2).toUInt();
        // Built from width and height, because QRect::right() lies one pixel short of the
        // exclusive right edge that a CRect holds.
        m_Places.push_back({w, id, CRect(g.x(), g.y(), g.x() + g.width(), g.y() + g.height())});
    }
}

// The template includes the panel, so with the panel hidden the smallest width is the template's
// less kPanelWidth.
void CDlgCcdFocus::KeepMinimumSize()
{
    QWidget* self = GetWidget();
    if (!self || m_szTemplate.cx <= 0) return;
    self->setMinimumSize(m_szTemplate.cx - (m_bPanel ? 0 : kPanelWidth), m_szTemplate.cy);
}

void CDlgCcdFocus::OnSize(UINT, int cx, int cy)
{
    Default();
    ApplyLayout(cx, cy);
}

// Places the controls for a client area of cx by cy. Each place is reckoned from the recorded
// template rectangle and not from the present one, so repeated resizing adds up no errors.
void CDlgCcdFocus::ApplyLayout(int cx, int cy)
{
    if (m_Places.empty()) return;
    const CRect* frame = nullptr;
    const CRect* vbar = nullptr;
    const CRect* hbar = nullptr;
    for (const ControlPlace& p : m_Places) {
        if (p.id == kFrameId) frame = &p.rect;
        if (p.id == kVScrollId) vbar = &p.rect;
        if (p.id == kHScrollId) hbar = &p.rect;
    }
    if (!frame || !vbar || !hbar) return;
    // The template's width includes the panel. With a template of 1000 and a panel of 200, a
    // client width of 900 with the panel hidden counts as 1100, so dx is 100.
    const int width = cx + (m_bPanel ? 0 : kPanelWidth);  // as if the panel were shown
    // The growth is never negative: in a window smaller than the template the controls keep their
    // template places.
    const int dx = std::max(0, width - static_cast<int>(m_szTemplate.cx));
    const int dy = std::max(0, cy - static_cast<int>(m_szTemplate.cy));
    const int right = vbar->right, below = hbar->bottom, centre = frame->CenterPoint().x;
    for (const ControlPlace& p : m_Places) {
        const int id = static_cast<int>(p.id);
        if (std::find(std::begin(kSlewButtons), std::end(kSlewButtons), id) != std::end(kSlewButtons))
            continue;  // turned with the roll below
        CRect r = p.rect;
        if (p.id == kFrameId) {
            r.right += dx, r.bottom += dy;
        } else if (p.id == kHScrollId) {
            r.OffsetRect(0, dy), r.right += dx;
        } else if (p.id == kVScrollId) {
            r.OffsetRect(dx, 0), r.bottom += dy;
        } else if (r.left >= right) {  // the columns right of the picture and the panel
            r.OffsetRect(dx, 0);
        } else if (r.top >= below) {  // under the picture: the status line widens, the rest keeps its side
            if (p.id == IDC_STATUS) r.right += dx;
            else if (r.left > centre) r.OffsetRect(dx, 0);
            r.OffsetRect(0, dy);
        } else if (r.bottom <= frame->top && r.left > centre) {  // above the picture, its right half
            r.OffsetRect(dx, 0);
        }
        p.widget->setGeometry(r.left, r.top, r.Width(), r.Height());
    }
    // Set before MoveSlewBtnPos, which adds it to the turned positions of the direction buttons.
    m_nShiftX = dx;
    MoveSlewBtnPos();
    // The picture's frame changed: the sample keeps its scroll positions and the bars their ranges.
    if (CWnd* f = GetDlgItem(kFrameId)) {
        CRect placed;
        f->GetWindowRect(&placed);
        ScreenToClient(&placed);
        if (placed != m_rcFrame) {
            m_rcFrame = placed;
            m_rcFrameSize = CRect(0, 0, placed.Width(), placed.Height());
            m_rcSample = CRect(CPoint(m_rcFrame.left - m_nHPos, m_rcFrame.top - m_nVPos),
                               CSize(m_rcSample.Width(), m_rcSample.Height()));
            if (m_pSource) InitScroll();
            Invalidate(FALSE);
        }
    }
}

// Sends the slew again on each call while a button is held, so a changed m_nSpeed reaches the
// mount too. When the button is found released, m_bPressed makes sure that one stop goes out and
// nothing more after it.
void CDlgCcdFocus::DirButton()
{
    if (!m_pCat) return;
    for (int i = 0; i < 4; ++i) {
        auto* button = static_cast<CButton*>(GetDlgItem(kDirButtons[i]));
        const BOOL pressed = button && (button->GetState() & BST_PUSHED) ? TRUE : FALSE;
        BOOL& was = m_bPressed[static_cast<size_t>(i)];
        if (pressed || was) m_pCat->TelSlew(i + 1, pressed, m_nSpeed);
        was = pressed;
    }
}

// A direction button reports its click when it is let go: the stop goes out at once, not on the next tick.
void CDlgCcdFocus::OnDirButtonReleased()
{
    // Without the timer the window is hidden or closing and ReleaseDirections has already sent the
    // stops.
    if (m_bTimer) DirButton();
}

void CDlgCcdFocus::OnTimer(UINT_PTR id)
{
    if (id != kTimerId) {
        CSubarraySampleDialog::OnTimer(id);
        return;
    }
    DirButton();
    if (!m_pCat) return;
    // Polled on each tick as well, which catches a job that ended without any message to this
    // window.
    FollowJob();
    const int pier = m_pCat->TelGetTelescopeEast() ? 0 : 1;
    // The side can change without this form's doing. The roll is then read again with it, as in
    // ChangeTelescopeEast, and m_bWriting keeps the shown value from being sent back to the
    // controller.
    if (pier != m_nPier) {
        m_nPier = pier;
        m_dRoll = m_pCat->CcdGetCameraRoll();
        m_bWriting = TRUE;
        UpdateData(FALSE);
        m_bWriting = FALSE;
    }
}

void CDlgCcdFocus::InitSlewBtnPos()
{
    // The home centres are where the template puts the buttons, read once, whatever roll turned them since.
    if (!m_bHomeKnown) {
        for (int i = 0; i < 4; ++i) {
            CRect r;
            if (CWnd* b = GetDlgItem(kSlewButtons[i])) {
                b->GetWindowRect(&r);
                ScreenToClient(&r);
                m_ptHome[static_cast<size_t>(i)] = CPoint(r.CenterPoint().x - m_nShiftX, r.CenterPoint().y);
                // The template's place, where the window's layout has moved the button since.
                for (const ControlPlace& p : m_Places)
                    if (p.id == static_cast<UINT>(kSlewButtons[i]))
                        m_ptHome[static_cast<size_t>(i)] = p.rect.CenterPoint();
            }
        }
        // The centre of the cross: x is midway between the east and west buttons, y midway between
        // north and south.
        m_ptRotate = CPoint((m_ptHome[1].x + m_ptHome[2].x) / 2, (m_ptHome[0].y + m_ptHome[3].y) / 2);
        m_bHomeKnown = TRUE;
    }
    MoveSlewBtnPos();
}

void CDlgCcdFocus::MoveSlewBtnPos()
{
    // A roll shown before the homes are known (the form's first exchange) turns nothing yet.
    if (!m_bHomeKnown) return;
    for (int i = 0; i < 4; ++i) {
        CWnd* b = GetDlgItem(kSlewButtons[i]);
        if (!b) continue;
        CRect r;
        b->GetWindowRect(&r);
        ScreenToClient(&r);
        // Turned from the home position each time, not from where the button stands, so rounding
        // does not build up over many roll changes. The shift is added after turning, because the
        // home points and the centre are in template coordinates.
        CPoint c = FocusRotatePoint(m_ptHome[static_cast<size_t>(i)], m_ptRotate, m_dRoll);
        c.x += m_nShiftX;
        b->MoveWindow(c.x - r.Width() / 2, c.y - r.Height() / 2, r.Width(), r.Height(), TRUE);
    }
}

// The index follows kSlewButtons, and a value out of range is pulled to the nearer end. A missing
// button gives the point 0, 0.
CPoint CDlgCcdFocus::GetSlewButtonCentre(int index) const
{
    CWnd* b = GetDlgItem(kSlewButtons[std::clamp(index, 0, 3)]);
    if (!b) return CPoint();
    CRect r;
    b->GetWindowRect(&r);
    ScreenToClient(&r);
    return r.CenterPoint();
}

void CDlgCcdFocus::OnDeltaposFcsSpnRoll(NMHDR* header, LRESULT* result)
{
    *result = 0;
    UpdateData(TRUE);
    m_dRoll = degmal(m_dRoll + (reinterpret_cast<NMUPDOWN*>(header)->iDelta <= 0 ? 1.0 : -1.0));
    UpdateData(FALSE);  // the text change passes the roll on
}

// The one place where a roll entered on the form goes on to the controller, the direction buttons
// and the chart. The spin and the image matching only change the text and rely on this handler.
void CDlgCcdFocus::OnChangeFcsEdtRoll()
{
    if (m_bWriting || !m_pCat) return;
    UpdateData(TRUE);
    m_pCat->CcdSetCameraRoll(m_dRoll);
    MoveSlewBtnPos();
    if (m_pCorVel) m_pCorVel->SetCameraRoll(m_dRoll);
}

// The side is set before the roll is read, so the roll shown is the one the controller gives for
// the new side. m_bWriting keeps OnChangeFcsEdtRoll out, which is why the direction buttons are
// turned here.
void CDlgCcdFocus::ChangeTelescopeEast(int east)
{
    if (!m_pCat) return;
    m_pCat->TelSetTelescopeEast(east);
    m_nPier = east ? 0 : 1;
    m_dRoll = m_pCat->CcdGetCameraRoll();
    m_bWriting = TRUE;
    UpdateData(FALSE);
    m_bWriting = FALSE;
    MoveSlewBtnPos();
}

void CDlgCcdFocus::OnFcsRdTeleE()
{
    // A click on the side already chosen sends nothing to the mount.
    if (m_nPier != 0) ChangeTelescopeEast(1);
}

void CDlgCcdFocus::OnFcsRdTeleW()
{
    if (m_nPier != 1) ChangeTelescopeEast(0);
}

void CDlgCcdFocus::OnFcsBtnSync()
{
    if (!m_pCorVel || !m_pCat) return;
    // Without an object clicked in the chart there is no position to set the mount to.
    if (m_pCorVel->GetClickDataObject().IsEmpty()) return;
    m_pCat->TelSync(m_pCorVel->GetClickDataRA(), m_pCorVel->GetClickDataDec(), 1);
}

void CDlgCcdFocus::OnFcsBtnImgmtch()
{
    // The flag belongs to the shot, not to the present connection, so connecting the mount
    // afterwards does not give this frame a position.
    if (!m_Shot.m_Exposure.m_bTelescope) {
        AfxMessageBox(kNoPosition);
        return;
    }
    if (!m_pSource || !m_pCat || m_Light.IsEmpty()) return;
    // The matcher reads its own copy: a running focus loop goes on writing the window's frame.
    m_pCat->Lock();
    CVelImage frame(m_Light);
    m_pCat->UnLock();
    CDlgCatImageMatching dlg(m_pCat, &frame, this);
    dlg.m_dTelRa = m_Shot.m_Exposure.m_dRA / 15.0;
    dlg.m_dTelDec = m_Shot.m_Exposure.m_dDec;
    dlg.m_dFieldWidth = m_dChipW;
    dlg.m_dFieldHeight = m_dChipH;
    dlg.m_dRoll = m_dRoll;
    dlg.m_dResultRa = m_dMatchRa;
    dlg.m_dResultDec = m_dMatchDec;
    // A cancelled or unsuccessful match leaves the roll and the last matched position as they
    // were. Those are handed to the next match as its starting values.
    if (dlg.DoModal() != IDOK || !dlg.m_bResultValid) return;
    m_dMatchRa = dlg.m_dResultRa;
    m_dMatchDec = dlg.m_dResultDec;
    m_dRoll = dlg.m_dRoll;
    UpdateData(FALSE);  // the text change passes the roll to the controller and the chart
}

namespace {
// The focus window of the gallery keeps its controller (the emulated camera, the simulated mount pointing
// the simulated sky) for as long as it is shown: the controller is made first and ended last.
struct GalleryFocusController {
    CGalleryCat m_GalleryCat{false};
};

// The order of the bases matters: C++ constructs them from left to right and destroys them in
// reverse, so m_GalleryCat exists when its pointer is passed to CDlgCcdFocus.
class CGalleryFocusWindow : private GalleryFocusController, public CDlgCcdFocus {
public:
    CGalleryFocusWindow() : CDlgCcdFocus(m_GalleryCat.get(), nullptr, nullptr) {}
    CCat* GalleryCat() const { return m_GalleryCat.get(); }
};

// Builds the window as a user would bring it about: connect, open the panel, enter a time, press
// the single-shot button. It returns null if a step fails.
std::unique_ptr<CWnd> GalleryFocus()
{
    auto dlg = std::make_unique<CGalleryFocusWindow>();
    CCat* cat = dlg->GalleryCat();
    if (!cat) {
        AfxGalleryFail("the emulated camera could not be connected");
        return nullptr;
    }
    cat->CorrectCcdInfo(TRUE);
    cat->TelConnect();  // the simulated mount points the simulated sky
    if (!dlg->CSubarraySampleDialog::Create(CDlgCcdFocus::IDD, nullptr)) return nullptr;
    dlg->OnFcsBtnTelescope();  // with the telescope panel
    dlg->SetDlgItemText(CDlgCcdFocus::IDC_TIME, "1");
    dlg->ShowWindow(SW_SHOW);
    // One frame of the simulated sky, taken with the single-shot button as a user takes it.
    dlg->OnFcsBtnShootOnce();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The frame arrives by messages, which this loop must deliver itself. It ends when the frame
    // is there and the controller is idle, or after 20 seconds; the test below asks only for the
    // frame, so a controller still busy by then is no failure.
    while (!(dlg->HasFrame() && !cat->IsBusy()) && std::chrono::steady_clock::now() < end) {
        fw::DrainUiInbox();
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!dlg->HasFrame()) {
        AfxGalleryFail("no frame of the simulated sky came");
        return nullptr;
    }
    // Entered as text, the value runs through OnChangeFcsEdtRoll, so the direction buttons are
    // turned to match.
    dlg->SetDlgItemText(CDlgCcdFocus::IDC_ROLL, "-178.46");  // the widest solved roll
    return dlg;
}
}  // namespace

AFX_GALLERY_WINDOW("camdlg", CDlgCcdFocus::IDD, CDlgCcdFocus, AFX_GALLERY_ONE_LOOK, GalleryFocus)
