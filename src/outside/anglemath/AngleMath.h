// Angle routines shared by the catalogue readers, the matcher, the chart bar and the reticle.
// Every angle is in degrees unless the name says hours.
#pragma once

// A sky position or any pair of angles in degrees; for equatorial systems a = right ascension
// (hours x 15), b = declination.
struct tagAD {
    double a;
    double b;
};

// The angle reduced to 0 <= angle < 360; NaN and infinities give 0.
double degmal(double angle);

// Hours split into whole hours, whole minutes and seconds with their fraction (never 60). A negative
// value gives all three fields negative or zero (-1.5 -> -1, -30, -0.0).
void HourTo60(double hours, int* h, int* m, double* s);

// Degrees split into sign (+1 or -1), whole degrees, whole minutes and seconds with their fraction
// (never 60); d, m and s are magnitudes.
void DegTo60(double degrees, int* sign, int* d, int* m, double* s);

// Great-circle distance in degrees between (ra1, dec1) and (ra2, dec2), all in degrees (haversine,
// accurate for tiny separations), and the position angle of point 2 seen from point 1, degrees east
// of north in 0..360. Either output may be null.
void Deg2Point(double ra1, double dec1, double ra2, double dec2, double* distance, double* angle);

// Position angle (east of north) of end seen from origin and their distance, both in degrees.
// Either output may be null.
void AdToPaDist(const tagAD* origin, const tagAD* end, double* positionAngle, double* distance);
