// Orbits of artificial satellites from two-line element sets: the SGP4 model for near-Earth orbits and its
// deep-space extension SDP4 (lunar and solar perturbations, 12-hour and 24-hour resonances) for periods of
// 225 minutes or more, as published in Spacetrack Report No. 3 and its 2006 revision, with the WGS-72
// constants the element sets are fitted with. Positions are in the TEME frame (true equator, mean equinox
// of date), kilometres, velocities km/s.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace chart {

// The mean elements of one two-line set, already in the model's units.
struct TwoLineElements {
    std::string name;          // the title line, "" when the set has none
    std::string number;        // catalogue number, as written (trimmed)
    double epochJd = 0.0;      // UTC
    double bstar = 0.0;        // drag term, 1 / earth radii
    double inclination = 0.0;  // radians
    double node = 0.0;         // right ascension of the ascending node, radians
    double eccentricity = 0.0;
    double perigee = 0.0;      // argument of perigee, radians
    double meanAnomaly = 0.0;  // radians
    double meanMotion = 0.0;   // radians per minute (Kozai mean motion as written)
};

// Reads the two element lines (the title is the caller's). Checks each line's layout, its modulo-10
// checksum, that both carry the same catalogue number and that every number is in its range.
std::optional<TwoLineElements> ParseTwoLineElements(std::string_view line1, std::string_view line2, std::string& why);

struct SatelliteState {
    double r[3] = {};  // km, TEME
    double v[3] = {};  // km/s, TEME
};

class Sgp4Orbit {
public:
    // nullopt (and why) when the elements describe no orbit the model can start from.
    static std::optional<Sgp4Orbit> Make(const TwoLineElements& tle, std::string& why);

    // State at minutes after the epoch; nullopt when the model fails there (decayed, eccentricity out of
    // range).
    std::optional<SatelliteState> At(double minutesSinceEpoch) const;
    double EpochJd() const { return m_epochJd; }
    bool DeepSpace() const { return m_deep; }

private:
    Sgp4Orbit() = default;

    double m_epochJd = 0.0;
    bool m_deep = false;
    bool m_simple = false;  // perigee below 220 km: the shortened drag terms
    // Elements at epoch.
    double m_bstar = 0, m_inclo = 0, m_nodeo = 0, m_ecco = 0, m_argpo = 0, m_mo = 0, m_no = 0;
    // Near-Earth constants.
    double m_aycof = 0, m_con41 = 0, m_cc1 = 0, m_cc4 = 0, m_cc5 = 0, m_d2 = 0, m_d3 = 0, m_d4 = 0, m_delmo = 0,
           m_eta = 0, m_argpdot = 0, m_omgcof = 0, m_sinmao = 0, m_t2cof = 0, m_t3cof = 0, m_t4cof = 0,
           m_t5cof = 0, m_x1mth2 = 0, m_x7thm1 = 0, m_mdot = 0, m_nodedot = 0, m_xlcof = 0, m_xmcof = 0,
           m_nodecf = 0, m_gsto = 0;
    // Deep-space constants.
    int m_irez = 0;
    double m_d2201 = 0, m_d2211 = 0, m_d3210 = 0, m_d3222 = 0, m_d4410 = 0, m_d4422 = 0, m_d5220 = 0, m_d5232 = 0,
           m_d5421 = 0, m_d5433 = 0, m_dedt = 0, m_del1 = 0, m_del2 = 0, m_del3 = 0, m_didt = 0, m_dmdt = 0,
           m_dnodt = 0, m_domdt = 0, m_e3 = 0, m_ee2 = 0, m_peo = 0, m_pgho = 0, m_pho = 0, m_pinco = 0, m_plo = 0,
           m_se2 = 0, m_se3 = 0, m_sgh2 = 0, m_sgh3 = 0, m_sgh4 = 0, m_sh2 = 0, m_sh3 = 0, m_si2 = 0, m_si3 = 0,
           m_sl2 = 0, m_sl3 = 0, m_sl4 = 0, m_xfact = 0, m_xgh2 = 0, m_xgh3 = 0, m_xgh4 = 0, m_xh2 = 0, m_xh3 = 0,
           m_xi2 = 0, m_xi3 = 0, m_xl2 = 0, m_xl3 = 0, m_xl4 = 0, m_xlamo = 0, m_zmol = 0, m_zmos = 0;

    friend struct Sgp4Init;
};

// Greenwich mean sidereal angle (radians) of a UT1 Julian date, the IAU 1982 expression the model uses.
double Sgp4SiderealAngle(double jdUt1);

}  // namespace chart
