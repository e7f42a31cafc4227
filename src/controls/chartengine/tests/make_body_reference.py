#!/usr/bin/python3
# Computes BodyReference.inc once, offline, from two outside references:
# - the Sun and planets as seen from sites on the Earth's surface (apparent place of date), from casacore's
#   measures with the JPL DE405 ephemeris (Debian: python3-casacore, casacore-data-jpl-de405; astropy's
#   built-in planets are good only to some 20 arc seconds near a close approach);
# - the Moon seen from sites: its geocentric place from the DE405 tables (read here, Chebyshev series
#   evaluated here), the light time iterated from the site, carried to the site's apparent place of date by
#   astropy (casacore's own apparent Moon and astropy's built-in lunar theory are off by up to 20 arc
#   seconds);
# - comets and minor planets given by their orbital elements, over the whole class of orbits (eccentricity
#   0 to 2.5, near and far from perihelion, near and far from the Earth): the orbits are solved here with a
#   two-body propagation of their own (universal variable and Stumpff functions, Newton's method kept in a
#   bracket), the light time iterated from the site, and the place carried to the site's apparent place of
#   date by astropy (built-in ephemeris for the Earth, IERS download off: parallax, aberration, precession
#   and nutation);
# - bodies 0.001 to 0.09 AU from the Earth, the Earth from the DE405 tables and the chart's own Delta T
#   (so that only the places are compared: such a body moves up to a minute of arc a second);
# - orbits given at another equinox (1950.0 as B1950 of FK4, other years as Julian epochs) and the same
#   orbits at J2000, turned by astropy's FK4 -> FK5 (without the E-terms, which belong to star places; its
#   matrix is Murray's, 0.25 arc seconds from Standish's that the chart uses for orbits) and its FK5
#   precession (IAU 2006; the chart's is IAU 1976, 0.3 arc seconds apart over 150 years);
# - the built-in comet list's magnitudes H + 5 log D + 10 log r at a few dates, the Earth from DE405.
# Times are UT1.
# Run: /usr/bin/python3 make_body_reference.py > BodyReference.inc
import math
import os
import random
import tempfile
import warnings

# casacore finds the Debian data and the DE405 tables through a settings file of its own.
_casarc = tempfile.NamedTemporaryFile("w", suffix=".casarc", delete=False)
_casarc.write("measures.directory: /usr/share/casacore/data\nmeasures.jpl.ephemeris: DE405\n")
_casarc.close()
os.environ["CASARCFILES"] = _casarc.name

import numpy as np
from astropy import units as u
from astropy.coordinates import (FK5, FK4NoETerms, ICRS, TETE, CartesianRepresentation, EarthLocation, SkyCoord, get_body,
                                 get_body_barycentric, solar_system_ephemeris)
from astropy.time import Time
from astropy.utils import iers
from casacore.measures import measures
from casacore.quanta import quantity
from casacore.tables import table

iers.conf.auto_download = False
iers.conf.iers_degraded_accuracy = "warn"
warnings.simplefilter("ignore")
solar_system_ephemeris.set("builtin")

GAUSS_K = 0.01720209895            # AU^1.5 / day
MU = GAUSS_K * GAUSS_K
C_AU_PER_DAY = 173.1446326846693
OBLIQUITY_J2000 = math.radians(84381.448 / 3600.0)


def at(iso):
    # The chart's clock is UT1; the bundled IERS table gives its offset from UTC up to the package's date.
    return Time(iso, scale="ut1")


def site(lon, lat, height):
    return EarthLocation.from_geodetic(lon * u.deg, lat * u.deg, height * u.m)


def apparent(coord, t, loc):
    app = coord.transform_to(TETE(obstime=t, location=loc))
    return app.ra.deg, app.dec.deg


def casacore_topocentric(body, lon, lat, height, iso):
    """Apparent place of date (degrees) of a body seen from the site, by casacore with DE405."""
    dm = measures()
    dm.do_frame(dm.epoch("UT1", iso.replace("-", "/").replace("T", "/")))
    dm.do_frame(dm.position("WGS84", quantity(lon, "deg"), quantity(lat, "deg"), quantity(height, "m")))
    topo = dm.measure(dm.direction(body.upper()), "TOPO")
    return math.degrees(topo["m0"]["value"]) % 360.0, math.degrees(topo["m1"]["value"])


# ---- the Sun, the Moon and planets seen from a site

# (body, label, longitude east, latitude, height m, UT1)
body_cases = [
    ("sun", "Tokyo noon", 139.7, 35.7, 0, "2025-01-15T03:00:00"),
    ("sun", "Quito morning", -78.5, -0.2, 2850, "2024-06-15T13:30:00"),
    ("sun", "Reykjavik low", -21.9, 64.15, 0, "1987-12-21T13:00:00"),
    ("mercury", "Tokyo dusk", 139.7, 35.7, 0, "2025-03-08T09:30:00"),
    ("venus", "inferior conjunction, Sydney", 151.2, -33.87, 0, "2025-03-23T08:00:00"),
    ("venus", "crescent, Tokyo", 139.7, 35.7, 0, "2026-10-10T09:00:00"),
    ("venus", "evening, Madrid", -3.7, 40.4, 650, "2012-06-01T19:30:00"),
    ("mars", "opposition, Tokyo", 139.7, 35.7, 0, "2025-01-16T15:00:00"),
    ("mars", "close approach, Cape Town", 18.4, -33.9, 0, "2003-08-27T22:00:00"),
    ("mars", "close approach, Quito", -78.5, -0.2, 2850, "2035-09-15T04:00:00"),
    ("jupiter", "opposition, Tokyo", 139.7, 35.7, 0, "2023-11-03T15:00:00"),
    ("saturn", "Santiago", -70.6, -33.45, 2500, "2024-09-08T04:00:00"),
]

print("// Generated by make_body_reference.py (casacore with DE405; astropy %s, built-in ephemeris; times UT1)."
      % __import__("astropy").__version__)
print("struct SiteBodyCase {")
print("    const char* body;                     // the engine's object path")
print("    const char* label;")
print("    double longitude, latitude, heightM;  // degrees east, degrees north, metres")
print("    int year, month, day, hour, minute;   // UT")
print("    double ra, dec;                       // apparent place of date seen from the site, degrees")
print("};")
print("const SiteBodyCase kSiteBodyCases[] = {")
paths = {"sun": "Solar.Sun", "mercury": "Solar.Planet.Mercury",
         "venus": "Solar.Planet.Venus", "mars": "Solar.Planet.Mars", "jupiter": "Solar.Planet.Jupiter",
         "saturn": "Solar.Planet.Saturn"}
for body, label, lon, lat, height, iso in body_cases:
    ra, dec = casacore_topocentric(body, lon, lat, height, iso)
    d = at(iso).datetime
    print('    {"%s", "%s", %.2f, %.2f, %.0f, %d, %d, %d, %d, %d, %.7f, %.7f},'
          % (paths[body], label, lon, lat, height, d.year, d.month, d.day, d.hour, d.minute, ra, dec))
print("};")


# ---- the Moon from the DE405 tables

_de405 = table("/usr/share/casacore/data/ephemerides/DE405", ack=False)
_de_span = _de405.getkeywords()["dMJD"]
_de_emrat = _de405.getkeywords()["EMRAT"]
_de_layout = _de405.getcoldesc("x")["keywords"]["Description"].reshape(3, 13)  # offset, coefficients, pieces
_de_start = _de405.getcol("MJD")                                              # each record's first day
MOON, EMB = 9, 2


def de405(jd_tdb, body):
    """Position (km) of a body of the tables: the Moon's geocentric, the Earth-Moon barycentre's barycentric."""
    mjd = jd_tdb - 2400000.5
    row = int(np.searchsorted(_de_start, mjd, side="right")) - 1
    x = _de405.getcell("x", row)
    offset, n, pieces = (int(v) for v in _de_layout[:, body])
    span = _de_span / pieces
    piece = min(int((mjd - _de_start[row]) // span), pieces - 1)
    tc = 2.0 * (mjd - _de_start[row] - piece * span) / span - 1.0
    cheb = [1.0, tc]
    for _ in range(2, n):
        cheb.append(2.0 * tc * cheb[-1] - cheb[-2])
    base = offset - 3 + piece * 3 * n  # the record's two dates are not stored
    return np.array([sum(x[base + c * n + i] * cheb[i] for i in range(n)) for c in range(3)])


def de405_earth(jd_tdb):
    return de405(jd_tdb, EMB) - de405(jd_tdb, MOON) / (1.0 + _de_emrat)


def moon_topocentric(lon, lat, height, iso):
    """Apparent place of date (degrees) of the Moon seen from the site."""
    t, loc = at(iso), site(lon, lat, height)
    gcrs, _ = loc.get_gcrs_posvel(t)
    station = gcrs.xyz.to(u.km).value
    jd = t.tdb.jd
    earth = de405_earth(jd)
    tau = 0.0
    for _ in range(5):
        # The Moon where it was when the light left it, from the site now (km).
        rel = de405(jd - tau, MOON) + de405_earth(jd - tau) - earth - station
        tau = np.linalg.norm(rel) / 299792.458 / 86400.0
    # astropy takes the place from the solar-system barycentre with its own Earth; the offset from the
    # site is the tables'.
    observer = (get_body_barycentric("earth", t).xyz.to(u.km).value + station)
    coord = SkyCoord(CartesianRepresentation((observer + rel) * u.km), frame=ICRS())
    return apparent(coord, t, loc)


moon_cases = [
    ("Tokyo evening", 139.7, 35.7, 0, "2021-01-20T12:00:00"),
    ("Santiago high", -70.6, -33.45, 2500, "2019-03-20T03:00:00"),
    ("Honolulu low", -157.86, 21.31, 0, "2011-09-10T09:00:00"),
    ("Reykjavik", -21.9, 64.15, 0, "1996-02-05T22:00:00"),
    ("Quito overhead", -78.5, -0.2, 2850, "2016-06-15T01:30:00"),
    ("Sydney", 151.2, -33.87, 0, "2004-07-01T12:00:00"),
]
print("const SiteBodyCase kSiteMoonCases[] = {")
for label, lon, lat, height, iso in moon_cases:
    ra, dec = moon_topocentric(lon, lat, height, iso)
    d = at(iso).datetime
    print('    {"Solar.Planet.Earth.Satellite.Moon", "%s", %.2f, %.2f, %.0f, %d, %d, %d, %d, %d, %.7f, %.7f},'
          % (label, lon, lat, height, d.year, d.month, d.day, d.hour, d.minute, ra, dec))
print("};")


# ---- orbits: a two-body propagation of its own

def stumpff(z):
    if z > 1e-6:
        s = math.sqrt(z)
        return (1.0 - math.cos(s)) / z, (s - math.sin(s)) / (s * s * s)
    if z < -1e-6:
        s = math.sqrt(-z)
        return (math.cosh(s) - 1.0) / (-z), (math.sinh(s) - s) / (s * s * s)
    return 0.5 - z / 24.0 + z * z / 720.0, 1.0 / 6.0 - z / 120.0 + z * z / 5040.0


def propagate(r0, v0, dt):
    """Position after dt days from position r0 and velocity v0 (AU, AU/day) round the Sun."""
    r0n = np.linalg.norm(r0)
    vr0 = np.dot(r0, v0) / r0n
    alpha = 2.0 / r0n - np.dot(v0, v0) / MU
    sq = math.sqrt(MU)

    def time_of(x):
        # The time (days) to reach universal anomaly x, rising steadily with x, and its derivative.
        c, s = stumpff(alpha * x * x)
        t = (r0n * vr0 / sq * x * x * c + (1.0 - alpha * r0n) * x ** 3 * s + r0n * x) / sq
        r = r0n * vr0 / sq * x * (1.0 - alpha * x * x * s) + (1.0 - alpha * r0n) * x * x * c + r0n
        return t, r / sq

    # Bracket the root, then Newton's steps kept inside the bracket (halving when one leaves it).
    lo, hi = 0.0, 0.0
    step = 0.1 if dt >= 0 else -0.1
    while (time_of(hi)[0] - dt) * (1 if dt >= 0 else -1) < 0:
        lo, hi, step = hi, hi + step, step * 2.0
    lo, hi = min(lo, hi), max(lo, hi)
    x = 0.5 * (lo + hi)
    for _ in range(300):
        t, dtdx = time_of(x)
        if t > dt:
            hi = x
        else:
            lo = x
        nx = x - (t - dt) / dtdx
        if not lo < nx < hi:
            nx = 0.5 * (lo + hi)
        if abs(nx - x) < 1e-15 * max(1.0, abs(x)) or hi - lo < 1e-15 * max(1.0, abs(x)):
            x = nx
            break
        x = nx
    c, s = stumpff(alpha * x * x)
    fl = 1.0 - x * x / r0n * c
    g = dt - x ** 3 / sq * s
    return fl * r0 + g * v0


def orbit_frame(incl, node, peri):
    """Columns: the perihelion direction and the direction of motion there, in the J2000 ecliptic."""
    i, o, w = math.radians(incl), math.radians(node), math.radians(peri)
    p = np.array([math.cos(w) * math.cos(o) - math.sin(w) * math.sin(o) * math.cos(i),
                  math.cos(w) * math.sin(o) + math.sin(w) * math.cos(o) * math.cos(i),
                  math.sin(w) * math.sin(i)])
    q = np.array([-math.sin(w) * math.cos(o) - math.cos(w) * math.sin(o) * math.cos(i),
                  -math.sin(w) * math.sin(o) + math.cos(w) * math.cos(o) * math.cos(i),
                  math.cos(w) * math.sin(i)])
    return p, q


def in_plane(el, jd_tt):
    """The place in the orbit's plane: along the perihelion direction and the motion there (AU)."""
    q, e = el["q"], el["e"]
    r = propagate(np.array([q, 0.0, 0.0]), np.array([0.0, math.sqrt(MU * (1.0 + e) / q), 0.0]), jd_tt - el["T"])
    return r[0], r[1]


def heliocentric(el, jd_tt, plane=None):
    """Heliocentric J2000 equatorial position (AU) at jd_tt."""
    x, y = plane if plane else in_plane(el, jd_tt)
    p, w = orbit_frame(el["incl"], el["node"], el["peri"])
    ecl = x * p + y * w
    ce, se = math.cos(OBLIQUITY_J2000), math.sin(OBLIQUITY_J2000)
    return np.array([ecl[0], ce * ecl[1] - se * ecl[2], se * ecl[1] + ce * ecl[2]])


def observer_barycentric(t, loc):
    earth = get_body_barycentric("earth", t).xyz.to(u.au).value
    gcrs, _ = loc.get_gcrs_posvel(t)
    return earth + gcrs.xyz.to(u.au).value


def orbit_place(el, t, loc):
    """Apparent place of date (degrees) and distance from the site (AU) of the body at t."""
    obs = observer_barycentric(t, loc)
    tau = 0.0
    for _ in range(10):
        te = t - tau * u.day
        body = get_body_barycentric("sun", te).xyz.to(u.au).value + heliocentric(el, te.tt.jd)
        dist = np.linalg.norm(body - obs)
        tau = dist / C_AU_PER_DAY
    coord = SkyCoord(CartesianRepresentation(body * u.au), frame=ICRS())
    ra, dec = apparent(coord, t, loc)
    return ra, dec, dist


def jd_to_calendar(jd):
    t = Time(jd, format="jd", scale="tt")
    y, m, d, hh, mm, ss = t.ymdhms
    return int(y), int(m), d + (hh + (mm + ss / 60.0) / 60.0) / 24.0


def calendar_to_jd(y, m, day):
    whole = int(day)
    return Time("%04d-%02d-%02dT00:00:00" % (y, m, whole), scale="tt").jd + (day - whole)


# The sanity check of the route: a body at the Sun's centre must stand where astropy puts the Sun.
_t, _loc = at("2025-01-15T03:00:00"), site(139.7, 35.7, 0)
_sun = get_body("sun", _t, location=_loc)
_obs = observer_barycentric(_t, _loc)
_tau = np.linalg.norm(get_body_barycentric("sun", _t).xyz.to(u.au).value - _obs) / C_AU_PER_DAY
_pos = get_body_barycentric("sun", _t - _tau * u.day).xyz.to(u.au).value
_ra, _dec = apparent(SkyCoord(CartesianRepresentation(_pos * u.au), frame=ICRS()), _t, _loc)
_ra2, _dec2 = apparent(_sun, _t, _loc)
assert abs(_ra - _ra2) * 3600 * math.cos(math.radians(_dec)) < 0.05 and abs(_dec - _dec2) * 3600 < 0.05, (_ra, _ra2, _dec, _dec2)

rng = random.Random(94)
sites = [(139.7, 35.7, 0), (-70.6, -33.45, 2500), (-21.9, 64.15, 0), (151.2, -33.87, 0), (-3.7, 40.4, 650),
         (-157.86, 21.31, 3000)]
# (e, q, days from perihelion, wanted distance from the Earth in AU)
shapes = []
for e in (0.0, 0.1, 0.25, 0.5, 0.8, 0.95, 0.99, 0.9999, 1.0, 1.0001, 1.02, 1.3, 2.5):
    for q in (0.35, 1.0, 2.6):
        for dt in (0.0, 3.0, -40.0, 400.0, -1500.0):
            shapes.append((e, q, dt, rng.choice((0.03, 0.2, 0.53, 1.5, 4.0))))
# The hand-given comet of the complaint: q 1.2, e 0.95, near perihelion, about 0.53 AU from the Earth.
shapes += [(0.95, 1.2, 5.0, 0.53), (0.95, 1.2, -2.0, 0.53)]
rng.shuffle(shapes)

print("struct OrbitCase {")
print("    char kind;                            // 'C' comet, 'M' minor planet")
print("    const char *e, *q;                    // the element record's texts")
print("    int year, month;                      // perihelion time, TT")
print("    const char* day;                      //   its day with fraction")
print("    const char *peri, *node, *incl;       // degrees, J2000 ecliptic")
print("    double longitude, latitude, heightM;  // the site")
print("    int utYear, utMonth, utDay, utHour, utMinute;")
print("    double ra, dec;                       // apparent place of date seen from the site, degrees")
print("    double distanceAu;                    // from the site")
print("};")
print("const OrbitCase kOrbitCases[] = {")
for n, (e, q, dt, wanted) in enumerate(shapes):
    lon, lat, height = sites[n % len(sites)]
    year = rng.randint(1992, 2021)
    t = at("%04d-%02d-%02dT%02d:%02d:00" % (year, rng.randint(1, 12), rng.randint(1, 28), rng.randint(0, 23),
                                             rng.choice((0, 15, 30, 45))))
    loc = site(lon, lat, height)
    tt = t.tt.jd
    ty, tm, tday = jd_to_calendar(tt - dt)
    tday = round(tday, 6)
    el = {"e": round(e, 8), "q": round(q, 8), "T": calendar_to_jd(ty, tm, tday)}
    # The orbit's orientation: of many drawn at random, the one that puts the body nearest the distance
    # from the Earth the case asks for.
    earth = get_body_barycentric("earth", t).xyz.to(u.au).value - get_body_barycentric("sun", t).xyz.to(u.au).value
    best = None
    plane = in_plane(el, tt)
    for _ in range(4000):
        trial = dict(el, peri=round(rng.uniform(0, 360), 6), node=round(rng.uniform(0, 360), 6),
                     incl=round(math.degrees(math.acos(rng.uniform(-1, 1))), 6))
        d = np.linalg.norm(heliocentric(trial, tt, plane) - earth)
        if d > 0.01 and (best is None or abs(math.log(d / wanted)) < best[0]):
            best = (abs(math.log(d / wanted)), trial)
    el = best[1]
    ra, dec, dist = orbit_place(el, t, loc)
    kind = "C" if (e >= 0.5 or rng.random() < 0.3) else "M"
    d = t.datetime
    print('    {\'%s\', "%.8f", "%11.8f", %d, %d, "%09.6f", "%10.6f", "%10.6f", "%10.6f", %.2f, %.2f, %.0f, '
          '%d, %d, %d, %d, %d, %.7f, %.7f, %.9f},'
          % (kind, el["e"], el["q"], ty, tm, tday, el["peri"], el["node"], el["incl"], lon, lat, height,
             d.year, d.month, d.day, d.hour, d.minute, ra, dec, dist))
print("};")


# ---- close approaches: the Earth from the DE405 tables

def sun_de405(jd_tdb):
    return de405(jd_tdb, 10)


def earth_heliocentric_de405(jd_tdb):
    """The Earth's centre seen from the Sun's (AU, ICRF axes)."""
    return (de405_earth(jd_tdb) - sun_de405(jd_tdb)) / _de405.getkeywords()["AU"]


def station_au(t, loc):
    gcrs, _ = loc.get_gcrs_posvel(t)
    return gcrs.xyz.to(u.au).value


# The chart's Delta T over 1990-2025: the measured TT - UT1 of each January 1 (IERS), linearly between.
# A body 0.001 AU away moving 30 km/s relative to the Earth moves 40 arc seconds a second: the reference
# takes the dynamical time the chart takes for the moment, so that only the places are compared.
CHART_DELTA_T = [56.86, 57.57, 58.31, 59.12, 59.98, 60.78, 61.63, 62.29, 62.97, 63.47, 63.83, 64.09, 64.30, 64.47,
                 64.57, 64.69, 64.85, 65.15, 65.46, 65.78, 66.07, 66.32, 66.60, 66.91, 67.28, 67.64, 68.10, 68.59,
                 68.97, 69.22, 69.36, 69.36, 69.29, 69.20, 69.18, 69.14]


def chart_tt(t):
    year = 2000.0 + (t.ut1.jd - 2451545.0) / 365.25
    x = year - 1990.0
    i = int(x)
    assert 0 <= i < len(CHART_DELTA_T) - 1, year
    dt = CHART_DELTA_T[i] + (CHART_DELTA_T[i + 1] - CHART_DELTA_T[i]) * (x - i)
    return t.ut1.jd + dt / 86400.0


def orbit_place_de405(el, t, loc):
    """Apparent place of date (degrees) and distance from the site (AU), the Earth taken from DE405.

    astropy carries the place to the site's apparent place of date from its own Earth: it is given the
    body as that Earth plus the offset from the site that DE405 gives, so only aberration, precession and
    nutation are astropy's."""
    station = station_au(t, loc)
    tt = chart_tt(t)
    observer = earth_heliocentric_de405(tt) + station
    tau = 0.0
    for _ in range(10):
        rel = heliocentric(el, tt - tau) - observer
        dist = np.linalg.norm(rel)
        tau = dist / C_AU_PER_DAY
    coord = SkyCoord(CartesianRepresentation((observer_barycentric(t, loc) + rel) * u.au), frame=ICRS())
    ra, dec = apparent(coord, t, loc)
    return ra, dec, dist


def ecliptic_of(v):
    ce, se = math.cos(OBLIQUITY_J2000), math.sin(OBLIQUITY_J2000)
    return np.array([v[0], ce * v[1] + se * v[2], -se * v[1] + ce * v[2]])


def angles_of(p, n):
    """Inclination, node and argument of perihelion (degrees) of the orbit whose pole is n and whose
    perihelion lies towards p, both in the ecliptic the angles are referred to."""
    incl = math.degrees(math.acos(max(-1.0, min(1.0, n[2]))))
    node = math.atan2(n[0], -n[1])
    line = np.array([math.cos(node), math.sin(node), 0.0])
    peri = math.atan2(np.dot(p, np.cross(n, line)), np.dot(p, line))
    return incl, math.degrees(node) % 360.0, math.degrees(peri) % 360.0


def time_from_perihelion(e, q, nu):
    """Days from perihelion to true anomaly nu (radians) on the orbit (e, q)."""
    if e < 1.0:
        a = q / (1.0 - e)
        ecc = 2.0 * math.atan(math.sqrt((1.0 - e) / (1.0 + e)) * math.tan(nu / 2.0))
        return (ecc - e * math.sin(ecc)) * a ** 1.5 / GAUSS_K
    if e == 1.0:
        s = math.tan(nu / 2.0)
        return (s ** 3 + 3.0 * s) * math.sqrt(2.0 * q ** 3) / (3.0 * GAUSS_K)
    a = q / (e - 1.0)
    h = 2.0 * math.atanh(math.sqrt((e - 1.0) / (e + 1.0)) * math.tan(nu / 2.0))
    return (e * math.sinh(h) - h) * a ** 1.5 / GAUSS_K


def record_texts(el):
    """The element record's texts of an orbit, and the orbit as those texts give it back."""
    ty, tm, tday = jd_to_calendar(el["T"])
    texts = {"e": "%.8f" % el["e"], "q": "%11.8f" % el["q"], "year": ty, "month": tm, "day": "%09.6f" % tday,
             "peri": "%10.6f" % el["peri"], "node": "%10.6f" % el["node"], "incl": "%10.6f" % el["incl"]}
    back = {"e": float(texts["e"]), "q": float(texts["q"]), "T": calendar_to_jd(ty, tm, float(texts["day"])),
            "peri": float(texts["peri"]), "node": float(texts["node"]), "incl": float(texts["incl"])}
    return texts, back


def print_orbit_case(kind, texts, lon, lat, height, t, ra, dec, dist):
    d = t.datetime
    print('    {\'%s\', "%s", "%s", %d, %d, "%s", "%s", "%s", "%s", %.2f, %.2f, %.0f, %d, %d, %d, %d, %d, %.7f, %.7f, %.9f},'
          % (kind, texts["e"], texts["q"], texts["year"], texts["month"], texts["day"], texts["peri"], texts["node"],
             texts["incl"], lon, lat, height, d.year, d.month, d.day, d.hour, d.minute, ra, dec, dist))


# Bodies passing 0.001 to 0.09 AU from the Earth (log-uniform), eccentricities 0 to 1.5 (1 among them),
# orbits of every orientation, at random moments of 1990-2024 from the six sites. Each orbit is made to
# pass through a point that distance from the Earth in a random direction at the moment.
rng = random.Random(103)
print("// Close approaches: the Earth from the DE405 tables, the chart's dynamical time.")
print("const OrbitCase kApproachCases[] = {")
for n in range(48):
    lon, lat, height = sites[n % len(sites)]
    t = at("%04d-%02d-%02dT%02d:%02d:00" % (rng.randint(1990, 2024), rng.randint(1, 12), rng.randint(1, 28),
                                             rng.randint(0, 23), rng.choice((0, 15, 30, 45))))
    loc = site(lon, lat, height)
    wanted = 10 ** rng.uniform(math.log10(0.001), math.log10(0.09))
    e = (0.0, 1.0, 1.5)[n] if n < 3 else round(rng.uniform(0.0, 1.5), 6)
    direction = np.array([rng.gauss(0, 1) for _ in range(3)])
    r = earth_heliocentric_de405(chart_tt(t)) + wanted * direction / np.linalg.norm(direction)
    rn = np.linalg.norm(r)
    lowest = rn * (1.0 - e) / (1.0 + e) if e < 1.0 else 0.1 * rn
    q = rn if e == 0.0 else rng.uniform(lowest, rn)
    nu = 0.0 if e == 0.0 else math.acos(max(-1.0, min(1.0, (q * (1.0 + e) / rn - 1.0) / e))) * rng.choice((-1, 1))
    rhat = r / rn
    pole = np.array([rng.gauss(0, 1) for _ in range(3)])
    pole -= np.dot(pole, rhat) * rhat
    pole /= np.linalg.norm(pole)
    p = math.cos(nu) * rhat - math.sin(nu) * np.cross(pole, rhat)
    incl, node, peri = angles_of(ecliptic_of(p), ecliptic_of(pole))
    el = {"e": e, "q": q, "T": chart_tt(t) - time_from_perihelion(e, q, nu), "peri": peri, "node": node, "incl": incl}
    texts, back = record_texts(el)
    ra, dec, dist = orbit_place_de405(back, t, loc)
    print_orbit_case("C" if e >= 0.5 else "M", texts, lon, lat, height, t, ra, dec, dist)
print("};")


# ---- elements of another equinox

def fk4_ecliptic_to_j2000(v):
    """A direction of the B1950 ecliptic (FK4, Newcomb's obliquity) in the J2000 ecliptic, by astropy's
    FK4 -> FK5 at the epoch B1950 (the E-terms of aberration belong to star places, not to orbits:
    FK4NoETerms)."""
    eps = math.radians(84404.836 / 3600.0)
    ce, se = math.cos(eps), math.sin(eps)
    eq = np.array([v[0], ce * v[1] - se * v[2], se * v[1] + ce * v[2]])
    c = SkyCoord(CartesianRepresentation(eq), frame=FK4NoETerms(equinox="B1950", obstime="B1950"))
    return ecliptic_of(c.transform_to(FK5(equinox="J2000")).cartesian.xyz.value)


def fk5_ecliptic_to_j2000(v, year):
    """A direction of the mean ecliptic and equinox of Julian epoch `year` in the J2000 ecliptic, by
    astropy's FK5 precession and the IAU 1980 obliquity of that epoch."""
    T = (year - 2000.0) / 100.0
    eps = math.radians((84381.448 - 46.8150 * T - 0.00059 * T * T + 0.001813 * T ** 3) / 3600.0)
    ce, se = math.cos(eps), math.sin(eps)
    eq = np.array([v[0], ce * v[1] - se * v[2], se * v[1] + ce * v[2]])
    c = SkyCoord(CartesianRepresentation(eq), frame=FK5(equinox=Time(year, format="jyear")))
    return ecliptic_of(c.transform_to(FK5(equinox="J2000")).cartesian.xyz.value)


def ecliptic_pole_and_perihelion(el):
    p, w = orbit_frame(el["incl"], el["node"], el["peri"])
    return p, np.cross(p, w)


print("struct EquinoxCase {")
print("    const char* equinox;                  // the record's 分点")
print("    const char *peri, *node, *incl;       // the orbit's angles referred to that equinox")
print("    const char *peri2000, *node2000, *incl2000;  // the same orbit referred to J2000 (astropy)")
print("    OrbitCase orbit;                      // the rest of the orbit, and its place from the J2000 angles")
print("};")
print("const EquinoxCase kEquinoxCases[] = {")
# Hale-Bopp's J2000 elements (the built-in list's) given at B1950, seen on 1997-04-01 from Tokyo, then random
# orbits at 1950.0 and at other years.
equinox_cases = [("1950.0", {"e": 0.99496070, "q": 0.91741434, "T": calendar_to_jd(1997, 3, 30.937848),
                             "peri": 130.662021, "node": 282.948754, "incl": 89.217090}, "1997-04-01T12:00:00", 0)]
for n in range(15):
    year = ("1950.0", "1950.0", "1950.0", "1900.0", "1975.0", "2020.0", "2050.0", "1850.0")[n % 8]
    e = round(rng.uniform(0.0, 1.5), 6)
    q = round(rng.uniform(0.3, 3.0), 6)
    tt = "%04d-%02d-%02dT%02d:00:00" % (rng.randint(1962, 2058), rng.randint(1, 12), rng.randint(1, 28), rng.randint(0, 23))
    el = {"e": e, "q": q, "T": at(tt).tt.jd - rng.uniform(-300.0, 300.0), "peri": rng.uniform(0, 360),
          "node": rng.uniform(0, 360), "incl": math.degrees(math.acos(rng.uniform(-1, 1)))}
    equinox_cases.append((year, el, tt, n % len(sites)))
for year, el2000, tt, s in equinox_cases:
    lon, lat, height = sites[s]
    t, loc = at(tt), site(lon, lat, height)
    texts2000, back2000 = record_texts(el2000)
    # The J2000 orbit's axes taken back to the equinox: the inverse turn, found by turning the J2000 axes
    # through the forward one and solving (the turn is a rotation: its inverse is its transpose).
    turn = np.array([fk4_ecliptic_to_j2000(b) if year == "1950.0" else fk5_ecliptic_to_j2000(b, float(year))
                     for b in np.eye(3)]).T
    p, pole = ecliptic_pole_and_perihelion(back2000)
    incl, node, peri = angles_of(turn.T @ p, turn.T @ pole)
    texts = record_texts(dict(el2000, incl=incl, node=node, peri=peri))[0]
    ra, dec, dist = orbit_place(back2000, t, loc)
    d = t.datetime
    print('    {"%s", "%s", "%s", "%s", "%s", "%s", "%s",' % (year, texts["peri"], texts["node"], texts["incl"],
                                                             texts2000["peri"], texts2000["node"], texts2000["incl"]))
    print('     {\'C\', "%s", "%s", %d, %d, "%s", "", "", "", %.2f, %.2f, %.0f, %d, %d, %d, %d, %d, %.7f, %.7f, %.9f}},'
          % (texts2000["e"], texts2000["q"], texts2000["year"], texts2000["month"], texts2000["day"], lon, lat, height,
             d.year, d.month, d.day, d.hour, d.minute, ra, dec, dist))
print("};")


# ---- comet magnitudes of the built-in list: H + 5 log D + 10 log r

def built_in_comets():
    """The built-in comet list of ChartDefaultElements.cpp: id -> elements and H."""
    text = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ChartDefaultElements.cpp"),
                encoding="utf-8").read()
    block = text[text.index("kComets[]"):text.index("kMinorPlanets[]")]
    out = {}
    for m in __import__("re").finditer(r'\{"([^"]+)", "[^"]*", "[^"]*", (.*?)\},', block):
        v = [float(x) for x in m.group(2).split(",")]
        out[m.group(1)] = {"T": calendar_to_jd(int(v[0]), int(v[1]), v[2]), "e": v[3], "q": v[4], "peri": v[5],
                           "node": v[6], "incl": v[7], "H": v[8]}
    return out


comets = built_in_comets()
print("struct CometMagnitudeCase {")
print("    const char* id;                       // of the built-in comet list")
print("    int year, month, day, hour;           // UT")
print("    double earth, sun;                    // distances (AU): from the Earth's centre, from the Sun")
print("    double magnitude;                     // H + 5 log earth + 10 log sun")
print("};")
print("const CometMagnitudeCase kCometMagnitudeCases[] = {")
for cid, iso in (("1P", "2025-01-15T00:00:00"), ("C/1995 O1", "2025-01-15T00:00:00"), ("29P", "2025-01-15T00:00:00"),
                 ("2P", "2025-01-15T00:00:00"), ("1P", "1986-02-09T00:00:00"), ("C/1996 B2", "1996-03-25T06:00:00"),
                 ("C/2020 F3", "2020-07-23T00:00:00"), ("12P", "2024-04-21T00:00:00")):
    el, t = comets[cid], at(iso)
    earth = earth_heliocentric_de405(t.tdb.jd)
    tau = 0.0
    for _ in range(10):
        body = heliocentric(el, (t - tau * u.day).tt.jd)
        dist = np.linalg.norm(body - earth)
        tau = dist / C_AU_PER_DAY
    r = np.linalg.norm(body)
    d = t.datetime
    print('    {"%s", %d, %d, %d, %d, %.7f, %.7f, %.4f},' % (cid, d.year, d.month, d.day, d.hour, dist, r,
                                                          el["H"] + 5.0 * math.log10(dist) + 10.0 * math.log10(r)))
print("};")
