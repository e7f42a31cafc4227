// The chart view: a QWidget that paints the engine's frames and turns mouse input into the engine's
// events, clicks (picking the nearest drawn object), drags (moving the centre) and wheel zoom.
#pragma once

#include "ChartEngine.h"
#include "ChartSnapshot.h"

#include <QPoint>
#include <QTimer>
#include <QWidget>

namespace chart {

class ChartWidget : public QWidget, public IChartView {
public:
    explicit ChartWidget(ChartEngine& engine, QWidget* parent = nullptr);
    ~ChartWidget() override;

    void RequestRepaint() override { update(); }
    // The last frame painted (tests inspect it).
    const RenderSnapshot& LastFrame() const { return m_frame; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void Pick(QPoint at);
    void Drag(QPoint from, QPoint to);

    void AnimationTick();

    ChartEngine& m_engine;
    RenderSnapshot m_frame;
    QTimer m_animation;  // steps the chart time while Animation.Stop is FALSE
    QPoint m_pressAt, m_lastAt;
    bool m_pressed = false;
    bool m_dragged = false;
};

}  // namespace chart
