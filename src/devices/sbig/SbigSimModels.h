// The small hardware models the simulated driver is built from. Each takes the time (framework
// milliseconds) from its caller, so the tests drive it with plain numbers.
#pragma once

#include <cstdint>
#include <random>

#include "SbigDriver.h"

// Exposure timing of one chip: integrating until the exposure time has passed, then complete.
class CSbigExposureTimer {
public:
    void Start(std::int64_t nowMs, std::uint32_t hundredths, bool dark);
    void End() { m_bRunning = false; }
    std::uint16_t State(std::int64_t nowMs) const;  // SbigExposureState
    bool IsDark() const { return m_bDark; }
    // Seconds the chip has been integrating (the whole exposure once it is complete); 0 when idle.
    double OpenSeconds(std::int64_t nowMs) const;
    // Fault switch: the exposure never completes.
    void SetNeverFinish(bool on) { m_bNeverFinish = on; }

private:
    bool m_bRunning = false;
    bool m_bDark = false;
    bool m_bNeverFinish = false;
    std::int64_t m_nStartMs = 0;
    std::int64_t m_nLengthMs = 0;
};

// Thermo-electric cooler: the CCD thermistor (A/D, higher is colder) moves towards its target at a
// limited rate. The target is the set point when regulating (no colder than full power reaches, no
// warmer than ambient), ambient plus a step per power unit at fixed power, and ambient when off.
class CSbigCooler {
public:
    explicit CSbigCooler(double ambientCcdAd = 1200.0, std::uint16_t ambientAd = 2048);
    // Regulation and value as CC_SET_TEMPERATURE_REGULATION gives them; false for an unknown regulation.
    bool Set(std::int64_t nowMs, std::uint16_t regulation, std::uint16_t value);
    QueryTemperatureStatusResults Status(std::int64_t nowMs);
    // Puts the CCD at its target at once (a camera that has been cooling before the program started).
    void Settle();

    static constexpr double kAdPerSecond = 40.0;    // how fast the CCD follows
    static constexpr double kAdPerPowerUnit = 8.0;  // how much colder than ambient a power unit holds

private:
    void Advance(std::int64_t nowMs);
    double TargetAd() const;
    std::uint16_t Power() const;

    double m_dAmbientCcdAd;
    std::uint16_t m_nAmbientAd;
    double m_dCcdAd;
    std::uint16_t m_nRegulation = REGULATION_OFF;
    std::uint16_t m_nSetpoint = 0;
    std::uint16_t m_nFixedPower = 0;
    std::int64_t m_nLastMs = -1;
};

// Filter wheel of a given model: turns one slot per kMsPerSlot, busy meanwhile.
class CSbigFilterWheel {
public:
    CSbigFilterWheel(std::uint16_t model = CFWSEL_UNKNOWN, int slots = 5);
    // CFWC_QUERY and CFWC_GOTO (slot 0: no turn, answered as a query); a wheel of another model (or none)
    // answers CFWE_BAD_MODEL.
    CfwResults Command(std::int64_t nowMs, const CfwParams& params);
    int Position(std::int64_t nowMs) const { return Busy(nowMs) ? 0 : m_nPosition; }
    bool Busy(std::int64_t nowMs) const { return m_bNeverFinish || nowMs < m_nBusyUntilMs; }
    std::uint16_t Model() const { return m_nModel; }
    // Fault switch: the wheel reports busy for ever (it still takes a new slot once its turn is done).
    void SetNeverFinish(bool on) { m_bNeverFinish = on; }

    static constexpr std::int64_t kMsPerSlot = 300;

private:
    std::uint16_t m_nModel;
    int m_nSlots;
    int m_nPosition = 1;
    std::int64_t m_nBusyUntilMs = 0;
    bool m_bNeverFinish = false;
};

// The sky the chips look at: one star on a flat background, in unbinned pixels of the chip. Relay pulses
// move the star for good (the mount moved), AO tilts shift it about the centre deflection 2048.
//
// The mount can be made imperfect for guiding tests: the star drifts at a steady rate and swings with a
// periodic error (both along the chip axes, from the time of the first SetTime), each relay drive has its
// own rate and loses the first backlash seconds of a pulse that reverses it, the camera may sit turned on
// the mount (relay X moving the star along chip Y) or with an axis reversed, and the samples may carry
// Gaussian read noise from a fixed seed. All of these are off by default.
class CSbigSky {
public:
    CSbigSky(double x = 0.0, double y = 0.0) : m_dX(x), m_dY(y) {}
    void Place(double x, double y) { m_dX = x; m_dY = y; }
    // Pulse lengths in seconds of the X (RA) and Y (DEC) relays.
    void Pulse(double xPlusSec, double xMinusSec, double yPlusSec, double yMinusSec);
    void Tilt(std::uint16_t x, std::uint16_t y) { m_nTiltX = x; m_nTiltY = y; }
    // The clock the drift and periodic error follow (framework milliseconds).
    void SetTime(std::int64_t nowMs);
    // Leaves the star where drift and periodic error have taken it and starts both again from the next
    // SetTime (new conditions take over from there).
    void Restart();
    double StarX() const;
    double StarY() const;
    // The star's shift by the AO mirror (unbinned pixels).
    double TiltShiftX() const { return (m_nTiltX - 2048) * m_dPixelsPerTilt; }
    double TiltShiftY() const { return (m_nTiltY - 2048) * m_dPixelsPerTilt; }
    // One binned row: count samples from binned column first, each the sum of its bin x bin pixels,
    // saturating at 65535. A dark frame shows the background only.
    void RenderLine(int row, int first, int count, int bin, bool dark, std::uint16_t* out) const;

    double m_dPixelsPerSecond = 3.0;   // relay drive rate, both axes
    double m_dPixelsPerTilt = 0.01;    // AO shift per deflection unit
    double m_dBackground = 100.0;      // per unbinned pixel
    double m_dPeak = 20000.0;
    double m_dSigma = 1.5;             // pixels

    // Imperfect mount and camera (see above).
    double m_dRate[4] = {-1.0, -1.0, -1.0, -1.0};  // X+, X-, Y+, Y- pixels per second; < 0: m_dPixelsPerSecond
    double m_dBacklashSec[2] = {0.0, 0.0};          // X drive, Y drive
    bool m_bSwapAxes = false;       // the X relays move the star along chip Y and the Y relays along X
    bool m_bReverseX = false;       // the X relays move the star the other way
    bool m_bReverseY = false;
    double m_dDriftX = 0.0, m_dDriftY = 0.0;        // pixels per second
    double m_dPeriodicX = 0.0, m_dPeriodicY = 0.0;  // amplitude, pixels
    double m_dPeriodSec = 0.0;                      // period of the periodic error; 0 none
    double m_dNoise = 0.0;                          // sigma of the read noise, counts per sample
    unsigned m_nNoiseSeed = 1;

private:
    double Pixel(double x, double y, bool dark) const;
    double Drive(int axis, double plusSec, double minusSec);  // seconds that moved the star, signed
    double MotionX() const;
    double MotionY() const;

    double m_dX, m_dY;
    std::uint16_t m_nTiltX = 2048, m_nTiltY = 2048;
    std::int64_t m_nStartMs = -1, m_nNowMs = 0;
    int m_nLastDir[2] = {1, 1};  // which way each drive last moved (+1 plus); the first reversal is minus
    mutable std::mt19937 m_Noise{1};
    mutable unsigned m_nSeeded = 0;
};
