// The file-error box: one Japanese text per file-error code of the format libraries, then the path.
//   0 success, 1 cannot be read, 2 cannot be created, 3 cannot be opened, 4 no camera / transfer failed,
//   5 file short or damaged, 6 out of memory, 7 not a parameter file of this kind, 8 encoder error,
//   9 decoder error, 10 write error, 11 data layout not supported, 12 no reader or writer for the type,
//   17 the type cannot be written, 22 cancelled; any other code gets a generic text with its number.
#pragma once

#include "FwString.h"
#include "WinTypes.h"

// A modal box owned by window (none when null or no longer a window), with caption title, the text of
// code, a blank line and path when path is not empty, the icon given and one OK button. Returns after the
// user closed it. From a worker thread the box is shown on the user-interface thread and the caller waits.
// (A window handle is the framework window object, so this one function serves callers holding either.)
void FileioMsgBox(HWND window, int code, const char* title, const char* path, UINT icon);

// The message text of a code, without the path.
CString FileioMsgText(int code);
