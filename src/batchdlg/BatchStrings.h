// Texts of the batch dialogs' string table (res/strings.txt).
#pragma once

#include <vector>

#include "FwString.h"
#include "WinTypes.h"

constexpr UINT IDS_BATCH_ADD = 11106;                 // "加算"
constexpr UINT IDS_BATCH_AVERAGE = 11110;             // "加算平均"
constexpr UINT IDS_BATCH_DARK_SIZE = 11124;
constexpr UINT IDS_BATCH_FLAT_SIZE = 11125;
constexpr UINT IDS_BATCH_MEDIAN = 11134;              // "中央値"
constexpr UINT IDS_BATCH_OVERWRITE = 11135;
constexpr UINT IDS_BATCH_FILES_EXIST = 11136;
constexpr UINT IDS_BATCH_NO_FOLDER = 11137;
constexpr UINT IDS_BATCH_NEW_IMAGE = 11167;
constexpr UINT IDS_BATCH_ABORT = 11171;               // OK button text while running
constexpr UINT IDS_BATCH_OK = 11172;
constexpr UINT IDS_BATCH_DISCARD_NEW = 11183;
constexpr UINT IDS_BATCH_CLOSE_OPENED = 11184;
constexpr UINT IDS_BATCH_COUNT = 11185;               // "[ %d枚 ]"
constexpr UINT IDS_BATCH_SHOW_SAMPLE = 11186;
constexpr UINT IDS_BATCH_HIDE_SAMPLE = 11187;
constexpr UINT IDS_BATCH_DESKTOP = 11188;
constexpr UINT IDS_BATCH_CHOOSE_IMAGE_FOLDER = 11189;
constexpr UINT IDS_BATCH_CHOOSE_SAVE_FOLDER = 11190;
constexpr UINT IDS_BATCH_SUMMARY = 11400;             // how many of the listed images were processed
constexpr UINT IDS_BATCH_SUMMARY_FAILED = 11401;      // the same when some could not be
constexpr UINT IDS_BATCH_PIXEL_SCALE_ZERO = 11402;    // a pixel scale of 0 gives no motion
constexpr UINT IDS_BATCH_FOLDER_CAPTION = 11403;      // caption of the folder browser
constexpr UINT IDS_BATCH_LEFT_OUT = 11404;            // %s: the entries the matching found beyond its range
constexpr UINT IDS_BATCH_LEFT_OUT_MORE = 11405;       // %d: how many more than the list shows
constexpr UINT IDS_BATCH_STOPPED = 11406;             // %s: the files a stopped run wrote
constexpr UINT IDS_BATCH_STOPPED_NONE = 11407;        // a stopped run that wrote no file
constexpr UINT IDS_BATCH_LEFT_OUT_UNPLACED = 11408;   // %s: the entries whose light did not place them
constexpr UINT IDS_BATCH_LEFT_OUT_PATTERN = 11409;    // %s: the entries the chip's fixed pattern outweighed

// The text of a string id through the application's resource lookup; empty when no table has it.
CString BatchString(UINT id);
// The text of string id with the names for its %s, one a line; a list longer than a box holds ends with how
// many more there are.
CString BatchNamesText(UINT id, const std::vector<CString>& names);
