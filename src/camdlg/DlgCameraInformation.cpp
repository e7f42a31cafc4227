/*
 * Lists what the imaging camera (index 0) and the guide camera (index 1) report, as lines of text.
 * InformationLines queries the controller and builds the lines, OnInitDialog puts them into a list
 * box once, and the copy button takes them from that box. Nothing is refreshed while the dialog is
 * open.
 */
#include "DlgCameraInformation.h"

#include <cstdio>

#include "Cat.h"
#include "CcdRecords.h"
#include "Clipboard.h"
#include "Controls.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "GalleryCat.h"
#include "ui_21217_DlgCameraInformation.h"

AFX_DIALOG_TEMPLATE(21217, Dlg21217)

BEGIN_MESSAGE_MAP(CDlgCameraInformation, CPicDialog)
    ON_BN_CLICKED(CDlgCameraInformation::kCopyId, OnBtnCopy)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

// Marks a version the camera doesn't report; AddVersion then leaves the whole line out.
constexpr double kNoVersion = -1.0;
constexpr LONG kListFontHeight = 14;
constexpr BYTE kListPitchAndFamily = 0x31;  // fixed pitch, modern family

void AddVersion(std::vector<CString>& lines, const char* format, double version)
{
    if (version == kNoVersion) return;
    CString line;
    line.Format(format, version);
    lines.push_back(line);
}

}  // namespace

CDlgCameraInformation::CDlgCameraInformation(CCat* cat, CWnd* parent) : CPicDialog(IDD, parent), m_pCat(cat) {}

// The caller's section name is ignored, so the settings stay under one fixed name.
void CDlgCameraInformation::UpdateRegistry(BOOL save, const char*)
{
    CPicDialog::UpdateRegistry(save, "DlgCameraInformation");
}

// Adds seven lines. The labels are padded with spaces so that the values line up, which works only
// in the fixed-pitch font set by OnInitDialog. Colour type 1 means colour; other values are shown
// as monochrome.
void CDlgCameraInformation::ShowCameraInfo(std::vector<CString>& lines, const CCcdCamera& camera, double temperature)
{
    CString line;
    line.Format("ｶﾒﾗ名       %s", camera.m_strDisplayName.GetString());
    lines.push_back(line);
    line.Format("ｼﾘｱﾙ番号    %s", camera.m_strHeadLabel.GetString());
    lines.push_back(line);
    lines.push_back(camera.m_nColorType == 1 ? "ﾓｰﾄﾞ        ｶﾗｰ" : "ﾓｰﾄﾞ        ﾓﾉｸﾛ");
    line.Format("ﾋﾟｸｾﾙ数     %dﾋﾟｸｾﾙ(幅)×%dﾋﾟｸｾﾙ(高さ)", camera.m_nImageWidth, camera.m_nImageHeight);
    lines.push_back(line);
    line.Format("ﾋﾟｸｾﾙｻｲｽﾞ   %.1fﾐｸﾛﾝ(幅)×%.1fﾐｸﾛﾝ(高さ)", camera.m_dPixelWidth, camera.m_dPixelHeight);
    lines.push_back(line);
    line = "ﾋﾞﾆﾝｸﾞ値   ";
    for (const CCcdBinning& binning : camera.m_Binning) {
        line += " ";
        line += binning.m_strLabel;
    }
    lines.push_back(line);
    line.Format("ﾁｯﾌﾟ温度    %.1f℃", temperature);
    lines.push_back(line);
}

std::vector<CString> CDlgCameraInformation::InformationLines(CCat* cat)
{
    std::vector<CString> lines;
    lines.push_back("■撮像用");
    // A missing controller or an unconnected camera leaves just the heading. With neither camera
    // the result is three lines: heading, blank line, heading.
    if (cat && cat->CcdIsConnected(0)) {
        CCcdCamera camera;
        CCcdCooling cooling;
        cat->CcdGetCameraInfo(&camera, 0);
        cat->CcdGetCoolingInfo(&cooling, 0);
        ShowCameraInfo(lines, camera, cooling.m_dCcdTemp);
        AddVersion(lines, "ﾌｧｰﾑｳｪｱVer. %.1f", camera.m_dFirmwareVersion);
        AddVersion(lines, "ｶﾒﾗ Ver.    %.1f", camera.m_dCameraVersion);
        AddVersion(lines, "ｲﾝﾀﾌｪｰｽVer. %.1f", camera.m_dInterfaceVersion);
        AddVersion(lines, "ｺﾝﾄﾛｰﾗ Ver. %.1f", camera.m_dControllerVersion);
    }
    lines.push_back("");
    lines.push_back("■ｶﾞｲﾄﾞ用");
    if (cat && cat->CcdIsConnected(1)) {
        CCcdCamera camera;
        CCcdCooling cooling;
        cat->CcdGetCameraInfo(&camera, 1);
        cat->CcdGetCoolingInfo(&cooling, 1);
        ShowCameraInfo(lines, camera, cooling.m_dCcdTemp);
        // The guide camera gets only this version line, where the imaging camera can have up to
        // four.
        AddVersion(lines, "ｶﾒﾗ Ver.    %.1f", camera.m_dCameraVersion);
    }
    return lines;
}

BOOL CDlgCameraInformation::OnInitDialog()
{
    CPicDialog::OnInitDialog();
    auto* list = static_cast<CListBox*>(GetDlgItem(kListId));
    if (!list) return TRUE;
    LOGFONT font{};
    font.lfHeight = kListFontHeight;
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = SHIFTJIS_CHARSET;
    font.lfPitchAndFamily = kListPitchAndFamily;
    std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "%s", "ＭＳ ゴシック");
    // WM_SETFONT hands over a handle and no copy, so the font is a member that lasts as long as
    // the list shows it.
    if (m_ListFont.CreateFontIndirect(&font)) list->SetFont(&m_ListFont);
    for (const CString& line : InformationLines(m_pCat)) list->AddString(line);
    return TRUE;
}

void CDlgCameraInformation::OnBtnCopy()
{
    auto* list = static_cast<CListBox*>(GetDlgItem(kListId));
    if (!list) return;
    // Read back from the list rather than from the cameras, so the clipboard holds what the user
    // sees even if a camera has been disconnected since.
    std::vector<CString> lines(static_cast<size_t>(list->GetCount()));
    for (int i = 0; i < list->GetCount(); ++i) list->GetText(i, lines[static_cast<size_t>(i)]);
    AfxCopyLinesToClipboard(GetSafeHwnd(), lines);
}

void CDlgCameraInformation::OnDestroy()
{
    CPicDialog::OnDestroy();
    m_ListFont.DeleteObject();
}

AFX_GALLERY_WINDOW("camdlg", CDlgCameraInformation::IDD, CDlgCameraInformation, AFX_GALLERY_ONE_LOOK, []() {
    // Declared before the dialog because the dialog only borrows the controller, which must
    // therefore be destroyed last.
    CGalleryCat cat;  // the emulated camera as imaging and guide camera
    CDlgCameraInformation dialog(cat.get());
    dialog.DoModal();
    // DoModal has already shown and closed the dialog, so no window is left to hand back.
    return std::unique_ptr<CWnd>();
})
