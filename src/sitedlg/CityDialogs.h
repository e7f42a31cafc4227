// The city list's small dialogs: what to add, one city, one folder name.
#pragma once

#include "SiteFields.h"
#include "VelDialog.h"
#include "VelList.h"
#include "WndMsgMap.h"

class CCorVel;
struct NMHDR;

class CAddCty : public CVelDialog {
public:
    enum { IDD = 7007 };
    enum : UINT { IDC_ADD_CITY = 1050, IDC_ADD_FOLDER = 1051 };
    explicit CAddCty(CWnd* parent = nullptr);
    CAddCty(CCorVel* chart, CWnd* parent);
    int m_nKind = 0;  // 0 a city, 1 a folder

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
};

class CEdtCty : public CVelDialog {
public:
    enum { IDD = 7006 };
    enum : UINT {
        IDC_NAME = 1049, IDC_LNG_HEMI = 1129, IDC_LNG_DEG = 1131, IDC_LNG_MIN = 1133, IDC_ALT = 1136,
        IDC_LAT_HEMI = 1138, IDC_LAT_DEG = 1140, IDC_LAT_MIN = 1142, IDC_TZ_SIGN = 1146, IDC_TZ_HOUR = 1148,
        IDC_TZ_MIN = 1150, IDC_SPIN_FIRST = 13980, IDC_SPIN_LAST = 13986,
    };
    static const SiteFieldIds kIds;
    explicit CEdtCty(CWnd* parent = nullptr);
    CEdtCty(CCorVel* chart, CWnd* parent);

    CString m_strName;
    SiteFieldValues m_Fields;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnChangeLngDeg() { OnChangeEdit(IDC_LNG_DEG); }
    afx_msg void OnChangeLngMin() { OnChangeEdit(IDC_LNG_MIN); }
    afx_msg void OnChangeLatDeg() { OnChangeEdit(IDC_LAT_DEG); }
    afx_msg void OnChangeLatMin() { OnChangeEdit(IDC_LAT_MIN); }
    afx_msg void OnChangeAlt() { OnChangeEdit(IDC_ALT); }
    afx_msg void OnChangeTzHour() { OnChangeEdit(IDC_TZ_HOUR); }
    afx_msg void OnChangeTzMin() { OnChangeEdit(IDC_TZ_MIN); }
    afx_msg void OnSpin(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    void OnChangeEdit(UINT id);
    bool m_bWriting = false;
};

class CEdtFld : public CVelDialog {
public:
    enum { IDD = 7008 };
    enum : UINT { IDC_NAME = 1052 };
    explicit CEdtFld(CWnd* parent = nullptr);
    CEdtFld(CCorVel* chart, CWnd* parent);
    CString m_strName;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    CVelEdit m_edtName;
};

// The checks every change of a site field runs in the city dialogs: the message shown and the value put
// back (false when the value is valid). Minutes are not checked while empty or ending in ".".
bool SiteCityFieldCheck(UINT which, double value, UINT& message, double& corrected);
enum : UINT { kCheckLngDeg, kCheckLngMin, kCheckLatDeg, kCheckLatMin, kCheckAlt, kCheckTzHour, kCheckTzMin };
// Runs the check for one edit of a dialog with the given ids; true when the fields were corrected.
bool SiteCityFieldChanged(CWnd* dialog, const SiteFieldIds& ids, UINT id, SiteFieldValues& values);
// One spin step of the city dialogs; false for an unknown spin.
bool SiteCitySpin(UINT spinIndex, int step, SiteFieldValues& values);
// Placement of the city dialogs under their registry sections.
void SiteRestorePlacement(CWnd* dialog, UINT sectionId);
void SiteStorePlacement(CWnd* dialog, UINT sectionId);
