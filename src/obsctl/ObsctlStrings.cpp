#include "ObsctlStrings.h"

#include "Resources.h"

AFX_REGISTER_RESOURCES("obsctl")

CString ObsctlString(UINT id)
{
    (void)fw_resourcesRegistered;
    CString text;
    if (!text.LoadString(id)) text.Empty();
    return text;
}
