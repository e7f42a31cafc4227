// Texts of this library's string table.
#pragma once

#include "FwString.h"
#include "WinTypes.h"

enum : UINT {
    IDS_IO_FORMAT_JPEG = 3126,
    IDS_IO_FORMAT_JPEG_PROGRESSIVE = 3127,
    IDS_IO_SBIG_NOT_SBIG = 3128,
    IDS_IO_SBIG_WRONG_TYPE = 3129,
    IDS_IO_SBIG_CHANGED = 3130,
    IDS_IO_SBIG_COLOR = 3131,
    IDS_IO_FORMAT_FITS = 3135,
    IDS_IO_FORMAT_BMP = 3140,
    IDS_IO_READING = 3146,
    IDS_IO_SAVING = 3147,
    IDS_IO_CHANGING_BITS = 3148,
    IDS_IO_FROM_CLIPBOARD = 3149,
    IDS_IO_TO_CLIPBOARD = 3150,
    IDS_IO_READING_DARK = 3153,
    IDS_IO_READING_FLAT = 3154,
    IDS_IO_CONVERTING = 3167,
    IDS_IO_FORMAT_PNG = 3169,
    IDS_IO_FROM_CAMERA = 3172,
};

// The text of a string id through the application's resource lookup; empty when no table has it.
CString IoLoadString(UINT id);
