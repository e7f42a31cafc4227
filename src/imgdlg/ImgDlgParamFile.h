// Parameter files of the image dialogs' Load and Save buttons: INI texts whose section "General" names the
// owner ("Vimora"), the dialog's file id and its version, written and read through CPicDialog's
// parameter-file functions.
#pragma once

#include "FwString.h"
#include "WinTypes.h"

class CPicDialog;

// The file dialog of a Load (save FALSE) or Save button: text files (filter text of the string filterId),
// extension "txt"; a save suggests nameFormat with counter ("filter%d.txt"). FALSE when cancelled.
BOOL AskParamFile(BOOL save, UINT filterId, const char* nameFormat, int counter, CString& path);

// Before reading the dialog's parameter file: TRUE when it is ours, of this file id and of a version not
// newer than the dialog's. Otherwise the file is refused with the file error box (code 7) and nothing may
// be read.
BOOL AcceptParamFile(CPicDialog& dialog, const CString& fileId, const CString& version);
