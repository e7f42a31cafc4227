#include "ImgDlgStrings.h"

#include "Resources.h"

AFX_REGISTER_RESOURCES("imgdlg")

CString ImgDlgString(UINT id)
{
    (void)fw_resourcesRegistered;
    return AfxLoadString(id);
}
