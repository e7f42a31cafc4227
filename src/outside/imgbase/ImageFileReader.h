// The outer step of a file-format reader, shared by the libraries whose readers are plain C++: the path is
// put in '/' form, a failed read leaves the image empty, and running out of memory gives file-error code 6
// instead of an exception leaving the library. Also the first step most readers take: making sure the path
// names a regular file, and reading it whole.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "AtomicFile.h"
#include "Image.h"
#include "WinTypes.h"

// Fills image from the file at path; 0 or a file-error code.
using ImageFileReader = int (*)(CImage* image, const std::string& path, HWND window, const char* text);

// read is an ImageFileReader or any callable of that form. A null image or path gives 3 (the file cannot be
// opened) and leaves the image untouched.
template <typename Read>
int RunImageFileReader(Read read, CImage* image, const char* path, HWND window, const char* text)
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

// True when path names a regular file, with its size in *size when size is given. Only regular files are
// read: opening a pipe or a device could wait forever.
inline bool IsRegularFile(const std::string& path, std::int64_t* size = nullptr)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (size) *size = static_cast<std::int64_t>(st.st_size);
    return true;
}

// The whole of the regular file at path into *bytes. 0, 3 (not a regular file, or it cannot be opened) or
// 5 (it could not be read to its end). A file too large for memory throws std::bad_alloc, with the file
// closed.
inline int ReadWholeFile(const std::string& path, std::vector<BYTE>* bytes)
{
    if (!IsRegularFile(path)) return 3;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 3;
    int code = 0;
    struct stat st {};
    try {
        if (::fstat(::fileno(f), &st) != 0) {
            code = 3;
        } else {
            bytes->resize(static_cast<std::size_t>(st.st_size));
            if (!bytes->empty() && std::fread(bytes->data(), 1, bytes->size(), f) != bytes->size()) code = 5;
        }
    } catch (...) {
        std::fclose(f);
        throw;
    }
    std::fclose(f);
    return code;
}
