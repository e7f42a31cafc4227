/*
 * Draws a slider with two thumbs and turns mouse and key input into positions. Input goes through
 * UserMove, which stores the position with SetPos, repaints and sends a message to the notify
 * target; a program calling SetPos directly causes no message. XOf and PosAt convert between
 * positions and pixels for both painting and input, so they must stay in step. The thumbs move
 * independently and may meet or cross.
 */
#include "CustomSliderWidget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cstdlib>

#include "NotifyTarget.h"
#include "Registry.h"
#include "SliderCtl.h"

namespace {

constexpr int kMargin = 6;      // pixels from each end to the first and last position
constexpr int kThumbHalf = 5;   // half the width of a thumb
constexpr int kGrabPixels = 8;  // a press this close to a thumb takes it

}  // namespace

CustomSliderWidget::CustomSliderWidget(QWidget* parent, Kind kind)
    : QWidget(parent), m_kind(kind), m_dark(CRegistry::Read("General", "ColorScheme", 0) == 1)
{
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(40, 18);
}

void CustomSliderWidget::SetRange(int minimum, int maximum)
{
    if (maximum < minimum) std::swap(minimum, maximum);
    // Positions travel in a word of the notification.
    m_min = std::clamp(minimum, 0, 65535);
    // The lower bound is m_min, so the range never turns over: 70000 to 80000 becomes 65535 to
    // 65535. The thumbs are then pulled into the range without a message.
    m_max = std::clamp(maximum, m_min, 65535);
    m_pos1 = std::clamp(m_pos1, m_min, m_max);
    m_pos2 = std::clamp(m_pos2, m_min, m_max);
    update();
}

bool CustomSliderWidget::SetPos(int thumb, int position)
{
    int& pos = thumb == 2 ? m_pos2 : m_pos1;
    const int p = std::clamp(position, m_min, m_max);
    // The comparison uses the clamped value, so moving past an end where the thumb already stands
    // counts as no change.
    if (p == pos) return false;
    pos = p;
    update();
    return true;
}

void CustomSliderWidget::SetScaleStep(int step)
{
    // A step of at least 1 is needed for the loop that draws the marks to end.
    m_step = std::max(step, 1);
    update();
}

void CustomSliderWidget::ShowScale(bool show)
{
    m_scale = show;
    update();
}

void CustomSliderWidget::ShowThumb(int thumb, bool show)
{
    (thumb == 2 ? m_show2 : m_show1) = show;
    update();
}

int CustomSliderWidget::XOf(int position) const
{
    const int span = std::max(width() - 2 * kMargin, 1);
    if (m_max == m_min) return kMargin;
    // The product is formed in 64 bits, as a wide range times a wide widget could overflow an int.
    // At width 240 the span is 228, so position 50 of 0 to 100 lies at 6 + 114 = 120.
    return kMargin + static_cast<int>(static_cast<long long>(position - m_min) * span / (m_max - m_min));
}

int CustomSliderWidget::PosAt(int x) const
{
    const int span = std::max(width() - 2 * kMargin, 1);
    const long long offset = std::clamp(x - kMargin, 0, span);
    // Adding half the span rounds to the nearest position: at width 240 and range 0 to 100, x =
    // 122 gives (11600 + 114) / 228 = 51. Points beyond the ends count as the ends.
    return m_min + static_cast<int>((offset * (m_max - m_min) + span / 2) / span);
}

void CustomSliderWidget::UserMove(int thumb, int position)
{
    if (!SetPos(thumb, position)) return;
    // SetPos only queues a repaint; this one draws the thumb before the target handles the
    // message, however long that takes.
    repaint();
    CWnd* target = AfxGetNotifyTarget(this);
    if (!target) return;
    const CWnd* self = CWnd::FromWidget(this);
    const LPARAM id = self ? self->GetDlgCtrlID() : 0;
    target->SendMessage(thumb == 2 ? CUSTOM_SLIDER_THUMB2 : CUSTOM_SLIDER_THUMB1,
                        MAKEWPARAM(static_cast<WORD>(Pos(thumb)), 0), id);
}

void CustomSliderWidget::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !isEnabled()) return;
    const int x = e->position().toPoint().x();
    // A hidden thumb gets a distance larger than a real one, so the shown thumb wins.
    const int d1 = m_show1 ? std::abs(XOf(m_pos1) - x) : 1 << 20;
    const int d2 = m_show2 ? std::abs(XOf(m_pos2) - x) : 1 << 20;
    // Two thumbs on one spot: the side of the press chooses (left takes the first).
    int thumb = d1 < d2 || (d1 == d2 && x <= XOf(m_pos1)) ? 1 : 2;
    // A press far from both thumbs still moves the nearer one. With thumbs at 20 and 80 in a width
    // of 240, a press at x = 100 is 49 pixels from the first and 88 from the second, so the first
    // jumps to 41.
    if (std::min(d1, d2) > kGrabPixels) {
        if (!m_show1 && !m_show2) return;
        thumb = !m_show2 ? 1 : !m_show1 ? 2 : thumb;
    }
    // Set before UserMove, which repaints and notifies at once and needs the right thumb marked as
    // focused.
    m_drag = thumb;
    m_focused = thumb;
    setFocus();
    UserMove(thumb, PosAt(x));
}

void CustomSliderWidget::mouseMoveEvent(QMouseEvent* e)
{
    if (m_drag) UserMove(m_drag, PosAt(e->position().toPoint().x()));
}

void CustomSliderWidget::mouseReleaseEvent(QMouseEvent*) { m_drag = 0; }

void CustomSliderWidget::keyPressEvent(QKeyEvent* e)
{
    int delta = 0;
    switch (e->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down: delta = -1; break;
    case Qt::Key_Right:
    case Qt::Key_Up: delta = 1; break;
    case Qt::Key_PageDown: delta = -m_step; break;
    case Qt::Key_PageUp: delta = m_step; break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Tab arrives here because focusNextPrevChild refuses to move the focus to another widget.
        m_focused = m_focused == 1 ? 2 : 1;
        update();
        return;
    default: QWidget::keyPressEvent(e); return;
    }
    // Tab may have chosen a hidden thumb, so the keys turn to the other one.
    if (!IsThumbShown(m_focused)) m_focused = m_focused == 1 ? 2 : 1;
    UserMove(m_focused, Pos(m_focused) + delta);
}

void CustomSliderWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor back = m_dark ? QColor(32, 32, 32) : palette().color(QPalette::Window);
    const QColor groove = m_dark ? QColor(90, 90, 90) : palette().color(QPalette::Mid);
    const QColor marks = m_dark ? QColor(150, 150, 150) : palette().color(QPalette::WindowText);
    p.fillRect(rect(), back);
    const int mid = height() / 2 - (m_scale ? 3 : 0);
    p.setPen(groove.darker(130));
    p.setBrush(groove);
    p.drawRoundedRect(QRectF(kMargin - 2, mid - 2, width() - 2 * kMargin + 4, 4), 2, 2);
    if (m_scale && m_max > m_min) {
        p.setPen(marks);
        // Marks count from the minimum, so a range of 5 to 30 with step 10 has them at 5, 15 and
        // 25 but none at 30.
        for (long long v = m_min; v <= m_max; v += m_step) {
            const int x = XOf(static_cast<int>(v));
            p.drawLine(x, height() - 5, x, height() - 2);
        }
    }
    // Thumb 1 points down from above the groove, thumb 2 points up from below it.
    auto thumb = [&](int position, bool upper, bool focused) {
        const int x = XOf(position);
        QPainterPath path;
        // With upper true the body lies below the groove, as y grows downwards.
        const int tip = upper ? mid + 3 : mid - 3;
        const int base = upper ? mid + 3 + 2 * kThumbHalf : mid - 3 - 2 * kThumbHalf;
        path.moveTo(x, tip);
        path.lineTo(x - kThumbHalf, (tip + base) / 2);
        path.lineTo(x - kThumbHalf, base);
        path.lineTo(x + kThumbHalf, base);
        path.lineTo(x + kThumbHalf, (tip + base) / 2);
        path.closeSubpath();
        const QColor fill = upper ? (m_dark ? QColor(200, 200, 200) : QColor(250, 250, 250))
                                  : (m_dark ? QColor(110, 110, 110) : QColor(60, 60, 60));
        p.setPen(QPen(hasFocus() && focused ? palette().color(QPalette::Highlight) : marks, 1));
        p.setBrush(fill);
        p.drawPath(path);
    };
    if (m_show1) thumb(m_pos1, false, m_focused == 1);
    if (m_show2) thumb(m_pos2, true, m_focused == 2);
}
