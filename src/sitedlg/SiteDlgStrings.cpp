/*
 * Registers the site dialogs' text table and looks texts up by id.
 */
#include "SiteDlgStrings.h"

#include "Resources.h"

AFX_REGISTER_RESOURCES("sitedlg")

CString SiteDlgString(UINT id) { return AfxLoadString(id); }
