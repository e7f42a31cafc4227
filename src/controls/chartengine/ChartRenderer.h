// Paints a frame of the chart onto any QPainter: the widget's backing store or a QImage in tests.
#pragma once

#include "ChartSnapshot.h"

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <vector>

class QPainter;
class QPaintDevice;

namespace chart {

// A label as it is drawn: its text in its font from the baseline point, and the box it keeps to itself.
struct PlacedLabel {
    QString text;
    QFont font;
    QPointF baseline;
    QRectF box;
    ChartColor color;
};

// The labels of a frame that are drawn on a device with the base font: the most important first, each
// wholly inside the frame and clear of the others; a label that does not fit is left out.
std::vector<PlacedLabel> PlaceLabels(const RenderSnapshot& snap, const QFont& base, QPaintDevice* device);

void PaintSnapshot(QPainter& painter, const RenderSnapshot& snap);

}  // namespace chart
