#include "ObsctlStrings.h"

#include "Resources.h"

AFX_REGISTER_RESOURCES("obsctl")

CString ObsctlString(UINT id)
{
    (void)fw_resourcesRegistered;
    return AfxLoadString(id);
}
