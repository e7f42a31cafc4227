// Time-and-site records, coordinate systems, the Sun, the Moon, planets and lunations.
#include "EphCalc.h"

#include <cmath>

#include <erfa.h>
#include <erfam.h>
#include <libnova/dynamical_time.h>
#include <libnova/earth.h>
#include <libnova/jupiter.h>
#include <libnova/lunar.h>
#include <libnova/mars.h>
#include <libnova/mercury.h>
#include <libnova/neptune.h>
#include <libnova/pluto.h>
#include <libnova/saturn.h>
#include <libnova/solar.h>
#include <libnova/transform.h>
#include <libnova/uranus.h>
#include <libnova/venus.h>

#include "EphInternal.h"

namespace eph {

namespace {

double Wrap180(double a)
{
    a = degmal(a);
    return a >= 180.0 ? a - 360.0 : a;
}

double JulianEpoch(double jde) { return 2000.0 + (jde - kJ2000) / 365.25; }

// The turn from the mean equator and equinox of J2000 to those of jde, kept for the last few dates asked
// (a chart turns thousands of places at one date; a conversion between two equinoxes asks for both).
const tagTURN& PrecessionAt(double jde)
{
    struct Kept {
        double jde;
        tagTURN turn;
    };
    thread_local Kept kept[4] = {{NAN, {}}, {NAN, {}}, {NAN, {}}, {NAN, {}}};
    thread_local int next = 0;
    for (const Kept& k : kept)
        if (k.jde == jde) return k.turn;
    Kept& k = kept[next];
    next = (next + 1) % 4;
    eraLtp(JulianEpoch(jde), k.turn.m);
    k.jde = jde;
    return k.turn;
}

ln_equ_posn Precess(double ra, double dec, double fromJd, double toJd)
{
    ln_equ_posn in{ra, dec}, out{};
    if (fromJd == toJd) return in;
    PrecessPlace(ra, dec, fromJd, toJd, &out.ra, &out.dec);
    return out;
}

// Places as unit vectors: the corrections below are small turns and shifts of the direction, which hold
// at the poles too, where a change of right ascension and declination has no meaning.
struct Vec {
    double x, y, z;
};

Vec ToVec(double ra, double dec)
{
    const double a = ra * kRad, d = dec * kRad;
    return {std::cos(d) * std::cos(a), std::cos(d) * std::sin(a), std::sin(d)};
}

void FromVec(const Vec& v, double* ra, double* dec)
{
    const double across = std::hypot(v.x, v.y);
    *ra = across > 0.0 ? degmal(std::atan2(v.y, v.x) / kRad) : 0.0;
    *dec = std::atan2(v.z, across) / kRad;
}

Vec Normalised(const Vec& v)
{
    const double n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / n, v.y / n, v.z / n};
}

Vec Turned(const tagTURN& t, const Vec& v)
{
    return {t.m[0][0] * v.x + t.m[0][1] * v.y + t.m[0][2] * v.z, t.m[1][0] * v.x + t.m[1][1] * v.y + t.m[1][2] * v.z,
            t.m[2][0] * v.x + t.m[2][1] * v.y + t.m[2][2] * v.z};
}

Vec TurnedBack(const tagTURN& t, const Vec& v)
{
    return {t.m[0][0] * v.x + t.m[1][0] * v.y + t.m[2][0] * v.z, t.m[0][1] * v.x + t.m[1][1] * v.y + t.m[2][1] * v.z,
            t.m[0][2] * v.x + t.m[1][2] * v.y + t.m[2][2] * v.z};
}

struct Frame {
    double jde, dPsi, dEps, eps;
};

Frame FrameOf(const tagATIME* rec)
{
    return {rec->jdTt, rec->nutLon, rec->nutObl, rec->obliquity};
}

// What the places of one date share, kept for the last date asked: the turn from J2000 to the true equator
// and equinox of date, and the Earth's motion for the annual aberration.
struct DateTurn {
    Frame frame{NAN, NAN, NAN, NAN};
    tagTURN toTrue{};
    double velocity[3]{};  // the Earth's velocity about the solar system's barycentre, J2000 axes, in units of c
    double sunDistance = 1.0, lorentz = 1.0;  // AU; sqrt(1 - v^2), as eraAb takes them
};

const DateTurn& DateTurnOf(const Frame& f)
{
    thread_local DateTurn kept;
    if (kept.frame.jde == f.jde && kept.frame.dPsi == f.dPsi && kept.frame.dEps == f.dEps && kept.frame.eps == f.eps) {
        return kept;
    }
    kept.frame = f;
    double nutation[3][3];
    eraNumat((f.eps - f.dEps) * kRad, f.dPsi * kRad, f.dEps * kRad, nutation);
    tagTURN precession = PrecessionAt(f.jde);
    eraRxr(nutation, precession.m, kept.toTrue.m);
    // ERFA's series of the Earth (eraEpv00) is made for 1900-2100 and degrades slowly beyond; its velocity
    // stays within a few per cent of the Earth's for tens of thousands of years, which keeps the aberration
    // (20 arc seconds) within about one.
    double heliocentric[2][3], barycentric[2][3];
    eraEpv00(f.jde, 0.0, heliocentric, barycentric);
    constexpr double kLightAuPerDay = ERFA_CMPS * ERFA_DAYSEC / ERFA_DAU;
    double v2 = 0.0;
    for (int c = 0; c < 3; ++c) {
        kept.velocity[c] = barycentric[1][c] / kLightAuPerDay;
        v2 += kept.velocity[c] * kept.velocity[c];
    }
    kept.sunDistance = eraPm(heliocentric[0]);
    kept.lorentz = std::sqrt(1.0 - v2);
    return kept;
}

// The apparent place of date of a J2000 direction: the annual aberration (the Earth's velocity about the
// barycentre, in J2000 axes, ERFA's eraAb), then precession and nutation.
Vec ApparentVec(const Frame& f, double ra, double dec)
{
    const DateTurn& d = DateTurnOf(f);
    const Vec v = ToVec(ra, dec);
    double p[3] = {v.x, v.y, v.z}, velocity[3] = {d.velocity[0], d.velocity[1], d.velocity[2]}, aberrated[3];
    eraAb(p, velocity, d.sunDistance, d.lorentz, aberrated);
    return Turned(d.toTrue, {aberrated[0], aberrated[1], aberrated[2]});
}

void J2000ToApparent(const Frame& f, double ra, double dec, double* ora, double* odec)
{
    FromVec(ApparentVec(f, ra, dec), ora, odec);
}

// Inverse of J2000ToApparent by fixed-point iteration on the directions; the corrections are under a minute
// of arc.
void ApparentToJ2000(const Frame& f, double ra, double dec, double* ora, double* odec)
{
    const Vec target = ToVec(ra, dec);
    Vec g = TurnedBack(DateTurnOf(f).toTrue, target);
    for (int i = 0; i < 8; ++i) {
        double gra = 0.0, gdec = 0.0;
        FromVec(g, &gra, &gdec);
        const Vec a = ApparentVec(f, gra, gdec);
        g = Normalised({g.x + target.x - a.x, g.y + target.y - a.y, g.z + target.z - a.z});
    }
    FromVec(g, ora, odec);
}

// Horizontal (azimuth from south through west, altitude) <-> apparent equatorial.
void EquToHrz(double ra, double dec, double lst, double lat, double* az, double* alt)
{
    const double h = (lst - ra) * kRad, d = dec * kRad, p = lat * kRad;
    const double a = std::atan2(std::sin(h), std::cos(h) * std::sin(p) - std::tan(d) * std::cos(p)) / kRad;
    *az = degmal(a);
    *alt = std::asin(std::sin(p) * std::sin(d) + std::cos(p) * std::cos(d) * std::cos(h)) / kRad;
}

void HrzToEqu(double az, double alt, double lst, double lat, double* ra, double* dec)
{
    const double a = az * kRad, h = alt * kRad, p = lat * kRad;
    const double ha = std::atan2(std::sin(a), std::cos(a) * std::sin(p) + std::tan(h) * std::cos(p)) / kRad;
    *dec = std::asin(std::sin(p) * std::sin(h) - std::cos(p) * std::cos(h) * std::cos(a)) / kRad;
    *ra = degmal(lst - ha);
}

bool ToJ2000(const tagATIME* rec, int from, const tagAD& in, tagAD* j2000)
{
    const Frame f = FrameOf(rec);
    switch (from) {
    case EPH_EQU_J2000:
        *j2000 = in;
        return true;
    case EPH_EQU_B1950: {
        const ln_equ_posn p = Precess(in.a, in.b, kB1950, kJ2000);
        *j2000 = {p.ra, p.dec};
        return true;
    }
    case EPH_EQU_MEAN: {
        const ln_equ_posn p = Precess(in.a, in.b, f.jde, kJ2000);
        *j2000 = {p.ra, p.dec};
        return true;
    }
    case EPH_EQU_APPARENT:
        ApparentToJ2000(f, in.a, in.b, &j2000->a, &j2000->b);
        return true;
    case EPH_ECLIPTIC: {
        double ra = 0.0, dec = 0.0;
        EclToEqu(in.a, in.b, f.eps, &ra, &dec);
        ApparentToJ2000(f, ra, dec, &j2000->a, &j2000->b);
        return true;
    }
    case EPH_GALACTIC: {
        ln_gal_posn g{in.a, in.b};
        ln_equ_posn p{};
        ln_get_equ2000_from_gal(&g, &p);
        *j2000 = {degmal(p.ra), p.dec};
        return true;
    }
    case EPH_HORIZONTAL: {
        double ra = 0.0, dec = 0.0;
        HrzToEqu(in.a, in.b, rec->lstDeg, rec->site.latitude, &ra, &dec);
        ApparentToJ2000(f, ra, dec, &j2000->a, &j2000->b);
        return true;
    }
    default:
        return false;
    }
}

bool FromJ2000(const tagATIME* rec, int to, const tagAD& j2000, tagAD* out)
{
    const Frame f = FrameOf(rec);
    switch (to) {
    case EPH_EQU_J2000:
        *out = j2000;
        return true;
    case EPH_EQU_B1950: {
        const ln_equ_posn p = Precess(j2000.a, j2000.b, kJ2000, kB1950);
        *out = {p.ra, p.dec};
        return true;
    }
    case EPH_EQU_MEAN: {
        const ln_equ_posn p = Precess(j2000.a, j2000.b, kJ2000, f.jde);
        *out = {p.ra, p.dec};
        return true;
    }
    case EPH_EQU_APPARENT:
        J2000ToApparent(f, j2000.a, j2000.b, &out->a, &out->b);
        return true;
    case EPH_ECLIPTIC: {
        double ra = 0.0, dec = 0.0;
        J2000ToApparent(f, j2000.a, j2000.b, &ra, &dec);
        EquToEcl(ra, dec, f.eps, &out->a, &out->b);
        return true;
    }
    case EPH_GALACTIC: {
        ln_equ_posn p{j2000.a, j2000.b};
        ln_gal_posn g{};
        ln_get_gal_from_equ2000(&p, &g);
        *out = {degmal(g.l), g.b};
        return true;
    }
    case EPH_HORIZONTAL: {
        double ra = 0.0, dec = 0.0;
        J2000ToApparent(f, j2000.a, j2000.b, &ra, &dec);
        EquToHrz(ra, dec, rec->lstDeg, rec->site.latitude, &out->a, &out->b);
        return true;
    }
    default:
        return false;
    }
}

bool ValidSystem(int code)
{
    return code >= EPH_HORIZONTAL && code <= EPH_GALACTIC;
}

// Moon minus Sun apparent longitude, degrees in [0, 360), at jde.
double Elongation(double jde)
{
    double ls = 0.0, lm = 0.0, unused = 0.0;
    ApparentSun(jde, &ls, &unused, &unused);
    ApparentMoon(jde, &lm, &unused, &unused);
    return degmal(lm - ls);
}

}  // namespace

void Nutation(double jde, double* dPsi, double* dEps, double* trueObliquity)
{
    thread_local double keptJde = NAN, kept[3] = {};
    if (jde != keptJde) {
        // IAU 2000B (within a milliarcsecond of 2000A near the present): its periodic terms stay bounded at
        // any date. The mean obliquity is the long-term model's own, the angle between its equator and
        // ecliptic, so that the ecliptic of date belongs to the precession the places take.
        double psi = 0.0, eps = 0.0, pole[3], eclipticPole[3], across[3];
        eraNut00b(jde, 0.0, &psi, &eps);
        eraLtpequ(JulianEpoch(jde), pole);
        eraLtpecl(JulianEpoch(jde), eclipticPole);
        eraPxp(pole, eclipticPole, across);
        const double mean = std::atan2(eraPm(across), eraPdp(pole, eclipticPole));
        kept[0] = psi / kRad;
        kept[1] = eps / kRad;
        kept[2] = (mean + eps) / kRad;
        keptJde = jde;
    }
    *dPsi = kept[0];
    *dEps = kept[1];
    *trueObliquity = kept[2];
}

void EclToEqu(double lambda, double beta, double eps, double* ra, double* dec)
{
    const double l = lambda * kRad, b = beta * kRad, e = eps * kRad;
    *ra = degmal(std::atan2(std::sin(l) * std::cos(e) - std::tan(b) * std::sin(e), std::cos(l)) / kRad);
    *dec = std::asin(std::sin(b) * std::cos(e) + std::cos(b) * std::sin(e) * std::sin(l)) / kRad;
}

void EquToEcl(double ra, double dec, double eps, double* lambda, double* beta)
{
    const double a = ra * kRad, d = dec * kRad, e = eps * kRad;
    *lambda = degmal(std::atan2(std::sin(a) * std::cos(e) + std::tan(d) * std::sin(e), std::cos(a)) / kRad);
    *beta = std::asin(std::sin(d) * std::cos(e) - std::cos(d) * std::sin(e) * std::sin(a)) / kRad;
}

void EclipticJ2000ToDate(double lambda, double beta, double jde, double* lambdaDate, double* betaDate)
{
    // libnova's VSOP87 and ELP positions are referred to the ecliptic and equinox of J2000; carry them
    // over the mean equator to the mean ecliptic of date.
    constexpr double kObliquityJ2000 = 23.4392911111;
    double ra = 0.0, dec = 0.0;
    EclToEqu(lambda, beta, kObliquityJ2000, &ra, &dec);
    tagTURN toEcliptic{};
    EclipticOfDateTurn(jde, &toEcliptic);
    FromVec(Turned(toEcliptic, ToVec(ra, dec)), lambdaDate, betaDate);
}

void ApparentSun(double jde, double* lambda, double* beta, double* r)
{
    // Geometric position, then nutation and aberration (Meeus 25.10).
    ln_helio_posn sol{};
    ln_get_solar_geom_coords(jde, &sol);
    double l = 0.0, b = 0.0, dPsi = 0.0, dEps = 0.0, eps = 0.0;
    EclipticJ2000ToDate(sol.L, sol.B, jde, &l, &b);
    Nutation(jde, &dPsi, &dEps, &eps);
    *lambda = degmal(l + dPsi - 20.4898 / 3600.0 / sol.R);
    *beta = b;
    *r = sol.R;
}

void ApparentMoon(double jde, double* lambda, double* beta, double* r, bool fullSeries)
{
    // The ELP series truncated at 1e-5 is some 50 times faster than the full series and stays within
    // about ten arcseconds of it, which keeps the new-moon and rise searches quick; a place drawn on a
    // chart a degree wide takes the full series.
    constexpr double kLunarPrecision = 1e-5;
    ln_lnlat_posn p{};
    ln_get_lunar_ecl_coords(jde, &p, fullSeries ? 0.0 : kLunarPrecision);
    double l = 0.0, b = 0.0, dPsi = 0.0, dEps = 0.0, eps = 0.0;
    EclipticJ2000ToDate(p.lng, p.lat, jde, &l, &b);
    Nutation(jde, &dPsi, &dEps, &eps);
    *lambda = degmal(l + dPsi);
    *beta = b;
    *r = ln_get_lunar_earth_dist(jde);
}

void BodyEquatorial(int body, double jde, double* ra, double* dec)
{
    double l = 0.0, b = 0.0, r = 0.0, dPsi = 0.0, dEps = 0.0, eps = 0.0;
    if (body == EPH_BODY_MOON) {
        ApparentMoon(jde, &l, &b, &r);
    } else {
        ApparentSun(jde, &l, &b, &r);
    }
    Nutation(jde, &dPsi, &dEps, &eps);
    EclToEqu(l, b, eps, ra, dec);
}

}  // namespace eph

using namespace eph;

void PrecessionTurn(double jde, tagTURN* turn)
{
    if (turn) *turn = PrecessionAt(jde);
}

void TrueOfDateTurn(const tagATIME* rec, tagTURN* turn)
{
    if (rec && turn) *turn = DateTurnOf(FrameOf(rec)).toTrue;
}

void EclipticOfDateTurn(double jde, tagTURN* turn)
{
    if (!turn) return;
    double dPsi = 0.0, dEps = 0.0, eps = 0.0;
    Nutation(jde, &dPsi, &dEps, &eps);
    *turn = PrecessionAt(jde);
    eraRx((eps - dEps) * kRad, turn->m);
}

void PrecessPlace(double ra, double dec, double fromJde, double toJde, double* ora, double* odec)
{
    Vec v = ToVec(ra, dec);
    if (fromJde != kJ2000) v = TurnedBack(PrecessionAt(fromJde), v);
    if (toJde != kJ2000) v = Turned(PrecessionAt(toJde), v);
    FromVec(v, ora, odec);
}

void SetATimeJd(double jd, double zone, tagOBS* site, tagATIME* rec)
{
    if (!site || !rec) return;
    tagADATE local{};
    if (!LocalDate(jd, zone, &local.year, &local.month, &local.day, &local.hour, &local.minute, &local.second)) {
        return;
    }
    local.timezone = zone;
    rec->date = local;
    rec->jdUt = jd;
    rec->jdTt = UtToDt(jd);
    Nutation(rec->jdTt, &rec->nutLon, &rec->nutObl, &rec->obliquity);
    rec->lstDeg = GetLst(jd, site->longitude);
    site->lst = rec->lstDeg;
    rec->site = *site;
}

void SetATimeDate(const tagADATE* local, tagOBS* site, tagATIME* rec)
{
    if (!local || !site || !rec) return;
    const tagADATE date = *local;  // local may alias rec->date
    SetATimeJd(GetJd(&date), date.timezone, site, rec);
    rec->date = date;
}

int Coordinates(const tagATIME* rec, int from, const tagAD* in, int to, tagAD* out)
{
    if (!rec || !in || !out || !ValidSystem(from) || !ValidSystem(to)) return 0;
    if (!std::isfinite(in->a) || !std::isfinite(in->b)) return 0;
    tagAD j2000{}, result{};
    if (!ToJ2000(rec, from, *in, &j2000)) return 0;
    if (!FromJ2000(rec, to, j2000, &result)) return 0;
    if (from == to) result = *in;  // no round-trip noise
    *out = result;
    return 1;
}

void CalcSun(const tagATIME* rec, tagSUN* sun)
{
    if (!rec || !sun) return;
    ApparentSun(rec->jdTt, &sun->lambda, &sun->beta, &sun->r);
    EclToEqu(sun->lambda, sun->beta, rec->obliquity, &sun->ra, &sun->dec);
}

namespace {

void MoonFrom(const tagATIME* rec, tagMOON* moon, const tagSUN* sun, bool fullSeries)
{
    if (!rec || !moon) return;
    ApparentMoon(rec->jdTt, &moon->lambda, &moon->beta, &moon->r, fullSeries);
    EclToEqu(moon->lambda, moon->beta, rec->obliquity, &moon->ra, &moon->dec);
    tagSUN own{};
    if (!sun) {
        CalcSun(rec, &own);
        sun = &own;
    }
    moon->elong = degmal(moon->lambda - sun->lambda);
}

}  // namespace

void CalcMoon(const tagATIME* rec, tagMOON* moon, const tagSUN* sun) { MoonFrom(rec, moon, sun, false); }

void CalcMoonFull(const tagATIME* rec, tagMOON* moon, const tagSUN* sun) { MoonFrom(rec, moon, sun, true); }

void CalcMoonLbr(double jde, double* l, double* b, double* r)
{
    double ll = 0.0, bb = 0.0, rr = 0.0;
    ApparentMoon(jde, &ll, &bb, &rr);
    if (l) *l = ll;
    if (b) *b = bb;
    if (r) *r = rr;
}

void CalcPlanetLbr(double jde, int body, double* l, double* b, double* r)
{
    ln_helio_posn p{};
    switch (body) {
    case 1: ln_get_mercury_helio_coords(jde, &p); break;
    case 2: ln_get_venus_helio_coords(jde, &p); break;
    case 3:
    case EPH_BODY_EARTH: ln_get_earth_helio_coords(jde, &p); break;
    case 4: ln_get_mars_helio_coords(jde, &p); break;
    case 5: ln_get_jupiter_helio_coords(jde, &p); break;
    case 6: ln_get_saturn_helio_coords(jde, &p); break;
    case 7: ln_get_uranus_helio_coords(jde, &p); break;
    case 8: ln_get_neptune_helio_coords(jde, &p); break;
    case 9: ln_get_pluto_helio_coords(jde, &p); break;
    default: return;
    }
    double ll = 0.0, bb = 0.0;
    EclipticJ2000ToDate(p.L, p.B, jde, &ll, &bb);
    if (l) *l = ll;
    if (b) *b = bb;
    if (r) *r = p.R;
}

double GetNewMoonJd(double k)
{
    // Mean phase (Meeus 49.1) with k counted from the new moon of 2000-01-06, lunation 1237 here.
    const double k2000 = k - 1237.0;
    const double t = k2000 / 1236.85;
    double jde = 2451550.09766 + 29.530588861 * k2000 + 0.00015437 * t * t - 0.000000150 * t * t * t +
                 0.00000000073 * t * t * t * t;
    // The mean phase can be hours off; refine on the apparent elongation (about 12.19 degrees a day).
    const double target = 360.0 * (k - std::floor(k));
    for (int i = 0; i < 12; ++i) {
        const double err = Wrap180(Elongation(jde) - target);
        const double step = err / 12.190749;
        jde -= step;
        if (std::fabs(step) < 1e-7) break;
    }
    return jde - DeltaT(jde) / 86400.0;
}

double GetMoonAge(double jd, const tagSUN*, const tagMOON*)
{
    double k = std::floor((jd - 2415020.7594) / 29.530588861);
    double start = GetNewMoonJd(k);
    while (start > jd) {
        k -= 1.0;
        start = GetNewMoonJd(k);
    }
    double next = GetNewMoonJd(k + 1.0);
    while (next <= jd) {
        k += 1.0;
        start = next;
        next = GetNewMoonJd(k + 1.0);
    }
    return jd - start;
}
