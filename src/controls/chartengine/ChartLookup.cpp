/*
 * Answers a name search in two steps. The folded text is first tried as a star designation, which
 * covers the whole star catalogue; then it is compared with the folded keys of a candidate list
 * built afresh for each search from the name tables, the current catalogues and the object lists
 * in the chart state. Each hit carries a reference text for the object and a name to show. Hits
 * keep the order of the candidate list within the exact and the prefix group.
 */
#include "ChartLookup.h"

#include "ChartCatalogs.h"
#include "ChartData.h"
#include "ChartObjects.h"
#include "ChartSmallClasses.h"
#include "ChartStars.h"

#include <QString>

namespace chart {

// Both sides of a comparison must pass through here, or case and width would keep equal names
// apart. A text that holds nothing but blanks and the removed words folds to "", which SearchNames
// answers with no hits.
std::string FoldForSearch(const std::string& text)
{
    QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        char16_t u = c.unicode();
        // The full-width forms lie 0xFEE0 above their ASCII twins: U+FF21 becomes 0x41, "A".
        if (u >= 0xFF01 && u <= 0xFF5E) u = char16_t(u - 0xFEE0);  // full-width ASCII
        if (u == 0x3000 || u == ' ' || u == '\t') continue;          // blanks of both widths
        out.append(QChar(u));
    }
    // Lower case comes before the removal, which looks for "comet" in small letters.
    out = out.toLower();
    out.remove(QStringLiteral("comet"));
    out.remove(QStringLiteral("彗星"));
    return out.toStdString();
}

namespace {

struct Candidate {
    std::string reference;
    std::string name;
    std::vector<std::string> keys;  // folded names that find it
};

// The order of the blocks below is the order in which equally good hits are listed.
std::vector<Candidate> Candidates(const ChartState& state)
{
    std::vector<Candidate> out;
    for (const SolarBodyName& b : SolarBodies()) {
        if (b.key == "earth") continue;
        std::string ref = b.key == "sun"    ? "Solar.Sun"
                          : b.key == "moon" ? "Solar.Planet.Earth.Satellite.Moon"
                                            : "Solar.Planet." + std::string(b.english);
        out.push_back({ref, std::string(b.japanese), {std::string(b.japanese), std::string(b.english)}});
    }
    const auto cat = CurrentCatalogs();
    for (size_t n = 1; n <= cat->named.size(); ++n) {
        const BrightStar& s = *NamedBrightStar(int(n));
        const int index = cat->named[n - 1];
        // A negative index marks a named star without a row in the loaded catalogue; there is
        // nothing to refer to.
        if (index < 0) continue;
        const CatalogStar& star = cat->stars[size_t(index)];
        std::vector<std::string> keys{std::string(s.japanese), std::string(s.english)};
        if (star.hip > 0) keys.push_back("HIP" + std::to_string(star.hip));
        if (star.hd > 0) keys.push_back("HD" + std::to_string(star.hd));
        // The Hipparcos number is preferred for the reference. Without one the reference uses the
        // row's position counted from 1, which holds only for this catalogue's order.
        out.push_back({star.hip > 0 ? "Star.NoH" + std::to_string(star.hip) : "Star.No" + std::to_string(index + 1),
                       std::string(s.japanese.empty() ? s.english : s.japanese), std::move(keys)});
    }
    for (size_t i = 0; i < cat->deepSky.size(); ++i) {
        const DeepSkyEntry& e = cat->deepSky[i];
        // Skips an entry listed under another catalogue whose second designation is a Messier
        // number.
        if (e.catalogue == 'M' ? false : e.secondCatalogue == 'M') continue;  // a Messier object is found as M
        const char* prefix = e.catalogue == 'M' ? "M" : e.catalogue == 'N' ? "NGC" : "IC";
        std::string designation = prefix + std::to_string(e.number);
        std::vector<std::string> keys{designation, e.name};
        if (e.secondCatalogue)
            keys.push_back(std::string(e.secondCatalogue == 'N' ? "NGC" : "IC") + std::to_string(e.secondNumber));
        out.push_back({"DeepSky.No" + std::to_string(i + 1), e.name.empty() ? designation : e.name, std::move(keys)});
    }
    for (const PlanetMoonName& m : PlanetMoons()) {
        std::string planet(m.planet);
        // Raises the first letter for the reference, "jupiter" to "Jupiter"; this needs a
        // non-empty key starting with a small ASCII letter.
        planet[0] = char(planet[0] - 'a' + 'A');
        out.push_back({"Solar.Planet." + planet + ".Satellite." + std::string(m.english), std::string(m.japanese),
                       {std::string(m.japanese), std::string(m.english)}});
    }
    for (const ConstellationName& c : Constellations())
        out.push_back({"Constellation." + std::string(c.abbreviation), std::string(c.japanese),
                       {std::string(c.japanese), std::string(c.latin), std::string(c.abbreviation)}});
    for (SmallClass cls : {SmallClass::Nova, SmallClass::SuperNova}) {
        const auto list = SmallClassObjects(cls);
        for (size_t i = 0; i < list.size(); ++i)
            out.push_back({std::string(SmallClassKey(cls)) + ".No" + std::to_string(i + 1), std::string(list[i].name),
                           {std::string(list[i].name)}});
    }
    for (size_t i = 0; i < Asterisms().size(); ++i)
        out.push_back({"Asterism.No" + std::to_string(i + 1), std::string(Asterisms()[i].name), {std::string(Asterisms()[i].name)}});
    for (const MeteorShowerName& m : MeteorShowers())
        out.push_back({"meteor.swarm." + std::string(m.key) + ".radiant", std::string(m.japanese),
                       {std::string(m.japanese), std::string(m.key)}});
    // Must stand in the order of state.lists and have an entry for each list, since the list's
    // index picks the prefix.
    const char* const listRefs[] = {"Solar.Comet.no", "Solar.MinorPlanet.no", "ArtificialSatellite.No"};
    for (size_t l = 0; l < state.lists.size(); ++l) {
        const auto& objects = state.lists[l].objects;
        for (size_t i = 0; i < objects.size(); ++i) {
            const ListObject& o = objects[i];
            out.push_back({listRefs[l] + std::to_string(i + 1), o.japanese.empty() ? o.english : o.japanese,
                           {o.id, o.japanese, o.english}});
        }
    }
    return out;
}

}  // namespace

std::vector<LookupHit> SearchNames(const std::string& text, const ChartState& state)
{
    const std::string wanted = FoldForSearch(text);
    std::vector<LookupHit> exact, prefix;
    if (wanted.empty()) return {};
    // A star's designation first: HIP, HD, SAO or HR number, variable letters, Bayer or Flamsteed.
    const auto cat = CurrentCatalogs();
    // The first lookup gives an index from 0 and the second a number from 1, hence the
    // subtraction; a negative result means no star.
    int star = StarByCatalogueNumber(*cat, wanted);
    if (star < 0) star = StarByDesignation(*cat, wanted) - 1;
    if (star >= 0) {
        ChartObject o;
        o.kind = ObjectKind::Star;
        o.index = star + 1;
        const BrightStar* named = NamedBrightStar(cat->stars[size_t(star)].named);
        exact.push_back({CanonicalReference(o), named ? std::string(named->japanese.empty() ? named->english : named->japanese) : text});
    }
    for (const Candidate& c : Candidates(state)) {
        // The star found by designation is already the first exact hit; its candidate entry would
        // list it twice.
        if (!exact.empty() && star >= 0 && c.reference == exact.front().reference) continue;
        bool isExact = false, isPrefix = false;
        for (const std::string& key : c.keys) {
            if (key.empty()) continue;
            const std::string folded = FoldForSearch(key);
            // One exact key outweighs prefix matches of the other keys, and a candidate gives at
            // most one hit. For "m3" the key "M3" is exact and "M31" a prefix match.
            if (folded == wanted) isExact = true;
            else if (folded.compare(0, wanted.size(), wanted) == 0) isPrefix = true;
        }
        if (isExact) exact.push_back({c.reference, c.name});
        else if (isPrefix) prefix.push_back({c.reference, c.name});
    }
    // Prefix hits go behind the exact ones, so the cut to the maximum drops them first.
    exact.insert(exact.end(), prefix.begin(), prefix.end());
    if (exact.size() > kMaxLookupHits) exact.resize(kMaxLookupHits);
    return exact;
}

}  // namespace chart
