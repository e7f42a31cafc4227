// The 3-D surface: a rectangle of an image laid out as a grid in a plane turned by roll and pitch, each
// node lifted in proportion to the pixel values of its cell, drawn as white quadrilaterals with black
// edges, far rows first. The grid keeps only projected points, so drawing never reads the image.
#pragma once

#include <vector>

#include "Controls.h"
#include "FwString.h"
#include "Geometry.h"
#include "WinTypes.h"
#include "WndMsgMap.h"

class CDC;
class CVelImage;

struct tagXYZ {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

class CCtrlGraph3D : public CStatic {
public:
    CCtrlGraph3D();
    ~CCtrlGraph3D() override;

    // 0 display levels, 1 data range, 2 fixed range.
    void SetLevel(int mode) { m_nLevel = mode; }
    // 0 cell maximum, 1 cell minimum, other cell mean.
    void SetValue(int mode) { m_nValue = mode; }
    void SetShiftX(int shift) { m_nShiftX = shift; }
    void SetShiftY(int shift) { m_nShiftY = shift; }
    void SetLevelMinMax(double minimum, double maximum)
    {
        m_dFixedMin = minimum;
        m_dFixedMax = maximum;
    }
    void SetMag(double mag) { m_dMag = mag; }
    void SetVmag(double vmag) { m_dVmag = vmag; }
    void SetRoll(double roll) { m_dRoll = roll; }
    void SetPitch(double pitch) { m_dPitch = pitch; }

    // Builds the grid over the rectangle p1 (upper left) - p2 (lower right), inclusive; its bounding
    // rectangle through out (may be null). A null or empty image leaves an empty grid.
    void Calc(CVelImage* image, CPoint p1, CPoint p2, CRect* out);
    // The surface drawn into a new one-plane image document of a size the user chooses.
    BOOL MakeImage(CVelImage* source, CString title);
    // Forgets the image (its document closed or replaced it); the grid drawn stays as calculated.
    void ForgetImage() { m_pImage = nullptr; }

    // Grid step in image pixels for a magnification.
    static int GridStep(double mag);

    int GetStep() const { return m_nStep; }
    int GetColumns() const { return m_nColumns; }
    int GetRows() const { return m_nRows; }
    CPoint GetNode(int column, int row) const { return m_Grid[static_cast<size_t>(column + row * m_nColumns)]; }
    CRect GetBound() const { return m_rcBound; }
    double GetDataMin() const { return m_dDataMin; }
    double GetDataMax() const { return m_dDataMax; }
    CVelImage* GetImage() const { return m_pImage; }
    // The cells in drawing order (column, row of each cell's first node).
    std::vector<CPoint> DrawingOrder() const;
    void DrawGraph(CDC* dc, CRect* rect);

protected:
    void GetGraphXyz(CPoint point, CPoint& base, CPoint& lifted, tagXYZ& rotated);
    // The cell value at (x, y) over step x step pixels cut at the image's edges.
    double CellValue(int x, int y) const;

    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

    CVelImage* m_pImage = nullptr;
    int m_nOriginX = 0;
    int m_nOriginY = 0;
    int m_nX1 = 0, m_nY1 = 0, m_nX2 = 0, m_nY2 = 0;
    double m_dDataMin = 0.0;
    double m_dDataMax = 0.0;
    int m_nLevel = 0;
    double m_dFixedMin = 0.0;
    double m_dFixedMax = 1000.0;
    int m_nValue = 2;
    int m_nPlane = 0;
    double m_dMatrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    double m_dVmag = 1.0;
    double m_dMag = 1.0;
    double m_dRoll = 0.0;
    double m_dPitch = 0.0;
    std::vector<CPoint> m_Grid;
    int m_nStep = 1;
    int m_nColumns = 0;
    int m_nRows = 0;
    int m_nShiftX = 0;
    int m_nShiftY = 0;
    CRect m_rcBound;

private:
    CRect ClientArea();
    CRect m_rcClient;  // the client rectangle of the calculation in progress
    // The display levels of the plane when calculated.
    double m_dLevelMin0 = 0.0;
    double m_dLevelMax0 = 1.0;
    double m_dLevelRange0 = 1.0;
};
