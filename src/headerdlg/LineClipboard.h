// Lines of text to the clipboard as one CF_TEXT block, each line ending in CR LF, with the window as the
// clipboard's owner while it is written. A failed step frees the block and leaves the clipboard as it was;
// nothing is reported.
#pragma once

#include <vector>

#include "FwString.h"
#include "Wnd.h"

void CopyLinesToClipboard(CWnd* owner, const std::vector<CString>& lines);
