/*
 * Drives the status window of a guiding session. Init hands the worker, through CCat, the address
 * of a status word and a guide picture, both shared under m_GuideLock; a timer then takes the word
 * and HandleStatus shows results or stops guiding. Level changes from fields, spins, thumbs and
 * the automatic button meet in ChangeLevel, which rebuilds the sample. OnPaint draws the worker's
 * AO picture or the magnified star. BeforeClose ends the worker before the window hides, and
 * OnDestroy does so if that has not happened. The gallery class at the end fills the window
 * without a worker.
 */
#include "BarAOGuideStatus.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "AOGuidePicture.h"
#include "App.h"
#include "Busy.h"
#include "Cat.h"
#include "CcdCtrl.h"
#include "Controls.h"
#include "CtrlNotify.h"
#include "Dc.h"
#include "DialogTemplates.h"
#include "DlgAutoGuideHistory.h"
#include "FwClock.h"
#include "Gallery.h"
#include "GalleryGuideFrame.h"
#include "GdiObject.h"
#include "IconStrip.h"
#include "GuideDlgStrings.h"
#include "GuideFields.h"
#include "GuideSound.h"
#include "ImgOpClass.h"
#include "MsgBox.h"
#include "OwnerDraw.h"
#include "PrcAutoLevel.h"
#include "Registry.h"
#include "Resources.h"
#include "SliderCtl.h"
#include "SysColors.h"
#include "VelImage.h"
#include "ui_1779_BarAOGuideStatus.h"

AFX_REGISTER_RESOURCES("guidedlg")
AFX_DIALOG_TEMPLATE(1779, Dlg1779)

namespace {

constexpr const char* kStatusBarSection = "BarAOGuideStatus";
constexpr const char* kLostStar = "ガイド星を見失いました。オートガイドを停止します。";
constexpr const char* kCorrectionOver = "オートガイドの補正値が上限を超えました。オートガイドを停止します。";
constexpr const char* kAborted = "ｵｰﾄｶﾞｲﾄﾞ中止";
// Screen pixels per image pixel: a frame 200 pixels wide shows 50 pixels of the guide image.
constexpr int kMagnification = 4;

constexpr UINT kAOGroup[] = {
    CBarAOGuideStatus::IDC_AO_GROUP,    CBarAOGuideStatus::IDC_MIRROR_LABEL, CBarAOGuideStatus::IDC_MIRROR_X,
    CBarAOGuideStatus::IDC_MIRROR_X_LABEL, CBarAOGuideStatus::IDC_MIRROR_Y, CBarAOGuideStatus::IDC_MIRROR_Y_LABEL,
    CBarAOGuideStatus::IDC_RATE_LABEL,  CBarAOGuideStatus::IDC_RATE,         CBarAOGuideStatus::IDC_RATE_UNIT,
    CBarAOGuideStatus::IDC_RMS_LABEL,   CBarAOGuideStatus::IDC_RMS,          CBarAOGuideStatus::IDC_RMS_UNIT,
    CBarAOGuideStatus::IDC_COUNT_LABEL, CBarAOGuideStatus::IDC_COUNT_RATIO,  CBarAOGuideStatus::IDC_DITHER,
};

HWND Slider(CWnd* dlg)
{
    CWnd* w = dlg->GetDlgItem(CBarAOGuideStatus::IDC_LEVEL_SLIDER);
    return w ? w->GetSafeHwnd() : nullptr;
}

}  // namespace

// The two level spins share one handler, which tells them apart by the control id in the
// notification.
BEGIN_MESSAGE_MAP(CBarAOGuideStatus, CPicSampleDialog)
    ON_WM_PAINT()
    ON_WM_TIMER()
    ON_WM_DESTROY()
    ON_WM_CTLCOLOR()
    ON_BN_CLICKED(IDC_STOP_START, OnBaoBtnStopStart)
    ON_BN_CLICKED(IDC_HISTORY, OnBaoBtnHistory)
    ON_BN_CLICKED(IDC_CLOSE, OnBaoBtnClose)
    ON_BN_CLICKED(IDC_LEVEL_AUTO, OnLevelAutoAdjust)
    ON_BN_CLICKED(IDC_DITHER, OnBaoChkDither)
    ON_BN_CLICKED(IDC_FAN_ON, OnBaoChkFanon)
    ON_EN_CHANGE(IDC_LEVEL_MIN, OnChangeBaoEdtLevelMin)
    ON_EN_CHANGE(IDC_LEVEL_MAX, OnChangeBaoEdtLevelMax)
    ON_NOTIFY(UDN_DELTAPOS, IDC_LEVEL_MIN_SPIN, OnDeltaposBaoSpnLevel)
    ON_NOTIFY(UDN_DELTAPOS, IDC_LEVEL_MAX_SPIN, OnDeltaposBaoSpnLevel)
    ON_MESSAGE(CUSTOM_SLIDER_THUMB1, OnSlideMin)
    ON_MESSAGE(CUSTOM_SLIDER_THUMB2, OnSlideMax)
    ON_MESSAGE(WM_AO_GUIDE_PICTURE, OnAOPicture)
END_MESSAGE_MAP()

CBarAOGuideStatus::CBarAOGuideStatus(CCat* cat, CGamma* gamma, CWnd* owner)
    : CPicSampleDialog(IDD, nullptr), m_pCat(cat), m_pOwner(owner), m_pParent(owner)
{
    SetGammaPtr(gamma);
    // Both intervals are milliseconds for SetTimer, so 2500 polls the worker every 2.5 seconds.
    m_nStatusInterval = CRegistry::Read("AutoGuide", "StatusInterval", 2500);
    m_nDitherInterval = CRegistry::Read("AutoGuide", "DitherInterval", 20000);
    // A stored zero or negative number is replaced; cast to UINT for the timer, -1 would become an
    // enormous interval.
    if (m_nStatusInterval < 1) m_nStatusInterval = 2500;
    if (m_nDitherInterval < 1) m_nDitherInterval = 20000;
}

CBarAOGuideStatus::~CBarAOGuideStatus()
{
    // Done here, while the object is still a CBarAOGuideStatus, so that this class's OnDestroy
    // runs with its members intact.
    if (GetSafeHwnd()) DestroyWindow();
}

BOOL CBarAOGuideStatus::Create(CWnd* parent)
{
    // A parent is required on this path; GalleryStatus, which has none, calls the base class's
    // Create instead.
    if (!parent) return FALSE;
    m_pParent = parent;
    return CPicSampleDialog::Create(IDD, parent);
}

// Showing creates the window on first use and runs Init, so each show begins a new guiding
// session. Hiding keeps the window for the next one, but returns FALSE and leaves it up when
// BeforeClose cannot end the worker.
BOOL CBarAOGuideStatus::Show(CWnd* parent, BOOL show)
{
    if (parent) m_pParent = parent;
    if (show) {
        m_bShown = TRUE;
        if (!GetSafeHwnd() && !Create(m_pParent)) {
            m_bShown = FALSE;
            return FALSE;
        }
        ShowWindow(SW_SHOW);
        Init();
        return TRUE;
    }
    if (!m_bClosed && GetSafeHwnd() && !BeforeClose()) return FALSE;
    m_bShown = FALSE;
    if (GetSafeHwnd()) ShowWindow(SW_HIDE);
    return TRUE;
}

BOOL CBarAOGuideStatus::OnInitDialog()
{
    CPicSampleDialog::OnInitDialog();
    UpdateRegistry(FALSE, kStatusBarSection);
    return TRUE;
}

void CBarAOGuideStatus::UpdateRegistry(BOOL save, const char* section)
{
    CPicSampleDialog::UpdateRegistry(save, section ? section : kStatusBarSection);
}

// ---- levels

void CBarAOGuideStatus::RefreshLevelFields() { WriteLevelFields(*this, IDC_LEVEL_MIN, IDC_LEVEL_MAX); }

void CBarAOGuideStatus::ReadLevelFields()
{
    CString low, high;
    GetDlgItemText(IDC_LEVEL_MIN, low);
    GetDlgItemText(IDC_LEVEL_MAX, high);
    // Text that does not begin with a number reads as 0. The edit and spin handlers therefore
    // return on an empty field before calling this.
    m_nLevelMin = static_cast<int>(std::strtol(low.GetString(), nullptr, 10));
    m_nLevelMax = static_cast<int>(std::strtol(high.GetString(), nullptr, 10));
}

void CBarAOGuideStatus::SetThumbs()
{
    AGBarCustomSetSliderPos1(Slider(this), PositionOfLevel(m_nLevelMin), TRUE);
    AGBarCustomSetSliderPos2(Slider(this), PositionOfLevel(m_nLevelMax), TRUE);
}

// The end that was changed gives way to the other, then is held to the levels at the slider's two
// ends. A minimum of 500 over a maximum of 400 becomes 399, before that limit is applied.
void CBarAOGuideStatus::OrderAndClamp(bool minimumChanged)
{
    if (minimumChanged && m_nLevelMin > m_nLevelMax) m_nLevelMin = m_nLevelMax - 1;
    if (!minimumChanged && m_nLevelMax < m_nLevelMin) m_nLevelMax = m_nLevelMin + 1;
    const double low = LevelAtPosition(0), high = LevelAtPosition(150);
    int& v = minimumChanged ? m_nLevelMin : m_nLevelMax;
    // std::clamp is undefined when its lower bound exceeds the upper, so the two slider ends are
    // sorted first.
    v = static_cast<int>(std::clamp(static_cast<double>(v), std::min(low, high), std::max(low, high)));
}

// Reads the levels back from the fields, not from the members, so a caller that has changed
// m_nLevelMin or m_nLevelMax must write the fields first or the change is lost. Until UpdateStatus
// has built a sample there is nothing to redraw.
void CBarAOGuideStatus::ChangeLevel()
{
    if (!m_pSample || !m_pSource) return;
    ReadLevelFields();
    ApplyLevels(*m_pSource);
    MakeSampleImage(TRUE);
    InvalidateRect(&m_rcFrame, FALSE);
}

LRESULT CBarAOGuideStatus::OnSlideMin(WPARAM position, LPARAM)
{
    // Before the first guide frame there is no reference: the field keeps its value.
    if (!TakeThumb(TRUE, LOWORD(position))) return 0;
    RefreshLevelFields();
    ChangeLevel();
    return 0;
}

LRESULT CBarAOGuideStatus::OnSlideMax(WPARAM position, LPARAM)
{
    if (!TakeThumb(FALSE, LOWORD(position))) return 0;
    RefreshLevelFields();
    ChangeLevel();
    return 0;
}

void CBarAOGuideStatus::OnDeltaposBaoSpnLevel(NMHDR* header, LRESULT* result)
{
    *result = 1;
    // The nonzero result set above stops the spin control from moving its own position, since this
    // handler writes the field itself.
    const bool minimum = header->idFrom == IDC_LEVEL_MIN_SPIN;
    CString text;
    GetDlgItemText(minimum ? IDC_LEVEL_MIN : IDC_LEVEL_MAX, text);
    if (text.IsEmpty()) return;
    ReadLevelFields();
    // A negative delta raises the level: 1200 becomes 1300, a positive one makes it 1100. With a
    // maximum of 1250, OrderAndClamp would turn that 1300 into 1249.
    const int step = reinterpret_cast<NMUPDOWN*>(header)->iDelta < 0 ? 100 : -100;
    (minimum ? m_nLevelMin : m_nLevelMax) += step;
    OrderAndClamp(minimum);
    RefreshLevelFields();
    SetThumbs();
    ChangeLevel();
}

void CBarAOGuideStatus::OnChangeBaoEdtLevelMin()
{
    CString text;
    GetDlgItemText(IDC_LEVEL_MIN, text);
    // Writing the field from code raises the change notice too, and the flag keeps that from being
    // taken for typing. An empty field is an entry not yet begun.
    if (m_bWritingLevels || text.IsEmpty()) return;
    ReadLevelFields();
    const int typed = m_nLevelMin;
    OrderAndClamp(true);
    // Rewritten only when the number had to be corrected; replacing the text on each keystroke
    // would throw the caret back to the start.
    if (typed != m_nLevelMin) RefreshLevelFields();
    ChangeLevel();
    SetThumbs();
}

void CBarAOGuideStatus::OnChangeBaoEdtLevelMax()
{
    CString text;
    GetDlgItemText(IDC_LEVEL_MAX, text);
    if (m_bWritingLevels || text.IsEmpty()) return;
    ReadLevelFields();
    const int typed = m_nLevelMax;
    // Here the maximum gives way: 250 typed over a minimum of 300 becomes 301.
    OrderAndClamp(false);
    if (typed != m_nLevelMax) RefreshLevelFields();
    ChangeLevel();
    SetThumbs();
}

void CBarAOGuideStatus::OnLevelAutoAdjust()
{
    if (!m_pSource || m_pSource->IsEmpty()) return;
    {
        // The source is the guide picture that the worker shares, so it is measured under the
        // lock.
        CSingleLock lock(&m_GuideLock, TRUE);
        TakeAutoLevels(*m_pSource);
    }
    RefreshLevelFields();
    // The same marks the thumbs take for a new guide frame in UpdateStatus.
    AGBarCustomSetSliderPos1(Slider(this), 25, TRUE);
    AGBarCustomSetSliderPos2(Slider(this), 125, TRUE);
    ChangeLevel();
}

void CBarAOGuideStatus::EnableLevels(BOOL enable)
{
    for (UINT id : {UINT(IDC_LEVEL_SLIDER), UINT(IDC_LEVEL_MIN), UINT(IDC_LEVEL_MAX), UINT(IDC_LEVEL_MIN_SPIN),
                    UINT(IDC_LEVEL_MAX_SPIN), UINT(IDC_LEVEL_AUTO)})
        EnableGuideItem(this, id, enable);
}

void CBarAOGuideStatus::EnableAOGroup(BOOL enable)
{
    for (UINT id : kAOGroup) EnableGuideItem(this, id, enable);
}

// ---- start and status

void CBarAOGuideStatus::Init()
{
    HWND slider = Slider(this);
    AGBarCustomShowSliderScale(slider, TRUE, FALSE);
    AGBarCustomSetSliderScale(slider, 10, FALSE);
    // With the thumbs at 25 and 125 there are 25 positions to spare beyond each level.
    AGBarCustomSetSliderRange(slider, 0, 150, FALSE);
    AGBarCustomSetSliderPos1(slider, 25, FALSE);
    AGBarCustomSetSliderPos2(slider, 125, TRUE);
    m_bWritingLevels = TRUE;
    SetDlgItemText(IDC_LEVEL_MIN, "");
    SetDlgItemText(IDC_LEVEL_MAX, "");
    m_bWritingLevels = FALSE;
    // There is no picture to adjust yet; UpdateStatus enables these once a frame has arrived.
    EnableLevels(FALSE);
    for (UINT id : {UINT(IDC_PROGRESS_TEXT), UINT(IDC_DX), UINT(IDC_DY), UINT(IDC_MIRROR_X), UINT(IDC_MIRROR_Y),
                    UINT(IDC_RATE), UINT(IDC_RMS), UINT(IDC_COUNT_RATIO)})
        SetDlgItemText(static_cast<int>(id), "");

    {
        CSingleLock lock(&m_GuideLock, TRUE);
        m_pGuideImage = std::make_unique<CVelImage>();
    }
    // The picture of an earlier session no longer exists, so no pointer to it may stay behind.
    SetCurrentImage(nullptr);
    m_bLevelRef = FALSE;
    m_dLevelRefMin = m_dLevelRefMax = 0.0;

    // Both records start from their defaults, so nothing of an earlier session shows through when
    // there is no CCat to fill them.
    m_Camera = CCcdCamera();
    m_Record = CCcdAutoGuide();
    if (m_pCat) {
        m_pCat->CcdGetCameraInfo(&m_Camera, 1);
        m_pCat->CcdGetAutoGuideResult(&m_Record, nullptr, 1);
    }

    CRect client;
    GetClientRect(&client);
    SetWindowPos(nullptr, 0, 0, m_Record.AOMode ? kWidthAO : kWidthRelay, client.Height(),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    // The first report after the start is passed over by UpdateStatus, which clears this flag and
    // returns.
    m_bSkipNextUpdate = TRUE;
    m_bGuiding = TRUE;
    m_bAORunning = TRUE;
    m_bXOver = m_bYOver = FALSE;
    m_bClosed = FALSE;
    // Turns sensor coordinates into positions within the frame that was read out: a star at 512.5
    // with the frame's left at 480 sits at 32.5.
    m_dStarX = m_Record.CoordX - m_Record.ReadRect.left;
    m_dStarY = m_Record.CoordY - m_Record.ReadRect.top;

    SetDlgItemText(IDC_STOP_START, GuideDlgString(IDS_GUIDEDLG_STOP));
    // Close stays off while guiding runs; Pause turns it on.
    EnableGuideItem(this, IDC_CLOSE, FALSE);
    EnableAOGroup(m_pCat && m_pCat->CcdIsAOInstalled(0) ? TRUE : FALSE);
    if (m_pHistory) m_pHistory->Clear();
    // The fan is off for AO guiding, and BeforeClose turns it on again.
    if (m_Record.AOMode && m_pCat) m_pCat->CcdDisableFan(&m_Record, 1);

    {
        CSingleLock lock(&m_GuideLock, TRUE);
        // Cleared before the worker learns the address below, so the first poll cannot act on a
        // leftover report.
        m_nStatus = 0;
    }
    if (m_pCat) {
        // The worker gets the address of the word before it starts; BeforeClose and OnDestroy
        // replace it with null after the end.
        m_pCat->CcdSetAGFlag(&m_nStatus, 4, 1);
        // The worker posts its AO picture notices to this window, which paints them.
        m_pCat->CcdAutoGuideStart(&m_Record, m_pGuideImage.get(), 1, &m_GuideLock, GetSafeHwnd());
    }
    AfxApplyControlColors(this);
    SetTimer(kStatusTimer, static_cast<UINT>(m_nStatusInterval), nullptr);
}

// Reads and clears under a single lock. With two separate locks, a report written between them
// would be wiped unseen.
int CBarAOGuideStatus::TakeStatus()
{
    CSingleLock lock(&m_GuideLock, TRUE);
    const int value = m_nStatus;
    m_nStatus = 0;
    return value;
}

void CBarAOGuideStatus::OnTimer(UINT_PTR id)
{
    if (id == kDitherTimer) {
        // Each tick swaps between guiding and pausing: at 20000 the AO runs for 20 seconds, then
        // rests for 20.
        m_bAORunning = !m_bAORunning;
        if (m_pCat) {
            if (m_bAORunning)
                m_pCat->CcdAOGuideResume(&m_Record, 1);
            else
                m_pCat->CcdAOGuidePause(&m_Record, 1);
        }
        return;
    }
    // HandleStatus may put up a message box, whose own message loop goes on delivering timer
    // messages; without the flag a second report could be handled while the first box stands.
    if (id != kStatusTimer || m_bTimerBusy) return;
    m_bTimerBusy = TRUE;
    HandleStatus(TakeStatus());
    m_bTimerBusy = FALSE;
}

void CBarAOGuideStatus::Message(const char* text)
{
    if (m_pOwner && m_pOwner->GetSafeHwnd())
        m_pOwner->MessageBox(text, nullptr, MB_OK);
    else
        AfxMessageBox(text, MB_OK);
}

void CBarAOGuideStatus::HandleStatus(int status)
{
    // UpdateStatus needs the code to tell 1, a new result, from -3, which refreshes only the
    // picture.
    m_nLastStatus = status;
    switch (status) {
    case 0: return;
    case 1:
    // Neither code ends the guiding, unlike those below.
    case -3: UpdateStatus(); return;
    case -2:
        GuidePlaySound(m_pCat, GUIDE_SOUND_CORRECTION_OVER);
        // The box appears only if the record asks to abort on loss, but the guiding is paused
        // below in either case.
        if (m_Record.AbortIfLost) Message(kCorrectionOver);
        break;
    case -1:
        GuidePlaySound(m_pCat, GUIDE_SOUND_LOST_STAR);
        if (m_Record.AbortIfLost) Message(kLostStar);
        break;
    default:
        // Any other code stops the guiding with the sound alone: no box and no abort text.
        GuidePlaySound(m_pCat, GUIDE_SOUND_ABORT);
        if (m_bGuiding) Pause();
        return;
    }
    GuidePlaySound(m_pCat, GUIDE_SOUND_ABORT);
    if (m_bGuiding) Pause();
    SetDlgItemText(IDC_PROGRESS_TEXT, kAborted);
}

void CBarAOGuideStatus::UpdateStatus()
{
    if (m_bSkipNextUpdate) {
        m_bSkipNextUpdate = FALSE;
        return;
    }
    if (m_nLastStatus == 1 && m_pCat) {
        CCcdAutoGuide result;
        // 2048 is the middle of the 0 to 4095 range and reads as 50 percent, so a mirror value
        // that the call does not fill in shows as centred.
        result.TiltX = result.TiltY = 2048;
        m_pCat->CcdGetAutoGuideResult(&result, nullptr, 1);
        const double dX = result.CoordX - result.RefX, dY = result.CoordY - result.RefY;
        // The size of the offset counts, not its sign: with a limit of 0.5 both +0.6 and -0.6 are
        // over, while exactly 0.5 is not.
        const BOOL xOver = std::fabs(dX) > result.SenseX, yOver = std::fabs(dY) > result.SenseY;
        CString text;
        text.Format("%+.2f", dX);
        SetDlgItemText(IDC_DX, text);
        text.Format("%+.2f", dY);
        SetDlgItemText(IDC_DY, text);
        // The whole record is replaced, AOMode included, and that decides which parts below run.
        m_Record = result;
        m_dStarX = m_Record.CoordX - m_Record.ReadRect.left;
        m_dStarY = m_Record.CoordY - m_Record.ReadRect.top;
        if (m_pHistory) m_pHistory->Add({dX, dY});
        // OnCtlColor picks the text colour from these flags, so the colours are applied again only
        // when one of them flips.
        if (xOver != m_bXOver || yOver != m_bYOver) {
            m_bXOver = xOver;
            m_bYOver = yOver;
            AfxApplyControlColors(this);
        }
        if (m_Record.AOMode) {
            text.Format("%.2f", m_Record.AORate);
            SetDlgItemText(IDC_RATE, text);
            // Whole percent, cut and not rounded: 4095 gives 100 and 1024 gives 25.
            text.Format("%d", m_Record.TiltX * 100 / 4095);
            SetDlgItemText(IDC_MIRROR_X, text);
            text.Format("%d", m_Record.TiltY * 100 / 4095);
            SetDlgItemText(IDC_MIRROR_Y, text);
            EnableGuideItem(this, IDC_MIRROR_X, m_bAORunning);
            EnableGuideItem(this, IDC_MIRROR_Y, m_bAORunning);
            // Root of the mean: a sum of 2.0 over 50 steps shows 0.20. Before the first step the
            // field is blank, which also avoids dividing by zero.
            if (m_Record.AOStepCount > 0) {
                text.Format("%.2f", std::sqrt(m_Record.AOErrorSum / m_Record.AOStepCount));
                SetDlgItemText(IDC_RMS, text);
            } else {
                SetDlgItemText(IDC_RMS, "");
            }
            // With no reference count the field keeps its last text; otherwise 900 against 1000
            // shows 0.90.
            if (m_Record.RefCount != 0.0) {
                text.Format("%.2f", m_Record.Count / m_Record.RefCount);
                SetDlgItemText(IDC_COUNT_RATIO, text);
            }
        }
    }
    if (m_Record.AOMode) return;  // the worker's AO picture is painted on its notice
    BOOL haveImage = FALSE;
    {
        // Held until the sample has been made, because the levels and the sample are both taken
        // from the picture the worker shares.
        CSingleLock lock(&m_GuideLock, TRUE);
        if (m_pGuideImage && !m_pGuideImage->IsEmpty()) {
            haveImage = TRUE;
            double low = m_pGuideImage->GetLevelMin(0), high = m_pGuideImage->GetLevelMax(0);
            KeepLevelsWithinSamples(m_pGuideImage->GetOrgBitsPixel(), &low, &high);
            m_pGuideImage->SetLevel(0, low, high);
            // The members hold whole numbers for the fields, so 812.7 shows as 812 while the
            // picture keeps the fraction.
            m_nLevelMin = static_cast<int>(low);
            m_nLevelMax = static_cast<int>(high);
            if (!m_bLevelRef) {
                // The first guide frame gives the slider its reference.
                m_dLevelRefMin = low;
                m_dLevelRefMax = high;
                m_bLevelRef = TRUE;
            }
            m_bSkipNextUpdate = FALSE;
            AGBarCustomSetSliderPos1(Slider(this), 25, TRUE);
            AGBarCustomSetSliderPos2(Slider(this), 125, TRUE);
            RefreshLevelFields();
            SetCurrentImage(m_pGuideImage.get());
            SetSelectionRect(CRect());
            InitSample();
            MakeSampleImage(TRUE);
            InvalidateRect(&m_rcFrame, FALSE);
        }
    }
    EnableLevels(haveImage);
}

// ---- commands

void CBarAOGuideStatus::Pause()
{
    CWaitCursor wait;
    m_bGuiding = FALSE;
    // The copy held here is as old as the last poll, so it is read again before it goes back with
    // the pause.
    if (m_pCat) m_pCat->CcdGetAutoGuideInfo(&m_Record, 1);
    // Stopped before the worker pauses, so that no further poll starts for a guiding that is
    // ending.
    KillTimer(kStatusTimer);
    SetDlgItemText(IDC_STOP_START, GuideDlgString(IDS_GUIDEDLG_START));
    if (m_pCat) m_pCat->CcdAutoGuidePause(&m_Record, 1);
    // What the worker reported until it paused belongs to the guiding that ends here (a star lost again while
    // the box about losing it stood): the next start must not end on it once more.
    TakeStatus();
    EnableGuideItem(this, IDC_CLOSE, TRUE);
}

void CBarAOGuideStatus::OnBaoBtnStopStart()
{
    if (m_bGuiding) {
        Pause();
        return;
    }
    m_bGuiding = TRUE;
    // Read, clear, write back, resume, in this order: the worker's current settings are kept,
    // while the state and result of the guiding that ended are wiped before it runs on.
    if (m_pCat) m_pCat->CcdGetAutoGuideInfo(&m_Record, 1);
    SetDlgItemText(IDC_STOP_START, GuideDlgString(IDS_GUIDEDLG_STOP));
    m_Record.GuideState = 0;
    m_Record.GuideResult = 0;
    if (m_pCat) {
        m_pCat->CcdSetAutoGuideInfo(&m_Record, 1);
        m_pCat->CcdAutoGuideResume(&m_Record, 1);
    }
    // Pause killed this timer, so without a new one no report would be taken.
    SetTimer(kStatusTimer, static_cast<UINT>(m_nStatusInterval), nullptr);
    EnableGuideItem(this, IDC_CLOSE, FALSE);
}

void CBarAOGuideStatus::OnBaoBtnHistory()
{
    if (m_pHistory) m_pHistory->Show(TRUE, m_Record.SenseX, m_Record.SenseY);
}

void CBarAOGuideStatus::OnBaoBtnClose()
{
    // The question is asked only when message boxes are switched on; otherwise the window closes
    // straight away.
    if (m_pCat && m_pCat->GetShowMsgBox() && AfxMessageBox(GuideDlgString(IDS_GUIDEDLG_END_CONFIRM), MB_YESNO) != IDYES)
        return;
    Show(nullptr, FALSE);
}

// Takes the same question and shutdown as Close; ending the dialog directly would bypass
// BeforeClose.
void CBarAOGuideStatus::OnCancel() { OnBaoBtnClose(); }

void CBarAOGuideStatus::OnBaoChkDither()
{
    auto* check = static_cast<CButton*>(GetDlgItem(IDC_DITHER));
    if (check && check->GetCheck() == BST_CHECKED) {
        SetTimer(kDitherTimer, static_cast<UINT>(m_nDitherInterval), nullptr);
        return;
    }
    KillTimer(kDitherTimer);
    // The box may be cleared during a resting phase, so the AO is resumed whichever phase it was
    // in.
    m_bAORunning = TRUE;
    if (m_pCat) m_pCat->CcdAOGuideResume(&m_Record, 1);
}

void CBarAOGuideStatus::OnBaoChkFanon()
{
    auto* check = static_cast<CButton*>(GetDlgItem(IDC_FAN_ON));
    if (!m_pCat || !check) return;
    if (check->GetCheck() == BST_CHECKED)
        m_pCat->CcdEnableFan(&m_Record, 1);
    else
        m_pCat->CcdDisableFan(&m_Record, 1);
}

// Asks the worker to end, waits for it, and only then takes down what it shares with the window. A
// FALSE means it was still running when the time ran out.
BOOL CBarAOGuideStatus::BeforeClose()
{
    if (m_pCat) {
        m_pCat->CcdAutoGuideEnd(1);
        CWaitCursor wait;
        const DWORD begin = GetTickCount();
        while (WorkerGuiding()) {
            // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to
            // 0x10 is 32 ms.
            if (GetTickCount() - begin >= DWORD(m_nCloseWaitMs)) {
                AfxMessageBox(GuideDlgString(IDS_GUIDEDLG_GUIDE_NOT_ENDED), MB_ICONSTOP);
                // Returns before anything is released, since the worker may still write the status
                // word and the picture.
                return FALSE;
            }
            m_pCat->CcdWaitTimeLoop(0.1, 1);
            // Messages are handled during the wait, so the window goes on painting.
            AfxPumpMessages();
        }
        m_pCat->CcdSetAGFlag(nullptr, 4, 1);
        if (m_Record.AOMode) m_pCat->CcdEnableFan(&m_Record, 1);
    }
    KillTimer(kStatusTimer);
    KillTimer(kDitherTimer);
    // Matches the timer killed above, so the next session does not open with a ticked box and no
    // dithering.
    if (auto* check = static_cast<CButton*>(GetDlgItem(IDC_DITHER))) check->SetCheck(BST_UNCHECKED);
    m_bGuiding = FALSE;
    SetCurrentImage(nullptr);
    // The samples are owned here. Nulling the pointers and clearing m_bDibReady makes OnPaint fall
    // back to a plain face and ChangeLevel do nothing.
    delete m_pSample;
    m_pSample = nullptr;
    delete m_pSampleOrg;
    m_pSampleOrg = nullptr;
    m_bDibReady = FALSE;
    UpdateRegistry(TRUE, kStatusBarSection);
    if (m_pHistory) m_pHistory->Show(FALSE);
    // Tells Show and OnDestroy that the worker has already been ended.
    m_bClosed = TRUE;
    return TRUE;
}

BOOL CBarAOGuideStatus::WorkerGuiding() { return m_pCat && m_pCat->CcdIsInAutoGuide(1) ? TRUE : FALSE; }

void CBarAOGuideStatus::OnDestroy()
{
    KillTimer(kStatusTimer);
    KillTimer(kDitherTimer);
    // Without a picture Init has not run and there is nothing to stop; after BeforeClose it is
    // stopped already.
    if (m_pCat && m_pGuideImage && !m_bClosed) {
        // Still guiding: the worker stops before the word and the picture it writes go away.
        m_pCat->CcdAutoGuideEnd(1);
        const DWORD begin = GetTickCount();
        while (WorkerGuiding() && GetTickCount() - begin < DWORD(m_nCloseWaitMs)) m_pCat->CcdWaitTimeLoop(0.1, 1);
        m_pCat->CcdSetAGFlag(nullptr, 4, 1);
    }
    {
        CSingleLock lock(&m_GuideLock, TRUE);
        // The base class points at the guide picture, so that pointer goes before the picture
        // does.
        SetCurrentImage(nullptr);
        m_pGuideImage.reset();
    }
    UpdateRegistry(TRUE, kStatusBarSection);
    CPicSampleDialog::OnDestroy();
}

// ---- progress

void CBarAOGuideStatus::InitProgress(int max)
{
    if (auto* bar = static_cast<CProgressCtrl*>(GetDlgItem(IDC_PROGRESS))) bar->SetRange32(0, max);
    SetDlgItemText(IDC_PROGRESS_TEXT, "");
}

void CBarAOGuideStatus::SetProgressVal(int value)
{
    if (auto* bar = static_cast<CProgressCtrl*>(GetDlgItem(IDC_PROGRESS))) bar->SetPos(value);
}

void CBarAOGuideStatus::SetProgressMsg(const char* text) { SetDlgItemText(IDC_PROGRESS_TEXT, text ? text : ""); }

void CBarAOGuideStatus::EndProgress()
{
    SetDlgItemText(IDC_PROGRESS_TEXT, "");
    SetProgressVal(0);
}

// ---- painting

CBrush* CBarAOGuideStatus::OnCtlColor(CDC* dc, CWnd* wnd, UINT)
{
    if (!wnd) return nullptr;
    const int id = wnd->GetDlgCtrlID();
    // The over-limit red stands on the field's window colour: under the red style, where it would vanish,
    // the value keeps a colour of the style that reads.
    const COLORREF over = AfxGraphColor(kOverColor, GetSysColor(COLOR_WINDOW));
    if (id == IDC_DX) dc->SetTextColor(m_bXOver ? over : GetSysColor(COLOR_WINDOWTEXT));
    if (id == IDC_DY) dc->SetTextColor(m_bYOver ? over : GetSysColor(COLOR_WINDOWTEXT));
    return nullptr;
}

LRESULT CBarAOGuideStatus::OnAOPicture(WPARAM, LPARAM)
{
    // Only marks the frame as stale; the drawing itself is left to OnPaint, in the window's own
    // thread.
    InvalidateRect(&m_rcFrame, FALSE);
    return 0;
}

// Gives the labels in the order left, right, top, bottom. Bit 1 puts DEC on the horizontal axis,
// bit 2 swaps the RA signs and bit 4 the DEC signs: 3 gives DEC+, DEC-, RA-, RA+.
void CBarAOGuideStatus::DirectionLabels(BYTE bits, const char* labels[4])
{
    const char* ra[2] = {"RA+", "RA-"};
    const char* dec[2] = {"DEC+", "DEC-"};
    if (bits & 2) std::swap(ra[0], ra[1]);
    if (bits & 4) std::swap(dec[0], dec[1]);
    const char** horizontal = (bits & 1) ? dec : ra;
    const char** vertical = (bits & 1) ? ra : dec;
    labels[0] = horizontal[0];
    labels[1] = horizontal[1];
    labels[2] = vertical[0];
    labels[3] = vertical[1];
}

void CBarAOGuideStatus::DrawCameraDir(CDC* dc)
{
    const char* labels[4];
    DirectionLabels(m_Record.CameraDirection, labels);
    CFont* font = GetFont();
    CFont* old = font ? dc->SelectObject(font) : nullptr;
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(255, 0, 0));
    const CRect r = m_rcFrame;
    const int cx = r.left + r.Width() / 2, cy = r.top + r.Height() / 2;
    const CSize left = dc->GetTextExtent(labels[0]), right = dc->GetTextExtent(labels[1]);
    const CSize top = dc->GetTextExtent(labels[2]), bottom = dc->GetTextExtent(labels[3]);
    dc->TextOut(r.left + 2, cy - left.cy / 2, labels[0]);
    dc->TextOut(r.right - 2 - right.cx, cy - right.cy / 2, labels[1]);
    dc->TextOut(cx - top.cx / 2, r.top + 1, labels[2]);
    dc->TextOut(cx - bottom.cx / 2, r.bottom - 1 - bottom.cy, labels[3]);
    if (m_bPseudoStar) {
        dc->SetTextColor(RGB(0, 255, 255));
        dc->TextOut(r.left + 2, r.top + 1, "DUMMY");
    }
    if (old) dc->SelectObject(old);
}

void CBarAOGuideStatus::OnPaint()
{
    CPaintDC dc(this);
    // Measured at each paint, because the handlers that invalidate the picture reuse m_rcFrame.
    if (CWnd* frame = GetDlgItem(IDC_PICTURE)) {
        frame->GetWindowRect(&m_rcFrame);
        ScreenToClient(&m_rcFrame);
    }
    const CRect r = m_rcFrame;
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    if (m_Record.AOMode && m_pCat) {
        dc.FillSolidRect(&r, RGB(0, 0, 0));
        // The worker's picture is drawn in the picture's own coordinates: through a bitmap of its size.
        CCcdCtrl* control = m_pCat->CcdCtrlCcd(1);
        if (control && m_aoDib.Create(this, r.Width(), r.Height()) && m_aoDib.GetDC()) {
            // Black first, so the bitmap holds nothing from an earlier paint where the worker's
            // picture leaves gaps. If nothing is drawn, the frame keeps its black fill.
            m_aoDib.GetDC()->FillSolidRect(0, 0, r.Width(), r.Height(), RGB(0, 0, 0));
            if (control->DrawAOPicture(m_aoDib.GetDC()))
                dc.BitBlt(r.left, r.top, r.Width(), r.Height(), m_aoDib.GetDC(), 0, 0, SRCCOPY);
        }
    } else if (m_pSample && m_bDibReady) {
        UpdateImageBuffer(&m_dib, nullptr, 0);
        CDC* source = m_dib.GetDC();
        // The star sits in the middle, magnified four times.
        const double sw = double(r.Width()) / kMagnification, sh = double(r.Height()) / kMagnification;
        // Left and top of the visible part in image pixels: with 50 pixels visible, a star at 32.5
        // starts the view at 7.5.
        const double sx = m_dStarX - sw / 2.0, sy = m_dStarY - sh / 2.0;
        const int w = m_pSample->GetWidth(), h = m_pSample->GetHeight();
        // Cuts the view to the image. A star at x = 10 gives sx = -15, so the source starts at 0
        // and the target 15 * 4 = 60 pixels into the frame.
        const double fx0 = std::max(0.0, sx), fy0 = std::max(0.0, sy);
        const double fx1 = std::min(double(w), sx + sw), fy1 = std::min(double(h), sy + sh);
        if (source && fx1 > fx0 && fy1 > fy0) {
            const int dx0 = r.left + int(std::lround((fx0 - sx) * kMagnification));
            const int dy0 = r.top + int(std::lround((fy0 - sy) * kMagnification));
            const int dx1 = r.left + int(std::lround((fx1 - sx) * kMagnification));
            const int dy1 = r.top + int(std::lround((fy1 - sy) * kMagnification));
            // The image does not cover the whole frame, so the strip left free is painted first.
            if (dx0 > r.left || dy0 > r.top || dx1 < r.right || dy1 < r.bottom) dc.FillSolidRect(&r, face);
            dc.SetStretchBltMode(WHITEONBLACK);
            dc.StretchBlt(dx0, dy0, dx1 - dx0, dy1 - dy0, source, int(fx0), int(fy0), int(std::ceil(fx1 - fx0)),
                          int(std::ceil(fy1 - fy0)), SRCCOPY);
        } else {
            dc.FillSolidRect(&r, face);
        }
    } else {
        dc.FillSolidRect(&r, face);
    }
    // Drawn last, so the labels lie over the picture in both modes.
    DrawCameraDir(&dc);
}

// ---- gallery

namespace {
// Guiding through the relay: the guide frame of the simulated sky around the star, its levels and the
// star's offsets.
class CGalleryBar : public CBarAOGuideStatus {
public:
    // With no CCat, Init skips every worker call and the window can be filled by hand.
    CGalleryBar() : CBarAOGuideStatus(nullptr, nullptr, nullptr) {}
    void ShowGuiding()
    {
        CPoint star;
        {
            CSingleLock lock(&m_GuideLock, TRUE);
            m_pGuideImage = GalleryGuideFrame(&star);
            m_dStarX = star.x;
            m_dStarY = star.y;
        }
        // In AO mode UpdateStatus would return before it takes the guide picture.
        m_Record.AOMode = 0;
        CRect client;
        GetClientRect(&client);
        SetWindowPos(nullptr, 0, 0, kWidthRelay, client.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        // The frame, its levels and the level controls, as guide results bring them (the first result after
        // the start is passed over).
        UpdateStatus();
        UpdateStatus();
        // UpdateStatus reads offsets only through a CCat, so sample texts stand in for them here.
        const std::pair<UINT, const char*> texts[] = {{IDC_DX, "+0.42"}, {IDC_DY, "-0.17"}, {IDC_PROGRESS_TEXT, "稼動中"}};
        for (const auto& [id, text] : texts) SetDlgItemText(static_cast<int>(id), text);
    }
};

std::unique_ptr<CWnd> GalleryStatus()
{
    auto bar = std::make_unique<CGalleryBar>();
    if (!bar->CPicSampleDialog::Create(CBarAOGuideStatus::IDD, nullptr)) return nullptr;
    bar->ShowWindow(SW_SHOW);
    bar->Init();
    // Init has just set this timer; without it no poll can change the window while it is on show.
    bar->KillTimer(CBarAOGuideStatus::kStatusTimer);
    // Must follow Init, which replaces the guide picture with an empty one.
    bar->ShowGuiding();
    return bar;
}
}  // namespace

AFX_GALLERY_WINDOW("guidedlg", CBarAOGuideStatus::IDD, CBarAOGuideStatus, AFX_GALLERY_ONE_LOOK, GalleryStatus)
