/*
 * Assembles a set of sky catalogues, from the compiled-in tables or from converted files, and
 * answers questions about stars, deep-sky objects and constellations in such a set. Either source
 * fills the plain lists first; Finish then derives the indexes, counts, figure links and packed
 * tables, and LinkNamedStars comes last because it searches those indexes. The look-ups rely on
 * the order of the lists: stars by rising magnitude, deep-sky objects by catalogue and number. The
 * set in use is shared through one pointer behind a mutex, and the functions that take a set only
 * read it.
 */
#include "ChartCatalogs.h"

#include "ChartData.h"
#include "ChartDataFile.h"
#include "ChartFigures.h"
#include "ChartStars.h"
#include "FwPaths.h"
#include "FxConv.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <fstream>
#include <limits>
#include <mutex>
#include <tuple>
#include <type_traits>

namespace chart {

namespace {

const char* const kGreek[] = {"α", "β", "γ", "δ", "ε", "ζ", "η", "θ", "ι", "κ", "λ", "μ",
                              "ν", "ξ", "ο", "π", "ρ", "σ", "τ", "υ", "φ", "χ", "ψ", "ω"};
const char* const kGreekNames[] = {"alpha", "beta", "gamma",   "delta", "epsilon", "zeta",    "eta", "theta",
                                   "iota",  "kappa", "lambda", "mu",    "nu",      "xi",      "omicron", "pi",
                                   "rho",   "sigma", "tau",    "upsilon", "phi",   "chi",     "psi",     "omega"};

// Takes degrees and leaves the packing to AdToFx. The record starts zeroed, so no byte of it is
// ever undefined.
ChartFixedPos FixedPos(double raDeg, double decDeg)
{
    ChartFixedPos p{};
    const tagAD ad{raDeg, decDeg};
    AdToFx(&ad, p.bytes);
    return p;
}

// Built from the stars, deep-sky objects and names of a set.
void BuildTables(SkyCatalogs& c)
{
    // constellationTable keeps its texts in one block, and the records refer to them by offset,
    // because a pointer would be lost when the string grows. With a three-letter abbreviation
    // first, its offset is 0 and the next text starts at 4, after the terminating zero. labels
    // runs parallel to cons and must be at least as long.
    auto names = std::make_shared<ChartConstellationTable>();
    const auto cons = Constellations();
    const auto labels = ConstellationLabelPoints();
    for (size_t i = 0; i < cons.size(); ++i) {
        ChartConstellationRecord r{};
        r.pos = FixedPos(labels[i].raHours * 15.0, labels[i].decDeg);
        auto put = [&](std::string_view s) {
            const auto at = std::uint32_t(names->names.size());
            names->names.append(s);
            names->names.push_back('\0');
            return at;
        };
        r.abbr = put(cons[i].abbreviation);
        r.latin = put(cons[i].latin);
        r.japanese = put(cons[i].japanese);
        names->records.push_back(r);
    }
    c.constellationTable = names;

    auto designations = std::make_shared<std::vector<ChartStarDesignation>>();
    for (const CatalogStar& s : c.stars) {
        // A star is listed only if it belongs to a constellation and has a Bayer letter or a
        // Flamsteed number that fits one byte. With a letter and a number above 255 it stays, its
        // number stored as 0.
        if (s.constellation >= 88 || (s.bayer == 0 && (s.flamsteed == 0 || s.flamsteed > 255))) continue;
        const int sup = std::min<int>(s.bayerSup, 15);
        ChartStarDesignation d{};
        // Packs the letter into 5 bits, the superscript into 4 and the constellation into 7, the
        // superscript straddling the two bytes. Letter 3, superscript 5 and constellation 10 give
        // b0 = 24 + 2 = 26 and b1 = 128 + 10 = 138. The cap of 15 above keeps the superscript
        // within its bits.
        d.b0 = std::uint8_t((s.bayer << 3) | ((sup >> 1) & 7));
        d.b1 = std::uint8_t(((sup & 1) << 7) | s.constellation);
        d.b2 = std::uint8_t(s.flamsteed <= 255 ? s.flamsteed : 0);
        designations->push_back(d);
    }
    c.designations = designations;

    auto deep = std::make_shared<ChartDeepSkyTable>();
    for (const DeepSkyEntry& e : c.deepSky) {
        deep->positions.push_back(FixedPos(e.ra, e.dec));
        // The number has 13 bits, enough for 8191, which is the highest that ReadDeepSky accepts.
        deep->index.push_back({std::uint32_t(e.type & 0xF) << 16, std::uint32_t(e.number) & 0x1FFF});
    }
    deep->messierCount = c.messierCount;
    deep->ngcEnd = c.ngcEnd;
    deep->icEnd = c.icEnd;
    c.deepSkyTable = deep;
}

// Indexes, counts and the named-star list of a set whose stars and deep-sky objects are filled.
// Each figure vertex is tied to the star it was drawn for: the brightest star of the set within an arc
// minute of its J2000 place at epoch 2000 (a figure names its stars by their places, which may fall on
// the fainter member of a close pair, or on one the set lacks: gamma1 beside gamma2 Vel). Tied, the
// vertex goes wherever the star's proper motion takes it; a vertex without a star nearby keeps its place.
void LinkFigureStars(SkyCatalogs& c)
{
    // Pairs of declination and star index, sorted so that FigureStarAt can search them by halves.
    // They have to be complete before the loop over the figures calls it.
    c.starsByDec.resize(c.stars.size());
    for (size_t i = 0; i < c.stars.size(); ++i) c.starsByDec[i] = {c.stars[i].dec, int(i)};
    std::sort(c.starsByDec.begin(), c.starsByDec.end());
    for (SkyPolyPoint& p : c.figures) p.star = FigureStarAt(c, p.ra, p.dec);
}

// Expects stars, deep-sky objects and figures to be filled, and a fresh set, since the number maps
// are not cleared. emplace keeps the first star of a repeated number; in a set read from files
// that is the brightest, as ReadStars demands rising magnitudes. BuildTables comes last because it
// copies the counts made here.
void Finish(SkyCatalogs& c)
{
    c.faintest = 0.0;
    for (size_t i = 0; i < c.stars.size(); ++i) {
        const CatalogStar& s = c.stars[i];
        c.faintest = std::max(c.faintest, double(s.mag));
        if (s.hip > 0) c.byHip.emplace(s.hip, int(i));
        if (s.hd > 0) c.byHd.emplace(s.hd, int(i));
        if (s.sao > 0) c.bySao.emplace(s.sao, int(i));
        if (s.hr > 0) c.byHr.emplace(s.hr, int(i));
        if (s.variable[0] && s.constellation < 88) c.byVariable.emplace(VariableText(s), int(i));
        // A star with both a letter and a Flamsteed number is entered twice, each key with the
        // other part left at 0, so it is found by either.
        if (s.constellation < 88 && s.bayer)
            c.byDesignation.emplace(DesignationKey(s.constellation, s.bayer, s.bayerSup, 0), int(i));
        if (s.constellation < 88 && s.flamsteed)
            c.byDesignation.emplace(DesignationKey(s.constellation, 0, 0, s.flamsteed), int(i));
    }
    // ngcEnd and icEnd are running ends and not counts of their own: 3 Messier, 2 NGC and 1 IC
    // entries give 3, 5 and 6, so the NGC entries occupy places 3 and 4. This holds only for a
    // list in the order M, N, I.
    c.messierCount = c.ngcEnd = c.icEnd = 0;
    for (const DeepSkyEntry& e : c.deepSky) {
        if (e.catalogue == 'M') ++c.messierCount;
        if (e.catalogue != 'I') ++c.ngcEnd;
        ++c.icEnd;
    }
    c.deepSkyNamed.clear();
    for (size_t i = 0; i < c.deepSky.size(); ++i)
        if (!c.deepSky[i].name.empty()) c.deepSkyNamed.push_back(int(i));
    LinkFigureStars(c);
    BuildTables(c);
}

// The named-star list is the built-in table's stars with a proper name, in its order; each entry points
// at the same star of the set (by Hipparcos or HD number, else by place and magnitude).
void LinkNamedStars(SkyCatalogs& c)
{
    const auto& byHd = c.byHd;
    c.named.clear();
    // Pushes exactly one entry for each named star, so the numbering is the same in every set. A
    // star found by neither number is looked for by its place.
    for (int n = 1; n <= NamedBrightStarCount(); ++n) {
        const BrightStar& b = *NamedBrightStar(n);
        int index = -1;
        if (auto it = c.byHip.find(b.hip); b.hip > 0 && it != c.byHip.end()) index = it->second;
        else if (auto jt = byHd.find(b.hd); b.hd > 0 && jt != byHd.end()) index = jt->second;
        else {
            // Stops at stars half a magnitude fainter than the table says, which needs the list in
            // order of magnitude. A match lies within 0.01 degree both ways; remainder makes
            // 359.999 and 0.001 differ by 0.002, and the cosine shrinks the difference in right
            // ascension towards the poles.
            for (size_t i = 0; i < c.stars.size() && c.stars[i].mag < b.magnitude + 0.5; ++i)
                if (std::fabs(c.stars[i].dec - b.decDeg) < 0.01 &&
                    std::fabs(std::remainder(c.stars[i].ra - b.raHours * 15.0, 360.0)) *
                            std::cos(b.decDeg * M_PI / 180.0) < 0.01) {
                    index = int(i);
                    break;
                }
        }
        if (index < 0) {  // the converted data lacks it: its entry names no star
            c.named.push_back(-1);
            continue;
        }
        CatalogStar& s = c.stars[size_t(index)];
        // Gives the star the Hipparcos number it lacked and enters it in the map, so it can be
        // found by that number from now on.
        if (s.hip == 0 && b.hip > 0) s.hip = b.hip, c.byHip.emplace(b.hip, index);
        // Counted from 1, and set before the push: the first entry of the list gets 1.
        s.named = int(c.named.size()) + 1;
        c.named.push_back(index);
    }
}

std::shared_ptr<SkyCatalogs> MakeBuiltIn()
{
    auto c = std::make_shared<SkyCatalogs>();
    for (const BrightStar& b : BrightStars()) {
        CatalogStar s;
        s.ra = b.raHours * 15.0;
        s.dec = b.decDeg;
        s.pmRa = float(b.pmRa);
        s.pmDec = float(b.pmDec);
        s.mag = float(b.magnitude);
        s.bv = float(b.bv);
        s.hip = b.hip;
        s.hd = b.hd;
        std::memcpy(s.spectral, b.spectral.data(), std::min<size_t>(b.spectral.size(), 3));
        s.bayer = std::uint8_t(b.bayer);
        s.bayerSup = std::uint8_t(b.bayerSup);
        s.flamsteed = std::uint16_t(b.flamsteed);
        // ConstellationByAbbreviation counts from 1 and gives 0 for an unknown one, while stars
        // store the constellation from 0, with 255 for none.
        const int n = ConstellationByAbbreviation(b.constellation);
        s.constellation = n > 0 ? std::uint8_t(n - 1) : 255;
        c->stars.push_back(s);
    }
    // Messier objects, then the NGC and IC entries of the same objects in number order.
    const auto messier = MessierObjects();
    std::vector<DeepSkyEntry> ngc, ic;
    for (const MessierObject& m : messier) {
        DeepSkyEntry e;
        e.catalogue = 'M';
        e.number = m.messier;
        e.secondCatalogue = m.ngc ? 'N' : m.ic ? 'I' : 0;
        e.secondNumber = m.ngc ? m.ngc : m.ic;
        e.type = m.type;
        e.ra = m.raHours * 15.0;
        e.dec = m.decDeg;
        e.mag = m.magnitude;
        e.major = m.major;
        e.minor = m.minor;
        e.angle = m.angle;
        e.name = std::string(m.name);
        c->deepSky.push_back(e);
        // An object with a second number appears under both, each entry naming the other: M 31
        // with NGC 224 also yields an N entry 224 whose second number is M 31.
        if (e.secondCatalogue) {
            DeepSkyEntry other = e;
            other.catalogue = e.secondCatalogue;
            other.number = e.secondNumber;
            other.secondCatalogue = 'M';
            other.secondNumber = m.messier;
            (other.catalogue == 'N' ? ngc : ic).push_back(other);
        }
    }
    auto byNumber = [](const DeepSkyEntry& a, const DeepSkyEntry& b) { return a.number < b.number; };
    // DeepSkyIndex halves its way through each catalogue, so the numbers have to rise; the Messier
    // order says nothing about them.
    std::stable_sort(ngc.begin(), ngc.end(), byNumber);
    std::stable_sort(ic.begin(), ic.end(), byNumber);
    c->deepSky.insert(c->deepSky.end(), ngc.begin(), ngc.end());
    c->deepSky.insert(c->deepSky.end(), ic.begin(), ic.end());
    c->figures = BuiltInFigures();
    Finish(*c);
    LinkNamedStars(*c);
    return c;
}

// ---- the converted files ----

bool ReadStars(const std::string& path, SkyCatalogs& c, std::string& why)
{
    ChartDataFile r;
    if (!r.Open(path, "SDSTARS2", 68, why)) return false;
    c.stars.resize(r.Count());
    // Starts below any magnitude so that the first star passes. A star brighter than the one
    // before it makes the whole file fail, because other searches stop at the first star that is
    // too faint.
    float last = -std::numeric_limits<float>::infinity();
    for (CatalogStar& s : c.stars) {
        s.ra = r.F64();
        s.dec = r.F64();
        s.pmRa = r.F32();
        s.pmDec = r.F32();
        s.mag = r.F32();
        s.bv = r.F32();
        s.hip = r.I32();
        s.hd = r.I32();
        r.Bytes(s.spectral, 4);
        s.spectral[3] = '\0';
        s.bayer = r.U8();
        s.bayerSup = r.U8();
        s.constellation = r.U8();
        r.U8();
        s.flamsteed = r.U16();
        r.U16();
        s.sao = r.I32();
        s.hr = r.U16();
        r.U16();
        r.Bytes(s.variable, 8);
        s.variable[7] = '\0';
        for (char& ch : s.variable)  // letters and digits only: the text goes into references and labels
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '\0';
        if (!PlaceOk(s.ra, s.dec) || !std::isfinite(s.mag) || s.mag < last || s.mag > 30.0f ||
            !std::isfinite(s.pmRa) || !std::isfinite(s.pmDec) || s.bayer > 24 ||
            (s.constellation >= 88 && s.constellation != 255))
            return r.Fail(why, "bad star record");
        last = s.mag;
    }
    return true;
}

bool ReadDeepSky(const std::string& path, SkyCatalogs& c, std::string& why)
{
    ChartDataFile r;
    if (!r.Open(path, "SDDEEP01", 52, why)) return false;
    // The names follow after all the records, so their offset and length are kept aside until that
    // block is reached.
    struct Raw {
        DeepSkyEntry e;
        std::uint32_t at, length;
    };
    std::vector<Raw> raw(r.Count());
    int order = 0;
    for (Raw& x : raw) {
        DeepSkyEntry& e = x.e;
        e.catalogue = char(r.U8());
        e.secondCatalogue = char(r.U8());
        e.type = r.U8();
        r.U8();
        e.number = int(r.U32());
        e.secondNumber = int(r.U32());
        e.ra = r.F64();
        e.dec = r.F64();
        e.mag = r.F32();
        e.major = r.F32();
        e.minor = r.F32();
        e.angle = r.F32();
        x.at = r.U32();
        x.length = r.U32();
        // The ranks must not fall, which enforces the order M, N, I. An unknown letter gets -1,
        // below the starting order of 0, and is refused by the same test.
        const int rank = e.catalogue == 'M' ? 0 : e.catalogue == 'N' ? 1 : e.catalogue == 'I' ? 2 : -1;
        if (rank < order || e.type > 6 || e.number < 1 || e.number > 8191 || !PlaceOk(e.ra, e.dec) ||
            (e.secondCatalogue && e.secondCatalogue != 'M' && e.secondCatalogue != 'N' && e.secondCatalogue != 'I'))
            return r.Fail(why, "bad deep-sky record");
        // A missing size is no reason to refuse the file: if one of the three values is not
        // finite, all become 0.
        if (!std::isfinite(e.major) || !std::isfinite(e.minor) || !std::isfinite(e.angle)) e.major = e.minor = e.angle = 0.0;
        order = rank;
    }
    const std::uint32_t nameBytes = r.U32();
    const size_t base = r.Pos();
    if (!r.Has(nameBytes)) return r.Fail(why, "bad name block");
    for (Raw& x : raw) {
        // Added in 64 bits: an offset of 0xFFFFFFF0 with a length of 0x20 would wrap to 0x10 in 32
        // bits and pass as inside the block.
        if (std::uint64_t(x.at) + x.length > nameBytes) return r.Fail(why, "bad name");
        x.e.name.assign(r.Data().data() + base + x.at, x.length);
        c.deepSky.push_back(std::move(x.e));
    }
    return true;
}

bool ReadLines(const std::string& path, std::vector<SkyPolyPoint>& out, bool grouped, std::string& why,
               std::vector<std::uint8_t>* flags = nullptr)
{
    ChartDataFile r;
    if (!r.Open(path, "SDLINES1", 12, why)) return false;
    out.resize(r.Count());
    if (flags) flags->resize(r.Count());
    for (SkyPolyPoint& p : out) {
        p.group = r.U8();
        const std::uint8_t flag = r.U8();
        // Any flag other than 0 starts a new line. The raw flag is handed out as well, because
        // SplitMilkyWay treats 1 differently from the other values.
        p.move = flag != 0;
        if (flags) (*flags)[size_t(&p - out.data())] = flag;
        r.U16();
        p.ra = r.F32();
        p.dec = r.F32();
        if (!PlaceOk(p.ra, p.dec) || (grouped && p.group >= 88)) return r.Fail(why, "bad point");
    }
    // The first point has none before it to be joined to, so it starts a line whatever its flag
    // says.
    if (!out.empty()) out.front().move = true;
    return true;
}

// Guards g_current, which stays null until CurrentCatalogs first needs it.
std::mutex g_currentLock;
std::shared_ptr<const SkyCatalogs> g_current;

}  // namespace

// Constellation from bit 24, letter from bit 19, superscript from bit 15 and Flamsteed number
// below. Constellation 1 with letter 1 gives 0x01080000. Keys by letter and keys by number cannot
// meet, since the letter bits are 0 in the latter.
std::uint32_t DesignationKey(int constellation, int bayer, int sup, int flamsteed)
{
    return std::uint32_t(constellation & 0x7F) << 24 | std::uint32_t(bayer & 0x1F) << 19 |
           std::uint32_t(sup & 0xF) << 15 | std::uint32_t(flamsteed & 0x7FFF);
}

int ConstellationAt(const SkyCatalogs& c, double raDeg, double decDeg)
{
    // The winding of each boundary polygon around the place: the angles its edges subtend there, summed on
    // the sphere (the polygons around the poles and across 0h need no special case).
    double p[3];
    const double a = raDeg * M_PI / 180.0, d = decDeg * M_PI / 180.0;
    p[0] = std::cos(d) * std::cos(a), p[1] = std::cos(d) * std::sin(a), p[2] = std::sin(d);
    // Takes from the direction of q its part along p, which leaves an arrow at the place pointing
    // towards q. The angle between two such arrows is the one that the edge subtends.
    auto tangent = [&p](const SkyPolyPoint& q, double t[3]) {
        const double qa = q.ra * M_PI / 180.0, qd = q.dec * M_PI / 180.0;
        const double v[3] = {std::cos(qd) * std::cos(qa), std::cos(qd) * std::sin(qa), std::sin(qd)};
        const double dot = v[0] * p[0] + v[1] * p[1] + v[2] * p[2];
        for (int k = 0; k < 3; ++k) t[k] = v[k] - dot * p[k];
    };
    const auto& b = c.boundaries;
    size_t i = 0;
    while (i < b.size()) {
        // A polygon ends at a point that starts a new line or changes the group, so one
        // constellation may have several. No closing edge is added; the points have to return to
        // the first.
        size_t j = i + 1;
        while (j < b.size() && !b[j].move && b[j].group == b[i].group) ++j;
        double sum = 0.0, prev[3], cur[3], centre[3] = {};
        tangent(b[i], prev);
        for (size_t k = i + 1; k < j; ++k) {
            const double ka = b[k].ra * M_PI / 180.0, kd = b[k].dec * M_PI / 180.0;
            centre[0] += std::cos(kd) * std::cos(ka), centre[1] += std::cos(kd) * std::sin(ka), centre[2] += std::sin(kd);
            tangent(b[k], cur);
            const double cross[3] = {prev[1] * cur[2] - prev[2] * cur[1], prev[2] * cur[0] - prev[0] * cur[2],
                                     prev[0] * cur[1] - prev[1] * cur[0]};
            // The signed angle from one arrow to the next. Four edges around the place turn by 90
            // degrees each and sum to a full circle, while seen from outside they cancel to about
            // 0; half a circle divides the two cases.
            sum += std::atan2(cross[0] * p[0] + cross[1] * p[1] + cross[2] * p[2],
                              prev[0] * cur[0] + prev[1] * cur[1] + prev[2] * cur[2]);
            std::copy(cur, cur + 3, prev);
        }
        // A polygon around the opposite point winds the same way: it lies on the far side.
        if (std::fabs(sum) > M_PI && centre[0] * p[0] + centre[1] * p[1] + centre[2] * p[2] > 0.0) return b[i].group;
        i = j;
    }
    return -1;
}

void SplitMilkyWay(const std::vector<SkyPolyPoint>& points, const std::vector<std::uint8_t>& flags,
                   std::vector<SkyPolyPoint>& outline, std::vector<SkyPolyPoint>& areas)
{
    outline = areas = points;
    for (size_t i = 0; i < points.size(); ++i) {
        // 1 starts both an area and an outline, any other value except 0 breaks the outline alone.
        // Flags 1, 0, 2, 0 in one group give one area of four points but two outline strokes.
        // Points without a flag count as 0.
        const std::uint8_t flag = i < flags.size() ? flags[i] : 0;
        const bool newGroup = i == 0 || points[i].group != points[i - 1].group;
        areas[i].move = flag == 1 || newGroup;
        outline[i].move = flag != 0 || newGroup;
    }
}

std::string VariableText(const CatalogStar& star)
{
    if (!star.variable[0] || star.constellation >= 88) return {};
    return std::string(star.variable) + " " + std::string(Constellations()[star.constellation].abbreviation);
}

// Takes a text in lower case without spaces, and returns the index of the star or -1. A catalogue
// prefix followed by digits alone is decided here, found or not; the rest is tried as a variable
// star.
int StarByCatalogueNumber(const SkyCatalogs& c, const std::string& folded)
{
    struct Prefix {
        const char* text;
        const std::unordered_map<int, int>* map;
    };
    const Prefix prefixes[] = {{"hip", &c.byHip}, {"hd", &c.byHd}, {"sao", &c.bySao}, {"hr", &c.byHr}};
    for (const Prefix& p : prefixes) {
        const size_t n = std::strlen(p.text);
        // At least one and at most seven characters may follow the prefix, so std::stoi below
        // cannot overflow. If they are not all digits the search goes on: hrdel is the variable HR
        // Del and not an HR number.
        if (folded.size() <= n || folded.size() > n + 7 || folded.compare(0, n, p.text) != 0) continue;
        if (!std::all_of(folded.begin() + std::ptrdiff_t(n), folded.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
            continue;
        auto it = p.map->find(std::stoi(folded.substr(n)));
        return it == p.map->end() ? -1 : it->second;
    }
    // A variable: its letters then the constellation's abbreviation (three letters).
    if (folded.size() < 4 || folded.size() > 10) return -1;
    // Rebuilds the key exactly as VariableText wrote it: rrlyr becomes RR and lyr, then RR Lyr,
    // with the abbreviation taken from the table for its capitals.
    const std::string letters = folded.substr(0, folded.size() - 3);
    const int con = ConstellationByAbbreviation(folded.substr(folded.size() - 3));
    if (con == 0) return -1;
    std::string key;
    for (char ch : letters) key.push_back(ch >= 'a' && ch <= 'z' ? char(ch - 'a' + 'A') : ch);
    auto it = c.byVariable.find(key + " " + std::string(Constellations()[size_t(con - 1)].abbreviation));
    return it == c.byVariable.end() ? -1 : it->second;
}

// Searches the stretch of one catalogue by halves and returns the place counted from 1, so that 0
// can mean not found. Any letter other than M and N is taken as IC.
int SkyCatalogs::DeepSkyIndex(char catalogue, int number) const
{
    const int from = catalogue == 'M' ? 0 : catalogue == 'N' ? messierCount : ngcEnd;
    const int to = catalogue == 'M' ? messierCount : catalogue == 'N' ? ngcEnd : icEnd;
    auto begin = deepSky.begin() + from, end = deepSky.begin() + to;
    auto it = std::lower_bound(begin, end, number, [](const DeepSkyEntry& e, int n) { return e.number < n; });
    return it != end && it->number == number ? int(it - deepSky.begin()) + 1 : 0;
}

std::shared_ptr<const SkyCatalogs> BuiltInCatalogs()
{
    // Made on the first call and shared from then on; the language guarantees that threads
    // arriving together wait for one construction.
    static const std::shared_ptr<const SkyCatalogs> builtIn = MakeBuiltIn();
    return builtIn;
}

std::shared_ptr<const SkyCatalogs> LoadCatalogs(const std::string& dir)
{
    const char* const names[] = {"stars.dat", "deepsky.dat", "figures.dat", "boundaries.dat", "milkyway.dat"};
    // Null is returned only if none of the files can be opened. With at least one present a set is
    // made, and each part that fails is replaced by its built-in counterpart.
    if (std::none_of(std::begin(names), std::end(names), [&](const char* name) { return std::ifstream(dir + "/" + name).good(); }))
        return nullptr;
    const auto builtIn = BuiltInCatalogs();
    auto c = std::make_shared<SkyCatalogs>();
    // Each part is read into its own object, so a file that fails half way leaves nothing of itself.
    auto part = [&](auto read, auto& target, const auto& fallback) {
        std::string why;
        std::remove_reference_t<decltype(target)> loaded;
        if (read(loaded, why)) {
            target = std::move(loaded);
            return true;
        }
        c->refused.push_back(why);
        // A copy, so the changes made to this set further down do not reach the shared built-in
        // one. The reason for the failure is kept in refused.
        target = fallback;
        return false;
    };
    // fromFiles speaks for the stars alone; the results of the other parts are not kept.
    c->fromFiles = part([&](std::vector<CatalogStar>& stars, std::string& why) {
        SkyCatalogs s;
        if (!ReadStars(dir + "/stars.dat", s, why)) return false;
        stars = std::move(s.stars);
        return true;
    }, c->stars, builtIn->stars);
    part([&](std::vector<DeepSkyEntry>& deep, std::string& why) {
        SkyCatalogs s;
        if (!ReadDeepSky(dir + "/deepsky.dat", s, why)) return false;
        // Messier numbers must rise like the NGC and IC numbers for the look-ups.
        for (size_t i = 1; i < s.deepSky.size(); ++i)
            if (s.deepSky[i].catalogue == s.deepSky[i - 1].catalogue && s.deepSky[i].number < s.deepSky[i - 1].number)
                return why = dir + "/deepsky.dat: objects out of order", false;
        deep = std::move(s.deepSky);
        return true;
    }, c->deepSky, builtIn->deepSky);
    part([&](std::vector<SkyPolyPoint>& points, std::string& why) { return ReadLines(dir + "/figures.dat", points, true, why); },
         c->figures, builtIn->figures);
    part([&](std::vector<SkyPolyPoint>& points, std::string& why) { return ReadLines(dir + "/boundaries.dat", points, true, why); },
         c->boundaries, builtIn->boundaries);
    std::vector<std::uint8_t> milkyFlags;
    std::vector<SkyPolyPoint> milkyWay;
    part([&](std::vector<SkyPolyPoint>& points, std::string& why) {
        return ReadLines(dir + "/milkyway.dat", points, false, why, &milkyFlags);
    }, milkyWay, builtIn->milkyWay);
    SplitMilkyWay(milkyWay, milkyFlags, c->milkyWay, c->milkyWayAreas);
    // The built-in stars carry no link to the named-star list until it is made again for this set.
    for (CatalogStar& s : c->stars) s.named = 0;
    Finish(*c);
    LinkNamedStars(*c);
    return c;
}

std::shared_ptr<const SkyCatalogs> CurrentCatalogs()
{
    // Held while the files are read, so a second caller waits for the set and does not load it
    // again. Nothing called from here may ask for the current set, as the mutex cannot be locked
    // twice by one thread.
    std::lock_guard<std::mutex> guard(g_currentLock);
    if (!g_current) {
        g_current = LoadCatalogs(std::string(AfxGetShareDir().GetString()) + "/chart");
        if (!g_current) g_current = BuiltInCatalogs();
    }
    return g_current;
}

// Callers that already hold the former set keep it alive through their own pointer. Setting null
// makes the next CurrentCatalogs load again.
void SetCurrentCatalogs(std::shared_ptr<const SkyCatalogs> catalogs)
{
    std::lock_guard<std::mutex> guard(g_currentLock);
    g_current = std::move(catalogs);
}

void MoveByProperMotion(double& raDeg, double& decDeg, double pmRa, double pmDec, double years)
{
    // The proper motion as a velocity in the tangent plane, the place moved along it and normalised.
    const double a = raDeg * M_PI / 180.0, d = decDeg * M_PI / 180.0;
    // Proper motions are in thousandths of an arc second a year, and pmRa is measured along the
    // sky, as it multiplies a unit vector pointing east. 1000 over 100 years is 100 arc seconds,
    // about 0.028 degree.
    const double masToRad = M_PI / (180.0 * 3600.0 * 1000.0);
    const double u[3] = {std::cos(d) * std::cos(a), std::cos(d) * std::sin(a), std::sin(d)};
    const double east[3] = {-std::sin(a), std::cos(a), 0.0};
    const double north[3] = {-std::sin(d) * std::cos(a), -std::sin(d) * std::sin(a), std::cos(d)};
    double v[3];
    for (int k = 0; k < 3; ++k) v[k] = u[k] + years * masToRad * (pmRa * east[k] + pmDec * north[k]);
    const double r = std::hypot(v[0], v[1]);
    double ra = std::atan2(v[1], v[0]) * 180.0 / M_PI;
    if (ra < 0) ra += 360.0;
    // A tiny negative angle plus 360 can round to exactly 360, which is put back to 0 to keep the
    // range half open.
    raDeg = ra >= 360.0 ? 0.0 : ra;
    decDeg = std::atan2(v[2], r) * 180.0 / M_PI;
}

// Returns the right ascension in hours but the declination in degrees. A star fainter than the
// limit of the rule, or without motion, keeps its catalogue place.
std::pair<double, double> StarPlace(const CatalogStar& s, const StarPlaceRule& rule)
{
    double ra = s.ra, dec = s.dec;
    if (rule.move && s.mag <= rule.limit && (s.pmRa != 0.0f || s.pmDec != 0.0f) && rule.years != 0.0)
        MoveByProperMotion(ra, dec, s.pmRa, s.pmDec, rule.years);
    return {ra / 15.0, dec};
}

int FigureStarAt(const SkyCatalogs& c, double raDeg, double decDeg)
{
    constexpr double kRadius = 60.0 / 3600.0;  // degrees
    static const double cosRadius = std::cos(kRadius * M_PI / 180.0);
    const double ra = raDeg * M_PI / 180.0, dec = decDeg * M_PI / 180.0;
    int star = -1;
    // The index -1 sorts before any real one, so a star exactly on the lower edge of the strip is
    // not passed over.
    auto it = std::lower_bound(c.starsByDec.begin(), c.starsByDec.end(), std::pair{decDeg - kRadius, -1});
    for (; it != c.starsByDec.end() && it->first <= decDeg + kRadius; ++it) {
        if (size_t(it->second) >= c.stars.size()) continue;  // a set whose stars were changed after it was made
        const CatalogStar& s = c.stars[size_t(it->second)];
        const double sr = s.ra * M_PI / 180.0, sd = s.dec * M_PI / 180.0;
        // The cosine of the separation needs no care at 0h or the poles, and comparing cosines
        // saves the inverse: nearer means larger.
        const double cosSep = std::sin(dec) * std::sin(sd) + std::cos(dec) * std::cos(sd) * std::cos(sr - ra);
        if (cosSep >= cosRadius && (star < 0 || s.mag < c.stars[size_t(star)].mag)) star = it->second;
    }
    return star;
}

namespace {

// Each point that names a star of the catalogue where the rule puts that star.
std::vector<SkyPolyPoint> AtTheirStars(const SkyCatalogs& catalogs, std::vector<SkyPolyPoint> points,
                                       const StarPlaceRule& rule)
{
    for (SkyPolyPoint& p : points) {
        if (p.star < 0 || size_t(p.star) >= catalogs.stars.size()) continue;
        const auto [raHours, dec] = StarPlace(catalogs.stars[size_t(p.star)], rule);
        // StarPlace gives hours, while figure points are in degrees.
        p.ra = float(raHours * 15.0);
        p.dec = float(dec);
    }
    return points;
}

}  // namespace

std::vector<SkyPolyPoint> FiguresAt(const SkyCatalogs& catalogs, const StarPlaceRule& rule)
{
    return AtTheirStars(catalogs, catalogs.figures, rule);
}

std::vector<SkyPolyPoint> OnTheirStars(const SkyCatalogs& catalogs, std::vector<SkyPolyPoint> points,
                                       const StarPlaceRule& rule)
{
    // For points that Finish did not tie, unlike the figures of the set: each is tied to its star
    // now and then moved by the same rule.
    for (SkyPolyPoint& p : points) p.star = FigureStarAt(catalogs, p.ra, p.dec);
    return AtTheirStars(catalogs, std::move(points), rule);
}

// The order of the names is the numbering of the types, 0 to 6, the range that ReadDeepSky
// accepts; any other number gives an empty text.
std::string_view DeepSkyTypeName(int type)
{
    static const char* const kNames[] = {"惑星状星雲", "散光星雲", "散開星団", "球状星団", "銀河", "星雲＋星団", "超新星残骸"};
    return type >= 0 && type <= 6 ? kNames[type] : "";
}

std::string_view GreekLetter(int bayer) { return bayer >= 1 && bayer <= 24 ? kGreek[bayer - 1] : ""; }

std::string_view GreekLetterName(int bayer) { return bayer >= 1 && bayer <= 24 ? kGreekNames[bayer - 1] : ""; }

// The letter goes before the Flamsteed number: letter 3 with superscript 2 gives γ2, even if the
// star also has a number. With neither, the text is empty.
std::string StarDesignationText(const CatalogStar& star)
{
    if (star.bayer) {
        std::string s(GreekLetter(star.bayer));
        if (star.bayerSup) s += std::to_string(star.bayerSup);
        return s;
    }
    return star.flamsteed ? std::to_string(star.flamsteed) : std::string();
}

}  // namespace chart
