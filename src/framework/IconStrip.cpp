/*
 * Renders SVG pictures into icons and adapts icons and graph colours to the system colours in
 * force. A strip's text is read, its ink and grey are replaced where asked, and a view box moved
 * along it cuts out one cell at a time. The graph functions choose from the system colour table by
 * contrast with the ground. Other functions rework the pixels of finished icons for dark faces and
 * the disabled state. One luminance formula underlies these contrast decisions, and an SVG that
 * does not load gives an empty result.
 */
#include "IconStrip.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>
#include <optional>

#include "GdiObject.h"
#include "Resources.h"
#include "SysColors.h"

namespace {

// Draws one part of the picture at size times ratio device pixels: 16 x 16 at ratio 2 makes a 32 x
// 32 pixmap. The renderer's view box stays at that part afterwards.
QPixmap Render(QSvgRenderer& svg, const QRectF& part, QSize size, qreal ratio)
{
    QPixmap pixmap(size * ratio);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.setViewBox(part);
        svg.render(&painter, QRectF(QPointF(0, 0), QSizeF(size * ratio)));
    }
    // Set only after painting. Set earlier, it would make the painter scale its coordinates too,
    // and the target rectangle above is already in device pixels.
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

// The drawing tool's ink and grey outline.
constexpr char kInk[] = "#2a323c";
// Both colours are found by plain text search, so they must be spelled as in the SVG files, apart
// from upper and lower case.
constexpr char kGreyOutline[] = "#3a4450";

// Relative luminance as WCAG defines it, from 0 for black to 1 for white: each sRGB channel is
// made linear, then weighted. Alpha is ignored.
double Luminance(QRgb c)
{
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

// Ranges from 1 for equal luminance to 1.05 / 0.05 = 21 for black with white; the order of the
// arguments does not matter.
double Contrast(QRgb a, QRgb b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The strip's SVG text with the ink and the grey replaced; empty when the file cannot be read.
QByteArray StripText(const QString& svgPath, const QString& ink, const QString& grey)
{
    QFile file(svgPath);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QString text = QString::fromUtf8(file.readAll());
    // An empty argument leaves that colour as drawn. Every occurrence in the text changes, whether
    // it is a stroke or a fill.
    if (!ink.isEmpty()) text.replace(QLatin1String(kInk), ink, Qt::CaseInsensitive);
    if (!grey.isEmpty()) text.replace(QLatin1String(kGreyOutline), grey, Qt::CaseInsensitive);
    return text.toUtf8();
}

QImage RenderCell(QSvgRenderer& svg, QSize cell, int index)
{
    QImage image(cell, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The strip is one row of cells with one SVG unit to the pixel: cell 3 at width 16 covers 48
    // to 64.
    svg.setViewBox(QRectF(index * cell.width(), 0, cell.width(), cell.height()));
    svg.render(&painter, QRectF(QPointF(0, 0), QSizeF(cell)));
    painter.end();
    return image;  // premultiplied: a pixel's channels tell how much of it a colour covers
}

}  // namespace

double AfxContrastRatio(QRgb a, QRgb b) { return Contrast(a, b); }

// Middle grey (128) has a luminance of about 0.22 and is not dark; a grey of 64, at about 0.05,
// is.
bool AfxIsDarkFace(QColor face) { return Luminance(face.rgb()) < 0.1; }

// Returns one ink for each colour, in the same order. Colours that read on the ground stay; the
// others take the nearest readable system colour, preferably one no other ink holds. Inks that end
// up alike because of a replacement are then told apart by pen style. With the system colours
// unchanged, the input colours come back as they are.
std::vector<AfxGraphInk> AfxGraphInks(const std::vector<COLORREF>& fixed, COLORREF ground)
{
    auto rgb = [](COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); };
    std::vector<AfxGraphInk> inks(fixed.size());
    for (size_t i = 0; i < fixed.size(); ++i) inks[i].colour = fixed[i];
    if (!AfxSysColorsChanged()) return inks;
    auto reads = [&](COLORREF c) { return Contrast(rgb(c), rgb(ground)) >= AFX_GRAPH_MIN_CONTRAST; };
    // The scheme's colours that read on the ground, in the table's order (which settles ties).
    std::vector<COLORREF> readable;
    for (int i = 0; i < AFX_SYSCOLOR_COUNT; ++i) {
        const COLORREF c = GetSysColor(i) & 0xFFFFFF;
        if (reads(c) && std::find(readable.begin(), readable.end(), c) == readable.end()) readable.push_back(c);
    }
    if (readable.empty()) return inks;  // a scheme without a colour that reads: nothing better to offer
    // Filled with all the kept colours before any replacement, so that a replacement also avoids a
    // kept colour further down the list.
    std::vector<COLORREF> held;
    for (const AfxGraphInk& ink : inks)
        if (reads(ink.colour)) held.push_back(ink.colour);
    auto distance = [](COLORREF a, COLORREF b) {
        const int r = GetRValue(a) - GetRValue(b), g = GetGValue(a) - GetGValue(b), bl = GetBValue(a) - GetBValue(b);
        return r * r + g * g + bl * bl;
    };
    std::vector<bool> replaced(inks.size(), false);
    for (size_t n = 0; n < inks.size(); ++n) {
        AfxGraphInk& ink = inks[n];
        if (reads(ink.colour)) continue;
        replaced[n] = true;
        auto nearest = [&](bool unheldOnly) {
            COLORREF best = 0;
            int bestDistance = -1;
            for (COLORREF c : readable) {
                if (unheldOnly && std::find(held.begin(), held.end(), c) != held.end()) continue;
                const int d = distance(c, ink.colour);
                // The strict comparison keeps the earlier colour of the table on a tie; a negative
                // bestDistance means no candidate yet.
                if (bestDistance < 0 || d < bestDistance) {
                    bestDistance = d;
                    best = c;
                }
            }
            return bestDistance < 0 ? std::optional<COLORREF>() : std::optional<COLORREF>(best);
        };
        // When every readable colour is held, the nearest one is shared. The fallback is evaluated
        // even when it is not needed; it has a value because readable is not empty here.
        ink.colour = nearest(true).value_or(*nearest(false));
        held.push_back(ink.colour);
    }
    static constexpr int kBroken[] = {PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT};
    for (size_t i = 0; i < inks.size(); ++i) {
        // Series the graph itself draws alike (a grey picture's planes) stay alike.
        int before = 0;
        // A match counts only if this ink or an earlier one of the same colour was replaced.
        bool ours = replaced[i];
        for (size_t j = 0; j < i; ++j)
            if (inks[j].colour == inks[i].colour) {
                ++before;
                ours = ours || replaced[j];
            }
        if (before == 0 || !ours) continue;
        inks[i].shared = true;
        // The first ink of a colour keeps its default pen. The second gets PS_DASH, the third
        // PS_DOT, and the sixth, with before at 5, PS_DASH again.
        inks[i].penStyle = kBroken[(before - 1) % 4];
    }
    return inks;
}

// With a single colour nothing else can be held, so this is the nearest readable system colour, or
// fixed itself when it reads or there is nothing to choose from.
COLORREF AfxGraphColor(COLORREF fixed, COLORREF ground) { return AfxGraphInks({fixed}, ground)[0].colour; }

// Finds a system colour that shows on the ground but stays below the contrast of a graph ink.
// Returns the ground itself, which cannot be seen on it, when no colour falls in that range.
// Unlike AfxGraphInks, it consults the table even when the system colours are unchanged.
COLORREF AfxGraphFaintColor(COLORREF ground)
{
    auto rgb = [](COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); };
    const double groundLuminance = Luminance(rgb(ground));
    COLORREF best = ground;
    double bestContrast = 0;
    bool bestDarker = false;
    for (int i = 0; i < AFX_SYSCOLOR_COUNT; ++i) {
        const COLORREF c = GetSysColor(i) & 0xFFFFFF;
        const double contrast = Contrast(rgb(c), rgb(ground));
        if (contrast < 1.5 || contrast >= AFX_GRAPH_MIN_CONTRAST) continue;
        const bool darker = Luminance(rgb(c)) < groundLuminance;
        // A colour darker than the ground beats any lighter one; on the same side the fainter
        // wins. If a lighter 1.6, a darker 2.0 and a darker 1.7 are in range, the last is chosen.
        if (bestContrast == 0 || (darker && !bestDarker) || (darker == bestDarker && contrast < bestContrast)) {
            best = c;
            bestContrast = contrast;
            bestDarker = darker;
        }
    }
    return best;
}

AfxIconColours AfxIconColoursInForce()
{
    AfxIconColours c;
    if (!AfxSysColorsChanged()) return c;
    const QRgb face = AfxToQColor(GetSysColor(COLOR_BTNFACE)).rgb();
    c.recolour = true;
    c.ink = AfxToQColor(GetSysColor(COLOR_BTNTEXT));
    // Contrast is at least 1, so the first candidate is always taken and grey is sure to be set.
    // Taking the strongest of the three suits light and dark faces alike.
    double best = 0;
    for (int index : {COLOR_BTNSHADOW, COLOR_3DDKSHADOW, COLOR_BTNHIGHLIGHT}) {
        const QColor grey = AfxToQColor(GetSysColor(index));
        const double contrast = Contrast(grey.rgb(), face);
        if (contrast > best) {
            best = contrast;
            c.grey = grey;
        }
    }
    return c;
}

// Returns an image whose alpha tells how far strokes of the given kind cover each pixel. The cell
// is drawn as designed, then once with the ink and once with the grey turned magenta, and the
// differences are measured. The image is null when the strip does not load or the cell is empty.
QImage AfxStrokeCoverage(const QString& svgPath, QSize cell, int index, AfxStrokeKind kind)
{
    QSvgRenderer plain(StripText(svgPath, {}, {}));
    if (!plain.isValid() || cell.isEmpty()) return {};
    const QImage drawn = RenderCell(plain, cell, index);
    // A kind's strokes are where the picture changes when their colour does.
    auto changed = [&](const QString& ink, const QString& grey) {
        QSvgRenderer other(StripText(svgPath, ink, grey));
        return RenderCell(other, cell, index);
    };
    const QImage inkless = changed(QStringLiteral("#ff00ff"), {});
    const QImage greyless = changed({}, QStringLiteral("#ff00ff"));
    QImage coverage(cell, QImage::Format_ARGB32);
    coverage.fill(Qt::transparent);
    for (int y = 0; y < cell.height(); ++y)
        for (int x = 0; x < cell.width(); ++x) {
            const QRgb a = reinterpret_cast<const QRgb*>(drawn.constScanLine(y))[x];
            auto moved = [&](const QImage& other) {
                const QRgb b = reinterpret_cast<const QRgb*>(other.constScanLine(y))[x];
                // The sentinel is far from every colour of the design: the change tells the coverage.
                return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
            };
            int cover = 0;
            // Full ink changes red from 42 to 255, so 213 * 255 / 200 = 271 is capped at 255. Full
            // grey changes it by 197, giving 251. A pixel half covered by ink moves by about 106
            // and gives 135.
            const int ink = std::min(255, moved(inkless) * 255 / 200), grey = std::min(255, moved(greyless) * 255 / 200);
            switch (kind) {
            case AfxStrokeKind::Ink: cover = ink; break;
            case AfxStrokeKind::Grey: cover = grey; break;
            case AfxStrokeKind::Coloured:
                // Takes dark pixels that belong to neither of the other kinds, with their own
                // alpha as coverage. The colour is unpremultiplied first, since a half-transparent
                // pixel would otherwise seem darker than it was drawn.
                if (ink < 32 && grey < 32 && QColor::fromRgba(qUnpremultiply(a)).lightnessF() < 0.4f) cover = qAlpha(a);
                break;
            }
            coverage.setPixel(x, y, qRgba(0, 0, 0, cover));
        }
    return coverage;
}

std::vector<QIcon> AfxCutIconStrip(const QString& svgPath, QSize cell, const AfxIconColours& colours)
{
    std::vector<QIcon> icons;
    QSvgRenderer svg(colours.recolour ? StripText(svgPath, colours.ink.name(), colours.grey.name())
                                      : StripText(svgPath, {}, {}));
    if (!svg.isValid() || cell.isEmpty()) return icons;
    // Read before the loop, because Render replaces the view box with that of a single cell.
    const QSizeF whole = svg.viewBoxF().size();
    // Only whole cells are cut: a width of 40 gives two cells of 16. The tolerance admits a view
    // box that falls short by rounding, such as 47.995 for three cells.
    for (int x = 0; x + cell.width() <= whole.width() + 0.01; x += cell.width()) {
        const QRectF part(x, 0, cell.width(), cell.height());
        QIcon icon;
        for (qreal ratio : {1.0, 2.0}) icon.addPixmap(Render(svg, part, cell, ratio));
        icons.push_back(icon);
    }
    return icons;
}

namespace {

// Each pixel of the icon (at size and its double) changed by recolour, alpha kept.
template <class F>
QIcon Recoloured(const QIcon& icon, QSize size, QIcon::Mode mode, F recolour, QIcon out = {})
{
    for (qreal ratio : {1.0, 2.0}) {
        // Format_ARGB32 is not premultiplied, so recolour sees and returns true colours whatever
        // the alpha.
        QImage image = icon.pixmap(size, ratio).toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(line[x]) != 0) line[x] = recolour(line[x]);
        }
        QPixmap pixmap = QPixmap::fromImage(image);
        pixmap.setDevicePixelRatio(image.devicePixelRatio());
        out.addPixmap(pixmap, mode);
    }
    return out;
}

}  // namespace

namespace {
// Fills at least this light take, at night, a shade from kNightFillShade up (HSL lightness).
constexpr float kNightFillLightness = 0.7f, kNightFillShade = 0.5f;
}  // namespace

// Makes dark strokes visible on a dark face by turning their lightness round while keeping hue,
// saturation and alpha. Lighter pixels stay unchanged unless night is given with recolour set,
// which dims the light fills. A null night is allowed.
QIcon AfxIconOnDarkGround(const QIcon& icon, QSize size, QColor face, const AfxIconColours* night)
{
    const QRgb ground = face.rgb();
    const bool dim = night && night->recolour;
    // The alpha is masked off so that soft stroke edges, with the same colour but less alpha,
    // still match the ink or grey.
    const QRgb ink = dim ? (night->ink.rgb() & 0xFFFFFFu) : 0, grey = dim ? (night->grey.rgb() & 0xFFFFFFu) : 0;
    return Recoloured(icon, size, QIcon::Normal, [ground, dim, ink, grey](QRgb pixel) {
        QColor c = QColor::fromRgba(pixel);
        const float l = c.lightnessF();
        if (l >= 0.4f) {
            // At night a light fill (a page, a clock's face) keeps its shape in a dim shade, so that no
            // pictogram lights up on the dark face; the strokes in the style's ink and grey stay as they are.
            const QRgb rgb = pixel & 0xFFFFFFu;
            if (!dim || l < kNightFillLightness || rgb == ink || rgb == grey) return pixel;
            // Squeezes lightness 0.7 to 1.0 into 0.5 to 0.545, so fills keep their order of
            // brightness but lose their glare.
            c.setHslF(c.hslHueF(), c.hslSaturationF(), kNightFillShade + (l - kNightFillLightness) * 0.15f, c.alphaF());
            return c.rgba();
        }
        // The darkest become the lightest: 0.1 turns into 0.75, and 0.35 into 0.5.
        float lifted = 0.85f - l;
        c.setHslF(c.hslHueF(), c.hslSaturationF(), lifted, c.alphaF());
        // As the pixel shows over the face, its alpha blending it in.
        auto shown = [&] {
            const double a = c.alphaF();
            auto mix = [a](int top, int under) { return static_cast<int>(std::lround(top * a + under * (1 - a))); };
            return qRgb(mix(c.red(), qRed(ground)), mix(c.green(), qGreen(ground)), mix(c.blue(), qBlue(ground)));
        };
        // Small steps up until the blended pixel stands out enough. The cap ends the loop for
        // nearly transparent pixels, which may never reach 3.6, and keeps the lightness below 1.
        while (Contrast(shown(), ground) < 3.6 && lifted < 0.95f) {
            lifted += 0.02f;
            c.setHslF(c.hslHueF(), c.hslSaturationF(), lifted, c.alphaF());
        }
        return c.rgba();
    });
}

// Redraws the picture in shades between ground and ink. A pixel like the ground becomes the ground
// colour, one with the strongest possible contrast becomes the ink, and alpha is kept.
QImage AfxDisabledImage(const QImage& image, QColor ink, QColor ground)
{
    const QRgb g = ground.rgb(), k = ink.rgb();
    // The greater of the ground's contrasts with black and with white. It is never below the
    // square root of 21, about 4.6, so the division by most - 1 below cannot be by zero.
    const double most = std::max((Luminance(g) + 0.05) / 0.05, 1.05 / (Luminance(g) + 0.05));
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            if (qAlpha(line[x]) == 0) continue;
            // How far the pixel stood out from the ground, of the most any colour could.
            const double share = std::clamp((Contrast(line[x], g) - 1.0) / (most - 1.0), 0.0, 1.0);
            // The root lifts faint details: on white, where most is 21, a contrast of 6 gives a
            // share of 0.25 and so lands halfway to the ink.
            const double t = std::sqrt(share);
            auto mix = [t](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * t)); };
            line[x] = qRgba(mix(qRed(g), qRed(k)), mix(qGreen(g), qGreen(k)), mix(qBlue(g), qBlue(k)), qAlpha(line[x]));
        }
    }
    return out;
}

QIcon AfxDisabledIcon(const QIcon& icon, QSize size, QColor ink, QColor ground)
{
    // The identity function just copies both sizes as the normal state. The disabled pixmaps are
    // added below, as Qt would otherwise derive its own greyed version.
    QIcon out = Recoloured(icon, size, QIcon::Normal, [](QRgb pixel) { return pixel; });
    for (qreal ratio : {1.0, 2.0}) {
        QImage image = AfxDisabledImage(icon.pixmap(size, ratio).toImage(), ink, ground);
        QPixmap pixmap = QPixmap::fromImage(image);
        pixmap.setDevicePixelRatio(ratio);
        out.addPixmap(pixmap, QIcon::Disabled);
    }
    return out;
}

QIcon AfxLoadSvgIcon(const QString& svgPath)
{
    QSvgRenderer svg(svgPath);
    if (!svg.isValid()) return {};
    const QRectF all = svg.viewBoxF();
    QIcon icon;
    // Each size is rendered from the vector picture, so small icons are not scaled down from a
    // large one.
    for (int side : {16, 24, 32, 48, 64, 128}) icon.addPixmap(Render(svg, all, QSize(side, side), 1.0));
    return icon;
}

// Looks up icons/<id>.svg through the resource registry, so 128 means icons/128.svg; a file that
// is not found gives a null icon.
QIcon AfxLoadFrameIcon(UINT resourceId)
{
    const CString path = CResourceRegistry::Instance().FindFile(("icons/" + std::to_string(resourceId) + ".svg").c_str());
    if (path.IsEmpty()) return {};
    return AfxLoadSvgIcon(QString::fromUtf8(path.GetString()));
}
