// The observatory map: an equirectangular world map with a graticule every 15 degrees, the coastlines of
// the data folder's "coast.dat" when it is there, and the site marker. Longitudes are degrees east in
// 0..360 in every call (negative values are taken modulo 360), latitudes degrees north.
//
// The view: at scale 1 the whole width of the widget spans 360 degrees; scale s shows 360 / s degrees,
// centred on the point given to CentreOn. A click reports MouseUp (button, shift state, x, y) and then
// Click; the host turns the last release point into a place with PointToGeo.
//
// Coastline file: "SDCOAST1", then a little-endian uint32 line count and per line a uint32 point count
// followed by that many pairs of int32 longitude and latitude in 1e-5 degrees (longitude -180..180).
// A damaged file draws no coastlines. No elevation grid is shipped: TerrainHeight answers false and 0.
#pragma once

#include <QPointF>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

constexpr const char* kSiteMapClassId = "{6B1E0C2A-0000-4000-8000-0000000000D1}";

struct SiteMarker {
    QString name;
    double longitude = 0;
    double latitude = 0;
    int height = 0;
};

using SiteCoastLines = std::vector<std::vector<QPointF>>;  // x longitude, y latitude (degrees)

// Reads a coastline file; false (and no lines) when it is missing or damaged.
bool SiteReadCoastLines(const QString& path, SiteCoastLines& lines);

class SiteMapWidget : public QWidget {
public:
    explicit SiteMapWidget(QWidget* parent = nullptr);

    // Folders: the install folder (properties 2 and 3), the data folder with the coastlines (3 after the
    // host appended "data") and the elevation folder (5).
    QString InstallDir() const { return m_installDir; }
    void SetDataDir(const QString& dir);
    QString DataDir() const { return m_dataDir; }
    void SetElevationDir(const QString& dir) { m_elevationDir = dir; }
    QString ElevationDir() const { return m_elevationDir; }
    bool HasCoastLines() const { return !m_coast.empty(); }

    void SetScale(double scale);
    double Scale() const { return m_scale; }
    void Redraw() { update(); }
    // The place under a widget point; false where the point lies beyond a pole.
    bool PointToGeo(QPoint point, double& longitude, double& latitude) const;
    // The widget point of a place (the copy of the world nearest the centre).
    QPointF GeoToPoint(double longitude, double latitude) const;
    void CentreOn(double longitude, double latitude);
    double CentreLongitude() const { return m_centreLon; }
    double CentreLatitude() const { return m_centreLat; }
    void SetMarker(const SiteMarker& marker);
    bool HasMarker() const { return m_hasMarker; }
    const SiteMarker& Marker() const { return m_marker; }
    // Terrain height in metres; always writes height (0 when unknown).
    bool TerrainHeight(double longitude, double latitude, int& height) const;

    // The display properties the host sets; kept, and read back by the host where it asks.
    void SetProperty(int id, const QVariant& value) { m_properties[id] = value; }
    QVariant Property(int id) const;

    // Events.
    std::function<void()> onClick;
    std::function<void(short button, short shift, long x, long y)> onMouseUp;
    std::function<void(int, long)> onPositionMoved;
    std::function<void(long, short, const QString&, bool& cancel)> onProgress;

    QSize sizeHint() const override { return {480, 300}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double PixelsPerDegree() const;

    QString m_installDir;
    QString m_dataDir;
    QString m_elevationDir;
    double m_scale = 1.0;
    double m_centreLon = 135.0;
    double m_centreLat = 35.0;
    SiteMarker m_marker;
    bool m_hasMarker = false;
    SiteCoastLines m_coast;
    std::map<int, QVariant> m_properties;
};

// Registers the class id with the framework's control registry (again is harmless).
void SiteMapRegister();
