// An edit control that shows its text in a colour of its own on a system-colour background: the maximum
// and minimum values of the pixel-information windows and the thresholds of their settings dialog. Under a
// night style a colour that does not read on the background (below 3:1: the red marking colour on the red
// style, the blue one on both) gives way, for the text, to the nearest colour of the style that reads there,
// and shows beside the value as a swatch framed in the text's colour: the value reads, and its colour, and so
// whether it is marked, still shows.
#pragma once

#include "Controls.h"
#include "GdiObject.h"
#include "WndMsgMap.h"

class CDC;
class QWidget;

class CColorEdit : public CEdit {
public:
    CColorEdit() = default;
    ~CColorEdit() override = default;

    // Takes over the dialog's control id with the background of system colour sysColour.
    BOOL Attach(UINT id, CWnd* parent, int sysColour);
    void SetTextColour(COLORREF colour, BOOL repaint);
    // The colour asked for; the colour the text is drawn in (another one only under a night style where the
    // one asked for does not read); whether the swatch of the colour asked for shows beside the text.
    COLORREF GetTextColour() const { return m_TextColour; }
    COLORREF GetDrawnColour() const;
    BOOL IsSwatchShown() const;
    COLORREF GetBackColour() const { return m_BackColour; }

protected:
    // The brush follows the system colour, so a change of the system colours shows at the next request.
    afx_msg CBrush* OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    // A night style switched while the edit stands: the swatch shows or goes for the new look.
    afx_msg void OnSysColorChange();
    DECLARE_MESSAGE_MAP()

private:
    void UpdateSwatch();

    int m_nSysColour = 15;
    CBrush m_Brush;
    COLORREF m_BackColour = 0;
    COLORREF m_TextColour = 0;
    QWidget* m_pSwatch = nullptr;  // a child of the edit's widget, made when it is attached
};
