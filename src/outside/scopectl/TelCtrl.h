// The telescope control the controller owns: connection through a driver of the driver list, goto, sync,
// abort, direction slews, position, the hand pad's visibility, and the shared optics and pier side.
//
// Units: SetPos takes right ascension in hours; every CTelControl carries right ascension in degrees
// (hours x 15) and declination in degrees, J2000. Results: nonzero success, 0 failure; nothing is shown
// to the user. Every member takes one internal lock and none waits for the mount to move: a goto returns
// at once and Status reports busy until it arrives. Members may be called from the UI thread, the
// controller's worker and the hand pad.
//
// Dates are local dates with their zone (hours east of UT); sites are latitude and longitude in degrees
// (north and east positive) and altitude in metres. A CTelControl whose date is not a valid date is
// computed with the mount's own clock and site (set with Telescope(2)).
#pragma once

#include <memory>
#include <mutex>

#include "EphCalc.h"
#include "FwString.h"
#include "TelMount.h"
#include "WinTypes.h"

struct CTelStatus {
    int busy = 0;       // the mount is moving (goto or direction slew)
    int padShown = 0;   // the hand pad is visible
};

struct CTelTelescope {
    tagADATE date{};
    tagOBS site{};
    int pullPos = 0;    // the chart should follow the telescope's position: it has moved since the last report
};

struct CTelControl {
    double ra = 0.0;    // degrees
    double dec = 0.0;   // degrees
    tagADATE date{};
    tagOBS site{};
    int direction = 0;  // slew: 1 N, 2 S, 3 E, 4 W
    int state = 0;      // slew: nonzero while the button is held
    int speed = -1;     // slew: 0..TelGetSlewSpeedMax() - 1; anything else takes the default speed
};

// The hand pad registers itself so that ShowPad can show and hide it; it unregisters before it goes away.
// ShowPadView is called on the thread that called ShowPad (the UI thread). A pad closed by the user calls
// ShowPad(0) so that Status keeps reporting its visibility.
class CTelPadView {
public:
    virtual ~CTelPadView() = default;
    virtual void ShowPadView(int show) = 0;
};

class CWnd;

class CTelCtrl {
public:
    enum { opGoto = 0, opGetPos = 1, opSlew = 3, opAbort = 4, opSync = 6 };
    // Slew speed used when a slew names none (64 x sidereal on the simulator).
    static constexpr int kDefaultSlewSpeed = 2;
    // Name of the built-in simulated mount's driver.
    static constexpr const char* kSimulatorDriver = "Simulator";

    explicit CTelCtrl(CWnd* owner);
    ~CTelCtrl();
    CTelCtrl(const CTelCtrl&) = delete;
    CTelCtrl& operator=(const CTelCtrl&) = delete;

    // op 0 connects with the last driver and port used (the simulator on COM1 at first), 1 disconnects.
    // reserved is ignored.
    int Connection(int op, void* reserved);
    // Connects through the driver whose file name is driverFile; port "COM1".."COM9".
    int ConnectVelorr(const char* displayName, const char* driverFile, const char* port);
    int TelIsConnected();

    // The current target: ra in hours, dec in degrees. date and site may be null.
    int SetPos(double ra, double dec, const tagADATE* date, const tagOBS* site);
    // action 0 only.
    int Status(int action, CTelStatus* status);
    // action 0 reads (pull-position flag), 2 sets the mount's date and site.
    int Telescope(int action, CTelTelescope* rec);
    // The date and site last set with Telescope(2), as the mount takes them (Julian day UT, the date's
    // zone, the site); 0 when none was set.
    int GetLastClock(CTelSky* out);
    // op 0 goto, 1 read position, 3 slew, 4 abort (rec may be null), 6 sync.
    int Control(int op, CTelControl* rec);

    int ShowPad(int show);
    void RegisterPad(CTelPadView* pad);
    void UnregisterPad(CTelPadView* pad);

    // Optics and observer (shared with every other control and CPrcTelescopeSetting).
    void TelSetSub(int sub);
    int TelGetSub();
    void TelSetFocalLen(int mm, int which);
    int TelGetFocalLen(int which);
    void TelSetFratio(double fratio, int which);
    double TelGetFratio(int which);
    void TelSetObserver(const char* name);
    CString TelGetObserver();

    // Pier side, nonzero east (tube east of the pier, pointing west). A connected mount reports its own.
    void TelSetTelescopeEast(int east);
    int TelGetTelescopeEast();

    // 0 note before connecting, 1 after, 2 before guiding or calibration; may be empty.
    CString TelescopeGetMsg(int which);
    // Camera roll in degrees for camera which (0 main, 1 guide).
    void TelSetCameraRoll(double degrees, int which);

    // Number of slew speeds of the connected mount (of the simulator when none is connected).
    int TelGetSlewSpeedMax();
    // Display name of the connected driver; empty when none.
    CString TelGetTelescopeName();

private:
    int ConnectLocked(const CString& displayName, const CString& driverFile, const CString& port);
    void DisconnectLocked();
    bool ConnectedLocked();
    CTelSky SkyOf(const tagADATE& date, const tagOBS& site);

    CWnd* m_owner;
    std::mutex m_mutex;
    std::unique_ptr<CTelMount> m_mount;
    CString m_name;
    CString m_lastDisplayName, m_lastDriver, m_lastPort;
    // Date and site from Telescope(2), applied again when a mount connects.
    bool m_haveClock = false;
    // Where the telescope stood at the last pull-position report (right ascension in hours, declination).
    bool m_havePulled = false;
    double m_pulledRa = 0.0, m_pulledDec = 0.0;
    CTelSky m_clock;
    // The target from SetPos, degrees.
    bool m_haveTarget = false;
    double m_targetRa = 0.0, m_targetDec = 0.0;
    double m_cameraRoll[2] = {0.0, 0.0};
    CTelPadView* m_pad = nullptr;
    int m_padShown = 0;
};
