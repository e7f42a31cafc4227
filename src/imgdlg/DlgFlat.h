// Vignetting and fog correction without a flat frame: the trend is placed on a thumbnail of the image and
// shaped on a profile graph; its geometry can be kept in parameter files ("flat%d.txt"), points in the
// framework's fixed dialog units so that a file means the same places on every screen.
#pragma once

#include "CtrlFlat.h"
#include "PicPreviewDialog.h"

struct NMHDR;

class CDlgFlat : public CPicPreviewDialog {
public:
    enum { IDD = 8029 };
    explicit CDlgFlat(CWnd* parent = nullptr);
    int m_nMethod = 0;     // 0 vignetting, 1 fog
    int m_nDirection = 0;  // 0 horizontal, 1 vertical
    BOOL m_bContour = FALSE;
    int m_nContourStep = 10;
    COLORREF m_ParabolicColor = RGB(255, 0, 0);
    COLORREF m_LinearColor = RGB(0, 255, 0);
    COLORREF m_Color = RGB(255, 0, 0);
    CCtrlFlatThumbnail m_Thumbnail;
    CCtrlFlatGraph m_Graph;
    HCURSOR m_hCursor = nullptr;

    BOOL ImageProc(CRect* rect, BOOL final) override;
    void UpdateRegistry(BOOL save, const char* section) override;
    BOOL SaveParam(const CString& path);
    // FALSE (the file-error box shown, nothing changed) for a file of another owner, id or a newer version.
    BOOL LoadParam(const CString& path);
    void UpdateGraph();

    static CString PointText(CPoint p);
    static CPoint ParsePoint(const CString& text);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void ShowMethod();
    void WritePoint(const char* section, const char* key, CPoint p);
    CPoint ReadPoint(const char* section, const char* key);
    CPoint ToControl(CWnd& control, CPoint point);
    afx_msg void OnPaint();
    afx_msg void OnDirection();
    afx_msg void OnMethod();
    afx_msg void OnContour();
    afx_msg void OnSpinStep(NMHDR* header, LRESULT* result);
    afx_msg void OnColour();
    afx_msg void OnSave();
    afx_msg void OnLoad();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()
    BOOL m_bUpdating = FALSE;
    BOOL m_bFirstShown = FALSE;
    CPoint m_ptCentre{0, 0}, m_ptStart{0, 0}, m_ptEnd{0, 0};  // last image points that mapped
};
