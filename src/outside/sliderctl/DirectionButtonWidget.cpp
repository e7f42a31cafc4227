/*
 * Turns a press on a four-way button into repeated messages to the notify target. The press fixes
 * the direction in m_held and starts a timer, each tick sends the direction again through Notify,
 * and the release stops both without a message of its own.
 */
#include "DirectionButtonWidget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <cstdlib>

#include "NotifyTarget.h"
#include "SliderCtl.h"

DirectionButtonWidget::DirectionButtonWidget(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(24, 24);
    m_repeat.setInterval(kRepeatMs);
    QObject::connect(&m_repeat, &QTimer::timeout, this, [this] { Notify(); });
}

DirectionButtonWidget::Direction DirectionButtonWidget::DirectionAt(const QPoint& point) const
{
    if (!rect().contains(point)) return None;
    const int dx = point.x() - width() / 2, dy = point.y() - height() / 2;
    // The dead centre reaches a sixth of the size each way: at 60 by 60, fewer than 10 pixels from
    // the middle on both axes.
    if (std::abs(dx) * 3 < width() / 2 && std::abs(dy) * 3 < height() / 2) return None;  // the centre
    // Comparing cross products splits the button along its diagonals whatever its shape. At 90 by
    // 30, dx = 20 and dy = -10 give 900 against 600, so Up; a tie also goes to the vertical.
    if (std::abs(dy) * width() >= std::abs(dx) * height()) return dy < 0 ? Up : Down;
    return dx < 0 ? Left : Right;
}

void DirectionButtonWidget::Notify()
{
    if (m_held == None) return;
    CWnd* target = AfxGetNotifyTarget(this);
    if (!target) return;
    const CWnd* self = CWnd::FromWidget(this);
    target->SendMessage(CUSTOM_DIRECTION_BUTTON, static_cast<WPARAM>(m_held), self ? self->GetDlgCtrlID() : 0);
}

void DirectionButtonWidget::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !isEnabled()) return;
    m_held = DirectionAt(e->position().toPoint());
    if (m_held == None) return;
    update();
    // Started before the first message, so a release handled while the target is busy with it
    // finds the timer running and stops it.
    m_repeat.start();
    Notify();
}

void DirectionButtonWidget::mouseReleaseEvent(QMouseEvent*)
{
    m_repeat.stop();
    m_held = None;
    update();
}

void DirectionButtonWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QPalette& pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Button));
    p.setPen(pal.color(QPalette::Dark));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    const int w = width(), h = height(), cx = w / 2, cy = h / 2, a = std::min(w, h) / 6;
    const QPolygon arrows[4] = {
        QPolygon({QPoint(cx, a), QPoint(cx - a, 2 * a), QPoint(cx + a, 2 * a)}),             // up
        QPolygon({QPoint(cx, h - a), QPoint(cx - a, h - 2 * a), QPoint(cx + a, h - 2 * a)}),  // down
        QPolygon({QPoint(w - a, cy), QPoint(w - 2 * a, cy - a), QPoint(w - 2 * a, cy + a)}),  // right
        QPolygon({QPoint(a, cy), QPoint(2 * a, cy - a), QPoint(2 * a, cy + a)}),              // left
    };
    // The index is compared with m_held, so the arrows must stand in the order of the Direction
    // values.
    for (int d = 0; d < 4; ++d) {
        p.setBrush(d == m_held ? pal.color(QPalette::Highlight) : pal.color(QPalette::ButtonText));
        p.setPen(Qt::NoPen);
        p.drawPolygon(arrows[d]);
    }
}
