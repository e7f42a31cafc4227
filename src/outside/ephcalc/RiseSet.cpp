// Rise, transit, set and twilight of the Sun and the Moon within one local day.
//
// The body's apparent position is computed at seven nodes around the day and interpolated; the altitude
// is then scanned in five-minute steps and each crossing refined by bisection. Searching the local day
// directly (rather than a UT day) is what the callers need: the events of a Japanese day fall on two UT
// dates.
#include <algorithm>
#include <cmath>

#include <libnova/sidereal_time.h>

#include "EphCalc.h"
#include "EphInternal.h"

using namespace eph;

namespace {

constexpr int kNodes = 7;
constexpr double kNodeStep = 0.25;        // days
constexpr double kScanStep = 5.0 / 1440.0;  // days
constexpr double kSunStandard = -0.8333;   // upper limb on the horizon, with refraction
constexpr double kMoonStandard = 0.125;    // the same for the Moon, with its mean parallax

// The day given to InitRiseSet; each thread searches its own day.
struct RiseSetDay {
    bool ready = false;
    tagADATE date{};
    tagOBS site{};
};
thread_local RiseSetDay t_day;

class DaySearch {
public:
    DaySearch(int body, double start, const tagOBS& site) : m_start(start), m_site(site)
    {
        for (int i = 0; i < kNodes; ++i) {
            const double t = NodeTime(i);
            BodyEquatorial(body, UtToDt(t), &m_ra[i], &m_dec[i]);
            if (i > 0) {  // unwrap across 0h
                while (m_ra[i] - m_ra[i - 1] > 180.0) m_ra[i] -= 360.0;
                while (m_ra[i] - m_ra[i - 1] < -180.0) m_ra[i] += 360.0;
            }
        }
        m_eqEquinox = (ln_get_apparent_sidereal_time(start) - ln_get_mean_sidereal_time(start)) * 15.0;
    }

    double Altitude(double t) const
    {
        double ra = 0.0, dec = 0.0;
        Position(t, &ra, &dec);
        const double h = HourAngle(t, ra) * kRad, d = dec * kRad, p = m_site.latitude * kRad;
        return std::asin(std::sin(p) * std::sin(d) + std::cos(p) * std::cos(d) * std::cos(h)) / kRad;
    }

    // Hour angle in degrees, -180..180.
    double HourAngle(double t) const
    {
        double ra = 0.0, dec = 0.0;
        Position(t, &ra, &dec);
        return HourAngle(t, ra);
    }

    // First time in [start, start + 1) where f goes from below zero to zero or above (rising) or the
    // reverse; false when there is none.
    template <typename F>
    bool FindCrossing(F f, bool rising, double* when) const
    {
        double t0 = m_start, f0 = f(t0);
        const int steps = static_cast<int>(std::ceil(1.0 / kScanStep));
        for (int i = 1; i <= steps; ++i) {
            const double t1 = std::min(m_start + i * kScanStep, m_start + 1.0);
            const double f1 = f(t1);
            const bool crossed = rising ? (f0 < 0.0 && f1 >= 0.0) : (f0 >= 0.0 && f1 < 0.0);
            if (crossed) {
                const double t = Refine(f, t0, t1, rising);
                if (t >= m_start && t < m_start + 1.0) {
                    *when = t;
                    return true;
                }
            }
            t0 = t1;
            f0 = f1;
        }
        return false;
    }

private:
    double NodeTime(int i) const { return m_start - kNodeStep + i * kNodeStep; }

    void Position(double t, double* ra, double* dec) const
    {
        // Cubic Lagrange interpolation on the four nodes around t.
        int first = static_cast<int>(std::floor((t - NodeTime(0)) / kNodeStep)) - 1;
        first = std::max(0, std::min(kNodes - 4, first));
        double a = 0.0, d = 0.0;
        for (int i = first; i < first + 4; ++i) {
            double w = 1.0;
            for (int j = first; j < first + 4; ++j) {
                if (j != i) w *= (t - NodeTime(j)) / (NodeTime(i) - NodeTime(j));
            }
            a += w * m_ra[i];
            d += w * m_dec[i];
        }
        *ra = a;
        *dec = d;
    }

    double HourAngle(double t, double ra) const
    {
        const double lst = ln_get_mean_sidereal_time(t) * 15.0 + m_eqEquinox + m_site.longitude;
        double h = degmal(lst - ra);
        return h >= 180.0 ? h - 360.0 : h;
    }

    template <typename F>
    static double Refine(F f, double lo, double hi, bool rising)
    {
        for (int i = 0; i < 30 && hi - lo > 1e-7; ++i) {
            const double mid = 0.5 * (lo + hi);
            const bool above = f(mid) >= 0.0;
            if (above == rising) {
                hi = mid;
            } else {
                lo = mid;
            }
        }
        return 0.5 * (lo + hi);
    }

    double m_start;
    tagOBS m_site;
    double m_ra[kNodes]{}, m_dec[kNodes]{};
    double m_eqEquinox = 0.0;
};

bool FindEvent(const tagADATE& date, double zone, int body, int event, const tagOBS& site, double altitude,
               double* jd)
{
    if (body != EPH_BODY_SUN && body != EPH_BODY_MOON) return false;
    if (event < EPH_EVENT_RISE || event > EPH_EVENT_SET) return false;
    if (!std::isfinite(zone) || !std::isfinite(altitude)) return false;
    const double h0 = altitude == 0.0 ? (body == EPH_BODY_SUN ? kSunStandard : kMoonStandard) : altitude;
    const double start = CalcJd(date.year, date.month, date.day) - zone / 24.0;
    const DaySearch search(body, start, site);
    switch (event) {
    case EPH_EVENT_RISE:
        return search.FindCrossing([&](double t) { return search.Altitude(t) - h0; }, true, jd);
    case EPH_EVENT_SET:
        return search.FindCrossing([&](double t) { return search.Altitude(t) - h0; }, false, jd);
    default: {
        // Upper transit: the hour angle passes 0 going up; the jump at +-180 is not a transit.
        auto ha = [&](double t) {
            const double h = search.HourAngle(t);
            return std::fabs(h) > 90.0 ? (h > 0 ? 1.0 : -1.0) * 1000.0 : h;
        };
        return search.FindCrossing(ha, true, jd);
    }
    }
}

}  // namespace

void InitRiseSet(const tagADATE* date, const tagOBS* site)
{
    if (!date || !site) return;
    t_day.date = *date;
    t_day.site = *site;
    t_day.ready = true;
}

int GetRiseSet(double zone, int body, int, int event, const tagOBS* site, double altitude, double* jd)
{
    if (!jd || !t_day.ready) return 0;
    double when = 0.0;
    if (!FindEvent(t_day.date, zone, body, event, site ? *site : t_day.site, altitude, &when)) return 0;
    *jd = when;
    return 1;
}

int GetSunRise(const tagADATE* date, const tagOBS* site)
{
    double when = 0.0;
    if (!date || !site) return 0;
    return FindEvent(*date, date->timezone, EPH_BODY_SUN, EPH_EVENT_RISE, *site, 0.0, &when) ? 1 : 0;
}

int GetSunSet(const tagADATE* date, const tagOBS* site)
{
    double when = 0.0;
    if (!date || !site) return 0;
    return FindEvent(*date, date->timezone, EPH_BODY_SUN, EPH_EVENT_SET, *site, 0.0, &when) ? 1 : 0;
}
