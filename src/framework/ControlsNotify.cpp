// Control notifications to the parent window and the wrapper made for each template control; the helpers
// the control families share.
#include "Controls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTextEdit>
#include <QTreeWidget>
#include <QValidator>
#include <algorithm>
#include <cstring>

#include "ControlsInternal.h"
#include "Cp932.h"
#include "FwCheck.h"
#include "PathText.h"
#include "UiInbox.h"
#include "UpDownWidget.h"
#include "WndInternal.h"

using namespace fw::ctl;

namespace fw::ctl {

// Turns the Qt signals and events of template controls into WM_COMMAND, WM_NOTIFY and scroll
// messages to the parent window, and holds the text, search and IP address helpers that the
// control code shares. WrapTemplateControls walks the widget tree, has MakeControlWrapper choose a
// wrapper by the widget's class, and then lets WireNotifications connect the control once. Signals
// arrive in lambdas; focus changes, double clicks and combo box popups arrive in one shared event
// filter. The senders look up the control's wrapper and the parent at the moment of sending and do
// nothing when either is missing, so wiring alone gives no messages.
int ByteOffset(const QString& s, int index) { return static_cast<int>(s.left(std::max(index, 0)).toUtf8().size()); }

int CharIndex(const QString& s, int byteOffset)
{
    const QByteArray u = s.toUtf8();
    // An offset inside a character moves back to its first byte. In "aéb" the é fills bytes 1 and
    // 2, so offset 2 becomes 1 and the result is index 1.
    int off = std::clamp(byteOffset, 0, static_cast<int>(u.size()));
    while (off > 0 && off < u.size() && (static_cast<unsigned char>(u[off]) & 0xC0) == 0x80) --off;
    return static_cast<int>(QString::fromUtf8(u.left(off)).size());
}

int FindIn(const QStringList& items, int start, LPCSTR text, bool exact)
{
    const int n = static_cast<int>(items.size());
    if (n == 0) return -1;
    const QString t = Q(text);
    // With 5 items and start 4, first becomes 5 and the modulo below takes it to item 0. A start
    // out of range begins at item 0.
    const int first = (start < 0 || start >= n) ? 0 : start + 1;
    // Each item is tried once and the start item last, so a single match is found again even when
    // the search starts on it. An empty or null text is a prefix of any item and matches the first
    // one tried.
    for (int k = 0; k < n; ++k) {
        const int i = (first + k) % n;
        const bool hit = exact ? items[i].compare(t, Qt::CaseInsensitive) == 0
                               : items[i].startsWith(t, Qt::CaseInsensitive);
        if (hit) return i;
    }
    return -1;
}

// The items must already be in this order, as the scan stops at the first greater one. Equal texts
// are passed over, so a duplicate goes after those already there.
int SortedPosition(const QStringList& items, const QString& text)
{
    int i = 0;
    while (i < items.size() && items[i].compare(text, Qt::CaseInsensitive) <= 0) ++i;
    return i;
}

QStringList ComboItems(const QComboBox* c)
{
    QStringList l;
    for (int i = 0; i < c->count(); ++i) l << c->itemText(i);
    return l;
}

QStringList ListItems(const QListWidget* w)
{
    QStringList l;
    for (int i = 0; i < w->count(); ++i) l << w->item(i)->text();
    return l;
}

int CopyOut(const QString& text, LPSTR buffer)
{
    const QByteArray u = text.toUtf8();
    if (buffer) {
        std::memcpy(buffer, u.constData(), static_cast<size_t>(u.size()));
        // The buffer needs one byte more than the returned count, which leaves the terminator out.
        buffer[u.size()] = '\0';
    }
    return static_cast<int>(u.size());
}

bool IsIpEdit(const QLineEdit* e)
{
    // Only the start of the mask is compared, because a mask can end with a semicolon and its
    // blank character.
    return e->property("ipAddress").toBool() || e->inputMask().startsWith(QStringLiteral("000.000.000.000"));
}

bool IsListCtrl(const QTreeWidget* t)
{
    const QVariant v = t->property("listCtrl");
    // Without the property, a tree that shows no expand marks at its root counts as a report list.
    return v.isValid() ? v.toBool() : !t->rootIsDecorated();
}

std::vector<int> IpFields(const QString& text)
{
    // A field that is missing, empty or not a number keeps the -1.
    std::vector<int> f(4, -1);
    const QStringList parts = text.split(QLatin1Char('.'));
    for (int i = 0; i < 4 && i < parts.size(); ++i) {
        bool ok = false;
        const int v = parts[i].trimmed().toInt(&ok);
        // Numbers out of range are pulled in: "7.300..x" gives 7, 255, -1, -1.
        if (ok) f[static_cast<size_t>(i)] = std::clamp(v, 0, 255);
    }
    return f;
}

}  // namespace fw::ctl

// --- notifications

void fw::SendCommandNotify(QWidget* control, UINT code)
{
    CWnd* self = CWnd::FromWidget(control);
    CWnd* target = fw::NotifyTarget(control);
    if (!self || !target) return;
    ::SendMessage(target, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(self->GetDlgCtrlID()), static_cast<WORD>(code)),
                  reinterpret_cast<LPARAM>(self));
}

LRESULT fw::SendNotify(QWidget* control, NMHDR* hdr)
{
    CWnd* self = CWnd::FromWidget(control);
    CWnd* target = fw::NotifyTarget(control);
    if (!self || !target || !hdr) return 0;
    // The caller fills in the code and whatever follows the header; the sender's identity is
    // written here, over anything already there.
    hdr->hwndFrom = self;
    hdr->idFrom = static_cast<UINT_PTR>(self->GetDlgCtrlID());
    return ::SendMessage(target, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr));
}

// The position travels in 16 bits, so 65536 arrives as 0.
void fw::SendScroll(QWidget* control, bool horizontal, UINT code, int pos)
{
    CWnd* self = CWnd::FromWidget(control);
    CWnd* target = fw::NotifyTarget(control);
    if (!self || !target) return;
    ::SendMessage(target, horizontal ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(pos)),
                  reinterpret_cast<LPARAM>(self));
}

void fw::NotifyTextRewritten(QWidget* edit)
{
    // Sends the same pair in the same order as a wired edit's textChanged; an edit not wired yet
    // stays silent.
    if (!edit || !edit->property(kWired).toBool()) return;
    fw::SendCommandNotify(edit, EN_UPDATE);
    fw::SendCommandNotify(edit, EN_CHANGE);
}

UINT fw::IdFromObjectName(const QString& name)
{
    // The shortest valid name has three characters, such as "id1".
    if (name.size() < 3 || !name.startsWith(QStringLiteral("id"))) return 0;
    bool ok = false;
    const uint id = name.mid(2).toUInt(&ok);
    // toUInt also accepts a sign and spaces around the number, so "id+5" would pass without this
    // check.
    for (QChar c : name.mid(2))
        if (!c.isDigit()) return 0;
    // An id has to fit the 16-bit word of WM_COMMAND: "id65535" is accepted, "id65536" gives 0.
    return ok && id <= 0xFFFF ? id : 0;
}

namespace {

// Focus, double clicks and drop-down lists: events that have no Qt signal.
class NotifyFilter final : public QObject {
public:
    // One filter serves all controls, since it keeps no state and works from the watched widget.
    // It is never deleted, so it outlives the widgets it is installed on.
    static NotifyFilter* Instance()
    {
        static NotifyFilter* filter = new NotifyFilter;
        return filter;
    }
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w) return false;
        switch (e->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut: {
            const bool in = e->type() == QEvent::FocusIn;
            if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w))
                fw::SendCommandNotify(w, in ? EN_SETFOCUS : EN_KILLFOCUS);
            else if (qobject_cast<QComboBox*>(w))
                fw::SendCommandNotify(w, in ? CBN_SETFOCUS : CBN_KILLFOCUS);
            else if (qobject_cast<QListWidget*>(w))
                fw::SendCommandNotify(w, in ? LBN_SETFOCUS : LBN_KILLFOCUS);
            break;
        }
        case QEvent::MouseButtonDblClick:
            if (qobject_cast<QAbstractButton*>(w)) fw::SendCommandNotify(w, BN_DOUBLECLICKED);
            break;
        // Ordinary controls are shown and hidden too; only a window whose parent is a combo box
        // counts, and the message goes out in the combo box's name.
        case QEvent::Show:
        case QEvent::Hide:
            // the popup of a combo box
            if (w->isWindow())
                if (auto* combo = qobject_cast<QComboBox*>(w->parentWidget()))
                    fw::SendCommandNotify(combo, e->type() == QEvent::Show ? CBN_DROPDOWN : CBN_CLOSEUP);
            break;
        default:
            break;
        }
        // False lets the widget go on to handle the event itself; the filter only looks on.
        return false;
    }
};


void WireEdit(QLineEdit* e)
{
    // textChanged also fires when code sets the text, so a parent that changes the text while
    // handling EN_CHANGE is called again.
    QObject::connect(e, &QLineEdit::textChanged, e, [e]() {
        fw::SendCommandNotify(e, EN_UPDATE);
        fw::SendCommandNotify(e, EN_CHANGE);
    });
    if (!IsIpEdit(e)) return;
    e->setProperty("fwIpFields", QVariant::fromValue(QList<int>{-1, -1, -1, -1}));
    // textEdited comes only from the user's input, so an address set by the program sends no
    // IPN_FIELDCHANGED.
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& text) {
        const std::vector<int> now = IpFields(text);
        const QList<int> before = e->property("fwIpFields").value<QList<int>>();
        // Stored before the messages go out: a parent that sets a new address while handling one
        // updates this property, and storing afterwards would overwrite that with the older
        // fields.
        e->setProperty("fwIpFields", QVariant::fromValue(QList<int>(now.begin(), now.end())));
        for (int i = 0; i < 4; ++i) {
            if (i < before.size() && before[i] == now[static_cast<size_t>(i)]) continue;
            NMIPADDRESS nm{};
            nm.hdr.code = IPN_FIELDCHANGED;
            nm.iField = i;
            nm.iValue = now[static_cast<size_t>(i)];
            fw::SendNotify(e, &nm.hdr);
        }
    });
}

// The TB_ codes have the same numbers as the matching SB_ codes, so one table serves sliders and
// scroll bars. end is true for steps that are complete in themselves and false for a drag, which
// ends on release.
UINT SliderCode(int action, bool& end)
{
    end = true;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: return TB_LINEDOWN;
    case QAbstractSlider::SliderSingleStepSub: return TB_LINEUP;
    case QAbstractSlider::SliderPageStepAdd: return TB_PAGEDOWN;
    case QAbstractSlider::SliderPageStepSub: return TB_PAGEUP;
    case QAbstractSlider::SliderToMinimum: return TB_TOP;
    case QAbstractSlider::SliderToMaximum: return TB_BOTTOM;
    default: end = false; return TB_THUMBTRACK;
    }
}

void WireSlider(QAbstractSlider* s, bool scrollBar)
{
    // Qt emits actionTriggered after the slider position has moved but before the value follows,
    // so a handler that puts the position back cancels the move.
    QObject::connect(s, &QAbstractSlider::actionTriggered, s, [s, scrollBar](int action) {
        const bool horizontal = s->orientation() == Qt::Horizontal;
        bool end = false;
        const UINT code = SliderCode(action, end);
        if (code == TB_THUMBTRACK) {
            fw::SendScroll(s, horizontal, code, s->sliderPosition());
            return;
        }
        // A scroll bar moves only when its parent moves it, as on Windows; a slider has moved already.
        if (scrollBar) s->setSliderPosition(s->value());
        // Only the thumb codes carry a position; for a step the parent gets 0.
        fw::SendScroll(s, horizontal, code, 0);
        if (end) fw::SendScroll(s, horizontal, scrollBar ? SB_ENDSCROLL : TB_ENDTRACK, 0);
    });
    // Closes a drag: the final position first, then the end code that the tracking messages left
    // out.
    QObject::connect(s, &QAbstractSlider::sliderReleased, s, [s, scrollBar]() {
        const bool horizontal = s->orientation() == Qt::Horizontal;
        fw::SendScroll(s, horizontal, TB_THUMBPOSITION, s->sliderPosition());
        fw::SendScroll(s, horizontal, scrollBar ? SB_ENDSCROLL : TB_ENDTRACK, 0);
    });
}

}  // namespace

void fw::WireNotifications(QWidget* w)
{
    // A second call must do nothing, or each notification would reach the parent twice.
    if (!w || w->property(kWired).toBool()) return;
    w->setProperty(kWired, true);
    NotifyFilter* filter = NotifyFilter::Instance();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        QObject::connect(b, &QAbstractButton::clicked, b, [b]() { fw::SendCommandNotify(b, BN_CLICKED); });
        b->installEventFilter(filter);
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
        WireEdit(e);
        e->installEventFilter(filter);
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
        QObject::connect(p, &QPlainTextEdit::textChanged, p, [p]() {
            fw::SendCommandNotify(p, EN_UPDATE);
            fw::SendCommandNotify(p, EN_CHANGE);
        });
        p->installEventFilter(filter);
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        // activated also fires when the user picks the row that is already current, so the parent
        // can get CBN_SELCHANGE without a change.
        QObject::connect(c, qOverload<int>(&QComboBox::activated), c, [c]() {
            fw::SendCommandNotify(c, CBN_SELENDOK);
            fw::SendCommandNotify(c, CBN_SELCHANGE);
        });
        // Only an editable combo box has a line edit, and textEdited keeps text set by code from
        // being reported as typed.
        if (QLineEdit* le = c->lineEdit())
            QObject::connect(le, &QLineEdit::textEdited, c, [c]() {
                fw::SendCommandNotify(c, CBN_EDITUPDATE);
                fw::SendCommandNotify(c, CBN_EDITCHANGE);
            });
        c->installEventFilter(filter);
        // A path shows its file name: the list elides the middle, and the box shows the whole path as its
        // tooltip.
        c->view()->setTextElideMode(Qt::ElideMiddle);
        AfxShowPathChoiceWhole(c);
        QObject::connect(c, &QComboBox::currentTextChanged, c, [c](const QString& text) {
            c->setToolTip(text.contains(QLatin1Char('/')) || text.contains(QLatin1Char('\\')) ? text : QString());
        });
        // Until the list has a window of its own, window() can return the dialog; the comparison
        // keeps the filter off it.
        if (QWidget* popup = c->view()->window(); popup && popup != c->window()) popup->installEventFilter(filter);
    } else if (auto* l = qobject_cast<QListWidget*>(w)) {
        QObject::connect(l, &QListWidget::itemSelectionChanged, l, [l]() { fw::SendCommandNotify(l, LBN_SELCHANGE); });
        QObject::connect(l, &QListWidget::itemDoubleClicked, l, [l]() { fw::SendCommandNotify(l, LBN_DBLCLK); });
        // The checkList property is read once here and again when the wrapper is chosen, so it
        // must be set before the controls are wrapped.
        if (l->property("checkList").toBool())
            QObject::connect(l, &QListWidget::itemChanged, l, [l]() { fw::SendCommandNotify(l, CLBN_CHKCHANGE); });
        l->installEventFilter(filter);
        fw::WireOwnerDrawList(l);
        fw::KeepWholeRows(l);
        l->setTextElideMode(Qt::ElideMiddle);
        // A path keeps its file name in view, its folder elided in the middle.
        if (!l->property("fwOwnerDrawn").toBool()) AfxShowPathRowsWhole(l);
    } else if (auto* sb = qobject_cast<QScrollBar*>(w)) {
        WireSlider(sb, true);
    } else if (auto* sl = qobject_cast<QAbstractSlider*>(w)) {
        // A QScrollBar is a QAbstractSlider too, so it has to be tested first; here it would be
        // wired as a slider and move by itself.
        WireSlider(sl, false);
    } else if (auto* t = qobject_cast<QTreeWidget*>(w)) {
        fw::WireTreeOrList(t, IsListCtrl(t));
        if (!IsListCtrl(t)) fw::KeepWholeRows(t);
    }
}

void fw::WrapTemplateControls(QWidget* root, std::vector<std::unique_ptr<CWnd>>& out)
{
    for (QObject* o : root->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        // Child windows such as popups are left out together with everything inside them.
        if (!w || w->isWindow()) continue;
        const UINT id = IdFromObjectName(w->objectName());
        // A control that already has a wrapper is neither wrapped nor wired here, but its children
        // are still visited below.
        if (id && !CWnd::FromWidget(w)) {
            if (auto wrapper = MakeControlWrapper(w, id)) out.push_back(std::move(wrapper));
            WireNotifications(w);
        }
        // Containers without an id are searched as well, so controls in a group box or a plain
        // layout widget are found. A parent's wrapper comes before those of its children in out.
        WrapTemplateControls(w, out);
    }
}

std::unique_ptr<CWnd> fw::MakeControlWrapper(QWidget* w, UINT id)
{
    // The tests run from special to general: list, tree and multi-line edit widgets are QFrames
    // too, so the label and frame test must stay behind them or they would become CStatic.
    std::unique_ptr<CWnd> wnd;
    if (dynamic_cast<CUpDownWidget*>(w))
        wnd = std::make_unique<CSpinButtonCtrl>();
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        wnd = IsIpEdit(e) ? std::unique_ptr<CWnd>(new CIPAddressCtrl) : std::unique_ptr<CWnd>(new CEdit);
    else if (qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w))
        wnd = std::make_unique<CEdit>();
    else if (qobject_cast<QComboBox*>(w))
        wnd = std::make_unique<CComboBox>();
    else if (auto* l = qobject_cast<QListWidget*>(w))
        wnd = l->property("checkList").toBool() ? std::unique_ptr<CWnd>(new CCheckListBox) : std::unique_ptr<CWnd>(new CListBox);
    else if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QGroupBox*>(w))
        wnd = std::make_unique<CButton>();
    else if (qobject_cast<QScrollBar*>(w))
        wnd = std::make_unique<CScrollBar>();
    else if (qobject_cast<QSlider*>(w))
        wnd = std::make_unique<CSliderCtrl>();
    else if (qobject_cast<QProgressBar*>(w))
        wnd = std::make_unique<CProgressCtrl>();
    else if (auto* t = qobject_cast<QTreeWidget*>(w))
        wnd = IsListCtrl(t) ? std::unique_ptr<CWnd>(new CListCtrl) : std::unique_ptr<CWnd>(new CTreeCtrl);
    else if (qobject_cast<QLabel*>(w) || qobject_cast<QFrame*>(w))
        wnd = std::make_unique<CStatic>();
    else
        wnd = std::make_unique<CWnd>();
    // If the widget can't be adopted, the wrapper is destroyed on return and the caller stores
    // nothing.
    if (!wnd->AdoptWidget(w, id, true)) return nullptr;
    return wnd;
}
