// The observing sites: an ordered list with one current site, kept in the "Location" section.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Cat.h"
#include "ObsctlStrings.h"
#include "Registry.h"

namespace {

const char kLocationSection[] = "Location";
// What the current-site coordinates read as when there is no current site.
constexpr double kNoSite = -99.0;
// GetNewObsName tries the counters 1 to this.
constexpr int kNewNameTries = 100;

CString ItemName(int index)
{
    CString name;
    name.Format("item%03d", index);
    return name;
}

// The numbers below count of the site values in the section, in ascending order.
std::vector<int> StoredItemNumbers(int count)
{
    std::vector<int> numbers;
    for (const CString& name : CRegistry::GetValueNames(kLocationSection)) {
        if (name.GetLength() < 5 || name.Left(4).CompareNoCase("item") != 0) continue;
        const CString digits = name.Mid(4);
        if (digits.GetLength() > 9 || digits.SpanIncluding("0123456789") != digits) continue;
        const int number = std::atoi(digits);
        // Only the spelling the list writes (item007, item1234) names a site.
        if (number < count && ItemName(number).CompareNoCase(name) == 0) numbers.push_back(number);
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

}  // namespace

int CCat::GetObsItemCount() const
{
    return static_cast<int>(m_ObsList.size());
}

CString CCat::GetObsName(int index) const
{
    if (index < 0 || index >= GetObsItemCount()) return CString();
    return m_ObsList[static_cast<size_t>(index)].m_strName;
}

int CCat::GetObsItem(int index, CCatObsItem* out) const
{
    if (index < 0 || index >= GetObsItemCount() || !out) return 0;
    *out = m_ObsList[static_cast<size_t>(index)];
    return 1;
}

int CCat::UpdateObsItem(int index, CCatObsItem* item)
{
    if (index < 0 || index >= GetObsItemCount() || !item) return 0;
    m_ObsList[static_cast<size_t>(index)] = *item;
    return 1;
}

int CCat::AddObsItem(CCatObsItem* item)
{
    if (!item) return 0;
    m_ObsList.insert(m_ObsList.begin(), *item);
    m_nCurrentObs = 0;
    return 1;
}

int CCat::DeleteObsItem(int index)
{
    if (GetObsItemCount() <= 1 || index < 0 || index >= GetObsItemCount()) return 0;
    m_ObsList.erase(m_ObsList.begin() + index);
    if (m_nCurrentObs > 0) --m_nCurrentObs;
    return 1;
}

CString CCat::GetNewObsName() const
{
    const CString pattern = ObsctlString(IDS_CAT_NEW_SITE_NAME);
    for (int n = 1; n <= kNewNameTries; ++n) {
        CString name;
        name.Format(pattern, n);
        bool taken = false;
        for (const CCatObsItem& site : m_ObsList) {
            if (site.m_strName == name) {
                taken = true;
                break;
            }
        }
        if (!taken) return name;
    }
    return CString();
}

int CCat::SetCurrentObs(int index)
{
    // An index outside the list would make every site query answer -99 (and the telescope be sent to
    // nowhere), so it is refused.
    if (index < 0 || index >= GetObsItemCount()) return 0;
    m_nCurrentObs = index;
    return 1;
}

double CCat::GetCurrentObsLng() const
{
    if (m_nCurrentObs < 0 || m_nCurrentObs >= GetObsItemCount()) return kNoSite;
    return m_ObsList[static_cast<size_t>(m_nCurrentObs)].m_dLongitude;
}

double CCat::GetCurrentObsLat() const
{
    if (m_nCurrentObs < 0 || m_nCurrentObs >= GetObsItemCount()) return kNoSite;
    return m_ObsList[static_cast<size_t>(m_nCurrentObs)].m_dLatitude;
}

double CCat::GetCurrentObsAlt() const
{
    if (m_nCurrentObs < 0 || m_nCurrentObs >= GetObsItemCount()) return kNoSite;
    return m_ObsList[static_cast<size_t>(m_nCurrentObs)].m_dAltitude;
}

double CCat::GetCurrentObsTz() const
{
    if (m_nCurrentObs < 0 || m_nCurrentObs >= GetObsItemCount()) return kNoSite;
    return m_ObsList[static_cast<size_t>(m_nCurrentObs)].m_dTimezone;
}

void CCat::UpdateObsListReg(BOOL save)
{
    if (save) {
        for (int i = 0; i < GetObsItemCount(); ++i) {
            CRegistry::Write(kLocationSection, ItemName(i), m_ObsList[static_cast<size_t>(i)].MakeRegString());
        }
        CRegistry::Write(kLocationSection, "Count", GetObsItemCount());
        CRegistry::Write(kLocationSection, "Current", m_nCurrentObs);
        return;
    }

    m_ObsList.clear();
    const int count = CRegistry::Read(kLocationSection, "Count", 0);
    const int storedCurrent = CRegistry::Read(kLocationSection, "Current", 0);
    int current = 0;
    // A missing value in the numbering skips that number only: every site that is stored is kept, and the
    // current site stays the same site. Only the numbers that are stored are visited, so a damaged count
    // costs nothing.
    for (const int i : StoredItemNumbers(count)) {
        CString text;
        if (!CRegistry::Read(kLocationSection, ItemName(i), "", &text)) continue;
        if (i == storedCurrent) current = GetObsItemCount();
        m_ObsList.emplace_back(text);
    }
    if (m_ObsList.empty()) m_ObsList.emplace_back(ObsctlString(IDS_CAT_FIRST_SITE));
    m_nCurrentObs = current;
}
