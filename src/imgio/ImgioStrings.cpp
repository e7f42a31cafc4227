/*
 * Registers the library's resources and passes string lookups to the framework.
 */
#include "ImgioStrings.h"

#include "Resources.h"

AFX_REGISTER_RESOURCES("imgio")

CString IoLoadString(UINT id)
{
    return AfxLoadString(id);
}
