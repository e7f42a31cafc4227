// What the desktop offers a program at start-up and later: the start-up calls of sockets, OLE, control
// hosting and shell registration (nothing to do here: they report success), opening a web address in the
// user's browser, and finding files by a name with wildcards.
#pragma once

#include <functional>

#include "FwString.h"
#include "WinTypes.h"

class CWnd;

BOOL AfxSocketInit();
BOOL AfxOleInit();
void AfxEnableControlContainer();

// Opens target with the verb "open" (or a null verb). Only web addresses (http: and https:) are opened,
// in the user's browser; anything else (a program, a file, another scheme) is refused. The result is
// above 32 on success, else an error code: SE_ERR_ACCESSDENIED for a refused target, SE_ERR_NOASSOC when
// the browser could not be started.
constexpr int SE_ERR_FNF = 2;
constexpr int SE_ERR_ACCESSDENIED = 5;
constexpr int SE_ERR_NOASSOC = 31;
INT_PTR ShellExecute(CWnd* owner, LPCSTR verb, LPCSTR target, LPCSTR parameters, LPCSTR directory, int show);
// Test seam: receives every address ShellExecute would open (returning whether it opened); empty restores
// the browser.
void AfxSetUrlOpener(std::function<bool(const CString& url)> opener);

// Files by name: the pattern's last part may hold "*" and "?". FindFirstFile answers the first match
// (INVALID_HANDLE_VALUE when none), FindNextFile the next ones; FindClose frees the search.
struct WIN32_FIND_DATA {
    DWORD dwFileAttributes = 0;
    char cFileName[MAX_PATH] = {};
};
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
struct AfxFindHandle;
using HFIND = AfxFindHandle*;
inline HFIND const INVALID_FIND_HANDLE = nullptr;
HFIND FindFirstFile(LPCSTR pattern, WIN32_FIND_DATA* data);
BOOL FindNextFile(HFIND search, WIN32_FIND_DATA* data);
BOOL FindClose(HFIND search);
