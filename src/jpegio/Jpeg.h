// JPEG files into and out of the image container, in 8-bit samples.
//
// Read: always a 3-plane 8-bit image (a greyscale file gives three equal planes), levels 0 and 255 (own
// levels), read-with bits 24 and planes 0; the format text tells progressive and Exif apart ("JPEG",
// "JPEG (ﾌﾟﾛｸﾞﾚｯｼﾌﾞ)", "JPEG(Exif)", "JPEG(ﾌﾟﾛｸﾞﾚｯｼﾌﾞ,Exif)"). The Exif block, when there is one, becomes
// FITS cards and camera fields (CExif).
// Write: a 1- or 3-plane 8-bit image as an RGB file; the old file is replaced only when the new one is
// complete.
//
// Progress: WM_STATUS_BAR_GAUGE to window (none when null): start with text, the percentage
// (row x 100 + 100) / height whenever it changes, end (wParam 2, lParam 0). From a worker thread it is
// posted.
//
// Results: 0 or a file-error code: read 3 cannot be opened, 6 out of memory, 9 decoder error (also a
// header promising far more pixels than the file can hold); write 2 cannot be created, 8 encoder error
// (also an image that is not 8-bit with 1 or 3 planes), 10 the file could not be written or put in place
// (a full disk). libjpeg's messages are never printed.
#pragma once

#include "FwObject.h"
#include "FwString.h"
#include "Image.h"
#include "WinTypes.h"

class CJpeg : public CObject {
public:
    ~CJpeg() override = default;

    static int Read(CImage* image, const char* path, HWND window, const char* text);
    // quality 0..100 (libjpeg's scale, baseline tables forced); progressive nonzero writes the library's
    // simple progression.
    static int Write(CImage* image, const char* path, int quality, int progressive, HWND window,
                     const char* text);
    // 1 when format contains the progressive format text "JPEG (ﾌﾟﾛｸﾞﾚｯｼﾌﾞ)", else 0 (so the Exif form
    // "JPEG(ﾌﾟﾛｸﾞﾚｯｼﾌﾞ,Exif)" gives 0).
    static int GetProgressiveMode(const CString& format);
};
