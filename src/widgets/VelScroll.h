// The remaining members of the control kit: flat scroll bars for a window, the track bar that paints
// itself in the dark look, the digit display (7 x 13 pixel glyphs from bitmaps, with a highlighted run)
// and the small popup list that reports the chosen item's key to its owner.
#pragma once

#include <vector>

#include "Controls.h"
#include "GdiObject.h"
#include "VelDialogBase.h"

// Turns the standard scroll bars of one window into flat grey ones; not a window itself.
class CVelScrollBar {
public:
    CVelScrollBar() = default;
    virtual ~CVelScrollBar() = default;
    CVelScrollBar(const CVelScrollBar&) = default;
    CVelScrollBar& operator=(const CVelScrollBar&) = default;

    // Remembers the window and makes its bars flat with a grey background; FALSE when that fails.
    BOOL InitializeScrollBar(CWnd* window);
    long UninitializeScrollBar();

    BOOL EnableScrollBar(int bar, UINT arrows);
    BOOL ShowScrollBar(int bar, BOOL show);
    BOOL GetScrollRange(int bar, LPINT minimum, LPINT maximum);
    BOOL GetScrollInfo(int bar, SCROLLINFO* info);
    int GetScrollPos(int bar);
    BOOL GetScrollProp(int index, LPINT value);
    int SetScrollPos(int bar, int pos, BOOL redraw);
    int SetScrollInfo(int bar, SCROLLINFO* info, BOOL redraw);
    int SetScrollRange(int bar, int minimum, int maximum, BOOL redraw);
    BOOL SetScrollProp(UINT index, INT_PTR value, BOOL redraw);

protected:
    CWnd* m_pWnd = nullptr;
};

class CVelSlider : public CSliderCtrl, public CVelDialogBase {
public:
    BOOL Attach(UINT id, CWnd* parent) { return SubclassDlgItem(id, parent); }

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()
};

// Bitmap resources of the digit display: glyph cells 7 pixels wide, 13 high.
constexpr UINT IDB_VEL_DIGITS = 2003;
constexpr UINT IDB_VEL_SYMBOLS = 2004;
constexpr UINT IDB_VEL_SYMBOLS_HIGHLIGHT = 2008;
constexpr UINT IDB_VEL_DIGITS_HIGHLIGHT = 2009;

class CVelStatic : public CButton, public CVelDialogBase {
public:
    CVelStatic();
    ~CVelStatic() override;
    BOOL Attach(UINT id, CWnd* parent) { return SubclassDlgItem(id, parent); }

    // The characters shown (digits, "/:.dmsNEWS-" and blank).
    void SetWindowText(LPCSTR text);
    // Characters start .. start + length - 1 are drawn highlighted.
    void SetSelectedDigit(int start, int length);
    void SetChar(int index, char ch);
    void SetChar(int index, CString part);
    char GetChar(int index);
    CString GetChar(int index, int count);
    const CString& GetText() const { return m_strText; }
    void DrawItem(LPDRAWITEMSTRUCT) override {}

    // The x of a character's cell in the symbol bitmap, -1 when it has no glyph.
    static int SymbolColumn(char ch);

protected:
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    DECLARE_MESSAGE_MAP()

    CBitmap m_bmpSymbol;
    CBitmap m_bmpDigit;
    CBitmap m_bmpSymbolHighlight;
    CBitmap m_bmpDigitHighlight;
    int m_nSelectLength = 0;
    int m_nSelectStart = -1;
    CString m_strText;
};

// A popup list of text items; a click on a row sends the owner the notification message with wParam the
// address of the row's key text (valid during the call), then closes. A click outside closes it. Closing
// empties it, so it is filled anew before each TrackPopup.
class CVelTipMenu : public CWnd {
public:
    CVelTipMenu();
    ~CVelTipMenu() override;

    void Append(CString key, CString text);
    void RemoveAll();
    // Opens at point (owner's client coordinates); FALSE when empty or already open.
    BOOL TrackPopup(CPoint point, CWnd* owner, UINT message);
    int GetCount() const { return static_cast<int>(m_items.size()); }
    BOOL IsHighlighted(int index) const;
    int GetItemHeight() const { return m_nItemHeight; }
    int GetMenuWidth() const { return m_nMenuWidth; }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    afx_msg void OnDestroy();
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

    COLORREF m_crText;
    COLORREF m_crBack;
    COLORREF m_crHighlightText;
    COLORREF m_crHighlightBack;
    COLORREF m_crBorder;
    CWnd* m_pOwner = nullptr;
    UINT m_nMessage = 0;
    struct Item {
        CString key;
        CString text;
        BOOL highlighted = FALSE;
    };
    std::vector<Item> m_items;
    int m_nItemHeight = 0;
    int m_nMenuWidth = 0;
    int m_nTextTop = 0;
    int m_nColorScheme = VEL_LOOK_ORDINARY;
    CPoint m_ptOpen;
};
