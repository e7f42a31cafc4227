// Places the chart's labels: each kept only where it lies wholly inside the view and overlaps no label
// kept before it, so the caller offers them most important first. A grid of buckets keeps a frame with
// thousands of candidates linear.
#pragma once

#include <QRectF>

#include <vector>

namespace chart {

class LabelPlacer {
public:
    explicit LabelPlacer(const QRectF& view);
    // Keeps the box and returns true when it fits; a box that does not fit is left out.
    bool Place(const QRectF& box);
    const std::vector<QRectF>& Placed() const { return m_placed; }

private:
    static constexpr double kCell = 64.0;
    QRectF m_view;
    int m_cols = 0, m_rows = 0;
    std::vector<QRectF> m_placed;
    std::vector<std::vector<int>> m_cells;  // indices into m_placed of the boxes touching each cell
};

}  // namespace chart
