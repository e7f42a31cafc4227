#include "IconStrip.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include "Resources.h"

namespace {

QPixmap Render(QSvgRenderer& svg, const QRectF& part, QSize size, qreal ratio)
{
    QPixmap pixmap(size * ratio);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.setViewBox(part);
        svg.render(&painter, QRectF(QPointF(0, 0), QSizeF(size * ratio)));
    }
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

}  // namespace

std::vector<QIcon> AfxCutIconStrip(const QString& svgPath, QSize cell)
{
    std::vector<QIcon> icons;
    QSvgRenderer svg(svgPath);
    if (!svg.isValid() || cell.isEmpty()) return icons;
    const QSizeF whole = svg.viewBoxF().size();
    for (int x = 0; x + cell.width() <= whole.width() + 0.01; x += cell.width()) {
        const QRectF part(x, 0, cell.width(), cell.height());
        QIcon icon;
        for (qreal ratio : {1.0, 2.0}) icon.addPixmap(Render(svg, part, cell, ratio));
        icons.push_back(icon);
    }
    return icons;
}

QIcon AfxIconOnDarkGround(const QIcon& icon, QSize size)
{
    QIcon out;
    for (qreal ratio : {1.0, 2.0}) {
        QImage image = icon.pixmap(size, ratio).toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(line[x]) == 0) continue;
                QColor c = QColor::fromRgba(line[x]);
                const float l = c.lightnessF();
                if (l >= 0.4f) continue;
                c.setHslF(c.hslHueF(), c.hslSaturationF(), 0.85f - l, c.alphaF());
                line[x] = c.rgba();
            }
        }
        QPixmap pixmap = QPixmap::fromImage(image);
        pixmap.setDevicePixelRatio(image.devicePixelRatio());
        out.addPixmap(pixmap);
    }
    return out;
}

QIcon AfxLoadSvgIcon(const QString& svgPath)
{
    QSvgRenderer svg(svgPath);
    if (!svg.isValid()) return {};
    const QRectF all = svg.viewBoxF();
    QIcon icon;
    for (int side : {16, 24, 32, 48, 64, 128}) icon.addPixmap(Render(svg, all, QSize(side, side), 1.0));
    return icon;
}

QIcon AfxLoadFrameIcon(UINT resourceId)
{
    const CString path = CResourceRegistry::Instance().FindFile(("icons/" + std::to_string(resourceId) + ".svg").c_str());
    if (path.IsEmpty()) return {};
    return AfxLoadSvgIcon(QString::fromUtf8(path.GetString()));
}
