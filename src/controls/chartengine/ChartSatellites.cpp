/*
 * Reads satellite element sets from text and works out where a satellite stands for a site,
 * whether the Sun lights it, and when it rises and sets. ReadSatelliteFile hands the file's text
 * to ParseSatelliteText, which builds one orbit from each pair of element lines. LookAt and
 * PassAround then ask such an orbit for its place at a Julian date, given to the model as minutes
 * from the orbit's epoch, and set it against the site from SiteAt in the same frame, in
 * kilometres. Nothing is cached between calls, and failures come back as an empty optional.
 */
#include "ChartSatellites.h"

#include "EphCalc.h"
#include "FwPaths.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace chart {

namespace {

constexpr double kSatelliteDeg = M_PI / 180.0;
constexpr double kEarthEquator = 6378.137;          // km, WGS-84
constexpr double kEarthFlattening = 1.0 / 298.257223563;

struct Vec {
    double x = 0, y = 0, z = 0;
};
Vec operator-(const Vec& a, const Vec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double Dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Norm(const Vec& a) { return std::sqrt(Dot(a, a)); }

// The site and its local vertical in the satellite frame (the Earth turned by the mean sidereal angle).
struct SiteFrame {
    // The position is in kilometres from the Earth's centre. The other three are unit vectors at
    // right angles, so a dot product with one gives the component along it.
    Vec position, up, north, east;
};

SiteFrame SiteAt(const ObserverSite& site, double jdUt)
{
    const double phi = site.latitude * kSatelliteDeg;
    // The site's own sidereal angle in radians; longitude is added, so it counts positive towards
    // the east.
    const double theta = Sgp4SiderealAngle(jdUt) + site.longitude * kSatelliteDeg;
    const double e2 = kEarthFlattening * (2.0 - kEarthFlattening);
    const double sinPhi = std::sin(phi), cosPhi = std::cos(phi);
    // The ellipsoid's radius of curvature in the prime vertical: 6378.137 km at the equator, about
    // 6399.594 km at the poles. The factor 1 - e2 in z below brings the pole to its true 6356.752
    // km from the centre.
    const double n = kEarthEquator / std::sqrt(1.0 - e2 * sinPhi * sinPhi);
    const double h = site.heightM / 1000.0;
    SiteFrame f;
    f.position = {(n + h) * cosPhi * std::cos(theta), (n + h) * cosPhi * std::sin(theta), (n * (1.0 - e2) + h) * sinPhi};
    // Up is the normal to the ellipsoid at the geodetic latitude, which between equator and pole
    // differs slightly from the direction away from the Earth's centre.
    f.up = {cosPhi * std::cos(theta), cosPhi * std::sin(theta), sinPhi};
    f.north = {-sinPhi * std::cos(theta), -sinPhi * std::sin(theta), cosPhi};
    f.east = {-std::sin(theta), std::cos(theta), 0.0};
    return f;
}

std::optional<double> AltitudeAt(const Sgp4Orbit& orbit, const ObserverSite& site, double jd)
{
    auto s = orbit.At((jd - orbit.EpochJd()) * 1440.0);
    if (!s) return std::nullopt;
    const SiteFrame f = SiteAt(site, jd);
    const Vec rho = Vec{s->r[0], s->r[1], s->r[2]} - f.position;
    // Rounding can push the quotient just past 1 for a satellite overhead, where asin would give
    // NaN, hence the clamp. Refraction is not included.
    return std::asin(std::clamp(Dot(rho, f.up) / Norm(rho), -1.0, 1.0)) / kSatelliteDeg;
}

bool Blank(const std::string& line) { return line.find_first_not_of(" \t\r") == std::string::npos; }

}  // namespace

std::optional<SatelliteSet> ParseSatelliteText(const std::string& text, std::string& why)
{
    std::vector<std::string> lines;
    // Runs parallel to lines and holds each one's number in the file, so that messages stay right
    // after blank lines are dropped.
    std::vector<int> numbers;
    size_t start = 0;
    int lineNo = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNo;
        if (line.size() > kMaxSatelliteLineBytes) {
            why = "line " + std::to_string(lineNo) + " of the satellite file is too long";
            return std::nullopt;
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (Blank(line)) continue;
        lines.push_back(std::move(line));
        numbers.push_back(lineNo);
    }
    SatelliteSet set;
    for (size_t i = 0; i < lines.size();) {
        std::string title;
        // Any line that does not begin with "1 " or "2 " is taken as the title of the set that
        // follows; a set may also come without one.
        const bool elementLine = lines[i].size() >= 2 && (lines[i][0] == '1' || lines[i][0] == '2') && lines[i][1] == ' ';
        if (!elementLine) {
            title = lines[i];
            if (title.size() > 2 && title[0] == '0' && title[1] == ' ') title.erase(0, 2);  // the "0 " title form
            while (!title.empty() && (title.back() == ' ' || title.back() == '\t')) title.pop_back();
            while (!title.empty() && title.front() == ' ') title.erase(0, 1);
            ++i;
        }
        // i now stands on the first element line and the second must exist as well. If the title
        // was the last line, i equals lines.size(), and the min keeps the message's index in
        // range.
        if (i + 1 >= lines.size()) {
            why = "line " + std::to_string(numbers[std::min(i, lines.size() - 1)]) + " of the satellite file: element lines missing";
            return std::nullopt;
        }
        // A title that is not empty came from the line before i, so numbers[i - 1] exists. The
        // characters refused here are among those ChartQuoteText refuses.
        for (char c : title)
            if (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == ';') {
                why = "line " + std::to_string(numbers[i - 1]) + " of the satellite file: title holds a forbidden character";
                return std::nullopt;
            }
        std::string reason;
        auto tle = ParseTwoLineElements(lines[i], lines[i + 1], reason);
        std::optional<Sgp4Orbit> orbit;
        if (tle) orbit = Sgp4Orbit::Make(*tle, reason);
        // Either step may fail and both report through reason. One bad set rejects the whole file,
        // not just itself.
        if (!orbit) {
            why = "line " + std::to_string(numbers[i]) + " of the satellite file: " + reason;
            return std::nullopt;
        }
        if (set.satellites.size() >= kMaxSatellites) {
            why = "the satellite file holds more than " + std::to_string(kMaxSatellites) + " element sets";
            return std::nullopt;
        }
        set.satellites.push_back({title.empty() ? tle->number : title, tle->number, *orbit});
        i += 2;
    }
    return set;
}

std::optional<SatelliteSet> ReadSatelliteFile(const std::string& path, std::string& why)
{
    QFile f(QString::fromStdString(path));
    const QFileInfo info(f);
    // The size is checked before opening, so an oversized file is never read into memory.
    if (!info.isFile() || !info.isReadable() || info.size() > kMaxSatelliteFileBytes || !f.open(QIODevice::ReadOnly)) {
        why = "satellite file cannot be read, is not a regular file or is too large: " + path;
        return std::nullopt;
    }
    return ParseSatelliteText(f.readAll().toStdString(), why);
}

std::string DefaultSatelliteFile() { return std::string(AfxGetUserDataDir().GetString()) + "/chart/satellites.tle"; }

std::optional<SatelliteLook> LookAt(const Sgp4Orbit& orbit, const ObserverSite& site, double jdUt)
{
    auto s = orbit.At((jdUt - orbit.EpochJd()) * 1440.0);
    if (!s) return std::nullopt;
    const Vec r{s->r[0], s->r[1], s->r[2]};
    const SiteFrame f = SiteAt(site, jdUt);
    // The line of sight from the site, not from the Earth's centre; near satellites shift by many
    // degrees between the two.
    const Vec rho = r - f.position;
    const double range = Norm(rho);
    tagOBS obs{};
    obs.latitude = site.latitude, obs.longitude = site.longitude, obs.altitude = site.heightM;
    tagATIME rec{};
    SetATimeJd(jdUt, 0.0, &obs, &rec);
    SatelliteLook look;
    look.rangeKm = range;
    // The model's frame counts right ascension from the mean equinox along the true equator; the true
    // equinox lies the equation of the equinoxes (up to 1.2 seconds of time) west of it.
    const double equinoxes = rec.nutLon * std::cos(rec.obliquity * kSatelliteDeg);
    // fmod keeps the sign of its first argument, so 720 is added to make the sum positive before
    // it is reduced to 0-360.
    look.raDeg = std::fmod(std::atan2(rho.y, rho.x) / kSatelliteDeg + equinoxes + 720.0, 360.0);
    look.decDeg = std::asin(std::clamp(rho.z / range, -1.0, 1.0)) / kSatelliteDeg;
    look.altitudeDeg = std::asin(std::clamp(Dot(rho, f.up) / range, -1.0, 1.0)) / kSatelliteDeg;
    const double north = Dot(rho, f.north), east = Dot(rho, f.east);
    // Negating both components turns the zero point from north to south. Due west has east = -1
    // and north = 0, so atan2(1, 0) gives 90; due east gives -90, which becomes 270.
    look.azimuthDeg = std::fmod(std::atan2(-east, -north) / kSatelliteDeg + 360.0, 360.0);  // 0 = south, 90 = west

    // Lit unless behind the Earth within its shadow cylinder.
    tagSUN sun{};
    CalcSun(&rec, &sun);
    const double ra = sun.ra * kSatelliteDeg, dec = sun.dec * kSatelliteDeg;
    const Vec toSun{std::cos(dec) * std::cos(ra), std::cos(dec) * std::sin(ra), std::sin(dec)};
    // The shadow belongs to the Earth, so this uses r from its centre and not rho. At r = 7000 km
    // and along = -1000, across is about 6928 km and the satellite is lit; at along = -4000 it is
    // about 5745 km, inside the cylinder, and dark.
    const double along = Dot(r, toSun);
    const Vec across{r.x - along * toSun.x, r.y - along * toSun.y, r.z - along * toSun.z};
    look.sunlit = along > 0.0 || Norm(across) > kEarthEquator;
    return look;
}

std::optional<SatellitePass> PassAround(const Sgp4Orbit& orbit, const ObserverSite& site, double jdUt, double fromJd,
                                        double untilJd, double horizonDeg)
{
    constexpr double kStep = 30.0 / 86400.0;  // shorter than any pass worth drawing
    // Altitude relative to the chosen horizon, so that rising and setting are changes of sign.
    auto above = [&](double jd) -> std::optional<double> {
        auto alt = AltitudeAt(orbit, site, jd);
        if (!alt) return std::nullopt;
        return *alt - horizonDeg;
    };
    // The crossing between a (below or at) and b, by halving to a tenth of a second.
    auto refine = [&](double a, double b, bool rising) {
        // A 30-second bracket needs nine halvings to fall below 1.0e-6 day (0.086 s); the 40 is
        // only a cap. An instant the model cannot compute counts as below the horizon.
        for (int k = 0; k < 40 && b - a > 1.0e-6; ++k) {
            const double m = 0.5 * (a + b);
            const auto fm = above(m);
            const bool up = fm && *fm >= 0.0;
            if (up == rising) b = m;
            else a = m;
        }
        return 0.5 * (a + b);
    };
    // Written as a negation so that a NaN bound is refused too. Two days make 5760 steps of kStep.
    if (!(untilJd > fromJd) || untilJd - fromJd > 2.0) return std::nullopt;
    double start = jdUt;
    auto now = above(jdUt);
    if (!now) return std::nullopt;
    SatellitePass pass;
    if (*now < 0.0) {
        // The next rise before untilJd.
        double t = jdUt;
        std::optional<double> rise;
        for (double prev = jdUt; t < untilJd; prev = t) {
            t = std::min(untilJd, t + kStep);
            auto f = above(t);
            if (f && *f >= 0.0) {
                rise = refine(prev, t, true);
                break;
            }
        }
        if (!rise) return std::nullopt;
        pass.rise = rise;
        start = *rise;
    } else {
        // Back to the rise of the pass in progress.
        double t = jdUt;
        // If the scan reaches fromJd with the satellite still up, rise stays empty: the pass began
        // before the window.
        for (double next = jdUt; t > fromJd; next = t) {
            t = std::max(fromJd, t - kStep);
            auto f = above(t);
            if (!f || *f < 0.0) {
                pass.rise = refine(t, next, true);
                break;
            }
        }
    }
    // Forward to the set, keeping the highest point.
    double best = start, bestAlt = above(start).value_or(0.0);
    // Likewise set stays empty when the satellite is still up at untilJd.
    for (double t = start, prev = start; t < untilJd; prev = t) {
        t = std::min(untilJd, t + kStep);
        auto f = above(t);
        if (!f || *f < 0.0) {
            pass.set = refine(prev, t, false);
            break;
        }
        if (*f > bestAlt) best = t, bestAlt = *f;
    }
    // The highest point near the best sample, by golden-section search.
    double a = std::max(start, best - kStep), b = best + kStep;
    if (pass.set) b = std::min(b, *pass.set);
    // Each round keeps 0.618 of the interval, so a minute shrinks below 1.0e-6 day in 14 rounds.
    // The search relies on a single peak between a and b; a failed altitude counts as very low and
    // steers it away.
    for (int k = 0; k < 40 && b - a > 1.0e-6; ++k) {
        const double m1 = b - 0.618034 * (b - a), m2 = a + 0.618034 * (b - a);
        if (above(m1).value_or(-1e9) < above(m2).value_or(-1e9)) a = m1;
        else b = m2;
    }
    const double top = 0.5 * (a + b);
    // above() measures from horizonDeg, which is added back to give the altitude over the true
    // horizontal.
    pass.maxAltitudeDeg = above(top).value_or(bestAlt) + horizonDeg;
    if (pass.rise && pass.set) pass.culmination = top;
    else if (top > fromJd + 1e-6 && top < untilJd - 1e-6) pass.culmination = top;
    return pass;
}

}  // namespace chart
