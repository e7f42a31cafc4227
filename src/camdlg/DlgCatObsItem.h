// Adding or editing one observing site: name, longitude and latitude in degrees and minutes with their
// hemispheres, altitude and time zone. The caller sets m_nMode with m_strName (add) or m_ObsItem (edit),
// runs DoModal and reads m_ObsItem after OK.
#pragma once

#include "CatObsItem.h"
#include "Dialog.h"
#include "WndMsgMap.h"

struct NMHDR;

class CDlgCatObsItem : public CDialog {
public:
    enum { IDD = 21221 };
    enum : UINT {
        IDC_NAME = 4199, IDC_MAP = 4200, IDC_CITY = 4201,
        IDC_EAST = 7013, IDC_WEST = 7014, IDC_LNG_DEG = 7015, IDC_LNG_MIN = 7016,
        IDC_LNG_DEG_SPIN = 7017, IDC_LNG_MIN_SPIN = 7018,
        IDC_NORTH = 7019, IDC_SOUTH = 7020, IDC_LAT_DEG = 7021, IDC_LAT_DEG_SPIN = 7022,
        IDC_LAT_MIN = 7023, IDC_LAT_MIN_SPIN = 7024, IDC_ALT = 7025, IDC_ALT_SPIN = 7026,
        IDC_TZ_PLUS = 7027, IDC_TZ_MINUS = 7028, IDC_TZ_HOUR = 7031, IDC_TZ_HOUR_SPIN = 7032,
        IDC_TZ_MIN = 7033, IDC_TZ_MIN_SPIN = 7034,
    };
    enum { kModeAdd = 0, kModeEdit = 1 };
    static constexpr int kNameMaxBytes = 80;

    explicit CDlgCatObsItem(CWnd* parent = nullptr);

    int m_nLatDeg = 0;
    double m_dLatMin = 0;
    int m_nLngDeg = 0;
    double m_dLngMin = 0;
    double m_dAlt = 0;
    int m_nTzHour = 0;
    int m_nTzMin = 0;
    int m_nEastWest = -1;    // 0 east, 1 west
    int m_nNorthSouth = -1;  // 0 north, 1 south
    int m_nTzSign = -1;      // 0 "+", 1 "-"
    CString m_strName;
    double m_dLongitude = 0;
    double m_dLatitude = 0;
    double m_dTimezone = 0;
    int m_nMode = kModeAdd;
    CCatObsItem m_ObsItem;

    // The decimal values into the fields, and the fields into the decimal values.
    void SplitValues();
    void CombineValues();

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    afx_msg void OnChangeField();
    afx_msg void OnChangeName();
    afx_msg void OnSpin(NMHDR* header, LRESULT* result);
    afx_msg void OnMap();
    afx_msg void OnCity();
    DECLARE_MESSAGE_MAP()

private:
    // Reads every field without complaint (a half-typed number reads as 0); the name is left alone.
    void ReadFields();
    // Writes the fields and name to the controls without running the change handlers.
    void WriteFields();
    // Clamps every field to its range; TRUE when one changed.
    BOOL ClampFields();

    bool m_bWriting = false;
};
