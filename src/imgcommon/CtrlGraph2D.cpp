/*
 * Samples an image along a straight segment and draws the values as curves. Calc fills the
 * parallel sample arrays and the level and data ranges in m_fTable, and GetX, GetY and their
 * inverses map between samples and pixels. DrawGraph uses those mappings for both the screen and
 * MakeImage's bitmap, and GetPixelInfo runs the horizontal one backwards to describe the sample
 * under a point. Scale and shift settings act at the next draw, but the grey switch decides which
 * values Calc stores, so it must be set before calculating.
 */
#include "CtrlGraph2D.h"

#include <algorithm>
#include <cmath>

#include "Dc.h"
#include "DlgNewImage.h"
#include "Document.h"
#include "GdiObject.h"
#include "GlobalMem.h"
#include "IconStrip.h"
#include "MemoryDIB.h"
#include "MsgBox.h"
#include "PicDoc.h"
#include "PicStrings.h"
#include "SystemMetrics.h"
#include "VelImage.h"

namespace {

constexpr UINT kCaptureCaptionId = 7162;  // "2Dｸﾞﾗﾌ ｷｬﾌﾟﾁｬ"
constexpr UINT kCaptureFormatId = 7179;   // "(2Dグラフ)"

// A vertical range of zero height (flat data, or an equal fixed range) maps every value to the middle.
bool FlatRange(double lo, double hi) { return !(std::fabs(hi - lo) > 0.0) || !std::isfinite(hi - lo); }

}  // namespace

BEGIN_MESSAGE_MAP(CCtrlGraph2D, CStatic)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CCtrlGraph2D::CCtrlGraph2D()
{
    for (int p = 0; p < 3; ++p) {
        // m_fTable holds groups of three floats, one per plane, so a group constant plus the plane
        // number is the index. The fixed range stays 0 to 1000 until VrtScaleRange replaces it.
        m_fTable[kFixedMin + p] = 0.0f;
        m_fTable[kFixedMax + p] = 1000.0f;
    }
}

CCtrlGraph2D::~CCtrlGraph2D() = default;

void CCtrlGraph2D::SetImage(CVelImage* image)
{
    // A null image leaves the previous curves in place, whereas Calc itself would clear them.
    if (!image) return;
    // The right end is one past the last column; Calc clamps it to width - 1.
    Calc(image, CPoint(0, image->GetHeight() / 2), CPoint(image->GetWidth(), image->GetHeight() / 2));
}

// After ForgetImage the kept pointer is null, so this clears the curves instead of resampling.
void CCtrlGraph2D::SetPoint(CPoint p1, CPoint p2) { Calc(m_pImage, p1, p2); }

int CCtrlGraph2D::Calc(CVelImage* image, CPoint p1, CPoint p2)
{
    m_pImage = image;
    m_nX1 = p1.x;
    m_nY1 = p1.y;
    m_nX2 = p2.x;
    m_nY2 = p2.y;
    // The old samples go before the empty test, so a failed call leaves a count of 0, which
    // drawing and the pixel text check for.
    for (auto& values : m_Values) values.clear();
    m_Points.clear();
    m_nCount = 0;
    if (!image || image->IsEmpty()) return 0;

    const int w = image->GetWidth();
    const int h = image->GetHeight();
    m_nX1 = std::clamp(m_nX1, 0, w - 1);
    m_nX2 = std::clamp(m_nX2, 0, w - 1);
    m_nY1 = std::clamp(m_nY1, 0, h - 1);
    m_nY2 = std::clamp(m_nY2, 0, h - 1);

    const double dx = m_nX1 - m_nX2;
    const double dy = m_nY1 - m_nY2;
    // An upper estimate for the reservation only: the walk yields the longer side plus one. A 300
    // by 400 segment reserves 751 places and uses 401.
    const size_t n = static_cast<size_t>(1.5 * std::sqrt(dx * dx + dy * dy)) + 1;
    for (auto& values : m_Values) values.reserve(n);
    m_Points.reserve(n);

    m_nPlanes = m_nGray ? 1 : std::clamp(image->GetPlanes(), 1, 3);
    for (int p = 0; p < 3; ++p) {
        // An image with fewer than three planes repeats its last plane's levels, so the whole
        // table is filled.
        const int plane = std::min(p, std::max(image->GetPlanes() - 1, 0));
        m_fTable[kLevelMin + p] = static_cast<float>(image->GetLevelMin(plane));
        m_fTable[kLevelMax + p] = static_cast<float>(image->GetLevelMax(plane));
        // The data range starts reversed, minimum at the upper level and maximum at the lower, and
        // AddSample pulls both in. With levels 0 to 1000 and samples 200 and 600 it ends as 200 to
        // 600. This must precede the walk.
        m_fTable[kDataMin + p] = m_fTable[kLevelMax + p];
        m_fTable[kDataMax + p] = m_fTable[kLevelMin + p];
    }
    m_dLevelRange0 = image->GetLevelRange(0);

    // Integer Bresenham, always from the left (or top) end, so the order of p1 and p2 does not matter.
    int ax = m_nX1, ay = m_nY1, bx = m_nX2, by = m_nY2;
    const int ex = std::abs(bx - ax);
    const int ey = std::abs(by - ay);
    // Steps along the longer axis so that no pixel is skipped. Equal sides, including a single
    // point, take the other branch, which still gives one sample when both ends coincide.
    if (ex > ey) {
        if (ax > bx) {
            std::swap(ax, bx);
            std::swap(ay, by);
        }
        const int step = by >= ay ? 1 : -1;
        // From (0,0) to (4,2) err starts at 2 and drops by 2 per column; it goes negative after
        // columns 1 and 3, giving (0,0), (1,0), (2,1), (3,1), (4,2).
        int err = ex / 2;
        int y = ay;
        for (int x = ax; x <= bx; ++x) {
            AddSample(x, y);
            err -= ey;
            if (err < 0) {
                y += step;
                err += ex;
            }
        }
    } else {
        if (ay > by) {
            std::swap(ax, bx);
            std::swap(ay, by);
        }
        const int step = bx >= ax ? 1 : -1;
        int err = ey / 2;
        int x = ax;
        for (int y = ay; y <= by; ++y) {
            AddSample(x, y);
            err -= ex;
            if (err < 0) {
                x += step;
                err += ey;
            }
        }
    }
    return m_nCount;
}

// Appends the point and its values together, so one index serves m_Points and the m_Values arrays
// in use. Relies on the plane count, level range and seeded data range that Calc sets first.
void CCtrlGraph2D::AddSample(int x, int y)
{
    m_Points.emplace_back(x, y);
    if (m_nGray && m_pImage->GetPlanes() >= 3) {
        // Brings the brightness onto plane 0's level scale, so grey curves share the axis of raw
        // values: brightness 51 with range 1000 and lower level 100 becomes 300.
        const double value = m_pImage->GetPixelBright256f(x, y) * m_dLevelRange0 / 255.0 + m_fTable[kLevelMin];
        const float v = static_cast<float>(value);
        m_Values[0].push_back(v);
        m_fTable[kDataMin] = std::min(m_fTable[kDataMin], v);
        m_fTable[kDataMax] = std::max(m_fTable[kDataMax], v);
    } else {
        for (int p = 0; p < m_nPlanes; ++p) {
            const float v = m_pImage->GetPixelGrayRaw(x, y, p);
            m_Values[p].push_back(v);
            m_fTable[kDataMin + p] = std::min(m_fTable[kDataMin + p], v);
            m_fTable[kDataMax + p] = std::max(m_fTable[kDataMax + p], v);
        }
    }
    ++m_nCount;
}

void CCtrlGraph2D::VrtScaleRange(double minimum, double maximum, int plane)
{
    if (plane < 0 || plane > 2) return;
    m_fTable[kFixedMin + plane] = static_cast<float>(minimum);
    m_fTable[kFixedMax + plane] = static_cast<float>(maximum);
}

void CCtrlGraph2D::GetMinMax(double* minimum, double* maximum, int plane) const
{
    plane = std::clamp(plane, 0, 2);
    int lo = kDataMin, hi = kDataMax;
    // Modes other than 0 and 2 fall through to the data range.
    if (m_nVrtScale == 0) {
        lo = kLevelMin;
        hi = kLevelMax;
    } else if (m_nVrtScale == 2) {
        lo = kFixedMin;
        hi = kFixedMax;
    }
    if (minimum) *minimum = m_fTable[lo + plane];
    if (maximum) *maximum = m_fTable[hi + plane];
}

// With neither a rectangle nor a window the result is empty, and the mappings below handle that.
// They use only right and bottom, so a passed rectangle has to start at (0,0).
CRect CCtrlGraph2D::MapRect(CRect* rect)
{
    if (rect) return *rect;
    CRect client;
    if (GetSafeHwnd()) GetClientRect(&client);
    return client;
}

int CCtrlGraph2D::GetX(int index, CRect* rect)
{
    const CRect r = MapRect(rect);
    // Fitting spreads the samples over the width and ignores shift and magnification: sample 100
    // of 200 in a width of 101 lands on x = 50.
    if (m_nFitRectH) return m_nCount > 0 ? static_cast<int>(static_cast<double>(r.right - 1) * index / m_nCount) : 0;
    // The shift counts samples, not pixels: index 10, shift 5 and magnification 2 give x = 30.
    return static_cast<int>((index + m_nShiftX) * m_dHrzMag);
}

// Inverse of GetX, with a fractional result that may lie outside the samples; callers clamp it.
double CCtrlGraph2D::GetValX(int x, CRect* rect)
{
    const CRect r = MapRect(rect);
    if (m_nFitRectH) return r.right > 1 ? static_cast<double>(x) / (r.right - 1) * m_nCount : 0.0;
    return m_dHrzMag != 0.0 ? x / m_dHrzMag - m_nShiftX : 0.0;
}

int CCtrlGraph2D::GetY(double value, int plane, CRect* rect)
{
    const CRect r = MapRect(rect);
    double lo = 0.0, hi = 0.0;
    GetMinMax(&lo, &hi, plane);
    const double bottom = r.bottom - 1;
    if (FlatRange(lo, hi)) return static_cast<int>(bottom / 2);
    // The lower bound sits on the bottom row and the upper on row 0. For 0 to 1000 in a height of
    // 101, value 250 gives y = 75; values outside the range land outside the rectangle and are
    // clipped when drawn.
    return static_cast<int>(bottom - bottom * (value - lo) / (hi - lo));
}

double CCtrlGraph2D::GetValY(int y, int plane, CRect* rect)
{
    const CRect r = MapRect(rect);
    double lo = 0.0, hi = 0.0;
    GetMinMax(&lo, &hi, plane);
    const double bottom = r.bottom - 1;
    // A rectangle one row high or less has no scale to invert and would divide by zero.
    if (bottom <= 0.0) return lo;
    return lo + (bottom - y) / bottom * (hi - lo);
}

BOOL CCtrlGraph2D::GetPixelInfo(CPoint point, CString& text)
{
    CRect client;
    GetClientRect(&client);
    if (!client.PtInRect(point) || m_nCount <= 0) {
        text.Empty();
        return FALSE;
    }
    // The upper limit is applied while still a double, so a large position is cut before the
    // conversion to int; the clamp then catches negative positions left of the first sample.
    const int index = std::clamp(static_cast<int>(std::min(GetValX(point.x), static_cast<double>(m_nCount - 1))), 0,
                                 m_nCount - 1);
    const CPoint at = m_Points[index];
    // The value's place within the plane's levels on a 0 to 255 scale, truncated and not clamped:
    // 600 in levels 100 to 1100 shows 127.
    auto level = [&](int plane) {
        const double range = plane == 0 ? m_dLevelRange0 : m_fTable[kLevelMax + plane] - m_fTable[kLevelMin + plane];
        if (range == 0.0) return 0;
        return static_cast<int>((m_Values[plane][index] - m_fTable[kLevelMin + plane]) / range * 255.0);
    };
    if (m_nPlanes < 3) {
        text.Format("(%d,%d) %f(%d)", at.x, at.y, static_cast<double>(m_Values[0][index]), level(0));
    } else {
        text.Format("(%d,%d) R:%f(%d) G:%f(%d) B:%f(%d)", at.x, at.y, static_cast<double>(m_Values[0][index]),
                    level(0), static_cast<double>(m_Values[1][index]), level(1),
                    static_cast<double>(m_Values[2][index]), level(2));
    }
    return TRUE;
}

void CCtrlGraph2D::OnPaint()
{
    CPaintDC dc(this);
    DrawGraph(&dc, nullptr);
}

void CCtrlGraph2D::DrawGraph(CDC* dc, CRect* rect)
{
    const CRect r = MapRect(rect);
    dc->IntersectClipRect(&r);
    const COLORREF ground = GetSysColor(COLOR_WINDOW);
    dc->FillSolidRect(&r, ground);
    // The dotted level lines leave the ground between their dots.
    const int oldMode = dc->SetBkMode(TRANSPARENT);

    const bool mono = m_nGray || m_nPlanes == 1;
    const std::vector<AfxGraphInk> inks =
        AfxGraphInks({mono ? RGB(0, 0, 0) : RGB(255, 0, 0), mono ? RGB(0, 0, 0) : RGB(0, 255, 0),
                      mono ? RGB(0, 0, 0) : RGB(0, 0, 255)},
                     ground);
    CPen solid[3];
    CPen dotted[3];
    for (int p = 0; p < 3; ++p) {
        // A plane that shares another's colour under a night style keeps its own broken line.
        solid[p].CreatePen(inks[p].penStyle, 1, inks[p].colour);
        dotted[p].CreatePen(PS_DOT, 1, inks[p].colour);
    }
    CRect map = r;
    // In mode 0 the levels are the top and bottom edges themselves, so marker lines are drawn only
    // for the other scales.
    if (m_nVrtScale != 0) {
        for (int p = 0; p < m_nPlanes; ++p) {
            dc->SelectObject(&dotted[p]);
            for (int k : {kLevelMin, kLevelMax}) {
                const int y = GetY(m_fTable[k + p], p, &map);
                dc->MoveTo(r.left, y);
                dc->LineTo(r.right, y);
            }
        }
    }
    if (m_nCount > 0) {
        std::vector<POINT> line(static_cast<size_t>(m_nCount));
        for (int p = 0; p < m_nPlanes; ++p) {
            dc->SelectObject(&solid[p]);
            for (int i = 0; i < m_nCount; ++i) {
                line[static_cast<size_t>(i)].x = GetX(i, &map);
                line[static_cast<size_t>(i)].y = GetY(m_Values[p][static_cast<size_t>(i)], p, &map);
            }
            dc->Polyline(line.data(), m_nCount);
        }
    }
    // Deselects the local pens before their destructors delete them; a pen still selected into a
    // DC cannot be deleted properly.
    dc->SelectStockObject(BLACK_PEN);
    dc->SetBkMode(oldMode);
    dc->SelectClipRgn(nullptr);
}

BOOL CCtrlGraph2D::MakeImage(CVelImage* source, CString title)
{
    // The source supplies only bit depth and plane count for the new document; the curves come
    // from the samples already held.
    if (!source || m_nCount <= 0) return FALSE;
    CRect client;
    GetClientRect(&client);
    // The width that just reaches the last sample at the current mapping, offered as the dialog's
    // default.
    const int w = GetX(m_nCount - 1) + 1;
    const int h = client.Height() + 1;

    CDlgNewImageWithSize dialog;
    dialog.m_strCaption = PicLoadString(kCaptureCaptionId);
    dialog.m_strNewTitle = CPicDoc::MakeTitle(title, "-2Dgraph", "fts");
    dialog.m_nWidth = std::max(w, 1);
    dialog.m_nHeight = std::max(h, 1);
    if (dialog.DoModal() != IDOK) return FALSE;

    CMemoryDIB dib;
    if (!dib.Create(this, dialog.m_nWidth, dialog.m_nHeight)) {
        AfxMessageBox(PicLoadString(IDS_PIC_NO_MEMORY), MB_OK);
        return FALSE;
    }
    CDocument* doc = nullptr;
    CVelImage* image = nullptr;
    if (!CPicDoc::MakeNewDocument(source->GetBitsPixel(), dialog.m_nWidth, dialog.m_nHeight, source->GetPlanes(),
                                  dialog.m_strNewTitle, &doc, &image, TRUE))
        return FALSE;
    image->SetOrgFileName(dialog.m_strNewTitle);
    image->SetOrgFileFormat(PicLoadString(kCaptureFormatId));

    const double mag = m_dHrzMag;
    // Stretches the curve to the chosen width by borrowing the control's own magnification: 200
    // pixels enlarged to 400 doubles it. It is put back right after drawing, or the on-screen
    // graph would change too.
    m_dHrzMag = mag * dialog.m_nWidth / std::max(w, 1);
    CRect all(0, 0, dialog.m_nWidth, dialog.m_nHeight);
    DrawGraph(dib.GetDC(), &all);
    m_dHrzMag = mag;

    HGLOBAL handle = dib.CreateHDIB();
    const int ok = handle ? image->AttachDIB(handle) : 0;
    // The handle remains this method's to free, whether or not AttachDIB succeeded.
    if (handle) GlobalFree(handle);
    if (!ok) {
        AfxMessageBox(PicLoadString(IDS_PIC_NO_MEMORY), MB_OK);
        return FALSE;
    }
    image->SetOrgBitsPixel(image->GetBitsPixel());
    image->SetOrgPlanes(image->GetPlanes());
    doc->UpdateAllViews(nullptr);
    return TRUE;
}
