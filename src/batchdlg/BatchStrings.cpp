/*
 * Looks up the batch dialogs' texts in the string table registered here and fills name lists into
 * them.
 */
#include "BatchStrings.h"

#include "Resources.h"

AFX_REGISTER_RESOURCES("batchdlg")

CString BatchString(UINT id)
{
    return AfxLoadString(id);
}

CString BatchNamesText(UINT id, const std::vector<CString>& names)
{
    constexpr size_t kNamesShown = 20;  // a longer list would not fit the box
    CString lines;
    for (size_t i = 0; i < names.size() && i < kNamesShown; ++i) lines += names[i] + "\n";
    // With 23 names, 20 are listed and the closing line gets 23 - 20 = 3.
    if (names.size() > kNamesShown) {
        CString more;
        more.Format(BatchString(IDS_BATCH_LEFT_OUT_MORE), static_cast<int>(names.size() - kNamesShown));
        lines += more + "\n";
    }
    CString text;
    text.Format(BatchString(id), lines.Left(lines.GetLength() - 1).GetString());
    return text;
}
