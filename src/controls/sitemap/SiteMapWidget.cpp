/*
 * Paints an equirectangular world map and turns mouse releases into host callbacks. One linear
 * projection, set by the centre, the scale and the widget's width, serves painting, GeoToPoint and
 * its inverse PointToGeo, so a change to it must be made in all three. Coastlines come from a
 * binary file that is checked in full before its lines are kept. CentreOn, SetMarker and
 * SetDataDir ask for a repaint themselves, whereas SetScale only stores the value, which shows at
 * the next repaint.
 */
#include "SiteMapWidget.h"

#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "IconStrip.h"
#include "OwnerDraw.h"
#include "SiteData.h"
#include "SysColors.h"

namespace {

// Registers the class during static initialisation; the comma expression gives the void call a
// value to initialise the constant with.
const bool registered = (SiteMapRegister(), true);

constexpr char kCoastMagic[8] = {'S', 'D', 'C', 'O', 'A', 'S', 'T', '1'};
constexpr double kCoastPerDegree = 1e5;

// fmod keeps the sign of its argument, so a negative remainder is moved up by one turn: -30 gives
// 330, 725 gives 5.
double Wrap360(double longitude)
{
    double x = std::fmod(longitude, 360.0);
    if (x < 0) x += 360.0;
    return x;
}

// The map's colours: a light chart by day; under a night style a dark one in the style's own colours, so
// that the map does not flood the dark-adapted eye, with coasts and the site marker in colours that read on
// it and apart from each other.
struct MapColours {
    QColor outside{0xDC, 0xE8, 0xF4}, ground{0xF4, 0xF6, 0xF8}, graticule{0xB0, 0xBC, 0xC8};
    QColor coast{0x40, 0x60, 0x40}, marker{0xD0, 0x10, 0x10};
};

QColor ToQ(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
COLORREF Ref(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

// Returns the struct's day colours while the system colours are unchanged; otherwise picks each
// colour from the scheme by brightness and contrast.
MapColours ColoursInForce()
{
    MapColours c;
    if (!AfxSysColorsChanged()) return c;
    // The style's colours from the darkest up: the darkest is the map, the next the area beyond the poles,
    // and the graticule the darkest that still shows as a faint line on the map.
    std::vector<COLORREF> scheme;
    for (int i = 0; i < AFX_SYSCOLOR_COUNT; ++i) {
        // The mask drops the top byte, so that equal colours compare equal and enter the list
        // once.
        const COLORREF colour = GetSysColor(i) & 0xFFFFFF;
        if (std::find(scheme.begin(), scheme.end(), colour) == scheme.end()) scheme.push_back(colour);
    }
    // Contrast against black serves as the brightness key; the stable sort leaves ties in
    // system-colour order.
    auto luminance = [](COLORREF colour) { return AfxContrastRatio(ToQ(colour).rgb(), qRgb(0, 0, 0)); };
    std::stable_sort(scheme.begin(), scheme.end(), [&](COLORREF a, COLORREF b) { return luminance(a) < luminance(b); });
    const COLORREF ground = scheme.front();
    c.ground = ToQ(ground);
    c.outside = ToQ(scheme.size() > 1 ? scheme[1] : ground);
    // This stays the graticule colour when no scheme colour reaches a contrast of 1.5 with the
    // ground.
    c.graticule = c.outside;
    for (COLORREF colour : scheme)
        if (AfxContrastRatio(ToQ(colour).rgb(), c.ground.rgb()) >= 1.5) {
            c.graticule = ToQ(colour);
            break;
        }
    // The inks are read back by position, so the coast must stay first and the marker second.
    const std::vector<AfxGraphInk> inks = AfxGraphInks({Ref(c.coast), Ref(c.marker)}, ground);
    c.coast = ToQ(inks[0].colour);
    c.marker = ToQ(inks[1].colour);
    return c;
}

// Assembles a little-endian value byte by byte, which works for any alignment and host byte order.
uint32_t ReadU32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

void SiteMapRegister()
{
    (void)registered;
    AfxRegisterControlClass(kSiteMapClassId, [](QWidget* parent) -> QWidget* { return new SiteMapWidget(parent); });
}

// The output is emptied first and filled only after the whole file has passed, so each false
// return leaves it empty.
bool SiteReadCoastLines(const QString& path, SiteCoastLines& lines)
{
    lines.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray data = file.readAll();
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData());
    size_t size = static_cast<size_t>(data.size());
    // Twelve bytes are the magic and the line count; testing the size first keeps both reads
    // inside the data.
    if (size < 12 || std::memcmp(p, kCoastMagic, 8) != 0) return false;
    const uint32_t count = ReadU32(p + 8);
    size_t at = 12;
    SiteCoastLines read;
    for (uint32_t i = 0; i < count; ++i) {
        // at never passes size, so this unsigned subtraction cannot wrap.
        if (size - at < 4) return false;
        const uint32_t n = ReadU32(p + at);
        at += 4;
        // Dividing the rest avoids the overflow that n * 8 could have, and bounds the reserve
        // below. With 20 bytes left, two points fit and n = 3 is refused.
        if (n > (size - at) / 8) return false;
        std::vector<QPointF> line;
        line.reserve(n);
        for (uint32_t k = 0; k < n; ++k, at += 8) {
            // The cast to int32_t restores the sign before scaling: 13500000 becomes 135.0
            // degrees.
            const double lon = static_cast<int32_t>(ReadU32(p + at)) / kCoastPerDegree;
            const double lat = static_cast<int32_t>(ReadU32(p + at + 4)) / kCoastPerDegree;
            if (lon < -180.0 || lon > 180.0 || lat < -90.0 || lat > 90.0) return false;
            line.emplace_back(lon, lat);
        }
        read.push_back(std::move(line));
    }
    // Bytes left over after the last line count as damage too.
    if (at != size) return false;
    lines = std::move(read);
    return true;
}

// Properties 2 and 3 both start as the install folder. The data folder stays empty, and no
// coastlines are read, until SetDataDir is called.
SiteMapWidget::SiteMapWidget(QWidget* parent) : QWidget(parent)
{
    m_installDir = QString::fromStdString(SiteDataDir());
    m_properties[2] = m_installDir;
    m_properties[3] = m_installDir;
    setMinimumSize(160, 100);
    setCursor(Qt::CrossCursor);
}

void SiteMapWidget::SetDataDir(const QString& dir)
{
    m_dataDir = dir;
    // The result can be ignored, because a failed read leaves m_coast empty and the map is then
    // drawn without coasts.
    SiteReadCoastLines(dir + "/coast.dat", m_coast);
    update();
}

QVariant SiteMapWidget::Property(int id) const
{
    auto it = m_properties.find(id);
    return it == m_properties.end() ? QVariant() : it->second;
}

// Zero, negative and non-finite scales leave the old one in force; the clamp keeps the
// projection's divisor above zero.
void SiteMapWidget::SetScale(double scale)
{
    if (std::isfinite(scale) && scale > 0) m_scale = std::clamp(scale, 0.1, 1000.0);
}

// A zero-width widget counts as one pixel wide, so callers can divide by the result. At scale 1, a
// width of 720 gives 2.
double SiteMapWidget::PixelsPerDegree() const { return m_scale * std::max(width(), 1) / 360.0; }

// Leaves both outputs untouched when it returns false. In a 720 x 360 widget at scale 1, centred
// on (135, 35), point (400, 150) gives longitude 135 + 40 / 2 = 155 and latitude 35 + 30 / 2 = 50.
bool SiteMapWidget::PointToGeo(QPoint point, double& longitude, double& latitude) const
{
    const double ppd = PixelsPerDegree();
    const double lat = m_centreLat - (point.y() - height() / 2.0) / ppd;
    if (lat > 90.0 || lat < -90.0) return false;
    longitude = Wrap360(m_centreLon + (point.x() - width() / 2.0) / ppd);
    latitude = lat;
    return true;
}

QPointF SiteMapWidget::GeoToPoint(double longitude, double latitude) const
{
    const double ppd = PixelsPerDegree();
    // Takes the shorter way round: from centre 350, longitude 10 gives +20, while 330 gives 340
    // and then -20.
    double dx = Wrap360(longitude - m_centreLon);
    if (dx > 180.0) dx -= 360.0;
    return {width() / 2.0 + dx * ppd, height() / 2.0 - (latitude - m_centreLat) * ppd};
}

void SiteMapWidget::CentreOn(double longitude, double latitude)
{
    if (!std::isfinite(longitude) || !std::isfinite(latitude)) return;
    m_centreLon = Wrap360(longitude);
    m_centreLat = std::clamp(latitude, -90.0, 90.0);
    update();
}

void SiteMapWidget::SetMarker(const SiteMarker& marker)
{
    m_marker = marker;
    m_marker.longitude = Wrap360(marker.longitude);
    m_hasMarker = true;
    update();
}

bool SiteMapWidget::TerrainHeight(double, double, int& height) const
{
    height = 0;
    return false;
}

void SiteMapWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const MapColours colours = ColoursInForce();
    p.fillRect(rect(), colours.outside);
    const double ppd = PixelsPerDegree();
    const double west = m_centreLon - width() / 2.0 / ppd;
    const double east = m_centreLon + width() / 2.0 / ppd;
    // Unlike GeoToPoint this does not wrap, so a coastline running past the widget's edge stays in
    // one piece; the shift selects the copy of the world.
    auto x = [&](double lon, double shift) { return width() / 2.0 + (lon + shift - m_centreLon) * ppd; };
    auto y = [&](double lat) { return height() / 2.0 - (lat - m_centreLat) * ppd; };
    // The copies of the world that reach into the view.
    std::vector<double> shifts;
    // Longitudes in a copy run from s - 180 to s + 180, hence the half-turn margins. A view from
    // -45 to 315 gives shifts -360, 0 and 360.
    for (double s = std::floor((west - 180.0) / 360.0) * 360.0; s <= east + 180.0; s += 360.0) shifts.push_back(s);

    // Land area outside the poles is blank; the map's own area is a lighter ground.
    p.fillRect(QRectF(QPointF(0, y(90)), QPointF(width(), y(-90))).intersected(QRectF(rect())), colours.ground);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(colours.graticule, 1));
    for (double shift : shifts) {
        for (int lon = -180; lon <= 180; lon += 15) p.drawLine(QPointF(x(lon, shift), y(90)), QPointF(x(lon, shift), y(-90)));
    }
    for (int lat = -90; lat <= 90; lat += 15) p.drawLine(QPointF(0, y(lat)), QPointF(width(), y(lat)));
    p.setPen(QPen(colours.coast, 1));
    for (double shift : shifts) {
        for (const auto& line : m_coast) {
            if (line.size() < 2) continue;
            QPainterPath path;
            path.moveTo(x(line[0].x(), shift), y(line[0].y()));
            for (size_t i = 1; i < line.size(); ++i) {
                // A step across the date line starts a new piece.
                if (std::abs(line[i].x() - line[i - 1].x()) > 180.0) path.moveTo(x(line[i].x(), shift), y(line[i].y()));
                else path.lineTo(x(line[i].x(), shift), y(line[i].y()));
            }
            p.drawPath(path);
        }
    }
    if (m_hasMarker) {
        const QPointF c = GeoToPoint(m_marker.longitude, m_marker.latitude);
        p.setPen(QPen(colours.marker, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, 5, 5);
        p.drawLine(c - QPointF(9, 0), c + QPointF(9, 0));
        p.drawLine(c - QPointF(0, 9), c + QPointF(0, 9));
    }
    // The frame comes last, to lie over the map, and without antialiasing, to stay sharp. The
    // rectangle is one pixel smaller because drawRect's outline reaches one pixel further right
    // and down.
    p.setPen(palette().color(QPalette::Mid));
    p.setBrush(Qt::NoBrush);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// Buttons are reported as 1, 2 and 4, and any other as 0; the modifiers combine as bits, so Shift
// with Alt gives 5. onMouseUp must run before onClick, since the host needs the release point by
// then.
void SiteMapWidget::mouseReleaseEvent(QMouseEvent* event)
{
    short button = 0;
    if (event->button() == Qt::LeftButton) button = 1;
    else if (event->button() == Qt::RightButton) button = 2;
    else if (event->button() == Qt::MiddleButton) button = 4;
    short shift = 0;
    if (event->modifiers() & Qt::ShiftModifier) shift |= 1;
    if (event->modifiers() & Qt::ControlModifier) shift |= 2;
    if (event->modifiers() & Qt::AltModifier) shift |= 4;
    const QPoint at = event->position().toPoint();
    if (onMouseUp) onMouseUp(button, shift, at.x(), at.y());
    if (button == 1 && onClick) onClick();
}
