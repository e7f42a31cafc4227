// Calendar and ephemeris functions: dates and Julian days, time zones, sidereal time, coordinate systems,
// the Sun and the Moon, lunations, rise, set and twilight.
//
// Conventions: Julian days are days, UT, unless the name says dynamical time (JDE/TT). Calendar dates carry
// their own zone in hours east of UT. Years are astronomical (1 BC = 0); dates before 1582-10-15 are in the
// Julian calendar. Angles are degrees; right ascension in degrees (hours x 15). Functions returning int
// give nonzero on success and 0 on failure (a null pointer argument is a failure and writes nothing). A date
// routine given a NaN, infinite or absurd Julian day or zone leaves its output untouched.
#pragma once

#include "AngleMath.h"  // tagAD

struct tagADATE {
    int year;         // astronomical numbering: n BC is 1 - n
    int month;        // 1..12
    int day;          // 1..31
    int hour;         // 0..23 normally; GetJd also takes e.g. -6 or 29 (hours before or after the day's midnight)
    int minute;
    double second;    // with fraction
    double timezone;  // hours east of UT (+9.0 Japan)
};

struct tagOBS {
    double latitude;   // degrees, north positive
    double longitude;  // degrees, east positive
    double altitude;   // metres above sea level
    double lst;        // local apparent sidereal time in degrees, written by SetATimeDate/SetATimeJd
};

// The time-and-site record that the coordinate, Sun and Moon routines work from.
struct tagATIME {
    tagADATE date;     // local date and time with its zone
    tagOBS site;
    double jdUt;       // Julian day, UT
    double jdTt;       // Julian ephemeris day (dynamical time)
    double lstDeg;     // local apparent sidereal time, degrees
    double obliquity;  // true obliquity of date, degrees
    double nutLon;     // nutation in longitude, degrees
    double nutObl;     // nutation in obliquity, degrees
};

// Geocentric apparent positions of date: ecliptic longitude and latitude (degrees), distance (AU for the
// Sun, km for the Moon), right ascension and declination (degrees); elong = Moon - Sun longitude, 0..360.
struct tagSUN {
    double lambda, beta, r, ra, dec;
};
struct tagMOON {
    double lambda, beta, r, ra, dec, elong;
};

// Coordinate system codes of Coordinates.
enum {
    EPH_HORIZONTAL = 1,  // a = azimuth from south through west (0..360), b = altitude; no refraction
    EPH_EQU_J2000 = 2,   // mean equator and equinox J2000
    EPH_EQU_B1950 = 3,   // mean equator and equinox B1950 (by precession)
    EPH_EQU_MEAN = 4,    // mean equator and equinox of date
    EPH_EQU_APPARENT = 5,  // apparent of date: precession, nutation, annual aberration
    EPH_ECLIPTIC = 6,    // ecliptic of date, true obliquity
    EPH_GALACTIC = 7,    // galactic (IAU 1958)
};

// Body codes of GetRiseSet and CalcPlanetLbr.
enum {
    EPH_BODY_EARTH = -3,
    EPH_BODY_SUN = -2,
    EPH_BODY_MOON = -1,
    EPH_BODY_MERCURY = 1,  // 1..9: Mercury, Venus, Earth, Mars, Jupiter, Saturn, Uranus, Neptune, Pluto
    EPH_BODY_PLUTO = 9,
};

// Event codes of GetRiseSet.
enum {
    EPH_EVENT_RISE = 1,     // rise, or twilight begins
    EPH_EVENT_TRANSIT = 2,
    EPH_EVENT_SET = 3,      // set, or twilight ends
};

// ---- Calendar and time ----
// The wall clock now, as a date in zone (hours east of UT); d->timezone = zone.
void GetNowDate(tagADATE* d, double zone);
void GetNowDate(tagADATE* d, int reserved1, int reserved2, double zone);
// Julian day (UT) of the date in its own zone; hour, minute and second may lie outside their ranges.
double GetJd(const tagADATE* d);
// Julian day of a calendar date at 0h UT plus the fraction of day.
double CalcJd(double year, double month, double day);
// Julian day -> year, month and day with its fraction.
void JdToDate(double jd, int* year, int* month, double* day);
// Julian day -> date and time (whole microseconds, the second never 60), zone member 0.
void JdToDate2(double jd, tagADATE* d);
// The same instant expressed in zone; d->timezone becomes zone.
void ChangeTimezone(tagADATE* d, double zone);
// The computer's current offset from UT in hours, daylight saving included.
double GetTimezone();
// Moves d later (direction > 0) or earlier (direction <= 0) by hours, minutes and seconds.
void ChangeDate(tagADATE* d, int hours, int minutes, double seconds, int direction);
// Local apparent sidereal time in degrees (0..360) at Julian day jd (UT) and east longitude.
double GetLst(double jd, double longitude);
// UT -> dynamical time (adds Delta T: measured values from 1990 to 2025, extrapolated beyond).
double UtToDt(double jd);
// Nonzero when the date and time exist (1582-10-05..14 do not).
int CheckDate(const tagADATE* d);

// ---- Time-and-site record and coordinates ----
// Fill rec for the local date and site; the sidereal time (degrees) is also written to site->lst.
void SetATimeDate(const tagADATE* local, tagOBS* site, tagATIME* rec);
// The same from a Julian day (UT); rec->date is the local date in zone.
void SetATimeJd(double jd, double zone, tagOBS* site, tagATIME* rec);
// Converts in (system from) to out (system to) for the record's time and site. 0 for an unknown code or
// a null argument (out untouched).
int Coordinates(const tagATIME* rec, int from, const tagAD* in, int to, tagAD* out);

// ---- Precession and nutation ----
// A turn of the axes: a vector's coordinates in the new axes are m x its coordinates in the old ones; the
// transpose turns back.
struct tagTURN {
    double m[3][3];
};
// Mean equator and equinox of J2000 -> those of date jde (TT): the long-term precession of Vondrak,
// Capitaine and Wallace (2011, ERFA's eraLtp), within 0.05" of IAU 2006 over 1000-3000 and made for
// +-200,000 years, so it serves every date the calendar takes.
void PrecessionTurn(double jde, tagTURN* turn);
// Mean equator and equinox of J2000 -> true equator and equinox of the record's date: the precession above,
// then the nutation (IAU 2000B, ERFA's eraNut00b) the record holds.
void TrueOfDateTurn(const tagATIME* rec, tagTURN* turn);
// Mean equator and equinox of J2000 -> mean ecliptic and equinox of date jde (TT): the precession above,
// then the long-term model's own obliquity of date.
void EclipticOfDateTurn(double jde, tagTURN* turn);
// A place (degrees) carried from the mean equator and equinox of fromJde to those of toJde (both TT).
void PrecessPlace(double ra, double dec, double fromJde, double toJde, double* ora, double* odec);

// ---- Sun, Moon and planets ----
void CalcSun(const tagATIME* rec, tagSUN* sun);
void CalcMoon(const tagATIME* rec, tagMOON* moon, const tagSUN* sun);
// The same from the whole lunar series: some 3 ms a call, for a place drawn at the arc second (CalcMoon's
// shortened series, made for the searches, may be ten arc seconds off).
void CalcMoonFull(const tagATIME* rec, tagMOON* moon, const tagSUN* sun);
// Geocentric apparent ecliptic longitude and latitude (degrees, of date) and distance (km) of the Moon at jde.
void CalcMoonLbr(double jde, double* l, double* b, double* r);
// Heliocentric longitude, latitude (degrees, mean ecliptic and equinox of date) and radius (AU) of a body
// (-3 Earth, 1..9) at jde; the Sun's geometric longitude is degmal(l + 180) of the Earth's.
void CalcPlanetLbr(double jde, int body, double* l, double* b, double* r);
// Days since the new moon that precedes jd (UT); sun and moon are accepted and not needed.
double GetMoonAge(double jd, const tagSUN* sun, const tagMOON* moon);
// Julian day (UT) of lunation k counted from the new moon of 1900-01-01 (k = 0); k + 0.5 gives the full
// moon, k + 0.25 and k + 0.75 the quarters.
double GetNewMoonJd(double k);

// ---- Rise, transit, set and twilight ----
// Prepares the searches for the local day of date at site; each thread keeps its own day.
void InitRiseSet(const tagADATE* date, const tagOBS* site);
// Event of body (-2 Sun, -1 Moon) on the local day [00:00, 24:00) in zone of the date given to InitRiseSet.
// altitude 0.0 means the standard apparent horizon (Sun -0.8333, Moon +0.125), any other value the
// geometric centre altitude (-18.0 for astronomical twilight). Nonzero with *jd (UT) when the event occurs
// that day, else 0. reserved is ignored.
int GetRiseSet(double zone, int body, int reserved, int event, const tagOBS* site, double altitude, double* jd);
// Nonzero when the Sun rises / sets on the local day of date at site.
int GetSunRise(const tagADATE* date, const tagOBS* site);
int GetSunSet(const tagADATE* date, const tagOBS* site);
