/*
 * Colours the picture from a value range chosen on a histogram, a palette and a repeat count.
 * Range edits, spins, thumbs and the enlarge and reduce buttons end in RangeChanged, which brings
 * fields, axis, thumbs, gap and buttons back into agreement and restarts the preview. Palette and
 * repeat leave the axis alone and only restart the preview. The first preview waits until the
 * histogram has been painted once.
 */
#include "DlgFalseColor.h"

#include <algorithm>

#include "Controls.h"
#include "CtrlNotify.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "ImgDlgGallery.h"
#include "ImgDlgStrings.h"
#include "ImgFalseColor.h"
#include "NumericDDX.h"
#include "SliderCtl.h"
#include "UndoKind.h"
#include "VelImage.h"
#include "ui_8017_DlgFalseColor.h"

AFX_DIALOG_TEMPLATE(8017, Dlg8017)

namespace {

constexpr int kPaletteMinId = 1131;
constexpr int kPaletteMinSpinId = 1132;
constexpr int kPaletteMaxId = 1133;
constexpr int kPaletteMaxSpinId = 1134;
constexpr int kPaletteId = 1136;
constexpr int kRepeatId = 1137;
constexpr int kRepeatSpinId = 1138;
constexpr int kPaletteEnlargeId = 1139;
constexpr int kReduceId = 1140;
constexpr UINT kFalseColorChars = 7;
// The palettes in combo order.
constexpr UINT kPalettes[] = {8117, 8118, 8119, 8218, 8219, 8120};

}  // namespace

BEGIN_MESSAGE_MAP(CDlgFalseColor, CPicHstDialog)
    ON_EN_CHANGE(kPaletteMinId, OnChangeRange)
    ON_EN_CHANGE(kPaletteMaxId, OnChangeRange)
    ON_EN_CHANGE(kRepeatId, OnChanged)
    ON_CBN_SELCHANGE(kPaletteId, OnChanged)
    ON_NOTIFY(UDN_DELTAPOS, kPaletteMinSpinId, OnSpinMin)
    ON_NOTIFY(UDN_DELTAPOS, kPaletteMaxSpinId, OnSpinMax)
    ON_NOTIFY(UDN_DELTAPOS, kRepeatSpinId, OnSpinRepeat)
    ON_BN_CLICKED(kPaletteEnlargeId, OnEnlarge)
    ON_BN_CLICKED(kReduceId, OnReduce)
    ON_BN_CLICKED(CPicPreviewDialog::kPreviewCheckId, OnPreviewCheck)
END_MESSAGE_MAP()

CDlgFalseColor::CDlgFalseColor(CWnd* parent) : CPicHstDialog(IDD, parent, {1129, 1130, 1174, 1175}) {}

void CDlgFalseColor::UpdateRegistry(BOOL save, const char*)
{
    // The section passed in is ignored, so the settings stay under this dialog's own name whatever
    // the caller gives.
    CPicPreviewDialog::UpdateRegistry(save, "DlgFalseColor");
}

void CDlgFalseColor::DoDataExchange(CDataExchange* dx)
{
    CPicHstDialog::DoDataExchange(dx);
    DDX_Double(dx, kPaletteMinId, m_dMin, TRUE, kFalseColorChars);
    DDX_Double(dx, kPaletteMaxId, m_dMax, TRUE, kFalseColorChars);
    auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(kPaletteId));
    // The base OnInitDialog exchanges data before the palette list is filled. Reading an empty
    // combo would put -1 into m_nPalette, so the index is exchanged only once there are entries.
    if (combo && combo->GetCount() > 0) DDX_CBIndex(dx, kPaletteId, m_nPalette);
    DDX_Int(dx, kRepeatId, m_nRepeat, FALSE, kFalseColorChars);
}

CVelImage* CDlgFalseColor::HistogramSource()
{
    // The preview colours m_pImage, so the undo image is preferred: its histogram does not follow
    // the preview. Without one, m_pImage is used and may be null.
    return m_pUndo && !m_pUndo->IsEmpty() ? m_pUndo : m_pImage;
}

BOOL CDlgFalseColor::OnInitDialog()
{
    CPicHstDialog::OnInitDialog();
    InitHistogram();
    if (m_pImage) {
        m_dMin = m_Axis.low = m_pImage->GetLevelMin(0);
        m_dMax = m_Axis.high = m_pImage->GetLevelMax(0);
    }
    // Taken after the axis has its bounds, because the gap is derived from the axis.
    m_dGap = m_Axis.MinimumGap();
    // Minimum and maximum start on the axis ends, so the thumbs go to position 0 and to the last
    // bin.
    CustomSetSliderPos1(Slider(), 0, FALSE);
    CustomSetSliderPos2(Slider(), m_Axis.bins, FALSE);
    EnableButtons();
    if (auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(kPaletteId))) {
        combo->ResetContent();
        for (UINT text : kPalettes) combo->AddString(ImgDlgString(text));
    }
    m_nPalette = 0;
    m_nRepeat = 1;
    WriteControls();
    return TRUE;
}

void CDlgFalseColor::ShowThumbs()
{
    CustomSetSliderPos1(Slider(), m_Axis.ValueToPos(m_dMin), FALSE);
    CustomSetSliderPos2(Slider(), m_Axis.ValueToPos(m_dMax), FALSE);
}

void CDlgFalseColor::HistogramPainted()
{
    if (!m_bFirstPaint) return;
    m_bFirstPaint = FALSE;
    StartPreView();
}

void CDlgFalseColor::EnableButtons() { EnableRangeButtons(kPaletteEnlargeId, kReduceId, m_dMin, m_dMax); }

// Both Widen calls come before ShowThumbs and MinimumGap, since these two read m_Axis and would
// otherwise work with the old bounds.
void CDlgFalseColor::RangeChanged()
{
    WriteControls();
    Widen(m_dMin, TRUE);
    Widen(m_dMax, TRUE);
    ShowThumbs();
    m_dGap = m_Axis.MinimumGap();
    StartPreView();
    EnableButtons();
}

void CDlgFalseColor::OnChangeRange()
{
    // RangeChanged writes the same edits that lead here, so the flag keeps the dialog's own
    // writing from starting another round. A typed range is not held to the gap; ImageProc refuses
    // it if minimum is not below maximum.
    if (m_bWriting) return;
    UpdateData(TRUE);
    RangeChanged();
}

void CDlgFalseColor::OnChanged()
{
    if (m_bWriting) return;
    UpdateData(TRUE);
    StartPreView();
}

void CDlgFalseColor::OnSpinMin(NMHDR* header, LRESULT* result)
{
    UpdateData(TRUE);
    m_dMin += reinterpret_cast<NMUPDOWN*>(header)->iDelta <= 0 ? 1.0 : -1.0;
    // With minimum 99.5, maximum 100 and gap 1, a step up gives 100.5 and is held at 99.
    m_dMin = std::min(m_dMin, m_dMax - m_dGap);
    RangeChanged();
    *result = 0;
}

void CDlgFalseColor::OnSpinMax(NMHDR* header, LRESULT* result)
{
    UpdateData(TRUE);
    m_dMax += reinterpret_cast<NMUPDOWN*>(header)->iDelta <= 0 ? 1.0 : -1.0;
    m_dMax = std::max(m_dMax, m_dMin + m_dGap);
    RangeChanged();
    *result = 0;
}

void CDlgFalseColor::OnSpinRepeat(NMHDR* header, LRESULT* result)
{
    UpdateData(TRUE);
    m_nRepeat = std::max(m_nRepeat + (reinterpret_cast<NMUPDOWN*>(header)->iDelta <= 0 ? 1 : -1), 1);
    WriteControls();
    StartPreView();
    *result = 0;
}

void CDlgFalseColor::ThumbMoved(int thumb, int position)
{
    // Thumb 1 is the minimum, the other one the maximum. A thumb dragged past its partner stops
    // one gap short, and RangeChanged then moves it back to the value that was kept.
    const double value = m_Axis.PosToValue(position);
    if (thumb == 1)
        m_dMin = std::min(value, m_dMax - m_dGap);
    else
        m_dMax = std::max(value, m_dMin + m_dGap);
    RangeChanged();
}

void CDlgFalseColor::OnEnlarge()
{
    EnlargeAround(m_dMin, m_dMax);
    RangeChanged();
}

void CDlgFalseColor::OnReduce()
{
    Shrink();
    RangeChanged();
}

void CDlgFalseColor::OnPreviewCheck()
{
    OnChkPreview();
    // The unprocessed picture is kept first, so that it stays one plane for Cancel.
    if (m_bPreview && !PrepareUndoBuf(UNDOBUF_SWAP)) return;
    // The preview shows colour: a one-plane picture becomes three planes while it runs.
    if (m_bPreview && m_pImage && !m_pImage->IsEmpty() && !m_pImage->IsColor()) m_pImage->ToColor();
}

BOOL CDlgFalseColor::ImageProc(CRect* rect, BOOL final)
{
    // Written as a negated "less than" so that a NaN in either bound is refused too.
    if (!(m_dMin < m_dMax) || !m_pImage) return FALSE;
    if (!m_pImage->ToColor()) return FALSE;
    // The lower limit in OnSpinRepeat does not cover typed text, so a typed 0 or negative count is
    // raised to 1 here.
    const int repeat = std::max(m_nRepeat, 1);
    return ImgApply<CImgFalseColor>(*m_pImage, [&](CImgFalseColor& op) {
        return op.Do(m_dMin, m_dMax, m_nPalette, repeat, m_pUndo, rect, final);
    });
}

IMGDLG_GALLERY_SAMPLES(CDlgFalseColor, 1)
