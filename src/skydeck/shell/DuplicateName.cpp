/*
 * Works out a free name for a copy of a file by pure string work; the only outside knowledge is
 * the caller's taken() test.
 */
#include "DuplicateName.h"

#include <algorithm>
#include <cctype>

DuplicatePath SplitDuplicatePath(const CString& path)
{
    DuplicatePath parts;
    // ReverseFind gives -1 for a missing separator, so a bare file name yields an empty folder and
    // is kept whole.
    const int slash = std::max(path.ReverseFind('/'), path.ReverseFind('\\'));
    parts.folder = path.Left(slash + 1);
    CString name = path.Mid(slash + 1);
    // Searching the name alone keeps a dot in a folder from counting as the extension's.
    if (const int dot = name.ReverseFind('.'); dot >= 0) {
        parts.ext = name.Mid(dot);
        name = name.Left(dot);
    }
    parts.base = name;
    return parts;
}

CString StripCopyNumber(const CString& base)
{
    int i = base.GetLength();
    while (i > 0 && std::isdigit(static_cast<unsigned char>(base[i - 1]))) --i;
    // For "M42-3", i stops at 4, base[3] is the hyphen and Left(3) gives "M42".
    const bool digits = i < base.GetLength();
    // The hyphen must follow something: "-5" is a name of its own.
    if (digits && i >= 2 && base[i - 1] == '-') return base.Left(i - 1);
    return base;
}

CString ProposeDuplicateStem(const DuplicatePath& parts, const std::function<bool(const CString& path)>& taken)
{
    // Ends only when taken() returns false, so a test that always answers true would loop on.
    for (int n = 1;; ++n) {
        CString stem;
        stem.Format("%s-%d", parts.base.GetString(), n);
        if (!taken(parts.drive + parts.folder + stem + parts.ext)) return stem;
    }
}
