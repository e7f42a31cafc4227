/*
 * Calibrates a picture in place with frames picked in three image lists. ImageProc starts from a
 * fresh copy of the unprocessed picture, lets DoDark subtract the dark frame and then hands over
 * to ApplyFlat, which may run DoDark again on a private copy of the flat before using it. The
 * check boxes decide which steps run and, through EnableControls, which controls can be used.
 * m_bError carries a failure of the dark step forward: the flat step is then skipped and the
 * result is FALSE.
 */
#include "DlgDarkFlat.h"

#include <algorithm>
#include <memory>

#include "App.h"
#include "CtrlNotify.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "ImgDlgGallery.h"
#include "ImgDlgStrings.h"
#include "MsgBox.h"
#include "VelImage.h"
#include "ui_8002_DlgDarkFlat.h"

AFX_DIALOG_TEMPLATE(8002, Dlg8002)

namespace {

constexpr int kDarkCheckId = 1022;
constexpr int kDarkListId = 1025;
constexpr int kDarkLabelId = 1208;
constexpr int kDarkBrowseId = 1028;
constexpr int kFlatCheckId = 1032;
constexpr int kFlatListId = 1036;
constexpr int kFlatLabelId = 1209;
constexpr int kFlatBrowseId = 1039;
constexpr int kDarkForFlatCheckId = 1589;
constexpr int kDarkForFlatListId = 1026;
constexpr int kDarkForFlatLabelId = 1210;
constexpr int kDarkForFlatBrowseId = 1029;
constexpr UINT IDS_DARK_SIZE = 8124;
constexpr UINT IDS_FLAT_SIZE = 8125;
constexpr UINT IDS_PREPARING = 8188;
constexpr const char* kListSection = "DarkFlat";

}  // namespace

BEGIN_MESSAGE_MAP(CDlgDarkFlat, CPicDialog)
    ON_BN_CLICKED(kDarkCheckId, OnCheck)
    ON_BN_CLICKED(kFlatCheckId, OnCheck)
    ON_BN_CLICKED(kDarkForFlatCheckId, OnCheck)
    ON_BN_CLICKED(kDarkBrowseId, OnBrowseDark)
    ON_BN_CLICKED(kFlatBrowseId, OnBrowseFlat)
    ON_BN_CLICKED(kDarkForFlatBrowseId, OnBrowseDarkForFlat)
END_MESSAGE_MAP()

CDlgDarkFlat::CDlgDarkFlat(CWnd* parent) : CPicDialog(IDD, parent) {}

// The section passed in is ignored: the check boxes go under the dialog's own name, the lists
// under kListSection.
void CDlgDarkFlat::UpdateRegistry(BOOL save, const char*)
{
    const char* section = "DlgDarkFlat";
    // Without their windows the lists are passed over and only the check boxes are read or
    // written.
    if (m_DarkList.GetSafeHwnd()) {
        m_DarkList.UpdateReg(kListSection, "DarkFile", save);
        m_FlatList.UpdateReg(kListSection, "FlatFile", save);
        m_DarkForFlatList.UpdateReg(kListSection, "DarkFileForFlat", save);
    }
    UpdateReg(section, "DarkFileCheck", 1, m_bDark, CRegistry::flag, save);
    UpdateReg(section, "FlatFileCheck", 1, m_bFlat, CRegistry::flag, save);
    UpdateReg(section, "DarkFileForFlatCheck", 0, m_bDarkForFlat, CRegistry::flag, save);
    CPicDialog::UpdateRegistry(save, section);
}

void CDlgDarkFlat::DoDataExchange(CDataExchange* dx)
{
    CPicDialog::DoDataExchange(dx);
    DDX_Check(dx, kDarkCheckId, m_bDark);
    DDX_Check(dx, kFlatCheckId, m_bFlat);
    DDX_Check(dx, kDarkForFlatCheckId, m_bDarkForFlat);
}

BOOL CDlgDarkFlat::OnInitDialog()
{
    // The lists get their windows before the base class initialises, because UpdateRegistry passes
    // over a list that has none.
    m_DarkList.SubclassDlgItem(kDarkListId, this);
    m_FlatList.SubclassDlgItem(kFlatListId, this);
    m_DarkForFlatList.SubclassDlgItem(kDarkForFlatListId, this);
    CPicDialog::OnInitDialog();
    m_DarkList.CollectImage(nullptr);
    m_FlatList.CollectImage(nullptr);
    m_DarkForFlatList.CollectImage(nullptr);
    EnableControls();
    return TRUE;
}

void CDlgDarkFlat::EnableControls()
{
    auto enable = [this](std::initializer_list<int> ids, BOOL on) {
        for (int id : ids)
            if (CWnd* item = GetDlgItem(id)) item->EnableWindow(on);
    };
    enable({kDarkLabelId, kDarkListId, kDarkBrowseId}, m_bDark);
    // The check box for the flat's own dark frame belongs to the flat group. Clearing the flat
    // check disables it but keeps its state, so the third group depends on both flags: with
    // m_bFlat 0 and m_bDarkForFlat 1 it is disabled, and it comes back when the flat is checked
    // again.
    enable({kFlatLabelId, kFlatListId, kFlatBrowseId, kDarkForFlatCheckId}, m_bFlat);
    enable({kDarkForFlatLabelId, kDarkForFlatListId, kDarkForFlatBrowseId}, m_bFlat && m_bDarkForFlat);
}

void CDlgDarkFlat::OnCheck()
{
    // EnableControls reads the members, not the buttons, so the new check states must be fetched
    // first.
    UpdateData(TRUE);
    EnableControls();
}

void CDlgDarkFlat::OnBrowseDark() { m_DarkList.SelectFile(); }
void CDlgDarkFlat::OnBrowseFlat() { m_FlatList.SelectFile(); }
void CDlgDarkFlat::OnBrowseDarkForFlat() { m_DarkForFlatList.SelectFile(); }

// Compares width and height only. A differing number of planes passes, and DoDark allows for it
// when it looks up the means.
BOOL CDlgDarkFlat::IsSameSize(const CVelImage& a, const CVelImage& b)
{
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight();
}

BOOL CDlgDarkFlat::DoDark(CVelImage& image, const CVelImage& dark)
{
    // On failure the display levels stay as they were, since they may only move together with the
    // pixel values.
    if (!image.DarkClbrtn(&dark, 1)) return FALSE;
    for (int p = 0; p < image.GetPlanes(); ++p) {
        // A dark frame with fewer planes lends its last one to the rest: with one dark plane,
        // planes 0, 1 and 2 of a colour image all use the mean of plane 0.
        const double mean = dark.GetAvrGrayRaw(std::min(p, dark.GetPlanes() - 1));
        // Both ends move by the same amount, so the displayed range keeps its width: levels 100
        // and 1100 with a mean of 80 become 20 and 1020.
        image.SetLevel(p, image.GetLevelMin(p) - mean, image.GetLevelMax(p) - mean);
    }
    return TRUE;
}

BOOL CDlgDarkFlat::ImageProc(CRect*, BOOL)
{
    m_bError = FALSE;
    if (!m_pImage || !m_pUndo || m_pUndo->IsEmpty()) return FALSE;
    const CWnd* darkForFlatCheck = GetDlgItem(kDarkForFlatCheckId);
    // A disabled box counts as unchecked, whatever the member says; if the control does not exist,
    // the member alone decides.
    const BOOL darkForFlat = m_bDarkForFlat && (!darkForFlatCheck || darkForFlatCheck->IsWindowEnabled());
    // Starting from the unprocessed picture keeps a repeated run from calibrating twice.
    m_pImage->CopyImage(*m_pUndo, AfxGetMainWnd(), ImgDlgString(IDS_PREPARING));

    // A checked step with nothing selected in its list is skipped and is no error; a selected
    // frame that yields no image is one.
    if (m_bDark && m_DarkList.GetCurSel() >= 0) {
        const CVelImage* dark = m_DarkList.GetImage(FALSE);
        if (!dark || dark->IsEmpty()) {
            m_bError = TRUE;
        } else if (!IsSameSize(*m_pImage, *dark)) {
            m_bError = TRUE;
            AfxMessageBox(ImgDlgString(IDS_DARK_SIZE), MB_OK | MB_ICONEXCLAMATION);
        } else if (!DoDark(*m_pImage, *dark)) {
            m_bError = TRUE;
        }
    }
    if (m_bFlat && !m_bError && m_FlatList.GetCurSel() >= 0) {
        const CVelImage* flat = m_FlatList.GetImage(FALSE);
        if (!flat || flat->IsEmpty()) {
            m_bError = TRUE;
        } else if (!ApplyFlat(*flat, darkForFlat)) {
            m_bError = TRUE;
        }
    }
    return !m_bError;
}

BOOL CDlgDarkFlat::ApplyFlat(const CVelImage& flat, BOOL darkForFlat)
{
    if (!IsSameSize(*m_pImage, flat)) {
        AfxMessageBox(ImgDlgString(IDS_FLAT_SIZE), MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    // The list's image belongs to its document or to the list: the flat is corrected on a copy.
    CVelImage corrected(flat, nullptr, nullptr);
    BOOL ok = TRUE;
    if (darkForFlat) {
        // Here a missing selection is an error, unlike in ImageProc, because the flat was asked to
        // be corrected first.
        const CVelImage* dark = m_DarkForFlatList.GetCurSel() >= 0 ? m_DarkForFlatList.GetImage(FALSE) : nullptr;
        if (!dark || dark->IsEmpty()) {
            ok = FALSE;
        } else if (!IsSameSize(corrected, *dark)) {
            AfxMessageBox(ImgDlgString(IDS_DARK_SIZE), MB_OK | MB_ICONEXCLAMATION);
            ok = FALSE;
        } else if (!DoDark(corrected, *dark)) {
            ok = FALSE;
        }
    }
    // A failed dark correction of the flat still leaves the flat correction to run; the error brings the
    // image back afterwards all the same.
    if (!m_pImage->FlatClbrtn(&corrected, 1)) ok = FALSE;
    return ok;
}

IMGDLG_GALLERY(CDlgDarkFlat, 1)
