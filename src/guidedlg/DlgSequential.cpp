/*
 * Edits a list of goto targets with their exposures and runs it through the controller as one job.
 * A chart click fills m_Current, the Add button appends a copy of it to m_Sequence, and the list
 * box is rebuilt from m_Sequence after a change, so a row's index is also the entry's index.
 * ApplyRules derives the buttons, the total and the highlighted row from that state. A poll timer
 * refreshes m_bRunning from the controller and applies the rules again, so a job's end shows
 * without a notification.
 */
#include "DlgSequential.h"

#include <algorithm>

#include "Cat.h"
#include "ChartQuote.h"
#include "CommonDialogs.h"
#include "Controls.h"
#include "CorVel.h"
#include "CtrlNotify.h"
#include "DialogTemplates.h"
#include "DlgCcdAbort.h"
#include "DlgExposureAutoSave.h"
#include "DlgExposureSched.h"
#include "EphCalc.h"
#include "Gallery.h"
#include "GuideDlgStrings.h"
#include "MsgBox.h"
#include "Resources.h"
#include "SequenceText.h"
#include "VelClickData.h"
#include "ui_1767_DlgSequential.h"

AFX_REGISTER_RESOURCES("guidedlg")
AFX_DIALOG_TEMPLATE(1767, Dlg1767)

namespace {
constexpr const char* kSequentialSection = "DlgSequential";
constexpr const char* kSaveFilter = "CSV (*.csv)|*.csv||";
constexpr const char* kLoadFilter = "CSV (*.csv)|*.csv|すべてのファイル (*.*)|*.*||";

// Hours of the zone the list's start times are shown in: the computer's, in which the scheduled-exposure
// dialog takes and shows them.
double ListTimezone() { return GetTimezone(); }
}  // namespace

BEGIN_MESSAGE_MAP(CDlgSequential, CPicDialog)
    ON_BN_CLICKED(IDC_SEQ_BTN_ADD, OnSeqBtnAdd)
    ON_BN_CLICKED(IDC_SEQ_BTN_CLEAR, OnSeqBtnClear)
    ON_BN_CLICKED(IDC_SEQ_BTN_EDIT, OnSeqBtnEdit)
    ON_BN_CLICKED(IDC_SEQ_BTN_DELETE, OnSeqBtnDelete)
    ON_BN_CLICKED(IDC_SEQ_BTN_UP, OnSeqBtnUp)
    ON_BN_CLICKED(IDC_SEQ_BTN_DOWN, OnSeqBtnDown)
    ON_BN_CLICKED(IDC_SEQ_BTN_SAVE, OnSeqBtnSave)
    ON_BN_CLICKED(IDC_SEQ_BTN_LOAD, OnSeqBtnLoad)
    ON_LBN_DBLCLK(IDC_SEQ_LST_TARGET, OnDblclkSeqLstTarget)
    ON_LBN_SELCHANGE(IDC_SEQ_LST_TARGET, OnSelchangeSeqLstTarget)
    ON_WM_TIMER()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CDlgSequential::CDlgSequential(CWnd* parent) : CPicDialog(IDD, parent) {}

CDlgSequential::~CDlgSequential()
{
    // Destroyed here, while virtual calls still reach this class; from a base destructor they no
    // longer would.
    if (GetSafeHwnd()) DestroyWindow();
}

BOOL CDlgSequential::Create(CWnd* parent, CCat* cat, CCorVel* chart)
{
    // Both pointers are set before the window is made, since OnInitDialog already uses them to
    // describe the target and set the buttons.
    m_pCat = cat;
    m_pCorVel = chart;
    return CPicDialog::Create(IDD, parent);
}

void CDlgSequential::UpdateRegistry(BOOL save, const char* section)
{
    CPicDialog::UpdateRegistry(save, section ? section : kSequentialSection);
}

BOOL CDlgSequential::OnInitDialog()
{
    // The order counts: ApplyRules reads the shown target text and the list's selection, so
    // ShowTarget and RebuildList come before it.
    CPicDialog::OnInitDialog();
    SetObjectInfo(&m_Current);
    ShowTarget();
    RebuildList();
    ApplyRules();
    SetTimer(kPollTimer, kPollMs, nullptr);
    return TRUE;
}

void CDlgSequential::OnDestroy()
{
    KillTimer(kPollTimer);
    // The list stays with this object; a window made again shows it.
    CPicDialog::OnDestroy();
}

// Closing only hides the window, so its timer keeps following the controller.
void CDlgSequential::OnCancel() { ShowWindow(SW_HIDE); }

// ---- descriptions ----

CString CDlgSequential::GetObjectInfo(const CCatBatch& batch)
{
    CString text;
    const CString& name = batch.m_strGotoObject;
    // Only a chart reference goes into the chart's statements.
    if (m_pCorVel && !name.IsEmpty() && chart::ChartIsObjectRef(name.str())) {
        CCdStatus options;
        CVelClickData click;
        click.SetStatus(&options);
        text = click.GetText(m_pCorVel, name);
    }
    // Only the first line of the chart's text is kept, as an entry takes one row; a "\r\n" is cut
    // at the '\r'.
    for (int i = 0; i < text.GetLength(); ++i)
        if (text[i] == '\r' || text[i] == '\n') {
            text = text.Left(i);
            break;
        }
    // An object the chart knows nothing about gives a blank first line.
    CString trimmed = text;
    // The test trims a copy because Trim changes its string; a text that passes is returned with
    // its own spaces.
    if (trimmed.Trim().IsEmpty()) text = SequenceCoordinateText(batch.m_dGotoRa, batch.m_dGotoDec);
    return text;
}

void CDlgSequential::SetObjectInfo(CCatBatch* batch)
{
    // The description is made before the name is shortened, so a newly clicked name reaches the
    // chart as it came. "Equatorial(5.5880,-5.3911)" is then stored as "Eqt(5.5880,-5.3911)". With
    // no description, both fields stay as they were.
    const CString text = GetObjectInfo(*batch);
    if (text.IsEmpty()) return;
    batch->m_strInfo = text;
    batch->m_strGotoObject.Replace("Equatorial", "Eqt");
}

CString CDlgSequential::EntryText(const CCatBatch& batch) const
{
    CString text;
    if (batch.m_bStartTime) {
        const double zone = ListTimezone();
        text.Format("%02d:%02d:%02d", batch.GetStartHour(zone), batch.GetStartMinute(zone), batch.GetStartSecond(zone));
    } else {
        // Eight characters, as many as in hh:mm:ss.
        text = "--:--:--";
    }
    text += "  ";
    text += batch.m_bGoto ? batch.GetGotoInfo() : CString("---------");
    return text;
}

// No target is shown (and none can be added) until one is chosen in the chart or taken from an edited entry.
void CDlgSequential::ShowTarget()
{
    if (GetSafeHwnd()) SetDlgItemText(IDC_SEQ_STC_TARGET, m_Current.m_bGoto ? m_Current.GetGotoInfo() : CString());
}

// ---- the chart and the frame ----

void CDlgSequential::SetClickData(CString, double ra, double dec, CString object)
{
    if (!GetSafeHwnd() || !IsWindowVisible()) return;
    // Only the target's fields are replaced. Exposures and a start time that m_Current took from
    // an edited entry stay, and Add gives them to the new target too.
    m_Current.m_bGoto = 1;
    m_Current.m_dGotoRa = ra;
    m_Current.m_dGotoDec = dec;
    m_Current.m_strGotoObject = object;
    SetObjectInfo(&m_Current);
    ShowTarget();
    ApplyRules();
}

void CDlgSequential::SetSelectionRect(CRect* rect)
{
    // A null rectangle keeps the previous one, which is handed to the exposure dialog on the next
    // edit.
    if (rect) m_rcSelection = *rect;
}

int CDlgSequential::GetBinningIdx()
{
    if (GetSafeHwnd()) UpdateData(TRUE);
    return -1;
}

// ---- the list ----

std::vector<int> CDlgSequential::Selection() const
{
    // The selected rows in ascending order: callers take front() as the topmost row, and deletion
    // walks the result backwards. No list box or no selection gives an empty vector.
    std::vector<int> items;
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_SEQ_LST_TARGET));
    if (!list) return items;
    const int n = list->GetSelCount();
    if (n <= 0) return items;
    items.resize(size_t(n));
    list->GetSelItems(n, items.data());
    std::sort(items.begin(), items.end());
    return items;
}

void CDlgSequential::RebuildList(int position)
{
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_SEQ_LST_TARGET));
    if (!list) return;
    if (position < 0) {
        // The selection has to be read before ResetContent, which drops it.
        const std::vector<int> selected = Selection();
        position = selected.empty() ? 0 : selected.front();
    }
    list->ResetContent();
    for (const CCatBatch& batch : m_Sequence.m_Batches) list->AddString(EntryText(batch));
    const int count = m_Sequence.GetSize();
    // The check for an empty list also protects clamp, whose upper bound would be -1, below its
    // lower one. Position 3 in a list of three selects row 2.
    if (count > 0) list->SetSel(std::clamp(position, 0, count - 1), TRUE);
}

void CDlgSequential::ApplyRules()
{
    if (!GetSafeHwnd()) return;
    const UINT listButtons[] = {IDC_SEQ_BTN_ADD, IDC_SEQ_BTN_EDIT, IDC_SEQ_BTN_DELETE, IDC_SEQ_BTN_CLEAR,
                                IDC_SEQ_BTN_UP,  IDC_SEQ_BTN_DOWN, IDC_SEQ_BTN_SAVE,   IDC_SEQ_BTN_LOAD};
    auto enable = [this](UINT id, bool on) {
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(on ? TRUE : FALSE);
    };
    const std::vector<int> selected = Selection();
    // While the job runs, the start button turns into the abort button, the list buttons are
    // disabled and the highlight follows the entry being shot. The return leaves the total as last
    // shown.
    if (m_bRunning) {
        SetDlgItemText(IDOK, GuideDlgString(IDS_GUIDEDLG_SEQ_ABORT));
        enable(IDOK, true);
        for (UINT id : listButtons) enable(id, false);
        const int current = m_pCat ? m_pCat->CcdGetCurrentSequence() : 0;
        // The selection is touched only when its first row is not the current entry, so the poll
        // doesn't reselect the same row on each tick. An index outside the list changes nothing.
        if ((selected.empty() || selected.front() != current) && current >= 0 && current < m_Sequence.GetSize()) {
            auto* list = static_cast<CListBox*>(GetDlgItem(IDC_SEQ_LST_TARGET));
            for (int i : selected) list->SetSel(i, FALSE);
            list->SetSel(current, TRUE);
        }
        return;
    }
    CString target;
    GetDlgItemText(IDC_SEQ_STC_TARGET, target);
    const int seconds = m_Sequence.GetAmountExposureTime();
    CString total;
    // Minutes and seconds, with the minutes not carried into hours: 3725 seconds give 62 and 5.
    total.Format(GuideDlgString(IDS_GUIDEDLG_SEQ_TOTAL).GetString(), seconds / 60, seconds % 60);
    SetDlgItemText(IDC_SEQ_STC_TOTAL, total);
    const int count = m_Sequence.GetSize();
    const bool one = selected.size() == 1;
    // The shown text decides: ShowTarget leaves it empty until m_Current has a goto target.
    enable(IDC_SEQ_BTN_ADD, !target.IsEmpty());
    enable(IDC_SEQ_BTN_EDIT, one);
    enable(IDC_SEQ_BTN_DELETE, !selected.empty());
    enable(IDC_SEQ_BTN_CLEAR, count > 0);
    enable(IDC_SEQ_BTN_SAVE, count > 0);
    // A move needs exactly one selected row with a neighbour on that side; in a list of three, row
    // 2 can go up but not down.
    enable(IDC_SEQ_BTN_UP, one && selected.front() > 0);
    enable(IDC_SEQ_BTN_DOWN, one && selected.front() < count - 1);
    enable(IDC_SEQ_BTN_LOAD, true);
    SetDlgItemText(IDOK, GuideDlgString(IDS_GUIDEDLG_SEQ_START));
    // Starting needs a camera and a mount, both connected, an idle controller and at least one
    // entry.
    enable(IDOK, m_pCat && m_pCat->CcdIsConnected() && m_pCat->TelIsConnected() && !m_pCat->IsBusy() && count > 0);
}

void CDlgSequential::OnSelchangeSeqLstTarget() { ApplyRules(); }

void CDlgSequential::OnTimer(UINT_PTR id)
{
    if (id != kPollTimer) return;
    // The flag follows IsBusy, whatever set it before, so the list buttons return on the first
    // tick that finds the controller idle.
    m_bRunning = m_pCat && m_pCat->IsBusy() ? TRUE : FALSE;
    ApplyRules();
}

void CDlgSequential::OnSeqBtnAdd()
{
    // Works on a copy, so a default exposure added below doesn't stay in m_Current; the next Add
    // reads the filter wheel anew.
    CCatBatch batch = m_Current;
    if (batch.GetSize() == 0) {
        CCatShot shot = m_DefaultShot;
        if (m_pCat) {
            // The wheel's slot as it stands, named as the wheel names it: the frames' FILTER card and file
            // names take the name and label, as those of an entry made in the scheduled-exposure dialog do.
            shot.m_Exposure.m_nFilterNo = m_pCat->CcdGetFilter(0);
            CCcdFturret wheel;
            if (m_pCat->CcdIsFilterInstalled(0) && m_pCat->CcdGetFturretInfo(&wheel, 0))
                CcdNameFilter(shot.m_Exposure, wheel);
        }
        batch.Add(&shot);
    }
    // The returned index selects the new entry's row.
    const int index = m_Sequence.Add(&batch);
    RebuildList(index);
    ApplyRules();
}

void CDlgSequential::OnSeqBtnEdit()
{
    // A double click comes here without passing the Edit button's rules, so the empty list is
    // checked again. With no row selected, the first entry is edited.
    if (m_Sequence.GetSize() == 0) return;
    const std::vector<int> selected = Selection();
    const int index = selected.empty() ? 0 : selected.front();
    // The dialog edits a copy; leaving it with anything but OK changes neither the list nor
    // m_Current.
    CCatBatch batch = m_Sequence.GetAt(index);
    CDlgExposureSched dialog(m_pCat, nullptr);
    dialog.SetBatchData(&batch);
    dialog.SetSelectionRect(&m_rcSelection);
    if (dialog.DoModal() != IDOK) return;
    m_Sequence.UpdateAt(index, dialog.GetBatchData());
    // The edited entry also becomes the current target, so Add can append it again with its
    // exposures.
    m_Current = *dialog.GetBatchData();
    RebuildList();
    ShowTarget();
    ApplyRules();
}

void CDlgSequential::OnDblclkSeqLstTarget() { OnSeqBtnEdit(); }

void CDlgSequential::OnSeqBtnDelete()
{
    const std::vector<int> selected = Selection();
    if (selected.empty()) return;
    if (AfxMessageBox(GuideDlgString(IDS_GUIDEDLG_SEQ_DELETE_ASK), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    // Removing from the back keeps the remaining indices valid: with rows 1 and 3 selected, 3 goes
    // first and 1 still names the same entry.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) m_Sequence.RemoveAt(*it);
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_SEQ_LST_TARGET));
    if (list) list->SetSel(-1, FALSE);
    // The selection goes to where the first deleted row stood, or to the last row left. Deleting
    // rows 1 and 2 of three gives min(1, 0) = 0. The max keeps an emptied list at 0, as -1 would
    // ask RebuildList to keep the selection.
    RebuildList(std::min(selected.front(), std::max(0, m_Sequence.GetSize() - 1)));
    ApplyRules();
}

void CDlgSequential::OnSeqBtnClear()
{
    if (AfxMessageBox(GuideDlgString(IDS_GUIDEDLG_SEQ_CLEAR_ASK), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    m_Sequence.Init();
    RebuildList();
    ApplyRules();
}

void CDlgSequential::OnSeqBtnUp()
{
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_SEQ_LST_TARGET));
    // The row with the focus moves; -1 stands for a missing list box. When Forward refuses the
    // index, list and window stay as they are.
    const int index = list ? list->GetCaretIndex() : -1;
    if (!m_Sequence.Forward(index)) return;
    list->SetSel(-1, FALSE);
    // The selection follows the moved entry, so repeated clicks carry it further: from row 2 to
    // row 1, then to row 0.
    RebuildList(index - 1);
    ApplyRules();
}

void CDlgSequential::OnSeqBtnDown()
{
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_SEQ_LST_TARGET));
    const int index = list ? list->GetCaretIndex() : -1;
    if (!m_Sequence.Backward(index)) return;
    list->SetSel(-1, FALSE);
    // As in moving up, the entry stays selected in its new row.
    RebuildList(index + 1);
    ApplyRules();
}

// ---- start and stop ----

void CDlgSequential::OnOK()
{
    // One button starts and aborts, by m_bRunning. The base OnOK is not called, so the window
    // stays open either way.
    if (!m_pCat) return;
    if (m_bRunning) {
        CDlgCcdAbort abort;
        if (abort.DoModal() != IDOK) return;
        // The buttons are released before the abort is requested; if the controller is still busy
        // at the next tick, the poll locks them again.
        m_bRunning = FALSE;
        ApplyRules();
        m_pCat->CcdAbortSequence(abort.m_bTransfer ? 1 : 0);
        return;
    }
    Start();
}

void CDlgSequential::Start()
{
    // Needs a controller, which OnOK has checked. Autoguiding rules a start out, while past or
    // unordered start times only ask, and the user may go on.
    if (m_pCat->CcdIsInAutoGuideMode(1)) {
        AfxMessageBox(GuideDlgString(IDS_GUIDEDLG_SEQ_GUIDING), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (!m_Sequence.NotPast() &&
        AfxMessageBox(GuideDlgString(IDS_GUIDEDLG_SEQ_PAST_ASK), MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    if (!m_Sequence.ProperTimeSequence() &&
        AfxMessageBox(GuideDlgString(IDS_GUIDEDLG_SEQ_ORDER_ASK), MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    // The last check, made before anything is marked as running, so a refusal leaves the window
    // ready for another try.
    if (!CDlgExposureAutoSave::CheckBeforeAutoSave((unsigned long long)m_pCat->CcdGetFileSize(&m_Sequence))) return;
    // Set at once rather than by the poll, so the buttons are locked before the job is handed
    // over.
    m_bRunning = TRUE;
    ApplyRules();
    m_pCat->CcdSequence(&m_Sequence);
}

// ---- the list file ----

BOOL CDlgSequential::LoadList(const CString& path)
{
    // Read into a list of its own, which replaces m_Sequence only after the entries have been
    // checked and described.
    CCatSequence loaded;
    CString message;
    if (!loaded.LoadFile(path, m_pCat, message)) {
        AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    CString refused;
    for (CCatBatch& batch : loaded.m_Batches) {
        if (batch.m_bGoto && !chart::ChartIsObjectRef(batch.m_strGotoObject.str())) {
            // Refused names are gathered one to a line, for a single message at the end.
            refused += "  " + batch.m_strGotoObject + "\n";
            // The target keeps its place, under its coordinates.
            CString ref;
            // Written as a reference in the short form SetObjectInfo also leaves: 5.588 and
            // -5.3911 give "Eqt(5.588000,-5.391100)". The description is set here too, so
            // SetObjectInfo is skipped.
            ref.Format("Eqt(%.6f,%.6f)", batch.m_dGotoRa, batch.m_dGotoDec);
            batch.m_strGotoObject = ref;
            batch.m_strInfo = SequenceCoordinateText(batch.m_dGotoRa, batch.m_dGotoDec);
            continue;
        }
        SetObjectInfo(&batch);
    }
    m_Sequence = loaded;
    if (GetSafeHwnd()) {
        if (auto* list = static_cast<CListBox*>(GetDlgItem(IDC_SEQ_LST_TARGET))) list->SetSel(-1, FALSE);
        RebuildList(0);
        ApplyRules();
    }
    // Shown last, with the new list already in the window; replaced names still count as a
    // successful load.
    if (!refused.IsEmpty()) {
        CString text;
        text.Format(GuideDlgString(IDS_GUIDEDLG_SEQ_BAD_NAMES).GetString(), path.GetString(), refused.GetString());
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    }
    return TRUE;
}

BOOL CDlgSequential::SaveList(const CString& path)
{
    CString message;
    if (m_Sequence.SaveFile(path, m_pCat, message)) return TRUE;
    AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
}

void CDlgSequential::OnSeqBtnSave()
{
    CFileDialog dialog(FALSE, "csv", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kSaveFilter, this);
    if (dialog.DoModal() != IDOK) return;
    // The result needs no handling, as SaveList reports a failure itself.
    SaveList(dialog.GetPathName());
}

void CDlgSequential::OnSeqBtnLoad()
{
    CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kLoadFilter, this);
    if (dialog.DoModal() != IDOK) return;
    LoadList(dialog.GetPathName());
}

void CDlgSequential::SetSequence(const CCatSequence& sequence)
{
    m_Sequence = sequence;
    // Described after copying, because SetObjectInfo changes the entries and the caller's list is
    // const.
    for (CCatBatch& batch : m_Sequence.m_Batches) SetObjectInfo(&batch);
    // Without a window only the data changes; OnInitDialog fills the list box when one is made.
    if (!GetSafeHwnd()) return;
    if (auto* list = static_cast<CListBox*>(GetDlgItem(IDC_SEQ_LST_TARGET))) list->SetSel(-1, FALSE);
    RebuildList(0);
    ApplyRules();
}

namespace {
// The list with three targets, the first timed, drawn without a controller or chart.
std::unique_ptr<CWnd> OpenSequentialForGallery()
{
    auto dialog = std::make_unique<CDlgSequential>();
    // With no chart, GetObjectInfo falls back to the coordinates for each entry.
    if (!dialog->Create(nullptr, nullptr, nullptr)) return nullptr;
    CCatSequence sequence;
    const double targets[][2] = {{5.5880, -5.3911}, {0.7123, 41.2692}, {13.4979, 47.1953}};
    for (int i = 0; i < 3; ++i) {
        CCatBatch batch;
        CCatShot shot;
        shot.m_Exposure.m_dExpTime = 60.0 * (i + 1);
        shot.m_Exposure.m_nRepeat = 3;
        batch.Add(&shot);
        batch.SetGotoTarget(targets[i][0], targets[i][1], "");
        // One timed entry among untimed ones shows both forms of the time column.
        if (i == 0) {
            batch.SetStartTime(2024, 1, 1, 21, 30, 0, 0.0);
            batch.m_bStartTime = 1;
        }
        sequence.Add(&batch);
    }
    dialog->SetSequence(sequence);
    // Shown first, since SetClickData ignores a hidden window.
    dialog->ShowWindow(SW_SHOW);
    dialog->SetClickData("", 5.5880, -5.3911, "Equatorial(5.5880,-5.3911)");  // a target clicked in the chart
    return dialog;
}
}  // namespace

AFX_GALLERY_WINDOW("guidedlg", CDlgSequential::IDD, CDlgSequential, AFX_GALLERY_ONE_LOOK, OpenSequentialForGallery)
