/*
 * Paints the dark look shared by the themed dialogs and controls, either by drawing on a device
 * context or through a Qt palette. Each CVelDialogBase reads the scheme once, in its constructor,
 * and makes its three brushes for the dark look alone; OnCtlColor lends them out, so the object
 * must outlive their use. The bevel routines take four colours from BevelOf and draw through
 * DrawFrameLine. Apart from the constructor and destructor nothing here tests the look, so that
 * test is left to the callers.
 */
#include "VelDialogBase.h"

#include <QCheckBox>
#include <QPalette>
#include <QRadioButton>
#include <QWidget>

#include "OwnerDraw.h"
#include "Registry.h"
#include "Resources.h"
#include "SystemMetrics.h"

AFX_REGISTER_RESOURCES("widgets")

int VelReadColorScheme() { return CRegistry::Read("General", "ColorScheme", 0); }

// Works on the widgets that exist at the time of the call: a check box added later misses the
// lighter indicator set at the end. A null window is ignored.
void VelApplyDarkPalette(QWidget* window)
{
    if (!window) return;
    QPalette pal = window->palette();
    const QColor text = AfxToQColor(VEL_TEXT);
    const QColor back = AfxToQColor(VEL_DIALOG_BACK);
    const QColor face = AfxToQColor(VEL_FACE);
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool enabled = g != QPalette::Disabled;
        const QColor ink = enabled ? text : AfxToQColor(VEL_DISABLED_TEXT);
        pal.setColor(g, QPalette::Window, back);
        pal.setColor(g, QPalette::WindowText, ink);
        pal.setColor(g, QPalette::Base, face);
        pal.setColor(g, QPalette::AlternateBase, back);
        pal.setColor(g, QPalette::Text, ink);
        pal.setColor(g, QPalette::PlaceholderText, AfxToQColor(VEL_DISABLED_TEXT));
        pal.setColor(g, QPalette::Button, face);
        pal.setColor(g, QPalette::ButtonText, ink);
        pal.setColor(g, QPalette::BrightText, text);
        pal.setColor(g, QPalette::Highlight, AfxToQColor(VEL_HIGHLIGHT_ROW));
        pal.setColor(g, QPalette::HighlightedText, text);
        pal.setColor(g, QPalette::Light, AfxToQColor(VEL_BEVEL_LIGHT));
        pal.setColor(g, QPalette::Midlight, AfxToQColor(VEL_BEVEL_INNER_LIGHT));
        pal.setColor(g, QPalette::Mid, AfxToQColor(VEL_GREY));
        pal.setColor(g, QPalette::Dark, AfxToQColor(VEL_BEVEL_INNER_DARK));
        pal.setColor(g, QPalette::Shadow, face);
        pal.setColor(g, QPalette::ToolTipBase, back);
        pal.setColor(g, QPalette::ToolTipText, text);
    }
    window->setPalette(pal);
    // Without this a child widget would leave its background unpainted and let its parent show
    // through.
    window->setAutoFillBackground(true);
    // The window's palette has to be set before this loop: each box copies the palette it has by
    // then and changes only Base and Text, so its other roles stay in the dark colours.
    for (QWidget* box : window->findChildren<QWidget*>())
        if (qobject_cast<QCheckBox*>(box) || qobject_cast<QRadioButton*>(box)) {
            // The indicator in the check-box fill with a mark of the darkest bevel colour, as in the kit's dialogs.
            QPalette own = box->palette();
            own.setColor(QPalette::Base, AfxToQColor(VEL_BEVEL_INNER_LIGHT));
            for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) own.setColor(g, QPalette::Text, AfxToQColor(VEL_FACE));
            own.setColor(QPalette::Disabled, QPalette::Text, AfxToQColor(VEL_BEVEL_INNER_DARK));
            box->setPalette(own);
        }
}

// In the ordinary look the brushes stay uncreated, which is why a handler such as
// CVelComboBox::OnCtlColor returns before it asks for one.
CVelDialogBase::CVelDialogBase() : m_nColorScheme(VelReadColorScheme())
{
    if (!IsDarkLook()) return;
    m_brEdit.CreateSolidBrush(VEL_FACE);
    m_brDialog.CreateSolidBrush(VEL_FACE);
    m_brList.CreateSolidBrush(VEL_DIALOG_BACK);
}

// Repeats the constructor's test, so m_nColorScheme must keep its value for the life of the object
// if brushes made are to match brushes deleted.
CVelDialogBase::~CVelDialogBase()
{
    if (!IsDarkLook()) return;
    m_brEdit.DeleteObject();
    m_brDialog.DeleteObject();
    m_brList.DeleteObject();
}

CBrush* CVelDialogBase::OnCtlColor(CDC* dc, CWnd* control, UINT kind)
{
    // A check box's or radio button's indicator in the look's check-box fill with a mark of the darkest
    // bevel colour: its state shows, and it stands no brighter than the text beside it.
    if (kind == CTLCOLOR_STATIC && control && control->GetWidget() &&
        (qobject_cast<QCheckBox*>(control->GetWidget()) || qobject_cast<QRadioButton*>(control->GetWidget())))
        AfxSetIndicatorColors(control, VEL_BEVEL_INNER_LIGHT, VEL_FACE);
    // Defaults for the kinds below; a static alone turns the background opaque again, so that its
    // text is backed by the list colour. The brushes returned stay with this object or the system,
    // and the receiver must not delete them.
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(VEL_TEXT);
    switch (kind) {
    case CTLCOLOR_MSGBOX: return &m_brEdit;
    case CTLCOLOR_EDIT: dc->SetBkColor(VEL_FACE); return &m_brEdit;
    case CTLCOLOR_LISTBOX: dc->SetBkColor(VEL_DIALOG_BACK); return &m_brList;
    // A hollow brush paints nothing, so what lies behind a button stays visible.
    case CTLCOLOR_BTN: return static_cast<CBrush*>(GetStockObject(HOLLOW_BRUSH));
    case CTLCOLOR_STATIC:
        dc->SetBkColor(VEL_DIALOG_BACK);
        dc->SetBkMode(OPAQUE);
        return &m_brList;
    default: dc->SetBkColor(VEL_DIALOG_BACK); return &m_brDialog;
    }
}

void CVelDialogBase::DrawBackground(CDC* dc, CRect* rect, int) { dc->FillSolidRect(rect, VEL_DIALOG_BACK); }

// Dark and light name edges here, not shades: dark is the lower and right pair of lines, light the
// upper and left pair. Style 4 puts 0x101010 on the outer lower right and 0xDEDEDE on the outer
// upper left; style 2 exchanges them, which makes the area look sunken.
CVelDialogBase::Bevel CVelDialogBase::BevelOf(UINT style)
{
    const bool sunken = style == 2 || style == 3 || style == 5 || style == 6 || style == 7;
    if (sunken) return {VEL_BEVEL_LIGHT, VEL_BEVEL_INNER_LIGHT, VEL_FACE, VEL_BEVEL_INNER_DARK};
    return {VEL_FACE, VEL_BEVEL_INNER_DARK, VEL_BEVEL_LIGHT, VEL_BEVEL_INNER_LIGHT};
}

// Reads points[0] without a test, so count must be at least 1. LineTo leaves out its end pixel, so
// the last point of a line lies one pixel beyond what is drawn.
void CVelDialogBase::DrawFrameLine(CDC* dc, CPoint* points, COLORREF colour, int count)
{
    CPen pen(PS_SOLID, 1, colour);
    CPen* old = dc->SelectObject(&pen);
    dc->MoveTo(points[0]);
    for (int i = 1; i < count; ++i) dc->LineTo(points[i]);
    // The pen has to be out of the context before it is deleted.
    dc->SelectObject(old);
    pen.DeleteObject();
}

// For a rect of (0, 0, 10, 10) the outer lower-right line runs from (0, 9) to (9, 9) and up to (9,
// 0), its end point (9, -1) being left out. The outer upper-left line then covers (0, 8) to (0, 0)
// and across to (8, 0), so the two meet without overlapping.
void CVelDialogBase::DrawFrame(CDC* dc, CRect& rect, UINT style)
{
    const Bevel b = BevelOf(style);
    const int l = rect.left, t = rect.top, r = rect.right, bt = rect.bottom;
    CPoint outerLR[] = {{l, bt - 1}, {r - 1, bt - 1}, {r - 1, t - 1}};
    CPoint innerLR[] = {{l + 1, bt - 2}, {r - 2, bt - 2}, {r - 2, t}};
    CPoint outerUL[] = {{l, bt - 2}, {l, t}, {r - 1, t}};
    CPoint innerUL[] = {{l + 1, bt - 3}, {l + 1, t + 1}, {r - 2, t + 1}};
    DrawFrameLine(dc, outerLR, b.darkOuter, 3);
    DrawFrameLine(dc, innerLR, b.darkInner, 3);
    DrawFrameLine(dc, outerUL, b.lightOuter, 3);
    DrawFrameLine(dc, innerUL, b.lightInner, 3);
}

void CVelDialogBase::DrawPentaFrame(CDC* dc, CRect& rect, UINT style, int direction)
{
    const Bevel b = BevelOf(style);
    const int l = rect.left, t = rect.top, r = rect.right, bt = rect.bottom;
    // The tip is half as high as the outline is wide, which gives slopes of about 45 degrees. With
    // l = 0, r = 10 and t = 0, h and m are both 5: the shoulders lie at y = 4 and the outer slopes
    // aim at (5, -1).
    const int h = (r - l) / 2, m = (l + r) / 2;
    if (direction == 1) {
        CPoint darkOuter[] = {{l, bt - 1}, {r - 1, bt - 1}, {r - 1, t + h - 1}, {m, t - 1}};
        CPoint darkInner[] = {{l + 1, bt - 2}, {r - 2, bt - 2}, {r - 2, t + h - 1}, {m, t}};
        CPoint lightOuter[] = {{l, bt - 1}, {l, t + h - 1}, {m, t - 1}};
        CPoint lightInner[] = {{l + 1, bt - 2}, {l + 1, t + h - 1}, {m, t}};
        DrawFrameLine(dc, darkOuter, b.darkOuter, 4);
        DrawFrameLine(dc, darkInner, b.darkInner, 4);
        DrawFrameLine(dc, lightOuter, b.lightOuter, 3);
        DrawFrameLine(dc, lightInner, b.lightInner, 3);
    } else {
        // Pointing down, the light lines take the long way round the left side and the dark ones
        // come last, so the upper right corner they share ends up dark.
        CPoint lightOuter[] = {{r - 1, t}, {l, t}, {l, bt - h + 1}, {m, bt + 1}};
        CPoint lightInner[] = {{r - 2, t + 1}, {l + 1, t + 1}, {l + 1, bt - h + 1}, {m, bt}};
        CPoint darkOuter[] = {{r - 1, t}, {r - 1, bt - h + 1}, {m, bt + 1}};
        CPoint darkInner[] = {{r - 2, t + 1}, {r - 2, bt - h + 1}, {m, bt}};
        DrawFrameLine(dc, lightOuter, b.lightOuter, 4);
        DrawFrameLine(dc, lightInner, b.lightInner, 4);
        DrawFrameLine(dc, darkOuter, b.darkOuter, 3);
        DrawFrameLine(dc, darkInner, b.darkInner, 3);
    }
}

void CVelDialogBase::DrawWindowFrame(CWnd* window)
{
    if (!window || !window->GetWidget()) return;
    CFrameDC dc(window);
    CRect wr;
    window->GetWindowRect(&wr);
    const int w = wr.Width(), h = wr.Height();
    if (window->GetStyle() & WS_THICKFRAME) {
        const int fx = GetSystemMetrics(SM_CXFRAME), fy = GetSystemMetrics(SM_CYFRAME);
        dc.FillSolidRect(-1, -1, fx, h, VEL_FRAME);
        dc.FillSolidRect(w - fx, -1, w, h, VEL_FRAME);
        dc.FillSolidRect(-1, h - fy, w, h, VEL_FRAME);
        dc.FillSolidRect(-1, -1, w, fy, VEL_FRAME);
        // The bevels follow the grey fills, which would otherwise cover them.
        dc.Draw3dRect(1, 1, w - 2, h - 2, VEL_BEVEL_INNER_LIGHT, VEL_BEVEL_INNER_DARK);
        dc.Draw3dRect(0, 0, w, h, VEL_BEVEL_LIGHT, VEL_FACE);
    } else {
        CBrush frame(VEL_FRAME);
        CRect all(0, 0, w, h);
        dc.FrameRect(&all, &frame);
    }
}

void CVelDialogBase::PasteBitmap(CWnd* window, UINT bitmapId, int x, int y)
{
    if (!window) return;
    CBitmap bitmap;
    // Loading comes before the frame context is opened, so a missing resource leaves the window
    // untouched. The bitmap is loaded afresh on each call and freed at its end.
    if (!bitmap.LoadBitmap(bitmapId)) return;
    CFrameDC dc(window);
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    CBitmap* old = memory.SelectObject(&bitmap);
    dc.BitBlt(x, y, 240, 240, &memory, 0, 0, SRCCOPY);
    memory.SelectObject(old);
    bitmap.DeleteObject();
}
