#include "ChartOrbits.h"

#include <erfa.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace chart {

namespace {

constexpr double kOrbitGaussK = 0.01720209895;  // AU^1.5 / day
constexpr double kOrbitLightDaysPerAu = 0.0057755183;
constexpr double kOrbitArcsec = M_PI / (180.0 * 3600.0);
constexpr double kObliquityJ2000 = 84381.448 * kOrbitArcsec;    // of the ecliptic the J2000 elements are given in
constexpr double kObliquityB1950 = 84404.836 * kOrbitArcsec;    // the FK4 ecliptic of B1950

Turn TurnProduct(const Turn& a, const Turn& b)
{
    Turn c{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) c[i][j] += a[i][k] * b[k][j];
    return c;
}

SpaceVector TurnApply(const Turn& m, const SpaceVector& v)
{
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

// The axes turned by angle a (radians) about x, y or z: a vector's coordinates in the turned axes.
Turn AboutX(double a)
{
    const double c = std::cos(a), s = std::sin(a);
    return {{{1, 0, 0}, {0, c, s}, {0, -s, c}}};
}
Turn AboutY(double a)
{
    const double c = std::cos(a), s = std::sin(a);
    return {{{c, 0, -s}, {0, 1, 0}, {s, 0, c}}};
}
Turn AboutZ(double a)
{
    const double c = std::cos(a), s = std::sin(a);
    return {{{c, s, 0}, {-s, c, 0}, {0, 0, 1}}};
}

// B1950 (FK4, without the E-terms of aberration, which belong to star places) to J2000 (FK5): the turn of
// solar-system places and orbital elements (Standish 1982, the Explanatory Supplement's FK4 -> FK5 matrix
// at the epoch B1950).
constexpr Turn kFk4ToFk5 = {{{0.9999256782, -0.0111820611, -0.0048579477},
                             {0.0111820610, 0.9999374784, -0.0000271765},
                             {0.0048579479, -0.0000271474, 0.9999881997}}};

// The IAU 1976 precession from the mean equator and equinox of Julian epoch `year` to J2000.
Turn PrecessionToJ2000(double year)
{
    const double T = (year - 2000.0) / 100.0, t = -T;  // from the epoch, in Julian centuries
    const double w = 2306.2181 + 1.39656 * T - 0.000139 * T * T;
    const double zeta = (w + (0.30188 - 0.000344 * T) * t + 0.017998 * t * t) * t * kOrbitArcsec;
    const double z = (w + (1.09468 + 0.000066 * T) * t + 0.018203 * t * t) * t * kOrbitArcsec;
    const double theta =
        ((2004.3109 - 0.85330 * T - 0.000217 * T * T) - (0.42665 + 0.000217 * T) * t - 0.041833 * t * t) * t * kOrbitArcsec;
    return TurnProduct(AboutZ(-z), TurnProduct(AboutY(theta), AboutZ(-zeta)));
}

// The mean obliquity of Julian epoch `year` (IAU 1980).
double MeanObliquity(double year)
{
    const double T = (year - 2000.0) / 100.0;
    return (84381.448 - 46.8150 * T - 0.00059 * T * T + 0.001813 * T * T * T) * kOrbitArcsec;
}

SpaceVector EclipticToEquator(const SpaceVector& v)
{
    const double c = std::cos(kObliquityJ2000), s = std::sin(kObliquityJ2000);
    return {v[0], c * v[1] - s * v[2], s * v[1] + c * v[2]};
}

// The place in the orbit's plane (AU): along the perihelion direction and the motion there. The anomaly is
// found by Newton's method kept inside a bracket where the equation's sign changes, so that it converges
// for any eccentricity and any time from perihelion (plain Newton overshoots near e = 1 and far out on a
// hyperbola).
std::array<double, 2> InPlane(const ElementRecord& r, double jd)
{
    const double q = r.q, e = r.e, t = jd - r.perihelionJd;
    auto solve = [](auto f, auto df, double lo, double hi, double x) {
        for (int i = 0; i < 100; ++i) {
            const double v = f(x);
            if (v == 0.0) break;
            (v > 0.0 ? hi : lo) = x;
            double next = x - v / df(x);
            if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
            if (std::fabs(next - x) <= 1e-15 * std::max(1.0, std::fabs(x))) return next;
            x = next;
        }
        return x;
    };
    if (e < 1.0) {
        const double a = q / (1.0 - e);
        double m = std::fmod(kOrbitGaussK / (a * std::sqrt(a)) * t, 2.0 * M_PI);
        if (m > M_PI) m -= 2.0 * M_PI;
        if (m < -M_PI) m += 2.0 * M_PI;
        // E - e sin E - M rises with E and changes sign between -pi and pi.
        const double ecc = solve([&](double E) { return E - e * std::sin(E) - m; },
                                 [&](double E) { return 1.0 - e * std::cos(E); }, -M_PI, M_PI, m + e * std::sin(m));
        return {a * (std::cos(ecc) - e), a * std::sqrt((1.0 - e) * (1.0 + e)) * std::sin(ecc)};
    }
    if (e == 1.0) {
        // Barker's equation s^3 + 3s = W for s = tan(v / 2), solved in closed form.
        const double w = 3.0 * kOrbitGaussK / std::sqrt(2.0 * q * q * q) * t;
        const double g = std::cbrt(0.5 * w + std::sqrt(0.25 * w * w + 1.0));
        const double s = g - 1.0 / g;
        return {q * (1.0 - s * s), 2.0 * q * s};
    }
    const double a = q / (e - 1.0);
    const double m = kOrbitGaussK / (a * std::sqrt(a)) * t;
    // e sinh H - H - M rises with H, and e sinh H - H >= (e - 1) sinh H for H >= 0: the root lies
    // within asinh(|M| / (e - 1)) of 0.
    const double bound = std::asinh(std::fabs(m) / (e - 1.0)) + 1.0;
    const double h = solve([&](double H) { return e * std::sinh(H) - H - m; },
                           [&](double H) { return e * std::cosh(H) - 1.0; }, -bound, bound, std::asinh(m / e));
    return {a * (e - std::cosh(h)), a * std::sqrt((e - 1.0) * (e + 1.0)) * std::sinh(h)};
}

// The orbit's axes in the J2000 equator.
OrbitAxes EquatorialAxes(const ElementRecord& r)
{
    const OrbitAxes ecl = EclipticAxes(r);
    return {EclipticToEquator(ecl.perihelion), EclipticToEquator(ecl.motion)};
}

SpaceVector Heliocentric(const OrbitAxes& axes, const ElementRecord& r, double jd)
{
    const auto [x, y] = InPlane(r, jd);
    SpaceVector p{};
    for (int c = 0; c < 3; ++c) p[c] = x * axes.perihelion[c] + y * axes.motion[c];
    return p;
}

#include "EarthCorrection.inc"

// The correction's series of one span at t (-1 at its start, 1 at its end), AU.
SpaceVector EarthCorrectionSeries(int span, double t)
{
    constexpr double kMetresPerAu = 149597870700.0;
    SpaceVector out{};
    for (int c = 0; c < 3; ++c) {
        // Clenshaw's sum of the Chebyshev series.
        const std::int16_t* k = kEarthCorrection[span][c];
        double b1 = 0.0, b2 = 0.0;
        for (int i = kEarthCorrectionDegree; i >= 1; --i) {
            const double b = 2.0 * t * b1 - b2 + k[i];
            b2 = b1, b1 = b;
        }
        out[size_t(c)] = (t * b1 - b2 + k[0]) / kMetresPerAu;
    }
    return out;
}

}  // namespace

SpaceVector EarthCorrection(double jdTt)
{
    if (!std::isfinite(jdTt)) return {};
    const double x = (jdTt - kEarthCorrectionFirstJd) / kEarthCorrectionSpanDays;
    if (x >= 0.0 && x < kEarthCorrectionSpans) {
        // Each span's series is fitted on its own and two meet with a step of up to 0.6 km: within
        // kJoinDays of a join the place passes from one series to the next along half a cosine, each taken
        // that little beyond its span.
        constexpr double kJoinDays = 1.0;
        const int span = int(x);
        const double t = 2.0 * (x - span) - 1.0, sinceStart = (x - span) * kEarthCorrectionSpanDays;
        const double toEnd = kEarthCorrectionSpanDays - sinceStart;
        int other = span;
        double d = 0.0;  // days from the join, negative before it
        if (sinceStart < kJoinDays && span > 0) other = span - 1, d = sinceStart;
        else if (toEnd < kJoinDays && span + 1 < kEarthCorrectionSpans) other = span + 1, d = -toEnd;
        SpaceVector out = EarthCorrectionSeries(span, t);
        if (other == span) return out;
        const SpaceVector next = EarthCorrectionSeries(other, other < span ? t + 2.0 : t - 2.0);
        const double later = 0.5 * (1.0 - std::cos(M_PI * (d + kJoinDays) / (2.0 * kJoinDays)));  // share of the later span's
        const double mine = other < span ? later : 1.0 - later;
        for (int c = 0; c < 3; ++c) out[size_t(c)] = mine * out[size_t(c)] + (1.0 - mine) * next[size_t(c)];
        return out;
    }
    // Beyond the fit: the correction at its end, fading to none over kEarthCorrectionFadeDays.
    const bool before = x < 0.0;
    const double days = before ? -x * kEarthCorrectionSpanDays : (x - kEarthCorrectionSpans) * kEarthCorrectionSpanDays;
    if (days >= kEarthCorrectionFadeDays) return {};
    const double keep = 0.5 * (1.0 + std::cos(M_PI * days / kEarthCorrectionFadeDays));
    SpaceVector out = before ? EarthCorrectionSeries(0, -1.0) : EarthCorrectionSeries(kEarthCorrectionSpans - 1, 1.0);
    for (double& v : out) v *= keep;
    return out;
}

Turn EclipticTurnToJ2000(double year)
{
    if (year == 2000.0) return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    // Ecliptic of the equinox -> its equator -> the J2000 equator -> the J2000 ecliptic.
    const bool b1950 = year == 1950.0;
    const Turn toEquator = AboutX(-(b1950 ? kObliquityB1950 : MeanObliquity(year)));
    const Turn toJ2000 = b1950 ? kFk4ToFk5 : PrecessionToJ2000(year);
    return TurnProduct(AboutX(kObliquityJ2000), TurnProduct(toJ2000, toEquator));
}

OrbitAxes EclipticAxes(const ElementRecord& r)
{
    const double w = r.peri * M_PI / 180.0, o = r.node * M_PI / 180.0, i = r.incl * M_PI / 180.0;
    OrbitAxes axes;
    axes.perihelion = {std::cos(w) * std::cos(o) - std::sin(w) * std::sin(o) * std::cos(i),
                       std::cos(w) * std::sin(o) + std::sin(w) * std::cos(o) * std::cos(i), std::sin(w) * std::sin(i)};
    axes.motion = {-std::sin(w) * std::cos(o) - std::cos(w) * std::sin(o) * std::cos(i),
                   -std::sin(w) * std::sin(o) + std::cos(w) * std::cos(o) * std::cos(i), std::cos(w) * std::sin(i)};
    if (r.equinox != 2000.0) {
        // The turn of the record's equinox, kept for the last one asked: a file's records share theirs.
        thread_local double lastYear = 2000.0;
        thread_local Turn turn = EclipticTurnToJ2000(2000.0);
        if (r.equinox != lastYear) turn = EclipticTurnToJ2000(r.equinox), lastYear = r.equinox;
        axes.perihelion = TurnApply(turn, axes.perihelion);
        axes.motion = TurnApply(turn, axes.motion);
    }
    return axes;
}

SpaceVector OrbitHeliocentric(const ElementRecord& r, double jdTt)
{
    return Heliocentric(EquatorialAxes(r), r, jdTt);
}

SpaceVector EarthHeliocentric(double jdTt)
{
    // Kept for the last time asked: a chart puts thousands of bodies at one time.
    thread_local double lastJd = NAN;
    thread_local SpaceVector earth{};
    if (jdTt != lastJd) {
        double heliocentric[2][3], barycentric[2][3];
        eraEpv00(jdTt, 0.0, heliocentric, barycentric);  // dynamical time; outside 1900-2100 it degrades slowly
        earth = {heliocentric[0][0], heliocentric[0][1], heliocentric[0][2]};
        const SpaceVector mend = EarthCorrection(jdTt);
        for (int c = 0; c < 3; ++c) earth[c] += mend[c];
        lastJd = jdTt;
    }
    return earth;
}

OrbitPlace OrbitAt(const ElementRecord& r, double jdTt, const SpaceVector& observer)
{
    SpaceVector E = EarthHeliocentric(jdTt);
    for (int c = 0; c < 3; ++c) E[c] += observer[c];
    const OrbitAxes axes = EquatorialAxes(r);
    // The body is seen where it was when the light left it: the observer now, the body light time earlier.
    OrbitPlace out;
    SpaceVector p{}, d{};
    double tau = 0.0;
    for (int k = 0; k < 3; ++k) {
        p = Heliocentric(axes, r, jdTt - tau);
        for (int c = 0; c < 3; ++c) d[c] = p[c] - E[c];
        out.earth = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        tau = kOrbitLightDaysPerAu * out.earth;
    }
    out.sun = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    out.ra = std::atan2(d[1], d[0]) * 180.0 / M_PI;
    if (out.ra < 0.0) out.ra += 360.0;
    out.dec = std::atan2(d[2], std::hypot(d[0], d[1])) * 180.0 / M_PI;
    return out;
}

}  // namespace chart
