// Today's data: for the chart's date and site, the date with its weekday, the Julian day, the Moon's age,
// the site, astronomical twilight and the rise, transit and set of the Sun and the Moon. It only reads
// the chart.
#pragma once

#include "EphCalc.h"
#include "VelDialog.h"

class CDlgToday : public CVelDialog {
public:
    enum { IDD = 15020 };
    CDlgToday(CCorVel* engine, CWnd* parent);
    explicit CDlgToday(CWnd* parent = nullptr);

    // The texts as shown (tests and the gallery read them).
    CString m_strDate, m_strJd, m_strMjd, m_strMoonAge;
    CString m_strLongitude, m_strLatitude, m_strHeight, m_strTimeZone;
    CString m_strTwilightBegin, m_strTwilightEnd;
    CString m_strSunRise, m_strSunTransit, m_strSunSet;
    CString m_strMoonRise, m_strMoonTransit, m_strMoonSet;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* pDX) override;

    BOOL CorVelBool(const char* query);
    double CorVelDouble(const char* query);
    int CorVelInt(const char* query);

    void ShowDate();
    void ShowMoonAge();
    void ShowObs();
    void ShowTwilight();
    void ShowEphemeris();
    void ShowEphemerisPlanet(int body, CString* rise, CString* transit, CString* set);
    CString EventText(int body, int event, double altitude);

private:
    CCorVel* m_pEngine = nullptr;  // borrowed
    tagADATE m_date{};
    tagOBS m_site{};
    double m_jd = 0.0;
    tagATIME m_time{};
    tagSUN m_sun{};
    tagMOON m_moon{};
    CString m_strSection;
};
