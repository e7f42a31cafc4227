// The telescope facade: what each CCat::Tel... member hands to the telescope control and what it makes of
// the answer. Positions go out in degrees (hours x 15) with the current date at the current site's zone
// and the current site; nothing here waits for the mount to move.
#include <cmath>

#include "Cat.h"
#include "EphCalc.h"
#include "MsgBox.h"
#include "ObsctlStrings.h"
#include "TelCtrl.h"

namespace {

// 360 degrees in 24 hours of right ascension.
constexpr double kDegPerHour = 15.0;

}  // namespace

void CCat::TelNowDateSite(tagADATE* date, tagOBS* site) const
{
    GetNowDate(date, GetCurrentObsTz());
    *site = tagOBS{};
    site->latitude = GetCurrentObsLat();
    site->longitude = GetCurrentObsLng();
    site->altitude = GetCurrentObsAlt();
}

void CCat::TelFillControl(CTelControl* control, double raHours, double dec) const
{
    control->ra = raHours * kDegPerHour;
    control->dec = dec;
    TelNowDateSite(&control->date, &control->site);
}

// Hands the stored target to a freshly connected control; without a target it does nothing. The
// values are copied under the lock and the lock is released before the control is called, so other
// threads need not wait for that call.
void CCat::TelRestoreTarget()
{
    Lock();
    const int targetSet = m_bTargetSet;
    const double ra = m_dTargetRa, dec = m_dTargetDec;
    UnLock();
    if (targetSet) {
        tagADATE date{};
        tagOBS site{};
        TelNowDateSite(&date, &site);
        m_pTelCtrl->SetPos(ra, dec, &date, &site);
    }
}

int CCat::TelConnect()
{
    if (!m_pTelCtrl->Connection(0, nullptr)) return 0;
    TelRestoreTarget();
    return 1;
}

int CCat::TelConnectVelorr(CString name, CString driver, CString port)
{
    if (!m_pTelCtrl->ConnectVelorr(name, driver, port)) return 0;
    TelRestoreTarget();
    // Asked outside the lock, which then covers just the assignment.
    const int east = m_pTelCtrl->TelGetTelescopeEast();
    Lock();
    m_bTelescopeEast = east;
    UnLock();
    return 1;
}

void CCat::TelDisconnect()
{
    m_pTelCtrl->Connection(1, nullptr);
}

int CCat::TelIsConnected()
{
    return m_pTelCtrl->TelIsConnected();
}

int CCat::TelIsBusy()
{
    CTelStatus status;
    m_pTelCtrl->Status(0, &status);
    return status.busy;
}

int CCat::TelIsShowPad()
{
    CTelStatus status;
    m_pTelCtrl->Status(0, &status);
    return status.padShown;
}

// Telescope(0, ...) fills the record from the control, while TelSetDateObs uses Telescope(2, ...)
// to hand one over.
int CCat::TelIsPullPos()
{
    CTelTelescope telescope;
    m_pTelCtrl->Telescope(0, &telescope);
    return telescope.pullPos;
}

void CCat::TelSetDateObs(int year, int month, int day, int hour, int minute, double second, double timezone,
                         double longitude, double latitude, double altitude)
{
    CTelTelescope telescope;
    tagADATE& date = telescope.date;
    date.year = year;
    date.month = month;
    date.day = day;
    date.hour = hour;
    date.minute = minute;
    date.second = second;
    date.timezone = timezone;
    // The telescope's clock may run off by a set number of hours and minutes: positive moves it later.
    const double offset = m_dTelOffsetHour;
    if (offset != 0.0) {
        // Split by magnitude, with the sign passed separately, because floor on a negative number
        // would round away from zero. An offset of -1.5 gives 1 hour, 30 minutes and direction -1,
        // so the date moves back by 1:30; fractions of a minute are dropped.
        const double magnitude = std::fabs(offset);
        const int hours = static_cast<int>(std::floor(magnitude));
        const int minutes = static_cast<int>(std::floor((magnitude - hours) * 60.0));
        ChangeDate(&date, hours, minutes, 0.0, offset > 0.0 ? 1 : -1);
    }
    telescope.site.latitude = latitude;
    telescope.site.longitude = longitude;
    telescope.site.altitude = altitude;
    m_pTelCtrl->Telescope(2, &telescope);
}

int CCat::TelSync(double raHours, double dec, int ask)
{
    // With ask set, any answer but Yes ends here with 0 and nothing is sent to the mount.
    if (ask && AfxMessageBox(ObsctlString(IDS_CAT_ASK_SYNC), MB_YESNO | MB_ICONQUESTION) != IDYES) return 0;
    CTelControl control;
    TelFillControl(&control, raHours, dec);
    return m_pTelCtrl->Control(CTelCtrl::opSync, &control);
}

int CCat::TelSync(int ask)
{
    // The target is copied and the lock released at once, since the question below may stay open
    // as long as the user likes.
    Lock();
    const int targetSet = m_bTargetSet;
    CString name = m_strTargetName;
    double ra = m_dTargetRa, dec = m_dTargetDec;
    UnLock();
    if (!targetSet) return 0;
    if (ask && AfxMessageBox(ObsctlString(IDS_CAT_ASK_SYNC), MB_YESNO | MB_ICONQUESTION) != IDYES) return 0;
    // Works on the local copies, so the stored target stays as it was; an answer of 0 gives up the
    // sync.
    if (!GetObjectPosition(&ra, &dec, name)) return 0;
    CTelControl control;
    TelFillControl(&control, ra, dec);
    return m_pTelCtrl->Control(CTelCtrl::opSync, &control);
}

// Checks in order for a connection, a mount still moving and the horizon, and asks the user only
// when all three pass. Returns 1 only if the mount accepted the command, not when it has arrived.
// With ask at 0 a refusal shows no message and is told by the return value alone.
int CCat::TelLook(double raHours, double dec, int ask)
{
    // A goto that cannot start says why when the user asked for it.
    auto refuse = [ask](const CString& why) {
        if (ask) AfxMessageBox(why, MB_OK | MB_ICONEXCLAMATION);
        return 0;
    };
    if (!TelIsConnected()) return refuse("望遠鏡が接続されていないので導入できません。");
    if (TelIsBusy()) return refuse("望遠鏡が導入中なので導入できません。導入の終了を待つか中断してください。");
    if (!AboveTheHorizon(raHours, dec)) {
        // Played whatever ask is, so an unattended goto below the horizon can still be heard.
        m_Sound.Play(SOUND_TELESCOPE_BELOW_HORIZON, 0, 0);
        CString why = ObsctlString(IDS_CAT_BELOW_HORIZON);
        CString site;
        const double lng = GetCurrentObsLng(), lat = GetCurrentObsLat();
        // The sign chooses the word for west or east and south or north, and the number is shown
        // without it: -70.5 reads as 70.50 degrees west.
        site.Format("\n観測地: %s (%s %.2f°, %s %.2f°)", GetObsName(GetCurrentObs()).GetString(), lng < 0 ? "西経" : "東経",
                    std::fabs(lng), lat < 0 ? "南緯" : "北緯", std::fabs(lat));
        return refuse(why + site);
    }
    if (ask && AfxMessageBox(ObsctlString(IDS_CAT_ASK_GOTO), MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return 0;
    // Position and pending flag change together under the lock, so a reader that takes it sees a
    // matching set. They are set before the command goes out, so the record is in place by the
    // time the mount starts, and the lock is free again during the call.
    Lock();
    m_dGotoRa = raHours;
    m_dGotoDec = dec;
    m_bGotoPending = 1;
    UnLock();
    CTelControl control;
    TelFillControl(&control, raHours, dec);
    if (m_pTelCtrl->Control(CTelCtrl::opGoto, &control)) return 1;
    // The mount refused (parked, moving, out of its limits): nothing waits for a goto that never began.
    Lock();
    m_bGotoPending = 0;
    UnLock();
    return refuse("望遠鏡が導入を受け付けませんでした (パーク中か、導入できない位置です)。");
}

// raHours and dec are this call's own copies, which GetObjectPosition may replace for the named
// object. The name is handed on before the goto is tried, so it stays set even if the goto is
// refused.
int CCat::TelLook(double raHours, double dec, CString name, int ask)
{
    if (!GetObjectPosition(&raHours, &dec, name)) return 0;
    CcdSetClickDataStr(name);
    return TelLook(raHours, dec, ask);
}

// The control answers in degrees, so 187.5 comes back as 12.5 hours. Either pointer may be null
// when that value is not wanted, and on failure neither output is touched.
int CCat::TelGetPos(double* raHours, double* dec)
{
    CTelControl control;
    TelNowDateSite(&control.date, &control.site);
    if (!m_pTelCtrl->Control(CTelCtrl::opGetPos, &control)) return 0;
    if (raHours) *raHours = control.ra / kDegPerHour;
    if (dec) *dec = control.dec;
    return 1;
}

void CCat::TelAbort()
{
    m_pTelCtrl->Control(CTelCtrl::opAbort, nullptr);
}

// Leaves the speed at the default of CTelControl; the overload below sets it.
int CCat::TelSlew(int direction, int state)
{
    CTelControl control;
    control.direction = direction;
    control.state = state;
    return m_pTelCtrl->Control(CTelCtrl::opSlew, &control);
}

int CCat::TelSlew(int direction, int state, int speed)
{
    CTelControl control;
    control.direction = direction;
    control.state = state;
    control.speed = speed;
    return m_pTelCtrl->Control(CTelCtrl::opSlew, &control);
}

// From here on the members pass straight through to the telescope control without taking the
// controller's lock.
int CCat::TelGetSlewSpeedMax() { return m_pTelCtrl->TelGetSlewSpeedMax(); }
CString CCat::TelGetTelescopeName() { return m_pTelCtrl->TelGetTelescopeName(); }
void CCat::TelShowPad(int show) { m_pTelCtrl->ShowPad(show); }
void CCat::TelSetSubTelescope(int sub) { m_pTelCtrl->TelSetSub(sub); }
int CCat::TelGetSubTelescope() { return m_pTelCtrl->TelGetSub(); }
void CCat::TelSetFocalLen(int length, int which) { m_pTelCtrl->TelSetFocalLen(length, which); }
int CCat::TelGetFocalLen(int which) { return m_pTelCtrl->TelGetFocalLen(which); }
void CCat::TelSetFratio(double fratio, int which) { m_pTelCtrl->TelSetFratio(fratio, which); }
double CCat::TelGetFratio(int which) { return m_pTelCtrl->TelGetFratio(which); }
void CCat::TelSetObserver(CString name) { m_pTelCtrl->TelSetObserver(name); }
CString CCat::TelGetObserver() { return m_pTelCtrl->TelGetObserver(); }
void CCat::TelSetTelescopeEast(int east) { m_pTelCtrl->TelSetTelescopeEast(east); }
int CCat::TelGetTelescopeEast() { return m_pTelCtrl->TelGetTelescopeEast(); }
CString CCat::TelGetMessage(int which) { return m_pTelCtrl->TelescopeGetMsg(which); }
void CCat::TelSetCameraRoll(double roll) { m_pTelCtrl->TelSetCameraRoll(roll, 0); }
