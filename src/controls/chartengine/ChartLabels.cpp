/*
 * Enters each kept box in every grid cell it spans, so a new box is compared with the boxes of its
 * own cells alone.
 */
#include "ChartLabels.h"

#include <algorithm>
#include <cmath>

namespace chart {

LabelPlacer::LabelPlacer(const QRectF& view) : m_view(view.normalized())
{
    m_cols = std::max(1, int(std::ceil(m_view.width() / kCell)));
    m_rows = std::max(1, int(std::ceil(m_view.height() / kCell)));
    m_cells.resize(size_t(m_cols) * size_t(m_rows));
}

bool LabelPlacer::Place(const QRectF& box)
{
    // Empty, inverted or not-a-number boxes fail the containment test too.
    if (!(box.width() > 0.0 && box.height() > 0.0)) return false;
    if (!(box.left() >= m_view.left() && box.top() >= m_view.top() && box.right() <= m_view.right() &&
          box.bottom() <= m_view.bottom()))
        return false;
    // An edge on the view's right or bottom border falls one cell too far and is clamped back: a
    // view 640 wide has 10 columns, and an edge at 640 gives 10, then 9.
    auto cell = [](double v, double origin, int count) { return std::clamp(int((v - origin) / kCell), 0, count - 1); };
    const int c0 = cell(box.left(), m_view.left(), m_cols), c1 = cell(box.right(), m_view.left(), m_cols);
    const int r0 = cell(box.top(), m_view.top(), m_rows), r1 = cell(box.bottom(), m_view.top(), m_rows);
    // Two overlapping boxes share at least one cell, so no conflict is missed. A box spanning
    // several cells may be tested more than once.
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            for (int i : m_cells[size_t(r) * size_t(m_cols) + size_t(c)])
                if (m_placed[size_t(i)].intersects(box)) return false;
    const int index = int(m_placed.size());
    m_placed.push_back(box);
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) m_cells[size_t(r) * size_t(m_cols) + size_t(c)].push_back(index);
    return true;
}

}  // namespace chart
