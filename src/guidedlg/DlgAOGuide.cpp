/*
 * Runs the guide settings window from the guide star shot to the start of guiding. A shot fills
 * m_pFrame, the star found or clicked in it gives m_dStarX and m_dStarY, and UpdateCcdAutoGuide
 * packs star, settings and calibration into m_Record for the camera worker. m_Calib is shared with
 * m_Run, the relay calibration, which the timer tick polls. Show pairs Init with DeInit, so hiding
 * the window stores the settings; OnOK hides it and opens the status bar window. UpdateControls
 * works out what is enabled from the current state and has to follow changes to it.
 */
#include "DlgAOGuide.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

#include <QButtonGroup>
#include <QDir>

#include "App.h"
#include "BarAOGuideStatus.h"
#include "Busy.h"
#include "Cat.h"
#include "Controls.h"
#include "CtrlNotify.h"
#include "Dc.h"
#include "DialogTemplates.h"
#include "DlgAOCalib.h"
#include "DlgAODetail.h"
#include "DlgAutoGuideDetail.h"
#include "FwClock.h"
#include "FwTrace.h"
#include "Gallery.h"
#include "GalleryCat.h"
#include "GalleryGuideFrame.h"
#include "GdiObject.h"
#include "GuideDlgStrings.h"
#include "GuideSound.h"
#include "ImgCrop.h"
#include "ImgOpClass.h"
#include "Keys.h"
#include "MsgBox.h"
#include "PrcAutoLevel.h"
#include "Registry.h"
#include "RelayDirection.h"
#include "Resources.h"
#include "SliderCtl.h"
#include "SysColors.h"
#include "VelImage.h"
#include "VelMessages.h"
#include "ui_9777_DlgAOGuide.h"

AFX_REGISTER_RESOURCES("guidedlg")
AFX_DIALOG_TEMPLATE(9777, Dlg9777)

namespace {

// The relay settings and the window's own choices are kept in the first registry section, the AO
// values in the second.
constexpr const char* kAutoGuideSection = "AutoGuide";
constexpr const char* kAOSection = "AOGuide";
constexpr const char* kShotFailed = "ガイド星撮像に失敗しました。";
constexpr const char* kNoStar = "ｶﾞｲﾄﾞ星を撮像して下さい。";
constexpr const char* kZeroSpeed =
    "移動速度が 0 px/秒以下の値だとガイド補正ができません。\n再度キャリブレーションするか、正の値を入力して下さい。";
constexpr const char* kZeroAOPoint = "移動距離が 0 px/最大振幅以下の値だとガイド補正ができません。\n"
                                     "再度AOキャリブレーションするか、正の値を入力して下さい。";
constexpr const char* kStartConfirm = "ｵｰﾄｶﾞｲﾄﾞを開始します。\n";
constexpr const char* kStarOK = "OK （ﾏｳｽで再選択）";
constexpr const char* kStarTooDark = "ガイド星が暗すぎます。";
constexpr const char* kStarTooBright = "ガイド星が明るすぎます。";
constexpr const char* kPanelOpen = "<< 非表示(&C)";
constexpr const char* kPanelClosed = "ｷｬﾘﾌﾞﾚｰｼｮﾝ(&C) >>";
// The index in this list is the value of m_nMagnification. It also selects the entry of
// kMagnifications and is what the registry stores, so the order of both arrays must stay the same.
constexpr const char* kMagLabels[7] = {"33.3%", "50%", "66.6%", "100%", "200%", "300%", "400%"};
// The order N, S, E, W is shared by m_ptHome, m_bPressed and the place table. The index plus one
// is the direction number given to TelSlew, so north is 1 and west is 4.
constexpr UINT kDirectionIds[4] = {CDlgAOGuide::IDC_NORTH, CDlgAOGuide::IDC_SOUTH, CDlgAOGuide::IDC_EAST,
                                   CDlgAOGuide::IDC_WEST};
constexpr int kSpeedRange = 4;  // the mount's slow .. fast

// A control that does not exist counts as not checked.
BOOL Checked(CWnd* dlg, UINT id)
{
    auto* b = static_cast<CButton*>(dlg->GetDlgItem(static_cast<int>(id)));
    return b && b->GetCheck() == BST_CHECKED;
}

void Check(CWnd* dlg, UINT id, BOOL on)
{
    if (auto* b = static_cast<CButton*>(dlg->GetDlgItem(static_cast<int>(id)))) b->SetCheck(on ? BST_CHECKED : 0);
}

CComboBox* Combo(CWnd* dlg, UINT id) { return static_cast<CComboBox*>(dlg->GetDlgItem(static_cast<int>(id))); }

// Gives the window handle the slider functions work with, or null when the dialog has no such
// control.
HWND LevelSlider(CWnd* dlg)
{
    CWnd* w = dlg->GetDlgItem(CDlgAOGuide::IDC_LEVEL_SLIDER);
    return w ? w->GetSafeHwnd() : nullptr;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgAOGuide, CPicSampleDialog)
    ON_BN_CLICKED(IDC_AG_DETAIL, OnAosBtnAgDetail)
    ON_BN_CLICKED(IDC_AO_DETAIL, OnAosBtnAODetail)
    ON_BN_CLICKED(IDC_CALIB_PANEL, OnAosBtnCalib)
    ON_BN_CLICKED(IDC_AO_CALIB, OnAosBtnAOCalib)
    ON_BN_CLICKED(IDC_SHOOT, OnAosBtnShoot)
    ON_BN_CLICKED(IDC_CALIB_START, OnAosBtnCalibStart)
    ON_BN_CLICKED(IDC_EAST_SIDE, OnAosRdEastWest)
    ON_BN_CLICKED(IDC_WEST_SIDE, OnAosRdEastWest)
    ON_BN_CLICKED(IDC_LOAD, OnAosBtnLoad)
    ON_BN_CLICKED(IDC_SAVE, OnAosBtnSave)
    ON_BN_CLICKED(IDC_LEVEL_AUTO, OnLevelAutoAdjust)
    ON_BN_CLICKED(IDC_SYNC, OnAosBtnSync)
    ON_BN_CLICKED(IDC_DIR_SWAP, OnAosChkDirection)
    ON_BN_CLICKED(IDC_DIR_INV_RA, OnAosChkDirection)
    ON_BN_CLICKED(IDC_DIR_INV_DEC, OnAosChkDirection)
    ON_BN_CLICKED(IDC_RELAY_ONLY, OnAosRdMethod)
    ON_BN_CLICKED(IDC_AO_RELAY, OnAosRdMethod)
    ON_CBN_SELCHANGE(IDC_MAG, OnSelchangeMag)
    ON_CBN_SELCHANGE(IDC_BINNING, OnSelchangeBinning)
    ON_NOTIFY_RANGE(UDN_DELTAPOS, 0, 0xFFFF, OnSpin)
    ON_WM_DESTROY()
    ON_WM_LBUTTONDOWN()
    ON_WM_PAINT()
    ON_WM_TIMER()
    ON_MESSAGE(CUSTOM_SLIDER_THUMB1, OnSlideMin)
    ON_MESSAGE(CUSTOM_SLIDER_THUMB2, OnSlideMax)
    ON_MESSAGE(WM_CAT_EVENT, OnCatEvent)
END_MESSAGE_MAP()

CDlgAOGuide::CDlgAOGuide(CCat* cat, CGamma* gamma, CWnd* parent)
    : CPicSampleDialog(IDD, nullptr), m_Run(cat, &m_Calib, this), m_pCat(cat), m_pParent(parent)
{
    SetGammaPtr(gamma);
    m_Calib.m_dDeclination = 33.0;
    // Each field keeps a pointer to its member, so m_Fields can read or write them without naming
    // them again. The numbers are the minimum, the maximum and the spin step.
    m_Fields.Add(IDC_DECLINATION, IDC_DECLINATION_SPIN, &m_Calib.m_dDeclination, 0.0, 90.0, 0.1, "%-4.1f");
    m_Fields.Add(IDC_INTERVAL, IDC_INTERVAL_SPIN, &m_dInterval, 0.1, 3600.0, 0.1, "%-4.1f");
    m_Fields.Add(IDC_EXPOSURE, IDC_EXPOSURE_SPIN, &m_dExpTime, 0.01, 600.0, 0.1, "%-4.2f");
    // The eight speed and backlash fields differ only in control and member. They share the range
    // 0 to 3600, the step 0.1 and the format, so one loop binds them.
    const struct {
        UINT edit, spin;
        double* value;
    } calib[] = {
        {IDC_PPS_RA_PLUS, IDC_PPS_RA_PLUS_SPIN, &m_Calib.m_dPpsRAplus},
        {IDC_PPS_RA_MINUS, IDC_PPS_RA_MINUS_SPIN, &m_Calib.m_dPpsRAminus},
        {IDC_PPS_DEC_PLUS, IDC_PPS_DEC_PLUS_SPIN, &m_Calib.m_dPpsDECplus},
        {IDC_PPS_DEC_MINUS, IDC_PPS_DEC_MINUS_SPIN, &m_Calib.m_dPpsDECminus},
        {IDC_BACK_RA_PLUS, IDC_BACK_RA_PLUS_SPIN, &m_Calib.m_dBackRAplus},
        {IDC_BACK_RA_MINUS, IDC_BACK_RA_MINUS_SPIN, &m_Calib.m_dBackRAminus},
        {IDC_BACK_DEC_PLUS, IDC_BACK_DEC_PLUS_SPIN, &m_Calib.m_dBackDECplus},
        {IDC_BACK_DEC_MINUS, IDC_BACK_DEC_MINUS_SPIN, &m_Calib.m_dBackDECminus},
    };
    for (const auto& c : calib) m_Fields.Add(c.edit, c.spin, c.value, 0.0, 3600.0, 0.1, "%-4.1f");
    // The fields of this window are checked when their value is taken or the field is left, never while
    // they are typed in: 0.02 s is typed key by key.
    m_Fields.KeepAll(CGuideField::WhenLeft);
}

// The window is destroyed here, while the object is still a CDlgAOGuide. In a base class
// destructor the messages would no longer reach this class, and OnDestroy would not run.
CDlgAOGuide::~CDlgAOGuide()
{
    if (GetSafeHwnd()) DestroyWindow();
}

// Refuses a missing parent before anything is changed. The parent is kept because the status bar
// window is later shown with it too.
BOOL CDlgAOGuide::Create(CWnd* parent)
{
    if (!parent) return FALSE;
    m_pParent = parent;
    return CPicSampleDialog::Create(IDD, parent);
}

// Shows or hides the window without destroying it. The first showing creates it, later ones run
// Init again, so the mount, the camera and the calibration are asked anew each time. FALSE is
// returned only when the window cannot be created.
BOOL CDlgAOGuide::Show(CWnd* parent, BOOL show)
{
    if (parent) m_pParent = parent;
    if (show) {
        if (!GetSafeHwnd()) {
            if (!Create(m_pParent)) return FALSE;  // OnInitDialog runs Init
        } else {
            Init();
        }
        // The focus is noted before the window appears. If it was outside this window it is given
        // back, so that showing the settings does not take the keyboard from another window;
        // otherwise it stays on the speed slider.
        CWnd* focus = CWnd::GetFocus();
        ShowWindow(SW_SHOW);
        if (CWnd* speed = GetDlgItem(IDC_SPEED)) speed->SetFocus();
        if (focus && focus != this && focus->GetParent() != this) focus->SetFocus();
        m_bShown = TRUE;
        return TRUE;
    }
    if (GetSafeHwnd()) {
        // DeInit reads the fields and stores them, so it runs only when there is a window.
        DeInit();
        ShowWindow(SW_HIDE);
    }
    m_bShown = FALSE;
    return TRUE;
}

// ---- settings

void CDlgAOGuide::UpdateRegistry(BOOL save, const char* section)
{
    // The same tables serve both directions: save TRUE writes the members to the registry, FALSE
    // fills them from it, with the listed value as the default. A new setting needs only one new
    // entry.
    CPicSampleDialog::UpdateRegistry(save, section ? section : kAutoGuideSection);
    UpdateReg(kAOSection, "Aggressiveness", 0.5, m_dAggressiveness, save);
    UpdateReg(kAOSection, "RelayThreshold", 50, m_nRelayThreshold, CRegistry::integer, save);
    UpdateReg(kAOSection, "SlewRate", 500, m_nSlewRate, CRegistry::integer, save);
    UpdateReg(kAOSection, "TrackBox", 1, m_nTrackBox, CRegistry::integer, save);
    UpdateReg(kAOSection, "CalibTime", 1.0, m_dCalibTime, save);
    UpdateReg(kAOSection, "CalibTilt", 100, m_nCalibTilt, CRegistry::integer, save);
    const struct {
        const char* name;
        int def;
        int* value;
    } ints[] = {
        {"ScopePos", 0, &m_nPierSide}, {"BinningIdx", 0, &m_nBinningIdx}, {"RelayBinningIdx", 0, &m_nRelayBinningIdx},
        {"XOnly", 0, &m_nXOnly}, {"Range", 10, &m_nRange}, {"BacklashComp", 0, &m_nBacklashComp}, {"Retry", 3, &m_nRetry},
        {"Threshold", 1, &m_nThreshold}, {"AbortIfLost", 1, &m_nAbortIfLost}, {"CompMethod", 0, &m_nMethod},
        {"IsMinInSecond", 0, &m_nIsMinInSecond}, {"IsMaxInSecond", 0, &m_nIsMaxInSecond}, {"OutputLog", 0, &m_nOutputLog},
    };
    for (const auto& v : ints) UpdateReg(kAutoGuideSection, v.name, v.def, *v.value, CRegistry::integer, save);
    const struct {
        const char* name;
        double def;
        double* value;
    } doubles[] = {
        {"CoordX", 0.0, &m_dCoordX}, {"CoordY", 0.0, &m_dCoordY}, {"Interval", 5.0, &m_dInterval},
        {"ExpTime", 1.0, &m_dExpTime}, {"TMinMoveX", 0.05, &m_dTMinMoveX}, {"TMinMoveY", 0.05, &m_dTMinMoveY},
        {"TMaxMoveX", 1.0, &m_dTMaxMoveX}, {"TMaxMoveY", 1.0, &m_dTMaxMoveY}, {"TCalibX", 10.0, &m_dTCalibX},
        {"TCalibY", 10.0, &m_dTCalibY}, {"AggressiveX", 0.5, &m_dAggressiveX}, {"AggressiveY", 0.5, &m_dAggressiveY},
        {"BacklashAggressiveX", 0.0, &m_dBacklashAggressiveX}, {"BacklashAggressiveY", 0.0, &m_dBacklashAggressiveY},
        {"MaxSenseX", 10.0, &m_dMaxSenseX}, {"MaxSenseY", 10.0, &m_dMaxSenseY}, {"SenseX", 0.5, &m_dSenseX},
        {"SenseY", 0.5, &m_dSenseY}, {"CountLimit", 0.1, &m_dCountLimit},
    };
    for (const auto& v : doubles) UpdateReg(kAutoGuideSection, v.name, v.def, *v.value, save);
    // The default log folder is the current directory, ended with a slash if it has none.
    CString here = QDir::currentPath().toUtf8().constData();
    if (!here.IsEmpty() && here[here.GetLength() - 1] != '/') here += "/";
    UpdateReg(kAutoGuideSection, "LogPath", here, m_strLogPath, save);
    // The registry calls work on an int while the direction is a byte, so it goes through a local
    // variable. After reading, only the three low bits are kept: a stored 13 becomes 5.
    int direction = m_Calib.m_byCameraDir;
    UpdateReg(kAutoGuideSection, "CameraDirection", 0, direction, CRegistry::integer, save);
    if (!save) {
        m_Calib.m_byCameraDir = static_cast<BYTE>(direction & 7);
        // An unknown method falls back to relay guiding, since the rest of the window knows only 0
        // and 1.
        if (m_nMethod != 0 && m_nMethod != 1) m_nMethod = 0;
    }
}

// ---- start and end

BOOL CDlgAOGuide::OnInitDialog()
{
    // The settings are read before Init, because Init and FillBinning correct the stored method
    // and binning index to what the camera offers.
    CPicSampleDialog::OnInitDialog();
    UpdateRegistry(FALSE, kAutoGuideSection);
    // A stored index outside 0 to 6 becomes 3, the 100% entry, because it selects from a fixed
    // array.
    int mag = 3;
    CRegistry::Read(kAutoGuideSection, "Magnification", 3, &mag);
    m_nMagnification = mag >= 0 && mag < 7 ? mag : 3;
    if (CComboBox* combo = Combo(this, IDC_MAG)) {
        combo->ResetContent();
        for (const char* label : kMagLabels) combo->AddString(label);
        combo->SetCurSel(m_nMagnification);
    }
    SetMag(kMagnifications[m_nMagnification]);
    // The slider starts at its fastest step.
    if (auto* speed = static_cast<CSliderCtrl*>(GetDlgItem(IDC_SPEED))) {
        speed->SetRange(1, kSpeedRange);
        speed->SetPos(kSpeedRange);
    }
    // The home places are taken while the buttons still stand where the template put them.
    // PlaceDirectionButtons works from these places, so repeated swaps do not add up.
    for (int i = 0; i < 4; ++i)
        if (CWnd* b = GetDlgItem(static_cast<int>(kDirectionIds[i]))) {
            CRect r;
            b->GetWindowRect(&r);
            ScreenToClient(&r);
            m_ptHome[i] = r.TopLeft();
        }
    // The template has the panel open. The flag says so first, since SetPanel does nothing when
    // the state is unchanged, and the window then shrinks by the panel's width.
    m_bPanelOpen = TRUE;
    SetPanel(FALSE);
    Init();
    // OnDestroy takes the handle off again, so the controller does not keep a window that is gone.
    if (m_pCat) m_pCat->AddEventHandler(GetSafeHwnd());
    return TRUE;
}

// Brings the window up to date for a showing: picture and levels are emptied, then mount, camera
// and calibration are read, and the controls are written last. It runs for a new window and for
// one that was only hidden.
void CDlgAOGuide::Init()
{
    HWND slider = LevelSlider(this);
    AGCustomShowSliderScale(slider, TRUE, FALSE);
    AGCustomSetSliderScale(slider, 10, FALSE);
    // The scale has 150 steps. The thumbs rest at 25 and 125, the places OnLevelAutoAdjust gives
    // them too, which leaves 25 steps outside on either side.
    AGCustomSetSliderRange(slider, 0, 150, FALSE);
    AGCustomSetSliderPos1(slider, 25, FALSE);
    AGCustomSetSliderPos2(slider, 125, TRUE);
    // Setting the texts sends EN_CHANGE. The flag makes OnCommand ignore it, so emptying the
    // fields is not taken as typed levels.
    m_bWritingLevels = TRUE;
    SetDlgItemText(IDC_LEVEL_MIN, "");
    SetDlgItemText(IDC_LEVEL_MAX, "");
    m_bWritingLevels = FALSE;

    double ra = 0, dec = 0;
    // Only the size of the declination matters, as its cosine is the same north and south. Without
    // a position from the mount it is 0, where the RA speed is not reduced.
    m_Calib.m_dDeclination = m_pCat && m_pCat->TelGetPos(&ra, &dec) ? std::fabs(dec) : 0.0;
    // A focal length below 1 counts as unknown and is replaced by the one in the registry, or 1000
    // if there is none.
    int focal = m_pCat ? m_pCat->TelGetFocalLen(1) : 0;
    if (focal < 1) focal = CRegistry::Read("Telescope", "FocalLen", 1000);
    m_Calib.m_nFocalLength = focal;
    // Side 0 is east and 1 is west. Without a controller the side is west.
    m_nPierSide = m_pCat && m_pCat->TelGetTelescopeEast() ? 0 : 1;
    m_Calib.m_nPierSide = m_nPierSide;

    m_Camera = CCcdCamera();
    if (m_pCat) m_pCat->CcdGetCameraInfo(&m_Camera, 1);
    m_bAOInstalled = m_pCat && m_pCat->CcdIsAOInstalled(0) ? TRUE : FALSE;
    // The method is settled before FillBinning, which chooses the AO binning when the method is 1.
    // A stored AO method does not outlast a missing AO unit.
    if (!m_bAOInstalled) m_nMethod = 0;
    FillBinning();
    // Without any binning the factor is 1, so later divisions by it have a usable value.
    m_Calib.m_nBinning = m_Binnings.empty() ? 1 : m_Binnings[static_cast<size_t>(m_nBinningIdx)].m_nBinning;

    m_Calib.ReadRegistry();
    PlaceDirectionButtons();
    // A frame from the last showing may come from another camera or binning, so a new star has to
    // be shot before guiding can start.
    ForgetFrames();
    SetProgressMsg("");
    Invalidate(FALSE);
    m_bPseudoStar = CRegistry::Read(kAutoGuideSection, "UsePseudoStar", 0) ? TRUE : FALSE;
    Check(this, IDC_RELAY_ONLY, m_nMethod == 0);
    Check(this, IDC_AO_RELAY, m_nMethod == 1);
    Check(this, IDC_EAST_SIDE, m_nPierSide == 0);
    Check(this, IDC_WEST_SIDE, m_nPierSide == 1);
    SetTimer(kTimer, kTimerMs, nullptr);
    WriteFields();
    UpdateControls();
}

// Ends a showing: the tick stops first, then held movements are ended, and last the fields are
// read and stored. The window itself stays alive.
void CDlgAOGuide::DeInit()
{
    KillTimer(kTimer);
    if (m_bPressed[0] || m_bPressed[1] || m_bPressed[2] || m_bPressed[3]) {
        // A button held while the window goes: the relays stop, the mount too.
        if (Checked(this, IDC_RELAY)) {
            // With the tick stopped, DirectionButtons no longer notices a release, so four zero
            // times are sent here to open the relays.
            SendRelay(0.0, 0.0, 0.0, 0.0);
        } else {
            for (int i = 0; i < 4; ++i)
                if (m_bPressed[i]) SendSlew(i + 1, FALSE, kSpeedRange);
        }
        std::fill(std::begin(m_bPressed), std::end(m_bPressed), FALSE);
    }
    // The fields are read before storing, so a value typed into a field that still has the focus
    // is kept.
    ReadFields();
    UpdateRegistry(TRUE, kAutoGuideSection);
    m_Calib.UpdateCalibRegistry(TRUE, nullptr, nullptr, nullptr);
}

// Closing is refused during a calibration or a shot. Otherwise the window is only hidden, and the
// base class is not called because it would end the dialog.
void CDlgAOGuide::OnCancel()
{
    if (m_Run.IsCalibrating() || m_nShooting) return;
    Show(nullptr, FALSE);
}

void CDlgAOGuide::OnDestroy()
{
    KillTimer(kTimer);
    if (m_pCat) m_pCat->RemoveEventHandler(GetSafeHwnd());
    // A hidden window has stored its settings in DeInit already. This covers a window destroyed
    // while it is shown.
    if (m_bShown) UpdateRegistry(TRUE, kAutoGuideSection);
    // The base class was given the frame as a plain pointer, so it has to let go before the frame
    // is freed.
    SetCurrentImage(nullptr);
    m_pFrame.reset();
    m_pDark.reset();
    CPicSampleDialog::OnDestroy();
}

// Drops the picture, the dark and the chosen star together, as they belong to one camera setting.
// The base class lets go of the frame before it is deleted.
void CDlgAOGuide::ForgetFrames()
{
    SetCurrentImage(nullptr);
    delete m_pSample;
    m_pSample = nullptr;
    delete m_pSampleOrg;
    m_pSampleOrg = nullptr;
    m_bDibReady = FALSE;
    m_pFrame.reset();
    m_pDark.reset();
    m_bStarChosen = FALSE;
    // An exposure of 0 and a binning index of -1 match no real setting, so the next record asks
    // for a new dark.
    m_dDarkExposure = 0.0;
    m_nDarkBinning = -1;
    m_bLevelRef = FALSE;
    for (UINT id : {UINT(IDC_STAR_X), UINT(IDC_STAR_Y), UINT(IDC_STAR_COUNT)}) SetDlgItemText(static_cast<int>(id), "");
}

// Builds the list of usable binnings and the combo from it in the same order, so the combo's index
// is an index into m_Binnings and not into the camera's own list.
void CDlgAOGuide::FillBinning()
{
    m_Binnings.clear();
    m_nAOBinning = 0;
    for (const CCcdBinning& b : m_Camera.m_Binning) {
        if (b.m_strLabel.Find("ｶﾗｰ") != -1) continue;
        // The index counts the entries kept so far. With 1x1, a skipped colour entry and 2x2, the
        // AO binning is 1, not 2. Without a 2x2 entry it stays 0.
        if (b.m_strLabel.CompareNoCase("2x2") == 0 && m_nAOBinning == 0) m_nAOBinning = static_cast<int>(m_Binnings.size());
        m_Binnings.push_back(b);
    }
    const int count = static_cast<int>(m_Binnings.size());
    // The stored index may come from a camera with more binnings. AO guiding then overrides it
    // with its own.
    if (m_nBinningIdx < 0 || m_nBinningIdx >= count) m_nBinningIdx = 0;
    if (m_nMethod == 1) m_nBinningIdx = m_nAOBinning;
    if (CComboBox* combo = Combo(this, IDC_BINNING)) {
        combo->ResetContent();
        for (const CCcdBinning& b : m_Binnings) combo->AddString(b.m_strLabel);
        combo->SetCurSel(count ? m_nBinningIdx : -1);
    }
}

// ---- fields

void CDlgAOGuide::WriteFields()
{
    // Moves the calibration and the bound settings to the controls. The focal length, the state
    // and the direction are not bound fields and are written one by one.
    m_Fields.Write(this);
    CString text;
    text.Format("%d", m_Calib.m_nFocalLength);
    SetDlgItemText(IDC_FOCAL, text);
    SetDlgItemText(IDC_CALIB_STATE, m_Calib.m_strState);
    ShowCameraDir();
}

// A declination of 60 degrees, if within the limit, gives 0.5, so a stored 8 px/s is used as 4
// px/s. The sign does not matter, and values above kMaxDeclination count as that limit.
double CDlgAOGuide::RaSpeedFactor() const
{
    // The speeds are kept for the equator: the RA drives move the star slower by cos(declination), which
    // is applied where the star's speed is needed and nowhere else.
    return std::cos(std::min(std::fabs(m_Calib.m_dDeclination), CGuideCalibData::kMaxDeclination) * M_PI / 180.0);
}

// Takes the typed values into the members; callers run it before they build a record or store
// settings. AO guiding allows exposures down to 0.01 s, relay guiding only down to 0.1 s, which
// the field's fixed limits cannot express.
void CDlgAOGuide::ReadFields()
{
    if (!GetSafeHwnd()) return;
    m_Fields.Read(this);
    m_Calib.SetDeclination(m_Calib.m_dDeclination);
    m_dExpTime = std::clamp(m_dExpTime, m_nMethod == 1 ? 0.01 : 0.1, 600.0);
    m_dInterval = std::clamp(m_dInterval, 0.1, 3600.0);
}

// Sorts the edit messages: a change is taken as typed input unless m_Fields is writing itself, and
// losing the focus checks the field. What is not used here goes on to the base class.
BOOL CDlgAOGuide::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == EN_CHANGE && !m_Fields.Writing()) {
        const UINT id = LOWORD(wParam);
        if (id == IDC_LEVEL_MIN || id == IDC_LEVEL_MAX) {
            CString text;
            GetDlgItemText(static_cast<int>(id), text);
            // An emptied field is not a level of 0: the user may be about to type a new number, so
            // the picture stays as it is.
            if (m_bWritingLevels || text.IsEmpty()) return TRUE;
            const CString low = ItemTextOf(IDC_LEVEL_MIN), high = ItemTextOf(IDC_LEVEL_MAX);
            // Both levels are read whichever field changed. Text without a leading number reads as
            // 0.
            m_nLevelMin = static_cast<int>(std::strtol(low.GetString(), nullptr, 10));
            m_nLevelMax = static_cast<int>(std::strtol(high.GetString(), nullptr, 10));
            // The picture is redrawn and the thumbs follow the typed levels. The text itself is
            // left alone, so typing is not disturbed.
            ChangeLevel();
            SetThumbs();
            return TRUE;
        }
        if (id == IDC_DECLINATION) {
            // The speeds stay those of the equator; the guide record applies the declination.
            if (m_Fields.Typed(this, id)) m_Calib.SetDeclination(m_Calib.m_dDeclination);
            return TRUE;
        }
        if (m_Fields.Typed(this, id)) {
            if (id == IDC_EXPOSURE) m_bDarkStale = TRUE;
            // The fields left over here are the speeds and backlashes. Typing one counts as a
            // calibration and enables OK and saving, so guiding can be set up without a
            // measurement; exposure and interval say nothing about the mount.
            if (id != IDC_EXPOSURE && id != IDC_INTERVAL) {
                m_Calib.m_bCalibrated = TRUE;
                UpdateControls();
            }
            return TRUE;
        }
    }
    if (HIWORD(wParam) == EN_KILLFOCUS && m_Fields.Left(this, LOWORD(wParam))) {
        const UINT id = LOWORD(wParam);
        if (id == IDC_DECLINATION) m_Calib.SetDeclination(m_Calib.m_dDeclination);
        // Relay guiding takes no exposure below 0.1 s.
        if (id == IDC_EXPOSURE && m_nMethod == 0 && m_dExpTime < 0.1) {
            m_dExpTime = 0.1;
            m_Fields.Write(this, *m_Fields.ByEdit(id));
        }
        return TRUE;
    }
    return CPicSampleDialog::OnCommand(wParam, lParam);
}

// One handler serves the up-down controls of the whole window. The result 1 keeps the control from
// moving its own position, and a negative delta is a step up.
void CDlgAOGuide::OnSpin(NMHDR* header, LRESULT* result)
{
    *result = 1;
    const UINT id = static_cast<UINT>(header->idFrom);
    const int delta = reinterpret_cast<NMUPDOWN*>(header)->iDelta;
    if (id == IDC_LEVEL_MIN_SPIN || id == IDC_LEVEL_MAX_SPIN) {
        const bool minimum = id == IDC_LEVEL_MIN_SPIN;
        // An empty field means that no levels have been set yet, so there is nothing to step.
        if (ItemTextOf(minimum ? IDC_LEVEL_MIN : IDC_LEVEL_MAX).IsEmpty()) return;
        (minimum ? m_nLevelMin : m_nLevelMax) += delta < 0 ? 100 : -100;
        // The stepped level may not pass the other one. With 950 and 1000 a step up gives 1050,
        // which becomes 999, one below the maximum.
        if (minimum && m_nLevelMin > m_nLevelMax) m_nLevelMin = m_nLevelMax - 1;
        if (!minimum && m_nLevelMax < m_nLevelMin) m_nLevelMax = m_nLevelMin + 1;
        // The levels stay within what the slider can show. Either end of the scale may hold the
        // lower level, so both are compared.
        const double low = std::min(LevelAtPosition(0), LevelAtPosition(150)), high = std::max(LevelAtPosition(0), LevelAtPosition(150));
        int& v = minimum ? m_nLevelMin : m_nLevelMax;
        v = static_cast<int>(std::clamp(static_cast<double>(v), low, high));
        RefreshLevelFields();
        SetThumbs();
        ChangeLevel();
        return;
    }
    if (id == IDC_EXPOSURE_SPIN) {
        // The field is read first, so the step starts from what was typed and not from the last
        // accepted value.
        m_Fields.Read(this, *m_Fields.ByEdit(IDC_EXPOSURE));
        const double step = m_nMethod == 1 ? 0.01 : 0.1;
        // Rounding to six decimals removes the error of adding 0.1 or 0.01 in binary:
        // 0.30000000000000004 becomes 0.3. In relay mode a step down from 0.1 s gives 0 and is
        // raised to 0.1 again.
        const double v = std::round((m_dExpTime + (delta <= 0 ? step : -step)) * 1e6) / 1e6;
        m_dExpTime = std::clamp(v, m_nMethod == 1 ? 0.01 : 0.1, 600.0);
        m_Fields.Write(this, *m_Fields.ByEdit(IDC_EXPOSURE));
        m_bDarkStale = TRUE;
        return;
    }
    // A new declination does not make the speeds calibrated, so it is kept apart from the other
    // fields.
    if (id == IDC_DECLINATION_SPIN) {
        m_Fields.Spun(this, id, delta);
        return;
    }
    if (m_Fields.Spun(this, id, delta) && id != IDC_INTERVAL_SPIN) {
        m_Calib.m_bCalibrated = TRUE;
        UpdateControls();
    }
}

CString CDlgAOGuide::ItemTextOf(UINT id)
{
    CString text;
    GetDlgItemText(static_cast<int>(id), text);
    return text;
}

// ---- camera direction and pier side

void CDlgAOGuide::ShowCameraDir()
{
    // Shows the direction bits in the check boxes, in the places of the buttons and in the
    // picture, whose labels DrawMark takes from the same bits. Setting a check by program sends no
    // click, so OnAosChkDirection is not called back.
    const BYTE bits = m_Calib.m_byCameraDir;
    Check(this, IDC_DIR_SWAP, (bits & CRelayDirection::SWAP_AXES) != 0);
    Check(this, IDC_DIR_INV_RA, (bits & CRelayDirection::REVERSE_RA) != 0);
    Check(this, IDC_DIR_INV_DEC, (bits & CRelayDirection::REVERSE_DEC) != 0);
    PlaceDirectionButtons();
    if (GetSafeHwnd()) InvalidateRect(&m_rcFrame, FALSE);
}

void CDlgAOGuide::PlaceDirectionButtons()
{
    if (!GetSafeHwnd()) return;
    // N, S, E, W take the home place of the button they are swapped with.
    int place[4] = {0, 1, 2, 3};
    const BYTE bits = m_Calib.m_byCameraDir;
    // The axes are swapped before the reversals, and the order matters. Swap with RA reversed
    // gives 2, 3, 1, 0: north stands at the home of east, south at west, east at south and west at
    // north. Reversing first would put north at west.
    if (bits & CRelayDirection::SWAP_AXES) {
        std::swap(place[0], place[2]);
        std::swap(place[1], place[3]);
    }
    if (bits & CRelayDirection::REVERSE_RA) std::swap(place[2], place[3]);
    if (bits & CRelayDirection::REVERSE_DEC) std::swap(place[0], place[1]);
    for (int i = 0; i < 4; ++i)
        if (CWnd* b = GetDlgItem(static_cast<int>(kDirectionIds[i])))
            b->SetWindowPos(nullptr, m_ptHome[place[i]].x, m_ptHome[place[i]].y, 0, 0,
                            SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Builds the bits anew from all three boxes, whichever was clicked, so they cannot differ from
// what is shown.
void CDlgAOGuide::OnAosChkDirection()
{
    BYTE bits = 0;
    if (Checked(this, IDC_DIR_SWAP)) bits |= CRelayDirection::SWAP_AXES;
    if (Checked(this, IDC_DIR_INV_RA)) bits |= CRelayDirection::REVERSE_RA;
    if (Checked(this, IDC_DIR_INV_DEC)) bits |= CRelayDirection::REVERSE_DEC;
    m_Calib.m_byCameraDir = bits;
    ShowCameraDir();
}

void CDlgAOGuide::OnAosRdEastWest()
{
    const int side = Checked(this, IDC_WEST_SIDE) ? 1 : 0;
    // A click on the side already chosen changes nothing; going on would apply the change of side
    // a second time.
    if (side == m_nPierSide) return;
    m_Calib.SetPierSide(side);
    // The side is noted before the mount is told, so a tick that finds the mount on this side has
    // nothing to change.
    m_nPierSide = side;
    ShowCameraDir();
    if (m_pCat) m_pCat->TelSetTelescopeEast(side == 0 ? 1 : 0);
}

void CDlgAOGuide::OnAosBtnSync()
{
    if (m_pCat) m_pCat->TelSync(1);
}

// ---- the 100 ms tick

void CDlgAOGuide::OnTimer(UINT_PTR id)
{
    // Each tick first serves the direction buttons, then lets the calibration go on, and last
    // compares the pier side with the mount's.
    if (id != kTimer) return;
    DirectionButtons();
    m_Run.Poll();
    if (m_pCat) {
        const int side = m_pCat->TelGetTelescopeEast() ? 0 : 1;
        if (side != m_nPierSide) {
            // The telescope reports its own side: the radios follow, the bits stay.
            m_nPierSide = side;
            m_Calib.m_nPierSide = side;
            Check(this, IDC_EAST_SIDE, side == 0);
            Check(this, IDC_WEST_SIDE, side == 1);
        }
    }
}

// Turns the pushed state of the four buttons into movements. It is polled because a click is
// reported only on release, while the mount has to move as long as the button is held. A disabled
// button counts as released, so a movement ends when UpdateControls locks the buttons.
void CDlgAOGuide::DirectionButtons()
{
    BOOL now[4];
    for (int i = 0; i < 4; ++i) {
        auto* b = static_cast<CButton*>(GetDlgItem(static_cast<int>(kDirectionIds[i])));
        now[i] = b && b->IsWindowEnabled() && (b->GetState() & BST_PUSHED) ? TRUE : FALSE;
    }
    if (Checked(this, IDC_RELAY)) {
        // Each tick closes the held relays a little past the next tick; a release opens them at once.
        const bool any = now[0] || now[1] || now[2] || now[3];
        const bool was = m_bPressed[0] || m_bPressed[1] || m_bPressed[2] || m_bPressed[3];
        if (any) {
            // The relay call takes east, west, north, south, while the buttons are kept as north,
            // south, east, west.
            SendRelay(now[2] ? kJogPulseSec : 0.0, now[3] ? kJogPulseSec : 0.0, now[0] ? kJogPulseSec : 0.0,
                      now[1] ? kJogPulseSec : 0.0);
        } else if (was) {
            SendRelay(0.0, 0.0, 0.0, 0.0);
        }
    } else {
        int speed = kSpeedRange;
        // The slider is read at each tick, so moving it while a button is held changes the speed.
        if (auto* slider = static_cast<CSliderCtrl*>(GetDlgItem(IDC_SPEED))) speed = slider->GetPos();
        static constexpr int kSlewDirection[4] = {1, 2, 3, 4};  // N, S, E, W
        // A held direction is sent at each tick and once more as released: north held for two
        // ticks gives pressed, pressed, released. Directions that were not and are not pressed
        // send nothing.
        for (int i = 0; i < 4; ++i)
            if (now[i] || m_bPressed[i]) SendSlew(kSlewDirection[i], now[i], speed);
    }
    // The state is stored after the comparison, as the next tick and DeInit find out from it what
    // still has to be stopped.
    std::copy(std::begin(now), std::end(now), std::begin(m_bPressed));
}

void CDlgAOGuide::SendRelay(double east, double west, double north, double south)
{
    if (m_pCat) m_pCat->CcdAutoGuideRelay(east, west, north, south);
}

void CDlgAOGuide::SendSlew(int direction, BOOL pressed, int speed)
{
    if (m_pCat) m_pCat->TelSlew(direction, pressed, speed);
}

// ---- the guide record

void CDlgAOGuide::UpdateCcdAutoGuide(BOOL limitToStar)
{
    // Fills the record from the settings, the star and the calibration. Nearly everything is
    // written anew, so callers change single values such as the exposure only afterwards.
    // ReadFields has to run before, or typed values are missed.
    CCcdAutoGuide& g = m_Record;
    g.Range = m_nRange;
    g.CoordX = m_dStarX;
    g.CoordY = m_dStarY;
    int factor = 1;
    if (!m_Binnings.empty()) {
        // The index is limited here as well, so a stale one cannot reach past the list.
        const CCcdBinning& b = m_Binnings[static_cast<size_t>(std::clamp(m_nBinningIdx, 0, int(m_Binnings.size()) - 1))];
        g.ColorMode = b.m_nColorMode;
        factor = std::max(1, b.m_nBinning);
    }
    g.BinningX = g.BinningY = factor;
    // The area to read is in binned pixels, the unit of the star's coordinates: a width of 1280 at
    // binning 2 gives 640.
    g.ReadRect = CRect(0, 0, m_Camera.m_nImageWidth / factor, m_Camera.m_nImageHeight / factor);
    if (limitToStar) {
        // Half the side of the box read around the star: 50 for relay guiding, and for AO 2, 4 or
        // 8, which makes boxes of 4, 8 or 16 pixels.
        int a = 50;
        if (m_nMethod == 1) a = m_nTrackBox == 0 ? 2 : m_nTrackBox == 1 ? 4 : m_nTrackBox == 2 ? 8 : 50;
        // The star is rounded to the nearest pixel. At 100.6, 50.2 with a half side of 4 the box
        // runs from 97, 46 to 105, 54. At the edge of the frame the intersection makes it smaller.
        const int x = static_cast<int>(m_dStarX + 0.5), y = static_cast<int>(m_dStarY + 0.5);
        CRect box(x - a, y - a, x + a, y + a);
        CRect limited;
        limited.IntersectRect(&g.ReadRect, &box);
        g.ReadRect = limited;
    }
    g.ExpTime = m_dExpTime;
    g.Threshold = m_nThreshold;
    // A dark fits only the exposure and binning it was taken with, so a change of either asks for
    // a new one. The check box asks for one in any case.
    g.NeedDark = (m_dExpTime != m_dDarkExposure || m_nBinningIdx != m_nDarkBinning || Checked(this, IDC_DARK)) ? 1 : 0;
    // The states of an earlier run are cleared, so an old result is not taken for the new one.
    g.GuideState = g.GuideResult = g.CalibState = g.CalibResult = 0;
    // The star's present brightness is also the reference that later counts are held against, just
    // as its present position is the reference position below.
    g.Count = g.RefCount = m_dStarCount;
    g.CountLimit = m_dCountLimit;
    g.XOnly = m_nXOnly;
    g.Retry = m_nRetry;
    g.TMinMoveX = m_dTMinMoveX, g.TMinMoveY = m_dTMinMoveY;
    g.TMaxMoveX = m_dTMaxMoveX, g.TMaxMoveY = m_dTMaxMoveY;
    g.TCalibX = m_dTCalibX, g.TCalibY = m_dTCalibY;
    g.SenseX = m_dSenseX, g.SenseY = m_dSenseY;
    g.MaxSenseX = m_dMaxSenseX, g.MaxSenseY = m_dMaxSenseY;
    g.IsMinInSecond = m_nIsMinInSecond, g.IsMaxInSecond = m_nIsMaxInSecond;
    g.RefX = m_dStarX, g.RefY = m_dStarY;
    // The declination drives do not depend on the declination.
    const double c = RaSpeedFactor();
    // Only the RA speeds are reduced here. The members stay those of the equator, so building the
    // record twice does not reduce them twice.
    g.PpsRAplus = m_Calib.m_dPpsRAplus * c;
    g.PpsRAminus = m_Calib.m_dPpsRAminus * c;
    g.PpsDECplus = m_Calib.m_dPpsDECplus;
    g.PpsDECminus = m_Calib.m_dPpsDECminus;
    g.BacklashRAplus = m_Calib.m_dBackRAplus, g.BacklashRAminus = m_Calib.m_dBackRAminus;
    g.BacklashDECplus = m_Calib.m_dBackDECplus, g.BacklashDECminus = m_Calib.m_dBackDECminus;
    g.Interval = m_dInterval;
    g.AggressiveX = m_dAggressiveX, g.AggressiveY = m_dAggressiveY;
    g.BacklashAggressiveX = m_dBacklashAggressiveX, g.BacklashAggressiveY = m_dBacklashAggressiveY;
    g.OutputLog = m_nOutputLog;
    g.AbortIfLost = m_nAbortIfLost;
    g.BacklashComp = m_nBacklashComp;
    g.AOMode = m_nMethod == 1 ? 1 : 0;
    for (int i = 0; i < 4; ++i) g.AOPoint[i][0] = m_Calib.m_AOPoint[i][0], g.AOPoint[i][1] = m_Calib.m_AOPoint[i][1];
    g.CalibTilt = m_nCalibTilt;
    g.Aggressiveness = m_dAggressiveness;
    g.RelayThreshold = m_nRelayThreshold;
    g.SlewRate = m_nSlewRate;
    g.TrackBox = m_nTrackBox;
    g.CameraDirection = m_Calib.m_byCameraDir;
    // The mount is asked again, as the value taken in Init may have changed since then.
    g.FocalLength = m_pCat ? m_pCat->TelGetFocalLen(1) : m_Calib.m_nFocalLength;
}

// ---- the guide star

double CDlgAOGuide::CountAt(const CVelImage& frame, double x, double y)
{
    // Reads the brightness at a position that may lie between pixels, weighting the four around
    // it. Positions outside are moved to the edge, an empty frame gives 0, and a frame one pixel
    // wide or high gives its first pixel.
    const int w = frame.GetWidth(), h = frame.GetHeight();
    if (w < 1 || h < 1) return 0.0;
    if (w < 2 || h < 2) return frame.GetPixelGrayRaw(0, 0, 0);
    x = std::clamp(x, 0.0, double(w - 1));
    y = std::clamp(y, 0.0, double(h - 1));
    if (x == std::floor(x) && y == std::floor(y)) return frame.GetPixelGrayRaw(int(x), int(y), 0);
    // The left and upper pixels stop one short of the edge, so their neighbours exist. At width
    // 10, x = 9 gives ix = 8 and fx = 1, which takes column 9 alone. Between counts of 100 and
    // 200, fx = 0.5 gives 150.
    const int ix = std::min(int(x), w - 2), iy = std::min(int(y), h - 2);
    const double fx = x - ix, fy = y - iy;
    const double a = frame.GetPixelGrayRaw(ix, iy, 0), b = frame.GetPixelGrayRaw(ix + 1, iy, 0);
    const double c = frame.GetPixelGrayRaw(ix, iy + 1, 0), d = frame.GetPixelGrayRaw(ix + 1, iy + 1, 0);
    return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy;
}

void CDlgAOGuide::ShowStar()
{
    CString text;
    text.Format("%.2f", m_dStarX);
    SetDlgItemText(IDC_STAR_X, text);
    text.Format("%.2f", m_dStarY);
    SetDlgItemText(IDC_STAR_Y, text);
    text.Format("%d", static_cast<int>(m_dStarCount));
    SetDlgItemText(IDC_STAR_COUNT, text);
}

// Takes the star near a pixel of the frame. Without a frame, or for a point outside it, FALSE is
// returned and the earlier star stays.
BOOL CDlgAOGuide::ChooseStar(CPoint p)
{
    if (!m_pFrame || m_pFrame->IsEmpty()) return FALSE;
    if (p.x < 0 || p.y < 0 || p.x >= m_pFrame->GetWidth() || p.y >= m_pFrame->GetHeight()) return FALSE;
    // The search box reaches m_nRange pixels to each side of the point: a range of 10 gives 21 by
    // 21 pixels, less at the edge of the frame.
    CRect box(p.x - m_nRange, p.y - m_nRange, p.x + m_nRange + 1, p.y + m_nRange + 1);
    CRect frame(0, 0, m_pFrame->GetWidth(), m_pFrame->GetHeight());
    box.IntersectRect(&box, &frame);
    double gx = p.x, gy = p.y;
    // Where no centre can be worked out, the clicked pixel itself becomes the star.
    if (!m_pFrame->GetCenterOfGravity(gx, gy, &box) || !std::isfinite(gx) || !std::isfinite(gy)) gx = p.x, gy = p.y;
    m_dStarX = gx;
    m_dStarY = gy;
    // The count is that of the whole pixel holding the centre, without weighting its neighbours.
    m_dStarCount = CountAt(*m_pFrame, std::trunc(gx), std::trunc(gy));
    m_bStarChosen = TRUE;
    ShowStar();
    InvalidateRect(&m_rcFrame, FALSE);
    UpdateControls();
    return TRUE;
}

// A click chooses a star only inside the picture and while nothing is being shot or calibrated, as
// both use the star. The base class gets the click in any case.
void CDlgAOGuide::OnLButtonDown(UINT flags, CPoint point)
{
    CWnd* picture = GetDlgItem(IDC_PICTURE);
    if (picture && picture->IsWindowEnabled() && m_rcFrame.PtInRect(point) && m_pSample && m_nShooting == 0 &&
        !m_Run.IsCalibrating())
        ChooseStar(DialogToImage(point));
    CPicSampleDialog::OnLButtonDown(flags, point);
}

// Shoots a guide frame, waits for it with messages still running, and then finds and shows the
// star. The wait can bring this handler in again, which is why a shot in progress is checked for
// first.
void CDlgAOGuide::OnAosBtnShoot()
{
    if (m_nShooting) {
        UpdateControls();
        return;
    }
    ++m_nShooting;
    UpdateControls();
    CWaitCursor wait;
    ReadFields();
    // The record has to be built before the dark's exposure and binning are noted below. NeedDark
    // compares the two, and in the other order the settings would match at once and no new dark
    // would be asked for.
    UpdateCcdAutoGuide(FALSE);
    // The mirror is centred, so the star is measured in the middle of its travel.
    if (m_bAOInstalled && m_pCat) m_pCat->CcdSetAOTilt(2048, 2048, 0);
    m_dDarkExposure = m_dExpTime;
    m_nDarkBinning = m_nBinningIdx;
    // The base class still points to the old frame, which the next line frees.
    SetCurrentImage(nullptr);
    m_pFrame = std::make_unique<CVelImage>();
    const bool sbig = m_pCat && m_pCat->CcdGetCcdVender(1) == 1;
    // Only cameras with vendor code 1 get a dark image here. It is made anew when a dark is needed
    // or none exists; otherwise the earlier one is handed over again.
    if (sbig && (m_Record.NeedDark || !m_pDark)) m_pDark = std::make_unique<CVelImage>();
    int word = 0;
    BOOL ok = FALSE;
    if (m_pCat) {
        m_pCat->CcdSetAutoGuideInfo(&m_Record, 1);
        // The answer to the shot arrives in this local word, so its address is handed over before
        // the shot is asked for.
        m_pCat->CcdSetAGFlag(&word, 18, 1);
        if (m_pCat->CcdAutoGuide1ShotStar(&m_Record, m_pFrame.get(), m_pDark.get(), 1)) {
            // The wait allows for twice the exposure plus 30 s: an exposure of 1 s gives 62000 ms.
            // The unsigned difference of tick counts stays right when the counter wraps.
            const DWORD limit = static_cast<DWORD>((m_dExpTime + 30.0) * 2.0 * 1000.0);
            const DWORD begin = GetTickCount();
            for (;;) {
                // 1: the frame is there; -1: the camera could not take it.
                const int answer = std::atomic_ref<int>(word).load(std::memory_order_acquire);
                ok = answer > 0;
                if (answer != 0 || GetTickCount() - begin >= limit) break;
                // The short wait and the pumped messages keep the window painted and its timer
                // running during a long exposure.
                m_pCat->CcdWaitTimeLoop(0.1, 1);
                AfxPumpMessages();
            }
        }
        // The word lives on this function's stack, so its address is withdrawn before the function
        // can return, also after a timeout.
        m_pCat->CcdSetAGFlag(nullptr, 18, 1);
    }
    if (!ok || !m_pFrame || m_pFrame->IsEmpty()) {
        AfxMessageBox(kShotFailed);
        // ReadFields leaves no exposure below 0.01 s, so 0 matches none and the next shot takes a
        // new dark.
        m_dDarkExposure = 0.0;
        m_bStarChosen = FALSE;
        --m_nShooting;
        UpdateControls();
        return;
    }
    m_bDarkStale = FALSE;
    ShowNewFrame();
    // The search writes its findings into a copy, so m_Record stays as it was built.
    CCcdAutoGuide found = m_Record;
    if (m_pCat) m_pCat->CcdAutoGuideDetectStar(&found, m_pFrame.get(), 1);
    const CPoint at(static_cast<int>(found.CoordX), static_cast<int>(found.CoordY));
    // The star found is refined in the same way as a clicked one, by the centre of gravity in a
    // box of m_nRange pixels to each side. If that fails, the position of the search is kept.
    CRect box(at.x - m_nRange, at.y - m_nRange, at.x + m_nRange + 1, at.y + m_nRange + 1);
    CRect frame(0, 0, m_pFrame->GetWidth(), m_pFrame->GetHeight());
    box.IntersectRect(&box, &frame);
    double gx = found.CoordX, gy = found.CoordY;
    if (!m_pFrame->GetCenterOfGravity(gx, gy, &box) || !std::isfinite(gx) || !std::isfinite(gy))
        gx = found.CoordX, gy = found.CoordY;
    m_dStarX = gx;
    m_dStarY = gy;
    // Here the count is taken at the fractional centre, weighted between pixels.
    m_dStarCount = CountAt(*m_pFrame, gx, gy);
    ShowStar();
    SetHPos(static_cast<int>(gx) - m_rcFrame.Width() / 2);
    SetVPos(static_cast<int>(gy) - m_rcFrame.Height() / 2);
    InitScroll();
    // The position is shown for each result, but only result 0 makes it the chosen star. After the
    // other results OnOK refuses to start until a star is clicked or a new shot succeeds.
    switch (found.GuideResult) {
    case 0:
        SetProgressMsg(kStarOK);
        m_bStarChosen = TRUE;
        break;
    case 1:
        GuidePlaySound(m_pCat, GUIDE_SOUND_LOST_STAR);
        SetProgressMsg(kStarTooDark);
        m_bStarChosen = FALSE;
        break;
    default:
        GuidePlaySound(m_pCat, GUIDE_SOUND_LOST_STAR);
        SetProgressMsg(kStarTooBright);
        m_bStarChosen = FALSE;
        break;
    }
    Invalidate(FALSE);
    // The shot is counted as ended before UpdateControls runs, which would otherwise leave the
    // controls locked.
    --m_nShooting;
    UpdateControls();
}

// ---- levels and picture

void CDlgAOGuide::RefreshLevelFields() { WriteLevelFields(*this, IDC_LEVEL_MIN, IDC_LEVEL_MAX); }

// Moves both thumbs to the present levels, for changes that did not come from the slider itself.
void CDlgAOGuide::SetThumbs()
{
    AGCustomSetSliderPos1(LevelSlider(this),
                          PositionOfLevel(m_nLevelMin), TRUE);
    AGCustomSetSliderPos2(LevelSlider(this),
                          PositionOfLevel(m_nLevelMax), TRUE);
}

// Applies the levels to the picture and redraws only its area. Without a picture there is nothing
// to do, so handlers may call it at any time.
void CDlgAOGuide::ChangeLevel()
{
    if (!m_pSample || !m_pSource) return;
    ApplyLevels(*m_pSource);
    MakeSampleImage(TRUE);
    InvalidateRect(&m_rcFrame, FALSE);
}

// The thumb has moved already, so only the level, its field and the picture follow. A position
// that TakeThumb refuses changes none of them.
LRESULT CDlgAOGuide::OnSlideMin(WPARAM position, LPARAM)
{
    if (!TakeThumb(TRUE, LOWORD(position))) return 0;
    RefreshLevelFields();
    ChangeLevel();
    return 0;
}

LRESULT CDlgAOGuide::OnSlideMax(WPARAM position, LPARAM)
{
    if (!TakeThumb(FALSE, LOWORD(position))) return 0;
    RefreshLevelFields();
    ChangeLevel();
    return 0;
}

// Takes the levels from the frame itself and puts the thumbs back to 25 and 125, the places Init
// gives them, so there is room to move both ways.
void CDlgAOGuide::OnLevelAutoAdjust()
{
    if (!m_pSource || m_pSource->IsEmpty()) return;
    TakeAutoLevels(*m_pSource);
    RefreshLevelFields();
    AGCustomSetSliderPos1(LevelSlider(this), 25, TRUE);
    AGCustomSetSliderPos2(LevelSlider(this), 125, TRUE);
    ChangeLevel();
}

// The choice is written to the registry at once. The picture is scaled anew, and with a frame
// present the scroll range has to follow the new size.
void CDlgAOGuide::OnSelchangeMag()
{
    const int sel = Combo(this, IDC_MAG) ? Combo(this, IDC_MAG)->GetCurSel() : -1;
    if (sel < 0 || sel >= 7) return;
    m_nMagnification = sel;
    CRegistry::Write(kAutoGuideSection, "Magnification", sel);
    SetMag(kMagnifications[sel]);
    if (m_pSample) InitScroll();
    Invalidate(FALSE);
}

void CDlgAOGuide::OnPaint()
{
    CPaintDC dc(this);
    // Without a picture the area is filled with the dialog's colour, which also wipes out a frame
    // that was dropped.
    if (!DrawSampleImage(&dc)) dc.FillSolidRect(&m_rcFrame, GetSysColor(COLOR_BTNFACE));
    if (m_pSample) DrawMark(&dc);
}

// Draws the star's cross, the direction labels and the mark of the dummy star over the picture.
// The clipping keeps them inside the picture area when the star is scrolled out of view, and it is
// undone at the end.
void CDlgAOGuide::DrawMark(CDC* dc)
{
    const int clip = dc->SaveDC();
    dc->IntersectClipRect(&m_rcFrame);
    const CPoint c = ImageToSampleArea(CPoint(static_cast<int>(m_dStarX), static_cast<int>(m_dStarY)));
    const CPoint p(c.x + m_rcFrame.left, c.y + m_rcFrame.top);
    CPen pen(PS_SOLID, 1, kMarkColor);
    CPen* old = dc->SelectObject(&pen);
    // A line leaves out its last pixel, so each arm is three pixels long: -5 to -3 and 3 to 5. The
    // five pixels in the middle stay free and the star remains visible.
    dc->MoveTo(p.x - 5, p.y), dc->LineTo(p.x - 2, p.y);
    dc->MoveTo(p.x + 3, p.y), dc->LineTo(p.x + 6, p.y);
    dc->MoveTo(p.x, p.y - 5), dc->LineTo(p.x, p.y - 2);
    dc->MoveTo(p.x, p.y + 3), dc->LineTo(p.x, p.y + 6);
    // The old pen goes back before the local one is destroyed, as a pen must not be deleted while
    // it is selected.
    dc->SelectObject(old);
    dc->SetBkMode(TRANSPARENT);
    CFont* font = GetFont();
    CFont* oldFont = font ? dc->SelectObject(font) : nullptr;
    // The labels name the directions at the edges, in the order left, right, top, bottom. They
    // appear only once a calibration has given the bits a meaning.
    if (m_Calib.m_bCalibrated) {
        const char* labels[4];
        CBarAOGuideStatus::DirectionLabels(m_Calib.m_byCameraDir, labels);
        dc->SetTextColor(RGB(255, 0, 0));
        const CRect& r = m_rcFrame;
        const int cx = r.left + r.Width() / 2, cy = r.top + r.Height() / 2;
        // The text sizes are needed to centre the labels and to keep the right and bottom ones
        // inside the edge.
        const CSize right = dc->GetTextExtent(labels[1]), top = dc->GetTextExtent(labels[2]);
        const CSize bottom = dc->GetTextExtent(labels[3]);
        dc->TextOut(r.left + 2, cy - right.cy / 2, labels[0]);
        dc->TextOut(r.right - 2 - right.cx, cy - right.cy / 2, labels[1]);
        dc->TextOut(cx - top.cx / 2, r.top + 1, labels[2]);
        dc->TextOut(cx - bottom.cx / 2, r.bottom - 1 - bottom.cy, labels[3]);
    }
    if (m_bPseudoStar) {
        dc->SetTextColor(RGB(0, 255, 255));
        dc->TextOut(m_rcFrame.left + 2, m_rcFrame.top + 1, "DUMMY");
    }
    if (oldFont) dc->SelectObject(oldFont);
    dc->RestoreDC(clip);
}

// ---- method, binning, panel

void CDlgAOGuide::SetMethod(int method)
{
    // A click on the method already chosen must not throw away the frame and the star.
    if (method == m_nMethod) return;
    // The other method works with its own binning and exposure limits, so the old frame and dark
    // do not fit it.
    ForgetFrames();
    Invalidate(FALSE);
    if (method == 1) {
        // The relay binning is remembered while AO guiding imposes its own, and comes back with
        // the relay method.
        m_nRelayBinningIdx = m_nBinningIdx;
        m_nBinningIdx = m_nAOBinning;
    } else {
        m_nBinningIdx = m_nRelayBinningIdx;
        if (m_dExpTime < 0.1) m_dExpTime = 0.1;
    }
    // With an empty or shorter list the index falls back to 0.
    if (m_nBinningIdx < 0 || m_nBinningIdx >= static_cast<int>(m_Binnings.size())) m_nBinningIdx = 0;
    m_nMethod = method;
    ApplyBinningChoice();
    if (CComboBox* combo = Combo(this, IDC_BINNING)) combo->SetCurSel(m_Binnings.empty() ? -1 : m_nBinningIdx);
    m_Fields.Write(this);
    UpdateControls();
}

void CDlgAOGuide::OnAosRdMethod() { SetMethod(Checked(this, IDC_AO_RELAY) ? 1 : 0); }

// Passes a changed factor on to the calibration and shows its values again. Two entries with the
// same factor change nothing.
void CDlgAOGuide::ApplyBinningChoice()
{
    if (m_Binnings.empty()) return;
    const int factor = m_Binnings[static_cast<size_t>(std::clamp(m_nBinningIdx, 0, int(m_Binnings.size()) - 1))].m_nBinning;
    if (factor != m_Calib.m_nBinning) {
        m_Calib.SetBinning(factor);
        m_bDarkStale = TRUE;
        m_Fields.Write(this);
    }
}

// The combo was filled from m_Binnings in the same order, so its selection can be used as the
// index directly.
void CDlgAOGuide::OnSelchangeBinning()
{
    const int sel = Combo(this, IDC_BINNING) ? Combo(this, IDC_BINNING)->GetCurSel() : -1;
    if (sel < 0) return;
    m_nBinningIdx = sel;
    ApplyBinningChoice();
}

void CDlgAOGuide::SetPanel(BOOL open)
{
    // The width changes by a fixed amount from the present one, so a second call with the same
    // state would widen or narrow the window again.
    if (open == m_bPanelOpen) return;
    m_bPanelOpen = open;
    SetDlgItemText(IDC_CALIB_PANEL, open ? kPanelOpen : kPanelClosed);
    CRect client;
    GetClientRect(&client);
    SetWindowPos(nullptr, 0, 0, client.Width() + (open ? kPanelWidth : -kPanelWidth), client.Height(),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CDlgAOGuide::OnAosBtnCalib() { SetPanel(!m_bPanelOpen); }

// ---- detail dialogs and AO calibration

void CDlgAOGuide::OnAosBtnAgDetail()
{
    // The dialog works on copies: the settings are handed over, and they are taken back only on
    // OK. The typed fields are read first because the speeds go along.
    ReadFields();
    CDlgAutoGuideDetail d(m_pCat, this);
    d.m_bXOnly = m_nXOnly;
    d.m_nRange = m_nRange;
    d.m_dTMinMoveX = m_dTMinMoveX, d.m_dTMinMoveY = m_dTMinMoveY;
    d.m_dSenseX = m_dSenseX, d.m_dSenseY = m_dSenseY;
    d.m_dTMaxMoveX = m_dTMaxMoveX, d.m_dTMaxMoveY = m_dTMaxMoveY;
    d.m_dMaxSenseX = m_dMaxSenseX, d.m_dMaxSenseY = m_dMaxSenseY;
    // The dialog counts seconds as unit 0 and pixels as 1, the reverse of the flags here, so both
    // ways invert the value.
    d.m_nMinUnit = m_nIsMinInSecond ? 0 : 1;
    d.m_nMaxUnit = m_nIsMaxInSecond ? 0 : 1;
    // The dialog shows the limit for a lost star as a dimming, so it is converted on the way in
    // and back again on the way out.
    d.m_nLostDimming = CDlgAutoGuideDetail::DimmingFromCountLimit(m_dCountLimit);
    d.m_nRetry = m_nRetry;
    d.m_nMessage = m_nAbortIfLost ? 0 : 1;
    d.m_dAggressiveX = m_dAggressiveX, d.m_dAggressiveY = m_dAggressiveY;
    d.m_bBacklashComp = m_nBacklashComp;
    d.m_dBacklashAggressiveX = m_dBacklashAggressiveX, d.m_dBacklashAggressiveY = m_dBacklashAggressiveY;
    d.m_dTCalibX = m_dTCalibX, d.m_dTCalibY = m_dTCalibY;
    d.m_nThreshold = m_nThreshold;
    d.m_bOutputLog = m_nOutputLog;
    d.m_strLogPath = m_strLogPath;
    // Moves convert between seconds and pixels at the star's speed, as the guide record gives it.
    d.m_dPpsRAplus = m_Calib.m_dPpsRAplus * RaSpeedFactor(), d.m_dPpsRAminus = m_Calib.m_dPpsRAminus * RaSpeedFactor();
    d.m_dPpsDECplus = m_Calib.m_dPpsDECplus, d.m_dPpsDECminus = m_Calib.m_dPpsDECminus;
    if (d.DoModal() != IDOK) return;
    m_nXOnly = d.m_bXOnly;
    m_nRange = d.m_nRange;
    m_dTMinMoveX = d.m_dTMinMoveX, m_dTMinMoveY = d.m_dTMinMoveY;
    m_dSenseX = d.m_dSenseX, m_dSenseY = d.m_dSenseY;
    m_dTMaxMoveX = d.m_dTMaxMoveX, m_dTMaxMoveY = d.m_dTMaxMoveY;
    m_dMaxSenseX = d.m_dMaxSenseX, m_dMaxSenseY = d.m_dMaxSenseY;
    m_nIsMinInSecond = d.m_nMinUnit == 0;
    m_nIsMaxInSecond = d.m_nMaxUnit == 0;
    m_dCountLimit = CDlgAutoGuideDetail::CountLimitFromDimming(d.m_nLostDimming);
    m_nRetry = d.m_nRetry;
    m_nAbortIfLost = d.m_nMessage == 0;
    m_dAggressiveX = d.m_dAggressiveX, m_dAggressiveY = d.m_dAggressiveY;
    m_nBacklashComp = d.m_bBacklashComp;
    m_dBacklashAggressiveX = d.m_dBacklashAggressiveX, m_dBacklashAggressiveY = d.m_dBacklashAggressiveY;
    m_dTCalibX = d.m_dTCalibX, m_dTCalibY = d.m_dTCalibY;
    m_nThreshold = d.m_nThreshold;
    m_nOutputLog = d.m_bOutputLog;
    m_strLogPath = d.m_strLogPath;
    // Backlash compensation may have been switched, which decides whether the backlash fields are
    // enabled.
    UpdateControls();
}

void CDlgAOGuide::OnAosBtnAODetail()
{
    // Hands the AO values over and takes them back only on OK. The mirror position and the period
    // tried in the dialog are not kept.
    CDlgAODetail d(m_pCat, this);
    d.m_dAggressiveness = m_dAggressiveness;
    d.m_nSlewRate = m_nSlewRate;
    d.m_nRelayThreshold = m_nRelayThreshold;
    d.m_dCalibTime = m_dCalibTime;
    d.m_nCalibTilt = m_nCalibTilt;
    d.m_nTrackBox = m_nTrackBox;
    if (d.DoModal() != IDOK) return;
    m_dAggressiveness = d.m_dAggressiveness;
    m_nSlewRate = d.m_nSlewRate;
    m_nRelayThreshold = d.m_nRelayThreshold;
    m_dCalibTime = d.m_dCalibTime;
    m_nCalibTilt = d.m_nCalibTilt;
    m_nTrackBox = d.m_nTrackBox;
    UpdateControls();
}

// Runs the AO calibration on a copy of the record, so Cancel leaves the points in m_Calib as they
// were.
void CDlgAOGuide::OnAosBtnAOCalib()
{
    ReadFields();
    UpdateCcdAutoGuide(FALSE);
    // The calibration has its own exposure, which replaces the guiding exposure in the record. It
    // has to be set after the record is built, and it comes back below as m_dCalibTime.
    m_Record.ExpTime = m_dCalibTime;
    CCcdAutoGuide copy = m_Record;
    CDlgAOCalib d(m_pCat, &copy, m_bStarChosen, this);
    if (d.DoModal() != IDOK) return;
    m_Record = copy;
    for (int i = 0; i < 4; ++i) m_Calib.m_AOPoint[i][0] = copy.AOPoint[i][0], m_Calib.m_AOPoint[i][1] = copy.AOPoint[i][1];
    m_dCalibTime = copy.ExpTime;
    m_nCalibTilt = copy.CalibTilt;
    m_dAggressiveness = copy.Aggressiveness;
    m_nRelayThreshold = copy.RelayThreshold;
    m_nSlewRate = copy.SlewRate;
    m_nTrackBox = copy.TrackBox;
    // The new points are stored at once and do not wait for the window to be hidden.
    m_Calib.UpdateAOCalibRegistry(TRUE, nullptr, nullptr, nullptr);
    Invalidate(FALSE);
}

// ---- relay calibration

void CDlgAOGuide::OnAosBtnCalibStart()
{
    // The same button starts and stops, and m_Run decides which. The record covers the whole
    // frame, as the star moves away from its place while the mount is driven.
    ReadFields();
    UpdateCcdAutoGuide(FALSE);
    m_Run.OnStartStop(m_Record, m_pDark.get(), m_bStarChosen);
    UpdateControls();
}

// Takes over the star position of the run's record, so the mark in the picture follows it, and
// shows the values now in m_Calib.
void CDlgAOGuide::ShowCalibrationResult()
{
    const CCcdAutoGuide& r = m_Run.GetRecord();
    m_dStarX = r.CoordX;
    m_dStarY = r.CoordY;
    WriteFields();
    Invalidate(FALSE);
}

void CDlgAOGuide::SetStartButtonText(const CString& text) { SetDlgItemText(IDC_CALIB_START, text); }

void CDlgAOGuide::OnAosBtnSave()
{
    ReadFields();
    // An empty path means that the choice was cancelled; that is no error and brings no message.
    const CString path = CGuideCalibData::AskFile(this, TRUE, "calib.ini");
    if (!path.IsEmpty() && !m_Calib.SaveFile(path)) AfxMessageBox(IDS_GUIDEDLG_BAD_FILE, MB_ICONSTOP);
}

void CDlgAOGuide::OnAosBtnLoad()
{
    const CString path = CGuideCalibData::AskFile(this, FALSE, nullptr);
    if (path.IsEmpty()) return;
    // Only a file that was accepted changes the fields and the enabling of the controls.
    if (m_Calib.LoadFile(path)) {
        WriteFields();
        UpdateControls();
    }
}

LRESULT CDlgAOGuide::OnCatEvent(WPARAM event, LPARAM lParam)
{
    // Event 2 with a low word of 0 is treated as the loss of the camera, which the relay
    // calibration has to be told.
    if (event == 2 && LOWORD(lParam) == 0) {
        m_Run.OnCameraLost();
        m_nShooting = 0;
    }
    return 0;
}

// ---- start guiding

void CDlgAOGuide::OnOK()
{
    // Checks star, speeds and AO points in turn, builds the record and hands over to the status
    // bar window. Each refusal returns with the window still open and nothing sent to the
    // controller.
    ReadFields();
    if (!m_bStarChosen) {
        AfxMessageBox(kNoStar);
        return;
    }
    // No message is needed here, because UpdateControls keeps OK disabled while there is no
    // calibration.
    if (!m_Calib.m_bCalibrated) return;
    // A correction time comes from dividing by a speed, so all four have to be above 0. Written as
    // a negated test, it also refuses a value that is not a number.
    if (!(m_Calib.m_dPpsRAplus > 0.0 && m_Calib.m_dPpsRAminus > 0.0 && m_Calib.m_dPpsDECplus > 0.0 &&
          m_Calib.m_dPpsDECminus > 0.0)) {
        AfxMessageBox(kZeroSpeed);
        return;
    }
    // Only AO guiding needs the mirror points. A point is refused when both coordinates are 0; 0
    // and 3.5 is a real movement along one axis and passes.
    if (m_nMethod == 1)
        for (const auto& p : m_Calib.m_AOPoint)
            if (p[0] == 0.0 && p[1] == 0.0) {
                AfxMessageBox(kZeroAOPoint);
                return;
            }
    if (m_pCat && m_pCat->GetShowMsgBox()) {
        CString text = kStartConfirm;
        text += m_pCat->TelGetMessage(2);
        if (AfxMessageBox(text, MB_OKCANCEL) != IDOK) return;
    }
    // From here on only the box around the star is read. The dark is cut to the same rectangle, so
    // this call has to come before it.
    UpdateCcdAutoGuide(TRUE);
    if (m_pCat && m_pCat->CcdGetCcdVender(1) == 1 && m_pDark && !m_pDark->IsEmpty()) {
        // The worker takes the dark of the read-out only.
        CVelImage crop(*m_pDark);
        ImgApply<CImgCrop>(crop, [&](CImgCrop& op) { return op.Do(m_Record.ReadRect, &op, TRUE); });
        m_pCat->CcdAutoGuideCopyDark(&crop, 1);
    }
    // The position is stored with the settings when Show hides the window below, so it has to be
    // set before that.
    m_dCoordX = m_dStarX;
    m_dCoordY = m_dStarY;
    if (m_pCat) {
        m_pCat->CcdSetAutoGuideInfo(&m_Record, 1);
        m_pCat->CcdSetAGInterval(m_dInterval);
    }
    // Hiding runs DeInit, which stops the tick and any held movement before the status bar window
    // takes over.
    Show(nullptr, FALSE);
    if (m_pBar) {
        m_pBar->UsePseudoStar(m_bPseudoStar);
        m_pBar->Show(m_pParent, TRUE);
    }
}

// ---- progress and enabling

void CDlgAOGuide::InitProgress(int max)
{
    // Sets the range of the bar and clears the text beside it. Without a bar in the dialog only
    // the text changes.
    CString trace;
    trace.Format("CDlgAOGuide::InitProgress(%d)\n", max);
    OutputDebugString(trace);
    if (auto* bar = static_cast<CProgressCtrl*>(GetDlgItem(IDC_PROGRESS))) bar->SetRange32(0, max);
    SetDlgItemText(IDC_PROGRESS_TEXT, "");
}

void CDlgAOGuide::SetProgressVal(int value)
{
    CString trace;
    trace.Format("CDlgAOGuide::SetProgressVal(%d)\n", value);
    OutputDebugString(trace);
    if (auto* bar = static_cast<CProgressCtrl*>(GetDlgItem(IDC_PROGRESS))) bar->SetPos(value);
}

void CDlgAOGuide::SetProgressMsg(const CString& text) { SetDlgItemText(IDC_PROGRESS_TEXT, text); }

// Puts text and bar back to empty, so nothing of a finished run stays on show.
void CDlgAOGuide::EndProgress()
{
    SetDlgItemText(IDC_PROGRESS_TEXT, "");
    if (auto* bar = static_cast<CProgressCtrl*>(GetDlgItem(IDC_PROGRESS))) bar->SetPos(0);
}

// Enables the controls from the present state alone, without regard to what they were before, so
// it can be called as often as needed. Without a window it does nothing.
void CDlgAOGuide::UpdateControls()
{
    if (!GetSafeHwnd()) return;
    const BOOL calibrating = m_Run.IsCalibrating();
    const BOOL busy = calibrating || m_nShooting > 0;
    const BOOL idle = !busy;
    // Picture, level and star controls need both the frame and the sample made from it.
    const BOOL frame = m_pSample != nullptr && m_pFrame && !m_pFrame->IsEmpty();
    const BOOL ao = m_nMethod == 1;
    EnableGuideItem(this, IDOK, m_Calib.m_bCalibrated && idle);
    for (UINT id : {UINT(IDC_STAR_X), UINT(IDC_STAR_Y), UINT(IDC_STAR_COUNT), UINT(IDC_STAR_LABELS),
                    UINT(IDC_STAR_LABELS + 1), UINT(IDC_STAR_LABELS + 2), UINT(IDC_PICTURE), UINT(kHScrollId),
                    UINT(kVScrollId), UINT(IDC_LEVEL_GROUP), UINT(IDC_LEVEL_AUTO), UINT(IDC_MAG), UINT(IDC_MAG_LABEL),
                    UINT(IDC_LEVEL_SLIDER), UINT(IDC_LEVEL_MIN), UINT(IDC_LEVEL_MAX), UINT(IDC_LEVEL_MIN_SPIN),
                    UINT(IDC_LEVEL_MAX_SPIN)})
        EnableGuideItem(this, id, frame && idle);
    // The start button also stops, so it stays enabled during a calibration. During a shot alone
    // it is disabled.
    EnableGuideItem(this, IDC_CALIB_START, idle || calibrating);
    EnableGuideItem(this, IDC_SAVE, m_Calib.m_bCalibrated && idle);
    for (UINT id : {UINT(IDC_LOAD), UINT(IDCANCEL), UINT(IDC_EXPOSURE), UINT(IDC_EXPOSURE_SPIN),
                    UINT(IDC_EXPOSURE_LABEL), UINT(IDC_AG_DETAIL), UINT(IDC_DARK), UINT(IDC_SHOOT),
                    UINT(IDC_EAST_SIDE), UINT(IDC_WEST_SIDE), UINT(IDC_NORTH), UINT(IDC_SOUTH), UINT(IDC_EAST),
                    UINT(IDC_WEST), UINT(IDC_SPEED), UINT(IDC_SYNC), UINT(IDC_RELAY)})
        EnableGuideItem(this, id, idle);
    // The speeds are locked only during a calibration, which measures them, and can be edited
    // during a shot.
    for (UINT id : {UINT(IDC_DECLINATION), UINT(IDC_PPS_RA_PLUS), UINT(IDC_PPS_RA_MINUS), UINT(IDC_PPS_DEC_PLUS),
                    UINT(IDC_PPS_DEC_MINUS)})
        m_Fields.Enable(this, id, !calibrating);
    for (UINT id : {UINT(IDC_DIR_SWAP), UINT(IDC_DIR_INV_RA), UINT(IDC_DIR_INV_DEC)})
        EnableGuideItem(this, id, !calibrating);
    // The backlash values can be edited only when their compensation is switched on in the detail
    // dialog.
    const BOOL backlash = !calibrating && m_nBacklashComp;
    EnableGuideItem(this, IDC_BACKLASH_GROUP, backlash);
    for (UINT i = 0; i < 4; ++i) EnableGuideItem(this, IDC_BACKLASH_LABELS + i, backlash);
    for (UINT id : {UINT(IDC_BACK_RA_PLUS), UINT(IDC_BACK_RA_MINUS), UINT(IDC_BACK_DEC_PLUS), UINT(IDC_BACK_DEC_MINUS)})
        m_Fields.Enable(this, id, backlash);
    EnableGuideItem(this, IDC_AO_DETAIL, ao && idle);
    EnableGuideItem(this, IDC_AO_CALIB, ao && idle);
    // AO guiding fixes the binning itself and does not use the interval, so both belong to relay
    // guiding.
    for (UINT id : {UINT(IDC_INTERVAL), UINT(IDC_INTERVAL_SPIN), UINT(IDC_INTERVAL_LABEL), UINT(IDC_INTERVAL_UNIT),
                    UINT(IDC_BINNING), UINT(IDC_BINNING_LABEL)})
        EnableGuideItem(this, id, !ao && idle);
    // Without an AO unit there is no method to choose, and Init has set the relay one.
    EnableGuideItem(this, IDC_RELAY_ONLY, m_bAOInstalled && idle);
    EnableGuideItem(this, IDC_AO_RELAY, m_bAOInstalled && idle);
}

// Hands the new frame to the base class as a plain pointer, so m_pFrame has to stay alive while it
// is shown. The old selection and level reference belong to the previous frame and are dropped.
void CDlgAOGuide::ShowNewFrame()
{
    SetCurrentImage(m_pFrame.get());
    SetSelectionRect(CRect());
    InitSample();
    MakeSampleImage(TRUE);
    InitScroll();
    m_bLevelRef = FALSE;
    // ChangeLevel returns early without a sample, so the automatic levels come after it has been
    // made.
    OnLevelAutoAdjust();
}

// ---- gallery

namespace {
// The guide settings window of the gallery keeps its controller (the emulated imaging and guide cameras,
// whose guide camera fills the binnings) while it is shown: made first, ended last.
struct GalleryGuideController {
    CGalleryCat m_GalleryCat{true};
};

// Base classes are built in the order listed and destroyed in reverse. The controller therefore
// exists before the dialog is given its pointer, and it is still there when the dialog's
// destructor destroys the window and OnDestroy takes the event handler off. As a data member it
// would be built too late.
class CGalleryGuideWindow : private GalleryGuideController, public CDlgAOGuide {
public:
    CGalleryGuideWindow() : CDlgAOGuide(m_GalleryCat.get(), nullptr, nullptr) {}
    CCat* GalleryCat() const { return m_GalleryCat.get(); }
    // A guide frame of the simulated sky shown as a shot shows it, its brightest star chosen.
    void ShowGalleryFrame()
    {
        CPoint star;
        m_pFrame = GalleryGuideFrame(&star);
        ShowNewFrame();
        // Called after ShowNewFrame, so that the mark and the enabling of the controls already
        // find a picture.
        ChooseStar(star);
        SetHPos(star.x - m_rcFrame.Width() / 2);
        SetVPos(star.y - m_rcFrame.Height() / 2);
        InitScroll();
        Invalidate(FALSE);
    }
};

std::unique_ptr<CWnd> GalleryGuide()
{
    auto dlg = std::make_unique<CGalleryGuideWindow>();
    if (!dlg->GalleryCat()) {
        AfxGalleryFail("the emulated cameras could not be connected");
        return nullptr;
    }
    // The base class function is called directly, because CDlgAOGuide::Create refuses a missing
    // parent.
    if (!dlg->CPicSampleDialog::Create(CDlgAOGuide::IDD, nullptr)) return nullptr;
    dlg->ShowWindow(SW_SHOW);
    dlg->ShowGalleryFrame();
    // The calibration panel open, with calibrated data.
    dlg->SendMessage(WM_COMMAND, CDlgAOGuide::IDC_CALIB_PANEL, 0);
    // The speeds are set straight into the calibration data and ShowCalibrationResult then writes
    // them to the fields, so no measurement is run.
    CGuideCalibData& d = dlg->GetCalibData();
    d.m_dPpsRAplus = 3.2, d.m_dPpsRAminus = 3.1, d.m_dPpsDECplus = 2.4, d.m_dPpsDECminus = 2.5;
    d.m_strState = "OK [計測済]";
    dlg->ShowCalibrationResult();
    // Without the tick the window keeps the state set up here and does not follow the emulated
    // mount.
    dlg->KillTimer(CDlgAOGuide::kTimer);
    return dlg;
}
}  // namespace

AFX_GALLERY_WINDOW("guidedlg", CDlgAOGuide::IDD, CDlgAOGuide, AFX_GALLERY_ONE_LOOK, GalleryGuide)
