// The search's coordinate kind: six systems, typed sexagesimal fields with spins, conversion on a
// system change and the coordinate constructor handed to the centring.
#include <cstdlib>

#include "ChartReply.h"
#include "FindCoordinates.h"
#include "FindDlg.h"
#include "FindStrings.h"
#include "MsgBox.h"
#include "FwNumbers.h"

namespace {

// Keeps three copies of one sky position in step: the numbers stored in m_Choices, the text in the
// edit fields, and a tagAD in degrees used for conversion and search. SetObjectTypeCoordinates
// rebuilds the position from the stored numbers and SetCoordinateValue writes it to the fields.
// Reading goes the other way, through ReadCoordinateFields and GetDialogCoordinatesValue, which
// also checks the values. A system change reads under the old system, converts, and writes under
// the new one. The search reads the fields the same way before it builds its text.
const int kSystemRadios[6] = {1021, 1022, 1020, 1019, 1023, 1026};

struct SpinField {
    int spin, edit;
};
// Pairs each spin with the edit it steps; OnDeltaposCoordSpin finds the edit by searching this
// table for the spin's id.
const SpinField kSpins[6] = {{1029, 1027}, {1033, 1031}, {1081, 1080}, {1012, 1010}, {1016, 1015}, {1084, 1083}};

}  // namespace

void CFindDlg::SetObjectTypeCoordinates()
{
    for (const SpinField& s : kSpins) {
        if (CSpinButtonCtrl* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(s.spin))) {
            spin->SetRange32(0, 10000);
            // The spin's own position is not a coordinate. It starts midway, with room both ways,
            // because the handler takes only the direction from it and reads the number from the
            // edit.
            spin->SetPos32(5000);
        }
    }
    if (CEdit* e = static_cast<CEdit*>(GetDlgItem(1010))) e->LimitText(2);
    if (CEdit* e = static_cast<CEdit*>(GetDlgItem(1015))) e->LimitText(2);
    if (CEdit* e = static_cast<CEdit*>(GetDlgItem(1083))) e->LimitText(4);
    // An unknown stored system falls back to 1021. The system pointer below is used without a null
    // check, so 1021 has to stay a known system.
    if (!FindCoordSystemOf(m_Choices.coordinates)) m_Choices.coordinates = 1021;
    for (int radio : kSystemRadios)
        if (CButton* b = static_cast<CButton*>(GetDlgItem(radio))) b->SetCheck(radio == m_Choices.coordinates);
    const FindCoordSystem* system = FindCoordSystemOf(m_Choices.coordinates);
    tagAD position{};
    position.a = m_Choices.coordRaHour + m_Choices.coordRaMinute / 60.0 + m_Choices.coordRaSecond / 3600.0;
    // Hour fields become degrees, 15 to the hour: 5 h 30 m 0 s is 5.5, then 82.5.
    if (system->hours) position.a *= 15.0;
    position.b = m_Choices.coordDecDeg + m_Choices.coordDecMinute / 60.0 + m_Choices.coordDecSecond / 3600.0;
    // The sign is applied after the three parts are added, so it covers minutes and seconds too:
    // 5, 30, 0 with minus is -5.5, not -4.5.
    if (m_Choices.coordDecSign == 1014) position.b = -position.b;
    SetCoordinateValue(position, system->code);
    // Set last, because OnFindCoordSystem ignores clicks until the fields hold a position it can
    // convert.
    m_bCoordReady = true;
}

// Splits the position for the given system code and writes edits, sign buttons, stored choices and
// labels together, so that a later read starts from matching values.
void CFindDlg::SetCoordinateValue(const tagAD& position, int code)
{
    const FindCoordFields f = FindCoordSplit(position, code);
    if (CButton* b = static_cast<CButton*>(GetDlgItem(1018))) b->SetCheck(!f.negative);
    if (CButton* b = static_cast<CButton*>(GetDlgItem(1014))) b->SetCheck(f.negative);
    m_Choices.coordDecSign = f.negative ? 1014 : 1018;
    SetDlgItemInt(1010, f.secondDeg);
    SetDlgItemInt(1015, f.secondMinute);
    SetDlgItemInt(1083, f.secondSecond);
    m_Choices.coordDecDeg = f.secondDeg;
    m_Choices.coordDecMinute = f.secondMinute;
    m_Choices.coordDecSecond = f.secondSecond;
    const FindCoordSystem* system = FindCoordSystemOfCode(code);
    SetDlgItemInt(1027, f.firstWhole);
    SetDlgItemInt(1031, f.firstMinute);
    CString seconds;
    // Hour systems show seconds to a tenth, the others whole. The stored value keeps what the
    // split returned until the fields are next read.
    seconds.Format(!system || system->hours ? "%.1f" : "%.0f", f.firstSecond);
    SetDlgItemText(1080, seconds);
    m_Choices.coordRaHour = f.firstWhole;
    m_Choices.coordRaMinute = f.firstMinute;
    m_Choices.coordRaSecond = f.firstSecond;
    SetCoordinateLabels(system ? system->radio : 1021);
}

void CFindDlg::SetCoordinateLabels(int radio)
{
    const FindCoordSystem* system = FindCoordSystemOf(radio);
    // An unknown radio is labelled as an hour system, the same fallback SetCoordinateValue uses
    // for its seconds format.
    const bool hours = !system || system->hours;
    UINT first = 15642, second = 15618;
    if (radio == 1019) first = 15641, second = 15617;
    if (radio == 1023) first = 15640, second = 15616;
    if (radio == 1026) first = 15615, second = 15639;
    SetDlgItemText(1030, FindString(first));
    SetDlgItemText(1013, FindString(second));
    SetDlgItemText(1028, hours ? CString("h") : FindString(15643));
    SetDlgItemText(1032, hours ? CString("m") : FindString(15644));
    SetDlgItemText(1082, hours ? CString("s") : FindString(15700));
    // Two characters hold the hours, three hold degrees such as 359.
    if (CEdit* e = static_cast<CEdit*>(GetDlgItem(1027))) e->LimitText(hours ? 2 : 3);
    if (CEdit* e = static_cast<CEdit*>(GetDlgItem(1031))) e->LimitText(2);
    if (CEdit* e = static_cast<CEdit*>(GetDlgItem(1080))) e->LimitText(hours ? 5 : 4);
    for (int id : {1018, 1014})
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(TRUE);
}

void CFindDlg::ReadCoordinateFields()
{
    auto number = [&](int id) {
        CString text;
        GetDlgItemText(id, text);
        // atoi gives 0 for an empty or non-numeric field, so a blank field counts as zero.
        return std::atoi(text);
    };
    m_Choices.coordRaHour = number(1027);
    m_Choices.coordRaMinute = number(1031);
    CString seconds;
    GetDlgItemText(1080, seconds);
    m_Choices.coordRaSecond = FwAtof(seconds);
    m_Choices.coordDecDeg = number(1010);
    m_Choices.coordDecMinute = number(1015);
    m_Choices.coordDecSecond = number(1083);
}

// Returns 0 and fills the position when the fields are valid, otherwise the string id of the
// message to show. As a side effect it stores the typed numbers in m_Choices.
int CFindDlg::GetDialogCoordinatesValue(tagAD* position)
{
    ReadCoordinateFields();
    FindCoordFields f;
    f.firstWhole = m_Choices.coordRaHour;
    f.firstMinute = m_Choices.coordRaMinute;
    f.firstSecond = m_Choices.coordRaSecond;
    const CButton* minus = static_cast<CButton*>(GetDlgItem(1014));
    // The sign comes from the button, since a number alone could not express minus 0 degrees 30
    // minutes.
    f.negative = minus && minus->GetCheck();
    f.secondDeg = m_Choices.coordDecDeg;
    f.secondMinute = m_Choices.coordDecMinute;
    f.secondSecond = m_Choices.coordDecSecond;
    return FindCoordCheck(f, m_Choices.coordinates, position);
}

void CFindDlg::OnFindCoordSystem(UINT id)
{
    const int radio = static_cast<int>(id);
    const FindCoordSystem* to = FindCoordSystemOf(radio);
    if (!to || radio == m_Choices.coordinates || !m_bCoordReady) return;
    const FindCoordSystem* from = FindCoordSystemOf(m_Choices.coordinates);
    tagAD position{};
    // The fields must be read before m_Choices.coordinates changes, because the check interprets
    // them under that system.
    const bool valid = from && GetDialogCoordinatesValue(&position) == 0;
    m_Choices.coordinates = radio;
    if (valid) {
        tagAD result{};
        if (Coordinates(&m_Time, from->code, &position, to->code, &result)) SetCoordinateValue(result, to->code);
    } else {
        // Invalid input is not converted: the typed numbers stay and just the labels and length
        // limits change.
        SetCoordinateLabels(radio);
    }
}

void CFindDlg::OnFindCoordDecPlus() { m_Choices.coordDecSign = 1018; }
void CFindDlg::OnFindCoordDecMinus() { m_Choices.coordDecSign = 1014; }

void CFindDlg::OnDeltaposCoordSpin(NMHDR* nmhdr, LRESULT* result)
{
    *result = 0;
    const auto* updown = reinterpret_cast<NMUPDOWN*>(nmhdr);
    const bool up = updown->iDelta > 0;
    const int spin = static_cast<int>(nmhdr->idFrom);
    const FindCoordLimits limits = FindCoordLimitsOf(m_Choices.coordinates);
    for (const SpinField& s : kSpins) {
        if (s.spin != spin) continue;
        CString text;
        GetDlgItemText(s.edit, text);
        // Tenths need the text itself, since atoi would turn 12.5 into 12.
        if (s.edit == 1080 && limits.secondsInTenths) {
            SetDlgItemText(s.edit, FindCoordStepTenths(text, up));
            return;
        }
        // 59 suits the minute fields and the second axis' seconds; the three exceptions follow.
        int high = 59;
        if (s.edit == 1027) high = limits.firstWholeMax;
        if (s.edit == 1080) high = limits.firstSecondMax;
        if (s.edit == 1010) high = 90;
        CString out;
        out.Format("%d", FindCoordStep(std::atoi(text), up, 0, high));
        SetDlgItemText(s.edit, out);
        return;
    }
}

BOOL CFindDlg::FindTheObjectCoordinates()
{
    tagAD position{};
    const int message = GetDialogCoordinatesValue(&position);
    // A non-zero result is already the string id of the message, so it is shown directly and the
    // search does not start.
    if (message) {
        AfxMessageBox(FindString(message), MB_OK | MB_ICONINFORMATION);
        return FALSE;
    }
    return DoFind(FindCoordSearchText(m_Choices.coordinates, position), "", FindString(15657));
}
