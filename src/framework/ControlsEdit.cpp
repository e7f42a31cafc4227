// Edit controls: CEdit (line and multi-line edits, with text limits in code page 932 bytes) and the
// IP address field.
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

// Carries out edit control calls and EM_ messages on the Qt widget behind the wrapper, a QLineEdit
// for one line or a QPlainTextEdit for several, which is found by a cast at each call. Selection
// offsets cross this interface as UTF-8 byte counts and are converted to Qt positions by CharIndex
// and back by ByteOffset, while a text limit counts code page 932 bytes. The limit sits in a
// validator on the edit, with its number in the fwLimit property. The IP address calls read and
// write dotted text and keep the fwIpFields property in step, since the notification code compares
// typed text with it.
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CIPAddressCtrl, CWnd)

using namespace fw::ctl;

namespace {

// Refuses edits that would make the text longer than the limit in code page 932 bytes.
class Cp932LimitValidator final : public QValidator {
public:
    Cp932LimitValidator(int limit, QObject* parent) : QValidator(parent), m_limit(limit) {}
    // Text past the limit is cut off at a whole character, as a multibyte edit truncates a paste.
    State validate(QString& input, int& pos) const override
    {
        if (AfxCp932Length(C(input)) <= m_limit) return Acceptable;
        int bytes = 0, keep = 0;
        for (; keep < input.size(); ++keep) {
            // A surrogate pair is measured and kept as one unit, so the cut can't leave half a
            // character behind.
            const int step = (keep + 1 < input.size() && input[keep].isHighSurrogate()) ? 2 : 1;
            const int n = AfxCp932Length(C(input.mid(keep, step)));
            // With a limit of 5 and three characters of two bytes each, bytes goes to 2 and 4; the
            // third would make 6, so keep stays at 2.
            if (bytes + n > m_limit) break;
            bytes += n;
            keep += step - 1;
        }
        input.truncate(keep);
        pos = std::min(pos, keep);
        // The string was shortened in place and QLineEdit takes over the changed text, so a long
        // paste is cut rather than refused.
        return Acceptable;
    }
    int m_limit;
};

}  // namespace

void fw::ctl::ApplyLimit(QLineEdit* edit, int maxBytes)
{
    if (!edit) return;
    // setValidator does not delete the validator it replaces; without this, each new limit would
    // leave another one owned by the edit.
    delete edit->validator();
    if (maxBytes <= 0) {
        edit->setValidator(nullptr);
        edit->setMaxLength(32767);
        // An invalid QVariant removes the property, which returns GetLimitText to its default of
        // 30000.
        edit->setProperty("fwLimit", QVariant());
        return;
    }
    edit->setMaxLength(maxBytes);  // characters: never fewer than the bytes
    edit->setValidator(new Cp932LimitValidator(maxBytes, edit));
    edit->setProperty("fwLimit", maxBytes);
}

// --- CEdit

QLineEdit* CEdit::Line() const { return qobject_cast<QLineEdit*>(GetWidget()); }
QPlainTextEdit* CEdit::Plain() const { return qobject_cast<QPlainTextEdit*>(GetWidget()); }

void CEdit::LimitText(int maxBytes)
{
    FW_UI_ONLY("CEdit::LimitText");
    ApplyLimit(Line(), maxBytes);
}

UINT CEdit::GetLimitText() const
{
    if (QLineEdit* e = Line()) {
        const QVariant v = e->property("fwLimit");
        return v.isValid() ? v.toUInt() : 30000u;
    }
    return 30000u;
}

void CEdit::GetSel(int& start, int& end) const
{
    start = end = 0;
    if (QLineEdit* e = Line()) {
        const QString t = e->text();
        if (e->hasSelectedText()) {
            // In "aéb" with the b selected, Qt's 2 and 3 become 3 and 4, because é takes two bytes
            // in UTF-8.
            start = ByteOffset(t, e->selectionStart());
            end = ByteOffset(t, e->selectionEnd());
        } else {
            start = end = ByteOffset(t, e->cursorPosition());
        }
    } else if (QPlainTextEdit* p = Plain()) {
        // A block break is one cursor position and one newline in the plain text, so cursor
        // positions index t directly.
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
    // Each half holds 16 bits: an offset of 65536 comes back as 0, so long texts need the overload
    // with two references.
    return MAKELONG(static_cast<WORD>(s), static_cast<WORD>(e));
}

void CEdit::SetSel(int start, int end, BOOL)
{
    FW_UI_ONLY("CEdit::SetSel");
    if (QLineEdit* e = Line()) {
        const QString t = e->text();
        if (start < 0) {
            e->deselect();
            return;
        }
        const int s = CharIndex(t, start);
        const int x = end < 0 ? static_cast<int>(t.size()) : CharIndex(t, end);
        // setSelection wants a length, not an end; a negative one selects backwards from s.
        e->setSelection(s, x - s);
    } else if (QPlainTextEdit* p = Plain()) {
        const QString t = p->toPlainText();
        QTextCursor c = p->textCursor();
        if (start < 0) {
            c.clearSelection();
        } else {
            c.setPosition(CharIndex(t, start));
            // KeepAnchor leaves the anchor at start; a plain move would drop the selection. A
            // negative end reaches to the end of the text.
            c.setPosition(end < 0 ? static_cast<int>(t.size()) : CharIndex(t, end), QTextCursor::KeepAnchor);
        }
        // textCursor returned a copy, so the widget changes only when the cursor is set back.
        p->setTextCursor(c);
    }
}

void CEdit::SetSel(DWORD selection, BOOL noScroll)
{
    // Going through short turns 0xFFFF into -1, which keeps its meaning of "none" as a start and
    // "to the end" as an end.
    SetSel(static_cast<short>(LOWORD(selection)), static_cast<short>(HIWORD(selection)), noScroll);
}

void CEdit::ReplaceSel(LPCSTR text, BOOL)
{
    FW_UI_ONLY("CEdit::ReplaceSel");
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
    // Blocks are paragraphs, so a long line wrapped over several rows counts once; an empty edit
    // still has one line.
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
    if (QLineEdit* e = Line()) { e->undo(); return TRUE; }
    if (QPlainTextEdit* p = Plain()) { p->undo(); return TRUE; }
    return FALSE;
}

void CEdit::LineScroll(int lines, int)
{
    // The scroll bar of a QPlainTextEdit counts in lines, and setValue keeps the result within its
    // range.
    if (QPlainTextEdit* p = Plain()) p->verticalScrollBar()->setValue(p->verticalScrollBar()->value() + lines);
}

LRESULT CEdit::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case EM_GETSEL: {
        int s = 0, e = 0;
        GetSel(s, e);
        // Either pointer may be null; the full offsets go out through them, the return value has
        // only 16 bits for each.
        if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(s);
        if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(e);
        return MAKELONG(static_cast<WORD>(s), static_cast<WORD>(e));
    }
    case EM_SETSEL:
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

// --- CIPAddressCtrl

namespace {
QLineEdit* IpEdit(const CWnd* w) { return qobject_cast<QLineEdit*>(w->GetWidget()); }
}  // namespace

void CIPAddressCtrl::SetAddress(BYTE f0, BYTE f1, BYTE f2, BYTE f3)
{
    if (QLineEdit* e = IpEdit(this)) {
        e->setText(QStringLiteral("%1.%2.%3.%4").arg(f0).arg(f1).arg(f2).arg(f3));
        // setText does not raise textEdited, so the record is updated here; otherwise the next key
        // typed would report fields that the program had set.
        e->setProperty("fwIpFields", QVariant::fromValue(QList<int>{f0, f1, f2, f3}));
    }
}

void CIPAddressCtrl::SetAddress(DWORD a)
{
    // The first field is the highest byte: 0xC0A80001 becomes 192.168.0.1.
    SetAddress(static_cast<BYTE>(a >> 24), static_cast<BYTE>(a >> 16), static_cast<BYTE>(a >> 8), static_cast<BYTE>(a));
}

int CIPAddressCtrl::GetAddress(BYTE& f0, BYTE& f1, BYTE& f2, BYTE& f3) const
{
    QLineEdit* e = IpEdit(this);
    const std::vector<int> f = IpFields(e ? e->text() : QString());
    BYTE* out[4] = {&f0, &f1, &f2, &f3};
    int n = 0;
    // A blank field is returned as 0 but not counted: "10..0.1" gives 10, 0, 0, 1 and the result
    // 3.
    for (int i = 0; i < 4; ++i) {
        *out[i] = static_cast<BYTE>(std::max(f[static_cast<size_t>(i)], 0));
        if (f[static_cast<size_t>(i)] >= 0) ++n;
    }
    return n;
}

int CIPAddressCtrl::GetAddress(DWORD& address) const
{
    BYTE f[4];
    const int n = GetAddress(f[0], f[1], f[2], f[3]);
    // The casts come before the shifts because a BYTE would be promoted to a signed int, which a
    // first field of 128 or more overflows.
    address = (static_cast<DWORD>(f[0]) << 24) | (static_cast<DWORD>(f[1]) << 16) | (static_cast<DWORD>(f[2]) << 8) | f[3];
    return n;
}

void CIPAddressCtrl::ClearAddress()
{
    if (QLineEdit* e = IpEdit(this)) {
        e->clear();
        e->setProperty("fwIpFields", QVariant::fromValue(QList<int>{-1, -1, -1, -1}));
    }
}

BOOL CIPAddressCtrl::IsBlank() const
{
    BYTE f[4];
    return GetAddress(f[0], f[1], f[2], f[3]) == 0;
}
