// Chart-side themed controls (stage 6): owner draw, control colours, frames drawn after a control's own
// painting, flat scroll bars, the keyboard repeat settings and controls created by class id.
//
// Owner draw. A button or list box whose template sets ownerDraw = true is drawn by DrawItem: the object
// attached to it draws itself when its class overrides DrawItem (CButton::DrawItem, CListBox::DrawItem);
// the base classes send WM_DRAWITEM / WM_MEASUREITEM to the parent window instead (OnDrawItem,
// OnMeasureItem). Qt repaints whole widgets, so a button is always drawn with ODA_DRAWENTIRE and its
// current state; a list draws every row with ODA_DRAWENTIRE and, when it is empty and has the focus, asks
// for the focus rectangle of item -1 with ODA_FOCUS.
//
// Control colours. When a dialog's map handles WM_CTLCOLOR, the framework asks it once per control after
// OnInitDialog (and again through AfxApplyControlColors): OnCtlColor(CDC*, CWnd*, UINT kind). The text
// colour set on the DC and the colour of the returned brush become the control's palette; a control whose
// own map handles WM_CTLCOLOR (a combo box colouring its list) is asked first. No per-paint callback.
//
// Frames. A control object whose map handles WM_NCPAINT is called after the control has painted itself;
// a CFrameDC made for it inside that handler draws over the whole control.
#pragma once

#include <QWidget>
#include <functional>

#include "Dc.h"
#include "Wnd.h"

class CBrush;

constexpr UINT ODT_MENU = 1;
constexpr UINT ODT_LISTBOX = 2;
constexpr UINT ODT_COMBOBOX = 3;
constexpr UINT ODT_BUTTON = 4;
constexpr UINT ODT_STATIC = 5;

constexpr UINT ODA_DRAWENTIRE = 0x0001;
constexpr UINT ODA_SELECT = 0x0002;
constexpr UINT ODA_FOCUS = 0x0004;

constexpr UINT ODS_SELECTED = 0x0001;
constexpr UINT ODS_GRAYED = 0x0002;
constexpr UINT ODS_DISABLED = 0x0004;
constexpr UINT ODS_CHECKED = 0x0008;
constexpr UINT ODS_FOCUS = 0x0010;
constexpr UINT ODS_DEFAULT = 0x0020;

struct DRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;  // the row of a list (UINT(-1) for the focus of an empty list), 0 for a button
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    DWORD_PTR itemData;
};
using LPDRAWITEMSTRUCT = DRAWITEMSTRUCT*;

struct MEASUREITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemWidth;
    UINT itemHeight;
    DWORD_PTR itemData;
};
using LPMEASUREITEMSTRUCT = MEASUREITEMSTRUCT*;

constexpr UINT WM_NCPAINT = 0x0085;

// OnCtlColor kinds
constexpr UINT CTLCOLOR_MSGBOX = 0;
constexpr UINT CTLCOLOR_EDIT = 1;
constexpr UINT CTLCOLOR_LISTBOX = 2;
constexpr UINT CTLCOLOR_BTN = 3;
constexpr UINT CTLCOLOR_DLG = 4;
constexpr UINT CTLCOLOR_SCROLLBAR = 5;
constexpr UINT CTLCOLOR_STATIC = 6;

// What WM_CTLCOLOR carries in lParam (wParam is the CDC*).
struct AfxCtlColorRequest {
    CWnd* control;
    UINT kind;
};

namespace fw {

template <auto F>
LRESULT ThunkDrawItem(CCmdTarget* t, UINT, WPARAM w, LPARAM l)
{
    static_assert(HasSignature<F, void(int, LPDRAWITEMSTRUCT)>, "OnDrawItem must be void (int, LPDRAWITEMSTRUCT)");
    (TargetOf<F>(t)->*F)(static_cast<int>(w), reinterpret_cast<LPDRAWITEMSTRUCT>(l));
    return TRUE;
}

template <auto F>
LRESULT ThunkMeasureItem(CCmdTarget* t, UINT, WPARAM w, LPARAM l)
{
    static_assert(HasSignature<F, void(int, LPMEASUREITEMSTRUCT)>,
                  "OnMeasureItem must be void (int, LPMEASUREITEMSTRUCT)");
    (TargetOf<F>(t)->*F)(static_cast<int>(w), reinterpret_cast<LPMEASUREITEMSTRUCT>(l));
    return TRUE;
}

template <auto F>
LRESULT ThunkCtlColor(CCmdTarget* t, UINT, WPARAM w, LPARAM l)
{
    static_assert(HasSignature<F, CBrush*(CDC*, CWnd*, UINT)>, "OnCtlColor must be CBrush* (CDC*, CWnd*, UINT)");
    const auto* request = reinterpret_cast<const AfxCtlColorRequest*>(l);
    return reinterpret_cast<LRESULT>((TargetOf<F>(t)->*F)(reinterpret_cast<CDC*>(w), request->control, request->kind));
}

// Paints an owner-drawn button through DrawItem; false when the widget is no owner-drawn button.
bool PaintOwnerDrawnButton(CWnd* wnd, QWidget* widget);
// Lets the widget paint itself, then calls the window's WM_NCPAINT handler with the frame painter open.
void PaintThenFrame(CWnd* wnd, QWidget* widget, QEvent* paint);
// True while PaintThenFrame lets this widget paint itself.
bool IsPaintingItself(const QWidget* widget);
// Installs the row drawing of an owner-drawn list box (ownerDraw = true on a QListWidget).
void WireOwnerDrawList(QWidget* list);

}  // namespace fw

#define ON_WM_DRAWITEM() FW_WM_ENTRY(WM_DRAWITEM, ThunkDrawItem<&ThisClass::OnDrawItem>)
#define ON_WM_MEASUREITEM() FW_WM_ENTRY(WM_MEASUREITEM, ThunkMeasureItem<&ThisClass::OnMeasureItem>)
#define ON_WM_CTLCOLOR() FW_WM_ENTRY(WM_CTLCOLOR, ThunkCtlColor<&ThisClass::OnCtlColor>)
#define ON_WM_NCPAINT() FW_WM_ENTRY(WM_NCPAINT, ThunkVoid<&ThisClass::OnNcPaint>)

// The painter of the frame being drawn for wnd now (inside its WM_NCPAINT handler), else null.
QPainter* AfxFramePainterOf(const CWnd* wnd);

// Draws over the whole window inside its WM_NCPAINT handler (the window DC of a frame); elsewhere it
// measures only, as a CClientDC.
class CFrameDC : public CClientDC {
public:
    explicit CFrameDC(CWnd* wnd) : CClientDC(wnd)
    {
        if (QPainter* frame = AfxFramePainterOf(wnd)) AttachPainter(frame, wnd->GetWidget());
    }
    ~CFrameDC() override { Detach(); }
};

// Asks window's WM_CTLCOLOR handler for the colours of every control below it and of itself
// (CTLCOLOR_DLG), and makes them the controls' palettes. Nothing when the map has no such handler.
void AfxApplyControlColors(CWnd* window);
// Asks every window whose control colours were applied for them again (the system colours changed: colours
// chosen from them, as a dialog's brushes of the window colour, follow).
void AfxReapplyControlColors();
// The fill and the mark of a check box's or radio button's indicator, for a window's colour handler to set
// beside the control's text and ground (by default the box keeps the application's window colour and the
// mark takes the text colour).
void AfxSetIndicatorColors(CWnd* control, COLORREF fill, COLORREF mark);

// Flat scroll bars of a window whose widget is a scroll area: the Windows calls, with the flat look made
// by a style sheet.
constexpr int WSB_PROP_VSTYLE = 0x00000100;
constexpr int WSB_PROP_HSTYLE = 0x00000200;
constexpr int WSB_PROP_VBKGCOLOR = 0x00000040;
constexpr int WSB_PROP_HBKGCOLOR = 0x00000080;
constexpr int FSB_FLAT_MODE = 2;
constexpr int FSB_ENCARTA_MODE = 1;
constexpr int FSB_REGULAR_MODE = 0;
constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr int SB_CTL = 2;
constexpr int SB_BOTH = 3;

struct SCROLLINFO;
BOOL InitializeFlatSB(HWND hwnd);
LONG UninitializeFlatSB(HWND hwnd);
BOOL FlatSB_SetScrollProp(HWND hwnd, UINT index, INT_PTR value, BOOL redraw);
BOOL FlatSB_GetScrollProp(HWND hwnd, int index, LPINT value);
BOOL FlatSB_EnableScrollBar(HWND hwnd, int bar, UINT arrows);
BOOL FlatSB_ShowScrollBar(HWND hwnd, int bar, BOOL show);
BOOL FlatSB_GetScrollRange(HWND hwnd, int bar, LPINT minimum, LPINT maximum);
BOOL FlatSB_GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info);
int FlatSB_GetScrollPos(HWND hwnd, int bar);
int FlatSB_SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);
int FlatSB_SetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info, BOOL redraw);
int FlatSB_SetScrollRange(HWND hwnd, int bar, int minimum, int maximum, BOOL redraw);

// System settings the controls read.
constexpr UINT SPI_GETKEYBOARDSPEED = 0x000A;  // 0 (about 2.5 repeats a second) .. 31 (about 30)
constexpr UINT SPI_GETKEYBOARDDELAY = 0x0016;  // 0 (250 ms) .. 3 (1 s)
BOOL SystemParametersInfo(UINT action, UINT param, void* value, UINT winIni);
// Tests: the keyboard delay and speed SystemParametersInfo answers (defaults 1 and 31).
void AfxSetKeyboardRepeatForTest(int delay, int speed);

// Controls created by class id (the chart engine, the observatory map, the tone-curve editor): our own
// widgets, registered under the identifier their hosts name.
using AfxControlFactory = std::function<QWidget*(QWidget* parent)>;
bool AfxRegisterControlClass(const char* classId, AfxControlFactory factory);
// CWnd::CreateControl: creates the registered widget as a child of parent and makes it wnd's window;
// FALSE for an unknown id.
BOOL AfxCreateControl(CWnd* wnd, const char* classId, LPCSTR windowName, DWORD style, const RECT& rect,
                      CWnd* parent, UINT id);
