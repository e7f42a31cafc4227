#include "PicStrings.h"

#include "Resources.h"

AFX_REGISTER_RESOURCES("imgcommon")

CString PicLoadString(UINT id)
{
    (void)fw_resourcesRegistered;
    return AfxLoadString(id);
}
