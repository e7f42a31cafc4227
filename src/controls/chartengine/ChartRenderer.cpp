#include "ChartRenderer.h"

#include "ChartLabels.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace chart {

namespace {

QColor Q(const ChartColor& c) { return QColor(c.r, c.g, c.b); }

void PaintLabels(QPainter& p, const RenderSnapshot& snap)
{
    for (const PlacedLabel& l : PlaceLabels(snap, p.font(), p.device())) {
        p.setFont(l.font);
        p.setPen(Q(l.color));
        p.drawText(l.baseline, l.text);
    }
}

void PaintMark(QPainter& p, const RenderMark& m)
{
    const QPointF at(m.at.x, m.at.y);
    switch (m.shape) {
    case RenderMark::Disc:
        p.setPen(Qt::NoPen);
        p.setBrush(Q(m.color));
        p.drawEllipse(at, m.radius, m.radius);
        break;
    case RenderMark::Circle:
        if (m.radius <= 0.0) break;
        p.setPen(QPen(Q(m.color), 1.0));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(at, m.radius, m.radius);
        break;
    case RenderMark::Crosshair: {
        // On pixel centres, so the 17 x 17 cross stays one crisp pixel wide.
        const QPointF c(std::floor(at.x()) + 0.5, std::floor(at.y()) + 0.5);
        p.setPen(QPen(Q(m.color), 1.0));
        p.drawLine(QPointF(c.x() - m.radius, c.y()), QPointF(c.x() + m.radius, c.y()));
        p.drawLine(QPointF(c.x(), c.y() - m.radius), QPointF(c.x(), c.y() + m.radius));
        break;
    }
    case RenderMark::DeepSky: {
        p.save();
        p.translate(at);
        p.setBrush(Qt::NoBrush);
        QPen pen(Q(m.color), 1.0);
        const double r = m.radius;
        switch (m.kind) {
        case 0:  // planetary nebula: a circle with four rays
            p.setPen(pen);
            p.drawEllipse(QPointF(), r * 0.6, r * 0.6);
            p.drawLine(QPointF(-r, 0), QPointF(-r * 0.6, 0));
            p.drawLine(QPointF(r * 0.6, 0), QPointF(r, 0));
            p.drawLine(QPointF(0, -r), QPointF(0, -r * 0.6));
            p.drawLine(QPointF(0, r * 0.6), QPointF(0, r));
            break;
        case 1:  // diffuse nebula: a square
            p.setPen(pen);
            p.drawRect(QRectF(-r, -r, 2 * r, 2 * r));
            break;
        case 2:  // open cluster: a dotted circle
            pen.setStyle(Qt::DotLine);
            p.setPen(pen);
            p.drawEllipse(QPointF(), r, r);
            break;
        case 3:  // globular cluster: a circle with a cross
            p.setPen(pen);
            p.drawEllipse(QPointF(), r, r);
            p.drawLine(QPointF(-r, 0), QPointF(r, 0));
            p.drawLine(QPointF(0, -r), QPointF(0, r));
            break;
        case 4:  // galaxy: an ellipse at its axis ratio and angle (north up, angle towards east)
            p.setPen(pen);
            p.rotate(-m.rollDeg);
            p.drawEllipse(QPointF(), std::max(1.5, m.halfHeight), r);
            break;
        case 5:  // cluster with nebula: a dotted circle in a square
            p.setPen(pen);
            p.drawRect(QRectF(-r, -r, 2 * r, 2 * r));
            pen.setStyle(Qt::DotLine);
            p.setPen(pen);
            p.drawEllipse(QPointF(), r * 0.8, r * 0.8);
            break;
        default:  // supernova remnant: a dashed circle
            pen.setStyle(Qt::DashLine);
            p.setPen(pen);
            p.drawEllipse(QPointF(), r, r);
            break;
        }
        p.restore();
        break;
    }
    case RenderMark::Moon: {
        // The dark side faintly (earthshine), then the lit part: the bright half disc, with the terminator
        // (half an ellipse) cut out of it for a crescent or added beyond it for a gibbous moon.
        p.save();
        p.translate(at);
        p.rotate(m.brightLimbDeg);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(m.color.r / 4, m.color.g / 4, m.color.b / 4));
        p.drawEllipse(QPointF(), m.radius, m.radius);
        const double r = m.radius, terminator = r * (1.0 - 2.0 * std::clamp(m.litFraction, 0.0, 1.0));
        constexpr int kSteps = 32;
        QPolygonF lit;
        for (int i = 0; i <= kSteps; ++i) {  // the bright limb, from the top through +x to the bottom
            const double a = M_PI * (double(i) / kSteps - 0.5);
            lit << QPointF(r * std::cos(a), r * std::sin(a));
        }
        for (int i = 1; i < kSteps; ++i) {  // the terminator back to the top
            const double a = M_PI * (0.5 - double(i) / kSteps);
            lit << QPointF(terminator * std::cos(a), r * std::sin(a));
        }
        p.setBrush(Q(m.color));
        p.drawPolygon(lit);
        p.restore();
        break;
    }
    case RenderMark::Frame: {
        // The roll turns the frame from north through east, which is counter-clockwise on the chart.
        p.save();
        p.translate(at);
        p.rotate(-m.rollDeg);
        p.setPen(QPen(Q(m.color), 1.0));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(-m.radius, -m.halfHeight, 2.0 * m.radius, 2.0 * m.halfHeight));
        p.restore();
        break;
    }
    }
}

// The union of a layer's polygons, drawn at a quarter of the size and scaled up smoothly, so that its
// edges fade like a photograph's, then laid over the chart at the layer's opacity.
void PaintAreaLayer(QPainter& p, const RenderSnapshot& snap, const RenderAreaLayer& layer)
{
    constexpr int kReduce = 4;
    QImage image(snap.width / kReduce + 2, snap.height / kReduce + 2, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return;
    image.fill(Qt::transparent);
    {
        QPainter ip(&image);
        ip.setRenderHint(QPainter::Antialiasing, true);
        ip.scale(1.0 / kReduce, 1.0 / kReduce);
        ip.setPen(Qt::NoPen);
        ip.setBrush(Q(layer.color));
        // One path, so that the seams where neighbouring areas meet leave no antialiased line; every
        // polygon turned the same way round, so that overlapping ones add up instead of cancelling.
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        for (const auto& polygon : layer.polygons) {
            QPolygonF poly;
            double twiceArea = 0.0;
            for (size_t i = 0; i < polygon.size(); ++i) {
                const ScreenPoint &a = polygon[i], &b = polygon[(i + 1) % polygon.size()];
                twiceArea += a.x * b.y - b.x * a.y;
                poly << QPointF(a.x, a.y);
            }
            if (twiceArea < 0) std::reverse(poly.begin(), poly.end());
            path.addPolygon(poly);
            path.closeSubpath();
        }
        ip.drawPath(path);
    }
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.setOpacity(std::clamp(layer.opacity, 0.0, 1.0));
    p.drawImage(QRectF(0, 0, double(image.width() * kReduce), double(image.height() * kReduce)), image);
    p.restore();
}

}  // namespace

std::vector<PlacedLabel> PlaceLabels(const RenderSnapshot& snap, const QFont& base, QPaintDevice* device)
{
    // Most important first: pick rank, then drawing order (the stars come brightest first).
    std::vector<const RenderMark*> order;
    for (const RenderMark& m : snap.marks)
        if (m.labelSize > 0 && !m.label.empty()) order.push_back(&m);
    std::stable_sort(order.begin(), order.end(), [](const RenderMark* a, const RenderMark* b) { return a->pickRank < b->pickRank; });
    LabelPlacer placer(QRectF(0, 0, snap.width, snap.height));
    std::vector<PlacedLabel> placed;
    QFont font = base;
    int fontSize = -1;
    std::optional<QFontMetricsF> metrics;
    for (const RenderMark* m : order) {
        if (m->labelSize != fontSize) {
            fontSize = m->labelSize;
            font.setPointSizeF(fontSize * 0.75);
            metrics.emplace(font, device);
        }
        const QString text = QString::fromStdString(m->label);
        const QPointF at(m->at.x + m->radius + 2.0, m->at.y - m->radius - 2.0);
        // The box the text covers, with a pixel of air round it so neighbours never touch.
        const QRectF box = metrics->boundingRect(text).translated(at).adjusted(-1.0, -1.0, 1.0, 1.0);
        if (!placer.Place(box)) continue;
        placed.push_back({text, font, at, box, m->labelColor});
    }
    return placed;
}

void PaintSnapshot(QPainter& painter, const RenderSnapshot& snap)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, snap.antialias);
    painter.fillRect(QRectF(0, 0, snap.width, snap.height), Q(snap.background));
    for (const RenderAreaLayer& layer : snap.areas) PaintAreaLayer(painter, snap, layer);
    for (const RenderLine& line : snap.lines) {
        QPolygonF poly;
        for (const ScreenPoint& pt : line.points) poly << QPointF(pt.x, pt.y);
        painter.setPen(QPen(Q(line.color), line.width));
        painter.drawPolyline(poly);
    }
    for (const RenderMark& m : snap.marks)  // sky objects, under the ground
        if (m.shape == RenderMark::Disc || m.shape == RenderMark::DeepSky || m.shape == RenderMark::Moon) PaintMark(painter, m);
    if (snap.ground.size() > 2) {
        QPolygonF horizon;
        for (const ScreenPoint& pt : snap.ground) horizon << QPointF(pt.x, pt.y);
        QPainterPath ground;
        ground.setFillRule(Qt::OddEvenFill);
        if (!snap.groundInside) ground.addRect(QRectF(-1, -1, snap.width + 2, snap.height + 2));
        ground.addPolygon(horizon);
        ground.closeSubpath();
        if (snap.groundHole.size() > 2) {
            QPolygonF hole;
            for (const ScreenPoint& pt : snap.groundHole) hole << QPointF(pt.x, pt.y);
            ground.addPolygon(hole);
            ground.closeSubpath();
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(20, 28, 20, 230));
        painter.drawPath(ground);
    }
    for (const RenderMark& m : snap.marks)
        if (m.shape != RenderMark::Disc && m.shape != RenderMark::DeepSky && m.shape != RenderMark::Moon) PaintMark(painter, m);
    PaintLabels(painter, snap);
    painter.restore();
}

}  // namespace chart
