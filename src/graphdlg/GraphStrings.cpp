#include "GraphStrings.h"

#include "Resources.h"

AFX_REGISTER_RESOURCES("graphdlg")

CString GraphString(UINT id)
{
    (void)fw_resourcesRegistered;
    return AfxLoadString(id);
}
