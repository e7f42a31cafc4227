// Texts of the site dialogs' string table (res/strings.txt).
#pragma once

#include "FwString.h"
#include "WinTypes.h"

// Registry sections and values of the city dialogs' placements.
constexpr UINT IDS_SITE_SECTION_CITY = 7217;
constexpr UINT IDS_SITE_SECTION_ADDCITY = 7219;
constexpr UINT IDS_SITE_SECTION_EDITCITY = 7221;
constexpr UINT IDS_SITE_SECTION_EDITFOLDER = 7223;
constexpr UINT IDS_SITE_WINDOWPOS = 7218;

constexpr UINT IDS_SITE_LNG_RANGE = 13950;
constexpr UINT IDS_SITE_MIN_RANGE = 13951;
constexpr UINT IDS_SITE_LAT_RANGE = 13952;
constexpr UINT IDS_SITE_ALT_RANGE = 13953;
constexpr UINT IDS_SITE_TZ_RANGE = 13954;
constexpr UINT IDS_SITE_TZMIN_RANGE = 13955;
constexpr UINT IDS_SITE_ALT_RANGE_CITY = 13956;
constexpr UINT IDS_SITE_ASK_DEFAULT = 13957;  // printf form: the site, then the question
constexpr UINT IDS_SITE_NO_MAP = 13958;
constexpr UINT IDS_SITE_LOADING = 13959;
constexpr UINT IDS_SITE_ASK_SAVE = 13960;
constexpr UINT IDS_SITE_ASK_DELETE_FOLDER = 13961;  // %1: the folder's name
constexpr UINT IDS_SITE_ASK_DELETE_CITY = 13962;    // %1: the city's name
// The city editor's OK check, one line per failed check.
constexpr UINT IDS_SITE_CHECK_LNG = 13963;
constexpr UINT IDS_SITE_CHECK_LNG_MIN = 13964;
constexpr UINT IDS_SITE_CHECK_LAT = 13965;
constexpr UINT IDS_SITE_CHECK_LAT_MIN = 13966;
constexpr UINT IDS_SITE_CHECK_ALT = 13967;
constexpr UINT IDS_SITE_CHECK_TZ = 13968;
constexpr UINT IDS_SITE_CHECK_TZ_MIN = 13969;
constexpr UINT IDS_SITE_ROOT = 13970;
constexpr UINT IDS_SITE_NAME_EMPTY = 13971;
constexpr UINT IDS_SITE_NAME_MARK = 13972;
constexpr UINT IDS_SITE_NAME_LONG = 13973;
constexpr UINT IDS_SITE_TRUNCATED = 13974;     // printf form: folders, cities
constexpr UINT IDS_SITE_ASK_SAVE_SHORT = 13975;
constexpr UINT IDS_SITE_SAVE_FAILED = 13976;   // printf form: path and reason
constexpr UINT IDS_SITE_LIST_FULL = 13977;

CString SiteDlgString(UINT id);
