/*
 * Builds the text shown for a clicked chart object by putting "?" queries to the chart engine.
 * GetText has Classify store the object's reference in m_Object and find its class, then calls the
 * method for that class, most of which end with the position lines of GetPosString. A line about a
 * running measurement is added last. Query depends on m_Object, so Classify has to run before it.
 * The options in m_pStatus decide which lines appear and how finely values are printed;
 * GetPlainName uses the same path to obtain a short name.
 */
#include "VelClickData.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "AngleMath.h"
#include "ChartCatalogs.h"
#include "ChartBarLog.h"
#include "ChartBarText.h"
#include "ChartQuote.h"
#include "CorVel.h"
#include "EphCalc.h"
#include "PathFmt.h"
#include "FwNumbers.h"

// Looked up with the first parameter of an object reference. Both spellings of the deep sky class
// lead to the same value, and the null name ends the search loop.
const tagNAMETABLE CVelClickData::s_ObjectClasses[] = {
    {"Star", kStar},
    {"Equatorial", kEquatorial},
    {"Constellation", kConstellation},
    {"Solar", kSolar},
    {"DeepSkyObject", kDeepSky},
    {"DeepSky", kDeepSky},
    {"MagellanicCloud", kMagellan},
    {"ArtificialSatellite", kSatellite},
    {"Meteor", kMeteor},
    {"AdfSystem", kAdfSystem},
    {"Adf", kAdf},
    {"AngleOfField", kAngleOfField},
    {"FieldOfView", kFieldOfView},
    {"Planet", kPlanet},
    {nullptr, 0},
};

namespace {

const char* const kCrLf = "\r\n";

using chartbar::StartsNoCase;

}  // namespace

CString CVelClickData::Ask(CCorVel* engine, const CString& path)
{
    // Object queries pass this check before they are sent, so text that is not an object reference
    // never becomes part of a statement here. The caller gets an empty reply instead. The engine
    // pointer is used unchecked; GetText tests it beforehand.
    if (!chart::ChartIsObjectRef(path.str())) {
        qCWarning(chartBarLog, "not sent to the chart, no object reference: %s", path.GetString());
        return CString();
    }
    return engine->Doit("? " + path);
}

CString CVelClickData::Query(CCorVel* engine, const char* suffix) const
{
    // The suffix brings its own leading dot, as in ".Magnitude".
    return Ask(engine, m_Object.GetText() + suffix);
}

double CVelClickData::Number(const CString& reply)
{
    return FwAtof(reply);
}

int CVelClickData::Mode(int wide) const
{
    // A nonzero m_nPrecision overrides wide. Otherwise a star's J2000 line is formatted with mode
    // 1 and its other coordinate lines with mode 2, because GetPosString passes wide on only for
    // J2000.
    if (m_pStatus->m_nPrecision) return 3;
    return wide ? 1 : 2;
}

CString CVelClickData::FormatHms(double value, int wide) const
{
    return CoordFormatRA(value, Mode(wide));
}

CString CVelClickData::FormatLong(double value, int wide) const
{
    return CoordFormatLongitude(value, Mode(wide));
}

CString CVelClickData::FormatLati(double value, int wide) const
{
    return CoordFormatLatitude(value, Mode(wide));
}

BOOL CVelClickData::Classify(const CString& objectReply, int* objectClass)
{
    // The chart also takes the short "Solar.Moon" for the Moon; the Moon's texts and names are read under its
    // full reference.
    m_Object = objectReply.CompareNoCase("Solar.Moon") == 0 ? CString("Solar.Planet.Earth.Satellite.Moon") : objectReply;
    // An empty reply is turned away silently, a malformed one with a log entry. m_Object has been
    // replaced by then in both cases.
    if (objectReply.IsEmpty()) return FALSE;
    if (!chart::ChartIsObjectRef(objectReply.str())) {
        qCWarning(chartBarLog, "clicked object refused, no object reference: %s", objectReply.GetString());
        return FALSE;
    }
    // Returns FALSE for a reference whose first parameter is not in the table, and then leaves
    // *objectClass as it was.
    return m_Object.TableSearchP(0, s_ObjectClasses, objectClass);
}

CString CVelClickData::GetText(CCorVel* engine)
{
    if (!engine) return CString();
    return GetText(engine, engine->Doit("? clickdata.object"));
}

CString CVelClickData::GetText(CCorVel* engine, const CString& objectReply)
{
    // Cleared before the checks, so a refused object returns an empty text and not that of the
    // object clicked before.
    m_strText.Empty();
    int objectClass = -1;
    if (!engine || !m_pStatus || !Classify(objectReply, &objectClass)) return m_strText;

    switch (objectClass) {
    case kStar: m_strText = GetTextStar(engine); break;
    case kConstellation: m_strText = GetTextCons(engine); break;
    case kEquatorial:
        // With the option off an equatorial click has no lines of its own, but a measurement can
        // still be added below.
        if (m_pStatus->m_bCnsInfo) m_strText = GetTextEqt(engine);
        break;
    case kSolar: m_strText = GetTextSolar(engine); break;
    case kDeepSky: m_strText = GetTextDeepSky(engine); break;
    case kMagellan: m_strText = GetTextMagellan(engine); break;
    case kSatellite: m_strText = GetTextSatellite(engine); break;
    case kMeteor: m_strText = GetTextMeteor(engine); break;
    case kAdfSystem:
    case kAdf: m_strText = GetTextAdf(engine); break;
    case kAngleOfField: m_strText = GetTextAngleOfField(engine); break;
    case kFieldOfView: m_strText = GetTextFiledOfView(engine); break;
    default: break;  // a planet reference carries no text of its own
    }
    // Added for every recognised class, so even a planet reference gives a text while a
    // measurement is being drawn.
    m_strText += GetMeasureString(engine);
    return m_strText;
}

namespace {

// The words of text made of printable ASCII alone, joined by single blanks, each Greek letter spelled out
// first ("α2 Cen" gives "alpha2 Cen").
CString PlainWords(const CString& text)
{
    // The first pass replaces Greek letters; the second splits at blanks and drops whole words
    // holding other characters, so "Vega ベガ" becomes "Vega".
    std::string spelled;
    const std::string_view in = text.str();
    for (size_t at = 0; at < in.size();) {
        std::string_view latin;
        size_t length = 1;
        for (int i = 1; i <= 24 && latin.empty(); ++i) {
            const std::string_view greek = chart::GreekLetter(i);
            // A Greek letter takes more than one byte in UTF-8, so the step length comes from the
            // matched letter. Without a match one byte is copied and the loop moves on by one.
            if (in.substr(at, greek.size()) == greek) latin = chart::GreekLetterName(i), length = greek.size();
        }
        if (!latin.empty()) spelled += latin;
        else spelled += in[at];
        at += length;
    }
    std::string plain;
    size_t at = 0;
    while (at < spelled.size()) {
        const size_t start = spelled.find_first_not_of(" \t\r\n", at);
        if (start == std::string::npos) break;
        size_t end = spelled.find_first_of(" \t\r\n", start);
        if (end == std::string::npos) end = spelled.size();
        bool printable = true;
        // Bytes of multibyte characters fail this test whether char is signed (negative) or
        // unsigned (above 126).
        for (size_t i = start; i < end; ++i) printable &= spelled[i] > ' ' && spelled[i] < 127;
        if (printable) plain += (plain.empty() ? "" : " ") + spelled.substr(start, end - start);
        at = end;
    }
    return CString(plain.c_str());
}

}  // namespace

CString CVelClickData::CometDesignatedName(const CString& id, const CString& name)
{
    if (id.IsEmpty()) return name;
    // Avoids a doubled text such as "1P (1P)" when the name only repeats the id.
    if (name.IsEmpty() || name == id) return id;
    // A numbered periodic comet (a fragment's letters after its number: "73P-B"): number, slash and name.
    const std::string designation = id.str();
    size_t digits = 0;
    while (digits < designation.size() && designation[digits] >= '0' && designation[digits] <= '9') ++digits;
    const bool numbered = digits > 0 && digits < designation.size() &&
                          std::string_view("PDI").find(designation[digits]) != std::string_view::npos &&
                          (digits + 1 == designation.size() || designation[digits + 1] == '-');
    return numbered ? id + "/" + name : id + " (" + name + ")";
}

BOOL CVelClickData::GetPlainName(CCorVel* engine, const CString& objectReply, CString* name)
{
    // Called for its side effects too: it sets m_Object, which the queries below need, and it
    // overwrites m_strText. An empty result covers a missing engine and a refused reference.
    const CString text = GetText(engine, objectReply);
    int objectClass = -1;
    if (!name || text.IsEmpty() || !m_Object.TableSearchP(0, s_ObjectClasses, &objectClass)) return FALSE;
    CString plain;
    if (objectClass == kStar) {
        const CString kind = m_Object.GetParamP(1).GetText();
        if (StartsNoCase(kind, "XNO")) {
            plain = Query(engine, ".Id");
        } else {
            plain = PlainWords(Query(engine, ".EnglishName"));
            const CString constellation = Query(engine, ".Constellation.Abbreviation");
            // Used only when there is no English name; the first designation that exists wins, in
            // this order. A Bayer letter "α" with "Cen" gives "α Cen", which the final PlainWords
            // turns into "alpha Cen". The Hipparcos number is the last resort.
            for (const char* designation : {".BayerLetter", ".FlamsteedNumber", ".VariableName"}) {
                if (!plain.IsEmpty()) break;
                const CString letters = Query(engine, designation);
                if (!letters.IsEmpty()) plain = letters + " " + constellation;
            }
            const CString hip = Query(engine, ".HipparcosNumber");
            if (plain.IsEmpty() && !hip.IsEmpty()) plain = "HIP " + hip;
        }
    } else if (objectClass == kSolar) {
        plain = PlainWords(Query(engine, ".EnglishName"));
        // A comet keeps its designation beside the name, whereas a minor planet shows its id only
        // if it has no English name.
        if (m_Object.SameP(1, "Comet")) plain = CometDesignatedName(PlainWords(Query(engine, ".ID")), plain);
        else if (plain.IsEmpty() && m_Object.SameP(1, "MinorPlanet")) plain = Query(engine, ".ID");
    } else if (objectClass == kDeepSky) {
        // Drops the first 14 characters, the length of "DeepSkyObject.", and keeps the catalogue
        // designation behind it.
        plain = Query(engine, ".CatalogNumber").Mid(14);
    } else {
        // The remaining classes have their name on the first line of the text, so that line is
        // taken.
        const int end = text.Find("\r\n");
        plain = end < 0 ? text : text.Left(end);
    }
    *name = PlainWords(plain);
    // TRUE does not promise a filled name: a first line written only in Japanese has no word left
    // after PlainWords.
    return TRUE;
}

CString CVelClickData::GetTimeString(const CString& jd, double zone, const CString& label)
{
    CString text;
    // "*" is the engine's sign for no value, for instance when there is no such event to give a
    // time for.
    if (jd == "*") {
        text.Format("%s--:--", label);
        return text;
    }
    tagADATE d{};
    // The zone is in hours and the Julian date in days, so a zone of 9 adds 0.375.
    JdToDate2(Number(jd) + zone / 24.0, &d);
    // To the nearest whole minute; a time that rounds to midnight reads 00:00.
    int minutes = d.hour * 60 + d.minute + (d.second >= 30.0 ? 1 : 0);
    // 23:59:40 rounds to 1440 minutes and wraps to 0. Adding 1440 before the second remainder
    // keeps a negative count in range as well.
    minutes = ((minutes % 1440) + 1440) % 1440;
    text.Format("%s%02d:%02d", label, minutes / 60, minutes % 60);
    return text;
}

CString CVelClickData::GetPosString(CCorVel* engine, int wide)
{
    const CCdStatus& o = *m_pStatus;
    CString path = m_Object.GetText();
    // "Constellation." has 14 characters, so this applies when something follows it. The position
    // is then read from the click mark and not from the constellation.
    if (path.GetLength() > 14 && StartsNoCase(path, "Constellation.")) path = "ClickData.Mark";
    auto ask = [&](const char* suffix) { return Ask(engine, path + suffix); };
    // The lines below are formatted with wide = 0 even when the J2000 line is wide; these blanks
    // make up for the shorter values so that the columns stay in line.
    const char* pad = (wide && o.m_nPrecision == 0) ? " " : "";

    CString text;
    if (o.m_bDispEqt2000) {
        text += "赤経：" + FormatHms(Number(ask(".position.RA")), wide) + "  赤緯：" +
                FormatLati(Number(ask(".position.DEC")), wide) + " (J2000)" + kCrLf;
    }
    if (o.m_bDispEqt1950) {
        text += "赤経：" + FormatHms(Number(ask(".position.EquatorialB1950.RA")), 0) + pad + "  赤緯：" +
                FormatLati(Number(ask(".position.EquatorialB1950.DEC")), 0) + pad + pad + " (B1950)" + kCrLf;
    }
    if (o.m_bDispEqtDate) {
        text += "赤経：" + FormatHms(Number(ask(".position.EquatorialDateApp.RA")), 0) + pad + "  赤緯：" +
                FormatLati(Number(ask(".position.EquatorialDateApp.DEC")), 0) + pad + pad + " (視位置)" + kCrLf;
    }
    if (o.m_bDispEcl) {
        text += "黄経：" + FormatLong(Number(ask(".position.Ecliptical.Lambda")), 0) + pad + "   黄緯：" +
                FormatLati(Number(ask(".position.Ecliptical.Beta")), 0) + kCrLf;
    }
    if (o.m_bDispGal) {
        text += "銀経：" + FormatLong(Number(ask(".position.Galactical.Longitude")), 0) + pad + "   銀緯：" +
                FormatLati(Number(ask(".position.Galactical.Latitude")), 0) + kCrLf;
    }
    if (o.m_bDispHrz) {
        const double altitude = Number(ask(".position.Altitude"));
        double azimuth = Number(ask(".position.Azimuth"));
        // Unless azimuth is to be counted from south, half a turn is added, so 270 becomes 450 and
        // degmal brings it back to 90.
        if (!o.m_bDispHrzOrgSouth) azimuth = degmal(azimuth + 180.0);
        CString alt, az;
        if (o.m_nPrecision == 1) {
            alt.Format("%5.1fﾟ", altitude);
            az.Format("%5.1fﾟ", azimuth);
        } else {
            alt.Format("%7.3fﾟ", altitude);
            az.Format("%7.3fﾟ ", azimuth);
        }
        text += "方位：" + az + pad + "    高度：" + alt + kCrLf;
    }
    if (o.m_bDispRiseSet) {
        // Asked once and used for all three times, which then share the same offset.
        const double zone = Number(engine->Doit("? Time.Timezone"));
        text += GetTimeString(ask(".Jd.Rise"), zone, "出") + GetTimeString(ask(".Jd.Transit"), zone, " 南中") +
                GetTimeString(ask(".Jd.Set"), zone, " 没") + kCrLf;
    }
    return text;
}

CString CVelClickData::GetMeasureString(CCorVel* engine)
{
    // Both replies must be TRUE; a measurement that is shown but not connecting adds no line.
    if (!CStkStr(engine->Doit("? Measure.Visible")).Same("TRUE") ||
        !CStkStr(engine->Doit("? Measure.Connecting")).Same("TRUE"))
        return CString();
    const double ra0 = Number(engine->Doit("? Measure.Origin.position.RA"));
    const double dec0 = Number(engine->Doit("? Measure.Origin.position.DEC"));
    const double ra1 = Number(engine->Doit("? Measure.End.position.RA"));
    const double dec1 = Number(engine->Doit("? Measure.End.position.DEC"));
    double dRa = ra1 - ra0;
    double dDec = dec1 - dec0;
    // The signs are taken before fabs, because the values are formatted without sign and the
    // character is set in front of them.
    const char raSign = dRa < 0 ? '-' : '+';
    const char decSign = dDec < 0 ? '-' : '+';
    dRa = std::fabs(dRa);
    dDec = std::fabs(dDec);
    CString text = "赤経差：" + CString(raSign) + FormatHms(dRa, 0) + "  赤緯差：" + CString(decSign) +
                   FormatLong(dDec, 0) + kCrLf;
    if (m_pStatus->m_bDispAzmth) {
        // Right ascension comes in hours while tagAD takes degrees, 15 to the hour: 12 hours
        // become 180.
        const tagAD origin{ra0 * 15.0, dec0};
        const tagAD end{ra1 * 15.0, dec1};
        double positionAngle = 0, distance = 0;
        AdToPaDist(&origin, &end, &positionAngle, &distance);
        text += "位置角：" + FormatLong(degmal(positionAngle), 0) + "    角距離： " + FormatLong(degmal(distance), 0);
    }
    return text;
}

CString CVelClickData::GetTextStar(CCorVel* engine)
{
    const CCdStatus& o = *m_pStatus;
    const CString kind = m_Object.GetParamP(1).GetText();
    // The second parameter of the reference sorts stars into three exclusive kinds: XNO, SN and
    // all others. Only the last kind has the designations, proper motion and spectral type asked
    // for below.
    const bool extension = StartsNoCase(kind, "XNO");
    const bool named = !extension && StartsNoCase(kind, "SN");
    const bool catalogue = !extension && !named;

    CString text;
    CString identifiers;
    if (extension) {
        text = Query(engine, ".Id") + kCrLf;
    } else if (named) {
        text = Query(engine, ".JapaneseName") + " " + Query(engine, ".EnglishName") + kCrLf;
    } else {
        const CString flamsteed = Query(engine, ".FlamsteedNumber");
        const CString bayer = Query(engine, ".BayerLetter");
        const CString variable = Query(engine, ".VariableName");
        const CString abbreviation = Query(engine, ".Constellation.Abbreviation");
        const CString consName = Query(engine, ".Constellation.Name");
        const CString japanese = Query(engine, ".JapaneseName");
        const CString english = Query(engine, ".EnglishName");
        CString line = flamsteed + bayer + variable + " " + abbreviation;
        if (!consName.IsEmpty()) line += "(" + consName + ") ";
        line += japanese + " " + english;
        // A blank in front means there is no Flamsteed number, Bayer letter or variable name. The
        // whole line, names included, then gives way to the word for star and the constellation at
        // its position.
        if (line.Find(' ') == 0) line = "恒星 (" + Query(engine, ".Position.Constellation") + ")";
        text = line + kCrLf;

        const CString hip = Query(engine, ".HipparcosNumber");
        const CString hd = Query(engine, ".HDNumber");
        const CString sao = Query(engine, ".SAONumber");
        const CString tycho = Query(engine, ".TychoNumber");
        text += "HIP" + hip + kCrLf;
        // Collected here but appended at the very end, and only when star details are switched on.
        // The Hipparcos line above is always shown.
        if (!hd.IsEmpty()) identifiers += "HD番号：HD" + hd + kCrLf;
        if (!sao.IsEmpty()) identifiers += "SAO番号：SAO" + sao + kCrLf;
        if (!tycho.IsEmpty()) identifiers += "Tycho番号：TYC" + tycho + kCrLf;
    }

    if (o.m_bDispMag) text.AppendFormat("光度：%5.2f等\r\n", Number(Query(engine, ".Magnitude")));
    text += GetPosString(engine, 1);

    if (o.m_bStarDetails) {
        if (catalogue) {
            text.AppendFormat("固有運動量μαcosδ=%.2f(mas/年)\r\n", Number(Query(engine, ".Propermotion.RA")));
            text.AppendFormat("固有運動量μδ     =%.2f(mas/年)\r\n", Number(Query(engine, ".Propermotion.DEC")));
        }
        // For an extension star the text begins with the reply to ".Id", so its first three
        // letters tell the catalogue. Lines appended since then do not change that start.
        if (catalogue || (extension && text.Left(3) == "TYC")) {
            CString colour;
            const CString bt = Query(engine, ".Magnitude.BT");
            const CString vt = Query(engine, ".Magnitude.VT");
            const CString bv = Query(engine, ".Magnitude.BV");
            if (bt != "*") colour.AppendFormat("BT=%.3f ", Number(bt));
            if (vt != "*") colour.AppendFormat("VT=%.3f ", Number(vt));
            if (bv != "*") colour.AppendFormat("B-V=%.3f", Number(bv));
            // Removes the blank left behind BT or VT when no B-V follows.
            colour.TrimRight(' ');
            if (!colour.IsEmpty()) text += colour + kCrLf;
        }
        if (catalogue) text += "ｽﾍﾟｸﾄﾙ型：" + Query(engine, ".SpectralType") + kCrLf;
        if (extension && text.Left(3) == "GSC") text += "天体種別：" + GetGscTypeString(engine) + kCrLf;
        text += identifiers;
    }
    return text;
}

CString CVelClickData::TranslateGscType(const CString& word)
{
    static const struct {
        const char* word;
        const char* text;
    } kTypes[] = {{"Star", "恒星"}, {"Galaxy", "銀河"}, {"Blend", "ﾌﾞﾚﾝﾄﾞ"}, {"Nonstar", "非恒星状天体"},
                  {"Artifact", "人工天体"}};
    for (const auto& t : kTypes)
        if (word.CompareNoCase(t.word) == 0) return t.text;
    // An unknown word gives an empty text, which GetGscTypeString leaves out along with its comma.
    return CString();
}

CString CVelClickData::GetGscTypeString(CCorVel* engine)
{
    const std::string types = Query(engine, ".Type").str();
    CString joined;
    size_t start = 0;
    while (start <= types.size()) {
        size_t comma = types.find(',', start);
        // The last word has no comma behind it, so the end of the text stands in and start then
        // passes the size, which ends the loop. "Star,Galaxy" gives "恒星,銀河".
        if (comma == std::string::npos) comma = types.size();
        const CString translated = TranslateGscType(CString(types.substr(start, comma - start)));
        if (!translated.IsEmpty()) joined += (joined.IsEmpty() ? "" : ",") + translated;
        start = comma + 1;
    }
    return joined;
}

CString CVelClickData::GetTextCons(CCorVel* engine)
{
    return Query(engine, ".Name") + " " + Query(engine, ".Abbreviation") + kCrLf + GetPosString(engine, 0);
}

CString CVelClickData::GetTextEqt(CCorVel* engine)
{
    // The position names a constellation, and from that name a new reference is built. The queries
    // therefore go through Ask, as m_Object still refers to the clicked point.
    const CString constellation = "Constellation." + Query(engine, ".Position.Constellation");
    return Ask(engine, constellation + ".Name") + " " + Ask(engine, constellation + ".Abbreviation") + kCrLf +
           GetPosString(engine, 0);
}

CString CVelClickData::GetTextDeepSky(CCorVel* engine)
{
    // As in GetPlainName, 14 characters of class prefix are cut off, here for the catalogue number
    // and below for the second one.
    CString number = Query(engine, ".CatalogNumber").Mid(14);
    const CString sub = Query(engine, ".SubCatalogNumber");
    if (!sub.IsEmpty()) number += " (" + sub.Mid(14) + ")";
    CString text = number + " " + Query(engine, ".Type.Name");
    const CString name = Query(engine, ".Name");
    if (!name.IsEmpty()) text += " (" + name + ")";
    text += kCrLf;

    if (m_pStatus->m_bDispMag) {
        CString line;
        const CString magnitude = Query(engine, ".Magnitude");
        const CString size = Query(engine, ".Size");
        // Each value is left out when the engine answers "*"; if both are missing there is no line
        // at all.
        if (magnitude != "*") line.Format("光度：%4.1f等", Number(magnitude));
        if (size != "*") {
            if (!line.IsEmpty()) line += " ";
            line.AppendFormat("視直径：%4.1f'", Number(size));
        }
        if (!line.IsEmpty()) text += line + kCrLf;
    }
    return text + GetPosString(engine, 0);
}

CString CVelClickData::GetTextMagellan(CCorVel* engine)
{
    return Query(engine, ".Name") + kCrLf + GetPosString(engine, 0) + kCrLf;
}

CString CVelClickData::GetTextSatellite(CCorVel* engine)
{
    return Query(engine, ".Name") + " " + Query(engine, ".Number") + kCrLf + GetPosString(engine, 0);
}

CString CVelClickData::GetTextAdf(CCorVel* engine)
{
    return Query(engine, ".Name") + " " + Query(engine, ".Title") + kCrLf + GetPosString(engine, 0);
}

CString CVelClickData::GetTextAngleOfField(CCorVel* engine)
{
    CString text = Query(engine, ".Name");
    const CString camera = Query(engine, ".Camera");
    // "None" stands for no camera and is not shown.
    if (camera.CompareNoCase("None") != 0) text += " " + camera;
    text += kCrLf;
    text += GetPosString(engine, 0);
    text.AppendFormat("焦点距離：%.1fmm 撮像面：%.1f x %.1f mm\r\n", Number(Query(engine, ".FocalLength")),
                      Number(Query(engine, ".HorizontalSize")), Number(Query(engine, ".VerticalSize")));
    return text;
}

CString CVelClickData::GetTextFiledOfView(CCorVel* engine)
{
    CString text;
    text.Format("%s (%.2fﾟ)\r\n", Query(engine, ".Name"), Number(Query(engine, ".Angle")));
    return text + GetPosString(engine, 0);
}

double CVelClickData::GetJdSunLambda(double jd, double targetLongitude)
{
    auto sunLongitude = [](double when) {
        double l = 0, b = 0, r = 0;
        CalcPlanetLbr(UtToDt(when), EPH_BODY_EARTH, &l, &b, &r);
        // Seen from the Earth the Sun stands opposite to the Earth's own heliocentric longitude,
        // hence the half turn.
        return degmal(l + 180.0);
    };
    const double target = degmal(targetLongitude);
    double current = jd;
    double sun = sunLongitude(current);
    for (int step = 0; step < 51; ++step) {
        double d = target - sun;
        // The difference is made non-negative, so the search only moves forward from jd. An
        // overshoot is closed by going round almost a full turn, so the result can lie in a later
        // year than the next passage.
        if (d < 0) d += 360.0;
        // Assumes an even motion of one turn per year: from 100 to 140 degrees gives about 40.6
        // days. The true speed varies over the year, so the longitude is computed again after each
        // step.
        current += d * (365.2422 / 360.0);
        sun = sunLongitude(current);
        const double miss = std::fabs(sun - target);
        // Takes the shorter way round the circle: 359.95 against a target of 0 is a miss of 0.05
        // and ends the search. After 51 steps the last value is returned anyway.
        if (std::min(miss, 360.0 - miss) < 0.1) break;
    }
    return current;
}

CString CVelClickData::GetTextMeteor(CCorVel* engine)
{
    CString text = Query(engine, ".Name") + "流星群の放射点" + kCrLf + GetPosString(engine, 0);

    tagADATE now{};
    // The chart's time is read through LST() one part at a time and put together with the zone
    // below to form the starting point of the search.
    now.year = std::atoi(engine->Doit("? LST(Time.Year)"));
    now.month = std::atoi(engine->Doit("? LST(Time.Month)"));
    now.day = std::atoi(engine->Doit("? LST(Time.Day)"));
    now.hour = std::atoi(engine->Doit("? LST(Time.Hour)"));
    now.minute = std::atoi(engine->Doit("? LST(Time.Minute)"));
    now.second = Number(engine->Doit("? LST(Time.Second)"));
    const double zone = Number(engine->Doit("? Time.Timezone"));
    now.timezone = zone;
    const double peak = GetJdSunLambda(GetJd(&now), Number(Query(engine, ".LambdaOfPeak")));
    tagADATE date{};
    // The zone offset makes the date a local one. Only month and day are printed, so it does not
    // matter which year's passage was found.
    JdToDate2(peak + zone / 24.0, &date);
    text.AppendFormat("極大日：%d月%d日頃\r\n", date.month, date.day);
    return text;
}
