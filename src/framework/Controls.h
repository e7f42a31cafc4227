// Control wrappers: the window objects a dialog makes for the controls of its template, one per control
// id, of the class matching the widget (a QLineEdit gets a CEdit ...), so (CComboBox*)GetDlgItem(id) holds.
// Each member acts on the widget. Programmatic changes notify the parent only where Windows does: writing
// an edit's text does (EN_CHANGE), selecting in a list or combo box or checking a button does not.
//
// Text positions (selections) are byte offsets in the UTF-8 text, as CString indexes are. Text limits
// count code page 932 bytes, as the edits of a multibyte program did.
#pragma once

#include <vector>

#include "OwnerDraw.h"
#include "Wnd.h"

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QScrollBar;
class QSlider;
class QTreeWidget;
class CUpDownWidget;

constexpr int CB_ERR = -1;
constexpr int CB_OKAY = 0;
constexpr int LB_ERR = -1;
constexpr int LB_OKAY = 0;

constexpr int BST_UNCHECKED = 0;
constexpr int BST_CHECKED = 1;
constexpr int BST_INDETERMINATE = 2;
constexpr int BST_PUSHED = 4;
constexpr int BST_FOCUS = 8;

constexpr UINT BS_PUSHBUTTON = 0x0;
constexpr UINT BS_DEFPUSHBUTTON = 0x1;
constexpr UINT BS_CHECKBOX = 0x2;
constexpr UINT BS_AUTOCHECKBOX = 0x3;
constexpr UINT BS_RADIOBUTTON = 0x4;
constexpr UINT BS_3STATE = 0x5;
constexpr UINT BS_AUTO3STATE = 0x6;
constexpr UINT BS_GROUPBOX = 0x7;
constexpr UINT BS_AUTORADIOBUTTON = 0x9;
constexpr UINT BS_OWNERDRAW = 0xB;
constexpr UINT BS_TYPEMASK = 0xF;

constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT IMAGE_ICON = 1;

// messages the code sends to controls
constexpr UINT EM_GETSEL = 0x00B0;
constexpr UINT EM_SETSEL = 0x00B1;
constexpr UINT EM_SCROLLCARET = 0x00B7;
constexpr UINT EM_REPLACESEL = 0x00C2;
constexpr UINT EM_LIMITTEXT = 0x00C5;
constexpr UINT EM_SETLIMITTEXT = EM_LIMITTEXT;
constexpr UINT EM_SETREADONLY = 0x00CF;
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT BM_GETSTATE = 0x00F2;
constexpr UINT BM_SETSTATE = 0x00F3;
constexpr UINT BM_CLICK = 0x00F5;
constexpr UINT BM_SETIMAGE = 0x00F7;
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147;
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr UINT LB_GETCOUNT = 0x018B;
constexpr UINT LB_GETCURSEL = 0x0188;
constexpr UINT LB_SETCURSEL = 0x0186;

struct HICON__;
using HICON = HICON__*;

class CEdit : public CWnd {
    DECLARE_DYNAMIC(CEdit)
public:
    // 0 removes the limit.
    void LimitText(int maxBytes = 0);
    void SetLimitText(UINT maxBytes) { LimitText(static_cast<int>(maxBytes)); }
    UINT GetLimitText() const;
    // LOWORD start, HIWORD end.
    DWORD GetSel() const;
    void GetSel(int& start, int& end) const;
    // end -1 selects to the end; start -1 removes the selection.
    void SetSel(int start, int end, BOOL noScroll = FALSE);
    void SetSel(DWORD selection, BOOL noScroll = FALSE);
    void ReplaceSel(LPCSTR text, BOOL canUndo = FALSE);
    BOOL SetReadOnly(BOOL readOnly = TRUE);
    int GetLineCount() const;
    void Clear();
    void Copy();
    void Cut();
    void Paste();
    BOOL Undo();
    void LineScroll(int lines, int chars = 0);

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    QLineEdit* Line() const;
    QPlainTextEdit* Plain() const;
};

class CButton : public CWnd {
    DECLARE_DYNAMIC(CButton)
public:
    int GetCheck() const;
    void SetCheck(int check);  // never notifies
    UINT GetState() const;
    void SetState(BOOL pushed);
    UINT GetButtonStyle() const;
    void SetButtonStyle(UINT style, BOOL redraw = TRUE);
    // A push button given a bitmap (the address of a CBitmap, which must outlive its use) shows that picture
    // centred on its face instead of its text; the picture's alpha is respected, so a transparent ground
    // shows the face. A disabled button greys it. Null goes back to the text. The previous handle is returned.
    HBITMAP SetBitmap(HBITMAP bitmap);
    HBITMAP GetBitmap() const { return m_bitmap; }
    HICON SetIcon(HICON icon);
    HICON GetIcon() const { return m_icon; }
    // A user's click: notifies BN_CLICKED.
    void Click();
    // Draws an owner-drawn button (ownerDraw = true); the base sends WM_DRAWITEM to the parent.
    virtual void DrawItem(LPDRAWITEMSTRUCT dis);

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    QAbstractButton* Button() const;
    HBITMAP m_bitmap = nullptr;
    HICON m_icon = nullptr;
};

class CStatic : public CWnd {
    DECLARE_DYNAMIC(CStatic)
public:
    HBITMAP SetBitmap(HBITMAP bitmap);
    HBITMAP GetBitmap() const { return m_bitmap; }
    HICON SetIcon(HICON icon);
    HICON GetIcon() const { return m_icon; }

private:
    HBITMAP m_bitmap = nullptr;
    HICON m_icon = nullptr;
};

class CComboBox : public CWnd {
    DECLARE_DYNAMIC(CComboBox)
public:
    int AddString(LPCSTR text);  // in sorted position when the template asks for sorting
    int InsertString(int index, LPCSTR text);  // -1 appends
    int DeleteString(UINT index);  // the count left, CB_ERR for a bad index
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);  // -1 clears; CB_ERR for a bad index. Never notifies.
    int GetLBText(int index, CString& text) const;
    int GetLBText(int index, LPSTR buffer) const;
    int GetLBTextLen(int index) const;
    int SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;
    int SetItemDataPtr(int index, void* data) { return SetItemData(index, reinterpret_cast<DWORD_PTR>(data)); }
    void* GetItemDataPtr(int index) const { return reinterpret_cast<void*>(GetItemData(index)); }
    // Case-insensitive prefix / whole-text searches after start (-1: from the top), wrapping round.
    int FindString(int start, LPCSTR text) const;
    int FindStringExact(int start, LPCSTR text) const;
    int SelectString(int start, LPCSTR text);
    int SetDroppedWidth(UINT width);
    int GetDroppedWidth() const;
    BOOL GetDroppedState() const;
    void ShowDropDown(BOOL show = TRUE);
    void SetHorizontalExtent(UINT extent);
    BOOL LimitText(int maxBytes);
    DWORD GetEditSel() const;
    BOOL SetEditSel(int start, int end);

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    QComboBox* Combo() const;
};

class CListBox : public CWnd {
    DECLARE_DYNAMIC(CListBox)
public:
    int AddString(LPCSTR text);
    int InsertString(int index, LPCSTR text);
    int DeleteString(UINT index);
    void ResetContent();
    int GetCount() const;
    // single selection
    int GetCurSel() const;
    int SetCurSel(int index);  // -1 clears
    // multiple selection; index -1 means every item
    int GetSel(int index) const;  // > 0 when selected
    int SetSel(int index, BOOL select = TRUE);
    int GetSelCount() const;
    int GetSelItems(int maxItems, LPINT items) const;
    int GetCaretIndex() const;
    int SetCaretIndex(int index, BOOL scroll = TRUE);
    int GetTopIndex() const;
    int SetTopIndex(int index);
    int GetItemRect(int index, LPRECT rect) const;
    // The nearest item; outside is TRUE when the point is below the last item or off the list.
    UINT ItemFromPoint(CPoint point, BOOL& outside) const;
    int GetText(int index, CString& text) const;
    int GetText(int index, LPSTR buffer) const;
    int GetTextLen(int index) const;
    int SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;
    int SetItemDataPtr(int index, void* data) { return SetItemData(index, reinterpret_cast<DWORD_PTR>(data)); }
    void* GetItemDataPtr(int index) const { return reinterpret_cast<void*>(GetItemData(index)); }
    int FindString(int start, LPCSTR text) const;
    int FindStringExact(int start, LPCSTR text) const;
    int SelectString(int start, LPCSTR text);
    void SetHorizontalExtent(int extent);

    // Rows of an owner-drawn list (ownerDraw = true); the base sends WM_DRAWITEM / WM_MEASUREITEM to the
    // parent.
    virtual void DrawItem(LPDRAWITEMSTRUCT dis);
    virtual void MeasureItem(LPMEASUREITEMSTRUCT mis);

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    QListWidget* List() const;
};

// A list box whose items carry check boxes (template property checkList).
class CCheckListBox : public CListBox {
    DECLARE_DYNAMIC(CCheckListBox)
public:
    int GetCheck(int index) const;
    void SetCheck(int index, int check);  // never notifies
    void Enable(int index, BOOL enable = TRUE);
    BOOL IsEnabled(int index) const;
};

class CSliderCtrl : public CWnd {
    DECLARE_DYNAMIC(CSliderCtrl)
public:
    void SetRange(int minimum, int maximum, BOOL redraw = FALSE);
    void GetRange(int& minimum, int& maximum) const;
    int GetRangeMin() const;
    int GetRangeMax() const;
    void SetRangeMin(int minimum, BOOL redraw = FALSE);
    void SetRangeMax(int maximum, BOOL redraw = FALSE);
    int GetPos() const;
    void SetPos(int pos);  // never notifies
    void SetTicFreq(int frequency);
    int GetNumTics() const;
    void ClearTics(BOOL redraw = FALSE);
    int SetLineSize(int size);  // the previous size
    int GetLineSize() const;
    int SetPageSize(int size);
    int GetPageSize() const;
    void GetThumbRect(LPRECT rect) const;
    void GetChannelRect(LPRECT rect) const;

private:
    QSlider* Slider() const;
};

struct SCROLLINFO {
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;
};
using LPSCROLLINFO = SCROLLINFO*;
using LPCSCROLLINFO = const SCROLLINFO*;
constexpr UINT SIF_RANGE = 0x0001;
constexpr UINT SIF_PAGE = 0x0002;
constexpr UINT SIF_POS = 0x0004;
constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
constexpr UINT SIF_TRACKPOS = 0x0010;
constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
constexpr UINT ESB_ENABLE_BOTH = 0;
constexpr UINT ESB_DISABLE_BOTH = 3;

// A scroll bar control keeps the Windows rules: the range is inclusive, with a page the largest position
// is nMax - nPage + 1, and the bar does not move by itself: the parent moves it in its scroll handler.
class CScrollBar : public CWnd {
    DECLARE_DYNAMIC(CScrollBar)
public:
    void SetScrollRange(int minimum, int maximum, BOOL redraw = TRUE);
    void GetScrollRange(LPINT minimum, LPINT maximum) const;
    int SetScrollPos(int pos, BOOL redraw = TRUE);  // the previous position
    int GetScrollPos() const;
    BOOL SetScrollInfo(LPCSCROLLINFO info, BOOL redraw = TRUE);
    BOOL GetScrollInfo(LPSCROLLINFO info, UINT mask = SIF_ALL) const;
    int GetScrollLimit() const;
    BOOL EnableScrollBar(UINT arrows = ESB_ENABLE_BOTH);
    void ShowScrollBar(BOOL show = TRUE);
    // Ends a press on an arrow, the trough or the thumb as the button's release would, auto-repeat included
    // (a box that opens while the button is down takes the release away).
    void EndPress();

private:
    QScrollBar* Bar() const;
};

class CSpinButtonCtrl : public CWnd {
    DECLARE_DYNAMIC(CSpinButtonCtrl)
public:
    void SetRange(short lower, short upper) { SetRange32(lower, upper); }
    void SetRange32(int lower, int upper);
    void GetRange(int& lower, int& upper) const { GetRange32(lower, upper); }
    void GetRange32(int& lower, int& upper) const;
    DWORD GetRange() const;  // MAKELONG(upper, lower)
    int SetPos(int pos);  // the previous position
    // LOWORD the position, HIWORD nonzero when the buddy's text is no number (as the Windows control).
    int GetPos() const;
    int SetPos32(int pos) { return SetPos(pos); }
    int GetPos32(LPBOOL error = nullptr) const;
    CWnd* SetBuddy(CWnd* buddy);  // the previous buddy
    CWnd* GetBuddy() const;

private:
    CUpDownWidget* UpDown() const;
};

class CProgressCtrl : public CWnd {
    DECLARE_DYNAMIC(CProgressCtrl)
public:
    void SetRange(short lower, short upper) { SetRange32(lower, upper); }
    void SetRange32(int lower, int upper);
    void GetRange(int& lower, int& upper) const;
    int SetPos(int pos);  // the previous position
    int GetPos() const;
    int OffsetPos(int offset);
    int SetStep(int step);
    // Advances by the step; past the maximum the bar starts again from the minimum.
    int StepIt();
    COLORREF SetBarColor(COLORREF color);
    COLORREF SetBkColor(COLORREF color);

private:
    QProgressBar* Bar() const;
    int m_step = 10;
};

// An IP address field: a line edit with the input mask 000.000.000.000.
class CIPAddressCtrl : public CWnd {
    DECLARE_DYNAMIC(CIPAddressCtrl)
public:
    void SetAddress(BYTE f0, BYTE f1, BYTE f2, BYTE f3);
    void SetAddress(DWORD address);
    // The number of fields that are not blank.
    int GetAddress(BYTE& f0, BYTE& f1, BYTE& f2, BYTE& f3) const;
    int GetAddress(DWORD& address) const;
    void ClearAddress();
    BOOL IsBlank() const;
};

struct NMUPDOWN {
    NMHDR hdr;
    int iPos;
    int iDelta;
};
using LPNMUPDOWN = NMUPDOWN*;

struct NMIPADDRESS {
    NMHDR hdr;
    int iField;
    int iValue;  // -1 for a blank field
};
using LPNMIPADDRESS = NMIPADDRESS*;

#include "TreeListCtrl.h"
