/*
 * Surrounds the base file dialog's run with state that has to be saved and put back. The
 * constructor notes the process's folder, DoModal takes over the starting filter index, and
 * OnInitDialog and OnTypeChange keep that index current. OnDestroy restores the folder and stores
 * the window's placement for the next opening.
 */
#include "DlgFileOpen.h"

#include <QWidget>
#include <filesystem>
#include <system_error>

#include "Controls.h"
#include "Gallery.h"
#include "IoDialog.h"
#include "Registry.h"
#include "VelImageIO.h"

// The open dialog as the open command shows it.
AFX_GALLERY_WINDOW("imgio", 0, CDlgFileOpen, AFX_GALLERY_ONE_LOOK, []() {
    char buffer[4096] = {};
    CVelImageIO::GetOpenImageFileName(buffer, sizeof buffer, 0, FALSE, nullptr);
    return std::unique_ptr<CWnd>();
})

BEGIN_MESSAGE_MAP(CDlgFileOpen, CFileDialog)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CDlgFileOpen::CDlgFileOpen(BOOL openFileDialog, LPCSTR defExt, LPCSTR fileName, DWORD flags, LPCSTR filter,
                           CWnd* parent)
    : CFileDialog(openFileDialog, defExt, fileName, flags, filter, parent), m_strFilter(filter ? filter : "")
{
    std::error_code ec;
    // With an error code the call does not throw; on failure the path is empty, and OnDestroy then
    // leaves the folder alone.
    m_strCurrentDir = std::filesystem::current_path(ec).string();
}

INT_PTR CDlgFileOpen::DoModal()
{
    // Read here and not in the constructor, since m_ofn can still be changed between the two.
    m_nFilterIndex = static_cast<int>(m_ofn.nFilterIndex);
    return CFileDialog::DoModal();
}

BOOL CDlgFileOpen::OnInitDialog()
{
    CFileDialog::OnInitDialog();
    if (QWidget* w = GetWidget()) w->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    IoRestorePlacement(this, m_placementSection, true);
    // An index of 0 means no choice, and the one taken in DoModal stays.
    if (const int index = CurrentTypeIndex()) m_nFilterIndex = index;
    return TRUE;
}

int CDlgFileOpen::CurrentTypeIndex()
{
    auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(IDC_FILETYPE_COMBO));
    return combo ? combo->GetCurSel() + 1 : static_cast<int>(m_ofn.nFilterIndex);
}

void CDlgFileOpen::OnTypeChange()
{
    m_nFilterIndex = static_cast<int>(m_ofn.nFilterIndex);
}

void CDlgFileOpen::OnDestroy()
{
    // The file dialog may have changed the process's folder while browsing.
    std::error_code ec;
    if (!m_strCurrentDir.IsEmpty()) std::filesystem::current_path(m_strCurrentDir.GetString(), ec);
    CRegistry::Write(m_placementSection, "Position", this);
    CFileDialog::OnDestroy();
}
