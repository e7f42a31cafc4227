// Texts of the header and information dialogs' string table (res/strings.txt).
#pragma once

#include "FwString.h"
#include "WinTypes.h"

enum : UINT {
    IDS_INFO_FILE_NAME = 9104,      // %s: name and extension
    IDS_INFO_FOLDER = 9105,         // %s: drive and folder
    IDS_INFO_FILE_HEADING = 9106,
    IDS_INFO_INTEGER_BITS = 9107,   // %d
    IDS_INFO_REAL_BITS = 9108,      // %d
    IDS_INFO_FORMAT = 9109,
    IDS_INFO_SIZE = 9110,           // %d width, %d height
    IDS_INFO_IMAGE_HEADING = 9111,
    IDS_INFO_COLOR = 9112,
    IDS_INFO_MONO = 9113,
    IDS_INFO_LEVEL = 9114,          // 9115..9117: red, green, blue
    IDS_INFO_PIXEL = 9118,          // 9119..9121: red, green, blue
    IDS_HEADER_ADD = 9122,
    IDS_HEADER_EDIT = 9123,
    IDS_INFO_CREATED = 9124,        // strftime pattern with %%s for the weekday
    IDS_INFO_WRITTEN = 9125,
    IDS_INFO_ACCESSED = 9126,
    IDS_INFO_READ_ONLY = 9127,
    IDS_INFO_BYTES = 9128,          // %s bytes
    IDS_INFO_KB = 9129,             // %s KB, %s bytes
    IDS_INFO_MB = 9130,
    IDS_INFO_REFERENCE_CENTRE = 9131,  // %.1f x, %.1f y
    IDS_INFO_REFERENCE = 9132,
    IDS_INFO_SUNDAY = 9133,         // 9133..9139: Sunday to Saturday
    IDS_INFO_PLANES = 9142,         // %d
    IDS_INFO_GAUGE = 9143,
    IDS_INFO_EXPOSURE_HEADING = 9144,
    IDS_INFO_START_LOCAL = 9145,
    IDS_INFO_START_UT = 9146,
    IDS_INFO_MID_LOCAL = 9147,
    IDS_INFO_MID_UT = 9148,
    IDS_INFO_EXPOSURE = 9150,       // %.2f seconds
    IDS_INFO_EXPOSURE_STACKED = 9151,  // %.2f total, %.2f each, %d frames
    IDS_INFO_CAMERA = 9152,         // %s maker, %s model
    IDS_INFO_SHUTTER = 9153,        // %s speed, %s F-number
    IDS_INFO_CREATED_UNKNOWN = 9154,  // a file system that keeps no birth time
    IDS_CARD_CHARACTER = 9160,      // %s: the card typed
    IDS_CARD_LENGTH = 9161,
    IDS_CARD_KEYWORD = 9162,
    IDS_CARD_INDICATOR = 9163,
    IDS_CARD_QUOTE = 9164,
    IDS_CARD_VALUE = 9165,
};

// The text of a string id through the application's resource lookup; empty when no table has it.
CString HeaderString(UINT id);
