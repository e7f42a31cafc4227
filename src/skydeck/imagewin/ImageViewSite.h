// What the trackers, the line overlays and the PSF list need of an image view and of its document: the
// view's geometry, its window (for the capture and repaints) and the other views of the same document.
// The image view implements it; tests implement it with a plain window.
#pragma once

#include <vector>

#include "Geometry.h"
#include "WinTypes.h"

class CViewGeometry;
class CWnd;

class CImageViewSite {
public:
    virtual ~CImageViewSite() = default;

    virtual CWnd* GetViewWnd() = 0;
    virtual CViewGeometry& GetGeometry() = 0;
    // Every view of this view's document, this one included, in the document's order.
    virtual std::vector<CImageViewSite*> GetDocumentViews() = 0;
    // Schedules a repaint of a client area (the view paints its overlays last, over the picture).
    virtual void InvalidateClient(const CRect& rect, BOOL erase);
    virtual void InvalidateAll(BOOL erase);
    // Renders an image rectangle into the view's display bitmap again.
    virtual void RenderImageRect(const CRect& rect) { (void)rect; }
};
