/*
 * Carries owner drawing, control colours, flat scroll bars and control classes in the Windows
 * manner over to Qt widgets. For owner drawing, a paint hook wraps the widget's painter in a CDC,
 * fills an item record and calls the control's DrawItem or MeasureItem, whose base versions pass
 * the record on to the notify target as a message. For colours, WM_CTLCOLOR is sent first, and the
 * brush and device context that come back are turned into a palette. State that belongs to one
 * widget is kept in its Qt properties, while control factories sit in a shared map behind a mutex.
 */
#include "OwnerDraw.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <map>
#include <mutex>
#include <string>

#include "Controls.h"
#include "Dc.h"
#include "FwCheck.h"
#include "GdiObject.h"
#include "UiInbox.h"
#include "WndInternal.h"

// --- owner-drawn buttons

namespace {

// Translates the button's present Qt state into ODS_ flags. The record only borrows wnd and dc, so
// it must not outlive them.
DRAWITEMSTRUCT ButtonRecord(CWnd* wnd, QAbstractButton* b, CDC* dc)
{
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = static_cast<UINT>(wnd->GetDlgCtrlID());
    dis.itemAction = ODA_DRAWENTIRE;
    if (b->isDown()) dis.itemState |= ODS_SELECTED;
    if (b->hasFocus()) dis.itemState |= ODS_FOCUS;
    if (!b->isEnabled()) dis.itemState |= ODS_DISABLED;
    if (b->isCheckable() && b->isChecked()) dis.itemState |= ODS_CHECKED;
    if (auto* pb = qobject_cast<QPushButton*>(b); pb && pb->isDefault()) dis.itemState |= ODS_DEFAULT;
    dis.hwndItem = wnd;
    dis.hDC = dc;
    dis.rcItem = CRect(0, 0, b->width(), b->height());
    return dis;
}

// The painters open for frame drawing on this thread, by window; null when no PaintThenFrame is
// sending WM_NCPAINT.
thread_local QMap<const CWnd*, QPainter*>* t_framePainters = nullptr;

}  // namespace

bool fw::PaintOwnerDrawnButton(CWnd* wnd, QWidget* widget)
{
    auto* b = qobject_cast<QAbstractButton*>(widget);
    auto* button = dynamic_cast<CButton*>(wnd);
    // Leaves before a painter is opened, so on false the widget is untouched and can still be
    // painted another way.
    if (!b || !button || !widget->property("ownerDraw").toBool()) return false;
    QPainter painter(widget);
    CDC dc;
    dc.AttachPainter(&painter, widget);
    DRAWITEMSTRUCT dis = ButtonRecord(wnd, b, &dc);
    button->DrawItem(&dis);
    // Lets go of the borrowed painter while it is still alive.
    dc.Detach();
    return true;
}

namespace {
thread_local QWidget* t_ownPainting = nullptr;  // the control painting itself inside PaintThenFrame
}  // namespace

bool fw::IsPaintingItself(const QWidget* widget) { return widget && t_ownPainting == widget; }

// Lets the widget paint itself by sending it the event again, then has the window draw its frame
// over the finished picture through WM_NCPAINT. AfxFramePainterOf hands the handler the painter
// opened here.
void fw::PaintThenFrame(CWnd* wnd, QWidget* widget, QEvent* paint)
{
    QWidget*& painting = t_ownPainting;
    // This is the event sent again from below; handling it once more would recurse without end.
    if (painting == widget) return;
    // Saved and put back, not cleared, so that a widget painted in the middle of another's
    // painting leaves the outer mark intact.
    QWidget* before = painting;
    painting = widget;
    QCoreApplication::sendEvent(widget, paint);  // the filter sees it again and lets it through
    painting = before;
    // Opened only now, because Qt allows one painter at a time on a widget and the widget's own
    // has finished.
    QPainter painter(widget);
    QMap<const CWnd*, QPainter*> map;
    QMap<const CWnd*, QPainter*>* outer = t_framePainters;
    // A nested call starts from a copy of the outer entries, so the outer windows' painters can
    // still be found. The map is a local, so the outer pointer has to be back in place before
    // returning.
    if (outer) map = *outer;
    map.insert(wnd, &painter);
    t_framePainters = &map;
    fw::CallWnd(wnd, WM_NCPAINT, 1, 0);
    t_framePainters = outer;
}

QPainter* AfxFramePainterOf(const CWnd* wnd)
{
    // Gives a painter only while the frame of that window is being drawn; the pointer must not be
    // kept after WM_NCPAINT returns.
    if (!t_framePainters) return nullptr;
    return t_framePainters->value(wnd, nullptr);
}

// --- owner-drawn lists

namespace {

// The measurements a row starts with before MeasureItem may change them: no width, and one line of
// the list's font as height, or 16 when there is no widget to ask.
MEASUREITEMSTRUCT ListMeasure(CWnd* wnd, int row)
{
    MEASUREITEMSTRUCT mis{};
    mis.CtlType = ODT_LISTBOX;
    mis.CtlID = static_cast<UINT>(wnd->GetDlgCtrlID());
    mis.itemID = static_cast<UINT>(row);
    QWidget* w = wnd->GetWidget();
    // A row asks for no width of its own unless its handler gives one, and so spans the list's client area
    // whatever its width when the rows are laid out: the client width measured before the dialog has its
    // size, or before the vertical scroll bar takes its place, would give the list a horizontal scroll bar.
    mis.itemWidth = 0;
    mis.itemHeight = w ? static_cast<UINT>(w->fontMetrics().height()) : 16;
    return mis;
}

// A row is drawn with the list's colours already in the device context, the window background and text of
// the colours in force (a night style's) or what the dialog's control colours gave the list.
void UseListColours(CDC& dc, const QListWidget* list)
{
    const QPalette::ColorGroup group = list->isEnabled() ? QPalette::Active : QPalette::Disabled;
    dc.SetBkColor(AfxFromQColor(list->palette().color(group, QPalette::Base)));
    dc.SetTextColor(AfxFromQColor(list->palette().color(group, QPalette::Text)));
}

// Rows of a check list leave room for the box the base draws.
int CheckBoxWidth(const QListWidget* list) { return list->fontMetrics().height() + 2; }

// Sends painting and measuring of a list's rows to the CListBox that stands for the list; when
// none does, Qt's own item drawing applies. The list is the delegate's parent and deletes it, so
// the plain pointer holds.
class OwnerDrawDelegate final : public QStyledItemDelegate {
public:
    explicit OwnerDrawDelegate(QListWidget* list) : QStyledItemDelegate(list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        auto* box = dynamic_cast<CListBox*>(CWnd::FromWidget(m_list));
        if (!box) return QStyledItemDelegate::paint(painter, option, index);
        CDC dc;
        // Rows are painted on the viewport, not on the list widget itself.
        dc.AttachPainter(painter, m_list->viewport());
        UseListColours(dc, m_list);
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_LISTBOX;
        dis.CtlID = static_cast<UINT>(box->GetDlgCtrlID());
        dis.itemID = static_cast<UINT>(index.row());
        dis.itemAction = ODA_DRAWENTIRE;
        if (option.state & QStyle::State_Selected) dis.itemState |= ODS_SELECTED;
        // The current row of a focused list counts as focused even when Qt's option does not carry
        // the flag.
        if ((option.state & QStyle::State_HasFocus) || (m_list->hasFocus() && m_list->currentRow() == index.row()))
            dis.itemState |= ODS_FOCUS;
        if (!m_list->isEnabled()) dis.itemState |= ODS_DISABLED;
        dis.hwndItem = box;
        dis.hDC = &dc;
        CRect r = AfxFromQRect(option.rect);
        if (m_list->property("checkList").toBool()) {
            QListWidgetItem* item = m_list->item(index.row());
            const int w = CheckBoxWidth(m_list);
            // The indicator's style option; inside this block it hides the CListBox of the same
            // name.
            QStyleOptionViewItem box(option);
            // With a font 16 pixels high, w is 18: the indicator takes 16 pixels starting one
            // pixel in, and the rectangle given to DrawItem begins 18 pixels in, clear of it.
            box.rect = QRect(option.rect.left() + 1, option.rect.top(), w - 2, option.rect.height());
            box.state = QStyle::State_None;
            if (item && item->flags() & Qt::ItemIsEnabled) box.state |= QStyle::State_Enabled;
            box.state |= item && item->checkState() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
            m_list->style()->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, m_list);
            r.left += w;
        }
        dis.rcItem = r;
        // The item's data is read from Qt::UserRole; an item without one gives 0.
        dis.itemData = static_cast<DWORD_PTR>(index.data(Qt::UserRole).toULongLong());
        box->DrawItem(&dis);
        dc.Detach();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        auto* box = dynamic_cast<CListBox*>(CWnd::FromWidget(m_list));
        if (!box) return QStyledItemDelegate::sizeHint(option, index);
        MEASUREITEMSTRUCT mis = ListMeasure(box, index.row());
        box->MeasureItem(&mis);
        // At least one pixel each way: a handler that leaves the width at 0 and sets a height of
        // 14 yields 1 by 14.
        return QSize(std::max(1, static_cast<int>(mis.itemWidth)), std::max(1, static_cast<int>(mis.itemHeight)));
    }

private:
    QListWidget* m_list;
};

// An empty list with the focus asks for the focus rectangle of its first row.
class EmptyFocusFilter final : public QObject {
public:
    explicit EmptyFocusFilter(QListWidget* list) : QObject(list), m_list(list) {}
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // Returning false leaves the event to Qt. Only the paint of a focused list without rows is
        // taken over, and it arrives at the viewport, which is why the filter is installed there.
        if (e->type() != QEvent::Paint || watched != m_list->viewport() || m_list->count() > 0 || !m_list->hasFocus())
            return false;
        auto* box = dynamic_cast<CListBox*>(CWnd::FromWidget(m_list));
        if (!box) return false;
        QPainter painter(m_list->viewport());
        painter.fillRect(m_list->viewport()->rect(), m_list->palette().brush(QPalette::Base));
        CDC dc;
        dc.AttachPainter(&painter, m_list->viewport());
        UseListColours(dc, m_list);
        // Row 0 does not exist yet; it is measured only to learn how high the focus rectangle
        // should be.
        MEASUREITEMSTRUCT mis = ListMeasure(box, 0);
        box->MeasureItem(&mis);
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_LISTBOX;
        dis.CtlID = static_cast<UINT>(box->GetDlgCtrlID());
        // There is no item behind this record, so a handler must test for -1 before it looks up a
        // row.
        dis.itemID = static_cast<UINT>(-1);
        dis.itemAction = ODA_FOCUS;
        dis.itemState = ODS_FOCUS;
        dis.hwndItem = box;
        dis.hDC = &dc;
        dis.rcItem = CRect(0, 0, m_list->viewport()->width(), static_cast<int>(mis.itemHeight));
        box->DrawItem(&dis);
        dc.Detach();
        // Swallows the event, so the viewport does not paint over the rectangle; for the same
        // reason the background had to be filled above.
        return true;
    }

private:
    QListWidget* m_list;
};

}  // namespace

// Makes a list marked ownerDraw draw its rows through its CListBox. The fwOwnerDrawn mark turns a
// repeated call into nothing, so the delegate, the filter and the focus connection are set up once
// per list.
void fw::WireOwnerDrawList(QWidget* w)
{
    auto* list = qobject_cast<QListWidget*>(w);
    if (!list || !list->property("ownerDraw").toBool() || list->property("fwOwnerDrawn").toBool()) return;
    list->setProperty("fwOwnerDrawn", true);
    list->setItemDelegate(new OwnerDrawDelegate(list));
    // Qt then takes one row's size for all rows, so MeasureItem cannot give rows different
    // heights.
    list->setUniformItemSizes(true);
    list->viewport()->installEventFilter(new EmptyFocusFilter(list));
    // The focus moving in or out of an empty list changes what it draws. The handler keeps the list only as
    // a plain widget for the comparison and the viewport by a guarded pointer: the focus also moves while
    // the list is being destroyed, when it is no longer a list and its viewport may be gone.
    QWidget* self = list;
    QPointer<QWidget> view = list->viewport();
    QObject::connect(qApp, &QApplication::focusChanged, list, [self, view](QWidget* old, QWidget* now) {
        if ((old == self || now == self) && view) view->update();
    });
}

// What happens when no subclass draws the button: the notify target is asked to. The record is
// passed by address and the call returns after the drawing, so it may live on the caller's stack.
void CButton::DrawItem(LPDRAWITEMSTRUCT dis)
{
    if (CWnd* parent = fw::NotifyTarget(GetWidget())) fw::CallWnd(parent, WM_DRAWITEM, dis->CtlID, reinterpret_cast<LPARAM>(dis));
}

// As for a button; a subclass that overrides this keeps WM_DRAWITEM from reaching the notify
// target.
void CListBox::DrawItem(LPDRAWITEMSTRUCT dis)
{
    if (CWnd* parent = fw::NotifyTarget(GetWidget())) fw::CallWnd(parent, WM_DRAWITEM, dis->CtlID, reinterpret_cast<LPARAM>(dis));
}

// The notify target writes its sizes straight into mis, which the caller reads afterwards. Without
// a target the values from ListMeasure stand.
void CListBox::MeasureItem(LPMEASUREITEMSTRUCT mis)
{
    if (CWnd* parent = fw::NotifyTarget(GetWidget()))
        fw::CallWnd(parent, WM_MEASUREITEM, mis->CtlID, reinterpret_cast<LPARAM>(mis));
}

// --- control colours

namespace {

// The casts accept subclasses too, so a widget derived from QLineEdit is asked about as an edit.
UINT ColorKindOf(const QWidget* w)
{
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w)) return CTLCOLOR_EDIT;
    if (qobject_cast<const QListWidget*>(w) || qobject_cast<const QTreeWidget*>(w) || qobject_cast<const QComboBox*>(w))
        return CTLCOLOR_LISTBOX;
    if (qobject_cast<const QPushButton*>(w)) return CTLCOLOR_BTN;
    if (qobject_cast<const QScrollBar*>(w) || qobject_cast<const QSlider*>(w)) return CTLCOLOR_SCROLLBAR;
    return CTLCOLOR_STATIC;  // labels, frames, check boxes, radio buttons, group boxes
}

// Gives the fallback for a brush that has no colour to offer: a null, uncreated or hollow one.
COLORREF BrushColour(const CBrush* brush, COLORREF fallback)
{
    if (!brush || !brush->IsCreated() || brush->Style() == BS_NULL) return fallback;
    return brush->Colour();
}

// Turns one answer to WM_CTLCOLOR into w's palette: the text colour comes from dc, the ground from
// the brush. A hollow brush leaves the ground roles as they were. The dialog flag makes the window
// itself fill its ground whatever the background mode.
void ApplyColours(QWidget* w, const CDC& dc, const CBrush* brush, bool dialog)
{
    QPalette pal = w->palette();
    const QColor text = AfxToQColor(dc.GetTextColor());
    const bool hollow = !brush || !brush->IsCreated() || brush->Style() == BS_NULL;
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(g, QPalette::WindowText, text);
        pal.setColor(g, QPalette::Text, text);
        pal.setColor(g, QPalette::ButtonText, text);
    }
    if (!hollow) {
        const QColor back = AfxToQColor(BrushColour(brush, 0));
        // Without a colour group, setColor sets the role in all groups, so the disabled ground
        // follows the brush as well.
        pal.setColor(QPalette::Window, back);
        pal.setColor(QPalette::Base, back);
        pal.setColor(QPalette::Button, back);
        pal.setColor(QPalette::AlternateBase, back);
        // The box of a check box or radio button keeps the light fill it has whatever the colours of the
        // statics around it, so an unchecked one stays visible on a dark ground.
        // A disabled one's box is dimmed halfway to the ground, so that it reads as disabled.
        if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w)) {
            // A fill given by AfxSetIndicatorColors wins. Otherwise the application's palette is
            // asked, because Base in this widget's palette has just been overwritten with the
            // brush colour.
            const QVariant fill = w->property("fwBoxFill");
            const QColor box = fill.isValid() ? fill.value<QColor>() : QApplication::palette().color(QPalette::Active, QPalette::Base);
            pal.setColor(QPalette::Active, QPalette::Base, box);
            pal.setColor(QPalette::Inactive, QPalette::Base, box);
            // Channel by channel: a box at 255 on a ground at 55 is dimmed to 155.
            pal.setColor(QPalette::Disabled, QPalette::Base,
                         QColor((box.red() + back.red()) / 2, (box.green() + back.green()) / 2, (box.blue() + back.blue()) / 2));
        }
    }
    // Disabled text: halfway between the text and the background.
    const QColor base = pal.color(QPalette::Active, QPalette::Window);
    const QColor grey((text.red() + base.red()) / 2 + 32, (text.green() + base.green()) / 2, (text.blue() + base.blue()) / 2 + 32);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(QPalette::Disabled, role, grey.isValid() ? grey : text);
    // An indicator's own mark colour: the text role, the label keeps the window text.
    if (const QVariant mark = w->property("fwBoxMark"); mark.isValid()) {
        const QColor m = mark.value<QColor>();
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) pal.setColor(g, QPalette::Text, m);
        // Reads the disabled box fill, so it must follow the block that sets it. A mark at 0 on a
        // box dimmed to 155 becomes 77.
        const QColor boxFill = pal.color(QPalette::Disabled, QPalette::Base);
        pal.setColor(QPalette::Disabled, QPalette::Text,
                     QColor((m.red() + boxFill.red()) / 2, (m.green() + boxFill.green()) / 2, (m.blue() + boxFill.blue()) / 2));
    }
    w->setPalette(pal);
    // Without this, a widget that paints no ground of its own, such as a label, would not show the
    // brush colour. A transparent background mode set by the handler leaves a control unfilled
    // here.
    if (!hollow && (dialog || dc.GetBkMode() == OPAQUE)) w->setAutoFillBackground(true);
}

// Asks one window for the colours of control, which is null for a label or box without a window
// object. The handler leaves text colour and background mode in dc and returns the brush, null
// meaning no answer. The request is a local, so a handler must not keep its address.
CBrush* AskColours(CWnd* asked, CWnd* control, UINT kind, CDC& dc)
{
    AfxCtlColorRequest request{control, kind};
    return reinterpret_cast<CBrush*>(
        fw::CallWnd(asked, WM_CTLCOLOR, reinterpret_cast<WPARAM>(&dc), reinterpret_cast<LPARAM>(&request)));
}

}  // namespace

// Only stores the two colours; they show once ApplyColours next runs for the control. The fill
// concerns check boxes and radio buttons, the mark replaces the text role of whatever widget
// carries it.
void AfxSetIndicatorColors(CWnd* control, COLORREF fill, COLORREF mark)
{
    QWidget* w = control ? control->GetWidget() : nullptr;
    if (!w) return;
    w->setProperty("fwBoxFill", AfxToQColor(fill));
    w->setProperty("fwBoxMark", AfxToQColor(mark));
}

namespace {
constexpr const char* kControlColoursApplied = "fwControlColours";
}  // namespace

// Visits the windows that AfxApplyControlColors has marked and asks their handlers again, so
// palettes built from old colours are replaced.
void AfxReapplyControlColors()
{
    FW_UI_ONLY("AfxReapplyControlColors");
    for (QWidget* w : QApplication::allWidgets())
        if (w->property(kControlColoursApplied).toBool())
            if (CWnd* window = CWnd::FromWidget(w)) AfxApplyControlColors(window);
}

void AfxApplyControlColors(CWnd* window)
{
    FW_UI_ONLY("AfxApplyControlColors");
    // A window without a WM_CTLCOLOR handler is left before it is marked, so it keeps its default
    // colours and is passed over by a later reapply.
    if (!window || !window->GetWidget() || !window->FindMessageEntry(WM_CTLCOLOR, 0, 0)) return;
    QWidget* root = window->GetWidget();
    // Asked again when the system colours change (AfxReapplyControlColors).
    root->setProperty(kControlColoursApplied, true);
    // The window's own colours first: a control with a hollow brush stands on them, and its disabled text
    // is measured against them.
    {
        CDC dc;
        if (CBrush* brush = AskColours(window, window, CTLCOLOR_DLG, dc)) ApplyColours(root, dc, brush, true);
    }
    // The search is recursive, so controls nested inside group boxes or panels are reached too.
    const auto children = root->findChildren<QWidget*>();
    for (QWidget* child : children) {
        CWnd* control = CWnd::FromWidget(child);
        // The window was already asked about itself above, as a dialog.
        if (control == window) continue;
        // Labels, boxes and buttons the code never addresses carry no id, yet take the colours of statics,
        // as every static of a dialog asks for them.
        if (!control && !(qobject_cast<QLabel*>(child) || qobject_cast<QGroupBox*>(child) ||
                          qobject_cast<QCheckBox*>(child) || qobject_cast<QRadioButton*>(child)))
            continue;
        const UINT kind = ColorKindOf(child);
        // A fresh context for each control, so the colours one answer sets do not leak into the
        // next.
        CDC dc;
        CBrush* brush = nullptr;
        // A control with a handler of its own answers for itself. The window is then not asked,
        // even if the control returns no brush.
        if (control && control->FindMessageEntry(WM_CTLCOLOR, 0, 0))
            brush = AskColours(control, control, kind, dc);
        else
            brush = AskColours(window, control, kind, dc);
        if (!brush) continue;  // the default colours
        ApplyColours(child, dc, brush, false);
        // The parts of a combo box and the rows of a list take the same colours.
        if (auto* combo = qobject_cast<QComboBox*>(child)) {
            if (combo->view()) ApplyColours(combo->view(), dc, brush, false);
            if (combo->lineEdit()) ApplyColours(combo->lineEdit(), dc, brush, false);
        }
        // The viewport is a widget of its own with its own palette, and it is what lies behind the
        // contents.
        if (auto* area = qobject_cast<QAbstractScrollArea*>(child)) ApplyColours(area->viewport(), dc, brush, false);
    }
}

// --- flat scroll bars

namespace {

// Null for a null handle, a handle that is no window, or a widget that does not scroll; the flat
// scroll bar functions answer that with FALSE or 0.
QAbstractScrollArea* AreaOf(HWND hwnd)
{
    return hwnd && ::IsWindow(hwnd) ? qobject_cast<QAbstractScrollArea*>(hwnd->GetWidget()) : nullptr;
}

// Only SB_VERT picks the vertical bar; every other value means the horizontal one, so callers that
// accept SB_BOTH have to split it first.
QScrollBar* BarOf(HWND hwnd, int bar)
{
    QAbstractScrollArea* area = AreaOf(hwnd);
    if (!area) return nullptr;
    return bar == SB_VERT ? area->verticalScrollBar() : area->horizontalScrollBar();
}

// The style and track colour of an area's two bars. InitializeFlatSB allocates it, the area's
// fwFlatSB property holds its address, and it is deleted when the area is destroyed.
struct FlatState {
    int vStyle = FSB_REGULAR_MODE;
    int hStyle = FSB_REGULAR_MODE;
    COLORREF vBack = 0xC0C0C0;
    COLORREF hBack = 0xC0C0C0;
};

// Null until InitializeFlatSB has run for the widget, and for a null widget.
FlatState* FlatOf(QWidget* w)
{
    return w ? static_cast<FlatState*>(w->property("fwFlatSB").value<void*>()) : nullptr;
}

QString FlatSheet(int style, COLORREF back)
{
    // An empty sheet clears an earlier one, so leaving the flat style gives the bar back its usual
    // look.
    if (style != FSB_FLAT_MODE) return QString();
    // Style sheets want the #rrggbb form: the COLORREF 0x0000FF, red, becomes #ff0000.
    const QString c = AfxToQColor(back).name();
    return QStringLiteral(
               "QScrollBar { background: %1; border: none; }"
               "QScrollBar::handle { background: #a0a0a0; border: 1px solid #606060; min-height: 12px; min-width: 12px; }"
               "QScrollBar::add-line, QScrollBar::sub-line { background: %1; border: 1px solid #606060; }"
               "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
        .arg(c);
}

void ApplyFlat(QAbstractScrollArea* area)
{
    const FlatState* s = FlatOf(area);
    if (!s) return;
    area->verticalScrollBar()->setStyleSheet(FlatSheet(s->vStyle, s->vBack));
    area->horizontalScrollBar()->setStyleSheet(FlatSheet(s->hStyle, s->hBack));
}

// The Windows range of a bar: nMax and nPage kept beside Qt's position range.
void SetBarRange(QScrollBar* b, int minimum, int maximum, int page)
{
    // The values as the caller gave them are stored because Qt's range cannot give them back:
    // Windows counts to the last unit in view, Qt to the last position of the thumb.
    b->setProperty("fwMax", maximum);
    b->setProperty("fwPage", page);
    // Qt gets a step of at least 1, while fwPage still reports a page of 0 as 0.
    b->setPageStep(std::max(page, 1));
    // A range of 0 to 99 with a page of 10 gives Qt 0 to 90, since 99 - 10 + 1 is 90. A page of
    // 120 would give -20 and is held at the minimum, leaving nothing to scroll.
    b->setRange(minimum, page > 0 ? std::max(minimum, maximum - page + 1) : maximum);
}

int BarMax(const QScrollBar* b)
{
    // A bar whose range was not set through SetBarRange has no stored value, so Qt's own maximum
    // is reported.
    const QVariant v = b->property("fwMax");
    return v.isValid() ? v.toInt() : b->maximum();
}

int BarPage(const QScrollBar* b) { return b->property("fwPage").toInt(); }

}  // namespace

BOOL InitializeFlatSB(HWND hwnd)
{
    QAbstractScrollArea* area = AreaOf(hwnd);
    if (!area) return FALSE;
    // A second call keeps the styles and colours already set.
    if (!FlatOf(area)) {
        auto* state = new FlatState;
        area->setProperty("fwFlatSB", QVariant::fromValue(static_cast<void*>(state)));
        // The property holds a bare pointer that Qt will not free. The lambda captures the address
        // itself, so it does not depend on the property during destruction.
        QObject::connect(area, &QObject::destroyed, [state]() { delete state; });
    }
    return TRUE;
}

LONG UninitializeFlatSB(HWND hwnd)
{
    QAbstractScrollArea* area = AreaOf(hwnd);
    // The state is reset to its defaults, not deleted: the connection made in InitializeFlatSB
    // still holds the address and would free it a second time.
    if (!area || !FlatOf(area)) return 0;
    *FlatOf(area) = FlatState{};
    ApplyFlat(area);
    return 0;
}

BOOL FlatSB_SetScrollProp(HWND hwnd, UINT index, INT_PTR value, BOOL)
{
    QAbstractScrollArea* area = AreaOf(hwnd);
    FlatState* s = FlatOf(area);
    // Covers a missing area too, as FlatOf passes null through. InitializeFlatSB has to come
    // first.
    if (!s) return FALSE;
    switch (index) {
    case WSB_PROP_VSTYLE: s->vStyle = static_cast<int>(value); break;
    case WSB_PROP_HSTYLE: s->hStyle = static_cast<int>(value); break;
    case WSB_PROP_VBKGCOLOR: s->vBack = static_cast<COLORREF>(value); break;
    case WSB_PROP_HBKGCOLOR: s->hBack = static_cast<COLORREF>(value); break;
    // An unknown property changes nothing and leaves the style sheets alone.
    default: return FALSE;
    }
    ApplyFlat(area);
    return TRUE;
}

BOOL FlatSB_GetScrollProp(HWND hwnd, int index, LPINT value)
{
    const FlatState* s = FlatOf(AreaOf(hwnd));
    if (!s || !value) return FALSE;
    switch (index) {
    case WSB_PROP_VSTYLE: *value = s->vStyle; return TRUE;
    case WSB_PROP_HSTYLE: *value = s->hStyle; return TRUE;
    case WSB_PROP_VBKGCOLOR: *value = static_cast<int>(s->vBack); return TRUE;
    case WSB_PROP_HBKGCOLOR: *value = static_cast<int>(s->hBack); return TRUE;
    default: return FALSE;
    }
}

BOOL FlatSB_EnableScrollBar(HWND hwnd, int bar, UINT arrows)
{
    BOOL done = FALSE;
    for (int b : {SB_HORZ, SB_VERT})
        if (bar == b || bar == SB_BOTH)
            if (QScrollBar* sb = BarOf(hwnd, b)) {
                // A Qt bar is enabled or disabled as a whole, so a request to disable just one
                // arrow leaves the bar enabled.
                sb->setEnabled(arrows != ESB_DISABLE_BOTH);
                done = TRUE;
            }
    return done;
}

BOOL FlatSB_ShowScrollBar(HWND hwnd, int bar, BOOL show)
{
    QAbstractScrollArea* area = AreaOf(hwnd);
    if (!area) return FALSE;
    // Showing pins the bar on even when there is nothing to scroll, hiding pins it off; the policy
    // that follows the contents is not restored here.
    const Qt::ScrollBarPolicy policy = show ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    if (bar == SB_VERT || bar == SB_BOTH) area->setVerticalScrollBarPolicy(policy);
    if (bar == SB_HORZ || bar == SB_BOTH) area->setHorizontalScrollBarPolicy(policy);
    return TRUE;
}

BOOL FlatSB_GetScrollRange(HWND hwnd, int bar, LPINT minimum, LPINT maximum)
{
    QScrollBar* b = BarOf(hwnd, bar);
    if (!b) return FALSE;
    if (minimum) *minimum = b->minimum();
    // The maximum in the Windows sense: 99, where Qt's own would be 90 for a page of 10.
    if (maximum) *maximum = BarMax(b);
    return TRUE;
}

BOOL FlatSB_GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info)
{
    QScrollBar* b = BarOf(hwnd, bar);
    if (!b || !info) return FALSE;
    if (info->fMask & SIF_RANGE) {
        info->nMin = b->minimum();
        info->nMax = BarMax(b);
    }
    if (info->fMask & SIF_PAGE) info->nPage = static_cast<UINT>(BarPage(b));
    if (info->fMask & SIF_POS) info->nPos = b->value();
    // While the user drags, sliderPosition follows the thumb even if value waits for its release.
    if (info->fMask & SIF_TRACKPOS) info->nTrackPos = b->sliderPosition();
    return TRUE;
}

int FlatSB_GetScrollPos(HWND hwnd, int bar)
{
    QScrollBar* b = BarOf(hwnd, bar);
    return b ? b->value() : 0;
}

int FlatSB_SetScrollPos(HWND hwnd, int bar, int pos, BOOL)
{
    QScrollBar* b = BarOf(hwnd, bar);
    if (!b) return 0;
    const int before = b->value();
    // Qt holds the position inside the bar's range; the position from before the change is
    // returned.
    b->setValue(pos);
    return before;
}

int FlatSB_SetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info, BOOL)
{
    QScrollBar* b = BarOf(hwnd, bar);
    if (!b || !info) return 0;
    // Starts from the present values, so a part whose mask bit is missing stays as it is.
    int minimum = b->minimum(), maximum = BarMax(b), page = BarPage(b);
    if (info->fMask & SIF_RANGE) {
        minimum = info->nMin;
        maximum = info->nMax;
    }
    if (info->fMask & SIF_PAGE) page = static_cast<int>(info->nPage);
    SetBarRange(b, minimum, maximum, page);
    // Must follow the new range, because setValue is held to the range in force: raising the range
    // to 190 and the position to 150 in one call would otherwise stop at an old limit of 90.
    if (info->fMask & SIF_POS) b->setValue(info->nPos);
    // The position Qt accepted: asking for 95 where the range ends at 90 returns 90.
    return b->value();
}

int FlatSB_SetScrollRange(HWND hwnd, int bar, int minimum, int maximum, BOOL)
{
    QScrollBar* b = BarOf(hwnd, bar);
    if (!b) return FALSE;
    // The page is kept, so Qt's upper end is worked out afresh from the new maximum and the old
    // page.
    SetBarRange(b, minimum, maximum, BarPage(b));
    return TRUE;
}

// --- system settings

namespace {
// The delay stays within 0 to 3 and the speed within 0 to 31; AfxSetKeyboardRepeatForTest clamps
// both.
int g_keyboardDelay = 1;
int g_keyboardSpeed = 31;
}  // namespace

// Answers two queries from the values below and refuses the rest without writing. The caller's
// buffer must be an int for the delay and a DWORD for the speed.
BOOL SystemParametersInfo(UINT action, UINT, void* value, UINT)
{
    if (!value) return FALSE;
    switch (action) {
    case SPI_GETKEYBOARDDELAY: *static_cast<int*>(value) = g_keyboardDelay; return TRUE;
    case SPI_GETKEYBOARDSPEED: *static_cast<DWORD*>(value) = static_cast<DWORD>(g_keyboardSpeed); return TRUE;
    default: return FALSE;
    }
}

void AfxSetKeyboardRepeatForTest(int delay, int speed)
{
    // Out of range values are pulled to the nearest end: a delay of 7 becomes 3.
    g_keyboardDelay = std::clamp(delay, 0, 3);
    g_keyboardSpeed = std::clamp(speed, 0, 31);
}

// --- controls by class id

namespace {

// Built on first use, so a class may be registered while another file's statics are still being
// initialised.
std::mutex& FactoryMutex()
{
    static std::mutex m;
    return m;
}

// To be touched only with FactoryMutex held. The keys are copies, so the id a caller passes need
// not live on.
std::map<std::string, AfxControlFactory>& Factories()
{
    static std::map<std::string, AfxControlFactory> f;
    return f;
}

}  // namespace

bool fw::HasControlClass(const char* className)
{
    std::lock_guard<std::mutex> lock(FactoryMutex());
    // The null test comes first, since a std::string key cannot be made from a null pointer.
    return className && Factories().count(className) > 0;
}

bool AfxRegisterControlClass(const char* classId, AfxControlFactory factory)
{
    if (!classId || !factory) return false;
    std::lock_guard<std::mutex> lock(FactoryMutex());
    // A second registration under the same id replaces the first factory.
    Factories()[classId] = std::move(factory);
    return true;
}

// Builds the widget of a registered class under parent and binds it to wnd. Nothing is created
// when an argument is missing or the class is unknown, and a widget that wnd does not adopt is
// deleted again.
BOOL AfxCreateControl(CWnd* wnd, const char* classId, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                      UINT id)
{
    FW_UI_ONLY("CWnd::CreateControl");
    if (!wnd || !classId || !parent || !parent->GetWidget()) return FALSE;
    AfxControlFactory factory;
    {
        std::lock_guard<std::mutex> lock(FactoryMutex());
        auto it = Factories().find(classId);
        if (it == Factories().end()) return FALSE;
        // Copied so the lock is released before the factory runs; a factory that itself registers
        // or creates a control would otherwise block on this mutex, which is not recursive.
        factory = it->second;
    }
    QWidget* widget = factory(parent->GetWidget());
    if (!widget) return FALSE;
    // For a factory that ignored the parent it was given. Changing the parent hides a widget, so
    // this has to precede setVisible.
    if (widget->parentWidget() != parent->GetWidget()) widget->setParent(parent->GetWidget());
    widget->setGeometry(AfxToQRect(CRect(rect)));
    if (!wnd->AdoptWidget(widget, id, true)) {
        delete widget;
        return FALSE;
    }
    if (windowName) widget->setWindowTitle(QString::fromUtf8(windowName));
    if (style & WS_DISABLED) widget->setEnabled(false);
    // Last, so the control first appears in its final place and state.
    widget->setVisible((style & WS_VISIBLE) != 0);
    return TRUE;
}
