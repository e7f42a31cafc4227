// The rubber-band line of an image document (2-D graph, measurement and line tools), its end points the
// centres of the image cells under the mouse. Shown in every view of the document: while dragging as a
// solid line, finished as a dotted one; each change schedules the repaint of the old and the new line.
#pragma once

#include "Geometry.h"
#include "WinTypes.h"

class CDC;
class CImageViewSite;
class CImageDocSite;

class CImageLine {
public:
    enum State { None = 0, Pressed = 1, Dragging = 2, Finished = 3 };

    CImageLine() = default;
    virtual ~CImageLine() = default;

    void StartLine(CImageViewSite* view, int x, int y);
    void TrackLine(int x, int y);
    void EndLine();
    void ClearLine();
    void GetPoints(CPoint* start, CPoint* end) const;
    // The line tool's release: draws the line in the foreground colour into the document's image.
    void DrawLine(CImageDocSite* doc, int x, int y);

    void DrawXor();
    void PaintDragging(CImageViewSite* view, CDC* dc) const;
    void DrawFinished(CImageViewSite* view, CDC* dc) const;

    int GetState() const { return m_nState; }
    CImageViewSite* GetView() const { return m_pView; }

private:
    // The client rectangle spanning both ends' cells in a view; FALSE when either cell is off the client.
    BOOL ClientSpan(CImageViewSite* view, CRect* rect) const;
    void InvalidateEverywhere(BOOL erase) const;
    void PaintLine(CImageViewSite* view, CDC* dc, int style) const;

    CImageViewSite* m_pView = nullptr;
    int m_nState = None;
    CPoint m_ptStart;
    CPoint m_ptEnd;
};
