// An edit and a slider of one dialog that show one whole number: moving the slider writes the number into
// the edit; typing a number in range into the edit moves the slider. Any other text leaves the slider and
// the value where they are (the dialog checks the edit itself on OK). The dialog forwards the edit's
// EN_CHANGE to OnEditChange and its WM_HSCROLL / WM_VSCROLL to OnScroll; writes made by the pair itself
// do not come back as changes.
#pragma once

#include <functional>

#include "Controls.h"

class CEditSlider {
public:
    // Reads a number from the edit's text; FALSE when the text is none.
    using Parser = std::function<BOOL(const CString& text, int* value)>;

    // Binds the controls, sets the slider's range (tick every step when ticks is set) and shows value in
    // both. FALSE, binding nothing, when either id is missing.
    BOOL Attach(CWnd* dialog, int editId, int sliderId, int lowest, int highest, int value, BOOL ticks = TRUE);
    // Replaces the default parser (an optional minus sign and up to nine decimal digits, nothing else).
    void SetParser(Parser parser) { m_parse = std::move(parser); }

    // The edit changed: TRUE when its text is a number in range (value updated, slider moved).
    BOOL OnEditChange();
    // A scroll notification: TRUE when it came from this slider (value updated, edit written).
    BOOL OnScroll(CScrollBar* bar);

    int GetValue() const { return m_value; }
    // Shows value in both controls (the slider clamps it to its range; the edit shows it as given).
    void SetValue(int value);

    CEdit* GetEdit() const { return m_edit; }
    CSliderCtrl* GetSlider() const { return m_slider; }

    static BOOL ParseWhole(const CString& text, int* value);

private:
    CEdit* m_edit = nullptr;
    CSliderCtrl* m_slider = nullptr;
    Parser m_parse = &CEditSlider::ParseWhole;
    int m_lowest = 0;
    int m_highest = 0;
    int m_value = 0;
    bool m_writing = false;
};
