/*
 * Turns the open dialog into one for saving, which keeps the name's extension in step with the
 * chosen type and turns away names that cannot be saved. OnTypeChange and OnFileNameOK both pass
 * the name through ProposeName, with the patterns SelectedPatterns finds for the filter index the
 * base class maintains. OnFileNameOK returns TRUE to keep the dialog open and FALSE to accept the
 * name.
 */
#include "DlgFileSave.h"

#include <fnmatch.h>

#include <QComboBox>
#include <cctype>

#include "Controls.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "ImgioStrings.h"
#include "IoFilter.h"
#include "VelImageIO.h"
#include "ui_3007_DlgFileSave.h"

AFX_DIALOG_TEMPLATE(3007, Dlg3007)
// The save dialog as the save command shows it for a new FITS image.
AFX_GALLERY_WINDOW("imgio", CDlgFileSave::IDD, CDlgFileSave, AFX_GALLERY_ONE_LOOK, []() {
    char path[4096] = "New1.fts";
    CVelImageIO::GetSaveImageFileName(path, sizeof path, 0);
    return std::unique_ptr<CWnd>();
})

CDlgFileSave::CDlgFileSave(LPCSTR fileName, DWORD flags, LPCSTR filter, int preselect, CWnd* parent)
    : CDlgFileOpen(FALSE, nullptr, fileName, flags | OFN_ENABLETEMPLATE, filter, parent), m_bPreselect(preselect)
{
    // By Win32 convention a resource id may travel in the template name pointer;
    // OFN_ENABLETEMPLATE makes the field count.
    m_ofn.lpTemplateName = reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(IDD));
    m_placementSection = "DlgFileSave";
}

// Returns the name with an ending that fits the patterns. If the first usable tail is ".fts", both
// "M42" and "M42.jpg" become "M42.fts", while "M42.FTS" stays because case is ignored.
CString CDlgFileSave::ProposeName(const CString& name, const CString& patterns)
{
    const std::vector<CString> tails = IoPatternTails(patterns);
    for (const CString& tail : tails)
        if (!tail.IsEmpty() && fnmatch(("*" + tail).GetString(), name.GetString(), FNM_CASEFOLD) == 0) return name;
    const int dot = name.ReverseFind('.');
    // An ending of digits only, as in "M42.001", is kept as part of the name. "M42." has nothing
    // after its dot, so the tail replaces the dot.
    if (dot >= 0 && dot + 1 < name.GetLength()) {
        bool digits = true;
        for (int i = dot + 1; i < name.GetLength(); ++i)
            digits = digits && std::isdigit(static_cast<unsigned char>(name[i]));
        if (digits) return name;
    }
    for (const CString& tail : tails) {
        // A tail with wildcards cannot be written into a name, and one of a single character has
        // no room for a dot and an extension. If no tail is usable, the name comes back unchanged.
        if (tail.GetLength() < 2 || tail.FindOneOf("*?[") >= 0) continue;
        return (dot >= 0 ? name.Left(dot) : name) + tail;
    }
    return name;
}

BOOL CDlgFileSave::OnInitDialog()
{
    CDlgFileOpen::OnInitDialog();
    auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(IDC_FILETYPE_COMBO));
    if (!combo) return TRUE;
    // The file dialog itself swaps the name's extension when the type changes, before the program hears
    // of it; the name as the user left it is noted here (the list changes before it reports the choice).
    QObject::connect(static_cast<QComboBox*>(combo->GetWidget()), &QComboBox::currentIndexChanged,
                     combo->GetWidget(), [this]() {
                         GetDlgItemText(IDC_FILENAME_EDIT, m_strNameBeforeTypeChange);
                         m_bNameNoted = true;
                     });
    // With nothing selected CurrentTypeIndex gives 0, and the name is not completed until the user
    // picks a type.
    if (!m_bPreselect) combo->SetCurSel(-1);
    return TRUE;
}

CString CDlgFileSave::SelectedPatterns() const
{
    const auto filters = IoSplitFilter(m_strFilter);
    // The filter index counts from 1 and the list from 0; an index outside the list gives empty
    // patterns.
    const int index = m_nFilterIndex - 1;
    return index >= 0 && index < static_cast<int>(filters.size()) ? filters[static_cast<size_t>(index)].second
                                                                   : CString();
}

void CDlgFileSave::OnTypeChange()
{
    // Must come first, as it refreshes the index that SelectedPatterns reads below.
    CDlgFileOpen::OnTypeChange();
    CWnd* edit = GetDlgItem(IDC_FILENAME_EDIT);
    if (!edit) return;  // no window: answered without showing the dialog
    CString name;
    if (m_bNameNoted)
        name = m_strNameBeforeTypeChange;
    else
        GetDlgItemText(IDC_FILENAME_EDIT, name);
    // A note serves one type change only; kept longer, it would override what the user typed
    // since.
    m_bNameNoted = false;
    if (name.IsEmpty() || CurrentTypeIndex() < 1) return;
    const CString proposed = ProposeName(name, SelectedPatterns());
    CString shown;
    GetDlgItemText(IDC_FILENAME_EDIT, shown);
    // Compared with the text shown now, not with the noted name. If "M42.001" was noted and the
    // file dialog made it "M42.fts", the proposal "M42.001" still has to be written back.
    if (proposed != shown) SetDlgItemText(IDC_FILENAME_EDIT, proposed);
}

BOOL CDlgFileSave::OnFileNameOK()
{
    CString name = GetFileName();
    CWnd* edit = GetDlgItem(IDC_FILENAME_EDIT);
    if (edit) {
        CString typed;
        GetDlgItemText(IDC_FILENAME_EDIT, typed);
        // An emptied name box counts as no name, whatever GetFileName returns.
        if (typed.IsEmpty()) name.Empty();
    }
    if (name.IsEmpty()) {
        AfxMessageBox(IDS_IO_SAVE_NO_NAME, MB_ICONINFORMATION);
        return TRUE;
    }
    if (CVelImageIO::GetExtension(name).IsEmpty() && CurrentTypeIndex() >= 1) {
        const CString completed = ProposeName(name, SelectedPatterns());
        if (completed != name) {
            // Show the completed name and let the user confirm it.
            if (edit) SetDlgItemText(IDC_FILENAME_EDIT, completed);
            // The next OK finds an extension and goes on to the type checks.
            return TRUE;
        }
    }
    // The type is looked up from the name, not from the type list, so a typed extension decides.
    const int type = CVelImageIO::GetFileType(name);
    if (type == IMGFILE_NONE) {
        AfxMessageBox(IDS_IO_SAVE_UNKNOWN_TYPE, MB_ICONINFORMATION);
        return TRUE;
    }
    // A type can be recognised and still be one that cannot be written.
    if (!CVelImageIO::IsFileFormatSaveable(type)) {
        AfxMessageBox(IDS_IO_SAVE_NOT_SAVEABLE, MB_ICONINFORMATION);
        return TRUE;
    }
    return FALSE;
}
