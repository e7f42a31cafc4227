// The city list file "velorr.obs": named observing sites in nested folders, one entry a line.
//
//   folder line   optional blanks, n "@" (n >= 1) and the name: a folder at depth n inside the folder last
//                 opened at depth n - 1 (the root is depth 0); the name is at most 40 bytes
//   end line      optional blanks and "#": closes the current folder
//   city line     69 bytes: name (columns 0-39, blank-padded), blank, longitude magnitude "%7.3f", "E" or
//                 "W", blank, latitude magnitude "%6.3f", "N" or "S", blank, altitude "%4d", blank, "+" or
//                 "-" and the zone's magnitude in hours "%05.2f"
//
// Names are code page 932 bytes in the file. Lines end in LF or CR LF when read and in CR LF when written;
// lines of more than 255 bytes are cut there, other lines are skipped, and so is a city line whose
// longitude (0..180), latitude (0..90), altitude (-999..9999) or zone (-12..+14) is no finite number
// of its range. A file with more folders or cities
// than the list holds is read up to the first one too many.
#pragma once

#include <functional>
#include <list>
#include <string>

#include "FwString.h"

constexpr int kCityMaxFolders = 2000;   // the root included
constexpr int kCityMaxCities = 10000;
constexpr int kCityNameBytes = 40;

struct CityRecord {
    CString name;
    double longitude = 0;  // east positive
    double latitude = 0;   // north positive
    double altitude = 0;   // metres
    double zone = 0;       // hours east of UT
};

struct CityNode {
    bool folder = true;
    CString name;     // a folder's name (the root's is not written)
    CityRecord city;  // a city's record
    std::list<CityNode> children;  // a list, so a node stays where it is while others are added
};

struct CityList {
    CityNode root;
    int folders = 1;  // the root included
    int cities = 0;
    bool truncated = false;  // the file held more than the list can
};

// Parses the bytes of a city list file; progress(lines read, folders + cities so far) after every 200th line.
CityList CityListParse(const std::string& bytes,
                       const std::function<void(int lines, int entries)>& progress = {});
// The file's bytes for a tree (CR LF line ends).
std::string CityListFormat(const CityNode& root);
// One city line without its line end.
std::string CityLine(const CityRecord& city);

// Why a name cannot be stored: empty when it can. A name may not begin with "@" or "#" (after blanks) and
// takes at most 40 bytes.
CString CityNameProblem(const CString& name);
