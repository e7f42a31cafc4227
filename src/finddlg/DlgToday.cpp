/*
 * Works out one day's figures when the dialog opens and shows them as text. OnInitDialog asks the
 * chart for date, time zone and site, computes the Sun and the Moon from them, and lets the Show
 * methods turn the results into strings, which UpdateData then hands to the controls. The steps
 * feed each other through m_date, m_site, m_sun and m_moon, so their order matters. OnOK writes
 * the same registry entry that OnInitDialog read.
 */
#include "DlgToday.h"

#include "ChartReply.h"
#include "DataExchange.h"
#include "FindStrings.h"
#include "Registry.h"
#include "TodayText.h"

CDlgToday::CDlgToday(CCorVel* engine, CWnd* parent)
    : CVelDialog(IDD, parent), m_pEngine(engine), m_strSection(FindString(15821))
{
}

// Leaves the engine null and the section empty, so a dialog built this way neither reads nor
// writes its registry entry.
CDlgToday::CDlgToday(CWnd* parent) : CVelDialog(IDD, parent) {}

BOOL CDlgToday::CorVelBool(const char* query)
{
    return AskIsTrueAnyCase(m_pEngine, query);
}

double CDlgToday::CorVelDouble(const char* query)
{
    return AskNumber(m_pEngine, query);
}

int CDlgToday::CorVelInt(const char* query)
{
    return AskInt(m_pEngine, query);
}

BOOL CDlgToday::OnInitDialog()
{
    CVelDialog::OnInitDialog();
    AttachControls();
    if (!m_strSection.IsEmpty()) CRegistry::Read(m_strSection, FindString(15820), this);

    // Hour, minute and second are not asked for and stay 0, so the Sun and the Moon are computed
    // for the start of the day.
    m_date = {};
    m_date.year = CorVelInt("? Time.Year");
    m_date.month = CorVelInt("? Time.Month");
    m_date.day = CorVelInt("? Time.Day");
    m_date.timezone = CorVelDouble("? Time.TimeZone");
    m_site = {};
    m_site.latitude = CorVelDouble("? Location.Latitude");
    m_site.longitude = CorVelDouble("? Location.Longitude");
    m_site.altitude = CorVelDouble("? Location.Height");

    m_jd = CalcJd(m_date.year, m_date.month, m_date.day);
    // Both calculations take m_time, and CalcMoon also takes m_sun, so the Sun has to be filled
    // before the Moon.
    SetATimeDate(&m_date, &m_site, &m_time);
    CalcSun(&m_time, &m_sun);
    CalcMoon(&m_time, &m_moon, &m_sun);

    ShowDate();
    ShowMoonAge();
    ShowObs();
    // GetRiseSet is passed the time zone but not the day, which is handed over here, so twilight
    // and ephemeris must come after this call.
    InitRiseSet(&m_date, &m_site);
    ShowTwilight();
    ShowEphemeris();
    UpdateData(FALSE);
    return TRUE;
}

void CDlgToday::DoDataExchange(CDataExchange* pDX)
{
    CVelDialog::DoDataExchange(pDX);
    DDX_Text(pDX, 13100, m_strDate);
    DDX_Text(pDX, 13102, m_strJd);
    DDX_Text(pDX, 13104, m_strMjd);
    DDX_Text(pDX, 13106, m_strMoonAge);
    DDX_Text(pDX, 13109, m_strLongitude);
    DDX_Text(pDX, 13111, m_strLatitude);
    DDX_Text(pDX, 13113, m_strHeight);
    DDX_Text(pDX, 13115, m_strTimeZone);
    DDX_Text(pDX, 13118, m_strTwilightBegin);
    DDX_Text(pDX, 13120, m_strTwilightEnd);
    DDX_Text(pDX, 13012, m_strSunRise);
    DDX_Text(pDX, 13013, m_strSunTransit);
    DDX_Text(pDX, 13014, m_strSunSet);
    DDX_Text(pDX, 13015, m_strMoonRise);
    DDX_Text(pDX, 13016, m_strMoonTransit);
    DDX_Text(pDX, 13017, m_strMoonSet);
}

void CDlgToday::OnOK()
{
    EndDialog(IDOK);
    if (!m_strSection.IsEmpty()) CRegistry::Write(m_strSection, FindString(15820), this);
}

void CDlgToday::ShowDate()
{
    m_strDate = TodayDateText(m_date.year, m_date.month, m_date.day, m_jd);
    m_strJd.Format("%9.1f", m_jd);
    // The Modified Julian Date starts at 2400000.5, so 2451544.5 is shown as 51544.0.
    m_strMjd.Format("%9.1f", m_jd - 2400000.5);
    m_strTimeZone = TodayZoneText(m_date.timezone);
}

void CDlgToday::ShowMoonAge()
{
    // Works on a copy, because m_date has to keep its hour 0.
    tagADATE noon = m_date;
    noon.hour = 12;
    noon.minute = 0;
    noon.second = 0.0;
    m_strMoonAge.Format(FindString(15810), GetMoonAge(GetJd(&noon), &m_sun, &m_moon));
}

void CDlgToday::ShowObs()
{
    m_strLongitude = TodayLongitudeText(m_site.longitude);
    m_strLatitude = TodayLatitudeText(m_site.latitude);
    m_strHeight = TodayHeightText(m_site.altitude);
}

CString CDlgToday::EventText(int body, int event, double altitude)
{
    double jd = 0.0;
    // When GetRiseSet reports no result, the field shows the fixed text 15819 instead of a time.
    if (!GetRiseSet(m_date.timezone, body, 0, event, &m_site, altitude, &jd)) return FindString(15819);
    return TodayEventText(jd, m_date.timezone);
}

void CDlgToday::ShowTwilight()
{
    m_strTwilightBegin = EventText(EPH_BODY_SUN, EPH_EVENT_RISE, -18.0);
    m_strTwilightEnd = EventText(EPH_BODY_SUN, EPH_EVENT_SET, -18.0);
}

void CDlgToday::ShowEphemeris()
{
    ShowEphemerisPlanet(EPH_BODY_SUN, &m_strSunRise, &m_strSunTransit, &m_strSunSet);
    ShowEphemerisPlanet(EPH_BODY_MOON, &m_strMoonRise, &m_strMoonTransit, &m_strMoonSet);
}

void CDlgToday::ShowEphemerisPlanet(int body, CString* rise, CString* transit, CString* set)
{
    *rise = EventText(body, EPH_EVENT_RISE, 0.0);
    *transit = EventText(body, EPH_EVENT_TRANSIT, 0.0);
    *set = EventText(body, EPH_EVENT_SET, 0.0);
}
