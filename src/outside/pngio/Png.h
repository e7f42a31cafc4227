// PNG files: reading into and writing from the image container.
//
// Results are 0 or a file-error code: 3 the file cannot be opened, 5 it is short or damaged, 6 out of
// memory, 9 the decoder failed, 2 the file cannot be created, 10 the write failed, 11 a layout this
// library does not read or write.
#pragma once

#include "Image.h"
#include "WinTypes.h"

class CPng {
public:
    // Every colour type and depth: grey and palette files become 8 bits (1 plane, or 3 for a colour
    // palette), 16-bit files stay 16-bit unsigned, alpha and transparency are dropped, gamma is ignored.
    static int Read(CImage* image, const char* path, HWND window, const char* text);
    // level 0..9 (clamped), interlace nonzero for Adam7, depth 8 or 16. An 8/16-bit unsigned image of that
    // depth is written as it stands; anything else is mapped through its display levels onto the depth
    // (onto 8 bits when depth is neither). 1 or 3 planes. The old file is replaced only when the new one
    // is complete.
    static int Write(CImage* image, const char* path, int level, int interlace, int depth, HWND window,
                     const char* text);
    // 1 when the format text names an interlaced file.
    static int GetInterlaceMode(const char* formatText);
};
