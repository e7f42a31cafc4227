// The outer step of a file-format reader, shared by the libraries whose readers are plain C++: the path is
// put in '/' form, a failed read leaves the image empty, and running out of memory gives file-error code 6
// instead of an exception leaving the library.
#pragma once

#include <new>
#include <string>

#include "AtomicFile.h"
#include "Image.h"
#include "WinTypes.h"

// Fills image from the file at path; 0 or a file-error code.
using ImageFileReader = int (*)(CImage* image, const std::string& path, HWND window, const char* text);

// A null image or path gives 3 (the file cannot be opened) and leaves the image untouched.
inline int RunImageFileReader(ImageFileReader read, CImage* image, const char* path, HWND window, const char* text)
{
    if (!image || !path) return 3;
    try {
        const int code = read(image, AfxLocalPath(path), window, text);
        if (code) image->Empty();
        return code;
    } catch (const std::bad_alloc&) {
        image->Empty();
        return 6;
    }
}
