// The time-zone map: which zone holds a point of the Earth, read from a colour-coded world picture of
// 720 x 360 pixels (left edge 22.5 degrees west, top edge 90 degrees north, half a degree a pixel) whose
// colours are looked up in a fixed table of zone offsets. The picture is "zones.png" of the site data
// folder (tools/site-data); without it the map is drawn in the nautical zones of 15-degree bands.
#pragma once

#include <QImage>
#include <QString>

#include "WinTypes.h"

class CWnd;

struct TimeZoneColour {
    double hours;
    unsigned char red, green, blue;
};

class CTimeZone {
public:
    static constexpr int kWidth = 720;
    static constexpr int kHeight = 360;
    // The zone colours, ended by the row of offset -999.0.
    static const TimeZoneColour kColours[];

    CTimeZone();
    virtual ~CTimeZone();

    // Loads the zone picture of the site data folder (or draws the nautical bands without it); once,
    // before the first lookup. The window is not needed.
    BOOL Create(CWnd* window);
    // The same from a given picture file; a missing or unreadable file, or one of another size, gives the
    // nautical bands. FALSE when the bands are used.
    BOOL CreateFromFile(const QString& path);

    // The zone offset in hours east of UT at a place (degrees east, -180..360; degrees north), 0.0 where
    // the place's colour is in no row, outside the map, or before Create.
    double GetTimeZone(double longitude, double latitude) const;

    // Pixel of a place; false when it lies outside the picture.
    static bool PixelOf(double longitude, double latitude, int& column, int& row);
    // The nautical zone of a longitude: 15-degree bands centred on multiples of 15, -12 and +12 meeting at
    // the date line.
    static double NauticalZone(double longitude);
    // The nautical bands drawn in the table's colours.
    static QImage NauticalMap();

    bool HasPicture() const { return !m_surface.isNull(); }
    bool FromFile() const { return m_fromFile; }

private:
    QImage m_surface;
    bool m_fromFile = false;
};
