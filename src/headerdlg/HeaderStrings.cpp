#include "HeaderStrings.h"

#include "Resources.h"

AFX_REGISTER_RESOURCES("headerdlg")

CString HeaderString(UINT id)
{
    (void)fw_resourcesRegistered;
    return AfxLoadString(id);
}
