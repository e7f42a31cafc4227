/*
 * Edits a filter wheel as a model choice plus six rows of controls. Only the model index and the
 * factors go through the data exchange; names and labels are read from and written to their edits
 * directly. Choosing another model saves the rows under the old one, then loads the new one's.
 * OnOK checks the labels, fills m_Fturret from the rows and passes it to the controller, then
 * waits for the wheel to be taken before starting it up. m_nQuiet mutes the factor handler during
 * the dialog's own updates.
 */
#include "DlgCcdFilter.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "App.h"
#include "CamDlgStrings.h"
#include "Cat.h"
#include "Controls.h"
#include "CtrlNotify.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "MsgBox.h"
#include "NumericDDX.h"
#include "Registry.h"
#include "UiInbox.h"
#include "ui_21213_DlgCcdFilter.h"

AFX_DIALOG_TEMPLATE(21213, Dlg21213)

namespace {

constexpr UINT kFactorChars = 9;
constexpr const char* kFactorFormat = "%.1f";
constexpr int kPollMs = 100;

struct WheelEntry {
    const char* text;
    int type;
};
// The models the dialog offers, in order; the type is the controller's wheel code.
constexpr WheelEntry kWheels[] = {
    {"なし", 0}, {"SBIG CFW-5C/237A", 1}, {"SBIG CFW-8A", 3}, {"SBIG CFW-9", 5}, {"SBIG CFW-402", 4}};

// The wheels whose slots are kept in a section of their own.
bool HasOwnSection(int type) { return type == 1 || type == 3 || type == 4 || type == 5; }

// Relies on each column's control ids being consecutive: row 2 of the names is 4084 + 2 = 4086.
UINT RowId(UINT first, int row) { return first + static_cast<UINT>(row); }

// Letters, digits and "_" of ASCII only: labels go into FITS headers and file names.
bool IsLabelText(const CString& label)
{
    // The unsigned conversion places bytes of multibyte characters above the ASCII ranges, so they
    // are refused. An empty label passes.
    for (int i = 0; i < label.GetLength(); ++i) {
        const unsigned char c = static_cast<unsigned char>(label[i]);
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_')) return false;
    }
    return true;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgCcdFilter, CPicDialog)
    ON_CBN_SELCHANGE(IDC_FIL_CMB_WHEEL, OnSelchangeFilCmbWheel)
    ON_NOTIFY_RANGE(UDN_DELTAPOS, IDC_FIL_SPN_FACTOR1, IDC_FIL_SPN_FACTOR1 + kRows - 1, OnDeltaposFilSpnFactor)
    ON_EN_CHANGE(IDC_FIL_EDT_FACTOR1 + 0, OnChangeFilEdtFactor)
    ON_EN_CHANGE(IDC_FIL_EDT_FACTOR1 + 1, OnChangeFilEdtFactor)
    ON_EN_CHANGE(IDC_FIL_EDT_FACTOR1 + 2, OnChangeFilEdtFactor)
    ON_EN_CHANGE(IDC_FIL_EDT_FACTOR1 + 3, OnChangeFilEdtFactor)
    ON_EN_CHANGE(IDC_FIL_EDT_FACTOR1 + 4, OnChangeFilEdtFactor)
    ON_EN_CHANGE(IDC_FIL_EDT_FACTOR1 + 5, OnChangeFilEdtFactor)
END_MESSAGE_MAP()

CDlgCcdFilter::CDlgCcdFilter(CCat* cat, CWnd* parent) : CPicDialog(IDD, parent), m_pCat(cat) {}

void CDlgCcdFilter::DoDataExchange(CDataExchange* dx)
{
    CPicDialog::DoDataExchange(dx);
    DDX_CBIndex(dx, IDC_FIL_CMB_WHEEL, m_nWheel);
    for (int i = 0; i < kRows; ++i) DDX_DoubleFmt(dx, RowId(IDC_FIL_EDT_FACTOR1, i), m_dFactor[i], kFactorFormat, kFactorChars);
}

void CDlgCcdFilter::ReadControls()
{
    ++m_nQuiet;
    UpdateData(TRUE);
    --m_nQuiet;
}

void CDlgCcdFilter::WriteControls()
{
    ++m_nQuiet;
    UpdateData(FALSE);
    --m_nQuiet;
}

// The combo index is not the wheel code: index 2 gives type 3 and index 3 gives type 5. No
// selection counts as type 0.
int CDlgCcdFilter::SelectedType()
{
    return m_nWheel >= 0 && m_nWheel < int(std::size(kWheels)) ? kWheels[m_nWheel].type : 0;
}

BOOL CDlgCcdFilter::OnInitDialog()
{
    ++m_nQuiet;
    CPicDialog::OnInitDialog();
    --m_nQuiet;
    if (m_pCat) m_pCat->CcdGetFturretInfo(&m_Fturret, 0);
    // A type that isn't in the list leaves the first entry selected.
    m_nWheel = 0;
    if (auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_FIL_CMB_WHEEL))) {
        for (int i = 0; i < int(std::size(kWheels)); ++i) {
            combo->SetItemData(combo->AddString(kWheels[i].text), static_cast<DWORD_PTR>(kWheels[i].type));
            if (kWheels[i].type == m_Fturret.m_nType) m_nWheel = i;
        }
    }
    // The index can be selected only once the combo has its entries. This also writes the old
    // factors, which ShowRows then replaces with the wheel's.
    WriteControls();
    ShowRows(m_Fturret);
    UpdateStatus();
    return TRUE;
}

// Slots the wheel doesn't have are filled from a default item, so nothing of the previous wheel
// remains. Without the quiet counter, the first factor written would make OnChangeFilEdtFactor
// read all rows while later ones still show old values.
void CDlgCcdFilter::ShowRows(const CCcdFturret& wheel)
{
    ++m_nQuiet;
    for (int i = 0; i < kRows; ++i) {
        const CFilterItem item = i < int(wheel.m_Filters.size()) ? wheel.m_Filters[size_t(i)] : CFilterItem();
        m_dFactor[i] = item.m_dExpFactor;
        CString factor;
        factor.Format("%f", item.m_dExpFactor);
        SetDlgItemText(RowId(IDC_FIL_EDT_NAME1, i), item.m_strName);
        SetDlgItemText(RowId(IDC_FIL_EDT_LABEL1, i), item.m_strLabel);
        SetDlgItemText(RowId(IDC_FIL_EDT_FACTOR1, i), factor);
    }
    --m_nQuiet;
}

// Rows beyond the model's slot count are disabled but keep their contents, and they are still
// saved and checked with the others.
void CDlgCcdFilter::UpdateStatus()
{
    const int slotCount = CCat::GetFilterCount(SelectedType(), 0);
    for (int i = 0; i < kRows; ++i) {
        const BOOL on = i < slotCount ? TRUE : FALSE;
        for (UINT first : {IDC_FIL_LBL_ROW1, IDC_FIL_EDT_NAME1, IDC_FIL_EDT_LABEL1, IDC_FIL_EDT_FACTOR1, IDC_FIL_SPN_FACTOR1})
            if (CWnd* w = GetDlgItem(RowId(first, i))) w->EnableWindow(on);
    }
}

// Takes its values from the controls, so the type passed must be the wheel whose rows are on
// screen. Key numbers start at 1: row 0 goes to "Main_Filter1", "Main_Label1" and "Main_Factor1".
void CDlgCcdFilter::CtrlToReg(int wheelType)
{
    if (!HasOwnSection(wheelType)) return;
    const CString section = CString("FilterWheel\\") + CCat::GetFilterWheelName(wheelType, 0);
    for (int i = 0; i < kRows; ++i) {
        CString name, label, factor, value;
        GetDlgItemText(RowId(IDC_FIL_EDT_NAME1, i), name);
        GetDlgItemText(RowId(IDC_FIL_EDT_LABEL1, i), label);
        GetDlgItemText(RowId(IDC_FIL_EDT_FACTOR1, i), factor);
        value.Format("Main_Filter%d", i + 1);
        CRegistry::Write(section, value, name);
        value.Format("Main_Label%d", i + 1);
        CRegistry::Write(section, value, label);
        value.Format("Main_Factor%d", i + 1);
        CRegistry::Write(section, value, NumericTextToDouble(factor));
    }
}

void CDlgCcdFilter::RegToCtrl(int wheelType)
{
    // The wheel's own section over its built-in names; the generic names for any other wheel.
    ShowRows(CCat::LoadFilterWheel(HasOwnSection(wheelType) ? wheelType : 0, 0));
}

void CDlgCcdFilter::OnSelchangeFilCmbWheel()
{
    // This must come before ReadControls: m_nWheel still holds the old index here, so the visible
    // rows are saved under the wheel they belong to. That save stands even if the dialog is
    // cancelled later.
    CtrlToReg(SelectedType());
    ReadControls();
    if (m_nWheel < 0 || m_nWheel >= int(std::size(kWheels))) return;
    RegToCtrl(SelectedType());
    m_Fturret.m_nType = SelectedType();
    UpdateStatus();
}

void CDlgCcdFilter::OnDeltaposFilSpnFactor(NMHDR* header, LRESULT* result)
{
    // The row follows from the spin button's id, for example 4250 - 4248 = 2. Both sides are
    // converted to int so that an id below the first gives a negative row, which the test below
    // rejects.
    const int row = int(header->idFrom) - int(IDC_FIL_SPN_FACTOR1);
    *result = 1;
    if (row < 0 || row >= kRows) return;
    ReadControls();
    m_dFactor[row] += reinterpret_cast<NMUPDOWN*>(header)->iDelta <= 0 ? 1.0 : -1.0;
    // ReadControls has just reread every row, so all of them are brought into range and not only
    // the one stepped.
    for (double& f : m_dFactor) f = std::clamp(f, 0.0, kMaxFactor);
    WriteControls();
}

// All six edits share this handler, which isn't told the row, so it checks every factor. The text
// is rewritten only when one was out of range: -3 becomes 0.0, while valid typing stays as it is.
void CDlgCcdFilter::OnChangeFilEdtFactor()
{
    if (m_nQuiet) return;
    ReadControls();
    bool changed = false;
    for (double& f : m_dFactor) {
        const double clamped = std::clamp(f, 0.0, kMaxFactor);
        changed = changed || clamped != f;
        f = clamped;
    }
    if (changed) WriteControls();
}

void CDlgCcdFilter::OnOK()
{
    ReadControls();
    CString names[kRows], labels[kRows];
    // All labels are checked before m_Fturret is touched, so a refused label leaves the record
    // unchanged and the dialog open with the focus on that row.
    for (int i = 0; i < kRows; ++i) {
        GetDlgItemText(RowId(IDC_FIL_EDT_NAME1, i), names[i]);
        GetDlgItemText(RowId(IDC_FIL_EDT_LABEL1, i), labels[i]);
        if (!IsLabelText(labels[i])) {
            AfxMessageBox(CamDlgString(IDS_CAMDLG_FILTER_LABEL), MB_OK | MB_ICONEXCLAMATION);
            if (CWnd* edit = GetDlgItem(RowId(IDC_FIL_EDT_LABEL1, i))) edit->SetFocus();
            return;
        }
    }
    // The list only grows; slots beyond the six rows are kept as they were.
    if (m_Fturret.m_Filters.size() < size_t(kRows)) m_Fturret.m_Filters.resize(kRows);
    for (int i = 0; i < kRows; ++i) {
        CFilterItem& item = m_Fturret.m_Filters[size_t(i)];
        item.m_strName = names[i];
        item.m_strLabel = labels[i];
        item.m_dExpFactor = m_dFactor[i];
    }
    const int type = SelectedType();
    m_Fturret.m_nType = type;
    m_Fturret.m_strName = CCat::GetFilterWheelName(type, 0);
    m_Fturret.m_nReserved = CCat::GetFilterCount(type, 0);  // the filter count
    if (m_pCat) {
        m_pCat->CcdSetFilterInstalled(type != 0 ? TRUE : FALSE, 0);
        m_pCat->CcdSetFturret(&m_Fturret, 0);
        {
            CWaitCursor wait;
            // The stored record is polled every 100 ms for up to 5000 ms, and at least once even
            // if the time is already up. A timeout is not treated as an error: the steps after the
            // loop run either way. The steady clock keeps the limit independent of changes to the
            // system time.
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWheelWaitMs);
            for (;;) {
                // The worker's sends to this thread are served while the wheel is taken.
                fw::DrainUiInbox();
                CCcdFturret stored;
                m_pCat->CcdGetFturretInfo(&stored, 0);
                if (stored.m_nType != 0 || std::chrono::steady_clock::now() >= end) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
            }
        }
        // The slot is the one in the record fetched when the dialog opened, since no control here
        // changes it.
        m_pCat->CcdInitFTurret(m_Fturret.m_nSlot, 0);
        m_pCat->CcdUpdateFilterReg(0, TRUE);
    }
    CPicDialog::OnOK();
}

// Without a controller, the rows start from a default-constructed record, and OK fills that record
// without sending it anywhere.
AFX_GALLERY_WINDOW("camdlg", CDlgCcdFilter::IDD, CDlgCcdFilter, AFX_GALLERY_ONE_LOOK, []() {
    CDlgCcdFilter dialog(nullptr);  // no controller: the generic wheel
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})
