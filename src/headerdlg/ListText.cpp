#include "ListText.h"

#include <cstdio>
#include <cstring>

#include "Clipboard.h"
#include "GlobalMem.h"

namespace {

constexpr BYTE kFixedPitchModern = 0x31;  // fixed pitch, modern family

}  // namespace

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

void AppendTitleToCaption(CWnd* window, const CString& title)
{
    CString caption;
    window->GetWindowText(caption);
    CString suffix;
    suffix.Format(" [ %s ]", title.GetString());
    window->SetWindowText(caption + suffix);
}

void CopyLinesToClipboard(CWnd* owner, const std::vector<CString>& lines)
{
    CString text;
    for (const CString& line : lines) {
        text += line;
        text += "\r\n";
    }
    const size_t length = static_cast<size_t>(text.GetLength());
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, length + 1);
    if (!block) return;
    void* bytes = GlobalLock(block);
    if (!bytes) {
        GlobalFree(block);
        return;
    }
    std::memcpy(bytes, text.GetString(), length + 1);
    GlobalUnlock(block);
    if (!OpenClipboard(owner ? owner->GetSafeHwnd() : nullptr)) {
        GlobalFree(block);
        return;
    }
    // A text block the clipboard refuses stays ours.
    if (!EmptyClipboard() || !SetClipboardData(CF_TEXT, block)) GlobalFree(block);
    CloseClipboard();
}
