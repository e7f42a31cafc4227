/*
 * Edits one schedule entry: its start time, its goto-only, matching and guiding flags, and the
 * exposure lines handled by the base dialog. Opening copies m_Batch into members and shows them.
 * The handlers then read the controls into those members, correct or step the values and write
 * them back, and UpdateStatus enables and shows controls from the members alone. OnOK stores the
 * members in m_Batch again. While the inherited m_nQuiet is nonzero, the check box and time edit
 * handlers do nothing.
 */
#include "DlgExposureSched.h"

#include <climits>

#include "Cat.h"
#include "Controls.h"
#include "CtrlNotify.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "EphCalc.h"
#include "Gallery.h"
#include "MsgBox.h"
#include "NumericDDX.h"
#include "ui_21228_DlgExposureSched.h"

AFX_DIALOG_TEMPLATE(21228, Dlg21228)

namespace {

constexpr UINT kYearChars = 4, kFieldChars = 2;
constexpr const char* kTextPast = "指定した時刻はすでに過ぎています。";

// Locked while the entry only points the telescope.
constexpr UINT kGotoOnlyLocked[] = {4335, 4336, 4022, 4023, 4237, 4337, 4006, 4338, 4025, 4339, 4024, 4027,
                                    4340, 4333, 4218, 4203, 4241, 4341, 4202, 4314, 4205, 4342, 4334, 4183};

}  // namespace

// Both check boxes share one handler because each only changes which controls are usable.
BEGIN_MESSAGE_MAP(CDlgExposureSched, CDlgExposure)
    ON_BN_CLICKED(IDC_SCH_CHK_TIME, OnChkTime)
    ON_BN_CLICKED(IDC_SCH_CHK_GOTO_ONLY, OnChkTime)
    ON_EN_CHANGE(IDC_SCH_EDT_YEAR, OnChangeTimeField)
    ON_EN_CHANGE(IDC_SCH_EDT_MONTH, OnChangeTimeField)
    ON_EN_CHANGE(IDC_SCH_EDT_DAY, OnChangeTimeField)
    ON_EN_CHANGE(IDC_SCH_EDT_HOUR, OnChangeTimeField)
    ON_EN_CHANGE(IDC_SCH_EDT_MINUTE, OnChangeTimeField)
    ON_EN_CHANGE(IDC_SCH_EDT_SECOND, OnChangeTimeField)
    ON_NOTIFY_RANGE(UDN_DELTAPOS, IDC_SCH_SPN_YEAR, IDC_SCH_SPN_SECOND, OnDeltaposTimeField)
END_MESSAGE_MAP()

CDlgExposureSched::CDlgExposureSched(CCat* cat, CWnd* parent) : CDlgExposure(cat, IDD, parent) {}

void CDlgExposureSched::DoDataExchange(CDataExchange* dx)
{
    CDlgExposure::DoDataExchange(dx);
    DDX_Check(dx, IDC_SCH_CHK_TIME, m_bStartTime);
    for (int f = 0; f < CSchedTimeFields::kFields; ++f)
        DDX_Int(dx, EditOf(f), m_Time.m_nValue[f], FALSE, f == CSchedTimeFields::Year ? kYearChars : kFieldChars);
    DDX_Check(dx, IDC_SCH_CHK_MATCHING, m_bAutoMatching);
    DDX_Check(dx, IDC_SCH_CHK_GOTO_ONLY, m_bGotoOnly);
    // The entry's guiding flag has no box of its own: it shares the auto-dark box, which it sets on opening
    // and takes back on OK.
    DDX_Check(dx, IDC_EXP_CHK_AUTODARK, m_bAutoGuiding);
    DDX_Text(dx, IDC_SCH_STC_TARGET, m_strTarget);
}

BOOL CDlgExposureSched::OnInitDialog()
{
    CDlgExposure::OnInitDialog();
    m_strTarget = m_Batch.GetGotoInfo();
    if (m_strTarget.IsEmpty()) m_strTarget = m_Batch.m_strGotoObject;
    m_bStartTime = m_Batch.m_bStartTime ? 1 : 0;
    // The time is split with the same GetTimezone() that OnOK uses to put it back, so both
    // directions must keep using one zone.
    m_Time.FromBatch(m_Batch, GetTimezone());
    m_bGotoOnly = m_Batch.m_nReserved ? 1 : 0;  // the batch keeps its goto-only flag there
    m_bAutoMatching = m_Batch.m_bAutoMatching ? 1 : 0;
    m_bAutoGuiding = m_Batch.m_bAutoGuiding ? 1 : 0;
    if (m_Batch.GetSize() > 0) {
        SelectLines({0});
        CCatShot shot = m_Batch.GetAt(0);
        UpdateExposure(shot.m_Exposure, FALSE);
        SelectLines({0});
    } else {
        UpdateData(FALSE);
    }
    UpdateStatus(FALSE);
    // A batch with a single line opens already in edit mode. SetCheck sends no click notification,
    // so the handler is called by hand.
    if (m_Batch.GetSize() == 1) {
        if (auto* edit = static_cast<CButton*>(GetDlgItem(IDC_EXP_CHK_EDITBATCH))) edit->SetCheck(BST_CHECKED);
        OnExpChkEditBatch();
    }
    return TRUE;
}

// The transfer must come first, since UpdateStatus looks at m_bStartTime and m_bGotoOnly and not
// at the boxes.
void CDlgExposureSched::OnChkTime()
{
    if (m_nQuiet) return;
    UpdateData(TRUE);
    UpdateStatus(FALSE);
}

// Edits also report a change when the program sets their text, hence the quiet test.
void CDlgExposureSched::OnChangeTimeField()
{
    if (!m_nQuiet) HoldTimeFields(true);
}

// Corrects out-of-range time fields. With typing set, a value that can still grow into a valid one
// is left alone; without it, every field is corrected.
void CDlgExposureSched::HoldTimeFields(bool typing)
{
    UpdateData(TRUE);
    bool changed = false;
    for (int f = 0; f < CSchedTimeFields::kFields; ++f) {
        const CSchedTimeFields::Field field = CSchedTimeFields::Field(f);
        const int corrected = CSchedTimeFields::CorrectTyped(field, m_Time.m_nValue[f]);
        if (corrected == m_Time.m_nValue[f]) continue;
        // While it is typed in, the beginning of a value in range stays ("0" on the way to "09").
        CString text;
        GetDlgItemText(EditOf(field), text);
        // Correcting INT_MIN and INT_MAX yields the lowest and highest value of the field. If
        // those are 1 and 31, a typed "0" would be corrected to 1, yet it stays because "05" can
        // still follow.
        if (typing && NumericTextCanReach(text, CSchedTimeFields::CorrectTyped(field, INT_MIN),
                                          CSchedTimeFields::CorrectTyped(field, INT_MAX), true))
            continue;
        changed = true;
        m_Time.m_nValue[f] = corrected;
    }
    // One transfer serves all corrected fields, and without a correction the controls are not
    // rewritten under the user's typing.
    if (changed) UpdateData(FALSE);
}

// Catches the loss of focus for all time edits in one loop; the message still goes on to the base
// class.
BOOL CDlgExposureSched::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // A time field left: its value in range.
    if (HIWORD(wParam) == EN_KILLFOCUS && !m_nQuiet)
        for (int f = 0; f < CSchedTimeFields::kFields; ++f)
            if (LOWORD(wParam) == EditOf(f)) HoldTimeFields(false);
    return CDlgExposure::OnCommand(wParam, lParam);
}

// A result of 1 stops the spin control from moving its own position, because the step is made here
// on the field value.
void CDlgExposureSched::OnDeltaposTimeField(NMHDR* header, LRESULT* result)
{
    *result = 1;
    UpdateData(TRUE);
    // Spin ids lie two apart: an offset of 4 from the year spin gives field 2.
    const int field = int(header->idFrom - IDC_SCH_SPN_YEAR) / 2;
    if (field < 0 || field >= CSchedTimeFields::kFields) return;
    m_Time.m_nValue[field] = CSchedTimeFields::Step(CSchedTimeFields::Field(field), m_Time.m_nValue[field],
                                                    reinterpret_cast<NMUPDOWN*>(header)->iDelta);
    UpdateData(FALSE);
}

// Works from the members, so callers transfer the controls first. Does nothing before the window
// exists.
void CDlgExposureSched::UpdateStatus(BOOL refreshBatch)
{
    if (!GetSafeHwnd()) return;
    if (refreshBatch) UpdateBatchContents();
    const BOOL form = !m_bGotoOnly;
    // This pass comes first so that the narrower conditions below decide any id they share with
    // the list.
    for (UINT id : kGotoOnlyLocked) EnableItem(id, form);
    const std::vector<int> selected = SelectedLines();
    // The last remaining line cannot be deleted, and editing needs exactly one selected line.
    EnableItem(IDC_EXP_BTN_DELBATCH, form && m_Batch.GetSize() > 1);
    EnableItem(IDC_EXP_CHK_EDITBATCH, form && selected.size() == 1);
    EnableItem(IDC_EXP_BTN_ADDBATCH, form && !m_bEditBatch);
    // The time fields follow the start time box alone, so a goto-only entry can still be given a
    // time.
    for (int f = 0; f < CSchedTimeFields::kFields; ++f) {
        EnableItem(EditOf(f), m_bStartTime);
        EnableItem(SpinOf(f), m_bStartTime);
    }
    for (UINT id = IDC_SCH_LBL_FIRST_UNIT; id <= IDC_SCH_LBL_LAST_UNIT; ++id) EnableItem(id, m_bStartTime);
    EnableItem(IDC_SCH_CHK_MATCHING, m_pCat && m_pCat->TelIsConnected() && !m_bGotoOnly);
    // m_pCat may be null, as in the gallery, so it is tested before the camera is asked.
    const BOOL wheel = !m_bGotoOnly && m_pCat && m_pCat->CcdIsConnected(0) && m_pCat->CcdIsFilterInstalled(0);
    EnableItem(IDC_EXP_LBL_FILTER, wheel);
    EnableItem(IDC_EXP_CMB_FILTER, wheel);

    const BOOL center = HasCenterImaging();
    ShowItem(IDC_EXP_LBL_CENTER, center);
    ShowItem(IDC_EXP_CMB_CENTER, center);
    // The center controls and the subarray controls exclude each other: one set is shown, the
    // other hidden.
    for (UINT id : {UINT(4340), UINT(IDC_EXP_STC_SUBARRAY), UINT(IDC_EXP_BTN_SUBARRAY)}) ShowItem(id, !center);
    // Center imaging is offered for binning indexes 0 and 1; index 2 disables it.
    const BOOL centerBinning = !m_bGotoOnly && (m_nBinningIdx == 0 || m_nBinningIdx == 1);
    EnableItem(IDC_EXP_LBL_CENTER, centerBinning);
    EnableItem(IDC_EXP_CMB_CENTER, centerBinning);
}

void CDlgExposureSched::OnOK()
{
    // Also reads the check boxes stored below, and corrects values that were tolerated while half
    // typed.
    HoldTimeFields(false);
    // The first check that fails ends the chain and leaves the dialog open with the batch not yet
    // written here.
    if (!CheckExposureTime() || !CheckFrameCount() || !CheckSubArray() || !CheckCenter(FALSE)) return;
    const double zone = GetTimezone();
    m_Batch.m_bStartTime = m_bStartTime;
    // The time goes into the batch before the test below, because IsPast reads it from there.
    // After a refusal the dialog stays open and the next OK writes these values again.
    m_Time.IntoBatch(m_Batch, zone);
    m_Batch.m_nReserved = m_bGotoOnly;
    m_Batch.m_bAutoMatching = m_bAutoMatching;
    m_Batch.m_bAutoGuiding = m_bAutoGuiding;
    // Without a start time the time fields are not in force, so a past value in them does not
    // matter.
    if (m_bStartTime) {
        tagADATE now{};
        GetNowDate(&now, 0.0);
        if (CSchedTimeFields::IsPast(m_Batch, GetJd(&now))) {
            AfxMessageBox(kTextPast, MB_OK | MB_ICONEXCLAMATION);
            return;
        }
    }
    EndDialog(IDOK);
}

AFX_GALLERY_WINDOW("camdlg", CDlgExposureSched::IDD, CDlgExposureSched, AFX_GALLERY_ONE_LOOK, []() {
    CDlgExposureSched dialog(nullptr, nullptr);  // no controller: the camera below is what it shows
    dialog.m_Camera.m_nImageWidth = 765;
    dialog.m_Camera.m_nImageHeight = 510;
    dialog.m_Camera.m_Binning = {CCcdBinning(0, 1, "なし"), CCcdBinning(0, 2, "2x2"), CCcdBinning(0, 3, "3x3")};
    dialog.m_bMainExist = 1;
    CCatBatch batch;
    // Two lines of 4 x 60 s and 4 x 120 s: with more than one line the dialog does not open in
    // edit mode.
    for (double seconds : {60.0, 120.0}) {
        CCatShot shot;
        shot.m_Exposure.m_dExpTime = seconds;
        shot.m_Exposure.m_nRepeat = 4;
        batch.Add(&shot);
    }
    batch.m_strInfo = "M42  05h35m17s -05°23'28\"";
    batch.m_bStartTime = 1;
    batch.SetStartTime(2027, 1, 15, 22, 30, 0, GetTimezone());
    dialog.SetBatchData(&batch);
    dialog.DoModal();
    // DoModal has already run the dialog to its end, so there is no window to hand over.
    return std::unique_ptr<CWnd>();
})
