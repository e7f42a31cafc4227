/*
 * Loads texts by string id and fills in one argument, a null one as empty.
 */
#include "FindStrings.h"

#include "Resources.h"

AFX_REGISTER_RESOURCES("finddlg")

CString FindString(UINT id)
{
    return AfxLoadString(id);
}

CString FindFormat(UINT id, const char* argument)
{
    CString text;
    text.Format(FindString(id), argument ? argument : "");
    return text;
}
