/*
 * Draws nine cells and selects the one clicked. Painting and hit testing share CellRect, so what
 * is drawn and what a click finds agree at any size.
 */
#include "ArrangeBoxWidget.h"

#include <QMouseEvent>
#include <QPainter>

ArrangeBoxWidget::ArrangeBoxWidget(QWidget* parent) : QWidget(parent) { setMinimumSize(24, 24); }

void ArrangeBoxWidget::SetPos(int position)
{
    // This also drops the -1 that CellAt returns for a point outside, so the mouse handler passes
    // it on unchecked.
    if (position < 0 || position > 8 || position == m_pos) return;
    m_pos = position;
    update();
}

QRect ArrangeBoxWidget::CellRect(int cell) const
{
    const int col = cell % 3, row = cell / 3;
    // Multiplying before dividing makes the cells meet without gaps: a width of 50 gives edges 0,
    // 16, 33 and 50.
    const int x0 = width() * col / 3, x1 = width() * (col + 1) / 3;
    const int y0 = height() * row / 3, y1 = height() * (row + 1) / 3;
    return QRect(x0, y0, x1 - x0, y1 - y0);
}

int ArrangeBoxWidget::CellAt(const QPoint& point) const
{
    for (int cell = 0; cell < 9; ++cell)
        if (CellRect(cell).contains(point)) return cell;
    return -1;
}

void ArrangeBoxWidget::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && isEnabled()) SetPos(CellAt(e->position().toPoint()));
}

void ArrangeBoxWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    for (int cell = 0; cell < 9; ++cell) {
        const QRect r = CellRect(cell).adjusted(1, 1, -1, -1);
        p.fillRect(r, cell == m_pos ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base));
        p.setPen(pal.color(QPalette::Dark));
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
}
