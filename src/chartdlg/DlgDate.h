// The chart's modeless date and time dialog: the date and time in local standard time, local mean time or
// universal time with an editable zone, a month calendar with new and full moons, the day strip of the
// Sun and the Moon, and the time lock to sunrise or sunset. Every change goes to the chart at once; the
// dialog writes the time system, the zone, the real-time flag and the date text back to its owner.
#pragma once

#include "AltGraph.h"
#include "EphCalc.h"
#include "OwnerDraw.h"
#include "VelButton.h"
#include "VelDialog.h"
#include "VelList.h"

class CStatic;

class CDlgDate : public CVelDialog {
public:
    enum { IDD = 11016 };
    explicit CDlgDate(CWnd* parent = nullptr);
    CDlgDate(CCorVel* full, CCorVel* sub, CWnd* parent = nullptr);

    void SetCorVel(CCorVel* chart) { m_pCorVel = chart; }
    void SetRealTime(int* flag) { m_pRealTime = flag; }
    void SetstcDate(CStatic* display) { m_pstcDate = display; }
    void SetBarDate(int* openFlag) { m_pBarDate = openFlag; }
    void SetTimeSys(int* system) { m_pTimeSys = system; }
    // The main window's command that opens and closes the dialog: its key works in the dialog too.
    void SetOwnCommand(UINT id) { m_nOwnCommand = id; }
    void SetTimeSys(int* system, double* zone)
    {
        m_pTimeSys = system;
        m_pTimeZone = zone;
    }

    int Create(CCorVel* chart);
    // Fills the dialog from the chart.
    void InitControls();

    // Whether the Sun rises (sets) on the date at the site.
    static int IsEnableSunRise(tagADATE* date, tagOBS* site);
    static int IsEnableSunSet(tagADATE* date, tagOBS* site);
    // Whether the signed integer of control id lies in [min, max].
    BOOL CheckFieldRange(int id, int min, int max);

    // Days of the month (1 to 12) of a year as shown: -1 with a message for another month.
    static int GetDaysOfMonth(int year, int month);

    // State, for the owner and the tests.
    int GetTimeSystem() const { return m_nTimeSys; }
    int GetLockMode() const { return m_nLockMode; }
    double GetZone() const { return m_dZone; }
    const int* GetCells() const { return m_nCells; }
    const tagADATE& GetCalendarDate() const { return m_CalDate; }
    CAltGraph& GetGraph() { return m_Graph; }
    // The calendar title ("AD2024/3", "BC1/3").
    CString GetCalendarTitle() const;
    // Whether the dialog is filled (between opening and closing).
    int IsFilled() const { return m_bFilled; }

    // Field values (as shown).
    int m_nDay = 1, m_nHour = 0, m_nMinute = 0, m_nMonth = 1, m_nSecond = 0;
    int m_nEra = 1;  // 0 BC, 1 AD
    CString m_strLockAlt, m_strLockMin;
    int m_nZoneHour = 0;
    int m_nYear = 2000;
    double m_dZoneMin = 0.0;
    int m_nLockAlt = -18, m_nLockMin = 60;

protected:
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnOK() override;
    void OnCancel() override;

    afx_msg void OnSysColorChange();
    afx_msg void OnChangeYear();
    afx_msg void OnChangeMonth();
    afx_msg void OnChangeDay();
    afx_msg void OnChangeHour();
    afx_msg void OnChangeMinute();
    afx_msg void OnChangeSecond();
    afx_msg void OnChangeZone();
    afx_msg void OnChangeLockMin();
    afx_msg void OnChangeLockAlt();
    afx_msg void OnEra();
    afx_msg void OnNow();
    afx_msg void OnSystem();
    afx_msg void OnZoneSign();
    afx_msg void OnLockSwitch();
    afx_msg void OnLockEvent();
    afx_msg void OnDayButton(UINT id);
    afx_msg void OnYearDown();
    afx_msg void OnYearUp();
    afx_msg void OnMonthDown();
    afx_msg void OnMonthUp();
    afx_msg void OnTitle();
    afx_msg void OnClose();
    afx_msg void OnCloseButton();
    afx_msg void OnPaint();
    afx_msg void OnShowWindow(BOOL show, UINT status);
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT dis);
    afx_msg LRESULT OnDrawCalender(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    // Fields <-> dates.
    void ShowFields(const tagADATE& date);
    void TakeFields(tagADATE& date);
    void ShowFieldValues();
    void ShowZone(double zone);
    double ZoneOfFields() const;
    void ReadLock();
    void SetLockControls(int mode);
    int LockModeOfControls() const;
    void ReadLockedTime();
    void SetUnitLabel();
    void EnableZone(bool on);

    // Sends the time (and the lock) to the chart.
    void UpdateCorVel();
    void Changed();
    void BuildCalendar();
    void FindMoonPhases(int newDays[2], int fullDays[2]);
    void StepCalendar(int months, int years);
    void CloseDialog();

    // A change handler's check of an integer field: false when the text is no number (the previous
    // value is shown again) or out of range (the message and the corrected value).
    bool CheckDateField(int id, int& value, int min, int max, const char* message, bool selectAll);
    int ReadInt(int id, bool& ok) const;
    void WriteInt(int id, int value);
    bool IsRefusedDay(int year, int month, int day) const;

    tagADATE m_Date{};
    double m_dLatitude = 0.0, m_dLongitude = 0.0, m_dHeight = 0.0;
    int m_nTimeSys = 0;
    int m_nLockMode = 0;
    int m_nLockOffset = 0;
    double m_dStdZone = 9.0;
    tagADATE m_CalDate{};
    int m_nCells[42];
    CAltGraph m_Graph;
    int* m_pRealTime = nullptr;
    UINT m_nOwnCommand = 0;
    int* m_pBarDate = nullptr;
    // The calendar's colours of the look and of the system colours in force, taken at each opening.
    void ChooseColours();
    COLORREF m_crCalBack = 0, m_crCalText = 0, m_crFace = 0, m_crGrey = 0, m_crNewMoon = 0, m_crFullMoon = 0,
             m_crMoonLine = 0;
    bool m_bChartMade = false;  // made with the chart pointers: the calendar on the window colour
    int* m_pTimeSys = nullptr;
    double* m_pTimeZone = nullptr;
    int m_bFollowRealTime = 1;
    int m_bKeepOwnerText = 1;
    int m_bFilled = 0;
    CStatic* m_pstcDate = nullptr;
    CVelButton m_btnClose, m_btnNow;
    CVelGroupBox m_grp[5];
    CVelEdit m_ed[10];
    int m_nColorScheme = 0;
    double m_dZone = 9.0;   // the dialog's zone
    bool m_bWriting = false;  // the dialog's own writes into the fields
    bool m_bZoneMinus = false;  // the sign shown before a sign or zone change
};
