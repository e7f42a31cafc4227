/*
 * Joins the lightness of one picture with the colour of another and shows the result as a preview
 * in the document's image. The chosen L image is copied into a working copy, while the colour
 * image is only pointed to. MakePlanes derives the L plane and the a/b plane from them, and
 * ImageProc joins these with the current offsets, angles and magnification. Handlers bring the
 * members up to date first and then call StartPreView. ImageProc uses the planes as they are, so
 * whatever changes a source image or the blur radius has to call MakePlanes before the preview.
 */
#include "DlgLrgbCmpst.h"

#include <cmath>

#include "App.h"
#include "CtrlNotify.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "DlgLrgbCmpstLevel.h"
#include "Document.h"
#include "ImgDlgGallery.h"
#include "ImgDlgStrings.h"
#include "ImgDlgValues.h"
#include "ImgFilterBlur.h"
#include "ImgLrgbCmpst.h"
#include "ImgOpClass.h"
#include "ImgToneCurve.h"
#include "MsgBox.h"
#include "NumericDDX.h"
#include "SliderCtl.h"
#include "UndoKind.h"
#include "VelImage.h"
#include "ui_8038_DlgLrgbCmpst.h"
#include "ui_8061_DlgLrgbCmpstBlur.h"

AFX_DIALOG_TEMPLATE(8038, Dlg8038)
AFX_DIALOG_TEMPLATE(8061, Dlg8061)

namespace {
constexpr UINT kLrgbChars = 7;
constexpr const char* kLrgbSection = "DlgLrgbCmpst";
constexpr int kSizeButton = 1428;

// A null image counts as having no points, so callers may pass pointers that are not set yet. The
// count must be exactly two, because ReferenceSpan measures one single distance.
BOOL HasTwoReferencePoints(const CVelImage* image) { return image && image->GetStdPtNum() == 2; }

// Distance in pixels between standard point 1 and the standard centre: offsets of 30 and 40 give
// 50. Call it only after HasTwoReferencePoints has accepted the image.
double ReferenceSpan(const CVelImage& image)
{
    const CfPoint p = image.GetStdPt(1), c = image.GetStdCtr();
    return std::hypot(p.fx - c.fx, p.fy - c.fy);
}
}  // namespace

BEGIN_MESSAGE_MAP(CDlgLrgbCmpst, CPicPreviewDialog)
    ON_CBN_SELCHANGE(1000, OnSelectL)
    ON_CBN_SELCHANGE(1005, OnSelectRgb)
    ON_EN_CHANGE(1228, OnChanged)
    ON_EN_CHANGE(1229, OnChanged)
    ON_EN_CHANGE(1001, OnChanged)
    ON_EN_CHANGE(1230, OnChanged)
    ON_EN_CHANGE(1231, OnChanged)
    ON_EN_CHANGE(1007, OnChanged)
    ON_EN_CHANGE(1010, OnChanged)
    ON_BN_CLICKED(1071, OnChanged)
    ON_BN_CLICKED(1450, OnToneAdjust)
    ON_BN_CLICKED(1504, OnBlur)
    ON_BN_CLICKED(kSizeButton, OnSizeAdjust)
    ON_NOTIFY(UDN_DELTAPOS, 1003, OnSpin)
    ON_NOTIFY(UDN_DELTAPOS, 1008, OnSpin)
    ON_NOTIFY(UDN_DELTAPOS, 1011, OnSpin)
    ON_MESSAGE(CUSTOM_DIRECTION_BUTTON, OnDirection)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CDlgLrgbCmpst::CDlgLrgbCmpst(CWnd* parent) : CPicPreviewDialog(IDD, parent) {}

CDlgLrgbCmpst::~CDlgLrgbCmpst() { FreeImages(); }

// m_pRgb is left out because it is borrowed. The pointers are set to null, so the second call,
// from the destructor after OnDestroy, deletes nothing twice.
void CDlgLrgbCmpst::FreeImages()
{
    delete m_pLWork;
    delete m_pLPlane;
    delete m_pAbPlane;
    m_pLWork = m_pLPlane = m_pAbPlane = nullptr;
}

void CDlgLrgbCmpst::OnDestroy()
{
    CPicPreviewDialog::OnDestroy();
    FreeImages();
}

void CDlgLrgbCmpst::DoDataExchange(CDataExchange* dx)
{
    CPicPreviewDialog::DoDataExchange(dx);
    DDX_Double(dx, 1228, m_dLX, TRUE, kLrgbChars);
    DDX_Double(dx, 1229, m_dLY, TRUE, kLrgbChars);
    DDX_Double(dx, 1001, m_dLAngle, TRUE, kLrgbChars);
    DDX_Double(dx, 1230, m_dRX, TRUE, kLrgbChars);
    DDX_Double(dx, 1231, m_dRY, TRUE, kLrgbChars);
    DDX_Double(dx, 1007, m_dRAngle, TRUE, kLrgbChars);
    DDX_Double(dx, 1010, m_dMag, TRUE, kLrgbChars);
    DDX_Check(dx, 1071, m_bAddView);
    DDX_Check(dx, 1560, m_bLevelCut);
}

// The section passed in is ignored in favour of this dialog's own. Saved settings are found by
// these exact key names, so "PosFix" and "Gauusse" must keep their spelling. Offsets and angles
// are not stored; they belong to one pair of images.
void CDlgLrgbCmpst::UpdateRegistry(BOOL save, const char*)
{
    CPicPreviewDialog::UpdateRegistry(save, kLrgbSection);
    UpdateReg(kLrgbSection, "PosFix", 0, m_bAddView, CRegistry::flag, save);
    UpdateReg(kLrgbSection, "AutoSize", 0, m_nAutoSize, CRegistry::flag, save);
    UpdateReg(kLrgbSection, "Mag", 1.0, m_dMag, save);
    UpdateReg(kLrgbSection, "LevelCut", 1, m_bLevelCut, CRegistry::flag, save);
    UpdateReg(kLrgbSection, "Gauusse", 3.0, m_dBlur, save);
}

void CDlgLrgbCmpst::Show()
{
    // Filling the edits sends EN_CHANGE for each one. Without the flag OnChanged would read the
    // controls back while only some of them hold the new values, and start a preview each time.
    m_bUpdating = TRUE;
    UpdateData(FALSE);
    m_bUpdating = FALSE;
}

BOOL CDlgLrgbCmpst::OnInitDialog()
{
    m_bUpdating = TRUE;
    m_ComboL.SubclassDlgItem(1000, this);
    m_ComboRgb.SubclassDlgItem(1005, this);
    CPicPreviewDialog::OnInitDialog();
    // Position and angle start at zero for each new dialog, while the magnification and the blur
    // radius keep the values they already have.
    m_dLX = m_dLY = m_dLAngle = m_dRX = m_dRY = m_dRAngle = 0.0;
    UpdateData(FALSE);
    m_ComboL.CollectImage(m_pDoc);
    m_ComboRgb.CollectImage(m_pDoc);
    if (m_pImage) m_pLWork = new CVelImage(*m_pImage, AfxGetMainWnd(), ImgDlgString(8175));
    // ImageProc writes the composite into m_pImage, so the colour comes from the undo image
    // instead. No planes are made here: until both exist, ImageProc takes the DoLrgb path.
    m_pRgb = m_pUndo;
    m_pRgbDoc = m_pDoc;
    UpdateSizeButton();
    m_nBandFactor = 50;
    m_bUpdating = FALSE;
    return TRUE;
}

void CDlgLrgbCmpst::UpdateSizeButton()
{
    if (CWnd* button = GetDlgItem(kSizeButton))
        button->EnableWindow(HasTwoReferencePoints(m_pLWork) && HasTwoReferencePoints(m_pRgb));
}

// Uses the Lab planes when both exist and the additive view is off. Otherwise it works directly
// from the two images, which needs no planes and so also serves before the first choice. With
// neither pair complete the image is left as it is, and the result is still TRUE.
BOOL CDlgLrgbCmpst::ImageProc(CRect* rect, BOOL final)
{
    const BOOL images = m_pLWork && !m_pLWork->IsEmpty() && m_pRgb && !m_pRgb->IsEmpty();
    const BOOL planes = m_pLPlane && m_pAbPlane;
    if ((!images && !planes) || !m_pImage) return TRUE;
    m_pImage->ToColor();
    // The operation gets the inverse of the magnification: 2.0 becomes a scale of 0.5. A typed
    // value of zero or less counts as 1.0, which also avoids the division by zero.
    const double scale = m_dMag > 0 ? 1.0 / m_dMag : 1.0;
    if (!m_bAddView && planes) {
        ImgApply<CImgLrgbCmpst>(*m_pImage, [&](CImgLrgbCmpst& op) {
            return op.DoLab(m_pLPlane, m_dLX, m_dLY, m_dLAngle, m_pAbPlane, m_dRX, m_dRY, m_dRAngle, scale, rect,
                            final);
        });
    } else if (images) {
        ImgApply<CImgLrgbCmpst>(*m_pImage, [&](CImgLrgbCmpst& op) {
            return op.DoLrgb(m_pLWork, m_dLX, m_dLY, m_dLAngle, m_pRgb, m_dRX, m_dRY, m_dRAngle, scale, rect,
                             m_bAddView, final);
        });
    }
    return TRUE;
}

void CDlgLrgbCmpst::MakePlanes(BOOL newAb, BOOL newL)
{
    CWaitCursor wait;
    // The old L plane goes first, so after a failure the pointer is null and ImageProc falls back
    // to DoLrgb rather than showing a plane of the former image.
    if (newL) {
        delete m_pLPlane;
        m_pLPlane = m_pLWork ? m_pLWork->MakeLPlane() : nullptr;
        if (!m_pLPlane) AfxMessageBox(ImgDlgString(8190), MB_OK | MB_ICONEXCLAMATION);
    }
    if (newAb && m_pRgb && !m_pRgb->IsEmpty()) {
        delete m_pAbPlane;
        m_pAbPlane = nullptr;
        if (m_dBlur <= 0) {
            m_pAbPlane = m_pRgb->MakeAbPlane(m_bLevelCut);
        } else {
            // The colour image is borrowed, so the level cut and the blur work on a copy. The
            // filter reads from that copy and writes into its own image, from which the a/b plane
            // is then taken.
            CVelImage copy(*m_pRgb, AfxGetMainWnd(), ImgDlgString(8177));
            copy.CutOutOfLevel();
            CImgFilterBlur blurred;
            blurred.Create(copy);
            blurred.GaussianFilter(m_dBlur, &copy, nullptr, 1);
            m_pAbPlane = blurred.MakeAbPlane(m_bLevelCut);
        }
        if (!m_pAbPlane) AfxMessageBox(ImgDlgString(8190), MB_OK | MB_ICONEXCLAMATION);
    }
}

// Takes a copy because OnToneAdjust later writes level and curve into it. The old copy is deleted
// before the new one is made, so image must not be m_pLWork itself. The a/b plane is made only if
// it is missing, since a new L image does not affect it.
void CDlgLrgbCmpst::ChooseL(CVelImage* image)
{
    PrepareUndoBuf(UNDOBUF_SWAP);
    m_dLX = m_dLY = m_dLAngle = 0.0;
    delete m_pLWork;
    m_pLWork = image ? new CVelImage(*image, AfxGetMainWnd(), ImgDlgString(8175)) : nullptr;
    if (m_pLWork && m_pRgb) m_pLWork->GetFitPrm(m_pRgb, m_dRX, m_dRY, m_dRAngle, m_dLX, m_dLY, m_dLAngle);
    Show();
    MakePlanes(m_pRgb && !m_pAbPlane, TRUE);
    UpdateSizeButton();
    StartPreView();
}

// Keeps only the pointer, so the image must stay alive while it is chosen. The a/b plane is always
// requested anew, the L plane only when there is none.
void CDlgLrgbCmpst::ChooseRgb(CVelImage* image, CDocument* doc)
{
    PrepareUndoBuf(UNDOBUF_SWAP);
    m_pRgb = image;
    m_pRgbDoc = doc;
    if (m_pLWork && m_pRgb) m_pLWork->GetFitPrm(m_pRgb, m_dRX, m_dRY, m_dRAngle, m_dLX, m_dLY, m_dLAngle);
    Show();
    MakePlanes(TRUE, m_pLPlane == nullptr);
    UpdateSizeButton();
    StartPreView();
}

void CDlgLrgbCmpst::OnSelectL()
{
    CVelImage* chosen = m_ComboL.GetImage(FALSE);
    // The dialog's own document shows the composite in its image. Reading from there would feed
    // the result back into itself, so the undo image is used as the source.
    if (m_pDoc && m_ComboL.GetDocument() == m_pDoc) {
        PrepareUndoBuf(UNDOBUF_SWAP);
        chosen = m_pUndo;
    }
    ChooseL(chosen);
}

void CDlgLrgbCmpst::OnSelectRgb()
{
    CVelImage* chosen = m_ComboRgb.GetImage(FALSE);
    CDocument* doc = m_ComboRgb.GetDocument();
    if (m_pDoc && doc == m_pDoc) {
        PrepareUndoBuf(UNDOBUF_SWAP);
        chosen = m_pUndo;
    }
    ChooseRgb(chosen, doc);
}

// Sets the magnification that makes the reference points of the colour image as far apart as those
// of the L image: spans of 300 and 150 pixels give 2.0. A colour span of zero is refused, as it
// would be the divisor.
void CDlgLrgbCmpst::SizeAdjust()
{
    if (!HasTwoReferencePoints(m_pLWork) || !HasTwoReferencePoints(m_pRgb)) return;
    const double rgb = ReferenceSpan(*m_pRgb);
    if (rgb <= 0) return;
    m_dMag = ReferenceSpan(*m_pLWork) / rgb;
    Show();
    StartPreView();
}

void CDlgLrgbCmpst::OnChanged()
{
    if (m_bUpdating) return;
    UpdateData(TRUE);
    StartPreView();
}

void CDlgLrgbCmpst::OnBlur()
{
    CDlgLrgbCmpstBlur dialog;
    dialog.m_dRadius = m_dBlur;
    if (dialog.DoModal() != IDOK) return;
    m_dBlur = dialog.m_dRadius;
    // The radius only takes effect while the a/b plane is being made, so the plane has to be built
    // again before the preview.
    if (m_pRgb && !m_pRgb->IsEmpty()) MakePlanes(TRUE, m_pLPlane == nullptr);
    StartPreView();
}

void CDlgLrgbCmpst::OnToneAdjust()
{
    CDlgLrgbCmpstLevel dialog(this);
    CVelImage* l = m_pLWork && !m_pLWork->IsEmpty() ? m_pLWork : m_pImage;
    CVelImage* rgb = m_pRgb && !m_pRgb->IsEmpty() ? m_pRgb : m_pImage;
    dialog.Set(m_pDoc, l, m_pRgbDoc, rgb);
    if (dialog.DoModal() != IDOK || !m_pLWork || m_pLWork->IsEmpty()) return;
    // The level is set on all planes before the copy is taken, so the curve operation reads a
    // source that already carries it. The separate copy is needed because m_pLWork is the target.
    // An empty curve is passed as a null pointer.
    m_pLWork->SetLevel(-1, dialog.m_dMin, dialog.m_dMax);
    {
        const CVelImage before(*m_pLWork, AfxGetMainWnd(), ImgDlgString(8175));
        const float* curves[4] = {};
        for (int p = 0; p < 4; ++p)
            if (!dialog.m_Curves[p].empty()) curves[p] = dialog.m_Curves[p].data();
        ImgApply<CImgToneCurve>(*m_pLWork, [&](CImgToneCurve& op) {
            return op.Do(curves, dialog.m_nSample, &before, nullptr, 1);
        });
    }
    // Only the L image has changed, so the a/b plane and its blur are not computed again.
    MakePlanes(FALSE, TRUE);
    StartPreView();
}

void CDlgLrgbCmpst::OnSpin(NMHDR* header, LRESULT* result)
{
    // Typed text is read first, so that the step starts from what the edit shows.
    UpdateData(TRUE);
    const int delta = reinterpret_cast<NMUPDOWN*>(header)->iDelta;
    switch (header->idFrom) {
    case 1003: m_dLAngle = SpinValue(m_dLAngle, delta, ModifierStep(), -360.0, 360.0); break;
    case 1008: m_dRAngle = SpinValue(m_dRAngle, delta, ModifierStep(), -360.0, 360.0); break;
    // The lower limit of 0.1 keeps the inverse in ImageProc at 10 or less when the spin is used.
    case 1011: m_dMag = SpinValue(m_dMag, delta, 0.1, 0.1, 100.0); break;
    default: break;
    }
    Show();
    StartPreView();
    *result = 0;
}

LRESULT CDlgLrgbCmpst::OnDirection(WPARAM direction, LPARAM id)
{
    // Directions run from 0 to 3. WPARAM is unsigned, so a negative value arrives as a large one
    // and is refused as well. The id tells which image moves: 1002 the L image, 1006 the colour
    // image.
    if (direction > 3) return 0;
    if (id == 1002) MoveByDirection(static_cast<int>(direction), ModifierStep(), m_dLX, m_dLY);
    if (id == 1006) MoveByDirection(static_cast<int>(direction), ModifierStep(), m_dRX, m_dRY);
    Show();
    StartPreView();
    return 0;
}

void CDlgLrgbCmpst::OnOK()
{
    UpdateData(TRUE);
    m_bAddView = FALSE;  // the result is always the Lab composite when its planes exist
    // The cleared flag must reach the check box too, or the next UpdateData(TRUE) would read the
    // old tick back into m_bAddView.
    Show();
    CPicPreviewDialog::OnOK();
}

// ---- blur of the colour image

BEGIN_MESSAGE_MAP(CDlgLrgbCmpstBlur, CPicDialog)
    ON_NOTIFY(UDN_DELTAPOS, 1506, OnSpin)
END_MESSAGE_MAP()

CDlgLrgbCmpstBlur::CDlgLrgbCmpstBlur(CWnd* parent) : CPicDialog(IDD, parent) {}

void CDlgLrgbCmpstBlur::DoDataExchange(CDataExchange* dx)
{
    CPicDialog::DoDataExchange(dx);
    DDX_Double(dx, 1505, m_dRadius, FALSE, kLrgbChars);
}

void CDlgLrgbCmpstBlur::UpdateRegistry(BOOL save, const char*)
{
    CPicDialog::UpdateRegistry(save, "DlgLrgbCmpstBlur");
}

void CDlgLrgbCmpstBlur::OnSpin(NMHDR* header, LRESULT* result)
{
    UpdateData(TRUE);
    // Steps of 0.1 between 0 and 5; a radius of 0 makes MakePlanes skip the blur.
    m_dRadius = SpinValue(m_dRadius, reinterpret_cast<NMUPDOWN*>(header)->iDelta, 0.1, 0.0, 5.0);
    UpdateData(FALSE);
    *result = 0;
}

IMGDLG_GALLERY(CDlgLrgbCmpst, 3)
AFX_GALLERY_DIALOG("imgdlg", CDlgLrgbCmpstBlur)
