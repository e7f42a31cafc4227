// The simulated mount: a German equatorial mount that tracks at the sidereal rate, so a position held in
// J2000 right ascension and declination stays put while it tracks. A goto moves both axes at once at a
// finite rate and is busy until both arrive; the direction buttons move one axis at one of four speeds.
// Time comes from the framework clock (the steady tick for motion, the wall clock for the sky). While open,
// the mount publishes its axes' pointing to the simulated cameras, which then draw the star sky there.
#pragma once

#include <cstdint>

#include "TelMount.h"

// Switches of the simulator, shared by every simulated mount of the process. The faults exist for tests of
// the program's reaction: a refused connection, a goto that never arrives, a link that drops.
struct CTelSimOptions {
    double gotoRateDegPerSec = 4.0;
    double horizonLimitDeg = 0.0;   // a goto target must be above this altitude
    bool refuseConnect = false;
    bool neverFinishGoto = false;   // a goto stays busy and the mount does not move
    bool dropLink = false;          // the open link is lost: IsOpen() becomes 0
};

class CTelSimMount : public CTelMount {
public:
    // Slew speeds as multiples of the sidereal rate, index 0..3.
    static constexpr int kSlewSpeedCount = 4;
    static constexpr double kSlewFactors[kSlewSpeedCount] = {0.5, 8.0, 64.0, 600.0};
    static constexpr double kSiderealDegPerSec = 360.0 / 86164.0905;

    ~CTelSimMount() override { Close(); }

    static CTelSimOptions GetOptions();
    static void SetOptions(const CTelSimOptions& options);

    int Open(const char* port, int pierEast, const CTelSky& sky) override;
    void Close() override;
    int IsOpen() override;
    int SetClock(const CTelSky& sky) override;
    CTelSky GetClock() override;
    int Goto(double ra, double dec, const CTelSky& sky) override;
    int GetPos(double* ra, double* dec) override;
    int Sync(double ra, double dec) override;
    int Abort() override;
    int Slew(int direction, int state, int speed) override;
    int IsBusy() override;
    int GetPierEast() override;
    void SetPierEast(int east) override;
    int GetSlewSpeedCount() override { return kSlewSpeedCount; }
    CString GetMsg(int) override { return CString(); }

private:
    // Folds the motion since the last call into the axis position.
    void Advance();
    // Tells the simulated cameras where the axes point (SimStarSky.h).
    void Publish() const;
    int Usable();

    bool m_open = false;
    // Axis position (mechanical); the reported position is this plus the sync offset.
    double m_axisRa = 0.0, m_axisDec = 90.0;
    double m_syncRa = 0.0, m_syncDec = 0.0;
    int m_pierEast = 1;
    // Goto in progress, in axis coordinates.
    bool m_gotoActive = false;
    double m_gotoRa = 0.0, m_gotoDec = 0.0;
    // Direction button held (0 none) and its rate in degrees per second.
    int m_slewDirection = 0;
    double m_slewRate = 0.0;
    std::int64_t m_lastTick = 0;
    // Mount clock: Julian day = wall clock + offset (days).
    double m_jdOffset = 0.0;
    double m_zone = 0.0;
    tagOBS m_site{};
};

// Altitude (degrees) and azimuth (from south through west) of a J2000 position for the sky record.
void TelHorizontal(double ra, double dec, const CTelSky& sky, double* altitude, double* azimuth);
// Julian day (UT) of the wall clock now.
double TelClockJd();
