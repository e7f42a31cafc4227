// Degree-and-minute and hour-and-minute forms of a site's longitude, latitude and time zone, as the site
// entry dialog shows and reads them.
#pragma once

struct CDegreeMinutes {
    int degrees = 0;     // whole degrees of the magnitude
    double minutes = 0;  // arc minutes, rounded to 0.1 (10 and more), 0.01 (1..10) or 0.001 (below 1)
    int negative = 0;    // west or south
};

struct CZoneHourMinutes {
    int hours = 0;
    int minutes = 0;  // whole minutes, truncated
    int negative = 0;
};

// Minutes that round to 60 carry into the degrees (135.99999 gives 136 degrees 0 minutes).
CDegreeMinutes SplitDegrees(double value);
double CombineDegrees(int degrees, double minutes, int negative);
CZoneHourMinutes SplitZone(double zone);
double CombineZone(int hours, int minutes, int negative);
