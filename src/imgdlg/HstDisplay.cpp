#include "HstDisplay.h"

#include <algorithm>
#include <vector>

#include "App.h"
#include "Controls.h"
#include "Dc.h"
#include "GdiObject.h"
#include "IconStrip.h"
#include "NumericDDX.h"
#include "PrcSpuit.h"
#include "SysColors.h"
#include "VelImage.h"
#include "WndMsgMap.h"

namespace {

constexpr COLORREF kMarkerColour = RGB(255, 0, 0);
constexpr COLORREF kMarkerTextColour = RGB(255, 255, 255);

}  // namespace

// The item the histogram is drawn into: it paints from its owner's state.
class CHstDisplayItem : public CStatic {
public:
    explicit CHstDisplayItem(const CHstDisplay& owner) : m_owner(owner) {}

protected:
    afx_msg void OnPaint()
    {
        CPaintDC dc(this);
        CRect client;
        GetClientRect(&client);
        m_owner.Paint(&dc, client);
    }
    DECLARE_MESSAGE_MAP()

private:
    const CHstDisplay& m_owner;
};

BEGIN_MESSAGE_MAP(CHstDisplayItem, CStatic)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CHstDisplay::CHstDisplay() = default;
CHstDisplay::~CHstDisplay() = default;

int CHstDisplay::Init(CWnd* item)
{
    m_bRecompute = TRUE;
    if (!item) return m_nBins = 0;
    auto painter = std::make_unique<CHstDisplayItem>(*this);
    // An item that is ours already (a second Init) is kept as it is.
    if (dynamic_cast<CHstDisplayItem*>(item) == nullptr) {
        if (!painter->SubclassWindow(item)) return m_nBins = 0;
        m_pItem = std::move(painter);
    }
    CRect client;
    m_pItem->GetClientRect(&client);
    m_nBins = std::clamp(static_cast<int>(client.Width()) - 2, 0, kMaxBins);
    return m_nBins;
}

void CHstDisplay::SetMarkers(const CPrcSpuit* samples)
{
    if (!samples) return;
    const int count = std::min(samples->GetNum(), kMarkers);
    for (int i = 0; i < count; ++i) {
        if (!samples->Exist(i)) continue;
        double grey, red, green, blue;
        samples->Get(&grey, &red, &green, &blue, i);
        SetMarker(grey, red, green, blue, i);
    }
}

void CHstDisplay::SetMarker(double grey, double red, double green, double blue, int index)
{
    if (index < 0 || index >= kMarkers) return;
    m_Markers[index] = Marker{grey, red, green, blue, TRUE};
}

void CHstDisplay::Draw(CVelImage* image, double minimum, double maximum, int plane, CString* minText,
                       CString* maxText)
{
    if (!m_pItem || !image) return;
    CWaitCursor wait;
    if (!image->IsColor() || plane < 0) plane = -1;
    m_nMarkerPlane = plane;
    if (m_bRecompute) {
        m_dMin = minimum;
        m_dMax = maximum;
        // Without the progress report: it pumps events, and Draw runs inside the dialog's painting.
        m_nScaleRef = image->GetHistGram(m_Bins, m_nBins, minimum, maximum, plane, nullptr, 0, 0);
        ++m_nComputed;
        const double step = m_nBins > 0 ? (maximum - minimum) / m_nBins : 0.0;
        CFltPtrCtrl format;
        if (minText) *minText = format.Str(minimum, step);
        if (maxText) *maxText = format.Str(maximum, step);
        m_bRecompute = FALSE;
    }
    m_pItem->Invalidate(FALSE);
}

void CHstDisplay::Invalidate()
{
    m_bRecompute = TRUE;
    if (m_pItem) m_pItem->Invalidate(FALSE);
}

double CHstDisplay::MarkerValue(const Marker& marker) const
{
    switch (m_nMarkerPlane) {
    case 0: return marker.red;
    case 1: return marker.green;
    case 2: return marker.blue;
    default: return marker.grey;
    }
}

int CHstDisplay::MarkerX(int index) const
{
    if (index < 0 || index >= kMarkers || !m_Markers[index].present || !(m_dMax > m_dMin)) return 0;
    const double value = MarkerValue(m_Markers[index]);
    if (!(value > m_dMin && value < m_dMax)) return 0;
    return static_cast<int>((value - m_dMin) / (m_dMax - m_dMin) * m_nBins) + 1;
}

void CHstDisplay::Paint(CDC* dc, const CRect& client) const
{
    const int height = client.Height();
    dc->IntersectClipRect(&client);
    // Black bins and red markers on white by day; under a night style the window colour is the ground and
    // bins and markers take colours of the style that read on it and stay apart (a dashed marker where
    // the style has one colour only).
    const bool night = AfxSysColorsChanged();
    const COLORREF ground = night ? GetSysColor(COLOR_WINDOW) : RGB(255, 255, 255);
    const std::vector<AfxGraphInk> inks = AfxGraphInks({RGB(0, 0, 0), kMarkerColour}, ground);
    CBrush sheet(ground);
    CPen edge(PS_SOLID, 1, ground);
    CPen bins(PS_SOLID, 1, inks[0].colour);
    dc->SelectObject(&sheet);
    dc->SelectObject(&edge);
    dc->Rectangle(&client);
    dc->SelectObject(&bins);
    // The top of the bin drawn in column x (height: no bin there).
    const auto binTop = [&](int x) {
        if (m_nScaleRef <= 0 || x < 1 || x > m_nBins) return height;
        const double scale = static_cast<double>(height) / m_nScaleRef;
        // A bin above the scale reference is cut at the top.
        return std::clamp(height - static_cast<int>(m_Bins[x - 1] * scale) - 1, 0, height - 1);
    };
    if (m_nScaleRef > 0) {
        for (int i = 1; i <= m_nBins; ++i) {
            dc->MoveTo(i, height - 1);
            dc->LineTo(i, binTop(i));
        }
    }
    CPen pen(inks[1].penStyle, 1, inks[1].colour);
    // Where a marker runs down through its bin it lies on the bins' colour, on which a night style's
    // marker colour (chosen for the ground) may not read: there it takes the ink that reads on the bins.
    CPen binPen(PS_SOLID, 1, AfxGraphColor(kMarkerColour, inks[0].colour));
    CPen badgeEdge(PS_SOLID, 1, inks[1].colour);
    CBrush brush(inks[1].colour);
    dc->SelectObject(&brush);
    dc->SetTextColor(night ? ground : kMarkerTextColour);
    dc->SetBkMode(TRANSPARENT);
    for (int i = 0; i < kMarkers; ++i) {
        const int x = MarkerX(i);
        if (!x) continue;
        const int top = night ? binTop(x) : height;
        dc->SelectObject(&pen);
        dc->MoveTo(x, 0);
        dc->LineTo(x, top);
        if (top < height) {
            dc->SelectObject(&binPen);
            dc->MoveTo(x, top);
            dc->LineTo(x, height);
        }
        dc->SelectObject(&badgeEdge);
        CRect badge(0, 0, 1, 1);
        dc->DrawText("##", -1, &badge, DT_CENTER | DT_CALCRECT);
        badge.OffsetRect(x - badge.Width() / 2, 0);
        dc->Ellipse(&badge);
        CString number;
        number.Format("%d", i + 1);
        dc->DrawText(number, &badge, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    dc->SelectStockObject(BLACK_PEN);
    dc->SelectStockObject(WHITE_BRUSH);
}
