/*
 * Passes a view's repaint requests on to its window, doing nothing without one.
 */
#include "ImageViewSite.h"

#include "Wnd.h"

void CImageViewSite::InvalidateClient(const CRect& rect, BOOL erase)
{
    if (CWnd* wnd = GetViewWnd()) wnd->InvalidateRect(&rect, erase);
}

void CImageViewSite::InvalidateAll(BOOL erase)
{
    if (CWnd* wnd = GetViewWnd()) wnd->Invalidate(erase);
}
