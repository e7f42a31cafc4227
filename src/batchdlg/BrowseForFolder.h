// The folder browser of the batch dialogs: the shell's folder chooser started in a given folder, with the
// path of the folder in view as its status text, shortened from the front when it is wider than the
// browser.
#pragma once

#include <functional>

#include "FwString.h"
#include "WinTypes.h"

class CComboDirectory;
class CWnd;

// The chosen folder's path; "" when the user cancelled or the browser could not be used. root: the
// folder above which the user cannot climb ("" or an unknown name: no limit); start: the folder
// selected first ("" or an unknown folder: none).
CString BrowseForFolder(CWnd* owner, const CString& start, const CString& root, const CString& title, UINT flags);

// The picker that CComboDirectory uses in the batch dialogs: the browser with the desktop as root and the
// save-folder title.
CString BrowseSaveFolder(CComboDirectory& combo, const CString& start);

// path as it fits into width pixels: unchanged when textWidth(path) fits, else
// (length x excess / text width) + 3 characters dropped from the front and "..." put there.
CString ElideFolderPath(const CString& path, int width, const std::function<int(const CString&)>& textWidth);
