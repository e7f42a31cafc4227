/*
 * Builds a repeatable star field and turns it into sensor counts. The setters keep pointing, flat
 * switch and look in globals under one mutex, and a camera takes copies of them. Prepare takes
 * such copies, gathers stars through SimSkyStars, projects them onto the chip and keeps them
 * sorted by y. It must run before StopAt, RenderRow or Render, which work on its stored light,
 * star peaks and noise state. Stars depend on place alone, noise on the seed and the order of
 * drawing.
 */
#include "SimStarSky.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

#include "ChartCatalogs.h"
#include "Registry.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRad = kPi / 180.0;
// Filler stars: none brighter than this, counts growing by 10^0.4 per magnitude to this many per square
// degree at the faintest magnitude.
constexpr double kFillerBright = 7.0;
constexpr double kFaintest = 13.0;
constexpr double kFillerPerSqDegAtFaintest = 750.0;

std::mutex g_mutex;
bool g_hasPointing = false;
SimSkyPointing g_pointing;
bool g_flat = false;
SimSkyLook g_look;
// Atomic rather than under g_mutex, because RenderRow writes it for every row it draws.
std::atomic<double> g_lastFrameSeconds{0.0};

// A small generator whose sequence depends only on its seed (the filler stars of a cell never change).
struct CellRandom {
    std::uint64_t s;
    // Cells next to each other in declination have consecutive seeds, so the multiplication and
    // one discarded draw separate their sequences. The addend keeps seed 0 from giving state 0, at
    // which this generator would return 0 forever.
    explicit CellRandom(std::uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 0x1234567ull) { Next(); }
    std::uint64_t Next()
    {
        s ^= s >> 12;
        s ^= s << 25;
        s ^= s >> 27;
        return s * 2685821657736338717ull;
    }
    // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53: the result is
    // at least 0 and below 1.
    double Unit() { return (Next() >> 11) * (1.0 / 9007199254740992.0); }
};

double AngularDistance(double ra1, double dec1, double ra2, double dec2)
{
    const double c = std::sin(dec1 * kRad) * std::sin(dec2 * kRad) +
                     std::cos(dec1 * kRad) * std::cos(dec2 * kRad) * std::cos((ra1 - ra2) * kRad);
    // Rounding can push c just past 1 for coinciding places; acos would then return NaN and the
    // radius tests would drop the star.
    return std::acos(std::clamp(c, -1.0, 1.0)) / kRad;
}

// The filler stars of the cell [ra, ra+1) x [dec, dec+1) degrees down to limitMag, each handed to take. A
// cell's stars depend on the cell alone, so every query and every catalogue made from them agree.
template <typename Take>
void ForFillerCell(int ra, int dec, double limitMag, Take&& take)
{
    // Cells shrink towards the poles: at dec 0 the area is about 1 and the count 750, at dec 60
    // about 0.49 and 369, at dec 89 about 0.0087 and 7.
    const double area = (std::sin((dec + 1) * kRad) - std::sin(dec * kRad)) / kRad;  // square degrees
    // dec + 100 stays within 10 to 189, so no two cells share a seed. ra must already be wrapped
    // to 0..359: 360 would seed other stars than 0 for the same place.
    CellRandom rng(static_cast<std::uint64_t>((ra + 360) * 1000 + (dec + 100)));
    const int count = static_cast<int>(std::lround(kFillerPerSqDegAtFaintest * area));
    const double lo = std::sin(dec * kRad), hi = std::sin((dec + 1) * kRad);
    for (int i = 0; i < count; ++i) {
        SimSkyStar s{};
        s.ra = ra + rng.Unit();
        // Drawing evenly in the sine of the declination spreads the stars evenly over the area;
        // drawing evenly in degrees would crowd them on the poleward side.
        s.dec = std::asin(std::clamp(lo + (hi - lo) * rng.Unit(), -1.0, 1.0)) / kRad;
        // Counts grow by 10^0.4 per magnitude down to the faintest; the bright end is cut off.
        s.mag = kFaintest + std::log10(std::max(rng.Unit(), 1e-12)) / 0.4;
        // Skipped only after all three draws, so limitMag never shifts the sequence and a brighter
        // limit gives a subset of the same stars. A draw of 0.1 gives 13 - 2.5 = 10.5; draws below
        // about 0.004 come out brighter than 7 and are dropped.
        if (s.mag < kFillerBright || s.mag > limitMag) continue;
        take(s);
    }
}

}  // namespace

void SimSkySetPointing(const SimSkyPointing* pointing)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // Null only clears the flag. The old g_pointing stays behind, so readers must test the flag
    // first.
    g_hasPointing = pointing != nullptr;
    if (pointing) g_pointing = *pointing;
}

bool SimSkyGetPointing(SimSkyPointing* pointing)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_hasPointing && pointing) *pointing = g_pointing;
    return g_hasPointing;
}

void SimSkySetFlat(bool flat)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_flat = flat;
}

bool SimSkyIsFlat()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_flat;
}

void SimSkySetLook(const SimSkyLook& look)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_look = look;
}

SimSkyLook SimSkyGetLook()
{
    // The stored settings change this copy, never g_look, so deleting a setting brings back the
    // look that was set. The lock covers the copy alone, not the settings reads.
    SimSkyLook look;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        look = g_look;
    }
    double value = 0.0;
    if (CRegistry::Read(kSimSkySection, "Seeing", look.seeingArcsec, &value) && std::isfinite(value) && value > 0.0)
        look.seeingArcsec = std::min(value, 600.0);
    // The sign is dropped, so -5 and 5 blur alike; zero is valid here, unlike for the seeing.
    if (CRegistry::Read(kSimSkySection, "Defocus", look.defocusArcsec, &value) && std::isfinite(value))
        look.defocusArcsec = std::min(std::abs(value), 600.0);
    int panel = 0;
    if (CRegistry::Read(kSimSkySection, "FlatPanel", 0, &panel)) look.flatPanel = panel != 0;
    return look;
}

bool SimSkyActive(SimSkyPointing* pointing)
{
    // One lock covers both flags and the copy, so the answer and the pointing belong to the same
    // moment. g_mutex is not recursive: calling SimSkyIsFlat from here would lock it twice.
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_hasPointing || g_flat) return false;
    if (pointing) *pointing = g_pointing;
    return true;
}

bool SimSkyProject(double ra0, double dec0, double ra, double dec, double* xi, double* eta)
{
    const double d = (ra - ra0) * kRad;
    const double s0 = std::sin(dec0 * kRad), c0 = std::cos(dec0 * kRad);
    const double s = std::sin(dec * kRad), c = std::cos(dec * kRad);
    // The cosine of the angle between the star and the tangent point. It reaches 0 at 90 degrees,
    // where the projection runs to infinity; xi and eta are then left unwritten.
    const double den = s0 * s + c0 * c * std::cos(d);
    if (den <= 1e-9) return false;
    *xi = c * std::sin(d) / den / kRad;
    *eta = (c0 * s - s0 * c * std::cos(d)) / den / kRad;
    return true;
}

void SimSkyDeproject(double ra0, double dec0, double xi, double eta, double* ra, double* dec)
{
    const double x = xi * kRad, y = eta * kRad;
    const double s0 = std::sin(dec0 * kRad), c0 = std::cos(dec0 * kRad);
    // Turns negative when the point lies across the pole, and atan2 then flips the right ascension
    // by 180 degrees: from dec0 89, eta 2 lands at about dec 89 on the far side.
    const double den = c0 - y * s0;
    double r = ra0 + std::atan2(x, den) / kRad;
    r = std::fmod(r, 360.0);
    if (r < 0) r += 360.0;
    *ra = r;
    *dec = std::atan2(s0 + y * c0, std::hypot(x, den)) / kRad;
}

std::vector<SimSkyStar> SimSkyStars(double raDeg, double decDeg, double radiusDeg, double limitMag)
{
    std::vector<SimSkyStar> stars;
    limitMag = std::min(limitMag, kFaintest);
    radiusDeg = std::clamp(radiusDeg, 0.0, 90.0);
    if (auto catalogs = chart::CurrentCatalogs()) {
        for (const chart::CatalogStar& s : catalogs->stars)
            if (s.mag <= limitMag && AngularDistance(s.ra, s.dec, raDeg, decDeg) <= radiusDeg)
                stars.push_back({s.ra, s.dec, s.mag});
    }
    const int decLo = std::max(-90, static_cast<int>(std::floor(decDeg - radiusDeg)));
    const int decHi = std::min(89, static_cast<int>(std::floor(decDeg + radiusDeg)));
    for (int dec = decLo; dec <= decHi; ++dec) {
        // The widest part of the band decides how far in right ascension the cap reaches.
        const double edge = std::max(std::abs(dec), std::abs(dec + 1));
        // Meridians converge, so a cap spans more right ascension near a pole. For dec 60, radius
        // 1, the band 60..61 has cosEdge 0.485 and halfRa 1 / 0.485 + 1, about 3.06 degrees.
        const double cosEdge = std::cos(std::min(edge, 90.0) * kRad);
        const bool allRa = edge >= 89.0 || std::abs(decDeg) + radiusDeg >= 89.0 || radiusDeg / std::max(cosEdge, 1e-6) >= 180.0;
        const double halfRa = allRa ? 180.0 : radiusDeg / std::max(cosEdge, 1e-6) + 1.0;
        const int raLo = allRa ? 0 : static_cast<int>(std::floor(raDeg - halfRa));
        const int raHi = allRa ? 359 : static_cast<int>(std::floor(raDeg + halfRa));
        // raLo may be negative and raHi above 359. The call wraps them, -2 becoming 358, with a
        // second modulo because % keeps the sign in C++.
        for (int ra = raLo; ra <= raHi; ++ra)
            ForFillerCell(((ra % 360) + 360) % 360, dec, limitMag, [&](const SimSkyStar& s) {
                // Cells on the rim lie only partly inside the cap, so each star is tested itself.
                if (AngularDistance(s.ra, s.dec, raDeg, decDeg) <= radiusDeg) stars.push_back(s);
            });
    }
    std::sort(stars.begin(), stars.end(), [](const SimSkyStar& a, const SimSkyStar& b) { return a.mag < b.mag; });
    return stars;
}

std::vector<SimSkyStar> SimSkyAllStars(double limitMag)
{
    std::vector<SimSkyStar> stars;
    limitMag = std::min(limitMag, kFaintest);
    if (auto catalogs = chart::CurrentCatalogs())
        for (const chart::CatalogStar& s : catalogs->stars)
            if (s.mag <= limitMag) stars.push_back({s.ra, s.dec, s.mag});
    // Visits the same wrapped cell numbers as SimSkyStars, hence the same seeds. Every cell draws
    // its full count whatever limitMag is, about 31 million draws in all.
    for (int dec = -90; dec < 90; ++dec)
        for (int ra = 0; ra < 360; ++ra) ForFillerCell(ra, dec, limitMag, [&](const SimSkyStar& s) { stars.push_back(s); });
    return stars;
}

// ---- frame ----

void CSimSkyFrame::Prepare(const SimSkyPointing& pointing, int chipWidth, int chipHeight, const double pixelUm[2],
                           double exposureSec, const SimSkyLook& look, unsigned seed)
{
    // Cleared before the early return for the panel, so a reused frame keeps no old stars.
    m_Stars.clear();
    m_nState = 0x853C49E6748FEA9Bull ^ (static_cast<std::uint64_t>(seed) * 0x9E3779B97F4A7C15ull);
    if (!m_nState) m_nState = 1;
    // A spare left from an earlier frame would make the noise differ for equal seeds.
    m_bHaveSpare = false;
    const double exposure = std::max(0.0, exposureSec);
    m_dBias = std::max(0.0, look.background);
    m_dLight = std::max(0.0, look.flatPanel ? look.panelPerSecond : look.skyPerSecond) * exposure;
    m_dExposure = exposure;
    m_dNoise = std::max(0.0, look.noise);
    const double focal = pointing.focalMm >= 1.0 ? pointing.focalMm : 1000.0;
    const double pxX = pixelUm[0] > 0 ? pixelUm[0] : 9.0, pxY = pixelUm[1] > 0 ? pixelUm[1] : pxX;
    // With 1000 mm and 9 um this is about 1939 pixels per degree, or 1.86 arcseconds per pixel; 3"
    // seeing then gives a sigma of 0.69 pixels.
    const double scaleX = focal / (pxX * 1e-3) * kRad;  // pixels per degree
    const double scaleY = focal / (pxY * 1e-3) * kRad;
    const double arcsecPerPixel = 3600.0 / scaleX;
    const double width = std::hypot(std::max(0.0, look.seeingArcsec), std::max(0.0, look.defocusArcsec));
    m_dSigma = std::max(0.3, width / 2.354820045 / arcsecPerPixel);
    // The panel lights the chip evenly and hides the sky.
    if (look.flatPanel) return;
    // A star's light is spread over its width: the peaks are those of 3" seeing, scaled by the square of
    // that width over this one, so an out-of-focus star is fainter at its centre.
    const double referenceSigma = std::max(0.3, 3.0 / 2.354820045 / arcsecPerPixel);
    // The light summed over a star goes as peak times sigma squared, so this factor keeps it
    // constant: 6" instead of 3" gives 0.25 here.
    const double spread = (referenceSigma / m_dSigma) * (referenceSigma / m_dSigma);
    const double halfW = chipWidth / scaleX / 2.0, halfH = chipHeight / scaleY / 2.0;
    const double radius = std::hypot(halfW, halfH) * 1.05 + 0.01;
    const double theta = pointing.rollDeg * kRad;
    const double cx = (chipWidth - 1) / 2.0, cy = (chipHeight - 1) / 2.0;
    for (const SimSkyStar& s : SimSkyStars(pointing.raDeg, pointing.decDeg, radius, kFaintest)) {
        double xi = 0, eta = 0;
        if (!SimSkyProject(pointing.raDeg, pointing.decDeg, s.ra, s.dec, &xi, &eta)) continue;
        // Both offsets are subtracted because x grows to the right while east is left, and y grows
        // downwards while north is up.
        const double x = cx - scaleX * (std::cos(theta) * xi - std::sin(theta) * eta);
        const double y = cy - scaleY * (std::sin(theta) * xi + std::cos(theta) * eta);
        if (x < -10 || y < -10 || x > chipWidth + 10 || y > chipHeight + 10) continue;
        const double peak = look.peakAtMag10 * std::pow(10.0, -0.4 * (s.mag - 10.0)) * exposure * spread;
        if (peak >= 1.0) m_Stars.push_back({x, y, peak});
    }
    // RenderRow finds its stars by binary search on y and needs this order.
    std::sort(m_Stars.begin(), m_Stars.end(), [](const Placed& a, const Placed& b) { return a.y < b.y; });
}

double SimSkyLastFrameSeconds() { return g_lastFrameSeconds.load(); }

void CSimSkyFrame::StopAt(double openSec)
{
    const double open = std::max(0.0, openSec);
    // Also returns for a zero exposure, which would otherwise be divided by below.
    if (!(open < m_dExposure)) return;
    const double part = open / m_dExposure;
    m_dLight *= part;
    std::vector<Placed> kept;
    for (Placed star : m_Stars) {
        star.peak *= part;
        if (star.peak >= 1.0) kept.push_back(star);  // as faint as Prepare leaves out
    }
    // Copied in order, so the list is still sorted by y.
    m_Stars = std::move(kept);
    // Updated so that a second stop scales only what is left: 10 s stopped at 4 and then at 2
    // gives 0.4 x 0.5 = 0.2 of the light.
    m_dExposure = open;
}

double CSimSkyFrame::NextGauss()
{
    if (m_bHaveSpare) {
        m_bHaveSpare = false;
        return m_dSpare;
    }
    auto unit = [this] {
        m_nState ^= m_nState >> 12;
        m_nState ^= m_nState << 25;
        m_nState ^= m_nState >> 27;
        return ((m_nState * 2685821657736338717ull) >> 11) * (1.0 / 9007199254740992.0);
    };
    double u = 0, v = 0, s = 0;
    // Polar method: points outside the unit circle are redrawn, as is s = 0, whose logarithm is
    // infinite. Each accepted point gives two independent values, the second kept for the next
    // call.
    do {
        u = unit() * 2 - 1;
        v = unit() * 2 - 1;
        s = u * u + v * v;
    } while (s >= 1.0 || s == 0.0);
    const double f = std::sqrt(-2.0 * std::log(s) / s);
    m_dSpare = v * f;
    m_bHaveSpare = true;
    return u * f;
}

void CSimSkyFrame::RenderRow(int row, int first, int count, int bin, bool dark, std::uint16_t* out)
{
    if (count <= 0 || !out) return;
    g_lastFrameSeconds.store(m_dExposure);
    bin = std::max(bin, 1);
    // Reused between rows to save allocations; assign resets every element.
    thread_local std::vector<double> acc;
    const double pixels = static_cast<double>(bin) * bin;
    acc.assign(static_cast<size_t>(count), dark ? 0.0 : m_dLight * pixels);
    if (!dark) {
        // At 5 sigma a star has fallen to exp(-12.5) of its peak, about 0.2 counts for a peak of
        // 60000.
        const double reach = 5.0 * m_dSigma;
        const double inv = 1.0 / (2.0 * m_dSigma * m_dSigma);
        const int x0 = first * bin, x1 = (first + count) * bin;  // unbinned columns [x0, x1)
        for (int by = 0; by < bin; ++by) {
            const double y = row * bin + by;
            auto it = std::lower_bound(m_Stars.begin(), m_Stars.end(), y - reach,
                                       [](const Placed& p, double v) { return p.y < v; });
            for (; it != m_Stars.end() && it->y <= y + reach; ++it) {
                const double dy2 = (y - it->y) * (y - it->y);
                const int lo = std::max(x0, static_cast<int>(std::floor(it->x - reach)));
                const int hi = std::min(x1 - 1, static_cast<int>(std::ceil(it->x + reach)));
                for (int x = lo; x <= hi; ++x) {
                    const double dx = x - it->x;
                    acc[static_cast<size_t>((x - x0) / bin)] += it->peak * std::exp(-(dx * dx + dy2) * inv);
                }
            }
        }
    }
    // The light's own noise (one count an electron) and the read noise; the bias is steady.
    for (int i = 0; i < count; ++i) {
        const double light = acc[static_cast<size_t>(i)];
        double v = m_dBias * pixels + light;
        // Read noise enters once per sample, however many pixels are binned. With noise 6 and 2400
        // counts of light sigma is sqrt(36 + 2400), about 49. Noise 0 switches off the light's
        // noise too.
        const double sigma = m_dNoise > 0.0 ? std::sqrt(m_dNoise * m_dNoise + light) : 0.0;
        if (sigma > 0.0) v += NextGauss() * sigma;
        // Clamped before the cast, since converting a double outside the range of uint16_t is
        // undefined.
        out[i] = static_cast<std::uint16_t>(std::clamp(std::floor(v), 0.0, 65535.0));
    }
}

void CSimSkyFrame::Render(int left, int top, int right, int bottom, int bin, bool dark, std::uint16_t* out)
{
    const int w = right - left;
    if (w <= 0 || !out) return;
    // out starts at row top and holds w samples per row without padding.
    for (int y = top; y < bottom; ++y) RenderRow(y, left, w, bin, dark, out + static_cast<size_t>(y - top) * w);
}
