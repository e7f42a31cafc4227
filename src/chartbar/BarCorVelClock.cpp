// The chart bar's clock, status line and idle re-query.
#include "BarCorVel.h"

#include <cmath>
#include <cstdlib>

#include <QDateTime>
#include <QTimeZone>

#include "FwClock.h"

namespace {

// Marking the value as UTC lets addSecs carry over midnight, month and year ends without a
// daylight-saving rule of the computer's own zone getting in.
QDateTime Utc(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

}  // namespace

void CBarCorVel::UpdateNowDate()
{
    // Works in whole milliseconds, so m_dSecond keeps a fraction, for example 12.345. This call
    // also puts the clock fields back to UTC after the last tick left them in the display zone.
    const QDateTime now =
        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(AfxGetUnixTime() * 1000.0)), Qt::UTC);
    m_nYear = now.date().year();
    m_nMonth = now.date().month();
    m_nDay = now.date().day();
    m_nHour = now.time().hour();
    m_nMinute = now.time().minute();
    m_dSecond = now.time().second() + now.time().msec() / 1000.0;
}

void CBarCorVel::UpdateMoonAge() { m_dMoonAge = CorVelDouble("? Solar.Moon.Age"); }

void CBarCorVel::UpdateViewAngle() { m_dViewAngle = m_pCorVel ? CorVelDouble("? View.Angle") : 0.0; }

// Which of the two limits counts depends on the chart's automatic switch, so that is asked first.
// Without an engine the last value stays.
void CBarCorVel::UpdateStarMag()
{
    if (!m_pCorVel) return;
    // Here the reply is compared exactly.
    if (m_pCorVel->Doit("? Star.AutoMagnitudelimit") == "TRUE")
        m_dStarLimit = CorVelDouble("? Star.AutoMagnitudelimit.Minimum");
    else
        m_dStarLimit = CorVelDouble("? Star.FixedMagnitudelimit.Minimum");
}

void CBarCorVel::UpdateCorVel()
{
    if (!HasChart()) return;
    UpdateNowDate();
    // Asked again on each tick during the first minute of an hour; in between, the status line
    // shows the stored age.
    if (m_nMinute == 0) UpdateMoonAge();
    const int second = static_cast<int>(m_dSecond);
    // Depends on a tick landing in such a second: ticks at 9 and 11 skip the update for 10.
    if (second % 10 == 0) {
        UpdateStarMag();
        // The chart follows the computer clock only while it shows the present time; a date the user chose
        // stays. Until the frame hands its flag over, the chart shows the present time.
        if (!m_pRealTime || *m_pRealTime) {
            CString s;
            s.Format("Time = UT(%d,%d,%d,%d,%d,%d) ; Show Velar", m_nYear, m_nMonth, m_nDay, m_nHour, m_nMinute, second);
            // Must go out before the fields are shifted below, because the statement names them as
            // UT.
            m_pCorVel->Doit(s);
        }
    }
    // The site (and its zone) may have changed since the last tick: the label and the offset follow it.
    ChangeTimeSeries(FALSE);
    static const char* const kLabels[] = {"JST", "LST", " UT", "LMT"};
    const char* label = kLabels[m_nTimeSeries >= 0 && m_nTimeSeries <= 3 ? m_nTimeSeries : 0];
    // Hours become whole seconds: an offset of 9.0 adds 32400, so 23:30 UT shows as 08:30 on the
    // next day.
    const QDateTime shown = Utc(m_nYear, m_nMonth, m_nDay, m_nHour, m_nMinute, second)
                                .addSecs(static_cast<qint64>(std::llround(m_dDisplayOffset * 3600.0)));
    m_nYear = shown.date().year();
    m_nMonth = shown.date().month();
    m_nDay = shown.date().day();
    m_nHour = shown.time().hour();
    m_nMinute = shown.time().minute();
    // The offset is a whole number of seconds, so the fraction cut off above is still right and is
    // put back.
    m_dSecond = shown.time().second() + (m_dSecond - second);
    CString text;
    text.Format(" 月齢%2.0f %4d/%02d/%02d %02d:%02d:%02d %s %5.1f度 %4.1f等", m_dMoonAge, m_nYear, m_nMonth, m_nDay,
                m_nHour, m_nMinute, shown.time().second(), label, m_dViewAngle, m_dStarLimit);
    if (::IsWindow(&m_wndStatus)) m_wndStatus.SetWindowText(text);
}

void CBarCorVel::ChangeTimeSeries(BOOL advance)
{
    // Cut to hundredths of an hour, so 9.0 gives 900 and matches, while 9.5 gives 950 and does
    // not.
    const bool japan = static_cast<int>(m_dTimeZone * 100) == 900;
    if (advance) {
        // Series 1 is skipped for this zone, so clicks go 0, 2, 3, 0. Elsewhere they go 1, 2, 3,
        // 1, as the checks below turn 4 into 0 and then 1.
        if (japan && m_nTimeSeries == 0) m_nTimeSeries = 2;
        else ++m_nTimeSeries;
    }
    if (m_nTimeSeries > 3 || m_nTimeSeries < 0) m_nTimeSeries = 0;
    // These two checks also run without a click, so a changed site swaps labels 0 and 1 while
    // series 2 and 3 stay.
    if (japan && m_nTimeSeries == 1) m_nTimeSeries = 0;
    if (!japan && m_nTimeSeries == 0) m_nTimeSeries = 1;
    switch (m_nTimeSeries) {
    case 2: m_dDisplayOffset = 0.0; break;
    // 180 degrees make 12 hours: longitude 139.75 gives about 9.317 hours, or 9:19 ahead of UT.
    case 3: m_dDisplayOffset = CorVelDouble("? Location.Longitude") * (1.0 / 180.0) * 12.0; break;
    default: m_dDisplayOffset = m_dTimeZone; break;
    }
}

void CBarCorVel::OnRButtonUp(UINT, CPoint point)
{
    // Only the series and offset change here; the text follows when UpdateCorVel next writes it.
    if (m_rectStatus.PtInRect(point)) ChangeTimeSeries(TRUE);
}

void CBarCorVel::OnUpdateCorVel()
{
    if (!HasChart()) {
        UpdateToolBars();
        return;
    }
    m_strCoordinate = m_pCorVel->Doit("? View.Coordinate");
    m_strProjection = m_pCorVel->Doit("? View.Projection");
    m_bZoom = CorVelBool("? View.Zooming");
    m_bFlipHorizontal = CorVelBool("? View.Flip.Horizontal");
    m_bFlipVertical = CorVelBool("? View.Flip.Vertical");
    // The status line shows this stored angle, as the clock tick does not ask for it.
    m_dViewAngle = CorVelDouble("? View.Angle");
    m_dViewAngleMax = CorVelDouble("? View.Angle.Maximum");
    m_bAnimationStop = CorVelBool("? Animation.Stop");
    m_bConstellationLine = CorVelBool("? Constellation.Line.Visible");
    m_bConstellationName = CorVelBool("? Constellation.JapaneseName.Visible");
    m_bConstellationBoundary = CorVelBool("? Constellation.Boundary.Visible");
    m_bSkyLight = CorVelBool("? SkyLight.Visible");
    m_bEquatorialGrid = CorVelBool("? CoordinatesLine.EquatorialGrid.Visible");
    m_bAltAzimuthGrid = CorVelBool("? CoordinatesLine.AltAzimuthGrid.Visible");
    m_bMilkyWay = CorVelBool("? Milkyway.Visible");
    m_bDeepSkyMark = CorVelBool("? DeepSky.Mark.Visible");
    m_bDeepSkyName = CorVelBool("? DeepSky.Number.Visible");
    m_bAngleOfField = CorVelBool("? AngleOfField.Visible");
    m_bMosaicOfField = CorVelBool("? MosaicOfField.Visible");
    m_bPlanetName = CorVelBool("? Solar.Planet.Name.Visible");
    m_bStarName = CorVelBool("? Star.Name.Visible");
    m_bFieldOfView = CorVelBool("? FieldOfView.Visible");
    m_bLookHRZ = CorVelBool("? View.TheHorizonIsStraight");
    m_bCenterTrack = CorVelBool("? View.Center.Track");
    // Comes after the queries, since the toolbars take their flags from these members.
    UpdateToolBars();
    // A modifier key held or let go changes what a click means.
    m_Cursor.Update(m_pCorVel, nullptr);
}
