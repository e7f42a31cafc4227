/*
 * Plays timed sounds by comparing the previous worked step with the present one: a moment lying
 * between the two has just been reached. OnIdle sounds the chime, has UpdateRiseSet refresh the
 * sky times from the chart and passes each reminder to PlayReached. CheckRemainTime makes the same
 * crossing test downwards, on the seconds left of an exposure.
 */
#include "CatSound.h"

#include <cstdlib>

#include "CorVel.h"
#include "FwNumbers.h"

namespace {

constexpr double kHour = 1.0 / 24.0;
constexpr double kHalfHour = kHour / 2.0;
constexpr int kIdleDivider = 10;

double NowLocal(tagADATE* date)
{
    GetNowDate(date, GetTimezone());
    return GetJd(date);
}

}  // namespace

CCatSound::CCatSound()
{
    // Start from now, so that neither the chime nor a reminder fires for the time before the start.
    m_dPrevJd = m_dNowJd = NowLocal(&m_PrevDate);
}

void CCatSound::OnIdle()
{
    if (++m_nIdle % kIdleDivider != 0) return;
    tagADATE now{};
    m_dNowJd = NowLocal(&now);
    // The chime plays asynchronously: the controller's worker must not stand still while it sounds.
    if (now.hour != m_PrevDate.hour) Play(SOUND_OCLOCK_0 + now.hour % 12, 0, 0);
    // m_dRiseSetJd starts at 0, so the first worked step with a chart asks at once; later the
    // times are asked again when they are more than half a day old.
    if (m_dPrevJd - m_dRiseSetJd > 0.5 && m_pCorVel.load()) UpdateRiseSet();

    PlayReached(m_dSunrise - 2 * kHour, SOUND_2HOUR_BEFORE_SUNRISE);
    PlayReached(m_dSunrise - kHour, SOUND_1HOUR_BEFORE_SUNRISE);
    PlayReached(m_dSunrise - kHalfHour, SOUND_30MINUTE_BEFORE_SUNRISE);
    PlayReached(m_dSunrise, SOUND_SUNRISE);
    PlayReached(m_dMoonrise - 2 * kHour, SOUND_2HOUR_BEFORE_MOONRISE);
    PlayReached(m_dMoonrise - kHour, SOUND_1HOUR_BEFORE_MOONRISE);
    PlayReached(m_dMoonrise - kHalfHour, SOUND_30MINUTE_BEFORE_MOONRISE);
    PlayReached(m_dMoonrise, SOUND_MOONRISE);
    PlayReached(m_dTwilightStart - 3 * kHour, SOUND_3HOUR_BEFORE_TWILIGHT_START);
    PlayReached(m_dTwilightStart - 2 * kHour, SOUND_2HOUR_BEFORE_TWILIGHT_START);
    PlayReached(m_dTwilightStart - kHour, SOUND_1HOUR_BEFORE_TWILIGHT_START);
    PlayReached(m_dTwilightStart - kHalfHour, SOUND_30MINUTE_BEFORE_TWILIGHT_START);
    PlayReached(m_dTwilightStart, SOUND_TWILIGHT_START);

    // Moved on only after all the tests above, which need the old values to see a crossing.
    m_PrevDate = now;
    m_dPrevJd = m_dNowJd;
}

void CCatSound::UpdateRiseSet()
{
    double* const targets[] = {&m_dSunrise, &m_dSunset, &m_dMoonrise, &m_dMoonset, &m_dTwilightStart, &m_dTwilightEnd};
    const char* const queries[] = {"solar.sun.jd.rise", "solar.sun.jd.set", "solar.Moon.jd.rise", "solar.Moon.jd.set",
                                   "solar.sun.jd.rise.BelowTheHorizon.18", "solar.sun.jd.set.BelowTheHorizon.18"};
    CCorVelEx* const chart = m_pCorVel.load();
    if (!chart) return;
    CString query;
    for (size_t i = 0; i < std::size(queries); ++i) {
        query.Format("? %s", queries[i]);
        *targets[i] = FwAtof(chart->Doit(query));
    }
    m_dRiseSetJd = m_dNowJd;
}

void CCatSound::PlayReached(double moment, int id)
{
    // Open at the start and closed at the end: a moment equal to this step's time plays now and
    // not again in the next step.
    if (m_dPrevJd < moment && moment <= m_dNowJd) Play(id, 0, 0);
}

void CCatSound::CheckRemainTime(double remain)
{
    m_dRemain = remain;
    struct Mark {
        double seconds;
        int id;
    };
    static const Mark marks[] = {{60, SOUND_REMAIN_1MIN}, {300, SOUND_REMAIN_5MIN}, {600, SOUND_REMAIN_10MIN},
                                 {1200, SOUND_REMAIN_20MIN}};
    for (const Mark& m : marks)
        if (m_dRemain < m.seconds && m.seconds <= m_dPrevRemain) Play(m.id, 0, 0);
    m_dPrevRemain = m_dRemain;
}

void CCatSound::ResetRemainTime() { m_dPrevRemain = m_dRemain = 0.0; }
