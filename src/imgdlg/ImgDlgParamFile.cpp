/*
 * Serves the Load and Save buttons in two steps: one function obtains the path, the other checks
 * the identity the dialog reads from its file and shows the error box itself when it refuses.
 */
#include "ImgDlgParamFile.h"

#include "App.h"
#include "CommonDialogs.h"
#include "FileioMsg.h"
#include "ImgDlgStrings.h"
#include "MsgBox.h"
#include "NumericDDX.h"
#include "PicDialog.h"
#include "PicStrings.h"

namespace {

constexpr int kWrongFileError = 7;

}  // namespace

BOOL AskParamFile(BOOL save, UINT filterId, const char* nameFormat, int counter, CString& path)
{
    CString name;
    if (save && nameFormat) name.Format(nameFormat, counter);
    CFileDialog dialog(!save, "txt", save ? name.GetString() : nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       ImgDlgString(filterId), nullptr);
    // On cancel path is left untouched, so the caller must look at the result first.
    if (dialog.DoModal() != IDOK) return FALSE;
    path = dialog.GetPathName();
    return TRUE;
}

BOOL AcceptParamFile(CPicDialog& dialog, const CString& fileId, const CString& version)
{
    CString id, fileVersion, owner;
    // An empty version is refused before any number is compared. With version "1.0", a file saying
    // "1.0" passes and "1.1" does not.
    dialog.GetParamFileProperty(id, fileVersion, owner);
    // Versions are numbers ("1.0"): a file from a newer dialog may hold values this one cannot read.
    const BOOL ours = owner == PicLoadString(IDS_PIC_FILE_OWNER_NAME) && id == fileId && !fileVersion.IsEmpty() &&
                      NumericTextToDouble(fileVersion) <= NumericTextToDouble(version);
    if (!ours) FileioMsgBox(AfxGetMainWnd(), kWrongFileError, AfxGetAppName(), "", MB_ICONEXCLAMATION);
    return ours;
}
