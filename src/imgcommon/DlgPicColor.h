// The system's colour chooser: the framework's colour dialog with sixteen custom colours that persist in
// section "Color" ("CustomColorA" .. "CustomColorP", white until set). OK stores them; Cancel does not.
#pragma once

#include "CommonDialogs.h"
#include "FwString.h"
#include "RuntimeClass.h"

class CDlgPicColor : public CColorDialog {
    DECLARE_DYNAMIC(CDlgPicColor)
public:
    explicit CDlgPicColor(COLORREF initial = 0, DWORD flags = 0, CWnd* parent = nullptr);

    INT_PTR DoModal() override;

    CString m_strCaption;  // the window text when not empty
    COLORREF m_CustomColors[16];

    // The value name of custom colour i: "CustomColor" and the i-th letter of "ABCDEFGHIJKLNMOP".
    static CString CustomColorName(int index);

protected:
    BOOL OnInitDialog() override;
};
