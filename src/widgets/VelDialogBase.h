// The two looks of the chart-side windows and the drawing mix-in the themed dialogs and controls share.
//
// The look is registry "General"/"ColorScheme" (default 0), read once by each themed object when it is
// constructed: 1 is the dark look (green text on near-black grey), every other value the ordinary look, in
// which the kit leaves drawing to the platform. Colours are COLORREF values, 0x00BBGGRR.
#pragma once

#include "Dc.h"
#include "GdiObject.h"
#include "Geometry.h"
#include "Wnd.h"

// the dark palette
constexpr COLORREF VEL_DIALOG_BACK = 0x333333;    // dialogs, lists, statics, combo boxes, tip menus
constexpr COLORREF VEL_FACE = 0x101010;           // edits and buttons; darkest bevel; group-box outline
constexpr COLORREF VEL_TEXT = 0x33DC33;           // every text and the focus
constexpr COLORREF VEL_DISABLED_TEXT = 0x7F7F7F;
constexpr COLORREF VEL_BEVEL_LIGHT = 0xDEDEDE;    // lightest bevel line
constexpr COLORREF VEL_BEVEL_INNER_LIGHT = 0xCFCFCF;  // inner light bevel; check-box fill
constexpr COLORREF VEL_BEVEL_INNER_DARK = 0x545454;
constexpr COLORREF VEL_GREY = 0x808080;           // button ramp end, group-box inner line, slider thumb, scroll bars
constexpr COLORREF VEL_FRAME = 0x969696;          // outer window frame, tip-menu border
constexpr COLORREF VEL_HIGHLIGHT_ROW = 0x5C5C5C;  // highlighted tip-menu row

constexpr int VEL_LOOK_ORDINARY = 0;
constexpr int VEL_LOOK_DARK = 1;

// "General"/"ColorScheme" as stored (any value; only 1 means dark).
int VelReadColorScheme();

class QWidget;
// Gives a window whose parts the kit does not draw (a file dialog's lists, edits and buttons) the dark
// palette: green text on the dialog grey, edits and buttons on the face colour, check and radio boxes
// light so that an unchecked one shows.
void VelApplyDarkPalette(QWidget* window);

class CVelDialogBase {
public:
    CVelDialogBase();
    virtual ~CVelDialogBase();
    CVelDialogBase(const CVelDialogBase&) = delete;
    CVelDialogBase& operator=(const CVelDialogBase&) = delete;

    BOOL IsDarkLook() const { return m_nColorScheme == VEL_LOOK_DARK; }

    // Colours for a control of the kind (CTLCOLOR_...) on dc, and the brush of its background.
    CBrush* OnCtlColor(CDC* dc, CWnd* control, UINT kind);
    // Fills rect with the dialog background.
    void DrawBackground(CDC* dc, CRect* rect, int style);
    // The two-pixel bevel inside rect: style 4 (and any value outside 2..7) raised; 2, 3, 5, 6, 7 sunken.
    void DrawFrame(CDC* dc, CRect& rect, UINT style);
    // The bevel around an arrow-shaped outline: direction 1 points up, any other down.
    void DrawPentaFrame(CDC* dc, CRect& rect, UINT style, int direction);
    // The outer border of the window: a sizing frame in the frame grey with a double bevel inside, or a
    // one-pixel frame. Draws inside the window's frame painting (WM_NCPAINT).
    void DrawWindowFrame(CWnd* window);
    // Copies the upper-left 240 x 240 pixels of the bitmap resource to (x, y) of the window; draws inside the
    // window's frame painting.
    void PasteBitmap(CWnd* window, UINT bitmapId, int x, int y);

protected:
    CBrush m_brEdit;
    CBrush m_brDialog;
    CBrush m_brList;
    int m_nColorScheme = VEL_LOOK_ORDINARY;

private:
    void DrawFrameLine(CDC* dc, CPoint* points, COLORREF colour, int count);
    struct Bevel {
        COLORREF darkOuter, darkInner, lightOuter, lightInner;
    };
    static Bevel BevelOf(UINT style);
};
