/*
 * Keeps an ordered list of named files and shows the ticked ones in numbered slots of the chart.
 * Entry i of m_entries, row i of the list box and slot i + 1 belong together, so adding, deleting
 * and moving must change the entries and the rows in step. Changes to the list stay in memory
 * until OnOK, which stores it, asks about files queued for deletion, resets the slots and fills
 * the ticked ones. Two smaller dialogs supply a new file with its name and the decision on a
 * removal; their members are read after DoModal returns IDOK.
 */
#include "MiscDlg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <string>
#include <tuple>

#include "ChartQuote.h"
#include "ChartReply.h"
#include "ChartSettings.h"
#include "CorVel.h"
#include "CtrlNotify.h"
#include "DialogTemplates.h"
#include "MsgBox.h"
#include "Registry.h"
#include "Resources.h"
#include "ui_14002_MiscDlg.h"
#include "ui_14003_MiscAddDialog.h"
#include "ui_14014_MiscDelDialog.h"

AFX_DIALOG_TEMPLATE(14002, Dlg14002)
AFX_DIALOG_TEMPLATE(14003, Dlg14003)
AFX_DIALOG_TEMPLATE(14014, Dlg14014)

namespace {

// Holds the values ADF1, ADF2 and so on, each a path and a name joined by a comma.
constexpr const char* kListSection = "General\\ADF";
enum : int { IDC_MISC_LIST = 1214, IDC_ADD = 1217, IDC_DELETE = 1218, IDC_UP = 1307, IDC_DOWN = 1308, IDC_NAMES = 1001 };
enum : int { IDS_TOO_MANY = 13925, IDS_DELETE_FAILED = 13926, IDS_NOT_QUOTABLE = 13927, IDS_CONFIRM_DELETE = 13928 };

// The text behind id must contain one %s and no other placeholder.
CString Formatted(UINT id, const CString& argument)
{
    CString text;
    text.Format(AfxLoadString(id), argument.GetString());
    return text;
}

// The full path with links and "." and ".." resolved (as typed, made absolute, when the file is missing).
CString CanonicalPath(const CString& path)
{
    const QFileInfo info(QString::fromUtf8(path.GetString()));
    // canonicalFilePath gives an empty string for a missing file, which is why there is a second
    // way below.
    const QString canonical = info.canonicalFilePath();
    return CString((canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical).toUtf8().constData());
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// CMiscDlg

BEGIN_MESSAGE_MAP(CMiscDlg, CVelDialog)
    ON_WM_DESTROY()
    ON_LBN_SELCHANGE(IDC_MISC_LIST, OnSelect)
    ON_BN_CLICKED(IDC_ADD, OnAdd)
    ON_BN_CLICKED(IDC_DELETE, OnDelete)
    ON_BN_CLICKED(IDC_UP, OnUp)
    ON_BN_CLICKED(IDC_DOWN, OnDown)
END_MESSAGE_MAP()

CMiscDlg::CMiscDlg(CWnd* parent) : CVelDialog(IDD, parent) {}
CMiscDlg::CMiscDlg(CCorVel* full, CCorVel* sub, CWnd* parent) : CVelDialog(full, sub, IDD, parent) {}

// Replaces m_entries with the stored list and returns its length; the list box is not touched.
int CMiscDlg::GetAdfFileList()
{
    m_entries.clear();
    CString name, text;
    for (int n = 1; n <= kSlots; ++n) {
        name.Format("ADF%d", n);
        text.Empty();
        CRegistry::Read(kListSection, name, "", &text);
        const int comma = text.Find(',');
        // A missing value, one without a comma or one with an empty path ends the list instead of
        // being skipped. With ADF1, ADF2 and ADF4 stored, only two entries are read, so WriteList
        // has to number without gaps.
        if (text.IsEmpty() || comma <= 0) break;
        // Only the first comma separates: "/a/b.adf,North, faint" gives the path "/a/b.adf" and
        // the name "North, faint". A name may thus contain commas, a path may not.
        m_entries.push_back({text.Left(comma), text.Mid(comma + 1)});
    }
    return static_cast<int>(m_entries.size());
}

// Upper and lower case count as equal, so paths that differ only in case are taken for the same
// file. Returns -1 when there is none.
int CMiscDlg::GetIndexInList(const CString& path) const
{
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].path.CompareNoCase(path) == 0) return static_cast<int>(i);
    return -1;
}

BOOL CMiscDlg::OnInitDialog()
{
    CVelDialog::OnInitDialog();
    AttachControls();
    m_list.Attach(IDC_MISC_LIST, this);
    int b = 0;
    for (int id : {IDC_ADD, IDC_DELETE})
        m_buttons[b++].Attach(id, this, VEL_FACE, VEL_TEXT, VEL_DISABLED_TEXT, VEL_TEXT, 1);
    for (auto [id, name, bitmap] : {std::tuple{IDC_UP, "EDITHEADERUP", &m_bmpUp}, std::tuple{IDC_DOWN, "EDITHEADERDOWN", &m_bmpDown}}) {
        auto* button = dynamic_cast<CButton*>(GetDlgItem(id));
        // The button receives a pointer to the CBitmap member itself, so the member must outlive
        // that use.
        if (button && bitmap->LoadBitmap(name)) button->SetBitmap(reinterpret_cast<HBITMAP>(bitmap));
    }
    ChartSettingsRestorePlacement(this, m_strSection);

    GetAdfFileList();
    m_nNames = 0;
    CString query;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const int k = static_cast<int>(i) + 1;
        const int at = m_list.AddString(m_entries[i].name);
        m_list.SetCheck(at, 0);
        query.Format("? ADF.#%d.File", k);
        // Slot k answers for entry k by its number alone. A slot without a file, or one that is
        // not visible, leaves the row unticked.
        if (AskChart(m_pCorVel, query).IsEmpty()) continue;
        query.Format("? ADF.#%d.Visible", k);
        if (!AskStartsWithT(m_pCorVel, query)) continue;
        m_list.SetCheck(at, 1);
        // One box governs the names of all files. The first visible slot that shows its name ticks
        // it, and later slots are not asked any more.
        if (!m_nNames) {
            query.Format("? ADF.#%d.Name.Visible", k);
            m_nNames = AskStartsWithT(m_pCorVel, query) ? 1 : 0;
        }
    }
    CheckDlgButton(IDC_NAMES, m_nNames);
    // No row is selected yet, so neither direction is possible until OnSelect runs.
    GetDlgItem(IDC_UP)->EnableWindow(FALSE);
    GetDlgItem(IDC_DOWN)->EnableWindow(FALSE);
    m_bModified = FALSE;
    return TRUE;
}

void CMiscDlg::OnDestroy()
{
    // Stored here and not in OnOK, so the position is kept after Cancel as well.
    CRegistry::Write(m_strSection, "WindowPos", this);
    m_entries.clear();
    CVelDialog::OnDestroy();
    for (int id : {IDC_UP, IDC_DOWN})
        if (auto* button = dynamic_cast<CButton*>(GetDlgItem(id))) button->SetBitmap(nullptr);
    m_bmpUp.DeleteObject();
    m_bmpDown.DeleteObject();
}

// With three entries, row 0 can only go down, row 2 only up and row 1 both ways. Without a
// selection s is negative and both buttons are off.
void CMiscDlg::EnableMoves()
{
    const int s = m_list.GetCurSel();
    const int count = static_cast<int>(m_entries.size());
    GetDlgItem(IDC_UP)->EnableWindow(s > 0);
    GetDlgItem(IDC_DOWN)->EnableWindow(s >= 0 && s < count - 1);
}

void CMiscDlg::OnSelect() { EnableMoves(); }

void CMiscDlg::OnAdd()
{
    // The chart has 40 slots: a longer list could not be shown whole.
    if (m_entries.size() >= kSlots) {
        CString text;
        text.Format(AfxLoadString(IDS_TOO_MANY), static_cast<int>(kSlots));
        AfxMessageBox(text, MB_OK | MB_ICONINFORMATION);
        return;
    }
    CMiscAddDialog dialog(TRUE, "adf", "*.adf", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, AfxLoadString(14308), nullptr);
    // m_ofn keeps bare pointers, so title and folder must stay alive until DoModal has returned.
    const CString title = AfxLoadString(14314);
    dialog.m_ofn.lpstrTitle = title;
    CString folder;
    CRegistry::Read(m_strSection, "AdfDir", "", &folder);
    if (!folder.IsEmpty()) dialog.m_ofn.lpstrInitialDir = folder;
    if (dialog.DoModal() != IDOK) return;

    // Different routes to one file, such as a link, end in the same path, which lets the duplicate
    // check below find it.
    const CString path = CanonicalPath(dialog.GetPathName());
    // The folder is remembered before the checks, so the next file dialog starts there even if
    // this file is refused.
    CRegistry::Write(m_strSection, "AdfDir", QFileInfo(QString::fromUtf8(path.GetString())).absolutePath().toUtf8().constData());
    // The stored line ends the path at its first comma, and the chart takes it quoted.
    std::string quoted;
    if (path.Find(',') >= 0 || !chart::ChartQuoteText(path.GetString(), quoted)) {
        AfxMessageBox(Formatted(IDS_NOT_QUOTABLE, path), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (GetIndexInList(path) >= 0) {
        AfxMessageBox(AfxLoadString(14307), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // A new file goes to the top and pushes each other entry one slot further. Their ticks move
    // along with their rows; the new row starts unticked.
    m_entries.insert(m_entries.begin(), {path, dialog.m_strName});
    m_list.InsertString(0, dialog.m_strName);
    m_list.SetCheck(0, 0);
    m_bModified = TRUE;
    // A new row changes which moves are possible, even though the user selected nothing.
    EnableMoves();
}

void CMiscDlg::OnDelete()
{
    const int s = m_list.GetCurSel();
    if (s < 0 || s >= static_cast<int>(m_entries.size())) {
        AfxMessageBox(AfxLoadString(14305), MB_OK | MB_ICONINFORMATION);
        return;
    }
    CMiscDelDialog dialog;
    CString name;
    m_list.GetText(s, name);
    dialog.m_strName = name;
    dialog.m_strPath = m_entries[static_cast<size_t>(s)].path;
    if (dialog.DoModal() != IDOK) return;
    m_list.DeleteString(s);
    // The file itself is only queued here. It is removed in OnOK after another question, so
    // cancelling the main dialog leaves it on disk.
    if (dialog.m_nDeleteFile) m_deleteList.push_back(dialog.m_strPath);
    m_entries.erase(m_entries.begin() + s);
    m_bModified = TRUE;
    EnableMoves();
}

// Swapping the entries but deleting and reinserting the row gives the same order only for
// neighbours, so from and to must differ by one, as they do in OnUp and OnDown.
void CMiscDlg::Move(int from, int to)
{
    std::swap(m_entries[static_cast<size_t>(from)], m_entries[static_cast<size_t>(to)]);
    CString text;
    m_list.GetText(from, text);
    // The tick goes away with the deleted row, so it is read before and set again at the new
    // place.
    const int check = m_list.GetCheck(from);
    m_list.DeleteString(from);
    m_list.InsertString(to, text);
    m_list.SetCheck(to, check);
    m_list.SetCurSel(to);
    EnableMoves();
    m_bModified = TRUE;
}

void CMiscDlg::OnUp()
{
    const int s = m_list.GetCurSel();
    if (s > 0) Move(s, s - 1);
}

void CMiscDlg::OnDown()
{
    const int s = m_list.GetCurSel();
    if (s >= 0 && s < static_cast<int>(m_entries.size()) - 1) Move(s, s + 1);
}

bool CMiscDlg::WriteList()
{
    // The old values go first: after shrinking from five entries to three, ADF4 and ADF5 would
    // otherwise remain and be read back as entries.
    CRegistry::DeleteSection(CRegistry::keyProduct, kListSection);
    CString name;
    bool ok = true;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        name.Format("ADF%d", static_cast<int>(i) + 1);
        // Write stands before the && so that it runs for each entry even after a failure, while ok
        // stays false once one has failed.
        ok = CRegistry::Write(kListSection, name, m_entries[i].path + "," + m_entries[i].name) && ok;
    }
    return ok;
}

void CMiscDlg::OnOK()
{
    m_nNames = IsDlgButtonChecked(IDC_NAMES) == 1;
    // Every ticked file must go into a statement whole; one that cannot stops OK before anything is sent.
    std::vector<std::string> quoted(m_entries.size());
    // An unticked row leaves its element of quoted empty, which does no harm because the loop that
    // fills the slots skips the same rows.
    for (size_t i = 0; i < m_entries.size() && i < kSlots; ++i)
        if (m_list.GetCheck(static_cast<int>(i)) == 1 && !chart::ChartQuoteText(m_entries[i].path.GetString(), quoted[i])) {
            AfxMessageBox(Formatted(IDS_NOT_QUOTABLE, m_entries[i].path), MB_OK | MB_ICONEXCLAMATION);
            return;
        }
    // OnDelete sets m_bModified whenever it queues a file, so the queue needs no test of its own.
    if (m_bModified) {
        WriteList();
        for (const CString& path : m_deleteList) {
            // Answering no keeps the file on disk, though its entry has already left the list.
            if (AfxMessageBox(Formatted(IDS_CONFIRM_DELETE, path), MB_YESNO | MB_ICONQUESTION) != IDYES) continue;
            if (!QFile::remove(QString::fromUtf8(path.GetString())))
                AfxMessageBox(Formatted(IDS_DELETE_FAILED, path), MB_OK | MB_ICONEXCLAMATION);
        }
        m_deleteList.clear();
    }
    auto doit = [this](const CString& command) {
        if (m_pCorVel) m_pCorVel->Doit(command);
    };
    CString text;
    // All slots are reset first, because a file that was unticked, moved or deleted would
    // otherwise stay in its old slot.
    for (int k = 1; k <= kSlots; ++k) {
        text.Format("Init ADF.#%d", k);
        doit(text);
    }
    for (size_t i = 0; i < m_entries.size() && i < kSlots; ++i) {
        if (m_list.GetCheck(static_cast<int>(i)) != 1) continue;
        // The slot follows the row, not the number of ticks: with rows 0 and 2 ticked, slots 1 and
        // 3 are filled and 2 stays empty. OnInitDialog relies on this to find the ticks again.
        const int k = static_cast<int>(i) + 1;
        text.Format("ADF.#%d.File = %s;ADF.#%d.Visible = TRUE", k, quoted[i].c_str(), k);
        if (m_nNames) {
            CString names;
            names.Format(";ADF.#%d.Name.Visible = TRUE", k);
            text += names;
        }
        doit(text);
    }
    // One redraw after all slots are set.
    doit(kChartRedraw);
    EndDialog(IDOK);  // the placement is stored when the window goes
}

// ---------------------------------------------------------------------------------------------------------
// CMiscAddDialog

CMiscAddDialog::CMiscAddDialog(BOOL open, const char* defaultExtension, const char* fileName, DWORD flags,
                               const char* filter, CWnd* parent)
    : CVelFileDialog(open, defaultExtension, fileName, flags | OFN_ENABLETEMPLATE, filter, parent)
{
    // Windows takes a template's number in place of a name pointer, and the OFN_ENABLETEMPLATE
    // flag passed above makes it use the template.
    m_ofn.lpTemplateName = reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(IDD));
    CRegistry::Read(m_strSection, "UseFileName", 0, &m_nUseFileName);
}

CMiscAddDialog::~CMiscAddDialog() = default;

BOOL CMiscAddDialog::OnInitDialog()
{
    CVelFileDialog::OnInitDialog();
    CRegistry::Read(m_strSection, "WindowPos", this);
    // The two buttons are opposites: 1306 takes the file name as the entry's name, 1307 takes the
    // typed one.
    CheckDlgButton(1306, m_nUseFileName ? 1 : 0);
    CheckDlgButton(1307, m_nUseFileName ? 0 : 1);
    if (GetDlgItem(1015)) SetDlgItemText(1015, m_strName);
    EnableName();
    return TRUE;
}

void CMiscAddDialog::EnableName()
{
    // The name field is open unless 1306 exists and is checked.
    const BOOL typed = !GetDlgItem(1306) || IsDlgButtonChecked(1306) != 1;
    for (int id : {1015, 1016})
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(typed);
}

BOOL CMiscAddDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED && (LOWORD(wParam) == 1306 || LOWORD(wParam) == 1307)) EnableName();
    return CVelFileDialog::OnCommand(wParam, lParam);
}

// Returning TRUE keeps the file dialog open and FALSE lets it close, so an empty typed name sends
// the user back to the name field.
BOOL CMiscAddDialog::OnFileNameOK()
{
    // Without the extra controls (a file dialog answered by a test) the stored choice and preset name hold.
    if (GetDlgItem(1306)) m_nUseFileName = IsDlgButtonChecked(1306) == 1;
    if (m_nUseFileName) {
        m_strName = GetFileName();
    } else {
        if (GetDlgItem(1015)) GetDlgItemText(1015, m_strName);
        if (m_strName.IsEmpty()) {
            AfxMessageBox(AfxLoadString(14304), MB_OK | MB_ICONINFORMATION);
            if (CWnd* edit = GetDlgItem(1015)) edit->SetFocus();
            return TRUE;
        }
    }
    CRegistry::Write(m_strSection, "UseFileName", m_nUseFileName ? 1 : 0);
    // A position can only be stored while there is a window.
    if (GetSafeHwnd()) CRegistry::Write(m_strSection, "WindowPos", this);
    return FALSE;
}

// ---------------------------------------------------------------------------------------------------------
// CMiscDelDialog

BEGIN_MESSAGE_MAP(CMiscDelDialog, CVelDialog)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CMiscDelDialog::CMiscDelDialog() : CVelDialog(IDD, nullptr) {}

BOOL CMiscDelDialog::OnInitDialog()
{
    CVelDialog::OnInitDialog();
    AttachControls();
    m_group.Attach(14005, this);
    CRegistry::Read(m_strSection, "WindowPos", this);
    // The last confirmed choice is offered again; without a stored one the file is kept.
    CRegistry::Read(m_strSection, "DeleteFile", 0, &m_nDeleteFile);
    CheckDlgButton(14016, m_nDeleteFile ? 1 : 0);
    CheckDlgButton(14015, m_nDeleteFile ? 0 : 1);
    SetDlgItemText(14017, m_strPath);
    SetDlgItemText(14006, m_strName);
    return TRUE;
}

// The choice is stored only on OK, and OnDelete reads m_nDeleteFile afterwards to decide whether
// to queue the file.
void CMiscDelDialog::OnOK()
{
    m_nDeleteFile = IsDlgButtonChecked(14016) == 1;
    CRegistry::Write(m_strSection, "DeleteFile", m_nDeleteFile);
    EndDialog(IDOK);
}

void CMiscDelDialog::OnDestroy()
{
    CRegistry::Write(m_strSection, "WindowPos", this);
    CVelDialog::OnDestroy();
}
