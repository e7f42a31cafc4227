// The two controls of the vignetting and fog dialog. CCtrlFlatThumbnail shows the image (plain or as
// isophotes) with the geometry of the correction: a centre with cross hairs and a circle for vignetting,
// an arrow through a centre for fog. CCtrlFlatGraph shows the profile through that geometry with the
// correction curve over it (a parabola or a straight line) and three handles that shape it. The dialog
// forwards the mouse to both; each reports whether a handle moved. Handle positions are control pixels.
#pragma once

#include "CtrlGraph2D.h"
#include "CtrlThumbnail.h"
#include "Keys.h"

class CCtrlFlatThumbnail : public CCtrlThumbnail {
public:
    enum { METHOD_VIGNETTING = 0, METHOD_FOG = 1 };
    void Init(CVelImage* image, int, HCURSOR cursor);
    void SetImage(CVelImage* image) { m_pImage = image; }
    void SetFittingMethod(int method, COLORREF colour);
    void Horizontal(BOOL horizontal) { m_bHorizontal = horizontal; m_nPlace = 1; }
    // Stores the isophote settings and makes the picture again at once (the edge handles are placed again
    // at the next paint).
    void SetContour(BOOL isophotes, int step, int third);
    BOOL GetImagePt(CPoint& centre);
    BOOL GetImagePt(CPoint& a, CPoint& b);
    void GetHandlePoint(CPoint& centre, CPoint& handle0, CPoint& handle2) const;
    void SetHandlePoint(CPoint centre, CPoint handle0, CPoint handle2);
    // Builds the picture and places the edge handles as the next paint would.
    void PlaceHandles(CDC* dc);
    CRect GetPictureRect() const { return m_rcPicture; }
    int GetMethod() const { return m_nMethod; }

    void LButtonDown(UINT flags, CPoint point);
    void LButtonUp(UINT flags, CPoint point);
    BOOL MouseMove(UINT flags, CPoint point);

protected:
    CPoint* Handles() { return m_nMethod == METHOD_FOG ? m_Fog : m_Vig; }
    const CPoint* Handles() const { return m_nMethod == METHOD_FOG ? m_Fog : m_Vig; }
    void MakePicture(CDC* dc);
    void KeepInPicture(int index);
    static void ArrowHead(CDC& dc, CPoint from, CPoint tip);
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

    CPoint m_Vig[3];  // left, centre, right
    CPoint m_Fog[3];  // start, centre, end
    int m_nMethod = METHOD_VIGNETTING;
    COLORREF m_Colour = RGB(255, 0, 0);
    int m_nHandleSize = 4;
    HCURSOR m_hCursor = nullptr;
    BOOL m_bContour = FALSE;
    int m_nContourStep = 10;
    int m_nContourThird = 0;
    BOOL m_bHorizontal = TRUE;
    int m_nPlace = 1;
    BOOL m_bCentred = FALSE;  // the centres were put at the client centre of the laid-out control
    CRect m_rcPicture;
    int m_nDragging = 0;
    int m_nHit = 0;
    int m_nOffsetX = 0, m_nOffsetY = 0;
};

class CCtrlFlatGraph : public CCtrlGraph2D {
public:
    enum { LEFT = 0, CENTRE = 1, RIGHT = 2 };
    void Init(HCURSOR cursor);
    void SetImage(CVelImage* image);
    void Horizontal(BOOL horizontal) { m_bHorizontal = horizontal; }
    void SetFittingMethod(int method, COLORREF colour);
    // Vignetting: the profile through p (image pixels) along a row or a column.
    void SetPoint(CPoint p);
    // Fog: the profile along a to b.
    void SetPointLinear(CPoint a, CPoint b);
    BOOL GetCurve(CPoint& centre, double& c1, double& c2) const;
    void GetHandlePoint(CPoint& centre, CPoint& left, CPoint& right) const;
    // Reshapes the curve from the three handle heights (the handles keep their horizontal places).
    void SetHandlePoint(CPoint centre, CPoint left, CPoint right);
    // The curve's value at a profile index.
    double CurveValue(double index);
    // The first-paint initialisation (curve flat at the middle of the display levels, edge handles at the
    // bottom corners); done by the first paint when not called before.
    void InitCurve();
    BOOL IsPointSet() const { return m_bPointSet; }

    void LButtonDown(UINT flags, CPoint point);
    void LButtonUp(UINT flags, CPoint point);
    BOOL MouseMove(UINT flags, CPoint point);

    using CCtrlGraph2D::GetValX;
    using CCtrlGraph2D::GetValY;
    using CCtrlGraph2D::GetX;
    using CCtrlGraph2D::GetY;

protected:
    // A handle moved to height y: the curve follows.
    void DragTo(int handle, int y);
    int CurveSamples() const;
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

    CPoint m_Handle[3];
    double m_dCurvature = -1.0;
    double m_dCentreLevel = 0.0;
    double m_dSlope = 0.0;
    double m_dLineLevel = 0.0;
    int m_nMethod = 0;
    COLORREF m_Colour = RGB(255, 0, 0);
    BOOL m_bHorizontal = TRUE;
    BOOL m_bPointSet = FALSE;
    BOOL m_bFirstPaint = TRUE;
    int m_nDragging = 0;
    int m_nHit = 0;
    int m_nOffsetY = 0;
    int m_nHandleSize = 4;
    HCURSOR m_hCursor = nullptr;
};
