// The interface every mount back end implements. CTelCtrl is the only caller; it serialises the calls,
// so a back end needs no lock of its own. No call blocks longer than one exchange with the device: a goto
// starts the slew and returns, and its progress is seen through IsBusy.
//
// Units: right ascension and declination in degrees, J2000. Results: nonzero success, 0 failure.
// Pier side: nonzero "east", meaning the tube is on the east side of the pier, pointing at the western sky
// (hour angle 0..12 h).
#pragma once

#include "EphCalc.h"
#include "FwString.h"

// When and where a command is computed: Julian day (UT), the zone of the local date, the site.
struct CTelSky {
    double jdUt = 0.0;
    double zone = 0.0;
    tagOBS site{};
};

class CTelMount {
public:
    virtual ~CTelMount() = default;

    // port: "COM1".."COM9" (kept as a name). pierEast: the side the user last set.
    virtual int Open(const char* port, int pierEast, const CTelSky& sky) = 0;
    virtual void Close() = 0;
    // 0 once the link is lost; every other call then fails.
    virtual int IsOpen() = 0;

    // Sets the mount's own clock and site (the date already carries any time offset).
    virtual int SetClock(const CTelSky& sky) = 0;
    // The mount's clock and site now.
    virtual CTelSky GetClock() = 0;

    // Starts a goto; 0 when the target is below the mount's horizon limit or the link is down.
    virtual int Goto(double ra, double dec, const CTelSky& sky) = 0;
    virtual int GetPos(double* ra, double* dec) = 0;
    // Declares the current pointing to be (ra, dec); refused while moving.
    virtual int Sync(double ra, double dec) = 0;
    // Stops every motion where it is.
    virtual int Abort() = 0;
    // direction 1 N, 2 S, 3 E, 4 W; state nonzero starts or keeps moving, 0 stops that direction;
    // speed 0..GetSlewSpeedCount() - 1.
    virtual int Slew(int direction, int state, int speed) = 0;
    // Nonzero while a goto or a slew moves the mount.
    virtual int IsBusy() = 0;

    virtual int GetPierEast() = 0;
    virtual void SetPierEast(int east) = 0;
    virtual int GetSlewSpeedCount() = 0;
    // 0 before connecting, 1 after, 2 before guiding or calibrating; may be empty.
    virtual CString GetMsg(int which) = 0;
};
