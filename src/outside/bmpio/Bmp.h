// Windows bitmap files (BMP and DIB): reading into and writing from the image container.
//
// Results are 0 or a file-error code: 3 the file cannot be opened, 5 it is short, damaged or points
// outside itself, 6 out of memory, 2 the file cannot be created, 10 the write failed, 11 a layout this
// library does not read or write.
#pragma once

#include "Image.h"
#include "WinTypes.h"

class CBmp {
public:
    // 1/2/4/8-bit palette (RLE4 and RLE8 too), 16/32-bit (masks or the standard layout) and 24-bit files,
    // rows bottom-up or top-down, info headers of 12, 40, 52, 56, 64, 108 and 124 bytes, with or without
    // the file header. The image is 8-bit: 1 plane when every used palette entry is grey, else 3.
    static int Read(CImage* image, const char* path, HWND window, const char* text);
    // The image as the screen shows it through its display levels: bits 8 (a grey palette for 1 plane, the
    // fixed 3-3-2 palette for 3) or 24 (any other value gives 24). The old file is replaced only when the
    // new one is complete.
    static int Write(CImage* image, const char* path, int bits, HWND window, const char* text);
};
