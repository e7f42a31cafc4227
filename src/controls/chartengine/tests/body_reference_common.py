#!/usr/bin/python3
# What make_body_reference.py and make_approach_reference.py share: casacore's settings for Debian's data
# and DE405 tables, astropy's apparent place seen from a site, the DE405 tables read here (Chebyshev series
# evaluated here), and a two-body propagation of orbits of its own. Prints nothing.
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


def orbit_place_de405(el, t, loc, tt=None, earth=None):
    """Apparent place of date (degrees) and distance from the site (AU), the Earth taken from DE405 (or
    from `earth`, a function of the dynamical time giving the Earth's heliocentric place in AU) at the
    dynamical time tt (the chart's for t over 1990-2025 when not given).

    astropy carries the place to the site's apparent place of date from its own Earth: it is given the
    body as that Earth plus the offset from the site that DE405 gives, so only aberration, precession and
    nutation are astropy's."""
    station = station_au(t, loc)
    tt = chart_tt(t) if tt is None else tt
    observer = (earth or earth_heliocentric_de405)(tt) + station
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


def orbit_through(rng, earth, wanted, e, tt):
    """Elements (J2000 ecliptic) of an orbit of eccentricity e that passes at dynamical time tt through a
    point `wanted` AU from the Earth's centre `earth` (heliocentric AU) in a random direction, with a random
    perihelion distance that allows it and a random orientation about the Sun-point line."""
    direction = np.array([rng.gauss(0, 1) for _ in range(3)])
    r = earth + wanted * direction / np.linalg.norm(direction)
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
    return {"e": e, "q": q, "T": tt - time_from_perihelion(e, q, nu), "peri": peri, "node": node, "incl": incl}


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
