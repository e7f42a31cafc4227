/*
 * Gives the framework's file dialog the chart side's look and carries one folder between the open
 * and save dialogs. Both read the stored folder in their constructor, set it as the starting
 * folder before DoModal, and store the accepted file's folder in OnFileNameOK. The registry is the
 * only link between them, so a newly stored folder reaches a dialog constructed afterwards, not
 * one that already exists.
 */
#include "VelFileDialog.h"

#include <QWidget>

#include "Gallery.h"
#include "OrrColor.h"
#include "PathFmt.h"
#include "Registry.h"
#include "Resources.h"

namespace {

constexpr UINT IDS_FOLDER_SECTION = 24202;  // "Dialog\FileOpen"
// Open and save load their value names from different strings; they share a folder only while both
// strings name the same value.
constexpr UINT IDS_OPEN_FOLDER_VALUE = 24203;
constexpr UINT IDS_SAVE_FOLDER_VALUE = 24205;

// The stored folder, which becomes the dialog's starting folder when there is one.
CString StartIn(const CString& section, const CString& value)
{
    CString folder;
    CRegistry::Read(section, value, "", &folder);
    return folder;
}

void StoreFolderOf(const CString& path, const CString& section, const CString& value)
{
    CString folder;
    GetPathName(path, folder);
    CRegistry::Write(section, value, folder);
}

}  // namespace

CVelFileDialog::CVelFileDialog(BOOL open, const char* defaultExtension, const char* fileName, DWORD flags,
                               const char* filter, CWnd* parent)
    : CFileDialog(open, defaultExtension, fileName, flags, filter, parent)
{
}

BOOL CVelFileDialog::OnInitDialog()
{
    CFileDialog::OnInitDialog();
    if (QWidget* w = GetWidget()) {
        QWidget* frame = w->window();
        // Qt hides a window when its flags are changed, so the flag is touched only when it is
        // set.
        if (frame->windowFlags() & Qt::WindowContextHelpButtonHint)
            frame->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
        if (IsDarkLook()) VelApplyDarkPalette(w);
    }
    return 1;
}

void CVelFileDialog::DoDataExchange(CDataExchange*) {}

CVelDlgFileOpen::CVelDlgFileOpen(BOOL open, const char* defaultExtension, const char* fileName, DWORD flags,
                                 const char* filter, CWnd* parent)
    : CVelFileDialog(open, defaultExtension, fileName, flags, filter, parent),
      m_strSection(AfxLoadString(IDS_FOLDER_SECTION)), m_strValue(AfxLoadString(IDS_OPEN_FOLDER_VALUE))
{
    m_strFolder = StartIn(m_strSection, m_strValue);
    // The folder stays in a member, so the text is still there when DoModal runs after the
    // constructor.
    if (!m_strFolder.IsEmpty()) m_ofn.lpstrInitialDir = m_strFolder;
}

BOOL CVelDlgFileOpen::OnFileNameOK()
{
    StoreFolderOf(GetPathName(), m_strSection, m_strValue);
    return 0;
}

CVelDlgFileSave::CVelDlgFileSave(CCorVel* chart, BOOL open, const char* defaultExtension, const char* fileName,
                                 DWORD flags, const char* filter, CWnd* parent)
    : CVelFileDialog(open, defaultExtension, fileName, flags, filter, parent), m_pCorVel(chart),
      m_strSection(AfxLoadString(IDS_FOLDER_SECTION)), m_strValue(AfxLoadString(IDS_SAVE_FOLDER_VALUE))
{
    m_strFolder = StartIn(m_strSection, m_strValue);
    if (!m_strFolder.IsEmpty()) m_ofn.lpstrInitialDir = m_strFolder;
}

BOOL CVelDlgFileSave::OnFileNameOK()
{
    StoreFolderOf(GetPathName(), m_strSection, m_strValue);
    return 0;
}

AFX_GALLERY_WINDOW("commondlg", 0, CVelDlgFileOpen, AFX_GALLERY_TWO_LOOKS, []() {
    CVelDlgFileOpen dialog(TRUE, "eld", "*.eld", OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, "軌道要素ﾌｧｲﾙ(*.eld)|*.eld||");
    dialog.DoModal();
    // DoModal returns after the dialog has closed, so there is no window to hand over.
    return std::unique_ptr<CWnd>();
})
