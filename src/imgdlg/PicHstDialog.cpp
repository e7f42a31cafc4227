/*
 * Keeps a value axis, the histogram over it and a two-thumb slider on one scale. Changing the axis
 * only marks the histogram as out of date; OnPaint then redraws it from the current axis and lets
 * the derived dialog place its thumbs. Thumb messages go the other way, to ThumbMoved.
 * InitHistogram has to run first, because without bins the axis maps all values to position 0.
 */
#include "PicHstDialog.h"

#include <algorithm>

#include "Dc.h"
#include "Document.h"
#include "SliderCtl.h"

namespace {

constexpr int kShrinkMinPositions = 10;
constexpr double kShrinkShare = 0.2;

}  // namespace

BEGIN_MESSAGE_MAP(CPicHstDialog, CPicValueDialog)
    ON_WM_PAINT()
    ON_MESSAGE(CUSTOM_SLIDER_THUMB1, OnThumb1)
    ON_MESSAGE(CUSTOM_SLIDER_THUMB2, OnThumb2)
END_MESSAGE_MAP()

CPicHstDialog::CPicHstDialog(UINT templateId, CWnd* parent, const Ids& ids)
    : CPicValueDialog(templateId, parent), m_Ids(ids)
{
}

void CPicHstDialog::DoDataExchange(CDataExchange* dx)
{
    CPicValueDialog::DoDataExchange(dx);
    DDX_Text(dx, m_Ids.lowText, m_strLowText);
    DDX_Text(dx, m_Ids.highText, m_strHighText);
}

void CPicHstDialog::InitHistogram()
{
    m_Axis.bins = m_Hst.Init(GetDlgItem(m_Ids.histogram));
    // The range includes bins itself, the position ValueToPos gives for the axis's high end.
    CustomSetSliderRange(Slider(), 0, m_Axis.bins, FALSE);
    m_Hst.SetMarkers(m_pSpuit);
}

HWND CPicHstDialog::Slider() { return GetDlgItem(m_Ids.slider); }

BOOL CPicHstDialog::HasView() const
{
    return m_pDoc && m_pDoc->GetFirstViewPosition() != nullptr;
}

BOOL CPicHstDialog::Widen(double value, BOOL downwards)
{
    BOOL widened = FALSE;
    if (value > m_Axis.high) {
        m_Axis.high = value;
        widened = TRUE;
    }
    if (downwards && value < m_Axis.low) {
        m_Axis.low = value;
        widened = TRUE;
    }
    // Without this, Draw would keep the bins counted over the old range.
    if (widened) m_Hst.Invalidate();
    return widened;
}

void CPicHstDialog::EnlargeAround(double minimum, double maximum)
{
    // On an axis 0 to 1000 with 400 and 500 chosen, the centre is 450 and the quarter 250, giving
    // 200 to 700. With 100 and 900 chosen, the min and max keep the axis at 100 to 900.
    const double centre = (minimum + maximum) / 2.0;
    const double quarter = m_Axis.Width() / 4.0;
    m_Axis.low = std::min(minimum, centre - quarter);
    m_Axis.high = std::max(centre + quarter, maximum);
    m_Hst.Invalidate();
}

void CPicHstDialog::Shrink()
{
    // The share is taken once, before either end moves, so both sides grow equally: 0 to 100
    // becomes -20 to 120.
    const double grow = m_Axis.Width() * kShrinkShare;
    m_Axis.low -= grow;
    m_Axis.high += grow;
    m_Hst.Invalidate();
}

void CPicHstDialog::EnableRangeButtons(int enlargeId, int shrinkId, double minimum, double maximum)
{
    if (CWnd* enlarge = GetDlgItem(enlargeId)) enlarge->EnableWindow(m_Axis.Width() > maximum - minimum);
    // The test is strict: positions 10 and 20 disable the button, 10 and 21 enable it.
    if (CWnd* shrink = GetDlgItem(shrinkId))
        shrink->EnableWindow(m_Axis.ValueToPos(minimum) + kShrinkMinPositions < m_Axis.ValueToPos(maximum));
}

void CPicHstDialog::OnPaint()
{
    // Constructed even when there is no view, since it validates the update region; otherwise
    // WM_PAINT would keep coming.
    CPaintDC dc(this);
    if (!HasView()) return;
    // Draw may renew the two range texts, so it comes before WriteControls.
    m_Hst.Draw(HistogramSource(), m_Axis.low, m_Axis.high, HistogramPlane(), &m_strLowText, &m_strHighText);
    WriteControls();
    ShowThumbs();
    HistogramPainted();
}

LRESULT CPicHstDialog::OnThumb1(WPARAM wParam, LPARAM)
{
    ThumbMoved(1, LOWORD(wParam));
    return 0;
}

LRESULT CPicHstDialog::OnThumb2(WPARAM wParam, LPARAM)
{
    ThumbMoved(2, LOWORD(wParam));
    return 0;
}
