/*
 * Makes Qt widgets act as Windows controls: wrapper classes answer control calls by reading and
 * changing the widget, while Qt signals and events become WM_COMMAND, WM_NOTIFY and scroll
 * messages. MakeControlWrapper picks the wrapper and WireNotifications connects the signals, both
 * going by the Qt type and some dynamic properties. What Windows tracks and Qt does not, such as
 * byte limits, scroll pages and address fields, is kept as properties on the widget. The wrappers
 * look their widget up on each use and give an error or neutral value when its type does not fit.
 * Text offsets and lengths are UTF-8 bytes here, UTF-16 units in Qt.
 */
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
#include "UiInbox.h"
#include "UpDownWidget.h"
#include "WndInternal.h"

namespace {

// Set on a widget once its signals are connected; WireNotifications and NotifyTextRewritten test
// it.
const char kWired[] = "fwNotify";
// Set on a combo or list box whose AddString has to keep the items in order.
const char kSort[] = "sort";

// Null becomes an empty string, so the callers need no test of their own.
QString Q(LPCSTR text) { return QString::fromUtf8(text ? text : ""); }
CString C(const QString& text) { return CString(text.toUtf8().toStdString()); }

// UTF-8 byte offset <-> QString index
int ByteOffset(const QString& s, int index) { return static_cast<int>(s.left(std::max(index, 0)).toUtf8().size()); }
// Clamps the offset to the text and moves one that falls inside a character back to that
// character's first byte. "aあb" takes 1 + 3 + 1 bytes, so offset 3 goes back to 1 and gives index
// 1.
int CharIndex(const QString& s, int byteOffset)
{
    const QByteArray u = s.toUtf8();
    int off = std::clamp(byteOffset, 0, static_cast<int>(u.size()));
    while (off > 0 && off < u.size() && (static_cast<unsigned char>(u[off]) & 0xC0) == 0x80) --off;
    return static_cast<int>(QString::fromUtf8(u.left(off)).size());
}

// Refuses edits that would make the text longer than the limit in code page 932 bytes.
class Cp932LimitValidator final : public QValidator {
public:
    Cp932LimitValidator(int limit, QObject* parent) : QValidator(parent), m_limit(limit) {}
    // Text past the limit is cut off at a whole character, as a multibyte edit truncates a paste.
    State validate(QString& input, int& pos) const override
    {
        if (AfxCp932Length(C(input)) <= m_limit) return Acceptable;
        // Adds up whole characters until the next one would pass the limit. With a limit of 5,
        // three two-byte kana give 2, 4 and 6, so the first two are kept.
        int bytes = 0, keep = 0;
        for (; keep < input.size(); ++keep) {
            // A surrogate pair is one character: it is measured as a unit, and keep later skips
            // its second half too.
            const int step = (keep + 1 < input.size() && input[keep].isHighSurrogate()) ? 2 : 1;
            const int n = AfxCp932Length(C(input.mid(keep, step)));
            if (bytes + n > m_limit) break;
            bytes += n;
            keep += step - 1;
        }
        input.truncate(keep);
        pos = std::min(pos, keep);
        // Still Acceptable after a cut, because Invalid would make the line edit drop the whole
        // edit instead of keeping the part that fits.
        return Acceptable;
    }
    int m_limit;
};

void ApplyLimit(QLineEdit* edit, int maxBytes)
{
    if (!edit) return;
    // The old validator goes first, so a new limit replaces the former one instead of adding to
    // it. Zero or less removes the limit and restores Qt's default length. The fwLimit property is
    // what CEdit::GetLimitText reports.
    delete edit->validator();
    if (maxBytes <= 0) {
        edit->setValidator(nullptr);
        edit->setMaxLength(32767);
        edit->setProperty("fwLimit", QVariant());
        return;
    }
    edit->setMaxLength(maxBytes);  // characters: never fewer than the bytes
    edit->setValidator(new Cp932LimitValidator(maxBytes, edit));
    edit->setProperty("fwLimit", maxBytes);
}

// Windows' FindString: from the item after start, wrapping round, case-insensitive.
int FindIn(const QStringList& items, int start, LPCSTR text, bool exact)
{
    const int n = static_cast<int>(items.size());
    if (n == 0) return -1;
    const QString t = Q(text);
    // The search begins behind start and reaches start itself last: with three items and start 1
    // the order is 2, 0, 1. A start of -1 or past the end begins at item 0.
    const int first = (start < 0 || start >= n) ? 0 : start + 1;
    for (int k = 0; k < n; ++k) {
        const int i = (first + k) % n;
        const bool hit = exact ? items[i].compare(t, Qt::CaseInsensitive) == 0
                               : items[i].startsWith(t, Qt::CaseInsensitive);
        if (hit) return i;
    }
    return -1;
}

// Finds the place behind all items that compare less or equal, so equal texts keep the order in
// which they were added. This relies on the items being in order already; one placed by
// InsertString can break that.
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

// Returns the length without the terminator and writes only when there is a buffer, so null just
// measures the text. The buffer must hold one byte more than that length.
int CopyOut(const QString& text, LPSTR buffer)
{
    const QByteArray u = text.toUtf8();
    if (buffer) {
        std::memcpy(buffer, u.constData(), static_cast<size_t>(u.size()));
        buffer[u.size()] = '\0';
    }
    return static_cast<int>(u.size());
}

bool IsIpEdit(const QLineEdit* e)
{
    // Either mark is enough: the property, or an input mask of four groups of three digits.
    return e->property("ipAddress").toBool() || e->inputMask().startsWith(QStringLiteral("000.000.000.000"));
}

bool IsListCtrl(const QTreeWidget* t)
{
    // The property decides when it is set. Without it, a tree that draws no root decoration is
    // taken for a list control.
    const QVariant v = t->property("listCtrl");
    return v.isValid() ? v.toBool() : !t->rootIsDecorated();
}

}  // namespace

// --- notifications

void fw::SendCommandNotify(QWidget* control, UINT code)
{
    // A control without a wrapper or without a window to notify sends nothing. The message is
    // sent, not posted, so the handler has finished when this returns.
    CWnd* self = CWnd::FromWidget(control);
    CWnd* target = fw::NotifyTarget(control);
    if (!self || !target) return;
    ::SendMessage(target, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(self->GetDlgCtrlID()), static_cast<WORD>(code)),
                  reinterpret_cast<LPARAM>(self));
}

// The caller fills in hdr->code; the sender's window and id are added here. hdr can be the first
// member of a larger structure, as with NMIPADDRESS, and the receiver casts lParam to that. The
// receiver's answer is returned.
LRESULT fw::SendNotify(QWidget* control, NMHDR* hdr)
{
    CWnd* self = CWnd::FromWidget(control);
    CWnd* target = fw::NotifyTarget(control);
    if (!self || !target || !hdr) return 0;
    hdr->hwndFrom = self;
    hdr->idFrom = static_cast<UINT_PTR>(self->GetDlgCtrlID());
    return ::SendMessage(target, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr));
}

void fw::SendScroll(QWidget* control, bool horizontal, UINT code, int pos)
{
    // The message has room for 16 bits of the position, so a larger one arrives cut.
    // CScrollBar::GetScrollInfo with SIF_TRACKPOS gives the whole number.
    CWnd* self = CWnd::FromWidget(control);
    CWnd* target = fw::NotifyTarget(control);
    if (!self || !target) return;
    ::SendMessage(target, horizontal ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(pos)),
                  reinterpret_cast<LPARAM>(self));
}

void fw::NotifyTextRewritten(QWidget* edit)
{
    // Sends the same pair as a wired edit's textChanged, without that signal having been emitted.
    // An edit that is not wired stays silent.
    if (!edit || !edit->property(kWired).toBool()) return;
    fw::SendCommandNotify(edit, EN_UPDATE);
    fw::SendCommandNotify(edit, EN_CHANGE);
}

// Turns a name such as "id1152" into 1152. Another prefix, no digits or a number above 65535 gives
// 0, so 0 means that the name holds no usable id.
UINT fw::IdFromObjectName(const QString& name)
{
    if (name.size() < 3 || !name.startsWith(QStringLiteral("id"))) return 0;
    bool ok = false;
    const uint id = name.mid(2).toUInt(&ok);
    // toUInt alone would let blanks around the number pass, so the characters are checked one by
    // one.
    for (QChar c : name.mid(2))
        if (!c.isDigit()) return 0;
    return ok && id <= 0xFFFF ? id : 0;
}

namespace {

// Focus, double clicks and drop-down lists: events that have no Qt signal.
class NotifyFilter final : public QObject {
public:
    static NotifyFilter* Instance()
    {
        // One filter serves all wired widgets and is never deleted. It holds no state, since the
        // event brings its widget along.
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
        // False lets Qt go on handling the event; the filter only watches.
        return false;
    }
};

// Splits an address into four numbers, with -1 for a field that is missing or not a number.
// "7.300.x" gives 7, 255, -1 and -1: 300 is clamped, x does not parse and the fourth field is
// absent.
std::vector<int> IpFields(const QString& text)
{
    std::vector<int> f(4, -1);
    const QStringList parts = text.split(QLatin1Char('.'));
    for (int i = 0; i < 4 && i < parts.size(); ++i) {
        bool ok = false;
        const int v = parts[i].trimmed().toInt(&ok);
        if (ok) f[static_cast<size_t>(i)] = std::clamp(v, 0, 255);
    }
    return f;
}

void WireEdit(QLineEdit* e)
{
    // textChanged follows both typing and text set by the program, textEdited only typing. So
    // EN_CHANGE comes for either, while IPN_FIELDCHANGED comes from the user alone.
    QObject::connect(e, &QLineEdit::textChanged, e, [e]() {
        fw::SendCommandNotify(e, EN_UPDATE);
        fw::SendCommandNotify(e, EN_CHANGE);
    });
    if (!IsIpEdit(e)) return;
    e->setProperty("fwIpFields", QVariant::fromValue(QList<int>{-1, -1, -1, -1}));
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& text) {
        const std::vector<int> now = IpFields(text);
        const QList<int> before = e->property("fwIpFields").value<QList<int>>();
        // Stored before the notifications go out, so a handler that calls SetAddress does not get
        // its own field values overwritten afterwards.
        e->setProperty("fwIpFields", QVariant::fromValue(QList<int>(now.begin(), now.end())));
        for (int i = 0; i < 4; ++i) {
            // Fields that did not change are skipped: when the last one goes from 1 to 12, a
            // single message goes out with iField 3 and iValue 12.
            if (i < before.size() && before[i] == now[static_cast<size_t>(i)]) continue;
            NMIPADDRESS nm{};
            nm.hdr.code = IPN_FIELDCHANGED;
            nm.iField = i;
            nm.iValue = now[static_cast<size_t>(i)];
            fw::SendNotify(e, &nm.hdr);
        }
    });
}

// Add actions move toward the maximum, which Windows calls down. What is not a step, page or end,
// such as a drag, becomes a thumb track with end false. The TB_ codes have the same numbers on
// Windows as the matching SB_ codes, so they serve scroll bars as well.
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
    // Qt emits actionTriggered when sliderPosition has moved but value has not followed yet. A
    // drag is reported at once with its position, and sliderReleased closes it; steps, pages and
    // jumps to an end are reported and closed here.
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
        // Only thumb messages carry a position, so 0 is sent and the handler asks the control.
        // CSliderCtrl::GetPos reads sliderPosition and so already sees the step that value does
        // not show yet.
        fw::SendScroll(s, horizontal, code, 0);
        if (end) fw::SendScroll(s, horizontal, scrollBar ? SB_ENDSCROLL : TB_ENDTRACK, 0);
    });
    QObject::connect(s, &QAbstractSlider::sliderReleased, s, [s, scrollBar]() {
        const bool horizontal = s->orientation() == Qt::Horizontal;
        // The final thumb position goes out before the end message, so a handler that acts on the
        // end already knows where the thumb stopped.
        fw::SendScroll(s, horizontal, TB_THUMBPOSITION, s->sliderPosition());
        fw::SendScroll(s, horizontal, scrollBar ? SB_ENDSCROLL : TB_ENDTRACK, 0);
    });
}

}  // namespace

void fw::WireNotifications(QWidget* w)
{
    // Wiring twice would connect the signals again and send each notification twice, so a repeated
    // call does nothing.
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
        // activated comes from the user's choice and not from setCurrentIndex, so SetCurSel sends
        // no message. It also comes when the user picks the current item again.
        QObject::connect(c, qOverload<int>(&QComboBox::activated), c, [c]() {
            fw::SendCommandNotify(c, CBN_SELENDOK);
            fw::SendCommandNotify(c, CBN_SELCHANGE);
        });
        // The line edit has to exist when the combo is wired; one that appears later is not
        // connected here.
        if (QLineEdit* le = c->lineEdit())
            QObject::connect(le, &QLineEdit::textEdited, c, [c]() {
                fw::SendCommandNotify(c, CBN_EDITUPDATE);
                fw::SendCommandNotify(c, CBN_EDITCHANGE);
            });
        c->installEventFilter(filter);
        // The drop-down list sits in a window of its own. The filter must watch that window too,
        // because its Show and Hide events are what become CBN_DROPDOWN and CBN_CLOSEUP.
        if (QWidget* popup = c->view()->window(); popup && popup != c->window()) popup->installEventFilter(filter);
    } else if (auto* l = qobject_cast<QListWidget*>(w)) {
        // itemSelectionChanged also follows changes made by the program, which Windows does not
        // report. That is why CListBox blocks the list's signals while it changes items or
        // selection.
        QObject::connect(l, &QListWidget::itemSelectionChanged, l, [l]() { fw::SendCommandNotify(l, LBN_SELCHANGE); });
        QObject::connect(l, &QListWidget::itemDoubleClicked, l, [l]() { fw::SendCommandNotify(l, LBN_DBLCLK); });
        // itemChanged fires for any changed item data, not just the check mark, so changing item
        // data from code needs the signals blocked as well.
        if (l->property("checkList").toBool())
            QObject::connect(l, &QListWidget::itemChanged, l, [l]() { fw::SendCommandNotify(l, CLBN_CHKCHANGE); });
        l->installEventFilter(filter);
    } else if (auto* sb = qobject_cast<QScrollBar*>(w)) {
        // A QScrollBar is also a QAbstractSlider, so it has to be tested first or it would be
        // wired as a slider.
        WireSlider(sb, true);
    } else if (auto* sl = qobject_cast<QAbstractSlider*>(w)) {
        WireSlider(sl, false);
    } else if (auto* t = qobject_cast<QTreeWidget*>(w)) {
        fw::WireTreeOrList(t, IsListCtrl(t));
    }
}

std::unique_ptr<CWnd> fw::MakeControlWrapper(QWidget* w, UINT id)
{
    // The tests run from special types to general ones. Lists, trees, plain text edits and labels
    // are all QFrames, so QFrame is tested last, and a widget of no listed type gets a plain CWnd.
    // The caller owns the wrapper.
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
    // If the widget cannot be adopted, the new wrapper is deleted on return and the caller gets
    // null.
    if (!wnd->AdoptWidget(w, id, true)) return nullptr;
    return wnd;
}

// --- CEdit

QLineEdit* CEdit::Line() const { return qobject_cast<QLineEdit*>(GetWidget()); }
// Line and Plain give null for the other kind of edit, so the methods below try one and then the
// other.
QPlainTextEdit* CEdit::Plain() const { return qobject_cast<QPlainTextEdit*>(GetWidget()); }

void CEdit::LimitText(int maxBytes)
{
    FW_UI_ONLY("CEdit::LimitText");
    // For a multi-line edit Line() is null and ApplyLimit returns at once, so the limit applies to
    // single-line edits.
    ApplyLimit(Line(), maxBytes);
}

UINT CEdit::GetLimitText() const
{
    if (QLineEdit* e = Line()) {
        const QVariant v = e->property("fwLimit");
        // 30000 is reported while no limit is set, and for multi-line edits.
        return v.isValid() ? v.toUInt() : 30000u;
    }
    return 30000u;
}

void CEdit::GetSel(int& start, int& end) const
{
    // Converts Qt's character positions to byte offsets: in "aあb" with the kana selected, Qt has 1
    // and 2, and the result is 1 and 4. Without a selection both are the cursor's offset; without
    // an edit both stay 0.
    start = end = 0;
    if (QLineEdit* e = Line()) {
        const QString t = e->text();
        if (e->hasSelectedText()) {
            start = ByteOffset(t, e->selectionStart());
            end = ByteOffset(t, e->selectionEnd());
        } else {
            start = end = ByteOffset(t, e->cursorPosition());
        }
    } else if (QPlainTextEdit* p = Plain()) {
        const QTextCursor c = p->textCursor();
        const QString t = p->toPlainText();
        start = ByteOffset(t, c.selectionStart());
        end = ByteOffset(t, c.selectionEnd());
    }
}

DWORD CEdit::GetSel() const
{
    int s = 0, e = 0;
    GetSel(s, e);
    // Start goes in the low word and end in the high word. An offset above 65535 does not fit; the
    // form with two references has no such limit.
    return MAKELONG(static_cast<WORD>(s), static_cast<WORD>(e));
}

void CEdit::SetSel(int start, int end, BOOL)
{
    FW_UI_ONLY("CEdit::SetSel");
    if (QLineEdit* e = Line()) {
        const QString t = e->text();
        // A negative start just removes the selection, and a negative end means the end of the
        // text, so (0, -1) selects everything.
        if (start < 0) {
            e->deselect();
            return;
        }
        const int s = CharIndex(t, start);
        const int x = end < 0 ? static_cast<int>(t.size()) : CharIndex(t, end);
        // Qt takes a start and a length. When end lies before start the length is negative, which
        // Qt allows; the cursor then stands at the front.
        e->setSelection(s, x - s);
    } else if (QPlainTextEdit* p = Plain()) {
        const QString t = p->toPlainText();
        QTextCursor c = p->textCursor();
        if (start < 0) {
            c.clearSelection();
        } else {
            // The first setPosition puts cursor and anchor at start, the second moves the cursor
            // and leaves the anchor. textCursor returned a copy, so nothing shows until
            // setTextCursor.
            c.setPosition(CharIndex(t, start));
            c.setPosition(end < 0 ? static_cast<int>(t.size()) : CharIndex(t, end), QTextCursor::KeepAnchor);
        }
        p->setTextCursor(c);
    }
}

void CEdit::SetSel(DWORD selection, BOOL noScroll)
{
    // The words are read as signed, so 0xFFFF becomes -1 and keeps its special meaning: low word 0
    // with high word 0xFFFF selects everything.
    SetSel(static_cast<short>(LOWORD(selection)), static_cast<short>(HIWORD(selection)), noScroll);
}

void CEdit::ReplaceSel(LPCSTR text, BOOL)
{
    FW_UI_ONLY("CEdit::ReplaceSel");
    // Both Qt calls replace the selected text, or insert at the cursor when nothing is selected.
    // On a wired edit textChanged then sends EN_UPDATE and EN_CHANGE.
    if (QLineEdit* e = Line())
        e->insert(Q(text));
    else if (QPlainTextEdit* p = Plain())
        p->insertPlainText(Q(text));
}

BOOL CEdit::SetReadOnly(BOOL readOnly)
{
    if (QLineEdit* e = Line())
        e->setReadOnly(readOnly != FALSE);
    else if (QPlainTextEdit* p = Plain())
        p->setReadOnly(readOnly != FALSE);
    else
        return FALSE;
    return TRUE;
}

int CEdit::GetLineCount() const
{
    // Counts paragraphs, not the rows that word wrap makes of them. An empty edit still has one
    // line.
    if (QPlainTextEdit* p = Plain()) return std::max(1, p->blockCount());
    return 1;
}

void CEdit::Clear()
{
    if (QLineEdit* e = Line()) e->del();
    else if (QPlainTextEdit* p = Plain()) p->textCursor().removeSelectedText();
}
void CEdit::Copy()
{
    if (QLineEdit* e = Line()) e->copy();
    else if (QPlainTextEdit* p = Plain()) p->copy();
}
void CEdit::Cut()
{
    if (QLineEdit* e = Line()) e->cut();
    else if (QPlainTextEdit* p = Plain()) p->cut();
}
void CEdit::Paste()
{
    if (QLineEdit* e = Line()) e->paste();
    else if (QPlainTextEdit* p = Plain()) p->paste();
}
BOOL CEdit::Undo()
{
    // TRUE means that there is an edit to undo in, even when it had nothing to take back.
    if (QLineEdit* e = Line()) { e->undo(); return TRUE; }
    if (QPlainTextEdit* p = Plain()) { p->undo(); return TRUE; }
    return FALSE;
}

void CEdit::LineScroll(int lines, int)
{
    // The vertical scroll bar of a QPlainTextEdit counts in lines, so lines is added straight to
    // its value, and setValue keeps the sum in range. A single-line edit ignores the call.
    if (QPlainTextEdit* p = Plain()) p->verticalScrollBar()->setValue(p->verticalScrollBar()->value() + lines);
}

LRESULT CEdit::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The messages handled here go through the methods above, so a program that sends messages
    // gets the same results as one that calls the class.
    switch (message) {
    case EM_GETSEL: {
        int s = 0, e = 0;
        GetSel(s, e);
        // Either pointer may be null. They receive the full offsets, while the packed result holds
        // them cut to 16 bits.
        if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(s);
        if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(e);
        return MAKELONG(static_cast<WORD>(s), static_cast<WORD>(e));
    }
    case EM_SETSEL:
        // A -1 sent as wParam arrives as a huge unsigned number; going through the signed type
        // turns it back into -1.
        SetSel(static_cast<int>(static_cast<INT_PTR>(wParam)), static_cast<int>(lParam));
        return 0;
    case EM_REPLACESEL:
        ReplaceSel(reinterpret_cast<LPCSTR>(lParam), static_cast<BOOL>(wParam));
        return 0;
    case EM_LIMITTEXT:
        LimitText(static_cast<int>(wParam));
        return 0;
    case EM_SETREADONLY:
        return SetReadOnly(static_cast<BOOL>(wParam));
    case EM_SCROLLCARET:
        if (QPlainTextEdit* p = Plain()) p->ensureCursorVisible();
        return TRUE;
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

// --- CButton

QAbstractButton* CButton::Button() const { return qobject_cast<QAbstractButton*>(GetWidget()); }

int CButton::GetCheck() const
{
    // A check box can be half checked, a group box or another button is just on or off. A widget
    // that is not checkable reads as unchecked.
    if (auto* cb = qobject_cast<QCheckBox*>(GetWidget())) {
        switch (cb->checkState()) {
        case Qt::Checked: return BST_CHECKED;
        case Qt::PartiallyChecked: return BST_INDETERMINATE;
        default: return BST_UNCHECKED;
        }
    }
    if (auto* g = qobject_cast<QGroupBox*>(GetWidget())) return g->isCheckable() && g->isChecked() ? BST_CHECKED : BST_UNCHECKED;
    QAbstractButton* b = Button();
    return b && b->isCheckable() && b->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

void CButton::SetCheck(int check)
{
    FW_UI_ONLY("CButton::SetCheck");
    if (auto* cb = qobject_cast<QCheckBox*>(GetWidget())) {
        // The half state turns on the tristate mode, which stays on afterwards, so GetButtonStyle
        // then reports BS_AUTO3STATE.
        if (check == BST_INDETERMINATE) cb->setTristate(true);
        cb->setCheckState(check == BST_CHECKED ? Qt::Checked : check == BST_INDETERMINATE ? Qt::PartiallyChecked : Qt::Unchecked);
        return;
    }
    if (auto* g = qobject_cast<QGroupBox*>(GetWidget())) {
        if (g->isCheckable()) g->setChecked(check == BST_CHECKED);
        return;
    }
    QAbstractButton* b = Button();
    if (!b || !b->isCheckable()) return;
    // Checking a button, or clearing one that is already clear, needs no detour. setChecked does
    // not emit clicked, so no BN_CLICKED follows.
    if (check == BST_CHECKED || b->isChecked() == false) {
        b->setChecked(check == BST_CHECKED);
        return;
    }
    // Windows lets a program clear a radio button; Qt keeps one of an exclusive set checked.
    QButtonGroup* group = b->group();
    const bool groupExclusive = group && group->exclusive();
    const bool autoExclusive = b->autoExclusive();
    // Qt ignores setChecked(false) on the checked member of an exclusive set, whether the set is a
    // button group or made of auto-exclusive siblings. Both are therefore lifted first and put
    // back after, so that the next choice is exclusive again.
    if (groupExclusive) group->setExclusive(false);
    b->setAutoExclusive(false);
    b->setChecked(false);
    b->setAutoExclusive(autoExclusive);
    if (groupExclusive) group->setExclusive(true);
}

UINT CButton::GetState() const
{
    // Check value, pushed bit and focus bit share one number, so callers have to mask it: a
    // checked box with the focus gives BST_CHECKED | BST_FOCUS.
    UINT state = static_cast<UINT>(GetCheck());
    if (QAbstractButton* b = Button(); b && b->isDown()) state |= BST_PUSHED;
    if (QWidget* w = GetWidget(); w && w->hasFocus()) state |= BST_FOCUS;
    return state;
}

void CButton::SetState(BOOL pushed)
{
    // Changes how the button looks and what GetState reports; no click is sent.
    if (QAbstractButton* b = Button()) b->setDown(pushed != FALSE);
}

UINT CButton::GetButtonStyle() const
{
    QWidget* w = GetWidget();
    if (!w) return 0;
    // The owner-draw mark can be set on a widget of any of the types below, so it is tested before
    // them.
    if (w->property("ownerDraw").toBool()) return BS_OWNERDRAW;
    if (qobject_cast<QGroupBox*>(w)) return BS_GROUPBOX;
    if (qobject_cast<QRadioButton*>(w)) return BS_AUTORADIOBUTTON;
    if (auto* cb = qobject_cast<QCheckBox*>(w)) return cb->isTristate() ? BS_AUTO3STATE : BS_AUTOCHECKBOX;
    if (auto* pb = qobject_cast<QPushButton*>(w)) return pb->isDefault() ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    return BS_PUSHBUTTON;
}

void CButton::SetButtonStyle(UINT style, BOOL redraw)
{
    QWidget* w = GetWidget();
    if (!w) return;
    // Only the type bits count. The widget cannot change its class, so owner drawing and the
    // default mark are what can be switched here. Any other type clears the owner-draw mark.
    const UINT type = style & BS_TYPEMASK;
    w->setProperty("ownerDraw", type == BS_OWNERDRAW);
    if (auto* pb = qobject_cast<QPushButton*>(w)) {
        if (type == BS_DEFPUSHBUTTON) pb->setDefault(true);
        if (type == BS_PUSHBUTTON) pb->setDefault(false);
    }
    if (redraw) w->update();
}

HBITMAP CButton::SetBitmap(HBITMAP bitmap)
{
    // Hands back the bitmap it replaces and frees neither, so both stay the caller's business. Qt
    // knows nothing of the member, hence the explicit request to repaint.
    HBITMAP previous = m_bitmap;
    m_bitmap = bitmap;
    if (QWidget* w = GetWidget()) w->update();
    return previous;
}

HICON CButton::SetIcon(HICON icon)
{
    HICON previous = m_icon;
    m_icon = icon;
    if (QWidget* w = GetWidget()) w->update();
    return previous;
}

void CButton::Click()
{
    FW_UI_ONLY("CButton::Click");
    // click toggles a checkable button and emits clicked, so the owner gets BN_CLICKED as if the
    // user had pressed it. Qt ignores the call on a disabled button.
    if (QAbstractButton* b = Button()) b->click();
}

LRESULT CButton::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case BM_GETCHECK:
        return GetCheck();
    case BM_SETCHECK:
        SetCheck(static_cast<int>(wParam));
        return 0;
    case BM_GETSTATE:
        return static_cast<LRESULT>(GetState());
    case BM_SETSTATE:
        SetState(static_cast<BOOL>(wParam));
        return 0;
    case BM_CLICK:
        Click();
        return 0;
    case BM_SETIMAGE:
        // lParam is taken as an icon handle for IMAGE_ICON and as a bitmap handle otherwise. The
        // result is the handle that was replaced.
        return wParam == IMAGE_ICON ? reinterpret_cast<LRESULT>(SetIcon(reinterpret_cast<HICON>(lParam)))
                                    : reinterpret_cast<LRESULT>(SetBitmap(reinterpret_cast<HBITMAP>(lParam)));
    case WM_LBUTTONDOWN:
        // A program presses the button by sending the mouse messages.
        if (!fw::InTranslatedEvent()) SetState(TRUE);
        return 0;
    case WM_LBUTTONUP:
        if (!fw::InTranslatedEvent()) {
            QAbstractButton* b = Button();
            // Only a button that is down clicks, so WM_LBUTTONUP without a press before it does
            // nothing.
            if (b && b->isDown()) {
                b->setDown(false);
                b->click();
            }
        }
        return 0;
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

// --- CStatic

HBITMAP CStatic::SetBitmap(HBITMAP bitmap)
{
    // The same exchange as in CButton::SetBitmap: the old handle goes back to the caller and
    // nothing is freed.
    HBITMAP previous = m_bitmap;
    m_bitmap = bitmap;
    if (QWidget* w = GetWidget()) w->update();
    return previous;
}

HICON CStatic::SetIcon(HICON icon)
{
    HICON previous = m_icon;
    m_icon = icon;
    if (QWidget* w = GetWidget()) w->update();
    return previous;
}

// --- CComboBox

QComboBox* CComboBox::Combo() const { return qobject_cast<QComboBox*>(GetWidget()); }

int CComboBox::AddString(LPCSTR text)
{
    QComboBox* c = Combo();
    if (!c) return CB_ERR;
    const QString t = Q(text);
    // A sorted combo puts the text behind its equals, any other at the end. The returned index is
    // where it went, which in a sorted combo shifts the items behind it.
    const int at = c->property(kSort).toBool() ? SortedPosition(ComboItems(c), t) : c->count();
    c->insertItem(at, t);
    return at;
}

int CComboBox::InsertString(int index, LPCSTR text)
{
    QComboBox* c = Combo();
    if (!c || index > c->count()) return CB_ERR;
    // A negative index appends. The sort mark is not looked at, so the text goes where the caller
    // asks.
    const int at = index < 0 ? c->count() : index;
    c->insertItem(at, Q(text));
    return at;
}

int CComboBox::DeleteString(UINT index)
{
    QComboBox* c = Combo();
    if (!c || static_cast<int>(index) >= c->count()) return CB_ERR;
    c->removeItem(static_cast<int>(index));
    // The result is the number of items left, as on Windows, not the index that was removed.
    return c->count();
}

void CComboBox::ResetContent()
{
    if (QComboBox* c = Combo()) c->clear();
}

int CComboBox::GetCount() const
{
    QComboBox* c = Combo();
    return c ? c->count() : CB_ERR;
}

int CComboBox::GetCurSel() const
{
    QComboBox* c = Combo();
    // Qt's -1 for no current item equals CB_ERR, so it can be passed on as it is.
    return c ? c->currentIndex() : CB_ERR;
}

int CComboBox::SetCurSel(int index)
{
    FW_UI_ONLY("CComboBox::SetCurSel");
    QComboBox* c = Combo();
    if (!c) return CB_ERR;
    // An index out of range clears the selection and returns CB_ERR, even for -1, where clearing
    // is just what the caller wants.
    if (index < 0 || index >= c->count()) {
        c->setCurrentIndex(-1);
        return CB_ERR;
    }
    c->setCurrentIndex(index);
    return index;
}

int CComboBox::GetLBText(int index, CString& text) const
{
    QComboBox* c = Combo();
    if (!c || index < 0 || index >= c->count()) return CB_ERR;
    text = C(c->itemText(index));
    // The length is in UTF-8 bytes, the same count that the buffer form and GetLBTextLen give.
    return text.GetLength();
}

int CComboBox::GetLBText(int index, LPSTR buffer) const
{
    QComboBox* c = Combo();
    if (!c || index < 0 || index >= c->count()) return CB_ERR;
    return CopyOut(c->itemText(index), buffer);
}

// With a null buffer CopyOut only measures; the cast picks the buffer overload.
int CComboBox::GetLBTextLen(int index) const { return GetLBText(index, static_cast<LPSTR>(nullptr)); }

int CComboBox::SetItemData(int index, DWORD_PTR data)
{
    QComboBox* c = Combo();
    if (!c || index < 0 || index >= c->count()) return CB_ERR;
    // Stored as a 64-bit number, so a pointer fits.
    c->setItemData(index, QVariant::fromValue<qulonglong>(data), Qt::UserRole);
    return CB_OKAY;
}

DWORD_PTR CComboBox::GetItemData(int index) const
{
    QComboBox* c = Combo();
    if (!c || index < 0 || index >= c->count()) return static_cast<DWORD_PTR>(CB_ERR);
    // An item that was never given data reads as 0. Data with all bits set cannot be told from the
    // CB_ERR returned above.
    return static_cast<DWORD_PTR>(c->itemData(index, Qt::UserRole).toULongLong());
}

int CComboBox::FindString(int start, LPCSTR text) const
{
    QComboBox* c = Combo();
    return c ? FindIn(ComboItems(c), start, text, false) : CB_ERR;
}

int CComboBox::FindStringExact(int start, LPCSTR text) const
{
    QComboBox* c = Combo();
    return c ? FindIn(ComboItems(c), start, text, true) : CB_ERR;
}

int CComboBox::SelectString(int start, LPCSTR text)
{
    const int i = FindString(start, text);
    // Without a match the current selection stays as it is, whereas SetCurSel would clear it.
    if (i < 0) return CB_ERR;
    return SetCurSel(i);
}

int CComboBox::SetDroppedWidth(UINT width)
{
    QComboBox* c = Combo();
    if (!c) return CB_ERR;
    // A minimum width on the view lets the list grow wider than the combo. GetDroppedWidth reports
    // the larger of the two.
    c->view()->setMinimumWidth(static_cast<int>(width));
    return static_cast<int>(width);
}

int CComboBox::GetDroppedWidth() const
{
    QComboBox* c = Combo();
    return c ? std::max(c->width(), c->view()->minimumWidth()) : CB_ERR;
}

BOOL CComboBox::GetDroppedState() const
{
    QComboBox* c = Combo();
    return c && c->view()->isVisible();
}

void CComboBox::ShowDropDown(BOOL show)
{
    // On a wired combo the popup's Show and Hide events then send CBN_DROPDOWN and CBN_CLOSEUP.
    if (QComboBox* c = Combo()) show ? c->showPopup() : c->hidePopup();
}

void CComboBox::SetHorizontalExtent(UINT) {}  // the list scrolls by itself

BOOL CComboBox::LimitText(int maxBytes)
{
    QComboBox* c = Combo();
    // Only an editable combo has text to limit; its line edit is then treated like that of a
    // CEdit.
    if (!c || !c->lineEdit()) return FALSE;
    ApplyLimit(c->lineEdit(), maxBytes);
    return TRUE;
}

DWORD CComboBox::GetEditSel() const
{
    QComboBox* c = Combo();
    QLineEdit* e = c ? c->lineEdit() : nullptr;
    if (!e) return static_cast<DWORD>(CB_ERR);
    const QString t = e->text();
    // Without a selection both words hold the cursor's place. As in CEdit::GetSel they are byte
    // offsets, cut to 16 bits.
    const int s = e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
    const int x = e->hasSelectedText() ? e->selectionEnd() : s;
    return MAKELONG(static_cast<WORD>(ByteOffset(t, s)), static_cast<WORD>(ByteOffset(t, x)));
}

BOOL CComboBox::SetEditSel(int start, int end)
{
    QComboBox* c = Combo();
    QLineEdit* e = c ? c->lineEdit() : nullptr;
    if (!e) return FALSE;
    const QString t = e->text();
    // The rules of CEdit::SetSel apply: a negative start just deselects, a negative end means the
    // end of the text.
    if (start < 0) {
        e->deselect();
        return TRUE;
    }
    const int s = CharIndex(t, start);
    const int x = end < 0 ? static_cast<int>(t.size()) : CharIndex(t, end);
    e->setSelection(s, x - s);
    return TRUE;
}

LRESULT CComboBox::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case CB_GETCOUNT: return GetCount();
    case CB_GETCURSEL: return GetCurSel();
    case CB_SETCURSEL: return SetCurSel(static_cast<int>(static_cast<INT_PTR>(wParam)));
    default: return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

// --- CListBox

QListWidget* CListBox::List() const { return qobject_cast<QListWidget*>(GetWidget()); }

int CListBox::AddString(LPCSTR text)
{
    QListWidget* l = List();
    if (!l) return LB_ERR;
    const QString t = Q(text);
    const int at = l->property(kSort).toBool() ? SortedPosition(ListItems(l), t) : l->count();
    // Setting the check state below would emit itemChanged, and the owner would get
    // CLBN_CHKCHANGE. Only the list widget's own signals are held back; its model still tells the
    // view what changed.
    const QSignalBlocker block(l);
    l->insertItem(at, t);
    // An item shows no check box until it has a check state, so new items of a check list are
    // given the unchecked one.
    if (l->property("checkList").toBool()) l->item(at)->setCheckState(Qt::Unchecked);
    return at;
}

int CListBox::InsertString(int index, LPCSTR text)
{
    QListWidget* l = List();
    if (!l || index > l->count()) return LB_ERR;
    const int at = index < 0 ? l->count() : index;
    const QSignalBlocker block(l);
    l->insertItem(at, Q(text));
    if (l->property("checkList").toBool()) l->item(at)->setCheckState(Qt::Unchecked);
    return at;
}

int CListBox::DeleteString(UINT index)
{
    QListWidget* l = List();
    if (!l || static_cast<int>(index) >= l->count()) return LB_ERR;
    const QSignalBlocker block(l);
    // takeItem removes the item from the list and leaves it to the caller, so it has to be deleted
    // here.
    delete l->takeItem(static_cast<int>(index));
    return l->count();
}

void CListBox::ResetContent()
{
    if (QListWidget* l = List()) {
        const QSignalBlocker block(l);
        l->clear();
    }
}

int CListBox::GetCount() const
{
    QListWidget* l = List();
    return l ? l->count() : LB_ERR;
}

int CListBox::GetCurSel() const
{
    QListWidget* l = List();
    if (!l) return LB_ERR;
    const int row = l->currentRow();
    // In single selection the current row can be unselected, and then there is nothing to report.
    // In the other modes the caret's row is returned whether it is selected or not.
    if (l->selectionMode() == QAbstractItemView::SingleSelection)
        return row >= 0 && l->item(row)->isSelected() ? row : LB_ERR;
    return row;
}

int CListBox::SetCurSel(int index)
{
    FW_UI_ONLY("CListBox::SetCurSel");
    QListWidget* l = List();
    if (!l) return LB_ERR;
    const QSignalBlocker block(l);
    if (index < 0 || index >= l->count()) {
        l->clearSelection();
        l->setCurrentRow(-1, QItemSelectionModel::NoUpdate);
        // Clearing by -1 succeeds and returns 0. Any other index out of range clears as well but
        // returns LB_ERR.
        return index == -1 ? 0 : LB_ERR;
    }
    l->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    return index;
}

int CListBox::GetSel(int index) const
{
    QListWidget* l = List();
    if (!l || index < 0 || index >= l->count()) return LB_ERR;
    return l->item(index)->isSelected() ? 1 : 0;
}

int CListBox::SetSel(int index, BOOL select)
{
    FW_UI_ONLY("CListBox::SetSel");
    QListWidget* l = List();
    if (!l || index >= l->count()) return LB_ERR;
    const QSignalBlocker block(l);
    // A negative index applies the change to all items and leaves the caret where it is.
    if (index < 0) {
        for (int i = 0; i < l->count(); ++i) l->item(i)->setSelected(select != FALSE);
        return LB_OKAY;
    }
    l->item(index)->setSelected(select != FALSE);
    // Selecting also moves the caret to the item. NoUpdate keeps that move from changing the
    // selection just made.
    if (select) l->setCurrentRow(index, QItemSelectionModel::NoUpdate);
    return LB_OKAY;
}

int CListBox::GetSelCount() const
{
    QListWidget* l = List();
    if (!l) return LB_ERR;
    return static_cast<int>(l->selectedItems().size());
}

int CListBox::GetSelItems(int maxItems, LPINT items) const
{
    QListWidget* l = List();
    if (!l || !items) return LB_ERR;
    int n = 0;
    // Indices come in rising order and stop at maxItems, so the result is the number written and
    // can be less than GetSelCount.
    for (int i = 0; i < l->count() && n < maxItems; ++i)
        if (l->item(i)->isSelected()) items[n++] = i;
    return n;
}

int CListBox::GetCaretIndex() const
{
    QListWidget* l = List();
    // With no current row the caret counts as being on item 0, even in an empty list.
    return l ? std::max(l->currentRow(), 0) : LB_ERR;
}

int CListBox::SetCaretIndex(int index, BOOL)
{
    QListWidget* l = List();
    if (!l || index < 0 || index >= l->count()) return LB_ERR;
    const QSignalBlocker block(l);
    // NoUpdate moves the caret and leaves the selection alone.
    l->setCurrentRow(index, QItemSelectionModel::NoUpdate);
    return LB_OKAY;
}

int CListBox::GetTopIndex() const
{
    QListWidget* l = List();
    if (!l) return LB_ERR;
    // The item under a point just inside the viewport's top left corner is the first one shown. If
    // nothing lies there, 0 is returned.
    const QModelIndex top = l->indexAt(QPoint(1, 1));
    return top.isValid() ? top.row() : 0;
}

int CListBox::SetTopIndex(int index)
{
    QListWidget* l = List();
    if (!l || index < 0 || index >= l->count()) return LB_ERR;
    l->scrollToItem(l->item(index), QAbstractItemView::PositionAtTop);
    return LB_OKAY;
}

int CListBox::GetItemRect(int index, LPRECT rect) const
{
    QListWidget* l = List();
    if (!l || !rect || index < 0 || index >= l->count()) return LB_ERR;
    // visualItemRect is relative to the viewport. Adding the viewport's place gives coordinates of
    // the list widget itself, which ItemFromPoint expects as well.
    const QRect r = l->visualItemRect(l->item(index)).translated(l->viewport()->pos());
    *rect = AfxFromQRect(r);
    return LB_OKAY;
}

UINT CListBox::ItemFromPoint(CPoint point, BOOL& outside) const
{
    outside = TRUE;
    QListWidget* l = List();
    if (!l || l->count() == 0) return 0;
    const QPoint vp = QPoint(point.x, point.y) - l->viewport()->pos();
    const QModelIndex i = l->indexAt(vp);
    if (i.isValid()) {
        outside = FALSE;
        return static_cast<UINT>(i.row());
    }
    // A point that hits no item reports the last one and leaves outside TRUE, so callers must look
    // at outside before they use the index.
    return static_cast<UINT>(l->count() - 1);
}

int CListBox::GetText(int index, CString& text) const
{
    QListWidget* l = List();
    if (!l || index < 0 || index >= l->count()) return LB_ERR;
    text = C(l->item(index)->text());
    return text.GetLength();
}

int CListBox::GetText(int index, LPSTR buffer) const
{
    QListWidget* l = List();
    if (!l || index < 0 || index >= l->count()) return LB_ERR;
    return CopyOut(l->item(index)->text(), buffer);
}

int CListBox::GetTextLen(int index) const { return GetText(index, static_cast<LPSTR>(nullptr)); }

int CListBox::SetItemData(int index, DWORD_PTR data)
{
    QListWidget* l = List();
    if (!l || index < 0 || index >= l->count()) return LB_ERR;
    // setData emits itemChanged, which in a check list would be reported as a changed check mark.
    const QSignalBlocker block(l);
    l->item(index)->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(data));
    return LB_OKAY;
}

DWORD_PTR CListBox::GetItemData(int index) const
{
    QListWidget* l = List();
    if (!l || index < 0 || index >= l->count()) return static_cast<DWORD_PTR>(LB_ERR);
    return static_cast<DWORD_PTR>(l->item(index)->data(Qt::UserRole).toULongLong());
}

int CListBox::FindString(int start, LPCSTR text) const
{
    QListWidget* l = List();
    return l ? FindIn(ListItems(l), start, text, false) : LB_ERR;
}

int CListBox::FindStringExact(int start, LPCSTR text) const
{
    QListWidget* l = List();
    return l ? FindIn(ListItems(l), start, text, true) : LB_ERR;
}

int CListBox::SelectString(int start, LPCSTR text)
{
    const int i = FindString(start, text);
    if (i < 0) return LB_ERR;
    return SetCurSel(i);
}

void CListBox::SetHorizontalExtent(int) {}  // the list scrolls by itself

LRESULT CListBox::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case LB_GETCOUNT: return GetCount();
    case LB_GETCURSEL: return GetCurSel();
    case LB_SETCURSEL: return SetCurSel(static_cast<int>(static_cast<INT_PTR>(wParam)));
    default: return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

int CCheckListBox::GetCheck(int index) const
{
    QListWidget* l = List();
    if (!l || index < 0 || index >= l->count()) return LB_ERR;
    switch (l->item(index)->checkState()) {
    case Qt::Checked: return BST_CHECKED;
    case Qt::PartiallyChecked: return BST_INDETERMINATE;
    default: return BST_UNCHECKED;
    }
}

void CCheckListBox::SetCheck(int index, int check)
{
    QListWidget* l = List();
    if (!l || index < 0 || index >= l->count()) return;
    // With the signals blocked, a check set by the program sends no CLBN_CHKCHANGE.
    const QSignalBlocker block(l);
    l->item(index)->setCheckState(check == BST_CHECKED ? Qt::Checked : check == BST_INDETERMINATE ? Qt::PartiallyChecked : Qt::Unchecked);
}

void CCheckListBox::Enable(int index, BOOL enable)
{
    QListWidget* l = List();
    if (!l || index < 0 || index >= l->count()) return;
    const QSignalBlocker block(l);
    QListWidgetItem* item = l->item(index);
    // Only the enabled flag changes; the item's other flags are kept.
    item->setFlags(enable ? item->flags() | Qt::ItemIsEnabled : item->flags() & ~Qt::ItemIsEnabled);
}

BOOL CCheckListBox::IsEnabled(int index) const
{
    QListWidget* l = List();
    return l && index >= 0 && index < l->count() && (l->item(index)->flags() & Qt::ItemIsEnabled);
}

// --- CSliderCtrl

QSlider* CSliderCtrl::Slider() const { return qobject_cast<QSlider*>(GetWidget()); }

void CSliderCtrl::SetRange(int minimum, int maximum, BOOL)
{
    if (QSlider* s = Slider()) s->setRange(minimum, maximum);
}

void CSliderCtrl::GetRange(int& minimum, int& maximum) const
{
    minimum = GetRangeMin();
    maximum = GetRangeMax();
}

int CSliderCtrl::GetRangeMin() const
{
    QSlider* s = Slider();
    return s ? s->minimum() : 0;
}

int CSliderCtrl::GetRangeMax() const
{
    QSlider* s = Slider();
    return s ? s->maximum() : 0;
}

// The other end is read back and set again with the new one. Qt does not let the maximum lie below
// the minimum: on a range of 0 to 100, SetRangeMin(200) gives 200 to 200, and SetRangeMax(300)
// after it gives 200 to 300.
void CSliderCtrl::SetRangeMin(int minimum, BOOL redraw) { SetRange(minimum, GetRangeMax(), redraw); }
void CSliderCtrl::SetRangeMax(int maximum, BOOL redraw) { SetRange(GetRangeMin(), maximum, redraw); }

int CSliderCtrl::GetPos() const
{
    // While the user drags, the thumb's place is the position, as on Windows.
    QSlider* s = Slider();
    return s ? s->sliderPosition() : 0;
}

void CSliderCtrl::SetPos(int pos)
{
    FW_UI_ONLY("CSliderCtrl::SetPos");
    // setValue triggers no slider action, so the parent gets no scroll message. Qt limits the
    // value to the range.
    if (QSlider* s = Slider()) s->setValue(pos);
}

void CSliderCtrl::SetTicFreq(int frequency)
{
    QSlider* s = Slider();
    if (!s) return;
    s->setTickInterval(std::max(frequency, 0));
    // A slider that draws no ticks would not show the new spacing, so ticks are turned on below
    // it.
    if (s->tickPosition() == QSlider::NoTicks && frequency > 0) s->setTickPosition(QSlider::TicksBelow);
}

int CSliderCtrl::GetNumTics() const
{
    QSlider* s = Slider();
    if (!s || s->tickPosition() == QSlider::NoTicks) return 2;
    // Without an interval the page step is used, at least 1 so that the division is defined. A
    // range of 0 to 100 with interval 10 gives 100 / 10 + 1 = 11, the extra one being the tick at
    // the minimum.
    const int interval = s->tickInterval() > 0 ? s->tickInterval() : std::max(s->pageStep(), 1);
    return (s->maximum() - s->minimum()) / interval + 1;
}

void CSliderCtrl::ClearTics(BOOL)
{
    if (QSlider* s = Slider()) s->setTickInterval(0);
}

int CSliderCtrl::SetLineSize(int size)
{
    QSlider* s = Slider();
    if (!s) return 0;
    // Read before it is overwritten, because the setter returns the former size.
    const int previous = s->singleStep();
    s->setSingleStep(size);
    return previous;
}

int CSliderCtrl::GetLineSize() const
{
    QSlider* s = Slider();
    return s ? s->singleStep() : 0;
}

int CSliderCtrl::SetPageSize(int size)
{
    QSlider* s = Slider();
    if (!s) return 0;
    const int previous = s->pageStep();
    s->setPageStep(size);
    return previous;
}

int CSliderCtrl::GetPageSize() const
{
    QSlider* s = Slider();
    return s ? s->pageStep() : 0;
}

namespace {

QStyleOptionSlider SliderOption(const QSlider* s)
{
    // Fills by hand the option that QSlider makes for itself, since its initStyleOption is
    // protected. The style works out the places of thumb and groove from these values, so one left
    // out could shift the result.
    QStyleOptionSlider opt;
    opt.initFrom(s);
    opt.subControls = QStyle::SC_None;
    opt.activeSubControls = QStyle::SC_None;
    opt.orientation = s->orientation();
    opt.maximum = s->maximum();
    opt.minimum = s->minimum();
    opt.tickPosition = static_cast<QSlider::TickPosition>(s->tickPosition());
    opt.tickInterval = s->tickInterval();
    // Must be worked out while direction still holds the widget's layout direction, because the
    // line after it forces left to right. Swapping the two would lose the right-to-left case. A
    // vertical slider is upside down by default, with its minimum at the bottom.
    opt.upsideDown = s->orientation() == Qt::Horizontal ? (s->invertedAppearance() != (opt.direction == Qt::RightToLeft))
                                                        : !s->invertedAppearance();
    opt.direction = Qt::LeftToRight;
    opt.sliderPosition = s->sliderPosition();
    opt.sliderValue = s->value();
    opt.singleStep = s->singleStep();
    opt.pageStep = s->pageStep();
    if (s->orientation() == Qt::Horizontal) opt.state |= QStyle::State_Horizontal;
    return opt;
}

}  // namespace

void CSliderCtrl::GetThumbRect(LPRECT rect) const
{
    QSlider* s = Slider();
    // Without a slider the rectangle is left untouched. Otherwise the result is in the slider's
    // own coordinates.
    if (!s || !rect) return;
    const QStyleOptionSlider opt = SliderOption(s);
    *rect = AfxFromQRect(s->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, s));
}

void CSliderCtrl::GetChannelRect(LPRECT rect) const
{
    QSlider* s = Slider();
    if (!s || !rect) return;
    const QStyleOptionSlider opt = SliderOption(s);
    *rect = AfxFromQRect(s->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, s));
}

// --- CScrollBar: the Windows range (inclusive nMax, page) is kept beside Qt's position range.

namespace {

// On Windows nMax is the last unit of the content and nPage the units seen at once, while Qt's
// maximum is the last position. The Windows numbers are kept because they cannot be told apart
// again from Qt's maximum.
struct BarRange {
    int nMin = 0, nMax = 100;
    UINT nPage = 0;
};

BarRange RangeOf(const QScrollBar* b)
{
    BarRange r;
    r.nMin = b->minimum();
    // A bar whose range was not set through ApplyRange has no fwMax, so Qt's maximum serves
    // instead. A missing fwPage reads as 0, meaning no page.
    const QVariant max = b->property("fwMax");
    r.nMax = max.isValid() ? max.toInt() : b->maximum();
    r.nPage = b->property("fwPage").toUInt();
    return r;
}

int MaxPos(const BarRange& r)
{
    // The last position is the one that shows the last page: 0 to 100 with a page of 10 gives 100
    // - 10 + 1 = 91. A page larger than the range gives nMin, and without a page the result is
    // nMax.
    return r.nPage ? std::max(r.nMin, r.nMax - static_cast<int>(r.nPage) + 1) : std::max(r.nMin, r.nMax);
}

void ApplyRange(QScrollBar* b, const BarRange& r)
{
    b->setProperty("fwMax", r.nMax);
    b->setProperty("fwPage", r.nPage);
    // A new range can move the value, and setRange would announce that; the blocker keeps the
    // change quiet.
    const QSignalBlocker block(b);
    b->setRange(r.nMin, MaxPos(r));
    // Without a page, Qt's page step stays as it was.
    if (r.nPage) b->setPageStep(static_cast<int>(r.nPage));
}

}  // namespace

QScrollBar* CScrollBar::Bar() const { return qobject_cast<QScrollBar*>(GetWidget()); }

void CScrollBar::SetScrollRange(int minimum, int maximum, BOOL)
{
    QScrollBar* b = Bar();
    if (!b) return;
    // Starting from the stored numbers keeps the page, so Qt's maximum is worked out again from
    // the new range and the old page.
    BarRange r = RangeOf(b);
    r.nMin = minimum;
    r.nMax = maximum;
    ApplyRange(b, r);
}

void CScrollBar::GetScrollRange(LPINT minimum, LPINT maximum) const
{
    QScrollBar* b = Bar();
    // Without a bar the defaults 0 and 100 are reported.
    const BarRange r = b ? RangeOf(b) : BarRange{};
    if (minimum) *minimum = r.nMin;
    if (maximum) *maximum = r.nMax;
}

int CScrollBar::SetScrollPos(int pos, BOOL)
{
    FW_UI_ONLY("CScrollBar::SetScrollPos");
    QScrollBar* b = Bar();
    if (!b) return 0;
    const int previous = b->value();
    b->setValue(pos);  // Qt clamps to the range, as Windows does
    return previous;
}

int CScrollBar::GetScrollPos() const
{
    QScrollBar* b = Bar();
    return b ? b->value() : 0;
}

BOOL CScrollBar::SetScrollInfo(LPCSCROLLINFO info, BOOL)
{
    QScrollBar* b = Bar();
    if (!b || !info) return FALSE;
    BarRange r = RangeOf(b);
    if (info->fMask & SIF_RANGE) {
        r.nMin = info->nMin;
        r.nMax = info->nMax;
    }
    if (info->fMask & SIF_PAGE) r.nPage = info->nPage;
    ApplyRange(b, r);
    // Comes after range and page because setValue limits the position to the range in force; set
    // earlier, it would be cut to the old one.
    if (info->fMask & SIF_POS) b->setValue(info->nPos);
    if (info->fMask & SIF_DISABLENOSCROLL) {
        // Nothing can scroll when the page covers the whole range. For 0 to 9 a page of 10
        // disables the bar, while a page of 9 leaves positions 0 and 1 and enables it. The 64-bit
        // subtraction keeps extreme ranges from overflowing.
        const bool scrolls = r.nMax > r.nMin && (r.nPage == 0 || static_cast<long long>(r.nPage) <= static_cast<long long>(r.nMax) - r.nMin);
        b->setEnabled(scrolls);
    }
    return TRUE;
}

BOOL CScrollBar::GetScrollInfo(LPSCROLLINFO info, UINT mask) const
{
    QScrollBar* b = Bar();
    if (!b || !info) return FALSE;
    const BarRange r = RangeOf(b);
    // The mask argument replaces the one in the structure, and fields it does not ask for are left
    // as they are.
    info->fMask = mask;
    if (mask & SIF_RANGE) {
        info->nMin = r.nMin;
        info->nMax = r.nMax;
    }
    if (mask & SIF_PAGE) info->nPage = r.nPage;
    if (mask & SIF_POS) info->nPos = b->value();
    // During a drag this is the thumb's place in full, where the scroll message carries just 16
    // bits of it.
    if (mask & SIF_TRACKPOS) info->nTrackPos = b->sliderPosition();
    return TRUE;
}

int CScrollBar::GetScrollLimit() const
{
    QScrollBar* b = Bar();
    return b ? MaxPos(RangeOf(b)) : 0;
}

BOOL CScrollBar::EnableScrollBar(UINT arrows)
{
    QScrollBar* b = Bar();
    if (!b) return FALSE;
    // Qt cannot disable a single arrow, so ESB_DISABLE_BOTH disables the whole bar and any other
    // value enables it.
    b->setEnabled(arrows != ESB_DISABLE_BOTH);
    return TRUE;
}

void CScrollBar::ShowScrollBar(BOOL show)
{
    if (QScrollBar* b = Bar()) b->setVisible(show != FALSE);
}

// --- CSpinButtonCtrl

CUpDownWidget* CSpinButtonCtrl::UpDown() const { return dynamic_cast<CUpDownWidget*>(GetWidget()); }

void CSpinButtonCtrl::SetRange32(int lower, int upper)
{
    if (CUpDownWidget* u = UpDown()) u->SetRange32(lower, upper);
}

void CSpinButtonCtrl::GetRange32(int& lower, int& upper) const
{
    lower = upper = 0;
    if (CUpDownWidget* u = UpDown()) u->GetRange32(lower, upper);
}

DWORD CSpinButtonCtrl::GetRange() const
{
    int lower = 0, upper = 0;
    GetRange32(lower, upper);
    // The upper limit goes in the low word and the lower one in the high word, both cut to 16
    // bits. GetRange32 returns them in full.
    return MAKELONG(static_cast<WORD>(upper), static_cast<WORD>(lower));
}

int CSpinButtonCtrl::SetPos(int pos)
{
    CUpDownWidget* u = UpDown();
    return u ? u->SetPos(pos) : 0;
}

int CSpinButtonCtrl::GetPos() const
{
    CUpDownWidget* u = UpDown();
    if (!u) return 0;
    bool error = false;
    const int pos = u->GetPos(&error);
    // The high word is 1 when the widget reports an error and 0 otherwise, so the position has to
    // be taken from the low word alone.
    return static_cast<int>(MAKELONG(static_cast<WORD>(pos), error ? 1 : 0));
}

int CSpinButtonCtrl::GetPos32(LPBOOL error) const
{
    CUpDownWidget* u = UpDown();
    bool e = false;
    const int pos = u ? u->GetPos(&e) : 0;
    // error may be null. Without a widget the result is 0 and no error.
    if (error) *error = e ? TRUE : FALSE;
    return pos;
}

CWnd* CSpinButtonCtrl::SetBuddy(CWnd* buddy)
{
    CUpDownWidget* u = UpDown();
    if (!u) return nullptr;
    // Looked up before the change, since the widget then forgets its old buddy. A null buddy
    // passes null on to the widget.
    CWnd* previous = CWnd::FromWidget(u->Buddy());
    u->SetBuddy(buddy ? buddy->GetWidget() : nullptr);
    return previous;
}

CWnd* CSpinButtonCtrl::GetBuddy() const
{
    CUpDownWidget* u = UpDown();
    return u ? CWnd::FromWidget(u->Buddy()) : nullptr;
}

// --- CProgressCtrl

QProgressBar* CProgressCtrl::Bar() const { return qobject_cast<QProgressBar*>(GetWidget()); }

void CProgressCtrl::SetRange32(int lower, int upper)
{
    if (QProgressBar* b = Bar()) b->setRange(lower, upper);
}

void CProgressCtrl::GetRange(int& lower, int& upper) const
{
    QProgressBar* b = Bar();
    lower = b ? b->minimum() : 0;
    upper = b ? b->maximum() : 0;
}

int CProgressCtrl::SetPos(int pos)
{
    QProgressBar* b = Bar();
    if (!b) return 0;
    // A QProgressBar that was not set yet holds a value below its minimum, so the minimum is
    // reported instead.
    const int previous = std::max(b->value(), b->minimum());
    // QProgressBar ignores a value outside its range, so without the clamp the bar would stay
    // where it was.
    b->setValue(std::clamp(pos, b->minimum(), b->maximum()));
    return previous;
}

int CProgressCtrl::GetPos() const
{
    QProgressBar* b = Bar();
    return b ? std::max(b->value(), b->minimum()) : 0;
}

// Returns the position before the move, as SetPos does.
int CProgressCtrl::OffsetPos(int offset) { return SetPos(GetPos() + offset); }

int CProgressCtrl::SetStep(int step)
{
    const int previous = m_step;
    m_step = step;
    return previous;
}

int CProgressCtrl::StepIt()
{
    QProgressBar* b = Bar();
    if (!b) return 0;
    const int previous = GetPos();
    int next = previous + m_step;
    // Passing the end starts over at the minimum: on 0 to 100 with a step of 10, 95 leads to 105
    // and so to 0, while 90 goes to 100 and stays there until the next step.
    if (next > b->maximum()) next = b->minimum();
    b->setValue(next);
    return previous;
}

COLORREF CProgressCtrl::SetBarColor(COLORREF color)
{
    QProgressBar* b = Bar();
    if (!b) return 0;
    QPalette p = b->palette();
    // The filled part is taken to be drawn in the palette's highlight colour, so that role is both
    // the old colour returned and the one replaced.
    const COLORREF previous = AfxFromQColor(p.color(QPalette::Highlight));
    p.setColor(QPalette::Highlight, AfxToQColor(color));
    b->setPalette(p);
    return previous;
}

COLORREF CProgressCtrl::SetBkColor(COLORREF color)
{
    QProgressBar* b = Bar();
    if (!b) return 0;
    QPalette p = b->palette();
    const COLORREF previous = AfxFromQColor(p.color(QPalette::Base));
    p.setColor(QPalette::Base, AfxToQColor(color));
    // Both background roles get the colour, because styles differ in which one they paint with.
    // The colour returned is that of Base.
    p.setColor(QPalette::Window, AfxToQColor(color));
    b->setPalette(p);
    return previous;
}

// --- CIPAddressCtrl

namespace {
QLineEdit* IpEdit(const CWnd* w) { return qobject_cast<QLineEdit*>(w->GetWidget()); }
}  // namespace

void CIPAddressCtrl::SetAddress(BYTE f0, BYTE f1, BYTE f2, BYTE f3)
{
    if (QLineEdit* e = IpEdit(this)) {
        e->setText(QStringLiteral("%1.%2.%3.%4").arg(f0).arg(f1).arg(f2).arg(f3));
        // setText does not emit textEdited, so no IPN_FIELDCHANGED goes out and the stored fields
        // have to be updated here. Otherwise the user's next edit would be compared with the old
        // address.
        e->setProperty("fwIpFields", QVariant::fromValue(QList<int>{f0, f1, f2, f3}));
    }
}

void CIPAddressCtrl::SetAddress(DWORD a)
{
    // The first field is the highest byte: 0x01020304 sets 1, 2, 3 and 4. The casts drop the bits
    // that remain above each byte.
    SetAddress(static_cast<BYTE>(a >> 24), static_cast<BYTE>(a >> 16), static_cast<BYTE>(a >> 8), static_cast<BYTE>(a));
}

int CIPAddressCtrl::GetAddress(BYTE& f0, BYTE& f1, BYTE& f2, BYTE& f3) const
{
    QLineEdit* e = IpEdit(this);
    const std::vector<int> f = IpFields(e ? e->text() : QString());
    BYTE* out[4] = {&f0, &f1, &f2, &f3};
    int n = 0;
    for (int i = 0; i < 4; ++i) {
        *out[i] = static_cast<BYTE>(std::max(f[static_cast<size_t>(i)], 0));
        // A blank field is returned as 0 but not counted, so a result below 4 tells the caller
        // that some of the zeros stand for blanks.
        if (f[static_cast<size_t>(i)] >= 0) ++n;
    }
    return n;
}

int CIPAddressCtrl::GetAddress(DWORD& address) const
{
    BYTE f[4];
    const int n = GetAddress(f[0], f[1], f[2], f[3]);
    // The bytes are widened to DWORD before they are shifted; otherwise the first would be shifted
    // as an int and could run into the sign bit.
    address = (static_cast<DWORD>(f[0]) << 24) | (static_cast<DWORD>(f[1]) << 16) | (static_cast<DWORD>(f[2]) << 8) | f[3];
    return n;
}

void CIPAddressCtrl::ClearAddress()
{
    if (QLineEdit* e = IpEdit(this)) {
        e->clear();
        // -1 marks the fields as blank, so a 0 typed next counts as a change.
        e->setProperty("fwIpFields", QVariant::fromValue(QList<int>{-1, -1, -1, -1}));
    }
}

BOOL CIPAddressCtrl::IsBlank() const
{
    BYTE f[4];
    // Blank means that no field holds a number; four typed zeros are not blank.
    return GetAddress(f[0], f[1], f[2], f[3]) == 0;
}
