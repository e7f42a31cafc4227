/*
 * Sets the display levels of an image, for the whole image or one colour channel, against its
 * histogram. m_dMin and m_dMax are the working pair: edits, spins and slider thumbs change them,
 * and Refresh copies them into the current channel, widens the axis if needed, places the thumbs
 * and starts the preview. ImageProc then hands them to SetLevel. OnChannel must store the old
 * channel before it loads the next, and the levels noted in OnInitDialog are what RestoreLevels
 * puts back.
 */
#include "DlgLevel.h"

#include <algorithm>

#include "App.h"
#include "Controls.h"
#include "CtrlNotify.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "Document.h"
#include "ImgDlgGallery.h"
#include "ImgDlgStrings.h"
#include "NumericDDX.h"
#include "PrcAutoLevel.h"
#include "SliderCtl.h"
#include "VelImage.h"
#include "VelMessages.h"
#include "ui_8004_DlgLevel.h"

AFX_DIALOG_TEMPLATE(8004, Dlg8004)

namespace {

constexpr int kLevelMinId = 1001;
constexpr int kShownId = 1003;
constexpr int kLevelMinSpinId = 1018;
constexpr int kLevelMaxSpinId = 1020;
constexpr int kLevelEnlargeId = 1012;
constexpr int kShrinkId = 1015;
constexpr int kAutoLevelId = 1150;
constexpr int kUseRangeId = 1447;
constexpr int kCaptionId = 1449;
constexpr int kChannelGroupId = 1210;
constexpr int kLevelChannelIds[4] = {1052, 1053, 1054, 1055};
constexpr UINT kLevelChars = 10;
constexpr UINT IDS_CAPTION_MAX = 8154;
constexpr UINT IDS_CAPTION_RANGE = 8155;

}  // namespace

BEGIN_MESSAGE_MAP(CDlgLevel, CPicHstDialog)
    ON_EN_CHANGE(kLevelMinId, OnChangeMin)
    ON_EN_CHANGE(kShownId, OnChangeShown)
    ON_NOTIFY(UDN_DELTAPOS, kLevelMinSpinId, OnSpinMin)
    ON_NOTIFY(UDN_DELTAPOS, kLevelMaxSpinId, OnSpinMax)
    ON_BN_CLICKED(kUseRangeId, OnUseRange)
    ON_BN_CLICKED(kLevelEnlargeId, OnEnlarge)
    ON_BN_CLICKED(kShrinkId, OnShrink)
    ON_BN_CLICKED(kAutoLevelId, OnAutoLevel)
    ON_BN_CLICKED(1052, OnChannel)
    ON_BN_CLICKED(1053, OnChannel)
    ON_BN_CLICKED(1054, OnChannel)
    ON_BN_CLICKED(1055, OnChannel)
    ON_BN_CLICKED(CPicPreviewDialog::kPreviewCheckId, OnPreviewCheck)
END_MESSAGE_MAP()

CDlgLevel::CDlgLevel(CWnd* parent) : CPicHstDialog(IDD, parent, {1033, 1005, 1154, 1155}) {}

void CDlgLevel::UpdateRegistry(BOOL save, const char*)
{
    const char* section = "DlgLevel";
    CPicPreviewDialog::UpdateRegistry(save, section);
    UpdateReg(section, "UseRange", 0, m_bUseRange, CRegistry::flag, save);
}

// m_dMax has no control of its own. The second edit carries m_dShown, which is the maximum or the
// range depending on m_bUseRange, so a handler that reads that edit must derive m_dMax from it.
void CDlgLevel::DoDataExchange(CDataExchange* dx)
{
    CPicHstDialog::DoDataExchange(dx);
    DDX_Radio(dx, kLevelChannelIds[0], m_nChannel);
    DDX_Double(dx, kLevelMinId, m_dMin, TRUE, kLevelChars);
    DDX_Double(dx, kShownId, m_dShown, TRUE, kLevelChars);
    DDX_Check(dx, kUseRangeId, m_bUseRange);
    DDX_Text(dx, kCaptionId, m_strCaption);
}

// In a colour image channel 0 is the composite and gives -1, while 1 to 3 give planes 0 to 2. A
// grey image has only channel 0, which is plane 0.
int CDlgLevel::GetPlane() const
{
    if (m_pImage && m_pImage->IsColor()) return m_nChannel - 1;
    return m_nChannel;
}

// Reads the levels back from the image, with the composite taking those of plane 0. The axis
// limits low and high are not touched, and the caller must have checked m_pImage.
void CDlgLevel::TakeLevels()
{
    const CVelImage& image = *m_pImage;
    m_Channels[0].min = image.GetLevelMin(0);
    m_Channels[0].max = image.GetLevelMax(0);
    if (image.IsColor())
        for (int p = 0; p < 3; ++p) {
            m_Channels[p + 1].min = image.GetLevelMin(p);
            m_Channels[p + 1].max = image.GetLevelMax(p);
        }
}

BOOL CDlgLevel::OnInitDialog()
{
    CPicHstDialog::OnInitDialog();
    m_bPreviewed = FALSE;
    InitHistogram();
    if (!m_pImage || m_pImage->IsEmpty()) return TRUE;
    const BOOL colour = m_pImage->IsColor();
    if (!colour) {
        m_nChannel = 0;
        if (CWnd* group = GetDlgItem(kChannelGroupId)) group->EnableWindow(FALSE);
        for (int id : kLevelChannelIds)
            if (CWnd* radio = GetDlgItem(id)) radio->EnableWindow(FALSE);
    }
    // Kept for RestoreLevels, so they must be noted before a preview can change the image.
    for (int p = 0; p < m_pImage->GetPlanes() && p < 3; ++p) {
        m_dOpenMin[p] = m_pImage->GetLevelMin(p);
        m_dOpenMax[p] = m_pImage->GetLevelMax(p);
    }
    TakeLevels();
    // The axis of each channel starts exactly as wide as its levels, which is why the thumbs can
    // be put at 0 and at the last bin below.
    for (Channel& c : m_Channels) {
        c.low = c.min;
        c.high = c.max;
    }
    m_nCurrent = m_nChannel = 0;
    m_dMin = m_Channels[0].min;
    m_dMax = m_Channels[0].max;
    m_Axis.low = m_Channels[0].low;
    m_Axis.high = m_Channels[0].high;
    m_dShown = m_bUseRange ? m_dMax - m_dMin : m_dMax;
    // Smallest distance allowed between minimum and maximum; it depends on the axis and so can
    // only be taken once that is set.
    m_dGap = m_Axis.MinimumGap();
    std::copy(std::begin(m_Channels), std::end(m_Channels), std::begin(m_OpenChannels));

    CustomSetSliderPos1(Slider(), 0, FALSE);
    CustomSetSliderPos2(Slider(), m_Axis.bins, FALSE);
    m_strCaption = ImgDlgString(IDS_CAPTION_MAX);
    WriteControls();
    Refresh(FALSE);
    ShowCaption();
    // Only the display level changes: no undo image is ever made.
    m_bUndo = FALSE;
    return TRUE;
}

// Changes how the second edit is read, not the levels: with a minimum of 100 and a maximum of 1100
// it shows 1100, or 1000 as a range.
void CDlgLevel::ShowCaption()
{
    m_strCaption = ImgDlgString(m_bUseRange ? IDS_CAPTION_RANGE : IDS_CAPTION_MAX);
    m_dShown = m_bUseRange ? m_dMax - m_dMin : m_dMax;
    WriteControls();
}

void CDlgLevel::Refresh(BOOL preview)
{
    Channel& current = m_Channels[m_nCurrent];
    current.min = m_dMin;
    current.max = m_dMax;
    m_dShown = m_bUseRange ? m_dMax - m_dMin : m_dMax;
    WriteControls();
    // The axis only grows here. It also goes into the channel, so that the wider view returns with
    // it, and the histogram is redrawn because its scale has changed.
    if (m_dMin < m_Axis.low) {
        m_Axis.low = current.low = m_dMin;
        m_Hst.Invalidate();
    }
    if (m_dMax > m_Axis.high) {
        m_Axis.high = current.high = m_dMax;
        m_Hst.Invalidate();
    }
    // Thumbs and gap both depend on the axis, so they come after it may have been widened.
    ShowThumbs();
    m_dGap = m_Axis.MinimumGap();
    EnableRangeButtons(kLevelEnlargeId, kShrinkId, m_dMin, m_dMax);
    if (preview) StartPreView();
}

void CDlgLevel::ShowThumbs()
{
    CustomSetSliderPos1(Slider(), m_Axis.ValueToPos(m_dMin), FALSE);
    CustomSetSliderPos2(Slider(), m_Axis.ValueToPos(m_dMax), FALSE);
}

void CDlgLevel::ThumbMoved(int thumb, int position)
{
    if (thumb == 1) {
        const double range = m_dShown;
        // The minimum stops one gap below the maximum. In range mode the maximum then moves along:
        // with a range of 1000, dragging the minimum from 100 to 300 takes the maximum from 1100
        // to 1300.
        m_dMin = std::min(m_Axis.PosToValue(position), m_dMax - m_dGap);
        if (m_bUseRange) m_dMax = m_dMin + range;
    } else {
        m_dMax = std::max(m_Axis.PosToValue(position), m_dMin + m_dGap);
    }
    Refresh(TRUE);
}

void CDlgLevel::OnSpinMin(NMHDR* header, LRESULT* result)
{
    UpdateData(TRUE);
    const double range = m_dShown;
    m_dMin += reinterpret_cast<NMUPDOWN*>(header)->iDelta <= 0 ? 1.0 : -1.0;
    m_dMin = std::min(m_dMin, m_dMax - m_dGap);
    if (m_bUseRange) m_dMax = m_dMin + range;
    Refresh(TRUE);
    *result = 0;
}

void CDlgLevel::OnSpinMax(NMHDR* header, LRESULT* result)
{
    UpdateData(TRUE);
    // The edit may hold a range, so the maximum is rebuilt from it before the step of 1 is
    // applied.
    m_dMax = m_bUseRange ? m_dMin + m_dShown : m_dShown;
    m_dMax += reinterpret_cast<NMUPDOWN*>(header)->iDelta <= 0 ? 1.0 : -1.0;
    m_dMax = std::max(m_dMax, m_dMin + m_dGap);
    Refresh(TRUE);
    *result = 0;
}

// While m_bWriting is set the change is ignored, as reading back then would start Refresh again.
// Typed values are not held to the gap; ImageProc skips a pair whose minimum is not below its
// maximum.
void CDlgLevel::OnChangeShown()
{
    if (m_bWriting) return;
    UpdateData(TRUE);
    m_dMax = m_bUseRange ? m_dShown + m_dMin : m_dShown;
    Refresh(TRUE);
}

void CDlgLevel::OnChangeMin()
{
    if (m_bWriting) return;
    UpdateData(TRUE);
    if (m_bUseRange) m_dMax = m_dMin + m_dShown;
    Refresh(TRUE);
}

void CDlgLevel::OnUseRange()
{
    UpdateData(TRUE);
    // The edit was just read under its old meaning, but ShowCaption computes m_dShown afresh from
    // m_dMin and m_dMax, so the switch does not move the maximum.
    ShowCaption();
}

void CDlgLevel::OnEnlarge()
{
    EnlargeAround(m_dMin, m_dMax);
    EnableRangeButtons(kLevelEnlargeId, kShrinkId, m_dMin, m_dMax);
}

void CDlgLevel::OnShrink()
{
    Shrink();
    EnableRangeButtons(kLevelEnlargeId, kShrinkId, m_dMin, m_dMax);
}

void CDlgLevel::OnAutoLevel()
{
    if (!m_pImage || m_pImage->IsEmpty()) return;
    CWaitCursor wait;
    ImgApply<CPrcAutoLevel>(*m_pImage, [](CPrcAutoLevel& op) { op.Do(nullptr); });
    // The operation sets levels in the image itself, so they are read back for all channels before
    // the current pair is reloaded. The levels noted at opening stay as they were.
    TakeLevels();
    m_dMin = m_Channels[m_nCurrent].min;
    m_dMax = m_Channels[m_nCurrent].max;
    Refresh(TRUE);
}

// Carries a change of the composite over to the three planes. Red takes the new pair, and the
// shifts of its ends, as fractions of its old range, are applied to green and blue. If red goes
// from 0..1000 to 100..900, the fractions are 0.1 and -0.1, and a green of 0..2000 becomes
// 200..1800.
void CDlgLevel::SpreadToPlanes()
{
    // A copy, because the entry is overwritten just below while its old values are still needed.
    const Channel red = m_Channels[1];
    const double redRange = red.max - red.min;
    m_Channels[1].min = m_dMin;
    m_Channels[1].max = m_dMax;
    // With an empty red range there is no fraction to compute, so green and blue keep their
    // levels.
    if (redRange != 0.0) {
        const double m = (m_dMin - red.min) / redRange;
        const double n = (m_dMax - red.max) / redRange;
        for (int k = 2; k <= 3; ++k) {
            Channel& c = m_Channels[k];
            const double range = c.max - c.min;
            c.min += m * range;
            c.max += n * range;
        }
    }
    for (int k = 1; k <= 3; ++k) {
        Channel& c = m_Channels[k];
        c.low = std::min(c.low, c.min);
        c.high = std::max(c.high, c.max);
    }
}

// After UpdateData m_nChannel is the channel chosen and m_nCurrent still the one being left, so
// the pair and the axis are saved under m_nCurrent first.
void CDlgLevel::OnChannel()
{
    UpdateData(TRUE);
    Channel& old = m_Channels[m_nCurrent];
    old.min = m_dMin;
    old.max = m_dMax;
    old.low = m_Axis.low;
    old.high = m_Axis.high;
    const BOOL colour = m_pImage && m_pImage->IsColor();
    // Leaving the composite passes its change on to the planes; leaving red copies red into the
    // composite, which follows plane 0 as in TakeLevels.
    if (colour && m_nCurrent == 0) SpreadToPlanes();
    if (m_nCurrent == 1) m_Channels[0] = m_Channels[1];
    // The clamp also covers -1, which DDX_Radio gives when no button is checked.
    m_nCurrent = colour ? std::clamp(m_nChannel, 0, 3) : 0;
    const Channel& now = m_Channels[m_nCurrent];
    m_dMin = now.min;
    m_dMax = now.max;
    m_Axis.low = now.low;
    m_Axis.high = now.high;
    m_Hst.Invalidate();
    Refresh(TRUE);
}

void CDlgLevel::RestoreLevels()
{
    CWaitCursor wait;
    for (int p = 0; p < m_pImage->GetPlanes() && p < 3; ++p) m_pImage->SetLevel(p, m_dOpenMin[p], m_dOpenMax[p]);
    // The view receives the address of this local rectangle, so it must be done with it when the
    // call returns.
    CRect whole(0, 0, m_pImage->GetWidth(), m_pImage->GetHeight());
    SendMessageToView(WM_IMG_REDRAW, reinterpret_cast<WPARAM>(&whole), 0);
}

void CDlgLevel::OnPreviewCheck()
{
    UpdateData(TRUE);
    if (m_bPreview) {
        StartPreView();
        return;
    }
    // Switching the preview off brings back the opening levels in the image, while the dialog
    // keeps its own values for the next preview.
    if (m_bPreviewed && m_pImage && !m_pImage->IsEmpty()) RestoreLevels();
}

void CDlgLevel::OnCancel()
{
    // The preview changed only the display level: the level from before the dialog comes back here.
    if (!m_nEndRequest && m_bPreviewed && m_pImage && !m_pImage->IsEmpty()) RestoreLevels();
    CPicHstDialog::OnCancel();
}

BOOL CDlgLevel::ImageProc(CRect*, BOOL)
{
    if (!m_pImage || m_pImage->IsEmpty()) return TRUE;
    const BOOL colour = m_pImage->IsColor();
    if (colour && m_nCurrent >= 1) {
        // One channel with an empty or reversed range holds up the update even if another is
        // current. The answer is still TRUE, with the image's levels unchanged.
        for (int k = 1; k <= 3; ++k)
            if (m_Channels[k].min >= m_Channels[k].max) return TRUE;
        m_pImage->SetLevel(m_nCurrent - 1, m_Channels[m_nCurrent].min, m_Channels[m_nCurrent].max);
        return TRUE;
    }
    if (m_dMin >= m_dMax) return TRUE;
    // The composite goes to SetLevel as plane -1, a grey image as plane 0.
    m_pImage->SetLevel(colour ? -1 : 0, m_dMin, m_dMax);
    return TRUE;
}

IMGDLG_GALLERY_SAMPLES(CDlgLevel, 3)
