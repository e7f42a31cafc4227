// The drawing operations of an image document's mouse tools: rectangle and circle from their trackers,
// the retouching pen and the text tool. Each prepares undo through the document, draws with a tool of the
// image dialog framework or an image operation, marks the document modified and redraws its views.
#pragma once

#include "Font.h"
#include "FwString.h"
#include "Geometry.h"
#include "PrcDrawing.h"
#include "PrcSpuit.h"
#include "WinTypes.h"

class CImageDocSite;
class CImageTracker;

// Texts of the image windows' string table; empty when unknown.
CString ImageWinString(UINT id);
constexpr UINT IDS_IMAGEWIN_NO_MEMORY = 1314;
constexpr UINT IDS_IMAGEWIN_RENDERING = 1345;

class CDrawingTools {
public:
    CPrcPen& GetPen() { return m_Pen; }
    CPrcShape& GetShape() { return m_Shape; }
    CPrcSpuit& GetSpuit() { return m_Spuit; }

    void DrawRectangle(CImageDocSite* doc, CImageTracker& tracker);
    void DrawEllipse(CImageDocSite* doc, CImageTracker& tracker);
    void PenDown(CImageDocSite* doc, CPoint point);
    void PenMove(CImageDocSite* doc, CPoint point);
    void PenUp() { m_bPenStroke = FALSE; }
    BOOL IsPenStroke() const { return m_bPenStroke; }
    void DrawText(CImageDocSite* doc, CPoint point);

    // The text tool's font when none is stored ("ＭＳ Ｐゴシック", 12 pixels, Shift-JIS).
    static LOGFONT DefaultTextFont();
    // The text of the last OK in the text dialog, for the whole run.
    static CString& LastText();

private:
    void DrawShape(CImageDocSite* doc, CImageTracker& tracker, bool ellipse);

    CPrcPen m_Pen;
    CPrcShape m_Shape;
    CPrcSpuit m_Spuit;
    BOOL m_bPenStroke = FALSE;
};
