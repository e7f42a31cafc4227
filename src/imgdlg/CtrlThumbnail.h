// Small pictures of a whole image inside a static control of a dialog, with point mapping between the
// control's pixels and the image's pixels.
//
// CCtrlThumbnail scales the image once (never above 1:1), centres it on a canvas of the client size less a
// one-pixel border (the canvas around the picture takes the value 32 in display units) and keeps the result
// in a memory DC; each paint copies it. CCtrlExpThumbnail adds a planet's disc, an ellipse turned by a roll
// angle, with five handles. The controls never capture the mouse: the owning dialog captures it, converts
// the positions into the control's client coordinates and calls LButtonDown, LButtonUp and MouseMove.
#pragma once

#include "Controls.h"
#include "Dc.h"
#include "GdiObject.h"
#include "Geometry.h"
#include "WinTypes.h"
#include "WndMsgMap.h"

class CVelImage;

class CCtrlThumbnail : public CStatic {
public:
    CCtrlThumbnail();
    ~CCtrlThumbnail() override;

    // The image shown (borrowed); the picture is made again at the next paint.
    void SetImage(CVelImage* image);
    CVelImage* GetImage() const { return m_pImage; }
    // Builds the picture for the current client size; nothing without an image.
    void MakeThumbnail(CDC* dc);
    void DrawThumbnail(CDC* dc);
    // A control point into the image; FALSE outside the picture (which reaches one pixel beyond its right
    // and bottom edges). Without a picture the image centre and TRUE.
    BOOL ControlToImage(POINT p, CPoint& q) const;
    // An image point into the control; without a picture the client centre.
    void ImageToControl(CPoint q, POINT& p) const;
    void GetThumbSize(int& width, int& height) const;
    BOOL HasPicture() const { return m_bHasPicture; }
    double GetScale() const { return m_dScale; }

protected:
    // The canvas image for the current client size: the image scaled and centred on the canvas; FALSE
    // when there is no image or a temporary image could not be made.
    BOOL MakeCanvas(CVelImage& canvas);
    // The canvas image shown as the picture.
    BOOL SetPicture(const CVelImage& canvas, CDC* dc);
    void FreePicture();
    CRect ClientArea() const;

    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

    CVelImage* m_pImage = nullptr;
    CDC m_MemDC;
    CBitmap m_Bitmap;
    BOOL m_bHasPicture = FALSE;
    int m_nRebuild = 1;
    int m_nCanvasWidth = 0, m_nCanvasHeight = 0;
    int m_nThumbWidth = 0, m_nThumbHeight = 0;
    int m_nOriginX = 0, m_nOriginY = 0;
    double m_dScale = 1.0;
};

class CCtrlExpThumbnail : public CCtrlThumbnail {
public:
    enum { HIT_NONE = 0, HIT_CENTER = 1, HIT_90 = 2, HIT_270 = 3, HIT_180 = 4, HIT_0 = 5 };

    void SetParam(CPoint centre, double radius, double roll, double ratio);
    void GetParam(CPoint& centre, double& radius, double& roll) const;
    double GetRatio() const { return m_dRatio; }
    // The outline's 73 points (every 5 degrees) in image pixels and the handle points at 0, 90, 180 and
    // 270 degrees; the painting draws them mapped into the control.
    void CalcOutline(CPoint* outline73);
    CPoint GetHandlePoint(int index) const { return m_Handle[index]; }

    void LButtonDown(UINT flags, CPoint point);
    void LButtonUp(UINT flags, CPoint point);
    // TRUE when a handle moved.
    BOOL MouseMove(UINT flags, CPoint point);
    int HitTest(CPoint point);

protected:
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

    CPoint m_Center{50, 50};
    double m_dRadius = 100.0;
    double m_dRoll = 0.0;
    double m_dRatio = 1.0;
    CPoint m_Handle[4];  // 0, 90, 180 and 270 degrees
    int m_nDragging = 0;
    int m_nHit = HIT_NONE;
    int m_nOffsetX = 0, m_nOffsetY = 0;
    int m_nHandleSize = 3;
};
