// Texts of this library's string table (progress captions and reports, ids 6101 to 6177).
#pragma once

#include "FwString.h"
#include "WinTypes.h"

// The text of a string id through the application's resource lookup; empty when no table has it.
CString ImgLoadString(UINT id);

// A restoration caption: withPlane (formatted with the plane number, then the pass when pass > 0) for a
// plane number above 0, else plain (formatted with the pass when pass > 0).
CString PlaneText(UINT plain, UINT withPlane, int planeNumber, int pass);
