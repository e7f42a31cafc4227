/*
 * Holds the chart's fixed name tables and hands them out as spans over static arrays. Nothing is
 * allocated or copied, so the spans and the text they refer to stay valid for the whole run.
 * Position carries meaning in several tables, since a constellation's number and a deep-sky kind's
 * code are both derived from where the entry stands. ConstellationByAbbreviation is the one lookup
 * here; for the other tables the caller walks the span.
 */
#include "ChartData.h"

#include "ChartValue.h"

#include <array>

namespace chart {

namespace {

// Sorted by the Japanese name in kana order, with hiragana and katakana mixed, and not by the
// Latin name or the abbreviation. The place in the list is the constellation's number: Andromeda
// is 1, Monoceros 2, Sagittarius 3 and Aquila 88. Moving or inserting a row renumbers the ones
// after it, and with them every property path that names a constellation by number.
const ConstellationName kConstellations[] = {
    {"And", "Andromeda", "アンドロメダ"},
    {"Mon", "Monoceros", "いっかくじゅう"},
    {"Sgr", "Sagittarius", "いて"},
    {"Del", "Delphinus", "いるか"},
    {"Ind", "Indus", "インディアン"},
    {"Psc", "Pisces", "うお"},
    {"Lep", "Lepus", "うさぎ"},
    {"Boo", "Bootes", "うしかい"},
    {"Hya", "Hydra", "うみへび"},
    {"Eri", "Eridanus", "エリダヌス"},
    {"Tau", "Taurus", "おうし"},
    {"CMa", "Canis Major", "おおいぬ"},
    {"Lup", "Lupus", "おおかみ"},
    {"UMa", "Ursa Major", "おおぐま"},
    {"Vir", "Virgo", "おとめ"},
    {"Ari", "Aries", "おひつじ"},
    {"Ori", "Orion", "オリオン"},
    {"Pic", "Pictor", "がか"},
    {"Cas", "Cassiopeia", "カシオペヤ"},
    {"Dor", "Dorado", "かじき"},
    {"Cnc", "Cancer", "かに"},
    {"Com", "Coma Berenices", "かみのけ"},
    {"Cha", "Chamaeleon", "カメレオン"},
    {"Crv", "Corvus", "からす"},
    {"CrB", "Corona Borealis", "かんむり"},
    {"Tuc", "Tucana", "きょしちょう"},
    {"Aur", "Auriga", "ぎょしゃ"},
    {"Cam", "Camelopardalis", "きりん"},
    {"Pav", "Pavo", "くじゃく"},
    {"Cet", "Cetus", "くじら"},
    {"Cep", "Cepheus", "ケフェウス"},
    {"Cen", "Centaurus", "ケンタウルス"},
    {"Mic", "Microscopium", "けんびきょう"},
    {"CMi", "Canis Minor", "こいぬ"},
    {"Equ", "Equuleus", "こうま"},
    {"Vul", "Vulpecula", "こぎつね"},
    {"UMi", "Ursa Minor", "こぐま"},
    {"LMi", "Leo Minor", "こじし"},
    {"Crt", "Crater", "コップ"},
    {"Lyr", "Lyra", "こと"},
    {"Cir", "Circinus", "コンパス"},
    {"Ara", "Ara", "さいだん"},
    {"Sco", "Scorpius", "さそり"},
    {"Tri", "Triangulum", "さんかく"},
    {"Leo", "Leo", "しし"},
    {"Nor", "Norma", "じょうぎ"},
    {"Sct", "Scutum", "たて"},
    {"Cae", "Caelum", "ちょうこくぐ"},
    {"Scl", "Sculptor", "ちょうこくしつ"},
    {"Gru", "Grus", "つる"},
    {"Men", "Mensa", "テーブルさん"},
    {"Lib", "Libra", "てんびん"},
    {"Lac", "Lacerta", "とかげ"},
    {"Hor", "Horologium", "とけい"},
    {"Vol", "Volans", "とびうお"},
    {"Pup", "Puppis", "とも"},
    {"Mus", "Musca", "はえ"},
    {"Cyg", "Cygnus", "はくちょう"},
    {"Oct", "Octans", "はちぶんぎ"},
    {"Col", "Columba", "はと"},
    {"Aps", "Apus", "ふうちょう"},
    {"Gem", "Gemini", "ふたご"},
    {"Peg", "Pegasus", "ペガスス"},
    {"Ser", "Serpens", "へび"},
    {"Oph", "Ophiuchus", "へびつかい"},
    {"Her", "Hercules", "ヘルクレス"},
    {"Per", "Perseus", "ペルセウス"},
    {"Vel", "Vela", "ほ"},
    {"Tel", "Telescopium", "ぼうえんきょう"},
    {"Phe", "Phoenix", "ほうおう"},
    {"Ant", "Antlia", "ポンプ"},
    {"Aqr", "Aquarius", "みずがめ"},
    {"Hyi", "Hydrus", "みずへび"},
    {"Cru", "Crux", "みなみじゅうじ"},
    {"PsA", "Piscis Austrinus", "みなみのうお"},
    {"CrA", "Corona Australis", "みなみのかんむり"},
    {"TrA", "Triangulum Australe", "みなみのさんかく"},
    {"Sge", "Sagitta", "や"},
    {"Cap", "Capricornus", "やぎ"},
    {"Lyn", "Lynx", "やまねこ"},
    {"Pyx", "Pyxis", "らしんばん"},
    {"Dra", "Draco", "りゅう"},
    {"Car", "Carina", "りゅうこつ"},
    {"CVn", "Canes Venatici", "りょうけん"},
    {"Ret", "Reticulum", "レチクル"},
    {"For", "Fornax", "ろ"},
    {"Sex", "Sextans", "ろくぶんぎ"},
    {"Aql", "Aquila", "わし"},
};

// The last column is a code and not the row's position. Among the planets it follows the order
// from the Sun, so it jumps from Venus 2 to Mars 4, and Earth's 3 turns up in the last row.
const SolarBodyName kSolarBodies[] = {
    {"sun", "Sun", "太陽", -2},         {"moon", "Moon", "月", -1},        {"mercury", "Mercury", "水星", 1},
    {"venus", "Venus", "金星", 2},      {"mars", "Mars", "火星", 4},       {"jupiter", "Jupiter", "木星", 5},
    {"saturn", "Saturn", "土星", 6},    {"uranus", "Uranus", "天王星", 7}, {"neptune", "Neptune", "海王星", 8},
    {"pluto", "Pluto", "冥王星", 9},    {"earth", "Earth", "地球", 3},
};

// Unlike the table of solar bodies, this one leaves out the Sun and Moon and keeps Earth in its
// place between Venus and Mars.
const std::string_view kPlanetWords[] = {"Mercury", "Venus", "Earth", "Mars", "Jupiter",
                                         "Saturn", "Uranus", "Neptune", "Pluto"};

// The first column repeats the lower-case key of the planet's row in kSolarBodies, so the two
// spellings have to stay the same. Rows are grouped by planet and follow the numeral within each
// group, not the distance from the planet: Miranda, numbered V, stands after Oberon although it
// orbits closest to Uranus of the five.
const PlanetMoonName kMoons[] = {
    {"mars", "Phobos", "フォボス", "I"},          {"mars", "Deimos", "ダイモス", "II"},
    {"jupiter", "Io", "イオ", "I"},               {"jupiter", "Europa", "エウロパ", "II"},
    {"jupiter", "Ganymede", "ガニメデ", "III"},   {"jupiter", "Callisto", "カリスト", "IV"},
    {"jupiter", "Amalthea", "アマルテア", "V"},   {"saturn", "Mimas", "ミマス", "I"},
    {"saturn", "Enceladus", "エンケラドス", "II"}, {"saturn", "Tethys", "テチス", "III"},
    {"saturn", "Dione", "ディオネ", "IV"},        {"saturn", "Rhea", "レア", "V"},
    {"saturn", "Titan", "タイタン", "VI"},        {"saturn", "Hyperion", "ハイペリオン", "VII"},
    {"saturn", "Iapetus", "イアペタス", "VIII"},  {"uranus", "Ariel", "アリエル", "I"},
    {"uranus", "Umbriel", "ウンブリエル", "II"},  {"uranus", "Titania", "タイタニア", "III"},
    {"uranus", "Oberon", "オベロン", "IV"},       {"uranus", "Miranda", "ミランダ", "V"},
    {"neptune", "Triton", "トリトン", "I"},       {"neptune", "Nereid", "ネレイド", "II"},
    {"pluto", "Charon", "カロン", "I"},
};

// Several showers share a constellation, and the Greek letter or the 南 and 北 at the end is what
// tells their Japanese names apart, as with the three in みずがめ座 and the two in おうし座.
const MeteorShowerName kShowers[] = {
    {"Quadrantids", "りゅう座ι"},     {"Lyrids", "こと座κ"},          {"Virgo", "おとめ座"},
    {"EtaAquarids", "みずがめ座η"},   {"DeltaAquarids", "みずがめ座δ"}, {"Capricornids", "やぎ座α"},
    {"IotaAquarids", "みずがめ座ι"},  {"Perseids", "ペルセウス座γ"},  {"Cygnis", "はくちょう座"},
    {"Zakobini", "ジャコビニ"},       {"Orionids", "オリオン座ν"},    {"SouthernTaurids", "おうし座南"},
    {"NorthernTaurids", "おうし座北"}, {"Leonids", "しし座γ"},         {"Geminids", "ふたご座α"},
    {"Ursids", "こぐま座β"},
};

// The words are capitalised as they appear in a property path; none of these three lists holds
// text meant for translation.
const std::string_view kDeepSkyLabels[] = {"Mark", "Name", "Number", "Magnitude"};
const std::string_view kCatalogues[] = {"Messier", "NGC", "IC"};
// The index is the type code, so 0 is PlanetaryNebula, 4 is Galaxy and 6 is SupernovaRemnant. A
// new kind belongs at the end, because a word put in between would shift the meaning of the codes
// after it.
const std::string_view kKinds[] = {"PlanetaryNebula", "DiffuseNebula", "OpenCluster", "GlobularCluster",
                                   "Galaxy",          "Compound",      "SupernovaRemnant"};

}  // namespace

std::span<const ConstellationName> Constellations() { return kConstellations; }

// Scans the table from the start and returns the index plus one, so "sgr" gives 3. That leaves 0
// free to mean no match; subtract one again, after testing for 0, before indexing
// Constellations().
int ConstellationByAbbreviation(std::string_view abbreviation)
{
    for (size_t i = 0; i < std::size(kConstellations); ++i)
        if (EqualsFolded(kConstellations[i].abbreviation, abbreviation)) return int(i) + 1;
    return 0;
}

std::span<const SolarBodyName> SolarBodies() { return kSolarBodies; }
std::span<const std::string_view> PlanetWords() { return kPlanetWords; }
std::span<const PlanetMoonName> PlanetMoons() { return kMoons; }
std::span<const MeteorShowerName> MeteorShowers() { return kShowers; }
std::span<const std::string_view> DeepSkyLabels() { return kDeepSkyLabels; }
std::span<const std::string_view> DeepSkyCatalogues() { return kCatalogues; }
std::span<const std::string_view> DeepSkyKinds() { return kKinds; }

}  // namespace chart
