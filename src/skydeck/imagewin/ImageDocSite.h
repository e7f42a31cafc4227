// What the drawing tools need of an image document: its image and undo image, undo preparation, the
// modified flag, the redraw of its views and the drawing colours of the main frame.
#pragma once

#include "Geometry.h"
#include "UndoKind.h"
#include "WinTypes.h"

class CDocument;
class CVelImage;


class CImageDocSite {
public:
    virtual ~CImageDocSite() = default;
    virtual CVelImage* GetImage() = 0;
    virtual CVelImage* GetUndoImage() = 0;
    // The framework document the pen and shapes ask for the selection (may be null: the whole image).
    virtual CDocument* GetDocument() { return nullptr; }
    // 0 when the undo state cannot be had (out of memory).
    virtual int PrepareUndoBuf(int kind) = 0;
    virtual void CancelUndoBuf() = 0;
    virtual void SetModifiedFlag(BOOL modified = TRUE) = 0;
    // Every view renders an image rectangle again.
    virtual void RenderViews(const CRect& rect) = 0;
    virtual void UpdateAllViews() = 0;
    // The main frame's drawing colours (red in the low byte).
    virtual COLORREF GetForeground() = 0;
    virtual COLORREF GetBackground() = 0;
};
