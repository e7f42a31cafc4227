// Pictures drawn as SVG: toolbar strips (one cell per button, left to right) and window icons, rendered
// for the ordinary and the doubled pixel density so they stay crisp on either screen.
#pragma once

#include <QIcon>
#include <QSize>
#include <QString>
#include <vector>

#include "WinTypes.h"

// The program's pictograms (tools/toolbar-icons.py) draw their letters, digits and marks in one ink and the
// outlines of their grey and paper shapes in one grey; every other stroke is an outline in a darker shade of
// its shape's hue. Under other system colours than the ordinary ones (a night style) the ink takes the
// button text colour and the grey the shadow or highlight colour that stands out most from the button face,
// so that each pictogram keeps its design and reads on that face.
enum class AfxStrokeKind { Ink, Grey, Coloured };
struct AfxIconColours {
    bool recolour = false;  // ink and grey take the colours below
    QColor ink, grey;
};
// The colours of the system colours in force: no recolouring under the ordinary ones.
AfxIconColours AfxIconColoursInForce();

// The cells of an SVG strip whose cells are cell.width() user units wide; empty when the file cannot be read.
std::vector<QIcon> AfxCutIconStrip(const QString& svgPath, QSize cell, const AfxIconColours& colours = {});
// How much of each pixel of the strip's cell index, drawn at the cell's size, the strokes of the kind cover
// (the alpha channel, 0..255); a null image when the file cannot be read. Coloured strokes are the dark
// outlines (under 40 % lightness) that are neither ink nor grey.
QImage AfxStrokeCoverage(const QString& svgPath, QSize cell, int index, AfxStrokeKind kind);
// The icon (at size and its double) for a dark face: each pixel darker than 40 % lightness (outlines,
// letters, strokes) takes the lightness 85 % less its own, and more where that would stand at less than 3.6:1
// from the face, keeping its hue, saturation and alpha, so the same pictogram reads on a dark face as on a
// light one; lighter fills stay as drawn, or under a night style's colours (night) take a dim shade, all but
// the style's ink and grey.
QIcon AfxIconOnDarkGround(const QIcon& icon, QSize size, QColor face = QColor(51, 51, 51),
                          const AfxIconColours* night = nullptr);
// The icon of a disabled button: each pixel takes the disabled ink as far as it stood out from the ground
// the button is drawn on, so the pictogram keeps its shape and is no stronger than disabled text.
QIcon AfxDisabledIcon(const QIcon& icon, QSize size, QColor ink, QColor ground);
// The same for one picture.
QImage AfxDisabledImage(const QImage& image, QColor ink, QColor ground);
// The contrast of two colours by their relative luminance, as the web's accessibility guidelines define it
// (1 for equal colours up to 21 for black on white), and whether a face is dark enough that dark strokes on
// it must be lifted.
double AfxContrastRatio(QRgb a, QRgb b);
bool AfxIsDarkFace(QColor face);
// The colours a graph draws its curves, marks and legends with (one per series, in the series' order) on its
// ground. In the ordinary look each series keeps the colour it is made with, and so does, in a night style,
// a series whose colour stands at AFX_GRAPH_MIN_CONTRAST or more from the ground. A series that falls short
// takes, among the system colours in force that read on the ground, the one nearest to its own that no other
// series holds, so the series stay apart by colour as far as the scheme has colours that read. Where the
// scheme has too few (the red style has only black on its red ground) a series shares an earlier series'
// colour and is told apart by its pen (`penStyle`, dashed, dotted ...) or, drawn as marks, by hollow marks.
constexpr double AFX_GRAPH_MIN_CONTRAST = 3.0;
struct AfxGraphInk {
    COLORREF colour = 0;
    int penStyle = 0;     // PS_SOLID, or a broken pen for a series that shares an earlier one's colour
    bool shared = false;  // an earlier series has the same colour
};
std::vector<AfxGraphInk> AfxGraphInks(const std::vector<COLORREF>& fixed, COLORREF ground);
// One series' colour.
COLORREF AfxGraphColor(COLORREF fixed, COLORREF ground);
// What a graph draws faintly behind its curves (a histogram, a grid) under a night style: the colour of the
// style in force that stands out least from the ground while still at 1.5:1 or more, darker than the ground
// where the style has one (so that nothing behind a curve lights up at night); the ground itself when the
// style has none.
COLORREF AfxGraphFaintColor(COLORREF ground);
// An SVG picture as an icon of the usual window-icon sizes; null when the file cannot be read.
QIcon AfxLoadSvgIcon(const QString& svgPath);
// The frame icon of a resource id: icons/<id>.svg of the first library that has it; null when none does.
QIcon AfxLoadFrameIcon(UINT resourceId);
