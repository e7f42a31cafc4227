#include "GalleryCheck.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QSizeGrip>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolButton>

namespace {

QString Plain(QString text)
{
    // The mnemonic marker is not drawn; "&&" draws one ampersand.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

QString Describe(const QWidget* w)
{
    QString name = w->objectName().isEmpty() ? QStringLiteral("(unnamed)") : w->objectName();
    QString text;
    if (auto* l = qobject_cast<const QLabel*>(w))
        text = l->text();
    else if (auto* b = qobject_cast<const QAbstractButton*>(w))
        text = b->text();
    else if (auto* g = qobject_cast<const QGroupBox*>(w))
        text = g->title();
    QString s = QStringLiteral("%1 %2").arg(w->metaObject()->className(), name);
    if (!text.isEmpty()) s += QStringLiteral(" \"%1\"").arg(Plain(text).left(40));
    const QRect g = w->geometry();
    return s + QStringLiteral(" at %1,%2 %3x%4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height());
}

int TextWidth(const QFontMetrics& fm, const QString& text)
{
    int width = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) width = std::max(width, fm.horizontalAdvance(line));
    return width;
}

int TextLines(const QString& text) { return static_cast<int>(text.count(QLatin1Char('\n'))) + 1; }

// The room a control's own text needs, or an invalid size when the control has no text to check.
QSize TextNeed(const QWidget* w)
{
    const QFontMetrics fm = w->fontMetrics();
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        if (l->text().isEmpty() || !l->pixmap().isNull()) return {};
        if (l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text())))
            return {};
        // The label's own measure, frame and margins included, at the width it was given.
        if (l->wordWrap()) return {0, l->heightForWidth(l->width())};
        return l->minimumSizeHint();
    }
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) {
        if (b->text().isEmpty()) return {};
        const QString text = Plain(b->text());
        const QStyle* style = b->style();
        if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w)) {
            const bool check = qobject_cast<const QCheckBox*>(w) != nullptr;
            const int box = style->pixelMetric(check ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth,
                                               nullptr, w);
            const int gap = style->pixelMetric(check ? QStyle::PM_CheckBoxLabelSpacing : QStyle::PM_RadioButtonLabelSpacing,
                                               nullptr, w);
            return {box + gap + TextWidth(fm, text), fm.height() * TextLines(text)};
        }
        if (qobject_cast<const QPushButton*>(w) || qobject_cast<const QToolButton*>(w)) {
            if (!b->icon().isNull()) return {};
            // The face's frame takes a couple of pixels a side; the text needs the rest.
            return {TextWidth(fm, text) + 4, fm.height() * TextLines(text)};
        }
        return {};
    }
    if (auto* g = qobject_cast<const QGroupBox*>(w)) {
        if (g->title().isEmpty()) return {};
        return {TextWidth(fm, Plain(g->title())) + 8, fm.height()};
    }
    return {};
}

// Widgets whose children are their own parts (scrolled contents, a combo's list, a spin's edit).
bool Compound(const QWidget* w)
{
    return qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QTabBar*>(w) ||
           qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLabel*>(w);
}

// A group box, or a frame that draws nothing but its border, enclosing the other sibling by design.
bool Encloses(const QWidget* outer, const QWidget* inner)
{
    const bool enclosure = qobject_cast<const QGroupBox*>(outer) ||
                           (outer->metaObject() == &QFrame::staticMetaObject) ||
                           (qobject_cast<const QLabel*>(outer) && static_cast<const QLabel*>(outer)->text().isEmpty() &&
                            static_cast<const QLabel*>(outer)->pixmap().isNull() &&
                            static_cast<const QLabel*>(outer)->frameShape() != QFrame::NoFrame);
    return enclosure && outer->geometry().contains(inner->geometry());
}

void Check(QWidget* parent, QStringList& faults)
{
    std::vector<QWidget*> shown;
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        // A size grip is a handle over the window's corner, not a control.
        if (!w || w->isWindow() || !w->isVisibleTo(parent) || w->geometry().isEmpty() || qobject_cast<QSizeGrip*>(w))
            continue;
        shown.push_back(w);
    }
    const QRect inside = parent->rect();
    for (QWidget* w : shown) {
        const QSize need = TextNeed(w);
        if (need.isValid()) {
            const QRect room = qobject_cast<const QLabel*>(w) ? w->rect() : w->contentsRect();
            if (need.width() > room.width())
                faults << QStringLiteral("%1: text %2 px wide in %3 px").arg(Describe(w)).arg(need.width()).arg(room.width());
            else if (need.height() > room.height())
                faults << QStringLiteral("%1: text %2 px high in %3 px").arg(Describe(w)).arg(need.height()).arg(room.height());
        }
        // A layout parks what it has no room for wholly outside; only a control cut by the edge is seen.
        if (inside.intersects(w->geometry()) && !inside.contains(w->geometry()))
            faults << QStringLiteral("%1: stands outside %2").arg(Describe(w), Describe(parent));
    }
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j) {
            QWidget* a = shown[i];
            QWidget* b = shown[j];
            if (!a->geometry().intersects(b->geometry()) || Encloses(a, b) || Encloses(b, a)) continue;
            // A frame's client window is the ground that views and print previews take over, not a control.
            if (qobject_cast<QMainWindow*>(a) || qobject_cast<QMainWindow*>(b)) continue;
            faults << QStringLiteral("%1 overlaps %2").arg(Describe(a), Describe(b));
        }
    for (QWidget* w : shown)
        if (!Compound(w)) Check(w, faults);
}

}  // namespace

QStringList AfxGalleryLayoutFaults(QWidget* window)
{
    QStringList faults;
    if (window) Check(window, faults);
    return faults;
}

bool AfxGallerySamePicture(const QImage& a, const QImage& b)
{
    if (a.size() != b.size()) return false;
    return a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}
