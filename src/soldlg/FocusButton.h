// A push button (or tick box) that marks its keyboard focus with a dotted frame drawn just outside itself,
// in the colours of the look read when it is constructed. The frame's margin comes from the dialog base
// units (3/10 of four dialog units each way). Gaining focus shows the frame, losing it takes it away, so
// nothing stays behind.
#pragma once

#include <QPointer>
#include <QWidget>

#include "Controls.h"

class CFocusButton : public CButton {
public:
    CFocusButton();
    ~CFocusButton() override;

    // Toggles the focus frame around window (the button passes itself).
    void FocusStateChanged(CWnd* window);

    // The frame around a client rectangle for the given dialog base units (GetDialogBaseUnits' form).
    static CRect FocusFrameRect(const CRect& client, LONG baseUnits);

    BOOL IsFocusFrameShown() const;
    COLORREF GetFrameBackground() const { return m_crBackground; }
    COLORREF GetFrameText() const { return m_crText; }

protected:
    afx_msg void OnSetFocus(CWnd* oldWnd);
    afx_msg void OnKillFocus(CWnd* newWnd);
    DECLARE_MESSAGE_MAP()

private:
    int m_nColorScheme = 0;
    COLORREF m_crBackground = 0;
    COLORREF m_crText = 0;
    QPointer<QWidget> m_pFrame;  // the drawn frame, a sibling above the button (owned by the parent)
};
