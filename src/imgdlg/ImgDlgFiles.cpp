/*
 * Asks for a parameter file, judges the identity texts read from one and reports a refusal. The
 * functions share no state, so the caller carries the path and texts between them.
 */
#include "ImgDlgFiles.h"

#include "App.h"
#include "CommonDialogs.h"
#include "FileioMsg.h"
#include "ImgDlgStrings.h"
#include "MsgBox.h"
#include "NumericDDX.h"
#include "PicStrings.h"

CString AskParamFile(BOOL save, UINT filterId, const CString& suggested, CWnd* parent)
{
    const CString filter = ImgDlgString(filterId);
    // CFileDialog takes TRUE for opening, hence the inverted flag.
    CFileDialog dialog(save ? FALSE : TRUE, "txt", save ? static_cast<const char*>(suggested) : nullptr,
                       OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter, parent);
    if (dialog.DoModal() != IDOK) return CString();
    return dialog.GetPathName();
}

bool ParamFileAccepted(const CString& owner, const CString& id, const CString& version, const char* ourId,
                       double ourVersion)
{
    // The comparison includes equality, so a file of exactly our own version passes.
    return owner == PicLoadString(IDS_PIC_FILE_OWNER_NAME) && id == ourId &&
           NumericTextToDouble(version) <= ourVersion;
}

void ParamFileRefused(int code) { FileioMsgBox(AfxGetMainWnd(), code, AfxGetAppName(), "", MB_ICONEXCLAMATION); }
