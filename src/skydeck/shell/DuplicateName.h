// Naming a duplicate of an image: the source's path split into its parts, a trailing copy number taken
// off the base name, and the first "base-n" whose path no open document has.
#pragma once

#include <functional>

#include "FwString.h"

struct DuplicatePath {
    CString drive;   // always empty on this system; kept so drive + folder + name rebuilds the path
    CString folder;  // up to and with the last separator
    CString base;    // the file name without its extension
    CString ext;     // from the last dot on, with the dot
};

DuplicatePath SplitDuplicatePath(const CString& path);

// "M42-3" -> "M42"; "12", "-5" and "M42-" stay as they are.
CString StripCopyNumber(const CString& base);

// base + "-n" with the smallest n from 1 whose path (drive + folder + it + extension) taken() refuses.
CString ProposeDuplicateStem(const DuplicatePath& parts, const std::function<bool(const CString& path)>& taken);
