// String tables. Placeholder until the resource registry lands: no table knows any id yet.
#include "FwString.h"

BOOL CString::LoadString(UINT) { return FALSE; }
