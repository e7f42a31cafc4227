// The tone-curve editor: one curve of N samples (fractions 0..1 of the display range at N inputs spread over
// 0..255) that follows up to P control points by a monotone cubic, drawn over an N-bin histogram.
//
// Its data array has L = N + 1 + 2P floats: [0, N) the samples, [N] the point count n, [N + 1, N + P] the
// points' x and [N + P + 1, N + 2P] their y, both 0..1.
//
// The user drags a point, adds one by clicking beside the curve and removes one by dragging it out of the
// box; the segment between the two points around the last click is the selected range. After each such
// edit the change handler runs. Hosts create the widget by class id (kToneCurveClassId) and call it through
// CPiccve.
#pragma once

#include <QWidget>
#include <array>
#include <functional>

constexpr const char* kToneCurveClassId = "{6B1E0C2A-0000-4000-8000-0000000000C1}";

class ToneCurveWidget : public QWidget {
public:
    static constexpr int kSamples = 256;                         // N
    static constexpr int kPoints = 32;                           // P
    static constexpr int kLength = kSamples + 1 + 2 * kPoints;  // L

    explicit ToneCurveWidget(QWidget* parent = nullptr);

    int SampleCount() const { return kSamples; }
    int DataLength() const { return kLength; }
    // The selected segment's first and last sample; the end is never past N - 3, so a caller may read two
    // samples beyond it.
    int RangeStart() const;
    int RangeEnd() const;
    // A whole data array: the point count is held to 0..P and the points to 0..1; with two points or more
    // the samples follow the points, else the array's samples (held to 0..1) are taken.
    void SetCurveData(const float* data);
    void GetCurveData(float* data) const;
    // N heights, each held to 0..1.
    void SetHistogram(const float* heights);
    // Resets the array's points to the two ends (0,0) and (1,1).
    void PrepareCurveData(float* data) const;
    // Shows the array's samples as the curve and puts 9 points sampled from them in place of the points.
    void SetCurveSamples(const float* data, bool flag);
    // Runs after every edit by the user.
    void SetChangedHandler(std::function<void()> handler) { m_onChanged = std::move(handler); }

    int PointCount() const { return m_nPoints; }
    QPointF Point(int index) const { return {m_x[index], m_y[index]}; }
    float Sample(int index) const { return m_samples[index]; }
    // The widget position of a curve position (x, y 0..1) and back.
    QPointF ToWidget(double x, double y) const;
    QPointF FromWidget(const QPointF& p) const;

    QSize sizeHint() const override { return {264, 264}; }
    QSize minimumSizeHint() const override { return {140, 140}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QRectF Box() const;
    void Interpolate();
    int PointAt(const QPointF& at) const;
    void SelectAround(double x);
    void Changed();

    std::array<float, kSamples> m_samples{};
    std::array<float, kSamples> m_histogram{};
    std::array<float, kPoints> m_x{}, m_y{};
    int m_nPoints = 0;
    int m_nSegment = 0;  // the selected segment begins at this point
    int m_nDrag = -1;
    bool m_bOutside = false;  // the dragged point is out of the box and goes on release
    std::function<void()> m_onChanged;
};

// Registers the class id with the framework's control registry (again is harmless).
void CurveCtlRegister();
