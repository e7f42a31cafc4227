#include "GalleryCheck.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QButtonGroup>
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
#include <QMenu>
#include <QSizeGrip>
#include <QPaintEngine>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QTextItem>
#include <QToolBar>
#include <QToolButton>
#include <QAction>
#include <QTreeView>
#include <algorithm>
#include <climits>
#include <functional>
#include <cmath>
#include <map>
#include <optional>
#include <set>

#include "Dc.h"
#include "IconStrip.h"
#include "PathText.h"
#include "SysColors.h"
#include "WinTypes.h"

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

namespace {

// True when the widget or one of its parents up to the window carries the mark.
bool Marked(const QWidget* w, const QWidget* window, const char* mark)
{
    for (; w; w = w->parentWidget()) {
        if (w->property(mark).toBool()) return true;
        if (w == window) break;
    }
    return false;
}

}  // namespace

QStringList AfxGallerySwitchFaults(QWidget* window, const QImage& switched, const QImage& fresh)
{
    QStringList faults;
    if (!window) return faults;
    if (switched.size() != fresh.size()) {
        faults << QStringLiteral("%1: %2x%3 after the switch, %4x%5 when made in the look")
                      .arg(Describe(window))
                      .arg(switched.width())
                      .arg(switched.height())
                      .arg(fresh.width())
                      .arg(fresh.height());
        return faults;
    }
    const QImage a = switched.convertToFormat(QImage::Format_RGB32), b = fresh.convertToFormat(QImage::Format_RGB32);
    // The innermost shown widget at each place (of overlapping siblings, the later one).
    std::vector<QWidget*> widgets;
    for (QWidget* w : window->findChildren<QWidget*>())
        if (!w->isWindow() && w->isVisibleTo(window) && w->width() > 0 && w->height() > 0) widgets.push_back(w);
    auto depth = [window](const QWidget* w) {
        int d = 0;
        for (; w && w != window; w = w->parentWidget()) ++d;
        return d;
    };
    struct Difference {
        int pixels = 0;
        QRect box;
        std::map<QRgb, int> was, fresh;
    };
    // By the widget's place among the window's children (-1 the window itself): the lines come in the same
    // order at every run.
    std::map<int, Difference> by;
    for (int y = 0; y < a.height(); ++y) {
        const auto* la = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* lb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if ((la[x] | 0xFF000000u) == (lb[x] | 0xFF000000u)) continue;
            int at = -1;
            int best = 0;
            for (size_t i = 0; i < widgets.size(); ++i) {
                const int d = depth(widgets[i]);
                if (d >= best && QRect(widgets[i]->mapTo(window, QPoint()), widgets[i]->size()).contains(x, y)) {
                    best = d;
                    at = static_cast<int>(i);
                }
            }
            // Live content differs between any two openings; it says nothing of the switch.
            if (Marked(at < 0 ? window : widgets[static_cast<size_t>(at)], window, kAfxGalleryLiveContent)) continue;
            Difference& d = by[at];
            ++d.pixels;
            d.box |= QRect(x, y, 1, 1);
            ++d.was[la[x] | 0xFF000000u];
            ++d.fresh[lb[x] | 0xFF000000u];
        }
    }
    auto commonest = [](const std::map<QRgb, int>& m) {
        return std::max_element(m.begin(), m.end(), [](const auto& p, const auto& q) { return p.second < q.second; })->first;
    };
    for (const auto& [at, d] : by)
        faults << QStringLiteral("%1: %2 px at %3,%4 %5x%6 show %7 where the window made in the look shows %8")
                      .arg(Describe(at < 0 ? window : widgets[static_cast<size_t>(at)]))
                      .arg(d.pixels)
                      .arg(d.box.x())
                      .arg(d.box.y())
                      .arg(d.box.width())
                      .arg(d.box.height())
                      .arg(QColor(commonest(d.was)).name(), QColor(commonest(d.fresh)).name());
    return faults;
}

// --- what a user reads: contrast, disabled, selected and cut rows, captions, toolbars

namespace {

constexpr double kBrightLuminance = 0.4;
constexpr double kBrightShareLimit = 0.05;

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
    // A floating bar of the window is a window of its own, not in the window's picture.
    if (w->window() != window->window()) return false;
    // Parked outside its window by a layout with no room, or scrolled away.
    return window->rect().intersects(InWindow(w, window, w->rect()));
}

// A button that shows a picture: its icon, or a bitmap the framework paints on its face.
bool HasPictogram(const QAbstractButton* b) { return !b->icon().isNull() || b->property("fwBitmapFace").isValid(); }

// A button whose face shows its text (a bitmap face shows only the bitmap).
bool ShowsText(const QAbstractButton* b)
{
    return !b->text().trimmed().isEmpty() && !b->property("fwBitmapFace").isValid();
}

// Where a control draws its own text or pictogram, in its own coordinates; empty when it has none to read.
QRect ReadingRect(const QWidget* w)
{
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        if (l->text().trimmed().isEmpty() || !l->pixmap().isNull()) return {};
        return l->contentsRect().adjusted(1, 1, -1, -1);
    }
    auto* b = qobject_cast<const QAbstractButton*>(w);
    if (!b || (!ShowsText(b) && !HasPictogram(b))) return {};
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

// --- colours a window's design fixes, exempt from the reading rules

// A colour of the list: a fixed one, or a system colour of the colours in force, or the neutral greys of a
// ramp from black to the given grey. Drawn colours match within a step of antialiasing and blending.
struct Colour {
    QRgb rgb = 0;
    int system = -1;     // a system colour index, or -1
    bool ramp = false;  // any neutral grey from black to rgb
    bool Is(QRgb c) const
    {
        if (ramp)
            return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c) && qRed(c) <= qRed(rgb);
        const QRgb want = system >= 0 ? AfxToQColor(GetSysColor(system)).rgb() : rgb;
        return std::abs(qRed(c) - qRed(want)) <= 8 && std::abs(qGreen(c) - qGreen(want)) <= 8 &&
               std::abs(qBlue(c) - qBlue(want)) <= 8;
    }
};
constexpr Colour Fixed(int r, int g, int b) { return {qRgb(r, g, b), -1, false}; }
constexpr Colour System(int index) { return {0, index, false}; }
constexpr Colour GreyRamp(int top) { return {qRgb(top, top, top), -1, true}; }

// Text in one of the inks on one of the faces, in a window of the template (0: any window) and a control of
// the id range (0, 0: any control), is exempt from the contrast rule; an empty ink or face list means any. An
// entry for selections exempts a list whose selected rows' colour (the ink) stands on its rows' colour (the
// face) from the rule that a selection stands out; one for lines, a line or curve in the ink on the face from
// the rule for drawn lines; one for bright areas, the pixels of its inks from the night pictures' share of
// bright pixels.
struct FixedColours {
    enum Use { Text, Selection, Line, Bright };
    const char* why;
    UINT templateId;
    UINT firstId, lastId;
    std::vector<Colour> inks;
    std::vector<Colour> faces;
    Use use = Text;
};

const std::vector<FixedColours>& FixedColourList()
{
    static const std::vector<FixedColours> list = {
        {"the day strip's black hour labels on its sky colours and the Moon's bar", 0, 0, 0, {Fixed(0, 0, 0)},
         {Fixed(0, 192, 255), Fixed(0, 160, 255), Fixed(0, 128, 255), Fixed(0, 96, 255), Fixed(0, 64, 255),
          Fixed(0, 32, 255), Fixed(0, 16, 255), Fixed(0, 0, 255), Fixed(192, 192, 0)}},
        {"the date calendar's day numbers on its moon fills", 11016, 2000, 2041, {},
         {Fixed(32, 32, 32), Fixed(127, 127, 95), Fixed(128, 128, 128), System(COLOR_GRAYTEXT), System(COLOR_WINDOW)}},
        {"the red night scheme's highlighted text and caption text on its highlight and active caption", 0, 0, 0,
         {Fixed(255, 0, 0)}, {Fixed(128, 0, 0)}},
        {"the dark look's push-button text on its ramp from black to grey", 0, 0, 0, {Fixed(0x33, 0xDC, 0x33)},
         {GreyRamp(0x80)}},
        {"the black night scheme's highlight on its window colour", 0, 0, 0, {Fixed(25, 25, 25)}, {Fixed(51, 51, 51)},
         FixedColours::Selection},
        {"the guide picture's red direction labels and cyan pseudo-star mark over the guide frame", 1779, 0, 0,
         {Fixed(255, 0, 0), Fixed(0, 255, 255)}, {}},
        {"the guide picture's red direction labels and cyan pseudo-star mark over the guide frame", 9777, 0, 0,
         {Fixed(255, 0, 0), Fixed(0, 255, 255)}, {}},
        {"the guide history's legend in the colours of its X and Y curves", 1773, 0, 0,
         {Fixed(128, 0, 0), Fixed(0, 0, 255)}, {}},
        {"the altitude graph's sky colours and the Moon's bar in the date dialog's day strip", 11016, 0, 0,
         {Fixed(0, 192, 255), Fixed(0, 160, 255), Fixed(192, 192, 0)}, {}, FixedColours::Bright},
        {"the altitude graph's sky colours and the Moon's bar in the below-horizon graph", 15010, 0, 0,
         {Fixed(0, 192, 255), Fixed(0, 160, 255), Fixed(192, 192, 0)}, {}, FixedColours::Bright},
        {"the altitude graph's hour lines and time line over its sky colours in the date dialog's day strip", 11016, 0, 0,
         {Fixed(0, 192, 0), Fixed(192, 0, 0)}, {}, FixedColours::Line},
        {"the altitude graph's hour lines and time line over its sky colours in the below-horizon graph", 15010, 0, 0,
         {Fixed(0, 192, 0), Fixed(192, 0, 0)}, {}, FixedColours::Line},
        {"the header editor's light grey line after a card's first 30 characters, which the list's design fixes", 9001,
         1023, 1023, {Fixed(192, 192, 192)}, {Fixed(255, 255, 255)}, FixedColours::Line},
        {"the dark look's grey pen of a disabled check box on its light check-box fill", 0, 0, 0,
         {Fixed(128, 128, 128)}, {Fixed(207, 207, 207)}, FixedColours::Line},
        {"the dark look's engraved frames and slider grooves, in its shadow and light", 0, 0, 0,
         {Fixed(16, 16, 16), Fixed(84, 84, 84)}, {}, FixedColours::Line},
        {"the chart's default deep-sky label colours, which its settings fix, on its night sky and the Milky Way "
         "(under the day or twilight sky they take a lighter shade, which the rule judges)", 0, 0, 0,
         {Fixed(0x80, 0x80, 0x40), Fixed(0x50, 0x50, 0xA0), Fixed(0xC0, 0x80, 0x60), Fixed(0xA0, 0x30, 0x30),
          Fixed(0x80, 0x80, 0x80), Fixed(0x60, 0x80, 0x60), Fixed(0x00, 0x80, 0x80)},
         {}},
        {"the chart's day sky under 空の明るさ, the colour the chart fixes for a Sun above the horizon", 0, 0, 0,
         {Fixed(60, 110, 190)}, {}, FixedColours::Bright},
    };
    return list;
}

UINT IdOf(const QWidget* w)
{
    const QString name = w ? w->objectName() : QString();
    bool ok = false;
    const UINT id = name.startsWith(QLatin1String("id")) ? name.mid(2).toUInt(&ok) : 0;
    return ok ? id : 0;
}

UINT TemplateOf(const QWidget* window)
{
    const QString name = window ? window->objectName() : QString();
    bool ok = false;
    const UINT id = name.startsWith(QLatin1String("Dlg")) ? name.mid(3).toUInt(&ok) : 0;
    return ok ? id : 0;
}

const FixedColours* Exempt(const QWidget* window, const QWidget* control, QRgb ink, QRgb face,
                           FixedColours::Use use = FixedColours::Text)
{
    auto any = [](const std::vector<Colour>& set, QRgb c) {
        return set.empty() || std::any_of(set.begin(), set.end(), [c](const Colour& k) { return k.Is(c); });
    };
    for (const FixedColours& f : FixedColourList()) {
        if (f.use != use || (f.templateId && f.templateId != TemplateOf(window))) continue;
        const UINT id = IdOf(control);
        if (f.firstId && (id < f.firstId || id > f.lastId)) continue;
        if (any(f.inks, ink) && any(f.faces, face)) return &f;
    }
    return nullptr;
}

// --- the texts a window draws, recorded from its painting with their colours

struct DrawnText {
    QWidget* control = nullptr;  // the control that drew it (a view for the rows of its viewport)
    QString text;
    QRgb ink = 0;
    QRect whole;    // the text in the window
    QRegion shown;    // the part of it that shows: cut to the control, its ancestors and the painter's clip
    QRegion visible;  // where its control shows in the window
    bool enabledItem = true;  // false for a disabled row of a list or a disabled item of a menu
    std::optional<QRgb> ground;  // for a text written on a surface no window of the check shows: its ground there
    std::optional<QRgb> under;   // the ink of a copy of it drawn just before, a pixel off in another colour (etched)
};

// A line, a curve or a shape's outline a control's code drew with a DC's pen.
struct DrawnStroke {
    QWidget* control = nullptr;
    QRgb ink = 0;
    std::vector<QPoint> pixels;  // in the window (drawn on it), or on the surface (drawn on a memory surface)
    std::optional<QRgb> ground;  // drawn on a surface: what most of its pixels were before
    bool mark = false;
};

// A paint engine that draws nothing and notes every text item with the pen it is drawn in.
class TextRecorder final : public QPaintEngine {
public:
    TextRecorder() : QPaintEngine(QPaintEngine::AllFeatures) {}
    std::vector<DrawnText>* out = nullptr;
    QWidget* control = nullptr;
    QRegion visible;

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath&) override {}
    void drawRects(const QRectF*, int) override {}
    void drawRects(const QRect*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawLines(const QLine*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawPoints(const QPointF*, int) override {}
    void drawTextItem(const QPointF& at, const QTextItem& item) override
    {
        QPainter* p = painter();
        if (!out || !p || item.text().trimmed().isEmpty()) return;
        const QColor pen = p->pen().color();
        if (p->pen().style() == Qt::NoPen || pen.alpha() == 0) return;
        const QTransform t = p->deviceTransform();
        const QRectF local(at.x(), at.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        DrawnText d;
        d.control = control;
        d.text = item.text();
        d.ink = pen.rgb() | 0xFF000000u;
        d.whole = t.mapRect(local).toAlignedRect();
        d.visible = visible;
        d.shown = visible & d.whole;
        if (p->hasClipping()) d.shown &= t.map(p->clipRegion());
        if (d.shown.isEmpty()) return;
        // A text drawn again over itself (a disabled caption over the enabled one, an engraved text over its
        // light shadow one pixel off) shows as the last one drawn.
        for (auto it = out->begin(); it != out->end(); ++it)
            if (it->control == control && it->text == d.text && std::abs(it->whole.x() - d.whole.x()) <= 1 &&
                std::abs(it->whole.y() - d.whole.y()) <= 1) {
                if (it->whole.topLeft() != d.whole.topLeft() && it->ink != d.ink) d.under = it->ink;
                out->erase(it);
                break;
            }
        out->push_back(d);
    }
};

class TextSurface final : public QPaintDevice {
public:
    TextSurface(QSize size, int dpiX, int dpiY) : m_size(size), m_dpiX(dpiX), m_dpiY(dpiY) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }
    TextRecorder& Recorder() { return m_engine; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        case PdmWidthMM: return m_size.width() * 254 / (10 * m_dpiX);
        case PdmHeightMM: return m_size.height() * 254 / (10 * m_dpiY);
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmPhysicalDpiX: return m_dpiX;
        case PdmDpiY:
        case PdmPhysicalDpiY: return m_dpiY;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    QSize m_size;
    int m_dpiX, m_dpiY;
    mutable TextRecorder m_engine;
};

// Where a widget shows in the window: its rectangle cut by each of its ancestors', less what the siblings
// stacked above it and above each ancestor cover.
QRegion VisibleIn(const QWidget* w, const QWidget* window)
{
    if (w == window) return QRegion(window->rect());
    QRect r = InWindow(w, window, w->rect());
    for (const QWidget* a = w->parentWidget(); a && a != window; a = a->parentWidget())
        r &= InWindow(a, window, a->rect());
    QRegion shown(r & window->rect());
    for (const QWidget* a = w; a && a != window && !shown.isEmpty(); a = a->parentWidget()) {
        const QWidget* parent = a->parentWidget();
        if (!parent) break;
        const QObjectList& siblings = parent->children();
        for (qsizetype i = siblings.indexOf(const_cast<QWidget*>(a)) + 1; i > 0 && i < siblings.size(); ++i) {
            auto* above = qobject_cast<const QWidget*>(siblings[i]);
            if (above && !above->isWindow() && above->isVisible()) shown -= InWindow(above, window, above->rect());
        }
    }
    return shown;
}

// The control a painted widget belongs to: a scroll area for its viewport.
QWidget* ControlOf(QWidget* w)
{
    if (auto* area = qobject_cast<QAbstractScrollArea*>(w->parentWidget()); area && area->viewport() == w) return area;
    return w;
}

// The row of a list that a text was drawn in; invalid outside lists.
QModelIndex RowIndexOf(const DrawnText& t, const QWidget* window)
{
    auto* view = qobject_cast<QAbstractItemView*>(t.control);
    if (!view) return {};
    return view->indexAt(view->viewport()->mapFrom(window, t.whole.center()));
}

// Every text the shown widgets of the window (or of the part under root) draw, each widget on its own; and,
// when strokes is given, every line, curve and outline their DCs draw.
std::vector<DrawnText> RecordTexts(QWidget* window, QWidget* root = nullptr, std::vector<DrawnStroke>* strokes = nullptr)
{
    std::vector<DrawnText> texts;
    if (!root) root = window;
    TextSurface surface(window->size(), window->logicalDpiX(), window->logicalDpiY());
    std::vector<QWidget*> widgets{root};
    for (QWidget* w : root->findChildren<QWidget*>()) widgets.push_back(w);
    QWidget* painting = nullptr;
    // Text a window writes on an off-screen surface (the day strip's labels) shows where the window the
    // surface was made for shows it, 1:1; on a surface of no window of the check, on the ground it had.
    AfxSetSurfaceTextObserver([&](const AfxSurfaceText& written) {
        DrawnText d;
        d.text = written.text;
        d.ink = AfxToQColor(written.colour).rgb() | 0xFF000000u;
        QWidget* shownOn = written.window;
        if (shownOn && (shownOn == window || window->isAncestorOf(shownOn)) && Shown(shownOn, window)) {
            d.control = ControlOf(shownOn);
            d.whole = InWindow(shownOn, window, written.rect);
            d.visible = VisibleIn(shownOn, window);
            d.shown = d.visible & d.whole;
        } else {
            d.control = painting ? ControlOf(painting) : window;
            d.whole = written.rect;
            d.shown = QRegion(written.rect);
            d.ground = written.ground;
        }
        if (!d.shown.isEmpty()) texts.push_back(d);
    });
    if (strokes)
        AfxSetStrokeObserver([&](const AfxDrawnStroke& drawn) {
            DrawnStroke d;
            d.ink = AfxToQColor(drawn.colour).rgb() | 0xFF000000u;
            d.mark = drawn.mark;
            if (drawn.onSurface) {
                QWidget* shownOn = drawn.window;
                d.control = shownOn && (shownOn == window || window->isAncestorOf(shownOn)) ? ControlOf(shownOn)
                            : painting                                                    ? ControlOf(painting)
                                                                                          : window;
                d.ground = drawn.ground;
                d.pixels.assign(drawn.pixels.begin(), drawn.pixels.end());
            } else {
                QWidget* on = drawn.window;
                if (!on || !(on == window || window->isAncestorOf(on)) || !Shown(on, window)) return;
                d.control = ControlOf(on);
                const QRegion visible = VisibleIn(on, window);
                for (const QPoint& at : drawn.pixels) {
                    const QPoint w = on->mapTo(window, at);
                    if (visible.contains(w)) d.pixels.push_back(w);
                }
            }
            if (!d.pixels.empty()) strokes->push_back(std::move(d));
        });

    for (QWidget* w : widgets) {
        if (w != window && (w->isWindow() || !Shown(w, window))) continue;
        const QRegion visible = VisibleIn(w, window);
        if (visible.isEmpty()) continue;
        TextRecorder& recorder = surface.Recorder();
        recorder.out = &texts;
        recorder.control = ControlOf(w);
        recorder.visible = visible;
        painting = w;
        QPainter painter(&surface);
        w->render(&painter, w == window ? QPoint() : w->mapTo(window, QPoint()), QRegion(), QWidget::RenderFlags());
        painter.end();
        recorder.out = nullptr;
    }
    AfxSetSurfaceTextObserver({});
    if (strokes) AfxSetStrokeObserver({});
    for (DrawnText& t : texts) {
        const QModelIndex row = RowIndexOf(t, window);
        t.enabledItem = !row.isValid() || (row.flags() & Qt::ItemIsEnabled);
        if (auto* menu = qobject_cast<QMenu*>(t.control))
            if (QAction* item = menu->actionAt(menu->mapFrom(window, t.whole.center())); item && !item->isEnabled())
                t.enabledItem = false;
    }
    return texts;
}

// The face behind a text in the region of the picture: the commonest colour that stands apart from the ink
// (a glyph may fill most of a small box), or the commonest of all when nothing does (the text is lost on
// its face); 0 when the region is empty.
QRgb FaceOf(const QImage& image, const QRegion& region, QRgb ink);

// The face behind a drawn text: what shows of it and a margin round it where its control shows, so that a
// dense or narrow glyph does not hide its ground.
QRgb FaceOf(const QImage& image, const DrawnText& t, QPoint offset = {})
{
    if (t.ground) return *t.ground;
    QRegion around = t.shown;
    for (const QRect& r : t.shown) around += t.visible & r.adjusted(-2, -1, 2, 1);
    return FaceOf(image, around.translated(offset), t.ink);
}

QRgb FaceOf(const QImage& image, const QRegion& region, QRgb ink)
{
    std::map<QRgb, int> counts;
    int area = 0;
    for (const QRect& part : region) {
        const QRect r = part & image.rect();
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = r.left(); x <= r.right(); ++x) ++counts[line[x] | 0xFF000000u];
        }
        area += std::max(0, r.width()) * std::max(0, r.height());
    }
    QRgb apart = 0, all = 0;
    int apartCount = 0, allCount = 0, apartTotal = 0;
    for (const auto& [colour, n] : counts) {
        if (n > allCount) {
            allCount = n;
            all = colour;
        }
        if (AfxContrastRatio(colour, ink) < 1.25) continue;
        apartTotal += n;
        if (n > apartCount) {
            apartCount = n;
            apart = colour;
        }
    }
    return apartTotal * 5 >= area ? apart : all;
}

bool Readable(const DrawnText& t)
{
    const QRect r = t.shown.boundingRect();
    return r.width() >= 2 && r.height() >= 3;
}

// Each text an enabled control draws stands at 3:1 or more from the face behind it (its commonest colour in
// the picture), unless the window's design fixes both colours.
void CheckTextContrast(QWidget* window, const QImage& picture, const std::vector<DrawnText>& texts, QStringList& faults)
{
    std::set<std::tuple<const QWidget*, QRgb, QRgb>> seen;
    for (const DrawnText& t : texts) {
        if (!t.control->isEnabled() || !t.enabledItem || !Readable(t)) continue;
        const QRgb face = FaceOf(picture, t);
        const double contrast = AfxContrastRatio(t.ink, face);
        if (contrast >= 3.0 || Exempt(window, t.control, t.ink, face)) continue;
        if (!seen.insert({t.control, t.ink, face}).second) continue;
        const QModelIndex row = RowIndexOf(t, window);
        const QRect at = t.shown.boundingRect();
        faults << QStringLiteral("%1: %2\"%3\" at %4:1 contrast with its face %5 (text %6, %7,%8 in the window)")
                      .arg(Describe(t.control), row.isValid() ? QStringLiteral("row %1 ").arg(row.row()) : QString(),
                           t.text.left(30))
                      .arg(contrast, 0, 'f', 2)
                      .arg(QColor(face).name(), QColor(t.ink).name())
                      .arg(at.x())
                      .arg(at.y());
    }
}

// The system colours of a control's relief (its shadows and lights), which shade an edge rather than draw a
// line to be read.
bool ReliefColour(QRgb ink)
{
    for (int index : {COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, COLOR_3DLIGHT, COLOR_3DDKSHADOW})
        if ((AfxToQColor(GetSysColor(index)).rgb() | 0xFF000000u) == ink) return true;
    return false;
}

// Whether control lies in (or is) what the window marks as content: the user's picture, over which marks
// drawn in the user's colours read as the picture lets them.
bool InContent(QWidget* control, QWidget* window)
{
    for (QWidget* w = control; w; w = w == window ? nullptr : w->parentWidget())
        if (w->property(kAfxGalleryContent).toBool()) return true;
    return false;
}

// Each line, curve and shape outline a control's code draws stands at 3:1 or more from the ground it lies on
// (on a memory surface: what its pixels were before; on the window: the commonest colour round it in the
// picture), unless the window's design fixes both colours; and none is drawn in its ground's own colour,
// which no design may fix. The relief of edges is no line to be read, and a stroke the picture no longer
// shows (drawn over afterwards) is not judged, nor one drawn over what the window marks as content.
void CheckStrokes(QWidget* window, const QImage& picture, const std::vector<DrawnStroke>& strokes, QStringList& faults)
{
    struct Group {
        std::vector<const DrawnStroke*> strokes;
    };
    std::map<std::tuple<QWidget*, QRgb, bool>, Group> groups;
    // The pixels a control draws in one ink, lines and marks alike: a curve's own dots are not its ground.
    std::map<std::pair<QWidget*, QRgb>, std::set<std::pair<int, int>>> inked;
    for (const DrawnStroke& d : strokes) {
        if (ReliefColour(d.ink) || InContent(d.control, window)) continue;
        groups[{d.control, d.ink, d.mark}].strokes.push_back(&d);
        if (!d.ground)
            for (const QPoint& p : d.pixels) inked[{d.control, d.ink}].insert({p.x(), p.y()});
    }
    for (const auto& [key, group] : groups) {
        const auto& [control, ink, mark] = key;
        std::map<QRgb, int> grounds;
        int pixels = 0, shownPixels = 0, windowPixels = 0;
        const std::set<std::pair<int, int>>& own = inked[{control, ink}];
        for (const DrawnStroke* d : group.strokes) {
            pixels += static_cast<int>(d->pixels.size());
            if (d->ground) {
                grounds[*d->ground] += static_cast<int>(d->pixels.size());
                continue;
            }
            for (const QPoint& p : d->pixels) {
                if (!picture.rect().contains(p)) continue;
                ++windowPixels;
                if (AfxContrastRatio(picture.pixel(p), ink) < 1.05) ++shownPixels;
                for (const QPoint step : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                    const QPoint n = p + step;
                    if (picture.rect().contains(n) && !own.count({n.x(), n.y()})) ++grounds[picture.pixel(n) | 0xFF000000u];
                }
            }
        }
        if (pixels < 3 || grounds.empty()) continue;
        // Drawn on the window and covered afterwards: what the picture shows is no longer this stroke.
        if (windowPixels > 0 && shownPixels * 2 < windowPixels) continue;
        // A stroke drawn again over itself finds its own colour under it the second time: the ground its
        // pixels had the first time wins a tie.
        const auto weight = [ink = ink](const std::pair<const QRgb, int>& g) { return g.second * 2 - (g.first == ink); };
        QRgb ground = std::max_element(grounds.begin(), grounds.end(), [&](const auto& a, const auto& b) {
                          return weight(a) < weight(b);
                      })->first;
        // Filled shapes of the same ink (a curve's dots) stand round it without being its ground: where a
        // an eighth or more of what lies a few pixels from the stroke is of other colours, the commonest of
        // those is.
        if (AfxContrastRatio(ground, ink) < 1.05 && windowPixels > 0) {
            std::map<QRgb, int> farther;
            int around = 0;
            for (const DrawnStroke* d : group.strokes)
                for (const QPoint& p : d->pixels)
                    for (int reach = 2; reach <= 5; ++reach)
                        for (const QPoint step : {QPoint(reach, 0), QPoint(-reach, 0), QPoint(0, reach), QPoint(0, -reach)}) {
                            const QPoint n = p + step;
                            if (!picture.rect().contains(n) || own.count({n.x(), n.y()})) continue;
                            ++around;
                            const QRgb c = picture.pixel(n) | 0xFF000000u;
                            if (AfxContrastRatio(c, ink) >= 1.05) ++farther[c];
                        }
            int other = 0;
            std::optional<std::pair<QRgb, int>> best;
            for (const auto& [colour, count] : farther) {
                other += count;
                if (!best || count > best->second) best = std::make_pair(colour, count);
            }
            if (best && other * 8 >= around) ground = best->first;
        }
        const double contrast = AfxContrastRatio(ink, ground);
        const char* what = mark ? "a mark's outline" : "a line or curve";
        // Drawn on the window all along the control's own edge: its frame or bevel, no line to be read.
        bool edge = windowPixels > 0 && control;
        if (edge) {
            const QRect r = InWindow(control, window, control->rect());
            for (const DrawnStroke* d : group.strokes)
                for (const QPoint& p : d->pixels)
                    if (d->ground || (std::min(std::abs(p.x() - r.left()), std::abs(p.x() - r.right())) > 1 &&
                                      std::min(std::abs(p.y() - r.top()), std::abs(p.y() - r.bottom())) > 1))
                        edge = false;
        }
        if (contrast < 1.1) {
            faults << QStringLiteral("%1: %2 (%3 px) drawn in the colour of the ground it lies on, %4")
                          .arg(Describe(control), QString::fromLatin1(what))
                          .arg(pixels)
                          .arg(QColor(ink).name());
            continue;
        }
        if (contrast >= 3.0 || edge || Exempt(window, control, ink, ground, FixedColours::Line)) continue;
        faults << QStringLiteral("%1: %2 (%3 px) in %4 at %5:1 contrast with its ground %6")
                      .arg(Describe(control), QString::fromLatin1(what))
                      .arg(pixels)
                      .arg(QColor(ink).name())
                      .arg(contrast, 0, 'f', 2)
                      .arg(QColor(ground).name());
    }
}

// The relative luminance of a colour, 0 (black) to 1 (white).
double RelativeLuminance(QRgb c) { return AfxContrastRatio(c, qRgb(0, 0, 0)) * 0.05 - 0.05; }

// In a night style (night colours in force), a window keeps its bright pixels (relative luminance of 0.4 or
// more: white, light greys, pale and light colours) to a small share of its picture: a large light area
// floods the dark-adapted eye. Pixels of the colours the list names for the window are not counted, nor those
// of what the window marks as content: the user's own picture is as bright as it is.
void CheckBrightShare(QWidget* window, const QImage& picture, QStringList& faults)
{
    if (!AfxSysColorsChanged() || picture.isNull()) return;
    // What the window marks as content (the user's picture, paper, a spectrum, live pictures) is not its UI.
    QRegion content;
    for (QWidget* w : window->findChildren<QWidget*>())
        if (Shown(w, window) && (w->property(kAfxGalleryContent).toBool() || w->property(kAfxGalleryLiveContent).toBool()))
            content += InWindow(w, window, w->rect());
    if (window->property(kAfxGalleryContent).toBool() || window->property(kAfxGalleryLiveContent).toBool())
        content += picture.rect();
    auto ui = [&](int x, int y) { return content.isEmpty() || !content.contains(QPoint(x, y)); };
    std::map<QRgb, bool> bright;  // per colour: bright and not exempt
    long long count = 0;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            if (!ui(x, y)) continue;
            const QRgb c = line[x] | 0xFF000000u;
            auto it = bright.find(c);
            if (it == bright.end())
                it = bright.emplace(c, RelativeLuminance(c) >= kBrightLuminance && !Exempt(window, nullptr, c, 0, FixedColours::Bright))
                         .first;
            count += it->second;
        }
    }
    const double share = double(count) / (double(picture.width()) * picture.height());
    if (share <= kBrightShareLimit) return;
    // The control that holds most of them.
    QWidget* most = nullptr;
    long long mostCount = 0;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!Shown(w, window)) continue;
        const QRect r = InWindow(w, window, w->rect()) & picture.rect();
        long long n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
            for (int x = r.left(); x <= r.right(); ++x) n += ui(x, y) && bright[line[x] | 0xFF000000u];
        }
        if (n > mostCount || (n == mostCount && most && most->isAncestorOf(w))) {
            mostCount = n;
            most = w;
        }
    }
    faults << QStringLiteral("%1: %2 % of the night picture is bright (limit %3 %)%4")
                  .arg(Describe(window))
                  .arg(share * 100.0, 0, 'f', 1)
                  .arg(kBrightShareLimit * 100.0, 0, 'f', 0)
                  .arg(most ? QStringLiteral(", most of it in ") + Describe(most) : QString());
}

std::vector<QModelIndex> ShownRows(const QAbstractItemView* view);

// A list row or a closed box that names a file by its path shows the file name whole, within what shows of
// the control: the folder may be elided, the name not, and no part of it runs off the edge.
void CheckPathsWhole(QWidget* window, const std::vector<DrawnText>& texts, QStringList& faults)
{
    auto shownText = [&](const QWidget* control, const QModelIndex& row, QRect& extent) {
        std::vector<const DrawnText*> parts;
        for (const DrawnText& t : texts)
            if (t.control == control && (!row.isValid() || RowIndexOf(t, window) == row)) parts.push_back(&t);
        std::sort(parts.begin(), parts.end(), [](const DrawnText* a, const DrawnText* b) { return a->whole.x() < b->whole.x(); });
        QString joined;
        for (const DrawnText* t : parts) {
            joined += t->text;
            extent |= t->whole;
        }
        return joined.trimmed();
    };
    std::map<const QWidget*, int> more;
    auto judge = [&](QWidget* control, const QString& path, const QModelIndex& row) {
        QRect extent;
        const QString drawn = shownText(control, row, extent);
        if (drawn.isEmpty()) return;
        const QString name = path.mid(AfxFileNameStart(path)).trimmed();
        const QRect room = VisibleIn(qobject_cast<QAbstractItemView*>(control) ? static_cast<QAbstractItemView*>(control)->viewport()
                                                                                 : control,
                                     window)
                               .boundingRect();
        const bool whole = drawn.endsWith(name);
        const bool inside = extent.right() <= room.right() && extent.left() >= room.left();
        if (whole && inside) return;
        if (more[control]++ > 0) return;  // the first row of a list stands for the others
        faults << QStringLiteral("%1: %2\"%3\" shows \"%4\"%5: the file name \"%6\" is not shown whole")
                      .arg(Describe(control), row.isValid() ? QStringLiteral("row %1 ").arg(row.row()) : QString(),
                           path.right(40), drawn.right(40), inside ? QString() : QStringLiteral(" cut by the edge"), name);
    };
    for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>()) {
        if (!Shown(view, window) || qobject_cast<QHeaderView*>(view)) continue;
        for (const QModelIndex& row : ShownRows(view)) {
            const QString path = row.data(Qt::DisplayRole).toString();
            if (AfxIsFilePath(path)) judge(view, path, row);
        }
    }
    for (QComboBox* box : window->findChildren<QComboBox*>())
        if (Shown(box, window) && !box->isEditable() && AfxIsFilePath(box->currentText())) judge(box, box->currentText(), {});
}

// Disabled text is dimmer than the same text enabled: each control disabled on its own, with what it holds,
// is drawn once more enabled, and each of its texts is compared with itself, each on its own face.
void CheckDisabledText(QWidget* window, const QImage& picture, QStringList& faults)
{
    std::vector<QWidget*> roots;
    for (QWidget* w : window->findChildren<QWidget*>())
        if (w->testAttribute(Qt::WA_Disabled) && w->parentWidget() && w->parentWidget()->isEnabled() && !w->isWindow() &&
            Shown(w, window))
            roots.push_back(w);
    for (QWidget* root : roots) {
        const std::vector<DrawnText> disabled = RecordTexts(window, root);
        if (disabled.empty()) continue;
        // What the root holds may be disabled on its own as well.
        std::vector<QWidget*> off{root};
        for (QWidget* w : root->findChildren<QWidget*>())
            if (w->testAttribute(Qt::WA_Disabled)) off.push_back(w);
        for (QWidget* w : off) w->setEnabled(true);
        const std::vector<DrawnText> enabled = RecordTexts(window, root);
        const QImage lit = root->grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (auto w = off.rbegin(); w != off.rend(); ++w) (*w)->setEnabled(false);
        const QPoint origin = root->mapTo(window, QPoint());
        std::set<const QWidget*> seen;
        for (const DrawnText& d : disabled) {
            if (!Readable(d) || seen.count(d.control)) continue;
            const auto e = std::find_if(enabled.begin(), enabled.end(), [&](const DrawnText& x) {
                return x.control == d.control && x.text == d.text && x.whole == d.whole;
            });
            if (e == enabled.end()) continue;
            const QRgb face = FaceOf(picture, d);
            const QRgb litFace = FaceOf(lit, *e, -origin);
            const double off = AfxContrastRatio(d.ink, face), on = AfxContrastRatio(e->ink, litFace);
            if (off < on) continue;
            seen.insert(d.control);
            faults << QStringLiteral("%1: disabled text \"%2\" at %3:1 on its face %4 is no dimmer than enabled (%5:1)")
                          .arg(Describe(d.control), d.text.left(30))
                          .arg(off, 0, 'f', 2)
                          .arg(QColor(face).name())
                          .arg(on, 0, 'f', 2);
        }
    }
}

// A disabled item of a menu or a list reads as disabled: its text stands out from its face less than the
// enabled items' texts of the same menu or list do, and it is drawn once (an etched copy under it, a pixel
// off in a colour that stands out more than the text, makes the item look bolder than the enabled ones).
void CheckDisabledItems(QWidget* window, const QImage& picture, const std::vector<DrawnText>& texts, QStringList& faults)
{
    std::map<const QWidget*, double> weakestEnabled;
    for (const DrawnText& t : texts)
        if (t.enabledItem && t.control->isEnabled() && Readable(t)) {
            const double c = AfxContrastRatio(t.ink, FaceOf(picture, t));
            auto [it, added] = weakestEnabled.emplace(t.control, c);
            if (!added) it->second = std::min(it->second, c);
        }
    std::set<const QWidget*> seen;
    for (const DrawnText& t : texts) {
        if (t.enabledItem || !t.control->isEnabled() || !Readable(t) || seen.count(t.control)) continue;
        const QRgb face = FaceOf(picture, t);
        const double off = AfxContrastRatio(t.ink, face);
        const auto enabled = weakestEnabled.find(t.control);
        if (enabled != weakestEnabled.end() && off >= enabled->second) {
            seen.insert(t.control);
            faults << QStringLiteral("%1: disabled item \"%2\" at %3:1 on its face %4 stands out as much as the enabled "
                                     "items (%5:1)")
                          .arg(Describe(t.control), t.text.left(30))
                          .arg(off, 0, 'f', 2)
                          .arg(QColor(face).name())
                          .arg(enabled->second, 0, 'f', 2);
        } else if (t.under && AfxContrastRatio(*t.under, face) > off) {
            seen.insert(t.control);
            faults << QStringLiteral("%1: disabled item \"%2\" drawn over a copy of itself in %3 that stands out more "
                                     "(%4:1) than its text %5 (%6:1)")
                          .arg(Describe(t.control), t.text.left(30), QColor(*t.under).name())
                          .arg(AfxContrastRatio(*t.under, face), 0, 'f', 2)
                          .arg(QColor(t.ink).name())
                          .arg(off, 0, 'f', 2);
        }
    }
}

// The pictogram of a button without text stands at 3:1 from the face behind it (texts are checked as drawn).
void CheckPictograms(QWidget* window, const QImage& picture, QStringList& faults)
{
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Inactive controls are exempt from the contrast the guidelines ask of what is read; they must read as
        // inactive, which the disabled rule checks.
        if (!w->isEnabled() || !Shown(w, window)) continue;
        auto* b = qobject_cast<QAbstractButton*>(w);
        if (!b || ShowsText(b)) continue;
        // A pictogram of the program's strips is checked stroke by stroke.
        if (auto* tool = qobject_cast<QToolButton*>(w);
            tool && tool->defaultAction() && tool->defaultAction()->property("fwIconStrip").isValid())
            continue;
        const QRect local = ReadingRect(w);
        if (local.isEmpty()) continue;
        const QRect at = InWindow(w, window, local);
        const Ink ink = InkOf(picture, at);
        if (ink.contrast > 0 && ink.contrast < 3.0)
            faults << QStringLiteral("%1: pictogram at %2:1 contrast with its face %3 (%4,%5 in the window)")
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
        if (AfxGallerySamePicture(disabled, enabled)) {
            faults << QStringLiteral("%1: drawn disabled exactly as enabled").arg(Describe(w));
            continue;
        }
        // A disabled pictogram is dimmed as far as disabled text: it stands out from the ground it is drawn
        // on (a disabled toolbar button's own tile) no more than the disabled text colour would.
        auto* b = qobject_cast<QAbstractButton*>(w);
        if (!b || ShowsText(b) || !HasPictogram(b)) continue;
        const Ink ink = InkOf(disabled.convertToFormat(QImage::Format_RGB32), ReadingRect(w));
        const QRgb text = w->palette().color(QPalette::Disabled, QPalette::ButtonText).rgb();
        const double limit = AfxContrastRatio(text, ink.face);
        if (ink.contrast > limit * 1.15 + 0.05)
            faults << QStringLiteral("%1: disabled pictogram at %2:1 on its ground %3 stands out more than disabled "
                                     "text would (%4:1)")
                          .arg(Describe(w))
                          .arg(ink.contrast, 0, 'f', 2)
                          .arg(QColor(ink.face).name())
                          .arg(limit, 0, 'f', 2);
    }
}

// A check box's or radio button's indicator shows its state: the mark that tells checked from unchecked
// stands at 3:1 from what it is drawn on, and no part of the indicator stands out from the window's face
// much more than the text beside it does (a white box beside dimmer text looks on whatever its state).
void CheckIndicators(QWidget* window, const QImage& picture, QStringList& faults)
{
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        const bool check = qobject_cast<QCheckBox*>(b) != nullptr;
        if ((!check && !qobject_cast<QRadioButton*>(b)) || !b->isEnabled() || !Shown(b, window) || !ShowsText(b)) continue;
        QStyleOptionButton option;
        option.initFrom(b);
        const QRect box = b->style()->subElementRect(check ? QStyle::SE_CheckBoxIndicator : QStyle::SE_RadioButtonIndicator,
                                                     &option, b);
        if (box.isEmpty()) continue;
        // Both states drawn, the control left as it was found.
        // (a three-state box keeps its third state: setChecked would not give it back)
        auto* tristate = qobject_cast<QCheckBox*>(b);
        const Qt::CheckState was = tristate ? tristate->checkState() : b->isChecked() ? Qt::Checked : Qt::Unchecked;
        const bool exclusive = b->autoExclusive();
        QButtonGroup* group = b->group();
        const bool groupExclusive = group && group->exclusive();
        const QSignalBlocker quiet(b);
        b->setAutoExclusive(false);
        if (group) group->setExclusive(false);
        b->setChecked(true);
        const bool checks = b->isChecked();
        const QImage on = b->grab().toImage().convertToFormat(QImage::Format_RGB32);
        b->setChecked(false);
        const bool clears = !b->isChecked();
        const QImage off = b->grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (tristate)
            tristate->setCheckState(was);
        else
            b->setChecked(was == Qt::Checked);
        if (group) group->setExclusive(groupExclusive);
        b->setAutoExclusive(exclusive);
        if (!checks || !clears) continue;
        std::vector<double> mark;
        double brightest = 1.0;
        const QRgb face = InkOf(picture, InWindow(b, window, b->rect())).face;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) {
                if (!on.rect().contains(x, y)) continue;
                const QRgb a = on.pixel(x, y), c = off.pixel(x, y);
                brightest = std::max({brightest, AfxContrastRatio(a, face), AfxContrastRatio(c, face)});
                if (a != c) mark.push_back(AfxContrastRatio(a, c));
            }
        std::sort(mark.begin(), mark.end(), std::greater<>());
        const double shown = mark.size() >= 2 ? mark[1] : 1.0;
        if (shown < 3.0)
            faults << QStringLiteral("%1: the indicator's mark stands at %2:1 from its box; its state hardly shows")
                          .arg(Describe(b))
                          .arg(shown, 0, 'f', 2);
        const QRgb text = b->palette().color(QPalette::Active, QPalette::WindowText).rgb();
        const double reading = AfxContrastRatio(text, face);
        if (brightest > reading * 1.25 && brightest > 3.0)
            faults << QStringLiteral("%1: the indicator at %2:1 on the face %3 outshines the text beside it (%4:1)")
                          .arg(Describe(b))
                          .arg(brightest, 0, 'f', 2)
                          .arg(QColor(face).name())
                          .arg(reading, 0, 'f', 2);
    }
}

// The strokes of a toolbar pictogram drawn from the program's strips, kind by kind (ink, grey and coloured
// outlines): each stands at 3:1 from the button's face, unless the list exempts the kind on that face.
struct FixedStrokes {
    const char* why;
    AfxStrokeKind kind;
    std::vector<Colour> faces;
};

const std::vector<FixedStrokes>& FixedStrokeList()
{
    static const std::vector<FixedStrokes> list = {
        {"the red night scheme's coloured pictograms on its red face", AfxStrokeKind::Coloured, {Fixed(255, 0, 0)}},
    };
    return list;
}

void CheckToolBarStrokes(QWidget* window, const QImage& picture, QStringList& faults)
{
    static const std::pair<AfxStrokeKind, const char*> kKinds[] = {
        {AfxStrokeKind::Ink, "ink (letters, digits, marks)"}, {AfxStrokeKind::Grey, "grey"}, {AfxStrokeKind::Coloured, "coloured"}};
    for (QToolButton* b : window->findChildren<QToolButton*>()) {
        QAction* action = b->defaultAction();
        if (!action || !b->isEnabled() || !Shown(b, window)) continue;
        const QString strip = action->property("fwIconStrip").toString();
        if (strip.isEmpty()) continue;
        const int cell = action->property("fwIconCell").toInt();
        const QSize size = b->iconSize();
        const QRect button = InWindow(b, window, b->rect()) & picture.rect();
        // The pictogram's place: centred in the button, give or take the style's shift.
        const QImage drawnIcon = action->icon().pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
        const QPoint centred = button.topLeft() + QPoint((button.width() - size.width()) / 2, (button.height() - size.height()) / 2);
        // The place where the pictogram, laid over the button's face, matches the picture best.
        const QRgb ground = InkOf(picture, button).face;
        QPoint at = centred;
        long long best = -1;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                long long score = 0;
                for (int y = 0; y < drawnIcon.height(); ++y)
                    for (int x = 0; x < drawnIcon.width(); ++x) {
                        const QPoint p = centred + QPoint(dx + x, dy + y);
                        if (!picture.rect().contains(p)) {
                            score += 765;
                            continue;
                        }
                        const QRgb icon = drawnIcon.pixel(x, y), seen = picture.pixel(p);
                        const int a = qAlpha(icon);
                        auto over = [a](int top, int under) { return (top * a + under * (255 - a)) / 255; };
                        score += std::abs(over(qRed(icon), qRed(ground)) - qRed(seen)) +
                                 std::abs(over(qGreen(icon), qGreen(ground)) - qGreen(seen)) +
                                 std::abs(over(qBlue(icon), qBlue(ground)) - qBlue(seen));
                    }
                if (best < 0 || score < best) {
                    best = score;
                    at = centred + QPoint(dx, dy);
                }
            }
        // The face: what shows where the pictogram leaves its cell clear.
        std::map<QRgb, int> clear;
        for (int y = 0; y < drawnIcon.height(); ++y)
            for (int x = 0; x < drawnIcon.width(); ++x)
                if (qAlpha(drawnIcon.pixel(x, y)) == 0 && picture.rect().contains(at + QPoint(x, y)))
                    ++clear[picture.pixel(at + QPoint(x, y)) | 0xFF000000u];
        const QRgb face = clear.empty() ? InkOf(picture, button).face
                                        : std::max_element(clear.begin(), clear.end(), [](const auto& a, const auto& c) {
                                              return a.second < c.second;
                                          })->first;
        for (const auto& stroke : kKinds) {
            // (named, not bound: a lambda below captures the kind, which clang 14 refuses for a structured binding)
            const AfxStrokeKind kind = stroke.first;
            const char* const name = stroke.second;
            const QImage cover = AfxStrokeCoverage(strip, size, cell, kind);
            if (cover.isNull()) continue;
            std::vector<double> contrasts;
            for (int y = 0; y < cover.height(); ++y)
                for (int x = 0; x < cover.width(); ++x) {
                    const QPoint p = at + QPoint(x, y);
                    if (qAlpha(cover.pixel(x, y)) < 200 || !picture.rect().contains(p)) continue;
                    contrasts.push_back(AfxContrastRatio(picture.pixel(p), face));
                }
            if (contrasts.size() < 3) continue;
            // The stroke as its best-covered pixels show it: a thin slanted line covers few pixels whole.
            std::sort(contrasts.begin(), contrasts.end());
            const double contrast = contrasts[contrasts.size() * 3 / 4];
            if (contrast >= 3.0) continue;
            const bool exempt = std::any_of(FixedStrokeList().begin(), FixedStrokeList().end(), [&](const FixedStrokes& f) {
                return f.kind == kind && std::any_of(f.faces.begin(), f.faces.end(), [face](const Colour& c) { return c.Is(face); });
            });
            if (exempt) continue;
            faults << QStringLiteral("%1 %2 \"%3\": the pictogram's %4 strokes at %5:1 contrast with its face %6")
                          .arg(Describe(b))
                          .arg(action->data().toUInt())
                          .arg(action->toolTip(), QString::fromLatin1(name))
                          .arg(contrast, 0, 'f', 2)
                          .arg(QColor(face).name());
        }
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
        }
        // A selection must stand out from the rows round it, not just differ by a shade; a disabled list shows
        // its choice too (a window follows a running line in it).
        const QPalette& colours = view->palette();
        if (Exempt(window, view, colours.color(QPalette::Active, QPalette::Highlight).rgb(),
                   colours.color(QPalette::Active, QPalette::Base).rgb(), FixedColours::Selection))
            continue;
        if (haveSelected && havePlain && AfxContrastRatio(selectedFace, plainFace) < 1.6 &&
            MarkedShare(picture, selectedRect, plainFace) < 0.2)
            faults << QStringLiteral("%1: the selected row hardly stands out from the others (%2 on %3)%4")
                          .arg(Describe(view), QColor(selectedFace).name(), QColor(plainFace).name(),
                               view->isEnabled() ? QString() : QStringLiteral(" in the disabled list"));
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

void CheckToolBars(QWidget* window, const QImage& picture, QStringList& faults)
{
    for (QToolBar* bar : window->findChildren<QToolBar*>()) {
        if (!Shown(bar, window)) continue;
        // A separator's line stands at 3:1 from the bar's face, as the strokes of its pictograms do.
        for (QAction* a : bar->actions()) {
            QWidget* line = a->isSeparator() ? bar->widgetForAction(a) : nullptr;
            if (!line || !Shown(line, window)) continue;
            const Ink ink = InkOf(picture, InWindow(line, window, line->rect()));
            if (ink.contrast < 3.0)
                faults << QStringLiteral("%1 \"%2\": a separator at %3:1 contrast with the face %4")
                              .arg(Describe(bar), bar->windowTitle())
                              .arg(ink.contrast, 0, 'f', 2)
                              .arg(QColor(ink.face).name());
        }
        if (bar->isFloating()) continue;
        for (QToolButton* more : bar->findChildren<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
            if (more->isVisible())
                faults << QStringLiteral("%1 \"%2\": does not fit its dock; buttons are left behind \u00bb")
                              .arg(Describe(bar), bar->windowTitle());
    }
}

}  // namespace

QStringList AfxGalleryReadingFaults(QWidget* window, const QImage& picture)
{
    QStringList faults;
    if (!window) return faults;
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    std::vector<DrawnStroke> strokes;
    const std::vector<DrawnText> texts = RecordTexts(window, nullptr, &strokes);
    CheckTextContrast(window, image, texts, faults);
    CheckStrokes(window, image, strokes, faults);
    CheckBrightShare(window, image, faults);
    CheckPathsWhole(window, texts, faults);
    CheckPictograms(window, image, faults);
    CheckToolBarStrokes(window, image, faults);
    CheckIndicators(window, image, faults);
    CheckLists(window, image, faults);
    CheckCaptions(window, faults);
    CheckToolBars(window, image, faults);
    CheckDisabled(window, faults);
    CheckDisabledText(window, image, faults);
    CheckDisabledItems(window, image, texts, faults);
    return faults;
}
