/*
 * Asks for the target of a new image in three forms of one pattern: DoDataExchange ties members to
 * controls, CheckValue reads the controls and accepts or refuses them, and UpdateRegistry fixes
 * the section name for stored settings. The form with a size extends the title form but replaces
 * its check. The form with a choice stands apart and enables its title box to match the chosen
 * radio button.
 */
#include "DlgNewImage.h"

#include <algorithm>

#include "Controls.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "Gallery.h"
#include "NumericDDX.h"
#include "PicDoc.h"
#include "PicStrings.h"
#include "ui_7305_DlgNewImage.h"
#include "ui_7306_DlgNewImageWithSize.h"
#include "ui_7307_DlgNewImageOrActive.h"

AFX_DIALOG_TEMPLATE(7305, Dlg7305)
AFX_DIALOG_TEMPLATE(7306, Dlg7306)
AFX_DIALOG_TEMPLATE(7307, Dlg7307)

namespace {

constexpr int kTitleId = 1440;
constexpr int kWidthId = 1441;
constexpr int kWidthSpinId = 1442;
constexpr int kHeightId = 1443;
constexpr int kHeightSpinId = 1444;
constexpr int kActiveId = 1466;
constexpr int kNewId = 1467;
constexpr int kTitleLabelId = 1468;
constexpr int kMaxSize = 10000;
constexpr UINT kSizeChars = 7;

}  // namespace

// ---- CDlgNewImage

CDlgNewImage::CDlgNewImage(CWnd* parent) : CPicDialog(IDD, parent) {}

// Lets a derived dialog bring its own template while sharing the title and caption handling.
CDlgNewImage::CDlgNewImage(int templateId, CWnd* parent) : CPicDialog(static_cast<UINT>(templateId), parent) {}

void CDlgNewImage::DoDataExchange(CDataExchange* dx) { DDX_Text(dx, kTitleId, m_strNewTitle); }

BOOL CDlgNewImage::OnInitDialog()
{
    CPicDialog::OnInitDialog();
    if (!m_strCaption.IsEmpty()) SetWindowText(m_strCaption);
    return TRUE;
}

BOOL CDlgNewImage::CheckValue()
{
    // Without this the test would see the title from before the user's typing.
    UpdateData(TRUE);
    if (!CPicDoc::IsUniqueTitle(m_strNewTitle)) {
        AfxMessageBox(IDS_PIC_TITLE_DUPLICATE, MB_OK);
        return FALSE;
    }
    return TRUE;
}

// CDlgNewImageWithSize doesn't override this, so both dialogs use the same section.
void CDlgNewImage::UpdateRegistry(BOOL save, const char*) { CPicDialog::UpdateRegistry(save, "DlgNewImage"); }

// ---- CDlgNewImageWithSize

BEGIN_MESSAGE_MAP(CDlgNewImageWithSize, CDlgNewImage)
    ON_NOTIFY(UDN_DELTAPOS, kWidthSpinId, OnDeltaposWidth)
    ON_NOTIFY(UDN_DELTAPOS, kHeightSpinId, OnDeltaposHeight)
END_MESSAGE_MAP()

CDlgNewImageWithSize::CDlgNewImageWithSize(CWnd* parent) : CDlgNewImage(IDD, parent) {}

void CDlgNewImageWithSize::DoDataExchange(CDataExchange* dx)
{
    CDlgNewImage::DoDataExchange(dx);
    DDX_Int(dx, kWidthId, m_nWidth, FALSE, kSizeChars);
    DDX_Int(dx, kHeightId, m_nHeight, FALSE, kSizeChars);
}

// Replaces the base check instead of extending it. A width of 640 with a height of 0 is refused.
BOOL CDlgNewImageWithSize::CheckValue()
{
    UpdateData(TRUE);
    if (m_nWidth > 0 && m_nHeight > 0) return TRUE;
    AfxMessageBox(IDS_PIC_VALUE_POSITIVE, MB_OK);
    return FALSE;
}

// Shared by both spins. The value must be a member tied in DoDataExchange, because UpdateData
// refreshes it from its box before the step and shows it again after.
void CDlgNewImageWithSize::Step(int& value, NMHDR* header)
{
    UpdateData(TRUE);
    // The up arrow of a spin with the default range reports a negative delta: it adds.
    value += reinterpret_cast<NMUPDOWN*>(header)->iDelta <= 0 ? 1 : -1;
    // Holds 10000 at the top and 0 at the bottom; a 0 reached this way is still refused by
    // CheckValue.
    value = std::clamp(value, 0, kMaxSize);
    UpdateData(FALSE);
}

void CDlgNewImageWithSize::OnDeltaposWidth(NMHDR* header, LRESULT* result)
{
    Step(m_nWidth, header);
    *result = 0;
}

void CDlgNewImageWithSize::OnDeltaposHeight(NMHDR* header, LRESULT* result)
{
    Step(m_nHeight, header);
    *result = 0;
}

// ---- CDlgNewImageOrActive

BEGIN_MESSAGE_MAP(CDlgNewImageOrActive, CPicDialog)
    ON_BN_CLICKED(kActiveId, OnChoice)
    ON_BN_CLICKED(kNewId, OnChoice)
END_MESSAGE_MAP()

CDlgNewImageOrActive::CDlgNewImageOrActive(CWnd* parent) : CPicDialog(IDD, parent) {}

void CDlgNewImageOrActive::DoDataExchange(CDataExchange* dx)
{
    // DDX_Radio counts from the first button of the group, so m_nChoice is an index and not a
    // control id; -1 means no button is chosen.
    DDX_Radio(dx, kActiveId, m_nChoice);
    DDX_Text(dx, kTitleId, m_strNewTitle);
}

BOOL CDlgNewImageOrActive::OnInitDialog()
{
    CPicDialog::OnInitDialog();
    if (!m_strCaptionPrefix.IsEmpty()) {
        CString caption;
        GetWindowText(caption);
        SetWindowText(m_strCaptionPrefix + " : " + caption);
    }
    // OnChoice runs only on a click, so the opening state has to be set here.
    UpdateStatus();
    return TRUE;
}

void CDlgNewImageOrActive::UpdateStatus()
{
    const BOOL newImage = m_nChoice == 1 ? TRUE : FALSE;
    if (CWnd* title = GetDlgItem(kTitleId)) title->EnableWindow(newImage);
    if (CWnd* label = GetDlgItem(kTitleLabelId)) label->EnableWindow(newImage);
}

void CDlgNewImageOrActive::OnChoice()
{
    // The member must be refreshed first, as UpdateStatus looks at m_nChoice and not at the
    // buttons.
    UpdateData(TRUE);
    UpdateStatus();
}

BOOL CDlgNewImageOrActive::CheckValue()
{
    UpdateData(TRUE);
    // The active window needs no new title, so whatever the box holds is not tested.
    if (m_nChoice == 0) return TRUE;
    if (m_nChoice == 1 && CPicDoc::IsUniqueTitle(m_strNewTitle)) return TRUE;
    AfxMessageBox(IDS_PIC_TITLE_DUPLICATE, MB_OK);
    return FALSE;
}

void CDlgNewImageOrActive::UpdateRegistry(BOOL save, const char*)
{
    CPicDialog::UpdateRegistry(save, "DlgNewImageOrActive");
    UpdateReg("DlgNewImageOrActive", "Active", 0, m_nChoice, CRegistry::integer, save);
}

// ---- the gallery's pictures

AFX_GALLERY_WINDOW("imgcommon", CDlgNewImage::IDD, CDlgNewImage, AFX_GALLERY_ONE_LOOK, []() {
    CDlgNewImage dialog;
    dialog.m_strNewTitle = "M42-2Dgraph.fts";
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})

AFX_GALLERY_WINDOW("imgcommon", CDlgNewImageWithSize::IDD, CDlgNewImageWithSize, AFX_GALLERY_ONE_LOOK, []() {
    CDlgNewImageWithSize dialog;
    dialog.m_strNewTitle = "Jupiter-dev.fts";
    dialog.m_nWidth = 640;
    dialog.m_nHeight = 480;
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})

AFX_GALLERY_WINDOW("imgcommon", CDlgNewImageOrActive::IDD, CDlgNewImageOrActive, AFX_GALLERY_ONE_LOOK, []() {
    CDlgNewImageOrActive dialog;
    dialog.m_strNewTitle = "M42-RGB.fts";
    dialog.m_strCaptionPrefix = "RGB合成";
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})
