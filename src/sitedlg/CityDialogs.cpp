/*
 * Runs the small modal dialogs of the city list and holds the number rules that the main city
 * dialog shares with them. A caller sets the public members, OnInitDialog copies them into the
 * controls, and OnOK reads the controls back; a refused input returns early and leaves the dialog
 * open. In the city editor a typed number goes from OnChangeEdit through SiteCityFieldChanged to
 * SiteCityFieldCheck, while a spin click goes through SiteCitySpin. Results are written back with
 * m_bWriting set, so the writing is not taken for new typing.
 */
#include "CityDialogs.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "CityList.h"
#include "Controls.h"
#include "CtrlNotify.h"
#include "DialogTemplates.h"
#include "MsgBox.h"
#include "Registry.h"
#include "SiteDlgStrings.h"
#include "ui_7006_EdtCty.h"
#include "ui_7007_AddCty.h"
#include "ui_7008_EdtFld.h"

AFX_DIALOG_TEMPLATE(7006, Dlg7006)
AFX_DIALOG_TEMPLATE(7007, Dlg7007)
AFX_DIALOG_TEMPLATE(7008, Dlg7008)

// ---------------------------------------------------------------- shared field rules

bool SiteCityFieldCheck(UINT which, double value, UINT& message, double& corrected)
{
    // The table is indexed by the kCheck* enum, so its rows must keep that order. With highOpen
    // the upper limit itself is refused: 60 minutes fail but 59.99 pass, whereas 180 degrees pass.
    struct Rule {
        double low, high;
        bool highOpen;
        UINT message;
        double above, below;
    };
    static const Rule rules[] = {
        {0, 180, false, IDS_SITE_LNG_RANGE, 0, 0},           {0, 60, true, IDS_SITE_MIN_RANGE, 0, 0},
        {0, 90, false, IDS_SITE_LAT_RANGE, 0, 0},            {0, 60, true, IDS_SITE_MIN_RANGE, 0, 0},
        {-100, 10000, false, IDS_SITE_ALT_RANGE_CITY, 10000, -100}, {0, 14, false, IDS_SITE_TZ_RANGE, 0, 0},
        {0, 59, false, IDS_SITE_TZMIN_RANGE, 0, 0},
    };
    // An index without a rule counts as valid, and message and corrected stay untouched, as they
    // do for a good value.
    if (which >= std::size(rules)) return false;
    const Rule& r = rules[which];
    const bool above = r.highOpen ? value >= r.high : value > r.high;
    const bool below = value < r.low;
    if (!above && !below) return false;
    message = r.message;
    // Altitude is pulled to the limit it crossed, so 12000 becomes 10000 and -150 becomes -100;
    // the other fields go back to 0, so 200 degrees of longitude become 0.
    corrected = above ? r.above : r.below;
    return true;
}

// All fields are read into v, but only the one named by id is checked. A true result means v no
// longer matches the controls, and the caller has to write it back.
bool SiteCityFieldChanged(CWnd* dialog, const SiteFieldIds& ids, UINT id, SiteFieldValues& v)
{
    CString text;
    dialog->GetDlgItemText(id, text);
    // Someone typing 12.5 passes through "12." and perhaps an empty field. Reading or rewriting at
    // that moment would disturb the typing, so v keeps its former values until the next change.
    if ((id == ids.lngMin || id == ids.latMin) && (text.IsEmpty() || text.Right(1) == ".")) return false;
    SiteReadFields(dialog, ids, v);
    struct Slot {
        UINT id;
        UINT which;
        double value;
    };
    const Slot fields[] = {
        {ids.lngDeg, kCheckLngDeg, double(v.lngDeg)}, {ids.lngMin, kCheckLngMin, v.lngMin},
        {ids.latDeg, kCheckLatDeg, double(v.latDeg)}, {ids.latMin, kCheckLatMin, v.latMin},
        {ids.alt, kCheckAlt, double(v.alt)},          {ids.tzHour, kCheckTzHour, double(v.tzHour)},
        {ids.tzMin, kCheckTzMin, double(v.tzMin)},
    };
    for (const Slot& s : fields) {
        // An id that belongs to no slot runs through the loop and ends as "nothing corrected".
        if (s.id != id) continue;
        UINT message = 0;
        double fixed = 0;
        if (!SiteCityFieldCheck(s.which, s.value, message, fixed)) return false;
        AfxMessageBox(SiteDlgString(message), MB_OK | MB_ICONEXCLAMATION);
        switch (s.which) {
        case kCheckLngDeg: v.lngDeg = int(fixed); break;
        case kCheckLngMin: v.lngMin = fixed; break;
        case kCheckLatDeg: v.latDeg = int(fixed); break;
        case kCheckLatMin: v.latMin = fixed; break;
        case kCheckAlt: v.alt = int(fixed); break;
        case kCheckTzHour: v.tzHour = int(fixed); break;
        default: v.tzMin = int(fixed); break;
        }
        return true;
    }
    return false;
}

// The step is in units of the field: one degree, metre, hour or time zone minute, but a tenth of
// an arc minute. Values stop at their limits and nothing carries into the neighbouring field.
bool SiteCitySpin(UINT spinIndex, int step, SiteFieldValues& v)
{
    // Rounding to whole tenths keeps binary fractions from piling up over many clicks. 12.3 with
    // step 1 gives 12.4; 59.9 with step 1 gives 60.0 and is clamped back to 59.9.
    auto minutes = [](double m, int step) { return std::clamp(std::round((m + step * 0.1) * 10.0) / 10.0, 0.0, 59.9); };
    switch (spinIndex) {
    case 0: v.lngDeg = std::clamp(v.lngDeg + step, 0, 180); break;
    case 1: v.lngMin = minutes(v.lngMin, step); break;
    case 2: v.latDeg = std::clamp(v.latDeg + step, 0, 90); break;
    case 3: v.latMin = minutes(v.latMin, step); break;
    case 4: v.alt = std::clamp(v.alt + step, -100, 10000); break;
    case 5: v.tzHour = std::clamp(v.tzHour + step, 0, 14); break;
    case 6: v.tzMin = std::clamp(v.tzMin + step, 0, 59); break;
    default: return false;
    }
    return true;
}

// The string numbered sectionId + 1 names the entry within the section, so the two string ids must
// stay adjacent.
void SiteRestorePlacement(CWnd* dialog, UINT sectionId)
{
    CRegistry::Read(SiteDlgString(sectionId), SiteDlgString(sectionId + 1), dialog);
}

void SiteStorePlacement(CWnd* dialog, UINT sectionId)
{
    CRegistry::Write(SiteDlgString(sectionId), SiteDlgString(sectionId + 1), dialog);
}

namespace {
// A name the list can store, or a message and false.
bool NameAccepted(const CString& name)
{
    const CString problem = CityNameProblem(name);
    if (problem.IsEmpty()) return true;
    AfxMessageBox(problem, MB_OK | MB_ICONEXCLAMATION);
    return false;
}
}  // namespace

// ---------------------------------------------------------------- CAddCty

CAddCty::CAddCty(CWnd* parent) : CVelDialog(IDD, parent) {}
CAddCty::CAddCty(CCorVel* chart, CWnd* parent) : CVelDialog(chart, IDD, parent) {}

// The base class call comes first because the radio buttons must exist before one is checked.
BOOL CAddCty::OnInitDialog()
{
    CVelDialog::OnInitDialog();
    SiteRestorePlacement(this, IDS_SITE_SECTION_ADDCITY);
    CheckRadioButton(IDC_ADD_CITY, IDC_ADD_FOLDER, m_nKind == 1 ? IDC_ADD_FOLDER : IDC_ADD_CITY);
    AttachControls();
    return TRUE;
}

// m_nKind changes only here, so after a cancel the caller still sees the value it set.
void CAddCty::OnOK()
{
    m_nKind = IsDlgButtonChecked(IDC_ADD_FOLDER) ? 1 : 0;
    SiteStorePlacement(this, IDS_SITE_SECTION_ADDCITY);
    EndDialog(IDOK);
}

// ---------------------------------------------------------------- CEdtCty

const SiteFieldIds CEdtCty::kIds = {IDC_LNG_HEMI, IDC_LNG_DEG, IDC_LNG_MIN, IDC_LAT_HEMI, IDC_LAT_DEG,
                                    IDC_LAT_MIN,  IDC_ALT,     IDC_TZ_SIGN, IDC_TZ_HOUR,  IDC_TZ_MIN};

BEGIN_MESSAGE_MAP(CEdtCty, CVelDialog)
    ON_EN_CHANGE(IDC_LNG_DEG, OnChangeLngDeg)
    ON_EN_CHANGE(IDC_LNG_MIN, OnChangeLngMin)
    ON_EN_CHANGE(IDC_LAT_DEG, OnChangeLatDeg)
    ON_EN_CHANGE(IDC_LAT_MIN, OnChangeLatMin)
    ON_EN_CHANGE(IDC_ALT, OnChangeAlt)
    ON_EN_CHANGE(IDC_TZ_HOUR, OnChangeTzHour)
    ON_EN_CHANGE(IDC_TZ_MIN, OnChangeTzMin)
    ON_NOTIFY_RANGE(UDN_DELTAPOS, IDC_SPIN_FIRST, IDC_SPIN_LAST, OnSpin)
END_MESSAGE_MAP()

CEdtCty::CEdtCty(CWnd* parent) : CVelDialog(IDD, parent) {}
CEdtCty::CEdtCty(CCorVel* chart, CWnd* parent) : CVelDialog(chart, IDD, parent) {}

// The controls are filled one at a time, and each write can raise a change message. Without
// m_bWriting the handler would read the controls not yet filled back into m_Fields and lose the
// values still to be shown.
BOOL CEdtCty::OnInitDialog()
{
    CVelDialog::OnInitDialog();
    SiteRestorePlacement(this, IDS_SITE_SECTION_EDITCITY);
    m_bWriting = true;
    SetDlgItemText(IDC_NAME, m_strName);
    SiteWriteFields(this, kIds, m_Fields, "%4.1f");
    m_bWriting = false;
    AttachControls();
    return TRUE;
}

// Fields are rewritten only after a correction; rewriting them on each keystroke would reformat
// the number under the cursor.
void CEdtCty::OnChangeEdit(UINT id)
{
    if (m_bWriting) return;
    if (!SiteCityFieldChanged(this, kIds, id, m_Fields)) return;
    m_bWriting = true;
    SiteWriteFields(this, kIds, m_Fields, "%4.1f");
    m_bWriting = false;
}

// A result of 1 refuses the spin control's own position change, since the value is kept in
// m_Fields. The controls are read first so that typed numbers are not lost.
void CEdtCty::OnSpin(NMHDR* header, LRESULT* result)
{
    *result = 1;
    SiteReadFields(this, kIds, m_Fields);
    const int step = reinterpret_cast<NMUPDOWN*>(header)->iDelta <= 0 ? 1 : -1;
    // The spin ids run in the order of the cases in SiteCitySpin: 13984 minus 13980 gives 4, the
    // altitude.
    if (!SiteCitySpin(static_cast<UINT>(header->idFrom) - IDC_SPIN_FIRST, step, m_Fields)) return;
    m_bWriting = true;
    SiteWriteFields(this, kIds, m_Fields, "%4.1f");
    m_bWriting = false;
}

// Checks the site as a whole, which the checks on single fields cannot do, and gathers all
// complaints into one message. m_strName is set only when nothing is left to complain about.
void CEdtCty::OnOK()
{
    SiteReadFields(this, kIds, m_Fields);
    CString name;
    GetDlgItemText(IDC_NAME, name);
    if (!NameAccepted(name)) return;
    const SiteFieldValues& v = m_Fields;
    CString problems;
    // Degrees and minutes are joined before the test. 180 degrees and 30 minutes pass field by
    // field, but together make 180.5 and are refused; likewise a zone of 14 hours 30 minutes makes
    // 14.5.
    const double lng = v.lngDeg + v.lngMin / 60.0;
    const double lat = v.latDeg + v.latMin / 60.0;
    const double zone = v.tzHour + v.tzMin / 60.0;
    if (lng < 0.0 || lng > 180.0) problems += SiteDlgString(IDS_SITE_CHECK_LNG);
    if (v.lngMin < 0 || v.lngMin > 59.9) problems += SiteDlgString(IDS_SITE_CHECK_LNG_MIN);
    if (lat < 0.0 || lat > 90.0) problems += SiteDlgString(IDS_SITE_CHECK_LAT);
    if (v.latMin < 0 || v.latMin > 59.9) problems += SiteDlgString(IDS_SITE_CHECK_LAT_MIN);
    if (v.alt < -20 || v.alt > 9999) problems += SiteDlgString(IDS_SITE_CHECK_ALT);
    if (zone < 0 || zone > 14) problems += SiteDlgString(IDS_SITE_CHECK_TZ);
    if (v.tzMin < 0 || v.tzMin > 59) problems += SiteDlgString(IDS_SITE_CHECK_TZ_MIN);
    if (!problems.IsEmpty()) {
        AfxMessageBox(problems, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    m_strName = name;
    SiteStorePlacement(this, IDS_SITE_SECTION_EDITCITY);
    EndDialog(IDOK);
}

// ---------------------------------------------------------------- CEdtFld

CEdtFld::CEdtFld(CWnd* parent) : CVelDialog(IDD, parent) {}
CEdtFld::CEdtFld(CCorVel* chart, CWnd* parent) : CVelDialog(chart, IDD, parent) {}

BOOL CEdtFld::OnInitDialog()
{
    CVelDialog::OnInitDialog();
    SiteRestorePlacement(this, IDS_SITE_SECTION_EDITFOLDER);
    m_edtName.Attach(IDC_NAME, this);
    SetDlgItemText(IDC_NAME, m_strName);
    AttachControls();
    return TRUE;
}

// A name refused by NameAccepted leaves m_strName as it was and the dialog open for another try.
void CEdtFld::OnOK()
{
    CString name;
    GetDlgItemText(IDC_NAME, name);
    if (!NameAccepted(name)) return;
    m_strName = name;
    SiteStorePlacement(this, IDS_SITE_SECTION_EDITFOLDER);
    EndDialog(IDOK);
}
