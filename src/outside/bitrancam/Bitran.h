// Bitran camera frames: the raw frame files (a text header "BITRAN-RAW 1", one "key=value" line per
// parameter, "END", then width x height 16-bit little-endian samples) and their conversion into the
// final image.
//
// Results are 0 or a file-error code: 3 the file cannot be opened, 5 it is short or damaged, 6 out of
// memory, 11 not such a file, or parameters the converter does not take.
#pragma once

#include "BitranParam.h"
#include "FwString.h"
#include "Image.h"
#include "WinTypes.h"

class CBitran {
public:
    // A raw frame (16-bit unsigned, 1 plane) and its parameters; calibration file names relative to the
    // frame's folder are made full paths. Every header line is kept as a card "COMMENT [BITRAN]<line>".
    static int Read(CImage* image, const char* path, CBitranParam* param, HWND window, const char* text);
    // A calibration frame: the same file, its parameters not wanted.
    static int Read(CImage* image, const char* path, HWND window, const char* text);
    // The final image in place: the sensor frame cropped by the disuse width and height, mirrored when
    // asked, then for colour demosaiced (bilinear; high-res 0 makes one pixel per 2 x 2 cell) into a
    // 3-plane float image. Default levels afterwards.
    static int Conversion(CImage* image, CBitranParam* param, HWND window, const char* text);
    // convertFlag nonzero: the calibration frame was stored converted, so the image being calibrated gets
    // the same crop and mirror now (from what its own file said); Conversion then leaves them out.
    static int DlkFltCorrection(CImage* image, int convertFlag, HWND window, const char* text);
    // Pixel corrections of a camera head from the shipped table "bitranhead.txt" (tab-separated: camera
    // name, label, value, text); 1 and the value and text when the head is listed, else 0.
    static int ReadHeadInfo(const char* text1, const char* text3, int* value, CString* text);
};
