// The line profile: a static control that samples an image along a straight segment (one value array
// per colour plane, Bresenham walk) and draws the values as curves with a choice of vertical scale.
// Dialogs that show a profile attach it to one of their statics; derived controls reuse its sampling and
// its sample <-> pixel mapping.
//
// The control copies everything it draws (values, points, levels) when it calculates, so drawing and the
// pixel text never read the image again; only Calc, SetPoint and MakeImage do.
#pragma once

#include <vector>

#include "Controls.h"
#include "FwString.h"
#include "Geometry.h"
#include "WinTypes.h"
#include "WndMsgMap.h"

class CDC;
class CVelImage;

class CCtrlGraph2D : public CStatic {
public:
    CCtrlGraph2D();
    ~CCtrlGraph2D() override;

    // The segment (0, h / 2) - (w, h / 2) across the image, calculated.
    void SetImage(CVelImage* image);
    // A new segment on the kept image, calculated.
    void SetPoint(CPoint p1, CPoint p2);
    // Samples the segment (clamped to the image); the sample count. 0 for a null or empty image.
    int Calc(CVelImage* image, CPoint p1, CPoint p2);
    // Forgets the image (its document closed or replaced it); the curves drawn stay as calculated.
    void ForgetImage() { m_pImage = nullptr; }

    void Centering(int on) { m_nCentering = on; }
    void FitRectH(int on) { m_nFitRectH = on; }
    void Gray(int on) { m_nGray = on; }
    // 0 display levels, 1 data range, 2 fixed range.
    void VrtScale(int mode) { m_nVrtScale = mode; }
    void ShiftX(int shift) { m_nShiftX = shift; }
    void HrzMag(double mag) { m_dHrzMag = mag; }
    double GetHrzMag() const { return m_dHrzMag; }
    void VrtScaleRange(double minimum, double maximum, int plane);
    // The range the current scale mode uses for that plane.
    void GetMinMax(double* minimum, double* maximum, int plane) const;
    // Text for the sample under a client point; FALSE (and an empty text) outside the client area.
    BOOL GetPixelInfo(CPoint point, CString& text);
    // rect null: the client rectangle.
    void DrawGraph(CDC* dc, CRect* rect);
    // The graph drawn into a new image document of a size the user chooses.
    BOOL MakeImage(CVelImage* source, CString title);

    int GetCount() const { return m_nCount; }
    int GetPlaneCount() const { return m_nPlanes; }
    float GetValue(int index, int plane) const { return m_Values[plane][index]; }
    CPoint GetSamplePoint(int index) const { return m_Points[index]; }
    CVelImage* GetImage() const { return m_pImage; }

protected:
    // Sample index -> x pixel and back; value of a plane -> y pixel and back. rect null: client rectangle.
    int GetX(int index, CRect* rect = nullptr);
    double GetValX(int x, CRect* rect = nullptr);
    int GetY(double value, int plane, CRect* rect = nullptr);
    double GetValY(int y, int plane, CRect* rect = nullptr);
    void AddSample(int x, int y);

    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

    enum { kDataMin = 0, kDataMax = 3, kLevelMin = 6, kLevelMax = 9, kFixedMin = 12, kFixedMax = 15 };

    CVelImage* m_pImage = nullptr;
    int m_nX1 = 0, m_nY1 = 0, m_nX2 = 0, m_nY2 = 0;
    double m_dHrzMag = 1.0;
    int m_nVrtScale = 1;
    int m_nPlanes = 1;
    std::vector<float> m_Values[3];
    std::vector<CPoint> m_Points;
    int m_nCount = 0;
    float m_fTable[18] = {};
    int m_nCentering = 0;
    int m_nFitRectH = 0;
    int m_nShiftX = 0;
    int m_nGray = 0;

private:
    // The rectangle a mapping uses.
    CRect MapRect(CRect* rect);
    double m_dLevelRange0 = 1.0;  // plane 0's level range when calculated, for the grey values and the text
};
