/*
 * Formats a position for the target line by rounding it to whole printed steps first and splitting
 * it afterwards.
 */
#include "ChartTargetText.h"

#include <cmath>

namespace {

// Whole units and minutes rounded to the printed decimals, the minutes below 60.
void Split(double value, double resolution, int* whole, double* minutes)
{
    // Rounding before the split is what carries the minutes: 5.99995 hours at 0.01 gives 36000
    // steps, 6000 to the hour, so 6 and 0.00, not 5 and 60.00.
    const double steps = std::floor(value * 60.0 / resolution + 0.5);
    const double perUnit = 60.0 / resolution;
    *whole = static_cast<int>(std::floor(steps / perUnit));
    *minutes = (steps - *whole * perUnit) * resolution;
}

}  // namespace

CString ChartTargetRa(double hours)
{
    CString text;
    if (!(hours >= 0.0 && hours <= 24.0)) return text;
    int h = 0;
    double m = 0;
    Split(hours, 0.01, &h, &m);
    // Both 24.0 and a value that rounds up to it, such as 23.99995, are shown as 00h00.00m.
    if (h >= 24) h -= 24;
    text.Format("%02dh%05.2fm", h, m);
    return text;
}

CString ChartTargetDec(double degrees)
{
    CString text;
    if (!(degrees >= -90.0 && degrees <= 90.0)) return text;
    int d = 0;
    double m = 0;
    // The sign is printed apart from the number, because -0.5 has 0 whole degrees and would lose
    // its minus.
    Split(std::fabs(degrees), 0.1, &d, &m);
    text.Format("%s%02dﾟ%04.1f' ", degrees < 0 ? "-" : "+", d, m);
    return text;
}
