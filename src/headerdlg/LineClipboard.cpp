/*
 * Joins the lines into one text, copies it into a global memory block and hands that to the
 * clipboard. Once SetClipboardData succeeds the system owns the block; until then each exit has to
 * free it.
 */
#include "LineClipboard.h"

#include <cstring>

#include "Clipboard.h"
#include "GlobalMem.h"

void CopyLinesToClipboard(CWnd* owner, const std::vector<CString>& lines)
{
    CString text;
    for (const CString& line : lines) {
        text += line;
        text += "\r\n";
    }
    const size_t length = static_cast<size_t>(text.GetLength());
    // CF_TEXT needs the closing zero, hence one byte more than the length.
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
