// Path helpers and the coordinate texts of the chart bar. Paths may use '\' or '/' as separators on
// input; results use '/'. char* outputs are written with at most PATHFMT_MAX_PATH bytes including the
// terminator; prefer the CString forms in new code.
#pragma once

#include "FwString.h"
#include "WinTypes.h"

constexpr int PATHFMT_MAX_PATH = 4096;

// The folder part of path, without a trailing separator except at the root ("/"); empty for an
// empty path or a bare file name.
void GetPathName(const char* path, char* folder);
void GetPathName(const CString& path, CString& folder);

// Replaces the extension of path's file name (adds one when there is none). extension may be given
// with or without its dot: ".$$E" and "$$E" give the same result.
void SetExtension(char* path, const char* extension);
void SetExtension(CString& path, const char* extension);

// TRUE when path names an existing regular file.
BOOL DoesFileExist(const char* path);

// Size of the file in bytes, -1 when it does not exist or cannot be read.
long long GetFileSizeByName(const char* path);

// Coordinate texts; mode 1 wide, 2 normal, 3 precise (any other mode is taken as 2). The value is
// rounded to the printed resolution before it is split, so seconds never print as 60.
//   RA (hours):         "05h34m31.94s" (1)  "05h34m31.9s" (2)  "05h34m31.940s" (3)
//   Latitude (deg):     "+22ﾟ00'52.2\"" (1) "+22ﾟ00'52\"" (2)  "+22ﾟ00'52.20\"" (3)
//   Longitude (deg):    "083ﾟ37'59.1\"" (1) "083ﾟ37'59\"" (2)  "083ﾟ37'59.09\"" (3); negative with a '-'
// ﾟ is the half-width degree mark of the chart texts (UTF-8 EF BE 9F).
CString CoordFormatRA(double hours, int mode);
CString CoordFormatLongitude(double degrees, int mode);
CString CoordFormatLatitude(double degrees, int mode);
