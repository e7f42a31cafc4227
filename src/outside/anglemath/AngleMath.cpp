#include "AngleMath.h"

#include <cmath>

namespace {

constexpr double kRad = 3.14159265358979323846 / 180.0;

// Splits a nonnegative value into whole units, whole sixtieths and the rest in 3600ths, never 60.
void Split60(double v, int* whole, int* minutes, double* seconds)
{
    double w = std::floor(v);
    double minutesAll = (v - w) * 60.0;
    double m = std::floor(minutesAll);
    if (m >= 60.0) {  // v - w rounded up to 1 in the product
        m = 59.0;
    }
    double s = (minutesAll - m) * 60.0;
    if (s >= 60.0) {
        s = std::nextafter(60.0, 0.0);
    }
    if (s < 0.0) {
        s = 0.0;
    }
    if (whole) *whole = static_cast<int>(w);
    if (minutes) *minutes = static_cast<int>(m);
    if (seconds) *seconds = s;
}

// Haversine distance and position angle of point 2 from point 1, all in degrees.
void DistanceAndAngle(double ra1, double dec1, double ra2, double dec2, double* distance, double* angle)
{
    const double d1 = dec1 * kRad, d2 = dec2 * kRad, da = (ra2 - ra1) * kRad;
    if (distance) {
        const double sd = std::sin((d2 - d1) / 2.0), sa = std::sin(da / 2.0);
        double h = sd * sd + std::cos(d1) * std::cos(d2) * sa * sa;
        h = h < 0.0 ? 0.0 : (h > 1.0 ? 1.0 : h);
        *distance = 2.0 * std::asin(std::sqrt(h)) / kRad;
    }
    if (angle) {
        const double y = std::sin(da) * std::cos(d2);
        const double x = std::cos(d1) * std::sin(d2) - std::sin(d1) * std::cos(d2) * std::cos(da);
        *angle = (x == 0.0 && y == 0.0) ? 0.0 : degmal(std::atan2(y, x) / kRad);
    }
}

}  // namespace

double degmal(double angle)
{
    if (!std::isfinite(angle)) {
        return 0.0;
    }
    double r = std::fmod(angle, 360.0);
    if (r < 0.0) {
        r += 360.0;
    }
    if (r >= 360.0) {  // a tiny negative remainder plus 360 rounds to 360
        r = 0.0;
    }
    return r;
}

void HourTo60(double hours, int* h, int* m, double* s)
{
    if (!std::isfinite(hours)) {
        hours = 0.0;
    }
    const bool negative = hours < 0.0;
    int wh = 0, wm = 0;
    double ws = 0.0;
    Split60(std::fabs(hours), &wh, &wm, &ws);
    if (negative) {  // every field carries the sign, as a truncating split gives
        wh = -wh;
        wm = -wm;
        ws = -ws;
    }
    if (h) *h = wh;
    if (m) *m = wm;
    if (s) *s = ws;
}

void DegTo60(double degrees, int* sign, int* d, int* m, double* s)
{
    if (!std::isfinite(degrees)) {
        degrees = 0.0;
    }
    if (sign) *sign = degrees < 0.0 ? -1 : 1;
    Split60(std::fabs(degrees), d, m, s);
}

void Deg2Point(double ra1, double dec1, double ra2, double dec2, double* distance, double* angle)
{
    DistanceAndAngle(ra1, dec1, ra2, dec2, distance, angle);
}

void AdToPaDist(const tagAD* origin, const tagAD* end, double* positionAngle, double* distance)
{
    if (!origin || !end) {
        return;
    }
    DistanceAndAngle(origin->a, origin->b, end->a, end->b, distance, positionAngle);
}
