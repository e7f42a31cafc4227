/*
 * Shows the engine's chart in a Qt widget and turns mouse input into engine notifications and
 * commands. Most settings are read and written as command text through Doit, so replies are
 * compared as strings. Press, move and release share m_pressed, m_dragged and the last positions,
 * which decide whether a gesture becomes a Drag or a Pick. Painting stores its snapshot in
 * m_frame, and Pick searches that same frame, so a click is matched against what is on screen.
 */
#include "ChartWidget.h"

#include "ChartRenderer.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

namespace chart {

namespace {

// Measured as Manhattan length: 2 px across and 2 down is still a click, 3 and 2 starts a drag.
constexpr int kClickSlopPx = 4;
constexpr double kPickRadiusPx = 8.0;

// A bit mask, so left and middle together give 5.
short Buttons(Qt::MouseButtons b)
{
    return short((b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) | (b & Qt::MiddleButton ? 4 : 0));
}

short Shift(Qt::KeyboardModifiers m)
{
    return short((m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0));
}

}  // namespace

// The engine is held by reference and used again in the destructor, so it must outlive the widget.
ChartWidget::ChartWidget(ChartEngine& engine, QWidget* parent) : QWidget(parent), m_engine(engine)
{
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking Qt sends moves only while a button is down, and the engine would not hear
    // of plain hovering.
    setMouseTracking(true);
    // Qt no longer clears the background, so PaintSnapshot has to cover the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_engine.SetView(this);
    // Single shot, because each tick starts the timer again with the interval read at that moment.
    m_animation.setSingleShot(true);
    QObject::connect(&m_animation, &QTimer::timeout, this, [this] { AnimationTick(); });
    m_animation.start(1000);
}

void ChartWidget::AnimationTick()
{
    // Polled, so Play Velar / Stop Velar from any caller take effect at the next interval.
    if (m_engine.Doit("? Animation.Stop") == "FALSE") m_engine.AnimationTick();
    // Rearmed even while the animation is stopped, otherwise the polling would end; a reply that
    // is no number falls back to 1000 ms.
    const auto interval = ParseNumber(m_engine.Doit("? Animation.Interval"));
    m_animation.start(int(interval.value_or(1000.0)));
}

// Unregisters the view so the engine does not keep a pointer to a destroyed widget.
ChartWidget::~ChartWidget() { m_engine.SetView(nullptr); }

void ChartWidget::paintEvent(QPaintEvent*)
{
    // The frame is copied under the engine lock; painting runs without it.
    const int w = width(), h = height();
    m_frame = m_engine.WithLock([w, h](ChartExecutor& e) { return BuildSnapshot(e, w, h); });
    QPainter painter(this);
    PaintSnapshot(painter, m_frame);
    m_engine.NotifyFrameDrawn();
}

void ChartWidget::resizeEvent(QResizeEvent* event)
{
    m_engine.SetViewAspect(width(), height());
    QWidget::resizeEvent(event);
}

void ChartWidget::mousePressEvent(QMouseEvent* event)
{
    m_pressed = true;
    m_dragged = false;
    // The drag starts from the press point, so the first Drag also covers the distance used up by
    // the slop.
    m_pressAt = m_lastAt = event->position().toPoint();
    m_engine.NotifyMouse(0, Buttons(event->button()), Shift(event->modifiers()), m_pressAt.x(), m_pressAt.y());
}

void ChartWidget::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // Moves pass the set of buttons held, while press and release pass the one button that
    // changed, which on release is no longer in the held set.
    m_engine.NotifyMouse(1, Buttons(event->buttons()), Shift(event->modifiers()), at.x(), at.y());
    if (!m_pressed || !(event->buttons() & Qt::LeftButton)) return;
    // Stays set until the next press, so returning to the starting point does not turn a drag back
    // into a click.
    if ((at - m_pressAt).manhattanLength() > kClickSlopPx) m_dragged = true;
    if (m_dragged) {
        Drag(m_lastAt, at);
        m_lastAt = at;
    }
}

void ChartWidget::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    m_engine.NotifyMouse(2, Buttons(event->button()), Shift(event->modifiers()), at.x(), at.y());
    const bool click = m_pressed && !m_dragged && event->button() == Qt::LeftButton;
    m_pressed = false;
    if (click) Pick(at);
}

void ChartWidget::wheelEvent(QWheelEvent* event)
{
    // The factors are reciprocal, so a step in and a step out cancel: 50 becomes 40, then 50
    // again.
    const double factor = event->angleDelta().y() > 0 ? 0.8 : 1.25;
    const std::string angle = m_engine.Doit("? View.Angle");
    if (auto v = ParseNumber(angle)) m_engine.Doit("View.Angle = " + FormatReal(*v * factor) + "; Show Velar");
}

// Moving 10 px to the right in a view 800 px wide makes the place at x = 390 the new centre.
// Projection and new centre are handled under one lock, so no other caller can change the view in
// between.
void ChartWidget::Drag(QPoint from, QPoint to)
{
    if (m_engine.Doit("? Operation.MoveView") != "TRUE") return;
    const int w = width(), h = height();
    m_engine.WithLock([&](ChartExecutor& e) {
        auto proj = CurrentProjection(e, w, h);
        if (!proj) return 0;
        // The sky under the pointer follows it: the new centre is the place now at the mirrored offset.
        auto c = proj->FromScreen(w / 2.0 - (to.x() - from.x()), h / 2.0 - (to.y() - from.y()));
        if (!c) return 0;
        const std::string ctor = ViewConstructor(e);
        // The EQT_DATE constructor takes hours where the projection gives degrees: 150 becomes 10.
        const double a = ctor == "EQT_DATE" ? c->first / 15.0 : c->first;
        RunEffects fx;
        e.RunText("View.Center = " + ctor + "(" + FormatFixed6(a) + "," + FormatFixed6(c->second) + ")", fx);
        return 0;
    });
    m_engine.Doit("Show Velar");
}

void ChartWidget::Pick(QPoint at)
{
    if (m_engine.Doit("? Operation.ClickData") != "TRUE") return;
    // The place clicked (J2000): the click mark, the measure points, and the reference for empty sky.
    const int w = width(), h = height();
    // Yields an empty text when the pixel maps to no place on the sky or the conversion fails.
    const std::string point = m_engine.WithLock([&](ChartExecutor& e) -> std::string {
        auto proj = CurrentProjection(e, w, h);
        auto c = proj ? proj->FromScreen(at.x(), at.y()) : std::nullopt;
        if (!c) return {};
        const std::string ctor = ViewConstructor(e);
        const double a = ctor == "EQT_DATE" ? c->first / 15.0 : c->first;
        const std::string given = ctor + "(" + FormatFixed6(a) + "," + FormatFixed6(c->second) + ")";
        // The engine itself converts from the view's system, by evaluating the constructor's
        // Position fields.
        auto ra = ParseNumber(e.Value(given + ".Position.RA")), dec = ParseNumber(e.Value(given + ".Position.Dec"));
        if (!ra || !dec) return {};
        ChartState& s = e.State();
        s.clickMark = SkyPoint{*ra, *dec};
        if (e.Value("Measure.Visible") == "TRUE") {
            // The first click sets the origin, the second the end, and a third starts a new
            // measurement.
            if (!s.measureOrigin || s.measureEnd) s.measureOrigin = s.clickMark, s.measureEnd.reset();
            else s.measureEnd = s.clickMark;
        }
        return "Equatorial(" + FormatFixed6(*ra) + "," + FormatFixed6(*dec) + ")";
    });
    const RenderMark* best = PickMark(m_frame, at.x(), at.y(), kPickRadiusPx);
    std::string reference;
    // A drawn mark wins over the bare place, which is used only when ClickData.Constellation is
    // on.
    if (best) reference = best->reference;
    else if (m_engine.Doit("? ClickData.Constellation") == "TRUE") reference = point;
    // The click mark and measure points set above stay even when there is no reference to report.
    if (reference.empty()) return;
    // Stored before the notification, so a handler that queries ClickData.Object finds this click.
    m_engine.Doit("ClickData.Object = " + reference);
    m_engine.NotifyClick(reference);
}

}  // namespace chart
