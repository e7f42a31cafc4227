// An edit control that shows its text in a colour of its own on a system-colour background: the maximum
// and minimum values of the pixel-information windows and the thresholds of their settings dialog.
#pragma once

#include "Controls.h"
#include "GdiObject.h"
#include "WndMsgMap.h"

class CDC;

class CColorEdit : public CEdit {
public:
    CColorEdit() = default;
    ~CColorEdit() override = default;

    // Takes over the dialog's control id with the background of system colour sysColour.
    BOOL Attach(UINT id, CWnd* parent, int sysColour);
    void SetTextColour(COLORREF colour, BOOL repaint);
    COLORREF GetTextColour() const { return m_TextColour; }
    COLORREF GetBackColour() const { return m_BackColour; }

protected:
    // The brush follows the system colour, so a change of the system colours shows at the next request.
    afx_msg CBrush* OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    DECLARE_MESSAGE_MAP()

private:
    int m_nSysColour = 15;
    CBrush m_Brush;
    COLORREF m_BackColour = 0;
    COLORREF m_TextColour = 0;
};
