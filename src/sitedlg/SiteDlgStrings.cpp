#include "SiteDlgStrings.h"

#include "Resources.h"

CString SiteDlgString(UINT id) { return AfxLoadString(id); }
