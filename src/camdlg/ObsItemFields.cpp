/*
 * Splits signed angles and time zones into whole units, minutes and a sign flag, and joins them
 * again.
 */
#include "ObsItemFields.h"

#include <cmath>

CDegreeMinutes SplitDegrees(double value)
{
    CDegreeMinutes out;
    const double magnitude = std::fabs(value);
    // The sign is kept apart because -0.5 has 0 whole degrees, which cannot carry it.
    out.negative = value < 0;
    out.degrees = static_cast<int>(magnitude);
    const double minutes = (magnitude - out.degrees) * 60.0;
    // The step is chosen before rounding, so 9.996 is rounded to hundredths and becomes 10.0.
    const double scale = minutes >= 10.0 ? 10.0 : minutes >= 1.0 ? 100.0 : 1000.0;
    out.minutes = std::floor(minutes * scale + 0.5) / scale;
    if (out.minutes >= 60.0) {
        out.degrees += 1;
        out.minutes -= 60.0;
    }
    return out;
}

double CombineDegrees(int degrees, double minutes, int negative)
{
    const double value = degrees + minutes / 60.0;
    // The sign covers the whole sum: 12, 30 and 1 give -12.5.
    return negative ? -value : value;
}

CZoneHourMinutes SplitZone(double zone)
{
    CZoneHourMinutes out;
    const double magnitude = std::fabs(zone);
    out.negative = zone < 0;
    out.hours = static_cast<int>(magnitude);
    // A zone combined from whole minutes comes back to those minutes despite the binary fraction.
    out.minutes = static_cast<int>((magnitude - out.hours) * 60.0 + 1e-6);
    // The small addition above can lift 59.9999995 to 60, which must carry into the hours.
    if (out.minutes >= 60) {
        out.hours += 1;
        out.minutes -= 60;
    }
    return out;
}

double CombineZone(int hours, int minutes, int negative)
{
    const double value = hours + minutes / 60.0;
    return negative ? -value : value;
}
