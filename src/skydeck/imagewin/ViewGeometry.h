// Maps between an image's pixel grid and an image view's client area at zoom index -9..10: which part of
// the image is visible, where it is drawn, whether scroll bars show and how far they reach. It computes
// rectangles only; the view stretches its display bitmap from the visible into the destination rectangle.
#pragma once

#include "FwObject.h"
#include "Geometry.h"
#include "WinTypes.h"
#include "fPoint.h"

class CView;
class CWnd;

class CViewGeometry : public CObject {
public:
    static constexpr int kMinZoom = -9;
    static constexpr int kMaxZoom = 10;

    CViewGeometry() = default;
    ~CViewGeometry() override = default;

    // Display pixels per image pixel; image pixels per display pixel along one axis when reducing; display
    // pixels per image pixel cell.
    static double Factor(int index);
    static int BlockSize(int index);
    static int CellSize(int index) { return index >= 1 ? index : 1; }
    // The index that shows an image whose smaller side is m pixels at least one display pixel across.
    static int FitIndex(int m);

    void SetImageSize(int width, int height);
    void SetClientSize(int right, int bottom);
    void Recalc(int centreX, int centreY);
    int ZoomIn(int x = -1, int y = -1);
    int ZoomOut(int x = -1, int y = -1);
    int SetZoom(int index, int x = -1, int y = -1);
    // bar 0 horizontal, 1 vertical; the position becomes the visible left (top) edge, clamped.
    void ScrollTo(int bar, int position);
    void Centre();
    BOOL IsCentred() const;
    void SetSizePending(int flag) { m_nSizePending = flag; }
    int GetSizePending() const { return m_nSizePending; }

    void UpdateScrollBars(CView* view) const;
    // Fits the view's child frame to the image at the current zoom (at most the MDI client's size).
    int AutoResizeFrame(CWnd* view);

    BOOL GetMarginLeft(CRect* rect) const;
    BOOL GetMarginRight(CRect* rect) const;
    BOOL GetMarginTop(CRect* rect) const;
    BOOL GetMarginBottom(CRect* rect) const;

    BOOL ClientToImageCell(int x, int y, CRect* cell) const;
    BOOL ImageToClientCell(int x, int y, CRect* cell) const;
    BOOL ImageToClientPoint(const CfPoint& point, CPoint* client) const;

    int GetZoom() const { return m_nZoom; }
    double GetFactor() const { return Factor(m_nZoom); }
    const CRect& GetClientRect() const { return m_rcClient; }
    const CRect& GetDestRect() const { return m_rcDest; }
    const CRect& GetImageRect() const { return m_rcImage; }
    const CRect& GetVisibleRect() const { return m_rcVisible; }
    CPoint GetCentre() const { return CPoint(m_nCentreX, m_nCentreY); }
    BOOL IsHorzBar() const { return m_bHBar; }
    BOOL IsVertBar() const { return m_bVBar; }
    int GetHorzScrollMax() const { return m_nHScrollMax; }
    int GetVertScrollMax() const { return m_nVScrollMax; }

    // The frame-fitting arithmetic in one place: mdi and frame in one coordinate system; size receives the
    // frame's new size; resize says whether to resize at all. Returns 1 when the whole image fits.
    struct FrameFit {
        int result = 0;
        BOOL resize = FALSE;
        CSize size;
    };
    FrameFit FitFrame(const CRect& mdi, const CRect& frame) const;

private:
    struct Axis {
        int size, disp, avail;  // image pixels, display pixels of the whole image, usable client pixels
        BOOL bar;
        int* centre;
        LONG *destLo, *destHi, *visLo, *visHi;
        int* scrollMax;
    };
    void RecalcAxis(const Axis& axis, int requested) const;
    BOOL ApplyTinyRule();
    CPoint AnchorCentre(int x, int y, int newIndex) const;
    int ChangeZoom(int index, CPoint anchor);

    CRect m_rcClient{0, 0, 0, 0};
    CRect m_rcDest{0, 0, 0, 0};
    CRect m_rcImage{0, 0, 0, 0};
    CRect m_rcVisible{0, 0, 0, 0};
    int m_nCentreX = -1;
    int m_nCentreY = -1;
    BOOL m_bHBar = 0;
    BOOL m_bVBar = 0;
    int m_nHScrollMax = 0;
    int m_nVScrollMax = 0;
    int m_nZoom = 1;
    int m_nSizePending = 1;
};
