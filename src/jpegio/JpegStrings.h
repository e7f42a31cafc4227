// Texts of this library's string table (ids 3501 to 3504: the format texts of JPEG files).
#pragma once

#include "FwString.h"
#include "WinTypes.h"

enum : UINT {
    IDS_JPEG_FORMAT = 3501,
    IDS_JPEG_FORMAT_PROGRESSIVE = 3502,
    IDS_JPEG_FORMAT_EXIF = 3503,
    IDS_JPEG_FORMAT_PROGRESSIVE_EXIF = 3504,
};

// The text of a string id; the built-in text when no table has it, so a format text is never empty.
CString JpegLoadString(UINT id);
