#include "GalleryCheck.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QSizeGrip>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>
#include <climits>
#include <functional>
#include <cmath>
#include <map>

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

// --- what a user reads: contrast, disabled, selected and cut rows, captions, toolbars

namespace {

double Channel(int v)
{
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

// The face of a region (its commonest colour) and the strongest contrast with it that at least two of
// its pixels reach; 0 when nothing is drawn on the face.
struct Ink {
    QRgb face = 0;
    double contrast = 0;
};

Ink InkOf(const QImage& image, const QRect& region)
{
    Ink ink;
    const QRect r = region & image.rect();
    if (r.width() < 3 || r.height() < 3) return ink;
    std::map<QRgb, int> counts;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = r.left(); x <= r.right(); ++x) ++counts[line[x] | 0xFF000000u];
    }
    int most = 0;
    for (const auto& [colour, n] : counts)
        if (n > most) {
            most = n;
            ink.face = colour;
        }
    // Anti-aliased text on a graded face gives few pixels of any one colour: the second strongest pixel
    // stands for the ink, so that a stray dot does not.
    std::vector<std::pair<double, int>> strengths;
    for (const auto& [colour, n] : counts)
        if (colour != ink.face) strengths.emplace_back(AfxContrastRatio(colour, ink.face), n);
    std::sort(strengths.begin(), strengths.end(), std::greater<>());
    // A glyph as thin as a degree sign covers no pixel whole: its strongest pixel is its ink.
    int drawn = 0;
    for (const auto& [contrast, n] : strengths)
        if (contrast >= 1.5) drawn += n;
    const int needed = drawn < 16 ? 1 : 2;
    int seen = 0;
    for (const auto& [contrast, n] : strengths) {
        seen += n;
        if (seen >= needed) {
            ink.contrast = contrast;
            break;
        }
    }
    return ink;
}

QRect InWindow(const QWidget* w, const QWidget* window, const QRect& local)
{
    return QRect(w->mapTo(window, local.topLeft()), local.size());
}

bool Shown(const QWidget* w, const QWidget* window)
{
    if (!w->isVisibleTo(window) || w->width() <= 0 || w->height() <= 0) return false;
    // Parked outside its window by a layout with no room, or scrolled away.
    return window->rect().intersects(InWindow(w, window, w->rect()));
}

// Where a control draws its own text or pictogram, in its own coordinates; empty when it has none to read.
QRect ReadingRect(const QWidget* w)
{
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        if (l->text().trimmed().isEmpty() || !l->pixmap().isNull()) return {};
        return l->contentsRect().adjusted(1, 1, -1, -1);
    }
    auto* b = qobject_cast<const QAbstractButton*>(w);
    if (!b || (b->text().trimmed().isEmpty() && b->icon().isNull())) return {};
    if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w)) {
        if (b->text().trimmed().isEmpty()) return {};
        const bool check = qobject_cast<const QCheckBox*>(w) != nullptr;
        const QStyle* style = w->style();
        const int box = style->pixelMetric(check ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth, nullptr, w);
        const int gap = style->pixelMetric(check ? QStyle::PM_CheckBoxLabelSpacing : QStyle::PM_RadioButtonLabelSpacing,
                                           nullptr, w);
        // The focus frame goes round the text: keep inside it.
        return w->rect().adjusted(box + gap + 1, 2, -1, -2);
    }
    // Inside the face's bevel.
    return w->rect().adjusted(3, 3, -3, -3);
}

void CheckContrast(QWidget* window, const QImage& picture, QStringList& faults)
{
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Inactive controls are exempt from the contrast the guidelines ask of what is read; they must read as
        // inactive, which the disabled rule checks.
        if (!w->isEnabled() || !Shown(w, window)) continue;
        const QRect local = ReadingRect(w);
        if (local.isEmpty()) continue;
        const QRect at = InWindow(w, window, local);
        const Ink ink = InkOf(picture, at);
        if (ink.contrast > 0 && ink.contrast < 3.0)
            faults << QStringLiteral("%1: text or pictogram at %2:1 contrast with its face %3 (%4,%5 in the window)")
                          .arg(Describe(w))
                          .arg(ink.contrast, 0, 'f', 2)
                          .arg(QColor(ink.face).name())
                          .arg(at.x())
                          .arg(at.y());
    }
}

void CheckDisabled(QWidget* window, QStringList& faults)
{
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Only a control disabled on its own; one inside a disabled group goes with its group.
        if (!w->testAttribute(Qt::WA_Disabled) || !w->parentWidget() || !w->parentWidget()->isEnabled() ||
            !Shown(w, window))
            continue;
        if (!qobject_cast<QAbstractButton*>(w) && !qobject_cast<QLabel*>(w)) continue;
        if (ReadingRect(w).isEmpty()) continue;
        const QImage disabled = w->grab().toImage();
        w->setEnabled(true);
        const QImage enabled = w->grab().toImage();
        w->setEnabled(false);
        if (AfxGallerySamePicture(disabled, enabled))
            faults << QStringLiteral("%1: drawn disabled exactly as enabled").arg(Describe(w));
    }
}

// The rows a list shows, top to bottom.
std::vector<QModelIndex> ShownRows(const QAbstractItemView* view)
{
    std::vector<QModelIndex> rows;
    const QRect port = view->viewport()->rect();
    QModelIndex index = view->indexAt(QPoint(2, 1));
    if (auto* tree = qobject_cast<const QTreeView*>(view)) {
        for (; index.isValid(); index = tree->indexBelow(index)) {
            const QRect r = view->visualRect(index);
            if (r.top() >= port.bottom()) break;
            rows.push_back(index);
        }
    } else {
        for (; index.isValid(); index = index.sibling(index.row() + 1, 0)) {
            const QRect r = view->visualRect(index);
            if (r.top() >= port.bottom()) break;
            rows.push_back(index);
        }
    }
    return rows;
}

// A row's first cell as shown (a list of several columns flows its rows side by side).
QRect RowRect(const QAbstractItemView* view, const QModelIndex& index)
{
    return view->visualRect(index) & view->viewport()->rect();
}

// The share of the region's pixels that stand out from the face (a selection drawn over one cell of a row).
double MarkedShare(const QImage& image, const QRect& region, QRgb face)
{
    const QRect r = region & image.rect();
    if (r.isEmpty()) return 0;
    int marked = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = r.left(); x <= r.right(); ++x)
            if (AfxContrastRatio(line[x], face) >= 1.6) ++marked;
    }
    return double(marked) / (double(r.width()) * r.height());
}

void CheckLists(QWidget* window, const QImage& picture, QStringList& faults)
{
    for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>()) {
        if (!Shown(view, window) || qobject_cast<QHeaderView*>(view)) continue;
        const std::vector<QModelIndex> rows = ShownRows(view);
        if (rows.empty()) continue;
        const QWidget* port = view->viewport();
        const QRect last = view->visualRect(rows.back());
        if (last.bottom() >= port->height() && last.top() < port->height())
            faults << QStringLiteral("%1: the list's bottom edge cuts row %2 (%3 of %4 px shown)")
                          .arg(Describe(view))
                          .arg(rows.back().row())
                          .arg(port->height() - last.top())
                          .arg(last.height());
        if (!view->isEnabled()) continue;
        QRgb selectedFace = 0, plainFace = 0;
        QRect selectedRect;
        bool haveSelected = false, havePlain = false;
        for (const QModelIndex& index : rows) {
            const QRect r = InWindow(port, window, RowRect(view, index));
            const Ink ink = InkOf(picture, r);
            const bool selected = view->selectionModel() && view->selectionModel()->isSelected(index);
            if (selected && !haveSelected) {
                haveSelected = true;
                selectedFace = ink.face;
                selectedRect = r;
            } else if (!selected && !havePlain) {
                havePlain = true;
                plainFace = ink.face;
            }
            if (ink.contrast > 0 && ink.contrast < 3.0 && !index.data().toString().trimmed().isEmpty())
                faults << QStringLiteral("%1: row %2 \"%3\" at %4:1 contrast with its face %5")
                              .arg(Describe(view))
                              .arg(index.row())
                              .arg(index.data().toString().left(30))
                              .arg(ink.contrast, 0, 'f', 2)
                              .arg(QColor(ink.face).name());
        }
        // A selection must stand out from the rows round it, not just differ by a shade.
        if (haveSelected && havePlain && AfxContrastRatio(selectedFace, plainFace) < 1.6 &&
            MarkedShare(picture, selectedRect, plainFace) < 0.2)
            faults << QStringLiteral("%1: the selected row hardly stands out from the others (%2 on %3)")
                          .arg(Describe(view), QColor(selectedFace).name(), QColor(plainFace).name());
    }
}

// Where the text of each column starts in a list's rows, in the list's coordinates: after each tab, and
// after each run of two or more spaces of a row padded into columns.
std::vector<int> ColumnStarts(const QListWidget* list)
{
    std::vector<int> starts;
    if (list->count() == 0) return starts;
    const QRect first = list->visualItemRect(list->item(0));
    const QPoint origin = list->viewport()->mapTo(list, first.topLeft());
    const QFontMetrics fm(list->font());
    const int left = origin.x() + list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    starts.push_back(left);
    for (int r = 0; r < std::min(list->count(), 100); ++r) {
        const QString text = list->item(r)->text();
        for (int i = 1; i < text.size(); ++i) {
            const bool tab = text[i - 1] == QLatin1Char('\t');
            const bool padded = i >= 2 && text[i - 1] == QLatin1Char(' ') && text[i - 2] == QLatin1Char(' ');
            if ((tab || padded) && !text[i].isSpace()) starts.push_back(left + fm.horizontalAdvance(text.left(i)));
        }
    }
    return starts;
}

void CheckCaptions(QWidget* window, QStringList& faults)
{
    for (QListWidget* list : window->findChildren<QListWidget*>()) {
        if (!Shown(list, window)) continue;
        const std::vector<int> starts = ColumnStarts(list);
        if (starts.size() < 2) continue;
        const QRect at = InWindow(list, window, list->rect());
        // Captions: labels in a row just above the list, within its width, with no field among them (a row
        // of a form above a list is no caption row).
        const QRect band(at.left() - 4, at.top() - 12, at.width() + 4, 12);
        bool form = false;
        for (QWidget* field : window->findChildren<QWidget*>())
            if ((qobject_cast<QComboBox*>(field) || qobject_cast<QLineEdit*>(field) ||
                 qobject_cast<QAbstractButton*>(field)) &&
                Shown(field, window) && band.intersects(InWindow(field, window, field->rect())))
                form = true;
        if (form) continue;
        for (QLabel* caption : window->findChildren<QLabel*>()) {
            if (!Shown(caption, window) || caption->text().trimmed().isEmpty()) continue;
            const QRect c = InWindow(caption, window, caption->rect());
            if (c.bottom() > at.top() || c.bottom() < at.top() - 12 || c.left() < at.left() - 4 || c.right() > at.right())
                continue;
            const int x = c.left() - at.left() + caption->contentsRect().left();
            int nearest = INT_MAX;
            for (int s : starts) nearest = std::min(nearest, std::abs(s - x));
            if (nearest > 8)
                faults << QStringLiteral("%1: caption %2 px from the nearest column of %3")
                              .arg(Describe(caption))
                              .arg(nearest)
                              .arg(Describe(list));
        }
    }
}

void CheckToolBars(QWidget* window, QStringList& faults)
{
    for (QToolBar* bar : window->findChildren<QToolBar*>()) {
        if (!Shown(bar, window) || bar->isFloating()) continue;
        for (QToolButton* more : bar->findChildren<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
            if (more->isVisible())
                faults << QStringLiteral("%1 \"%2\": does not fit its dock; buttons are left behind \u00bb")
                              .arg(Describe(bar), bar->windowTitle());
    }
}

}  // namespace

double AfxContrastRatio(QRgb a, QRgb b)
{
    auto luminance = [](QRgb c) {
        return 0.2126 * Channel(qRed(c)) + 0.7152 * Channel(qGreen(c)) + 0.0722 * Channel(qBlue(c));
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QStringList AfxGalleryReadingFaults(QWidget* window, const QImage& picture)
{
    QStringList faults;
    if (!window) return faults;
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    CheckContrast(window, image, faults);
    CheckLists(window, image, faults);
    CheckCaptions(window, faults);
    CheckToolBars(window, faults);
    CheckDisabled(window, faults);
    return faults;
}
