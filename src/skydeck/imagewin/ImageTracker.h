// The rubber-band rectangle (or circle) of an image document, in image coordinates with right and bottom
// exclusive. It starts with a press in one view, follows the mouse under the capture, is shown in every
// view of the document and, when finished, can be moved and resized by its edges and corners.
//
// The rectangle is always kept inside the image: at reduced zoom one cell reaches past the image's edge,
// and nothing that reads the selection may see pixels outside it.
//
// Drawing outside paint is state plus repaint: every change invalidates the old and the new outline in
// each view, and each view's paint calls PaintDragging (states 1 and 2) and DrawFinished (state 3) last.
#pragma once

#include "Geometry.h"
#include "WinTypes.h"

class CDC;
class CImageViewSite;

class CImageTracker {
public:
    enum State { None = 0, Pressed = 1, Dragging = 2, Finished = 3 };
    enum Hit { HitOutside = 1, HitInside = 2, HitLeft = 10, HitRight = 11, HitTop = 12, HitTopLeft = 13,
               HitTopRight = 14, HitBottom = 15, HitBottomLeft = 16, HitBottomRight = 17 };

    explicit CImageTracker(int ellipse = 0) : m_nEllipse(ellipse) {}
    virtual ~CImageTracker() = default;

    void StartTrack(CImageViewSite* view, int x, int y);
    void Track(int x, int y);
    // 1 after a click, 2 after a drag, 0 when no drag ran.
    int EndTrack(int x, int y);
    void Cancel();
    void Reset();
    BOOL GetRect(CRect* rect) const;
    BOOL GetClientRect(CImageViewSite* view, CRect* rect) const;
    void SelectAll(CImageViewSite* view);
    BOOL IsWholeImage() const;
    void Invalidate();
    // Schedules the outline's repaint in every view (the XOR outline of a drag).
    void DrawXor();
    void PaintDragging(CImageViewSite* view, CDC* dc) const;
    void DrawFinished(CImageViewSite* view, CDC* dc) const;
    int HitTest(int x, int y, int& bottomRight) const;
    void StartMoveResize(int x, int y);
    void MoveResize(int code, int x, int y, int bottomRight);
    void EndMoveResize();

    int GetState() const { return m_nState; }
    int GetFlags() const { return m_nFlags; }
    CImageViewSite* GetView() const { return m_pView; }
    void SetEllipse(int ellipse) { m_nEllipse = ellipse; }

private:
    CRect ImageRect() const;
    CRect ClipToImage(const CRect& rect) const;
    BOOL CellUnder(int x, int y, CRect* cell) const;
    void Outline(const CRect& before);
    void InvalidateEverywhere(const CRect& imageRect, BOOL erase) const;
    static int KeyFlags();

    CImageViewSite* m_pView = nullptr;
    int m_nState = None;
    CRect m_rcStart;
    CRect m_rc;
    int m_nFlags = 0;
    CPoint m_ptPress;
    CRect m_rcMoveClient;
    CPoint m_ptGrab;
    int m_nEllipse = 0;
};
