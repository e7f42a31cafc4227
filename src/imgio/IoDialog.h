// Base of this library's settings dialogs: a modal dialog from one of imgio's templates that comes back
// where the user last left it (the placement is kept in the registry under section/"Position").
#pragma once

#include "Dialog.h"
#include "FwString.h"

class CIoPlacedDialog : public CDialog {
public:
    CIoPlacedDialog(UINT templateId, const char* placementSection);

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    const char* m_placementSection;
};

// Puts a window that is about to be shown where section/"Position" says; withSize also takes the stored
// size. The window's show state is not touched, so a modal dialog stays modal.
int IoRestorePlacement(CWnd* window, const char* section, bool withSize);

// A level typed into the edit beside a 1..10 slider: 1 with *value set when text is a whole number
// written with digits only (leading zeros allowed), else 0.
int IoParseLevelText(const CString& text, int* value);
