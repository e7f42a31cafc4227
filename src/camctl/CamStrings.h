// Texts of this library's string table (camera messages, ids 5006 to 5010).
#pragma once

#include "FwString.h"
#include "WinTypes.h"

constexpr UINT IDS_CCD_OS_UNSUPPORTED = 5006;
constexpr UINT IDS_CCD_OS_UNSUPPORTED_MODEL = 5007;
constexpr UINT IDS_CCD_NO_AUTOGUIDE = 5008;
constexpr UINT IDS_CCD_FIRMWARE_TOO_OLD = 5009;
constexpr UINT IDS_CCD_BJ42_NEEDS_BPU04 = 5010;

// The text of a string id; empty when no table has it.
CString CamLoadString(UINT id);
