// Texts of the graph library's string table.
#pragma once

#include "FwString.h"
#include "WinTypes.h"

enum : UINT {
    IDS_GRAPH3D_CAPTURE = 10163,    // caption of the capture's new-image dialog
    IDS_GRAPH3D_FORMAT = 10180,     // read-from format of a captured surface
    IDS_GRAPH3D_NO_MEMORY = 10181,
    IDS_BLINK_COUNT = 10182,        // %d: entries of the blink list
    IDS_BLINK_START = 10183,
    IDS_BLINK_STOP = 10184,
    IDS_BLINK_PREPARING = 10185,    // progress text while the frames are prepared
};

// The text of a string id through the application's resource lookup; empty when no table has it.
CString GraphString(UINT id);
