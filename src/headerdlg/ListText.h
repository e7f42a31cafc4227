// What the header editor and the image information dialog share: the fixed-pitch font of their lists and
// the image title in their captions.
#pragma once

#include "Font.h"
#include "FwString.h"
#include "Wnd.h"

// The lists' font: the fixed-pitch Japanese gothic face at height pixels, set on list. FALSE when the
// font could not be made (the list keeps its own).
BOOL SetFixedListFont(CWnd* list, CFont& font, LONG height);

// " [ title ]" appended to the window's caption.
void AppendTitleToCaption(CWnd* window, const CString& title);
