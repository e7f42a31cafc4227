// Pictures drawn as SVG: toolbar strips (one cell per button, left to right) and window icons, rendered
// for the ordinary and the doubled pixel density so they stay crisp on either screen.
#pragma once

#include <QIcon>
#include <QSize>
#include <QString>
#include <vector>

#include "WinTypes.h"

// The cells of an SVG strip whose cells are cell.width() user units wide; empty when the file cannot be read.
std::vector<QIcon> AfxCutIconStrip(const QString& svgPath, QSize cell);
// The icon (at size and its double) for a dark face: each pixel darker than 40 % lightness (outlines,
// letters, strokes) takes the lightness 85 % less its own, keeping its hue, saturation and alpha, so the
// same pictogram reads on a dark face as on a light one; lighter fills stay as drawn.
QIcon AfxIconOnDarkGround(const QIcon& icon, QSize size);
// An SVG picture as an icon of the usual window-icon sizes; null when the file cannot be read.
QIcon AfxLoadSvgIcon(const QString& svgPath);
// The frame icon of a resource id: icons/<id>.svg of the first library that has it; null when none does.
QIcon AfxLoadFrameIcon(UINT resourceId);
