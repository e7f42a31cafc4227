// The object search's and today's data texts, by string id.
#pragma once

#include "FwString.h"

CString FindString(UINT id);
// The text of id formatted with one text argument ("%s").
CString FindFormat(UINT id, const char* argument);
