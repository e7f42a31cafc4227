// The controller's event sounds: CSkdSound plus the hourly chime, the reminders before sunrise, moonrise
// and morning twilight (times asked of the chart), and the remaining-exposure reminders. The controller
// calls the steps from its worker thread.
#pragma once

#include <atomic>

#include "EphCalc.h"
#include "SkdSound.h"

class CCorVelEx;

class CCatSound : public CSkdSound {
public:
    CCatSound();

    // The chart that answers the rise and set queries (borrowed; null: no sky reminders). Set on the
    // user-interface thread while the worker may be asking.
    void SetCorVel(CCorVelEx* chart) { m_pCorVel = chart; }
    // Called on every idle step of the controller; works on every tenth call.
    void OnIdle();
    // During an exposure, with the remaining seconds; the reset at the start of an exposure.
    void CheckRemainTime(double remain);
    void ResetRemainTime();

private:
    void UpdateRiseSet();
    void PlayReached(double moment, int id);

    std::atomic<CCorVelEx*> m_pCorVel{nullptr};
    tagADATE m_PrevDate{};
    double m_dPrevJd = 0.0;
    double m_dNowJd = 0.0;
    double m_dRiseSetJd = 0.0;  // when the rise and set times were last asked
    double m_dSunrise = 0.0, m_dSunset = 0.0, m_dMoonrise = 0.0, m_dMoonset = 0.0;
    double m_dTwilightStart = 0.0, m_dTwilightEnd = 0.0;  // the Sun 18 degrees below the horizon
    double m_dPrevRemain = 0.0, m_dRemain = 0.0;
    int m_nIdle = 0;
};
