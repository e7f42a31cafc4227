#include "GalleryLetters.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTest>
#include <QWidget>

namespace {

// The underlined letter of a control's text ("幅(&W)" -> 'W'), upper case; 0 when it has none ("&&" is an
// ampersand) or it is not one a key of the letter row types.
char Mnemonic(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&')) continue;
        const QChar c = text[i + 1];
        if (c == QLatin1Char('&')) {
            ++i;
            continue;
        }
        const char l = c.toUpper().toLatin1();
        return (l >= 'A' && l <= 'Z') || (l >= '0' && l <= '9') ? l : 0;
    }
    return 0;
}

struct Owner {
    QWidget* widget;
    QString text;
    char letter;
    bool names;  // a label or a group: its letter moves to the control it names
};

QString Name(const QWidget* w)
{
    if (!w) return QStringLiteral("nothing");
    QString name = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty()) name += QLatin1Char(' ') + w->objectName();
    return name;
}

// The control a label or group names: the buddy a label was given, else the next one of the tab order that
// can take the focus; of a row of option buttons, the one chosen (where the tab key enters the row too).
QWidget* Named(QWidget* owner, QWidget* top)
{
    if (auto* label = qobject_cast<QLabel*>(owner); label && label->buddy()) return label->buddy();
    for (QWidget* next = owner->nextInFocusChain(); next && next != owner; next = next->nextInFocusChain()) {
        if (!top->isAncestorOf(next)) break;
        if (qobject_cast<QLabel*>(next) || qobject_cast<QGroupBox*>(next)) continue;
        if (!(next->focusPolicy() & Qt::TabFocus) || !next->isVisibleTo(top)) continue;
        if (auto* radio = qobject_cast<QRadioButton*>(next); radio && !radio->isChecked())
            for (QWidget* w = radio; qobject_cast<QRadioButton*>(w) && w->parentWidget() == radio->parentWidget();
                 w = w->nextInFocusChain())
                if (static_cast<QRadioButton*>(w)->isChecked()) return w;
        return next;
    }
    return nullptr;
}

// Whether the focus stands in the control: on it, inside it (a spin box's editor), or on the widget it hands
// its focus to.
bool Holds(const QWidget* control, const QWidget* focus)
{
    if (!focus) return false;
    for (int i = 0; control && i < 8; control = control->focusProxy(), ++i)
        if (control == focus || control->isAncestorOf(focus)) return true;
    return false;
}

// Alt, then the letter, then both let go, as the observer types them.
void TypeLetter(QWidget* top, char letter)
{
    const Qt::Key key = letter >= 'A' && letter <= 'Z' ? Qt::Key(Qt::Key_A + (letter - 'A')) : Qt::Key(Qt::Key_0 + (letter - '0'));
    QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : top;
    QTest::keyPress(to, Qt::Key_Alt, Qt::AltModifier);
    QTest::keyClick(to, key, Qt::AltModifier);
    QTest::keyRelease(to, Qt::Key_Alt, Qt::NoModifier);
    QApplication::processEvents();
}

}  // namespace

QStringList GalleryLetterFaults(QWidget* window, int* typed)
{
    QStringList faults;
    QWidget* top = window->window();
    if (top->windowType() == Qt::Popup) return faults;  // a menu or a list that drops down: no labels
    top->activateWindow();
    for (int i = 0; i < 20 && QApplication::activeWindow() != top; ++i) {
        QApplication::processEvents();
        QTest::qWait(5);
    }
    if (QApplication::activeWindow() != top) return {QStringLiteral("the window could not be made active for its letters")};

    std::vector<Owner> owners;
    for (QWidget* w : top->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(top)) continue;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (label->textFormat() != Qt::RichText)
                if (const char l = Mnemonic(label->text())) owners.push_back({w, label->text(), l, true});
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            if (const char l = Mnemonic(group->title())) owners.push_back({w, group->title(), l, !group->isCheckable()});
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (const char l = Mnemonic(button->text())) owners.push_back({w, button->text(), l, false});
        }
    }
    for (const Owner& owner : owners) {
        if (!owner.names || !owner.widget->isEnabled()) continue;
        QWidget* named = Named(owner.widget, top);
        if (!named) {
            faults << QStringLiteral("letter %1 of \"%2\" (%3) names no control after it")
                          .arg(QString(QLatin1Char(owner.letter)), owner.text, Name(owner.widget));
            continue;
        }
        if (!named->isEnabled()) continue;  // nothing to reach while its control is off
        // A letter that several controls share reaches each of them in turn.
        int sharing = 0;
        for (const Owner& o : owners) sharing += o.letter == owner.letter && o.widget->isEnabled();
        // Start from another control, so that a letter going nowhere does not pass.
        if (Holds(named, QApplication::focusWidget())) {
            for (QWidget* w = named->nextInFocusChain(); w && w != named; w = w->nextInFocusChain())
                if (top->isAncestorOf(w) && !Holds(named, w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() &&
                    w->isVisibleTo(top)) {
                    w->setFocus(Qt::OtherFocusReason);
                    break;
                }
        }
        bool reached = false;
        ++*typed;
        for (int press = 0; press < sharing && !reached; ++press) {
            TypeLetter(top, owner.letter);
            reached = Holds(named, QApplication::focusWidget());
        }
        if (!reached)
            faults << QStringLiteral("Alt+%1 of \"%2\" (%3) puts the focus in %4, not in %5")
                          .arg(QString(QLatin1Char(owner.letter)), owner.text, Name(owner.widget), Name(QApplication::focusWidget()),
                               Name(named));
        if (!top->isVisible()) {
            faults << QStringLiteral("the window closed at Alt+%1").arg(QLatin1Char(owner.letter));
            break;
        }
    }
    return faults;
}
