/*
 * Registers the module's resources and looks up its texts by id.
 */
#include "HeaderStrings.h"

#include "Resources.h"

AFX_REGISTER_RESOURCES("headerdlg")

CString HeaderString(UINT id)
{
    return AfxLoadString(id);
}
