// The 3-D surface window: a rectangle of one document's image as a surface, with arrow buttons that turn
// it, magnification fields, scroll bars, a settings dialog and capture to a new image. It follows its
// document as CGraphWindow says.
#pragma once

#include "CtrlGraph3D.h"
#include "GdiObject.h"
#include "GraphWindow.h"

class CDlgGraph3DSetup : public CDialog {
public:
    enum { IDD = 10045 };
    explicit CDlgGraph3DSetup(CWnd* parent = nullptr);

    int m_nScale = 0;  // 0 automatic, 1 within the levels, 2 fixed
    int m_nValue = 0;  // 0 average, 1 maximum, 2 minimum
    double m_dMin = 0.0;
    double m_dMax = 1000.0;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnScale();
    afx_msg void OnDeltapos(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    void EnableFixed();
};

class CDlgGraph3D : public CGraphWindow {
public:
    enum { IDD = 10044 };
    enum : UINT {
        IDC_COORD = 1345, IDC_UP = 1346, IDC_DOWN = 1347, IDC_LEFT = 1348, IDC_RIGHT = 1349, IDC_CAPTURE = 1350,
        IDC_SETUP = 1351, IDC_VMAG = 1352, IDC_VMAG_SPIN = 1353, IDC_GRAPH = 1354, IDC_HSCROLL = 1355,
        IDC_VSCROLL = 1356, IDC_MAG = 1433, IDC_MAG_SPIN = 1434,
    };
    explicit CDlgGraph3D(CWnd* parent = nullptr);

    BOOL Create(CWnd* parent);
    void Show(CDocument* doc, CVelImage* image, CPoint p1, CPoint p2);
    void UpdateRegistry(BOOL save, const char* section) override;

    CCtrlGraph3D& GetGraph() { return m_Graph; }
    double GetRoll() const { return m_dRoll; }
    double GetPitch() const { return m_dPitch; }
    // The scroll bars' state from the surface's bounding rectangle (also run on every paint).
    void UpdateScroll();

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnPaint();
    afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    afx_msg void OnDestroy();
    afx_msg void OnTurn(UINT id);
    afx_msg void OnChangeMag();
    afx_msg void OnDeltaposMag(NMHDR* header, LRESULT* result);
    afx_msg void OnSetup();
    afx_msg void OnCapture();
    DECLARE_MESSAGE_MAP()

    void UpdateGraph() override;
    void ForgetImage() override { m_Graph.ForgetImage(); }

    CString m_strUnused;
    double m_dVmag = 1.0;
    CString m_strCoord;
    double m_dMag = 1.0;
    CCtrlGraph3D m_Graph;
    double m_dRoll = 45.0;
    double m_dPitch = 45.0;
    int m_nLevel = 0;
    double m_dMin = 0.0;
    double m_dMax = 1000.0;
    int m_nValue = 2;
    int m_nX1 = 0, m_nY1 = 0, m_nX2 = 0, m_nY2 = 0;
    CRect m_rcBound;
    int m_nVPos = 0;
    int m_nHOffset = 0;
    CBitmap m_bmpArrows[4];

};
