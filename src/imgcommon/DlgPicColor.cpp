/*
 * Runs the system colour chooser on sixteen custom colours read from the registry when the dialog
 * is constructed, so a caller can still change them or the caption before DoModal, which writes
 * them back after OK.
 */
#include "DlgPicColor.h"

#include "Gallery.h"
#include "Registry.h"

IMPLEMENT_DYNAMIC(CDlgPicColor, CColorDialog)

namespace {

constexpr const char* kPicColorSection = "Color";
// The letters as the stored names have always had them: N before M.
constexpr const char* kLetters = "ABCDEFGHIJKLNMOP";
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr DWORD kShowHelp = 0x00000008;  // the colour dialog's help button

}  // namespace

CString CDlgPicColor::CustomColorName(int index)
{
    CString name("CustomColor");
    // Index 12 gives "CustomColorN" and 13 gives "CustomColorM"; an index outside 0 to 15 gives
    // the bare prefix.
    if (index >= 0 && index < 16) name += CString(kLetters[index]);
    return name;
}

CDlgPicColor::CDlgPicColor(COLORREF initial, DWORD flags, CWnd* parent) : CColorDialog(initial, flags, parent)
{
    for (int i = 0; i < 16; ++i) CRegistry::Read(kPicColorSection, CustomColorName(i), kWhite, &m_CustomColors[i]);
    // The chooser works directly in this array, so its edits are already in m_CustomColors when
    // DoModal writes them.
    m_cc.lpCustColors = m_CustomColors;
    m_cc.Flags |= CC_RGBINIT | kShowHelp;
}

INT_PTR CDlgPicColor::DoModal()
{
    const INT_PTR result = CColorDialog::DoModal();
    if (result == IDOK)
        for (int i = 0; i < 16; ++i) CRegistry::Write(kPicColorSection, CustomColorName(i), m_CustomColors[i]);
    return result;
}

BOOL CDlgPicColor::OnInitDialog()
{
    CColorDialog::OnInitDialog();
    if (!m_strCaption.IsEmpty()) SetWindowText(m_strCaption);
    return TRUE;
}

AFX_GALLERY_WINDOW("imgcommon", 0, CDlgPicColor, AFX_GALLERY_ONE_LOOK, []() {
    CDlgPicColor dialog(RGB(255, 200, 0));
    dialog.m_strCaption = "前景色";
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})
