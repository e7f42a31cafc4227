#include "PicStrings.h"

#include "Resources.h"

AFX_REGISTER_RESOURCES("imgcommon")

CString PicLoadString(UINT id)
{
    (void)fw_resourcesRegistered;
    CString text;
    if (!text.LoadString(id)) text.Empty();
    return text;
}
