// Finding the program's data files, and the extension of a path.
#pragma once

#include "FwString.h"

class CVelPath {
public:
    CVelPath();
    ~CVelPath();

    // Finds a data file of the program by name and gives its full path ('/' separators). Looks in the
    // user's data folder first, then in the data the program ships, then beside the executable. A shipped
    // file that the program edits (the city list) is first copied to the user's data folder, so it is found
    // writable there. 0 when the file is nowhere; path is then left as it was.
    int VelSearchFile(CString name, CString& path);

    // The extension of a path with its dot (".wav"), or empty; separators may be '\' or '/'. The char form
    // writes at most 255 bytes and the terminator (callers pass 256 bytes).
    static void GetExtension(const char* path, char* extension);
    static void GetExtension(const char* path, CString& extension);
};
