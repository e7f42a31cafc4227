/*
 * Fits an image into a static control, keeps the result as a bitmap in a memory DC and maps points
 * both ways. MakeCanvas sets the scale and sizes, SetPicture stores the bitmap and DrawThumbnail
 * sets the origin; ControlToImage and ImageToControl depend on all of these. Painting rebuilds the
 * picture only when m_nRebuild is set. The derived control keeps an ellipse in image pixels,
 * computes its outline and handles on demand, and maps them into the control for drawing and hit
 * testing.
 */
#include "CtrlThumbnail.h"

#include <algorithm>
#include <cmath>

#include "App.h"
#include "GlobalMem.h"
#include "ImgResize.h"
#include "ImgResolution.h"
#include "Surface.h"
#include "VelImage.h"
#include "Gallery.h"

namespace {

constexpr float kCanvasFill = 32.0f;
// The point mappings compute half the spare canvas as the margin on each side, so they count on
// this placement being centred.
constexpr int kCentreAnchor = 4;
constexpr double kRadPerDeg = 0.017453292522222223;
constexpr double kDegPerRad = 57.29577950560105;

// x truncated downwards to one decimal.
double FloorTenth(double x) { return std::floor(x * 10.0) / 10.0; }

}  // namespace

BEGIN_MESSAGE_MAP(CCtrlThumbnail, CStatic)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CCtrlThumbnail::CCtrlThumbnail() = default;
// Frees the DC explicitly: member destruction would reach m_Bitmap first, while it is still
// selected into m_MemDC.
CCtrlThumbnail::~CCtrlThumbnail() { FreePicture(); }

// The old picture goes at once but the new one waits for a paint; in between, ControlToImage
// answers with the image centre.
void CCtrlThumbnail::SetImage(CVelImage* image)
{
    m_pImage = image;
    m_nRebuild = 1;
    FreePicture();
    AfxMarkContent(this);  // the user's picture, as bright as it is
}

void CCtrlThumbnail::FreePicture()
{
    // The DC goes first, because GDI does not delete a bitmap that is still selected into one.
    if (m_MemDC.GetSafeHdc()) m_MemDC.DeleteDC();
    m_Bitmap.DeleteObject();
    m_bHasPicture = FALSE;
}

CRect CCtrlThumbnail::ClientArea() const
{
    CRect client;
    if (GetSafeHwnd()) GetClientRect(&client);
    return client;
}

// Sets the canvas size, picture size and scale that the mappings use. The caller's canvas is
// exchanged only on success, but these fields may already have changed on failure.
BOOL CCtrlThumbnail::MakeCanvas(CVelImage& canvas)
{
    if (!m_pImage || m_pImage->IsEmpty()) return FALSE;
    const CRect client = ClientArea();
    m_nCanvasWidth = client.Width() - 2;
    m_nCanvasHeight = client.Height() - 2;
    if (m_nCanvasWidth < 1 || m_nCanvasHeight < 1) return FALSE;
    const double width = m_pImage->GetWidth(), height = m_pImage->GetHeight();
    // The tighter direction decides. A 1000 x 500 image on a 200 x 150 canvas has ratios 0.2 and
    // 0.3, so the scale is 0.2 and the picture 200 x 100.
    m_dScale = std::min(m_nCanvasHeight / height, m_nCanvasWidth / width);
    if (m_dScale > 1.0) m_dScale = 1.0;
    const float fill[3] = {kCanvasFill, kCanvasFill, kCanvasFill};
    // Each operation works on a copy of its source.
    CImgResize placed;
    if (m_dScale >= 1.0) {
        placed.CopyImage(*m_pImage);
        m_nThumbWidth = m_pImage->GetWidth();
        m_nThumbHeight = m_pImage->GetHeight();
        if (!placed.Do(m_nCanvasWidth, m_nCanvasHeight, kCentreAnchor, fill, m_pImage, 0)) return FALSE;
    } else {
        // A very long image could round to nothing: 10000 x 10 at a scale of 0.02 would be 0
        // pixels high, so each side is at least 1.
        m_nThumbWidth = std::max(1, static_cast<int>(m_dScale * width));
        m_nThumbHeight = std::max(1, static_cast<int>(m_dScale * height));
        // Without progress: a progress report pumps messages, and the picture is made while painting.
        CImgResolution scaled;
        scaled.CopyImage(*m_pImage);
        if (!scaled.Do(m_pImage, m_nThumbWidth, m_nThumbHeight, 0)) return FALSE;
        placed.CopyImage(scaled);
        if (!placed.Do(m_nCanvasWidth, m_nCanvasHeight, kCentreAnchor, fill, &scaled, 0)) return FALSE;
    }
    canvas.Swap(placed);
    return TRUE;
}

// Any earlier picture is gone even when this fails, and m_bHasPicture is set only once both bitmap
// and DC are ready.
BOOL CCtrlThumbnail::SetPicture(const CVelImage& canvas, CDC* dc)
{
    FreePicture();
    HGLOBAL dib = canvas.GetDib(24);
    if (!dib) return FALSE;
    const QImage picture = AfxUnpackDib(GlobalLock(dib), GlobalSize(dib));
    GlobalUnlock(dib);
    // The DIB memory is released here on all paths, while picture is still used below, so
    // AfxUnpackDib must return an image that holds its own pixels.
    GlobalFree(dib);
    if (picture.isNull() || !m_Bitmap.SetImage(picture.convertToFormat(QImage::Format_RGB32))) return FALSE;
    if (!m_MemDC.CreateCompatibleDC(dc)) {
        m_Bitmap.DeleteObject();
        return FALSE;
    }
    m_MemDC.SelectObject(&m_Bitmap);
    m_bHasPicture = TRUE;
    return TRUE;
}

void CCtrlThumbnail::MakeThumbnail(CDC* dc)
{
    if (!m_pImage) return;
    FreePicture();
    CVelImage canvas;
    if (MakeCanvas(canvas)) SetPicture(canvas, dc);
}

void CCtrlThumbnail::DrawThumbnail(CDC* dc)
{
    if (!m_bHasPicture) return;
    const CRect client = ClientArea();
    // The canvas was sized from the client area when it was built; centring it again here also
    // refreshes the origin for the point mappings.
    m_nOriginX = (client.Width() - m_nCanvasWidth) / 2;
    m_nOriginY = (client.Height() - m_nCanvasHeight) / 2;
    dc->BitBlt(m_nOriginX, m_nOriginY, m_nCanvasWidth, m_nCanvasHeight, &m_MemDC, 0, 0, SRCCOPY);
}

// Removes the margins, then divides by the scale. With an origin of (1, 1), a 200 x 150 canvas and
// a 200 x 100 picture at 0.2, (101, 76) becomes (500, 250). On the extra edge pixel the result can
// equal the image width or height, one past the last index. On FALSE, q is unchanged.
BOOL CCtrlThumbnail::ControlToImage(POINT p, CPoint& q) const
{
    if (!m_bHasPicture) {
        q = m_pImage ? CPoint(m_pImage->GetWidth() / 2, m_pImage->GetHeight() / 2) : CPoint(0, 0);
        return TRUE;
    }
    const int left = m_nOriginX + (m_nCanvasWidth - m_nThumbWidth) / 2;
    const int top = m_nOriginY + (m_nCanvasHeight - m_nThumbHeight) / 2;
    // The picture rectangle enlarged by one pixel to the right and to the bottom.
    if (p.x < left || p.y < top || p.x > left + m_nThumbWidth || p.y > top + m_nThumbHeight) return FALSE;
    q.x = static_cast<int>((p.x - left) / m_dScale);
    q.y = static_cast<int>((p.y - top) / m_dScale);
    return TRUE;
}

// Nothing is clamped, so image points beyond the border map outside the picture. At a scale of
// 0.2, columns 500 to 504 share one control pixel, so a round trip can lose a few pixels.
void CCtrlThumbnail::ImageToControl(CPoint q, POINT& p) const
{
    if (!m_bHasPicture) {
        const CRect client = ClientArea();
        p.x = client.Width() / 2;
        p.y = client.Height() / 2;
        return;
    }
    p.x = (m_nCanvasWidth - m_nThumbWidth) / 2 + static_cast<int>(q.x * m_dScale) + m_nOriginX;
    p.y = (m_nCanvasHeight - m_nThumbHeight) / 2 + static_cast<int>(q.y * m_dScale) + m_nOriginY;
}

void CCtrlThumbnail::GetThumbSize(int& width, int& height) const
{
    width = m_nThumbWidth;
    height = m_nThumbHeight;
}

void CCtrlThumbnail::OnPaint()
{
    CPaintDC dc(this);
    CGdiObject* oldBrush = dc.SelectStockObject(WHITE_BRUSH);
    CGdiObject* oldPen = dc.SelectStockObject(BLACK_PEN);
    if (m_nRebuild) {
        CWaitCursor wait;
        MakeThumbnail(&dc);
        // Cleared even after a failed build, so the attempt is not repeated until SetImage asks
        // again.
        m_nRebuild = 0;
    }
    DrawThumbnail(&dc);
    if (oldBrush) dc.SelectObject(oldBrush);
    if (oldPen) dc.SelectObject(oldPen);
}

// ---- the planet's disc

BEGIN_MESSAGE_MAP(CCtrlExpThumbnail, CCtrlThumbnail)
    ON_WM_PAINT()
END_MESSAGE_MAP()

void CCtrlExpThumbnail::SetParam(CPoint centre, double radius, double roll, double ratio)
{
    m_Center = centre;
    m_dRadius = radius;
    m_dRoll = roll;
    m_dRatio = ratio;
}

void CCtrlExpThumbnail::GetParam(CPoint& centre, double& radius, double& roll) const
{
    centre = m_Center;
    radius = m_dRadius;
    roll = m_dRoll;
}

// Walks the ellipse in its own axes, scales the second axis by the ratio, then turns by the roll
// and adds the centre. The caller supplies room for 73 points; the last closes the curve. For
// centre (100, 100), radius 50 and no roll, point 0 is (150, 100).
void CCtrlExpThumbnail::CalcOutline(CPoint* outline)
{
    const double roll = m_dRoll * kRadPerDeg;
    for (int i = 0; i <= 72; ++i) {
        const double t = i * 5 * kRadPerDeg;
        const double u = std::cos(t) * m_dRadius;
        const double v = std::sin(t) * m_dRatio * m_dRadius;
        outline[i].x = static_cast<int>(u * std::cos(roll) - v * std::sin(roll) + m_Center.x);
        outline[i].y = static_cast<int>(u * std::sin(roll) + v * std::cos(roll) + m_Center.y);
        // Points 0, 18, 36 and 54 are the quarter turns. Point 72 is left out, since it would
        // index past the four handles.
        if (i % 18 == 0 && i < 72) m_Handle[i / 18] = outline[i];
    }
}

void CCtrlExpThumbnail::OnPaint()
{
    CPaintDC dc(this);
    CRect client = ClientArea();
    client.DeflateRect(1, 1);
    dc.IntersectClipRect(&client);
    if (m_nRebuild) {
        CWaitCursor wait;
        MakeThumbnail(&dc);
        m_nRebuild = 0;
    }
    DrawThumbnail(&dc);

    CPen pen(PS_SOLID, 1, RGB(255, 0, 0));
    CPen* oldPen = dc.SelectObject(&pen);
    CGdiObject* oldBrush = dc.SelectStockObject(HOLLOW_BRUSH);
    CPoint outline[73];
    CalcOutline(outline);
    for (int i = 0; i <= 72; ++i) {
        POINT p;
        ImageToControl(outline[i], p);
        if (i == 0)
            dc.MoveTo(p.x, p.y);
        else
            dc.LineTo(p.x, p.y);
    }
    POINT a, b;
    ImageToControl(m_Handle[2], a);
    ImageToControl(m_Handle[0], b);
    dc.MoveTo(a.x, a.y);
    dc.LineTo(b.x, b.y);
    for (CPoint q : {m_Handle[2], m_Handle[0], m_Handle[1], m_Handle[3], m_Center}) {
        POINT p;
        ImageToControl(q, p);
        dc.Rectangle(p.x - m_nHandleSize, p.y - m_nHandleSize, p.x + m_nHandleSize, p.y + m_nHandleSize);
    }
    if (oldPen) dc.SelectObject(oldPen);
    if (oldBrush) dc.SelectObject(oldBrush);
    dc.SelectClipRgn(nullptr);
}

// Recomputes the handles first, so it also works before a paint. As a side effect a hit stores the
// grab offset that MouseMove adds. The first match wins, so the centre, tested last, yields to an
// overlapping edge handle.
int CCtrlExpThumbnail::HitTest(CPoint point)
{
    CPoint outline[73];
    CalcOutline(outline);
    const struct {
        CPoint at;
        int code;
    } order[] = {{m_Handle[2], HIT_180}, {m_Handle[0], HIT_0}, {m_Handle[1], HIT_90}, {m_Handle[3], HIT_270},
                 {m_Center, HIT_CENTER}};
    for (const auto& h : order) {
        POINT p;
        ImageToControl(h.at, p);
        const CRect box(p.x - m_nHandleSize, p.y - m_nHandleSize, p.x + m_nHandleSize, p.y + m_nHandleSize);
        if (point.x >= box.left && point.x <= box.right && point.y >= box.top && point.y <= box.bottom) {
            m_nOffsetX = p.x - point.x;
            m_nOffsetY = p.y - point.y;
            return h.code;
        }
    }
    return HIT_NONE;
}

void CCtrlExpThumbnail::LButtonDown(UINT, CPoint point)
{
    m_nHit = HitTest(point);
    m_nDragging = m_nHit != HIT_NONE ? 1 : 0;
}

void CCtrlExpThumbnail::LButtonUp(UINT, CPoint) { m_nDragging = 0; }

BOOL CCtrlExpThumbnail::MouseMove(UINT, CPoint point)
{
    if (!m_nDragging) return FALSE;
    const CRect client = ClientArea();
    // Outside the control or the picture the move is ignored but the drag stays active, and it
    // resumes when the pointer returns.
    if (!client.PtInRect(point)) return FALSE;
    CPoint q;
    if (!ControlToImage(CPoint(point.x + m_nOffsetX, point.y + m_nOffsetY), q)) return FALSE;
    switch (m_nHit) {
    case HIT_CENTER: m_Center = q; break;
    case HIT_90:
    // Radii go down to tenths: an offset of (30, 20) from the centre measures 36.055 and is stored
    // as 36.0.
    case HIT_270: m_dRadius = FloorTenth(std::hypot(q.x - m_Center.x, q.y - m_Center.y)); break;
    case HIT_0:
    case HIT_180: m_dRoll = FloorTenth(std::atan2(q.y - m_Center.y, q.x - m_Center.x) * kDegPerRad); break;
    default: return FALSE;
    }
    Invalidate(FALSE);
    return TRUE;
}
