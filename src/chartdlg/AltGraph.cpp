/*
 * Draws a strip of sky, Moon and target altitudes against time and turns clicks on it back into
 * dates. SetAtime fixes the start, the step count and the site, which the series, the painting and
 * the click conversion then share, so it has to run before them. Paint fills the series through
 * the chart and draws from back to front. Draw does all this on the working surface, while Calc
 * keeps a background without the current-time line for DrawOnDlg to copy and complete.
 */
#include "AltGraph.h"

#include <algorithm>
#include <cmath>

#include "ChartQuote.h"
#include "ChartReply.h"
#include "CorVel.h"
#include "FwTrace.h"
#include "IconStrip.h"
#include "SysColors.h"
#include "WindowPicture.h"
#include "Wnd.h"

namespace {

constexpr COLORREF kMoonBar = RGB(192, 192, 0);
constexpr COLORREF kHourLine = RGB(0, 192, 0);
constexpr COLORREF kTarget = RGB(255, 0, 0);
constexpr COLORREF kNowLine = RGB(192, 0, 0);

// The step's column: from trunc(W / (count - 1) x i) to trunc(W / (count - 1) x (i + 1)).
void Column(int width, int count, int i, int& x0, int& x1)
{
    // The samples include both ends, so 49 of them bound 48 columns. At width 480 the step is 10:
    // column 3 covers 30 to 40, and column 48 starts at 480, past the right edge. Neighbours
    // truncate the same product, so they meet without gap or overlap.
    const double step = count > 1 ? static_cast<double>(width) / (count - 1) : static_cast<double>(width);
    x0 = static_cast<int>(step * i);
    x1 = static_cast<int>(step * (i + 1));
}

void VerticalLine(CDC& dc, int x, int top, int bottom, COLORREF colour)
{
    CPen pen(PS_SOLID, 1, colour);
    CPen* old = dc.SelectObject(&pen);
    dc.MoveTo(x, top);
    dc.LineTo(x, bottom);
    // The old pen goes back before the local one is destroyed.
    dc.SelectObject(old);
}

}  // namespace

CAltGraph::CAltGraph() = default;
CAltGraph::~CAltGraph() = default;

// Bands are 3 degrees wide, and a limit belongs to the darker side: -3 takes the second twilight
// colour and -18 is already night. Exactly 0 counts as day.
COLORREF CAltGraph::SkyColour(double a)
{
    if (a >= 0) return RGB(0, 192, 255);
    if (a > -3) return RGB(0, 160, 255);
    if (a > -6) return RGB(0, 128, 255);
    if (a > -9) return RGB(0, 96, 255);
    if (a > -12) return RGB(0, 64, 255);
    if (a > -15) return RGB(0, 32, 255);
    if (a > -18) return RGB(0, 16, 255);
    return RGB(0, 0, 255);
}

// An interval of 0 or less keeps the step in use. The start and count are not recomputed here, so
// a change takes effect with the next SetAtime.
void CAltGraph::SetState(int span, int midnightCenter, double altMag, double interval)
{
    m_nSpan = span;
    m_bMidnightCenter = midnightCenter;
    m_dAltMag = altMag;
    if (interval > 0) m_dInterval = interval;
}

bool CAltGraph::SetTarget(const char* name)
{
    // The name is later pasted into the chart's query text, so anything but an object path is
    // turned away before a member changes.
    if (!name || !chart::ChartIsObjectRef(name)) {
        TRACE("CAltGraph: refused target \"%s\"\n", name ? name : "");
        return false;
    }
    m_strTarget = name;
    m_bTarget = 1;
    return true;
}

void CAltGraph::SetAtime(tagADATE* date, tagOBS* site)
{
    if (!date || !site) return;
    m_dNowJD = GetJd(date);
    m_StartDate = *date;
    m_StartDate.minute = 0;
    m_StartDate.second = 0.0;
    // The start hour may be negative: with a span of 12, 03:00 gives -6, which is 18:00 the day
    // before, and 20:00 gives 18. Both fall in the night around the nearest midnight. Centred on
    // noon, the strip starts at 6.
    if (m_bMidnightCenter)
        m_StartDate.hour = date->hour < 12 ? -(m_nSpan / 2) : 24 - m_nSpan / 2;
    else
        m_StartDate.hour = (24 - m_nSpan) / 2;
    m_dStartJD = GetJd(&m_StartDate);
    m_Site = *site;
    // 1e-9 keeps a whole quotient whole (12 / 24 / (1 / 96) is 48, not 47.999...).
    m_nCount = static_cast<int>(m_nSpan / 24.0 / m_dInterval + 1e-9) + 1;
}

void CAltGraph::SetAtime(CCorVel* chart)
{
    tagADATE date{};
    tagOBS site{};
    date.year = AskInt(chart, "? time.year");
    date.month = AskInt(chart, "? time.month");
    date.day = AskInt(chart, "? time.day");
    date.hour = AskInt(chart, "? time.hour");
    date.minute = AskInt(chart, "? time.minute");
    date.second = AskNumber(chart, "? time.second");
    date.timezone = AskNumber(chart, "? time.timezone");
    site.latitude = AskNumber(chart, "? location.latitude");
    site.longitude = AskNumber(chart, "? location.longitude");
    site.altitude = AskNumber(chart, "? location.height");
    SetAtime(&date, &site);
}

bool CAltGraph::MakeSurface(CMemoryDC& surface, CWnd* wnd, CRect& client)
{
    if (!wnd || !::IsWindow(wnd)) return false;
    wnd->GetClientRect(&client);
    if (client != m_rcLast) m_rcLast = client;
    if (!surface.Create(wnd, client.Width(), client.Height()) || !surface.IsReady()) {
        TRACE("CAltGraph: no drawing surface of %d x %d\n", client.Width(), client.Height());
        return false;
    }
    return true;
}

void CAltGraph::Paint(CMemoryDC& dc, const CRect& client, CCorVel* chart, bool withNow)
{
    const int width = client.right;
    const int top = client.top;
    const int bottom = client.bottom;
    const int height = bottom - top;

    // The Sun comes first because both the sky and the night-style target colours read it. Without
    // a chart the series hold zeros, which paint as day with no Moon.
    m_Sun.Calc(chart, "solar.sun", m_dStartJD, m_nCount, m_dInterval, m_StartDate.timezone, &m_Site);
    m_Moon.Calc(chart, "solar.moon", m_dStartJD, m_nCount, m_dInterval, m_StartDate.timezone, &m_Site);
    dc.SetBkMode(TRANSPARENT);
    dc.SelectStockObject(DEFAULT_GUI_FONT);

    // Sky, by the Sun's altitude.
    for (int i = 0; i < m_nCount; ++i) {
        int x0 = 0, x1 = 0;
        Column(width, m_nCount, i, x0, x1);
        dc.FillSolidRect(x0, top, x1 - x0, height, SkyColour(m_Sun.GetAt(i)));
    }
    // The Moon's bar, 8 pixels high across the middle.
    const int middle = (top + bottom) / 2;
    for (int i = 0; i < m_nCount; ++i) {
        if (m_Moon.GetAt(i) <= 0) continue;
        int x0 = 0, x1 = 0;
        Column(width, m_nCount, i, x0, x1);
        dc.FillSolidRect(x0, middle - 4, x1 - x0, 8, kMoonBar);
    }
    // Hour lines and their numbers.
    dc.SetTextColor(RGB(0, 0, 0));
    for (int k = 1; k < m_nSpan; ++k) {
        const int x = static_cast<int>(static_cast<double>(width) / m_nSpan * k);
        VerticalLine(dc, x, top, bottom, kHourLine);
        // From 13 hours up, odd lines go unnumbered; the line itself is already drawn.
        if (m_nSpan >= 13 && k % 2 != 0) continue;
        // Adding 24 keeps the remainder from going negative: with a span of 12, k = 1 gives 19 and
        // k = 6 gives 0.
        const int hour = m_bMidnightCenter ? (k - m_nSpan / 2 + 24) % 24 : (k + (24 - m_nSpan) / 2) % 24;
        CString label;
        label.Format("%d", hour);
        CRect box(x - 20, top, x + 20, bottom);
        dc.DrawText(label, &box, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    // The target's altitude.
    if (m_bTarget) {
        // Under a night style the target takes, step by step, a colour of the style that reads on the sky
        // behind it (red reads on neither the day's light blue nor the night's dark one); the ordinary look
        // keeps red.
        const bool night = AfxSysColorsChanged();
        auto colour = [&](int i) { return night ? AfxGraphColor(kTarget, SkyColour(m_Sun.GetAt(i))) : kTarget; };
        m_Target.Calc(chart, m_strTarget, m_dStartJD, m_nCount, m_dInterval, m_StartDate.timezone, &m_Site);
        const int base = height - 5;
        for (int i = 0; i < m_nCount; ++i) {
            const double a = m_Target.GetAt(i);
            if (a <= 0) continue;
            int x0 = 0, x1 = 0;
            Column(width, m_nCount, i, x0, x1);
            // At height 118 the base is 113 and 90 degrees take 100 pixels, so 45 degrees reach up
            // to 63. A magnification above 1 can push a bar past the top.
            const int barTop = base - static_cast<int>(a * m_dAltMag / 90.0 * (height - 18));
            dc.FillSolidRect(x0, barTop, x1 - x0, base - barTop, colour(i));
        }
        if (!night) {
            CPen pen(PS_SOLID, 1, kTarget);
            CPen* old = dc.SelectObject(&pen);
            dc.MoveTo(0, base);
            dc.LineTo(width, base);
            dc.SelectObject(old);
        } else {
            for (int i = 0; i < m_nCount; ++i) {
                int x0 = 0, x1 = 0;
                Column(width, m_nCount, i, x0, x1);
                // The last column starts at the right edge, so clipping brings its width to 0.
                dc.FillSolidRect(x0, base, std::min(x1, width) - x0, 1, colour(i));
            }
        }
    }
    if (withNow) PaintNowLine(dc, client);
    dc.SelectStockObject(BLACK_BRUSH);
    dc.SelectStockObject(BLACK_PEN);
    dc.SelectStockObject(SYSTEM_FONT);
}

void CAltGraph::PaintNowLine(CMemoryDC& dc, const CRect& client)
{
    // Same scale as the columns: 48 steps of 1/96 day make 0.5, so 3 hours after the start is a
    // quarter of the width. A single step has no length and must not be divided by.
    const double length = (m_nCount - 1) * m_dInterval;
    if (length <= 0) return;
    const int x = static_cast<int>((m_dNowJD - m_dStartJD) / length * client.right);
    VerticalLine(dc, x, client.top, client.bottom, kNowLine);
}

bool CAltGraph::Show(CWnd* wnd)
{
    // The kept picture changes here, after painting, so a failed surface leaves the previous one
    // in place.
    m_Picture = m_Draw.GetPicture();
    return ShowWindowPicture(wnd, m_Picture);
}

BOOL CAltGraph::Calc(CWnd* wnd, CCorVel* chart, tagADATE* date, tagOBS* site)
{
    // The background is made apart and taken over only when it could be made, so a failure keeps the last.
    auto next = std::make_unique<CMemoryDC>();
    CRect client;
    if (!MakeSurface(*next, wnd, client)) return FALSE;
    SetAtime(date, site);
    Paint(*next, client, chart, false);
    m_pBackground = std::move(next);
    return TRUE;
}

BOOL CAltGraph::DrawOnDlg(CWnd* wnd, tagADATE* date, tagOBS* site)
{
    CRect client;
    if (!MakeSurface(m_Draw, wnd, client)) return FALSE;
    if (m_pBackground) m_pBackground->FullBlt(&m_Draw);
    // This moves the axis but not the background, which fits only while the start stays the same.
    // Centred on midnight, the start survives midnight but jumps a day at noon, and then Calc is
    // needed again.
    SetAtime(date, site);
    PaintNowLine(m_Draw, client);
    return Show(wnd) ? TRUE : FALSE;
}

BOOL CAltGraph::Draw(CWnd* wnd, CCorVel* chart, tagADATE* date, tagOBS* site)
{
    CRect client;
    if (!MakeSurface(m_Draw, wnd, client)) return FALSE;
    SetAtime(date, site);
    Paint(m_Draw, client, chart, true);
    return Show(wnd) ? TRUE : FALSE;
}

BOOL CAltGraph::Draw(CWnd* wnd, CCorVel* chart)
{
    tagADATE date{};
    tagOBS site{};
    // The time is read before painting, because the series move the chart's clock while they ask
    // for positions.
    date.year = AskInt(chart, "? Time.year");
    date.month = AskInt(chart, "? Time.month");
    date.day = AskInt(chart, "? Time.day");
    date.hour = AskInt(chart, "? Time.hour");
    date.minute = AskInt(chart, "? Time.minute");
    date.second = AskNumber(chart, "? Time.second");
    date.timezone = AskNumber(chart, "? Time.timezone");
    site.latitude = AskNumber(chart, "? location.latitude");
    site.longitude = AskNumber(chart, "? location.longitude");
    site.altitude = AskNumber(chart, "? location.height");
    return Draw(wnd, chart, &date, &site);
}

int CAltGraph::OnLButtonDown(CWnd* wnd, CPoint* point, tagADATE* date)
{
    if (!wnd || !point || !date || !::IsWindow(wnd)) return 0;
    wnd->ScreenToClient(point);
    CRect client;
    wnd->GetClientRect(&client);
    if (!client.PtInRect(*point) || client.Width() <= 0) return 0;
    // Inverse of the hour lines: x = 120 of 480 with a span of 12 is 0.25 x 12 / 24 = 0.125 day, 3
    // hours after the start. The result is in the graph's zone.
    const double jd = m_dStartJD + static_cast<double>(point->x) / client.Width() * m_nSpan / 24.0;
    tagATIME record{};
    SetATimeJd(jd, m_StartDate.timezone, &m_Site, &record);
    *date = record.date;
    return 1;
}
