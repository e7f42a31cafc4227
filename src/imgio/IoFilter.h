// Reading MFC filter strings ("description|patterns|description|patterns||"), shared by the open and save
// dialogs.
#pragma once

#include <utility>
#include <vector>

#include "FwString.h"

// (description, pattern list) pairs in order.
std::vector<std::pair<CString, CString>> IoSplitFilter(const char* filter);
// Joins pairs back into a filter string ending in "||".
CString IoJoinFilter(const std::vector<std::pair<CString, CString>>& filters);
// The text after the first '*' of each pattern of a ";"-separated list that holds one ("*.fts" gives
// ".fts"; patterns without '*' are left out).
std::vector<CString> IoPatternTails(const CString& patterns);
// The filter without the entries that no reader can open (by the type of their first pattern); entries
// for all files ("*.*") stay.
CString IoDropUnreadableFilters(const char* filter);
