/*
 * Keeps the settings for naming and automatically saving exposed frames, and answers questions
 * about them while the dialog is closed. The static queries read the registry section afresh at
 * each call, so they see what the dialog stored with OK. Names come from one shared generator:
 * GenerateFileName loads it from the registry when it is not prepared, CheckValue loads it from
 * the form, and the running number goes back to the registry after each name. In the dialog the
 * handlers copy controls into members, and the sample name is made from those members. A second,
 * smaller dialog edits the format string as text and hands it back through m_strFormat.
 */
#include "DlgExposureAutoSave.h"

#include <QStorageInfo>

#include <algorithm>
#include <string>
#include <cstdlib>
#include <unistd.h>

#include "CommonDialogs.h"
#include "Controls.h"
#include "CtrlNotify.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "Menu.h"
#include "Registry.h"
#include "SystemQueries.h"
#include "VelImageIO.h"
#include "ui_21218_DlgExposureAutoSave.h"
#include "ui_21231_DlgFileNameFormat.h"

AFX_DIALOG_TEMPLATE(21218, Dlg21218)
AFX_DIALOG_TEMPLATE(21231, Dlg21231)

namespace {

constexpr const char* kSection = CDlgExposureAutoSave::kSection;
constexpr int kHistoryStored = 5;

// Computes 10^digits - 1, so 4 digits give 9999. The loop stops at ten factors, which keeps the
// product within long long, and the result is capped at the int maximum: 10 digits give
// 2147483647. Zero or fewer digits give 0.
int LargestNumber(int digits)
{
    long long v = 1;
    for (int i = 0; i < digits && i < 10; ++i) v *= 10;
    return static_cast<int>(std::min<long long>(v - 1, 2147483647LL));
}

int ReadInt(const char* name, int def, int type = CRegistry::integer)
{
    // Starting from def keeps the default in place even if the read leaves value alone.
    int value = def;
    CRegistry::Read(kSection, name, def, &value, type);
    return value;
}

CString ReadText(const char* name, const char* def)
{
    CString value;
    CRegistry::Read(kSection, name, def, &value);
    return value;
}

struct TokenItem {
    UINT id;
    const char* text;
};
// Pairs the token menu's command ids with the text each adds to a format. The two separators go in
// as plain characters. An id used in the menu needs a line here, or choosing it does nothing.
constexpr TokenItem kTokens[] = {
    {32774, "$(Dy4)$(Dm)$(Dd)"}, {32776, "$(Dy2)$(Dm)$(Dd)"}, {32785, "$(Th)$(Tm)"}, {32786, "$(Te)"},
    {32789, "$(Et)"}, {32790, "$(F)"}, {32791, "$(I)"}, {32787, "$(Ll)"}, {32788, "$(LF)"}, {32773, "$(O)"},
    {32777, "$(C0)"}, {32778, "$(C1)"}, {32779, "$(C2)"}, {32780, "$(C3)"}, {32781, "$(C4)"}, {32782, "$(C5)"},
    {32783, "_"}, {32784, "-"}, {32775, "$(N3)"},
};

// The token menu at the right and top edge of button; the chosen command id, 0 for none.
UINT TrackTokenMenu(CWnd* dialog, UINT button)
{
    CMenu menu;
    if (!menu.LoadMenu(CDlgExposureAutoSave::IDR_TOKEN_MENU)) return 0;
    CMenu* popup = menu.GetSubMenu(0);
    CWnd* control = dialog->GetDlgItem(button);
    if (!popup || !control) return 0;
    CRect rect;
    control->GetWindowRect(&rect);
    // TPM_RETURNCMD makes the call return the chosen id instead of sending WM_COMMAND, so the
    // message maps need no entries for the tokens.
    return static_cast<UINT>(popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, rect.right,
                                                   rect.top, dialog));
}

void SetItemText(CWnd* dialog, UINT id, const CString& text)
{
    if (CWnd* w = dialog->GetDlgItem(id)) w->SetWindowText(text);
}

}  // namespace

// Shared by the static functions and the dialog, so the running number carries on from one
// exposure to the next and from one dialog to the next.
CFileNameGenerator CDlgExposureAutoSave::m_Generator;
// CheckBeforeAutoSave and ShowFreeSpace ask for the free space through this variable, so a
// replacement put here reaches both. It must stay callable, as neither tests it first.
std::function<BOOL(const CString&, unsigned long long*)> CDlgExposureAutoSave::s_freeSpaceQuery =
    &CDlgExposureAutoSave::GetFreeSpace;

// ---------------------------------------------------------------- static queries

BOOL CDlgExposureAutoSave::AutoFileNameGenerating()
{
    return ReadInt("AutoGenerating", 0, CRegistry::flag) ? TRUE : FALSE;
}

// Both flags are needed: EnableControls greys the auto-save box without clearing it, so AutoSave
// can be stored as 1 while name generation is off.
BOOL CDlgExposureAutoSave::IsAutoSave()
{
    return ReadInt("AutoSave", 0, CRegistry::flag) && AutoFileNameGenerating();
}

// Builds on IsAutoSave, so quiet mode takes three stored flags to be on: QuietMode, AutoSave and
// AutoGenerating.
BOOL CDlgExposureAutoSave::IsQuietMode()
{
    return ReadInt("QuietMode", 0, CRegistry::flag) && IsAutoSave();
}

CString CDlgExposureAutoSave::GetPath() { return ReadText("Path", ""); }

int CDlgExposureAutoSave::GetOverwriteMode() { return ReadInt("Overwrite", 0); }

BOOL CDlgExposureAutoSave::WarnDiskShortage()
{
    return IsAutoSave() && ReadInt("WarnDiskShortage", 1, CRegistry::flag);
}

int CDlgExposureAutoSave::GetDiskMin() { return ReadInt("DiskMin", 30); }

void CDlgExposureAutoSave::ResetGenerator() { m_Generator.Reset(); }

// Makes the next file name and moves the stored number on, so it should be called once for each
// frame to be saved; for a preview use MakeSample. A null exposure takes no number from the
// generator and gives just ".fts".
CString CDlgExposureAutoSave::GenerateFileName(const CCcdExposure* exposure)
{
    // The registry settings are read just when the generator is unprepared. After that the number
    // in memory counts, not the stored one.
    if (!m_Generator.IsPrepared()) {
        m_Generator.Set(ReadText("FormatStr", kDefaultFormat), ReadInt("Digits", 4), ReadInt("StartNum", 1),
                        ReadInt("NumberPlace", 1), ReadInt("ResetOnChange", 1, CRegistry::flag));
    }
    CString name;
    // The whole name stays a plain file name: no separator of the format's own text climbs out either.
    if (exposure) name = CFileNameGenerator::CleanText(m_Generator.Generate(*exposure));
    name += ".fts";
    // Storing the next number as StartNum lets the series go on after a restart, and the dialog
    // shows it when it is next opened.
    CRegistry::Write(kSection, "StartNum", m_Generator.GetNextNumber(), CRegistry::integer);
    return name;
}

namespace {
// The folder itself, or the nearest of its parents that exists; empty when none does.
CString ExistingFolder(const CString& folder)
{
    CString path = folder;
    path.Replace('\\', '/');
    // Climbs one level per turn: if just /data exists, "/data/a/b" becomes "/data/a" and then
    // "/data". A relative name with no slash left has no parent to try and gives an empty result.
    while (!path.IsEmpty() && !CVelImageIO::IsDirectoryExist(path)) {
        const int slash = path.ReverseFind('/');
        if (slash < 0) return CString();
        path = slash == 0 ? CString("/") : path.Left(slash);
        // The root has no parent; without this break a failed test of "/" would repeat for ever.
        if (path == "/") break;
    }
    return path;
}
}  // namespace

// The folder may not have been created yet, so the mount point is looked up for its nearest
// existing parent, which is where it would be created.
CString CDlgExposureAutoSave::GetMountPoint(const CString& folder)
{
    const CString path = ExistingFolder(folder);
    if (path.IsEmpty()) return CString();
    const QStorageInfo storage(QString::fromUtf8(path.GetString()));
    return storage.isValid() ? CString(storage.rootPath().toUtf8().constData()) : CString();
}

// Reports the bytes available to the calling user, which quotas or reserved blocks can make
// smaller than the total free. On FALSE *bytes is left untouched; bytes may be null when just
// success matters.
BOOL CDlgExposureAutoSave::GetFreeSpace(const CString& folder, unsigned long long* bytes)
{
    const CString path = ExistingFolder(folder);
    if (path.IsEmpty()) return FALSE;
    ULONGLONG caller = 0, total = 0, totalFree = 0;
    if (!GetDiskFreeSpaceEx(path, &caller, &total, &totalFree)) return FALSE;
    if (bytes) *bytes = caller;
    return TRUE;
}

// Decides whether a frame of the given size may be taken. The tests run from hard to soft: unknown
// space asks the user, too little space refuses outright, and space below the user's minimum asks
// again. With auto-save off nothing will be written, so it agrees at once.
BOOL CDlgExposureAutoSave::CheckBeforeAutoSave(unsigned long long bytes)
{
    if (!IsAutoSave()) return TRUE;
    unsigned long long free = 0;
    if (!s_freeSpaceQuery(GetPath(), &free)) {
        // Nothing known of the room left: the user decides; a frame that cannot be written is kept open.
        return AfxMessageBox("保存先のディスクの空き容量が不明です。続行しますか？", MB_YESNO | MB_ICONQUESTION) == IDYES;
    }
    // Equality is refused as well, so a frame that would fill the disk to the last byte does not
    // pass.
    if (bytes >= free) {
        AfxMessageBox("撮像した画像を保存するのに必要な空き容量がありません。いくつかのファイルを削除するか、保存先を変更してください。",
                      MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    const int minimum = GetDiskMin();
    // The minimum is in units of 1048576 bytes, so 30 means 31457280. The clamp to 0 matters
    // because a negative value cast to unsigned would become huge and trigger the question on any
    // disk.
    if (WarnDiskShortage() && free < static_cast<unsigned long long>(std::max(minimum, 0)) * 1048576ULL) {
        CString text;
        text.Format("ディスクの空き容量が%dMBを下回っています。続行しますか？", minimum);
        return AfxMessageBox(text, MB_YESNO | MB_ICONQUESTION) == IDYES;
    }
    return TRUE;
}

// An empty result covers both an unknown id and 0 from a dismissed menu; callers take it as
// nothing chosen.
CString CDlgExposureAutoSave::TokenText(UINT command)
{
    for (const TokenItem& t : kTokens)
        if (t.id == command) return t.text;
    return CString();
}

CString CDlgExposureAutoSave::MakeSample(const CString& format, int digits, int start, int place,
                                         const CCcdExposure& sample)
{
    // A local generator keeps previews from using up numbers of the shared m_Generator.
    CFileNameGenerator generator;
    if (!generator.Set(format, digits, start, place, TRUE)) return CString();
    return generator.Generate(sample) + ".fts";
}

CString CDlgExposureAutoSave::DescribeFormat(const CString& format)
{
    CFileNameGenerator generator;
    generator.Set(format, 2, 1, 1, TRUE);
    return generator.Describe();
}

// Stands in for a real frame in the previews, with fixed values apart from the start time, which
// is the current time.
CCcdExposure CDlgExposureAutoSave::SampleExposure()
{
    CCcdExposure e;
    e.m_tmStart = CTime::GetCurrentTime();
    e.m_strObject = "star.AlphaCMa";
    e.m_dRA = 101.286525;
    e.m_dDec = -16.717537;
    e.m_strFilterName = "C";
    e.m_strFilterLabel.Empty();
    e.m_dActualExpTime = 120.0;
    e.m_dTempStart = e.m_dTempEnd = -3.0;
    e.m_nFocalLength = 800;
    e.m_dFocalRatio = 5.6;
    e.m_nFrameType = CCD_FRAME_DARK;
    return e;
}

// ---------------------------------------------------------------- the dialog

BEGIN_MESSAGE_MAP(CDlgExposureAutoSave, CDialog)
    ON_BN_CLICKED(IDC_GENERATE, OnGenerate)
    ON_BN_CLICKED(IDC_AUTO_SAVE, OnGenerate)
    ON_BN_CLICKED(IDC_WARN, OnGenerate)
    ON_BN_CLICKED(IDC_QUIET, OnQuiet)
    ON_BN_CLICKED(IDC_TOKENS, OnTokens)
    ON_BN_CLICKED(IDC_EDIT, OnEdit)
    ON_BN_CLICKED(IDC_CLEAR, OnClear)
    ON_BN_CLICKED(IDC_RESET, OnReset)
    ON_BN_CLICKED(IDC_FRONT, OnPlace)
    ON_BN_CLICKED(IDC_BACK, OnPlace)
    ON_BN_CLICKED(IDC_BROWSE, OnBrowse)
    ON_CBN_SELENDOK(IDC_FORMAT, OnFormatSelected)
    ON_EN_CHANGE(IDC_DIGITS, OnDigitsChange)
    ON_EN_CHANGE(IDC_START, OnStartChange)
    ON_CBN_EDITCHANGE(IDC_FOLDER, OnFolderChange)
    ON_CBN_SELENDOK(IDC_FOLDER, OnFolderChange)
END_MESSAGE_MAP()

CDlgExposureAutoSave::CDlgExposureAutoSave(CWnd* parent) : CDialog(IDD, parent) {}

// Moves the settings between members and registry, in the direction given by save. The section
// argument is ignored in favour of kSection, because the static queries read from there. Names and
// defaults must match those queries, or the dialog and the exposure code would disagree on a value
// not yet stored.
void CDlgExposureAutoSave::UpdateRegistry(BOOL save, const char* /*section*/)
{
    int generate = m_bGenerate, autoSave = m_bAutoSave, quiet = m_bQuiet, reset = m_bResetOnChange;
    int warn = m_bWarnDisk;
    CRegistry::UpdateReg(kSection, "AutoGenerating", 0, generate, CRegistry::flag, save);
    CRegistry::UpdateReg(kSection, "AutoSave", 0, autoSave, CRegistry::flag, save);
    CRegistry::UpdateReg(kSection, "Path", CString(), m_strPath, save);
    CRegistry::UpdateReg(kSection, "QuietMode", 0, quiet, CRegistry::flag, save);
    CRegistry::UpdateReg(kSection, "StartNum", 1, m_nStartNum, CRegistry::integer, save);
    CRegistry::UpdateReg(kSection, "FormatStr", CString(kDefaultFormat), m_strFormat, save);
    CRegistry::UpdateReg(kSection, "Overwrite", 0, m_nOverwrite, CRegistry::integer, save);
    CRegistry::UpdateReg(kSection, "Digits", 4, m_nDigits, CRegistry::integer, save);
    CRegistry::UpdateReg(kSection, "NumberPlace", 1, m_nNumberPlace, CRegistry::integer, save);
    CRegistry::UpdateReg(kSection, "ResetOnChange", 1, reset, CRegistry::flag, save);
    CRegistry::UpdateReg(kSection, "DiskMin", 30, m_nDiskMin, CRegistry::integer, save);
    CRegistry::UpdateReg(kSection, "WarnDiskShortage", 1, warn, CRegistry::flag, save);
    m_bGenerate = generate != 0;
    m_bAutoSave = autoSave != 0;
    m_bQuiet = quiet != 0;
    m_bResetOnChange = reset != 0;
    m_bWarnDisk = warn != 0;
    CString name;
    if (save) {
        // The list in memory may grow longer, but just the newest five formats are stored, newest
        // first.
        for (int i = 0; i < kHistoryStored && i < static_cast<int>(m_History.size()); ++i) {
            name.Format("Format%d", i);
            CRegistry::Write(kSection, name, m_History[static_cast<size_t>(i)]);
        }
        if (m_Folder.GetSafeHwnd()) m_Folder.UpdateReg(kSection, "Directory", TRUE);
        return;
    }
    m_History.clear();
    // Reading ends at the first empty entry, so the stored formats must be numbered without a gap
    // from Format0.
    for (int i = 0;; ++i) {
        CString entry;
        name.Format("Format%d", i);
        CRegistry::Read(kSection, name, "", &entry);
        if (entry.IsEmpty()) break;
        m_History.push_back(entry);
    }
    // With a history present the current format has to be one of its lines, so that the combo can
    // select it; if it is not, the newest line takes its place.
    if (!m_History.empty()) {
        auto it = std::find(m_History.begin(), m_History.end(), m_strFormat);
        m_strFormat = it != m_History.end() ? *it : m_History.front();
    }
    if (m_bReady) FillFormatCombo();
    if (m_Folder.GetSafeHwnd()) m_Folder.UpdateReg(kSection, "Directory", FALSE);
}

// Row i of the combo stands for m_History[i], though it shows a description instead of the raw
// format. OnFormatSelected and OnTokens use the selected row as an index into the history, so the
// two must keep the same order.
void CDlgExposureAutoSave::FillFormatCombo()
{
    auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_FORMAT));
    if (!combo) return;
    combo->ResetContent();
    // Without a history the current format is shown as a single row that has no entry in
    // m_History; the bounds checks in the handlers therefore ignore a selection of it.
    if (m_History.empty()) {
        combo->AddString(DescribeFormat(m_strFormat));
        combo->SetCurSel(m_strFormat.IsEmpty() ? -1 : 0);
        return;
    }
    int selected = 0;
    for (size_t i = 0; i < m_History.size(); ++i) {
        combo->AddString(DescribeFormat(m_History[i]));
        if (m_History[i] == m_strFormat) selected = static_cast<int>(i);
    }
    combo->SetCurSel(selected);
}

// Runs in both directions. The radio values are positions within a group that starts at the named
// button, so 0 means front for m_nNumberPlace and rename for m_nOverwrite; reordering the buttons
// in the template would change what the stored numbers mean.
void CDlgExposureAutoSave::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    int generate = m_bGenerate, autoSave = m_bAutoSave, quiet = m_bQuiet, reset = m_bResetOnChange;
    int warn = m_bWarnDisk;
    DDX_Check(dx, IDC_GENERATE, generate);
    DDX_Radio(dx, IDC_FRONT, m_nNumberPlace);
    DDX_Text(dx, IDC_DIGITS, m_nDigits);
    DDX_Text(dx, IDC_START, m_nStartNum);
    DDX_Check(dx, IDC_RESTART, reset);
    DDX_Check(dx, IDC_AUTO_SAVE, autoSave);
    DDX_CBString(dx, IDC_FOLDER, m_strPath);
    DDX_Check(dx, IDC_QUIET, quiet);
    DDX_Radio(dx, IDC_RENAME, m_nOverwrite);
    DDX_Check(dx, IDC_WARN, warn);
    DDX_Text(dx, IDC_DISK_MIN, m_nDiskMin);
    m_bGenerate = generate != 0;
    m_bAutoSave = autoSave != 0;
    m_bQuiet = quiet != 0;
    m_bResetOnChange = reset != 0;
    m_bWarnDisk = warn != 0;
}

BOOL CDlgExposureAutoSave::OnInitDialog()
{
    // Must come before the base call, which runs the first data exchange and so already touches
    // the folder control.
    m_Folder.SubclassDlgItem(IDC_FOLDER, this);
    CDialog::OnInitDialog();
    // Until this is set, OnDigitsChange and OnStartChange return at once, so messages sent while
    // the controls are set up cannot overwrite the members. It has to precede UpdateRegistry,
    // which fills the format combo just when it is set.
    m_bReady = TRUE;
    UpdateRegistry(FALSE, nullptr);
    UpdateData(FALSE);
    EnableControls();
    if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_DIGITS_SPIN))) {
        // In this and the next two blocks the range goes in before the position, because a spin
        // control forces its position into the current range.
        spin->SetRange32(2, 9);
        spin->SetPos(m_nDigits);
    }
    if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_START_SPIN))) {
        spin->SetRange32(1, LargestNumber(m_nDigits));
        spin->SetPos(m_nStartNum);
    }
    if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_DISK_MIN_SPIN))) {
        spin->SetRange32(1, 1000);
        spin->SetPos(m_nDiskMin);
    }
    m_Sample = SampleExposure();
    ShowSample();
    ShowFreeSpace();
    return TRUE;
}

// Reads the boxes, not the members, so it is right straight after a click, before any UpdateData.
// The conditions nest: generating enables auto-save, which enables the disk warning. Each box sits
// in the list of the level above it, and IDC_GENERATE is in none, so it can be switched on again.
void CDlgExposureAutoSave::EnableControls()
{
    const int generate = IsDlgButtonChecked(IDC_GENERATE);
    const int save = generate && IsDlgButtonChecked(IDC_AUTO_SAVE);
    const int warn = save && IsDlgButtonChecked(IDC_WARN);
    const int quiet = IsDlgButtonChecked(IDC_QUIET);
    static const UINT kGenerate[] = {IDC_EDIT, IDC_CLEAR, IDC_FORMAT, 4293, IDC_FRONT, IDC_BACK, 4294, IDC_DIGITS,
                                     IDC_DIGITS_SPIN, 4213, IDC_START, IDC_START_SPIN, IDC_RESTART,
                                     IDC_SAMPLE_LABEL, IDC_SAMPLE, IDC_AUTO_SAVE, 4223, IDC_TOKENS, IDC_RESET};
    static const UINT kSave[] = {4191, IDC_FOLDER, IDC_BROWSE, IDC_QUIET, 4228, IDC_RENAME, IDC_OVERWRITE, IDC_WARN};
    static const UINT kWarn[] = {IDC_FREE_SPACE, IDC_DISK_MIN, IDC_DISK_MIN_SPIN, IDC_DISK_MIN_LABEL};
    for (UINT id : kGenerate)
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(generate);
    for (UINT id : kSave)
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(save);
    // Handled apart from kSave because it also depends on quiet mode, which excludes asking.
    if (CWnd* w = GetDlgItem(IDC_ASK)) w->EnableWindow(save && !quiet);
    for (UINT id : kWarn)
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(warn);
}

// Works from the members, so a handler must bring them up to date first. A format the generator
// refuses gives an empty sample.
void CDlgExposureAutoSave::ShowSample()
{
    SetItemText(this, IDC_SAMPLE, MakeSample(m_strFormat, m_nDigits, m_nStartNum, m_nNumberPlace, m_Sample));
}

void CDlgExposureAutoSave::ShowFreeSpace()
{
    CString text;
    CString folder;
    // Taken from the control and not from m_strPath, so the display follows a folder still being
    // typed. The size is rounded down to whole units: 31981568 bytes show as 30MB.
    if (CWnd* w = GetDlgItem(IDC_FOLDER)) w->GetWindowText(folder);
    if (!folder.IsEmpty()) {
        // The file system the folder lies on, by its mount point: there are no drive letters here.
        CString mount = GetMountPoint(folder);
        if (mount.IsEmpty()) mount = "-";
        unsigned long long bytes = 0;
        if (s_freeSpaceQuery(folder, &bytes))
            text.Format("%s: %lluMB利用可能", mount.GetString(), bytes / 1048576ULL);
        else
            text.Format("%s: 空き容量不明", mount.GetString());
    }
    SetItemText(this, IDC_FREE_SPACE, text);
}

void CDlgExposureAutoSave::OnGenerate() { EnableControls(); }

void CDlgExposureAutoSave::OnQuiet()
{
    // Quiet mode cannot ask about an existing file, so a chosen "ask" falls back to rename.
    // CheckDlgButton changes one button without clearing its neighbours, hence the two calls.
    // Leaving quiet mode enables "ask" again but does not restore it.
    if (IsDlgButtonChecked(IDC_QUIET) && IsDlgButtonChecked(IDC_ASK)) {
        CheckDlgButton(IDC_ASK, 0);
        CheckDlgButton(IDC_RENAME, 1);
        m_nOverwrite = 0;
    }
    EnableControls();
}

// Moves m_strFormat to the front of the history without a duplicate: with A, B, C and format B the
// list becomes B, A, C. Numbering restarts at 1 for the new format. The final UpdateData(FALSE)
// rewrites the controls from the members, so callers first fetch what the user has typed with
// UpdateData(TRUE).
void CDlgExposureAutoSave::FormatChanged()
{
    auto it = std::find(m_History.begin(), m_History.end(), m_strFormat);
    if (it != m_History.end()) m_History.erase(it);
    m_History.insert(m_History.begin(), m_strFormat);
    FillFormatCombo();
    if (auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_FORMAT))) combo->SetCurSel(0);
    m_nStartNum = 1;
    ShowSample();
    UpdateData(FALSE);
}

void CDlgExposureAutoSave::OnTokens()
{
    const UINT command = TrackTokenMenu(this, IDC_TOKENS);
    const CString text = TokenText(command);
    if (text.IsEmpty()) return;
    UpdateData(TRUE);
    m_strFormat += text;
    auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_FORMAT));
    const int selected = combo ? combo->GetCurSel() : -1;
    // The extended format replaces the line it grew from, so building one token by token does not
    // leave each stage in the history. With no selection, as after OnClear, nothing is removed and
    // a new line begins.
    if (!m_History.empty() && selected >= 0 && selected < static_cast<int>(m_History.size()))
        m_History.erase(m_History.begin() + selected);
    FormatChanged();
}

void CDlgExposureAutoSave::OnEdit()
{
    UpdateData(TRUE);
    CDlgFileNameFormat dlg(m_strFormat, m_nDigits, m_nStartNum, m_nNumberPlace, m_Sample, this);
    // An unchanged format returns too, which keeps its place in the history and its start number.
    // A changed one is added as a new line, and the old one stays.
    if (dlg.DoModal() != IDOK || dlg.m_strFormat == m_strFormat) return;
    m_strFormat = dlg.m_strFormat;
    FormatChanged();
}

void CDlgExposureAutoSave::OnClear()
{
    m_strFormat.Empty();
    SetItemText(this, IDC_SAMPLE, CString());
    // The history is kept. Taking away the selection is what makes the next token start a new
    // format instead of replacing a stored one.
    if (auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_FORMAT))) combo->SetCurSel(-1);
}

void CDlgExposureAutoSave::OnReset()
{
    if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_START_SPIN))) spin->SetPos(1);
    // The text change triggers OnStartChange, which updates m_nStartNum and the sample.
    SetItemText(this, IDC_START, CString("1"));
}

void CDlgExposureAutoSave::OnFormatSelected()
{
    auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_FORMAT));
    const int selected = combo ? combo->GetCurSel() : -1;
    if (selected < 0 || selected >= static_cast<int>(m_History.size())) return;
    // Fetches the other fields before the format and number are replaced; otherwise
    // UpdateData(FALSE) below would undo what was typed in them.
    UpdateData(TRUE);
    m_strFormat = m_History[static_cast<size_t>(selected)];
    m_nStartNum = 1;
    ShowSample();
    UpdateData(FALSE);
}

void CDlgExposureAutoSave::OnDigitsChange()
{
    if (!m_bReady) return;
    CString text;
    GetDlgItem(IDC_DIGITS)->GetWindowText(text);
    // An empty or out-of-range box is normal while the user retypes, so it is passed over in
    // silence and m_nDigits keeps its last good value. CheckValue reports a bad value on OK.
    if (text.IsEmpty()) return;
    const int digits = std::atoi(text);
    if (digits < 2 || digits > 9) return;
    m_nDigits = digits;
    CString start;
    GetDlgItem(IDC_START)->GetWindowText(start);
    m_nStartNum = std::atoi(start);
    const int largest = LargestNumber(digits);
    // Fewer digits can leave the start number too long: 1500 with 3 digits becomes 999, in the
    // member and in the box.
    if (m_nStartNum > largest) {
        m_nStartNum = largest;
        start.Format("%d", largest);
        GetDlgItem(IDC_START)->SetWindowText(start);
    }
    if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_START_SPIN))) spin->SetRange32(0, largest);
    ShowSample();
}

void CDlgExposureAutoSave::OnStartChange()
{
    if (!m_bReady) return;
    CString text;
    GetDlgItem(IDC_START)->GetWindowText(text);
    if (text.IsEmpty()) return;
    // The range is not checked here but in CheckValue; text that is not a number counts as 0.
    m_nStartNum = std::atoi(text);
    ShowSample();
}

void CDlgExposureAutoSave::OnPlace()
{
    // Exchanges just the radio group. A full UpdateData would also parse the number boxes and
    // could complain about one left half typed.
    CDataExchange dx(this, TRUE);
    DDX_Radio(&dx, IDC_FRONT, m_nNumberPlace);
    ShowSample();
}

void CDlgExposureAutoSave::OnBrowse()
{
    if (m_Folder.SelectDirectory()) UpdateData(TRUE);
    ShowFreeSpace();
}

void CDlgExposureAutoSave::OnFolderChange() { ShowFreeSpace(); }

// Checks the members, so UpdateData(TRUE) must have run before. It does more than check: it loads
// the shared generator, strips the path and may create the folder. The first failure shows its
// message and returns FALSE.
BOOL CDlgExposureAutoSave::CheckValue()
{
    if (m_bGenerate) {
        if (m_nDigits < 2 || m_nDigits > 9) {
            AfxMessageBox("連番の桁数は2桁から9桁の範囲で指定してください。", MB_OK | MB_ICONEXCLAMATION);
            return FALSE;
        }
        const int largest = LargestNumber(m_nDigits);
        if (m_nStartNum < 0 || m_nStartNum > largest) {
            CString text;
            text.Format("番号は0以上%d以下で指定してください。", largest);
            AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
            return FALSE;
        }
        if (m_strFormat.IsEmpty()) {
            AfxMessageBox("フォーマット文字列を指定してください。", MB_OK | MB_ICONEXCLAMATION);
            return FALSE;
        }
        // Serves both as the syntax check and as the handover: from here on GenerateFileName uses
        // these settings and this start number.
        if (!m_Generator.Set(m_strFormat, m_nDigits, m_nStartNum, m_nNumberPlace, m_bResetOnChange)) {
            AfxMessageBox("フォーマット文字列の書式が正しくありません。", MB_OK | MB_ICONEXCLAMATION);
            return FALSE;
        }
    }
    if (!m_bAutoSave) return TRUE;
    if (m_strPath.IsEmpty()) {
        AfxMessageBox("フォルダ名を入力してください。", MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    // Drops trailing separators, so "/data/img//" becomes "/data/img". The length test keeps a
    // lone "/", which would otherwise turn into an empty path.
    while (m_strPath.GetLength() > 1 && (m_strPath.Right(1) == "\\" || m_strPath.Right(1) == "/"))
        m_strPath = m_strPath.Left(m_strPath.GetLength() - 1);
    if (!CVelImageIO::IsDirectoryExist(m_strPath)) {
        CString text;
        text.Format("指定されたディレクトリ%sは存在しません。作成しますか？", m_strPath.GetString());
        if (AfxMessageBox(text, MB_YESNO | MB_ICONQUESTION) != IDYES) return FALSE;
        if (!CVelImageIO::CreateDirectoryA(m_strPath)) {
            AfxMessageBox("ディレクトリの作成に失敗しました。", MB_OK | MB_ICONSTOP);
            return FALSE;
        }
    }
    // Tests write access by really creating a file. Backslashes are turned round in this copy
    // alone; m_strPath keeps the user's spelling.
    CString probe = m_strPath;
    probe.Replace('\\', '/');
    std::string pattern = std::string(probe.GetString()) + "/SKDXXXXXX";
    // mkstemp writes the unique name it picked over the X characters, so the buffer must be
    // writable, and afterwards pattern holds the name to delete.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        AfxMessageBox("指定されたﾌｫﾙﾀﾞに対する書き込み権限がありません。", MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    ::close(fd);
    ::unlink(pattern.c_str());
    return TRUE;
}

void CDlgExposureAutoSave::OnOK()
{
    if (!UpdateData(TRUE)) return;
    if (!CheckValue()) return;
    // Stored after CheckValue, so the registry receives the stripped path, and nothing is stored
    // when a check fails.
    UpdateRegistry(TRUE, nullptr);
    CDialog::OnOK();
}

// ---------------------------------------------------------------- format edit dialog

BEGIN_MESSAGE_MAP(CDlgFileNameFormat, CDialog)
    ON_EN_CHANGE(IDC_TEXT, OnTextChange)
    ON_BN_CLICKED(IDC_TOKENS, OnTokens)
END_MESSAGE_MAP()

CDlgFileNameFormat::CDlgFileNameFormat(const CString& format, int digits, int start, int place,
                                       const CCcdExposure& sample, CWnd* parent)
    : CDialog(IDD, parent), m_strFormat(format), m_nDigits(digits), m_nStart(start), m_nPlace(place),
      m_Sample(sample)
{
}

BOOL CDlgFileNameFormat::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetItemText(this, IDC_TEXT, m_strFormat);
    Refresh();
    return TRUE;
}

// Runs at each change of the text. An incomplete token is common while typing, so a refused format
// just blanks both fields; the message waits for OnOK.
void CDlgFileNameFormat::Refresh()
{
    CString text;
    if (CWnd* w = GetDlgItem(IDC_TEXT)) w->GetWindowText(text);
    CFileNameGenerator generator;
    if (generator.Set(text, m_nDigits, m_nStart, m_nPlace, FALSE)) {
        SetItemText(this, IDC_SAMPLE, generator.Generate(m_Sample) + ".fts");
        SetItemText(this, IDC_DESCRIPTION, generator.Describe());
    } else {
        SetItemText(this, IDC_SAMPLE, CString());
        SetItemText(this, IDC_DESCRIPTION, CString());
    }
}

void CDlgFileNameFormat::OnTextChange() { Refresh(); }

void CDlgFileNameFormat::OnTokens()
{
    const CString text = CDlgExposureAutoSave::TokenText(TrackTokenMenu(this, IDC_TOKENS));
    if (text.IsEmpty()) return;
    // Inserts at the caret or over the selected text, whereas the token button of the main dialog
    // appends to the end.
    if (auto* edit = static_cast<CEdit*>(GetDlgItem(IDC_TEXT))) edit->ReplaceSel(text);
    Refresh();
}

void CDlgFileNameFormat::OnOK()
{
    CString text;
    if (CWnd* w = GetDlgItem(IDC_TEXT)) w->GetWindowText(text);
    if (text.IsEmpty()) {
        AfxMessageBox("フォーマット文字列を指定してください。", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    CFileNameGenerator generator;
    if (!generator.Set(text, m_nDigits, m_nStart, m_nPlace, FALSE)) {
        AfxMessageBox("フォーマット文字列の書式が正しくありません。", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // m_strFormat changes just on acceptance, so after a cancel the caller still finds the old
    // format. The early returns above leave the dialog open for correction.
    m_strFormat = text;
    EndDialog(IDOK);
}

AFX_GALLERY_DIALOG("camdlg", CDlgExposureAutoSave)
AFX_GALLERY_WINDOW("camdlg", CDlgFileNameFormat::IDD, CDlgFileNameFormat, AFX_GALLERY_ONE_LOOK, []() {
    // The dialog runs modally inside the factory and is finished when this returns, so there is no
    // window to hand over and the pointer is null.
    CDlgFileNameFormat dialog("$(O)_$(Dy4)$(Dm)$(Dd)$(F)", 4, 1, 1, CDlgExposureAutoSave::SampleExposure());
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})
