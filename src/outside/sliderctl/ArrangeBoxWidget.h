// A 3 x 3 box of cells, one selected (0..8 row by row, 4 the centre); a click selects a cell. It sends no
// notification: the dialog reads the position.
#pragma once

#include <QWidget>

class ArrangeBoxWidget : public QWidget {
public:
    explicit ArrangeBoxWidget(QWidget* parent = nullptr);
    int Pos() const { return m_pos; }
    // Outside 0..8: ignored.
    void SetPos(int position);
    // The cell under a point, -1 outside.
    int CellAt(const QPoint& point) const;
    QSize sizeHint() const override { return QSize(48, 48); }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    QRect CellRect(int cell) const;
    int m_pos = 4;
};
