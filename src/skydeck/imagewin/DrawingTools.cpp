/*
 * Applies the shape, pen and text tools to a document's image, in each case after the document has
 * been asked for an undo state. Shapes and pen points redraw only the area around them, the text
 * tool redraws all views. A pen stroke is a run of single points held together by m_bPenStroke,
 * which PenDown sets and PenUp clears.
 */
#include "DrawingTools.h"

#include <cstring>

#include "App.h"
#include "DlgTextBox.h"
#include "ImageDocSite.h"
#include "ImageTracker.h"
#include "ImgDraw.h"
#include "ImgOpClass.h"
#include "MsgBox.h"
#include "Registry.h"
#include "Resources.h"
#include "VelImage.h"

namespace {

// The initialiser exists for its side effect of registering the string library; ImageWinString
// names the constant so that it counts as used.
const bool g_registered = [] {
    CResourceRegistry::Instance().RegisterLibrary("imagewin");
    return true;
}();

constexpr const char* kDrawSection = "Draw";

}  // namespace

CString ImageWinString(UINT id)
{
    (void)g_registered;
    return AfxLoadString(id);
}

LOGFONT CDrawingTools::DefaultTextFont()
{
    LOGFONT lf{};
    lf.lfHeight = 12;
    lf.lfWeight = 400;
    lf.lfCharSet = 128;
    lf.lfPitchAndFamily = 0x30;
    std::strncpy(lf.lfFaceName, "ＭＳ Ｐゴシック", sizeof(lf.lfFaceName) - 1);
    return lf;
}

CString& CDrawingTools::LastText()
{
    static CString text;
    return text;
}

void CDrawingTools::DrawShape(CImageDocSite* doc, CImageTracker& tracker, bool ellipse)
{
    CRect rect;
    if (!doc || !doc->GetImage() || !tracker.GetRect(&rect)) return;
    // The undo copy has to come before the drawing, which changes the image in place; on failure
    // the image stays untouched.
    if (!doc->PrepareUndoBuf(UNDOBUF_COPY)) {
        AfxMessageBox(ImageWinString(IDS_IMAGEWIN_NO_MEMORY));
        return;
    }
    m_Shape.SetColor(doc->GetForeground(), 0);
    if (ellipse)
        m_Shape.Ellipse(doc->GetDocument(), doc->GetImage(), rect);
    else
        m_Shape.Rectangle(doc->GetDocument(), doc->GetImage(), rect);
    doc->SetModifiedFlag(TRUE);
    // Right and bottom are exclusive in a rectangle, so they grow by one: a shape from 10 to 20
    // redraws 10 to 21 and includes column and row 20.
    rect.right += 1;
    rect.bottom += 1;
    doc->RenderViews(rect);
}

void CDrawingTools::DrawRectangle(CImageDocSite* doc, CImageTracker& tracker) { DrawShape(doc, tracker, false); }

void CDrawingTools::DrawEllipse(CImageDocSite* doc, CImageTracker& tracker) { DrawShape(doc, tracker, true); }

void CDrawingTools::PenDown(CImageDocSite* doc, CPoint point)
{
    if (!doc || !doc->GetImage()) return;
    if (!doc->PrepareUndoBuf(UNDOBUF_PEN)) {
        AfxMessageBox(ImageWinString(IDS_IMAGEWIN_NO_MEMORY));
        return;
    }
    // Set only once undo is ready: if the first point of a stroke fails, the moves after it draw
    // nothing.
    m_bPenStroke = TRUE;
    m_Pen.SetColor(doc->GetForeground(), 0);
    m_Pen.SetColor(doc->GetBackground(), 1);
    m_Pen.SetPixel(doc->GetDocument(), doc->GetImage(), point);
    doc->RenderViews(CRect(point.x - 1, point.y - 1, point.x + 1, point.y + 1));
    doc->SetModifiedFlag(TRUE);
}

void CDrawingTools::PenMove(CImageDocSite* doc, CPoint point)
{
    // Each move repeats the whole of PenDown, including the undo request and the reading of the
    // colours.
    if (m_bPenStroke) PenDown(doc, point);
}

void CDrawingTools::DrawText(CImageDocSite* doc, CPoint point)
{
    if (!doc || !doc->GetImage()) return;
    doc->PrepareUndoBuf(UNDOBUF_COPY);
    CDlgTextBox dialog(nullptr, CF_SCREENFONTS | CF_EFFECTS, nullptr, nullptr);
    LOGFONT font = DefaultTextFont();
    CRegistry::Read(kDrawSection, "TextFont", DefaultTextFont(), &font);
    // The dialog works on this local font record, which therefore has to outlive DoModal.
    dialog.m_cf.lpLogFont = &font;
    dialog.m_cf.Flags |= CF_INITTOLOGFONTSTRUCT;
    int antialias = 1;
    CRegistry::Read(kDrawSection, "TextAntialias", 1, &antialias, CRegistry::integer);
    dialog.m_bAntialias = antialias;
    dialog.m_strText = LastText();
    if (dialog.DoModal() != IDOK) {
        // Undo was prepared before the dialog opened, so Cancel has to withdraw it.
        doc->CancelUndoBuf();
        return;
    }
    LastText() = dialog.m_strText;
    CWaitCursor wait;
    dialog.GetCurrentFont(&font);
    // The operation takes the undo image as an argument, so without one, or with an empty text,
    // nothing is drawn.
    if (!dialog.m_strText.IsEmpty() && doc->GetUndoImage())
        ImgApply<CImgDrawText>(*doc->GetImage(), [&](CImgDrawText& op) {
            op.Do(doc->GetUndoImage(), point, dialog.m_strText, font, doc->GetForeground(), dialog.m_bAntialias);
        });
    CRegistry::Write(kDrawSection, "TextFont", font);
    CRegistry::Write(kDrawSection, "TextAntialias", dialog.m_bAntialias, CRegistry::integer);
    doc->SetModifiedFlag(TRUE);
    doc->UpdateAllViews();
}
