/*
 * Finds the time zone of a place by turning it into a pixel of a world picture and matching that
 * pixel's exact colour against kColours. When CreateFromFile cannot use the given picture it draws
 * the nautical bands in the same colours, so GetTimeZone works alike on either.
 */
#include "TimeZone.h"

#include <cmath>

#include "SiteData.h"

const TimeZoneColour CTimeZone::kColours[] = {
    {-1.0, 0, 255, 255},    {0.0, 0, 0, 255},       {1.0, 255, 0, 255},     {2.0, 255, 0, 0},
    {3.0, 255, 255, 0},     {3.5, 127, 191, 127},   {4.0, 0, 255, 0},       {4.5, 191, 191, 127},
    {5.0, 0, 127, 255},     {5.5, 191, 127, 127},   {5.75, 127, 127, 191},  {6.0, 127, 0, 255},
    {6.5, 127, 191, 191},   {7.0, 255, 0, 127},     {8.0, 255, 127, 0},     {9.0, 127, 255, 0},
    {9.5, 63, 63, 63},      {10.0, 0, 255, 127},    {11.0, 0, 127, 127},    {12.0, 0, 0, 127},
    {13.0, 127, 127, 127},  {-12.0, 127, 255, 255}, {-11.0, 127, 127, 255}, {-10.0, 255, 127, 255},
    {-9.0, 255, 127, 127},  {-8.0, 255, 255, 127},  {-7.0, 127, 255, 127},  {-6.0, 127, 191, 255},
    {-5.0, 191, 127, 255},  {-4.0, 255, 127, 191},  {-3.5, 191, 191, 191},  {-3.0, 191, 255, 127},
    {-2.0, 127, 255, 191},  {8.75, 191, 127, 0},    {10.5, 0, 191, 63},     {12.75, 63, 0, 127},
    {14.0, 191, 0, 63},     {-9.5, 255, 191, 63},   {-999.0, 0, 0, 0},
};

CTimeZone::CTimeZone() = default;
CTimeZone::~CTimeZone() = default;

BOOL CTimeZone::Create(CWnd*)
{
    return CreateFromFile(QString::fromStdString(SiteDataDir()) + "/zones.png");
}

BOOL CTimeZone::CreateFromFile(const QString& path)
{
    QImage picture(path);
    // Another size is refused because PixelOf computes with kWidth and kHeight, not with the
    // picture's own size.
    m_fromFile = !picture.isNull() && picture.width() == kWidth && picture.height() == kHeight;
    m_surface = m_fromFile ? picture.convertToFormat(QImage::Format_RGB888) : NauticalMap();
    return m_fromFile ? TRUE : FALSE;
}

bool CTimeZone::PixelOf(double longitude, double latitude, int& column, int& row)
{
    if (!std::isfinite(longitude) || !std::isfinite(latitude)) return false;
    // Into -22.5 .. 337.5, so the picture's left edge is 22.5 degrees west.
    double x = std::fmod(longitude + 22.5, 360.0);
    // fmod keeps the sign: -100 gives -77.5, then 282.5, which is column 565.
    if (x < 0) x += 360.0;
    // A tiny negative x can round to 360.0 after the addition; the remainder turns column 720 into
    // 0.
    column = static_cast<int>(kWidth * x / 360.0) % kWidth;
    const double y = kHeight * (90.0 - latitude) / 180.0;
    // The range is half open: latitude 90 is row 0, while -90 gives 360 and counts as outside.
    if (y < 0 || y >= kHeight) return false;
    row = static_cast<int>(y);
    return true;
}

double CTimeZone::GetTimeZone(double longitude, double latitude) const
{
    int column = 0, row = 0;
    if (m_surface.isNull() || !PixelOf(longitude, latitude, column, row)) return 0.0;
    const QRgb c = m_surface.pixel(column, row);
    for (const TimeZoneColour* z = kColours; z->hours != -999.0; ++z) {
        if (qRed(c) == z->red && qGreen(c) == z->green && qBlue(c) == z->blue) return z->hours;
    }
    return 0.0;
}

double CTimeZone::NauticalZone(double longitude)
{
    double x = std::fmod(longitude, 360.0);
    if (x < 0) x += 360.0;
    if (x >= 180.0) x -= 360.0;  // -180 .. 180
    // For -100 this is floor(-92.5 / 15) = -7; for 180, already folded to -180, it is -12.
    const double zone = std::floor((x + 7.5) / 15.0);
    return zone > 12.0 ? -12.0 : zone;
}

QImage CTimeZone::NauticalMap()
{
    QImage image(kWidth, kHeight, QImage::Format_RGB888);
    for (int c = 0; c < kWidth; ++c) {
        // Takes the middle of each half-degree column: column 0 stands for -22.25.
        const double zone = NauticalZone(-22.5 + (c + 0.5) / 2.0);
        QRgb colour = qRgb(255, 255, 255);
        for (const TimeZoneColour* z = kColours; z->hours != -999.0; ++z) {
            if (z->hours == zone) {
                colour = qRgb(z->red, z->green, z->blue);
                break;
            }
        }
        for (int r = 0; r < kHeight; ++r) image.setPixel(c, r, colour);
    }
    return image;
}
