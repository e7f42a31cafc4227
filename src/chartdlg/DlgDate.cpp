/*
 * Edits the chart's date, time, time system and sunrise or sunset lock, beside a month calendar
 * with new and full moons and a day strip. InitControls fills members and controls from text
 * queries to the chart; the handlers check an edit, refresh fields and calendar and end in
 * UpdateCorVel, which sends the date back as statements and posts a message to the owner. While
 * m_bFilled is 0 or m_bWriting is set, the edit handlers ignore notifications, so the dialog's own
 * writes don't echo back. Time systems are 0 LST, 1 UT and 2 LMT, and a year of 0 means BC 1.
 */
#include "DlgDate.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "AngleMath.h"
#include "App.h"
#include "ChartDlgPlacement.h"
#include "ChartReply.h"
#include "Controls.h"
#include "CorVel.h"
#include "CtrlNotify.h"
#include "DialogTemplates.h"
#include "IconStrip.h"
#include "MDIFrame.h"
#include "MsgBox.h"
#include "PaletteMessages.h"
#include "Registry.h"
#include "SystemMetrics.h"
#include "VelDialogBase.h"
#include "VelMessages.h"
#include "ui_11016_DlgDate.h"

AFX_DIALOG_TEMPLATE(11016, Dlg11016)

namespace {

// Ids of string resources that hold the registry names; ChartDlgPlacement loads the names and
// skips the registry when one comes back empty.
constexpr UINT IDS_DATE_SECTION = 11275;
constexpr UINT IDS_DATE_VALUE = 11276;

// The day buttons must stay consecutive: an id minus IDC_DAY_FIRST is the index into m_nCells, 42
// cells for six weeks of seven days. The arrows and the title follow directly, 2042 to 2046, so
// that one loop from IDC_DAY_FIRST to IDC_TITLE redraws the whole calendar.
enum : int {
    IDC_YEAR = 1000, IDC_DAY = 1001, IDC_MONTH = 1002, IDC_HOUR = 1083, IDC_MINUTE = 1009, IDC_SECOND = 1011,
    IDC_YEAR_SPIN = 1078, IDC_MONTH_SPIN = 1079, IDC_DAY_SPIN = 1080, IDC_HOUR_SPIN = 1084, IDC_MINUTE_SPIN = 1010,
    IDC_SECOND_SPIN = 1081,
    IDC_BC = 1076, IDC_AD = 1077, IDC_NOW = 1082,
    IDC_LST = 1089, IDC_LMT = 1031, IDC_UT = 1032,
    IDC_ZONE_GROUP = 1003, IDC_PLUS = 1090, IDC_MINUS = 1091, IDC_ZONE_HOUR = 1014, IDC_ZONE_HOUR_SPIN = 1015,
    IDC_ZONE_MIN = 1016, IDC_ZONE_MIN_SPIN = 1017,
    IDC_LOCK = 1088, IDC_BEFORE_RISE = 1085, IDC_AFTER_SET = 1086, IDC_BY_TIME = 1047, IDC_BY_ALT = 1048,
    IDC_METHOD_GROUP = 1054, IDC_LOCK_MIN = 1026, IDC_LOCK_MIN_SPIN = 1027, IDC_LOCK_MIN_LABEL = 1007,
    IDC_LOCK_ALT = 1049, IDC_LOCK_ALT_SPIN = 1028, IDC_LOCK_ALT_LABEL = 1050,
    IDC_YEAR_DOWN = 2044, IDC_MONTH_DOWN = 2042, IDC_TITLE = 2046, IDC_MONTH_UP = 2043, IDC_YEAR_UP = 2045,
    IDC_DAY_FIRST = 2000, IDC_DAY_LAST = 2041, IDC_STRIP = 1033, IDC_CLOSE = 8,
};

// OnInitDialog attaches these by fixed counts, 5 groups and 10 edits, so a change in the length of
// either list needs the same change in its loop.
constexpr int kGroups[] = {1067, 1054, 1008, 1003, 1066};
constexpr int kEdits[] = {1049, 1026, 1016, 1014, 1011, 1009, 1083, 1001, 1002, 1000};

// "LST 2024/3/15 21:00:00": a word, an era directly followed by the date, and the time.
bool ParseTimeReply(const CString& reply, tagADATE& date)
{
    // The width in %2s makes the era stop before the year's digits: "AD2024/3/15" splits into "AD"
    // and 2024. Each buffer holds its width plus the terminator.
    char word[4] = {}, era[3] = {};
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    // All eight items must match before date is touched, so a caller whose reply does not parse
    // keeps the date it had.
    if (std::sscanf(reply, "%3s %2s%d/%d/%d %d:%d:%d", word, era, &y, &mo, &d, &h, &mi, &s) != 8) return false;
    // Years are counted without a gap at the era change: BC1 becomes 0 and BC5 becomes -4.
    date.year = std::strcmp(era, "BC") == 0 ? 1 - y : y;
    date.month = mo;
    date.day = d;
    date.hour = h;
    date.minute = mi;
    date.second = s;
    return true;
}

// An optional minus sign and digits only.
bool WholeNumberText(const CString& text, int& value)
{
    const char* p = text.GetString();
    const char* digits = *p == '-' ? p + 1 : p;
    // An empty text and a lone minus sign are refused. Nine digits at the most keep the value, up
    // to 999999999, within the range of int for atoi.
    if (*digits == '\0' || std::strlen(digits) > 9) return false;
    for (const char* q = digits; *q; ++q)
        if (*q < '0' || *q > '9') return false;
    value = std::atoi(p);
    return true;
}

}  // namespace

// EN_CHANGE also arrives when the code itself sets a text, which is why the edit handlers test
// m_bWriting. The rise and set buttons go through OnLockEvent, as they also change the unit label,
// while the lock box and the two method buttons go straight to OnLockSwitch.
BEGIN_MESSAGE_MAP(CDlgDate, CVelDialog)
    ON_EN_CHANGE(IDC_YEAR, OnChangeYear)
    ON_EN_CHANGE(IDC_MONTH, OnChangeMonth)
    ON_EN_CHANGE(IDC_DAY, OnChangeDay)
    ON_EN_CHANGE(IDC_HOUR, OnChangeHour)
    ON_EN_CHANGE(IDC_MINUTE, OnChangeMinute)
    ON_EN_CHANGE(IDC_SECOND, OnChangeSecond)
    ON_EN_CHANGE(IDC_ZONE_HOUR, OnChangeZone)
    ON_EN_CHANGE(IDC_ZONE_MIN, OnChangeZone)
    ON_EN_CHANGE(IDC_LOCK_MIN, OnChangeLockMin)
    ON_EN_CHANGE(IDC_LOCK_ALT, OnChangeLockAlt)
    ON_BN_CLICKED(IDC_BC, OnEra)
    ON_BN_CLICKED(IDC_AD, OnEra)
    ON_BN_CLICKED(IDC_NOW, OnNow)
    ON_BN_CLICKED(IDC_LST, OnSystem)
    ON_BN_CLICKED(IDC_LMT, OnSystem)
    ON_BN_CLICKED(IDC_UT, OnSystem)
    ON_BN_CLICKED(IDC_PLUS, OnZoneSign)
    ON_BN_CLICKED(IDC_MINUS, OnZoneSign)
    ON_BN_CLICKED(IDC_LOCK, OnLockSwitch)
    ON_BN_CLICKED(IDC_BEFORE_RISE, OnLockEvent)
    ON_BN_CLICKED(IDC_AFTER_SET, OnLockEvent)
    ON_BN_CLICKED(IDC_BY_TIME, OnLockSwitch)
    ON_BN_CLICKED(IDC_BY_ALT, OnLockSwitch)
    ON_COMMAND_RANGE(IDC_DAY_FIRST, IDC_DAY_LAST, OnDayButton)
    ON_BN_CLICKED(IDC_YEAR_DOWN, OnYearDown)
    ON_BN_CLICKED(IDC_YEAR_UP, OnYearUp)
    ON_BN_CLICKED(IDC_MONTH_DOWN, OnMonthDown)
    ON_BN_CLICKED(IDC_MONTH_UP, OnMonthUp)
    ON_BN_CLICKED(IDC_TITLE, OnTitle)
    ON_BN_CLICKED(IDC_CLOSE, OnCloseButton)
    ON_WM_CLOSE()
    ON_WM_PAINT()
    ON_WM_SYSCOLORCHANGE()
    ON_WM_SHOWWINDOW()
    ON_WM_LBUTTONDOWN()
    ON_WM_DRAWITEM()
    ON_MESSAGE(WM_DRAWCALENDER, OnDrawCalender)
END_MESSAGE_MAP()

CDlgDate::CDlgDate(CWnd* parent) : CVelDialog(IDD, parent)
{
    m_nColorScheme = CRegistry::Read("General", "ColorScheme", 0);
    ChooseColours();
    // -1 marks a cell without a day; drawing leaves it blank and OnDayButton ignores it.
    for (int& cell : m_nCells) cell = -1;
}

// m_bChartMade is set in the initializer list because ChooseColours, called from the body, already
// reads it: outside the dark look it selects the window colour for the calendar in place of the
// button face, and fixed moon colours.
CDlgDate::CDlgDate(CCorVel* full, CCorVel* sub, CWnd* parent) : CVelDialog(full, sub, IDD, parent), m_bChartMade(true)
{
    m_nColorScheme = CRegistry::Read("General", "ColorScheme", 0);
    ChooseColours();
    for (int& cell : m_nCells) cell = -1;
}

void CDlgDate::ChooseColours()
{
    // The system colours are those in force now: a night style switched on since the last opening shows.
    const bool dark = m_nColorScheme == VEL_LOOK_DARK;
    m_crFace = dark ? RGB(128, 128, 128) : GetSysColor(COLOR_BTNFACE);
    m_crGrey = dark ? RGB(127, 127, 127) : GetSysColor(COLOR_GRAYTEXT);
    // When the grey text colour equals the face, a moon's outline would vanish against it, so a
    // middle grey takes its place.
    m_crMoonLine = m_crGrey == m_crFace ? RGB(128, 128, 128) : m_crGrey;
    m_crCalBack = dark ? RGB(51, 51, 51) : GetSysColor(m_bChartMade ? COLOR_WINDOW : COLOR_BTNFACE);
    m_crCalText = dark ? RGB(51, 220, 51) : GetSysColor(COLOR_BTNTEXT);
    m_crNewMoon = dark || m_bChartMade ? RGB(32, 32, 32) : m_crMoonLine;
    m_crFullMoon = dark || m_bChartMade ? RGB(127, 127, 95) : GetSysColor(COLOR_WINDOW);
}

// A night style switched while the window stands: the calendar's and the day strip's colours follow it.
void CDlgDate::OnSysColorChange()
{
    ChooseColours();
    Invalidate(FALSE);
}

int CDlgDate::Create(CCorVel* chart)
{
    // Keeps the handlers quiet while the window is being made; OnInitDialog sets it to 1 once the
    // controls hold the chart's values.
    m_bFilled = 0;
    m_pCorVel = chart;
    ChooseColours();
    // Owned by the window given at construction (the chart bar), which hears of every apply and the close.
    return CDialog::Create(IDD, m_pParentWnd);
}

int CDlgDate::IsEnableSunRise(tagADATE* date, tagOBS* site) { return GetSunRise(date, site) ? 1 : 0; }

int CDlgDate::IsEnableSunSet(tagADATE* date, tagOBS* site) { return GetSunSet(date, site) ? 1 : 0; }

// Both limits count as inside. Blanks around the number are allowed, and a text that is no whole
// number gives FALSE.
BOOL CDlgDate::CheckFieldRange(int id, int min, int max)
{
    int value = 0;
    CString text;
    GetDlgItemText(id, text);
    return WholeNumberText(text.Trim(), value) && value >= min && value <= max;
}

// Applies the Gregorian leap rule to the year it is given: 2024 and 2000 give 29 days for
// February, 1900 gives 28. A month outside 1 to 12 shows a message and returns -1, so callers must
// not take the result for a length unchecked.
int CDlgDate::GetDaysOfMonth(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) {
        AfxMessageBox("CDlgDate::GetDaysOfMonth(): nMonth out of range.");
        return -1;
    }
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
    return kDays[month - 1];
}

CString CDlgDate::GetCalendarTitle() const
{
    CString title;
    // A month outside 1 to 12 means there is no usable calendar date, and the title becomes a
    // placeholder. Otherwise years from 0 down turn back into BC numbers, 0 into BC1 and -4 into
    // BC5.
    const bool valid = m_CalDate.month >= 1 && m_CalDate.month <= 12;
    if (!valid)
        title = "AD0/0";
    else if (m_CalDate.year > 0)
        title.Format("AD%d/%d", m_CalDate.year, m_CalDate.month);
    else
        title.Format("BC%d/%d", 1 - m_CalDate.year, m_CalDate.month);
    return title;
}

// --- opening and filling

BOOL CDlgDate::OnInitDialog()
{
    CVelDialog::OnInitDialog();
    ChartDlgRestorePlacement(this, IDS_DATE_SECTION, IDS_DATE_VALUE);
    const COLORREF face = RGB(16, 16, 16), text = RGB(51, 220, 51), grey = RGB(127, 127, 127);
    m_btnClose.Attach(IDC_CLOSE, this, face, text, grey, text, 1);
    m_btnNow.Attach(IDC_NOW, this, face, text, grey, text, 1);
    for (int i = 0; i < 5; ++i) m_grp[i].Attach(kGroups[i], this);
    for (int i = 0; i < 10; ++i) m_ed[i].Attach(kEdits[i], this);
    // The buttons, groups and edits are attached to their members first, then the base class
    // attaches its controls, and only then does InitControls write values.
    CVelDialog::AttachControls();
    InitControls();
    // From here on a change in a control counts as the user's and is sent to the chart.
    m_bFilled = 1;
    return TRUE;
}

// Showing the window again reads the chart afresh, since its time or place may have changed
// meanwhile. Before the first filling, and after CloseDialog, m_bFilled is 0 and nothing is read
// here.
void CDlgDate::OnShowWindow(BOOL show, UINT status)
{
    CVelDialog::OnShowWindow(show, status);
    if (show && m_bFilled) InitControls();
}

void CDlgDate::InitControls()
{
    // Filling is no change of the user's: nothing is sent meanwhile.
    const int filled = m_bFilled;
    // The old value is kept and put back at the end, because this runs both during creation, when
    // it is 0, and on a later showing, when it is 1. While it is 0, SetLockControls does not call
    // Changed.
    m_bFilled = 0;

    const double chartZone = AskNumber(m_pCorVel, "? Time.Timezone");
    if (m_pTimeSys) m_nTimeSys = *m_pTimeSys;
    // The owner's zone takes precedence over the chart's. Without an owner's zone both are the
    // same, and the conversion for LST below moves nothing.
    const double ownerZone = m_pTimeZone ? *m_pTimeZone : chartZone;
    tagADATE date = m_Date;
    double zone = ownerZone;
    switch (m_nTimeSys) {
    case 0:
        if (ParseTimeReply(AskChart(m_pCorVel, "? LST(Time)"), date)) {
            // The reply is in the chart's own zone, so it is labelled with that zone first and
            // then moved to the owner's. With the chart at +9 and the owner at +8, 21:00 becomes
            // 20:00.
            date.timezone = chartZone;
            ChangeTimezone(&date, ownerZone);
        }
        break;
    case 1:
        ParseTimeReply(AskChart(m_pCorVel, "? UT(Time)"), date);
        zone = 0.0;
        break;
    case 2: ParseTimeReply(AskChart(m_pCorVel, "? LMT(Time)"), date); break;
    default: break;
    }
    date.timezone = zone;
    m_Date = date;
    m_dZone = zone;

    ReadLock();
    m_dLatitude = AskNumber(m_pCorVel, "? location.latitude");
    m_dLongitude = AskNumber(m_pCorVel, "? location.longitude");
    m_dHeight = AskNumber(m_pCorVel, "? Location.height");
    // The zone OnSystem goes back to when LST is chosen; it is replaced by the zone in the fields
    // whenever the user leaves LST.
    m_dStdZone = chartZone;

    // The calendar opens on the month of the date just read, and BuildCalendar needs m_dZone, set
    // above, to put the moons on the right local days.
    m_CalDate = m_Date;
    BuildCalendar();
    if (GetSafeHwnd()) {
        static const struct {
            int id, low, high;
        } spins[] = {{IDC_YEAR_SPIN, 1, 99999},    {IDC_MONTH_SPIN, 1, 12},     {IDC_DAY_SPIN, 1, 31},
                     {IDC_HOUR_SPIN, 0, 30},       {IDC_MINUTE_SPIN, 0, 59},    {IDC_SECOND_SPIN, 0, 59},
                     {IDC_ZONE_HOUR_SPIN, 0, 14},  {IDC_ZONE_MIN_SPIN, 0, 59},  {IDC_LOCK_MIN_SPIN, -120, 120},
                     {IDC_LOCK_ALT_SPIN, -30, 30}};
        for (const auto& s : spins)
            if (auto* spin = dynamic_cast<CSpinButtonCtrl*>(GetDlgItem(s.id))) spin->SetRange32(s.low, s.high);
        // Two characters are enough for hours up to 14 and minutes up to 59; the sign has its own
        // buttons.
        for (int id : {IDC_ZONE_HOUR, IDC_ZONE_MIN})
            if (auto* edit = dynamic_cast<CEdit*>(GetDlgItem(id))) edit->LimitText(2);

        ShowFields(m_Date);
        // Only LST has a zone the user may choose: UT is fixed at 0 and LMT follows from the
        // longitude.
        EnableZone(m_nTimeSys == 0);
        CheckDlgButton(IDC_LST, m_nTimeSys == 0 ? 1 : 0);
        CheckDlgButton(IDC_UT, m_nTimeSys == 1 ? 1 : 0);
        CheckDlgButton(IDC_LMT, m_nTimeSys == 2 ? 1 : 0);
        CheckDlgButton(IDC_BEFORE_RISE, 1);
        CheckDlgButton(IDC_AFTER_SET, 0);
        CheckDlgButton(IDC_BY_TIME, 1);
        CheckDlgButton(IDC_BY_ALT, 0);
        SetLockControls(m_nLockMode);
    }
    // The chart holds one offset, in minutes or in degrees according to the mode. It goes to the
    // field of its own unit, and the other field gets its default, 60 minutes or -18 degrees, so
    // that both hold a number when the user changes the method.
    if (m_nLockMode == 1 || m_nLockMode == 2) {
        m_strLockMin.Format("%d", m_nLockOffset);
        m_strLockAlt = "-18";
    } else if (m_nLockMode == 3 || m_nLockMode == 4) {
        m_strLockMin = "60";
        m_strLockAlt.Format("%d", m_nLockOffset);
    } else {
        m_strLockMin = "60";
        m_strLockAlt = "-18";
    }
    m_nLockMin = std::atoi(m_strLockMin);
    m_nLockAlt = std::atoi(m_strLockAlt);
    if (GetSafeHwnd()) {
        m_bWriting = true;
        SetDlgItemText(IDC_LOCK_MIN, m_strLockMin);
        SetDlgItemText(IDC_LOCK_ALT, m_strLockAlt);
        m_bWriting = false;
    }
    if (m_pRealTime) {
        // While the owner follows real time, m_bKeepOwnerText stops UpdateCorVel from writing over
        // the owner's date text. An edit by the user clears both flags.
        m_bFollowRealTime = *m_pRealTime ? 1 : 0;
        if (m_bFollowRealTime) m_bKeepOwnerText = 1;
    }
    m_bFilled = filled;
}

// Turns the chart's separate answers into one mode: 0 no lock, 1 sunrise by minutes, 2 sunset by
// minutes, 3 sunrise by the Sun's altitude, 4 sunset by altitude. LockModeOfControls and
// UpdateCorVel use the same numbers, so the three must change together.
void CDlgDate::ReadLock()
{
    if (!AskIsTrue(m_pCorVel, "? Time.Lock")) {
        m_nLockMode = 0;
        m_nLockOffset = 0;
        return;
    }
    const bool rise = AskIsTrue(m_pCorVel, "? Time.Lock.Rise");
    const bool byMinute = AskIsTrue(m_pCorVel, "? Time.Lock.Offset.ByTheMinute");
    m_nLockMode = rise ? (byMinute ? 1 : 3) : (byMinute ? 2 : 4);
    m_nLockOffset = AskInt(m_pCorVel, "? Time.Lock.Offset");
}

// --- fields

int CDlgDate::ReadInt(int id, bool& ok) const
{
    CString text;
    GetDlgItemText(id, text);
    int value = 0;
    ok = WholeNumberText(text.Trim(), value);
    return value;
}

// Setting the text raises EN_CHANGE before SetDlgItemText returns, so m_bWriting needs to be up
// only around that call. Without it each write would come back as an edit, stop the following of
// real time and send the date again.
void CDlgDate::WriteInt(int id, int value)
{
    CString text;
    text.Format("%d", value);
    m_bWriting = true;
    SetDlgItemText(id, text);
    m_bWriting = false;
}

void CDlgDate::ShowFieldValues()
{
    if (!GetSafeHwnd()) return;
    WriteInt(IDC_YEAR, m_nYear);
    WriteInt(IDC_MONTH, m_nMonth);
    WriteInt(IDC_DAY, m_nDay);
    WriteInt(IDC_HOUR, m_nHour);
    WriteInt(IDC_MINUTE, m_nMinute);
    WriteInt(IDC_SECOND, m_nSecond);
    CheckDlgButton(IDC_BC, m_nEra == 0 ? 1 : 0);
    CheckDlgButton(IDC_AD, m_nEra == 1 ? 1 : 0);
    WriteInt(IDC_ZONE_HOUR, m_nZoneHour);
    // The minutes can carry a fraction, which stays in m_dZoneMin while the field shows the whole
    // part: a longitude of 139.7 gives 9 hours 18.8 minutes and shows 18. The small addition keeps
    // 39.9999999, left by the division into hours, from showing as 39.
    WriteInt(IDC_ZONE_MIN, static_cast<int>(m_dZoneMin + 1e-6));
}

// Splits a zone in hours into sign, whole hours and minutes: -3.5 gives minus, 3 and 30. The sign
// must be kept apart, because a zone such as -0.5 has 0 whole hours, which could not carry it.
void CDlgDate::ShowZone(double zone)
{
    const double magnitude = std::fabs(zone);
    m_nZoneHour = static_cast<int>(magnitude);
    m_dZoneMin = (magnitude - m_nZoneHour) * 60.0;
    m_bZoneMinus = zone < 0;
    if (GetSafeHwnd()) {
        CheckDlgButton(IDC_PLUS, m_bZoneMinus ? 0 : 1);
        CheckDlgButton(IDC_MINUS, m_bZoneMinus ? 1 : 0);
    }
}

// The reverse of TakeFields: a year of -4 shows as BC 5. It writes members and controls but sends
// nothing, so the caller decides when the chart hears of it.
void CDlgDate::ShowFields(const tagADATE& date)
{
    m_nEra = date.year <= 0 ? 0 : 1;
    m_nYear = date.year <= 0 ? 1 - date.year : date.year;
    m_nMonth = date.month;
    m_nDay = date.day;
    m_nHour = date.hour;
    m_nMinute = date.minute;
    m_nSecond = static_cast<int>(date.second + 0.5);
    // In LMT the zone follows from the longitude, 15 degrees to the hour, so the date's own zone
    // is not used: 139.5 degrees gives 9.3 hours, or 9 hours 18 minutes.
    ShowZone(m_nTimeSys == 2 ? m_dLongitude / 15.0 : date.timezone);
    ShowFieldValues();
}

// Hours and minutes come from the members but the sign from the buttons once there is a window. A
// handler that takes new zone values must therefore store them in the members before calling this.
double CDlgDate::ZoneOfFields() const
{
    const double zone = m_nZoneHour + m_dZoneMin / 60.0;
    const bool plus = GetSafeHwnd() ? IsDlgButtonChecked(IDC_PLUS) != 0 : !m_bZoneMinus;
    return plus ? zone : -zone;
}

// Reads the members, not the edit texts, for the numbers, so a handler has to store an accepted
// value first. Era, lock and zone sign come from the buttons when the window exists.
void CDlgDate::TakeFields(tagADATE& date)
{
    const bool bc = GetSafeHwnd() ? IsDlgButtonChecked(IDC_BC) != 0 : m_nEra == 0;
    date.year = bc ? 1 - m_nYear : m_nYear;
    date.month = m_nMonth;
    date.day = m_nDay;
    date.minute = m_nMinute;
    // Hours from 24 to 29 are folded, 25 to 1, and a locked time counts as 0 because the chart
    // works the hour out. Callers that need the hour as typed put m_nHour back afterwards.
    date.hour = (GetSafeHwnd() && IsDlgButtonChecked(IDC_LOCK)) ? 0 : m_nHour % 24;
    date.second = m_nSecond;
    date.timezone = ZoneOfFields();
}

void CDlgDate::EnableZone(bool on)
{
    for (int id : {IDC_ZONE_GROUP, IDC_PLUS, IDC_MINUS, IDC_ZONE_HOUR, IDC_ZONE_HOUR_SPIN, IDC_ZONE_MIN,
                   IDC_ZONE_MIN_SPIN})
        if (CWnd* item = GetDlgItem(id)) item->EnableWindow(on ? TRUE : FALSE);
}

// The change from the Julian to the Gregorian calendar went from 4 to 15 October 1582, so the ten
// dates between do not exist. The era is tested too, since m_nYear is also 1582 for BC 1582.
bool CDlgDate::IsRefusedDay(int year, int month, int day) const
{
    return year == 1582 && month == 10 && day >= 5 && day <= 14 && m_nEra == 1;
}

// Shared check of the six date and time fields; true means that value now holds an accepted number
// and the caller should go on. The caller's member is changed through the reference, so a handler
// that may have to undo the edit must copy it beforehand.
bool CDlgDate::CheckDateField(int id, int& value, int min, int max, const char* message, bool selectAll)
{
    if (m_bWriting || !m_bFilled) return false;
    m_bFollowRealTime = 0;
    m_bKeepOwnerText = 0;
    bool ok = false;
    const int typed = ReadInt(id, ok);
    // An emptied field or a stray letter gets the previous value written back without a message.
    if (!ok) {
        WriteInt(id, value);
        return false;
    }
    if (typed < min || typed > max) {
        AfxMessageBox(message);
        // A number outside the range moves to the nearer limit, so a typed month of 13 becomes 12.
        // Selecting the text lets the next keystroke replace it.
        value = typed > max ? max : min;
        WriteInt(id, value);
        if (selectAll)
            if (auto* edit = dynamic_cast<CEdit*>(GetDlgItem(id))) edit->SetSel(0, -1);
        return false;
    }
    value = typed;
    return true;
}

void CDlgDate::OnChangeYear()
{
    // Kept because CheckDateField has already overwritten m_nYear when the test for the missing
    // days of 1582 is made.
    const int before = m_nYear;
    if (!CheckDateField(IDC_YEAR, m_nYear, 1, 99999, "1年から99999年までの値を指定して下さい。", true)) return;
    if (IsRefusedDay(m_nYear, m_nMonth, m_nDay)) {
        AfxMessageBox("正しい日時を入力して下さい。");
        m_nYear = before;
        WriteInt(IDC_YEAR, m_nYear);
        return;
    }
    PostMessage(WM_DRAWCALENDER);
    Changed();
}

void CDlgDate::OnChangeMonth()
{
    const int before = m_nMonth;
    if (!CheckDateField(IDC_MONTH, m_nMonth, 1, 12, "1月から12月までの値を指定して下さい。", true)) return;
    if (IsRefusedDay(m_nYear, m_nMonth, m_nDay)) {
        AfxMessageBox("正しい日時を入力して下さい。");
        m_nMonth = before;
        WriteInt(IDC_MONTH, m_nMonth);
        return;
    }
    const int length = GetDaysOfMonth(m_nYear, m_nMonth);
    // The day is cut to the new month's length, so going from March 31 to April gives April 30. A
    // length of -1 is passed over.
    if (length > 0 && m_nDay > length) {
        m_nDay = length;
        WriteInt(IDC_DAY, m_nDay);
    }
    PostMessage(WM_DRAWCALENDER);
    Changed();
}

void CDlgDate::OnChangeDay()
{
    const int before = m_nDay;
    // The upper limit depends on the month in the fields, so both the message and the check use
    // the length found here.
    const int length = GetDaysOfMonth(m_nYear, m_nMonth);
    CString message;
    message.Format("1日から%d日までの値を指定して下さい。", length);
    if (!CheckDateField(IDC_DAY, m_nDay, 1, length, message, true)) return;
    if (IsRefusedDay(m_nYear, m_nMonth, m_nDay)) {
        AfxMessageBox("正しい日時を入力して下さい。");
        m_nDay = before;
        WriteInt(IDC_DAY, m_nDay);
        return;
    }
    PostMessage(WM_DRAWCALENDER);
    Changed();
}

void CDlgDate::OnChangeHour()
{
    // Hours run past midnight to 29, so that the small hours can be given as part of the evening
    // before: 25 stands for 1 o'clock of the next day.
    if (CheckDateField(IDC_HOUR, m_nHour, 0, 29, "0時から29時までの値を指定して下さい。", true)) Changed();
}

void CDlgDate::OnChangeMinute()
{
    if (CheckDateField(IDC_MINUTE, m_nMinute, 0, 59, "0分から59分までの値を指定して下さい。", true)) Changed();
}

void CDlgDate::OnChangeSecond()
{
    if (CheckDateField(IDC_SECOND, m_nSecond, 0, 59, "0秒から59秒までの値を指定して下さい。", true)) Changed();
}

// Serves both the hour and the minute field of the zone. The moment stays the same while the zone
// changes, so the shown date and time move with it: 21:00 at +9 becomes 20:00 at +8.
void CDlgDate::OnChangeZone()
{
    if (m_bWriting || !m_bFilled) return;
    m_bFollowRealTime = 0;
    m_bKeepOwnerText = 0;
    const double oldZone = m_dZone;
    bool okHour = false, okMin = false;
    const int hours = ReadInt(IDC_ZONE_HOUR, okHour);
    const int minutes = ReadInt(IDC_ZONE_MIN, okMin);
    if (!okHour || !okMin) {
        // One unreadable field writes all the fields back from the members, which still hold the
        // last accepted zone.
        ShowFieldValues();
        return;
    }
    if (hours < 0 || hours > 14) {
        AfxMessageBox("タイムゾーンは0時から14時までの値を指定して下さい。");
        m_nZoneHour = 0;
        WriteInt(IDC_ZONE_HOUR, 0);
        return;
    }
    if (minutes < 0 || minutes >= 60) {
        AfxMessageBox("0分から59分までの値を指定して下さい。");
        m_dZoneMin = 0.0;
        WriteInt(IDC_ZONE_MIN, 0);
        return;
    }
    // The shown date and time, read in the old zone, are shown in the new one.
    tagADATE date{};
    // Taken before the zone members change, so that date holds what is shown now. The next line
    // puts the hour back unfolded, as 25 folded to 1 would name a moment one day earlier.
    TakeFields(date);
    date.hour = (GetSafeHwnd() && IsDlgButtonChecked(IDC_LOCK)) ? 0 : m_nHour;
    date.timezone = oldZone;
    m_nZoneHour = hours;
    m_dZoneMin = minutes;
    // The members already hold the new hours and minutes, which ZoneOfFields combines with the
    // sign button: 5 and 30 with plus give 5.5.
    const double newZone = ZoneOfFields();
    ChangeTimezone(&date, newZone);
    // A conversion that ends a hair under a whole second, 29.9999999999, counts as 30, and any
    // real fraction is dropped before ShowFields rounds.
    date.second = std::floor(date.second + 1e-9);
    m_dZone = newZone;
    // ShowFields works the minutes out again from the zone in hours, which can leave a small
    // error, as with 40 minutes from 5.666667. The typed value is put back so that the error does
    // not build up over repeated changes.
    const double zoneMin = m_dZoneMin;
    ShowFields(date);
    m_dZoneMin = zoneMin;
    Changed();
}

void CDlgDate::OnChangeLockMin()
{
    if (m_bWriting || !m_bFilled) return;
    m_bFollowRealTime = 0;
    m_bKeepOwnerText = 0;
    CString text;
    GetDlgItemText(IDC_LOCK_MIN, text);
    int value = 0;
    if (!WholeNumberText(text, value)) {
        // The previous text goes back as it was, under m_bWriting, so that restoring it is not
        // taken for another edit.
        m_bWriting = true;
        SetDlgItemText(IDC_LOCK_MIN, m_strLockMin);
        m_bWriting = false;
        return;
    }
    if (value < -120 || value > 120) {
        AfxMessageBox("時刻の固定には-120分以上120分以下の時間を指定して下さい。");
        m_nLockMin = 0;
        m_strLockMin = "0";
        WriteInt(IDC_LOCK_MIN, 0);
        return;
    }
    m_strLockMin = text;
    m_nLockMin = value;
    // The order matters: Changed sends the new offset, the chart works out the locked time from
    // it, ReadLockedTime brings that time into the fields, and the second update sends and
    // displays the date with it.
    Changed();
    ReadLockedTime();
    UpdateCorVel();
}

void CDlgDate::OnChangeLockAlt()
{
    if (m_bWriting || !m_bFilled) return;
    m_bFollowRealTime = 0;
    m_bKeepOwnerText = 0;
    CString text;
    GetDlgItemText(IDC_LOCK_ALT, text);
    int value = 0;
    if (!WholeNumberText(text, value)) {
        m_bWriting = true;
        SetDlgItemText(IDC_LOCK_ALT, m_strLockAlt);
        m_bWriting = false;
        return;
    }
    if (value < -30 || value > 30) {
        AfxMessageBox("時刻の固定には-30度以上30度以下の太陽高度を指定して下さい。");
        m_nLockAlt = 0;
        m_strLockAlt = "0";
        WriteInt(IDC_LOCK_ALT, 0);
        return;
    }
    m_strLockAlt = text;
    m_nLockAlt = value;
    // Same round trip as for the minutes: send the altitude, read back the time the chart found
    // for it, then send the date with that time.
    Changed();
    ReadLockedTime();
    UpdateCorVel();
}

// Under a lock the chart decides the time of day, so the members and fields are set from its
// answers. It must follow an update that has already sent the lock.
void CDlgDate::ReadLockedTime()
{
    m_nHour = AskInt(m_pCorVel, "? Time.Hour");
    m_nMinute = AskInt(m_pCorVel, "? Time.Minute");
    m_nSecond = AskInt(m_pCorVel, "? Time.Second");
    WriteInt(IDC_HOUR, m_nHour);
    WriteInt(IDC_MINUTE, m_nMinute);
    WriteInt(IDC_SECOND, m_nSecond);
}

// --- applying

void CDlgDate::Changed()
{
    Invalidate(FALSE);
    // Called directly, not posted, so that m_CalDate and the cells match the fields before the
    // chart is updated.
    OnDrawCalender(0, 0);
    UpdateCorVel();
}

// The one place that sends the date. It puts the time first and the lock after it, copies system
// and zone to the owner's variables and the registry, and ends by posting a message to the owner.
// Before the dialog is filled it only posts, so half-filled fields never reach the chart.
void CDlgDate::UpdateCorVel()
{
    CWnd* parent = m_pParentWnd ? m_pParentWnd : GetParent();
    if (!m_bFilled) {
        if (parent) parent->PostMessage(WM_CHART_TARGETUPDATE, 0, 0);
        return;
    }
    TakeFields(m_Date);
    // An edit clears m_bFollowRealTime, and here the owner's flag is cleared too, so that the
    // running clock does not replace the date just given.
    if (!m_bFollowRealTime && m_pRealTime) *m_pRealTime = 0;
    const int year = m_nEra == 0 ? 1 - m_nYear : m_nYear;
    const double zone = ZoneOfFields();
    CString statement;
    switch (m_nTimeSys) {
    case 0:
        // The lock is released before the time is set, and set again below if its box is checked.
        // The hour goes out as typed, up to 29, not folded as in m_Date.
        statement.Format("Time.Lock = FALSE; Time = LST(%d,%d,%d,%d,%d,%d,%f)", year, m_nMonth, m_nDay, m_nHour,
                         m_nMinute, m_nSecond, zone);
        break;
    case 1:
        statement.Format("Time.Lock = FALSE; Time = UT(%d,%d,%d,%d,%d,%d,0.0)", year, m_nMonth, m_nDay, m_nHour,
                         m_nMinute, m_nSecond);
        break;
    case 2:
        statement.Format("Time.Lock = FALSE; Time = LMT(%d,%d,%d,%d,%d,%d)", year, m_nMonth, m_nDay, m_nHour,
                         m_nMinute, m_nSecond);
        break;
    default: {
        CString message;
        message.Format("CDlgDate::UpdateCorVel(): Invalid Time System: %d", m_nTimeSys);
        AfxMessageBox(message);
        return;
    }
    }
    AskChart(m_pCorVel, statement);
    // The lock box decides whether a lock is sent and m_nLockMode which one, so SetLockControls
    // has to store the mode before this runs.
    if (GetSafeHwnd() && IsDlgButtonChecked(IDC_LOCK)) {
        CString lock;
        switch (m_nLockMode) {
        case 1:
            lock.Format("Time.Lock = TRUE; Time.Lock.Rise = TRUE; Time.Lock.Offset.ByTheMinute = TRUE; "
                        "Time.Lock.Offset = -%d",
                        m_nLockMin);
            break;
        case 2:
            lock.Format("Time.Lock = TRUE; Time.Lock.Set = TRUE; Time.Lock.Offset.ByTheMinute = TRUE; "
                        "Time.Lock.Offset = %d",
                        m_nLockMin);
            break;
        case 3:
            lock.Format("Time.Lock = TRUE; Time.Lock.Rise = TRUE; Time.Lock.Offset.ByTheDegree = TRUE; "
                        "Time.Lock.Offset = %d",
                        m_nLockAlt);
            break;
        case 4:
            lock.Format("Time.Lock = TRUE; Time.Lock.Set = TRUE; Time.Lock.Offset.ByTheDegree = TRUE; "
                        "Time.Lock.Offset = %d",
                        m_nLockAlt);
            break;
        default: break;
        }
        if (!lock.IsEmpty()) AskChart(m_pCorVel, lock);
    }
    m_dZone = zone;
    if (m_pTimeSys) *m_pTimeSys = m_nTimeSys;
    if (m_pTimeZone) *m_pTimeZone = zone;
    AskChart(m_pCorVel, "Show Velar");
    CString angle;
    angle.Format(" %4.1f", AskNumber(m_pCorVel, "? View.Angle"));
    CRegistry::Write("DlgDate", "TimeSeries", m_nTimeSys);
    CRegistry::Write("DlgDate", "TimeZone", zone);
    if (!m_bKeepOwnerText && m_pstcDate) {
        static const char* const kFormats[] = {" %4d/%02d/%02d %02d:%02d:%02d LST", " %4d/%02d/%02d %02d:%02d:%02d  UT",
                                               " %4d/%02d/%02d %02d:%02d:%02d LMT"};
        // m_nTimeSys can only be 0, 1 or 2 here, as the switch above returns for other values; a
        // new time system needs its own format in this table.
        const char* format = kFormats[m_nTimeSys];
        if (m_nTimeSys == 0 && static_cast<int>(zone) == 9) format = " %4d/%02d/%02d %02d:%02d:%02d JST";
        CString text;
        text.Format(format, year, m_nMonth, m_nDay, m_nHour, m_nMinute, m_nSecond);
        m_pstcDate->SetWindowText(text + angle);
    }
    // Posted, not sent, so the owner acts on it only after the handler that made the change has
    // returned.
    if (parent) parent->PostMessage(WM_CHART_TARGETUPDATE, 0, 0);
}

// Enter applies the date and leaves the window open, because the base class, which would end the
// dialog, is not called.
void CDlgDate::OnOK()
{
    TakeFields(m_Date);
    UpdateCorVel();
}

// --- calendar

LRESULT CDlgDate::OnDrawCalender(WPARAM, LPARAM)
{
    // A year or month that the calendar cannot show leaves the previous cells standing. The month
    // is tested after TakeFields, which is what brings the fields into m_CalDate.
    if (m_nYear >= 100000 || m_nYear <= -100000) return 0;
    TakeFields(m_CalDate);
    if (m_CalDate.month < 1 || m_CalDate.month > 12 || m_nYear < 1 || m_nYear > 99999) return 0;
    BuildCalendar();
    for (int id = IDC_DAY_FIRST; id <= IDC_TITLE; ++id)
        if (CWnd* button = GetDlgItem(id)) button->Invalidate(FALSE);
    return 0;
}

// Finds the local days of up to two new and two full moons in the calendar's month; 0 means none,
// since days start at 1. Two slots are needed because a lunation of about 29.5 days fits twice
// into a longer month, for example on the 1st and the 30th.
void CDlgDate::FindMoonPhases(int newDays[2], int fullDays[2])
{
    newDays[0] = newDays[1] = fullDays[0] = fullDays[1] = 0;
    tagADATE first{m_CalDate.year, m_CalDate.month, 1, 12, 0, 0.0, 0.0};
    const double j1 = GetJd(&first);
    const double zone = m_dZone;
    // Fills the first free slot and returns true once the second is taken, which ends the search
    // for that phase.
    auto record = [](int days[2], int day) {
        if (days[0] == 0) {
            days[0] = day;
            return false;
        }
        days[1] = day;
        return true;  // both found
    };
    if (j1 >= 1356173.0 && j1 <= 3547272.0) {
        tagADATE jan1{m_CalDate.year, 1, 1, 0, 0, 0.0, m_CalDate.timezone};
        // Estimates the number of lunations since 1900 at 12.3685 a year: 15 March 2024 gives
        // about 124.2026 * 12.3685 = 1536.2, so 1536. Being only an estimate, it is tried with two
        // lunations on either side, and the month test picks the ones that fit.
        const double k0 = std::floor(((GetJd(&m_CalDate) - GetJd(&jan1)) / 365.2425 + m_CalDate.year - 1900) * 12.3685);
        for (int pass = 0; pass < 2; ++pass) {
            int* days = pass == 0 ? newDays : fullDays;
            for (int i = -2; i <= 2; ++i) {
                tagADATE d{};
                // Whole numbers stand for new moons and halves for full moons, so the second pass
                // adds 0.5.
                JdToDate2(GetNewMoonJd(k0 + i + (pass == 0 ? 0.0 : 0.5)), &d);
                d.timezone = 0.0;
                // The day is the one in the dialog's zone: a new moon at 20:00 UT on the 9th falls
                // on the 10th at +9. The year is compared as well, since the search can reach into
                // a neighbouring year.
                ChangeTimezone(&d, zone);
                if (d.month == m_CalDate.month && d.year == m_CalDate.year && record(days, d.day)) break;
            }
        }
        return;
    }
    // Far from the tables: the Moon's age from its elongation.
    double l = 0, b = 0, r = 0, le = 0, be = 0, re = 0;
    const double jde = UtToDt(j1);
    CalcMoonLbr(jde, &l, &b, &r);
    CalcPlanetLbr(jde, EPH_BODY_EARTH, &le, &be, &re);
    // The Sun stands opposite the Earth's heliocentric longitude, hence the 180 degrees. The
    // factor is the lunation of 29.53 days over 360 degrees, so an elongation of 90 degrees makes
    // an age of 7.4 days.
    const double startAge = degmal(l - le - 180.0) * 0.08202941388888889;
    bool newDone = false, fullDone = false;
    for (int i = 0; i <= 31; ++i) {
        // The age grows by one each day and starts again past 29.5: with an age of 20 at the
        // start, i = 10 gives 30, then 0.5, which marks a new moon, and i = 24 gives 14.5, a full
        // moon.
        double age = i + startAge;
        if (age > 29.5) age -= 29.5;
        tagADATE d{};
        JdToDate2(j1 + i, &d);
        d.timezone = 0.0;
        ChangeTimezone(&d, zone);
        const int whole = static_cast<int>(age);
        if (whole == 0 && !newDone && d.month == m_CalDate.month) {
            newDone = record(newDays, d.day);
            // Skips a week so that the next day or two, whose age may truncate to the same number,
            // are not recorded as a second new moon.
            i += 7;
        } else if (whole == 14 && !fullDone && d.month == m_CalDate.month) {
            fullDone = record(fullDays, d.day);
            i += 7;
        }
        if (newDone && fullDone) break;
    }
}

// Fills m_nCells for the month of m_CalDate. Each cell holds the day in its low six bits, 0x40 for
// a new moon, 0x80 for a full moon and 0x100 for the chosen day, so a chosen 15th with a full moon
// is 0x18F.
void CDlgDate::BuildCalendar()
{
    for (int& cell : m_nCells) cell = -1;
    if (m_CalDate.month < 1 || m_CalDate.month > 12) return;
    tagADATE first{m_CalDate.year, m_CalDate.month, 1, 12, 0, 0.0, 0.0};
    double jd = GetJd(&first);
    // The weekday of the first, with Sunday as 0, from its Julian day at noon: 1 March 2024 is
    // 2460371, plus 1.5 and truncated 2460372, whose remainder by 7 is 5, a Friday.
    int column = static_cast<int>(std::fmod(std::trunc(jd + 1.5), 7.0));
    if (column < 0) column += 7;
    int newDays[2], fullDays[2];
    FindMoonPhases(newDays, fullDays);
    int cell = column;
    int year = m_CalDate.year, month = m_CalDate.month;
    double dayValue = 1.0;
    // Days come from stepping the Julian day, not from a month length, so a date that JdToDate
    // passes over gets no cell. The test against 42 keeps the index inside the array.
    while (cell < 42 && month == m_CalDate.month && year == m_CalDate.year) {
        const int day = static_cast<int>(dayValue);
        int value = day;
        if (day == newDays[0] || day == newDays[1])
            value |= 0x40;
        else if (day == fullDays[0] || day == fullDays[1])
            value |= 0x80;
        if (day == m_CalDate.day) value |= 0x100;
        m_nCells[cell++] = value;
        jd += 1.0;
        JdToDate(jd, &year, &month, &dayValue);
    }
    if (GetSafeHwnd())
        if (CWnd* title = GetDlgItem(IDC_TITLE)) title->Invalidate(FALSE);
}

void CDlgDate::OnDrawItem(int id, LPDRAWITEMSTRUCT dis)
{
    if (!dis) return;
    CDC* dc = CDC::FromHandle(dis->hDC);
    CRect rect(dis->rcItem);
    const bool pressed = (dis->itemState & ODS_SELECTED) != 0;
    dc->FillSolidRect(&rect, m_crCalBack);
    // The numbers are drawn over the moon discs, which an opaque text background would partly
    // cover.
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(m_crCalText);
    if (id >= IDC_DAY_FIRST && id <= IDC_DAY_LAST) {
        // The index is in range because the branch admits only the 42 day ids; an empty cell
        // returns with just its background filled.
        const int cell = m_nCells[id - IDC_DAY_FIRST];
        if (cell == -1) return;
        if (cell & 0xC0) {
            const COLORREF disc = (cell & 0x40) ? m_crNewMoon : m_crFullMoon;
            CBrush fill(disc);
            CPen line(PS_SOLID, 1, m_crMoonLine);
            CBrush* oldBrush = dc->SelectObject(&fill);
            CPen* oldPen = dc->SelectObject(&line);
            const int cx = rect.Width() / 2, cy = rect.Height() / 2 - 1, radius = rect.Width() / 2 - 2;
            // The smaller of the two radii keeps the disc round in a cell that is wider than high:
            // 30 by 20 gives 13 and 10, so 10.
            const int r = std::min(radius, rect.Height() / 2);
            dc->Ellipse(rect.left + cx - r, rect.top + cy - r, rect.left + cx + r, rect.top + cy + r);
            // The old brush and pen go back before fill and line are destroyed at the end of the
            // block, as GDI objects must not be deleted while selected.
            dc->SelectObject(oldBrush);
            dc->SelectObject(oldPen);
            // A night style's grey text fills the new moon with a colour its own text may not read on (the
            // black style's blue on mid grey): there the number takes a colour of the style that does.
            dc->SetTextColor(AfxGraphColor(m_crCalText, disc));
        }
        if (cell & 0x100) {
            // Red, or under a night style whose background is red the style's colour that shows on it.
            CBrush red(AfxGraphColor(RGB(255, 0, 0), m_crCalBack));
            dc->FrameRect(&rect, &red);
        }
        CString text;
        text.Format("%2d", cell & 0x3F);
        dc->DrawText(text, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    } else {
        CString text;
        switch (id) {
        case IDC_YEAR_DOWN: text = "<<"; break;
        case IDC_MONTH_DOWN: text = "<"; break;
        case IDC_MONTH_UP: text = ">"; break;
        case IDC_YEAR_UP: text = ">>"; break;
        case IDC_TITLE: text = GetCalendarTitle(); break;
        default: return;
        }
        dc->DrawText(text, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        if (dis->itemState & ODS_FOCUS) dc->DrawFocusRect(&rect);
    }
    // Inverts the finished picture while the button is held down, so it has to come last.
    if (pressed) dc->PatBlt(rect.left, rect.top, rect.Width(), rect.Height(), DSTINVERT);
}

void CDlgDate::OnDayButton(UINT id)
{
    const int cell = m_nCells[id - IDC_DAY_FIRST];
    if (cell == -1 || !m_bFilled) return;
    // The day is the cell's low six bits: 0x40 and 0x80 mark the moons.
    m_bFollowRealTime = 0;
    m_bKeepOwnerText = 0;
    // The time and zone come from the fields and the date from the calendar's month and the
    // clicked cell, with the hour put back as typed.
    tagADATE date{};
    TakeFields(date);
    date.hour = m_nHour;
    date.year = m_CalDate.year;
    date.month = m_CalDate.month;
    date.day = cell & 0x3F;
    const double zoneMin = m_dZoneMin;
    ShowFields(date);
    m_dZoneMin = zoneMin;
    UpdateCorVel();
    Invalidate(FALSE);
    OnDrawCalender(0, 0);
}

// Moves the date by months or years for the four arrow buttons and applies it. The month is
// carried into the year first: December 2024 plus one becomes month 13, then January 2025.
void CDlgDate::StepCalendar(int months, int years)
{
    if (!m_bFilled) return;
    m_bFollowRealTime = 0;
    m_bKeepOwnerText = 0;
    tagADATE next = m_CalDate;
    next.month += months;
    while (next.month > 12) {
        next.month -= 12;
        ++next.year;
    }
    while (next.month < 1) {
        next.month += 12;
        --next.year;
    }
    next.year += years;
    if (next.year < -100000 || next.year > 100000) return;
    while (!CheckDate(&next) && next.day >= 2) --next.day;
    // By now the day has been lowered until the date exists, so one month on from 31 January 2024
    // is 29 February. Storing next only here leaves the calendar alone when the year limit turns
    // the step down.
    m_CalDate = next;
    tagADATE fields{};
    TakeFields(fields);
    fields.hour = m_nHour;
    fields.year = next.year;
    fields.month = next.month;
    fields.day = next.day;
    // Saved across ShowFields, which would otherwise replace the zone minutes with ones worked out
    // again from hours.
    const double zoneMin = m_dZoneMin;
    ShowFields(fields);
    m_dZoneMin = zoneMin;
    BuildCalendar();
    for (int id = IDC_DAY_FIRST; id <= IDC_TITLE; ++id)
        if (CWnd* button = GetDlgItem(id)) button->Invalidate(FALSE);
    UpdateCorVel();
}

void CDlgDate::OnYearDown() { StepCalendar(0, -1); }
void CDlgDate::OnYearUp() { StepCalendar(0, 1); }
void CDlgDate::OnMonthDown() { StepCalendar(-1, 0); }
void CDlgDate::OnMonthUp() { StepCalendar(1, 0); }
// A click on the title brings the calendar back in step with the fields without sending anything
// to the chart.
void CDlgDate::OnTitle() { OnDrawCalender(0, 0); }

void CDlgDate::OnEra()
{
    if (!m_bFilled) return;
    m_bFollowRealTime = 0;
    m_bKeepOwnerText = 0;
    // Set before the update because UpdateCorVel takes the era from m_nEra, while TakeFields reads
    // the button. The number in the year field stays: 5 now means -4 or 5.
    m_nEra = IsDlgButtonChecked(IDC_BC) ? 0 : 1;
    OnDrawCalender(0, 0);
    UpdateCorVel();
}

// --- time system, zone sign, now

void CDlgDate::OnSystem()
{
    if (!m_bFilled) return;
    const int system = IsDlgButtonChecked(IDC_UT) ? 1 : IsDlgButtonChecked(IDC_LMT) ? 2 : 0;
    // Choosing the system already in force would otherwise send the same date again.
    if (system == m_nTimeSys) return;
    // A change of time system shows the same moment differently, so following real time goes on,
    // and the owner's text is left alone while it does.
    m_bKeepOwnerText = m_bFollowRealTime;
    tagADATE date{};
    TakeFields(date);
    date.hour = (IsDlgButtonChecked(IDC_LOCK)) ? 0 : m_nHour;
    // Only LST has a zone of the user's choice, so it is remembered on leaving and used again on
    // return. At +9, 21:00 LST turns into 12:00 UT and back into 21:00.
    if (m_nTimeSys == 0) m_dStdZone = date.timezone;
    const double zone = system == 0 ? m_dStdZone : system == 2 ? m_dLongitude / 15.0 : 0.0;
    ChangeTimezone(&date, zone);
    date.timezone = zone;
    m_Date = date;
    // Must be set before ShowFields, which reads it to decide whether the zone shown comes from
    // the longitude.
    m_nTimeSys = system;
    m_dZone = zone;
    ShowFields(date);
    EnableZone(system == 0);
    Invalidate(FALSE);
    OnDrawCalender(0, 0);
    UpdateCorVel();
}

void CDlgDate::OnZoneSign()
{
    if (!m_bFilled) return;
    m_bKeepOwnerText = m_bFollowRealTime;
    const double zone = ZoneOfFields();
    tagADATE date{};
    TakeFields(date);
    date.hour = m_nHour;
    // The button has changed already, so the old zone is taken as the opposite of the new one:
    // with 9 hours and plus now chosen, the shown time is read at -9 and moves on by 18 hours.
    date.timezone = -zone;
    ChangeTimezone(&date, zone);
    date.second = std::floor(date.second + 1e-9);
    m_dZone = zone;
    const double zoneMin = m_dZoneMin;
    ShowFields(date);
    m_dZoneMin = zoneMin;
    Changed();
}

void CDlgDate::OnNow()
{
    // The current time is always shown as LST in the chart's zone, so the system is switched
    // first, for the owner as well, and the three buttons and the zone controls are brought into
    // line below.
    m_nTimeSys = 0;
    if (m_pTimeSys) *m_pTimeSys = 0;
    m_bFollowRealTime = 0;
    m_bKeepOwnerText = 0;
    const double zone = AskNumber(m_pCorVel, "? Time.Timezone");
    tagADATE now{};
    GetNowDate(&now, 0, 0, zone);
    // The fields take whole seconds; cutting the fraction here keeps ShowFields from rounding up,
    // 59.7 to 60 for example.
    now.second = std::floor(now.second);
    m_dZone = zone;
    ShowFields(now);
    EnableZone(true);
    CheckDlgButton(IDC_LST, 1);
    CheckDlgButton(IDC_UT, 0);
    CheckDlgButton(IDC_LMT, 0);
    UpdateCorVel();
    Invalidate(FALSE);
    OnDrawCalender(0, 0);
}

// --- time lock

int CDlgDate::LockModeOfControls() const
{
    // Without a check in the lock box the other buttons don't matter. With it the numbers are
    // those of ReadLock: by time 1 or 2, by altitude 3 or 4, with sunrise the odd one of each
    // pair.
    if (!IsDlgButtonChecked(IDC_LOCK)) return 0;
    const bool rise = IsDlgButtonChecked(IDC_BEFORE_RISE) != 0;
    const bool byTime = IsDlgButtonChecked(IDC_BY_TIME) != 0;
    return byTime ? (rise ? 1 : 2) : (rise ? 3 : 4);
}

// Minutes count back from sunrise and on from sunset, and the label says which, so it has to be
// set after the rise and set buttons.
void CDlgDate::SetUnitLabel()
{
    SetDlgItemText(IDC_LOCK_MIN_LABEL, IsDlgButtonChecked(IDC_BEFORE_RISE) ? "分前" : "分後");
}

// Stores the mode and brings the lock's controls into line with it. A locked time is worked out by
// the chart, so the time fields and the now button are disabled, and only the offset field of the
// method in use is open.
void CDlgDate::SetLockControls(int mode)
{
    m_nLockMode = mode;
    auto enable = [this](int id, bool on) {
        if (CWnd* item = GetDlgItem(id)) item->EnableWindow(on ? TRUE : FALSE);
    };
    const bool locked = mode >= 1 && mode <= 4;
    for (int id : {IDC_HOUR, IDC_HOUR_SPIN, IDC_MINUTE, IDC_MINUTE_SPIN, IDC_SECOND, IDC_SECOND_SPIN, IDC_NOW})
        enable(id, !locked);
    for (int id : {IDC_BEFORE_RISE, IDC_AFTER_SET, IDC_METHOD_GROUP, IDC_BY_TIME, IDC_BY_ALT}) enable(id, locked);
    if (locked) {
        CheckDlgButton(IDC_LOCK, 1);
        const bool rise = mode == 1 || mode == 3;
        CheckDlgButton(IDC_BEFORE_RISE, rise ? 1 : 0);
        CheckDlgButton(IDC_AFTER_SET, rise ? 0 : 1);
        const bool byTime = mode == 1 || mode == 2;
        CheckDlgButton(IDC_BY_TIME, byTime ? 1 : 0);
        CheckDlgButton(IDC_BY_ALT, byTime ? 0 : 1);
    } else {
        CheckDlgButton(IDC_LOCK, 0);
        // Without a lock the mode says nothing of event and method, so the buttons show what the
        // chart itself answers.
        const bool rise = AskIsTrue(m_pCorVel, "? Time.Lock.Rise");
        CheckDlgButton(IDC_BEFORE_RISE, rise ? 1 : 0);
        CheckDlgButton(IDC_AFTER_SET, rise ? 0 : 1);
        const bool byTime = AskIsTrue(m_pCorVel, "? Time.Lock.Offset.ByTheMinute");
        CheckDlgButton(IDC_BY_TIME, byTime ? 1 : 0);
        CheckDlgButton(IDC_BY_ALT, byTime ? 0 : 1);
    }
    SetUnitLabel();
    // Read back from the button set just above, so both branches share the lines that open one
    // offset field and close the other.
    const bool byTime = IsDlgButtonChecked(IDC_BY_TIME) != 0;
    for (int id : {IDC_LOCK_MIN, IDC_LOCK_MIN_SPIN, IDC_LOCK_MIN_LABEL}) enable(id, locked && byTime);
    for (int id : {IDC_LOCK_ALT, IDC_LOCK_ALT_SPIN, IDC_LOCK_ALT_LABEL}) enable(id, locked && !byTime);
    // InitControls calls this with m_bFilled at 0, when the chart has just been read and must not
    // be written.
    if (m_bFilled) Changed();
}

void CDlgDate::OnLockSwitch()
{
    if (!m_bFilled) return;
    m_bFollowRealTime = 0;
    m_bKeepOwnerText = 0;
    // Sends the new lock through Changed; only then can the time the chart has worked out be read
    // back and sent once more with the date.
    SetLockControls(LockModeOfControls());
    ReadLockedTime();
    UpdateCorVel();
}

void CDlgDate::OnLockEvent()
{
    SetUnitLabel();
    OnLockSwitch();
}

// --- day strip

void CDlgDate::OnPaint()
{
    // The base class paints first, as the strip is drawn straight onto its control and would
    // otherwise be covered.
    CVelDialog::OnPaint();
    CWnd* strip = GetDlgItem(IDC_STRIP);
    if (!strip || !m_pCorVel) return;
    tagADATE date{};
    TakeFields(date);
    // The owner's zone replaces that of the fields, so the strip is drawn for the zone the owner
    // holds, also after a change to UT or LMT has been applied.
    if (m_pTimeZone) date.timezone = *m_pTimeZone;
    tagOBS site{};
    // Asked at each painting, so the strip follows a change of place made while the dialog is
    // open.
    site.latitude = AskNumber(m_pCorVel, "? location.latitude");
    site.longitude = AskNumber(m_pCorVel, "? location.longitude");
    site.altitude = AskNumber(m_pCorVel, "? location.height");
    m_Graph.SetState(24, 0, 1.0, 0.0);
    m_Graph.Draw(strip, m_pCorVel, &date, &site);
}

void CDlgDate::OnLButtonDown(UINT flags, CPoint point)
{
    CVelDialog::OnLButtonDown(flags, point);
    // Under a lock the time belongs to the chart, so a click on the strip may not set it.
    if (!m_bFilled || IsDlgButtonChecked(IDC_LOCK)) return;
    m_bFollowRealTime = 0;
    m_bKeepOwnerText = 0;
    CPoint screen = point;
    // The strip is a control of its own with its own origin, so the point is handed over in screen
    // coordinates.
    ClientToScreen(&screen);
    tagADATE clicked{};
    if (m_Graph.OnLButtonDown(GetDlgItem(IDC_STRIP), &screen, &clicked)) {
        // An hour past midnight stays in that notation: with 25 in the field, a click at 2 o'clock
        // gives 26, still on the same date.
        m_nHour = clicked.hour + (m_nHour > 23 ? 24 : 0);
        m_nMinute = clicked.minute;
        m_nSecond = 0;
        WriteInt(IDC_HOUR, m_nHour);
        WriteInt(IDC_MINUTE, m_nMinute);
        WriteInt(IDC_SECOND, 0);
    }
    UpdateCorVel();
}

// --- closing

void CDlgDate::CloseDialog()
{
    // The fields are taken and the placement is stored while the window is still in place; only
    // then is it hidden. The window is not destroyed here: the posted message tells the owner,
    // with the dialog's id, that it has closed.
    TakeFields(m_Date);
    ChartDlgStorePlacement(this, IDS_DATE_SECTION, IDS_DATE_VALUE);
    if (m_pBarDate) *m_pBarDate = 0;
    // From here the handlers that test this flag ignore input, and showing the window does not
    // refill it; Create starts a new filling.
    m_bFilled = 0;
    ShowWindow(SW_HIDE);
    if (CWnd* parent = m_pParentWnd ? m_pParentWnd : GetParent()) parent->PostMessage(WM_CHARTDLG_CLOSED, 0, IDD);
}

// Escape, the close button and the window's close box all take the same way out, so the placement
// is stored and the owner is told in each case.
void CDlgDate::OnCancel() { CloseDialog(); }

BOOL CDlgDate::PreTranslateMessage(MSG* msg)
{
    // Only the key of the dialog's own command goes to the main window: every other key stays the dialog's.
    if (m_nOwnCommand && msg && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN))
        if (auto* main = dynamic_cast<CFrameWnd*>(AfxGetMainWnd()); main && main->AcceleratorCommand(msg) == m_nOwnCommand)
            return main->TranslateAccelerator(msg);
    return CVelDialog::PreTranslateMessage(msg);
}
void CDlgDate::OnCloseButton() { CloseDialog(); }
void CDlgDate::OnClose() { CloseDialog(); }
