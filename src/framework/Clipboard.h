// The clipboard in the Windows shape over QClipboard. Text (CF_TEXT) is the program's UTF-8 bytes; a
// packed bitmap (CF_DIB) travels as an image. Between OpenClipboard and CloseClipboard the formats set are
// offered together. Ownership as on Windows: a block given to SetClipboardData belongs to the clipboard
// from then on (the caller must not free it); a block from GetClipboardData belongs to the clipboard too
// and stays valid until the clipboard is opened again. UI thread only.
#pragma once

#include <vector>

#include "FwString.h"
#include "WinTypes.h"

constexpr UINT CF_TEXT = 1;
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_DIB = 8;
constexpr UINT CF_UNICODETEXT = 13;

// FALSE while the clipboard is already open.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
// Clears the clipboard; needs it open.
BOOL EmptyClipboard();
// CF_TEXT or CF_DIB; the block's handle on success, null when the clipboard is not open, the format is
// another, or the block does not hold what the format says (the block is freed then too).
HGLOBAL SetClipboardData(UINT format, HGLOBAL block);
// A block with the clipboard's text (NUL-terminated) or its image packed (8 bits for indexed images, else
// 24 bits); null when not open or not available.
HGLOBAL GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
HWND GetClipboardOwner();

// Lines of text to the clipboard as one CF_TEXT block, each line ending in CR LF, with owner as the
// clipboard's owner while it is written. FALSE when a step failed: the block is freed and the clipboard
// left as it was.
BOOL AfxCopyLinesToClipboard(HWND owner, const std::vector<CString>& lines);
