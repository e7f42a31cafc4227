/*
 * Builds a fixed-pitch font in the size of a window's current font and sets it on that window,
 * deleting the font only if Create made it.
 */
#include "FixedPitchFont.h"

#include <cstring>

#include "Wnd.h"

LOGFONT CFixedPitchFont::Template()
{
    LOGFONT lf{};
    lf.lfHeight = 12;
    lf.lfWeight = 400;
    lf.lfCharSet = 128;  // Shift-JIS
    lf.lfPitchAndFamily = 0x30;
    std::strncpy(lf.lfFaceName, "ＭＳ ゴシック", sizeof(lf.lfFaceName) - 1);
    return lf;
}

CFixedPitchFont::~CFixedPitchFont()
{
    if (m_bCreated) DeleteObject();
}

int CFixedPitchFont::Create(CWnd* window)
{
    if (!window) return 0;
    LOGFONT lf = Template();
    if (CFont* current = window->GetFont()) {
        LOGFONT now{};
        if (current->GetLogFont(&now)) {
            lf.lfHeight = now.lfHeight;
            lf.lfWidth = now.lfWidth;
        }
    }
    // The old font goes only after the size was read, since the window may be showing this very
    // object.
    if (m_bCreated) DeleteObject();
    m_bCreated = FALSE;
    if (!CreateFontIndirect(&lf)) return 0;
    window->SetFont(this, TRUE);
    m_bCreated = TRUE;
    return 1;
}
