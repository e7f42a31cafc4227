/*
 * Aligns a second picture over the document's image and combines the two. The list, edits, spin
 * button and direction button change m_pSecond, m_dX, m_dY and m_dAngle and then call
 * StartPreView, while ImageProc hands these values to CImgMosic with the undo image as source and
 * m_pImage as target. FitSize enlarges m_pImage and sets m_nBaseX and m_nBaseY, which ImageProc
 * passes on too. Code that writes members back to the controls raises m_bUpdating meanwhile, so
 * that OnChanged ignores the echo. The picker dialog at the end supplies the transparent colour.
 */
#include "DlgMosic.h"

#include <algorithm>
#include <cmath>

#include "App.h"
#include "CtrlNotify.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "Document.h"
#include "ImgDlgGallery.h"
#include "ImgDlgColors.h"
#include "ImgDlgStrings.h"
#include "ImgDlgValues.h"
#include "ImgMosic.h"
#include "ImgOpClass.h"
#include "NumericDDX.h"
#include "SliderCtl.h"
#include "VelImage.h"
#include "ui_8041_DlgMosic.h"
#include "ui_8051_DlgMosicSetTcolor.h"

AFX_DIALOG_TEMPLATE(8041, Dlg8041)
AFX_DIALOG_TEMPLATE(8051, Dlg8051)

namespace {
constexpr UINT kMosicChars = 7;
constexpr int kImageCombo = 1262;
constexpr int kMethodCombo = 1425;
constexpr double kRadPerDeg = 0.017453292522222223;
constexpr const char* kMosicSection = "DlgMosic";

// An edge moved to a whole number away from zero.
double AwayFromZero(double v) { return v >= 0 ? std::ceil(v) : std::floor(v); }
}  // namespace

BEGIN_MESSAGE_MAP(CDlgMosic, CPicPreviewDialog)
    ON_CBN_SELCHANGE(kImageCombo, OnSelectImage)
    ON_CBN_SELCHANGE(kMethodCombo, OnMethod)
    ON_EN_CHANGE(1264, OnChanged)
    ON_EN_CHANGE(1265, OnChanged)
    ON_EN_CHANGE(1266, OnChanged)
    ON_BN_CLICKED(1269, OnChanged)
    ON_BN_CLICKED(1270, OnChanged)
    ON_BN_CLICKED(1271, OnFitSize)
    ON_BN_CLICKED(1429, OnTransparent)
    ON_NOTIFY(UDN_DELTAPOS, 1267, OnSpinAngle)
    ON_MESSAGE(CUSTOM_DIRECTION_BUTTON, OnDirection)
END_MESSAGE_MAP()

CDlgMosic::CDlgMosic(CWnd* parent) : CPicPreviewDialog(IDD, parent) {}

void CDlgMosic::DoDataExchange(CDataExchange* dx)
{
    CPicPreviewDialog::DoDataExchange(dx);
    DDX_Double(dx, 1264, m_dX, TRUE, kMosicChars);
    DDX_Double(dx, 1265, m_dY, TRUE, kMosicChars);
    DDX_Double(dx, 1266, m_dAngle, TRUE, kMosicChars);
    DDX_Check(dx, 1269, m_bUseLevel);
    DDX_Check(dx, 1270, m_bAddView);
}

void CDlgMosic::UpdateRegistry(BOOL save, const char*)
{
    CPicPreviewDialog::UpdateRegistry(save, kMosicSection);
    UpdateReg(kMosicSection, "UseLevel", 1, m_bUseLevel, CRegistry::flag, save);
    UpdateReg(kMosicSection, "TcolorR", 0.0, m_dTransparent[0], save);
    UpdateReg(kMosicSection, "TcolorG", 0.0, m_dTransparent[1], save);
    UpdateReg(kMosicSection, "TcolorB", 0.0, m_dTransparent[2], save);
}

BOOL CDlgMosic::OnInitDialog()
{
    // Raised before the base fills the edits, whose EN_CHANGE messages would otherwise reach
    // OnChanged and start a preview of a half-built dialog.
    m_bUpdating = TRUE;
    m_ComboImage.SubclassDlgItem(kImageCombo, this);
    CPicPreviewDialog::OnInitDialog();
    m_ComboImage.CollectImage(m_pDoc);
    // Until another entry is chosen, the undo image serves as second picture too, so the image is
    // combined with itself.
    m_pSecond = m_pUndo;
    if (auto* combo = static_cast<CComboBox*>(GetDlgItem(kMethodCombo))) {
        combo->ResetContent();
        // The method number travels as item data, tied to the index AddString returns, so it stays
        // right even if the list sorts its texts. OnMethod reads it back the same way instead of
        // using the list position.
        for (int i = 0; i < 4; ++i) combo->SetItemData(combo->AddString(ImgDlgString(8146 + i)), i);
        combo->SetCurSel(0);
        m_nMethod = static_cast<int>(combo->GetItemData(0));
    }
    m_bUpdating = FALSE;
    return TRUE;
}

BOOL CDlgMosic::ImageProc(CRect* rect, BOOL final)
{
    // A missing or empty picture leaves the target as it is and still counts as success.
    if (!m_pImage || !m_pUndo || m_pUndo->IsEmpty() || !m_pSecond || m_pSecond->IsEmpty()) return TRUE;
    const float transparent[3] = {static_cast<float>(m_dTransparent[0]), static_cast<float>(m_dTransparent[1]),
                                  static_cast<float>(m_dTransparent[2])};
    float background[3];
    BackgroundFill256(m_crBackground, *m_pImage, background);
    ImgApply<CImgMosic>(*m_pImage, [&](CImgMosic& op) {
        op.Do(m_pUndo, m_nBaseX, m_nBaseY, m_pSecond, m_dX, m_dY, m_dAngle, m_nMethod, transparent, background,
              m_bUseLevel, m_bAddView, rect, final);
    });
    return TRUE;
}

// Clears the old placement first, so that nothing of the previous picture's shift remains, then
// lets GetFitPrm work out a new one. A null image is accepted: the placement stays zero and
// ImageProc does nothing. The pointer is only borrowed, so the image must live as long as it is
// selected here.
void CDlgMosic::ChooseSecond(CVelImage* image)
{
    m_dX = m_dY = m_dAngle = 0.0;
    m_pSecond = image;
    if (m_pSecond && m_pImage) m_pImage->GetFitPrm(m_pSecond, m_dX, m_dY, m_dAngle);
    m_bUpdating = TRUE;
    UpdateData(FALSE);
    m_bUpdating = FALSE;
    StartPreView();
}

void CDlgMosic::OnSelectImage()
{
    CVelImage* chosen = m_ComboImage.GetImage(FALSE);
    // ImageProc writes into the document's image, so choosing that entry must not make it a source
    // as well; the undo image takes its place.
    if (m_ComboImage.GetDocument() == m_pDoc) chosen = m_pUndo;
    ChooseSecond(chosen);
}

void CDlgMosic::OnMethod()
{
    UpdateData(TRUE);
    // With no selection GetCurSel is negative and the previous method is kept.
    if (auto* combo = static_cast<CComboBox*>(GetDlgItem(kMethodCombo)))
        if (combo->GetCurSel() >= 0) m_nMethod = static_cast<int>(combo->GetItemData(combo->GetCurSel()));
    StartPreView();
}

void CDlgMosic::OnChanged()
{
    // UpdateData(FALSE) fills the edits one after another, and each sends EN_CHANGE. Reading the
    // controls at that moment would overwrite members not yet shown with the old texts.
    if (m_bUpdating) return;
    UpdateData(TRUE);
    StartPreView();
}

// Finds the rectangle the second picture covers in the coordinates of the undo image, joins it
// with the undo image's own rectangle and resizes m_pImage to the result. The starting size comes
// from the undo image and not from m_pImage, which an earlier call may already have enlarged.
BOOL CDlgMosic::FitSize()
{
    PrepareUndoBuf(0);
    if (!m_pImage || !m_pUndo || m_pUndo->IsEmpty()) return FALSE;
    const int w0 = m_pUndo->GetWidth(), h0 = m_pUndo->GetHeight();
    // Without a second picture the rectangle shrinks to the point (m_dX, m_dY).
    double left = m_dX, top = m_dY, right = m_dX, bottom = m_dY;
    if (m_pSecond && !m_pSecond->IsEmpty()) {
        const double w2 = m_pSecond->GetWidth(), h2 = m_pSecond->GetHeight();
        if (m_dAngle == 0.0) {
            right = m_dX + w2;
            bottom = m_dY + h2;
        } else {
            const CfPoint c = m_pSecond->GetStdCtr();
            const double cx = c.fx, cy = c.fy;
            const double t = -m_dAngle * kRadPerDeg;
            // Corners relative to the turning centre with y pointing up, hence cy for the top edge
            // and cy - h2 for the bottom. The angle is negated, so a positive one turns clockwise
            // on the screen. For a picture 100 by 50 with centre (50, 25), no offset and 90
            // degrees, u runs from -25 to 25 and v from -50 to 50, which gives x from 25 to 75 and
            // y from -25 to 75.
            const double corners[4][2] = {{-cx, cy}, {-cx, cy - h2}, {w2 - cx, cy}, {w2 - cx, cy - h2}};
            double minU = 1e300, maxU = -1e300, minV = 1e300, maxV = -1e300;
            for (const auto& k : corners) {
                const double u = k[0] * std::cos(t) - k[1] * std::sin(t);
                const double v = k[0] * std::sin(t) + k[1] * std::cos(t);
                minU = std::min(minU, u), maxU = std::max(maxU, u);
                minV = std::min(minV, v), maxV = std::max(maxV, v);
            }
            left = m_dX + cx + minU;
            right = m_dX + cx + maxU;
            // Back to rows counted downwards: the largest v is the top edge.
            top = m_dY + cy - maxV;
            bottom = m_dY + cy - minV;
        }
    }
    // Rounding away from zero keeps partly covered pixels on the sides that stick out: -3.2
    // becomes -4 and 200.1 becomes 201. A left edge of 3.2 becomes 4, which makes no difference,
    // as the minimum with 0 below wins.
    const int l = static_cast<int>(AwayFromZero(left)), t = static_cast<int>(AwayFromZero(top));
    const int r = static_cast<int>(AwayFromZero(right)), b = static_cast<int>(AwayFromZero(bottom));
    // With an undo image 100 wide and a second picture from -3.2 to 80, ul is -4 and ur 100: the
    // new width is 104 and m_nBaseX becomes 4, the column where the old column 0 now lies.
    const int ul = std::min(0, l), ut = std::min(0, t), ur = std::max(w0, r), ub = std::max(h0, b);
    if (ur - ul != m_pImage->GetWidth() || ub - ut != m_pImage->GetHeight()) {
        // Leaving before the base offsets are set keeps them matched to the size the image still
        // has.
        if (!m_pImage->ChangeSize(ur - ul, ub - ut)) return FALSE;
    }
    m_nBaseX = ul < 0 ? -ul : 0;
    m_nBaseY = ut < 0 ? -ut : 0;
    return TRUE;
}

void CDlgMosic::OnFitSize()
{
    // FitSize works on the members, so the edits are read first.
    UpdateData(TRUE);
    FitSize();
    if (m_pDoc) m_pDoc->UpdateAllViews(nullptr);
    StartPreView();
}

void CDlgMosic::OnOK()
{
    FitSize();
    UpdateData(TRUE);
    // The additive display is meant for aligning only. The check box is cleared along with the
    // member, since a later UpdateData(TRUE) would otherwise bring the tick back.
    m_bAddView = FALSE;
    m_bUpdating = TRUE;
    UpdateData(FALSE);
    m_bUpdating = FALSE;
    CPicPreviewDialog::OnOK();
}

void CDlgMosic::OnTransparent()
{
    CWaitCursor wait;
    PrepareUndoBuf(0);
    CDlgMosicSetTcolor picker;
    picker.m_dR = m_dTransparent[0];
    picker.m_dG = m_dTransparent[1];
    picker.m_dB = m_dTransparent[2];
    picker.m_pImage = m_pSecond;
    // The picker works on its own copies, so cancelling leaves the colour unchanged.
    if (picker.DoModal() == IDOK) {
        m_dTransparent[0] = picker.m_dR;
        m_dTransparent[1] = picker.m_dG;
        m_dTransparent[2] = picker.m_dB;
        StartPreView();
    }
}

void CDlgMosic::OnSpinAngle(NMHDR* header, LRESULT* result)
{
    // Picks up a typed angle first, so the step starts from what the edit shows.
    UpdateData(TRUE);
    m_dAngle = SpinValue(m_dAngle, reinterpret_cast<NMUPDOWN*>(header)->iDelta, ModifierStep(), -360.0, 360.0);
    m_bUpdating = TRUE;
    UpdateData(FALSE);
    m_bUpdating = FALSE;
    StartPreView();
    *result = 0;
}

LRESULT CDlgMosic::OnDirection(WPARAM direction, LPARAM)
{
    // WPARAM is unsigned, so this single test limits the direction to 0 to 3.
    if (direction > 3) return 0;
    MoveByDirection(static_cast<int>(direction), ModifierStep(), m_dX, m_dY);
    m_bUpdating = TRUE;
    UpdateData(FALSE);
    m_bUpdating = FALSE;
    StartPreView();
    return 0;
}

// ---- the transparent-colour picker

BEGIN_MESSAGE_MAP(CDlgMosicSetTcolor, CDialog)
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CDlgMosicSetTcolor::CDlgMosicSetTcolor(CWnd* parent) : CDialog(IDD, parent) {}

void CDlgMosicSetTcolor::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Double(dx, 1431, m_dR, TRUE, kMosicChars);
    DDX_Double(dx, 1432, m_dG, TRUE, kMosicChars);
    DDX_Double(dx, 1433, m_dB, TRUE, kMosicChars);
}

BOOL CDlgMosicSetTcolor::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_Thumbnail.SubclassDlgItem(1434, this);
    m_Thumbnail.SetImage(m_pImage);
    UpdateData(FALSE);
    return TRUE;
}

void CDlgMosicSetTcolor::OnLButtonDown(UINT flags, CPoint point)
{
    // The click arrives in the dialog's coordinates; it goes by way of the screen into those of
    // the thumbnail, which ControlToImage is given.
    ClientToScreen(&point);
    m_Thumbnail.ScreenToClient(&point);
    CPoint q;
    if (m_pImage && !m_pImage->IsEmpty() && m_Thumbnail.HasPicture() && m_Thumbnail.ControlToImage(point, q) &&
        q.x >= 0 && q.y >= 0 && q.x < m_pImage->GetWidth() && q.y < m_pImage->GetHeight()) {
        if (m_pImage->GetPlanes() >= 3) {
            m_dR = m_pImage->GetPixelGrayRaw(q.x, q.y, 0);
            m_dG = m_pImage->GetPixelGrayRaw(q.x, q.y, 1);
            m_dB = m_pImage->GetPixelGrayRaw(q.x, q.y, 2);
        } else {
            // With fewer than three planes the first one supplies all three components.
            m_dR = m_dG = m_dB = m_pImage->GetPixelGrayRaw(q.x, q.y, 0);
        }
        UpdateData(FALSE);
    }
    Default();
    (void)flags;
}

namespace {
// A test pattern whose planes are shifted by 60, so that a click shows different numbers for each:
// at x 10, y 5 the samples are 40, 100 and 160.
CVelImage GalleryPicture(int width, int height, int planes)
{
    CVelImage image(-32, width, height, planes, 1.0, 0.0, 1, nullptr, nullptr);
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) *image.GetImageAdr(x, y, p) = static_cast<float>((x * 3 + y * 2 + p * 60) % 256);
    for (int p = 0; p < planes; ++p) image.SetLevel(p, 0.0, 255.0);
    return image;
}
}  // namespace

IMGDLG_GALLERY(CDlgMosic, 3)
AFX_GALLERY_WINDOW("imgdlg", CDlgMosicSetTcolor::IDD, CDlgMosicSetTcolor, AFX_GALLERY_ONE_LOOK, [] {
    // The dialog holds only a pointer, so the image is declared first and outlives it.
    CVelImage image = GalleryPicture(320, 200, 3);
    CDlgMosicSetTcolor dialog;
    dialog.m_pImage = &image;
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})
