/*
 * Fetches a dialog text by its id from the application's resources.
 */
#include "CamDlgStrings.h"

#include "Resources.h"

CString CamDlgString(UINT id) { return AfxLoadString(id); }
