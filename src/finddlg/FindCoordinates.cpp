/*
 * Converts positions between degrees and the fields a user types, and builds the chart's search
 * text from them. kSystems ties each radio to its system code, constructor name and unit, and the
 * other functions look their rules up there. FindCoordSplit turns degrees into fields,
 * FindCoordCheck validates fields and turns them back, and the step functions serve the spin
 * buttons. Nothing is kept between calls.
 */
#include "FindCoordinates.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include "FwNumbers.h"

namespace {

const FindCoordSystem kSystems[] = {
    {1021, 2, "Equatorial", true},      {1022, 5, "EquatorialDate", true}, {1020, 3, "EquatorialB1950", true},
    {1019, 6, "Ecliptic", false},       {1023, 7, "Galactic", false},      {1026, 1, "Horizontal", false},
};

// Messages per family, in the order of the checks: first whole, minutes, seconds; second degrees, minutes,
// seconds; then the one for more than 90 degrees.
struct Messages {
    int field[6];
    int beyond90;
};
const Messages kEquatorial = {{15628, 15629, 15691, 15626, 15627, 15692}, 15621};
const Messages kEcliptic = {{15624, 15625, 15697, 15622, 15623, 15698}, 15620};
const Messages kGalactic = {{15632, 15633, 15695, 15630, 15631, 15696}, 15619};
const Messages kHorizontal = {{15635, 15636, 15693, 15637, 15638, 15694}, 15634};

// The three equatorial systems, codes 2, 5 and 3, share the default set of messages.
const Messages& MessagesOf(const FindCoordSystem& system)
{
    switch (system.code) {
    case 6: return kEcliptic;
    case 7: return kGalactic;
    case 1: return kHorizontal;
    default: return kEquatorial;
    }
}

}  // namespace

const FindCoordSystem* FindCoordSystemOf(int radio)
{
    for (const FindCoordSystem& s : kSystems)
        if (s.radio == radio) return &s;
    return nullptr;
}

const FindCoordSystem* FindCoordSystemOfCode(int code)
{
    for (const FindCoordSystem& s : kSystems)
        if (s.code == code) return &s;
    return nullptr;
}

FindCoordFields FindCoordSplit(const tagAD& position, int code)
{
    // For -5.391111 the second coordinate becomes negative, 5, 23 and 28: 0.391111 degrees are
    // 23.4667 minutes, and the remaining 27.9996 seconds round to 28.
    FindCoordFields f;
    // second coordinate: whole seconds, carried so that 60 never shows
    const double a = std::fabs(position.b);
    // The sign needs its own flag, since whole degrees of 0 could not carry it for a position such
    // as -0.5.
    f.negative = position.b < 0.0;
    f.secondDeg = static_cast<int>(std::floor(a));
    const double am = 60.0 * (a - f.secondDeg);
    f.secondMinute = static_cast<int>(std::floor(am));
    f.secondSecond = static_cast<int>(std::floor(60.0 * (am - f.secondMinute) + 0.5));
    if (f.secondSecond >= 60) {
        f.secondSecond = 0;
        ++f.secondMinute;
    }
    if (f.secondMinute >= 60) {
        f.secondMinute = 0;
        ++f.secondDeg;
    }

    const FindCoordSystem* system = FindCoordSystemOfCode(code);
    const bool hours = !system || system->hours;
    double first = std::fmod(position.a, 360.0);
    if (first < 0.0) first += 360.0;
    const double value = hours ? first / 15.0 : first;
    // The carry starts where the shown seconds would round up to 60: 59.95 with one decimal, 59.5
    // with none. In hours, 359.99999 degrees give 23, 59 and 59.9976, which carries through to 0,
    // 0 and 0.
    const double carryAt = hours ? 59.95 : 59.5;
    const int wrapAbove = hours ? 23 : 359;
    f.firstWhole = static_cast<int>(std::floor(value));
    const double vm = 60.0 * (value - f.firstWhole);
    f.firstMinute = static_cast<int>(std::floor(vm));
    f.firstSecond = 60.0 * (vm - f.firstMinute);
    if (f.firstSecond >= carryAt) {
        f.firstSecond = 0.0;
        ++f.firstMinute;
    }
    if (f.firstMinute > 59) {
        f.firstMinute = 0;
        ++f.firstWhole;
    }
    if (f.firstWhole > wrapAbove) f.firstWhole = 0;
    return f;
}

int FindCoordCheck(const FindCoordFields& f, int radio, tagAD* position)
{
    const FindCoordSystem* system = FindCoordSystemOf(radio);
    if (!system) system = FindCoordSystemOf(1021);
    const Messages& m = MessagesOf(*system);
    const int firstMax = system->hours ? 23 : 359;
    // The checks do not stop at the first fault, so the last field out of range decides the
    // message: minutes of 75 together with degrees of 95 report the degrees.
    int message = 0;
    if (f.firstWhole < 0 || f.firstWhole > firstMax) message = m.field[0];
    if (f.firstMinute < 0 || f.firstMinute > 59) message = m.field[1];
    // Written as a negated range so that a value that is not a number fails too.
    if (!(f.firstSecond >= 0.0 && f.firstSecond <= 60.0)) message = m.field[2];
    if (f.secondDeg < 0 || f.secondDeg > 90) message = m.field[3];
    if (f.secondMinute < 0 || f.secondMinute > 59) message = m.field[4];
    if (f.secondSecond < 0 || f.secondSecond > 59) message = m.field[5];
    if (message) return message;
    if (f.secondDeg == 90 && f.secondMinute >= 1) return m.beyond90;
    if (position) {
        double first = f.firstWhole + f.firstMinute / 60.0 + f.firstSecond / 3600.0;
        double second = f.secondDeg + f.secondMinute / 60.0 + f.secondSecond / 3600.0;
        // The sign is applied to the finished sum, so minutes and seconds count in the same
        // direction as the degrees.
        if (f.negative) second = -second;
        // Positions are in degrees: 5 h 35 m 17.3 s is 5.588139 hours and becomes 83.822083, which
        // FindCoordSearchText divides by 15 again.
        if (system->hours) first *= 15.0;
        position->a = first;
        position->b = second;
    }
    return 0;
}

CString FindCoordSearchText(int radio, const tagAD& position)
{
    const FindCoordSystem* system = FindCoordSystemOf(radio);
    if (!system) system = FindCoordSystemOf(1021);
    CString text;
    text.Format("%s(%f,%f)", system->constructor, system->hours ? position.a / 15.0 : position.a, position.b);
    return text;
}

FindCoordLimits FindCoordLimitsOf(int radio)
{
    const FindCoordSystem* system = FindCoordSystemOf(radio);
    // An unknown radio gets the hour limits, in line with FindCoordCheck, which falls back to
    // radio 1021.
    if (!system || system->hours) return {23, 599, true};
    return {359, 60, false};
}

int FindCoordStep(int value, bool up, int low, int high)
{
    return std::clamp(up ? value + 1 : value - 1, low, high);
}

CString FindCoordStepTenths(const char* text, bool up)
{
    // The small addition keeps a product just under a whole number from losing a tenth when
    // truncated. "17.3" stepped up goes from 173 to 174 and gives "17.4"; "59.9" stays.
    const int tenths = static_cast<int>(FwAtof(text ? text : "") * 10.0 + 1e-6);
    const int value = FindCoordStep(tenths, up, 0, 599);
    CString out;
    out.Format("%.1f", value * 0.1);
    return out;
}
