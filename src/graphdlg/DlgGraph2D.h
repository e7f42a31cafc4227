// The line-profile window: the profile of one document's image along a segment, the segment's end points
// and the scale labels; the graph can be stretched horizontally and scrolled, its scale chosen in a
// settings dialog and captured as a new image. It follows its document as CGraphWindow says.
#pragma once

#include "CtrlGraph2D.h"
#include "GraphWindow.h"

class CDlgGraph2DSetup : public CDialog {
public:
    enum { IDD = 10032 };
    explicit CDlgGraph2DSetup(CWnd* parent = nullptr);

    BOOL m_bGray = FALSE;
    int m_nScale = 0;  // 0 automatic, 1 within the levels, 2 fixed
    double m_dMin[3] = {0.0, 0.0, 0.0};
    double m_dMax[3] = {1000.0, 1000.0, 1000.0};

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnScale();
    afx_msg void OnDeltapos(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    void EnableFixed();
};

class CDlgGraph2D : public CGraphWindow {
public:
    enum { IDD = 10043 };
    enum : UINT {
        IDC_COORD = 1337, IDC_HRZMAG = 1338, IDC_HRZMAG_SPIN = 1340, IDC_SCROLL = 1332, IDC_SETUP = 1333,
        IDC_CAPTURE = 1336, IDC_GRAPH = 1418,
    };
    explicit CDlgGraph2D(CWnd* parent = nullptr);

    // Modeless, hidden.
    BOOL Create(CWnd* parent);
    void Show(CDocument* doc, CVelImage* image, CPoint p1, CPoint p2);
    void UpdateRegistry(BOOL save, const char* section) override;

    CCtrlGraph2D& GetGraph() { return m_Graph; }
    int GetCount() const { return m_nCount; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    afx_msg void OnPaint();
    afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    afx_msg void OnDestroy();
    afx_msg void OnChangeHrzMag();
    afx_msg void OnDeltaposHrzMag(NMHDR* header, LRESULT* result);
    afx_msg void OnSetup();
    afx_msg void OnCapture();
    DECLARE_MESSAGE_MAP()

    void UpdateGraph() override;
    void ForgetImage() override { m_Graph.ForgetImage(); }
    // The scroll bar's state after a change of magnification or sample count.
    void UpdateScroll();

    CString m_strCoord;
    double m_dHrzMag = 1.0;
    CString m_strUpper[3];
    CString m_strLower[3];
    CCtrlGraph2D m_Graph;
    int m_nX1 = 0, m_nY1 = 0, m_nX2 = 0, m_nY2 = 0;
    int m_nVrtScale = 1;  // 0 automatic, 1 within the levels, 2 fixed
    int m_nCount = 0;
    BOOL m_bGray = FALSE;
    double m_dLastMag = 0.0;
    int m_nScrollState = 0;  // 0 not yet set, 1 enabled, 2 disabled
    int m_nScrollPos = 0;
    double m_dMin[3] = {0.0, 0.0, 0.0};
    double m_dMax[3] = {1000.0, 1000.0, 1000.0};

private:
    int ScrollRange();
};
