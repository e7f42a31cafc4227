#include "BatchStrings.h"

#include "Resources.h"

AFX_REGISTER_RESOURCES("batchdlg")

CString BatchString(UINT id)
{
    return AfxLoadString(id);
}
