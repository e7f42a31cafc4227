/*
 * Edits one site held in two forms: decimal values, and whole and minute fields with a radio index
 * for the sign. OnInitDialog splits the decimals into fields before the controls are filled, and
 * OnOK joins them again into m_ObsItem. In between, typing and the spin buttons read the controls
 * into the fields, limit them and write them back where needed. The map exchanges decimal values
 * and the city list exchanges fields, and both results are clamped before being shown. m_bWriting
 * keeps the dialog's own writes from running the change handlers.
 */
#include "DlgCatObsItem.h"

#include <algorithm>
#include <cstdlib>

#include "CamDlgStrings.h"
#include "Controls.h"
#include "Cp932.h"
#include "CtrlNotify.h"
#include "DataExchange.h"
#include "DialogTemplates.h"
#include "DlgCity.h"
#include "DlgObs.h"
#include "Gallery.h"
#include "MsgBox.h"
#include "ObsItemFields.h"
#include "VelPath.h"
#include "ui_21221_DlgCatObsItem.h"
#include "FwNumbers.h"

AFX_DIALOG_TEMPLATE(21221, Dlg21221)

namespace {
// The result tells whether the value had to move, so that OnChangeField can leave the controls
// alone when nothing did.
template <typename T>
bool Clamp(T& value, T low, T high)
{
    const T clamped = std::clamp(value, low, high);
    if (clamped == value) return false;
    value = clamped;
    return true;
}

CString Format(const char* format, double value)
{
    CString text;
    text.Format(format, value);
    return text;
}
}  // namespace

// The notify range also spans the ids of edits and radio buttons lying between the spins. These
// send no UDN_DELTAPOS, and OnSpin returns without writing for an id it does not list.
BEGIN_MESSAGE_MAP(CDlgCatObsItem, CDialog)
    ON_EN_CHANGE(IDC_LNG_DEG, OnChangeField)
    ON_EN_CHANGE(IDC_LNG_MIN, OnChangeField)
    ON_EN_CHANGE(IDC_LAT_DEG, OnChangeField)
    ON_EN_CHANGE(IDC_LAT_MIN, OnChangeField)
    ON_EN_CHANGE(IDC_ALT, OnChangeField)
    ON_EN_CHANGE(IDC_TZ_HOUR, OnChangeField)
    ON_EN_CHANGE(IDC_TZ_MIN, OnChangeField)
    ON_EN_CHANGE(IDC_NAME, OnChangeName)
    ON_BN_CLICKED(IDC_MAP, OnMap)
    ON_BN_CLICKED(IDC_CITY, OnCity)
    ON_NOTIFY_RANGE(UDN_DELTAPOS, IDC_LNG_DEG_SPIN, IDC_TZ_MIN_SPIN, OnSpin)
END_MESSAGE_MAP()

CDlgCatObsItem::CDlgCatObsItem(CWnd* parent) : CDialog(IDD, parent) {}

void CDlgCatObsItem::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    // Each call names the first button of its group: index 0 is that button and 1 the next,
    // matching the sign members.
    DDX_Radio(dx, IDC_EAST, m_nEastWest);
    DDX_Radio(dx, IDC_NORTH, m_nNorthSouth);
    DDX_Radio(dx, IDC_TZ_PLUS, m_nTzSign);
    if (dx->m_bSaveAndValidate) {
        ReadFields();
        GetDlgItemText(IDC_NAME, m_strName);
    } else {
        WriteFields();
    }
}

// The sign radio buttons are not read here, and no limit is applied; callers that need limits
// clamp afterwards. Whole fields stop at the first character that is no digit, so "12.7" gives 12.
void CDlgCatObsItem::ReadFields()
{
    auto text = [this](UINT id) {
        CString t;
        GetDlgItemText(id, t);
        return t;
    };
    m_nLngDeg = std::atoi(text(IDC_LNG_DEG));
    m_dLngMin = FwAtof(text(IDC_LNG_MIN));
    m_nLatDeg = std::atoi(text(IDC_LAT_DEG));
    m_dLatMin = FwAtof(text(IDC_LAT_MIN));
    m_dAlt = FwAtof(text(IDC_ALT));
    m_nTzHour = std::atoi(text(IDC_TZ_HOUR));
    m_nTzMin = std::atoi(text(IDC_TZ_MIN));
}

void CDlgCatObsItem::WriteFields()
{
    m_bWriting = true;
    // Writing only a text that differs spares the caret and selection in the field being typed in.
    auto put = [this](UINT id, const CString& value) {
        CString now;
        GetDlgItemText(id, now);
        if (now != value) SetDlgItemText(id, value);
    };
    CString number;
    number.Format("%d", m_nLngDeg);
    put(IDC_LNG_DEG, number);
    put(IDC_LNG_MIN, Format("%.2f", m_dLngMin));
    number.Format("%d", m_nLatDeg);
    put(IDC_LAT_DEG, number);
    put(IDC_LAT_MIN, Format("%.2f", m_dLatMin));
    put(IDC_ALT, Format("%.0f", m_dAlt));
    number.Format("%d", m_nTzHour);
    put(IDC_TZ_HOUR, number);
    number.Format("%d", m_nTzMin);
    put(IDC_TZ_MIN, number);
    put(IDC_NAME, m_strName);
    m_bWriting = false;
}

// Minutes stop at 59.99 because they are shown with two decimals; 59.996 would appear as 60.00.
// The |= form still runs each later Clamp after one has changed a value, where || would skip them.
BOOL CDlgCatObsItem::ClampFields()
{
    bool changed = Clamp(m_nLatDeg, 0, 90);
    changed |= Clamp(m_dLatMin, 0.0, 59.99);
    changed |= Clamp(m_nLngDeg, 0, 180);
    changed |= Clamp(m_dLngMin, 0.0, 59.99);
    changed |= Clamp(m_dAlt, -100.0, 10000.0);
    changed |= Clamp(m_nTzHour, 0, 13);
    changed |= Clamp(m_nTzMin, 0, 59);
    return changed;
}

// The magnitude goes into the fields and the sign into the radio index, where 1 is west, south or
// minus: latitude -33.5 becomes 33 degrees, 30 minutes and south. The altitude has no split form,
// so m_dAlt is left as it is.
void CDlgCatObsItem::SplitValues()
{
    const CDegreeMinutes lng = SplitDegrees(m_dLongitude);
    m_nLngDeg = lng.degrees;
    m_dLngMin = lng.minutes;
    m_nEastWest = lng.negative;
    const CDegreeMinutes lat = SplitDegrees(m_dLatitude);
    m_nLatDeg = lat.degrees;
    m_dLatMin = lat.minutes;
    m_nNorthSouth = lat.negative;
    const CZoneHourMinutes zone = SplitZone(m_dTimezone);
    m_nTzHour = zone.hours;
    m_nTzMin = zone.minutes;
    m_nTzSign = zone.negative;
}

// An index of -1, no button chosen, counts as east, north or plus, since only 1 makes a value
// negative. The altitude goes straight into m_ObsItem.
void CDlgCatObsItem::CombineValues()
{
    m_dLongitude = CombineDegrees(m_nLngDeg, m_dLngMin, m_nEastWest == 1);
    m_dLatitude = CombineDegrees(m_nLatDeg, m_dLatMin, m_nNorthSouth == 1);
    m_dTimezone = CombineZone(m_nTzHour, m_nTzMin, m_nTzSign == 1);
    m_ObsItem.m_dAltitude = m_dAlt;
}

BOOL CDlgCatObsItem::OnInitDialog()
{
    if (m_nMode == kModeEdit) {
        m_strName = m_ObsItem.m_strName;
        m_dLongitude = m_ObsItem.m_dLongitude;
        m_dLatitude = m_ObsItem.m_dLatitude;
        m_dAlt = m_ObsItem.m_dAltitude;
        m_dTimezone = m_ObsItem.m_dTimezone;
    } else {
        // A new site starts at 135 degrees east, 35 degrees north, sea level and zone +9;
        // m_strName keeps what the caller put there.
        m_dLongitude = 135.0;
        m_dLatitude = 35.0;
        m_dAlt = 0.0;
        m_dTimezone = 9.0;
    }
    // Must come before the base call, which sends the split fields to the controls.
    SplitValues();
    CDialog::OnInitDialog();
    return TRUE;
}

void CDlgCatObsItem::OnChangeField()
{
    if (m_bWriting) return;
    ReadFields();
    // The controls are rewritten only after a clamp, so half-typed text survives: a lone "-" in
    // the altitude reads as 0, which is in range, and stays for "-50" to follow. A latitude of 95
    // is replaced by 90.
    if (ClampFields()) WriteFields();
}

void CDlgCatObsItem::OnChangeName()
{
    if (m_bWriting) return;
    CString text;
    GetDlgItemText(IDC_NAME, text);
    // The limit counts bytes in code page 932, where a kanji takes two, so 40 of them fill the 80
    // bytes. A longer text is replaced by m_strName, the last name accepted.
    if (AfxCp932Length(text) > kNameMaxBytes) {
        AfxMessageBox(CamDlgString(IDS_CAMDLG_SITE_NAME_TOO_LONG), MB_OK | MB_ICONEXCLAMATION);
        m_bWriting = true;
        SetDlgItemText(IDC_NAME, m_strName);
        m_bWriting = false;
        return;
    }
    m_strName = text;
}

void CDlgCatObsItem::OnSpin(NMHDR* header, LRESULT* result)
{
    const UINT id = static_cast<UINT>(header->idFrom);
    *result = 1;
    ReadFields();
    const int step = reinterpret_cast<NMUPDOWN*>(header)->iDelta <= 0 ? 1 : -1;
    switch (id) {
    case IDC_LNG_DEG_SPIN: m_nLngDeg = std::clamp(m_nLngDeg + step, 0, 180); break;
    case IDC_LNG_MIN_SPIN: m_dLngMin = std::clamp(m_dLngMin + step, 0.0, 59.99); break;
    case IDC_LAT_DEG_SPIN: m_nLatDeg = std::clamp(m_nLatDeg + step, 0, 90); break;
    case IDC_LAT_MIN_SPIN: m_dLatMin = std::clamp(m_dLatMin + step, 0.0, 59.99); break;
    case IDC_ALT_SPIN: m_dAlt = std::clamp(m_dAlt + step, -100.0, 10000.0); break;
    case IDC_TZ_HOUR_SPIN: m_nTzHour = std::clamp(m_nTzHour + step, 0, 13); break;
    case IDC_TZ_MIN_SPIN: m_nTzMin = std::clamp(m_nTzMin + step, 0, 59); break;
    default: return;
    }
    WriteFields();
}

void CDlgCatObsItem::OnOK()
{
    // The exchange refreshes the radio indexes, fields and name together, and CombineValues
    // depends on the first two.
    if (!UpdateData(TRUE)) return;
    CombineValues();
    // An empty name keeps the dialog open with the focus on the name field.
    if (m_strName.IsEmpty()) {
        AfxMessageBox(CamDlgString(IDS_CAMDLG_SITE_NAME_EMPTY), MB_OK | MB_ICONEXCLAMATION);
        if (CWnd* name = GetDlgItem(IDC_NAME)) name->SetFocus();
        return;
    }
    m_ObsItem.m_strName = m_strName;
    m_ObsItem.m_dLongitude = m_dLongitude;
    m_ObsItem.m_dLatitude = m_dLatitude;
    m_ObsItem.m_dAltitude = m_dAlt;
    m_ObsItem.m_dTimezone = m_dTimezone;
    EndDialog(IDOK);
}

// The place from the observatory map: the fields as they stand go in, the chosen place comes back.
void CDlgCatObsItem::OnMap()
{
    ReadFields();
    CombineValues();
    CDlgObs map(this);
    map.m_dLongitude = m_dLongitude;
    map.m_dLatitude = m_dLatitude;
    // The map takes whole metres, so a fraction is dropped: 12.7 goes in as 12.
    map.m_nAltitude = static_cast<int>(m_dAlt);
    map.m_dTimezone = m_dTimezone;
    if (map.DoModal() != IDOK) return;
    m_dLongitude = map.m_dLongitude;
    m_dLatitude = map.m_dLatitude;
    m_dAlt = map.m_nAltitude;
    m_dTimezone = map.m_dTimezone;
    // The order matters: the map returns decimals, ClampFields works on the split fields, and
    // UpdateData shows the fields.
    SplitValues();
    ClampFields();
    UpdateData(FALSE);
}

// The place and name of a town of the city list.
void CDlgCatObsItem::OnCity()
{
    ReadFields();
    // ReadFields leaves the signs alone, so they are taken from the buttons; UpdateData would read
    // the name as well.
    m_nEastWest = IsDlgButtonChecked(IDC_WEST) ? 1 : 0;
    m_nNorthSouth = IsDlgButtonChecked(IDC_SOUTH) ? 1 : 0;
    m_nTzSign = IsDlgButtonChecked(IDC_TZ_MINUS) ? 1 : 0;
    CString path;
    CVelPath().VelSearchFile("velorr.obs", path);
    CDlgCity city(this);
    city.m_strPath = path;
    city.m_nLngDeg = m_nLngDeg;
    city.m_dLngMin = m_dLngMin;
    city.m_nLatDeg = m_nLatDeg;
    city.m_dLatMin = m_dLatMin;
    city.m_nAlt = static_cast<int>(m_dAlt);
    city.m_nTzHour = m_nTzHour;
    city.m_nTzMin = m_nTzMin;
    city.m_nEastWest = m_nEastWest;
    city.m_nNorthSouth = m_nNorthSouth;
    city.m_nTzSign = m_nTzSign;
    if (city.DoModal() != IDOK) return;
    m_nLngDeg = city.m_nLngDeg;
    m_dLngMin = city.m_dLngMin;
    m_nLatDeg = city.m_nLatDeg;
    m_dLatMin = city.m_dLatMin;
    m_dAlt = city.m_nAlt;
    m_nTzHour = city.m_nTzHour;
    m_nTzMin = city.m_nTzMin;
    m_nEastWest = city.m_nEastWest;
    m_nNorthSouth = city.m_nNorthSouth;
    m_nTzSign = city.m_nTzSign;
    // A town without a name leaves the present site name standing.
    if (!city.m_strName.IsEmpty()) m_strName = city.m_strName;
    ClampFields();
    UpdateData(FALSE);
}

AFX_GALLERY_DIALOG("camdlg", CDlgCatObsItem)
