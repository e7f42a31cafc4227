// Turns a guide-star offset into a new tip-tilt position of the AO unit, from the unit's calibration (the
// star displacement that a half-range tilt step gives in each of the four tilt directions), an
// aggressiveness factor and a slew-rate limit. Built once per AO guiding run; keeps no state between
// steps. Runs on the camera worker thread.
//
// Tilts run 0..4095 with the centre at 2048.
#pragma once

#include "CcdRecords.h"

class CAOTiltSolver {
public:
    // Calibration point codes, in the order of the record's AOPoint entries.
    enum : int { PLUS_X = 0, MINUS_X = 1, PLUS_Y = 16, MINUS_Y = 17 };
    static constexpr int kTiltCentre = 2048;
    static constexpr int kTiltMax = 4095;

    // guide: AOPoint, Aggressiveness, RelayThreshold (percent), SlewRate (arcseconds per second), BinningX/Y
    // and FocalLength (mm). camera: the guide chip's pixel size (micrometres).
    CAOTiltSolver(const CCcdAutoGuide& guide, const CCcdCamera& camera);
    virtual ~CAOTiltSolver() = default;

    // dX, dY: star offset from the reference in pixels; tiltX, tiltY: current tilt on entry; rate: AO steps
    // per second (no slew limit when not positive). 1 with the new tilt in tiltX, tiltY; 0 when no valid
    // tilt in the band exists (also for parallel or same-axis neighbouring calibration points), with both
    // set to 2048 while the caller keeps its old tilt.
    int Solve(double dX, double dY, int* tiltX, int* tiltY, double rate) const;

    int GetBandLow() const { return m_nBandLow; }
    int GetBandHigh() const { return m_nBandHigh; }
    double GetPixelsPerArcsecX() const { return m_dPixelsPerArcsecX; }
    double GetPixelsPerArcsecY() const { return m_dPixelsPerArcsecY; }

private:
    struct Point {
        int code;
        double x, y;   // pixels
        double angle;  // radians, 0..2 pi
    };
    Point m_Points[4];     // sorted by angle, ascending
    double m_Raw[4][2];    // AOPoint as stored
    double m_dAggressiveness = 0.0;
    int m_nRelayThreshold = 0;  // percent
    int m_nSlewRate = 0;        // arcseconds per second
    int m_nBandLow = 0, m_nBandHigh = 0;
    double m_dPixelsPerArcsecY = 0.0, m_dPixelsPerArcsecX = 0.0;
};
