/*
 * Computes where Polaris stands around the pole for a site and time, and draws it over a
 * polar-scope reticle. The first draw runs Prepare, which builds two bitmaps and starts the timer;
 * after that, timer ticks and paint messages go through DrawFrame. The reticle bitmap is a cache,
 * redrawn only when the pattern, the zoom or the zoomed quadrant changes, while the frame bitmap
 * is composed anew from it with Polaris and the texts. Site and time zone live in globals that the
 * constructor fills.
 */
#include "CtrlPole.h"

#include <algorithm>
#include <cmath>

#include "AngleMath.h"
#include "FocusArithmetic.h"
#include "FwClock.h"
#include "Resources.h"

namespace {

// Polaris, J2000: 2h 31m 50.5s, +89 15' 51".
constexpr double kPolarisRa = 37.96041666666667;
constexpr double kPolarisDec = 89.26416666666667;

// One reticle drawing. Radii and tick lengths are in arc minutes from the pole, since DrawFrame
// uses the same scale for Polaris' distance; step is in degrees. Entries of circles from
// circleCount on are not drawn.
struct PolePattern {
    double circles[3];
    int circleCount;
    double outer, inner;
    double step;
    double tick;
    double factor15, factor75;
    double cross;
};

constexpr PolePattern kPatternTable[CCtrlPole::kPatterns] = {
    {{51, 48, 0}, 2, 51, 48, 5.0, 2.0, 1.67, 2.0, 48},
    {{48.1, 44.2, 40.2}, 3, 48.1, 40.2, 5.0, 2.0, 1.67, 2.0, 48.1},
    {{51, 49, 47}, 3, 51, 47, 5.0, 2.0, 1.67, 2.0, 51},
    {{43.85, 40.03, 36.53}, 3, 43.85, 36.53, 5.0, 2.0 * 0.557, 3.4, 2.0, 43.85},
    {{49, 46, 41}, 3, 49, 41, 2.5, 2.0, 1.5, 2.0, 49},
};

// Uses the distance to the nearest multiple, so an angle a rounding error below a multiple counts
// as well as one just above it.
bool MultipleOf(double angle, double step) { return std::fabs(std::remainder(angle, step)) < 1e-9; }

}  // namespace

// SetATimeDate must run first: it fills the time record that Coordinates needs to carry the J2000
// position to the date.
void PolePolarisOfDate(const tagADATE& local, tagOBS* site, double* lstDeg, double* raDeg, double* decDeg)
{
    tagATIME rec{};
    SetATimeDate(&local, site, &rec);
    tagAD catalogue{kPolarisRa, kPolarisDec};
    tagAD ofDate{kPolarisRa, kPolarisDec};
    Coordinates(&rec, EPH_EQU_J2000, &catalogue, EPH_EQU_MEAN, &ofDate);
    *lstDeg = site->lst;
    *raDeg = ofDate.a;
    *decDeg = ofDate.b;
}

// Shifts the instant by the zone, then splits it into days and seconds. Instant 0 in zone 9 gives
// 32400 seconds on day 0, which is 1970-01-01 09:00:00.
tagADATE PoleLocalDate(double unixUtc, double zoneHours)
{
    const long long t = static_cast<long long>(std::floor(unixUtc + zoneHours * 3600.0));
    long long days = t / 86400;
    long long rest = t % 86400;
    // Division truncates toward zero, so times before 1970 need a borrow: -1 gives day 0 and rest
    // -1, corrected to day -1 and 86399, or 23:59:59 on 1969-12-31.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Civil date of a day count from 1970-01-01.
    const long long z = days + 719468;
    // Works in 400-year spans of 146097 days with years that begin on 1 March, so a leap day is
    // the last day of its year. That is why January and February add one to the year below.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    tagADATE d{};
    d.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    d.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    d.year = static_cast<int>(yoe + era * 400 + (d.month <= 2 ? 1 : 0));
    d.hour = static_cast<int>(rest / 3600);
    d.minute = static_cast<int>(rest / 60 % 60);
    d.second = static_cast<double>(rest % 60);
    d.timezone = zoneHours;
    return d;
}

namespace {
// The site and time shared by every reticle window; the latest constructor wins.
tagADATE g_Date{};
tagOBS g_Site{};
}  // namespace

BEGIN_MESSAGE_MAP(CCtrlPole, CWnd)
    ON_WM_PAINT()
    ON_WM_TIMER()
END_MESSAGE_MAP()

CCtrlPole::CCtrlPole(double latitude, double longitude, double altitude, double timeZone)
{
    g_Site = tagOBS{latitude, longitude, altitude, 0.0};
    g_Date = tagADATE{};
    g_Date.timezone = timeZone;
}

CCtrlPole::~CCtrlPole()
{
    if (m_bTimer && GetSafeHwnd()) KillTimer(kTimerId);
    m_dcReticle.DeleteDC();
    m_dcFrame.DeleteDC();
}

void CCtrlPole::SetPattern(int pattern)
{
    if (pattern < 0 || pattern >= kPatterns) return;
    m_nPattern = pattern;
    m_bRedraw = 1;
}

void CCtrlPole::SetZoom(int zoom)
{
    m_nZoom = zoom ? 1 : 0;
    m_bRedraw = 1;
}

void CCtrlPole::Prepare()
{
    CClientDC dc(this);
    CGdiObject* oldFont = dc.SelectStockObject(SYSTEM_FONT);
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    dc.SelectObject(oldFont);
    m_nLineHeight = tm.tmHeight + tm.tmExternalLeading + 4;
    GetClientRect(&m_rcClient);
    const int w = std::max(1, m_rcClient.Width()), h = std::max(1, m_rcClient.Height());
    // The contexts go before the bitmaps, because a bitmap still selected into a context can't be
    // deleted.
    m_dcReticle.DeleteDC();
    m_dcFrame.DeleteDC();
    m_bmReticle.DeleteObject();
    m_bmFrame.DeleteObject();
    // Made compatible with the window's context: a fresh memory context holds a monochrome bitmap,
    // and a bitmap made from it would lose the colours.
    m_bmFrame.CreateCompatibleBitmap(&dc, w, h);
    m_bmReticle.CreateCompatibleBitmap(&dc, w, h);
    m_dcReticle.CreateCompatibleDC(&dc);
    m_dcReticle.SelectObject(&m_bmReticle);
    m_dcFrame.CreateCompatibleDC(&dc);
    m_dcFrame.SelectObject(&m_bmFrame);
    m_bRedraw = 1;
    m_dBaseScale = PoleBaseScale(m_rcClient.Width(), m_rcClient.Height(), m_nLineHeight);
    m_bInit = 1;
    if (!m_bTimer) m_bTimer = SetTimer(kTimerId, kTimerMs, nullptr) != 0;
}

void CCtrlPole::DrawPattern(CDC* dc, CPoint c, double scale)
{
    const PolePattern& p = kPatternTable[m_nPattern];
    CPen pen(PS_SOLID, 1, RGB(255, 0, 0));
    CPen* oldPen = dc->SelectObject(&pen);
    CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
    for (int i = 0; i < p.circleCount; ++i) {
        const int r = PolePix(p.circles[i] * scale);
        dc->Ellipse(c.x - r, c.y - r, c.x + r, c.y + r);
    }
    const double inner = p.inner * scale, outer = p.outer * scale;
    for (double theta = 0.0; theta <= 360.0 + 1e-9; theta += p.step) {
        double length = p.tick * scale;
        // Only the pattern with a 2.5 degree step reaches the 7.5 degree case; at a 5 degree step
        // every multiple of 7.5 is also one of 15. With tick 2.0, factor 1.67 and scale 4, the
        // mark at 15 degrees is 13.36 pixels long instead of 8.
        if (MultipleOf(theta, 15.0)) length *= p.factor15;
        else if (MultipleOf(theta, 7.5)) length *= p.factor75;
        const CPoint a = PolePoint(c, inner - length, theta), b = PolePoint(c, inner, theta);
        dc->MoveTo(a);
        dc->LineTo(b);
        const CPoint e = PolePoint(c, outer, theta), f = PolePoint(c, outer + length, theta);
        dc->MoveTo(e);
        dc->LineTo(f);
    }
    const int half = static_cast<int>(p.cross * scale);
    dc->MoveTo(c.x, c.y - half);
    dc->LineTo(c.x, c.y + half);
    dc->MoveTo(c.x - half, c.y);
    dc->LineTo(c.x + half, c.y);
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
}

void CCtrlPole::DrawFrame()
{
    if (!m_bInit && GetSafeHwnd()) Prepare();
    if (!m_bInit) return;
    const int w = m_rcClient.Width(), h = m_rcClient.Height();
    // The zone set by the constructor survives, because PoleLocalDate copies its zone argument
    // into the date it returns.
    g_Date = PoleLocalDate(AfxGetUnixTime(), g_Date.timezone);
    PolePolarisOfDate(g_Date, &g_Site, &m_dLst, &m_dRa, &m_dDec);

    CPoint centre = m_rcClient.CenterPoint();
    m_dScale = m_dBaseScale * (m_nZoom ? 2.0 : 1.0);
    const double hourAngle = degmal(m_dLst - m_dRa);
    if (m_nZoom) {
        m_nPrevQuadrant = m_nQuadrant;
        m_nQuadrant = PoleQuadrant(hourAngle);
        centre = PoleZoomCentre(centre, m_nQuadrant, m_nLineHeight);
    }
    m_ptCentre = centre;
    // In zoom the centre depends on the quadrant, so the cached reticle is stale once Polaris'
    // hour angle enters another one.
    if (m_bRedraw || (m_nZoom && m_nQuadrant != m_nPrevQuadrant)) {
        m_dcReticle.FillSolidRect(0, 0, w, h, RGB(0, 0, 0));
        DrawPattern(&m_dcReticle, centre, m_dScale);
        m_bRedraw = 0;
    }
    m_dcFrame.BitBlt(0, 0, w, h, &m_dcReticle, 0, 0, SRCCOPY);

    // Polar distance in arc minutes times pixels per arc minute: at declination 89.264 and scale 4
    // this is about 177 pixels.
    const double rho = (90.0 - m_dDec) * 60.0 * m_dScale;
    m_ptPolaris = PolePoint(centre, rho, hourAngle);
    for (const CPoint d : {CPoint(0, 0), CPoint(-1, 0), CPoint(1, 0), CPoint(0, -1), CPoint(0, 1)})
        m_dcFrame.SetPixel(m_ptPolaris.x + d.x, m_ptPolaris.y + d.y, RGB(255, 255, 255));

    int lh = 0, lm = 0;
    double ls = 0.0;
    HourTo60(m_dLst / 15.0, &lh, &lm, &ls);
    m_strTop.Format("%4d/%02d/%02d %02d:%02d:%02d  %02d:%02d:%02dLST TZ:%3d %5.2f%c %6.2f%c", g_Date.year,
                    g_Date.month, g_Date.day, g_Date.hour, g_Date.minute, static_cast<int>(g_Date.second), lh, lm,
                    static_cast<int>(ls), static_cast<int>(g_Date.timezone), std::fabs(g_Site.latitude),
                    g_Site.latitude < 0 ? 'S' : 'N', std::fabs(g_Site.longitude), g_Site.longitude < 0 ? 'W' : 'E');
    // The text bands are filled after Polaris is plotted, so they cover whatever lies beneath. A
    // line height of 20 gives bands of 30 pixels with the text set in by 6.
    const int band = m_nLineHeight * 3 / 2;
    CGdiObject* oldFont = m_dcFrame.SelectStockObject(SYSTEM_FONT);
    m_dcFrame.SetTextColor(RGB(255, 0, 0));
    m_dcFrame.SetBkColor(RGB(0, 0, 0));
    m_dcFrame.FillSolidRect(0, 0, w, band, RGB(0, 0, 0));
    CRect top(0, m_nLineHeight / 3, w, band);
    m_dcFrame.DrawText(m_strTop, &top, DT_CENTER | DT_TOP | DT_SINGLELINE);
    m_dcFrame.FillSolidRect(0, h - band, w, band, RGB(0, 0, 0));
    CRect bottom(0, h - band, w, h - m_nLineHeight / 3);
    m_dcFrame.DrawText(AfxLoadString(21083 + static_cast<UINT>(m_nPattern)), &bottom,
                       DT_CENTER | DT_BOTTOM | DT_SINGLELINE);
    m_dcFrame.SelectObject(oldFont);

    CClientDC dc(this);
    dc.BitBlt(0, 0, w, h, &m_dcFrame, 0, 0, SRCCOPY);
}

void CCtrlPole::OnPaint()
{
    // Must be constructed even though DrawFrame paints the window through its own context: it
    // validates the update region, without which WM_PAINT would keep coming.
    CPaintDC dc(this);
    if (!m_bInit) Prepare();
    if (!m_bInit) return;
    DrawFrame();
    dc.BitBlt(0, 0, m_rcClient.Width(), m_rcClient.Height(), &m_dcFrame, 0, 0, SRCCOPY);
}

void CCtrlPole::OnTimer(UINT_PTR id)
{
    if (id != kTimerId) {
        CWnd::OnTimer(id);
        return;
    }
    DrawFrame();
}
