/*
 * Keeps a tone curve as control points and as samples, draws it and lets the mouse edit it. The
 * points fill the first m_nPoints slots of m_x and m_y, the unused slots are 0, and Interpolate
 * computes the samples from them. A press picks or inserts a point and notes it in m_nDrag, moves
 * shift it between its neighbours, and the release lets it go or removes it. Edits by the user end
 * in Changed, which recomputes the curve before the host's handler runs; the setters called by the
 * host do not run that handler.
 */
#include "ToneCurveWidget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "IconStrip.h"
#include "OwnerDraw.h"
#include "SysColors.h"

namespace {

constexpr double kMargin = 6.0;     // pixels between the widget's edge and the box
constexpr double kHitRadius = 6.0;  // pixels around a point that grab it
constexpr double kRemoveDistance = 12.0;  // pixels out of the box that remove a dragged point
// Applies to points added or dragged by the user; SetCurveData accepts closer and even equal x.
constexpr double kMinGap = 1.0 / 255.0;   // the closest two points' x may come

// NaN is tested for separately because std::clamp would pass it through unchanged.
float Unit(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

// Registers the class id during static initialisation; the comma expression only gives the call a
// value to store.
const bool registered = (CurveCtlRegister(), true);

}  // namespace

void CurveCtlRegister()
{
    (void)registered;
    AfxRegisterControlClass(kToneCurveClassId, [](QWidget* parent) -> QWidget* { return new ToneCurveWidget(parent); });
}

ToneCurveWidget::ToneCurveWidget(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(false);
    setMinimumSize(minimumSizeHint());
    m_nPoints = 2;
    m_x[0] = m_y[0] = 0.0f;
    m_x[1] = m_y[1] = 1.0f;
    Interpolate();
}

int ToneCurveWidget::RangeStart() const
{
    if (m_nPoints < 2) return 0;
    // A segment needs a point after its start, so n - 2 is the last possible one. With points at x
    // 0, 0.5 and 1 and segment 1, the start is lround(127.5) = 128 and the end is held to 253.
    const int k = std::clamp(m_nSegment, 0, m_nPoints - 2);
    // A segment that begins in the last two samples is drawn back to the end, so the start does
    // not pass it.
    return std::min(static_cast<int>(std::lround(m_x[k] * (kSamples - 1))), RangeEnd());
}

int ToneCurveWidget::RangeEnd() const
{
    if (m_nPoints < 2) return kSamples - 3;
    const int k = std::clamp(m_nSegment, 0, m_nPoints - 2);
    return std::min(static_cast<int>(std::lround(m_x[k + 1] * (kSamples - 1))), kSamples - 3);
}

void ToneCurveWidget::SetCurveData(const float* data)
{
    if (!data) return;
    const float count = data[kSamples];
    // Clamped while still a float, since converting NaN or a huge value to int is undefined. 32.5
    // becomes 32 and -5 becomes 0.
    const int n = std::isfinite(count) ? static_cast<int>(std::clamp(count, 0.0f, static_cast<float>(kPoints))) : 0;
    std::vector<std::pair<float, float>> points;
    for (int k = 0; k < n; ++k) points.emplace_back(Unit(data[kSamples + 1 + k]), Unit(data[kSamples + kPoints + 1 + k]));
    // Interpolation and segment search rely on rising x. The stable sort keeps points of equal x
    // in the order given.
    std::stable_sort(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    m_nPoints = n;
    for (int k = 0; k < kPoints; ++k) {
        m_x[k] = k < n ? points[k].first : 0.0f;
        m_y[k] = k < n ? points[k].second : 0.0f;
    }
    if (n >= 2) {
        Interpolate();
    } else {
        for (int i = 0; i < kSamples; ++i) m_samples[i] = Unit(data[i]);
    }
    m_nSegment = 0;
    update();
}

void ToneCurveWidget::GetCurveData(float* data) const
{
    if (!data) return;
    // Writes the full kLength floats. After SetCurveSamples the samples need not lie on the
    // points' cubic, so passing this array back to SetCurveData recomputes them from the points.
    std::copy(m_samples.begin(), m_samples.end(), data);
    data[kSamples] = static_cast<float>(m_nPoints);
    for (int k = 0; k < kPoints; ++k) {
        data[kSamples + 1 + k] = m_x[k];
        data[kSamples + kPoints + 1 + k] = m_y[k];
    }
}

void ToneCurveWidget::SetHistogram(const float* heights)
{
    if (!heights) return;
    for (int i = 0; i < kSamples; ++i) m_histogram[i] = Unit(heights[i]);
    update();
}

void ToneCurveWidget::PrepareCurveData(float* data) const
{
    if (!data) return;
    data[kSamples] = 2.0f;
    // Zeroing all the slots also makes the first point (0, 0); the second then gets its 1s at
    // indices 258 and 290. The samples in front are left as they are.
    for (int k = 0; k < kPoints; ++k) data[kSamples + 1 + k] = data[kSamples + kPoints + 1 + k] = 0.0f;
    data[kSamples + 2] = 1.0f;
    data[kSamples + kPoints + 2] = 1.0f;
}

void ToneCurveWidget::SetCurveSamples(const float* data, bool /*flag*/)
{
    if (!data) return;
    // Kept as given, without Interpolate. The user's next edit of a point replaces them with the
    // cubic through the nine points.
    for (int i = 0; i < kSamples; ++i) m_samples[i] = Unit(data[i]);
    constexpr int kSampled = 9;
    m_nPoints = kSampled;
    for (int k = 0; k < kPoints; ++k) m_x[k] = m_y[k] = 0.0f;
    for (int k = 0; k < kSampled; ++k) {
        // Integer division gives the indices 0, 31, 63, 95, 127, 159, 191, 223 and 255. Taking x
        // from the cut index puts each point exactly on its sample.
        const int i = k * (kSamples - 1) / (kSampled - 1);
        m_x[k] = static_cast<float>(i) / (kSamples - 1);
        m_y[k] = m_samples[i];
    }
    m_nSegment = std::clamp(m_nSegment, 0, kSampled - 2);
    update();
}

// Fritsch-Carlson: Hermite segments whose tangents keep every monotone run of the points monotone.
void ToneCurveWidget::Interpolate()
{
    const int n = m_nPoints;
    if (n < 2) return;
    std::vector<double> x(m_x.begin(), m_x.begin() + n), y(m_y.begin(), m_y.begin() + n);
    std::vector<double> d(n - 1), m(n);
    for (int k = 0; k + 1 < n; ++k) {
        const double h = x[k + 1] - x[k];
        // Points may share an x; slope 0 then stands in for a division by zero.
        d[k] = h > 0 ? (y[k + 1] - y[k]) / h : 0.0;
    }
    m[0] = d[0];
    m[n - 1] = d[n - 2];
    // An inner tangent is the mean of the slopes on both sides, or 0 where they change sign or one
    // is flat, so that a peak or trough stays at its point.
    for (int k = 1; k + 1 < n; ++k) m[k] = d[k - 1] * d[k] <= 0 ? 0.0 : (d[k - 1] + d[k]) / 2.0;
    for (int k = 0; k + 1 < n; ++k) {
        if (d[k] == 0.0) {
            m[k] = m[k + 1] = 0.0;
            continue;
        }
        const double a = m[k] / d[k], b = m[k + 1] / d[k];
        const double s = a * a + b * b;
        // Tangents too steep for their segment would overshoot, so they are scaled back to a
        // radius of 3. For (0, 0), (0.5, 0.1), (1, 1) the slopes are 0.2 and 1.8 and the middle
        // tangent is 1. In the first segment a = 1, b = 5 and s = 26, so t is about 0.588 and the
        // middle tangent drops to about 0.59.
        if (s > 9.0) {
            const double t = 3.0 / std::sqrt(s);
            m[k] = t * a * d[k];
            m[k + 1] = t * b * d[k];
        }
    }
    // Carried across the loop: xi only rises, so the segment search goes on from where it stood.
    int k = 0;
    for (int i = 0; i < kSamples; ++i) {
        const double xi = static_cast<double>(i) / (kSamples - 1);
        double v;
        if (xi <= x[0]) {
            // Before the first point and after the last the curve runs level at that point's
            // height.
            v = y[0];
        } else if (xi >= x[n - 1]) {
            v = y[n - 1];
        } else {
            while (k + 2 < n && xi > x[k + 1]) ++k;
            const double h = x[k + 1] - x[k];
            if (h <= 0) {
                v = y[k + 1];
            } else {
                const double t = (xi - x[k]) / h, t2 = t * t, t3 = t2 * t;
                // The cubic Hermite form gives y[k] at t = 0 and y[k + 1] at t = 1. The tangents
                // are slopes over x, so h converts them to slopes over t.
                v = (2 * t3 - 3 * t2 + 1) * y[k] + (t3 - 2 * t2 + t) * h * m[k] + (-2 * t3 + 3 * t2) * y[k + 1] +
                    (t3 - t2) * h * m[k + 1];
            }
        }
        m_samples[i] = Unit(static_cast<float>(v));
    }
}

QRectF ToneCurveWidget::Box() const
{
    // Held to at least one pixel each way, because FromWidget divides by both sides.
    return QRectF(kMargin, kMargin, std::max(1.0, width() - 2 * kMargin), std::max(1.0, height() - 2 * kMargin));
}

QPointF ToneCurveWidget::ToWidget(double x, double y) const
{
    const QRectF b = Box();
    // Curve y grows upward and widget y downward. In a 264 by 264 widget the box spans 6 to 258,
    // so (0.5, 0.25) lands at (132, 195).
    return {b.left() + x * b.width(), b.bottom() - y * b.height()};
}

QPointF ToneCurveWidget::FromWidget(const QPointF& p) const
{
    const QRectF b = Box();
    // Not clamped: positions outside the box give values below 0 or above 1, which the mouse
    // handlers clamp themselves.
    return {(p.x() - b.left()) / b.width(), (b.bottom() - p.y()) / b.height()};
}

void ToneCurveWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF b = Box();
    // A white sheet with a grey histogram and a black curve by day; under a night style the box takes the
    // window colour, the histogram and grid a faint colour of the style and the curve one that reads.
    QColor sheet(Qt::white), histogram(200, 200, 200), grid(215, 215, 215), frame(90, 90, 90), curve(Qt::black);
    if (AfxSysColorsChanged()) {
        const COLORREF ground = GetSysColor(COLOR_WINDOW);
        auto colour = [](COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); };
        sheet = colour(ground);
        histogram = grid = colour(AfxGraphFaintColor(ground));
        const COLORREF ink = AfxGraphColor(RGB(0, 0, 0), ground);
        frame = curve = colour(ink);
    }
    painter.fillRect(rect(), palette().window());
    painter.fillRect(b, sheet);
    // Histogram behind everything.
    painter.setPen(Qt::NoPen);
    painter.setBrush(histogram);
    // The bars are drawn half a pixel wider than this, so that neighbours overlap and antialiasing
    // leaves no seams.
    const double bin = b.width() / kSamples;
    for (int i = 0; i < kSamples; ++i)
        if (m_histogram[i] > 0)
            painter.drawRect(QRectF(b.left() + i * bin, b.bottom() - m_histogram[i] * b.height(), bin + 0.5,
                                    m_histogram[i] * b.height()));
    // Quarter grid, the straight line and the box.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(grid, 1, Qt::DotLine));
    for (int q = 1; q < 4; ++q) {
        painter.drawLine(ToWidget(q / 4.0, 0), ToWidget(q / 4.0, 1));
        painter.drawLine(ToWidget(0, q / 4.0), ToWidget(1, q / 4.0));
    }
    painter.drawLine(ToWidget(0, 0), ToWidget(1, 1));
    painter.setPen(QPen(frame, 1));
    painter.drawRect(b);
    // The selected segment under the curve.
    if (m_nPoints >= 2) {
        // One corner gives the left and bottom edges, the other the right and top, as y = 1 is at
        // the top.
        const QPointF from = ToWidget(static_cast<double>(RangeStart()) / (kSamples - 1), 0);
        const QPointF to = ToWidget(static_cast<double>(RangeEnd()) / (kSamples - 1), 1);
        painter.fillRect(QRectF(from.x(), to.y(), to.x() - from.x(), from.y() - to.y()), QColor(70, 130, 220, 28));
    }
    // The curve.
    QPainterPath path(ToWidget(0, m_samples[0]));
    for (int i = 1; i < kSamples; ++i) path.lineTo(ToWidget(static_cast<double>(i) / (kSamples - 1), m_samples[i]));
    painter.setPen(QPen(curve, 1.5));
    painter.drawPath(path);
    // The points.
    painter.setPen(QPen(curve, 1));
    for (int k = 0; k < m_nPoints; ++k) {
        painter.setBrush(k == m_nDrag ? QColor(70, 130, 220) : sheet);
        const QPointF c = ToWidget(m_x[k], m_y[k]);
        painter.drawRect(QRectF(c.x() - 3, c.y() - 3, 6, 6));
    }
}

int ToneCurveWidget::PointAt(const QPointF& at) const
{
    int best = -1;
    double bestDistance = kHitRadius;
    for (int k = 0; k < m_nPoints; ++k) {
        const QPointF c = ToWidget(m_x[k], m_y[k]);
        const double distance = std::hypot(c.x() - at.x(), c.y() - at.y());
        // A point exactly 6 pixels away still counts, and on a tie the later point wins.
        if (distance <= bestDistance) best = k, bestDistance = distance;
    }
    return best;
}

void ToneCurveWidget::SelectAround(double x)
{
    m_nSegment = 0;
    // Finds the last point not right of x, leaving out the final point, where no segment begins.
    // For points at 0, 0.5 and 1, x = 0.7 gives 1.
    for (int k = 0; k + 1 < m_nPoints; ++k)
        if (x >= m_x[k]) m_nSegment = k;
}

void ToneCurveWidget::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) return;
    const QPointF at = e->position();
    m_nDrag = PointAt(at);
    const QPointF value = FromWidget(at);
    if (m_nDrag < 0 && m_nPoints < kPoints && Box().contains(at)) {
        // A new point between its neighbours.
        const double x = std::clamp(value.x(), 0.0, 1.0);
        int k = 0;
        while (k < m_nPoints && m_x[k] < x) ++k;
        // Without room on both sides nothing is inserted; m_nDrag stays -1 and the press merely
        // selects a segment.
        const bool roomLeft = k == 0 || x - m_x[k - 1] >= kMinGap;
        const bool roomRight = k == m_nPoints || m_x[k] - x >= kMinGap;
        if (roomLeft && roomRight) {
            // Runs from the end down, so that no slot is overwritten before it has been copied.
            for (int j = m_nPoints; j > k; --j) m_x[j] = m_x[j - 1], m_y[j] = m_y[j - 1];
            m_x[k] = static_cast<float>(x);
            m_y[k] = static_cast<float>(std::clamp(value.y(), 0.0, 1.0));
            ++m_nPoints;
            m_nDrag = k;
        }
    }
    SelectAround(std::clamp(value.x(), 0.0, 1.0));
    m_bOutside = false;
    // Picking up an existing point also runs the handler, even if it has not moved.
    if (m_nDrag >= 0) Changed();
    update();
}

void ToneCurveWidget::mouseMoveEvent(QMouseEvent* e)
{
    if (m_nDrag < 0) return;
    const QPointF at = e->position();
    const QRectF b = Box();
    const bool inner = m_nDrag > 0 && m_nDrag < m_nPoints - 1;
    // Worked out again on each move, so bringing the point back cancels the removal. The first and
    // last points are exempt, which keeps at least two.
    m_bOutside = inner && m_nPoints > 2 &&
                 !b.adjusted(-kRemoveDistance, -kRemoveDistance, kRemoveDistance, kRemoveDistance).contains(at);
    const QPointF value = FromWidget(at);
    const double low = m_nDrag > 0 ? m_x[m_nDrag - 1] + kMinGap : 0.0;
    const double high = m_nDrag < m_nPoints - 1 ? m_x[m_nDrag + 1] - kMinGap : 1.0;
    // std::clamp needs a lower bound not above the upper one. Neighbours less than two gaps apart
    // make low exceed high, and the min then makes both bounds equal.
    m_x[m_nDrag] = static_cast<float>(std::clamp(value.x(), std::min(low, high), high));
    m_y[m_nDrag] = static_cast<float>(std::clamp(value.y(), 0.0, 1.0));
    Changed();
}

void ToneCurveWidget::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || m_nDrag < 0) return;
    if (m_bOutside) {
        for (int j = m_nDrag; j + 1 < m_nPoints; ++j) m_x[j] = m_x[j + 1], m_y[j] = m_y[j + 1];
        --m_nPoints;
        m_x[m_nPoints] = m_y[m_nPoints] = 0.0f;
        // With one point fewer, the old start may now be the last point, where no segment begins.
        m_nSegment = std::clamp(m_nSegment, 0, m_nPoints - 2);
        // The drag ends before Changed, so a handler that reads the curve or sets it anew meets no
        // drag in progress.
        m_nDrag = -1;
        m_bOutside = false;
        Changed();
        return;
    }
    m_nDrag = -1;
    update();
}

void ToneCurveWidget::Changed()
{
    Interpolate();
    update();
    // Runs last, so a handler calling GetCurveData gets the new samples. Calling an empty
    // std::function would throw, hence the test.
    if (m_onChanged) m_onChanged();
}
