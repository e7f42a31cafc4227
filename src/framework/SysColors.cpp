#include "SysColors.h"

#include <QApplication>
#include <QDockWidget>
#include <QMdiArea>
#include <QPalette>
#include <QStyle>
#include <array>
#include <memory>

#include "GdiObject.h"
#include "IconStrip.h"
#include "OwnerDraw.h"
#include "PaletteMessages.h"
#include "Geometry.h"
#include "FwCheck.h"
#include "UiInbox.h"
#include "WndInternal.h"

namespace {

struct SysColorTable {
    bool initialised = false;
    bool changed = false;  // SetSysColors ran since the start or the last restore
    std::array<COLORREF, AFX_SYSCOLOR_COUNT> colours{};
    QPalette original;
    std::array<std::unique_ptr<CBrush>, AFX_SYSCOLOR_COUNT> brushes;
};

SysColorTable& Table()
{
    static SysColorTable t;
    return t;
}

COLORREF C(const QColor& c) { return AfxFromQColor(c); }

void InitFrom(SysColorTable& t, const QPalette& p)
{
    auto& c = t.colours;
    c[COLOR_SCROLLBAR] = C(p.color(QPalette::Mid));
    c[COLOR_BACKGROUND] = C(p.color(QPalette::Dark));
    c[COLOR_ACTIVECAPTION] = C(p.color(QPalette::Highlight));
    c[COLOR_INACTIVECAPTION] = C(p.color(QPalette::Mid));
    c[COLOR_MENU] = C(p.color(QPalette::Window));
    c[COLOR_WINDOW] = C(p.color(QPalette::Base));
    c[COLOR_WINDOWFRAME] = C(p.color(QPalette::Shadow));
    c[COLOR_MENUTEXT] = C(p.color(QPalette::WindowText));
    c[COLOR_WINDOWTEXT] = C(p.color(QPalette::Text));
    c[COLOR_CAPTIONTEXT] = C(p.color(QPalette::HighlightedText));
    c[COLOR_ACTIVEBORDER] = C(p.color(QPalette::Mid));
    c[COLOR_INACTIVEBORDER] = C(p.color(QPalette::Mid));
    c[COLOR_APPWORKSPACE] = C(p.color(QPalette::Dark));
    c[COLOR_HIGHLIGHT] = C(p.color(QPalette::Highlight));
    c[COLOR_HIGHLIGHTTEXT] = C(p.color(QPalette::HighlightedText));
    c[COLOR_BTNFACE] = C(p.color(QPalette::Button));
    c[COLOR_BTNSHADOW] = C(p.color(QPalette::Dark));
    c[COLOR_GRAYTEXT] = C(p.color(QPalette::Disabled, QPalette::Text));
    c[COLOR_BTNTEXT] = C(p.color(QPalette::ButtonText));
    c[COLOR_INACTIVECAPTIONTEXT] = C(p.color(QPalette::Disabled, QPalette::WindowText));
    c[COLOR_BTNHIGHLIGHT] = C(p.color(QPalette::Light));
    c[COLOR_3DDKSHADOW] = C(p.color(QPalette::Shadow));
    c[COLOR_3DLIGHT] = C(p.color(QPalette::Midlight));
    c[COLOR_INFOTEXT] = C(p.color(QPalette::ToolTipText));
    c[COLOR_INFOBK] = C(p.color(QPalette::ToolTipBase));
}

SysColorTable& Ready()
{
    SysColorTable& t = Table();
    if (!t.initialised) {
        t.original = QApplication::palette();
        InitFrom(t, t.original);
        t.initialised = true;
    }
    return t;
}

QColor Q(COLORREF c) { return AfxToQColor(c); }

QPalette Derived(const SysColorTable& t)
{
    QPalette p = t.original;
    const auto& c = t.colours;
    p.setColor(QPalette::Button, Q(c[COLOR_BTNFACE]));
    p.setColor(QPalette::Window, Q(c[COLOR_BTNFACE]));
    p.setColor(QPalette::Base, Q(c[COLOR_WINDOW]));
    p.setColor(QPalette::Text, Q(c[COLOR_WINDOWTEXT]));
    p.setColor(QPalette::WindowText, Q(c[COLOR_WINDOWTEXT]));
    p.setColor(QPalette::ButtonText, Q(c[COLOR_BTNTEXT]));
    p.setColor(QPalette::Highlight, Q(c[COLOR_HIGHLIGHT]));
    p.setColor(QPalette::HighlightedText, Q(c[COLOR_HIGHLIGHTTEXT]));
    p.setColor(QPalette::Disabled, QPalette::Text, Q(c[COLOR_GRAYTEXT]));
    p.setColor(QPalette::Disabled, QPalette::WindowText, Q(c[COLOR_GRAYTEXT]));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, Q(c[COLOR_GRAYTEXT]));
    // A disabled list still shows its choice, as the ordinary look does: in the highlight colour, its text in
    // grey (a window that follows a running line in a list it has disabled, the exposure window's batch, marks
    // that line in every look). Where the grey would stand out on the highlight more than the highlighted text
    // does (the red scheme's), the text is halfway between the highlighted text and the highlight: dimmer.
    const QColor band = Q(c[COLOR_HIGHLIGHT]), lit = Q(c[COLOR_HIGHLIGHTTEXT]);
    QColor dim = Q(c[COLOR_GRAYTEXT]);
    if (AfxContrastRatio(dim.rgb(), band.rgb()) >= AfxContrastRatio(lit.rgb(), band.rgb()))
        dim = QColor((lit.red() + band.red()) / 2, (lit.green() + band.green()) / 2, (lit.blue() + band.blue()) / 2);
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, dim);
    p.setColor(QPalette::Mid, Q(c[COLOR_BTNSHADOW]));
    p.setColor(QPalette::Dark, Q(c[COLOR_BTNSHADOW]));
    p.setColor(QPalette::Light, Q(c[COLOR_BTNHIGHLIGHT]));
    p.setColor(QPalette::Midlight, Q(c[COLOR_3DLIGHT]));
    p.setColor(QPalette::Shadow, Q(c[COLOR_3DDKSHADOW]));
    p.setColor(QPalette::ToolTipBase, Q(c[COLOR_INFOBK]));
    p.setColor(QPalette::ToolTipText, Q(c[COLOR_INFOTEXT]));
    return p;
}

void ApplyToMdiAreas(const SysColorTable& t)
{
    for (QWidget* w : QApplication::allWidgets())
        if (auto* area = qobject_cast<QMdiArea*>(w)) AfxApplyWorkspaceColor(area);
    (void)t;
}

// Every top-level window hears that the application's colours changed (its frame passes the news on to its
// windows as a palette change); the application tells only the windows inside. Then every shown window and
// control is painted again at once: one that paints only what its own changes invalidate (a picture over
// which the rest of its window keeps its pixels) would otherwise show the old colours until it next changes.
void TellTopLevels()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        QEvent changed(QEvent::ApplicationPaletteChange);
        QCoreApplication::sendEvent(w, &changed);
    }
    // Every window hears it as WM_SYSCOLORCHANGE, so that one that chose colours of its own from the system
    // colours chooses again before it paints.
    for (QWidget* w : QApplication::allWidgets())
        if (CWnd* wnd = CWnd::FromWidget(w)) wnd->SendMessage(WM_SYSCOLORCHANGE, 0, 0);
    // A control with a style sheet of its own took its colours from the sheet and the colours in force when
    // it was polished, and keeps them: polished again, it takes the new ones (before the program's own
    // control colours are laid over them again).
    for (QWidget* w : QApplication::allWidgets())
        if (!w->styleSheet().isEmpty()) {
            w->style()->unpolish(w);
            w->style()->polish(w);
        }
    AfxReapplyControlColors();
    // A docking bar gives its title buttons their marks once, from the style; told of a style change it
    // asks again, in the colours now in force.
    for (QWidget* w : QApplication::allWidgets())
        if (qobject_cast<QDockWidget*>(w)) {
            QEvent restyled(QEvent::StyleChange);
            QCoreApplication::sendEvent(w, &restyled);
        }
    for (QWidget* w : QApplication::allWidgets())
        if (w->isVisible()) w->update();
}

// The night styles' schemes, entry i for system colour i. Disabled text (COLOR_GRAYTEXT) is lighter than
// the face in the red scheme and a mid grey (110) in the black one: the darker grey of the black style's
// shadows would put every disabled label at about 1.2:1 on its face, where it must still read, as disabled.
constexpr COLORREF kNightSchemes[2][AFX_SYSCOLOR_COUNT] = {
    {RGB(255, 128, 128), RGB(255, 0, 0), RGB(128, 0, 0), RGB(0, 0, 0), RGB(255, 0, 0), RGB(255, 0, 0),
     RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0), RGB(255, 0, 0), RGB(255, 0, 0), RGB(255, 0, 0),
     RGB(168, 0, 0), RGB(128, 0, 0), RGB(255, 0, 0), RGB(255, 0, 0), RGB(168, 0, 0), RGB(255, 128, 128),
     RGB(0, 0, 0), RGB(255, 0, 0), RGB(255, 128, 128), RGB(0, 0, 0), RGB(255, 0, 0), RGB(255, 0, 0),
     RGB(128, 0, 0)},
    {RGB(153, 153, 153), RGB(0, 128, 128), RGB(0, 0, 128), RGB(51, 51, 51), RGB(51, 51, 51), RGB(51, 51, 51),
     RGB(0, 0, 0), RGB(0, 153, 255), RGB(0, 153, 255), RGB(255, 255, 255), RGB(51, 51, 51), RGB(51, 51, 51),
     RGB(51, 51, 51), RGB(25, 25, 25), RGB(0, 153, 255), RGB(51, 51, 51), RGB(34, 34, 34), RGB(110, 110, 110),
     RGB(0, 153, 255), RGB(192, 192, 192), RGB(153, 153, 153), RGB(0, 0, 0), RGB(51, 51, 51), RGB(0, 153, 255),
     RGB(68, 68, 68)},
};

}  // namespace

COLORREF AfxNightSchemeColor(int scheme, int index)
{
    return (scheme == 0 || scheme == 1) && index >= 0 && index < AFX_SYSCOLOR_COUNT ? kNightSchemes[scheme][index] : 0;
}

void AfxPutNightScheme(int scheme)
{
    if (scheme != 0 && scheme != 1) {
        AfxRestoreSysColors();
        return;
    }
    int indices[AFX_SYSCOLOR_COUNT];
    for (int i = 0; i < AFX_SYSCOLOR_COUNT; ++i) indices[i] = i;
    SetSysColors(AFX_SYSCOLOR_COUNT, indices, kNightSchemes[scheme]);
}

COLORREF GetSysColor(int index)
{
    if (index < 0 || index >= AFX_SYSCOLOR_COUNT) return 0;
    return Ready().colours[static_cast<size_t>(index)];
}

BOOL SetSysColors(int count, const int* indices, const COLORREF* values)
{
    FW_UI_ONLY("SetSysColors");
    if (count < 0 || (count > 0 && (!indices || !values))) return FALSE;
    for (int i = 0; i < count; ++i)
        if (indices[i] < 0 || indices[i] >= AFX_SYSCOLOR_COUNT) return FALSE;
    SysColorTable& t = Ready();
    for (int i = 0; i < count; ++i) {
        t.colours[static_cast<size_t>(indices[i])] = values[i] & 0x00FFFFFF;
        t.brushes[static_cast<size_t>(indices[i])].reset();
    }
    // The colours set back to those the application started with give back its own palette, all of it.
    SysColorTable start;
    InitFrom(start, t.original);
    if (start.colours == t.colours) {
        t.changed = true;
        AfxRestoreSysColors();
        return TRUE;
    }
    t.changed = true;
    const QPalette derived = Derived(t);
    QApplication::setPalette(derived);
    // The menus in the menu colours, by a palette of their classes: a style sheet would restyle every window.
    // The menu text colour is that of enabled items only: a disabled item keeps the grey text.
    QPalette menu = derived;
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
        menu.setColor(role, Q(t.colours[COLOR_MENU]));
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            menu.setColor(group, role, Q(t.colours[COLOR_MENUTEXT]));
    QApplication::setPalette(menu, "QMenu");
    QApplication::setPalette(menu, "QMenuBar");
    ApplyToMdiAreas(t);
    TellTopLevels();
    return TRUE;
}

CBrush* GetSysColorBrush(int index)
{
    if (index < 0 || index >= AFX_SYSCOLOR_COUNT) return nullptr;
    SysColorTable& t = Ready();
    auto& brush = t.brushes[static_cast<size_t>(index)];
    if (!brush) brush = std::make_unique<CBrush>(t.colours[static_cast<size_t>(index)]);
    return brush.get();
}

void AfxRestoreSysColors()
{
    FW_UI_ONLY("AfxRestoreSysColors");
    SysColorTable& t = Ready();
    if (!t.changed) return;
    t.changed = false;
    InitFrom(t, t.original);
    for (auto& b : t.brushes) b.reset();
    QApplication::setPalette(t.original);
    QApplication::setPalette(t.original, "QMenu");
    QApplication::setPalette(t.original, "QMenuBar");
    ApplyToMdiAreas(t);
    TellTopLevels();
}

BOOL AfxSysColorsChanged() { return Table().changed ? TRUE : FALSE; }

void AfxApplyWorkspaceColor(QWidget* widget)
{
    auto* area = qobject_cast<QMdiArea*>(widget);
    if (!area) return;
    const SysColorTable& t = Ready();
    if (t.changed) area->setBackground(Q(t.colours[COLOR_APPWORKSPACE]));
    else area->setBackground(t.original.brush(QPalette::Dark));
}
