/*
 * Gives the default answers that documents and views get about colours, settings, new titles and
 * the open paths' parameters. GetImageShell returns the installed shell or else a static plain
 * one, so callers need no null check. Colours and settings go through CRegistry on each call,
 * while the palettes are built once on first use.
 */
#include "ImageShell.h"

#include <array>

#include "App.h"
#include "DlgCreateNew.h"
#include "DocManager.h"
#include "DocTemplate.h"
#include "Document.h"
#include "DrawingTools.h"
#include "MsgBox.h"
#include "PicDoc.h"
#include "ReadParam.h"
#include "Registry.h"

namespace {

CImageShell g_plainShell;
CImageShell* g_shell = nullptr;

COLORREF ReadColor(const char* name, COLORREF def)
{
    COLORREF value = def;
    CRegistry::Read("Color", name, def, &value);
    return value;
}

}  // namespace

CImageShell& GetImageShell()
{
    return g_shell ? *g_shell : g_plainShell;
}

void SetImageShell(CImageShell* shell)
{
    // Only the pointer is kept: the shell must live until another one, or null, is set here.
    g_shell = shell;
}

COLORREF CImageShell::GetMarginColor()
{
    return RGB(128, 128, 128);
}

COLORREF CImageShell::GetPositionColor()
{
    // The default has red in the low byte: red 128, green 255, blue 0.
    return ReadColor("Position", 0x00FF80);
}

COLORREF CImageShell::GetPsfColor()
{
    return ReadColor("PSF", 0x00FF00);
}

COLORREF CImageShell::GetForegroundColor()
{
    return ReadColor("Foreground", 0xFFFFFF);
}

COLORREF CImageShell::GetBackgroundColor()
{
    return ReadColor("Background", 0);
}

void CImageShell::SetPositionColor(COLORREF colour)
{
    CRegistry::Write("Color", "Position", colour);
}

void CImageShell::SetPsfColor(COLORREF colour)
{
    CRegistry::Write("Color", "PSF", colour);
}

void CImageShell::SetForegroundColor(COLORREF colour)
{
    CRegistry::Write("Color", "Foreground", colour);
}

void CImageShell::SetBackgroundColor(COLORREF colour)
{
    CRegistry::Write("Color", "Background", colour);
}

const COLORREF* CImageShell::GetGrayPalette()
{
    // Static, so the pointer handed out stays valid and later calls build nothing.
    static const auto table = [] {
        std::array<COLORREF, 256> t{};
        for (int i = 0; i < 256; ++i) t[i] = RGB(i, i, i);
        return t;
    }();
    return table.data();
}

const COLORREF* CImageShell::GetColorPalette()
{
    static const auto table = [] {
        static constexpr int redGreen[8] = {0, 32, 64, 96, 128, 160, 192, 255};
        static constexpr int blue[4] = {0, 64, 128, 255};
        std::array<COLORREF, 256> t{};
        // Three bits each for red and green, two for blue: index 77 is 5 + 8 x 1 + 64 x 1, which
        // gives red 160, green 32, blue 64.
        for (int i = 0; i < 256; ++i) t[i] = RGB(redGreen[i % 8], redGreen[(i / 8) % 8], blue[i / 64]);
        return t;
    }();
    return table.data();
}

int CImageShell::GetAutoWindowSize()
{
    return CRegistry::Read("General", "AutoWindowSize", 0);
}

int CImageShell::GetNewImageWhenRgb()
{
    return CRegistry::Read("General", "NewImageWhenRGB", 1);
}

CString CImageShell::GetNewTitle()
{
    CString format = ImageWinString(1316);
    // Used when the string table has no text for the title.
    if (format.IsEmpty()) format = "New%d.fts";
    // A counter that wrapped would only repeat numbers: give up after one full round.
    for (int tries = 0; tries < 100000; ++tries) {
        CString title;
        // The counter moves before it is used, so the first number tried is 1; a title already
        // taken just costs a number.
        title.Format(format, ++m_newCounter);
        if (CPicDoc::IsUniqueTitle(title)) return title;
    }
    // An empty title tells the caller that no free one was found.
    return CString();
}

void CImageShell::StepBackNewTitle()
{
    // Takes back one number, not the taken ones skipped: if 3 was in use and 4 was given, the
    // counter returns to 3 and the next try is 4 again.
    if (m_newCounter > 0) --m_newCounter;
}

BOOL CImageShell::AskNewImage(CString& title, int& width, int& height, int& colour)
{
    CDlgCreateNew dialog(AfxGetMainWnd());
    dialog.m_strTitle = title;
    dialog.m_nWidth = width;
    dialog.m_nHeight = height;
    dialog.m_bColor = colour ? TRUE : FALSE;
    // The caller's values are overwritten only after OK, so Cancel keeps the proposal.
    if (dialog.DoModal() != IDOK) return FALSE;
    title = dialog.m_strTitle;
    width = dialog.m_nWidth;
    height = dialog.m_nHeight;
    colour = dialog.m_bColor ? 1 : 0;
    return TRUE;
}

int CImageShell::AskYesNoAll(const CString& text, BOOL noToAll)
{
    (void)noToAll;
    // A plain message box has no such button, so the plain shell answers Yes, No or Cancel and
    // never kNoToAll.
    return AfxMessageBox(text, MB_YESNOCANCEL | MB_ICONEXCLAMATION);
}

CReadParam* CImageShell::GetReadParam()
{
    // One object serves all callers for the whole run, so what one of them sets is still there for
    // the next.
    static CReadParam params;
    return &params;
}

int CImageShell::GetDocumentCount()
{
    CDocManager& manager = AfxGetDocManager();
    POSITION pos = manager.GetFirstDocTemplatePosition();
    if (!pos) return 0;
    CDocTemplate* tmpl = manager.GetNextDocTemplate(pos);
    int count = 0;
    // Only the first template's documents are counted; GetNextDoc is called just to advance the
    // position.
    for (POSITION dpos = tmpl->GetFirstDocPosition(); dpos; tmpl->GetNextDoc(dpos)) ++count;
    return count;
}
