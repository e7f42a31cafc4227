/*
 * Converts between a site held as signed decimal degrees and the separate controls of the dialogs.
 * SetSite splits a place into degrees, minutes and hemisphere; SiteWriteFields shows such a set of
 * values and SiteReadFields collects one again, tidying typed integers on the way. Both directions
 * compare texts before setting a control, so an edit in progress is disturbed only when its text
 * really has to change. The default site leaves here as decimal text in the registry.
 */
#include "SiteFields.h"

#include <cmath>
#include <algorithm>
#include <cstdlib>

#include "Controls.h"
#include "Registry.h"
#include "SiteDlgStrings.h"
#include "Wnd.h"
#include "FwNumbers.h"

void SiteFieldValues::SetSite(double longitude, double latitude, double altitude, double zone, bool roundZone)
{
    // -100 becomes 260 here and then 100 west below; exactly 180, and -180 too, ends as 180 east.
    if (longitude < 0) longitude += 360.0;
    if (longitude > 180.0) {
        ew = 1;
        longitude = 360.0 - longitude;
    } else {
        ew = 0;
    }
    // Minutes that the fields would show as 60 (at their tenth of a minute) carry into the degree.
    const auto split = [](double degrees, int& whole, double& minutes) {
        whole = static_cast<int>(degrees);
        minutes = (degrees - whole) * 60.0;
        if (minutes >= 59.95) {
            ++whole;
            minutes = 0.0;
        }
    };
    split(longitude, lngDeg, lngMin);
    ns = latitude < 0 ? 1 : 0;
    split(std::fabs(latitude), latDeg, latMin);
    // The fraction is cut toward zero: -20.7 becomes -20.
    alt = static_cast<int>(altitude);
    if (zone == 9999.0) return;
    tzSign = zone < 0 ? 1 : 0;
    const double z = std::fabs(zone);
    tzHour = static_cast<int>(z);
    // The 1e-9 makes up for binary fractions that fall just short of a whole minute: 5.1 hours
    // leaves about 5.99999999999998 minutes, which would otherwise be cut to 5 instead of 6.
    tzMin = static_cast<int>((z - tzHour) * 60.0 + (roundZone ? 0.5 : 1e-9));
    // Rounding can reach a full hour: 5.995 hours gives 59.7 + 0.5, cut to 60, and so 6 hours 0
    // minutes.
    if (tzMin >= 60) {
        tzMin -= 60;
        ++tzHour;
    }
}

CString SiteCleanInteger(const CString& text, bool sign)
{
    std::string out;
    bool negative = false;
    for (char c : text.str()) {
        // Signs count only before the first digit. A lone "-" passes through, which lets a
        // negative number be typed from its sign on.
        if (c >= '0' && c <= '9') out += c;
        else if (sign && (c == '-' || c == '+') && out.empty() && !negative) negative = c == '-';
    }
    // Stops one digit before the end, so "000" becomes "0" and an empty text stays empty.
    size_t zeros = 0;
    while (zeros + 1 < out.size() && out[zeros] == '0') ++zeros;
    out.erase(0, zeros);
    return CString((negative ? "-" : "") + out);
}

namespace {

CString Text(CWnd* dialog, UINT id)
{
    CString text;
    dialog->GetDlgItemText(id, text);
    return text;
}

void Put(CWnd* dialog, UINT id, const CString& text)
{
    if (Text(dialog, id) != text) dialog->SetDlgItemText(id, text);
}

int ReadInteger(CWnd* dialog, UINT id, bool sign)
{
    const CString text = Text(dialog, id);
    const CString clean = SiteCleanInteger(text, sign);
    if (clean != text) {
        // Keep the caret where the typing was, less the characters removed.
        auto* edit = dynamic_cast<CEdit*>(dialog->GetDlgItem(id));
        int start = 0, end = 0;
        if (edit) edit->GetSel(start, end);
        dialog->SetDlgItemText(id, clean);
        // "0x3" becomes "3", two characters shorter, so a caret at 3 goes to 1.
        const int removed = text.GetLength() - clean.GetLength();
        if (edit) edit->SetSel(std::max(start - removed, 0), std::max(end - removed, 0));
    }
    const int value = std::atoi(clean);
    return !sign && value < 0 ? 0 : value;
}

}  // namespace

void SiteReadFields(CWnd* dialog, const SiteFieldIds& ids, SiteFieldValues& v)
{
    // The second button of each radio pair must have the id right after the first: west, south and
    // minus are found as east, north and plus + 1.
    v.ew = dialog->IsDlgButtonChecked(ids.east + 1) ? 1 : 0;
    v.ns = dialog->IsDlgButtonChecked(ids.north + 1) ? 1 : 0;
    v.tzSign = dialog->IsDlgButtonChecked(ids.tzPlus + 1) ? 1 : 0;
    v.lngDeg = ReadInteger(dialog, ids.lngDeg, false);
    v.lngMin = FwAtof(Text(dialog, ids.lngMin));
    v.latDeg = ReadInteger(dialog, ids.latDeg, false);
    v.latMin = FwAtof(Text(dialog, ids.latMin));
    v.alt = ReadInteger(dialog, ids.alt, true);
    v.tzHour = ReadInteger(dialog, ids.tzHour, false);
    v.tzMin = ReadInteger(dialog, ids.tzMin, false);
}

void SiteWriteFields(CWnd* dialog, const SiteFieldIds& ids, const SiteFieldValues& v, const char* minuteFormat)
{
    dialog->CheckRadioButton(ids.east, ids.east + 1, ids.east + (v.ew ? 1 : 0));
    dialog->CheckRadioButton(ids.north, ids.north + 1, ids.north + (v.ns ? 1 : 0));
    dialog->CheckRadioButton(ids.tzPlus, ids.tzPlus + 1, ids.tzPlus + (v.tzSign ? 1 : 0));
    CString text;
    text.Format("%d", v.lngDeg);
    Put(dialog, ids.lngDeg, text);
    text.Format(minuteFormat, v.lngMin);
    Put(dialog, ids.lngMin, text);
    text.Format("%d", v.latDeg);
    Put(dialog, ids.latDeg, text);
    text.Format(minuteFormat, v.latMin);
    Put(dialog, ids.latMin, text);
    text.Format("%d", v.alt);
    Put(dialog, ids.alt, text);
    text.Format("%d", v.tzHour);
    Put(dialog, ids.tzHour, text);
    text.Format("%d", v.tzMin);
    Put(dialog, ids.tzMin, text);
}

CString SiteDefaultQuestion(const SiteFieldValues& v)
{
    CString text;
    // The arguments must match the string's printf form in order and type: the minutes of arc are
    // doubles, the other numbers ints.
    text.Format(SiteDlgString(IDS_SITE_ASK_DEFAULT), v.ew ? "西経" : "東経", v.lngDeg, v.lngMin,
                v.ns ? "南緯" : "北緯", v.latDeg, v.latMin, v.alt, v.tzSign ? "-" : "+", v.tzHour, v.tzMin);
    return text;
}

void SiteStoreDefault(double longitude, double latitude, double altitude, double zone)
{
    CString location;
    location.Format("location(%f, %f, %f)", longitude, latitude, altitude);
    CRegistry::Write("Default", "location", location);
    CString text;
    text.Format("%f", zone);
    CRegistry::Write("Default", "time.timezone", text);
}
