// Where the observing-site data lives: the coastlines, the time-zone picture and the elevation folder,
// made once by tools/site-data into <share>/site. Tests and the gallery point it elsewhere.
#pragma once

#include <string>

// <share>/site, or the folder set by SiteSetDataDir.
std::string SiteDataDir();
// An empty path returns to the default.
void SiteSetDataDir(const std::string& dir);
