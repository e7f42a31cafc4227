#include "BatchStrings.h"

#include "Resources.h"

AFX_REGISTER_RESOURCES("batchdlg")

CString BatchString(UINT id)
{
    (void)fw_resourcesRegistered;
    return AfxLoadString(id);
}
