// Four arrow areas in one small button (up, down, right, left). A press tells the notify target
// CUSTOM_DIRECTION_BUTTON with the direction, and again every 100 ms while the button is held.
#pragma once

#include <QTimer>
#include <QWidget>

class DirectionButtonWidget : public QWidget {
public:
    enum Direction { None = -1, Up = 0, Down = 1, Right = 2, Left = 3 };
    static constexpr int kRepeatMs = 100;
    explicit DirectionButtonWidget(QWidget* parent = nullptr);

    // The arrow area under a point (None in the centre and outside).
    Direction DirectionAt(const QPoint& point) const;
    Direction Held() const { return m_held; }
    QSize sizeHint() const override { return QSize(48, 48); }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void Notify();
    Direction m_held = None;
    QTimer m_repeat;
};
