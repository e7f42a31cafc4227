/*
 * Registers the "imgdlg" resources and loads the dialogs' texts by id.
 */
#include "ImgDlgStrings.h"

#include "Resources.h"

AFX_REGISTER_RESOURCES("imgdlg")

CString ImgDlgString(UINT id)
{
    return AfxLoadString(id);
}
