/*
 * Registers the graph library's resources and looks up its texts.
 */
#include "GraphStrings.h"

#include "Resources.h"

AFX_REGISTER_RESOURCES("graphdlg")

CString GraphString(UINT id)
{
    return AfxLoadString(id);
}
