/*
 * Edits the image-processing settings through the dialog's public members, which the caller sets
 * beforehand. OnInitDialog copies them into the controls, OnDefault changes controls alone, and
 * OnOK writes back to the members once the swap size fits the chosen disk. The drive selected at
 * opening is remembered, because the present swap file already occupies space there and that space
 * counts as available in both the opening limit and the final check.
 */
#include "DlgEnvironment.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "Controls.h"
#include "CtrlNotify.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "MsgBox.h"
#include "SystemQueries.h"
#include "VmImage.h"
#include "ui_1003_DlgEnvironment.h"

AFX_DIALOG_TEMPLATE(1003, Dlg1003)

namespace {
constexpr const char* kEnvironmentSection = "DlgEnvironment";
constexpr UINT IDS_DISK_TOO_SMALL = 1584;
// These lists must stay in ascending order, since SelectAtMost takes the last entry that fits.
constexpr DWORD kBlockSizes[] = {128, 256, 512, 1024};
constexpr DWORD kReserves[] = {20, 25, 30, 35, 40, 45, 50};
constexpr DWORD kRatios[] = {50, 60, 70, 80, 90};
constexpr std::int64_t kMB = 1048576;
constexpr long kMaxSpinValue = 99999;

// The cast to unsigned char is needed because toupper is undefined for negative values other than
// EOF.
char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

CString Root(char letter)
{
    CString root;
    root.Format("%c:\\", letter);
    return root;
}

template <size_t N>
void Fill(CComboBox* combo, const DWORD (&values)[N])
{
    combo->ResetContent();
    for (DWORD v : values) {
        CString text;
        text.Format("%d", static_cast<int>(v));
        combo->AddString(text);
    }
}
}  // namespace

BEGIN_MESSAGE_MAP(CDlgEnvironment, CPicDialog)
    ON_BN_CLICKED(IDC_DEFAULT, OnDefault)
    ON_NOTIFY(UDN_DELTAPOS, IDC_MAX_DISK_SPIN, OnSpinMaxDisk)
END_MESSAGE_MAP()

CDlgEnvironment::CDlgEnvironment(CWnd* parent) : CPicDialog(IDD, parent) {}

// The section passed in is ignored, so the settings stay under this dialog's own section whatever
// the caller names.
void CDlgEnvironment::UpdateRegistry(BOOL save, const char*)
{
    CPicDialog::UpdateRegistry(save, kEnvironmentSection);
}

std::int64_t CDlgEnvironment::SwapMB() { return CVmManager::GetCurrentSwapSize() / kMB; }

std::int64_t CDlgEnvironment::GetFreeDiskMB(char letter)
{
    ULONGLONG available = 0;
    if (!GetDiskFreeSpaceEx(Root(letter), &available, nullptr, nullptr)) return 0;
    return static_cast<std::int64_t>(available / kMB);
}

BOOL CDlgEnvironment::OnInitDialog()
{
    CPicDialog::OnInitDialog();
    // Kept for OnOK, which must know whether the chosen drive is the one holding the present swap
    // file.
    m_cDriveAtOpen = m_strSwapDrive.IsEmpty() ? 0 : m_strSwapDrive[0];

    CheckDlgButton(IDC_NEW_IMAGE_WHEN_RGB, m_bNewImageWhenRGB ? 1 : 0);
    CheckDlgButton(IDC_FITS_BOTTOM_UP, m_bFitsBottomUp ? 1 : 0);
    CheckDlgButton(IDC_AUTO_WINDOW_SIZE, m_bAutoWindowSize ? 1 : 0);
    CheckDlgButton(IDC_AUTO_LEVEL, m_bAutoLevelOnOpen ? 1 : 0);
    CheckRadioButton(IDC_UNDO_AT_DIALOG, IDC_UNDO_AT_PROCESS, m_nUndoTiming ? IDC_UNDO_AT_PROCESS : IDC_UNDO_AT_DIALOG);

    // The lists must be filled before anything can be selected in them.
    FillDrives();
    if (m_cDriveAtOpen) SelectDrive(m_cDriveAtOpen);
    Fill(static_cast<CComboBox*>(GetDlgItem(IDC_BLOCK_SIZE)), kBlockSizes);
    Fill(static_cast<CComboBox*>(GetDlgItem(IDC_MEMORY_RATIO)), kRatios);
    Fill(static_cast<CComboBox*>(GetDlgItem(IDC_SYSTEM_RESERVE)), kReserves);
    SelectAtMost(IDC_BLOCK_SIZE, m_dwBlockSize);
    SelectAtMost(IDC_MEMORY_RATIO, m_dwMemoryRatio);
    SelectAtMost(IDC_SYSTEM_RESERVE, m_dwSystemReserve);

    static_cast<CEdit*>(GetDlgItem(IDC_MAX_DISK))->SetLimitText(kMaxDiskChars);
    // The swap file's own space could be reused, so it is added to the free space. With 300 MB
    // free and a 200 MB swap file the room is 500 MB, and a stored limit of 800 is shown as 500.
    // Without a drive the room, and so the number shown, is 0.
    const std::int64_t room = m_cDriveAtOpen ? GetFreeDiskMB(m_cDriveAtOpen) + SwapMB() : 0;
    SetDlgItemInt(IDC_MAX_DISK, static_cast<UINT>(std::min<std::int64_t>(m_dwMaxDiskSize, room)), FALSE);
    return TRUE;
}

void CDlgEnvironment::FillDrives()
{
    auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_SWAP_DRIVE));
    combo->ResetContent();
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const UINT type = GetDriveType(Root(letter));
        // Only fixed disks and RAM disks are offered; removable, network and optical drives are
        // left out.
        if (type != DRIVE_FIXED && type != DRIVE_RAMDISK) continue;
        CString entry;
        entry.Format("%c:", letter);
        combo->AddString(entry);
    }
}

// Compares letters without regard to case. If the drive is not in the list, the selection stays as
// it was.
void CDlgEnvironment::SelectDrive(char letter)
{
    auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_SWAP_DRIVE));
    for (int i = 0; i < combo->GetCount(); ++i) {
        CString entry;
        combo->GetLBText(i, entry);
        if (!entry.IsEmpty() && Upper(entry[0]) == Upper(letter)) {
            combo->SetCurSel(i);
            return;
        }
    }
}

// A block size of 300 selects 256. A size of 100 lies below the first entry, so the index stays -1
// and the selection is cleared.
void CDlgEnvironment::SelectAtMost(UINT id, DWORD value)
{
    auto* combo = static_cast<CComboBox*>(GetDlgItem(id));
    int chosen = -1;
    for (int i = 0; i < combo->GetCount(); ++i) {
        CString entry;
        combo->GetLBText(i, entry);
        if (static_cast<DWORD>(std::atol(entry)) <= value) chosen = i;
    }
    combo->SetCurSel(chosen);
}

// Compares text rather than numbers and stops at the first match. Unlike SelectAtMost, it leaves
// the present selection alone when nothing matches.
void CDlgEnvironment::SelectStarting(UINT id, DWORD value)
{
    auto* combo = static_cast<CComboBox*>(GetDlgItem(id));
    CString text;
    text.Format("%d", static_cast<int>(value));
    for (int i = 0; i < combo->GetCount(); ++i) {
        CString entry;
        combo->GetLBText(i, entry);
        if (entry.Left(text.GetLength()) == text) {
            combo->SetCurSel(i);
            return;
        }
    }
}

// With nothing selected the current value is returned, so a stored value below the first entry,
// which SelectAtMost cannot show, survives OK unchanged.
DWORD CDlgEnvironment::SelectedNumber(UINT id, DWORD current) const
{
    auto* combo = static_cast<CComboBox*>(GetDlgItem(id));
    const int sel = combo->GetCurSel();
    if (sel < 0) return current;
    CString entry;
    combo->GetLBText(sel, entry);
    return static_cast<DWORD>(std::atol(entry));
}

void CDlgEnvironment::OnSpinMaxDisk(NMHDR* header, LRESULT* result)
{
    *result = 0;
    BOOL ok = FALSE;
    const long value = static_cast<long>(GetDlgItemInt(IDC_MAX_DISK, &ok, FALSE));
    // A zero or negative delta counts up by one, a positive one counts down.
    const long next = value + (reinterpret_cast<NMUPDOWN*>(header)->iDelta <= 0 ? 1 : -1);
    // A step that would leave the range 0 to 99999 is ignored and the field keeps its number.
    if (next < 0 || next > kMaxSpinValue) return;
    SetDlgItemInt(IDC_MAX_DISK, static_cast<UINT>(next), FALSE);
}

// Changes only the swap and memory controls, not the check boxes or the undo choice. The members
// keep their values until OK, so Cancel still discards the defaults. The disk size is not limited
// here; OnOK checks it.
void CDlgEnvironment::OnDefault()
{
    VMSTATUS defaults{};
    CVmManager::GetVmStatusDefault(&defaults);
    if (defaults.szSwapDrive[0]) SelectDrive(defaults.szSwapDrive[0]);
    SelectStarting(IDC_BLOCK_SIZE, defaults.dwBlockSize);
    SelectStarting(IDC_MEMORY_RATIO, defaults.dwMemoryRatio);
    SelectStarting(IDC_SYSTEM_RESERVE, defaults.dwSystemReserve);
    SetDlgItemInt(IDC_MAX_DISK, defaults.dwMaxDiskSize, FALSE);
}

void CDlgEnvironment::OnOK()
{
    // Everything the check needs is read into locals first, so a refused OK leaves the members as
    // they were.
    const int newImage = IsDlgButtonChecked(IDC_NEW_IMAGE_WHEN_RGB) ? 1 : 0;
    const int bottomUp = IsDlgButtonChecked(IDC_FITS_BOTTOM_UP) ? 1 : 0;
    const int autoSize = IsDlgButtonChecked(IDC_AUTO_WINDOW_SIZE) ? 1 : 0;
    const int autoLevel = IsDlgButtonChecked(IDC_AUTO_LEVEL) ? 1 : 0;
    const int timing = IsDlgButtonChecked(IDC_UNDO_AT_PROCESS) ? 1 : 0;
    // The stored drive stands when no list entry is selected.
    CString drive = m_strSwapDrive;
    auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_SWAP_DRIVE));
    if (const int sel = combo->GetCurSel(); sel >= 0) {
        CString entry;
        combo->GetLBText(sel, entry);
        if (!entry.IsEmpty()) drive = entry.Left(1);
    }
    BOOL ok = FALSE;
    const DWORD maxDisk = GetDlgItemInt(IDC_MAX_DISK, &ok, FALSE);

    const char letter = drive.IsEmpty() ? 0 : drive[0];
    std::int64_t free = letter ? GetFreeDiskMB(letter) : 0;
    // The present swap file's space counts only on its own drive. With a 200 MB swap file on D and
    // 300 MB free on both D and E, a limit of 450 passes for D and is refused for E.
    if (letter && m_cDriveAtOpen && Upper(letter) == Upper(m_cDriveAtOpen)) free += SwapMB();
    if (static_cast<std::int64_t>(maxDisk) > free) {
        AfxMessageBox(IDS_DISK_TOO_SMALL, MB_OK | MB_ICONINFORMATION);
        // The dialog stays open so that the user can pick another size or drive.
        return;
    }
    m_bNewImageWhenRGB = newImage;
    m_bFitsBottomUp = bottomUp;
    m_bAutoWindowSize = autoSize;
    m_bAutoLevelOnOpen = autoLevel;
    m_nUndoTiming = timing;
    m_strSwapDrive = drive;
    m_dwMaxDiskSize = maxDisk;
    m_dwSystemReserve = SelectedNumber(IDC_SYSTEM_RESERVE, m_dwSystemReserve);
    m_dwMemoryRatio = SelectedNumber(IDC_MEMORY_RATIO, m_dwMemoryRatio);
    m_dwBlockSize = SelectedNumber(IDC_BLOCK_SIZE, m_dwBlockSize);
    EndDialog(IDOK);
}

// The gallery entry starts from the image store's present settings and drops the result. The
// dialog has closed when DoModal returns, so there is no window to hand back.
AFX_GALLERY_WINDOW("shell", CDlgEnvironment::IDD, CDlgEnvironment, AFX_GALLERY_ONE_LOOK, []() {
    CDlgEnvironment dialog;
    VMSTATUS status{};
    CVmManager::GetVmStatus(&status);
    dialog.m_strSwapDrive = status.szSwapDrive;
    dialog.m_dwMaxDiskSize = status.dwMaxDiskSize;
    dialog.m_dwBlockSize = status.dwBlockSize;
    dialog.m_dwSystemReserve = status.dwSystemReserve;
    dialog.m_dwMemoryRatio = status.dwMemoryRatio;
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})
