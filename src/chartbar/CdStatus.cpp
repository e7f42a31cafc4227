/*
 * Holds the click text options with their defaults and moves them to and from the registry. Load
 * and Save both run RegistryIO, whose single list of fields and entry names serves the two
 * directions; its load argument picks reading or writing. The constructor's values matter to Load,
 * since each field's present value is passed as the default of its own read.
 */
#include "CdStatus.h"

#include "Registry.h"
#include "Resources.h"

namespace {

constexpr unsigned kSectionId = 2431;

CString Section()
{
    // The section name comes from the string resources; the fixed name stands in when that string
    // is empty, so entries are not filed under an empty section.
    CString section = AfxLoadString(kSectionId);
    return section.IsEmpty() ? CString("ClickData") : section;
}

}  // namespace

CCdStatus::CCdStatus()
    : m_nAltSpan(0),
      m_nAltCenter(0),
      m_bAltMag(0),
      m_nPrecision(0),
      m_bIgnoreErase(1),
      m_bCnsInfo(1),
      m_bStarDetails(1),
      m_bDispMag(1),
      m_bDispEqt2000(1),
      m_bDispEqt1950(1),
      m_bDispEqtDate(1),
      m_bDispEcl(1),
      m_bDispGal(1),
      m_bDispHrz(1),
      m_bDispHrzOrgSouth(1),
      m_bDispRiseSet(1),
      m_bDispAzmth(1),
      m_bDispDeltaEqt(1),
      m_bDispDistR(1),
      m_bSmallBodyDetails(1),
      m_bDispNameOnBar(0),
      m_bDispComment(1)
{
}

void CCdStatus::Load()
{
    RegistryIO(TRUE);
}

void CCdStatus::Save()
{
    RegistryIO(FALSE);
    // This second copy, written as the text TRUE or FALSE under "Default", is not read back by
    // Load, which takes m_bCnsInfo from the "CnsInfo" entry.
    CRegistry::Write("Default", "ClickData.Constellation", m_bCnsInfo ? "TRUE" : "FALSE");
}

void CCdStatus::CDRegBool(int load, int* field, const char* name)
{
    const CString section = Section();
    // *field is both the default and the target, so Load should run on an object whose fields are
    // already set.
    if (load)
        CRegistry::Read(section, name, *field, field, CRegistry::flag);
    else
        CRegistry::Write(section, name, *field, CRegistry::flag);
}

void CCdStatus::CDRegInt(int load, int* field, const char* name)
{
    const CString section = Section();
    if (load)
        CRegistry::Read(section, name, *field, field, CRegistry::integer);
    else
        CRegistry::Write(section, name, *field, CRegistry::integer);
}

void CCdStatus::RegistryIO(int load)
{
    // A new option needs a line here and a default in the constructor. The entry names are the
    // stored format: renaming one cuts it off from the values saved before.
    CDRegBool(load, &m_bAltMag, "AltMag");
    CDRegInt(load, &m_nAltSpan, "AltSpan");
    CDRegInt(load, &m_nAltCenter, "AltCenter");
    CDRegInt(load, &m_nPrecision, "Precision");
    CDRegBool(load, &m_bIgnoreErase, "IgnoreErase");
    CDRegBool(load, &m_bCnsInfo, "CnsInfo");
    CDRegBool(load, &m_bStarDetails, "StarDetails");
    CDRegBool(load, &m_bDispAzmth, "DispAzmth");
    CDRegBool(load, &m_bDispDistR, "DispDistR");
    CDRegBool(load, &m_bDispDeltaEqt, "DispDeltaEqt");
    CDRegBool(load, &m_bDispEcl, "DispEcl");
    CDRegBool(load, &m_bDispEqt1950, "DispEqt1950");
    CDRegBool(load, &m_bDispEqtDate, "DispEqtDate");
    CDRegBool(load, &m_bDispEqt2000, "DispEqt2000");
    CDRegBool(load, &m_bDispGal, "DispGal");
    CDRegBool(load, &m_bDispHrz, "DispHrz");
    CDRegBool(load, &m_bDispHrzOrgSouth, "DispHrzOrgSouth");
    CDRegBool(load, &m_bDispRiseSet, "DispRiseSet");
    CDRegBool(load, &m_bDispMag, "DispMag");
    CDRegBool(load, &m_bSmallBodyDetails, "SmallBodyDetails");
    CDRegBool(load, &m_bDispNameOnBar, "DispNameOnBar");
    CDRegBool(load, &m_bDispComment, "DispComment");
}
