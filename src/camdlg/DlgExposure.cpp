/*
 * Runs the camera exposure window: single frames, series of frames, and an editable batch list,
 * all handed to the CCat controller. Values move in steps: UpdateData copies controls to members,
 * UpdateExposure turns members into a CCcdExposure or back, and the shot or batch then goes to the
 * controller. SaveDDXVal and LoadDDXVal park the members in one slot for each camera, and Init
 * reloads the form from the active camera's slot. A status timer polls the controller and enables,
 * relabels or hides controls through UpdateStatus. While m_nQuiet is above zero, the handlers that
 * test it ignore notifications the window causes itself. The end of the code builds two sample
 * windows for the gallery.
 */
#include "DlgExposure.h"

#include <QLayout>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "App.h"
#include "Cat.h"
#include "CatCameraQuery.h"
#include "Controls.h"
#include "CtrlNotify.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "DlgCcdAbort.h"
#include "DlgExposureAutoSave.h"
#include "DlgExposureSubarray.h"
#include "Gallery.h"
#include "GalleryCat.h"
#include "Keys.h"
#include "MsgBox.h"
#include "NumericDDX.h"
#include "Registry.h"
#include "VelMessages.h"
#include "ui_21210_DlgExposure.h"
#include "DlgCcdFocus.h"
#include "UiInbox.h"


AFX_DIALOG_TEMPLATE(21210, Dlg21210)

namespace {

constexpr UINT kTimeChars = 7;
constexpr UINT kCountChars = 2;
// Edge in pixels of the smallest centred read-out; each further index doubles it, so index 1 is
// 256, 2 is 512 and 3 is 1024.
constexpr int kCenterBase = 256;
// Show reads the window position from this section, so this window appears where the focus window
// was last stored.
constexpr const char* kFocusSection = "DlgCcdFocus";

constexpr const char* kMainCamera = "撮像用";
constexpr const char* kGuideCamera = "ガイド用";
// The list index is used directly as the frame type, so the order must match CCD_FRAME_LIGHT,
// CCD_FRAME_DARK and CCD_FRAME_FLAT.
constexpr const char* kFrameTypes[] = {"ﾗｲﾄ", "ﾀﾞｰｸ", "ﾌﾗｯﾄ"};
// Index 0 is seconds and index 1 minutes; GetExposureTime and the registry check both test for 1.
constexpr const char* kUnits[] = {"秒", "分"};
constexpr const char* kNone = "なし";
constexpr const char* kAbortText = "中止(&E)";
constexpr const char* kExposeText = "撮像(&E)";
constexpr const char* kRunText = "実行(&R)";
constexpr const char* kDarkLine = "ﾀﾞｰｸ";

// The %f receives the controller's minimum time in CheckExposureTime, so a changed text must keep
// exactly one such field.
constexpr const char* kTextTimeMin = "露出時間には %f 以上の値を入力してください。";
constexpr const char* kTextCountMin = "撮影枚数には 1 以上の値を入力してください。";
constexpr const char* kTextSubArrayOut =
    "指定したｻﾌﾞｱﾚｲの範囲が、現在のﾋﾞﾆﾝｸﾞ範囲を外れているので撮影できません。";
constexpr const char* kTextCenterSingle =
    "ビニング[2x2]の設定では、選択したサイズの中央撮像はできません。\nどちらかの設定を変更してください。";
constexpr const char* kTextCenterBatch =
    "ビニング[2x2]の設定で、選択できない中央撮像が含まれています。\nバッチ編集で設定を変更してください。";
constexpr const char* kTextGuideDark = "ﾀﾞｰｸﾌﾚｰﾑを撮影するのでｵｰﾄｶﾞｲﾄﾞが中断します。\nよろしいですか?";
constexpr const char* kTextGuideCamera = "オートガイド中はガイド用 CCD では撮像できません。";
constexpr const char* kTextDarkFrame = "ﾀﾞｰｸﾌﾚｰﾑを撮像します。";

// Locked while the guide camera is chosen and guiding.
constexpr UINT kGuideLocked[] = {4356, 4357, 4022, 4023, 4237, 4358, 4006, 4359, 4025, 4026, 4360, 4024, 4027, 4178,
                                 4028, 4350, 4333, 4218, 4203, 4241, 4361, 4202, 4314, 4205, 4204, 4362, 4334, 4183};
// Enabled only while no camera job runs.
constexpr UINT kIdleOnly[] = {4355, 4188, 4356, 4357, 4022, 4237, 4023, 4358, 4006, 4359,
                              4026, 4025, 4360, 4024, 4202, 4362, 4334, 4183, 4181};

// The slots of a wheel record that hold filters (the record keeps their count beside its list).
int FilterSlots(const CCcdFturret& turret)
{
    // The smaller of the count and the list length is used, so an index below the result is valid
    // in m_Filters: a count of 5 with 8 listed gives 5, a count of 10 with 8 listed gives 8. A
    // count of zero falls back to the whole list.
    const int listed = int(turret.m_Filters.size());
    return turret.m_nReserved > 0 ? std::min(turret.m_nReserved, listed) : listed;
}

// The centred read-out size of a centre index (0 for none).
int CenterSize(int index) { return index > 0 ? kCenterBase << (index - 1) : 0; }

}  // namespace

// Time, count, auto dark and filter share one handler, because a change in any of them needs just
// a read and a write-back, which also carries it into a batch line being edited. The centre list
// shares the frame type handler, which refreshes the control states as well.
BEGIN_MESSAGE_MAP(CDlgExposure, CPicDialog)
    ON_BN_CLICKED(IDC_EXP_BTN_EXPOSE, OnExpExpose)
    ON_BN_CLICKED(IDC_EXP_BTN_FOCUS, OnExpFocus)
    ON_BN_CLICKED(IDC_EXP_BTN_OPTION, OnExpBtnOption)
    ON_BN_CLICKED(IDC_EXP_BTN_SUBARRAY, OnExpBtnSubarray)
    ON_BN_CLICKED(IDC_EXP_BTN_ADDBATCH, OnExpBtnAddBatch)
    ON_BN_CLICKED(IDC_EXP_CHK_EDITBATCH, OnExpChkEditBatch)
    ON_LBN_SELCHANGE(IDC_EXP_LST_BATCH, OnSelchangeExpLstBatch)
    ON_BN_CLICKED(IDC_EXP_BTN_RUNBATCH, OnExpBtnRunBatch)
    ON_BN_CLICKED(IDC_EXP_BTN_DELBATCH, OnExpBtnDelBatch)
    ON_CBN_SELCHANGE(IDC_EXP_CMB_CAMERA, OnSelchangeExpCmbCamera)
    ON_CBN_SELCHANGE(IDC_EXP_CMB_BINNING, OnSelchangeExpCmbBinning)
    ON_CBN_SELCHANGE(IDC_EXP_CMB_TYPE, OnSelchangeExpCmbType)
    ON_CBN_SELCHANGE(IDC_EXP_CMB_CENTER, OnSelchangeExpCmbType)
    ON_CBN_SELCHANGE(IDC_EXP_CMB_UNIT, OnSelchangeExpCmbUnit)
    ON_CBN_SELCHANGE(IDC_EXP_CMB_FILTER, OnSelchangeExpCmbFilter)
    ON_EN_CHANGE(IDC_EXP_EDT_TIME, OnSelchangeExpCmbFilter)
    ON_EN_CHANGE(IDC_EXP_EDT_COUNT, OnSelchangeExpCmbFilter)
    ON_BN_CLICKED(IDC_EXP_CHK_AUTODARK, OnSelchangeExpCmbFilter)
    ON_NOTIFY(UDN_DELTAPOS, IDC_EXP_SPN_TIME, OnDeltaposSpinTime)
    ON_NOTIFY(UDN_DELTAPOS, IDC_EXP_SPN_COUNT, OnDeltaposSpinCount)
    ON_WM_TIMER()
END_MESSAGE_MAP()

CDlgExposure::CDlgExposure(CCat* cat, UINT templateId, CWnd* parent) : CPicDialog(templateId, parent), m_pCat(cat)
{
    m_rcSelection.SetRectEmpty();
}

CDlgExposure::~CDlgExposure()
{
    // The window goes while this class's members still exist, since they are gone by the time the
    // base destructor runs.
    if (GetSafeHwnd()) DestroyWindow();
}

// ---- creation and showing

BOOL CDlgExposure::Create(CWnd* parent)
{
    if (!parent) return FALSE;
    if (!CPicDialog::Create(IDD, parent)) return FALSE;
    // The poll starts with the window; without it, the buttons would not follow a job that ends by
    // itself.
    SetTimer(kStatusTimer, kStatusTimerMs);
    return TRUE;
}

// Shows or hides the window, creating it on first use. A non-null parent is remembered for later
// calls, so callers may pass null afterwards. Hiding keeps the window and its contents.
BOOL CDlgExposure::Show(CWnd* parent, BOOL show)
{
    if (parent) m_pParent = parent;
    if (!show) {
        if (GetSafeHwnd()) ShowWindow(SW_HIDE);
        return TRUE;
    }
    if (GetSafeHwnd()) {
        // Init reloads the camera's values: what the form holds now is kept for it first.
        UpdateData(TRUE);
        // Init calls LoadDDXVal, which would otherwise bring back older values over those just
        // read from the controls.
        SaveDDXVal();
        CRegistry::Read(kFocusSection, "Position", this);
        ShowWindow(SW_SHOW);
        Init();
        return TRUE;
    }
    // No call to Init is needed on this path, because OnInitDialog runs it during creation.
    if (!Create(m_pParent)) return FALSE;
    CRegistry::Read(kFocusSection, "Position", this);
    ShowWindow(SW_SHOW);
    return TRUE;
}

void CDlgExposure::SetSelectionRect(CRect* rect)
{
    if (rect) m_rcSelection = *rect;
    else m_rcSelection.SetRectEmpty();
}

void CDlgExposure::SetBatchData(CCatBatch* batch)
{
    if (!batch) return;
    m_Batch = *batch;
    // The main camera's slot gets the batch too; otherwise the next Init for that camera would
    // load the slot's old batch over the new one.
    m_Values[0].batch = *batch;
}

// ---- values

double CDlgExposure::GetExposureTime() const { return m_nTimeUnit == 1 ? m_dExpTime * 60.0 : m_dExpTime; }

// The tick counts just for light and flat frames. With a dark frame chosen the result is FALSE
// even if m_bAutoDark is still set.
BOOL CDlgExposure::IsAutoDark() const
{
    return m_bAutoDark && (m_nFrameType == CCD_FRAME_LIGHT || m_nFrameType == CCD_FRAME_FLAT) ? TRUE : FALSE;
}

// Turns the inclusive corners of the form into a rectangle with exclusive right and bottom:
// columns 100 to 499 become left 100, right 500. An empty rectangle stands for the full frame.
void CDlgExposure::GetImageRect(CRect* rect) const
{
    if (!rect) return;
    if (m_bSubArray) rect->SetRect(m_nX1, m_nY1, m_nX2 + 1, m_nY2 + 1);
    else rect->SetRectEmpty();
}

// Gives the factor of a binning entry, or 1 for an index outside the list. The result is at least
// 1, so callers can divide by it.
int CDlgExposure::BinningFactor(int index) const
{
    if (index < 0 || index >= int(m_Camera.m_Binning.size())) return 1;
    return std::max(m_Camera.m_Binning[size_t(index)].m_nBinning, 1);
}

BOOL CDlgExposure::HasCenterImaging() const { return CcdCenterReadLimit(m_Camera) > 0 ? TRUE : FALSE; }

BOOL CDlgExposure::GuideCameraLocked()
{
    return m_pCat && m_nCcd == 1 && m_pCat->CcdIsInAutoGuideMode(1) ? TRUE : FALSE;
}

// Switches the sub-array off and sets its corners to the whole chip in binned, inclusive pixels.
// For a 765 x 510 chip at factor 2 that is 764 / 2 = 382 and 509 / 2 = 254. A camera without a
// size yields zeros rather than negative corners.
void CDlgExposure::ResetSubArray()
{
    const int f = BinningFactor(m_nBinningIdx);
    m_bSubArray = 0;
    m_nX1 = 0;
    m_nY1 = 0;
    m_nX2 = std::max(m_Camera.m_nImageWidth - 1, 0) / f;
    m_nY2 = std::max(m_Camera.m_nImageHeight - 1, 0) / f;
}

// Converts between the form's members and an exposure. With store set it reads the members, not
// the controls, so UpdateData(TRUE) must have run if the controls changed. Without store it fills
// the members and writes them to the controls.
void CDlgExposure::UpdateExposure(CCcdExposure& exposure, BOOL store)
{
    if (store) {
        // A wheel set up or turned since the list was filled (before the window's next status refresh): the
        // frame is taken through the wheel as it stands, and names that filter.
        if (WheelState() != m_strWheelShown) FillFilters();
        // A frame type list without a selection gives -1, which is taken as a light frame.
        exposure.m_nFrameType = m_nFrameType < 0 ? CCD_FRAME_LIGHT : m_nFrameType;
        exposure.m_dExpTime = GetExposureTime();
        // One factor serves both axes, and the colour mode comes from the same binning entry,
        // since two entries may share a factor and differ in mode.
        const int f = BinningFactor(m_nBinningIdx);
        exposure.m_nBinningX = exposure.m_nBinningY = f;
        exposure.m_nColorMode = m_nBinningIdx >= 0 && m_nBinningIdx < int(m_Camera.m_Binning.size())
                                    ? m_Camera.m_Binning[size_t(m_nBinningIdx)].m_nColorMode
                                    : 0;
        GetImageRect(&exposure.m_rcImage);
        exposure.m_nRepeat = m_nFrameCount;
        exposure.m_bAutoDark = IsAutoDark();
        exposure.m_bAutoSave = CDlgExposureAutoSave::IsAutoSave();
        // An edited batch line arrives here with its old contents, so the telescope and filter
        // fields are cleared before the filter is filled in again.
        exposure.m_bTelescope = 0;
        exposure.m_strObject.Empty();
        exposure.m_dRA = exposure.m_dDec = 0.0;
        exposure.m_dEquinox = 2000.0;
        exposure.m_nFocalLength = 0;
        exposure.m_dFocalRatio = 0.0;
        exposure.m_nFilterNo = 0;
        exposure.m_strFilterName.Empty();
        exposure.m_strFilterLabel.Empty();
        if (m_pCat && m_pCat->CcdIsFilterInstalled(0) && m_nFilterIdx >= 0) {
            CCcdFturret turret;
            m_pCat->CcdGetFturretInfo(&turret, m_nCcd);
            if (m_nFilterIdx < FilterSlots(turret)) {
                const CFilterItem& item = turret.m_Filters[size_t(m_nFilterIdx)];
                // Filter numbers count from 1 and 0 means no filter, so list index 2 is stored as
                // 3. Loading subtracts 1 again, which turns "no filter" into an empty selection of
                // -1.
                exposure.m_nFilterNo = m_nFilterIdx + 1;
                exposure.m_strFilterName = item.m_strName;
                exposure.m_strFilterLabel = item.m_strLabel;
            }
        }
        // A centred read-out is stored just for the first two binning entries. What is stored is
        // the list index, not the size in pixels; CenterSize does that conversion.
        const BOOL center = HasCenterImaging() && (m_nBinningIdx == 0 || m_nBinningIdx == 1) && m_nCenterIdx > 0;
        exposure.m_byCenterRead = static_cast<BYTE>(center ? m_nCenterIdx : 0);
        return;
    }

    m_nFrameType = exposure.m_nFrameType;
    // The unit on the form stays as it is and the value is converted to it: 120 s is shown as 2
    // when minutes are chosen.
    m_dExpTime = m_nTimeUnit == 1 ? exposure.m_dExpTime / 60.0 : exposure.m_dExpTime;
    // The entry of that factor, of the same colour mode where there is one.
    int found = -1;
    // The first entry with the right factor is kept as a fallback, and the search goes on until
    // the colour mode matches too. If no entry has the factor, the present binning stays.
    for (int i = 0; i < int(m_Camera.m_Binning.size()); ++i) {
        const CCcdBinning& b = m_Camera.m_Binning[size_t(i)];
        if (b.m_nBinning != exposure.m_nBinningX) continue;
        if (found < 0) found = i;
        if (b.m_nColorMode == exposure.m_nColorMode) {
            found = i;
            break;
        }
    }
    if (found >= 0) m_nBinningIdx = found;
    const CRect& r = exposure.m_rcImage;
    // An empty rectangle just clears the flag; the corner members keep their former values.
    if (!r.IsRectEmpty()) {
        m_bSubArray = 1;
        m_nX1 = r.left;
        m_nY1 = r.top;
        // Undoes the + 1 of GetImageRect, so an exclusive right of 500 becomes column 499 again.
        m_nX2 = r.right - 1;
        m_nY2 = r.bottom - 1;
    } else {
        m_bSubArray = 0;
    }
    m_nFrameCount = exposure.m_nRepeat;
    // A dark frame loads with the auto dark tick cleared, in line with IsAutoDark.
    m_bAutoDark = exposure.m_nFrameType == CCD_FRAME_DARK ? 0 : (exposure.m_bAutoDark ? 1 : 0);
    m_nFilterIdx = exposure.m_nFilterNo - 1;
    m_nCenterIdx = HasCenterImaging() ? exposure.m_byCenterRead : -1;
    UpdateSubArrayInfo();
    UpdateData(FALSE);
}

// Measures m_Shot, so the shot must be filled before the call; OnExpExpose asks for the size after
// UpdateExposure has run. Without a controller the size is 0.
LONGLONG CDlgExposure::CalcFileSize() { return m_pCat ? m_pCat->CcdGetFileSize(&m_Shot) : 0; }

LONGLONG CDlgExposure::CalcBatchFileSize() { return m_pCat ? m_pCat->CcdGetFileSize(&m_Batch) : 0; }

// ---- exchange and settings

BOOL CDlgExposure::UpdateData(BOOL save)
{
    // Writing a control can send the same change notification as the user's typing; the raised
    // count makes the handlers return early. It is a count and not a flag because such sections
    // nest, as when Init calls UpdateBatchList.
    ++m_nQuiet;
    const BOOL ok = CWnd::UpdateData(save);
    --m_nQuiet;
    // In edit mode a write to the controls also stores the form in the selected batch line. The
    // handlers rely on this when they call UpdateData(TRUE) followed by UpdateData(FALSE).
    if (!save) UpdateBatchContents();
    return ok;
}

void CDlgExposure::DoDataExchange(CDataExchange* dx)
{
    CPicDialog::DoDataExchange(dx);
    // The constructor accepts a template id, so a template without the camera list is allowed for;
    // m_nCameraIdx then stays unchanged.
    if (GetDlgItem(IDC_EXP_CMB_CAMERA)) DDX_CBIndex(dx, IDC_EXP_CMB_CAMERA, m_nCameraIdx);
    DDX_Double(dx, IDC_EXP_EDT_TIME, m_dExpTime, TRUE, kTimeChars);
    DDX_CBIndex(dx, IDC_EXP_CMB_UNIT, m_nTimeUnit);
    // An empty unit list gives -1, which is treated as seconds.
    if (m_nTimeUnit < 0) m_nTimeUnit = 0;
    DDX_CBIndex(dx, IDC_EXP_CMB_BINNING, m_nBinningIdx);
    DDX_Int(dx, IDC_EXP_EDT_COUNT, m_nFrameCount, FALSE, kCountChars);
    DDX_CBIndex(dx, IDC_EXP_CMB_TYPE, m_nFrameType);
    DDX_Check(dx, IDC_EXP_CHK_AUTODARK, m_bAutoDark);
    DDX_CBIndex(dx, IDC_EXP_CMB_FILTER, m_nFilterIdx);
    DDX_CBIndex(dx, IDC_EXP_CMB_CENTER, m_nCenterIdx);
    DDX_Check(dx, IDC_EXP_CHK_EDITBATCH, m_bEditBatch);
    DDX_Text(dx, IDC_EXP_STC_ANGLE, m_strAngle);
}

// Moves the slots in m_Values, not the live members, to or from the registry, so SaveDDXVal must
// run before saving. The section argument is ignored in favour of kSection. The batch, its
// selection, the edit tick and the filter index are not stored.
void CDlgExposure::UpdateRegistry(BOOL save, const char*)
{
    CPicDialog::UpdateRegistry(save, kSection);
    UpdateReg(kSection, "Camera", 0, m_nCameraIdx, CRegistry::integer, save);
    for (int i = 0; i < 2; ++i) {
        CameraValues& v = m_Values[i];
        const CString s = i == 0 ? "_Main" : "_Sub";
        UpdateReg(kSection, "Time" + s, 1.0, v.time, save);
        UpdateReg(kSection, "BinningIdx" + s, 0, v.binningIdx, CRegistry::integer, save);
        UpdateReg(kSection, "FrameCount" + s, 1, v.frameCount, CRegistry::integer, save);
        UpdateReg(kSection, "FrameType" + s, 0, v.frameType, CRegistry::integer, save);
        UpdateReg(kSection, "AutoDark" + s, 0, v.autoDark, CRegistry::flag, save);
        UpdateReg(kSection, "CenterIdx" + s, 0, v.centerIdx, CRegistry::integer, save);
        UpdateReg(kSection, "SubArray" + s, 0, v.subArrayOn, CRegistry::flag, save);
        UpdateReg(kSection, "SubArrayRect" + s, CRect(0, 0, 0, 0), v.subArray, save);
        // The chip size is stored beside the sub-array so that Init can tell whether the corners
        // were made for the same chip.
        UpdateReg(kSection, "PixelArray" + s, CSize(0, 0), v.pixelArray, save);
    }
    // The unit is shared by both cameras, while the times above are kept separately, in whatever
    // unit is set.
    UpdateReg(kSection, "Time_Unit", 0, m_nTimeUnit, CRegistry::integer, save);
    if (m_nTimeUnit != 1) m_nTimeUnit = 0;
}

// The slot is picked by m_nCcd, so this must run before Init switches that member to another
// camera.
void CDlgExposure::SaveDDXVal()
{
    CameraValues& v = m_Values[m_nCcd == 1 ? 1 : 0];
    v.binningIdx = m_nBinningIdx;
    // The corners go in as they are, inclusive, unlike the exclusive rectangle of GetImageRect.
    // LoadDDXVal takes them back without adjustment.
    v.subArray = CRect(m_nX1, m_nY1, m_nX2, m_nY2);
    v.time = m_dExpTime;
    v.frameCount = m_nFrameCount;
    v.frameType = m_nFrameType;
    v.autoDark = m_bAutoDark;
    v.filterIdx = m_nFilterIdx;
    v.subArrayOn = m_bSubArray;
    v.pixelArray = m_szPixelArray;
    v.centerIdx = m_nCenterIdx;
    v.batch = m_Batch;
    v.editBatch = m_bEditBatch;
    v.selected = SelectedLines();
}

// Restores the slot of m_nCcd into the members. The values are not checked here; Init compares
// them with the camera afterwards. m_Camera must already be current, since UpdateBatchList takes
// its binning labels from it.
void CDlgExposure::LoadDDXVal()
{
    const CameraValues& v = m_Values[m_nCcd == 1 ? 1 : 0];
    m_nBinningIdx = v.binningIdx;
    m_nX1 = v.subArray.left;
    m_nY1 = v.subArray.top;
    m_nX2 = v.subArray.right;
    m_nY2 = v.subArray.bottom;
    m_dExpTime = v.time;
    m_nFrameCount = v.frameCount;
    m_nFrameType = v.frameType;
    m_bAutoDark = v.autoDark;
    m_nFilterIdx = v.filterIdx;
    m_bSubArray = v.subArrayOn;
    m_szPixelArray = v.pixelArray;
    m_nCenterIdx = v.centerIdx;
    m_Batch = v.batch;
    m_bEditBatch = v.editBatch;
    // The list has to be filled before the stored lines can be selected in it.
    UpdateBatchList(-1);
    SelectLines(v.selected);
}

// ---- opening

BOOL CDlgExposure::OnInitDialog()
{
    // The controls are not filled yet, so notifications sent during the base class's set-up are
    // ignored.
    ++m_nQuiet;
    CPicDialog::OnInitDialog();
    --m_nQuiet;
    // The window opens at the focus window's place; its size stays the one its controls ask for, so a larger
    // size left by the focus window never stretches them.
    if (QWidget* self = GetWidget(); self && self->layout()) self->layout()->setSizeConstraint(QLayout::SetFixedSize);
    m_rcSelection.SetRectEmpty();
    Init();
    return TRUE;
}

// Rebuilds the form for the camera the controller calls active. The order matters: camera data
// first, then the saved slot, then the checks of the saved values, and the controls last. It
// serves the first opening, a later showing and a change of camera.
void CDlgExposure::Init()
{
    ++m_nQuiet;
    if (m_pCat) {
        m_bMainExist = m_pCat->CcdIsMainExist();
        m_bSubExist = m_pCat->CcdIsSubExist();
        m_nCcd = m_pCat->CcdGetActive() == 1 ? 1 : 0;
    }
    if (auto* cameras = static_cast<CComboBox*>(GetDlgItem(IDC_EXP_CMB_CAMERA))) {
        cameras->ResetContent();
        if (m_bMainExist) cameras->AddString(kMainCamera);
        if (m_bSubExist) cameras->AddString(kGuideCamera);
    }
    // With both cameras listed the index equals the camera number. With one camera its entry is at
    // index 0, whichever camera it is.
    m_nCameraIdx = m_bMainExist && m_bSubExist ? m_nCcd : 0;
    if (m_pCat) m_pCat->CcdGetCameraInfo(&m_Camera, m_nCcd);
    LoadDDXVal();

    if (auto* binning = static_cast<CComboBox*>(GetDlgItem(IDC_EXP_CMB_BINNING))) {
        binning->ResetContent();
        for (const CCcdBinning& b : m_Camera.m_Binning) binning->AddString(b.m_strLabel);
    }
    // A saved index may come from a camera with more binnings. It is corrected before
    // ResetSubArray below, which divides by the factor it selects.
    if (m_nBinningIdx < 0 || m_nBinningIdx >= int(m_Camera.m_Binning.size())) m_nBinningIdx = 0;

    if (auto* types = static_cast<CComboBox*>(GetDlgItem(IDC_EXP_CMB_TYPE))) {
        types->ResetContent();
        for (const char* t : kFrameTypes) types->AddString(t);
    }
    if (m_nFrameType < CCD_FRAME_LIGHT || m_nFrameType > CCD_FRAME_FLAT) m_nFrameType = CCD_FRAME_LIGHT;

    // Replaces the filter index just loaded from the slot with the wheel's present position, or -1
    // without a wheel.
    FillFilters();

    const CSize chip(m_Camera.m_nImageWidth, m_Camera.m_nImageHeight);
    const CRect stored(m_nX1, m_nY1, m_nX2, m_nY2);
    // Saved corners are kept if they belong to a chip of this size. Four zeros, the registry
    // default, count as not set, and the whole chip is used instead.
    if (chip != m_szPixelArray || (stored.left == 0 && stored.top == 0 && stored.right == 0 && stored.bottom == 0)) {
        ResetSubArray();
        m_szPixelArray = chip;
    }
    UpdateSubArrayInfo();

    auto* centers = static_cast<CComboBox*>(GetDlgItem(IDC_EXP_CMB_CENTER));
    if (centers) centers->ResetContent();
    if (HasCenterImaging()) {
        const int levels = CcdCenterReadLimit(m_Camera);
        if (centers) {
            centers->AddString(kNone);
            // Index 0 is "none", so three levels list 256x256, 512x512 and 1024x1024 at indices 1
            // to 3.
            for (int i = 0; i < levels; ++i) {
                CString size;
                size.Format("%dx%d", kCenterBase << i, kCenterBase << i);
                centers->AddString(size);
            }
        }
        // Every size of the list is kept, the largest too.
        if (m_nCenterIdx < 0 || m_nCenterIdx > levels) m_nCenterIdx = 0;
    } else {
        m_nCenterIdx = -1;
    }

    if (auto* units = static_cast<CComboBox*>(GetDlgItem(IDC_EXP_CMB_UNIT))) {
        units->ResetContent();
        for (const char* u : kUnits) units->AddString(u);
    }
    UpdateAngle();
    // Lowered before the next call, because OnSelchangeExpLstBatch returns at once while the count
    // is raised. In edit mode that call loads the selected batch line into the form.
    --m_nQuiet;
    OnSelchangeExpLstBatch();
    UpdateAutoSaveInfo();
    // The lists were emptied and refilled above, which dropped their selections; this sets them
    // again from the members.
    UpdateData(FALSE);
    UpdateStatus(TRUE);
}

void CDlgExposure::UpdateAngle()
{
    double width = 0.0, height = 0.0;
    // If the controller gives no angle, the former text stays in place.
    if (m_pCat && m_pCat->CcdGetChipAngle(m_nCcd, &width, &height)) {
        m_strAngle.Format("%.3f x %.3f", width, height);
        SetItemTextIfChanged(IDC_EXP_STC_ANGLE, m_strAngle);
    }
}

void CDlgExposure::UpdateSubArrayInfo()
{
    CString text = kNone;
    // Both corners are inclusive, hence the + 1: corners (100,80) and (499,379) read "(100,80),
    // 400x300".
    if (m_bSubArray) text.Format("(%d,%d), %dx%d", m_nX1, m_nY1, m_nX2 - m_nX1 + 1, m_nY2 - m_nY1 + 1);
    SetItemTextIfChanged(IDC_EXP_STC_SUBARRAY, text);
}

void CDlgExposure::UpdateAutoSaveInfo()
{
    const char* text = !CDlgExposureAutoSave::IsAutoSave()   ? kNone
                       : CDlgExposureAutoSave::IsQuietMode() ? "表示せず保存"
                                                             : "保存して表示";
    SetItemTextIfChanged(IDC_EXP_STC_AUTOSAVE, text);
}

// ---- controls

void CDlgExposure::EnableItem(UINT id, BOOL enable)
{
    if (CWnd* w = GetDlgItem(id)) w->EnableWindow(enable ? TRUE : FALSE);
}

void CDlgExposure::ShowItem(UINT id, BOOL show)
{
    if (CWnd* w = GetDlgItem(id)) w->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// The status timer comes through here again and again, so a text that is already right is not set
// anew and the control is not redrawn for nothing.
void CDlgExposure::SetItemTextIfChanged(UINT id, const char* text)
{
    CWnd* w = GetDlgItem(id);
    if (!w) return;
    CString now;
    w->GetWindowText(now);
    if (now != text) w->SetWindowText(text);
}

// Returns the selected line numbers in ascending order. Callers use front() as the lowest line,
// and the deletion walks the list backwards, so the sort must stay.
std::vector<int> CDlgExposure::SelectedLines() const
{
    std::vector<int> lines;
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_EXP_LST_BATCH));
    if (!list) return lines;
    // The count is negative if the list box does not allow multiple selection, which is handled
    // like an empty selection.
    const int count = list->GetSelCount();
    if (count <= 0) return lines;
    lines.resize(size_t(count));
    list->GetSelItems(count, lines.data());
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Replaces the selection with the given lines and skips numbers beyond the list, so a selection
// saved for a longer batch does no harm. An empty vector just clears it.
void CDlgExposure::SelectLines(const std::vector<int>& lines)
{
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_EXP_LST_BATCH));
    if (!list) return;
    ++m_nQuiet;
    list->SetSel(-1, FALSE);
    for (int line : lines)
        if (line >= 0 && line < list->GetCount()) list->SetSel(line, TRUE);
    --m_nQuiet;
}

// Refills the list from m_Batch and selects one line: the given index, or for -1 the first line
// selected before. A multiple selection shrinks to one line here. The total time is updated even
// without a list.
void CDlgExposure::UpdateBatchList(int index)
{
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_EXP_LST_BATCH));
    if (list) {
        // Read before ResetContent, which discards the selection.
        const std::vector<int> selected = SelectedLines();
        const int target = index >= 0 ? index : (selected.empty() ? -1 : selected.front());
        ++m_nQuiet;
        list->ResetContent();
        for (int i = 0; i < m_Batch.GetSize(); ++i) {
            const CCcdExposure& e = m_Batch.m_Shots[size_t(i)].m_Exposure;
            CString binning;
            // Finds the label of the line's binning: the first entry with the factor is taken,
            // then replaced by one whose colour mode matches too. A factor the camera does not
            // offer falls back to text such as "2x2".
            for (const CCcdBinning& b : m_Camera.m_Binning)
                if (b.m_nBinning == e.m_nBinningX && (binning.IsEmpty() || b.m_nColorMode == e.m_nColorMode))
                    binning = b.m_strLabel;
            if (binning.IsEmpty()) binning.Format("%dx%d", e.m_nBinningX, e.m_nBinningY);
            CString line;
            line.Format("%5.1f秒 %-4s %d枚", e.m_dExpTime, binning.GetString(), e.m_nRepeat);
            if (e.m_nFilterNo > 0 && !e.m_strFilterName.IsEmpty()) line += ", " + e.m_strFilterName;
            if (e.m_nFrameType == CCD_FRAME_DARK) line += CString(", ") + kDarkLine;
            list->AddString(line);
        }
        if (target >= 0 && target < list->GetCount()) list->SetSel(target, TRUE);
        --m_nQuiet;
    }
    const int seconds = m_Batch.GetAmountExposureTime();
    CString total;
    // The total is split into whole minutes and remaining seconds, so 510 s gives 8 and 30.
    total.Format("総露出時間 %d分%d秒", seconds / 60, seconds % 60);
    SetItemTextIfChanged(IDC_EXP_STC_TOTAL, total);
}

// Writes the form into the first selected batch line while edit mode is on, and does nothing
// otherwise. It works on a copy, so UpdateAt is needed to store the result. It does not call
// UpdateData, which itself calls this method.
void CDlgExposure::UpdateBatchContents()
{
    if (!m_bEditBatch || !GetSafeHwnd()) return;
    const std::vector<int> selected = SelectedLines();
    if (selected.empty() || selected.front() >= m_Batch.GetSize()) return;
    CCatShot shot = m_Batch.GetAt(selected.front());
    UpdateExposure(shot.m_Exposure, TRUE);
    m_Batch.UpdateAt(selected.front(), &shot);
    UpdateBatchList(-1);
}

// Sums up the wheel in one string: type, slot count, present filter, then the names. FillFilters
// keeps the string it was filled for, and a later difference shows that the list is out of date.
// An empty string means no wheel or no controller.
CString CDlgExposure::WheelState() const
{
    CString state;
    if (!m_pCat || !m_pCat->CcdIsFilterInstalled(m_nCcd)) return state;
    CCcdFturret turret;
    m_pCat->CcdGetFturretInfo(&turret, m_nCcd);
    state.Format("%d %d %d", turret.m_nType, FilterSlots(turret), m_pCat->CcdGetFilter(0));
    for (int i = 0; i < FilterSlots(turret); ++i) state += "\n" + turret.m_Filters[size_t(i)].m_strName;
    return state;
}

void CDlgExposure::FillFilters()
{
    m_strWheelShown = WheelState();
    auto* filters = static_cast<CComboBox*>(GetDlgItem(IDC_EXP_CMB_FILTER));
    ++m_nQuiet;
    if (filters) filters->ResetContent();
    // A non-empty state implies a controller, so m_pCat needs no test of its own in this branch.
    if (!m_strWheelShown.IsEmpty()) {
        CCcdFturret turret;
        m_pCat->CcdGetFturretInfo(&turret, m_nCcd);
        if (filters)
            for (int i = 0; i < FilterSlots(turret); ++i) filters->AddString(turret.m_Filters[size_t(i)].m_strName);
        // The controller counts filters from 1: filter 3 selects index 2. A result of 0 is raised
        // to index 0.
        m_nFilterIdx = std::max(m_pCat->CcdGetFilter(0) - 1, 0);
        if (filters) filters->SetCurSel(m_nFilterIdx);
    } else {
        EnableItem(IDC_EXP_LBL_FILTER, FALSE);
        EnableItem(IDC_EXP_CMB_FILTER, FALSE);
        m_nFilterIdx = -1;
    }
    --m_nQuiet;
}

// Sets the state of the controls from the controller's present work and the selection. With
// refreshBatch the form is first stored in the line being edited; the timer passes FALSE, so the
// poll by itself does not ask for that.
void CDlgExposure::UpdateStatus(BOOL refreshBatch)
{
    if (!GetSafeHwnd()) return;
    // The guide camera's lock overrides the rules below, so the method ends here; otherwise the
    // loops further down would enable the same controls again.
    if (GuideCameraLocked()) {
        for (UINT id : kGuideLocked) EnableItem(id, FALSE);
        return;
    }
    m_bBusy = m_pCat && m_pCat->IsCcdBusy() ? TRUE : FALSE;
    const BOOL idle = !m_bBusy;
    // Tells apart three kinds of work: a series started by the expose button, a batch, and any
    // other camera job. The first two turn their own button into an abort button; the third
    // disables both.
    const BOOL series = m_bBusy && m_pCat->IsCcdExposureBusy();
    const BOOL batch = m_bBusy && !series && m_pCat->IsCcdBatchBusy();
    std::vector<int> selected = SelectedLines();

    if (series) {
        SetItemTextIfChanged(IDC_EXP_BTN_EXPOSE, kAbortText);
        EnableItem(IDC_EXP_BTN_EXPOSE, TRUE);
        for (UINT id : {IDC_EXP_BTN_RUNBATCH, IDC_EXP_GRP_BATCH, IDC_EXP_STC_TOTAL}) EnableItem(id, FALSE);
    } else if (batch) {
        SetItemTextIfChanged(IDC_EXP_BTN_RUNBATCH, kAbortText);
        EnableItem(IDC_EXP_BTN_RUNBATCH, TRUE);
        EnableItem(IDC_EXP_BTN_EXPOSE, FALSE);
    } else if (m_bBusy) {
        EnableItem(IDC_EXP_BTN_EXPOSE, FALSE);
        EnableItem(IDC_EXP_BTN_RUNBATCH, FALSE);
    } else {
        SetItemTextIfChanged(IDC_EXP_BTN_EXPOSE, kExposeText);
        EnableItem(IDC_EXP_BTN_EXPOSE, TRUE);
        SetItemTextIfChanged(IDC_EXP_BTN_RUNBATCH, kRunText);
        EnableItem(IDC_EXP_BTN_RUNBATCH, !selected.empty());
        EnableItem(IDC_EXP_GRP_BATCH, TRUE);
        EnableItem(IDC_EXP_STC_TOTAL, TRUE);
    }
    EnableItem(IDC_EXP_CHK_AUTODARK, idle && (m_nFrameType == CCD_FRAME_LIGHT || m_nFrameType == CCD_FRAME_FLAT));
    if (refreshBatch) UpdateBatchContents();
    // Read again because UpdateBatchContents may have rebuilt the list and reduced the selection
    // to one line.
    selected = SelectedLines();
    EnableItem(IDC_EXP_BTN_DELBATCH, idle && !selected.empty());
    // Edit mode ties the form to a single line, so exactly one must be selected. Adding is locked
    // while editing, as the form then belongs to that line.
    EnableItem(IDC_EXP_CHK_EDITBATCH, idle && selected.size() == 1);
    EnableItem(IDC_EXP_BTN_ADDBATCH, idle && !m_bEditBatch);

    if (batch) {
        const int current = m_pCat->CcdGetCurrentBatch();
        // Moves the mark to the line now being taken, but just when it differs, so that the poll
        // does not reselect the same line at each tick.
        if (current >= 0 && current < m_Batch.GetSize() && (selected.empty() || selected.front() != current))
            SelectLines({current});
    }

    // The specific rules come after this general loop because the last EnableItem call on a
    // control decides its state.
    for (UINT id : kIdleOnly) EnableItem(id, idle);
    // A wheel set up, changed or turned from the camera menu while the window stands: the list follows it,
    // so the next frame names the filter it is taken through.
    if (idle && WheelState() != m_strWheelShown) FillFilters();
    const BOOL wheel = idle && m_pCat && m_pCat->CcdIsConnected(0) && m_pCat->CcdIsFilterInstalled(0);
    EnableItem(IDC_EXP_LBL_FILTER, wheel);
    EnableItem(IDC_EXP_CMB_FILTER, wheel);

    const BOOL center = HasCenterImaging();
    ShowItem(IDC_EXP_LBL_CENTER, center);
    ShowItem(IDC_EXP_CMB_CENTER, center);
    // The sub-array controls give way to the centre list on cameras that have centred read-out, so
    // one of the two ways to narrow the image is shown.
    for (UINT id : {IDC_EXP_LBL_SUBARRAY, IDC_EXP_STC_SUBARRAY, IDC_EXP_BTN_SUBARRAY}) {
        ShowItem(id, !center);
        EnableItem(id, idle);
    }
    const BOOL centerBinning = idle && (m_nBinningIdx == 0 || m_nBinningIdx == 1);
    EnableItem(IDC_EXP_LBL_CENTER, centerBinning);
    EnableItem(IDC_EXP_CMB_CENTER, centerBinning);
}

void CDlgExposure::OnTimer(UINT_PTR id)
{
    if (id == kStatusTimer) {
        UpdateStatus(FALSE);
        return;
    }
    CPicDialog::OnTimer(id);
}

// ---- checks

BOOL CDlgExposure::CheckExposureTime()
{
    const double minimum = m_pCat ? m_pCat->CcdGetExposureTimeRange() : 0.0;
    if (m_dExpTime >= minimum) return TRUE;
    CString text;
    text.Format(kTextTimeMin, minimum);
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
}

BOOL CDlgExposure::CheckFrameCount()
{
    if (m_nFrameCount > 0) return TRUE;
    AfxMessageBox(kTextCountMin, MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
}

BOOL CDlgExposure::CheckSubArray()
{
    if (!m_bSubArray) return TRUE;
    const int f = BinningFactor(m_nBinningIdx);
    // Corners count from 0 on the binned chip: 765 pixels at factor 3 allow columns up to 764 / 3
    // = 254.
    const int maxX = (m_Camera.m_nImageWidth - 1) / f, maxY = (m_Camera.m_nImageHeight - 1) / f;
    const auto inside = [](int v, int maximum) { return v >= 0 && v <= maximum; };
    if (inside(m_nX1, maxX) && inside(m_nX2, maxX) && inside(m_nY1, maxY) && inside(m_nY2, maxY)) return TRUE;
    AfxMessageBox(kTextSubArrayOut, MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
}

// Checks the centred size against the chip, for the form or for the whole batch, and shows a
// message at the first mismatch.
BOOL CDlgExposure::CheckCenter(BOOL batch)
{
    const auto fits = [this](int centerIdx, int f) {
        const int size = CenterSize(centerIdx);
        // The size must be smaller than the shorter binned side. On a 765 x 510 chip, 256 fits
        // unbinned (256 < 510), but not at 2x2, where the shorter side is 255. Index 0 has no size
        // and passes.
        return size <= 0 || size < std::min(m_Camera.m_nImageWidth / f, m_Camera.m_nImageHeight / f);
    };
    if (!batch) {
        if (!HasCenterImaging() || (m_nBinningIdx != 0 && m_nBinningIdx != 1)) return TRUE;
        if (fits(m_nCenterIdx, BinningFactor(m_nBinningIdx))) return TRUE;
        AfxMessageBox(kTextCenterSingle, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    for (const CCatShot& shot : m_Batch.m_Shots) {
        const int factor = shot.m_Exposure.m_nBinningX;
        // Centred read-out is limited to factors 1 and 2 here, so lines with other factors are
        // passed over.
        if (factor != 1 && factor != 2) continue;
        if (fits(shot.m_Exposure.m_byCenterRead, BinningFactor(factor - 1))) continue;
        AfxMessageBox(kTextCenterBatch, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    return TRUE;
}

// Asks before a dark frame interrupts autoguiding. No question appears if the autoguider is not
// running, if the controller reports a sub telescope, or if no dark frame is due. Answering no
// makes the caller give up.
BOOL CDlgExposure::CheckGuideAndDark(BOOL batch)
{
    if (!m_pCat || !m_pCat->CcdIsInAutoGuide(1) || m_pCat->TelGetSubTelescope()) return TRUE;
    const BOOL dark = batch ? m_Batch.IsIncludeDark() != 0 : (IsAutoDark() || m_nFrameType == CCD_FRAME_DARK);
    if (!dark) return TRUE;
    return AfxMessageBox(kTextGuideDark, MB_YESNO | MB_ICONQUESTION) == IDYES ? TRUE : FALSE;
}

// ---- handlers

void CDlgExposure::OnExpExpose()
{
    if (!m_pCat) return;
    // The same button aborts while a job runs. m_bBusy is the state UpdateStatus last saw, which
    // is also the state the button's label shows.
    if (m_bBusy) {
        CDlgCcdAbort abort(this);
        if (abort.DoModal() == IDOK) m_pCat->CcdAbortExposure(abort.m_bTransfer);
        UpdateStatus(FALSE);
        return;
    }
    UpdateData(TRUE);
    if (m_nCcd == 1 && m_pCat->CcdIsInAutoGuideMode(1)) {
        AfxMessageBox(kTextGuideCamera, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The checks stop at the first one that fails, so the user gets one message at a time and
    // nothing has been started yet.
    if (!CheckExposureTime() || !CheckFrameCount() || !CheckGuideAndDark(FALSE) || !CheckSubArray() ||
        !CheckCenter(FALSE))
        return;
    if (m_nFrameType == CCD_FRAME_DARK && AfxMessageBox(kTextDarkFrame, MB_OKCANCEL | MB_ICONINFORMATION) != IDOK)
        return;

    m_Shot.Init();
    CCcdExposure& e = m_Shot.m_Exposure;
    UpdateExposure(e, TRUE);
    // An empty rectangle means the full frame and must stay empty. The trim is needed at the edge:
    // 765 pixels at 2x2 let corner 382 pass CheckSubArray, it becomes an exclusive right of 383,
    // and it is cut to 765 / 2 = 382.
    if (!e.m_rcImage.IsRectEmpty()) {
        // Held on the binned chip; right and bottom are exclusive.
        const int bx = std::max(e.m_nBinningX, 1), by = std::max(e.m_nBinningY, 1);
        e.m_rcImage.left = std::max(e.m_rcImage.left, 0);
        e.m_rcImage.top = std::max(e.m_rcImage.top, 0);
        e.m_rcImage.right = std::min(e.m_rcImage.right, m_Camera.m_nImageWidth / bx);
        e.m_rcImage.bottom = std::min(e.m_rcImage.bottom, m_Camera.m_nImageHeight / by);
    }
    m_Shot.m_nCamera = m_nCcd;
    m_Shot.m_hOwnerWnd = GetSafeHwnd();
    m_Shot.m_strProgress = "read";
    m_Shot.m_pLight = m_Shot.m_pDark = nullptr;
    m_Shot.m_bDarkTaken = m_Shot.m_bFixLevel = m_Shot.m_bPeak = m_Shot.m_nPeak = 0;
    m_Shot.m_bDeliver = 1;  // every frame goes on to the main window
    // Comes after m_Shot is complete, because the size is worked out from it. A refusal here
    // leaves the camera untouched.
    if (CDlgExposureAutoSave::IsAutoSave() && !CDlgExposureAutoSave::CheckBeforeAutoSave(CalcFileSize())) return;
    m_pCat->CcdExposure(&m_Shot);
    UpdateStatus(TRUE);
}

// Changes over to the focus window. The values and this window's settings are saved before it is
// hidden and the other one shown. Without a focus window the button does nothing.
void CDlgExposure::OnExpFocus()
{
    if (!m_pDlgCcdFocus) return;
    UpdateData(TRUE);
    SaveDDXVal();
    UpdateRegistry(TRUE, nullptr);
    ShowWindow(SW_HIDE);
    m_pDlgCcdFocus->Show(m_pParent, TRUE);
}

void CDlgExposure::OnExpBtnOption()
{
    CDlgExposureAutoSave dlg(this);
    if (dlg.DoModal() == IDOK) UpdateAutoSaveInfo();
}

void CDlgExposure::OnExpBtnSubarray()
{
    UpdateData(TRUE);
    CDlgExposureSubarray dlg(this);
    dlg.m_bSubArray = m_bSubArray;
    dlg.m_nX1 = m_nX1;
    dlg.m_nY1 = m_nY1;
    dlg.m_nX2 = m_nX2;
    dlg.m_nY2 = m_nY2;
    dlg.m_nBinning = BinningFactor(m_nBinningIdx);
    dlg.m_rcSelection = m_rcSelection;
    dlg.m_Camera = m_Camera;
    if (dlg.DoModal() == IDOK) {
        m_bSubArray = dlg.m_bSubArray;
        // The corners may come back in either order; sorting them keeps X1 <= X2 and Y1 <= Y2,
        // which the width and height calculations need.
        m_nX1 = std::min(dlg.m_nX1, dlg.m_nX2);
        m_nX2 = std::max(dlg.m_nX1, dlg.m_nX2);
        m_nY1 = std::min(dlg.m_nY1, dlg.m_nY2);
        m_nY2 = std::max(dlg.m_nY1, dlg.m_nY2);
    }
    UpdateSubArrayInfo();
    UpdateData(FALSE);
}

void CDlgExposure::OnExpBtnAddBatch()
{
    UpdateData(TRUE);
    if (!CheckExposureTime() || !CheckSubArray() || !CheckCenter(FALSE)) return;
    CCatShot shot;
    UpdateExposure(shot.m_Exposure, TRUE);
    shot.m_nCamera = m_nCcd;
    shot.m_hOwnerWnd = GetSafeHwnd();
    const int index = m_Batch.Add(&shot);
    SelectLines({});
    // Selects the line just added. The index must be passed, since -1 would look for an earlier
    // selection and SelectLines has cleared it.
    UpdateBatchList(index);
    UpdateStatus(TRUE);
}

void CDlgExposure::OnExpChkEditBatch()
{
    if (m_nQuiet) return;
    UpdateData(TRUE);
    if (m_bEditBatch) {
        const std::vector<int> selected = SelectedLines();
        if (!selected.empty() && selected.front() < m_Batch.GetSize()) {
            CCatShot shot = m_Batch.GetAt(selected.front());
            // Ticking the box brings the selected line into the form first, so the editing starts
            // from the line's values and not from whatever the form held.
            UpdateExposure(shot.m_Exposure, FALSE);
        }
        UpdateSubArrayInfo();
    }
    UpdateStatus(FALSE);
}

void CDlgExposure::OnSelchangeExpLstBatch()
{
    if (m_nQuiet) return;
    const std::vector<int> selected = SelectedLines();
    if (m_bEditBatch && !selected.empty() && selected.front() < m_Batch.GetSize()) {
        CCatShot shot = m_Batch.GetAt(selected.front());
        // In edit mode choosing another line loads it into the form. Outside edit mode the form
        // keeps its values and just the button states change.
        UpdateExposure(shot.m_Exposure, FALSE);
        UpdateStatus(TRUE);
        return;
    }
    UpdateStatus(FALSE);
}

void CDlgExposure::OnExpBtnRunBatch()
{
    if (!m_pCat) return;
    if (m_bBusy) {
        CDlgCcdAbort abort(this);
        if (abort.DoModal() == IDOK) m_pCat->CcdAbortBatch(abort.m_bTransfer);
        UpdateStatus(FALSE);
        return;
    }
    if (CDlgExposureAutoSave::IsAutoSave() && !CDlgExposureAutoSave::CheckBeforeAutoSave(CalcBatchFileSize()))
        return;
    // A batch can mix binnings and frame types, so the guiding and centre checks look through its
    // lines instead of at the form.
    if (!CheckGuideAndDark(TRUE) || !CheckCenter(TRUE)) return;
    m_pCat->CcdBatch(&m_Batch);
    UpdateStatus(TRUE);
}

void CDlgExposure::OnExpBtnDelBatch()
{
    // Edit mode ends first; otherwise the form could be written over the line that moves up into
    // the deleted one's place.
    m_bEditBatch = 0;
    const std::vector<int> selected = SelectedLines();
    if (selected.empty()) return;
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) m_Batch.RemoveAt(*it);
    SelectLines({});
    // Selects the line that moved into the first gap, or the last one. Deleting 1 and 3 of five
    // lines leaves three, so min(1, 2) = 1. An emptied batch gives -1 and no selection.
    const int next = std::min(selected.front(), m_Batch.GetSize() - 1);
    UpdateBatchList(next);
    ++m_nQuiet;
    CWnd::UpdateData(FALSE);
    --m_nQuiet;
    UpdateStatus(TRUE);
}

void CDlgExposure::OnSelchangeExpCmbCamera()
{
    if (m_nQuiet || !(m_bMainExist && m_bSubExist)) return;
    // Saved while m_nCcd still names the former camera; Init below changes it and loads the other
    // slot.
    SaveDDXVal();
    UpdateData(TRUE);
    // SendMessage returns after the main window has handled the change, so Init can then ask the
    // controller which camera is active.
    if (HWND main = AfxGetMainWnd())
        ::SendMessage(main, WM_CAT_ACTIVECAMERA, m_nCameraIdx == 1 ? 1 : 0, 0);
    Init();
}

void CDlgExposure::OnSelchangeExpCmbBinning()
{
    if (m_nQuiet) return;
    UpdateData(TRUE);
    // The corners are in binned pixels and lose their meaning with a new factor, so the sub-array
    // goes back to the whole chip, switched off.
    ResetSubArray();
    UpdateSubArrayInfo();
    UpdateData(FALSE);
    UpdateStatus(TRUE);
}

void CDlgExposure::OnSelchangeExpCmbType()
{
    if (m_nQuiet) return;
    UpdateData(TRUE);
    // The type decides whether auto dark is available, and the status refresh applies that at once
    // instead of at the next timer tick.
    UpdateStatus(TRUE);
    UpdateData(FALSE);
}

// The number in the time field is not converted: 30 seconds become 30 minutes, which
// GetExposureTime turns into 1800 s.
void CDlgExposure::OnSelchangeExpCmbUnit()
{
    if (m_nQuiet) return;
    UpdateData(TRUE);
    UpdateData(FALSE);
}

void CDlgExposure::OnSelchangeExpCmbFilter()
{
    if (m_nQuiet) return;
    UpdateData(TRUE);
    UpdateData(FALSE);
}

// Steps the time by an amount that grows with its size. The result of 1 refuses the spin control's
// own move, because the new value is written here. A delta of zero or below counts as up.
void CDlgExposure::OnDeltaposSpinTime(NMHDR* header, LRESULT* result)
{
    *result = 1;
    UpdateData(TRUE);
    const bool up = reinterpret_cast<NMUPDOWN*>(header)->iDelta <= 0;
    double v = m_dExpTime;
    double minimum = 1.0;
    if (m_nTimeUnit == 0) {
        // Up and down use different limits so that the steps meet near the round values: 10 goes
        // up to 15 and 15 goes down to 10, while 10 goes down to 9 and 11 down to 10.
        if (up) v += v >= 10.0 ? 5.0 : v >= 1.0 ? 1.0 : v >= 0.1 ? 0.1 : 0.01;
        else v -= v > 11.0 ? 5.0 : v > 1.1 ? 1.0 : v > 0.11 ? 0.1 : 0.01;
        v = std::round(v * 1000.0) / 1000.0;  // no binary residue left in the field
        minimum = m_pCat ? m_pCat->CcdGetExposureTimeRange() : 0.0;
    } else {
        // In minutes the step is 1 up to 20 and 5 beyond it: 20 goes up to 21, but down to 15.
        // Rounding down then drops a typed fraction, so 1.5 goes up to 2.
        if (up) v += v > 20.0 ? 5.0 : 1.0;
        else v -= v >= 20.0 ? 5.0 : 1.0;
        v = std::floor(v);
    }
    m_dExpTime = std::clamp(v, minimum, kLongestExposure);
    UpdateData(FALSE);
}

void CDlgExposure::OnDeltaposSpinCount(NMHDR* header, LRESULT* result)
{
    *result = 1;
    UpdateData(TRUE);
    const int step = reinterpret_cast<NMUPDOWN*>(header)->iDelta <= 0 ? 1 : -1;
    // The count stays between 1 and kMaxFrameCount, so stepping past either end has no effect.
    m_nFrameCount = std::clamp(m_nFrameCount + step, 1, kMaxFrameCount);
    UpdateData(FALSE);
}

// Esc while the controller works is the frame's key to stop it (it asks, and the work may go on): the
// window stays in view with its line and progress instead of taking the key as its own Cancel.
BOOL CDlgExposure::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE && !IsModal() && m_pCat && m_pCat->IsBusy())
        return TRUE;
    return CPicDialog::PreTranslateMessage(msg);
}

// Hides the window instead of ending the dialog, so Show can bring it back. SaveDDXVal must come
// before UpdateRegistry, which writes the slots it fills.
void CDlgExposure::OnOK()
{
    UpdateData(TRUE);
    SaveDDXVal();
    UpdateRegistry(TRUE, nullptr);
    ShowWindow(SW_HIDE);
}

// ---- gallery

namespace {

// A monochrome 765 x 510 chip with four binnings and a three-line batch.
void FillGallerySample(CDlgExposure& dialog)
{
    CCcdCamera& camera = dialog.m_Camera;
    camera.m_nImageWidth = 765;
    camera.m_nImageHeight = 510;
    camera.m_nColorType = 0;
    camera.m_Binning = {CCcdBinning(0, 1, "なし"), CCcdBinning(0, 2, "2x2"), CCcdBinning(0, 3, "3x3"),
                        CCcdBinning(0, 4, "4x4")};
    dialog.m_bMainExist = 1;
    CDlgExposure::CameraValues& v = dialog.m_Values[0];
    v.time = 30.0;
    v.frameCount = 5;
    v.subArrayOn = 1;
    v.subArray = CRect(100, 80, 499, 379);
    // Matches the chip size above; with another size Init would discard the sample's sub-array.
    v.pixelArray = CSize(765, 510);
    const struct {
        double seconds;
        int binning, frames, type;
    } lines[] = {{30.0, 1, 5, CCD_FRAME_LIGHT}, {120.0, 2, 3, CCD_FRAME_LIGHT}, {30.0, 1, 5, CCD_FRAME_DARK}};
    for (const auto& l : lines) {
        CCatShot shot;
        shot.m_Exposure.m_dExpTime = l.seconds;
        shot.m_Exposure.m_nBinningX = shot.m_Exposure.m_nBinningY = l.binning;
        shot.m_Exposure.m_nRepeat = l.frames;
        shot.m_Exposure.m_nFrameType = l.type;
        v.batch.Add(&shot);
    }
    // Counts from 0, so the second line, 120 s at 2x2, is the selected one.
    v.selected = {1};
}

// Draws the window without a controller: the camera and batch above are what it shows.
class CGalleryExposure : public CDlgExposure {
public:
    CGalleryExposure() : CDlgExposure(nullptr, IDD, nullptr) { FillGallerySample(*this); }
    // Left empty so that the user's stored settings neither replace the sample nor get overwritten
    // by it.
    void UpdateRegistry(BOOL, const char*) override {}
};

}  // namespace

AFX_GALLERY_WINDOW("camdlg", CDlgExposure::IDD, CDlgExposure, AFX_GALLERY_ONE_LOOK, []() {
    auto dialog = std::make_unique<CGalleryExposure>();
    // Calls the base class's Create, since the one in CDlgExposure refuses a null parent. No
    // status timer is started this way.
    if (!dialog->CPicDialog::Create(CDlgExposure::IDD, nullptr)) return std::unique_ptr<CWnd>();
    // Without a controller UpdateAngle leaves the field alone, so the text is set here.
    dialog->SetDlgItemText(CDlgExposure::IDC_EXP_STC_ANGLE, "0.396 x 0.264");
    dialog->ShowWindow(SW_SHOW);
    return std::unique_ptr<CWnd>(std::move(dialog));
})

namespace {

// A separate base because bases are built in order: listed first, the controller exists before
// CDlgExposure receives its pointer, and it is destroyed after the window.
struct GalleryExposureController {
    CGalleryCat m_GalleryCat{false};
};

// The window with the sample's batch running on the emulated camera, started with its 実行 button: the first
// line's 30 s frame under way, the list (locked while the batch runs) marking that line, 中止 in 実行's place.
// The batch is stopped before the controller goes.
class CGalleryBatchRunning : private GalleryExposureController, public CDlgExposure {
public:
    CGalleryBatchRunning() : CDlgExposure(m_GalleryCat.get(), IDD, nullptr) { FillGallerySample(*this); }
    ~CGalleryBatchRunning() override
    {
        CCat* cat = m_GalleryCat.get();
        if (!cat || !cat->IsBusy()) return;
        cat->CcdAbortAll();
        // The wait ends after 20 s at the latest, so an abort that does not finish cannot hold up
        // the gallery for good.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (cat->IsBusy() && std::chrono::steady_clock::now() < end) {
            // The destructor occupies this thread, so queued UI work is run by hand here while the
            // loop waits.
            fw::DrainUiInbox();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    void UpdateRegistry(BOOL, const char*) override {}
    // Calls the button's own handler, so the sample passes the same checks as a user's click. The
    // result tells whether the batch is really running.
    BOOL Run()
    {
        if (!m_pCat) return FALSE;
        OnExpBtnRunBatch();
        return m_pCat->IsCcdBatchBusy();
    }
};

}  // namespace

AFX_GALLERY_WINDOW("camdlg", CDlgExposure::IDD, CDlgExposure_BatchRunning, AFX_GALLERY_ONE_LOOK, []() {
    auto dialog = std::make_unique<CGalleryBatchRunning>();
    if (!dialog->CPicDialog::Create(CDlgExposure::IDD, nullptr)) return std::unique_ptr<CWnd>();
    dialog->SetDlgItemText(CDlgExposure::IDC_EXP_STC_ANGLE, "0.396 x 0.264");
    dialog->ShowWindow(SW_SHOW);
    if (!dialog->Run()) {
        AfxGalleryFail("the batch did not start on the emulated camera");
        return std::unique_ptr<CWnd>();
    }
    return std::unique_ptr<CWnd>(std::move(dialog));
})
