// A camera frame as a float image: the layout a transfer describes, the image made ready for it, the
// 16-bit words turned into samples and the marks of a frame that came from the camera (the camera pseudo
// format). The camera worker and the observation controller read frames through these, each with its own
// transfer.
#pragma once

#include "WinTypes.h"

class CBitranParam;
class CCcdImage;
class CImage;

class CCcdFrame {
public:
    // The original file name and format a camera frame carries.
    static constexpr const char* kFileName = "CCDｶﾒﾗ";
    static constexpr const char* kFormat = "CCD";

    // The planes of the frame info describes (three for a Bitran colour head), filling param for the
    // Bitran converter the caller runs next. vendor: CCcdCtrl's vendor code; binningX: the exposure's
    // horizontal binning (1 is the high-resolution colour read).
    static int Planes(const CCcdImage& info, int vendor, int binningX, CBitranParam* param);
    // Makes image a 32-bit float image of the frame's size with no header cards; 0 done, 6 out of memory.
    static int Prepare(CImage* image, const CCcdImage& info, int planes, HWND window, const char* text);
    // Copies width x height words, row by row, into the first plane of a prepared image.
    static void WordsToSamples(CImage* image, const WORD* words);
    // After a good read: default levels, the camera pseudo format, 16 bits per sample originally.
    // saveable: whether the frame may be saved in its own format.
    static void MarkRead(CImage* image, int planes, int saveable);
};
