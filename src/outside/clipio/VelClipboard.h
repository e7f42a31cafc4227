// Images on the system clipboard.
//
// Results are 0 or a file-error code: 22 the clipboard holds no image (the caller shows its own message),
// 6 out of memory, 11 a bitmap this library does not take. Calls from a worker thread are carried out
// on the user-interface thread, which must be serving its events.
#pragma once

#include "Image.h"
#include "WinTypes.h"

class CVelClipboard {
public:
    // The clipboard image as an 8-bit image: 1 plane when every pixel is grey, else 3 planes (R, G, B);
    // levels 0 and 255, format text "Clipboard".
    static int Read(CImage* image, HWND window, const char* text);
    // Puts a packed 24- or 32-bit bitmap (header, rows bottom-up or top-down, 4-byte padded, BGR) on the
    // clipboard. The bitmap block becomes ours in every case, success or failure, and is freed here.
    static int Write(CImage* image, HDIB dib, HWND window, const char* text);
    // Whether the clipboard holds an image.
    static BOOL IsReadable();
};
