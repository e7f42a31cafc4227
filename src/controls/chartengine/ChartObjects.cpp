/*
 * Turns dotted reference text into chart objects and back, and answers questions about them.
 * ResolveObject matches the leading segments of a parsed reference, fills a ChartObject with kind,
 * index and, where it is known, a J2000 place, and reports how many segments it used.
 * CanonicalReference writes such an object as text again, and AnswerObject takes it with a
 * lower-case property suffix. The answer is finished text, the key of a settings row, a request
 * for the sky model, or Unknown. Both trust the index in the object, so it must come from
 * ResolveObject while the same lists and catalogues are loaded.
 */
#include "ChartObjects.h"

#include "ChartCatalogs.h"
#include "ChartCxs.h"
#include "ChartData.h"
#include "ChartShowers.h"
#include "ChartSmallClasses.h"
#include "ChartStars.h"
#include "ChartStateValue.h"
#include "PropertyRegistry.h"

#include <algorithm>
#include <cmath>

namespace chart {

namespace {

struct CtorName {
    const char* name;
    CoordSystem system;
};
// Names are compared with the folded segment text, so entries here must be lower case. The names
// FormatPosition writes, such as EQT_DATE, must keep a folded twin in this table or its output no
// longer parses.
const CtorName kCtors[] = {
    {"eqt", CoordSystem::J2000},          {"equatorial", CoordSystem::J2000},
    {"eqt_date", CoordSystem::MeanOfDate}, {"equatorialdate", CoordSystem::ApparentOfDate},
    {"equatorialb1950", CoordSystem::B1950}, {"ecl", CoordSystem::Ecliptic},
    {"ecliptic", CoordSystem::Ecliptic},  {"gal", CoordSystem::Galactic},
    {"galactic", CoordSystem::Galactic},  {"hrz", CoordSystem::Horizontal},
    {"horizontal", CoordSystem::Horizontal},
};

// The equatorial systems count their first coordinate in hours (period 24); the remaining ones
// count it in degrees (period 360).
bool IsHours(CoordSystem s)
{
    return s == CoordSystem::J2000 || s == CoordSystem::MeanOfDate || s == CoordSystem::ApparentOfDate ||
           s == CoordSystem::B1950;
}

// Wraps v into the half-open range from 0 up to, but not including, period. fmod keeps the sign of
// v, so -1 with period 24 becomes -1 and then 23.
double Reduce(double v, double period)
{
    double r = std::fmod(v, period);
    if (r < 0) r += period;
    // A tiny negative remainder plus the period can round to the period itself, for example -1e-20
    // + 24 gives exactly 24, which would leave the range.
    if (r >= period) r = 0.0;
    return r;
}

// Reads the digits after prefix: "no12" with "no" gives 12. A different prefix, no digits or a
// trailing non-digit gives 0, which callers take as "no number", so list numbers must start at 1.
// "noh5" does not match "no", because h is not a digit.
int ParseListNumber(const std::string& folded, std::string_view prefix)
{
    if (folded.size() <= prefix.size() || folded.compare(0, prefix.size(), prefix) != 0) return 0;
    int n = 0;
    for (size_t i = prefix.size(); i < folded.size(); ++i) {
        const char c = folded[i];
        // The size test runs before the multiplication, so n can reach 100000009 at most and stays
        // within a 32-bit int.
        if (c < '0' || c > '9' || n > 10000000) return 0;
        n = n * 10 + (c - '0');
    }
    return n;
}

// Moon entries hold their planet in lower case for matching against folded words; this restores
// the capital for display, and leaves a first byte outside a to z alone.
std::string Capitalised(std::string_view word)
{
    std::string s(word);
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = char(s[0] - 'a' + 'A');
    return s;
}

// The lower-case stem of the row keys in AnswerObject, which calls this for comets, minor planets
// and satellites; the default branch therefore stands for satellites.
const char* ListPrefix(ObjectKind k)
{
    switch (k) {
    case ObjectKind::Comet: return "solar.comet";
    case ObjectKind::MinorPlanet: return "solar.minorplanet";
    default: return "artificialsatellite";
    }
}


// A star's J2000 place at the chart's epoch (proper motion from epoch 2000).
SkyPoint StarPlaceNow(const CatalogStar& s, const ChartState& state)
{
    const auto p = StarPlace(s, StarRule(state));
    return {p.first, p.second};
}

}  // namespace

// 1-based star of a designation text: Greek letter (UTF-8 or its Latin name) with an optional
// superscript digit, or a Flamsteed number, then a Japanese constellation name or an abbreviation.
int StarByDesignation(const SkyCatalogs& cat, std::string_view text)
{
    int bayer = 0, flamsteed = 0, sup = 0;
    size_t at = 0;
    // Tries the letter itself first, then its Latin name in any ASCII case. The Latin form needs
    // at least one more character after it, and at ends up as the byte offset where the rest of
    // the text begins.
    for (int i = 24; i >= 1 && !bayer; --i) {
        const std::string_view g = GreekLetter(i), latin = GreekLetterName(i);
        if (text.substr(0, g.size()) == g) bayer = i, at = g.size();
        else if (text.size() > latin.size() && FoldAscii(text.substr(0, latin.size())) == latin) bayer = i, at = latin.size();
    }
    if (bayer) {
        // A single plain digit after the letter is the superscript: "α2ケンタウルス" gives sup 2 and
        // leaves "ケンタウルス" for the constellation.
        if (at < text.size() && text[at] >= '0' && text[at] <= '9') sup = text[at++] - '0';
    } else {
        // "61Cyg" gives 61 and leaves "Cyg". Reading stops once the number reaches 10000, so it
        // cannot overflow; further digits stay in the rest, where they spoil the constellation
        // match.
        while (at < text.size() && text[at] >= '0' && text[at] <= '9' && flamsteed < 10000)
            flamsteed = flamsteed * 10 + (text[at++] - '0');
        if (!flamsteed) return 0;
    }
    const std::string_view rest = text.substr(at);
    // con is 1-based so that 0 can mean "not found"; DesignationKey takes the 0-based number,
    // hence con - 1 below.
    int con = ConstellationByAbbreviation(rest);
    if (con == 0) {
        const auto cons = Constellations();
        for (size_t i = 0; i < cons.size() && !con; ++i)
            if (cons[i].japanese == rest) con = int(i) + 1;
    }
    if (con == 0) return 0;
    auto it = cat.byDesignation.find(DesignationKey(con - 1, bayer, sup, flamsteed));
    // Runs for a Bayer letter given without a digit and not found as such; the lowest existing
    // digit wins. A digit the user wrote is taken literally and gets no substitute.
    for (int k = 1; k <= 9 && bayer && !sup && it == cat.byDesignation.end(); ++k)
        it = cat.byDesignation.find(DesignationKey(con - 1, bayer, k, 0));  // "α Cen" names α1 first
    // The map holds 0-based star indices; the result is shifted by one so that 0 is free to mean
    // "no such star".
    return it == cat.byDesignation.end() ? 0 : it->second + 1;
}

// Accepts a call with a known name and exactly two arguments. With allowKeep an argument may be
// "*": it sets keepA or keepB and leaves 0.0 as the value, so a caller has to look at the flag
// before using the number.
std::optional<ChartPosition> ParseCoordinateConstructor(const RefSegment& seg, bool allowKeep)
{
    if (!seg.call || seg.args.size() != 2) return std::nullopt;
    ChartPosition p;
    bool known = false;
    for (const CtorName& c : kCtors)
        if (seg.folded == c.name) p.system = c.system, known = true;
    if (!known) return std::nullopt;
    double v[2] = {};
    bool keep[2] = {};
    for (int i = 0; i < 2; ++i) {
        if (seg.args[size_t(i)] == "*") {
            if (!allowKeep) return std::nullopt;
            keep[i] = true;
            continue;
        }
        auto x = ParseNumber(seg.args[size_t(i)]);
        if (!x) return std::nullopt;
        v[i] = *x;
    }
    // The second coordinate is a latitude and is refused outside -90 to 90, since wrapping it
    // would name another place. The first is an angle round the circle and is wrapped instead:
    // Eqt(25,10) gives 1 hour, Gal(-30,0) gives 330 degrees.
    if (!keep[1] && (v[1] < -90.0 || v[1] > 90.0)) return std::nullopt;
    p.a = keep[0] ? 0.0 : Reduce(v[0], IsHours(p.system) ? 24.0 : 360.0);
    p.b = keep[1] ? 0.0 : v[1];
    p.keepA = keep[0];
    p.keepB = keep[1];
    return p;
}

// The whole text must be one segment, so a constructor followed by a property, such as
// "Eqt(1,2).Name", is refused here.
std::optional<ChartPosition> ParseCoordinateConstructor(std::string_view text, bool allowKeep)
{
    auto ref = ParseRef(text);
    if (!ref || ref->segments.size() != 1) return std::nullopt;
    return ParseCoordinateConstructor(ref->segments[0], allowKeep);
}

// A position that came from an object is written as that object's reference, and its numbers are
// then ignored. Otherwise the name chosen here is one the constructor table knows.
std::string FormatPosition(const ChartPosition& p)
{
    if (!p.objectRef.empty()) return p.objectRef;
    const char* name = "EQT";
    switch (p.system) {
    case CoordSystem::J2000: name = "EQT"; break;
    case CoordSystem::MeanOfDate: name = "EQT_DATE"; break;
    case CoordSystem::ApparentOfDate: name = "EquatorialDate"; break;
    case CoordSystem::B1950: name = "EquatorialB1950"; break;
    case CoordSystem::Ecliptic: name = "Ecl"; break;
    case CoordSystem::Galactic: name = "Gal"; break;
    case CoordSystem::Horizontal: name = "Hrz"; break;
    }
    return std::string(name) + "(" + FormatFixed6(p.a) + "," + FormatFixed6(p.b) + ")";
}

// consumed is written only on success; on nullopt it keeps the caller's value. Segments after the
// consumed ones are not examined, so what follows the object is left for the caller to judge.
std::optional<ChartObject> ResolveObject(const ChartRef& ref, size_t& consumed, const ChartState& state)
{
    const auto& s = ref.segments;
    if (s.empty()) return std::nullopt;
    // Gives an empty word past the end and for a segment with arguments. The tests below can thus
    // ask for word(4) without a length check, and a call cannot pass for a keyword. The static
    // string keeps the returned reference valid.
    auto word = [&s](size_t i) -> const std::string& {
        static const std::string none;
        return i < s.size() && !s[i].call ? s[i].folded : none;
    };
    ChartObject obj;
    if (s[0].call) {
        auto p = ParseCoordinateConstructor(s[0], false);
        if (!p) return std::nullopt;
        obj.kind = ObjectKind::Point;
        obj.given = *p;
        // Other systems need a conversion, so their numbers stay in given alone and point is not
        // filled; AnswerObject sends their position questions to the sky model.
        if (p->system == CoordSystem::J2000) obj.point = {p->a, p->b};
        consumed = 1;
        return obj;
    }
    const std::string& w0 = word(0);
    if (w0 == "solar") {
        // In these returns the comma operator sets consumed and the fields from left to right and
        // then yields obj, so obj must stay the last operand.
        if (word(1) == "sun") return consumed = 2, obj.kind = ObjectKind::Sun, obj;
        if (word(1) == "moon") return consumed = 2, obj.kind = ObjectKind::Moon, obj;
        if (word(1) == "planet") {
            const auto planets = PlanetWords();
            for (size_t i = 0; i < planets.size(); ++i) {
                if (word(2) != FoldAscii(planets[i])) continue;
                if (word(3) == "satellite") {
                    // The Earth's moon has a kind of its own. This long form, which
                    // CanonicalReference writes, and Solar.Moon both lead to it, so it is tested
                    // before the moon table.
                    if (word(2) == "earth" && word(4) == "moon") return consumed = 5, obj.kind = ObjectKind::Moon, obj;
                    const auto moons = PlanetMoons();
                    for (size_t m = 0; m < moons.size(); ++m)
                        if (moons[m].planet == word(2) && FoldAscii(moons[m].english) == word(4))
                            return consumed = 5, obj.kind = ObjectKind::PlanetMoon, obj.index = int(m), obj;
                    // An unknown moon fails the whole reference instead of falling back to the
                    // planet with "satellite" left over.
                    return std::nullopt;
                }
                // Planets, planet moons and radiants carry a 0-based index into their tables,
                // while numbered list entries, stars and constellations carry a 1-based one.
                // CanonicalReference and AnswerObject subtract 1 accordingly.
                return consumed = 3, obj.kind = ObjectKind::Planet, obj.index = int(i), obj;
            }
            return std::nullopt;
        }
        const bool comet = word(1) == "comet";
        if (comet || word(1) == "minorplanet") {
            const int n = ParseListNumber(word(2), "no");
            // state.lists holds comets at 0, minor planets at 1 and artificial satellites at 2;
            // the satellite branch below relies on the same order.
            const auto& list = state.lists[comet ? 0 : 1].objects;
            if (n < 1 || n > int(list.size())) return std::nullopt;
            return consumed = 3, obj.kind = comet ? ObjectKind::Comet : ObjectKind::MinorPlanet, obj.index = n, obj;
        }
        return std::nullopt;
    }
    if (w0 == "constellation") {
        int n = ParseListNumber(word(1), "no");
        // The word is already folded here, whereas StarByDesignation passes the text as written,
        // so the lookup receives abbreviations in either case.
        if (n == 0) n = ConstellationByAbbreviation(word(1));
        if (n < 1 || n > int(Constellations().size())) return std::nullopt;
        return consumed = 2, obj.kind = ObjectKind::Constellation, obj.index = n, obj;
    }
    // The shower's key stands between fixed words, as in meteor.swarm.<key>.radiant, so word(3) is
    // tested before word(2) is looked up.
    if (w0 == "meteor" && word(1) == "swarm" && word(3) == "radiant") {
        const auto showers = MeteorShowers();
        for (size_t i = 0; i < showers.size(); ++i)
            if (FoldAscii(showers[i].key) == word(2)) return consumed = 4, obj.kind = ObjectKind::Radiant, obj.index = int(i), obj;
        return std::nullopt;
    }
    if (w0 == "artificialsatellite") {
        const int n = ParseListNumber(word(1), "no");
        if (n < 1 || n > int(state.lists[2].objects.size())) return std::nullopt;
        return consumed = 2, obj.kind = ObjectKind::Satellite, obj.index = n, obj;
    }
    if (w0 == "fieldofview") return consumed = 1, obj.kind = ObjectKind::FieldOfView, obj;
    if (w0 == "angleoffield" || w0 == "mosaicoffield") return consumed = 1, obj.kind = ObjectKind::AngleOfField, obj;
    if (w0 == "telescopepos") {
        // Tested before the telescope's position, because the frame can be named while no position
        // is set.
        if (word(1) == "angleoffield") return consumed = 2, obj.kind = ObjectKind::TelescopeFrame, obj;
        // The object's point is a J2000 place and nothing here converts, so a telescope position
        // in another system does not resolve.
        if (!state.telescope || state.telescope->system != CoordSystem::J2000) return std::nullopt;
        obj.kind = ObjectKind::TelescopePos;
        obj.point = {state.telescope->a, state.telescope->b};
        return consumed = 1, obj;
    }
    if (w0 == "clickdata" && word(1) == "mark") {
        if (!state.clickMark) return std::nullopt;
        obj.kind = ObjectKind::ClickMark;
        obj.point = *state.clickMark;
        return consumed = 2, obj;
    }
    if (w0 == "star") {
        // Star.NoH<HIP>, Star.No<n> (catalogue entry), Star.NameNo<n> / Star.SN<n> (named-star list) and the
        // designations Star.α2ケンタウルス, Star.61Cyg, Star.AlphaCMa.
        if (const int x = ParseListNumber(word(1), "xno"); x > 0) {
            const ExtensionCatalog* ext = ActiveExtension(state);
            // Reference numbers start at 1 and records at 0: Xno1 reads record 0, and a number
            // equal to the record count is still valid.
            if (!ext || std::uint32_t(x) > ext->Header().records) return std::nullopt;
            const CxsStar star = ext->Star(std::uint32_t(x - 1));
            obj.kind = ObjectKind::ExtensionStar;
            obj.index = x;
            // Catalogue right ascension in degrees becomes hours at 15 degrees an hour, so 180
            // becomes 12. The deep-sky branch does the same.
            obj.point = {star.raDeg / 15.0, star.decDeg};
            return consumed = 2, obj;
        }
        const auto cat = CurrentCatalogs();
        // n stays 0 until a branch finds a star, and the range test after the branches turns that
        // into nullopt. A well-formed number that is not found, such as an unknown HIP, is not
        // tried in another way.
        int n = 0;
        if (const int hip = ParseListNumber(word(1), "noh"); hip > 0) {
            if (auto it = cat->byHip.find(hip); it != cat->byHip.end()) n = it->second + 1;
        } else if (int i = std::max(ParseListNumber(word(1), "nameno"), ParseListNumber(word(1), "sn")); i > 0) {
            if (i <= int(cat->named.size())) n = cat->named[size_t(i - 1)] + 1;  // -1 + 1: not in the data
        } else if (int k = ParseListNumber(word(1), "no"); k > 0) {
            n = k;
        } else if (s.size() > 1 && !s[1].call) {
            // Comes last, once the numbered forms have failed, and takes the name as written
            // instead of the folded word.
            n = StarByDesignation(*cat, s[1].name);
        }
        if (n < 1 || n > int(cat->stars.size())) return std::nullopt;
        obj.kind = ObjectKind::Star;
        obj.index = n;
        obj.point = StarPlaceNow(cat->stars[size_t(n - 1)], state);
        return consumed = 2, obj;
    }
    if (w0 == "deepsky" || w0 == "deepskyobject") {
        const auto cat = CurrentCatalogs();
        int n = ParseListNumber(word(1), "no");
        if (n == 0) {
            // Used when the word is not a plain "no" number. M31 gives the pair 'M' and 31; the
            // first prefix that fits ends the search, and the range test below rejects a failed
            // lookup.
            for (const auto& [prefix, c] : {std::pair<std::string_view, char>{"ngc", 'N'}, {"ic", 'I'}, {"m", 'M'}})
                if (const int k = ParseListNumber(word(1), prefix); k > 0) {
                    n = cat->DeepSkyIndex(c, k);
                    break;
                }
        }
        if (n < 1 || n > int(cat->deepSky.size())) return std::nullopt;
        const DeepSkyEntry& e = cat->deepSky[size_t(n - 1)];
        obj.kind = ObjectKind::DeepSky;
        obj.index = n;
        obj.point = {e.ra / 15.0, e.dec};
        return consumed = 2, obj;
    }
    if (w0 == "adf" || w0 == "adfsystem") {
        const int slot = ParseListNumber(word(1), "#");
        const int n = ParseListNumber(word(2), "no");
        // The slot can exist and still be empty, so the pointer is tested before the file is used.
        // Adf.#2.No5 reads slot 1 and object 4 of the 0-based arrays.
        if (slot < 1 || slot > int(state.adf.size()) || !state.adf[size_t(slot - 1)]) return std::nullopt;
        const AdfFile& file = *state.adf[size_t(slot - 1)];
        if (n < 1 || n > int(file.objects.size())) return std::nullopt;
        obj.kind = ObjectKind::Adf;
        obj.slot = slot;
        obj.index = n;
        obj.point = {file.objects[size_t(n - 1)].raHours, file.objects[size_t(n - 1)].decDeg};
        return consumed = 3, obj;
    }
    if (w0 == "nova" || w0 == "supernova") {
        const auto list = SmallClassObjects(w0 == "nova" ? SmallClass::Nova : SmallClass::SuperNova);
        const int n = ParseListNumber(word(1), "no");
        if (n < 1 || n > int(list.size())) return std::nullopt;
        obj.kind = w0 == "nova" ? ObjectKind::Nova : ObjectKind::SuperNova;
        obj.index = n;
        obj.point = {list[size_t(n - 1)].raHours, list[size_t(n - 1)].decDeg};
        return consumed = 2, obj;
    }
    if (w0 == "asterism") {
        const int n = ParseListNumber(word(1), "no");
        if (n < 1 || n > int(Asterisms().size())) return std::nullopt;
        obj.kind = ObjectKind::Asterism;
        obj.index = n;
        obj.point = AsterismCentre(Asterisms()[size_t(n - 1)]);
        return consumed = 2, obj;
    }
    if (w0 == "magellaniccloud" && (word(1) == "large" || word(1) == "small"))
        return consumed = 2, obj.kind = ObjectKind::MagellanicCloud, obj.index = word(1) == "large" ? 0 : 1, obj;
    return std::nullopt;
}

StarPlaceRule StarRule(const ChartState& state)
{
    StarPlaceRule rule;
    // Julian years since J2000.0 (JD 2451545.0), negative before it: jdUt 2455197.5 gives 3652.5 /
    // 365.25 = 10.
    rule.years = (state.jdUt - 2451545.0) / 365.25;
    // A setting absent from the state leaves the rule's own default in place.
    if (const ChartValue* on = StateValue(state, "star.propermotion")) rule.move = on->flag;
    if (const ChartValue* limit = StateValue(state, "star.propermotion.magnitudelimit.minimum")) rule.limit = limit->number;
    return rule;
}

// Builds text that ResolveObject accepts again. The index is used without a range check, so
// objects made by hand must respect the 0-based or 1-based rule of their kind.
std::string CanonicalReference(const ChartObject& obj)
{
    switch (obj.kind) {
    case ObjectKind::Point:
        if (obj.given.system == CoordSystem::J2000)
            return "Equatorial(" + FormatFixed6(obj.point.ra) + "," + FormatFixed6(obj.point.dec) + ")";
        return FormatPosition(obj.given);
    case ObjectKind::Sun: return "Solar.Sun";
    case ObjectKind::Moon: return "Solar.Planet.Earth.Satellite.Moon";
    case ObjectKind::Planet: return "Solar.Planet." + std::string(PlanetWords()[size_t(obj.index)]);
    case ObjectKind::PlanetMoon: {
        const PlanetMoonName& m = PlanetMoons()[size_t(obj.index)];
        return "Solar.Planet." + Capitalised(m.planet) + ".Satellite." + std::string(m.english);
    }
    case ObjectKind::Constellation:
        return "Constellation." + std::string(Constellations()[size_t(obj.index - 1)].abbreviation);
    case ObjectKind::Comet: return "Solar.Comet.no" + std::to_string(obj.index);
    case ObjectKind::MinorPlanet: return "Solar.MinorPlanet.no" + std::to_string(obj.index);
    case ObjectKind::Satellite: return "ArtificialSatellite.No" + std::to_string(obj.index);
    case ObjectKind::Radiant: return "meteor.swarm." + std::string(MeteorShowers()[size_t(obj.index)].key) + ".radiant";
    case ObjectKind::FieldOfView: return "FieldOfView";
    case ObjectKind::AngleOfField: return "AngleOfField";
    case ObjectKind::TelescopeFrame: return "TelescopePos.AngleOfField";
    case ObjectKind::TelescopePos: return "TelescopePos";
    case ObjectKind::ClickMark: return "ClickData.Mark";
    case ObjectKind::MagellanicCloud: return obj.index == 0 ? "MagellanicCloud.Large" : "MagellanicCloud.Small";
    case ObjectKind::Star: {
        // The Hipparcos number is preferred because it belongs to the star, while the No form is
        // merely a place in the loaded catalogue.
        const int hip = CurrentCatalogs()->stars[size_t(obj.index - 1)].hip;
        return hip > 0 ? "Star.NoH" + std::to_string(hip) : "Star.No" + std::to_string(obj.index);
    }
    case ObjectKind::DeepSky: return "DeepSky.No" + std::to_string(obj.index);
    case ObjectKind::ExtensionStar: return "Star.Xno" + std::to_string(obj.index);
    case ObjectKind::Adf: return "Adf.#" + std::to_string(obj.slot) + ".No" + std::to_string(obj.index);
    case ObjectKind::Nova: return "Nova.No" + std::to_string(obj.index);
    case ObjectKind::SuperNova: return "SuperNova.No" + std::to_string(obj.index);
    case ObjectKind::Asterism: return "Asterism.No" + std::to_string(obj.index);
    }
    return {};
}

namespace {

// Reply carries finished text, RowOf names a state row to be read, with index standing for the #
// in its key, and Sky leaves the question to the sky model. A default ObjectAnswer is Unknown.
ObjectAnswer Reply(std::string text) { return {ObjectAnswer::Reply, std::move(text), 0}; }
ObjectAnswer RowOf(std::string key, int index = 0) { return {ObjectAnswer::Row, std::move(key), index}; }
ObjectAnswer Sky() { return {ObjectAnswer::Sky, {}, 0}; }

bool IsPositionSuffix(std::string_view s) { return s.substr(0, 9) == "position."; }

// Kinds for which ResolveObject always fills point with a J2000 place. Add a kind here only
// together with that step, or its position answers come from an unset point. Point itself is
// missing because it depends on the system given.
bool HasFixedPoint(ObjectKind k)
{
    return k == ObjectKind::TelescopePos || k == ObjectKind::ClickMark || k == ObjectKind::Star || k == ObjectKind::Adf ||
           k == ObjectKind::DeepSky || k == ObjectKind::Nova || k == ObjectKind::SuperNova || k == ObjectKind::Asterism ||
           k == ObjectKind::ExtensionStar;
}

// An empty Japanese name falls back to the English one, but not the other way round. Any other
// suffix gives Unknown, which tells the caller to go on with its own tests.
ObjectAnswer AnswerNames(std::string_view suffix, std::string_view japanese, std::string_view english)
{
    if (suffix == "name" || suffix == "japanesename") return Reply(std::string(japanese.empty() ? english : japanese));
    if (suffix == "englishname") return Reply(std::string(english));
    return {};
}

}  // namespace

ObjectAnswer AnswerObject(const ChartObject& obj, std::string_view suffix)
{
    // The position block: J2000 places known without the sky model answer at once.
    if (IsPositionSuffix(suffix)) {
        // Right ascension and declination are answered from point when it is J2000; all other
        // position suffixes go to the sky model, even for these kinds.
        const bool j2000 = (obj.kind == ObjectKind::Point && obj.given.system == CoordSystem::J2000) ||
                           HasFixedPoint(obj.kind);
        if (j2000 && (suffix == "position.ra" || suffix == "position.rightascension")) return Reply(FormatReal(obj.point.ra));
        if (j2000 && (suffix == "position.dec" || suffix == "position.declination")) return Reply(FormatReal(obj.point.dec));
        return Sky();
    }
    if (suffix.substr(0, 3) == "jd.") return Sky();
    switch (obj.kind) {
    case ObjectKind::Point:
    case ObjectKind::ClickMark:
        // Empty text says that the property exists but has no value here, which differs from
        // Unknown for a property the object lacks.
        return suffix == "magnitude" ? Reply("") : ObjectAnswer{};
    case ObjectKind::Sun:
    case ObjectKind::Moon:
    case ObjectKind::Planet: {
        const SolarBodyName* body = nullptr;
        const std::string key = obj.kind == ObjectKind::Planet ? FoldAscii(PlanetWords()[size_t(obj.index)])
                                                               : (obj.kind == ObjectKind::Sun ? "sun" : "moon");
        // SolarBodies must hold a row for the sun, the moon and each planet word under the folded
        // key, since body is read straight after the loop.
        for (const SolarBodyName& b : SolarBodies())
            if (b.key == key) body = &b;
        if (auto names = AnswerNames(suffix, body->japanese, body->english); names.kind != ObjectAnswer::Unknown) return names;
        // The sun and the moon have no such row here, so their visibility falls through to the sky
        // model.
        if (suffix == "visible" && obj.kind == ObjectKind::Planet) return RowOf("solar.planet." + key + ".visible");
        return Sky();
    }
    case ObjectKind::PlanetMoon: {
        const PlanetMoonName& m = PlanetMoons()[size_t(obj.index)];
        if (auto names = AnswerNames(suffix, m.japanese, m.english); names.kind != ObjectAnswer::Unknown) return names;
        if (suffix == "number") return Reply(std::string(m.numeral));
        if (suffix == "visible")
            return RowOf("solar.planet." + std::string(m.planet) + ".satellite." + FoldAscii(m.english) + ".visible");
        return Sky();
    }
    case ObjectKind::Constellation: {
        const ConstellationName& c = Constellations()[size_t(obj.index - 1)];
        if (suffix == "abbreviation") return Reply(std::string(c.abbreviation));
        if (auto names = AnswerNames(suffix, c.japanese, c.latin); names.kind != ObjectAnswer::Unknown) return names;
        if (suffix == "selection") return RowOf("constellation.no#.selection", obj.index);
        if (suffix == "magnitude") return Reply("");
        return {};
    }
    case ObjectKind::Comet:
    case ObjectKind::MinorPlanet:
    case ObjectKind::Satellite: {
        const std::string stem = ListPrefix(obj.kind);
        // The key keeps a literal # and the number travels beside it: the name of comet 3 is row
        // "solar.comet.no#.name" with index 3.
        if (suffix == "visible" || suffix == "id" || suffix == "name" || suffix == "japanesename" ||
            suffix == "englishname" || suffix == "number")
            return RowOf(stem + ".no#." + std::string(suffix), obj.index);
        return Sky();
    }
    case ObjectKind::Radiant: {
        const MeteorShowerName& m = MeteorShowers()[size_t(obj.index)];
        if (suffix == "name") return Reply(std::string(m.japanese));
        if (suffix == "visible") return RowOf("meteor.swarm." + FoldAscii(m.key) + ".radiant.visible");
        // The same index is used in both shower tables, so they must stay in the same order.
        if (suffix == "lambdaofpeak") return Reply(FormatReal(ShowerRadiants()[size_t(obj.index)].lambdaPeak));
        if (suffix == "magnitude") return Reply("");
        return Sky();
    }
    case ObjectKind::FieldOfView:
        if (suffix == "name") return Reply("視野円");
        if (suffix == "angle") return RowOf("fieldofview.angle");
        if (suffix == "visible") return RowOf("fieldofview.visible");
        return suffix == "magnitude" ? Reply("") : ObjectAnswer{};
    case ObjectKind::AngleOfField:
    case ObjectKind::TelescopeFrame: {
        const std::string stem = obj.kind == ObjectKind::AngleOfField ? "angleoffield" : "telescopepos.angleoffield";
        if (suffix == "name") return Reply("写野");
        // The telescope's frame has rows for its sizes and roll but none for a camera, so it gets
        // a fixed answer.
        if (suffix == "camera") return obj.kind == ObjectKind::AngleOfField ? RowOf("angleoffield.camera") : Reply("None");
        if (suffix == "focallength" || suffix == "horizontalsize" || suffix == "verticalsize" || suffix == "visible" ||
            suffix == "roll")
            return RowOf(stem + "." + std::string(suffix));
        return suffix == "magnitude" ? Reply("") : ObjectAnswer{};
    }
    case ObjectKind::TelescopePos:
        if (suffix == "visible") return RowOf("telescopepos.visible");
        return suffix == "magnitude" ? Reply("") : ObjectAnswer{};
    case ObjectKind::Nova:
    case ObjectKind::SuperNova: {
        const SmallObject& o = SmallClassObjects(obj.kind == ObjectKind::Nova ? SmallClass::Nova : SmallClass::SuperNova)[size_t(obj.index - 1)];
        if (suffix == "name" || suffix == "japanesename" || suffix == "englishname") return Reply(std::string(o.name));
        if (suffix == "magnitude") return Reply(FormatReal(o.mag));
        return Sky();
    }
    case ObjectKind::Asterism:
        if (suffix == "name" || suffix == "japanesename") return Reply(std::string(Asterisms()[size_t(obj.index - 1)].name));
        if (suffix == "magnitude") return Reply("");
        return Sky();
    case ObjectKind::MagellanicCloud:
        if (suffix == "name") return Reply(obj.index == 0 ? "大マゼラン雲" : "小マゼラン雲");
        return Sky();
    case ObjectKind::Adf:
        // Visibility belongs to the loaded file, not to the single object, so the row is indexed
        // by slot.
        if (suffix == "visible") return RowOf("adf.##.visible", obj.slot);
        return {};  // .Name, .Title, .Magnitude: answered from the loaded file by the engine
    case ObjectKind::Star: {
        const auto cat = CurrentCatalogs();
        const CatalogStar& star = cat->stars[size_t(obj.index - 1)];
        const BrightStar* named = NamedBrightStar(star.named);
        // A star without a proper name passes two empty strings and so answers a name question
        // with empty text, not with Unknown.
        if (auto names = AnswerNames(suffix, named ? named->japanese : "", named ? named->english : "");
            names.kind != ObjectAnswer::Unknown)
            return names;
        // Zero or a negative value means the star has no number in that catalogue and gives empty
        // text.
        auto number = [](std::int32_t v) { return Reply(v > 0 ? std::to_string(v) : std::string()); };
        if (suffix == "hipparcosnumber") return number(star.hip);
        if (suffix == "hdnumber") return number(star.hd);
        if (suffix == "saonumber") return number(star.sao);
        if (suffix == "variablename") return Reply(star.variable);
        if (suffix == "tychonumber" || suffix == "id" || suffix == "type") return Reply("");
        // Rounded to two decimals: 1.456 becomes 146 / 100 = 1.46.
        if (suffix == "magnitude") return Reply(FormatReal(std::round(star.mag * 100.0) / 100.0));
        // A colour index that is not finite marks missing data and is shown as "*".
        if (suffix == "magnitude.bv")
            return Reply(std::isfinite(star.bv) ? FormatReal(std::round(star.bv * 100.0) / 100.0) : "*");
        if (suffix == "magnitude.bt" || suffix == "magnitude.vt") return Reply("*");
        if (suffix == "bayerletter") return Reply(star.bayer ? StarDesignationText(star) : std::string());
        if (suffix == "flamsteednumber") return number(star.flamsteed);
        if (suffix == "spectraltype") return Reply(star.spectral);
        if (suffix == "propermotion.ra") return Reply(FormatReal(std::round(star.pmRa * 10.0) / 10.0));
        if (suffix == "propermotion.dec") return Reply(FormatReal(std::round(star.pmDec * 10.0) / 10.0));
        // The row is numbered by the place in the named-star list, not by obj.index; a star
        // outside that list has no such property.
        if (suffix == "visible") return star.named ? RowOf("star.nameno#.visible", star.named) : ObjectAnswer{};
        return Sky();
    }
    case ObjectKind::ExtensionStar:
        return suffix == "visible" ? ObjectAnswer{} : Sky();  // its own values: answered from the file by the engine
    case ObjectKind::DeepSky: {
        const DeepSkyEntry& e = CurrentCatalogs()->deepSky[size_t(obj.index - 1)];
        // M 31 becomes "deepskyobject.M31", a form ResolveObject reads back through its catalogue
        // prefixes.
        auto designation = [](char c, int n) {
            return std::string("deepskyobject.") + (c == 'M' ? "M" : c == 'N' ? "NGC" : "IC") + std::to_string(n);
        };
        if (suffix == "catalognumber") return Reply(designation(e.catalogue, e.number));
        if (suffix == "subcatalognumber") return Reply(e.secondCatalogue ? designation(e.secondCatalogue, e.secondNumber) : "");
        if (suffix == "type.name") return Reply(std::string(DeepSkyTypeName(e.type)));
        if (suffix == "name" || suffix == "japanesename" || suffix == "englishname") return Reply(e.name);
        if (suffix == "magnitude") return Reply(std::isfinite(e.mag) ? FormatReal(e.mag) : "*");
        if (suffix == "size") return Reply(e.major > 0 ? FormatReal(e.major) : "*");
        return Sky();
    }
    }
    return {};

}

}  // namespace chart
