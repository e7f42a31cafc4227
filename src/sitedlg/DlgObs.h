// The observing-site dialog: a zoomable world map on which a click puts the site marker and fills
// longitude, latitude, altitude (where the map knows the terrain) and the time zone of that place, the
// site fields, the city list and storing the site as the default. The caller sets the public values, runs
// it modally and reads them back after OK; Esc and the close box end it with Cancel and change nothing.
#pragma once

#include "Dialog.h"
#include "SiteFields.h"
#include "Sitemap.h"
#include "TimeZone.h"
#include "VelScroll.h"
#include "WndMsgMap.h"

class CCorVel;
struct NMHDR;

class CDlgObs : public CDialog {
public:
    enum { IDD = 7000 };
    enum : UINT {
        IDC_MAP_PLACE = 7000, IDC_ZOOM = 7001, IDC_ITEM_7002 = 7002, IDC_MAP = 5001,
        IDC_EAST = 7013, IDC_WEST = 7014, IDC_LNG_DEG = 7015, IDC_LNG_MIN = 7016,
        IDC_LNG_DEG_SPIN = 7017, IDC_LNG_MIN_SPIN = 7018, IDC_NORTH = 7019, IDC_SOUTH = 7020,
        IDC_LAT_DEG = 7021, IDC_LAT_DEG_SPIN = 7022, IDC_LAT_MIN = 7023, IDC_LAT_MIN_SPIN = 7024,
        IDC_ALT = 7025, IDC_ALT_SPIN = 7026, IDC_TZ_PLUS = 7027, IDC_TZ_MINUS = 7028,
        IDC_CITY = 7029, IDC_SAVE_DEFAULT = 7030, IDC_TZ_HOUR = 7031, IDC_TZ_HOUR_SPIN = 7032,
        IDC_TZ_MIN = 7033, IDC_TZ_MIN_SPIN = 7034,
    };
    static const SiteFieldIds kIds;

    explicit CDlgObs(CWnd* parent = nullptr);
    CDlgObs(CCorVel* chart, CWnd* parent);

    // The site: the caller's input and, after OK, the result (east, north and east of UT positive).
    double m_dLongitude = 0;
    double m_dLatitude = 0;
    int m_nAltitude = 0;
    double m_dTimezone = 0;

    int Create(CCorVel* chart, int enable);
    void Init();
    void InitControls(int enable);
    int GetOpened() const { return m_bOpened; }
    void SetOpened(int opened) { m_bOpened = opened; }
    void SetTzPtr(double* zone) { m_pTz = zone; }
    void SetCorVel(CCorVel*) {}
    void AttachControls() {}
    // Shows a place in the fields (zone 9999.0 leaves the zone fields alone).
    void SetValue(double longitude, double latitude, double height, double zone);

    double GetScale() const { return m_dScale; }
    int GetSliderPos() const { return m_nSliderPos; }
    CSitemap& Map() { return m_Sitemap; }
    const CTimeZone& ZoneMap() const { return m_TimeZone; }

    // The map's events.
    void OnClickSitemapctrl1();
    void OnMouseUpSitemapctrl1(short button, short shift, long x, long y);
    void OnPositionMovedSitemapctrl1(int, long);
    void OnProgressSitemapctrl1(long, short, const QString&, bool& cancel);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnHemisphere();
    afx_msg void OnZoneSign();
    afx_msg void OnChangeLngDeg() { OnChangeEdit(IDC_LNG_DEG); }
    afx_msg void OnChangeLngMin() { OnChangeEdit(IDC_LNG_MIN); }
    afx_msg void OnChangeLatDeg() { OnChangeEdit(IDC_LAT_DEG); }
    afx_msg void OnChangeLatMin() { OnChangeEdit(IDC_LAT_MIN); }
    afx_msg void OnChangeAlt() { OnChangeEdit(IDC_ALT); }
    afx_msg void OnChangeTzHour() { OnChangeEdit(IDC_TZ_HOUR); }
    afx_msg void OnChangeTzMin() { OnChangeEdit(IDC_TZ_MIN); }
    void OnChangeEdit(UINT id);
    afx_msg void OnSpin(NMHDR* header, LRESULT* result);
    afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    afx_msg void OnCity();
    afx_msg void OnSaveDefault();
    DECLARE_MESSAGE_MAP()

private:
    void ShowFields();
    void ReadFields() { SiteReadFields(this, kIds, m_Fields); }
    void MoveSite(double longitude, double latitude);
    void ApplySite();
    void HandMarker(double longitude, double latitude, int height);

    SiteFieldValues m_Fields;
    int m_bOpened = 0;
    CSitemap m_Sitemap;
    bool m_bMap = false;
    int m_nButton = 0, m_nX = 0, m_nY = 0;
    CVelSlider m_Slider;
    int m_nSliderPos = 0;
    double m_dScale = 3.236;
    CTimeZone m_TimeZone;
    double* m_pTz = nullptr;
    bool m_bWriting = false;
};

// A small front end that owns one site dialog.
class COrrObsSetting {
public:
    explicit COrrObsSetting(CWnd* parent);
    virtual ~COrrObsSetting();
    int Create(CCorVel* chart);
    int DoModeless(CCorVel* chart, int enable);
    void Show(int show);
    int GetOpened() const { return m_pDlg->GetOpened(); }
    void InitLocation() { m_pDlg->Init(); }
    void SetCorVel(CCorVel* chart) { m_pChart = chart; }
    void SetTzPtr(double* zone) { m_pDlg->SetTzPtr(zone); }
    CDlgObs* Dialog() const { return m_pDlg; }

private:
    CWnd* m_pParent;
    CCorVel* m_pChart = nullptr;
    CDlgObs* m_pDlg;
};
