// The stars picked for the PSF measurement: a drag or click with the PSF tool selects a rectangle with
// the list's own tracker and the list adds the centre of gravity of its pixels (no duplicates). The view
// marks every star with a 7 x 7 square in the PSF colour.
#pragma once

#include "Collections.h"
#include "Geometry.h"
#include "ImageTracker.h"
#include "WinTypes.h"

class CDC;
class CImageViewSite;
class CVelImage;

class CPsfPointList {
public:
    CPsfPointList() = default;
    virtual ~CPsfPointList() = default;

    int GetCount() const { return static_cast<int>(m_Points.GetSize()); }
    // (0, 0) outside 0..count-1.
    CPoint GetAt(int i) const;
    void StartPick(CImageViewSite* view, int x, int y);
    void TrackPick(int x, int y);
    void EndPick(CVelImage* image, int x, int y);
    int GetPickState() const { return m_Tracker.GetState(); }
    void AddStar(CVelImage* image, const CRect& rect);
    void Add(int x, int y);
    void RemoveAll();
    // Removes the first of the nearest points closer than 100 pixels.
    void RemoveNearest(int x, int y);
    void SetClickPoint(CPoint point) { m_ptClick = point; }
    CPoint GetClickPoint() const { return m_ptClick; }
    void SetColor(COLORREF colour) { m_Colour = colour; }
    COLORREF GetColor() const { return m_Colour; }
    void Draw(CImageViewSite* view, CDC* dc) const;
    CImageTracker& GetTracker() { return m_Tracker; }

private:
    CPoint m_ptClick;
    CArray<CPoint, CPoint> m_Points;
    CImageTracker m_Tracker;
    CImageViewSite* m_pView = nullptr;
    COLORREF m_Colour = RGB(255, 255, 255);
};
