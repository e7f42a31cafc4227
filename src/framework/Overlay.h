// Drawing outside painting, done as state plus repaint. The program drew rubber bands, selection frames
// and lines in XOR through a window DC while the mouse moved, in every view of a document; here a tracker
// keeps the shape, each move invalidates the old and the new outline in every window it is shown in, and
// each window's paint draws the active trackers last (DrawOverlays), over the picture. Erasing by drawing
// a second time is simply the next state.
#pragma once

#include <functional>
#include <vector>

#include "Geometry.h"
#include "WinTypes.h"

class CDC;
class CWnd;

class COverlayTracker {
public:
    enum Shape { Rectangle, Line, Ellipse };
    // Maps the tracker's coordinates (an image's, say) to one window's client coordinates.
    using Mapper = std::function<CRect(CWnd* wnd, const CRect& shape)>;

    explicit COverlayTracker(Shape shape = Rectangle);
    ~COverlayTracker();
    COverlayTracker(const COverlayTracker&) = delete;
    COverlayTracker& operator=(const COverlayTracker&) = delete;

    // The windows the tracker shows in (each view of the document); null mapper: the same coordinates.
    void AddWindow(CWnd* wnd, Mapper mapper = nullptr);
    void RemoveWindow(CWnd* wnd);

    // A drag: from anchor to the moving point (for a line: its two ends; a rectangle is normalised).
    void Begin(CPoint anchor);
    void MoveTo(CPoint point);
    // Ends the drag; keep leaves the finished outline showing, otherwise it goes.
    void End(BOOL keep);
    // Shows or moves the outline without a drag.
    void SetShape(const CRect& shape);
    void Hide();

    BOOL IsShown() const { return m_shown; }
    BOOL IsDragging() const { return m_dragging; }
    // The shape in the tracker's coordinates; for a line left/top is its start, right/bottom its end.
    CRect GetShape() const { return m_shape; }
    // Where the outline lies in wnd (client coordinates), pen included; empty when not shown there.
    CRect OutlineArea(CWnd* wnd) const;

    // Draws the outline on dc for wnd: a dotted line in a colour that stands out on both light and dark
    // pictures. Called by the window's paint, last.
    void Draw(CDC* dc, CWnd* wnd) const;

    // The test seam and the repaint rule: how an area of a window is invalidated (default InvalidateRect).
    void SetInvalidator(std::function<void(CWnd*, const CRect&)> invalidate) { m_invalidate = std::move(invalidate); }

private:
    struct Target {
        CWnd* wnd;
        Mapper mapper;
    };
    CRect Mapped(const Target& t) const;
    void Change(const CRect& shape, bool shown);

    Shape m_kind;
    std::vector<Target> m_targets;
    CRect m_shape;
    CPoint m_anchor;
    bool m_shown = false;
    bool m_dragging = false;
    std::function<void(CWnd*, const CRect&)> m_invalidate;
};

// Draws every shown tracker registered for wnd; a window's paint calls it after its own drawing.
void AfxDrawOverlays(CDC* dc, CWnd* wnd);
