// The one-line short form of a clicked object and whether a comment may go with it.
#include "ChartBarText.h"
#include "CorVel.h"
#include "VelClickData.h"

namespace {

using chartbar::StartsNoCase;
using chartbar::Upper;

}  // namespace

// Classify must succeed first: it stores the reference in m_Object, which the GetCdfText methods
// read for their parameters and queries. Without an engine, without options or with an
// unclassified reference the result is empty.
CString CVelClickData::StkToCdf(CCorVel* engine, const CString& objectReply)
{
    int objectClass = -1;
    if (!engine || !m_pStatus || !Classify(objectReply, &objectClass)) return CString();
    switch (objectClass) {
    case kStar: return GetCdfTextStar(engine);
    // A bare position is named by its constellation only while the option m_bCnsInfo is on;
    // otherwise it has no short form.
    case kEquatorial: return m_pStatus->m_bCnsInfo ? GetCdfTextEqt(engine) : CString();
    case kConstellation: return GetCdfTextCons(engine);
    case kSolar: return GetCdfTextSolar(engine);
    case kDeepSky: return GetCdfTextDeepSky(engine);
    case kMagellan: return GetCdfTextMagellan(engine);
    case kSatellite: return GetCdfTextSatellite(engine);
    case kMeteor: return GetCdfTextMeteor(engine);
    case kAdfSystem:
    case kAdf: return GetCdfTextAdf(engine);
    case kAngleOfField: return GetCdfTextAngleOfField(engine);
    case kFieldOfView: return GetCdfTextFieldOfView(engine);
    default: return CString();
    }
}

// Parses into a local object, so m_Object keeps the reference of the last classified call. A
// reference whose class is not found gives TRUE, as does each class other than a star.
BOOL CVelClickData::IsCommentEnable(CCorVel*, const CString& objectReply)
{
    CStkString object(objectReply);
    int objectClass = -1;
    if (!object.TableSearchP(0, s_ObjectClasses, &objectClass) || objectClass != kStar) return TRUE;
    const CString kind = object.GetParamP(1).GetText();
    // A star is refused a comment when its parameter 1 begins with NO or XNO, whatever the case of
    // the letters.
    return !(StartsNoCase(kind, "NO") || StartsNoCase(kind, "XNO"));
}

CString CVelClickData::GetCdfTextStar(CCorVel* engine)
{
    if (StartsNoCase(m_Object.GetParamP(1).GetText(), "XNO")) return CString();
    const CString abbreviation = Query(engine, ".Constellation.Abbreviation");
    const CString bayer = Query(engine, ".BayerLetter");
    // The Bayer letter has precedence; the Flamsteed number is queried only when the letter is
    // empty.
    if (!bayer.IsEmpty()) return "STAR " + bayer + abbreviation;
    return "STAR " + Query(engine, ".FlamsteedNumber") + abbreviation;
}

CString CVelClickData::GetCdfTextEqt(CCorVel* engine)
{
    // Takes two queries: the constellation found for the position becomes the middle part of the
    // path that asks for its abbreviation.
    return "CONS " + Ask(engine, "Constellation." + Query(engine, ".Position.Constellation") + ".Abbreviation");
}

CString CVelClickData::GetCdfTextCons(CCorVel* engine)
{
    return "CONS " + Query(engine, ".Abbreviation");
}

CString CVelClickData::GetCdfTextSolar(CCorVel* engine)
{
    if (m_Object.SameP(1, "Sun")) return "SUN";
    if (m_Object.SameP(1, "Planet")) {
        // Must precede the planet's own name, because a moon's reference carries its planet too:
        // Solar.Planet.Jupiter.Satellite.Io has Jupiter as parameter 2 and Io as parameter 4, and
        // gives "IO".
        if (m_Object.SameP(3, "Satellite"))
            return m_Object.SameP(4, "Moon") ? CString("MOON") : Upper(m_Object.GetParamP(4).GetText());
        if (m_Object.SameP(2, "Earth")) return "MOON";
        return Upper(m_Object.GetParamP(2).GetText());
    }
    if (m_Object.SameP(1, "Comet")) return "COMET " + Query(engine, ".ID");
    if (m_Object.SameP(1, "MinorPlanet")) return "MINORPLANET " + Query(engine, ".ID");
    return CString();
}

CString CVelClickData::GetCdfTextDeepSky(CCorVel* engine)
{
    // The first 14 characters of the reply are dropped, and the next one selects the catalogue. A
    // remainder of "NGC7000" is shortened to "N7000", while "M31" stays as it is; other initials
    // give no short form.
    CString number = Query(engine, ".CatalogNumber").Mid(14);
    switch (number.GetAt(0)) {
    case 'M': break;
    case 'N': number.Replace("NGC", "N"); break;
    case 'I': number.Replace("IC", "I"); break;
    default: return CString();
    }
    return "NEBULA " + number;
}

CString CVelClickData::GetCdfTextMagellan(CCorVel*)
{
    if (m_Object.Same("MagellanicCloud.Large")) return "LMC";
    if (m_Object.Same("MagellanicCloud.Small")) return "SMC";
    return CString();
}

CString CVelClickData::GetCdfTextSatellite(CCorVel* engine)
{
    return "ASAT " + Query(engine, ".Number");
}

CString CVelClickData::GetCdfTextMeteor(CCorVel* engine)
{
    CString name = Query(engine, ".Name");
    // The suffix for "constellation" is removed wherever it occurs, so "しし座" becomes "しし".
    name.Replace("座", "");
    return "METEOR " + name;
}

CString CVelClickData::GetCdfTextAdf(CCorVel* engine)
{
    return "AD \"" + Query(engine, ".Name") + "\"";
}

CString CVelClickData::GetCdfTextAngleOfField(CCorVel*)
{
    return "\"FIELD PHOTO\"";
}

CString CVelClickData::GetCdfTextFieldOfView(CCorVel*)
{
    return "\"FIELD VIEW\"";
}
