/*
 * Registers the imgcommon resources and looks up their texts by id.
 */
#include "PicStrings.h"

#include "Resources.h"

AFX_REGISTER_RESOURCES("imgcommon")

CString PicLoadString(UINT id)
{
    return AfxLoadString(id);
}
