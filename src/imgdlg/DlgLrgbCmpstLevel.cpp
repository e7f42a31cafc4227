/*
 * Lets the user choose a level and a tone curve for the L image and shows their effect on a grey
 * picture the size of the thumbnail. Set must be called before DoModal, as OnInitDialog builds the
 * pictures, the slider axis and the curves from the borrowed images. Edits, spins, thumbs and the
 * curve control all end in UpdateL, which redraws the display picture from an untouched work copy.
 * OnOK hands the curves over in m_Curves; the level stays in m_dMin and m_dMax for the caller.
 */
#include "DlgLrgbCmpstLevel.h"

#include <algorithm>
#include <cmath>

#include "App.h"
#include "Busy.h"
#include "CtrlNotify.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "DlgToneCurve.h"
#include "ImgDlgGallery.h"
#include "ImgDlgValues.h"
#include "ImgResolution.h"
#include "ImgToneCurve.h"
#include "NumericDDX.h"
#include "PicProc.h"
#include "SliderCtl.h"
#include "VelImage.h"
#include "ui_8054_DlgLrgbCmpstLevel.h"

AFX_DIALOG_TEMPLATE(8054, Dlg8054)

namespace {

constexpr UINT kLrgbLevelChars = 7;
constexpr int kComboId = 1451;
constexpr int kRgbThumbId = 1453;
constexpr int kLThumbId = 1454;
constexpr int kSliderId = 1455;
constexpr int kLrgbMinId = 1456;
constexpr int kLrgbMaxId = 1457;
constexpr int kLrgbMinSpinId = 1458;
constexpr int kLrgbMaxSpinId = 1459;
constexpr int kCurveId = 1487;
constexpr int kScaleStep = 100;

// A grey picture of image: the image itself when it has one plane, else a copy made grey into kept.
CVelImage* GreyPicture(CVelImage* image, std::unique_ptr<CVelImage>& kept)
{
    // A pointer returned earlier may point into kept and dies here, so callers take the picture
    // out of its thumbnail first. A null or empty image is passed back unchanged, and a failed
    // conversion gives null.
    kept.reset();
    if (!image || image->IsEmpty() || image->GetPlanes() == 1) return image;
    kept = std::make_unique<CVelImage>(*image, nullptr, nullptr);
    CPicProc proc;
    proc.Set(nullptr, kept.get(), image);
    if (!proc.DoGrayMode()) {
        kept.reset();
        return nullptr;
    }
    return kept.get();
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgLrgbCmpstLevel, CPicDialog)
    ON_WM_DESTROY()
    ON_CBN_SELCHANGE(kComboId, OnSelectRgb)
    ON_EN_CHANGE(kLrgbMinId, OnChangeValue)
    ON_EN_CHANGE(kLrgbMaxId, OnChangeValue)
    ON_NOTIFY(UDN_DELTAPOS, kLrgbMinSpinId, OnSpin)
    ON_NOTIFY(UDN_DELTAPOS, kLrgbMaxSpinId, OnSpin)
    ON_MESSAGE(CUSTOM_SLIDER_THUMB1, OnThumb1)
    ON_MESSAGE(CUSTOM_SLIDER_THUMB2, OnThumb2)
END_MESSAGE_MAP()

CDlgLrgbCmpstLevel::CDlgLrgbCmpstLevel(CWnd* parent) : CPicDialog(IDD, parent)
{
    m_Axis.bins = kSliderPositions;
}

CDlgLrgbCmpstLevel::~CDlgLrgbCmpstLevel() { FreeImages(); }

// Only stores the pointers, so both images must outlive the dialog.
void CDlgLrgbCmpstLevel::Set(CDocument* document, CVelImage* lImage, CDocument* rgbDocument, CVelImage* rgbImage)
{
    m_pLDoc = document;
    m_pL = lImage;
    m_pRgbDoc = rgbDocument;
    m_pRgb = rgbImage;
}

void CDlgLrgbCmpstLevel::FreeImages()
{
    // The thumbnails let go of their pictures before the owners release them, and m_pDisplay is
    // cleared because it may point into m_pOwnedDisplay.
    m_ThumbL.SetImage(nullptr);
    m_ThumbRgb.SetImage(nullptr);
    m_pDisplay = nullptr;
    m_pOwnedDisplay.reset();
    m_pWork.reset();
    m_pRgbGrey.reset();
}

void CDlgLrgbCmpstLevel::OnDestroy()
{
    FreeImages();
    // Swapping with an empty vector also gives the memory back, which clear would not. The results
    // in m_Curves are left alone: the window is destroyed before DoModal returns, and the caller
    // reads them after that.
    for (auto& curve : m_Curve) std::vector<float>().swap(curve);
    std::vector<float>().swap(m_Zeros);
    CPicDialog::OnDestroy();
}

void CDlgLrgbCmpstLevel::DoDataExchange(CDataExchange* dx)
{
    CPicDialog::DoDataExchange(dx);
    DDX_Double(dx, kLrgbMinId, m_dMin, TRUE, kLrgbLevelChars);
    DDX_Double(dx, kLrgbMaxId, m_dMax, TRUE, kLrgbLevelChars);
}

// Number of curves to hand over: four for an L image with more than one plane, one for a grey or
// absent image.
int CDlgLrgbCmpstLevel::Planes() const { return m_pL && m_pL->GetPlanes() > 1 ? 4 : 1; }

void CDlgLrgbCmpstLevel::Show()
{
    m_bUpdating = TRUE;
    UpdateData(FALSE);
    m_bUpdating = FALSE;
}

BOOL CDlgLrgbCmpstLevel::OnInitDialog()
{
    // Without the curve control the dialog ends with -1, which the caller treats like Cancel
    // because it is not IDOK.
    if (!CheckCurveControl(this, "PICCVE.OCX")) {
        EndDialog(-1);
        return TRUE;
    }
    m_bUpdating = TRUE;
    m_Combo.SubclassDlgItem(kComboId, this);
    m_ThumbL.SubclassDlgItem(kLThumbId, this);
    m_ThumbRgb.SubclassDlgItem(kRgbThumbId, this);
    m_Ctrl.SubclassDlgItem(kCurveId, this);
    m_Ctrl.SetToneCurveChanged([this] { OnToneCurveChanged(); });
    CPicDialog::OnInitDialog();
    m_Combo.CollectImage(m_pRgbDoc);
    ShowL();
    ShowRgb(m_pRgb);

    // ShowL has just read the level, so the axis can be laid around it with half the width to
    // spare on each side: 1000 to 3000 gives an axis from 0 to 4000.
    m_Axis.low = m_dMin - (m_dMax - m_dMin) / 2.0;
    m_Axis.high = m_dMax + (m_dMax - m_dMin) / 2.0;
    m_dGap = m_Axis.MinimumGap();
    HWND slider = GetDlgItem(kSliderId);
    CustomSetSliderScale(slider, kScaleStep, FALSE);
    CustomShowSliderScale(slider, TRUE, FALSE);
    CustomSetSliderRange(slider, 0, kSliderPositions, FALSE);
    CustomSetSliderPos1(slider, m_Axis.ValueToPos(m_dMin), FALSE);
    CustomSetSliderPos2(slider, m_Axis.ValueToPos(m_dMax), TRUE);

    m_nSample = m_Ctrl.GetSampleCount();
    m_nLength = m_Ctrl.GetDataLength();
    // Every plane's array starts with the control's current curve. Later changes reach only the
    // first one, so the others go back to the caller just as they were read here.
    for (int p = 0; p < Planes(); ++p) {
        m_Curve[p].assign(static_cast<size_t>(std::max(m_nLength, 0)), 0.0f);
        m_Ctrl.GetCurveData(m_Curve[p]);
    }
    m_Zeros.assign(static_cast<size_t>(std::max(m_nSample, 0)), 0.0f);
    m_Ctrl.SetHistogram(m_Zeros);
    // The flag is cleared only now, after the controls, axis and curves are ready; UpdateL needs
    // all of them for the first picture.
    m_bUpdating = FALSE;
    UpdateL();
    return TRUE;
}

// Starts again from the L image: the old work copy is dropped, and the level is taken from plane 0
// of the grey picture. Without a picture the level keeps its former values.
void CDlgLrgbCmpstLevel::ShowL()
{
    CWaitCursor wait;
    m_ThumbL.SetImage(nullptr);
    m_pWork.reset();
    m_pDisplay = GreyPicture(m_pL, m_pOwnedDisplay);
    m_ThumbL.SetImage(m_pDisplay);
    m_ThumbL.Invalidate();
    if (m_pDisplay) {
        m_dMin = m_pDisplay->GetLevelMin(0);
        m_dMax = m_pDisplay->GetLevelMax(0);
    }
    Show();
}

void CDlgLrgbCmpstLevel::ShowRgb(CVelImage* image)
{
    CWaitCursor wait;
    // GreyPicture releases the former grey copy, so the thumbnail must not point to it any more.
    m_ThumbRgb.SetImage(nullptr);
    m_ThumbRgb.SetImage(GreyPicture(image, m_pRgbGrey));
    m_ThumbRgb.Invalidate();
}

void CDlgLrgbCmpstLevel::OnSelectRgb()
{
    m_pRgbDoc = m_Combo.GetDocument();
    ShowRgb(m_Combo.GetImage(FALSE));
}

void CDlgLrgbCmpstLevel::UpdateL()
{
    const double width = m_dMax - m_dMin;
    // The axis is laid out anew only when a value leaves it by more than the gap, so that it stays
    // still during small moves. With an axis from 0 to 4000, a gap of 2 and a minimum of 1000,
    // typing a maximum of 5000 gives a new axis from -1000 to 7000.
    if (m_dMin < m_Axis.low - m_dGap || m_dMax > m_Axis.high + m_dGap) {
        m_Axis.low = m_dMin - width / 2.0;
        m_Axis.high = m_dMax + width / 2.0;
    }
    HWND slider = GetDlgItem(kSliderId);
    // A value may lie up to one gap outside the axis without moving it, so the thumb positions are
    // held within the slider.
    CustomSetSliderPos1(slider, std::max(m_Axis.ValueToPos(m_dMin), 0), FALSE);
    CustomSetSliderPos2(slider, std::min(m_Axis.ValueToPos(m_dMax), kSliderPositions), TRUE);
    if (!m_pDisplay || m_pDisplay->IsEmpty()) return;

    int thumbWidth = 0, thumbHeight = 0;
    m_ThumbL.GetThumbSize(thumbWidth, thumbHeight);
    // A thumbnail that reports no size yet causes no scaling.
    const bool resize = thumbWidth > 0 && thumbHeight > 0 &&
                        (thumbWidth != m_pDisplay->GetWidth() || thumbHeight != m_pDisplay->GetHeight());
    // The level and the curve are drawn into the display image: one that is the caller's L image itself is
    // replaced by a copy first, so that the L image stays as it is until the caller applies the result.
    if (resize || m_pDisplay != m_pOwnedDisplay.get()) {
        CWaitCursor wait;
        auto made = std::make_unique<CVelImage>();
        if (resize) {
            CImgResolution scaled;
            scaled.CopyImage(*m_pDisplay);
            // If scaling fails, the picture shown so far stays in place, because nothing has been
            // replaced yet.
            if (!scaled.Do(m_pDisplay, thumbWidth, thumbHeight, 0)) return;
            made->Swap(scaled);
        } else {
            made->CopyImage(*m_pDisplay);
        }
        // The thumbnail gives up the old picture before the assignment destroys it. The work copy
        // goes too, as it belongs to the replaced picture; the next step makes it from the new
        // one.
        m_ThumbL.SetImage(nullptr);
        m_pOwnedDisplay = std::move(made);
        m_pDisplay = m_pOwnedDisplay.get();
        m_pWork.reset();
    }
    // Holds the picture as it was before level and curve. Each redraw reads from it, so repeated
    // changes do not pile up in the display image.
    if (!m_pWork) {
        m_pWork = std::make_unique<CVelImage>();
        m_pWork->CopyImage(*m_pDisplay);
    }
    m_pDisplay->SetLevel(0, m_dMin, m_dMax);
    const float* curves[4] = {};
    // The display picture is grey, so only the first curve matters. An array shorter than the
    // sample count passed to the operation is left out, and the pointer stays null.
    if (m_Curve[0].size() >= static_cast<size_t>(m_nSample)) curves[0] = m_Curve[0].data();
    const CVelImage* work = m_pWork.get();
    ImgApply<CImgToneCurve>(*m_pDisplay,
                            [&](CImgToneCurve& op) { return op.Do(curves, m_nSample, work, nullptr, 0); });
    m_ThumbL.SetImage(m_pDisplay);
    m_ThumbL.Invalidate();
}

void CDlgLrgbCmpstLevel::OnChangeValue()
{
    if (m_bUpdating) return;
    UpdateData(TRUE);
    UpdateL();
}

void CDlgLrgbCmpstLevel::OnSpin(NMHDR* header, LRESULT* result)
{
    UpdateData(TRUE);
    const double step = ModifierStep();
    // A delta of zero or less raises the value, a positive one lowers it.
    const double delta = reinterpret_cast<NMUPDOWN*>(header)->iDelta <= 0 ? step : -step;
    if (header->idFrom == kLrgbMinSpinId) m_dMin += delta;
    if (header->idFrom == kLrgbMaxSpinId) m_dMax += delta;
    Show();
    UpdateL();
    *result = 0;
}

LRESULT CDlgLrgbCmpstLevel::OnThumb1(WPARAM wParam, LPARAM)
{
    // The new minimum stops one gap below the maximum: with a maximum of 3000 and a gap of 2, a
    // drag to 3500 gives 2998. UpdateL then puts the thumb back to that value.
    m_dMin = std::min(m_Axis.PosToValue(LOWORD(wParam)), m_dMax - m_dGap);
    Show();
    UpdateL();
    return 0;
}

LRESULT CDlgLrgbCmpstLevel::OnThumb2(WPARAM wParam, LPARAM)
{
    m_dMax = std::max(m_Axis.PosToValue(LOWORD(wParam)), m_dMin + m_dGap);
    Show();
    UpdateL();
    return 0;
}

void CDlgLrgbCmpstLevel::OnToneCurveChanged()
{
    m_Ctrl.GetCurveData(m_Curve[0]);
    UpdateL();
}

void CDlgLrgbCmpstLevel::OnOK()
{
    // If an edit cannot be read, the dialog stays open. Planes beyond the count get empty curves,
    // which clears results of an earlier run and which the caller turns into null pointers.
    if (!UpdateData(TRUE)) return;
    for (int p = 0; p < 4; ++p) m_Curves[p] = p < Planes() ? m_Curve[p] : std::vector<float>();
    CDialog::OnOK();
}

AFX_GALLERY_WINDOW("imgdlg", CDlgLrgbCmpstLevel::IDD, CDlgLrgbCmpstLevel, AFX_GALLERY_ONE_LOOK, [] {
    // The pictures are declared before the dialog and so outlive it, as it only borrows them. The
    // modal run is over when the function returns, so there is no window to hand back.
    CVelImage l = ImgDlgGalleryImage(1), rgb = ImgDlgGalleryImage(3);
    CDlgLrgbCmpstLevel dialog;
    dialog.Set(nullptr, &l, nullptr, &rgb);
    dialog.DoModal();
    return std::unique_ptr<CWnd>();
})
