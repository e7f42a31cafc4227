/*
 * Simulates motion without a timer or thread: Advance turns the ticks since the previous call into
 * axis travel and publishes the result. Calls that read or change the motion run it first, so
 * elapsed time is charged to the motion that was in force. Positions exist in two frames: requests
 * lose the sync offset to become axis targets, and reports add it back. The options are shared by
 * all mounts under a mutex, while the mount's own fields rely on the caller to serialise.
 */
#include "TelSimMount.h"

#include "SimStarSky.h"
#include "TelSettings.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "FwClock.h"

namespace {

std::mutex g_optionsMutex;
CTelSimOptions g_options;

// Signed shortest way from a to b on the right-ascension circle, degrees in (-180, 180].
double RaDelta(double from, double to)
{
    // From 350 to 10 the difference -340 becomes +20; from 10 to 350 it becomes -20. Exactly half
    // a turn comes out as +180.
    double d = std::fmod(to - from, 360.0);
    if (d > 180.0) d -= 360.0;
    if (d <= -180.0) d += 360.0;
    return d;
}

// Moves value toward target by at most step; true when it got there.
bool StepToward(double* value, double target, double step)
{
    const double d = target - *value;
    // The last step lands on the target itself, so a long interval cannot overshoot.
    if (std::fabs(d) <= step) {
        *value = target;
        return true;
    }
    *value += d > 0 ? step : -step;
    return false;
}

bool ValidPosition(double ra, double dec)
{
    return std::isfinite(ra) && std::isfinite(dec) && dec >= -90.0 && dec <= 90.0;
}

}  // namespace

// 2440587.5 is the Julian day of the Unix epoch; the half is there because Julian days begin at
// noon.
double TelClockJd() { return AfxGetUnixTime() / 86400.0 + 2440587.5; }

void TelHorizontal(double ra, double dec, const CTelSky& sky, double* altitude, double* azimuth)
{
    tagOBS site = sky.site;
    tagATIME rec{};
    SetATimeJd(sky.jdUt, sky.zone, &site, &rec);
    const tagAD in{ra, dec};
    tagAD out{0.0, 0.0};
    Coordinates(&rec, EPH_EQU_J2000, &in, EPH_HORIZONTAL, &out);
    if (altitude) *altitude = out.b;
    if (azimuth) *azimuth = out.a;
}

CTelSimOptions CTelSimMount::GetOptions()
{
    std::lock_guard<std::mutex> lock(g_optionsMutex);
    return g_options;
}

void CTelSimMount::SetOptions(const CTelSimOptions& options)
{
    std::lock_guard<std::mutex> lock(g_optionsMutex);
    g_options = options;
}

int CTelSimMount::Open(const char* port, int pierEast, const CTelSky& sky)
{
    if (!port || GetOptions().refuseConnect) return 0;
    SetClock(sky);
    // Parked at the pole of the site's hemisphere, on the meridian.
    m_axisDec = sky.site.latitude < 0.0 ? -90.0 : 90.0;
    // On the meridian, right ascension equals local sidereal time.
    m_axisRa = GetLst(sky.jdUt, sky.site.longitude);
    m_syncRa = m_syncDec = 0.0;
    m_pierEast = pierEast ? 1 : 0;
    m_gotoActive = false;
    m_slewDirection = 0;
    m_lastTick = AfxTickCount64();
    m_open = true;
    Publish();
    return 1;
}

void CTelSimMount::Close()
{
    // Closing a mount that is not open leaves the published pointing alone, as it may belong to
    // another mount.
    if (m_open) SimSkySetPointing(nullptr);
    m_open = false;
    m_gotoActive = false;
    m_slewDirection = 0;
}

int CTelSimMount::IsOpen() { return Usable(); }

int CTelSimMount::Usable()
{
    // The drop takes effect at the next call and really closes the mount, so clearing the option
    // later does not restore the link; Open must be called again.
    if (m_open && GetOptions().dropLink) Close();
    return m_open ? 1 : 0;
}

int CTelSimMount::SetClock(const CTelSky& sky)
{
    if (!std::isfinite(sky.jdUt) || !std::isfinite(sky.zone)) return 0;
    // Stored as a difference so that the mount clock keeps running: a date sent 1.5 h early gives
    // -0.0625 days.
    m_jdOffset = sky.jdUt - TelClockJd();
    m_zone = sky.zone;
    m_site = sky.site;
    return 1;
}

CTelSky CTelSimMount::GetClock()
{
    CTelSky sky;
    sky.jdUt = TelClockJd() + m_jdOffset;
    sky.zone = m_zone;
    sky.site = m_site;
    return sky;
}

void CTelSimMount::Advance()
{
    const std::int64_t now = AfxTickCount64();
    const double seconds = std::max<std::int64_t>(0, now - m_lastTick) / 1000.0;
    // Updated even when neverFinishGoto holds the axes, so switching that option off causes no
    // jump.
    m_lastTick = now;
    const CTelSimOptions options = GetOptions();
    if (m_gotoActive && !options.neverFinishGoto) {
        const double step = options.gotoRateDegPerSec * seconds;
        // Travel is stepped from 0 toward the signed shortest difference and then added with
        // wrap-around. With the axis at 350, the target at 10 and a step of 4, the axis goes to
        // 354 instead of back through 180.
        double ra = 0.0;
        const bool raDone = StepToward(&ra, RaDelta(m_axisRa, m_gotoRa), step);
        m_axisRa = degmal(m_axisRa + ra);
        const bool decDone = StepToward(&m_axisDec, m_gotoDec, step);
        if (raDone && decDone) {
            // Removes the rounding left by adding the travel.
            m_axisRa = m_gotoRa;
            m_gotoActive = false;
        }
    }
    if (m_slewDirection) {
        const double step = m_slewRate * seconds;
        switch (m_slewDirection) {
        // Declination stops at the pole, but the mount stays busy until the button is released.
        case 1: m_axisDec = std::min(90.0, m_axisDec + step); break;
        case 2: m_axisDec = std::max(-90.0, m_axisDec - step); break;
        case 3: m_axisRa = degmal(m_axisRa + step); break;  // right ascension grows toward the east
        case 4: m_axisRa = degmal(m_axisRa - step); break;
        }
    }
    Publish();
}

void CTelSimMount::Publish() const
{
    // The cameras see where the axes really point; a sync changes only what the mount reports.
    SimSkyPointing pointing;
    pointing.raDeg = m_axisRa;
    pointing.decDeg = m_axisDec;
    pointing.focalMm = CTelSettings::GetFocalLen(0) >= 1 ? CTelSettings::GetFocalLen(0) : 1000.0;
    SimSkySetPointing(&pointing);
}

int CTelSimMount::Goto(double ra, double dec, const CTelSky& sky)
{
    if (!Usable() || !ValidPosition(ra, dec)) return 0;
    double altitude = 0.0, azimuth = 0.0;
    TelHorizontal(ra, dec, sky, &altitude, &azimuth);
    // Written as a negation so that a NaN altitude is refused too.
    if (!(altitude > GetOptions().horizonLimitDeg)) return 0;
    // Brings the tick up to date before the new target is set. Otherwise 10 s of idling at 4
    // degrees per second would let the goto jump 40 degrees at once.
    Advance();
    m_slewDirection = 0;
    m_gotoRa = degmal(ra - m_syncRa);
    m_gotoDec = std::clamp(dec - m_syncDec, -90.0, 90.0);
    m_gotoActive = true;
    // A target west of the meridian (azimuth 0..180 from the south) is reached with the tube east of the
    // pier; crossing the meridian flips the side.
    m_pierEast = (azimuth > 0.0 && azimuth < 180.0) ? 1 : 0;
    return 1;
}

int CTelSimMount::GetPos(double* ra, double* dec)
{
    if (!Usable() || !ra || !dec) return 0;
    Advance();
    *ra = degmal(m_axisRa + m_syncRa);
    *dec = std::clamp(m_axisDec + m_syncDec, -90.0, 90.0);
    return 1;
}

int CTelSimMount::Sync(double ra, double dec)
{
    if (!Usable() || !ValidPosition(ra, dec)) return 0;
    Advance();
    // Tested after Advance, so a goto whose time has run out no longer blocks the sync.
    if (m_gotoActive || m_slewDirection) return 0;
    // Measured from the axes, so a new sync replaces the old offset instead of adding to it.
    m_syncRa = RaDelta(m_axisRa, ra);
    m_syncDec = dec - m_axisDec;
    return 1;
}

int CTelSimMount::Abort()
{
    if (!Usable()) return 0;
    // Without this the axes would stop where the last call left them, not where they are now.
    Advance();
    m_gotoActive = false;
    m_slewDirection = 0;
    return 1;
}

int CTelSimMount::Slew(int direction, int state, int speed)
{
    if (!Usable() || direction < 1 || direction > 4 || speed < 0 || speed >= kSlewSpeedCount) return 0;
    Advance();
    if (!state) {
        // Releasing a direction that is not the active one succeeds and leaves the current motion
        // running.
        if (m_slewDirection == direction) m_slewDirection = 0;
        return 1;
    }
    if (m_gotoActive) return 0;  // the buttons do not interrupt a goto; Abort does
    // One direction is held at a time; a new one replaces the old, so the axes never slew
    // together.
    m_slewDirection = direction;
    m_slewRate = kSlewFactors[speed] * kSiderealDegPerSec;
    return 1;
}

int CTelSimMount::IsBusy()
{
    if (!Usable()) return 0;
    // Polling is enough to finish a goto, because arrival is detected in here.
    Advance();
    return (m_gotoActive || m_slewDirection) ? 1 : 0;
}

int CTelSimMount::GetPierEast() { return m_pierEast; }

void CTelSimMount::SetPierEast(int east) { m_pierEast = east ? 1 : 0; }
