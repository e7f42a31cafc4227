// TIFF files: reading into and writing from the image container.
//
// Results are 0 or a file-error code: 3 the file cannot be opened, 5 it is short or damaged, 6 out of
// memory, 9 the decoder failed, 2 the file cannot be created, 10 the write failed, 11 a layout this
// library does not read or write.
#pragma once

#include "FwString.h"
#include "Image.h"
#include "WinTypes.h"

class CTiff {
public:
    // Grey, RGB or palette images of 1/2/4/8/16/32-bit integers or 32/64-bit floats, striped or tiled,
    // first directory only. 1/2/4-bit samples become 8-bit 0..255, palettes 3 planes (1 when grey),
    // extra samples are dropped.
    static int Read(CImage* image, const char* path, HWND window, const char* text);
    // compression 0 none, 1 LZW, 2 PackBits; byteOrder 0 little-endian ("II"), 1 big-endian ("MM").
    // 8/16-bit integer or 32-bit float images of 1 or 3 planes. The old file is replaced only when the
    // new one is complete.
    static int Write(CImage* image, const char* path, int compression, int byteOrder, HWND window,
                     const char* text);

    // From a format text made by GetFileFormatString: 0 none, 1 LZW, 2 PackBits.
    static int GetCompressionType(const char* formatText);
    // From a format text made by GetFileFormatString: 0 little-endian, 1 big-endian.
    static int GetByteOrderType(const char* formatText);
    // "TIFF", then " (LZW)" (tag 5) or " (PackBits)" (tag 32773), then " MM" for byte order 0x4D4D.
    static CString GetFileFormatString(int compressionTag, int byteOrderTag);
};
