// What the header editor and the image information dialog share: the fixed-pitch font of their lists,
// the image title in their captions, and their lines copied to the clipboard.
#pragma once

#include <vector>

#include "Font.h"
#include "FwString.h"
#include "Wnd.h"

// The lists' font: the fixed-pitch Japanese gothic face at height pixels, set on list. FALSE when the
// font could not be made (the list keeps its own).
BOOL SetFixedListFont(CWnd* list, CFont& font, LONG height);

// " [ title ]" appended to the window's caption.
void AppendTitleToCaption(CWnd* window, const CString& title);

// Lines of text to the clipboard as one CF_TEXT block, each line ending in CR LF, with the window as the
// clipboard's owner while it is written. A failed step frees the block and leaves the clipboard as it was;
// nothing is reported.
void CopyLinesToClipboard(CWnd* owner, const std::vector<CString>& lines);
