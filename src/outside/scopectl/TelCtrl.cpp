/*
 * Runs one telescope mount behind a single mutex and turns callers' requests into calls on it.
 * Connecting builds a back end from a driver name, opens it with the stored pier side and clock,
 * and remembers the driver and port for the next reconnect. Goto, sync, slew and position reads
 * need an open mount, while the clock, the target and the optics can be set without one. The pier
 * side is copied between the mount and the shared settings, so it outlives a connection.
 */
#include "TelCtrl.h"

#include <algorithm>
#include <cmath>

#include "TelSettings.h"
#include "TelSimMount.h"

namespace {

bool ValidPort(const char* port)
{
    // Takes COM1 to COM9 in either letter case: "com3" passes, while "COM0" and the five-character
    // "COM10" fail.
    if (!port) return false;
    const CString p(port);
    return p.GetLength() == 4 && p.Left(3).CompareNoCase("COM") == 0 && p[3] >= '1' && p[3] <= '9';
}

bool ValidSite(const tagOBS& site)
{
    // Longitude need only be finite; no range is imposed on it, unlike latitude.
    return std::isfinite(site.latitude) && std::isfinite(site.longitude) && site.latitude >= -90.0 &&
           site.latitude <= 90.0;
}

// A back end for a driver file name, or null when no back end of that name exists.
std::unique_ptr<CTelMount> MakeMount(const CString& driverFile)
{
    if (driverFile.CompareNoCase(CTelCtrl::kSimulatorDriver) == 0) return std::make_unique<CTelSimMount>();
    return nullptr;
}

}  // namespace

CTelCtrl::CTelCtrl(CWnd* owner) : m_owner(owner)
{
    m_lastDisplayName = kSimulatorDriver;
    m_lastDriver = kSimulatorDriver;
    m_lastPort = "COM1";
}

CTelCtrl::~CTelCtrl()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    DisconnectLocked();
}

// The caller must hold m_mutex, as for the methods ending in Locked; std::mutex is not recursive,
// so they must not lock it again. Holding a mount is not enough here, it must also report itself
// open.
bool CTelCtrl::ConnectedLocked() { return m_mount && m_mount->IsOpen(); }

CTelSky CTelCtrl::SkyOf(const tagADATE& date, const tagOBS& site)
{
    // The date and site are taken together or not at all: an invalid site also discards a valid
    // date.
    if (CheckDate(&date) && std::isfinite(date.second) && std::isfinite(date.timezone) && ValidSite(site)) {
        CTelSky sky;
        sky.jdUt = GetJd(&date);
        sky.zone = date.timezone;
        sky.site = site;
        return sky;
    }
    if (m_mount) return m_mount->GetClock();
    // With no mount, the stored zone and site are kept but the time is the current one.
    CTelSky sky = m_clock;
    sky.jdUt = TelClockJd();
    return sky;
}

int CTelCtrl::ConnectLocked(const CString& displayName, const CString& driverFile, const CString& port)
{
    // The old connection goes first, so a bad port or unknown driver also leaves the telescope
    // disconnected.
    DisconnectLocked();
    if (!ValidPort(port)) return 0;
    std::unique_ptr<CTelMount> mount = MakeMount(driverFile);
    if (!mount) return 0;
    CTelSky sky = m_clock;
    if (!m_haveClock) sky.jdUt = TelClockJd();
    // The mount stays local until it has opened. On failure it is destroyed here, and the
    // remembered driver and port still name the last connection that worked.
    if (!mount->Open(port, CTelSettings::GetPierEast(), sky)) return 0;
    if (m_haveClock) mount->SetClock(m_clock);
    m_mount = std::move(mount);
    m_name = displayName;
    m_lastDisplayName = displayName;
    m_lastDriver = driverFile;
    m_lastPort = port;
    return 1;
}

void CTelCtrl::DisconnectLocked()
{
    if (m_mount) {
        // The pier side has to be read before Close, while the mount can still report it; the next
        // connection starts from this value.
        if (m_mount->IsOpen()) CTelSettings::SetPierEast(m_mount->GetPierEast());
        m_mount->Close();
    }
    m_mount.reset();
    m_name.Empty();
}

int CTelCtrl::Connection(int op, void*)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    switch (op) {
    case 0: return ConnectLocked(m_lastDisplayName, m_lastDriver, m_lastPort);
    case 1: DisconnectLocked(); return 1;
    default: return 0;
    }
}

int CTelCtrl::ConnectVelorr(const char* displayName, const char* driverFile, const char* port)
{
    // Null arguments are refused before anything is touched, so the present connection survives
    // them.
    if (!driverFile || !port) return 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    return ConnectLocked(CString(displayName ? displayName : driverFile), CString(driverFile), CString(port));
}

int CTelCtrl::TelIsConnected()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return ConnectedLocked() ? 1 : 0;
}

int CTelCtrl::SetPos(double ra, double dec, const tagADATE*, const tagOBS*)
{
    // Rejected input leaves the previous target in place.
    if (!std::isfinite(ra) || !std::isfinite(dec) || dec < -90.0 || dec > 90.0) return 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Hours become degrees, so 6.5 h is stored as 97.5.
    m_targetRa = degmal(ra * 15.0);
    m_targetDec = dec;
    m_haveTarget = true;
    return 1;
}

int CTelCtrl::Status(int action, CTelStatus* status)
{
    if (action != 0 || !status) return 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    status->busy = ConnectedLocked() && m_mount->IsBusy() ? 1 : 0;
    status->padShown = m_padShown;
    return 1;
}

int CTelCtrl::Telescope(int action, CTelTelescope* rec)
{
    if (!rec) return 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (action == 0) {
        // The chart follows the telescope when it moves (a goto, the pad, a sync), not while it stands: a
        // chart the user has turned elsewhere stays there until the telescope moves again.
        double ra = 0.0, dec = 0.0;
        if (!ConnectedLocked() || !m_mount->GetPos(&ra, &dec)) {
            // Without a position the flag is raised and the reference dropped, so the first
            // successful reading afterwards counts as a move.
            rec->pullPos = 1;
            m_havePulled = false;
            return 1;
        }
        constexpr double kStillHours = 1e-5, kStillDegrees = 1e-4;
        const bool moved = !m_havePulled || std::fabs(std::remainder(ra - m_pulledRa, 24.0)) > kStillHours ||
                           std::fabs(dec - m_pulledDec) > kStillDegrees;
        // The reference is replaced at every successful reading, so the next call compares with
        // this one whether or not it was reported as a move.
        m_havePulled = true;
        m_pulledRa = ra;
        m_pulledDec = dec;
        rec->pullPos = moved ? 1 : 0;
        return 1;
    }
    if (action != 2) return 0;
    if (!CheckDate(&rec->date) || !std::isfinite(rec->date.second) || !std::isfinite(rec->date.timezone) ||
        !ValidSite(rec->site))
        return 0;
    m_clock.jdUt = GetJd(&rec->date);
    m_clock.zone = rec->date.timezone;
    m_clock.site = rec->site;
    m_haveClock = true;
    // The clock is already stored at this point: if the mount refuses it the call fails, yet later
    // connections still use it.
    if (m_mount && !m_mount->SetClock(m_clock)) return 0;
    return 1;
}

int CTelCtrl::GetLastClock(CTelSky* out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_haveClock || !out) return 0;
    *out = m_clock;
    return 1;
}

int CTelCtrl::Control(int op, CTelControl* rec)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!ConnectedLocked()) return 0;
    // Abort comes before the null check because it needs no record.
    if (op == opAbort) return m_mount->Abort();
    if (!rec) return 0;
    switch (op) {
    case opGoto: return m_mount->Goto(rec->ra, rec->dec, SkyOf(rec->date, rec->site));
    case opGetPos: return m_mount->GetPos(&rec->ra, &rec->dec);
    case opSync: return m_mount->Sync(rec->ra, rec->dec);
    case opSlew: {
        const int count = m_mount->GetSlewSpeedCount();
        // An out-of-range speed becomes the default, capped at the fastest one available: -1 gives
        // 2 on a mount with five speeds, but 1 on a mount with two.
        const int speed = (rec->speed >= 0 && rec->speed < count) ? rec->speed : std::min(kDefaultSlewSpeed, count - 1);
        return m_mount->Slew(rec->direction, rec->state, speed);
    }
    default: return 0;
    }
}

int CTelCtrl::ShowPad(int show)
{
    // The pad is called after the lock is released, because a pad that calls back into this object
    // from ShowPadView would otherwise deadlock on m_mutex.
    CTelPadView* pad = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        pad = m_pad;
        m_padShown = (pad && show) ? 1 : 0;
    }
    if (!pad) return 0;
    pad->ShowPadView(show);
    return 1;
}

void CTelCtrl::RegisterPad(CTelPadView* pad)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pad = pad;
    m_padShown = 0;
}

void CTelCtrl::UnregisterPad(CTelPadView* pad)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A pad that has already been replaced by another registration must not remove its successor.
    if (m_pad != pad) return;
    m_pad = nullptr;
    m_padShown = 0;
}

// These forward to the shared settings and touch no member of this object, so they do not take
// m_mutex.
void CTelCtrl::TelSetSub(int sub) { CTelSettings::SetSub(sub); }
int CTelCtrl::TelGetSub() { return CTelSettings::GetSub(); }
void CTelCtrl::TelSetFocalLen(int mm, int which) { CTelSettings::SetFocalLen(mm, which); }
int CTelCtrl::TelGetFocalLen(int which) { return CTelSettings::GetFocalLen(which); }
void CTelCtrl::TelSetFratio(double fratio, int which) { CTelSettings::SetFratio(fratio, which); }
double CTelCtrl::TelGetFratio(int which) { return CTelSettings::GetFratio(which); }
void CTelCtrl::TelSetObserver(const char* name) { CTelSettings::SetObserver(name); }
CString CTelCtrl::TelGetObserver() { return CTelSettings::GetObserver(); }

void CTelCtrl::TelSetTelescopeEast(int east)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Stored even when disconnected, since ConnectLocked hands this setting to Open.
    CTelSettings::SetPierEast(east);
    if (ConnectedLocked()) m_mount->SetPierEast(east);
}

int CTelCtrl::TelGetTelescopeEast()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Reading also refreshes the shared setting, so the mount's own side replaces whatever was
    // stored.
    if (ConnectedLocked()) CTelSettings::SetPierEast(m_mount->GetPierEast());
    return CTelSettings::GetPierEast();
}

CString CTelCtrl::TelescopeGetMsg(int which)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (which < 0 || which > 2) return CString();
    if (m_mount) return m_mount->GetMsg(which);
    // Before connecting: the note of the driver about to be used.
    std::unique_ptr<CTelMount> next = MakeMount(m_lastDriver);
    return next ? next->GetMsg(which) : CString();
}

void CTelCtrl::TelSetCameraRoll(double degrees, int which)
{
    // Checking the index first keeps the write inside the two-element array.
    if ((which != 0 && which != 1) || !std::isfinite(degrees)) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cameraRoll[which] = degmal(degrees);
}

int CTelCtrl::TelGetSlewSpeedMax()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The result is a count, so the highest usable speed index is one less.
    return m_mount ? m_mount->GetSlewSpeedCount() : CTelSimMount::kSlewSpeedCount;
}

CString CTelCtrl::TelGetTelescopeName()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return ConnectedLocked() ? m_name : CString();
}
