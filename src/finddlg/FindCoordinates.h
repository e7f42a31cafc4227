// The coordinate kind of the object search: the six coordinate systems, the typed fields of a position,
// their checks and the search text. No window here: the dialog reads and writes the fields.
#pragma once

#include "AngleMath.h"  // tagAD
#include "FwString.h"

struct FindCoordSystem {
    int radio;                // the system's radio in the search dialog
    int code;                 // the system code of ephcalc Coordinates
    const char* constructor;  // the chart's coordinate constructor
    bool hours;               // the first coordinate is typed in hours (the equatorial systems)
};

// The system of a radio, or null for an unknown radio.
const FindCoordSystem* FindCoordSystemOf(int radio);
const FindCoordSystem* FindCoordSystemOfCode(int code);

// The typed fields of a position: the first coordinate in hours (or degrees), minutes and seconds; the
// second as sign, degrees, minutes and whole seconds.
struct FindCoordFields {
    int firstWhole = 0;
    int firstMinute = 0;
    double firstSecond = 0.0;
    bool negative = false;
    int secondDeg = 0;
    int secondMinute = 0;
    int secondSecond = 0;
};

// Splits a position (degrees; right ascension in degrees) into the fields of system code. The shown
// seconds carry into the minutes and the minutes into the hours or degrees, so a shown position always
// passes the check.
FindCoordFields FindCoordSplit(const tagAD& position, int code);

// Checks the fields for the system of radio: 0 with the position (degrees) when they are in range, else
// the string id of the message for the field at fault.
int FindCoordCheck(const FindCoordFields& fields, int radio, tagAD* position);

// "Equatorial(5.588139,-5.391111)": the constructor of the system with the first coordinate in hours for
// the equatorial systems, degrees otherwise.
CString FindCoordSearchText(int radio, const tagAD& position);

// The spin limits of the fields for a system: first whole, first seconds (tenths for the hour systems).
struct FindCoordLimits {
    int firstWholeMax;
    int firstSecondMax;  // 599 tenths for the hour systems, 60 whole seconds for the degree systems
    bool secondsInTenths;
};
FindCoordLimits FindCoordLimitsOf(int radio);

// One spin step of a whole-number field, up or down, kept in
// [low, high].
int FindCoordStep(int value, bool up, int low, int high);
// One spin step of the hour systems' seconds text: tenths up or down within 0.0 .. 59.9.
CString FindCoordStepTenths(const char* text, bool up);
