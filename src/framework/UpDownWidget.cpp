/*
 * Turns presses of two arrow buttons, or of Up and Down in a buddy edit, into steps of a bounded
 * position. Both routes end in Step, which takes over a number typed into the buddy, asks the
 * parent for consent, moves m_pos, writes the buddy and sends a scroll message; EndStep closes the
 * press. Template settings arrive as dynamic property changes, which event() hands to
 * ApplyProperty. The buddy may be known only by its id at first and is looked up when it is
 * needed.
 */
#include "UpDownWidget.h"

#include <QBoxLayout>
#include <QDynamicPropertyChangeEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <algorithm>

#include "Controls.h"
#include "ControlsInternal.h"

CUpDownWidget::CUpDownWidget(QWidget* parent) : QWidget(parent)
{
    m_up = new QToolButton(this);
    m_down = new QToolButton(this);
    for (QToolButton* b : {m_up, m_down}) {
        b->setAutoRepeat(true);
        // Clicking an arrow must not take the keyboard focus away from the edit the user is typing
        // in.
        b->setFocusPolicy(Qt::NoFocus);
        // With the Ignored policy and a one-pixel minimum the buttons share whatever room the
        // 17-pixel control has; their own size hints would ask for more.
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        b->setMinimumSize(1, 1);
        b->setIconSize(QSize(7, 7));
        connect(b, &QToolButton::released, this, [this]() { EndStep(); });
    }
    connect(m_up, &QToolButton::clicked, this, [this]() { Step(true); });
    connect(m_down, &QToolButton::clicked, this, [this]() { Step(false); });
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Relayout();
}

QSize CUpDownWidget::sizeHint() const
{
    // A one-line edit's height in the program's font, measured once rather than with a new edit per layout pass.
    static const int line = QLineEdit().sizeHint().height();
    return m_horizontal ? QSize(2 * 17, 17) : QSize(17, line);
}

void CUpDownWidget::Relayout()
{
    // A widget accepts a new layout only when it has none, so the old one goes first. Deleting a
    // layout leaves its widgets alive: the buttons remain children of this control.
    delete layout();
    // The up button is added first, so RightToLeft puts it on the right and TopToBottom puts it on
    // top.
    auto* box = new QBoxLayout(m_horizontal ? QBoxLayout::RightToLeft : QBoxLayout::TopToBottom, this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(m_up);
    box->addWidget(m_down);
    m_up->setArrowType(m_horizontal ? Qt::RightArrow : Qt::UpArrow);
    m_down->setArrowType(m_horizontal ? Qt::LeftArrow : Qt::DownArrow);
}

void CUpDownWidget::SetRange32(int minimum, int maximum)
{
    m_min = minimum;
    m_max = maximum;
    // The range may run downwards, as the default 100 to 0 does, while std::clamp requires its low
    // bound first; hence the min and max here and in the other clamps. The buddy's text is not
    // rewritten.
    m_pos = std::clamp(m_pos, std::min(m_min, m_max), std::max(m_min, m_max));
}

void CUpDownWidget::GetRange32(int& minimum, int& maximum) const
{
    minimum = m_min;
    maximum = m_max;
}

int CUpDownWidget::SetPos(int pos)
{
    const int previous = m_pos;
    m_pos = std::clamp(pos, std::min(m_min, m_max), std::max(m_min, m_max));
    WriteBuddy();
    return previous;
}

int CUpDownWidget::GetPos(bool* error)
{
    SyncFromBuddy(error);
    return m_pos;
}

void CUpDownWidget::SetBuddy(QWidget* buddy)
{
    if (m_buddy) m_buddy->removeEventFilter(this);
    m_buddy = buddy;
    // Clearing the id ends the search by name, so a buddy set directly, or set to null, is not
    // replaced by a later lookup.
    m_buddyId = 0;
    if (m_buddy && m_arrowKeys) m_buddy->installEventFilter(this);
}

// Resolves the id on demand, since the buddy may be created after this control. Id 1001 is
// searched for as "id1001" in the whole window. A failed search keeps the id, so the next call
// tries again; a successful one clears it through SetBuddy.
QWidget* CUpDownWidget::Buddy()
{
    if (!m_buddy && m_buddyId) {
        const QString name = QStringLiteral("id%1").arg(m_buddyId);
        QWidget* root = window();
        if (QWidget* found = root ? root->findChild<QWidget*>(name) : nullptr) SetBuddy(found);
    }
    return m_buddy;
}

// Reads "1,234" as 1234 and clamps it, so 250 in a range of 0 to 100 gives 100 without an error.
// Text that is no number leaves m_pos as it was and sets the error; a buddy that is not a
// QLineEdit is ignored without one.
void CUpDownWidget::SyncFromBuddy(bool* error)
{
    if (error) *error = false;
    if (!m_setBuddyInt) return;
    QWidget* buddy = Buddy();
    auto* edit = qobject_cast<QLineEdit*>(buddy);
    if (!edit) return;
    QString text = edit->text().trimmed();
    text.remove(QLatin1Char(','));
    bool ok = false;
    const int v = text.toInt(&ok);
    if (ok)
        m_pos = std::clamp(v, std::min(m_min, m_max), std::max(m_min, m_max));
    else if (error)
        *error = true;
}

void CUpDownWidget::WriteBuddy()
{
    if (!m_setBuddyInt) return;
    QWidget* buddy = Buddy();
    if (!buddy) return;
    const CString text(std::to_string(m_pos));
    // Through the buddy's window when it has one, so the edit notifies its change as it does for any write.
    if (CWnd* wnd = CWnd::FromWidget(buddy))
        wnd->SetWindowText(text);
    else if (auto* edit = qobject_cast<QLineEdit*>(buddy))
        edit->setText(QString::fromUtf8(text.GetString()));
}

bool CUpDownWidget::Step(bool up)
{
    SyncFromBuddy(nullptr);
    const bool ascending = m_max >= m_min;
    // Up moves toward m_max. With 100 to 0, ascending is false, so up gives -1 and down gives +1.
    const int delta = (up == ascending) ? 1 : -1;
    NMUPDOWN nm{};
    nm.hdr.code = UDN_DELTAPOS;
    nm.iPos = m_pos;
    nm.iDelta = delta;
    if (fw::SendNotify(this, &nm.hdr) != 0) return false;
    const int low = std::min(m_min, m_max), high = std::max(m_min, m_max);
    int next = m_pos + delta;
    // With wrap and a range of 0 to 5, up from 5 gives 6 and then 0. Without wrap it gives 5
    // again, and the function returns true without touching the buddy or sending a scroll message.
    if (next < low) next = m_wrap ? high : low;
    if (next > high) next = m_wrap ? low : high;
    if (next == m_pos) return true;
    m_pos = next;
    // Comes before the scroll message so that a handler reading the buddy finds the new number.
    WriteBuddy();
    fw::SendScroll(this, m_horizontal, SB_THUMBPOSITION, m_pos);
    return true;
}

void CUpDownWidget::EndStep() { fw::SendScroll(this, m_horizontal, SB_ENDSCROLL, m_pos); }

// Properties take effect in the order they are set: value 300 is cut to 100 while the default
// range still applies, even if a maximum of 500 follows.
void CUpDownWidget::ApplyProperty(const QByteArray& name)
{
    const QVariant v = property(name.constData());
    if (name == "minimum")
        SetRange32(v.toInt(), m_max);
    else if (name == "maximum")
        SetRange32(m_min, v.toInt());
    else if (name == "value")
        m_pos = std::clamp(v.toInt(), std::min(m_min, m_max), std::max(m_min, m_max));
    else if (name == "buddy") {
        // Must precede the next line, because SetBuddy resets m_buddyId to 0.
        SetBuddy(nullptr);
        m_buddyId = v.toInt();
    } else if (name == "setBuddyInt")
        m_setBuddyInt = v.toBool();
    else if (name == "arrowKeys") {
        m_arrowKeys = v.toBool();
        // Installing the same filter again does not double it. Switching arrowKeys off leaves it
        // installed, and eventFilter checks the flag itself.
        if (m_buddy && m_arrowKeys) m_buddy->installEventFilter(this);
    } else if (name == "wrap")
        m_wrap = v.toBool();
    else if (name == "horizontal") {
        m_horizontal = v.toBool();
        Relayout();
    }
}

namespace {

// The box layout under root that holds w, or null.
QBoxLayout* BoxHolding(QLayout* root, QWidget* w)
{
    if (!root) return nullptr;
    if (auto* box = qobject_cast<QBoxLayout*>(root); box && box->indexOf(w) >= 0) return box;
    // An item that holds a widget or a spacer has no layout, so the recursion gets null and
    // returns at once.
    for (int i = 0; i < root->count(); ++i)
        if (QBoxLayout* inner = BoxHolding(root->itemAt(i)->layout(), w)) return inner;
    return nullptr;
}

// A spin button laid out right after a field of limited width, with no gap between them, stays beside
// it: the room the row has to spare goes after the pair, not between the two.
void KeepBesideItsField(QWidget* spin)
{
    QWidget* parent = spin->parentWidget();
    QBoxLayout* row = parent ? BoxHolding(parent->layout(), spin) : nullptr;
    if (!row || row->direction() != QBoxLayout::LeftToRight || row->spacing() != 0) return;
    const int at = row->indexOf(spin);
    QWidget* field = at > 0 ? row->itemAt(at - 1)->widget() : nullptr;
    if (!field || field->maximumWidth() >= QWIDGETSIZE_MAX) return;
    // A spacer further along already takes the spare room. This also keeps a second Polish event
    // from adding another stretch.
    for (int i = at + 1; i < row->count(); ++i)
        if (row->itemAt(i)->spacerItem()) return;
    row->addStretch(1);
}

}  // namespace

bool CUpDownWidget::event(QEvent* e)
{
    if (e->type() == QEvent::DynamicPropertyChange)
        ApplyProperty(static_cast<QDynamicPropertyChangeEvent*>(e)->propertyName());
    if (e->type() == QEvent::Polish) {
        // The lookup installs the key filter. Without it the arrow keys would do nothing until
        // some other call resolved the buddy.
        if (m_arrowKeys) Buddy();
        KeepBesideItsField(this);
    }
    return QWidget::event(e);
}

bool CUpDownWidget::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_buddy && m_arrowKeys && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Step(key == Qt::Key_Up);
            EndStep();
            // Consumes the key so that the edit does not act on it as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}
