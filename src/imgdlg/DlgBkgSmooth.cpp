/*
 * Lets the user choose a level on a histogram slider and a strength, and hands both to the
 * background smoothing filter. A typed, spun or dragged level ends in LevelChanged, which
 * refreshes the controls, the axis and the thumb and then starts the preview. The strength takes
 * another path: it is registered with AddValue and served by the base class.
 */
#include "DlgBkgSmooth.h"

#include <algorithm>

#include "Controls.h"
#include "CtrlNotify.h"
#include "DialogTemplates.h"
#include "ImgDlgGallery.h"
#include "ImgFilterMisc.h"
#include "NumericDDX.h"
#include "SliderCtl.h"
#include "VelImage.h"
#include "ui_8000_DlgBkgSmooth.h"

AFX_DIALOG_TEMPLATE(8000, Dlg8000)

namespace {

constexpr int kLevelId = 1014;
constexpr int kLevelSpinId = 1068;
constexpr UINT kBkgSmoothChars = 7;
const CTrackedValue kStrength{1017, 1067, 1066, 0.0, 5.0, 0.1, 100.0, 0.0};

}  // namespace

BEGIN_MESSAGE_MAP(CDlgBkgSmooth, CPicHstDialog)
    ON_EN_CHANGE(kLevelId, OnChangeLevel)
    ON_NOTIFY(UDN_DELTAPOS, kLevelSpinId, OnSpinLevel)
END_MESSAGE_MAP()

CDlgBkgSmooth::CDlgBkgSmooth(CWnd* parent) : CPicHstDialog(IDD, parent, {1070, 1069, 1176, 1177})
{
    AddValue(kStrength, &m_dStrength, FALSE);
}

void CDlgBkgSmooth::UpdateRegistry(BOOL save, const char*)
{
    const char* section = "DlgBkgSmooth";
    CPicPreviewDialog::UpdateRegistry(save, section);
    // Only the strength is stored; the level depends on the image and is set anew at each opening.
    UpdateReg(section, "Blur", 0.0, m_dStrength, save);
}

void CDlgBkgSmooth::DoDataExchange(CDataExchange* dx)
{
    CPicHstDialog::DoDataExchange(dx);
    DDX_Double(dx, kLevelId, m_dLevel, TRUE, kBkgSmoothChars);
    DDX_Double(dx, kStrength.editId, m_dStrength, FALSE, kBkgSmoothChars);
}

CVelImage* CDlgBkgSmooth::HistogramSource()
{
    return m_pUndo && !m_pUndo->IsEmpty() ? m_pUndo : m_pImage;
}

BOOL CDlgBkgSmooth::OnInitDialog()
{
    CPicHstDialog::OnInitDialog();
    InitHistogram();
    if (const CVelImage* source = HistogramSource()) {
        // A lowest level of 100 with a range of 900 gives an axis from 100 to 1000, and the level
        // then starts at 100.
        m_Axis.low = source->GetLevelMin(0);
        m_Axis.high = m_Axis.low + source->GetLevelRange(0);
    }
    m_dLevel = m_Axis.low;
    CustomShowSlider1(Slider(), TRUE, 0);
    CustomShowSlider2(Slider(), FALSE, 0);
    CustomSetSliderPos1(Slider(), 0, FALSE);
    InitTrackbars(0, 200, 50);
    WriteControls();
    m_nBandFactor = 40;
    return TRUE;
}

void CDlgBkgSmooth::ShowThumbs() { CustomSetSliderPos1(Slider(), m_Axis.ValueToPos(m_dLevel), FALSE); }

void CDlgBkgSmooth::LevelChanged()
{
    WriteControls();
    // The axis is widened before the thumb is placed, because ShowThumbs turns the level into a
    // position on that axis.
    Widen(m_dLevel, FALSE);
    ShowThumbs();
    StartPreView();
}

void CDlgBkgSmooth::OnChangeLevel()
{
    if (m_bWriting) return;
    UpdateData(TRUE);
    LevelChanged();
}

void CDlgBkgSmooth::OnSpinLevel(NMHDR* header, LRESULT* result)
{
    UpdateData(TRUE);
    m_dLevel += reinterpret_cast<NMUPDOWN*>(header)->iDelta <= 0 ? 1.0 : -1.0;
    // Only the low end is held: a step down from 100.4 on an axis starting at 100 gives 100.
    m_dLevel = std::max(m_dLevel, m_Axis.low);
    LevelChanged();
    *result = 0;
}

void CDlgBkgSmooth::ThumbMoved(int thumb, int position)
{
    // The second thumb is hidden in OnInitDialog, so only the first one carries the level.
    if (thumb != 1) return;
    m_dLevel = m_Axis.PosToValue(position);
    LevelChanged();
}

BOOL CDlgBkgSmooth::ImageProc(CRect* rect, BOOL final)
{
    ImgApply<CImgFilterMisc>(*m_pImage, [&](CImgFilterMisc& op) {
        op.BkgSmooth(m_dLevel, 1, m_dStrength, m_pUndo, rect, final);
    });
    return TRUE;
}

IMGDLG_GALLERY_SAMPLES(CDlgBkgSmooth, 1)
