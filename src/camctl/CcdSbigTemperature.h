// Thermistor tables of the SBIG cameras: temperatures reach and leave the driver as 12-bit A/D values of
// the thermistor bridges. Each table maps an A/D value to tenths of a degree Celsius and falls as the
// A/D value rises (entry 0 is 10000, a value no thermistor reads).
#pragma once

class CSbigThermistor {
public:
    static constexpr int kEntries = 4096;
    static constexpr int kLimitTenths = 1500;  // set points are limited to -150.0 .. 150.0 degrees

    static int CcdTenths(int ad);      // CCD thermistor
    static int AmbientTenths(int ad);  // ambient thermistor
    // Tenths of the target, rounded to the nearest tenth (halves away from zero) and limited to
    // -1500 .. 1500.
    static int TargetTenths(float targetC);
    // The smallest A/D value whose CCD table entry is at or below tenths.
    static int CcdSetPoint(int tenths);
};
