// The planet map: the user fits an ellipse to a planet's disc on a thumbnail of the source image (centre,
// radius, roll and a flattening), and the disc is unrolled into a map in a new image. The source is the
// image bound as the undo image and is only read.
#pragma once

#include "CtrlThumbnail.h"
#include "PicPreviewDialog.h"

struct NMHDR;

class CDlgExpansion : public CPicPreviewDialog {
public:
    enum { IDD = 8030 };
    explicit CDlgExpansion(CWnd* parent = nullptr);
    double m_dX = 0.0, m_dY = 0.0;
    double m_dRadius = 0.0;
    double m_dLatitude = 0.0;
    double m_dRotation = 0.0;
    double m_dRatio = 1.0;
    BOOL m_bGrid = FALSE;
    CCtrlExpThumbnail m_Thumbnail;

    BOOL ImageProc(CRect* rect, BOOL final) override;
    void UpdateRegistry(BOOL save, const char* section) override;
    // The ellipse to the thumbnail, then the preview unless opening.
    void StatusUpdate(BOOL preview = TRUE);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    CPoint ToThumbnail(CPoint point);
    afx_msg void OnPaint();
    afx_msg void OnChanged();
    afx_msg void OnPreviewCheck();
    afx_msg void OnSpin(NMHDR* header, LRESULT* result);
    afx_msg LRESULT OnDirection(WPARAM direction, LPARAM id);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()
    BOOL m_bUpdating = FALSE;
};
