// Helpers shared by the ephcalc sources; not part of the library's interface.
#pragma once

struct tagTURN;

namespace eph {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRad = kPi / 180.0;
constexpr double kJ2000 = 2451545.0;
constexpr double kB1950 = 2433282.4235;
constexpr double kUnixEpochJd = 2440587.5;

// TT - UT in seconds at jd.
double DeltaT(double jd);
// True when (year, month, day) lies on or after the Gregorian reform, 1582-10-15.
bool IsGregorian(int year, int month, double day);
// Days in the month in the calendar in force then (Julian leap rule before the reform).
int DaysInMonth(int year, int month);
// A Julian day the calendar routines can turn into a date (finite, within some million years).
bool UsableJd(double jd);
// Local date and time of jd + zone / 24, rounded to whole milliseconds; false (nothing written) for an
// unusable jd or zone.
bool LocalDate(double jd, double zone, int* year, int* month, int* day, int* hour, int* minute,
               double* second);

// Ecliptic of J2000 -> mean ecliptic and equinox of date (jde), degrees.
void EclipticJ2000ToDate(double lambda, double beta, double jde, double* lambdaDate, double* betaDate);
// Geocentric apparent ecliptic longitude and latitude of the Sun (degrees), radius (AU), at jde.
void ApparentSun(double jde, double* lambda, double* beta, double* r);
// Geocentric apparent ecliptic longitude and latitude of the Moon (degrees), distance (km), at jde;
// fullSeries: the whole lunar series (some 3 ms), else the series truncated for speed (within about 10").
void ApparentMoon(double jde, double* lambda, double* beta, double* r, bool fullSeries = false);
// Nutation in longitude and obliquity (IAU 2000B) and the true obliquity (the long-term precession's mean
// obliquity plus the nutation), degrees, at jde.
void Nutation(double jde, double* dPsi, double* dEps, double* trueObliquity);
// Ecliptic (true obliquity eps) -> equatorial, degrees.
void EclToEqu(double lambda, double beta, double eps, double* ra, double* dec);
void EquToEcl(double ra, double dec, double eps, double* lambda, double* beta);
// Apparent right ascension and declination of the Sun or Moon at jde (degrees).
void BodyEquatorial(int body, double jde, double* ra, double* dec);

}  // namespace eph
