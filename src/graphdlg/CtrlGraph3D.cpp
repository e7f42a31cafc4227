/*
 * Draws a rectangle of an image as a mesh whose node heights follow the pixel values. Calc limits
 * the rectangle, takes the value range and the rotation, places the origin and fills m_Grid with
 * screen points through GetGraphXyz and CellValue. DrawGraph paints those nodes in the order
 * DrawingOrder gives, so a changed magnification shows only after another Calc. MakeImage runs
 * both at another size and then puts the view back. The image pointer is kept between calls, so
 * the image must outlive its use here.
 */
#include "CtrlGraph3D.h"

#include <algorithm>
#include <cmath>

#include "Dc.h"
#include "DlgNewImage.h"
#include "Document.h"
#include "GdiObject.h"
#include "GlobalMem.h"
#include "GraphMatrix.h"
#include "GraphStrings.h"
#include "IconStrip.h"
#include "MemoryDIB.h"
#include "MsgBox.h"
#include "PicDoc.h"
#include "SysColors.h"
#include "SystemMetrics.h"
#include "VelImage.h"

BEGIN_MESSAGE_MAP(CCtrlGraph3D, CStatic)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CCtrlGraph3D::CCtrlGraph3D() = default;
CCtrlGraph3D::~CCtrlGraph3D() = default;

int CCtrlGraph3D::GridStep(double mag)
{
    if (mag == 0.0) return 1;
    if (mag <= 3.0) return std::max(1, static_cast<int>(6.0 / mag));
    if (mag <= 5.0) return 2;
    return 1;
}

CRect CCtrlGraph3D::ClientArea()
{
    CRect client;
    if (GetSafeHwnd()) GetClientRect(&client);
    return client;
}

// Reduces the block of pixels starting at (x, y) to one number: the highest for m_nValue 0, the
// lowest for 1, otherwise the mean.
double CCtrlGraph3D::CellValue(int x, int y) const
{
    const CVelImage* image = m_pImage;
    // A block is cut at the image's edge, not at the chosen rectangle's: with step 12, x 95 in an
    // image 100 wide reads 5 columns.
    const int fx = std::min(m_nStep, image->GetWidth() - x);
    const int fy = std::min(m_nStep, image->GetHeight() - y);
    if (fx <= 0 || fy <= 0) return 0.0;
    const bool colour = image->GetPlanes() >= 3;
    double lowest = 0.0, highest = 0.0, sum = 0.0;
    bool first = true;
    for (int j = y; j < y + fy; ++j)
        for (int i = x; i < x + fx; ++i) {
            // Brightness is put on the scale of plane 0's levels, to be comparable with the limits
            // in GetGraphXyz: with minimum 100 and range 510, 127.5 becomes 355.
            const double v = colour ? image->GetPixelBright256f(i, j) * m_dLevelRange0 / 255.0 + m_dLevelMin0
                                    : image->GetPixelGrayRaw(i, j, m_nPlane);
            if (first) {
                lowest = highest = v;
                first = false;
            }
            lowest = std::min(lowest, v);
            highest = std::max(highest, v);
            sum += v;
        }
    if (m_nValue == 0) return highest;
    if (m_nValue == 1) return lowest;
    return sum / (static_cast<double>(fx) * fy);
}

// Projects a pixel twice: base is its place on the rotated ground plane, lifted the same place
// raised by its cell value. The matrix, origin and rectangle must be set before.
void CCtrlGraph3D::GetGraphXyz(CPoint point, CPoint& base, CPoint& lifted, tagXYZ& rotated)
{
    // Measured from the rectangle's middle, so the graph turns about its centre. For a rectangle
    // from 0 to 100 both ways and m_dMag 2, the point (80, 30) gives (40, 60, 0).
    const double v[3] = {((m_nY1 + m_nY2) / 2 - point.y) * m_dMag, (point.x - (m_nX1 + m_nX2) / 2) * m_dMag, 0.0};
    double r[3];
    RotateDc(v, m_dMatrix, r);
    rotated.x = r[0];
    rotated.y = r[1];
    rotated.z = r[2];
    base.x = static_cast<int>(r[1]) + m_nOriginX;
    // Screen y grows downward, so the rotated height is subtracted.
    base.y = m_nOriginY - static_cast<int>(r[2]);

    const double h = CellValue(point.x, point.y);
    // m_nLevel chooses which values mean no height and full height: 0 the image's levels, 1 the
    // extremes Calc scanned, 2 the fixed limits.
    double lo = m_dDataMin, hi = m_dDataMax;
    if (m_nLevel == 0) {
        lo = m_dLevelMin0;
        hi = m_dLevelMax0;
    } else if (m_nLevel == 2) {
        lo = m_dFixedMin;
        hi = m_dFixedMax;
    }
    // A range of zero height (flat data, an equal fixed range) lifts nothing: the surface lies flat.
    double q = hi != lo ? (h - lo) / (hi - lo) : 0.0;
    // Written this way round so that a NaN becomes 0 too.
    if (!(q > 0.0)) q = 0.0;
    if (q >= 1.0) q = 1.0;
    lifted.x = base.x;
    // Full height is half the client's bottom times m_dVmag: with bottom 400, q 0.5 and m_dVmag 1
    // the point rises 100 pixels.
    lifted.y = static_cast<int>(base.y - q * (m_rcClient.bottom / 2) * m_dVmag);
}

void CCtrlGraph3D::Calc(CVelImage* image, CPoint p1, CPoint p2, CRect* out)
{
    m_pImage = image;
    m_nX1 = p1.x;
    m_nY1 = p1.y;
    m_nX2 = p2.x;
    m_nY2 = p2.y;
    m_nPlane = 0;
    // Emptied before the early return, so that a null or empty image leaves no old mesh behind.
    m_Grid.clear();
    m_nColumns = m_nRows = 0;
    m_rcClient = ClientArea();
    if (!image || image->IsEmpty()) {
        m_rcBound.SetRect(0, 0, 0, 0);
        if (out) *out = m_rcBound;
        return;
    }
    // The rectangle inside the image, so that every cell reads pixels of the image.
    m_nX1 = std::clamp(m_nX1, 0, image->GetWidth() - 1);
    // Limited from the first corner on, so a rectangle given backwards, 50 to 20, shrinks to the
    // single column 50.
    m_nX2 = std::clamp(m_nX2, m_nX1, image->GetWidth() - 1);
    m_nY1 = std::clamp(m_nY1, 0, image->GetHeight() - 1);
    m_nY2 = std::clamp(m_nY2, m_nY1, image->GetHeight() - 1);
    m_dLevelMin0 = image->GetLevelMin(0);
    m_dLevelMax0 = image->GetLevelMax(0);
    m_dLevelRange0 = image->GetLevelRange(0);
    const bool colour = image->GetPlanes() >= 3;

    // Scans the pixels of the rectangle only; an edge block that reaches past it can exceed these
    // extremes, which GetGraphXyz limits to the range 0 to 1.
    if (m_nLevel == 1) {
        bool first = true;
        for (int y = m_nY1; y <= m_nY2; ++y)
            for (int x = m_nX1; x <= m_nX2; ++x) {
                const double v = colour ? image->GetPixelBright256f(x, y) * m_dLevelRange0 / 255.0 + m_dLevelMin0
                                        : image->GetPixelGrayRaw(x, y, 0);
                if (first) {
                    m_dDataMin = m_dDataMax = v;
                    first = false;
                }
                m_dDataMin = std::min(m_dDataMin, v);
                m_dDataMax = std::max(m_dDataMax, v);
            }
    }
    RotatePrm1(m_dRoll, m_dPitch, m_dMatrix);

    m_nOriginX = m_rcClient.Width() / 2;
    // Zero while the corners are measured, since just the difference of their heights counts.
    m_nOriginY = 0;
    int ymin = 0, ymax = 0;
    bool first = true;
    // Only base is used from this pass. The lifted points still rest on the step of an earlier
    // Calc and are dropped.
    for (const CPoint corner : {CPoint(m_nX1, m_nY1), CPoint(m_nX1, m_nY2), CPoint(m_nX2, m_nY1), CPoint(m_nX2, m_nY2)}) {
        CPoint base, lifted;
        tagXYZ rotated;
        GetGraphXyz(corner, base, lifted, rotated);
        if (first) {
            ymin = ymax = base.y;
            first = false;
        }
        ymin = std::min(ymin, base.y);
        ymax = std::max(ymax, base.y);
    }
    // Puts the ground about 10 pixels above the bottom edge: with bottom 300, top 0 and a spread
    // of 80 the origin is 250, and the corners lie near 210 and 290.
    m_nOriginY = m_rcClient.bottom - (ymax - ymin) / 2 - m_rcClient.top - 10;

    m_nStep = GridStep(m_dMag);
    // One node for each block begun: 0 to 10 with step 3 gives 13 / 3 = 4 columns, at 0, 3, 6 and
    // 9.
    m_nColumns = (m_nX2 - m_nX1 + m_nStep) / m_nStep;
    m_nRows = (m_nY2 - m_nY1 + m_nStep) / m_nStep;
    m_Grid.assign(static_cast<size_t>(m_nColumns) * m_nRows, CPoint(0, 0));
    // Starts as the origin, which therefore lies within the bounds whatever the nodes are.
    m_rcBound.SetRect(m_nOriginX, m_nOriginY, m_nOriginX, m_nOriginY);
    for (int r = 0; r < m_nRows; ++r)
        for (int c = 0; c < m_nColumns; ++c) {
            CPoint base, lifted;
            tagXYZ rotated;
            GetGraphXyz(CPoint(m_nX1 + c * m_nStep, m_nY1 + r * m_nStep), base, lifted, rotated);
            m_Grid[static_cast<size_t>(c + r * m_nColumns)] = lifted;
            m_rcBound.left = std::min(m_rcBound.left, lifted.x);
            m_rcBound.top = std::min(m_rcBound.top, lifted.y);
            m_rcBound.right = std::max(m_rcBound.right, lifted.x);
            m_rcBound.bottom = std::max(m_rcBound.bottom, lifted.y);
        }
    if (out) *out = m_rcBound;
}

// Lists cells by their first node, so 4 by 3 nodes give 6 cells and fewer than 2 nodes either way
// give none. The order matters because each filled polygon covers those drawn before it.
std::vector<CPoint> CCtrlGraph3D::DrawingOrder() const
{
    std::vector<CPoint> order;
    if (m_nColumns < 2 || m_nRows < 2) return order;
    order.reserve(static_cast<size_t>(m_nColumns - 1) * (m_nRows - 1));
    // Takes the roll to lie from 0 up to 360; from 90 to just under 270 the walk runs from the
    // last cell back.
    const bool forward = m_dRoll < 90.0 || m_dRoll >= 270.0;
    if (forward) {
        for (int r = 0; r <= m_nRows - 2; ++r)
            for (int c = 0; c <= m_nColumns - 2; ++c) order.emplace_back(c, r);
    } else {
        for (int r = m_nRows - 2; r >= 0; --r)
            for (int c = m_nColumns - 2; c >= 0; --c) order.emplace_back(c, r);
    }
    return order;
}

void CCtrlGraph3D::OnPaint()
{
    CPaintDC dc(this);
    DrawGraph(&dc, nullptr);
}

// The rectangle, or the client area for null, is only filled and clipped to; the mesh is not
// scaled to it.
void CCtrlGraph3D::DrawGraph(CDC* dc, CRect* rect)
{
    const CRect r = rect ? *rect : ClientArea();
    const COLORREF ground = GetSysColor(COLOR_WINDOW);
    dc->FillSolidRect(&r, ground);
    dc->IntersectClipRect(&r);
    CGdiObject* oldPen = dc->SelectStockObject(BLACK_PEN);
    CGdiObject* oldBrush = dc->SelectStockObject(WHITE_BRUSH);
    // Under a night style the mesh's cells hide what lies behind them with the ground itself, not a white
    // sheet, and its lines take a colour that reads on that ground.
    CPen nightPen;
    CBrush nightBrush;
    if (AfxSysColorsChanged()) {
        nightPen.CreatePen(PS_SOLID, 1, AfxGraphColor(RGB(0, 0, 0), ground));
        nightBrush.CreateSolidBrush(ground);
        dc->SelectObject(&nightPen);
        dc->SelectObject(&nightBrush);
    }
    for (const CPoint cell : DrawingOrder()) {
        const int c = cell.x, row = cell.y;
        POINT quad[4];
        const CPoint nodes[4] = {GetNode(c, row), GetNode(c + 1, row), GetNode(c + 1, row + 1), GetNode(c, row + 1)};
        for (int i = 0; i < 4; ++i) {
            quad[i].x = nodes[i].x + m_nShiftX;
            quad[i].y = nodes[i].y + m_nShiftY;
        }
        dc->Polygon(quad, 4);
    }
    // The old pen and brush go back before the night ones are destroyed, as GDI objects must not
    // be deleted while selected.
    if (oldPen) dc->SelectObject(oldPen);
    if (oldBrush) dc->SelectObject(oldBrush);
    // Removes the clipping altogether, including one the caller had set.
    dc->SelectClipRgn(nullptr);
}

// Needs the bounds of an earlier Calc; an empty one returns FALSE before the dialog is shown.
BOOL CCtrlGraph3D::MakeImage(CVelImage* source, CString title)
{
    if (!source || !m_pImage || m_rcBound.Width() <= 0 || m_rcBound.Height() <= 0) return FALSE;
    const int boundW = m_rcBound.Width();
    const int boundH = m_rcBound.Height();
    CDlgNewImageWithSize dialog;
    dialog.m_strCaption = GraphString(IDS_GRAPH3D_CAPTURE);
    dialog.m_strNewTitle = CPicDoc::MakeTitle(title, "-3Dgraph", "fts");
    dialog.m_nWidth = boundW;
    dialog.m_nHeight = boundH;
    if (dialog.DoModal() != IDOK) return FALSE;

    CMemoryDIB dib;
    // Made before the document, so that running out of memory here leaves no empty document open.
    if (!dib.Create(this, dialog.m_nWidth, dialog.m_nHeight)) {
        AfxMessageBox(GraphString(IDS_GRAPH3D_NO_MEMORY), MB_OK);
        return FALSE;
    }
    CDocument* doc = nullptr;
    CVelImage* image = nullptr;
    if (!CPicDoc::MakeNewDocument(source->GetBitsPixel(), dialog.m_nWidth, dialog.m_nHeight, 1,
                                  dialog.m_strNewTitle, &doc, &image, TRUE))
        return FALSE;
    image->SetOrgFileName(dialog.m_strNewTitle);
    image->SetOrgFileFormat(GraphString(IDS_GRAPH3D_FORMAT));

    const double mag = m_dMag, vmag = m_dVmag;
    const int shiftX = m_nShiftX, shiftY = m_nShiftY;
    // Going from 200 by 100 to 400 by 300, k is 2: m_dMag is multiplied by 1.9 and m_dVmag by 3 /
    // 2 = 1.5.
    const double k = static_cast<double>(dialog.m_nWidth) / boundW;
    m_dMag = mag * k * 0.95;
    m_dVmag = vmag * (static_cast<double>(dialog.m_nHeight) / boundH) / k;
    const CPoint p1(m_nX1, m_nY1), p2(m_nX2, m_nY2);
    Calc(m_pImage, p1, p2, nullptr);
    // Moves the corner of the bounds to the bitmap's (0, 0): a left edge of -30 gives a shift of
    // 30.
    m_nShiftX = -m_rcBound.left;
    m_nShiftY = -m_rcBound.top;
    CRect all(0, 0, dialog.m_nWidth, dialog.m_nHeight);
    DrawGraph(dib.GetDC(), &all);
    m_dMag = mag;
    m_dVmag = vmag;
    m_nShiftX = shiftX;
    m_nShiftY = shiftY;
    // The grid still holds the picture's points, so restoring the fields alone would leave the
    // control with the wrong mesh.
    Calc(m_pImage, p1, p2, nullptr);

    HGLOBAL handle = dib.CreateHDIB();
    const int ok = handle ? image->AttachDIB(handle) : 0;
    // Freed whether or not the image took the bitmap, so the handle stays this method's to
    // release.
    if (handle) GlobalFree(handle);
    if (!ok) {
        AfxMessageBox(GraphString(IDS_GRAPH3D_NO_MEMORY), MB_OK);
        return FALSE;
    }
    // Read after AttachDIB, so that the values are those of the image with its bitmap in place.
    image->SetOrgBitsPixel(image->GetBitsPixel());
    image->SetOrgPlanes(image->GetPlanes());
    doc->UpdateAllViews(nullptr);
    return TRUE;
}
