/*
 * Runs the element editor over m_records, one page per record. ShowPage fills the edits from a
 * record and notes their texts in m_shown; StorePage checks the edits and puts the changed ones
 * back, and it must succeed before another page is chosen or added, or the dialog closes with OK.
 * Between the two, the change handlers recompute the dependent edits, with the two mode members
 * deciding which side leads. The dialog's own writes run with m_bGuard set, so that they do not
 * set off those handlers in turn.
 */
#include "ElmDialog.h"

#include <cstring>

#include "ChartTables.h"
#include "Controls.h"
#include "CorVel.h"
#include "CtrlNotify.h"
#include "DialogTemplates.h"
#include "ElementRecord.h"
#include "Gallery.h"
#include "MsgBox.h"
#include "Resources.h"
#include "ui_13021_ElmDialog.h"

AFX_DIALOG_TEMPLATE(13021, Dlg13021)

namespace {

constexpr int IDC_PAGES = 1053, IDC_ADD_PAGE = 1002, IDC_DELETE_PAGE = 1006;
constexpr int IDC_RADIO_T = 1028, IDC_RADIO_EPOCH = 1026, IDC_RADIO_Q = 1027, IDC_RADIO_A = 1022;
constexpr int IDC_OBJECT_ID = 1020;
constexpr int IDC_K_LABEL = 1033, IDC_PERMANENT_LABEL = 1061;
constexpr UINT IDS_LAST_PAGE = 13229, IDS_PERMANENT = 13250, IDS_K = 13256, IDS_G = 13257;
constexpr int kTailControls[] = {1062, 1063, 1064, 1065, 1066, 1067, 1029, 1007, 1005};
constexpr int kTimeControls[] = {1070, 1073, 1074, 1075, 1081, 1069, 1068};
constexpr int kMeanAnomalyControls[] = {1045, 1046, 1040};
constexpr int kQControls[] = {1057, 1058, 1059};
constexpr int kAControls[] = {1001, 1003, 1004};

}  // namespace

// The dialog's edits as the editing arithmetic sees them.
class CElmDialog::Form : public CElementForm {
public:
    explicit Form(CElmDialog& d) : m_d(d) {}
    CString Get(int id) override
    {
        CString text;
        m_d.GetDlgItemText(id, text);
        return text;
    }
    // Changing an edit this way can notify its change handler, so callers wrap their writes in
    // ELM_GUARDED.
    void Set(int id, const CString& text) override { m_d.SetDlgItemText(id, text); }

private:
    CElmDialog& m_d;
};

BEGIN_MESSAGE_MAP(CElmDialog, CVelDialog)
    ON_EN_CHANGE(1001, OnChangeA)
    ON_EN_CHANGE(1057, OnChangeQ)
    ON_EN_CHANGE(1008, OnChangeE)
    ON_EN_CHANGE(1015, OnChangeEpochOrM)
    ON_EN_CHANGE(1010, OnChangeEpochOrM)
    ON_EN_CHANGE(1009, OnChangeEpochOrM)
    ON_EN_CHANGE(1040, OnChangeEpochOrM)
    ON_EN_CHANGE(1081, OnChangeT)
    ON_EN_CHANGE(1069, OnChangeT)
    ON_EN_CHANGE(1068, OnChangeT)
    ON_BN_CLICKED(IDC_RADIO_T, OnTimeMode)
    ON_BN_CLICKED(IDC_RADIO_EPOCH, OnTimeMode)
    ON_BN_CLICKED(IDC_RADIO_Q, OnDistanceMode)
    ON_BN_CLICKED(IDC_RADIO_A, OnDistanceMode)
    ON_CBN_SELCHANGE(IDC_PAGES, OnSelchangePage)
    ON_BN_CLICKED(IDC_ADD_PAGE, OnAddPage)
    ON_BN_CLICKED(IDC_DELETE_PAGE, OnDeletePage)
END_MESSAGE_MAP()

CElmDialog::CElmDialog(CCorVel* engine, CCorVel* engine2, CWnd* parent) : CVelDialog(engine, engine2, IDD, parent) {}
CElmDialog::~CElmDialog() = default;

// Runs a block of the dialog's own writes with the change handlers quiet; a nested block keeps the guard.
#define ELM_GUARDED(block)                   \
    do {                                     \
        const bool wasGuarded = m_bGuard;    \
        m_bGuard = true;                     \
        block;                               \
        m_bGuard = wasGuarded;               \
    } while (0)

// The limit is the field's column count. A two-byte character takes two columns, so FitCp932 still
// makes the final cut by bytes when the field is stored. a and M are not in the table and get
// limits of their own.
void CElmDialog::LimitFields()
{
    for (const RECFIELD& f : g_ElementFields)
        if (CEdit* e = static_cast<CEdit*>(GetDlgItem(f.controlId))) e->LimitText(f.width);
    if (CEdit* e = static_cast<CEdit*>(GetDlgItem(IDC_ELM_A))) e->LimitText(11);
    if (CEdit* e = static_cast<CEdit*>(GetDlgItem(IDC_ELM_M))) e->LimitText(10);
}

BOOL CElmDialog::OnInitDialog()
{
    CVelDialog::OnInitDialog();
    AttachControls();
    m_nResult = -1;
    LimitFields();
    // Without a usable first record there is nothing to edit. The dialog closes with m_nResult
    // still -1, which a caller can tell from the 0 that OnCancel sets.
    if (m_records.empty() || m_records[0].empty() || (m_records[0][0] != 'C' && m_records[0][0] != 'M')) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    CComboBox* pages = static_cast<CComboBox*>(GetDlgItem(IDC_PAGES));
    for (size_t i = 0; i < m_records.size(); ++i) {
        CString n;
        n.Format("%d", int(i) + 1);
        pages->AddString(n);
    }
    GetDlgItem(IDC_DELETE_PAGE)->EnableWindow(m_records.size() != 1);
    // The first record's kind holds for all pages, and StorePage writes it into column 0 of the
    // page it stores.
    m_cKind = m_records[0][0];
    const bool comet = m_cKind == 'C';
    for (int id : kTailControls) GetDlgItem(id)->EnableWindow(comet);
    SetDlgItemText(IDC_K_LABEL, AfxLoadString(comet ? IDS_K : IDS_G));
    if (comet) SetDlgItemText(IDC_PERMANENT_LABEL, AfxLoadString(IDS_PERMANENT));
    ShowPage(0);
    return TRUE;
}

// Enables the leading side of each pair and disables the derived one. The epoch edits 1015, 1010
// and 1009 are in neither time list and stay as they are in both modes.
void CElmDialog::ShowModes()
{
    for (int id : kTimeControls) GetDlgItem(id)->EnableWindow(m_nTimeMode == 1);
    for (int id : kMeanAnomalyControls) GetDlgItem(id)->EnableWindow(m_nTimeMode == 0);
    for (int id : kQControls) GetDlgItem(id)->EnableWindow(m_nDistMode == 1);
    for (int id : kAControls) GetDlgItem(id)->EnableWindow(m_nDistMode == 0);
    static_cast<CButton*>(GetDlgItem(IDC_RADIO_T))->SetCheck(m_nTimeMode ? 1 : 0);
    static_cast<CButton*>(GetDlgItem(IDC_RADIO_EPOCH))->SetCheck(m_nTimeMode ? 0 : 1);
    static_cast<CButton*>(GetDlgItem(IDC_RADIO_Q))->SetCheck(m_nDistMode ? 1 : 0);
    static_cast<CButton*>(GetDlgItem(IDC_RADIO_A))->SetCheck(m_nDistMode ? 0 : 1);
}

void CElmDialog::ShowPage(int page)
{
    m_nCurrent = page;
    static_cast<CComboBox*>(GetDlgItem(IDC_PAGES))->SetCurSel(page);
    Form form(*this);
    // The macro takes a single argument, so a comma in the block must stand inside parentheses, as
    // the one in [id, text] does within the for header. A return inside the block would skip
    // restoring the guard.
    ELM_GUARDED({
        for (const auto& [id, text] : ReadElementFields(m_records[size_t(page)])) form.Set(id, text);
        form.Set(IDC_ELM_M, "0.0");
        form.Set(IDC_ELM_A, "");
    });
    const bool comet = m_cKind == 'C';
    // Showing a page resets both modes to those of its kind: T and q lead for a comet, epoch with
    // M and a for a minor planet.
    m_nTimeMode = comet ? 1 : 0;
    m_nDistMode = comet ? 1 : 0;
    ELM_GUARDED({
        ElmMFromTEpoch(form);
        ElmDeriveA(form);
    });
    ShowModes();
    ElmShowPeriod(form, m_nDistMode);
    // Taken after M and a are derived, so derived values count as unchanged, and read from the
    // controls, so StorePage compares like with like.
    m_shown.clear();
    for (const RECFIELD& f : g_ElementFields) m_shown[f.controlId] = form.Get(f.controlId);
    for (int id : {IDC_ELM_M, IDC_ELM_A}) m_shown[id] = form.Get(id);
    static_cast<CEdit*>(GetDlgItem(IDC_OBJECT_ID))->SetReadOnly(page != 0);
}

// Recomputes the side that does not lead: M in T mode, otherwise T. It writes to the edits, so it
// must be called under the guard.
void CElmDialog::TimeUpdate(CElementForm& form)
{
    if (m_nTimeMode) ElmMFromTEpoch(form);
    else ElmTFromEpochM(form);
}

void CElmDialog::OnChangeA()
{
    if (m_bGuard || m_nDistMode != 0) return;
    Form form(*this);
    // The distance pair is settled before the time side, because e, q and a are among the values
    // that StorePage lists as those T follows from.
    ELM_GUARDED({
        ElmDeriveQ(form);
        ElmShowPeriod(form, m_nDistMode);
        TimeUpdate(form);
    });
}

void CElmDialog::OnChangeQ()
{
    if (m_bGuard || m_nDistMode != 1) return;
    Form form(*this);
    ELM_GUARDED({
        ElmDeriveA(form);
        ElmShowPeriod(form, m_nDistMode);
        TimeUpdate(form);
    });
}

void CElmDialog::OnChangeE()
{
    if (m_bGuard) return;
    Form form(*this);
    ELM_GUARDED({
        if (m_nDistMode) ElmDeriveA(form);
        else ElmDeriveQ(form);
        ElmShowPeriod(form, m_nDistMode);
        TimeUpdate(form);
    });
}

void CElmDialog::OnChangeEpochOrM()
{
    if (m_bGuard) return;
    Form form(*this);
    ELM_GUARDED(TimeUpdate(form));
}

void CElmDialog::OnChangeT()
{
    if (m_bGuard) return;
    Form form(*this);
    ELM_GUARDED(ElmMFromTEpoch(form));
}

// Switches which edits are open and recomputes nothing; the next change of a value brings the
// other side into line.
void CElmDialog::OnTimeMode()
{
    if (m_bGuard) return;
    m_nTimeMode = static_cast<CButton*>(GetDlgItem(IDC_RADIO_T))->GetCheck() == 1 ? 1 : 0;
    ShowModes();
}

void CElmDialog::OnDistanceMode()
{
    if (m_bGuard) return;
    m_nDistMode = static_cast<CButton*>(GetDlgItem(IDC_RADIO_Q))->GetCheck() == 1 ? 1 : 0;
    ShowModes();
}

void CElmDialog::Tell(const CString& message, int focusId)
{
    CString caption;
    GetWindowText(caption);
    ::MessageBox(this, message, caption, MB_OK | MB_ICONINFORMATION);
    if (CWnd* control = GetDlgItem(focusId)) GotoDlgCtrl(control);
}

void CElmDialog::Tell(int messageId, int focusId) { Tell(AfxLoadString(UINT(messageId)), focusId); }

// Gives one entry per object in table order, so that positions match m_nObjectIndex. A first
// record outside the table therefore adds an empty string instead of being skipped: with 5 ids,
// the first records 0, 3 and 99 give ids[0], ids[3] and "".
std::vector<std::string> CElmDialog::EngineObjectIds() const
{
    std::vector<std::string> ids;
    if (!m_pCorVel) return ids;
    const auto table = m_pCorVel->GetTables()->ElementTable(m_cKind == 'C');
    if (!table) return ids;
    for (std::int32_t first : table->firstRecord)
        ids.push_back(first >= 0 && size_t(first) < table->ids.size() ? table->ids[size_t(first)] : std::string());
    return ids;
}

bool CElmDialog::StorePage()
{
    Form form(*this);
    const auto unchanged = [&](int id) {
        const auto it = m_shown.find(id);
        return it != m_shown.end() && it->second == form.Get(id);
    };
    // T follows the epoch and M only when the user changed what it follows from.
    bool deriveT = false;
    for (int id : {IDC_ELM_EPOCH_YEAR, IDC_ELM_EPOCH_MONTH, IDC_ELM_EPOCH_DAY, IDC_ELM_M, IDC_ELM_E, IDC_ELM_Q, IDC_ELM_A})
        deriveT = deriveT || !unchanged(id);
    ElmCheckResult check;
    // The check gets the form itself and runs before BuildElementRecord reads the edits, so what
    // it writes there goes into the record; the guard keeps such writes from starting the change
    // handlers.
    ELM_GUARDED(check = ElmCheckPage(form, m_nTimeMode, m_nDistMode, EngineObjectIds(), m_nObjectIndex, deriveT));
    if (check.messageId) return Tell(check.messageId, check.focusId), false;
    std::string record;
    ElementFieldError error;
    if (!BuildElementRecord(m_cKind, [&form](int id) { return form.Get(id); }, record, error))
        return Tell(error.message, error.controlId), false;
    // Only the fields the user changed are written: the rest of the record keeps its own bytes.
    const std::string& read = m_records[size_t(m_nCurrent)];
    // If the user changed H alone, six bytes from column 130 are taken from the new record, and
    // all else but the kind stays, including columns outside the table such as the mark in 414. A
    // record of another length cannot be merged column by column and is replaced whole.
    if (read.size() == record.size()) {
        std::string kept = read;
        kept[0] = record[0];
        for (const RECFIELD& f : g_ElementFields)
            if (!unchanged(f.controlId)) kept.replace(size_t(f.firstColumn), size_t(f.width), record, size_t(f.firstColumn), size_t(f.width));
        record = std::move(kept);
    }
    m_records[size_t(m_nCurrent)] = record;
    // The names belong to the object, not to one element set, so both are copied as bytes to all
    // pages.
    for (std::string& other : m_records) {
        other.replace(kElementEnglishColumn, kElementEnglishWidth, record, kElementEnglishColumn, kElementEnglishWidth);
        other.replace(kElementJapaneseColumn, kElementJapaneseWidth, record, kElementJapaneseColumn, kElementJapaneseWidth);
    }
    return true;
}

void CElmDialog::OnOK()
{
    if (!StorePage()) return;
    m_nResult = 1;
    EndDialog(IDOK);
}

// Pages stored before the cancel have already changed m_records, so a caller must look at the
// result before using them.
void CElmDialog::OnCancel()
{
    m_nResult = 0;
    EndDialog(IDCANCEL);
}

void CElmDialog::OnSelchangePage()
{
    CComboBox* pages = static_cast<CComboBox*>(GetDlgItem(IDC_PAGES));
    const int chosen = pages->GetCurSel();
    if (chosen < 0 || chosen == m_nCurrent) return;
    if (StorePage()) ShowPage(chosen);
    else pages->SetCurSel(m_nCurrent);
}

void CElmDialog::OnAddPage()
{
    // The shown page is stored first, so its edits are kept (and it must be valid to leave it).
    if (!StorePage()) return;
    std::string record = MakeNewElementRecord(m_cKind, ElementCurrentYear());
    // This reference may dangle after the push_back below, which can move the records, so it is
    // used before that.
    const std::string& first = m_records[0];
    for (const auto& [column, width] : {std::pair{kElementEnglishColumn, kElementEnglishWidth},
                                        std::pair{kElementJapaneseColumn, kElementJapaneseWidth},
                                        std::pair{kElementIdColumn, kElementIdWidth}})
        record.replace(size_t(column), size_t(width), first, size_t(column), size_t(width));
    m_records.push_back(record);
    CComboBox* pages = static_cast<CComboBox*>(GetDlgItem(IDC_PAGES));
    CString n;
    n.Format("%d", int(m_records.size()));
    pages->AddString(n);
    GetDlgItem(IDC_DELETE_PAGE)->EnableWindow(m_records.size() > 1);
    ShowPage(int(m_records.size()) - 1);
}

// Drops the page without storing it, so its edits need not be valid.
void CElmDialog::OnDeletePage()
{
    if (m_records.size() <= 1) return Tell(int(IDS_LAST_PAGE), IDC_DELETE_PAGE);
    m_records.erase(m_records.begin() + m_nCurrent);
    if (m_nCurrent >= int(m_records.size())) m_nCurrent = int(m_records.size()) - 1;
    CComboBox* pages = static_cast<CComboBox*>(GetDlgItem(IDC_PAGES));
    // The entries are plain numbers, so the last one goes whichever page was deleted: of pages 1,
    // 2 and 3, deleting 2 leaves 1 and 2, and the former third page is now shown as 2.
    pages->DeleteString(UINT(pages->GetCount() - 1));
    GetDlgItem(IDC_DELETE_PAGE)->EnableWindow(m_records.size() > 1);
    ShowPage(m_nCurrent);
}

// Shows the editor with one sample comet and no engine. m_records must be filled before DoModal,
// since OnInitDialog cancels on an empty list.
AFX_GALLERY_WINDOW("soldlg", CElmDialog::IDD, CElmDialog, AFX_GALLERY_TWO_LOOKS, []() {
    CElmDialog dialog;
    std::string r = MakeNewElementRecord('C', 2026);
    auto put = [&r](int column, const char* text) { r.replace(size_t(column), std::strlen(text), text); };
    put(2, "1982U1");
    put(20, "Halley");
    put(51, "19860209.4589");
    put(67, "0.967143");
    put(78, " 0.587104");
    put(90, "111.8657");
    put(101, " 58.8601");
    put(112, "162.2422");
    put(188, "1P");
    dialog.m_records = {r};
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})
