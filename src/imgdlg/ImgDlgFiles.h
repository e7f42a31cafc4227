// Parameter files of the image dialogs (INI texts with an identity in section "General"): choosing one,
// accepting what was read from it, refusing it.
#pragma once

#include "FwString.h"
#include "WinTypes.h"

class CWnd;

// The standard file dialog for a parameter file: save (default extension "txt", the suggested name,
// hide-read-only and overwrite-prompt) or open, with the filter text of filterId. The chosen path, empty
// when cancelled.
CString AskParamFile(BOOL save, UINT filterId, const CString& suggested, CWnd* parent);
// Whether the identity read from a file is ours: owner "Vimora" and the id exactly, and a version no later
// than ours.
bool ParamFileAccepted(const CString& owner, const CString& id, const CString& version, const char* ourId,
                       double ourVersion);
// The file-error box for a refused parameter file: code 7 (another owner, kind or version) or 5 (damaged).
void ParamFileRefused(int code = 7);
