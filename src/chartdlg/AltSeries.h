// One object's altitude over the steps of an altitude graph, in whole degrees (index 0 the first step).
// Used inside the chart dialog library only.
#pragma once

#include "Collections.h"

struct tagOBS;
class CCorVel;

class CAltSeries {
public:
    CAltSeries() = default;
    virtual ~CAltSeries() = default;

    // Fills count altitudes from startJd in steps of interval (days) for the object at the chart path
    // name, seen from site with dates in zone. The chart's time is moved for the positions and put back.
    // A name that is not an object path is refused (false): nothing is sent and the series is all 0.
    bool Calc(CCorVel* chart, const char* name, double startJd, int count, double interval, double zone,
              tagOBS* site);

    int GetSize() const { return static_cast<int>(m_Alt.GetSize()); }
    double GetAt(int i) const { return m_Alt.GetAt(i); }
    void SetAt(int i, double altitude) { m_Alt.SetAt(i, altitude); }

    // True for the artificial satellites' paths, which are asked at every step.
    static bool IsSatellite(const char* name);
    // The stored altitude of a computed one: plus 0.5, truncated toward zero.
    static double Whole(double altitude);
    // One step's stored altitude by the full conversion of the calendar library (what the fixed objects'
    // steps follow; satellites use it at every step).
    static double ExactAltitude(double jd, double zone, tagOBS* site, double ra, double dec);

private:
    void FixedAltitudes(double startJd, int count, double interval, double zone, tagOBS* site, double ra, double dec);

    CArray<double, double> m_Alt;
};
