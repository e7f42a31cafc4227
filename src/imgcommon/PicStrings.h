// Texts of the image dialog framework's string table.
#pragma once

#include "FwString.h"
#include "WinTypes.h"

enum : UINT {
    IDS_PIC_TITLE_EXISTS = 7098,
    IDS_PIC_SIZE_POSITIVE = 7099,
    IDS_PIC_TITLE_DUPLICATE = 7100,
    IDS_PIC_VALUE_POSITIVE = 7101,
    IDS_PIC_MAKING_UNDO = 7102,
    IDS_PIC_PREPARING = 7103,
    IDS_PIC_NO_MEMORY = 7104,
    IDS_PIC_MAKING_IMAGE = 7105,
    IDS_PIC_NO_MEMORY_VM = 7106,
    IDS_PIC_PREVIEW_OFF = 7107,
    IDS_PIC_RANGE_0_100 = 7180,
    IDS_PIC_FILE_SECTION = 7181,  // "General"
    IDS_PIC_FILE_ID = 7182,
    IDS_PIC_FILE_VERSION = 7183,
    IDS_PIC_FILE_OWNER_NAME = 7184,  // the owner written unless one is given
    IDS_PIC_FILE_OWNER = 7185,
    IDS_PIC_PROC_FAILED = 7186,      // %s: the dialog's caption
    IDS_PIC_RANGE_0_3000 = 7187,
    IDS_PIC_TITLES_EXHAUSTED = 7188,  // %s: the name asked for
    IDS_PIC_MATCHING_BEYOND = 7189,   // the matching found no place within its range
    IDS_PIC_MATCHING_UNPLACED = 7190,  // the other image's light did not place it
    IDS_PIC_MATCHING_PATTERN = 7191,   // the chip's fixed pattern outweighed its stars
};

// The text of a string id through the application's resource lookup; empty when no table has it.
CString PicLoadString(UINT id);
