/*
 * Gives the dialogs' lists a fixed-pitch font and adds the image title to a window's caption.
 */
#include "ListText.h"

#include <cstdio>

namespace {

constexpr BYTE kFixedPitchModern = 0x31;  // fixed pitch, modern family

}  // namespace

// The caller owns font and must keep it alive while the list uses it.
BOOL SetFixedListFont(CWnd* list, CFont& font, LONG height)
{
    if (!list) return FALSE;
    LOGFONT record{};
    record.lfHeight = height;
    record.lfWeight = FW_NORMAL;
    record.lfCharSet = SHIFTJIS_CHARSET;
    record.lfPitchAndFamily = kFixedPitchModern;
    std::snprintf(record.lfFaceName, sizeof record.lfFaceName, "%s", "ＭＳ ゴシック");
    if (!font.CreateFontIndirect(&record)) return FALSE;
    list->SetFont(&font);
    return TRUE;
}

// Adds to the present caption, so a second call would append a second title.
void AppendTitleToCaption(CWnd* window, const CString& title)
{
    CString caption;
    window->GetWindowText(caption);
    CString suffix;
    suffix.Format(" [ %s ]", title.GetString());
    window->SetWindowText(caption + suffix);
}
