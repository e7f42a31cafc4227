// Themed buttons: the owner-drawn push button of every chart dialog, the auto-repeating button, the bitmap
// toggle button, and the radio button and group box that follow the look. Each attaches to an item of the
// dialog's template in OnInitDialog.
#pragma once

#include "Controls.h"
#include "GdiObject.h"
#include "VelDialogBase.h"

class CVelButton : public CButton, public CVelDialogBase {
    DECLARE_DYNCREATE(CVelButton)
public:
    CVelButton();
    // Subclasses the item (FALSE when it does not exist). Dark look: keeps the colours and draws the
    // button itself; ordinary look: makes the item a plain push button and ignores the colours.
    BOOL Attach(UINT id, CWnd* parent, COLORREF background, COLORREF text, COLORREF disabled, COLORREF focus,
                UINT bevel);
    void DrawItem(LPDRAWITEMSTRUCT dis) override;

protected:
    // A horizontal ramp from one colour at the left to the other at the right.
    void DrawGradationRect(CDC* dc, CRect rect, COLORREF from, COLORREF to);
    void DrawFilledRect(CDC* dc, CRect rect, COLORREF colour);
    void DrawButtonText(CDC* dc, CRect rect, const char* text, COLORREF colour);
    void DrawPushButton();

    COLORREF GetFGColor() const { return m_crText; }
    COLORREF GetBGColor() const { return m_crBackground; }
    COLORREF GetDisabledColor() const { return m_crDisabled; }
    COLORREF GetFocusColor() const { return m_crFocus; }
    UINT GetBevel() const { return m_nBevel; }

    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()

    char m_szCaption[512] = {};
    CRect m_rcFocus;  // the item shrunk by 4 on every side
    CRect m_rcItem;
    LPDRAWITEMSTRUCT m_pDrawItem = nullptr;
    CDC* m_pDC = nullptr;
    UINT m_nStyle = 0;
    COLORREF m_crFocus = 0;
    COLORREF m_crText = 0;
    COLORREF m_crBackground = 0;
    COLORREF m_crDisabled = 0;
    UINT m_nBevel = 0;
};

// A push button that repeats its command while held: after the keyboard delay, then at the keyboard rate.
// A release always sends the command, and sends it again when no repeat had fired and the button is
// still shown pressed (so a plain click sends two).
class CVelRepeatButton : public CVelButton {
public:
    CVelRepeatButton();
    UINT GetRepeatInterval() const { return m_nRepeatInterval; }
    UINT GetFirstDelay() const { return m_nFirstDelay; }

protected:
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()

private:
    void SendClick();
    UINT m_nRepeatInterval = 0;
    UINT m_nFirstDelay = 0;
    int m_nRepeatCount = 0;
};

// A button drawn from bitmaps, with a check state of its own; the same in both looks.
class CVelToggleButton : public CButton {
    DECLARE_DYNCREATE(CVelToggleButton)
public:
    CVelToggleButton() = default;
    ~CVelToggleButton() override;
    // Frees the five bitmaps and loads the named ones (normal required); TRUE only when all named loaded.
    BOOL LoadBitmaps(const char* normal, const char* pressed = nullptr, const char* focused = nullptr,
                     const char* disabled = nullptr, const char* checkedFocused = nullptr);
    // Subclasses the item and loads the bitmaps named by its caption and "U", "D", "F", "X", "S"; FALSE when
    // the item or the normal bitmap is missing; else sizes the button to the normal bitmap.
    BOOL AutoLoad(UINT id, CWnd* parent);
    void SizeToContent();
    void SetCheck(BOOL check) { m_bCheck = check; }
    BOOL GetCheck() const { return m_bCheck; }
    void DrawItem(LPDRAWITEMSTRUCT dis) override;

protected:
    CBitmap m_bitmap;          // normal, "U"
    CBitmap m_bitmapSel;       // pressed, "D"
    CBitmap m_bitmapFocus;     // focused, "F"
    CBitmap m_bitmapDisabled;  // "X"
    CBitmap m_bitmapCheckFocus;  // checked and focused, "S"
    BOOL m_bCheck = FALSE;

private:
    void FreeBitmaps();
};

class CVelRadioButton : public CButton, public CVelDialogBase {
public:
    BOOL Attach(UINT id, CWnd* parent) { return SubclassDlgItem(id, parent); }

protected:
    afx_msg void OnEnable(BOOL enable);
    DECLARE_MESSAGE_MAP()
};

class CVelGroupBox : public CButton {
public:
    CVelGroupBox();
    BOOL Attach(UINT id, CWnd* parent) { return SubclassDlgItem(id, parent); }

protected:
    afx_msg void OnPaint();
    afx_msg void OnEnable(BOOL enable);
    DECLARE_MESSAGE_MAP()

    int m_nColorScheme = VEL_LOOK_ORDINARY;
};
