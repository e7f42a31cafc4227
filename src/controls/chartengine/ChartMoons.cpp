/*
 * Computes where a planet's moon stands relative to its planet as seen from the Earth, and whether
 * it crosses the disc, is hidden behind it or lies in its shadow. PlanetMoonPlace takes a row of
 * the moon table, gets the planet's vectors and light time from PlanetVectors, and lets one of
 * three theories give the moon's offset from the planet. The offset is brought into J2000
 * equatorial kilometres, whichever theory it came from, and then projected on axes along the
 * planet's pole and the line of sight. The theories work in degrees and in their own frames and
 * units, so each result must be turned and scaled before it is mixed with another. Nothing is kept
 * between calls.
 */
#include "ChartMoons.h"

#include "EphCalc.h"

#include <libnova/libnova.h>
#undef B1950

#include <algorithm>
#include <array>
#include <cmath>

namespace chart {

namespace {

constexpr double kMoonDeg = M_PI / 180.0;
constexpr double kAuKm = 149597870.7;
// Light needs about 499 seconds for one astronomical unit: 0.0057755183 times 86400.
constexpr double kLightDaysPerAu = 0.0057755183;
constexpr double kLightKmPerDay = 299792.458 * 86400.0;
constexpr double kB1950Jd = 2433282.4235;
constexpr double kArcsecPerRad = 206264.80625;

using Vec3 = std::array<double, 3>;

double Dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double Norm(const Vec3& a) { return std::sqrt(Dot(a, a)); }
Vec3 Scale(const Vec3& a, double k) { return {a[0] * k, a[1] * k, a[2] * k}; }
Vec3 Add(const Vec3& a, const Vec3& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec3 Sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double SinD(double d) { return std::sin(d * kMoonDeg); }
double CosD(double d) { return std::cos(d * kMoonDeg); }

// Longitude and latitude in degrees to rectangular axes; right ascension and declination fit as
// well, as PoleOf uses it.
Vec3 Spherical(double lonDeg, double latDeg, double r = 1.0)
{
    return {r * CosD(latDeg) * CosD(lonDeg), r * CosD(latDeg) * SinD(lonDeg), r * SinD(latDeg)};
}

// A vector in the axes of `turn` (a turn from J2000's) back in J2000's.
Vec3 TurnedBack(const tagTURN& turn, const Vec3& v)
{
    Vec3 out{};
    // Multiplies by the transposed matrix, which for a pure rotation is the inverse; the first
    // index of m therefore runs in the sum.
    for (int i = 0; i < 3; ++i) out[i] = turn.m[0][i] * v[0] + turn.m[1][i] * v[1] + turn.m[2][i] * v[2];
    return out;
}

// Equatorial vector of the mean equinox at `fromJd` to J2000.
Vec3 PrecessToJ2000(const Vec3& v, double fromJd)
{
    tagTURN turn{};
    // The turn leads from J2000 to the date, so it is applied backwards.
    PrecessionTurn(fromJd, &turn);
    return TurnedBack(turn, v);
}

// Ecliptic rectangular coordinates to equatorial ones, for the obliquity eps.
Vec3 EclipticToEquatorial(const Vec3& v, double epsDeg)
{
    const double c = CosD(epsDeg), s = SinD(epsDeg);
    return {v[0], v[1] * c - v[2] * s, v[1] * s + v[2] * c};
}

struct PlanetData {
    int body;                // body code of the ephemeris
    double poleRa, poleDec;  // north pole, J2000 (IAU)
    double radiusKm;         // equatorial
    double flattening;
    double orbitAu;          // mean distance from the Sun (for the opposition magnitudes)
};

// MoonData::planet counts into this table from 0 (Mars), while body holds the ephemeris code, so
// the two numbers differ: Jupiter is row 1 with code 5.
const PlanetData kPlanets[] = {
    {4, 317.681, 52.887, 3396.2, 0.0059, 1.5237},
    {5, 268.057, 64.495, 71492.0, 0.0649, 5.2026},
    {6, 40.589, 83.537, 60268.0, 0.0980, 9.5549},
    {7, 257.311, -15.175, 25559.0, 0.0229, 19.2184},
    {8, 299.36, 43.46, 24764.0, 0.0171, 30.1104},
    {9, 132.993, -6.163, 1188.3, 0.0, 39.482},
};

// Selects how PlanetMoonPlace gets the offset: Galilean, SaturnMoon or MeanOrbitPoint.
enum class Theory { Galilean, Saturn, Mean };

// Mean elements at J2000 on the planet's equatorial plane (public mean orbital elements of the
// planetary satellites, JPL Solar System Dynamics); V0: mean opposition magnitude.
struct MoonData {
    int planet;   // index into kPlanets
    Theory theory;
    int k;        // Galilean: 0..3; Saturn: 0..7
    // MeanOrbitPoint reads these, in kilometres, degrees and days. The other two theories carry
    // their own radii and rates, so their rows hold zeros for the angles.
    double aKm, e, incl, node, peri, m0, periodDays;
    double v0;
};

// The position of a row is the index PlanetMoonPlace is called with, so inserting or moving a row
// changes which moon a caller gets. For Saturn k must match the cases of SaturnMoon.
const MoonData kMoonData[] = {
    {0, Theory::Mean, 0, 9376.0, 0.0151, 1.075, 207.784, 150.057, 91.059, 0.31891, 11.4},        // Phobos
    {0, Theory::Mean, 0, 23458.0, 0.0002, 1.788, 24.525, 260.729, 325.329, 1.26244, 12.45},      // Deimos
    {1, Theory::Galilean, 0, 421800.0, 0, 0, 0, 0, 0, 1.769138, 5.02},                           // Io
    {1, Theory::Galilean, 1, 671100.0, 0, 0, 0, 0, 0, 3.551181, 5.29},                           // Europa
    {1, Theory::Galilean, 2, 1070400.0, 0, 0, 0, 0, 0, 7.154553, 4.61},                          // Ganymede
    {1, Theory::Galilean, 3, 1882700.0, 0, 0, 0, 0, 0, 16.689018, 5.65},                         // Callisto
    {1, Theory::Mean, 0, 181366.0, 0.0032, 0.374, 108.946, 155.873, 185.194, 0.49818, 14.1},     // Amalthea
    {2, Theory::Saturn, 0, 185539.0, 0, 0, 0, 0, 0, 0.942422, 12.8},                             // Mimas
    {2, Theory::Saturn, 1, 238042.0, 0, 0, 0, 0, 0, 1.370218, 11.8},                             // Enceladus
    {2, Theory::Saturn, 2, 294672.0, 0, 0, 0, 0, 0, 1.887802, 10.2},                             // Tethys
    {2, Theory::Saturn, 3, 377415.0, 0, 0, 0, 0, 0, 2.736915, 10.4},                             // Dione
    {2, Theory::Saturn, 4, 527070.0, 0, 0, 0, 0, 0, 4.518212, 9.7},                             // Rhea
    {2, Theory::Saturn, 5, 1221865.0, 0, 0, 0, 0, 0, 15.945421, 8.4},                            // Titan
    {2, Theory::Saturn, 6, 1500933.0, 0, 0, 0, 0, 0, 21.276609, 14.4},                           // Hyperion
    {2, Theory::Saturn, 7, 3560854.0, 0, 0, 0, 0, 0, 79.330183, 11.0},                           // Iapetus
    {3, Theory::Mean, 0, 190900.0, 0.0012, 0.041, 22.394, 115.349, 39.481, 2.520379, 13.70},     // Ariel
    {3, Theory::Mean, 0, 266000.0, 0.0039, 0.128, 33.485, 84.709, 12.469, 4.144177, 14.47},      // Umbriel
    {3, Theory::Mean, 0, 436300.0, 0.0011, 0.079, 99.771, 284.400, 24.614, 8.705872, 13.49},     // Titania
    {3, Theory::Mean, 0, 583500.0, 0.0014, 0.068, 279.771, 104.400, 283.088, 13.463239, 13.70},  // Oberon
    {3, Theory::Mean, 0, 129900.0, 0.0013, 4.338, 326.438, 68.312, 311.330, 1.413479, 15.79},    // Miranda
    {4, Theory::Mean, 0, 354759.0, 0.0000, 156.865, 177.608, 66.142, 352.257, 5.876854, 13.47},  // Triton
    {4, Theory::Mean, 0, 5513818.0, 0.7507, 7.090, 335.570, 281.117, 359.341, 360.13619, 19.7},  // Nereid
    {5, Theory::Mean, 0, 19591.0, 0.0002, 0.080, 26.928, 146.106, 131.070, 6.387230, 16.8},      // Charon
};

// ---- Jupiter: the short theory ----

GalileanXY Galilean(int moon, double jde, bool fromSun)
{
    // Days since J2000. The angles here are in degrees, the distances R, r and delta in
    // astronomical units and the results in Jupiter radii.
    const double d = jde - 2451545.0;
    const double V = 172.74 + 0.00111588 * d;
    const double M = 357.529 + 0.9856003 * d;
    const double N = 20.020 + 0.0830853 * d + 0.329 * SinD(V);
    const double J = 66.115 + 0.9025179 * d - 0.329 * SinD(V);
    const double A = 1.915 * SinD(M) + 0.020 * SinD(2 * M);
    const double B = 5.555 * SinD(N) + 0.168 * SinD(2 * N);
    const double K = J + A - B;
    const double R = 1.00014 - 0.01671 * CosD(M) - 0.00014 * CosD(2 * M);
    const double r = 5.20872 - 0.25208 * CosD(N) - 0.00611 * CosD(2 * N);
    // Distance from the Earth to Jupiter by the cosine rule, from both distances to the Sun and
    // the angle K between them there.
    const double delta = std::sqrt(r * r + R * R - 2 * r * R * CosD(K));
    // The angle Sun-Jupiter-Earth by the sine rule. The arcsine is unambiguous because Jupiter is
    // about five times as far from the Sun as the Earth, which keeps the angle near or below 12
    // degrees.
    const double psi = std::asin(R / delta * SinD(K)) / kMoonDeg;
    // Takes off the light time, as light covers about 173 units a day: at a distance of 5.19 the
    // moons are shown as they stood 0.03 days earlier. Callers therefore pass the plain time.
    const double t = d - delta / 173.0;
    // Seen from the Sun the angle Sun-Jupiter-Earth drops out.
    const double turn = (fromSun ? 0.0 : psi) - B;
    // Angles round Jupiter, counted from the point nearest to the viewer: 0 is in front of the
    // planet and 180 behind it.
    double u[4] = {163.8069 + 203.4058646 * t + turn, 358.4140 + 101.2916335 * t + turn,
                   5.7176 + 50.2345180 * t + turn, 224.8092 + 21.4879800 * t + turn};
    const double G = 331.18 + 50.310482 * t, H = 87.45 + 21.569231 * t;
    const double c1 = 0.473 * SinD(2 * (u[0] - u[1])), c2 = 1.065 * SinD(2 * (u[1] - u[2]));
    const double rr[4] = {5.9057 - 0.0244 * CosD(2 * (u[0] - u[1])), 9.3966 - 0.0882 * CosD(2 * (u[1] - u[2])),
                          14.9883 - 0.0216 * CosD(G), 26.3627 - 0.1939 * CosD(H)};
    // The corrections are added last, because c1, c2 and the radii above are formed from the
    // uncorrected angles.
    u[0] += c1, u[1] += c2, u[2] += 0.165 * SinD(G), u[3] += 0.843 * SinD(H);
    const double lambda = 34.35 + 0.083091 * d + 0.329 * SinD(V) + B;
    const double Ds = 3.12 * SinD(lambda + 42.8);
    const double De = Ds - 2.22 * SinD(psi) * CosD(lambda + 22.0) - 1.30 * (r - delta) / delta * SinD(lambda - 100.5);
    // The tilt of Jupiter's equator towards the viewer, Ds for the Sun and De for the Earth. It
    // opens the orbits into narrow ellipses.
    const double D = fromSun ? Ds : De;
    GalileanXY out;
    out.r = rr[moon];
    out.x = rr[moon] * SinD(u[moon]);
    // With the viewer north of the equator a moon in front appears south of the centre: a radius
    // of 5.9, an angle of 0 and a tilt of 3 degrees give about -0.31.
    out.y = -rr[moon] * CosD(u[moon]) * SinD(D);
    out.cosU = CosD(u[moon]);
    return out;
}

// ---- Saturn: eight moons ----

constexpr double kSaturnEquatorIncl = 28.0817;   // on the B1950 ecliptic
// Both angles define Saturn's equator for the moons and, in PlanetMoonPlace, for the pole as well,
// so the two stay consistent.
constexpr double kSaturnEquatorNode = 168.8112;

// Coordinates (Saturn radii, B1950 ecliptic) of an orbit given by the longitude lambda, radius r,
// inclination gamma on Saturn's equator and node omega.
Vec3 SaturnOrbitPoint(double lambda, double r, double gamma, double omega)
{
    // u is the moon's angle from its node, and w the node's angle from the node of Saturn's
    // equator.
    const double u = lambda - omega, w = omega - kSaturnEquatorNode;
    const double X = r * (CosD(u) * CosD(w) - SinD(u) * CosD(gamma) * SinD(w));
    const double Y = r * (SinD(u) * CosD(w) * CosD(gamma) + CosD(u) * SinD(w));
    const double Z = r * SinD(u) * SinD(gamma);
    // Saturn's equator to the ecliptic: tilt about the node line, then turn to the equinox.
    const double c1 = CosD(kSaturnEquatorIncl), s1 = SinD(kSaturnEquatorIncl);
    const double c2 = CosD(kSaturnEquatorNode), s2 = SinD(kSaturnEquatorNode);
    const double A1 = X, B1 = c1 * Y - s1 * Z, C1 = s1 * Y + c1 * Z;
    return {c2 * A1 - s2 * B1, s2 * A1 + c2 * B1, C1};
}

// The outer moons' orbits are given on the ecliptic: longitude in the orbit lambda', eccentricity e,
// perihelion p, inclination i and node omega there; turned onto Saturn's equator.
Vec3 SaturnOuterPoint(double lambdaP, double e, double p, double a, double i, double omega)
{
    // The mean anomaly, in radians for the series below, while C comes out in degrees.
    const double M = (lambdaP - p) * kMoonDeg;
    const double e2 = e * e, e3 = e2 * e, e4 = e3 * e, e5 = e4 * e;
    // The equation of the centre as a series up to the fifth power of e, used instead of solving
    // Kepler's equation. It suits the small eccentricities passed here, the largest being
    // Hyperion's at a little over 0.1.
    const double C = ((2 * e - 0.25 * e3 + 0.0520833333 * e5) * std::sin(M) + (1.25 * e2 - 0.458333333 * e4) * std::sin(2 * M) +
                      (1.083333333 * e3 - 0.671875 * e5) * std::sin(3 * M) + 1.072917 * e4 * std::sin(4 * M) +
                      1.142708 * e5 * std::sin(5 * M)) / kMoonDeg;
    const double r = a * (1 - e2) / (1 + e * std::cos(M + C * kMoonDeg));
    const double g = omega - kSaturnEquatorNode;
    const double s1 = SinD(kSaturnEquatorIncl), c1 = CosD(kSaturnEquatorIncl);
    const double a1 = SinD(i) * SinD(g);
    const double a2 = c1 * SinD(i) * CosD(g) - s1 * CosD(i);
    // Inclination of the orbit to Saturn's equator. Rounding could lift the root just above 1,
    // where the arcsine is not a number, hence the limit.
    const double gamma = std::asin(std::min(1.0, std::hypot(a1, a2))) / kMoonDeg;
    const double u = std::atan2(a1, a2) / kMoonDeg;
    const double w = kSaturnEquatorNode + u;
    const double h = c1 * SinD(i) - s1 * CosD(i) * CosD(g);
    const double psi = std::atan2(s1 * SinD(g), h) / kMoonDeg;
    // Adds the equation of the centre and recounts the longitude by way of the node on Saturn's
    // equator, as SaturnOrbitPoint expects it.
    const double lambda = lambdaP + C + u - g - psi;
    return SaturnOrbitPoint(lambda, r, gamma, w);
}

Vec3 SaturnMoon(int k, double jde)
{
    // The moons' formulas count from different epochs, in days, Julian years or Julian centuries,
    // so these times cannot be exchanged for one another.
    const double t1 = jde - 2411093.0, t2 = t1 / 365.25;
    // A calendar year with fraction: Julian day 2433282.423 gives 1950.0, and W0 is then 5.095
    // times 83.61, about 426 degrees.
    const double t3 = (jde - 2433282.423) / 365.25 + 1950.0;
    const double t4 = jde - 2411368.0, t5 = t4 / 365.25;
    const double t6 = jde - 2415020.0, t7 = t6 / 36525.0, t8 = t6 / 365.25;
    const double t9 = (jde - 2442000.5) / 365.25;
    const double t10 = jde - 2409786.0, t11 = t10 / 36525.0;
    // Slow angles shared between moons. W0 enters the longitudes of Mimas and Tethys with opposite
    // signs, and W1 and W2 do the same for Enceladus and Dione.
    const double W0 = 5.095 * (t3 - 1866.39);
    const double W1 = 74.4 + 32.39 * t2, W2 = 134.3 + 92.62 * t2;
    const double W3 = 42.0 - 0.5118 * t5, W4 = 276.59 + 0.5118 * t5;
    const double W5 = 267.2635 + 1222.1136 * t7, W6 = 175.4762 + 1221.5515 * t7;
    const double W7 = 2.4891 + 0.002435 * t7, W8 = 113.35 - 0.2597 * t7;
    const double e1 = 0.05589 - 0.000346 * t7;
    switch (k) {
    case 0: {  // Mimas
        // L is the mean longitude with its periodic terms; the swing of 43.57 degrees is far too
        // large to leave out.
        const double L = 127.64 + 381.994497 * t1 - 43.57 * SinD(W0) - 0.720 * SinD(3 * W0) - 0.02144 * SinD(5 * W0);
        const double p = 106.1 + 365.549 * t2, M = L - p;
        const double C = 2.18287 * SinD(M) + 0.025988 * SinD(2 * M) + 0.00043 * SinD(3 * M);
        // The true longitude L + C goes with a radius from the conic equation, between about 3.01
        // and 3.13 Saturn radii.
        return SaturnOrbitPoint(L + C, 3.06879 / (1 + 0.01905 * CosD(M + C)), 1.563, 54.5 - 365.072 * t2);
    }
    case 1: {  // Enceladus
        const double L = 200.317 + 262.7319002 * t1 + 0.25667 * SinD(W1) + 0.20883 * SinD(W2);
        const double p = 309.107 + 123.44121 * t2, M = L - p;
        const double C = 0.55577 * SinD(M) + 0.00168 * SinD(2 * M);
        return SaturnOrbitPoint(L + C, 3.94118 / (1 + 0.00485 * CosD(M + C)), 0.0262, 348.0 - 151.95 * t2);
    }
    case 2: {  // Tethys
        const double L = 285.306 + 190.69791226 * t1 + 2.063 * SinD(W0) + 0.03409 * SinD(3 * W0) + 0.001015 * SinD(5 * W0);
        // The orbit is taken as a circle: there is no equation of the centre and the radius is
        // constant.
        return SaturnOrbitPoint(L, 4.880998, 1.0976, 111.33 - 72.2441 * t2);
    }
    case 3: {  // Dione
        const double L = 254.712 + 131.53493193 * t1 - 0.0215 * SinD(W1) - 0.01733 * SinD(W2);
        const double p = 174.8 + 30.820 * t2, M = L - p;
        const double C = 0.24717 * SinD(M) + 0.00033 * SinD(2 * M);
        return SaturnOrbitPoint(L + C, 6.24871 / (1 + 0.002157 * CosD(M + C)), 0.0139, 232.0 - 30.27 * t2);
    }
    case 4: {  // Rhea
        const double pP = 342.7 + 10.057 * t2;
        // The eccentricity and the direction of the nearest point are summed as a vector of two
        // parts, then split again by length and angle. The length stays between 0.000735 and
        // 0.001265.
        const double a1 = 0.000265 * SinD(pP) + 0.001 * SinD(W4);
        const double a2 = 0.000265 * CosD(pP) + 0.001 * CosD(W4);
        const double N = 345.0 - 10.057 * t2;
        const double lambdaP = 359.244 + 79.69004720 * t1 + 0.086754 * SinD(N);
        const double i = 28.0362 + 0.346898 * CosD(N) + 0.01930 * CosD(W3);
        const double omega = 168.8034 + 0.736936 * SinD(N) + 0.041 * SinD(W3);
        return SaturnOuterPoint(lambdaP, std::hypot(a1, a2), std::atan2(a1, a2) / kMoonDeg, 8.725924, i, omega);
    }
    case 5: {  // Titan
        const double L = 261.1582 + 22.57697855 * t4 + 0.074025 * SinD(W3);
        const double iP = 27.45141 + 0.295999 * CosD(W3);
        const double omegaP = 168.66925 + 0.628808 * SinD(W3);
        const double a1 = SinD(W7) * SinD(omegaP - W8);
        const double a2 = CosD(W7) * SinD(iP) - SinD(W7) * CosD(iP) * CosD(omegaP - W8);
        const double g0 = 102.8623;
        const double psi = std::atan2(a1, a2) / kMoonDeg;
        const double s = std::hypot(a1, a2);
        double g = W4 - omegaP - psi, varpi = W4;
        // g and varpi depend on each other, so they are found by repetition. A pass shrinks the
        // remaining error at least 76 times, which makes three ample.
        for (int n = 0; n < 3; ++n) {
            varpi = W4 + 0.37515 * (SinD(2 * g) - SinD(2 * g0));
            g = varpi - omegaP - psi;
        }
        const double eP = 0.029092 + 0.00019048 * (CosD(2 * g) - CosD(2 * g0));
        const double q = 2 * (W5 - varpi);
        const double b1 = SinD(iP) * SinD(omegaP - W8);
        const double b2 = CosD(W7) * SinD(iP) * CosD(omegaP - W8) - SinD(W7) * CosD(iP);
        const double theta = std::atan2(b1, b2) / kMoonDeg + W8;
        const double e = eP + 0.002778797 * eP * CosD(q);
        const double p = varpi + 0.159215 * SinD(q);
        const double u = 2 * W5 - 2 * theta + psi;
        const double h = 0.9375 * eP * eP * SinD(q) + 0.1875 * s * s * SinD(2 * (W5 - theta));
        const double lambdaP = L - 0.254744 * (e1 * SinD(W6) + 0.75 * e1 * e1 * SinD(2 * W6) + h);
        const double i = iP + 0.031843 * s * CosD(u);
        // The division is sound because iP stays within 0.3 degrees of 27.45, far from zero.
        const double omega = omegaP + 0.031843 * s * SinD(u) / SinD(iP);
        return SaturnOuterPoint(lambdaP, e, p, 20.216193, i, omega);
    }
    case 6: {  // Hyperion
        const double eta = 92.39 + 0.5621071 * t6, zeta = 148.19 - 19.18 * t8;
        const double theta = 184.8 - 35.41 * t9, thetaP = theta - 7.5;
        const double as = 176.0 + 12.22 * t8, bs = 8.0 + 24.44 * t8, cs = bs + 5.0;
        const double varpi = 69.898 - 18.67088 * t8, phi = 2 * (varpi - W5), chi = 94.9 - 2.292 * t8;
        // Here the size of the orbit varies too, and not just its shape and direction, so a is
        // passed on as computed.
        const double a = 24.50601 - 0.08686 * CosD(eta) - 0.00166 * CosD(zeta + eta) + 0.00175 * CosD(zeta - eta);
        const double e = 0.103458 - 0.004099 * CosD(eta) - 0.000167 * CosD(zeta + eta) + 0.000235 * CosD(zeta - eta) +
                         0.02303 * CosD(zeta) - 0.00212 * CosD(2 * zeta) + 0.000151 * CosD(3 * zeta) + 0.00013 * CosD(phi);
        const double p = varpi + 0.15648 * SinD(chi) - 0.4457 * SinD(eta) - 0.2657 * SinD(zeta + eta) -
                         0.3573 * SinD(zeta - eta) - 12.872 * SinD(zeta) + 1.668 * SinD(2 * zeta) -
                         0.2419 * SinD(3 * zeta) - 0.07 * SinD(phi);
        const double lambdaP = 177.047 + 16.91993829 * t6 + 0.15648 * SinD(chi) + 9.142 * SinD(eta) +
                               0.007 * SinD(2 * eta) - 0.014 * SinD(3 * eta) + 0.2275 * SinD(zeta + eta) +
                               0.2112 * SinD(zeta - eta) - 0.26 * SinD(zeta) - 0.0098 * SinD(2 * zeta) -
                               0.013 * SinD(as) + 0.017 * SinD(bs) - 0.0303 * SinD(phi);
        const double i = 27.3347 + 0.6434886 * CosD(chi) + 0.315 * CosD(W3) + 0.018 * CosD(theta) - 0.018 * CosD(cs);
        const double omega = 168.6812 + 1.40136 * CosD(chi) + 0.68599 * SinD(W3) - 0.0392 * SinD(cs) + 0.0366 * SinD(thetaP);
        return SaturnOuterPoint(lambdaP, e, p, a, i, omega);
    }
    // Any k outside 0 to 6 ends here as well.
    default: {  // Iapetus
        // Titan's mean longitude, the same as in its own case without the periodic term: the
        // arguments below combine the angles of Iapetus with those of Titan (lT, gT) and the Sun
        // (ls, gs).
        const double L = 261.1582 + 22.57697855 * t4;
        const double varpiP = 91.796 + 0.562 * t7, psi = 4.367 - 0.195 * t7, theta = 146.819 - 3.198 * t7;
        const double phi = 60.470 + 1.521 * t7, Phi = 205.055 - 2.091 * t7;
        const double eP = 0.028298 + 0.001156 * t11, varpi0 = 352.91 + 11.71 * t11;
        const double mu = 76.3852 + 4.53795125 * t10;
        const double iP = 18.4602 - 0.9518 * t11 - 0.072 * t11 * t11 + 0.0054 * t11 * t11 * t11;
        const double omegaP = 143.198 - 3.919 * t11 + 0.116 * t11 * t11 + 0.008 * t11 * t11 * t11;
        const double l = mu - varpi0, g = varpi0 - omegaP - psi, g1 = varpi0 - omegaP - phi;
        const double ls = W5 - varpiP, gs = varpiP - theta, lT = L - W4, gT = W4 - Phi;
        const double u1 = 2 * (l + g - ls - gs), u2 = l + g1 - lT - gT, u3 = l + 2 * (g - ls - gs);
        const double u4 = lT + gT - g1, u5 = 2 * (ls + gs);
        const double a = 58.935028 + 0.004638 * CosD(u1) + 0.058222 * CosD(u2);
        const double e = eP - 0.0014097 * CosD(g1 - gT) + 0.0003733 * CosD(u5 - 2 * g) + 0.0001180 * CosD(u3) +
                         0.0002408 * CosD(l) + 0.0002849 * CosD(l + u2) + 0.0006190 * CosD(u4);
        const double w = 0.08077 * SinD(g1 - gT) + 0.02139 * SinD(u5 - 2 * g) - 0.00676 * SinD(u3) +
                         0.01380 * SinD(l) + 0.01632 * SinD(l + u2) + 0.03547 * SinD(u4);
        // w is a shift already multiplied by the eccentricity, so dividing by eP restores the
        // angle: 0.06 at 0.03 gives 2 degrees. The node correction below is divided by the sine of
        // the inclination in the same way.
        const double p = varpi0 + w / eP;
        const double lambdaP = mu - 0.04299 * SinD(u2) - 0.00789 * SinD(u1) - 0.06312 * SinD(ls) - 0.00295 * SinD(2 * ls) -
                               0.02231 * SinD(u5) + 0.00650 * SinD(u5 + psi);
        const double i = iP + 0.04204 * CosD(u5 + psi) + 0.00235 * CosD(l + g1 + lT + gT + phi) + 0.00360 * CosD(u2 + phi);
        const double wP = 0.04204 * SinD(u5 + psi) + 0.00235 * SinD(l + g1 + lT + gT + phi) + 0.00358 * SinD(u2 + phi);
        const double omega = omegaP + wP / SinD(iP);
        return SaturnOuterPoint(lambdaP, e, p, a, i, omega);
    }
    }
}

// B1950 ecliptic coordinates to J2000 equatorial ones.
Vec3 B1950EclipticToJ2000(const Vec3& v) { return PrecessToJ2000(EclipticToEquatorial(v, 23.4457889), kB1950Jd); }

// ---- mean orbits ----

Vec3 PoleOf(const PlanetData& p) { return Spherical(p.poleRa, p.poleDec); }

// A mean orbit on the planet's equator (km, J2000 equatorial); the node is counted from the ascending
// node of the planet's equator on the Earth's equator.
Vec3 MeanOrbitPoint(const MoonData& m, const PlanetData& planet, double jde)
{
    // The remainder keeps the angle within one turn for distant dates. Before J2000 it can be
    // negative, which the solver takes as it is.
    double M = std::fmod(m.m0 + 360.0 / m.periodDays * (jde - 2451545.0), 360.0) * kMoonDeg;
    double E = M;
    // Newton's method for Kepler's equation. The divisor is at least 1 - e, about 0.25 for Nereid,
    // the most eccentric orbit in the table, so it cannot reach zero. The count bounds the loop if
    // the tolerance is not met.
    for (int i = 0; i < 30; ++i) {
        const double dE = (E - m.e * std::sin(E) - M) / (1 - m.e * std::cos(E));
        E -= dE;
        if (std::fabs(dE) < 1e-12) break;
    }
    // Place in the orbit's own plane, with x towards the point nearest the planet.
    const double xv = m.aKm * (std::cos(E) - m.e), yv = m.aKm * std::sqrt(1 - m.e * m.e) * std::sin(E);
    const double nu = std::atan2(yv, xv), r = std::hypot(xv, yv);
    // In the equator frame: x to the equator's node on the Earth's equator, z the pole.
    const double u = nu + m.peri * kMoonDeg, node = m.node * kMoonDeg, inc = m.incl * kMoonDeg;
    const Vec3 local{r * (std::cos(node) * std::cos(u) - std::sin(node) * std::sin(u) * std::cos(inc)),
                     r * (std::sin(node) * std::cos(u) + std::cos(node) * std::sin(u) * std::cos(inc)),
                     r * std::sin(u) * std::sin(inc)};
    const Vec3 z = PoleOf(planet);
    const Vec3 x{-std::sin(planet.poleRa * kMoonDeg), std::cos(planet.poleRa * kMoonDeg), 0.0};  // RA of pole + 90 deg
    // The cross product of z and x completes a right-handed set, so the sum below turns the local
    // vector into J2000 equatorial axes.
    const Vec3 y{z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0]};
    return Add(Add(Scale(x, local[0]), Scale(y, local[1])), Scale(z, local[2]));
}

// Geocentric and heliocentric J2000 vectors (AU) of a planet, corrected for light time.
void PlanetVectors(int body, double jde, Vec3& geo, Vec3& helio, double& lightDays)
{
    double le = 0, be = 0, re = 0;
    CalcPlanetLbr(jde, EPH_BODY_EARTH, &le, &be, &re);
    const Vec3 earth = Spherical(le, be, re);
    // Starts without light time and repeats: the planet is taken where it stood when the light
    // left it, the Earth where it is at jde. At 5 units the delay settles near 0.029 days, about
    // 42 minutes.
    double tau = 0.0;
    Vec3 p{}, d{};
    for (int i = 0; i < 3; ++i) {
        double l = 0, b = 0, r = 0;
        CalcPlanetLbr(jde - tau, body, &l, &b, &r);
        p = Spherical(l, b, r);
        d = Sub(p, earth);
        tau = kLightDaysPerAu * Norm(d);
    }
    // The ephemeris gives them in the mean ecliptic and equinox of date.
    tagTURN fromEcliptic{};
    EclipticOfDateTurn(jde, &fromEcliptic);
    geo = TurnedBack(fromEcliptic, d);
    // This vector too belongs to the moment the light left the planet, so the shadow test matches
    // the place shown.
    helio = TurnedBack(fromEcliptic, p);
    lightDays = tau;
}

}  // namespace

// The mask keeps the index inside the four-entry tables; 4 wraps round to 0.
GalileanXY GalileanMoon(int moon, double jde, bool fromSun) { return Galilean(moon & 3, jde, fromSun); }

std::optional<MoonPlace> PlanetMoonPlace(int index, double jde)
{
    // An index outside the table gives no place instead of a read past its end.
    if (index < 0 || size_t(index) >= std::size(kMoonData)) return std::nullopt;
    const MoonData& m = kMoonData[index];
    const PlanetData& planet = kPlanets[m.planet];
    Vec3 geo{}, helio{};
    double tau = 0.0;
    PlanetVectors(planet.body, jde, geo, helio, tau);
    const double deltaKm = Norm(geo) * kAuKm;
    // The sky frame at the planet: line of sight, east and north.
    const Vec3 los = Scale(geo, 1.0 / Norm(geo));
    // The planet's direction as right ascension and declination, from which the unit vectors east
    // and north at that point of the sky follow.
    const double ra = std::atan2(los[1], los[0]), dec = std::asin(los[2]);
    const Vec3 east{-std::sin(ra), std::cos(ra), 0.0};
    const Vec3 north{-std::sin(dec) * std::cos(ra), -std::sin(dec) * std::sin(ra), std::cos(dec)};
    // A point 90 degrees past the node on an orbit inclined 90 degrees to Saturn's equator is its
    // pole. This takes the pole from the same frame as the moons, not from the planet table.
    const Vec3 pole = m.theory == Theory::Saturn ? B1950EclipticToJ2000(SaturnOrbitPoint(90.0 + kSaturnEquatorNode, 1.0, 90.0, kSaturnEquatorNode))
                                                 : PoleOf(planet);
    const double P = std::atan2(Dot(pole, east), Dot(pole, north));  // position angle of the pole
    // West and up are the sky axes turned by P so that up follows the projected pole. With P = 0
    // they are plain west and north.
    const Vec3 west{-(std::cos(P) * east[0]) + std::sin(P) * north[0], -(std::cos(P) * east[1]) + std::sin(P) * north[1],
                    -(std::cos(P) * east[2]) + std::sin(P) * north[2]};
    const Vec3 up = Add(Scale(east, std::sin(P)), Scale(north, std::cos(P)));

    MoonPlace out;
    Vec3 v{};  // km from the planet, J2000 equatorial
    bool eclipsed = false;
    const double R = planet.radiusKm;
    if (m.theory == Theory::Galilean) {
        // Gets jde and not jde - tau, because the theory takes off the light time itself.
        const GalileanXY g = Galilean(m.k, jde, false);
        // Positive beyond the planet: at an angle of 180 degrees the cosine is -1 and the depth
        // equals the full radius.
        const double depth = -g.r * g.cosU;
        v = Add(Add(Scale(west, g.x * R), Scale(up, g.y * R)), Scale(los, depth * R));
        const GalileanXY s = Galilean(m.k, jde, true);
        // Behind the planet as seen from the Sun and inside its flattened outline. Dividing y by 1
        // - flattening stretches the ellipse to a circle: for Jupiter y = 0.92 gives 0.984,
        // inside, and 0.95 gives 1.016, outside.
        eclipsed = s.cosU < 0 && std::hypot(s.x, s.y / (1 - planet.flattening)) < 1.0;
    } else {
        auto at = [&](double t) {
            return m.theory == Theory::Saturn ? Scale(B1950EclipticToJ2000(SaturnMoon(m.k, t)), R) : MeanOrbitPoint(m, planet, t);
        };
        // Light from a moon beyond the planet left earlier than the planet's own (Iapetus: up to 12 s).
        v = at(jde - tau);
        v = at(jde - tau - Dot(v, los) / kLightKmPerDay);
        // In the shadow: beyond the planet as seen from the Sun and within its disc there.
        const Vec3 sunward = Scale(helio, 1.0 / Norm(helio));
        // helio runs from the Sun to the planet and onward, so a positive part along it lies on
        // the night side. The shadow is a cylinder of the equatorial radius.
        const double along = Dot(v, sunward);
        const Vec3 across = Sub(v, Scale(sunward, along));
        eclipsed = along > 0 && Norm(across) < R;
    }
    // In equatorial radii of the planet: x grows to the west, y towards the projected north pole
    // and z away from the Earth.
    out.x = Dot(v, west) / R;
    out.y = Dot(v, up) / R;
    out.z = Dot(v, los) / R;
    // A moon nearer than the planet stands a little farther from it on the sky (Iapetus: up to 0.3%).
    const double seenFrom = deltaKm + Dot(v, los);
    out.eastArcsec = Dot(v, east) / seenFrom * kArcsecPerRad;
    out.northArcsec = Dot(v, north) / seenFrom * kArcsecPerRad;
    out.distanceKm = Norm(v);
    out.poleAngleDeg = P / kMoonDeg;
    // los points away from the Earth, so a north pole leaning towards us gives a negative product
    // and, with the sign turned, a positive latitude.
    out.earthLatitudeDeg = -std::asin(std::clamp(Dot(pole, los), -1.0, 1.0)) / kMoonDeg;
    out.planetRadiusArcsec = R / deltaKm * kArcsecPerRad;
    const double r = Norm(helio), delta = Norm(geo);
    // The logarithm vanishes at a mean opposition, leaving v0. At Jupiter's far side, 6.2026 units
    // away instead of 4.2026, it adds about 0.85, and Io drops from 5.02 to 5.87. orbitAu must
    // exceed 1.
    out.magnitude = m.v0 + 5.0 * std::log10(r * delta / (planet.orbitAu * (planet.orbitAu - 1.0)));
    const bool onDisc = std::hypot(out.x, out.y / (1 - planet.flattening)) < 1.0;
    // The disc goes before the shadow: a moon both behind the planet and in its shadow counts as
    // occulted. A moon that meets neither test keeps the state MoonPlace starts with.
    if (onDisc) out.state = out.z < 0 ? MoonPlace::Transit : MoonPlace::Occulted;
    else if (eclipsed) out.state = MoonPlace::Eclipsed;
    return out;
}

}  // namespace chart
