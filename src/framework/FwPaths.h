// Where the program finds itself, the data it ships and the user's folders. Paths use '/' and carry no
// trailing slash.
#pragma once

#include "FwString.h"
#include "WinTypes.h"

// Folder of the running executable.
CString AfxGetProgramDir();
// Data the program ships: $SKYDECK_SHARE_DIR when set, else <program folder>/../share/skydeck.
CString AfxGetShareDir();
// What the program writes for the user: $XDG_DATA_HOME (default ~/.local/share) + /Kestrone/Orbivane,
// created when missing.
CString AfxGetUserDataDir();
// Settings files: $XDG_CONFIG_HOME (default ~/.config) + /Kestrone. Not created here; the settings store
// creates it when it first writes.
CString AfxGetConfigDir();

// Full path of the executable (any instance handle names the one program). Returns the number of bytes
// copied without the terminator; when the buffer is too small the path is cut to size - 1 bytes, still
// terminated, and size is returned. 0 on failure or a null/empty buffer.
DWORD GetModuleFileName(HINSTANCE instance, char* buffer, DWORD size);
