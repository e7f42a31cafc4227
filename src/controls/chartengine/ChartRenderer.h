// Paints a frame of the chart onto any QPainter: the widget's backing store or a QImage in tests.
#pragma once

#include "ChartSnapshot.h"

class QPainter;

namespace chart {

void PaintSnapshot(QPainter& painter, const RenderSnapshot& snap);

}  // namespace chart
